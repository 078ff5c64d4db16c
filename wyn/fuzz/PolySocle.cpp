// What the polyline uses of the rest of the plug-in, reduced to what a run
// without a CAD program needs: a trace print that prints nothing, the
// general variable ALI, no space to append to, the extend setting and no
// co-product block.
#include "fundal/console/console.h"
#include "fundal/console/consoleint.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Object.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/vectorbase/Variables.h"

int dpri(const char*, ...)
{
    return 0;
}

int mprintf(const char*, ...)
{
    return 0;
}

int mprint(const char*, int)
{
    return 0;
}

namespace fundal::console {
bool sortieOuverte()
{
    return false;
}
}  // namespace fundal::console

VariablesGenerales variables_generales;

int espace_ajoute(cad::ObjectId& id, cad::Entity*, int, cad::Database*)
{
    id = cad::ObjectId();
    return 0;
}

int mode_extend = 0;
SQuorzTAVIK* g_pSQuorzTAVIK = nullptr;
