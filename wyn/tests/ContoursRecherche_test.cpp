// The contour engine on random networks against python3-shapely's
// polygonize, its edge cases, inclusion and the nearest vectors against a
// brute-force scan.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

// Fixture for the contour engine. The walk keeps its choices in the global etat_contour (chosen
// vector, direction, reason a line ended, stack of links), so a value left by one test would steer
// the next. It is reset after the base set-up and again before the base tear-down.
class Recherche : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        etat_contour = EtatContour{};
    }
    void TearDown() override
    {
        etat_contour = EtatContour{};
        BaseDeTest::TearDown();
    }
};

// Turns an oracle's output into one list of numbers per non-empty line. Blank lines are dropped,
// so index 0 is the first real answer; callers check that exactly one line came back before
// reading it.
std::vector<std::vector<double>> lignes_de(const std::string& sortie)
{
    std::vector<std::vector<double>> r;
    std::istringstream s(sortie);
    std::string l;
    while (std::getline(s, l))
        if (!l.empty()) r.push_back(nombres(l));
    return r;
}

// One network held in two forms: vectors in the layer, in base units of 0.1 mm, and the same
// segments as text for the Python oracle. A vector added to the layer without going through ajoute
// would be unknown to the oracle, and the comparison would fail.
struct Reseau {
    Couche* couche;
    std::string segments;  // "x1 y1 x2 y2 s ..." in metres
    // The coordinates are base units, so 100000 is written as 10 m. s is the signed sweep of an
    // arc in radians, negative when it turns clockwise; exactly 0 means a straight line.
    void ajoute(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double s)
    {
        if (s == 0) ligne(couche, x1, y1, 0, x2, y2, 0);
        else arc(couche, x1, y1, x2, y2, s);
        for (double v : {x1 * 1e-4, y1 * 1e-4, x2 * 1e-4, y2 * 1e-4, s}) segments += " " + texte(v);
    }
};

// A jittered grid of parcels (10 m) with some inner edges removed, short
// dead ends, islands tied by a link segment to a corner, and some arcs.
Reseau grille(int n, uint32_t graine)
{
    // The network depends on the seed and on the order of the random draws. A border edge draws no
    // number for its removal, and an arc draws one more for its side, so adding or moving a draw
    // changes the rest of the network.
    Reseau r{vc_init("RESEAU", "*", "*", nullptr, 0), {}};
    std::mt19937 g(graine);
    std::uniform_int_distribution<int32_t> j(-15000, 15000);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<int32_t> x(n * n), y(n * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            // Nodes on the border are not jittered and border edges are not removed, so the grid
            // keeps a closed outline. Inner nodes move by up to 15000 units, 1.5 m on a 10 m mesh,
            // too little for neighbours to change places.
            const bool bord = i == 0 || k == 0 || i == n - 1 || k == n - 1;
            x[i * n + k] = k * 100000 + (bord ? 0 : j(g));
            y[i * n + k] = i * 100000 + (bord ? 0 : j(g));
        }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const int a = i * n + k;
            // Links each node to its right neighbour and to the one in the next row, which visits
            // an edge once only. With n = 7, node 8 gives 9 and 15; -1 stands for a neighbour
            // beyond the grid.
            for (const int b : {k + 1 < n ? a + 1 : -1, i + 1 < n ? a + n : -1}) {
                if (b < 0) continue;
                // An edge along a row is on the border in the first or last row; an edge between
                // rows is on it in the first or last column.
                const bool bord = (b == a + 1) ? (i == 0 || i == n - 1) : (k == 0 || k == n - 1);
                if (!bord && u(g) < 0.08) continue;
                // About 8 % of the edges kept, border ones included, become arcs of sweep 0.3 or
                // -0.3.
                const double s = u(g) < 0.08 ? (u(g) < 0.5 ? 0.3 : -0.3) : 0;
                r.ajoute(x[a], y[a], x[b], y[b], s);
            }
        }
    for (int i = 0; i + 1 < n; ++i)
        for (int k = 0; k + 1 < n; ++k) {
            const int a = i * n + k;
            // A single draw per cell decides: below 0.12 a dead end, from 0.12 to 0.2 an island,
            // otherwise the cell stays empty.
            const double t = u(g);
            if (t < 0.12) {
                // A dead end from the corner towards the cell's centre.
                r.ajoute(x[a], y[a], x[a] + 15000, y[a] + 15000, 0);
            } else if (t < 0.2) {
                // The island is a square of 1.6 m a side around the middle of the cell's diagonal.
                // The last segment ties the cell's corner to the island's nearest corner, so the
                // walk along the cell can reach it.
                const int32_t cx = (x[a] + x[a + n + 1]) / 2, cy = (y[a] + y[a + n + 1]) / 2;
                const int32_t h = 8000;
                const int32_t q[4][2] = {{cx - h, cy - h}, {cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}};
                for (int m = 0; m < 4; ++m) r.ajoute(q[m][0], q[m][1], q[(m + 1) % 4][0], q[(m + 1) % 4][1], 0);
                r.ajoute(x[a], y[a], q[0][0], q[0][1], 0);
            }
        }
    return r;
}

// Counts the vertices that follow the head entity, up to the first entity of another kind. The
// closing vertex counts too when it repeats the first: a closed line of six sides gives 7.
int compte_vertex(_UENT* p)
{
    int n = 0;
    for (_UENT* v = p->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) ++n;
    return n;
}

