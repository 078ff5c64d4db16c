// Processes: start, wait, list and end; and the programs the suite may
// start, by their platform names.
//
// Program names: the section [PROGRAMMES] of the platform's settings file
// (platformIni, screen.h) maps the names of the programs the suite starts
// or looks for (the file name, compared without ".exe" and without regard
// to case) to host commands:
//   tavikpad.exe=/opt/tavik/bin/tavikpad
//   notepad.exe=$VISUAL          a value "$NAME" is the environment variable's
//   iexplore.exe=                an empty value: the program is not to be had
// A value is a program (a path, or a name looked for along PATH) followed by
// fixed arguments, separated by blanks; double quotes group. Without an
// entry, the defaults: the suite's own programs (tavikpad, TavikTools,
// dorovevor, TavikServeur, Bakorix, Trox, zuvuzerevu) are their binaries
// found beside the running program or in the build tree; the browser and
// the file explorer (iexplore, explorer) are xdg-open; a text editor
// (notepad, edit, Uedit32) is $VISUAL; the BASIC runtime (ACAD, started
// from the folder basic2c) is basicrun. Any other program fails, with one
// line on the standard error.
// The suite's own programs receive their arguments as given (Windows
// forms); the host's receive every argument that is an absolute Windows
// path as its host path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/api.h"

namespace sys {

// A command line split by the platform's rules: blanks separate, double
// quotes group, 2n backslashes before a quote give n and open or close,
// 2n + 1 give n and a quote, other backslashes stand for themselves.
SYS_API std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The host command of a program (first argument: the host program), and
// whether it is one of the suite's. false, with the line to show in why,
// when the program is not to be had.
struct HostProgram {
    std::vector<std::string> command;
    bool suite = false;
};
SYS_API bool findProgram(std::string_view program, HostProgram& out, std::string& why);

// Options of a start. START_DETACHED: away from the caller's terminal (a
// session of its own, the standard input, output and error on /dev/null),
// as a program detached from any console.
constexpr unsigned START_DETACHED = 1;

// Starts a program: args[0] is its name or path (Windows form), the others
// its arguments, each passed as it is (no shell sees them); folder
// (Windows form) its working folder, empty for the caller's. No handle is
// inherited but the standard input, output and error. The process id,
// which is also its main thread's id, or 0 on failure (getLastError: 2 an
// unknown program, its one line printed; 3 the folder missing; else the
// failure's code).
SYS_API int startProcess(const std::vector<std::string>& args, std::string_view folder = {},
                         unsigned options = 0);
SYS_API int startCommandLine(std::string_view commandLine, std::string_view folder = {},
                             unsigned options = 0);

// Opens a document with the program the host gives its type, as the
// platform's shell "open" does: a Windows-form path (a page may end with
// "#" and a fragment) or a URL ("http:", "https:", "file:", "mailto:").
// xdg-open, when the PATH has one, is started with it and not waited for;
// otherwise the request is recorded as one line, the document as given (in
// UTF-8), in $TAVIK_ROOT/trace/documents.log, so that a run without a
// desktop shows what it would have opened. true when started or recorded;
// false for an empty document, or a path that names nothing (2).
SYS_API bool openDocument(std::string_view document);

constexpr unsigned WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFF;

// Waits for a process to end (timeoutMs < 0: for ever). Its exit code goes
// to *exitCode for a process this one started (128 + the signal when one
// ended it; the code given to terminateProcess), else -1.
SYS_API unsigned waitForExit(int pid, int timeoutMs, int* exitCode = nullptr);
// Waits until the process has been idle once (bus.h), handling the
// messages sent to the calling thread meanwhile. WAIT_FAILED when the
// process ends first or does not exist.
SYS_API unsigned waitForInputIdle(int pid, int timeoutMs);
SYS_API bool processAlive(int pid);
// The process that started a live process, or 0.
SYS_API int parentProcessId(int pid);
// The thread ids of the calling process.
SYS_API std::vector<int> processThreadIds();

struct ProcessEntry {
    int pid = 0;
    int parent = 0;
    std::string name;  // the executable's file name
};
// The host's processes, in increasing id order.
SYS_API std::vector<ProcessEntry> listProcesses();

// Whether a live process is one of the suite's under this root: of the
// same user, its $TAVIK_ROOT (or its default) the same folder as ours.
SYS_API bool suiteProcess(int pid);

// Ends a process of the suite under this root, or one this process started;
// any other fails with 5.
SYS_API bool terminateProcess(int pid, int exitCode);

}  // namespace sys
