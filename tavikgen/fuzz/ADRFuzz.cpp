// Fuzzes ADR::GetValue on field-list texts as other programs hand them
// over: the input up to its first zero byte is the entry name, the rest is
// split at its next zero byte into the address and the person texts
// (C strings, so the person text stops at a third zero byte). The
// value found must be what follows that name and '|' up to a 0xFF in the
// text the name chooses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/encoding.h"
#include "tavikgen/adresses/ADR.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string entree(reinterpret_cast<const char*>(data), size);
    const std::size_t z = entree.find('\0');
    const std::string nom = entree.substr(0, z);
    const std::string reste = z == std::string::npos ? "" : entree.substr(z + 1);
    const std::size_t z2 = reste.find('\0');
    ADR a;
    a.m_Adresse = reste.substr(0, z2);
    // Texts travel as C strings: the person text ends at its first zero byte.
    a.m_Personne = z2 == std::string::npos ? "" : reste.substr(z2 + 1);
    a.m_Personne.resize(std::strlen(a.m_Personne.c_str()));
    const std::string valeur = a.GetValue(nom.c_str());
    if (valeur.find('\xFF') != std::string::npos) std::abort();
    if (valeur.empty()) return 0;
    const std::string& texte = nom[0] == 'P' ? a.m_Personne : a.m_Adresse;
    // Somewhere at the start or after a 0xFF: the name, '|', the value, 0xFF.
    const std::string suite = "|" + valeur + "\xFF";
    bool vu = false;
    for (std::size_t debut = 0; !vu && debut <= texte.size();) {
        vu = sys::equalsNoCase(std::string_view(texte).substr(debut, nom.size()), nom) &&
             texte.compare(debut + nom.size(), suite.size(), suite) == 0;
        const std::size_t ff = texte.find('\xFF', debut);
        if (ff == std::string::npos) break;
        debut = ff + 1;
    }
    if (!vu) std::abort();
    // A copy answers the same.
    ADR b(a);
    if (valeur != b.GetValue(nom.c_str())) std::abort();
    return 0;
}
