// The object model: ids, handles, opening, tables, dictionaries, records,
// extended data, draw order, undo, reactors, copies, custom classes and
// proxies.
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Objects.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/encoding.h"

using namespace cad;
using namespace cadtest;

namespace {

// A plug-in's entity: a polyline of points with a thickness, filed in
// binary and in DXF under its own subclass marker.
class TestPoly : public Curve {
public:
    // Null until registerTestPoly has run, as is what isA answers, so the tests that make or read
    // a TestPoly register the class first.
    static const ClassInfo* desc() { return s_desc; }
    const ClassInfo* isA() const override { return s_desc; }
    static Object* make() { return new TestPoly(); }
    static const ClassInfo* s_desc;

    std::vector<Point3> pts;
    double epaisseur = 0;
    int flags = 0;

    // assertWriteEnabled has to come before push_back: it records the state for undo, and a record
    // taken afterwards would already hold the new point. The class has no undo code of its own;
    // what is restored is what the two dwg methods file.
    void add(const Point3& p)
    {
        assertWriteEnabled();
        pts.push_back(p);
    }
    // The binary form has no tags, so dwgInFields must read the same types in the same order, the
    // base class's part first. A field added here needs its read at the same place there.
    ErrorStatus dwgOutFields(DwgFiler* f) const override
    {
        Entity::dwgOutFields(f);
        f->writeInt8(5);
        f->writeInt16(static_cast<int16_t>(flags));
        f->writeDouble(epaisseur);
        // The count goes before the points because nothing else tells the reader where they end.
        f->writeInt32(static_cast<int32_t>(pts.size()));
        for (const Point3& p : pts) f->writePoint3d(p);
        return f->filerStatus();
    }
    // Mirrors dwgOutFields step by step. The single reads are not checked one by one; a failure is
    // answered through the filer's status at the end.
    ErrorStatus dwgInFields(DwgFiler* f) override
    {
        Entity::dwgInFields(f);
        int8_t version = 0;
        int16_t fl = 0;
        int32_t n = 0;
        f->readInt8(&version);
        f->readInt16(&fl);
        f->readDouble(&epaisseur);
        f->readInt32(&n);
        flags = fl;
        // Reading replaces the points rather than adding to them, so an object that already holds
        // some can be read into again.
        pts.clear();
        for (int k = 0; k < n; ++k) {
            Point3 p;
            f->readPoint3d(&p);
            pts.push_back(p);
        }
        return f->filerStatus();
    }
    // Writes the base class's groups, then its own after the 100 marker that dxfInFields looks
    // for.
    ErrorStatus dxfOutFields(DxfFiler* f) const override
    {
        Entity::dxfOutFields(f);
        f->writeString(100, u"tavik_poly");
        f->writeInt16(70, flags);
        f->writeDouble(39, epaisseur);
        // The count is there for the file's sake: dxfInFields has no case for 91 and counts the
        // points by their 10 groups.
        f->writeInt32(91, static_cast<int32_t>(pts.size()));
        // The last argument limits the decimals in ASCII, so 4.123456789 is written as 4.1235.
        // Binary DXF keeps the whole double.
        for (const Point3& p : pts) f->writePoint3d(10, p, 4);
        return eOk;
    }
    // Entity reads its groups first and must stop before this class's marker. If the marker is not
    // next, the data is refused before a field of this class is touched.
    ErrorStatus dxfInFields(DxfFiler* f) override
    {
        ErrorStatus es = Entity::dxfInFields(f);
        if (es != eOk) return es;
        if (!f->atSubclassData(u"tavik_poly")) return eBadDxfSequence;
        pts.clear();
        Group g;
        // Ends when readItem answers something other than eOk, which is the normal end of the data
        // and not reported as an error. The groups may come in any order, and a code without a
        // case, such as 91, is skipped.
        while (f->readItem(g) == eOk) {
            if (g.code == 10) pts.push_back(g.point());
            else if (g.code == 39) epaisseur = g.d[0];
            else if (g.code == 70) flags = static_cast<int>(g.i);
        }
        return eOk;
    }
};
const ClassInfo* TestPoly::s_desc = nullptr;

// Registration outlives a single test, so each test that needs the class calls this itself and can
// run alone. It also refreshes s_desc after the class was unregistered.
void registerTestPoly()
{
    // The class name, the DXF name and 3071 are what a proxy reports when the class is not
    // registered; the proxy test reads them back. The factory is how a reader makes an empty
    // object to fill.
    TestPoly::s_desc = registerClass("tavik_poly", "AcDbCurve", "TAVIKPOLY", "Wyn", 3071, &TestPoly::make, 31, 125);
}

// A drawing with a custom entity, extended data, an extension dictionary
// with a record, and a draw-order table.
void fillCustom(Database* db)
{
    {
        // The application name is registered before extended data is filed under it. The inner
        // scope closes the table before the entities are appended.
        ObjectPtr<SymbolTable> apps(db->regAppTableId(), OpenMode::Write);
        auto* a = new RegAppTableRecord();
        a->setName(u"WYN");
        apps->add(a);
    }
    auto* p = new TestPoly();
    p->add({1, 2, 3});
    // More decimals than the ASCII form keeps, so the two formats give different values when read
    // back.
    p->add({4.123456789, 5, 6});
    // The fields are set directly, without assertWriteEnabled, which suits an object not yet in a
    // database: there is no earlier state to record.
    p->epaisseur = 0.25;
    p->flags = 9;
    ObjectId pid = append(db, p);
    // Appended second, so the polyline is entityIds()[0] and this line entityIds()[1]; the tests
    // rely on these places.
    ObjectId lid = append(db, new Line({0, 0, 0}, {1, 1, 0}));
    {
        ObjectPtr<Entity> e(pid, OpenMode::Write);
        // 1001 names the application that owns what follows, and the 1002 braces must balance. The
        // list mixes strings, a point and an integer so that several kinds of value make the trip.
        e->setXDataGroups({Group(1001, u"WYN"), Group(1002, u"{"), Group(1000, u"A$1"), Group(1002, u"}"),
                           Group(1010, Point3(1, 2, 3)), Group(1071, int64_t(123456))});
        // A failed ASSERT here returns from this helper alone, not from the test that called it;
        // the test would go on with a half-filled drawing.
        ASSERT_EQ(e->createExtensionDictionary(), eOk);
        ObjectPtr<Dictionary> d(e->extensionDictionary(), OpenMode::Write);
        auto* x = new Xrecord();
        // The 330 group holds an object id. In the file it is a handle, so reading must turn it
        // into the id of the matching line in the new database.
        x->setData({Group(1, u"sauveg"), Group(40, 0.1), Group(330, lid)});
        ObjectId xid;
        ASSERT_EQ(d->setAt(u"VEK", x, xid), eOk);
    }
    DrawOrderTable* t = nullptr;
    // The last argument asks for the table to be made if the block has none, as here. The test
    // that reads it back passes false, so there it must have come from the file.
    ASSERT_EQ(getDrawOrderTable(db->modelSpaceId(), t, OpenMode::Write, true), eOk);
    // Draw order and storage order now differ: drawn, the line comes first and the polyline
    // second, while entityIds() still gives the polyline first.
    t->moveToBottom({lid});
    // Opened through a plain pointer, so nothing closes it at the end of the scope.
    t->close();
}

}  // namespace

