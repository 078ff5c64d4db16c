// The plug-in's registered polyline for the tests ("tavik_poly", kind 1,
// DXF name "TAVIKPOLY") and a companion-product twin (kind 2,
// "QUORZPOLY") that adds nothing to CPolyArc3D but its class.
#pragma once

#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/tavik_poly.h"

namespace wyntest {

class PolyQuorz : public CPolyArc3D {
public:
    PolyQuorz() { m_kind = 2; }
    static const cad::ClassInfo* desc() { return s_desc; }
    const cad::ClassInfo* isA() const override { return s_desc; }
    static cad::Object* make() { return new PolyQuorz(); }
    CPolyArc3D* nouveau() const override { return new PolyQuorz(); }
    static inline const cad::ClassInfo* s_desc = nullptr;
};

using PolyTavik = tavik_poly;

inline void enregistrePolys()
{
    tavik_poly::rxInit();
    if (!PolyQuorz::s_desc)
        PolyQuorz::s_desc = cad::registerClass("quorz_poly", "AcDbCurve", "QUORZPOLY", "Quorz", 3071,
                                               &PolyQuorz::make, 31, 125);
}

}  // namespace wyntest
