// Dialogs driven as a user would: data exchange, the dialog manager's
// keys, notifications, timers on the driven clock, boxes and batch runs.
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/dump.h"
#include "testsupport/child.h"

namespace {

// The three radio ids follow one another, in the order of the indexes held by Fiche::radio.
enum {
    kName = 1001, kCount = 1002, kFlag = 1003, kRadio1 = 1004, kRadio2 = 1005, kRadio3 = 1006,
    kKind = 1007, kStatus = 1008, kRate = 1009
};

ui::DialogTemplate ficheTemplate()
{
    ui::DialogTemplate t;
    t.title = "Fiche";
    t.cx = 200;
    t.cy = 140;
    // The order of the controls is the order of the Tab key. WS_GROUP on the first radio button
    // opens the group, and WS_GROUP on the combo box closes it after the third.
    t.controls = {
        ui::label(-1, "Nom :", 5, 5, 40, 10),
        ui::editBox(kName, 50, 5, 100, 12),
        ui::editBox(kCount, 50, 20, 40, 12),
        ui::editBox(kRate, 100, 20, 40, 12),
        ui::checkBox(kFlag, "Actif", 5, 35, 60, 10),
        ui::radioButton(kRadio1, "Un", 5, 50, 40, 10, ui::WS_GROUP),
        ui::radioButton(kRadio2, "Deux", 50, 50, 40, 10),
        ui::radioButton(kRadio3, "Trois", 95, 50, 40, 10),
        ui::comboBox(kKind, 5, 65, 80, 60, ui::CBS_DROPDOWNLIST | ui::WS_GROUP),
        ui::label(kStatus, "", 5, 90, 150, 10),
        ui::defPushButton(ui::IDOK, "OK", 40, 120, 50, 14),
        ui::pushButton(ui::IDCANCEL, "Annuler", 100, 120, 50, 14),
    };
    return t;
}

// The form driven by most of the tests below. Its fields are filled from the controls when the
// dialog is confirmed and keep their values when it is cancelled. The counters and events record
// what the handlers saw.
class Fiche : public ui::Dialog {
public:
    Fiche() : Dialog(ficheTemplate())
    {
        handleCommand(kKind, ui::CBN_SELENDOK, [this] { events.push_back("selendok"); });
        handleCommand(kName, ui::EN_CHANGE, [this] { ++nameChanges; });
        // Clears the status line and then kills its own timer, so one setTimer gives one tick.
        handleTimer(7, [this] {
            ++ticks;
            setItemText(kStatus, "");
            killTimer(7);
        });
    }
    // The starting values pass the checks in doDataExchange, so OK can be pressed on an untouched
    // form.
    std::string name = "Dupont";
    int count = 3;
    double rate = 0.5;
    int flag = 0;
    int radio = 0;
    // -1 stands for no entry selected.
    int kind = -1;
    int ticks = 0;
    int nameChanges = 0;
    std::vector<std::string> events;

