// The other controls, each driven once through its main paths.
#include "platform/ui/Controls.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/attributes.h"
#include "platform/sys/files.h"
#include "platform/ui/DateTime.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TreeView.h"
#include "platform/ui/dump.h"

namespace {

// These ids start the log entries, so the "10:" in an expected list is the tree and "17:" the date
// picker.
enum { kTree = 10, kTabs = 11, kCombo = 12, kEdit = 13, kSpin = 14, kSlider = 15, kCal = 16, kDate = 17, kNum = 18 };

// One dialog with all the controls under test and a log of what they tell their parent. Entries
// read "id:code" for notifications, "combo:code" for combo commands and "hscroll:code" for the
// slider. The handlers keep a pointer to the page, so it must not be copied or moved.
struct Page {
    ui::Dialog dialog;
    std::vector<std::string> events;
    Page()
    {
        ui::DialogTemplate t;
        t.title = "Contrôles";
        t.cx = 300;
        t.cy = 200;
        // The order counts: the spin takes the control just before it, kEdit, as its buddy because
        // of UDS_AUTOBUDDY.
        t.controls = {
            ui::treeView(kTree, 0, 0, 100, 80, ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_CHECKBOXES),
            ui::tabControl(kTabs, 110, 0, 150, 40),
            ui::comboBox(kCombo, 110, 50, 100, 80, ui::CBS_DROPDOWN | ui::CBS_SORT),
            ui::editBox(kEdit, 0, 90, 40, 12, ui::ES_RIGHT),
            ui::spin(kSpin, 40, 90, 10, 12, ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT),
            ui::slider(kSlider, 0, 110, 100, 15),
            ui::monthCalendar(kCal, 110, 90, 100, 80),
            ui::datePicker(kDate, 0, 130, 80, 12),
            ui::editBox(kNum, 0, 150, 40, 12, ui::ES_NUMBER),
        };
        dialog.setTemplate(t);
        // Each of these ids is hooked to each code, including codes it has no use for, so a
        // notification from the wrong control would show in the log too.
        for (int id : {kTree, kTabs, kSpin, kCal, kDate}) {
            for (unsigned code : {ui::TVN_SELCHANGED, ui::TVN_ITEMEXPANDING, ui::TCN_SELCHANGING, ui::TCN_SELCHANGE,
                                  ui::UDN_DELTAPOS, ui::MCN_SELCHANGE, ui::MCN_SELECT, ui::DTN_DATETIMECHANGE})
                dialog.handleNotify(id, code, [this, id, code](const ui::NmHdr&) {
                    // The codes are negative numbers held as unsigned; the cast makes them
                    // readable, as in "10:-451".
                    events.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(code)));
                    // A non-zero answer to TCN_SELCHANGING refuses the change of tab.
                    return veto && code == ui::TCN_SELCHANGING ? 1 : 0;
                });
        }
        for (unsigned code : {ui::CBN_DROPDOWN, ui::CBN_SELCHANGE, ui::CBN_SELENDOK, ui::CBN_CLOSEUP, ui::CBN_EDITCHANGE})
            dialog.handleCommand(kCombo, code, [this, code] { events.push_back("combo:" + std::to_string(code)); });
        dialog.handleMessage(ui::WM_HSCROLL, [this](ui::WParam w, ui::LParam) {
            // The low word of the message is the scroll code.
            events.push_back("hscroll:" + std::to_string(ui::loWord(w)));
            return 0;
        });
        // Created last, once the handlers are in place; the tests need the window to reach its
        // controls through item().
        dialog.createModeless();
    }
    // Read when the notification arrives, so a test can change its mind in the middle of a script.
    bool veto = false;
};

}  // namespace

