// Test entry point: a private $TAVIK_ROOT made before the suite's libraries
// start, a French process locale, and the dispatch of child processes.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void removeRoot()
{
    // Kernel objects left by killed children carry the root's prefix.
    const std::string prefix = sys::objectName("").substr(1);
    if (DIR* d = ::opendir("/dev/shm")) {
        while (dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                ::unlinkat(::dirfd(d), e->d_name, 0);
        ::closedir(d);
    }
    ::nftw(g_root, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Runs before any shared library's initialisers, so that nothing of the
// suite ever starts under the user's own root.
void makeTestRoot(int, char**, char**)
{
    const char* given = std::getenv("TAVIK_ROOT");
    if (given && *given) return;
    std::strcpy(g_root, "/tmp/tavik-test.XXXXXX");
    if (!::mkdtemp(g_root)) {
        std::perror("mkdtemp");
        std::_Exit(2);
    }
    ::setenv("TAVIK_ROOT", g_root, 1);
    // An installed tree, as the start-up of the base library expects it.
    std::string p = g_root;
    for (const char* sub : {"/drives", "/drives/c", "/drives/c/TAVIK_32",
                            "/drives/c/TAVIK_32/DLL", "/drives/c/TAVIK_32/INI"}) {
        ::mkdir((p + sub).c_str(), 0755);
    }
    std::atexit(removeRoot);
}

}  // namespace

__attribute__((section(".preinit_array"), used))
static void (*const g_preinit)(int, char**, char**) = makeTestRoot;

int main(int argc, char** argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--tavik-child=", 14) == 0)
        return tavik::test::runChildMain(argc, argv);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        std::fputs("fr_FR.UTF-8 missing (install locales-all)\n", stderr);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
