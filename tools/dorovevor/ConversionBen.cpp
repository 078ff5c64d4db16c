// The .BEN to .PLT label conversion (ConversionBen.h): the bytes alone.
#include "tools/dorovevor/ConversionBen.h"

#include <cstddef>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"

namespace dorovevor {

namespace {

// Rewrites a stream of plotter label commands in one forward pass that never steps back.
// ConvertitBen looks at two bytes at a time, hands each known command to a helper that returns or
// moves the read position, and copies the rest byte by byte. All output goes through
// Sortie::octet, so the line-end rule holds for copied bytes and for generated commands alike. The
// only shared state is the substitution table, which is built once and then just read.
constexpr unsigned char kSO = 0x0E, kSI = 0x0F, kBS = 0x08, kETX = 0x03;

struct Tables {
    // Parallel arrays: the byte at index k of the first is replaced by the byte at index k of the
    // second. Both hex strings must keep 52 digits, in matching order.
    unsigned char codes[26] = {}, remplacements[26] = {};
    Tables()
    {
        STR::BinFromHex("454C4835494B334F4D5D4E21242526272E5A5B22232D5C5F5850", codes);
        STR::BinFromHex("C5CCC8B5C9CBB3CFCDDDCEA1A4A5A6A7ADDADBA2A3ACDCDFD8D1", remplacements);
    }
};
const Tables& tables()
{
    // Built on the first call; C++ makes this initialisation thread-safe, so concurrent
    // conversions can share it.
    static const Tables t;
    return t;
}

class Sortie {
public:
    void octet(unsigned char c)
    {
        if (c == '\n') texte_ += '\r';
        texte_ += static_cast<char>(c);
    }
    void texte(std::string_view s)
    {
        for (char c : s) octet(static_cast<unsigned char>(c));
    }
    std::string& resultat() { return texte_; }

private:
    std::string texte_;
};

bool majuscule(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// Past the parameters: up to the next capital or zero byte, or the end.
std::size_t passeParametres(std::string_view b, std::size_t i)
{
    while (i < b.size() && !majuscule(static_cast<unsigned char>(b[i])) && b[i] != 0) ++i;
    // The index stays on the capital itself, for the main loop to read as the next command. The
    // ';' has been skipped by then, so replacement commands write their own: in "SD1,2;LB",
    // starting at 2 gives 6, the 'L'.
    return i;
}

// A decimal number at i (C rules), false when there is none.
bool nombre(std::string_view b, std::size_t& i, double& v)
{
    while (i < b.size() && (b[i] == ' ' || b[i] == '\t')) ++i;
    const std::size_t debut = i;
    std::size_t j = i;
    if (j < b.size() && (b[j] == '+' || b[j] == '-')) ++j;
    bool chiffre = false;
    while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == '.')) {
        chiffre = chiffre || b[j] != '.';
        ++j;
    }
    if (!chiffre) return false;
    // A run such as "1.2.3" is consumed whole, though the conversion stops at the second point and
    // gives 1.2.
    v = fundal::atofC(std::string(b.substr(debut, j - debut)).c_str());
    i = j;
    return true;
}

unsigned char accent(unsigned char v)
{
    switch (v) {
    case 'a': return 0xC0;
    case 'e': return 0xC1;
    case 'i': return 0xD1;
    case 'o': return 0xC2;
    case 'u': return 0xC3;
    default: return v;
    }
}

void alternatif(Sortie& s, unsigned char c)
{
    if (c == 'V') {
        // End the label, the alternate font, the character, the standard font.
        s.texte("\x03SALB\x9B\x03SSLB");
        return;
    }
    const Tables& t = tables();
    for (int k = 0; k < 26; ++k)
        if (t.codes[k] == c) {
            s.octet(t.remplacements[k]);
            return;
        }
    s.octet(c);
}

// The label's characters from i; the position of its end.
std::size_t label(std::string_view b, std::size_t i, Sortie& s)
{
    while (i < b.size() && b[i] != static_cast<char>(kETX) && b[i] != 0) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c == kSO && i + 2 < b.size() && static_cast<unsigned char>(b[i + 2]) == kSI) {
            alternatif(s, static_cast<unsigned char>(b[i + 1]));
            i += 3;
        } else if (c == '^' && i + 2 < b.size() && static_cast<unsigned char>(b[i + 1]) == kBS) {
            s.octet(accent(static_cast<unsigned char>(b[i + 2])));
            i += 3;
        } else {
            s.octet(c);
            ++i;
        }
    }
    return i;
}

}  // namespace

std::string ConvertitBen(std::string_view b)
{
    Sortie s;
    std::size_t i = 0;
    while (i < b.size()) {
        const std::string_view mot = b.substr(i, 2);
        if (mot == "SD") {
            s.texte("SD1,5,6,9999,7,3;AD1,38,6,9999,7,3;");
            i = passeParametres(b, i + 2);
        } else if (mot == "AD") {
            i = passeParametres(b, i + 2);
        } else if (mot == "SI") {
            std::size_t j = i + 2;
            double l = 1, h = 1;
            if (!nombre(b, j, l)) l = 1;
            if (j < b.size() && b[j] == ',') {
                ++j;
                if (!nombre(b, j, h)) h = 1;
            }
            // "SI0.19,0.27;" comes out as "SI0.2394,0.3402;".
            s.texte(fundal::formatC("SI%.4f,%.4f;", l * 1.26, h * 1.26));
            // Skipping restarts just after the mnemonic rather than at j, so the result doesn't
            // depend on how far the number parsing got.
            i = passeParametres(b, i + 2);
        } else if (mot == "LB") {
            s.texte("LB");
            i = label(b, i + 2, s);
        } else {
            s.octet(static_cast<unsigned char>(b[i]));
            ++i;
        }
    }
    // resultat() returns a reference to a member, so without the move the whole text would be
    // copied.
    return std::move(s.resultat());
}

}  // namespace dorovevor
