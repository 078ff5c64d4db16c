/*
 * Re-runs the test binary or starts another program, and collects its exit code and output.
 * Registrars fill a map from names to functions during static initialisation; startChild passes a
 * name as the first argument, and runChildMain in the new process looks it up and calls the
 * function. Both kinds of start go through spawn, and the calls that run to the end read the pipe
 * on a second thread while waitChild waits. A caller that takes a capture descriptor owns it until
 * readCaptured closes it. The rest handles host files and the root folder that TAVIK_ROOT names.
 */
#include "testsupport/child.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavik::test {

namespace {
// The local static is built at first use, so registrars in other source files can insert whatever
// order the files are initialised in.
std::map<std::string, ChildFn>& registry()
{
    static std::map<std::string, ChildFn> r;
    return r;
}
}  // namespace

ChildRegistrar::ChildRegistrar(const char* name, ChildFn fn)
{
    registry()[name] = fn;
}

int runChildMain(int argc, char** argv)
{
    // Needs argv[1] to be present: "--tavik-child=" is 14 characters long, so "--tavik-child=echo"
    // leaves "echo".
    const std::string name = argv[1] + 14;
    auto it = registry().find(name);
    if (it == registry().end()) {
        std::fprintf(stderr, "no child function '%s'\n", name.c_str());
        return 99;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    const int rc = it->second(args);
    // Empties the stdio buffers here, so the output reaches the pipe even if the process then ends
    // without the usual exit steps.
    std::fflush(nullptr);
    return rc;
}

namespace {

// Starts program with argv, its output captured into *captureFd when given.
pid_t spawn(const char* program, const std::vector<std::string>& all, int* captureFd)
{
    // The argv pointers lead into these strings, so copy must stay unchanged until posix_spawn
    // returns.
    std::vector<std::string> copy = all;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int fds[2] = {-1, -1};
    if (captureFd) {
        // Both pipe ends close on exec; the duplicates made on 1 and 2 do not, so the started
        // program holds only those.
        if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end has to be closed, or a read of fds[0] would never reach the end of
    // the output.
    if (captureFd) {
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            return -1;
        }
        *captureFd = fds[0];
    }
    return rc == 0 ? pid : -1;
}

std::string runCaptured(const char* program, const std::vector<std::string>& all, int* exitCode,
                        int timeoutMs)
{
    int fd = -1;
    const pid_t pid = spawn(program, all, &fd);
    if (pid < 0) {
        if (exitCode) *exitCode = -1;
        return {};
    }
    // Drain while waiting so that a chatty child never blocks on the pipe.
    std::string out;
    std::thread reader([&] { out = readCaptured(fd); });
    // On a time-out waitChild kills the child, which closes the child's write end; the join must
    // come before out is returned.
    const int rc = waitChild(pid, timeoutMs);
    reader.join();
    if (exitCode) *exitCode = rc;
    return out;
}

}  // namespace

pid_t startChild(const std::string& name, const std::vector<std::string>& args,
                 int* captureFd)
{
    std::vector<std::string> all{"/proc/self/exe", "--tavik-child=" + name};
    all.insert(all.end(), args.begin(), args.end());
    char exe[4096];
    // readlink adds no terminator, hence the byte kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = 0;
    return spawn(exe, all, captureFd);
}

pid_t startProgram(const std::vector<std::string>& argv, int* captureFd)
{
    return argv.empty() ? -1 : spawn(argv[0].c_str(), argv, captureFd);
}

int waitChild(pid_t pid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // A child ended by SIGKILL (9) from elsewhere gives 137; one killed below for its
            // time-out gives -1.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (r < 0) return -1;
        // The blocking waitpid after the kill collects the child, so it does not stay behind as a
        // zombie.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    char c;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return line;
        // Reading single bytes leaves what follows the line feed in the pipe for the next readLine
        // or readCaptured. The time limit starts anew at each byte.
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0 || c == '\n') return line;
        line += c;
    }
}

std::string readCaptured(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fd);
    return out;
}

std::string runChild(const std::string& name, const std::vector<std::string>& args,
                     int* exitCode, int timeoutMs)
{
    std::vector<std::string> all{"/proc/self/exe", "--tavik-child=" + name};
    all.insert(all.end(), args.begin(), args.end());
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        if (exitCode) *exitCode = -1;
        return {};
    }
    exe[n] = 0;
    return runCaptured(exe, all, exitCode, timeoutMs);
}

std::string runProgram(const std::vector<std::string>& argv, int* exitCode, int timeoutMs)
{
    if (argv.empty()) {
        if (exitCode) *exitCode = -1;
        return {};
    }
    return runCaptured(argv[0].c_str(), argv, exitCode, timeoutMs);
}

std::string rootPath()
{
    const char* r = std::getenv("TAVIK_ROOT");
    // An unset variable gives "", and a lone "/" is kept; "/tmp/t//" becomes "/tmp/t".
    std::string s = r ? r : "";
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void writeHostFile(const std::string& hostPath, const std::string& bytes)
{
    // "/a/b/c.txt" makes "/a", then "/a/b". Starting at 1 skips the leading slash, and mkdir's
    // failure on an existing folder is ignored.
    for (size_t i = 1; i < hostPath.size(); ++i)
        if (hostPath[i] == '/') ::mkdir(hostPath.substr(0, i).c_str(), 0755);
    std::ofstream f(hostPath, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string readHostFile(const std::string& hostPath)
{
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream f(hostPath, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> listHostDir(const std::string& hostPath)
{
    // Names keep readdir's order, which is not sorted; a folder that cannot be opened gives an
    // empty list.
    std::vector<std::string> names;
    if (DIR* d = ::opendir(hostPath.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

PlatformIni::PlatformIni(const std::string& text)
{
    writeHostFile(rootPath() + "/platform.ini", text);
}

PlatformIni::~PlatformIni()
{
    ::unlink((rootPath() + "/platform.ini").c_str());
}

}  // namespace tavik::test
