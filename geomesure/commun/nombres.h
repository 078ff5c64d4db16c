// Numbers and fields of the survey library's texts (internal): C rules,
// never the process locale, and never a NaN or an infinity into a file.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace geomesure {

// The decimals a one-digit format pattern can hold: 0 to 9.
inline int chiffreDecimales(int n) { return n < 0 ? 0 : n > 9 ? 9 : n; }

// Appends a finite v as "%.*f" writes it with decimales decimals (the
// same digits, with no locale and no format parsing).
void ajouteFixe(std::string& t, double v, int decimales);

// The most ecritFixe writes: the longest double in fixed form with 9
// decimals, its sign and its point.
inline constexpr int kFixeMax = 330;
// ecritFixe for the numbers its quick way leaves: the exact rounding of
// any double.
char* ecritFixeExact(char* p, double v, int decimales);

// The eight digits of x (below 10^8), one a byte, the first in the low
// byte: two halves of four digits, then pairs, then digits, all in one
// word.
inline std::uint64_t huitChiffres(std::uint32_t x)
{
    std::uint64_t w = x / 10000 | static_cast<std::uint64_t>(x % 10000) << 32;
    const std::uint64_t cents = (w * 10486) >> 20 & 0x0000007F0000007FULL;
    w = cents | (w - cents * 100) << 16;
    const std::uint64_t dizaines = (w * 103) >> 10 & 0x000F000F000F000FULL;
    return dizaines | (w - dizaines * 10) << 8;
}

// Writes v as ajouteFixe appends it at p, which has kFixeMax bytes free;
// the end of what it wrote. Inline: a long listing writes millions.
inline char* ecritFixe(char* p, double v, int decimales)
{
    const int d = chiffreDecimales(decimales);
    static constexpr double kEchelle[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    // |v| * 10^d below 10^8, rounded in double: y is within 2^-26 of the
    // exact product, so r is its nearest whole number (printf's digits)
    // whenever y is not within 1e-4 of a half; else, and for NaN, infinity,
    // 8 or 9 decimals, the exact way.
    const double y = std::fabs(v) * kEchelle[d & 7];
    const double r = (y + 0x1p52) - 0x1p52;
    if (!(y < 99999999.0 && std::fabs(y - r) < 0.4999 && d < 8)) return ecritFixeExact(p, v, d);
    const std::uint64_t w = huitChiffres(static_cast<std::uint32_t>(r));
    // Leading zeros are the low zero bytes; 0 keeps one digit.
    const int chiffres = 8 - (__builtin_ctzll(w | std::uint64_t{1} << 56) >> 3);
    const int longueur = chiffres > d ? chiffres : d + 1;  // "0.05" keeps its zero
    const std::uint64_t mot = w | 0x3030303030303030ULL;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    *p = '-';  // printf's sign, "-0.00" included
    p += bits >> 63;
    const std::uint64_t tete = mot >> (8 * (8 - longueur));
    std::memcpy(p, &tete, 8);
    p += longueur - d;
    if (d == 0) return p;
    *p++ = '.';
    const std::uint64_t queue = mot >> (8 * (8 - d));
    std::memcpy(p, &queue, 8);
    return p + d;
}

// v, or 0 when it is not finite: what a writer puts in a file instead.
inline double fini(double v) { return std::isfinite(v) ? v : 0.0; }

// v written with that many decimals, C rules ("21.0000").
std::string fixe(double v, int decimales);

// Reads a number with the C rules into v; false (v unchanged) when the
// text is null, empty, or reads as a NaN or an infinity.
bool litReel(const char* text, double& v);

// The fields of text between the separators (empty fields kept; none for
// an empty text).
std::vector<std::string> decoupe(const std::string& text, char sep);

// The lines of text: CR, LF and CR LF all end a line; a last empty line
// after the final line end is not one.
std::vector<std::string> lignesDe(const std::string& text);

// Reads a whole field as a number: blanks around it allowed, a decimal
// comma too when virgule; the C form of the number ("652123.45") in
// propre. false when anything else is in the field or it is not finite.
bool nombreEntier(const std::string& champ, bool virgule, std::string& propre);

// Reads separated fields one after the other; a missing field leaves the
// value alone.
class ChampsTexte {
public:
    ChampsTexte(const std::string& text, char sep) : m_Champs(decoupe(text, sep)) {}
    // atoi of the next field.
    void entier(int& v);
    // litReel of the next field.
    void reel(double& v);

private:
    std::vector<std::string> m_Champs;
    std::size_t m_Suivant = 0;
};

}  // namespace geomesure
