// Small helpers on numbers, masks and bytes that need nothing of the host,
// so that the fuzz targets compile them as they are.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "wyn/host/AcadUtil.h"
#include "wyn/host/Geometrie.h"

int indice_min(const double* valeurs, int n)
{
    int k = 0;
    for (int i = 1; i < n; ++i)
        if (valeurs[i] < valeurs[k]) k = i;
    return k;
}

int indice_max(const double* valeurs, int n)
{
    int k = 0;
    for (int i = 1; i < n; ++i)
        if (valeurs[i] > valeurs[k]) k = i;
    return k;
}

int texte_vers_masque(const char* texte, int)
{
    if (!texte) return 0;
    if (texte[0] == '*') return 0x1FFFE;
    int masque = 0;
    for (const char* c = texte; *c; ++c)
        if (*c >= '0' && *c <= '9') masque |= 1 << (*c - '0' + 1);
    return masque;
}

char* masque_vers_texte(char* texte, int masque, int)
{
    char* p = texte;
    for (int n = 1; n <= 15; ++n)
        if (masque & (1 << n)) *p++ = static_cast<char>(48 + n - 1);
    *p = 0;
    return texte;
}

void octets_echange(void* a, void* b, size_t n)
{
    auto* x = static_cast<unsigned char*>(a);
    auto* y = static_cast<unsigned char*>(b);
    for (size_t i = 0; i < n; ++i) std::swap(x[i], y[i]);
}

double arrondi(double valeur, double n)
{
    // The channels round every coordinate they write: the whole powers
    // come from a table (exact, as pow gives them) rather than from pow.
    static constexpr double kPuissances[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double p = n >= 0 && n <= 22 && n == std::floor(n) ? kPuissances[static_cast<int>(n)] : std::pow(10.0, n);
    return std::floor(valeur * p + 0.5) / p;
}

uint32_t binaire_lit(const char* texte)
{
    uint32_t v = 0;
    for (; texte && *texte; ++texte) v = (v << 1) | (*texte == '1' ? 1u : 0u);
    return v;
}
