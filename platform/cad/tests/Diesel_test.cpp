// DIESEL expressions through the menu command "M=", on a table written from
// the functions' definitions, errors included.
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Diesel.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"

namespace {

std::string diesel(const std::string& expression)
{
    EXPECT_EQ(cad::menuCommand(sys::toUtf16("M=" + expression)), cad::RTKWORD) << expression;
    std::u16string r;
    cad::getInput(r);
    return sys::fromUtf16(r);
}

TEST(CadDiesel, FunctionsAndErrorsAsDefined)
{
    cad::setOutputSink(nullptr);
    cad::newDocument();
    ASSERT_TRUE(cad::setVarPoint(u"LASTPOINT", {1, 2.5, -3}));
    ASSERT_TRUE(cad::setVarString(u"USERS2", u"PART12"));
    ASSERT_TRUE(sys::setEnv("TAVIK_DIESEL", "valeur"));
    const std::string deg = sys::fromUtf16(cad::angleText(1.5707963267948966, 0, 2));
    const std::string dist = sys::fromUtf16(cad::distanceText(2.5, 2, 2));
    const struct {
        const char* expression;
        std::string attendu;
    } kCas[] = {
        {"texte seul", "texte seul"},
        {"Calque : $(getvar,clayer)", "Calque : 0"},
        {"$(+,1,2)", "3"},
        {"$(+, 1 , 2 )", "3"},
        {"$(-,10,2,3)", "5"},
        {"$(*,2,2.5)", "5"},
        {"$(/,9,2)", "4.5"},
        {"$(/,1,3)", "0.33333333"},
        {"$(+,-0.5,0.25)", "-0.25"},
        {"$(=,1,1.0)", "1"},
        {"$(<,1,2)", "1"},
        {"$(>,1,2)", "0"},
        {"$(!=,1,2)", "1"},
        {"$(<=,2,2)", "1"},
        {"$(>=,1,2)", "0"},
        {"$(and,7,12)", "4"},
        {"$(or,1,4)", "5"},
        {"$(xor,5,1)", "4"},
        {"$(eq,abc,abc)", "1"},
        {"$(eq,abc,ABC)", "0"},
        {"$(EQ,$(getvar,users2),PART12)", "1"},
        {"$(if,1,oui,non)", "oui"},
        {"$(if,0,oui,non)", "non"},
        {"$(if,0,oui)", ""},
        {"$(if,1,ok,$(inconnue))", "ok"},  // the branch not chosen is not evaluated
        {"$(nth,1,a,b,c)", "b"},
        {"$(nth,0,a,$(inconnue))", "a"},
        {"$(nth,5,a,b)", ""},
        {"$(index,1,\"10,20,30\")", "20"},
        {"$(index,2,$(getvar,lastpoint))", "-3"},
        {"$(index,0,$(getvar,lastpoint))", "1"},
        {"$(index,7,\"a,b\")", ""},
        {"$(strlen,abcd)", "4"},
        {"$(strlen,\"a,b\")", "3"},
        {"$(strlen,\"a\"\"b\")", "3"},
        {"$(substr,abcdef,2,3)", "bcd"},
        {"$(substr,abcdef,4)", "def"},
        {"$(substr,abc,9)", ""},
        {"$(upper,été)", "ÉTÉ"},
        {"$(fix,3.7)", "3"},
        {"$(fix,-3.7)", "-3"},
        {"$(getenv,TAVIK_DIESEL)", "valeur"},
        {"$(getenv,TAVIK_ABSENTE)", ""},
        {"$(rtos,2.5,2,2)", dist},
        {"$(angtos,1.5707963267948966,0,2)", deg},
        {"$(eval,\"$(+,1,5)\")", "6"},
        {"$(eval,$(+,1,5))", "6"},
        {"$(linelen)", "266"},
        {"$(edtime,2451061.703674838,DDDD\",\" D MONTH YYYY - H:MMam/pm)", "samedi, 5 septembre 1998 - 4:53am"},
        {"$(edtime,2451061.703674838,DD/MO/YY HH:MM:SS.MSEC DDD MON AM/PM A/P a/p)",
         "05/09/98 04:53:17.506 sam sep AM A a"},
        {"$(edtime,2451062.203674838,H AM/PM)", "4 PM"},
        {"$(edtime,2451061.703674838,AM M)", "A9 9"},  // AM alone: A, then the month
        // Errors.
        {"$(+,1,2", "$?"},
        {"avant $(strlen,\"abc)", "avant $?"},
        {"$(foo,1)", "$(foo)?\?"},
        {"$(+,a,1)", "$(+,?\?)"},
        {"$(/,1,0)", "$(/,?\?)"},
        {"$(getvar)", "$(getvar,?\?)"},
        {"$(getvar,NEXISTEPAS)", "$(getvar,?\?)"},
        {"$(if,x,a,b)", "$(if,?\?)"},
        {"$(+,1,2,3,4,5,6,7,8,9,10)", "$(+,?\?)"},
        {"x$(+,1,$(bar))y", "x$(+,?\?)y"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(diesel(c.expression), c.attendu);
    }
    cad::shutdownHost();
}

TEST(CadDiesel, LongOutputsAndDeepCallsEndWithTheirErrors)
{
    cad::newDocument();
    const std::string longue = diesel(std::string(5000, 'a'));
    EXPECT_EQ(longue, std::string(4096, 'a') + "$(++)");
    EXPECT_EQ(diesel("$(upper," + std::string(5000, 'b') + ")"), std::string(4096, 'B') + "$(++)");
    // 70 calls deep: the innermost beyond 64 fails, and so every one that
    // needs its number.
    std::string profond = "1";
    for (int i = 0; i < 70; ++i) profond = "$(+,1," + profond + ")";
    EXPECT_EQ(diesel(profond), "$(+,?\?)");
    // A variable that evaluates itself ends at the depth limit.
    ASSERT_TRUE(cad::setVarString(u"USERS1", u"$(eval,$(getvar,users1))"));
    EXPECT_NE(diesel("$(eval,$(getvar,users1))").find("$(eval,?\?)"), std::string::npos);
    // Any other menu command still answers its own way.
    EXPECT_EQ(cad::menuCommand(u"B1=buttons1"), cad::RTNORM);
    EXPECT_EQ(cad::menuArea(u"B1"), u"buttons1");
    cad::shutdownHost();
}

}  // namespace
