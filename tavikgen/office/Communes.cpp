/*
 * Cuts a fixed-column text line into a commune record. Both coordinates are parsed before out is
 * written, so a refused line leaves it unchanged.
 */
#include "tavikgen/office/Communes.h"

#include <charconv>
#include <cstdint>

#include "tavikgen/frame/Textes.h"

namespace {

using textes::sansBlancs;

// A whole number in s, blanks around it allowed.
bool entier(std::string_view s, long& v)
{
    const std::string_view t = sansBlancs(s);
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars does not accept a leading '+'.
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    // The columns hold 32-bit numbers.
    return r.ec == std::errc() && r.ptr == e && v >= INT32_MIN && v <= INT32_MAX;
}

}  // namespace

bool LitLigneCommune(std::string_view ligne, LigneCommune& out)
{
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    // Y ends at column 59, so 60 characters suffice; such a line gets an empty postcode.
    if (ligne.size() < 60) return false;
    long x = 0, y = 0;
    if (!entier(ligne.substr(46, 7), x) || !entier(ligne.substr(53, 7), y)) return false;
    out.insee = std::string(ligne.substr(0, 5));
    out.nom = std::string(sansBlancs(ligne.substr(5, 30)));
    out.codePostal = ligne.size() > 60 ? std::string(sansBlancs(ligne.substr(60, 5))) : std::string();
    out.x = x;
    out.y = y;
    return true;
}

