// CDialComboDate: the month calendar that a date combo (CComboDate) drops
// down (template 148). A day picked (a click, or Enter) is written into
// the box as dd/mm/yyyy and its parent gets CBN_SELENDOK (posted); Escape
// or a click elsewhere closes it and leaves the box's text alone.
#pragma once

#include "platform/ui/DateTime.h"
#include "widgal/api.h"
#include "widgal/widgets/uitypes.h"

class CComboDate;

class WIDGAL_API CDialComboDate : public ui::Dialog {
public:
    explicit CDialComboDate(CWnd* parent = nullptr);

    void doDataExchange(ui::DataExchange& dx) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void onOK() override;
    void onCancel() override;
    std::string_view typeName() const override { return "CDialComboDate"; }

    CComboDate* m_pOwner = nullptr;  // null while closed
    ui::MonthCalendar m_Calendar;
};