    bool onInitDialog() override
    {
        // The entries go in before the base class takes its turn, since an index can select an
        // entry only once the list has it. The list is not sorted, so the indexes follow this
        // order.
        ui::ComboBox box(item(kKind));
        for (const char* k : {"Bornage", "Division", "Topographie"}) box.addString(k);
        return Dialog::onInitDialog();
    }
    void doDataExchange(ui::DataExchange& dx) override
    {
        // The same calls serve both directions. A check comes right after the transfer of its
        // field, so it works on the value just read, and a refusal leads back to that control.
        ui::ddxText(dx, kName, name);
        ui::ddvMaxChars(dx, name, 10);
        ui::ddxText(dx, kCount, count);
        ui::ddvMinMaxInt(dx, count, 0, 99);
        ui::ddxText(dx, kRate, rate);
        ui::ddxCheck(dx, kFlag, flag);
        // Takes the first button of the group; the value is the position of the checked one, 0 to
        // 2.
        ui::ddxRadio(dx, kRadio1, radio);
        ui::ddxCBIndex(dx, kKind, kind);
    }
};

TEST(Dialog, CopyOfTheDialogClassIsFoundByItsNameAndDrivenAsADialog)
{
    ASSERT_TRUE(ui::registerDialogClass("FicheClassName"));
    EXPECT_TRUE(ui::registerDialogClass("FicheClassName"));  // once is enough
    Fiche f;
    // Set before the window is created, since a window's class cannot be changed afterwards.
    f.dialogTemplate().className = "FicheClassName";
    ui::Driver d;
    // These steps are stored, and they run once doModal has created the window. The driver is not
    // passed to the dialog: it is enough that it exists.
    d.call([&] {
         const ui::Hwnd h = sys::findWindow("FicheClassName", "");
         EXPECT_EQ(h, f.hwnd());
         EXPECT_TRUE(ui::isDialogWindow(h));
         EXPECT_FALSE(ui::isDialogWindow(f.item(kName)));
     })
        .type(kName, "Martin")
        .key(ui::VK_RETURN);
    EXPECT_EQ(f.doModal(), ui::IDOK);
    EXPECT_EQ(f.name, "Martin");
    // The frame of a dialog: the same size as under the system's class.
    Fiche g;
    ui::Rect a{}, b{};
    // The rectangle has to be taken inside the script, because the window is gone when doModal
    // returns.
    d.call([&] { a = ui::Window(f.hwnd()).screenRect(); }).close(ui::IDCANCEL);
    f.doModal();
    d.call([&] { b = ui::Window(g.hwnd()).screenRect(); }).close(ui::IDCANCEL);
    g.doModal();
    // f still has the copied class and g the usual one; the outer sizes agree only if the copy
    // gets the same caption and border.
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
}

}  // namespace

TEST(Dialog, UserFillsTheFormAndConfirms)
{
    ui::Driver d;
    Fiche f;
    // Id 0 types into whatever has the focus, here kCount after the Tab key. The plain controls
    // have no Window object of their own, so fromHandle answers null for them.
    d.type(kName, "Martin")
        .key(ui::VK_TAB)
        .call([&] { EXPECT_EQ(ui::Window::fromHandle(f.item(kCount)), nullptr); })
        .type(0, "42")
        .click(kFlag)
        .click(kRadio3)
        .select(kKind, "Topographie")
        .type(kRate, "2.25")
        .close(ui::IDOK);
    EXPECT_EQ(f.doModal(), ui::IDOK);
    EXPECT_EQ(f.name, "Martin");
    EXPECT_EQ(f.count, 42);  // Tab selected the whole "3", typing replaced it
    EXPECT_DOUBLE_EQ(f.rate, 2.25);
    EXPECT_EQ(f.flag, 1);
    EXPECT_EQ(f.radio, 2);
    // Topographie was the third entry added, so its index is 2.
    EXPECT_EQ(f.kind, 2);
    EXPECT_EQ(f.events, std::vector<std::string>{"selendok"});
    // One change for each letter of "Martin". The bound is a minimum because filling the field may
    // notify as well.
    EXPECT_GE(f.nameChanges, 6);
    EXPECT_FALSE(f.isWindow());
    // Checks that no step was left behind, which would mean the dialog ended before its script.
    EXPECT_TRUE(d.done());
}

TEST(Dialog, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    {
        ui::Driver d;
        Fiche f;
        d.type(kName, "Durand").key(ui::VK_RETURN);
        // Enter in the edit box goes to the default button, OK, which copies the controls into the
        // fields.
        EXPECT_EQ(f.doModal(), ui::IDOK);
        EXPECT_EQ(f.name, "Durand");
    }
    {
        ui::Driver d;
        Fiche f;
        d.type(kName, "Durand").key(ui::VK_ESCAPE);
        EXPECT_EQ(f.doModal(), ui::IDCANCEL);
        // Cancel does not copy the controls, so the field keeps its starting value although
        // another was typed.
        EXPECT_EQ(f.name, "Dupont");
    }
}

