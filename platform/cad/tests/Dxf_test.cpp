// DXF files: round trips in every version and format, files read and
// audited by ezdxf, files written by ezdxf read back, bad files refused.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <map>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/files.h"
#include "platform/sys/encoding.h"

using namespace cad;
using namespace cadtest;

namespace {

const struct {
    DxfVersion v;
    const char* name;
} kVersions[] = {{DxfVersion::R12, "R12"},     {DxfVersion::R2000, "R2000"}, {DxfVersion::R2004, "R2004"},
                 {DxfVersion::R2007, "R2007"}, {DxfVersion::R2010, "R2010"}, {DxfVersion::R2013, "R2013"}};

std::map<std::string, int> countTypes(Database* db)
{
    std::map<std::string, int> r;
    for (ObjectId sp : {db->modelSpaceId(), db->paperSpaceId()}) {
        ObjectPtr<BlockTableRecord> b(sp, OpenMode::Read);
        for (ObjectId id : b->entityIds()) {
            ObjectPtr<Entity> e(id, OpenMode::Read);
            ++r[dxfNameOf(e.get())];
        }
    }
    return r;
}

}  // namespace

TEST(Dxf, WriteReadWriteIsByteStableInEveryVersionAndFormat)
{
    Database src;
    fillSample(&src);
    for (const auto& v : kVersions)
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(v.name) + (binary ? " binary" : " ascii"));
            SaveOptions o;
            o.version = v.v;
            o.binary = binary;
            std::string first, second, msg;
            ASSERT_EQ(src.writeDxfBytes(first, o), eOk);
            Database back(false);
            ASSERT_EQ(back.readDxfBytes(first, &msg), eOk) << msg;
            ASSERT_EQ(back.writeDxfBytes(second, o), eOk);
            Database again(false);
            ASSERT_EQ(again.readDxfBytes(second, &msg), eOk) << msg;
            std::string third;
            ASSERT_EQ(again.writeDxfBytes(third, o), eOk);
            if (v.v == DxfVersion::R12) {
                // R12 holds no dictionaries nor layouts: those a reading
                // adds take new handles, and the seed moves.
                auto seedless = [](std::string s) {
                    const size_t at = s.find("$HANDSEED");
                    return s.substr(0, at) + s.substr(s.find("$HANDLING"));
                };
                EXPECT_EQ(seedless(second), seedless(third));
            } else {
                EXPECT_EQ(second, third);
            }
            if (v.v != DxfVersion::R12) {
                EXPECT_EQ(countTypes(&src), countTypes(&back));
            }
        }
}

TEST(Dxf, EzdxfReadsAndAuditsOurFiles)
{
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    Database src;
    fillSample(&src);
    for (const auto& v : kVersions)
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(v.name) + (binary ? " binary" : " ascii"));
            SaveOptions o;
            o.version = v.v;
            o.binary = binary;
            const std::string name = std::string("ours_") + v.name + (binary ? "_bin" : "") + ".dxf";
            std::string msg;
            ASSERT_EQ(src.saveAs(winPath(name), o, &msg), eOk) << msg;
            int status = 0;
            const std::string out = python("ezdxf_audit.py", {hostPath(name)}, &status);
            ASSERT_EQ(status, 0) << out;
            EXPECT_NE(out.find("errors=0 "), std::string::npos) << out;
            EXPECT_NE(out.find("timents|1|(0.0,0.0,0.0)|(10.0,5.0,0.0)"), std::string::npos) << out;
            EXPECT_NE(out.find("CIRCLE|0|256|(5.0,5.0,0.0)|2.5"), std::string::npos) << out;
            EXPECT_NE(out.find("INSERT|0|256|BORNE|(50.0,50.0,0.0)"), std::string::npos) << out;
            EXPECT_NE(out.find("NUM=42"), std::string::npos) << out;
            if (v.v != DxfVersion::R12) {
                EXPECT_NE(out.find("ELLIPSE|0|256|(30.0,0.0,0.0)|(4.0,0.0,0.0)|0.5|0.5|4.0"), std::string::npos) << out;
                EXPECT_NE(out.find("LWPOLYLINE|0|256|3|True|3.0"), std::string::npos) << out;
                EXPECT_NE(out.find("HATCH|0|256|SOLID|1|1"), std::string::npos) << out;
                EXPECT_NE(out.find("MTEXT|0|256|Premi"), std::string::npos) << out;
            }
        }
}

