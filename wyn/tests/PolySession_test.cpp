// The polyline edit session, its modes Go and Way and its functions through
// cadconsole scripts: keyword statuses, the transitions between input, Go
// and Way, the window test, each function on a vertex and on a stretch
// (read back by python3-ezdxf) and one UNDO giving the drawing back, the
// imposed shapes and the offset against python3-shapely, FReprend and its
// copy mask, the extended data, the integrity check.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/spoly_edit.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyConsole.h"

using namespace wyntest;

namespace {

bool contient(const std::string& s, const std::string& m) { return s.find(m) != std::string::npos; }

// The polyline of most cases: an open zigzag of five vertices.
const char* const kZigzag = "(tstpoly \"\" 0 \"0 0\" \"10 0\" \"20 10\" \"30 10\" \"40 0\")\n";

std::string v(const char* xyz, const char* b = "0.0000", int fl = 0, int fo = 0, int q = 0, const char* w = "0.0000",
              const char* e = "0.0000")
{
    return std::string(xyz) + " " + b + " " + std::to_string(fl) + " " + std::to_string(fo) + " " + std::to_string(q) +
           " " + w + " " + e;
}

// Positions in the output, in order; npos when one is missing.
bool dansLOrdre(const std::string& s, const std::vector<std::string>& textes)
{
    size_t p = 0;
    for (const std::string& t : textes) {
        p = s.find(t, p);
        if (p == std::string::npos) return false;
        p += t.size();
    }
    return true;
}

}  // namespace

TEST(PolySession, KeywordStatusesFrenchAndGlobal)
{
    // "_GH" and "GT" give 17, "_HA" and "S" 21, "_FD" (global FSuprime) 33
    // while "FD" (French FDecale) gives 30.
    const struct {
        const char* mot;
        int statut;
    } cas[] = {{"_GH", 17}, {"GT", 17}, {"_HA", 21}, {"S", 21}, {"_FD", 33}, {"FD", 30}, {"FS", 33}, {"A", 1},
               {"_TH", 9}, {"E", 9}, {"XD", 46}, {"?", 45}, {"QFS", 44}, {"_FL", 36}, {"fz", 36}, {"~", 0}, {"ZZ", 0}};
    for (const auto& c : cas) {
        std::u16string m;
        for (const char* p = c.mot; *p; ++p) m += static_cast<char16_t>(*p);
        EXPECT_EQ(spoly_statut(m), c.statut) << c.mot;
    }
    // 46 French keywords, "_", 46 global ones; no "~" left.
    const std::u16string l = spoly_mots_cles();
    EXPECT_EQ(l.find(u'~'), std::u16string::npos);
    int n = 0;
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i] != u' ' && (i == 0 || l[i - 1] == u' ')) ++n;
    EXPECT_EQ(n, 46 + 1 + 46);
    EXPECT_EQ(l.substr(0, 5), u"A AC ");
}

TEST(PolySession, TransitionsBetweenInputGoAndWay)
{
    // SMOD starts in mode Go; W goes to Way; Enter back to Go; Enter to
    // input; G to Go again; Q ends.
    const Console c = console(std::string(kZigzag) + "SMOD\n5,0\nW\n\n\nG\nQ\n");
    EXPECT_TRUE(dansLOrdre(c.sortie, {"Mode Edit Go", "Mode Way", "Mode Edit Go", "Saisie Point Suivant", "Mode Edit Go"}))
        << c.sortie;
    // Keys sent by the jig reach the same statuses: _GH goes to the head.
    const Console k = console(std::string(kZigzag) + "SMOD\n25,10\n_GE\nE\n0.5\n_GH\nE\n0.25\nQ\n");
    ASSERT_EQ(polys(k).size(), 1u);
    EXPECT_TRUE(contient(polys(k)[0], "| " + v("0.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.2500"))) << polys(k)[0];
    EXPECT_TRUE(contient(polys(k)[0], v("40.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.5000"))) << polys(k)[0];
    // S at the input prompt: the next point goes before the current vertex.
    const Console sens = console("SP\n0,0\n10,0\nS\n20,0\n\n");
    ASSERT_EQ(polys(sens).size(), 1u);
    const std::vector<double> n = sommets(polys(sens)[0]);
    ASSERT_EQ(n.size(), 3u * 9) << polys(sens)[0];
    EXPECT_EQ(std::vector<double>({n[0], n[9], n[18]}), std::vector<double>({0, 20, 10}));
    // Escape in mode Way selects the segment again and goes back to Go.
    const Console e = console(std::string(kZigzag) + "SMOD\n5,0\nW\nN\n^C\nZ\n4\nQ\n");
    EXPECT_TRUE(contient(polys(e)[0], "| 0.0000 0.0000 4.0000")) << polys(e)[0];
    EXPECT_TRUE(contient(polys(e)[0], "; 10.0000 0.0000 0.0000")) << polys(e)[0];
}

