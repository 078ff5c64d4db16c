// The bytes of a BASIC call: its context, the input read and the output
// written in the caller's byte order, and the list buffers of the call.
#include <algorithm>
#include <cstring>

#include "wyn/host/Basic.h"

b2c_contexte b2c_ctx;
std::vector<unsigned char> b2c_liste_resultat;
std::vector<unsigned char> b2c_liste_argument;

namespace {

std::uint16_t natif16(const unsigned char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void ecritNatif16(unsigned char* p, std::uint16_t v)
{
    std::memcpy(p, &v, 2);
}

bool estListe(int type)
{
    return type == 'L' || type == 'l';
}

bool marqueListe(const unsigned char* p)
{
    return p[2] == 0xFE && p[3] == 0xFE;
}

}  // namespace

int b2c_swap16(std::uint16_t valeur)
{
    if (b2c_ctx.ordre_basic == 1) valeur = static_cast<std::uint16_t>(valeur << 8 | valeur >> 8);
    return valeur;
}

unsigned b2c_swap32(std::uint32_t valeur)
{
    if (b2c_ctx.ordre_basic == 1) valeur = __builtin_bswap32(valeur);
    return valeur;
}

int b2c_lit_arg(void* dest, int max, int type, int decalage)
{
    const long long reste = static_cast<long long>(b2c_ctx.lg_entree) - decalage;
    const int n = static_cast<int>(std::min<long long>(max, reste));
    if (!dest || !b2c_ctx.entree || n < 1 || decalage < 0) return 0;
    auto* d = static_cast<unsigned char*>(dest);
    const unsigned char* source = b2c_ctx.entree;
    if (b2c_ctx.partage && decalage + n > static_cast<int>(basic::kTailleEntree)) {
        if (!b2c_ctx.entree_longue) return 0;
        source = b2c_ctx.entree_longue;
    }
    std::memcpy(d, source + decalage, static_cast<size_t>(n));
    if (type == 'S' || type == 's') {
        int k = n;
        while (k > 0 && d[k - 1] == ' ') --k;
        if (k < max) d[k] = 0;
        return k;
    }
    if (estListe(type)) {
        if (n < 4 || !marqueListe(d)) return 0;
        if (b2c_ctx.ordre_basic != 1) return std::min<int>(n, natif16(d));
        const int garde = std::min<int>(basic::litBe16(d), n);
        ecritNatif16(d, static_cast<std::uint16_t>(garde));
        if (garde < 7) return garde;
        // Only whole element heads inside the kept length are turned.
        for (int pos = 4; pos + 4 <= garde;) {
            const std::uint16_t lg = basic::litBe16(d + pos + 2);
            ecritNatif16(d + pos, basic::litBe16(d + pos));
            ecritNatif16(d + pos + 2, lg);
            if (lg == 0) return pos + 2;
            pos += lg;
        }
        return garde;
    }
    return n;
}

int b2c_ecrit_res(const void* src, int lg, int type, int decalage)
{
    const long long place = static_cast<long long>(b2c_ctx.cap_sortie) - decalage;
    const int n = static_cast<int>(std::min<long long>(lg, place));
    if (!src || !b2c_ctx.sortie || n <= 0 || decalage < 0) return 0;
    const auto* s = static_cast<const unsigned char*>(src);
    std::memcpy(b2c_ctx.sortie + decalage, s, static_cast<size_t>(n));
    b2c_partage* p = b2c_ctx.partage;
    if (p) p->lg_sortie = std::max<std::uint32_t>(p->lg_sortie, static_cast<std::uint32_t>(decalage + n));
    if (estListe(type)) {
        if (n < 4 || !marqueListe(s)) return 0;
        const int garde = std::min<int>(n, natif16(s));
        if (b2c_ctx.ordre_basic != 1) return garde;
        // The list is written at the start of the output.
        unsigned char* d = b2c_ctx.sortie;
        basic::ecritBe16(d, static_cast<std::uint16_t>(garde));
        for (int pos = 4; pos + 4 <= garde;) {
            const std::uint16_t lgElement = natif16(s + pos + 2);
            basic::ecritBe16(d + pos, natif16(s + pos));
            basic::ecritBe16(d + pos + 2, lgElement);
            if (lgElement == 0) break;
            pos += lgElement;
        }
        return garde;
    }
    if (type == 'b' || static_cast<unsigned>(type) > 255) return n;
    const unsigned char remplissage = (type == 'S' || type == 's') ? ' ' : static_cast<unsigned char>(type);
    const std::uint32_t fin = static_cast<std::uint32_t>(decalage + n);
    if (fin < b2c_ctx.cap_sortie)
        std::memset(b2c_ctx.sortie + fin, remplissage, b2c_ctx.cap_sortie - fin);
    if (p) p->lg_sortie = b2c_ctx.cap_sortie;
    return n;
}