// For three seeds, the same network goes through the single search, the indexed search, the
// cumulated areas and the face by face iteration. The oracle's areas are the reference for these,
// except that the indexed search is compared with the plain one.
TEST_F(Recherche, ContoursAroundPointsAgainstPolygonize)
{
    for (uint32_t graine : {38u, 3801u, 3802u}) {
        Reseau r = grille(7, graine);
        std::mt19937 g(graine + 7);
        std::uniform_real_distribution<double> u(5, 55);
        std::vector<std::array<int32_t, 3>> pts;
        std::string req = "NET" + r.segments + " |";
        for (int k = 0; k < 60; ++k) {
            // The points lie between 5 and 55 m in a grid of 60 m, hence inside the outline. They
            // are rounded to base units first and the rounded values are sent to the oracle, so
            // both sides judge the same point.
            pts.push_back({static_cast<int32_t>(std::lround(u(g) * 10000)), static_cast<int32_t>(std::lround(u(g) * 10000)), 0});
            req += " " + texte(pts.back()[0] * 1e-4) + " " + texte(pts.back()[1] * 1e-4);
        }
        const auto ref = lignes_de(oracle("contours_oracle.py", req + "\n"));
        ASSERT_EQ(ref.size(), 1u);
        const std::vector<double>& o = ref[0];
        // The oracle's line holds the number of faces, their total area, then for each point the
        // area of its face, a vertex count and that many x y pairs. Reading of the points
        // therefore starts at 2.
        size_t i = 2;
        std::vector<double> aires;
        std::vector<std::vector<std::array<double, 3>>> trouves;  // each contour's vertices, walks alone
        // Copies the vertices out because the entity chain is freed before the indexed pass needs
        // them. A null contour gives an empty list, so "not found" can be compared as well.
        auto sommets_de = [](_UENT* p) {
            std::vector<std::array<double, 3>> s;
            for (_UENT* v = p ? p->suivant : nullptr; v && v->type == T_VERTEX; v = v->suivant)
                s.push_back({v->v.pt[0], v->v.pt[1], v->v.pt[2]});
            return s;
        };
        for (size_t k = 0; k < pts.size(); ++k) {
            ASSERT_LT(i + 1, o.size());
            const double attendu = o[i];
            const size_t nv = static_cast<size_t>(o[i + 1]);
            std::vector<std::array<double, 2>> sommets;
            for (size_t m = 0; m < nv; ++m) sommets.push_back({o[i + 2 + 2 * m], o[i + 3 + 2 * m]});
            // Moves to the next point's record before any check can skip over it: a face of 4
            // vertices takes 2 + 8 = 10 numbers. The assertion after the loop verifies that the
            // line was used up exactly.
            i += 2 + 2 * nv;
            aires.push_back(attendu);
            _UENT* p = vc_contour(r.couche, pts[k].data(), 1);
            trouves.push_back(sommets_de(p));
            if (attendu == 0) {
                EXPECT_EQ(p, nullptr) << graine << " " << k;
            } else {
                ASSERT_NE(p, nullptr) << graine << " " << k;
                const double aire = ent_poly_surface(p, nullptr, 0, 0);
                EXPECT_NEAR(aire, attendu, 1e-6 * attendu) << graine << " " << k;
                // Every vertex of the face's rings is one of ours (ours add
                // the free ends of dead ends).
                for (const auto& s : sommets) {
                    bool vu = false;
                    for (_UENT* v = p->suivant; v && v->type == T_VERTEX && !vu; v = v->suivant)
                        vu = std::fabs(v->v.pt[0] - s[0]) < 1e-9 && std::fabs(v->v.pt[1] - s[1]) < 1e-9;
                    EXPECT_TRUE(vu) << graine << " " << k << " " << s[0] << " " << s[1];
                }
            }
            e_libere(&p);
            // The search builds its ring in a temporary layer of this name. It must be gone after
            // a success and after a failure alike, or the next search would meet it.
            EXPECT_EQ(vc_cherche("#contour#", 'Q'), nullptr);
        }
        ASSERT_EQ(i, o.size());
        // The same contours, vertex for vertex, through the layer's indexes.
        {
            // The index lives only within these braces, and the layer is not changed while it
            // exists. The comparison is exact, without tolerance: the index may speed up the
            // search but not alter the order or choice of vertices.
            NoeudsIndexes index(r.couche, true);
            for (size_t k = 0; k < pts.size(); ++k) {
                _UENT* p = vc_contour(r.couche, pts[k].data(), 1);
                EXPECT_TRUE(sommets_de(p) == trouves[k]) << graine << " " << k;
                e_libere(&p);
            }
        }

        // The cumulated areas of the faces round the points.
        Couche* k = vc_init("CENTRES", "*", "*", nullptr, 0);
        // The expected total adds a face's area once per point, so a face holding three points
        // counts three times.
        double cumul = 0;
        for (size_t j = 0; j < pts.size(); ++j) {
            point(k, pts[j][0], pts[j][1], 0);
            cumul += aires[j];
        }
        EXPECT_NEAR(vc_cumul(r.couche, k), cumul, 1e-6 * cumul) << graine;
        EXPECT_EQ(vc_cherche("_RUPTURE", 'Q'), nullptr);

        // Every face once, then -2, then the lines left, then null.
        vc_raz(r.couche);
        int faces = 0;
        double somme = 0;
        _UENT* p = nullptr;
        // The bound of 1000 turns an iteration that never ends into a failed count instead of a
        // hang. VC_FIN_CONTOURS is a marker and not an entity: it closes the faces and must not be
        // passed to e_libere.
        for (int garde = 0; garde < 1000 && (p = vc_conts(r.couche, 0)) != VC_FIN_CONTOURS; ++garde) {
            ASSERT_NE(p, nullptr);
            ++faces;
            somme += ent_poly_surface(p, nullptr, 0, 0);
            e_libere(&p);
        }
        EXPECT_EQ(faces, static_cast<int>(ref[0][0])) << graine;
        EXPECT_NEAR(somme, ref[0][1], 1e-6 * ref[0][1]) << graine;
        int lignes = 0;
        // Second phase of the same cycle: the calls go on without clearing the marks and give the
        // lines that are left, until null. Meeting the marker again here would mean that the
        // phases were mixed up.
        for (int garde = 0; garde < 1000 && (p = vc_conts(r.couche, 0)) != nullptr; ++garde) {
            ASSERT_NE(p, VC_FIN_CONTOURS);
            ++lignes;
            e_libere(&p);
        }
        // Only a lower bound, because the oracle's answer has no count of lines.
        EXPECT_GE(lignes, 1);
        vc_raz(r.couche);
        prj_reinit_base();
    }
}

// Draws a square clockwise in a fixed order: left side upwards, top, right side downwards, bottom.
// The order is relied on elsewhere: the third vector stored is the right side.
void carre(Couche* c, int32_t x0, int32_t y0, int32_t cote)
{
    ligne(c, x0, y0, 0, x0, y0 + cote, 0);
    ligne(c, x0, y0 + cote, 0, x0 + cote, y0 + cote, 0);
    ligne(c, x0 + cote, y0 + cote, 0, x0 + cote, y0, 0);
    ligne(c, x0 + cote, y0, 0, x0, y0, 0);
}

