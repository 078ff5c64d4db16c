// Arbitrary bytes as TBLINIT's "name|lengths" text and as BVWRITE's
// "name=value": the table made from the one, the variable stored, found
// again by its name, and deleted, in a keyed table of dynamic elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"
#include "wyn/script/TblTexte.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    std::string nom, description;
    if (tbl_init_analyse(texte, nom, description) == 0) {
        // An unnamed table stays out of the named list.
        CTbl* t = CTbl::NewCTbl("", 1000, tri_CEDynamique_binaire, description.c_str());
        if (!t) std::abort();
        CTbl::DeleteCTbl(t);
    }
    for (const int statut : {0, 3, 40}) {
        std::string valeur;
        const int lg = bv_analyse(texte, statut, nom, valeur);
        if (lg < 0) {
            if (lg != -3) std::abort();
            continue;
        }
        if (nom.empty() || static_cast<int>(valeur.size()) != lg) std::abort();
        if (lg == 0) continue;
        CTbl table(1000, nullptr, "");
        CEDynamique* e = CEDynamique::Create(nom.c_str(), valeur.data(), lg);
        if (!e) std::abort();
        const int i = table.iLibre(0);
        if (!table.Add(i, e)) std::abort();
        CEDynamique* cle = CEDynamique::Create(nom.c_str(), nullptr, 0);
        auto* trouve = static_cast<CEDynamique*>(table.tri->Find(cle, 0));
        delete cle;
        if (trouve != e || trouve->lgValeur != lg || std::memcmp(trouve->Nom() + trouve->lgNom, valeur.data(), lg) != 0)
            std::abort();
        if (!table.Erase(i)) std::abort();
    }
    return 0;
}
