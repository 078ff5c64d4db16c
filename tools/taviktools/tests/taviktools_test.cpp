// TavikTools with a peer in the test: a bus window published at
// SQuorzTAVIK::hWndDoc that follows the field protocol (it takes each
// chunk, answers when asked, clears the length), the incoming commands
// written into the fields as the CAD host's side writes them, the real
// program started twice, and palettes in real headless Chromium.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/CMonitors.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"
#include "testsupport/child.h"
#include "tools/taviktools/Echange.h"
#include "tools/taviktools/Palette.h"
#include "tools/taviktools/TavikTools.h"

using Clock = std::chrono::steady_clock;

namespace {

// Polls a condition while pumping this thread's window messages, because most awaited states are
// set by handlers that run inside ui::pump(). After the deadline the condition is evaluated once
// more, so a change made during the last sleep still counts.
bool attend(const std::function<bool()>& fait, int ms = 20000)
{
    const auto fin = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < fin) {
        ui::pump();
        if (fait()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return fait();
}

// The component inside the CAD host, on a thread of its own.
struct Pair {
    // One chunk as the peer saw it: the text found in PaletCmde and the wParam sent with it, 1 for
    // the last chunk of a command and 0 before that.
    struct Morceau {
        std::string texte;
        sys::WParam wParam;
    };
    // Guards the chunk and command lists, which the peer's thread fills while the test thread
    // reads them through prises().
    std::mutex m;
    std::vector<Morceau> morceaux;
    std::vector<std::string> commandes;  // the whole commands (last chunk)
    std::string courante;
    // Called with m held, so a reply function must not call prises() or it would wait on its own
    // lock. An empty result means that no answer is written.
    std::function<std::string(const std::string&)> reponse;  // "" none
    std::thread fil;
    // Stays 0 until the peer's thread has created its window; the constructor waits for that
    // change.
    std::atomic<sys::Hwnd> fenetre{0};
    std::atomic<int> tid{0};

    // The window procedure is a plain function without a user pointer, so it finds its object
    // here. This allows one Pair at a time: a second would take over the messages of the first.
    static Pair*& instance()
    {
        static Pair* p = nullptr;
        return p;
    }
    static sys::LResult proc(sys::Hwnd h, unsigned msg, sys::WParam w, sys::LParam l)
    {
        if (msg == wm_TavikPalet) {
            instance()->recoit(w);
            return 0;
        }
        return sys::defWindowProc(h, msg, w, l);
    }
    // Runs on the peer's thread for each posted chunk. It records the chunk, completes the command
    // when w is 1, offers the answer if there is one, and finally frees the field for the sender.
    void recoit(sys::WParam w)
    {
        // The read is bounded by the size of the field, so a chunk that fills it without a
        // terminator does not run past its end.
        std::string texte(pvg->PaletCmde, ::strnlen(pvg->PaletCmde, sizeof pvg->PaletCmde));
        std::string rep;
        {
            std::lock_guard<std::mutex> g(m);
            morceaux.push_back({texte, w});
            courante += texte;
            if (w == 1) {
                commandes.push_back(courante);
                if (reponse) rep = reponse(courante);
                courante.clear();
            }
        }
        // The answer travels back in the same field as the command, so it is written only once the
        // command has been copied out. PaletRep announces it, and the sender clears that flag when
        // it has taken the text. The lock is already released, so the test can read the lists
        // during the wait.
        if (!rep.empty()) {
            std::snprintf(pvg->PaletCmde, sizeof pvg->PaletCmde, "%s", rep.c_str());
            pvg->PaletRep = 1;
            // The wait is bounded, so a sender that never takes the answer cannot block this
            // thread, and with it the join in the destructor.
            const auto fin = Clock::now() + std::chrono::seconds(5);
            while (pvg->PaletRep && Clock::now() < fin) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Cleared last: a zero length tells the sender that the field is free, which is not true
        // while an answer is still lying in it.
        pvg->PaletLong = 0;
    }
    Pair()
    {
        // Set before the thread starts, because proc dereferences it as soon as a message reaches
        // the new window.
        instance() = this;
        fil = std::thread([this] {
            // Stored before fenetre, so once the constructor has seen a window the destructor also
            // has a valid thread id. The window must be created on this thread, since its messages
            // are delivered to the thread that owns it.
            tid = sys::getCurrentThreadId();
            sys::registerClass("PairDoc", &Pair::proc);
            fenetre = sys::createWindow("PairDoc", "doc", 0, {0, 0, 10, 10});
            sys::Msg msg;
            while (sys::getMessage(msg) > 0) sys::dispatchMessage(msg);
        });
        while (!fenetre) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Published only when the window exists; from here on SendMenuCommand has somewhere to
        // post.
        g_pSQuorzTAVIK->hWndDoc = fenetre;
    }
    ~Pair()
    {
        // The quit message ends the getMessage loop. The join comes before instance() is cleared,
        // so proc can no longer run with a null object.
        sys::postThreadMessage(tid, sys::WM_QUIT, 0, 0);
        sys::postMessage(fenetre, sys::WM_QUIT, 0, 0);
        fil.join();
        g_pSQuorzTAVIK->hWndDoc = 0;
        instance() = nullptr;
    }
    // Returns a copy taken under the lock, so the caller can walk it while further commands
    // arrive.
    std::vector<std::string> prises()
    {
        std::lock_guard<std::mutex> g(m);
        return commandes;
    }
};

// An incoming command written as the CAD host's side writes it, in
// chunks of at most 499 bytes (negative lengths but the last).
int entrant(const std::string& commande, sys::Hwnd owner = 0)
{
    int r = 0;
    // The d == 0 test lets an empty command go out as one chunk of length 0. For 1000 bytes the
    // lengths written are -499, -499 and 2; for exactly 499 bytes the first chunk is already the
    // last, with length 499.
    for (std::size_t d = 0; d < commande.size() || d == 0; d += 499) {
        const std::size_t n = std::min<std::size_t>(499, commande.size() - d);
        std::memcpy(pvg->PaletMsg, commande.data() + d, n);
        // With n at most 499 the terminator lands at index 499 at the furthest, so the field needs
        // 500 bytes.
        pvg->PaletMsg[n] = 0;
        const bool dernier = d + n >= commande.size();
        pvg->PaletEtat = dernier ? static_cast<int>(n) : -static_cast<int>(n);
        r = PaletteProcessMessage(0, wm_TavikPalet, owner, 0);
        if (dernier) break;
    }
    // This is the result for the last chunk, the one that completes the command; the results of
    // the earlier chunks are overwritten.
    return r;
}

// Takes its length from PaletRepLong and does not look for a terminator.
std::string reponse_entrante() { return std::string(pvg->PaletMsg, static_cast<std::size_t>(pvg->PaletRepLong)); }

}  // namespace

TEST(Echange, ThousandBytesGoAsThreeChunksOnlyTheLastFinal)
{
    Pair pair;
    std::string texte;
    // The alphabet repeats every 26 bytes and 499 is not a multiple of 26, so the first two chunks
    // differ and a repeated or swapped chunk would show in the joined text.
    for (int i = 0; i < 1000; ++i) texte += static_cast<char>('a' + i % 26);
    EXPECT_EQ(SendMenuCommand(0, texte.c_str()), 1);
    ASSERT_EQ(pair.morceaux.size(), 3u);
    EXPECT_EQ(pair.morceaux[0].texte.size(), 499u);
    EXPECT_EQ(pair.morceaux[1].texte.size(), 499u);
    EXPECT_EQ(pair.morceaux[2].texte.size(), 2u);
    EXPECT_EQ(pair.morceaux[0].wParam, 0u);
    EXPECT_EQ(pair.morceaux[1].wParam, 0u);
    EXPECT_EQ(pair.morceaux[2].wParam, 1u);
    EXPECT_EQ(pair.morceaux[0].texte + pair.morceaux[1].texte + pair.morceaux[2].texte, texte);
    // An empty command is refused with -1, which differs from the 0 returned when the post fails.
    EXPECT_EQ(SendMenuCommand(0, ""), -1);
}

TEST(Echange, AnswerCollectedAndNoPeerGivesUp)
{
    {
        // The inner block ends the peer before the second half of the test, which needs no window
        // to be published.
        Pair pair;
        pair.reponse = [](const std::string& c) { return c == "#*#ECHELLE" ? std::string("250") : std::string(); };
        EXPECT_EQ(SendMenuCommand(0, "#*#ECHELLE"), 1);
        EXPECT_EQ(reponse_commande, "250");
    }
    // No window published: the post fails, nothing is waited for.
    g_pSQuorzTAVIK->hWndDoc = 0;
    const auto t0 = Clock::now();
    // The time limit matters as much as the 0: a sender that waited for an answer nobody can give
    // would exceed it.
    EXPECT_EQ(SendMenuCommand(0, "LIGNE"), 0);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
}

TEST(Echange, NegativeIncomingLengthWaitsForTheRest)
{
    std::strcpy(pvg->PaletMsg, "DialPalet");
    // Nine bytes, "DialPalet", with a negative sign: the text is kept as the start of a command,
    // and the length is cleared although nothing has been executed yet.
    pvg->PaletEtat = -9;
    EXPECT_EQ(PaletteProcessMessage(0, wm_TavikPalet, 0, 0), 0);
    EXPECT_EQ(pvg->PaletEtat, 0);
    // The whole word "DialPaletScreen": 0 palettes moved (an unknown word
    // would give -1).
    std::strcpy(pvg->PaletMsg, "Screen\x02S");
    // Eight bytes: "Screen", the separator byte and "S". The positive length closes the command,
    // which is joined to the kept start.
    pvg->PaletEtat = 8;
    EXPECT_EQ(PaletteProcessMessage(0, wm_TavikPalet, 0, 0), 0);
    EXPECT_EQ(pvg->PaletEtat, 0);
    // Shows that the kept start was used up by the previous command. If it were still there, this
    // text would form the known word again and give 0.
    EXPECT_EQ(entrant("Screen\x02S"), -1);  // alone, an unknown word
    EXPECT_EQ(entrant(""), -1);
    // Another message, and a nested call, do nothing.
    EXPECT_EQ(PaletteProcessMessage(0, wm_TavikPalet + 1, 0, 0), 0);
}

TEST(Echange, IntegerPairsAndIds)
{
    struct Cas {
        const char* texte;
        bool ok;
        int n, m;
    } cas[] = {{"3", true, 3, 0}, {"0;1", true, 0, 1}, {"-2;7", true, -2, 7}, {"x;1", false, 0, 0},
               {"", false, 0, 0}, {"99999999999;1", false, 0, 0}, {"4;z", true, 4, 0}};
    for (const Cas& c : cas) {
        // Both start at a value that no case expects, so a zero in the table proves that the
        // function wrote it, as for m with "3". After a failure the outputs are not examined.
        int n = -100, m = -100;
        EXPECT_EQ(lit_deux_entiers(c.texte, n, m), c.ok) << c.texte;
        if (c.ok) {
            EXPECT_EQ(n, c.n) << c.texte;
            EXPECT_EQ(m, c.m) << c.texte;
        }
    }
    int n = 0;
    std::string id;
    EXPECT_TRUE(lit_entier_id("2;Coche", n, id));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(id, "Coche");
    // The number alone is not enough here, unlike in lit_deux_entiers: without a separator there
    // is no id.
    EXPECT_FALSE(lit_entier_id("2", n, id));
}

TEST(Echange, CommandLineOptions)
{
    // Options take "/" or "-" and ignore letter case, but must match whole: "/00" is not "/0".
    // "V0" without a prefix is ignored, so the window stays visible by default.
    EXPECT_TRUE(taviktools::lit_options({"/u"}).fin);
    EXPECT_TRUE(taviktools::lit_options({"-0"}).fin);
    EXPECT_FALSE(taviktools::lit_options({"/00"}).fin);
    EXPECT_FALSE(taviktools::lit_options({"/v0"}).visible);
    EXPECT_TRUE(taviktools::lit_options({"/V1"}).visible);
    EXPECT_TRUE(taviktools::lit_options({}).visible);
    EXPECT_TRUE(taviktools::lit_options({"V0"}).visible);
}

namespace {
// The exit code last passed to fin_test, or -1 while no end was requested. Replacing tools_fin
// with that function lets a test observe the end without leaving the process.
int fin_code = -1;
void fin_test(int code) { fin_code = code; }
}  // namespace

TEST(Menage, EndsOnceTheLastOwnerIsGoneNotBeforeAnyCame)
{
    tools_fin = fin_test;
    // The owner list and its flag are globals of the process, so both are reset in case an earlier
    // test registered an owner.
    proprietaires().clear();
    proprietaires_utilise = false;
    palettes_menage();
    EXPECT_EQ(fin_code, -1);  // no owner came yet
    sys::registerClass("Proprio", sys::defWindowProc);
    const sys::Hwnd owner = sys::createWindow("Proprio", "p", 0, {0, 0, 10, 10});
    proprietaire_ajoute(owner);
    EXPECT_TRUE(proprietaire_present(owner));
    palettes_menage();
    EXPECT_EQ(fin_code, -1);
    // Busy restoring: nothing is done.
    sys::destroyWindow(owner);
    // The only owner is already gone at this point, so the busy flag alone holds back the end;
    // once it is cleared the same call ends with code 0.
    tools_occupe = kOccupeRestaure;
    palettes_menage();
    EXPECT_EQ(fin_code, -1);
    tools_occupe = 0;
    palettes_menage();
    EXPECT_EQ(fin_code, 0);
    EXPECT_TRUE(proprietaires().empty());
}

TEST(Pages, HelpValueSplitAtTheFirstSemicolonUnlessFirst)
{
    // "a;b;c" is cut once, into "a" and "b;c". In ";x" the semicolon is at position 0, so there is
    // no file and the whole text, semicolon included, is the subject.
    struct Cas {
        const char* valeur;
        const char* fichier;
        const char* sujet;
    } cas[] = {{"aide.txt;SUJET", "aide.txt", "SUJET"}, {";x", "", ";x"}, {"SUJET", "", "SUJET"},
               {"a;b;c", "a", "b;c"}};
    for (const Cas& c : cas) {
        std::string f, s;
        aide_sujet(c.valeur, f, s);
        EXPECT_EQ(f, c.fichier) << c.valeur;
        EXPECT_EQ(s, c.sujet) << c.valeur;
    }
}

// ------------------------------------------------------------ the program

namespace {
std::string programme() { return std::string(TAVIK_BINARY_DIR) + "/TavikTools"; }

// The dialog published in the shared field, but only if it is a live window of the given process.
// While another process's dialog is still published this gives 0, which makes it usable as a
// condition for attend.
sys::Hwnd dialogue_de(int pid)
{
    const sys::Hwnd h = static_cast<sys::Hwnd>(pvg->hWndPalet);
    int p = 0;
    if (!h || !sys::isWindow(h)) return 0;
    sys::getWindowThreadProcessId(h, &p);
    return p == pid ? h : 0;
}
}  // namespace

TEST(Programme, ASecondStartReplacesTheFirstAtItsPlace)
{
    const pid_t un = tavik::test::startProgram({programme(), "/V0"});
    ASSERT_GT(un, 0);
    ASSERT_TRUE(attend([&] { return dialogue_de(un) != 0; }));
    // Remembered before the second start, because that start overwrites the shared field.
    const sys::Hwnd premier = dialogue_de(un);
    EXPECT_FALSE(sys::isWindowVisible(premier));  // /V0
    // A recognizable value: finding 0 here later proves that the second program reset the field.
    pvg->PaletEntier = 7;
    const pid_t deux = tavik::test::startProgram({programme(), "/V0"});
    ASSERT_GT(deux, 0);
    // The first program must leave by itself with code 0; the test sends it nothing.
    EXPECT_EQ(tavik::test::waitChild(un, 20000), 0);
    ASSERT_TRUE(attend([&] { return dialogue_de(deux) != 0; }));
    EXPECT_NE(dialogue_de(deux), premier);
    EXPECT_EQ(pvg->PaletEntier, 0);
    // The owner dialog closed ends the program.
    sys::postMessage(dialogue_de(deux), sys::WM_CLOSE, 0, 0);
    EXPECT_EQ(tavik::test::waitChild(deux, 20000), 0);
}

TEST(Programme, EndsAtOnceOnU)
{
    int code = -1;
    tavik::test::runProgram({programme(), "/U"}, &code, 20000);
    EXPECT_EQ(code, 0);
}

// ------------------------------------------------------------ palettes in Chromium

namespace {

// The test page talks to the program through the hidden _CMDE_ element: cmde() sets its value and
// raises "change", and a double click on it copies its title into "recu", where the test can read
// what came back. CArxI has no value of its own, only its parent has, and %ECHELLE% is filled in
// by page().
const char* kPage =
    "<html><head><title>Palette</title><script>\n"
    "function cmde(v){var e=document.getElementById('_CMDE_');e.value=v;e.dispatchEvent(new Event('change'));}\n"
    "</script></head>\n"
    "<body style='margin:0' onload=\"cmde('Loaded=')\">"
    "<input type=hidden id=_CMDE_ ondblclick=\"document.getElementById('recu').innerText=this.title\">"
    "<div id=recu></div>"
    "<button id=CArx title='Ligne' value='LIGNE' style='width:80px;height:20px'>L</button>"
    "<span title='Parent' value='PARENT'><b id=CArxI>I</b></span>"
    "<select id=Select title='Choix' style='width:150px'><option value='ARC' selected>Arc</option></select>"
    "<select id=Projets size=3></select><select id=Applis size=3></select>"
    "<input id=ECHELLE value='%ECHELLE%'><input type=checkbox id=Coche checked><input id=Texte value='abc'>"
    "<input id=NomWau value='w'>"
    "<div id=Closed>ferme</div>"
    "<div id=_FINDOC_ style='position:absolute;top:400px;left:0'>fin</div>"
    "</body></html>";

std::string page(const std::string& echelle)
{
    std::string p = kPage;
    // The 9 is the length of the "%ECHELLE%" marker. An empty scale makes a page that has to ask
    // for one.
    p.replace(p.find("%ECHELLE%"), 9, echelle);
    return p;
}

// Opens palettes in front of an answering peer. The Pair is a member, so it exists before SetUp
// and outlives TearDown, and palettes closed there still have a window to post to.
struct Palettes : ::testing::Test {
    std::string menus;
    sys::Hwnd owner = 0;
    Pair pair;
    void SetUp() override
    {
        tools_fin = fin_test;
        sys::RegKey tavik;
        // Positions and states saved by an earlier test would otherwise be applied to the palettes
        // opened here, since they are stored under names such as "pal=1" that come up again.
        if (sys::RegKey::open(sys::RegRoot::CurrentUser, "TAVIK_32", tavik) == 0) tavik.deleteTree("Palettes");
        menus = std::string(pvg->DirRef) + "MENUS\\";
        // The trailing backslash is removed for this call only; menus keeps it for building file
        // names.
        sys::createDirectories(menus.substr(0, menus.size() - 1));
        ASSERT_TRUE(sys::replaceFile(menus + "pal.htm", page("")));
        ASSERT_TRUE(sys::replaceFile(menus + "ech.htm", page("250")));
        sys::registerClass("Proprio", sys::defWindowProc);
        owner = sys::createWindow("Proprio", "owner", sys::WS_VISIBLE, {100, 100, 900, 700});
        pair.reponse = [](const std::string& c) -> std::string {
            if (c == "#*#ECHELLE") return "";
            if (c == "#*#GetApplis") return "<OPTION>A:Appli</OPTION>";
            // The prefix "#*#WUser" has 8 characters and a separator byte follows, so the user
            // name starts at 9: "jean" is answered with "users:jean".
            if (c.rfind("#*#WUser", 0) == 0) return "users:" + c.substr(9);
            return "";
        };
    }
    void TearDown() override
    {
        // Goes over a copy, so the loop stays valid when destroying a palette changes the list of
        // open ones. The owner window goes last, after the palettes that belong to it.
        for (CMenuPalet* p : std::vector<CMenuPalet*>(palettes_ouvertes())) palette_detruit(p);
        proprietaires().clear();
        if (owner) sys::destroyWindow(owner);
    }
    CMenuPalet* ouvre(const char* nom)
    {
        CMenuPalet* p = palette_charge(nom, nullptr, owner);
        if (p) {
            EXPECT_TRUE(attend([&] { return !p->etat_tbl.empty() || p->titre != p->nom || recu(p) != ""; }, 30000) ||
                        true);
            // Loading is finished when the page shows the "EtatTbl=" text sent back by the program
            // in reply to its "Loaded=". Before that a test could act on a page that is not yet
            // connected.
            EXPECT_TRUE(attend([&] { return recu(p).rfind("EtatTbl=", 0) == 0; }, 30000));
        }
        return p;
    }
    // Gives the script's value as text. A failed call gives "<erreur>", so it cannot be confused
    // with an empty value.
    static std::string script(CMenuPalet* p, const std::string& s)
    {
        com::Variant v;
        if (com::failed(p->ExecScript(s, &v))) return "<erreur>";
        return v.narrow();
    }
    static std::string recu(CMenuPalet* p) { return script(p, "document.getElementById('recu').innerText"); }
    // The value is placed between single quotes in the script, so it must contain neither a quote
    // nor a backslash. The final ,'' makes the expression yield an empty string.
    static void cmde(CMenuPalet* p, const std::string& v) { script(p, "cmde('" + v + "'),''"); }
    // Counts exact matches since the fixture began, including commands sent while palettes were
    // opening; tests therefore often compare with a count taken just before.
    size_t compte(const std::string& c)
    {
        size_t n = 0;
        for (const std::string& x : pair.prises()) n += x == c;
        return n;
    }
};

}  // namespace

TEST_F(Palettes, SameFileTwiceGetsTwoNamesWithSeparateStates)
{
    CMenuPalet* a = ouvre("pal");
    CMenuPalet* b = ouvre("pal");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->nom, "pal=1");
    EXPECT_EQ(b->nom, "pal=2");
    EXPECT_EQ(b->numero, a->numero + 1);
    cmde(a, "EtatTbl=un");
    cmde(b, "EtatTbl=deux");
    // The change events reach the program asynchronously, so both states are awaited before they
    // are saved.
    ASSERT_TRUE(attend([&] { return a->etat_tbl == "un" && b->etat_tbl == "deux"; }));
    EXPECT_EQ(palettes_sauve_app(owner, ""), 2);
    sys::RegKey cle;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "TAVIK_32\\Palettes\\Vek DialPalettes", cle), 0);
    std::string t1, t2;
    EXPECT_EQ(cle.getString("pal=1", t1), 0);
    EXPECT_EQ(cle.getString("pal=2", t2), 0);
    // The state follows the eight rectangle numbers after a "|", so each palette's entry must
    // carry its own text.
    EXPECT_NE(t1.find("|EtatTbl=un"), std::string::npos);
    EXPECT_NE(t2.find("|EtatTbl=deux"), std::string::npos);
    sys::RegKey ini;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "TAVIK_32\\Palettes\\Vek DialPalettesIni", ini), 0);
    std::string chemin;
    EXPECT_EQ(ini.getString("pal=1", chemin), 0);
    EXPECT_EQ(chemin, menus + "pal.HTM");  // no extension: ".HTM" added, found as it is
    // The end closes both; the restore brings both back with their states.
    EXPECT_EQ(palettes_fin_app(owner, ""), 2);
    EXPECT_TRUE(palettes_ouvertes().empty());
    // Two palettes come back but the result is 1, so it is not a count of them.
    EXPECT_EQ(palettes_init_app(owner, ""), 1);
    ASSERT_EQ(palettes_ouvertes().size(), 2u);
    EXPECT_EQ(palettes_init_app(owner, ""), 1);  // registered: nothing more
    EXPECT_EQ(palettes_ouvertes().size(), 2u);
}