// One boundary drawn twice, once in pieces meeting a cut and once whole
// (two layers' lines in one): the search ends, on the face shapely's
// polygonize of the noded lines gives, whichever is stored first.
TEST_F(Recherche, LinesAlongOneAnotherNodedApart)
{
    struct Trait {
        int32_t x1, y1, x2, y2;
    };
    // The first cut is vertical at x = 6 m and splits the 10 m square into 60 and 40 m2. The
    // second runs from x = 4 m at the bottom to 5.5 m at the top: (4 + 5.5) / 2 * 10 = 47.5 m2 on
    // the left and 52.5 on the right.
    const struct {
        int32_t haut, bas;  // the cut's abscissas on the top and bottom sides
    } coupes[] = {{60000, 60000}, {55000, 40000}};
    for (const auto& k : coupes)
        for (const bool entier_dabord : {true, false}) {
            SCOPED_TRACE(std::to_string(k.haut) + " " + std::to_string(entier_dabord));
            const std::vector<Trait> morceaux = {{0, 0, k.bas, 0},           {k.bas, 0, 100000, 0},
                                                 {100000, 0, 100000, 100000}, {100000, 100000, k.haut, 100000},
                                                 {k.haut, 100000, 0, 100000}, {0, 100000, 0, 0},
                                                 {k.bas, 0, k.haut, 100000}};
            // The same outline without nodes at the cut: its top and bottom run over two pieces
            // each, while its left and right sides are exact duplicates of stored ones.
            const std::vector<Trait> entiers = {{0, 0, 100000, 0}, {100000, 0, 100000, 100000}, {100000, 100000, 0, 100000},
                                                {0, 100000, 0, 0}};
            Reseau r{vc_init("RESEAU", "*", "*", nullptr, 0), {}};
            // The storage order is reversed between the two turns because the choice between
            // vectors that run together can depend on which one is met first.
            for (const auto* l : entier_dabord ? std::vector{&entiers, &morceaux} : std::vector{&morceaux, &entiers})
                for (const Trait& t : *l) r.ajoute(t.x1, t.y1, t.x2, t.y2, 0);
            const std::vector<std::array<int32_t, 3>> pts = {{20000, 50000, 0}, {80000, 50000, 0}, {98000, 2000, 0}, {2000, 98000, 0}};
            std::string req = "NET" + r.segments + " |";
            for (const auto& q : pts) req += " " + texte(q[0] * 1e-4) + " " + texte(q[1] * 1e-4);
            const auto ref = lignes_de(oracle("contours_oracle.py", req + "\n"));
            ASSERT_EQ(ref.size(), 1u);
            const std::vector<double>& o = ref[0];
            size_t i = 2;
            for (size_t m = 0; m < pts.size(); ++m) {
                ASSERT_LT(i + 1, o.size());
                const double attendu = o[i];
                // Skips the vertices the oracle lists: only the area is compared here, since a
                // ring may follow either copy of a side.
                i += 2 + 2 * static_cast<size_t>(o[i + 1]);
                _UENT* p = vc_contour(r.couche, pts[m].data(), 1);
                ASSERT_NE(p, nullptr) << m;
                EXPECT_NEAR(ent_poly_surface(p, nullptr, 0, 0), attendu, 1e-6 * attendu) << m;
                e_libere(&p);
            }
            prj_reinit_base();
        }
}

