#include "geomesure/commun/nombres.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"

namespace geomesure {

namespace {

// The two-digit texts "00" to "99", back to back.
constexpr char kPaires[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the pair of digits of r (below 100) before p.
inline char* paire(char* p, unsigned r)
{
    p -= 2;
    std::memcpy(p, kPaires + 2 * r, 2);
    return p;
}

}  // namespace

char* ecritFixeExact(char* out, double v, int decimales)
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
    if ((bits << 1) == 0) {
        // Zero: "0", "0.00", "-0.00" for a negative zero as printf writes it.
        char* p = out;
        *p = '-';
        p += bits >> 63;
        std::memcpy(p, "0.000000000", 11);
        return p + (d ? d + 2 : 1);
    }
    const int exposant = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int e = exposant - 1075;
    unsigned __int128 q = static_cast<unsigned __int128>(1) << 64;  // not written here unless set below
    if (exposant != 0 && exposant != 0x7FF && e <= 0 && e > -120) {
        const unsigned __int128 n = static_cast<unsigned __int128>(fraction | (std::uint64_t{1} << 52)) * kPuissance[d];
        const int s = -e;
        q = n >> s;
        if (s > 0) {
            const unsigned __int128 reste = n - (q << s), moitie = static_cast<unsigned __int128>(1) << (s - 1);
            // Without a branch: the rounding is a coin toss from one number to the next.
            q += static_cast<unsigned>(reste > moitie) | (static_cast<unsigned>(reste == moitie) & static_cast<unsigned>(q & 1));
        }
    }
    if (q < 100000000 && d < 8) {
        // Eight digits at most (a number close to a half): made in two
        // independent halves into one word (first digit in its low byte),
        // then the whole part and the decimals stored around the point.
        const auto x = static_cast<std::uint32_t>(q);
        const std::uint32_t haut = x / 10000, bas = x % 10000;
        auto paireDe = [](std::uint32_t r) {
            std::uint16_t c;
            std::memcpy(&c, kPaires + 2 * r, 2);
            return static_cast<std::uint64_t>(c);
        };
        const std::uint64_t mot = paireDe(haut / 100) | paireDe(haut % 100) << 16 | paireDe(bas / 100) << 32 |
                                  paireDe(bas % 100) << 48;
        const int chiffres = 1 + (x >= 10) + (x >= 100) + (x >= 1000) + (x >= 10000) + (x >= 100000) +
                             (x >= 1000000) + (x >= 10000000);
        const int longueur = chiffres > d ? chiffres : d + 1;  // "0.05" keeps its zero
        char* p = out;
        *p = '-';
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
    if (q >> 64 == 0) {
        // Written backwards: the d decimals, the point, the whole part (at
        // most 22 characters), then copied in one fixed-size move.
        char buf[64];
        char* const fin = buf + 32;
        char* p = fin;
        std::uint64_t x = static_cast<std::uint64_t>(q);
        int k = d;
        for (; k >= 2; k -= 2, x /= 100) p = paire(p, static_cast<unsigned>(x % 100));
        if (k) {
            *--p = static_cast<char>('0' + x % 10);
            x /= 10;
        }
        if (d > 0) *--p = '.';
        for (; x >= 100; x /= 100) p = paire(p, static_cast<unsigned>(x % 100));
        if (x >= 10) p = paire(p, static_cast<unsigned>(x));
        else *--p = static_cast<char>('0' + x);
        if (bits >> 63) *--p = '-';
        std::memcpy(out, p, 32);
        return out + (fin - p);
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
