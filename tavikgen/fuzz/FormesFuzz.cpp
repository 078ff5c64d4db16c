// Fuzz target of the texts the map pages send to the office window: the
// shape finished ("ENDFORME"), the region to draw ("DrawAffaires"), the
// affair picked ("SELAFF", whose filter must stay one literal) and the
// version announced. The first byte chooses; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tavikgen/office/FormesCarte.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        FormeCarte f;
        const FormeCarte::Sorte s = litForme(texte, f);
        if (s == FormeCarte::Polygone && texte.compare(8, std::string::npos, f.points) != 0) std::abort();
        tronque(f.x1), tronque(f.y1), tronque(f.rayon);
        break;
    }
    case 1: {
        DessinCarte d;
        litDessin(texte, d);
        tronque(d.x1), tronque(d.x2), tronque(d.y1), tronque(d.y2);
        break;
    }
    case 2: {
        // One literal: every double quote inside is doubled, so the text
        // ends as it began.
        const std::string f = filtreSelaff(texte);
        if (f.compare(0, 15, "WHERE REF_ARC=\"") != 0 || f.back() != '"') std::abort();
        const std::string v = f.substr(15, f.size() - 16);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] != '"') continue;
            if (i + 1 >= v.size() || v[i + 1] != '"') std::abort();
            ++i;
        }
        break;
    }
    default: premierNombre(texte); break;
    }
    return 0;
}
