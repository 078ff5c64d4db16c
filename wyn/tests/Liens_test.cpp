// Entity links: SLINK scripted in the console host (add, remove, delete,
// view), its counter shared by two console processes, the extended data
// read back by python3-ezdxf; S_LINKCONT and S_LINKPROX on random parcels
// and blocks against python3-shapely's containment and distances.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Liens.h"
#include "wyn/vectorbase/XData.h"

using namespace wyntest;

namespace {

std::string fichierUid() { return tavik::test::rootPath() + "/drives/c/TAVIK_32/INI/LINKXDATA.UID"; }

std::string ligne(const char* var, double y, const char* xdata = nullptr)
{
    char t[300];
    snprintf_c(t, sizeof t, "(entmake '((0 . \"LINE\") (8 . \"0\") (10 0.0 %g 0.0) (11 1.0 %g 0.0)%s%s%s))\n(setq %s (entlast))\n",
                  y, y, xdata ? " (-3 (\"WYN\" " : "", xdata ? xdata : "", xdata ? "))" : "", var);
    return t;
}

// The "WYN" strings of each LINE of a drawing, by its y, as ezdxf reads them.
std::string xdataLignes(const std::string& dxf)
{
    return python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in sorted(d.modelspace().query('LINE'), key=lambda e: e.dxf.start.y):\n"
        "    x = e.get_xdata('WYN') if e.has_xdata('WYN') else []\n"
        "    print('%g:' % e.dxf.start.y, ','.join(v for c, v in x if c == 1000))\n",
        dxf);
}

}  // namespace

// The edge table of the command: three entities of which one holds the
// link 12 all get 12; new links take the counter's next values; E takes
// the link name off the selected entities only, S the exact link off the
// whole drawing; V makes the members the current selection.
TEST(Liens, SlinkAddRemoveDeleteView)
{
    tavik::test::writeHostFile(fichierUid(), "40\n");
    const std::string sortie = tavik::test::rootPath() + "/liens.dxf";
    std::string s = "(tstvarmod \"AID\" 1)\n";
    s += ligne("a", 0) + ligne("b", 1, "(1000 . \"RES$12\") (1000 . \"AUTRE$5\")") + ligne("c", 2);
    s += ligne("d", 3) + ligne("e", 4) + ligne("f", 5, "(1000 . \"AUTRE$7\")");
    // A: a, b, c in one selection; then d alone, then e alone.
    s += "SLINK\nA\nres\n0.5,0\n0.5,1\n0.5,2\n\n0.5,3\n\n0.5,4\n\n\n";
    s += "(princ \"\\n#A#\")\n";
    // E on b: its RES string goes, AUTRE stays; a and c keep theirs.
    s += "SLINK\nE\n\n0.5,1\n\n\n(princ \"\\n#E#\")\n";
    // S from c: RES$12 goes from the whole drawing (a and c), d and e keep
    // theirs.
    s += "SLINK\nS\n\n0.5,2\n\n\n(princ \"\\n#S#\")\n";
    // V on d selects d; on a (no link any more) selects nothing.
    s += "SLINK\nV\n\n0.5,3\n\n(princ (strcat \"\\nCHOISIS \" (itoa (sslength (ssget \"I\")))))\n";
    s += "SLINK\nV\n\n0.5,0\n\n(princ \"\\n#V#\")\n";
    // D: accepted, nothing done.
    s += "SLINK\nD\n";
    const std::string out = console(s, {"-o", sortie});
    const size_t a = out.find("#A#"), e = out.find("#E#"), sp = out.find("#S#"), v = out.find("#V#");
    ASSERT_NE(v, std::string::npos) << out;
    const std::string partA = out.substr(0, a), partE = out.substr(a, e - a), partS = out.substr(e, sp - e),
                      partV = out.substr(sp, v - sp);
    EXPECT_NE(partA.find(" 3 Entites Reliées (2 Nouvelles) ID=c "), std::string::npos) << partA;
    EXPECT_NE(partA.find(" 1 Entites Reliées (1 Nouvelles) ID=29 "), std::string::npos) << partA;
    EXPECT_NE(partA.find(" 1 Entites Reliées (1 Nouvelles) ID=2a "), std::string::npos) << partA;
    EXPECT_EQ(tavik::test::readHostFile(fichierUid()), "42\n");
    EXPECT_NE(partE.find(" Lien supprimé sur 1 Entites "), std::string::npos) << partE;
    EXPECT_NE(partS.find(" Lien supprimé sur 2 Entites "), std::string::npos) << partS;
    EXPECT_NE(partV.find(" Lien Trouvé sur sur 1 Entites (RES$41)"), std::string::npos) << partV;
    EXPECT_NE(partV.find("CHOISIS 1"), std::string::npos) << partV;
    EXPECT_NE(partV.find(" Lien Trouvé sur sur 0 Entites"), std::string::npos) << partV;
    EXPECT_EQ(xdataLignes(sortie), "0: \n1: AUTRE$5\n2: \n3: RES$41\n4: RES$42\n5: AUTRE$7\n");
}

