/*
 * Gives the host's drawing hooks do-nothing defaults and starts the shared callback pointer at
 * null.
 */
#include "geomesure/com/VAdudAcad.h"

VAdudAcad* g_pVAdudAcad = nullptr;

int VAdudAcad::ZoomC(double*, double) { return 0; }

int VAdudAcad::DrawPt(double*, std::string, void*, double) { return 0; }

int VAdudAcad::DrawVisee(double*, double*, int) { return 0; }

void VAdudAcad::InitSize(double) {}
