/*
 * Formats numbers, dates and times as French text without consulting the process locale. Numbers
 * are first written with a dot by to_chars, then split, grouped and rejoined with the French
 * separators. Long dates compute their weekday and take its name from the tables below.
 */
#include "platform/sys/frfr.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sys::fr {

const char* const kDays[7] = {"dimanche", "lundi",    "mardi", "mercredi",
                              "jeudi",    "vendredi", "samedi"};
const char* const kDaysShort[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
const char* const kMonths[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                 "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const kMonthsShort[12] = {"janv.", "févr.", "mars", "avr.", "mai",  "juin",
                                      "juil.", "août",  "sept.", "oct.", "nov.", "déc."};

std::string formatNumber(double value, int decimals, bool grouping)
{
    // Infinity becomes the single byte 0xA4, with a minus sign when negative.
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-\xA4" : "\xA4");
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    // The longest finite double takes 326 characters: a sign, 309 digits, a dot and 15 decimals.
    // The clamp above keeps that bound.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    const size_t dot = s.find('.');
    std::string whole = s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (negative && whole.find_first_not_of('0') == std::string::npos &&
        frac.find_first_not_of('0') == std::string::npos)
        negative = false;  // no "-0,00"
    if (grouping) {
        // Working from the right keeps the remaining positions valid: 1234567 gets its separators
        // at 4, then at 1.
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, 1, kThousands);
    }
    return (negative ? "-" : "") + whole + (frac.empty() ? "" : std::string(1, kDecimal) + frac);
}

std::string formatDate(int year, int month, int day, bool longForm)
{
    char buf[80];
    // A month outside 1 to 12 takes the numeric form, since it would index past the month tables.
    if (!longForm || month < 1 || month > 12) {
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
        return buf;
    }
    // Day of the week by Sakamoto's rule (Gregorian calendar).
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so the leap day comes last. For 17/12/2026
    // the sum is 2026 + 506 - 20 + 5 + 4 + 17 = 2538, remainder 4: jeudi.
    const int y = month < 3 ? year - 1 : year;
    const int wday = ((y + y / 4 - y / 100 + y / 400 + t[month - 1] + day) % 7 + 7) % 7;
    std::snprintf(buf, sizeof buf, "%s %d %s %04d", kDays[wday], day, kMonths[month - 1], year);
    return buf;
}

std::string formatTime(int hour, int minute, int second)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

}  // namespace sys::fr