// The steps build on one layer: a square alone, then a loose island, then a dead end. The area has
// to stay 100 m2 (100000 units are 10 m) because neither an untied island nor a dead end takes
// surface away.
TEST_F(Recherche, SquareIsClockwiseAndIslandsRetried)
{
    Couche* c = vc_init("C", "*", "*", "62", 0);
    carre(c, 0, 0, 100000);
    const int32_t p[3] = {50000, 50000, 0};
    _UENT* r = vc_contour(c, p, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(ent_poly_surface(r, nullptr, 0, 0), 100, 1e-9);
    e_libere(&r);
    // An island north of the point, not tied: the first attempt closes round
    // it and is refused, the next starts beyond it.
    carre(c, 40000, 70000, 10000);
    r = vc_contour(c, p, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(ent_poly_surface(r, nullptr, 0, 0), 100, 1e-9);
    e_libere(&r);

    // A dead end inside: a link pair and a _RUPTURE point numbered 1.
    ligne(c, 0, 0, 0, 20000, 20000, 0);
    r = vc_contour(c, p, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(ent_poly_surface(r, nullptr, 0, 0), 100, 1e-9);
    // The dead end is walked out and back, which leaves two vertices of form 6, the link form, and
    // adds no area.
    int liaisons = 0;
    for (_UENT* v = r->suivant; v && v->type == T_VERTEX; v = v->suivant) liaisons += v->v.forme == 6;
    EXPECT_EQ(liaisons, 2);
    e_libere(&r);
    // Unlike the temporary layer, _RUPTURE outlives the search: it keeps the free end of the dead
    // end, here at 2 m, 2 m, with its number in attribute 62.
    auto* rupture = reinterpret_cast<Couche*>(vc_cherche("_RUPTURE", 'Q'));
    ASSERT_NE(rupture, nullptr);
    Vecteur* v = vc_premier(rupture);
    ASSERT_NE(v, nullptr);
    int16_t n = 0;
    std::memcpy(&n, vect_attribut(v, 62), 2);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(points(v).substr(0, 13), "20000,20000,0") << points(v);

    // A parcel of 1 km: its sides lie beyond the crossings looked at first,
    // with an island north of the point before or beyond them; by the walk
    // and through the layer's indexes.
    const struct {
        int32_t ile;  // the island's south side north of the point, base units (0: none)
    } grands[] = {{0}, {500000}, {3000000}};
    for (const auto& k : grands)
        for (const bool indexe : {false, true}) {
            SCOPED_TRACE(std::to_string(k.ile) + " " + std::to_string(indexe));
            Couche* g = vc_init("G", "*", "*", "62", 0);
            carre(g, 0, 0, 10000000);
            if (k.ile) carre(g, 4950000, 5000000 + k.ile, 100000);
            std::optional<NoeudsIndexes> index;
            if (indexe) index.emplace(g, true);
            const int32_t centre[3] = {5000000, 5000000, 0};
            _UENT* q = vc_contour(g, centre, 1);
            ASSERT_NE(q, nullptr);
            EXPECT_NEAR(ent_poly_surface(q, nullptr, 0, 0), 1e6, 1e-6);
            e_libere(&q);
            // The index was built on this layer, so it has to end before the layer is released.
            index.reset();
            vc_libere(g, 2);
        }

    // North of every vector: no candidate (the line goes to the command
    // line).
    const int32_t nord[3] = {50000, 200000, 0};
    EXPECT_EQ(vc_contour(c, nord, 1), nullptr);
    EXPECT_EQ(vc_cherche("#contour#", 'Q'), nullptr);
    EXPECT_EQ(vc_contour(nullptr, nord, 1), nullptr);
}

TEST_F(Recherche, NbcAbandonAndSavedVariables)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    // A square needs four vectors, one more than this limit, so the search gives up with a message
    // and returns null.
    variables_generales.NBC = 3;
    const int32_t p[3] = {50000, 50000, 0};
    {
        // Captures what the engine prints, for texte() to read. The braces give the output back
        // before the steps that follow.
        Sortie sortie;
        EXPECT_EQ(vc_contour(c, p, 1), nullptr);
        EXPECT_NE(texte().find("Plus de 3 vecteurs trouvés -> annulation...  "), std::string::npos);
    }
    // vc_suit_contour is called directly here, so the test sets the starting vector and direction
    // that the search would have chosen. With NBC still at 3 the walk reports the limit as -3.
    etat_contour.choisi = vc_premier(c);
    etat_contour.sens = 1;
    Couche* t = vc_init("#T", "*", "*", "855", 0);
    EXPECT_EQ(vc_suit_contour(c, t, vc_premier(c), 0), -3);
    vc_libere(t, 2);
    // At -1 the limit no longer applies: the iteration below gets through the same four sides.
    variables_generales.NBC = -1;
    // The iterators restore CSS, CDG and CPL.
    variables_generales.CSS = -1;
    variables_generales.CDG = -1;
    variables_generales.CPL = 0;
    vc_raz(c);
    _UENT* r = vc_conts(c, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r, VC_FIN_CONTOURS);
    e_libere(&r);
    EXPECT_EQ(variables_generales.CSS, -1);
    EXPECT_EQ(variables_generales.CDG, -1);
    EXPECT_EQ(variables_generales.CPL, 0);
    EXPECT_EQ(vc_cherche("#TEMPO#", 'Q'), nullptr);
    EXPECT_EQ(etat_contour.pile_liaisons, nullptr);
}

// The second square has no left side of its own and shares the first one's right side. Each face
// is given once, then the marker, then the outer line, then null, after which the iteration begins
// again.
TEST_F(Recherche, TwoSquaresThenTheOuterLine)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    ligne(c, 100000, 0, 0, 200000, 0, 0);
    ligne(c, 200000, 0, 0, 200000, 100000, 0);
    ligne(c, 200000, 100000, 0, 100000, 100000, 0);
    vc_raz(c);
    std::vector<double> aires;
    _UENT* r;
    // Stops on null as well as on the marker, so a cycle that ends too soon fails in the assertion
    // below and does not loop on.
    while ((r = vc_conts(c, 0)) != VC_FIN_CONTOURS && r) {
        aires.push_back(ent_poly_surface(r, nullptr, 0, 0));
        e_libere(&r);
    }
    ASSERT_EQ(r, VC_FIN_CONTOURS);
    ASSERT_EQ(aires.size(), 2u);
    EXPECT_NEAR(aires[0], 100, 1e-9);
    EXPECT_NEAR(aires[1], 100, 1e-9);
    r = vc_conts(c, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r, VC_FIN_CONTOURS);
    EXPECT_EQ(compte_vertex(r), 7);  // the six outer sides, closed
    e_libere(&r);
    EXPECT_EQ(vc_conts(c, 0), nullptr);
    // The cycle starts over after the marks were cleared.
    r = vc_conts(c, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r, VC_FIN_CONTOURS);
    e_libere(&r);
}

// Two half circles, each of sweep -pi on the same 10 m chord, close a ring of only two vectors. It
// is not given as a face but comes out in the second phase, as a line.
TEST_F(Recherche, TwoArcRingIsALineAndForksStop)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    const double pi = 3.14159265358979323846;
    arc(c, 0, 0, 100000, 0, -pi);
    arc(c, 100000, 0, 0, 0, -pi);
    vc_raz(c);
    EXPECT_EQ(vc_conts(c, 0), VC_FIN_CONTOURS);
    _UENT* r = vc_conts(c, 0);
    ASSERT_NE(r, nullptr);
    e_libere(&r);

    // A T junction: the line stops at the fork.
    Couche* t = vc_init("T", "*", "*", nullptr, 0);
    ligne(t, 0, 0, 0, 100000, 0, 0);
    ligne(t, 100000, 0, 0, 200000, 0, 0);
    ligne(t, 100000, 0, 0, 100000, 100000, 0);
    vc_raz(t);
    // With 1 as second argument the line ends at the node where three vectors meet and the low
    // bits of fin_ligne record it: one segment, 2 vertices. With 0 it goes through the fork and
    // takes 3 vertices.
    r = vc_polys(t, 1, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(compte_vertex(r), 2);
    EXPECT_NE(etat_contour.fin_ligne & 3, 0);
    e_libere(&r);
    vc_raz(t);
    r = vc_polys(t, 0, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(compte_vertex(r), 3);
    e_libere(&r);
}

TEST_F(Recherche, InclusionAgainstShapely)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    const double zero[3] = {0, 0, 0};
    // With the origin fixed at zero, a base coordinate times 1e-4 is the real coordinate.
    // pt_test_inclus takes metres and vc_pinclus base units, so both see the same point only under
    // this condition.
    prj_origine_fixe(c->projet, zero);
    // A clockwise outline with two arcs.
    const int32_t s[][2] = {{0, 0}, {0, 300000}, {200000, 400000}, {400000, 300000}, {300000, 0}};
    const double sw[] = {0, 0.5, 0, -0.4, 0};
    std::string req = "INC";
    for (int i = 0; i < 5; ++i) {
        const auto& a = s[i];
        const auto& b = s[(i + 1) % 5];
        if (sw[i] == 0) ligne(c, a[0], a[1], 0, b[0], b[1], 0);
        else arc(c, a[0], a[1], b[0], b[1], sw[i]);
        req += " " + texte(a[0] * 1e-4) + " " + texte(a[1] * 1e-4) + " " + texte(sw[i]);
    }
    // The inside test needs to know which way the outline turns: 1 stands for clockwise, the
    // direction in which the vertices above are listed.
    c->signe_contour = static_cast<uint8_t>(vc_sens(c, nullptr));
    EXPECT_EQ(c->signe_contour, 1);
    std::mt19937 g(163);
    std::uniform_int_distribution<int32_t> u(-50000, 450000);
    // Three points are placed on purpose: the middle of the left side, the middle of the bottom
    // side and a corner. The random ones reach 5 m beyond the outline, so both answers occur.
    std::vector<std::array<int32_t, 3>> pts = {{0, 150000, 0}, {150000, 0, 0}, {0, 0, 0}};
    for (int k = 0; k < 300; ++k) pts.push_back({u(g), u(g), 0});
    req += " |";
    for (auto& p : pts) req += " " + texte(p[0] * 1e-4) + " " + texte(p[1] * 1e-4);
    const auto ref = lignes_de(oracle("contours_oracle.py", req + "\n"));
    ASSERT_EQ(ref.size(), 1u);
    ASSERT_EQ(ref[0].size(), pts.size());
    // pt_test_inclus adds to these counters from call to call, hence the total checked after the
    // loop. vc_einclus starts them afresh.
    CompteursInclus n;
    for (size_t k = 0; k < pts.size(); ++k) {
        const double reel[3] = {pts[k][0] * 1e-4, pts[k][1] * 1e-4, 0};
        const int a = pt_test_inclus(c, reel, &n);
        // The oracle answers 2 for a point on the boundary. The engine may then call it inside or
        // on the edge, but not outside.
        if (ref[0][k] == 2) EXPECT_TRUE(a == 1 || a == 2) << k;
        else EXPECT_EQ(a, static_cast<int>(ref[0][k])) << k;
        // The sense flag turned over inverts the answer off the boundary.
        c->signe_contour = 0;
        if (ref[0][k] != 2) {
            EXPECT_EQ(vc_pinclus(c, pts[k].data()), ref[0][k] == 1 ? 0 : 1) << k;
        }
        c->signe_contour = 1;
    }
    EXPECT_EQ(n.testes, static_cast<int16_t>(pts.size()));
    int32_t centre[3];
    ASSERT_EQ(vc_polycent(c, centre, 0.5), 1);
    EXPECT_EQ(vc_pinclus(c, centre), 1);

    // Entities: a line with one end inside, a point outside.
    _UENT* e = e_alloc(1, nullptr);
    e->type = T_LINE;
    const double a[3] = {10, 10, 0}, b[3] = {100, 100, 0};
    std::memcpy(e->e.pts[0], a, sizeof a);
    std::memcpy(e->e.pts[1], b, sizeof b);
    // For an entity, 2 means that its points fall on both sides, here 10, 10 inside and 100, 100
    // outside; -1 means wholly outside, and a null entity gives 0.
    EXPECT_EQ(vc_einclus(e, c, &n), 2);
    e->type = T_POINT;
    std::memcpy(e->e.pts[0], b, sizeof b);
    EXPECT_EQ(vc_einclus(e, c, &n), -1);
    EXPECT_EQ(vc_einclus(nullptr, c, &n), 0);
    e_libere(&e);
}

TEST_F(Recherche, CumulatedAreas)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    ligne(c, 100000, 0, 0, 200000, 0, 0);
    ligne(c, 200000, 0, 0, 200000, 50000, 0);
    ligne(c, 200000, 50000, 0, 100000, 100000, 0);
    Couche* k = vc_init("K", "*", "*", nullptr, 0);
    point(k, 50000, 50000, 0);
    point(k, 150000, 30000, 0);
    point(k, 500000, 500000, 0);
    Sortie sortie;
    // The square counts 100 m2. The second face has sides of 10 and 5 m, 10 m apart, so (10 + 5) /
    // 2 * 10 = 75. The third point lies in no face and adds nothing.
    EXPECT_NEAR(vc_cumul(c, k), 100 + 75, 1e-9);
    EXPECT_EQ(vc_cherche("_RUPTURE", 'Q'), nullptr);
}

