// The file sort: a file's text lines or fixed-size binary records sorted
// in place, after a backup copy of it (same drive, folder and name,
// extension ".bak", replacing an older one).
#pragma once

#include "widgal/api.h"

// mode: its sign the order (negative: descending); |mode| 0 or 1 text
// lines with the caller's unique flag, 2 text lines without duplicates,
// m >= 3 binary records of m bytes (a shorter tail is dropped).
//   Text lines end at LF or NUL (a CR stays part of the line); lines of 2
//   bytes or fewer are dropped; each duplicate refused prints
//   "\nEliminé : %s " on the standard output. Equal records keep their
//   order. Lines are written each followed by one LF.
// Returns the number of records kept; with fewer than 2 the file is left
// untouched. 1 with the message "fichier non trouvé ou Vide" for a missing
// file or one of fewer than 5 bytes. -1 when the file cannot be read,
// backed up or rewritten: the file is then as it was (the rewrite is
// atomic, and the backup is a copy made before it).
WIDGAL_C int tri_de_fichier(const char* path, int mode, int unique);
