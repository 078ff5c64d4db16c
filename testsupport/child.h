// Helpers for tests that need other processes and a private $TAVIK_ROOT.
//
// Every test process runs under its own temporary $TAVIK_ROOT (made before
// any library of the suite starts, removed when the process that made it
// exits). A test starts children by re-running its own binary on a function
// registered with TAVIK_CHILD; the children inherit the root.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace tavik::test {

using ChildFn = int (*)(const std::vector<std::string>& args);

struct ChildRegistrar {
    ChildRegistrar(const char* name, ChildFn fn);
};

// Starts the named child function in a new process; its standard output and
// error go to the parent's unless capture is given (then read with
// readCaptured after waitChild). Returns the pid, or -1.
pid_t startChild(const std::string& name, const std::vector<std::string>& args = {},
                 int* captureFd = nullptr);

// Exit code of the child, 128 + signal when it was killed, or -1 when it did
// not end within timeoutMs (it is then killed).
int waitChild(pid_t pid, int timeoutMs = 60000);

// Runs a child to its end and returns what it wrote on stdout and stderr.
std::string runChild(const std::string& name, const std::vector<std::string>& args,
                     int* exitCode, int timeoutMs = 60000);

// Starts a program (argv[0], its path) without a shell, its output as
// startChild's; the pid, or -1. End it with kill and waitChild.
pid_t startProgram(const std::vector<std::string>& argv, int* captureFd = nullptr);

// Runs a program (argv[0], its path) to its end, without a shell, and
// returns what it wrote on stdout and stderr; *exitCode as waitChild.
std::string runProgram(const std::vector<std::string>& argv, int* exitCode,
                       int timeoutMs = 60000);

// One line of a child's output (without its line feed), waited for at most
// timeoutMs; what came so far when the child ended or said nothing.
std::string readLine(int fd, int timeoutMs = 30000);

// Reads everything left on a capture descriptor and closes it.
std::string readCaptured(int fd);

// Host path of the test's $TAVIK_ROOT, ending without a slash.
std::string rootPath();

// Writes bytes to a host path (creating folders), reads one back, lists names.
void writeHostFile(const std::string& hostPath, const std::string& bytes);
std::string readHostFile(const std::string& hostPath);
std::vector<std::string> listHostDir(const std::string& hostPath);

// The platform's settings file ($TAVIK_ROOT/platform.ini) with the given
// text for the life of the object; removed afterwards, so that the tests
// that follow in the same root see the defaults.
class PlatformIni {
public:
    explicit PlatformIni(const std::string& text);
    ~PlatformIni();
    PlatformIni(const PlatformIni&) = delete;
    PlatformIni& operator=(const PlatformIni&) = delete;
};

}  // namespace tavik::test

#define TAVIK_CHILD(name)                                                        \
    static int tavikChild_##name(const std::vector<std::string>& args);        \
    static ::tavik::test::ChildRegistrar tavikChildReg_##name(#name,           \
                                                              tavikChild_##name); \
    static int tavikChild_##name([[maybe_unused]] const std::vector<std::string>& args)
