/*
 * Runs a worker thread that turns key presses and thread messages into actions on the session.
 * While isInArxFunction is positive its loop only polls keys; otherwise it empties its message
 * queue, answers document requests itself and passes consolidation requests through a hidden
 * window to requete_remembrement. The constructor publishes the worker's id in a table shared with
 * other programs, and the destructor stops the thread before it gives back the slot and the
 * window.
 */
#include "wyn/host/ThreadEsc.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/ipc.h"
#include "platform/sys/keystate.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

constexpr unsigned kDocument = 999, kRemembrement = 1000;
// What the worker posts to the main thread's window for a request 1000.
constexpr unsigned kRelais = sys::WM_APP + kRemembrement;
constexpr int kTailleVariables = static_cast<int>(sizeof(fundvar));

void dort(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

sys::NamedEvent& evenement()
{
    static sys::NamedEvent e;
    if (!e.isOpen()) e.open("hWyn2000", true, false);
    return e;
}

sys::LResult procRelais(sys::Hwnd h, unsigned message, sys::WParam wp, sys::LParam lp)
{
    if (message == kRelais) return requete_remembrement(wp, lp);
    return sys::defWindowProc(h, message, wp, lp);
}

// The abort asked: -1 unless the running mark went back to 0 meanwhile.
void demandeArret()
{
    // The exchange keeps a call that ends at this moment from being marked: 1 becomes -1, but once
    // the value has fallen to 0 the loop stops and 0 stays. A failed exchange reloads v with the
    // current value.
    int v = __atomic_load_n(&isInArxFunction, __ATOMIC_RELAXED);
    while (v != 0 && !__atomic_compare_exchange_n(&isInArxFunction, &v, -1, false,
                                                   __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

}  // namespace

thread_esc::thread_esc(int thread)
{
    principal = thread ? thread : sys::getCurrentThreadId();
    evenement();
    for (int i = 0; i < 10; ++i) {
        const int ancien = pvg->ThreadWynId[i];
        if (ancien && !sys::processAlive(ancien)) {
            mprintf("\nDétruit ThreadWynId[%d] = %x err=%d ", i, ancien, sys::ERROR_INVALID_PARAMETER);
            pvg->ThreadWynId[i] = 0;
        }
    }
    static const bool classe = sys::registerClass("wyn_relais", procRelais);
    (void)classe;
    relais_ = sys::createWindow("wyn_relais", "wyn_relais", 0, sys::Rect{0, 0, 0, 0});

    std::promise<int> pret;
    std::future<int> idFil = pret.get_future();
    // Started in the body, when arret_ and the other members are already initialised. The
    // constructor then waits on the promise, because it needs the worker's id to publish it.
    fil = std::thread([this, &pret] {
        sys::Msg m;
        sys::peekMessage(m, 0, 0, 0, sys::PM_NOREMOVE);  // its queue, before its id is known
        pret.set_value(sys::getCurrentThreadId());
        boucle();
    });
    id = idFil.get();
    for (int i = 0; i < 10; ++i) {
        int libre = 0;
        // Atomic because other sessions claim slots in the same table: the id goes in only if the
        // slot is still 0. With no slot free, slot stays -1 and the worker runs unpublished.
        if (__atomic_compare_exchange_n(&pvg->ThreadWynId[i], &libre, id, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST)) {
            slot = i;
            mprintf("\nCrée ThreadWynId[%d] = %x Taille=%d", i, id, kTailleVariables);
            break;
        }
    }
}

thread_esc::~thread_esc()
{
    // The flag is set before the message, so that the worker wakes and finds it set. The window
    // goes last, since the worker may post to it until the join.
    arret_ = true;
    sys::postThreadMessage(id, sys::WM_NULL, 0, 0);  // out of its wait at once
    if (fil.joinable()) fil.join();
    if (slot >= 0 && pvg->ThreadWynId[slot] == id) {
        mprintf("\nDétruit (~thread_esc)ThreadWynId[%d] = %x", slot, id);
        pvg->ThreadWynId[slot] = 0;
    }
    if (relais_) sys::destroyWindow(relais_);
}

void thread_esc::boucle()
{
    sys::Msg m;
    int cycle = -1;
    while (!arret_) {
        cycle = (cycle + 1) % 5;
        if (__atomic_load_n(&isInArxFunction, __ATOMIC_RELAXED) > 0) {
            // Tested on one pass in five, about once a second at 200 ms a pass.
            if (cycle == 0 && (sys::getAsyncKeyState(sys::VK_CONTROL) & 1)) mprintf("~");
            dort(200);
            if ((sys::getAsyncKeyState(sys::VK_CANCEL) & 1) && (sys::getAsyncKeyState(sys::VK_MENU) & 1))
                demandeArret();
            continue;
        }
        if (!sys::waitMessage(500)) continue;
        while (!arret_) {
            if (!sys::peekMessage(m)) {
                dort(20);
                break;
            }
            if (m.message == kDocument && m.wParam == 1 &&
                static_cast<std::uintptr_t>(m.lParam) == cad::mainWindow()) {
                pvg->hWndDoc = static_cast<std::uint32_t>(cad::documentWindow());
                evenement().set();
            } else if (m.message == kRemembrement) {
                sys::postMessage(relais_, kRelais, m.wParam, m.lParam);
            } else {
                sys::dispatchMessage(m);
                mprintf("%x:%x!", m.message, static_cast<unsigned>(m.wParam));
            }
            dort(20);
        }
    }
}

int requete_remembrement(sys::WParam wParam, sys::LParam lParam)
{
    const bool trace = pvg->DebugFlags != 0;
    // One byte longer than the field, for a name that fills it without a terminator.
    char cible[sizeof pvg->AccesFichier + 1];
    std::memcpy(cible, pvg->AccesFichier, sizeof pvg->AccesFichier);
    cible[sizeof pvg->AccesFichier] = 0;
    const std::string projet = chtdef.m_NomCht;
    if (trace) mprintf("\nACAD Remembr Projet='%s' Cible='%s'", projet.c_str(), cible);
    std::string dessin;
    getvar_str(u"dwgname", dessin);
    // An empty project name is left out, as it would equal an empty cible. "#1234" matches the
    // session whose main thread id is 1234.
    const bool pourMoi =
        (cible[0] == '#' && std::atoi(cible + 1) == thread_principal) ||
        (!projet.empty() && sys::equalsNoCase(projet, cible)) || sys::equalsNoCase(dessin, cible);
    if (!pourMoi) return 0;
    try {
        if (trace)
            mprintf("\nACADRecu : %d %d %d %s", kRemembrement, static_cast<int>(wParam),
                    static_cast<int>(lParam), pvg->AccesTexte);
        sys::Msg message{0, kRemembrement, wParam, lParam, 0, {}};
        RemembrExploite(&message);
        if (trace) mprintf("\nACADRecu : FIN");
        // Signalled after the work, so that a program waiting on the event finds the request
        // carried out.
        evenement().set();
        if (trace) mprintf(" ; SetEvent Fin");
    } catch (...) {
        mprintf("\nACAD***** Erreur dans le thread wyn2000.arx RemembrExploite(");
    }
    return 1;
}