// A database built without an argument starts with these objects; the ones that readDxfBytes fills
// in these tests are built with false.
TEST(Database, NewDrawingHoldsTheStandardObjects)
{
    Database db;
    EXPECT_TRUE(db.layerZero().isValid());
    EXPECT_TRUE(db.continuousLinetype().isValid());
    EXPECT_TRUE(db.modelSpaceId().isValid());
    EXPECT_TRUE(db.paperSpaceId().isValid());
    EXPECT_TRUE(db.layoutDictionaryId().isValid());
    EXPECT_TRUE(db.recordId(kTextStyleTable, u"standard").isValid());
}

TEST(Database, OpeningRulesAndHandles)
{
    Database db;
    ObjectId id = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    Object* a = nullptr;
    Object* b = nullptr;
    ASSERT_EQ(openObject(a, id, OpenMode::Write), eOk);
    // The status names the mode the object is already open in. The failed attempt leaves the first
    // opening as it was, so one close is enough.
    EXPECT_EQ(openObject(b, id, OpenMode::Write), eWasOpenForWrite);
    a->close();
    ASSERT_EQ(openObject(a, id, OpenMode::Read), eOk);
    EXPECT_EQ(openObject(b, id, OpenMode::Write), eWasOpenForRead);
    a->close();
    Circle* c = nullptr;
    // The id is good but the object is a Line. The refusal must not leave it open: the opening for
    // write a few lines below would fail otherwise.
    EXPECT_EQ(openObject(c, id, OpenMode::Read), eNotThatKindOfClass);
    ObjectId same;
    ASSERT_EQ(db.getObjectId(same, id.handle()), eOk);
    EXPECT_EQ(same, id);
    EXPECT_EQ(Handle::fromText(id.handle().text()), id.handle());
    // Erased objects open only when asked; their handle is never given again.
    ASSERT_EQ(openObject(a, id, OpenMode::Write), eOk);
    a->erase();
    a->close();
    // Erasing does not remove the object. Its id stays usable for questions and the object can be
    // opened with the extra argument that asks for erased ones.
    EXPECT_EQ(openObject(a, id, OpenMode::Read), eWasErased);
    ObjectId next = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    EXPECT_GT(next.handle().value(), id.handle().value());
    AdsName n1, n2;
    // A name is given for the erased line as well as for the live one. The first words of the two
    // must differ, and the second name must lead back to its own id.
    ASSERT_EQ(getAdsName(n1, id), eOk);
    ASSERT_EQ(getAdsName(n2, next), eOk);
    EXPECT_EQ(n1[0] & 0xFF, 0x80);
    EXPECT_GT(n1[0], int64_t(1) << 40);
    EXPECT_NE(n1[0], n2[0]);
    ObjectId back;
    ASSERT_EQ(getObjectId(back, n2), eOk);
    EXPECT_EQ(back, next);
}

// For each format the drawing is written, read into a new database and written again. Comparing
// the two texts checks all that was filed; the checks after it make sure that nothing was lost in
// both at once.
TEST(Database, CustomObjectsExtendedDataDictionariesAndDrawOrderAreByteStable)
{
    registerTestPoly();
    Database db;
    fillCustom(&db);
    for (bool binary : {false, true}) {
        SaveOptions o;
        o.binary = binary;
        std::string first, second, msg;
        ASSERT_EQ(db.writeDxfBytes(first, o), eOk);
        Database back(false);
        ASSERT_EQ(back.readDxfBytes(first, &msg), eOk) << msg;
        ASSERT_EQ(back.writeDxfBytes(second, o), eOk);
        // Holds in ASCII too although digits are lost: the first writing rounds 4.123456789 to
        // 4.1235, and the second writes the 4.1235 it read.
        EXPECT_EQ(first, second);
        // The custom entity came back as itself, with its data.
        ObjectPtr<BlockTableRecord> ms(back.modelSpaceId(), OpenMode::Read);
        // The pointer is empty when the object is of another class, so the next check also proves
        // that the factory made a TestPoly and not a proxy.
        ObjectPtr<TestPoly> p(ms->entityIds()[0], OpenMode::Read);
        ASSERT_TRUE(p) << "first entity is not a tavik_poly";
        ASSERT_EQ(p->pts.size(), 2u);
        EXPECT_EQ(p->pts[1].x, binary ? 4.123456789 : 4.1235);  // precision 4 in ASCII
        EXPECT_EQ(p->flags, 9);
        ObjectPtr<Dictionary> d(p->extensionDictionary(), OpenMode::Read);
        ASSERT_TRUE(d);
        ObjectId xid;
        // Stored as VEK and asked for as vek: dictionary keys are found regardless of case.
        ASSERT_EQ(d->getAt(u"vek", xid), eOk);
        ObjectPtr<Xrecord> x(xid, OpenMode::Read);
        ASSERT_EQ(x->data().size(), 3u);
        // Compared with an id of the database just read, so the handle in the record was resolved
        // there and not carried over from the source.
        EXPECT_EQ(x->data()[2].objectId(), ms->entityIds()[1]);
        DrawOrderTable* t = nullptr;
        ASSERT_EQ(getDrawOrderTable(back.modelSpaceId(), t, OpenMode::Read, false), eOk);
        std::vector<ObjectId> order;
        t->getFullDrawOrder(order);
        t->close();
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[0], ms->entityIds()[1]);  // the line drawn first
    }
}