TEST(Dialog, RefusedValueShowsItsMessageAndKeepsTheDialog)
{
    // "douze" fails the conversion and 120 the range check, so both stages of the same field are
    // covered. The long name has 18 characters against a limit of 10.
    const struct {
        int id;
        const char* typed;
        const char* message;
    } kCases[] = {
        {kCount, "douze", "Entrez un entier."},
        {kCount, "120", "Entrez un entier compris entre 0 et 99."},
        {kName, "Trop long pour dix", "Entrez au maximum 10 caractères."},
        {kRate, "1,5", "Entrez un nombre."},  // C rules, whatever the locale
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.typed);
        ui::Driver d;
        Fiche f;
        // Enter opens the message box, and answer closes it. The steps after it run with the
        // dialog open again, and Escape then leaves it.
        d.type(c.id, c.typed)
            .key(ui::VK_RETURN)
            .answer(ui::IDOK)
            .call([&] {
                EXPECT_FALSE(f.ended());
                // The focus comes back to the refused control, or to a window inside it.
                EXPECT_TRUE(ui::isDescendant(f.item(c.id), sys::getFocus()));
            })
            .key(ui::VK_ESCAPE);
        EXPECT_EQ(f.doModal(), ui::IDCANCEL);
        // A single box also shows that Escape does not check the fields, as the bad value is still
        // in place when it is pressed.
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, c.message);
        // Tells that the answer came from the script and not from the default used when nobody
        // answers.
        EXPECT_TRUE(d.boxes()[0].scripted);
    }
}

TEST(Dialog, TabCyclesTheTabStopsInOrderAndArrowsStayInTheGroup)
{
    ui::Driver d;
    Fiche f;
    std::vector<int> seen;
    const auto note = [&] { seen.push_back(sys::getDlgCtrlID(sys::getFocus())); };
    d.call(note);
    // Nine Tabs lead from the name to Cancel, the last stop. Shift+Tab then goes back one, so OK
    // ends the list of eleven.
    for (int i = 0; i < 9; ++i) d.key(ui::VK_TAB).call(note);
    d.key(ui::VK_TAB, ui::kShift).call(note);
    d.close(ui::IDCANCEL);
    f.doModal();
    // The statics are not stops; a group of radio buttons is three stops
    // here since each has WS_TABSTOP.
    const std::vector<int> expected{kName, kCount, kRate, kFlag, kRadio1, kRadio2, kRadio3, kKind,
                                    ui::IDOK, ui::IDCANCEL, ui::IDOK};
    EXPECT_EQ(seen, expected);

    ui::Driver d2;
    Fiche g;
    // The arrows move the focus and the check mark together: two steps from the first button reach
    // the third and uncheck the first.
    d2.click(kRadio1).key(ui::VK_RIGHT).key(ui::VK_RIGHT).call([&] {
        EXPECT_EQ(sys::getDlgCtrlID(sys::getFocus()), kRadio3);
        EXPECT_EQ(g.isButtonChecked(kRadio3), ui::BST_CHECKED);
        EXPECT_EQ(g.isButtonChecked(kRadio1), ui::BST_UNCHECKED);
    });
    // One more step comes back to the first button and does not go on to the combo box, which
    // opens another group.
    d2.key(ui::VK_RIGHT).call([&] { EXPECT_EQ(sys::getDlgCtrlID(sys::getFocus()), kRadio1); });
    d2.close(ui::IDCANCEL);
    g.doModal();
}

TEST(Dialog, TimersRunOnTheDrivenClock)
{
    ui::Driver d;
    Fiche f;
    // The timer needs a window, so it is started from the script and not before doModal.
    d.call([&] {
         f.setItemText(kStatus, "Variable Sauvegardée");
         f.setTimer(7, 1000);
     })
        .wait(999)
        .call([&] {
            EXPECT_EQ(f.ticks, 0);
            EXPECT_EQ(f.itemText(kStatus), "Variable Sauvegardée");
        })
        .wait(1)
        .call([&] {
            EXPECT_EQ(f.ticks, 1);
            EXPECT_EQ(f.itemText(kStatus), "");
        })
        .wait(5000)
        .close(ui::IDCANCEL);
    f.doModal();
    // The 5000 ms waited after the first tick would have allowed five more.
    EXPECT_EQ(f.ticks, 1);  // killed by its handler
}

