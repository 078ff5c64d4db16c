// cadconsole: the CAD host on the terminal, as a console CAD program.
//   cadconsole [-i drawing.dxf] [-s script.scr] [-l plugin.so]... [-o out.dxf]
//              [-k] [-v version] [--svg picture.svg] [--pilote steps.txt]
//   Loads the plug-ins, opens the drawing (or starts a new one), runs the
//   script (or reads commands and LISP from the terminal, with line editing
//   and history when the standard input is a terminal), then saves to -o
//   (DXF, in the version of -v: R12, 2000, 2004, 2007, 2010, 2013) and
//   writes the picture of the current view to --svg. --pilote gives the
//   input of the dialogs the run opens, as a driver of the dialog layer
//   (ui::Driver) feeds them: one step a line, "type ID TEXT", "click ID",
//   "select ID INDEX", "check ID 0|1", "drop ID FILE", "answer BUTTON",
//   "close ID" ("'" begins a comment line); a dialog left without steps is
//   answered as a batch run.
//   On a terminal, Ctrl+C cancels the prompt or the command under way (the
//   platform's Ctrl+C); the quit key (Ctrl+\\) presses the abort keys
//   Alt+Ctrl+Break that a plug-in's worker thread watches.
//   A failing script line prints one line naming the script and its line;
//   the script stops there unless -k (keep going) is given.
//   Exit status: 0, 1 when a line failed, 2 for bad arguments or a drawing
//   or plug-in that does not load, 3 when an output cannot be written.
//   Paths are host paths (turned into Windows form) or Windows paths.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/cad/api.h"

namespace cad {

CAD_API int runConsole(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err);

}  // namespace cad
