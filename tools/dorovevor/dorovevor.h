// dorovevor: the launcher of the suite's office tools.
//
// Command line: the arguments beginning with '/' or '-' are options, the
// others parameters; only the first option is read, upper-cased, by its
// second character:
//   /?           the usage, on the global text window and in a box
//   /U           asks the running launcher to close (WM_CLOSE to its
//                window); ends its process when the window is still there
//                5 s later and the process is this suite's "dorovevor" of
//                this user under this root; then waits 500 ms
//   /A           the address book for the company "ULME"
//   /G [base]    the office-management dialog (brought to the front when
//                one exists, else run modally); /GUPD first sends the
//                affaires to the land surveyors' portal; /GEO runs the
//                national geoportal dialog. A base, an existing file of at
//                most 259 characters, becomes the office database of the
//                shared variables (another gives one line and is ignored)
//   /TS:address  sends "TEST=Serveur OK" to the request server there and
//                shows "SERVEUR OK sur l'adresse:%s" or "Pas de serveur sur
//                l'adresse:%s"
//   otherwise    the launcher's window (CDorovevorDlg.h), unless one runs:
//                that one is asked to come to the front (WM_TAVIK 1, 1)
// The window runs modally while a ui::Driver serves the thread (a scripted
// run), else under the program's own message loop until it is closed.
// The system's foreground lock is a machine-wide switch left alone (one
// line on the standard error).
// Exit code: 0, or the result of the dialog /GEO runs.
#pragma once

#include <string>
#include <vector>

namespace dorovevor {

// args[0] is the program's path (Windows form), the others its arguments
// (Windows-1252).
int run(const std::vector<std::string>& args);

// The usage text of /?.
extern const char* const kUsage;

}  // namespace dorovevor
