/*
 * Runs the BASIC runtime as a separate process and serves the functions it calls back. b2c_lance
 * makes the hidden window and shared blocks, starts the process and waits for its handshake;
 * b2c_attend_retour then gives it the turn and pumps messages. A call arrives in b2c_fenetre_proc,
 * which points b2c_ctx into the shared block, runs b2c_appel and leaves status and result in that
 * block. RETACAD, or an exception during a call, posts the message that ends the wait. The handles
 * and states they share are in b2c_session, which b2c_fin resets.
 */
#include "wyn/host/SessionBasic.h"

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/ipc.h"
#include "platform/sys/messages.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Fichiers.h"

b2c_etat_session b2c_session;
const char* b2c_nom_courant = nullptr;

namespace {

sys::SharedMemory g_bloc;          // "wynmap%x"
sys::SharedMemory g_entreeLongue;  // "wynmap%x.in"

unsigned wmB2c()
{
    // Registering the same string gives the same id in both processes, which is how they recognise
    // each other's message.
    static const unsigned id = sys::registerWindowMessage("WM_TAVIK_B2C");
    return id;
}

// The system's text of a start failure.
std::string texteErreur(int code)
{
    switch (code) {
    case sys::ERROR_FILE_NOT_FOUND: return "Le fichier spécifié est introuvable.";
    case 3: return "Le chemin d'accès spécifié est introuvable.";
    case sys::ERROR_ACCESS_DENIED: return "Accès refusé.";
    default: return fundal::formatC("Erreur %d.", code);
    }
}

void imprimeAcad()
{
    _print = print_acad;
    _wprint = wprint_acad;
}

// Why a block may not be served: its lengths beyond the blocks' sizes.
const char* blocRefuse(const b2c_partage& p)
{
    // Lengths equal to the limits pass. The returned word goes into the console line of
    // b2c_fenetre_proc, and null means that both lengths fit.
    if (p.lg_entree > basic::kTailleEntreeLongue) return "entree";
    if (p.cap_sortie > basic::kTailleSortie) return "sortie";
    return nullptr;
}

}  // namespace

void b2c_rapport_erreur(const char* nom)
{
    mprintf("$G$\n******** Erreur sur fonction :%s *********", nom ? nom : "");
    dpri("\n******** Erreur sur fonction :%s *********", nom ? nom : "");
}

int b2c_print(const char* format, ...)
{
    char texte[512];
    va_list ap;
    va_start(ap, format);
    fundal::vsnprintfC(texte, sizeof texte, format, ap);
    va_end(ap);
    // Passed through "%s" so that a percent sign in the finished text is not read as a format
    // again.
    print_acad("%s", texte);
    mprint(texte, 0);
    return static_cast<int>(std::strlen(texte));
}

int b2c_wprint(const char16_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::u16string texte = formatLarge(format, ap);
    va_end(ap);
    if (texte.size() > 511) texte.resize(511);
    wprint_acad(u"%s", texte.c_str());
    mprint(sys::fromUtf16(texte).c_str(), 0);
    return static_cast<int>(texte.size());
}

