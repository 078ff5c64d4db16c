// TopoTrace: the trace printer of the survey reading and computations.
// Formats at most 9,999 characters (C number rules) and prints them on the
// global text window only when that window is already open (it is never
// started for a trace). The number of characters printed, 0 when none.
#pragma once

#include "geomesure/api.h"

GEOMESURE_API int TopoTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
