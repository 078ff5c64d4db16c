// Feature lines made from curves by AECCCREATEFEATURELINES, their grips
// and segments, and their round trip through DXF, read by ezdxf as their
// own class.
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/FeatureLine.h"
#include "platform/cad/tests/ConsoleRun.h"
#include "platform/cad/tests/Fixture.h"

using cadtest::console;
using cadtest::ConsoleRun;
using tavik::test::rootPath;

TEST(CadFeatureLines, MadeFromCurvesAndReadByEzdxf)
{
    const std::string out = rootPath() + "/fl.dxf", again = rootPath() + "/fl2.dxf";
    // A polyline with an arc turning left then one turning right, a 3D
    // polyline with elevations, a closed polyline, an arc, a circle.
    ConsoleRun r = console(
        "(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"TN\") (100 . \"AcDbPolyline\") (90 . 4) (70 . 0)"
        " (10 0.0 0.0) (42 . 0.5) (10 10.0 0.0) (42 . -0.25) (10 20.0 0.0) (10 20.0 10.0)))\n"
        "(setq a (entlast))\n"
        "(entmake '((0 . \"POLYLINE\") (10 0.0 0.0 0.0) (70 . 8)))"
        "(entmake '((0 . \"VERTEX\") (10 0.0 0.0 1.0) (70 . 32)))(entmake '((0 . \"VERTEX\") (10 5.0 0.0 2.5) (70 . 32)))"
        "(entmake '((0 . \"VERTEX\") (10 5.0 5.0 3.0) (70 . 32)))(entmake '((0 . \"SEQEND\")))\n"
        "(setq b (entlast))\n"
        "(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (100 . \"AcDbPolyline\") (90 . 3) (70 . 1)"
        " (10 0.0 0.0) (10 4.0 0.0) (10 4.0 3.0)))\n"
        "(setq c (entlast))\n"
        "(entmake '((0 . \"ARC\") (10 0.0 0.0 0.0) (40 . 2.0) (50 . 0.0) (51 . 1.5707963267948966)))\n"
        "(setq d (entlast))\n"
        "(entmake '((0 . \"CIRCLE\") (10 0.0 0.0 0.0) (40 . 1.0)))\n"
        "(command \"_AECCCREATEFEATURELINES\" a b c d (entlast) \"\")\n"
        "(princ (list \"N\" (cdr (assoc 0 (entget (entlast))))))\n",
        {"-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("5 ligne(s)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(N AECC_FEATURE_LINE)"), std::string::npos) << r.out;
    int status = 0;
    const std::string seen = cadtest::python("feature_line_check.py", {out}, &status);
    ASSERT_EQ(status, 0) << seen;
    const char* const expected[] = {
        "audit errors=0",
        "CLASS AeccDbFeatureLine",
        "AECC_FEATURE_LINE TN closed=0 (0,0,0) b=0.5 (10,0,0) b=-0.25 (20,0,0) b=0 (20,10,0) b=0\n",
        "AECC_FEATURE_LINE 0 closed=0 (0,0,1) b=0 (5,0,2.5) b=0 (5,5,3) b=0\n",
        "AECC_FEATURE_LINE 0 closed=1 (0,0,0) b=0 (4,0,0) b=0 (4,3,0) b=0\n",
        "AECC_FEATURE_LINE 0 closed=0 (2,0,0) b=0.414213562 (0,2,0) b=0\n",
        "AECC_FEATURE_LINE 0 closed=1 (1,0,0) b=1 (-1,0,0) b=1\n",
    };
    for (const char* e : expected) EXPECT_NE(seen.find(e), std::string::npos) << e << "\n" << seen;
    // Read back by the host as feature lines, written again the same.
    r = console("(princ (list \"B\" (cdr (assoc 0 (entget (entlast))))))\n", {"-i", out, "-o", again});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(B AECC_FEATURE_LINE)"), std::string::npos) << r.out;
    EXPECT_EQ(cadtest::python("feature_line_check.py", {again}, &status), seen);
}

TEST(CadFeatureLines, GripsSegmentsAndElevations)
{
    cad::Database db;
    auto* fl = new cad::FeatureLine();
    fl->addVertex({0, 0, 10}, 1);  // a half circle to (10, 0)
    fl->addVertex({10, 0, 12});
    fl->addVertex({10, 10, 11});
    const cad::ObjectId id = cadtest::append(&db, fl);
    cad::ObjectPtr<cad::FeatureLine> f(id, cad::OpenMode::Write);
    ASSERT_TRUE(f);
    std::vector<cad::Point3> grips;
    f->getGripPoints(grips);
    ASSERT_EQ(grips.size(), 3u);
    EXPECT_EQ(grips[1].z, 12);
    EXPECT_EQ(f->setElevationAt(2, 14), cad::eOk);
    EXPECT_EQ(f->elevationAt(2), 14);
    EXPECT_EQ(f->setElevationAt(3, 1), cad::eInvalidIndex);
    // The half circle bulges to the right of travel (below y = 0).
    cad::Extents3d ext;
    ASSERT_EQ(f->getGeomExtents(ext), cad::eOk);
    EXPECT_NEAR(ext.min.y, -5, 1e-9);
    EXPECT_NEAR(ext.max.x, 10, 1e-9);
    // A plan rotation keeps the arc; a tilt is refused.
    EXPECT_EQ(f->transformBy(cad::Matrix3d::rotation(cad::kPi / 2, {0, 0, 1}, {0, 0, 0})), cad::eOk);
    EXPECT_NEAR(f->vertexAt(1).y, 10, 1e-9);
    EXPECT_EQ(f->transformBy(cad::Matrix3d::rotation(0.3, {1, 0, 0}, {0, 0, 0})), cad::eNotApplicable);
}
