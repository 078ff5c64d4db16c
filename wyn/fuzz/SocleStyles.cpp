// Stand-ins for the style tables' fuzz targets: the chantier's WAU folders
// the LISP symbols (one known variable, $$N, holding 12) and the message
// box of the sort engine.
#include <string>

#include "fundal/console/console.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "widgal/chantier/Cchantier.h"

int mMessageBox(unsigned, const char*, const char*, ...)
{
    return 0;
}

CString Cchantier::GetPathWau(int, const char*)
{
    return CString("C:\\FUZZ\\;");
}

namespace cad {

int getSym(std::u16string_view nom, ResBuf** valeur)
{
    *valeur = nullptr;
    if (nom != u"$$N") return RTERROR;
    *valeur = newRb(RTSHORT);
    (*valeur)->resval.rint = 12;
    return RTNORM;
}

}  // namespace cad
