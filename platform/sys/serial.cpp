/*
 * Opens a terminal device as a raw, exclusively held port and moves bytes through it under
 * deadlines. openSerialPort checks the name, maps it to a host path and returns a heap-allocated
 * SerialPort, which owns the descriptor until closeSerialPort frees both. The descriptor is
 * non-blocking, so the waiting is done by poll, measured against a steady clock. Failures are
 * reported through setLastError, with errno translated by codeOf where a system call set it.
 */
#include "platform/sys/serial.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/sys/bus.h"
#include "platform/sys/paths.h"

namespace sys {

struct SerialPort {
    int fd = -1;
};

namespace {

constexpr int ERROR_GEN_FAILURE = 31;

// EBUSY, which opening a terminal marked with TIOCEXCL gives, counts as refused, like a lack of
// permission. Anything not listed becomes the general device fault.
int codeOf(int e)
{
    switch (e) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    case ENOTTY:
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_GEN_FAILURE;
    }
}

// Strips the colon and the device prefix from its own view only; hostPath still receives the name
// as the caller wrote it.
bool portName(std::string_view name)
{
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    if (name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
    // "COM" and at least one digit.
    if (name.size() < 4) return false;
    const std::string_view com = name.substr(0, 3);
    // Setting bit 0x20 folds ASCII capitals: 'C' (0x43) becomes 'c' (0x63).
    if (!((com[0] | 0x20) == 'c' && (com[1] | 0x20) == 'o' && (com[2] | 0x20) == 'm')) return false;
    for (char c : name.substr(3))
        if (c < '0' || c > '9') return false;
    return true;
}

// A steady clock, so that setting the system time neither stretches nor cuts a deadline.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for input at most ms: 1 ready, 0 time out, -1 fault.
int attend(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms < 0 ? 0 : ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return r;
        // Input is tested first, so bytes still queued are read even when a hang-up or an error is
        // flagged with them. A hang-up alone counts as no input.
        return (p.revents & POLLIN) ? 1 : (p.revents & (POLLERR | POLLNVAL)) ? -1 : 0;
    }
}

}  // namespace

SerialPort* openSerialPort(std::string_view name)
{
    if (!portName(name)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string host = hostPath(name);
    const int fd = ::open(host.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setLastError(codeOf(errno));
        return nullptr;
    }
    // The code is an argument, so codeOf(errno) is evaluated before close can change errno.
    auto echec = [fd](int code) -> SerialPort* {
        ::close(fd);
        setLastError(code);
        return nullptr;
    };
    if (!::isatty(fd)) return echec(ERROR_INVALID_HANDLE);
    // Not shared: our processes meet on the lock, others on TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return echec(ERROR_ACCESS_DENIED);
    ::ioctl(fd, TIOCEXCL);
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return echec(codeOf(errno));
    ::cfmakeraw(&t);
    // cfmakeraw leaves the stop bits, hardware flow control and IXOFF as the last user set them,
    // hence the explicit clearing. CLOCAL then ignores the carrier line and CREAD enables the
    // receiver.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    // With both at zero, read returns at once with what is queued; the waiting is left to
    // attend().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return echec(codeOf(errno));
    int lignes = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lignes);  // a pseudo-terminal has no modem lines
    // Allocated last, so that the failure paths above have only the descriptor to release.
    auto* p = new SerialPort;
    p->fd = fd;
    return p;
}

bool closeSerialPort(SerialPort* port)
{
    if (!port) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    ::close(port->fd);
    delete port;
    return true;
}

bool purgeSerialPort(SerialPort* port)
{
    if (!port) {
        setLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (::tcflush(port->fd, TCIOFLUSH) == 0) return true;
    setLastError(codeOf(errno));
    return false;
}

int readSerialPort(SerialPort* port, char* buf, int size, int intervalMs, int totalMs)
{
    if (!port || !buf || size < 0) {
        setLastError(port ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    const std::int64_t fin = nowMs() + totalMs;
    int n = 0;
    while (n < size) {
        const std::int64_t reste = fin - nowMs();
        // The total also caps the waits between bytes. With 50 and 1000 ms, 4 bytes arriving at
        // 200 ms are followed by a wait of min(50, 800) = 50 ms; if nothing more comes, 4 is
        // returned.
        const int attente = n == 0 ? static_cast<int>(reste) : static_cast<int>(std::min<std::int64_t>(intervalMs, reste));
        if (attente <= 0) break;
        const int pret = attend(port->fd, attente);
        if (pret < 0) {
            setLastError(ERROR_GEN_FAILURE);
            return -1;
        }
        if (pret == 0) break;
        const ssize_t r = ::read(port->fd, buf + n, static_cast<size_t>(size - n));
        if (r < 0) {
            // Neither is a fault: the loop waits again, and fin stays the same, so retries do not
            // extend the total.
            if (errno == EINTR || errno == EAGAIN) continue;
            // The other end of a pseudo-terminal went away: nothing more comes.
            if (errno == EIO) break;
            setLastError(codeOf(errno));
            return -1;
        }
        if (r == 0) break;
        n += static_cast<int>(r);
    }
    return n;
}

int writeSerialPort(SerialPort* port, const char* data, int size, int totalMs)
{
    if (!port || !data || size < 0) {
        setLastError(port ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return -1;
    }
    const std::int64_t fin = nowMs() + totalMs;
    int n = 0;
    while (n < size) {
        // Writes before looking at the clock, so even a totalMs of 0 sends what the device accepts
        // at once.
        const ssize_t w = ::write(port->fd, data + n, static_cast<size_t>(size - n));
        if (w > 0) {
            n += static_cast<int>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) {
            setLastError(codeOf(errno));
            return -1;
        }
        // Reached only when the device took nothing; as long as bytes are accepted the deadline is
        // not consulted.
        const std::int64_t reste = fin - nowMs();
        if (reste <= 0) break;
        // The result of poll is not needed: ready, timed out or interrupted, the loop tries the
        // write again and, if that fails to progress, meets the deadline test.
        pollfd p{port->fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(reste));
    }
    return n;
}

}  // namespace sys
