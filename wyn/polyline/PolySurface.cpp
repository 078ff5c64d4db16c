/*
 * Computes the signed area of a polyline read from its drawing records and, on request, its
 * perimeter. ent_poly_surface checks the header record, then walks the chain of vertex records
 * once, with est_vertex telling where it ends, and sums half-products of rounded coordinates with
 * a correction for arcs. A counterclockwise outline gives a negative area, and a record that fails
 * the header test gives 0 for both.
 */
#include <cmath>

#include "wyn/channels/Entites.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/PolyRecords.h"

namespace {

bool est_vertex(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT && r->genre == 2 && r->type == T_VERTEX;
}

}  // namespace

double ent_poly_surface(_UENT* m, double* perimetre, double pas, int options)
{
    if (perimetre) *perimetre = 0;
    if (!m || m->marque != MARQUE_VIVANT || m->genre != 1 || m->type != T_POLYLINE) return 0;
    _UENT* F = ent_poly_premier_vertex(m);
    _UENT* dernier = ent_poly_dernier_vertex(m);
    if (!F || !dernier) return 0;
    pas = std::fabs(pas);
    auto x = [pas](const _UENT* v) { return arrondi_pas(v->v.pt[0], pas); };
    auto y = [pas](const _UENT* v) { return arrondi_pas(v->v.pt[1], pas); };
    double somme = 0;
    const _UENT* p = dernier;
    for (_UENT* v = F;;) {
        _UENT* n = v->suivant;
        if (!est_vertex(n) || (v->v.qualificatif == 'S' && n->v.forme == 2)) return somme + (y(p) - y(F)) * x(v) / 2;
        somme += (y(p) - y(n)) * x(v) / 2;
        const double c = pas != 0 ? dist2d_arrondi(v->v.pt, n->v.pt, pas) : std::hypot(n->v.pt[0] - v->v.pt[0], n->v.pt[1] - v->v.pt[1]);
        double longueur = c;
        const double b = v->v.renflement;
        const double theta = (std::fabs(b) < 1e100) ? 4 * std::atan(b) : 0;
        // The bulge is tan(theta/4): b = 1 on a chord of 2 gives theta = pi, an arc area of pi/2
        // and a length of pi.
        if (std::fabs(theta) > 1e-10) {
            const double s = std::sin(theta / 2);
            somme -= (theta - std::sin(theta)) * c * c / (s * s) / 8;
            longueur = std::fabs(theta / s) * c / 2;
        }
        if (perimetre) {
            const double za = v->v.pt[2], zb = n->v.pt[2];
            if ((options & 3) == 3 && za != 0 && zb != 0) longueur = std::hypot(zb - za, longueur);
            *perimetre += arrondi_pas(longueur, pas);
        }
        p = v;
        v = n;
    }
}
