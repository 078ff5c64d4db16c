// Small helpers shared by the polyline record functions.
#pragma once

#include <cstring>

#include <cmath>

#include "wyn/channels/Entites.h"

class CArc3d;
class CPoint3d;

namespace polyrec {

inline bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

inline bool est_poly(const _UENT* r)
{
    return vivant(r) && r->genre == 1 && r->type == T_POLYLINE;
}

inline bool est_vertex(const _UENT* r)
{
    return vivant(r) && r->genre == 2 && r->type == T_VERTEX;
}

// The POLYLINE of a POLYLINE or VERTEX record, else null.
inline _UENT* poly_de(_UENT* r)
{
    if (est_poly(r)) return r;
    if (est_vertex(r) && r->precedent && est_poly(r->proprio)) return r->proprio;
    return nullptr;
}

inline int code_forme(const _UENT* v)
{
    return v->v.forme | v->v.qualificatif << 8;
}

inline void pose_forme(_UENT* v, int code)
{
    v->v.forme = static_cast<uint8_t>(code & 0xFF);
    v->v.qualificatif = static_cast<uint8_t>((code >> 8) & 0xFF);
}

inline _UENT* vx_suivant(const _UENT* v)
{
    return v && est_vertex(v->suivant) ? v->suivant : nullptr;
}

inline _UENT* vx_precedent(const _UENT* v)
{
    return v && est_vertex(v->precedent) ? v->precedent : nullptr;
}

// The points may lie in packed records (not aligned): read by copy.
inline double d2(const double a[3], const double b[3])
{
    double p[3], q[3];
    std::memcpy(p, a, sizeof p);
    std::memcpy(q, b, sizeof q);
    return std::hypot(q[0] - p[0], q[1] - p[1]);
}

inline double d3(const double a[3], const double b[3])
{
    double p[3], q[3];
    std::memcpy(p, a, sizeof p);
    std::memcpy(q, b, sizeof q);
    return std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
}

// A new VERTEX right after apres holding a copy of source; null when out
// of memory.
_UENT* vertex_copie_apres(_UENT* apres, const _UENT* source);
// Frees one vertex record.
void vertex_libere(_UENT* v);
// Segment length from a to its successor b with a's bulge, plan or 3D.
double longueur_segment(const _UENT* a, const _UENT* b, bool en_3d);
// The end points and bulge of a LINE or ARC record: false for another.
bool segment_de_ligne(const _UENT* r, double a[3], double b[3], double& bulge);
// The nearest point of the arc to p (ptprox, mode bit 1 added): the foot
// and abscissa, offset, length (along the slope with mode bit 0).
int ptprox_ecrit(CArc3d& arc, const CPoint3d& p, double* pied, double* valeurs, int mode);
// A fictitious link vertex: form 0x0106, bulge, thickness and width 0.
void lien_fictif(_UENT* v);

}  // namespace polyrec
