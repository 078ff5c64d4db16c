// The polyline commands through cadconsole scripts (points, keywords,
// Enter and Escape, message boxes answered by the script), the drawings
// read back by python3-ezdxf, areas and orientations by python3-shapely;
// the shared pick, the hooks and SLISSENIV's averaging.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/cad/Database.h"
#include "testsupport/child.h"
#include "wyn/zones/GestionZone.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyConsole.h"

using namespace wyntest;

namespace {

bool contient(const std::string& s, const std::string& m) { return s.find(m) != std::string::npos; }

// A drawing written by python3-ezdxf from the body of a script (m is the
// model space, d the document).
std::string dessin(const std::string& nom, const std::string& corps)
{
    const std::string chemin = tavik::test::rootPath() + "/" + nom;
    int rc = -1;
    const std::string out = tavik::test::runProgram(
        {"/usr/bin/python3", "-c", "import sys, ezdxf\nd = ezdxf.new('R2000')\nm = d.modelspace()\n" + corps + "d.saveas(sys.argv[1])\n",
         chemin},
        &rc);
    EXPECT_EQ(rc, 0) << out;
    return chemin;
}

}  // namespace

TEST(PolyCommandes, SpAnsweredByEnterLeavesNoPolyline)
{
    const Console c = console("SP\n\n(princ (list \"N\" (ssget \"_X\" '((0 . \"TAVIKPOLY\")))))\n");
    EXPECT_EQ(c.rc, 0) << c.sortie;
    EXPECT_TRUE(polys(c).empty()) << c.dessin;
    EXPECT_TRUE(contient(c.sortie, "(N nil)")) << c.sortie;
}

TEST(PolyCommandes, SpLinesThenAnArcTangentToThem)
{
    // Three points in lines, then A: the next segment is an arc tangent to
    // the last line; the circle tangent to y = 0 at (10, 0) through
    // (20, 10) has its centre at (10, 10), radius 10.
    const Console c = console("SP\n0,0\n10,0\nA\n20,10\n\n");
    ASSERT_EQ(polys(c).size(), 1u) << c.sortie;
    const std::vector<double> v = sommets(polys(c)[0]);
    ASSERT_EQ(v.size(), 4u * 9) << polys(c)[0];
    EXPECT_EQ(v[3], 0);                      // a line from (0, 0)
    EXPECT_EQ(v[9 * 2 + 4], 1);              // the arc's soft middle point
    EXPECT_NEAR(std::hypot(v[18] - 10, v[19] - 10), 10, 1e-3);
    EXPECT_NEAR(v[9 + 3], std::tan(M_PI / 16), 1e-4);  // a quarter circle in two halves
    EXPECT_NEAR(v[18 + 3], std::tan(M_PI / 16), 1e-4);
    EXPECT_NEAR(v[27], 20, 1e-9);
    EXPECT_NEAR(v[28], 10, 1e-9);
}

