#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/sys/encoding.h"
#include "platform/ui/Dialog.h"
#include "platform/sys/screen.h"
#include "platform/ui/internal.h"

namespace ui {

// Lets the layer's procedures reach the private parts of a Window.
struct WindowAccess {
    static void attach(Window& w, Hwnd h, sys::WindowProc previous, bool owns)
    {
        w.hwnd_ = h;
        w.previous_ = previous;
        w.attached_ = true;
        w.owns_ = owns;
    }
    static void detach(Window& w)
    {
        w.hwnd_ = 0;
        w.previous_ = nullptr;
        w.attached_ = false;
        w.owns_ = false;
    }
};

namespace detail {

namespace {

std::atomic<std::uint64_t> g_serial{0};
thread_local Window* t_pending = nullptr;  // the object a create attaches
thread_local std::uint32_t t_creatingEx = 0;  // the extended style of the window being made

std::atomic<int> g_manual{0};
std::atomic<std::uint64_t> g_manualNow{0};

std::uint64_t realNow()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

ThreadState& thread()
{
    static thread_local ThreadState t;
    return t;
}

Record* record(Hwnd h)
{
    return h ? static_cast<Record*>(sys::getWindowData(h)) : nullptr;
}

Record* makeRecord(Hwnd h, sys::WindowProc classProc)
{
    if (Record* r = record(h)) return r;
    if (!sys::isWindow(h) || sys::getWindowThreadProcessId(h) != sys::getCurrentThreadId())
        return nullptr;
    auto* r = new Record;
    r->classProc = classProc;
    r->exStyle = t_creatingEx;
    r->serial = ++g_serial;
    r->thread = sys::getCurrentThreadId();
    sys::setWindowData(h, r);
    return r;
}

void dropRecord(Hwnd h)
{
    Record* r = record(h);
    if (!r) return;
    sys::setWindowData(h, nullptr);
    ThreadState& t = thread();
    t.invalid.erase({r->serial, h});
    std::erase_if(t.timers, [h](const ManualTimer& m) { return m.hwnd == h; });
    if (t.capture == h) t.capture = 0;
    t.dropped.emplace_back(r);
}

void freeDropped()
{
    thread().dropped.clear();
}

bool manualClock()
{
    return g_manual.load() > 0;
}

std::uint64_t clockNow()
{
    return manualClock() ? g_manualNow.load() : realNow();
}

void setManualClock(bool on)
{
    if (on) {
        if (g_manual.fetch_add(1) == 0) {
            g_manualNow = realNow();
            sys::setMessageClock([] { return static_cast<std::uint32_t>(g_manualNow.load()); });
        }
    } else if (g_manual.fetch_sub(1) == 1) {
        sys::setMessageClock(nullptr);
    }
}

void advanceClock(std::uint64_t ms)
{
    g_manualNow += ms;
}

bool fireDueTimer()
{
    ThreadState& t = thread();
    const std::uint64_t now = clockNow();
    ManualTimer* first = nullptr;
    for (ManualTimer& m : t.timers)
        if (m.due <= now && (!first || m.due < first->due)) first = &m;
    if (!first) return false;
    first->due += std::max(1u, first->elapse);
    sys::postMessage(first->hwnd, WM_TIMER, first->id, 0);
    return true;
}

Window* takePending()
{
    return std::exchange(t_pending, nullptr);
}

LResult objectProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    Record* r = record(h);
    Window* obj = r ? r->object : nullptr;
    if (!obj) {
        if (r && r->classProc) return sys::callWindowProc(r->classProc, h, message, wParam, lParam);
        return sys::defWindowProc(h, message, wParam, lParam);
    }
    const LResult result = obj->windowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        if (Record* still = record(h)) {
            still->object = nullptr;
            dropRecord(h);
        }
        WindowAccess::detach(*obj);
        obj->postNcDestroy();
    }
    return result;
}

void attachObject(Window& w, Hwnd h, Record* r, bool owns)
{
    r->object = &w;
    const sys::WindowProc previous = sys::setWindowProc(h, objectProc);
    WindowAccess::attach(w, h, previous, owns);
}

void invalidateTree(Hwnd h)
{
    invalidate(h);
    for (Hwnd c : sys::enumChildWindows(h)) invalidate(c);
}

bool commonProc(Hwnd h, unsigned message, WParam wParam, LParam lParam, LResult* result)
{
    Record* r = record(h);
    switch (message) {
    case WM_CREATE: {
        if (!r) return false;
        const auto* cs = reinterpret_cast<const sys::CreateStruct*>(lParam);
        if (cs && (cs->style & WS_VISIBLE)) invalidate(h);
        if (cs && cs->title && r->text.empty()) r->text = cs->title;
        if (Window* obj = takePending()) {
            attachObject(*obj, h, r, true);
            *result = obj->windowProc(message, wParam, lParam);
            return true;
        }
        return false;
    }
    case WM_NCDESTROY:
        dropRecord(h);
        *result = sys::defWindowProc(h, message, wParam, lParam);
        return true;
    case WM_SETFONT:
        if (r) r->font = static_cast<Font>(wParam);
        if (lParam) invalidate(h);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = r ? static_cast<LResult>(r->font) : 0;
        return true;
    case WM_SETICON: {
        const unsigned which = wParam == ICON_BIG ? 1 : 0;
        *result = r ? static_cast<LResult>(std::exchange(r->icons[which], static_cast<Icon>(lParam))) : 0;
        if (r && which == 1) invalidate(h);
        return true;
    }
    case WM_GETICON:
        *result = r ? static_cast<LResult>(r->icons[wParam == ICON_BIG ? 1 : 0]) : 0;
        return true;
    case WM_SHOWWINDOW:
        if (wParam) invalidateTree(h);
        return false;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (r) r->text = text ? text : "";
        sys::defWindowProc(h, message, wParam, lParam);  // the table's copy, for the others
        invalidate(h);
        *result = 1;
        return true;
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!r || !buf || wParam == 0) {
            *result = 0;
            return true;
        }
        const std::size_t n = std::min<std::size_t>(r->text.size(), wParam - 1);
        std::memcpy(buf, r->text.data(), n);
        buf[n] = 0;
        *result = static_cast<LResult>(n);
        return true;
    }
    case WM_GETTEXTLENGTH:
        *result = r ? static_cast<LResult>(r->text.size()) : 0;
        return true;
    case WM_SIZE:
    case WM_ENABLE:
        invalidate(h);
        return false;
    default:
        return false;
    }
}

