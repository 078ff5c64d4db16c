// DOS: programs started with their arguments, documents and help pages
// opened by type, other programs' windows found and typed into, and the
// environment change told to the windows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "fundal/system/PopMenu.h"
#include "fundal/system/services.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/sys/encoding.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "platform/ui/dump.h"
#include "platform/web/Help.h"
#include "testsupport/child.h"

using tavik::test::PlatformIni;
using tavik::test::readHostFile;
using tavik::test::readLine;
using tavik::test::rootPath;
using tavik::test::startChild;
using tavik::test::waitChild;
using tavik::test::writeHostFile;

namespace {

constexpr unsigned WM_RAPPORT = sys::WM_APP + 10;  // the child prints what it received

std::string programmeDeTest()
{
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

// A [PROGRAMMES] line that makes a platform program name run a child
// function of this test binary.
std::string programme(const std::string& nom, const std::string& enfant)
{
    return nom + "=\"" + programmeDeTest() + "\" --tavik-child=" + enfant + "\r\n";
}

// The file a host path names, waited for (a program started without
// waiting writes it), at most 10 s.
std::string attendsFichier(const std::string& chemin)
{
    for (int i = 0; i < 1000; ++i) {
        struct stat st;
        if (::stat(chemin.c_str(), &st) == 0 && st.st_size > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // written in one go
            return readHostFile(chemin);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(absent)";
}

// The children of this process that are alive.
std::vector<int> enfants()
{
    std::vector<int> pids;
    for (const sys::ProcessEntry& p : sys::listProcesses())
        if (p.parent == sys::getCurrentProcessId()) pids.push_back(p.pid);
    return pids;
}

// ------------------------------------------------------ the test programs

// Writes its parent's id and its arguments, one a line, into args.txt.
TAVIK_CHILD(echoArgs)
{
    std::string out = "ppid=" + std::to_string(::getppid()) + "\n";
    for (const std::string& a : args) out += a + "\n";
    writeHostFile(rootPath() + "/args.txt", out);
    return 0;
}

// Its session, its id and its parent's session, into session.txt.
TAVIK_CHILD(session)
{
    writeHostFile(rootPath() + "/session.txt", std::to_string(::getsid(0)) + " " +
                                                   std::to_string(::getpid()) + " " +
                                                   std::to_string(::getsid(::getppid())));
    return 0;
}

// Comes to the front with a window of its own, then ends.
TAVIK_CHILD(devant)
{
    const sys::Hwnd h = sys::createWindow("edit", "Devant", sys::WS_VISIBLE, sys::Rect{});
    sys::setForegroundWindow(h);
    return sys::getForegroundWindow() == h ? 0 : 1;
}

// Waits while its parent lives.
TAVIK_CHILD(dort)
{
    const pid_t parent = ::getppid();
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

// Pumps its messages while its parent lives.
void pompe()
{
    const pid_t parent = ::getppid();
    sys::Msg m;
    while (::getppid() == parent) {
        sys::waitMessage(50);
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
}

// Two top-level windows, "Un" then "Deux".
TAVIK_CHILD(deuxFenetres)
{
    sys::createWindow("edit", "Un", sys::WS_VISIBLE, sys::Rect{});
    sys::createWindow("edit", "Deux", sys::WS_VISIBLE, sys::Rect{});
    pompe();
    return 0;
}

sys::Hwnd g_cadre = 0;
sys::WindowProc g_editProc = nullptr;
std::string g_caracteres;  // "code:lParam " of each WM_CHAR the edit window received
std::string g_reglages;    // the texts of WM_SETTINGCHANGE, each followed by ';'

sys::LResult espion(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == sys::WM_CHAR) {
        char un[32];
        std::snprintf(un, sizeof un, "%02X:%08lX ", static_cast<unsigned>(wParam),
                      static_cast<unsigned long>(lParam));
        g_caracteres += un;
    }
    return sys::callWindowProc(g_editProc, h, message, wParam, lParam);
}

sys::LResult cadre(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == sys::WM_SETTINGCHANGE && h == g_cadre)
        g_reglages += (lParam ? reinterpret_cast<const char*>(lParam) : "(null)") + std::string(";");
    if (message == WM_RAPPORT) {
        char texte[200] = {};
        sys::sendMessage(sys::getDlgItem(h, 1), sys::WM_GETTEXT, sizeof texte,
                         reinterpret_cast<sys::LParam>(texte));
        std::printf("texte=%s|car=%s|reglages=%s\n", texte, g_caracteres.c_str(), g_reglages.c_str());
        std::fflush(stdout);
        return 0;
    }
    return sys::defWindowProc(h, message, wParam, lParam);
}

// A frame "Saisie distante é" holding an edit window that has the focus,
// and a window of a 250-character title; prints "frame edit long".
TAVIK_CHILD(saisie)
{
    sys::registerClass("Cadre", cadre);
    g_cadre = sys::createWindow("Cadre", "Saisie distante é", sys::WS_OVERLAPPEDWINDOW | sys::WS_VISIBLE,
                                sys::Rect{0, 0, 400, 300});
    const sys::Hwnd edit = sys::createWindow("edit", "", sys::WS_CHILD | sys::WS_VISIBLE | sys::ES_MULTILINE,
                                             sys::Rect{0, 0, 400, 300}, g_cadre, 1);
    const sys::Hwnd longue = sys::createWindow("Cadre", std::string(250, 'L'), 0, sys::Rect{});
    g_editProc = sys::setWindowProc(edit, espion);
    sys::setFocus(edit);
    std::printf("%u %u %u\n", g_cadre, edit, longue);
    std::fflush(stdout);
    pompe();
    return 0;
}

// The child "saisie", killed at the end of the test.
struct Saisie {
    pid_t pid = -1;
    int fd = -1;
    sys::Hwnd cadre = 0, edit = 0, longue = 0;
    Saisie()
    {
        pid = startChild("saisie", {}, &fd);
        std::sscanf(readLine(fd).c_str(), "%u %u %u", &cadre, &edit, &longue);
    }
    ~Saisie()
    {
        ::kill(pid, SIGKILL);
        waitChild(pid, 30000);
        ::close(fd);
    }
    // What the child received: its report, once what was posted before is
    // handled (posted messages come in order).
    std::string rapport() const
    {
        if (!sys::postMessage(cadre, WM_RAPPORT, 0, 0)) return "(pas de rapport)";
        return readLine(fd);
    }
};

// A window of this process, in front.
struct Temoin {
    sys::Hwnd h = sys::createWindow("edit", "Témoin", sys::WS_VISIBLE, sys::Rect{});
    Temoin() { sys::setForegroundWindow(h); }
    ~Temoin() { sys::destroyWindow(h); }
};

// ------------------------------------------------------------ mshell

class Shell : public DossierDeTest {};

TEST_F(Shell, ArgumentsArriveAsTheyAreAndNoShellRuns)
{
    PlatformIni ini("[PROGRAMMES]\r\n" + programme("echoargs.exe", "echoArgs"));
    // Blanks, quotes, ';' and what a shell would expand.
    const char* commande =
        R"(echoargs.exe "a b" "dit \"oui\"" x;y "; touch C:\T\pirate" $HOME `id` 'q' "" é)";
    EXPECT_EQ(DOS::Shell(commande, 1), 1);
    const std::string attendu = "ppid=" + std::to_string(::getpid()) +
                                "\na b\ndit \"oui\"\nx;y\n; touch C:\\T\\pirate\n$HOME\n`id`\n'q'\n\n" +
                                sys::toUtf8("é") + "\n";
    EXPECT_EQ(readHostFile(rootPath() + "/args.txt"), attendu);
}

TEST_F(Shell, WaitForTheEndForAWhileOrNot)
{
    PlatformIni ini("[PROGRAMMES]\r\n" + programme("echoargs.exe", "echoArgs") +
                    programme("dort.exe", "dort") + programme("devant.exe", "devant"));
    pvg->hWndDoc = 0;

    // Not waiting: the main thread's id (the process's), its windows (none).
    const int tid = mshell("dort.exe", 0, 1);
    ASSERT_GT(tid, 0);
    EXPECT_TRUE(sys::processAlive(tid));
    EXPECT_EQ(pvg->hWndDoc, 0u);
    EXPECT_TRUE(sys::terminateProcess(tid, 0));

    // Waiting for the end (1 to 999, and below 0)...
    for (const int attente : {1, 999, -1}) {
        ::unlink((rootPath() + "/args.txt").c_str());
        EXPECT_EQ(mshell(("echoargs.exe " + std::to_string(attente)).c_str(), attente, 1), 1);
        EXPECT_NE(readHostFile(rootPath() + "/args.txt").find("\n" + std::to_string(attente) + "\n"),
                  std::string::npos) << attente;
    }
    // ... or for at most that many milliseconds.
    const std::vector<int> avant = enfants();
    EXPECT_EQ(mshell("dort.exe", 1000, 1), 1);
    int dormeur = 0;
    for (const int pid : enfants())
        if (std::find(avant.begin(), avant.end(), pid) == avant.end()) dormeur = pid;
    ASSERT_GT(dormeur, 0);
    EXPECT_TRUE(sys::processAlive(dormeur)) << "it was waited for to its end";
    sys::terminateProcess(dormeur, 0);

    // The window in front before the call comes back once it ended.
    Temoin temoin;
    EXPECT_EQ(DOS::Shell("devant.exe", 1), 1);
    EXPECT_EQ(sys::getForegroundWindow(), temoin.h);
}

TEST_F(Shell, TheLastWindowOfAProgramOfTheSuiteIsPublished)
{
    // A program of the suite (Trox stands for it here) is taken once ready.
    PlatformIni ini("[PROGRAMMES]\r\n" + programme("Trox.exe", "deuxFenetres"));
    pvg->hWndDoc = 0;
    const int tid = mshell("C:\\TAVIK_32\\Trox.exe", 0, 1);
    ASSERT_GT(tid, 0);
    const sys::Hwnd doc = pvg->hWndDoc;
    EXPECT_EQ(sys::getWindowText(doc), "Un");  // "Deux", activated last, comes first
    EXPECT_EQ(sys::getWindowThreadProcessId(doc), tid);
    sys::terminateProcess(tid, 0);
}

TEST_F(Shell, DetachedFromTheTerminal)
{
    PlatformIni ini("[PROGRAMMES]\r\n" + programme("session.exe", "session"));
    EXPECT_EQ(mshell("session.exe", 1, 4 | 1), 1);
    int sienne = 0, pid = 0, parent = 0;
    ASSERT_EQ(std::sscanf(readHostFile(rootPath() + "/session.txt").c_str(), "%d %d %d", &sienne,
                          &pid, &parent),
              3);
    EXPECT_EQ(sienne, pid) << "a session of its own";
    EXPECT_NE(sienne, parent);
}

TEST_F(Shell, TheSettingsEditorGetsTheFileFoundInTheStores)
{
    PlatformIni ini("[PROGRAMMES]\r\n" + programme("echoargs.exe", "echoArgs"));
    ecrit("C:\\TAVIK_32\\INI\\TAVIK.ini", "[GENERAL]\r\nEDITWAIT=\"echoargs.exe\"\r\n");
    ecrit("C:\\TAVIK_32\\INI\\Réglages.INI", "[A]\r\n");
    EXPECT_EQ(EditIniFile("réglages.ini", nullptr, 1), 1);  // waited for
    EXPECT_EQ(readHostFile(rootPath() + "/args.txt"),
              "ppid=" + std::to_string(::getpid()) + "\n" +
                  sys::hostPath("C:\\TAVIK_32\\INI\\Réglages.INI") + "\n");
}

TEST_F(Shell, AProgramThatCannotStart)
{
    // No command interpreter tries the line again: with flag 1 it counts as
    // the interpreter's failure.
    EXPECT_EQ(mshell("inconnu.exe a b", 0, 1), -1);
    EXPECT_EQ(mshell("inconnu.exe a b", 1, 1), -1);
    EXPECT_EQ(mshell("inconnu.exe a b", 0, 0), 0);
    EXPECT_EQ(mshell(nullptr, 0, 1), 0);
}

// ------------------------------------------- documents and help pages

// A PATH with or without a stand-in for xdg-open, which writes its
// arguments into xdg.txt.
class Navigateur : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        const char* path = std::getenv("PATH");
        ancien = path ? path : "";
        sans = rootPath() + "/sans";
        avec = rootPath() + "/avec";
        ::mkdir(sans.c_str(), 0755);
        writeHostFile(avec + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$TAVIK_ROOT/xdg.txt\"\n");
        ::chmod((avec + "/xdg-open").c_str(), 0755);
        ::setenv("PATH", sans.c_str(), 1);
        // What the other tests of the process had recorded, and the help
        // folders the library reads once.
        ::unlink((rootPath() + "/trace/documents.log").c_str());
        ::unlink((rootPath() + "/xdg.txt").c_str());
        std::free(DOS::chemins_aide);
        DOS::chemins_aide = nullptr;
    }
    void TearDown() override
    {
        ::setenv("PATH", ancien.c_str(), 1);
        g_HtmlHelp = defaut;
    }
    std::string enregistres() const { return readHostFile(rootPath() + "/trace/documents.log"); }
    std::string ouvert() const { return attendsFichier(rootPath() + "/xdg.txt"); }

    std::string ancien, sans, avec;
    int (*defaut)(const char*, unsigned, const char*) = g_HtmlHelp;
};

TEST_F(Navigateur, DocumentsOpenByTypeOrAreRecorded)
{
    ecrit("C:\\T\\Plans\\Plan é.pdf", "%PDF");
    EXPECT_EQ(mshell("/x C:\\T\\Plans\\Plan é.pdf", 1, 0), 0);
    EXPECT_EQ(mshell("C:\\T\\Plans\\Plan é.pdf", 0, 2), 0);
    EXPECT_EQ(mshell("/x\"C:\\T\\Absent.pdf\"", 0, 1), 0);  // nothing to open: not recorded
    EXPECT_EQ(enregistres(), sys::toUtf8("C:\\T\\Plans\\Plan é.pdf\nC:\\T\\Plans\\Plan é.pdf\n"));

    ::setenv("PATH", avec.c_str(), 1);
    EXPECT_EQ(DOS::Shell("/x\"C:\\T\\Plans\\Plan é.pdf\"", 0), 0);
    EXPECT_EQ(ouvert(), sys::hostPath("C:\\T\\Plans\\Plan é.pdf") + "\n");
    EXPECT_EQ(enregistres().size(), 2 * sys::toUtf8("C:\\T\\Plans\\Plan é.pdf\n").size());
}

TEST_F(Navigateur, HelpPagesOpenInTheBrowserOrAreRecorded)
{
    // The help file vek.chm is the folder vek of its pages.
    ecrit("C:\\TAVIK_32\\DLL\\vek\\intro.htm", "<html>intro</html>");
    ecrit("C:\\TAVIK_32\\DLL\\vek\\index.htm", "<html>index</html>");
    ecrit("C:\\TAVIK_32\\DLL\\vek\\reseau\\points.htm", "<html>points</html>");
    // Without a browser: the page the platform would have shown.
    EXPECT_EQ(DOS::Aide(nullptr, "intro", 0), 1);
    EXPECT_EQ(DOS::Aide(nullptr, "absent", 0), 0);
    EXPECT_EQ(DOS::AideHtml("Ligne 2", "Titre", 128), 1);  // a text pop-up shows in the dialog layer
    ASSERT_NE(web::helpPopup(), 0u);
    EXPECT_NE(ui::dump(web::helpPopup()).find("\"Titre\r\nLigne 2\""), std::string::npos) << ui::dump(web::helpPopup());
    web::closeHelpPopup();
    EXPECT_EQ(enregistres(), "C:\\TAVIK_32\\DLL\\VEK\\INTRO.HTM\n");

    // With one: each request opens one page, by its host path.
    const std::string dossier = sys::hostPath("C:\\TAVIK_32\\DLL\\vek");
    const struct {
        const char* topic;
        int command;
        std::string page;
    } kCas[] = {
        {"intro", 0, dossier + "/intro.htm"},
        {"reseau/points.htm#Calcul", 0, "file://" + dossier + "/reseau/points.htm#CALCUL"},
        {"intro", 2, dossier + "/intro.htm"},   // the index, then the keyword's page
        {"inconnu", 2, dossier + "/index.htm"},  // a keyword without a page: the first page
        {"", 1, dossier + "/index.htm"},
    };
    ::setenv("PATH", avec.c_str(), 1);
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.topic);
        ::unlink((rootPath() + "/xdg.txt").c_str());
        EXPECT_EQ(DOS::Aide("vek", c.topic, c.command), 1);
        EXPECT_EQ(ouvert(), c.page + "\n");
    }
    EXPECT_EQ(DOS::Aide("vek", "intro", 0x11), 0);  // no engine command of that number
}

