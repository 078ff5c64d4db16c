// The console host: plug-ins, scripts answering prompts, LISP, trans and
// system variables.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <dlfcn.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/console/Console.h"
#include "platform/cad/tests/ConsoleRun.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

using cadtest::console;
using cadtest::ConsoleRun;

// Entities of the model space of a drawing file (a host path), read back.
size_t modelSpaceEntities(const std::string& hostFile)
{
    cad::Database db(false);
    if (db.readDxf("Z:" + hostFile) != cad::eOk) return 0;
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
    return ms ? ms->entityIds().size() : 0;
}

TEST(CadConsole, PluginReceivesMessagesAndServesCommandsAndFunctions)
{
    const ConsoleRun r = console(
        "(tstecho 1 70000 2.5 \"é\" '(1 2) '(1.0 2.0) '(1.0 2.0 3.0) '(8 . \"0\") nil T)\n"
        "(tstsum 1 2 3.5)\n"
        "TSTCMD 42 3,4 O\n"
        "(arxunload \"" TEST_PLUGIN_WIN "\")\n"
        "(tstecho 1)\n"
        "TSTCMD\n",
        {"-k", "-l", TEST_PLUGIN});
    SCOPED_TRACE(r.out);
    // Messages in order: initialise, load drawing, the calls, unload.
    const size_t init = r.out.find("MSG 1"), load = r.out.find("MSG 3"), call = r.out.find("MSG 5"),
                 unload = r.out.find("MSG 2");
    ASSERT_NE(init, std::string::npos);
    EXPECT_LT(init, load);
    EXPECT_LT(load, call);
    EXPECT_LT(call, unload);
    EXPECT_NE(r.out.find("ARGS short:1 long:70000 real:2.500 str:\xc3\xa9 ( short:1 short:2 ) point2:1.0,2.0,0.0 "
                         "point3:1.0,2.0,3.0 ( short:8 . str:0 ) nil T"),
              std::string::npos);
    EXPECT_NE(r.out.find("(1 70000 2.5 \"\xc3\xa9\" (1 2) (1.0 2.0) (1.0 2.0 3.0) (8 . \"0\") nil T)"), std::string::npos);
    EXPECT_NE(r.out.find("\n6.5"), std::string::npos);
    EXPECT_NE(r.out.find("TSTCMD 42 3.0,4.0 Yes"), std::string::npos);
    // Unloaded: the function and the command are gone.
    EXPECT_NE(r.out.find("ligne 5 : ; erreur : fonction incorrecte"), std::string::npos);
    EXPECT_NE(r.out.find("ligne 6 : commande inconnue \"TSTCMD\""), std::string::npos);
    EXPECT_EQ(r.status, 1);
}

// The streams are the caller's: a print after the run (a module's session
// answering late) reaches none of them.
TEST(CadConsole, NothingReachesTheCallersStreamsAfterTheRun)
{
    const std::string path = rootPath() + "/dedans.scr";
    writeHostFile(path, "(princ \"dedans\")\n");
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole({"-s", path, "-k"}, in, out, err);
    ASSERT_NE(out.str().find("dedans"), std::string::npos) << out.str() << err.str();
    const std::string avant = out.str() + err.str();
    cad::printText(u"apr\u00e8s");
    EXPECT_EQ(out.str() + err.str(), avant);
}

TEST(CadConsole, ScriptsAnswerEveryPromptKind)
{
    const ConsoleRun r = console(
        "(setq i (getint \"\\nEntier : \"))\n12\n"
        "(setq x (getreal))\n-2.5\n"
        "(setq d (getdist '(0 0)))\n3,4\n"
        "(setq a (getangle))\n90\n"
        "(setq o (getorient))\n0,0 0,1\n"
        "(setq p (getpoint))\n10,20\n"
        "(setq q (getpoint))\n@5<90\n"
        "(setq c (getcorner p))\n@1,1\n"
        "(setq s (getstring T))\nDeux mots\n"
        "(initget 1 \"Oui Non _Yes No\")(setq k (getkword \"\\n[Oui/Non] : \"))\nn\n"
        "(setq e (getint))\n\n"
        "(initget 6)(setq z (getint))\n0\n"
        "(setq w (getint))\n\x1b\n"
        "(list i x d (angtos a 0 0) (angtos o 0 0) p q c s k e w)\n",
        {"-k"});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("(12 -2.5 5.0 \"90\" \"90\" (10.0 20.0 0.0) (10.0 25.0 0.0) (11.0 26.0 0.0) \"Deux mots\" "
                         "\"No\" nil nil)"),
              std::string::npos);
    // A refused answer in a script fails with its line; Escape cancels.
    EXPECT_NE(r.out.find("ligne 24 : la valeur doit \xc3\xaatre non nulle"), std::string::npos);
    EXPECT_NE(r.out.find("*Annuler*"), std::string::npos);
}

