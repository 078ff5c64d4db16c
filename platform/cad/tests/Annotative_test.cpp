// Annotative styles, blocks and entities, the scale list and CANNOSCALE, as
// ezdxf reads them from a saved drawing and as the host reads them back.
#include <gtest/gtest.h>

#include "platform/cad/Annotative.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/files.h"
#include "platform/cad/tests/Fixture.h"

using namespace cad;

namespace {

ObjectId record(Database& db, int table, SymbolTableRecord* r, const char16_t* name)
{
    r->setName(name);
    ObjectPtr<SymbolTable> t(db.symbolTableId(table), OpenMode::Write);
    ObjectId id;
    EXPECT_EQ(t->add(id, r), eOk);
    r->close();
    return id;
}

}  // namespace

TEST(Annotative, StylesBlocksEntitiesAndScalesKeptInTheDrawing)
{
    Database db(true);
    setWorkingDatabase(&db);
    EXPECT_EQ(currentAnnotationScaleName(&db), u"1:1");
    const ObjectId style = record(db, kTextStyleTable, new TextStyleTableRecord, u"ANNO");
    const ObjectId bloc = record(db, kBlockTable, new BlockTableRecord, u"BORNE");
    {
        ObjectPtr<TextStyleTableRecord> s(style, OpenMode::Write);
        ASSERT_EQ(setAnnotative(s.get(), true), eOk);
        EXPECT_TRUE(isAnnotative(s.get()));
        ObjectPtr<BlockTableRecord> b(bloc, OpenMode::Write);
        ASSERT_EQ(setAnnotative(b.get(), true), eOk);
        ASSERT_EQ(setAnnotative(b.get(), false), eOk);
        EXPECT_FALSE(isAnnotative(b.get()));
        ASSERT_EQ(setAnnotative(b.get(), true), eOk);
    }
    // CANNOSCALE through the system variable; a name that is no scale is refused.
    ResBuf v{};
    v.restype = RTSTR;
    std::u16string cent = u"1:100";
    v.resval.rstring = cent.data();
    ASSERT_EQ(setVar(u"CANNOSCALE", &v), RTNORM);
    std::u16string bad = u"cent";
    v.resval.rstring = bad.data();
    EXPECT_EQ(setVar(u"CANNOSCALE", &v), RTERROR);
    std::u16string lu;
    ASSERT_TRUE(getVarString(u"CANNOSCALE", lu));
    EXPECT_EQ(lu, u"1:100");
    const ObjectId s100 = currentAnnotationScale(&db), s50 = annotationScale(&db, u"1:50", true);
    ASSERT_TRUE(s100 && s50);
    EXPECT_EQ(annotationScale(&db, u"1:100", false), s100);
    EXPECT_FALSE(annotationScale(&db, u"2:0", true));
    auto* t = new Text;
    t->setPosition({1, 2, 0});
    t->setTextString(u"x");
    cadtest::append(&db, t);
    auto* r = new BlockReference({0, 0, 0}, bloc);
    cadtest::append(&db, r);
    auto* l = new Line({0, 0, 0}, {1, 0, 0});
    cadtest::append(&db, l);
    {
        ObjectPtr<Text> w(t->objectId(), OpenMode::Write);
        ASSERT_EQ(addAnnotationScale(w.get(), s100), eOk);
        ASSERT_EQ(addAnnotationScale(w.get(), s50), eOk);
        ASSERT_EQ(addAnnotationScale(w.get(), s100), eOk);  // once
        EXPECT_EQ(annotationScales(w.get()), (std::vector<ObjectId>{s100, s50}));
        ObjectPtr<BlockReference> b(r->objectId(), OpenMode::Write);
        ASSERT_EQ(addAnnotationScale(b.get(), s100), eOk);
        ObjectPtr<Line> n(l->objectId(), OpenMode::Write);
        EXPECT_EQ(addAnnotationScale(n.get(), s100), eNotApplicable);
    }
    sys::createDirectories(cadtest::winPath(""));
    ASSERT_EQ(db.saveAs(cadtest::winPath("anno.dxf")), eOk);
    setWorkingDatabase(nullptr);
    int status = 0;
    const std::string out = cadtest::python("annotative_check.py", {cadtest::hostPath("anno.dxf")}, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "scale A0 SCALE 1:100 1.0 100.0\n"
              "scale A1 SCALE 1:50 1.0 50.0\n"
              "cannoscale 1:100\n"
              "style 1 None\n"
              "block 1\n"
              "TEXT 1 ('*A1', 'ACDB_TEXTOBJECTCONTEXTDATA_CLASS', ['1:100']) ('*A2', 'ACDB_TEXTOBJECTCONTEXTDATA_CLASS', ['1:50'])\n"
              "INSERT 1 ('*A1', 'ACDB_BLKREFOBJECTCONTEXTDATA_CLASS', ['1:100'])\n"
              "LINE None\n");
    // The host reads it all back.
    Database relu(false);
    ASSERT_EQ(relu.readDxf(cadtest::winPath("anno.dxf")), eOk);
    EXPECT_EQ(currentAnnotationScaleName(&relu), u"1:100");
    ObjectPtr<TextStyleTableRecord> s(relu.recordId(kTextStyleTable, u"ANNO"), OpenMode::Read);
    EXPECT_TRUE(isAnnotative(s.get()));
    ObjectPtr<BlockTableRecord> ms(relu.modelSpaceId(), OpenMode::Read);
    ObjectPtr<Text> t2(ms->entityIds().front(), OpenMode::Read);
    ASSERT_TRUE(t2);
    EXPECT_TRUE(isAnnotative(t2.get()));
    const std::vector<ObjectId> echelles = annotationScales(t2.get());
    ASSERT_EQ(echelles.size(), 2u);
    EXPECT_EQ(annotationScaleName(echelles[1]), u"1:50");
}
