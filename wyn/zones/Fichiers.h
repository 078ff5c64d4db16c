// The LISP file functions in the manner of the old DOS commands, and the
// folder listing that also serves the BASIC function DIR.
//   Arguments: strings, 16-bit integers or reals; an optional argument of
//   another type ends the optional part; a required string of another type
//   (but the command line of S_SH) is reported through ads_erreur_param
//   (kind "A") and the function ends without a result. A failing file
//   operation answers nil (or -1 for S_GETATT without its flag), with a
//   message only when the caller asked for one (the host's print routine).
//   Threads: the host's main thread only.
#pragma once

#include <string>

struct liste_codee;

// S_REN and S_RENAME: (old new [flag]) 1, or nil.
int S_REN();
// S_DEL and S_ERASE: (path) 1, or nil.
int S_DEL();
// (source target [flag]) 1, or nil; an existing target is replaced.
int S_COPY();
// (path [mode]) T when the path, or else its folder, exists (mode 1 makes
// the folder, one level); else nil.
int S_EXISTE();
// (path [flag]) the attribute word (platform/sys/files.h); -1 or nil
// (bit 0 of the flag) when nothing is there; bit 0 also prints the word.
int S_GETATT();
// ([integer]) the current folder ending with "\"; a nonzero integer turns
// "/" into "\".
int S_REPCOUR();
// (path [copies] [mode] [real]) a backup copy through DOS::Archive: T, or nil.
int S_ARCHIVE();
// ([wait] command) the command line started (no interpreter): nil, or, when
// it started and the wait is nonzero, the exchange text of the shared
// general variables.
int S_SH();
// ([pattern] [mode]) the listing of dos_dir_liste as a list; nothing when
// it counts no line.
int S_DIR();

// The folder listing of a pattern ("*" and "?" in its last part). mode % 256:
// 1 full paths instead of names, 2 details printed ("%8d octets  le ...",
// one line each), 4 the read-only attribute cleared (not of hidden
// entries); mode / 256: the attributes of the list-box listing (16
// folders, 16384 drives, 32768 only those attributes). Each name (a folder
// with "*" in front) goes to liste as a string, to the BASIC call's result
// list for LISTE_BASIC, nowhere for null. The number of lines of the
// listing, those passed over ("." folders, entries gone) counted.
int dos_dir_liste(liste_codee* liste, std::string motif, int mode);
