// The launcher: its window driven by ui::Driver in the test's process, a
// running launcher in a process of its own (a second start, /U), /TS:
// against the request server on loopback.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "tools/dorovevor/CDorovevorDlg.h"
#include "tools/dorovevor/dorovevor.h"
#include "widgal/net/CWSocket.h"

namespace {

using namespace dorovevor;
using Clock = std::chrono::steady_clock;

// Checks the launcher from its command line down to the settings and folders it leaves behind.
// Most tests queue steps on a ui::Driver, then call lance, which blocks in the modal window while
// the steps run; the expectations after it read what was recorded. A flag set by a late step tells
// whether the window was still there to reach it. The fixture supplies the service table and a
// script in place of explorer.exe that logs its arguments. Tests that need a second process start
// the real binaries and poll for their effects, as those come at no fixed moment.
const std::string kProgramme = DOROVEVOR_BINARY;

// Puts the program's path in front, because run starts reading at args[1]. The launcher runs in
// the test's own process, so shared variables set beforehand apply to it.
int lance(std::vector<std::string> options = {})
{
    options.insert(options.begin(), sys::windowsPath(kProgramme));
    return run(options);
}

// A missing key and an empty value both come back as an empty string.
std::string registre(const char* nom, const char* section, const char* cle)
{
    char buf[2000] = {};
    return DOS::Gets_ini(nom, section, "B", cle, buf, sizeof buf) > 0 ? std::string(buf) : std::string();
}

// The search is by class, so it also finds the window of a launcher started as a child process; 0
// means none is up.
ui::Hwnd lanceur() { return sys::findWindow(kClasse, ""); }

std::vector<std::string> entrees(int id)
{
    std::vector<std::string> v;
    const ui::ComboBox c(ui::findItem(lanceur(), id));
    for (int k = 0; k < c.count(); ++k) v.push_back(c.lbText(k));
    return v;
}

// The condition is tried before the clock is read, so one that already holds returns at once, even
// with a delay of 0.
template <class Condition>
bool attend(Condition&& c, int ms = 10000)
{
    const auto fin = Clock::now() + std::chrono::milliseconds(ms);
    while (!c()) {
        if (Clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Lanceur : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(pvg, nullptr);
        std::strcpy(pvg->DirLocal, "C:\\TAVIK_32\\");
        std::strcpy(pvg->DirRef, "C:\\TAVIK_32\\");
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\services.ini", "10000;99999;C:\\AFF\\;x\r\n"));
        // explorer.exe writes its arguments, one a line.
        const std::string racine = tavik::test::rootPath();
        // Appending one line per argument shows a path that was split in two as two lines, and
        // keeps the calls of one test in order.
        tavik::test::writeHostFile(racine + "/explorer.sh",
                                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + racine +
                                       "/explorer.txt\"; done\n");
        ::chmod((racine + "/explorer.sh").c_str(), 0755);
        // Comes after the script is written, since the setting names it. The object is a member so
        // that it lasts through the whole test.
        ini_ = std::make_unique<tavik::test::PlatformIni>("[PROGRAMMES]\nexplorer.exe=" + racine + "/explorer.sh\ntavikpad.exe=\n");
    }
    void TearDown() override
    {
        for (pid_t p : enfants_) {
            // Signal 0 sends nothing and merely tells whether the process exists. One that the
            // test has already waited for is skipped here.
            if (::kill(p, 0) == 0) ::kill(p, SIGKILL);
            tavik::test::waitChild(p, 10000);
        }
    }
    std::string explorer() const
    {
        // Stays empty while the script has not run, which the tests read as "no folder was
        // opened".
        std::string s;
        sys::readFile(sys::windowsPath(tavik::test::rootPath() + "/explorer.txt"), s);
        return s;
    }
    // A launcher in a process of its own, its window up.
    pid_t enfant()
    {
        const pid_t p = tavik::test::startProgram({kProgramme});
        // Recorded before the wait for the window, so TearDown ends the process even when no
        // window comes up.
        if (p > 0) enfants_.push_back(p);
        // EXPECT and not ASSERT: the fatal form returns without a value and would not compile in a
        // function returning a pid.
        EXPECT_TRUE(attend([] { return lanceur() != 0; }, 30000)) << "pas de fenêtre du lanceur";
        return p;
    }
    std::unique_ptr<tavik::test::PlatformIni> ini_;
    std::vector<pid_t> enfants_;
};

TEST_F(Lanceur, WindowAndItsControls)
{
    pvg->EnLigne = 2;
    // While this object exists, run takes its modal branch. The steps chained below are stored now
    // and played once lance has opened the window.
    ui::Driver d;
    bool vu = false;
    d.call([&] {
         const ui::Hwnd h = lanceur();
         ASSERT_NE(h, 0u);
         // A failed ASSERT leaves the lambda but not the test, so this flag proves afterwards that
         // the step got past it.
         vu = true;
         EXPECT_EQ(sys::getWindowText(h), "(dorovevor)");
         const ui::Rect c = ui::clientRect(h);
         EXPECT_EQ(c.right - c.left, ui::dluToPixelsX(87));
         EXPECT_EQ(c.bottom - c.top, ui::dluToPixelsY(95));
         const struct {
             int id;
             const char* texte;
         } kBoutons[] = {{IDC_GO, "GO"},           {IDC_GESULME, "GESULME"},       {IDC_GULMEGEOF, "Gulme+Geof"},
                         {IDC_GEOFONCIER, "Géofoncier"}, {IDC_GEOPORTAIL, "Géoportail"}, {IDC_CHANTIERS, "Chantiers"},
                         {IDC_ADRESSES, "Adresses"}, {IDC_MENUGENERAL, "MENU GENERAL"},   {IDC_OUTILS, "M>"}};
         for (const auto& b : kBoutons) EXPECT_EQ(sys::getWindowText(ui::findItem(h, b.id)), b.texte) << b.id;
         EXPECT_EQ(ui::ComboBox(ui::findItem(h, IDC_AFFAIRE)).droppedWidth(), 300);
         // The tools' button with bit 2 of the online mode.
         EXPECT_TRUE(sys::isWindowEnabled(ui::findItem(h, IDC_OUTILS)));
     })
        .systemCommand(IDM_ABOUTBOX)
        .call([] {
            ui::Dialog* a = ui::currentModalDialog();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(), "A propos de dorovevor");
            bool version = false;
            for (ui::Hwnd c : sys::enumChildWindows(a->hwnd()))
                version = version || sys::getWindowText(c) == "dorovevor version 2007";
            EXPECT_TRUE(version);
        })
        .close(ui::IDOK)
        .close(ui::IDCANCEL);
    EXPECT_EQ(lance(), 0);
    EXPECT_TRUE(vu);
    EXPECT_TRUE(d.done());
}

TEST_F(Lanceur, DeactivationClosesAnUnlockedIdleWindowAndNotALockedOne)
{
    // Locked, the window outlives the loss of the foreground and the next step sets apres.
    // Unlocked, it closes at that moment, the remaining steps are not played and apres stays
    // false.
    for (const int verrouille : {1, 0}) {
        SCOPED_TRACE(verrouille);
        DOS::Sets_ini("TAVIK", "GENERAL", "B", "VERROUILLE_OP", verrouille ? "1" : "0");
        sys::registerClass("AutreProgramme", sys::defWindowProc);
        const sys::Hwnd autre = sys::createWindow("AutreProgramme", "autre", sys::WS_VISIBLE, sys::Rect{0, 0, 50, 50});
        bool apres = false;
        ui::Driver d;
        d.call([&] {
             EXPECT_EQ(ui::Button(ui::findItem(lanceur(), IDC_VERROUILLE)).check(), verrouille);
             sys::setForegroundWindow(autre);
         })
            .call([&] { apres = true; })
            .close(ui::IDCANCEL);
        EXPECT_EQ(lance(), 0);
        EXPECT_EQ(apres, verrouille == 1);
        EXPECT_EQ(lanceur(), 0u);
        sys::destroyWindow(autre);
    }
    // The check box saves the lock.
    ui::Driver d;
    // The last round above stored "0", so the "1" read back can come from nothing but this click.
    d.check(IDC_VERROUILLE, true).close(ui::IDCANCEL);
    lance();
    EXPECT_EQ(registre("TAVIK", "GENERAL", "VERROUILLE_OP"), "1");
}

TEST_F(Lanceur, GoOnAMissingServiceFolderAsksFirst)
{
    DOS::Sets_ini("TAVIK", "GENERAL", "B", "LAST_SERV", "54321;");
    ui::Driver d;
    d.type(IDC_AFFAIRE, "12345").click(IDC_GO).answer(sys::IDNO).close(ui::IDCANCEL);
    lance();
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "CREER le dossier \"C:\\AFF\\12345\\\" qui n'EXISTE PAS");
    // The mask keeps the button set (low four bits) and the default button (bits 8 to 11), and
    // leaves out the icon bits in between.
    EXPECT_EQ(d.boxes()[0].type & 0xF0F, sys::MB_YESNO | sys::MB_DEFBUTTON2);
    // Answering no must leave the list of recent affaires as it was: 12345 is neither opened nor
    // remembered.
    EXPECT_EQ(registre("TAVIK", "GENERAL", "LAST_SERV"), "54321;");
    EXPECT_FALSE(sys::isDirectory("C:\\AFF\\12345"));
    EXPECT_EQ(explorer(), "");
}

