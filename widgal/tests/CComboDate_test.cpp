// The date combo and its calendar.
#include "widgal/dbwidgets/CComboDate.h"

#include <gtest/gtest.h>

#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"

namespace {

constexpr int kDate = 300;

// A dialog with one drop-down combo, and a CComboDate attached to that control. The order in the
// constructor matters: the control's window exists after createModeless, so subclass comes last,
// while the template and the handler are set before it.
struct Fiche {
    ui::Dialog dialog;
    CComboDate box;
    int selendok = 0;
    Fiche()
    {
        ui::DialogTemplate t;
        t.title = "Dates";
        t.cx = 200;
        t.cy = 60;
        t.controls = {ui::comboBox(kDate, 10, 10, 80, 100, ui::CBS_DROPDOWN)};
        dialog.setTemplate(t);
        // Counts the CBN_SELENDOK notifications that reach the parent, so a test can tell one
        // written date from two.
        dialog.handleCommand(kDate, ui::CBN_SELENDOK, [this] { ++selendok; });
        dialog.createModeless();
        box.subclass(dialog.item(kDate));
    }
    // Reads the day selected in the open calendar. It goes through m_pCalendar, so the box must
    // have been dropped down first.
    ui::SystemTime shown()
    {
        ui::SystemTime t;
        box.m_pCalendar->m_Calendar.getCurSel(t);
        return t;
    }
};

}  // namespace

TEST(CComboDate, OpensOnTheTypedDayAndWritesThePickedOne)
{
    Fiche f;
    f.box.SetWindowText("15/08/2023");
    f.box.send(ui::WM_LBUTTONDOWN);
    ASSERT_NE(f.box.m_pCalendar, nullptr);
    EXPECT_TRUE(f.box.m_pCalendar->isVisible());
    EXPECT_EQ(f.box.m_bDropped, 1);
    const ui::SystemTime t = f.shown();
    EXPECT_EQ(t.year, 2023);
    EXPECT_EQ(t.month, 8);
    EXPECT_EQ(t.day, 15);
    // The calendar is a window of its own, 190 by 170 pixels, whose top edge touches the bottom of
    // the combo in screen coordinates.
    const RECT at = f.box.m_pCalendar->windowRect();
    EXPECT_EQ(at.right - at.left, 190);
    EXPECT_EQ(at.bottom - at.top, 170);
    EXPECT_EQ(at.top, f.box.screenRect().bottom);

    // The fields are year, month, day of week and day, so this is 5 March 2024; the day of week
    // stays 0.
    ui::SystemTime mars{2024, 3, 0, 5};
    ui::Driver d;
    d.pickDate(IDC_CALENDRIER, mars);
    // The script runs against the calendar's window, not the dialog's, because the picked control
    // is a child of the calendar.
    d.run(f.box.m_pCalendar->hwnd());
    ui::pump();
    EXPECT_EQ(f.box.text(), "05/03/2024");
    EXPECT_EQ(f.selendok, 1);
    EXPECT_FALSE(f.box.m_pCalendar->isVisible());
    EXPECT_EQ(f.box.m_bDropped, 0);
}

TEST(CComboDate, EnterWritesOnceEscapeAndDeactivationLeaveTheText)
{
    Fiche f;
    f.box.SetWindowText("pas une date");
    f.box.send(ui::WM_LBUTTONDOWN);
    // The typed text is not a date, so the test selects a day itself to have a known result for
    // Enter.
    f.box.m_pCalendar->m_Calendar.setCurSel(ui::SystemTime{2022, 12, 0, 31});
    ui::Driver d;
    d.key(ui::VK_RETURN);  // key-down and key-up both ask
    d.run(f.box.m_pCalendar->hwnd());
    ui::pump();
    EXPECT_EQ(f.box.text(), "31/12/2022");
    // One notification for one Enter, although both halves of the key press ask for the date to be
    // written.
    EXPECT_EQ(f.selendok, 1);

    f.box.send(ui::WM_LBUTTONDOWN);
    ui::Driver e;
    e.key(ui::VK_ESCAPE);
    e.run(f.box.m_pCalendar->hwnd());
    EXPECT_FALSE(f.box.m_pCalendar->isVisible());
    EXPECT_EQ(f.box.text(), "31/12/2022");

    f.box.send(ui::WM_LBUTTONDOWN);
    f.box.m_pCalendar->send(ui::WM_ACTIVATE, 0, 0);  // a click elsewhere
    EXPECT_FALSE(f.box.m_pCalendar->isVisible());
    EXPECT_EQ(f.box.text(), "31/12/2022");
    EXPECT_EQ(f.box.m_bDropped, 0);
}

TEST(CComboDate, TypedDatesAreNormalised)
{
    Fiche f;
    f.box.SetWindowText("5/3/24");
    // A two-digit year is completed and the day and month are padded: 5/3/24 becomes 05/03/2024.
    f.box.send(kNormaliseDate);
    EXPECT_EQ(f.box.text(), "05/03/2024");
    f.box.SetWindowText("2/2024");
    f.box.send(kNormaliseDate);
    EXPECT_EQ(f.box.text(), "01/02/2024");
    // With no day typed, this field chooses which end of the month is filled in: the first day
    // when unset, the last when set. February 2024 is in a leap year, hence the 29th.
    f.box.m_bFinPeriode = 1;
    f.box.SetWindowText("2/2024");
    f.box.send(kNormaliseDate);
    EXPECT_EQ(f.box.text(), "29/02/2024");
}
