// The LISP transient graphics and zooms: the records the functions append
// to the drawing entity, and through cadconsole the picture (SVG), the
// zooms read back from VIEWCTR and VIEWSIZE and the answers printed.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/ResBuf.h"
#include "testsupport/child.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/GraphiquesLisp.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Arguments.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/EcranAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

using tavik::test::rootPath;
using impression::imprime;

// pt gives an RTPOINT with z 0 and pt3 an RT3DPOINT; the tests mix both so that the handlers are
// seen to take either type.
cad::ResBuf* pt(double x, double y) { return cad::rbPoint(cad::RTPOINT, x, y, 0); }
cad::ResBuf* pt3(double x, double y, double z) { return cad::rbPoint(cad::RT3DPOINT, x, y, z); }
cad::ResBuf* court(int v) { return cad::rbShort(cad::RTSHORT, static_cast<int16_t>(v)); }
cad::ResBuf* reel(double v) { return cad::rbReal(cad::RTREAL, v); }
cad::ResBuf* texte(const char16_t* t) { return cad::newRbString(cad::RTSTR, t); }

// Links the buffers in argument order. The list belongs to the caller, and appel frees it; an
// empty list gives nullptr.
cad::ResBuf* chaine(std::initializer_list<cad::ResBuf*> l)
{
    cad::ResBuf* tete = nullptr;
    for (cad::ResBuf* r : l) tete = cad::rbAppend(tete, r);
    return tete;
}

// The handler run on the arguments as the dispatcher would.
void appel(int (*f)(), cad::ResBuf* args)
{
    // The list is installed before the handler runs and withdrawn by arg_fin before relRb frees
    // it, so no handler is left reading freed arguments. args may be nullptr for a function called
    // without any. The handler's return value is dropped: the tests judge by the records, the
    // variables and the printed text.
    arg_debut(args);
    f();
    arg_fin();
    cad::relRb(args);
}

// Adds nothing to EcranDeTest; it only gives these tests their own group name.
class Graphiques : public EcranDeTest {};

}  // namespace

TEST_F(Graphiques, LinesColoursAndTextsAppendedToTheTarget)
{
    // A colour 0 appends no colour record.
    appel(S_GRDRAW, chaine({pt(0, 0), pt(10, 0), court(3)}));
    appel(S_GRDRAW, chaine({pt(0, 5), pt3(10, 5, 2), court(0)}));
    // One digit per record: 2 sets a colour, 0 then 1 are the two ends of a segment. The first
    // call gives 201, the second only 01.
    EXPECT_EQ(genres(t()), "20101");
    // Three segments, the first two in 1, the third in 2.
    sd_vide(&t());
    appel(S_GRVECS, chaine({court(1), pt(0, 0), pt(1, 0), pt(0, 1), pt(1, 1), court(2), pt(0, 2), pt(1, 2)}));
    std::vector<Rec> r = records(t());
    // Colour 1 with its two segments is 2 01 01, then colour 2 with one segment is 2 01, which
    // puts the colour records at indexes 0 and 5.
    ASSERT_EQ(genres(t()), "20101201");
    EXPECT_EQ(couleurDe(r[0]), 1);
    EXPECT_EQ(couleurDe(r[5]), 2);
    // The same colour again appends nothing; anything but a point where a
    // point is expected ends quietly.
    sd_vide(&t());
    // The first pair gives 201 and the second 4 adds nothing. The real then stands where the
    // second end of (0, 1) is due, so that lone point leaves no record and the last two points are
    // not read.
    appel(S_GRVECS, chaine({court(4), pt(0, 0), pt(1, 0), court(4), pt(0, 1), reel(2.0), pt(5, 5), pt(6, 6)}));
    EXPECT_EQ(genres(t()), "201");
    EXPECT_TRUE(imprime.empty()) << imprime;
    // A circle in its colour; a text with the defaults: height 0, width
    // factor 1.0, modes 0, no obliquing.
    sd_vide(&t());
    appel(S_GRCIRCLE, chaine({court(5), pt(3, 4), reel(2.5)}));
    // The closing 0 is the colour and appends no record of its own, so the text follows the circle
    // directly: 2, 5, 6.
    appel(S_GRTEXT, chaine({texte(u"A"), pt3(1, 2, 0), reel(0.0), court(0)}));
    r = records(t());
    ASSERT_EQ(genres(t()), "256");
    double rayon;
    // The radius starts at byte 15, which is not aligned for a double, hence the copy instead of a
    // cast. 2.5 is exact in binary and can be compared with EXPECT_EQ.
    std::memcpy(&rayon, r[1].octets + 15, 8);
    EXPECT_EQ(rayon, 2.5);
    EXPECT_EQ(texteDe(r[2]), (TexteRec{0, 0, 10000, 0, 0, 0, "A"}));
    // Every optional value, in order.
    sd_vide(&t());
    appel(S_GRTEXT, chaine({texte(u"B"), pt3(1, 2, 0), reel(1.5), court(3), reel(2.5), reel(0.25), reel(0.8), court(1),
                            court(2)}));
    r = records(t());
    ASSERT_EQ(genres(t()), "26");
    // Reals are kept as integers times 10000: 2.5 becomes 25000, 1.5 becomes 15000, 0.8 becomes
    // 8000 and 0.25 becomes 2500. The fields do not follow the argument order: 2.5, the fifth
    // argument, comes first and 0.25 last.
    EXPECT_EQ(texteDe(r[1]), (TexteRec{25000, 15000, 8000, 1, 2, 2500, "B"}));
}