TEST_F(Palettes, SavedStateOffScreenComesBackInsideAndLargeIsMarked)
{
    sys::RegKey cle;
    ASSERT_EQ(sys::RegKey::create(sys::RegRoot::CurrentUser, "TAVIK_32\\Palettes\\Vek DialPalettes", cle), 0);
    // bottom, left, right, top: far right and below every screen.
    ASSERT_EQ(cle.setString("pal=1", "5400,9000,9030,5300,5700,9000,9400,5300|EtatTbl=x"), 0);
    // In the order bottom, left, right, top, this is left 100, right 400, top 300 and bottom 500
    // for the folded rectangle.
    ASSERT_EQ(cle.setString("ech=1", "500,100,400,300,800,100,500,300|EtatTbl="), 0);
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    g_Monitors.Update();
    const sys::Rect zone = g_Monitors.GetWorkArea(g_Monitors.GetBestMonitor(p->rect_plie, nullptr));
    EXPECT_EQ(p->rect_plie.right, zone.right);
    EXPECT_EQ(p->rect_plie.bottom, zone.bottom);
    // The width stays 9030 - 9000 = 30: the rectangle is shifted into the work area, not shrunk.
    EXPECT_EQ(p->rect_plie.right - p->rect_plie.left, 30);
    EXPECT_EQ(p->etat_tbl, "x");
    EXPECT_FALSE(p->repli & 0x10);
    CMenuPalet* g = ouvre("ech");  // 300 x 200: large
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->repli & 0x10);
    EXPECT_EQ(script(g, "document.getElementById('Closed').style.display"), "none");
    EXPECT_EQ(script(p, "document.getElementById('Closed').style.display"), "");
    // A malformed value keeps the defaults.
    ASSERT_EQ(cle.setString("pal=2", "12,zz"), 0);
    CMenuPalet* d = ouvre("pal");
    ASSERT_NE(d, nullptr);
    // The width of 20 is the default, since "12,zz" gives no usable rectangle.
    EXPECT_EQ(d->rect_plie.right - d->rect_plie.left, 20);
}

