// Arbitrary bytes as the settings of the DMPC symbol table: the key list of
// section "DMPCSYM" then, after each NUL, the value of the next key; read
// by dmpc_charge_symboles: no crash, records terminated, no more records
// than keys (at most 200), a zero record after the last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"
#include <vector>

#include "fundal/settings/settings.h"
#include "wyn/cadastre/ReglagesDMPC.h"

namespace {

std::vector<std::string> g_morceaux;
size_t g_suivant = 1;

}  // namespace

// The settings store: the key list for a null key, the pieces in order for
// the keys, whatever the settings name.
int gets_ini(const char*, const char* section, const char*, const char* cle, char* buf, int taille)
{
    if (!section || std::strcmp(section, "DMPCSYM") != 0 || g_morceaux.empty()) return -1;
    std::string v;
    if (!cle) {
        v = g_morceaux[0];
    } else {
        v = g_suivant < g_morceaux.size() ? g_morceaux[g_suivant++] : std::string();
    }
    if (taille < 1) taille = 1000;
    const size_t n = std::min(v.size(), static_cast<size_t>(taille) - 1);
    std::memcpy(buf, v.data(), n);
    buf[n] = 0;
    return static_cast<int>(n);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static const bool tables = (STR::Init_tables_car(), true);  // the base library's load does it
    (void)tables;
    g_morceaux.clear();
    std::string morceau;
    for (size_t i = 0; i < taille; ++i) {
        if (donnees[i] == 0) {
            g_morceaux.push_back(morceau);
            morceau.clear();
        } else {
            morceau += static_cast<char>(donnees[i]);
        }
    }
    g_morceaux.push_back(morceau);
    g_suivant = 1;
    g_SymbolesDMPC = table_symboles_dmpc{};
    const int n = dmpc_charge_symboles("38185", 1);
    const table_symboles_dmpc& t = g_SymbolesDMPC;
    if (n != t.nombre || n < 0 || n > 200) std::abort();
    if (n > 0 && t.symboles.size() < static_cast<size_t>(n) + 1) std::abort();
    for (int i = 0; i < n; ++i) {
        const symbole_dmpc& s = t.symboles[static_cast<size_t>(i)];
        if (!std::memchr(s.nom, 0, sizeof s.nom) || !std::memchr(s.code, 0, sizeof s.code) ||
            !std::memchr(s.libelle, 0, sizeof s.libelle))
            std::abort();
    }
    if (n > 0 && t.symboles[static_cast<size_t>(n)].nom[0] != 0) std::abort();
    dmpc_charge_symboles("", 1);
    return 0;
}