TEST(Dialog, BatchRunTakesTheSettingOrTheDefaultButton)
{
    {
        Fiche f;  // no driver: the default button
        // The values pass their checks, so the default button ends the dialog with IDOK.
        EXPECT_EQ(f.doModal(), ui::IDOK);
    }
    {
        // The key is the dialog's title and the value the text of the button to press.
        tavik::test::PlatformIni ini("[DIALOGUES]\r\nFiche=Annuler\r\n");
        Fiche f;
        EXPECT_EQ(f.doModal(), ui::IDCANCEL);
    }
    {
        // A dialog that refuses OK and Cancel is still ended.
        struct Stubborn : Fiche {
            // Neither button ends the dialog here, so without a forced end doModal would not
            // return.
            void onOK() override {}
            void onCancel() override {}
        } f;
        EXPECT_EQ(f.doModal(), ui::IDCANCEL);
    }
}

TEST(Dialog, BatchBoxesTakeTheSettingOrTheDefault)
{
    // The key is the caption of the box. An answer can be a button's name or its number, 7 being
    // IDNO.
    tavik::test::PlatformIni ini("[REPONSES]\r\nEnregistrer=Non\r\nQuitter=7\r\nAutre=Peut-être\r\n");
    EXPECT_EQ(sys::messageBox(0, "Fichier modifié", "Enregistrer", sys::MB_YESNOCANCEL), sys::IDNO);
    EXPECT_EQ(sys::messageBox(0, "Sûr ?", "Quitter", sys::MB_YESNO), sys::IDNO);
    // "Peut-être" names no button of this box, so the default is taken, which MB_DEFBUTTON2 makes
    // the second one, No.
    EXPECT_EQ(sys::messageBox(0, "?", "Autre", sys::MB_YESNO | sys::MB_DEFBUTTON2), sys::IDNO);
    // With no setting and no default flag, the first button, OK, is the answer.
    EXPECT_EQ(sys::messageBox(0, "?", "Sans réglage", sys::MB_OKCANCEL), sys::IDOK);
}

TEST(Dialog, MenuBarTakesRoomAndSendsItsCommands)
{
    ui::Driver d;
    Fiche f;
    ui::Menu bar;
    ui::Menu fichier;
    fichier.appendItem(ui::MF_STRING, 501, "&Ouvrir");
    bar.appendPopup("&Fichier", fichier);
    f.setMenu(bar);
    int opened = 0;
    // A menu command arrives with notification code 0, where a control would give a code of its
    // own.
    f.handleCommand(501, 0, [&] { ++opened; });
    int width = 0;
    f.handleMessage(ui::WM_SIZE, [&](ui::WParam, ui::LParam l) {
        width = static_cast<int>(ui::loWord(static_cast<std::uintptr_t>(l)));
        return 0;
    });
    d.call([&] {
         const ui::Rect frame = ui::frameOf(f.hwnd());
         // The menu bar counts as part of the frame, below the caption.
         EXPECT_EQ(frame.top, ui::kFrameWidth + ui::kCaptionHeight + ui::kMenuHeight);
         // The client area keeps the template's 140 units: the bar makes the window taller and
         // takes nothing from the controls.
         EXPECT_EQ(f.clientRect().bottom, ui::dluToPixelsY(140));
     })
        .command(501)
        .resize(400, 300)
        .call([&] { EXPECT_EQ(f.clientRect().right, 400 - 2 * ui::kFrameWidth); })
        .close(ui::IDCANCEL);
    f.doModal();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(width, 400);
}

TEST(Dialog, DumpShowsTheControlsAndTheirStates)
{
    ui::Driver d;
    Fiche f;
    std::string picture;
    // The dump is taken inside the script, while the window and its states still exist.
    d.type(kName, "Roux").click(kFlag).select(kKind, 1).call([&] { picture = ui::dump(f.hwnd()); }).close(ui::IDCANCEL);
    f.doModal();
    // #32770 is the class name Windows gives to dialogs.
    EXPECT_NE(picture.find("#32770/Dialog \"Fiche\""), std::string::npos) << picture;
    EXPECT_NE(picture.find("edit #1001 \"Roux\""), std::string::npos) << picture;
    EXPECT_NE(picture.find("Button #1003 \"Actif\""), std::string::npos) << picture;
    // A control's state stands on an indented line of its own.
    EXPECT_NE(picture.find("    coché"), std::string::npos) << picture;
    EXPECT_NE(picture.find("> \"Division\""), std::string::npos) << picture;
    // 1 is the id of the default button, IDOK.
    EXPECT_NE(picture.find("bouton par défaut 1"), std::string::npos) << picture;
}