TEST(PolyCommandes, ContourLinesTakeTheirAltitude)
{
    struct Cas {
        const char* ltype;
        const char* elevation;
        const char* premier;  // answers before the first point
        double z;             // of the first vertex
    };
    const Cas cas[] = {
        {"NIV", "12.337", "", 12.35},           // ELEVATION, rounded to 0.05
        {"L12COURBE", "12.337", "", 12.35},
        {"NIV", "0", "12.34\n", 12.34},          // typed at the altitude prompt: to 0.01
        {"NIV", "0", "5,5,30.02\n", 30.0},       // a point's Z, rounded to 0.05
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string(k.ltype) + " " + k.elevation + " " + k.premier);
        const std::string script = std::string("(tstpoly \"") + k.ltype + "\" 0 \"100 100\" \"110 100\")\n(setvar \"CELTYPE\" \"" +
                                   k.ltype + "\")\n(setvar \"ELEVATION\" " + k.elevation + ")\nSP\n" + k.premier +
                                   "0,0\n5,5," + texte(k.z + 0.03) + "\n10,0\n\n(princ (list \"E\" (getvar \"ELEVATION\")))\n";
        const Console c = console(script);
        ASSERT_EQ(polys(c).size(), 2u) << c.sortie;
        const std::vector<double> v = sommets(polys(c)[1]);
        ASSERT_GE(v.size(), 27u) << polys(c)[1];
        EXPECT_NEAR(v[2], k.z, 1e-9);
        // Within 0.05 of the altitude: snapped to it; and every point after.
        for (size_t i = 9; i < v.size(); i += 9) EXPECT_NEAR(v[i + 2], k.z, 1e-9) << i / 9;
        // Contour lines go on in arcs (soft middle points).
        EXPECT_EQ(v[9 + 4], 1) << polys(c)[1];
        const std::string z = texte(k.z);
        EXPECT_TRUE(contient(c.sortie, "(E " + z + (z.find('.') == std::string::npos ? ".0)" : ")"))) << c.sortie;
    }
    // A vertex more than 0.1 off: the question; Yes takes its Z as the
    // altitude, No puts the altitude back on it.
    const Console c = console(
        "(tstpoly \"NIV\" 0 \"100 100\" \"110 100\")\n(setvar \"CELTYPE\" \"NIV\")\n(setvar \"ELEVATION\" 12.337)\n"
        "SP\n0,0\n10,0,13\nOui\n20,0,12\nNon\n30,0,13\n\n(princ (list \"E\" (getvar \"ELEVATION\")))\n");
    EXPECT_TRUE(contient(c.sortie, "Z général C.niv.=12.3500 Z du Point=13.0000")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "Z général C.niv.=13.0000 Z du Point=12.0000")) << c.sortie;
    ASSERT_EQ(polys(c).size(), 2u);
    const std::vector<double> v = sommets(polys(c)[1]);
    std::vector<double> reels;
    for (size_t i = 0; i < v.size(); i += 9)
        if (v[i + 4] == 0) reels.push_back(v[i + 2]);
    EXPECT_EQ(reels, (std::vector<double>{12.35, 13, 13, 13})) << polys(c)[1];
    EXPECT_TRUE(contient(c.sortie, "(E 13.0)")) << c.sortie;
}

TEST(PolyCommandes, DefaultWidthForLinetypesBeginningWithP)
{
    // Asked the first time (mode "Saisir"): Inactif; the next SP asks nothing.
    const Console c = console(
        "(tstpoly \"PBORD\" 0 \"100 100\" \"110 100\")\n(setvar \"CELTYPE\" \"PBORD\")\n"
        "SP\nInact\n0,0\n10,0\n\nSP\n0,5\n10,5\n\n");
    EXPECT_TRUE(contient(c.sortie, "Mode:'Saisir'")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, " largeur défaut =0.0000 Mètre ")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, " largeur défaut Inactive\n")) << c.sortie;
    EXPECT_EQ(polys(c).size(), 3u) << c.sortie;
    // Constant: the width typed is kept for that linetype, a long name cut
    // at 19 characters and matched as cut.
    const Console k = console(
        "(tstpoly \"PBORD\" 0 \"100 100\" \"110 100\")\n(setvar \"CELTYPE\" \"PBORD\")\n"
        "SP\nConst\n0.35\n0,0\n10,0\n\nSP\n0,5\n10,5\n\n");
    EXPECT_TRUE(contient(k.sortie, " largeur défaut Constante =0.3500 Mètre ")) << k.sortie;
    ASSERT_EQ(polys(k).size(), 3u) << k.sortie;
    EXPECT_TRUE(contient(polys(k)[2], "POLY 0 0 0.0000 0.3500 |")) << polys(k)[2];
    // A name of 25 characters: kept as its first 19, the constant found again.
    const Console l = console(
        "(tstpoly \"PBORDURE_TRES_LONGUE_12\" 0 \"100 100\" \"110 100\")\n(setvar \"CELTYPE\" \"PBORDURE_TRES_LONGUE_12\")\n"
        "SP\nConst\n0.35\n0,0\n10,0\n\nSP\n0,5\n10,5\n\n");
    EXPECT_TRUE(contient(l.sortie, " largeur défaut Constante =0.3500 Mètre ")) << l.sortie;
    ASSERT_EQ(polys(l).size(), 3u) << l.sortie;
}

