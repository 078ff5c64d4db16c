#include "tools/taviksrv/taviksrv.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "tools/taviksrv/Serveur.h"

namespace taviksrv {

namespace {

constexpr int kAttenteFinMs = 5000;

// The name part of a path, without its extension.
std::string nomDuProgramme(const std::string& chemin)
{
    const std::size_t barre = chemin.find_last_of("\\/");
    std::string nom = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
    const std::size_t point = nom.rfind('.');
    if (point != std::string::npos && point > 0) nom.resize(point);
    return nom;
}

// A stop asked through the marker ends the wait for messages.
sys::LResult marqueur(sys::Hwnd h, unsigned message, sys::WParam w, sys::LParam l)
{
    if (message == sys::WM_CLOSE) {
        sys::postQuitMessage(0);
        return 0;
    }
    return sys::defWindowProc(h, message, w, l);
}

// Asks each running instance found by its windows to stop, and ends the
// one still there after 5 s; then the other processes of the program.
void termineLesAutres(const std::string& chemin, const std::string& nom)
{
    const std::string titre = "C" + nom + "App";
    const int moi = sys::getCurrentProcessId();
    int dernier = 0;
    for (;;) {
        sys::Hwnd h = sys::findWindow("", nom);
        if (!h) h = sys::findWindow("Message", titre);
        if (!h) break;
        int pid = 0;
        sys::getWindowThreadProcessId(h, &pid);
        // Not to be opened: ourselves, another's, or one that outlived its end.
        if (pid <= 0 || pid == moi || pid == dernier || !sys::suiteProcess(pid)) break;
        sys::postMessage(h, sys::WM_CLOSE, 0, 0);
        if (sys::waitForExit(pid, kAttenteFinMs) == sys::WAIT_TIMEOUT) {
            if (!sys::terminateProcess(pid, 0)) break;
            sys::waitForExit(pid, kAttenteFinMs);
        }
        dernier = pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    DOS::FindProcess(chemin.c_str(), 1);
}

}  // namespace

int run(const std::vector<std::string>& args)
{
    i_mode("10000000");
    const std::string chemin = args.empty() ? std::string("taviksrv") : args[0];
    const std::string nom = nomDuProgramme(chemin);

    termineLesAutres(chemin, nom);

    mprintf("\n Lis ENLIGNE  ");
    char enLigne[1001] = {};
    if (gets_ini("GESULME", "GESULME", "R", "EnLigne", enLigne, 1000) > 0) {
        const int v = std::atoi(enLigne);
        if (pvg) pvg->EnLigne = v;
        mprintf("\n Lis ENLIGNE : %s = %d ", enLigne, v);
    }

    bool servir = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) continue;
        const std::string o = a.substr(1);
        if (o[0] == 'U' || o[0] == 'u') return 0;
        if (o[0] == '?') {
            mprintf("$G$\n /U   >> Unload");
            mprintf("$G$\n /SS  >> Lance tavik Serveur en Ecoute (Facture etc...)");
            return 0;
        }
        if (sys::equalsNoCase(o, "SS")) {
            servir = true;
            mprintf("\n WaitTavikCommand: %d", 1);
        }
    }

    sys::registerClass("Message", marqueur);
    const sys::Hwnd fenetre = sys::createWindow("Message", "C" + nom + "App", 0, sys::Rect{0, 0, 1, 1});
    if (!servir) {
        if (fenetre) sys::destroyWindow(fenetre);
        return 0;
    }

    Serveur serveur(nom);
    serveur.lance();
    bool quitte = false;
    while (serveur.ecoute() && !quitte) {
        sys::waitMessage(1000);
        sys::Msg m;
        while (!quitte && sys::peekMessage(m)) {
            if (m.message == sys::WM_QUIT) quitte = true;
            else sys::dispatchMessage(m);
        }
    }
    const bool echec = !quitte && !serveur.ecoute();
    serveur.arrete();
    if (fenetre) sys::destroyWindow(fenetre);
    return echec ? 1 : 0;
}

}  // namespace taviksrv