TEST(PolySession, WindowTestCycleAndItsSkips)
{
    const Console c = console(std::string(kZigzag) + "SMOD\n5,0\nX\nX\nX\nZC\nZR\nQ\n");
    EXPECT_TRUE(dansLOrdre(c.sortie, {" Zoom Centre sur point ", " Test de point dans fenetre ", " pas de test fenetre ",
                                      " Zoom Centre sur point ", " pas de test fenetre "}))
        << c.sortie;
    // Test 2: N passes over the vertex outside the view.
    const std::string loin = "(tstpoly \"\" 0 \"0 0\" \"10 0\" \"20 0\" \"1000 0\" \"30 0\")\n";
    const Console t = console(loin + "_ZOOM\n_W\n-5,-5\n35,5\nSMOD\n5,0\nZT\nN\nN\nN\nE\n0.5\nQ\n");
    ASSERT_EQ(polys(t).size(), 1u);
    EXPECT_TRUE(contient(polys(t)[0], v("30.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.5000"))) << polys(t)[0];
    const Console s = console(loin + "_ZOOM\n_W\n-5,-5\n35,5\nSMOD\n5,0\nN\nN\nN\nE\n0.5\nQ\n");
    EXPECT_TRUE(contient(polys(s)[0], v("1000.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.5000"))) << polys(s)[0];
}

