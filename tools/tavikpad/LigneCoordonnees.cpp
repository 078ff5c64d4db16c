/*
 * Reads a point from a line of text and returns it as "x,y" or "x,y,z" with two decimals, or an
 * empty string when x or y is missing. The search starts at a coordinate mark if the line has one,
 * otherwise at a column. From there each number is a run of number characters, and the end of one
 * run is where the search for the next begins.
 */
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "tools/tavikpad/Coordonnees.h"

namespace tavikpad {

namespace {

// A comma always separates numbers: it is set apart from the digits.
constexpr char kVirgule = 0x02;

// The test for 0 is needed because strchr also finds the terminating null of its list.
bool chiffre(char c)
{
    return c != 0 && std::strchr("0123456789.+-", c) != nullptr;
}

// From at, the first number character; npos when none.
std::size_t prochainNombre(const std::string& t, std::size_t at)
{
    while (at < t.size() && !chiffre(t[at])) ++at;
    return at < t.size() ? at : std::string::npos;
}

std::size_t apresNombre(const std::string& t, std::size_t at)
{
    while (at < t.size() && chiffre(t[at])) ++at;
    return at;
}

double nombre(const std::string& t, std::size_t at)
{
    return fundal::atofC(t.substr(at, apresNombre(t, at) - at).c_str());
}

std::string majuscules(std::string_view texte)
{
    std::string t(texte);
    STR::Majuscules(t.data());
    return t.c_str();
}

}  // namespace

std::string lit_coordonnees(std::string_view texte, int& colonne, int caret)
{
    std::string ligne = majuscules(texte.substr(0, 1499));
    // Longer marks come first, or "X,Y,Z" would be taken for "X,Y" and lose its z; the first two
    // mean three coordinates.
    static const char* const kMarques[] = {"X,Y,Z", "XYZ", "X,Y", "XY", "X=", "X ="};
    std::size_t debut = std::string::npos;
    bool troisD = false;
    for (int i = 0; i < 6 && debut == std::string::npos; ++i) {
        debut = ligne.find(kMarques[i]);
        troisD = debut != std::string::npos && i < 2;
    }
    if (debut == std::string::npos) {
        // The caret replaces -1 in the caller's variable too, but only when the line has no mark.
        if (colonne == -1) colonne = caret;
        std::size_t p = static_cast<std::size_t>(std::max(colonne, 0));
        // Inside a number, go back to its start: in "A 12.5 7", column 4 leads to 2. Elsewhere the
        // search begins one character further.
        if (p < ligne.size() && chiffre(ligne[p])) {
            while (p > 0 && chiffre(ligne[p - 1])) --p;
        } else {
            ++p;
        }
        debut = p;
    }
    for (std::size_t i = debut; i < ligne.size(); ++i)
        if (ligne[i] == ',') ligne[i] = kVirgule;
    const std::size_t ax = prochainNombre(ligne, debut);
    if (ax == std::string::npos) return {};
    const double x = nombre(ligne, ax);
    const std::size_t ay = prochainNombre(ligne, apresNombre(ligne, ax));
    if (ay == std::string::npos) return {};
    const double y = nombre(ligne, ay);
    const std::size_t finY = apresNombre(ligne, ay);
    std::size_t az = std::string::npos;
    bool avecZ = false;
    if (troisD) {
        avecZ = true;
        az = finY;
    } else if (std::size_t m = ligne.find("Z="); m != std::string::npos) {
        avecZ = true;
        az = m + 2;
    } else if (m = ligne.find("Z ="); m != std::string::npos) {
        avecZ = true;
        // A third number counts only right after a comma here: "10,20,30" gives
        // "10.00,20.00,30.00", but "10 20 30" gives "10.00,20.00".
        az = m + 3;
    } else if (finY < ligne.size() && ligne[finY] == kVirgule) {
        avecZ = true;
        az = finY + 1;
    }
    // The CAD host reads a point: always the decimal point, whatever the
    // locale of the program.
    auto deux = [](double v) {
        char b[400];
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
        return std::string(b, r.ec == std::errc() ? r.ptr : b);
    };
    std::string t = deux(x) + "," + deux(y);
    if (avecZ) {
        const std::size_t n = prochainNombre(ligne, az);
        // A z announced without a number after it is written as 0.00.
        const double z = n == std::string::npos ? 0.0 : nombre(ligne, n);
        t += "," + deux(z);
    }
    return t;
}

}  // namespace tavikpad
