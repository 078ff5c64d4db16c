/*
 * Fills an output pattern from a source name, then completes the extension.
 */
#include "wyn/zones/NomSortie.h"

#include <cstdlib>

#include "fundal/system/DOS.h"

std::string nom_sortie_compose(const std::string& source, const std::string& motif, int version)
{
    std::string resultat = DOS::GetNameAs(source.c_str(), motif.c_str());
    // A version of 3000 or beyond, of either sign, adds nothing.
    if (std::string(DOS::GetPName(resultat.c_str(), "E")).empty() && std::abs(version) < 3000)
        resultat += version < 0 ? ".DXF" : ".DWG";
    return resultat;
}
