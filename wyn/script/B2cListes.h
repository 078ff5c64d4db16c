// Lists and entity keys exchanged with BASIC programs: the list argument
// of a call read element by element, the result list built element by
// element, and the 8-byte entity keys by which BASIC names entities.
//   List bytes: a 4-byte head (byte count, 0xFE 0xFE), then elements
//   {16-bit code, 16-bit size counting the 4-byte head, data}; heads in the
//   caller's byte order on the wire (b2c_lit_arg, b2c_ecrit_res), native
//   here. The element's code is a group code or a result type; its value
//   is converted by the code's result type (dxf_code_type): shorts and
//   longs swapped, angles in grads (clockwise) against radians,
//   orientations in grads from north, texts blank-padded, entity names as
//   keys.
//   State: one list argument and one result list per call of the bridge,
//   kept in b2c_ctx and the bridge's buffers, gone at the end of the call.
//   Values given by b2c_liste_lit stay valid until the next element is read.
//   Threads: one call at a time.
#pragma once

#include <cstdint>

// The next element of the list argument: its code and *valeur on its value
// (plug-in form); 5019 when the list is exhausted or refused.
int b2c_liste_lit(void** valeur);
// Appends one element to the result list: the code; 0 when the list is
// full; 5017 is ignored.
int b2c_liste_ecrit(int code, const void* valeur);
// Appends a wide text narrowed to its low bytes; 0 when full or not a
// text code.
int b2c_liste_ecrit_chaine(int code, const char16_t* texte);
// Key to entity name (the same place allowed), and back.
int64_t* b2c_cle_nom(const void* cle, int64_t nom[2]);
void b2c_nom_cle(const int64_t nom[2], void* cle);
// Key to entity name into nom, then the kind of the record it names
// (eh_valide); 0 when it names no live record (a drawing object among
// them).
int b2c_ent_charge(const void* cle, int64_t nom[2]);

// Single values, typed by a group code or a result type (dxf_code_type).
// One value written raw from offset 0 as the whole result, in its BASIC
// form: a text of size 0 at its length (no terminator), a chunk of size 0
// at its length word plus 2, an entity name as its 8-byte key. The bytes
// written; 0 for another value of size 0 or one above 2,000 bytes
// (nothing written).
int b2c_valeur_ecrit(int code, const void* valeur);
// A value received from BASIC turned into the plug-in's form in place
// (lg the bytes received): shorts and longs swapped, angles from grads,
// orientations from grads less 100 (the empty value gives 0), a key into
// its entity name (16 bytes of room), a text ended at lg and its trailing
// blanks cut. The code.
int b2c_valeur_lit(int code, void* valeur, int lg);
// A value of the plug-in turned into its BASIC form in place: a text
// padded with blanks from its end to lg, angles and orientations to
// grads, shorts and longs swapped, an entity name into its key. The code.
int b2c_valeur_vers_basic(int code, void* valeur, int lg);

// The text cut in place at its '|' into at most n fields (the last one
// keeps any later bars); the pointers left over are null. The number of
// fields, at least 1 (0 for a null text or n below 1).
int b2c_champs_separe(char* texte, char** champs, int n);
