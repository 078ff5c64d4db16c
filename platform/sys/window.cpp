/*
 * Keeps the windows of several processes in one table in shared memory and runs their procedures
 * in the process that made them. A window has two halves: a slot in the table, guarded by a
 * TableLock and readable from other processes, and a LocalWindow with its procedure and thread,
 * guarded by a mutex of this process. Both locks are dropped before a procedure runs, since it may
 * call back into these functions. A handle names a slot and its generation, so it is looked up
 * afresh each time rather than kept as a pointer.
 */
#include "platform/sys/window.h"
#include "platform/sys/screen.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/internal.h"
#include "platform/sys/winstate.h"

namespace sys {

namespace detail {

namespace {

constexpr std::uint32_t kTableMagic = 0x4C424154;  // "TABL"
// To be raised when the layout of Table changes: openTable refuses a table with another magic or
// version, which keeps a process from misreading slots.
constexpr std::uint32_t kTableVersion = 1;

// The table's memory and lock, opened at the first use and closed when the
// process ends (closeTable, from the bus's end of process).
struct SharedTable {
    SharedMemory memory;
    NamedMutex lock;
    // Set at the first attempt and never cleared, so a failure to open lasts for the life of the
    // process.
    bool tried = false;
    bool ok = false;
    bool closed = false;
    // The table's locks alive in this process: the end of process waits
    // for them before it unmaps the table (a thread may still be in it).
    int users = 0;
    std::condition_variable released;
};

SharedTable& shared()
{
    static auto* s = new SharedTable;  // outlives every static that may use it
    return *s;
}

std::mutex& openMutex()
{
    static auto* m = new std::mutex;
    return *m;
}

// Fills slot 0 as the desktop, with generation 1. It sets no pid: slotAlive counts pid 0 as alive,
// which is how the desktop stays valid whichever processes end. WS_VISIBLE makes isWindowVisible
// true for it.
void initialiseTable(void* p)
{
    auto* t = static_cast<Table*>(p);
    t->magic = kTableMagic;
    t->version = kTableVersion;
    WindowSlot& desktop = t->windows[0];
    desktop.generation = 1;
    desktop.state = kLive;
    desktop.style = WS_VISIBLE;
    std::strcpy(desktop.className, "#32769");
    const Rect screen = virtualScreen();
    desktop.rect = screen;
    t->cursor = 1;
}

// Each non-null result adds a user and must be matched by one releaseTable, or closeTable waits
// out its limit. The && chain opens the lock, then the memory, and reads magic and version once
// both are open.
Table* openTable()
{
    std::lock_guard<std::mutex> g(openMutex());
    SharedTable& s = shared();
    if (s.closed) return nullptr;
    if (!s.tried) {
        s.tried = true;
        s.ok = s.lock.open("bus.windows") &&
               s.memory.open("bus.windows", sizeof(Table), [](void* p) { initialiseTable(p); }) &&
               static_cast<Table*>(s.memory.data())->magic == kTableMagic &&
               static_cast<Table*>(s.memory.data())->version == kTableVersion;
        if (!s.ok) trace("window table unavailable (errno %d)", errno);
        if (s.ok) std::atexit(endOfProcess);
    }
    if (!s.ok) return nullptr;
    ++s.users;
    return static_cast<Table*>(s.memory.data());
}

// The end of a use of the table openTable gave.
void releaseTable()
{
    std::lock_guard<std::mutex> g(openMutex());
    SharedTable& s = shared();
    if (--s.users == 0) s.released.notify_all();
}

// Cuts to fit and always writes the terminator: with size 8, a name of 10 bytes becomes its first
// 7 and a 0. The size must be at least 1, since size - 1 is unsigned.
void copyName(char* to, std::size_t size, std::string_view from)
{
    const std::size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// Makes the key for class names, so "Essai" and "ESSAI" meet in the map. The cast to unsigned char
// keeps bytes from 0x80 up from turning negative.
std::string upperName(std::string_view name)
{
    std::string u(name);
    for (char& c : u) c = static_cast<char>(upperCp1252(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

// closed is set first so that openTable lets nobody new in; the wait then gives up the mutex so
// that releaseTable can count the remaining users down to 0.
void closeTable()
{
    std::unique_lock<std::mutex> g(openMutex());
    SharedTable& s = shared();
    s.closed = true;
    // Another thread still in the table ends its step first; one that does
    // not within a while leaves the table mapped to the process's end.
    if (!s.released.wait_for(g, std::chrono::seconds(2), [&] { return s.users == 0; })) return;
    if (s.ok) {
        s.memory.close();
        s.lock.close();
        s.ok = false;
    }
}

// A pid can be used again after its process ends, so a slot stores the pid with the start time,
// and both must match.
std::uint64_t selfStart()
{
    static const std::uint64_t start = [] {
        unsigned long long v = 0;
        processStart(::getpid(), v);
        return static_cast<std::uint64_t>(v);
    }();
    return start;
}

namespace {

// Processes known alive, each with a descriptor that becomes readable when
// it ends: asking again costs a poll instead of reading /proc.
struct LiveProcesses {
    std::mutex m;
    std::map<std::int32_t, std::pair<std::uint64_t, int>> known;  // pid -> start, pidfd
};

LiveProcesses& liveProcesses()
{
    static auto* l = new LiveProcesses;
    return *l;
}

bool startedAt(std::int32_t pid, std::uint64_t start)
{
    unsigned long long now = 0;
    return processStart(pid, now) && now == start;
}

}  // namespace

// Tells whether the process that wrote a slot still runs. The same pid with another start time
// counts as a different process, even for our own pid, where a slot may remain from an earlier
// holder.
bool slotAlive(std::int32_t pid, std::uint64_t start)
{
    if (pid == 0) return true;
    if (pid == currentPid()) return start == selfStart();
    LiveProcesses& l = liveProcesses();
    std::lock_guard<std::mutex> g(l.m);
    if (auto it = l.known.find(pid); it != l.known.end()) {
        pollfd p{it->second.second, POLLIN, 0};
        // poll with timeout 0 returns 0 while the process runs. If the start time differs, poll is
        // not called, revents stays 0, and the pid is checked from scratch below, since the entry
        // may describe an earlier holder of it.
        if (it->second.first == start && ::poll(&p, 1, 0) == 0) return true;
        ::close(it->second.second);
        l.known.erase(it);
        if (p.revents) return false;  // ended
    }
    if (!startedAt(pid, start)) return false;
    // The process may end and its pid pass to another between the check above and this call, so
    // the start time is read again before the descriptor is kept. Without a descriptor the process
    // is simply not remembered.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Known only when the descriptor is surely that process's.
    if (fd >= 0 && startedAt(pid, start)) {
        l.known[pid] = {start, fd};
    } else if (fd >= 0) {
        ::close(fd);
    }
    return true;
}

// Counts itself as a user before it takes the mutex, so closeTable can't close that mutex
// meanwhile. On failure window() and process() find nothing, so a caller may go straight to a
// lookup.
TableLock::TableLock()
{
    Table* t = openTable();
    if (!t) {
        setLastError(ERROR_NO_SYSTEM_RESOURCES);
        return;
    }
    const WaitResult r = shared().lock.lock();
    // Abandoned means that the last holder ended without unlocking; the lock is ours all the same.
    if (r != WaitResult::Acquired && r != WaitResult::Abandoned) {
        releaseTable();
        setLastError(ERROR_NO_SYSTEM_RESOURCES);
        return;
    }
    held_ = true;
    table_ = t;
}

// Unlocks before it gives up its use: in the other order closeTable could close the mutex while it
// is still held.
TableLock::~TableLock()
{
    if (!held_) return;
    shared().lock.unlock();
    releaseTable();
}

// Takes a handle apart and checks it against the slot. 0x00020010 is generation 2 and slot 4; once
// that window is gone and slot 4 serves generation 3, the old handle finds nothing. A slot whose
// process has ended is freed here, by the first lookup that meets it. The pointer is good only
// while the lock is held.
WindowSlot* TableLock::window(Hwnd h) const
{
    if (!table_ || (h & 3) != 0) return nullptr;
    const unsigned generation = h >> 16;
    const unsigned slot = (h >> 2) & 0x3FFF;
    if (generation == 0 || generation > kMaxGeneration || slot >= kWindowSlots) return nullptr;
    WindowSlot& s = table_->windows[slot];
    if (s.state != kLive || s.generation != generation) return nullptr;
    if (!slotAlive(s.pid, s.pidStart)) {
        s.state = kFree;
        return nullptr;
    }
    return &s;
}

ProcessSlot* TableLock::process(int pid) const
{
    if (!table_ || pid <= 0) return nullptr;
    for (ProcessSlot& p : table_->processes) {
        if (p.pid != pid) continue;
        if (slotAlive(p.pid, p.start)) return &p;
        p = ProcessSlot{};
    }
    return nullptr;
}

// Finds this process's entry or claims a free one, clearing entries of ended processes on the way.
// Null when live processes hold them all.
ProcessSlot* TableLock::self() const
{
    if (!table_) return nullptr;
    const int pid = currentPid();
    if (ProcessSlot* p = process(pid)) return p;
    for (ProcessSlot& p : table_->processes) {
        if (p.pid != 0 && !slotAlive(p.pid, p.start)) p = ProcessSlot{};
        if (p.pid == 0) {
            p = ProcessSlot{};
            p.pid = pid;
            p.start = selfStart();
            return &p;
        }
    }
    return nullptr;
}

// ------------------------------------------------------ this process

namespace {

// The half of the window state that stays in this process. m guards all of it and is not
// recursive, so nothing that takes it again may run under it.
struct LocalState {
    std::mutex m;
    std::map<Hwnd, LocalWindow> windows;
    std::map<std::string, WindowProc> classes;  // upper-case names
    bool builtIns = false;
};

LocalState& local()
{
    static auto* s = new LocalState;
    return *s;
}

// The flag changes under the mutex, so one thread does the registering; the registering itself
// runs outside, as registerClass takes the same mutex.
void ensureBuiltIns()
{
    bool registerNow = false;
    {
        std::lock_guard<std::mutex> g(local().m);
        if (!local().builtIns) {
            local().builtIns = true;
            registerNow = true;
        }
    }
    if (registerNow) registerBuiltInClasses();
}

// Frees table slots (of this process's windows) and their local records.
void forget(const std::vector<Hwnd>& handles)
{
    // Records are copied out so that freeClassData, a callback, runs with no lock held.
    std::vector<LocalWindow> gone;
    {
        std::lock_guard<std::mutex> g(local().m);
        for (Hwnd h : handles) {
            auto it = local().windows.find(h);
            if (it == local().windows.end()) continue;
            gone.push_back(it->second);
            local().windows.erase(it);
        }
    }
    for (const LocalWindow& w : gone)
        if (w.freeClassData && w.classData) w.freeClassData(w.classData);
    TableLock t;
    if (!t.table()) return;
    for (Hwnd h : handles) {
        // The generation stays in the freed slot; createWindow adds 1 to it, which is what makes
        // old handles to this slot fail.
        if (WindowSlot* s = t.window(h)) s->state = kFree;
        if (t.table()->foreground == h) t.table()->foreground = 0;
    }
}

// Timers with hwnd 0 belong to no window and stay.
void clearThreadRefs(const std::vector<Hwnd>& handles)
{
    ThreadQueue* q = currentQueue();
    if (!q) return;
    std::lock_guard<std::mutex> g(q->m);
    for (Hwnd h : handles) {
        if (q->active == h) q->active = 0;
        if (q->focus == h) q->focus = 0;
    }
    std::erase_if(q->timers, [&](const Timer& t) {
        return t.hwnd && std::find(handles.begin(), handles.end(), t.hwnd) != handles.end();
    });
}

// Live windows whose slot field (parent or owner) is h, in creation order.
std::vector<Hwnd> related(Hwnd h, Hwnd WindowSlot::*field)
{
    // Slots are reused, so their position says nothing about age; sorting by the created serial
    // restores the order. The handles come back with the lock released, so a caller must expect
    // some to have died since.
    std::vector<std::pair<std::uint64_t, Hwnd>> found;
    TableLock t;
    if (!t.table()) return {};
    for (unsigned i = 1; i < kWindowSlots; ++i) {
        WindowSlot& s = t.table()->windows[i];
        if (s.state != kLive || s.*field != h) continue;
        const Hwnd handle = makeHandle(s.generation, i);
        if (t.window(handle)) found.emplace_back(s.created, handle);
    }
    std::sort(found.begin(), found.end());
    std::vector<Hwnd> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

// Lists a parent before its children, depth first. destroyWindow relies on this: read backwards,
// the list gives children before their parents.
void descendants(Hwnd h, std::vector<Hwnd>& out)
{
    for (Hwnd c : related(h, &WindowSlot::parent)) {
        out.push_back(c);
        descendants(c, out);
    }
}

bool ownThreadWindow(Hwnd h)
{
    int tid = 0;
    return localProc(h, &tid) && tid == currentTid();
}

// Reads the slot of a valid window under the lock.
template <class F>
auto withSlot(Hwnd h, F f) -> decltype(f(std::declval<WindowSlot&>()))
{
    // f runs with the table locked, so it should just read or change the slot and return values,
    // not pointers into it. For a bad handle the result is the empty value of its type: 0, false
    // or an empty string.
    TableLock t;
    WindowSlot* s = t.window(h);
    if (!s) {
        setLastError(t.table() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_NO_SYSTEM_RESOURCES);
        // decltype doesn't evaluate f(*s), so the null s is not used here.
        return decltype(f(*s))();
    }
    return f(*s);
}

// Packs two 16-bit values: (10, -1) gives 0xFFFF000A. Going through an unsigned 32-bit value keeps
// a negative high half from spreading ones into the upper part of a wider LParam.
LParam makeLParam(int low, int high)
{
    return static_cast<LParam>(static_cast<std::uint32_t>((low & 0xFFFF) | (high << 16)));
}

}  // namespace

WindowProc localProc(Hwnd h, int* tid)
{
    std::lock_guard<std::mutex> g(local().m);
    auto it = local().windows.find(h);
    if (it == local().windows.end()) return nullptr;
    if (tid) *tid = it->second.tid;
    return it->second.proc;
}

// The caller holds localMutex, and must not keep the pointer after releasing it, since forget may
// erase the record.
LocalWindow* localWindowLocked(Hwnd h)
{
    auto it = local().windows.find(h);
    return it == local().windows.end() ? nullptr : &it->second;
}

std::mutex& localMutex()
{
    return local().m;
}

// An exception ends here and counts as result 0. For WM_CREATE this means that the window is kept,
// because createWindow gives up a window only on -1.
LResult callProc(WindowProc proc, Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    if (!proc) return 0;
    try {
        return proc(h, message, wParam, lParam);
    } catch (...) {
        trace("window %#x: message %#x: exception in the window procedure", h, message);
        return 0;
    }
}

// Calls the procedure at once in the window's own thread and posts otherwise. A posted message is
// read later, perhaps in another process, so wParam and lParam must hold plain values here and not
// pointers.
void notify(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    int tid = 0;
    const WindowProc proc = localProc(h, &tid);
    if (proc && tid == currentTid()) {
        callProc(proc, h, message, wParam, lParam);
    } else {
        postMessage(h, message, wParam, lParam);
    }
}

// Frees a thread's windows without sending WM_DESTROY or WM_NCDESTROY. Handles are gathered first
// because forget takes the same mutex.
void dropThreadWindows(int tid)
{
    std::vector<Hwnd> handles;
    {
        std::lock_guard<std::mutex> g(local().m);
        for (const auto& [h, w] : local().windows)
            if (w.tid == tid) handles.push_back(h);
    }
    if (!handles.empty()) forget(handles);
}

// Has to run before closeTable, after which a TableLock gets no table.
void releaseProcessSlots()
{
    TableLock t;
    if (!t.table()) return;
    const int pid = ::getpid();
    for (WindowSlot& s : t.table()->windows)
        if (s.state == kLive && s.pid == pid) s.state = kFree;
    for (HookSlot& s : t.table()->hooks)
        if (s.state == kLive && s.pid == pid) s.state = kFree;
    for (ProcessSlot& p : t.table()->processes)
        if (p.pid == pid) p = ProcessSlot{};
}

}  // namespace detail

using namespace detail;

// --------------------------------------------------------------- classes

bool registerClass(std::string_view name, WindowProc proc)
{
    if (name.empty() || !proc) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard<std::mutex> g(local().m);
    // emplace leaves an existing entry alone, so a second registration can't replace the
    // procedure.
    if (!local().classes.emplace(upperName(name), proc).second) {
        setLastError(ERROR_CLASS_ALREADY_EXISTS);
        return false;
    }
    return true;
}

bool unregisterClass(std::string_view name)
{
    std::lock_guard<std::mutex> g(local().m);
    if (local().classes.erase(upperName(name)) == 0) {
        setLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    return true;
}

// ------------------------------------------------------ create, destroy

Hwnd createWindow(std::string_view className, std::string_view title, std::uint32_t style,
                  const Rect& rect, Hwnd parent, int id, void* param)
{
    // Goes in three steps: claim a slot under the table lock, record the procedure locally, then
    // send WM_CREATE with both locks free. From the first step on other processes can see the
    // window, before its WM_CREATE has run.
    ensureBuiltIns();
    ThreadQueue* q = currentQueue();
    if (!q) return 0;
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> g(local().m);
        auto it = local().classes.find(upperName(className));
        if (it != local().classes.end()) proc = it->second;
    }
    if (!proc) {
        setLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    const bool child = (style & WS_CHILD) != 0;
    Hwnd h = 0;
    {
        TableLock t;
        if (!t.table()) return 0;
        Hwnd owner = 0;
        if (parent) {
            const WindowSlot* p = t.window(parent);
            if (!p || parent == kDesktop) {
                setLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            if (!child) {
                // The owner of a top-level window is a top-level window.
                owner = parent;
                // Climbs from the given window to its top-level one: a pop-up created with a
                // button inside a frame as parent is owned by the frame.
                for (const WindowSlot* o = p; o && o->parent; o = t.window(o->parent))
                    owner = o->parent;
            }
        } else if (child) {
            setLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        Table& tab = *t.table();
        int found = -1;
        // Starts after the last slot used, so a freed slot rests as long as possible before reuse.
        // Slots of ended processes are freed on the way. One at kMaxGeneration is retired rather
        // than wrapped, since a wrapped generation would repeat old handles.
        for (unsigned i = 0; i < kWindowSlots && found < 0; ++i) {
            const unsigned idx = (tab.cursor + i) % kWindowSlots;
            if (idx == 0) continue;
            WindowSlot& s = tab.windows[idx];
            if (s.state == kLive && !slotAlive(s.pid, s.pidStart)) s.state = kFree;
            if (s.state != kFree) continue;
            if (s.generation >= kMaxGeneration) {
                s.state = kRetired;
                continue;
            }
            found = static_cast<int>(idx);
        }
        if (found < 0) {
            setLastError(ERROR_NO_SYSTEM_RESOURCES);
            return 0;
        }
        WindowSlot& s = tab.windows[found];
        // Read before the reset on the next line, which clears what the former window left, such
        // as kHasFocus.
        const std::uint16_t generation = static_cast<std::uint16_t>(s.generation + 1);
        s = WindowSlot{};
        s.generation = generation;
        s.state = kLive;
        s.pid = currentPid();
        s.pidStart = selfStart();
        s.tid = q->tid;
        s.parent = child ? parent : 0;
        s.owner = child ? 0 : owner;
        s.style = style;
        s.id = child ? id : 0;
        s.rect = rect;
        // One serial for the whole table dates both creation and activation, so the numbers
        // compare across processes. Children get activation 0, as only top-level windows are
        // ordered by it.
        s.created = ++tab.serial;
        s.activated = child ? 0 : s.created;
        copyName(s.className, kClassSize, className);
        copyName(s.title, kTitleSize, title);
        tab.cursor = static_cast<std::uint32_t>(found + 1) % kWindowSlots;
        if (ProcessSlot* me = t.self(); me && me->uiTid == 0) me->uiTid = q->tid;
        h = makeHandle(generation, static_cast<unsigned>(found));
    }
    {
        // Must be in place before WM_CREATE, because the procedure is fetched from it and the
        // handler may already call setWindowData.
        std::lock_guard<std::mutex> g(local().m);
        LocalWindow w;
        w.proc = proc;
        w.tid = q->tid;
        local().windows[h] = w;
    }
    // A string_view need not end in 0, so cs points to copies. They last until createWindow
    // returns; a handler that wants the text later has to copy it.
    const std::string titleText(title), classText(className);
    CreateStruct cs{param, parent, id, style, rect, titleText.c_str(), classText.c_str()};
    // -1 from the handler refuses the window. The error is set after destroyWindow, whose handlers
    // could leave another.
    if (callProc(localProc(h), h, WM_CREATE, 0, reinterpret_cast<LParam>(&cs)) == -1) {
        destroyWindow(h);
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return h;
}

// Windows that h owns in this thread go first, each through its own destroyWindow. Then h and its
// descendants get WM_DESTROY parent first and WM_NCDESTROY child first. The slots are freed last,
// so handlers can still use the handles.
bool destroyWindow(Hwnd h)
{
    if (!isWindow(h) || h == kDesktop) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!ownThreadWindow(h)) {
        setLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    for (Hwnd owned : related(h, &WindowSlot::owner))
        if (ownThreadWindow(owned)) destroyWindow(owned);
    std::vector<Hwnd> all{h};
    descendants(h, all);
    // Checked again for each window, as a handler may already have destroyed part of the list.
    for (Hwnd w : all)
        if (isWindow(w)) callProc(localProc(w), w, WM_DESTROY, 0, 0);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (isWindow(*it)) callProc(localProc(*it), *it, WM_NCDESTROY, 0, 0);
    clearThreadRefs(all);
    forget(all);
    return true;
}

// -------------------------------------------------------------- queries

bool isWindow(Hwnd h)
{
    TableLock t;
    return t.window(h) != nullptr;
}

Hwnd getDesktopWindow()
{
    return kDesktop;
}

Hwnd getParent(Hwnd h)
{
    return withSlot(h, [](WindowSlot& s) { return s.parent; });
}

Hwnd getOwner(Hwnd h)
{
    return withSlot(h, [](WindowSlot& s) { return s.owner; });
}

// Climbs under one lock, so the chain can't change halfway. If a parent is gone, the last window
// reached is the answer.
Hwnd getRootWindow(Hwnd h)
{
    TableLock t;
    const WindowSlot* s = t.window(h);
    if (!s) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    while (s->parent) {
        const WindowSlot* p = t.window(s->parent);
        if (!p) break;
        h = s->parent;
        s = p;
    }
    return h;
}

int getWindowThreadProcessId(Hwnd h, int* pid)
{
    TableLock t;
    const WindowSlot* s = t.window(h);
    if (pid) *pid = s ? s->pid : 0;
    if (!s) setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return s ? s->tid : 0;
}

std::string getClassName(Hwnd h)
{
    return withSlot(h, [](WindowSlot& s) { return std::string(s.className); });
}

int getDlgCtrlID(Hwnd h)
{
    return withSlot(h, [](WindowSlot& s) { return static_cast<int>(s.id); });
}

Hwnd getDlgItem(Hwnd parent, int id)
{
    for (Hwnd c : related(parent, &WindowSlot::parent))
        if (getDlgCtrlID(c) == id) return c;
    setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// In the window's own thread the procedure is asked, so a class that keeps its text elsewhere can
// answer. Otherwise the title in the slot is read, which holds at most kTitleSize - 1 bytes.
std::string getWindowText(Hwnd h)
{
    if (ownThreadWindow(h)) {
        const LResult n = sendMessage(h, WM_GETTEXTLENGTH, 0, 0);
        if (n <= 0) return {};
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        const LResult got = sendMessage(h, WM_GETTEXT, text.size(), reinterpret_cast<LParam>(text.data()));
        // A count below 0 becomes 0 and one above n becomes n, which also drops the byte kept for
        // the terminator.
        text.resize(static_cast<std::size_t>(std::clamp<LResult>(got, 0, n)));
        return text;
    }
    return withSlot(h, [](WindowSlot& s) { return std::string(s.title); });
}

bool setWindowText(Hwnd h, std::string_view text)
{
    const std::string copy(text);
    return isWindow(h) && sendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LParam>(copy.c_str())) != 0;
}

std::uint32_t getWindowStyle(Hwnd h)
{
    return withSlot(h, [](WindowSlot& s) { return s.style; });
}

bool setWindowStyle(Hwnd h, std::uint32_t style)
{
    return withSlot(h, [style](WindowSlot& s) {
        s.style = style;
        return true;
    });
}

bool getWindowRect(Hwnd h, Rect& rect)
{
    return withSlot(h, [&rect](WindowSlot& s) {
        rect = s.rect;
        return true;
    });
}

// A resize of a top-level window of this thread first asks it for size limits with
// WM_GETMINMAXINFO; other windows get the rectangle as given. The slot is written next, and
// messages follow for what changed: position, size or both.
bool moveWindow(Hwnd h, const Rect& wanted)
{
    Rect rect = wanted, old;
    int tid = 0;
    const WindowProc proc = localProc(h, &tid);
    const bool mine = proc && tid == currentTid();
    if (mine && !(getWindowStyle(h) & WS_CHILD) && getWindowRect(h, old) &&
        (old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top)) {
        const Rect v = virtualScreen();
        MinMaxInfo info;
        info.maxSize = info.maxTrackSize = {v.right - v.left, v.bottom - v.top};
        info.minTrackSize = {0, 0};
        callProc(proc, h, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
        // The upper bound is raised to the minimum when they cross, as std::clamp needs low <=
        // high: width 50 with minimum 200 and maximum 100 gives clamp(50, 200, 200) = 200.
        const int w = std::clamp(rect.right - rect.left, info.minTrackSize.x,
                                 std::max(info.minTrackSize.x, info.maxTrackSize.x));
        const int ht = std::clamp(rect.bottom - rect.top, info.minTrackSize.y,
                                  std::max(info.minTrackSize.y, info.maxTrackSize.y));
        rect.right = rect.left + w;
        rect.bottom = rect.top + ht;
    }
    const bool ok = withSlot(h, [&](WindowSlot& s) {
        // Read again with the write, since the WM_GETMINMAXINFO handler may have moved the window.
        old = s.rect;
        s.rect = rect;
        return true;
    });
    if (!ok) return false;
    if (mine && (old.left != rect.left || old.top != rect.top || old.right != rect.right || old.bottom != rect.bottom)) {
        // pos lives on this stack, so the message goes straight to a window of this thread and not
        // through notify, which might post it.
        WindowPos pos{h, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0};
        callProc(proc, h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
    }
    if (old.left != rect.left || old.top != rect.top)
        notify(h, WM_MOVE, 0, makeLParam(rect.left, rect.top));
    if (old.right - old.left != rect.right - rect.left ||
        old.bottom - old.top != rect.bottom - rect.top)
        notify(h, WM_SIZE, SIZE_RESTORED,
               makeLParam(rect.right - rect.left, rect.bottom - rect.top));
    return true;
}

// ------------------------------------------------------------ show state

bool showWindow(Hwnd h, int command)
{
    // Works on the style bits alone: the stored rectangle stays the same when a window is
    // minimised or maximised. Returns whether WS_VISIBLE was set before, not whether the call
    // worked.
    std::uint32_t before = 0, after = 0;
    Rect rect;
    const bool ok = withSlot(h, [&](WindowSlot& s) {
        before = s.style;
        std::uint32_t st = s.style;
        switch (command) {
        case SW_HIDE:
            st &= ~WS_VISIBLE;
            break;
        case SW_SHOWNORMAL:
            st = (st | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
            break;
        case SW_RESTORE:
            // From minimised back to what it was; from maximised to normal.
            st = (st & WS_MINIMIZE) ? (st & ~WS_MINIMIZE) : (st & ~WS_MAXIMIZE);
            st |= WS_VISIBLE;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            // WS_MAXIMIZE is kept, which is how SW_RESTORE can go back to it: maximise, minimise,
            // restore leaves the window maximised, and a second restore clears that too.
            st = (st | WS_VISIBLE | WS_MINIMIZE);
            break;
        case SW_MAXIMIZE:
            st = (st | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
            break;
        case SW_SHOW:
            st |= WS_VISIBLE;
            break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            st |= WS_VISIBLE;
            break;
        default:
            setLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        s.style = st;
        after = st;
        rect = s.rect;
        return true;
    });
    if (!ok) return false;
    const bool top = getParent(h) == 0;
    // These commands count as an activation for the order of enumWindows. The foreground window in
    // the table is left as it was.
    if (top && (command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOW ||
                command == SW_MAXIMIZE || command == SW_SHOWMINIMIZED)) {
        TableLock t;
        if (WindowSlot* s = t.window(h)) s->activated = ++t.table()->serial;
    }
    if ((before ^ after) & WS_VISIBLE) notify(h, WM_SHOWWINDOW, (after & WS_VISIBLE) ? 1 : 0, 0);
    if ((before ^ after) & (WS_MINIMIZE | WS_MAXIMIZE)) {
        const WParam kind = (after & WS_MINIMIZE)   ? SIZE_MINIMIZED
                            : (after & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                    : SIZE_RESTORED;
        notify(h, WM_SIZE, kind, makeLParam(rect.right - rect.left, rect.bottom - rect.top));
    }
    return (before & WS_VISIBLE) != 0;
}

bool updateWindow(Hwnd h)
{
    return isWindow(h);
}

// Climbs to the top-level window and stops at the first one without WS_VISIBLE, so a child can
// have the bit and still not be visible.
bool isWindowVisible(Hwnd h)
{
    TableLock t;
    for (const WindowSlot* s = t.window(h); s; s = s->parent ? t.window(s->parent) : nullptr) {
        if (!(s->style & WS_VISIBLE)) return false;
        if (!s->parent) return true;
    }
    return false;
}

bool isIconic(Hwnd h)
{
    return (getWindowStyle(h) & WS_MINIMIZE) != 0;
}

bool isZoomed(Hwnd h)
{
    return (getWindowStyle(h) & WS_MAXIMIZE) != 0;
}

bool isWindowEnabled(Hwnd h)
{
    // isWindow is needed: getWindowStyle gives 0 for a bad handle, which would read as enabled.
    return isWindow(h) && !(getWindowStyle(h) & WS_DISABLED);
}

bool enableWindow(Hwnd h, bool enable)
{
    bool wasDisabled = false;
    const bool ok = withSlot(h, [&](WindowSlot& s) {
        wasDisabled = (s.style & WS_DISABLED) != 0;
        s.style = enable ? (s.style & ~WS_DISABLED) : (s.style | WS_DISABLED);
        return true;
    });
    // Equal means a change: disabled and now enabled, or enabled and now disabled.
    if (ok && wasDisabled == enable) notify(h, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// -------------------------------------------------- procedure and data

WindowProc getWindowProc(Hwnd h)
{
    return localProc(h);
}

// Works for windows of this process only. The former procedure is returned so that the new one can
// pass messages on with callWindowProc.
WindowProc setWindowProc(Hwnd h, WindowProc proc)
{
    std::lock_guard<std::mutex> g(local().m);
    LocalWindow* w = localWindowLocked(h);
    if (!w || !proc) {
        setLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return std::exchange(w->proc, proc);
}

void* getWindowData(Hwnd h)
{
    std::lock_guard<std::mutex> g(local().m);
    LocalWindow* w = localWindowLocked(h);
    return w ? w->data : nullptr;
}

void* setWindowData(Hwnd h, void* data)
{
    std::lock_guard<std::mutex> g(local().m);
    LocalWindow* w = localWindowLocked(h);
    if (!w) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return std::exchange(w->data, data);
}

LResult callWindowProc(WindowProc proc, Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    return callProc(proc, h, message, wParam, lParam);
}

LResult defWindowProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        return withSlot(h, [text](WindowSlot& s) {
            copyName(s.title, kTitleSize, text ? text : "");
            return LResult{1};
        });
    }
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0) return 0;
        const std::string title = withSlot(h, [](WindowSlot& s) { return std::string(s.title); });
        // wParam is the buffer size with the terminator: "Titre" into 4 bytes gives "Tit", a 0 and
        // the result 3. The test for 0 above keeps wParam - 1 from wrapping.
        const std::size_t n = std::min<std::size_t>(title.size(), wParam - 1);
        std::memcpy(buf, title.data(), n);
        buf[n] = 0;
        return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
        return withSlot(h, [](WindowSlot& s) { return static_cast<LResult>(std::strlen(s.title)); });
    case WM_CLOSE:
        destroyWindow(h);
        return 0;
    case 0x0084:  // WM_NCHITTEST: the window is asked for points over it
        return 1;  // HTCLIENT
    case 0x0020:  // WM_SETCURSOR: a child's parent may set it first
    case 0x007B:  // WM_CONTEXTMENU: a child passes it to its parent
        if ((getWindowStyle(h) & WS_CHILD) && getParent(h)) return sendMessage(getParent(h), message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------- enumeration

std::vector<Hwnd> enumWindows()
{
    std::vector<std::pair<std::uint64_t, Hwnd>> found;
    {
        TableLock t;
        if (!t.table()) return {};
        for (unsigned i = 1; i < kWindowSlots; ++i) {
            WindowSlot& s = t.table()->windows[i];
            if (s.state != kLive || s.parent) continue;
            const Hwnd h = makeHandle(s.generation, i);
            if (t.window(h)) found.emplace_back(s.activated, h);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Hwnd> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<Hwnd> enumChildWindows(Hwnd parent)
{
    std::vector<Hwnd> out;
    // Without this check handle 0 would match the parent field of top-level windows and list them
    // as children.
    if (isWindow(parent)) descendants(parent, out);
    return out;
}

std::vector<Hwnd> enumThreadWindows(int threadId)
{
    std::vector<Hwnd> out;
    for (Hwnd h : enumWindows())
        if (getWindowThreadProcessId(h) == threadId) out.push_back(h);
    return out;
}

Hwnd findWindow(std::string_view className, std::string_view title)
{
    for (Hwnd h : enumWindows()) {
        const bool found = withSlot(h, [&](WindowSlot& s) {
            return (className.empty() || equalsNoCase(s.className, className)) &&
                   (title.empty() || equalsNoCase(s.title, title));
        });
        if (found) return h;
    }
    return 0;
}

// ----------------------------------------------------- foreground, focus

Hwnd getForegroundWindow()
{
    TableLock t;
    if (!t.table()) return 0;
    const Hwnd h = t.table()->foreground;
    // The stored handle may outlast its window, for instance when its process has ended, so it is
    // checked on the way out.
    return t.window(h) ? h : 0;
}

// A child stands for its top-level window. The activation serial is renewed even if that window is
// already in front, but WM_ACTIVATE is sent only when the foreground changes.
bool setForegroundWindow(Hwnd h)
{
    const Hwnd root = getRootWindow(h);
    if (!root || root == kDesktop) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Hwnd previous = 0;
    {
        TableLock t;
        WindowSlot* s = t.window(root);
        if (!s) return false;
        previous = t.table()->foreground;
        t.table()->foreground = root;
        s->activated = ++t.table()->serial;
    }
    int tid = 0;
    if (localProc(root, &tid)) {
        if (auto q = queueOf(tid)) {
            std::lock_guard<std::mutex> g(q->m);
            q->active = root;
        }
    }
    if (previous != root) {
        if (isWindow(previous)) notify(previous, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(root));
        notify(root, WM_ACTIVATE, WA_ACTIVE, static_cast<LParam>(previous));
    }
    return true;
}

bool allowSetForegroundWindow(int)
{
    return true;
}

namespace {

// A window the calling thread keeps (its active window or focus), while valid.
Hwnd threadWindow(Hwnd ThreadQueue::*field)
{
    ThreadQueue* q = currentQueue();
    if (!q) return 0;
    Hwnd h;
    {
        std::lock_guard<std::mutex> g(q->m);
        h = q->*field;
    }
    return isWindow(h) ? h : 0;
}

}  // namespace

Hwnd getActiveWindow()
{
    return threadWindow(&ThreadQueue::active);
}

Hwnd getFocus()
{
    return threadWindow(&ThreadQueue::focus);
}

// h = 0 takes the focus away. The focus is kept twice: in the thread's queue, and as kHasFocus on
// the slot, so that getThreadFocus can find it from other threads and processes.
Hwnd setFocus(Hwnd h)
{
    ThreadQueue* q = currentQueue();
    if (!q) return 0;
    if (h && !ownThreadWindow(h)) {
        setLastError(isWindow(h) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Hwnd previous;
    {
        std::lock_guard<std::mutex> g(q->m);
        previous = q->focus;
        q->focus = h;
    }
    if (previous == h) return previous;
    {
        TableLock t;
        if (WindowSlot* s = t.window(previous)) s->flags &= static_cast<std::uint8_t>(~kHasFocus);
        if (WindowSlot* s = t.window(h)) s->flags |= kHasFocus;
    }
    if (isWindow(previous)) notify(previous, WM_KILLFOCUS, h, 0);
    if (h) notify(h, WM_SETFOCUS, previous, 0);
    return previous;
}

Hwnd getThreadFocus(int threadId)
{
    if (threadId == currentTid()) return getFocus();
    TableLock t;
    if (!t.table() || threadId <= 0) return 0;
    for (unsigned i = 1; i < kWindowSlots; ++i) {
        const WindowSlot& s = t.table()->windows[i];
        if (s.state != kLive || s.tid != threadId || !(s.flags & kHasFocus)) continue;
        const Hwnd h = makeHandle(s.generation, i);
        if (t.window(h)) return h;
    }
    return 0;
}

// Looks at windows that h owns directly. One wins if it is visible, enabled and activated later
// than h and the others: with h at 7, one pop-up at 9 and a disabled one at 12, the answer is the
// one at 9.
Hwnd getLastActivePopup(Hwnd h)
{
    TableLock t;
    const WindowSlot* self = t.window(h);
    if (!self) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Hwnd best = h;
    std::uint64_t bestOrder = self->activated;
    for (unsigned i = 1; i < kWindowSlots; ++i) {
        WindowSlot& s = t.table()->windows[i];
        if (s.state != kLive || s.owner != h || s.parent) continue;
        const Hwnd w = makeHandle(s.generation, i);
        if (!t.window(w) || !(s.style & WS_VISIBLE) || (s.style & WS_DISABLED)) continue;
        if (s.activated > bestOrder) {
            best = w;
            bestOrder = s.activated;
        }
    }
    return best;
}

}  // namespace sys
