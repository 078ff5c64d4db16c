// The socket layer against servers on loopback: round trips, the peer's
// end, bounded waits and the platform's error codes.
#include "platform/net/sockets.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/child.h"
#include "testsupport/loopback.h"

namespace {

using tavik::test::LoopbackServer;
using tavik::test::PlatformIni;

constexpr std::uint32_t kLocal = 0x7F000001;  // 127.0.0.1

// A connected socket to a server on 127.0.0.1.
net::Socket connectTo(const LoopbackServer& server)
{
    const net::Socket s = net::openStream();
    EXPECT_NE(s, net::INVALID_SOCKET);
    EXPECT_TRUE(net::connect(s, kLocal, server.port(), 5000)) << net::lastError();
    return s;
}

// Everything until the peer's end.
std::string drain(net::Socket s)
{
    std::string all;
    char buf[1000];
    int n;
    while ((n = net::receive(s, buf, sizeof buf, 5000)) > 0) all.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0) << net::lastError();
    return all;
}

}  // namespace

TEST(Sockets, RoundTripUntilThePeersEnd)
{
    // Answers with the count of what it read up to the client's end.
    LoopbackServer server([](int fd) {
        const std::string in = tavik::test::receiveAll(fd, 10000);
        tavik::test::sendAll(fd, "lu:" + std::to_string(in.size()) + ":" + in.substr(0, 8));
    });
    const net::Socket s = connectTo(server);
    // Far more than the socket buffers hold: sent whole all the same.
    const std::string big = "bonjour " + std::string(5 << 20, 'x');
    EXPECT_EQ(net::send(s, big.data(), static_cast<int>(big.size()), 10000), static_cast<int>(big.size()));
    EXPECT_EQ(net::send(s, "", 0, 1000), 0);
    ASSERT_TRUE(net::shutdown(s, net::Shut::Send));
    EXPECT_EQ(drain(s), "lu:" + std::to_string(big.size()) + ":bonjour ");
    char c;
    EXPECT_EQ(net::receive(s, &c, 1, 1000), 0) << "the end is read again";
    EXPECT_TRUE(net::close(s));
}

TEST(Sockets, AClosedHandleIsRefusedAndNeverReused)
{
    LoopbackServer server([](int) {});
    const net::Socket s = connectTo(server);
    ASSERT_TRUE(net::close(s));
    const net::Socket t = net::openStream();
    EXPECT_NE(t, s);
    char c = 'a';
    // Each call fails with the code of a handle that is no socket.
    auto refused = [](auto call) {
        net::setLastError(0);
        return !call() && net::lastError() == net::WSAENOTSOCK;
    };
    EXPECT_TRUE(refused([&] { return net::close(s); }));
    EXPECT_TRUE(refused([&] { return net::send(s, &c, 1, 100) >= 0; }));
    EXPECT_TRUE(refused([&] { return net::receive(s, &c, 1, 100) >= 0; }));
    EXPECT_TRUE(refused([&] { return net::shutdown(s, net::Shut::Both); }));
    EXPECT_TRUE(refused([&] { return net::connect(s, kLocal, server.port(), 100); }));
    EXPECT_TRUE(refused([&] { return net::close(net::INVALID_SOCKET); }));
    EXPECT_TRUE(net::close(t));
}

TEST(Sockets, FailuresGiveThePlatformsCodesWithinTheirTime)
{
    int freePort;
    {
        LoopbackServer gone([](int) {});
        freePort = gone.port();
    }
    LoopbackServer dead(nullptr, 0, false);
    LoopbackServer silent([](int fd) { tavik::test::receiveAll(fd, 30000); });
    LoopbackServer closing([](int) {});

    net::Socket s = net::openStream();
    EXPECT_FALSE(net::connect(s, kLocal, freePort, 5000));
    EXPECT_EQ(net::lastError(), net::WSAECONNREFUSED);
    net::close(s);

    s = net::openStream();
    EXPECT_FALSE(net::connect(s, kLocal, dead.port(), 200));
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT) << "a connection never answered";
    net::close(s);

    s = net::openStream();
    EXPECT_FALSE(net::connect(s, kLocal, 0, 200));
    EXPECT_EQ(net::lastError(), net::WSAEINVAL);
    net::close(s);

    s = connectTo(silent);
    char buf[10];
    EXPECT_EQ(net::receive(s, buf, sizeof buf, 200), -1);
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    net::close(s);

    // Writing to a peer that has gone: an error, never a signal.
    s = connectTo(closing);
    EXPECT_EQ(net::receive(s, buf, sizeof buf, 5000), 0);
    int n = 0, tries = 0;
    while ((n = net::send(s, "x", 1, 1000)) == 1 && ++tries < 100) {
    }
    EXPECT_EQ(n, -1);
    EXPECT_EQ(net::lastError(), net::WSAECONNRESET);
    net::close(s);
}

