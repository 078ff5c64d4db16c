// What the contour sources share.
#pragma once

#include <cmath>
#include <cstdint>

#include "wyn/vectorbase/Unites.h"

namespace terrain {

// Metres into base units, half away from zero; false beyond the 32-bit
// units or not finite.
inline bool unites(double metres, int32_t& u)
{
    if (!std::isfinite(metres) || std::fabs(metres) > VB_LIMITE) return false;
    u = static_cast<int32_t>(std::llround(metres * ECH));
    return true;
}

}  // namespace terrain