// Each call has one argument of the wrong type: a short for the second end, a point for the
// colour, a short for the string.
TEST_F(Graphiques, WrongArgumentsEndTheFunctionWithoutDrawing)
{
    variables_generales.AID = 0;
    appel(S_GRDRAW, chaine({pt(0, 0), court(3), court(3)}));
    appel(S_GRCIRCLE, chaine({pt(0, 0), pt(0, 0), reel(1)}));
    appel(S_GRTEXT, chaine({court(1), pt(0, 0), reel(0), court(0)}));
    // A null block pointer is stricter than an empty picture: not even a colour record may be
    // appended before the arguments have been checked.
    EXPECT_EQ(t().blocs, nullptr);
}

TEST_F(Graphiques, PenColourStepsAndRecordsDrawnByHandle)
{
    appel(S_COULEUR, chaine({court(6), court(1)}));
    EXPECT_EQ(variables_generales.COL, 6);
    // The second argument of S_COULEUR ends up as the mode of the drawing entity.
    EXPECT_EQ(sd_mode(&t()), 1);
    appel(S_COULEUR, chaine({court(15), court(0)}));
    // Both steps skip 0 when they wrap: here 15 goes to 1, and below S_COULS256 takes 255 to 1.
    appel(S_COULSUIV, nullptr);
    EXPECT_EQ(variables_generales.COL, 1);
    variables_generales.COL = 255;
    appel(S_COULS256, nullptr);
    EXPECT_EQ(variables_generales.COL, 1);

    // A valid record handle is drawn; anything else is told and beeped.
    _UENT* l = e_alloc(1, nullptr);
    l->type = T_LINE;
    l->e.pts[0][0] = 1;
    l->e.pts[1][0] = 9;
    ent_handle h;
    eh_pose(h, l);
    appel(S_EDRAW, chaine({cad::rbName(cad::RTENAME, h)}));
    EXPECT_EQ(genres(t()), "201");
    EXPECT_TRUE(imprime.empty());
    e_libere(&l);
    // h still holds the value set while the record lived, so this checks that a handle whose
    // record has been freed is recognised and refused.
    appel(S_EDRAW, chaine({cad::rbName(cad::RTENAME, h)}));
    EXPECT_EQ(imprime, "\nCE N'EST PAS UNE ENTITE VALIDE\n");
    // Still the three records of the first call: the refused handle has appended nothing.
    EXPECT_EQ(genres(t()), "201");
}

// --- In the console host -----------------------------------------------------------------

