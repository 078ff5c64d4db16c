// CParc's reading of centroid blocks (the parcel database: ParcBase.cpp).
#include "wyn/cadastre/Parc.h"

#include <cstring>

#include "fundal/strings/NumText.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/vectorbase/XData.h"

using namespace cadastre;

// Turns an INSERT and its attribute chain into a centroid record. A block of an unknown kind is
// refused before anything is allocated or reset. Number, folio and areas come from the attributes,
// the section from the layer name as a fallback, and the scale from extended data.
CCentroParc* CParc::LitCentro(_UENT* r, CCentroParc* c, const char* reference)
{
    const int genre = centro_type(r);
    if (genre == CENTRO_AUCUN) return nullptr;
    if (!c) c = new CCentroParc(reference);
    else c->Init(reference);
    c->type = genre;
    c->bloc = r;
    c->point = point_de(r, 0);
    // The walk ends at the first record that is no attribute, so a later block's attributes never
    // mix in.
    for (_UENT* a = r->suivant; present(a) && est_attrib(a); a = a->suivant) {
        const char* t = texte_de(a);
        const char* g = tag(a);
        if (std::strncmp(g, "PAR", 3) == 0) {
            c->attr_par = a;
            if (t) centro_lit_numero(c, t);
        } else if (std::strncmp(g, "FOL", 3) == 0) {
            centro_lit_folio(c, a);
        } else if (std::strncmp(g, "SCA", 3) == 0) {
            c->attr_sca = a;
            val_apres_egal(t, c->surf_cadastre);
        } else if (std::strncmp(g, "SUR", 3) == 0) {
            c->attr_sur = a;
            val_apres_egal(t, c->surface);
        } else if (std::strncmp(g, "OBS", 3) == 0) {
            c->attr_obs = a;
        }
    }
    if (!c->section[0]) {
        // A zone's layers are named zone, "$", layer, and the zone name ends
        // with the section.
        const char* calque = r->e.calque;
        const char* dollar = calque[0] && calque[0] != '$' ? std::strchr(calque, '$') : nullptr;
        // At least three characters must precede the "$" and the last be 'A' or above:
        // "12AB$PARCELLES" has four and gives "AB", "ZONE1$X" ends in a digit and gives nothing.
        if (dollar && dollar - calque >= 3 && static_cast<unsigned char>(dollar[-1]) >= 'A') {
            c->section[0] = dollar[-2];
            c->section[1] = dollar[-1];
            c->section[2] = 0;
        }
    }
    char echelle[64];
    if (xd_lit_texte(r, "ECHELLE", echelle, sizeof echelle)) c->echelle = fundal::atofC(echelle);
    centro_normalise_folio(c, 0);
    return c;
}
