// The transient drawing entity and the on-screen pen: the record buffer
// byte for byte, its replay, arcs against ezdxf, bands against shapely,
// markers and colours; in the console host: the picture, saving and
// reopening, removing all, the grip commands.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/EcranAides.h"
#include "wyn/tests/Enregistreur.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

// The pen's polylines: each move starts one, each draw adds its point.
std::vector<std::vector<CPoint3d>> chemins(const tavik_draw& e, bool suite = true)
{
    std::vector<std::vector<CPoint3d>> c;
    for (const Rec& r : records(e)) {
        if (r.genre != 0 && r.genre != 1) continue;
        const CPoint3d p = e.decode(r.i);
        // A draw that ends where the chain already stands adds nothing, so a zero-length stroke
        // leaves a single point. The list c has to hold a chain before the first draw arrives,
        // because c.back() is undefined on an empty vector; each buffer read here must therefore
        // begin with a move.
        if (r.genre == 1 && !c.empty() && !c.back().empty() && c.back().back().x == p.x &&
            c.back().back().y == p.y && c.back().back().z == p.z)
            continue;
        if (r.genre == 0) {
            // Only x and y are compared, within two steps of the 0.0001 encoding, because
            // truncation can leave the same pen position a step apart. With suite false every move
            // opens a new chain, which is how a test counts strokes one by one.
            if (suite && !c.empty() && !c.back().empty() && std::hypot(c.back().back().x - p.x, c.back().back().y - p.y) < 2e-4)
                continue;  // the pen goes on from where it was
            c.emplace_back();
        }
        c.back().push_back(p);
    }
    return c;
}

std::string oracle(const std::vector<std::string>& args) { return lanceOracle("dessin_oracle.py", args); }

using impression::imprime;

// The view's height (VIEWSIZE) and the display sizes from it.
void vue(double hauteur)
{
    // Only the height changes; the rest of the current view is kept. ed_init_taille has to come
    // after setCurrentView, since the pixel and marker sizes are derived from the view then in
    // force.
    cad::ViewState v = cad::currentView();
    v.height = hauteur;
    cad::setCurrentView(v);
    ed_init_taille();
}

// The view 100 high, markers of 2 units in style 2.
class Dessin : public EcranDeTest {
protected:
    // The base fixture sets up first, then the view, so that sizes are computed on a ready
    // drawing. Clearing imprime last drops whatever the set-up printed, which lets a test count
    // messages from zero.
    void SetUp() override
    {
        EcranDeTest::SetUp();
        vue(100);
        setvar_real(u"PDSIZE", 2);
        ecran_point_mode(2, 1.0);
        imprime.clear();
    }
    // io_std ends a redirection that a failed ASSERT may have left open, and the marker style is
    // put back because it outlives the test. Both happen before the base fixture is torn down.
    void TearDown() override
    {
        io_std();
        ecran_point_mode(2, 1.0);
        EcranDeTest::TearDown();
    }
};

}  // namespace

// --- The buffer ---------------------------------------------------------------------------