// The order of steps is the test: the file is written while the class is registered, read and
// written again without it, then read once more with it back.
TEST(Database, WithoutThePlugInCustomObjectsSurviveAsProxies)
{
    registerTestPoly();
    Database db;
    fillCustom(&db);
    std::string withPlugIn;
    ASSERT_EQ(db.writeDxfBytes(withPlugIn), eOk);
    // Done after the writing, so the file holds the class's own data. From here on a reader finds
    // no factory for tavik_poly and makes a ProxyEntity.
    ASSERT_TRUE(unregisterClass("tavik_poly"));
    Database proxied(false);
    std::string msg, out;
    ASSERT_EQ(proxied.readDxfBytes(withPlugIn, &msg), eOk) << msg;
    {
        ObjectPtr<BlockTableRecord> ms(proxied.modelSpaceId(), OpenMode::Read);
        ObjectPtr<ProxyEntity> p(ms->entityIds()[0], OpenMode::Read);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->originalDxfName(), "TAVIKPOLY");
        EXPECT_EQ(p->originalClassName(), "tavik_poly");
        EXPECT_EQ(p->proxyFlags(), 3071);
    }
    ASSERT_EQ(proxied.writeDxfBytes(out), eOk);
    // The proxy must keep data it cannot interpret, along with the names and flags, for the bytes
    // to come out equal.
    EXPECT_EQ(out, withPlugIn);
    // The plug-in back: the proxies are its objects again.
    registerTestPoly();
    Database again(false);
    ASSERT_EQ(again.readDxfBytes(out, &msg), eOk) << msg;
    ObjectPtr<BlockTableRecord> ms(again.modelSpaceId(), OpenMode::Read);
    ObjectPtr<TestPoly> p(ms->entityIds()[0], OpenMode::Read);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pts.size(), 2u);
}

// Three marks make three groups on top of the one holding the first two appends. Each undo(1)
// takes back the newest group, so the order is append, erase, modifications.
TEST(Database, UndoRestoresModifyEraseAndAppend)
{
    registerTestPoly();
    Database db;
    ObjectId lid = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    auto* tp = new TestPoly();
    tp->add({0, 0, 0});
    ObjectId pid = append(&db, tp);
    // Closes off the appends above. Without this mark the last undo would take the line and the
    // polyline away along with their changes.
    db.undoMark();
    {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        // Three changes in one opening, and a change of another object after it, belong to one
        // group and go back together.
        l->setEndPoint({5, 5, 5});
        l->setColorIndex(3);
        l->setThickness(2);
    }
    {
        ObjectPtr<TestPoly> p(pid, OpenMode::Write);
        p->add({9, 9, 9});
    }
    db.undoMark();
    {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        l->erase();
    }
    db.undoMark();
    ObjectId added = append(&db, new Circle({0, 0, 0}, kZAxis, 1));
    ASSERT_EQ(db.undo(1), eOk);  // the append
    // An undone append leaves the object erased, not destroyed, so the id can still be asked.
    EXPECT_TRUE(added.isErased());
    ASSERT_EQ(db.undo(1), eOk);  // the erase
    EXPECT_FALSE(lid.isErased());
    ASSERT_EQ(db.undo(1), eOk);  // the modifications
    ObjectPtr<Line> l(lid, OpenMode::Read);
    EXPECT_EQ(l->endPoint(), Point3(1, 0, 0));
    // 256 stands for the color of the layer, which a new entity has until it is given one.
    EXPECT_EQ(l->colorIndex(), 256);
    EXPECT_EQ(l->thickness(), 0);
    ObjectPtr<TestPoly> p(pid, OpenMode::Read);
    // The second point is gone: the earlier state was put back from the fields that TestPoly
    // files, with no undo code in the class.
    EXPECT_EQ(p->pts.size(), 1u);
}

// An object appended and changed in one undo group leaves that group with
// its append alone (undone: erased); changed again in a later group, that
// change is undone to the state the first group left.
TEST(Database, ChangesOfAnObjectAppendedInTheSameGroup)
{
    Database db;
    db.undoMark();
    ObjectId lid = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    // The ends are (2,0,0), (3,0,0) and (4,0,0). The last one is the state that the undo of the
    // next group must return to.
    for (int i = 0; i < 3; ++i) {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        l->setEndPoint({2.0 + i, 0, 0});
    }
    // In this new group the line is no longer freshly appended, so its state has to be recorded
    // before the change, or the next undo would have nothing to put back.
    db.undoMark();
    {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        l->setColorIndex(5);
        l->setEndPoint({9, 9, 9});
    }
    ASSERT_EQ(db.undo(1), eOk);
    {
        ObjectPtr<Line> l(lid, OpenMode::Read);
        EXPECT_EQ(l->endPoint(), Point3(4, 0, 0));
        EXPECT_EQ(l->colorIndex(), 256);
    }
    EXPECT_FALSE(lid.isErased());
    // After an undo, a change is recorded again in full.
    {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        l->setEndPoint({7, 0, 0});
    }
    // No mark was set since the undo, so the change to (7,0,0) joined the group that holds the
    // append. One step takes both back and the line ends up erased.
    ASSERT_EQ(db.undo(1), eOk);
    EXPECT_TRUE(lid.isErased());
}

TEST(Database, ReactorsHearAppendModifyErase)
{
    // One object listens in both roles, so a single list shows the order between the database's
    // notices and the line's own. It is declared before the database and therefore outlives it.
    struct Log : DatabaseReactor, ObjectReactor {
        std::vector<std::string> events;
        void objectAppended(const Database*, const Object*) override { events.push_back("appended"); }
        void objectModified(const Database*, const Object*) override { events.push_back("db-modified"); }
        void objectErased(const Database*, const Object*, bool e) override { events.push_back(e ? "erased" : "unerased"); }
        void modified(const Object*) override { events.push_back("modified"); }
    } log;
    Database db;
    db.addReactor(&log);
    ObjectId id = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    {
        ObjectPtr<Line> l(id, OpenMode::Write);
        // A reactor is attached to an object open for write. This call and the change after it
        // give one pair of notices, not two.
        l->addReactor(&log);
        l->setStartPoint({1, 1, 1});
    }
    {
        ObjectPtr<Line> l(id, OpenMode::Write);
        l->erase();
        // Taken off while the line is still open, since an erased object no longer opens in the
        // ordinary way.
        l->removeReactor(&log);
    }
    db.removeReactor(&log);
    // For one change the database's reactors are told before the object's own. The erasing adds an
    // erased notice and no modified one.
    const std::vector<std::string> expected = {"appended", "db-modified", "modified", "erased"};
    EXPECT_EQ(log.events, expected);
}

