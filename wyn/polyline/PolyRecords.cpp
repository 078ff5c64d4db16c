#include "wyn/polyline/PolyRecords.h"

#include <cstring>

#include "wyn/channels/Entites.h"

namespace {

bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

bool polyligne(const _UENT* r)
{
    return vivant(r) && r->genre == 1 && r->type == T_POLYLINE;
}

// The POLYLINE of a POLYLINE or VERTEX record.
_UENT* principal(_UENT* r)
{
    if (polyligne(r)) return r;
    if (vivant(r) && r->genre == 2 && r->type == T_VERTEX && r->precedent && polyligne(r->proprio))
        return r->proprio;
    return nullptr;
}

int codeForme(const _UENT* v)
{
    return v->v.forme | v->v.qualificatif << 8;
}

}  // namespace

_UENT* ent_poly_premier_vertex(_UENT* r)
{
    _UENT* m = principal(r);
    if (!m) return nullptr;
    for (_UENT* x = m->suivant; x && vivant(x) && x->genre != 0; x = x->suivant)
        if (x->genre == 2 && x->type == T_VERTEX) return x;
    return nullptr;
}

_UENT* ent_poly_dernier_vertex(_UENT* r)
{
    _UENT* m = principal(r);
    if (!m || !m->proprio) return nullptr;
    for (_UENT* x = m->proprio; x && x != m && vivant(x); x = x->precedent)
        if (x->genre == 2 && x->type == T_VERTEX) return x;
    return nullptr;
}

int ent_poly_formes_propage(_UENT* m)
{
    if (!polyligne(m)) return -1;
    _UENT* dur = ent_poly_premier_vertex(m);
    if (!dur) return 0;
    int n = 0;
    for (_UENT* x = dur->suivant; x && vivant(x) && x->genre != 0; x = x->suivant) {
        if (x->genre != 2 || x->type != T_VERTEX) continue;
        if (!(x->v.drapeaux & 1)) {
            dur = x;
        } else if (codeForme(x) != codeForme(dur)) {
            x->v.forme = 0;
            x->v.qualificatif = dur->v.qualificatif;
            ++n;
        }
    }
    return n;
}

int ent_poly_elevation(_UENT* m)
{
    if (!polyligne(m)) return -1;
    _UENT* premier = ent_poly_premier_vertex(m);
    const bool trois_d = m->e.c70[0] & 8;
    if (!premier && !trois_d) return 0;
    double pt[3];
    std::memcpy(pt, m->e.pts[0], sizeof pt);
    const double avant = pt[2];
    pt[0] = pt[1] = 0;
    int resultat;
    if (trois_d) {
        pt[2] = 0;
        resultat = avant != 0 ? 1001 : 1;
    } else {
        pt[2] = premier->v.pt[2];
        resultat = pt[2] != avant ? 1000 : 0;
    }
    std::memcpy(m->e.pts[0], pt, sizeof pt);
    return resultat;
}