TEST(GraphiquesConsole, VectorsInTheirColoursInThePicture)
{
    const std::string svg = rootPath() + "/graphiques.svg";
    int rc = -1;
    const std::string out = consoleFils(
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 100.0 0.0 0.0)))\nZOOM\nW\n-10,-10\n110,110\n"
        "(S_GRVECS 1 '(10.0 10.0) '(20.0 10.0) '(10.0 20.0) '(20.0 20.0) 2 '(10.0 30.0) '(20.0 30.0))\n"
        "(S_GRDRAW '(30.0 10.0) '(40.0 10.0 0.0) 3)\n(S_GRDRAW '(30.0 20.0) '(40.0 20.0) 0)\n"
        "(S_GRCIRCLE 4 '(60.0 60.0) 5.0)\n",
        {"--svg", svg}, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::vector<std::string> couleurs;
    std::vector<std::vector<double>> traits;
    std::string cercle;
    // Items come in drawing order. The LINE made with entmake is not among the PATH items, so
    // these are the transient vectors alone.
    for (const Item& it : image(svg)) {
        if (it.genre == "PATH") {
            couleurs.push_back(it.couleur);
            traits.push_back(it.v);
        }
        if (it.genre == "CIRCLE") cercle = it.couleur;
    }
    // The last vector was drawn with colour 0, which sets no colour, so it keeps the 3 of the
    // vector before it.
    EXPECT_EQ(couleurs, (std::vector<std::string>{rgb(1), rgb(1), rgb(2), rgb(3), rgb(3)})) << out;
    // Must stop the test on a wrong count, since the loop below indexes five entries.
    ASSERT_EQ(traits.size(), 5u);
    // Heights in drawing order: three vectors from S_GRVECS, then two from S_GRDRAW. Each runs 10
    // units to the right, and 0.2 is the tolerance in drawing units.
    const double y[5] = {10, 20, 30, 10, 20};
    for (size_t k = 0; k < 5; ++k) {
        ASSERT_EQ(traits[k].size(), 4u);
        EXPECT_NEAR(traits[k][1], y[k], 0.2);
        EXPECT_NEAR(traits[k][3], y[k], 0.2);
        EXPECT_NEAR(traits[k][2] - traits[k][0], 10, 0.2);
    }
    // cercle stays empty if the picture holds no circle.
    EXPECT_EQ(cercle, rgb(4));
}

TEST(GraphiquesConsole, ZoomOnAnEntityReadBackFromTheView)
{
    const std::string out = consoleFils(
        kTag + "(entmake '((0 . \"LINE\") (10 10.0 20.0 0.0) (11 30.0 50.0 0.0)))\n(setq e (entlast))\n"
        "(S_DVARMOD \"AFF\" 1)\n"
        "(setq r1 (S_ZOOMSEL e))\n(tag \"R1\" r1)\n(tag \"C1\" (getvar \"VIEWCTR\"))\n"
        "(tag \"H1\" (getvar \"VIEWSIZE\"))\n"
        "(setq r2 (S_ZOOMSEL e 2.0))\n(tag \"H2\" (getvar \"VIEWSIZE\"))\n"
        "(S_ZOOMSEL e 5.0 0)\n(tag \"H3\" (getvar \"VIEWSIZE\"))\n"
        "(S_DVARMOD \"LIM?\")\n"
        "(entmake '((0 . \"POINT\") (10 5.0 6.0 0.0)))\n(tag \"P\" (S_ZOOMSEL (entlast) 3.0))\n"
        "(tag \"C2\" (getvar \"VIEWCTR\"))\n(tag \"H4\" (getvar \"VIEWSIZE\"))\n");
    // The answer is the extents, lower corner then upper corner, as one flat list of six reals.
    EXPECT_EQ(tag(out, "R1"), "(10.0 20.0 0.0 30.0 50.0 0.0)") << out;
    // The middle of (10, 20) and (30, 50). The height is 50 - 20 = 30 with no factor given, and 30
    // * 2.0 = 60 with the factor 2.0.
    EXPECT_EQ(tag(out, "C1"), "(20.0 35.0 0.0)") << out;
    EXPECT_EQ(tag(out, "H1"), "30.0") << out;
    EXPECT_EQ(tag(out, "H2"), "60.0") << out;
    // The switch 0 keeps the current height.
    EXPECT_EQ(tag(out, "H3"), "60.0") << out;
    // LIM, cleared during the zoom, is back.
    const size_t lim = out.find("LIM| limites ");
    ASSERT_NE(lim, std::string::npos) << out;
    EXPECT_EQ(out.substr(out.find('\n', lim) - 7, 7), "actives") << out;
    // A point: centred on it, the height kept, the point answered.
    EXPECT_EQ(tag(out, "P"), "(5.0 6.0 0.0)") << out;
    EXPECT_EQ(tag(out, "C2"), "(5.0 6.0 0.0)") << out;
    // The factor 3.0 has no effect on a point, which has no height to multiply: the 60 of the
    // earlier zooms remains.
    EXPECT_EQ(tag(out, "H4"), "60.0") << out;
}

