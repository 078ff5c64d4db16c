// Arbitrary bytes as the DELTA format and as the thresholds of SVCDZINS:
// a format read is written back around any value with its own texts, the
// user's '%' staying characters; the thresholds read whatever they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wyn/channels/FormatDelta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    FormatDelta f;
    if (delta_lit(texte, f)) {
        if (!(f.facteur > 0) || f.k < 0) std::abort();
        for (double v : {0.0, -2.5, 1e300, -1e-300})
            for (int d : {0, 3, 40}) {
                const std::string s = delta_ecrit(f, v, d);
                if (s.compare(0, f.avant.size(), f.avant) != 0) std::abort();
                if (s.size() < f.avant.size() + f.apres.size() ||
                    s.compare(s.size() - f.apres.size(), f.apres.size(), f.apres) != 0)
                    std::abort();
            }
    }
    const SeuilsDelta s = seuils_lit(texte);
    if (s.couleur_bas < -32768 || s.couleur_bas > 32767 || s.couleur_haut < -32768 || s.couleur_haut > 32767)
        std::abort();
    return 0;
}
