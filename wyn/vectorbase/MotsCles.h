// The keywords of chantier files: the table the runner (cht_interprete)
// uses to build a vector base from a chantier file's command lines —
// projects, applications and layers, general variables, copies of layers
// between projects, and runs of other chantier files.
//   Each handler takes the fields after the keyword (an absent field is
//   empty) and answers 0 for an error of the line, which the runner
//   reports; the handlers print nothing themselves.
//   Threads: the host's main thread only.
#pragma once

#include "wyn/vectorbase/Projets.h"

// The twelve keywords (PRJ, PRJINIT, PRJDEL, VAINIT, VADEL, VCINIT, VCDEL,
// VARMOD, VCCOPY, CHTLOAD; the declarations CHTIVAR and VAR, never run),
// ended by an empty keyword. cht_table points to it.
extern const ChtMotCle cht_motcles[13];
