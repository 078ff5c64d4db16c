// Arbitrary bytes as a centroid text "x,y" and as a style "group;name":
// no crash, the point read with the C rules (z 0, the unread coordinates
// 0), the style names suffixes of the text cut at its first ';'.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wyn/cadastre/RemembThema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string t(reinterpret_cast<const char*>(data), size);
    const std::string texte = t.substr(0, t.find('\0'));
    double p[3] = {7, 7, 7};
    const int n = thema_lit_xy(texte.c_str(), p);
    if (n < 0 || n > 2 || p[2] != 0.0) std::abort();
    if (n < 2 && p[1] != 0.0) std::abort();
    if (n < 1 && p[0] != 0.0) std::abort();
    if (n == 2 && texte.find(',') == std::string::npos) std::abort();

    const size_t pv = texte.find(';');
    const std::string nom = thema_style_nom(texte.c_str());
    if (nom != (pv == std::string::npos ? texte : texte.substr(pv + 1))) std::abort();
    const std::string legende = thema_style_legende(texte);
    if (legende != (pv == std::string::npos || pv == 0 ? texte : texte.substr(pv + 1))) std::abort();
    return 0;
}
