// The office request server (the taviksrv program, /SS, its console to
// /dev/null) under load, beside a raw loopback TCP server of the same
// sizes and threading (a thread a connection, recv then one send of the
// reply's size) in a process of its own:
//   1. 8 clients x 10,000 TEST on persistent connections, each reply
//      checked, in order, while a ninth sends 10,000 malformed requests (no
//      '=', unknown words, random bytes, 70 KiB, connections cut midway):
//      the server alive, its threads back to their count, its memory;
//   2. 8 x 1,000 GETFACTURE on persistent connections: 8,000 distinct
//      consecutive numbers;
//   3. TEST throughput on 1 and 8 persistent connections, ours and raw
//      interleaved, median of 5 rounds: the ratio;
//   4. one request per connection (connect, send, end of sending, reply
//      to the close, as CWSocket::ServeurCommand), 1 and 8 clients;
//   5. invoice numbers a second, GETFACTURE on 8 and on 64 persistent
//      connections for 3 s each (every number distinct, consecutive, the
//      counter at their count), beside a plain loop doing the durable
//      rewrite of a counter file (temporary, fsync, rename, fsync of the
//      folder) as fast as it can, before and after them: its best.
// The clients are the same plain sockets for both servers.
//   bench_serveur [PHASES]   (a temporary $TAVIK_ROOT of its own); PHASES
//                            the digits of the parts to run, all by default
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"

namespace {

constexpr int kPortServeur = 28123;
constexpr int kPortBrut = 28124;
constexpr char kPrefixe[] = "TavikServer a bien recu:";  // 24 bytes for "TEST=" 5

std::string g_adresse;
bool g_ok = true;

void echec(const char* quoi)
{
    std::fprintf(stderr, "FAILED: %s\n", quoi);
    g_ok = false;
}

sockaddr_in adresse(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, g_adresse.c_str(), &a.sin_addr);
    return a;
}

