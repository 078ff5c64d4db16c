// The date picker and the month calendar, and the calendar arithmetic
// they share (proleptic Gregorian calendar; weeks start on Monday, as in
// fr-FR).
//
//   DatePicker ("SysDateTimePick32"): a date and time, shown as
//   dd/mm/yyyy (DTS_SHORTDATEFORMAT), "jeudi 17 décembre 2026"
//   (DTS_LONGDATEFORMAT) or hh:mm:ss (DTS_TIMEFORMAT); with DTS_SHOWNONE it
//   may hold no date. Up and Down change the field that has the focus
//   (day, month, year; Left and Right move between them); each change a
//   user makes sends DTN_DATETIMECHANGE.
//   MonthCalendar ("SysMonthCal32"): the month of its selected day, a grid
//   of 7 columns (Monday first) by 6 rows of 20 x 15 pixels under a title
//   of 30 pixels; a click on a day (or the arrows, Page Up and Page Down
//   for a month) selects it: MCN_SELCHANGE, and for a click or Enter
//   MCN_SELECT.
#pragma once

#include <string>

#include "platform/ui/Window.h"

namespace ui {

// Days since 1970-01-01 of a date, and back (dayOfWeek 0 Sunday).
UI_API long long daysFromCivil(int year, int month, int day);
UI_API SystemTime civilFromDays(long long days);
UI_API int daysInMonth(int year, int month);
UI_API bool validDate(const SystemTime& t);
// The present local time.
UI_API SystemTime localTime();

class UI_API DatePicker : public Window {
public:
    using Window::Window;
    // GDT_VALID with the date, GDT_NONE when none is set.
    unsigned getTime(SystemTime& t) const;
    // null clears (DTS_SHOWNONE only). false for an invalid date.
    bool setTime(const SystemTime* t) const;
    bool setRange(const SystemTime* low, const SystemTime* high) const;
    std::string shownText() const;
    std::string_view typeName() const override { return "DatePicker"; }
};

class UI_API MonthCalendar : public Window {
public:
    using Window::Window;
    bool getCurSel(SystemTime& t) const;
    bool setCurSel(const SystemTime& t) const;
    bool getToday(SystemTime& t) const;
    void setToday(const SystemTime& t) const;
    // The day under a point of the client area; false when none.
    bool hitTest(Point client, SystemTime& t) const;
    // The cell of a day of the shown month; false when not shown.
    bool dayRect(const SystemTime& t, Rect& rect) const;
    std::string_view typeName() const override { return "MonthCalendar"; }
};

}  // namespace ui
