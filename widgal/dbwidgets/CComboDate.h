// CComboDate: a combo box for a date typed as dd/mm/yyyy, whose drop-down
// is a month calendar (CDialComboDate, 190 x 170 pixels under the box).
// A typed date is normalised by STR::StrDate (short forms completed, at
// the end of the period with m_bFinPeriode) on message 0x0167, and opens
// the calendar on its day.
//   Threads: the window's thread.
#pragma once

#include "widgal/api.h"
#include "widgal/dbwidgets/CDialComboDate.h"
#include "widgal/mfc/CComboBox.h"

// The message on which the box normalises its text.
constexpr unsigned kNormaliseDate = 0x0167;

class WIDGAL_API CComboDate : public CComboBox {
public:
    CComboDate() = default;
    ~CComboDate() override;

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) final
    {
        return WindowProc(message, wParam, lParam);
    }
    std::string_view typeName() const override { return "CComboDate"; }

    CDialComboDate* m_pCalendar = nullptr;  // owned
    int m_bDropped = 0;
    int m_bFinPeriode = 0;
};
