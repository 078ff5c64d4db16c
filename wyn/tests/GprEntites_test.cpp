// The entity renderer's output families in a drawing saved by cadconsole,
// read back and audited by python3-ezdxf.
#include <string>

#include <gtest/gtest.h>

#include "testsupport/child.h"

TEST(GprEntites, DrawingAuditedByEzdxf)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/gpr.dxf";
    tavik::test::writeHostFile(racine + "/gpr.scr", "(tstgpr)\nSAVEAS\n2000\nZ:" + dxf + "\n");
    int rc = -1;
    const std::string out =
        tavik::test::runProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-s", racine + "/gpr.scr"}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("GPR 8"), std::string::npos) << out;
    int prc = -1;
    const std::string lu = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/gpr_ezdxf.py", dxf}, &prc);
    ASSERT_EQ(prc, 0) << lu;
    const char* const attendus[] = {
        // Widths and the arc's bulge tan(90°/4); linetype generation on.
        "LWPOLYLINE CARTO 3 | 0 1 0 0 0.5 0.5 0 10 0 0.5 0.5 0.4142135624 10 10 0.5 0.5 0",
        "POLYLINE CARTO 3 | 3d 0 20 1 5 20 2 10 25 3",
        // The band of width 1: left then right outline, 2 rows of 3.
        "POLYLINE CARTO 3 | mesh 2 3 0 40.5 0 10 40.5 0 20 40.5 0 0 39.5 0 10 39.5 0 20 39.5 0",
        "CIRCLE CARTO 3 | 50 50 0 2",
        "LWPOLYLINE CARTO 3 | 1 0 57 50 0.4 0.4 1 63 50 0.4 0.4 1",
        "INSERT CARTO 3 | ARBRE 70 50 0 28.64788976 2 2",
        "TEXT CARTO 3 | BORNE Standard 2.5 0.8 80 50 0",
        "MTEXT CARTO 3 | MULTI 2 90 50 0",
        "AUDIT 0 0",
    };
    for (const char* a : attendus) EXPECT_NE(lu.find(a), std::string::npos) << a << "\n" << lu;
}
