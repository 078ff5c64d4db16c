#include "geomesure/calculs/sEtalonnage.h"

#include <algorithm>

#include "fundal/console/console.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/commun/nombres.h"

int sEtalonnage::Charge(const std::string& chemin)
{
    Chemin = chemin;
    Lignes.clear();
    std::string texte;
    if (!geomesure::litTexte(chemin, texte)) return 0;
    mprintf("\nouverture du fichier d'étalonnage");
    std::vector<std::pair<double, double>> lues;
    for (const std::string& ligne : geomesure::decoupe(texte, '\n')) {
        const std::size_t egal = ligne.find('=', 1);
        if (ligne.empty() || egal == std::string::npos) continue;
        double mesure, vraie;
        const bool ok = geomesure::litReel(ligne.substr(0, egal).c_str(), mesure) &&
                        geomesure::litReel(ligne.substr(egal + 1).c_str(), vraie);
        if (!ok) continue;
        mprintf("\n%f -> %f", mesure, vraie);
        lues.emplace_back(mesure, vraie);
    }
    std::stable_sort(lues.begin(), lues.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double precedente = 0;
    for (const auto& l : lues) {
        if (l.first <= precedente) continue;  // an interval of zero length
        Lignes.push_back(l);
        precedente = l.first;
    }
    return static_cast<int>(Lignes.size());
}

double sEtalonnage::Correction(double d) const
{
    if (Lignes.empty()) return 0;
    double x0 = 0, y0 = 0;
    for (const auto& [mesure, vraie] : Lignes) {
        if (mesure >= d) return y0 + (vraie - y0) * (d - x0) / (mesure - x0) - d;
        x0 = mesure;
        y0 = vraie;
    }
    return Lignes.back().second - Lignes.back().first;
}
