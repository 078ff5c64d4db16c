// The plug-in in the console host: the abort keys during a long treatment,
// and a BASIC turn whose RETACAD status becomes the LISP function's result.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "platform/cad/Object.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

namespace {

std::string console(const std::string& script)
{
    const std::string path = tavik::test::rootPath() + "/test.scr";
    tavik::test::writeHostFile(path, script);
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole({"-s", path, "-k", "-l", WYN_TESTPLUGIN}, in, out, err);
    return out.str() + err.str();
}

TEST(Console, AbortKeysEndALongTreatmentWithMinus999)
{
    const std::string out = console("(tstattend)\n(tstattend)\n");
    SCOPED_TRACE(out);
    const size_t arret = out.find("********** Arret Utilisateur CTRL+BREAK **********");
    ASSERT_NE(arret, std::string::npos);
    EXPECT_NE(out.find("-999", arret), std::string::npos);
    // The next call works, and is stopped the same way.
    EXPECT_NE(out.find("********** Arret Utilisateur CTRL+BREAK **********", arret + 1), std::string::npos);
    EXPECT_EQ(out.find("FIN NON ATTEINTE"), std::string::npos);
}

TEST(Console, BasicTurnEndsWithRetacadStatus)
{
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    ASSERT_TRUE(sys::replaceFile("C:\\T\\tour.bas", "RIEN 3\nRETACAD 4321\n"));
    ASSERT_EQ(sets_ini("tavik", "BASIC2C", "L", "cmd_b2c", "ACAD.exe C:\\T\\tour.bas -o C:\\T\\tour.txt"), 1);
    const std::string out = console("(setq r (tstb2c))\n(princ r)\n");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("4321"), std::string::npos);
}

TEST(Console, PolylineClassHeldByAnotherRefusesTheStart)
{
    ASSERT_NE(cad::registerClass("tavik_poly", "AcDbCurve", "AUTREPOLY", "autre", 0,
                                 [] { return static_cast<cad::Object*>(nullptr); }),
              nullptr);
    const std::string out = console("(princ \"SUITE\")\n");
    cad::unregisterClass("tavik_poly");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("Class mismatch"), std::string::npos);
    EXPECT_NE(out.find("a refus"), std::string::npos);
    // The host is not aborted: the console reports the module it could not load.
    EXPECT_NE(out.find("cadconsole: module non charg"), std::string::npos);
}

}  // namespace
