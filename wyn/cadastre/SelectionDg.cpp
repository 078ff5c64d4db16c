#include "wyn/cadastre/SelectionDg.h"

#include <cstdio>

#include "wyn/host/Services.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Variables.h"

namespace {

int selDg0(Vecteur* v)
{
    if (!(v->dg[0] & 6) && !(v->dg[1] & 6)) {
        v->dg[0] |= 8 | 128;
        v->dg[1] |= 128;
        return 2;
    }
    v->dg[0] &= static_cast<uint8_t>(~8);
    return 1;
}

int selDg1(Vecteur* v)
{
    if ((v->dg[0] & 6) || (v->dg[1] & 6)) {
        v->dg[0] |= 8;
        v->dg[1] |= 8;
        return 2;
    }
    v->dg[0] &= static_cast<uint8_t>(~8);
    v->dg[1] &= static_cast<uint8_t>(~8);
    return 1;
}

}  // namespace

int vc_sel_dg0(void* couche_ou_appli) { return vc_parcourt(couche_ou_appli, nullptr, -1, 0, selDg0); }

int vc_sel_dg1(void* couche_ou_appli) { return vc_parcourt(couche_ou_appli, nullptr, -1, 0, selDg1); }

std::string zon_courante()
{
    const std::string avant = variables_generales.ZON;
    if (gestionZone && !gestionZone->zone_active.empty())
        std::snprintf(variables_generales.ZON, sizeof variables_generales.ZON, "%s$", gestionZone->zone_active.c_str());
    return avant;
}
