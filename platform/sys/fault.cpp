#include "platform/sys/fault.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/sys/internal.h"

namespace sys {

namespace {
std::atomic<int> g_count{0};
std::atomic<int> g_failAt{0};
std::atomic<bool> g_persistent{false};
std::atomic<bool> g_fired{false};
std::atomic<int> g_error{0};
std::atomic<bool> g_kill{false};

// True when this call is to fail; errno is then set.
bool injected()
{
    const int at = g_failAt.load(std::memory_order_relaxed);
    if (at <= 0) return false;
    const int n = ++g_count;
    if (n == at && g_kill) ::kill(::getpid(), SIGKILL);
    if (n == at || (g_persistent && n > at)) {
        g_fired = true;
        errno = g_error;
        return true;
    }
    return false;
}

void arm(int n, int error, bool persistent, bool kill = false)
{
    g_kill = kill;
    g_count = 0;
    g_error = error;
    g_persistent = persistent;
    g_fired = false;
    g_failAt = n;
}
}  // namespace

namespace fault {
void failCall(int n, int error) { arm(n, error, false); }
void failFrom(int n, int error) { arm(n, error, true); }
void killAt(int n) { arm(n, 0, false, true); }
bool clear()
{
    const bool fired = g_fired;
    g_failAt = 0;
    g_kill = false;
    g_count = 0;
    g_fired = false;
    return fired;
}
int calls() { return g_count; }
}  // namespace fault

namespace detail::sc {
int open(const char* path, int flags, mode_t mode)
{
    return injected() ? -1 : ::open(path, flags | O_CLOEXEC, mode);
}
ssize_t read(int fd, void* buf, size_t n) { return injected() ? -1 : ::read(fd, buf, n); }
ssize_t write(int fd, const void* buf, size_t n) { return injected() ? -1 : ::write(fd, buf, n); }
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    return injected() ? -1 : ::pwrite(fd, buf, n, offset);
}
int fsync(int fd) { return injected() ? -1 : ::fsync(fd); }
int close(int fd)
{
    if (injected()) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return ::close(fd);
}
int rename(const char* from, const char* to) { return injected() ? -1 : ::rename(from, to); }
int unlink(const char* path) { return injected() ? -1 : ::unlink(path); }
int mkdir(const char* path, mode_t mode) { return injected() ? -1 : ::mkdir(path, mode); }
int rmdir(const char* path) { return injected() ? -1 : ::rmdir(path); }
int fchmod(int fd, mode_t mode) { return injected() ? -1 : ::fchmod(fd, mode); }
int fstat(int fd, struct stat* st) { return injected() ? -1 : ::fstat(fd, st); }
int flock(int fd, int op) { return injected() ? -1 : ::flock(fd, op); }
int ftruncate(int fd, off_t len) { return injected() ? -1 : ::ftruncate(fd, len); }
int link(const char* from, const char* to) { return injected() ? -1 : ::link(from, to); }
int openat(int dirfd, const char* path, int flags, mode_t mode)
{
    return injected() ? -1 : ::openat(dirfd, path, flags | O_CLOEXEC, mode);
}
int mkdirat(int dirfd, const char* path, mode_t mode)
{
    return injected() ? -1 : ::mkdirat(dirfd, path, mode);
}
int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    return injected() ? -1 : ::renameat(fromDir, from, toDir, to);
}
ssize_t flistxattr(int fd, char* list, size_t size)
{
    return injected() ? -1 : ::flistxattr(fd, list, size);
}
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size)
{
    return injected() ? -1 : ::fgetxattr(fd, name, value, size);
}
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    return injected() ? -1 : ::fsetxattr(fd, name, value, size, flags);
}
}  // namespace detail::sc

}  // namespace sys
