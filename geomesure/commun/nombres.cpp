#include "geomesure/commun/nombres.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"

namespace geomesure {

void ajouteFixe(std::string& t, double v, int decimales)
{
    const int d = chiffreDecimales(decimales);
    static constexpr std::uint64_t kPuissance[10] = {1,         10,         100,         1000,
                                                     10000,     100000,     1000000,     10000000,
                                                     100000000, 1000000000};
    // v = m * 2^e exactly, so v * 10^d = m * 10^d * 2^e is an exact 128-bit
    // product shifted: rounded to the nearest whole number, ties to even, as
    // printf rounds the exact binary value. Values too large or too small
    // for that (rare in a listing) go through to_chars.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exposant = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int e = exposant - 1075;
    if (exposant != 0 && exposant != 0x7FF && e <= 0 && e > -120) {
        const unsigned __int128 n = static_cast<unsigned __int128>(fraction | (std::uint64_t{1} << 52)) * kPuissance[d];
        const int s = -e;
        unsigned __int128 q = n >> s;
        if (s > 0) {
            const unsigned __int128 reste = n - (q << s), moitie = static_cast<unsigned __int128>(1) << (s - 1);
            if (reste > moitie || (reste == moitie && (q & 1))) ++q;
        }
        if (q >> 64 == 0) {
            const std::uint64_t entier = static_cast<std::uint64_t>(q) / kPuissance[d];
            std::uint64_t reste = static_cast<std::uint64_t>(q) % kPuissance[d];
            char buf[48];
            char* p = buf;
            if (bits >> 63) *p++ = '-';
            p = std::to_chars(p, buf + 24, entier).ptr;
            if (d > 0) {
                *p++ = '.';
                for (int i = d - 1; i >= 0; --i, reste /= 10) p[i] = static_cast<char>('0' + reste % 10);
                p += d;
            }
            t.append(buf, p);
            return;
        }
    }
    char buf[400];  // the longest double in fixed form with 9 decimals fits
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    t.append(buf, r.ptr);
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