TEST(Dialog, HoverAsksTheControlWhichPassesTheCursorMessageToTheDialog)
{
    ui::Driver d;
    Fiche f;
    std::vector<ui::Hwnd> vus;
    bool prendre = false, fini = false;
    f.handleMessage(ui::WM_SETCURSOR, [&](ui::WParam w, ui::LParam l) -> ui::LResult {
        // Checked before anything is recorded, or the click that closes the dialog would add a
        // window to the list.
        if (fini) return 1;  // the closing click's own
        // The first parameter is the window under the cursor, which stays the control even though
        // the dialog handles the message.
        vus.push_back(static_cast<ui::Hwnd>(w));
        EXPECT_EQ(l & 0xFFFF, 1);  // over the client area
        EXPECT_EQ(static_cast<unsigned>(l >> 16), ui::WM_MOUSEMOVE);
        return prendre ? 1 : 0;
    });
    std::vector<ui::Hwnd> attendus;
    // The handles exist only once the dialog is open, so they are noted in the first step. The
    // answer changes from 0 to 1 before the last hover, so both replies are covered.
    d.call([&] { attendus = {f.item(kName), f.item(ui::IDOK), f.item(kFlag)}; })
        .hover(kName).hover(ui::IDOK).call([&] { prendre = true; }).hover(kFlag)
        .call([&] { fini = true; })
        .close(ui::IDCANCEL);
    f.doModal();
    // Comparing whole lists also shows that each hover asked the dialog once, whichever answer it
    // gave.
    EXPECT_EQ(vus, attendus);
    // Without this, two lists of null handles would compare equal.
    EXPECT_NE(attendus[0], 0);
}

TEST(Dialog, F1SendsHelpAboutTheFocusedChild)
{
    // A drop-down combo box: its inner edit holds the focus, the help is
    // about the combo box.
    ui::DialogTemplate t = ficheTemplate();
    // This id, 1108, is not used by another control; the inner edit has an id of its own, which
    // must not turn up in the help.
    t.controls.push_back(ui::comboBox(kStatus + 100, 5, 100, 80, 60, ui::CBS_DROPDOWN | ui::WS_TABSTOP));
    ui::Driver d;
    ui::Dialog f(t);
    std::vector<int> ids;
    std::vector<ui::Hwnd> items;
    f.handleMessage(ui::WM_HELP, [&](ui::WParam, ui::LParam l) -> ui::LResult {
        const auto* h = reinterpret_cast<const ui::HelpInfo*>(l);
        // The fields are copied out during the message, and the pointer is not kept.
        ids.push_back(h->ctrlId);
        items.push_back(h->item);
        EXPECT_EQ(h->contextType, ui::HELPINFO_WINDOW);
        return 1;
    });
    std::vector<ui::Hwnd> attendus;
    // 'p' is typed, not taken for F1 (both are 0x70).
    d.type(kName, "p").key(ui::VK_F1).type(kStatus + 100, "x").key(ui::VK_F1).type(kFlag, "").key(ui::VK_F1)
        .call([&] { EXPECT_EQ(f.itemText(kName), "p"); })
        .call([&] { attendus = {f.item(kName), f.item(kStatus + 100), f.item(kFlag)}; })
        .close(ui::IDCANCEL);
    f.doModal();
    EXPECT_EQ(ids, (std::vector<int>{kName, kStatus + 100, kFlag}));
    EXPECT_EQ(items, attendus);
}

