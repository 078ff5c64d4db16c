// The fr-FR conventions, where a Part speaks of "the user's locale": decimal
// comma, a no-break space between thousands, dd/mm/yyyy, French day and
// month names. Text is Windows-1252. Nothing here reads the process locale.
#pragma once

#include <string>

#include "platform/sys/api.h"

namespace sys::fr {

constexpr char kDecimal = ',';
constexpr char kThousands = '\xA0';
constexpr char kDateSeparator = '/';
constexpr char kTimeSeparator = ':';
constexpr const char* kShortDate = "dd/MM/yyyy";
constexpr const char* kLongDate = "dddd d MMMM yyyy";
constexpr const char* kTimeFormat = "HH:mm:ss";

// Index 0 is Sunday, as in struct tm; months from January.
SYS_API extern const char* const kDays[7];         // "dimanche" ...
SYS_API extern const char* const kDaysShort[7];    // "dim." ...
SYS_API extern const char* const kMonths[12];      // "janvier" ...
SYS_API extern const char* const kMonthsShort[12]; // "janv." ...

// A number with a decimal comma and the given decimals (rounded half away
// from zero), thousands grouped when asked: 1234.5, 2, true -> "1 234,50".
SYS_API std::string formatNumber(double value, int decimals, bool grouping);
// "17/12/2026", or with longForm "jeudi 17 décembre 2026".
SYS_API std::string formatDate(int year, int month, int day, bool longForm);
// "08:05:09".
SYS_API std::string formatTime(int hour, int minute, int second);

}  // namespace sys::fr
