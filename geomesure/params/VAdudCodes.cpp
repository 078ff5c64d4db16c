/*
 * Fills a table of user codes from the settings and answers lookups by index or by code. Load has
 * to be called first, since the getters and Find work on the table as it stands and do not load
 * it.
 */
#include "geomesure/params/VAdudCodes.h"

#include <cstdlib>
#include <cstring>

#include "fundal/settings/settings.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/commun/reglages.h"
#include "geomesure/tables/CodeChamp.h"

using namespace geomesure;

VAdudCodes g_VAdudCodes;

namespace {

void copie(char* dest, std::size_t taille, const std::string& texte)
{
    // Cuts the text to the room left by the terminator: 29 bytes for a label, 60 for a title.
    const std::size_t n = texte.size() < taille - 1 ? texte.size() : taille - 1;
    std::memcpy(dest, texte.data(), n);
    dest[n] = 0;
}

}  // namespace

int VAdudCodes::Load()
{
    if (m_Charge) return GetSize();
    // Set before the reading, so that an empty section is not read again at each call.
    m_Charge = true;
    for (const std::string& cle : clesSection("TOPO", "CODES")) {
        if (cle.size() < 2 || cle.size() > 4) continue;
        const std::vector<std::string> champs =
            decoupe(valeurReglage("TOPO", "CODES", cle.c_str()), ';');
        if (champs.size() < 3) continue;
        Entree e;
        e.code = __Code(cle.c_str());
        e.type = champs[0].empty() ? 0 : champs[0][0];
        e.largeur = static_cast<short>(std::atoi(champs[1].c_str()));
        copie(e.libelle, sizeof e.libelle, champs[2]);
        // Without a fourth field the label also serves as title: "N;12;Point" gives "Point" for
        // both.
        copie(e.titre, sizeof e.titre, champs.size() > 3 ? champs[3] : champs[2]);
        m_Entrees.push_back(e);
    }
    return GetSize();
}

int VAdudCodes::GetCode(int i) const { return i >= 0 && i < GetSize() ? m_Entrees[i].code : 0; }

char VAdudCodes::GetType(int i) const { return i >= 0 && i < GetSize() ? m_Entrees[i].type : 0; }

short VAdudCodes::GetWidth(int i) const
{
    return i >= 0 && i < GetSize() ? m_Entrees[i].largeur : 0;
}

const char* VAdudCodes::GetLibel(int i) const
{
    return i >= 0 && i < GetSize() ? m_Entrees[i].libelle : nullptr;
}

const char* VAdudCodes::GetTitre(int i) const
{
    return i >= 0 && i < GetSize() ? m_Entrees[i].titre : nullptr;
}

int VAdudCodes::Find(int code) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_Entrees[i].code == code) return i;
    return -1;
}

int VAdudCodes::Find(const char* text) const { return Find(__Code(text)); }
