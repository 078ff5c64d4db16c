// The BASIC functions of the plug-in's environment: the current chantier
// (project file) and its variables, the layered settings, the general
// variables of the vector base, folders and paths, help on the BASIC
// functions, the file dialog and the message box, text conversions and
// the text screen.
//   Conventions of Cadre.h: "text" is an input field read with 's'
//   (trailing blanks cut) and a result written with 's' (the rest of the
//   output padded with blanks). The chantier of every CHT function is
//   chtdef (widgal/chantier/Cchantier.h) unless said otherwise.
//   Settings names are names, never paths: one with '\', '/', ':' or ".."
//   is refused, as in the LISP functions.
//   Threads: the host's main thread only.
#pragma once

// The chantier file of the input (at most 259; under 2 characters the
// current one's) run: the lines run, or minus the errors (0 when it could
// not be run). The last line the run printed, padded with blanks to 260
// bytes.
int CHTLOAD(int statut);
// A new chantier file (at least 2 characters) made from the current one:
// its path; Cchantier::Create's result, 0 for a short name.
int CHTNEW(int statut);
// Negative status: the chantier dialog (options -status: 1 only when the
// current chantier has no file, 2 always, 4 always on a new object; the
// dialog's own options 31 or a big-endian 32-bit integer at 0, its title
// from byte 4 when the input holds more than 5 bytes). 0 or positive with
// more than 2 characters: the current chantier set to that file. The
// 1,500-byte block (path, service, title, 500 bytes each) and the path's
// length; 0 when the dialog or the setting failed.
int CHTDEF(int statut);
// "section;name" (at most 300): one text element per field of the line
// (at most status fields, 0 every one): their number; 0 under 2 fields.
int CHTRVAR(int statut);
// A list of texts (section, name, values) or "section;name;values": the
// line written, Setvar's result; the field count (0 or 1) under 2 fields.
int CHTWVAR(int statut);
// "section;name;new section" (at most 300): Changevar's result, -1 when it
// fails; 0 under 2 fields.
int CHTCVAR(int statut);
// The current chantier file rewritten compactly: Compresse's result.
int CHTCMPRS(int statut);
// "settings;section;key" (at most 1,000; an empty first field is TAVIK,
// "$" a chantier variable): one element of group 1 with the value, 1; 0
// when absent or empty. Stores: status below 101 L and R, else the bits of
// status - 100 (1 L, 2 R, 4 B).
int INICHR(int statut);
// "settings;section;key;value" written into store L: sets_ini's result;
// -1 and nothing written under four fields.
int INIMOD(int statut);
// The folder of the name (upper-cased): TAVIK the local one, TAVIKF the
// reference one, else the environment variable: its length (0 unset).
int GETSET(int statut);
// The directory of a service (at most 255): its length, 0 unknown.
int SERVDIR(int statut);
// The folder listing of the pattern (at most 200) by dos_dir_liste with the
// status as its mode, the names to the result list: its count of lines.
int DIR(int statut);
// The parts of a path (status bits: 1 drive, 2 folder, 4 name, 8
// extension) joined: their length.
int GETPNAME(int statut);
// The file dialog (flag 1 open, else save; the other bits its flags) on
// "name!extension!filter!title" (at most 1,000): the path chosen and 1;
// Cancel one blank and -2; -10 after three dialogs that did not show.
int FILEDIAL(int statut);
// A message box of the status's type flags on the text (at most 1,000):
// the button chosen.
int MSGBOX(int statut);
// Help: status 1 lists the functions matching the topic (at most 200, cut
// at '|'): their number; else the topic's page (flag 8: the program not
// interrupted): the report's result.
int AIDE(int statut);
// "64_2015" written; status + 2000.
int VERSION(int statut);
// The 8 bytes of the empty value _RVIDE: 8.
int ARXCTES(int statut);
// The list argument printed: 1.
int LIMP(int statut);
// The text screen cleared: the status.
int CLS(int statut);
// The text (at most 10,000) with its French letters in code page 850
// (STRDOS) or back in Windows-1252 (STRWIN): the status.
int STRDOS(int statut);
int STRWIN(int statut);
// The text (at most 1,000) in capitals or small letters; status 2 also
// turns accented letters into plain ones. The status.
int STRUPR(int statut);
int STRLWR(int statut);
// General variables changed: "?" (or under 2 characters) lists them (the
// status), a list of name/value pairs, or "NAME=value;..." ("name?" lists
// the matching ones): the number changed.
int VARMOD(int statut);
// The general variable named (at most 9) written raw at its type's size
// (a text at its length): that size; -1 no name, -2 unknown.
int VARREAD(int statut);