TEST(PolySession, FunctionsOnAVertexAndOnAStretchThenOneUndo)
{
    // Each function on the segment at (10, 0) ("on a vertex"), and on the
    // stretch from (0, 0) to (30, 10) grown in mode Way. After the session
    // one UNDO gives the drawing back.
    const Console avant = console(kZigzag);
    ASSERT_EQ(polys(avant).size(), 1u);
    struct Cas {
        const char* touches;
        bool troncon;
        std::vector<std::string> contient;  // in the polyline afterwards
        const char* poly = nullptr;         // another than the zigzag
        const char* pick = nullptr;         // of SMOD, another than (15, 5) or (5, 0)
    };
    // Arcs for L (picked on them: the middle of the arc from (10, 0) to
    // (20, 10) of bulge 0.3 lies 2.1213 right of the chord, at (16.5, 3.5)),
    // a closed polyline for O.
    const char* const arcs = "(tstpoly \"\" 0 \"0 0 0 0.2\" \"10 0 0 0.3\" \"20 10 0 0.2\" \"30 10\" \"40 0\")\n";
    const char* const fermee = "(tstpoly \"\" 1 \"0 0\" \"10 0\" \"20 10\" \"30 10\" \"40 0\")\n";
    // AC: the circle through (0, 0), (10, 0), (20, 10) has its centre at
    // (5, 15): 36.87 degrees between the first two, bulge tan(9.2174)
    // 0.1623. A: a soft copy after the vertex.
    const Cas cas[] = {
        {"A", false, {v("10.0000 0.0000 0.0000") + " ; " + v("15.0000 5.0000 0.0000", "0.0000", 1)}},
        {"A", true, {"1 0 0 0.0000 0.0000 ; 10.0000 0.0000", "; 15.0000 5.0000 0.0000 0.0000 1 0 0"}},
        {"AC", false, {v("0.0000 0.0000 0.0000", "0.1623"), v("10.0000 0.0000 0.0000", "0.2361", 8)}},
        {"AC", true, {v("0.0000 0.0000 0.0000", "0.1623", 8), v("30.0000 10.0000 0.0000", "-0.2361", 8)}},
        {"L", false, {v("0.0000 0.0000 0.0000", "0.2000") + " ; " + v("10.0000 0.0000 0.0000") + " ; " +
                      v("20.0000 10.0000 0.0000", "0.2000")},
         arcs, "16.5,3.5"},
        {"L", true, {"| " + v("0.0000 0.0000 0.0000") + " ; " + v("10.0000 0.0000 0.0000") + " ; " + v("20.0000 10.0000 0.0000")},
         arcs, "0,0"},
        {"C", false, {"POLY 1 0"}},
        {"O", false, {"POLY 0 0"}, fermee},
        {"T\nEcrit\nCache", false, {v("0.0000 0.0000 0.0000") + " ; " + v("10.0000 0.0000 0.0000", "0.0000", 0, 1, 1)}},
        {"T\nEcrit\nCache", true, {v("30.0000 10.0000 0.0000", "0.0000", 0, 1, 1) + " ; " + v("40.0000 0.0000 0.0000")}},
        {"E\n0.5", false, {v("10.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.5000") + " ; " + v("20.0000 10.0000 0.0000")}},
        {"E\n0.5", true, {v("30.0000 10.0000 0.0000", "0.0000", 0, 0, 0, "0.5000") + " ; " + v("40.0000 0.0000 0.0000")}},
        {"H\n2", false, {v("10.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.0000", "2.0000")}},
        {"H\n2", true, {"| " + v("0.0000 0.0000 0.0000", "0.0000", 0, 0, 0, "0.0000", "2.0000")}},
        {"P\nOui", false, {v("10.0000 0.0000 0.0000", "0.0000", 2)}},
        {"P\nNon", true, {"| " + v("0.0000 0.0000 0.0000", "0.0000", 4), v("30.0000 10.0000 0.0000", "0.0000", 4)}},
        {"Z\n3", false, {"; " + v("10.0000 0.0000 3.0000") + " ; " + v("20.0000 10.0000 0.0000")}},
        {"Z\n3", true, {v("30.0000 10.0000 3.0000") + " ; " + v("40.0000 0.0000 0.0000")}},
    };
    std::map<std::string, std::vector<std::string>> avants = {{kZigzag, polys(avant)}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string(k.touches) + (k.troncon ? " stretch" : " vertex"));
        const std::string poly = k.poly ? k.poly : kZigzag;
        if (!avants.count(poly)) avants[poly] = polys(console(poly));
        const std::string pick = k.pick ? k.pick : k.troncon ? "5,0" : "15,5";
        const std::string session = poly + "SMOD\n" + pick + "\n" + (k.troncon ? "W\nN\nN\n" : "") + k.touches + "\n" +
                                    (k.troncon ? "\n" : "") + "Q\n";
        const Console apres = console(session);
        ASSERT_EQ(polys(apres).size(), 1u) << apres.sortie;
        for (const std::string& t : k.contient) EXPECT_TRUE(contient(polys(apres)[0], t)) << t << "\n" << polys(apres)[0];
        EXPECT_NE(polys(apres), avants[poly]);
        const Console annule = console(session + "_U\n");
        EXPECT_EQ(polys(annule), avants[poly]) << annule.sortie;
    }
}

