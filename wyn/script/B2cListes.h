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