TEST(Dxf, ALargeDrawingSavedAsItIsMadeEqualsTheBytesMadeWhole)
{
    // Several megabytes: the save hands them out as they are made.
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    Database src;
    fillSample(&src);
    {
        ObjectPtr<BlockTableRecord> ms(src.modelSpaceId(), OpenMode::Write);
        for (int i = 0; i < 30000; ++i) {
            auto* l = new Line(Point3{i * 1.0, 0, 0}, Point3{i * 1.0, 2.5, 0});
            ObjectId id;
            ASSERT_EQ(ms->appendEntity(id, l), eOk);
            l->close();
        }
    }
    for (DxfVersion v : {DxfVersion::R2000, DxfVersion::R2013, DxfVersion::R12})
        for (bool binary : {false, true}) {
            SaveOptions o;
            o.version = v;
            o.binary = binary;
            std::string whole, msg;
            ASSERT_EQ(src.writeDxfBytes(whole, o), eOk);
            ASSERT_GT(whole.size(), size_t{5} << 18);  // past the first megabyte
            ASSERT_EQ(src.saveAs("C:\\T\\grand.dxf", o, &msg), eOk) << msg;
            std::string saved;
            ASSERT_TRUE(sys::readFile("C:\\T\\grand.dxf", saved));
            EXPECT_TRUE(saved == whole) << static_cast<int>(v) << " " << binary;
        }
}

TEST(Dxf, RealDwgIsRefused)
{
    Database db(false);
    std::string msg;
    EXPECT_EQ(db.readDxfBytes(std::string("AC1027\0\0\0\0\0\x01\x02", 13), &msg), eDwgNeedsRecovery);
    EXPECT_NE(msg.find("DWG"), std::string::npos);
}

TEST(Dxf, BadFilesGiveTheLineAndLeaveTheDatabaseEmpty)
{
    const struct {
        const char* text;
        const char* where;
    } kCases[] = {
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n", "ligne 7"},
        {"  0\nSECTION\n  2\nENTITIES\nxx\nLINE\n", "ligne 5"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 62\n99999999\n  0\nENDSEC\n  0\nEOF\n", "ligne 7"},
        // Nothing whole that a recovering read could keep: the strict
        // read's first fault.
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n", "ligne 7"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nVERTEX\n  0\nENDSEC\n  0\nEOF\n", "ligne 5"},
        {"", "vide"},
        // A line gone: the groups shift, codes become values.
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nA\n  10\n 20\n1.0\n  0\nENDSEC\n  0\nEOF\n", "ligne 13 : code"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Database db(false);
        std::string msg;
        EXPECT_EQ(db.readDxfBytes(c.text, &msg), eBadDxfFile);
        EXPECT_NE(msg.find(c.where), std::string::npos) << msg;
        EXPECT_EQ(db.objectCount(), 0u);
    }
}

namespace {

template <class T>
std::vector<T*> all(Database* db, std::deque<ObjectPtr<Entity>>& keep)
{
    std::vector<T*> r;
    ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::Read);
    for (ObjectId id : ms->entityIds()) {
        keep.emplace_back(id, OpenMode::Read);
        if (auto* t = objectCast<T>(keep.back().get())) r.push_back(t);
    }
    return r;
}

}  // namespace