TEST_F(Dessin, RecordsByteForByte)
{
    tavik_draw& e = t();
    // An empty buffer has no block but a fill count of 1000000, far past the 8,190 bytes that a
    // block is seen to take in the next test.
    EXPECT_EQ(e.blocs, nullptr);
    EXPECT_EQ(e.utilises, 1000000);
    e.plume = CPoint3d(1000.5, 2000.25, 12.5);
    // The first line fixes the origin from the pen, with 0.0000001 added in x. Coordinates are
    // then stored as offsets in steps of 0.0001: x gives 1001 - 1000.5000001 = 0.4999999, so 4999,
    // and y gives 0.75, so 7500. z is not offset: -3.25 becomes -32500.
    sd_ligne(&e, CPoint3d(1001, 2001, -3.25));
    // The same pen twice: a move and a draw each time.
    sd_ligne(&e, CPoint3d(1002, 2000.25, 0));
    sd_couleur(&e, 3);
    sd_couleur(&e, 3);  // the same colour: nothing
    sd_couleur(&e, 1);
    sd_cercle(&e, CPoint3d(1000.5, 2000.25, 0), 2.5);
    sd_croix(&e, CPoint3d(1001, 2001, 0), 0.5, -14, 0);
    sd_texte(&e, CPoint3d(1001, 2001, 0), "AB", 2.5, 1.5, 0.8, 1, 2, 0.25);
    EXPECT_DOUBLE_EQ(e.origine_x, 1000.5 + 0.0000001);
    EXPECT_DOUBLE_EQ(e.origine_y, 2000.25);
    const std::vector<Rec> r = records(e);
    // The sizes follow from the layout: a header of three bytes and three 4-byte coordinates make
    // 15, a colour is the header and two bytes, a circle adds one double to the 15 and a cross
    // adds two. A text of two letters comes to 39.
    struct Attendu {
        int taille, genre;
        int32_t x, y, z;
    };
    const std::vector<Attendu> attendus = {
        {15, 0, 0, 0, 125000},         // origin x + 0.0000001: -0.001 truncated to 0; z absolute
        {15, 1, 4999, 7500, -32500},   // 4999.999 truncated toward zero
        {15, 0, 0, 0, 125000},
        {15, 1, 14999, 0, 0},
        {5, 2, 0, 0, 0},
        {5, 2, 0, 0, 0},
        {23, 5, 0, 0, 0},
        {31, 4, 4999, 7500, 0},
        {39, 6, 4999, 7500, 0},
    };
    ASSERT_EQ(r.size(), attendus.size());
    for (size_t k = 0; k < r.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r[k].taille, attendus[k].taille);
        EXPECT_EQ(r[k].genre, attendus[k].genre);
        // A colour record carries no point, so its coordinates in the table are only fillers.
        if (r[k].genre != 2) {
            EXPECT_EQ(r[k].i[0], attendus[k].x);
            EXPECT_EQ(r[k].i[1], attendus[k].y);
            EXPECT_EQ(r[k].i[2], attendus[k].z);
        }
    }
    uint16_t c1, c2;
    // The fields start at odd offsets, 3 for the colour and 15 for the first double, so they are
    // copied out with memcpy; reading them through a cast pointer would be an unaligned access.
    std::memcpy(&c1, r[4].octets + 3, 2);
    std::memcpy(&c2, r[5].octets + 3, 2);
    EXPECT_EQ(c1, 3);
    EXPECT_EQ(c2, 1);
    double rayon, angle, taille;
    std::memcpy(&rayon, r[6].octets + 15, 8);
    std::memcpy(&angle, r[7].octets + 15, 8);
    std::memcpy(&taille, r[7].octets + 23, 8);
    // Radius, angle and cross size are stored as full doubles, sign included, hence the exact
    // comparisons. The text's measures are scaled by 10000 like coordinates: 2.5 becomes 25000 and
    // 0.25 becomes 2500.
    EXPECT_EQ(rayon, 2.5);
    EXPECT_EQ(angle, 0.5);
    EXPECT_EQ(taille, -14);
    EXPECT_EQ(texteDe(r[8]), (TexteRec{25000, 15000, 8000, 1, 2, 2500, "AB"}));
    EXPECT_EQ(r[8].octets[38], 0);  // the spare byte
    // The record area ends with a zero size.
    uint16_t fin;
    // The closing zero lies just past utilises and is not counted in it.
    std::memcpy(&fin, e.donnees + e.utilises, 2);
    EXPECT_EQ(fin, 0);
    EXPECT_EQ(e.modifie, 1);
}

TEST_F(Dessin, BlockOpenedAtTheLimitAndReplayedInOrder)
{
    tavik_draw& e = t();
    // The pen is set anew for each line, so every call appends a move and a draw, 30 bytes in all.
    auto ligne = [&](int i) {
        e.plume = CPoint3d(i, 0, 0);
        sd_ligne(&e, CPoint3d(i, 1, 0));
    };
    // 273 lines take 273 x 30 = 8,190 bytes, which with the two-byte closing zero makes 8,192. The
    // 274th line no longer fits and opens a second block, whose own fill count then starts again
    // and stands at 30.
    for (int i = 0; i < 273; ++i) ligne(i);
    EXPECT_EQ(e.nombreBlocs(), 1);
    EXPECT_EQ(e.utilises, 546 * 15);  // 546 point records: 8,190 bytes
    ligne(273);
    EXPECT_EQ(e.nombreBlocs(), 2);
    EXPECT_EQ(e.utilises, 30);
    // The first block keeps a pointer to the last one as well as to its successor; with two blocks
    // both are the same. The replay below starts from the first block, so the lines come back in
    // the order in which they were drawn.
    EXPECT_EQ(e.blocs->dernier, e.blocs->suivant);
    Enregistreur ctx;
    EXPECT_TRUE(e.worldDraw(&ctx));
    ASSERT_EQ(ctx.traces.size(), 274u);
    for (int i = 0; i < 274; ++i) {
        ASSERT_EQ(ctx.traces[static_cast<size_t>(i)].points.size(), 2u);
        // Truncation loses less than one step: x = 1 is stored as 9999 because of the 0.0000001 in
        // the origin, and comes back just above 0.9999.
        EXPECT_NEAR(ctx.traces[static_cast<size_t>(i)].points[0].x, i, 1e-4);
        EXPECT_EQ(ctx.traces[static_cast<size_t>(i)].couleur, 5);  // no colour record: 5
    }
}

