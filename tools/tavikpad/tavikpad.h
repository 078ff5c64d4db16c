// Tavikpad, the text window: the console output window of the suite's
// programs (the base library's Tavipad client starts it and writes into its
// edit windows) and a text editor that other programs open on a file.
//
// Command line (options begin with '/' or '-'):
//   ID=p,a,w    hand-over with the starting process: p -1 writes the main
//               window into the global client of the shared segment; another
//               p receives it in a process message (a: the client's address
//               as an int, w: the caller's window); p or a 0: nothing
//   fen=name    caption; a running copy whose caption begins with it gets
//               this command line (WM_TAVIKMEM kind 2) and this copy ends
//   titre=t     title suffix of the document opened
//   ro=x        read-only unless x begins with '0'
//   on=x        brought to the front unless x begins with '0' (default on)
//   Stop=n      process id kept with the document (exact case)
//   G           shows the global text window (starting it) and ends
//   log=file    mirrors what the documents receive into that file instead
//               of the standard output
//   file        the first other argument: the file to open (a pattern; the
//               first match), else a new untitled document.
// Messages: WM_TAVIK to the main window, wParam 1 the text screen's edit
// window (created on demand, read-only, titled "Ecran Texte " and, for the
// global window, "( *Général* )"), 2 clears it; WM_TAVIKMEM kind 1 sets the
// caption, kind 2 opens as a command-line record says. To an edit window:
// WM_TAVIK wParam 1 gives the line limit (setting "ligne_max" of section
// "Settings" of TAVIKPAD.INI in the Windows folder, 5001); WM_TAVIKMEM kind
// 1 sets the document's title (at most 999 characters).
// What the documents receive (EM_REPLACESEL, WM_SETTEXT from a program) is
// written, in UTF-8, to the mirror as it arrives.
// A copy started for programs (with ID) ends once every process that
// started it or wrote into it has ended.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavikpad {

// Runs the program on its arguments (Windows-1252) until its main window is
// closed; the exit code. out receives the mirror when no log file is given.
int run(const std::vector<std::string>& args, std::ostream& out);

}  // namespace tavikpad
