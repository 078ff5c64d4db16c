#include "fundal/system/Boite.h"

#include "fundal/console/console.h"

namespace fundal {

int boite(unsigned type, const char* titre, const char* texte)
{
    (void)type;
    mprintf("$G$\n[%s] %s\n", titre ? titre : "", texte ? texte : "");
    return 1;
}

}  // namespace fundal
