#include "wyn/drafting/LocLigne.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A number as %lf reads it, in the C locale: the position after it, or
// npos when none reads.
size_t nombre(std::string_view t, size_t p, double& v)
{
    while (p < t.size() && blanc(t[p])) ++p;
    if (p >= t.size()) return std::string_view::npos;
    // strtod needs a terminated text: a copy of the rest of the line, at
    // most what a number can hold.
    std::string morceau(t.substr(p, 400));
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    char* fin = nullptr;
    const double x = strtod_l(morceau.c_str(), &fin, c);
    if (fin == morceau.c_str()) return std::string_view::npos;
    v = x;
    return p + static_cast<size_t>(fin - morceau.c_str());
}

}  // namespace

int loc_ligne_lit(std::string_view t, LocLigne& s)
{
    size_t p = nombre(t, 0, s.colonne);
    if (p == std::string_view::npos) return 0;
    if (p >= t.size() || t[p] != ',') return 1;
    p = nombre(t, p + 1, s.ligne);
    if (p == std::string_view::npos) return 1;
    if (p >= t.size() || t[p] != ',') return 2;
    ++p;
    while (p < t.size() && blanc(t[p])) ++p;
    size_t fin = p;
    while (fin < t.size() && !blanc(t[fin]) && t[fin] != '\0') ++fin;
    if (fin == p) return 2;
    s.etiquette.assign(t.substr(p, std::min(fin - p, kLocLabelMax)));
    return 3;
}
