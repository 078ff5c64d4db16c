#include "wyn/channels/Contours.h"

#include <cmath>
#include <cstddef>
#include <cstring>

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
