#include "geomesure/commun/nombres.h"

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

void ChampsTexte::entier(int& v)
{
    if (m_Suivant < m_Champs.size()) v = std::atoi(m_Champs[m_Suivant++].c_str());
}

void ChampsTexte::reel(double& v)
{
    if (m_Suivant < m_Champs.size()) litReel(m_Champs[m_Suivant++].c_str(), v);
}

}  // namespace geomesure
