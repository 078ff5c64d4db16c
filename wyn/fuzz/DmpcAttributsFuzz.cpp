// Arbitrary bytes as the attribute chain of a DMPC block (tags from the
// division and parcel tags, texts, alignment points some of which stand at
// the template places) read by CDMPC::LitCentroDMPC twice: no crash, and the
// chain stays well-formed (links both ways, owners, the divisions' records
// in it under their tags R%d, SR%d, PR%d, IR%d).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "wyn/cadastre/DMPC.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/fuzz/BlocFuzz.h"

namespace {

const char* const kTags[] = {"R1", "R2",   "R3",   "R12", "SR1",   "SR2",   "SR",   "PR1",   "PR2",     "PR",
                             "IR1", "IR2", "IR0", "IR9", "NPAR",  "NTER",  "CNPAR", "CNPAR07", "PAR", "FOL",
                             "R",  "RX",   "OBS",  "SR3", "R251x", "CNPARX"};

// The chain from the block: every live record's links agree and the
// block's owner is its last live record (itself or none when it has no
// attribute left).
std::set<const _UENT*> verifie(_UENT* b)
{
    std::set<const _UENT*> vus;
    const _UENT* dernier = b;
    for (_UENT* r = b; r && r->marque == MARQUE_VIVANT && r->genre != 0; r = r->suivant) {
        if (!vus.insert(r).second) std::abort();  // a loop
        if (r != b && (r->precedent == nullptr || r->precedent->suivant != r || r->proprio != b)) std::abort();
        dernier = r;
    }
    if (b->proprio != dernier && !(dernier == b && b->proprio == nullptr)) std::abort();
    return vus;
}

void dans(const std::set<const _UENT*>& vus, const _UENT* a, const char* prefixe, int rang)
{
    if (!a) return;
    if (!vus.count(a)) std::abort();
    if (std::string(a->e.bloc) != prefixe + std::to_string(rang)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    size_t i = 0;
    auto octet = [&]() -> unsigned { return i < taille ? donnees[i++] : 0; };
    _UENT* b = bloc_insert(octet() & 1 ? "1TER" : "1PARDMPC");
    for (int n = 0; i + 4 <= taille && n < 400; ++n) {
        _UENT* a = e_ajoute(1, b);
        if (!a) break;
        ecrit(a, 0, (octet() & 7) == 7 ? "TEXT" : "ATTRIB");
        ecrit(a, 2, kTags[octet() % (sizeof kTags / sizeof kTags[0])]);
        const unsigned l = octet() % 8;
        std::string t;
        for (unsigned k = 0; k < l && i < taille; ++k) t += static_cast<char>(octet() | 1);
        e_write(a, 1, t.c_str());
        const unsigned p = octet();
        // Low values: on the axes at one to four heights, the template places.
        const double q[3] = {p & 64 ? 0.0 : double(p % 13) - 6, p & 64 ? -double(p % 5) : double(p / 13) - 6, 0};
        if (p & 128) e_write(a, 11, q);
        e_write(a, 10, q);
        const double h = 1 + (p & 1);
        e_write(a, 40, &h);
    }
    CDMPC doc;
    CCentroDMPC c;
    for (int passe = 0; passe < 2; ++passe) {
        if (!doc.LitCentroDMPC(b, &c, passe ? "AB" : nullptr)) std::abort();
        const std::set<const _UENT*> vus = verifie(b);
        if (c.nb_divisions < 0 || c.nb_divisions > CCentroDMPC::DIVISIONS_MAX) std::abort();
        for (int k = 0; k < c.nb_divisions; ++k) {
            const division_dmpc* d = c.divisions[k];
            if (!d || !d->attr_r || !d->attr_sr) std::abort();
            dans(vus, d->attr_r, "R", k + 1);
            dans(vus, d->attr_sr, "SR", k + 1);
            dans(vus, d->attr_pr, "PR", k + 1);
            if (d->attr_ir && !vus.count(d->attr_ir)) std::abort();
        }
        c.Init();
    }
    e_libere(&b);
    return 0;
}
