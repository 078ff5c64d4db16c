// The final geocodification (built next).
#include "wyn/geocodif/Codif.h"

int codif_finale(CDialCodif*, int) { return 0; }