TEST(PolyCommandes, BuildingCheckShowsTheLowPointAndTheArea)
{
    // The lowest point 0.3 below the others: the low-point box with 0.3000;
    // a building of 6 m2: the area box. Both answered by the script.
    const Console c = console(
        "(tstptbas \"BAT*\")\n(tstpoly \"BATI\" 0 \"100 100\" \"110 100\")\n(setvar \"CELTYPE\" \"BATI\")\n"
        "SP\n0,0,10\n3,0,10\n3,2,9.7\n0,2,10\n\nOK\nOK\n");
    EXPECT_TRUE(contient(c.sortie, "Point bas Non trouvé ou mal placé (ecart de 0.3000 au lieu de 0.5 mètres)")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "Le batiment (IGN) fait :-6.00 m2")) << c.sortie;
    // Another linetype: no check.
    const Console d = console("(tstptbas \"BAT*\")\nSP\n0,0,10\n3,0,10\n3,2,9.7\n0,2,10\n\n");
    EXPECT_FALSE(contient(d.sortie, "Point bas")) << d.sortie;
}

TEST(PolyCommandes, SinvTopoTrigoInverse)
{
    // A counter-clockwise square, a clockwise one, an open polyline.
    const std::string polys3 =
        "(tstpoly \"\" 1 \"0 0\" \"10 0\" \"10 10\" \"0 10\")\n(tstpoly \"\" 1 \"20 0\" \"20 10\" \"30 10\" \"30 0\")\n"
        "(tstpoly \"\" 0 \"40 0\" \"50 0\")\n";
    struct Cas {
        const char* mot;
        int n;
        const char* debuts[3];  // the first vertex of each afterwards
    };
    const Cas cas[] = {
        {"T", 1, {"0.0000 10.0000", "20.0000 0.0000", "40.0000 0.0000"}},
        {"R", 1, {"0.0000 0.0000", "30.0000 0.0000", "40.0000 0.0000"}},
        {"I", 3, {"0.0000 10.0000", "30.0000 0.0000", "50.0000 0.0000"}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.mot);
        const Console c = console(polys3 + "SINV\n" + k.mot + "\n_ALL\n\n");
        EXPECT_TRUE(contient(c.sortie, "\n " + std::to_string(k.n) + " Polylignes Inversées ")) << c.sortie;
        const std::vector<std::string> p = polys(c);
        ASSERT_EQ(p.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(contient(p[i], std::string("| ") + k.debuts[i])) << p[i];
    }
    // After T both squares run clockwise (shapely), after R counter-clockwise.
    for (const char* m : {"T", "R"}) {
        const Console t = console(polys3 + "SINV\n" + m + "\n_ALL\n\n", "", "-s");
        const std::string sens = std::string("RING ") + (m[0] == 'T' ? "cw" : "ccw");
        size_t n = 0;
        for (size_t p = t.dessin.find(sens + " "); p != std::string::npos; p = t.dessin.find(sens + " ", p + 1)) ++n;
        EXPECT_EQ(n, 2u) << m << "\n" << t.dessin;
    }
    // Escape at the question: nothing, no count.
    const Console e = console(polys3 + "SINV\n^C\n");
    EXPECT_FALSE(contient(e.sortie, "Polylignes Inversées")) << e.sortie;
}

TEST(PolyCommandes, SpzCountsNullHeights)
{
    const Console c = console(
        "(tstpoly \"\" 0 \"0 0 10\" \"5 0 0\" \"10 0 20\")\n(tstpoly \"\" 0 \"0 5\" \"10 5\")\nSPZ\n_ALL\n\n"
        "(tstpoly \"\" 0 \"0 9 1\" \"5 9 0\" \"10 9 3\")\nSPZ\n_L\n\n");
    EXPECT_TRUE(contient(c.sortie, "\n==== 2 Polylignes recalculées en Z  ; **** 1  Ont au moins un Z NULL ****")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "\n==== 1 Polylignes recalculées en Z  ALTITUDES VALIDES")) << c.sortie;
    ASSERT_EQ(polys(c).size(), 3u);
    EXPECT_NEAR(sommets(polys(c)[0])[9 + 2], 15, 1e-9);
    EXPECT_NEAR(sommets(polys(c)[2])[9 + 2], 2, 1e-9);
}

