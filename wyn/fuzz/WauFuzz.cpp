// Arbitrary bytes as a WAU table file, read into a set; every element is
// then listed, its zones taken, and the set's lookups run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sys/files.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Listes.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool dossier = sys::createDirectories("C:\\FUZZ");
    (void)dossier;
    const char* chemin = "C:\\FUZZ\\F.WAU";
    if (!sys::replaceFile(chemin, std::string(reinterpret_cast<const char*>(donnees), taille))) return 0;
    auto* jeu = new wau_jeu;
    wau_jeu_init(jeu);
    wau_lit(jeu, chemin);
    for (int type : wau_kinds) {
        CTbl* t = wau_table(jeu, type);
        if (!t) continue;
        int i = CTbl::iBOF;
        for (CElement* e = t->iNext(i); e; e = t->iNext(i)) {
            auto* w = static_cast<CWauElement*>(e);
            liste_free(w->vers_liste(nullptr, nullptr, nullptr, jeu));
            std::free(wau_zone_valeur(w->zones, "TIT+H,CARTO"));
            wau_cherche_meilleur(jeu, type, w->nom, "P1", 0);
        }
    }
    wau_gattrib_cherche(wau_table(jeu, 1005), "A*;B;C");
    wau_detache(jeu);
    delete jeu;
    return 0;
}
