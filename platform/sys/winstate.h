// Internals of the windows and the bus (window.cpp, bus.cpp, edit.cpp,
// process.cpp): the shared window table, and this process's side of it
// (window procedures, classes, thread queues, hooks).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/bus.h"
#include "platform/sys/ipc.h"
#include "platform/sys/window.h"

namespace sys::detail {

// ------------------------------------------------------ the shared table

constexpr int kWindowSlots = 4096;  // slot fits the 14 bits of a handle
constexpr int kProcessSlots = 256;
constexpr int kHookSlots = 64;
constexpr int kMaxGeneration = 32767;
constexpr std::size_t kTitleSize = 512;
constexpr std::size_t kClassSize = 64;

struct WindowSlot {
    std::uint16_t generation;  // of the live or last handle; 0 never used
    std::uint8_t state;        // kFree, kLive, kRetired
    std::uint8_t flags;        // kHasFocus
    std::int32_t pid;          // 0: the system's (the desktop)
    std::uint64_t pidStart;
    std::int32_t tid;
    Hwnd parent;
    Hwnd owner;
    std::uint32_t style;
    std::int32_t id;
    Rect rect;
    std::uint64_t created;    // creation order
    std::uint64_t activated;  // activation order, top-level windows
    char className[kClassSize];
    char title[kTitleSize];
};

struct ProcessSlot {
    std::int32_t pid;  // 0: free
    std::uint32_t unused;
    std::uint64_t start;
    std::int32_t uiTid;     // first thread to create a window
    std::uint32_t idle;     // the UI thread waits for messages with none queued
    std::uint32_t everIdle;
    std::uint32_t unused2;
};

struct HookSlot {
    std::uint16_t generation;
    std::uint8_t state;
    std::uint8_t unused;
    std::int32_t kind;
    std::int32_t pid;
    std::int32_t tid;        // the installer's thread
    std::int32_t targetTid;  // 0: global
    std::uint32_t unused2;
    std::uint64_t start;
    std::uint64_t installed;  // order, the most recent first
};

constexpr std::uint8_t kFree = 0, kLive = 1, kRetired = 2;
// The window is its thread's keyboard focus (so that other processes see it).
constexpr std::uint8_t kHasFocus = 1;

struct Table {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint64_t serial;  // creation and activation order
    Hwnd foreground;
    std::uint32_t cursor;  // next window slot tried
    std::uint32_t hookCursor;
    std::uint32_t unused;
    ProcessSlot processes[kProcessSlots];
    HookSlot hooks[kHookSlots];
    WindowSlot windows[kWindowSlots];
};

constexpr Hwnd kDesktop = (1u << 16) | 0u;

inline Hwnd makeHandle(unsigned generation, unsigned slot)
{
    return (static_cast<Hwnd>(generation) << 16) | (static_cast<Hwnd>(slot) << 2);
}

// The table, locked for the life of the object; table() is null when the
// table cannot be had (no shared memory), and getLastError is then 1450.
class TableLock {
public:
    TableLock();
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    Table* table() const { return table_; }

