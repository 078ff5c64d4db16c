// What the survey readers' fuzz targets use of the libraries they do not
// compile: no geometry objects, no help pages, no
// database (the file dialog installs its file chooser there).
#include "geomesure/ajustements/FenetreGeom.h"
#include "platform/web/Help.h"
#include "widgal/db/Database.h"

void ColonneGeom(CObjetGeom&, CLinePoint&, int, CString& value)
{
    value.clear();
}

namespace web {
int htmlHelp(const char*, unsigned, const char*)
{
    return 0;
}
}  // namespace web


int (*Database::s_ChoixFichier)(CString&, const char*, const char*) = nullptr;
