// The message box with time-out, driven on the dialog layer's clock (no
// real waiting), its button sets, keys and remembered answers.
#include "widgal/dbwidgets/CMessageBoxDialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/registry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"

namespace {

// A button that does not exist gives a marker, which keeps it apart from one with an empty
// caption.
std::string captionOf(CMessageBoxDialog& box, int id)
{
    const HWND h = box.item(id);
    return h ? CWnd(h).text() : "<aucun>";
}

// Joins the captions in the order of Buttons(), so one comparison covers which buttons exist,
// their text and their sequence.
std::string captions(CMessageBoxDialog& box)
{
    std::string out;
    for (const tagMSGBOXBTN& b : box.Buttons()) out += (out.empty() ? "" : "|") + captionOf(box, b.id);
    return out;
}

}  // namespace

TEST(CMessageBoxDialog, ButtonSetsWithTheirDefaultAndEscape)
{
    struct Case {
        unsigned style;
        const char* buttons;
        int enter;   // the answer of Enter
        int escape;  // the answer of Escape, 0 when Escape does nothing
    };
    // The low part of the style picks the set of buttons and the hundreds pick the default: 0x100
    // the second, 0x200 the third, 0x300 the fourth. Thus 1 | 0x100 makes Enter answer 2, the
    // cancel button.
    const std::vector<Case> cases = {
        {0, "&Ok", 1, 1},
        {1, "&Ok|&Annuler", 1, 2},
        {1 | 0x100, "&Ok|&Annuler", 2, 2},
        {1 | 0x300, "&Ok|&Annuler", 1, 2},  // no fourth button: the first stays
        {2, "&Abort|&Retry|&Ignore", 3, 0},
        {3 | MB_OUIPOURTOUS, "&Oui|Oui pour Tous|&Non|&Annuler", 6, 2},
        {4 | MB_OUIPOURTOUS | MB_NONPOURTOUS, "&Oui|Oui pour Tous|&Non|Non pour Tous", 6, 0},
        {4 | 0x200, "&Oui|&Non", 6, 0},  // no third button: the first stays
        {5, "&Retry|&Annuler", 4, 2},
        {6, "&Annuler|&Retry|&Continue", 2, 2},
        {MB_CONTINUEABANDON, "&Continue|&Abort", 11, 0},
        {MB_PASSERANNULER | 0x100, "&Skip|Skip &all|&Annuler", IDPASSERTOUT, 2},
        {MB_IGNORERANNULER | MB_HELP, "&Ignore|Ignore &all|&Annuler|&Aide", 5, 2},
        {12, "&Ok", 1, 1},  // sets 10 to 15 are set 0
    };
    // Two boxes per case, because Enter and Escape each end the box they are tried on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        {
            CMessageBoxDialog box(nullptr, "Continuer ?", "Titre", c.style);
            ui::Driver d;
            // The captions are read from inside the script, since the button windows exist only
            // while the box is running.
            d.call([&] { EXPECT_EQ(captions(box), c.buttons); }).key(ui::VK_RETURN);
            EXPECT_EQ(box.DoModal(), c.enter);
        }
        CMessageBoxDialog box(nullptr, "Continuer ?", "Titre", c.style);
        ui::Driver d;
        d.key(ui::VK_ESCAPE).key(ui::VK_CANCEL).call([&] { EXPECT_EQ(box.ended(), c.escape != 0); });
        // Without an answer for Escape, closing the window must be ignored too. The message is
        // posted, so the short wait gives the loop time to handle it. The script then clicks the
        // last button, as DoModal would otherwise not return.
        if (!c.escape) d.call([&] { box.post(ui::WM_CLOSE); }).wait(1).call([&] { EXPECT_FALSE(box.ended()); }).call([&] { ui::Button(box.item(box.Buttons().back().id)).click(); });
        const std::intptr_t r = box.DoModal();
        EXPECT_EQ(r, c.escape ? c.escape : box.Buttons().back().id);
    }
}

