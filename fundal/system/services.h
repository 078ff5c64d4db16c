// The base library's free functions on processes and system services, and
// the settings editor. The DOS class (DOS.h) holds the rest.
#pragma once

#include "fundal/api.h"

class CPoint3d;

// Starts a program (or, for "/x" + path or with flag 2, opens a document by
// its type). wait 0: no wait, returns the new process's main thread id;
// 1-999: waits for its end; 1,000 and more: waits at most that many ms;
// then returns 1. Flag 4: high priority, no console. A start that fails
// gives 0; with flag 1, -1 or 0 from the command interpreter's answer.
// Programs start with the message bus's process layer: until it is there,
// nothing starts and the result is 0.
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