TEST(Database, InsertWblockAndCloneCarryRecordsByName)
{
    Database src;
    fillSample(&src);
    Database dest;
    ObjectId blockId;
    // With a name, insert puts the contents of the source's model space into a block definition
    // and answers its id; the matrix form used further down merges into model space instead.
    ASSERT_EQ(dest.insert(blockId, u"PLAN", &src), eOk);
    EXPECT_TRUE(dest.recordId(kLayerTable, u"Bâtiments").isValid());
    EXPECT_TRUE(dest.recordId(kBlockTable, u"BORNE").isValid());
    {
        ObjectPtr<BlockTableRecord> b(blockId, OpenMode::Read);
        ObjectPtr<BlockTableRecord> ms(src.modelSpaceId(), OpenMode::Read);
        EXPECT_EQ(b->entityIds().size(), ms->entityIds().size());
        ObjectPtr<LayerTableRecord> l(dest.recordId(kLayerTable, u"Bâtiments"), OpenMode::Read);
        // The record's contents came with its name: the layer has the source's color, not that of
        // a newly made one.
        EXPECT_EQ(l->colorIndex(), 3);
    }
    Database* out = nullptr;
    ObjectPtr<BlockTableRecord> borne(src.recordId(kBlockTable, u"BORNE"), OpenMode::Read);
    ASSERT_EQ(src.wblock(out, borne->objectId()), eOk);
    // wblock makes a new database that the caller must free. The pointer is declared before ms, so
    // ms closes its block record before the database is deleted.
    std::unique_ptr<Database> keep(out);
    ObjectPtr<BlockTableRecord> ms(out->modelSpaceId(), OpenMode::Read);
    // The two entities of the block become the model space of the new drawing.
    EXPECT_EQ(ms->entityIds().size(), 2u);
    IdMapping map;
    std::vector<ObjectId> ids = borne->entityIds();
    ASSERT_EQ(src.deepCloneObjects(ids, src.modelSpaceId(), map), eOk);
    ObjectId copy;
    // The map pairs each source id with that of its copy, which is how a caller finds the copies.
    EXPECT_TRUE(map.compute(ids[0], copy));
    EXPECT_NE(copy, ids[0]);
}

// A merge that lets its source go gives the drawing the other gives, the
// source's entities freed on the way.
TEST(Database, InsertLettingTheSourceGoGivesTheSameDrawing)
{
    // The DXF text of each run: garde with the source's entities preserved, libere with them let
    // go. They are compared once both runs are done.
    std::string garde, libere;
    for (const bool preserve : {true, false}) {
        Database src;
        fillSample(&src);
        // Taken before the insert, because afterwards the source may no longer list them.
        std::vector<ObjectId> ids;
        {
            ObjectPtr<BlockTableRecord> ms(src.modelSpaceId(), OpenMode::Read);
            ids = ms->entityIds();
        }
        ASSERT_FALSE(ids.empty());
        Database dest;
        ASSERT_EQ(dest.insert(Matrix3d(), &src, preserve), eOk);
        ASSERT_EQ(dest.writeDxfBytes(preserve ? garde : libere), eOk);
        for (ObjectId id : ids) {
            // The source database is still alive, so an id whose object was freed can be tried and
            // simply does not open. With preserve true the same ids must still open.
            ObjectPtr<Entity> e(id, OpenMode::Read);
            EXPECT_EQ(e.get() != nullptr, preserve);
        }
    }
    EXPECT_EQ(garde, libere);
}

// Entities moved whole from a source let go and entities copied give the
// same drawing: records taken by name (the drawing's own layer kept), a
// linetype, a style and a block only the source had, a transform, and the
// entities that still go by copy (extended data, attributes, vertices)
// beside them. The moved ones belong to the drawing and their source
// places are empty.
TEST(Database, InsertMovingEntitiesGivesTheDrawingCopyingGives)
{
    // Not the identity, so moved entities, which have to be transformed themselves, are compared
    // with copies that were transformed.
    const Matrix3d xform = Matrix3d::rotation(0.5, kZAxis, {3, 4, 0}) * Matrix3d::translation({100, -50, 0});
    std::string garde, libere;
    for (const bool preserve : {true, false}) {
        // Held by pointer so that the source can be destroyed before the result is written.
        auto src = std::make_unique<Database>();
        fillSample(src.get());
        {
            auto* l = new Line({1, 1, 0}, {4, 2, 0});
            l->setLayer(u"Éteint");
            // An id of the source database. The merge has to replace it with one of the drawing's,
            // whether the entity is moved or copied.
            l->setLinetype(src->recordId(kLinetypeTable, u"TIRETS"));
            l->setLinetypeScale(2.5);
            append(src.get(), l);
            append(src.get(), new BlockReference({7, 8, 0}, src->recordId(kBlockTable, u"BORNE")));
            auto* t = new Text();
            t->setTextString(u"sans style");
            t->setHeight(1);
            append(src.get(), t);
        }
        std::vector<ObjectId> ids;
        {
            ObjectPtr<BlockTableRecord> ms(src->modelSpaceId(), OpenMode::Read);
            ids = ms->entityIds();
        }
        Database dest;
        {
            ObjectPtr<SymbolTable> t(dest.layerTableId(), OpenMode::Write);
            auto* l = new LayerTableRecord();
            l->setName(u"Bâtiments");
            // The source's layer of this name has color 3. The drawing's 6 must survive the merge,
            // which shows that the entities took the existing record.
            l->setColorIndex(6);
            t->add(l);
        }
        // Gives the drawing an entity of its own; it accounts for the extra one in the count of
        // merged entities below.
        append(&dest, new Circle({-5, -5, 0}, kZAxis, 1));
        ASSERT_EQ(dest.insert(xform, src.get(), preserve), eOk);
        // Has to run while the source still exists, because the ids belong to it.
        if (!preserve)
            for (ObjectId id : ids) EXPECT_EQ(ObjectPtr<Entity>(id, OpenMode::Read).get(), nullptr);
        // Nothing of the drawing may lead into the source any more.
        src.reset();
        ASSERT_EQ(dest.writeDxfBytes(preserve ? garde : libere), eOk);
        // The copied drawing is judged by its text alone; the moved one is also opened entity by
        // entity to see which database each link leads to.
        if (preserve) continue;
        ObjectPtr<BlockTableRecord> ms(dest.modelSpaceId(), OpenMode::Read);
        const std::vector<ObjectId> merged = ms->entityIds();
        ASSERT_EQ(merged.size(), ids.size() + 1);
        for (ObjectId id : merged) {
            ObjectPtr<Entity> e(id, OpenMode::Read);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->database(), &dest);
            ObjectPtr<LayerTableRecord> l(e->layerId(), OpenMode::Read);
            ASSERT_TRUE(l);
            EXPECT_EQ(l->database(), &dest);
            if (l->name() == u"Bâtiments") EXPECT_EQ(l->colorIndex(), 6);
            // An entity may have no linetype id, but one that it has must belong to the drawing.
            EXPECT_TRUE(e->linetypeId().isNull() || e->linetypeId().database() == &dest);
            if (auto* t = objectCast<Text>(e.get())) EXPECT_EQ(t->textStyle().database(), &dest);
            if (auto* r = objectCast<BlockReference>(e.get())) EXPECT_EQ(r->blockTableRecord().database(), &dest);
        }
    }
    EXPECT_EQ(garde, libere);
    // Two texts that both lack the linetype would compare equal, so its presence is checked apart.
    EXPECT_NE(garde.find("TIRETS"), std::string::npos);
}

