/*
 * Reads the short texts of the map pages into numbers, shapes and a list filter. litForme and
 * litDessin reset their output, then hand number lists to nombres, which calls nombre for each
 * value and stops at the first number or separator that does not fit; the values already read stay
 * and the rest keep 0. tronque brings a double into the int range before the cast.
 */
#include "tavikgen/office/FormesCarte.h"

#include <charconv>

namespace {

// A number at the start of s (an optional sign, then what from_chars
// takes); the characters used, 0 when none.
std::size_t nombre(std::string_view s, double& v)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool moins = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) moins = s[i++] == '-';
    // from_chars takes a minus itself, so a second sign is refused here; "+-5" would otherwise
    // read as -5.
    if (i >= s.size() || s[i] == '+' || s[i] == '-') return 0;
    double x = 0;
    // The fixed format stops at an exponent: "1e3" reads as 1 and leaves "e3".
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), x, std::chars_format::fixed);
    if (r.ec != std::errc()) return 0;
    v = moins ? -x : x;
    return static_cast<std::size_t>(r.ptr - s.data());
}

// Numbers separated by the given separators, in order, into the outputs;
// the count read.
int nombres(std::string_view s, std::string_view separateurs, double* const* sorties, int n)
{
    int lus = 0;
    for (int k = 0; k < n; ++k) {
        double v = 0;
        const std::size_t u = nombre(s, v);
        if (!u) break;
        *sorties[k] = v;
        ++lus;
        s.remove_prefix(u);
        if (k + 1 < n) {
            // separateurs[k] stands between value k and the next, so ",;," fits "1,2;3,4".
            if (s.empty() || s[0] != separateurs[static_cast<std::size_t>(k)]) break;
            s.remove_prefix(1);
        }
    }
    return lus;
}

}  // namespace

FormeCarte::Sorte litForme(std::string_view texte, FormeCarte& f)
{
    f = FormeCarte();
    if (texte.substr(0, 7) == "circle:") {
        double* s[] = {&f.x1, &f.y1, &f.rayon};
        nombres(texte.substr(7), ",,", s, 3);
        return FormeCarte::Cercle;
    }
    if (texte.substr(0, 10) == "rectangle:") {
        double* s[] = {&f.x1, &f.y1, &f.x2, &f.y2};
        nombres(texte.substr(10), ",;,", s, 4);
        return FormeCarte::Rectangle;
    }
    if (texte.substr(0, 8) == "polygon:") {
        f.points = std::string(texte.substr(8));
        return FormeCarte::Polygone;
    }
    return FormeCarte::Aucune;
}

bool litDessin(std::string_view texte, DessinCarte& d)
{
    d = DessinCarte();
    double quoi = 0;
    double* s[] = {&quoi, &d.x1, &d.y1, &d.x2, &d.y2};
    const int n = nombres(texte, ",,,,", s, 5);
    if (n >= 1) d.quoi = tronque(quoi);
    return n == 5;
}

std::string filtreSelaff(std::string_view argument)
{
    // The argument "a}b|c" gives b; with no '|' the find returns npos and the whole argument is
    // taken.
    std::string_view ref = argument.substr(0, argument.find('|'));
    const std::size_t accolade = ref.find('}');
    if (accolade != std::string_view::npos) ref.remove_prefix(accolade + 1);
    std::string f = "WHERE REF_ARC=\"";
    for (char c : ref) {
        f += c;
        if (c == '"') f += '"';
    }
    return f + "\"";
}

double premierNombre(std::string_view texte)
{
    // Each position is tried in turn: in "v0, 12" the 0 is read and passed over, then 12 is
    // returned.
    for (std::size_t i = 0; i < texte.size(); ++i) {
        double v = 0;
        if (nombre(texte.substr(i), v) && v != 0) return v;
    }
    return 0;
}

int tronque(double v)
{
    // Only NaN differs from itself.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
