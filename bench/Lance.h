// A program run to its end, its standard output and error gathered in a
// file: what it wrote, and its exit status (128 + the signal when killed,
// -1 when it could not start).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline std::string lance(const std::vector<std::string>& argv, const std::string& sortie, int* rc)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    pid_t pid = -1;
    *rc = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        *rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream f(sortie, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace bench