TEST(Sockets, WaitsWithoutTimeOutAreBoundedByThePlatformsSetting)
{
    EXPECT_EQ(net::defaultTimeout(), 120000);
    {
        PlatformIni ini("[NET]\r\nTimeout=abc\r\n");
        EXPECT_EQ(net::defaultTimeout(), 120000);
    }
    PlatformIni ini("[NET]\r\nTimeout=150\r\n");
    EXPECT_EQ(net::defaultTimeout(), 150);
    LoopbackServer silent([](int fd) { tavik::test::receiveAll(fd, 30000); });
    const net::Socket s = connectTo(silent);
    char buf[10];
    EXPECT_EQ(net::receive(s, buf, sizeof buf, 0), -1);
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    net::close(s);
    // A bound on several calls: what is left of it, then nothing.
    const net::Deadline whole;
    EXPECT_GE(whole.left(), 1);
    EXPECT_LE(whole.left(), 150);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    net::setLastError(0);
    EXPECT_EQ(whole.left(), 0);
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    EXPECT_GT(net::Deadline(60000).left(), 150);
}

TEST(Sockets, TheWaitsSeeAChangedSettingWithinASecond)
{
    PlatformIni ini("[NET]\r\nTimeout=5000\r\n");
    LoopbackServer silent([](int fd) { tavik::test::receiveAll(fd, 30000); });
    const net::Socket s = connectTo(silent);
    // A wait with the platform's bound takes the setting in...
    ASSERT_EQ(net::send(s, "x", 1, 0), 1);
    // ...which is rewritten in place, at the same size, maybe within one
    // tick of the file system's clock.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/platform.ini", "[NET]\r\nTimeout=0100\r\n");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto start = std::chrono::steady_clock::now();
    char buf[10];
    EXPECT_EQ(net::receive(s, buf, sizeof buf, 0), -1);
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500))
        << "the bound of 100 ms, not the former one of 5 s";
    net::close(s);
}

