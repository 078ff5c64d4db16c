// Arbitrary bytes as a georeferencing file of a scanned sheet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/cadastre/calage/Scalcad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    GeoCalage g;
    geo_lit_texte(std::string(reinterpret_cast<const char*>(donnees), taille), "C:\\GEO\\", g);
    if (g.nCoins < 0 || g.nCoins > 4) std::abort();
    if (!g.image.empty() && g.image.compare(0, 7, "C:\\GEO\\") != 0) std::abort();
    return 0;
}