TEST_F(Lanceur, AffaireOpenedTwiceIsListedOnceAtTheTop)
{
    // Holds an unusable entry and an empty one on purpose; the first step expects 54321 alone in
    // the box.
    DOS::Sets_ini("TAVIK", "GENERAL", "B", "LAST_SERV", "x;54321;;");
    // Exists beforehand, so the question about creating a folder is asked for 12345 alone and a
    // single box is counted.
    ASSERT_TRUE(sys::createDirectories("C:\\AFF\\12346"));
    std::vector<std::string> listees;
    ui::Driver d;
    d.call([] { EXPECT_EQ(entrees(IDC_AFFAIRE), (std::vector<std::string>{"54321"})); })
        .type(IDC_AFFAIRE, "12345")
        .click(IDC_GO)
        .answer(sys::IDYES)
        .call([] { ui::Window(ui::findItem(lanceur(), IDC_AFFAIRE)).setText("12346"); })
        .click(IDC_GO)
        .call([] { ui::Window(ui::findItem(lanceur(), IDC_AFFAIRE)).setText("12345"); })
        .click(IDC_GO)
        .call([&] { listees = entrees(IDC_AFFAIRE); })
        .close(ui::IDCANCEL);
    lance();
    EXPECT_EQ(d.boxes().size(), 1u) << "one folder created";
    EXPECT_TRUE(sys::isDirectory("C:\\AFF\\12345"));
    // The list goes from 12345, 54321 to 12346, 12345, 54321, and the third opening moves 12345
    // back to the top without a second copy.
    EXPECT_EQ(listees, (std::vector<std::string>{"12345", "12346", "54321"}));
    EXPECT_EQ(registre("TAVIK", "GENERAL", "LAST_SERV"), "12345;12346;54321;");
    // The folder, one argument (the host's form of its path, as host programs get them).
    const std::string a = tavik::test::rootPath() + "/drives/c/AFF/12345\n",
                      b = tavik::test::rootPath() + "/drives/c/AFF/12346\n";
    // The script runs in its own process, so its log is awaited until it is as long as the three
    // expected lines. The comparison after it catches wrong or extra text.
    ASSERT_TRUE(attend([&] { return explorer().size() >= 2 * a.size() + b.size(); }, 3000)) << explorer();
    EXPECT_EQ(explorer(), a + b + a);
    // The next start lists them in that order, the first one in the box.
    ui::Driver e;
    std::string texte;
    e.call([&] {
         listees = entrees(IDC_AFFAIRE);
         texte = sys::getWindowText(ui::findItem(lanceur(), IDC_AFFAIRE));
     })
        .close(ui::IDCANCEL);
    lance();
    EXPECT_EQ(listees, (std::vector<std::string>{"12345", "12346", "54321"}));
    EXPECT_EQ(texte, "12345");
}

