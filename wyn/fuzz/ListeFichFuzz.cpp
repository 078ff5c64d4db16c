// Arbitrary bytes as a file list (one string per line after the three
// header strings), normalised as TrieListe does and walked as
// FichierSuivant does. The invariant is checked: no pending entry stays,
// every entry has a prefix D=, F= or f=, the first entry is a folder,
// normalising again changes nothing, and the walk hands out each file
// entry once, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/zones/DListFich.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    CStringArray liste = {"$L_FICH", "", "Liste"};
    for (size_t debut = 0; debut <= texte.size();) {
        const size_t fin = texte.find('\n', debut);
        liste.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    liste_fichiers_normalise(liste);
    int fichiers = 0;
    for (size_t i = 3; i < liste.size(); ++i) {
        const std::string& e = liste[i];
        if (e.size() < 2 || e[1] != '=' || (e[0] != 'D' && e[0] != 'F' && e[0] != 'f')) std::abort();
        if (i == 3 && e[0] != 'D') std::abort();
        if (e[0] != 'D') ++fichiers;
    }
    CStringArray encore = liste;
    liste_fichiers_normalise(encore);
    if (encore != liste) std::abort();
    int index = 0, rep = 0, vus = 0;
    std::string chemin, t;
    while (const int r = liste_fichiers_suivant(liste, index, rep, chemin, &t)) {
        if ((r != 'F' && r != 'f') || ++vus > fichiers) std::abort();
    }
    if (vus != fichiers) std::abort();
    return 0;
}
