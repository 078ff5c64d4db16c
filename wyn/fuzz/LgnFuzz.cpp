// Arbitrary bytes as a carto-line table file (.LGN), read into a set as
// the carto parameters load it; then, as Wauload builds the carto line
// table, every line of every user (the title and empty ones left out)
// compiled and kept under NAME!USER, a later one of the same key replacing
// the earlier; each block's records walked as the drawers walk them, and
// each key looked up again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fundal/strings/STR.h"
#include "platform/sys/files.h"
#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/fuzz/Parcours.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool dossier = sys::createDirectories("C:\\FUZZ");
    (void)dossier;
    const char* chemin = "C:\\FUZZ\\F.LGN";
    if (!sys::replaceFile(chemin, std::string(reinterpret_cast<const char*>(donnees), taille))) return 0;
    auto* jeu = new wau_jeu;
    wau_jeu_init(jeu);
    wau_lit(jeu, chemin);
    CTbl* lignes = CTbl::NewCTbl("$LFUZZ$", 1000, tri_CEDynamique_ASCII, nullptr);
    if (CTbl* lc = wau_table(jeu, 1007)) {
        int i = CTbl::iBOF;
        for (CElement* e = lc->iNext(i); e; e = lc->iNext(i)) {
            auto* w = static_cast<CWauElement*>(e);
            for (const wau_item* z = w->zones; z; z = z->suivant) {
                if (wau_item_nomme(z, "TIT") || z->lg_valeur == 0) continue;
                std::string cle = std::string(w->nom) + "!" + z->nom();
                STR::Majuscules(cle.data());
                int n = 0;
                unsigned char* bloc = packline(z->valeur(), &n, cle.c_str());
                if (!bloc) continue;
                parcourtTligne(bloc, n);
                CEDynamique* d = CEDynamique::Create(cle.c_str(), bloc, n);
                std::free(bloc);
                if (!d) continue;
                const int trouve = lignes->iFind(d, 0);
                if (trouve == CTbl::iEOF) {
                    if (!lignes->Add(lignes->iLibre(0), d)) delete d;
                } else if (!lignes->Add(trouve, d)) {
                    delete d;
                }
                CEDynamique* k = CEDynamique::Create(cle.c_str(), nullptr, 0);
                auto* t = k ? static_cast<CEDynamique*>(lignes->Find(k, 0)) : nullptr;
                delete k;
                if (!t) std::abort();  // a line just kept is found
                parcourtTligne(reinterpret_cast<const unsigned char*>(t->Valeur()), t->lgValeur);
            }
        }
    }
    CTbl::DeleteCTbl(lignes);
    wau_detache(jeu);
    delete jeu;
    return 0;
}
