#include <cmath>
#include <cstring>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/PolyInternes.h"
#include "wyn/polyline/PolyRecords.h"

int pt_proj_segment(double* pied, double* valeurs, const double a[3], const double b[3], double p[3])
{
    double v[3] = {1e10, 1e10, 1e10};
    double L = 0, r = 0;
    const double alpha = angle_2pts(a, b, &L);
    v[2] = L;
    const double beta = angle_2pts(a, p, &r);
    v[0] = std::cos(beta - alpha) * r;
    v[1] = -std::sin(beta - alpha) * r;
    double f[3];
    pt_polaire(f, a, alpha, v[0]);
    if (L != 0) f[2] = a[2] + (b[2] - a[2]) * v[0] / L;
    pt_copie(pied ? pied : p, f);
    if (valeurs) std::memcpy(valeurs, v, sizeof v);
    return v[0] >= -0.0005 && v[0] <= L + 0.0005 ? 1 : 0;
}

int pt_proche_arc(double pied[3], double valeurs[3], const double a[3], const double b[3], double bulge,
                  const double p[3], int mode)
{
    CArc3d arc;
    arc.set(CPoint3d(a[0], a[1], a[2]), CPoint3d(b[0], b[1], b[2]), bulge);
    CPoint3d f;
    double le_long = 0, ecart = 0;
    const int r = arc.ptprox(CPoint3d(p[0], p[1], p[2]), f, &le_long, &ecart, mode | 2);
    if (pied) {
        pied[0] = f.x;
        pied[1] = f.y;
        pied[2] = f.z;
    }
    if (valeurs) {
        valeurs[0] = le_long;
        valeurs[1] = ecart;
        valeurs[2] = arc.len(mode & 1);
    }
    return r;
}

namespace {

bool vertex(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 2 && r->type == T_VERTEX;
}

struct Proche {
    const _UENT* a = nullptr;
    double pied[3] = {0, 0, 0};
    double t = 0, o = 0, depuis = 0, excedent = 0;
};

// One segment tried against the best so far; its length in longueur.
void essaie(Proche& meilleur, double& limite, double marge, const _UENT* a, const double pa[3],
            const double pb[3], double bulge, const double p[3], int mode, double cumul, double& longueur)
{
    double f[3], v[3];
    pt_proche_arc(f, v, pa, pb, bulge, p, mode);
    double t = v[0];
    const double o = v[1], L = v[2];
    longueur = L;
    double exces = std::fabs(o);
    if (t < 0) {
        exces -= t;
        if (t >= -marge) t = 0;
        pt_copie(f, pa);
    } else if (t > L) {
        exces += t - L;
        if (t <= L + marge) t = L;
        pt_copie(f, pb);
    }
    if (exces > limite) return;
    meilleur.a = a;
    pt_copie(meilleur.pied, f);
    meilleur.t = t;
    meilleur.o = o;
    meilleur.depuis = t + cumul;
    limite = exces;
    if (exces <= _ecpt && std::fabs(f[0] - pb[0]) <= _ecpt && std::fabs(f[1] - pb[1]) <= _ecpt)
        limite = 2 * _ecpt;
}

}  // namespace

_UENT* ent_pt_proche(_UENT* record, const double p[3], double tolerance, double* pied, double* abscisse,
                     double* decalage, double* depuis_debut, int mode)
{
    if (!record || record->marque != MARQUE_VIVANT) return nullptr;
    if (tolerance == 0) tolerance = _ecpt;
    double limite = _ecpt + std::fabs(tolerance);
    const double marge = tolerance > 0 ? limite : _ecpt;
    Proche m;
    double L = 0;
    double la[3], lb[3], lbulge = 0;
    if (polyrec::segment_de_ligne(record, la, lb, lbulge)) {
        essaie(m, limite, marge, record, la, lb, lbulge, p, mode, 0, L);
    } else {
        _UENT* a = nullptr;
        if (vertex(record)) a = record;
        else if (record->genre == 1 && record->type == T_POLYLINE) a = ent_poly_premier_vertex(record);
        double cumul = 0;
        for (; vertex(a) && vertex(a->suivant) && limite > _ecpt; a = a->suivant) {
            essaie(m, limite, marge, a, a->v.pt, a->suivant->v.pt, a->v.renflement, p, mode, cumul, L);
            cumul += L;
        }
    }
    if (!m.a) return nullptr;
    if (pied) pt_copie(pied, m.pied);
    if (abscisse) *abscisse = m.t;
    if (decalage) *decalage = m.o;
    if (depuis_debut) *depuis_debut = m.depuis;
    return const_cast<_UENT*>(m.a);
}