// Brute-force nearest vector: every vector's distance by the same
// element geometry of the base library.
TEST_F(Recherche, NearestAgainstBruteForce)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    std::mt19937 g(164);
    std::uniform_int_distribution<int32_t> u(0, 1000000), d(-20000, 20000);
    std::uniform_real_distribution<double> s(-1, 1);
    std::vector<Vecteur*> tous;
    for (int k = 0; k < 400; ++k) {
        const int32_t x = u(g), y = u(g);
        if (k % 5 == 0) tous.push_back(arc(c, x, y, x + d(g), y + d(g), s(g)));
        else tous.push_back(ligne(c, x, y, 0, x + d(g), y + d(g), 0));
    }
    for (int q = 0; q < 200; ++q) {
        const int32_t p[3] = {u(g), u(g), 0};
        double best = 1e300;
        Vecteur* attendu = nullptr;
        for (Vecteur* v : tous) {
            const double dv = vect_distance_point(p, v, nullptr);
            if (dv < best) {
                best = dv;
                attendu = v;
            }
        }
        int trouve = 0;
        double dist = 0;
        int32_t pp[3];
        Vecteur* v = vc_proche(c, p, "*", 2, 5.0, 0, &trouve, &dist, pp);
        // Distances within 0.1 mm of the 5 m tolerance are not judged, since rounding to base
        // units could put them on either side.
        if (best <= 5.0 - 1e-4) {
            ASSERT_EQ(trouve, 1) << q;
            EXPECT_NEAR(dist, best, 2e-4) << q;
            // Another vector than the scan's is accepted when it is just as near, as two vectors
            // may tie within the rounding.
            if (v != attendu) {
                EXPECT_NEAR(vect_distance_point(p, v, nullptr), best, 2e-4) << q;
            }
        } else if (best > 5.0 + 1e-4) {
            EXPECT_EQ(v, nullptr) << q;
        }
        // Points: mode 2 the nearest point, mode 3 every one within.
        int n = 0;
        Vecteur* w = static_cast<Vecteur*>(vc_point(c, p, "*", 2, 3.0, 0, &n, nullptr));
        double bp = 1e300;
        int dans = 0;
        for (Vecteur* x : tous) {
            // Reads the two end points straight from the vector's coordinates. They are compared
            // in base units, so the 3 m tolerance becomes 30000, and the height is ignored.
            int32_t e[2][3];
            std::memcpy(e, reinterpret_cast<char*>(x) + offsetof(Vecteur, pts), sizeof e);
            double m = 1e300;
            for (auto& pt : e) m = std::min(m, std::hypot(double(pt[0]) - p[0], double(pt[1]) - p[1]));
            bp = std::min(bp, m);
            dans += m <= 30000;
        }
        EXPECT_EQ(w != nullptr, bp <= 30000) << q;
        liste_codee* l = liste_new(10);
        vc_point(c, p, "*", 3, 3.0, 0, &n, l);
        EXPECT_EQ(n, dans) << q;
        liste_free(l);
    }
    // n starts at 5 so that the 0 checked afterwards has to come from the call.
    int n = 5;
    const int32_t p0[3] = {0, 0, 0};
    EXPECT_EQ(vc_point(c, p0, "*", 3, 1.0, 0, &n, nullptr), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(Recherche, PointBaseAndSnap)
{
    ASSERT_NE(vc_ptinit("830,20"), nullptr);
    const double p[3] = {12.5, 7.25, 0};
    Vecteur* v = vc_ptcopy(1, p, "B12");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(static_cast<const char*>(vect_attribut(v, 830)), "B12");
    ASSERT_NE(vc_ptcopy(2, p, "N"), nullptr);
    auto* l = reinterpret_cast<Couche*>(vc_cherche("PTOP_L", 'Q'));
    // The point asked for is 0.3 mm and 0.2 mm off, about 0.36 mm in all, within the 1 mm
    // tolerance. x and y are moved onto the stored point while z keeps the caller's value.
    double q[3] = {12.5003, 7.2498, 3};
    EXPECT_EQ(vc_polyprox(l, q, 0.001, 0, 17), v);
    EXPECT_DOUBLE_EQ(q[0], 12.5);
    EXPECT_DOUBLE_EQ(q[1], 7.25);
    EXPECT_EQ(q[2], 3);
    // Called with null, vc_ptinit takes the point layers away, so the copy that follows is refused
    // with null.
    EXPECT_EQ(vc_ptinit(nullptr), nullptr);
    EXPECT_EQ(vc_cherche("PTOP_N", 'Q'), nullptr);
    EXPECT_EQ(vc_ptcopy(1, p, "X"), nullptr);

    // Snap onto a line when no vector point is near.
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 100000, 0, 0);
    // 0.4 mm from the line and 4 m from its nearer end: no end point is within reach, so the point
    // is brought to its foot on the line.
    double r[3] = {4, 0.0004, 0};
    EXPECT_NE(vc_polyprox(c, r, 0.001, 0, 17), nullptr);
    EXPECT_DOUBLE_EQ(r[0], 4);
    EXPECT_DOUBLE_EQ(r[1], 0);
}