// A merged image keeps its definition: copied into the drawing's image
// dictionary under its name, or the one of the same name and file that
// is there already; a same name for another file is kept apart.
TEST(Database, MergedImagesKeepTheirDefinitions)
{
    Database dest;
    ObjectId avant;
    // Fixes the drawing's own definition A before either merge; what becomes of a later A depends
    // on whether its file is the same.
    ASSERT_EQ(addRasterImage(&dest, dest.modelSpaceId(), u"A", u"C:\\IMG\\A.TIF", 10, 10, {0, 0, 0}, {1, 0, 0},
                             {0, 1, 0}, avant),
              eOk);
    Database src;
    ObjectId a, b;
    // Same name and same file, with the path in another case: it must be taken for the definition
    // already there.
    ASSERT_EQ(addRasterImage(&src, src.modelSpaceId(), u"A", u"c:\\img\\a.tif", 10, 10, {5, 0, 0}, {1, 0, 0},
                             {0, 1, 0}, a),
              eOk);
    ASSERT_EQ(addRasterImage(&src, src.modelSpaceId(), u"B", u"C:\\IMG\\B.TIF", 20, 10, {9, 0, 0}, {1, 0, 0},
                             {0, 1, 0}, b),
              eOk);
    ObjectId autre;
    {
        // Another file under a name the drawing uses.
        Database src2;
        ASSERT_EQ(addRasterImage(&src2, src2.modelSpaceId(), u"A", u"C:\\AUTRE\\A.TIF", 10, 10, {0, 0, 0},
                                 {1, 0, 0}, {0, 1, 0}, autre),
                  eOk);
        // Merged first, and its database ends with the scope, so the definition must have been
        // carried into the drawing and not just referred to.
        ASSERT_EQ(dest.insert(Matrix3d(), &src2, false), eOk);
    }
    ASSERT_EQ(dest.insert(Matrix3d(), &src, true), eOk);
    std::vector<std::u16string> fichiers;
    ObjectId defAvant;
    {
        ObjectPtr<RasterImage> i(avant, OpenMode::Read);
        // Kept to count how many images share the drawing's first definition.
        defAvant = i->imageDefId();
    }
    ObjectPtr<BlockTableRecord> ms(dest.modelSpaceId(), OpenMode::Read);
    int memes = 0;
    for (ObjectId id : ms->entityIds()) {
        ObjectPtr<RasterImage> i(id, OpenMode::Read);
        ASSERT_TRUE(i);
        ObjectPtr<RasterImageDef> d(i->imageDefId(), OpenMode::Read);
        ASSERT_TRUE(d) << "image without its definition";
        EXPECT_EQ(d->database(), &dest);
        fichiers.push_back(d->sourceFileName());
        if (i->imageDefId() == defAvant) ++memes;
    }
    EXPECT_EQ(memes, 2);  // the drawing's own and the merged one of the same file
    // In the order of merging. The third path has the capitals of the drawing's own definition,
    // not the source's c:\img\a.tif, which shows that the existing one was used.
    EXPECT_EQ(fichiers, (std::vector<std::u16string>{u"C:\\IMG\\A.TIF", u"C:\\AUTRE\\A.TIF", u"C:\\IMG\\A.TIF",
                                                     u"C:\\IMG\\B.TIF"}));
    ObjectPtr<Dictionary> nod(dest.namedObjectsDictionaryId(), OpenMode::Read);
    ObjectId dictId;
    ASSERT_EQ(nod->getAt(u"ACAD_IMAGE_DICT", dictId), eOk);
    ObjectPtr<Dictionary> images(dictId, OpenMode::Read);
    std::vector<std::u16string> noms;
    for (const auto& [nom, id] : images->entries()) noms.push_back(nom);
    // Sorted so that the check does not depend on the dictionary's order. Four images need three
    // entries: A serves two, A_1 is the other file that was also called A, and B is new.
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, (std::vector<std::u16string>{u"A", u"A_1", u"B"}));
}

namespace {

// An object that records its own undo (partial undo) and watches another
// as a persistent reactor.
class Counter : public Object {
public:
    static const ClassInfo* desc() { return s_desc; }
    const ClassInfo* isA() const override { return s_desc; }
    static Object* make() { return new Counter(); }
    static const ClassInfo* s_desc;
    // Set back through the partial records that add writes, and also filed by the dwg methods.
    int value = 0;
    // Counts notices and is not filed, so neither form of undo restores it.
    int heard = 0;

    // The old value is written before the change. From 0, add(5) records 0 and add(7) records 5,
    // so undoing from 12 passes through 5 and ends at 0.
    void add(int n)
    {
        assertWriteEnabled(false, true);  // no whole-state record: a partial one
        // There may be no filer, so it is tested; the value then changes without leaving a record.
        if (DwgFiler* f = undoFiler()) f->writeInt32(value);
        value += n;
    }
    // The class passed in says who wrote the record. Anything but a Counter's goes to the base
    // class; its own must be read exactly as add wrote it, one 32-bit integer.
    ErrorStatus applyPartialUndo(DwgFiler* f, const ClassInfo* cls) override
    {
        if (cls != desc()) return Object::applyPartialUndo(f, cls);
        int32_t old = 0;
        f->readInt32(&old);
        value = old;
        return eOk;
    }
    void modified(const Object*) override { ++heard; }
    ErrorStatus dwgOutFields(DwgFiler* f) const override
    {
        Object::dwgOutFields(f);
        f->writeInt32(value);
        return eOk;
    }
    ErrorStatus dwgInFields(DwgFiler* f) override
    {
        Object::dwgInFields(f);
        int32_t v = 0;
        f->readInt32(&v);
        value = v;
        return eOk;
    }
};
const ClassInfo* Counter::s_desc = nullptr;

}  // namespace

TEST(Database, PartialUndoAndPersistentReactors)
{
    Counter::s_desc = registerClass("TestCounter", "AcDbObject", "TESTCOUNTER", "Tests", 0, &Counter::make);
    Database db;
    auto* c = new Counter();
    ObjectId cid;
    // Not an entity, so it is owned by the named objects dictionary instead of a block. It is left
    // closed, ready for the openings below.
    ASSERT_EQ(db.addObject(cid, c, db.namedObjectsDictionaryId()), eOk);
    ObjectId lid = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        // The link is an id held by the line, not a pointer, so the database itself finds the
        // counter when the line changes.
        l->addPersistentReactor(cid);
    }
    // The appends and the link stay in the earlier group; the undo below takes back the additions
    // and the new end.
    db.undoMark();
    {
        ObjectPtr<Counter> k(cid, OpenMode::Write);
        k->add(5);
        k->add(7);
    }
    {
        ObjectPtr<Line> l(lid, OpenMode::Write);
        l->setEndPoint({2, 0, 0});
    }
    {
        ObjectPtr<Counter> k(cid, OpenMode::Read);
        EXPECT_EQ(k->value, 12);
        // Told of both changes of the line: the reactor's own addition, then
        // the new end.
        EXPECT_EQ(k->heard, 2);
    }
    ASSERT_EQ(db.undo(1), eOk);
    ObjectPtr<Counter> k(cid, OpenMode::Read);
    EXPECT_EQ(k->value, 0);  // both partial records undone, last first
    ObjectPtr<Line> l(lid, OpenMode::Read);
    EXPECT_EQ(l->endPoint(), Point3(1, 0, 0));
}