// ----------------------------------------------------- other windows

class Fenetres : public DossierDeTest {};

TEST_F(Fenetres, FindWindowAByTheStartOfItsTitleAcrossProcesses)
{
    Saisie enfant;
    ASSERT_NE(enfant.cadre, 0u);
    const std::string longue(250, 'L');
    const struct {
        std::string debut;
        sys::Hwnd attendu;
    } kCas[] = {
        {"Saisie distante é", enfant.cadre},
        {"SAISIE DISTANTE É", enfant.cadre},  // any case, accents included
        {"saisie", enfant.cadre},
        {"Saisie distante é!", 0},
        {"Distante", 0},                    // the start of the title only
        {longue.substr(0, 199), enfant.longue},
        {longue.substr(0, 200), 0},         // titles are read up to 199 characters
    };
    for (const auto& c : kCas) EXPECT_EQ(DOS::FindWindowA(c.debut.c_str()), c.attendu) << c.debut;
    EXPECT_EQ(DOS::FindWindowA(nullptr), 0u);
    EXPECT_EQ(DOS::FindWindowA(""), sys::enumWindows().front());
}

TEST_F(Fenetres, TypingReachesTheFocusOfAnotherProcessThroughTheBus)
{
    Saisie enfant;
    ASSERT_NE(enfant.edit, 0u);
    Temoin temoin;
    const char* texte = "ab 0x41BC 0x0a0xZZé";
    EXPECT_EQ(DOS::clav_write(texte, enfant.cadre), 19);
    // Each character with its key's scan code (French keyboard) and a
    // repeat count of 1; the edit window keeps what it can show.
    EXPECT_EQ(enfant.rapport(),
              "texte=ab ABC 0xZZé|car=61:00100001 62:00300001 20:00390001 41:00100001 "
              "42:00300001 43:002E0001 20:00390001 0A:001C0001 30:000B0001 78:002D0001 "
              "5A:00110001 5A:00110001 E9:00030001 |reglages=");
    EXPECT_EQ(sys::getForegroundWindow(), temoin.h) << "the window in front comes back";

    // Without a window: the one in front.
    sys::setForegroundWindow(enfant.cadre);
    EXPECT_EQ(DOS::clav_write("w", 0), 1);
    EXPECT_EQ(enfant.rapport().substr(0, 20), "texte=ab ABC 0xZZéw|");

    EXPECT_EQ(DOS::clav_write("", enfant.cadre), 0);
    EXPECT_EQ(DOS::clav_write(nullptr, enfant.cadre), 0);
    EXPECT_EQ(DOS::clav_write("x", 0x12340000u), 0);  // no such window
}

