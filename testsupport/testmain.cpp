// Test entry point: a private $TAVIK_ROOT made before the suite's libraries
// start, a French process locale, and the dispatch of child processes.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"

namespace tavik::test {
int runChildMain(int argc, char** argv);  // child.cpp
}

namespace {

char g_root[64];
char g_objectPrefix[128];  // taken in main: exit handlers run after statics die

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void removeRoot()
{
    // Kernel objects left by killed children carry the root's prefix.
    const size_t n = std::strlen(g_objectPrefix);
    if (DIR* d = n ? ::opendir("/dev/shm") : nullptr) {
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, g_objectPrefix, n) == 0)
                ::unlinkat(::dirfd(d), e->d_name, 0);
        ::closedir(d);
    }
    ::nftw(g_root, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Runs before any shared library's initialisers, so that nothing of the
// suite ever starts under the user's own root. The environment cannot be
// changed this early (the C library takes it again from the stack), so the
// process starts itself anew with the root in its environment.
void makeTestRoot(int, char** argv, char** envp)
{
    for (char** e = envp; *e; ++e)  // getenv does not work yet
        if (std::strncmp(*e, "TAVIK_ROOT=", 11) == 0 && (*e)[11]) return;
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
    std::vector<std::string> vars{"TAVIK_ROOT=" + p, "TAVIK_TEST_ROOT_OWNER=" + p};
    std::vector<char*> env;
    for (char** e = envp; *e; ++e) env.push_back(*e);
    for (auto& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    ::execve("/proc/self/exe", argv, env.data());
    std::perror("execve");
    std::_Exit(2);
}

}  // namespace

__attribute__((section(".preinit_array"), used))
static void (*const g_preinit)(int, char**, char**) = makeTestRoot;

int main(int argc, char** argv)
{
    const char* owner = std::getenv("TAVIK_TEST_ROOT_OWNER");
    const char* root = std::getenv("TAVIK_ROOT");
    if (owner && root && std::strcmp(owner, root) == 0 && std::strlen(root) < sizeof g_root) {
        std::strcpy(g_root, root);
        ::unsetenv("TAVIK_TEST_ROOT_OWNER");  // children leave the root to us
        std::atexit(removeRoot);
        const std::string prefix = sys::objectName("").substr(1);
        std::snprintf(g_objectPrefix, sizeof g_objectPrefix, "%s", prefix.c_str());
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
