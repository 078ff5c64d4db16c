// The data library's start and end in a process, and the help dispatcher.
//   Start (when the library loads): the base library's version 2010, the
//   console mode, the character tables, the help redirection, the settings
//   "SQUORZ" [general] poste, Nbresauve, Debug; then, in the first process
//   of all (a count shared by every process that has the library loaded),
//   the folder C:\temp and the company code; in every process the default
//   projection and the check of the shared general block's size.
//   End: the last process deletes the temporary database and frees the
//   shared lists of folders.
//   Granting other processes the foreground is a machine-wide switch that
//   the platform does not make; nothing is done for it.
//   Help: while the library is loaded, WinHelpA of the process goes to the
//   dispatcher (MyWinhelp), which hands compiled HTML help (.chm) to
//   DOS::AideHtml; classic help files have no viewer here and answer 0.
#pragma once

#include <cstdint>

#include "platform/sys/window.h"
#include "widgal/api.h"

constexpr unsigned HELP_CONTEXT = 0x1;
constexpr unsigned HELP_COMMAND = 0x102;

class WIDGAL_API CWidgalApp {
public:
    CWidgalApp();   // construction steps and the redirection
    ~CWidgalApp();  // the redirection ends
    int InitInstance();
    int ExitInstance();
    static bool RedirectionEnPlace();
};

// The help call of the process: the dispatcher while the redirection is in
// force, else the classic help (0: no classic help viewer).
WIDGAL_C int WinHelpA(sys::Hwnd window, const char* helpFile, unsigned command, std::uintptr_t data);
// The dispatcher: 1 for a compiled HTML help file with a command other
// than HELP_COMMAND; HELP_COMMAND: DOS::AideHtml on the file and topic of
// the macro, 0 when the macro has no comma or quotes; anything else goes to
// the classic help.
WIDGAL_C int MyWinhelp(sys::Hwnd window, const char* helpFile, unsigned command, std::uintptr_t data);
// Registers the COM server in file (a library of the suite's program
// folders, com/Classes.h): 0 done, 32 when it cannot be loaded (it is
// missing, outside those folders or no library; the message box
// "Probleme de chargement du fichier : " and the name is shown), -100 when
// it has no registration entry. The library stays loaded.
WIDGAL_C int regocx(const char* file);
// The count of processes that have the library loaded.
WIDGAL_C int WidgalAttachCount();