// Faults of structure that a tolerant reader repairs: the file opens, one
// line says what was repaired, and the drawing saves and reads again
// without a fault.
TEST(Dxf, AFileThatTheStrictReadRefusesIsRepairedAndSaysWhat)
{
    const std::string kLine = "  0\nLINE\n  8\nMURS\n 10\n1.5\n 20\n2.0\n 11\n3.0\n 21\n4.0\n";
    const std::string kTables = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nMURS\n 62\n3\n"
                                "  0\nENDTAB\n  0\nENDSEC\n";
    const struct {
        std::string text;
        const char* message;
        size_t lines;
    } kCases[] = {
        {"  0\nSECTION\n  2\nENTITIES\n" + kLine, "réparé : 1 section(s) sans ENDSEC (ligne 15)", 1},
        // A SECTION where the ENDSEC should be.
        {"  0\nSECTION\n  2\nENTITIES\n" + kLine + "  0\nSECTION\n  2\nOBJECTS\n  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 section(s) sans ENDSEC (ligne 17)", 1},
        {kTables.substr(0, kTables.size() - 11) + "  0\nSECTION\n  2\nENTITIES\n" + kLine + "  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 section(s) sans ENDSEC (ligne 17)", 1},
        // The tables after the entities: the layer is the table's.
        {"  0\nSECTION\n  2\nENTITIES\n" + kLine + "  0\nENDSEC\n" + kTables + "  0\nEOF\n",
         "réparé : 1 section(s) hors de leur place (ligne 19)", 1},
        // The data cut within a record: that record goes, the one before stays.
        {"  0\nSECTION\n  2\nENTITIES\n" + kLine + kLine.substr(0, 30),
         "réparé : 1 enregistrement(s) coupé(s) par la fin du fichier (ligne 17), 1 section(s) sans ENDSEC (ligne 17)", 1},
        {"  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nX\n  0\nLINE\n  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 bloc(s) sans ENDBLK (ligne 11)", 0},
        {"  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nX\n  0\nLINE\n  0\nBLOCK\n  2\nY\n  0\nENDBLK\n  0\nENDSEC\n"
         "  0\nSECTION\n  2\nENTITIES\n  0\nINSERT\n  2\nX\n  0\nINSERT\n  2\nY\n  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 bloc(s) sans ENDBLK (ligne 11)", 0},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nVERTEX\n 10\n1\n 20\n1\n" + kLine + "  0\nENDBLK\n  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 ENDBLK hors d'un bloc (ligne 23), 1 VERTEX hors d'une POLYLINE (ligne 5)", 1},
        // What stands between sections.
        {kTables + " 62\n1\n  0\nLINE\n  8\nX\n  0\nSECTION\n  2\nENTITIES\n" + kLine + "  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 enregistrement(s) hors d'une section (ligne 21), 1 groupe(s) hors d'une section (ligne 19)", 1},
        {"  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n  0\nLAYER\n  2\nMURS\n  0\nENDTAB\n  0\nENDSEC\n"
         "  0\nSECTION\n  2\nENTITIES\n" + kLine + "  0\nENDSEC\n  0\nEOF\n",
         "réparé : 1 enregistrement(s) d'une autre table (ligne 9)", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Database db(false);
        std::string msg;
        ASSERT_EQ(db.readDxfBytes(c.text, &msg), eOk) << msg;
        EXPECT_EQ(msg, c.message);
        std::deque<ObjectPtr<Entity>> keep;
        const auto lines = all<Line>(&db, keep);
        ASSERT_EQ(lines.size(), c.lines);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0]->layer(), u"MURS");
            EXPECT_EQ(lines[0]->endPoint(), Point3(3, 4, 0));
            if (c.text.find("LAYER") != std::string::npos && c.text.find("LTYPE") == std::string::npos) {
                ObjectPtr<LayerTableRecord> l(lines[0]->layerId(), OpenMode::Read);
                EXPECT_EQ(l->colorIndex(), 3);
            }
        }
        keep.clear();
        for (bool binary : {false, true}) {
            SaveOptions o;
            o.binary = binary;
            std::string out;
            ASSERT_EQ(db.writeDxfBytes(out, o), eOk);
            Database back(false);
            ASSERT_EQ(back.readDxfBytes(out, &msg), eOk) << msg;
            EXPECT_EQ(msg, "");
        }
    }
}

// A binary file cut anywhere after its header: what precedes the cut
// record opens, and the line says where in bytes.
TEST(Dxf, ACutBinaryFileOpensWhatPrecedesTheCut)
{
    Database src;
    fillSample(&src);
    SaveOptions o;
    o.binary = true;
    std::string bytes;
    ASSERT_EQ(src.writeDxfBytes(bytes, o), eOk);
    const size_t entities = bytes.find("ENTITIES");
    ASSERT_NE(entities, std::string::npos);
    for (size_t cut = entities + 200; cut < bytes.size(); cut += 997) {
        SCOPED_TRACE(cut);
        Database db(false);
        std::string msg;
        ASSERT_EQ(db.readDxfBytes(std::string_view(bytes).substr(0, cut), &msg), eOk) << msg;
        EXPECT_NE(msg.find("réparé : "), std::string::npos) << msg;
        EXPECT_NE(msg.find(" (octet "), std::string::npos) << msg;
        std::string out;
        ASSERT_EQ(db.writeDxfBytes(out, o), eOk);
        Database back(false);
        EXPECT_EQ(back.readDxfBytes(out, &msg), eOk) << msg;
    }
}

// Header variables written after the header's ENDSEC (an old writer's
// fault): skipped with one line that counts them, nothing else lost.
TEST(Dxf, HeaderVariablesAfterTheHeaderAreSkippedAndCounted)
{
    const std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$INSUNITS\n 70\n4\n  0\nENDSEC\n"
                             "  9\n$EXTMIN\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  9\n$EXTMAX\n 10\n3.0\n 20\n4.0\n 30\n0.0\n"
                             "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nMURS\n 10\n0\n 20\n0\n 11\n3\n 21\n4\n"
                             "  0\nENDSEC\n  9\n$LIMMAX\n 10\n420.0\n 20\n297.0\n  0\nEOF\n";
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxfBytes(text, &msg), eOk) << msg;
    EXPECT_EQ(msg, "lu sans : 3 variable(s) d'en-tête hors de la section HEADER");
    EXPECT_EQ(db.headerInt("$INSUNITS", 0), 4);
    EXPECT_EQ(db.originalVersion(), DxfVersion::R12);
    std::deque<ObjectPtr<Entity>> keep;
    const auto lines = all<Line>(&db, keep);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->layer(), u"MURS");
}

