// SZOOMC inside LINE, the Return hook of SRETOK on a test command's dialog
// that types Return into itself as the keyboard would (a window of a
// second process in front is never clicked), and SFICHEXE's opening
// recorded by the platform's document log.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/messages.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"

namespace {

using wyntest::console;

TEST(Curseur, ZoomInsideLineKeepsLineRunning)
{
    const std::string lecture = "(setq c (getvar \"VIEWCTR\") e (entget (ssname (ssget \"X\" '((0 . \"LINE\"))) 0)))\n"
                                "(tag \"C\" (list (car c) (cadr c)))\n"
                                "(tag \"L\" (list (cdr (assoc 10 e)) (cdr (assoc 11 e))))\n";
    // The input point filter's last point (5,5): the view centred there.
    const std::string out = console(wyntest::kTag + "(tstfiltre)\nLINE\n5,5\n'SZOOMC\n20,20\n\n" + lecture);
    EXPECT_EQ(wyntest::tag(out, "C"), "(5.0 5.0)") << out;
    EXPECT_EQ(wyntest::tag(out, "L"), "((5.0 5.0 0.0) (20.0 20.0 0.0))") << out;
    // Without a filter the next event is read: a key ends without zooming.
    const std::string touche = console(wyntest::kTag + "LINE\n5,5\n'SZOOMC\nx\n20,20\n\n" + lecture);
    EXPECT_EQ(wyntest::tag(touche, "C"), "(0.0 0.0)") << touche;
    EXPECT_EQ(wyntest::tag(touche, "L"), "((5.0 5.0 0.0) (20.0 20.0 0.0))") << touche;
}

// A window of this child process with a button of id 1, its handle on
// the first line; exits 3 when the button was clicked, 0 when closed.
TAVIK_CHILD(fenetreDevant)
{
    class Fenetre : public ui::Dialog {
    public:
        Fenetre()
            : ui::Dialog(ui::dialogTemplate(0, "Autre", 100, 40, ui::kModalDialogStyle | ui::WS_VISIBLE,
                                            {ui::pushButton(1, "OK", 5, 5, 50, 14)}))
        {
        }
        void onOK() override { clique = true; }
        void onCancel() override { fini = true; }
        bool clique = false, fini = false;
    } f;
    if (!f.createModeless(0, true)) return 5;
    std::printf("%u\n", f.hwnd());
    std::fflush(stdout);
    sys::Msg m;
    for (int i = 0; i < 1200 && !f.fini; ++i) {
        sys::waitMessage(50);
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
    }
    return f.clique ? 3 : 0;
}

// The test command's dialog types Return into its multiline edit, then
// cancels itself: OK pressed by the hook ends it with 1 before that.
TEST(Curseur, ReturnPressesOkDuringTheNextCommandOnly)
{
    // A second SRETOK installs nothing more; the command after them is
    // the next one. Once it has ended, Return is Return again.
    const std::string out = console("SRETOK\nSRETOK\nTSTDIALOGUE\nTSTDIALOGUE\n");
    EXPECT_EQ(wyntest::occurrences(out, "DIALOGUE 1 []"), 1) << out;
    EXPECT_EQ(wyntest::occurrences(out, "DIALOGUE 2 [|]"), 1) << out;
    EXPECT_LT(out.find("DIALOGUE 1 []"), out.find("DIALOGUE 2 [|]")) << out;
    // Another process's window in front: never clicked, and Return stays
    // in the edit.
    int fd = -1;
    const pid_t fils = tavik::test::startChild("fenetreDevant", {}, &fd);
    ASSERT_GT(fils, 0);
    const std::string ligne = tavik::test::readLine(fd);
    const sys::Hwnd autre = static_cast<sys::Hwnd>(std::stoul(ligne.empty() ? "0" : ligne));
    ASSERT_NE(autre, 0u) << ligne;
    const std::string devant =
        console("SRETOK\n(setq tstdevant " + std::to_string(autre) + ")\nTSTDIALOGUE\n");
    EXPECT_NE(devant.find("DIALOGUE 2 [|]"), std::string::npos) << devant;
    sys::postMessage(autre, ui::WM_CLOSE, 0, 0);
    EXPECT_EQ(tavik::test::waitChild(fils, 30000), 0);
    tavik::test::readCaptured(fd);
}

TEST(Curseur, FileOpenedByItsTypeOrTheMessage)
{
    ASSERT_TRUE(sys::createDirectories("C:\\DOCS"));
    ASSERT_TRUE(sys::replaceFile("C:\\DOCS\\plan_à_voir.pdf", "%PDF"));
    const std::optional<std::string> chemin = sys::getEnv("PATH");
    sys::setEnv("PATH", "/nonexistent");  // no xdg-open: the opening is recorded
    const std::string out = console("SFICHEXE\nC:\\DOCS\\plan_à_voir.pdf\nSFICHEXE\n\n");
    sys::setEnv("PATH", chemin ? chemin->c_str() : nullptr);
    EXPECT_NE(out.find("Vous devez avoir un FICHIER de REMEMBREMENT en ligne pour que cette fonction soit VALIDE"),
              std::string::npos)
        << out;
    const std::string log = sys::fromUtf8(tavik::test::readHostFile(tavik::test::rootPath() + "/trace/documents.log"));
    EXPECT_NE(log.find("C:\\DOCS\\plan_à_voir.pdf"), std::string::npos) << log << out;
}

}  // namespace
