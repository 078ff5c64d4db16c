// The invoice numbers of the request server, given in groups: the requests
// for one counter that arrive while its file is being rewritten wait, and
// the next rewrite serves them all, advancing the counter by their number;
// each then gets its own of the consecutive numbers, in the order they
// came, once that rewrite is durable. A rewrite that fails gives none of
// its group a number. Counters are told apart by the text of their file's
// name, without regard to case.
// Threads: any; one object serves every connection of the process.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace taviksrv {

class Numeroteur {
public:
    // avance(file, n): the counter of the file advanced by n in one
    // rewrite, the first of the n numbers, 0 when none (facture::avance).
    using Avance = std::function<long(const std::string& compteur, long n)>;
    explicit Numeroteur(Avance avance);
    Numeroteur(const Numeroteur&) = delete;
    Numeroteur& operator=(const Numeroteur&) = delete;

    // The caller's number of the counter file, 0 when none was given.
    long numero(const std::string& compteur);
    // The callers of the counter waiting for its next rewrite.
    long enAttente(const std::string& compteur);

private:
    static std::string cle(const std::string& compteur);
    struct Ticket {
        long numero = 0;
        bool fait = false;
        Ticket* suivant = nullptr;
    };
    struct Compteur {
        std::condition_variable servis;
        Ticket* premier = nullptr;  // those waiting for the next rewrite, in order
        Ticket* dernier = nullptr;
        long attente = 0;
        bool enCours = false;       // a rewrite runs
        int presents = 0;           // callers inside numero
    };

    Avance avance_;
    std::mutex verrou_;
    std::map<std::string, Compteur> compteurs_;  // by upper-cased name
};

}  // namespace taviksrv
