// The control library's resources, by the ids the library gives them:
// dialog 202 (the template pages' window, "MODELE"), dialog 200 (the
// property page), strings 1, 2 and 200, the HTML page 109 (the hidden
// page's first document) and the bitmaps 1 and 106 (16 x 16 PNG bytes).
// They reach the framework through TavikModuleState.
#pragma once

#include "control/api.h"
#include "widgal/mfc/ModuleState.h"

constexpr int IDD_MODELE = 202;
constexpr int IDD_PROPPAGE_TAVIK = 200;
constexpr unsigned IDS_TAVIK = 1;
constexpr unsigned IDS_TAVIK_PPG = 2;
constexpr unsigned IDS_TAVIK_PPG_CAPTION = 200;
constexpr unsigned IDR_HTML_MODELE = 109;
constexpr unsigned IDB_TAVIK = 1;
constexpr unsigned IDB_HTML = 106;

CONTROL_API const AFX_MODULE_STATE* TavikModuleState();
