// Test entry point: a private $TAVIK_ROOT made before the suite's libraries
// start, a French process locale, and the dispatch of child processes.
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"

namespace tavik::test {
int runChildMain(int argc, char** argv);  // child.cpp
}

namespace {

constexpr const char* kPrefixFile = "/.object-prefix";

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

// Removes the root and the kernel objects named after it.
void removeRoot(const std::string& root)
{
    char prefix[256] = {};
    const int fd = ::open((root + kPrefixFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = ::read(fd, prefix, sizeof prefix - 1);
        ::close(fd);
    }
    const size_t n = std::strlen(prefix);
    if (DIR* d = n ? ::opendir("/dev/shm") : nullptr) {
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, prefix, n) == 0) ::unlinkat(::dirfd(d), e->d_name, 0);
        ::closedir(d);
    }
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

constexpr const char* kMadeVar = "TAVIK_TEST_ROOT_MADE=";  // "<parent pid>:<root>"

// The value of name= in envp, or null (getenv does not work yet).
const char* envValue(char** envp, const char* name)
{
    const size_t n = std::strlen(name);
    for (char** e = envp; *e; ++e)
        if (std::strncmp(*e, name, n) == 0) return *e + n;
    return nullptr;
}

// Whether this process is the re-run of a test made below, by its parent,
// with the root that parent made.
bool reRunOfMadeRoot(char** envp)
{
    const char* made = envValue(envp, kMadeVar);
    const char* root = envValue(envp, "TAVIK_ROOT=");
    if (!made || !root) return false;
    const std::string m = made;
    const size_t colon = m.find(':');
    return colon != std::string::npos &&
           m.substr(0, colon) == std::to_string(::getppid()) && m.substr(colon + 1) == root;
}

// Runs before any shared library's initialisers, so that nothing of the
// suite ever starts under the user's own root: a test always makes a
// private root, whatever the environment says. Only a child started by a
// test (--tavik-child=) keeps the root its test gave it. The environment
// cannot be changed this early (the C library takes it again from the
// stack), so the test runs in a child started with the root in its
// environment; this process waits for it, removes the root whatever way it
// ended, and ends the same way.
void makeTestRoot(int argc, char** argv, char** envp)
{
    const char* given = envValue(envp, "TAVIK_ROOT=");
    if (argc > 1 && std::strncmp(argv[1], "--tavik-child=", 14) == 0 && given && *given) return;
    if (reRunOfMadeRoot(envp)) return;
    char root[64] = "/tmp/tavik-test.XXXXXX";
    if (!::mkdtemp(root)) {
        std::perror("mkdtemp");
        std::_Exit(2);
    }
    // An installed tree, as the start-up of the base library expects it.
    const std::string p = root;
    for (const char* sub : {"/drives", "/drives/c", "/drives/c/TAVIK_32",
                            "/drives/c/TAVIK_32/DLL", "/drives/c/TAVIK_32/INI"}) {
        ::mkdir((p + sub).c_str(), 0755);
    }
    std::string var = "TAVIK_ROOT=" + p;
    std::string made = kMadeVar + std::to_string(::getpid()) + ":" + p;
    std::vector<char*> env;
    for (char** e = envp; *e; ++e)
        if (std::strncmp(*e, "TAVIK_ROOT=", 11) != 0 && std::strncmp(*e, kMadeVar, std::strlen(kMadeVar)) != 0)
            env.push_back(*e);
    env.push_back(var.data());
    env.push_back(made.data());
    env.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::_Exit(2);
    }
    if (child == 0) {
        ::execve("/proc/self/exe", argv, env.data());
        std::perror("execve");
        std::_Exit(2);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    removeRoot(p);
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(status));
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
}

}  // namespace

__attribute__((section(".preinit_array"), used))
static void (*const g_preinit)(int, char**, char**) = makeTestRoot;

int main(int argc, char** argv)
{
    ::unsetenv(std::string(kMadeVar, std::strlen(kMadeVar) - 1).c_str());
    // Tell the waiting parent which kernel objects belong to this root.
    if (const char* root = std::getenv("TAVIK_ROOT")) {
        const std::string file = std::string(root) + kPrefixFile;
        if (::access(file.c_str(), F_OK) != 0) {
            const std::string prefix = sys::objectName("").substr(1);
            if (FILE* f = std::fopen(file.c_str(), "w")) {
                std::fputs(prefix.c_str(), f);
                std::fclose(f);
            }
        }
    }
    if (argc > 1 && std::strncmp(argv[1], "--tavik-child=", 14) == 0)
        return tavik::test::runChildMain(argc, argv);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        std::fputs("fr_FR.UTF-8 missing (install locales-all)\n", stderr);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
