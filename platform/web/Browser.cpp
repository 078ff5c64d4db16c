/*
 * Runs a shared headless Chromium and exchanges JSON messages with it over two pipes. A call
 * registers a Slot under its id, writes the request and waits; the answer fills the Slot, while
 * events are queued on the Sink of the thread that owns their session. One thread at a time, the
 * leader, reads the reply pipe: a waiting call when there is one, otherwise the background reader.
 * Page handlers run on their own thread through drainSink(), during a wait or from a wake message.
 * m_ guards slots and routes, leadM_ the turn to read, writeM_ the command pipe.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sys/bus.h"
#include "platform/sys/env.h"
#include "platform/sys/paths.h"
#include "platform/web/Internal.h"

extern char** environ;

namespace web::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kWakeMessage = sys::WM_APP + 0x3F01;
constexpr const char* kSinkClass = "TavikWebSink";

std::mutex g_browserM;
std::shared_ptr<Browser> g_browser;

std::mutex g_sinksM;
// The sinks are owned by their threads, so this map holds weak references and does not keep one
// alive after its thread.
std::map<int, std::weak_ptr<Sink>> g_sinks;

// A browser that died closes its end of the command pipe; writing then must
// fail with EPIPE instead of killing the whole program with SIGPIPE. The
// signal is held back for this thread only and a pending one is consumed.
ssize_t writePipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // A SIGPIPE that was already pending is not from this write and must be left for whoever
    // expects it.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t n;
    do n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE && !wasPending) {
        // A zero timeout makes this a poll: it takes the pending signal or gives up at once, and
        // repeats only when interrupted.
        const timespec zero{0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    // Restoring the mask comes last; before the signal is consumed it would be delivered and end
    // the program.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return n;
}

sys::LResult sinkProc(sys::Hwnd h, unsigned message, sys::WParam w, sys::LParam l)
{
    if (message == kWakeMessage) {
        drainSink();
        return 0;
    }
    return sys::defWindowProc(h, message, w, l);
}

void wake(Sink& s)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(s.m);
        // A thread waiting on the browser is woken by the condition; one in
        // its message loop by a message of the bus.
        if (!s.posted && s.waiting == 0) {
            // The flag stays set until drainSink() clears it, so a burst of events costs one
            // message on the bus.
            s.posted = true;
            post = true;
        }
    }
    s.cv.notify_all();
    if (post && s.hwnd) sys::postMessage(s.hwnd, kWakeMessage, 0, 0);
}

std::string rootFolder()
{
    return sys::rootHostPath();
}

// Profiles of processes that ended without removing theirs.
void removeStaleProfiles(const std::string& webFolder)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(webFolder, ec)) {
        const std::string name = e.path().filename().string();
        const int pid = std::atoi(name.c_str());
        if (pid > 0 && std::to_string(pid) == name && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(e.path(), ec);
    }
}

std::string chromiumPath()
{
    for (const char* p : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"})
        if (::access(p, X_OK) == 0) return p;
    // An empty path makes start() fail, and get() then returns null.
    return {};
}

void shutdownAtExit()
{
    std::shared_ptr<Browser> b;
    {
        // The pointer is moved out under the lock and released after it, because the destructor
        // may wait seconds for the browser to end.
        std::lock_guard<std::mutex> lock(g_browserM);
        b = std::move(g_browser);
    }
    b.reset();
}

}  // namespace

// ------------------------------------------------------------------ sinks

std::shared_ptr<Sink> threadSink()
{
    // Each thread gets its sink at first use. The window is created on that same thread, so wake
    // messages posted to it arrive in the right message loop.
    thread_local std::shared_ptr<Sink> sink;
    if (sink) return sink;
    static std::once_flag once;
    std::call_once(once, [] { sys::registerClass(kSinkClass, sinkProc); });
    sink = std::make_shared<Sink>();
    sink->thread = sys::getCurrentThreadId();
    sink->hwnd = sys::createWindow(kSinkClass, "", sys::WS_POPUP, sys::Rect{0, 0, 0, 0});
    std::lock_guard<std::mutex> lock(g_sinksM);
    g_sinks[sink->thread] = sink;
    return sink;
}

bool drainSink()
{
    const std::shared_ptr<Sink> s = threadSink();
    bool any = false;
    for (;;) {
        std::pair<std::string, json> item;
        {
            std::lock_guard<std::mutex> lock(s->m);
            // Cleared under the same lock as the test for an empty queue: an event queued after
            // this look finds the flag down and posts a new wake message.
            s->posted = false;
            if (s->queue.empty()) break;
            // One item is taken at a time and handled without the lock, since a handler may call
            // the browser and drain this same queue again.
            item = std::move(s->queue.front());
            s->queue.pop_front();
        }
        any = true;
        auto it = s->sessions.find(item.first);
        if (it == s->sessions.end()) continue;
        // The page is held only weakly by the sink; events for one that is gone are dropped.
        if (std::shared_ptr<PageState> page = it->second.lock()) page->handle(item.first, item.second);
    }
    return any;
}

// ---------------------------------------------------------------- browser

std::shared_ptr<Browser> Browser::current()
{
    std::lock_guard<std::mutex> lock(g_browserM);
    return g_browser;
}

std::shared_ptr<Browser> Browser::get()
{
    // The lock is held until the browser is ready, so two threads asking at once cannot start two.
    std::lock_guard<std::mutex> lock(g_browserM);
    // A browser that died is replaced here; holders of the old pointer keep the dead one and get
    // disconnected errors from it.
    if (g_browser && g_browser->alive()) return g_browser;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(shutdownAtExit);
    }
    std::shared_ptr<Browser> b(new Browser);
    if (!b->start()) return nullptr;
    // New pages are attached paused, so that the bridge is in place before
    // their first script runs.
    if (com::failed(b->call("Target.setAutoAttach",
                            {{"autoAttach", true},
                             {"waitForDebuggerOnStart", true},
                             {"flatten", true},
                             {"filter", json::array({{{"type", "page"}, {"exclude", false}}})}},
                            "", nullptr, 30000)))
        return nullptr;
    // Published only after the attach mode is set; on an earlier return the destructor of b cleans
    // up.
    g_browser = b;
    return b;
}

bool Browser::start()
{
    const std::string chromium = chromiumPath();
    if (chromium.empty()) return false;
    const std::string web = rootFolder() + "/web";
    std::error_code ec;
    std::filesystem::create_directories(web, ec);
    removeStaleProfiles(web);
    profile_ = web + "/" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    std::filesystem::create_directories(profile_, ec);
    if (ec) return false;
    int cmd[2], reply[2];
    if (::pipe2(cmd, O_CLOEXEC) != 0) return false;
    if (::pipe2(reply, O_CLOEXEC) != 0) {
        ::close(cmd[0]);
        ::close(cmd[1]);
        return false;
    }
    cmdFd_ = cmd[1];
    replyFd_ = reply[0];
    // Non-blocking, because readerLoop() empties it without knowing whether anything was written.
    yieldFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (yieldFd_ < 0) return false;
    // The browser is started by the reader thread, which lives as long as
    // it: the browser is told to end when the thread that made it goes.
    std::vector<std::string> args = {chromium,
                                      "--headless",
                                      "--remote-debugging-pipe",
                                      "--disable-gpu",
                                      "--disable-quic",
                                      "--no-first-run",
                                      "--no-default-browser-check",
                                      "--disable-background-networking",
                                      "--disable-component-update",
                                      "--disable-sync",
                                      "--disable-extensions",
                                      "--disable-default-apps",
                                      "--disable-crash-reporter",
                                      "--disable-breakpad",
                                      "--mute-audio",
                                      "--hide-scrollbars",
                                      "--user-data-dir=" + profile_,
                                      "about:blank"};
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0) args.insert(args.begin() + 2, "--no-sandbox");
    std::mutex m;
    std::condition_variable cv;
    int started = 0;  // 1 started, -1 failed
    reader_ = std::thread([this, args, cmdRead = cmd[0], replyWrite = reply[1], &m, &cv, &started] {
        const std::string log = profile_ + "/chromium.log";
        // The argument array and the descriptors are prepared before fork(): in a program with
        // several threads the child may use only async-signal-safe functions until execve().
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent ended before prctl() took effect, its death signal would not come, so
            // the child checks that it still has the same parent.
            if (::getppid() != parent) ::_exit(127);
            // Chromium reads commands on 3 and writes replies on 4. Copies numbered from 10 up
            // keep the two dup2() calls from overwriting each other's source: were replyWrite 3,
            // the first would destroy it.
            const int r = ::fcntl(cmdRead, F_DUPFD, 10), w = ::fcntl(replyWrite, F_DUPFD, 10);
            ::dup2(r, 3);
            ::dup2(w, 4);
            ::dup2(nullFd, 0);
            ::dup2(nullFd, 1);
            ::dup2(logFd >= 0 ? logFd : nullFd, 2);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::close(cmdRead);
        ::close(replyWrite);
        // The child's pipe ends had to be closed on this side as well: with a write end still open
        // here, the reader would not see the end of file when the browser dies.
        if (logFd >= 0) ::close(logFd);
        if (nullFd >= 0) ::close(nullFd);
        {
            std::lock_guard<std::mutex> lock(m);
            pid_ = pid > 0 ? pid : 0;
            started = pid > 0 ? 1 : -1;
        }
        cv.notify_all();
        if (pid > 0) readerLoop();
        else die();
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return started != 0; });
    // Success means that the fork worked. A failing execve() shows later, as the end of the reply
    // pipe, and makes the first call return disconnected.
    return started > 0;
}

Browser::~Browser()
{
    if (alive()) send("Browser.close", json::object(), "", nullptr);
    if (cmdFd_ >= 0) ::close(cmdFd_);  // the browser ends when its pipe closes
    cmdFd_ = -1;
    if (reader_.joinable()) {
        // Bounded: after 3 s the browser and its children are killed.
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!dead_.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The negative pid addresses the process group the child made for itself, so its helper
        // processes go too.
        if (!dead_.load() && pid_ > 0) ::kill(-pid_, SIGKILL);
        if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
        else reader_.join();
    }
    if (pid_ > 0) ::kill(-pid_, SIGKILL);  // what is left of its group
    // The reader polls both descriptors, so they are closed after it has been joined.
    if (replyFd_ >= 0) ::close(replyFd_);
    if (yieldFd_ >= 0) ::close(yieldFd_);
    std::error_code ec;
    if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
}

void Browser::readerLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(leadM_);
            // Calls often follow one another: the pipe is left to them until
            // none has waited for a moment. Nothing wakes this thread but its
            // own clock (and the end), so that a call's way stays short.
            constexpr auto kLinger = std::chrono::milliseconds(5);
            for (;;) {
                if (dead_.load()) return;
                const auto idle = Clock::now() - lastCall_;
                // The background takes over once no call leads or waits and 5 ms have passed since
                // the last one. If that was 2 ms ago, it sleeps another 3.
                if (!leading_.load() && wanting_ == 0 && idle >= kLinger) break;
                const auto wait = leading_.load() || wanting_ > 0 ? kLinger : kLinger - idle;
                leadCv_.wait_for(lock, std::max<Clock::duration>(wait, std::chrono::milliseconds(1)));
            }
            leading_ = true;
            backgroundLeads_ = true;
            std::uint64_t stale;
            // want() writes here only while the background leads, so a value found now is left
            // from an earlier turn and would end this one at once.
            [[maybe_unused]] ssize_t n = ::read(yieldFd_, &stale, sizeof stale);
        }
        bool end = false;
        for (;;) {
            pollfd p[2] = {{yieldFd_, POLLIN, 0}, {replyFd_, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                end = true;
                break;
            }
            if (p[0].revents) break;  // a call reads from now on
            if (p[1].revents && !readSome()) {
                end = true;
                break;
            }
        }
        // The lead is given up before die(), so a waiting call does not depend on this thread's
        // clean-up to go on.
        unlead(nullptr);
        if (end) {
            die();
            return;
        }
    }
}

// Must be called by the leader alone, as buffer_ has no lock of its own. Messages end with a NUL:
// from "A\0B\0C" it dispatches A and B and keeps C until the rest arrives. False means end of file
// or a read error.
bool Browser::readSome()
{
    char chunk[65536];
    ssize_t n;
    do n = ::read(replyFd_, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = buffer_.find('\0', start);
        if (end == std::string::npos) break;
        json message = json::parse(buffer_.begin() + static_cast<std::ptrdiff_t>(start),
                                   buffer_.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        start = end + 1;
        // Text that is not valid JSON is skipped; parse() was told not to throw.
        if (!message.is_discarded()) dispatch(std::move(message));
    }
    buffer_.erase(0, start);
    return true;
}

// Does not block: false means another thread is reading, and the caller waits on its sink instead.
bool Browser::tryLead()
{
    std::lock_guard<std::mutex> lock(leadM_);
    if (leading_.load()) return false;
    leading_ = true;
    backgroundLeads_ = false;
    return true;
}

void Browser::unlead(const Sink* self)
{
    std::vector<std::shared_ptr<Sink>> others;
    {
        std::lock_guard<std::mutex> lock(leadM_);
        leading_ = false;
        backgroundLeads_ = false;
        for (const auto& s : waiters_)
            if (s.get() != self) others.push_back(s);
    }
    // The other calls waiting may read now.
    for (const auto& s : others) {
        { std::lock_guard<std::mutex> lock(s->m); }
        // Taking and releasing the sink's lock just before closes a gap: a waiter has either seen
        // leading_ false or is already asleep, so this notification cannot fall between its test
        // and its sleep.
        s->cv.notify_all();
    }
}

void Browser::want(const std::shared_ptr<Sink>& sink)
{
    std::lock_guard<std::mutex> lock(leadM_);
    ++wanting_;
    waiters_.push_back(sink);
    // The background reader sleeps in poll() without a time limit; this write is what makes it
    // give way to the call.
    if (backgroundLeads_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(yieldFd_, &one, sizeof one);
    }
}

void Browser::unwant(const Sink* sink)
{
    std::lock_guard<std::mutex> lock(leadM_);
    --wanting_;
    // Starts the 5 ms during which the background leaves the pipe to a following call.
    lastCall_ = Clock::now();
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it)
        if (it->get() == sink) {
            // One entry only: a thread whose handler makes a call during a wait is listed twice.
            waiters_.erase(it);
            break;
        }
}

void Browser::die()
{
    // Both the reader and a waiting call can notice the end; the exchange lets the first do the
    // work.
    if (dead_.exchange(true)) return;
    if (pid_ > 0) {
        int status = 0;
        // Reaped here; the rest of its group follows it.
        for (int i = 0; i < 500; ++i) {
            // Polls every 10 ms for at most 5 s, with the group killed after about 3 s if the
            // process has not ended by itself.
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno == ECHILD)) break;
            if (i == 300) ::kill(-pid_, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(-pid_, SIGKILL);
    }
    std::vector<std::shared_ptr<Sink>> wakeUp;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto& [id, slot] : slots_) {
            slot->done = true;
            slot->error = "disconnected";
            if (slot->sink) wakeUp.push_back(slot->sink);
        }
        slots_.clear();
        for (auto& [session, sink] : routes_) {
            if (auto s = sink.lock()) {
                std::lock_guard<std::mutex> l(s->m);
                // Each routed session gets a last event in its own queue, so that its page learns
                // of the end on its own thread.
                s->queue.emplace_back(session, json{{"method", "Inspector.detached"}});
                wakeUp.push_back(s);
            }
        }
        routes_.clear();
    }
    // Done after m_ is released; a sink listed twice is harmless, as its posted flag allows one
    // message.
    for (auto& s : wakeUp) wake(*s);
    { std::lock_guard<std::mutex> lock(leadM_); }
    leadCv_.notify_all();
}

void Browser::dispatch(json&& message)
{
    if (message.contains("id")) {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it = slots_.find(message["id"].get<int>());
            // No slot is registered for a post(), or any longer for a call that timed out; such
            // answers are dropped.
            if (it == slots_.end()) return;
            slot = it->second;
            slots_.erase(it);
            if (message.contains("error")) slot->error = message["error"].value("message", std::string("error"));
            else slot->result = std::move(message["result"]);
            // Set after error or result, so a waiter that sees it finds the answer complete.
            slot->done = true;
        }
        if (slot->sink) wake(*slot->sink);
        return;
    }
    std::string session = message.value("sessionId", std::string());
    const std::string method = message.value("method", std::string());
    std::shared_ptr<Sink> sink;
    if (session.empty()) {
        // Every new page is attached by the browser, paused until told to
        // run: one made by a page goes to its opener's thread; one the
        // suite makes is taken by its Page; any other just runs.
        if (method != "Target.attachedToTarget") return;
        const json& p = message["params"];
        const std::string child = p.value("sessionId", std::string());
        const std::string target = p["targetInfo"].value("targetId", std::string());
        const std::string opener = p["targetInfo"].value("openerId", std::string());
        std::lock_guard<std::mutex> lock(m_);
        // Kept for attachedSession(), through which the Page that asked for this target picks up
        // its session.
        attached_[target] = child;
        auto o = targets_.find(opener);
        if (!opener.empty() && o != targets_.end()) {
            // The event is passed on under the opener's session, since the child has no page yet.
            // Routing the child now keeps its first events from being lost.
            session = o->second;
            auto r = routes_.find(session);
            if (r != routes_.end()) sink = r->second.lock();
            if (sink) routes_[child] = sink;
        }
        if (!sink) {
            if (!opener.empty()) {
                // Written here directly because send() would lock m_ again, which this thread
                // holds.
                json run = {{"id", nextId_++}, {"method", "Runtime.runIfWaitingForDebugger"},
                            {"params", json::object()}, {"sessionId", child}};
                std::string text = run.dump();
                text.push_back('\0');
                std::lock_guard<std::mutex> w(writeM_);
                [[maybe_unused]] ssize_t n = writePipe(cmdFd_, text.data(), text.size());
            }
            return;
        }
    } else {
        std::lock_guard<std::mutex> lock(m_);
        auto it = routes_.find(session);
        if (it == routes_.end()) return;
        sink = it->second.lock();
        // A target attached under a page belongs to the page's thread from
        // its first event on.
        if (sink && method == "Target.attachedToTarget")
            routes_[message["params"].value("sessionId", std::string())] = sink;
    }
    if (!sink) return;
    {
        std::lock_guard<std::mutex> lock(sink->m);
        sink->queue.emplace_back(session, std::move(message));
    }
    wake(*sink);
}

int Browser::send(const std::string& method, const json& params, const std::string& session,
                  const std::shared_ptr<Slot>& slot)
{
    int id;
    {
        std::lock_guard<std::mutex> lock(m_);
        id = nextId_++;
        // Registered before the write: another thread may read the answer before send() returns.
        if (slot) slots_[id] = slot;
    }
    json message = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) message["sessionId"] = session;
    // Invalid UTF-8 is replaced; the default would throw.
    std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    text.push_back('\0');
    // Held for the whole message, so that pieces of two messages do not mix when a write is
    // partial.
    std::lock_guard<std::mutex> lock(writeM_);
    std::size_t done = 0;
    while (done < text.size() && cmdFd_ >= 0) {
        const ssize_t n = writePipe(cmdFd_, text.data() + done, text.size() - done);
        if (n <= 0) return -1;
        done += static_cast<std::size_t>(n);
    }
    return id;
}

void Browser::post(const std::string& method, const json& params, const std::string& session)
{
    if (alive()) send(method, params, session, nullptr);
}

// Blocks the caller, but events for its thread are handled meanwhile, so page handlers can run,
// and make calls of their own, before this returns.
HResult Browser::call(const std::string& method, const json& params, const std::string& session, json* result,
                      int timeoutMs, std::string* error)
{
    if (!alive()) return com::RPC_E_DISCONNECTED;
    auto slot = std::make_shared<Slot>();
    slot->sink = threadSink();
    return await(slot, [&] { return send(method, params, session, slot); }, result, timeoutMs, error);
}

std::shared_ptr<Slot> Browser::start(const std::string& method, const json& params, const std::string& session)
{
    if (!alive()) return nullptr;
    auto slot = std::make_shared<Slot>();
    slot->sink = threadSink();
    slot->id = send(method, params, session, slot);
    if (slot->id < 0) {  // the pipe is gone, as in call()
        std::lock_guard<std::mutex> lock(m_);
        slots_.clear();
        return nullptr;
    }
    return slot;
}

HResult Browser::wait(const std::shared_ptr<Slot>& slot, json* result, int timeoutMs, std::string* error)
{
    // Must run on the thread that called start(): the slot wakes that thread's sink, and
    // drainSink() empties the current thread's.
    if (!slot) return com::RPC_E_DISCONNECTED;
    return await(slot, nullptr, result, timeoutMs, error);
}

HResult Browser::await(const std::shared_ptr<Slot>& slot, const std::function<int()>& sendIt, json* result,
                       int timeoutMs, std::string* error)
{
    Sink& sink = *slot->sink;
    {
        std::lock_guard<std::mutex> lock(sink.m);
        // From here on wake() relies on the condition variable and posts no bus message for this
        // thread.
        ++sink.waiting;
    }
    // Undoes the registration on every way out, including timeout and a failed send.
    struct Unwait {
        Browser& b;
        Sink& s;
        ~Unwait()
        {
            b.unwant(&s);
            bool post = false;
            {
                std::lock_guard<std::mutex> lock(s.m);
                // What came after the last look goes to the message loop.
                if (--s.waiting == 0 && !s.queue.empty() && !s.posted) post = s.posted = true;
            }
            if (post && s.hwnd) sys::postMessage(s.hwnd, kWakeMessage, 0, 0);
        }
    } unwait{*this, sink};
    // Announced before sending, so that the background reader is already giving way when the
    // answer comes.
    want(slot->sink);
    const int id = sendIt ? sendIt() : slot->id;
    if (id < 0) {
        std::lock_guard<std::mutex> lock(m_);
        slots_.clear();
        return com::RPC_E_DISCONNECTED;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Every 10 ms of waiting, the messages sent to this thread.
    const auto sentMessages = [&] {
        sys::Msg msg;
        // Takes wake messages only; they are not needed here because the loop drains the sink
        // itself. Other posted messages stay for the message loop.
        while (sys::peekMessage(msg, sink.hwnd, kWakeMessage, kWakeMessage, sys::PM_REMOVE)) {
        }
    };
    for (;;) {
        // Draining comes before the test, so events queued ahead of the answer are handled before
        // the call returns.
        drainSink();
        if (slot->done) break;
        if (!alive()) {
            // Ended before the answer: the slot may have come too late for
            // the end to fail it.
            std::lock_guard<std::mutex> lock(m_);
            if (!slot->done) {
                slots_.erase(id);
                slot->error = "disconnected";
                slot->done = true;
            }
            // Goes round once more, so that the last events are drained before the error is
            // returned.
            continue;
        }
        const auto now = Clock::now();
        if (now >= end) {
            std::lock_guard<std::mutex> lock(m_);
            // Forgetting the slot makes dispatch() drop a late answer.
            slots_.erase(id);
            return com::E_TIMEOUT;
        }
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
        if (tryLead()) {
            pollfd p{replyFd_, POLLIN, 0};
            // At most 10 ms, so that sent messages are served, and at least 1, so that a remainder
            // below a millisecond does not spin: 30000 gives 10, 0 gives 1.
            const int r = ::poll(&p, 1, std::clamp(left, 1, 10));
            const bool ended = r > 0 && !readSome();
            unlead(&sink);
            if (ended) die();
            if (r == 0) sentMessages();
            continue;
        }
        bool woken;
        {
            std::unique_lock<std::mutex> lock(sink.m);
            // A leader that stepped down is also a reason to wake: this thread then tries to read
            // in its place.
            woken = sink.cv.wait_for(lock, std::chrono::milliseconds(10),
                                     [&] { return !sink.queue.empty() || slot->done || !leading_.load(); });
        }
        if (!woken) sentMessages();
    }
    if (!slot->error.empty()) {
        if (error) *error = slot->error;
        // Only the text set by the end of the browser counts as disconnected; an error answered by
        // Chromium gives E_FAIL, with its message in error.
        return slot->error == "disconnected" ? com::RPC_E_DISCONNECTED : com::E_FAIL;
    }
    if (result) *result = std::move(slot->result);
    return com::S_OK;
}

void Browser::route(const std::string& session, const std::shared_ptr<Sink>& sink, const std::string& targetId)
{
    std::lock_guard<std::mutex> lock(m_);
    routes_[session] = sink;
    // The target id is what a new page names as its opener; this entry leads from it to the
    // opener's session.
    if (!targetId.empty()) targets_[targetId] = session;
}

std::string Browser::attachedSession(const std::string& targetId)
{
    std::lock_guard<std::mutex> lock(m_);
    auto it = attached_.find(targetId);
    if (it == attached_.end()) return {};
    std::string s = it->second;
    // Can be taken once; a second request for the same target gets an empty string.
    attached_.erase(it);
    return s;
}

void Browser::unroute(const std::string& session)
{
    std::lock_guard<std::mutex> lock(m_);
    // The entry in targets_ stays. Pages opened later by that target find no route and are simply
    // told to run.
    routes_.erase(session);
}

}  // namespace web::detail

namespace web {

int browserProcess()
{
    // Uses current(), not get(), so asking for the process does not start a browser; 0 means none
    // is running.
    auto b = detail::Browser::current();
    return b && b->alive() ? b->pid() : 0;
}

}  // namespace web
