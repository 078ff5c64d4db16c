/*
 * Runs a message loop around one owner dialog and exchanges text commands with another program
 * through the shared block pvg. Incoming text is gathered chunk by chunk in PaletteProcessMessage,
 * split into a word and a value, and handed to agit, which opens, refreshes or questions palettes.
 * Outgoing text leaves through SendMenuCommand, whose wait loop keeps serving incoming commands. A
 * timer of the dialog calls palettes_menage, which closes palettes without a listed owner and can
 * end the process. The owner list, the palette list and the busy word tie these paths together,
 * all without locks.
 */
#include "tools/taviktools/TavikTools.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/messages.h"
#include "platform/sys/process.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"
#include "tools/taviktools/Echange.h"
#include "tools/taviktools/Palette.h"

int tools_occupe = 0;
bool proprietaires_utilise = false;
std::string reponse_commande;

namespace {

// The shared blocks are left as at any exit.
void fin_immediate(int code)
{
    // std::exit runs the destructors of static objects but not those of locals, so the dialog
    // living in run() is not destroyed on this path.
    std::exit(code);
}

// SendMenuCommand writes a terminator at PaletCmde[n], so a full chunk takes 500 bytes there;
// raising this value needs a larger area.
constexpr std::size_t kMorceau = 499;
constexpr int kAttenteMs = 3000;
constexpr unsigned kMinuterieMenage = 4096, kPeriodeMenage = 2000;
constexpr int kIdBase = 1000, kIdd = 102;
constexpr int kTraces = 0x2000;

bool traces() { return pvg && (pvg->DebugFlags & kTraces); }

// Kept between messages because a command may span several of them; it is emptied once the last
// chunk has come in.
std::string accumule;  // the incoming command so far

// The processor clock in milliseconds.
long long horloge_ms()
{
    // steady_clock does not jump when the system time is set, so a difference of two readings is a
    // true elapsed time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long horloge_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sys::Hwnd cible()
{
    // Read again for each chunk sent, so a window published in the meantime is picked up; 0 while
    // the block is absent.
    return g_pSQuorzTAVIK ? static_cast<sys::Hwnd>(g_pSQuorzTAVIK->hWndDoc) : 0;
}

// The answer of a value request into the incoming area, cut to 499 bytes.
void repond(const std::string& texte)
{
    // One byte is held back for the terminator. The length is stored last, after the text it
    // describes. pvg must be non-null, which PaletteProcessMessage checks before any command is
    // run.
    const std::size_t n = std::min(texte.size(), sizeof pvg->PaletMsg - 1);
    std::memcpy(pvg->PaletMsg, texte.data(), n);
    pvg->PaletMsg[n] = 0;
    pvg->PaletRepLong = static_cast<int>(n);
}

// The last opened palette of that number (any when n <= 0).
CMenuPalet* palette_numero(int n)
{
    auto& liste = palettes_ouvertes();
    for (auto it = liste.rbegin(); it != liste.rend(); ++it)
        if (n <= 0 || (*it)->numero == n) return *it;
    return nullptr;
}

// Runs one command for the given owner. The refresh, the value requests and unknown words return
// -1 even when they succeed; a value travels back through repond, not through the result.
int agit(const std::string& mot, const std::string& valeur, sys::Hwnd owner)
{
    if (mot == "CDialPalet") return palette_charge(valeur.c_str(), nullptr, owner) ? 1 : -1;
    if (mot == "CMenuPaletInitApp") return palettes_init_app(owner, valeur.c_str());
    if (mot == "CMenuPaletEndApp") return palettes_fin_app(owner, valeur.c_str());
    if (mot == "CMenuPaletSaveEtat") return palettes_sauve_app(owner, valeur.c_str());
    if (mot == "DialPaletScreen") return palettes_ecran_app(owner, valeur.c_str());
    if (mot == "UpdatePalet") {
        int n = 0, m = 0;
        if (!lit_deux_entiers(valeur, n, m)) return -1;
        // Walks a copy, newest palette first, since a refresh may close palettes and change the
        // live list. With the value "0;1", n = 0 accepts every number and m = 1 keeps just the
        // palettes whose listes is non-zero.
        const std::vector<CMenuPalet*> liste = palettes_ouvertes();
        for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
            CMenuPalet* p = *it;
            // A palette closed by an earlier refresh is no longer listed.
            const auto& vivantes = palettes_ouvertes();
            if (std::find(vivantes.begin(), vivantes.end(), p) == vivantes.end()) continue;
            if (n > 0 && p->numero != n) continue;
            if (owner && p->proprietaire != owner) continue;
            if (m == 1 && !p->listes) continue;
            p->MajListes(-1);
        }
        return -1;
    }
    if (mot == "GetInputCheck" || mot == "GetElemValue") {
        int n = 0;
        std::string id;
        if (!lit_entier_id(valeur, n, id)) return -1;
        // The owner plays no part here: n alone picks the palette, and n <= 0 takes the one opened
        // last.
        CMenuPalet* p = palette_numero(n);
        if (!p) return -1;
        if (mot == "GetInputCheck") {
            com::Variant v;
            // Checked is answered as "-1", anything else as "0"; a failed read or a property that
            // is not a boolean also counts as unchecked.
            const bool coche = com::succeeded(p->GetElementProperty(id, "checked", &v)) && v.vt() == com::VT_BOOL &&
                               v.whole() != 0;
            repond(coche ? "-1" : "0");
        } else {
            std::string texte;
            disp_propriete(p, id.c_str(), "value", texte);
            repond(texte);
        }
        return -1;
    }
    return -1;
}

// The owner dialog 102.
class TavikToolsDlg : public ui::Dialog {
public:
    explicit TavikToolsDlg(bool visible) : visible_(visible)
    {
        ui::DialogTemplate t;
        t.id = kIdd;
        t.title = " Tavik Tools";
        t.cx = 200;
        t.cy = 60;
        t.controls = {ui::defPushButton(ui::IDOK, "OK", 140, 8, 50, 14), ui::pushButton(ui::IDCANCEL, "Annuler", 140, 26, 50, 14),
                      ui::pushButton(kIdBase, "Show Palet Base", 8, 8, 100, 14)};
        setTemplate(std::move(t));
        handleCommand(kIdBase, 0, [this] {
            // The dialog itself becomes the owner of the base page, and the empty value is passed
            // on as the registry subkey.
            palette_charge("Page_base.htm", nullptr, hwnd());
            palettes_init_app(hwnd(), "");
        });
        handleTimer(kMinuterieMenage, [] { palettes_menage(); });
    }
    bool onInitDialog() override
    {
        // Publishes this window in the shared block, where the next copy started looks for it in
        // remplace_precedent.
        if (pvg) pvg->hWndPalet = static_cast<std::uint32_t>(hwnd());
        setTimer(kMinuterieMenage, kPeriodeMenage);
        if (!visible_) sys::showWindow(hwnd(), sys::SW_HIDE);
        return ui::Dialog::onInitDialog();
    }
    ui::LResult windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam) override
    {
        // Checked at each message, so a dialog started hidden is hidden again if something has
        // shown it.
        if (!visible_ && hwnd() && sys::isWindowVisible(hwnd())) sys::showWindow(hwnd(), sys::SW_HIDE);
        // The registered message is answered here and does not reach the base dialog, so its
        // result goes back unchanged.
        if (message == wm_TavikPalet) return PaletteProcessMessage(hwnd(), message, wParam, lParam);
        return ui::Dialog::windowProc(message, wParam, lParam);
    }
    std::string_view typeName() const override { return "TavikToolsDlg"; }

private:
    bool visible_;
};

