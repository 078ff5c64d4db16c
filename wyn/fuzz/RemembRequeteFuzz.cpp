// Arbitrary bytes as the request area of the database side: the text taken
// only when a zero ends it within the field, then read as coordinates, a
// letter and coordinates, and a parcel reference. The coordinates change
// only where a finite number within 1e9 was read, and agree with the C
// library's reading of "%lf,%lf".
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wyn/cadastre/RemembRequetes.h"

namespace {

constexpr size_t kChamp = 1000;

bool lisible(double v) { return std::isfinite(v) && std::fabs(v) <= 1e9; }

// The count the C library gives, a value out of range or not finite
// counting as unread; -1 where its reading differs on purpose (hexadecimal
// numbers, ranges the C library reports with errno).
int attendu(const char* t, double& x, double& y)
{
    if (std::strpbrk(t, "xX")) return -1;
    errno = 0;
    char* fin = nullptr;
    const double a = std::strtod(t, &fin);
    if (errno == ERANGE) return -1;
    if (fin == t || !lisible(a)) return 0;
    x = a;
    if (*fin != ',') return 1;
    const char* s = fin + 1;
    const double b = std::strtod(s, &fin);
    if (errno == ERANGE) return -1;
    if (fin == s || !lisible(b)) return 1;
    y = b;
    return 2;
}

void verifie_xy(const char* t, int lettre)
{
    const double x0 = 123.5, y0 = -7.25;
    double x = x0, y = y0;
    const int n = lettre ? rememb_lit_lettre_xy(t, x, y) : rememb_lit_xy(t, x, y);
    if (n < 0 || n > 2) std::abort();
    if (n < 1 && x != x0) std::abort();
    if (n < 2 && y != y0) std::abort();
    if (!lisible(x) || !lisible(y)) std::abort();
    const char* s = lettre ? (*t ? t + 1 : nullptr) : t;
    if (!s) {
        if (n != 0) std::abort();
        return;
    }
    double ex = x0, ey = y0;
    const int e = attendu(s, ex, ey);
    if (e >= 0 && (e != n || ex != x || ey != y)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    // The field as the shared block holds it: what the peer wrote, the rest
    // as it was (here any byte but zero).
    char champ[kChamp];
    std::memset(champ, 'A', sizeof champ);
    std::memcpy(champ, donnees, taille < kChamp ? taille : kChamp);
    std::string texte;
    const bool pris = rememb_texte_requete(champ, sizeof champ, texte);
    const void* zero = std::memchr(champ, 0, sizeof champ);
    if (pris != (zero != nullptr)) std::abort();
    if (!pris) {
        if (!texte.empty()) std::abort();
        return 0;
    }
    if (texte.size() != static_cast<size_t>(static_cast<const char*>(zero) - champ)) std::abort();
    const char* t = texte.c_str();
    verifie_xy(t, 0);
    verifie_xy(t, 1);
    int genre = -5;
    long position = -5;
    if (!rememb_lit_parcelle(t, genre, position) && (genre != -5 || position != -5)) std::abort();
    return 0;
}
