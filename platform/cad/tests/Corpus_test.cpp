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
        if (name != "block_without_name.dxf") r.push_back(name);  // ezdxf reads no nameless block
    }
    return r;
}

}  // namespace

TEST(DxfCorpus, EveryFileKeepsItsEntitiesAuditsCleanAndRoundTripsByteForByte)
{
    const std::vector<std::string> files = corpus();
    ASSERT_EQ(files.size(), 11u);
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
