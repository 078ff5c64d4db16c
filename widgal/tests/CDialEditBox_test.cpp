// The text prompt, typed into through the driver.
#include "widgal/dbwidgets/CDialEditBox.h"

#include <gtest/gtest.h>

#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"

// Each script is built before the call it drives, because EditStringBox does not return until its
// dialog has closed. The result is the length of the text after OK, 11 for "Parcelle 12", and -1
// after Escape, with the caller's string untouched.
TEST(CDialEditBox, OkGivesTheTextAndItsLengthAnythingElseLeavesIt)
{
    CString text = "avant";
    {
        ui::Driver d;
        // Selects the whole of "avant", so that the typed text replaces it instead of being added
        // to it.
        d.call([] { ui::Edit(sys::getFocus()).setSel(0, -1); }).type(IDC_EDIT_LIGNE, "Parcelle 12").key(ui::VK_RETURN);
        EXPECT_EQ(EditStringBox(text, 0, "Nom ?", 0, nullptr, nullptr, nullptr), 11);
        EXPECT_EQ(text, "Parcelle 12");
    }
    {
        ui::Driver d;
        d.type(IDC_EDIT_LIGNE, "perdu").key(ui::VK_ESCAPE);
        EXPECT_EQ(CDialEditBox::EditStringBox(text, 0, nullptr, 0, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(text, "Parcelle 12");
    }
    {
        CString vide;
        ui::Driver d;
        d.click(ui::IDOK);
        // An empty text accepted with OK gives 0, which a caller can tell apart from the -1 of a
        // cancelled box.
        EXPECT_EQ(EditStringBox(vide, 0, nullptr, 0, nullptr, nullptr, nullptr), 0);
    }
    {
        CString limite;
        ui::Driver d;
        d.type(IDC_EDIT_LIGNE, "abcdefgh").key(ui::VK_RETURN);
        // The limit of 3 cuts the input and the flag 8 turns it to capitals, so "abcdefgh" comes
        // back as "ABC" with length 3.
        EXPECT_EQ(EditStringBox(limite, 3, nullptr, 8, nullptr, nullptr, nullptr), 3);
        EXPECT_EQ(limite, "ABC");  // upper case, three characters
    }
}

TEST(CDialEditBox, SeveralLinesInAWideDialogThatFollowsItsSize)
{
    CDialEditBox box;
    box.m_nFlags = 4 + 128;
    // The size is read with its axes exchanged: bottom, 800, becomes the width and right, 600, the
    // height, as the checks below show.
    box.m_rcSize = RECT{0, 0, 600, 800};
    box.m_strText = "ligne 1";
    box.m_strTitle = "Notes";
    ui::Driver d;
    d.call([&] {
         const RECT w = box.windowRect();
         EXPECT_EQ(w.right - w.left, 800);
         EXPECT_EQ(w.bottom - w.top, 600);
         EXPECT_EQ(box.text(), "Notes");
         EXPECT_FALSE(CWnd(box.item(IDC_EDIT_LIGNE)).isVisible());
         const RECT client = box.clientRect();
         // In this mode the single-line field is hidden and the larger one takes the client area,
         // less 10 pixels across and 25 down, which leaves room for the buttons at the bottom
         // edge.
         const RECT area = CWnd(box.item(IDC_EDIT_LIGNES)).windowRect();
         EXPECT_EQ(area.right - area.left, client.right - 10);
         EXPECT_EQ(area.bottom - area.top, client.bottom - 25);
         const RECT ok = CWnd(box.item(ui::IDOK)).windowRect();
         EXPECT_EQ(ok.bottom, client.bottom);
         EXPECT_EQ(ok.left, 5);
     })
        .call([] { ui::Edit(sys::getFocus()).setSel(7, 7); })
        .type(IDC_EDIT_LIGNES, "")
        .key(ui::VK_END, ui::kCtrl)
        .key(ui::VK_RETURN)  // a new line, not the end of the dialog
        .type(0, "ligne 2")
        .call([&] { EXPECT_FALSE(box.ended()); })
        .resize(500, 300)
        .call([&] {
            // The client area is read again after the resize; the same margin of 10 shows that the
            // field followed the new width.
            const RECT client = box.clientRect();
            const RECT area = CWnd(box.item(IDC_EDIT_LIGNES)).windowRect();
            EXPECT_EQ(area.right - area.left, client.right - 10);
        })
        .click(ui::IDOK);
    EXPECT_EQ(box.DoModal(), ui::IDOK);
    // Enter inside the text was stored as a carriage return and a line feed, and OK copied the
    // result back to m_strText.
    EXPECT_EQ(box.m_strText, "ligne 1\r\nligne 2");
}