TEST(PolySession, EachFunctionIsOneUndoGroup)
{
    // The functions beyond the table above: one UNDO after the session
    // gives the drawing (read back by ezdxf, extended data included) back.
    const char* const hauteurs = "(tstpoly \"\" 0 \"0 0 1\" \"10 0 0\" \"20 0 0\" \"30 0 4\")\n";
    const struct {
        const char* poly;
        const char* session;
    } cas[] = {
        {kZigzag, "SMOD\n15,5\nFS\nQ\n"},
        {kZigzag, "SMOD\n35,5\nW\nFS\n\nQ\n"},
        {kZigzag, "SMOD\n15,5\nFC\nQ\n"},
        {kZigzag, "SMOD\n5,0\nW\nN\nN\nFI\n\nQ\n"},
        {kZigzag, "SMOD\n5,0\nW\nN\nN\nFD\n2\n\nQ\n"},
        {kZigzag, "SMOD\n5,0\nXD\nNOM=Paul\nQ\n"},
        {hauteurs, "SMOD\n5,0\nFZ\nQ\n"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.session);
        const Console avant = console(k.poly);
        const Console apres = console(std::string(k.poly) + k.session);
        EXPECT_NE(apres.dessin, avant.dessin) << apres.sortie;
        const Console annule = console(std::string(k.poly) + k.session + "_U\n");
        EXPECT_EQ(annule.dessin, avant.dessin) << annule.sortie;
    }
    // Two functions in one session: one UNDO takes back the second only.
    const Console une = console(std::string(kZigzag) + "SMOD\n15,5\nE\n0.5\nQ\n");
    const Console deux = console(std::string(kZigzag) + "SMOD\n15,5\nE\n0.5\nZ\n3\nQ\n");
    EXPECT_NE(deux.dessin, une.dessin);
    const Console annule = console(std::string(kZigzag) + "SMOD\n15,5\nE\n0.5\nZ\n3\nQ\n_U\n");
    EXPECT_EQ(annule.dessin, une.dessin) << annule.sortie;
}

TEST(PolySession, OffsetAgainstShapelysParallelOffset)
{
    // FD 2 (to the right) on the stretch (0, 0) ... (30, 10): the stretch is
    // replaced by shapely's mitred parallel_offset of it, joined to (40, 0).
    const Console c = console(std::string(kZigzag) + "SMOD\n5,0\nW\nN\nN\nFD\n2\n\nQ\n");
    ASSERT_EQ(polys(c).size(), 1u);
    std::vector<double> nb = sommets(polys(c)[0]);
    std::string pts;
    for (size_t i = 0; i + 1 < nb.size(); i += 9) pts += texte(nb[i]) + " " + texte(nb[i + 1]) + " ";
    int rc = -1;
    const std::string r = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom shapely.geometry import LineString\n"
         "o = LineString([(0, 0), (10, 0), (20, 10), (30, 10)]).parallel_offset(2, 'right', join_style=2)\n"
         "c = list(o.coords)\n"
         "if abs(c[0][0]) + abs(c[0][1] + 2) > 1e-6: c.reverse()\n"  // older shapely gives the right side backwards
         "v = [float(x) for x in sys.argv[1].split()]\np = list(zip(v[0::2], v[1::2]))\n"
         "print(len(p) == len(c) + 1 and max(abs(a[0] - b[0]) + abs(a[1] - b[1]) for a, b in zip(p, c)) < 1e-3,"
         " p[-1] == (40.0, 0.0))\n",
         pts},
        &rc);
    EXPECT_EQ(r, "True True\n") << pts;
    // Without a stretch: the message, nothing changed.
    const Console s = console(std::string(kZigzag) + "SMOD\n5,0\nFD\nQ\n");
    EXPECT_TRUE(contient(s.sortie, "\n Vous devez avoir un tronçon de selectionné ")) << s.sortie;
}

TEST(PolySession, ImposedShapesAgainstShapely)
{
    // RING orientation, area and centroid by shapely (arcs as chords).
    struct Cas {
        const char* reponses;
        const char* attendu;
    };
    const Cas cas[] = {
        {"CCerc1\n10,10\n15,10", "RING cw AREA 78.5"},             // pi r2 = 78.54, centred on (10, 10)
        {"CCerc1\n10,10\n25", "RING cw AREA 1963."},               // radius typed: 1963.50
        {"CCerc1\n10,10\n3000,10", "RING cw AREA 3141"},           // capped at 1000
        {"CPoint2\n0,0\n10,0\n10,10", "RING ccw AREA 157.0"},      // through three points: r 7.071
        {"Rect3\n0,0\n10,0\n12,5", "RING ccw AREA 50.0000 CENTROID 5.0000 2.5000"},
        {"Rect3\n0,0\n10,0\n12,-5", "RING cw AREA 50.0000 CENTROID 5.0000 -2.5000"},
        {"Boite4\n0,0\n10,5", "RING ccw AREA 50.0000 CENTROID 5.0000 2.5000"},  // aligned with the UCS
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.reponses);
        const Console c = console(std::string("SP\nF\n") + k.reponses + "\n", "", "-s");
        EXPECT_TRUE(contient(c.dessin, k.attendu)) << c.dessin << c.sortie;
        if (k.reponses[1] == 'C') {
            EXPECT_TRUE(contient(c.dessin, "CENTROID 10.0000 10.0000")) << c.dessin;
        }
    }
}