// Compares the process name without regard to case or a final ".exe": "TavikTools.EXE" becomes
// "taviktools" and matches.
bool programme_tools(int pid)
{
    for (const sys::ProcessEntry& e : sys::listProcesses()) {
        if (e.pid != pid) continue;
        std::string n = e.name;
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".exe") == 0) n.resize(n.size() - 4);
        return n == "taviktools";
    }
    return false;
}

// A running TavikTools at +8 is asked to close, and ended 5 s later;
// only the suite's own TavikTools of this user.
void remplace_precedent()
{
    const sys::Hwnd ancien = pvg ? static_cast<sys::Hwnd>(pvg->hWndPalet) : 0;
    if (ancien && sys::isWindow(ancien)) {
        // The stored handle may be stale and the window may by now belong to another program,
        // hence the checks on the process before anything is closed.
        int pid = 0;
        sys::getWindowThreadProcessId(ancien, &pid);
        if (pid > 0 && pid != sys::getCurrentProcessId() && sys::suiteProcess(pid) &&
            (programme_tools(pid) || DOS::FindProcess("TavikTools", 0) == pid)) {
            // Posted rather than sent, so a copy that no longer handles messages cannot block this
            // start; the wait below then decides whether it is ended by force.
            sys::postMessage(ancien, sys::WM_CLOSE, 0, 0);
            if (sys::waitForExit(pid, 5000) != 0) sys::terminateProcess(pid, 0);
        }
    }
    DOS::FindProcess("TavikTools.exe", 1);
}

}  // namespace

