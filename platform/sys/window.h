// Windows: a table in shared memory that every process of the suite under
// one $TAVIK_ROOT sees, so that a program finds, reads and addresses the
// windows of another as on the platform. Messages are in bus.h; the edit
// control in edit.h.
//
//   Handle: (generation << 16) | (slot << 2), generation 1-32767: positive
//   when sign-extended, never 0, 1, 0xFFFF or -1, and never given twice
//   while the table lives (a slot whose generation is spent is retired).
//   The desktop window (getDesktopWindow) is always valid and never listed.
//   A window belongs to the thread that created it (a Linux thread id) and
//   to its process. It dies with its window's destruction, its thread's end
//   or its process's end (even killed: a window whose process is gone is
//   no longer valid and its slot is freed at a later allocation).
//   Enumeration: top-level windows most recently activated first (creation
//   counts as an activation), children in creation order.
//   Class names and titles are Windows-1252; classes are per process (as
//   on the platform); "edit" is built in (edit.h).
//   Failure: 0 or false, and getLastError (bus.h) says why: 1400 invalid
//   window, 1407 unknown class, 1410 class already registered, 5 a window of
//   another thread where its own thread is needed, 1450 table full or the
//   table not to be had.
//   Threads: any; a window procedure runs on its window's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/api.h"
#include "platform/sys/screen.h"

