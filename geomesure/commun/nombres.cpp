#include "geomesure/commun/nombres.h"

#include <charconv>

#include <cstdlib>

#include "fundal/strings/NumText.h"

namespace geomesure {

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
