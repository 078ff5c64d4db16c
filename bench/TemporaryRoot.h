// Benchmarks never write under the user's own $TAVIK_ROOT: without one set,
// the program runs again under a temporary root, removed when it ends.
#pragma once

#include <cstdlib>

#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// True in the parent, which then returns status (the run's own); false in
// a process that already has a root and does the work.
inline bool rerunUnderTemporaryRoot(char** argv, int& status)
{
    if (std::getenv("TAVIK_ROOT")) return false;
    char root[] = "/tmp/tavik-bench.XXXXXX";
    status = 2;
    if (!::mkdtemp(root)) return true;
    ::setenv("TAVIK_ROOT", root, 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv("/proc/self/exe", argv);
        std::_Exit(2);
    }
    int wait = 0;
    if (child > 0) ::waitpid(child, &wait, 0);
    ::nftw(root, [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
    status = child > 0 && WIFEXITED(wait) ? WEXITSTATUS(wait) : 2;
    return true;
}

}  // namespace bench