// A box that notes whether its count-down ended it.
struct Minuteur : CMessageBoxDialog {
    using CMessageBoxDialog::CMessageBoxDialog;
    bool parLeMinuteur = false;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // The base class handles the message first; if the box has ended by the time a timer
        // message comes back, the count-down was the cause.
        const LRESULT r = CMessageBoxDialog::windowProc(message, wParam, lParam);
        if (message == ui::WM_TIMER && ended()) parLeMinuteur = true;
        return r;
    }
};

TEST(CMessageBoxDialog, CountDownCaptionsOnTheClockThenTheDefaultAnswers)
{
    Minuteur box(nullptr, "Fermeture automatique", "", 1 | 0x100);
    // Five seconds, with the buttons left usable; a second argument of 1, as in the next test,
    // disables them during the count.
    box.SetTimeout(5, 0);
    ui::Driver d;
    d.call([&] { EXPECT_EQ(captionOf(box, 2), "&Annuler"); })
        .wait(1000)
        .call([&] { EXPECT_EQ(captionOf(box, 2), "&Annuler = 4"); })
        .wait(3000)
        .call([&] {
            // Only the default button carries the count: after 4 of the 5 seconds it shows 1, and
            // the other caption is unchanged. The last second gives the default's answer, 2.
            EXPECT_EQ(captionOf(box, 2), "&Annuler = 1");
            EXPECT_EQ(captionOf(box, 1), "&Ok");
            EXPECT_FALSE(box.ended());
        })
        .wait(1000);
    EXPECT_EQ(box.DoModal(), 2);
    EXPECT_TRUE(box.parLeMinuteur);
}

TEST(CMessageBoxDialog, DisabledCountDownKeepsTheBoxOpenThenEnablesItsButtons)
{
    CMessageBoxDialog box(nullptr, "Lisez ceci", "", 4);
    box.SetTimeout(3, 1);
    ui::Driver d;
    // While the count runs the buttons are disabled and neither Enter nor a close request ends the
    // box.
    d.call([&] { EXPECT_FALSE(CWnd(box.item(6)).isEnabled()); })
        .key(ui::VK_RETURN)  // swallowed
        .call([&] { box.post(ui::WM_CLOSE); })
        .wait(2000)
        .call([&] {
            EXPECT_FALSE(box.ended());
            EXPECT_EQ(captionOf(box, 6), "&Oui = 1");
        })
        .wait(1000)
        .call([&] {
            // In this mode the end of the count does not answer. It enables the buttons and
            // removes the number from the caption, and the box waits for a click.
            EXPECT_FALSE(box.ended());
            EXPECT_TRUE(CWnd(box.item(7)).isEnabled());
            EXPECT_EQ(captionOf(box, 6), "&Oui");
        })
        .click(7);
    EXPECT_EQ(box.DoModal(), 7);
}

