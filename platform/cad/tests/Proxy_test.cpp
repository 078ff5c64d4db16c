// Proxy graphics: a plug-in's entity saved with its picture, the picture
// read by ezdxf's proxy-graphic reader, and drawn by the host from the
// drawing once the plug-in is gone.
#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/files.h"

namespace {

using namespace cad;
using cadtest::hostPath;
using cadtest::winPath;

// A plug-in's entity that draws a line, an arc, a circle, a text, a filled
// triangle and a moved line, in colours and on a layer of its own.
class Repere : public Entity {
public:
    static const ClassInfo* s_desc;
    static Object* make() { return new Repere(); }
    const ClassInfo* isA() const override { return s_desc; }
    bool worldDraw(DrawContext* ctx) const override
    {
        SubEntityTraits& t = ctx->subEntityTraits();
        WorldGeometry& g = ctx->geometry();
        t.setColor(1);
        const Point3 line[2] = {{0, 0, 0}, {10, 0, 0}};
        g.polyline(2, line);
        g.circularArc({5, 5, 0}, 2, kZAxis, kXAxis, kPi / 2);
        t.setColor(5);
        t.setLayer(marks);
        g.circle({20, 20, 0}, 3, kZAxis);
        g.text({0, -5, 0}, kZAxis, kXAxis, 2.5, 1, 0, u"Repère");
        t.setColor(3);
        t.setFillType(FillType::Always);
        const Point3 tri[3] = {{0, 10, 0}, {4, 10, 0}, {2, 13, 0}};
        g.polygon(3, tri);
        t.setFillType(FillType::Never);
        g.pushModelTransform(Matrix3d::translation({30, 0, 0}));
        g.polyline(2, line);
        g.popModelTransform();
        return true;
    }
    ErrorStatus dxfOutFields(DxfFiler* f) const override
    {
        Entity::dxfOutFields(f);
        f->writeString(100, u"TestRepere");
        f->writeInt16(70, 7);
        return eOk;
    }
    ErrorStatus dxfInFields(DxfFiler* f) override
    {
        Entity::dxfInFields(f);
        f->atSubclassData(u"TestRepere");
        Group g;
        while (f->readItem(g) == eOk) {}
        return eOk;
    }
    ObjectId marks;
};
const ClassInfo* Repere::s_desc = nullptr;

std::vector<std::string> entityLines(const std::string& summary)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from < summary.size()) {
        size_t to = summary.find('\n', from);
        if (to == std::string::npos) to = summary.size();
        const std::string l = summary.substr(from, to - from);
        if (l.rfind("g ", 0) == 0) out.push_back(l);
        from = to + 1;
    }
    return out;
}

std::string svgSummary(const std::string& name)
{
    EXPECT_EQ(writeViewSvg(winPath(name)), RTNORM);
    int status = 0;
    const std::string s = cadtest::python("svg_summary.py", {hostPath(name)}, &status);
    EXPECT_EQ(status, 0) << s;
    return s;
}

