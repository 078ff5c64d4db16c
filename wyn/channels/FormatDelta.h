// The DELTA format and the colour thresholds of SVCDZINS, read from the
// user's texts.
//   A format is a text holding one '*' followed by a positive factor: the
//   difference times the factor is written between the text before '*' and
//   the text after the factor's k + 1 characters, k being how many times
//   the factor divides by 10 while above 1 (100 gives 2). The user's text is
//   never used as a printf format: a '%' in it stays a character.
//   Thresholds: "min=colour,max=colour", either item missing or empty.
//   Numbers are read and written with the C rules.
#pragma once

#include <string>
#include <string_view>

struct FormatDelta {
    std::string avant, apres;
    double facteur = 0;
    int k = 0;
};
// false when the text holds no '*' followed by a factor above 0.
bool delta_lit(std::string_view texte, FormatDelta& format);
// The difference (already times the factor) with max(0, decimals - k)
// decimals, between the format's two texts.
std::string delta_ecrit(const FormatDelta& format, double valeur, int decimales);

struct SeuilsDelta {
    bool bas = false, haut = false;
    double min = 0, max = 0;
    int couleur_bas = 256, couleur_haut = 256;
};
SeuilsDelta seuils_lit(std::string_view texte);
// "-0 x factor=1,0 x factor=2" with six decimals.
std::string seuils_defaut(double facteur);