TEST(CadConsole, StringSentFromACommandRunsAfterIt)
{
    const ConsoleRun r = console("TSTSEND\n(princ \"ensuite\")\n", {"-l", TEST_PLUGIN});
    SCOPED_TRACE(r.out);
    const size_t during = r.out.find("pendant"), after = r.out.find("apres"), next = r.out.find("ensuite");
    ASSERT_NE(after, std::string::npos);
    EXPECT_LT(during, after);
    EXPECT_LT(after, next);
    EXPECT_EQ(r.status, 0);
}

TEST(CadConsole, BadLinesFailWithTheirLineAndLeaveTheDrawingUnchanged)
{
    const std::string out = rootPath() + "/out.dxf";
    // Stops at the first failure.
    ConsoleRun r = console("(setq a 1)\nTSTBAD abc\n(setq a 2)\n", {"-l", TEST_PLUGIN});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Erreur dans \"test.scr\" ligne 2 : \"abc\" n'est pas un entier"), std::string::npos) << r.out;
    ASSERT_EQ(r.out.find("Erreur dans \"test.scr\" ligne 3"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("(setq a 2)"), std::string::npos) << r.out;
    // Goes on with -k; the failed command's line is undone.
    r = console("NOSUCH\n(car 1)\nTSTBAD x\n(setq n (sslength (ssget \"X\")))\nTSTBAD 3\n(princ (sslength (ssget \"X\")))\n",
                {"-k", "-l", TEST_PLUGIN, "-o", out});
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ligne 1 : commande inconnue \"NOSUCH\""), std::string::npos);
    EXPECT_NE(r.out.find("ligne 2 : ; erreur : type d'argument incorrect"), std::string::npos);
    EXPECT_NE(r.out.find("ligne 4 : ; erreur"), std::string::npos);  // no entity: ssget gives nil
    EXPECT_NE(r.out.find("\n1"), std::string::npos);
    // One line: the failed command's was undone; nothing of the first run's
    // script is left to run in the second.
    EXPECT_NE(r.out.find("(princ (sslength (ssget \"X\")))1"), std::string::npos);
    EXPECT_EQ(r.out.find("(setq a 2)"), std::string::npos);
    EXPECT_EQ(modelSpaceEntities(out), 1u);
}

// Unloading a module that registered an idle callback really unloads it.
TEST(CadHost, UnloadReleasesTheModule)
{
    cad::newDocument();
    std::u16string said;
    cad::setOutputSink([&](std::u16string_view t) { said += t; });
    ASSERT_EQ(cad::loadModule(TEST_PLUGIN_WIN), cad::RTNORM);
    cad::runIdle();
    EXPECT_NE(said.find(u"IDLE"), std::u16string::npos);
    ASSERT_EQ(cad::unloadModule(TEST_PLUGIN_WIN), cad::RTNORM);
    void* still = dlopen(TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still) dlclose(still);
    said.clear();
    cad::runIdle();
    EXPECT_EQ(said.find(u"IDLE"), std::u16string::npos);
    cad::setOutputSink(nullptr);
    cad::shutdownHost();
}

// Selection in a layout skips what is frozen in the current viewport (CVPORT).
TEST(CadHost, FrozenInTheCurrentViewport)
{
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    cad::ObjectId layer;
    {
        cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Write);
        auto* l = new cad::LayerTableRecord();
        l->setName(u"GELE3");
        t->add(layer, l);
    }
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
        auto* line = new cad::Line({0, 0, 0}, {10, 10, 0});
        line->setLayer(layer);
        ms->appendEntity(line);
        cad::ObjectPtr<cad::BlockTableRecord> ps(db->paperSpaceId(), cad::OpenMode::Write);
        for (int n : {2, 3}) {
            auto* vp = new cad::Viewport();
            vp->setNumber(n);
            vp->setCenterPoint({100.0 * n, 100, 0});
            vp->setSize(80, 80);
            vp->setViewCenter({5, 5, 0});
            vp->setViewHeight(20);
            if (n == 3) vp->freezeLayersInViewport({layer});
            ps->appendEntity(vp);
        }
    }
    ASSERT_TRUE(cad::setVarInt(u"TILEMODE", 0));
    const cad::Point3 a{-1, -1, 0}, b{11, 11, 0};
    for (int cv : {2, 3}) {
        ASSERT_TRUE(cad::setVarInt(u"CVPORT", cv));
        cad::AdsName ss;
        const int rc = cad::ssGet(u"C", &a, &b, nullptr, nullptr, ss);
        EXPECT_EQ(rc, cv == 2 ? cad::RTNORM : cad::RTERROR) << "CVPORT " << cv;
        if (rc == cad::RTNORM) cad::ssFree(ss);
    }
    cad::shutdownHost();
}

