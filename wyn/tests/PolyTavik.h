// A leaf of the plug-in's polyline for the tests, registered as the
// plug-in registers its own ("tavik_poly", kind 1, DXF name "TAVIKPOLY"),
// and its companion-product twin (kind 2, "QUORZPOLY"). They add nothing
// to CPolyArc3D but their class.
#pragma once

#include "wyn/polyline/CPolyArc3D.h"

namespace wyntest {

template <int Kind>
class PolyFeuille : public CPolyArc3D {
public:
    PolyFeuille() { m_kind = Kind; }
    static const cad::ClassInfo* desc() { return s_desc; }
    const cad::ClassInfo* isA() const override { return s_desc; }
    static cad::Object* make() { return new PolyFeuille(); }
    CPolyArc3D* nouveau() const override { return new PolyFeuille(); }
    static inline const cad::ClassInfo* s_desc = nullptr;
};

using PolyTavik = PolyFeuille<1>;
using PolyQuorz = PolyFeuille<2>;

inline void enregistrePolys()
{
    PolyTavik::s_desc = cad::registerClass("tavik_poly", "AcDbCurve", "TAVIKPOLY",
                                           "Tavik\nPolyligne 3D\nTests", 3071, &PolyTavik::make, 31, 125);
    PolyQuorz::s_desc = cad::registerClass("quorz_poly", "AcDbCurve", "QUORZPOLY", "Quorz", 3071,
                                           &PolyQuorz::make, 31, 125);
}

}  // namespace wyntest
