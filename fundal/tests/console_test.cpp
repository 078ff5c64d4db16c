/*
 * Checks the text console, first against real Tavikpad processes, then against windows owned by
 * the test. A print goes through one of two clients, the global g_pSpadG or the local Spadl: a $G$
 * or $L$ prefix starts the window, and plain text then goes to the one that is open. The clients
 * outlive a test, so the guards Windows and FakeWindow reset them at the end. The last tests cover
 * wide text conversion, message box icons and the choice of a monitor.
 */
#include "fundal/console/console.h"

#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fundal/console/CMonitors.h"
#include "fundal/console/Tavipad.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "testsupport/child.h"

using tavik::test::closeTextWindow;
using tavik::test::editText;
using tavik::test::PlatformIni;
using tavik::test::rootPath;
using tavik::test::runChild;
using tavik::test::writeHostFile;

namespace {

sys::Hwnd hwnd(std::uint64_t h)
{
    return static_cast<sys::Hwnd>(h);
}

// The title of the document that shows an edit window.
std::string documentTitle(std::uint64_t edit)
{
    return sys::getWindowText(sys::getParent(hwnd(edit)));
}

bool isTavikpad(int pid)
{
    for (const sys::ProcessEntry& p : sys::listProcesses())
        if (p.pid == pid) return p.name == "tavikpad";
    return false;
}

// Ends the text windows a test opened, whatever happened in it.
struct Windows {
    ~Windows()
    {
        // Closing comes before the reset because closeTextWindow reads the window handle and the
        // pid from the client; reset first, the client could no longer end its Tavikpad.
        closeTextWindow(*g_pSpadG);
        closeTextWindow(Spadl);
        *g_pSpadG = Tavipad(0);
        g_pSpadG->m_Limite = 0;  // left by the constructor: a temporary's is garbage
        Spadl = Tavipad(0);
        mprintEnabled = 1;
    }
};

}  // namespace

// --------------------------------------------------- the real text window

TEST(Console, GlobalPrefixStartsTheGlobalWindowAndLinesEndWithCrLf)
{
    // Declared first so that its destructor also runs when an ASSERT below returns early.
    Windows w;
    // The count takes in the prefix and one character for each newline: 3 + 12 + 1 + 8 + 1 = 25.
    // The carriage returns added for the edit window are left out.
    EXPECT_EQ(mprintf("$G$Bonjour %d\nle monde\n", 2026), 25) << "the text formatted, prefix included";
    ASSERT_TRUE(sys::isWindow(hwnd(g_pSpadG->m_hWnd)));
    ASSERT_TRUE(sys::isWindow(hwnd(g_pSpadG->m_hEdit)));
    EXPECT_TRUE(isTavikpad(g_pSpadG->m_Pid));
    EXPECT_EQ(editText(g_pSpadG->m_hEdit), "Bonjour 2026\r\nle monde\r\n");
    EXPECT_EQ(documentTitle(g_pSpadG->m_hEdit), "Ecran Texte ( *Général* ) ()");
    EXPECT_EQ(sys::getWindowStyle(hwnd(g_pSpadG->m_hEdit)) & sys::ES_READONLY, sys::ES_READONLY);
    // Its main window is the first of its main thread.
    EXPECT_EQ(DOS::GetMainThreadWindow(g_pSpadG->m_Pid), hwnd(g_pSpadG->m_hWnd));
    // Plain text now goes to the open window.
    EXPECT_EQ(mprintf("suite"), 5);
    // mprint answers 1 for success where mprintf answers a length. The prefix is dropped from the
    // text even though the window is already open.
    EXPECT_EQ(mprint("$G$ et fin"), 1);
    EXPECT_EQ(editText(g_pSpadG->m_hEdit), "Bonjour 2026\r\nle monde\r\nsuite et fin");
    EXPECT_EQ(Spadl.m_hEdit, 0u) << "the local window stays closed";
}

// Runs in a process of its own and writes its results to standard output, which the parent test
// compares as one line.
TAVIK_CHILD(plainTextWithoutWindow)
{
    const int printed = mprintf("sans fenêtre %d\n", 1);
    const int wide = mprint(u"large");
    // Counts the children of this process to show that no Tavikpad was started, which two null
    // handles alone would not prove.
    int started = 0;
    for (const sys::ProcessEntry& p : sys::listProcesses())
        if (p.parent == sys::getCurrentProcessId()) ++started;
    std::printf("%d %d %d %llu %llu\n", printed, wide, started,
                static_cast<unsigned long long>(g_pSpadG->m_hWnd), static_cast<unsigned long long>(Spadl.m_hWnd));
    return 0;
}

