// The parcel identity of an EDIGEO value and INSEE codes.
#include <string>

#include "fundal/strings/STR.h"
#include "wyn/cadastre/RemembParcelles.h"

// Pads with zeros on the left or keeps the last five characters: "1185" gives "01185" and "038185"
// gives "38185".
std::string rememb_insee(const std::string& reste)
{
    const std::string t = "00000" + reste;
    return t.substr(t.size() - 5);
}

bool rememb_edigeo_idu(const char* valeur, std::string& insee, std::string& section, std::string& numero)
{
    insee.clear();
    section.clear();
    numero.clear();
    if (!valeur) return false;
    std::string v = valeur;
    STR::Majuscules(v.data());
    const size_t p = v.find("IDU_ID=");
    if (p == std::string::npos) return false;
    // Twelve characters hold commune (3), section (5) and parcel (4). "IDU_ID=185000AB0012;DEP=38"
    // gives insee "38185", section "AB" and numero "0012".
    const std::string id = v.substr(p + 7, 12);
    // A ';' among the twelve means that the identity is too short to be cut by position.
    if (id.find(';', 1) != std::string::npos) return false;
    std::string dep;
    const size_t d = v.find("DEP=", 1);
    if (d != std::string::npos) dep = v.substr(d + 4, 2);
    insee = rememb_insee(dep + id.substr(0, 3));
    section = id.size() > 3 ? id.substr(3, 5) : std::string();
    // Leading zeros only pad the section; one made of zeros alone becomes empty.
    section.erase(0, section.find_first_not_of('0') == std::string::npos ? section.size() : section.find_first_not_of('0'));
    numero = id.size() > 8 ? id.substr(8, 4) : std::string();
    return true;
}