TEST_F(Lanceur, EnterInTheAffaireBoxOpensItsFolderThenCloses)
{
    ASSERT_TRUE(sys::createDirectories("C:\\AFF\\12345"));
    bool apres = false;
    ui::Driver d;
    // A file path is typed, yet its folder is what opens. Enter also closes the window, so the
    // last step must not be reached.
    d.type(IDC_AFFAIRE, "C:\\AFF\\12345\\plan.cht").key(ui::VK_RETURN).call([&] { apres = true; });
    lance();
    EXPECT_FALSE(apres);
    EXPECT_EQ(lanceur(), 0u);
    ASSERT_TRUE(attend([&] { return !explorer().empty(); }));
    EXPECT_EQ(explorer(), tavik::test::rootPath() + "/drives/c/AFF/12345\n");
    // The entry remembered is the text as typed, file name included, not the folder that was
    // opened.
    EXPECT_EQ(registre("TAVIK", "GENERAL", "LAST_SERV"), "C:\\AFF\\12345\\plan.cht;");
}

TEST_F(Lanceur, FolderHoldingAQuoteIsNotHandedToTheExplorer)
{
    ui::Driver d;
    d.type(IDC_AFFAIRE, "C:\\A\"B\\plan.cht").click(IDC_GO).type(IDC_AFFAIRE, "").close(ui::IDCANCEL);
    lance();
    // An absence cannot be polled for; the pause gives a wrongly started script time to write its
    // line.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(explorer(), "");
}