void (*tools_fin)(int) = fin_immediate;

std::vector<sys::Hwnd>& proprietaires()
{
    // A static local is built at its first use, so the list is ready whichever file asks for it
    // first.
    static std::vector<sys::Hwnd> liste;
    return liste;
}

bool proprietaire_present(sys::Hwnd owner)
{
    auto& l = proprietaires();
    // The search also marks the list as used, even when the owner is not found. Adding the very
    // first owner does not set the mark, as the search runs before the push; the next search does.
    if (!l.empty()) proprietaires_utilise = true;
    return std::find(l.begin(), l.end(), owner) != l.end();
}

void proprietaire_ajoute(sys::Hwnd owner)
{
    if (!proprietaire_present(owner)) proprietaires().push_back(owner);
}

void proprietaire_retire(sys::Hwnd owner)
{
    auto& l = proprietaires();
    l.erase(std::remove(l.begin(), l.end(), owner), l.end());
}

int SendMenuCommand(sys::Hwnd owner, const char* texte)
{
    const std::string t = texte ? texte : "";
    if (traces())
        mprintf("\n (8192 ToolsP)Tablette SendMenuCommand hwnd=%x : %s Thick=%u ", static_cast<unsigned>(owner), t.c_str(),
                ui::getTickCount());
    if (t.empty() || !pvg) return -1;
    int resultat = 0;
    // A text of 1200 bytes goes out as 499, 499 and 202 bytes, with wParam 0, 0 and 1; the 1 tells
    // the receiver that the text is complete. The result kept is that of the last post.
    for (std::size_t debut = 0; debut < t.size(); debut += kMorceau) {
        const std::size_t n = std::min(kMorceau, t.size() - debut);
        std::memcpy(pvg->PaletCmde, t.data() + debut, n);
        pvg->PaletCmde[n] = 0;
        const long long depart = horloge_ms(), depart_us = horloge_us();
        // Text, cleared answer and length must all be in place before the post, as the receiver
        // may read them at once. Clearing per chunk means that only the answer to the last one is
        // left for the caller.
        reponse_commande.clear();
        pvg->PaletRep = 0;
        pvg->PaletLong = static_cast<int>(n);
        const bool dernier = debut + n >= t.size();
        resultat = sys::postMessage(cible(), wm_TavikPalet, dernier ? 1 : 0, 0) ? 1 : 0;
        if (resultat) {
            // A short spin first (2 ms): an answer that comes at once costs
            // no sleep.
            for (;;) {
                // The chunk is finished when the receiver has set PaletLong back to 0 and no piece
                // of an answer is waiting. The limit counts per chunk, so three unanswered chunks
                // can hold the caller for about 9 s.
                if (pvg->PaletLong == 0 && pvg->PaletRep == 0) break;
                if (horloge_ms() - depart >= kAttenteMs) break;
                if (pvg->PaletRep) {
                    // The answer comes back in the same area as the command. Setting PaletRep to 0
                    // marks the piece as taken, and further pieces are appended.
                    reponse_commande += std::string(pvg->PaletCmde, ::strnlen(pvg->PaletCmde, sizeof pvg->PaletCmde));
                    pvg->PaletRep = 0;
                    continue;
                }
                sys::Msg m;
                // Only the exchange message is pulled from the queue; paints, clicks and the
                // housekeeping timer stay there until the wait is over.
                while (sys::peekMessage(m, 0, wm_TavikPalet, wm_TavikPalet, sys::PM_REMOVE))
                    PaletteProcessMessage(m.hwnd, m.message, m.wParam, m.lParam);
                if (horloge_us() - depart_us < 2000) std::this_thread::yield();
                else std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (traces())
            mprintf("\n (8192 ToolsP)SendMenuCommand retour: ret=%d Temp=%lld Thick=%u err=%d", resultat,
                    horloge_ms() - depart, ui::getTickCount(), sys::getLastError());
    }
    return resultat;
}

int PaletteProcessMessage(sys::Hwnd fenetre, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    // A command can call SendMenuCommand, whose wait comes back here; the flag stops a second
    // command from starting inside the first. Garde resets it on every way out, exceptions
    // included.
    static bool dedans = false;
    if (dedans || message != wm_TavikPalet || !pvg) return 0;
    struct Garde {
        Garde() { dedans = true; }
        ~Garde() { dedans = false; }
    } garde;
    if (!echange_morceau(accumule, pvg->PaletMsg, sizeof pvg->PaletMsg, pvg->PaletEtat)) {
        // Zero reports the chunk as taken, while its text stays in accumule for the next message.
        pvg->PaletEtat = 0;
        return 0;
    }
    int resultat = -1;
    if (!accumule.empty()) {
        std::string mot, valeur;
        echange_decoupe(accumule, mot, valeur);
        if (traces())
            mprintf("\n (8192 ToolsP)PaletteProcessMessage :HWND=%x LPARAM=%x WPARAM=%x Thick=%u Len=%d VAL=%s ",
                    static_cast<unsigned>(fenetre), static_cast<unsigned>(lParam), static_cast<unsigned>(wParam),
                    ui::getTickCount(), static_cast<int>(accumule.size()), accumule.c_str());
        // Emptied before the command runs, which works on its own copies in mot and valeur. The
        // busy bit is set and removed alone, so the restore and load bits keep their state.
        accumule.clear();
        tools_occupe |= kOccupeCommande;
        resultat = agit(mot, valeur, static_cast<sys::Hwnd>(wParam));
        tools_occupe &= ~kOccupeCommande;
    }
    // Set back only after agit, so an answer written by repond is already in PaletMsg when the
    // state returns to zero.
    pvg->PaletEtat = 0;
    return resultat;
}

void palettes_menage()
{
    // Closing palettes now would change the list under the code that is restoring or loading them;
    // the next tick tries again.
    if (tools_occupe & (kOccupeRestaure | kOccupeCharge)) return;
    auto& l = proprietaires();
    l.erase(std::remove_if(l.begin(), l.end(), [](sys::Hwnd h) { return !sys::isWindow(h); }), l.end());
    const std::vector<CMenuPalet*> liste = palettes_ouvertes();
    // Owners taken out by proprietaire_retire count too: their palettes close even though the
    // window still exists. The copy is needed because closing a palette may change the live list.
    for (CMenuPalet* p : liste)
        if (std::find(l.begin(), l.end(), p->proprietaire) == l.end()) palette_detruit(p);
    // The mark keeps a freshly started process alive while no owner has been registered yet.
    if (proprietaires_utilise && l.empty()) tools_fin(0);
}

namespace taviktools {

// Only the first argument counts, in either case and with '/' or '-' in front: "/v0" hides the
// dialog, "-u" asks for the end, "V0" without a sign changes nothing. A "0" must stand alone,
// whereas anything may follow the U.
Options lit_options(const std::vector<std::string>& args)
{
    Options o;
    if (args.empty()) return o;
    std::string a = args[0];
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) return o;
    if (a[1] == 'U' || a == "/0" || a == "-0") o.fin = true;
    else if (a[1] == 'V' && a.size() > 2 && a[2] == '0') o.visible = false;
    else if (a[1] == 'V' && a.size() > 2 && a[2] == '1') o.visible = true;
    return o;
}

int run(const std::vector<std::string>& args)
{
    const Options o = lit_options(args);
    // Leaves before remplace_precedent, so a copy already running is not touched by this option.
    if (o.fin) return 0;
    i_mode("1");
    // Must come before the dialog is created, as onInitDialog overwrites the handle of the
    // previous copy in the shared block.
    remplace_precedent();
    if (pvg) {
        pvg->PaletEntier = 0;
        pvg->PaletOctet = 0;
    }
    // Nobody answers a modal dialog here: the owner dialog is served by
    // this thread's loop until it ends (OK, "Annuler" or closing).
    TavikToolsDlg dlg(o.visible);
    if (!dlg.createModeless(0, o.visible)) return 1;
    const sys::Hwnd h = dlg.hwnd();
    sys::Msg m;
    // The test "> 0" also ends the loop on a quit message or an error. A window still there
    // afterwards is destroyed while dlg is alive.
    while (!dlg.ended() && sys::isWindow(h) && sys::getMessage(m) > 0) {
        if (ui::preTranslate(m)) continue;
        ui::translateMessage(m);
        sys::dispatchMessage(m);
    }
    if (sys::isWindow(h)) dlg.destroy();
    return 0;
}

}  // namespace taviktools
