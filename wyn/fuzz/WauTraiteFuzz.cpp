// Arbitrary bytes as a user string run by the interpreter over a fixed
// insert with attributes, then over a fixed polyline with arcs: no crash,
// no hang (a run is bounded by its items, jumps, switches and blocks).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Services.h"
#include "wyn/styles/CWauUserTraite.h"

namespace {

void ecrit(_UENT* r, int code, const char* t)
{
    std::string copie = t;
    e_write(r, code, copie.data());
}

void point(_UENT* r, int code, double x, double y, double z)
{
    const double p[3] = {x, y, z};
    e_write(r, code, p);
}

_UENT* insert()
{
    _UENT* r = e_alloc(1, nullptr);
    ecrit(r, 0, "INSERT");
    ecrit(r, 8, "Z1$BATI");
    ecrit(r, 2, "ARBRE");
    point(r, 10, 10, 20, 12.5);
    const double s[3] = {2, 3, 1};
    for (int i = 0; i < 3; ++i) e_write(r, 41 + i, &s[i]);
    for (const char* tag : {"NUM", "ALT"}) {
        _UENT* a = e_ajoute(1, r);
        ecrit(a, 0, "ATTRIB");
        ecrit(a, 2, tag);
        ecrit(a, 1, "7 AB 12");
        point(a, 10, 12, 18, 0);
        point(a, 11, 12, 19, 0);
    }
    e_complete(r);
    return r;
}

_UENT* polyligne()
{
    _UENT* r = e_alloc(1, nullptr);
    ecrit(r, 0, "POLYLINE");
    ecrit(r, 8, "\xA7ROUTE");
    const double pts[][4] = {{0, 0, 1, 0}, {2, 0, 0, 2}, {2, 5, -0.4, 0}, {0, 5, 0, 2}, {0, 0, 0, 0}};
    for (const auto& q : pts) {
        _UENT* v = e_ajoute(2, r);
        ecrit(v, 0, "VERTEX");
        point(v, 10, q[0], q[1], 0);
        v->v.renflement = q[2];
        v->v.forme = static_cast<uint8_t>(q[3]);
    }
    e_poly_seqend(r);
    return r;
}

class Sans : public CWauUserTraite {
public:
    using CWauUserTraite::CWauUserTraite;
    int TraiteEntite(_UENT*, cad::Database*, int, const char*) override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string texte(reinterpret_cast<const char*>(donnees), taille);
    for (_UENT* (*fabrique)() : {insert, polyligne}) {
        _UENT* r = fabrique();
        {
            CParamsExport contexte;
            Sans u(r, texte.c_str(), nullptr, 1, 0);
            u.contexte = &contexte;
            u.Traite();
        }
        e_libere(&r);
    }
    return 0;
}
