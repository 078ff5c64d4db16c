// The search of SALTIPT: which point, circle or block a free text belongs
// to. The rule of the command (the box of 20 text heights, the gap outside
// the text's extent in its own frame, the altitude gate, the smallest gap,
// the first object on equal gaps) over a grid of the objects, so that each
// text looks only at the objects near it.
//   No state beyond the index; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
