#include "geomesure/commun/nombres.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"

namespace geomesure {

namespace {

// q (below 10^16) with d decimals and its sign: the sixteen digits made in
// two words, then the whole part and the decimals copied around the point
// in fixed-size moves.
char* ecritChiffres(char* out, bool negatif, std::uint64_t q, int d)
{
    const std::uint64_t haut = huitChiffres(static_cast<std::uint32_t>(q / 100000000)),
                        bas = huitChiffres(static_cast<std::uint32_t>(q % 100000000));
    // Leading zeros are the low zero bytes; 0 keeps one digit.
    const int zeros = haut ? __builtin_ctzll(haut) >> 3 : 8 + (__builtin_ctzll(bas | std::uint64_t{1} << 56) >> 3);
    const int chiffres = 16 - zeros;
    const int longueur = chiffres > d ? chiffres : d + 1;  // "0.05" keeps its zero
    char c[32] = {};
    const std::uint64_t mots[2] = {haut | 0x3030303030303030ULL, bas | 0x3030303030303030ULL};
    std::memcpy(c, mots, 16);
    char* p = out;
    *p = '-';
    p += negatif;
    std::memcpy(p, c + 16 - longueur, 16);
    p += longueur - d;
    if (d == 0) return p;
    *p++ = '.';
    std::memcpy(p, c + 16 - d, 16);
    return p + d;
}

}  // namespace

char* ecritFixeExact(char* out, double v, int decimales)
{
    const int d = chiffreDecimales(decimales);
    static constexpr std::uint64_t kPuissance[10] = {1,         10,         100,         1000,
                                                     10000,     100000,     1000000,     10000000,
                                                     100000000, 1000000000};
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Up to twelve digits (coordinates) rounded in double as ecritFixe does
    // for eight: y is within 2^-14 of the exact product.
    const double y = std::fabs(v) * static_cast<double>(kPuissance[d]);
    const double r = (y + 0x1p52) - 0x1p52;
    if (y < 999999999999.0 && std::fabs(y - r) < 0.4999)
        return ecritChiffres(out, bits >> 63, static_cast<std::uint64_t>(r), d);
    // Else v = m * 2^e exactly, so v * 10^d = m * 10^d * 2^e is an exact
    // 128-bit product shifted: rounded to the nearest whole number, ties to
    // even, as printf rounds the exact binary value. Values too large or too
    // small for that (rare in a listing) go through to_chars.
    const int exposant = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int e = exposant - 1075;
    if (exposant != 0 && exposant != 0x7FF && e <= 0 && e > -120) {
        const unsigned __int128 n = static_cast<unsigned __int128>(fraction | (std::uint64_t{1} << 52)) * kPuissance[d];
        const int s = -e;
        unsigned __int128 q = n >> s;
        if (s > 0) {
            const unsigned __int128 reste = n - (q << s), moitie = static_cast<unsigned __int128>(1) << (s - 1);
            q += static_cast<unsigned>(reste > moitie) | (static_cast<unsigned>(reste == moitie) & static_cast<unsigned>(q & 1));
        }
        if (q < 10000000000000000ULL) return ecritChiffres(out, bits >> 63, static_cast<std::uint64_t>(q), d);
    }
    return std::to_chars(out, out + kFixeMax, v, std::chars_format::fixed, d).ptr;
}

void ajouteFixe(std::string& t, double v, int decimales)
{
    char buf[kFixeMax];
    t.append(buf, ecritFixe(buf, v, decimales));
}

bool litReel(const char* text, double& v)
{
    if (!text || !*text) return false;
    const double lu = fundal::atofC(text);
    if (!std::isfinite(lu)) return false;
    v = lu;
    return true;
}

std::vector<std::string> decoupe(const std::string& text, char sep)
{
    std::vector<std::string> champs;
    if (text.empty()) return champs;
    std::size_t debut = 0;
    for (;;) {
        const std::size_t fin = text.find(sep, debut);
        champs.push_back(text.substr(debut, fin == std::string::npos ? fin : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return champs;
}

std::vector<std::string> lignesDe(const std::string& text)
{
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    while (debut < text.size()) {
        std::size_t fin = text.find_first_of("\r\n", debut);
        if (fin == std::string::npos) fin = text.size();
        lignes.push_back(text.substr(debut, fin - debut));
        debut = fin + 1;
        if (fin < text.size() && text[fin] == '\r' && debut < text.size() && text[debut] == '\n')
            ++debut;
    }
    return lignes;
}

bool nombreEntier(const std::string& champ, bool virgule, std::string& propre)
{
    const std::size_t d = champ.find_first_not_of(" \t");
    if (d == std::string::npos) return false;
    std::string t = champ.substr(d, champ.find_last_not_of(" \t") - d + 1);
    if (virgule) {
        const std::size_t v = t.find(',');
        if (v != std::string::npos && t.find('.') == std::string::npos) t[v] = '.';
    }
    // Digits, one point, a sign in front and an exponent: nothing else.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t chiffres = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++chiffres;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++chiffres;
    }
    if (!chiffres) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t exposant = j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
        if (j == exposant) return false;
        i = j;
    }
    if (i != t.size()) return false;
    double v = 0;
    if (!litReel(t.c_str(), v)) return false;
    propre = t;
    return true;
}

void ChampsTexte::entier(int& v)
{
    if (m_Suivant < m_Champs.size()) v = std::atoi(m_Champs[m_Suivant++].c_str());
}

void ChampsTexte::reel(double& v)
{
    if (m_Suivant < m_Champs.size()) litReel(m_Champs[m_Suivant++].c_str(), v);
}

std::string fixe(double v, int decimales)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

}  // namespace geomesure