int b2c_lance(int demarre)
{
    b2c_etat_session& s = b2c_session;
    if (s.fen_basic && sys::isWindow(s.fen_basic)) return 1;
    s.fen_basic = 0;
    s.process_basic = 0;
    if (!demarre) return 0;

    char local[260] = "", reference[260] = "";
    tavik_32(local, reference);
    // The window and the blocks outlive a runtime that has gone, so a later start reuses them and
    // only the process is new.
    if (!s.fen_cachee) {
        s.etat = -1;
        sys::registerClass("B2c_Class", b2c_fenetre_proc);  // removed again by b2c_fin
        const sys::Hwnd parent = static_cast<sys::Hwnd>(cad::documentWindow());
        // Without a document window (a host without windows) the window is
        // a hidden top-level one.
        s.fen_cachee = sys::createWindow("B2c_Class", "b2c_wynarx", parent ? sys::WS_CHILD : 0,
                                         sys::Rect{0, 0, 10, 10}, parent);
        s.etat = 0;
        if (!s.fen_cachee ||
            !g_bloc.open(basic::nomPartage(s.fen_cachee), sizeof(b2c_partage)) ||
            !g_entreeLongue.open(basic::nomEntreeLongue(s.fen_cachee), basic::kTailleEntreeLongue)) {
            mprintf("\n b2c : fenêtre ou bloc partagé impossible (%d)", sys::getLastError());
            if (s.fen_cachee) sys::destroyWindow(s.fen_cachee);
            s.fen_cachee = 0;
            g_bloc.close();
            return 0;
        }
        s.partage = static_cast<b2c_partage*>(g_bloc.data());
    }

    char commande[1001] = "", dossier[1001] = "";
    gets_ini("tavik", "BASIC2C", "LR", "cmd_b2c", commande, sizeof commande);
    std::string cmd = std::strlen(commande) > 2
                          ? std::string(commande)
                          : std::string(local) + "basic2c\\ACAD.exe /Xb2c_acad.dll acad";
    gets_ini("tavik", "BASIC2C", "LR", "dir_b2c", dossier, sizeof dossier);
    const std::string dir = std::strlen(dossier) > 2 ? std::string(dossier) : std::string();

    s.fen_basic = 0;
    s.thread_basic = 0;
    // Set before the process starts: the runtime answers by putting this field back to 0, which
    // the loop below waits for.
    pvg->hWndB2c = s.fen_cachee;
    b2c_partage* p = s.partage;
    std::memset(p, 0, sizeof *p);
    std::memset(g_entreeLongue.data(), 0, basic::kTailleEntreeLongue);
    std::memcpy(p->nom, "abcd", 5);
    std::memcpy(p->texte, "efgh", 5);
    // During the handshake two fields serve another purpose: cap_sortie carries the host's main
    // window out and the runtime's thread id back, and statut brings back the runtime's window.
    p->cap_sortie = static_cast<std::uint32_t>(cad::mainWindow());

    const int pid = sys::startCommandLine(cmd, dir);
    if (!pid) {
        const int err = sys::getLastError();
        const std::string texte = texteErreur(err);
        sys::messageBox(0,
                        "Impossible de lancer " + cmd +
                            fundal::formatC("\nErr=%x/%d %s", err, err, texte.c_str()),
                        "Basic2C", sys::MB_OK);
        mprintf("\n Error CMDE=%s Err=%x:%s ", cmd.c_str(), err, texte.c_str());
        return 0;
    }
    s.pid_basic = pid;
    const bool inactif = sys::waitForInputIdle(pid, 20000) == sys::WAIT_OBJECT_0;
    int passes = 0;
    // At most 100 passes of 15 ms, about 1.5 s, after the wait of up to 20 s above. Running out is
    // not judged here but in the test further down.
    while (pvg->hWndB2c != 0 && passes < 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        ++passes;
    }
    s.fen_basic = static_cast<sys::Hwnd>(p->statut);
    s.thread_basic = static_cast<int>(p->cap_sortie);
    mprintf("\n Recu_1 npase=%d B2c_HWND:%p B2c_thid=%d b2c_wynarxHWND=%p pvg->b2c_wynarxHWND=%p len=%d IDP=%x",
            passes, reinterpret_cast<void*>(static_cast<std::intptr_t>(p->statut)), s.thread_basic,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(s.fen_cachee)),
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(pvg->hWndB2c)), 0, pid);
    // Attached only if the process became idle, gave a window, cleared hWndB2c and is still alive.
    // No other place gives process_basic a nonzero value, so b2c_fin terminates only a runtime
    // that got this far.
    if (inactif && s.fen_basic && pvg->hWndB2c == 0 && sys::processAlive(pid)) {
        s.process_basic = pid;
        mprintf("\n B2cprocess= %x ; err=%x ", pid, 0);
        return 2;
    }
    sys::messageBox(0, "Impossible de lancer " + cmd, "Basic2C", sys::MB_OK);
    return 0;
}