TEST(Console, PlainTextWithNoWindowOpenPrintsNothingAndReturns0)
{
    int code = -1;
    EXPECT_EQ(runChild("plainTextWithoutWindow", {}, &code), "0 0 0 0 0\n");
    EXPECT_EQ(code, 0);
}

TAVIK_CHILD(strangerIdentifies)
{
    const int parent = sys::parentProcessId(sys::getCurrentProcessId());
    std::printf("%ld\n", static_cast<long>(sys::sendProcessMessage(parent, wm_Tavik, std::stoul(args[0]), 0x12340000)));
    return 0;
}

TEST(Console, LocalPrefixAloneOpensTheLocalWindowAndPrintsNothing)
{
    Windows w;
    EXPECT_EQ(mprint("$L$"), 1);
    ASSERT_TRUE(sys::isWindow(hwnd(Spadl.m_hWnd))) << "handed over in a process message";
    ASSERT_TRUE(sys::isWindow(hwnd(Spadl.m_hEdit)));
    EXPECT_TRUE(isTavikpad(Spadl.m_Pid));
    EXPECT_EQ(editText(Spadl.m_hEdit), "");
    EXPECT_EQ(documentTitle(Spadl.m_hEdit), "Ecran Texte  ()");
    EXPECT_EQ(g_pSpadG->m_hWnd, 0u) << "the global window stays closed";
    // Plain text goes to it now.
    EXPECT_EQ(mprintf("ligne\n"), 6);
    EXPECT_EQ(editText(Spadl.m_hEdit), "ligne\r\n");
    // Titles: the main window's caption and the document's.
    EXPECT_EQ(Spadl.SetTitre("Sortie du calcul"), 16);
    EXPECT_EQ(sys::getWindowText(hwnd(Spadl.m_hWnd)), "Sortie du calcul");
    EXPECT_EQ(Spadl.SetViewTitre("Listing"), 7);
    EXPECT_EQ(documentTitle(Spadl.m_hEdit), "Listing ()");
    // Once started, the window is not taken from another process.
    const std::uint64_t main = Spadl.m_hWnd;
    int code = -1;
    const std::string address = std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&Spadl)));
    EXPECT_EQ(runChild("strangerIdentifies", {address}, &code), "0\n");
    EXPECT_EQ(Spadl.m_hWnd, main);
}

TEST(Console, ModeDigitsOpenTheWindows)
{
    Windows w;
    EXPECT_EQ(i_mode(nullptr), 0);
    // Output is switched off by hand so that the next call can show an even first digit leaving
    // the flag alone; the odd digit 1 further down sets it again.
    mprintEnabled = 0;
    EXPECT_EQ(i_mode("001"), 1);
    EXPECT_EQ(mprintEnabled, 0) << "the first digit even leaves the output as it was";
    EXPECT_EQ(std::string(Mode, 3), std::string("\0\0\1", 3));
    // The four bytes before the text are a little-endian int of 5. With the third mode digit at 1,
    // s_len returns that 5; after i_mode("1") the digits not given are back at 0 and s_len counts
    // the two letters.
    char prefixed[8] = {5, 0, 0, 0, 'a', 'b', 0};
    EXPECT_EQ(s_len(prefixed + 4), 5);
    EXPECT_EQ(i_mode("1"), 1);
    EXPECT_EQ(s_len(prefixed + 4), 2);
    EXPECT_EQ(mprintEnabled, 1);
    // 2: the global window; 4: the program's own, titled after it.
    EXPECT_EQ(i_mode("7"), 1);
    ASSERT_TRUE(sys::isWindow(hwnd(g_pSpadG->m_hEdit)));
    ASSERT_TRUE(sys::isWindow(hwnd(Spadl.m_hEdit)));
    EXPECT_EQ(documentTitle(Spadl.m_hEdit), "Ecran Texte (fundal_tests) ()");
    // Nothing while the interlock is held by another.
    const sys::Hwnd edit = hwnd(Spadl.m_hEdit);
    // The call returns 1 even with the interlock taken, so its result does not tell whether the
    // mode changed. Mode[0] staying at 7 does, and the edit handle shows that the window was not
    // replaced.
    g_pFundalSeg->Verrou = 2;
    EXPECT_EQ(i_mode("000"), 1);
    EXPECT_EQ(Mode[0], 7);
    g_pFundalSeg->Verrou = 0;
    EXPECT_EQ(hwnd(Spadl.m_hEdit), edit);
}

