/*
 * Replays a scripted user session on the windows of one thread. The chainable methods append steps
 * to a queue, and step() takes one unit of work per call: it posts a waiting input message, else
 * moves the manual clock, else executes the next step. Executing a step either queues more input
 * or acts on the target directly. Message boxes and pop-up menus take their reply from the front
 * of the same queue, so an answer has to be the next step at the moment the box or menu opens. The
 * driver last installed on the thread is the current one.
 */
#include "platform/ui/Driver.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/sys/encoding.h"
#include "platform/sys/ini.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/screen.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

namespace {

// The answer of a box from a setting: a button's number or its label.
int answerFrom(std::string_view value, unsigned type)
{
    // Returns 0 when the value names no button of this box. A number counts only if the whole
    // value parses: "6" is looked up among the buttons, while "6x" goes on to the label comparison
    // and fails there unless a label reads the same.
    const std::vector<int> buttons = sys::messageBoxButtons(type);
    int n = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && p == value.data() + value.size())
        return std::find(buttons.begin(), buttons.end(), n) != buttons.end() ? n : 0;
    for (int b : buttons)
        if (sys::equalsNoCase(withoutMnemonic(value), sys::messageBoxLabel(b))) return b;
    return 0;
}

// Every message box of a process that loads the layer comes here.
int layerMessageBox(Hwnd owner, std::string_view text, std::string_view title, unsigned type)
{
    // A driver on the calling thread takes precedence over the settings file. Without one, the
    // reply is looked up under the box's title, or under the first 200 bytes of its text when the
    // title is empty. An answer of 0 means none was found.
    if (Driver* d = Driver::current()) return d->answerBox(owner, text, title, type);
    const std::string key(title.empty() ? text.substr(0, 200) : title);
    int answer = 0;
    if (const auto v = sys::profileValue(sys::platformIni(), "REPONSES", key)) answer = answerFrom(*v, type);
    return sys::printMessageBox(text, title, type, answer);
}

// The constructor of this static object registers the handler during static initialization, before
// any Driver exists; this is why layerMessageBox has to cope with having no current driver.
struct InstallMessageBox {
    InstallMessageBox() { sys::setMessageBoxHandler(layerMessageBox); }
} g_install;

// The lParam of a key message: a repeat count of 1, and for a release also bits 30 and 31 (the key
// was down, and is now going up).
LParam keyFlagsFor(bool down)
{
    return down ? 1 : static_cast<LParam>(0xC0000001u);
}

// Alt has no MK_ flag in mouse messages, so it is dropped here and shows only through the key
// messages of queueModifiers.
unsigned mouseKeys(unsigned modifiers)
{
    return ((modifiers & kCtrl) ? MK_CONTROL : 0u) | ((modifiers & kShift) ? MK_SHIFT : 0u);
}

