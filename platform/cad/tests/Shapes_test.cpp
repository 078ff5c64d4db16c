// Shape files and complex linetypes: the text form compiled into strokes,
// its faults reported by line, and linetypes carrying shapes and texts
// drawn along a line and kept through DXF.
#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Shapes.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/files.h"

namespace {

using namespace cad;
using cadtest::winPath;

// A square, then a shape holding more bytes than its header announces.
const char* kShapes =
    "; essais\n"
    "*1,5,CARRE\n"
    "014,010,01C,018,0\n"
    "\n"
    "*2,4,GRAND\n"
    "4,2,7,1,0\n"
    ;

TEST(CadShapes, CompilesVectorsSubShapesArcsAndPenMoves)
{
    const std::string text =
        "*1,5,CARRE\n014,010,01C,018,0\n"
        "*2,5,GRAND\n4,2,7,1,0\n"
        "*3,9,ARC\n2,8,(3,0),1,10,(2,012),0\n"
        "*4,6,HAUT\n14,8,(0,5),020,0\n";
    std::vector<ShapeDef> shapes;
    std::string why;
    ASSERT_EQ(compileShapes(text, shapes, &why), eOk) << why;
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].name, u"CARRE");
    ASSERT_EQ(shapes[0].strokes.size(), 1u);
    const std::vector<Point3> square = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(shapes[0].strokes[0].size(), square.size());
    for (size_t k = 0; k < square.size(); ++k) EXPECT_LT(shapes[0].strokes[0][k].distanceTo(square[k]), 1e-12) << k;
    // Twice the size through the sub-shape.
    ASSERT_EQ(shapes[1].strokes.size(), 1u);
    EXPECT_LT(shapes[1].strokes[0][2].distanceTo({2, 2, 0}), 1e-12);
    // Pen up to (3, 0), then a quarter arc of radius 2 counter-clockwise from
    // octant 1 (45°) to octant 3 (135°): its centre is 2 back along 45°.
    ASSERT_EQ(shapes[2].strokes.size(), 1u);
    const auto& arc = shapes[2].strokes[0];
    const Point3 c{3 - 2 * std::cos(kPi / 4), -2 * std::sin(kPi / 4), 0};
    EXPECT_LT(arc.front().distanceTo({3, 0, 0}), 1e-12);
    for (const Point3& p : arc) EXPECT_NEAR(p.distanceTo(c), 2, 1e-12);
    EXPECT_LT(arc.back().distanceTo({c.x + 2 * std::cos(3 * kPi / 4), c.y + 2 * std::sin(3 * kPi / 4), 0}), 1e-12);
    // The move after 14 is for vertical text only: skipped.
    ASSERT_EQ(shapes[3].strokes.size(), 1u);
    EXPECT_LT(shapes[3].strokes[0].back().distanceTo({2, 0, 0}), 1e-12);
}

TEST(CadShapes, FaultsAreReportedWithTheirLine)
{
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {kShapes, "ligne 6 : plus d'octets"},
        {"*1,3,A\n010,010\n", "forme incomplète à la fin"},
        {"010,0\n", "ligne 1 : octets hors d'une forme"},
        {"*1,2,A\n010,0G\n", "ligne 2 : octet attendu : \"0G\""},
        {"*1,2,A\n010,300\n", "ligne 2 : octet attendu"},
        {"*X,2,A\n", "ligne 1 : en-tête attendu"},
        {"*1,2,A\n010,010\n", "ne finit pas par 0"},
        {"*1,3,A\n010,\n*2,1,B\n0\n", "ligne 3 : forme précédente incomplète"},
    };
    for (const auto& c : cases) {
        std::vector<ShapeDef> shapes;
        std::string why;
        EXPECT_EQ(compileShapes(c.text, shapes, &why), eInvalidInput) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " -> " << why;
        EXPECT_TRUE(shapes.empty());
    }
    // Shapes that loop on themselves or draw without end stop.
    std::vector<ShapeDef> shapes;
    ASSERT_EQ(compileShapes("*1,3,BOUCLE\n7,1,0\n*2,7,LOIN\n9,127,127,127,127,0,0\n", shapes), eOk);
    EXPECT_TRUE(shapes[0].strokes.empty());
}

// Number of elements of an entity's group in the view's SVG, and the text.
size_t elementsOf(const std::string& svg, const std::string& type, std::string* texts = nullptr)
{
    const size_t g = svg.find("data-type=\"" + type + "\"");
    if (g == std::string::npos) return 0;
    const size_t end = svg.find("</g>", g);
    size_t n = 0;
    for (size_t at = svg.find('<', g + 1); at < end; at = svg.find('<', at + 1)) {
        if (svg.compare(at, 5, "<path") == 0 || svg.compare(at, 5, "<text") == 0) ++n;
        if (texts && svg.compare(at, 5, "<text") == 0) {
            const size_t from = svg.find('>', at) + 1;
            *texts += svg.substr(from, svg.find('<', from) - from) + "|";
        }
    }
    return n;
}

