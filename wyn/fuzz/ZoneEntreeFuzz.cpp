// Arbitrary bytes as zone entries and as the strings of "VAR_ZONES": each
// line (ended by LF) split as LitZone splits an entry, and all the lines
// read as MajEtat reads the state record. The invariants of both are
// checked: a split entry's fields are pieces of the entry and its flags
// have ten characters or more; the options have five.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wyn/zones/EntreeZone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    CStringArray lignes;
    for (size_t debut = 0; debut <= texte.size();) {
        const size_t fin = texte.find('\n', debut);
        lignes.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    for (const std::string& l : lignes) {
        zone_champs c;
        if (!zone_decoupe(l, c)) continue;
        if (c.drapeaux.size() < 10) std::abort();
        if (c.fichier.size() + c.zone.size() + c.titre.size() + c.date.size() + 3 > l.size()) std::abort();  // pieces
        if (l.compare(0, c.fichier.size(), c.fichier) != 0) std::abort();
    }
    zones_etat e;
    zones_etat_lit(lignes, e, "PROJET");
    if (e.options.size() != 5 || e.titre.find(',') == std::string::npos) std::abort();
    if (lignes.size() < 3 && (e.mode != -1 || !e.courante.empty())) std::abort();
    return 0;
}