// Files of tests/data/ezdxf_make.py (line 1 gives the command).
TEST(Dxf, DrawingsWrittenByEzdxfReadWithTheirProperties)
{
    const char* const kFiles[] = {"ezdxf_R12.dxf", "ezdxf_R12_bin.dxf", "ezdxf_R2000.dxf", "ezdxf_R2004.dxf",
                                  "ezdxf_R2007.dxf", "ezdxf_R2010.dxf", "ezdxf_R2013.dxf", "ezdxf_R2013_bin.dxf"};
    constexpr double kTol = 1e-12;
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        Database db(false);
        std::string msg;
        ASSERT_EQ(db.readDxf(std::string("Z:") + TAVIK_SOURCE_DIR + "/platform/cad/tests/data/" + name, &msg), eOk) << msg;
        const bool r12 = std::string(name).find("R12") != std::string::npos;
        {
            ObjectPtr<LayerTableRecord> l(db.recordId(kLayerTable, u"CADASTRE"), OpenMode::Read);
            ASSERT_TRUE(l);
            EXPECT_EQ(l->colorIndex(), 3);
        }
        std::deque<ObjectPtr<Entity>> keep;
        auto lines = all<Line>(&db, keep);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->layer(), u"CADASTRE");
        EXPECT_EQ(lines[0]->colorIndex(), 1);
        EXPECT_EQ(lines[0]->startPoint(), Point3(1.5, 2.25, 0));
        EXPECT_EQ(lines[0]->endPoint(), Point3(11.5, 7.25, 0));
        const GroupList* x = lines[0]->xDataGroups();
        ASSERT_TRUE(x);
        ASSERT_EQ(x->size(), 4u);
        EXPECT_EQ((*x)[1].s, u"CLE$valeur");
        EXPECT_EQ((*x)[2].d[0], 2.5);
        EXPECT_EQ((*x)[3].i, 7);
        auto points = all<PointEntity>(&db, keep);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0]->position(), Point3(3, 4, 5));
        auto circles = all<Circle>(&db, keep);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->center(), Point3(10, 10, 0));
        EXPECT_EQ(circles[0]->radius(), 2.5);
        EXPECT_EQ(circles[0]->colorIndex(), 2);
        auto arcs = all<Arc>(&db, keep);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_NEAR(arcs[0]->startAngle(), kPi / 6, kTol);
        EXPECT_NEAR(arcs[0]->endAngle(), 2 * kPi / 3, kTol);
        auto texts = all<Text>(&db, keep);
        std::vector<Text*> plain;
        for (Text* t : texts)
            if (!objectCast<Attribute>(t)) plain.push_back(t);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0]->textString(), u"Parcelle 12");
        EXPECT_EQ(plain[0]->height(), 1.25);
        EXPECT_NEAR(plain[0]->rotation(), 15 * kPi / 180, kTol);
        EXPECT_EQ(plain[0]->layer(), u"TEXTES");
        auto refs = all<BlockReference>(&db, keep);
        ASSERT_EQ(refs.size(), 1u);
        EXPECT_EQ(refs[0]->blockName(), u"BORNE");
        EXPECT_NEAR(refs[0]->rotation(), kPi / 6, kTol);
        EXPECT_EQ(refs[0]->scaleFactors().x, 2);
        auto atts = refs[0]->attributeIds();
        ASSERT_EQ(atts.size(), 1u);
        {
            ObjectPtr<Attribute> a(atts[0], OpenMode::Read);
            EXPECT_EQ(a->tag(), u"NUM");
            EXPECT_EQ(a->textString(), u"42");
        }
        auto polys = all<PolylineBase>(&db, keep);
        ASSERT_EQ(polys.size(), 2u);
        EXPECT_TRUE(objectCast<Polyline2d>(polys[0]));
        EXPECT_TRUE(polys[0]->isClosed());
        EXPECT_EQ(polys[0]->vertexIds().size(), 3u);
        EXPECT_TRUE(objectCast<Polyline3d>(polys[1]));
        Point3 end;
        ASSERT_EQ(polys[1]->getEndPoint(end), eOk);
        EXPECT_EQ(end, Point3(10, 0, 2));
        if (r12) continue;
        auto lws = all<LwPolyline>(&db, keep);
        ASSERT_EQ(lws.size(), 1u);
        EXPECT_EQ(lws[0]->numVerts(), 3);
        EXPECT_TRUE(lws[0]->isClosed());
        EXPECT_EQ(lws[0]->elevation(), 3);
        EXPECT_EQ(lws[0]->bulgeAt(1), 1.0);
        EXPECT_EQ(lws[0]->vertices()[2].startWidth, 0.5);
        auto ellipses = all<Ellipse>(&db, keep);
        ASSERT_EQ(ellipses.size(), 1u);
        EXPECT_EQ(ellipses[0]->majorAxis(), Vector3(4, 0, 0));
        EXPECT_EQ(ellipses[0]->radiusRatio(), 0.5);
        EXPECT_EQ(ellipses[0]->startParam(), 0.5);
        auto splines = all<Spline>(&db, keep);
        ASSERT_EQ(splines.size(), 1u);
        EXPECT_EQ(splines[0]->fitPoints().size(), 5u);
        auto mtexts = all<MText>(&db, keep);
        ASSERT_EQ(mtexts.size(), 1u);
        EXPECT_EQ(mtexts[0]->text(), u"Ligne un\nLigne deux");
        EXPECT_EQ(mtexts[0]->textHeight(), 2);
        auto hatches = all<Hatch>(&db, keep);
        ASSERT_EQ(hatches.size(), 1u);
        ASSERT_EQ(hatches[0]->numLoops(), 2);
        EXPECT_TRUE(hatches[0]->loops()[0].isPolyline());
        EXPECT_EQ(hatches[0]->loops()[0].vertices.size(), 4u);
        ASSERT_EQ(hatches[0]->loops()[1].edges.size(), 1u);
        EXPECT_EQ(hatches[0]->loops()[1].edges[0].radius, 3);
        double area = 0;
        hatches[0]->getArea(area);
        EXPECT_NEAR(area, 400 - kPi * 9, 1e-9);
    }
}

