// CPoint3dVariant: one point handed to automation clients, a variant of
// type VT_ARRAY | VT_R8 (8197) over a one-dimension array of three doubles
// made with the bounds rgsaBound (3 elements from 0). The array's data are
// read and written in place as x, y, z.
//   Copies and assignment duplicate the array: each variant owns its own
//   (a word-for-word copy would leave two variants freeing one array).
#pragma once

#include "fundal/api.h"
#include "fundal/geometry/CPoint3d.h"
#include "platform/com/Variant.h"

class FUNDAL_API CPoint3dVariant : public com::Variant {
public:
    static com::SafeArray::Bound rgsaBound;

    CPoint3dVariant();
    CPoint3dVariant(const CPoint3dVariant& other) = default;
    CPoint3dVariant& operator=(const CPoint3dVariant& other);
    ~CPoint3dVariant();

    // The i-th double (0 x, 1 y, 2 z); the index is not tested.
    double& operator[](int i) { return array()->reals()[i]; }
    operator double*() { return array()->reals(); }
    CPoint3d& asCPoint3d() { return *reinterpret_cast<CPoint3d*>(array()->reals()); }
};
