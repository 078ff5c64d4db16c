// The platform's conversions of values, under the French process locale the
// tests run in (nothing may follow it). Day numbers from Python's datetime:
// (date(y, m, d) - date(1899, 12, 30)).days.
#include <gtest/gtest.h>

#include "platform/db/Value.h"

TEST(Value, DayNumbers)
{
    // The first day stands for day 0, and the last two rows lie before it, so the conversion must
    // also give negative numbers.
    const struct {
        int y, m, d;
        double day;
    } kDays[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1980, 1, 15, 29235}, {1999, 12, 31, 36525},
        {2000, 2, 29, 36585}, {2026, 12, 17, 46373}, {1899, 12, 29, -1}, {1800, 1, 1, -36522},
    };
    for (const auto& k : kDays) {
        EXPECT_EQ(db::toDayNumber(k.y, k.m, k.d), k.day) << k.y << '-' << k.m << '-' << k.d;
        // The way back is checked on the same rows; the three parts are packed into one number,
        // 15/01/1980 becoming 19800115.
        const db::DateParts p = db::fromDayNumber(k.day);
        EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, k.y * 10000 + k.m * 100 + k.d);
    }
    // Before day 0 the fraction still counts forward: -1.25 is 29/12/1899 06:00.
    const db::DateParts p = db::fromDayNumber(-1.25);
    // The whole part is cut toward zero and the size of the fraction is the time: -1.25 is day -1
    // at 06:00. Rounding down instead would give day -2 at 18:00.
    EXPECT_EQ(p.day * 100 + p.hour, 2906);
    EXPECT_EQ(db::toDayNumber(1899, 12, 29, 6), -1.25);
}

TEST(Value, TextForms)
{
    // The type decides the form as much as the value: 29235 prints as a date only because it comes
    // with adDate. A whole day shows no time, and a fraction of day 0 shows only the time.
    const struct {
        db::Value v;
        db::DataType type;
        const char* text;
    } kTexts[] = {
        {db::Value(2.5), db::adDouble, "2,5"},
        {db::Value(0.1), db::adDouble, "0,1"},
        {db::Value(-1234567.125), db::adDouble, "-1234567,125"},
        {db::Value(1e20), db::adDouble, "1E+20"},
        {db::Value(123456789012345678.0), db::adDouble, "1,23456789012346E+17"},
        {db::Value(1.0 / 3), db::adSingle, "0,3333333"},
        {db::Value(12), db::adInteger, "12"},
        {db::Value(-1), db::adBoolean, "True"},
        {db::Value(0), db::adBoolean, "False"},
        {db::Value(29235.0), db::adDate, "15/01/1980"},
        {db::Value(36525.5625), db::adDate, "31/12/1999 13:30:00"},
        {db::Value(0.25), db::adDate, "06:00:00"},
        {db::Value("Élise"), db::adVarWChar, "Élise"},
    };
    for (const auto& k : kTexts) {
        std::string s;
        EXPECT_TRUE(db::toText(k.v, k.type, s));
        EXPECT_EQ(s, k.text);
    }
    // The old content shows that a null empties the output as well as returning false.
    std::string s = "old";
    EXPECT_FALSE(db::toText(db::Value::null(), db::adVarWChar, s));
    EXPECT_EQ(s, "");
}

TEST(Value, NumbersFromValues)
{
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 3e10 is refused because it
    // does not fit 32 bits. A no-break space may group digits, an ordinary space inside the number
    // may not.
    const struct {
        db::Value v;
        bool ok;
        long whole;
    } kWhole[] = {
        {db::Value(2.5), true, 2}, {db::Value(3.5), true, 4}, {db::Value(-2.5), true, -2},
        {db::Value("4,5"), true, 4}, {db::Value(" 7 "), true, 7}, {db::Value("1 234"), false, 0},
        {db::Value("abc"), false, 0}, {db::Value(""), false, 0}, {db::Value::null(), false, 0},
        {db::Value(3e10), false, 0}, {db::Value("1\xA0" "234"), true, 1234},
    };
    for (const auto& k : kWhole) {
        // The preset -9 proves that a refusal writes 0.
        long n = -9;
        EXPECT_EQ(db::toInt32(k.v, n), k.ok);
        EXPECT_EQ(n, k.whole);
    }
    double d = -9;
    EXPECT_TRUE(db::toDouble(db::Value("3,25"), d));
    EXPECT_EQ(d, 3.25);
    // The point is accepted beside the comma of the French locale.
    EXPECT_TRUE(db::toDouble(db::Value("3.25"), d));
    EXPECT_EQ(d, 3.25);
    EXPECT_FALSE(db::toDouble(db::Value("3,2,5"), d));
    EXPECT_EQ(d, 0);
}

TEST(Value, DatesFromText)
{
    const struct {
        const char* text;
        double day;  // -1e9: refused
    } kDates[] = {
        {"15/01/1980", 29235}, {"31/12/1999 13:30", 36525.5625}, {"1980-01-15", 29235},
        {"29/02/2000", 36585}, {"06:00", 0.25}, {"31/02/2000", -1e9}, {"15/13/1980", -1e9},
        {"1980", -1e9}, {"", -1e9},
    };
    for (const auto& k : kDates) {
        // After a refusal only the result is checked, not what d holds.
        double d = -1e9;
        EXPECT_EQ(db::parseDate(k.text, d), k.day != -1e9) << k.text;
        if (k.day != -1e9) {
            EXPECT_EQ(d, k.day) << k.text;
        }
    }
}
