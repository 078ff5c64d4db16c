#include "platform/net/sockets.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/sys/screen.h"

namespace net {

namespace {

// Initial-exec: this library is loaded and unloaded with the plug-ins, and
// a dynamic TLS block left by an unloaded library trips the leak checker.
[[gnu::tls_model("initial-exec")]] thread_local int t_lastError = 0;

using Clock = std::chrono::steady_clock;

// Handles are numbers of our own, so that a stale one never reaches the
// descriptor that the system may have given to another file since. Each
// keeps the receive and send bounds last set on its socket (0: none), so
// that a call with the same bound as the one before costs no system call.
struct Entree {
    int fd = -1;
    int recoit = 0;
    int envoie = 0;
};
std::mutex g_lock;
std::unordered_map<Socket, Entree> g_sockets;
Socket g_next = 0x1000;
// Each close and each change of an entry counts here (under g_lock). A
// thread keeps the entry it last looked up, valid while nothing changed
// since: a server's threads, each on its own connection, then share no
// lock for their sends and receives.
std::atomic<std::uint64_t> g_changements{0};
struct Derniere {
    Socket s = INVALID_SOCKET;
    std::uint64_t changements = ~std::uint64_t{0};
    Entree e;
};
[[gnu::tls_model("initial-exec")]] thread_local Derniere t_derniere;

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
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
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

// The entry of a live handle, copied; false with WSAENOTSOCK.
bool entree(Socket s, Entree& e)
{
    const std::uint64_t changements = g_changements.load(std::memory_order_acquire);
    if (t_derniere.s == s && t_derniere.changements == changements) {
        e = t_derniere.e;
        return true;
    }
    std::lock_guard<std::mutex> g(g_lock);
    const auto it = g_sockets.find(s);
    if (it == g_sockets.end()) {
        t_lastError = WSAENOTSOCK;
        return false;
    }
    e = it->second;
    t_derniere = {s, g_changements.load(std::memory_order_relaxed), e};
    return true;
}

// The descriptor of a live handle, or -1 with WSAENOTSOCK.
int descriptor(Socket s)
{
    Entree e;
    return entree(s, e) ? e.fd : -1;
}

// Bounds the socket's blocking receives (option SO_RCVTIMEO) or sends
// (SO_SNDTIMEO) to ms, unless they already are.
bool borne(Socket s, Entree& e, int option, int ms)
{
    int& deja = option == SO_RCVTIMEO ? e.recoit : e.envoie;
    if (deja == ms) return true;
    const timeval t{ms / 1000, (ms % 1000) * 1000};
    if (::setsockopt(e.fd, SOL_SOCKET, option, &t, sizeof t) != 0) return failErrno();
    deja = ms;
    std::lock_guard<std::mutex> g(g_lock);
    const auto it = g_sockets.find(s);
    if (it != g_sockets.end() && it->second.fd == e.fd) {
        it->second = e;
        t_derniere = {s, g_changements.fetch_add(1, std::memory_order_release) + 1, e};
    }
    return true;
}

// The milliseconds left until end, at least 1, or 0 once it has passed.
int reste(Clock::time_point end)
{
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// The [NET] Timeout setting of platform.ini. Asked through defaultTimeout,
// the file is looked at each time (one status call) and read again only when
// it changed; the waits take the value last found, and look at the file
// again at most every 250 ms, so that a request costs no file access and a
// change is seen within a second.
class Reglage {
public:
    int actuel()
    {
        std::lock_guard<std::mutex> g(lock_);
        return regarde();
    }
    int recent()
    {
        const int ms = ms_.load(std::memory_order_acquire);
        if (ms > 0 && Clock::now().time_since_epoch().count() < prochain_.load(std::memory_order_relaxed))
            return ms;
        // Another thread looking at the file: its value meanwhile.
        std::unique_lock<std::mutex> g(lock_, std::try_to_lock);
        if (!g.owns_lock() && ms > 0) return ms;
        if (!g.owns_lock()) g.lock();
        return regarde();
    }

private:
    static constexpr int kDefaut = 120000;

    struct Identite {
        bool present = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t taille = 0;
        timespec modifie{}, change{};
        bool operator==(const Identite& o) const
        {
            const auto egal = [](const timespec& a, const timespec& b) {
                return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
            };
            return present == o.present && dev == o.dev && ino == o.ino && taille == o.taille &&
                   egal(modifie, o.modifie) && egal(change, o.change);
        }
    };

    // Under lock_.
    int regarde()
    try {
        Identite id;
        const std::string ini = sys::platformIni();
        struct stat st;
        if (::stat(sys::hostPath(ini).c_str(), &st) == 0)
            id = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        // A file changed twice within one tick of the file system's clock
        // may keep its identity: one written lately is read again anyway.
        const bool neuf = id.present && std::time(nullptr) - std::max(id.modifie.tv_sec, id.change.tv_sec) < 3;
        int ms = ms_.load(std::memory_order_relaxed);
        if (ms <= 0 || neuf || !(id == id_)) {
            ms = kDefaut;
            if (id.present) {
                const auto v = sys::profileValue(ini, "NET", "Timeout");
                int lu = 0;
                if (v && std::from_chars(v->data(), v->data() + v->size(), lu).ec == std::errc() && lu > 0)
                    ms = lu;
            }
            id_ = id;
            ms_.store(ms, std::memory_order_release);
        }
        prochain_.store((Clock::now() + std::chrono::milliseconds(250)).time_since_epoch().count(),
                        std::memory_order_relaxed);
        return ms;
    } catch (...) {
        const int ms = ms_.load(std::memory_order_relaxed);
        return ms > 0 ? ms : kDefaut;  // no memory to read the setting
    }

    std::mutex lock_;
    std::atomic<int> ms_{0};
    std::atomic<Clock::rep> prochain_{0};
    Identite id_;
};

Reglage& reglage()
{
    static Reglage r;
    return r;
}

// A call's bound: its own, else the platform's.
int borneDe(int timeoutMs)
{
    return timeoutMs > 0 ? timeoutMs : reglage().recent();
}

Clock::time_point deadline(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(borneDe(timeoutMs));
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
{
    return reglage().actuel();
}

Deadline::Deadline(int timeoutMs)
    : end_(Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : defaultTimeout()))
{
}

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
        g_sockets.emplace(s, Entree{fd});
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
    Entree e;
    if (!entree(s, e)) return -1;
    if (length < 0 || (length > 0 && !data)) {
        fail(WSAEFAULT);
        return -1;
    }
    // A blocking send bounded by the socket's option: one system call when
    // the bytes fit, as many as the peer's reading takes otherwise.
    const int ms = borneDe(timeoutMs);
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    const char* p = static_cast<const char*>(data);
    int sent = 0;
    for (int attente = ms; sent < length; attente = reste(end)) {
        if (attente == 0) {
            fail(WSAETIMEDOUT);
            break;
        }
        if (!borne(s, e, SO_SNDTIMEO, attente)) break;
        const ssize_t n = ::send(e.fd, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) fail(WSAETIMEDOUT);
            else failErrno();
            break;
        }
        sent += static_cast<int>(n);
    }
    return sent > 0 || length == 0 ? sent : -1;
}

int receive(Socket s, void* buffer, int size, int timeoutMs)
{
    Entree e;
    if (!entree(s, e)) return -1;
    if (size < 1 || !buffer) {
        fail(WSAEFAULT);
        return -1;
    }
    const int ms = borneDe(timeoutMs);
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (int attente = ms;; attente = reste(end)) {
        if (attente == 0) {
            fail(WSAETIMEDOUT);
            return -1;
        }
        if (!borne(s, e, SO_RCVTIMEO, attente)) return -1;
        const ssize_t n = ::recv(e.fd, buffer, static_cast<size_t>(size), 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) fail(WSAETIMEDOUT);
        else failErrno();
        return -1;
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
        fd = it->second.fd;
        g_sockets.erase(it);
        g_changements.fetch_add(1, std::memory_order_release);
    }
    // The descriptor is released even when close reports an error.
    return ::close(fd) == 0 || failErrno();
}

namespace {

// A socket's address (its own, or its peer's).
bool adresseDe(Socket s, bool pair, std::uint32_t& address, int& port)
{
    const int fd = descriptor(s);
    if (fd < 0) return false;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int r = pair ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (r != 0) return failErrno();
    if (a.sin_family != AF_INET) return fail(WSAEAFNOSUPPORT);
    address = ntohl(a.sin_addr.s_addr);
    port = ntohs(a.sin_port);
    return true;
}

}  // namespace

bool bind(Socket s, std::uint32_t address, int port)
{
    const int fd = descriptor(s);
    if (fd < 0) return false;
    if (port < 0 || port > 65535) return fail(WSAEINVAL);
    // Without it a restarted server could not bind while the connections
    // of the one before linger; two listeners still never share a port.
    const int oui = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui) != 0) return failErrno();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(address);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 || failErrno();
}