TEST(Console, ShowMinimiseAndClear)
{
    Windows w;
    EXPECT_EQ(mshow(1), 0) << "no window open";
    mprintf("$G$à effacer\n");
    const sys::Hwnd main = hwnd(g_pSpadG->m_hWnd);
    EXPECT_EQ(mshow(0), 1);
    EXPECT_TRUE(sys::isIconic(main));
    EXPECT_EQ(mshow(1), 1);
    EXPECT_FALSE(sys::isIconic(main));
    EXPECT_EQ(sys::getForegroundWindow(), main);
    EXPECT_EQ(mcls(), 1);
    EXPECT_EQ(editText(g_pSpadG->m_hEdit), "");
}

TEST(Console, TheGlobalWindowIsTrimmedAtOnePointTwoTimesItsLineLimit)
{
    Windows w;
    writeHostFile(rootPath() + "/drives/c/WINDOWS/TAVIKPAD.INI", "[Settings]\r\nligne_max=20\r\n");
    for (int i = 1; i <= 60; ++i) mprintf("$G$L%02d\n", i);
    const std::string text = editText(g_pSpadG->m_hEdit);
    // The count includes the empty line after the last line end. With a limit of 20, trimming at
    // 1.2 times leaves at most 24 lines of text, hence 25; the last 20 must remain, hence 21.
    const sys::LResult lines = sys::sendMessage(hwnd(g_pSpadG->m_hEdit), sys::EM_GETLINECOUNT, 0, 0);
    EXPECT_EQ(g_pSpadG->m_Limite, 20);
    EXPECT_LE(lines, 25) << text;
    EXPECT_GE(lines, 21) << text;
    std::string last20;
    for (int i = 41; i <= 60; ++i) last20 += "L" + std::to_string(i) + "\r\n";
    EXPECT_EQ(text.substr(text.size() - last20.size()), last20);
    EXPECT_EQ(text[0], 'L') << "the first character stays";
}

TAVIK_CHILD(printToGlobal)
{
    const int r = mprintf("$G$deux\n");
    std::printf("%d %d\n", r, g_pSpadG->m_Pid);
    return 0;
}

