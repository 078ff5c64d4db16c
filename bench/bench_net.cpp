// Request and reply over loopback TCP, as the request client's socket makes
// them (net::send and net::receive with the platform's bound, 0), against
// the same exchange on raw blocking sockets: 2,000 round trips of a
// 100-byte request and a 100-byte reply, on 1 connection, and on 8 at once
// from 8 threads. platform.ini holds the suite's usual sections.
//   bench_net   runs under a temporary $TAVIK_ROOT of its own
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "platform/net/sockets.h"
#include "platform/sys/paths.h"

namespace {

constexpr int kTours = 2000;
constexpr int kTaille = 100;

bool recoitTout(int fd, char* p, int n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, static_cast<size_t>(n), 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<int>(r);
    }
    return true;
}

// Answers every 100-byte request with 100 bytes, one thread a connection.
class Serveur {
public:
    Serveur()
    {
        ecoute_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        if (::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute_, 64) != 0 ||
            ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
            std::perror("bench_net: listen");
            std::_Exit(2);
        }
        port_ = ntohs(a.sin_port);
        accepte_ = std::thread([this] {
            for (;;) {
                const int c = ::accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                std::thread([c] {
                    char b[kTaille];
                    while (recoitTout(c, b, kTaille) && ::send(c, b, kTaille, MSG_NOSIGNAL) == kTaille) {
                    }
                    ::close(c);
                }).detach();
            }
        });
    }
    ~Serveur()
    {
        ::shutdown(ecoute_, SHUT_RDWR);
        ::close(ecoute_);
        accepte_.join();
    }
    int port() const { return port_; }

private:
    int ecoute_ = -1;
    int port_ = 0;
    std::thread accepte_;
};

Serveur& serveur()
{
    static Serveur s;
    return s;
}

int brut()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(serveur().port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::_Exit(2);
    return fd;
}

// kTours round trips on each of n connections, one thread each.
template <class Client>
void tours(benchmark::State& state, Client&& client)
{
    const int n = static_cast<int>(state.range(0));
    std::atomic<bool> ok{true};
    for (auto _ : state) {
        std::vector<std::thread> t;
        for (int i = 0; i < n; ++i)
            t.emplace_back([&] {
                if (!client()) ok = false;
            });
        for (std::thread& x : t) x.join();
    }
    if (!ok) state.SkipWithError("exchange failed");
    state.SetItemsProcessed(state.iterations() * n * kTours);
}

void BM_RawTcp(benchmark::State& state)
{
    tours(state, [] {
        const int fd = brut();
        char b[kTaille] = {'R'};
        bool ok = true;
        for (int i = 0; ok && i < kTours; ++i)
            ok = ::send(fd, b, kTaille, MSG_NOSIGNAL) == kTaille && recoitTout(fd, b, kTaille);
        ::close(fd);
        return ok;
    });
}

void BM_NetDefaultTimeout(benchmark::State& state)
{
    tours(state, [] {
        const net::Socket s = net::openStream();
        bool ok = net::connect(s, INADDR_LOOPBACK, serveur().port(), 0);
        char b[kTaille] = {'R'};
        for (int i = 0; ok && i < kTours; ++i) {
            ok = net::send(s, b, kTaille, 0) == kTaille;
            for (int lu = 0; ok && lu < kTaille;) {
                const int r = net::receive(s, b + lu, kTaille - lu, 0);
                ok = r > 0;
                lu += r;
            }
        }
        net::close(s);
        return ok;
    });
}

// The settings a workstation's platform.ini holds.
void writeIni()
{
    const std::string ini = sys::rootHostPath() + "/platform.ini";
    if (FILE* f = std::fopen(ini.c_str(), "wb")) {
        std::fputs("[SCREEN]\r\nMonitors=1\r\nMonitor1=0,0,1920,1080\r\nWorkArea1=0,0,1920,1040\r\n"
                   "[PROGRAMMES]\r\nnotepad.exe=$VISUAL\r\niexplore.exe=xdg-open\r\n"
                   "[REPONSES]\r\nEnregistrer=Non\r\n[NET]\r\nTimeout=120000\r\n",
                   f);
        std::fclose(f);
    }
}

}  // namespace

BENCHMARK(BM_RawTcp)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetDefaultTimeout)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::mainUnderTemporaryRoot(argc, argv, writeIni);
}
