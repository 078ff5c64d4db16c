// Windows of the dialog layer: the windows of platform/sys (window.h,
// bus.h) with what a dialog library adds to them.
//
//   Geometry: a child's window rectangle (sys::getWindowRect) is in its
//   parent's client coordinates, a top-level window's in screen
//   coordinates. The client area is the window less its frame: a border
//   (WS_BORDER) 1 pixel, a client edge (WS_EX_CLIENTEDGE) 2, a sizing or
//   dialog frame 3, a caption 18 and a menu bar 18 at the top (metrics.h).
//   Painting: nothing is drawn on a screen. A window that changes is
//   invalidated; when its thread has no message waiting, each invalid
//   visible window receives WM_PAINT (parents before children) and paints
//   into its own recording canvas (Canvas.h), which canvasOf reads back.
//   Objects: a Window object receives the messages of the window it
//   created or subclassed, through its virtual windowProc, and passes
//   what it does not handle to defaultProc (the window's class, or the
//   procedure it replaced). Notifications a control sends to its parent
//   (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM) are first offered back to the
//   control's own object (onChildNotify: "reflection"). A Window built on
//   a handle without subclassing is a view: it only calls.
//   The layer keeps its data about a window in the window's user data
//   (sys::setWindowData): a program does not set it on the layer's windows.
//   Timers run on the layer's clock: real time, or, while a ui::Driver is
//   installed (Driver.h), a clock the driver moves.
// Threads: a window and its object belong to the thread that created it;
// the calls on a window are made from that thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/bus.h"
#include "platform/sys/window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/api.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"

namespace ui {

class UI_API Window {
public:
    Window() = default;
    // A view of an existing window (no messages come to it).
    explicit Window(Hwnd h) : hwnd_(h) {}
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Hwnd hwnd() const { return hwnd_; }
    bool isWindow() const;

    // Creates a window of a class (the layer's classes, messages.h, or one
    // registered with sys::registerClass) and attaches this object to it,
    // so that it sees WM_CREATE; the window is destroyed with the object.
    // A child's rect is in its parent's client coordinates.
    bool create(std::string_view className, std::string_view text, std::uint32_t style,
                const Rect& rect, Hwnd parent, int id = 0, std::uint32_t exStyle = 0);
    // Attaches this object to an existing window of this thread: its
    // messages now come here first. false when already attached or when
    // the window is not one of this thread's.
    bool subclass(Hwnd h);
    // Gives the window back its former procedure; returns it.
    Hwnd unsubclass();
    bool destroy();
    // The object attached to a window, or null.
    static Window* fromHandle(Hwnd h);

    // The message entry of an attached object.
    virtual LResult windowProc(unsigned message, WParam wParam, LParam lParam);
    LResult defaultProc(unsigned message, WParam wParam, LParam lParam);
    // A notification this window sent to its parent, offered back first;
    // true when handled (result in *result: the parent does nothing more).
    virtual bool onChildNotify(unsigned message, WParam wParam, LParam lParam, LResult* result);
    // WM_DRAWITEM reflected to an owner-drawn control; true when drawn.
    virtual bool drawItem(const DrawItemStruct& item);
    // Called for each message taken from the queue for this window or a
    // descendant, from the window up to its top-level window, before it is
    // dispatched; true when consumed.
    virtual bool preTranslateMessage(sys::Msg& msg);
    // Commands and notifications from children, after reflection; true
    // when handled.
    virtual bool onCommand(int id, unsigned code, Hwnd control);
    virtual bool onNotify(const NmHdr& header, LResult* result);
    // The run-time class name of the object, for code that looks for a
    // kind of window by name.
    virtual std::string_view typeName() const { return "Window"; }
    // After the window is gone and this object detached.
    virtual void postNcDestroy() {}
    // Once attached to its window (by create or subclass), before any
    // further message.
    virtual void preSubclassWindow() {}

