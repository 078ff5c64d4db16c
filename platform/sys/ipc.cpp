#include "platform/sys/ipc.h"

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/sys/internal.h"
#include "platform/sys/paths.h"

namespace sys {

namespace {

// A process attached to a block: its id and its start time, so that a
// recycled id is not taken for the process that attached.
struct Attacher {
    long pid = 0;
    unsigned long long start = 0;
    bool operator==(const Attacher&) const = default;
};

const Attacher& self()
{
    static thread_local Attacher me;
    const long pid = static_cast<long>(::getpid());
    if (me.pid != pid) {  // first use, or a forked child
        me.pid = pid;
        detail::processStart(pid, me.start);
    }
    return me;
}

// File under the root listing the processes attached to a block. Names keep
// the characters that are safe in a file name; the others are escaped.
std::string attachFile(std::string_view name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string file = "run/shm.";
    for (unsigned char c : name) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '.' || c == '_' || c == '-') {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 15];
        }
    }
    return detail::rootFile(file + ".pids");
}

// The live attachers listed in the file; false when it cannot be read.
bool readAttachers(const std::string& file, std::vector<Attacher>& out)
{
    out.clear();
    std::string text;
    if (!detail::readAllHost(file, text)) return errno == ENOENT;
    const char* p = text.c_str();
    for (;;) {
        char* end = nullptr;
        const long pid = std::strtol(p, &end, 10);
        if (end == p) break;
        p = end;
        const unsigned long long start = std::strtoull(p, &end, 10);
        if (end == p) break;
        p = end;
        unsigned long long now = 0;
        if (pid > 0 && detail::processStart(pid, now) && now == start) out.push_back({pid, start});
    }
    return true;
}

