// P_Vertex: the bulge vertex record of the polyline code. The base library
// reads only its point and its bulge; the two links belong to the polyline.
#pragma once

#include <cstddef>

#include "fundal/geometry/CPoint3d.h"

struct P_Vertex {
    void* m_pLien1;
    void* m_pLien2;
    CPoint3d m_Pt;    // the vertex
    double m_Bulge;   // tan(angle / 4) of the arc from this vertex to the next,
                      // positive counter-clockwise
};

static_assert(offsetof(P_Vertex, m_Pt) == 2 * sizeof(void*));
static_assert(offsetof(P_Vertex, m_Bulge) == 2 * sizeof(void*) + 3 * sizeof(double));
static_assert(sizeof(P_Vertex) == 2 * sizeof(void*) + 4 * sizeof(double));
