// Croquis blocks: SCRODRVNOM types the placement of the croquis block
// through the menu files' exi_typ; SCRODRV hands the placed blocks over to
// a row each in a copy of the croquis workbook, to one plot each, or opens
// the document template. The croquis settings (block name, digit count,
// INSEE code) are asked once while the plug-in runs and kept in the
// chantier ($CROQUIS;NOMS).
//   The window plot is shared with STIFFCAD: a failed plot prints
//   "\nTracé impossible : <file>" and ends the command, files written
//   before stay.
//   Threads: the host's main thread only.
#pragma once

#include <string>

#include "platform/cad/Geometry.h"

void SCRODRVNOM();
void SCRODRV();

// The croquis block name, the settings asked on the first call.
const char* croquis_parametres();
// Whether a block name may be typed into a command line: letters, digits
// and "_-$", at most 31.
bool croquis_nom_valide(const std::string& nom);

// The active layout's plot window set (display coordinates of the current
// view turned into paper-space display coordinates): centred, rotation 0,
// window, scale to fit; with a margin widening it on every side and the
// plot origin at its lower-left corner less the margin.
void trace_reglages(const cad::Point3& bas, const cad::Point3& haut, double marge);
// The active document plotted to the file through the configuration, then
// one input event waited for on hosts from 17.2 on. false, with the line,
// when the plot fails.
bool trace_fichier(const std::string& fichier, const std::string& configuration);
