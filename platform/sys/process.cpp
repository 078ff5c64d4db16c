#include "platform/sys/process.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/ini.h"
#include "platform/sys/internal.h"
#include "platform/sys/paths.h"
#include "platform/sys/screen.h"
#include "platform/sys/winstate.h"

#ifndef TAVIK_BUILD_DIR
#define TAVIK_BUILD_DIR ""
#endif

extern char** environ;

namespace sys {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ERROR_PATH_NOT_FOUND = 3;

// ------------------------------------------------------- program names

struct SuiteProgram {
    const char* name;    // the platform name, without ".exe"
    const char* folder;  // in the build tree
    const char* binary;
};

constexpr SuiteProgram kSuite[] = {
    {"tavikpad", "tools/tavikpad", "tavikpad"},
    {"TavikTools", "tools/taviktools", "taviktools"},
    {"dorovevor", "tools/dorovevor", "dorovevor"},
    {"TavikServeur", "tools/taviksrv", "taviksrv"},
    {"Bakorix", "tools/bakorix", "bakorix"},
    {"Trox", "tools/trox", "trox"},
    {"zuvuzerevu", "tools/zuvuzerevu", "zuvuzerevu"},
    // The BASIC runtime, started as basic2c\ACAD.exe.
    {"ACAD", "platform/basic", "basicrun"},
};

constexpr const char* kBrowsers[] = {"iexplore", "explorer"};
constexpr const char* kEditors[] = {"notepad", "edit", "Uedit32"};

// The name a program is known by: its file name without ".exe".
std::string programKey(std::string_view program)
{
    const std::size_t slash = program.find_last_of("\\/");
    std::string name(slash == std::string_view::npos ? program : program.substr(slash + 1));
    if (name.size() > 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".exe"))
        name.resize(name.size() - 4);
    return name;
}

template <std::size_t N>
bool listed(const char* const (&names)[N], std::string_view key)
{
    for (const char* n : names)
        if (equalsNoCase(n, key)) return true;
    return false;
}

const SuiteProgram* suiteProgram(std::string_view key)
{
    for (const SuiteProgram& p : kSuite)
        if (equalsNoCase(p.name, key)) return &p;
    return nullptr;
}

bool executable(const std::string& host)
{
    return ::access(host.c_str(), X_OK) == 0;
}

std::string ownFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// A suite binary beside the running program, else in the build tree.
std::string findSuiteBinary(const SuiteProgram& p)
{
    const std::string beside = ownFolder() + "/" + p.binary;
    if (executable(beside)) return beside;
    const std::string built = std::string(TAVIK_BUILD_DIR) + "/" + p.folder + "/" + p.binary;
    if (*TAVIK_BUILD_DIR && executable(built)) return built;
    return {};
}

bool isWindowsAbsolute(std::string_view a)
{
    return (a.size() >= 3 && ((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z')) &&
            a[1] == ':' && (a[2] == '\\' || a[2] == '/')) ||
           (a.size() >= 3 && a[0] == '\\' && a[1] == '\\');
}

// ----------------------------------------------------------- children

struct ChildState {
    bool ended = false;
    int code = -1;
    bool forced = false;
    int forcedCode = 0;
};

struct Children {
    std::mutex m;
    std::condition_variable cv;
    std::map<int, ChildState> states;
};

Children& children()
{
    static auto* c = new Children;  // reaper threads may outlive the statics
    return *c;
}

// The platform has no zombies: each child is reaped as it ends, and its
// code kept for waitForExit.
void reap(int pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        Children& c = children();
        std::lock_guard<std::mutex> g(c.m);
        ChildState& s = c.states[pid];
        s.ended = true;
        s.code = s.forced                ? s.forcedCode
                 : WIFEXITED(status)     ? WEXITSTATUS(status)
                 : WIFSIGNALED(status)   ? 128 + WTERMSIG(status)
                                         : -1;
        c.cv.notify_all();
    }).detach();
}

// A file of /proc (at most limit bytes), read directly (outside the fault
// table).
std::string readProc(const char* path, std::size_t limit = 4096)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string out;
    char buf[4096];
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// Writes one line on the standard error.
void sayLine(const std::string& utf8)
{
    const std::string line = utf8 + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Spawns a host command (UTF-8 arguments, argv[0] looked for along PATH)
// in dir (a host folder, empty: ours): its id, or 0 with the spawn's error
// in *error.
int spawnHost(std::vector<std::string> argv, const std::string& dir, unsigned options, int* error)
{
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options & START_DETACHED) {
        for (int fd = 0; fd < 3; ++fd)
            posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    }
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = 0;
    // Held while the child is made, so that its reaper is known before it
    // can end.
    std::unique_lock<std::mutex> g(children().m);
    const int rc = posix_spawnp(&pid, cargv[0], &fa, &attr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        *error = rc;
        return 0;
    }
    children().states[pid] = ChildState{};
    g.unlock();
    reap(pid);
    return pid;
}

// An executable of that name along the host's PATH.
bool onPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!dir.empty() && executable(dir + "/" + name)) return true;
    }
    return false;
}

