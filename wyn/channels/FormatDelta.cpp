// The DELTA format and the thresholds of SVCDZINS.
#include "wyn/channels/FormatDelta.h"

#include <charconv>
#include <cmath>
#include <string>

#include "fundal/strings/NumText.h"

namespace {

// A number with the C rules at the start of the text (blanks skipped);
// false when there is none.
bool nombre(std::string_view t, double& v)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i < t.size() && t[i] == '+') ++i;
    const auto r = std::from_chars(t.data() + i, t.data() + t.size(), v);
    return r.ec == std::errc() && std::isfinite(v);
}

}  // namespace

bool delta_lit(std::string_view texte, FormatDelta& f)
{
    const size_t etoile = texte.find('*');
    if (etoile == std::string_view::npos) return false;
    double facteur = 0;
    if (!nombre(texte.substr(etoile + 1), facteur) || !(facteur > 0)) return false;
    int k = 0;
    for (double x = facteur; x > 1 && k < 400; x /= 10) ++k;
    f.avant = std::string(texte.substr(0, etoile));
    const size_t suite = etoile + 1 + static_cast<size_t>(k) + 1;
    f.apres = suite < texte.size() ? std::string(texte.substr(suite)) : std::string();
    f.facteur = facteur;
    f.k = k;
    return true;
}

std::string delta_ecrit(const FormatDelta& f, double valeur, int decimales)
{
    int n = decimales - f.k;
    if (n < 0) n = 0;
    if (n > 20) n = 20;
    return f.avant + fundal::formatC("%.*f", n, valeur) + f.apres;
}

SeuilsDelta seuils_lit(std::string_view texte)
{
    SeuilsDelta s;
    const size_t virgule = texte.find(',');
    const std::string_view items[2] = {texte.substr(0, virgule),
                                       virgule == std::string_view::npos ? std::string_view() : texte.substr(virgule + 1)};
    for (int i = 0; i < 2; ++i) {
        const std::string_view item = items[i];
        const size_t egal = item.find('=');
        double v = 0;
        if (!nombre(item.substr(0, egal), v)) continue;
        double c = 256;
        if (egal != std::string_view::npos && !nombre(item.substr(egal + 1), c)) c = 256;
        if (c < -32768 || c > 32767) c = 256;
        if (i == 0) {
            s.bas = true;
            s.min = v;
            s.couleur_bas = static_cast<int>(c);
        } else {
            s.haut = true;
            s.max = v;
            s.couleur_haut = static_cast<int>(c);
        }
    }
    return s;
}

std::string seuils_defaut(double facteur)
{
    return fundal::formatC("%f=1,%f=2", -0.0 * facteur, 0.0 * facteur);
}