TEST_F(Lanceur, OfficeDatabaseOnTheCommandLine)
{
    ASSERT_TRUE(sys::createDirectories("C:\\GES"));
    ASSERT_TRUE(sys::replaceFile("C:\\GES\\autre.mdb", ""));
    // 3 + 252 + 6 characters, two above the limit of 259. The file is really created below, so
    // that its length alone can be the reason for refusal.
    const std::string longue = "C:\\" + std::string(252, 'a') + "\\b.mdb";  // 261 characters
    ASSERT_TRUE(sys::createDirectories(DOS::GetPName(longue.c_str(), "UR")));
    ASSERT_TRUE(sys::replaceFile(longue, ""));
    // The first three fail one check of baseDeGestion each: no such file, a folder, a path too
    // long. The last is accepted and replaces the old name.
    const struct {
        std::string base;
        const char* attendue;
    } kCas[] = {{"C:\\GES\\absente.mdb", "C:\\GES\\avant.mdb"},
                {"C:\\GES", "C:\\GES\\avant.mdb"},
                {longue, "C:\\GES\\avant.mdb"},
                {"C:\\GES\\autre.mdb", "C:\\GES\\autre.mdb"}};
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.base);
        // Set again in each round, so that a refused base is compared with a known earlier value.
        std::strcpy(pvg->BaseGestion, "C:\\GES\\avant.mdb");
        pvg->EnLigne = 0;
        ui::Driver d;
        EXPECT_EQ(lance({"/G", c.base}), 0);
        EXPECT_STREQ(pvg->BaseGestion, c.attendue);
    }
}

