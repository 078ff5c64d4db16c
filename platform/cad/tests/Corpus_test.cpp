// Drawings written by other programs (tests/data/corpus, SOURCES.txt says
// where each comes from) through cadconsole, checked by ezdxf; R12 saves
// of what R12 lacks; files that cannot be read.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cad/console/Console.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"

namespace {

using cadtest::python;
using tavik::test::rootPath;

const std::string kCorpus = std::string(TAVIK_SOURCE_DIR) + "/platform/cad/tests/data/corpus/";

struct Outcome {
    int status;
    std::string out, err;
};

Outcome console(std::vector<std::string> args)
{
    std::istringstream in;
    std::ostringstream out, err;
    const int rc = cad::runConsole(args, in, out, err);
    return {rc, out.str(), err.str()};
}

// The corpus: every file SOURCES.txt names that ezdxf reads.
std::vector<std::string> corpus()
{
    std::vector<std::string> r;
    std::ifstream f(kCorpus + "SOURCES.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::string name = line.substr(0, line.find(' '));
        // ezdxf reads no nameless block, nor (for a hatch and a viewport)
        // common groups after the subclass marker: that file has its test.
        if (name != "block_without_name.dxf" && name != "common_groups_2004.dxf") r.push_back(name);
    }
    return r;
}

// cadconsole -i in -o out, then -i out -o out2; the first line it printed.
std::string roundTrip(const std::string& in, const std::string& out, const std::string& out2)
{
    Outcome r = console({"-i", in, "-o", out});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const Outcome again = console({"-i", out, "-o", out2});
    EXPECT_EQ(again.status, 0) << again.err;
    const size_t at = r.out.find(" : ");
    return at == std::string::npos ? std::string() : sys::fromUtf8(r.out.substr(at + 3, r.out.find('\n', at) - at - 3));
}

}  // namespace

