// Labels of surveyed points: SRENUM renumbers the "base-index" values of
// one attribute of the chosen blocks so that each base's indexes follow
// each other; SALTIPT ties free texts to the nearest point, circle or
// block: an altitude block (1COTE and the letters of where the point lies
// relative to the text) in the altitude mode, a new attribute of the
// object in the label modes; the texts taken are erased.
//   The search of SALTIPT keeps the rule of the command (the box of 20
//   text heights, the gap outside the text's extent, the altitude gate,
//   the smallest gap, the first object on equal gaps) over a grid of the
//   objects, so that each text looks only at the objects near it.
//   Threads: the host's main thread only (the search alone: any thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void SRENUM();
void SALTIPT();

// The renumbering rule of one value: "base-index" (the index from the
// first "-", its width that of the number there) or a plain value (index
// 1, base the value). Parsed once per value.
struct NumeroRenum {
    std::string base;
    int index = 1, largeur = 0;
};
NumeroRenum numero_renum_lit(const std::string& valeur);
// The base and counter written with the width w (2 unless 2 <= w <= 5).
std::string numero_renum_ecrit(const std::string& base, int compteur, int largeur);

// --- The association search.
struct AltiCible {
    double x, y, z;
};
struct AltiTexte {
    double x, y;          // insertion point
    double h;             // height
    double rotation;      // radians
    double largeur, haut;  // the text's extent along and across it
    double altitude;      // the number read, 0 when none
};
// The gap of one object to one text (false when the object is passed
// over); with altitude the altitude gate applies to objects whose z is
// not 0.
bool alti_ecart(const AltiCible& o, const AltiTexte& t, double distance, bool altitude, double& ecart);
// The direction letters of where the object lies relative to the text
// (N or S first, then E or O).
std::string alti_lettres(const AltiCible& o, const AltiTexte& t);
// The half side of the square around a text beyond which no object can
// win (the 20-height box, or less).
double alti_portee(const AltiTexte& t, double distance);

class AltiIndex {
public:
    // cellule: the grid's cell side (drawing units), grown when the grid
    // would hold far more cells than objects.
    AltiIndex(const std::vector<AltiCible>& cibles, double cellule);
    // The winning object (its place in the list), -1 when none lies within
    // distance text heights.
    int choisit(const AltiTexte& t, double distance, bool altitude) const;

private:
    const std::vector<AltiCible>& cibles_;
    double x0_ = 0, y0_ = 0, pas_ = 1;
    int64_t nx_ = 1, ny_ = 1;
    std::vector<uint32_t> debuts_, places_;
};