namespace sys {

using Hwnd = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(Hwnd, unsigned message, WParam, LParam);

struct Point {
    int x = 0, y = 0;
};

// Messages, with the platform's numbers.
constexpr unsigned WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002,
                   WM_MOVE = 0x0003, WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006,
                   WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
                   WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E,
                   WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_SHOWWINDOW = 0x0018,
                   WM_SETTINGCHANGE = 0x001A,
                   WM_COPYDATA = 0x004A, WM_NCDESTROY = 0x0082, WM_KEYFIRST = 0x0100,
                   WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
                   WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_KEYLAST = 0x0109,
                   WM_COMMAND = 0x0111, WM_TIMER = 0x0113, WM_MOUSEFIRST = 0x0200,
                   WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                   WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                   WM_MOUSELAST = 0x020E, WM_MDIACTIVATE = 0x0222, WM_CLEAR = 0x0303,
                   WM_USER = 0x0400, WM_APP = 0x8000;

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000,
                        WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
                        WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                        WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000,
                        WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000,
                        WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                        WS_THICKFRAME = 0x00040000, WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Show commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3,
              SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
              SW_SHOWNA = 8, SW_RESTORE = 9;

// WM_ACTIVATE's wParam and WM_SIZE's.
constexpr WParam WA_INACTIVE = 0, WA_ACTIVE = 1;
constexpr WParam SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// What WM_CREATE receives in lParam.
struct CreateStruct {
    void* param;
    Hwnd parent;  // the parent of a child window, the owner of another
    int id;
    std::uint32_t style;
    Rect rect;
    const char* title;
    const char* className;
};

// Registers a class of this process. false (1410) when the name is taken,
// (87) for an empty name or a null procedure.
SYS_API bool registerClass(std::string_view name, WindowProc proc);
// Removes a class of this process, as a module does whose procedure goes
// away with it: windows made before keep their procedure. false (1411)
// when no class has that name.
SYS_API bool unregisterClass(std::string_view name);

// Creates a window of the calling thread. A WS_CHILD window has parent as
// its parent (which must be valid) and id as its control id; any other
// window is top-level and parent is its owner (0 for none). WM_CREATE is
// sent with a CreateStruct; -1 from it destroys the window and gives 0.
SYS_API Hwnd createWindow(std::string_view className, std::string_view title,
                          std::uint32_t style, const Rect& rect, Hwnd parent = 0, int id = 0,
                          void* param = nullptr);
// Destroys a window of the calling thread, its children and the windows it
// owns: WM_DESTROY to it then to its descendants, WM_NCDESTROY last.
SYS_API bool destroyWindow(Hwnd);

SYS_API bool isWindow(Hwnd);
SYS_API Hwnd getDesktopWindow();
// The parent of a child window; 0 for a top-level one.
SYS_API Hwnd getParent(Hwnd);
// The owner of a top-level window; 0 for none.
SYS_API Hwnd getOwner(Hwnd);
// The top-level window a window lies in (itself when top-level).
SYS_API Hwnd getRootWindow(Hwnd);
// Thread id of the window's thread (0 when invalid); its process id in *pid.
SYS_API int getWindowThreadProcessId(Hwnd, int* pid = nullptr);
SYS_API std::string getClassName(Hwnd);
SYS_API int getDlgCtrlID(Hwnd);
SYS_API Hwnd getDlgItem(Hwnd parent, int id);

// The window's text: a window of the calling thread is asked (WM_GETTEXT);
// another's text is the one kept in the table (at most 511 characters),
// as the platform answers for windows of other processes.
SYS_API std::string getWindowText(Hwnd);
// Sends WM_SETTEXT (the text travels with the message).
SYS_API bool setWindowText(Hwnd, std::string_view text);

SYS_API std::uint32_t getWindowStyle(Hwnd);
SYS_API bool setWindowStyle(Hwnd, std::uint32_t style);
SYS_API bool getWindowRect(Hwnd, Rect& rect);
// Moves or sizes. A top-level window of the calling thread whose size
// changes is asked its tracking limits first (WM_GETMINMAXINFO, lParam a
// MinMaxInfo*), and the size is kept within them; a window of the calling
// thread is told the new place (WM_WINDOWPOSCHANGED, lParam a WindowPos*);
// WM_MOVE and WM_SIZE follow when they change.
SYS_API bool moveWindow(Hwnd, const Rect& rect);
struct MinMaxInfo {
    Point reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};
struct WindowPos {
    Hwnd hwnd = 0, hwndInsertAfter = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned flags = 0;
};
constexpr unsigned WM_WINDOWPOSCHANGED = 0x0047, WM_GETMINMAXINFO = 0x0024;

// Show state: visibility, minimised (iconic), maximised (zoomed). Returns
// whether the window was visible before. A top-level window shown or
// restored is activated. WM_SHOWWINDOW and WM_SIZE tell the window (sent on
// its own thread, posted from another).
SYS_API bool showWindow(Hwnd, int command);
SYS_API bool updateWindow(Hwnd);  // nothing to paint headless: true when valid
SYS_API bool isWindowVisible(Hwnd);  // itself and every parent visible
SYS_API bool isIconic(Hwnd);
SYS_API bool isZoomed(Hwnd);
SYS_API bool isWindowEnabled(Hwnd);
// Returns whether the window was disabled before; sends WM_ENABLE.
SYS_API bool enableWindow(Hwnd, bool enable);

// The procedure and the user data of a window of this process (0 and null
// for another's). Setting returns the previous value.
SYS_API WindowProc getWindowProc(Hwnd);
SYS_API WindowProc setWindowProc(Hwnd, WindowProc proc);
SYS_API void* getWindowData(Hwnd);
SYS_API void* setWindowData(Hwnd, void* data);
SYS_API LResult callWindowProc(WindowProc proc, Hwnd, unsigned message, WParam, LParam);
// The default answers: WM_SETTEXT keeps the title in the table,
// WM_GETTEXT and WM_GETTEXTLENGTH read it, WM_CLOSE destroys the window;
// every other message gives 0.
SYS_API LResult defWindowProc(Hwnd, unsigned message, WParam, LParam);

// Top-level windows, most recently activated first.
SYS_API std::vector<Hwnd> enumWindows();
// Every descendant: depth first, siblings in creation order.
SYS_API std::vector<Hwnd> enumChildWindows(Hwnd parent);
// The top-level windows of a thread, in enumWindows order.
SYS_API std::vector<Hwnd> enumThreadWindows(int threadId);
// The first top-level window (enumWindows order) of that class and title,
// an empty one matching any; names compare without regard to case.
SYS_API Hwnd findWindow(std::string_view className, std::string_view title);

// The foreground window (0 when none), shared by all processes. Setting it
// activates the window's top-level window: it comes first in enumeration,
// becomes its thread's active window and is told with WM_ACTIVATE.
SYS_API Hwnd getForegroundWindow();
SYS_API bool setForegroundWindow(Hwnd);
// There is no foreground lock on this platform: always true.
SYS_API bool allowSetForegroundWindow(int processId);
// The calling thread's active window and keyboard focus.
SYS_API Hwnd getActiveWindow();
SYS_API Hwnd getFocus();
// A window of the calling thread; WM_KILLFOCUS and WM_SETFOCUS; returns
// the previous focus.
SYS_API Hwnd setFocus(Hwnd);
// The keyboard focus of any thread of the suite (what the platform gives a
// thread attached to another's input): 0 when it has none.
SYS_API Hwnd getThreadFocus(int threadId);
// The most recently activated visible, enabled window owned by the window,
// or the window itself.
SYS_API Hwnd getLastActivePopup(Hwnd);

}  // namespace sys