int choisitCouper(const PopMenu&) { return 5002; }
int choisitOuvrir(const PopMenu&) { return 5001; }

TEST_F(Fenetres, AMenuEntryTypesIntoTheWindowInFrontOrStartsItsCommand)
{
    PlatformIni ini("[PROGRAMMES]\r\n" + programme("echoargs.exe", "echoArgs"));
    ecrit("C:\\TAVIK_32\\INI\\MENUS.ini",
          "[PRINC]\r\nOuvrir=echoargs.exe \"un deux\"\r\nCouper=/kLINE0x0A\r\n");
    Saisie enfant;
    sys::setForegroundWindow(enfant.cadre);
    g_PopMenuMontre = choisitCouper;
    EXPECT_EQ(DOS::popmenu("MENUS", "PRINC", nullptr), 2);
    EXPECT_EQ(enfant.rapport(),
              "texte=LINE|car=4C:00260001 49:00170001 4E:00310001 45:00120001 0A:001C0001 |reglages=");

    g_PopMenuMontre = choisitOuvrir;
    ::unlink((rootPath() + "/args.txt").c_str());  // another test's program may have left one
    EXPECT_EQ(DOS::popmenu("MENUS", "PRINC", nullptr), 1);
    EXPECT_NE(attendsFichier(rootPath() + "/args.txt").find("\nun deux\n"), std::string::npos);
    g_PopMenuMontre = nullptr;
}

sys::LResult temoinReglages(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == sys::WM_SETTINGCHANGE) g_reglages += reinterpret_cast<const char*>(lParam) + std::string(";");
    return sys::defWindowProc(h, message, wParam, lParam);
}

TEST_F(Fenetres, AnEnvironmentChangeIsToldToTheTopLevelWindows)
{
    Saisie enfant;
    ASSERT_TRUE(sys::registerClass("TemoinReglages", temoinReglages));
    const sys::Hwnd mienne = sys::createWindow("TemoinReglages", "", 0, sys::Rect{});
    EXPECT_EQ(DOS::SetEnv("TAVIK_NOTE", "1", 0), 1);
    EXPECT_EQ(g_reglages, "Environment;");
    // The other process's frame; its answer may come after the sender gave
    // up waiting for it.
    std::string rapport;
    for (int i = 0; i < 100 && rapport.find("reglages=Environment;") == std::string::npos; ++i) {
        rapport = enfant.rapport();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(rapport.find("|reglages=Environment;"), std::string::npos) << rapport;
    sys::destroyWindow(mienne);
}

}  // namespace
