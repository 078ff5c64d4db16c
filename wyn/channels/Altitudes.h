// SVCDZINS: the attributes ALT_REF, ALT_C and DELTA of selected blocks
// from the face layers "_FACES" of two projects (the LISP variable liproj:
// after its element 50, the reference project and the current project):
// altitudes already written are kept (rounded), missing ones computed on
// the faces; DELTA is the difference formatted by the user's format and
// coloured by the thresholds.
//   Remembered between runs: the decimals (2), the DELTA format
//   ("Ep.=*100"), the thresholds ("").
//   Threads: the host's main thread only.
#pragma once

#include <string>

extern int altitudes_decimales;
extern std::string altitudes_format;
extern std::string altitudes_seuils;

// Command SVCDZINS.
void SVCDZINS();