TEST(CMessageBoxDialog, RememberedAnswersAreKeptPerMessageUntilReset)
{
    // Remembered answers outlive the box that stored them, so the test clears them first to start
    // from a known state.
    CMessageBoxDialog::ResetMessageBoxes();
    // Shows a box with the "do not show again" option and clicks one button. When an answer is
    // already stored, DoModal returns it and the requested click has no effect.
    const auto montre = [](const char* message, int click, bool* shown) {
        CMessageBoxDialog box(nullptr, message, "", 1 | MB_NEPLUSAFFICHER);
        ui::Driver d;
        *shown = false;
        d.call([&] {
             *shown = true;
             EXPECT_EQ(ui::Button(box.item(IDC_NEPLUS)).check(), ui::BST_CHECKED);
             EXPECT_EQ(CWnd(box.item(IDC_NEPLUS)).text(), "Ne plus afficher ce Message");
         })
            .click(click);
        return box.DoModal();
    };
    bool shown = false;
    EXPECT_EQ(montre("Abc", 2, &shown), 2);
    EXPECT_TRUE(shown);
    EXPECT_EQ(montre("Abc", 1, &shown), 2);  // remembered: not shown
    EXPECT_FALSE(shown);
    // Messages that differ in their first character, or by a swap of two
    // characters, each keep their own answer.
    EXPECT_EQ(montre("Xbc", 1, &shown), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(montre("Acb", 1, &shown), 1);
    EXPECT_TRUE(shown);
    // The two other messages stored answers of their own without replacing the first one, which is
    // still 2.
    EXPECT_EQ(montre("Abc", 1, &shown), 2);
    EXPECT_FALSE(shown);
    CMessageBoxDialog::ResetMessageBoxes();
    EXPECT_EQ(montre("Abc", 1, &shown), 1);
    EXPECT_TRUE(shown);
    // A box whose check box was cleared remembers nothing.
    CMessageBoxDialog::ResetMessageBoxes();
    {
        CMessageBoxDialog box(nullptr, "Abc", "", MB_NEPLUSDEMANDER);
        ui::Driver d;
        // The box starts ticked, so it must be cleared before the click; the next call then shows
        // the message again.
        d.check(IDC_NEPLUS, false).click(1);
        EXPECT_EQ(box.DoModal(), 1);
    }
    EXPECT_EQ(montre("Abc", 2, &shown), 2);
    EXPECT_TRUE(shown);
    CMessageBoxDialog a(nullptr, "Abc"), b(nullptr, "Xbc");
    EXPECT_NE(a.GenerateRegistryKey(), b.GenerateRegistryKey());
    // A box given a help id uses that number as its key in place of one made from the message.
    CMessageBoxDialog help(nullptr, "Abc", "", 0, 4321);
    EXPECT_EQ(help.GenerateRegistryKey(), "4321");
}

TEST(CMessageBoxDialog, LayoutWrapsLongMessagesAndAlignsButtonsRight)
{
    const std::string longue(2000, 'x');
    std::string mots;
    // Words separated by spaces give the layout places to break the line.
    for (int i = 0; i < 200; ++i) mots += "mot" + std::to_string(i) + " ";
    int narrowWidth = 0, narrowHeight = 0;
    {
        // A short message comes first, to supply the width and height that the long one is
        // compared with.
        CMessageBoxDialog box(nullptr, "Court", "", 3 | MB_BOUTONSADROITE);
        ui::Driver d;
        d.call([&] {
             const RECT client = box.clientRect();
             const RECT last = CWnd(box.item(2)).windowRect();
             EXPECT_EQ(client.right - last.right, 12);  // X(8)
             narrowWidth = client.right;
             narrowHeight = client.bottom;
         })
            .click(2);
        box.DoModal();
    }
    CMessageBoxDialog box(nullptr, mots.c_str(), "", 0);
    ui::Driver d;
    d.call([&] {
         const RECT client = box.clientRect();
         // A long message widens the box only up to about half the screen. The rest of the text
         // goes into more lines, so the box must be over five lines taller than the short one.
         EXPECT_LE(client.right, ui::getSystemMetrics(ui::SM_CXSCREEN) / 2 + 100);
         EXPECT_GT(client.bottom, narrowHeight + 5 * ui::kLineHeight);
         EXPECT_GT(client.right, narrowWidth);
     })
        .click(1);
    box.DoModal();
}

TEST(CMessageBoxDialog, MyAfxMessageBoxShowsTheTextAsTitle)
{
    ui::Driver d;
    // Enter is queued before the call, which blocks until the box is answered.
    d.key(ui::VK_RETURN);
    EXPECT_EQ(MyAfxMessageBox("Sauvegarde faite", 1, 0), 1);
    // Stops the test if nothing was logged, because front on an empty list is undefined.
    ASSERT_FALSE(d.log().empty());
    EXPECT_EQ(d.log().front(), "dialogue \"Sauvegarde faite\"");
}