// A coordinate is a 32-bit integer of 0.0001 steps, so 300000 units would need 3,000,000,000,
// above the limit of 2,147,483,647. The refusal covers the whole shape: a line whose end cannot be
// encoded must not leave its move behind. Two refusals in a row print one message, and after
// sd_vide a new refusal prints again.
TEST_F(Dessin, PointOutOfTheEncodingIsNotAppended)
{
    tavik_draw& e = t();
    e.plume = CPoint3d(100, 100, 0);
    sd_ligne(&e, CPoint3d(101, 100, 0));
    const size_t avant = records(e).size();
    e.plume = CPoint3d(100, 100, 0);
    sd_ligne(&e, CPoint3d(100 + 300000, 100, 0));  // beyond 214,748.3647 from the origin
    sd_croix(&e, CPoint3d(100, 100, 1e6), 0, 1, 0);  // z beyond it
    EXPECT_EQ(records(e).size(), avant);
    EXPECT_EQ(std::count(imprime.begin(), imprime.end(), '\n'), 1) << imprime;
    EXPECT_NE(imprime.find("hors limites"), std::string::npos);
    sd_vide(&e);
    imprime.clear();
    // Here the pen is out of range, not the end point; z is absolute, so no choice of origin could
    // bring 3e5 within reach. The line is dropped whole and the buffer stays empty.
    e.plume = CPoint3d(0, 0, 3e5);
    sd_ligne(&e, CPoint3d(1, 1, 0));
    EXPECT_TRUE(records(e).empty());
    EXPECT_EQ(std::count(imprime.begin(), imprime.end(), '\n'), 1) << imprime;
}

TEST_F(Dessin, BlockNotAllocatedKeepsTheBuffer)
{
    tavik_draw& e = t();
    // The first block is filled to its last usable byte, so that the very next line has to ask for
    // a new one.
    for (int i = 0; i < 273; ++i) {
        e.plume = CPoint3d(i, 0, 0);
        sd_ligne(&e, CPoint3d(i, 1, 0));
    }
    // The hook is global and answers true to refuse a block. It is taken off right after the one
    // line under test, otherwise the following tests could not open a block either.
    sd_allocation_refusee = [] { return true; };
    e.plume = CPoint3d(0, 5, 0);
    sd_ligne(&e, CPoint3d(1, 5, 0));
    sd_allocation_refusee = nullptr;
    EXPECT_EQ(e.nombreBlocs(), 1);
    EXPECT_EQ(records(e).size(), 546u);
    Enregistreur ctx;
    // The refused line leaves no half record behind: the replay still finds the closing zero after
    // the 546 records and gives the 273 lines already held.
    e.worldDraw(&ctx);
    EXPECT_EQ(ctx.traces.size(), 273u);
}

// The entity answers eDegenerateGeometry instead of a box, and updateExt then leaves it out. The
// stroke from (-500, -500) to (900, 900) would otherwise widen the extents, which must stay those
// of the plain line, 0 to 100 in x.
TEST_F(Dessin, ExtentsRefusedSoExtmaxIgnoresTheEntity)
{
    tavik_draw& e = t();
    cad::Extents3d x;
    EXPECT_EQ(e.getGeomExtents(x), cad::eDegenerateGeometry);
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        auto* l = new cad::Line({0, 0, 0}, {100, 0, 0});
        ms->appendEntity(l);
        l->close();
    }
    e.plume = CPoint3d(-500, -500, 0);
    sd_ligne(&e, CPoint3d(900, 900, 0));
    sd_maj();
    db.updateExt();
    EXPECT_EQ(db.headerPoint("$EXTMIN").x, 0);
    EXPECT_EQ(db.headerPoint("$EXTMAX").x, 100);
    EXPECT_EQ(db.headerPoint("$EXTMAX").y, 0);
}

// --- The pen ------------------------------------------------------------------------------

