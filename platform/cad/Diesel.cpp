// DIESEL expressions (Diesel.h).
#include "platform/cad/Diesel.h"

#include <chrono>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/cad/Editor.h"
#include "platform/cad/Internal.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/frfr.h"

namespace cad {
namespace {

// Limit in UTF-16 units of each text being built, arguments included; the overflow mark added by
// run comes on top of it.
constexpr size_t kMaxOutput = 4096;
// Bounds the recursion through call and eval, and with it the use of the stack.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxArguments = 9;

// Folds A to Z only; accented letters stay as they are, so two phrases differing in the case of an
// accent do not match.
std::u16string lower(std::u16string_view s)
{
    std::u16string l(s);
    for (auto& c : l)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return l;
}

std::u16string ascii(std::string_view s) { return sys::toUtf16(s); }

// A number as the results print it.
std::u16string numberText(double v)
{
    if (v == 0) v = 0;  // no "-0"
    // Room for the longest fixed form: a double near 1.8e308 has 309 digits before the point, then
    // a sign, the point and 8 decimals.
    char buf[400];
    std::to_chars_result r;
    // Whole numbers below 1e15 are exact in a double and fit a long long, so they print without a
    // decimal part.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    } else {
        // Up to 8 decimals, with the trailing zeros taken off: 2.5 gives "2.50000000", then "2.5".
        // The loop stops at the point, so the zeros of a large whole number are kept, and the
        // point itself goes next.
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
        if (r.ec == std::errc()) {
            char* e = r.ptr;
            while (e > buf && e[-1] == '0') --e;
            if (e > buf && e[-1] == '.') --e;
            r.ptr = e;
        }
    }
    return r.ec == std::errc() ? ascii(std::string_view(buf, static_cast<size_t>(r.ptr - buf))) : u"";
}

std::optional<double> readNumber(std::u16string_view s)
{
    s = trimBlanks(s);
    std::string a;
    for (char16_t c : s) {
        // The digits are parsed as char, so a character outside ASCII makes the text no number
        // instead of being narrowed to some other one.
        if (c > 127) return std::nullopt;
        a += static_cast<char>(c);
    }
    // from_chars accepts a leading minus but no plus.
    if (!a.empty() && a[0] == '+') a.erase(0, 1);
    if (a.empty()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(a.data(), a.data() + a.size(), v);
    // The whole text must be used up, so "12mm" is no number; the last test refuses "inf" and
    // "nan", which from_chars would take.
    if (r.ec != std::errc() || r.ptr != a.data() + a.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The calendar of a Julian date (days from noon of 1 January 4713 BC).
struct Moment {
    int year, month, day, weekday, hour, minute, second, msec;
};

Moment momentOf(double julian)
{
    // 2440587.5 is the Julian date of midnight, 1 January 1970. Rounding to the nearest
    // millisecond absorbs the error of the double, whose steps near today's dates are about 0.04
    // ms.
    const double ms = std::floor((julian - 2440587.5) * 86400000.0 + 0.5);
    // floor, not a cast, so that a date before 1970 falls in the right day and inDay stays from 0
    // to 86399999.
    long long days = static_cast<long long>(std::floor(ms / 86400000.0));
    long long inDay = static_cast<long long>(ms) - days * 86400000LL;
    Moment m{};
    // Adding 11 keeps the sum positive, as days % 7 may go down to -6. Day 0 gives 11 % 7 = 4,
    // Thursday counted from Sunday as 0.
    m.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
    m.msec = static_cast<int>(inDay % 1000);
    inDay /= 1000;
    m.second = static_cast<int>(inDay % 60);
    m.minute = static_cast<int>(inDay / 60 % 60);
    m.hour = static_cast<int>(inDay / 3600);
    // Days since 1970 to the proleptic Gregorian calendar, by 400-year eras.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    m.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    m.year = static_cast<int>(yoe + era * 400 + (m.month <= 2 ? 1 : 0));
    return m;
}

std::u16string twoDigits(int v)
{
    std::u16string s = ascii(std::to_string(v));
    return s.size() < 2 ? u"0" + s : s;
}

std::u16string firstThree(const char* name)
{
    // Cut after the conversion to UTF-16, so that an accented letter counts as one unit and is not
    // split between its bytes.
    const std::u16string w = sys::toUtf16(name);
    return w.substr(0, 3);
}

// Walks the picture once from left to right, replacing the phrase found at each position and
// copying a character that starts none. "DD/MO/YYYY" on 5 March 2024 gives "05/03/2024".
std::u16string editTime(double julian, std::u16string_view picture)
{
    const Moment m = momentOf(julian);
    static const char16_t* const kAmPm[] = {u"AM/PM", u"am/pm", u"A/P", u"a/p"};
    bool twelve = false;
    // Looked for before the walk, because an hour may stand ahead of the AM/PM mark that makes it
    // a 12-hour one.
    for (const char16_t* p : kAmPm) twelve |= picture.find(p) != std::u16string_view::npos;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = m.hour % 12 == 0 ? 12 : m.hour % 12;
    const bool pm = m.hour >= 12;
    std::u16string out;
    size_t i = 0;
    auto at = [&](std::u16string_view phrase, bool exactCase) {
        if (picture.size() - i < phrase.size()) return false;
        const std::u16string_view here = picture.substr(i, phrase.size());
        return exactCase ? here == phrase : lower(here) == lower(phrase);
    };
    while (i < picture.size()) {
        // These four are tried before the other phrases and in their exact case, which also sets
        // the case of the output. Tried later, the "M" of "AM/PM" would be read as the month.
        if (at(u"AM/PM", true)) { out += pm ? u"PM" : u"AM"; i += 5; continue; }
        if (at(u"am/pm", true)) { out += pm ? u"pm" : u"am"; i += 5; continue; }
        if (at(u"A/P", true)) { out += pm ? u"P" : u"A"; i += 3; continue; }
        if (at(u"a/p", true)) { out += pm ? u"p" : u"a"; i += 3; continue; }
        struct Phrase {
            const char16_t* text;
            std::u16string value;
        };
        const int h = twelve ? hour12 : m.hour;
        // The first match wins, so a longer phrase must stand before one that begins it: with "M"
        // ahead of "MONTH", the month's number would be followed by "ONTH". "MO" is the month and
        // "MM" the minute. Letter case does not matter here.
        const Phrase phrases[] = {
            {u"DDDD", sys::toUtf16(sys::fr::kDays[m.weekday])},
            {u"DDD", firstThree(sys::fr::kDays[m.weekday])},
            {u"DD", twoDigits(m.day)},
            {u"D", ascii(std::to_string(m.day))},
            {u"YYYY", ascii(std::to_string(m.year))},
            {u"YY", twoDigits(((m.year % 100) + 100) % 100)},
            {u"MONTH", sys::toUtf16(sys::fr::kMonths[m.month - 1])},
            {u"MON", firstThree(sys::fr::kMonths[m.month - 1])},
            {u"MSEC", [&] { std::u16string s = ascii(std::to_string(m.msec)); return std::u16string(3 - s.size(), u'0') + s; }()},
            {u"MO", twoDigits(m.month)},
            {u"MM", twoDigits(m.minute)},
            {u"M", ascii(std::to_string(m.month))},
            {u"HH", twoDigits(h)},
            {u"H", ascii(std::to_string(h))},
            {u"SS", twoDigits(m.second)},
        };
        bool found = false;
        for (const Phrase& p : phrases)
            if (at(p.text, false)) {
                out += p.value;
                i += std::u16string_view(p.text).size();
                found = true;
                break;
            }
        if (!found) out += picture[i++];
    }
    return out;
}

// Evaluates one expression by recursive descent. expand copies text and hands each "$(" to call,
// which splits the arguments and lets function compute the result; function gets its arguments
// through value, which goes back to expand. All of them write to out_, so value and call swap in
// an empty buffer for their own part and swap the old one back afterwards. stop_ ends every level
// once a syntax error or an overflow occurs. Neither the flags nor out_ are reset, so an object
// serves for one run.
class Evaluator {
public:
    explicit Evaluator(double now) : now_(now) {}

    // The whole expression: text copied, calls evaluated.
    std::u16string run(std::u16string_view text)
    {
        expand(text, false);
        // The text is cut first, so the mark always shows whole at the end.
        if (overflow_) {
            out_.resize(std::min(out_.size(), kMaxOutput));
            out_ += u"$(++)";
        }
        return out_;
    }

private:
    // Text into out_: characters copied (quotes taken off when unquote is
    // set, "" giving one), calls evaluated.
    void expand(std::u16string_view t, bool unquote)
    {
        size_t i = 0;
        while (i < t.size() && !stop_) {
            const char16_t c = t[i];
            if (unquote && c == u'"') {
                // Quoted text is copied without looking for calls, so "$(" inside quotes stays
                // text. That is how an expression reaches eval unevaluated.
                for (++i; i < t.size(); ++i) {
                    if (t[i] == u'"') {
                        if (i + 1 < t.size() && t[i + 1] == u'"') ++i;
                        else break;
                    }
                    out_ += t[i];
                }
                ++i;
            } else if (c == u'$' && i + 1 < t.size() && t[i + 1] == u'(') {
                size_t end;
                // The whole call is delimited before any of it is evaluated; a call without its
                // closing parenthesis gives "$?" and ends the evaluation.
                if (!callEnd(t, i, end)) {
                    syntax();
                    return;
                }
                call(t.substr(i + 2, end - i - 2));
                i = end + 1;
            } else {
                out_ += c;
                ++i;
            }
            // Runs after each piece, so a long quoted text or call result is added in full and
            // then cut.
            check();
        }
    }

    void syntax()
    {
        out_ += u"$?";
        stop_ = true;
    }

    void check()
    {
        if (out_.size() > kMaxOutput) {
            out_.resize(kMaxOutput);
            stop_ = overflow_ = true;
        }
    }

    // Walks a call's text from "from": quoted text skipped ("" a quote),
    // nested calls counted, comma(k) at each comma of the call itself. The
    // index of the ")" that closes it (npos when none), and whether a quote
    // was left open.
    struct Fin {
        size_t parenthese = std::u16string_view::npos;
        bool citation = false;
    };
    template <class Virgule>
    static Fin parcours(std::u16string_view t, size_t from, Virgule virgule)
    {
        // depth counts nested "$(" only. A plain "(" is not counted, so the ")" in an unquoted
        // "(a)" closes the call; such text needs quotes.
        int depth = 0;
        bool quoted = false;
        for (size_t k = from; k < t.size(); ++k) {
            const char16_t c = t[k];
            if (quoted) {
                if (c == u'"') {
                    if (k + 1 < t.size() && t[k + 1] == u'"') ++k;
                    else quoted = false;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u'$' && k + 1 < t.size() && t[k + 1] == u'(') {
                ++depth;
                ++k;
            } else if (c == u')') {
                if (depth == 0) return {k, false};
                --depth;
            } else if (c == u',' && depth == 0) {
                virgule(k);
            }
        }
        return {std::u16string_view::npos, quoted};
    }

    // The ")" closing the call that starts at "$(" at i; false when none.
    static bool callEnd(std::u16string_view t, size_t i, size_t& end)
    {
        end = parcours(t, i + 2, [](size_t) {}).parenthese;
        return end != std::u16string_view::npos;
    }

    // The arguments of a call's inside, split at its own commas; false for
    // a quote left open.
    static bool split(std::u16string_view inside, std::vector<std::u16string_view>& parts)
    {
        size_t start = 0;
        const Fin f = parcours(inside, 0, [&](size_t k) {
            parts.push_back(inside.substr(start, k - start));
            start = k + 1;
        });
        // The text after the last comma is always added, so parts is never empty and parts[0]
        // exists; an empty last argument counts as an argument.
        parts.push_back(inside.substr(start));
        return !f.citation;
    }

    // One argument's value.
    std::u16string value(std::u16string_view raw)
    {
        std::u16string v;
        // The text built so far waits in v while expand fills an empty out_; the second swap
        // restores it and leaves the argument's value in v.
        std::swap(v, out_);
        // Blanks around an argument are dropped before its quotes come off, so blanks inside the
        // quotes survive.
        expand(trimBlanks(raw), true);
        std::swap(v, out_);
        return v;
    }

    void call(std::u16string_view inside)
    {
        std::vector<std::u16string_view> parts;
        if (!split(inside, parts)) {
            syntax();
            return;
        }
        const std::u16string name(trimBlanks(parts[0]));
        const std::vector<std::u16string_view> args(parts.begin() + 1, parts.end());
        if (depth_ >= kMaxDepth || args.size() > kMaxArguments) {
            out_ += u"$(" + name + u",?\?)";
            return;
        }
        ++depth_;
        std::u16string result;
        std::swap(result, out_);
        // The name is matched in lower case, but error texts show it as typed.
        const int rc = function(lower(name), args);
        std::swap(result, out_);
        --depth_;
        // Once stop_ is set, what was written is kept whatever the return code, so that the "$?"
        // of a failed eval is not replaced by another error.
        if (rc == 1 || stop_) out_ += result;
        else if (rc == 0) out_ += u"$(" + name + u",?\?)";
        else out_ += u"$(" + name + u")?\?";
        check();
    }

    // The function's result into out_: 1, 0 wrong arguments, -1 unknown.
    int function(const std::u16string& f, const std::vector<std::u16string_view>& a)
    {
        // An argument is evaluated when num or value asks for it, not before. The ones a function
        // does not ask for are never evaluated, and asking twice would evaluate twice.
        auto num = [&](size_t k) { return readNumber(value(a[k])); };
        auto emit = [&](std::u16string_view s) {
            out_ += s;
            return 1;
        };
        if (f == u"+" || f == u"-" || f == u"*" || f == u"/") {
            if (a.empty()) return 0;
            auto r = num(0);
            if (!r) return 0;
            // Works from left to right: $(-,10,3,2) gives 5. A single argument comes back
            // unchanged, and a zero divisor counts as a wrong argument.
            for (size_t k = 1; k < a.size(); ++k) {
                const auto v = num(k);
                if (!v || (f == u"/" && *v == 0)) return 0;
                if (f == u"+") *r += *v;
                else if (f == u"-") *r -= *v;
                else if (f == u"*") *r *= *v;
                else *r /= *v;
            }
            // Finite arguments may still overflow, as in 1e308 times 10.
            if (!std::isfinite(*r)) return 0;
            return emit(numberText(*r));
        }
        if (f == u"=" || f == u"<" || f == u">" || f == u"!=" || f == u"<=" || f == u">=") {
            if (a.size() != 2) return 0;
            const auto x = num(0), y = num(1);
            if (!x || !y) return 0;
            const bool t = f == u"=" ? *x == *y : f == u"<" ? *x < *y : f == u">" ? *x > *y
                         : f == u"!=" ? *x != *y : f == u"<=" ? *x <= *y : *x >= *y;
            return emit(t ? u"1" : u"0");
        }
        if (f == u"and" || f == u"or" || f == u"xor") {
            if (a.empty()) return 0;
            long long r = 0;
            for (size_t k = 0; k < a.size(); ++k) {
                const auto v = num(k);
                // The bound lies just under 2^63, about 9.223e18, so the cast to long long stays
                // in range.
                if (!v || std::fabs(*v) > 9.2e18) return 0;
                const long long n = static_cast<long long>(std::trunc(*v));
                r = k == 0 ? n : f == u"and" ? (r & n) : f == u"or" ? (r | n) : (r ^ n);
            }
            return emit(ascii(std::to_string(r)));
        }
        if (f == u"angtos" || f == u"rtos") {
            if (a.empty() || a.size() > 3) return 0;
            const auto v = num(0);
            if (!v) return 0;
            // -1 is passed on for a mode or precision not given.
            int mode = -1, precision = -1;
            if (a.size() >= 2) {
                const auto m = num(1);
                if (!m) return 0;
                mode = static_cast<int>(*m);
            }
            if (a.size() == 3) {
                const auto p = num(2);
                if (!p) return 0;
                precision = static_cast<int>(*p);
            }
            return emit(f == u"angtos" ? angleText(*v, mode, precision) : distanceText(*v, mode, precision));
        }
        if (f == u"edtime") {
            if (a.size() != 2) return 0;
            const auto t = num(0);
            if (!t) return 0;
            // A date of 0 stands for now_, taken once per expression, so that several edtime calls
            // in it show the same moment.
            return emit(editTime(*t == 0 ? now_ : *t, value(a[1])));
        }
        if (f == u"eq") {
            if (a.size() != 2) return 0;
            // Compares text, case included: $(eq,1,1.0) gives 0 where $(=,1,1.0) gives 1.
            return emit(value(a[0]) == value(a[1]) ? u"1" : u"0");
        }
        if (f == u"eval") {
            if (a.size() != 1) return 0;
            // Evaluated twice: value takes the quotes off, then expand runs what is left.
            // $(eval,"$(+,1,2)") first gives the text $(+,1,2), then 3. The second pass adds a
            // level of its own, so it checks the depth itself.
            const std::u16string text = value(a[0]);
            if (depth_ >= kMaxDepth) return 0;
            ++depth_;
            expand(text, false);
            --depth_;
            return 1;
        }
        if (f == u"fix") {
            if (a.size() != 1) return 0;
            const auto v = num(0);
            if (!v || std::fabs(*v) > 9.2e18) return 0;
            return emit(ascii(std::to_string(static_cast<long long>(std::trunc(*v)))));
        }
        if (f == u"getenv") {
            if (a.size() != 1) return 0;
            const auto v = sys::getEnv(sys::fromUtf16(value(a[0])));
            // An unset variable gives empty text, not an error.
            return emit(v ? sys::toUtf16(*v) : u"");
        }
        if (f == u"getvar") {
            if (a.size() != 1) return 0;
            ResBuf rb{};
            if (getVar(value(a[0]), &rb) != RTNORM) return 0;
            std::u16string s;
            switch (rb.restype) {
            case RTSHORT: s = ascii(std::to_string(rb.resval.rint)); break;
            case RTLONG: s = ascii(std::to_string(rb.resval.rlong)); break;
            case RTREAL: case RTANG: case RTORINT: s = numberText(rb.resval.rreal); break;
            case RTPOINT: s = numberText(rb.resval.rpoint[0]) + u"," + numberText(rb.resval.rpoint[1]); break;
            case RT3DPOINT:
                s = numberText(rb.resval.rpoint[0]) + u"," + numberText(rb.resval.rpoint[1]) + u"," +
                    numberText(rb.resval.rpoint[2]);
                break;
            case RTSTR: s = rb.resval.rstring ? rb.resval.rstring : u""; break;
            // A value of another type gives empty text, while a name getVar does not know is a
            // wrong argument.
            default: break;
            }
            clearValue(&rb);
            return emit(s);
        }
        if (f == u"if") {
            if (a.size() != 2 && a.size() != 3) return 0;
            const auto c = num(0);
            if (!c) return 0;
            // Only the chosen branch is evaluated, so an unknown function in the other one leaves
            // no trace. A false condition without a third argument gives empty text.
            if (*c != 0) return emit(value(a[1]));
            return a.size() == 3 ? emit(value(a[2])) : 1;
        }
        if (f == u"index") {
            if (a.size() != 2) return 0;
            const auto w = num(0);
            if (!w || *w < 0) return 0;
            const std::u16string list = value(a[1]);
            size_t start = 0;
            // Skips one comma per step, counting items from 0: $(index,1,"a,b,c") moves start to 2
            // and takes "b". The list needs its quotes, or its commas would split it into
            // arguments. An index past the end gives empty text.
            for (long long k = 0; k < static_cast<long long>(*w); ++k) {
                start = list.find(u',', start);
                if (start == std::u16string::npos) return 1;
                ++start;
            }
            const size_t end = list.find(u',', start);
            return emit(list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        }
        if (f == u"linelen") {
            // $(linelen,) is accepted as well: its one argument is blank.
            if (!a.empty() && !(a.size() == 1 && trimBlanks(a[0]).empty())) return 0;
            double w, h;
            screenSize(w, h);
            return emit(ascii(std::to_string(static_cast<int>(w / 6))));
        }
        if (f == u"nth") {
            if (a.size() < 2) return 0;
            const auto w = num(0);
            if (!w || *w < 0) return 0;
            // a[0] is the index itself, so item 0 is a[1]: $(nth,1,x,y) takes a[2], "y". Past the
            // last item the result is empty.
            const size_t k = static_cast<size_t>(*w) + 1;
            return k < a.size() ? emit(value(a[k])) : 1;
        }
        if (f == u"strlen") {
            if (a.size() != 1) return 0;
            return emit(ascii(std::to_string(value(a[0]).size())));
        }
        if (f == u"substr") {
            if (a.size() != 2 && a.size() != 3) return 0;
            const std::u16string s = value(a[0]);
            const auto start = num(1);
            if (!start || *start < 1) return 0;
            size_t n = std::u16string::npos;
            if (a.size() == 3) {
                const auto l = num(2);
                if (!l || *l < 0) return 0;
                n = static_cast<size_t>(*l);
            }
            // Positions count from 1: $(substr,abcdef,2,3) starts at offset 1 and gives "bcd".
            // Without a length the rest is taken, and a start past the end gives empty text.
            const size_t from = static_cast<size_t>(*start) - 1;
            return from < s.size() ? emit(s.substr(from, n)) : 1;
        }
        if (f == u"upper") {
            if (a.size() != 1) return 0;
            std::u16string s = value(a[0]);
            for (auto& c : s)
                if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
            return emit(s);
        }
        return -1;
    }

    double now_;
    std::u16string out_;
    int depth_ = 0;
    bool stop_ = false, overflow_ = false;
};

}  // namespace

std::u16string evalDiesel(std::u16string_view expression)
{
    const auto now = std::chrono::system_clock::now();
    // The system clock counts from the start of 1970, whose Julian date is 2440587.5; half a day
    // later gives 2440588.
    const double julian = 2440587.5 + std::chrono::duration<double>(now.time_since_epoch()).count() / 86400.0;
    return Evaluator(julian).run(expression);
}

}  // namespace cad