LResult defaultClassProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (commonProc(h, message, wParam, lParam, &result)) return result;
    if (message == WM_PAINT) {
        beginPaint(h);
        return 0;
    }
    return sys::defWindowProc(h, message, wParam, lParam);
}

LResult windowClassProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    if (message == WM_CREATE && !record(h)) makeRecord(h, windowClassProc);
    if (message == WM_PAINT) {
        Canvas& c = beginPaint(h);
        const Rect rc = clientRect(h);
        c.fillRect(rc, getSysColor(COLOR_3DFACE));
        return 0;
    }
    return defaultClassProc(h, message, wParam, lParam);
}

void registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sys::registerClass(kWindowClass, windowClassProc);
        sys::registerClass(kDialogClass, dialogClassProc);
        sys::registerClass(kButtonClass, buttonProc);
        sys::registerClass(kStaticClass, staticProc);
        sys::registerClass(kComboBoxClass, comboProc);
        sys::registerClass(kListBoxClass, listBoxProc);
        sys::registerClass(kListViewClass, listViewProc);
        sys::registerClass(kHeaderClass, headerProc);
        sys::registerClass(kTreeViewClass, treeProc);
        sys::registerClass(kTabControlClass, tabProc);
        sys::registerClass(kDatePickerClass, datePickerProc);
        sys::registerClass(kMonthCalendarClass, monthCalProc);
        sys::registerClass(kProgressClass, progressProc);
        sys::registerClass(kSpinClass, spinProc);
        sys::registerClass(kSliderClass, sliderProc);
        sys::registerClass(kPagePaneClass, pagePaneProc);
    });
}

bool focusWithin(Hwnd h)
{
    return isDescendant(h, sys::getFocus());
}

bool ctrlDown()
{
    return getKeyState(VK_CONTROL) < 0;
}

bool shiftDown()
{
    return getKeyState(VK_SHIFT) < 0;
}

unsigned keyFlags()
{
    return (ctrlDown() ? MK_CONTROL : 0) | (shiftDown() ? MK_SHIFT : 0);
}

std::string windowTextOf(Hwnd h)
{
    return sys::getWindowText(h);
}