TEST_F(Dessin, ArcChordsAgainstEzdxf)
{
    // A low view makes the pixel small, below 0.2, and so the chord tolerance fine enough for the
    // comparison to mean something.
    vue(10);
    const double pixel = ed_taille().pixel;
    ASSERT_GT(pixel, 0);
    ASSERT_LT(pixel, 0.2);
    struct Arc {
        double x0, y0, x1, y1, angle, sga;
    };
    const std::vector<Arc> arcs = {
        {0, 0, 10, 0, 1.5, 0},    {5, 5, -20, 30, 3.0, 0},  {0, 0, 40, 0, 0.2, 0}, {1, 2, 3, 4, 6.0, 0},
        {0, 0, 10, 0, -1.5, 0},   {30, 0, 0, 30, -4.5, 0},  {0, 0, 10, 0, 1.5, 0.5}, {0, 0, 50, 10, -2, 2},
    };
    std::string lignes;
    for (const Arc& a : arcs) {
        sd_vide(&t());
        variables_dessin.SGA = a.sga;
        // ed_trace draws from the current point, so the move must come first. The end is compared
        // exactly because the pen keeps the doubles it was given, not the values read back from
        // the buffer.
        ed_deplace(CPoint3d(a.x0, a.y0, 0));
        ed_trace(CPoint3d(a.x1, a.y1, 0), a.angle);
        // The pen stays at the arc's end whatever its sense.
        EXPECT_EQ(ed_point_courant.x, a.x1);
        EXPECT_EQ(ed_point_courant.y, a.y1);
        const auto c = chemins(t());
        ASSERT_EQ(c.size(), 1u);
        EXPECT_GE(c[0].size(), 3u) << a.angle;
        // A negative angle is the arc from the end back to the start.
        const bool inverse = a.angle < 0;
        // The oracle receives a positive angle in degrees, so for a negative one the ends are
        // swapped: (0, 0) to (10, 0) with -1.5 is written as 10 0 0 0 and 85.94 degrees. The
        // chords follow on a line of their own, so each arc takes two lines of the file.
        const std::string tete = fundal::formatC("%.10g %.10g %.10g %.10g %.17g\n", inverse ? a.x1 : a.x0,
                      inverse ? a.y1 : a.y0, inverse ? a.x0 : a.x1, inverse ? a.y0 : a.y1,
                      std::fabs(a.angle) * 180 / M_PI);
        lignes += tete;
        for (const CPoint3d& p : c[0]) lignes += fundal::formatC("%.6f %.6f ", p.x, p.y);
        lignes += "\n";
    }
    variables_dessin.SGA = 0;
    const std::string f = rootPath() + "/arcs.txt";
    writeHostFile(f, lignes);
    std::istringstream in(oracle({"arcs", f}));
    size_t k = 0;
    for (std::string mot; in >> mot;) {
        if (mot != "ECART") continue;
        double ecart, bouts;
        std::string b;
        in >> ecart >> b >> bouts;
        ASSERT_LT(k, arcs.size());
        // An SGA above zero replaces the pixel as the tolerance, and a quarter of it is the
        // largest gap allowed between chord and arc: SGA 0.5 allows 0.125, to which two encoding
        // steps are added.
        const double tol = (arcs[k].sga > 0 ? arcs[k].sga : pixel) / 4 + 2e-4;  // + the encoding's step
        EXPECT_LE(ecart, tol) << k;
        EXPECT_LE(bouts, 2e-4) << k;
        ++k;
    }
    // Without this count an oracle that printed no ECART would pass, since the loop would have
    // compared nothing.
    EXPECT_EQ(k, arcs.size());
}

// With PDSIZE 2 the half size h is 2. Styles 2 and 3 both start with a stroke of 2h = 4; style 34
// adds a circle of radius h and shortens the strokes to h = 2. Styles 64 and 128 draw a dot of
// zero length and then the four sides of a square, five strokes, and 128 adds the circle.
TEST_F(Dessin, MarkerStyles)
{
    ed_init_taille();
    const double h = ed_taille().demi;
    ASSERT_EQ(h, 2);
    struct Cas {
        int style;
        size_t segments;   // strokes drawn (a square counts 4)
        double longueur;   // length of the first stroke
        int cercles;
        double rayon;
    };
    const std::vector<Cas> cas = {
        {0, 1, 0, 0, 0},      {1, 0, 0, 0, 0},     {2, 2, 2 * h, 0, 0},    {3, 2, 2 * h, 0, 0},
        {4, 1, h / 2, 0, 0},  {34, 2, h, 1, h},    {64, 5, 0, 0, 0},       {128, 5, 0, 1, h},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.style);
        ecran_point_mode(c.style, 1.0);
        sd_vide(&t());
        // The current point is put away from the marker, so that a marker drawn by moving the pen
        // would show in the check after ed_point.
        ed_point_courant = CPoint3d(7, 7, 7);
        const CPoint3d p(10, 20, 0);
        ed_point(&p);
        EXPECT_EQ(ed_point_courant.x, 7);  // the current point unchanged
        size_t segments = 0;
        int cercles = 0;
        // -1 means that no stroke has been seen yet; 0 cannot serve, because a dot is a true
        // stroke of length 0.
        double premiere = -1, rayon = 0;
        CPoint3d debut;
        for (const Rec& r : records(t())) {
            if (r.genre == 0) debut = t().decode(r.i);
            if (r.genre == 1) {
                const CPoint3d q = t().decode(r.i);
                if (premiere < 0) premiere = std::hypot(q.x - debut.x, q.y - debut.y);
                ++segments;
                debut = q;
            }
            if (r.genre == 5) {
                ++cercles;
                std::memcpy(&rayon, r.octets + 15, 8);
            }
        }
        EXPECT_EQ(segments, c.segments);
        if (c.segments) {
            EXPECT_NEAR(premiere, c.longueur, 2e-4);
        }
        EXPECT_EQ(cercles, c.cercles);
        if (c.cercles) {
            EXPECT_EQ(rayon, c.rayon);
        }
    }
}

namespace {

// Builds the chain that ed_entite walks: the head, one vertex per row (x, y, bulge, width), then
// the closing T_SEQEND. The caller owns it and frees the whole from its head with e_libere.
_UENT* polyligne(const std::vector<std::array<double, 4>>& sommets)
{
    _UENT* p = e_alloc(1, nullptr);
    p->type = T_POLYLINE;
    for (const auto& s : sommets) {
        _UENT* v = e_ajoute(2, p);
        v->type = T_VERTEX;
        v->v.pt[0] = s[0];
        v->v.pt[1] = s[1];
        v->v.pt[2] = 0;
        v->v.renflement = s[2];
        e_ecrit_larg(v, s[3]);
    }
    _UENT* f = e_ajoute(2, p);
    f->type = T_SEQEND;
    return p;
}

}  // namespace

