// The record's members and its reading of a field-list text, apart from
// the dialogs and the database so that the fuzz target builds it alone.
#include <cstring>
#include <string>

#include "platform/sys/encoding.h"
#include "tavikgen/adresses/ADR.h"

ADR::ADR() = default;
ADR::ADR(const ADR& other) = default;
ADR& ADR::operator=(const ADR& other) = default;
ADR::~ADR() = default;

const char* ADR::GetValue(const char* nom)
{
    static std::string valeur;
    valeur.clear();
    if (!nom) return valeur.c_str();
    const std::string& texte = nom[0] == 'P' ? m_Personne : m_Adresse;
    const std::size_t n = std::strlen(nom);
    std::size_t debut = 0;
    while (debut <= texte.size()) {
        if (texte.size() - debut > n && texte[debut + n] == '|' &&
            sys::equalsNoCase(std::string_view(texte).substr(debut, n), nom)) {
            const std::size_t fin = texte.find('\xFF', debut + n + 1);
            if (fin != std::string::npos) valeur = texte.substr(debut + n + 1, fin - debut - n - 1);
            return valeur.c_str();
        }
        const std::size_t ff = texte.find('\xFF', debut);
        if (ff == std::string::npos) break;
        debut = ff + 1;
    }
    return valeur.c_str();
}
