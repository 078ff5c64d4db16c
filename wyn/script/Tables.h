// The BASIC functions of keyed tables (CTbl of dynamic elements), loaded
// WAU style-table sets and file sorts.
//   Keys: 8-byte record keys (Cadre.h) of a keyed table ('W') or a set
//   ('X'); a key of another kind is refused. A table or set freed here is
//   retired from the handle registry first, so its old key names nothing.
//   Element record (tbl_element_ecrit): a dynamic element gives its key
//   bytes then its data bytes, a style element a 100-byte record (plus its
//   zone value) of blanks holding its name at 0, its type's fields from 9
//   (16-bit values, little-endian), its flag byte at 97, its type's low
//   byte at 98 and from 99 the zone value for the zone key with its zero.
//   The status is the element's index; -1 and nothing written for none.
//   Threads: the host's main thread only.
#pragma once

class CElement;
class CTbl;

// The element record of e (a dynamic or style element of table t) with
// the zone key (null or empty: none); the element's index, -1 for none.
int tbl_element_ecrit(const CElement* e, const CTbl* t, const char* cle_zone);

int TBLINIT(int statut);
int TBLLOC(int statut);
int TBLDEL(int statut);
int TBLCHR(int statut);
int TBLREAD(int statut);
int TBLWRITE(int statut);
int TBLEDEL(int statut);
int TBLPOS(int statut);
int TBLLISTE(int statut);

int WAUEXIST(int statut);
int WAULOAD(int statut);
int WAUINSER(int statut);
int WAUDEL(int statut);
int WAULOC(int statut);
int WAUCHR(int statut);
int WAUREAD(int statut);
int WAUENT(int statut);
int WAUINFO(int statut);

// Vector sorts of a layer or application by a key of the vector sort-key
// table (CleTriVect): mode 1 rewrites the layers in order (their sum),
// modes 2 and 3 make a sort result ('U') of the vectors' keys (their
// count). VTRIPOS gives the n-th vector's key, VTRIDEL frees a result,
// VTRIECRX sorts each layer by two keys "K1$K2" (X1 and Y1 by default).
int VTRIE(int statut);
int VTRIPOS(int statut);
int VTRIDEL(int statut);
int VTRIECRX(int statut);

// tri_de_fichier of the file named at 0 (at most 300) with the status as
// its mode; its 16-bit result, -3 for a name under 2 characters.
int FTRIE(int statut);
