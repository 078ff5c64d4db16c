// Arbitrary bytes as a CARTO text, compiled; the block's records are then
// walked part by part as the drawers walk them, and must stay inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/fuzz/Parcours.h"
#include "wyn/styles/tligne_compilee.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    int n = 0;
    unsigned char* b = packline(texte.c_str(), &n);
    if (!b) return 0;
    parcourtTligne(b, n);
    std::free(b);
    return 0;
}
