// The parcel files of the requests: where their entities begin and the two
// entities of a parcel read at one of those places.
#include <algorithm>

#include "wyn/cadastre/RemembRequetes.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"

int rememb_entites_fichier(int canal, std::vector<long>& positions)
{
    positions.clear();
    _UENT* r = nullptr;
    while (DGETES(-canal, &r) > 0) positions.push_back(d_getpos(canal, 3));
    e_libere(&r);
    std::sort(positions.begin(), positions.end());
    return static_cast<int>(positions.size());
}

int rememb_lit_parcelle_fichier(int canal, const std::vector<long>& positions, long position, _UENT* (&parcelle)[2])
{
    parcelle[0] = parcelle[1] = nullptr;
    // Only where an entity begins: anywhere else the reader would take a
    // value for a group code.
    if (!std::binary_search(positions.begin(), positions.end(), position) || d_setpos(canal, position) != position)
        return 0;
    int n = 0;
    for (_UENT*& r : parcelle) {
        if (DGETES(canal, &r) <= 0) {
            e_libere(&r);
            break;
        }
        ++n;
    }
    return n;
}
