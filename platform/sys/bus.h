// The message bus: per-thread queues, sent and posted messages, timers and
// hooks, within a process and between the processes of the suite.
//
//   A thread gets its queue at its first call here or in window.h. Within
//   a process, messages go from queue to queue; between processes, through
//   the Unix-domain socket of each process, $TAVIK_ROOT/run/<pid>.sock,
//   whose peer must be of the same user.
//   Payloads travel inside the message: the messages that carry text or a
//   structure (WM_SETTEXT, WM_GETTEXT, WM_SETTINGCHANGE's text,
//   EM_REPLACESEL, EM_GETLINE, EM_GETSEL, WM_TAVIKMEM's request block and
//   the text it points to) are
//   copied into the message, and what the receiver writes back is copied
//   into the sender's own buffers by the sender. No process reads or writes
//   another's memory. Posting one of these fails with 1159.
//   A receiver takes no address from another process: the message number
//   alone says which payload a request must carry, and one without it, or
//   of another form, is refused with 87; so are the messages whose
//   parameters are addresses within a process (creation, drawing and
//   notification structures, the list and combo boxes' strings, timer
//   procedures ...) and a payload on a message that carries none. The
//   sender's process is the one the socket names.
//   A send to a window of another thread waits for that thread to handle
//   it, handling meanwhile every message sent to the waiting thread (so
//   that nested sends cannot deadlock). After 5 s it returns 0 with error
//   1460; a peer that dies makes it return at once with 1400.
//   "Idle": a process is idle once its user-interface thread (the first of
//   its threads to create a window) waits for messages with nothing queued.
//   Thread ids are Linux thread ids; an unknown one, or one without a
//   queue, fails with 1444.
//   Hooks: thread hooks (WH_KEYBOARD, WH_MOUSE, WH_GETMESSAGE, WH_MSGFILTER)
//   run on the hooked thread, a thread of the installer's process, when it
//   takes input from its queue; the global low-level hooks
//   (WH_KEYBOARD_LL, WH_MOUSE_LL) see the input of every process of the
//   suite and run on the installer's thread, reached through the bus.
//   Input is what lands in a queue: posted by the terminal, a ui::Driver or
//   another program.
#pragma once

#include <cstdint>

#include "platform/sys/api.h"
#include "platform/sys/window.h"

