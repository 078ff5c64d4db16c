// Arbitrary bytes as a CARTO text, compiled; the block's records are then
// walked part by part as the drawers walk them, and must stay inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/styles/tligne_compilee.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    int n = 0;
    unsigned char* b = packline(texte.c_str(), &n);
    if (!b) return 0;
    if (n < tligne::ENTETE + 6) std::abort();
    int depart = 0;
    for (int s = -1; s < 14; ++s) {
        if (s >= 0) depart = tligne::lit32(b, tligne::SECTIONS + 4 * s);
        if (s >= 0 && depart == 0) continue;
        int p = tligne::ENTETE + depart;
        for (;;) {
            if (p + 4 > n) std::abort();
            const int code = tligne::lit16(b, p), longueur = tligne::lit16(b, p + 2);
            if (code < 0) break;
            if (longueur < 4) std::abort();
            p += longueur;
        }
    }
    std::free(b);
    return 0;
}
