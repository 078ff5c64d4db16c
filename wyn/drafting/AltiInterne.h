// Shared by the automatic altitudes' sources.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/cad/Object.h"
#include "wyn/channels/CreationInterne.h"
#include "wyn/drafting/AltiAuto.h"
#include "wyn/host/Cresbuf.h"

namespace alti {

// The entity read into a new record (with its attributes or vertices), or
// null.
_UENT* lit(const cad::ObjectId& id, int avec_sous);
// Every entity of the drawing passing the filter (code, text pairs).
std::vector<cad::ObjectId> selection_tout(const std::vector<std::pair<int, std::string>>& filtre);
// The plug-in's polyline class name for the filters.
const char* classe_polyligne();
bool id_record(const _UENT* r, cad::ObjectId& id);
// One of the six positioned names (case-insensitive), its index.
bool nom_cote(const char* nom, int* index);
// Colour 100 set to 0, the entity updated.
void couleur_finie(_UENT* r);
bool hauteur_nulle(double z);
// The point of a survey-point entity (TEXT: its alignment point when set).
bool point_semi(_UENT* r, double p[3]);
void polyligne_points(_UENT* r, LigneAlti& l);
double surface_signee(const LigneAlti& l);
void inverse(LigneAlti& l);

}  // namespace alti
