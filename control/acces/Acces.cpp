/*
 * Passes a request to the registered worker threads through fields of the shared variables, and
 * hands a pending request's text to the caller that polls for its target. Posting fills the
 * fields, sends a message to each registered thread and then waits once, for a limited time, on a
 * named event. Polling compares target names and takes the request by clearing its flag. Neither
 * function raises that flag: both only clear it.
 */
#include "control/acces/Acces.h"

#include <cstdio>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/ipc.h"
#include "platform/sys/process.h"

int g_AttenteWyn2000 = 200;

namespace {

constexpr unsigned kRequete = 1000;

sys::NamedEvent& evenement()
{
    static sys::NamedEvent e;
    if (!e.isOpen()) e.open("hWyn2000", true, false);
    return e;
}

bool trace() { return pvg->DebugFlags != 0; }

int g_Sondages = 0;  // GetAcadAcessCmde's traced polls

}  // namespace

int Wyn2000Post(int numero, const std::string& fichier, const std::string& commande)
{
    pvg->AccesRetour = 0;
    std::snprintf(pvg->AccesFichier, sizeof pvg->AccesFichier, "%s", fichier.c_str());
    std::snprintf(pvg->AccesTexte, sizeof pvg->AccesTexte, "%s", commande.c_str());
    sys::NamedEvent& e = evenement();
    // Reset comes before the posts: done after them, it could erase the answer of a quick worker.
    e.reset();
    if (trace())
        mprintf("\nTAVIK_ACCESS Recoi NoFunct=%d cmde = %s fichrem=%s ", numero, commande.c_str(), fichier.c_str());
    int envoyes = 0;
    for (int i = 0; i < 10; ++i) {
        const int id = pvg->ThreadWynId[i];
        if (!id) continue;
        const bool ok = sys::postThreadMessage(id, kRequete, static_cast<sys::WParam>(numero), 0);
        mprintf("\nTAVIK ACCESSres Post =%x %d ", static_cast<unsigned>(id), ok ? 1 : 0);
        if (!ok && sys::getLastError() == sys::ERROR_INVALID_THREAD_ID) {
            mprintf("\naccess ERROR_INVALID_THREAD_ID");
            int attendu = id;
            // The slot is cleared only if it still holds the id just tried, so a worker registered
            // there meanwhile stays listed.
            __atomic_compare_exchange_n(&pvg->ThreadWynId[i], &attendu, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
            continue;
        }
        ++envoyes;
        mprintf("\nTAVIK ACCESS Envoi=%d Terminé", envoyes);
    }
    if (envoyes > 0 && !e.wait(g_AttenteWyn2000)) {
        mprintf("\nTAVIK ACCESS err res = %d ;Pas de retour d'autocad pour access", sys::WAIT_TIMEOUT);
        return 0;
    }
    return 1;
}

std::string GetAcadAcessCmde(const std::string& fichier)
{
    if (!pvg->AccesRetour) return {};
    const std::string demande(pvg->AccesFichier, strnlen(pvg->AccesFichier, sizeof pvg->AccesFichier));
    const std::string commande(pvg->AccesTexte, strnlen(pvg->AccesTexte, sizeof pvg->AccesTexte));
    if (g_Sondages < 10 && trace()) {
        ++g_Sondages;
        mprintf("\nTavik.ocx:Lis Commande =%d ; %s fich access '%s' =? '%s'", pvg->AccesRetour, commande.c_str(),
                fichier.c_str(), demande.c_str());
    }
    // On another target the flag stays set, so the request waits for its own page.
    if (!sys::equalsNoCase(fichier, demande)) return {};
    pvg->AccesRetour = 0;
    g_Sondages = 0;
    return commande;
}