TEST(Console, TwoProcessesPrintIntoTheOneGlobalWindow)
{
    Windows w;
    mprintf("$G$un\n");
    const int pid = g_pSpadG->m_Pid;
    int code = -1;
    // The same pid on both sides shows that the child wrote to the window this process opened and
    // did not start a second Tavikpad.
    EXPECT_EQ(runChild("printToGlobal", {}, &code), "8 " + std::to_string(pid) + "\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(editText(g_pSpadG->m_hEdit), "un\r\ndeux\r\n");
}

TEST(Console, AKilledTextWindowIsNoticedAndStartedAgain)
{
    Windows w;
    mprintf("$G$avant\n");
    const int first = g_pSpadG->m_Pid;
    ASSERT_GT(first, 0);
    // Ending the process this way bypasses the client, which still holds the old handles when the
    // next print comes. The wait makes sure the window is gone before it is tested.
    ASSERT_TRUE(sys::terminateProcess(first, 1));
    sys::waitForExit(first, 30000);
    EXPECT_FALSE(sys::isWindow(hwnd(g_pSpadG->m_hEdit)));
    mprintf("$G$après\n");
    EXPECT_NE(g_pSpadG->m_Pid, first);
    EXPECT_TRUE(isTavikpad(g_pSpadG->m_Pid));
    EXPECT_EQ(editText(g_pSpadG->m_hEdit), "après\r\n");
}

TEST(Console, WithoutTavikpadTheStartFailsWithItsBox)
{
    // /bin/false runs in place of the program and exits at once with a failure, so no window
    // reports itself.
    PlatformIni ini("[PROGRAMMES]\r\ntavikpad.exe=/bin/false\r\n");
    std::vector<std::string> boxes;
    // The handler is a lambda without captures, so it reaches the local list through this static
    // pointer, set anew on each run.
    static std::vector<std::string>* seen;
    seen = &boxes;
    const sys::MessageBoxHandler before = sys::setMessageBoxHandler(
        [](sys::Hwnd, std::string_view text, std::string_view, unsigned) {
            seen->emplace_back(text);
            return sys::IDOK;
        });
    EXPECT_EQ(mprintf("$G$perdu\n"), 9);
    sys::setMessageBoxHandler(before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Impossible de lancer 'tavikpad.exe /ID=-1,", 0), 0u) << boxes[0];
    EXPECT_EQ(g_pSpadG->m_hWnd, 0u);
    EXPECT_EQ(g_pFundalSeg->Verrou, 0) << "the interlock is cleared on failure";
}

// ------------------------------------------------ with windows of the test

namespace {

std::vector<std::string> g_pieces;
sys::WindowProc g_editProc = nullptr;
sys::Hwnd g_fakeEdit = 0;

// Sits in front of the edit control's own procedure. Each EM_REPLACESEL is copied to g_pieces and
// then passed on, so a test can check both the pieces and the text they add up to. wm_Tavik is
// answered here and does not reach the control.
sys::LResult pieceProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == sys::EM_REPLACESEL) g_pieces.emplace_back(reinterpret_cast<const char*>(lParam));
    if (message == wm_Tavik) return wParam == 1 ? 1000 : 0;
    return sys::callWindowProc(g_editProc, h, message, wParam, lParam);
}

// Answers wm_Tavik with the handle of the edit window, which is how Spadl.Text(1) finds where to
// print.
sys::LResult fakeMainProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == wm_Tavik && wParam == 1) return g_fakeEdit;
    return sys::defWindowProc(h, message, wParam, lParam);
}

// The process's own client pointed at a main window and an edit window of
// this thread, which record what they receive.
struct FakeWindow {
    sys::Hwnd main;
    FakeWindow()
    {
        // Static, so that the class is registered once however many tests build a FakeWindow.
        static const bool registered = sys::registerClass("FausseFenetre", fakeMainProc);
        (void)registered;
        main = sys::createWindow("FausseFenetre", "fausse", 0, sys::Rect{});
        g_fakeEdit = sys::createWindow(sys::EDIT_CLASS, "", sys::ES_MULTILINE, sys::Rect{});
        g_editProc = sys::setWindowProc(g_fakeEdit, pieceProc);
        // A limit of 0 asks the edit control for its largest capacity, so the control does not cut
        // long test texts.
        sys::sendMessage(g_fakeEdit, sys::EM_SETLIMITTEXT, 0, 0);
        g_pieces.clear();
        Spadl = Tavipad(0);
        Spadl.m_hWnd = main;
    }
    ~FakeWindow()
    {
        sys::destroyWindow(g_fakeEdit);
        sys::destroyWindow(main);
        Spadl = Tavipad(0);
    }
};

}  // namespace

TEST(Console, TextAboveAThousandCharactersArrivesWholeInPieces)
{
    FakeWindow fake;
    ASSERT_EQ(Spadl.Text(1), g_fakeEdit);
    std::string text;
    // The 300 lines come to 2890 characters, or 3190 once each newline becomes CR LF, which takes
    // more than three pieces of about a thousand.
    for (int i = 0; i < 300; ++i) text += "ligne " + std::to_string(i) + "\n";
    ASSERT_EQ(Spadl.print(text.c_str()), 1);
    std::string expected;
    for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_GE(g_pieces.size(), 3u);
    std::string whole;
    for (std::size_t i = 0; i < g_pieces.size(); ++i) {
        whole += g_pieces[i];
        // The last piece may be short. The others pass 1000 by one character, or by two when a
        // newline sent as CR LF crosses the mark.
        if (i + 1 < g_pieces.size()) {
            EXPECT_GT(g_pieces[i].size(), 1000u) << i;
            EXPECT_LE(g_pieces[i].size(), 1002u) << i;
        }
    }
    EXPECT_EQ(whole, expected);
    EXPECT_EQ(editText(g_fakeEdit), expected);
    EXPECT_EQ(Spadl.print(""), 0);
}

