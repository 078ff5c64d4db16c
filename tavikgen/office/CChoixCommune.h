// The commune chooser as its callers reach it: run modally on a code, it
// answers IDOK with the chosen code and the commune's and department's
// names, or IDCANCEL. Until the chooser's dialog is built it answers
// IDCANCEL and changes nothing.
#pragma once

#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"

class CDialGesUlme;

TAVIKGEN_API int ChoixCommune(CString& code, CString* commune, CString* departement, CDialGesUlme* dialogue);
