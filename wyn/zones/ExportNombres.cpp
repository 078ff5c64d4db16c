/*
 * Turns parameter texts into numbers and entries and back, with no drawing and no shared state.
 * The reals go through from_chars and to_chars, so a record written under one locale reads the
 * same under another. The version functions all lean on the table kVersionsExport: the text of an
 * entry gives its number, and a number gives the nearest entry. Unreadable input isn't reported by
 * an exception; it shows as a smaller count, a default value, an empty name or false.
 */
#include "wyn/zones/ExportNombres.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Each output array is indexed by the field's position, not by its rank among fields of its kind.
// For "3,,5" the empty second field doesn't convert, so 1 is returned and the later places keep
// the caller's values, which can thus serve as defaults.
int nombres_lit(const char* texte, int n, const bool* reels, int* entiers, double* valeurs)
{
    int lus = 0;
    const char* p = texte ? texte : "";
    for (; lus < n; ++lus) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* fin = p + std::strcspn(p, ",");
        bool ok;
        if (reels[lus]) {
            const char* d = p;
            // from_chars refuses a leading plus sign, unlike the C run-time's reading.
            if (*d == '+') ++d;
            double v = 0;
            auto r = std::from_chars(d, fin, v);
            ok = r.ec == std::errc() && r.ptr != d;
            if (ok) valeurs[lus] = v;
        } else {
            char* e = nullptr;
            const long l = std::strtol(p, &e, 10);
            ok = e != p && e <= fin;
            if (ok) entiers[lus] = static_cast<int>(l);
        }
        if (!ok) break;
        if (*fin != ',') {
            // The last field has no comma after it; it is counted here because the break skips the
            // loop's own increment.
            ++lus;
            break;
        }
        p = fin + 1;
    }
    return lus;
}

std::string nombre_reel(double v, int decimales)
{
    if (!std::isfinite(v)) v = 0;
    // The largest double has 309 digits before the point, so 400 characters leave room for some 90
    // decimals; a result that doesn't fit becomes "0".
    char b[400];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimales);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0");
}

std::vector<std::string> noms_index_sortie(const char* texte)
{
    std::vector<std::string> noms(100);
    // The user's text may start with its first item.
    const std::string t = "!" + std::string(texte ? texte : "");
    for (size_t p = t.find("!f="); p != std::string::npos; p = t.find("!f=", p + 3)) {
        const char* debut = t.c_str() + p + 3;
        char* fin = nullptr;
        const long n = std::strtol(debut, &fin, 10);
        // A malformed number, a missing comma or an index outside the 100 places skips that item,
        // and the search goes on with the next one.
        if (fin == debut || *fin != ',' || n < 0 || n > 99) continue;
        const size_t a = static_cast<size_t>(fin + 1 - t.c_str());
        const size_t b = t.find('!', a);
        noms[static_cast<size_t>(n)] = t.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }
    return noms;
}

// The order matters: index_version returns positions in this table. The number starts at character
// 12 of each text, where version_de_texte reads it, and DXF versions are negative.
const char* const kVersionsExport[9] = {
    "DWG Version 2013", "DWG Version 2010", "DWG Version 2007", "DWG Version 2004", "DWG Version 2000",
    "DWG Version 14", "DXF Version -2004", "DXF Version -2000", "DXF Version -12"};

int version_ancienne(int v)
{
    static const int anciennes[] = {2004, 2000, -2004, -2000, -12};
    // Values outside 0 to 9 are taken as versions already. Otherwise 0 gives 2004, 3 gives -2000,
    // and 5 to 9 give 2000.
    if (v < 0 || v > 9) return v;
    return v < 5 ? anciennes[v] : 2000;
}

int version_de_texte(const char* texte)
{
    const long l = texte && std::strlen(texte) > 12 ? std::strtol(texte + 12, nullptr, 10) : 0;
    const int v = static_cast<int>(std::clamp<long>(l, INT_MIN, INT_MAX));
    return v == 0 ? 2000 : v;
}

int index_version(int v)
{
    int meilleur = 0;
    auto ecart = [v](int i) { return std::llabs(static_cast<long long>(version_de_texte(kVersionsExport[i])) - v); };
    for (int i = 1; i < 9; ++i)
        if (ecart(i) < ecart(meilleur)) meilleur = i;
    return meilleur;
}

namespace {

void copieCourte(char* dest, const std::string& texte, size_t taille)
{
    // The zero fill ends the text even when it is cut to taille - 1 characters; taille must be at
    // least 1.
    std::memset(dest, 0, taille);
    std::memcpy(dest, texte.data(), std::min(texte.size(), taille - 1));
}

}  // namespace

bool entree_traitement_lit(const char* user, int type, int element, EntreeTraitement& entree)
{
    if (!user) return false;
    std::string t;
    for (const char* c = user; *c; ++c)
        if (*c != ' ') t += *c == '}' ? '!' : *c;
    const size_t i = t.find("I=");
    if (i == std::string::npos || (i > 0 && t[i - 1] != '!')) return false;
    const size_t fin = t.find('!', i + 2);
    std::string item = fin == std::string::npos ? std::string() : t.substr(i + 2, fin - i - 2);
    // The added commas guarantee that the four searches below find a separator, however few fields
    // were given.
    item += ",,,,,";
    std::string champs[4];
    char marques[4] = {};
    size_t p = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t q = item.find(',', p);
        champs[k] = item.substr(p, q - p);
        p = q + 1;
        if (!champs[k].empty() && champs[k][0] == '*') {
            marques[k] = '*';
            champs[k].erase(0, 1);
        }
    }
    if (champs[0].empty() && champs[1].empty() && champs[2].empty() && champs[3].empty()) return false;
    entree = EntreeTraitement{};
    // "I=*ROUTE,STY,3,0.5!" gives the key ROUTE, a star in marques[0], the style STY, colour 3 and
    // value 0.5, with 0x1000 added to the type. Without a first field the type is unchanged and
    // the style serves as the key.
    entree.type = static_cast<short>(type + (champs[0].empty() ? 0 : 0x1000));
    copieCourte(entree.cle, champs[0].empty() ? champs[1] : champs[0], sizeof entree.cle);
    entree.element = element;
    std::memcpy(entree.marques, marques, 4);
    copieCourte(entree.style, champs[1], sizeof entree.style);
    entree.couleur = champs[2].empty()
                         ? -100
                         : static_cast<int>(std::clamp<long>(std::strtol(champs[2].c_str(), nullptr, 10), INT_MIN, INT_MAX));
    // The decimal point whatever the locale.
    double valeur = 0;
    if (!champs[3].empty()) std::from_chars(champs[3].data(), champs[3].data() + champs[3].size(), valeur);
    entree.valeur = valeur;
    return true;
}