TEST(PolyCommandes, SlissenivAveragesAsThePartSays)
{
    // N = 3 over (0, 0) (1, 1) (2, 0) (3, 1) (4, 0): the middle three
    // become (1, 1/3) (2, 2/3) (3, 1/3); N = 4: two before, one after.
    struct Cas {
        int n;
        std::vector<double> y;
    };
    const Cas cas[] = {{3, {0, 1.0 / 3, 2.0 / 3, 1.0 / 3, 0}}, {4, {0, 1.0 / 3, 0.5, 0.5, 0}}, {1, {0, 1, 0, 1, 0}}};
    for (const Cas& k : cas) {
        std::vector<CPoint3d> p = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}};
        spoly_moyenne(p, k.n);
        for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i].y, k.y[i], 1e-12) << k.n << " " << i;
    }
    const Console c = console("(tstpoly \"\" 0 \"0 0\" \"1 1\" \"1.5 0.5 0 0 1\" \"2 0\" \"3 1\" \"4 0\")\nSLISSENIV\n3\n_ALL\n\n");
    EXPECT_TRUE(contient(c.sortie, "\n==== 1 TAVIKPOLY Traitées ")) << c.sortie;
    ASSERT_EQ(polys(c).size(), 1u);
    const std::vector<double> v = sommets(polys(c)[0]);
    // The soft vertex (flags 1) is not collected and not moved.
    const double attendus[][2] = {{0, 0}, {1, 0.3333}, {1.5, 0.5}, {2, 0.6667}, {3, 0.3333}, {4, 0}};
    ASSERT_EQ(v.size(), 6u * 9);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[9 * i], attendus[i][0], 1e-4) << i;
        EXPECT_NEAR(v[9 * i + 1], attendus[i][1], 1e-4) << i;
    }
}

TEST(PolyCommandes, SedelparcOptionsAndRemovedVertices)
{
    // Three 30-degree arcs of one circle: with T the first two merge (the
    // third ends on a straight vertex); the options are remembered.
    const std::string poly =
        "(tstpoly \"\" 0 \"0 40 0 0.131652\" \"5 41.339746 0 0.131652\" \"8.660254 45 0 0.131652\" \"10 50\")\n";
    const Console c = console(poly + "SEDELPARC\n\nX\nT\n_ALL\n\nSEDELPARC\n0.001\n\n_ALL\n\n");
    EXPECT_TRUE(contient(c.sortie, "'S' Suprime les tangeances <ACD>X")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "'S' Suprime les tangeances <T>")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "\n==== 1 TAVIKPOLY recalculées en Z  ; **** 1  sommets éliminés ****")) << c.sortie;
    ASSERT_EQ(polys(c).size(), 1u);
    const std::vector<double> v = sommets(polys(c)[0]);
    ASSERT_EQ(v.size(), 3u * 9);
    EXPECT_NEAR(v[3], std::tan(M_PI / 12), 1e-4);  // one 60-degree arc
    // Escape at the options: the error line, nothing treated.
    const Console e = console(poly + "SEDELPARC\n\n^C\n");
    EXPECT_TRUE(contient(e.sortie, "Réponse erronnée ")) << e.sortie;
    EXPECT_FALSE(contient(e.sortie, "à traiter")) << e.sortie;
}

