#include "widgal/dbwidgets/CDialComboDate.h"

#include <cstdio>

#include "widgal/dbwidgets/CComboDate.h"
#include "widgal/widgets/Ressources.h"

CDialComboDate::CDialComboDate(CWnd* parent)
    : Dialog(widgalTemplate(IDD_DIALCOMBODATE), parent ? parent->hwnd() : 0)
{
}

void CDialComboDate::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_CALENDRIER, m_Calendar);
}

bool CDialComboDate::preTranslateMessage(sys::Msg& msg)
{
    const bool r = Dialog::preTranslateMessage(msg);
    if (msg.message == ui::WM_KEYDOWN || msg.message == ui::WM_KEYUP) {
        if (msg.wParam == ui::VK_RETURN) onOK();
        else if (msg.wParam == ui::VK_CANCEL || msg.wParam == ui::VK_ESCAPE) onCancel();
    }
    return r;
}

LRESULT CDialComboDate::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = Dialog::windowProc(message, wParam, lParam);
    if (r == 0) {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (message == ui::WM_NOTIFY && nm && nm->code == ui::MCN_SELECT) onOK();
        else if (message == ui::WM_ACTIVATE && ui::loWord(wParam) == 0 && isVisible()) onCancel();
    }
    return r;
}

void CDialComboDate::onOK()
{
    CComboDate* owner = m_pOwner;
    m_pOwner = nullptr;
    if (!owner) return;
    ui::SystemTime day;
    if (m_Calendar.getCurSel(day)) {
        char text[32] = "";
        if (ui::validDate(day)) std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.day, day.month, day.year);
        owner->SetWindowText(text);
    }
    if (const HWND parent = owner->parent()) {
        const CWnd p(parent);
        p.post(ui::WM_COMMAND, ui::makeWParam(static_cast<unsigned>(owner->id()), ui::CBN_SELENDOK),
               static_cast<LPARAM>(owner->hwnd()));
        p.send(ui::WM_NEXTDLGCTL, static_cast<WPARAM>(owner->hwnd()), 1);
    }
    owner->m_bDropped = 0;
    show(sys::SW_HIDE);
}

void CDialComboDate::onCancel()
{
    CComboDate* owner = m_pOwner;
    m_pOwner = nullptr;
    show(sys::SW_HIDE);
    if (!owner) return;
    if (const HWND parent = owner->parent()) CWnd(parent).send(ui::WM_NEXTDLGCTL, static_cast<WPARAM>(owner->hwnd()), 1);
    owner->m_bDropped = 0;
}
