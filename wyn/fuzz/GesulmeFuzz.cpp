// Fuzz target of the office link's texts: outline objects drawn by
// GAcadDrawObj and map-image addresses of GAcadInsertImage. The first byte
// chooses; 16 bytes follow that the outlines do not use; the rest is the
// text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wyn/host/GesulmeTextes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 17) return 0;
    const std::string texte(reinterpret_cast<const char*>(data) + 17, size - 17);
    if (data[0] & 1) {
        AdresseImage a;
        gesulme_adresse_image(texte, a);
        if (a.cle.size() > texte.size() || a.calque.size() > 5) __builtin_trap();
        return 0;
    }
    std::size_t points = 0;
    const int n = gesulme_objets(texte, (data[0] & 2) ? "SUFFIXE" : nullptr, [&](const ObjetGesulme& o) {
        if (o.couleur < 1 || o.couleur > 256) __builtin_trap();
        if (!o.lien.empty() && o.lien.find('}') == std::string::npos) __builtin_trap();
        points += o.points.size();
    });
    if (n < 0 || points > texte.size()) __builtin_trap();
    return 0;
}
