// What the mesh uses of the host beyond the vector base's stand-ins: a
// clock that stands still, a meter and a screen that show nothing, and
// listings that list nothing; the bearing of two points.
#include <cmath>
#include <cstdint>

#include "fundal/geometry/CPoint3d.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"

long chrono(int)
{
    return 0;
}

int progression(int, const char*)
{
    return 1;
}

int ed_couleur(int, int)
{
    return 1;
}

int ed_vecteur(Vecteur*)
{
    return 1;
}

int ed_marque(const CPoint3d*)
{
    return 1;
}

void print_vers_texte(print_routine& sauvee)
{
    sauvee = _print;
}

void print_restaure(print_routine sauvee)
{
    if (sauvee) _print = sauvee;
}

int vect_dump(Vecteur*)
{
    return 0;
}

int vc_emake(void*, int, int)
{
    return 0;
}

double sec_vers_dms(double secondes, int& heures, int& minutes)
{
    heures = minutes = 0;
    return secondes;
}

// As the host rounds: the nearest multiple of the step (halves away from
// zero) when within the tolerance.
int32_t iarrondi_pas(int32_t valeur, int32_t pas, int32_t tolerance)
{
    if (pas == 0 || tolerance == 0) return valeur;
    const int64_t v = valeur, p = pas < 0 ? -int64_t(pas) : pas;
    const int64_t q = (v >= 0 ? v + p / 2 : v - p / 2) / p * p;
    const int64_t e = q > v ? q - v : v - q;
    return e <= (tolerance < 0 ? -int64_t(tolerance) : tolerance) ? static_cast<int32_t>(q) : valeur;
}

// As the host gives it: the bearing from a to b in [0, 2pi), 0 for no
// length.
double angle_2pts(const double* a, const double* b, double* distance)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l = std::hypot(dx, dy);
    if (distance) *distance = l;
    if (l == 0) return 0;
    const double g = std::atan2(dy, dx);
    return g < 0 ? g + 2 * M_PI : g;
}

// The sort keys by barycentre are not used by the mesh.
int vect_barycentre(const Vecteur*, int32_t*, double*)
{
    return 0;
}

int mMessageBox(unsigned, const char*, const char*, ...)
{
    return 0;
}
