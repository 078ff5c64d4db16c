// sPtBloc: what the block adjustment hangs on a point that takes part: the
// global indices of its X, Y, Z unknowns (-1 when not an unknown), its
// coordinates at the start (put back when the run fails) and, for a point
// with an 'F' letter, its reference coordinates (owned).
#pragma once

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"

struct GEOMESURE_API sPtBloc {
    int iX = -1, iY = -1, iZ = -1;
    CPoint3d PtDepart{0, 0, 0};
    CPoint3d* pPtFixe = nullptr;

    sPtBloc() = default;
    ~sPtBloc() { delete pPtFixe; }
    sPtBloc(const sPtBloc&) = delete;
    // No copy: a copy of the reference pointer would free it twice.
    sPtBloc& operator=(const sPtBloc&) = delete;
    // Frees the record behind p (a points table's release function).
    static void Delete(void*& p)
    {
        delete static_cast<sPtBloc*>(p);
        p = nullptr;
    }
};
