// Hatch patterns and hatching: every pattern of the library clipped by a
// square with nested islands under each style, against shapely (the file
// read by ezdxf's own reader); user, custom and unknown patterns; loops of
// boundary objects that bring the hatch along when they move; the hatch
// as ezdxf reads it back.
#include <charconv>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Hatching.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace {

using cad::Point3;
using cadtest::hostPath;
using cadtest::winPath;

std::u16string captured;

void captureCommandLine()
{
    cad::setOutputSink([](std::u16string_view t) { captured += t; });
    sys::createDirectories(winPath(""));
}

// The outer square, an island and an island inside it.
const std::vector<std::vector<Point3>> kLoops = {
    {{0.13, 0.07, 0}, {20.13, 0.07, 0}, {20.13, 20.07, 0}, {0.13, 20.07, 0}},
    {{4.31, 3.77, 0}, {15.02, 4.93, 0}, {16.71, 11.38, 0}, {12.44, 17.16, 0}, {5.09, 15.83, 0}, {3.28, 9.61, 0}},
    {{7.93, 7.41, 0}, {12.68, 8.27, 0}, {11.87, 12.94, 0}, {8.46, 13.21, 0}, {6.72, 10.35, 0}},
};

// Shortest text that reads back to the same double (C rules, whatever the locale).
std::string num(double v)
{
    char b[40];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

TEST(CadHatch, EveryPatternUnderEveryStyleIsShapelysClip)
{
    captureCommandLine();
    cadtest::installSamples({"acad.pat"});
    const std::vector<std::u16string> names = cad::standardPatternNames();
    ASSERT_GE(names.size(), 20u);
    const double angle = 17, scale = 0.37;
    std::string out = "A " + num(angle) + " " + num(scale) + "\n";
    for (const auto& l : kLoops) {
        out += "L";
        for (const Point3& p : l) out += " " + num(p.x) + " " + num(p.y);
        out += "\n";
    }
    size_t cases = 0;
    for (const std::u16string& name : names) {
        if (name == u"SOLID") continue;
        for (int style = 0; style < 3; ++style) {
            cad::Hatch h;
            h.setPatternAngle(angle * cad::kPi / 180);
            h.setPatternScale(scale);
            ASSERT_EQ(h.setPattern(1, name), cad::eOk) << sys::fromUtf16(name);
            h.setHatchStyle(style);
            for (size_t k = 0; k < kLoops.size(); ++k) ASSERT_EQ(h.appendLoop(k ? 0 : 1, kLoops[k], {}), cad::eOk);
            std::vector<cad::Hatch::Stroke> strokes;
            ASSERT_EQ(h.getHatchLines(strokes), cad::eOk);
            out += "P " + sys::fromUtf16(name) + " " + std::to_string(style) + "\n";
            for (const auto& s : strokes)
                out += s.dot ? "D " + num(s.a.x) + " " + num(s.a.y) + "\n"
                             : "S " + num(s.a.x) + " " + num(s.a.y) + " " + num(s.b.x) + " " + num(s.b.y) + "\n";
            ++cases;
        }
    }
    ASSERT_TRUE(sys::replaceFile(winPath("traits.txt"), out));
    int status = 0;
    const std::string report = cadtest::python(
        "hatch_check.py", {std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/acad.pat", hostPath("traits.txt")}, &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("ok " + std::to_string(cases)), std::string::npos) << report;
}

TEST(CadHatch, UserCustomUnknownAndBadPatterns)
{
    captureCommandLine();
    cadtest::installSamples({"acad.pat"});
    // A user pattern: one family at the angle, crossed when doubled.
    cad::Hatch u;
    u.setPatternAngle(cad::kPi / 6);
    u.setPatternSpace(2.5);
    u.setPatternDouble(true);
    ASSERT_EQ(u.setPattern(0, u"_USER"), cad::eOk);
    ASSERT_EQ(u.patternLines().size(), 2u);
    EXPECT_NEAR(u.patternLines()[1].angle, cad::kPi / 6 + cad::kPi / 2, 1e-12);
    EXPECT_NEAR(std::hypot(u.patternLines()[0].offset.x, u.patternLines()[0].offset.y), 2.5, 1e-12);

    // A custom pattern from its own file, scaled and turned.
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\MONMOTIF.pat", "; mon motif\r\n*MONMOTIF, essai\r\n90, 1,2, 0.5,4, 2,-1\r\n"));
    cad::Hatch c;
    c.setPatternScale(2);
    ASSERT_EQ(c.setPattern(2, u"MONMOTIF"), cad::eOk);
    ASSERT_EQ(c.patternLines().size(), 1u);
    const auto& l = c.patternLines()[0];
    EXPECT_NEAR(l.angle, cad::kPi / 2, 1e-12);
    EXPECT_NEAR(l.base.x, 2, 1e-12);
    EXPECT_NEAR(l.base.y, 4, 1e-12);
    // The offset (0.5 along, 4 across) turned with the line, then scaled.
    EXPECT_NEAR(l.offset.x, -8, 1e-12);
    EXPECT_NEAR(l.offset.y, 1, 1e-12);
    EXPECT_EQ(l.dashes, (std::vector<double>{4, -2}));

    // Unknown names: the status and one line; nothing drawn.
    captured.clear();
    cad::Hatch x;
    EXPECT_EQ(x.setPattern(1, u"INCONNU"), cad::eInvalidInput);
    EXPECT_NE(captured.find(u"Motif de hachures inconnu : INCONNU"), std::u16string::npos);
    EXPECT_TRUE(x.patternLines().empty());
    EXPECT_EQ(x.setPattern(2, u"..\\AILLEURS"), cad::eInvalidInput);

    // A file that does not parse says where.
    std::vector<cad::HatchPatternDef> defs;
    std::string why;
    EXPECT_EQ(cad::parsePatterns("*A, a\n0,0,0,0,1\n0,0,zéro,0,1\n", defs, &why), cad::eInvalidInput);
    EXPECT_EQ(why.rfind("ligne 3 : ", 0), 0u) << why;
    EXPECT_EQ(cad::parsePatterns("0,0,0,0,1\n", defs, &why), cad::eInvalidInput);
    EXPECT_EQ(cad::parsePatterns("*A\n0,0,0\n", defs, &why), cad::eInvalidInput);
    EXPECT_TRUE(defs.empty());
}

TEST(CadHatch, FarTooFinePatternGivesNothing)
{
    cad::Hatch h;
    h.setPatternSpace(1e-9);
    ASSERT_EQ(h.setPattern(0, u"_USER"), cad::eOk);
    ASSERT_EQ(h.appendLoop(1, kLoops[0], {}), cad::eOk);
    std::vector<cad::Hatch::Stroke> strokes;
    EXPECT_EQ(h.getHatchLines(strokes), cad::eInvalidInput);
    EXPECT_TRUE(strokes.empty());
}

cad::ObjectId square(cad::Database* db, double x, double y, double side)
{
    auto* pl = new cad::LwPolyline();
    pl->addVertexAt(0, x, y);
    pl->addVertexAt(1, x + side, y);
    pl->addVertexAt(2, x + side, y + side);
    pl->addVertexAt(3, x, y + side);
    pl->setClosed(true);
    return cadtest::append(db, pl);
}

template <class T>
void moveBy(cad::ObjectId id, const cad::Vector3& v)
{
    cad::ObjectPtr<T> e(id, cad::OpenMode::Write);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->transformBy(cad::Matrix3d::translation(v)), cad::eOk);
}

TEST(CadHatch, AssociativeHatchFollowsItsBoundaryAndEzdxfReadsIt)
{
    captureCommandLine();
    cadtest::installSamples({"acad.pat"});
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    const cad::ObjectId outer = square(db, 0, 0, 10);
    const cad::ObjectId hole = cadtest::append(db, new cad::Circle({5, 5, 0}, cad::kZAxis, 2));
    // Lines and an arc joined end to end (one of them backwards) make a loop too.
    const cad::ObjectId l1 = cadtest::append(db, new cad::Line({20, 0, 0}, {30, 0, 0}));
    const cad::ObjectId l2 = cadtest::append(db, new cad::Line({20, 10, 0}, {20, 0, 0}));
    const cad::ObjectId a = cadtest::append(db, new cad::Arc({30, 5, 0}, cad::kZAxis, 5, -cad::kPi / 2, cad::kPi / 2));
    const cad::ObjectId l3 = cadtest::append(db, new cad::Line({30, 10, 0}, {20, 10, 0}));

    auto* h = new cad::Hatch();
    h->setAssociative(true);
    h->setPatternScale(0.5);
    ASSERT_EQ(h->setPattern(1, u"ANSI31"), cad::eOk);
    ASSERT_EQ(h->appendLoop(1, std::vector<cad::ObjectId>{outer}), cad::eOk);
    ASSERT_EQ(h->appendLoop(0, std::vector<cad::ObjectId>{hole}), cad::eOk);
    ASSERT_EQ(h->appendLoop(1, std::vector<cad::ObjectId>{l1, a, l3, l2}), cad::eOk);
    // Pieces that do not close are refused.
    EXPECT_EQ(h->appendLoop(1, std::vector<cad::ObjectId>{l1, l3}), cad::eInvalidInput);
    ASSERT_EQ(h->numLoops(), 3);
    ASSERT_EQ(h->evaluateHatch(), cad::eOk);
    const cad::ObjectId hid = cadtest::append(db, h);
    for (cad::ObjectId id : {outer, hole, l1, l2, a, l3}) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        e->addPersistentReactor(hid);
    }
    double area = 0;
    {
        cad::ObjectPtr<cad::Hatch> r(hid, cad::OpenMode::Read);
        ASSERT_EQ(r->getArea(area), cad::eOk);
    }
    EXPECT_NEAR(area, 100 - cad::kPi * 4 + 100 + cad::kPi * 25 / 2, 0.05);

    moveBy<cad::LwPolyline>(outer, {5, 3, 0});
    moveBy<cad::Circle>(hole, {6, 4, 0});
    {
        cad::ObjectPtr<cad::Hatch> r(hid, cad::OpenMode::Read);
        const auto& v = r->loops()[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        EXPECT_NEAR(v[0].x, 5, 1e-12);
        EXPECT_NEAR(v[0].y, 3, 1e-12);
        EXPECT_NEAR(v[2].x, 15, 1e-12);
        EXPECT_NEAR(v[2].y, 13, 1e-12);
        std::vector<cad::Hatch::Stroke> strokes;
        ASSERT_EQ(r->getHatchLines(strokes), cad::eOk);
        ASSERT_FALSE(strokes.empty());
        for (const auto& s : strokes) {
            // Inside the moved square (or the other loop), outside the moved hole.
            const bool left = s.a.x < 17;
            if (left) {
                EXPECT_GE(std::min(s.a.x, s.b.x), 5 - 1e-9);
                EXPECT_LE(std::max(s.a.y, s.b.y), 13 + 1e-9);
                const cad::Point3 m{(s.a.x + s.b.x) / 2, (s.a.y + s.b.y) / 2, 0};
                EXPECT_GT(m.distanceTo({11, 9, 0}), 2 - 1e-6);
            }
        }
    }
    // An erased boundary leaves its loop and leads it no more.
    {
        cad::ObjectPtr<cad::Entity> e(hole, cad::OpenMode::Write);
        ASSERT_EQ(e->erase(), cad::eOk);
    }
    {
        cad::ObjectPtr<cad::Hatch> r(hid, cad::OpenMode::Read);
        EXPECT_TRUE(r->loops()[1].sources.empty());
        EXPECT_EQ(r->loops()[1].vertices.size(), 2u);
        EXPECT_EQ(r->getAssocObjIds().size(), 5u);
    }
    ASSERT_EQ(db->saveAs(winPath("hachure.dxf")), cad::eOk);
    int status = 0;
    const std::string report = cadtest::python(
        "hatch_dxf.py", {hostPath("hachure.dxf"), std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/acad.pat"}, &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("ok"), std::string::npos) << report;
    cad::shutdownHost();
}

}  // namespace
