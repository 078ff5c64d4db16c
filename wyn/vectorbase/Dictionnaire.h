// The per-drawing variable store: in the named-object dictionary of a
// drawing, the dictionary "TAVIK_32" holds one xrecord per section (its
// name in upper case); each text item (group 1) of a keyed section is one
// variable "KEY;value" (the key upper-cased, the value as given and free
// to hold semicolons). A section may also be a plain array of texts. Items
// of other group codes are kept and ignored.
//   Database: null is the plug-in's (db_courante slot 0).
//   The store's dictionary is made by the first use, reading included; an
//   entry "TAVIK_32" that is not a dictionary (another program's) is never
//   replaced: reads then give nothing and writes print "probleme Dicwvar' "
//   and answer 0.
//   Names and keys: narrow (Windows-1252) texts, widened for the drawing,
//   at most 255 characters.
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <vector>

namespace cad {
class Database;
class Xrecord;
}

// The section's xrecord, open (the caller closes it), or null. Mode 0
// reads (nothing is made), 1 writes (made when missing), -1 erases the
// section (null answered).
cad::Xrecord* dic_xrecord(const std::u16string& section, int mode, cad::Database* db = nullptr);
// Writes one variable: every item of the key replaced by "KEY;value" at
// the end, or removed for a null or empty value. 1 written, 0 refused (no
// section or key, no store).
int Dicwvar(const char* section, const char* cle, const char* valeur, cad::Database* db = nullptr);
// Replaces the whole section by the texts in order. An empty array erases
// the section and answers 1; otherwise 0.
int Dicwvar(const char* section, const std::vector<std::string>& valeurs, cad::Database* db = nullptr);
// The value of the first item of the key; "" when the section or the key
// is absent.
std::string Dicrvar(const char* section, const char* cle, cad::Database* db = nullptr);
// Every text item of the section whole, in order (the array emptied
// first); their number.
int DicrvarTab(const char* section, std::vector<std::string>& valeurs, cad::Database* db = nullptr);