TEST_F(Recherche, PolylineAreaAgainstShapely)
{
    // A clockwise outline with a bulge, its closing vertex repeated.
    _UENT* p = e_alloc(1, nullptr);
    p->type = T_POLYLINE;
    const double v[][3] = {{0, 0, 0.2}, {0, 30, 0}, {40, 30, -0.3}, {40, 0, 0}, {0, 0, 0}};
    std::string req = "AIRE";
    for (int i = 0; i < 5; ++i) {
        _UENT* x = e_ajoute(2, p);
        x->type = T_VERTEX;
        x->v.pt[0] = v[i][0];
        x->v.pt[1] = v[i][1];
        x->v.pt[2] = 0;
        x->v.renflement = v[i][2];
        // The entity stores bulges and the oracle wants sweeps: the sweep is 4 atan(bulge), so 0.2
        // becomes about 0.79 rad. The repeated closing vertex goes into the entity but not to the
        // oracle, whose ring closes by itself.
        if (i < 4) req += " " + texte(v[i][0]) + " " + texte(v[i][1]) + " " + texte(4 * std::atan(v[i][2]));
    }
    const auto ref = nombres(oracle("elements_oracle.py", req + "\n"));
    ASSERT_EQ(ref.size(), 1u);
    double per = 0;
    EXPECT_NEAR(ent_poly_surface(p, &per, 0, 0), ref[0], 1e-3);
    // The straight outline measures 30 + 40 + 30 + 40 = 140 m; the two curved sides can only make
    // it longer.
    EXPECT_GT(per, 140);
    // Rounded to the decimetre.
    EXPECT_NEAR(ent_poly_surface(p, nullptr, 0.1, 0), ref[0], 0.5);
    e_libere(&p);
}

// Texts of the message boxes met so far, filled by boite_notee and cleared by the test before use.
std::vector<std::string> boites;

int boite_notee(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    boites.emplace_back(texte);
    return sys::IDOK;
}

TEST_F(Recherche, NbcWithTheAlertFlag)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    variables_generales.NBC = 3;
    // With this flag the engine puts the limit's message in a box, with a question added, instead
    // of only printing it.
    etat_contour.alerte = 1;
    boites.clear();
    auto avant = sys::setMessageBoxHandler(boite_notee);
    const int32_t p[3] = {50000, 50000, 0};
    EXPECT_EQ(vc_contour(c, p, 1), nullptr);
    // The former handler is put back before the assertions, because a failing ASSERT leaves the
    // test at once and would keep the recording handler in place.
    sys::setMessageBoxHandler(avant);
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0], "Plus de 3 vecteurs trouvés -> annulation... Abandon [Oui/autre] ? ");
}

TEST_F(Recherche, EqualTurnsTheLaterWinsAndMarks)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    // The right side twice: the later one is followed.
    Vecteur* double1 = vect_suivant(c, vect_suivant(c, vc_premier(c)));
    Vecteur* double2 = ligne(c, 100000, 100000, 0, 100000, 0, 0);
    // Makes the search leave marks in dg on the vectors it uses, which is how the test tells which
    // of the two copies was followed.
    variables_generales.MRQ = 1;
    const int32_t p[3] = {50000, 50000, 0};
    _UENT* r = vc_contour(c, p, 1);
    ASSERT_NE(r, nullptr);
    e_libere(&r);
    EXPECT_EQ(double1->dg[0] | double1->dg[1], 1);
    EXPECT_EQ(double2->dg[1], 2);  // its copy runs along it, side bit on the right
    vc_dg0(c);
    EXPECT_EQ(double2->dg[1], 0);
    EXPECT_EQ(double2->dg[0], 1);
}

// Two ways out of a node along one tangent: the arc curving right and a
// longer line. The right rule follows the arc whichever is walked first:
// the arc's direction is corrected by the length ratio before comparing.
TEST_F(Recherche, NearTiesCorrectArcs)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    const double a = -0.6;
    // The chord is 8 m long and points at a / 2 = -0.3 rad, to about (76427, -23642), so the arc
    // leaves the origin along the x axis exactly like the line. Only its curvature tells them
    // apart.
    const int32_t fin[2] = {static_cast<int32_t>(std::lround(80000 * std::cos(a / 2))),
                            static_cast<int32_t>(std::lround(80000 * std::sin(a / 2)))};
    Vecteur* courbe = arc(c, 0, 0, fin[0], fin[1], a);
    Vecteur* droite = ligne(c, 0, 0, 0, 100000, 0, 0);
    etat_contour.tol_noeud = 1;
    // The angle is the way back, not the way forward: arriving northwards, the way back points
    // south, 3 pi / 2.
    etat_contour.gis_retour = 3 * 3.14159265358979323846 / 2;  // arriving northwards
    for (const bool arc_dabord : {true, false}) {
        // choix_droite sees one candidate per call and keeps the best so far between calls.
        // VC_REPRISE starts that comparison again; without it the second order would still compete
        // with the winner of the first.
        choix_droite(VC_REPRISE, nullptr);
        etat_contour.choisi = nullptr;
        choix_droite(arc_dabord ? courbe : droite, nullptr);
        choix_droite(arc_dabord ? droite : courbe, nullptr);
        EXPECT_EQ(etat_contour.choisi, courbe) << arc_dabord;
        EXPECT_EQ(etat_contour.sens, 1);
    }
}

