/*
 * Walks the vectors of a layer or application with one of two selection callbacks, and puts the
 * active zone's layer prefix into the shared ZON buffer, returning the earlier text so that a
 * caller can put it back.
 */
#include "wyn/cadastre/SelectionDg.h"

#include <cstdio>

#include "wyn/host/Services.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Selection.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/GestionZone.h"

int vc_sel_dg0(void* couche_ou_appli) { return vc_parcourt(couche_ou_appli, nullptr, -1, 0, vect_sel_dg0); }

int vc_sel_dg1(void* couche_ou_appli) { return vc_parcourt(couche_ou_appli, nullptr, -1, 0, vect_sel_dg1); }

std::string zone_nom_calque()
{
    std::string prefixe;
    if (gestionZone) gestionZone->NomCalque(prefixe);
    return prefixe;
}

std::string zon_courante()
{
    const std::string avant = variables_generales.ZON;
    const std::string zone = zone_nom_calque();
    // With no active zone ZON keeps its text; a name longer than the buffer is cut.
    if (!zone.empty()) std::snprintf(variables_generales.ZON, sizeof variables_generales.ZON, "%s", zone.c_str());
    return avant;
}