TEST(PolyCommandes, SplhWidthsHeightsAndTheVertexReset)
{
    const std::string poly = "(tstpoly \"\" 0 \"0 0 0 0 0 0 0 0.5 0.25\" \"10 0 0 0 0 0 0 0.5 0.25\")\n";
    struct Cas {
        const char* options;
        const char* reponses;
        const char* tete;     // the header after the command
        double largeur, epaisseur;  // of the first vertex
    };
    const Cas cas[] = {
        {"LHR", "2.5\n1.5\n", "POLY 0 0 1.5000 2.5000", 0, 0},
        {"LH", "2.5\n1.5\n", "POLY 0 0 1.5000 2.5000", 0.5, 0.25},
        {"H", "1.5\n", "POLY 0 0 1.5000 0.0000", 0.5, 0.25},
        {"WR", "2\n", "POLY 0 0 0.0000 2.0000", 0, 0.25},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.options);
        const Console c = console(poly + "SPLH\n" + k.options + "\n_ALL\n\n" + k.reponses);
        EXPECT_TRUE(contient(c.sortie, "\n==== 1 POLYLIGNES Traitées ")) << c.sortie;
        ASSERT_EQ(polys(c).size(), 1u);
        EXPECT_TRUE(contient(polys(c)[0], k.tete)) << polys(c)[0];
        const std::vector<double> v = sommets(polys(c)[0]);
        EXPECT_NEAR(v[7], k.largeur, 1e-9);
        EXPECT_NEAR(v[8], k.epaisseur, 1e-9);
    }
    // An answer longer than 11 characters is cut; the next prompt shows it.
    const Console l = console(poly + "SPLH\nLHLHLHLHLHLHLH\n_ALL\n\n1\n2\nSPLH\n^C\n");
    EXPECT_TRUE(contient(l.sortie, "Raz sur sommets <LHLHLHLHLHL>")) << l.sortie;
}

TEST(PolyCommandes, SconvertToPolylinesAndBack)
{
    // A closed counter-clockwise LWPOLYLINE becomes a clockwise polyline
    // (positive area in the plug-in's convention): shapely's ring is not
    // counter-clockwise.
    const std::string lw = dessin("lw.dxf", "m.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)\n");
    const Console c = console("SCONVERT\nA\n_ALL\n\n", lw);
    ASSERT_EQ(polys(c).size(), 1u) << c.dessin;
    std::vector<double> v = sommets(polys(c)[0]);
    std::string anneau = "ring";
    for (size_t i = 0; i < v.size(); i += 9) anneau += " " + texte(v[i]) + " " + texte(v[i + 1]);
    int rc = -1;
    const std::string sens = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom shapely.geometry import LinearRing\nv = [float(x) for x in sys.argv[1].split()[1:]]\n"
         "print('ccw' if LinearRing(list(zip(v[0::2], v[1::2]))).is_ccw else 'cw')\n",
         anneau},
        &rc);
    EXPECT_EQ(sens, "cw\n") << anneau;
    EXPECT_FALSE(contient(c.dessin, "LWPOLYLINE")) << c.dessin;
    // Back: each mode, the entities read by python3-ezdxf.
    const std::string poly = "(tstpoly \"\" 0 \"0 0 1\" \"10 0 2 0.5\" \"20 0 3\")\n";
    struct Cas {
        const char* mode;
        const char* reponses;
        const char* entites;  // the drawing's entity lines, TAVIKDRAW left out
        bool garde;           // the polyline stays
    };
    const Cas cas[] = {
        {"L", "", "LWPOLYLINE", false},
        {"2", "", "POLYLINE", false},
        {"3", "0.01\n", "POLYLINE", false},
        {"D", "0.01\n", "", true},  // mode field 0: nothing made, the polyline stays
        {"E", "", "LINE ARC", false},
        {"X", "", "LINE ARC", false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.mode);
        const Console d = console(poly + "SCONVERT\nT\n" + k.mode + "\n" + k.reponses + "_ALL\n\n");
        std::string types;
        size_t i = 0;
        while (i < d.dessin.size()) {
            size_t j = d.dessin.find('\n', i);
            if (j == std::string::npos) j = d.dessin.size();
            const std::string l = d.dessin.substr(i, j - i);
            if (!l.empty() && l.rfind("POLY ", 0) != 0 && l != "TAVIKDRAW" && l.rfind("XDATA", 0) != 0)
                types += (types.empty() ? "" : " ") + l;
            i = j + 1;
        }
        EXPECT_EQ(types, k.entites) << d.sortie;
        EXPECT_EQ(polys(d).size(), k.garde ? 1u : 0u) << d.dessin;
    }
    // The 3D conversion cuts the arc (bulge 0.5: 106.26 degrees, radius
    // 6.25) into ceil(theta / (2 acos(1 - f / r))) chords for the sagitta
    // f typed: 17 for 0.01, 16 points inside the arc.
    const Console t = console(poly + "SCONVERT\nT\n3\n0.01\n_ALL\n\n");
    int n = 0;
    const std::string l3 = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\n"
         "print(sum(len(list(e.vertices)) for e in d.modelspace() if e.dxftype() == 'POLYLINE'))\n",
         tavik::test::rootPath() + "/spoly_out.dxf"},
        &n);
    EXPECT_EQ(std::atoi(l3.c_str()), 3 + 16) << l3;
}

