// The layered settings store and the installation folders.
//
// A setting is named by a settings name ("TAVIK" ...), a section, a key,
// and a string of store letters read in order:
//   L  local ini file       DirLocal + "INI\" + name (+ ".ini" when no dot)
//   R  reference file       DirRef + "INI\" + name (+ ".def" when no dot)
//   S  shared definitions   DirRef + "INI\DefLocal.DEF", section name_section
//   B  registry             current user "Software\TAVIK_32\INI\<name>\<section>"
//   M  modifier: the registry store uses the local machine
//   +  modifier: read every store and join their lists (reading only)
// Letters are taken without regard to case; others are skipped. Without a
// letter string the stores are L then R. The settings name "SQUORZ" reads
// what "TAVIK" reads.
// Values may hold folder codes: "..L\" DirLocal, "..N\" or "..R\" DirRef,
// "...\" DirRef when read from store R, else DirLocal.
#pragma once

#include "fundal/api.h"

// Registry root of the settings and of the widgets' layouts.
FUNDAL_C const char g_RegTAVIK_32[];
FUNDAL_C const char g_RegQUORZ[];

// Length of the text put into buf; -1 no store holds the key; -2 name
// missing or empty; -3 letter string empty; -5 buf null. A size below 1
// counts as 1,000. A missing key (or section) lists the keys (or sections)
// as "a;b;c;", without those beginning with an apostrophe.
FUNDAL_C int gets_ini(const char* nom, const char* section, const char* lettres,
                      const char* cle, char* buf, int taille);
// As gets_ini; the value converted with the C rules (0 when the result is
// below 1); -1 also for a null pointer.
FUNDAL_C int getr_ini(const char* nom, const char* section, const char* lettres,
                      const char* cle, double* valeur);
FUNDAL_C int geti_ini(const char* nom, const char* section, const char* lettres,
                      const char* cle, int* valeur);
// Writes the value into every store of the letters; the result of the last
// store written (file stores: non-zero success; registry: 0 success, -1
// failure); 0 when no letter names a store; -2 name missing or empty; -3
// letter string empty; -6 section or key missing or empty. A null value
// removes the key from the file stores.
FUNDAL_C int sets_ini(const char* nom, const char* section, const char* lettres,
                      const char* cle, const char* valeur);
// The double with 16 significant digits as the C run time's _gcvt writes
// it ("3." for 3); -1 for a null pointer.
FUNDAL_C int setr_ini(const char* nom, const char* section, const char* lettres,
                      const char* cle, const double* valeur);
FUNDAL_C int seti_ini(const char* nom, const char* section, const char* lettres,
                      const char* cle, const int* valeur);

// Replaces the folder codes of text in place (store letter of the value, 0
// when unknown); returns the number of codes replaced.
FUNDAL_C int ReplaceStdDir(char* text, char lettre, int taille);

// Turns a path into its folder, in place: with flag it ends with a
// backslash, without it loses one. Returns the new length.
FUNDAL_C int directory(char* path, int flag);
// Copies DirLocal and DirRef (each optional, at most 260 bytes); returns
// the length of DirLocal.
FUNDAL_C int tavik_32(char* local, char* reference);
// Sets DirLocal and DirRef; 1 when DirLocal + "DLL" exists, else 0.
FUNDAL_C int get_env();