// The folder a process's suite runs under, from its environment (the
// NUL-separated text of /proc/<pid>/environ), made real.
std::string rootOf(const std::string& environment)
{
    std::string root, home;
    for (std::size_t i = 0; i < environment.size();) {
        std::size_t end = environment.find('\0', i);
        if (end == std::string::npos) end = environment.size();
        const std::string_view v(environment.data() + i, end - i);
        if (v.starts_with("TAVIK_ROOT=")) root = v.substr(11);
        else if (v.starts_with("HOME=")) home = v.substr(5);
        i = end + 1;
    }
    if (root.empty()) root = (home.empty() ? std::string("/tmp") : home) + "/.local/share/tavik";
    char real[PATH_MAX];
    if (::realpath(root.c_str(), real)) root = real;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace

namespace detail {

bool startedByUs(int pid)
{
    Children& c = children();
    std::lock_guard<std::mutex> g(c.m);
    return c.states.count(pid) != 0;
}

}  // namespace detail

// --------------------------------------------------------------- public

std::vector<std::string> splitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (line[i] == '"') {
                quoted = !quoted;
                ++i;
            } else {
                arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

bool findProgram(std::string_view program, HostProgram& out, std::string& why)
{
    out = HostProgram{};
    const std::string key = programKey(program);
    const std::string ini = platformIni();
    const SuiteProgram* suite = suiteProgram(key);
    out.suite = suite != nullptr;
    for (const std::string& k : profileKeys(ini, "PROGRAMMES")) {
        if (!equalsNoCase(programKey(k), key)) continue;
        std::string value = profileValue(ini, "PROGRAMMES", k).value_or("");
        if (value.size() > 1 && value[0] == '$') value = getEnv(value.substr(1)).value_or("");
        out.command = splitCommandLine(value);
        if (out.command.empty()) {
            why = "'" + std::string(program) + "' : aucun programme dans [PROGRAMMES] de " + ini;
            return false;
        }
        return true;
    }
    if (suite) {
        const std::string binary = findSuiteBinary(*suite);
        if (!binary.empty()) {
            out.command = {windowsPath(binary)};
        } else if (equalsNoCase(key, "ACAD")) {
            out.command = {"basicrun"};
        } else {
            why = "'" + std::string(program) + "' : programme introuvable à côté de " +
                  windowsPath(ownFolder()) + " et dans le dossier de construction";
            return false;
        }
        return true;
    }
    if (listed(kBrowsers, key)) {
        out.command = {"xdg-open"};
        return true;
    }
    if (listed(kEditors, key)) {
        out.command = splitCommandLine(getEnv("VISUAL").value_or(""));
        if (out.command.empty()) {
            why = "'" + std::string(program) + "' : la variable VISUAL ne donne aucun éditeur";
            return false;
        }
        return true;
    }
    why = "'" + std::string(program) + "' : programme inconnu de la plate-forme (section [PROGRAMMES] de " +
          ini + ")";
    return false;
}

int startProcess(const std::vector<std::string>& args, std::string_view folder, unsigned options)
{
    if (args.empty() || args[0].empty()) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    HostProgram prog;
    std::string why;
    if (!findProgram(args[0], prog, why)) {
        sayLine(toUtf8(why));
        setLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The host sees UTF-8 and host paths; a Windows path of the command
    // itself (a configured or found binary) maps to its host path.
    std::vector<std::string> argv;
    for (std::size_t i = 0; i < prog.command.size(); ++i) {
        const std::string& a = prog.command[i];
        const std::string host = isWindowsAbsolute(a) ? hostPath(a) : std::string();
        argv.push_back(host.empty() ? toUtf8(a) : host);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string host = !prog.suite && isWindowsAbsolute(args[i]) ? hostPath(args[i]) : std::string();
        argv.push_back(host.empty() ? toUtf8(args[i]) : host);
    }
    std::string dir;
    if (!folder.empty()) {
        dir = hostPath(folder);
        if (dir.empty() || !isDirectory(folder)) {
            setLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
    }
    const std::string host = argv[0];
    int rc = 0;
    const int pid = spawnHost(std::move(argv), dir, options, &rc);
    if (!pid) {
        sayLine(toUtf8("'" + args[0] + "' : ") + host + ": " + std::strerror(rc));
        setLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    }
    return pid;
}

int startCommandLine(std::string_view commandLine, std::string_view folder, unsigned options)
{
    return startProcess(splitCommandLine(commandLine), folder, options);
}

bool openDocument(std::string_view document)
{
    if (document.empty()) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A URL goes as it is; a path by its host path, a page's fragment kept.
    std::string target;
    const std::size_t colon = document.find(':');
    const bool url = colon != std::string_view::npos && colon > 1 &&
                     std::all_of(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(colon),
                                 [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
    if (url) {
        target = toUtf8(document);
    } else {
        std::string_view file = document;
        std::string_view fragment;
        if (!fileExists(file) && !isDirectory(file)) {
            const std::size_t hash = document.rfind('#');
            if (hash != std::string_view::npos) {
                file = document.substr(0, hash);
                fragment = document.substr(hash);
            }
            if (!fileExists(file)) {
                setLastError(ERROR_FILE_NOT_FOUND);
                return false;
            }
        }
        target = hostPath(file);
        if (!fragment.empty()) target = "file://" + target + toUtf8(fragment);
    }
    if (onPath("xdg-open")) {
        int rc = 0;
        if (spawnHost({"xdg-open", target}, {}, 0, &rc)) return true;
        sayLine("xdg-open : " + std::string(std::strerror(rc)));
    }
    const std::string log = detail::rootFile("trace/documents.log");
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::string line = toUtf8(document) + "\n";
    const bool written = fd >= 0 && detail::writeAll(fd, line.data(), line.size());
    if (fd >= 0) ::close(fd);
    return written;
}

bool processAlive(int pid)
{
    unsigned long long start;
    return pid > 0 && detail::processStart(pid, start);
}

int parentProcessId(int pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const std::string stat = pid > 0 ? readProc(path) : std::string();
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 4 > stat.size() ? 0 : std::atoi(stat.c_str() + close + 4);
}

std::vector<int> processThreadIds()
{
    std::vector<int> ids;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const int id = std::atoi(e.path().filename().c_str());
        if (id > 0) ids.push_back(id);
    }
    return ids;
}

unsigned waitForExit(int pid, int timeoutMs, int* exitCode)
{
    if (exitCode) *exitCode = -1;
    const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                        : Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (detail::startedByUs(pid)) {
        Children& c = children();
        std::unique_lock<std::mutex> g(c.m);
        const auto ended = [&] { return c.states[pid].ended; };
        const bool done = timeoutMs < 0 ? (c.cv.wait(g, ended), true) : c.cv.wait_until(g, deadline, ended);
        if (!done) return WAIT_TIMEOUT;
        if (exitCode) *exitCode = c.states[pid].code;
        return WAIT_OBJECT_0;
    }
    while (processAlive(pid)) {
        if (Clock::now() >= deadline) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WAIT_OBJECT_0;
}

unsigned waitForInputIdle(int pid, int timeoutMs)
{
    detail::ThreadQueue* me = detail::currentQueue();
    const auto deadline = timeoutMs < 0 ? Clock::time_point::max()
                                        : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            detail::TableLock t;
            const detail::ProcessSlot* p = t.process(pid);
            if (p && p->everIdle) return WAIT_OBJECT_0;
        }
        if (!processAlive(pid)) return WAIT_FAILED;
        const auto now = Clock::now();
        if (now >= deadline) return WAIT_TIMEOUT;
        const auto step = std::min(deadline, now + std::chrono::milliseconds(10));
        if (me) {
            detail::waitHandling(*me, step, -1, [] { return false; });
        } else {
            std::this_thread::sleep_until(step);
        }
    }
}

std::vector<ProcessEntry> listProcesses()
{
    std::vector<ProcessEntry> list;
    DIR* d = ::opendir("/proc");
    if (!d) return list;
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        ProcessEntry p;
        p.pid = static_cast<int>(pid);
        char path[64], buf[PATH_MAX];
        std::snprintf(path, sizeof path, "/proc/%ld/exe", pid);
        const ssize_t n = ::readlink(path, buf, sizeof buf - 1);
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const std::string stat = readProc(path);
        if (stat.empty()) continue;
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (n > 0) {
            const std::string exe(buf, static_cast<std::size_t>(n));
            p.name = fromUtf8(exe.substr(exe.rfind('/') + 1));
        } else {
            p.name = fromUtf8(stat.substr(open + 1, close - open - 1));
        }
        p.parent = std::atoi(stat.c_str() + close + 4);  // ") S ppid"
        list.push_back(std::move(p));
    }
    ::closedir(d);
    std::sort(list.begin(), list.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return list;
}

bool suiteProcess(int pid)
{
    if (pid <= 0) return false;
    if (pid == ::getpid()) return true;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d", pid);
    struct stat st;
    if (::stat(path, &st) != 0 || st.st_uid != ::getuid()) return false;
    std::snprintf(path, sizeof path, "/proc/%d/environ", pid);
    // A process caught in its exec shows no environment for a moment.
    std::string environment = readProc(path, 1u << 20);
    for (int i = 0; i < 20 && environment.empty() && processAlive(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        environment = readProc(path, 1u << 20);
    }
    return !environment.empty() && rootOf(environment) == rootHostPath();
}

bool terminateProcess(int pid, int exitCode)
{
    bool ours = detail::startedByUs(pid) || suiteProcess(pid);
    if (!ours) {
        detail::TableLock t;
        ours = t.process(pid) != nullptr;
    }
    if (!ours || pid <= 0) {
        setLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    {
        Children& c = children();
        std::lock_guard<std::mutex> g(c.m);
        if (auto it = c.states.find(pid); it != c.states.end() && !it->second.ended) {
            it->second.forced = true;
            it->second.forcedCode = exitCode;
        }
    }
    if (::kill(pid, SIGKILL) != 0) {
        setLastError(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace sys