// Rewrites the list (removes the file when it is empty); all or nothing.
// The temporaries "<list>.<pid>.tmp" that writers killed meanwhile left
// beside it go first.
bool writeAttachers(const std::string& file, const std::vector<Attacher>& list)
{
    const size_t slash = file.rfind('/');
    const int dir = ::open(file.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        detail::reclaimTemporaries(dir, file.substr(slash + 1), "");
        ::close(dir);
    }
    if (list.empty()) return detail::sc::unlink(file.c_str()) == 0 || errno == ENOENT;
    std::string text;
    for (const Attacher& a : list)
        text += std::to_string(a.pid) + " " + std::to_string(a.start) + "\n";
    const std::string temp = file + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = detail::sc::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool written = detail::writeAll(fd, text.data(), text.size());
    if (detail::sc::close(fd) != 0 || !written ||
        detail::sc::rename(temp.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return false;
    }
    return true;
}

void removeOne(std::vector<Attacher>& list, const Attacher& a)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == a) {
            list.erase(it);
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- memory

SharedMemory::~SharedMemory()
{
    close();
}

bool SharedMemory::open(std::string_view name, std::size_t size)
{
    return open(name, size, nullptr);
}

bool SharedMemory::open(std::string_view name, std::size_t size,
                        const std::function<void(void*)>& initialise)
{
    close();
    if (size == 0 || name.empty()) {
        errno = EINVAL;
        return false;
    }
    const std::string object = objectName(name);
    const std::string file = attachFile(name);
    detail::FileLock lock(file);
    if (!lock.locked()) return false;
    std::vector<Attacher> list;
    if (!readAttachers(file, list)) return false;

    bool create = list.empty();
    int fd = -1;
    if (!create) {
        fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno != ENOENT) return false;
        create = fd < 0;  // removed behind the attachers' back
    }
    if (create) {
        // A block without a live attacher is stale: start afresh.
        ::shm_unlink(object.c_str());
        fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
    }
    auto fail = [&](void* mapped) {
        const int e = errno;
        if (mapped) ::munmap(mapped, size);
        if (fd >= 0) ::close(fd);
        if (create) ::shm_unlink(object.c_str());
        errno = e;
        return false;
    };
    struct stat st;
    if (detail::sc::fstat(fd, &st) != 0) return fail(nullptr);
    if (static_cast<std::size_t>(st.st_size) < size &&
        detail::sc::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return fail(nullptr);
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return fail(nullptr);
    ::close(fd);
    fd = -1;
    if (create && initialise) {
        try {
            initialise(p);
        } catch (...) {
            fail(p);
            throw;
        }
    }
    list.push_back(self());
    if (!writeAttachers(file, list)) return fail(p);

    name_ = name;
    data_ = p;
    size_ = size;
    created_ = create;
    return true;
}

int SharedMemory::attachedProcesses() const
{
    if (!data_) return -1;
    const std::string file = attachFile(name_);
    detail::FileLock lock(file);
    std::vector<Attacher> list;
    if (!lock.locked() || !readAttachers(file, list)) return -1;
    std::vector<long> pids;
    for (const Attacher& a : list)
        if (std::find(pids.begin(), pids.end(), a.pid) == pids.end()) pids.push_back(a.pid);
    return static_cast<int>(pids.size());
}

void SharedMemory::close()
{
    if (!data_) return;
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
    created_ = false;
    const std::string file = attachFile(name_);
    detail::FileLock lock(file);
    std::vector<Attacher> list;
    if (!lock.locked() || !readAttachers(file, list)) {
        // Our line stays until this process ends; the next attach prunes it.
        detail::trace("shared memory %s: attach list not updated", name_.c_str());
        return;
    }
    removeOne(list, self());
    if (list.empty()) ::shm_unlink(objectName(name_).c_str());
    if (!writeAttachers(file, list))
        detail::trace("shared memory %s: attach list not written", name_.c_str());
}

// ----------------------------------------------------------------- mutex

namespace detail {

namespace {
std::atomic<int> g_pid{0};
thread_local int t_tid = 0;

// A fork's child has one thread, the one running this: its ids change.
void forgetIds()
{
    g_pid.store(0, std::memory_order_relaxed);
    t_tid = 0;
}

void watchForks()
{
    static const bool once = (::pthread_atfork(nullptr, nullptr, forgetIds), true);
    (void)once;
}
}  // namespace

int currentPid()
{
    int pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        watchForks();
        pid = static_cast<int>(::getpid());
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

int currentTid()
{
    if (t_tid == 0) {
        watchForks();
        t_tid = static_cast<int>(::gettid());
    }
    return t_tid;
}

}  // namespace detail

namespace {

constexpr std::uint32_t kMutexMagic = 0x5854554d;  // "MUTX"
constexpr std::uint32_t kEventMagic = 0x544e5645;  // "EVNT"

struct MutexBlock {
    std::uint32_t magic;
    std::int32_t owner;  // thread id of the holder, 0 when free
    pthread_mutex_t mutex;
};

int threadId()
{
    return detail::currentTid();
}

MutexBlock* mutexOf(const SharedMemory& block)
{
    return static_cast<MutexBlock*>(block.data());
}

}  // namespace

NamedMutex::~NamedMutex()
{
    close();
}

bool NamedMutex::open(std::string_view name)
{
    close();
    const bool ok = block_.open("mutex." + std::string(name), sizeof(MutexBlock), [](void* p) {
        auto* b = static_cast<MutexBlock*>(p);
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        // Robust: a dead holder releases it. Error-checking: a second lock
        // by the holder fails instead of hanging.
        const bool made = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
                          pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
                          pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
                          pthread_mutex_init(&b->mutex, &attr) == 0;
        pthread_mutexattr_destroy(&attr);
        if (made) b->magic = kMutexMagic;
    });
    if (ok && mutexOf(block_)->magic != kMutexMagic) {
        block_.close();
        errno = EINVAL;
        return false;
    }
    return ok;
}

void NamedMutex::close()
{
    // A held mutex stays on the thread's robust list: release it before its
    // memory goes away.
    if (MutexBlock* b = mutexOf(block_); b && b->owner == threadId()) unlock();
    block_.close();
}

WaitResult NamedMutex::lock(int timeoutMs)
{
    MutexBlock* b = mutexOf(block_);
    if (!b) return WaitResult::Failed;
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(&b->mutex);
    } else {
        // The timed lock takes a deadline on the real-time clock; a deadline
        // already passed only tries (and still reports a second lock by the
        // holder, which a plain try would not).
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_timedlock(&b->mutex, &deadline);
    }
    switch (rc) {
    case 0:
        b->owner = threadId();
        return WaitResult::Acquired;
    case EOWNERDEAD:
        pthread_mutex_consistent(&b->mutex);
        b->owner = threadId();
        return WaitResult::Abandoned;
    case EBUSY:
    case ETIMEDOUT:
        return WaitResult::Timeout;
    default:
        return WaitResult::Failed;
    }
}

bool NamedMutex::unlock()
{
    MutexBlock* b = mutexOf(block_);
    if (!b || b->owner != threadId()) return false;
    b->owner = 0;
    if (pthread_mutex_unlock(&b->mutex) == 0) return true;
    b->owner = threadId();
    return false;
}

// ----------------------------------------------------------------- event

// The event is a state word and a sequence word waited on with a futex:
// unlike a process-shared condition variable, a waiter killed in the middle
// of a wait leaves no count behind that could block the next signal.
namespace {

struct EventBlock {
    std::uint32_t magic;
    std::uint32_t manual;
    std::uint32_t state;  // 1 set, 0 reset
    std::uint32_t seq;    // raised at each set; waiters sleep on it
};

using Word = std::atomic_ref<std::uint32_t>;

EventBlock* eventOf(const SharedMemory& block)
{
    return static_cast<EventBlock*>(block.data());
}

// Takes the event when it is set (resetting an automatic one).
bool take(EventBlock* e)
{
    Word state(e->state);
    if (e->manual) return state.load(std::memory_order_acquire) == 1;
    std::uint32_t expected = 1;
    return state.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

}  // namespace

NamedEvent::~NamedEvent()
{
    close();
}

bool NamedEvent::open(std::string_view name, bool manualReset, bool initiallySet)
{
    close();
    const bool ok = block_.open("event." + std::string(name), sizeof(EventBlock), [&](void* p) {
        auto* e = static_cast<EventBlock*>(p);
        e->manual = manualReset ? 1 : 0;
        e->state = initiallySet ? 1 : 0;
        e->magic = kEventMagic;
    });
    if (ok && eventOf(block_)->magic != kEventMagic) {
        block_.close();
        errno = EINVAL;
        return false;
    }
    return ok;
}

void NamedEvent::close()
{
    block_.close();
}

bool NamedEvent::set()
{
    EventBlock* e = eventOf(block_);
    if (!e) return false;
    Word(e->state).store(1, std::memory_order_release);
    Word(e->seq).fetch_add(1, std::memory_order_acq_rel);
    ::syscall(SYS_futex, &e->seq, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    return true;
}

bool NamedEvent::reset()
{
    EventBlock* e = eventOf(block_);
    if (!e) return false;
    Word(e->state).store(0, std::memory_order_release);
    return true;
}

bool NamedEvent::wait(int timeoutMs)
{
    EventBlock* e = eventOf(block_);
    if (!e) return false;
    timespec deadline{};
    if (timeoutMs > 0) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    for (;;) {
        // The sequence is read before the state, so a set between the two
        // makes the futex wait return at once.
        const std::uint32_t seq = Word(e->seq).load(std::memory_order_acquire);
        if (take(e)) return true;
        if (timeoutMs == 0) return false;
        // FUTEX_WAIT_BITSET takes an absolute deadline on the monotonic clock.
        const long rc = ::syscall(SYS_futex, &e->seq, FUTEX_WAIT_BITSET, seq,
                                  timeoutMs < 0 ? nullptr : &deadline, nullptr,
                                  FUTEX_BITSET_MATCH_ANY);
        if (rc != 0 && errno == ETIMEDOUT) return take(e);
    }
}

namespace detail {

// Start time of a live process (clock ticks since boot), or false when the
// process is gone or a zombie.
bool processStart(long pid, unsigned long long& start)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    // The command name may hold blanks and parentheses: fields follow the
    // last ')'. Field 3 is the state, field 22 the start time.
    const char* p = std::strrchr(buf, ')');
    if (!p) return false;
    char state = 0;
    unsigned long long value = 0;
    int field = 2;
    for (const char* tok = p + 1; *tok;) {
        while (*tok == ' ') ++tok;
        if (!*tok) break;
        ++field;
        if (field == 3) state = *tok;
        if (field == 22) {
            value = std::strtoull(tok, nullptr, 10);
            break;
        }
        while (*tok && *tok != ' ') ++tok;
    }
    if (field != 22 || state == 'Z' || state == 'X' || state == 'x') return false;
    start = value;
    return true;
}

}  // namespace detail

}  // namespace sys
