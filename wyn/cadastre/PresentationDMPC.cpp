// The DMPC presentation sheets: the layout of the sheet template, its
// viewports and its title block.
#include "wyn/cadastre/DialDMPC.h"

int CDialDMPC::Presentation(int) { return 0; }

int CDialDMPC::RemplitCartouche(const char*, const CPoint3d*, const char*, const char*, const char*) { return 0; }
