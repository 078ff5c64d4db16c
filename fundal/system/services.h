// The base library's free functions on processes and system services, and
// the settings editor. The DOS class (DOS.h) holds the rest.
#pragma once

#include "fundal/api.h"

class CPoint3d;

// Starts a program, or opens a document by its type ("/x" + path, or flag
// 2: sys::openDocument, no wait, 0).
// A program: the command line is split into its arguments by the
// platform's rules (process.h) and the program started with them as they
// are, never through a shell. wait 0: returns the new process's main
// thread id, after publishing in pvg->hWndDoc each top-level window of
// that thread in turn (the last stays); a program of the suite is given
// up to 5 s to be ready (idle) first, so that its windows exist; a host
// program has none and is not waited for. wait from 1 to 999 (or below
// 0): waits for its end; 1,000 and more: at most that many ms; then the
// window that was in front comes back to the front, and the result is 1.
// Flag 4: detached from the terminal (START_DETACHED); the priority stays
// normal (a higher one is not granted to a user's programs here). A start
// that fails gives 0, or -1 with flag 1 (there is no command interpreter
// to try the line with: it would fail as well).
FUNDAL_C int mshell(const char* command, int wait, int flags);

// Privileges are not changed here: 0 and one line.
FUNDAL_C int SetPrivilege(void* token, const char* privilege, int enable);

// DOS::Bip.
FUNDAL_C void _bip(int* p);

// Height correction for the earth's curvature between a and b, in metres:
// the plan distance squared over twice GeoRayonTerre; 0 when the radius is
// below 1,000 km or the correction above 500 m.
FUNDAL_API double GetDzCourbureTerre(const CPoint3d& a, const CPoint3d& b);

// Opens a settings file in the editor of the settings (EDITOR, or EDITWAIT
// with flag 1, of [GENERAL] of "TAVIK"; "NOTEPAD" by default). A name with
// ".INI" is looked for in the local INI folder, ".DEF" in the reference
// one, else as lettres say (L, R), else as given. Flag 1 waits for the
// editor; flag 2 shows a message when the file is not found. Returns what
// DOS::Shell gives, 0 when the file is not found.
FUNDAL_C int EditIniFile(const char* file, const char* lettres, int flags);