TEST(Dialog, DroppedFilesActivationSystemMenuAndPopupNotice)
{
    ui::Driver d;
    Fiche f;
    ui::Menu bar, fichier, edition;
    fichier.appendItem(ui::MF_STRING, 501, "&Ouvrir");
    edition.appendItem(ui::MF_STRING, 601, "&Copier");
    bar.appendPopup("&Fichier", fichier);
    bar.appendPopup("&Edition", edition);
    f.setMenu(bar);
    // Asking for the system menu gives the dialog one of its own; systemMenuIfAny finds it at the
    // end.
    f.systemMenu().appendItem(ui::MF_STRING, 16, "A propos");
    std::vector<std::string> vu;
    f.handleMessage(ui::WM_INITMENUPOPUP, [&](ui::WParam w, ui::LParam l) -> ui::LResult {
        // The second parameter is the popup's position in the bar: Edition is 1, after Fichier at
        // 0.
        vu.push_back("popup " + std::to_string(l) + " " + reinterpret_cast<const ui::Menu*>(w)->dump());
        return 0;
    });
    f.handleCommand(601, 0, [&] { vu.push_back("601"); });
    f.handleMessage(ui::WM_DROPFILES, [&](ui::WParam h, ui::LParam) -> ui::LResult {
        std::string t = "drop";
        for (const std::string& s : ui::droppedFiles(h)) t += " " + s;
        // A negative state means the key is down; the driver holds Ctrl for the second drop.
        if (ui::getKeyState(ui::VK_CONTROL) < 0) t += " ctrl";
        // Releases the dropped list. Reading the handle again then gives no files, which the entry
        // records as "fini".
        ui::dragFinish(h);
        t += ui::droppedFiles(h).empty() ? " fini" : " vivant";
        vu.push_back(t);
        return 0;
    });
    f.handleMessage(ui::WM_ACTIVATE, [&](ui::WParam w, ui::LParam) -> ui::LResult {
        if (w == ui::WA_ACTIVE) vu.push_back("active");
        return 0;
    });
    f.handleMessage(ui::WM_SYSCOMMAND, [&](ui::WParam w, ui::LParam) -> ui::LResult {
        vu.push_back("sys " + std::to_string(w));
        return 0;
    });
    // This first drop finds no window that accepts files, and the driver notes it in its log. Once
    // the dialog has the style, a drop on its edit box goes up to it.
    d.dropFiles(kName, {"C:\\A.TXT"})  // nobody accepts files yet
        .call([&] { ui::setExStyle(f.hwnd(), ui::getExStyle(f.hwnd()) | ui::WS_EX_ACCEPTFILES); })
        .dropFiles(kName, {"C:\\A.TXT", "C:\\B.TXT"}, ui::kCtrl)
        .command(601)
        .call([&] { vu.push_back("-"); })
        .activate()
        .systemCommand(16)
        .close(ui::IDCANCEL);
    f.doModal();
    EXPECT_NE(std::find(d.log().begin(), d.log().end(), "aucune fenêtre n'accepte les fichiers déposés"),
              d.log().end());
    // The dialog's own activation when shown comes first.
    const std::vector<std::string> attendu = {"active", "drop C:\\A.TXT C:\\B.TXT ctrl fini", "popup 1 601 Copier\n",
                                              "601", "-", "active", "sys 16"};
    // The popup notice comes before its command, which leaves time to update the menu. The dash
    // separates the command from the activation.
    EXPECT_EQ(vu, attendu);
    EXPECT_NE(f.systemMenuIfAny(), nullptr);
}