namespace {

// A class that counts its own steps of opening, closing and erasing, and
// refuses them on demand.
class Hooked : public Line {
public:
    static const ClassInfo* desc() { return s_desc; }
    const ClassInfo* isA() const override { return s_desc; }
    static Object* make() { return new Hooked(); }
    static const ClassInfo* s_desc;

    // modifiedAtClose counts the closings at which a change was still visible, not the changes
    // made.
    int opens = 0, closes = 0, erases = 0, modifiedAtClose = 0;
    // The statuses the hooks answer. A test sets one to make the next opening or erasing fail, and
    // must set it back to eOk.
    ErrorStatus refuseOpen = eOk, refuseErase = eOk;
    OpenMode lastMode = OpenMode::Notify;

    // The attempt is counted and its mode noted before the answer, so a refused opening counts as
    // well.
    ErrorStatus subOpen(OpenMode mode) override
    {
        ++opens;
        lastMode = mode;
        return refuseOpen;
    }
    // Relies on the modified flag being cleared after this hook and not before it.
    ErrorStatus subClose() override
    {
        ++closes;
        modifiedAtClose += modifiedSinceOpen();
        return eOk;
    }
    ErrorStatus subErase(bool) override
    {
        ++erases;
        return refuseErase;
    }
};
const ClassInfo* Hooked::s_desc = nullptr;

}  // namespace

TEST(Database, OpenCloseAndEraseHooks)
{
    Hooked::s_desc = registerClass("TestHooked", "AcDbLine", "TESTHOOKED", "Tests", 0, &Hooked::make);
    ASSERT_TRUE(Hooked::s_desc);
    Database db;
    // The plain pointer stays usable after the append because the database keeps this same object;
    // it lets the test read the counters without opening, which would change them.
    auto* h = new Hooked();
    ObjectId id = append(&db, h);
    {
        ObjectPtr<Hooked> w(id, OpenMode::Write);
        ASSERT_TRUE(w);
        EXPECT_EQ(h->lastMode, OpenMode::Write);
        w->setEndPoint({3, 0, 0});
    }
    // One opening and one closing: the append itself went through neither hook.
    EXPECT_EQ(h->opens, 1);
    EXPECT_EQ(h->closes, 1);
    EXPECT_EQ(h->modifiedAtClose, 1);  // the close still sees the change
    // A refused opening leaves the object closed and answers the status.
    h->refuseOpen = eWasOpenForRead;
    Object* o = nullptr;
    EXPECT_EQ(openObject(o, id, OpenMode::Read), eWasOpenForRead);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(h->openMode(), 0);
    h->refuseOpen = eOk;
    // A refused erase changes nothing and records nothing.
    {
        ObjectPtr<Hooked> w(id, OpenMode::Write);
        h->refuseErase = eNotApplicable;
        EXPECT_EQ(w->erase(), eNotApplicable);
        EXPECT_FALSE(w->isErased());
        h->refuseErase = eOk;
        // The same opening tries again, so the refusal left the object fit for a second attempt.
        // Both attempts reach the hook, hence the count of 2 below.
        EXPECT_EQ(w->erase(), eOk);
    }
    EXPECT_EQ(h->erases, 2);
    EXPECT_TRUE(id.isErased());
    ASSERT_TRUE(unregisterClass("TestHooked"));
}

TEST(Database, HandOverKeepsTheIdAndUndoPutsTheOldObjectBack)
{
    Database db;
    {
        ObjectPtr<SymbolTable> apps(db.regAppTableId(), OpenMode::Write);
        auto* a = new RegAppTableRecord();
        a->setName(u"WYN");
        apps->add(a);
    }
    ObjectId id = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    const GroupList xd = {Group(1001, u"WYN"), Group(1000, u"A=1")};
    {
        ObjectPtr<Line> l(id, OpenMode::Write);
        l->setXDataGroups(xd);
    }
    AdsName name;
    // Taken before the exchange, to show later that a name already given out leads to the new
    // object.
    ASSERT_EQ(getAdsName(name, id), eOk);
    const Handle h = id.handle();
    // Keeps the append and the extended data out of the step that is undone, so the line that
    // comes back still has both.
    db.undoMark();
    Line* old = nullptr;
    ASSERT_EQ(openObject(old, id, OpenMode::Write), eOk);
    auto* c = new Circle({5, 5, 0}, kZAxis, 2);
    // The two refusals leave the old object in place and open, as the third call, which succeeds,
    // requires.
    EXPECT_EQ(old->handOverTo(nullptr), eNullObjectId);
    EXPECT_EQ(old->handOverTo(old), eSelfReference);
    EXPECT_EQ(old->handOverTo(c), eOk);  // undo keeps the old object
    // The old object has lost its identity but is not freed. The undo holds it, so the caller must
    // not delete it.
    EXPECT_TRUE(old->objectId().isNull());
    EXPECT_EQ(c->objectId(), id);
    // The new object takes over the opening as well as the id, so it is the one to close.
    EXPECT_TRUE(c->isWriteEnabled());
    ASSERT_TRUE(c->xDataGroups());
    EXPECT_EQ(*c->xDataGroups(), xd);
    c->close();
    {
        ObjectPtr<Circle> back(id, OpenMode::Read);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->radius(), 2);
        EXPECT_EQ(back->handle(), h);
        ObjectId byName;
        ASSERT_EQ(getObjectId(byName, name), eOk);
        EXPECT_EQ(byName, id);
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::Read);
        // The block's list is unchanged: the replacement stands in the same place under the same
        // id, with no second entry.
        EXPECT_EQ(ms->entityIds(), std::vector<ObjectId>{id});
    }
    ASSERT_EQ(db.undo(1), eOk);
    ObjectPtr<Line> again(id, OpenMode::Read);
    ASSERT_TRUE(again);
    // The very same object returns, not a copy rebuilt from filed data.
    EXPECT_EQ(again.get(), old);
    EXPECT_EQ(again->endPoint(), Point3(1, 0, 0));
    ASSERT_TRUE(again->xDataGroups());
    EXPECT_EQ(*again->xDataGroups(), xd);
}

