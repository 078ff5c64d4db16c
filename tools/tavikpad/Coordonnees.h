// Coordinates of the text typed into the CAD host: the point of a line
// read from the text, the CAD host's input window found from outside it,
// and characters posted to that window one by one.
//   Reading a line (upper-cased, at most 1,499 characters): after the
//   first marker found of "X,Y,Z", "XYZ" (three coordinates), "X,Y", "XY",
//   "X=", "X =", else from the number under the column (or just after the
//   column when no number is under it), x and y are the first two numbers
//   (runs of "0123456789.+-", the point as decimal separator; a comma
//   always separates). z: the next number of a three-coordinate line;
//   else the number after "Z=" or "Z ="; else, when a comma follows y, the
//   next number (0 when none follows). The text: "%.2f,%.2f" or
//   "%.2f,%.2f,%.2f"; empty without two numbers.
//   The input window: the drawing named by a caption "VEK:<name> ..." of
//   the text window ("[NAME.DWG]" or "[NAME.DXF]" in a top-level caption),
//   else the document window the plug-in publishes (SQuorzTAVIK at 16)
//   when visible, else a main window whose caption holds "AUTODESK ",
//   "AUTOCAD " or "CADCONSOLE" (one with "[" preferred); then the window
//   the plug-in of that main window publishes in answer to thread message
//   999 (at most 500 ms on the event "hWyn2000"; a thread id that no
//   longer exists is cleared from its slot), else the first "Afx:" window
//   after the status bar among its descendants, else its view (a class
//   beginning "Afx", id 0xE900), else the main window itself.
//   Typing: WM_CHAR posted with lParam 0xC0000001 + (signed character <<
//   16), then 20 ms after a character above the blank (a signed
//   comparison: bytes above 127 count as below), 40 ms after the others,
//   on the dialog layer's clock.
// Threads: the text window's user-interface thread, which these block.
#pragma once

#include <string>
#include <string_view>

#include "platform/sys/window.h"

namespace tavikpad {

// The coordinates of a line. colonne -1 takes caret (the caret's column)
// and keeps it in colonne, for the lines that follow.
std::string lit_coordonnees(std::string_view ligne, int& colonne, int caret);

// The CAD host's input window for a text window's caption; 0 when none.
// *principale, when given, receives the host's main window.
sys::Hwnd fenetre_saisie(std::string_view caption, sys::Hwnd* principale = nullptr);

// Posts the text's characters to the window, with their waits.
void tape_texte(sys::Hwnd fenetre, std::string_view texte);

// The lParam of a typed character.
long long parametre_caractere(char c);

}  // namespace tavikpad
