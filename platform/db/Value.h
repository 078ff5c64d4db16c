// A field or parameter value, and the platform's conversions of values to
// and from text, whole numbers and doubles.
//   Text is Windows-1252. Dates are day numbers: days since 30 December
//   1899, the time of day as the fraction (the platform's rule for days
//   before it: the fraction still counts forward from midnight, so -1.25 is
//   29 December 1899 at 06:00).
//   Text forms follow the user's locale, fr-FR (sys/frfr.h): "2,5",
//   "17/12/2026 08:05:09" (the time left out at midnight, the date left out
//   on day 0), booleans "True"/"False" as the platform's conversion without
//   its local-names flag gives them.
//   Threads: values are plain data; conversions keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/Types.h"
#include "platform/db/api.h"

namespace db {

class DB_API Value {
public:
    enum class Kind : std::uint8_t { Empty, Null, Integer, Double, Text, Binary };

    Value() = default;
    Value(int v) : kind_(Kind::Integer) { n_.i = v; }
    Value(long v) : kind_(Kind::Integer) { n_.i = v; }
    Value(long long v) : kind_(Kind::Integer) { n_.i = v; }
    Value(double v) : kind_(Kind::Double) { n_.d = v; }
    Value(std::string text) : kind_(Kind::Text), s_(std::move(text)) {}
    Value(std::string_view text) : kind_(Kind::Text), s_(text) {}
    Value(const char* text) : kind_(text ? Kind::Text : Kind::Null), s_(text ? text : "") {}
    static Value null() { Value v; v.kind_ = Kind::Null; return v; }
    static Value binary(std::string bytes)
    {
        Value v(std::move(bytes));
        v.kind_ = Kind::Binary;
        return v;
    }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isEmpty() const { return kind_ == Kind::Empty; }
    long long integer() const { return kind_ == Kind::Integer ? n_.i : 0; }
    double real() const { return kind_ == Kind::Double ? n_.d : 0; }
    const std::string& text() const { return s_; }  // Text and Binary

    bool operator==(const Value& o) const;

private:
    Kind kind_ = Kind::Empty;
    union {
        long long i;
        double d;
    } n_{0};
    std::string s_;
};

// The value as text, read by the field type (a double of a date field is a
// date). false for Null and Empty, out then empty.
DB_API bool toText(const Value& v, DataType type, std::string& out);
// Nearest whole number, a half to the even one; text read as a number in
// the user's locale. false (out 0) for Null, Empty, text that is no number
// or a value beyond 32 bits.
DB_API bool toInt32(const Value& v, long& out);
// false (out 0) for Null, Empty or text that is no number.
DB_API bool toDouble(const Value& v, double& out);
// A value of the field type from the caller's value: text read in the
// user's locale for numbers, dates and booleans; numbers kept for text
// fields as their text. false when it does not convert.
DB_API bool convertTo(const Value& v, DataType type, Value& out);

// Reads a number written in the user's locale (decimal comma; a point is
// taken too), blanks around it allowed. false when the whole text is no
// number.
DB_API bool parseNumber(std::string_view text, double& out);
// Reads "dd/mm/yyyy[ hh:mm[:ss]]", "yyyy-mm-dd[ hh:mm[:ss]]" or a time
// alone into a day number. false when it is none of them.
DB_API bool parseDate(std::string_view text, double& dayNumber);

// Day number of a calendar date and time, and back (seconds rounded).
DB_API double toDayNumber(int year, int month, int day, int hour = 0, int minute = 0,
                          double second = 0);
struct DateParts {
    int year, month, day, hour, minute, second;
};
DB_API DateParts fromDayNumber(double dayNumber);

}  // namespace db