    // The slot of a valid window, else null (a window of a dead process is
    // freed on the way).
    WindowSlot* window(Hwnd h) const;
    // This process's slot (made when missing), or null when the table is full.
    ProcessSlot* self() const;
    ProcessSlot* process(int pid) const;  // a live process's slot, or null

private:
    Table* table_ = nullptr;
    bool held_ = false;
};

// true while the process owning a slot lives.
bool slotAlive(std::int32_t pid, std::uint64_t start);
std::uint64_t selfStart();

// ------------------------------------------------------- this process

int currentTid();
std::uint32_t tickCount();

// One sent message waiting for its thread.
struct LocalReply {
    std::mutex m;
    bool started = false;
    bool done = false;
    bool abandoned = false;
    LResult result = 0;
    int error = 0;
    std::string payload;  // the answer's marshalled part
    int waiterFd = -1;    // eventfd of the waiting thread
};

// A connection from another process: the bus thread reads its requests,
// the threads that handle them answer on it; the socket closes with the
// last of them.
struct Connection {
    int fd = -1;
    int pid = 0;   // the peer's process, as the socket tells it
    std::mutex m;  // one answer written at a time
    ~Connection();
    void reply(std::uint64_t seq, LResult result, int error, std::string_view payload);
};

struct Incoming {
    enum Kind { Window, Hook } kind = Window;
    Hwnd hwnd = 0;  // the window, or the hook handle
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    int code = 0;  // hook code
    std::string payload;  // for a message that carries one, its only source of addresses
    int senderPid = 0;
    std::shared_ptr<Connection> conn;   // another process waits on this connection
    std::uint64_t seq = 0;               // for its request
    bool answered = false;
    std::shared_ptr<LocalReply> local;  // a thread of this process waits
    ~Incoming();
};

struct Timer {
    Hwnd hwnd;
    unsigned id;
    unsigned elapse;
    TimerProc proc;
    std::chrono::steady_clock::time_point due;
};

struct LocalHook {
    Hhook handle;
    int kind;
    HookProc proc;
};

struct ThreadQueue {
    int tid = 0;
    int eventFd = -1;  // signalled when something is queued for the thread
    std::mutex m;
    std::deque<Msg> posted;
    std::deque<std::unique_ptr<Incoming>> sent;
    std::vector<Timer> timers;
    std::vector<LocalHook> hooks;  // most recent last
    bool quit = false;
    int quitCode = 0;
    Hwnd active = 0;
    Hwnd focus = 0;
    std::vector<int> senders;  // processes of the sends being handled
    ThreadQueue();
    ~ThreadQueue();
    void wake();
};

// The calling thread's queue, made at the first call; null when the bus
// cannot run (no table).
ThreadQueue* currentQueue();
// The queue of a thread of this process, or null.
std::shared_ptr<ThreadQueue> queueOf(int tid);

struct LocalWindow {
    WindowProc proc = nullptr;
    void* data = nullptr;       // the user's
    void* classData = nullptr;  // the built-in class's own
    void (*freeClassData)(void*) = nullptr;
    int tid = 0;
};

// The procedure of a window of this process (null when not one of ours).
WindowProc localProc(Hwnd h, int* tid = nullptr);
LocalWindow* localWindowLocked(Hwnd h);
std::mutex& localMutex();
// Calls a window procedure, turning an escaping exception into 0.
LResult callProc(WindowProc proc, Hwnd h, unsigned message, WParam wParam, LParam lParam);
// Calls on the window's own thread: sent when it is the calling thread,
// posted otherwise (notifications that must not block).
void notify(Hwnd h, unsigned message, WParam wParam, LParam lParam);
// Frees the windows of a thread of this process that ends (no message).
void dropThreadWindows(int tid);
// The built-in classes (edit.cpp registers "edit").
void registerBuiltInClasses();
WindowProc editProc();

// Runs the hooks for a message taken from the queue; true when the input
// is discarded.
bool runInputHooks(Msg& msg);
// Handles what waits in the queue's sent list.
void handleSent(ThreadQueue& q);
// Waits until ready() is true, fd (when >= 0) is readable, or the deadline,
// handling the messages sent to the calling thread. true when ready() or
// fd; false at the deadline.
template <class Ready>
bool waitHandling(ThreadQueue& q, std::chrono::steady_clock::time_point deadline, int fd,
                  Ready ready);
bool waitFds(int eventFd, int fd, int timeoutMs, bool& fdReady);

// The end of the process's part in the table: stops the bus, frees this
// process's windows, hooks and slot, closes the table (run at exit).
void endOfProcess();
void releaseProcessSlots();
void closeTable();

// Starts the bus for this process (table slot, socket, bus thread); false
// when it cannot run.
bool busStarted();
// Process ids this process is answerable for (started children).
bool startedByUs(int pid);

template <class Ready>
bool waitHandling(ThreadQueue& q, std::chrono::steady_clock::time_point deadline, int fd,
                  Ready ready)
{
    for (;;) {
        handleSent(q);
        if (ready()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        bool fdReady = false;
        waitFds(q.eventFd, fd, static_cast<int>(left), fdReady);
        if (fdReady) return true;
    }
}

}  // namespace sys::detail