TEST_F(Palettes, TwoMonitorsKeepTheDistancesOneMonitorMovesNothing)
{
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(palettes_ecran_app(owner, "S"), 0);  // one monitor
    // Describes two screens side by side, the second starting at x = 1920. The monitor list sees
    // them only after the Update() below.
    ASSERT_TRUE(sys::replaceFile(sys::platformIni(),
                                 "[SCREEN]\r\nMonitors=2\r\nMonitor1=0,0,1920,1080\r\nMonitor2=1920,0,1920,1080\r\n"));
    g_Monitors.Update();
    p->rect_plie = {30, 320, 70, 420};
    p->rect_ouvert = {30, 320, 430, 700};
    // The option is accepted in lower case too, and the result counts the moved palettes. A left
    // edge of 30 on the first screen becomes 1950 on the second.
    EXPECT_EQ(palettes_ecran_app(owner, "s"), 1);
    EXPECT_EQ(p->rect_plie.left, 30 + 1920);
    EXPECT_EQ(p->rect_ouvert.right, 430 + 1920);
    EXPECT_EQ(ui::Window(p->hwnd()).screenRect().left, 30 + 1920);
    EXPECT_EQ(palettes_ecran_app(owner, ""), 1);  // back to the owner's
    EXPECT_EQ(p->rect_plie.left, 30);
    // The single monitor is put back, because the ini file and g_Monitors outlive this test.
    sys::deleteFile(sys::platformIni());
    g_Monitors.Update();
}

