/*
 * Builds the list of code groups and tells whether a code belongs to one. Load must run before
 * GetAt and Find, which read the list as it stands.
 */
#include "geomesure/params/VAdudListsCodes.h"

#include <algorithm>

#include "geomesure/commun/nombres.h"
#include "geomesure/commun/reglages.h"
#include "geomesure/tables/CodeChamp.h"

using namespace geomesure;

VAdudListsCodes g_VAdudListsCodes;

bool VAdudListsCodes::Groupe::Contient(int code) const
{
    // The rule follows the name, so a settings group bearing one of these two names is also judged
    // by rule, whatever codes it lists.
    if (nom == "(Tout)") return true;
    if (nom == "Terrain") {
        const char* t = __CodeStr(code);
        if (!*t) return false;
        // A text "012" gives 12 and is accepted, while "000" gives 0 and is refused.
        long n = 0;
        for (; *t; ++t) {
            if (*t < '0' || *t > '9') return false;
            n = n * 10 + (*t - '0');
        }
        return n > 0;
    }
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

int VAdudListsCodes::Load()
{
    // The two fixed groups make the list non-empty after a first load, which is how a later call
    // recognises it.
    if (!m_Groupes.empty()) return GetSize();
    m_Groupes.push_back({"(Tout)", {}});
    m_Groupes.push_back({"Terrain", {}});
    for (const std::string& cle : clesSection("TOPO", "GROUPES_DE_CODES")) {
        Groupe g{cle, {}};
        for (const std::string& c :
             decoupe(valeurReglage("TOPO", "GROUPES_DE_CODES", cle.c_str()), ';')) {
            if (g.codes.size() == 99) break;
            if (!c.empty()) g.codes.push_back(__Code(c.c_str()));
        }
        m_Groupes.push_back(std::move(g));
    }
    return GetSize();
}

const VAdudListsCodes::Groupe* VAdudListsCodes::GetAt(int i) const
{
    return i >= 0 && i < GetSize() ? &m_Groupes[i] : nullptr;
}

const VAdudListsCodes::Groupe* VAdudListsCodes::Find(const char* name) const
{
    if (!name || !*name) return nullptr;
    for (const Groupe& g : m_Groupes)
        if (g.nom == name) return &g;
    return nullptr;
}