TEST(Console, WideOutputAndNumbersWithTheCRules)
{
    FakeWindow fake;
    Spadl.Text(1);
    // In a wide format %s takes wide text, while %S and %hs take narrow text. 2 to the power 40
    // does not fit in 32 bits, which tests %I64d.
    EXPECT_EQ(mprintf(u"%s=%d %S %.2f %c|%5s|%-4hs|%I64d", u"clé", 42, "étroit", 3.5, u'ç', u"ab", "xy",
                      static_cast<long long>(1) << 40),
              45);
    // 2.25 lies exactly halfway between 2.2 and 2.3 and is rounded to the even digit, giving 2.2.
    EXPECT_EQ(mprintf(" %.1f %g\n", 2.25, 0.5), 9);
    EXPECT_EQ(mprint(u"\nœuvre€"), 1);
    EXPECT_EQ(editText(g_fakeEdit), "clé=42 étroit 3.50 ç|   ab|xy  |1099511627776 2.2 0.5\r\n\r\nœuvre€");
}

TEST(Console, WideToMb)
{
    // A character without a Windows-1252 code becomes a question mark, while U+0081, which that
    // code page leaves undefined, keeps its value as a byte.
    const struct {
        std::u16string wide;
        std::string narrow;
    } kCases[] = {
        {u"abc", "abc"},
        {u"", ""},
        {u"élève œuvre 10 €", "élève œuvre 10 €"},
        {u"\u00e9\u4e2d", "\xe9?"},
        {u"\u0081x", "\x81x"},
    };
    for (const auto& c : kCases) {
        char out[64] = {};
        EXPECT_EQ(std::string(WideToMb(c.wide.c_str(), out)), c.narrow);
        std::u16string inPlace = c.wide;
        EXPECT_EQ(std::string(WideToMb(inPlace.data())), c.narrow);
    }
    // A first unit of 258 or more: a narrow text passed as wide.
    char16_t asWide[4];
    // The bytes 2 and 1, read as a little-endian unit, give 0x0102 or 258, the lowest value taken
    // for narrow text. The literal is split because C, D and E would otherwise be read as further
    // hexadecimal digits.
    std::memcpy(asWide, "\x02\x01" "CDE\0\0", 8);
    char out[16] = {};
    EXPECT_STREQ(WideToMb(asWide, out), "\x02\x01" "CDE");
    EXPECT_EQ(WideToMb(asWide), reinterpret_cast<char*>(asWide));
    EXPECT_EQ(WideToMb(nullptr, out), out);
}

TEST(Console, MessageBoxIconsFromTheTitle)
{
    struct Box {
        unsigned type;
        std::string title, text;
    };
    static std::vector<Box> shown;
    const sys::MessageBoxHandler before =
        sys::setMessageBoxHandler([](sys::Hwnd owner, std::string_view text, std::string_view title, unsigned type) {
            EXPECT_EQ(owner, sys::getDesktopWindow());
            shown.push_back({type, std::string(title), std::string(text)});
            return sys::IDYES;
        });
    // The marker in the title counts when the type is 0, and is then removed. A question mark
    // gives 36, the Yes/No buttons (4) plus the question icon (32); a star gives the error icon,
    // 16, and an exclamation mark the warning icon, 48. With type 4 the title stays as written.
    const struct {
        unsigned type;
        const char* title;
        unsigned shownType;
        const char* shownTitle;
    } kCases[] = {
        {0, "?Enregistrer", 36, "Enregistrer"}, {0, "*Erreur", 16, "Erreur"}, {0, "!Attention", 48, "Attention"},
        {0, "Titre", 0, "Titre"},              {4, "?Garder", 4, "?Garder"}, {0, "", 0, ""},
    };
    for (const auto& c : kCases) {
        shown.clear();
        EXPECT_EQ(mMessageBox(c.type, c.title, "Fichier %s", "modifié"), sys::IDYES) << c.title;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].type, c.shownType) << c.title;
        EXPECT_EQ(shown[0].title, c.shownTitle);
        EXPECT_EQ(shown[0].text, "Fichier modifié");
    }
    shown.clear();
    EXPECT_EQ(mMessageBox(0, "?x", "%s", ""), 0) << "an empty text shows nothing";
    EXPECT_TRUE(shown.empty());
    sys::setMessageBoxHandler(before);
}

// ---------------------------------------------------------------- monitors