namespace {

std::string folded(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        const unsigned char c = sys::upperCp1252(static_cast<unsigned char>(ch));
        if (c >= 0xC0 && c <= 0xC5) out += 'A';
        else if (c == 0xC6) out += "AE";
        else if (c == 0xC7) out += 'C';
        else if (c >= 0xC8 && c <= 0xCB) out += 'E';
        else if (c >= 0xCC && c <= 0xCF) out += 'I';
        else if (c == 0xD1) out += 'N';
        else if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) out += 'O';
        else if (c >= 0xD9 && c <= 0xDC) out += 'U';
        else if (c == 0xDD || c == 0x9F) out += 'Y';
        else if (c == 0x8C) out += "OE";
        else if (c == 0x8A) out += 'S';
        else if (c == 0x8E) out += 'Z';
        else if (c == 0xDF) out += "SS";
        else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

int collate(std::string_view a, std::string_view b)
{
    const int c = folded(a).compare(folded(b));
    if (c != 0) return c < 0 ? -1 : 1;
    return sys::compareNoCase(a, b);
}

std::string withoutMnemonic(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

void paintFrame(Canvas& c, Hwnd h)
{
    const Rect rc = clientRect(h);
    const bool enabled = sys::isWindowEnabled(h);
    c.fillRect(rc, enabled ? getSysColor(COLOR_WINDOW) : getSysColor(COLOR_3DFACE));
    if ((sys::getWindowStyle(h) & WS_BORDER) || (getExStyle(h) & WS_EX_CLIENTEDGE))
        c.frameRect(rc, getSysColor(COLOR_3DSHADOW));
}

}  // namespace detail

std::uint32_t getTickCount()
{
    return static_cast<std::uint32_t>(detail::clockNow());
}

void sleep(unsigned ms)
{
    if (detail::manualClock()) detail::advanceClock(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using namespace detail;

// ------------------------------------------------------------- Window

Window::~Window()
{
    if (!attached_ || !hwnd_) return;
    if (owns_) {
        sys::destroyWindow(hwnd_);
        freeDropped();
    } else {
        unsubclass();
    }
}

bool Window::isWindow() const
{
    return hwnd_ && sys::isWindow(hwnd_);
}

bool Window::create(std::string_view className, std::string_view text, std::uint32_t style,
                    const Rect& rect, Hwnd parent, int id, std::uint32_t exStyle)
{
    if (attached_) return false;
    registerClasses();
    t_pending = this;
    const Hwnd h = ui::createWindow(className, text, style, rect, parent, id, exStyle);
    const bool took = t_pending == nullptr;
    t_pending = nullptr;
    if (!h) {
        if (took) WindowAccess::detach(*this);
        return false;
    }
    if (!took) {
        // A class of another layer: attached once made.
        if (!subclass(h)) return false;
        owns_ = true;
    } else {
        preSubclassWindow();
    }
    return true;
}

bool Window::subclass(Hwnd h)
{
    if (attached_ || !h) return false;
    Record* r = record(h);
    if (!r) r = makeRecord(h, sys::getWindowProc(h));
    if (!r || r->object) return false;
    attachObject(*this, h, r, false);
    preSubclassWindow();
    return true;
}

Hwnd Window::unsubclass()
{
    if (!attached_) return 0;
    const Hwnd h = hwnd_;
    if (sys::getWindowProc(h) == objectProc) sys::setWindowProc(h, previous_);
    if (Record* r = record(h)) r->object = nullptr;
    WindowAccess::detach(*this);
    return h;
}

bool Window::destroy()
{
    return hwnd_ && destroyWindow(hwnd_);
}

Window* Window::fromHandle(Hwnd h)
{
    Record* r = record(h);
    return r ? r->object : nullptr;
}

LResult Window::windowProc(unsigned message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const Hwnd control = static_cast<Hwnd>(lParam);
        if (control) {
            Window* c = fromHandle(control);
            LResult r = 0;
            if (c && c != this && c->onChildNotify(message, wParam, lParam, &r)) return r;
        }
        if (onCommand(static_cast<int>(loWord(wParam)), hiWord(wParam), control)) return 0;
        break;
    }
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NmHdr*>(lParam);
        if (!nm) break;
        Window* c = fromHandle(nm->hwndFrom);
        LResult r = 0;
        if (c && c != this && c->onChildNotify(message, wParam, lParam, &r)) return r;
        if (onNotify(*nm, &r)) return r;
        break;
    }
    case WM_DRAWITEM: {
        const auto* d = reinterpret_cast<const DrawItemStruct*>(lParam);
        if (!d) break;
        Window* c = fromHandle(d->hwndItem);
        LResult r = 0;
        if (c && c != this && c->onChildNotify(message, wParam, lParam, &r)) return r;
        break;
    }
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

LResult Window::defaultProc(unsigned message, WParam wParam, LParam lParam)
{
    if (!hwnd_) return 0;
    if (previous_) return sys::callWindowProc(previous_, hwnd_, message, wParam, lParam);
    return sys::defWindowProc(hwnd_, message, wParam, lParam);
}

bool Window::onChildNotify(unsigned message, WParam, LParam lParam, LResult* result)
{
    if (message == WM_DRAWITEM && lParam) {
        if (drawItem(*reinterpret_cast<const DrawItemStruct*>(lParam))) {
            *result = 1;
            return true;
        }
    }
    return false;
}

bool Window::drawItem(const DrawItemStruct&)
{
    return false;
}

bool Window::preTranslateMessage(sys::Msg&)
{
    return false;
}

bool Window::onCommand(int, unsigned, Hwnd)
{
    return false;
}

bool Window::onNotify(const NmHdr&, LResult*)
{
    return false;
}

LResult Window::send(unsigned message, WParam wParam, LParam lParam) const
{
    return sys::sendMessage(hwnd_, message, wParam, lParam);
}

bool Window::post(unsigned message, WParam wParam, LParam lParam) const
{
    return sys::postMessage(hwnd_, message, wParam, lParam);
}

std::string Window::text() const
{
    return sys::getWindowText(hwnd_);
}

bool Window::setText(std::string_view text) const
{
    return sys::setWindowText(hwnd_, text);
}

std::uint32_t Window::style() const
{
    return sys::getWindowStyle(hwnd_);
}

bool Window::setStyle(std::uint32_t style) const
{
    const bool ok = sys::setWindowStyle(hwnd_, style);
    invalidate();
    return ok;
}

bool Window::modifyStyle(std::uint32_t remove, std::uint32_t add) const
{
    return setStyle((style() & ~remove) | add);
}

std::uint32_t Window::exStyle() const
{
    return getExStyle(hwnd_);
}

bool Window::setExStyle(std::uint32_t exStyle) const
{
    return ui::setExStyle(hwnd_, exStyle);
}

int Window::id() const
{
    return sys::getDlgCtrlID(hwnd_);
}

Hwnd Window::parent() const
{
    return sys::getParent(hwnd_);
}

Hwnd Window::item(int id) const
{
    return findItem(hwnd_, id);
}

Rect Window::windowRect() const
{
    Rect r;
    sys::getWindowRect(hwnd_, r);
    return r;
}

Rect Window::screenRect() const
{
    Rect r = windowRect();
    if (style() & WS_CHILD) {
        const Point p = ui::clientToScreen(parent(), Point{r.left, r.top});
        r = Rect{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
    }
    return r;
}

Rect Window::clientRect() const
{
    return ui::clientRect(hwnd_);
}

bool Window::move(const Rect& rect) const
{
    return sys::moveWindow(hwnd_, rect);
}

bool Window::show(int command) const
{
    return sys::showWindow(hwnd_, command);
}

bool Window::isVisible() const
{
    return sys::isWindowVisible(hwnd_);
}

bool Window::enable(bool on) const
{
    return sys::enableWindow(hwnd_, on);
}

bool Window::isEnabled() const
{
    return sys::isWindowEnabled(hwnd_);
}

Hwnd Window::setFocus() const
{
    return sys::setFocus(hwnd_);
}

bool Window::hasFocus() const
{
    return hwnd_ && sys::getFocus() == hwnd_;
}

void Window::invalidate() const
{
    ui::invalidate(hwnd_);
}

void Window::update() const
{
    updateWindow(hwnd_);
}

void Window::redraw() const
{
    ui::invalidate(hwnd_);
    updateWindow(hwnd_);
}

bool Window::setRedraw(bool on) const
{
    return ui::setRedraw(hwnd_, on);
}

Font Window::font() const
{
    return getFont(hwnd_);
}

void Window::setFont(Font font) const
{
    ui::setFont(hwnd_, font);
}

Icon Window::setIcon(Icon icon, bool big) const
{
    return static_cast<Icon>(sys::sendMessage(hwnd_, WM_SETICON, big ? ICON_BIG : ICON_SMALL, static_cast<LParam>(icon)));
}

Icon Window::icon(bool big) const
{
    return static_cast<Icon>(sys::sendMessage(hwnd_, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}

void drawIcon(Canvas& c, Point at, Icon icon)
{
    const int n = iconSize(icon);
    if (n > 0) c.drawImage(Rect{at.x, at.y, at.x + n, at.y + n}, iconImage(icon));
}

unsigned Window::setTimer(unsigned id, unsigned elapseMs) const
{
    return ui::setTimer(hwnd_, id, elapseMs);
}

bool Window::killTimer(unsigned id) const
{
    return ui::killTimer(hwnd_, id);
}

Point Window::clientToScreen(Point p) const
{
    return ui::clientToScreen(hwnd_, p);
}

Point Window::screenToClient(Point p) const
{
    return ui::screenToClient(hwnd_, p);
}

Rect Window::clientToScreen(const Rect& r) const
{
    const Point a = clientToScreen(Point{r.left, r.top});
    return Rect{a.x, a.y, a.x + r.right - r.left, a.y + r.bottom - r.top};
}

Rect Window::screenToClient(const Rect& r) const
{
    const Point a = screenToClient(Point{r.left, r.top});
    return Rect{a.x, a.y, a.x + r.right - r.left, a.y + r.bottom - r.top};
}

const Canvas& Window::canvas() const
{
    return canvasOf(hwnd_);
}

// ---------------------------------------------------------- free calls

Hwnd createWindow(std::string_view className, std::string_view text, std::uint32_t style,
                  const Rect& rect, Hwnd parent, int id, std::uint32_t exStyle)
{
    registerClasses();
    freeDropped();
    t_creatingEx = exStyle;
    const Hwnd h = sys::createWindow(className, text, style, rect, parent, id);
    t_creatingEx = 0;
    if (!h) return 0;
    if (sys::equalsNoCase(className, kEditClass)) adoptEdit(h);
    if (Record* r = record(h)) {
        r->exStyle = exStyle;
    } else if (exStyle) {
        if (Record* made = makeRecord(h, sys::getWindowProc(h))) made->exStyle = exStyle;
    }
    if (style & WS_VISIBLE) invalidate(h);
    return h;
}

bool destroyWindow(Hwnd h)
{
    const bool ok = sys::destroyWindow(h);
    freeDropped();
    return ok;
}

std::uint32_t getExStyle(Hwnd h)
{
    const Record* r = record(h);
    return r ? r->exStyle : 0;
}

bool setExStyle(Hwnd h, std::uint32_t exStyle)
{
    Record* r = record(h);
    if (!r) r = makeRecord(h, sys::getWindowProc(h));
    if (!r) return false;
    r->exStyle = exStyle;
    invalidate(h);
    return true;
}

Rect frameOf(Hwnd h)
{
    const std::uint32_t style = sys::getWindowStyle(h);
    const std::uint32_t ex = getExStyle(h);
    const bool dialog = isDialogWindow(h);
    int edge = 0;
    if (style & WS_THICKFRAME) edge = kFrameWidth;
    else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME) || (dialog && (style & DS_MODALFRAME)))
        edge = kFrameWidth;
    else if (style & WS_BORDER) edge = kBorderWidth;
    if (ex & WS_EX_CLIENTEDGE) edge += kClientEdge;
    Rect f{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION) f.top += kCaptionHeight;
    const Record* r = record(h);
    if (r && r->menuBar) f.top += kMenuHeight;
    return f;
}

Rect clientRect(Hwnd h)
{
    Rect wr;
    if (!sys::getWindowRect(h, wr)) return Rect{};
    const Rect f = frameOf(h);
    return Rect{0, 0, std::max(0, wr.right - wr.left - f.left - f.right),
                std::max(0, wr.bottom - wr.top - f.top - f.bottom)};
}

Point clientToScreen(Hwnd h, Point p)
{
    for (Hwnd w = h; w && sys::isWindow(w); w = sys::getParent(w)) {
        Rect wr;
        sys::getWindowRect(w, wr);
        const Rect f = frameOf(w);
        p.x += wr.left + f.left;
        p.y += wr.top + f.top;
        if (!(sys::getWindowStyle(w) & WS_CHILD)) break;
    }
    return p;
}

Point screenToClient(Hwnd h, Point p)
{
    const Point origin = clientToScreen(h, Point{0, 0});
    return Point{p.x - origin.x, p.y - origin.y};
}

namespace {

std::vector<Hwnd> directChildren(Hwnd h)
{
    std::vector<Hwnd> out;
    for (Hwnd c : sys::enumChildWindows(h))
        if (sys::getParent(c) == h) out.push_back(c);
    return out;
}

// Group boxes and plain statics let the mouse through, as on the platform.
bool transparentToMouse(Hwnd h)
{
    const std::string cls = sys::getClassName(h);
    const std::uint32_t style = sys::getWindowStyle(h);
    if (sys::equalsNoCase(cls, kButtonClass)) return (style & BS_TYPEMASK) == BS_GROUPBOX;
    if (sys::equalsNoCase(cls, kStaticClass)) return !(style & SS_NOTIFY);
    return false;
}

}  // namespace

Hwnd childWindowFromPoint(Hwnd h, Point client)
{
    for (Hwnd c : directChildren(h)) {
        if (!sys::isWindowVisible(c) || transparentToMouse(c)) continue;
        Rect r;
        sys::getWindowRect(c, r);
        if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) {
            const Rect f = frameOf(c);
            return childWindowFromPoint(c, Point{client.x - r.left - f.left, client.y - r.top - f.top});
        }
    }
    return h;
}

Hwnd findItem(Hwnd parent, int id)
{
    if (const Hwnd direct = sys::getDlgItem(parent, id)) return direct;
    for (Hwnd c : sys::enumChildWindows(parent))
        if (sys::getDlgCtrlID(c) == id) return c;
    return 0;
}

bool isDescendant(Hwnd ancestor, Hwnd h)
{
    for (Hwnd w = h; w; w = sys::getParent(w))
        if (w == ancestor) return true;
    return false;
}

// ------------------------------------------------------------ painting

void invalidate(Hwnd h)
{
    Record* r = record(h);
    if (!r || r->thread != sys::getCurrentThreadId()) return;
    r->invalid = true;
    thread().invalid.insert({r->serial, h});
}

void updateWindow(Hwnd h)
{
    Record* r = record(h);
    if (!r || !r->invalid || r->redrawOff || !sys::isWindowVisible(h)) return;
    r->invalid = false;
    thread().invalid.erase({r->serial, h});
    sys::sendMessage(h, WM_PAINT, 0, 0);
}

bool setRedraw(Hwnd h, bool on)
{
    Record* r = record(h);
    if (!r) return false;
    r->redrawOff = !on;
    if (on) invalidate(h);
    return true;
}

bool paintPending()
{
    ThreadState& t = thread();
    if (t.painting) return false;
    ++t.painting;
    bool any = false;
    for (auto it = t.invalid.begin(); it != t.invalid.end();) {
        const Hwnd h = it->second;
        Record* r = record(h);
        if (!r || r->serial != it->first) {
            it = t.invalid.erase(it);
            continue;
        }
        if (r->redrawOff) {
            ++it;
            continue;
        }
        it = t.invalid.erase(it);
        r->invalid = false;
        if (!sys::isWindowVisible(h)) continue;  // shown later, painted then
        sys::sendMessage(h, WM_PAINT, 0, 0);
        any = true;
        it = t.invalid.begin();  // painting may invalidate others
    }
    --t.painting;
    return any;
}

Canvas& canvasOf(Hwnd h)
{
    static thread_local Canvas none;
    Record* r = record(h);
    if (!r) {
        none.clear();
        return none;
    }
    return r->canvas;
}

Canvas& beginPaint(Hwnd h)
{
    Canvas& c = canvasOf(h);
    c.clear();
    const Rect rc = clientRect(h);
    c.setSize(rc.right, rc.bottom);
    c.setClip(rc);
    c.selectFont(getFont(h));
    return c;
}

Font getFont(Hwnd h)
{
    const Record* r = record(h);
    return r ? r->font : 0;
}

void setFont(Hwnd h, Font font)
{
    sys::sendMessage(h, WM_SETFONT, static_cast<WParam>(font), 1);
}

LResult notifyCommand(Hwnd control, unsigned code)
{
    const Hwnd parent = sys::getParent(control);
    if (!parent) return 0;
    return sys::sendMessage(parent, WM_COMMAND,
                            makeWParam(static_cast<unsigned>(sys::getDlgCtrlID(control)), code),
                            static_cast<LParam>(control));
}

LResult notifyParent(Hwnd control, unsigned code, NmHdr& header)
{
    header.hwndFrom = control;
    header.idFrom = static_cast<std::uintptr_t>(sys::getDlgCtrlID(control));
    header.code = code;
    const Hwnd parent = sys::getParent(control);
    if (!parent) return 0;
    return sys::sendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LParam>(&header));
}

// -------------------------------------------------------------- timers

unsigned setTimer(Hwnd h, unsigned id, unsigned elapseMs)
{
    if (!manualClock()) return sys::setTimer(h, id, elapseMs);
    if (!h || sys::getWindowThreadProcessId(h) != sys::getCurrentThreadId()) return 0;
    ThreadState& t = thread();
    const std::uint64_t due = clockNow() + std::max(1u, elapseMs);
    for (ManualTimer& m : t.timers) {
        if (m.hwnd == h && m.id == id) {
            m.elapse = elapseMs;
            m.due = due;
            return id;
        }
    }
    t.timers.push_back(ManualTimer{h, id, elapseMs, due});
    return id;
}

bool killTimer(Hwnd h, unsigned id)
{
    const std::size_t n =
        std::erase_if(thread().timers, [&](const ManualTimer& m) { return m.hwnd == h && m.id == id; });
    const bool real = sys::killTimer(h, id);
    return n > 0 || real;
}

// ------------------------------------------------------- input state

short getKeyState(unsigned vk)
{
    return (thread().keys[vk & 0xFF] & 0x80) ? static_cast<short>(0x8000) : 0;
}

void setKeyState(unsigned vk, bool down)
{
    unsigned char& k = thread().keys[vk & 0xFF];
    k = down ? 0x80 : 0;
}

Point getCursorPos()
{
    return thread().cursor;
}

void setCursorPos(Point screen)
{
    thread().cursor = screen;
}

Hwnd setCapture(Hwnd h)
{
    return std::exchange(thread().capture, h);
}

Hwnd getCapture()
{
    return thread().capture;
}

void releaseCapture()
{
    thread().capture = 0;
}

namespace {

// The wheels give screen coordinates.
bool wheel(unsigned message)
{
    return message == WM_MOUSEWHEEL || message == 0x020E;
}

// The keyboard and mouse state follows the input taken from the queue.
void noteInput(const sys::Msg& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        setKeyState(static_cast<unsigned>(msg.wParam), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        setKeyState(static_cast<unsigned>(msg.wParam), false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        setKeyState(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        setKeyState(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        setKeyState(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        setKeyState(VK_RBUTTON, false);
        break;
    default:
        break;
    }
    if (msg.message >= sys::WM_MOUSEFIRST && msg.message <= sys::WM_MOUSELAST && msg.hwnd)
        setCursorPos(wheel(msg.message) ? pointOf(msg.lParam) : clientToScreen(msg.hwnd, pointOf(msg.lParam)));
}

// Before a mouse message reaches a window of this thread: where the point
// lies on it, then which cursor shows.
void askCursor(const sys::Msg& msg)
{
    if (msg.message < sys::WM_MOUSEFIRST || msg.message > sys::WM_MOUSELAST || wheel(msg.message) || !msg.hwnd ||
        sys::getWindowThreadProcessId(msg.hwnd) != sys::getCurrentThreadId())
        return;
    const Point screen = clientToScreen(msg.hwnd, pointOf(msg.lParam));
    const LResult hit = sys::sendMessage(msg.hwnd, WM_NCHITTEST, 0, makeLParam(screen.x, screen.y));
    sys::sendMessage(msg.hwnd, WM_SETCURSOR, static_cast<WParam>(msg.hwnd),
                     makeLParam(static_cast<int>(hit & 0xFFFF), static_cast<int>(msg.message)));
}

// The character a key gives, 0 for none.
int charOfKey(unsigned vk)
{
    const bool shift = getKeyState(VK_SHIFT) < 0;
    const bool ctrl = getKeyState(VK_CONTROL) < 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return static_cast<int>(vk - 'A' + 1);
        return shift ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') return static_cast<int>(vk);
    switch (vk) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
        return static_cast<int>(vk);
    default:
        return 0;
    }
}

}  // namespace

namespace {
std::mutex g_regionsMutex;
std::map<Hwnd, std::vector<Rect>>& regions()
{
    static std::map<Hwnd, std::vector<Rect>> r;
    return r;
}
}  // namespace

bool setWindowRgn(Hwnd h, std::vector<Rect> region, bool redraw)
{
    if (!sys::isWindow(h)) return false;
    {
        std::lock_guard<std::mutex> l(g_regionsMutex);
        std::erase_if(regions(), [](const auto& e) { return !sys::isWindow(e.first); });
        if (region.empty()) regions().erase(h);
        else regions()[h] = std::move(region);
    }
    if (redraw) invalidate(h);
    return true;
}

std::vector<Rect> getWindowRgn(Hwnd h)
{
    std::lock_guard<std::mutex> l(g_regionsMutex);
    const auto it = regions().find(h);
    return it == regions().end() || !sys::isWindow(h) ? std::vector<Rect>{} : it->second;
}

void detail::handleMessage(sys::Msg& msg)
{
    noteInput(msg);
    askCursor(msg);
    if (!preTranslate(msg)) {
        translateMessage(msg);
        sys::dispatchMessage(msg);
        // The right button released asks for the context menu (passed up
        // to the parents by the default procedure).
        if (msg.message == WM_RBUTTONUP && sys::isWindow(msg.hwnd)) {
            const Point screen = clientToScreen(msg.hwnd, pointOf(msg.lParam));
            sys::sendMessage(msg.hwnd, WM_CONTEXTMENU, static_cast<WParam>(msg.hwnd), makeLParam(screen.x, screen.y));
        }
    }
    freeDropped();
}

bool translateMessage(const sys::Msg& msg)
{
    if (msg.message != WM_KEYDOWN) return false;
    const int c = charOfKey(static_cast<unsigned>(msg.wParam));
    if (!c) return false;
    return sys::postMessage(msg.hwnd, WM_CHAR, static_cast<WParam>(c), msg.lParam);
}

bool preTranslate(sys::Msg& msg)
{
    for (Hwnd w = msg.hwnd; w; w = sys::getParent(w)) {
        if (Window* obj = Window::fromHandle(w))
            if (obj->preTranslateMessage(msg)) return true;
        if (!(sys::getWindowStyle(w) & WS_CHILD)) break;
    }
    return false;
}

int pump()
{
    int n = 0;
    freeDropped();
    for (;;) {
        sys::Msg msg;
        if (sys::peekMessage(msg)) {
            if (msg.message == sys::WM_QUIT) {
                sys::postQuitMessage(static_cast<int>(msg.wParam));
                return n;
            }
            handleMessage(msg);
            ++n;
            continue;
        }
        if (paintPending()) continue;
        return n;
    }
}

int runMessageLoop()
{
    for (;;) {
        sys::Msg msg;
        if (sys::peekMessage(msg)) {
            if (msg.message == sys::WM_QUIT) return static_cast<int>(msg.wParam);
            handleMessage(msg);
            continue;
        }
        if (paintPending() || fireDueTimer()) continue;
        sys::waitMessage(-1);
    }
}

// ------------------------------------------------------------ monitors

namespace {

long long overlap(const Rect& a, const Rect& b)
{
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

long long distance2(const Rect& r, Point p)
{
    const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

}  // namespace

int monitorFromPoint(Point screen)
{
    const std::vector<sys::Monitor> ms = sys::monitors();
    int best = 0;
    long long bestD = LLONG_MAX;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        const long long d = distance2(ms[i].bounds, screen);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int monitorFromRect(const Rect& screen)
{
    const std::vector<sys::Monitor> ms = sys::monitors();
    int best = -1;
    long long bestArea = 0;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        const long long a = overlap(ms[i].bounds, screen);
        if (a > bestArea) {
            bestArea = a;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) return best;
    return monitorFromPoint(Point{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2});
}

Rect keepOnScreen(const Rect& screen)
{
    const std::vector<sys::Monitor> ms = sys::monitors();
    const Rect work = ms[static_cast<std::size_t>(monitorFromRect(screen))].work;
    const int w = std::min(screen.right - screen.left, work.right - work.left);
    const int h = std::min(screen.bottom - screen.top, work.bottom - work.top);
    int x = std::clamp(screen.left, work.left, work.right - w);
    int y = std::clamp(screen.top, work.top, work.bottom - h);
    return Rect{x, y, x + w, y + h};
}

}  // namespace ui
