// The definition of the classes of contour lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "wyn/host/Services.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/terrain/Courbes.h"
#include "wyn/terrain/CourbesInterne.h"
#include "wyn/vectorbase/Variables.h"

namespace terrain {

namespace {

// Cuts the text to fit and terminates it. taille must be at least 1, or taille - 1 would wrap
// round; termine checks this, and the other calls pass array sizes.
void copie_texte(char* cible, size_t taille, const std::string& source)
{
    const size_t n = std::min(source.size(), taille - 1);
    std::memcpy(cible, source.data(), n);
    cible[n] = 0;
}

// The plane of the line style in the current style table set: 0 found
// (or no set: "0"), -5 a style the set does not know.
int calque_du_style(const std::string& style, std::string& calque)
{
    calque = "0";
    const auto* jeu = static_cast<const wau_jeu*>(variables_generales.WAU);
    if (!jeu) return 0;
    const CWauElement* e = wau_cherche(jeu, WAU_LIGNE, style.c_str(), 0);
    if (!e) return -5;
    const int plan = static_cast<const CWauLigne*>(static_cast<const CElement*>(e))->plan;
    if (plan == INDICE_VIDE) return 0;
    const CWauElement* p = wau_element(jeu, WAU_PLAN, plan);
    if (p && p->nom[0]) calque = p->nom;
    return 0;
}

}  // namespace

// Splits the cleaned text into groups and checks them in order, storing a group only once its
// parts have passed. nombre is set after the last group, so a failure part-way does not leave a
// count of the groups stored before it.
int crb_definit(crb_definition& d, const char* texte, char* echo, size_t taille)
{
    if (echo && taille) echo[0] = 0;
    std::string t;
    for (const char* p = texte ? texte : ""; *p; ++p)
        if (*p != ' ' && *p != '\t') t += *p;
    STR::Majuscules(t.data());
    std::vector<std::string> groupes;
    for (size_t debut = 0; debut <= t.size();) {
        size_t fin = t.find(';', debut);
        if (fin == std::string::npos) fin = t.size();
        // Empty groups are skipped, so doubled or trailing semicolons change nothing.
        if (fin > debut) groupes.push_back(t.substr(debut, fin - debut));
        debut = fin + 1;
    }
    if (groupes.size() > 10) return -3;
    d = crb_definition{};
    std::string sortie;
    // Common exit once d has been reset: the echo and d.texte hold the groups accepted before the
    // failing one, even when d itself has been cleared again.
    const auto termine = [&](int code) {
        d.texte = sortie;
        if (echo && taille) copie_texte(echo, taille, sortie);
        return code;
    };
    int n = 0;
    for (const std::string& g : groupes) {
        const size_t virgule = g.find(',');
        if (virgule == std::string::npos) return termine(-2);
        const std::string intervalle = g.substr(0, virgule), reste = g.substr(virgule + 1);
        const size_t seconde = reste.find(',');
        const std::string style = reste.substr(0, seconde);
        // Only the first two commas separate: 5,A,B,C gives style A and layer B,C.
        std::string calque = seconde == std::string::npos ? "" : reste.substr(seconde + 1);
        if (style.empty() || style.size() > 8) return termine(-2);
        if (intervalle.empty()) return termine(-1);
        const double m = fundal::atofC(intervalle.c_str());
        int32_t u = 0;
        if (m == 0 || !unites(m, u) || u == 0) return termine(-1);
        // The signed values are compared exactly, so 5 and 5.0 clash while 5 and -5 can stand
        // together.
        for (int j = 0; j < n; ++j)
            if (d.intervalles[j] == m) {
                d = crb_definition{};
                return termine(-4);
            }
        if (calque.empty()) {
            if (calque_du_style(style, calque) < 0) {
                d = crb_definition{};
                return termine(-5);
            }
        } else if (calque.size() > 30) calque.resize(30);
        d.intervalles[n] = m;
        d.unites[n] = u;
        copie_texte(d.styles[n], sizeof d.styles[n], style);
        copie_texte(d.calques[n], sizeof d.calques[n], calque);
        d.plus_petit = std::min(d.plus_petit, std::fabs(m));
        if (n) sortie += ';';
        // The echo shows the layer kept for the class, after the lookup by style or the cut to 30
        // characters, not just what was typed.
        sortie += intervalle + "," + style + "," + calque;
        ++n;
    }
    d.nombre = n;
    return termine(n);
}

}  // namespace terrain