TEST(Controls, TreeSelectsExpandsAndChecks)
{
    Page p;
    ui::TreeView tree(p.dialog.item(kTree));
    const ui::TreeItem a = tree.insertItem("Alpha");
    const ui::TreeItem b = tree.insertItem("Bêta");
    const ui::TreeItem b1 = tree.insertItem("b1", b);
    tree.insertItem("b0", b, ui::TVI_FIRST);
    // The children of b are left out while it is closed.
    EXPECT_EQ(tree.visibleItems(), (std::vector<ui::TreeItem>{a, b}));
    ui::Rect r;
    ASSERT_TRUE(tree.itemRect(b, r));
    ui::Driver d;
    // The item's rectangle starts after the check box, so the point goes back over one small icon
    // and then 5 pixels more to hit the expand button.
    d.clickAt(kTree, ui::Point{r.left - ui::kSmallIconSize - 5, r.top + 5})  // its button
        .call([&] { EXPECT_TRUE(tree.expanded(b)); })
        .key(ui::VK_DOWN)
        .key(ui::VK_DOWN)
        .key(ui::VK_DOWN)
        .key(ui::VK_DOWN)
        .key(ui::VK_SPACE);
    d.run(p.dialog.hwnd());
    // The click on the button expands without selecting, so the four Down keys go through Alpha,
    // Bêta, b0 and b1.
    EXPECT_EQ(tree.selection(), b1);
    EXPECT_TRUE(tree.check(b1));
    EXPECT_EQ(tree.child(b), tree.nextItem(b1, ui::TVGN_PREVIOUS));
    // One expansion, then one selection change for each Down key. Checking with the space bar
    // sends none of the codes listened to.
    const std::vector<std::string> expected{"10:-454", "10:-451", "10:-451", "10:-451", "10:-451"};
    EXPECT_EQ(p.events, expected);
}

TEST(Controls, TabChangeCanBeVetoed)
{
    Page p;
    ui::TabControl tabs(p.dialog.item(kTabs));
    tabs.insertItem(0, "Points");
    // 77 is the item's own parameter, read back at the end.
    tabs.insertItem(1, "Carnet", 77);
    ui::Rect r;
    ASSERT_TRUE(tabs.itemRect(1, r));
    p.veto = true;
    ui::Driver d;
    // The click is refused and leaves the first tab current. The veto is then lifted inside the
    // script, so the second attempt goes through.
    d.clickAt(kTabs, ui::Point{r.left + 3, r.top + 3})
        .call([&] { EXPECT_EQ(tabs.curSel(), 0); p.veto = false; })
        .select(kTabs, "Carnet");
    d.run(p.dialog.hwnd());
    EXPECT_EQ(tabs.curSel(), 1);
    ui::LParam v = 0;
    EXPECT_TRUE(tabs.itemParam(1, v));
    EXPECT_EQ(v, 77);
    // The refused click gives just the question, -552; the accepted change gives the question and
    // then -551.
    EXPECT_EQ(p.events, (std::vector<std::string>{"11:-552", "11:-552", "11:-551"}));
}