TEST_F(Lanceur, FinishedWorkerThreadDoesNotKeepTheWindow)
{
    bool apres = false;
    ui::Driver d;
    d.click(IDC_CHANTIERS)
        .call([] {
            // The chantier dialog of the worker thread, answered as a batch run, comes and goes.
            bool vue = false;
            // The dialog has to be seen before its absence counts; otherwise the wait would end at
            // once, before the worker thread had opened it.
            attend([&] {
                const bool la = sys::findWindow("", "Gestion de Chantier") != 0;
                vue = vue || la;
                return vue && !la;
            });
            // The dialog disappears before its thread has ended, and the test is about a thread
            // that has finished.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        })
        .activate()
        .call([] {
            sys::registerClass("AutreProgramme", sys::defWindowProc);
            // Taking the foreground closes an unlocked idle window. If the finished worker still
            // counted as running, the launcher would stay and apres would become true.
            sys::setForegroundWindow(
                sys::createWindow("AutreProgramme", "autre", sys::WS_VISIBLE, sys::Rect{0, 0, 50, 50}));
        })
        .call([&] { apres = true; })
        .close(ui::IDCANCEL);
    lance();
    EXPECT_FALSE(apres);
}

TEST_F(Lanceur, SavedPlaceIsUsedOnlyInsideTheScreen)
{
    // The text is left, top, width, height. The refused rows have a left of 5 or 1700, a top of 20
    // or 900, or two numbers instead of four.
    const struct {
        const char* pmove;
        bool applique;
    } kCas[] = {{"100,120,300,250", true}, {"5,120,300,250", false}, {"100,20,300,250", false},
                {"1700,120,300,250", false}, {"100,900,300,250", false}, {"100,120", false}};
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.pmove);
        DOS::Sets_ini("TAVIK", "DOROVEVOR", "B", "PMOVE", c.pmove);
        ui::Rect r{};
        ui::Driver d;
        d.call([&] { r = ui::Window(lanceur()).screenRect(); }).close(ui::IDCANCEL);
        lance();
        if (c.applique) {
            EXPECT_EQ(r.left, 100);
            EXPECT_EQ(r.top, 120);
            EXPECT_EQ(r.right - r.left, 300);
            EXPECT_EQ(r.bottom - r.top, 250);
        } else {
            // Relies on the default place having neither a left of 100 nor a width of 300, the
            // values a wrongly applied row would give.
            EXPECT_NE(r.left, 100);
            EXPECT_NE(r.right - r.left, 300);
        }
        // Saved as it was at the close.
        char attendu[64];
        // Right and bottom become width and height again: a rectangle 100,120,400,370 is expected
        // as "100,120,300,250".
        std::snprintf(attendu, sizeof attendu, "%d,%d,%d,%d", r.left, r.top, r.right - r.left, r.bottom - r.top);
        EXPECT_EQ(registre("TAVIK", "DOROVEVOR", "PMOVE"), attendu);
    }
}

TEST_F(Lanceur, OnlyTheFirstOptionIsRead)
{
    ui::Driver d;
    bool fenetre = false;
    d.call([&] { fenetre = lanceur() != 0; }).close(ui::IDCANCEL);
    // "/Z" takes the place of the option, so "/?" after it shows nothing and the window opens as
    // usual.
    EXPECT_EQ(lance({"/Z", "/?"}), 0);
    EXPECT_TRUE(fenetre) << "an unknown first option is a normal start";
    EXPECT_TRUE(d.boxes().empty());
    ui::Driver e;
    // With "/?" first, run returns after the usage: no launcher window opens, and "-U" is ignored.
    EXPECT_EQ(lance({"/?", "/Z", "-U"}), 0);
    // The usage's box (the text window's own, a missing text window, aside).
    std::vector<std::string> usage;
    for (const auto& b : e.boxes())
        if (b.title == "dorovevor") usage.push_back(b.text);
    EXPECT_EQ(usage, std::vector<std::string>{kUsage});
}

TEST_F(Lanceur, HelpTopicsOfTheControls)
{
    // Static so that the lambda can reach it without a capture, and therefore cleared by hand in
    // case the test is repeated in one process.
    static std::vector<std::string> demandes;
    demandes.clear();
    const auto avant = g_HtmlHelp;
    g_HtmlHelp = [](const char* fichier, unsigned, const char* sujet) {
        demandes.push_back(std::string(fichier ? fichier : "") + "::" + (sujet ? sujet : ""));
        return 1;
    };
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\DLL\\Bureautique"));
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\DLL\\vek"));
    ui::Driver d;
    // F1 is pressed in each control in turn, and the expected topics follow this order. GESULME
    // and Gulme+Geof share a topic, which is why it appears twice.
    for (int id : {IDC_ADRESSES, IDC_CHANTIERS, IDC_GESULME, IDC_GULMEGEOF, IDC_GEOPORTAIL, IDC_GO})
        d.type(id, "").key(ui::VK_F1);
    d.close(ui::IDCANCEL);
    lance();
    // The hook is a global, so it is put back before the comparison and before other tests can use
    // it.
    g_HtmlHelp = avant;
    EXPECT_EQ(demandes, (std::vector<std::string>{"C:\\TAVIK_32\\DLL\\BUREAUTIQUE.CHM::ADRESSES.HTM",
                                                  "C:\\TAVIK_32\\DLL\\VEK.CHM::AFFAIREETCHANTIER.HTM#AFFCHT_OPEN",
                                                  "C:\\TAVIK_32\\DLL\\BUREAUTIQUE.CHM::GESULME.HTM#GESULME_RUN",
                                                  "C:\\TAVIK_32\\DLL\\BUREAUTIQUE.CHM::GESULME.HTM#GESULME_RUN",
                                                  "C:\\TAVIK_32\\DLL\\BUREAUTIQUE.CHM::GESULME.HTM#GESULMEPORTAIL",
                                                  "C:\\TAVIK_32\\DLL\\BUREAUTIQUE.CHM::GESULME.HTM"}));
}

