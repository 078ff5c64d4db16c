// Variants: copies and the conversion table (fr-FR, ranges, rounding).
#include <gtest/gtest.h>

#include "platform/com/Variant.h"

using namespace com;

TEST(Variant, ConversionTable)
{
    // Expected results are the platform's documented rules: whole numbers
    // rounded half to even, ranges of each type, text read with a decimal
    // comma, true is -1.
    const struct {
        Variant in;
        VarType to;
        HResult status;
        const char* text;  // the result as text (through VT_BSTR), when converted
    } kCases[] = {
        {Variant(2.5), VT_I4, S_OK, "2"},
        {Variant(3.5), VT_I4, S_OK, "4"},
        {Variant(-2.5), VT_I2, S_OK, "-2"},
        {Variant(32767.0), VT_I2, S_OK, "32767"},
        {Variant(32768), VT_I2, DISP_E_OVERFLOW, nullptr},
        {Variant(-1), VT_UI1, DISP_E_OVERFLOW, nullptr},
        {Variant(255), VT_UI1, S_OK, "255"},
        {Variant(2147483648.0), VT_I4, DISP_E_OVERFLOW, nullptr},
        {Variant(1e300), VT_R4, DISP_E_OVERFLOW, nullptr},
        {Variant::text("2,5"), VT_R8, S_OK, "2,5"},
        {Variant::text(" 12 "), VT_I4, S_OK, "12"},
        {Variant::text("abc"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {Variant::text("99999"), VT_I2, DISP_E_OVERFLOW, nullptr},
        {Variant(1.5), VT_BSTR, S_OK, "1,5"},
        {Variant(true), VT_I4, S_OK, "-1"},
        {Variant(0), VT_BOOL, S_OK, "False"},
        {Variant::text("Vrai"), VT_BOOL, S_OK, "True"},
        {Variant::null(), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {Variant::null(), VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
        {Variant(), VT_I4, S_OK, "0"},
        {Variant(), VT_BSTR, S_OK, ""},
        {Variant::text("17/12/2026 08:05:09"), VT_DATE, S_OK, "17/12/2026 08:05:09"},
        {Variant::text("1,23456"), VT_CY, S_OK, "1,2346"},
        {Variant(1e20), VT_I8, DISP_E_OVERFLOW, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "vt " << c.in.vt() << " -> " << c.to);
        Variant out;
        EXPECT_EQ(changeType(c.in, c.to, out), c.status);
        if (c.text) {
            EXPECT_EQ(out.vt(), c.to);
            std::string t;
            EXPECT_EQ(toText(out, t), S_OK);
            EXPECT_EQ(t, c.text);
        } else {
            EXPECT_TRUE(out.isEmpty());
        }
    }
}

TEST(Variant, ArraysCopyDeepAndReferencesWriteThrough)
{
    Variant a(SafeArray(VT_R8, {{3, 0}}));
    EXPECT_EQ(a.vt(), 8197);
    a.array()->reals()[1] = 4.5;
    Variant b = a;
    b.array()->reals()[1] = 7;
    EXPECT_EQ(a.array()->reals()[1], 4.5);
    EXPECT_NE(a.array()->reals(), b.array()->reals());
    Variant e;
    EXPECT_EQ(a.array()->get(3, e), DISP_E_BADINDEX);
    EXPECT_EQ(a.array()->put(2, Variant::text("2,25")), S_OK);
    EXPECT_EQ(a.array()->reals()[2], 2.25);

    Variant target(1);
    Variant ref = Variant::byRef(&target);
    ref.deref() = Variant::text("écrit");
    EXPECT_EQ(target.narrow(), "écrit");
    Variant n;
    EXPECT_EQ(changeType(ref, VT_BSTR, n), S_OK);
    EXPECT_EQ(n.str(), u"écrit");
}

TEST(Variant, DatabaseValuesByFieldType)
{
    EXPECT_EQ(fromValue(db::Value(-1), db::adBoolean).vt(), VT_BOOL);
    EXPECT_EQ(fromValue(db::Value(46000.5), db::adDate).vt(), VT_DATE);
    EXPECT_EQ(fromValue(db::Value(7), db::adInteger).vt(), VT_I4);
    EXPECT_EQ(fromValue(db::Value::null(), db::adVarWChar).vt(), VT_NULL);
    EXPECT_EQ(fromValue(db::Value("Noël"), db::adVarWChar).str(), u"Noël");
    EXPECT_EQ(toValue(Variant::text("Noël")).text(), "Noël");
    EXPECT_EQ(toValue(Variant::currency(12345)).real(), 1.2345);
}