int connecte(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = adresse(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval t{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    return fd;
}

bool envoie(int fd, const std::string& s)
{
    std::size_t fait = 0;
    while (fait < s.size()) {
        const ssize_t n = ::send(fd, s.data() + fait, s.size() - fait, MSG_NOSIGNAL);
        if (n <= 0) return false;
        fait += static_cast<std::size_t>(n);
    }
    return true;
}

// Exactly n bytes (fewer at the peer's end or after 10 s).
std::string recoit(int fd, std::size_t n)
{
    std::string r(n, '\0');
    std::size_t lu = 0;
    while (lu < n) {
        const ssize_t k = ::recv(fd, r.data() + lu, n - lu, 0);
        if (k <= 0) break;
        lu += static_cast<std::size_t>(k);
    }
    r.resize(lu);
    return r;
}

// Everything until the peer's end (10 s at most).
std::string jusquaLaFin(int fd)
{
    std::string r;
    char b[4096];
    for (;;) {
        const ssize_t k = ::recv(fd, b, sizeof b, 0);
        if (k <= 0) break;
        r.append(b, static_cast<std::size_t>(k));
    }
    return r;
}

// ---------------------------------------------------------------- raw peer

void brutConnexion(int fd)
{
    std::vector<char> b(70000);
    for (;;) {
        const ssize_t n = ::recv(fd, b.data(), b.size(), 0);
        if (n <= 0) break;
        // The reply of the same size: the prefix and what follows "TEST=".
        std::string r(kPrefixe);
        if (n > 5) r.append(b.data() + 5, static_cast<std::size_t>(n - 5));
        if (!envoie(fd, r)) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

pid_t lanceBrut()
{
    const pid_t p = ::fork();
    if (p != 0) return p;
    const int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int oui = 1;
    ::setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    const sockaddr_in a = adresse(kPortBrut);
    if (::bind(l, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 5) != 0) std::_Exit(1);
    for (;;) {
        const int c = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) std::thread(brutConnexion, c).detach();
    }
}

// ---------------------------------------------------------------- program

void ecrit(const std::string& chemin, const std::string& texte)
{
    if (FILE* f = std::fopen(chemin.c_str(), "wb")) {
        std::fwrite(texte.data(), 1, texte.size(), f);
        std::fclose(f);
    }
}

pid_t lanceServeur()
{
    const pid_t p = ::fork();
    if (p != 0) return p;
    const int nul = ::open("/dev/null", O_WRONLY);
    ::dup2(nul, 1);
    ::dup2(nul, 2);
    ::execl(TAVIKSRV_BINARY, TAVIKSRV_BINARY, "/SS", static_cast<char*>(nullptr));
    std::_Exit(127);
}

bool repond(int port, int ms)
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fin) {
        const int fd = connecte(port);
        if (fd >= 0) {
            const bool ok = envoie(fd, "TEST=x") && recoit(fd, 25) == std::string(kPrefixe) + "x";
            ::close(fd);
            if (ok) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A field of /proc/<pid>/status (kB for the memory ones), -1 when absent.
long statut(pid_t pid, const char* champ)
{
    char chemin[64];
    std::snprintf(chemin, sizeof chemin, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(chemin, "r");
    if (!f) return -1;
    char ligne[256];
    long v = -1;
    const std::size_t n = std::strlen(champ);
    while (std::fgets(ligne, sizeof ligne, f))
        if (std::strncmp(ligne, champ, n) == 0 && ligne[n] == ':') v = std::atol(ligne + n + 1);
    std::fclose(f);
    return v;
}

// ---------------------------------------------------------------- loads

// n TEST requests on one connection, each reply checked: false on the
// first wrong or missing one.
bool testsPersistants(int port, int client, int n)
{
    const int fd = connecte(port);
    if (fd < 0) return false;
    const int oui = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const std::string arg = std::to_string(client) + ":" + std::to_string(i);
        ok = envoie(fd, "TEST=" + arg) && recoit(fd, 24 + arg.size()) == kPrefixe + arg;
    }
    ::close(fd);
    return ok;
}

// One malformed request of kind k: on a connection of its own, read to
// the server's end.
void malforme(int port, int k, std::mt19937& r)
{
    const int fd = connecte(port);
    if (fd < 0) return;
    std::string req;
    switch (k % 5) {
    case 0: req = "TEST sans egal " + std::to_string(r()); break;
    case 1: req = "INCONNU=" + std::to_string(r()); break;
    case 2:
        req.resize(1 + r() % 600);
        for (char& c : req) c = static_cast<char>(r());
        break;
    case 3: req = "TEST=" + std::string(70 * 1024, 'x'); break;
    case 4: {
        // Cut midway: half a request, then a reset.
        envoie(fd, "GETFACTURE=0\xFE" "UL");
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
        return;
    }
    }
    envoie(fd, req);
    ::shutdown(fd, SHUT_WR);
    jusquaLaFin(fd);
    ::close(fd);
}

// Requests per second of nClients persistent connections of n TESTs each.
double debitPersistant(int port, int nClients, int n)
{
    std::atomic<bool> ok{true};
    const double t0 = bench::now();
    std::vector<std::thread> t;
    for (int c = 0; c < nClients; ++c)
        t.emplace_back([&, c] {
            if (!testsPersistants(port, c, n)) ok = false;
        });
    for (auto& x : t) x.join();
    const double dt = bench::now() - t0;
    if (!ok) echec("throughput: a wrong reply");
    return nClients * n / dt;
}

// Exchanges per second of nClients each making n one-request connections.
double debitUneParConnexion(int port, int nClients, int n)
{
    std::atomic<bool> ok{true};
    const double t0 = bench::now();
    std::vector<std::thread> t;
    for (int c = 0; c < nClients; ++c)
        t.emplace_back([&, c] {
            for (int i = 0; i < n && ok; ++i) {
                const int fd = connecte(port);
                if (fd < 0) {
                    ok = false;
                    break;
                }
                const std::string arg = std::to_string(c) + ":" + std::to_string(i);
                envoie(fd, "TEST=" + arg);
                ::shutdown(fd, SHUT_WR);
                if (jusquaLaFin(fd) != kPrefixe + arg) ok = false;
                ::close(fd);
            }
        });
    for (auto& x : t) x.join();
    const double dt = bench::now() - t0;
    if (!ok) echec("one per connection: a wrong reply");
    return nClients * n / dt;
}

// CPU seconds (user and system) used so far by a process.
double cpuDe(pid_t pid)
{
    char chemin[64];
    std::snprintf(chemin, sizeof chemin, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(chemin, "r");
    if (!f) return 0;
    char b[1024] = {};
    const std::size_t n = std::fread(b, 1, sizeof b - 1, f);
    std::fclose(f);
    b[n] = 0;
    const char* p = std::strrchr(b, ')');
    unsigned long utime = 0, stime = 0;
    // Fields 14 and 15, after the state (field 3).
    if (p) std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

pid_t g_serveur = 0, g_brut = 0;

// Durable rewrites a second of a counter file in the folder, for duree s.
double reecrituresParSeconde(const std::string& dossier, double duree)
{
    const std::string fichier = dossier + "/Boucle.TXT", temp = dossier + "/.~Boucle.TXT.tmp";
    const int d = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return 0;
    long n = 0;
    const double t0 = bench::now();
    double t = t0;
    for (; t - t0 < duree; t = bench::now()) {
        char texte[32];
        const int l = std::snprintf(texte, sizeof texte, "DER_NO=%05ld\n", ++n);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, texte, static_cast<std::size_t>(l)) != l || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temp.c_str(), fichier.c_str()) != 0 || ::fsync(d) != 0) {
            echec("plain rewrite loop");
            break;
        }
    }
    ::close(d);
    return static_cast<double>(n) / (t - t0);
}

// GETFACTURE of the series on nClients persistent connections for duree s:
// numbers a second; every number checked distinct and consecutive from 1,
// and the counter file at their count.
double numerosParSeconde(const std::string& racine, int nClients, const char* serie, double duree)
{
    std::vector<std::vector<long>> numeros(static_cast<std::size_t>(nClients));
    std::atomic<bool> ok{true};
    const std::string requete = std::string("GETFACTURE=0\xFE" "ULME\xFE") + serie + "\xFE" "bench\xFE";
    const std::string tete = std::string("F") + serie + "-";
    const double t0 = bench::now();
    std::vector<std::thread> t;
    for (int c = 0; c < nClients; ++c)
        t.emplace_back([&, c] {
            const int fd = connecte(kPortServeur);
            if (fd < 0) {
                ok = false;
                return;
            }
            const int oui = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
            auto& v = numeros[static_cast<std::size_t>(c)];
            while (bench::now() - t0 < duree) {
                char b[64];
                ssize_t k = -1;
                if (envoie(fd, requete)) k = ::recv(fd, b, sizeof b, 0);
                const std::string r(b, static_cast<std::size_t>(std::max<ssize_t>(k, 0)));
                if (k <= 0 || r.compare(0, tete.size(), tete) != 0) {
                    ok = false;
                    break;
                }
                v.push_back(std::atol(r.c_str() + tete.size()));
            }
            ::close(fd);
        });
    for (auto& x : t) x.join();
    const double dt = bench::now() - t0;
    std::vector<long> tous;
    for (const auto& v : numeros) tous.insert(tous.end(), v.begin(), v.end());
    std::sort(tous.begin(), tous.end());
    for (std::size_t i = 0; i < tous.size(); ++i) ok = ok && tous[i] == static_cast<long>(i + 1);
    FILE* f = std::fopen((racine + "/drives/g/FACT/ULME/Factures_ULME_" + serie + ".TXT").c_str(), "r");
    long compteur = -1;
    if (!f || std::fscanf(f, "DER_NO=%ld", &compteur) != 1) compteur = -1;
    if (f) std::fclose(f);
    if (!ok || compteur != static_cast<long>(tous.size())) echec("GETFACTURE: numbers missing, repeated, or the counter off");
    return static_cast<double>(tous.size()) / dt;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours against raw, interleaved, rounds times: the medians of the rate,
// and the servers' CPU time per request (microseconds).
template <class F>
void compare(const char* nom, int requetes, F mesure, int rounds = 5)
{
    std::vector<double> nous, brut, cpuNous, cpuBrut;
    const auto une = [&](bool notre) {
        const pid_t p = notre ? g_serveur : g_brut;
        const double c0 = cpuDe(p);
        (notre ? nous : brut).push_back(mesure(notre ? kPortServeur : kPortBrut));
        (notre ? cpuNous : cpuBrut).push_back((cpuDe(p) - c0) * 1e6 / requetes);
    };
    for (int i = 0; i < rounds; ++i) {
        une(i % 2 == 0);
        une(i % 2 != 0);
    }
    const double a = mediane(nous), b = mediane(brut);
    std::printf("%-44s %10.0f /s %10.0f /s   %.2fx %-8s cpu %5.1f us %5.1f us\n", nom, a, b, a / b,
                a / b >= 0.8 ? "" : "(< 0.8)", mediane(cpuNous), mediane(cpuBrut));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string phases = argc > 1 ? argv[1] : "12345";
    const auto veut = [&](char p) { return phases.find(p) != std::string::npos; };
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const std::string racine = std::getenv("TAVIK_ROOT");
    for (const char* d : {"/drives", "/drives/c", "/drives/c/TAVIK_32", "/drives/c/TAVIK_32/DLL",
                          "/drives/c/TAVIK_32/INI", "/drives/g", "/drives/g/FACT"})
        ::mkdir((racine + d).c_str(), 0755);
    std::random_device graine;
    std::mt19937 r(graine());
    g_adresse = "127." + std::to_string(2 + r() % 250) + "." + std::to_string(2 + r() % 250) + "." +
                std::to_string(2 + r() % 250);
    // Every client of the bench comes from one address: the bound a peer
    // address is the server's whole bound.
    ecrit(racine + "/drives/c/TAVIK_32/INI/VB.ini",
          "[FACTURATION]\r\nDIR_FACTURE=G:\\FACT\r\nLIEU=01\r\n[TAVIKSERVEUR]\r\nADRESSE=" + g_adresse +
              "\r\nMaxParAdresse=64\r\n");
    std::signal(SIGPIPE, SIG_IGN);

    const pid_t serveur = lanceServeur();
    const pid_t brut = lanceBrut();
    if (!repond(kPortServeur, 30000) || !repond(kPortBrut, 30000)) {
        echec("a server does not answer");
        ::kill(serveur, SIGKILL);
        ::kill(brut, SIGKILL);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long threads0 = statut(serveur, "Threads");
    const long rss0 = statut(serveur, "VmRSS");
    std::printf("bench_serveur: %s, load %.2f\n", g_adresse.c_str(), bench::charge());

    // 1. The load, with a malformed client beside it.
    if (veut('1')) {
        std::atomic<bool> ok{true};
        std::atomic<bool> fini{false};
        const double t0 = bench::now();
        std::thread neuvieme([&] {
            std::mt19937 rr(12345);
            for (int i = 0; i < 10000; ++i) malforme(kPortServeur, i, rr);
            fini = true;
        });
        std::vector<std::thread> t;
        for (int c = 0; c < 8; ++c)
            t.emplace_back([&, c] {
                if (!testsPersistants(kPortServeur, c, 10000)) ok = false;
            });
        for (auto& x : t) x.join();
        const double dt = bench::now() - t0;
        neuvieme.join();
        const double dt9 = bench::now() - t0;
        if (!ok) echec("a well-formed request unanswered, or out of order");
        if (::kill(serveur, 0) != 0 || ::waitpid(serveur, nullptr, WNOHANG) != 0) echec("the server fell");
        long threads = -1;
        for (int i = 0; i < 300 && (threads = statut(serveur, "Threads")) != threads0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (threads != threads0) echec("the threads did not come back to their count");
        std::printf("1. 8 x 10,000 TEST + 10,000 malformed     %.2f s (%.0f TEST/s), ninth done at %.2f s\n", dt,
                    80000 / dt, dt9);
        std::printf("   all answered in order: %s; threads %ld before, %ld after; server VmRSS %ld kB -> %ld kB, "
                    "VmHWM %ld kB\n",
                    ok ? "yes" : "NO", threads0, threads, rss0, statut(serveur, "VmRSS"), statut(serveur, "VmHWM"));
    }

    // 2. Invoice numbers from 8 connections.
    if (veut('2')) {
        std::vector<std::vector<std::string>> numeros(8);
        const double t0 = bench::now();
        std::vector<std::thread> t;
        for (int c = 0; c < 8; ++c)
            t.emplace_back([&, c] {
                const int fd = connecte(kPortServeur);
                for (int i = 0; i < 1000 && fd >= 0; ++i) {
                    envoie(fd, "GETFACTURE=0\xFE" "ULME\xFE" "25\xFE" "bench\xFE");
                    numeros[static_cast<std::size_t>(c)].push_back(recoit(fd, 9));
                }
                if (fd >= 0) ::close(fd);
            });
        for (auto& x : t) x.join();
        const double dt = bench::now() - t0;
        std::set<std::string> tous;
        std::size_t n = 0;
        for (const auto& v : numeros) {
            n += v.size();
            tous.insert(v.begin(), v.end());
        }
        bool suite = tous.size() == 8000 && n == 8000;
        int attendu = 1;
        for (const std::string& s : tous) {
            char t9[16];
            std::snprintf(t9, sizeof t9, "F25-%05d", attendu++);
            suite = suite && s == t9;
        }
        if (!suite) echec("GETFACTURE: numbers missing, repeated or not consecutive");
        std::printf("2. 8 x 1,000 GETFACTURE                    %.2f s (%.0f /s), %zu distinct consecutive: %s\n", dt,
                    8000 / dt, tous.size(), suite ? "yes" : "NO");
    }

    // 3 and 4. Beside the raw server.
    g_serveur = serveur;
    g_brut = brut;
    std::printf("%-44s %13s %13s   %-14s %s\n", "", "ours", "raw", "ratio", "server cpu/request: ours raw");
    if (veut('3')) {
        compare("3. TEST, 1 persistent connection", 20000, [](int port) { return debitPersistant(port, 1, 20000); });
        compare("   TEST, 8 persistent connections", 80000, [](int port) { return debitPersistant(port, 8, 10000); });
    }
    if (veut('4')) {
        compare("4. one request per connection, 1 client", 3000,
                [](int port) { return debitUneParConnexion(port, 1, 3000); });
        compare("   one request per connection, 8 clients", 12000,
                [](int port) { return debitUneParConnexion(port, 8, 1500); });
    }
    if (veut('5')) {
        // The plain loop in a folder of its own: the inodes its renames
        // free are not in the way of the files the server makes.
        const std::string dossier = racine + "/boucle";
        ::mkdir(dossier.c_str(), 0755);
        const double boucle1 = reecrituresParSeconde(dossier, 3);
        const double a8 = numerosParSeconde(racine, 8, "26", 3);
        const double a64 = numerosParSeconde(racine, 64, "27", 3);
        const double boucle = std::max(boucle1, reecrituresParSeconde(dossier, 3));
        std::printf("%-44s %13s %13s\n", "", "numbers", "plain rewrites");
        std::printf("%-44s %10.0f /s %10.0f /s   %.2fx\n", "5. GETFACTURE, 8 persistent connections", a8, boucle,
                    a8 / boucle);
        std::printf("%-44s %10.0f /s %10.0f /s   %.2fx\n", "   GETFACTURE, 64 persistent connections", a64, boucle,
                    a64 / boucle);
    }
    std::printf("server VmHWM %ld kB, raw VmHWM %ld kB; load %.2f\n", statut(serveur, "VmHWM"), statut(brut, "VmHWM"),
                bench::charge());

    ::kill(serveur, SIGTERM);
    ::kill(brut, SIGKILL);
    ::waitpid(serveur, nullptr, 0);
    ::waitpid(brut, nullptr, 0);
    return g_ok ? 0 : 1;
}