TEST(CadShapes, ComplexLinetypeDrawsItsShapesAndTextsAndKeepsThemInDxf)
{
    sys::createDirectories(winPath(""));
    cadtest::installSamples({});
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\carres.shp", "*1,5,CARRE\n014,010,01C,018,0\n"));
    newDocument();
    Database* db = workingDatabase();
    ObjectId shapeStyle, textStyle, ltShape, ltText;
    {
        ObjectPtr<SymbolTable> styles(db->textStyleTableId(), OpenMode::Write);
        auto* s = new TextStyleTableRecord();
        s->setName(u"CARRES");
        s->setFileName(u"carres.shx");
        s->setIsShapeFile(true);
        ASSERT_EQ(styles->add(shapeStyle, s), eOk);
        auto* t = new TextStyleTableRecord();
        t->setName(u"LIGNE");
        t->setFileName(u"txt");
        ASSERT_EQ(styles->add(textStyle, t), eOk);
    }
    {
        ObjectPtr<SymbolTable> lts(db->linetypeTableId(), OpenMode::Write);
        LinetypeTableRecord::Dash dash, withShape, withText;
        dash.length = 0.5;
        withShape.length = -0.5;
        withShape.complex = 4;
        withShape.shapeNumber = 1;
        withShape.style = shapeStyle.stub();
        withShape.scale = 0.1;
        withText = withShape;
        withText.length = -2;
        withText.complex = 2;
        withText.shapeNumber = 0;
        withText.style = textStyle.stub();
        withText.text = u"EAU";
        auto* a = new LinetypeTableRecord();
        a->setName(u"CARRES");
        a->setPatternLength(1);
        a->setDashes({dash, withShape});
        ASSERT_EQ(lts->add(ltShape, a), eOk);
        auto* b = new LinetypeTableRecord();
        b->setName(u"EAU");
        b->setPatternLength(2.5);
        b->setDashes({dash, withText});
        ASSERT_EQ(lts->add(ltText, b), eOk);
    }
    auto* l = new Line({0, 0, 0}, {10, 0, 0});
    l->setLinetype(ltShape);
    ASSERT_TRUE(cadtest::append(db, l));
    ViewState v = currentView();
    v.center = {5, 0, 0};
    v.height = 12;
    setCurrentView(v);
    std::string svg;
    ASSERT_TRUE(viewSvg(svg));
    // The line and one square after each of its ten dashes.
    EXPECT_EQ(elementsOf(svg, "LINE"), 11u);

    {
        ObjectPtr<Line> line(l->objectId(), OpenMode::Write);
        line->setLinetype(ltText);
    }
    ASSERT_TRUE(viewSvg(svg));
    std::string texts;
    EXPECT_EQ(elementsOf(svg, "LINE", &texts), 5u);  // the line and four texts
    EXPECT_EQ(texts, "EAU|EAU|EAU|EAU|");

    // Kept through DXF: the records read back as they were written.
    const std::string before = cadtest::dump(ObjectPtr<LinetypeTableRecord>(ltShape, OpenMode::Read).get()) +
                               cadtest::dump(ObjectPtr<LinetypeTableRecord>(ltText, OpenMode::Read).get());
    ASSERT_EQ(db->saveAs(winPath("lignes.dxf")), eOk);
    // ezdxf reads the same elements.
    int status = 0;
    const std::string read = cadtest::python("ltype_check.py", {cadtest::hostPath("lignes.dxf")}, &status);
    ASSERT_EQ(status, 0) << read;
    EXPECT_NE(read.find("CARRES 0.5/0 -0.5/4/shape1/carres.shx/0.1 pattern"), std::string::npos) << read;
    EXPECT_NE(read.find("EAU 0.5/0 -2/2/EAU/txt/0.1 pattern"), std::string::npos) << read;
    Document* doc = openDocument(winPath("lignes.dxf"));
    ASSERT_TRUE(doc);
    Database* back = doc->database();
    std::string after;
    for (const char16_t* name : {u"CARRES", u"EAU"}) {
        ObjectPtr<SymbolTable> lts(back->linetypeTableId(), OpenMode::Read);
        ObjectId id;
        ASSERT_EQ(lts->getAt(name, id), eOk);
        after += cadtest::dump(ObjectPtr<LinetypeTableRecord>(id, OpenMode::Read).get());
    }
    EXPECT_EQ(after, before);
    setCurrentView(v);
    ASSERT_TRUE(viewSvg(svg));
    EXPECT_EQ(elementsOf(svg, "LINE"), 5u);

    // A missing shape file draws the line alone.
    ASSERT_TRUE(sys::deleteFile("C:\\TAVIK_32\\carres.shp"));
    {
        ObjectPtr<BlockTableRecord> ms(back->modelSpaceId(), OpenMode::Read);
        ObjectPtr<Line> line(ms->entityIds().at(0), OpenMode::Write);
        ObjectPtr<SymbolTable> lts(back->linetypeTableId(), OpenMode::Read);
        ObjectId id;
        ASSERT_EQ(lts->getAt(u"CARRES", id), eOk);
        line->setLinetype(id);
    }
    ASSERT_TRUE(viewSvg(svg));
    EXPECT_EQ(elementsOf(svg, "LINE"), 1u);
    closeDocument(doc);
    shutdownHost();
}

}  // namespace
