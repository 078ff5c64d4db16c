// Field-book codes parsed over a fixed book: the input's lines are the
// book's code columns ("60", a tab, "62"; a line starting with "!" is
// deleted), each part parsed alone (mode 0) and with its options (mode 2),
// and the line searches run on the line numbers found. Nothing may be
// drawn: the drawing functions abort, the option errors are counted.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/geometry/angles.h"
#include "wyn/geocodif/Codif.h"

void codif_dessine(codif_elem&) { std::abort(); }

void codif_erreur(codif_elem& e, int numero)
{
    if (numero < 1 || numero > 9) std::abort();
    e.valide = false;
}

namespace {

struct Ligne {
    std::string point, c60, c62;
    bool valide = true;
};

class Livre : public codif_source {
public:
    std::vector<Ligne> lignes;
    std::map<std::string, CPoint3d> points;
    int nb_lignes() const override { return static_cast<int>(lignes.size()); }
    bool ligne_valide(int i) const override { return i >= 0 && i < nb_lignes() && lignes[i].valide; }
    const char* ligne_point(int i) const override
    {
        return i >= 0 && i < nb_lignes() ? lignes[i].point.c_str() : nullptr;
    }
    const char* ligne_code(int i, const char* colonne) const override
    {
        if (i < 0 || i >= nb_lignes()) return nullptr;
        return colonne[1] == '0' ? lignes[i].c60.c_str() : lignes[i].c62.c_str();
    }
    const CPoint3d* point(const char* nom) const override
    {
        const auto p = points.find(nom);
        return p == points.end() ? nullptr : &p->second;
    }
};

bool fini_ou_vide(double v) { return v == _RVIDE || std::isfinite(v); }

void verifie(const codif_elem& e)
{
    if (e.genre < 0 || e.genre > 5 || e.nb_points < 1 || e.nb_points > 3) std::abort();
    if (e.genre == 1 && (e.couleur < 0 || e.couleur > 255)) std::abort();
    if (e.genre == 3 && e.valide && (e.type_ligne == 'L' || e.type_ligne == 'A') &&
        !(e.long1 != _RVIDE && std::isfinite(e.long1)))
        std::abort();
    if (e.valide && !fini_ou_vide(e.long1)) std::abort();
    if (!fini_ou_vide(e.gisement) || !std::isfinite(codif_contexte.dernier_gisement)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    Livre livre;
    // Ten points in a ring, an eleventh on the first's place, one unknown.
    for (int i = 0; i < 11; ++i)
        livre.points["P" + std::to_string(i)] =
            CPoint3d(100 + 10 * std::cos(i * 0.6), 200 + 10 * std::sin(i * 0.6), i == 3 ? _RVIDE : 10.0 + i);
    livre.points["P10"] = livre.points["P0"];
    size_t debut = 0;
    while (debut <= texte.size() && livre.lignes.size() < 40) {
        size_t fin = texte.find('\n', debut);
        if (fin == std::string_view::npos) fin = texte.size();
        std::string_view l = texte.substr(debut, fin - debut);
        Ligne x;
        if (!l.empty() && l[0] == '!') {
            x.valide = false;
            l.remove_prefix(1);
        }
        const size_t tab = l.find('\t');
        x.c60 = std::string(l.substr(0, tab));
        if (tab != std::string_view::npos) x.c62 = std::string(l.substr(tab + 1));
        const size_t n = livre.lignes.size();
        x.point = n % 7 == 6 ? "X" : "P" + std::to_string(n % 11);
        livre.lignes.push_back(std::move(x));
        debut = fin + 1;
    }
    codif_contexte = codif_ctx();
    codif_contexte.source = &livre;
    codif_contexte.hauteur = 0.5;
    std::vector<std::string> numeros;
    for (int i = 0; i < livre.nb_lignes(); ++i)
        for (const char* colonne : {"60", "62"})
            for (const std::string& partie : codif_parties(i, colonne)) {
                for (int mode : {0, 2}) {
                    codif_contexte.ligne = i;
                    codif_elem e = codif_elem_cree(i, colonne, partie);
                    codif_interprete(e, mode);
                    verifie(e);
                    if (codif_contexte.ligne != i) std::abort();
                    if (mode == 0 && e.genre == 3) numeros.push_back(e.no_ligne_texte);
                }
            }
    // A line found carries a line code of that number.
    for (const std::string& n : numeros)
        for (int sens : {1, -1, -2}) {
            const int k = codif_cherche_ligne(n, sens > 0 ? 0 : livre.nb_lignes() - 1, sens);
            if (k < -1 || k >= livre.nb_lignes() || (k >= 0 && !livre.ligne_valide(k))) std::abort();
        }
    return 0;
}