namespace {

std::string corpusFile(const char* name)
{
    return std::string("Z:") + TAVIK_SOURCE_DIR + "/platform/cad/tests/data/corpus/" + name;
}

uint64_t largestHandle(Database* db, ObjectId except)
{
    uint64_t h = 0;
    for (ObjectStub* s : db->allStubs())
        if (ObjectId(s) != except) h = std::max(h, ObjectId(s).handle().value());
    return h;
}

}  // namespace

// A layer that entities use but the table lacks is made with a handle
// above every other: the named-object dictionary still finds its entries.
TEST(Dxf, LayersMadeByAReadTakeNoHandleOfTheFile)
{
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxf(corpusFile("fragments_2000.dxf"), &msg), eOk) << msg;
    EXPECT_EQ(msg, "");
    ObjectId absent = db.recordId(kLayerTable, u"ABSENT");
    ASSERT_TRUE(absent.isValid());
    EXPECT_GT(absent.handle().value(), 0x58u);  // the file's ACAD_GROUP
    EXPECT_GT(absent.handle().value(), 0x30u);  // its $HANDSEED
    // Only what the reading made after it (standard records) lies above.
    EXPECT_LT(absent.handle().value(), db.handseed().value());
    ObjectPtr<Dictionary> nod(db.namedObjectsDictionaryId(), OpenMode::Read);
    ASSERT_TRUE(nod);
    ObjectId group, layouts;
    ASSERT_EQ(nod->getAt(u"ACAD_GROUP", group), eOk);
    EXPECT_EQ(group.handle().value(), 0x58u);
    EXPECT_TRUE(ObjectPtr<Dictionary>(group, OpenMode::Read));
    ASSERT_EQ(nod->getAt(u"ACAD_LAYOUT", layouts), eOk);
    EXPECT_TRUE(ObjectPtr<Dictionary>(layouts, OpenMode::Read));
    ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::Read);
    ObjectPtr<Layout> model(ms->getLayoutId(), OpenMode::Read);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->getBlockTableRecordId(), db.modelSpaceId());
    // Every handle once.
    std::set<uint64_t> seen;
    for (ObjectStub* s : db.allStubs()) {
        const uint64_t h = ObjectId(s).handle().value();
        EXPECT_NE(h, 0u);
        EXPECT_TRUE(seen.insert(h).second) << Handle(h).text();
    }
    EXPECT_LT(largestHandle(&db, ObjectId()), db.handseed().value());
}

