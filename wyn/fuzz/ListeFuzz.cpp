// Arbitrary bytes as the list argument of a BASIC call, read element by
// element and written into records. Byte 0 chooses the byte order (bit 0)
// and which keys go before the fuzzed elements (bits 1-4: a live main
// record, its vertex, a calculation record, a released record); the rest
// are the list's elements. The records are freed after each run: a write
// into the released one, a leak or a fault ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wyn/channels/Codes.h"
#include "wyn/host/Basic.h"
#include "wyn/script/B2cListes.h"

namespace {

void element(std::vector<unsigned char>& l, int code, const void* d, size_t n, bool basic)
{
    const uint16_t c = static_cast<uint16_t>(code), t = static_cast<uint16_t>(n + 4);
    unsigned char tete[4];
    if (basic) {
        tete[0] = static_cast<unsigned char>(c >> 8);
        tete[1] = static_cast<unsigned char>(c);
        tete[2] = static_cast<unsigned char>(t >> 8);
        tete[3] = static_cast<unsigned char>(t);
    } else {
        std::memcpy(tete, &c, 2);
        std::memcpy(tete + 2, &t, 2);
    }
    l.insert(l.end(), tete, tete + 4);
    l.insert(l.end(), static_cast<const unsigned char*>(d), static_cast<const unsigned char*>(d) + n);
}

void cle(std::vector<unsigned char>& l, const void* record, bool basic)
{
    ent_handle h;
    eh_pose(h, record);
    unsigned char k[8];
    b2c_nom_cle(h, k);
    element(l, 800, k, 8, basic);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    const bool basic = donnees[0] & 1;
    _UENT* m = e_alloc(1, nullptr);
    char polyligne[] = "POLYLINE";
    e_write(m, 0, polyligne);
    _UENT* v = e_ajoute(2, m);
    _UENT* c = e_alloc(4, nullptr);
    _UENT* parti = e_alloc(1, nullptr);
    ent_handle h;
    eh_pose(h, parti);
    unsigned char kparti[8];
    b2c_nom_cle(h, kparti);
    e_libere(&parti);

    std::vector<unsigned char> l = {0, 0, 0xFE, 0xFE};
    if (donnees[0] & 2) cle(l, m, basic);
    if (donnees[0] & 4) cle(l, v, basic);
    if (donnees[0] & 8) cle(l, c, basic);
    if (donnees[0] & 16) element(l, 800, kparti, 8, basic);
    l.insert(l.end(), donnees + 1, donnees + taille);
    const uint16_t n = static_cast<uint16_t>(l.size() > 65535 ? 65535 : l.size());
    if (basic) {
        l[0] = static_cast<unsigned char>(n >> 8);
        l[1] = static_cast<unsigned char>(n);
    } else {
        std::memcpy(l.data(), &n, 2);
    }

    for (int passe = 0; passe < 2; ++passe) {
        b2c_ctx = b2c_contexte{};
        b2c_ctx.entree = l.data();
        b2c_ctx.lg_entree = static_cast<uint32_t>(l.size());
        b2c_ctx.ordre_basic = basic ? 1 : 0;
        if (passe == 0) {
            for (int i = 0; i < 100000; ++i) {
                void* valeur = nullptr;
                if (b2c_liste_lit(&valeur) == 5019) break;
            }
        } else {
            e_depuis_liste(donnees[0] & 32 ? m : nullptr, 3);
        }
        b2c_liste_argument.clear();
    }
    b2c_ctx = b2c_contexte{};
    e_libere(&m);
    e_libere(&c);
    emem_vide(0, 0);
    return 0;
}