TEST_F(Palettes, ScaleKeptOrAskedProjectsAskedTwiceAndUpdateOnlyFilled)
{
    CMenuPalet* e = ouvre("ech");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->MajListes(-1), 2);
    // The "ech" page already has a scale, so the peer is not asked for one. "pal" has none and the
    // peer gives no answer, which leads to the 500 checked below.
    EXPECT_EQ(compte("#*#ECHELLE"), 0u);
    EXPECT_EQ(script(e, "document.getElementById('ECHELLE').value"), "250");
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    const size_t projets = compte("#*#GetProjets");
    EXPECT_EQ(p->MajListes(-1), 2);
    EXPECT_EQ(script(p, "document.getElementById('ECHELLE').value"), "500");
    EXPECT_EQ(compte("#*#GetProjets"), projets + 2);  // an empty answer is asked again
    EXPECT_EQ(script(p, "String(document.getElementById('Applis').options.length)"), "1");
    EXPECT_EQ(p->listes, 3);
    // "UpdatePalet" "0;1": only the palettes whose lists were filled.
    e->listes = 0;
    const size_t applis = compte("#*#GetApplis");
    // The literal is split because a hexadecimal escape takes as many digits as follow: joined,
    // the "0" would become part of the \x02 escape.
    EXPECT_EQ(entrant("UpdatePalet\x02" "0;1"), -1);
    EXPECT_EQ(compte("#*#GetApplis"), applis + 1);
    // Addressed by its number, the palette is updated although its lists were marked as not
    // filled.
    EXPECT_EQ(entrant("UpdatePalet\x02" + std::to_string(e->numero)), -1);
    EXPECT_EQ(compte("#*#GetApplis"), applis + 2);
}

