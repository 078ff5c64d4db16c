// Arbitrary bytes as a parcel file (a DXF file of the vector base, binary
// or text) opened as a read channel, its entities' places listed and
// parcels read at arbitrary offsets: the places lie in the file, in order;
// an offset that is none of them reads nothing; a read gives the first
// record before the second; no leak, no read past a buffer. The first two
// bytes choose the offsets, the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sys/files.h"
#include "wyn/cadastre/RemembRequetes.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 3) return 0;
    static const bool dossier = sys::createDirectories("C:\\FUZZ");
    (void)dossier;
    uint32_t germe = donnees[0] | (donnees[1] << 8);
    const long longueur = static_cast<long>(taille - 2);
    {
        sys::File f;
        if (!f.open("C:\\FUZZ\\P$N3.DXF", sys::File::Write | sys::File::Create | sys::File::Truncate) ||
            !f.write(donnees + 2, taille - 2))
            return 0;
    }
    constexpr int kCanal = 48;
    if (d_ropen(kCanal | 0x10000, "C:\\FUZZ\\P$N3.DXF", nullptr) != 1) {
        d_rclose(kCanal);
        emem_vide(0, 0);
        return 0;
    }
    std::vector<long> places;
    const int n = rememb_entites_fichier(kCanal, places);
    if (n != static_cast<int>(places.size()) || !std::is_sorted(places.begin(), places.end())) std::abort();
    for (long p : places)
        if (p < 0 || p > longueur) std::abort();
    for (int k = 0; k < 8; ++k) {
        germe = germe * 1103515245u + 12345u;
        const uint32_t h = germe >> 8;
        long position;
        if (!places.empty() && (h & 3) != 3) {
            position = places[h % places.size()] + ((h & 3) == 2 ? static_cast<long>((h >> 4) % 9) - 4 : 0);
        } else {
            position = static_cast<long>(h % static_cast<uint32_t>(longueur + 16)) - 4;
        }
        _UENT* parcelle[2] = {nullptr, nullptr};
        const int lus = rememb_lit_parcelle_fichier(kCanal, places, position, parcelle);
        if (lus < 0 || lus > 2) std::abort();
        if (!std::binary_search(places.begin(), places.end(), position) && lus != 0) std::abort();
        if ((lus >= 1) != (parcelle[0] != nullptr) || (lus == 2) != (parcelle[1] != nullptr)) std::abort();
        e_libere(&parcelle[0]);
        e_libere(&parcelle[1]);
    }
    d_rclose(kCanal);
    emem_vide(0, 0);
    return 0;
}
