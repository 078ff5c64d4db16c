/*
 * Finds the CAD host's input window from outside and types text into it. fenetre_saisie first
 * settles on a main window by its caption, unless a published document window answers at once; it
 * then asks the plug-in through the shared pvg segment, and searches the child windows only when
 * no answer comes. tape_texte is separate: it posts to whatever window it is given.
 */
#include "tools/tavikpad/Coordonnees.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "platform/sys/bus.h"
#include "platform/sys/ipc.h"
#include "platform/ui/Window.h"

namespace tavikpad {

namespace {

constexpr unsigned kDemandeFenetre = 999;
constexpr int kAttenteMs = 500;

std::string majuscules(std::string_view texte)
{
    std::string t(texte);
    // Converted in place; the return through c_str() then ends the string at its first null.
    STR::Majuscules(t.data());
    return t.c_str();
}

// The window of the top-level captions holding the pattern: the first
// whose caption holds "[" too, else the last.
sys::Hwnd cherche(const std::string& motif)
{
    sys::Hwnd trouve = 0;
    for (sys::Hwnd h : sys::enumWindows()) {
        std::string titre = sys::getWindowText(h);
        if (titre.size() > 200) titre.resize(200);
        if (titre.empty()) continue;
        titre = majuscules(titre);
        if (titre.find(motif) == std::string::npos) continue;
        // Overwritten by each later match, which is why the last one wins when no caption has a
        // bracket.
        trouve = h;
        if (titre.find('[') != std::string::npos) break;
    }
    return trouve;
}

bool commence(const std::string& t, const char* debut)
{
    return t.compare(0, std::strlen(debut), debut) == 0;
}

// The window the plug-in of that main window publishes, 0 without answer.
sys::Hwnd demandeFenetre(sys::Hwnd principale)
{
    if (!pvg) return 0;
    // Cleared before asking, so that a window left by an earlier request is not read as this one's
    // answer.
    pvg->hWndDoc = 0;
    sys::NamedEvent evenement;
    evenement.open("hWyn2000", true, false);
    int postes = 0;
    // By reference, so that clearing a dead thread's id changes the shared slot itself.
    for (int& id : pvg->ThreadWynId) {
        evenement.reset();
        if (!id) continue;
        if (sys::postThreadMessage(id, kDemandeFenetre, 1, static_cast<sys::LParam>(principale))) ++postes;
        else if (sys::getLastError() == sys::ERROR_INVALID_THREAD_ID) id = 0;
    }
    // With no message posted there is nobody to wait for, and the delay is skipped. The event
    // alone is not enough: a window must have been published too.
    if (postes && evenement.wait(kAttenteMs) && pvg->hWndDoc) return pvg->hWndDoc;
    return 0;
}

// After the status bar, the next "Afx:" window; else the view.
sys::Hwnd parmiEnfants(sys::Hwnd principale)
{
    bool barre = false;
    sys::Hwnd vue = 0;
    for (sys::Hwnd h : sys::enumChildWindows(principale)) {
        const std::string classe = sys::getClassName(h);
        if (!vue && commence(classe, "Afx") && sys::getDlgCtrlID(h) == 0xE900) vue = h;
        // "Afx:" windows enumerated before the status bar are passed over, so the result depends
        // on the enumeration order; the view, however, is noted on either side of it.
        if (!barre) {
            barre = commence(classe, "msctls_statusbar");
            continue;
        }
        if (commence(classe, "Afx:")) return h;
    }
    return vue ? vue : principale;
}

}  // namespace

sys::Hwnd fenetre_saisie(std::string_view caption, sys::Hwnd* sortie)
{
    std::string titre(caption.substr(0, 199));
    sys::Hwnd principale = 0;
    // Tested before the upper-casing, so the prefix must be in capitals. "VEK:plan12 x" gives
    // PLAN12, looked for as "[PLAN12.DWG]", then "[PLAN12.DXF]"; without a blank the whole rest is
    // the name.
    if (commence(titre, "VEK:")) {
        std::string nom = titre.substr(4);
        nom = majuscules(nom.substr(0, nom.find(' ')));
        principale = cherche("[" + nom + ".DWG]");
        if (!principale) principale = cherche("[" + nom + ".DXF]");
    }
    if (!principale) {
        const auto doc = g_pSQuorzTAVIK ? static_cast<sys::Hwnd>(g_pSQuorzTAVIK->hWndDoc & 0xFFFFFFFFu) : 0;
        // A handle whose window is gone or hidden falls through to the captions. A good one is
        // returned as it is, without asking the plug-in.
        if (doc && sys::isWindow(doc) && sys::isWindowVisible(doc)) {
            if (sortie) *sortie = sys::getRootWindow(doc);
            return doc;
        }
        for (const char* motif : {"AUTODESK ", "AUTOCAD ", "CADCONSOLE"})
            if ((principale = cherche(motif))) break;
    }
    // Written even when nothing was found, so the caller then reads 0.
    if (sortie) *sortie = principale;
    if (!principale) return 0;
    if (const sys::Hwnd publiee = demandeFenetre(principale)) return publiee;
    return parmiEnfants(principale);
}

long long parametre_caractere(char c)
{
    // 'A' (0x41) gives 0xC0410001. The byte 0xE9 counts as -23 and borrows from the high bits:
    // 0xBFE90001. The 32-bit sum is then sign-extended by the return.
    const std::uint32_t v = 0xC0000001u + (static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c))) << 16);
    return static_cast<std::int32_t>(v);
}

void tape_texte(sys::Hwnd fenetre, std::string_view texte)
{
    for (char c : texte) {
        // The character goes unsigned in wParam, though signed in lParam. A failed post drops that
        // character without a wait and goes on to the next.
        if (!sys::postMessage(fenetre, sys::WM_CHAR, static_cast<unsigned char>(c),
                              static_cast<sys::LParam>(parametre_caractere(c))))
            continue;
        ui::sleep(static_cast<signed char>(c) > ' ' ? 20 : 40);
    }
}

}  // namespace tavikpad
