// The frame every BASIC function of the plug-in shares, beside the lists,
// keys and value conversions of B2cListes.h: the entity keys of records,
// the list argument printed or made a coded-value list, the help of a
// misused function, the listing of the functions, the BASIC command and
// S_B2C, through which a CAD user starts a BASIC program and hands it
// the turn.
//   Handler contract (b2c_fonc of Basic.h): int handler(int statut); the
//   status word in, the new status word out (a count, a length, a number;
//   0 or a negative value for failure, as each function states). The
//   input record is read by offset with b2c_lit_arg ('s' text, 'b' raw,
//   'l' list), results written with b2c_ecrit_res ('s' pads the output
//   with blanks, 'b' raw) or appended to the call's result list
//   (b2c_liste_ecrit, written from offset 0 at the end of the call).
//   A row of mode 1 runs only once the plug-in runs in the CAD host.
//   Entity keys (8 bytes, never swapped): {16-bit word, 16-bit word,
//   32-bit word}; four blanks: none; any of bits 0x0700 in the second word:
//   a drawing object (its entity name's first word, bits 32-47 then 0-31);
//   otherwise a record: its type and kind bytes, then its number in the
//   handle registry (below 2^40, so those bits never show), or a shortcut
//   1-4 of the current project. A key that names no live record gives the
//   kind 0: the caller answers its failure value and reads nothing.
//   Errors: a misuse sets the call's error code 24 when the setting
//   "error" of [basic2c] holds a value, opens the function's page of
//   arx_wyn.chm and interrupts the BASIC program (b2c_erreur_aide).
//   Threads: the host's main thread only; one call at a time.
#pragma once

#include <cstdint>
#include <string>

#include "wyn/script/B2cListes.h"

struct liste_codee;

// The BASIC command name (at most 256 characters) that BCMDE reads and
// S_BCMDE sets, and the mark S_BCMDE raises for S_B2C: a new command, the
// BASIC program is started again at its next turn.
extern char b2c_commande[257];
extern bool b2c_commande_nouvelle;

// b2c_ent_charge (key to entity name, then its kind): B2cListes.h.
// The same in place: zone holds the key in its first 8 bytes and receives
// the 16-byte entity name.
int b2c_ent_valide(void* zone);
// The key of zone (16 bytes) made its entity name in place, then
// classified (eh_decode: -1 a drawing object, 0 nothing, the record's
// kind ...), the decoded words in mot1 and mot2 when asked.
int b2c_ent_decode(void* zone, int64_t* mot1, int64_t* mot2);
// The entity name of zone (16 bytes) refreshed from its record (eh_maj)
// and made its key in the first 8 bytes; the record's kind (0: no record,
// the key still made from the name as it was).
int b2c_ent_cle(void* zone);
// The key of a record into cle (8 bytes); the record's kind, 0 (the empty
// key) when it is no live record.
int b2c_rec_cle(const void* record, void* cle);
// The record's key written raw from offset 0 as the call's result; its
// kind.
int b2c_ent_resultat(const void* record);

// The helpers of the handlers. The live record of a family (rec_type's:
// 1 main records, 124 entity records of kinds 1, 2, 4, 8182 layers and
// applications ...) named by the key at that offset of the input; null
// for a short input, a key naming nothing or a record of another family.
void* b2c_record_cle(int decalage, int famille);
// The text field at that offset of the input (at most max bytes, trailing
// blanks cut).
std::string b2c_lit_texte(int decalage, int max);

// Each element of the list argument printed (its data's 1-based position
// in the list, its code, its value: liste_dump), the reading position then
// put back as it was; 1.
int b2c_liste_imprime();
// Every element of the list argument, converted, appended to liste (made
// with room for 1,000 when null) up to the end or 5019; 0.
int b2c_liste_vers_codee(liste_codee*& liste);

// The report of a misused BASIC function (a name with '*' or '?' stands
// for the first row of the sorted table it matches); 0.
int b2c_erreur_aide(const char* fonction);
// Lists the rows of the sorted table whose name matches the pattern (case
// ignored, "*" every row) and that the current mode may call, as
// "\nFonction :\"%-8s\" : %s", pausing every 20 lines with
// "\nAppuyez sur une TOUCHE :" (a key awaited when the standard input is a
// terminal, else the listing goes on); the number listed.
int b2c_fonctions_liste(const char* motif);

// LISP S_B2C, C:B, C:S_B: (S_B2C [status] ...). Status 1: the LISP result
// 1 when the BASIC runtime runs, else 0 (nothing started). Status 0: the
// files closed, the runtime ended, the result 1. Any other (or no short
// first): the runtime started when needed (restarted with "run" when a new
// command was set), the turn handed to it until RETACAD, whose status
// becomes the LISP result; every argument is left for AREAD. 0 when the
// runtime cannot start, else 1 (the LISP result 0 unless RETACAD set it).
int S_B2C();