TEST(Controls, ComboSortsFindsAndListsFiles)
{
    Page p;
    ui::ComboBox combo(p.dialog.item(kCombo));
    // Added out of order: the sorted list is alpha, Âne, Bœuf, zèbre, with accents and the
    // ligature placed as in a dictionary and not by byte value.
    for (const char* s : {"zèbre", "Âne", "alpha", "Bœuf"}) combo.addString(s);
    EXPECT_EQ(combo.lbText(0), "alpha");
    // -1 searches from the start. The whole text must match, but the case, accented letters
    // included, does not count.
    EXPECT_EQ(combo.findStringExact(-1, "ÂNE"), 1);
    // The search begins after item 1, passes Bœuf and zèbre, and comes back to alpha at 0.
    EXPECT_EQ(combo.findString(1, "a"), 0);  // the search wraps
    // Selects by prefix and shows the entry. The log below begins with the driver's own selection,
    // so selecting from code sends no notification.
    EXPECT_EQ(combo.selectString(-1, "b"), 2);
    EXPECT_EQ(combo.text(), "Bœuf");
    ui::Driver d;
    d.select(kCombo, 3).type(kCombo, "zé");
    d.run(p.dialog.hwnd());
    EXPECT_EQ(combo.text(), "zé");
    // Typing replaces the text and leaves no entry selected, even though "zèbre" was chosen just
    // before.
    EXPECT_EQ(combo.curSel(), -1);
    // Choosing from the list gives dropped down (7), selection changed (1), selection accepted (9)
    // and closed (8); then comes one edit change (5) for each of the two letters typed.
    const std::vector<std::string> expected{"combo:7", "combo:1", "combo:9", "combo:8", "combo:5", "combo:5"};
    EXPECT_EQ(p.events, expected);

    ASSERT_TRUE(sys::createDirectories("C:\\Dir"));
    for (const char* f : {"C:\\Dir\\b.cht", "C:\\Dir\\A.CHT", "C:\\Dir\\c.txt"}) ASSERT_TRUE(sys::replaceFile(f, "x"));
    combo.resetContent();
    // The answer is the index of the last entry added, not the number of entries, so two files
    // give 1. The pattern takes A.CHT as well, since case does not count.
    EXPECT_EQ(combo.dir(ui::DDL_READWRITE, "C:\\Dir\\*.cht"), 1);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.lbText(0), "A.CHT");
    EXPECT_EQ(combo.lbText(1), "b.cht");
    // By the attribute word: read-only and hidden files only when asked,
    // folders in brackets, the exclusive listing of an attribute alone.
    ASSERT_TRUE(sys::replaceFile("C:\\Dir\\.cache", "x"));
    ASSERT_TRUE(sys::replaceFile("C:\\Dir\\lu.txt", "x"));
    ASSERT_TRUE(sys::setFileAttributes("C:\\Dir\\lu.txt", sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(sys::createDirectories("C:\\Dir\\Sous"));
    // Plain files are listed without being asked for, and a flag adds its own kind to them.
    // DDL_EXCLUSIVE takes the plain files away and leaves the kinds named.
    const struct {
        unsigned attributs;
        std::vector<std::string> noms;
    } cas[] = {
        {ui::DDL_READWRITE, {"A.CHT", "b.cht", "c.txt"}},
        {ui::DDL_READONLY, {"A.CHT", "b.cht", "c.txt", "lu.txt"}},
        {ui::DDL_HIDDEN | ui::DDL_DIRECTORY, {".cache", "A.CHT", "[Sous]", "b.cht", "c.txt"}},
        {ui::DDL_EXCLUSIVE | ui::DDL_READONLY, {"lu.txt"}},
        {ui::DDL_EXCLUSIVE | ui::DDL_DIRECTORY, {"[Sous]"}},
    };
    for (const auto& c : cas) {
        // dir adds to what the list already holds, so it is emptied between cases.
        combo.resetContent();
        // The pattern *.* also takes names without a dot, such as the folder Sous.
        combo.dir(c.attributs, "C:\\Dir\\*.*");
        std::vector<std::string> noms;
        for (int i = 0; i < combo.count(); ++i) noms.push_back(combo.lbText(i));
        // Sorted again by bytes, the order in which the expected lists are written: the bracket of
        // [Sous] falls between capitals and small letters.
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, c.noms) << c.attributs;
    }
}

TEST(Controls, EditNotifiesAndFiltersDigits)
{
    Page p;
    int changes = 0;
    p.dialog.handleCommand(kNum, ui::EN_CHANGE, [&] { ++changes; });
    ui::Driver d;
    d.type(kNum, "1a2-3");
    d.run(p.dialog.hwnd());
    EXPECT_EQ(p.dialog.itemText(kNum), "123");
    // The letter and the dash are refused without a notification, so the five characters typed
    // give three changes.
    EXPECT_EQ(changes, 3);
    p.dialog.setItemText(kNum, "9");
    // Setting the text from code notifies as typing does, once for the whole text.
    EXPECT_EQ(changes, 4);
}