TEST(CadProxy, PictureWrittenReadByEzdxfAndDrawnWithoutThePlugIn)
{
    sys::createDirectories(winPath(""));
    Repere::s_desc = registerClass("TestRepere", "AcDbEntity", "TESTREPERE", "Essais", 1, &Repere::make);
    ASSERT_TRUE(Repere::s_desc);
    newDocument();
    Database* db = workingDatabase();
    ObjectId marks;
    {
        ObjectPtr<SymbolTable> layers(db->layerTableId(), OpenMode::Write);
        auto* l = new LayerTableRecord();
        l->setName(u"MARQUES");
        layers->add(marks, l);
    }
    auto* r = new Repere();
    r->marks = marks;
    ASSERT_TRUE(cadtest::append(db, r));
    ViewState v = currentView();
    v.center = {20, 5, 0};
    v.height = 60;
    setCurrentView(v);
    const std::vector<std::string> withPlugIn = entityLines(svgSummary("avec.svg"));
    ASSERT_EQ(withPlugIn.size(), 1u);

    for (const char* version : {"2013", "2010"}) {
        const std::string file = std::string("repere") + version + ".dxf";
        SaveOptions o;
        o.version = version[3] == '3' ? DxfVersion::R2013 : DxfVersion::R2010;
        ASSERT_EQ(db->saveAs(winPath(file), o), eOk);
        int status = 0;
        const std::string out = cadtest::python("proxy_check.py", {hostPath(file), "TESTREPERE"}, &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("entites 1"), std::string::npos) << out;
        EXPECT_NE(out.find("POLYLINE 0 1 (0.0000,0.0000,0.0000) (10.0000,0.0000,0.0000)"), std::string::npos) << out;
        EXPECT_NE(out.find("ARC 0 1 (5.0000,5.0000,0.0000) 2.0000 0.0000 90.0000"), std::string::npos) << out;
        EXPECT_NE(out.find("CIRCLE MARQUES 5 (20.0000,20.0000,0.0000) 3.0000"), std::string::npos) << out;
        EXPECT_NE(out.find("TEXT MARQUES 5 (0.0000,-5.0000,0.0000) 2.5000 0.0000 Rep\xC3\xA8re"), std::string::npos) << out;  // UTF-8
        EXPECT_NE(out.find("HATCH MARQUES 3 (0.0000,10.0000) (4.0000,10.0000) (2.0000,13.0000)"), std::string::npos) << out;
        EXPECT_NE(out.find("POLYLINE MARQUES 3 (30.0000,0.0000,0.0000) (40.0000,0.0000,0.0000)"), std::string::npos) << out;
    }

    // Without the plug-in the entity is a proxy that shows the same picture.
    ASSERT_TRUE(unregisterClass("TestRepere"));
    Document* doc = openDocument(winPath("repere2013.dxf"));
    ASSERT_TRUE(doc);
    db = doc->database();
    {
        ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::Read);
        ASSERT_EQ(ms->entityIds().size(), 1u);
        ObjectPtr<ProxyEntity> p(ms->entityIds()[0], OpenMode::Read);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->originalDxfName(), "TESTREPERE");
    }
    setCurrentView(v);
    EXPECT_EQ(entityLines(svgSummary("sans.svg")), withPlugIn);
    // Saved again without it, the picture is kept as it was.
    ASSERT_EQ(db->saveAs(winPath("encore.dxf")), eOk);
    std::string a, b;
    ASSERT_TRUE(sys::readFile(winPath("repere2013.dxf"), a));
    ASSERT_TRUE(sys::readFile(winPath("encore.dxf"), b));
    // The 310 groups of a file, in order.
    auto chunks = [](const std::string& s) {
        std::vector<std::string> lines;
        size_t from = 0;
        while (from < s.size()) {
            size_t to = s.find('\n', from);
            if (to == std::string::npos) to = s.size();
            std::string l = s.substr(from, to - from);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            l.erase(0, l.find_first_not_of(' '));
            lines.push_back(l);
            from = to + 1;
        }
        std::string out;
        for (size_t k = 0; k + 1 < lines.size(); k += 2)
            if (lines[k] == "310") out += lines[k + 1] + "|";
        return out;
    };
    EXPECT_FALSE(chunks(a).empty());
    EXPECT_EQ(chunks(a), chunks(b));
    // PROXYSHOW 0 hides it.
    ASSERT_TRUE(setVarInt(u"PROXYSHOW", 0));
    const std::vector<std::string> hidden = entityLines(svgSummary("cache.svg"));
    EXPECT_TRUE(hidden.empty() || hidden[0].find(" 0 ") != std::string::npos) << hidden[0];
    shutdownHost();
}

TEST(CadProxy, GarbledPictureDrawsWhatDecodesAndNothingBreaks)
{
    sys::createDirectories(winPath(""));
    // A proxy whose picture is cut short, or lies about its sizes.
    for (const char* hex : {"1000000001000000", "30000000010000002800000006000000FFFFFFFF",
                            "20000000010000001800000002000000000000000000F03F0000"}) {
        std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nINCONNU\n5\n2A\n100\nAcDbEntity\n8\n0\n92\n8\n310\n" +
                          std::string(hex) + "\n100\nAcDbInconnu\n70\n1\n0\nENDSEC\n0\nEOF\n";
        ASSERT_TRUE(sys::replaceFile(winPath("abime.dxf"), dxf));
        Document* doc = openDocument(winPath("abime.dxf"));
        ASSERT_TRUE(doc);
        std::string svg;
        EXPECT_TRUE(viewSvg(svg));
        closeDocument(doc);
    }
    shutdownHost();
}

}  // namespace
