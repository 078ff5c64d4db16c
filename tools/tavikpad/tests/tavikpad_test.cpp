/*
 * Drives the text window from outside, through window messages, command lines, files and the
 * shared segment, as the programs that use it do. Tests named Tavikpad run it on a thread of the
 * test process through InProcess, which keeps the mirror and the exit code. Those named
 * TavikpadProgram start real processes where the hand-over, the lifetime or the host program
 * matters. The global client g_pSpadG is shared by processes and tests alike, so tests that use it
 * reset it before and after. A document must be marked unmodified before closing, or the close
 * would ask whether to save.
 */
#include "tools/tavikpad/tavikpad.h"

#include <atomic>
#include <regex>
#include <csignal>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "platform/sys/files.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/ui/Print.h"
#include "testsupport/child.h"
#include "tools/tavikpad/Reglages.h"

using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;
using Clock = std::chrono::steady_clock;

// Fontconfig, under the printed pages' cairo, keeps caches for the life of
// the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its name and ignores leaks whose stack matches the pattern;
    // leaks from elsewhere are still reported.
    return "leak:libfontconfig\n";
}

namespace {

// WM_GETTEXTLENGTH leaves out the final null, so one byte is added for it. WM_GETTEXT returns the
// count copied without the null, and the second resize drops that byte again.
std::string text(sys::Hwnd edit)
{
    std::string t(static_cast<std::size_t>(sys::sendMessage(edit, sys::WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    t.resize(static_cast<std::size_t>(sys::sendMessage(edit, sys::WM_GETTEXT, t.size(), reinterpret_cast<sys::LParam>(t.data()))));
    return t;
}

// The edit windows of a Tavikpad, in creation order.
std::vector<sys::Hwnd> documents(sys::Hwnd main)
{
    std::vector<sys::Hwnd> edits;
    for (sys::Hwnd h : sys::enumChildWindows(main))
        if (sys::getClassName(h) == "edit") edits.push_back(h);
    return edits;
}

// The title belongs to the document's frame, which is the edit window's parent.
std::string documentTitle(sys::Hwnd edit)
{
    return sys::getWindowText(sys::getParent(edit));
}

bool readOnly(sys::Hwnd edit)
{
    return (sys::getWindowStyle(edit) & sys::ES_READONLY) != 0;
}

// Passes only an address, a length and this process's id; the receiver fetches the text from
// there. The block and the title must outlive the call, which holds because sendMessage returns
// only after the message is handled.
int titleMessage(sys::Hwnd to, const std::string& title, int kind = 1)
{
    TavikMemBloc bloc{};
    bloc.kind = kind;
    bloc.address = reinterpret_cast<std::uintptr_t>(title.data());
    bloc.length = static_cast<int>(title.size());
    return static_cast<int>(sys::sendMessage(to, wm_TavikMem, sys::getCurrentProcessId(),
                                             reinterpret_cast<sys::LParam>(&bloc)));
}

// Tavikpad run on a thread of the test, its mirror kept.
struct InProcess {
    std::ostringstream out;
    std::thread thread;
    // Written by the pad's thread while the constructor polls it, hence atomic; 0 means the thread
    // has not started yet.
    std::atomic<int> tid{0};
    int code = -1;
    sys::Hwnd main = 0;
    explicit InProcess(std::vector<std::string> args = {})
    {
        // Started in the body and not in the initialiser list: tid, code and main are declared
        // after the thread and must have their first values before the lambda can write to them.
        thread = std::thread([this, args] {
            tid = sys::getCurrentThreadId();
            code = tavikpad::run(args, out);
        });
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        // If no window appears in 30 seconds, main stays 0 and the test's own checks report it.
        while (!main && Clock::now() < deadline) {
            if (tid) main = DOS::GetMainThreadWindow(tid);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Answered once its thread waits for messages, its start done.
        sys::sendMessage(main, sys::WM_NULL, 0, 0);
    }
    // The join is what makes code and out safe to read, so a test looks at the mirror only after
    // this call.
    int close()
    {
        sys::postMessage(main, sys::WM_CLOSE, 0, 0);
        thread.join();
        return code;
    }
    ~InProcess()
    {
        // Destroying a std::thread that is still joinable ends the process, so a test left early
        // by an ASSERT still closes its pad here. After an explicit close there is nothing left to
        // join.
        if (thread.joinable()) close();
    }
};

}  // namespace

TEST(Tavikpad, TheTextScreenAndItsMessages)
{
    InProcess pad;
    ASSERT_NE(pad.main, 0u);
    EXPECT_EQ(sys::getWindowText(pad.main), "TavikPad");
    const auto edit = static_cast<sys::Hwnd>(sys::sendMessage(pad.main, wm_Tavik, 1, 0));
    ASSERT_TRUE(sys::isWindow(edit));
    // The first request creates the window; later ones must find it again, or each writer would
    // get its own.
    EXPECT_EQ(sys::sendMessage(pad.main, wm_Tavik, 1, 0), edit) << "one text screen";
    EXPECT_TRUE(readOnly(edit));
    EXPECT_EQ(documentTitle(edit), "Ecran Texte  ()") << "not the global window";
    EXPECT_EQ(sys::sendMessage(pad.main, wm_Tavik, 3, 0), 0);
    // To the edit window: its line limit, nothing else.
    EXPECT_EQ(sys::sendMessage(edit, wm_Tavik, 1, 0), 5001);
    // The same message to the main window clears the text screen; sent to the edit window it does
    // nothing.
    EXPECT_EQ(sys::sendMessage(edit, wm_Tavik, 2, 0), 0);
    // What it receives is mirrored as it comes.
    sys::sendMessage(edit, sys::EM_REPLACESEL, 0, reinterpret_cast<sys::LParam>("écrit\r\n"));
    EXPECT_EQ(text(edit), "écrit\r\n");
    EXPECT_EQ(sys::sendMessage(pad.main, wm_Tavik, 2, 0), 1);
    EXPECT_EQ(text(edit), "");
    // Titles.
    EXPECT_EQ(titleMessage(pad.main, "Calculs"), 0);
    EXPECT_EQ(sys::getWindowText(pad.main), "Calculs");
    titleMessage(pad.main, "C");
    EXPECT_EQ(sys::getWindowText(pad.main), "TavikPad - Ecran Texte  ()") << "under 2 characters";
    titleMessage(pad.main, "ignoré", 3);
    EXPECT_EQ(sys::getWindowText(pad.main), "TavikPad - Ecran Texte  ()");
    // The title is cut to 999 characters before the " ()" of a document without a file is added,
    // so the whole caption is longer than 999.
    titleMessage(edit, std::string(1200, 'x'));
    EXPECT_EQ(text(sys::getParent(edit)), std::string(999, 'x') + " ()");
    EXPECT_EQ(pad.close(), 0);
    // The mirror keeps what arrived although the window was cleared since. The literal is split
    // because "\xA9c" would be read as one longer hex escape.
    EXPECT_EQ(pad.out.str(), "\xC3\xA9" "crit\r\n");
}

TEST(Tavikpad, ReadOnlyTitleAndLogFromTheCommandLine)
{
    writeHostFile(rootPath() + "/drives/c/Docs/a.txt", "ligne 1\r\nligne 2");
    const struct {
        const char* ro;
        bool readOnly;
    } kCases[] = {{"/ro=0", false}, {"-ro=1", true}, {"/RO=x", true}, {"/ro=", true}, {"/on=0", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ro);
        InProcess pad({c.ro, "C:\\\\Docs\\\\a.txt", "/titre=Essai", "/on=0", "/log=C:\\journal.txt", "/stop=3"});
        const std::vector<sys::Hwnd> docs = documents(pad.main);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(text(docs[0]), "ligne 1\r\nligne 2");
        EXPECT_EQ(readOnly(docs[0]), c.readOnly);
        // The path was given with doubled backslashes; the title shows it with single ones.
        EXPECT_EQ(documentTitle(docs[0]), "Essai (C:\\Docs\\a.txt)");
        // EM_REPLACESEL also writes into a read-only edit window, so each of the five runs puts
        // one "+" in the log.
        sys::sendMessage(docs[0], sys::EM_REPLACESEL, 0, reinterpret_cast<sys::LParam>("+"));
        sys::sendMessage(docs[0], sys::EM_SETMODIFY, 0, 0);  // nothing to save at the close
        EXPECT_EQ(pad.close(), 0);
        EXPECT_EQ(pad.out.str(), "") << "the mirror went to the log";
    }
    // Five separate runs leave five signs: the log is added to, not emptied at each start.
    EXPECT_EQ(readHostFile(rootPath() + "/drives/c/journal.txt"), "+++++");
    // A file that does not exist: a new untitled document.
    InProcess pad({"C:\\Docs\\absent.txt"});
    const std::vector<sys::Hwnd> docs = documents(pad.main);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(documentTitle(docs[0]), "Sans titre1");
    EXPECT_FALSE(readOnly(docs[0]));
}

// ------------------------------------------------------- the real program

namespace {

int start(const std::string& commandLine)
{
    const int pid = sys::startCommandLine(commandLine);
    EXPECT_GT(pid, 0) << commandLine;
    return pid;
}

// Asks first and kills only after 30 seconds, so that no window survives to disturb the next test,
// for example by matching its caption.
void end(int pid)
{
    const sys::Hwnd main = DOS::GetMainThreadWindow(pid);
    if (main) sys::postMessage(main, sys::WM_CLOSE, 0, 0);
    if (sys::waitForExit(pid, 30000) != sys::WAIT_OBJECT_0) sys::terminateProcess(pid, 1);
}

}  // namespace

TEST(TavikpadProgram, IdentificationHandOver)
{
    *g_pSpadG = Tavipad(0);
    const int zero = start("tavikpad.exe /ID=0,5,0");
    // Once the program waits for input its start is over, hand-over included, so the shared client
    // can be checked without a race.
    ASSERT_EQ(sys::waitForInputIdle(zero, 30000), sys::WAIT_OBJECT_0);
    EXPECT_EQ(g_pSpadG->m_hWnd, 0u) << "a zero process id does nothing";
    const int global = start("tavikpad.exe /ID=-1,5,0");
    ASSERT_EQ(sys::waitForInputIdle(global, 30000), sys::WAIT_OBJECT_0);
    EXPECT_EQ(g_pSpadG->m_hWnd, DOS::GetMainThreadWindow(global));
    const auto edit = static_cast<sys::Hwnd>(sys::sendMessage(DOS::GetMainThreadWindow(global), wm_Tavik, 1, 0));
    EXPECT_EQ(documentTitle(edit), "Ecran Texte ( *Général* ) ()");
    end(zero);
    end(global);
    *g_pSpadG = Tavipad(0);
}

TEST(TavikpadProgram, ASecondCopyHandsItsCommandLineToTheRunningOne)
{
    writeHostFile(rootPath() + "/drives/c/Docs/note.txt", "contenu");
    const int first = start("tavikpad.exe /fen=Essai");
    ASSERT_EQ(sys::waitForInputIdle(first, 30000), sys::WAIT_OBJECT_0);
    const sys::Hwnd main = DOS::GetMainThreadWindow(first);
    EXPECT_EQ(sys::getWindowText(main), "Essai");
    const int second = start("tavikpad.exe /fen=Essai C:\\Docs\\note.txt /titre=Note /ro=1");
    int code = -1;
    EXPECT_EQ(sys::waitForExit(second, 30000, &code), sys::WAIT_OBJECT_0);
    EXPECT_EQ(code, 0);
    const std::vector<sys::Hwnd> docs = documents(main);
    // The untitled document of the first start comes first and the file handed over second, so the
    // checks below use docs[1].
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(text(docs[1]), "contenu");
    EXPECT_EQ(documentTitle(docs[1]), "Note (C:\\Docs\\note.txt)");
    EXPECT_TRUE(readOnly(docs[1]));
    // Without a matching window, a copy stays and takes that caption.
    const int other = start("tavikpad.exe /fen=Autre");
    ASSERT_EQ(sys::waitForInputIdle(other, 30000), sys::WAIT_OBJECT_0);
    EXPECT_TRUE(sys::processAlive(other));
    EXPECT_EQ(sys::getWindowText(DOS::GetMainThreadWindow(other)), "Autre");
    end(first);
    end(other);
}

TEST(TavikpadProgram, TheGlobalOptionStartsTheGlobalWindowAndEnds)
{
    *g_pSpadG = Tavipad(0);
    const int copy = start("tavikpad.exe /G");
    int code = -1;
    // The wait ends although the global window goes on running, because that window is another
    // process than this copy.
    EXPECT_EQ(sys::waitForExit(copy, 30000, &code), sys::WAIT_OBJECT_0);
    EXPECT_EQ(code, 0);
    // Started through the base library by the copy, which ended.
    EXPECT_NE(g_pSpadG->m_hWnd, 0u);
    EXPECT_GT(g_pSpadG->m_Pid, 0);
    EXPECT_NE(g_pSpadG->m_Pid, copy);
    // Its only starter has ended, so the window ends by itself. Waiting here keeps it from
    // touching the shared client after the reset.
    if (g_pSpadG->m_Pid > 0) sys::waitForExit(g_pSpadG->m_Pid, 30000);
    *g_pSpadG = Tavipad(0);
}

// "$G$" sends the line to the global window, which starts it; the id printed next lets the parent
// compare it with the shared client.
TAVIK_CHILD(printAndLeave)
{
    mprintf("$G$au revoir\n");
    std::printf("%d\n", g_pSpadG->m_Pid);
    return 0;
}

TEST(TavikpadProgram, AWindowStartedForProgramsEndsWithThem)
{
    *g_pSpadG = Tavipad(0);
    int code = -1;
    const std::string out = tavik::test::runChild("printAndLeave", {}, &code);
    EXPECT_EQ(code, 0);
    const int pad = g_pSpadG->m_Pid;
    ASSERT_GT(pad, 0);
    // The window's mirror goes to the output inherited from the child, with the line end the edit
    // window received, and must come before the id printed by the child itself.
    EXPECT_NE(out.find("au revoir\r\n" + std::to_string(pad) + "\n"), std::string::npos)
        << "mirrored on the output it was started with: " << out;
    // No WM_CLOSE is sent: the window has to notice that its only writer has gone.
    EXPECT_EQ(sys::waitForExit(pad, 30000), sys::WAIT_OBJECT_0);
    *g_pSpadG = Tavipad(0);
}

// ------------------------------------------------------- validation

namespace {

sys::LResult fenetreAppelant(sys::Hwnd h, unsigned message, sys::WParam w, sys::LParam l)
{
    if (message == sys::WM_CLOSE) {
        // The 7 proves a polite stop, as a killed process could not return it.
        sys::postQuitMessage(7);
        return 0;
    }
    return sys::defWindowProc(h, message, w, l);
}

}  // namespace

// A caller of the suite: one window, ended by its WM_CLOSE with code 7.
TAVIK_CHILD(appelant)
{
    sys::registerClass("Appelant", fenetreAppelant);
    sys::createWindow("Appelant", "appelant", sys::WS_VISIBLE, {0, 0, 50, 50});
    sys::Msg m;
    const auto fin = Clock::now() + std::chrono::seconds(60);
    // The limit ends this process even if the test that started it has failed; the short
    // waitMessage lets the loop look at the clock.
    while (Clock::now() < fin) {
        while (sys::peekMessage(m)) {
            if (m.message == sys::WM_QUIT) return static_cast<int>(m.wParam);
            sys::dispatchMessage(m);
        }
        sys::waitMessage(100);
    }
    return 1;
}

TEST(Tavikpad, ValidationWithoutChangesStopsTheCallerOnceAndSavesNothing)
{
    writeHostFile(rootPath() + "/drives/c/Docs/v.txt", "texte");
    const pid_t appelant = tavik::test::startChild("appelant");
    ASSERT_GT(appelant, 0);
    // The caller must have its window before the command is sent, otherwise there would be nothing
    // to receive the WM_CLOSE.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!DOS::GetMainThreadWindow(appelant) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    InProcess pad({"/Stop=" + std::to_string(appelant), "C:\\\\Docs\\\\v.txt"});
    ASSERT_EQ(documents(pad.main).size(), 1u);
    sys::sendMessage(pad.main, sys::WM_COMMAND, 32786, 0);
    EXPECT_EQ(tavik::test::waitChild(appelant, 20000), 7);  // asked, not killed
    // The caller has already exited, so the repeated command has no process to stop; it must pass
    // without harm and leave the file unchanged.
    sys::sendMessage(pad.main, sys::WM_COMMAND, 32786, 0);  // once only
    EXPECT_EQ(readHostFile(rootPath() + "/drives/c/Docs/v.txt"), "texte");
    EXPECT_EQ(pad.close(), 0);
}

TEST(Tavikpad, StopOfAProcessOutsideTheSuiteIsRefused)
{
    // Another root: not one of ours.
    const pid_t autre = tavik::test::startProgram({"/usr/bin/env", "TAVIK_ROOT=/nonexistent-root", "sleep", "30"});
    ASSERT_GT(autre, 0);
    // Until env has set the variable and started sleep, the process still has the environment it
    // was launched with, so the command must not come too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writeHostFile(rootPath() + "/drives/c/Docs/w.txt", "texte");
    InProcess pad({"/Stop=" + std::to_string(autre), "C:\\\\Docs\\\\w.txt"});
    sys::sendMessage(pad.main, sys::WM_COMMAND, 32786, 0);
    EXPECT_TRUE(sys::processAlive(autre));
    EXPECT_EQ(pad.close(), 0);
    ::kill(autre, SIGKILL);
    tavik::test::waitChild(autre, 10000);
}

TEST(Tavikpad, FourMebibytesLoadWithoutAskingOneMoreAsksAndNoOpensNothing)
{
    // 4194304 is 4 x 1024 x 1024, the largest size loaded without a question; the second file is
    // one byte over.
    writeHostFile(rootPath() + "/drives/c/Docs/juste.txt", std::string(4194304, 'a'));
    writeHostFile(rootPath() + "/drives/c/Docs/trop.txt", std::string(4194305, 'b'));
    {
        InProcess pad({"C:\\\\Docs\\\\juste.txt"});
        const std::vector<sys::Hwnd> docs = documents(pad.main);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(sys::sendMessage(docs[0], sys::WM_GETTEXTLENGTH, 0, 0), 4194304);
        EXPECT_EQ(pad.close(), 0);
    }
    // The question's default answer is "Non" (a batch run takes it).
    InProcess pad({"C:\\\\Docs\\\\trop.txt"});
    // Holds whether the refusal leaves no document or an empty untitled one; what must not appear
    // is the file's title or text.
    for (sys::Hwnd d : documents(pad.main)) {
        EXPECT_NE(documentTitle(d).find("Sans titre"), std::string::npos) << documentTitle(d);
        EXPECT_EQ(sys::sendMessage(d, sys::WM_GETTEXTLENGTH, 0, 0), 0);
    }
    EXPECT_EQ(pad.close(), 0);
}

TEST(Tavikpad, HeaderAndFooterInThePdfReadByPdftotext)
{
    // The footer holds "&p" twice: only the first is the page.
    const std::string ini = tavikpad::CReglages::fichier();
    // The folder is taken from the path up to its last backslash and made first, so that the
    // settings can be written before any pad has run.
    sys::createDirectories(ini.substr(0, ini.rfind('\\')));
    ASSERT_TRUE(sys::writeProfileString("PageSetup", "Header", "P:&p le %c &t", ini)) << ini << " " << errno;
    ASSERT_TRUE(sys::writeProfileString("PageSetup", "Footer", "bas &p / &p", ini));
    ASSERT_TRUE(sys::writeProfileString("PageSetup", "Version", "1", ini));  // not a first start
    std::string texte;
    // 150 lines are enough to need a second page, which the checks on page numbers rely on.
    for (int i = 1; i <= 150; ++i) texte += "ligne " + std::to_string(i) + "\r\n";
    writeHostFile(rootPath() + "/drives/c/Docs/long.txt", texte);
    {
        InProcess pad({"C:\\\\Docs\\\\long.txt"});
        ASSERT_EQ(documents(pad.main).size(), 1u);
        sys::sendMessage(pad.main, sys::WM_COMMAND, 57607, 0);
        EXPECT_EQ(pad.close(), 0);
    }
    const std::string dossier = sys::hostPath(ui::printFolder());
    std::string pdf;
    for (const std::string& n : tavik::test::listHostDir(dossier))
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pdf") == 0) pdf = dossier + "/" + n;
    ASSERT_FALSE(pdf.empty()) << dossier;
    int rc = -1;
    const std::string lu = tavik::test::runProgram({"/usr/bin/pdftotext", "-layout", pdf, "-"}, &rc, 60000);
    ASSERT_EQ(rc, 0) << lu;
    // The date is matched by its shape, because the header takes the clock at printing time.
    EXPECT_TRUE(std::regex_search(lu, std::regex(R"(P:1 le \d\d/\d\d/\d{4} \d\d:\d\d:\d\d long\.txt)"))) << lu;
    EXPECT_TRUE(std::regex_search(lu, std::regex(R"(P:2 le )"))) << lu;
    EXPECT_NE(lu.find("bas 1 / &p"), std::string::npos) << lu;
    EXPECT_NE(lu.find("bas 2 / &p"), std::string::npos) << lu;
    EXPECT_NE(lu.find("ligne 150"), std::string::npos);
}

TEST(Tavikpad, WordWrapRecreatesTheControlKeepingTextSelectionAndModified)
{
    writeHostFile(rootPath() + "/drives/c/Docs/ww.txt", "une ligne\tavec tab\r\nseconde");
    InProcess pad({"C:\\\\Docs\\\\ww.txt"});
    std::vector<sys::Hwnd> docs = documents(pad.main);
    ASSERT_EQ(docs.size(), 1u);
    const sys::Hwnd avant = docs[0];
    // A missing horizontal scroll bar means that lines are wrapped. The starting state is read and
    // not assumed, and two turns must lead back to it.
    const bool enveloppe = (sys::getWindowStyle(avant) & sys::WS_HSCROLL) == 0;
    sys::sendMessage(avant, sys::EM_SETSEL, 3, 7);
    sys::sendMessage(avant, sys::EM_SETMODIFY, 1, 0);
    for (int tour = 0; tour < 2; ++tour) {
        sys::sendMessage(pad.main, sys::WM_COMMAND, 1006, 0);
        // The command replaces the edit window, so the old handle is no longer valid and the list
        // is read again.
        docs = documents(pad.main);
        ASSERT_EQ(docs.size(), 1u);
        const bool maintenant = (sys::getWindowStyle(docs[0]) & sys::WS_HSCROLL) == 0;
        EXPECT_EQ(maintenant, tour == 0 ? !enveloppe : enveloppe);
        // No line break added for display may remain in the text after either turn.
        EXPECT_EQ(text(docs[0]), "une ligne\tavec tab\r\nseconde");
        std::uint32_t a = 0, b = 0;
        sys::sendMessage(docs[0], sys::EM_GETSEL, reinterpret_cast<sys::WParam>(&a), reinterpret_cast<sys::LParam>(&b));
        EXPECT_EQ(a, 3u);
        EXPECT_EQ(b, 7u);
        EXPECT_NE(sys::sendMessage(docs[0], sys::EM_GETMODIFY, 0, 0), 0);
    }
    sys::sendMessage(docs[0], sys::EM_SETMODIFY, 0, 0);
    EXPECT_EQ(pad.close(), 0);
}

namespace {
// A nonzero answer tells the pad that the process accepted the hand-over.
sys::LResult repondTavik(int, unsigned, sys::WParam, sys::LParam) { return 1; }
}  // namespace

TEST(Tavikpad, ActivatingACallersWindowBringsTheCallerBehindIt)
{
    // This process stands for the caller: it answers the hand-over.
    sys::setProcessMessageHandler(wm_Tavik, repondTavik);
    sys::registerClass("Appelant2", sys::defWindowProc);
    const sys::Hwnd appelant = sys::createWindow("Appelant2", "appelant", sys::WS_VISIBLE, {0, 0, 50, 50});
    const sys::Hwnd global = sys::createWindow("Appelant2", "global", sys::WS_VISIBLE, {0, 0, 50, 50});
    *g_pSpadG = Tavipad(0);
    g_pSpadG->m_hWnd = static_cast<std::uint32_t>(global);
    // With this process's own id the identification comes back to the handler set above, and the
    // third value names the window to bring along.
    InProcess pad({"/ID=" + std::to_string(sys::getCurrentProcessId()) + ",5," + std::to_string(appelant), "/on=0"});
    sys::setForegroundWindow(global);
    sys::sendMessage(pad.main, sys::WM_ACTIVATE, 1, 0);
    EXPECT_EQ(sys::getForegroundWindow(), pad.main);
    // The list runs from the top window down. The global window was in front before, so the caller
    // in second place shows that it was raised past it.
    const std::vector<sys::Hwnd> ordre = sys::enumWindows();
    ASSERT_GE(ordre.size(), 2u);
    EXPECT_EQ(ordre[0], pad.main);
    EXPECT_EQ(ordre[1], appelant);
    EXPECT_EQ(pad.close(), 0);
    *g_pSpadG = Tavipad(0);
}

TEST(Tavikpad, TwoCharacterCaptionsAreKept)
{
    InProcess pad;
    titleMessage(pad.main, "AB");
    EXPECT_EQ(sys::getWindowText(pad.main), "AB");
    // One character is refused where two were kept, which fixes the minimum length at 2.
    titleMessage(pad.main, "Z");
    EXPECT_NE(sys::getWindowText(pad.main), "Z");
    EXPECT_EQ(pad.close(), 0);
}

// ------------------------------------------------------- coordinates typed into the CAD host

TEST(TavikpadProgram, FiveSelectedLinesTypeTheirThreePointsIntoTheHostsLine)
{
    // Five lines: two without two numbers send nothing.
    writeHostFile(rootPath() + "/drives/c/Docs/points.txt",
                  "Station X=100.5 Y=200.25\r\ntitre sans nombres\r\nX,Y,Z: 10,20,30\r\nune seule 42\r\n"
                  "P3 X=-5 Y=7.5 Z=2\r\n");
    // The two files keep the processes in step: the host creates the first when it is ready for
    // points, and this test creates the second once they are typed. The host's loop is also
    // bounded by a count, so it ends if the second never comes.
    const std::string debut = rootPath() + "/ligne.debut", fin = rootPath() + "/ligne.fin";
    const std::string dxf = rootPath() + "/ligne.dxf";
    // The host waits at LINE's first prompt, in LISP (which serves the
    // messages between its steps), until the text window has typed; the
    // first typed point answers that LISP's getpoint, the next ones the
    // command's own prompts; the script's empty line ends the command.
    const std::string script =
        "LINE\n(progn (close (open \"Z:" + debut + "\" \"w\")) (setq i 0) (while (and (not (findfile \"Z:" + fin +
        "\")) (< i 4000000)) (setq i (1+ i))) (getpoint))\n\n";
    writeHostFile(rootPath() + "/ligne.scr", script);
    int fd = -1;
    const pid_t hote = tavik::test::startProgram(
        {CADCONSOLE, "-s", "Z:" + rootPath() + "/ligne.scr", "-l", WYN_PLUGIN, "-o", "Z:" + dxf}, &fd);
    ASSERT_GT(hote, 0);
    const auto limite = Clock::now() + std::chrono::seconds(60);
    while (!sys::fileExists("Z:" + debut) && Clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        InProcess pad({"C:\\\\Docs\\\\points.txt"});
        const std::vector<sys::Hwnd> docs = documents(pad.main);
        ASSERT_EQ(docs.size(), 1u);
        sys::sendMessage(docs[0], sys::EM_SETSEL, 0, sys::sendMessage(docs[0], sys::WM_GETTEXTLENGTH, 0, 0));
        sys::sendMessage(pad.main, sys::WM_COMMAND, 32788, 0);
        // sendMessage has returned, so the typing is done; written earlier, this file would
        // release the host before its points arrive.
        writeHostFile(fin, "");
        EXPECT_EQ(pad.close(), 0);
    }
    const int rc = tavik::test::waitChild(hote, 120000);
    const std::string sortie = tavik::test::readCaptured(fd);
    ASSERT_EQ(rc, 0) << sortie;
    int prc = -1;
    const std::string lu = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import ezdxf, sys\n"
         "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('LINE'):\n"
         "    print(' '.join('%g,%g,%g' % tuple(p) for p in (e.dxf.start, e.dxf.end)))\n",
         dxf},
        &prc);
    ASSERT_EQ(prc, 0) << lu;
    // Three points make two joined lines. The first has no Z and gets 0, and "P3 X=-5 Y=7.5 Z=2"
    // gives -5,7.5,2, so the 3 of the label is not taken for a coordinate.
    EXPECT_EQ(lu, "100.5,200.25,0 10,20,30\n10,20,30 -5,7.5,2\n") << sortie;
}
