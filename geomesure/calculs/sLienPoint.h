// sLienPoint: one link of the counting chain of a point (the station end
// of an ordered pair of points), so that each kind of determination counts
// once per pair. Flags: 1 horizontal angle towards a known target counted
// for the station, 2 distance, 4 height difference, 8 horizontal angle from
// an oriented station counted for the target.
#pragma once

#include <cstdint>

#include "geomesure/api.h"

class CLinePoint;

struct GEOMESURE_API sLienPoint {
    sLienPoint* pSuivant = nullptr;
    CLinePoint* pAutre = nullptr;
    std::uint8_t Flags = 0;

    // The link from the chain head to autre; created at the head when
    // missing and asked for.
    static sLienPoint* Trouve(void*& tete, CLinePoint* autre, bool cree);
    // Frees a whole chain and clears the head.
    static void Libere(void*& tete);
};