TEST(Dxf, FragmentsOfOtherWritersReadAsMeant)
{
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxf(corpusFile("fragments_2000.dxf"), &msg), eOk) << msg;
    std::deque<ObjectPtr<Entity>> keep;
    // 10, 11, 20, 21, 30, 31.
    auto lines = all<Line>(&db, keep);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->startPoint(), Point3(1.5, 2.25, 0));
    EXPECT_EQ(lines[0]->endPoint(), Point3(11.5, 7.25, 0));
    // No subclass marker: still an ellipse of ratio 0.5.
    auto ellipses = all<Ellipse>(&db, keep);
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_EQ(ellipses[0]->center(), Point3(30, 5, 0));
    EXPECT_EQ(ellipses[0]->majorAxis(), Vector3(4, 0, 0));
    EXPECT_EQ(ellipses[0]->radiusRatio(), 0.5);
    EXPECT_EQ(ellipses[0]->layer(), u"MURS");
    // 340 "Standard": the text style of that name.
    ObjectPtr<DimStyleTableRecord> dim(db.recordId(kDimStyleTable, u"Standard"), OpenMode::Read);
    ASSERT_TRUE(dim);
    ASSERT_TRUE(dim->variable(340));
    EXPECT_EQ(ObjectId(dim->variable(340)->id), db.recordId(kTextStyleTable, u"Standard"));
    // The text style without a name (a shape file) is kept.
    ObjectPtr<SymbolTable> styles(db.textStyleTableId(), OpenMode::Read);
    std::vector<std::u16string> names;
    for (ObjectId id : styles->recordIds()) {
        ObjectPtr<TextStyleTableRecord> st(id, OpenMode::Read);
        names.push_back(st->name());
        if (st->name().empty()) {
            EXPECT_EQ(st->fileName(), u"ltypeshp.shx");
        }
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Standard", u""}));
    // Sections the host does not use go back where the version has them.
    const struct {
        DxfVersion v;
        bool thumbnail, acds, other;
    } kCases[] = {{DxfVersion::R2013, true, true, true},
                  {DxfVersion::R2000, true, false, true},
                  {DxfVersion::R12, false, false, false}};
    for (const auto& c : kCases) {
        SaveOptions o;
        o.version = c.v;
        std::string out;
        ASSERT_EQ(db.writeDxfBytes(out, o), eOk);
        EXPECT_EQ(out.find("\r\nTHUMBNAILIMAGE\r\n 90\r\n8\r\n310\r\n424D000000000000\r\n") != std::string::npos,
                  c.thumbnail);
        EXPECT_EQ(out.find("\r\nACDSDATA\r\n") != std::string::npos, c.acds);
        EXPECT_EQ(out.find("\r\nTAVIKDATA\r\n  1\r\ndonnees d'une autre application\r\n") != std::string::npos, c.other);
        EXPECT_EQ(out.find("\r\nltypeshp.shx\r\n") != std::string::npos, true);
    }
}

TEST(Dxf, GenuineR12FilesKeepTheirTablesAndBlocksWithoutNames)
{
    {
        Database db(false);
        std::string msg;
        ASSERT_EQ(db.readDxf(corpusFile("r12_no_handles.dxf"), &msg), eOk) << msg;
        ObjectPtr<LayerTableRecord> murs(db.recordId(kLayerTable, u"MURS"), OpenMode::Read);
        ASSERT_TRUE(murs);
        EXPECT_EQ(murs->colorIndex(), 1);
        EXPECT_EQ(murs->linetypeObjectId(), db.recordId(kLinetypeTable, u"DASHED"));
        EXPECT_TRUE(db.recordId(kDimStyleTable, u"STANDARD").isValid());
        EXPECT_TRUE(db.recordId(kLayerTable, u"ABSENT").isValid());
        std::deque<ObjectPtr<Entity>> keep;
        auto lines = all<Line>(&db, keep);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->layer(), u"MURS");
        auto texts = all<Text>(&db, keep);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->textStyle(), db.recordId(kTextStyleTable, u"STANDARD"));
        auto refs = all<BlockReference>(&db, keep);
        ASSERT_EQ(refs.size(), 1u);
        EXPECT_EQ(refs[0]->blockName(), u"BORNE");
    }
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxf(corpusFile("block_without_name.dxf"), &msg), eOk) << msg;
    ObjectPtr<BlockTableRecord> b(db.recordId(kBlockTable, u"*U1"), OpenMode::Read);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isAnonymous());
    ASSERT_EQ(b->entityCount(), 1u);
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    ASSERT_EQ(db.saveAs(winPath("sans_nom.dxf"), {}, &msg), eOk);
    int status = 0;
    const std::string out = python("ezdxf_audit.py", {hostPath("sans_nom.dxf")}, &status);
    EXPECT_NE(out.find("errors=0 "), std::string::npos) << out;
    EXPECT_NE(out.find("POINT|0|256|(1.0,2.0,0.0)"), std::string::npos) << out;
}

// The column objects of an R2018 MTEXT stay apart from its own values.
TEST(Dxf, MTextColumnsOf2018KeepTheTextsPlace)
{
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxf(corpusFile("ezdxf_2018_mixed.dxf"), &msg), eOk) << msg;
    std::deque<ObjectPtr<Entity>> keep;
    auto mtexts = all<MText>(&db, keep);
    ASSERT_EQ(mtexts.size(), 2u);
    EXPECT_EQ(mtexts[1]->location(), Point3(100, 40, 0));
    EXPECT_EQ(mtexts[1]->textHeight(), 1.5);
    EXPECT_EQ(mtexts[1]->width(), 20);
    EXPECT_EQ(mtexts[1]->text(), u"Colonne un\nColonne deux");
}