// The undo keeps a polyline that gave its place with its vertices; the
// database closes after it without reading the vertices' freed stubs.
TEST(Database, ClosesAfterAPolylineKeptByTheUndo)
{
    // Held by pointer so that the closing, which is what is tested, happens at a chosen point.
    // There is no check after it: it has to run through without reading freed memory.
    auto db = std::make_unique<Database>();
    const ObjectId id = append(db.get(), new Polyline2d());
    Polyline2d* old = nullptr;
    ASSERT_EQ(openObject(old, id, OpenMode::Write), eOk);
    for (int i = 0; i < 3; ++i) {
        auto* v = new Vertex({i * 1.0, 0, 0}, 0);
        ASSERT_EQ(old->appendVertex(v), eOk);
        // appendVertex leaves the vertex open, so each is closed before the polyline is replaced.
        v->close();
    }
    auto* lw = new LwPolyline();
    lw->addVertexAt(0, 0, 0);
    lw->addVertexAt(1, 2, 0);
    ASSERT_EQ(old->handOverTo(lw), eOk);
    lw->close();
    db.reset();
}

TEST(Database, HandOverWithoutUndoGivesTheOldObjectToTheCaller)
{
    Database db;
    // With nothing recorded, nobody is left to hold the replaced object, which is what changes the
    // answer below.
    db.disableUndoRecording(true);
    ObjectId id = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    Line* old = nullptr;
    ASSERT_EQ(openObject(old, id, OpenMode::Write), eOk);
    auto* p = new PointEntity({2, 2, 0});
    // The status passes ownership: the old line is no longer the database's, so the caller deletes
    // it. With eOk, as in the undo case, deleting it would be wrong.
    EXPECT_EQ(old->handOverTo(p, false, false), eObjectToBeDeleted);
    delete old;
    // The point took over the opening for write, so it must be closed before it can be opened for
    // read.
    p->close();
    ObjectPtr<PointEntity> n(id, OpenMode::Read);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->position(), Point3(2, 2, 0));
    // Outside a database, or not open for write: nothing happens.
    Line loose;
    PointEntity other;
    EXPECT_EQ(loose.handOverTo(&other), eNotInDatabase);
}

TEST(Database, OneObjectsUndoSwitch)
{
    Database db;
    ObjectId a = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    ObjectId b = append(&db, new Line({0, 0, 0}, {1, 0, 0}));
    db.undoMark();
    {
        ObjectPtr<Line> la(a, OpenMode::Write), lb(b, OpenMode::Write);
        // Switches recording off for this line during this opening; the other line, open at the
        // same time, is recorded as usual.
        la->disableUndoRecording(true);
        EXPECT_TRUE(la->undoRecordingDisabled());
        la->setEndPoint({7, 0, 0});
        lb->setEndPoint({8, 0, 0});
    }
    {
        ObjectPtr<Line> la(a, OpenMode::Write);
        EXPECT_FALSE(la->undoRecordingDisabled());  // the close ended it
    }
    ASSERT_EQ(db.undo(1), eOk);
    ObjectPtr<Line> la(a, OpenMode::Read), lb(b, OpenMode::Read);
    // One step covers both lines, but the first had nothing recorded and keeps its new end.
    EXPECT_EQ(la->endPoint(), Point3(7, 0, 0));
    EXPECT_EQ(lb->endPoint(), Point3(1, 0, 0));
}

// A table takes only its own kind of record: those who read it cast to it.
TEST(Database, ATableTakesOnlyItsOwnKindOfRecord)
{
    Database db;
    ObjectPtr<SymbolTable> blocks(db.blockTableId(), OpenMode::Write);
    ASSERT_TRUE(blocks);
    auto* layer = new LayerTableRecord();
    layer->setName(u"MURS");
    ObjectId id;
    EXPECT_EQ(blocks->add(id, layer), eNotThatKindOfClass);
    EXPECT_TRUE(id.isNull());
    // A refused record still belongs to the caller, and the id was left null.
    delete layer;
    auto* block = new BlockTableRecord();
    block->setName(u"BORNE");
    EXPECT_EQ(blocks->add(id, block), eOk);
}

// A block that is not an external reference takes one "|" inside its name
// (the zone prefix of a drawing loaded as a zone), by setName and add.
TEST(Database, ZonedBlockNamesTakeOneBar)
{
    Database db(true);
    ObjectPtr<SymbolTable> t(db.blockTableId(), OpenMode::Write);
    const struct {
        const char16_t* nom;
        bool pris;
    } cas[] = {{u"ZONE|BORNE", true}, {u"A|B|C", false}, {u"|B", false}, {u"B|", false}, {u"Z|B<", false}};
    int n = 0;
    for (const auto& c : cas) {
        auto* b = new BlockTableRecord();
        // A plain name that differs each time, NEUFA then NEUFB and so on, so that the first add
        // succeeds and setName alone is tested on the name in question.
        b->setName(u"NEUF" + std::u16string(1, static_cast<char16_t>(u'A' + n++)));
        ObjectId id;
        ASSERT_EQ(t->add(id, b), eOk);
        EXPECT_EQ(b->setName(c.nom) == eOk, c.pris) << sys::fromUtf16(c.nom);
        b->close();
        auto* d = new BlockTableRecord();
        d->setName(c.nom);
        ObjectId id2;
        const ErrorStatus es = t->add(id2, d);
        // A duplicate counts as accepted: for ZONE|BORNE the record above already has the name, so
        // add finds the name well formed but taken. A malformed name must give another status.
        EXPECT_EQ(es == eOk || es == eDuplicateKey, c.pris) << sys::fromUtf16(c.nom);
        // On success the table owns the record and it just needs closing; otherwise it is still
        // the caller's to delete.
        if (es == eOk) d->close();
        else delete d;
    }
    // An external reference does not.
    auto* x = new BlockTableRecord();
    x->setName(u"XREF");
    // Set before the add, so the later setName sees an external reference and applies the stricter
    // rule.
    x->setBlockFlags(4);
    ObjectId id;
    ASSERT_EQ(t->add(id, x), eOk);
    EXPECT_EQ(x->setName(u"Z|XREF"), eInvalidInput);
    x->close();
}