bool listen(Socket s, int backlog)
{
    const int fd = descriptor(s);
    if (fd < 0) return false;
    if (::listen(fd, backlog) != 0) return failErrno();
    // Non-blocking, so that a connection dropped between the wait and the
    // accept never blocks accept.
    const int flags = ::fcntl(fd, F_GETFL);
    return (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) || failErrno();
}

Socket accept(Socket s, int timeoutMs, std::uint32_t* peer, int* peerPort)
{
    const int fd = descriptor(s);
    if (fd < 0) return INVALID_SOCKET;
    const auto end = deadline(timeoutMs);
    // A connection waiting is taken at once; the wait comes only when none is.
    for (bool attendre = false;; attendre = true) {
        if (attendre && !waitFor(fd, POLLIN, end)) return INVALID_SOCKET;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int c = ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
        if (c < 0) {
            // None yet, gone before it was taken, or taken by another thread:
            // wait on.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED ||
                errno == EPROTO)
                continue;
            failErrno();
            return INVALID_SOCKET;
        }
        try {
            std::lock_guard<std::mutex> g(g_lock);
            const Socket n = g_next++;
            g_sockets.emplace(n, Entree{c});
            if (peer) *peer = ntohl(a.sin_addr.s_addr);
            if (peerPort) *peerPort = ntohs(a.sin_port);
            return n;
        } catch (...) {
            ::close(c);
            fail(WSAENOBUFS);
            return INVALID_SOCKET;
        }
    }
}

bool peerAddress(Socket s, std::uint32_t& address, int& port)
{
    return adresseDe(s, true, address, port);
}

bool localAddress(Socket s, std::uint32_t& address, int& port)
{
    return adresseDe(s, false, address, port);
}

}  // namespace net
