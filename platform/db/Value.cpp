#include "platform/db/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/Error.h"
#include "platform/sys/frfr.h"

namespace db {

Error::Error(long code, std::string description)
    : code_(code), description_(std::move(description))
{
}

bool Value::operator==(const Value& o) const
{
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Integer: return n_.i == o.n_.i;
    case Kind::Double: return n_.d == o.n_.d;
    case Kind::Text:
    case Kind::Binary: return s_ == o.s_;
    default: return true;
    }
}

namespace {

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's rule).
long long daysFromCivil(long long y, int m, int d)
{
    y -= m <= 2;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = floorDiv(z, 146097);
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr long long kEpochShift = 25569;  // 1899-12-30 to 1970-01-01

// General form with the given significant digits, as the platform writes
// doubles: "0,1", "1E+20", "-2,5".
std::string formatGeneral(double v, int digits)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-1,#INF" : "1,#INF";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    for (char& c : s) {
        if (c == '.') c = sys::fr::kDecimal;
        if (c == 'e') c = 'E';
    }
    // "1E+20", not "1E+020"; to_chars gives at least two exponent digits.
    const size_t e = s.find('E');
    if (e != std::string::npos) {
        size_t k = e + 2;
        while (k + 1 < s.size() && s[k] == '0') s.erase(k, 1);
    }
    return s;
}

