#include "platform/db/Value.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/db/Error.h"
#include "platform/db/Internal.h"
#include "platform/sys/encoding.h"
#include "platform/sys/frfr.h"

namespace db {

Error::Error(long code, std::string description)
    : code_(code), description_(std::move(description))
{
}

// Kinds must match first, so the whole number 1 and the double 1.0 differ. Two Nulls are equal,
// unlike in SQL, and so are two Empty values.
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

// Rounds towards minus infinity where C++ division cuts towards zero: floorDiv(-1, 400) is -1, not
// 0. The 400-year eras before year 0 depend on it.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's rule).
long long daysFromCivil(long long y, int m, int d)
{
    // January and February count as the end of the year before, which puts the leap day last and
    // keeps it out of the month arithmetic.
    y -= m <= 2;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    // Day of a year that starts on 1 March: 1 March gives 0 and 29 February gives 337 + 29 - 1 =
    // 365.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years; 719468 is the number from 1 March of
    // year 0 to 1 January 1970.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, by the same eras and years starting in March.
void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = floorDiv(z, 146097);
    const long long doe = z - era * 146097;
    // The three corrections take out the leap days met so far, so that the division by 365 cannot
    // run into the next year on a leap day.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Needs the m set just above: January and February go back to the calendar year that follows
    // their March-based one.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr long long kEpochShift = 25569;  // 1899-12-30 to 1970-01-01

// General form with the given significant digits, as the platform writes
// doubles: "0,1", "1E+20", "-2,5".
std::string formatGeneral(double v, int digits)
{
    // Settled first, because the spellings of to_chars for these values are not the ones wanted
    // here.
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
        // Starts after the E and its sign, and the loop spares the last digit: "1E+05" becomes
        // "1E+5".
        size_t k = e + 2;
        while (k + 1 < s.size() && s[k] == '0') s.erase(k, 1);
    }
    return s;
}

std::string formatDayNumber(double v)
{
    const DateParts p = fromDayNumber(v);
    // A time alone lies on day 0, so 0.5 gives only the time. Exactly 0 has neither part, and the
    // date is then written so that the text is not empty.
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

// 0xA0 is the no-break space of Windows-1252.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\xA0'; }

std::string_view trim(std::string_view t)
{
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

// Takes at most maxDigits digits off the front of t and leaves the rest for the caller to judge:
// "12345" read with 4 leaves "5". The callers' small limits also keep v from overflowing.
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

// t is a copy, so a failed try leaves the caller's text whole, and fraction is set only on
// success. "08:05:09" gives 29109 / 86400.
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
    // Anything left over refuses the text, including a third digit that readInt did not take.
    if (!t.empty() || h > 23 || mi > 59 || s > 59) return false;
    fraction = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

}  // namespace

// Does not check the date: a day past the month's end runs into the next month, which parseDate
// uses to detect such dates.
double toDayNumber(int year, int month, int day, int hour, int minute, double second)
{
    // daysFromCivil gives 0 for 1 January 1970, so that date becomes day 25569.
    const double days = static_cast<double>(daysFromCivil(year, month, day) + kEpochShift);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day 0 the fraction still counts forward from midnight.
    return days < 0 ? days - fraction : days + fraction;
}

DateParts fromDayNumber(double v)
{
    double whole = std::trunc(v);
    // The sign belongs to the day alone. For -1.25 the day is -1 and the fraction 0.25, that is
    // 21600 seconds or 06:00.
    double fraction = std::fabs(v - whole);
    // Rounded, not cut, since a double seldom holds a time exactly and a cut could lose a second.
    // The result can reach 86400, which is no valid time of day.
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
        // Thousands separators are dropped wherever they stand; their grouping is not checked.
        if (c == sys::fr::kThousands) continue;
        t += c == ',' ? '.' : c;
    }
    std::string_view s = t;
    // from_chars takes a leading minus but no plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == ' ') return false;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12x" and "1,2,3" fail. A number beyond the range of a
    // double fails too, and out stays 0.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool parseDate(std::string_view text, double& dayNumber)
{
    std::string_view t = trim(text);
    double fraction = 0;
    // Tried first because a time also starts with digits; readTime refuses dates for want of a
    // colon after the first number.
    if (readTime(t, fraction)) {
        dayNumber = fraction;
        return true;
    }
    int a = 0, b = 0, c = 0;
    std::string_view rest = t;
    // Up to four digits, as this may be a year or a day. The separator that follows decides which,
    // and the range check below refuses a day that is too large.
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
        // Goes by the digits written, not by the value: "26" is 2026 and "30" is 1930, but "0026"
        // stays the year 26.
        if (before - rest.size() <= 2) c += c < 30 ? 2000 : 1900;
        year = c, month = b, day = a;
    } else {
        return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    // A day that the month lacks comes back changed: 31/02/2026 runs on to 3 March, and 3 is not
    // 31.
    if (fromDayNumber(toDayNumber(year, month, day)).day != day) return false;  // 31/02
    if (!rest.empty()) {
        // A blank must part date and time. The text was trimmed at the start, so something other
        // than blanks follows here.
        if (!isBlank(rest.front())) return false;
        if (!readTime(trim(rest), fraction)) return false;
    }
    const double days = toDayNumber(year, month, day);
    // The same rule as in toDayNumber: before day 0 the time is subtracted.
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
        // The number alone does not say how to write it; the field type does. -1 is "True" in a
        // boolean field, a date in a date field and "-1" elsewhere.
        if (type == adBoolean) {
            out = v.integer() ? "True" : "False";
        } else if (type == adDate) {
            out = formatDayNumber(static_cast<double>(v.integer()));
        } else {
            // The longest result, the smallest 64-bit number, takes 20 characters.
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

// Binary is refused along with Null and Empty. Whole numbers beyond 2^53 may lose their last
// digits in a double.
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
    // Tested after rounding, so 2147483647.4 passes and 2147483647.5 does not. Written as a
    // negated test so that NaN, which fails every comparison, is refused.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<long>(r);
    return true;
}

bool convertTo(const Value& v, DataType type, Value& out)
{
    // Null and Empty convert to Null for every field type, without an error.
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
        // adEmpty stands for no particular field type, so a date's double is written as a plain
        // number here.
        if (!toText(v, adEmpty, s)) return false;
        out = Value(std::move(s));
        return true;
    }
    case adLongVarBinary:
        out = v.kind() == Value::Kind::Binary ? v : Value::binary(v.text());
        // Only bytes and text convert. out has been overwritten in either case, so it counts only
        // when the answer is true.
        return v.kind() == Value::Kind::Binary || v.kind() == Value::Kind::Text;
    case adBoolean: {
        // True is stored as -1. Text that is none of these words is tried as a number below: "0"
        // gives 0 and "2" gives -1.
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
            // A date or time is tried first, then a plain day number such as "46000,5".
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
        // Keeps all 64 bits; toInt32 would refuse a whole number beyond 32.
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
        // Keeps four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
        if (type == adCurrency) d = std::nearbyint(d * 10000.0) / 10000.0;
        out = Value(d);
        return true;
    }
    }
}

// ---------------------------------------------------------------- rows

namespace {

// A value's first byte: its kind in the high three bits; the byte count of
// a whole number (its bytes follow, lowest first), or the length of a text
// up to 30 (31: the length follows in 7-bit groups), in the low five.
enum : unsigned char {
    kEmpty = 0x00,
    kNull = 0x20,
    kInteger = 0x40,
    kDouble = 0x60,
    kText = 0x80,
    kBinary = 0xA0,
    kSmall = 0xC0,  // a whole number from 0 to 31, in the low five bits
};

// One counter for all Cells objects, atomic because they may live on different threads; each
// increment gives a number not handed out before.
std::atomic<std::uint64_t> g_versions{0};

int integerBytes(long long v)
{
    // The top bit of the last byte is the sign, so 127 takes one byte and 128 two, while -128
    // still takes one. Stopping at 8 avoids a shift too wide for the type.
    int n = 1;
    while (n < 8 && (v < -(1LL << (8 * n - 1)) || v >= (1LL << (8 * n - 1)))) ++n;
    return n;
}

size_t lengthBytes(size_t n)
{
    // Must agree with putBytes: up to 30 the length sits in the tag, 31 to 127 take one more byte,
    // 128 to 16383 two.
    if (n < 31) return 0;
    size_t k = 1;
    while (n >>= 7) ++k;
    return k;
}

// The exact number of bytes packRow will write. pack reserves just that much and packRow checks no
// bounds, so a difference would overwrite the next row.
size_t packedSize(const Value* v, size_t width)
{
    size_t n = 0;
    for (size_t i = 0; i < width; ++i) {
        switch (v[i].kind()) {
        case Value::Kind::Integer: {
            const long long x = v[i].integer();
            n += x >= 0 && x < 32 ? 1 : 1 + static_cast<size_t>(integerBytes(x));
            break;
        }
        case Value::Kind::Double: n += 9; break;
        case Value::Kind::Text:
        case Value::Kind::Binary: n += 1 + lengthBytes(v[i].text().size()) + v[i].text().size(); break;
        default: n += 1; break;
        }
    }
    return n;
}

char* putInteger(char* p, long long x)
{
    if (x >= 0 && x < 32) {
        *p++ = static_cast<char>(kSmall | x);
        return p;
    }
    // 300 becomes the tag 0x42 followed by 0x2C and 0x01.
    const int n = integerBytes(x);
    *p++ = static_cast<char>(kInteger | n);
    for (int k = 0; k < n; ++k) *p++ = static_cast<char>(static_cast<unsigned long long>(x) >> (8 * k));
    return p;
}

char* putDouble(char* p, double d)
{
    *p++ = static_cast<char>(kDouble);
    // Copied bytewise because p need not be aligned for a double.
    std::memcpy(p, &d, 8);
    return p + 8;
}

// kind: kText or kBinary.
char* putBytes(char* p, unsigned char kind, const char* bytes, size_t size)
{
    size_t n = size;
    if (n < 31) {
        *p++ = static_cast<char>(kind | n);
    } else {
        *p++ = static_cast<char>(kind | 31);
        // Seven bits at a time, the lowest first, the high bit meaning that more follow: a length
        // of 300 is written 0xAC, 0x02.
        for (; n >= 0x80; n >>= 7) *p++ = static_cast<char>(0x80 | (n & 0x7F));
        *p++ = static_cast<char>(n);
    }
    // With no bytes the pointer may be null, as packColumns can pass it, and memcpy must not be
    // given that.
    if (size) std::memcpy(p, bytes, size);
    return p + size;
}

// Writes no width and no end mark: whoever reads the row must know how many values it has.
void packRow(const Value* v, size_t width, char* p)
{
    for (size_t i = 0; i < width; ++i) {
        switch (v[i].kind()) {
        case Value::Kind::Empty: *p++ = static_cast<char>(kEmpty); break;
        case Value::Kind::Null: *p++ = static_cast<char>(kNull); break;
        case Value::Kind::Integer: p = putInteger(p, v[i].integer()); break;
        case Value::Kind::Double: p = putDouble(p, v[i].real()); break;
        case Value::Kind::Text:
        case Value::Kind::Binary: {
            const std::string& t = v[i].text();
            p = putBytes(p, v[i].kind() == Value::Kind::Text ? kText : kBinary, t.data(), t.size());
            break;
        }
        }
    }
}

// ASCII bytes are the same in UTF-8 and Windows-1252, so packColumns can copy such text without
// converting it.
bool isAscii(const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (s[i] >= 0x80) return false;
    return true;
}

// The statement's current row packed into out, as packRow packs the values
// Stmt::column makes of its columns; the bytes written. Each column is
// looked up once: its value object is read under the connection's own
// serialisation (connections are used by one thread at a time).
size_t packColumns(sqlite3_stmt* s, int columns, std::string& out)
{
    size_t used = 0;
    // Room for n more bytes: a tag, a length of up to 10 bytes, n bytes.
    const auto room = [&](size_t n) {
        // Growing may move the buffer, so a pointer from here holds only until the next call. That
        // is why the loop carries the offset used and not p.
        if (out.size() < used + 11 + n) out.resize(std::max(out.size() * 2, used + 11 + n + 64));
        return out.data() + used;
    };
    for (int i = 0; i < columns; ++i) {
        sqlite3_value* v = sqlite3_column_value(s, i);
        char* p;
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: p = putInteger(room(8), static_cast<long long>(sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: p = putDouble(room(8), sqlite3_value_double(v)); break;
        case SQLITE_TEXT: {
            const unsigned char* t = sqlite3_value_text(v);
            // The size is asked for after the text, since fetching the text may convert the value
            // and change its length.
            const auto n = t ? static_cast<size_t>(sqlite3_value_bytes(v)) : 0;
            if (!t || isAscii(t, n)) {
                p = putBytes(room(n), kText, reinterpret_cast<const char*>(t), n);
            } else {
                // Conversion can change the length, so the size packed is that of the converted
                // text.
                const std::string c = sys::fromUtf8(std::string_view(reinterpret_cast<const char*>(t), n));
                p = putBytes(room(c.size()), kText, c.data(), c.size());
            }
            break;
        }
        case SQLITE_BLOB: {
            const void* b = sqlite3_value_blob(v);
            // SQLite gives a null pointer for a blob of no bytes; it is kept as empty Binary, not
            // as Null.
            const auto n = b ? static_cast<size_t>(sqlite3_value_bytes(v)) : 0;
            p = putBytes(room(n), kBinary, static_cast<const char*>(b), n);
            break;
        }
        default:
            p = room(0);
            *p++ = static_cast<char>(kNull);
            break;
        }
        used = static_cast<size_t>(p - out.data());
    }
    return used;
}

// The text's length and where its bytes start.
size_t lengthAt(const char*& p, unsigned char tag)
{
    size_t n = tag & 0x1F;
    if (n < 31) return n;
    n = 0;
    // Undoes the groups of putBytes: 0xAC, 0x02 gives 44 + 2 * 128 = 300. p ends on the first byte
    // of the text.
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= static_cast<size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
    }
}

// Decodes a packed row into out; the bytes it took.
size_t unpackRow(const char* start, size_t width, Value* out)
{
    const char* p = start;
    for (size_t i = 0; i < width; ++i) {
        const auto tag = static_cast<unsigned char>(*p++);
        switch (tag & 0xE0) {
        case kNull: out[i] = Value::null(); break;
        case kSmall: out[i] = Value(static_cast<long long>(tag & 0x1F)); break;
        case kInteger: {
            const int n = tag & 0x1F;
            unsigned long long x = 0;
            for (int k = 0; k < n; ++k) x |= static_cast<unsigned long long>(static_cast<unsigned char>(p[k])) << (8 * k);
            p += n;
            // -2 is stored as the single byte 0xFE; its top bit is set, so the bytes above are
            // filled with ones. Eight bytes need no filling, and the shift by 64 would be
            // undefined.
            if (n < 8 && (x >> (8 * n - 1)) & 1) x |= ~0ULL << (8 * n);  // the sign, extended
            out[i] = Value(static_cast<long long>(x));
            break;
        }
        case kDouble: {
            double d;
            std::memcpy(&d, p, 8);
            p += 8;
            out[i] = Value(d);
            break;
        }
        case kText:
        case kBinary: {
            const size_t n = lengthAt(p, tag);
            if ((tag & 0xE0) == kText) out[i] = Value(std::string_view(p, n));
            else out[i] = Value::binary(std::string(p, n));
            p += n;
            break;
        }
        default: out[i] = Value(); break;
        }
    }
    return static_cast<size_t>(p - start);
}

// The bytes of a packed row.
size_t packedBytes(const char* start, size_t width)
{
    // Walks the tags as unpackRow does but makes no values, so pack can measure the old row
    // cheaply.
    const char* p = start;
    for (size_t i = 0; i < width; ++i) {
        const auto tag = static_cast<unsigned char>(*p++);
        switch (tag & 0xE0) {
        case kInteger: p += tag & 0x1F; break;
        case kDouble: p += 8; break;
        case kText:
        // lengthAt first moves p past the length bytes; the length is then added to the moved p,
        // as C++17 evaluates the right side first.
        case kBinary: p += lengthAt(p, tag); break;
        default: break;
        }
    }
    return static_cast<size_t>(p - start);
}

}  // namespace

// Forgets the open row, with changes not yet packed. Rows already packed do not record their
// width, so a new width would decode them wrongly.
void Cells::setWidth(size_t width)
{
    width_ = width ? width : 1;
    open_.assign(width_, Value());
    opened_ = kNone;
    written_ = false;
}

namespace {

// The largest size whose offsets fit the low 16 bits of a place.
constexpr size_t kBlock = 64 * 1024;

// Blocks of closed recordsets kept for the next ones, up to kKept: memory
// new from the system costs a page fault a page, more than packing rows.
constexpr size_t kKept = 256;
// m guards blocks, which all threads share. At most 256 blocks of 64 KiB wait here, 16 MiB in all.
struct Kept {
    std::mutex m;
    std::vector<char*> blocks;
};
// Never destroyed: recordsets closed during the program's exit still
// give their blocks back.
Kept& kept()
{
    static Kept* k = new Kept;
    return *k;
}

// A reused block still holds its old bytes; nothing clears it. New memory is allocated only once
// the lock is released.
char* newBlock()
{
    {
        Kept& k = kept();
        const std::lock_guard<std::mutex> lock(k.m);
        if (!k.blocks.empty()) {
            char* const b = k.blocks.back();
            k.blocks.pop_back();
            return b;
        }
    }
    return new char[kBlock];
}

// Takes the blocks over from the caller. Each must be kBlock bytes long, as newBlock hands it out
// again as such; those beyond the limit are freed outside the lock.
void keepBlocks(const std::vector<char*>& blocks)
{
    if (blocks.empty()) return;
    size_t i = 0;
    {
        Kept& k = kept();
        const std::lock_guard<std::mutex> lock(k.m);
        for (; i < blocks.size() && k.blocks.size() < kKept; ++i) k.blocks.push_back(blocks[i]);
    }
    for (; i < blocks.size(); ++i) delete[] blocks[i];
}

}  // namespace

Cells::~Cells()
{
    std::vector<char*> whole;
    whole.reserve(blocks_.size());
    // Large blocks have sizes of their own and must not enter the shared list; owned_ holds them.
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (!large_[i]) whole.push_back(blocks_[i]);
    keepBlocks(whole);
}

std::uint32_t Cells::room(size_t bytes) const
{
    const auto place = [&](char* start, bool large) {
        // The block index has 16 bits, hence at most 65536 blocks. The refused block is released
        // before the throw, as nothing else refers to it yet.
        if (blocks_.size() >= 0x10000) {
            if (large) delete[] start;
            else keepBlocks({start});
            throw std::length_error("rows beyond 4 GB");
        }
        blocks_.push_back(start);
        large_.push_back(large);
        return blocks_.size() - 1;
    };
    // A large row has a block of its own; the one being filled stays so.
    if (bytes > kBlock / 4) {
        char* const b = new char[bytes];
        const size_t i = place(b, true);
        owned_.emplace_back(b);
        return static_cast<std::uint32_t>(i << 16);
    }
    // A row does not span blocks, so the tail of a block that is too short for it stays unused.
    if (filling_ == kNone || used_ + bytes > kBlock) {
        filling_ = place(newBlock(), false);
        used_ = 0;
    }
    const auto at = static_cast<std::uint32_t>(filling_ << 16 | used_);
    used_ += bytes;
    return at;
}

void Cells::pack() const
{
    // A row that was only read has not changed, so its packed form still holds.
    if (!written_ || opened_ == kNone) return;
    const size_t n = packedSize(open_.data(), width_);
    // The reference stays good across room, which adds blocks but leaves the table of places
    // alone. A row that moves leaves its old bytes unused.
    std::uint32_t& place = where(opened_);
    // In place when the row does not grow; else at the end.
    if (place == kNowhere || packedBytes(at(place), width_) < n) place = room(n);
    packRow(open_.data(), width_, at(place));
    written_ = false;
}

void Cells::open(size_t i) const
{
    if (opened_ == i) return;
    // Must come before the decoding, which overwrites open_ and any changes in it.
    pack();
    if (where(i) != kNowhere) unpackRow(at(where(i)), width_, open_.data());
    else std::fill(open_.begin(), open_.end(), Value());
    opened_ = i;
}

const Value* Cells::row(size_t i) const
{
    open(i);
    return open_.data();
}

// Counts as a change when called, whatever the caller then writes. The pointer leads into the one
// open row: once another row is opened, writing through it would change that other row.
Value* Cells::row(size_t i)
{
    open(i);
    written_ = true;
    version_ = ++g_versions;
    return open_.data();
}

void Cells::addPlace()
{
    // The first kRows places grow one by one, later ones come in arrays of kRows. Those arrays
    // start with undefined contents, so both append methods set the new place themselves.
    if (rows_ < kRows) first_.push_back(kNowhere);
    else if (rows_ % kRows == 0) where_.emplace_back(new std::uint32_t[kRows]);
}

Value* Cells::append()
{
    pack();
    addPlace();
    where(rows_) = kNowhere;
    // The new row starts as Empty values and lives only in open_ until pack gives it a place.
    std::fill(open_.begin(), open_.end(), Value());
    opened_ = rows_++;
    written_ = true;
    version_ = ++g_versions;
    return open_.data();
}

void Cells::append(sqlite3_stmt* statement, int columns)
{
    pack();
    // Packed into scratch_ first because the size is known only afterwards. scratch_ keeps its
    // length between rows, so n, not its size, is the row's length.
    const size_t n = packColumns(statement, columns, scratch_);
    addPlace();
    const std::uint32_t place = room(n);
    std::memcpy(at(place), scratch_.data(), n);
    where(rows_++) = place;
    version_ = ++g_versions;
}

void Cells::read(size_t i, Value* out) const
{
    // The open row may hold changes not yet packed, so it is read from open_. Other rows are
    // decoded straight into out, which needs width_ values, and the open row stays as it is.
    if (opened_ == i) std::copy(open_.begin(), open_.end(), out);
    else if (where(i) != kNowhere) unpackRow(at(where(i)), width_, out);
    else std::fill(out, out + width_, Value());
}

}  // namespace db
