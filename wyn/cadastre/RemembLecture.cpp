// The readers of the requests' texts: the field, coordinates and parcel
// references.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "wyn/cadastre/RemembRequetes.h"

namespace {

// A number of a text as sscanf reads it: blanks, then a sign and digits.
const char* lit_reel(const char* p, double& v, bool& lu)
{
    // lu tells whether v was set; the returned pointer tells where reading stopped. On a failed
    // read that is the first character after the blanks, and v keeps its value.
    lu = false;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    const char* debut = p;
    // from_chars takes a minus but no plus, so the plus is skipped by hand, and the test below
    // refuses a second sign after it.
    if (*p == '+') ++p;
    if (*p == '+' || *p == '-') {
        if (p != debut) return debut;  // "+-1"
    }
    double d = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), d);
    if (r.ec != std::errc() || r.ptr == p) return debut;
    // An infinite, NaN or larger value is consumed but not accepted: the pointer moves on while v
    // stays.
    lu = std::isfinite(d) && std::fabs(d) <= 1e9;
    if (lu) v = d;
    return r.ptr;
}

const char* lit_entier(const char* p, long& v, bool& lu)
{
    lu = false;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    const char* debut = p;
    if (*p == '+') ++p;
    if (*p == '+' || *p == '-') {
        if (p != debut) return debut;
    }
    long d = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), d);
    // A number too large for long also ends here, as if there were none.
    if (r.ec != std::errc() || r.ptr == p) return debut;
    lu = true;
    v = d;
    return r.ptr;
}

}  // namespace

bool rememb_texte_requete(const char* champ, size_t taille, std::string& texte)
{
    texte.clear();
    if (!champ) return false;
    // The search stays within taille, so a field without a terminator is refused instead of being
    // read past its end.
    const void* zero = std::memchr(champ, 0, taille);
    if (!zero) return false;
    texte.assign(champ, static_cast<const char*>(zero));
    return true;
}

// Returns how many coordinates were read: "12.5,7" gives 2, "12.5" or "12.5;7" gives 1 with y
// unchanged, "abc" gives 0.
int rememb_lit_xy(const char* texte, double& x, double& y)
{
    if (!texte) return 0;
    bool lu = false;
    const char* p = lit_reel(texte, x, lu);
    if (!lu || *p != ',') return lu ? 1 : 0;
    lit_reel(p + 1, y, lu);
    return lu ? 2 : 1;
}

int rememb_lit_lettre_xy(const char* texte, double& x, double& y)
{
    if (!texte || !*texte) return 0;
    // The first character is skipped whatever it is; a caller needing the letter reads it itself.
    return rememb_lit_xy(texte + 1, x, y);
}

bool rememb_lit_parcelle(const char* texte, int& genre, long& position)
{
    if (!texte) return false;
    long g = 0, p = 0;
    bool lu = false;
    const char* s = lit_entier(texte, g, lu);
    // The range is tested before the narrowing to int below. Both outputs are written only once
    // both numbers are read, so a failure leaves them as they were; text after the second number
    // is ignored.
    if (!lu || *s != ',' || g < INT32_MIN || g > INT32_MAX) return false;
    lit_entier(s + 1, p, lu);
    if (!lu) return false;
    genre = static_cast<int>(g);
    position = p;
    return true;
}