// Twenty vertical lines, at x = 4 to 80, are copied into a layer which the function then draws.
// The answer is the number of vectors, as a real, and the picture gives the colour of each one.
TEST(GraphiquesConsole, BaseDrawnByLispColoursEachVectorInTurn)
{
    // S_DB steps through 16 colours, S_DB256 through 256.
    for (const char* f : {"S_DB", "S_DB256"}) {
        SCOPED_TRACE(f);
        const std::string svg = rootPath() + "/base.svg";
        int rc = -1;
        const std::string out = consoleFils(
            kTag + "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 100.0 0.0 0.0)))\n(setq ss (ssadd) i 1)\n"
            "(repeat 20 (entmake (list '(0 . \"LINE\") (list 10 (* 4.0 i) 10.0 0.0) (list 11 (* 4.0 i) 20.0 0.0)))"
            " (ssadd (entlast) ss) (setq i (1+ i)))\n"
            "(setq c (S_VCINIT \"L\" \"*\" \"\"))\n(S_AVCOPY c ss)\n"
            "(tstvarmod \"AID\" 1)\n(tag \"DB\" (" + std::string(f) + " c))\n(tstvarmod \"AID\" 0)\n"
            "(tag \"CLIMP\" (S_DBCLIMP c 256))\n(tag \"RIEN\" (" + f + " nil))\n",
            {"--svg", svg}, &rc);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(tag(out, "DB"), "20.0") << out;
        // The child prints in UTF-8.
        EXPECT_NE(out.find("\n20 vecteurs dessin\xC3\xA9s   "), std::string::npos) << out;
        EXPECT_EQ(tag(out, "CLIMP"), "nil") << out;
        // Without a layer the answer is nil rather than a count of 0.
        EXPECT_EQ(tag(out, "RIEN"), "nil") << out;
        std::vector<std::string> couleurs;
        for (const Item& it : image(svg))
            if (it.genre == "PATH") couleurs.push_back(it.couleur);
        // In walking order: 1 to 15, then 1 again; or 1 to 20.
        std::vector<std::string> attendu;
        // For S_DB, i = 14 gives 15 and i = 15 gives 1 again. S_DB256 does not wrap within 20
        // vectors. The lists are compared whole, so an extra path would fail too.
        for (int i = 0; i < 20; ++i) attendu.push_back(rgb(std::string(f) == "S_DB" ? i % 15 + 1 : i + 1));
        EXPECT_EQ(couleurs, attendu) << out;
    }
}

// A square of side 10 is split at x = 5, and the contour is searched from a point in its left
// half. The view is first sent to (100, 100) at height 40, so the centre and height read back can
// only come from S_ZOOMENT.
TEST(GraphiquesConsole, ZoomOnARecordReadBackFromTheView)
{
    // The left cell of two, its contour record; a point record.
    const std::string out = consoleFils(
        kTag + "(tstvarmod \"NBC\" 50)\n(setq ss (ssadd))\n"
        "(foreach l '(((0.0 0.0) (5.0 0.0)) ((5.0 0.0) (10.0 0.0)) ((10.0 0.0) (10.0 10.0)) ((10.0 10.0) (5.0 10.0))"
        " ((5.0 10.0) (0.0 10.0)) ((0.0 10.0) (0.0 0.0)) ((5.0 0.0) (5.0 10.0)))"
        " (entmake (list '(0 . \"LINE\") (cons 10 (car l)) (cons 11 (cadr l)))) (ssadd (entlast) ss))\n"
        "(setq c (S_VCINIT \"L\" \"*\" \"\"))\n(S_AVCOPY c ss)\n"
        "ZOOM\nC\n100,100\n40\n"
        "(setq e (S_CONTOUR c \"\" \"\" '(2.5 5.0 0.0)))\n"
        "(tag \"R1\" (equal (S_ZOOMENT e) e))\n(tag \"C1\" (getvar \"VIEWCTR\"))\n"
        "(tag \"H1\" (>= (getvar \"VIEWSIZE\") 10.0))\n(tag \"L1\" (< (getvar \"VIEWSIZE\") 20.0))\n"
        "(setq p (tstrecord \"POINT\"))\n(S_EMODIF p 10 '(5.0 6.0 0.0))\n(setq h (getvar \"VIEWSIZE\"))\n"
        "(tag \"R2\" (equal (S_ZOOMENT p) p))\n(tag \"C2\" (getvar \"VIEWCTR\"))\n"
        "(tag \"H2\" (equal (getvar \"VIEWSIZE\") h 1e-9))\n"
        "(tag \"DESSIN\" (S_ZOOMENT (entlast)))\n(tag \"VIDE\" (S_ZOOMENT (tstrecord \"SHAPE\")))\n"
        "(tag \"C3\" (getvar \"VIEWCTR\"))\n");
    EXPECT_EQ(tag(out, "R1"), "T") << out;
    // The left cell runs from (0, 0) to (5, 10), hence this centre. Its height of 10 must fit in
    // the view, and the upper bound of 20 leaves room for a margin while excluding the 40 set
    // before.
    EXPECT_EQ(tag(out, "C1"), "(2.5 5.0 0.0)") << out;
    EXPECT_EQ(tag(out, "H1"), "T") << out;
    EXPECT_EQ(tag(out, "L1"), "T") << out;
    // A point: centred on it at the current height.
    EXPECT_EQ(tag(out, "R2"), "T") << out;
    EXPECT_EQ(tag(out, "C2"), "(5.0 6.0 0.0)") << out;
    EXPECT_EQ(tag(out, "H2"), "T") << out;
    // A drawing entity is no record; a type without extents: nil, the view
    // left.
    EXPECT_EQ(tag(out, "DESSIN"), "nil") << out;
    EXPECT_EQ(tag(out, "VIDE"), "nil") << out;
    // Still the centre left by the point record: neither of the two refused calls moved the view.
    EXPECT_EQ(tag(out, "C3"), "(5.0 6.0 0.0)") << out;
}

