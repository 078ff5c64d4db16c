#include "widgal/dbwidgets/CComboDate.h"

#include <cstdio>
#include <ctime>

#include "fundal/strings/STR.h"
#include "widgal/widgets/Ressources.h"

CComboDate::~CComboDate()
{
    delete m_pCalendar;
    m_pCalendar = nullptr;
}

LRESULT CComboDate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK: {
        m_bDropped = 1;
        const RECT box = screenRect();
        const int left = droppedControlRect().left;
        const RECT at{left, box.bottom, left + 190, box.bottom + 170};
        if (!m_pCalendar) {
            m_pCalendar = new CDialComboDate(nullptr);
            m_pCalendar->createModeless(0, false);
        }
        m_pCalendar->m_pOwner = this;
        m_pCalendar->move(at);
        CString text;
        GetWindowText(text);
        text = text.substr(0, 500);
        if (!text.empty()) {
            long long time = 0;
            const char* date = STR::StrDate(text.c_str(), m_bFinPeriode, &time);
            if (date && *date) {
                const std::time_t t = static_cast<std::time_t>(time);
                std::tm tm{};
                localtime_r(&t, &tm);
                ui::SystemTime day;
                day.year = tm.tm_year + 1900;
                day.month = tm.tm_mon + 1;
                day.day = tm.tm_mday;
                m_pCalendar->m_Calendar.setCurSel(day);
            }
        }
        m_pCalendar->show(sys::SW_SHOW);
        m_pCalendar->m_Calendar.setFocus();
        return 1;
    }
    case kNormaliseDate: {
        CString text;
        GetWindowText(text);
        if (!text.empty()) {
            const char* date = STR::StrDate(text.c_str(), m_bFinPeriode, nullptr);
            if (date && *date && text != date) SetWindowText(date);
        }
        break;
    }
    case ui::WM_DESTROY:
        delete m_pCalendar;
        m_pCalendar = nullptr;
        break;
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

// ---------------------------------------------------------- the calendar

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
