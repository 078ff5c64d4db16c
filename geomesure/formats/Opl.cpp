#include "geomesure/formats/Opl.h"

namespace geomesure::opl {

std::string entete()
{
    static const char octets[] = "OPLDatabaseFile\x00\x1F\x11\x16\x00\x0F\x11\x01\x20\x03";
    return std::string(octets, 25);
}

bool ajouteEnregistrement(std::string& octets, const std::string& texte)
{
    if (texte.size() > kTexteMax) return false;
    octets += static_cast<char>(texte.size() + 1);
    octets += '\x10';
    octets += static_cast<char>(texte.size());
    octets += texte;
    return true;
}

bool lis(const std::string& octets, std::vector<std::string>& textes)
{
    textes.clear();
    if (octets.size() < 25 || octets.compare(0, 15, "OPLDatabaseFile") != 0) return false;
    std::size_t p = 25;
    while (p + 3 <= octets.size()) {
        const std::size_t longueur = static_cast<unsigned char>(octets[p]);
        const unsigned char type = static_cast<unsigned char>(octets[p + 1]);
        const std::size_t n = static_cast<unsigned char>(octets[p + 2]);
        p += 3;
        const std::size_t donnees = longueur ? longueur - 1 : 0;
        if (p + donnees > octets.size()) break;
        if (type == 0x10) textes.push_back(octets.substr(p, n < donnees ? n : donnees));
        p += donnees;
    }
    return true;
}

}  // namespace geomesure::opl
