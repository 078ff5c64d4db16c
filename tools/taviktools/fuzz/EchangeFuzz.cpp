// The exchange's outside input: a sequence of chunks (a length byte, its
// sign the "more follow" mark, then the bytes), the command's word and
// value, the "n;m" and "n;id" values, and a state value of the registry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/taviktools/Echange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string accumule;
    std::size_t i = 0;
    while (i < size) {
        const int longueur = static_cast<std::int8_t>(data[i++]);
        char zone[500];
        const std::size_t n = std::min<std::size_t>(std::min<std::size_t>(size - i, 499),
                                                    static_cast<std::size_t>(longueur < 0 ? -longueur : longueur) * 4);
        std::memcpy(zone, data + i, n);
        zone[n] = 0;
        i += n;
        if (!echange_morceau(accumule, zone, sizeof zone, longueur)) continue;
        std::string mot, valeur;
        echange_decoupe(accumule, mot, valeur);
        if (mot.size() > accumule.size()) __builtin_trap();
        int a = 0, b = 0;
        lit_deux_entiers(valeur, a, b);
        std::string id;
        lit_entier_id(valeur, a, id);
        sys::Rect plie{}, ouvert{};
        std::string tbl;
        palette_lit_etat(valeur, plie, ouvert, tbl);
        accumule.clear();
    }
    return 0;
}