TEST(Dialog, SizeLimitsPlaceCursorContextMenuAndRegion)
{
    Fiche f;
    std::vector<std::string> vus;
    // Answers by writing into the structure, so asking for 100 x 80 gives 300 x 200.
    f.handleMessage(ui::WM_GETMINMAXINFO, [](ui::WParam, ui::LParam l) -> ui::LResult {
        reinterpret_cast<ui::MinMaxInfo*>(l)->minTrackSize = {300, 200};
        return 0;
    });
    ui::WindowPos place;
    f.handleMessage(ui::WM_WINDOWPOSCHANGED, [&](ui::WParam, ui::LParam l) -> ui::LResult {
        // Copied on each change of place, so the last one stays: 400 x 260.
        place = *reinterpret_cast<const ui::WindowPos*>(l);
        return 0;
    });
    f.handleMessage(ui::WM_SETCURSOR, [&](ui::WParam w, ui::LParam l) -> ui::LResult {
        // The high word is the mouse message that caused the question. Keeping the button press
        // leaves out the moves.
        if (((l >> 16) & 0xFFFF) == ui::WM_LBUTTONDOWN)
            vus.push_back("curseur " + std::to_string(l & 0xFFFF) + (w == f.item(kFlag) ? " case" : ""));
        return 1;
    });
    ui::Point menu{-1, -1}, attendu;
    f.handleMessage(ui::WM_CONTEXTMENU, [&](ui::WParam w, ui::LParam l) -> ui::LResult {
        // The coordinates are signed 16-bit values, and without the cast to short a point left of
        // or above the main screen would come out as a large positive number.
        if (w == f.item(kName)) menu = {static_cast<short>(l & 0xFFFF), static_cast<short>((l >> 16) & 0xFFFF)};
        return 0;
    });
    ui::Driver d;
    ui::Rect taille;
    d.resize(100, 80)  // below the smallest tracking size: kept at it
        .call([&] { taille = f.windowRect(); })
        .resize(400, 260)
        .click(kFlag)
        .rightClickAt(kName, ui::Point{3, 4})
        .call([&] {
            // Worked out while the edit box exists, as its handle means nothing after the dialog
            // closes.
            attendu = ui::clientToScreen(f.item(kName), ui::Point{3, 4});
            const ui::Hwnd h = f.hwnd();
            EXPECT_TRUE(ui::getWindowRgn(h).empty());
            EXPECT_TRUE(ui::setWindowRgn(h, {ui::Rect{0, 0, 50, 50}, ui::Rect{50, 0, 100, 20}}));
            ASSERT_EQ(ui::getWindowRgn(h).size(), 2u);
            EXPECT_EQ(ui::getWindowRgn(h)[1].right, 100);
            EXPECT_TRUE(ui::setWindowRgn(h, {}));
            EXPECT_TRUE(ui::getWindowRgn(h).empty());
            // Set again after being removed, so that the check after closing has a region to lose.
            EXPECT_TRUE(ui::setWindowRgn(h, {ui::Rect{0, 0, 10, 10}}));
        })
        .close(ui::IDCANCEL);
    f.doModal();
    EXPECT_EQ(taille.right - taille.left, 300);
    EXPECT_EQ(taille.bottom - taille.top, 200);
    EXPECT_EQ(place.cx, 400);
    EXPECT_EQ(place.cy, 260);
    // Stops the test here on an empty list, where front() would be undefined.
    ASSERT_FALSE(vus.empty());
    EXPECT_EQ(vus.front(), "curseur 1 case");  // HTCLIENT, asked of the check box's parent
    EXPECT_EQ(menu.x, attendu.x);  // the right click on the edit box, passed up to the dialog
    EXPECT_EQ(menu.y, attendu.y);
    EXPECT_TRUE(ui::getWindowRgn(f.hwnd()).empty());  // the window is gone
}

TEST(Dialog, TheWheelAndTheMouseAtScreenPointsReachTheWindowUnderThem)
{
    Fiche f;
    // Created before the script, because the target point depends on where the label stands on the
    // screen.
    ASSERT_TRUE(f.createModeless(0, true));
    const ui::Point ecran = ui::clientToScreen(f.item(kStatus), ui::Point{5, 5});
    std::vector<unsigned> vus;
    f.handleMessage(ui::WM_SETCURSOR, [&](ui::WParam, ui::LParam l) -> ui::LResult {
        vus.push_back(static_cast<unsigned>((l >> 16) & 0xFFFF));
        return 1;
    });
    ui::Driver d;
    // wheelAt also brings the cursor to the point, so these two steps make two mouse moves.
    d.wheelAt(ecran, -2).mouseTo(ecran);
    d.run(f.hwnd());
    // The wheel's point is a screen point already.
    EXPECT_EQ(ui::getCursorPos().x, ecran.x);
    EXPECT_EQ(ui::getCursorPos().y, ecran.y);
    // The cursor asked for the moves, not for the wheel.
    EXPECT_EQ(std::count(vus.begin(), vus.end(), ui::WM_MOUSEMOVE), 2);
    EXPECT_EQ(std::count(vus.begin(), vus.end(), ui::WM_MOUSEWHEEL), 0);
    // The dialog is modeless and the script does not close it, so its window is destroyed here.
    sys::destroyWindow(f.hwnd());
}
