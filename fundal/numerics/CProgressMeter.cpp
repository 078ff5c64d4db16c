#include "fundal/numerics/CProgressMeter.h"

int CProgressMeter::Progressfunc(int step) { return step; }