TEST_F(Dessin, WidePolylineSegmentsAgainstShapelyBuffers)
{
    vue(10);
    struct Segment {
        double x0, y0, x1, y1, bulge, largeur;
    };
    const std::vector<Segment> segments = {
        {0, 0, 10, 0, 0, 1}, {5, 5, -3, 12, 0, 2.5}, {0, 0, 10, 0, 0.4, 1}, {20, 0, 0, 10, -0.8, 3},
    };
    std::string lignes;
    for (const Segment& s : segments) {
        sd_vide(&t());
        // Bulge and width belong to the vertex where a segment starts, so the second vertex has
        // zeros. After the band is drawn the pen stands at the end of the centre line, wherever
        // the outline itself finished.
        _UENT* p = polyligne({{s.x0, s.y0, s.bulge, s.largeur}, {s.x1, s.y1, 0, 0}});
        EXPECT_EQ(ed_entite(p), 1);
        e_libere(&p);
        EXPECT_EQ(ed_point_courant.x, s.x1);
        const std::string tete = fundal::formatC("%g %g %g %g %g %g\n", s.x0, s.y0, s.x1, s.y1, s.bulge, s.largeur);
        lignes += tete;
        // The outline's strokes (the back edge of an arc is drawn from
        // its other end).
        CPoint3d de;
        for (const Rec& r : records(t())) {
            const CPoint3d q = t().decode(r.i);
            if (r.genre == 1) lignes += fundal::formatC("%.6f %.6f %.6f %.6f ", de.x, de.y, q.x, q.y);
            // The start of the next stroke follows moves and draws alike; colour records must not
            // touch it, or the stroke after a colour change would start from a false point.
            if (r.genre == 0 || r.genre == 1) de = q;
        }
        lignes += "\n";
    }
    const std::string f = rootPath() + "/bandes.txt";
    writeHostFile(f, lignes);
    std::istringstream in(oracle({"bandes", f}));
    size_t k = 0;
    const double tol = ed_taille().pixel / 4 + 2e-4;
    for (std::string mot; in >> mot;) {
        if (mot != "ECART") continue;
        double ecart;
        in >> ecart;
        EXPECT_LE(ecart, tol) << k;
        ++k;
    }
    EXPECT_EQ(k, segments.size());
}

// The base colour is 6 and TEF 0 keeps it. In these cases TEF 1 follows the qualifier (0 gives 7,
// 2 gives 2, 7 gives 231), while TEF 4 follows the shape (0 gives 8, 3 gives 3) and stays at 8
// with qualifier 2.
TEST_F(Dessin, TefColoursOfPolylineSegments)
{
    struct Cas {
        int tef, forme, qual, couleur, pointille;
    };
    const std::vector<Cas> cas = {
        {0, 3, 4, 6, 0},   {1, 0, 0, 7, 0},  {16, 0, 0, 0, 0},  {4, 0, 0, 8, 0},   {4, 3, 0, 3, 0},
        {4, 0, 2, 8, 1},   {1, 0, 2, 2, 0},  {1, 0, 7, 231, 0}, {1, 5, 0, 7, 1},   {12, 3, 4, 0, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tef);
        sd_vide(&t());
        variables_generales.TEF = static_cast<int8_t>(c.tef);
        ed_couleur(6, 0);
        _UENT* p = polyligne({{0, 0, 0, 0}, {10, 0, 0, 0}});
        _UENT* v = ent_poly_premier_vertex(p);
        v->v.forme = static_cast<uint8_t>(c.forme);
        v->v.qualificatif = static_cast<uint8_t>(c.qual);
        // The segment's colour and flag seen while it is drawn.
        ed_entite(p);
        e_libere(&p);
        const std::vector<Rec> r = records(t());
        ASSERT_FALSE(r.empty());
        // The colour must be recorded before the segment's first move, since a replay applies it
        // to what comes after.
        ASSERT_EQ(r[0].genre, 2);
        uint16_t col;
        std::memcpy(&col, r[0].octets + 3, 2);
        EXPECT_EQ(col, c.couleur);
        // Colour and dotted flag restored after the record.
        EXPECT_EQ(variables_generales.COL, 6);
        EXPECT_EQ(sd_mode(&t()), 0);
    }
    variables_generales.TEF = 0;
}

