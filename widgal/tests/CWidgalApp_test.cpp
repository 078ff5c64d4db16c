// The data library's start-up and end across processes, and the help
// dispatcher.
#include <unistd.h>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/fVar.h"
#include "fundal/system/DOS.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/com/Classes.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "testsupport/child.h"
#include "widgal/db/CWidgalApp.h"
#include "widgal/db/Database.h"

TAVIK_CHILD(secondProcess)
{
    std::printf("count=%d codsoc=[%s]\n", WidgalAttachCount(), vfVar.CodSoc);
    Database d;
    std::printf("temp=%s\n", d.CreateDatabase(nullptr));
    return 0;
}

TEST(CWidgalApp, TwoProcessesShareTheCountAndOnlyTheLastCleansUp)
{
    EXPECT_EQ(WidgalAttachCount(), 1);
    EXPECT_TRUE(sys::isDirectory("c:\\temp"));  // made by the first process
    sets_ini("tavik", "general", "L", "CODSOC", "SOC2");
    int code = -1;
    const std::string out = tavik::test::runChild("secondProcess", {}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("count=2 codsoc=[]"), std::string::npos) << out;  // not the first: no company code read
    const size_t at = out.find("temp=");
    ASSERT_NE(at, std::string::npos);
    const std::string temp = out.substr(at + 5, out.find('\n', at) - at - 5);
    EXPECT_TRUE(sys::fileExists(temp)) << temp;  // this process is still there
    EXPECT_EQ(WidgalAttachCount(), 1);
    // This process's own end, as the last one: the temporary database goes.
    Database::m_TempDatabase = temp;
    static CWidgalApp second;  // its destruction would end the help redirection of the process
    second.InitInstance();
    EXPECT_EQ(WidgalAttachCount(), 2);
    second.ExitInstance();
    EXPECT_TRUE(sys::fileExists(temp));
    second.ExitInstance();
    EXPECT_FALSE(sys::fileExists(temp));
    second.InitInstance();  // the library's own end comes later
}

TEST(CWidgalApp, HelpDispatcher)
{
    ASSERT_TRUE(CWidgalApp::RedirectionEnPlace());
    // A help file is the folder of its pages (DOS::AideHtml).
    sys::createDirectories("C:\\AIDE\\aide");
    sys::replaceFile("C:\\AIDE\\aide\\topic1.htm", "<html></html>");
    const auto macro = [](const char* m) { return reinterpret_cast<std::uintptr_t>(m); };
    DOS::Debug = 1;
    const std::string out = tavik::test::consoleOutput([&] {
        EXPECT_EQ(WinHelpA(0, "C:\\AIDE\\aide.chm", HELP_CONTEXT, 5), 1);
        WinHelpA(0, "C:\\AIDE\\aide.chm", HELP_COMMAND, macro("JumpID(\"aide.chm\",\"topic1\")"));
        WinHelpA(0, "X.HLP", HELP_COMMAND, macro("JumpID(\"C:\\\\AIDE\\\\aide.chm\",\"topic1\")"));
        EXPECT_EQ(WinHelpA(0, "aide.chm", HELP_COMMAND, macro("JumpID(\"aide.chm\" \"topic1\")")), 0);
        EXPECT_EQ(WinHelpA(0, "X.HLP", HELP_CONTEXT, 5), 0);  // classic help: no viewer
    });
    EXPECT_TRUE(CWidgalApp::RedirectionEnPlace());  // in force again after the classic help
    EXPECT_NE(out.find("\nLance AideHtml sur fich=C:\\AIDE\\aide.chm ; commande=topic1 "), std::string::npos) << out;
    EXPECT_NE(out.find("\nLance AideHtml sur fich=C:\\AIDE\\aide.chm ; commande=topic1 "
                       "\nLance AideHtml sur fich=C:\\AIDE\\aide.chm ; commande=topic1 "),
              std::string::npos)
        << out;  // the file named in the macro, its doubled backslashes reduced
}

namespace {

std::vector<std::string> g_boites;

int noteBoite(sys::Hwnd, std::string_view text, std::string_view, unsigned)
{
    g_boites.emplace_back(text);
    return sys::IDOK;
}

}  // namespace

TEST(CWidgalApp, RegocxRegistersASuiteServerOnly)
{
    const sys::MessageBoxHandler avant = sys::setMessageBoxHandler(noteBoite);
    const std::string serveur = sys::windowsPath(COMTEST_SERVER);
    ASSERT_TRUE(sys::createDirectories("C:\\Ailleurs"));
    ASSERT_TRUE(sys::copyFile(serveur, "C:\\Ailleurs\\serveur.so", false));
    const struct {
        std::string file;
        int result;
    } kCas[] = {
        {"C:\\Ailleurs\\absent.so", 32},
        {"C:\\Ailleurs\\serveur.so", 32},  // outside the suite's program folders
        {sys::windowsPath(COMTEST_NOREG), -100},
        {serveur, 0},
    };
    for (const auto& c : kCas) {
        g_boites.clear();
        EXPECT_EQ(regocx(c.file.c_str()), c.result) << c.file;
        if (c.result == 32) {
            ASSERT_EQ(g_boites.size(), 1u);
            EXPECT_EQ(g_boites[0], "Probleme de chargement du fichier : " + c.file);
        } else {
            EXPECT_TRUE(g_boites.empty());
        }
    }
    sys::RegKey k;
    EXPECT_EQ(sys::RegKey::open(sys::RegRoot::LocalMachine, "SOFTWARE\\Classes\\Tavik.TestObjet\\CurVer", k), 0);
    com::Ptr<com::Dispatch> o = com::create("Tavik.TestObjet");
    EXPECT_EQ(com::call(o.get(), u"Add", {com::Variant(5)}).whole(), 15);
    sys::setMessageBoxHandler(avant);
}