TEST(Monitors, BestMonitorOfAPointOrARectangle)
{
    // 0: 0..1920 x 0..1080; 1: 1920..3200 x 0..1024; 2: 0..1920 x 1080..2280.
    PlatformIni ini("[SCREEN]\r\nMonitors=3\r\nMonitor1=0,0,1920,1080\r\nMonitor2=1920,0,1280,1024\r\n"
                    "Monitor3=0,1080,1920,1200\r\n");
    // Built after the INI is in place, because the constructor already fills the list. Monitor1 in
    // the INI is index 0 here.
    CMonitors m;
    ASSERT_EQ(m.m_Nombre, 3);
    // A point on no monitor gets the nearest one, with inside at 0. For example 500,2300 lies 20
    // pixels below monitor 2, whose bottom edge is 2280. Ties go to the lower index.
    const struct {
        int x, y, best, inside;
    } kPoints[] = {
        {100, 100, 0, 1},
        {1920, 500, 0, 1},    // on the shared edge: the first that holds it
        {1921, 500, 1, 1},
        {2000, 1050, 1, 0},   // 26 pixels below monitor 1, 80 right of 0
        {500, 2300, 2, 0},
        {-50, 1080, 0, 0},    // 50 pixels left of 0 and of 2: the first
        {3300, -10, 1, 0},
    };
    for (const auto& p : kPoints) {
        int inside = -1;
        EXPECT_EQ(m.GetBestMonitor(sys::Point{p.x, p.y}, &inside), p.best) << p.x << ',' << p.y;
        EXPECT_EQ(inside, p.inside) << p.x << ',' << p.y;
    }
    int inside = -1;
    EXPECT_EQ(m.GetBestMonitor(sys::Rect{1900, 100, 2100, 300}, &inside), 1) << "centre 2000,200";
    EXPECT_EQ(inside, 1);
}

TEST(Monitors, OneMonitorAlwaysAnswersItsFirst)
{
    PlatformIni ini("[SCREEN]\r\nMonitor1=0,0,800,600\r\n");
    CMonitors m;
    int inside = -1;
    // The point is far outside 800 x 600, yet inside comes back as 1: a single monitor is the
    // answer wherever the point lies.
    EXPECT_EQ(m.GetBestMonitor(sys::Point{5000, 5000}, &inside), 0);
    EXPECT_EQ(inside, 1);
}

TEST(Monitors, AtMostFiveAndTheirWorkAreas)
{
    PlatformIni ini("[SCREEN]\r\nMonitors=6\r\nMonitor1=0,0,100,100\r\nMonitor2=100,0,100,100\r\n"
                    "Monitor3=200,0,100,100\r\nMonitor4=300,0,100,100\r\nMonitor5=400,0,100,100\r\n"
                    "Monitor6=500,0,100,100\r\nWorkArea2=100,0,100,90\r\n");
    CMonitors m;
    EXPECT_EQ(m.Update(), 5);
    EXPECT_EQ(m.m_Nombre, 5) << "a 6th monitor is not listed";
    EXPECT_EQ(m.m_Rect[4].left, 400);
    // Numbers out of range wrap around the five monitors: 6 - 5 = 1, -1 + 5 = 4 and -9 + 10 = 1.
    // Index 1 is the one whose work area stops at 90.
    const struct {
        int n, left, bottom;
    } kAreas[] = {{0, 0, 100}, {1, 100, 90}, {6, 100, 90}, {-1, 400, 100}, {-9, 100, 90}};
    for (const auto& a : kAreas) {
        const sys::Rect r = m.GetWorkArea(a.n);
        EXPECT_EQ(r.left, a.left) << a.n;
        EXPECT_EQ(r.bottom, a.bottom) << a.n;
    }
    // A monitor the system no longer gives: the default area.
    {
        // m is not updated and still lists five monitors, so index 3 is valid for it although the
        // system now has one.
        PlatformIni fewer("[SCREEN]\r\nMonitor1=0,0,100,100\r\n");
        const sys::Rect r = m.GetWorkArea(3);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, 600);
        EXPECT_EQ(r.bottom, 600);
    }
}

TEST(Monitors, TheLibrarysListIsFilledAtStart)
{
    EXPECT_EQ(g_Monitors.m_Nombre, 1);
    EXPECT_EQ(g_Monitors.m_Rect[0].right, 1920);
}
