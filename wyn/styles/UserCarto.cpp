// The carto parameters as the interpreter reads them through its context.
#include "wyn/host/Services.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/styles/dialcarto.h"

double user_facteur_carto(const CParamsExport* contexte)
{
    return contexte && contexte->carto ? contexte->carto->facteur : 0;
}
