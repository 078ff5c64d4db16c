// The request text SPA sends for a parcel block.
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/RemembSynchro.h"

using namespace cadastre;

namespace {

int num(const std::string& t) { return STR::Num(t.c_str(), 0); }

// Strips spaces only; tabs stay. Null, empty or all-blank text gives an empty string.
std::string trimmed(const char* t)
{
    std::string s = t ? t : "";
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

bool nouvelle(const char* bloc)
{
    return std::strcmp(bloc, "1S213") == 0 || std::strcmp(bloc, "1S214") == 0 || std::strncmp(bloc, "1PARCN", 6) == 0;
}

}  // namespace

std::string rememb_texte_spa(_UENT* insert)
{
    if (!est_type(insert, T_INSERT)) return {};
    // Attributes that yield nothing leave just "N:" or "A:", which is within the length SPA does
    // not send.
    std::string r = nouvelle(insert->e.bloc) ? "N:" : "A:";
    for (_UENT* a = insert->suivant; present(a) && est_attrib(a); a = a->suivant) {
        std::string g = tag(a);
        STR::Majuscules(g.data());
        std::string t = trimmed(texte_de(a));
        if (g.compare(0, 3, "PAR") == 0 || g.compare(0, 4, "NPAR") == 0) {
            const size_t blanc = t.find(' ');
            if (blanc != std::string::npos && blanc >= 1 && blanc <= 17) t.resize(blanc);
            const size_t et = t.find('&');
            if (et == std::string::npos) continue;
            int n = num(t);
            // "1012ZA&7" has a numeric start of 4, so n becomes 1: commune "1", section "012ZA",
            // number "0007".
            if (n > 3) n -= 3;
            // Keeps et - n from wrapping around as size_t, which would carry the section past the
            // "&".
            if (static_cast<size_t>(n) > et) n = static_cast<int>(et);
            const std::string commune = n > 0 ? t.substr(0, static_cast<size_t>(n)) : "1";
            const std::string section = t.substr(static_cast<size_t>(n), et - static_cast<size_t>(n));
            std::string reste = t.substr(et + 1);
            const size_t point = reste.find('.');
            if (point != std::string::npos) reste = reste.substr(point + 1);
            // The cut to 8 comes before the padding, so the result can be longer: "ABCDEFGH"
            // becomes "0000ABCDEFGH". "12.37" gives "0037" and an empty rest "0000".
            std::string numero = reste.substr(0, 8);
            while (num(numero) < 4) numero.insert(0, "0");
            r += "$P:" + commune + "," + section + "," + numero + ";";
        } else if (g.compare(0, 3, "FOL") == 0 || g.compare(0, 3, "EXP") == 0) {
            const size_t blanc = t.find(' ');
            // A first word may keep 6 characters: "DUPONT JEAN" gives "DUPONT", while "DUPONTEL"
            // is cut to "DUPON".
            t = blanc != std::string::npos && blanc < 7 ? t.substr(0, blanc) : t.substr(0, 5);
            if (t.empty()) continue;
            if (g[0] == 'F') {
                const int n = num(t);
                // Counts the leading digits, not the whole text: "42B" becomes "00042B". A folio
                // that starts with no digit is left as it is.
                if (n >= 1 && n <= 4) t.insert(0, static_cast<size_t>(5 - n), '0');
            }
            r += std::string("$") + g[0] + ":" + t + ";";
        }
    }
    return r;
}