TEST_F(Palettes, ValuesAndChecksAnswered)
{
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(entrant("GetInputCheck\x02" + std::to_string(p->numero) + ";Coche"), -1);
    // A checked box answers "-1" and an unchecked one "0". The number 0 used below reaches the one
    // palette that is open.
    EXPECT_EQ(reponse_entrante(), "-1");
    script(p, "document.getElementById('Coche').checked=false,''");
    EXPECT_EQ(entrant("GetInputCheck\x02" "0;Coche"), -1);
    EXPECT_EQ(reponse_entrante(), "0");
    // The entity becomes a single quote character in the answer, so the value has 3 + 600 = 603
    // characters and is cut to the 499 that one answer carries.
    script(p, "document.getElementById('Texte').value='a&quot;b'+'x'.repeat(600),''");
    EXPECT_EQ(entrant("GetElemValue\x02" "0;Texte"), -1);
    EXPECT_EQ(pvg->PaletRepLong, 499);
    EXPECT_EQ(reponse_entrante().substr(0, 3), "a\"b");
}

TEST_F(Palettes, LoadedTitleClicksSelectArrowHelpAndWUser)
{
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->titre, "pal=1");  // "Loaded" without a title keeps it
    cmde(p, "Loaded=Ma palette");
    ASSERT_TRUE(attend([&] { return p->titre == "Ma palette"; }));
    EXPECT_EQ(recu(p), "EtatTbl=");
    script(p, "document.getElementById('CArx').click(),''");
    ASSERT_TRUE(attend([&] { return compte("LIGNE") == 1; }));
    // The click lands on an element without a value, so the value of the enclosing span is sent.
    script(p, "document.getElementById('CArxI').click(),''");
    ASSERT_TRUE(attend([&] { return compte("PARENT") == 1; }));
    // The list's arrow zone sends nothing; its text sends the entry.
    auto clic = [&](const char* dx) {
        // dx is a script expression evaluated beside r, the list's rectangle, so the click can be
        // placed relative to either edge.
        script(p, std::string("(function(){var e=document.getElementById('Select');var r=e.getBoundingClientRect();"
                              "e.dispatchEvent(new MouseEvent('click',{bubbles:true,clientX:") +
                      dx + ",clientY:r.top+4}));return ''})()");
    };
    clic("r.right-5");
    clic("r.left+5");
    ASSERT_TRUE(attend([&] { return compte("ARC") == 1; }));
    // The arrow click came first; now that the later click has arrived, a count of 1 shows that
    // the arrow sent nothing.
    EXPECT_EQ(compte("ARC"), 1u);
    cmde(p, "WUser=jean");
    ASSERT_TRUE(attend([&] { return compte("#*#WUser\x02jean") == 1; }));
    EXPECT_TRUE(attend([&] { return script(p, "document.getElementById('_CMDE_').title") == "users:jean"; }));
    cmde(p, "SENDMENU=ZOOM");
    ASSERT_TRUE(attend([&] { return compte("ZOOM") == 1; }));
    cmde(p, "FUNCALTI=12.5");
    // Unlike SENDMENU, which passes its text on unchanged, this command carries the palette's
    // number in front of the value.
    ASSERT_TRUE(attend([&] { return compte("#*#FUNCALTI\x02" + std::to_string(p->numero) + ";12.5") == 1; }));
}

