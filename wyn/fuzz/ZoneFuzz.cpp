// Arbitrary bytes as a BASIC memory zone and an extended-data chain of the
// application "WYN". The first 221 bytes are the zone given to
// e_depuis_zone; byte 221, when present, chooses whether the zone's key is
// replaced by the key of a live main record (bit 0), of its vertex (bit 1)
// or of a released record (bit 2), and whether the marker is forced (bit
// 3). The rest is a chain of groups {code byte, length byte, value} read
// into a record as the drawing's extended data is (1001 "WYN" first; code
// byte k gives group 1000 + k % 72), then enumerated and listed back. The
// records are freed after each run: a fault or a leak ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "wyn/channels/Attributs.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"

namespace {

int puits(int, const void*, int, void*)
{
    return 1;
}

void cle(const _UENT* r, uint8_t* k)
{
    ent_handle h;
    eh_pose(h, r);
    b2c_nom_cle(h, k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    mode_acad = 1;
    _UENT* m = e_alloc(1, nullptr);
    char ligne[] = "LINE";
    e_write(m, 0, ligne);
    _UENT* v = e_ajoute(2, m);
    _UENT* parti = e_alloc(1, nullptr);
    uint8_t kparti[8];
    cle(parti, kparti);
    e_libere(&parti);

    if (taille >= sizeof(e_zone)) {
        e_zone z;
        std::memcpy(&z, donnees, sizeof z);
        const uint8_t choix = taille > sizeof z ? donnees[sizeof z] : 0;
        if (choix & 1) cle(m, z.cle);
        if (choix & 2) cle(v, z.cle);
        if (choix & 4) std::memcpy(z.cle, kparti, 8);
        if (choix & 8) {
            z.marque = 255;
            std::memset(z.zero, 0, sizeof z.zero);
        }
        e_depuis_zone(&z);
        e_vers_zone(&z);
    }

    const size_t debut = taille > sizeof(e_zone) ? sizeof(e_zone) + 1 : 0;
    char wyn[] = "WYN";
    e_write(m, 1001, wyn);
    for (size_t i = debut; i + 2 <= taille;) {
        const int code = 1000 + donnees[i] % 72;
        size_t n = donnees[i + 1];
        i += 2;
        if (n > taille - i) n = taille - i;
        // Each value as the group's type reads it: at least 32 bytes,
        // strings terminated.
        unsigned char valeur[300] = {};
        std::memcpy(valeur, donnees + i, n);
        i += n;
        e_write(m, code, valeur);
    }
    e_parcourt(m, puits, 0, 1, 0);
    if (liste_codee* l = e_vers_liste(nullptr, m, 0, nullptr)) liste_free(l);
    if (void* x = e_read(m, 1000, "WYN")) liste_free(static_cast<liste_codee*>(x));
    e_libere(&m);
    return 0;
}
