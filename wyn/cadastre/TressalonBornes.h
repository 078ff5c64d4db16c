// Boundary-marker numbers of the client-firm module, without the drawing:
// the texts of the attribute NO, their slots and indexes, and the two
// numbering passes over the markers sorted by chainage.
//   Number: "%03d%c%03d", the slot modulo 1000, the survey letter, the
//   index. A marker on the side of positive chainages gets even indexes in
//   the slot of its chainage truncated (12.4: 012A002); on the other side
//   the chainage c is kept as 1000 - c (-3.2 gives 1003.2) and the indexes
//   are odd (003A001). An existing number of 7 characters names its slot
//   by its leading digits modulo 1000, plus 1000 for an odd index.
//   Slots run from 0 to 1999 only: a chainage whose slot falls outside is
//   not numbered and counts as an error (bornes_case answers -1).
//   Index table: per slot the highest index given; 16-bit entries, raised
//   at most to 32767.
//   Threads: any; nothing shared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fundal/geometry/CPoint3d.h"

inline constexpr int kBornesCases = 2000;

// The flags of a marker record.
enum : uint16_t {
    BORNE_HORS_AXE = 1,   // more than 0.001 from its reference line
    BORNE_NUMERO = 2,     // a number of 7 characters before the run
    BORNE_INDICE_I = 4,   // its text begins with "i"
};

// One marker to number.
struct borne_no {
    double pk = 0;               // chainage (1000 - c for a negative c)
    double gisement = 0;         // bearing of the reference line there, radians
    uint16_t drapeaux = 0;
    int16_t indice = 0;          // index of its existing number, 0 otherwise
    int case_no = 0;             // its slot (bornes_case, or the existing number's)
    CPoint3d insertion;          // the block's insertion point
    CPoint3d position;           // where its text goes when it is placed (1.6 across)
    std::string ancien;          // the NO text before the run, trimmed
    uint64_t objet = 0;          // the caller's handle of the block
    // Results of bornes_numerote.
    std::string numero;          // empty: left as it was
    bool erreur = false;         // numbered off its line, or on the previous one's place
    int ordre = -1;              // rank in which the passes treated it (-1: not treated)
};

// An existing number: a text of 7 characters. Its index (the integer from
// its fifth character) and slot; false for any other length.
bool borne_numero_existant(std::string_view texte, int& indice, int& case_no);
// The slot of a chainage: Pk truncated, -1 outside 0 to 1999.
int bornes_case(double pk);
// The chainage kept for a reference-line height c: c, or 1000 - c below 0.
inline double bornes_pk(double c) { return c < 0 ? 1000 - c : c; }
// "%03d%c%03d" of the slot modulo 1000, the letter and the index.
std::string bornes_format(int case_no, char lettre, int indice);
// Where a placed text goes: 1.6 from the insertion point, across the
// bearing to its left (bearing + 100 grads).
CPoint3d bornes_position(const CPoint3d& insertion, double gisement);
// The existing numbers read into the table (each slot the larger of itself
// and the index).
void bornes_table_lit(int16_t table[kBornesCases], int case_no, int indice);
// The two passes over the records, which must be sorted by pk (records of
// equal pk in their order of insertion): the first over the records with
// an existing number or an "i" text, the second over the others. Sets
// numero (empty for a record that keeps its number) and erreur; the
// number of errors among the numbered records. Records whose case_no is
// outside 0 to 1999 are never numbered and count as errors.
int bornes_numerote(std::vector<borne_no>& bornes, int16_t table[kBornesCases], char lettre);
// The signed distance of a point below a text's baseline (the line through
// p in the direction r; negative above it).
double bornes_sous_ligne(const CPoint3d& point, const CPoint3d& p, double r);