TEST(Controls, SpinMovesItsBuddyAndSliderTellsItsParent)
{
    Page p;
    ui::Spin spin(p.dialog.item(kSpin));
    EXPECT_EQ(spin.buddy(), p.dialog.item(kEdit));
    spin.setRange(0, 3);
    ui::Driver d;
    // Four steps up against a range that ends at 3, so the last one meets the limit. The slider is
    // set to 40 and the arrow key moves it on to 41.
    d.select(kSpin, 1).select(kSpin, 1).select(kSpin, 1).select(kSpin, 1).select(kSlider, 40).key(ui::VK_RIGHT);
    d.run(p.dialog.hwnd());
    EXPECT_EQ(spin.pos(), 3);
    // UDS_SETBUDDYINT makes the spin write its position into the edit box.
    EXPECT_EQ(p.dialog.itemText(kEdit), "3");
    EXPECT_EQ(ui::Slider(p.dialog.item(kSlider)).pos(), 41);
    // The step stopped by the range still sends its notification, hence four and not three.
    EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "14:-722"), 4);
    // Code 4 is the position set by the script and code 1 the step made by the arrow key.
    EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "hscroll:4"), 1);
    EXPECT_EQ(std::count(p.events.begin(), p.events.end(), "hscroll:1"), 1);
}

TEST(Controls, CalendarAndDatePicker)
{
    EXPECT_EQ(ui::daysFromCivil(1970, 1, 1), 0);
    // 2024 starts at day 19723; January and February of a leap year add 60, and four more days
    // reach 5 March.
    EXPECT_EQ(ui::daysFromCivil(2024, 3, 5), 19787);
    EXPECT_EQ(ui::civilFromDays(19787).dayOfWeek, 2);  // a Tuesday
    EXPECT_EQ(ui::daysInMonth(2024, 2), 29);
    // A century year is a leap year only when it divides by 400, so 1900 is not one.
    EXPECT_EQ(ui::daysInMonth(1900, 2), 28);

    Page p;
    ui::MonthCalendar cal(p.dialog.item(kCal));
    ui::SystemTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 5;
    ASSERT_TRUE(cal.setCurSel(t));
    ui::Rect r;
    ui::SystemTime eighth = t;
    eighth.day = 8;
    ASSERT_TRUE(cal.dayRect(eighth, r));
    // Columns are 20 pixels wide, and Friday is the fifth, index 4.
    EXPECT_EQ(r.left, 4 * 20);  // a Friday, Monday first
    ui::Driver d;
    // The click selects 8 March and Page Down goes to the same day in April. The picker is then
    // set to 8 March, and the Up key adds one day.
    d.clickAt(kCal, ui::Point{r.left + 2, r.top + 2}).key(ui::VK_NEXT).pickDate(kDate, eighth).key(ui::VK_UP);
    d.run(p.dialog.hwnd());
    ui::SystemTime got;
    ASSERT_TRUE(cal.getCurSel(got));
    EXPECT_EQ(got.month, 4);
    EXPECT_EQ(got.day, 8);
    ui::DatePicker picker(p.dialog.item(kDate));
    EXPECT_EQ(picker.shownText(), "09/03/2024");
    // A click gives a selection change (-749) and a choice (-746), while the key gives just the
    // change. Setting the date from code before the run left no entry.
    const std::vector<std::string> expected{"16:-749", "16:-746", "16:-749", "17:-759", "17:-759"};
    EXPECT_EQ(p.events, expected);
}

