// The walk of a compiled carto line's records, part by part, as the
// drawers walk them: every record must lie inside the block, every size
// be at least a record head, every part end. A fault aborts, for the
// fuzzer to see.
#pragma once

#include <cstdlib>

#include "wyn/styles/tligne_compilee.h"

inline void parcourtTligne(const unsigned char* b, int n)
{
    if (n < tligne::ENTETE + 6) std::abort();
    int depart = 0;
    for (int s = -1; s < 14; ++s) {
        if (s >= 0) depart = tligne::lit32(b, tligne::SECTIONS + 4 * s);
        if (s >= 0 && depart == 0) continue;
        int p = tligne::ENTETE + depart;
        for (;;) {
            if (p + 4 > n) std::abort();
            const int code = tligne::lit16(b, p), longueur = tligne::lit16(b, p + 2);
            if (code < 0) break;
            if (longueur < 4) std::abort();
            p += longueur;
        }
    }
}