    // Calls.
    LResult send(unsigned message, WParam wParam = 0, LParam lParam = 0) const;
    bool post(unsigned message, WParam wParam = 0, LParam lParam = 0) const;
    std::string text() const;
    bool setText(std::string_view text) const;
    std::uint32_t style() const;
    bool setStyle(std::uint32_t style) const;
    bool modifyStyle(std::uint32_t remove, std::uint32_t add) const;
    std::uint32_t exStyle() const;
    bool setExStyle(std::uint32_t exStyle) const;
    int id() const;
    Hwnd parent() const;
    Hwnd item(int id) const;  // a child with that id, at any depth
    Rect windowRect() const;  // as kept: parent client or screen coordinates
    Rect screenRect() const;
    Rect clientRect() const;  // 0,0 at the client's top left
    bool move(const Rect& rect) const;
    bool show(int command) const;
    bool isVisible() const;
    bool enable(bool on) const;
    bool isEnabled() const;
    Hwnd setFocus() const;
    bool hasFocus() const;
    void invalidate() const;
    void update() const;  // paints now when invalid
    void redraw() const;  // invalidate and paint now
    bool setRedraw(bool on) const;  // off: the window is not painted until on
    Font font() const;
    void setFont(Font font) const;
    // WM_SETICON, WM_GETICON: the big icon (caption, task switch) or the small one.
    Icon setIcon(Icon icon, bool big) const;
    Icon icon(bool big) const;
    unsigned setTimer(unsigned id, unsigned elapseMs) const;
    bool killTimer(unsigned id) const;
    Point clientToScreen(Point p) const;
    Point screenToClient(Point p) const;
    Rect clientToScreen(const Rect& r) const;
    Rect screenToClient(const Rect& r) const;
    // The last painting of the window.
    const Canvas& canvas() const;

protected:
    Hwnd hwnd_ = 0;

private:
    friend struct WindowAccess;
    sys::WindowProc previous_ = nullptr;
    bool owns_ = false;
    bool attached_ = false;
};

// ------------------------------------------------------------ free calls

// Creates a window of the layer's classes (or any registered class) and
// gives it the layer's data; the edit control gets its notifications.
UI_API Hwnd createWindow(std::string_view className, std::string_view text, std::uint32_t style,
                         const Rect& rect, Hwnd parent, int id = 0, std::uint32_t exStyle = 0);
UI_API bool destroyWindow(Hwnd h);

UI_API std::uint32_t getExStyle(Hwnd h);
UI_API bool setExStyle(Hwnd h, std::uint32_t exStyle);
// Frame widths of a window: left, top (caption and menu bar included),
// right, bottom.
UI_API Rect frameOf(Hwnd h);
UI_API Rect clientRect(Hwnd h);
UI_API Point clientToScreen(Hwnd h, Point p);
UI_API Point screenToClient(Hwnd h, Point p);
// The deepest visible child at a point of a window's client area (the
// window itself when none).
UI_API Hwnd childWindowFromPoint(Hwnd h, Point client);
// A child with that id at any depth (depth first).
UI_API Hwnd findItem(Hwnd parent, int id);
// Whether a window lies inside another (or is it).
UI_API bool isDescendant(Hwnd ancestor, Hwnd h);
// A window's region: the rectangles (window coordinates) it shows itself
// in; empty for none (the whole window). Kept as the window's state until
// it is replaced or the window is gone; nothing is drawn differently.
UI_API bool setWindowRgn(Hwnd h, std::vector<Rect> region, bool redraw = true);
UI_API std::vector<Rect> getWindowRgn(Hwnd h);

// Painting.
UI_API void invalidate(Hwnd h);
UI_API void updateWindow(Hwnd h);
UI_API bool setRedraw(Hwnd h, bool on);
// Paints every invalid visible window of the calling thread; true when one
// was painted.
UI_API bool paintPending();
// The canvas a window paints into (an empty one for a window the layer
// does not know). Valid until the window is destroyed.
UI_API Canvas& canvasOf(Hwnd h);
// Starts a paint: clears the canvas, sizes it to the client area and
// clips to it. The window classes call it on WM_PAINT.
UI_API Canvas& beginPaint(Hwnd h);
UI_API Font getFont(Hwnd h);
// An icon's picture at its size, its top left corner at a point.
UI_API void drawIcon(Canvas& c, Point at, Icon icon);
UI_API void setFont(Hwnd h, Font font);

// Notifications to a window's parent: WM_COMMAND with the id and code,
// WM_NOTIFY with the header filled in (hwndFrom, idFrom, code).
UI_API LResult notifyCommand(Hwnd control, unsigned code);
UI_API LResult notifyParent(Hwnd control, unsigned code, NmHdr& header);

// Timers on the layer's clock (see above); the window's thread receives
// WM_TIMER with the id.
UI_API unsigned setTimer(Hwnd h, unsigned id, unsigned elapseMs);
UI_API bool killTimer(Hwnd h, unsigned id);
// Milliseconds of the layer's clock (the platform's tick count): the
// driver's clock while one is installed.
UI_API std::uint32_t getTickCount();
// Blocks the calling thread for ms on that clock: the thread sleeps, or the
// driven clock moves on by ms (the timers due meanwhile fire once the
// thread takes its messages again).
UI_API void sleep(unsigned ms);

// Keyboard and mouse state of the calling thread, as the messages it took
// from its queue left it: the high bit (0x8000) of getKeyState is set
// while the key is down. The cursor is in screen coordinates.
UI_API short getKeyState(unsigned vk);
UI_API void setKeyState(unsigned vk, bool down);
UI_API Point getCursorPos();
UI_API void setCursorPos(Point screen);
// The mouse capture of the calling thread.
UI_API Hwnd setCapture(Hwnd h);
UI_API Hwnd getCapture();
UI_API void releaseCapture();

// Message handling of a thread.
// WM_CHAR for the character keys of a WM_KEYDOWN (posted to the same
// window); true when one was made.
UI_API bool translateMessage(const sys::Msg& msg);
// preTranslateMessage of the objects from the message's window up to its
// top-level window; true when one consumed it.
UI_API bool preTranslate(sys::Msg& msg);
// Takes and handles every message waiting for the calling thread, then
// paints; returns when nothing is left. The number of messages handled.
UI_API int pump();
// A program's message loop: waits for messages and handles them until
// WM_QUIT; its exit code.
UI_API int runMessageLoop();

// Monitors of the virtual screen (platform/sys/screen.h).
// The index of the monitor that holds the point, or is nearest to it.
UI_API int monitorFromPoint(Point screen);
UI_API int monitorFromRect(const Rect& screen);
// A rectangle moved (and shrunk when needed) into the work area of its
// monitor.
UI_API Rect keepOnScreen(const Rect& screen);

}  // namespace ui
