// Topology of surfaces through the console host: nested surfaces and
// surface errors against python3-shapely on drawings python3-ezdxf writes,
// the useless holes of a fixture, and the three height rules of S_TESTZSOL
// (the mesh through the test plug-in's recording fake).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"

using namespace wyntest;

namespace {

const char* const kOracle = TAVIK_SOURCE_DIR "/wyn/tests/data/topologie_oracle.py";

std::string oracle(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", kOracle};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(argv, &rc, 300000);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

// The lines of the output that begin with the prefix, the prefix taken off.
std::vector<std::string> lignes(const std::string& out, const std::string& prefixe)
{
    std::vector<std::string> r;
    std::istringstream s(out);
    for (std::string l; std::getline(s, l);)
        if (l.rfind(prefixe, 0) == 0) r.push_back(l.substr(prefixe.size()));
    return r;
}

const std::string kTout = "TOUT\n\nTOUT\n\n";

// The entities of a set as "x y" of their first point, one "SEL" line each.
const std::string kImprimeSelection =
    "(setq i 0)\n(if r (repeat (sslength r) (setq e (entget (ssname r i))) (princ (strcat \"\\nSEL \" (rtos (car "
    "(cdr (assoc 10 e))) 2 3) \" \" (rtos (cadr (cdr (assoc 10 e))) 2 3))) (setq i (1+ i))))\n";

}  // namespace

// Random surfaces, some nested, one doubled, blocks and open polylines:
// exactly the entities whose reference point lies within a larger surface
// (shapely's contains, on the surface shrunk by the 0.01 offset) are
// selected; the doubled surface selects neither copy.
TEST(Topologie, SelinAgainstShapely)
{
    const std::string racine = tavik::test::rootPath();
    for (int graine : {1, 2, 3}) {
        SCOPED_TRACE(graine);
        const std::string dxf = racine + "/selin.dxf", attendu = racine + "/selin.txt";
        oracle({"selin", sys::hostPath(dxf), sys::hostPath(attendu), std::to_string(graine)});
        const std::string out =
            console("(tstvarmod \"AID\" 1)\n(setq r (S_SELIN \"\" \"0=LWPOLYLINE\"))\n" + kTout + kImprimeSelection,
                    {"-i", dxf});
        std::vector<std::string> lus = lignes(out, "SEL ");
        std::sort(lus.begin(), lus.end());
        std::string texte;
        for (const std::string& l : lus) texte += l + "\n";
        EXPECT_EQ(texte, tavik::test::readHostFile(attendu)) << out;
        EXPECT_NE(out.find(" Il y a " + std::to_string(lus.size()) + " entités sélectionnées"), std::string::npos)
            << out;
    }
}

TEST(Topologie, SelinWithoutEntitiesToTreat)
{
    const std::string out = console("(tstvarmod \"AID\" 1)\n(setq r (S_SELIN \"0=CIRCLE\" \"0=LWPOLYLINE\"))\n" +
                                    kTout + "(princ (strcat \"\\nR \" (if r \"set\" \"nil\")))\n");
    EXPECT_NE(out.find(" Pas d'entités à traiter "), std::string::npos) << out;
    EXPECT_NE(out.find("\nR nil"), std::string::npos) << out;
    // A missing argument: the wrong-argument report, nil.
    const std::string mauvais = console("(tstvarmod \"AID\" 1)\n(princ (S_SELIN \"0=LINE\"))\n");
    EXPECT_NE(mauvais.find("paramètre de la fonction \"S_SELIN\""), std::string::npos) << mauvais;
}

// Error outlines and lines: the pieces of the noded outlines that are not
// used once on each side (shapely), two squares giving one outline; a gap
// and an overlap are errors, a vertex missing on a shared edge is not.
TEST(Topologie, ErrsurfAgainstShapely)
{
    const std::string racine = tavik::test::rootPath();
    const struct {
        const char* cas;
        const char* attendu;
    } cas[] = {{"deux", "OK 1 0\n"}, {"fautes", "OK 2 0\n"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const std::string dxf = racine + "/errsurf.dxf", attendu = racine + "/errsurf.wkt",
                          sortie = racine + "/errsurf_out.dxf";
        oracle({"errsurf", sys::hostPath(dxf), sys::hostPath(attendu), c.cas});
        const std::string out = console(
            "(tstvarmod \"AID\" 1)\n(S_ERRSURF \"ERRCONT\" \"ERRLIGNE\" \"ERREURS\" \"0=LWPOLYLINE\")\nTOUT\n\n",
            {"-i", dxf, "-o", sortie});
        EXPECT_NE(out.find(" 0 Segments non trouvés ; "), std::string::npos) << out;
        EXPECT_EQ(oracle({"compare-errsurf", sys::hostPath(sortie), sys::hostPath(attendu)}), c.attendu) << out;
    }
    // A first text missing or empty: the wrong-argument report.
    const std::string mauvais = console("(tstvarmod \"AID\" 1)\n(S_ERRSURF \"\" \"L\" \"C\")\n");
    EXPECT_NE(mauvais.find("paramètre de la fonction \"S_ERRSURF\""), std::string::npos) << mauvais;
}

// A surface with three holes: one filled by a polygon, one by two, one
// only partly. The first two go (their three fillers answered), the third
// stays; the rewritten surface is valid, of area outer minus the hole kept.
TEST(Topologie, DeltrousRemovesTheHolesTheFillersCover)
{
    const std::string racine = tavik::test::rootPath();
    const char* const remplissages[] = {"10 10,30 10,30 30,10 30", "50 10,60 10,60 30,50 30",
                                        "60 10,70 10,70 30,60 30", "10 50,30 50,30 60,10 60"};
    std::string s = "(tstvarmod \"AID\" 1)\n(setq s (tstpoly \"SPARC\" '(";
    const char* const anneaux[] = {"0 0,100 0,100 100,0 100,0 0", "10 10,30 10,30 30,10 30,10 10",
                                   "50 10,70 10,70 30,50 30,50 10", "10 50,30 50,30 70,10 70,10 50"};
    std::string wkt;
    for (int k = 0; k < 4; ++k) {
        std::istringstream points(anneaux[k]);
        std::vector<std::string> p;
        for (std::string t; std::getline(points, t, ',');) p.push_back(t);
        for (size_t i = 0; i < p.size(); ++i) {
            std::istringstream xy(p[i]);
            std::string x, y;
            xy >> x >> y;
            s += "(" + x + ".0 " + y + ".0 0.0 " + (i + 1 == p.size() && k < 3 ? "2" : "0") + ") ";
        }
    }
    s += ")))\n";
    for (const char* r : remplissages) {
        std::istringstream points(r);
        s += "(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (100 . \"AcDbPolyline\") (90 . 4) (70 . 1)";
        for (std::string t; std::getline(points, t, ',');) {
            std::istringstream xy(t);
            std::string x, y;
            xy >> x >> y;
            s += " (10 " + x + ".0 " + y + ".0)";
        }
        s += "))\n";
        wkt += std::string("POLYGON ((") + r + ", " + std::string(r).substr(0, std::string(r).find(',')) + "))\n";
    }
    s += "(setq r (S_DELTROUS \"0=LWPOLYLINE\" \"0=TAVIKPOLY\"))\n" + kTout + kImprimeSelection + "(tstanneaux s)\n";
    const std::string out = console(s);
    std::vector<std::string> choisis = lignes(out, "SEL ");
    std::sort(choisis.begin(), choisis.end());
    EXPECT_EQ(choisis, (std::vector<std::string>{"10.000 10.000", "50.000 10.000", "60.000 10.000"})) << out;
    std::string anneauxLus;
    for (const std::string& l : lignes(out, "ANNEAU")) anneauxLus += "ANNEAU" + l + "\n";
    tavik::test::writeHostFile(racine + "/anneaux.txt", anneauxLus);
    tavik::test::writeHostFile(racine + "/remplis.wkt", wkt);
    // Valid, 10000 - 400, one hole left, not covered.
    EXPECT_EQ(oracle({"anneaux", sys::hostPath(racine + "/anneaux.txt"), sys::hostPath(racine + "/remplis.wkt")}),
              "1 9600.000000 1 0\n")
        << out;
}

// Heights of the vertices touching the base lines: a fixed height; the
// mesh's (the fake answers 10), a vertex 1.0 above it keeping its own, one
// 2.0 above and one without height taking the mesh's; a user function
// called with the probe, then with each touching vertex's point.
TEST(Topologie, TestzsolRules)
{
    const std::string base =
        "(tstvarmod \"AID\" 1)\n"
        "(entmake '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 50.0 0.0 0.0)))\n"
        "(entmake '((0 . \"LINE\") (8 . \"0\") (10 50.0 0.0 0.0) (11 100.0 0.0 0.0)))\n"
        "(setq s (tstpoly \"\" '((0.0 0.0 11.0 0) (50.0 0.0 12.0 0) (100.0 0.0 0.0 0) (100.0 50.0 5.0 0))))\n";
    const std::string fin = kTout + "(princ (strcat \"\\nRESULTAT \" (itoa (if r (sslength r) 0))))\n(tstanneaux s)\n";
    const struct {
        const char* avant;
        const char* regle;
        const char* sommets;
        std::vector<std::string> appels;
    } cas[] = {
        {"", "Z=12.5", " 0.0000 0.0000 12.5000 50.0000 0.0000 12.5000 100.0000 0.0000 12.5000 100.0000 50.0000 5.0000",
         {}},
        {"(setq c (S_VCINIT \"_FACES\" \"*\" \"*\"))\n(tstpoints c 3)\n(tstterrain 10.0)\n", "z=m",
         " 0.0000 0.0000 11.0000 50.0000 0.0000 10.0000 100.0000 0.0000 10.0000 100.0000 50.0000 5.0000",
         {"TERRAIN maille_z_point _FACES 0 0 11 0", "TERRAIN maille_z_point _FACES 50 0 12 0",
          "TERRAIN maille_z_point _FACES 100 0 0 0"}},
        {"(defun zf (p v e) (princ (strcat \"\\nRECU \" (rtos (car p) 2 3) \" \" (rtos (cadr p) 2 3) \" \" (rtos "
         "(caddr p) 2 3))) (+ (caddr p) 100.0))\n",
         "zf", " 0.0000 0.0000 111.0000 50.0000 0.0000 112.0000 100.0000 0.0000 100.0000 100.0000 50.0000 5.0000",
         {"RECU 1.000 2.345 3.457", "RECU 0.000 0.000 11.000", "RECU 50.000 0.000 12.000", "RECU 100.000 0.000 0.000"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.regle);
        const std::string out = console(base + c.avant + "(setq r (S_TESTZSOL \"0=LINE\" \"0=TAVIKPOLY\" \"" +
                                        c.regle + "\"))\n" + fin);
        EXPECT_EQ(lignes(out, "ANNEAU"), std::vector<std::string>{c.sommets}) << out;
        EXPECT_NE(out.find("RESULTAT 1"), std::string::npos) << out;
        std::vector<std::string> appels = lignes(out, "TERRAIN ");
        for (std::string& a : appels) a = "TERRAIN " + a;
        for (const std::string& r : lignes(out, "RECU ")) appels.push_back("RECU " + r);
        EXPECT_EQ(appels, c.appels) << out;
    }
    // A rule naming no function, a mesh missing: alerts, nil.
    std::string out = console(base + "(setq r (S_TESTZSOL \"0=LINE\" \"0=TAVIKPOLY\" \"nulle\"))\n" + fin);
    EXPECT_NE(out.find("Wyn : La Foncion Autolisp ; 'nulle' n'a pas été trouvée"), std::string::npos) << out;
    EXPECT_NE(out.find("RESULTAT 0"), std::string::npos) << out;
    out = console(base + "(setq r (S_TESTZSOL \"0=LINE\" \"0=TAVIKPOLY\" \"Z=M\"))\n" + fin);
    EXPECT_NE(out.find("Wyn : Vous devez avoir un Projet Maillé"), std::string::npos) << out;
}
