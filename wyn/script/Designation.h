// The designation helpers of the BASIC handlers beside Cadre.h: a key of
// the input read once and told apart as missing, naming nothing or naming
// a record (entity record, layer, application, vector), the keys of
// records and vectors written back, and the raw numbers and points of an
// input record.
//   Keys: the 8-byte entity keys of Cadre.h. The shortcuts 1-4 are
//   resolved against the current project (a missing record prints the
//   project's message and names nothing). A vector key names a live vector
//   whatever marks (type + 10 ...) it took since the key was given: its
//   kind is read from the vector itself.
//   Numbers: reals and points are 8-byte doubles never swapped; 16- and
//   32-bit integers come in the call's byte order (b2c_swap16/32).
//   Threads: the host's main thread, inside a BASIC call.
#pragma once

#include <cstdint>

struct Vecteur;

// The state of a key read from the input.
enum : int {
    CLE_LUE = 0,      // a live record: record and genre set
    CLE_COURTE = 1,   // fewer than 8 bytes at that offset
    CLE_VIDE = 2,     // four blanks, or no record at all (a null name)
    CLE_REFUSEE = 3,  // a name that designates no live record (or a drawing object)
};

struct Designation {
    int etat = CLE_COURTE;
    int genre = 0;            // the record's kind (rec_marque::type)
    void* record = nullptr;
    int64_t nom[2] = {0, 0};  // the entity name the key converts to
    bool lue() const { return etat == CLE_LUE; }
    // Whether the record is a layer (81), an application (82) or either.
    bool couche() const { return lue() && genre == 'Q'; }
    bool appli() const { return lue() && genre == 'R'; }
    bool couche_ou_appli() const { return couche() || appli(); }
    // Kinds 1 (main), 2 (sub-record), 4 (calculation); 1 to 10 any record.
    bool entite(int famille = 124) const;
    // A vector of a kind from 50 to maxi.
    bool vecteur(int maxi = 60) const { return lue() && genre >= 50 && genre <= maxi; }
};

// The key at that offset of the input.
Designation b2c_designe(int decalage);
// The key of a record or vector (a vector through its handle, which is
// retired with it) into cle; null: four blanks, or with zeros 8 zero
// bytes. The record's kind, 0 for none.
int b2c_cle_de(const void* record, unsigned char cle[8], bool zeros = false);
// The same written raw at that offset of the output; the kind.
int b2c_cle_ecrit(const void* record, int decalage, bool zeros = false);
// The record named by an entity name of the plug-in (a list element's
// 5006), its kind in *genre; null when it names nothing live. Vectors as
// b2c_designe.
void* b2c_nom_record(const int64_t nom[2], int* genre);

// The call's input length.
int b2c_lg_entree();
// Raw doubles: one at that offset (0 when the input is shorter), three for
// a point; false when fewer bytes than needed were given (the point then
// keeps what was read, the rest 0).
double b2c_lit_reel(int decalage);
bool b2c_lit_point(int decalage, double p[3]);
// A 16- or 32-bit integer in the call's byte order; 0 when short.
int16_t b2c_lit_court(int decalage);
int32_t b2c_lit_long(int decalage);