TEST(Sockets, ASendToAPeerThatDoesNotReadStopsAtItsBound)
{
    // Takes the connection and reads nothing, keeping it open until the
    // send is over (at most 10 s).
    const std::string big(64 << 20, 'x');
    std::atomic<bool> fini{false};
    LoopbackServer silent([&fini](int) {
        for (int i = 0; i < 1000 && !fini; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    const net::Socket s = connectTo(silent);
    const auto start = std::chrono::steady_clock::now();
    const int n = net::send(s, big.data(), static_cast<int>(big.size()), 300);
    EXPECT_GT(n, 0) << "what the buffers took";
    EXPECT_LT(n, static_cast<int>(big.size()));
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    fini = true;
    net::close(s);
}

TEST(Sockets, ResolveNamesAndDottedAddresses)
{
    const struct {
        const char* host;
        bool ok;
        std::uint32_t address;
    } cases[] = {
        {"localhost", true, kLocal},
        {"127.1.2.3", true, 0x7F010203},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t a = 0;
        EXPECT_EQ(net::resolve(c.host, a), c.ok) << c.host;
        if (c.ok) EXPECT_EQ(a, c.address) << c.host;
        else EXPECT_EQ(net::lastError(), net::WSAHOST_NOT_FOUND);
    }
}

namespace {

// A listening socket on 127.0.0.1 at a port the system chose.
net::Socket listening(int& port)
{
    const net::Socket s = net::openStream();
    EXPECT_NE(s, net::INVALID_SOCKET);
    EXPECT_TRUE(net::bind(s, kLocal, 0)) << net::lastError();
    EXPECT_TRUE(net::listen(s, 5)) << net::lastError();
    std::uint32_t a = 0;
    EXPECT_TRUE(net::localAddress(s, a, port));
    EXPECT_EQ(a, kLocal);
    return s;
}

}  // namespace

TEST(Sockets, AListenerTakesAPythonClientAndKnowsItsAddress)
{
    int port = 0;
    const net::Socket l = listening(port);
    ASSERT_GT(port, 0);
    // The client binds 127.0.0.5 itself, prints its own port, sends a line
    // and prints what comes back.
    const char* script = R"(
import socket, sys
c = socket.socket()
c.bind(('127.0.0.5', 0))
c.connect(('127.0.0.1', int(sys.argv[1])))
print(c.getsockname()[1], flush=True)
c.sendall(b'bonjour')
c.shutdown(socket.SHUT_WR)
r = b''
while True:
    b = c.recv(100)
    if not b:
        break
    r += b
print(r.decode(), flush=True)
)";
    int sortie = -1;
    const pid_t client = tavik::test::startProgram({"/usr/bin/python3", "-c", script, std::to_string(port)}, &sortie);
    ASSERT_GT(client, 0);
    std::uint32_t peer = 0;
    int peerPort = 0;
    const net::Socket c = net::accept(l, 20000, &peer, &peerPort);
    ASSERT_NE(c, net::INVALID_SOCKET) << net::lastError();
    const std::string portClient = tavik::test::readLine(sortie);
    EXPECT_EQ(peer, 0x7F000005u);
    EXPECT_EQ(std::to_string(peerPort), portClient);
    std::uint32_t a = 0;
    int p = 0;
    ASSERT_TRUE(net::peerAddress(c, a, p));
    EXPECT_EQ(a, 0x7F000005u);
    EXPECT_EQ(p, peerPort);
    ASSERT_TRUE(net::localAddress(c, a, p));
    EXPECT_EQ(a, kLocal);
    EXPECT_EQ(p, port);
    EXPECT_EQ(drain(c), "bonjour");
    EXPECT_EQ(net::send(c, "au revoir", 9, 5000), 9);
    EXPECT_TRUE(net::shutdown(c, net::Shut::Both));
    EXPECT_TRUE(net::close(c));
    EXPECT_EQ(tavik::test::readLine(sortie), "au revoir");
    EXPECT_EQ(tavik::test::waitChild(client, 20000), 0);
    tavik::test::readCaptured(sortie);
    EXPECT_TRUE(net::close(l));
}

TEST(Sockets, TheServerSideFailsWithThePlatformsCodes)
{
    int port = 0;
    const net::Socket l = listening(port);
    // Nobody connects: the wait runs out.
    const auto start = std::chrono::steady_clock::now();
    net::setLastError(0);
    EXPECT_EQ(net::accept(l, 200), net::INVALID_SOCKET);
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

    // The port is taken while it listens, and free again once closed, even
    // with a connection of the old listener still lingering.
    net::Socket second = net::openStream();
    EXPECT_FALSE(net::bind(second, kLocal, port));
    EXPECT_EQ(net::lastError(), net::WSAEADDRINUSE);
    net::close(second);
    const net::Socket client = net::openStream();
    ASSERT_TRUE(net::connect(client, kLocal, port, 5000));
    const net::Socket pris = net::accept(l, 5000);
    ASSERT_NE(pris, net::INVALID_SOCKET);
    net::shutdown(pris, net::Shut::Both);
    net::close(pris);
    net::close(l);
    net::close(client);
    second = net::openStream();
    EXPECT_TRUE(net::bind(second, kLocal, port)) << net::lastError();
    EXPECT_TRUE(net::listen(second, 5));
    net::close(second);

    // No local interface holds that address; a port out of range.
    net::Socket s = net::openStream();
    EXPECT_FALSE(net::bind(s, 0x0A0B0C0D, 0));
    EXPECT_EQ(net::lastError(), net::WSAEADDRNOTAVAIL);
    EXPECT_FALSE(net::bind(s, kLocal, 65536));
    EXPECT_EQ(net::lastError(), net::WSAEINVAL);
    // Not listening: accept is refused at once; no peer yet.
    ASSERT_TRUE(net::bind(s, kLocal, 0));
    EXPECT_EQ(net::accept(s, 5000), net::INVALID_SOCKET);
    EXPECT_EQ(net::lastError(), net::WSAEINVAL);
    std::uint32_t a = 0;
    int p = 0;
    EXPECT_FALSE(net::peerAddress(s, a, p));
    EXPECT_EQ(net::lastError(), net::WSAENOTCONN);
    net::close(s);
    // A closed handle.
    EXPECT_EQ(net::accept(s, 100), net::INVALID_SOCKET);
    EXPECT_EQ(net::lastError(), net::WSAENOTSOCK);
    EXPECT_FALSE(net::bind(s, kLocal, 0));
    EXPECT_EQ(net::lastError(), net::WSAENOTSOCK);
    EXPECT_FALSE(net::localAddress(s, a, p));
    EXPECT_EQ(net::lastError(), net::WSAENOTSOCK);
}

TEST(Sockets, ASocketHandedBetweenThreadsKeepsItsBoundsAndItsEnd)
{
    LoopbackServer silent([](int fd) { tavik::test::receiveAll(fd, 30000); });
    const net::Socket s = connectTo(silent);
    char buf[10];
    const auto attend = [&](int ms) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(net::receive(s, buf, sizeof buf, ms), -1);
        EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(attend(600), std::chrono::milliseconds(600));
    // Another thread bounds it otherwise: this one's next wait is its own.
    std::thread([&] { EXPECT_LT(attend(50), std::chrono::milliseconds(600)); }).join();
    EXPECT_GE(attend(600), std::chrono::milliseconds(600));
    // Closed by another thread: refused here.
    std::thread([&] { EXPECT_TRUE(net::close(s)); }).join();
    net::setLastError(0);
    EXPECT_EQ(net::send(s, "x", 1, 100), -1);
    EXPECT_EQ(net::lastError(), net::WSAENOTSOCK);
}
