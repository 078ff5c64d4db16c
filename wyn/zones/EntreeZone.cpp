/*
 * Splits a zone entry at its 0x01 separators into named fields, and turns the saved state strings
 * into a zones_etat with defaults for what is absent.
 */
#include "wyn/zones/EntreeZone.h"

#include <cstdlib>

namespace {
constexpr char kSep = '\x01';
}  // namespace

bool zone_decoupe(const std::string& e, zone_champs& c)
{
    size_t s[4];
    int n = 0;
    for (size_t p = e.find(kSep); p != std::string::npos && n < 4; p = e.find(kSep, p + 1)) s[n++] = p;
    // The count is tested first because s[2] is set only from three separators on.
    if (n < 3 || s[2] < 4) return false;
    c.fichier = e.substr(0, s[0]);
    c.zone = e.substr(s[0] + 1, s[1] - s[0] - 1);
    c.drapeaux = e.substr(s[1] + 1, s[2] - s[1] - 1);
    if (n == 4) {
        c.titre = e.substr(s[2] + 1, s[3] - s[2] - 1);
        c.date = e.substr(s[3] + 1);
    } else {
        c.titre = e.substr(s[2] + 1);
        c.date.clear();
    }
    // Seven flags "ALC0000" become "ALC0000011": ones are appended, index 7 is forced to 0, then
    // the text is cut to ten.
    if (c.drapeaux.size() < 10) {
        c.drapeaux += "1111111111";
        c.drapeaux[7] = '0';
        c.drapeaux.resize(10);
    }
    return true;
}

void zones_etat_lit(const CStringArray& v, zones_etat& e, const std::string& nom_projet)
{
    e.options = "10101";
    if (v.size() < 3) {
        e.mode = -1;
        e.courante.clear();
        e.base.clear();
    } else {
        e.mode = std::atoi(v[0].c_str());
        e.titre = v[1];
        e.courante = v[2];
        if (v.size() > 3) e.base = v[3];
    }
    if (v.size() > 4) e.options = v[4];
    if (v.size() > 5) e.filtre = v[5];
    if (e.titre.find(',') == std::string::npos) e.titre = nom_projet + ",DOROVEVOR";
    // Padding before the cut lets short and long options both end at five characters.
    e.options += "000000000";
    e.options.resize(5);
}
