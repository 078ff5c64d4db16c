// The texts the map pages send to the office window, read: the shape a
// user finished drawing ("ENDFORME"), the region to draw ("DrawAffaires"),
// the affair picked ("SELAFF") and a version announced ("GEOPORTAL_VER").
// Numbers are read by the C rules, whatever the locale.
#pragma once

#include <string>
#include <string_view>

#include "tavikgen/api.h"

struct FormeCarte {
    enum Sorte { Aucune, Cercle, Rectangle, Polygone };
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, rayon = 0;
    std::string points;  // Polygone: the page's point list, as sent
};

// "circle:x,y,r", "rectangle:x1,y1;x2,y2", "polygon:<points>": the kind
// read (Aucune for another prefix); numbers that do not read stay 0.
TAVIKGEN_API FormeCarte::Sorte litForme(std::string_view texte, FormeCarte& forme);

struct DessinCarte {
    int quoi = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// "what,x1,y1,x2,y2"; false when fewer than five values read (the ones
// read are kept).
TAVIKGEN_API bool litDessin(std::string_view texte, DessinCarte& dessin);

// The list filter of a picked affair: the part before the first '|', then
// the part after a '}', as one literal (double quotes doubled).
TAVIKGEN_API std::string filtreSelaff(std::string_view argument);

// The value of the first position of the text, from the start, at which a
// number reads as not zero; 0 when there is none.
TAVIKGEN_API double premierNombre(std::string_view texte);

// A coordinate truncated toward zero to a whole number, held within the
// int range (NaN gives 0).
TAVIKGEN_API int tronque(double v);