// Reads the terminal until the text appears; false when the program ends
// or 20 s pass first.
bool readUntil(int fd, std::string& all, const std::string& what, size_t from = 0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (all.find(what, from) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char b[512];
        const ssize_t n = ::read(fd, b, sizeof b);
        if (n <= 0) return false;
        all.append(b, static_cast<size_t>(n));
    }
    return true;
}

void type(int fd, const std::string& s) { ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

// Keys typed while the terminal is still in cooked mode (between a prompt
// and the line editor taking the terminal) arrive otherwise than a user's:
// wait, a bounded time, until the program reads its terminal raw. The
// master side of a pseudo-terminal reports the slave's modes.
void waitRaw(int fd)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    termios t{};
    while (::tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) &&
           std::chrono::steady_clock::now() < end)
        ::usleep(5000);
}

// cadconsole with the test plug-in on a new terminal (an xterm's), without
// a system browser (documents opened are recorded), up to its first prompt
// read raw.
pid_t startTerminal(int& fd, std::string& all)
{
    const pid_t pid = forkpty(&fd, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::setenv("PATH", "/nonexistent", 1);
        ::setenv("TERM", "xterm", 1);
        execl(CADCONSOLE, "cadconsole", "-l", TEST_PLUGIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return pid;
    EXPECT_TRUE(readUntil(fd, all, "Commande : ")) << all;
    waitRaw(fd);
    return pid;
}

// Ends the program as a user would, with Ctrl+D once the prompt is up; it
// must end by itself with status 0.
void endTerminal(int fd, pid_t pid, std::string& all)
{
    waitRaw(fd);
    // A Ctrl+D typed before the line editor has put the terminal in raw
    // mode reaches the editor as a stray character: the line is killed
    // (Ctrl+U) and Ctrl+D typed again, as a user would, until the program
    // ends (killed after 20 s so that the test never hangs).
    int status = -1;
    pid_t done = 0;
    for (int k = 0; k < 20 && done == 0; ++k) {
        type(fd, k ? "\x15\x04" : "\x04");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (done == 0 && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            char b[512];
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::read(fd, b, sizeof b);
                if (n > 0) all.append(b, static_cast<size_t>(n));
            }
            done = ::waitpid(pid, &status, WNOHANG);
        }
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_EQ(done, pid) << all;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << all;
}

// On a terminal, Ctrl+C cancels the prompt and the program goes on; the
// quit key (Ctrl+backslash) presses the abort keys that a plug-in's worker thread watches.
TEST(CadConsole, CtrlCInTheTerminalCancelsTheCommand)
{
    int fd = -1;
    std::string all;
    const pid_t pid = startTerminal(fd, all);
    ASSERT_GE(pid, 0);
    type(fd, "(getint \"\\nEntier : \")\r");
    EXPECT_TRUE(readUntil(fd, all, "\nEntier : ")) << all;
    waitRaw(fd);
    type(fd, "\x03");
    EXPECT_TRUE(readUntil(fd, all, "*Annuler*")) << all;
    waitRaw(fd);
    type(fd, "(strcat \"viv\" \"ant\")\r");
    EXPECT_TRUE(readUntil(fd, all, "\"vivant\"")) << all;
    waitRaw(fd);
    type(fd, "\x1c");
    type(fd, "(strcat \"abandon-\" (if (tstabort) \"oui\" \"non\"))\r");
    EXPECT_TRUE(readUntil(fd, all, "\"abandon-oui\"")) << all;
    // End of input once the next prompt is up, as a user would type it.
    EXPECT_TRUE(readUntil(fd, all, "Commande : ", all.find("\"abandon-oui\""))) << all;
    endTerminal(fd, pid, all);
    EXPECT_EQ(all.find("*Annuler*", all.find("*Annuler*") + 1), std::string::npos) << "one cancel: " << all;
    ::close(fd);
}

// The lines of the log of documents opened (none when it is missing).
size_t documentsOpened(const std::string& log)
{
    std::string text;
    if (!sys::readFile(log, text)) return 0;
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// F1 on a terminal opens the help registered for the command running (the
// page goes to the system browser, recorded where there is none), whichever
// of the terminals' sequences it comes as, and what was typed stays; other
// escape sequences still edit the line. With nothing running there is no
// help to open.
TEST(CadConsole, F1InTheTerminalOpensTheHelpOfTheCommand)
{
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\aide"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\aide\\tstcmd.htm", "<html>tstcmd</html>"));
    ::unlink((tavik::test::rootPath() + "/trace/documents.log").c_str());
    const std::string log = sys::windowsPath(tavik::test::rootPath() + "/trace/documents.log");
    int fd = -1;
    std::string all;
    const pid_t pid = startTerminal(fd, all);
    ASSERT_GE(pid, 0);
    type(fd, "\x1bOP");
    EXPECT_TRUE(readUntil(fd, all, "Aucune aide pour cette fonction.")) << all;
    EXPECT_TRUE(readUntil(fd, all, "Commande : ", all.find("Aucune aide"))) << all;
    waitRaw(fd);
    type(fd, "TSTCMD\r");
    EXPECT_TRUE(readUntil(fd, all, "\nEntier : ")) << all;
    const std::string kF1[] = {"\x1bOP", "\x1b[11~", "\x1b[[A"};
    for (size_t k = 0; k < std::size(kF1); ++k) {
        SCOPED_TRACE(k);
        waitRaw(fd);
        const size_t from = all.size();
        type(fd, (k == 0 ? "4" : "") + kF1[k]);
        EXPECT_TRUE(readUntil(fd, all, "Entier : ", from)) << all;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (documentsOpened(log) < k + 1 && std::chrono::steady_clock::now() < end) ::usleep(10000);
        EXPECT_EQ(documentsOpened(log), k + 1);
    }
    waitRaw(fd);
    type(fd, "2\r");
    EXPECT_TRUE(readUntil(fd, all, "\nPoint : ")) << all;
    waitRaw(fd);
    type(fd, "1,5\x1b[D2\r");  // the cursor one to the left: 1,25
    EXPECT_TRUE(readUntil(fd, all, "\nOui/Non : ")) << all;
    waitRaw(fd);
    type(fd, "O\r");
    EXPECT_TRUE(readUntil(fd, all, "TSTCMD 42 1.0,25.0 Yes")) << all;
    EXPECT_TRUE(readUntil(fd, all, "Commande : ", all.find("TSTCMD 42"))) << all;
    std::string text;
    ASSERT_TRUE(sys::readFile(log, text));
    EXPECT_EQ(text, "C:\\TAVIK_32\\aide\\tstcmd.htm\nC:\\TAVIK_32\\aide\\tstcmd.htm\nC:\\TAVIK_32\\aide\\tstcmd.htm\n");
    endTerminal(fd, pid, all);
    ::close(fd);
}

// Expressions and their printed values.
TEST(CadLisp, ExpressionsAndPrograms)
{
    cad::newDocument();
    const struct {
        const char16_t* expr;
        const char16_t* value;
    } kCases[] = {
        {u"(+ 1 2 3)", u"6"},
        {u"(/ 7 2)", u"3"},
        {u"(/ 7 2.0)", u"3.5"},
        {u"(- 5)", u"-5"},
        {u"(rem 7 3)", u"1"},
        {u"(sqrt 16)", u"4.0"},
        {u"(max 1 2.5)", u"2.5"},
        {u"(list 1 \"a\" 'b nil)", u"(1 \"a\" B nil)"},
        {u"(cons 1 2)", u"(1 . 2)"},
        {u"(assoc 8 '((0 . \"LINE\") (8 . \"0\")))", u"(8 . \"0\")"},
        {u"(reverse '(1 2 3))", u"(3 2 1)"},
        {u"(nth 1 '(a b c))", u"B"},
        {u"(member 2 '(1 2 3))", u"(2 3)"},
        {u"(mapcar '1+ '(1 2))", u"(2 3)"},
        {u"(mapcar (function (lambda (x y) (* x y))) '(1 2) '(3 4))", u"(3 8)"},
        {u"(apply '+ '(1 2))", u"3"},
        {u"(strcat \"a\" \"bc\")", u"\"abc\""},
        {u"(substr \"abcdef\" 2 3)", u"\"bcd\""},
        {u"(strcase \"été\")", u"\"ÉTÉ\""},
        {u"(strcase \"ABC\" T)", u"\"abc\""},
        {u"(atoi \"42x\")", u"42"},
        {u"(atof \"2.5\")", u"2.5"},
        {u"(itoa -3)", u"\"-3\""},
        {u"(rtos 3.14159 2 2)", u"\"3.14\""},
        {u"(rtos 1234.56 1 3)", u"\"1.235E+03\""},
        {u"(angtos (/ pi 2) 0 2)", u"\"90.00\""},
        {u"(angtos (/ pi 2) 2 0)", u"\"100g\""},
        {u"(angtos 0.7854 3 4)", u"\"0.7854r\""},
        {u"(wcmatch \"ABC\" \"A*\")", u"T"},
        {u"(equal '(1 2) '(1 2))", u"T"},
        {u"(eq 'a 'a)", u"T"},
        {u"(= 1 1.0)", u"T"},
        {u"(< 1 2 3)", u"T"},
        {u"(if nil 1 2)", u"2"},
        {u"(cond ((= 1 2) 'a) ((= 1 1) 'b))", u"B"},
        {u"(progn (setq i 0 s 0) (while (< i 4) (setq s (+ s i) i (1+ i))) s)", u"6"},
        {u"(progn (setq s 0) (repeat 3 (setq s (+ s 2))) s)", u"6"},
        {u"(progn (setq s 0) (foreach x '(1 2 3) (setq s (+ s x))) s)", u"6"},
        {u"(and 1 nil)", u"nil"},
        {u"(or nil 2)", u"T"},
        {u"(progn (setq y 5) (defun f (x / y) (setq y (* 2 x)) y) (list (f 3) y))", u"(6 5)"},
        {u"(progn (defun fact (n) (if (< n 2) 1 (* n (fact (1- n))))) (fact 10))", u"3628800"},
        {u"(polar '(0 0 0) (/ pi 2) 2)", u"(1.22465e-16 2.0 0.0)"},
        {u"(distance '(0 0) '(3 4))", u"5.0"},
        {u"(angle '(0 0) '(0 1))", u"1.5708"},
        {u"(inters '(0 0) '(2 2) '(0 2) '(2 0))", u"(1.0 1.0)"},
        {u"(inters '(0 0) '(0.5 0.5) '(0 2) '(2 0) T)", u"nil"},
        {u"(inters '(0 0) '(0.5 0.5) '(0 2) '(2 0) nil)", u"(1.0 1.0)"},
        {u"(getvar \"ACADVER\")", u"\"19.0s\""},
        {u"(type \"a\")", u"STR"},
        {u"(read \"(a . 1)\")", u"(A . 1)"},
    };
    for (const auto& c : kCases) {
        std::u16string value;
        SCOPED_TRACE(sys::fromUtf16(c.expr));
        EXPECT_EQ(cad::evalText(c.expr, false, &value), cad::RTNORM);
        EXPECT_EQ(sys::fromUtf16(value), sys::fromUtf16(c.value));
    }
    // Errors are reported, not thrown.
    EXPECT_EQ(cad::evalText(u"(car 1)"), cad::RTERROR);
    EXPECT_EQ(cad::evalText(u"(/ 1 0)"), cad::RTERROR);
    EXPECT_EQ(cad::evalText(u"(undefined-fn)"), cad::RTERROR);
    EXPECT_EQ(cad::evalText(u"(setq"), cad::RTERROR);
    cad::shutdownHost();
}

// Entities, selections and (command ...) with prompts answered, on a drawing.
TEST(CadLisp, EntitiesSelectionsAndCommands)
{
    cad::newDocument();
    std::u16string v;
    ASSERT_EQ(cad::evalText(u"(entmake '((0 . \"LINE\") (8 . \"A\") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0)))"), cad::RTNORM);
    ASSERT_EQ(cad::evalText(u"(entmake '((0 . \"CIRCLE\") (10 20.0 0.0 0.0) (40 . 2.0)))"), cad::RTNORM);
    EXPECT_EQ(cad::evalText(u"(setq e (entlast)) (cdr (assoc 0 (entget e)))", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"\"CIRCLE\"");
    EXPECT_EQ(cad::evalText(u"(sslength (ssget \"X\" '((0 . \"LINE\"))))", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"1");
    EXPECT_EQ(cad::evalText(u"(sslength (ssget \"W\" '(-1 -1) '(11 1)))", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"1");
    // MOVE through (command): the line goes 5 up.
    EXPECT_EQ(cad::evalText(u"(command \"_.MOVE\" (ssget \"X\" '((0 . \"LINE\"))) \"\" '(0 0) '(0 5))"), cad::RTNORM);
    EXPECT_EQ(cad::evalText(u"(cdr (assoc 10 (entget (ssname (ssget \"X\" '((0 . \"LINE\"))) 0))))", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"(0.0 5.0 0.0)");
    EXPECT_EQ(cad::evalText(u"(entmod (subst '(40 . 3.0) '(40 . 2.0) (entget e))) (cdr (assoc 40 (entget e)))", false, &v),
              cad::RTNORM);
    EXPECT_EQ(v, u"3.0");
    EXPECT_EQ(cad::evalText(u"(cdr (assoc 2 (tblsearch \"LAYER\" \"A\")))", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"\"A\"");
    EXPECT_EQ(cad::evalText(u"(command \"_LAYER\" \"_M\" \"NOUVEAU\" \"\") (getvar \"CLAYER\")", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"\"NOUVEAU\"");
    EXPECT_EQ(cad::evalText(u"(entdel e) (sslength (ssget \"X\"))", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"1");
    // Symbols from C.
    cad::ResBuf* val = nullptr;
    cad::ResBuf* in = cad::rbShort(cad::RTSHORT, 7);
    EXPECT_EQ(cad::putSym(u"depuisc", in), cad::RTNORM);
    cad::relRb(in);
    EXPECT_EQ(cad::evalText(u"(* depuisc 2)", false, &v), cad::RTNORM);
    EXPECT_EQ(v, u"14");
    ASSERT_EQ(cad::getSym(u"DEPUISC", &val), cad::RTNORM);
    EXPECT_EQ(val->restype, cad::RTSHORT);
    cad::relRb(val);
    // A LISP function invoked by name.
    cad::evalText(u"(defun double (x) (* 2 x))");
    cad::ResBuf* call = cad::rbAppend(cad::newRbString(cad::RTSTR, u"DOUBLE"), cad::rbReal(cad::RTREAL, 1.5));
    cad::ResBuf* result = nullptr;
    EXPECT_EQ(cad::invoke(call, &result), cad::RTNORM);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->resval.rreal, 3.0);
    cad::relRb(call);
    cad::relRb(result);
    cad::shutdownHost();
}

// trans between every pair on a UCS turned 30° about Z and moved, and a view
// twisted by 20° looking from (1,1,1) at (10,0,0).
TEST(CadTrans, EveryPairAgainstHandMatrices)
{
    cad::newDocument();
    const double c30 = std::cos(30 * M_PI / 180), s30 = std::sin(30 * M_PI / 180);
    cad::setUcs({100, 50, 5}, {c30, s30, 0}, {-s30, c30, 0});
    cad::ViewState view;
    view.direction = {1, 1, 1};
    view.target = {10, 0, 0};
    view.twist = 20 * M_PI / 180;
    cad::setCurrentView(view);
    const cad::Point3 w{3, -7, 2};
    // UCS by hand: rotate the offset by -30°.
    const cad::Vec3 d = w - cad::Vec3{100, 50, 5};
    const cad::Point3 ucs{d.x * c30 + d.y * s30, -d.x * s30 + d.y * c30, d.z};
    // DCS by hand: Z = (1,1,1)/√3, X by the arbitrary axis rule = (-1,1,0)/√2
    // (|Nx|, |Ny| ≥ 1/64: X = Wz × N), Y = Z × X, then turned by the twist.
    const double r3 = std::sqrt(3.0), r2 = std::sqrt(2.0);
    const cad::Vec3 Z{1 / r3, 1 / r3, 1 / r3}, X{-1 / r2, 1 / r2, 0}, Y = Z.cross(X);
    const cad::Vec3 t = w - cad::Vec3{10, 0, 0};
    const double px = t.dot(X), py = t.dot(Y), pz = t.dot(Z);
    const double ct = std::cos(view.twist), st = std::sin(view.twist);
    const cad::Point3 dcs{px * ct - py * st, px * st + py * ct, pz};
    const cad::Point3 byCode[3] = {w, ucs, dcs};
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to) {
            cad::Point3 r;
            ASSERT_EQ(cad::trans(byCode[from], from, to, false, r), cad::RTNORM);
            EXPECT_NEAR(r.x, byCode[to].x, 1e-9) << from << "->" << to;
            EXPECT_NEAR(r.y, byCode[to].y, 1e-9) << from << "->" << to;
            EXPECT_NEAR(r.z, byCode[to].z, 1e-9) << from << "->" << to;
        }
    // A vector ignores the origins.
    cad::Point3 v;
    cad::trans({1, 0, 0}, 1, 0, true, v);
    EXPECT_NEAR(v.x, c30, 1e-12);
    EXPECT_NEAR(v.y, s30, 1e-12);
    // OCS of normal (0,0,-1): X = (-1,0,0), Y = (0,1,0) by the arbitrary axis rule.
    cad::ResBuf wcs{}, ocs{};
    wcs.restype = cad::RTSHORT;
    ocs.restype = cad::RT3DPOINT;
    ocs.resval.rpoint[2] = -1;
    ASSERT_EQ(cad::trans({1, 2, 3}, &wcs, &ocs, false, v), cad::RTNORM);
    EXPECT_NEAR(v.x, -1, 1e-12);
    EXPECT_NEAR(v.y, 2, 1e-12);
    EXPECT_NEAR(v.z, -3, 1e-12);
    // The paper-space display meets only the display; unknown codes fail.
    EXPECT_EQ(cad::trans(w, 0, 3, false, v), cad::RTERROR);
    EXPECT_EQ(cad::trans(w, 2, 3, false, v), cad::RTNORM);
    EXPECT_EQ(cad::trans(w, 0, 7, false, v), cad::RTERROR);
    cad::shutdownHost();
}

TEST(CadSysVars, RefusalsChangeNothing)
{
    cad::newDocument();
    std::u16string said;
    cad::setOutputSink([&](std::u16string_view t) { said += t; });
    const struct {
        const char16_t* name;
        int16_t type;
        double value;
        const char16_t* message;
    } kRefused[] = {
        {u"ACADVER", cad::RTSTR, 0, u"en lecture seule"},
        {u"CMDNAMES", cad::RTSTR, 0, u"en lecture seule"},
        {u"VIEWSIZE", cad::RTREAL, 5, u"en lecture seule"},
        {u"OSMODE", cad::RTSHORT, -1, u"un entier de 0 à 32767"},
        {u"AUNITS", cad::RTSHORT, 5, u"un entier de 0 à 4"},
        {u"LTSCALE", cad::RTREAL, 0, u"positive"},
        {u"LTSCALE", cad::RTSTR, 0, u"un nombre est attendu"},
        {u"CLAYER", cad::RTSTR, 0, u"n'existe pas"},
        {u"PASUNEVARIABLE", cad::RTSHORT, 1, u"variable inconnue"},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(sys::fromUtf16(c.name));
        cad::ResBuf before{}, after{};
        const bool known = cad::getVar(c.name, &before) == cad::RTNORM;
        cad::ResBuf v{};
        v.restype = c.type;
        std::u16string text = u"INCONNU";
        if (c.type == cad::RTSTR) v.resval.rstring = text.data();
        else if (c.type == cad::RTSHORT) v.resval.rint = static_cast<int16_t>(c.value);
        else v.resval.rreal = c.value;
        said.clear();
        EXPECT_EQ(cad::setVar(c.name, &v), cad::RTERROR);
        EXPECT_NE(said.find(c.message), std::u16string::npos) << sys::fromUtf16(said);
        if (known) {
            ASSERT_EQ(cad::getVar(c.name, &after), cad::RTNORM);
            EXPECT_EQ(before.restype, after.restype);
            if (before.restype == cad::RTSTR) EXPECT_EQ(std::u16string(before.resval.rstring), after.resval.rstring);
            else if (before.restype == cad::RTREAL) EXPECT_EQ(before.resval.rreal, after.resval.rreal);
            else EXPECT_EQ(before.resval.rint, after.resval.rint);
            cad::clearValue(&before);
            cad::clearValue(&after);
        }
    }
    // Accepted values land, per drawing for the header's.
    EXPECT_TRUE(cad::setVarInt(u"USERI1", 42));
    int i = 0;
    EXPECT_TRUE(cad::getVarInt(u"useri1", i));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(cad::workingDatabase()->headerInt("$USERI1"), 42);
    std::u16string s;
    EXPECT_TRUE(cad::getVarString(u"ACADVER", s));
    EXPECT_EQ(s, u"19.0s");
    EXPECT_GE(cad::sysVarNames().size(), 120u);
    cad::setOutputSink(nullptr);
    cad::shutdownHost();
}

TEST(CadHost, WindowsOnTheBusAndTypedInput)
{
    cad::createHostWindows();
    cad::Document* doc = cad::newDocument();
    ASSERT_NE(doc, nullptr);
    const auto main = static_cast<sys::Hwnd>(cad::mainWindow());
    EXPECT_EQ(sys::getWindowText(main), "cadconsole - [Dessin1.dwg]");
    EXPECT_EQ(sys::findWindow("AfxMDIFrame", ""), main);
    const auto view = static_cast<sys::Hwnd>(cad::documentWindow());
    EXPECT_EQ(sys::getParent(view), main);
    // Characters posted to the view are typed input.
    for (char c : std::string("(setq tape 7)\r")) sys::postMessage(view, sys::WM_CHAR, static_cast<unsigned char>(c), 0);
    cad::setLineReader(nullptr);
    EXPECT_EQ(cad::runInput(true), 0);
    std::u16string v;
    cad::evalText(u"tape", false, &v);
    EXPECT_EQ(v, u"7");
    cad::setStatusBarProgressMeter(u"Calcul", 0, 200);
    cad::setStatusBarProgressMeterPos(50);
    EXPECT_EQ(cad::statusBarText(), u"Calcul 25%");
    cad::restoreStatusBar();
    cad::shutdownHost();
}

}  // namespace

namespace {

TEST(CadConsole, LinesFromPointToPointAndTheChosenObjectsWithoutRepeats)
{
    // Four points give three lines; Enter at the first point none.
    const ConsoleRun r = console(
        "LINE\n0,0\n10,0\n10,5\n0,5\n\nLINE\n\n"
        "(setq l (entget (entlast)))\n(princ (list (cdr (assoc 10 l)) (cdr (assoc 11 l))))\n"
        // Every object twice, then the last one taken out again.
        "(setq s (ssget))\n_ALL\n_ALL\n_R\n_L\n\n(princ (list \"choisis\" (sslength s)))\n");
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("((10.0 5.0 0.0) (0.0 5.0 0.0))"), std::string::npos);
    EXPECT_NE(r.out.find("(choisis 2)"), std::string::npos);
}

}  // namespace

// The dialogs of a run take their input from the steps file of --pilote:
// the colour typed and OK; a dialog left without steps is answered as a
// batch (its default button keeps the colour given); a line that does not
// read stops the run before anything, naming its line.
TEST(CadConsole, DriverFileAnswersTheDialogsOfTheRun)
{
    const std::string pilote = tavik::test::rootPath() + "/pilote.txt";
    tavik::test::writeHostFile(pilote, "' the colour dialog\r\ntype 1001 5\r\nclick 1\r\n");
    cadtest::ConsoleRun r = cadtest::console("(princ (acad_colordlg 7))\n(princ (acad_colordlg 3))\n",
                                             {"--pilote", pilote});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(princ (acad_colordlg 7))5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(princ (acad_colordlg 3))3"), std::string::npos) << r.out;

    tavik::test::writeHostFile(pilote, "type 1001 5\nclique 1\n");
    r = cadtest::console("(princ (acad_colordlg 7))\n", {"--pilote", pilote});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("ligne 2 : clique 1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("acad_colordlg"), std::string::npos) << r.out;

    // A "fenetre" section waits for PILOTE: the colour dialog before it
    // keeps its batch answer; PILOTE without a window holding the control
    // says so; a section's line that does not read stops the run too.
    tavik::test::writeHostFile(pilote, "fenetre 4242\nclick 1\n");
    r = cadtest::console("(princ (acad_colordlg 3))\nPILOTE\nPILOTE\n", {"--pilote", pilote});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(princ (acad_colordlg 3))3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ouverte avec le contr\xc3\xb4le 4242"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PILOTE : plus d'\xc3\xa9tapes dans le pilote"), std::string::npos) << r.out;
    tavik::test::writeHostFile(pilote, "fenetre 4242\nclick 1\ncoche 2 1\n");
    r = cadtest::console("PILOTE\n", {"--pilote", pilote});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("ligne 3 : coche 2 1"), std::string::npos) << r.out;
}

// Fontconfig, under cairo, keeps caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
        pclose(p);
    }
    return out;
}

}  // namespace

