// Arbitrary bytes as a WAU table file: the automatic altitudes' options of
// every symbol, line and text style read for the zone key, and each field
// evaluated as an option expression (no crash, a finite value), as are
// the bytes themselves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sys/files.h"
#include "widgal/tables/CTbl.h"
#include "wyn/drafting/AltiOptions.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"

namespace {

void evalue(const std::string& texte)
{
    size_t debut = 0;
    const std::string t = texte + ",";
    for (size_t v = t.find(','); v != std::string::npos; debut = v + 1, v = t.find(',', debut)) {
        const double x = alti_expression(t.substr(debut, v - debut).c_str(), 3, -1, 0.5);
        if (!std::isfinite(x)) std::abort();
    }
    if (!std::isfinite(alti_reel(texte.c_str()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool dossier = sys::createDirectories("C:\\FUZZ");
    (void)dossier;
    const std::string octets(reinterpret_cast<const char*>(donnees), taille);
    evalue(octets.c_str());
    const char* chemin = "C:\\FUZZ\\ALTI.WAU";
    if (!sys::replaceFile(chemin, octets)) return 0;
    auto* jeu = new wau_jeu;
    wau_jeu_init(jeu);
    wau_lit(jeu, chemin);
    for (int type : {2, 6, 7}) {
        CTbl* t = wau_table(jeu, type);
        if (!t) continue;
        int i = CTbl::iBOF;
        for (CElement* e = t->iNext(i); e; e = t->iNext(i)) {
            const char* nom = static_cast<CWauElement*>(e)->nom;
            for (const char* option : {"!OR=", "!OS=", "!CR="})
                for (const char* cle : {"ORI", "ALTI+ORI", ""}) evalue(wau_option(option, jeu, type, nom, cle));
        }
    }
    wau_option("!OR=", nullptr, 2, "X", "ORI");
    wau_detache(jeu);
    delete jeu;
    return 0;
}