// Columns of a multiline text and its defined height kept through a file;
// a right-aligned text's position moved to its box from the alignment.
TEST(Dxf, MtextColumnsAndTextAlignment)
{
    Database db(true);
    auto* m = new MText;
    m->setContents(u"a b c");
    m->setDefinedHeight(12);
    m->setStaticColumns(10, 2, 3);
    EXPECT_EQ(m->columnType(), 1);
    EXPECT_EQ(m->columnCount(), 3);
    auto* t = new Text;
    t->setTextString(u"abcd");
    t->setHeight(1);
    t->setHorizontalMode(2);
    t->setAlignmentPoint({10, 0, 0});
    ASSERT_EQ(t->adjustAlignment(&db), eOk);
    // Four characters of 0.9 x height: the box starts 3.6 before.
    EXPECT_NEAR(t->position().x, 6.4, 1e-12);
    {
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(m), eOk);
        ASSERT_EQ(ms->appendEntity(t), eOk);
        m->close();
        t->close();
    }
    std::string bytes;
    ASSERT_EQ(db.writeDxfBytes(bytes), eOk);
    Database relu(false);
    ASSERT_EQ(relu.readDxfBytes(bytes), eOk);
    ObjectPtr<BlockTableRecord> ms(relu.modelSpaceId(), OpenMode::Read);
    const std::vector<ObjectId> ids = ms->entityIds();
    ASSERT_EQ(ids.size(), 2u);
    ObjectPtr<MText> r(ids[0], OpenMode::Read);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->columnType(), 1);
    EXPECT_EQ(r->columnCount(), 3);
    EXPECT_EQ(r->columnWidth(), 10);
    EXPECT_EQ(r->columnGutter(), 2);
    EXPECT_EQ(r->actualHeight(), 12);
    ObjectPtr<Text> rt(ids[1], OpenMode::Read);
    EXPECT_NEAR(rt->position().x, 6.4, 1e-9);
}

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// The block records of a file (the fuzz seed fragments_2000.dxf): one
// missing while its BLOCK names it, one of another class, an owner that is
// an entity, a record or a table given twice. Each opens with its line and
// saves (ASCII, binary, R12); the saved file reads again and in ezdxf, with
// the drawing's entities.
TEST(Dxf, BlockRecordsMissingOrOfAnotherKindOpenAndSave)
{
    std::string seed;
    ASSERT_TRUE(sys::readFile(std::string("Z:") + TAVIK_SOURCE_DIR + "/platform/cad/tests/data/fuzz/fragments_2000.dxf", seed));
    const std::string model = "  0\r\nBLOCK_RECORD\r\n  5\r\n1F\r\n330\r\n1\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\n"
                              "AcDbBlockTableRecord\r\n  2\r\n*Model_Space\r\n340\r\n56\r\n";
    const std::string paper = "  0\r\nBLOCK_RECORD\r\n  5\r\n1B\r\n330\r\n1\r\n100\r\nAcDbSymbolTableRecord\r\n100\r\n"
                              "AcDbBlockTableRecord\r\n  2\r\n*Paper_Space\r\n340\r\n57\r\n";
    const size_t tableAt = seed.find("  0\r\nTABLE\r\n  2\r\nBLOCK_RECORD\r\n");
    const std::string table = seed.substr(tableAt, seed.find("ENDTAB\r\n", tableAt) + 8 - tableAt);
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } kCases[] = {
        // The crash the fuzzer found: the record's class became BLOCK.
        {"BLOCK in the table", replaced(seed, model, replaced(model, "BLOCK_RECORD", "BLOCK")),
         "réparé : 1 enregistrement(s) BLOCK_RECORD manquant(s), recréé(s) (ligne 359), "
         "1 enregistrement(s) d'une autre table (ligne 311)"},
        {"model space record removed", replaced(seed, model, ""),
         "réparé : 1 enregistrement(s) BLOCK_RECORD manquant(s), recréé(s) (ligne 345)"},
        {"paper space record removed", replaced(seed, paper, ""),
         "réparé : 1 enregistrement(s) BLOCK_RECORD manquant(s), recréé(s) (ligne 383)"},
        {"owner an entity read later", replaced(seed, "  0\r\nBLOCK\r\n  5\r\n20\r\n330\r\n1F\r\n", "  0\r\nBLOCK\r\n  5\r\n20\r\n330\r\n50\r\n"), ""},
        {"owner an entity read before", replaced(seed, "  0\r\nBLOCK\r\n  5\r\n1C\r\n330\r\n1B\r\n", "  0\r\nBLOCK\r\n  5\r\n1C\r\n330\r\n21\r\n"), ""},
        {"owner an entity, record removed",
         replaced(replaced(seed, model, ""), "  0\r\nBLOCK\r\n  5\r\n20\r\n330\r\n1F\r\n", "  0\r\nBLOCK\r\n  5\r\n20\r\n330\r\n50\r\n"),
         "réparé : 1 enregistrement(s) BLOCK_RECORD manquant(s), recréé(s) (ligne 345)"},
        {"record given twice", replaced(seed, model, model + model), "lu sans : 1 enregistrement(s) BLOCK_RECORD en double"},
        {"marker given twice", replaced(seed, model, replaced(model, "AcDbBlockTableRecord\r\n", "AcDbBlockTableRecord\r\n100\r\nAcDbBlockTableRecord\r\n")), ""},
        {"table given twice", replaced(seed, table, table + table), "lu sans : 3 enregistrement(s) BLOCK_RECORD en double"},
    };
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Database db(false);
        std::string msg;
        ASSERT_EQ(db.readDxfBytes(c.text, &msg), eOk) << msg;
        EXPECT_EQ(msg, c.message);
        // Every record of the block table is a block record, and the spaces are there.
        ObjectPtr<SymbolTable> blocks(db.blockTableId(), OpenMode::Read);
        ASSERT_TRUE(blocks);
        for (ObjectId id : blocks->recordIds()) {
            ObjectPtr<BlockTableRecord> r(id, OpenMode::Read);
            EXPECT_EQ(r.openStatus(), eOk);
        }
        EXPECT_EQ(countTypes(&db).at("LINE"), 1);
        for (int k = 0; k < 3; ++k) {
            SaveOptions o;
            o.binary = k == 1;
            if (k == 2) o.version = DxfVersion::R12;
            const std::string name = std::string("blocs_") + std::to_string(k) + ".dxf";
            ASSERT_EQ(db.saveAs(winPath(name), o, &msg), eOk) << msg;
            Database back(false);
            ASSERT_EQ(back.readDxf(winPath(name), &msg), eOk) << msg;
            EXPECT_EQ(msg, "");
            int status = 0;
            const std::string out = python("ezdxf_audit.py", {hostPath(name)}, &status);
            ASSERT_EQ(status, 0) << out;
            EXPECT_NE(out.find(" errors=0 "), std::string::npos) << out;
            EXPECT_NE(out.find("\nLINE|MURS|"), std::string::npos) << out;
        }
    }
}