namespace sys {

// The platform's error codes used here.
constexpr int ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_ACCESS_DENIED = 5,
              ERROR_INVALID_HANDLE = 6, ERROR_INVALID_PARAMETER = 87,
              ERROR_MESSAGE_SYNC_ONLY = 1159, ERROR_INVALID_WINDOW_HANDLE = 1400,
              ERROR_INVALID_HOOK_HANDLE = 1404, ERROR_CANNOT_FIND_WND_CLASS = 1407,
              ERROR_CLASS_ALREADY_EXISTS = 1410, ERROR_CLASS_DOES_NOT_EXIST = 1411, ERROR_HOOK_NEEDS_HMOD = 1428,
              ERROR_INVALID_THREAD_ID = 1444, ERROR_NO_SYSTEM_RESOURCES = 1450,
              ERROR_TIMEOUT = 1460;

// The calling thread's last error.
SYS_API int getLastError();
SYS_API void setLastError(int error);

SYS_API int getCurrentThreadId();
// The clock that stamps the messages posted and sent (Msg::time, in ms):
// the real one, or the one given (null: the real one again); a test
// driver's clock makes message times follow its waits.
SYS_API void setMessageClock(std::uint32_t (*clock)());
SYS_API int getCurrentProcessId();

struct Msg {
    Hwnd hwnd = 0;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::uint32_t time = 0;  // milliseconds of a monotonic clock
    Point pt;
};

// Sends and waits for the answer (see above); 0 on failure.
SYS_API LResult sendMessage(Hwnd, unsigned message, WParam, LParam);
// A send that gives up after timeoutMs (at most the 5 s above) or at once
// when the window's process is gone (the message may still be handled
// later): false then, and getLastError says why. The answer in *result.
SYS_API bool sendMessageTimeout(Hwnd, unsigned message, WParam, LParam, int timeoutMs,
                                LResult* result = nullptr);
// Queues for the window's thread and returns at once.
SYS_API bool postMessage(Hwnd, unsigned message, WParam, LParam);
// Queues a message without window (hwnd 0) for a thread.
SYS_API bool postThreadMessage(int threadId, unsigned message, WParam, LParam);
SYS_API void postQuitMessage(int exitCode);

// Handles the sent messages waiting for the calling thread, then takes the
// first posted message within the filter (hwnd 0: any; min = max = 0: any
// number), else a due timer; WM_QUIT once quitting. getMessage waits for one
// and returns 1, or 0 for WM_QUIT; peekMessage returns false at once.
constexpr unsigned PM_NOREMOVE = 0, PM_REMOVE = 1;
SYS_API int getMessage(Msg& msg, Hwnd hwnd = 0, unsigned min = 0, unsigned max = 0);
SYS_API bool peekMessage(Msg& msg, Hwnd hwnd = 0, unsigned min = 0, unsigned max = 0,
                         unsigned remove = PM_REMOVE);
// Calls the window procedure (a window of the calling thread), or the
// timer procedure of a WM_TIMER.
SYS_API LResult dispatchMessage(const Msg& msg);
// Waits until a message is queued for the calling thread or timeoutMs
// passed (< 0: for ever), handling sent messages; true when one is queued.
SYS_API bool waitMessage(int timeoutMs = -1);

// The process that sent the message being handled by the calling thread
// (its own for a send within the process); 0 outside a sent message.
SYS_API int sendingProcessId();

// Timers of the calling thread. With a window (of the calling thread) the
// id is the caller's and a timer of the same id is replaced; without, a new
// id is returned. 0 on failure.
using TimerProc = void (*)(Hwnd, unsigned message, WParam id, std::uint32_t time);
SYS_API unsigned setTimer(Hwnd, unsigned id, unsigned elapseMs, TimerProc proc = nullptr);
SYS_API bool killTimer(Hwnd, unsigned id);

// Hooks. A kind with its codes and arguments as on the platform:
//   WH_KEYBOARD: wParam the virtual key, lParam the key flags;
//   WH_MOUSE: wParam the message, lParam a MouseHookInfo*;
//   WH_GETMESSAGE: wParam PM_REMOVE, lParam the Msg* (may be changed);
//   WH_MSGFILTER: code as given to callMsgFilter, lParam the Msg*;
//   WH_KEYBOARD_LL: wParam the message, lParam a KeyboardLLInfo*;
//   WH_MOUSE_LL: wParam the message, lParam a MouseLLInfo*.
// Non-zero from a keyboard or mouse hook discards the input.
constexpr int WH_MSGFILTER = -1, WH_KEYBOARD = 2, WH_GETMESSAGE = 3, WH_MOUSE = 7,
              WH_KEYBOARD_LL = 13, WH_MOUSE_LL = 14;
constexpr int HC_ACTION = 0;
struct KeyboardLLInfo {
    std::uint32_t vkCode, scanCode, flags, time;  // flags: 0x80 key up
    std::uintptr_t extraInfo;
};
struct MouseLLInfo {
    Point pt;
    std::uint32_t mouseData, flags, time;
    std::uintptr_t extraInfo;
};
struct MouseHookInfo {
    Point pt;
    Hwnd hwnd;
    std::uint32_t hitTest;
    std::uintptr_t extraInfo;
};
using HookProc = LResult (*)(int code, WParam, LParam);
using Hhook = std::uint32_t;
// threadId 0: a global hook (low-level kinds only, else 1428); otherwise a
// thread of the calling process (1428 for another's, 1444 unknown).
SYS_API Hhook setWindowsHookEx(int kind, HookProc proc, int threadId);
SYS_API bool unhookWindowsHookEx(Hhook);
// Within a thread hook: calls the next hook of the chain (0 when none).
// Within a global hook: 0 (the bus calls each global hook in turn).
SYS_API LResult callNextHookEx(Hhook, int code, WParam, LParam);
// Runs the calling thread's WH_MSGFILTER hooks; true when one returned
// non-zero.
SYS_API bool callMsgFilter(Msg& msg, int code);

// The scan code (set 1) of the key that types the character on the
// keyboard layout of this platform, the French one (AZERTY; a control
// character is its Ctrl key: Enter for CR and LF, Tab, Backspace, Escape);
// 0 when no key types it.
SYS_API unsigned scanCodeOf(char c);

// Synthetic key input (the platform's keybd_event), sent to a given
// window rather than to whatever has the focus: the key goes down, or up
// with KEYEVENTF_KEYUP, as input of the window's thread, that is a
// WM_KEYDOWN or WM_KEYUP (their WM_SYS forms while Alt is held) posted to
// the window, lParam holding the repeat count 1, the scan code in bits
// 16-23, the extended bit 24 and, for a release, bits 30 and 31. When the
// thread takes it from its queue, the low-level keyboard hooks, its thread
// hooks and the asynchronous key state see it as any key. false when the
// window is not one (getLastError 1400) or the post fails.
constexpr unsigned KEYEVENTF_EXTENDEDKEY = 0x1, KEYEVENTF_KEYUP = 0x2;
SYS_API bool keybdEvent(Hwnd target, unsigned char vk, unsigned char scan, unsigned flags);

// Process messages: messages addressed to a process rather than a window,
// handled by the handler that process registered for the number, on the
// process's bus thread (so they are answered while every thread of it is
// busy). No payload travels with them. The answer, or 0 with 1444 when no
// handler or no such process, 1460 after 5 s.
using ProcessHandler = LResult (*)(int senderPid, unsigned message, WParam, LParam);
SYS_API bool setProcessMessageHandler(unsigned message, ProcessHandler handler);
SYS_API LResult sendProcessMessage(int processId, unsigned message, WParam, LParam);

}  // namespace sys
