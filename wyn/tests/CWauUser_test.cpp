// The user-string reader: keys, values and their types, ends of items and
// texts, LISP variables.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "wyn/styles/CWauUser.h"

namespace {

// Every item as "key:value|value|...;", values read with LitValeur.
std::string lit(const char* texte)
{
    CWauUser u(texte);
    std::string t;
    // The key is read before the values because the reader moves forward through the text. An item
    // without "=" still counts: "!abc" gives key -1 and no value, so "-1:;".
    while (u.ItemSuivant() == 1) {
        t += std::to_string(u.LitCle()) + ":";
        // The bar goes before every value but the first, so an empty first value shows as a
        // leading bar: "!k=,7" gives "107:|7;", while "!k=" has no value at all and gives "107:;".
        bool premier = true;
        while (const char* v = u.LitValeur()) {
            t += (premier ? "" : "|") + std::string(v);
            premier = false;
        }
        t += ";";
    }
    return t;
}

}  // namespace

TEST(CWauUser, ItemsKeysAndValues)
{
    // A key packs its characters as key * 256 + character, so "El" is 0x45 * 256 + 0x6C = 0x456C.
    // Characters count as signed: 0xE9 is -23. Blanks before a comma are dropped, but those at the
    // end of the text stay in the value.
    const struct {
        const char* texte;
        std::string attendu;
    } cas[] = {
        {"!f=a, b ,c}!g=1", "102:a|b|c;"},
        {"xx!El=1!talus=2", std::to_string(0x456C) + ":1;" + std::to_string(('a' << 24) | ('l' << 16) | ('u' << 8) | 's') + ":2;"},
        {"!k=", "107:;"},
        {"!k=,7", "107:|7;"},
        {"!  k= \t v1 ,\tv2 \t", "107:v1|v2 \t;"},
        {"!=5", "0:5;"},
        {"!abc!d=4", "-1:;100:4;"},
        {"!\xe9t=1", std::to_string(-23 * 256 + 't') + ":1;"},
        // Four negative bytes: the packing wraps as 32-bit arithmetic does.
        {"!\x80\x80\x80\x80=1", std::to_string(static_cast<int32_t>(0x7F7F7F80u)) + ":1;"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(lit(c.texte), c.attendu);
    }
}

TEST(CWauUser, EndsAndStatus)
{
    CWauUser u("!f=a, b ,c}!g=2");
    ASSERT_EQ(u.ItemSuivant(), 1);
    EXPECT_EQ(u.LitCle(), 102);
    char t[CWauUser::VALEUR_MAX + 1];
    EXPECT_EQ(u.LitChaine(t), 1);
    EXPECT_EQ(u.LitChaine(t), 1);
    EXPECT_STREQ(t, "b");
    EXPECT_EQ(u.LitChaine(t), 1);
    EXPECT_EQ(u.LitChaine(t), -1);
    // A null destination gives 0, distinct from the -1 of an item with no value left.
    EXPECT_EQ(u.LitChaine(nullptr), 0);
    EXPECT_EQ(u.ItemSuivant(), -1);  // "}" ends the text
    EXPECT_EQ(u.etat(), 3);

    CWauUser v("!abc");
    EXPECT_EQ(v.LitCle(), -1);
    EXPECT_EQ(v.etat(), 2);

    CWauUser deux("!k");
    EXPECT_EQ(deux.etat(), 2);
    EXPECT_FALSE(deux.Init("ab"));
    EXPECT_FALSE(deux.Init(nullptr));
    // Refused texts give null; an accepted one comes back and clears the earlier state 2, so one
    // reader can serve several texts.
    EXPECT_STREQ(deux.Init("!k=1"), "!k=1");
    EXPECT_EQ(deux.etat(), 0);
}

TEST(CWauUser, TypedValues)
{
    CWauUser u("!k=,12abc,abc,70000,2.5e1,x,");
    ASSERT_EQ(u.ItemSuivant(), 1);
    ASSERT_EQ(u.LitCle(), 'k');
    int i = 5;
    // On an empty value LitInt returns -1 and still writes 0, whereas LitShort and LitDouble below
    // leave their target alone.
    EXPECT_EQ(u.LitInt(&i), -1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(u.LitInt(&i), 1);
    EXPECT_EQ(i, 12);
    // Text without digits reads as 0 with status 1, so the status does not tell it from a real
    // zero.
    EXPECT_EQ(u.LitInt(&i), 1);
    EXPECT_EQ(i, 0);
    int16_t s = 3;
    EXPECT_EQ(u.LitShort(&s), 1);
    // The value wraps to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(s, static_cast<int16_t>(70000));
    double d = 0;
    EXPECT_EQ(u.LitDouble(&d), 1);
    EXPECT_EQ(d, 25.0);
    char c = 0;
    EXPECT_EQ(u.LitCar(&c), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(u.LitShort(&s), -1);  // the empty last value
    EXPECT_EQ(s, static_cast<int16_t>(70000));
    EXPECT_EQ(u.LitDouble(&d), -1);
    EXPECT_EQ(d, 25.0);
}

TEST(CWauUser, LongValuesAreCut)
{
    const std::string texte = "!k=" + std::string(600, 'a') + ",b";
    CWauUser u(texte.c_str());
    ASSERT_EQ(u.ItemSuivant(), 1);
    ASSERT_EQ(u.LitCle(), 'k');
    const char* v = u.LitValeur();
    ASSERT_TRUE(v);
    EXPECT_EQ(std::string(v), std::string(511, 'a'));
    // The 89 characters past the cut are skipped, not handed out as a further value.
    EXPECT_STREQ(u.LitValeur(), "b");
}

TEST(CWauUser, LispVariables)
{
    cad::ResBuf douze{};
    douze.restype = cad::RTSHORT;
    douze.resval.rint = 12;
    ASSERT_EQ(cad::putSym(u"$$N", &douze), cad::RTNORM);
    cad::ResBuf* texte = cad::newRb(cad::RTSTR);
    texte->resval.rstring = nullptr;
    cad::relRb(texte);
    const std::string longue = "(setq $$L \"" + std::string(600, 'z') + "\")";
    ASSERT_EQ(cad::evalText(std::u16string(longue.begin(), longue.end())), cad::RTNORM);
    CWauUser u("!k=$$N,$$INCONNU,$$L,plain");
    ASSERT_EQ(u.ItemSuivant(), 1);
    ASSERT_EQ(u.LitCle(), 'k');
    EXPECT_STREQ(u.LitValeurLisp(), "12");
    // An unknown variable gives an empty string, since null is kept for the end of the values.
    EXPECT_STREQ(u.LitValeurLisp(), "");
    EXPECT_EQ(std::string(u.LitValeurLisp()), std::string(511, 'z'));
    EXPECT_STREQ(u.LitValeurLisp(), "plain");
    EXPECT_FALSE(u.LitValeurLisp());
}
