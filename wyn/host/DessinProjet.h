// The chantier's own drawing: the command SOPENDWG that opens or restores
// it (started again from its header drawing when the header changed),
// emptying a drawing file, and opening a drawing in place of the current
// one.
//   A header copy that cannot be written over the chantier's drawing goes
//   to a file of its own in C:\temp (never a fixed shared name).
//   Threads: the host's thread.
#pragma once

#include <string>

// Erases every entity of a drawing file (and, unless the drawing keeps
// them, the purgeable layers of loaded zones), empties its zone list and
// saves it when something was erased. 0 the file cannot be read, 1 done,
// 2 the file is the current drawing (saved first when it holds more than
// 4 entities).
int dessin_vide_cree(const char* chemin);

// Makes the drawing (null: a new empty one) the current one: in its place
// in single-document mode, beside it otherwise. 0 (also for a path that
// does not exist).
int dessin_ouvre(const char* chemin);
// Opens a drawing in place of the current one through the host; RTNORM
// when opened, the host's status otherwise, 0 after an exception (with a
// console line).
int MyAcedSyncFileOpen(const char* chemin);
// The chantier drawing's path: the working folder, the chantier file's
// name, ".dwg".
std::string dessin_projet_chemin();
void SOPENDWG();
