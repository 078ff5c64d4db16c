/*
 * Provides text search without regard to ASCII case and conversions between doubles and text that
 * do not depend on the locale. The number functions try the charconv routines first and turn to a
 * slower route for what those do not handle.
 */
#include "control/modele/Outils.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "fundal/strings/NumText.h"

namespace {

// Folds A to Z alone; accented bytes must match exactly.
char bas(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Does no bounds check: the caller guarantees that i + m.size() stays within t.
bool egalAt(std::string_view t, std::size_t i, std::string_view m)
{
    for (std::size_t k = 0; k < m.size(); ++k)
        if (bas(t[i + k]) != bas(m[k])) return false;
    return true;
}

}  // namespace

std::size_t trouveSansCasse(std::string_view t, std::string_view m, std::size_t depuis)
{
    if (m.empty() || t.size() < m.size()) return std::string::npos;
    // Both forms of the first letter are sought, so the full comparison runs only at plausible
    // places. For a non-letter the two are equal.
    const char premier = bas(m[0]), autre = premier >= 'a' && premier <= 'z' ? static_cast<char>(premier - 32) : premier;
    for (std::size_t i = depuis; i + m.size() <= t.size(); ++i) {
        const std::size_t a = t.find(premier, i), b = t.find(autre, i);
        // npos is the largest value, so the minimum is the nearer hit, or npos when neither form
        // remains.
        i = std::min(a, b);
        if (i == std::string::npos || i + m.size() > t.size()) return std::string::npos;
        if (egalAt(t, i, m)) return i;
    }
    return std::string::npos;
}

std::size_t rtrouveSansCasse(std::string_view t, std::string_view m, std::size_t avant)
{
    if (m.empty() || t.size() < m.size()) return std::string::npos;
    // The start is capped so that the pattern fits, and the decrement in the test makes avant
    // exclusive: 10 characters and a pattern of 3 are tried from index 7 down.
    for (std::size_t i = std::min(avant, t.size() - m.size() + 1); i-- > 0;)
        if (egalAt(t, i, m)) return i;
    return std::string::npos;
}

std::string formatFixe(double valeur, int decimales)
{
    char court[400];
    const auto [fin, ec] = std::to_chars(court, court + sizeof court, valeur, std::chars_format::fixed, decimales);
    if (ec == std::errc()) return std::string(court, fin);
    // Reached when 400 characters are too few, as with 500 decimals: a first call measures, the
    // second writes.
    const int n = std::snprintf(nullptr, 0, "%.*f", decimales, valeur);
    std::string r(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(r.data(), r.size() + 1, "%.*f", decimales, valeur);
    // %f follows LC_NUMERIC; the suite never changes it, a test may.
    for (char& c : r)
        if (c == ',') c = '.';
    return r;
}

double nombreC(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    std::size_t debut = i;
    // from_chars rejects a leading plus that the C rules accept, so it is skipped here.
    if (debut < t.size() && t[debut] == '+') ++debut;
    // from_chars would stop after the 0 of "0x1A", so hexadecimal text is left to atofC.
    const bool hexa = debut + 1 < t.size() && t[debut] == '0' && (t[debut + 1] == 'x' || t[debut + 1] == 'X');
    double v = 0;
    if (!hexa && debut < t.size() && t[debut] != '+' && t[debut] != '-') {
        const auto [fin, ec] = std::from_chars(t.data() + debut, t.data() + t.size(), v);
        if (ec == std::errc()) return v;
        // On overflow or underflow from_chars leaves v untouched, so atofC supplies the result.
        if (ec == std::errc::result_out_of_range) return fundal::atofC(std::string(t).c_str());
        if (fin == t.data() + debut) return 0;
    }
    if (i < t.size() && t[i] == '-' && !hexa) {
        const auto [fin, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v);
        if (ec == std::errc()) return v;
    }
    return fundal::atofC(std::string(t).c_str());
}

