// Arbitrary bytes as a processing file of the recoding command, read line
// by line, and each recoding name split as a zone layer. Checked: a
// recoding line has a kind without lower-case letters and names without a
// comma or surrounding blanks; BYRENAME, SSGET and PRINT lines are told by
// their keyword; the zone and layer parts of a name never hold more than
// the name.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wyn/drafting/RecodageLecture.h"
#include "wyn/drafting/Zones.h"

namespace {

bool rogne(const std::string& s)
{
    auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return s.empty() || (!blanc(s.front()) && !blanc(s.back()));
}

void verifie_nom(const std::string& n)
{
    if (n.find(',') != std::string::npos || !rogne(n)) std::abort();
    for (int mode : {4, 5, 6})
        if (zone_nom_separe(n, mode).size() > n.size()) std::abort();
    const std::string z = zone_nom_separe(n, 5), c = zone_nom_separe(n, 6);
    if (n.find('$') != std::string::npos && z + "$" + c != n) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    size_t debut = 0;
    while (debut <= texte.size()) {
        size_t fin = texte.find('\n', debut);
        if (fin == std::string_view::npos) fin = texte.size();
        const std::string_view ligne = texte.substr(debut, fin - debut);
        const RecodifLigne l = recodif_lit(ligne);
        switch (l.genre) {
        case RecodifLigne::Recodage:
            for (char c : l.type)
                if (std::islower(static_cast<unsigned char>(c))) std::abort();
            if (l.type.find(',') != std::string::npos) std::abort();
            verifie_nom(l.ancien);
            verifie_nom(l.nouveau);
            break;
        case RecodifLigne::Ssget:
            if (l.texte.empty()) std::abort();
            [[fallthrough]];
        case RecodifLigne::SsgetFin:
        case RecodifLigne::Print:
        case RecodifLigne::Renomme:
            if (l.type.size() || l.ancien.size() || l.nouveau.size()) std::abort();
            break;
        default: break;
        }
        debut = fin + 1;
    }
    return 0;
}
