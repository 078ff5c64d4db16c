// A piece of a bench run in a child process of its own: its wall time
// (measured by the child, sent back on a pipe) and its peak memory (kB).
#pragma once

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

template <class F>
inline void enfant(const char* nom, F&& f, double& temps, long& pic)
{
    int p[2];
    if (::pipe(p) != 0) std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        const double t = f();
        [[maybe_unused]] const ssize_t n = ::write(p[1], &t, sizeof t);
        ::_exit(0);
    }
    ::close(p[1]);
    temps = -1;
    [[maybe_unused]] const ssize_t n = ::read(p[0], &temps, sizeof temps);
    ::close(p[0]);
    int etat = 0;
    rusage u{};
    ::wait4(pid, &etat, 0, &u);
    pic = u.ru_maxrss;
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0) std::fprintf(stderr, "%s: failed\n", nom);
}

}  // namespace bench
