// Link templates through the dbConnect objects a plug-in asks the
// application for, links of entities kept with them, and their round trip
// through DXF (read by ezdxf too).
#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Automation.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/LinkTemplates.h"
#include "platform/cad/tests/ComCalls.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/com/Variant.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace {

using com::Variant;
using cadtest::winPath;
using cadtest::obj;
using cadtest::statusOf;

// A template made as a plug-in makes it: key descriptions asked of the
// application, then added to the drawing's collection.
Variant addTemplate(com::Dispatch* app, com::Dispatch* templates, const char16_t* name, const char16_t* table,
                    const char16_t* key, int type, int size)
{
    Variant keys = com::call(app, u"GetInterfaceObject", {Variant(u"CAO.KeyDescriptions.16")});
    com::call(obj(keys), u"Add", {Variant(key), Variant(type), Variant(size), Variant(0)});
    return com::call(templates, u"Add",
                     {Variant(u"remembrement"), Variant(u""), Variant(u""), Variant(table), Variant(name), keys});
}

}  // namespace

TEST(CadLinkTemplates, MadeReplacedAndRefusedWhileLinksUseThem)
{
    cad::Document* doc = cad::newDocument();
    ASSERT_TRUE(doc);
    com::Ptr<com::Dispatch> app = cad::applicationObject();
    Variant dbc = com::call(app.get(), u"GetInterfaceObject", {Variant(u"CAO.DBConnect.16")});
    const std::u16string folder = com::get(obj(dbc), u"DataLinkFolder").str();
    EXPECT_FALSE(folder.empty());
    EXPECT_TRUE(sys::isDirectory(sys::fromUtf16(folder)));
    Variant templates = com::call(obj(dbc), u"GetLinkTemplates", {Variant()});
    EXPECT_EQ(statusOf([&] { com::call(obj(templates), u"Item", {Variant(u"PAPP")}); }), com::DISP_E_BADINDEX);

    Variant papp = addTemplate(app.get(), obj(templates), u"PAPP", u"PAPP_2006", u"Aindex", 3, 0);
    EXPECT_EQ(com::get(obj(papp), u"Table").str(), u"PAPP_2006");
    Variant again = com::call(obj(templates), u"Item", {Variant(u"papp")});
    EXPECT_EQ(com::get(obj(again), u"Name").str(), u"PAPP");
    EXPECT_EQ(com::get(obj(again), u"DataSource").str(), u"remembrement");
    Variant key = com::call(obj(com::get(obj(again), u"KeyDescriptions")), u"Item", {Variant(0)});
    EXPECT_EQ(com::get(obj(key), u"FieldName").str(), u"Aindex");
    EXPECT_EQ(com::get(obj(key), u"DataType").whole(), 3);
    EXPECT_EQ(com::get(obj(templates), u"Count").whole(), 1);
    // A second one of that name is refused; one without key columns too.
    EXPECT_EQ(statusOf([&] { addTemplate(app.get(), obj(templates), u"Papp", u"X", u"K", 1, 8); }), com::E_FAIL);
    Variant none = com::call(app.get(), u"GetInterfaceObject", {Variant(u"CAO.KeyDescriptions.16")});
    EXPECT_EQ(statusOf([&] {
                  com::call(obj(templates), u"Add", {Variant(u"r"), Variant(u""), Variant(u""), Variant(u"T"), Variant(u"N"), none});
              }),
              com::E_INVALIDARG);

    // A link holds the template: removal refused until the entity goes.
    cad::Database* db = doc->database();
    auto* line = new cad::Line({0, 0, 0}, {1, 0, 0});
    const cad::ObjectId id = cadtest::append(db, line);
    EXPECT_EQ(cad::addLink(id, u"PAPP", {u"12", u"13"}), cad::eInvalidInput);
    EXPECT_EQ(cad::addLink(id, u"AUTRE", {u"12"}), cad::eKeyNotFound);
    ASSERT_EQ(cad::addLink(id, u"PAPP", {u"12"}), cad::eOk);
    EXPECT_EQ(com::get(obj(papp), u"LinkCount").whole(), 1);
    EXPECT_EQ(statusOf([&] { com::call(obj(templates), u"Remove", {Variant(u"PAPP")}); }), com::E_FAIL);
    {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        ASSERT_TRUE(e);
        e->erase();
    }
    EXPECT_EQ(com::get(obj(papp), u"LinkCount").whole(), 0);
    com::call(obj(templates), u"Remove", {Variant(u"PAPP")});
    EXPECT_EQ(com::get(obj(templates), u"Count").whole(), 0);
    EXPECT_EQ(statusOf([&] { com::get(obj(papp), u"Table"); }), com::E_FAIL);
    EXPECT_EQ(statusOf([&] { com::call(obj(templates), u"Remove", {Variant(u"PAPP")}); }), com::DISP_E_BADINDEX);
    cad::closeDocument(doc);
}