// Two console processes linking at the same time never share a number.
TEST(Liens, TwoProcessesNeverShareALinkNumber)
{
    tavik::test::writeHostFile(fichierUid(), "0\n");
    const std::string racine = tavik::test::rootPath();
    constexpr int kLiens = 25;
    std::string s;
    for (int i = 0; i < kLiens; ++i) s += ligne("x", i) + "SLINK\nA\nP\n0.5," + std::to_string(i) + "\n\n\n";
    tavik::test::writeHostFile(racine + "/para.scr", s);
    int fd[2] = {-1, -1};
    pid_t p[2];
    for (int k = 0; k < 2; ++k)
        p[k] = tavik::test::startProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-s", racine + "/para.scr"}, &fd[k]);
    std::multiset<long> vus;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(tavik::test::waitChild(p[k], 240000), 0);
        const std::string out = tavik::test::readCaptured(fd[k]);
        const std::regex id("ID=([0-9a-f]+)");
        for (std::sregex_iterator it(out.begin(), out.end(), id), fin; it != fin; ++it)
            vus.insert(std::stol((*it)[1].str(), nullptr, 16));
    }
    ASSERT_EQ(vus.size(), 2u * kLiens);
    long attendu = 1;
    for (long n : vus) EXPECT_EQ(n, attendu++);
}

// lien_traite with "*$" and flag 2 gathers every entity holding any "WYN"
// string; an exact pattern takes only its own string.
TEST(Liens, PatternsOfTheLinkEngine)
{
    cad::Database db{true};
    cad::Database* avant = cad::workingDatabase();
    cad::setWorkingDatabase(&db);
    db_courante_fixe(&db, 0);
    const char16_t* xdatas[] = {u"NET$1", u"RES$3", nullptr, u"RES$4"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new cad::Line({0, double(i), 0}, {1, double(i), 0});
        cad::ObjectId id;
        ASSERT_EQ(espace_ajoute(id, l, 1, &db), 1);
        if (xdatas[i]) {
            const std::string t = sys::fromUtf16(xdatas[i]);
            ASSERT_TRUE(xd_objet_ecrit(l, "WYN", t.substr(0, 3).c_str(), t.substr(4).c_str()));
        }
        l->close();
    }
    CMyCStringArray tous{"*$"};
    lien_selection[0] = lien_selection[1] = 0;
    EXPECT_EQ(lien_traite(tous, nullptr, 2), 3);
    EXPECT_TRUE(tous.empty());
    int32_t n = 0;
    cad::ssLength(lien_selection, n);
    EXPECT_EQ(n, 3);
    cad::ssFree(lien_selection);
    lien_selection[0] = lien_selection[1] = 0;
    // "RES$3!" with "RES$4!" in one pass: the name part once, both strings.
    CMyCStringArray exacts{"RES$3!", "RES$4!", "NET$"};
    EXPECT_EQ(lien_traite(exacts, nullptr, 0), 3);
    CMyCStringArray un{"RES$4!"};
    EXPECT_EQ(lien_traite(un, nullptr, 1), 1);
    EXPECT_EQ(lien_dernier, "RES$4");
    CMyCStringArray joker{"R?S*"};
    EXPECT_EQ(lien_traite(joker, nullptr, 0), 1);
    db_courante_fixe(nullptr, 0);
    cad::setWorkingDatabase(avant);
}

namespace {

const char* const kOracle = TAVIK_SOURCE_DIR "/wyn/tests/data/liens_oracle.py";

std::string oracle(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", kOracle};
    for (const std::string& a : args) argv.push_back(a);
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(argv, &rc, 300000);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

}  // namespace

// Random separated parcels (closed polylines) and blocks: each block takes
// the number of the parcel shapely finds containing its point, else of the
// parcel nearest within the distance (LINKCONT), or of the parcel whose
// outline is nearest within the distance (LINKPROX); the others none.
TEST(Liens, ContainmentAndProximityAgainstShapely)
{
    const std::string racine = tavik::test::rootPath();
    struct Cas {
        const char* fonction;
        const char* mode;
        const char* distance;
        int graine;
    } const cas[] = {{"S_LINKCONT", "cont", "0", 1}, {"S_LINKCONT", "cont", "3", 2}, {"S_LINKPROX", "prox", "2.5", 3},
                     {"S_LINKPROX", "prox", "0", 4}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.fonction) + " " + c.distance);
        const std::string dxf = racine + "/parcelles.dxf", attendu = racine + "/attendu.json",
                          sortie = racine + "/parcelles_out.dxf";
        oracle({"genere", sys::hostPath(dxf), sys::hostPath(attendu), std::to_string(c.graine), c.mode, c.distance});
        char ligneLisp[200];
        std::snprintf(ligneLisp, sizeof ligneLisp, "(%s \"PARC\" \"0=LWPOLYLINE\" \"0=INSERT\" %s)\n", c.fonction,
                      c.distance);
        const std::string out =
            console(std::string("(tstvarmod \"AID\" 1)\n") + ligneLisp + "TOUT\n\nTOUT\n\n", {"-i", dxf, "-o", sortie});
        if (std::string(c.distance) == "0" && std::string(c.mode) == "prox") {
            EXPECT_EQ(out.find(" Base : "), std::string::npos) << out;
            EXPECT_EQ(oracle({"verifie", sys::hostPath(sortie), sys::hostPath(attendu), "aucun"}), "OK\n");
            continue;
        }
        EXPECT_NE(out.find(" Link Créés"), std::string::npos) << out;
        EXPECT_EQ(oracle({"verifie", sys::hostPath(sortie), sys::hostPath(attendu), "liens"}), "OK\n") << out;
    }
}