TEST_F(Recherche, TinyContourAndLinetypeFilter)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    // The legs are 300 units, 0.03 m, so the area is 0.03 * 0.03 / 2 = 0.00045 m2. Too small for a
    // face, the triangle comes out among the lines.
    ligne(c, 0, 0, 0, 0, 300, 0);
    ligne(c, 0, 300, 0, 300, 0, 0);
    ligne(c, 300, 0, 0, 0, 0, 0);  // 0.00045 m2, below 5 ECP
    vc_raz(c);
    EXPECT_EQ(vc_conts(c, 0), VC_FIN_CONTOURS);
    _UENT* r = vc_conts(c, 0);
    ASSERT_NE(r, nullptr);
    e_libere(&r);

    Couche* t = vc_init("T", "*", "*", "6,10", 0);
    const char* lt[] = {"HAIE", "HAIE", "MUR"};
    for (int i = 0; i < 3; ++i) {
        Vecteur* v = ligne(t, i * 100000, 0, 0, (i + 1) * 100000, 0, 0);
        vect_attribut_ecrit(v, 6, lt[i]);
    }
    vc_raz(t);
    // With the third argument at 1 a line also ends where the attribute 6 changes: the two HAIE
    // segments join into 3 vertices, and MUR makes a line of its own with 2.
    r = vc_polys(t, 0, 1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(compte_vertex(r), 3);
    EXPECT_NE(etat_contour.fin_ligne & 12, 0);
    e_libere(&r);
    r = vc_polys(t, 0, 1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(compte_vertex(r), 2);
    e_libere(&r);
    EXPECT_EQ(vc_polys(t, 0, 1, 0), nullptr);
}

TEST_F(Recherche, PointModesTolerancesAndFaces)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    Vecteur* a = point(c, 7, 0, 0);
    Vecteur* b = point(c, 0, 7, 0);
    const int32_t o[3] = {0, 0, 0};
    int n = 0;
    // Tolerance 0: accepted within 2 TOL (10 units), box of TOL (5).
    EXPECT_EQ(vc_point(c, o, "*", 2, 0, 0, &n, nullptr), nullptr);
    // The points at 7 are within the 10 units allowed but outside the box of 5, so they are not
    // found. This line has its end at 8, farther away, yet it crosses the box and is therefore
    // looked at and accepted.
    Vecteur* l = ligne(c, 8, 0, 0, -1000, 0, 0);
    EXPECT_EQ(vc_point(c, o, "*", 2, 0, 0, &n, nullptr), l);
    EXPECT_EQ(n, 1);
    // The line is removed so that the cases below see the two points alone, both 7 units away and
    // within 0.001 m, which is 10 units.
    vect_supprime(l);
    // Equal distances: the first walked.
    EXPECT_EQ(vc_point(c, o, "*", 2, 0.001, 0, &n, nullptr), a);
    EXPECT_EQ(vc_point(c, o, "*", 1, 0.001, 0, &n, nullptr), a);
    EXPECT_EQ(vc_point(c, o, "52", 1, 0.001, 0, &n, nullptr), nullptr);
    liste_codee* li = liste_new(4);
    // Mode 3 fills the list the caller supplies and returns that same list, which the caller still
    // has to free.
    EXPECT_EQ(vc_point(c, o, "*", 3, 0.001, 0, &n, li), li);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(liste_compte(li), 2);
    liste_free(li);
    // In mode 4 the result is a chain of entities that belongs to the caller. The text "52", which
    // leaves nothing in mode 1, does not exclude the points here.
    _UENT* ch = static_cast<_UENT*>(vc_point(c, o, "52", 4, 0.001, 0, &n, nullptr));
    EXPECT_EQ(n, 2);
    e_libere(&ch);
    // z: a point 2 m above is out with a z tolerance of 1 m, unless the
    // reference z is 0.
    Couche* z = vc_init("Z", "*", "*", nullptr, 0);
    point(z, 0, 0, 30000);
    const int32_t haut[3] = {0, 0, 10000};
    EXPECT_EQ(vc_point(z, haut, "*", 2, 0.01, 1.0, &n, nullptr), nullptr);
    EXPECT_NE(vc_point(z, haut, "*", 2, 0.01, 3.0, &n, nullptr), nullptr);
    EXPECT_NE(vc_point(z, o, "*", 2, 0.01, 1.0, &n, nullptr), nullptr);
    // A z tolerance of 0 drops the height test, just as a reference z of 0 does.
    EXPECT_NE(vc_point(z, haut, "*", 2, 0.01, 0, &n, nullptr), nullptr);
    (void)b;

    // A four-point face: measured on its edges, not inside.
    Couche* f = vc_init("F", "*", "*", nullptr, 0);
    Vecteur* q = vect_alloue(f, VC_FACE4);
    posePoints(q, {0, 0, 0, 0, 100000, 0, 100000, 100000, 0, 100000, 0, 0});
    // The corners were written directly into the vector, so its box is brought up to date before
    // the searches use it.
    vect_boite_propage(q);
    const int32_t dedans[3] = {30000, 50000, 0};
    int trouve = 0;
    double d = 0;
    int32_t pp[3];
    // From 3 m, 5 m the nearest edge is the left side: distance 3 and foot at (0, 50000). Modes 1
    // and 2 accept the face, whereas mode 3 does not return it.
    EXPECT_EQ(vc_proche(f, dedans, "*", 2, 10.0, 0, &trouve, &d, pp), q);
    EXPECT_NEAR(d, 3.0, 1e-9);
    EXPECT_EQ(pp[0], 0);
    EXPECT_EQ(pp[1], 50000);
    EXPECT_EQ(vc_proche(f, dedans, "*", 1, 10.0, 0, &trouve, &d, pp), q);
    EXPECT_EQ(vc_proche(f, dedans, "*", 3, 10.0, 0, &trouve, &d, pp), nullptr);
}

// Expected answers: 1 inside or on the edge, 2 on both sides, -1 outside. The counter shows how
// many points each type is judged on; one structure serves for the cases because vc_einclus
// restarts it.
TEST_F(Recherche, EntityInclusionByType)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    c->signe_contour = 1;
    CompteursInclus n;
    struct Cas {
        const char* type;
        std::vector<double> pts;  // 10, 11, 12 (x y each)
        int attendu, testes;
    };
    // A line is judged on its two ends. A face is judged on a single point that depends on its
    // corners: moving the third corner from x = 20 to x = 60 is enough to change the answer from
    // inside to outside.
    const Cas cas[] = {
        {"LINE", {5, 5, 20, 5}, 2, 2},   {"LINE", {5, 5, 6, 6}, 1, 2},   {"POINT", {20, 20}, -1, 1},
        {"CIRCLE", {5, 5}, 1, 1},        {"INSERT", {10, 5}, 1, 1},      {"3DFACE", {1, 1, 2, 1, 20, 1}, 1, 1},
        {"3DFACE", {1, 1, 2, 1, 60, 1}, -1, 1},
    };
    for (const Cas& k : cas) {
        _UENT* e = e_alloc(1, nullptr);
        type(e, k.type);
        for (size_t i = 0; i < k.pts.size() / 2; ++i) {
            const double p[3] = {k.pts[2 * i], k.pts[2 * i + 1], 0};
            e_write(e, 10 + static_cast<int>(i), p);
        }
        EXPECT_EQ(vc_einclus(e, c, &n), k.attendu) << k.type;
        EXPECT_EQ(n.testes, k.testes) << k.type;
        e_libere(&e);
    }
    // An arc: end then start point.
    _UENT* e = e_alloc(1, nullptr);
    type(e, "ARC");
    const double centre[3] = {5, 5, 0}, rayon = 3, a0 = 0, a1 = 3.14159265358979323846 / 2;
    e_write(e, 10, centre);
    e_write(e, 40, &rayon);
    e_write(e, 50, &a0);
    e_write(e, 51, &a1);
    // The arc runs from (8, 5) to (5, 8), both within the 10 m square, and only these two ends are
    // tested.
    EXPECT_EQ(vc_einclus(e, c, &n), 1);
    EXPECT_EQ(n.testes, 2);
    e_libere(&e);
    // A polyline through the boundary; a type without points.
    e = e_alloc(1, nullptr);
    type(e, "POLYLINE");
    // One vertex inside, one on the side x = 10 and one outside: three points tested, one counted
    // inside, one on the edge, hence the mixed answer 2.
    for (double x : {5.0, 10.0, 15.0}) {
        _UENT* v = e_ajoute(2, e);
        type(v, "VERTEX");
        const double p[3] = {x, 5, 0};
        e_write(v, 10, p);
    }
    e_complete(e);
    EXPECT_EQ(vc_einclus(e, c, &n), 2);
    EXPECT_EQ(n.testes, 3);
    EXPECT_EQ(n.dedans, 1);
    EXPECT_EQ(n.bord, 1);
    e_libere(&e);
    // An application attached to layer C can stand in for the layer. An entity in that place is
    // not a container and gives 0.
    Application* ap = va_init("APP", -1, "C");
    e = e_alloc(1, nullptr);
    type(e, "POINT");
    const double p[3] = {5, 5, 0};
    e_write(e, 10, p);
    EXPECT_EQ(vc_einclus(e, ap, &n), 1);
    EXPECT_EQ(vc_einclus(e, e, &n), 0);
    e_libere(&e);
}