TEST_F(Dessin, FaceVectorsWithNestedOutlinesOrMadeInTheDrawing)
{
    Couche* c = vc_init("FACES", "*", "*", nullptr, 0);
    ASSERT_TRUE(c);
    Vecteur* v = face(c, {0, 0, 0, 300000, 0, 0, 0, 300000, 0});
    variables_generales.HFC = 3;
    EXPECT_EQ(ed_vecteur(v), 2);
    // Each side of an outline is a move and a draw of its own. Joining must be off here, or the
    // sides of a triangle would merge into one chain; without it four outlines of three sides give
    // twelve.
    const auto ch = chemins(t(), false);
    // The outline, then three outlines scaled 1, 2/3, 1/3 about the centre.
    ASSERT_EQ(ch.size(), 12u);
    const double g = 10;  // barycentre of (0, 0) (30, 0) (0, 30)
    const double facteurs[4] = {1, 1, 2.0 / 3, 1.0 / 3};
    for (size_t k = 0; k < 4; ++k) {
        const auto& s = ch[3 * k];  // each outline: three strokes
        // The first side ends at the corner (30, 0) drawn towards the centre (10, 10): at 2/3 that
        // is (23.333, 3.333) and at 1/3 it is (16.667, 6.667).
        ASSERT_EQ(s.size(), 2u) << k;
        EXPECT_NEAR(s[1].x, g + (30 - g) * facteurs[k], 2e-4) << k;
        EXPECT_NEAR(s[1].y, g + (0 - g) * facteurs[k], 2e-4) << k;
    }
    // 256: the face made in the drawing, in the target's colour.
    sd_vide(&t());
    ed_couleur(4, 0);  // the outline sets the target's colour
    variables_generales.HFC = 256;
    EXPECT_EQ(ed_vecteur(v), 2);
    int faces = 0;
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
    for (cad::ObjectId id : ms->entityIds()) {
        cad::ObjectPtr<cad::Face> f(id, cad::OpenMode::Read);
        // Model space may hold entities of other kinds; opening them as a face leaves the pointer
        // empty, and they are passed over.
        if (!f) continue;
        ++faces;
        EXPECT_EQ(f->colorIndex(), 4);
    }
    EXPECT_EQ(faces, 1);
    variables_generales.HFC = 0;
}

TEST_F(Dessin, CalculationRecordsBoxesAndZoomExtents)
{
    // A calculation line and arc.
    _UENT* c = e_alloc(4, nullptr);
    c->c.tag1 = '4';
    for (int k = 0; k < 3; ++k) c->c.pts[0][k] = c->c.pts[1][k] = 0;
    c->c.pts[0][0] = 1;
    c->c.pts[1][0] = 11;
    EXPECT_EQ(ed_calcul(c), 1);
    auto ch = chemins(t());
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_NEAR(ch[0].back().x, 11, 2e-4);
    sd_vide(&t());
    // The same record is turned into an arc by its tag alone: the two points stay, and reels[2]
    // gives the angle, a quarter turn. More than four records show that it was cut into chords,
    // since a straight stroke needs only a move and a draw.
    c->c.tag1 = '5';
    c->c.reels[2] = M_PI / 2;
    EXPECT_EQ(ed_calcul(c), 1);
    EXPECT_EQ(ed_point_courant.x, 11);
    EXPECT_GT(records(t()).size(), 4u);
    e_libere(&c);

    // A box of 10 x 20 m from 1 m up to 3 m high (base units): the base
    // rectangle, the vertical edge and the top.
    sd_vide(&t());
    Boite b{};
    // Box corners are integers of 1/10000 unit: 10000 is a height of 1 and 200000 a side of 20.
    // The path has five points for the closed base, indexes 0 to 4 with the far corner at 2, and
    // five for the top, indexes 5 to 9 with the far corner at 7.
    const int32_t mini[3] = {0, 0, 10000}, maxi[3] = {100000, 200000, 30000};
    std::memcpy(b.min, mini, sizeof mini);
    std::memcpy(b.max, maxi, sizeof maxi);
    EXPECT_EQ(ed_cadre(&b, nullptr), 1);
    // One stroke of the pen: the base, up the first corner's edge, the top.
    const auto cadre = chemins(t());
    ASSERT_EQ(cadre.size(), 1u);
    ASSERT_EQ(cadre[0].size(), 10u);
    EXPECT_NEAR(cadre[0][2].x, 10, 2e-4);
    EXPECT_NEAR(cadre[0][2].y, 20, 2e-4);
    EXPECT_NEAR(cadre[0][2].z, 1, 2e-4);
    EXPECT_NEAR(cadre[0][5].x, 0, 2e-4);
    EXPECT_NEAR(cadre[0][5].z, 3, 2e-4);
    EXPECT_NEAR(cadre[0][7].y, 20, 2e-4);
    EXPECT_NEAR(cadre[0][7].z, 3, 2e-4);

    // The extents of a line in the view's rotation (none here).
    _UENT* l = e_alloc(1, nullptr);
    l->type = T_LINE;
    l->e.pts[0][2] = l->e.pts[1][2] = 0;
    l->e.pts[0][0] = 2;
    l->e.pts[0][1] = 3;
    l->e.pts[1][0] = 12;
    l->e.pts[1][1] = 8;
    double lo[3], hi[3], h = 0;
    EXPECT_EQ(ed_zoomsel(l, nullptr, lo, hi, &h), 'F');
    EXPECT_NEAR(lo[0], 2, 1e-9);
    EXPECT_NEAR(hi[1], 8, 1e-9);
    e_libere(&l);

    double a[3] = {0, 0, 0}, z[3] = {1, 1, 1};
    const double p1[3] = {-1, 5, 0}, p2[3] = {3, -2, 9};
    // Each axis is taken separately, so one bound can mix the points: the low corner gets -1 from
    // p1 and -2 from p2, the high corner 5 from p1 and 9 from p2.
    pt_minmax(4, a, z, p1, p2);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], -2);
    EXPECT_EQ(z[1], 5);
    EXPECT_EQ(z[2], 9);
}

