// Fuzz target of the texts the centroids page and the commune import read:
// a commune file's line, a contour to store (from the CAD host or a map
// page) and the layout list the user edited. The first byte chooses; the
// rest is the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tavikgen/office/Communes.h"
#include "tavikgen/office/Contours.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        LigneCommune l;
        if (LitLigneCommune(texte, l)) {
            // The code is the first five bytes; the texts never hold the blanks around them.
            if (l.insee != texte.substr(0, 5)) std::abort();
            if (!l.nom.empty() && (l.nom.front() == ' ' || l.nom.back() == ' ')) std::abort();
            if (l.nom.size() > 30 || l.codePostal.size() > 5) std::abort();
        }
        break;
    }
    case 1: {
        long boite[4] = {0, 0, 0, 0};
        std::string sortie;
        const int n = ConstruitContour(texte, "SG_AUTRE", boite, sortie);
        if (n < 0 || (n > 0 && (boite[0] > boite[2] || boite[1] > boite[3]))) std::abort();
        // One '!' a point, no closing brace: the caller closes the contour.
        std::size_t marques = 0;
        for (char c : sortie.substr(sortie.find(';') == std::string::npos ? 0 : sortie.find(';')))
            marques += c == '!';
        if (n > 0 && marques != static_cast<std::size_t>(n)) std::abort();
        break;
    }
    default: {
        const ListeMiseEnPage liste = LitListeMiseEnPage(texte);
        for (const MiseEnPage& m : liste.pages) {
            if (!(m.hauteur > 0)) std::abort();
            const double p1[2] = {m.x, m.y};
            double coins[4][2];
            CoinsMiseEnPage(m, p1, coins);
            const std::string c = ContourMiseEnPage(m.nom, coins);
            if (c.compare(0, 9, "M,_TL_,0,") != 0) std::abort();
        }
        break;
    }
    }
    return 0;
}
