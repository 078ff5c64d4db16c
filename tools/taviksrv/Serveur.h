// The office request server's listener and connection threads, over the
// request handler (Requete.h).
//
// Settings "VB", section [TAVIKSERVEUR] (stores L then R), read when the
// listener starts:
//   ADRESSE       the local address listened on, a dotted address or a
//                 name; "*" or 0.0.0.0 every address. Default 127.0.0.1
//   CLIENTS       the peers served: addresses and networks "a.b.c.d/n",
//                 separated by ';', ',' or blanks. Default 127.0.0.0/8.
//                 Others are closed as soon as they are taken
//   MaxParAdresse the connections one peer address may have open at once
//                 (1-64; default 8): one more is closed as soon as taken
//   SQLCMD        1 lets SQLCMD run (Requete.h); default off
//   SQLCMD_BASES  the databases SQLCMD may run on, separated by ';'
// Port 28123, backlog 5. At most 64 connections are open at once: a 65th
// is closed as soon as it is taken. A request holds at most 64 KiB: one
// beyond ends its connection without reply.
// A request is what arrives in one burst: the bytes of a first read
// (waited for at most 10 s: an idle connection is then closed), and while
// they fill the buffer (500 bytes, then 500 more each time), those of
// reads waited for 100 ms each. A request must be whole within 10 s of
// its first bytes, and a reply taken by the peer within 10 s of its
// start, else the connection is closed, so that a slow peer holds its
// slot no longer. Each request gets at most one reply, in order; a peer's
// end or a failed send ends the connection.
// Output: the standard output gets "\n Envoyé:(%d) %s\n" (bytes sent, the
// reply) for each reply, in UTF-8: the lines of a connection are written
// 4 KiB at a time while its requests follow one another, and as soon as it
// waits 100 ms or ends. The text windows get the listener's lines and,
// while the debug flags of the general variables are not 0, the traces.
// A listener that cannot start shows the box "<program> ERROR" /
// "<program> ERROR=<code>" (the platform's socket error) and ends.
// Threads: the listener's and one a connection. GETFACTURE requests of one
// counter are served in groups (Numeroteur.h), so that the server's own
// connections never wait for one another on the counter's lock; the
// address book's updates and the connection strings one at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/sockets.h"
#include "tools/taviksrv/Requete.h"

namespace taviksrv {

constexpr int kPort = 28123;
constexpr int kMaxConnexions = 64;
constexpr int kMaxParAdresse = 8;
constexpr int kMaxRequete = 64 * 1024;
constexpr int kAttenteMs = 10000;
constexpr int kRafaleMs = 100;
constexpr int kPas = 500;
constexpr std::size_t kLignes = 4096;

using Clock = std::chrono::steady_clock;

struct Reseau {
    std::uint32_t adresse = 0, masque = 0;
};

struct Reglages {
    std::string adresse = "127.0.0.1";
    std::vector<Reseau> clients{{0x7F000000, 0xFF000000}};
    int maxParAdresse = kMaxParAdresse;
    Regles regles;
    // The entries of CLIENTS that could not be read, and MaxParAdresse
    // when it could not (empty when it could).
    std::vector<std::string> illisibles;
    std::string maxIllisible;

    static Reglages lus();
    bool admis(std::uint32_t pair) const;
};

// The networks of a CLIENTS text; the entries that do not read go to
// illisibles.
std::vector<Reseau> lisClients(const std::string& texte, std::vector<std::string>& illisibles);

// The commands over the suite's libraries.
class CommandesSuite : public Commandes {
public:
    bool traces() override;
    void trace(const std::string& texte) override;
    std::string facture(unsigned flags, const std::string& dossier, const std::string& serie,
                        const std::string& note) override;
    std::unique_ptr<Fiche> fiche(const char* table, const char* cle, const std::string& valeur) override;
    std::string disque() override;
    int sql(const std::string& base, const std::vector<std::string>& instructions, long& code,
            std::string& description) override;
};

class Serveur {
public:
    // programme: the name the error box shows.
    explicit Serveur(std::string programme);
    ~Serveur();
    Serveur(const Serveur&) = delete;
    Serveur& operator=(const Serveur&) = delete;

    // Seams, set before lance. The clock of the connections' waits (null:
    // the steady clock); where the standard output's lines go (null:
    // stdout, in UTF-8); the commands (null: the suite's).
    std::function<Clock::time_point()> horloge;
    std::function<void(std::string_view)> sortie;
    Commandes* commandes = nullptr;

    // Reads the settings and starts the listener on a thread of its own.
    void lance();
    // Whether the listener runs: false once it failed or was stopped.
    bool ecoute() const { return ecoute_.load(); }
    // Whether the listener has bound and listens (false while it starts).
    bool pret() const { return pret_.load(); }
    // Stops the listener, ends every connection and waits at most attenteMs
    // for their threads: true when all ended.
    bool arrete(int attenteMs = 5000);
    // The connections open now.
    int connexions();

    // The listener's procedure: returns when it fails (after its box) or is
    // stopped; the flag ecoute is cleared then.
    void ListenThreadProc();
    // One connection's procedure; owns and closes the socket.
    void WinsocThreadProc(net::Socket s);

private:
    Clock::time_point maintenant() const { return horloge ? horloge() : Clock::now(); }
    // One read waited for until fin; -1 with WSAETIMEDOUT when it passed.
    int lit(net::Socket s, char* dans, int place, Clock::time_point fin, std::string& lignes);
    // The whole reply sent before fin: the bytes sent, -1 when none could
    // be; fewer than the reply when fin passed or the peer failed.
    int envoie(net::Socket s, const std::string& reponse, Clock::time_point fin);
    void ecrit(std::string_view texte);
    // The standard output's line of a reply, kept in the connection's lines
    // until they fill kLignes or the connection waits or ends.
    void ecritEnvoi(int envoye, const std::string& reponse, std::string& lignes);
    void videLignes(std::string& lignes);
    // Takes the connection out of the open ones (under verrou_).
    void oublie(net::Socket s);

    std::string programme_;
    Reglages reglages_;
    CommandesSuite suite_;
    std::atomic<bool> ecoute_{false};
    std::atomic<bool> pret_{false};
    std::atomic<bool> arret_{false};
    net::Socket ecouteur_ = net::INVALID_SOCKET;
    std::thread thread_;
    std::mutex verrou_;
    std::condition_variable fini_;
    // Under verrou_: the connections open with their peer's address, their
    // count by address, the threads.
    std::map<net::Socket, std::uint32_t> ouvertes_;
    std::map<std::uint32_t, int> parAdresse_;
    int threads_ = 0;
};

// Connection threads still running in this process, of every server.
int threadsEnCours();

}  // namespace taviksrv