TEST(PolySession, SuppressionCutReversalJoinArcPointsHeightsContinuation)
{
    struct Cas {
        const char* script;
        std::vector<std::string> polys;  // the polylines afterwards (their vertex lists)
    };
    const Cas cas[] = {
        // FS on the last segment of an open polyline in mode Way: the tail goes too.
        {"SMOD\n35,5\nW\nFS\n\nQ\n", {"0.0000 0.0000|10.0000 0.0000|20.0000 10.0000|30.0000 10.0000"}},
        // FS on a vertex: the vertex goes.
        {"SMOD\n15,5\nFS\nQ\n", {"0.0000 0.0000|20.0000 10.0000|30.0000 10.0000|40.0000 0.0000"}},
        // FC at a vertex: two polylines.
        {"SMOD\n15,5\nFC\nQ\n", {"0.0000 0.0000|10.0000 0.0000", "10.0000 0.0000|20.0000 10.0000|30.0000 10.0000|40.0000 0.0000"}},
        // FI of a stretch: reversed in place.
        {"SMOD\n5,0\nW\nN\nN\nFI\n\nQ\n",
         {"30.0000 10.0000|20.0000 10.0000|10.0000 0.0000|0.0000 0.0000|40.0000 0.0000"}},
        // FPO Fin: the input goes on from the tail.
        {"SMOD\n5,0\nFPO\nFin\n50,0\n\n",
         {"0.0000 0.0000|10.0000 0.0000|20.0000 10.0000|30.0000 10.0000|40.0000 0.0000|50.0000 0.0000"}},
        // FPO Debut: from the head backwards.
        {"SMOD\n35,5\nFPO\nDeb\n-10,0\n\n",
         {"-10.0000 0.0000|0.0000 0.0000|10.0000 0.0000|20.0000 10.0000|30.0000 10.0000|40.0000 0.0000"}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.script);
        const Console c = console(std::string(kZigzag) + k.script);
        const std::vector<std::string> p = polys(c);
        ASSERT_EQ(p.size(), k.polys.size()) << c.dessin << c.sortie;
        for (size_t i = 0; i < p.size(); ++i) {
            const std::vector<double> n = sommets(p[i]);
            std::string xy;
            for (size_t j = 0; j + 1 < n.size(); j += 9) {
                char t[64];
                snprintf_c(t, sizeof t, "%s%.4f %.4f", j ? "|" : "", n[j], n[j + 1]);
                xy += t;
            }
            EXPECT_EQ(xy, k.polys[i]);
        }
    }
    // FZ: the heights interpolated between the ends; FJ: two touching
    // polylines joined; FPA: three arcs of one circle on hard and soft
    // points made one.
    const Console z = console("(tstpoly \"\" 0 \"0 0 1\" \"10 0 0\" \"20 0 0\" \"30 0 4\")\n"
                              "(tstpoly \"\" 0 \"30 0\" \"40 0\")\n(tstpoly \"\" 0 \"0 0\" \"0 -10\")\n"
                              "SMOD\n5,0\nFZ\nFJ\n_ALL\n\nQ\n");
    EXPECT_TRUE(contient(z.sortie, "\n 2 TAVIKPOLY Jointes a cette entite")) << z.sortie;
    ASSERT_EQ(polys(z).size(), 1u) << z.dessin;
    EXPECT_TRUE(contient(polys(z)[0], "10.0000 0.0000 2.0000 0.0000 0 0 0 0.0000 0.0000 ; 20.0000 0.0000 3.0000")) << polys(z)[0];
    EXPECT_TRUE(contient(polys(z)[0], "| 0.0000 -10.0000")) << polys(z)[0];
    EXPECT_TRUE(contient(polys(z)[0], "; 40.0000 0.0000 0.0000 0.0000 0 0 0 0.0000 0.0000")) << polys(z)[0];
    const Console a = console("(tstpoly \"\" 0 \"0 40 0 0.131652\" \"5 41.339746 0 0.131652 1\" \"8.660254 45 0 0.131652 1\" "
                              "\"10 50\" \"20 50\")\nSMOD\n0,40\nFPA\nQ\n");
    ASSERT_EQ(polys(a).size(), 1u);
    const std::vector<double> n = sommets(polys(a)[0]);
    ASSERT_EQ(n.size(), 3u * 9) << polys(a)[0];
    EXPECT_NEAR(n[3], std::tan(M_PI / 8), 1e-4);  // one quarter circle
}

