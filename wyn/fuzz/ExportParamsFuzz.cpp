// Arbitrary bytes as the texts of the export parameters: the client and
// Zuzu numbers records (what is read, written back and read again must
// not change), the "!f=" output index names, the version list's numbers
// and a WAU user text's "I=" item. A fault or a broken invariant ends the
// run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wyn/zones/ExportNombres.h"

namespace {

void nombres(const std::string& texte, int n, const bool* reels)
{
    int e[16] = {};
    double r[16] = {};
    const int lus = nombres_lit(texte.c_str(), n, reels, e, r);
    if (lus < 0 || lus > n) std::abort();
    std::string ecrit;
    for (int k = 0; k < n; ++k) {
        if (k) ecrit += ',';
        ecrit += reels[k] ? nombre_reel(r[k], 4) : std::to_string(e[k]);
    }
    int e2[16] = {};
    double r2[16] = {};
    if (nombres_lit(ecrit.c_str(), n, reels, e2, r2) != n) std::abort();
    std::string encore;
    for (int k = 0; k < n; ++k) {
        if (k) encore += ',';
        encore += reels[k] ? nombre_reel(r2[k], 4) : std::to_string(e2[k]);
    }
    if (encore != ecrit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0) return 0;
    const std::string texte(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
    const std::string c = texte.c_str();  // up to the first NUL, as the callers' texts
    switch (donnees[0] % 5) {
    case 0: {
        bool reels[16] = {};
        reels[10] = true;
        nombres(c, 16, reels);
        break;
    }
    case 1: {
        const bool reels[4] = {false, false, true, true};
        nombres(c, 4, reels);
        break;
    }
    case 2: {
        const auto noms = noms_index_sortie(c.c_str());
        if (noms.size() != 100) std::abort();
        for (const std::string& n : noms)
            if (n.find('!') != std::string::npos) std::abort();
        break;
    }
    case 3: {
        EntreeTraitement e;
        const int type = 2 + (donnees[0] / 5) % 3 * 2;
        if (entree_traitement_lit(c.c_str(), type, 7, e)) {
            if ((e.type & 0xFFF) != type || e.element != 7) std::abort();
            if (!std::memchr(e.cle, 0, sizeof e.cle) || !std::memchr(e.style, 0, sizeof e.style)) std::abort();
        }
        break;
    }
    default: {
        const int v = version_de_texte(c.c_str());
        const int i = index_version(v);
        if (i < 0 || i > 8) std::abort();
        version_ancienne(v);
        break;
    }
    }
    return 0;
}
