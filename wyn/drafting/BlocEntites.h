// SCBLOCK: entities of the drawing made into a block. The texts among
// them may become attribute definitions (their tags remembered for the
// next run), the plug-in's polylines are exploded into lines and arcs, the
// definition is built in a side database, saved as N.DWG (AutoCAD 2013
// format) in the chantier's INSERTS folder when there is one, and one
// reference replaces the entities. An existing block may be kept instead:
// the entities are then erased once its reference is in.
//   Names: a block name over 39 characters, or one the symbol tables
//   refuse, and a layer over 55 are asked again; nothing is cut.
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <vector>

// The remembered answers (for the tests).
extern std::string scblock_nom, scblock_calque;
extern std::vector<std::string> scblock_attributs;

void SCBLOCK();