TEST(PolySession, ExtendedDataListClearAndReplace)
{
    const Console c = console(std::string(kZigzag) +
                              "SMOD\n5,0\nXD\nNOM=Paul\nXD\nAGE=3\nXD\nnom=Pierre\nXD\n?\nXD\nAGE=\nXD\nSANS\nQ\n");
    EXPECT_TRUE(dansLOrdre(c.sortie, {"\nType=1000 Val=nom=Pierre", "\nType=1000 Val=AGE=3"})) << c.sortie;
    EXPECT_TRUE(contient(c.dessin, "XDATA WYN | nom=Pierre\n")) << c.dessin;
    const Console d = console(std::string(kZigzag) + "SMOD\n5,0\nXD\nNOM=Paul\nXD\n-\nQ\n");
    EXPECT_FALSE(contient(d.dessin, "XDATA")) << d.dessin;
}

TEST(PolySession, CopyMaskAnswers)
{
    struct Cas {
        uint32_t avant;
        const char* reponse;
        uint32_t apres;
        bool memo;
    };
    const Cas cas[] = {
        {0x13, "+hbe", 0x1F, false}, {0x1F, "tcb", 0x13, false}, {0, "*", 0x1F, false}, {0x1F, "R", 0, false},
        {0x1F, "-th", 0x16, false},  {0x1F, "", 0x1F, false},    {0x10, "+t-b", 0x01, false}, {0, "tM", 0x01, true},
        {0, "_TCWHB", 0x1F, false},  {0x1F, "_N", 0, false},     {0x1F, "_-w", 0x1B, false},
    };
    for (const Cas& k : cas) {
        bool memo = false;
        EXPECT_EQ(spoly_lit_masque(k.avant, k.reponse, memo), k.apres) << k.reponse;
        EXPECT_EQ(memo, k.memo) << k.reponse;
    }
    EXPECT_EQ(spoly_lettres_masque(0x1F), "TCEHB");
    EXPECT_EQ(spoly_lettres_masque(0x14, true), "WB");
    // The prompt and its report in a session.
    const Console c = console(std::string(kZigzag) + "SMOD\n5,0\nFRP\ntcb\nFRP\n+hbe\nFRP\nR\nQ\n");
    EXPECT_TRUE(contient(c.sortie, "'Tef/C70/Epais/Hauteur/Bloque/*tout/Rien/+../-../Memo'(Ex:'+hbe','tcb') <TCEHB>"))
        << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "\nReprend :TCB >> Tefs; C70=Forme; Bloquage_forme;")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "\nReprend :TCEHB >> Tefs; C70=Forme; Epaisseur; Hauteur; Bloquage_forme;")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "\nReprend : >> Rien;")) << c.sortie;
}