TEST(DxfCorpus, EveryFileKeepsItsEntitiesAuditsCleanAndRoundTripsByteForByte)
{
    const std::vector<std::string> files = corpus();
    ASSERT_EQ(files.size(), 13u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string out = rootPath() + "/out.dxf", out2 = rootPath() + "/out2.dxf";
        Outcome r = console({"-i", kCorpus + name, "-o", out});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        r = console({"-i", out, "-o", out2});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        int status = 0;
        const std::string check = python("corpus_check.py", {kCorpus + name, out, out2}, &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_NE(check.find("\nok\n"), std::string::npos) << check;
    }
}

TEST(DxfCorpus, R12SaveConvertsWhatR12LacksAndSaysSo)
{
    const std::string out = rootPath() + "/r12.dxf";
    const Outcome r = console({"-i", kCorpus + "ezdxf_2018_mixed.dxf", "-o", out, "-v", "R12"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(sys::toUtf8("DXF R12 : converties : 1 DIMENSION en INSERT, 2 ELLIPSE en POLYLINE, "
                         "1 HATCH en POLYLINE (contour), 1 HATCH en POLYLINE et LINE, 1 LEADER en POLYLINE, "
                         "3 LWPOLYLINE en POLYLINE, 1 MLINE en POLYLINE, 3 MTEXT en TEXT, 2 SPLINE en POLYLINE, "
                         "1 SPLINE en POLYLINE (par ses points d'ajustement) ; "
                         "non écrites (sans équivalent en R12) : 1 3DSOLID, 1 IMAGE, 1 MESH, 1 RAY, 1 REGION, "
                         "1 WIPEOUT, 1 XLINE\n")),
              std::string::npos)
        << r.out;
    int status = 0;
    const std::string check = python("r12_check.py", {kCorpus + "ezdxf_2018_mixed.dxf", out}, &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("\nok\n"), std::string::npos) << check;
    const std::string audit = python("ezdxf_audit.py", {out}, &status);
    EXPECT_NE(audit.find("version=AC1009 errors=0 "), std::string::npos) << audit;
    // Nothing to convert, nothing said.
    const Outcome plain = console({"-i", kCorpus + "r12_no_handles.dxf", "-o", out, "-v", "R12"});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.find("DXF R12"), std::string::npos) << plain.out;
}

TEST(DxfCorpus, AnUnreadableFileIsRefusedInOneLineWithStatusOne)
{
    const std::string bad = rootPath() + "/casse.dxf";
    tavik::test::writeHostFile(bad, "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nabc\n  0\nENDSEC\n  0\nEOF\n");
    const Outcome r = console({"-i", bad, "-o", rootPath() + "/x.dxf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, sys::toUtf8("cadconsole: " + bad + " : DXF : ligne 7 : nombre réel invalide \"abc\" (code 10)\n"));
}

TEST(DxfCorpus, AReadThatDropsSomethingSaysWhatAndHowMany)
{
    const std::string f = rootPath() + "/pertes.dxf";
    tavik::test::writeHostFile(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nINCONNUE\n  0\nTRUC\n  2\nA\n"
                                  "  0\nTRUC\n  2\nB\n  0\nENDTAB\n  0\nENDSEC\n"
                                  "  0\nSECTION\n  2\nENTITIES\n  0\nSEQEND\n  8\n0\n"
                                  "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n");
    const Outcome r = console({"-i", f, "-o", rootPath() + "/x.dxf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(sys::toUtf8(" : lu sans : 1 SEQEND sans entité complexe, 2 enregistrement(s) TRUC de la table inconnue INCONNUE\n")),
              std::string::npos)
        << r.out;
}

// Groups common to all entities (layer, linetype, colour ...) that a
// writer put after the entity's own subclass marker, in every entity kind
// the host reads: each entity keeps them, as ezdxf reads them where they
// belong, and they go back among the entity's own groups.
TEST(DxfCorpus, CommonGroupsAfterTheSubclassMarkerStayTheEntitys)
{
    const std::string out = rootPath() + "/out.dxf", out2 = rootPath() + "/out2.dxf";
    EXPECT_EQ(roundTrip(kCorpus + "common_groups_2004.dxf", out, out2), "");
    int status = 0;
    const std::string check = python("common_groups_check.py", {kCorpus + "common_groups_2004_plain.dxf", out, out2}, &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("entities=49\nok\n"), std::string::npos) << check;
}

// Files damaged from valid ones of several writers: the host repairs what
// ezdxf's recover mode recovers (and what it lets go, whole records
// before a cut), says so in one line, and the saved file reads in ezdxf.
TEST(DxfCorpus, DamagedFilesOpenWithWhatATolerantReaderRecovers)
{
    const char* const kSources[] = {"ezdxf_2018_mixed.dxf", "ezdxf_r12_mixed.dxf", "ogr2ogr_plan.dxf",
                                    "freecad_A4_Landscape.dxf", "dxsamples_balloon.dxf"};
    const struct {
        const char* mode;
        const char* says;
    } kDamages[] = {
        {"cut:ENTITIES:0.4", "réparé : "},        {"cut:BLOCKS:0.5", "réparé : "},
        {"cut:OBJECTS:0.5", "réparé : "},         {"noendsec:ENTITIES", "section(s) sans ENDSEC"},
        {"noendsec:TABLES", "section(s) sans ENDSEC"}, {"noendsec:OBJECTS", "section(s) sans ENDSEC"},
        {"swap:TABLES:ENTITIES", "section(s) hors de leur place"},
        {"swap:HEADER:OBJECTS", "section(s) hors de leur place"},
        {"strayheader", "lu sans : 3 variable(s) d'en-tête hors de la section HEADER"},
        {"nohandles", ""},
    };
    const std::string damaged = rootPath() + "/abime.dxf", out = rootPath() + "/out.dxf", out2 = rootPath() + "/out2.dxf";
    int status = 0;
    for (const char* src : kSources)
        for (const auto& d : kDamages) {
            SCOPED_TRACE(std::string(src) + " " + d.mode);
            const std::string made = python("dxf_damage.py", {d.mode, kCorpus + src, damaged}, &status);
            if (status != 0) continue;  // no such section (R12 has no OBJECTS)
            const std::string said = roundTrip(damaged, out, out2);
            if (*d.says) EXPECT_NE(said.find(d.says), std::string::npos) << said;
            else EXPECT_EQ(said, "");
            const std::string check = python("recover_check.py", {d.mode, kCorpus + src, damaged, out, out2}, &status);
            EXPECT_EQ(status, 0) << check;
            EXPECT_NE(check.find("\nok\n"), std::string::npos) << check;
        }
}

// A line gone from a file: the groups after it shift and make no sense.
// Refused at the line ezdxf's recover mode refuses too.
TEST(DxfCorpus, AFileThatMakesNoSenseIsRefusedAtItsFirstFault)
{
    const std::string damaged = rootPath() + "/abime.dxf";
    int status = 0;
    python("dxf_damage.py", {"dropline:ENTITIES", kCorpus + "ezdxf_2018_mixed.dxf", damaged}, &status);
    ASSERT_EQ(status, 0);
    const Outcome r = console({"-i", damaged, "-o", rootPath() + "/x.dxf"});
    EXPECT_EQ(r.status, 1);
    const std::string ezdxf = cadtest::shell("/usr/bin/python3 -c 'import sys; from ezdxf import recover; recover.readfile(sys.argv[1])' '" +
                                             damaged + "' 2>&1 | tail -1", &status);
    const size_t at = ezdxf.find("at line ");
    ASSERT_NE(at, std::string::npos) << ezdxf;
    const std::string line = ezdxf.substr(at + 8, ezdxf.find('.', at) - at - 8);
    EXPECT_EQ(r.err, "cadconsole: " + damaged + " : DXF : ligne " + line + " : code de groupe invalide \"AcDbEntity\"\n");
}