void b2c_fin()
{
    b2c_etat_session& s = b2c_session;
    if (s.fen_basic && sys::isWindow(s.fen_basic)) {
        b2c_fichiers_ferme();
        if (s.process_basic) {
            sys::terminateProcess(s.process_basic, 0);
            sys::waitForExit(s.process_basic, 2000);
        }
    }
    s.fen_basic = 0;
    s.process_basic = 0;
    if (s.fen_cachee) {
        // From here a call that still arrives is answered with 1 at once and does not touch the
        // block, which is about to be closed.
        s.etat = -1;
        sys::destroyWindow(s.fen_cachee);
        for (int i = 0; i < 100 && sys::isWindow(s.fen_cachee); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    s.etat = 0;
    s.fen_cachee = 0;
    s.partage = nullptr;
    s.pid_basic = 0;
    g_bloc.close();
    g_entreeLongue.close();
    // Its procedure is the plug-in's: a later session registers it again.
    sys::unregisterClass("B2c_Class");
}

int b2c_attend_retour(int drapeaux)
{
    if (drapeaux == 0) return 1;
    b2c_etat_session& s = b2c_session;
    sys::postThreadMessage(s.thread_basic, wmB2c(), 0, 0);
    if (drapeaux & 2) MyForegroundWindow(s.fen_basic);
    for (;;) {
        sys::Msg m;
        if (!sys::peekMessage(m)) {
            // A runtime that ended without a word is noticed within a
            // second rather than at the next message.
            if (!sys::waitMessage(1000) && !sys::isWindow(s.fen_basic)) return 0;
            continue;
        }
        if (m.message == sys::WM_QUIT) {
            // Posted again because peekMessage has taken it off the queue and the host's own loop
            // must still see it.
            sys::postQuitMessage(static_cast<int>(m.wParam));
            return 1;
        }
        // Without a window it is a thread message: the hand-back posted by RETACAD or by a call
        // that threw. The same message sent to the hidden window is a call.
        if (m.hwnd == 0 && m.message == wmB2c()) return 0;
        sys::dispatchMessage(m);
        if (m.message != sys::WM_TIMER && !sys::isWindow(s.fen_basic)) return 0;
    }
}

int b2c_tape(const char* texte, int conversion)
{
    if (!texte) return 0;
    int n = 0;
    for (const char* c = texte; *c; ++c, ++n) {
        char car = *c;
        if (conversion && car == ':') car = '\r';
        else if (conversion && static_cast<unsigned char>(car) == 0xE7) car = '"';
        // The virtual key of a character: its upper-case letter or digit,
        // Shift (0x100) for the upper-case letters.
        int vk = static_cast<unsigned char>(car);
        if (car >= 'a' && car <= 'z') vk = car - 'a' + 'A';
        else if (car >= 'A' && car <= 'Z') vk = 0x100 | car;
        // wParam carries the key value and lParam the character: 'a' goes as 0x41 and 0x61, 'A' as
        // 0x141 and 0x41, and ':' under conversion as 13 and 13.
        sys::postMessage(b2c_session.fen_basic, sys::WM_CHAR, static_cast<sys::WParam>(static_cast<std::intptr_t>(static_cast<short>(vk))),
                         static_cast<sys::LParam>(static_cast<signed char>(car)));
    }
    return n;
}

void b2c_interrompt()
{
    const sys::Hwnd f = b2c_session.fen_basic;
    if (!f || !sys::isWindow(f)) return;
    constexpr int kVkCancel = 3;
    sys::sendMessage(f, sys::WM_KEYDOWN, kVkCancel, 0);
    sys::sendMessage(f, sys::WM_KEYUP, kVkCancel, 0);
    sys::sendMessage(f, sys::WM_CHAR, 13, 0);
}

int b2c_avant_plan(sys::Hwnd fenetre)
{
    MyForegroundWindow(fenetre);
    b2c_session.etat_retour = 2;
    return 2;
}

sys::LResult b2c_fenetre_proc(sys::Hwnd h, unsigned message, sys::WParam wp, sys::LParam lp)
{
    b2c_etat_session& s = b2c_session;
    if (message != wmB2c()) return sys::defWindowProc(h, message, wp, lp);
    if (s.etat == -1) return 1;
    const int emetteur = sys::sendingProcessId();
    // Only the process started by b2c_lance is served. The test on 0 matters while pid_basic is
    // itself 0, when the two would otherwise match.
    if (!s.partage || emetteur == 0 || emetteur != s.pid_basic) {
        mprintf("\n b2c : appel refusé (processus %d, la session attend %d)", emetteur, s.pid_basic);
        return 0;
    }
    b2c_partage* p = s.partage;
    // Checked before the call is set up, because b2c_ctx takes these lengths as the bounds of its
    // buffers.
    if (const char* quoi = blocRefuse(*p)) {
        mprintf("\n b2c : appel refusé, longueur d'%s hors du bloc (%u, %u)", quoi, p->lg_entree,
                p->cap_sortie);
        return 0;
    }
    // One byte longer than the field, since a name that fills it has no terminator.
    // b2c_nom_courant points at this local array, so both ways out set it back to null before
    // returning.
    char nom[sizeof p->nom + 1];
    std::memcpy(nom, p->nom, sizeof p->nom);
    nom[sizeof p->nom] = 0;
    b2c_nom_courant = nom;
    try {
        s.etat = 0;
        // The print functions stay on these until RETACAD or the catch block calls imprimeAcad.
        _print = b2c_print;
        _wprint = b2c_wprint;
        p->lg_sortie = 0;
        b2c_ctx = b2c_contexte{};
        b2c_ctx.entree = p->entree;
        b2c_ctx.lg_entree = p->lg_entree;
        b2c_ctx.sortie = p->sortie;
        b2c_ctx.cap_sortie = p->cap_sortie;
        b2c_ctx.ordre_basic = 1;
        b2c_ctx.statut = p->statut;
        b2c_ctx.partage = p;
        b2c_ctx.entree_longue = static_cast<const unsigned char*>(g_entreeLongue.data());
        s.etat_retour = 0;
        p->statut = b2c_appel(nom);
        // etat was set to 0 before the call, so 1 here comes from RETACAD; the lists are then
        // emptied so that nothing is carried into the next call.
        if (s.etat != 1) {
            b2c_liste_retour();
        } else {
            b2c_liste_argument.clear();
            b2c_liste_resultat.clear();
        }
        // The foreground mark fills the upper half and the error the lower: mark 2 with error 5
        // gives 131077.
        p->resultat = (s.etat_retour << 16) + b2c_ctx.erreur;
        b2c_nom_courant = nullptr;
        return s.etat;
    } catch (...) {
        // An exception must not leave a window procedure. The runtime gets error 6, and the
        // message posted below ends b2c_attend_retour, which would otherwise keep waiting.
        b2c_rapport_erreur(nom);
        imprimeAcad();
        sys::postThreadMessage(thread_chargeur, wmB2c(), 0, 0);
        b2c_liste_argument.clear();
        b2c_liste_resultat.clear();
        p->resultat = 6;
        b2c_nom_courant = nullptr;
        return 0;
    }
}

int RETACAD(int statut)
{
    cad::retInt(statut);
    imprimeAcad();
    sys::postThreadMessage(thread_chargeur, wmB2c(), 0, 0);
    // Statuses -10 to -13 leave etat as it is, so b2c_liste_retour still runs after the call; -14
    // and values outside this range set it to 1. For example, -11 goes through SETFOREG(1) to
    // b2c_avant_plan, and resultat then carries 2 in its upper half.
    switch (statut) {
    case -14:
        SETFOREG(4);
        b2c_session.etat = 1;
        break;
    case -13: SETFOREG(3); break;
    case -12: SETFOREG(2); break;
    case -11: SETFOREG(1); break;
    case -10: break;
    default: b2c_session.etat = 1;
    }
    return statut;
}

int SETFOREG(int statut)
{
    switch (statut) {
    case 1:
    case 3:
    case 4: b2c_avant_plan(static_cast<sys::Hwnd>(fenetre_acad)); break;
    case 2: MyForegroundWindow(b2c_session.fen_basic); break;
    default: break;
    }
    return statut;
}
