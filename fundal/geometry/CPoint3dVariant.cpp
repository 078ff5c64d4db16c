#include "fundal/geometry/CPoint3dVariant.h"

com::SafeArray::Bound CPoint3dVariant::rgsaBound = {3, 0};

CPoint3dVariant::CPoint3dVariant() : com::Variant(com::SafeArray(com::VT_R8, {rgsaBound}))
{
}

CPoint3dVariant& CPoint3dVariant::operator=(const CPoint3dVariant& other)
{
    com::Variant::operator=(other);  // a new array, not the other's
    return *this;
}

CPoint3dVariant::~CPoint3dVariant() = default;
