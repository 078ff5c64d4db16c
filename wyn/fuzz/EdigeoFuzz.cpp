// Arbitrary bytes as the files of an EDIGEO set: the first byte chooses
// what they are (a vector file read and drawn, a header and the S1 file of
// its commune, or any file read field by field), the next two a field
// number for edi_champ on every value read. No crash, no leak, no entity
// left pending, the lists emptied.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sys/paths.h"
#include "wyn/zones/Edigeo.h"

namespace {

std::string dossier()
{
    static const std::string d = [] {
        const char* r = std::getenv("TAVIK_ROOT");
        std::string s = std::string(r && *r ? r : "/tmp") + "/edigeo";
        std::string commande = "mkdir -p '" + s + "'";
        if (std::system(commande.c_str()) != 0) std::abort();
        return s;
    }();
    return d;
}

void ecrit(const std::string& chemin, const uint8_t* d, size_t n)
{
    std::FILE* f = std::fopen(chemin.c_str(), "wb");
    if (!f) std::abort();
    if (n && std::fwrite(d, 1, n, f) != n) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 3) return 0;
    const int choix = donnees[0] % 3;
    const int n = donnees[1] | (donnees[2] & 1) << 8;
    donnees += 3;
    taille -= 3;
    const std::string d = dossier();
    CEdigeo e;
    std::string champ;
    if (choix == 0) {
        ecrit(d + "/SETS1.VEC", donnees, taille);
        e.prefixe_jeu = d + "/SET";
        e.options = 4;
        e.LitVec("S1");
        if (e.entite || e.arcs.GetSize() || e.liens_iww.GetSize() || e.noeuds.GetSize()) std::abort();
    } else if (choix == 1) {
        // The same bytes as the header and as the S1 file it names.
        ecrit(d + "/E.THF", donnees, taille);
        if (e.LitEntete((d + "/E.THF").c_str())) {
            if (e.prefixe_jeu.rfind(d + "/", 0) != 0 || e.prefixe_jeu.find('/', d.size() + 1) != std::string::npos)
                std::abort();
            ecrit(e.prefixe_jeu + "S1.VEC", donnees, taille);
            CPoint3d p{0, 0, 0};
            e.LitCommune(p);
            std::remove((e.prefixe_jeu + "S1.VEC").c_str());
        }
    } else {
        ecrit(d + "/F.GEO", donnees, taille);
        if (!e.Ouvre(d + "/F.GEO")) std::abort();
        for (int c, k = 0; (c = e.LitChamp(0)) != 0 && k < 100000; ++k) {
            edi_champ(e.champ, n, champ);
            e.LitPoint(e.champ);
        }
    }
    return 0;
}
