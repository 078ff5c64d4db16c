#include "platform/sys/bus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/sys/edit.h"
#include "platform/sys/internal.h"
#include "platform/sys/keystate.h"
#include "platform/sys/messages.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/sys/winstate.h"

namespace sys {

using namespace detail;

namespace {

thread_local int t_lastError = 0;

constexpr int kSendTimeoutMs = 5000;
constexpr std::uint32_t kFrameMagic = 0x53554254;  // "TBUS"
constexpr std::size_t kMaxPayload = 64u << 20;
constexpr unsigned kWmTavikMem = 0xC101;  // registered "WM_TAVIKMEM" (messages.h)

using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------- frames

enum FrameKind : std::uint32_t { kSend = 1, kPost = 2, kPostThread = 3, kProcess = 4, kHook = 5, kReply = 16 };

struct FrameHead {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t payloadSize;
    std::uint32_t hwnd;  // window, or hook handle
    std::uint32_t message;
    std::int32_t targetTid;
    std::int32_t senderPid;  // told; the receiver takes the socket's own
    std::int32_t code;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::int64_t result;
    std::int32_t error;
    std::uint32_t reserved;  // zero; never read
    std::uint64_t seq;  // a request's number on its connection, copied into the reply
};
static_assert(sizeof(FrameHead) == 72);

std::string frame(const FrameHead& head, std::string_view payload)
{
    FrameHead h = head;
    h.magic = kFrameMagic;
    h.payloadSize = static_cast<std::uint32_t>(payload.size());
    std::string out(reinterpret_cast<const char*>(&h), sizeof h);
    out.append(payload);
    return out;
}

// Takes a whole frame from the start of buf: true, with its head and
// payload. Sets bad for a frame that is not one of ours.
bool takeFrame(std::string& buf, FrameHead& head, std::string& payload, bool& bad)
{
    if (buf.size() < sizeof head) return false;
    std::memcpy(&head, buf.data(), sizeof head);
    if (head.magic != kFrameMagic || head.payloadSize > kMaxPayload) {
        bad = true;
        return false;
    }
    if (buf.size() < sizeof head + head.payloadSize) return false;
    payload.assign(buf, sizeof head, head.payloadSize);
    buf.erase(0, sizeof head + head.payloadSize);
    return true;
}

// Writes everything to a non-blocking socket before the deadline.
bool writeUntil(int fd, std::string_view data, Clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

// Reads what is there; false at the end of the stream or on an error.
bool readSome(int fd, std::string& buf)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buf.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}


// -------------------------------------------------------- marshalling

// How a message carries its payload between processes (and threads).
enum class Carry { None, TextIn, TextOut, LineOut, SelOut, TavikMem, Raw };

Carry carryOf(unsigned message)
{
    switch (message) {
    case WM_SETTEXT:
    case WM_SETTINGCHANGE:
    case EM_REPLACESEL:
        return Carry::TextIn;
    case WM_GETTEXT:
        return Carry::TextOut;
    case EM_GETLINE:
        return Carry::LineOut;
    case EM_GETSEL:
        return Carry::SelOut;
    case kWmTavikMem:
        return Carry::TavikMem;
    default:
        return Carry::None;
    }
}

// Messages whose parameters are addresses within a process and that the bus
// does not carry: refused from another process, whose numbers would be taken
// for addresses here.
bool takesAddress(unsigned message)
{
    switch (message) {
    case 0x0001:  // WM_CREATE
    case 0x0024:  // WM_GETMINMAXINFO
    case 0x002B:  // WM_DRAWITEM
    case 0x002C:  // WM_MEASUREITEM
    case 0x002D:  // WM_DELETEITEM
    case 0x0039:  // WM_COMPAREITEM
    case 0x0046:  // WM_WINDOWPOSCHANGING
    case 0x0047:  // WM_WINDOWPOSCHANGED
    case WM_COPYDATA:
    case 0x004E:  // WM_NOTIFY
    case 0x0053:  // WM_HELP
    case 0x007C:  // WM_STYLECHANGING
    case 0x007D:  // WM_STYLECHANGED
    case 0x0081:  // WM_NCCREATE
    case 0x0083:  // WM_NCCALCSIZE
    case 0x0087:  // WM_GETDLGCODE
    case 0x00B2:  // EM_GETRECT
    case 0x00B3:  // EM_SETRECT
    case 0x00B4:  // EM_SETRECTNP
    case 0x00CB:  // EM_SETTABSTOPS
    case WM_TIMER:  // lParam: a timer procedure
    case 0x0140:  // CB_GETEDITSEL
    case 0x0143:  // CB_ADDSTRING
    case 0x0145:  // CB_DIR
    case 0x0148:  // CB_GETLBTEXT
    case 0x014A:  // CB_INSERTSTRING
    case 0x014C:  // CB_FINDSTRING
    case 0x014D:  // CB_SELECTSTRING
    case 0x0152:  // CB_GETDROPPEDCONTROLRECT
    case 0x0158:  // CB_FINDSTRINGEXACT
    case 0x0180:  // LB_ADDSTRING
    case 0x0181:  // LB_INSERTSTRING
    case 0x0189:  // LB_GETTEXT
    case 0x018C:  // LB_SELECTSTRING
    case 0x018D:  // LB_DIR
    case 0x018F:  // LB_FINDSTRING
    case 0x0191:  // LB_GETSELITEMS
    case 0x0192:  // LB_SETTABSTOPS
    case 0x0198:  // LB_GETITEMRECT
    case 0x01A2:  // LB_FINDSTRINGEXACT
    case 0x0214:  // WM_SIZING
    case 0x0216:  // WM_MOVING
    case 0x0220:  // WM_MDICREATE
        return true;
    default:
        // The common controls' messages (list view, date and calendar,
        // tree, header, tab), and the dialog layer's own ones.
        return (message >= 0x1000 && message <= 0x13FF) || (message >= 0x7F00 && message <= 0x7FFF);
    }
}

// The request block of WM_TAVIKMEM: kind at 0, the text's address at 4
// (8 bytes), its length at 12, zeros to 40.
constexpr std::size_t kBlockSize = 40;
constexpr std::size_t kMaxBlockData = 1u << 20;

template <class T>
T readAt(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void writeAt(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// A payload starts with one byte telling whether the address it stands for
// was null (0, nothing follows) or not (1, its contents follow), except
// EM_GETSEL's, which is that byte for each of its two addresses. A
// receiver never takes an address from the message's numbers.
constexpr char kNull = 0, kGiven = 1;

// Sender: the payload of the message, read from the sender's own memory.
void pack(Carry c, WParam wParam, LParam lParam, std::string& out)
{
    const char* p = reinterpret_cast<const char*>(lParam);
    out.assign(1, p ? kGiven : kNull);
    switch (c) {
    case Carry::TextIn:
        if (p) out.append(p, std::strlen(p));
        break;
    case Carry::TextOut:
        if (p) out.append(reinterpret_cast<const char*>(&wParam), sizeof(std::uint64_t));
        break;
    case Carry::LineOut:
        if (p) out.append(p, 2);
        break;
    case Carry::SelOut:
        out = {wParam ? kGiven : kNull, p ? kGiven : kNull};
        break;
    case Carry::TavikMem:
        if (p) {
            out.append(p, kBlockSize);
            const auto* data = reinterpret_cast<const char*>(readAt<std::uint64_t>(p + 4));
            const std::int32_t length = readAt<std::int32_t>(p + 12);
            if (data && length > 0) out.append(data, std::min<std::size_t>(length, kMaxBlockData));
        }
        break;
    default:
        out.clear();
        break;
    }
}

// Whether a payload has the form its message asks for.
bool wellFormed(Carry c, std::string_view payload)
{
    if (payload.empty()) return false;
    const char first = payload[0];
    if (c == Carry::SelOut)
        return payload.size() == 2 && (first == kNull || first == kGiven) &&
               (payload[1] == kNull || payload[1] == kGiven);
    if (first == kNull) return payload.size() == 1;
    if (first != kGiven) return false;
    const std::size_t rest = payload.size() - 1;
    switch (c) {
    case Carry::TextIn: return true;
    case Carry::TextOut: return rest == sizeof(std::uint64_t);
    case Carry::LineOut: return rest == 2;
    case Carry::TavikMem: return rest >= kBlockSize && rest - kBlockSize <= kMaxBlockData;
    default: return false;
    }
}

// Receiver: the payload in local storage, and the message's values
// pointing into it (a null address stays null). false for a payload of
// another form, the message's values then untouched.
bool unpack(Carry c, const std::string& payload, std::string& storage, WParam& wParam, LParam& lParam)
{
    if (c == Carry::Raw) {
        storage = payload;
        lParam = reinterpret_cast<LParam>(storage.data());
        return true;
    }
    if (!wellFormed(c, payload)) return false;
    const bool given = payload[0] == kGiven;
    const std::string_view rest = std::string_view(payload).substr(1);
    switch (c) {
    case Carry::TextIn:
        storage.assign(rest);
        storage.push_back('\0');
        lParam = given ? reinterpret_cast<LParam>(storage.data()) : 0;
        break;
    case Carry::TextOut: {
        const std::uint64_t size = given ? std::min<std::uint64_t>(readAt<std::uint64_t>(rest.data()), kMaxPayload) : 0;
        storage.assign(static_cast<std::size_t>(size) + 1, '\0');
        wParam = static_cast<WParam>(size);
        lParam = given ? reinterpret_cast<LParam>(storage.data()) : 0;
        break;
    }
    case Carry::LineOut: {
        const std::uint16_t size = given ? readAt<std::uint16_t>(rest.data()) : 0;
        storage.assign(given ? std::max<std::size_t>(size, 2) : 0, '\0');
        if (given) writeAt<std::uint16_t>(storage.data(), size);
        lParam = given ? reinterpret_cast<LParam>(storage.data()) : 0;
        break;
    }
    case Carry::SelOut:
        storage.assign(8, '\0');
        wParam = payload[0] == kGiven ? reinterpret_cast<WParam>(storage.data()) : 0;
        lParam = payload[1] == kGiven ? reinterpret_cast<LParam>(storage.data() + 4) : 0;
        break;
    case Carry::TavikMem: {
        if (!given) {
            storage.clear();
            lParam = 0;
            break;
        }
        storage.assign(rest);
        const std::size_t data = storage.size() - kBlockSize;
        storage.push_back('\0');  // a text read as a C string stops here
        char* block = storage.data();
        const std::int32_t length = readAt<std::int32_t>(block + 12);
        writeAt<std::uint64_t>(block + 4, data ? reinterpret_cast<std::uint64_t>(block + kBlockSize) : 0);
        writeAt<std::int32_t>(block + 12, std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(data)));
        lParam = reinterpret_cast<LParam>(block);
        break;
    }
    default:
        return false;
    }
    return true;
}

// Receiver: what goes back to the sender once the procedure answered.
std::string packReply(Carry c, const std::string& storage, WParam wParam, LResult result)
{
    switch (c) {
    case Carry::TextOut: {
        const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(wParam), storage.size());
        if (size == 0) return {};
        const std::size_t n = static_cast<std::size_t>(std::clamp<LResult>(result, 0, static_cast<LResult>(size - 1)));
        return std::string(storage.data(), n) + '\0';
    }
    case Carry::LineOut:
        // The procedure wrote over the size: the storage is the buffer's size.
        return storage.substr(0, static_cast<std::size_t>(
                                     std::clamp<LResult>(result, 0, static_cast<LResult>(storage.size()))));
    case Carry::SelOut:
        return storage.substr(0, 8);
    default:
        return {};
    }
}

// Sender: the answer written into the sender's own buffers.
void unpackReply(Carry c, const std::string& reply, WParam wParam, LParam lParam)
{
    char* p = reinterpret_cast<char*>(lParam);
    switch (c) {
    case Carry::TextOut:
        if (p && wParam) {
            const std::size_t n = std::min<std::size_t>(reply.size(), wParam);
            std::memcpy(p, reply.data(), n);
            if (n == wParam) p[wParam - 1] = '\0';
        }
        break;
    case Carry::LineOut:
        if (p) {
            const std::size_t size = readAt<std::uint16_t>(p);
            std::memcpy(p, reply.data(), std::min(reply.size(), size));
        }
        break;
    case Carry::SelOut:
        if (reply.size() >= 8) {
            if (wParam) std::memcpy(reinterpret_cast<void*>(wParam), reply.data(), 4);
            if (lParam) std::memcpy(p, reply.data() + 4, 4);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------- process registry

struct HookEntry {
    int kind;
    HookProc proc;
    int targetTid;      // 0: global
    int installerTid;
    std::uint64_t order;
};

struct Registry {
    std::mutex m;
    std::map<int, std::shared_ptr<ThreadQueue>> queues;
    std::map<unsigned, ProcessHandler> handlers;
    std::map<Hhook, HookEntry> hooks;
    std::uint64_t hookOrder = 0;
};

Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}

struct Bus {
    std::mutex m;
    bool started = false;
    bool failed = false;
    bool stopping = false;
    int listenFd = -1;
    int wakeFd = -1;
    std::string socketFile;
    std::thread thread;
};

Bus& bus()
{
    static auto* b = new Bus;
    return *b;
}

void loop();

// The address of a process's socket. A root too deep for a socket name is
// reached through a descriptor on its run folder.
const std::string& runFolder()
{
    static const std::string dir = [] {
        const std::string f = rootFile("run/x");
        return f.substr(0, f.size() - 2);
    }();
    return dir;
}

bool socketAddress(int pid, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    std::string path = runFolder() + "/" + std::to_string(pid) + ".sock";
    if (path.size() >= sizeof addr.sun_path) {
        static const int dirFd = ::open(runFolder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return false;
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + std::to_string(pid) + ".sock";
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectTo(int pid)
{
    sockaddr_un addr;
    if (!socketAddress(pid, addr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EAGAIN &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The process of a thread id, or 0 (read directly: the bus stays out of
// the fault table of fault.h).
int tgidOf(int tid)
{
    if (tid <= 0) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[2048];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    const char* at = std::strstr(buf, "\nTgid:");
    return at ? std::atoi(at + 6) : 0;
}

// ------------------------------------------------------ thread queues

struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    ~QueueHolder()
    {
        if (!q) return;
        dropThreadWindows(q->tid);
        std::vector<Hhook> hooks;
        {
            std::lock_guard<std::mutex> g(registry().m);
            registry().queues.erase(q->tid);
            for (const auto& [h, e] : registry().hooks)
                if (e.installerTid == q->tid || e.targetTid == q->tid) hooks.push_back(h);
        }
        for (Hhook h : hooks) unhookWindowsHookEx(h);
    }
};

thread_local QueueHolder t_queue;

// The stack of hook chains being run by this thread (callNextHookEx).
struct Chain {
    std::vector<std::pair<Hhook, HookEntry>> hooks;
};
thread_local std::vector<Chain*> t_chains;

void setIdle(ThreadQueue& q, bool idle)
{
    TableLock t;
    ProcessSlot* me = t.self();
    if (!me || me->uiTid != q.tid) return;
    me->idle = idle ? 1 : 0;
    if (idle) me->everIdle = 1;
}

bool matches(const Msg& m, Hwnd hwnd, unsigned min, unsigned max)
{
    return (hwnd == 0 || m.hwnd == hwnd) && ((min == 0 && max == 0) || (m.message >= min && m.message <= max));
}

bool isKey(unsigned m)
{
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

bool isMouse(unsigned m)
{
    return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
}

Msg makeMsg(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam)
{
    Msg m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = tickCount();
    if (isMouse(message)) {
        m.pt.x = static_cast<std::int16_t>(lParam & 0xFFFF);
        m.pt.y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
    }
    return m;
}

void enqueue(ThreadQueue& q, const Msg& m)
{
    {
        std::lock_guard<std::mutex> g(q.m);
        q.posted.push_back(m);
    }
    q.wake();
}

// Takes the first message within the filter: posted, quit, due timer.
bool take(ThreadQueue& q, Msg& out, Hwnd hwnd, unsigned min, unsigned max, bool remove)
{
    std::lock_guard<std::mutex> g(q.m);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!matches(*it, hwnd, min, max)) continue;
        out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    if (q.quit) {
        out = makeMsg(0, WM_QUIT, static_cast<WParam>(q.quitCode), 0);
        if (remove) q.quit = false;
        return true;
    }
    const auto now = Clock::now();
    for (Timer& t : q.timers) {
        Msg m = makeMsg(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LParam>(t.proc));
        if (t.due > now || !matches(m, hwnd, min, max)) continue;
        out = m;
        if (remove) t.due = now + std::chrono::milliseconds(t.elapse);
        return true;
    }
    return false;
}

// Milliseconds to the next timer, or -1.
int nextTimerMs(ThreadQueue& q)
{
    std::lock_guard<std::mutex> g(q.m);
    if (q.timers.empty()) return -1;
    auto due = q.timers.front().due;
    for (const Timer& t : q.timers) due = std::min(due, t.due);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, 1 << 30));
}

bool somethingQueued(ThreadQueue& q)
{
    std::lock_guard<std::mutex> g(q.m);
    if (!q.posted.empty() || q.quit) return true;
    const auto now = Clock::now();
    for (const Timer& t : q.timers)
        if (t.due <= now) return true;
    return false;
}

// ----------------------------------------------------------- sending

// A request to a window procedure or a hook of another thread.
struct Request {
    Incoming::Kind kind = Incoming::Window;
    Hwnd hwnd = 0;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    int code = 0;
    Carry carry = Carry::None;
    std::string payload;  // what pack gave
    int timeoutMs = kSendTimeoutMs;
};

// Whether the calling thread's last request failed (its answer alone may be
// 0): set by the request itself, after any nested one it handled meanwhile.
thread_local bool t_requestFailed = false;

LResult failRequest(int error)
{
    setLastError(error);
    t_requestFailed = true;
    return 0;
}

LResult finish(const Request& r, bool ok, LResult result, int error, const std::string& reply)
{
    if (!ok) return failRequest(ERROR_TIMEOUT);
    if (error) return failRequest(error);
    if (r.carry != Carry::None) unpackReply(r.carry, reply, r.wParam, r.lParam);
    t_requestFailed = false;
    return result;
}

LResult sendToThread(ThreadQueue& me, ThreadQueue& target, const Request& r)
{
    auto reply = std::make_shared<LocalReply>();
    reply->waiterFd = me.eventFd;
    auto in = std::make_unique<Incoming>();
    in->kind = r.kind;
    in->hwnd = r.hwnd;
    in->message = r.message;
    in->wParam = r.wParam;
    in->lParam = r.lParam;
    in->code = r.code;
    in->payload = r.payload;
    in->senderPid = ::getpid();
    in->local = reply;
    {
        std::lock_guard<std::mutex> g(target.m);
        target.sent.push_back(std::move(in));
    }
    target.wake();
    const bool ok = waitHandling(me, Clock::now() + std::chrono::milliseconds(r.timeoutMs), -1, [&] {
        std::lock_guard<std::mutex> g(reply->m);
        return reply->done;
    });
    std::lock_guard<std::mutex> g(reply->m);
    if (!ok) reply->abandoned = true;
    return finish(r, ok, reply->result, reply->error, reply->payload);
}

// The head of a request from this process.
FrameHead request(std::uint32_t kind, Hwnd h, unsigned message, int tid, WParam wParam, LParam lParam)
{
    FrameHead head{};
    head.kind = kind;
    head.hwnd = h;
    head.message = message;
    head.targetTid = tid;
    head.senderPid = ::getpid();
    head.wParam = wParam;
    head.lParam = lParam;
    return head;
}

struct Answer {
    FrameHead head{};
    std::string payload;
    bool timedOut = false;
};

// The connections of this thread to other processes, kept between requests.
struct Connections {
    std::map<int, int> fds;  // process id -> socket
    std::uint64_t seq = 0;
    ~Connections()
    {
        for (const auto& c : fds) ::close(c.second);
    }
    int get(int pid, bool& reused)
    {
        auto it = fds.find(pid);
        reused = it != fds.end();
        if (reused) return it->second;
        const int fd = connectTo(pid);
        if (fd >= 0) fds[pid] = fd;
        return fd;
    }
    void drop(int pid)
    {
        if (auto it = fds.find(pid); it != fds.end()) {
            ::close(it->second);
            fds.erase(it);
        }
    }
};

thread_local Connections t_connections;

// One request to another process and its answer. me (when not null)
// handles the messages sent to it while it waits. A connection kept from
// an earlier request that turns out to be closed (its process ended, the
// id now another's) is made again once.
bool exchange(int pid, FrameHead head, std::string_view payload, ThreadQueue* me, Answer& out,
              int timeoutMs = kSendTimeoutMs)
{
    out = Answer{};
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = false;
        const int fd = t_connections.get(pid, reused);
        if (fd < 0) return false;
        head.seq = ++t_connections.seq;
        bool received = false;
        if (writeUntil(fd, frame(head, payload), deadline)) {
            std::string buf;
            for (;;) {
                bool readable;
                if (me) {
                    readable = waitHandling(*me, deadline, fd, [] { return false; });
                } else {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
                    pollfd p{fd, POLLIN, 0};
                    readable = left > 0 && ::poll(&p, 1, static_cast<int>(left)) > 0;
                }
                if (!readable) {
                    out.timedOut = true;
                    break;
                }
                const bool open = readSome(fd, buf);
                received = received || !buf.empty();
                bool bad = false;
                while (takeFrame(buf, out.head, out.payload, bad))
                    if (out.head.kind == kReply && out.head.seq == head.seq) return true;
                if (!open || bad) break;
            }
        } else {
            out.timedOut = Clock::now() >= deadline;
        }
        // A late answer must not be taken for the next one's.
        t_connections.drop(pid);
        if (out.timedOut || !reused || received || !processAlive(pid)) return false;
    }
    return false;
}

LResult sendToProcess(ThreadQueue& me, int pid, int tid, const Request& r)
{
    FrameHead head = request(r.kind == Incoming::Hook ? kHook : kSend, r.hwnd, r.message, tid, r.wParam, r.lParam);
    head.code = r.code;
    Answer answer;
    if (!exchange(pid, head, r.payload, &me, answer, r.timeoutMs))
        return failRequest(answer.timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return finish(r, true, answer.head.result, answer.head.error, answer.payload);
}

LResult request(ThreadQueue& me, int pid, int tid, const Request& r)
{
    if (pid != ::getpid()) return sendToProcess(me, pid, tid, r);
    auto target = queueOf(tid);
    if (!target) return failRequest(r.kind == Incoming::Hook ? ERROR_INVALID_HOOK_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
    return sendToThread(me, *target, r);
}

// --------------------------------------------------------------- hooks

LResult runHookEntry(Hhook h, const HookEntry& e, int code, WParam wParam, LParam lParam)
{
    Chain chain;
    chain.hooks.emplace_back(h, e);
    t_chains.push_back(&chain);
    LResult r = 0;
    try {
        r = e.proc(code, wParam, lParam);
    } catch (...) {
        trace("hook %#x: exception in the hook procedure", h);
    }
    t_chains.pop_back();
    return r;
}

LResult runChain(int kind, int code, WParam wParam, LParam lParam)
{
    Chain chain;
    const int tid = currentTid();
    {
        std::lock_guard<std::mutex> g(registry().m);
        for (const auto& [h, e] : registry().hooks)
            if (e.kind == kind && e.targetTid == tid) chain.hooks.emplace_back(h, e);
    }
    if (chain.hooks.empty()) return 0;
    std::sort(chain.hooks.begin(), chain.hooks.end(),
              [](const auto& a, const auto& b) { return a.second.order > b.second.order; });
    t_chains.push_back(&chain);
    LResult r = 0;
    try {
        r = chain.hooks.front().second.proc(code, wParam, lParam);
    } catch (...) {
        trace("hook %#x: exception in the hook procedure", chain.hooks.front().first);
    }
    t_chains.pop_back();
    return r;
}

// The global hooks of a kind, most recent first, each run on its thread;
// true as soon as one discards the input.
bool runGlobal(int kind, unsigned message, std::string info)
{
    struct Found {
        Hhook h;
        int pid, tid;
        std::uint64_t order;
    };
    std::vector<Found> found;
    {
        TableLock t;
        if (!t.table()) return false;
        for (unsigned i = 0; i < kHookSlots; ++i) {
            HookSlot& s = t.table()->hooks[i];
            if (s.state != kLive || s.kind != kind || s.targetTid != 0) continue;
            if (!slotAlive(s.pid, s.start)) {
                s.state = kFree;
                continue;
            }
            found.push_back({makeHandle(s.generation, i) | 2u, s.pid, s.tid, s.installed});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.order > b.order; });
    ThreadQueue* me = currentQueue();
    for (const Found& f : found) {
        LResult r = 0;
        if (f.pid == ::getpid() && f.tid == currentTid()) {
            HookEntry e{};
            {
                std::lock_guard<std::mutex> g(registry().m);
                auto it = registry().hooks.find(f.h);
                if (it == registry().hooks.end()) continue;
                e = it->second;
            }
            std::string copy = info;
            r = runHookEntry(f.h, e, HC_ACTION, message, reinterpret_cast<LParam>(copy.data()));
        } else if (me) {
            Request q;
            q.kind = Incoming::Hook;
            q.hwnd = f.h;
            q.message = message;
            q.wParam = message;
            q.code = HC_ACTION;
            q.carry = Carry::Raw;
            q.payload = info;
            r = request(*me, f.pid, f.tid, q);
        }
        if (r) return true;
    }
    return false;
}

template <class T>
std::string bytesOf(const T& v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// --------------------------------------------------------------- bus

// Why a request from another process cannot be handled as it stands: the
// error to answer, 0 when it can. Its message number alone tells what
// payload it must carry; its numbers are never taken for addresses.
int refusal(const FrameHead& head, const std::string& payload)
{
    switch (head.kind) {
    case kSend: {
        if (takesAddress(head.message)) return ERROR_INVALID_PARAMETER;
        const Carry carry = carryOf(head.message);
        return (carry == Carry::None ? payload.empty() : wellFormed(carry, payload)) ? 0 : ERROR_INVALID_PARAMETER;
    }
    case kHook: {
        // Only the global low-level hooks are reached from another process,
        // with the input's description.
        std::lock_guard<std::mutex> g(registry().m);
        auto it = registry().hooks.find(head.hwnd);
        if (it == registry().hooks.end() || it->second.targetTid != 0 ||
            it->second.installerTid != head.targetTid)
            return ERROR_INVALID_HOOK_HANDLE;
        const std::size_t size = it->second.kind == WH_KEYBOARD_LL ? sizeof(KeyboardLLInfo)
                                 : it->second.kind == WH_MOUSE_LL  ? sizeof(MouseLLInfo)
                                                                   : 0;
        return size && payload.size() == size ? 0 : ERROR_INVALID_PARAMETER;
    }
    case kPost:
    case kPostThread:
        if (carryOf(head.message) != Carry::None) return ERROR_MESSAGE_SYNC_ONLY;
        return takesAddress(head.message) || !payload.empty() ? ERROR_INVALID_PARAMETER : 0;
    case kProcess:
        return payload.empty() ? 0 : ERROR_INVALID_PARAMETER;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

void handleFrame(const std::shared_ptr<Connection>& c, const FrameHead& head, std::string payload)
{
    auto refuse = [&](int error) { c->reply(head.seq, 0, error, {}); };
    if (const int error = refusal(head, payload)) {
        trace("bus: request %u for %#x from process %d refused (%d)", head.kind, head.message, c->pid, error);
        return refuse(error);
    }
    switch (head.kind) {
    case kSend:
    case kHook: {
        int tid = head.targetTid;
        if (head.kind == kSend) {
            int pid = 0;
            tid = getWindowThreadProcessId(head.hwnd, &pid);
            if (pid != ::getpid()) tid = 0;
        }
        auto q = tid ? queueOf(tid) : nullptr;
        if (!q) return refuse(head.kind == kSend ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_HOOK_HANDLE);
        auto in = std::make_unique<Incoming>();
        in->kind = head.kind == kSend ? Incoming::Window : Incoming::Hook;
        in->hwnd = head.hwnd;
        in->message = head.message;
        in->wParam = static_cast<WParam>(head.wParam);
        in->lParam = static_cast<LParam>(head.lParam);
        in->code = head.code;
        in->payload = std::move(payload);
        in->senderPid = c->pid;
        in->conn = c;
        in->seq = head.seq;
        {
            std::lock_guard<std::mutex> g(q->m);
            q->sent.push_back(std::move(in));
        }
        q->wake();
        return;
    }
    case kPost:
    case kPostThread: {
        std::shared_ptr<ThreadQueue> q;
        if (head.kind == kPost) {
            int pid = 0;
            const int tid = getWindowThreadProcessId(head.hwnd, &pid);
            if (pid == ::getpid()) q = queueOf(tid);
        } else {
            q = queueOf(head.targetTid);
        }
        if (!q) return refuse(head.kind == kPost ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
        enqueue(*q, makeMsg(head.kind == kPost ? head.hwnd : 0, head.message,
                            static_cast<WParam>(head.wParam), static_cast<LParam>(head.lParam)));
        c->reply(head.seq, 1, 0, {});
        return;
    }
    case kProcess: {
        ProcessHandler handler = nullptr;
        {
            std::lock_guard<std::mutex> g(registry().m);
            auto it = registry().handlers.find(head.message);
            if (it != registry().handlers.end()) handler = it->second;
        }
        if (!handler) return refuse(ERROR_INVALID_THREAD_ID);
        LResult r = 0;
        try {
            r = handler(c->pid, head.message, static_cast<WParam>(head.wParam),
                        static_cast<LParam>(head.lParam));
        } catch (...) {
            trace("process message %#x: exception in the handler", head.message);
        }
        c->reply(head.seq, r, 0, {});
        return;
    }
    default:
        c->reply(head.seq, 0, ERROR_INVALID_PARAMETER, {});
    }
}

void loop()
{
    Bus& b = bus();
    struct Peer {
        std::shared_ptr<Connection> c;
        std::string buf;
    };
    std::map<int, Peer> peers;
    for (;;) {
        std::vector<pollfd> fds{{b.wakeFd, POLLIN, 0}, {b.listenFd, POLLIN, 0}};
        for (const auto& p : peers) fds.push_back({p.first, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents) {
            std::uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(b.wakeFd, &v, sizeof v);
            std::lock_guard<std::mutex> g(b.m);
            if (b.stopping) break;
        }
        if (fds[1].revents) {
            for (;;) {
                const int fd = ::accept4(b.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                ucred cred{};
                socklen_t len = sizeof cred;
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
                    trace("bus: connection of another user refused");
                    ::close(fd);
                    continue;
                }
                auto c = std::make_shared<Connection>();
                c->fd = fd;
                c->pid = cred.pid;
                peers[fd].c = std::move(c);
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Peer& p = peers[fds[i].fd];
            const bool open = readSome(fds[i].fd, p.buf);
            FrameHead head{};
            std::string payload;
            bool bad = false;
            while (takeFrame(p.buf, head, payload, bad)) handleFrame(p.c, head, std::move(payload));
            // The socket closes with the last answer owed on it.
            if (!open || bad) peers.erase(fds[i].fd);
        }
    }
}

}  // namespace

// ------------------------------------------------------ detail parts

namespace detail {

namespace {
std::atomic<std::uint32_t (*)()> g_messageClock{nullptr};
}  // namespace


std::uint32_t tickCount()
{
    if (auto* c = g_messageClock.load()) return c();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

Connection::~Connection()
{
    if (fd >= 0) ::close(fd);
}

void Connection::reply(std::uint64_t seq, LResult result, int error, std::string_view payload)
{
    FrameHead h{};
    h.kind = kReply;
    h.seq = seq;
    h.result = result;
    h.error = error;
    std::lock_guard<std::mutex> g(m);
    writeUntil(fd, frame(h, payload), Clock::now() + std::chrono::milliseconds(kSendTimeoutMs));
}

Incoming::~Incoming()
{
    if (conn && !answered) conn->reply(seq, 0, ERROR_INVALID_WINDOW_HANDLE, {});
    if (local) {
        std::lock_guard<std::mutex> g(local->m);
        if (!local->done) {
            local->done = true;
            local->error = ERROR_INVALID_WINDOW_HANDLE;
            if (!local->abandoned && local->waiterFd >= 0) {
                const std::uint64_t one = 1;
                [[maybe_unused]] ssize_t n = ::write(local->waiterFd, &one, sizeof one);
            }
        }
    }
}

ThreadQueue::ThreadQueue() : eventFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadQueue::~ThreadQueue()
{
    sent.clear();
    if (eventFd >= 0) ::close(eventFd);
}

void ThreadQueue::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(eventFd, &one, sizeof one);
}

ThreadQueue* currentQueue()
{
    if (t_queue.q) return t_queue.q.get();
    if (!busStarted()) return nullptr;
    auto q = std::make_shared<ThreadQueue>();
    q->tid = currentTid();
    {
        std::lock_guard<std::mutex> g(registry().m);
        registry().queues[q->tid] = q;
    }
    t_queue.q = q;
    return q.get();
}

std::shared_ptr<ThreadQueue> queueOf(int tid)
{
    std::lock_guard<std::mutex> g(registry().m);
    auto it = registry().queues.find(tid);
    return it == registry().queues.end() ? nullptr : it->second;
}

bool waitFds(int eventFd, int fd, int timeoutMs, bool& fdReady)
{
    pollfd p[2] = {{eventFd, POLLIN, 0}, {fd, POLLIN, 0}};
    const nfds_t n = fd >= 0 ? 2 : 1;
    const int r = ::poll(p, n, timeoutMs);
    if (r > 0 && p[0].revents) {
        std::uint64_t v;
        [[maybe_unused]] ssize_t got = ::read(eventFd, &v, sizeof v);
    }
    fdReady = r > 0 && n == 2 && p[1].revents != 0;
    return r > 0;
}

void handleSent(ThreadQueue& q)
{
    for (;;) {
        std::unique_ptr<Incoming> in;
        {
            std::lock_guard<std::mutex> g(q.m);
            if (q.sent.empty()) return;
            in = std::move(q.sent.front());
            q.sent.pop_front();
        }
        if (in->local) {
            std::lock_guard<std::mutex> g(in->local->m);
            if (in->local->abandoned) continue;
            in->local->started = true;
        }
        const Carry carry = in->kind == Incoming::Hook ? Carry::Raw : carryOf(in->message);
        std::string storage;
        WParam wParam = in->wParam;
        LParam lParam = in->lParam;
        LResult result = 0;
        int error = 0;
        q.senders.push_back(in->senderPid);
        if (carry != Carry::None && !unpack(carry, in->payload, storage, wParam, lParam)) {
            error = ERROR_INVALID_PARAMETER;
        } else if (in->kind == Incoming::Window) {
            int tid = 0;
            const WindowProc proc = localProc(in->hwnd, &tid);
            if (proc && tid == q.tid && isWindow(in->hwnd)) {
                result = callProc(proc, in->hwnd, in->message, wParam, lParam);
            } else {
                error = ERROR_INVALID_WINDOW_HANDLE;
            }
        } else {
            HookEntry e{};
            bool found = false;
            {
                std::lock_guard<std::mutex> g(registry().m);
                auto it = registry().hooks.find(in->hwnd);
                if (it != registry().hooks.end()) {
                    e = it->second;
                    found = true;
                }
            }
            if (found) {
                result = runHookEntry(in->hwnd, e, in->code, wParam, lParam);
            } else {
                error = ERROR_INVALID_HOOK_HANDLE;
            }
        }
        q.senders.pop_back();
        const std::string reply =
            carry == Carry::None || carry == Carry::Raw ? std::string() : packReply(carry, storage, wParam, result);
        if (in->local) {
            std::lock_guard<std::mutex> g(in->local->m);
            in->local->result = result;
            in->local->error = error;
            in->local->payload = reply;
            in->local->done = true;
            if (!in->local->abandoned) {
                const std::uint64_t one = 1;
                [[maybe_unused]] ssize_t n = ::write(in->local->waiterFd, &one, sizeof one);
            }
        } else if (in->conn) {
            in->conn->reply(in->seq, result, error, reply);
            in->answered = true;
        }
    }
}

bool runInputHooks(Msg& msg)
{
    if (isKey(msg.message)) {
        // The key state moves with the key, whatever the hooks do with it.
        keyEvent(static_cast<int>(msg.wParam), msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN);
        KeyboardLLInfo info{};
        info.vkCode = static_cast<std::uint32_t>(msg.wParam);
        info.scanCode = static_cast<std::uint32_t>((msg.lParam >> 16) & 0xFF);
        info.flags = (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) ? 0x80 : 0;
        info.time = msg.time;
        if (runGlobal(WH_KEYBOARD_LL, msg.message, bytesOf(info))) return true;
        if (runChain(WH_KEYBOARD, HC_ACTION, msg.wParam, msg.lParam)) return true;
    } else if (isMouse(msg.message)) {
        MouseLLInfo info{};
        info.pt = msg.pt;
        info.mouseData = static_cast<std::uint32_t>(msg.wParam >> 16);
        info.time = msg.time;
        if (runGlobal(WH_MOUSE_LL, msg.message, bytesOf(info))) return true;
        MouseHookInfo hook{msg.pt, msg.hwnd, 1, 0};
        if (runChain(WH_MOUSE, HC_ACTION, msg.message, reinterpret_cast<LParam>(&hook))) return true;
    }
    return false;
}

bool busStarted()
{
    Bus& b = bus();
    std::lock_guard<std::mutex> g(b.m);
    if (b.started) return true;
    if (b.failed) {
        setLastError(ERROR_NO_SYSTEM_RESOURCES);
        return false;
    }
    auto fail = [&](const char* why) {
        trace("bus: %s (errno %d)", why, errno);
        if (b.listenFd >= 0) ::close(b.listenFd);
        b.listenFd = -1;
        b.failed = true;
        setLastError(ERROR_NO_SYSTEM_RESOURCES);
        return false;
    };
    {
        TableLock t;
        if (!t.table() || !t.self()) return fail("no window table");
    }
    sockaddr_un addr;
    if (!socketAddress(::getpid(), addr)) return fail("no socket name");
    b.socketFile = runFolder() + "/" + std::to_string(::getpid()) + ".sock";
    ::unlink(b.socketFile.c_str());
    b.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (b.listenFd < 0) return fail("no socket");
    ::fchmod(b.listenFd, 0600);
    if (::bind(b.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("bind");
    ::chmod(b.socketFile.c_str(), 0600);
    if (::listen(b.listenFd, 128) != 0) return fail("listen");
    b.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (b.wakeFd < 0) return fail("eventfd");
    try {
        b.thread = std::thread(loop);
    } catch (...) {
        return fail("thread");
    }
    b.started = true;
    return true;
}

void endOfProcess()
{
    Bus& b = bus();
    std::thread thread;
    {
        std::lock_guard<std::mutex> g(b.m);
        if (b.started) {
            b.stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(b.wakeFd, &one, sizeof one);
            thread = std::move(b.thread);
        }
    }
    if (thread.joinable()) thread.join();
    {
        std::lock_guard<std::mutex> g(b.m);
        if (b.started) {
            ::close(b.listenFd);
            ::unlink(b.socketFile.c_str());
            b.started = false;
            b.failed = true;
        }
    }
    releaseProcessSlots();
    closeTable();
}

}  // namespace detail

void setMessageClock(std::uint32_t (*clock)()) { detail::g_messageClock = clock; }

// ------------------------------------------------------------- public

int getLastError()
{
    return t_lastError;
}

void setLastError(int error)
{
    t_lastError = error;
}

int getCurrentThreadId()
{
    return currentTid();
}

int getCurrentProcessId()
{
    return detail::currentPid();
}

namespace {

// A send; ok tells an answer of 0 from a failure.
LResult send(Hwnd h, unsigned message, WParam wParam, LParam lParam, int timeoutMs, bool& ok)
{
    ok = false;
    ThreadQueue* me = currentQueue();
    if (!me) return 0;
    int pid = 0;
    const int tid = getWindowThreadProcessId(h, &pid);
    if (!tid) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (pid == ::getpid() && tid == me->tid) {
        const WindowProc proc = localProc(h);
        if (!proc) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        me->senders.push_back(pid);
        const LResult r = callProc(proc, h, message, wParam, lParam);
        me->senders.pop_back();
        ok = true;
        return r;
    }
    Request r;
    r.hwnd = h;
    r.message = message;
    r.wParam = wParam;
    r.lParam = lParam;
    r.carry = carryOf(message);
    if (r.carry != Carry::None) pack(r.carry, wParam, lParam, r.payload);
    r.timeoutMs = timeoutMs;
    const LResult result = request(*me, pid, tid, r);
    ok = !t_requestFailed;
    return result;
}

}  // namespace

LResult sendMessage(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    bool ok;
    return send(h, message, wParam, lParam, kSendTimeoutMs, ok);
}

bool sendMessageTimeout(Hwnd h, unsigned message, WParam wParam, LParam lParam, int timeoutMs,
                        LResult* result)
{
    bool ok;
    const LResult r = send(h, message, wParam, lParam, std::clamp(timeoutMs, 0, kSendTimeoutMs), ok);
    if (result) *result = r;
    return ok;
}

namespace {

// Queues a message for a thread (hwnd 0: a thread message): in this process
// directly, in another through its bus. fails is the error of a target
// that is not there.
bool post(int pid, int tid, Hwnd h, unsigned message, WParam wParam, LParam lParam, int fails)
{
    if (carryOf(message) != Carry::None) {
        setLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    if (pid <= 0 || tid <= 0) {
        setLastError(fails);
        return false;
    }
    if (pid == ::getpid()) {
        auto q = queueOf(tid);
        if (!q) {
            setLastError(fails);
            return false;
        }
        enqueue(*q, makeMsg(h, message, wParam, lParam));
        return true;
    }
    if (!busStarted()) return false;
    Answer answer;
    if (!exchange(pid, request(h ? kPost : kPostThread, h, message, tid, wParam, lParam), {}, nullptr, answer) ||
        answer.head.error) {
        setLastError(answer.timedOut ? ERROR_TIMEOUT : fails);
        return false;
    }
    return true;
}

}  // namespace

bool postMessage(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    int pid = 0;
    const int tid = h ? getWindowThreadProcessId(h, &pid) : 0;
    return post(pid, tid, h, message, wParam, lParam, ERROR_INVALID_WINDOW_HANDLE);
}

bool postThreadMessage(int threadId, unsigned message, WParam wParam, LParam lParam)
{
    return post(tgidOf(threadId), threadId, 0, message, wParam, lParam, ERROR_INVALID_THREAD_ID);
}

void postQuitMessage(int exitCode)
{
    ThreadQueue* q = currentQueue();
    if (!q) return;
    {
        std::lock_guard<std::mutex> g(q->m);
        q->quit = true;
        q->quitCode = exitCode;
    }
    q->wake();
}

namespace {

// Takes a message through the hooks; false when there is none.
bool takeHooked(ThreadQueue& q, Msg& msg, Hwnd hwnd, unsigned min, unsigned max, bool remove)
{
    for (;;) {
        handleSent(q);
        if (!take(q, msg, hwnd, min, max, remove)) return false;
        if (remove && runInputHooks(msg)) continue;
        runChain(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LParam>(&msg));
        return true;
    }
}

}  // namespace

int getMessage(Msg& msg, Hwnd hwnd, unsigned min, unsigned max)
{
    ThreadQueue* q = currentQueue();
    if (!q) return -1;
    for (;;) {
        if (takeHooked(*q, msg, hwnd, min, max, true)) return msg.message == WM_QUIT ? 0 : 1;
        setIdle(*q, true);
        bool unused;
        waitFds(q->eventFd, -1, nextTimerMs(*q), unused);
        setIdle(*q, false);
    }
}

bool peekMessage(Msg& msg, Hwnd hwnd, unsigned min, unsigned max, unsigned remove)
{
    ThreadQueue* q = currentQueue();
    return q && takeHooked(*q, msg, hwnd, min, max, (remove & PM_REMOVE) != 0);
}

LResult dispatchMessage(const Msg& msg)
{
    if (msg.message == WM_TIMER && msg.lParam) {
        reinterpret_cast<TimerProc>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, tickCount());
        return 0;
    }
    if (!msg.hwnd) return 0;
    int tid = 0;
    const WindowProc proc = localProc(msg.hwnd, &tid);
    ThreadQueue* q = currentQueue();
    if (!proc || !q || tid != q->tid) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    q->senders.push_back(0);
    const LResult r = callProc(proc, msg.hwnd, msg.message, msg.wParam, msg.lParam);
    q->senders.pop_back();
    return r;
}

bool waitMessage(int timeoutMs)
{
    ThreadQueue* q = currentQueue();
    if (!q) return false;
    const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                        : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        handleSent(*q);
        if (somethingQueued(*q)) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        int wait = nextTimerMs(*q);
        if (deadline != Clock::time_point::max()) {
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
            wait = wait < 0 ? left : std::min(wait, left);
        }
        setIdle(*q, true);
        bool unused;
        waitFds(q->eventFd, -1, wait, unused);
        setIdle(*q, false);
    }
}

int sendingProcessId()
{
    ThreadQueue* q = t_queue.q.get();
    return q && !q->senders.empty() ? q->senders.back() : 0;
}

// -------------------------------------------------------------- timers

unsigned setTimer(Hwnd h, unsigned id, unsigned elapseMs, TimerProc proc)
{
    ThreadQueue* q = currentQueue();
    if (!q) return 0;
    if (h) {
        int tid = 0;
        if (!localProc(h, &tid) || tid != q->tid) {
            setLastError(isWindow(h) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    std::lock_guard<std::mutex> g(q->m);
    if (!h) {
        static std::atomic<unsigned> next{0x7FFF0000};
        id = ++next;
    }
    const auto due = Clock::now() + std::chrono::milliseconds(elapseMs);
    for (Timer& t : q->timers) {
        if (t.hwnd == h && t.id == id) {
            t = Timer{h, id, elapseMs, proc, due};
            return id;
        }
    }
    q->timers.push_back(Timer{h, id, elapseMs, proc, due});
    return id;
}

bool killTimer(Hwnd h, unsigned id)
{
    ThreadQueue* q = currentQueue();
    if (!q) return false;
    std::lock_guard<std::mutex> g(q->m);
    const auto n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == h && t.id == id; });
    return n > 0;
}

// --------------------------------------------------------------- hooks

Hhook setWindowsHookEx(int kind, HookProc proc, int threadId)
{
    const bool lowLevel = kind == WH_KEYBOARD_LL || kind == WH_MOUSE_LL;
    if (!proc || !(lowLevel || kind == WH_KEYBOARD || kind == WH_MOUSE || kind == WH_GETMESSAGE ||
                   kind == WH_MSGFILTER)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ThreadQueue* me = currentQueue();
    if (!me) return 0;
    if (threadId == 0 && !lowLevel) {
        setLastError(ERROR_HOOK_NEEDS_HMOD);
        return 0;
    }
    if (threadId != 0) {
        const int pid = tgidOf(threadId);
        if (pid != ::getpid()) {
            setLastError(pid > 0 ? ERROR_HOOK_NEEDS_HMOD : ERROR_INVALID_THREAD_ID);
            return 0;
        }
    }
    Hhook h = 0;
    std::uint64_t order = 0;
    {
        TableLock t;
        if (!t.table()) return 0;
        Table& tab = *t.table();
        for (unsigned i = 0; i < kHookSlots && !h; ++i) {
            const unsigned idx = (tab.hookCursor + i) % kHookSlots;
            HookSlot& s = tab.hooks[idx];
            if (s.state == kLive && !slotAlive(s.pid, s.start)) s.state = kFree;
            if (s.state != kFree) continue;
            if (s.generation >= kMaxGeneration) {
                s.state = kRetired;
                continue;
            }
            const std::uint16_t generation = static_cast<std::uint16_t>(s.generation + 1);
            s = HookSlot{};
            s.generation = generation;
            s.state = kLive;
            s.kind = kind;
            s.pid = ::getpid();
            s.start = selfStart();
            s.tid = me->tid;
            s.targetTid = threadId;
            s.installed = order = ++tab.serial;
            tab.hookCursor = (idx + 1) % kHookSlots;
            h = makeHandle(generation, idx) | 2u;
        }
        if (!h) {
            setLastError(ERROR_NO_SYSTEM_RESOURCES);
            return 0;
        }
    }
    std::lock_guard<std::mutex> g(registry().m);
    registry().hooks[h] = HookEntry{kind, proc, threadId, me->tid, order};
    return h;
}

bool unhookWindowsHookEx(Hhook h)
{
    {
        std::lock_guard<std::mutex> g(registry().m);
        if (registry().hooks.erase(h) == 0) {
            setLastError(ERROR_INVALID_HOOK_HANDLE);
            return false;
        }
    }
    TableLock t;
    if (t.table()) {
        const unsigned idx = (h >> 2) & 0x3FFF;
        if (idx < kHookSlots) {
            HookSlot& s = t.table()->hooks[idx];
            if (s.state == kLive && s.generation == (h >> 16) && s.pid == ::getpid()) s.state = kFree;
        }
    }
    return true;
}

LResult callNextHookEx(Hhook h, int code, WParam wParam, LParam lParam)
{
    if (t_chains.empty()) return 0;
    Chain& chain = *t_chains.back();
    for (std::size_t i = 0; i + 1 < chain.hooks.size(); ++i) {
        if (chain.hooks[i].first != h) continue;
        const HookEntry& next = chain.hooks[i + 1].second;
        try {
            return next.proc(code, wParam, lParam);
        } catch (...) {
            trace("hook %#x: exception in the hook procedure", chain.hooks[i + 1].first);
            return 0;
        }
    }
    return 0;
}

bool callMsgFilter(Msg& msg, int code)
{
    return currentQueue() && runChain(WH_MSGFILTER, code, 0, reinterpret_cast<LParam>(&msg)) != 0;
}

// ---------------------------------------------------- process messages

bool setProcessMessageHandler(unsigned message, ProcessHandler handler)
{
    if (!busStarted()) return false;
    std::lock_guard<std::mutex> g(registry().m);
    if (handler) {
        registry().handlers[message] = handler;
    } else {
        registry().handlers.erase(message);
    }
    return true;
}

LResult sendProcessMessage(int processId, unsigned message, WParam wParam, LParam lParam)
{
    if (processId == ::getpid()) {
        ProcessHandler handler = nullptr;
        {
            std::lock_guard<std::mutex> g(registry().m);
            auto it = registry().handlers.find(message);
            if (it != registry().handlers.end()) handler = it->second;
        }
        if (!handler) {
            setLastError(ERROR_INVALID_THREAD_ID);
            return 0;
        }
        return handler(processId, message, wParam, lParam);
    }
    ThreadQueue* me = currentQueue();
    if (!me) return 0;
    Answer answer;
    if (!exchange(processId, request(kProcess, 0, message, 0, wParam, lParam), {}, me, answer)) {
        setLastError(answer.timedOut ? ERROR_TIMEOUT : ERROR_INVALID_THREAD_ID);
        return 0;
    }
    if (answer.head.error) {
        setLastError(answer.head.error);
        return 0;
    }
    return answer.head.result;
}

}  // namespace sys
