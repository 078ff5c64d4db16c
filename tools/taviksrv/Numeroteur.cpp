/*
 * Gives each caller its own number from a named counter while calling the advance function once
 * for a whole group. Callers queue tickets under the mutex; the first to find no advance running
 * takes the queue, reserves that many numbers with the mutex released, then fills the tickets and
 * wakes the owners. Later arrivals form the next group.
 */
#include "tools/taviksrv/Numeroteur.h"

#include <utility>

#include "platform/sys/encoding.h"

namespace taviksrv {

Numeroteur::Numeroteur(Avance avance) : avance_(std::move(avance)) {}

// Names differing only in case share one counter.
std::string Numeroteur::cle(const std::string& compteur)
{
    std::string k = compteur;
    for (char& c : k) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return k;
}

long Numeroteur::enAttente(const std::string& compteur)
{
    std::lock_guard<std::mutex> g(verrou_);
    const auto c = compteurs_.find(cle(compteur));
    return c == compteurs_.end() ? 0 : c->second.attente;
}

long Numeroteur::numero(const std::string& compteur)
{
    const std::string k = cle(compteur);
    std::unique_lock<std::mutex> g(verrou_);
    Compteur& c = compteurs_[k];
    // Keeps the map entry alive while the mutex is released; the last caller to leave erases it.
    ++c.presents;
    Ticket t;
    if (c.dernier) c.dernier->suivant = &t;
    else c.premier = &t;
    c.dernier = &t;
    ++c.attente;
    while (!t.fait) {
        if (c.enCours) {
            c.servis.wait(g);
            continue;
        }
        // The first to find no rewrite running makes the next one, for
        // every caller waiting then, itself among them.
        Ticket* groupe = c.premier;
        const long n = c.attente;
        c.premier = c.dernier = nullptr;
        c.attente = 0;
        c.enCours = true;
        g.unlock();
        long premier = 0;
        try {
            premier = avance_(compteur, n);
        } catch (...) {
            premier = 0;
        }
        g.lock();
        for (long i = 0; groupe; ++i) {
            Ticket* suivant = groupe->suivant;
            // With premier 7 and three tickets, the callers get 7, 8 and 9 in order of arrival.
            groupe->numero = premier ? premier + i : 0;
            groupe->fait = true;
            groupe = suivant;
        }
        c.enCours = false;
        c.servis.notify_all();
    }
    if (--c.presents == 0) compteurs_.erase(k);
    return t.numero;
}

}  // namespace taviksrv