std::string formatDayNumber(double v)
{
    const DateParts p = fromDayNumber(v);
    const bool hasDate = std::trunc(v) != 0;
    const bool hasTime = p.hour || p.minute || p.second;
    std::string s;
    if (hasDate || !hasTime) s = sys::fr::formatDate(p.year, p.month, p.day, false);
    if (hasTime) {
        if (!s.empty()) s += ' ';
        s += sys::fr::formatTime(p.hour, p.minute, p.second);
    }
    return s;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\xA0'; }

std::string_view trim(std::string_view t)
{
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

bool readInt(std::string_view& t, int& out, int maxDigits)
{
    int n = 0, v = 0;
    while (!t.empty() && n < maxDigits && t.front() >= '0' && t.front() <= '9') {
        v = v * 10 + (t.front() - '0');
        t.remove_prefix(1);
        ++n;
    }
    out = v;
    return n > 0;
}

bool readTime(std::string_view t, double& fraction)
{
    int h = 0, mi = 0, s = 0;
    if (!readInt(t, h, 2) || t.empty() || t.front() != ':') return false;
    t.remove_prefix(1);
    if (!readInt(t, mi, 2)) return false;
    if (!t.empty() && t.front() == ':') {
        t.remove_prefix(1);
        if (!readInt(t, s, 2)) return false;
    }
    if (!t.empty() || h > 23 || mi > 59 || s > 59) return false;
    fraction = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

}  // namespace

double toDayNumber(int year, int month, int day, int hour, int minute, double second)
{
    const double days = static_cast<double>(daysFromCivil(year, month, day) + kEpochShift);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day 0 the fraction still counts forward from midnight.
    return days < 0 ? days - fraction : days + fraction;
}

DateParts fromDayNumber(double v)
{
    double whole = std::trunc(v);
    double fraction = std::fabs(v - whole);
    long long secs = std::llround(fraction * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        whole += v < 0 ? -1 : 1;
    }
    DateParts p{};
    civilFromDays(static_cast<long long>(whole) - kEpochShift, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

bool parseNumber(std::string_view text, double& out)
{
    out = 0;
    std::string t;
    for (char c : trim(text)) {
        if (c == sys::fr::kThousands) continue;
        t += c == ',' ? '.' : c;
    }
    std::string_view s = t;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == ' ') return false;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool parseDate(std::string_view text, double& dayNumber)
{
    std::string_view t = trim(text);
    double fraction = 0;
    if (readTime(t, fraction)) {
        dayNumber = fraction;
        return true;
    }
    int a = 0, b = 0, c = 0;
    std::string_view rest = t;
    if (!readInt(rest, a, 4) || rest.empty()) return false;
    int year, month, day;
    if (rest.front() == '-') {  // yyyy-mm-dd
        rest.remove_prefix(1);
        if (!readInt(rest, b, 2) || rest.empty() || rest.front() != '-') return false;
        rest.remove_prefix(1);
        if (!readInt(rest, c, 2)) return false;
        year = a, month = b, day = c;
    } else if (rest.front() == '/') {  // dd/mm/yyyy
        rest.remove_prefix(1);
        if (!readInt(rest, b, 2) || rest.empty() || rest.front() != '/') return false;
        rest.remove_prefix(1);
        const size_t before = rest.size();
        if (!readInt(rest, c, 4)) return false;
        if (before - rest.size() <= 2) c += c < 30 ? 2000 : 1900;
        year = c, month = b, day = a;
    } else {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    if (fromDayNumber(toDayNumber(year, month, day)).day != day) return false;  // 31/02
    if (!rest.empty()) {
        if (!isBlank(rest.front())) return false;
        if (!readTime(trim(rest), fraction)) return false;
    }
    const double days = toDayNumber(year, month, day);
    dayNumber = days < 0 ? days - fraction : days + fraction;
    return true;
}

bool toText(const Value& v, DataType type, std::string& out)
{
    out.clear();
    switch (v.kind()) {
    case Value::Kind::Empty:
    case Value::Kind::Null: return false;
    case Value::Kind::Text:
    case Value::Kind::Binary: out = v.text(); return true;
    case Value::Kind::Integer:
        if (type == adBoolean) {
            out = v.integer() ? "True" : "False";
        } else if (type == adDate) {
            out = formatDayNumber(static_cast<double>(v.integer()));
        } else {
            char buf[24];
            out.assign(buf, std::to_chars(buf, buf + sizeof buf, v.integer()).ptr);
        }
        return true;
    case Value::Kind::Double:
        if (type == adDate) out = formatDayNumber(v.real());
        else if (type == adBoolean) out = v.real() != 0 ? "True" : "False";
        else if (type == adSingle) out = formatGeneral(v.real(), 7);
        else out = formatGeneral(v.real(), 15);
        return true;
    }
    return false;
}

bool toDouble(const Value& v, double& out)
{
    out = 0;
    switch (v.kind()) {
    case Value::Kind::Integer: out = static_cast<double>(v.integer()); return true;
    case Value::Kind::Double: out = v.real(); return true;
    case Value::Kind::Text: return parseNumber(v.text(), out);
    default: return false;
    }
}

bool toInt32(const Value& v, long& out)
{
    out = 0;
    double d = 0;
    if (v.kind() == Value::Kind::Integer) {
        d = static_cast<double>(v.integer());
    } else if (!toDouble(v, d)) {
        return false;
    }
    const double r = std::nearbyint(d);  // the default rounding: half to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<long>(r);
    return true;
}

bool convertTo(const Value& v, DataType type, Value& out)
{
    if (v.isNull() || v.isEmpty()) {
        out = Value::null();
        return true;
    }
    switch (type) {
    case adVarWChar:
    case adLongVarWChar:
    case adWChar:
    case adGUID: {
        std::string s;
        if (!toText(v, adEmpty, s)) return false;
        out = Value(std::move(s));
        return true;
    }
    case adLongVarBinary:
        out = v.kind() == Value::Kind::Binary ? v : Value::binary(v.text());
        return v.kind() == Value::Kind::Binary || v.kind() == Value::Kind::Text;
    case adBoolean: {
        if (v.kind() == Value::Kind::Text) {
            const std::string_view t = trim(v.text());
            if (t == "True" || t == "Vrai" || t == "true" || t == "vrai") { out = Value(-1); return true; }
            if (t == "False" || t == "Faux" || t == "false" || t == "faux") { out = Value(0); return true; }
        }
        double d = 0;
        if (!toDouble(v, d)) return false;
        out = Value(d != 0 ? -1 : 0);
        return true;
    }
    case adDate: {
        double d = 0;
        if (v.kind() == Value::Kind::Text) {
            if (!parseDate(v.text(), d) && !parseNumber(v.text(), d)) return false;
        } else if (!toDouble(v, d)) {
            return false;
        }
        out = Value(d);
        return true;
    }
    case adSmallInt:
    case adInteger:
    case adUnsignedTinyInt:
    case adBigInt: {
        long n = 0;
        if (type == adBigInt && v.kind() == Value::Kind::Integer) { out = v; return true; }
        if (!toInt32(v, n)) return false;
        if (type == adSmallInt && (n < -32768 || n > 32767)) return false;
        if (type == adUnsignedTinyInt && (n < 0 || n > 255)) return false;
        out = Value(n);
        return true;
    }
    default: {
        double d = 0;
        if (!toDouble(v, d)) return false;
        if (type == adCurrency) d = std::nearbyint(d * 10000.0) / 10000.0;
        out = Value(d);
        return true;
    }
    }
}

}  // namespace db
