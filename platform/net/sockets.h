// TCP stream sockets, as the few calls the suite makes of the platform's
// socket layer: create, connect, send, receive, shut down, close, the name
// resolution they need, and a server's bind, listen and accept. IPv4 only.
//   A socket is an opaque handle, never a descriptor, and never reused in a
//   process: a handle that is closed (or was never open) is refused with
//   WSAENOTSOCK, so that copies of a handle that share one socket cannot
//   close something else after the first of them closed it.
//   Every wait is bounded. A time-out is in milliseconds; 0 or below asks
//   for the platform's bound on calls that have none of their own: the key
//   Timeout of section [NET] in $TAVIK_ROOT/platform.ini, 120000 when
//   absent or not a positive number. The file is read again only when it
//   changes; the waits see a change within a second.
//   Failures return false or -1 and set the calling thread's last error to
//   the platform's code (below); a wait that runs out gives WSAETIMEDOUT.
//   Writing to a peer that has gone never raises a signal. Nothing throws.
//   Threads: any; one thread at a time uses a given socket.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/net/api.h"

namespace net {

using Socket = std::uint64_t;
constexpr Socket INVALID_SOCKET = ~Socket{0};

// The platform's error codes.
enum : int {
    WSAEINTR = 10004,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
};

// The calling thread's last error (0 for none yet), and its setter.
NET_API int lastError();
NET_API void setLastError(int code);

// The platform's bound on a wait without a time-out of its own, in ms, as
// the file holds it now.
NET_API int defaultTimeout();

// A bound on a whole exchange of several calls: each call is given what
// is left of it, so that a peer that trickles its bytes cannot hold the
// exchange longer. timeoutMs 0 or below: the platform's bound.
class NET_API Deadline {
public:
    explicit Deadline(int timeoutMs = 0);
    // The milliseconds left (at least 1), or 0 with WSAETIMEDOUT once it
    // has passed (0 must then not be handed to a call, where it means the
    // platform's bound).
    int left() const;

private:
    std::chrono::steady_clock::time_point end_;
};

// The first IPv4 address of a host name, else of a dotted address, as
// a.b.c.d = a << 24 | b << 16 | c << 8 | d. false with WSAHOST_NOT_FOUND
// (WSATRY_AGAIN, WSANO_RECOVERY) when neither gives one.
NET_API bool resolve(std::string_view host, std::uint32_t& address);

// A new TCP stream socket, or INVALID_SOCKET.
NET_API Socket openStream();

// Connects to address:port (1-65535) within the time-out.
NET_API bool connect(Socket s, std::uint32_t address, int port, int timeoutMs);

// Sends all the bytes, as a blocking send does, within the time-out: the
// count sent (fewer than length only when the time-out or an error cut
// the send short; the error is then the last error), or -1 when none
// could be. A length of 0 sends nothing and returns 0.
NET_API int send(Socket s, const void* data, int length, int timeoutMs);

// One receive of at most size bytes, once some have arrived or the time-out
// ran out: the count, 0 when the peer has closed its side, or -1.
NET_API int receive(Socket s, void* buffer, int size, int timeoutMs);

enum class Shut { Receive, Send, Both };
NET_API bool shutdown(Socket s, Shut how);

// Closes the socket; the handle is refused from then on.
NET_API bool close(Socket s);

// Server side.
// Binds the socket to address:port (port 0: one the system chooses). The
// address may be taken again at once after a server ends, while its old
// connections wait out their last exchange; never while another socket
// listens on it (WSAEADDRINUSE).
NET_API bool bind(Socket s, std::uint32_t address, int port);
// Makes a bound socket listen, with at most backlog connections waiting.
NET_API bool listen(Socket s, int backlog);
// The next connection of a listening socket, waited for at most timeoutMs
// (0 or below: the platform's bound): a new connected socket, or
// INVALID_SOCKET with WSAETIMEDOUT when none came in time (a connection
// that its peer dropped before it was taken counts as none), or with the
// error. *peer and *peerPort, when given, receive the peer's address.
NET_API Socket accept(Socket s, int timeoutMs, std::uint32_t* peer = nullptr, int* peerPort = nullptr);
// The address and port of the peer of a connected socket, and the local
// ones of a bound socket.
NET_API bool peerAddress(Socket s, std::uint32_t& address, int& port);
NET_API bool localAddress(Socket s, std::uint32_t& address, int& port);

}  // namespace net