TEST(CadLinkTemplates, TemplatesAndLinksRoundTripThroughDxf)
{
    cad::Database db;
    cad::LinkTemplate t;
    t.name = u"COMPTES";
    t.dataSource = u"remembrement";
    t.table = u"COMPTES";
    t.keys = {{u"CFolio", 1, 8, 0}};
    ASSERT_EQ(cad::addLinkTemplate(&db, t), cad::eOk);
    t.name = t.table = u"PARC";
    t.keys = {{u"Section", 1, 2, 0}, {u"Numero", 3, 0, 0}};
    ASSERT_EQ(cad::addLinkTemplate(&db, t), cad::eOk);
    const cad::ObjectId a = cadtest::append(&db, new cad::Line({0, 0, 0}, {1, 0, 0}));
    const cad::ObjectId b = cadtest::append(&db, new cad::Circle({5, 5, 0}, {0, 0, 1}, 2));
    ASSERT_EQ(cad::addLink(a, u"COMPTES", {u"F0012"}), cad::eOk);
    ASSERT_EQ(cad::addLink(a, u"PARC", {u"AB", u"127"}), cad::eOk);
    ASSERT_EQ(cad::addLink(b, u"PARC", {u"AC", u"4"}), cad::eOk);
    ASSERT_EQ(cad::addLink(b, u"parc", {u"AC", u"5"}), cad::eOk);
    sys::createDirectories(winPath(""));
    ASSERT_EQ(db.saveAs(winPath("links.dxf")), cad::eOk);

    int status = 0;
    const std::string seen =
        cadtest::python("entity_records_check.py", {cadtest::hostPath("links.dxf"), "TAVIK_LINK_TEMPLATES"}, &status);
    ASSERT_EQ(status, 0) << seen;
    const char* const expected[] = {
        "TABLE COMPTES\n  DEF 1=remembrement 2= 3= 4=COMPTES 6=CFolio 90=1 91=8 92=0\n  REC 330=LINE 1=F0012\n",
        "TABLE PARC\n  DEF 1=remembrement 2= 3= 4=PARC 6=Section 90=1 91=2 92=0 6=Numero 90=3 91=0 92=0\n"
        "  REC 330=LINE 1=AB 1=127\n  REC 330=CIRCLE 1=AC 1=4\n  REC 330=CIRCLE 1=AC 1=5\n",
        "audit errors=0",
    };
    for (const char* e : expected) EXPECT_NE(seen.find(e), std::string::npos) << e << "\n" << seen;

    cad::Database back(false);
    ASSERT_EQ(back.readDxf(winPath("links.dxf")), cad::eOk);
    EXPECT_EQ(cad::linkTemplateNames(&back), (std::vector<std::u16string>{u"COMPTES", u"PARC"}));
    cad::LinkTemplate r;
    ASSERT_EQ(cad::getLinkTemplate(&back, u"parc", r), cad::eOk);
    EXPECT_EQ(r.name, u"PARC");
    ASSERT_EQ(r.keys.size(), 2u);
    EXPECT_EQ(r.keys[1].column, u"Numero");
    EXPECT_EQ(r.keys[1].dataType, 3);
    EXPECT_EQ(r.keys[0].size, 2);
    std::vector<cad::ObjectId> ents;
    for (const cad::ObjectId& id : {a, b}) {
        cad::ObjectId found;
        ASSERT_EQ(back.getObjectId(found, id.handle()), cad::eOk);
        ents.push_back(found);
    }
    const std::vector<cad::Link> la = cad::linksOf(ents[0]), lb = cad::linksOf(ents[1]);
    ASSERT_EQ(la.size(), 2u);
    EXPECT_EQ(la[0].linkTemplate, u"COMPTES");
    EXPECT_EQ(la[0].keyValues, std::vector<std::u16string>{u"F0012"});
    EXPECT_EQ(la[1].keyValues, (std::vector<std::u16string>{u"AB", u"127"}));
    ASSERT_EQ(lb.size(), 2u);
    EXPECT_EQ(lb[1].keyValues, (std::vector<std::u16string>{u"AC", u"5"}));
    EXPECT_EQ(cad::linkCount(&back, u"PARC"), 3);
    EXPECT_EQ(cad::removeLinks(ents[1], u"PARC"), 2);
    EXPECT_EQ(cad::linkCount(&back, u"PARC"), 1);
    EXPECT_EQ(cad::removeLinkTemplate(&back, u"COMPTES"), cad::eNotApplicable);
}