TEST_F(Dessin, NothingDrawnWhileTheScreenIsRedirected)
{
    ASSERT_EQ(io_redir(101, 255), 1);
    // Assigned directly, this point serves as a witness: while the output is redirected neither
    // ed_trace nor ed_deplace may move the pen, and the buffer must not even get its first block.
    ed_point_courant = CPoint3d(1, 2, 3);
    _UENT* l = e_alloc(1, nullptr);
    l->type = T_LINE;
    l->e.pts[1][0] = 10;
    EXPECT_EQ(ed_entite(l), 0);
    EXPECT_EQ(ed_trace_rel(1, 1, 0), 0);
    ed_trace(CPoint3d(5, 5, 0), 0);
    ed_deplace(CPoint3d(9, 9, 9));
    e_libere(&l);
    EXPECT_EQ(t().blocs, nullptr);
    EXPECT_EQ(ed_point_courant.x, 1);
    io_std();
    // Without a target only the pen moves.
    sd_remove();
    EXPECT_EQ(ed_trace(CPoint3d(5, 5, 0), 0), 1);
    EXPECT_EQ(ed_point_courant.x, 5);
}

// --- In the console host ------------------------------------------------------------------

namespace {

// The picture's reference line, from (0, 0) to (100, 0).
constexpr const char* kLigne = "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 100.0 0.0 0.0)))\n";

}  // namespace

TEST(DessinConsole, ReplayedInThePictureBeforeAndAfterAZoom)
{
    // The second window is twice as wide, so a pixel covers twice as many units. Sizes fixed in
    // pixels must double in drawing units between the two runs, while the 4-unit cross must not
    // change.
    for (const double cote : {120.0, 240.0}) {
        SCOPED_TRACE(cote);
        const std::string svg = rootPath() + "/dessin.svg";
        int rc = -1;
        char zoom[100];
        std::snprintf(zoom, sizeof zoom, "ZOOM\nW\n-10,-10\n%g,%g\n", cote - 10, cote - 10);
        const std::string out =
            consoleFils(std::string(kLigne) + zoom + "(tstdraw \"SCENE\")\n", {"--svg", svg}, &rc);
        ASSERT_EQ(rc, 0) << out;
        EXPECT_NE(out.find("DRAW dessin 1 cible 1 blocs 1 ids 1"), std::string::npos) << out;
        double k = 0;
        const std::vector<Item> items = image(svg, &k);
        ASSERT_GT(k, 0);
        std::vector<Item> traits, cercles, textes;
        // Sorting by kind keeps the order within each kind, and the indexes below rely on it:
        // traits 0 and 1 are the scene's lines, and cross c has strokes 2 + 2c and 3 + 2c. The
        // line made by kLigne is not among the eight.
        for (const Item& it : items) {
            if (it.genre == "PATH") traits.push_back(it);
            if (it.genre == "CIRCLE") cercles.push_back(it);
            if (it.genre == "TEXT") textes.push_back(it);
        }
        // Two lines, then three crosses of two strokes.
        ASSERT_EQ(traits.size(), 8u) << out;
        const double tol = 0.6 / k;  // the picture's rounding
        auto segment = [&](const Item& it, double x0, double y0, double x1, double y1) {
            ASSERT_EQ(it.v.size(), 4u);
            EXPECT_NEAR(it.v[0], x0, tol);
            EXPECT_NEAR(it.v[1], y0, tol);
            EXPECT_NEAR(it.v[2], x1, tol);
            EXPECT_NEAR(it.v[3], y1, tol);
        };
        segment(traits[0], 10, 10, 20, 10);
        EXPECT_EQ(traits[0].couleur, rgb(5));  // no colour asked: 5
        segment(traits[1], 10, 20, 20, 25);
        EXPECT_EQ(traits[1].couleur, rgb(1));
        ASSERT_EQ(cercles.size(), 1u);
        EXPECT_EQ(cercles[0].couleur, rgb(3));
        EXPECT_NEAR(cercles[0].v[0], 50, tol);
        EXPECT_NEAR(cercles[0].v[1], 50, tol);
        EXPECT_NEAR(cercles[0].v[2], 5, tol);
        ASSERT_EQ(textes.size(), 1u);
        EXPECT_EQ(textes[0].texte, "BORNE");
        EXPECT_EQ(textes[0].couleur, rgb(2));
        EXPECT_NEAR(textes[0].v[0], 30, tol);
        EXPECT_NEAR(textes[0].v[1], 40, tol);
        // Crosses: 10 and 14 pixels whatever the zoom, 4 units scaled.
        const double longueurs[3] = {10 / k, 14 / k, 4};
        const double centres[3][2] = {{60, 10}, {80, 10}, {70, 30}};
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < 2; ++s) {
                const Item& it = traits[static_cast<size_t>(2 + 2 * c + s)];
                EXPECT_EQ(it.couleur, rgb(4));
                // A length depends on two ends, each rounded by up to 0.6 pixel, hence twice the
                // tolerance used for a position.
                EXPECT_NEAR(std::hypot(it.v[2] - it.v[0], it.v[3] - it.v[1]), longueurs[c], 1.2 / k) << c;
                EXPECT_NEAR((it.v[0] + it.v[2]) / 2, centres[c][0], tol);
                EXPECT_NEAR((it.v[1] + it.v[3]) / 2, centres[c][1], tol);
            }
    }
}

