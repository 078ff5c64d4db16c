// Arbitrary bytes as the EDIGEO value of a contour: an identity only when
// the value holds "IDU_ID=", its INSEE code of five characters, a section
// of at most five without a leading zero, a number of at most four, and
// nothing left behind when it gives none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"
#include "wyn/cadastre/RemembParcelles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool tables = (STR::Init_tables_car(), true);  // the base library's load does it
    (void)tables;
    std::string valeur(reinterpret_cast<const char*>(donnees), taille);
    valeur.resize(std::strlen(valeur.c_str()));
    std::string insee = "x", section = "x", numero = "x";
    const bool lu = rememb_edigeo_idu(valeur.c_str(), insee, section, numero);
    if (!lu) {
        if (!insee.empty() || !section.empty() || !numero.empty()) std::abort();
        std::string m = valeur;
        STR::Majuscules(m.data());
        if (m.find("IDU_ID=") != std::string::npos && m.find(';', m.find("IDU_ID=") + 8) == std::string::npos)
            std::abort();
        return 0;
    }
    if (insee.size() != 5 || section.size() > 5 || numero.size() > 4) std::abort();
    if (!section.empty() && section[0] == '0') std::abort();
    if (rememb_insee(insee) != insee) std::abort();
    return 0;
}
