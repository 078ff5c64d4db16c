/*
 * Centres the view on a point, makes Return click a dialog's OK button, and opens a file with its
 * program. SZOOMC takes its point from the point filter or the cursor and hands it to centre_sur.
 * SRETOK installs keyboard hooks through hook_clavier_cree and keeps them in hook_sretok, where
 * hook_clavier_proc finds the hook of its own thread. hook_clavier_libere removes them and clears
 * that pointer, after which SRETOK can install new ones.
 */
#include "wyn/drafting/Curseur.h"

#include <string>

#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "platform/ui/messages.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Commandes.h"
#include "wyn/host/Services.h"

hook_clavier* hook_sretok = nullptr;

namespace {

void centre_sur(const double p[3])
{
    if (!sd_dessin()) sd_ini(0, 0);
    cad::redraw(nullptr, 1);
    ut_zoom_point(p, nullptr, 0);
}

}  // namespace

void SZOOMC()
{
    double p[3] = {0, 0, 0};
    // An X of exactly 0 counts as no point; the loop below then reads the cursor.
    if (filtre_points_dernier(p) && p[0] != 0) {
        centre_sur(p);
        return;
    }
    for (;;) {
        int type = 0;
        cad::ResBuf r{};
        if (cad::grRead(1, type, &r) != cad::RTNORM) return;
        // Type 5 is a cursor position. Types 6 and 12 upwards are passed over; another event, such
        // as a key (2), ends the command with the view unmoved.
        if (type >= 12 || type == 6) continue;
        if (type != 5) return;
        double m[3] = {r.resval.rpoint[0], r.resval.rpoint[1], r.resval.rpoint[2]};
        pt_ucs_vers_wcs(m);
        centre_sur(m);
        return;
    }
}

sys::LResult hook_clavier_proc(int code, sys::WParam touche, sys::LParam drapeaux)
{
    sys::Hhook h = 0;
    const int fil = sys::getCurrentThreadId();
    if (hook_sretok)
        for (const auto& [id, hook] : hook_sretok->hooks)
            if (id == fil) h = hook;
    // 13 is the Return key. The click is posted, so the hook does not wait for the dialog, and the
    // key still goes on down the hook chain.
    if (code == sys::HC_ACTION && touche == 13) {
        // Only a dialog of this process: a window of another is never
        // clicked.
        const sys::Hwnd devant = sys::getForegroundWindow();
        int pid = 0;
        if (devant && sys::getWindowThreadProcessId(devant, &pid) && pid == sys::getCurrentProcessId())
            if (const sys::Hwnd ok = sys::getDlgItem(devant, 1)) sys::postMessage(ok, ui::BM_CLICK, 0, 0);
    }
    return sys::callNextHookEx(h, code, touche, drapeaux);
}

hook_clavier* hook_clavier_cree(hook_clavier* holder)
{
    if (!holder) return nullptr;
    for (int id : sys::processThreadIds())
        if (const sys::Hhook h = sys::setWindowsHookEx(sys::WH_KEYBOARD, hook_clavier_proc, id))
            holder->hooks.emplace_back(id, h);
    return holder;
}

void hook_clavier_libere(hook_clavier* holder)
{
    if (!holder) return;
    for (const auto& [id, hook] : holder->hooks) sys::unhookWindowsHookEx(hook);
    holder->hooks.clear();
    // The holder is only emptied here; deleting it is left to the caller.
    if (holder == hook_sretok) hook_sretok = nullptr;
}

void SRETOK()
{
    // Hooks already in place are kept, since a second set would overwrite the only pointer to the
    // first.
    if (hook_sretok) return;
    hook_sretok = hook_clavier_cree(new hook_clavier);
}

void SFICHEXE()
{
    std::u16string r;
    if (cad::getString(false, u"Fichier A Executer (Enter si Fichier remembrement) :", r, 260) != cad::RTNORM) return;
    std::string fichier = sys::fromUtf16(r);
    if (fichier.empty()) {
        fichier = chtdef.m_Fichiers;
        if (fichier.size() < 2) {
            sys::messageBox(0,
                            "Vous devez avoir un FICHIER de REMEMBREMENT en ligne pour que cette fonction soit "
                            "VALIDE",
                            "Wyn", sys::MB_OK);
            return;
        }
    }
    thread_esc_relance();
    sys::openDocument(fichier);
}
