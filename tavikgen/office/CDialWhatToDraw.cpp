/*
 * Shows a bit mask as three check boxes and reads it back; a new dialog starts from s_Memoire,
 * which onOK alone updates here, so closing in another way leaves the remembered choice as it was.
 */
#include "tavikgen/office/CDialWhatToDraw.h"

#include "tavikgen/frame/CTavikgenApp.h"

int CDialWhatToDraw::s_Memoire = 7;

namespace {

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    TavikgenModuleState()->FindTemplate(IDD_WHATTODRAW, t);
    return t;
}

}  // namespace

CDialWhatToDraw::CDialWhatToDraw(CWnd* parent)
    : CDialog(modele(), parent ? parent->hwnd() : 0), m_WhatToDraw(s_Memoire)
{
}

bool CDialWhatToDraw::onInitDialog()
{
    CDialog::onInitDialog();
    checkButton(IDC_WTD_CENTROS, (m_WhatToDraw & 1) ? 1 : 0);
    checkButton(IDC_WTD_RECTANGLES, (m_WhatToDraw & 2) ? 1 : 0);
    checkButton(IDC_WTD_CONTOURS, (m_WhatToDraw & 4) ? 1 : 0);
    return true;
}

void CDialWhatToDraw::onOK()
{
    // First and third boxes checked: 1 | 4 = 5.
    m_WhatToDraw = (isButtonChecked(IDC_WTD_CENTROS) == 1 ? 1 : 0) | (isButtonChecked(IDC_WTD_RECTANGLES) == 1 ? 2 : 0) |
                   (isButtonChecked(IDC_WTD_CONTOURS) == 1 ? 4 : 0);
    s_Memoire = m_WhatToDraw;
    endDialog(ui::IDOK);
}
