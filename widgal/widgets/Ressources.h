// The widget library's resources: its dialog templates, by the ids the
// Parts give them.
#pragma once

#include "widgal/widgets/uitypes.h"

// Template 243: the column chooser (CDialColonnes).
constexpr int IDD_DIALCOLONNES = 243;
constexpr int IDC_LISTE_COLONNES = 1025;

ui::DialogTemplate widgalTemplate(int id);
