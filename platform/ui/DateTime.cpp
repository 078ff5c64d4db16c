/*
 * Turns calendar dates into day numbers and back, and runs the date picker and month calendar on
 * top of that arithmetic. At WM_CREATE the window procedures hang a PickerState or CalendarState
 * on the window, which later messages and the DatePicker and MonthCalendar methods reach through
 * stateOf. Keys, clicks and UIM_SETDATE change the state, then pickerChanged or calendarSelect
 * repaints and notifies the parent. The methods of the two classes write the same state without
 * notifying, and report failure when the window has no state.
 */
#include "platform/ui/DateTime.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/sys/frfr.h"
#include "platform/ui/internal.h"

namespace ui {

using namespace detail;

// Counts from a year that starts in March, so the leap day comes last and month lengths follow the
// formula (153 * mp + 2) / 5. An era is 400 years, or 146097 days. 1970-01-01 gives y 1969, era 4,
// yoe 369, mp 10, doy 306, doe 135080; 4 * 146097 + 135080 is 719468, which the last line brings
// to 0.
long long daysFromCivil(int year, int month, int day)
{
    const long long y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative year is first moved down by 399 to get the
    // floor: year -1 belongs to era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reverses daysFromCivil step by step. Day 0 gives doe 135080, yoe 369, doy 306 and mp 10, hence 1
// January, and January and February get back the year that the March start took away. The time of
// day is not set here, so moveDays copies it over.
SystemTime civilFromDays(long long days)
{
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    SystemTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    // The remainder of a negative number lies between -6 and 0; adding 11 keeps the sum positive
    // and shifts day 0 to 4. Day -1 gives (-1 + 11) % 7 = 3, a Wednesday.
    t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return t;
}

// Returns 0 for a month outside 1 to 12. 2000 is a leap year by the 400 rule, 1900 is not.
int daysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The years are those a platform SYSTEMTIME accepts. The month is tested before daysInMonth is
// asked about it. dayOfWeek is not looked at, so the callers that store an accepted date pass it
// through withWeekday.
bool validDate(const SystemTime& t)
{
    return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
           t.minute < 60 && t.second >= 0 && t.second < 60;
}

SystemTime localTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    SystemTime t;
    // The C library counts years from 1900 and months from 0.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.dayOfWeek = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

namespace {

// Recomputes dayOfWeek by a round trip through the day number and leaves the date and the time as
// they are.
SystemTime withWeekday(SystemTime t)
{
    t.dayOfWeek = civilFromDays(daysFromCivil(t.year, t.month, t.day)).dayOfWeek;
    return t;
}

long long dayNumber(const SystemTime& t)
{
    return daysFromCivil(t.year, t.month, t.day);
}

// The same time of another day.
SystemTime moveDays(const SystemTime& t, long long delta)
{
    SystemTime d = civilFromDays(dayNumber(t) + delta);
    d.hour = t.hour;
    d.minute = t.minute;
    d.second = t.second;
    return d;
}

// Moves by whole months and carries into the year. From January 2026 with delta -1, m is -1: the
// year term is (-1 - 11) / 12 = -1 and the month wraps to 11, giving December 2025.
SystemTime moveMonths(const SystemTime& t, int delta)
{
    SystemTime d = t;
    int m = t.month - 1 + delta;
    d.year = t.year + (m >= 0 ? m / 12 : (m - 11) / 12);
    m = ((m % 12) + 12) % 12;
    d.month = m + 1;
    // A day the target month lacks becomes its last one: 31 January plus one month is 28 or 29
    // February. Moving back afterwards does not restore the 31st.
    d.day = std::min(t.day, daysInMonth(d.year, d.month));
    return withWeekday(d);
}

std::string dateText(const SystemTime& t, std::uint32_t style)
{
    // The whole mask is compared because DTS_TIMEFORMAT shares a bit with DTS_UPDOWN on the
    // platform; a plain & would take an up-down date picker for a time picker.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return sys::fr::formatTime(t.hour, t.minute, t.second);
    return sys::fr::formatDate(t.year, t.month, t.day, (style & DTS_LONGDATEFORMAT) != 0);
}

// ---------------------------------------------------------- date picker

struct PickerState : ControlState {
    SystemTime value = localTime();
    // While this is set, value keeps the last date, and the next Up or Down starts from it.
    bool none = false;
    int field = 0;  // 0 day, 1 month, 2 year (hour, minute, second for times)
    bool ranged = false;
    SystemTime low, high;
    void dump(Hwnd h, std::string& out, const std::string& indent) const override
    {
        out += indent + (none ? std::string("aucune date") : dateText(value, sys::getWindowStyle(h))) + "\n";
    }
};

// Compares whole days, so the time of day plays no part within the range. Outside it the bound
// itself is returned, with its own time.
SystemTime clampRange(const PickerState& s, SystemTime t)
{
    if (!s.ranged) return t;
    if (dayNumber(t) < dayNumber(s.low)) return s.low;
    if (dayNumber(t) > dayNumber(s.high)) return s.high;
    return t;
}

// Call this after the state is complete: the notification carries a copy of it. With GDT_NONE, st
// still holds the last date.
void pickerChanged(Hwnd h, PickerState& s)
{
    invalidate(h);
    NmDateTimeChange nm;
    nm.flags = s.none ? GDT_NONE : GDT_VALID;
    nm.st = s.value;
    notifyParent(h, DTN_DATETIMECHANGE, nm.hdr);
}

// Moves the current field by delta and tells the parent, even when the range puts the value back
// where it was. A picker without a date gets one again.
void pickerStep(Hwnd h, PickerState& s, int delta)
{
    const bool time = (sys::getWindowStyle(h) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    SystemTime t = s.value;
    if (time) {
        // Time fields wrap without carrying into their neighbour: 23 h plus 1 is (23 + 1 + 24) %
        // 24 = 0, and 0 minus 1 is 23. The added 24 or 60 keeps the remainder from being negative.
        if (s.field == 0) t.hour = (t.hour + delta + 24) % 24;
        else if (s.field == 1) t.minute = (t.minute + delta + 60) % 60;
        else t.second = (t.second + delta + 60) % 60;
    } else if (s.field == 0) {
        t = moveDays(t, delta);
    } else if (s.field == 1) {
        t = moveMonths(t, delta);
    } else {
        // A year is twelve months, so 29 February 2024 plus one year ends on 28 February 2025
        // through the day limit in moveMonths.
        t = moveMonths(t, 12 * delta);
    }
    t = clampRange(s, t);
    s.value = t;
    s.none = false;
    pickerChanged(h, s);
}

// ------------------------------------------------------- month calendar

constexpr int kTitle = 30, kCellW = 20, kCellH = 15;

// The month on show is not stored: the painting and the hit test derive it from sel, so selecting
// a day of a neighbouring month also turns the page.
struct CalendarState : ControlState {
    SystemTime sel = localTime();
    SystemTime today = localTime();
    void dump(Hwnd, std::string& out, const std::string& indent) const override
    {
        out += indent + "sélection " + sys::fr::formatDate(sel.year, sel.month, sel.day, false) + "\n";
    }
};

// (weekday + 6) % 7 counts the days since Monday: Monday gives 0, Sunday 6. 1 February 2026 is a
// Sunday, so the grid starts on 26 January.
long long firstShownDay(const CalendarState& s)
{
    const long long first = daysFromCivil(s.sel.year, s.sel.month, 1);
    const int weekday = civilFromDays(first).dayOfWeek;  // 0 Sunday
    return first - ((weekday + 6) % 7);                  // back to Monday
}

// Leaves t untouched when the point is in the title or outside the 7 by 6 cells.
bool calendarHit(const CalendarState& s, Point p, SystemTime& t)
{
    if (p.y < kTitle || p.x < 0 || p.x >= 7 * kCellW || p.y >= kTitle + 6 * kCellH) return false;
    // The row must be cut to a whole number before it is multiplied by 7. Point (45, 50) is row
    // (50 - 30) / 15 = 1 and column 45 / 20 = 2, so 9 days after the first cell.
    t = civilFromDays(firstShownDay(s) + (p.y - kTitle) / kCellH * 7 + p.x / kCellW);
    return true;
}

// Sends MCN_SELCHANGE if the day differs, then MCN_SELECT if the user picked it; Enter on the
// selected day sends just the second. t may refer to s.sel itself, so it is copied before s.sel is
// written, and s is not read again once the notices begin.
void calendarSelect(Hwnd h, CalendarState& s, const SystemTime& t, bool picked)
{
    SystemTime d = withWeekday(t);
    d.hour = d.minute = d.second = 0;
    // Has to be worked out before s.sel is overwritten.
    const bool changed = dayNumber(d) != dayNumber(s.sel);
    s.sel = d;
    invalidate(h);
    NmSelChange nm;
    nm.stSelStart = nm.stSelEnd = d;
    if (changed) notifyParent(h, MCN_SELCHANGE, nm.hdr);
    if (picked) {
        NmSelChange pick;
        pick.stSelStart = pick.stSelEnd = d;
        notifyParent(h, MCN_SELECT, pick.hdr);
    }
}

}  // namespace

namespace detail {

// prologue sees each message first, and a true return means that result is already the answer. The
// state is created at WM_CREATE; without it, messages go to the default procedure.
LResult datePickerProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, datePickerProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) {
            auto st = std::make_unique<PickerState>();
            // A date picker starts today at midnight. The next line puts the present time back for
            // a time picker.
            st->value.hour = st->value.minute = st->value.second = 0;
            if ((sys::getWindowStyle(h) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) st->value = localTime();
            r->state = std::move(st);
        }
        return 0;
    }
    auto* s = stateOf<PickerState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    // Asking for the arrows makes Dialog::isDialogMessage leave them to this control instead of
    // moving the focus within its group.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidate(h);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_UP: pickerStep(h, *s, 1); break;
        case VK_DOWN: pickerStep(h, *s, -1); break;
        // The field stops at both ends, 0 and 2, rather than wrapping.
        case VK_LEFT: s->field = std::max(0, s->field - 1); invalidate(h); break;
        case VK_RIGHT: s->field = std::min(2, s->field + 1); invalidate(h); break;
        default: break;
        }
        return 0;
    case WM_LBUTTONDOWN:
        sys::setFocus(h);
        return 0;
    // lParam points to a date, or is null for no date, which needs DTS_SHOWNONE. Returns 1 when
    // accepted and 0 when refused. Unlike DatePicker::setTime, it keeps the date in range and
    // notifies the parent, as a user's change would.
    case UIM_SETDATE: {
        const auto* t = reinterpret_cast<const SystemTime*>(lParam);
        if (t && !validDate(*t)) return 0;
        if (!t && !(sys::getWindowStyle(h) & DTS_SHOWNONE)) return 0;
        if (t) s->value = clampRange(*s, withWeekday(*t));
        s->none = t == nullptr;
        pickerChanged(h, *s);
        return 1;
    }
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        paintFrame(c, h);
        c.setBkMode(TRANSPARENT);
        c.drawText(s->none ? std::string() : dateText(s->value, sys::getWindowStyle(h)),
                   Rect{3, 0, clientRect(h).right - 18, clientRect(h).bottom},
                   DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

// Follows the same pattern as datePickerProc, with calendarSelect as the single way a message
// changes the selection.
LResult monthCalProc(Hwnd h, unsigned message, WParam wParam, LParam lParam)
{
    LResult result = 0;
    if (prologue(h, message, wParam, lParam, &result, monthCalProc)) return result;
    if (message == WM_CREATE) {
        if (Record* r = record(h)) {
            auto st = std::make_unique<CalendarState>();
            st->sel.hour = st->sel.minute = st->sel.second = 0;
            r->state = std::move(st);
        }
        return 0;
    }
    auto* s = stateOf<CalendarState>(h);
    if (!s) return sys::defWindowProc(h, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        invalidate(h);
        return 0;
    // Moves pass picked as false, so the parent hears MCN_SELCHANGE alone; Enter passes true.
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: calendarSelect(h, *s, moveDays(s->sel, -1), false); break;
        case VK_RIGHT: calendarSelect(h, *s, moveDays(s->sel, 1), false); break;
        case VK_UP: calendarSelect(h, *s, moveDays(s->sel, -7), false); break;
        case VK_DOWN: calendarSelect(h, *s, moveDays(s->sel, 7), false); break;
        case VK_PRIOR: calendarSelect(h, *s, moveMonths(s->sel, -1), false); break;
        case VK_NEXT: calendarSelect(h, *s, moveMonths(s->sel, 1), false); break;
        case VK_RETURN: calendarSelect(h, *s, s->sel, true); break;
        default: break;
        }
        return 0;
    case WM_LBUTTONDOWN: {
        sys::setFocus(h);
        SystemTime t;
        if (calendarHit(*s, pointOf(lParam), t)) calendarSelect(h, *s, t, true);
        return 0;
    }
    // Acts as a click on that day, so both notices may follow. A null or invalid date returns 0
    // and changes nothing.
    case UIM_SETDATE: {
        const auto* t = reinterpret_cast<const SystemTime*>(lParam);
        if (!t || !validDate(*t)) return 0;
        calendarSelect(h, *s, *t, true);
        return 1;
    }
    case WM_PAINT: {
        Canvas& c = beginPaint(h);
        paintFrame(c, h);
        c.setBkMode(TRANSPARENT);
        char title[64];
        std::snprintf(title, sizeof title, "%s %d", sys::fr::kMonths[s->sel.month - 1], s->sel.year);
        c.drawText(title, Rect{0, 0, 7 * kCellW, kTitle / 2}, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        // The names begin with Sunday, so column 0 takes index 1 and column 6 wraps to index 0.
        // The first char of the name is drawn.
        for (int d = 0; d < 7; ++d)
            c.drawText(std::string(1, sys::fr::kDaysShort[(d + 1) % 7][0]),
                       Rect{d * kCellW, kTitle / 2, (d + 1) * kCellW, kTitle}, DT_CENTER | DT_SINGLELINE);
        const long long first = firstShownDay(*s);
        for (int i = 0; i < 42; ++i) {
            const SystemTime t = civilFromDays(first + i);
            // Cell 9 is column 2, row 1: its left edge is 40 and its top 45. calendarHit and
            // dayRect use the same layout, so the three must change together.
            const Rect cell{i % 7 * kCellW, kTitle + i / 7 * kCellH, i % 7 * kCellW + kCellW,
                            kTitle + i / 7 * kCellH + kCellH};
            const bool on = dayNumber(t) == dayNumber(s->sel);
            if (on) c.fillRect(cell, getSysColor(COLOR_HIGHLIGHT));
            c.setTextColor(on ? getSysColor(COLOR_HIGHLIGHTTEXT)
                              : t.month == s->sel.month ? getSysColor(COLOR_WINDOWTEXT) : getSysColor(COLOR_GRAYTEXT));
            c.drawText(std::to_string(t.day), cell, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
        }
        return 0;
    }
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

}  // namespace detail

// Writes t only for GDT_VALID, so a caller's variable keeps its value when the picker holds no
// date.
unsigned DatePicker::getTime(SystemTime& t) const
{
    const auto* s = stateOf<PickerState>(hwnd_);
    if (!s) return GDT_ERROR;
    if (s->none) return GDT_NONE;
    t = s->value;
    return GDT_VALID;
}

// Sends no notification, so loading a dialog's data does not look like a user's change.
bool DatePicker::setTime(const SystemTime* t) const
{
    auto* s = stateOf<PickerState>(hwnd_);
    if (!s) return false;
    if (!t) {
        if (!(style() & DTS_SHOWNONE)) return false;
        s->none = true;
    } else {
        if (!validDate(*t)) return false;
        s->value = withWeekday(*t);
        s->none = false;
    }
    invalidate();
    return true;
}

// Both bounds are needed; leaving out either one removes the limits. A value outside the new range
// moves to the nearer bound.
bool DatePicker::setRange(const SystemTime* low, const SystemTime* high) const
{
    auto* s = stateOf<PickerState>(hwnd_);
    if (!s) return false;
    s->ranged = low && high;
    if (s->ranged) {
        s->low = *low;
        s->high = *high;
        s->value = clampRange(*s, s->value);
    }
    return true;
}

std::string DatePicker::shownText() const
{
    const auto* s = stateOf<PickerState>(hwnd_);
    if (!s || s->none) return {};
    return dateText(s->value, style());
}

bool MonthCalendar::getCurSel(SystemTime& t) const
{
    const auto* s = stateOf<CalendarState>(hwnd_);
    if (!s) return false;
    t = s->sel;
    return true;
}

// Selects silently, unlike UIM_SETDATE, and sets the time to midnight.
bool MonthCalendar::setCurSel(const SystemTime& t) const
{
    auto* s = stateOf<CalendarState>(hwnd_);
    if (!s || !validDate(t)) return false;
    s->sel = withWeekday(t);
    s->sel.hour = s->sel.minute = s->sel.second = 0;
    invalidate();
    return true;
}

bool MonthCalendar::getToday(SystemTime& t) const
{
    const auto* s = stateOf<CalendarState>(hwnd_);
    if (!s) return false;
    t = s->today;
    return true;
}

void MonthCalendar::setToday(const SystemTime& t) const
{
    if (auto* s = stateOf<CalendarState>(hwnd_); s && validDate(t)) s->today = withWeekday(t);
}

bool MonthCalendar::hitTest(Point client, SystemTime& t) const
{
    const auto* s = stateOf<CalendarState>(hwnd_);
    return s && calendarHit(*s, client, t);
}

// Does the reverse of calendarHit: the distance from the first cell gives column and row. Visible
// days of the neighbouring months have a cell too; beyond the 42 cells rect stays untouched.
bool MonthCalendar::dayRect(const SystemTime& t, Rect& rect) const
{
    const auto* s = stateOf<CalendarState>(hwnd_);
    if (!s) return false;
    const long long i = dayNumber(t) - firstShownDay(*s);
    if (i < 0 || i >= 42) return false;
    const int k = static_cast<int>(i);
    rect = Rect{k % 7 * kCellW, kTitle + k / 7 * kCellH, k % 7 * kCellW + kCellW, kTitle + k / 7 * kCellH + kCellH};
    return true;
}

}  // namespace ui