TEST(PolySession, TakeOverOfAnotherPolyline)
{
    // The last input vertex (0, 10) lies on the other polyline: the
    // take-over starts there without a start prompt; Enter at the end
    // prompt takes it to its end; the copy on the join is merged.
    const std::string autre = "(tstpoly \"\" 0 \"0 10 0 0 0 1 0 0.5\" \"10 10 0 0 0 4 0\" \"20 10\" \"30 10\")\n";
    const Console c = console(autre + "SP\n-10,0\n0,10\nFR\n15,10\n\nQ\n");
    EXPECT_FALSE(contient(c.sortie, "Debut de reprise de troncon")) << c.sortie;
    EXPECT_TRUE(contient(c.sortie, "Fin de reprise de troncon")) << c.sortie;
    ASSERT_EQ(polys(c).size(), 2u) << c.dessin;
    const std::string p = polys(c)[1];
    EXPECT_TRUE(contient(p, "| -10.0000 0.0000 0.0000 0.0000 0 0 0 0.0000 0.0000 ; 0.0000 10.0000 0.0000 0.0000 0 1 0 "
                            "0.5000 0.0000 ; 10.0000 10.0000 0.0000 0.0000 0 4 0 0.0000 0.0000 ; 20.0000 10.0000"))
        << p;
    EXPECT_TRUE(contient(p, "; 30.0000 10.0000 0.0000 0.0000 0 0 0 0.0000 0.0000")) << p;
    EXPECT_EQ(polys(c)[0], "POLY 0 0 0.0000 0.0000 | " + v("0.0000 10.0000 0.0000", "0.0000", 0, 1, 0, "0.5000") + " ; " +
                               v("10.0000 10.0000 0.0000", "0.0000", 0, 4) + " ; " + v("20.0000 10.0000 0.0000") + " ; " +
                               v("30.0000 10.0000 0.0000"));  // the other polyline untouched
    // Only the forms ("t"): no width taken over; a point ends the stretch.
    const Console t = console(autre + "SP\n-10,0\n0,10\nFRP\nt\nFR\n15,10\n20,10\nQ\n");
    ASSERT_EQ(polys(t).size(), 2u);
    EXPECT_TRUE(contient(polys(t)[1], "; 0.0000 10.0000 0.0000 0.0000 0 1 0 0.0000 0.0000 ; 10.0000 10.0000")) << polys(t)[1];
    EXPECT_FALSE(contient(polys(t)[1], "30.0000 10.0000")) << polys(t)[1];
    // Escape at the end prompt: nothing taken.
    const Console e = console(autre + "SP\n-10,0\n0,10\nFR\n15,10\n^C\nQ\n");
    ASSERT_EQ(polys(e).size(), 2u);
    EXPECT_EQ(polys(e)[1], "POLY 0 0 0.0000 0.0000 | " + v("-10.0000 0.0000 0.0000") + " ; " + v("0.0000 10.0000 0.0000"));
}

TEST(PolySession, BrokenChainStopsTheSession)
{
    // The second vertex's link back cut: the first vertex's next does not
    // point back at it; the session stops before its first prompt.
    const Console c = console(std::string(kZigzag) + "(tstcasse)\nSMOD\n5,0\n");
    // (Each piece on its own: the text window, when it starts, mirrors the
    // lines into the same output.)
    EXPECT_TRUE(dansLOrdre(c.sortie, {"sommet No 1 probleme next<>back", "\n1 erreurs sur la poly :", " de 5 sommets >>",
                                      " 1=1 !", " 2=2 !", " 3=3 !", " 4=4 !", " 5=5 !", "plus de 5 Beep d'erreurs",
                                      "\nsort du mode edit **** Erreur *****\n"}))
        << c.sortie;
    EXPECT_FALSE(contient(c.sortie, "Mode Edit Go (Options")) << c.sortie;
    ASSERT_EQ(polys(c).size(), 1u);  // mended by the hook, kept
    EXPECT_EQ(sommets(polys(c)[0]).size(), 5u * 9);
}

TEST(PolySession, ShortcutMenuAndOsmodeComeBack)
{
    // SHORTCUTMENU and OSMODE as the user left them after mode Go and mode
    // Way, a cancel included.
    const Console c = console(std::string(kZigzag) +
                              "(setvar \"SHORTCUTMENU\" 11)\n(setvar \"OSMODE\" 37)\nSMOD\n5,0\nW\n^C\n^C\n^C\n"
                              "(princ (list \"F\" (getvar \"SHORTCUTMENU\") (getvar \"OSMODE\")))\n");
    EXPECT_TRUE(contient(c.sortie, "(F 11 37)")) << c.sortie;
}
