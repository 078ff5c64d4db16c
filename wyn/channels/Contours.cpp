#include "wyn/channels/Contours.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"

namespace {

// The first and second points of a line or arc in metres.
void extremites(const Vecteur* v, double a[2], double b[2])
{
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(VecteurLigne, pts), sizeof p);
    a[0] = p[0][0] * ECH_INV;
    a[1] = p[0][1] * ECH_INV;
    b[0] = p[1][0] * ECH_INV;
    b[1] = p[1][1] * ECH_INV;
}

double angle_arc(const Vecteur* v)
{
    if (v->type != VC_ARC) return 0;
    double a;
    std::memcpy(&a, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), sizeof a);
    return a;
}

}  // namespace

double surface_terme(const Vecteur* v, const Vecteur* w, double* perimetre)
{
    double A[2], B[2], W1[2], C[2];
    extremites(v, A, B);
    extremites(w, W1, C);
    double t = (A[1] - C[1]) * B[0] / 2;
    const double c = std::hypot(B[0] - A[0], B[1] - A[1]);
    const double a = angle_arc(v);
    double longueur = c;
    if (a != 0) {
        const double s = std::sin(a / 2);
        t -= (a - std::sin(a)) * c * c / (s * s) / 8;
        longueur = std::fabs(c / 2 / s * a);
    }
    if (perimetre) *perimetre += longueur;
    return t;
}

double vc_surface(Couche* couche)
{
    Vecteur* premier = vect_suivant(couche, nullptr);
    if (!premier) return 0;
    double s = 0;
    Vecteur* v = premier;
    for (Vecteur* w = vect_suivant(couche, v); w; v = w, w = vect_suivant(couche, w)) s += surface_terme(v, w, nullptr);
    return s + surface_terme(v, premier, nullptr);
}

int vc_sens(Couche* couche, double* aire)
{
    const double s = vc_surface(couche);
    if (aire) *aire = s;
    return s >= 0 ? 1 : 0;
}

EtatContour etat_contour;

namespace {

int anneau(const Vecteur* v)
{
    uint16_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(v) + offsetof(Vecteur, dg_sauve), sizeof n);
    return n;
}

// " ha a ca" columns of an area.
void imprime_hectares(double s, bool fin)
{
    int ha = 0, a = 0, ca = 0;
    dmmss_decompose(s, ha, a, ca);
    if (ha != 0) _print("      %4.0f  ", static_cast<double>(ha));
    else _print("            ");
    _print("%02.0f  ", static_cast<double>(a));
    _print(fin ? "%02.0f\n" : "%02.0f", static_cast<double>(ca));
}

}  // namespace

double vc_liste_surfaces(Couche* couche, int paires, double* perimetre)
{
    struct Entree {
        double aire, perimetre;
    };
    std::vector<Entree> entrees(1, Entree{0, 0});
    double total = 0, total_p = 0;
    std::vector<Vecteur*> v;
    for (int r = 1; r <= paires + 1; ++r) {
        v.clear();
        for (Vecteur* x = vect_suivant(couche, nullptr); x; x = vect_suivant(couche, x))
            if (anneau(x) == r && x->type >= 1 && x->type <= 59) v.push_back(x);
        if (v.empty()) continue;
        double aire = 0, p = 0;
        for (size_t i = 0; i < v.size(); ++i) aire += surface_terme(v[i], v[(i + 1) % v.size()], &p);
        total += aire;
        total_p += p;
        const bool dedans = aire >= 0;
        uint8_t* pile = etat_contour.pile_liaisons;
        if (pile && r < etat_contour.taille_pile) pile[r] = dedans ? 1 : 0;
        if (dedans) entrees[0] = {aire, p};
        else entrees.push_back({aire, p});
    }
    if (perimetre) *perimetre = total_p;
    if (etat_contour.alerte) {
        _print("\ncontour          superficie         périmètre        ha   a  ca");
        for (size_t i = 0; i < entrees.size(); ++i) {
            _print("\n");
            _print(i == 0 ? "intérieur" : "extérieur");
            _print(" : %15.4f   ", std::fabs(entrees[i].aire));
            _print("%15.4f", entrees[i].perimetre);
            imprime_hectares(std::fabs(entrees[i].aire), false);
        }
        _print("\nTOTAL     : ");
        _print("%15.4f   ", total);
        _print("%15.4f", total_p);
        imprime_hectares(total, true);
    }
    return total;
}
