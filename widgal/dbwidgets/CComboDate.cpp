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
