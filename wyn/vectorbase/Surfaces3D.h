// SVSUR3D: for each closed polyline selected, its plan area and the plan
// and 3D areas of the current project's mesh faces ("_FACES") whose
// centroid lies inside it, written by the report object (CTavikHtml) into
// the HTML report built from the template SURF3D.HTM and shown at the end.
// The faces counted stay selected in the base.
//   Template: <default folder>ACCESS\WYNARX\SURF3D.HTM, or the setting
//   MODELSURF3D of [WYNARX] when longer than 5 characters. Script lines:
//   INITGEN(); Surf3dTete(); one Surf3dImp("sid",colour,plan,faces
//   plan,faces 3D); per contour; Surf3dTotal(); Surf3dEnd(); after "$NDEC"
//   is set to the number of decimals (asked once a run).
//   The contour's identifier (key SID of its "WYN" data) reaches the page
//   as an escaped script string, never as script text.
//   Threads: the host's main thread only.
#pragma once

#include <string>
#include <string_view>

// The text as a double-quoted script string: backslash, quotes, line ends
// and other control characters escaped, "</" written "<\/".
std::string chaine_script(std::string_view texte);

// The number of decimals, asked at the first run (-1 before).
extern int surf3d_decimales;

// Command SVSUR3D.
void SVSUR3D();