// Rounds down for positive odd sums: left 0 and right 101 give x = 50.
Point centre(const Rect& r)
{
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// The newest driver goes to the end of the thread's list, which is where current() looks. The list
// holds plain pointers, so a driver must be destroyed on the thread that made it.
Driver::Driver()
{
    thread().drivers.push_back(this);
    setManualClock(true);
}

// Erases by value rather than popping the end, so the right entry goes even if drivers are
// destroyed out of order.
Driver::~Driver()
{
    std::erase(thread().drivers, this);
    setManualClock(false);
}

Driver* Driver::current()
{
    const ThreadState& t = thread();
    return t.drivers.empty() ? nullptr : t.drivers.back();
}

// Every script method ends here, so steps run in the order of the calls. Variants such as
// doubleClickAt rely on steps_.back() being the step they have just added.
Driver& Driver::add(Step s)
{
    steps_.push_back(std::move(s));
    return *this;
}

// The text is copied into the step, because the caller's view may be gone by the time the step
// runs.
Driver& Driver::type(int id, std::string_view text)
{
    Step s;
    s.kind = Kind::Type;
    s.id = id;
    s.text.assign(text);
    return add(std::move(s));
}

Driver& Driver::key(unsigned vk, unsigned modifiers)
{
    Step s;
    s.kind = Kind::Key;
    s.vk = vk;
    s.modifiers = modifiers;
    return add(std::move(s));
}

// The point (-1, -1) stands for the centre of the control. It is worked out when the step runs,
// since the control may not exist or have its size yet.
Driver& Driver::click(int id, unsigned modifiers)
{
    return clickAt(id, Point{-1, -1}, modifiers);
}

Driver& Driver::clickAt(int id, Point client, unsigned modifiers)
{
    Step s;
    s.kind = Kind::Mouse;
    s.id = id;
    s.point = client;
    s.message = WM_LBUTTONDOWN;
    s.modifiers = modifiers;
    return add(std::move(s));
}

// Queues a left click and then changes its message; queueMouse reads that message to choose the
// sequence to send.
Driver& Driver::doubleClickAt(int id, Point client, unsigned modifiers)
{
    clickAt(id, client, modifiers);
    steps_.back().message = WM_LBUTTONDBLCLK;
    return *this;
}

// The amount travels in the step's index: the notches for the wheel, the button number for an
// extra button, 0 for the rest.
Driver& Driver::screen(Point at, unsigned message, int amount, unsigned modifiers)
{
    Step s;
    s.kind = Kind::Screen;
    s.point = at;
    s.message = message;
    s.index = amount;
    s.modifiers = modifiers;
    return add(std::move(s));
}

Driver& Driver::mouseTo(Point at, unsigned modifiers) { return screen(at, WM_MOUSEMOVE, 0, modifiers); }
Driver& Driver::leftClickScreen(Point at, unsigned modifiers) { return screen(at, WM_LBUTTONDOWN, 0, modifiers); }
Driver& Driver::wheelAt(Point at, int notches, unsigned modifiers)
{
    return screen(at, WM_MOUSEWHEEL, notches, modifiers);
}
Driver& Driver::middleClickAt(Point at, unsigned modifiers) { return screen(at, WM_MBUTTONDOWN, 0, modifiers); }
Driver& Driver::xClickAt(Point at, int button, unsigned modifiers)
{
    return screen(at, WM_XBUTTONDOWN, button, modifiers);
}

Driver& Driver::rightClickAt(int id, Point client, unsigned modifiers)
{
    clickAt(id, client, modifiers);
    steps_.back().message = WM_RBUTTONDOWN;
    return *this;
}

Driver& Driver::clickCell(int listId, int row, int column, unsigned modifiers, Point offset)
{
    Step s;
    s.kind = Kind::Cell;
    s.id = listId;
    s.index = row;
    s.column = column;
    s.point = offset;
    s.message = WM_LBUTTONDOWN;
    s.modifiers = modifiers;
    return add(std::move(s));
}

// WM_SETCURSOR here marks the step as a hover: execute moves the cursor and sends the message
// itself instead of queueing a click.
Driver& Driver::hoverCell(int listId, int row, int column)
{
    clickCell(listId, row, column);
    steps_.back().message = WM_SETCURSOR;
    return *this;
}

Driver& Driver::doubleClickCell(int listId, int row, int column)
{
    clickCell(listId, row, column);
    steps_.back().message = WM_LBUTTONDBLCLK;
    return *this;
}

Driver& Driver::rightClickCell(int listId, int row, int column, unsigned modifiers)
{
    clickCell(listId, row, column, modifiers);
    steps_.back().message = WM_RBUTTONDOWN;
    return *this;
}

Driver& Driver::clickHeader(int listId, int column)
{
    Step s;
    s.kind = Kind::Header;
    s.id = listId;
    s.column = column;
    s.message = WM_LBUTTONDOWN;
    return add(std::move(s));
}

Driver& Driver::rightClickHeader(int listId, int column)
{
    clickHeader(listId, column);
    steps_.back().message = WM_RBUTTONDOWN;
    return *this;
}

// A double click on a header step is what makes execute aim at the item's right edge instead of
// its centre.
Driver& Driver::doubleClickDivider(int listId, int column)
{
    clickHeader(listId, column);
    steps_.back().message = WM_LBUTTONDBLCLK;
    return *this;
}

// WM_MOUSEMOVE marks the step as a drag, and toX is where the button is released.
Driver& Driver::dragHeader(int listId, int column, int toX)
{
    clickHeader(listId, column);
    steps_.back().message = WM_MOUSEMOVE;
    steps_.back().toX = toX;
    return *this;
}

Driver& Driver::select(int id, int index)
{
    Step s;
    s.kind = Kind::Select;
    s.id = id;
    s.index = index;
    return add(std::move(s));
}

Driver& Driver::select(int id, std::string_view text)
{
    Step s;
    s.kind = Kind::SelectText;
    s.id = id;
    s.text.assign(text);
    return add(std::move(s));
}

Driver& Driver::pickDate(int id, const SystemTime& date)
{
    Step s;
    s.kind = Kind::Date;
    s.id = id;
    s.date = date;
    return add(std::move(s));
}

// The number of clicks is kept in index and selects the action: 0 moves the mouse over the
// element, 1 clicks, 2 double clicks, and a negative value types the text.
Driver& Driver::element(int paneId, std::string_view element, int clicks, unsigned modifiers, std::string_view text)
{
    Step s;
    s.kind = Kind::Element;
    s.id = paneId;
    s.element.assign(element);
    s.index = clicks;
    s.modifiers = modifiers;
    s.text.assign(text);
    return add(std::move(s));
}

Driver& Driver::clickElement(int paneId, std::string_view element, unsigned modifiers)
{
    return this->element(paneId, element, 1, modifiers, {});
}

Driver& Driver::doubleClickElement(int paneId, std::string_view element, unsigned modifiers)
{
    return this->element(paneId, element, 2, modifiers, {});
}

Driver& Driver::hoverElement(int paneId, std::string_view element)
{
    return this->element(paneId, element, 0, 0, {});
}

Driver& Driver::typeElement(int paneId, std::string_view element, std::string_view text)
{
    return this->element(paneId, element, -1, 0, text);  // -1: typing
}

Driver& Driver::check(int id, bool on)
{
    Step s;
    s.kind = Kind::Check;
    s.id = id;
    s.index = on ? 1 : 0;
    return add(std::move(s));
}

Driver& Driver::hover(int id)
{
    Step s;
    s.kind = Kind::Hover;
    s.id = id;
    return add(std::move(s));
}

Driver& Driver::dropFiles(int id, std::vector<std::string> files, unsigned modifiers)
{
    Step s;
    s.kind = Kind::Drop;
    s.id = id;
    s.modifiers = modifiers;
    // Each name is ended by a newline, so "a" and "b" become "a\nb\n". The Drop case of execute
    // splits the text again at the same character, so a name can't contain a newline.
    for (const std::string& f : files) s.text += f + '\n';
    return add(std::move(s));
}

Driver& Driver::activate()
{
    Step s;
    s.kind = Kind::Activate;
    return add(std::move(s));
}

Driver& Driver::systemCommand(int id)
{
    Step s;
    s.kind = Kind::SysCommand;
    s.index = id;
    return add(std::move(s));
}

// Normally taken off the queue by answerBox, not by execute. Place it right after the step that
// brings up the box, because a step in between would hide it.
Driver& Driver::answer(int button)
{
    Step s;
    s.kind = Kind::Answer;
    s.index = button;
    return add(std::move(s));
}

// Taken by chooseMenu in the same way as answer() is by answerBox, so it must directly follow the
// step that opens the pop-up menu.
Driver& Driver::menu(int command)
{
    Step s;
    s.kind = Kind::Menu;
    s.index = command;
    return add(std::move(s));
}

Driver& Driver::wait(unsigned ms)
{
    Step s;
    s.kind = Kind::Wait;
    s.index = static_cast<int>(ms);
    return add(std::move(s));
}

Driver& Driver::call(std::function<void()> fn)
{
    Step s;
    s.kind = Kind::Call;
    s.fn = std::move(fn);
    return add(std::move(s));
}

// The id may belong to no control: the Close case does its own lookup and falls back to sending
// the command.
Driver& Driver::close(int id)
{
    Step s;
    s.kind = Kind::Close;
    s.id = id;
    return add(std::move(s));
}

Driver& Driver::command(int id)
{
    Step s;
    s.kind = Kind::Command;
    s.id = id;
    return add(std::move(s));
}

// The step has no fields of its own for a size, so index carries the width and column the height.
Driver& Driver::resize(int width, int height)
{
    Step s;
    s.kind = Kind::Resize;
    s.index = width;
    s.column = height;
    return add(std::move(s));
}

// Worked out afresh for each step, so when a step opens a modal dialog the following ones go to
// that dialog, and return to the window of the innermost run() once it closes. The result is 0
// when there is neither.
Hwnd Driver::target() const
{
    if (Dialog* d = currentModalDialog()) return d->hwnd();
    return runTargets_.empty() ? 0 : runTargets_.back();
}

void Driver::run(Hwnd target)
{
    // Targets are stacked because a step can itself call run() on another window. Pumping first
    // lets messages already pending be handled before the script acts on the window.
    runTargets_.push_back(target);
    pump();
    while (sys::isWindow(target) && step()) pump();
    runTargets_.pop_back();
    pump();
}

// Input goes first, then waiting time, then a new step, so a step starts only when the messages
// and the wait of the one before have been used up. Each call does one unit of work and leaves the
// caller to handle messages before the next.
bool Driver::step()
{
    const Hwnd tgt = target();
    if (!inputs_.empty()) {
        const Input in = inputs_.front();
        inputs_.pop_front();
        Hwnd h = in.hwnd;
        // The focus is read when the message is posted, not when it was queued, so a key follows
        // any focus change caused by the input before it.
        if (in.toFocus) h = sys::getFocus() ? sys::getFocus() : tgt;
        // Input for a window that has since been destroyed is dropped, yet the step still counts
        // as done, so the script goes on.
        if (h && sys::isWindow(h)) sys::postMessage(h, in.message, in.wParam, in.lParam);
        return true;
    }
    if (waitLeft_ > 0) {
        const std::uint64_t now = clockNow();
        // Starts one past the end of the wait, meaning no timer falls within it. With now = 100
        // and 50 left, due starts at 151; a timer at 120 lowers it, the clock moves by 20, 30
        // remain, and the timer fires. A timer at exactly 150 still fires, and an overdue one
        // fires without moving the clock.
        std::uint64_t due = now + waitLeft_ + 1;
        for (const ManualTimer& m : thread().timers) due = std::min(due, m.due);
        if (due <= now + waitLeft_) {
            const std::uint64_t d = due > now ? due - now : 0;
            advanceClock(d);
            waitLeft_ -= static_cast<unsigned>(d);
            fireDueTimer();
        } else {
            advanceClock(waitLeft_);
            waitLeft_ = 0;
        }
        return true;
    }
    if (steps_.empty()) return false;
    // The step is copied and removed before it runs. Executing it can open a dialog or box that
    // takes further steps from this same queue, and those must find the next step at the front,
    // not this one.
    const Step s = steps_.front();
    steps_.pop_front();
    execute(s, tgt);
    return true;
}

// Input and waiting already under way are always continued. A step of a kind not listed stays at
// the front of the queue untouched, for a later step() to run.
bool Driver::stepInput()
{
    if (!inputs_.empty() || waitLeft_ > 0) return step();
    if (steps_.empty()) return false;
    switch (steps_.front().kind) {
    case Kind::Key: case Kind::Screen: case Kind::Wait: return step();
    default: return false;
    }
}

// Key messages carry no window: they are marked for the focus, which step() resolves.
void Driver::queueKey(unsigned vk, bool down)
{
    Input in;
    in.toFocus = true;
    // Alt held without Control: the platform's system keys.
    const bool system = (altHeld_ || vk == VK_MENU) && !ctrlHeld_;
    in.message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    in.wParam = vk;
    in.lParam = keyFlagsFor(down);
    inputs_.push_back(in);
}

// The flags change as messages are queued, not when they are posted, and queueKey reads them.
// Control goes down first and comes up last, so Control+Alt gives ordinary key messages
// throughout. With Alt alone, its own press and release and the key between are all system keys.
void Driver::queueModifiers(unsigned modifiers, bool down)
{
    if (down) {
        if (modifiers & kCtrl) queueKey(VK_CONTROL, down), ctrlHeld_ = true;
        if (modifiers & kShift) queueKey(VK_SHIFT, down);
        if (modifiers & kAlt) queueKey(VK_MENU, down), altHeld_ = true;
        return;
    }
    if (modifiers & kAlt) queueKey(VK_MENU, down), altHeld_ = false;
    if (modifiers & kShift) queueKey(VK_SHIFT, down);
    if (modifiers & kCtrl) queueKey(VK_CONTROL, down), ctrlHeld_ = false;
}

void Driver::queueScreen(const Step& s)
{
    // The window of this thread under the point.
    Hwnd top = 0;
    const int me = sys::getCurrentThreadId();
    // The first match wins, so the order of the enumeration decides between overlapping windows.
    // The right and bottom edges are outside: a window from 0 to 100 takes x = 99 but not x = 100.
    for (Hwnd w : sys::enumWindows()) {
        Rect r;
        if (sys::getWindowThreadProcessId(w, nullptr) != me || !sys::isWindowVisible(w) || !sys::getWindowRect(w, r))
            continue;
        if (s.point.x >= r.left && s.point.x < r.right && s.point.y >= r.top && s.point.y < r.bottom) {
            top = w;
            break;
        }
    }
    if (!top) {
        note("aucune fenêtre en " + std::to_string(s.point.x) + "," + std::to_string(s.point.y));
        return;
    }
    // The message goes to the child under the point, so the screen position is converted again to
    // that child's own client coordinates.
    const Hwnd w = childWindowFromPoint(top, screenToClient(top, s.point));
    const Point p = screenToClient(w, s.point);
    const LParam at = makeLParam(p.x, p.y);
    const unsigned keys = mouseKeys(s.modifiers);
    // Modifiers go down before the first mouse message and come up after the last, so the whole
    // gesture takes place with them held.
    queueModifiers(s.modifiers, true);
    inputs_.push_back(Input{w, WM_MOUSEMOVE, keys, at, false});
    switch (s.message) {
    case WM_LBUTTONDOWN:
        inputs_.push_back(Input{w, WM_LBUTTONDOWN, keys | MK_LBUTTON, at, false});
        inputs_.push_back(Input{w, WM_LBUTTONUP, keys, at, false});
        break;
    case WM_MBUTTONDOWN:
        inputs_.push_back(Input{w, WM_MBUTTONDOWN, keys | MK_MBUTTON, at, false});
        inputs_.push_back(Input{w, WM_MBUTTONUP, keys, at, false});
        break;
    case WM_XBUTTONDOWN: {
        // The high word of wParam names the button and the low word the keys held: button 2 with
        // Control gives 0x20000 with MK_CONTROL and MK_XBUTTON2. The release leaves out the
        // button's own flag.
        const unsigned b = static_cast<unsigned>(s.index) & 0xFFFF;
        const unsigned held = b == 1 ? MK_XBUTTON1 : b == 2 ? MK_XBUTTON2 : 0;
        inputs_.push_back(Input{w, WM_XBUTTONDOWN, (b << 16) | keys | held, at, false});
        inputs_.push_back(Input{w, WM_XBUTTONUP, (b << 16) | keys, at, false});
        break;
    }
    case WM_MOUSEWHEEL: {
        // The wheel gives screen coordinates, one message a notch.
        const LParam screenAt = makeLParam(s.point.x, s.point.y);
        // Each message carries a delta of 120 or -120 in the high word of wParam. The 16-bit cast
        // keeps a negative delta inside that word: -120 becomes 0xFF88. Three notches back give
        // three such messages, and 0 notches leave just the mouse move.
        const int step = s.index >= 0 ? WHEEL_DELTA : -WHEEL_DELTA;
        for (int i = 0; i < std::abs(s.index); ++i)
            inputs_.push_back(Input{w, WM_MOUSEWHEEL,
                                    (static_cast<WParam>(static_cast<std::uint16_t>(step)) << 16) | keys, screenAt,
                                    false});
        break;
    }
    default: break;
    }
    queueModifiers(s.modifiers, false);
}

void Driver::queueMouse(Hwnd control, Point client, unsigned message, unsigned modifiers)
{
    // A compound control may have a child under the point, which is then the one to get the input;
    // the point is carried over to that child by way of screen coordinates.
    const Hwnd w = childWindowFromPoint(control, client);
    const Point p = screenToClient(w, clientToScreen(control, client));
    const LParam at = makeLParam(p.x, p.y);
    const unsigned keys = mouseKeys(modifiers);
    queueModifiers(modifiers, true);
    inputs_.push_back(Input{w, WM_MOUSEMOVE, keys, at, false});
    switch (message) {
    case WM_RBUTTONDOWN:
        inputs_.push_back(Input{w, WM_RBUTTONDOWN, keys | MK_RBUTTON, at, false});
        inputs_.push_back(Input{w, WM_RBUTTONUP, keys, at, false});
        break;
    case WM_LBUTTONDBLCLK:
        // A double click is a full click followed by WM_LBUTTONDBLCLK in place of the second
        // press, then a second release, as the platform sends it.
        inputs_.push_back(Input{w, WM_LBUTTONDOWN, keys | MK_LBUTTON, at, false});
        inputs_.push_back(Input{w, WM_LBUTTONUP, keys, at, false});
        inputs_.push_back(Input{w, WM_LBUTTONDBLCLK, keys | MK_LBUTTON, at, false});
        inputs_.push_back(Input{w, WM_LBUTTONUP, keys, at, false});
        break;
    default:
        inputs_.push_back(Input{w, WM_LBUTTONDOWN, keys | MK_LBUTTON, at, false});
        inputs_.push_back(Input{w, WM_LBUTTONUP, keys, at, false});
        break;
    }
    queueModifiers(modifiers, false);
}

void Driver::queueDrag(Hwnd header, Point from, int toX)
{
    // A short move of 5 towards the goal comes before the jump to it, so the header sees the drag
    // begin. From x = 40 to 100 the moves go to 45 and 100, and the button is released at 100.
    const int step = toX >= from.x ? 5 : -5;
    inputs_.push_back(Input{header, WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(from.x, from.y), false});
    inputs_.push_back(Input{header, WM_MOUSEMOVE, MK_LBUTTON, makeLParam(from.x + step, from.y), false});
    inputs_.push_back(Input{header, WM_MOUSEMOVE, MK_LBUTTON, makeLParam(toX, from.y), false});
    inputs_.push_back(Input{header, WM_LBUTTONUP, 0, makeLParam(toX, from.y), false});
}

void Driver::execute(const Step& s, Hwnd tgt)
{
    Hwnd c = 0;
    // Close and Command carry command ids that may match no control, so they must not fail here.
    // An id of 0 leaves c at 0, which several cases read as the target window itself.
    if (s.id && s.kind != Kind::Close && s.kind != Kind::Command) {
        c = findItem(tgt, s.id);
        if (!c) {
            note("contrôle " + std::to_string(s.id) + " introuvable");
            return;
        }
    }
    // In a dialog, WM_NEXTDLGCTL with a nonzero lParam takes wParam as the control's handle and
    // lets the dialog manager keep its default button in step; a bare setFocus would not.
    const auto focus = [tgt](Hwnd control) {
        if (isDialogWindow(tgt))
            sys::sendMessage(tgt, WM_NEXTDLGCTL, static_cast<WParam>(control), 1);
        else
            sys::setFocus(control);
    };
    switch (s.kind) {
    case Kind::Type:
        if (c) focus(c);
        for (char ch : s.text) {
            Input in;
            in.toFocus = true;
            in.message = WM_CHAR;
            // Goes through unsigned char so that a byte above 127 isn't sign-extended: 0xE9 gives
            // 233. One WM_CHAR is queued for each byte, with no key-down or key-up around it.
            in.wParam = static_cast<unsigned char>(ch);
            in.lParam = 1;
            inputs_.push_back(in);
        }
        break;
    case Kind::Key:
        queueModifiers(s.modifiers, true);
        queueKey(s.vk, true);
        queueKey(s.vk, false);
        queueModifiers(s.modifiers, false);
        break;
    case Kind::Mouse: {
        const Hwnd w = c ? c : tgt;
        // Both coordinates must be negative to mean the centre; a point with just one negative
        // coordinate is used as given.
        const Point p = (s.point.x < 0 && s.point.y < 0) ? centre(clientRect(w)) : s.point;
        queueMouse(w, p, s.message, s.modifiers);
        break;
    }
    case Kind::Cell: {
        ListView list(c);
        // Scrolling has to come first, because the rectangles read below depend on the scroll
        // position.
        list.ensureVisible(s.index);
        Rect r, label;
        // Column 0's own cell: its check box and its label.
        if (!list.subItemRect(s.index, s.column, s.column == 0 ? LVIR_ICON : LVIR_BOUNDS, r) ||
            (s.column == 0 && !list.subItemRect(s.index, 0, LVIR_LABEL, label))) {
            note("cellule " + std::to_string(s.index) + "," + std::to_string(s.column) + " introuvable");
            break;
        }
        // The bounds of column 0 would cover the whole row, so its cell is joined from two parts:
        // an icon from 4 to 20 and a label from 22 to 100 give 4 to 100.
        if (s.column == 0) r.right = label.right;
        const Point p = (s.point.x < 0 && s.point.y < 0) ? centre(r) : Point{r.left + s.point.x, r.top + s.point.y};
        if (s.message == WM_SETCURSOR) {
            // The mouse come to rest on the cell.
            setCursorPos(clientToScreen(c, p));
            sys::sendMessage(c, WM_SETCURSOR, static_cast<WParam>(c), static_cast<LParam>(1 | (WM_MOUSEMOVE << 16)));
            break;
        }
        queueMouse(c, p, s.message, s.modifiers);
        break;
    }
    case Kind::Header: {
        Header header(ListView(c).header());
        const Rect r = header.itemRect(s.column);
        // A column of no width can't be clicked or dragged, but its divider can still be double
        // clicked.
        if (r.right <= r.left && s.message != WM_LBUTTONDBLCLK) {
            note("colonne " + std::to_string(s.column) + " cachée");
            break;
        }
        // The right edge is exclusive, so right - 1 is the last pixel that belongs to the item.
        if (s.message == WM_MOUSEMOVE) queueDrag(header.hwnd(), centre(r), s.toX);
        else if (s.message == WM_LBUTTONDBLCLK) queueMouse(header.hwnd(), Point{r.right - 1, centre(r).y}, s.message, 0);
        else queueMouse(header.hwnd(), centre(r), s.message, 0);
        break;
    }
    case Kind::Select:
    case Kind::SelectText: {
        int index = s.index;
        if (s.kind == Kind::SelectText) {
            const std::string cls = sys::getClassName(c);
            if (sys::equalsNoCase(cls, kComboBoxClass)) index = ComboBox(c).findStringExact(-1, s.text);
            else if (sys::equalsNoCase(cls, kListBoxClass)) index = ListBox(c).findStringExact(-1, s.text);
            else if (sys::equalsNoCase(cls, kTabControlClass)) {
                TabControl tabs(c);
                index = -1;
                for (int i = 0; i < tabs.itemCount(); ++i)
                    if (sys::equalsNoCase(withoutMnemonic(tabs.itemText(i)), withoutMnemonic(s.text))) index = i;
            }
            if (index < 0) {
                note("\"" + s.text + "\" introuvable dans " + std::to_string(s.id));
                break;
            }
        }
        focus(c);
        // The cast through intptr_t keeps the sign of a negative index, which a numeric select()
        // passes on unchecked.
        sys::sendMessage(c, UIM_SELECT, static_cast<WParam>(static_cast<std::intptr_t>(index)), 0);
        break;
    }
    case Kind::Date:
        focus(c);
        // The message gets a pointer into the step. This works because sendMessage returns after
        // the message is handled, while s is still alive; it could not be posted instead.
        sys::sendMessage(c, UIM_SETDATE, 0, reinterpret_cast<LParam>(&s.date));
        break;
    case Kind::Check:
        // Clicks just when the state differs from the one wanted, so asking twice changes nothing.
        // An indeterminate box counts as not checked, so check(id, false) leaves it alone.
        if ((Button(c).check() == BST_CHECKED) != (s.index != 0)) queueMouse(c, centre(clientRect(c)), WM_LBUTTONDOWN, 0);
        break;
    case Kind::Hover: {
        // Asked of the control under the mouse; a window that leaves it to
        // its default passes it to its parent, up to the dialog.
        const LParam lp = static_cast<LParam>(1 | (WM_MOUSEMOVE << 16));  // HTCLIENT, the mouse moving
        sys::sendMessage(c, WM_SETCURSOR, static_cast<WParam>(c), lp);
        break;
    }
    case Kind::Answer:
        // Reached when no message box took the answer before its turn came. It is logged and
        // dropped, so the steps after it still run.
        note("réponse " + std::to_string(s.index) + " sans boîte à qui la donner");
        break;
    case Kind::Menu:
        note("menu " + std::to_string(s.index) + " sans menu à qui le donner");
        break;
    case Kind::Wait:
        // Only records the time; the following calls of step() move the clock and fire the timers.
        waitLeft_ += static_cast<unsigned>(s.index);
        break;
    case Kind::Call:
        if (s.fn) s.fn();
        break;
    case Kind::Close: {
        const Hwnd b = findItem(tgt, s.id);
        // A button that is visible and enabled gets a real click. Otherwise the command is sent as
        // if a button had been clicked, with no control handle.
        if (b && sys::isWindowVisible(b) && sys::isWindowEnabled(b))
            queueMouse(b, centre(clientRect(b)), WM_LBUTTONDOWN, 0);
        else
            sys::sendMessage(tgt, WM_COMMAND, makeWParam(static_cast<unsigned>(s.id), BN_CLICKED), 0);
        break;
    }
    case Kind::Command:
        if (auto* d = dynamic_cast<Dialog*>(Window::fromHandle(tgt)); d && d->menu())
            for (int i = 0; i < d->menu()->itemCount(); ++i) {
                const Menu::Item* it = d->menu()->itemAt(i);
                if (it && it->popup && it->popup->find(s.id)) {
                    // Sent, not posted, so the handler has updated the pop-up before the command
                    // below arrives. The command is posted even when no pop-up holds the id.
                    sys::sendMessage(tgt, WM_INITMENUPOPUP, reinterpret_cast<WParam>(it->popup.get()), i);
                    break;
                }
            }
        sys::postMessage(tgt, WM_COMMAND, static_cast<WParam>(s.id), 0);
        break;
    case Kind::Drop: {
        Hwnd w = c ? c : tgt;
        while (w && !(getExStyle(w) & WS_EX_ACCEPTFILES)) w = sys::getParent(w);
        if (!w) {
            note("aucune fenêtre n'accepte les fichiers déposés");
            break;
        }
        std::vector<std::string> files;
        for (std::size_t from = 0, nl; (nl = s.text.find('\n', from)) != std::string::npos; from = nl + 1)
            files.push_back(s.text.substr(from, nl - from));
        queueModifiers(s.modifiers, true);
        inputs_.push_back(Input{w, WM_DROPFILES, makeDrop(std::move(files), Point{10, 10}), 0, false});
        queueModifiers(s.modifiers, false);
        break;
    }
    case Kind::Activate: {
        Hwnd top = tgt;
        while (sys::getParent(top) && (sys::getWindowStyle(top) & WS_CHILD)) top = sys::getParent(top);
        // Bringing forward a window already in front would be no change of activation, so the
        // message is sent directly.
        if (sys::getForegroundWindow() == top) sys::sendMessage(top, WM_ACTIVATE, WA_ACTIVE, 0);
        else sys::setForegroundWindow(top);
        break;
    }
    case Kind::SysCommand:
        sys::postMessage(tgt, WM_SYSCOMMAND, static_cast<WParam>(s.index), 0);
        break;
    case Kind::Element: {
        PageView* view = PagePane(c).view();
        const bool done = !view ? false
                          : s.index < 0 ? view->type(s.element, s.text)
                                        : view->mouse(s.element, s.index, 0, s.modifiers);
        if (!done) note("élément \"" + s.element + "\" introuvable dans la page " + std::to_string(s.id));
        break;
    }
    case Kind::Screen:
        queueScreen(s);
        break;
    case Kind::Resize: {
        Rect r;
        sys::getWindowRect(tgt, r);
        // The top left corner stays in place; the size is that of the outer window, frame
        // included.
        sys::moveWindow(tgt, Rect{r.left, r.top, r.left + s.index, r.top + s.column});
        break;
    }
    }
}

// Answers at once, without showing a box or queueing input. The default button stands unless the
// next step is an answer naming a button this box has. An answer that doesn't fit is used up as
// well, logged, and leaves scripted false.
int Driver::answerBox(Hwnd, std::string_view text, std::string_view title, unsigned type)
{
    Box b;
    b.title.assign(title);
    b.text.assign(text);
    b.type = type;
    b.answer = sys::defaultAnswer(type);
    if (!steps_.empty() && steps_.front().kind == Kind::Answer) {
        const int wanted = steps_.front().index;
        steps_.pop_front();
        const std::vector<int> buttons = sys::messageBoxButtons(type);
        if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end()) {
            b.answer = wanted;
            b.scripted = true;
        } else {
            note("réponse " + std::to_string(wanted) + " absente de la boîte");
        }
    } else {
        note("boîte sans réponse prévue");
    }
    log_.push_back("boîte \"" + b.title + "\" : " + b.text + " -> " + sys::messageBoxLabel(b.answer));
    boxes_.push_back(b);
    return b.answer;
}

// Unlike a box's answer, the chosen command isn't checked against the menu's items. When the next
// step is no menu choice, that step stays queued and 0 is returned, meaning nothing chosen.
int Driver::chooseMenu(const Menu& menu, Point)
{
    MenuShown shown;
    shown.items = menu.dump();
    if (!steps_.empty() && steps_.front().kind == Kind::Menu) {
        shown.chosen = steps_.front().index;
        steps_.pop_front();
    } else {
        note("menu sans choix prévu");
    }
    log_.push_back("menu -> " + std::to_string(shown.chosen));
    menus_.push_back(shown);
    return shown.chosen;
}

void Driver::dialogOpened(Dialog& dialog)
{
    log_.push_back("dialogue \"" + dialog.text() + "\"");
}

void Driver::dialogClosed(const std::string& title, std::intptr_t result)
{
    log_.push_back("dialogue \"" + title + "\" -> " + std::to_string(result));
}

}  // namespace ui
