// Fuzz target of the affair drawing's texts: chantier outlines filtered by
// a box (the box from the first 16 bytes), and the map pages'
// "DrawAffaires" arguments whose region then filters the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tavikgen/office/FiltreObjets.h"
#include "tavikgen/office/FormesCarte.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 17) return 0;
    std::int32_t v[4];
    std::memcpy(v, data + 1, sizeof v);
    long boite[4] = {v[0], v[1], v[2], v[3]};
    std::string texte(reinterpret_cast<const char*>(data) + 17, size - 17);
    if (data[0] & 1) {
        DessinCarte d;
        if (litDessin(texte, d)) {
            const double b[4] = {d.x1, d.y1, d.x2, d.y2};
            if (!BoiteRegion(b, boite)) return 0;
        }
    }
    std::string copie = texte;
    const int n = FilterMinMaxObj(texte, boite, 0);
    const int k = FilterMinMaxObj(copie, boite, 1);
    if (n != k || texte.size() < copie.size()) __builtin_trap();
    // Kept objects all touch again.
    std::string encore = copie;
    if (k > 0 && FilterMinMaxObj(encore, boite, 1) > k) __builtin_trap();
    return 0;
}
