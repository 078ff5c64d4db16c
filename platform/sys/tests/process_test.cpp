#include "platform/sys/process.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

using tavik::test::PlatformIni;
using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::runChild;
using tavik::test::writeHostFile;


// The rules of the platform's documentation, with its own examples.
TEST(CommandLine, SplitByThePlatformsRules)
{
    const struct {
        const char* line;
        std::vector<std::string> args;
    } kCases[] = {
        {R"("a b c" d e)", {"a b c", "d", "e"}},
        {R"("ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
        {R"(a\\\b d"e f"g h)", {"a\\\\\\b", "de fg", "h"}},
        {R"(a\\\"b c d)", {"a\\\"b", "c", "d"}},
        {R"(a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
        {"tavikpad.exe /ID=-1,123,65536", {"tavikpad.exe", "/ID=-1,123,65536"}},
        {"  \t ", {}},
        {R"("C:\Program Files\x.exe" "")", {"C:\\Program Files\\x.exe", ""}},
    };
    for (const auto& c : kCases) EXPECT_EQ(sys::splitCommandLine(c.line), c.args) << c.line;
}

TEST(Programs, DefaultsAndTheSettingsSection)
{
    sys::HostProgram p;
    std::string why;
    ASSERT_TRUE(sys::findProgram("C:\\TAVIK_32\\DLL\\TavikPad.EXE", p, why)) << why;
    EXPECT_TRUE(p.suite);
    ASSERT_EQ(p.command.size(), 1u);
    EXPECT_EQ(sys::hostPath(p.command[0]).substr(sys::hostPath(p.command[0]).rfind('/')), "/tavikpad");

    ASSERT_TRUE(sys::findProgram("iexplore.exe", p, why));
    EXPECT_EQ(p.command, std::vector<std::string>{"xdg-open"});
    EXPECT_FALSE(p.suite);
    ASSERT_TRUE(sys::findProgram("Explorer", p, why));
    EXPECT_EQ(p.command, std::vector<std::string>{"xdg-open"});

    ::setenv("VISUAL", "vi -f", 1);
    ASSERT_TRUE(sys::findProgram("NOTEPAD.EXE", p, why));
    EXPECT_EQ(p.command, (std::vector<std::string>{"vi", "-f"}));
    ::unsetenv("VISUAL");
    EXPECT_FALSE(sys::findProgram("notepad.exe", p, why));
    EXPECT_NE(why.find("VISUAL"), std::string::npos) << why;

    ASSERT_TRUE(sys::findProgram("C:\\TAVIK_32\\basic2c\\ACAD.exe", p, why));
    EXPECT_EQ(sys::hostPath(p.command[0]).empty() ? p.command[0] : p.command[0].substr(p.command[0].rfind('\\') + 1),
              "basicrun");

    EXPECT_FALSE(sys::findProgram("inconnu.exe", p, why));
    EXPECT_NE(why.find("'inconnu.exe'"), std::string::npos) << why;
    EXPECT_NE(why.find("[PROGRAMMES]"), std::string::npos) << why;

    PlatformIni ini("[PROGRAMMES]\r\niexplore.exe=\r\nInconnu=\"/opt/mon outil\" -x\r\nnotepad.exe=$EDITEUR\r\n"
                    "tavikpad=/opt/tavik/tavikpad\r\n");
    EXPECT_FALSE(sys::findProgram("iexplore.exe", p, why)) << "an empty value disables it";
    ASSERT_TRUE(sys::findProgram("INCONNU.EXE", p, why));
    EXPECT_EQ(p.command, (std::vector<std::string>{"/opt/mon outil", "-x"}));
    EXPECT_FALSE(p.suite);
    ::setenv("EDITEUR", "nano", 1);
    ASSERT_TRUE(sys::findProgram("notepad.exe", p, why));
    EXPECT_EQ(p.command, std::vector<std::string>{"nano"});
    ASSERT_TRUE(sys::findProgram("tavikpad.exe", p, why));
    EXPECT_EQ(p.command, std::vector<std::string>{"/opt/tavik/tavikpad"});
    EXPECT_TRUE(p.suite) << "one of the suite's programs, wherever it is";
}

TEST(Processes, StartInAFolderWithHostPathsForHostPrograms)
{
    PlatformIni ini("[PROGRAMMES]\r\nshell.exe=/bin/sh -c\r\ncopie.exe=/bin/cp\r\n");
    writeHostFile(rootPath() + "/drives/c/Travail/a.txt", "contenu");
    const int sh = sys::startProcess({"shell.exe", "pwd > ici.txt; exit 7"}, "C:\\Travail");
    ASSERT_GT(sh, 0);
    int code = -1;
    EXPECT_EQ(sys::waitForExit(sh, 30000, &code), sys::WAIT_OBJECT_0);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(readHostFile(rootPath() + "/drives/c/Travail/ici.txt"), rootPath() + "/drives/c/Travail\n");

    const int cp = sys::startCommandLine("copie.exe C:\\Travail\\a.txt \"C:\\Travail\\b c.txt\"");
    ASSERT_GT(cp, 0);
    EXPECT_EQ(sys::waitForExit(cp, 30000, &code), sys::WAIT_OBJECT_0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readHostFile(rootPath() + "/drives/c/Travail/b c.txt"), "contenu");

    EXPECT_EQ(sys::startProcess({"shell.exe", "true"}, "C:\\Absent"), 0);
    EXPECT_EQ(sys::getLastError(), 3);
}

TAVIK_CHILD(startUnknown)
{
    const int pid = sys::startCommandLine("C:\\Outils\\inconnu.exe /x");
    std::printf("%d %d\n", pid, sys::getLastError());
    return 0;
}

TEST(Processes, AnUnknownProgramFailsWithOneLine)
{
    int code = -1;
    const std::string out = runChild("startUnknown", {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("'C:\\Outils\\inconnu.exe' : programme inconnu de la plate-forme"), std::string::npos) << out;
    EXPECT_NE(out.find("0 2\n"), std::string::npos) << out;
}

TEST(Processes, WaitEndAndList)
{
    PlatformIni ini("[PROGRAMMES]\r\ndort.exe=/bin/sleep\r\n");
    const int pid = sys::startProcess({"dort.exe", "60"});
    ASSERT_GT(pid, 0);
    int code = 0;
    EXPECT_EQ(sys::waitForExit(pid, 50, &code), sys::WAIT_TIMEOUT);
    EXPECT_TRUE(sys::processAlive(pid));
    EXPECT_EQ(sys::parentProcessId(pid), sys::getCurrentProcessId());
    bool listed = false;
    for (const sys::ProcessEntry& p : sys::listProcesses())
        if (p.pid == pid) listed = p.name == "sleep" && p.parent == sys::getCurrentProcessId();
    EXPECT_TRUE(listed);
    EXPECT_TRUE(sys::terminateProcess(pid, 12));
    EXPECT_EQ(sys::waitForExit(pid, 30000, &code), sys::WAIT_OBJECT_0);
    EXPECT_EQ(code, 12);
    EXPECT_FALSE(sys::processAlive(pid));
    // Not one of the suite's processes, nor started here.
    EXPECT_FALSE(sys::terminateProcess(1, 0));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_ACCESS_DENIED);
}

TEST(Processes, ADetachedProgramHasASessionOfItsOwnAndNoTerminal)
{
    PlatformIni ini("[PROGRAMMES]\r\nshell.exe=/bin/sh -c\r\n");
    // The session is the sixth field of /proc/<pid>/stat.
    const std::string script =
        "read -r p c s pp g sid rest < /proc/$$/stat; echo $sid > \"$TAVIK_ROOT/sid.txt\"";
    const int pid = sys::startProcess({"shell.exe", script}, {}, sys::START_DETACHED);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sys::waitForExit(pid, 30000), sys::WAIT_OBJECT_0);
    EXPECT_EQ(std::atoi(readHostFile(rootPath() + "/sid.txt").c_str()), pid);
}

TEST(Processes, TheSuitesOwnAreThoseOfTheSameRoot)
{
    EXPECT_TRUE(sys::suiteProcess(sys::getCurrentProcessId()));
    PlatformIni ini("[PROGRAMMES]\r\ndort.exe=/bin/sleep\r\n");
    const int pid = sys::startProcess({"dort.exe", "60"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(sys::suiteProcess(pid)) << "it inherited our root";
    sys::terminateProcess(pid, 0);
    sys::waitForExit(pid, 30000);
    EXPECT_FALSE(sys::suiteProcess(pid));
    EXPECT_FALSE(sys::suiteProcess(1));
    EXPECT_FALSE(sys::suiteProcess(0));
}

TEST(Processes, OpenADocumentByItsType)
{
    const char* path = std::getenv("PATH");
    const std::string before = path ? path : "";
    const std::string without = rootPath() + "/vide";
    writeHostFile(without + "/.keep", "");
    ::setenv("PATH", without.c_str(), 1);
    writeHostFile(rootPath() + "/drives/c/Docs/page.htm", "<p>");
    EXPECT_TRUE(sys::openDocument("C:\\Docs\\page.htm"));
    EXPECT_TRUE(sys::openDocument("C:\\Docs\\PAGE.HTM#ancre"));
    EXPECT_TRUE(sys::openDocument("https://exemple.fr/a b"));
    EXPECT_FALSE(sys::openDocument("C:\\Docs\\absente.htm"));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(sys::openDocument(""));
    ::setenv("PATH", before.c_str(), 1);
    EXPECT_EQ(readHostFile(rootPath() + "/trace/documents.log"),
              "C:\\Docs\\page.htm\nC:\\Docs\\PAGE.HTM#ancre\nhttps://exemple.fr/a b\n");
}

TAVIK_CHILD(boxes)
{
    const struct {
        unsigned type;
        const char* title;
    } kBoxes[] = {
        {sys::MB_OK, ""},
        {sys::MB_OK | sys::MB_ICONERROR, "Erreur"},
        {sys::MB_YESNO | sys::MB_ICONQUESTION, "Question"},
        {sys::MB_YESNOCANCEL | sys::MB_DEFBUTTON2, "Enregistrer"},
        {sys::MB_ABORTRETRYIGNORE | sys::MB_DEFBUTTON3, ""},
        {sys::MB_OKCANCEL | sys::MB_DEFBUTTON4, ""},
    };
    for (const auto& b : kBoxes) {
        const int r = sys::messageBox(0, "Fichier modifié", b.title, b.type);
        std::fprintf(stderr, "=%d\n", r);
    }
    return 0;
}

TEST(MessageBoxes, ABatchRunTakesTheDefaultButtonAndPrintsTheBox)
{
    int code = -1;
    const std::string out = runChild("boxes", {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, sys::toUtf8(
              "Fichier modifié\n=1\n"
              "Erreur : Fichier modifié\n=1\n"
              "Question : Fichier modifié (Oui/Non : Oui)\n=6\n"
              "Enregistrer : Fichier modifié (Oui/Non/Annuler : Non)\n=7\n"
              "Fichier modifié (Abandonner/Réessayer/Ignorer : Ignorer)\n=5\n"
              "Fichier modifié (OK/Annuler : OK)\n=1\n"));
}

namespace {
int answerNo(sys::Hwnd, std::string_view, std::string_view, unsigned)
{
    return sys::IDNO;
}
}  // namespace

TEST(MessageBoxes, TheDialogLayerAnswersThroughTheSeam)
{
    const sys::MessageBoxHandler before = sys::setMessageBoxHandler(answerNo);
    EXPECT_EQ(sys::messageBox(0, "?", "", sys::MB_YESNO), sys::IDNO);
    EXPECT_EQ(sys::setMessageBoxHandler(before), answerNo);
    EXPECT_EQ(sys::defaultAnswer(sys::MB_YESNO | sys::MB_DEFBUTTON2), sys::IDNO);
}
