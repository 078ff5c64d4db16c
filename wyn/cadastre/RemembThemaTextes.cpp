// The texts of the thematic plans: style names, centroid points and
// legend values (no dependency, for the fuzz targets too).
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "wyn/cadastre/RemembThema.h"

std::string thema_style_nom(const char* style)
{
    if (!style) return {};
    const char* p = std::strchr(style, ';');
    return p ? std::string(p + 1) : std::string(style);
}

int thema_lit_xy(const char* texte, double point[3])
{
    point[0] = point[1] = point[2] = 0.0;
    if (!texte) return 0;
    // "%lf,%lf" with the C rules, whatever the user's locale: the
    // database and the drawing write their centroids so.
    const char* p = texte;
    const char* fin = texte + std::strlen(texte);
    int n = 0;
    for (int k = 0; k < 2; ++k) {
        if (k == 1) {
            if (p == fin || *p != ',') break;
            ++p;
        }
        while (p != fin && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (p != fin && *p == '+') ++p;
        const auto r = std::from_chars(p, fin, point[k]);
        if (r.ec != std::errc()) break;
        p = r.ptr;
        ++n;
    }
    return n;
}

void thema_legende_valeur(const char* valeur, std::string& style, std::string& texte)
{
    char buf[1000] = "SCO001";
    if (valeur) {
        std::strncpy(buf, valeur, sizeof buf - 1);
        buf[sizeof buf - 1] = 0;
    }
    char* b = std::strchr(buf, '!');
    if (!b) {
        style = texte = buf;
        return;
    }
    style.assign(buf, static_cast<size_t>(b - buf));
    texte = b + 1;
}

std::string thema_style_legende(const std::string& style)
{
    const size_t p = style.find(';');
    return p == std::string::npos || p == 0 ? style : style.substr(p + 1);
}
