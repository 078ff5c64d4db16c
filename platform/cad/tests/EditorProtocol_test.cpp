// The editor's finer protocol of the host's own entities: the LIST
// command, the LISP osnap through the marker of the picked primitive, the
// defaults of projected intersections and of the replacement for old
// files.
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Entities.h"
#include "platform/cad/tests/ConsoleRun.h"

using cadtest::console;

TEST(CadEditorProtocol, ListCommandPrintsTheHostsLines)
{
    const auto r = console(
        "(entmake '((0 . \"LINE\") (8 . \"CLOTURE\") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0)))\n"
        "(command \"_LIST\" (entlast) \"\")\n");
    EXPECT_NE(r.out.find("LINE    Calque: \"CLOTURE\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Espace: Espace objet"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Maintien = "), std::string::npos) << r.out;
}

TEST(CadEditorProtocol, OsnapAtAPoint)
{
    const auto r = console(
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0)))\n"
        "(print (osnap '(4.0 0.0 0.0) \"_mid\"))\n"
        "(print (osnap '(9.0 0.0 0.0) \"_end,_mid\"))\n"
        "(print (osnap '(50.0 50.0 0.0) \"_end\"))\n");
    EXPECT_NE(r.out.find("(5.0 0.0 0.0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(10.0 0.0 0.0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nil"), std::string::npos) << r.out;
}

TEST(CadEditorProtocol, DefaultsOfTheFinerForms)
{
    cad::Line a({0, 0, 0}, {10, 0, 0});
    cad::Line b({5, -5, 3}, {5, 5, 3});
    std::vector<cad::Point3> pts;
    EXPECT_EQ(a.intersectWith(&b, cad::Intersect::OnBothOperands, pts), cad::eOk);
    EXPECT_TRUE(pts.empty());
    // Seen from above they cross, on the plane given.
    EXPECT_EQ(a.intersectWithProjected(&b, cad::Intersect::OnBothOperands, {0, 0, 1}, {0, 0, 1}, pts, 0, 0),
              cad::eOk);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, 5, 1e-12);
    EXPECT_NEAR(pts[0].z, 1, 1e-12);
    cad::Entity* r = &a;
    cad::ObjectId id;
    bool echange = true;
    EXPECT_EQ(a.decomposeForSave(cad::DxfVersion::R12, r, id, echange), cad::eOk);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(a.subentPtr({}), nullptr);
    std::vector<cad::FullSubentPath> chemins;
    EXPECT_EQ(a.getSubentPathsAtGsMarker(cad::SubentType::Edge, 1, {}, {}, chemins), cad::eNotApplicable);
}
