/*
 * Builds dialogs from a list of controls, runs them, and moves data between the controls and the
 * program's variables. build creates the window hidden, places it, adds the controls and sends
 * WM_INITDIALOG; doModal then loops until endDialog sets ended_, while createModeless returns at
 * once. isDialogMessage turns Tab, Enter, Escape, F1 and the arrows into focus moves and commands,
 * and onCommand and onNotify look up the registered handlers. updateData runs doDataExchange in
 * either direction; its ddx and ddv calls share one DataExchange, whose first failure stops the
 * rest and keeps onOK from closing the dialog.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sys/encoding.h"
#include "platform/sys/ini.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/screen.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DateTime.h"
#include "platform/ui/Driver.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

// ------------------------------------------------------ control specs

namespace {

// Positions and sizes stay in dialog units here; Dialog::addControl turns them into pixels.
// WS_VISIBLE is added for all the builders below.
ControlSpec makeControl(const char* cls, int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t style)
{
    ControlSpec s;
    s.className = cls;
    s.id = id;
    s.text.assign(text);
    s.x = x;
    s.y = y;
    s.cx = cx;
    s.cy = cy;
    s.style = WS_VISIBLE | style;
    return s;
}

}  // namespace

// Leaves x and y alone. build centres a dialog that is not a child when both are 0.
DialogTemplate dialogTemplate(int id, std::string_view title, int cx, int cy, std::uint32_t style,
                              std::vector<ControlSpec> controls)
{
    DialogTemplate t;
    t.id = id;
    t.title.assign(title);
    t.cx = cx;
    t.cy = cy;
    t.style = style;
    t.controls = std::move(controls);
    return t;
}

// extra is OR-ed into the style, so it can add flags such as WS_GROUP or WS_DISABLED. It should
// not carry another BS_ type: the types are numbers in shared bits, and two of them would mix into
// a third.
ControlSpec pushButton(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kButtonClass, id, text, x, y, cx, cy, WS_TABSTOP | BS_PUSHBUTTON | extra);
}

// build takes the first control of this type as the default button, the one Enter presses.
ControlSpec defPushButton(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kButtonClass, id, text, x, y, cx, cy, WS_TABSTOP | BS_DEFPUSHBUTTON | extra);
}

ControlSpec checkBox(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kButtonClass, id, text, x, y, cx, cy, WS_TABSTOP | BS_AUTOCHECKBOX | extra);
}

// Put WS_GROUP in extra for the first radio of a set: the arrow keys and ddxRadio use that flag to
// find where a set begins and ends.
ControlSpec radioButton(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kButtonClass, id, text, x, y, cx, cy, WS_TABSTOP | BS_AUTORADIOBUTTON | extra);
}

// Has no WS_TABSTOP, so Tab passes over it.
ControlSpec groupBox(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kButtonClass, id, text, x, y, cx, cy, BS_GROUPBOX | extra);
}

ControlSpec label(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kStaticClass, id, text, x, y, cx, cy, extra);
}

ControlSpec editBox(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    ControlSpec s = makeControl(kEditClass, id, "", x, y, cx, cy, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | extra);
    return s;
}

ControlSpec comboBox(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kComboBoxClass, id, "", x, y, cx, cy, WS_TABSTOP | WS_VSCROLL | extra);
}

ControlSpec listBox(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kListBoxClass, id, "", x, y, cx, cy, WS_TABSTOP | WS_BORDER | extra);
}

ControlSpec listView(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kListViewClass, id, "", x, y, cx, cy, WS_TABSTOP | WS_BORDER | extra);
}

ControlSpec treeView(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kTreeViewClass, id, "", x, y, cx, cy, WS_TABSTOP | WS_BORDER | extra);
}

ControlSpec tabControl(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kTabControlClass, id, "", x, y, cx, cy, WS_TABSTOP | extra);
}

ControlSpec datePicker(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kDatePickerClass, id, "", x, y, cx, cy, WS_TABSTOP | WS_BORDER | extra);
}

ControlSpec monthCalendar(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kMonthCalendarClass, id, "", x, y, cx, cy, WS_TABSTOP | extra);
}

ControlSpec progressBar(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kProgressClass, id, "", x, y, cx, cy, WS_BORDER | extra);
}

ControlSpec spin(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kSpinClass, id, "", x, y, cx, cy, extra);
}

ControlSpec slider(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kSliderClass, id, "", x, y, cx, cy, WS_TABSTOP | extra);
}

ControlSpec pagePane(int id, int x, int y, int cx, int cy, std::uint32_t extra)
{
    return makeControl(kPagePaneClass, id, "", x, y, cx, cy, WS_BORDER | extra);
}

// ------------------------------------------------------ dialog manager

namespace {

// defId is the command that Enter sends when the focus is not on a push button. build and
// DM_SETDEFID write it.
struct DialogState : ControlState {
    int defId = IDOK;
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        out += indent + "bouton par défaut " + std::to_string(defId) + "\n";
        const Record* r = record(h);
        if (r && r->menuBar) out += indent + "menu\n" + r->menuBar->dump(indent + "  ");
    }
};

// Shown and enabled as far as the dialog: a control of a hidden page is
// not reached by Tab.
bool reachable(Hwnd dialog, Hwnd c)
{
    // Climbs from the control to the dialog, so one hidden or disabled ancestor is enough to
    // refuse it. The dialog's own style is not tested, since it is still hidden while build looks
    // for the first stop.
    for (Hwnd w = c; w && w != dialog; w = sys::getParent(w)) {
        const std::uint32_t style = sys::getWindowStyle(w);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
    }
    return true;
}

// The order is that of enumChildWindows, and controls nested in a visible page count as well.
std::vector<Hwnd> tabStops(Hwnd dialog)
{
    std::vector<Hwnd> out;
    for (Hwnd c : sys::enumChildWindows(dialog))
        if ((sys::getWindowStyle(c) & WS_TABSTOP) && reachable(dialog, c)) out.push_back(c);
    return out;
}

// Wraps at both ends and returns 0 when there is no stop. If from lies in no stop, the search
// starts at the first one, or at the last when going back; callers pass 0 to get the first.
Hwnd nextTabStop(Hwnd dialog, Hwnd from, bool back)
{
    const std::vector<Hwnd> stops = tabStops(dialog);
    if (stops.empty()) return 0;
    int at = -1;
    // Looks for the stop that contains from, since the focus may be on an inner window such as a
    // combo box's edit.
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (isDescendant(stops[i], from)) at = static_cast<int>(i);
    const int n = static_cast<int>(stops.size());
    if (at < 0) return back ? stops.back() : stops.front();
    // Adding n - 1 steps back without a negative remainder: with 3 stops, back from 0 is (0 + 2) %
    // 3 = 2.
    return stops[static_cast<std::size_t>((at + (back ? n - 1 : 1)) % n)];
}

void focusControl(Hwnd control)
{
    if (!control) return;
    sys::setFocus(control);
    // The focus is read again because a control may pass it to an inner window. Whichever window
    // has it then gets its text selected, if it reports DLGC_HASSETSEL.
    const Hwnd now = sys::getFocus();
    if (sys::sendMessage(now, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) sys::sendMessage(now, sys::EM_SETSEL, 0, -1);
}

// Swaps between the two push button types and nothing else, so a check box or an owner-drawn
// button that becomes the default keeps its type.
void setButtonDefault(Hwnd button, bool on)
{
    if (!button || !sys::equalsNoCase(sys::getClassName(button), kButtonClass)) return;
    const std::uint32_t type = sys::getWindowStyle(button) & BS_TYPEMASK;
    if (on && type == BS_PUSHBUTTON) sys::sendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    if (!on && type == BS_DEFPUSHBUTTON) sys::sendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, 1);
}

}  // namespace

namespace {

// lock guards names. any is atomic so that isDialogWindow can skip the lock while no extra class
// exists; it goes from false to true once and is not reset.
struct DialogClasses {
    std::mutex lock;
    std::vector<std::string> names;
    std::atomic<bool> any{false};  // a copy was registered
};
DialogClasses& dialogClasses()
{
    static DialogClasses c;
    return c;
}

}  // namespace

// Gives another class name the dialog procedure. Registering a name again, in any case, succeeds
// without doing anything. The name joins the list after the system accepts it, so a failed call
// can be repeated.
bool registerDialogClass(std::string_view name)
{
    if (name.empty()) return false;
    detail::registerClasses();
    DialogClasses& c = dialogClasses();
    std::lock_guard<std::mutex> hold(c.lock);
    for (const std::string& n : c.names)
        if (sys::equalsNoCase(n, name)) return true;
    if (!sys::registerClass(name, detail::dialogClassProc)) return false;
    c.names.emplace_back(name);
    c.any = true;
    return true;
}

// Tests the standard class first, which needs no lock.
bool isDialogWindow(Hwnd h)
{
    const std::string name = sys::getClassName(h);
    if (sys::equalsNoCase(name, kDialogClass)) return true;
    DialogClasses& c = dialogClasses();
    if (!c.any) return false;
    std::lock_guard<std::mutex> hold(c.lock);
    for (const std::string& n : c.names)
        if (sys::equalsNoCase(n, name)) return true;
    return false;
}

namespace detail {

// Holds the default behaviour of a dialog window: the default button, focus moves and closing. The
// state may be missing, so the two default id messages test it.
LResult dialogClassProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, dialogClassProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) r->state = std::make_unique<DialogState>();
        return 0;
    }
    auto* s = stateOf<DialogState>(h);
    switch (message) {
    case WM_INITDIALOG:
        // A nonzero answer lets build put the focus on the first tab stop.
        return 1;
    case DM_GETDEFID:
        // The id travels in the low word and DC_HASDEFID in the high word; Dialog::defId checks
        // the second before it trusts the first.
        return s ? static_cast<LResult>(makeWParam(static_cast<unsigned>(s->defId), DC_HASDEFID)) : 0;
    case DM_SETDEFID:
        if (s) {
            // The old button must lose its default look before defId is overwritten, because defId
            // is how it is found.
            setButtonDefault(findItem(h, s->defId), false);
            s->defId = static_cast<int>(wParam);
            setButtonDefault(findItem(h, s->defId), true);
        }
        return 1;
    case WM_NEXTDLGCTL: {
        // Two forms share this message. With a nonzero low word in lParam, wParam is the window to
        // focus; otherwise wParam gives the direction, nonzero meaning back. gotoControl,
        // nextControl and prevControl send these forms.
        const Hwnd target = loWord(static_cast<std::uintptr_t>(lParam))
                                ? static_cast<Hwnd>(wParam)
                                : nextTabStop(h, sys::getFocus(), wParam != 0);
        focusControl(target);
        return 0;
    }
    case WM_SETFOCUS:
        // The dialog does not keep the focus itself but hands it to its first tab stop. Without
        // one, focusControl gets 0 and does nothing.
        focusControl(nextTabStop(h, 0, false));
        return 0;
    case WM_CLOSE:
        // Closing is sent as a click on Cancel, so onCommand and a handler for IDCANCEL see it,
        // and the dialog may refuse to close.
        sys::sendMessage(h, WM_COMMAND, makeWParam(IDCANCEL, BN_CLICKED), static_cast<LParam>(findItem(h, IDCANCEL)));
        return 0;
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        c.fillRect(clientRect(h), getSysColor(COLOR_3DFACE));
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

// --------------------------------------------------------------- Dialog

Dialog::Dialog(DialogTemplate t, Hwnd parent) : template_(std::move(t)), parent_(parent) {}

// Destroys the window while the members still exist; its record points at the menu that menu_
// owns.
Dialog::~Dialog()
{
    if (hwnd_) destroy();
}

// The innermost modal dialog of this thread, or null.
Dialog* currentModalDialog()
{
    const ThreadState& t = thread();
    return t.modal.empty() ? nullptr : t.modal.back();
}

// Creates the whole dialog but does not show it; doModal and createModeless do that. Returns false
// when the window cannot be created.
bool Dialog::build(Hwnd parent, bool modal)
{
    const bool child = (template_.style & WS_CHILD) != 0;
    Hwnd owner = parent;
    // A dialog that is not a child is owned by a top-level window, so a control passed as parent
    // is replaced by its root window.
    if (!child && owner) owner = sys::getRootWindow(owner);
    const Rect client{0, 0, dluToPixelsX(template_.cx), dluToPixelsY(template_.cy)};
    const std::string className = template_.className.empty() ? std::string(kDialogClass) : template_.className;
    // WS_VISIBLE is held back so that the window is not seen before it is sized, filled and
    // initialised.
    if (!create(className, template_.title, template_.style & ~WS_VISIBLE, client, owner, template_.id,
                template_.exStyle))
        return false;
    // Must come before frameOf, since a menu bar changes the top of the frame, as setMenu also
    // relies on.
    if (Record* r = record(hwnd_)) r->menuBar = menu_.get();
    const Font font = createFont(template_.font, 0, 0);
    // Must come before the controls are added: addControlPixels gives them the dialog's font.
    setFont(font);
    // The window's size is its client area and its frame; where it goes.
    const Rect f = frameOf(hwnd_);
    const int w = client.right + f.left + f.right, hgt = client.bottom + f.top + f.bottom;
    Rect place;
    if (child) {
        // Only left and top of place are used, here and below; the size comes from w and hgt.
        place = Rect{dluToPixelsX(template_.x), dluToPixelsY(template_.y), 0, 0};
    } else if ((template_.x == 0 && template_.y == 0) || (template_.style & DS_CENTER)) {
        // Centres in the work area of the owner's monitor, or of the monitor at the screen's
        // origin when there is no owner. A visible owner then takes the place of the work area.
        // With around from 0 to 1000 and w 400, left is 300.
        Rect around = sys::monitors()[static_cast<std::size_t>(monitorFromRect(
                                         owner ? Window(owner).screenRect() : Rect{0, 0, 1, 1}))]
                          .work;
        if (owner && sys::isWindowVisible(owner)) around = Window(owner).screenRect();
        place = Rect{around.left + (around.right - around.left - w) / 2,
                     around.top + (around.bottom - around.top - hgt) / 2, 0, 0};
    } else {
        // Template positions count from the owner's client area, or from the screen's origin
        // without an owner.
        const Point origin = owner ? ui::clientToScreen(owner, Point{0, 0}) : Point{0, 0};
        place = Rect{origin.x + dluToPixelsX(template_.x), origin.y + dluToPixelsY(template_.y), 0, 0};
    }
    Rect rect{place.left, place.top, place.left + w, place.top + hgt};
    if (!child) rect = keepOnScreen(rect);
    move(rect);
    int defId = IDOK;
    bool found = false;
    for (const ControlSpec& c : template_.controls) {
        const Hwnd h = addControl(c);
        // The first BS_DEFPUSHBUTTON that was really created wins; with none, the default stays
        // IDOK.
        if (!found && h && sys::equalsNoCase(c.className, kButtonClass) &&
            (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            defId = c.id;
            found = true;
        }
    }
    // Written directly rather than with DM_SETDEFID, since the button already has the default
    // style from its template.
    if (auto* s = stateOf<DialogState>(hwnd_)) s->defId = defId;
    modal_ = modal;
    // Reset before WM_INITDIALOG, because onInitDialog may already call endDialog and its result
    // must survive.
    ended_ = false;
    result_ = IDCANCEL;
    const Hwnd first = nextTabStop(hwnd_, 0, false);
    // A zero answer means the handler has placed the focus itself. The first stop is looked up
    // again, as the handler may have hidden, enabled or added controls.
    if (send(WM_INITDIALOG, static_cast<WParam>(first), 0) && !ended_) focusControl(nextTabStop(hwnd_, 0, false));
    return true;
}

// The far corner is mapped along with the near one, from x + cx and y + cy. The items of the spec
// go into combo boxes and list boxes; for other classes they are ignored.
Hwnd Dialog::addControl(const ControlSpec& c) const
{
    const Rect r = mapDialogRect(Rect{c.x, c.y, c.x + c.cx, c.y + c.cy});
    const Hwnd h = addControlPixels(c.className, c.text, c.style, r, c.id, c.exStyle);
    const bool combo = sys::equalsNoCase(c.className, kComboBoxClass);
    if (h && (combo || sys::equalsNoCase(c.className, kListBoxClass)))
        for (const std::string& text : c.items)
            sys::sendMessage(h, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LParam>(text.c_str()));
    return h;
}

Hwnd Dialog::addControlPixels(std::string_view className, std::string_view text, std::uint32_t style,
                              const Rect& rect, int id, std::uint32_t exStyle) const
{
    const Hwnd h = ui::createWindow(className, text, style | WS_CHILD, rect, hwnd_, id, exStyle);
    if (h) ui::setFont(h, font());
    return h;
}

// Returns the value given to endDialog, or -1 when the dialog already has a window or cannot be
// built.
std::intptr_t Dialog::doModal()
{
    if (hwnd_) return -1;
    Hwnd parent = parent_;
    if (!parent) {
        // Without a parent, a dialog opened from another modal one belongs to it; otherwise to the
        // active window.
        if (Dialog* outer = currentModalDialog()) parent = outer->hwnd();
        else parent = sys::getActiveWindow();
    }
    ThreadState& t = thread();
    // Pushed before build, so that a dialog opened from onInitDialog finds this one as its parent.
    t.modal.push_back(this);
    if (!build(parent, true)) {
        t.modal.pop_back();
        return -1;
    }
    const Hwnd owner = sys::getOwner(hwnd_);
    // The owner is enabled again later only if it was enabled here. An owner that something else
    // had disabled stays disabled.
    const bool ownerEnabled = owner && sys::isWindowEnabled(owner);
    if (ownerEnabled) sys::enableWindow(owner, false);
    // If onInitDialog has ended the dialog, it is not shown and the loop below returns at once.
    if (!ended_) {
        show(sys::SW_SHOW);
        sys::setForegroundWindow(hwnd_);
    }
    Driver* driver = Driver::current();
    if (driver) driver->dialogOpened(*this);
    runModalLoop();
    // The owner is enabled before the dialog goes away, because a disabled window could not take
    // over the activation.
    if (ownerEnabled) sys::enableWindow(owner, true);
    // Read while the window still exists; the driver is told it after the window is gone.
    const std::string title = text();
    destroy();
    // Removes this dialog wherever it stands in the stack, not just at the top.
    std::erase(t.modal, this);
    // The owner may have been destroyed while the loop ran.
    if (owner && sys::isWindow(owner)) sys::setForegroundWindow(owner);
    // The driver may have been replaced meanwhile, so the pointer is compared with the current one
    // before it is used.
    if (driver && Driver::current() == driver) driver->dialogClosed(title, result_);
    return result_;
}

// Fails if the window exists already. A child dialog is shown without being brought to the
// foreground. The Dialog object has to outlive its use, as its destructor destroys the window.
bool Dialog::createModeless(Hwnd parent, bool show)
{
    if (hwnd_) return false;
    if (!parent) parent = parent_;
    if (!build(parent, false)) return false;
    if (show) {
        this->show(sys::SW_SHOW);
        if (!(template_.style & WS_CHILD)) sys::setForegroundWindow(hwnd_);
    }
    return true;
}

// Does one thing per turn, in order: a message, then painting, then a due timer, then a driver
// step. The loop does not wait: when nothing is left to do, answerAsBatch answers the dialog so
// that the run can go on.
void Dialog::runModalLoop()
{
    while (!ended_ && hwnd_) {
        sys::Msg msg;
        if (sys::peekMessage(msg)) {
            if (msg.message == sys::WM_QUIT) {
                // The quit message is posted again, so that the loops around this one also end.
                sys::postQuitMessage(static_cast<int>(msg.wParam));
                endDialog(IDCANCEL);
                break;
            }
            // The namespace is needed: Dialog has a handleMessage of its own, which registers
            // handlers.
            detail::handleMessage(msg);
            continue;
        }
        if (paintPending() || fireDueTimer()) continue;
        if (Driver* d = Driver::current(); d && d->step()) continue;
        answerAsBatch();
    }
}

// Picks an answer from the DIALOGUES section, keyed by the dialog's title, and falls back on the
// default button. The value is a command id or a button's text.
void Dialog::answerAsBatch()
{
    const std::string title = text();
    int id = 0;
    if (const auto v = sys::profileValue(sys::platformIni(), "DIALOGUES", title)) {
        int n = 0;
        const auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // The whole value must be a number to count as an id; "3 jours" is compared with the
        // button texts instead, without mnemonics or regard to case.
        if (ec == std::errc() && p == v->data() + v->size()) {
            id = n;
        } else {
            for (Hwnd c : sys::enumChildWindows(hwnd_))
                if (sys::equalsNoCase(sys::getClassName(c), kButtonClass) &&
                    sys::equalsNoCase(withoutMnemonic(sys::getWindowText(c)), withoutMnemonic(*v)))
                    id = sys::getDlgCtrlID(c);
        }
    }
    if (id == 0) id = defId();
    if (Driver* d = Driver::current()) d->note("script épuisé : \"" + title + "\" reçoit " + std::to_string(id));
    const auto press = [this](int command) {
        // A disabled button is not pressed, but a command without a button is still sent. pump
        // runs before the checks below, so they see what the command led to.
        const Hwnd b = item(command);
        if (b && !sys::isWindowEnabled(b)) return;
        send(WM_COMMAND, makeWParam(static_cast<unsigned>(command), BN_CLICKED), static_cast<LParam>(b));
        pump();
    };
    // Tries the chosen command, then Cancel, then ends the dialog outright, so a refused answer
    // cannot keep the loop turning. hwnd_ is tested too, as a handler may destroy the window.
    press(id);
    if (!ended_ && hwnd_) press(IDCANCEL);
    if (!ended_ && hwnd_) endDialog(IDCANCEL);
}

// Does not destroy anything. A modal dialog is taken down by doModal once its loop sees ended_; a
// modeless one is hidden and its window remains.
void Dialog::endDialog(std::intptr_t result)
{
    result_ = result;
    ended_ = true;
    if (!modal_ && hwnd_) show(sys::SW_HIDE);
}

// Loads the variables into the controls. An override that skips this has to call updateData(false)
// itself to fill them.
bool Dialog::onInitDialog()
{
    updateData(false);
    return true;
}

void Dialog::onOK()
{
    // On failure the dialog stays open; DataExchange::fail has already told the user and moved the
    // focus.
    if (!updateData(true)) return;
    endDialog(IDOK);
}

void Dialog::onCancel()
{
    endDialog(IDCANCEL);
}

// An override lists its ddx and ddv calls here. The same list serves loading and saving.
void Dialog::doDataExchange(DataExchange&) {}

// With save true the controls are read into the variables, with false they are filled from them.
// Returns false when an exchange or a check failed; variables handled before the failure keep
// their new values.
bool Dialog::updateData(bool save)
{
    DataExchange dx(*this, save);
    doDataExchange(dx);
    return !dx.failed();
}

// A handler is kept per id and notification code; registering the pair again replaces the earlier
// one.
void Dialog::handleCommand(int id, unsigned code, CommandHandler handler)
{
    commands_[{id, code}] = std::move(handler);
}

void Dialog::handleNotify(int id, unsigned code, NotifyHandler handler)
{
    notifies_[{id, code}] = std::move(handler);
}

void Dialog::handleTimer(unsigned id, CommandHandler handler)
{
    timers_[id] = std::move(handler);
}

void Dialog::handleMessage(unsigned message, MessageHandler handler)
{
    messages_[message] = std::move(handler);
}

// WM_INITDIALOG goes to onInitDialog, ahead of the message handlers. A timer without its own
// handler falls through to a handler for WM_TIMER, and what is left goes to Window.
LResult Dialog::windowProc(unsigned message, WParam wParam, LParam lParam)
{
    if (message == WM_INITDIALOG) return onInitDialog() ? 1 : 0;
    if (message == WM_TIMER) {
        const auto it = timers_.find(static_cast<unsigned>(wParam));
        if (it != timers_.end()) {
            // Runs a copy, here and in the lookups below, so that a handler may replace its own
            // entry in the map while it is running.
            const CommandHandler handler = it->second;
            handler();
            return 0;
        }
    }
    const auto it = messages_.find(message);
    if (it != messages_.end()) {
        const MessageHandler handler = it->second;
        return handler(wParam, lParam);
    }
    return Window::windowProc(message, wParam, lParam);
}

bool Dialog::onCommand(int id, unsigned code, Hwnd control)
{
    // A registered handler comes first, so one for IDOK with BN_CLICKED takes the place of onOK
    // and must call endDialog itself if the dialog should close.
    const auto it = commands_.find({id, code});
    if (it != commands_.end()) {
        const CommandHandler handler = it->second;
        handler();
        return true;
    }
    // A control of 0 means that the command has no button behind it, as with Escape in a dialog
    // without a Cancel button.
    if (code == BN_CLICKED || control == 0) {
        if (id == IDOK) {
            onOK();
            return true;
        }
        if (id == IDCANCEL) {
            onCancel();
            return true;
        }
    }
    return false;
}

// Writes to result only when a handler was found; false leaves the notification to the caller.
bool Dialog::onNotify(const NmHdr& header, LResult* result)
{
    const auto it = notifies_.find({static_cast<int>(header.idFrom), header.code});
    if (it == notifies_.end()) return false;
    const NotifyHandler handler = it->second;
    *result = handler(header);
    return true;
}

bool Dialog::preTranslateMessage(sys::Msg& msg)
{
    return isDialogMessage(msg);
}

// Returns true when the dialog has used the key, so the control must not get it. It sees both the
// key press and the character that follows, and swallows the character for Tab, Enter and Escape
// without acting twice.
bool Dialog::isDialogMessage(sys::Msg& msg)
{
    if (!hwnd_ || !isDescendant(hwnd_, msg.hwnd)) return false;
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
    const unsigned vk = static_cast<unsigned>(msg.wParam);
    // The control is asked about this very message, so it can claim one key and leave others to
    // the dialog.
    const unsigned code = static_cast<unsigned>(
        sys::sendMessage(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LParam>(&msg)));
    const bool down = msg.message == WM_KEYDOWN;
    if (code & DLGC_WANTMESSAGE) return false;  // the control takes every key
    switch (vk) {
    case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
        if (down) focusControl(nextTabStop(hwnd_, sys::getFocus(), shiftDown()));
        return true;
    case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) return false;
        if (!down) return true;
        int id = defId();
        Hwnd button = 0;
        // A focused push button is pressed by Enter in place of the default button.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            button = msg.hwnd;
            id = sys::getDlgCtrlID(button);
        } else {
            button = item(id);
        }
        // A disabled button makes Enter do nothing, yet the key counts as used.
        if (button && !sys::isWindowEnabled(button)) return true;
        send(WM_COMMAND, makeWParam(static_cast<unsigned>(id), BN_CLICKED), static_cast<LParam>(button));
        return true;
    }
    case VK_F1: {
        if (!down) return false;  // the character 'p' has the same number
        // About the dialog's own child (a combo box, not the edit inside it).
        Hwnd c = msg.hwnd;
        while (c && sys::getParent(c) != hwnd_) c = sys::getParent(c);
        HelpInfo info;
        info.item = c ? c : hwnd_;
        info.ctrlId = c ? sys::getDlgCtrlID(c) : 0;
        info.mousePos = getCursorPos();
        send(WM_HELP, 0, reinterpret_cast<LParam>(&info));
        return true;
    }
    case VK_ESCAPE: {
        if (code & DLGC_WANTALLKEYS) return false;
        if (down) {
            // Works without a Cancel button as well: the command is then sent with a control of 0,
            // which onCommand accepts.
            const Hwnd cancel = item(IDCANCEL);
            if (cancel && !sys::isWindowEnabled(cancel)) return true;
            send(WM_COMMAND, makeWParam(IDCANCEL, BN_CLICKED), static_cast<LParam>(cancel));
        }
        return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        // Characters must pass: the arrow key codes 37 to 40 are also those of '%', '&', the
        // apostrophe and '('.
        if (!down || (code & DLGC_WANTARROWS)) return false;
        // Within the focused control's group.
        const Hwnd focus = sys::getFocus();
        const Hwnd parent = sys::getParent(focus);
        // The list starts afresh at each WS_GROUP control until the focus has been met; the next
        // WS_GROUP then ends it. With A (group), B, C (group), D and the focus on D, the result is
        // C and D.
        std::vector<Hwnd> group;
        bool in = false;
        for (Hwnd c : sys::enumChildWindows(parent)) {
            // Windows nested deeper, such as the edit of a combo box, are not members of the
            // group.
            if (sys::getParent(c) != parent) continue;
            if (sys::getWindowStyle(c) & WS_GROUP) {
                if (in) break;
                group.clear();
            }
            if (reachable(hwnd_, c)) group.push_back(c);
            if (c == focus) in = true;
        }
        const auto at = std::find(group.begin(), group.end(), focus);
        if (at == group.end() || group.size() < 2) return true;
        const bool back = vk == VK_LEFT || vk == VK_UP;
        const std::size_t i = static_cast<std::size_t>(at - group.begin());
        // Wraps around the group: with 3 members, back from 0 is (0 + 2) % 3 = 2.
        const Hwnd to = group[(i + (back ? group.size() - 1 : 1)) % group.size()];
        focusControl(to);
        // An automatic radio button is also clicked, so the selection follows the focus and the
        // parent gets its BN_CLICKED.
        if ((sys::getWindowStyle(to) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            sys::equalsNoCase(sys::getClassName(to), kButtonClass))
            sys::sendMessage(to, BM_CLICK, 0, 0);
        return true;
    }
    default:
        return false;
    }
}

std::string Dialog::itemText(int id) const
{
    return sys::getWindowText(item(id));
}

bool Dialog::setItemText(int id, std::string_view text) const
{
    const Hwnd h = item(id);
    return h && sys::setWindowText(h, text);
}

// Accepts a whole number with spaces around it; "12 a" or an empty text gives 0 with *ok false. ok
// may be null. Values up to 4294967295 are let through so that an unsigned 32-bit number fits in
// the int: that one comes back as -1.
int Dialog::itemInt(int id, bool* ok, bool isSigned) const
{
    std::string t = itemText(id);
    const auto b = t.find_first_not_of(' ');
    t = b == std::string::npos ? std::string() : t.substr(b, t.find_last_not_of(' ') - b + 1);
    long long v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    const bool good = !t.empty() && ec == std::errc() && p == t.data() + t.size() && (isSigned || v >= 0) &&
                      v >= -2147483648LL && v <= 4294967295LL;
    if (ok) *ok = good;
    return good ? static_cast<int>(v) : 0;
}

bool Dialog::setItemInt(int id, int value) const
{
    return setItemText(id, std::to_string(value));
}

bool Dialog::checkButton(int id, int state) const
{
    const Hwnd h = item(id);
    if (!h) return false;
    sys::sendMessage(h, BM_SETCHECK, static_cast<WParam>(state), 0);
    return true;
}

int Dialog::isButtonChecked(int id) const
{
    return static_cast<int>(sys::sendMessage(item(id), BM_GETCHECK, 0, 0));
}

// Ids in the range without a control are passed over, and the result is true regardless.
bool Dialog::checkRadioButton(int first, int last, int checked) const
{
    for (int id = first; id <= last; ++id) checkButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    return true;
}

// The 1 in lParam marks wParam as a window rather than a direction.
void Dialog::gotoControl(Hwnd control) const
{
    send(WM_NEXTDLGCTL, static_cast<WParam>(control), 1);
}

void Dialog::nextControl() const
{
    send(WM_NEXTDLGCTL, 0, 0);
}

void Dialog::prevControl() const
{
    send(WM_NEXTDLGCTL, 1, 0);
}

// Falls back on IDOK when the answer lacks the DC_HASDEFID mark. The id comes back as 16 bits.
int Dialog::defId() const
{
    const LResult r = send(DM_GETDEFID);
    return hiWord(static_cast<std::uintptr_t>(r)) == DC_HASDEFID ? static_cast<int>(loWord(static_cast<std::uintptr_t>(r)))
                                                                   : IDOK;
}

void Dialog::setDefId(int id) const
{
    send(DM_SETDEFID, static_cast<WParam>(id));
}

// Created at the first call and owned by the dialog.
Menu& Dialog::systemMenu()
{
    if (!systemMenu_) systemMenu_ = std::make_unique<Menu>();
    return *systemMenu_;
}

// The dialog keeps its own copy, so later changes to the caller's menu do not show. Without a
// window yet, build attaches it.
void Dialog::setMenu(const Menu& menu)
{
    menu_ = std::make_unique<Menu>(menu);
    if (hwnd_) {
        const Rect before = frameOf(hwnd_);
        if (Record* r = record(hwnd_)) r->menuBar = menu_.get();
        const Rect after = frameOf(hwnd_);
        Rect wr = windowRect();
        // The window grows or shrinks by the change in the frame's top, so the client area keeps
        // its height: a top going from 20 to 40 adds 20.
        wr.bottom += after.top - before.top;
        move(wr);
        invalidate();
    }
}

// ------------------------------------------------------------ exchange

Hwnd DataExchange::prepare(int id)
{
    // Remembered so that fail can return the focus to it. A ddv check therefore has to follow the
    // ddx call of its own control directly.
    control_ = dialog_.item(id);
    return control_;
}

void DataExchange::fail(std::string_view message)
{
    // Only the first failure is shown. After it, the ddx and ddv functions return at once, so one
    // pass brings up one message.
    if (failed_) return;
    failed_ = true;
    sys::messageBox(dialog_.hwnd(), message, "", sys::MB_OK | sys::MB_ICONWARNING);
    if (control_) dialog_.gotoControl(control_);
}

namespace {

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Shared by the number overloads of ddxText. Saving needs the whole trimmed text to be a number
// that fits T; otherwise message is shown and value keeps its old content.
template <class T>
void ddxNumber(DataExchange& dx, int id, T& value, const char* message)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    if (!dx.saving()) {
        if constexpr (std::is_floating_point_v<T>) {
            char buf[64];
            // 15 significant digits hide binary rounding: 0.1 + 0.2 appears as 0.3. to_chars and
            // from_chars use a point as the decimal mark in any locale.
            const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
            sys::setWindowText(h, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
        } else {
            sys::setWindowText(h, std::to_string(value));
        }
        return;
    }
    const std::string t = trimmed(sys::getWindowText(h));
    T v{};
    // For an unsigned T a minus sign is not accepted, so "-1" fails instead of wrapping to a large
    // number. A number too large for T is reported through ec.
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) {
        dx.fail(message);
        return;
    }
    value = v;
}

}  // namespace

void ddxText(DataExchange& dx, int id, std::string& value)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    if (dx.saving()) value = sys::getWindowText(h);
    else sys::setWindowText(h, value);
}

void ddxText(DataExchange& dx, int id, int& value)
{
    ddxNumber(dx, id, value, "Entrez un entier.");
}

void ddxText(DataExchange& dx, int id, unsigned& value)
{
    ddxNumber(dx, id, value, "Entrez un entier positif.");
}

void ddxText(DataExchange& dx, int id, long& value)
{
    ddxNumber(dx, id, value, "Entrez un entier.");
}

void ddxText(DataExchange& dx, int id, double& value)
{
    ddxNumber(dx, id, value, "Entrez un nombre.");
}

// value is a BST_ state rather than a bool; a three-state box can also give BST_INDETERMINATE.
void ddxCheck(DataExchange& dx, int id, int& value)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    if (dx.saving()) value = static_cast<int>(sys::sendMessage(h, BM_GETCHECK, 0, 0));
    else sys::sendMessage(h, BM_SETCHECK, static_cast<WParam>(value), 0);
}

// value is the position of the checked button among the radios of the group, from 0, or -1 for
// none. id must name the first radio; with three radios and the second one checked, value is 1.
void ddxRadio(DataExchange& dx, int id, int& value)
{
    if (dx.failed()) return;
    const Hwnd first = dx.prepare(id);
    if (!first) return;
    const Hwnd parent = sys::getParent(first);
    std::vector<Hwnd> group;
    bool started = false;
    for (Hwnd c : sys::enumChildWindows(parent)) {
        if (sys::getParent(c) != parent) continue;
        // The first button is tested before WS_GROUP, since it normally has that flag itself and
        // would otherwise end the group at once.
        if (c == first) started = true;
        else if (started && (sys::getWindowStyle(c) & WS_GROUP)) break;
        if (started && sys::equalsNoCase(sys::getClassName(c), kButtonClass)) {
            const std::uint32_t type = sys::getWindowStyle(c) & BS_TYPEMASK;
            // Other controls between the radios are skipped and do not count in the index.
            if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) group.push_back(c);
        }
    }
    if (dx.saving()) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (sys::sendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = static_cast<int>(i);
        return;
    }
    // Sets all the buttons, so -1 or an index beyond the group leaves none checked.
    for (std::size_t i = 0; i < group.size(); ++i)
        sys::sendMessage(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// An index of -1 clears the box when loading.
void ddxCBIndex(DataExchange& dx, int id, int& index)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    if (dx.saving()) index = ComboBox(h).curSel();
    else ComboBox(h).setCurSel(index);
}

namespace {

void comboString(DataExchange& dx, int id, std::string& value, bool exact)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    ComboBox box(h);
    if (dx.saving()) {
        // Takes the text of the box, whether it was picked from the list or typed.
        value = box.text();
        return;
    }
    // The search starts before the first item. Without exact, an item that merely begins with
    // value is enough: "Par" selects "Paris".
    const int i = exact ? box.findStringExact(-1, value) : box.selectString(-1, value);
    // findStringExact only finds the item, so it still has to be selected. With no match the text
    // goes into the edit; the low two bits of the style are the combo's type, and an empty value
    // leaves a drop list as it was.
    if (i >= 0) box.setCurSel(i);
    else if (!value.empty() || (box.style() & 0x3) != CBS_DROPDOWNLIST) box.setText(value);
}

void listString(DataExchange& dx, int id, std::string& value)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    ListBox box(h);
    if (dx.saving()) {
        const int i = box.curSel();
        // No selection gives an empty string.
        value = i >= 0 ? box.text(i) : std::string();
        return;
    }
    const int i = box.selectString(-1, value);
    // With no match the old selection is removed, so the list does not show an item that value
    // does not name.
    if (i < 0) box.setCurSel(-1);
}

}  // namespace

void ddxCBString(DataExchange& dx, int id, std::string& value)
{
    comboString(dx, id, value, false);
}

void ddxCBStringExact(DataExchange& dx, int id, std::string& value)
{
    comboString(dx, id, value, true);
}

void ddxLBIndex(DataExchange& dx, int id, int& index)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    if (dx.saving()) index = ListBox(h).curSel();
    else ListBox(h).setCurSel(index);
}

void ddxLBString(DataExchange& dx, int id, std::string& value)
{
    listString(dx, id, value);
}

void ddxDateTime(DataExchange& dx, int id, SystemTime& value)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    // getTime leaves value as it was when the picker holds no date, so the caller cannot tell that
    // case from value alone. When loading, setTime refuses an invalid date and the picker keeps
    // its own.
    if (dx.saving()) DatePicker(h).getTime(value);
    else DatePicker(h).setTime(&value);
}

void ddxMonthCal(DataExchange& dx, int id, SystemTime& value)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    // The saved date has its time at midnight, because the calendar drops the time of day. An
    // invalid date is not loaded.
    if (dx.saving()) MonthCalendar(h).getCurSel(value);
    else MonthCalendar(h).setCurSel(value);
}

void ddxSlider(DataExchange& dx, int id, int& value)
{
    if (dx.failed()) return;
    const Hwnd h = dx.prepare(id);
    if (!h) return;
    if (dx.saving()) value = Slider(h).pos();
    else Slider(h).setPos(value);
}

void ddxControl(DataExchange& dx, int id, Window& control)
{
    // Attaches the object to the control once, whichever way the data goes; later exchanges see
    // that control has a window and return.
    if (dx.failed() || control.hwnd()) return;
    if (const Hwnd h = dx.prepare(id)) control.subclass(h);
}

void ddvMaxChars(DataExchange& dx, const std::string& value, int count)
{
    // Checks nothing while loading, like the two checks below. value has already been stored by
    // then; the failure stops the dialog from closing.
    if (!dx.saving() || dx.failed() || static_cast<int>(value.size()) <= count) return;
    dx.fail("Entrez au maximum " + std::to_string(count) + " caractères.");
}

void ddvMinMaxInt(DataExchange& dx, int value, int low, int high)
{
    // Both bounds are allowed values.
    if (!dx.saving() || dx.failed() || (value >= low && value <= high)) return;
    dx.fail("Entrez un entier compris entre " + std::to_string(low) + " et " + std::to_string(high) + ".");
}

void ddvMinMaxDouble(DataExchange& dx, double value, double low, double high)
{
    // Written as a test for being inside the range, so a NaN, which compares false with
    // everything, is refused as well.
    if (!dx.saving() || dx.failed() || (value >= low && value <= high)) return;
    char a[32], b[32];
    // to_chars without a precision gives the shortest text that reads back as the same number,
    // which fits in 32 chars for a double.
    const auto ra = std::to_chars(a, a + sizeof a, low);
    const auto rb = std::to_chars(b, b + sizeof b, high);
    dx.fail("Entrez un nombre compris entre " + std::string(a, ra.ptr) + " et " + std::string(b, rb.ptr) + ".");
}

}  // namespace ui
