// What the survey readers' fuzz targets use of the libraries they do not
// compile: no geometry objects, no projections, no help pages.
#include "fundal/geodesy/CtesProj.h"
#include "geomesure/ajustements/FenetreGeom.h"
#include "platform/web/Help.h"
#include "widgal/chantier/Cchantier.h"

void ColonneGeom(CObjetGeom&, CLinePoint&, int, CString& value)
{
    value.clear();
}

double Cchantier::LambertScale(double*, CtesProj*)
{
    return 1;
}

CtesProj* CtesProj::GetProjection(const char*)
{
    return nullptr;
}

namespace web {
int htmlHelp(const char*, unsigned, const char*)
{
    return 0;
}
}  // namespace web
