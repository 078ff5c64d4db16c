/*
 * Runs a small TCP server inside the test process and gives tests reads and writes on its sockets.
 * The constructor binds and listens, then either starts the accept thread or fills the queue with
 * a connection of its own. The accept thread records each descriptor and starts a handler thread
 * for it, under the lock the destructor takes to shut the connections down. Descriptors are closed
 * only after the handler threads have been joined.
 */
#include "testsupport/loopback.h"

#include <cerrno>
#include <chrono>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavik::test {

namespace {

bool bindTo(int fd, const std::string& address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, int port, bool accepting)
    : handler_(std::move(handler))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (port == 0) {
        address_ = "127.0.0.1";
        bindTo(listener_, address_, 0);
    } else {
        std::random_device seed;
        std::mt19937 r(seed());
        std::uniform_int_distribution<int> byte(1, 254);
        // A bind fails when the address and port pair is taken, so another random address is
        // tried. Bytes run from 1 to 254, which leaves out 0 and 255.
        for (int tries = 0; tries < 100; ++tries) {
            address_ = "127." + std::to_string(byte(r)) + "." + std::to_string(byte(r)) + "." +
                       std::to_string(byte(r));
            if (bindTo(listener_, address_, port)) break;
        }
    }
    // With port 0 the system picks the port at bind, so the real number has to be read back.
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listener_, accepting ? 16 : 0);
    if (accepting) {
        acceptor_ = std::thread([this] { acceptLoop(); });
    } else {
        // The one place of the queue taken, further connections are never
        // answered.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        a.sin_addr.s_addr = 0;
        ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
}

LoopbackServer::~LoopbackServer()
{
    // The order matters: stop_ is set before the shutdown wakes accept4, and joining the acceptor
    // ensures that no connection or thread is added while the lists below are walked.
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard<std::mutex> g(lock_);
        for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : threads_) t.join();
    for (int fd : connections_) ::close(fd);
    if (filler_ >= 0) ::close(filler_);
    ::close(listener_);
}

void LoopbackServer::acceptLoop()
{
    while (!stop_) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard<std::mutex> g(lock_);
        // Catches a connection accepted just as the server stops: it is closed here and gets no
        // handler thread.
        if (stop_) {
            ::close(fd);
            return;
        }
        ++accepted_;
        connections_.push_back(fd);
        // The descriptor stays open until the destructor, so that its
        // number is never another's when the destructor shuts it down.
        threads_.emplace_back([this, fd] {
            handler_(fd);
            ::shutdown(fd, SHUT_RDWR);
        });
    }
}

bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process. A send may take part of the bytes; the loop sends the rest.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string receiveSome(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    char buf[65536];
    // Takes at most 65536 bytes and leaves the rest for the next call; MSG_DONTWAIT keeps recv
    // from blocking if the data poll reported is gone.
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string receiveAll(int fd, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string all;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{fd, POLLIN, 0};
        // The time left shrinks towards one fixed end. It is tested before poll because a negative
        // time-out there would mean waiting without limit.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return all;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return all;
        if (n > 0) all.append(buf, static_cast<size_t>(n));
    }
}

std::string receiveLine(int fd, int timeoutMs)
{
    std::string line;
    char c;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return line;
        // Single bytes leave the following line unread in the socket. The time limit applies to
        // each byte, and a result without LF tells a cut line from a whole one.
        if (::recv(fd, &c, 1, 0) != 1) return line;
        line += c;
        if (c == '\n') return line;
    }
}

bool pending(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // A time-out of 0 makes poll return at once; it also reports a hang-up or an error, which
    // count as pending.
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace tavik::test
