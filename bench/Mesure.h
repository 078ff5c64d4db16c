// Clock and memory of a bench program: seconds of the steady clock and the
// process's peak resident memory (VmHWM, kB; -1 when it cannot be read).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline long peakKb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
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

}  // namespace bench
