// Arbitrary source and pattern texts (and a version) through the output
// name of the exports: no fault, the same name twice, and the extension
// rule kept. A fault or a broken invariant ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "wyn/zones/NomSortie.h"

// The path functions beside the name building read the settings, the
// machine's name and the default chantier: none of them is reached here.
char DOS::m_NomChtDef[260];
char* DOS::ComputerName()
{
    static char nom[] = "FUZZ";
    return nom;
}
int gets_ini(const char*, const char*, const char*, const char*, char* buf, int)
{
    if (buf) *buf = 0;
    return -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 2) return 0;
    // The first two bytes choose the version, the rest is "source|pattern"
    // up to the first NUL, as the callers' texts.
    static const int versions[] = {2000, -2000, 2004, -12, 2013, 3000, -3000, 0};
    const int version = versions[donnees[0] % 8] + (donnees[1] & 1);
    const std::string texte(reinterpret_cast<const char*>(donnees) + 2, taille - 2);
    const std::string t = texte.c_str();
    const size_t barre = t.find('|');
    const std::string source = t.substr(0, barre);
    const std::string motif = barre == std::string::npos ? std::string() : t.substr(barre + 1);
    const std::string nom = nom_sortie_compose(source, motif, version);
    if (nom_sortie_compose(source, motif, version) != nom) std::abort();
    // Without an extension of its own, the result takes the version's.
    const std::string brut = DOS::GetNameAs(source.c_str(), motif.c_str());
    if (std::string(DOS::GetPName(brut.c_str(), "E")).empty() && std::abs(version) < 3000) {
        const std::string ext = version < 0 ? ".DXF" : ".DWG";
        if (nom != brut + ext) std::abort();
    } else if (nom != brut) {
        std::abort();
    }
    return 0;
}
