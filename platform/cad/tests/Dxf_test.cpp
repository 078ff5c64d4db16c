// DXF files: round trips in every version and format, files read and
// audited by ezdxf, files written by ezdxf read back, bad files refused.
#include <gtest/gtest.h>

#include <map>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/files.h"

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
            if (v.v != DxfVersion::R12) EXPECT_EQ(countTypes(&src), countTypes(&back));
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
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n", "ligne 7"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nVERTEX\n  0\nENDSEC\n  0\nEOF\n", "ligne 5"},
        {"  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nX\n  0\nLINE\n  0\nENDSEC\n  0\nEOF\n", "ENDBLK"},
        {"", "vide"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n", "fin de fichier"},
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
