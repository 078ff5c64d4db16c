// Fuzz target of the map dialogs' texts: polygon texts of web-map
// coordinates, office object texts turned into drawing calls (and the
// buffer escaping), page commands and their arguments. The first byte
// chooses; the rest is the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tavikgen/html/CarteTexte.h"

namespace {

// Spherical Mercator back to degrees: infinities and NaNs come out of
// extreme inputs, as from the real conversion.
int inverse(double* p)
{
    constexpr double r = 6378137.0;
    p[0] = p[0] / r * 57.29577951308232;
    p[1] = (2 * std::atan(std::exp(p[1] / r)) - 1.5707963267948966) * 57.29577951308232;
    return 1;
}

int echelle(double* p)
{
    p[0] *= 1.5;
    p[1] = p[1] * 2 - 3;
    return p[0] > 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::string t = texte;
        carte::polyVersXY(t, &inverse);
        break;
    }
    case 1: {
        std::string out;
        const std::size_t milieu = texte.find('\x01');
        const std::string suffixe = milieu == std::string::npos ? std::string() : texte.substr(milieu + 1);
        carte::dessinObjets(out, texte.substr(0, milieu), milieu == std::string::npos ? nullptr : suffixe.c_str(),
                            "tip", &echelle);
        const std::string s = carte::scriptTampon(out);
        // Nothing of a record may break out of the script strings.
        if (s.find('\n') != std::string::npos || s.find('"') != std::string::npos) __builtin_trap();
        break;
    }
    default: {
        std::string c, a;
        if (carte::litCommande(texte, c, a)) {
            int x = 7, y = 2;
            double u = 0, v = 0;
            carte::litDeuxEntiers(a, x, y);
            carte::litDeuxReels(a, u, v);
            carte::litEntier(a);
        }
        carte::sansBalise(texte);
        break;
    }
    }
    return 0;
}
