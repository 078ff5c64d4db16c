// Clock and memory of a bench program: seconds (or milliseconds) of the
// steady clock and the process's peak resident memory (VmHWM, kB; -1 when
// it cannot be read).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds from a to b.
inline double ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Seconds of CPU time used by the process.
inline double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The machine's load average over a minute; -1 when it cannot be read.
inline double charge()
{
    double l = -1;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &l) != 1) l = -1;
        std::fclose(f);
    }
    return l;
}

struct Temps {
    double reel, cpu;
};

// The medians of the real and CPU times of fois runs of f.
template <class F>
Temps mediane(F f, int fois = 5)
{
    std::vector<double> r, c;
    for (int i = 0; i < fois; ++i) {
        const double t0 = now(), c0 = cpu();
        f();
        r.push_back(now() - t0);
        c.push_back(cpu() - c0);
    }
    std::sort(r.begin(), r.end());
    std::sort(c.begin(), c.end());
    return {r[r.size() / 2], c[c.size() / 2]};
}

// A figure of /proc/self/status in kB ("VmHWM:", "VmRSS:"); -1 when it
// cannot be read.
inline long statusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

inline long peakKb() { return statusKb("VmHWM:"); }

// The peak from here on: the high-water mark reset to the current size,
// which is returned (subtract it from a later peakKb()).
inline long resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return statusKb("VmRSS:");
}

// Runs f in a child process (so that its peak memory is its own): the line
// it returns, read through a pipe; empty when the child could not run.
template <class F>
std::string dansEnfant(F f)
{
    int tube[2];
    if (::pipe(tube) != 0) return {};
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        ::close(tube[0]);
        const std::string ligne = f();
        if (::write(tube[1], ligne.data(), ligne.size()) < 0) std::_Exit(3);
        std::_Exit(0);
    }
    ::close(tube[1]);
    char ligne[512] = {};
    const ssize_t lu = ::read(tube[0], ligne, sizeof ligne - 1);
    ::close(tube[0]);
    int etat = 0;
    ::waitpid(enfant, &etat, 0);
    return lu > 0 ? std::string(ligne, static_cast<size_t>(lu)) : std::string();
}

// The process's resident memory now (VmRSS, kB); -1 when it cannot be read.
inline long rssKb()
{
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char l[256];
        while (std::fgets(l, sizeof l, f))
            if (std::strncmp(l, "VmRSS:", 6) == 0) kb = std::atol(l + 6);
        std::fclose(f);
    }
    return kb;
}

}  // namespace bench