TEST(PolyCommandes, SextendTakesTheBoundarysZWithType1)
{
    const std::string seuil = dessin("seuil.dxf", "m.add_line((20, -10, 5), (20, 10, 5))\n");
    struct Cas {
        const char* type;
        double z;
    };
    // A polyline at Z 2: type 1 takes the boundary's 5, type 0 its own.
    for (const Cas& k : {Cas{"1", 5.0}, Cas{"0", 2.0}}) {
        SCOPED_TRACE(k.type);
        const Console c =
            console(std::string("(tstpoly \"\" 0 \"0 0 2\" \"10 0 2\")\nSEXTEND\n") + k.type + "\n20,0\n\n9,0\n\n", seuil);
        EXPECT_TRUE(contient(c.sortie, "Type Extend (0)=Normal ; (+1) Z du Seuil ; (+2)Extend+Ajust) : <2> :")) << c.sortie;
        EXPECT_TRUE(contient(c.sortie, "Sélection des seuils : ")) << c.sortie;
        ASSERT_EQ(polys(c).size(), 1u) << c.dessin;
        const std::vector<double> v = sommets(polys(c)[0]);
        ASSERT_GE(v.size(), 18u);
        EXPECT_NEAR(v[v.size() - 9], 20, 1e-4);
        EXPECT_NEAR(v[v.size() - 7], k.z, 1e-4);
    }
}

TEST(PolyCommandes, SharedPickEscapeSegmentAndAttribute)
{
    const std::string attrib = dessin(
        "att.dxf",
        "b = d.blocks.new('BLOC')\nb.add_circle((0, 0), 1)\nb.add_attdef('NOM', (-1, -0.5), dxfattribs={'height': 1})\n"
        "i = m.add_blockref('BLOC', (50, 50))\ni.add_attrib('NOM', 'ABCDEF', (49, 49.5), dxfattribs={'height': 1})\n");
    const Console c = console(
        "(tstpoly \"\" 0 \"0 0\" \"10 0\" \"20 10\")\n(tstspolysel)\n^C\n(tstspolysel)\n15,5\n(tstspolysel)\n51,50\n", attrib);
    EXPECT_TRUE(contient(c.sortie, "SEL -5002 - -99 -1 -")) << c.sortie;      // Escape: RTCAN
    EXPECT_TRUE(contient(c.sortie, "SEL 5100 TAVIKPOLY 2 10 -")) << c.sortie;  // second segment, nearest
    EXPECT_TRUE(contient(c.sortie, "SEL 5100 INSERT 0 7 ATTRIB")) << c.sortie;
}

TEST(PolyCommandes, SRegenAnswersT)
{
    const Console c = console("(princ (list \"R\" (S_REGEN)))\n");
    EXPECT_TRUE(contient(c.sortie, "(R T)")) << c.sortie;
}