// MTEXT as an open-source CAD program writes it in DXF 2000: its layer,
// linetype, colour, lineweight, scale, visibility and true colour after
// its own subclass marker are the entity's, and are saved among its own.
TEST(Dxf, CommonGroupsAfterTheSubclassMarkerAreTheEntitys)
{
    const std::string text =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n  0\nLTYPE\n  2\nDASHED\n 70\n0\n  3\n__ __\n 72\n65\n 73\n0\n 40\n0.0\n"
        "  0\nENDTAB\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nTEXTES\n 62\n5\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nMTEXT\n  5\n2A\n100\nAcDbEntity\n100\nAcDbMText\n  8\nTEXTES\n  6\nDASHED\n"
        " 62\n3\n370\n35\n 48\n2.5\n 60\n1\n420\n16711680\n 10\n1.0\n 20\n2.0\n 30\n0.0\n 40\n2.5\n  1\nParcelle 12\n"
        "  0\nENDSEC\n  0\nEOF\n";
    Database db(false);
    std::string msg;
    ASSERT_EQ(db.readDxfBytes(text, &msg), eOk) << msg;
    EXPECT_EQ(msg, "");
    std::deque<ObjectPtr<Entity>> keep;
    const auto texts = all<MText>(&db, keep);
    ASSERT_EQ(texts.size(), 1u);
    const MText* m = texts[0];
    EXPECT_EQ(m->layer(), u"TEXTES");
    EXPECT_EQ(m->linetype(), u"DASHED");
    EXPECT_EQ(m->colorIndex(), 3);
    EXPECT_EQ(m->lineWeight(), 35);
    EXPECT_EQ(m->linetypeScale(), 2.5);
    EXPECT_EQ(m->visibility(), Visibility::Invisible);
    EXPECT_EQ(m->text(), u"Parcelle 12");
    keep.clear();
    std::string out;
    ASSERT_EQ(db.writeDxfBytes(out), eOk);
    const size_t at = out.find("\r\nMTEXT\r\n");
    ASSERT_NE(at, std::string::npos);
    const std::string entity = out.substr(at, out.find("AcDbMText", at) - at);
    for (const char* g : {"\r\n  8\r\nTEXTES\r\n", "\r\n  6\r\nDASHED\r\n", "\r\n 62\r\n     3\r\n", "\r\n370\r\n    35\r\n",
                          "\r\n 48\r\n2.5\r\n", "\r\n 60\r\n     1\r\n", "\r\n420\r\n16711680\r\n"})
        EXPECT_NE(entity.find(g), std::string::npos) << g << entity;
}
