// The texts of the centroids page: contours (the OBJECT column of
// GCHTMinMax), the page layouts of a chantier turned into contours, and
// the zoom size of a box. Pure text and arithmetic, no window.
//
//   Contour storage: the input is a header up to its first ';' ("C,_TL_,0;"
//   and the like) then absolute points "%d,%d;". The stored contour keeps
//   the header, "_TL_" replaced by the line type, then each point as
//   "%d,%d!", the first absolute and the others relative to the first, and
//   the caller closes it with '}' when it holds 3 points or more. Each
//   point widens the box (xmin, ymin, xmax, ymax); while xmin and ymin are
//   both 0 the box is set to the point itself.
//   Layout list: the text the user kept, read line by line up to the first
//   empty line: "PROJECTION=<name>" (case ignored) names the source
//   projection; a line of 10 characters or more is a layout "ECH,<scale>;
//   <name>:<field A>\tINS,x,y,angle,width,height" (angle in grads);
//   without "INS," or with a height not above 0 it is left out.
// Threads: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavikgen/api.h"

// The line type of new contours from the combo's text: "SG_AUTRE" when
// empty, the part before a '|' that is not the first character.
TAVIKGEN_API std::string TypeLigneContour(std::string_view combo);

// Appends to out the contour made of input (without the final '}'); the
// number of points read. box: xmin, ymin, xmax, ymax.
TAVIKGEN_API int ConstruitContour(std::string_view input, std::string_view typeLigne, long box[4], std::string& out);

struct MiseEnPage {
    std::string nom;
    double echelle = 0, x = 0, y = 0, angle = 0, largeur = 0, hauteur = 0;
};
struct ListeMiseEnPage {
    bool projectionDonnee = false;  // a PROJECTION= line came
    std::string projection;         // its name, trimmed
    std::vector<MiseEnPage> pages;
};
TAVIKGEN_API ListeMiseEnPage LitListeMiseEnPage(std::string_view texte);
// One line of a listed layout: false when it is none (see above).
TAVIKGEN_API bool LitLigneMiseEnPage(std::string_view ligne, MiseEnPage& out);
// The line listed for a layout's fields ("$MEP" variable's name, A, B, C).
TAVIKGEN_API std::string LigneMiseEnPage(const std::string& nom, const std::string& a, const std::string& b,
                                         const std::string& c);
// The list shown to the user: "PROJECTION=<name>" then one line per
// layout of the "$MEP" variables (five fields each: section, name, A, B,
// C), "DER$" left out.
TAVIKGEN_API std::string TexteMiseEnPages(const std::string& projection, const std::vector<std::string>& champs);
// The four corners of a layout whose insertion point p1 is already in the
// office projection: p1, then up the height, across the width, back.
TAVIKGEN_API void CoinsMiseEnPage(const MiseEnPage& m, const double p1[2], double coins[4][2]);
// The contour text of a layout ("M,_TL_,0,<name>;" and its four corners).
TAVIKGEN_API std::string ContourMiseEnPage(const std::string& nom, const double coins[4][2]);

// The zoom size of a box: 1.5 times its larger extent, 0 below 30 metres.
TAVIKGEN_API double TailleZoom(long xmin, long ymin, long xmax, long ymax);