TEST(Controls, ParentGivesColoursBeforeEachControlPaints)
{
    // Counted up from 20, so kSaisie is 21 and kBouton 25. The searches in the dump at the end
    // write these numbers out.
    enum { kStatique = 20, kSaisie, kLecture, kListe, kSaisieListe, kBouton, kCase };
    ui::Dialog dialog;
    ui::DialogTemplate t;
    t.title = "Couleurs";
    t.cx = 200;
    t.cy = 120;
    t.controls = {ui::label(kStatique, "Bleu", 4, 4, 60, 9),
                  ui::editBox(kSaisie, 4, 16, 60, 12, ui::WS_BORDER),
                  ui::editBox(kLecture, 70, 16, 60, 12, ui::ES_READONLY),
                  ui::comboBox(kListe, 4, 32, 60, 60, ui::CBS_DROPDOWNLIST),
                  ui::comboBox(kSaisieListe, 70, 32, 60, 60, ui::CBS_DROPDOWN),
                  ui::pushButton(kBouton, "OK", 4, 50, 40, 14),
                  ui::checkBox(kCase, "Case", 50, 50, 40, 12)};
    dialog.setTemplate(t);
    // Static because the handler hands out its address as the answer, and the painting reads the
    // brush after the handler has returned.
    static const ui::Brush jaune{ui::rgb(255, 255, 128), false};
    std::vector<std::pair<unsigned, int>> demandes;  // message, id asked for
    const auto reponse = [&](unsigned message) {
        // The message is captured by value because this handler outlives the call that makes it;
        // the rest is reached by reference.
        return [&, message](ui::WParam w, ui::LParam l) -> ui::LResult {
            const ui::Hwnd c = static_cast<ui::Hwnd>(l);
            demandes.emplace_back(message, sys::getDlgCtrlID(c));
            auto* dc = reinterpret_cast<ui::Canvas*>(w);
            // When the asking window is not a direct child of the dialog, it is the edit inside
            // the combo box, and the combo's id decides the colours.
            const int id = sys::getDlgCtrlID(sys::getParent(c) == dialog.hwnd() ? c : sys::getParent(c));
            if (id == kStatique || id == kLecture) dc->setTextColor(ui::rgb(0, 0, 255));
            if (id == kSaisie || id == kSaisieListe) {
                // The background colour goes behind the text and the returned brush fills the
                // control, so both are given the same yellow.
                dc->setBkColor(jaune.color);
                return reinterpret_cast<ui::LResult>(&jaune);
            }
            // Zero gives no brush. A text colour set above still holds for the painting that
            // follows.
            return 0;
        };
    };
    for (unsigned m : {ui::WM_CTLCOLORSTATIC, ui::WM_CTLCOLOREDIT, ui::WM_CTLCOLORLISTBOX, ui::WM_CTLCOLORBTN})
        dialog.handleMessage(m, reponse(m));
    ASSERT_TRUE(dialog.createModeless());
    const ui::Canvas c = ui::snapshot(dialog.hwnd());
    // Each control asked with its kind; the combo's inner edit through the combo.
    const auto demande = [&](unsigned m, int id) {
        // Looks for the pair anywhere in the list, so the order of the questions and any repeats
        // do not matter.
        return std::find(demandes.begin(), demandes.end(), std::make_pair(m, id)) != demandes.end();
    };
    EXPECT_TRUE(demande(ui::WM_CTLCOLORSTATIC, kStatique));
    EXPECT_TRUE(demande(ui::WM_CTLCOLOREDIT, kSaisie));
    // A read-only edit box asks as a static does, and so does the check box further down.
    EXPECT_TRUE(demande(ui::WM_CTLCOLORSTATIC, kLecture));
    EXPECT_TRUE(demande(ui::WM_CTLCOLORLISTBOX, kListe));
    EXPECT_TRUE(demande(ui::WM_CTLCOLOREDIT, 1001));
    EXPECT_TRUE(demande(ui::WM_CTLCOLORBTN, kBouton));
    EXPECT_TRUE(demande(ui::WM_CTLCOLORSTATIC, kCase));
    // The painting uses them: the brush fills, the text colour writes.
    bool fond = false, texte = false;
    for (const auto& op : c.ops()) {
        if (op.kind == ui::Canvas::Kind::Fill && op.color == jaune.color) fond = true;
        if (op.kind == ui::Canvas::Kind::Text && op.text == "Bleu" && op.color == ui::rgb(0, 0, 255)) texte = true;
    }
    EXPECT_TRUE(fond);
    EXPECT_TRUE(texte);
    // The picture of the dialog names them, and only where the parent gave its own.
    const std::string image = ui::dump(dialog.hwnd());
    // Gives the dump's line from the searched text up to the newline, or an empty string when the
    // text is not there.
    const auto ligne = [&](const std::string& debut) {
        const std::size_t p = image.find(debut);
        return p == std::string::npos ? std::string() : image.substr(p, image.find('\n', p) - p);
    };
    EXPECT_NE(ligne("Static #20 ").find("couleurs #0000ff sur #"), std::string::npos) << image;
    EXPECT_NE(ligne("edit #21 ").find("couleurs #000000 sur #ffff80"), std::string::npos) << image;
    EXPECT_NE(ligne("edit #1001 ").find("couleurs #000000 sur #ffff80"), std::string::npos) << image;
    EXPECT_EQ(ligne("Button #25 ").find("couleurs"), std::string::npos) << image;
}
