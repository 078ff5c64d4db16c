#include "wyn/script/TblTexte.h"

#include <cstring>

#include "platform/sys/encoding.h"

int tbl_init_analyse(const std::string& t, std::string& nom, std::string& description)
{
    if (t.size() < 3) return -2;
    const size_t bar = t.find('|');
    if (bar == std::string::npos) return -3;
    nom = t.substr(0, bar);
    description = t.substr(bar + 1);
    // At most three fields: a second bar ends the numbers.
    if (const size_t b2 = description.find('|'); b2 != std::string::npos) description.resize(b2);
    return 0;
}

int bv_analyse(const std::string& o, int statut, std::string& nom, std::string& valeur)
{
    const size_t egal = o.find('=');
    nom = egal == std::string::npos ? o : o.substr(0, egal);
    // A name ends at its first zero; the trailing blanks of a text are no part of it.
    nom.resize(std::strlen(nom.c_str()));
    if (egal == std::string::npos)
        while (!nom.empty() && nom.back() == ' ') nom.pop_back();
    if (nom.empty()) return -3;
    for (char& c : nom) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    valeur.clear();
    if (egal == std::string::npos) return 0;
    valeur = o.substr(egal + 1);
    int lg = statut;
    if (statut <= 0) {
        // The value text and its zero.
        valeur.resize(std::strlen(valeur.c_str()));
        lg = static_cast<int>(valeur.size()) + 1;
    }
    valeur.resize(static_cast<size_t>(lg), '\0');
    return lg;
}