// The two lines, 100 along x and 50 along y, give extents of 100 by 50, and the backdrop must have
// exactly those corners. More than eight values are accepted, so the outline may repeat its first
// point to close.
TEST(DessinConsole, BackdropPolygonOverTheExtents)
{
    const std::string svg = rootPath() + "/fond.svg";
    int rc = -1;
    const std::string out =
        consoleFils(std::string(kLigne) + "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 0.0 50.0 0.0)))\nZOOM\nE\n(tstdraw \"FOND\")\n", {"--svg", svg}, &rc);
    ASSERT_EQ(rc, 0) << out;
    double k = 0;
    const std::vector<Item> items = image(svg, &k);
    const Item* fond = nullptr;
    for (const Item& it : items)
        if (it.genre == "FILL") fond = &it;
    ASSERT_TRUE(fond) << out;
    EXPECT_EQ(fond->couleur, rgb(250));
    ASSERT_GE(fond->v.size(), 8u);
    const double attendu[8] = {0, 0, 0, 50, 100, 50, 100, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(fond->v[static_cast<size_t>(i)], attendu[i], 0.6 / k) << i;
}

TEST(DessinConsole, SavedWithItsBaseGroupsAndReadBackAsTheDrawingEntity)
{
    const std::string dxf = rootPath() + "/sauve.dxf", dxf2 = rootPath() + "/sauve2.dxf";
    int rc = -1;
    std::string out = consoleFils("(tstdraw \"SCENE\")\n", {"-o", dxf}, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::string lu = oracle({"audit", dxf});
    // Only the groups common to entities are written, none for the records. This is why the
    // reopened drawing reports one entity and no block.
    EXPECT_NE(lu.find("TAVIKDRAW layer=0 codes=0,5,8,62,100,330"), std::string::npos) << lu;
    EXPECT_NE(lu.find("AUDIT 0"), std::string::npos) << lu;
    // Reopened: nothing shown, the entity read becomes the drawing entity.
    out = consoleFils("(tstdraw \"ETAT\")\n", {"-i", dxf, "-o", dxf2}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("DRAW dessin 1 cible 1 blocs 0 ids 1"), std::string::npos) << out;
    lu = oracle({"audit", dxf2});
    size_t n = 0;
    for (size_t p = lu.find("TAVIKDRAW"); p != std::string::npos; p = lu.find("TAVIKDRAW", p + 1)) ++n;
    // One entity after the second save shows that the one read was taken over; creating another
    // beside it would give two.
    EXPECT_EQ(n, 1u) << lu;
}

TEST(DessinConsole, RemoveAllSparesUsedLayers)
{
    const std::string in = rootPath() + "/calques.dxf", sortie = rootPath() + "/calques2.dxf";
    oracle({"fabrique", in});
    int rc = -1;
    const std::string out =
        consoleFils("(tstdraw \"SCENE\")\n(tstdraw \"TOUT\")\n", {"-i", in, "-o", sortie}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("DRAW dessin 1 cible 1 blocs 0 ids 0 efface 1"), std::string::npos) << out;
    const std::string calques = oracle({"calques", sortie});
    // The line break makes the match end with the layer's name, so a longer name beginning with
    // $DRAW does not count.
    EXPECT_NE(calques.find("$DRAW\n"), std::string::npos) << calques;
    EXPECT_EQ(calques.find("$TAVIK_DRAWNO"), std::string::npos) << calques;
    EXPECT_EQ(calques.find("$TAVIK_DRAWHI"), std::string::npos) << calques;
    EXPECT_EQ(oracle({"audit", sortie}).find("TAVIKDRAW"), std::string::npos);
}

// The second command gives the first its meaning: the mark does reach 1 after an ordinary command,
// so the 0 after GRIPTSTDRAW is not just a mark that nothing ever sets.
TEST(DessinConsole, GripCommandsLeaveTheEntityUnmarked)
{
    int rc = -1;
    const std::string out = consoleFils("(tstdraw \"SCENE\")\nGRIPTSTDRAW\nTSTDRAWCMD\n", {}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("MARQUE GRIP 0"), std::string::npos) << out;
    EXPECT_NE(out.find("MARQUE AUTRE 1"), std::string::npos) << out;
}