TEST_F(Lanceur, SecondStartBringsTheFirstForward)
{
    DOS::Sets_ini("TAVIK", "GENERAL", "B", "VERROUILLE_OP", "1");  // it stays when another window comes first
    const pid_t premier = enfant();
    ASSERT_GT(premier, 0);
    const ui::Hwnd fenetre = lanceur();
    sys::registerClass("AutreProgramme", sys::defWindowProc);
    const sys::Hwnd autre = sys::createWindow("AutreProgramme", "autre", sys::WS_VISIBLE, sys::Rect{0, 0, 50, 50});
    sys::setForegroundWindow(autre);
    // Without this the later wait could succeed at once, the launcher never having lost the
    // foreground.
    ASSERT_EQ(sys::getForegroundWindow(), autre);
    const auto debut = Clock::now();
    // No Driver is alive here: if this start failed to find the first window it would open its own
    // and stay in the message loop.
    EXPECT_EQ(lance(), 0);
    EXPECT_LT(Clock::now() - debut, std::chrono::seconds(5)) << "the second start ends at once";
    // The request is a posted message handled in the other process, so the change of foreground
    // comes after lance has returned.
    EXPECT_TRUE(attend([&] { return sys::getForegroundWindow() == fenetre; }));
    EXPECT_EQ(lanceur(), fenetre);
    // /U stops it.
    EXPECT_EQ(lance({"/U"}), 0);
    EXPECT_EQ(tavik::test::waitChild(premier, 20000), 0);
    EXPECT_FALSE(sys::isWindow(fenetre));
    // Without a launcher /U does nothing.
    EXPECT_EQ(lance({"/U"}), 0);
    sys::destroyWindow(autre);
}

// A loopback address where nothing listens on the server's port.
std::string adresseLibre()
{
    for (int a = 2; a < 250; ++a) {
        const std::string h = "127.91." + std::to_string(::getpid() % 250) + "." + std::to_string(a);
        if (std::string(CWSocket::ServeurCommand(h.c_str(), "TEST=x", 0, 0)).empty()) return h;
    }
    return "127.0.0.1";
}

TEST_F(Lanceur, ServerTestAgainstTheRequestServerOnLoopback)
{
    const std::string hote = adresseLibre();
    {
        ui::Driver d;
        EXPECT_EQ(lance({"/TS:" + hote}), 0);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, "Pas de serveur sur l'adresse:" + hote);
    }
    // Written before the server starts, because the probes that follow expect it at this address.
    ASSERT_GT(sets_ini("VB", "TAVIKSERVEUR", "L", "ADRESSE", hote.c_str()), 0);
    const pid_t serveur = tavik::test::startProgram({TAVIKSRV_BINARY, "/SS"});
    ASSERT_GT(serveur, 0);
    // Recorded before the next ASSERT, which may leave the test early; TearDown then still ends
    // the server.
    enfants_.push_back(serveur);
    ASSERT_TRUE(attend([&] { return !std::string(CWSocket::ServeurCommand(hote.c_str(), "TEST=x", 0, 0)).empty(); },
                       30000));
    {
        ui::Driver d;
        // Lower case and a dash this time, which must reach the same branch once run has
        // upper-cased the option.
        EXPECT_EQ(lance({"-ts:" + hote}), 0);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, "SERVEUR OK sur l'adresse:" + hote);
    }
    int rc = -1;
    tavik::test::runProgram({TAVIKSRV_BINARY, "/U"}, &rc);
    // Takes the server's exit code after its /U. The process is then gone, so TearDown has nothing
    // left to kill.
    EXPECT_EQ(tavik::test::waitChild(serveur, 20000), 0);
}

}  // namespace
