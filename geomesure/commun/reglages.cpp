/*
 * Reads settings through gets_ini into fixed buffers and hands them back as strings.
 */
#include "geomesure/commun/reglages.h"

#include "fundal/settings/settings.h"
#include "geomesure/commun/nombres.h"

namespace geomesure {

std::vector<std::string> clesSection(const char* nom, const char* section)
{
    char cles[5000];
    std::vector<std::string> liste;
    // With a null key gets_ini lists the section's key names, split below at each ";".
    if (gets_ini(nom, section, "LR", nullptr, cles, sizeof cles) <= 0) return liste;
    for (std::string& cle : decoupe(cles, ';'))
        if (!cle.empty()) liste.push_back(std::move(cle));
    return liste;
}

std::string valeurReglage(const char* nom, const char* section, const char* cle)
{
    char valeur[1000];
    // 0 or less counts as absent, and the buffer is then not read.
    if (gets_ini(nom, section, "LR", cle, valeur, sizeof valeur) <= 0) return {};
    return valeur;
}

}  // namespace geomesure