TEST(GraphiquesConsole, ClearingFunctionsAndCommands)
{
    // Hides the helper of the same name used above. It keeps the first word of each line the
    // oracle prints, followed by a semicolon; a line without a space is kept whole, as find then
    // gives npos. The four numbers passed are the ends of ligne.
    auto genres = [&](const std::string& svg) {
        std::string g;
        std::istringstream in(lanceOracle("dessin_oracle.py", {"svg", svg, "0", "0", "100", "0"}));
        for (std::string l; std::getline(in, l);) g += l.substr(0, l.find(' ')) + ";";
        return g;
    };
    const std::string ligne = "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 100.0 0.0 0.0)))\n";
    const std::string trait = "(S_GRDRAW '(10.0 10.0) '(20.0 10.0) 1)\n";
    const std::string svg = rootPath() + "/efface.svg";
    int rc = -1;
    // S_REDRAW and the commands empty the drawing entity.
    for (const char* efface : {"(S_REDRAW)\n", "SREDRAW\n", "S_REDRAW\n"}) {
        SCOPED_TRACE(efface);
        const std::string out = consoleFils(ligne + "ZOOM\nE\n" + trait + efface, {"--svg", svg}, &rc);
        // The runs share one picture file, so a failed run has to stop here: the picture of the
        // pass before could be read in its place.
        ASSERT_EQ(rc, 0) << out;
        EXPECT_EQ(genres(svg), "ECHELLE;") << out;
    }
    // S_GRCLEAR and GRCLEAR: the backdrop under what is drawn next.
    for (const char* efface : {"(S_GRCLEAR)\n", "GRCLEAR\n"}) {
        SCOPED_TRACE(efface);
        const std::string out = consoleFils(ligne + "ZOOM\nE\n" + trait + efface + trait, {"--svg", svg}, &rc);
        ASSERT_EQ(rc, 0) << out;
        // trait is drawn before and after the clearing, yet only one PATH remains and it follows
        // the FILL: the earlier vector is gone and the later one lies over the backdrop.
        EXPECT_EQ(genres(svg), "ECHELLE;FILL;PATH;") << out;
    }
    // (S_REDRAW 1): every transient drawing entity erased.
    const std::string dxf = rootPath() + "/efface.dxf";
    const std::string out = consoleFils(ligne + trait + "(S_REDRAW 1)\n", {"-o", dxf}, &rc);
    ASSERT_EQ(rc, 0) << out;
    const std::string lu = lanceOracle("dessin_oracle.py", {"audit", dxf});
    EXPECT_EQ(lu.find("TAVIKDRAW"), std::string::npos) << lu;
    // The absence checked above would also hold for an empty output; this line shows that the
    // oracle did read the drawing.
    EXPECT_NE(lu.find("AUDIT 0"), std::string::npos) << lu;
}
