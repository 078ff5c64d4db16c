// Calls of other threads run on the host's thread (HostThread.h).
#include "platform/cad/HostThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/cad/Editor.h"
#include "platform/cad/HostState.h"
#include "platform/sys/bus.h"

namespace cad {
namespace {

struct Call {
    std::function<void()> fn;
    bool done = false;
    bool ok = false;
};

struct Calls {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Call>> queue;
    // Read without the lock: the editor asks at every LISP evaluation
    // whether calls wait (userBreak), and most of the time none do.
    std::atomic<pid_t> hostTid{0};
    std::atomic<std::size_t> waiting{0};
    sys::Hwnd window = 0;
    bool accepting = false;
    int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

// Never destroyed: a thread may still wait on it while the process ends.
Calls& K()
{
    static Calls* k = new Calls;
    return *k;
}

thread_local int t_context = 0;

pid_t selfTid()
{
    static thread_local const pid_t tid = ::gettid();
    return tid;
}

void drainWake(int fd)
{
    std::uint64_t n;
    while (fd >= 0 && ::read(fd, &n, sizeof n) > 0) {}
}

bool runOne(const std::function<void()>& fn)
{
    ++t_context;
    bool ok = true;
    try {
        fn();
    } catch (...) {
        ok = false;
        printOut("\nErreur : un appel d'un autre fil d'exécution a échoué.\n");
    }
    --t_context;
    return ok;
}

}  // namespace

void setHostThread(bool on, std::uintptr_t window)
{
    Calls& k = K();
    std::lock_guard<std::mutex> g(k.m);
    if (on) {
        k.hostTid = selfTid();
        k.window = static_cast<sys::Hwnd>(window);
        k.accepting = true;
        return;
    }
    k.accepting = false;
    k.hostTid = 0;
    k.window = 0;
    for (auto& c : k.queue) c->done = true;  // dropped, not run
    k.queue.clear();
    k.waiting = 0;
    drainWake(k.wakeFd);
    k.cv.notify_all();
}

bool isHostThread()
{
    const pid_t h = K().hostTid.load();
    return h != 0 && h == selfTid();
}

bool inApplicationContext() { return t_context > 0; }

bool runOnHostThread(const std::function<void()>& fn)
{
    if (!fn) return false;
    if (isHostThread()) return runOne(fn);
    Calls& k = K();
    auto call = std::make_shared<Call>();
    call->fn = fn;
    sys::Hwnd window = 0;
    {
        std::lock_guard<std::mutex> g(k.m);
        if (!k.accepting) return false;
        k.queue.push_back(call);
        ++k.waiting;
        const std::uint64_t one = 1;
        if (k.wakeFd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(k.wakeFd, &one, sizeof one);
        }
        window = k.window;
    }
    // Wakes a host thread that waits for messages.
    if (window) sys::postMessage(window, sys::WM_NULL, 0, 0);
    std::unique_lock<std::mutex> l(k.m);
    k.cv.wait(l, [&] { return call->done; });
    return call->ok;
}

int runHostCalls()
{
    if (!isHostThread()) return 0;
    Calls& k = K();
    // The wake descriptor is written only with a queued call, and drained
    // below once the queue is empty: with nothing queued there is nothing
    // to drain either.
    if (k.waiting.load() == 0) return 0;
    int n = 0;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard<std::mutex> g(k.m);
            if (k.queue.empty()) {
                drainWake(k.wakeFd);
                break;
            }
            call = k.queue.front();
            k.queue.pop_front();
            --k.waiting;
        }
        const bool ok = runOne(call->fn);
        {
            std::lock_guard<std::mutex> g(k.m);
            call->ok = ok;
            call->done = true;
        }
        k.cv.notify_all();
        ++n;
    }
    return n;
}

int hostCallWakeFd() { return K().wakeFd; }

}  // namespace cad
