#include "platform/net/sockets.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/sys/ini.h"
#include "platform/sys/screen.h"

namespace net {

namespace {

thread_local int t_lastError = 0;

using Clock = std::chrono::steady_clock;

// Handles are numbers of our own, so that a stale one never reaches the
// descriptor that the system may have given to another file since.
std::mutex g_lock;
std::unordered_map<Socket, int> g_sockets;
Socket g_next = 0x1000;

int platformCode(int e)
{
    switch (e) {
    case EINTR: return WSAEINTR;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

bool fail(int code)
{
    t_lastError = code;
    return false;
}

bool failErrno()
{
    return fail(platformCode(errno));
}

// The descriptor of a live handle, or -1 with WSAENOTSOCK.
int descriptor(Socket s)
{
    std::lock_guard<std::mutex> g(g_lock);
    const auto it = g_sockets.find(s);
    if (it == g_sockets.end()) {
        t_lastError = WSAENOTSOCK;
        return -1;
    }
    return it->second;
}

Clock::time_point deadline(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : defaultTimeout());
}

// Waits until fd is ready for events or the deadline passes: true when
// ready (or in error, which the next call reports), false with WSAETIMEDOUT.
bool waitFor(int fd, short events, Clock::time_point end)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() < 0) return fail(WSAETIMEDOUT);
        pollfd p{fd, events, 0};
        // Rounded up, so that the wait never ends early.
        const int r = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return failErrno();
    }
}

}  // namespace

int lastError()
{
    return t_lastError;
}

void setLastError(int code)
{
    t_lastError = code;
}

int defaultTimeout()
try {
    constexpr int kDefault = 120000;
    const auto v = sys::profileValue(sys::platformIni(), "NET", "Timeout");
    int ms = 0;
    if (!v || std::from_chars(v->data(), v->data() + v->size(), ms).ec != std::errc() || ms < 1)
        return kDefault;
    return ms;
} catch (...) {
    return 120000;  // no memory to read the setting: the default
}

Deadline::Deadline(int timeoutMs) : end_(deadline(timeoutMs)) {}

int Deadline::left() const
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (ms <= 0) {
        t_lastError = WSAETIMEDOUT;
        return 0;
    }
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

bool resolve(std::string_view host, std::uint32_t& address)
try {
    const std::string name(host);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int r = name.empty() ? EAI_NONAME : ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (r == 0 && list) {
        address = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
        ::freeaddrinfo(list);
        return true;
    }
    if (list) ::freeaddrinfo(list);
    in_addr a{};
    if (::inet_pton(AF_INET, name.c_str(), &a) == 1) {
        address = ntohl(a.s_addr);
        return true;
    }
    return fail(r == EAI_AGAIN ? WSATRY_AGAIN : r == EAI_FAIL ? WSANO_RECOVERY : WSAHOST_NOT_FOUND);
} catch (...) {
    return fail(WSAENOBUFS);
}

Socket openStream()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        failErrno();
        return INVALID_SOCKET;
    }
    try {
        std::lock_guard<std::mutex> g(g_lock);
        const Socket s = g_next++;
        g_sockets.emplace(s, fd);
        return s;
    } catch (...) {
        ::close(fd);
        fail(WSAENOBUFS);
        return INVALID_SOCKET;
    }
}

bool connect(Socket s, std::uint32_t address, int port, int timeoutMs)
{
    const int fd = descriptor(s);
    if (fd < 0) return false;
    if (port < 1 || port > 65535) return fail(WSAEINVAL);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(address);
    const auto end = deadline(timeoutMs);
    // Non-blocking for the time of the connection, so that it can be bounded.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return failErrno();
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    if (!ok && (errno == EINPROGRESS || errno == EINTR)) {
        ok = waitFor(fd, POLLOUT, end);
        int err = 0;
        socklen_t len = sizeof err;
        if (ok && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (ok && err != 0) ok = fail(platformCode(err));
    } else if (!ok) {
        failErrno();
    }
    const int e = t_lastError;
    ::fcntl(fd, F_SETFL, flags);
    t_lastError = e;
    return ok;
}

int send(Socket s, const void* data, int length, int timeoutMs)
{
    const int fd = descriptor(s);
    if (fd < 0) return -1;
    if (length < 0 || (length > 0 && !data)) {
        fail(WSAEFAULT);
        return -1;
    }
    const auto end = deadline(timeoutMs);
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    while (sent < length) {
        if (!waitFor(fd, POLLOUT, end)) break;
        const ssize_t n = ::send(fd, p + sent, static_cast<size_t>(length - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            failErrno();
            break;
        }
        sent += static_cast<int>(n);
    }
    return sent > 0 || length == 0 ? sent : -1;
}

int receive(Socket s, void* buffer, int size, int timeoutMs)
{
    const int fd = descriptor(s);
    if (fd < 0) return -1;
    if (size < 1 || !buffer) {
        fail(WSAEFAULT);
        return -1;
    }
    const auto end = deadline(timeoutMs);
    for (;;) {
        if (!waitFor(fd, POLLIN, end)) return -1;
        const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EAGAIN && errno != EINTR) {
            failErrno();
            return -1;
        }
    }
}

bool shutdown(Socket s, Shut how)
{
    const int fd = descriptor(s);
    if (fd < 0) return false;
    const int h = how == Shut::Receive ? SHUT_RD : how == Shut::Send ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(fd, h) == 0 || failErrno();
}

bool close(Socket s)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> g(g_lock);
        const auto it = g_sockets.find(s);
        if (it == g_sockets.end()) return fail(WSAENOTSOCK);
        fd = it->second;
        g_sockets.erase(it);
    }
    // The descriptor is released even when close reports an error.
    return ::close(fd) == 0 || failErrno();
}

}  // namespace net
