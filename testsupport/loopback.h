// A TCP server on a loopback address for the tests of the network code.
//
// It listens on 127.0.0.1 at a free port, or, for a fixed port that tests
// running side by side would otherwise share, at that port on a loopback
// address of its own (127.x.y.z). Each connection it accepts is handed to
// the handler on a thread of its own; when the handler returns, the
// connection is shut down (the peer reads its end) and closed at the
// server's end. The destructor stops listening, shuts every connection
// down, so that a handler's read ends at once, and joins the threads.
// The helpers below bound every wait.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavik::test {

class LoopbackServer {
public:
    using Handler = std::function<void(int fd)>;

    // accepting false makes a server that takes no connection: its queue
    // is full, so that a client's connection is never answered.
    explicit LoopbackServer(Handler handler, int port = 0, bool accepting = true);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    const std::string& address() const { return address_; }
    int port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    void acceptLoop();

    Handler handler_;
    std::string address_;
    int port_ = 0;
    int listener_ = -1;
    int filler_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex lock_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// Writes every byte; false when the peer is gone.
bool sendAll(int fd, std::string_view bytes);
// One read of what has arrived, waited for at most timeoutMs: empty at the
// peer's end, on an error or when nothing came.
std::string receiveSome(int fd, int timeoutMs);
// Everything until the peer's end, at most timeoutMs in all.
std::string receiveAll(int fd, int timeoutMs);
// One line with its LF (the bytes so far at the peer's end or time-out).
std::string receiveLine(int fd, int timeoutMs);
// True when bytes (or the peer's end) are waiting to be read.
bool pending(int fd);

}  // namespace tavik::test
