/*
 * Adds up volumes, plan areas and 3D areas over triangular faces. Both layer functions pass a
 * callback and a small accumulator to the same walk, given no box, and the sums build up behind
 * the pointer as faces are met. The volume callback reads the reference height from the very
 * record it adds to, so the record must be initialised first; several calls may then add to it.
 */
#include "wyn/terrain/Volumes.h"

#include <algorithm>
#include <cmath>

#include "wyn/channels/Entites.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"

namespace terrain {

void volume_init(double r[10], double h)
{
    for (int i = 0; i < 10; ++i) r[i] = 0;
    r[0] = h;
}

double triangle_surface(const double p[3][3], int mode)
{
    if (mode == 0)
        return ((p[0][1] - p[2][1]) * (p[1][0] - p[0][0]) + (p[1][1] - p[0][1]) * (p[2][0] - p[0][0])) / 2;
    const auto d = [&](int i, int j) {
        return std::sqrt((p[i][0] - p[j][0]) * (p[i][0] - p[j][0]) + (p[i][1] - p[j][1]) * (p[i][1] - p[j][1]) +
                         (p[i][2] - p[j][2]) * (p[i][2] - p[j][2]));
    };
    const double a = d(0, 1), b = d(1, 2), c = d(2, 0), s = (a + b + c) / 2;
    const double q = s * (s - a) * (s - b) * (s - c);
    // Rounding can push the product to zero or just below for a flat or needle-like triangle;
    // returning 0 avoids the NaN a square root would give.
    return q > 0 ? std::sqrt(q) : 0;
}

namespace {

// Indices into the caller's ten doubles: their order is the record's layout, so it cannot change
// without the callers.
enum : int { H, VOL, PLAN, VOL_DESSOUS, PLAN_DESSOUS, VOL_DESSUS, PLAN_DESSUS, S3D, S3D_DESSOUS, S3D_DESSUS };

struct Volume {
    double* r;
    int mode;
};

void metres(const Vecteur* f, double p[3][3])
{
    for (int i = 0; i < 3; ++i) {
        const Ipt s = sommet(f, i);
        p[i][0] = s.x * ECH_INV;
        p[i][1] = s.y * ECH_INV;
        p[i][2] = s.z * ECH_INV;
    }
}

void ajoute(double* r, int cote, double v, double a, double s)
{
    r[cote == 0 ? VOL_DESSOUS : VOL_DESSUS] += v;
    r[cote == 0 ? PLAN_DESSOUS : PLAN_DESSUS] += a;
    r[cote == 0 ? S3D_DESSOUS : S3D_DESSUS] += s;
}

int volumeFace(Vecteur* f, void* parametre)
{
    if (f->type != VC_FACE3) return 1;
    auto& x = *static_cast<Volume*>(parametre);
    double* r = x.r;
    const double h = r[H];
    double p[3][3];
    metres(f, p);
    // The absolute value makes the vertex order irrelevant. A vertical face has A = 0, hence no
    // volume, and counts only in the 3D areas.
    const double A = std::fabs(((p[2][0] - p[0][0]) * (p[1][1] - p[0][1]) + (p[1][0] - p[0][0]) * (p[0][1] - p[2][1])) / 2);
    const double S = triangle_surface(p, 1);
    const double V = ((p[0][2] + p[1][2] + p[2][2]) / 3 - h) * A;
    r[VOL] += V;
    r[PLAN] += A;
    r[S3D] += S;
    if (x.mode == 1) {
        // A mark in either byte counts. The side comes from the mark alone, so V keeps its sign
        // even when that disagrees with the side.
        const uint8_t m = f->dg[0] | f->dg[1];
        if (m & MARQUE_DESSUS) ajoute(r, 1, V, A, S);
        else if (m & MARQUE_DESSOUS) ajoute(r, 0, V, A, S);
        return 2;
    }
    const double zmin = std::min({p[0][2], p[1][2], p[2][2]}), zmax = std::max({p[0][2], p[1][2], p[2][2]});
    if (h <= zmin) ajoute(r, 1, V, A, S);
    else if (h >= zmax) ajoute(r, 0, V, A, S);
    else {
        const double d[3] = {p[0][2] - h, p[1][2] - h, p[2][2] - h};
        // The lone vertex, on its own side of the plane; with one vertex on
        // the plane, the first of the two off it.
        int l = 0;
        // Two heights with a positive product share a side, which leaves the third vertex alone.
        if (d[0] * d[1] > 0) l = 2;
        else if (d[2] * d[0] > 0) l = 1;
        else if (d[1] * d[2] > 0) l = 0;
        else l = d[0] != 0 ? 0 : 1;
        const int q = suiv(l), w = suiv(q);
        const double dz = d[l];
        // The cut-off triangle is the face scaled by dz / (dz - dq) and
        // dz / (dz - dw) along its two edges from the lone vertex.
        const double rapport = dz * dz / ((d[q] - dz) * (d[w] - dz));
        const double a = A * rapport, s = S * rapport, v = dz * a / 3;
        const int cote = dz < 0 ? 0 : 1;
        ajoute(r, cote, v, a, s);
        // The rest is taken by subtraction, so both parts add up to the face's totals. In the
        // example V = A/3 and v = 9A/16, leaving -11A/48 below.
        ajoute(r, 1 - cote, V - v, A - a, S - s);
    }
    return 2;
}

struct Surface {
    int mode;
    double somme = 0;
};

int surfaceFace(Vecteur* f, void* parametre)
{
    if (f->type != VC_FACE3) return 1;
    auto& x = *static_cast<Surface*>(parametre);
    double p[3][3];
    metres(f, p);
    // Without the absolute value, faces of opposite orientation would cancel out.
    x.somme += x.mode == 0 ? std::fabs(triangle_surface(p, 0)) : triangle_surface(p, 1);
    return 2;
}

}  // namespace

double maille_volume(double r[10], void* faces, int filtre, int mode)
{
    if (rec_type(faces, 8182) == 0) return r[VOL];
    Volume x{r, mode};
    vc_boite_parametre(faces, nullptr, vt_masque(VC_FACE3, -1), filtre, volumeFace, &x, 1);
    return r[VOL];
}

double maille_surface(void* faces, int mode, int filtre)
{
    if (rec_type(faces, 8182) == 0) return 0;
    Surface x{mode};
    vc_boite_parametre(faces, nullptr, vt_masque(VC_FACE3, -1), filtre, surfaceFace, &x, 1);
    return x.somme;
}

}  // namespace terrain
