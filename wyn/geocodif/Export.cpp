// Drawing entities exported as survey points (built next).
#include "wyn/geocodif/Export.h"

int acad_vers_points(CDialCodif*) { return 0; }
