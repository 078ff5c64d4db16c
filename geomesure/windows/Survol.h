// The hint captions of the survey windows: "[VADUD-<chantier>]  <hint>"
// when the mouse comes over another control (the cursor message).
#pragma once

#include <string>

#include "fundal/system/DOS.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/widgets/uitypes.h"

// The control the cursor message names, when it is not the one seen last
// (remembered in dernier) nor the dialog itself: its id, or its parent
// control's when that has one; -1 otherwise.
inline int ControleSurvole(HWND dialogue, WPARAM wParam, HWND& dernier)
{
    const HWND sous = static_cast<HWND>(wParam);
    if (sous == dialogue || sous == dernier) return -1;
    dernier = sous;
    int id = CWnd(sous).id();
    const HWND pere = CWnd(sous).parent();
    if (pere && pere != dialogue && CWnd(pere).id() > 0) id = CWnd(pere).id();
    return id;
}

// "[VADUD-" + the current chantier file's name + "]  ".
inline std::string TeteSurvol()
{
    const std::string nom = chtdef.m_NomCht.empty() ? std::string() : DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
    return "[VADUD-" + nom + "]  ";
}