TEST(PolyCommandes, ZoneHookReadsTheLayersZone)
{
    GestionZone* avant = gestionZone;
    gestionZone = nullptr;
    EXPECT_EQ(spoly_zone("Z1$BAT"), 1);  // no zone manager
    cad::Database vide;
    GestionZone z(0, &vide);
    gestionZone = &z;
    EXPECT_EQ(spoly_zone("Z1$BAT"), 1);  // an empty zone list: zones not active
    z.m_Zones = {zone_entree("C:\\Z1.DWG", "Z1", "00L000", ""), zone_entree("C:\\Z2.DWG", "z2", "00P000", "")};
    const struct {
        const char* calque;
        int r;
    } cas[] = {{"Z1$BAT", 1}, {"z1$BAT", 1}, {"Z2$BAT", 0}, {"Z3$BAT", 0}, {"BAT", 0}, {"Z$BAT", 0}, {"", 0}};
    for (const auto& k : cas) EXPECT_EQ(spoly_zone(k.calque), k.r) << k.calque;
    gestionZone = avant;
    // The hooks exist from the load to the unload.
    spoly_crochets_pose();
    EXPECT_EQ(spoly_crochet_zone, &spoly_zone);
    EXPECT_EQ(spoly_crochet_menu, &spoly_menu_contexte);
    spoly_crochets_retire();
    EXPECT_EQ(spoly_crochet_zone, nullptr);
    EXPECT_EQ(spoly_menu_contexte("PSAISIE", 1), 0);  // no palettes: nothing
}

TEST(PolyCommandes, SsuitAndSracordContinueTheNearerEndOrANewPolyline)
{
    const std::string bat = "(tstpoly \"\" 0 \"0 0\" \"10 0\" \"20 0\")\n(command \"_LAYER\" \"_N\" \"BAT\" \"\")\n"
                            "(entmod (subst (cons 8 \"BAT\") (assoc 8 (entget (entlast))) (entget (entlast))))\n";
    const std::string route = "(tstpoly \"\" 0 \"100 0\" \"110 0\")\n"
                              "(entmod (subst (cons 8 \"Z1$ROUTE\") (assoc 8 (entget (entlast))) (entget (entlast))))\n";
    struct Cas {
        std::string script;
        std::vector<std::string> polys;  // "layer | first x y ... last x y"
    };
    const Cas cas[] = {
        // No zone: the picked polyline goes on at the end nearer the pick.
        {bat + "SSUIT\n18,0\n30,5\n\nSSUIT\n2,0\n-10,5\n\n", {"BAT | -10 5 0 0 10 0 20 0 30 5"}},
        // SRACORD: always a new polyline, on the current zone's layer, from
        // a copy of the end vertex.
        {bat + "(tstzone \"Z1$\")\nSRACORD\n18,0\n40,5\n\n", {"BAT | 0 0 10 0 20 0", "Z1$BAT | 20 0 40 5"}},
        // Zones active, the layer's zone flagged L, another current zone: new.
        {route + "(tstzone \"Z2$\" \"Z1 00L\" \"Z2 00L\")\nSSUIT\n109,0\n120,0\n\n",
         {"Z1$ROUTE | 100 0 110 0", "Z2$ROUTE | 110 0 120 0"}},
        // The same zone (its '$' and case left aside): the polyline itself.
        {route + "(tstzone \"z1$\" \"Z1 00L\")\nSSUIT\n109,0\n120,0\n\n", {"Z1$ROUTE | 100 0 110 0 120 0"}},
        // The layer's zone not flagged L: the polyline itself.
        {route + "(tstzone \"Z2$\" \"Z1 00P\")\nSSUIT\n109,0\n120,0\n\n", {"Z1$ROUTE | 100 0 110 0 120 0"}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.script);
        const Console c = console(k.script, "", "-l");
        const std::vector<std::string> p = polys(c);
        ASSERT_EQ(p.size(), k.polys.size()) << c.dessin << c.sortie;
        for (size_t i = 0; i < p.size(); ++i) {
            const size_t a = p[i].find(" @ ") + 3;
            std::string l = p[i].substr(a, p[i].find(' ', a) - a) + " |";
            const std::vector<double> v = sommets(p[i]);
            for (size_t j = 0; j < v.size(); j += 9) l += " " + texte(v[j]) + " " + texte(v[j + 1]);
            EXPECT_EQ(l, k.polys[i]);
        }
    }
}