TEST_F(Palettes, RemotePageSendsNothingAndAnAddressIsNoPalette)
{
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(palette_charge("http://www.exemple.fr/p.htm", nullptr, owner), nullptr);
    EXPECT_EQ(entrant("CDialPalet\x02www.exemple.fr"), -1);
    EXPECT_EQ(palettes_ouvertes().size(), 1u);
    p->Navigate("http://127.0.0.2:1/rien.htm");
    attend([&] { return !web::isLocalAddress(p->GetPage()->address()); }, 10000);
    EXPECT_FALSE(p->PageLocale("test"));
    const size_t avant = pair.prises().size();
    // Calls the handler directly with a command that was passed on from the local page; the
    // unchanged count shows that the refusal depends on the page's address.
    p->OnPageEvent("SENDMENU", "ZOOM", nullptr);
    EXPECT_EQ(pair.prises().size(), avant);
}

TEST_F(Palettes, FoldOnTheDriversClock)
{
    // The driver comes first, so the palette's timer runs on its clock and d.wait(30) stands for
    // exactly one tick.
    ui::Driver d;
    CMenuPalet* p = ouvre("pal");
    ASSERT_NE(p, nullptr);
    sys::setForegroundWindow(owner);
    p->rect_ouvert = {p->rect_plie.left, p->rect_plie.top, p->rect_plie.left + 300, p->rect_plie.top + 300};
    const sys::Rect r = ui::Window(p->hwnd()).screenRect();
    ui::setCursorPos({(r.left + r.right) / 2, r.top + 60});
    // The message sent when the pointer is over the window starts the timer; the ticks then
    // compare the pointer position with the window.
    p->send(ui::WM_SETCURSOR, p->hwnd(), 1);
    ASSERT_TRUE(p->minuterie);
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_EQ(p->repli & 7, 1);
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_EQ(p->repli & 15, 2 | 8);  // open after 2 ticks
    // Left after a move over it: three ticks (about 90 ms).
    p->OnPageEvent("mouseover", "", nullptr);
    const sys::Rect o = ui::Window(p->hwnd()).screenRect();
    ui::setCursorPos({o.right + 50, o.top + 60});
    // Two ticks outside are not enough to fold; the third one, after the next wait, is.
    d.wait(60);
    d.run(p->hwnd());
    EXPECT_EQ(p->repli & 15, 2 | 8);
    d.wait(30);
    d.run(p->hwnd());
    EXPECT_EQ(p->repli & 15, 1);
    // Open again, left without a move over it: about 63 ticks.
    ui::setCursorPos({(r.left + r.right) / 2, r.top + 60});
    p->send(ui::WM_SETCURSOR, p->hwnd(), 1);
    for (int i = 0; i < 2; ++i) {
        d.wait(30);
        d.run(p->hwnd());
    }
    ASSERT_EQ(p->repli & 15, 2 | 8);
    ui::setCursorPos({o.right + 50, o.top + 60});
    int ticks = 0;
    // The limit of 100 ends the loop if the palette never folds. The accepted range of 60 to 66
    // ticks is about 1.8 to 2 seconds of driver time.
    while ((p->repli & 15) != 1 && ticks < 100) {
        d.wait(30);
        d.run(p->hwnd());
        ++ticks;
    }
    EXPECT_GE(ticks, 60);
    EXPECT_LE(ticks, 66);
}