// An erased entity of a database that records no undo may be freed: the
// drawing writes the same, the id no longer opens; anything that could
// still want the object is refused.
TEST(Database, ReleasingErasedEntities)
{
    // Two equal drawings: a keeps its erased entities and b frees them, so a shows what b should
    // still write. Entity i of one matches entity i of the other.
    Database a, b;
    fillSample(&a);
    fillSample(&b);
    std::vector<ObjectId> ia, ib;
    {
        ObjectPtr<BlockTableRecord> ma(a.modelSpaceId(), OpenMode::Read), mb(b.modelSpaceId(), OpenMode::Read);
        ia = ma->entityIds();
        ib = mb->entityIds();
    }
    ASSERT_EQ(ia.size(), ib.size());
    ASSERT_GE(ia.size(), 3u);
    // Refused: undo recorded, not erased, open.
    EXPECT_EQ(b.releaseErased(ib[0]), eNotApplicable);
    b.disableUndoRecording(true);
    a.disableUndoRecording(true);
    // The same answer for another reason: recording is now off, but the entity is not erased.
    EXPECT_EQ(b.releaseErased(ib[0]), eNotApplicable);
    EXPECT_EQ(b.releaseErased(ObjectId()), eInvalidInput);
    EXPECT_EQ(b.releaseErased(ia[0]), eInvalidInput);  // another database's
    {
        ObjectPtr<Entity> e(ib[0], OpenMode::Write);
        ASSERT_TRUE(e);
        e->erase();
        // Erased by now, but still open through e; the object can be freed once this scope has
        // closed it.
        EXPECT_EQ(b.releaseErased(ib[0]), eNotApplicable);
    }
    // Every entity erased in both, freed in b only (inserts with their
    // attributes, polylines with their vertices).
    for (size_t i = 0; i < ia.size(); ++i) {
        for (ObjectId id : {ia[i], ib[i]}) {
            ObjectPtr<Entity> e(id, OpenMode::Write);
            // The first entity of b was erased above, so it does not open here and the pointer is
            // empty.
            if (e && !e->isErased()) e->erase();
        }
        // Outside the inner scope, so the entity is closed by the time it is freed.
        EXPECT_EQ(b.releaseErased(ib[i]), eOk) << i;
        Object* o = nullptr;
        // Even when erased objects are asked for, nothing is left behind the id. The same request
        // in a still finds its erased entity.
        EXPECT_EQ(openObject(o, ib[i], OpenMode::Read, true), eUnknownHandle);
        EXPECT_EQ(openObject(o, ia[i], OpenMode::Read, true), eOk);
        if (o) o->close();
    }
    std::string da, db;
    ASSERT_EQ(a.writeDxfBytes(da), eOk);
    ASSERT_EQ(b.writeDxfBytes(db), eOk);
    EXPECT_EQ(da, db);
}

// Erasing a list in one batch does what opening and erasing each would:
// the same ones erased (one open for read elsewhere stays, one given twice
// goes once, another database's is left), the reactors told in the same
// order, their own changes (a modify, an unerase) kept in place, and one
// undo step bringing everything back the same way.
TEST(Database, EraseObjectsInOneBatchAsOneByOne)
{
    struct Trace {
        std::vector<std::string> events, undone;
        std::vector<bool> erased;
        Point3 changed, restored;
        int n = 0;
    };
    // Runs the same scene either through eraseObjects or through a loop of openings, so that the
    // two traces can be compared item by item.
    auto run = [](bool batch) {
        Trace t;
        Database db, other;
        std::vector<ObjectId> lines;
        for (int i = 0; i < 5; ++i) lines.push_back(append(&db, new Line({0, 0, 0}, {1.0 + i, 0, 0})));
        const ObjectId foreign = append(&other, new Line({0, 0, 0}, {1, 0, 0}));
        struct Log : DatabaseReactor, ObjectReactor {
            std::vector<ObjectId>* lines;
            std::vector<std::string>* events;
            bool done = false;
            void objectErased(const Database*, const Object* o, bool e) override
            {
                const auto k = std::find(lines->begin(), lines->end(), o->objectId()) - lines->begin();
                events->push_back((e ? "erased " : "unerased ") + std::to_string(k));
            }
            void objectModified(const Database*, const Object* o) override
            {
                const auto k = std::find(lines->begin(), lines->end(), o->objectId()) - lines->begin();
                events->push_back("modified " + std::to_string(k));
            }
            // Line 1 erased: line 3 moved, line 0 brought back.
            void erased(const Object*, bool e) override
            {
                if (!e || done) return;
                done = true;
                ObjectPtr<Line> l3((*lines)[3], OpenMode::Write);
                l3->setEndPoint({9, 9, 0});
                l3->close();
                Object* l0 = nullptr;
                ASSERT_EQ(openObject(l0, (*lines)[0], OpenMode::Write, true), eOk);
                l0->erase(false);
                l0->close();
            }
        } log;
        log.lines = &lines;
        log.events = &t.events;
        db.addReactor(&log);
        {
            ObjectPtr<Line> l1(lines[1], OpenMode::Write);
            l1->addReactor(&log);
        }
        db.undoMark();
        {
            ObjectPtr<Line> held(lines[2], OpenMode::Read);
            const std::vector<ObjectId> ids = {lines[0], lines[1], lines[2], lines[3], foreign, lines[4], lines[0]};
            if (batch) {
                t.n = db.eraseObjects(ids);
            } else {
                for (ObjectId id : ids) {
                    Object* o = nullptr;
                    if (id.database() != &db || openObject(o, id, OpenMode::Write) != eOk) continue;
                    t.n += o->erase() == eOk;
                    o->close();
                }
            }
        }
        for (ObjectId id : lines) t.erased.push_back(id.isErased());
        t.erased.push_back(foreign.isErased());
        t.changed = ObjectPtr<Line>(lines[3], OpenMode::Read, true)->endPoint();
        EXPECT_EQ(db.undoGroupCount(), 2);  // the appends, the erasures
        // From here the notices go to the second list, so those of the undo stay apart from those
        // of the erasing.
        log.events = &t.undone;
        EXPECT_EQ(db.undo(1), eOk);
        for (ObjectId id : lines) t.erased.push_back(id.isErased());
        t.restored = ObjectPtr<Line>(lines[3], OpenMode::Read)->endPoint();
        {
            ObjectPtr<Line> l1(lines[1], OpenMode::Write);
            l1->removeReactor(&log);
        }
        db.removeReactor(&log);
        return t;
    };
    const Trace one = run(false), all = run(true);
    EXPECT_EQ(all.n, 5);
    EXPECT_EQ(all.n, one.n);
    const std::vector<bool> erased = {true, true, false, true, true, false, false, false, false, false, false};
    EXPECT_EQ(one.erased, erased);
    EXPECT_EQ(all.erased, erased);
    const std::vector<std::string> events = {"erased 0", "erased 1", "modified 3", "unerased 0",
                                             "erased 3", "erased 4", "erased 0"};
    const std::vector<std::string> undone = {"unerased 0", "unerased 4", "unerased 3", "erased 0",
                                             "modified 3", "unerased 1", "unerased 0"};
    EXPECT_EQ(one.events, events);
    EXPECT_EQ(all.events, events);
    EXPECT_EQ(one.undone, undone);
    EXPECT_EQ(all.undone, undone);
    EXPECT_EQ(all.changed, Point3(9, 9, 0));
    EXPECT_EQ(all.restored, Point3(4, 0, 0));
    EXPECT_EQ(one.restored, Point3(4, 0, 0));
}
