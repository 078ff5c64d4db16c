// Arbitrary bytes as a world file: its terms read, the corners of an
// image made from them.
#include <cmath>

#include "wyn/cadastre/calage/Images.h"
#include "wyn/fuzz/CalageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    double t[6] = {};
    const int n = tfw_lit(calage_fichier(donnees, taille, "FUZZ.TFW"), t);
    if (n < 0 || n > 6) std::abort();
    double c[4][2];
    tfw_coins(t, 4000, 3000, c);
    return 0;
}