// -PLOT from a script: the configuration's paper turned a quarter, the
// window at 1 mm for 0.5 units, the file; pdfinfo reads the page, pdftotext
// the text, and the SVG plot puts a 100-unit line 200 mm long. A scale or a
// configuration that does not read stops the command with nothing written.
TEST(CadConsole, PlotFromTheCommandLine)
{
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\PLOTTERS"));
    for (const char* f : {"PDF", "SVG"})
        ASSERT_TRUE(sys::replaceFile(std::string("C:\\TAVIK_32\\PLOTTERS\\T_") + f + ".PC3",
                                     std::string("[PLOTTER]\r\nFORMAT=") + f +
                                         "\r\nMEDIA=ISO_A3\r\n[MEDIA]\r\nISO_A3=A3,297,420\r\n"));
    const std::string root = tavik::test::rootPath();
    const std::string drawing = "LINE\n0,0\n100,0\n\n(entmake '((0 . \"TEXT\") (10 10.0 20.0 0.0) (40 . 3.0) (1 . \"Cartouche du plan\")))\n";
    auto plot = [&](const char* config, const char* scale, const std::string& file) {
        return std::string("-PLOT\n") + config + "\n\n90\n-10,-10\n190,130\n" + scale + "\n" + sys::windowsPath(file) + "\n";
    };
    cadtest::ConsoleRun r = cadtest::console(drawing + plot("T_PDF", "1=0.5", root + "/plan.pdf") +
                                             plot("T_SVG", "1=0.5", root + "/plan.svg"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(commandOutput("pdfinfo '" + root + "/plan.pdf'").find("Page size:       841.89 x 1190.55 pts (A3)"),
              std::string::npos);
    EXPECT_NE(commandOutput("pdftotext '" + root + "/plan.pdf' -").find("Cartouche du plan"), std::string::npos);
    std::string svg;
    ASSERT_TRUE(sys::readFile(sys::windowsPath(root + "/plan.svg"), svg));
    EXPECT_NE(svg.find("width=\"297.00mm\" height=\"420.00mm\""), std::string::npos);
    // The line, turned with the sheet: its two ends 200 mm apart.
    const std::string python =
        "import re, sys, math\n"
        "s = open(sys.argv[1]).read()\n"
        "g = re.search(r'data-type=\"LINE\".*?d=\"M([-\\d.]+) ([-\\d.]+)L([-\\d.]+) ([-\\d.]+)\"', s, re.S)\n"
        "print('%.2f' % math.dist((float(g[1]), float(g[2])), (float(g[3]), float(g[4]))))\n";
    tavik::test::writeHostFile(root + "/ligne.py", python);
    EXPECT_EQ(commandOutput("/usr/bin/python3 '" + root + "/ligne.py' '" + root + "/plan.svg'"), "200.00\n") << svg.substr(0, 2000);

    r = cadtest::console(drawing + plot("T_PDF", "1=0", root + "/non.pdf"));
    EXPECT_NE(r.out.find("chelle refus"), std::string::npos) << r.out;
    r = cadtest::console(drawing + plot("ABSENT", "1=1", root + "/non.pdf"));
    EXPECT_NE(r.out.find("ABSENT\" illisible"), std::string::npos) << r.out;
    EXPECT_FALSE(sys::fileExists(sys::windowsPath(root + "/non.pdf")));
}