TEST_F(Recherche, FailuresRestoreTheState)
{
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    carre(c, 0, 0, 100000);
    carre(c, 100000, 0, 100000);
    const int32_t p[3] = {50000, 50000, 0};
    variables_generales.CSS = 1;
    variables_generales.CDG = 1;
    variables_generales.CPL = 0;
    // Each turn makes an allocation fail at another point, from the first to the fifth, so the
    // engine is interrupted at different stages. Whatever it returns, temporary layers, link stack
    // and variables must be as before.
    for (long echec = 1; echec < 6; ++echec) {
        vb_echec_allocation(echec);
        _UENT* r = vc_contour(c, p, 1);
        // The simulated failure is switched off straight after the call, otherwise the checks and
        // clean-up that follow could meet it.
        vb_echec_allocation(0);
        e_libere(&r);
        EXPECT_EQ(vc_cherche("#contour#", 'Q'), nullptr) << echec;
        EXPECT_EQ(etat_contour.pile_liaisons, nullptr) << echec;
        vc_raz(c);
        vb_echec_allocation(echec);
        r = vc_conts(c, 0);
        vb_echec_allocation(0);
        // The iteration may return the marker, which is not an entity and must not be freed.
        if (r != VC_FIN_CONTOURS) e_libere(&r);
        EXPECT_EQ(vc_cherche("#TEMPO#", 'Q'), nullptr) << echec;
        EXPECT_EQ(variables_generales.CSS, 1);
        EXPECT_EQ(variables_generales.CDG, 1);
        EXPECT_EQ(variables_generales.CPL, 0);
    }
    // A TPC of 0 counts as 1: a dead end's link pair is one too many.
    ligne(c, 0, 0, 0, 20000, 20000, 0);
    variables_generales.TPC = 0;
    Sortie sortie;
    EXPECT_EQ(vc_contour(c, p, 1), nullptr);
    EXPECT_NE(texte().find("Plus de 1 segments de liaison -> fin"), std::string::npos) << texte();
    variables_generales.TPC = 1024;
    _UENT* r = vc_contour(c, p, 1);
    ASSERT_NE(r, nullptr);
    e_libere(&r);
}

std::string hote(const std::string& windows)
{
    std::string h = tavik::test::rootPath() + "/drives/c";
    for (size_t i = 2; i < windows.size(); ++i) h += windows[i] == '\\' ? '/' : windows[i];
    return h;
}

TEST_F(Recherche, ChannelSplitReadByEzdxf)
{
    sys::createDirectories("C:\\CONTOURS");
    io_std();
    Couche* c = vc_init("ZONE", "*", "*", nullptr, 0);
    const double zero[3] = {0, 0, 0};
    // The origin is fixed at zero so that the square's 0 to 10 m match the coordinates written in
    // the drawing.
    prj_origine_fixe(c->projet, zero);
    carre(c, 0, 0, 100000);
    c->signe_contour = 1;
    ASSERT_EQ(d_wopen(1, "C:\\CONTOURS\\SOURCE", "A", nullptr, 0), 1);
    // A polyline crossing the square twice, a line inside, a line outside.
    _UENT* pl = e_alloc(1, nullptr);
    type(pl, "POLYLINE");
    for (double x : {-20.0, -10.0, 5.0, 8.0, 20.0, 30.0}) {
        _UENT* v = e_ajoute(2, pl);
        type(v, "VERTEX");
        const double q[3] = {x, 5, 0};
        e_write(v, 10, q);
    }
    e_complete(pl);
    EXPECT_EQ(d_putes(pl, 1), 1);
    for (double x : {2.0, 40.0}) {
        _UENT* l = e_alloc(1, nullptr);
        type(l, "LINE");
        const double a[3] = {x, 2, 0}, b[3] = {x + 1, 3, 0};
        e_write(l, 10, a);
        e_write(l, 11, b);
        EXPECT_EQ(d_putes(l, 1), 1);
        e_libere(&l);
    }
    e_libere(&pl);
    // The source has to be closed before it is opened for reading. Read and write channels are
    // numbered apart: number 3 serves below for the source and for the outside file at once.
    ASSERT_EQ(d_wclose(1, 0), 1);
    ASSERT_EQ(d_ropen(3, "C:\\CONTOURS\\SOURCE.DXF", nullptr), 1);
    ASSERT_EQ(d_wopen(2, "C:\\CONTOURS\\DEDANS", "A", nullptr, 0), 1);
    ASSERT_EQ(d_wopen(3, "C:\\CONTOURS\\DEHORS", "A", nullptr, 0), 1);
    // Sorts the entities of read channel 3 against ZONE, those inside to write channel 2 and those
    // outside to 3. The polyline is divided at its own vertices and not at the boundary: the
    // segments -10 to 5 and 8 to 20 go whole to the inside file, with no vertex made at x = 0 or
    // 10.
    EXPECT_EQ(dz_copy(3, 2, 3, "ZONE"), 2);
    d_rclose(3);
    // Both outputs are closed before Python reads them, so that the drawings are complete on disk.
    ASSERT_EQ(d_wclose(2, 0), 1);
    ASSERT_EQ(d_wclose(3, 0), 1);
    EXPECT_EQ(vb_hors_limite_muet, 0);
    int rc = -1;
    const std::string script = std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/canaux_ezdxf.py";
    const std::string dedans = tavik::test::runProgram({"/usr/bin/python3", script, "lire", hote("C:\\CONTOURS\\DEDANS.DXF")}, &rc);
    ASSERT_EQ(rc, 0) << dedans;
    const std::string dehors = tavik::test::runProgram({"/usr/bin/python3", script, "lire", hote("C:\\CONTOURS\\DEHORS.DXF")}, &rc);
    ASSERT_EQ(rc, 0) << dehors;
    auto compte = [](const std::string& j, const std::string& m) {
        int n = 0;
        for (size_t i = j.find(m); i != std::string::npos; i = j.find(m, i + 1)) ++n;
        return n;
    };
    // Inside: the piece -10 .. 20 with both crossing segments, and the line.
    EXPECT_EQ(compte(dedans, "\"type\": \"POLYLINE\""), 1) << dedans;
    EXPECT_EQ(compte(dedans, "\"type\": \"LINE\""), 1) << dedans;
    EXPECT_NE(dedans.find("[[-10.0, 5.0, 0.0], 0, 0, 0], [[5.0, 5.0, 0.0], 0, 0, 0], [[8.0, 5.0, 0.0], 0, 0, 0], "
                          "[[20.0, 5.0, 0.0], 0, 0, 0]]"),
              std::string::npos)
        << dedans;
    // Outside: -20 .. -10 and 20 .. 30, and the other line.
    EXPECT_EQ(compte(dehors, "\"type\": \"POLYLINE\""), 2) << dehors;
    EXPECT_EQ(compte(dehors, "\"type\": \"LINE\""), 1) << dehors;
    // The channels are shared by the whole process, so they are closed and the standard state is
    // restored for the tests that follow.
    d_ferme_tout(0, 1);
    io_std();
}

}  // namespace
