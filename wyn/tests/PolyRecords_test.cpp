// Polylines held as entity records: structure, closure, forms, cleaning,
// measures, cuts, conversions, courtyards and hole links, against shapely.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/XData.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// One vertex as the tests write it, filled by position: x, y, z, bulge, flags, form, qualifier,
// width. In `{5, 1, 0, 0, 1}` the last 1 is therefore the flag of a soft vertex, and in `{10, 0,
// 0, 0, 0, 2, 3}` the vertex has form 2 and qualifier 3. Reordering the fields would silently
// change the meaning of every initializer in the tests.
struct V {
    double x, y, z = 0, b = 0;
    uint16_t fl = 0;
    int forme = 0, qualif = 0;
    double larg = 0;
};

// Builds the record chain by hand: a polyline header, one vertex record per entry, then an end
// record. The flags go to the header, where the tests use 1 for closed and 8 for 3D. The caller
// owns the result and releases the whole chain through its header with e_libere.
_UENT* poly(const std::vector<V>& vs, int16_t drapeaux = 0)
{
    _UENT* m = e_alloc(1, nullptr);
    m->type = T_POLYLINE;
    m->e.c70[0] = drapeaux;
    m->e.c66 = 1;
    m->e.pts[0][0] = m->e.pts[0][1] = m->e.pts[0][2] = 0;
    for (const V& s : vs) {
        _UENT* v = e_ajoute(2, m);
        v->type = T_VERTEX;
        v->v.pt[0] = s.x;
        v->v.pt[1] = s.y;
        v->v.pt[2] = s.z;
        v->v.renflement = s.b;
        v->v.drapeaux = s.fl;
        v->v.forme = static_cast<uint8_t>(s.forme);
        v->v.qualificatif = static_cast<uint8_t>(s.qualif);
        // The width goes through a helper because the record keeps it as a scaled integer, not as
        // the double given here.
        e_ecrit_larg(v, s.larg);
    }
    // Some loops in the tests stop only on a record that is not a vertex, without testing for
    // null, so the chain must end with this record.
    e_ajoute(2, m)->type = T_SEQEND;
    return m;
}

// Returns x, y and bulge of each vertex; the third number is not z. A header without vertices
// gives an empty vector, since the loop also stops on null.
std::vector<std::array<double, 3>> sommets(_UENT* m)
{
    std::vector<std::array<double, 3>> r;
    for (_UENT* v = ent_poly_premier_vertex(m); v && v->type == T_VERTEX; v = v->suivant)
        r.push_back({v->v.pt[0], v->v.pt[1], v->v.renflement});
    return r;
}

// "O x y b ..." for the oracles.
std::string fig(_UENT* m, char f = 'O')
{
    std::string s(1, f);
    for (auto& p : sommets(m)) s += " " + texte(p[0]) + " " + texte(p[1]) + " " + texte(p[2]);
    return s;
}

// Collects the records a result list refers to, in list order. The list holds handles, not
// pointers, so each entry of type 5006 is resolved through eh_record and entries of other types
// are passed over.
std::vector<_UENT*> pieces(liste_codee* l)
{
    std::vector<_UENT*> r;
    for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext)
        if (e->restype == 5006) r.push_back(static_cast<_UENT*>(eh_record(e->resval.rlname)));
    return r;
}

// Frees the pieces and then the list that names them. The order matters: the handles must be read
// out of the list while it still exists. Freeing the list alone leaves the records alive, which
// the depth limit test relies on. Pointers a test took from pieces() before this call dangle after
// it.
void libere(liste_codee* l)
{
    for (_UENT* p : pieces(l)) e_libere(&p);
    liste_free(l);
}

CPolyArc3D* fabrique()
{
    return new CPolyArc3D();
}

// Installs the factory hook for the length of one test and clears it afterwards, so that no state
// carries over into fixtures that do not set it. The factory hands out a plain new object, which
// the caller has to delete.
struct Records : ::testing::Test {
    void SetUp() override { poly_fabrique = &fabrique; }
    void TearDown() override { poly_fabrique = nullptr; }
};

// --- The edge cases, as a table: the input, the operation, its answer and
// the points left.
struct Cas {
    const char* nom;
    std::vector<V> entree;
    int16_t drapeaux;
    std::function<int(_UENT*)> op;
    // The answer is compared exactly. Its meaning depends on the operation: a truth value, a count
    // of changed or removed vertices, a coordinate, or a negative refusal.
    int attendu;
    // An empty list means that the points are not compared at all, not that none should be left.
    // Only x and y are listed, so changes to bulge or height have to be tested elsewhere.
    std::vector<std::array<double, 2>> sortie;
};

// Runs each row on a freshly built polyline, because the operations change the record in place. A
// new edge case needs only a new row, and the row name appears in the failure message.
TEST_F(Records, EdgeCaseTable)
{
    const V A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10};
    const uint8_t talus[] = {2, 16};
    // In the cloture rows the near match decides what goes: a last point 0.0001 from the second
    // vertex frees the first, while a third vertex 0.0001 from the first frees the last. The epure
    // spike runs out with bulge 0.5 and back with -0.5, which is the same arc retraced, so both
    // vertices go. With segments_courts the points 0, 0.1 and 0.2 merge by midpoints: 0.05 first,
    // then (0.05 + 0.2) / 2 = 0.125.
    const std::vector<Cas> cas = {
        {"cloture closed already", {A, B, C, {0, 0}}, 0, ent_poly_cloture, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"cloture frees the first", {A, B, C, {10, 0.0001}}, 0, ent_poly_cloture, 1, {{10, 0}, {10, 10}, {10, 0.0001}}},
        {"cloture frees the last", {A, B, {0.0001, 0}, D}, 0, ent_poly_cloture, 1, {{0, 0}, {10, 0}, {0.0001, 0}}},
        {"cloture appends the first", {A, B, C, D}, 0, ent_poly_cloture, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"cloture two vertices", {A, B}, 0, ent_poly_cloture, -1, {{0, 0}, {10, 0}}},
        {"fermee exact", {A, B, C, {0, 0}}, 0, ent_poly_fermee, 1, {}},
        {"fermee 1e-9 apart", {A, B, C, {1e-9, 0}}, 0, ent_poly_fermee, 0, {}},
        {"fermee flag", {A, B, C}, 1, ent_poly_fermee, 1, {}},
        {"epure spike", {{0, 0, 0, 0.5}, {5, 0, 0, -0.5}, {0.00005, 0}, {3, 3}}, 0, ent_poly_epure, 2, {{0.00005, 0}, {3, 3}}},
        {"epure near repeat", {{0, 0}, {0.00005, 0}, {3, 3}}, 0, ent_poly_epure, 0, {{0.00005, 0}, {3, 3}}},
        {"segments_courts all short", {{0, 0}, {0.1, 0}, {0.2, 0}}, 0,
         [](_UENT* m) { return ent_poly_segments_courts(m, 1, 0); }, -2, {{0.125, 0}}},
        {"nettoie 3D apart", {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0.0005, 0, 6}}, 0,
         [](_UENT* m) { return ent_poly_nettoie_fermeture(m, 1, 0); }, 0,
         {{0, 0}, {10, 0}, {10, 10}, {0.0005, 0}}},
        {"nettoie 2D closes", {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0.0005, 0, 6}}, 0,
         [](_UENT* m) { return ent_poly_nettoie_fermeture(m, 0, 0); }, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"permute ends apart", {A, B, C, {0.001, 0}}, 0, [](_UENT* m) { return ent_poly_permute(m, 1, 1); }, 0,
         {{0, 0}, {10, 0}, {10, 10}, {0.001, 0}}},
        {"permute third vertex first", {A, B, C, D, A}, 0,
         [](_UENT* m) { return ent_poly_permute(e_pos(ent_poly_premier_vertex(m), 2), 0, 0); }, 1,
         {{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}},
        {"permute backwards", {A, B, C, D, A}, 0, [](_UENT* m) { return ent_poly_permute(m, 1, -1); }, 1,
         {{0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"permute one vertex", {A}, 0, [](_UENT* m) { return ent_poly_permute(m, 1, 1); }, 0, {{0, 0}}},
        {"double", {A, {5, 0, 0, 0.5}, C}, 0, ent_poly_double, 2,
         {{0, 0}, {5, 0}, {10, 10}, {5, 0}, {0, 0}}},
        {"double one vertex", {A}, 0, ent_poly_double, 0, {{0, 0}}},
        {"tend", {{0, 0}, {1, 0.00001}, {2, 0}, {3, 0.00002}, {4, 1}}, 0,
         [](_UENT* m) { return ent_poly_tend(m, 0.001, 0, 0); }, 2, {{0, 0}, {3, 0.00002}, {4, 1}}},
        {"tend stops at another form", {{0, 0}, {1, 0, 0, 0, 0, 3}, {2, 0}, {3, 0}}, 0,
         [](_UENT* m) { return ent_poly_tend(m, 0.001, 0, 0); }, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"retrouve", {A, {5, 1, 0, 0, 1}, B, {10, 5, 0, 0, 1}, C}, 0, ent_poly_retrouve, 2, {{0, 0}, {10, 0}, {10, 10}}},
        {"retrouve one hard", {A, {5, 1, 0, 0, 1}}, 0, ent_poly_retrouve, -1, {{0, 0}, {5, 1}}},
        {"droit", {{0, 0, 0, 0.3}, {5, 1, 0, 0.2, 1}, {10, 0, 0, 0.1, 3}, {20, 0}}, 0,
         [](_UENT* m) { return ent_poly_droit(m, 1); }, 2, {{0, 0}, {10, 0}, {20, 0}}},
        {"vertex_forme", {A, B, {10, 10, 0, 0, 0, 2}, D}, 0,
         [&](_UENT* m) { return static_cast<int>(ent_poly_vertex_forme(m, talus, 1)->v.pt[1]); }, 10, {}},
        {"compte backwards from the end", {A, B, C}, 0, [](_UENT* m) { return ent_poly_compte_vertex(m, 0); }, 3, {}},
        {"compte from the second", {A, B, C}, 0,
         [](_UENT* m) { return ent_poly_compte_vertex(ent_poly_premier_vertex(m)->suivant, 1); }, 2, {}},
        {"inverse", {A, {10, 0, 0, 0.5}, C}, 0, ent_poly_inverse, 3, {{10, 10}, {10, 0}, {0, 0}}},
        {"retire_doublon_fin", {A, B, C, {0, 0}}, 0, ent_poly_retire_doublon_fin, 1, {{0, 0}, {10, 0}, {10, 10}}},
        {"elevation without vertex", {}, 0, ent_poly_elevation, 0, {}},
    };
    // The two nettoie rows share one input whose ends are 0.0005 apart in plan but 1 apart in
    // height. Measured in 3D they stay apart; measured in 2D the last vertex is moved exactly onto
    // the first. The permute rows start from a closed ring, so the repeated end point must follow
    // the new start: starting at C, the ring also ends at C.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        _UENT* m = poly(c.entree, c.drapeaux);
        EXPECT_EQ(c.op(m), c.attendu);
        if (!c.sortie.empty()) {
            auto s = sommets(m);
            // Stops here on a wrong count, since the loop below indexes both lists together.
            ASSERT_EQ(s.size(), c.sortie.size());
            for (size_t i = 0; i < s.size(); ++i) {
                // The tolerance is far below the 0.00005 that separates nearly equal points in the
                // table, so this also tells which of two merged vertices survived.
                EXPECT_NEAR(s[i][0], c.sortie[i][0], 1e-12) << i;
                EXPECT_NEAR(s[i][1], c.sortie[i][1], 1e-12) << i;
            }
        }
        e_libere(&m);
    }
}

// Checks what the coordinate table leaves out: stored widths, the flags that tell 2D from 3D,
// heights, and the answers for null.
TEST_F(Records, WidthsFormsAndHeights)
{
    _UENT* m = poly({{0, 0}, {1, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 6}, {3, 0}});
    // Only two of the four vertices take the width; those of form 2 and 6 are passed over and stay
    // at 0. The width 0.456 is stored as 46000, which is 0.46 at 100000 to the unit.
    EXPECT_EQ(ent_poly_epaisseur(m, 0.456), 2);
    std::vector<int32_t> l;
    for (_UENT* v = ent_poly_premier_vertex(m); v->type == T_VERTEX; v = v->suivant) l.push_back(v->v.largeur);
    EXPECT_EQ(l, (std::vector<int32_t>{46000, 0, 0, 46000}));
    EXPECT_EQ(ent_poly_epaisseur(m, 0), 2);
    e_libere(&m);
    // Nothing changes, two soft vertices take the hard one's form.
    m = poly({{0, 0, 0, 0, 0, 0, 5}, {1, 0, 0, 0, 1, 3}, {2, 0, 0, 0, 1, 4}, {3, 0}});
    EXPECT_EQ(ent_poly_epaisseur(m, 0), -2);
    e_libere(&m);

    m = poly({{0, 0, 3}, {1, 0, 4}}, 8);
    // A 3D polyline keeps its heights in the vertices, so a stray header height is planted to see
    // it reset to 0. The steps after it build on each other: going to 2D clears bit 8 and lifts
    // the first vertex's height, 3, into the header, and going back to 3D sets bit 32 on the
    // vertices.
    m->e.pts[0][2] = 5;
    EXPECT_EQ(ent_poly_elevation(m), 1001);
    EXPECT_EQ(m->e.pts[0][2], 0);
    EXPECT_EQ(ent_poly_3d2d(m), 1);
    EXPECT_EQ(m->e.c70[0] & 8, 0);
    EXPECT_EQ(m->e.pts[0][2], 3);
    EXPECT_EQ(ent_poly_elevation(m), 0);
    EXPECT_EQ(ent_poly_2d3d(m), 1);
    EXPECT_EQ(ent_poly_premier_vertex(m)->v.drapeaux & 32, 32);
    e_libere(&m);

    m = poly({{0, 0, 4}, {0.5, 0, 8}, {5, 0, 2}});
    // The short segment from x = 0 to x = 0.5 collapses to its midpoint 0.25. The height is not
    // averaged with this last argument: it stays 4, the first vertex's, where the mean of 4 and 8
    // would be 6.
    EXPECT_EQ(ent_poly_segments_courts(m, 1, 2), 1);
    EXPECT_EQ(ent_poly_premier_vertex(m)->v.pt[2], 4);
    EXPECT_EQ(ent_poly_premier_vertex(m)->v.pt[0], 0.25);
    e_libere(&m);

    _UENT* a = poly({{0, 0}, {1, 0.0001}, {2, 0, 0, 0, 0, 4}, {3, 0}});
    _UENT* v0 = ent_poly_premier_vertex(a);
    // The vertex between lies 0.0001 off the line, within 0.001 but not within 0.00001. The middle
    // call reaches one vertex further and fails although the points are nearly straight, because
    // it crosses a vertex of another form.
    EXPECT_EQ(ent_poly_alignes(v0, e_pos(v0, 2), 0.001, 0, 0), 1);
    EXPECT_EQ(ent_poly_alignes(v0, e_pos(v0, 3), 0.001, 0, 0), 0);
    EXPECT_EQ(ent_poly_alignes(v0, e_pos(v0, 2), 0.00001, 0, 0), 0);
    e_libere(&a);
    // Null is answered with a negative code that differs from one operation to the next, so
    // callers cannot test for a single value.
    EXPECT_EQ(ent_poly_tend(nullptr, 1, 0, 0), -1);
    EXPECT_EQ(ent_poly_retrouve(nullptr), -10);
    EXPECT_EQ(ent_poly_interpole_z(nullptr, 0, 1), -2);
}

// --- Measures against shapely.

TEST_F(Records, AreaAndPerimeterAgainstShapely)
{
    // The same unit square in both directions, a half disc made of one arc and its chord, and a
    // closed outline mixing straight sides with arcs bulging both ways.
    std::vector<_UENT*> figs = {
        poly({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}),
        poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}),
        poly({{-1, 0, 0, 1}, {1, 0}, {-1, 0}}),
        poly({{0, 0, 0, -0.4}, {10, 0, 0, 0.3}, {12, 7, 0, 0}, {3, 9, 0, -1.7}, {0, 0}}),
    };
    std::string req;
    // All figures go to the oracle in one request, one line each. It answers two numbers per line,
    // area then perimeter, hence the indices 2 * i and 2 * i + 1.
    for (_UENT* m : figs) req += "AIRE " + fig(m) + "\n";
    const auto ref = nombres(oracle("records_oracle.py", req));
    ASSERT_EQ(ref.size(), 2 * figs.size());
    for (size_t i = 0; i < figs.size(); ++i) {
        double per = 0;
        const double a = ent_poly_surface(figs[i], &per, 0, 0);
        // The tolerance grows with the area but never drops below 1e-5, so a small figure is not
        // held to a vanishing margin.
        EXPECT_NEAR(a, ref[2 * i], 1e-5 * std::max(1.0, std::fabs(a))) << i;
        EXPECT_NEAR(per, ref[2 * i + 1], 1e-5 * per) << i;
        double aire = 0;
        // The length function also returns the area through its last argument. That area must
        // equal the surface function's bit for bit, sign included.
        EXPECT_NEAR(ent_poly_longueur(figs[i], 0, 0, &aire), per, 1e-9) << i;
        EXPECT_EQ(aire, a);
    }
    // The sign carries the direction: clockwise is positive and counter-clockwise negative, the
    // reverse of the usual mathematical convention. The courtyard tests below depend on this.
    EXPECT_EQ(ent_poly_surface(figs[0], nullptr, 0, 0), 1);
    EXPECT_EQ(ent_poly_surface(figs[1], nullptr, 0, 0), -1);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle. The chord of
    // 2 gives radius 1 and an area of pi / 2.
    EXPECT_NEAR(std::fabs(ent_poly_surface(figs[2], nullptr, 0, 0)), kPi / 2, 1e-12);
    for (_UENT*& m : figs) e_libere(&m);
}

// Cuts the same shape at the same places in three ways, by distance from the start, by distance
// from the end and by point, and expects the same two parts each time.
TEST_F(Records, CutsAgainstShapelySubstring)
{
    const std::vector<V> forme = {{0, 0, 0, 0.3}, {10, 0}, {10, 5, 0, -0.8}, {4, 6}, {0, 9}};
    _UENT* m = poly(forme);
    double total = ent_poly_longueur(m, 0, 0, nullptr);
    // The first arc has a chord of 10 and a bulge of 0.3, so it is about 10.59 long. The first
    // three cuts fall on it, 15.0 falls on the straight side after it, and the last cut falls 0.3
    // before the end.
    const std::vector<double> d = {0.5, 7.25, 10.3, 15.0, total - 0.3};
    std::string req;
    for (double x : d) req += "SUBSTR " + texte(x) + " " + fig(m) + "\n";
    const auto ref = nombres(oracle("records_oracle.py", req));
    // Four numbers per cut: the length of the first part, the length of the second, then x and y
    // of the cut point.
    ASSERT_EQ(ref.size(), 4 * d.size());
    e_libere(&m);
    for (size_t i = 0; i < d.size(); ++i) {
        SCOPED_TRACE(i);
        for (int sens : {1, -1}) {
            m = poly(forme);
            // A negative distance is measured back from the end, so -(total - d) names the same
            // point as d. In both directions m keeps the front part and n receives the rest, which
            // lets one set of reference values serve both.
            _UENT* n = ent_coupe(m, sens > 0 ? d[i] : -(total - d[i]), nullptr, 0);
            ASSERT_TRUE(n);
            EXPECT_NEAR(ent_poly_longueur(m, 0, 0, nullptr), ref[4 * i], 1e-6);
            EXPECT_NEAR(ent_poly_longueur(n, 0, 0, nullptr), ref[4 * i + 1], 1e-6);
            _UENT* c = ent_poly_dernier_vertex(m);
            EXPECT_NEAR(c->v.pt[0], ref[4 * i + 2], 1e-6);
            EXPECT_NEAR(c->v.pt[1], ref[4 * i + 3], 1e-6);
            e_libere(&n);
            e_libere(&m);
        }
        // By the point shapely gives.
        m = poly(forme);
        const double p[3] = {ref[4 * i + 2], ref[4 * i + 3], 0};
        // When a point is given, the point places the cut: the parts have the reference lengths,
        // not 0.001 and the remainder.
        _UENT* n = ent_coupe(m, 0.001, p, 0);
        ASSERT_TRUE(n);
        EXPECT_NEAR(ent_poly_longueur(m, 0, 0, nullptr), ref[4 * i], 1e-6);
        EXPECT_NEAR(ent_poly_longueur(n, 0, 0, nullptr), ref[4 * i + 1], 1e-6);
        e_libere(&n);
        e_libere(&m);
    }
}

TEST_F(Records, CutEdgeCases)
{
    auto droite = [] { return poly({{0, 0}, {10, 0}}); };
    auto longueur = [](_UENT* m) { return ent_poly_longueur(m, 0, 0, nullptr); };
    _UENT* m = droite();
    _UENT* n = ent_coupe(m, 4, nullptr, 0);
    EXPECT_DOUBLE_EQ(longueur(m), 4);
    EXPECT_DOUBLE_EQ(longueur(n), 6);
    e_libere(&n);
    e_libere(&m);
    m = droite();
    // Measured from the end, so m is left with the first 6 units and the new record holds the last
    // 4.
    n = ent_coupe(m, -4, nullptr, 0);
    EXPECT_DOUBLE_EQ(longueur(m), 6);
    EXPECT_DOUBLE_EQ(longueur(n), 4);
    e_libere(&n);
    e_libere(&m);
    m = droite();
    // A cut at the full length would leave an empty second part, so it is refused with null.
    EXPECT_EQ(ent_coupe(m, 10, nullptr, 0), nullptr);
    // With 10 as the last argument the polyline is not split. A vertex is inserted at the cut and
    // returned; it belongs to m, so it must not be freed on its own.
    _UENT* c = ent_coupe(m, 4, nullptr, 10);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->v.pt[0], 4);
    EXPECT_EQ(sommets(m).size(), 3u);
    e_libere(&m);
    // Within 2 x 0.0001 of an interior vertex: cut there, nothing inserted.
    for (double d : {5.00015, -4.99985}) {
        m = poly({{0, 0}, {5, 0}, {10, 0}});
        // On a length of 10, -4.99985 from the end is 5.00015 from the start, so both values aim
        // 0.00015 past the vertex at 5. Both parts then keep two vertices, and the cut sits at
        // exactly 5.
        n = ent_coupe(m, d, nullptr, 0);
        ASSERT_TRUE(n);
        EXPECT_EQ(sommets(m).size(), 2u);
        EXPECT_EQ(sommets(n).size(), 2u);
        EXPECT_EQ(ent_poly_dernier_vertex(m)->v.pt[0], 5);
        e_libere(&n);
        e_libere(&m);
    }
    // An arc cut at its middle: two arcs of half the angle.
    _UENT* arc = e_alloc(1, nullptr);
    arc->type = T_ARC;
    arc->e.pts[0][0] = 1;
    arc->e.pts[0][1] = 2;
    arc->e.pts[0][2] = 0;
    arc->e.reels[2] = 3;
    arc->e.angles[0] = 0.2;
    arc->e.angles[1] = 1.4;
    // Radius 3 over 1.2 radians is 3.6 long. Half of that, 1.8, lies 0.6 radians from the start,
    // at angle 0.8. Both halves must come back as arcs, not as polylines.
    n = ent_coupe(arc, 1.8, nullptr, 0);
    ASSERT_TRUE(n);
    ASSERT_EQ(arc->type, T_ARC);
    ASSERT_EQ(n->type, T_ARC);
    EXPECT_NEAR(arc->e.reels[2], 3, 1e-12);
    EXPECT_NEAR(arc->e.angles[0], 0.2, 1e-12);
    EXPECT_NEAR(arc->e.angles[1], 0.8, 1e-12);
    EXPECT_NEAR(n->e.angles[0], 0.8, 1e-12);
    EXPECT_NEAR(n->e.angles[1], 1.4, 1e-12);
    EXPECT_NEAR(n->e.pts[0][0], 1, 1e-12);
    e_libere(&n);
    // A line that is not cut stays a line.
    arc->type = T_LINE;
    // The record is reused as a line: its first point is still the arc's centre (1, 2), so the
    // line is 2 long and 50 lies far beyond its end.
    arc->e.pts[1][0] = 3;
    arc->e.pts[1][1] = 2;
    arc->e.pts[1][2] = 0;
    EXPECT_EQ(ent_coupe(arc, 50, nullptr, 0), nullptr);
    EXPECT_EQ(arc->type, T_LINE);
    EXPECT_EQ(arc->e.pts[1][0], 3);
    e_libere(&arc);
}

// Takes records to another type and back, then looks for nearest points on segments, polylines and
// lines. The conversions work in place, so the same pointer changes type.
TEST_F(Records, ConversionsAndNearestPoints)
{
    _UENT* m = poly({{0, 0, 0, 1}, {2, 0}});
    // One arc with chord 2 and bulge 1 is a half circle of radius 1 about (1, 0). A positive bulge
    // turns counter-clockwise, so it leaves (0, 0) at angle pi and passes below the axis to reach
    // (2, 0) at 2 pi.
    EXPECT_EQ(ent_poly_en_ligne(m), 1);
    ASSERT_EQ(m->type, T_ARC);
    EXPECT_NEAR(m->e.reels[2], 1, 1e-12);
    EXPECT_NEAR(m->e.pts[0][0], 1, 1e-12);
    EXPECT_NEAR(m->e.pts[0][1], 0, 1e-12);
    EXPECT_NEAR(m->e.angles[0], kPi, 1e-12);
    EXPECT_NEAR(m->e.angles[1], 2 * kPi, 1e-12);
    EXPECT_EQ(ent_en_polyligne(m), 2);
    auto s = sommets(m);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0][0], 0, 1e-12);
    EXPECT_NEAR(s[1][0], 2, 1e-12);
    EXPECT_NEAR(s[0][2], 1, 1e-12);
    e_libere(&m);

    _UENT* c = e_alloc(1, nullptr);
    c->type = T_CIRCLE;
    c->e.pts[0][0] = c->e.pts[0][1] = 5;
    c->e.pts[0][2] = 0;
    c->e.reels[2] = 2;
    // A circle becomes two half-circle arcs with bulge -1, so it runs clockwise. It starts at its
    // leftmost point, x = 5 - 2 = 3, and repeats that point as a third vertex with bulge 0 to
    // close the ring.
    EXPECT_EQ(ent_en_polyligne(c), 2);
    s = sommets(c);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], (std::array<double, 3>{3, 5, -1}));
    EXPECT_EQ(s[1], (std::array<double, 3>{7, 5, -1}));
    EXPECT_EQ(s[2], (std::array<double, 3>{3, 5, 0}));
    // Only a single segment can turn back into a line or an arc; two half circles are refused.
    EXPECT_EQ(ent_poly_en_ligne(c), 0);
    EXPECT_EQ(ent_divise_arcs(c, 0.01), c);
    EXPECT_GT(sommets(c).size(), 10u);
    e_libere(&c);

    double pied[3], val[3], p[3] = {5, -1, 0};
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    // val[0] is the distance along the segment to the foot, val[1] the offset from it. The offset
    // is +1 for a point on the right of the direction from a to b.
    EXPECT_EQ(pt_proj_segment(pied, val, a, b, p), 1);
    EXPECT_DOUBLE_EQ(val[0], 5);
    EXPECT_DOUBLE_EQ(val[1], 1);
    double q[3] = {10.001, 0, 0};
    // The foot falls 0.001 past the end of the segment, so the answer is 0. The foot itself may be
    // left out by passing null.
    EXPECT_EQ(pt_proj_segment(nullptr, val, a, b, q), 0);

    m = poly({{0, 0}, {5, 0}, {5, 5}});
    const double sommet[3] = {5, 0, 0};
    // The point is a corner shared by two segments. The answer is the corner vertex itself, which
    // starts the second segment, not the vertex that starts the first.
    EXPECT_EQ(ent_pt_proche(m, sommet, 0, nullptr, nullptr, nullptr, nullptr, 0), e_pos(ent_poly_premier_vertex(m), 1));
    // Along a direction: the first segment met.
    const double de[3] = {4, 3, 0};
    double t = 0, o = 0, depuis = 0;
    // Looking along angle 0 from (4, 3), the ray meets the upright side at (5, 3). The returned
    // vertex starts that side, and the distance from the start of the polyline is 5 + 3 = 8.
    _UENT* v = ent_pt_proche_g(m, de, 0.01, 0, pied, &t, &o, &depuis, 0);
    EXPECT_EQ(v, e_pos(ent_poly_premier_vertex(m), 1));
    EXPECT_NEAR(pied[0], 5, 1e-9);
    EXPECT_NEAR(pied[1], 3, 1e-9);
    EXPECT_NEAR(depuis, 8, 1e-9);
    e_libere(&m);

    // Lines and arcs answer themselves.
    _UENT* l = e_alloc(1, nullptr);
    l->type = T_LINE;
    for (int k = 0; k < 3; ++k) l->e.pts[0][k] = l->e.pts[1][k] = 0;
    l->e.pts[1][0] = 10;
    EXPECT_EQ(ent_pt_proche(l, p, 2, nullptr, nullptr, nullptr, nullptr, 0), l);
    // The point (5, -1) looks straight up, so the foot is (5, 0), 1 away and within the reach of
    // 2.
    EXPECT_EQ(ent_pt_proche_g(l, p, 2, kPi / 2, pied, nullptr, nullptr, nullptr, 0), l);
    EXPECT_NEAR(pied[0], 5, 1e-9);
    e_libere(&l);
}

TEST_F(Records, EllipseBecomesASmoothedPolyline)
{
    _UENT* e = e_alloc(1, nullptr);
    e->type = T_ELLIPSE;
    e->e.pts[0][0] = 10;
    e->e.pts[0][1] = 20;
    e->e.pts[0][2] = 0;
    // The second point is the half major axis as a vector from the centre, not a position. With
    // the ratio 0.5 the half axes are 4 and 2.
    e->e.pts[1][0] = 4;
    e->e.pts[1][1] = 0;
    e->e.pts[1][2] = 0;
    e->e.reels[2] = 0.5;
    EXPECT_EQ(ent_en_polyligne(e), 2);
    auto s = sommets(e);
    ASSERT_GE(s.size(), 17u);
    // Every hard vertex lies on the ellipse; the ring closes.
    for (_UENT* v = ent_poly_premier_vertex(e); v && v->type == T_VERTEX; v = v->suivant) {
        // Soft vertices come from the smoothing and are not held to the ellipse; only the hard
        // ones must satisfy its equation.
        if (v->v.drapeaux & 1) continue;
        const double x = (v->v.pt[0] - 10) / 4, y = (v->v.pt[1] - 20) / 2;
        EXPECT_NEAR(x * x + y * y, 1, 1e-9);
    }
    EXPECT_NEAR(s.front()[0], s.back()[0], 1e-9);
    EXPECT_NEAR(s.front()[1], s.back()[1], 1e-9);
    // Its area within 1 % of pi a b.
    EXPECT_NEAR(std::fabs(ent_poly_surface(e, nullptr, 0, 0)), kPi * 8, kPi * 8 * 0.01);
    e_libere(&e);
}

TEST_F(Records, AdjustAgainstShapelySplit)
{
    // The edge case: boundaries at x = 3 and x = 7.
    auto ligne = [](double x1, double y1, double x2, double y2) {
        _UENT* l = e_alloc(1, nullptr);
        l->type = T_LINE;
        l->e.pts[0][0] = x1;
        l->e.pts[0][1] = y1;
        l->e.pts[0][2] = 0;
        l->e.pts[1][0] = x2;
        l->e.pts[1][1] = y2;
        l->e.pts[1][2] = 0;
        return l;
    };
    _UENT* b1 = ligne(3, -5, 3, 5);
    _UENT* b2 = ligne(7, -5, 7, 5);
    // With null a new boundary list is created; passing an existing list adds to it. Boundaries
    // are numbered from 1 in the order they were added, and those numbers return in the pieces.
    liste_codee* seuils = ent_seuils_construit(b1, nullptr);
    ent_seuils_construit(b2, seuils);
    _UENT* r = ligne(0, 0, 10, 0);
    // The cut record itself is left intact: the pieces are records of their own, so r stays a line
    // and is freed separately from the list. The boundary list also survives and is used again
    // below.
    liste_codee* l = ent_ajuste(nullptr, &seuils, r);
    auto p = pieces(l);
    ASSERT_EQ(p.size(), 3u);
    for (_UENT* x : p) EXPECT_EQ(x->type, T_LINE);
    EXPECT_EQ(p[0]->e.pts[1][0], 3);
    EXPECT_EQ(p[1]->e.pts[0][0], 3);
    EXPECT_EQ(p[1]->e.pts[1][0], 7);
    EXPECT_EQ(p[2]->e.pts[0][0], 7);
    EXPECT_EQ(r->type, T_LINE);
    libere(l);
    // The numbers on a polyline.
    _UENT* m = poly({{0, 0}, {10, 0}});
    l = ent_ajuste(nullptr, &seuils, m);
    p = pieces(l);
    ASSERT_EQ(p.size(), 3u);
    // source[0] on an end vertex names the boundary that made the cut. A 0 does not prove an uncut
    // end: the middle piece starts on boundary 1, yet its first vertex carries 0.
    EXPECT_EQ(ent_poly_dernier_vertex(p[0])->source[0], 1);
    EXPECT_EQ(ent_poly_premier_vertex(p[1])->source[0], 0);
    EXPECT_EQ(ent_poly_dernier_vertex(p[1])->source[0], 2);
    EXPECT_EQ(ent_poly_premier_vertex(p[2])->source[0], 2);
    libere(l);
    EXPECT_EQ(ent_seuils_libere(seuils), 2);
    // Boundaries as a list of records, without the record itself.
    liste_codee* lims = liste_new(100);
    // The order is reversed on purpose: b1 is now second, so the cut at x = 3 must carry number 2.
    // The polyline is in its own boundary list and has to be skipped there, which leaves three
    // pieces.
    for (_UENT* x : {b2, b1, m}) {
        ent_handle h;
        eh_pose(h, x);
        liste_ajoute(lims, 5006, h, 5006, 16);
    }
    l = ent_ajuste(lims, nullptr, m);
    EXPECT_EQ(pieces(l).size(), 3u);
    EXPECT_EQ(ent_poly_dernier_vertex(pieces(l)[0])->source[0], 2);
    libere(l);
    liste_free(lims);
    e_libere(&m);
    e_libere(&b1);
    e_libere(&b2);
    e_libere(&r);

    // A winding polyline with arcs against shapely's split.
    _UENT* w = poly({{0, 0, 0, 0.4}, {20, 0}, {20, 8, 0, -0.5}, {2, 9}, {1, 15}, {25, 14}});
    std::vector<_UENT*> bords = {poly({{5, -10}, {6, 30}}), poly({{12, -10}, {11, 30}}),
                                 poly({{-5, 12}, {30, 11.5}}), poly({{18, -5, 0, 0.3}, {22, 20}})};
    std::string req = "SPLIT " + fig(w);
    seuils = nullptr;
    for (_UENT* b : bords) {
        req += " ; " + fig(b);
        // The first pass starts from null and so creates the list. Building it in the same loop as
        // the request keeps both numberings equal, and the checks on source[0] depend on that.
        seuils = ent_seuils_construit(b, seuils);
    }
    const auto ref = nombres(oracle("records_oracle.py", req + "\n"));
    l = ent_ajuste(nullptr, &seuils, w);
    p = pieces(l);
    // Seven numbers per piece: length, start x and y, end x and y, then the boundary numbers at
    // the start and at the end.
    ASSERT_EQ(p.size() * 7, ref.size());
    for (size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ent_poly_longueur(p[i], 0, 0, nullptr), ref[7 * i], 1e-6);
        _UENT* f = ent_poly_premier_vertex(p[i]);
        _UENT* z = ent_poly_dernier_vertex(p[i]);
        EXPECT_NEAR(f->v.pt[0], ref[7 * i + 1], 1e-6);
        EXPECT_NEAR(f->v.pt[1], ref[7 * i + 2], 1e-6);
        EXPECT_NEAR(z->v.pt[0], ref[7 * i + 3], 1e-6);
        EXPECT_NEAR(z->v.pt[1], ref[7 * i + 4], 1e-6);
        // The number is compared only when the vertex carries one, because a piece may start on a
        // boundary and still hold 0.
        if (f->source[0]) {
            EXPECT_EQ(f->source[0], ref[7 * i + 5]);
        }
        if (z->source[0]) {
            EXPECT_EQ(z->source[0], ref[7 * i + 6]);
        }
    }
    libere(l);
    ent_seuils_libere(seuils);
    for (_UENT*& b : bords) e_libere(&b);
    e_libere(&w);
}

TEST_F(Records, ClipDepthLimitKeepsTheRest)
{
    _UENT* b = poly({{5, -5}, {5, 5}});
    liste_codee* seuils = ent_seuils_construit(b, nullptr);
    _UENT* m = poly({{0, 0}, {10, 0}});
    liste_codee* l = nullptr;
    // The last argument is the depth already reached. At 100 no more cutting is done and the uncut
    // record itself goes into the list; at 99 one more cut is still made. Both calls answer 1, so
    // only the number of pieces tells them apart.
    EXPECT_EQ(poly_clippe(m, seuils, &l, 100), 1);
    ASSERT_EQ(pieces(l).size(), 1u);
    EXPECT_EQ(pieces(l)[0], m);
    EXPECT_EQ(sommets(m).size(), 2u);
    // Only the list is freed here: its one entry is m, which is clipped again below.
    liste_free(l);
    l = nullptr;
    EXPECT_EQ(poly_clippe(m, seuils, &l, 99), 1);
    EXPECT_EQ(pieces(l).size(), 2u);
    libere(l);
    ent_seuils_libere(seuils);
    e_libere(&b);
}

TEST_F(Records, StretchRemovesOnlyVerticesWithinTolerance)
{
    // The fixed seed makes the run repeatable.
    std::mt19937 g(7);
    std::normal_distribution<double> bruit(0, 0.004);
    std::vector<V> vs;
    // Points 0.5 apart whose height jumps between 0 and 3 every 40 points, giving ten noisy level
    // runs. The tolerance of 0.01 is 2.5 times the noise deviation, so most points can go, but the
    // jumps have to stay.
    for (int i = 0; i < 400; ++i) vs.push_back({i * 0.5, (i / 40 % 2 ? 3.0 : 0.0) + bruit(g)});
    _UENT* m = poly(vs);
    const int n = ent_poly_tend(m, 0.01, 0, 0);
    EXPECT_GT(n, 300);
    EXPECT_EQ(sommets(m).size() + static_cast<size_t>(n), vs.size());
    std::string pts;
    for (const V& v : vs) pts += " " + texte(v.x) + " " + texte(v.y);
    // The oracle gets the tolerance, the thinned polyline and all the starting points, and answers
    // one number, which may exceed the tolerance only by rounding.
    const auto ref = nombres(oracle("records_oracle.py", "ECART 0.01 " + fig(m) + " ;" + pts + "\n"));
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_LE(ref[0], 0.01 + 1e-9);
    e_libere(&m);
}

// --- Courtyards and hole links.

TEST_F(Records, BuildRingsModeOne)
{
    _UENT* m = poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The square is given open and counter-clockwise. Mode 1 closes it and turns it clockwise,
    // which is why its area must come out positive.
    EXPECT_EQ(ent_ebati(m, 1, nullptr), 0);
    EXPECT_GT(ent_poly_surface(m, nullptr, 0, 0), 0);
    EXPECT_EQ(ent_poly_fermee(m), 1);
    e_libere(&m);
    // A clockwise outline, its fifth vertex a TalusInt, then a clockwise
    // courtyard.
    m = poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0, 0, 0, 0, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 2}});
    EXPECT_EQ(ent_ebati(m, -1, nullptr), 2);
    auto s = sommets(m);
    ASSERT_EQ(s.size(), 10u);
    std::vector<int> formes;
    // Packs both bytes into one number, the form in the low byte and the qualifier in the high
    // one, so 0x0102 is form 2 with qualifier 1 and 0x0007 is form 7 with none.
    for (_UENT* v = ent_poly_premier_vertex(m); v && v->type == T_VERTEX; v = v->suivant)
        formes.push_back(v->v.forme | v->v.qualificatif << 8);
    EXPECT_EQ(formes[4], 0x0102);
    EXPECT_EQ(formes[5], 0x0007);
    EXPECT_EQ(std::vector<double>({s[0][0], s[0][1], s[1][0], s[1][1]}), std::vector<double>({0, 0, 0, 10}));
    // The courtyard now runs counter-clockwise and is closed.
    EXPECT_EQ(std::vector<double>({s[5][0], s[5][1], s[6][0], s[6][1], s[9][0], s[9][1]}),
              std::vector<double>({2, 2, 4, 2, 2, 2}));
    e_libere(&m);
}

TEST_F(Records, BuildRingsLinkedAgainstShapely)
{
    // Outline, then two courtyards; the second is nearer the first than
    // the outline.
    const std::vector<V> forme = {{0, 0}, {0, 20}, {30, 20}, {30, 0}, {0, 0, 0, 0, 0, 2},
                                  {2, 2}, {2, 5}, {5, 5}, {5, 2, 0, 0, 0, 2},
                                  {10, 8}, {10, 12}, {14, 12}, {14, 8}};
    // Vertices of form 2 end a ring, so the 13 points hold an outline and two courtyards. Modes 2
    // and 3 keep everything in m, joined by links, while mode 4 hands the rings out separately
    // through the list.
    for (int mode : {2, 3, 4}) {
        SCOPED_TRACE(mode);
        _UENT* m = poly(forme);
        liste_codee* l = nullptr;
        const int n = ent_ebati(m, mode, &l);
        if (mode == 4) {
            EXPECT_EQ(n, 3);
            auto p = pieces(l);
            ASSERT_EQ(p.size(), 3u);
            std::string req = "POLY " + fig(p[0]) + " ; " + fig(p[1]) + " ; " + fig(p[2]) + "\n";
            const auto ref = nombres(oracle("records_oracle.py", req));
            ASSERT_EQ(ref.size(), 5u);
            EXPECT_EQ(ref[0], 1);
            // The outline covers 30 x 20 = 600; the courtyards take away 3 x 3 = 9 and 4 x 4 = 16.
            EXPECT_NEAR(ref[1], 600 - 9 - 16, 1e-9);
            EXPECT_EQ(ref[2], 1);
            EXPECT_EQ(ref[3], 0);
            EXPECT_EQ(ref[4], 0);
            libere(l);
            continue;
        }
        EXPECT_EQ(n, 3);
        // The links: fictitious vertices of form 0x0106.
        std::vector<_UENT*> liens;
        for (_UENT* v = ent_poly_premier_vertex(m); v && v->type == T_VERTEX; v = v->suivant)
            if ((v->v.forme | v->v.qualificatif << 8) == 0x0106) liens.push_back(v);
        ASSERT_GE(liens.size(), 4u);
        // Mode 3 hangs both courtyards on the outline; mode 2 the second on
        // the first courtyard, which is nearer.
        const double x = liens[2]->v.pt[0], y = liens[2]->v.pt[1];
        // The third link vertex belongs to the second courtyard's link. From its corner (10, 8)
        // the first courtyard's corner (5, 5) is about 5.8 away, while the outline is at least 8
        // away, so the two modes must choose different anchors.
        const bool surContour = x == 0 || x == 30 || y == 0 || y == 20;
        EXPECT_EQ(surContour, mode == 3) << x << " " << y;
        // Collecting the rings again gives the outline and two holes.
        std::vector<_UENT*> anneaux;
        EXPECT_EQ(ent_anneaux_liste(m, anneaux), 3);
        ASSERT_EQ(anneaux.size(), 3u);
        // The link hangs on the first vertex: the outline comes out last.
        std::sort(anneaux.begin(), anneaux.end(), [](_UENT* a, _UENT* b) {
            return std::fabs(ent_poly_surface(a, nullptr, 0, 0)) > std::fabs(ent_poly_surface(b, nullptr, 0, 0));
        });
        const auto ref = nombres(oracle("records_oracle.py", "POLY " + fig(anneaux[0]) + " ; " + fig(anneaux[1]) +
                                                                   " ; " + fig(anneaux[2]) + "\n"));
        ASSERT_EQ(ref.size(), 5u);
        EXPECT_EQ(ref[0], 1);
        EXPECT_NEAR(ref[1], 600 - 9 - 16, 1e-9);
        for (_UENT*& a : anneaux) e_libere(&a);
        e_libere(&m);
    }
}

TEST_F(Records, HoleLinks)
{
    // The option letters are read case by case: a lower-case x sets nothing, and neither does
    // null.
    EXPECT_EQ(trou_options("XL"), 33);
    EXPECT_EQ(trou_options("x"), 0);
    EXPECT_EQ(trou_options("TES3"), 30);
    EXPECT_EQ(trou_options(nullptr), 0);
    // A small hole listed first, the outline after it, a degenerate ring.
    _UENT* trou = poly({{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}});
    _UENT* contour = poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    _UENT* plat = poly({{0, 0}, {5, 0}, {0, 0}});
    std::vector<_UENT*> a = {trou, contour, plat};
    // The vector is both input and output. The outline is moved to the front, the hole follows it,
    // and the flat ring, which encloses no area, is dropped, so 2 rings remain.
    EXPECT_EQ(ent_link_trou(trou, a, trou_options("SL")), 2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], contour);
    EXPECT_EQ(a[1], trou);
    // Linked rings are recognised by a shared number, stored on each of them as extended data
    // under the same key.
    XdCle* x1 = xd_lit(contour, "#LINKTROU");
    XdCle* x2 = xd_lit(trou, "#LINKTROU");
    ASSERT_TRUE(x1 && x2);
    EXPECT_EQ(std::string(x1->valeur), std::string(x2->valeur));
    const long premier = std::stol(x1->valeur);
    // The next link gets another number.
    std::vector<_UENT*> b = {contour, trou};
    // Linking again overwrites the number on both rings instead of adding a second one.
    ent_link_trou(contour, b, trou_options("L"));
    EXPECT_EQ(std::stol(xd_lit(contour, "#LINKTROU")->valeur), premier + 1);
    e_libere(&trou);
    e_libere(&contour);
    // A last vertex after a Fictif one is dropped before the rings are taken.
    _UENT* pendant = poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0, 0, 0, 0, 6}, {5, 5}});
    std::vector<_UENT*> pris;
    EXPECT_EQ(ent_anneaux_liste(pendant, pris), 1);
    ASSERT_EQ(pris.size(), 1u);
    EXPECT_EQ(sommets(pris[0]).size(), 5u);
    // The vertices have moved into the ring, so the source is left as a header without vertices;
    // it still has to be freed by itself.
    EXPECT_EQ(ent_poly_premier_vertex(pendant), nullptr);
    e_libere(&pris[0]);
    e_libere(&pendant);
    // Rings behind fictitious links ("X"), a touching loop cut out ("T").
    _UENT* m = poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {6, 0}, {6, -3}, {8, -3}, {8, 0}, {0, 0}});
    std::vector<_UENT*> c;
    EXPECT_EQ(ent_link_trou(m, c, trou_options("T")), 2);
    for (_UENT*& r : c) {
        EXPECT_EQ(ent_poly_fermee(r), 1);
        // The source record may itself be one of the returned rings, so it is skipped here and
        // freed once after the loop.
        if (r != m) e_libere(&r);
    }
    e_libere(&m);
}

// Runs in a process of its own. It links 50 pairs of rings and prints both numbers of each pair,
// so the parent can read them from the captured output.
TAVIK_CHILD(records_liens)
{
    for (int i = 0; i < 50; ++i) {
        _UENT* contour = poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
        _UENT* trou = poly({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});
        std::vector<_UENT*> a = {contour, trou};
        ent_link_trou(contour, a, trou_options("L"));
        std::printf("%s %s\n", xd_lit(contour, "#LINKTROU")->valeur, xd_lit(trou, "#LINKTROU")->valeur);
        e_libere(&contour);
        e_libere(&trou);
    }
    return 0;
}

TEST_F(Records, TwoProcessesNeverShareALinkNumber)
{
    int fd1 = -1, fd2 = -1;
    // Both children are started before either is waited for, so that they can draw numbers at the
    // same time. Waiting for the first before starting the second would never put them in
    // competition.
    const pid_t a = tavik::test::startChild("records_liens", {}, &fd1);
    const pid_t b = tavik::test::startChild("records_liens", {}, &fd2);
    ASSERT_EQ(tavik::test::waitChild(a), 0);
    ASSERT_EQ(tavik::test::waitChild(b), 0);
    const auto v = nombres(tavik::test::readCaptured(fd1) + tavik::test::readCaptured(fd2));
    // Two children, 50 pairs each, two numbers per pair.
    ASSERT_EQ(v.size(), 200u);
    std::vector<double> vus;
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_EQ(v[i], v[i + 1]);
        EXPECT_GT(v[i], 0);
        vus.push_back(v[i]);
    }
    std::sort(vus.begin(), vus.end());
    // Sorting puts equal numbers side by side, so a single pass over neighbours finds any repeat,
    // within one process or between the two.
    EXPECT_EQ(std::adjacent_find(vus.begin(), vus.end()), vus.end());
}

TEST_F(Records, SmoothingDriver)
{
    CPolyArc3D p;
    remplit(p, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Mode 6 adds soft vertices, which are those whose flags equal 1.
    EXPECT_GT(poly_lissage(&p, 6, 0), 0);
    int mous = 0;
    for (const CPolyVertex* v = p.head(); v; v = v->next()) mous += v->flags == 1;
    EXPECT_GT(mous, 0);
    // Mode -1 undoes the smoothing: it answers how many soft vertices it removed, and the four
    // hard ones remain with straight sides.
    EXPECT_EQ(poly_lissage(&p, -1, 0), mous);
    EXPECT_EQ(p.nbVertex(), 4);
    for (const CPolyVertex* v = p.head(); v; v = v->next()) EXPECT_EQ(v->m_Bulge, 0);
    EXPECT_EQ(poly_lissage(nullptr, 0, 0), -1);
}

TEST_F(Records, RecordsWrittenToADrawingReadByEzdxf)
{
    sys::createDirectories("C:\\RECORDS");
    io_std();
    // A closed polyline with arcs, widths and forms; a 3D one.
    _UENT* m = poly({{0, 0, 0, 0.5}, {10, 0, 0, 0, 0, 2, 3}, {10, 10, 0, -0.25}, {0, 10}}, 1);
    // Answers 3 for four vertices: the one of form 2 takes no width.
    EXPECT_EQ(ent_poly_epaisseur(m, 0.25), 3);
    _UENT* n = poly({{0, 0, 1.5}, {5, 0, 2.5}, {5, 5, 3.5}});
    EXPECT_EQ(ent_poly_2d3d(n), 1);
    // A cut polyline keeps its bulges shared between the parts.
    _UENT* c = poly({{0, 0, 0, 1}, {2, 0}});
    _UENT* d = ent_coupe(c, kPi / 2, nullptr, 0);
    ASSERT_TRUE(d);
    char titre[200] = "Records";
    ASSERT_EQ(d_wopen(2, "C:\\RECORDS\\JEU", "A", titre, 0), 1);
    // The order of writing is the order in which the oracle lists the polylines: l[0] is m, l[1]
    // is n, and l[2] and l[3] are the two parts of the cut arc.
    for (_UENT* x : {m, n, c, d}) EXPECT_EQ(d_putes(x, 2), 1);
    EXPECT_EQ(d_wclose(2, 0), 1);
    const auto lignes = oracle("records_oracle.py", "DXF " + tavik::test::rootPath() + "/drives/c/RECORDS/JEU.DXF\n");
    std::vector<std::vector<double>> l;
    std::istringstream s(lignes);
    // One line per polyline: its flags, then six numbers for each vertex, namely x, y, z, bulge,
    // width and flags. Value k of vertex i is therefore at 1 + 6 * i + k.
    for (std::string t; std::getline(s, t);) l.push_back(nombres(t));
    ASSERT_EQ(l.size(), 4u) << lignes;
    // Closed, bulges, widths 0.25; the TalusInt vertex keeps width 0 and
    // carries its form 2, qualifier 3.
    ASSERT_EQ(l[0].size(), 1u + 4 * 6);
    EXPECT_EQ(static_cast<int>(l[0][0]) & 1, 1);
    EXPECT_EQ(l[0][1 + 3], 0.5);
    // The form and qualifier travel in the third and fourth decimals of the width: 0 + 2 x 0.001 +
    // 3 x 0.0001 = 0.0023. This is why real widths keep only two decimals.
    EXPECT_EQ(l[0][1 + 6 + 4], 0.0023);
    EXPECT_EQ(l[0][1 + 4], 0.25);
    EXPECT_EQ(l[0][1 + 12 + 3], -0.25);
    // 3D: flag 8, vertices 32.
    EXPECT_EQ(static_cast<int>(l[1][0]) & 8, 8);
    ASSERT_EQ(l[1].size(), 1u + 3 * 6);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int>(l[1][1 + 6 * i + 5]) & 32, 32);
    EXPECT_EQ(l[1][1 + 6 + 2], 2.5);
    // The two halves of a half circle: quarter circles each.
    EXPECT_NEAR(l[2][1 + 3], std::tan(kPi / 8), 1e-4);
    EXPECT_NEAR(l[3][1 + 3], std::tan(kPi / 8), 1e-4);
    EXPECT_NEAR(l[2][1 + 6], 1, 1e-4);
    EXPECT_NEAR(l[2][1 + 7], -1, 1e-4);
    for (_UENT* x : {m, n, c, d}) e_libere(&x);
    d_ferme_tout(0, 1);
    io_std();
}

}  // namespace

// Soft vertices go on every segment the mode picks, the closing one of a
// closed polyline included, once each; the hard vertices stay.
TEST_F(Records, SmoothingDriverTreatsEachSegmentOnce)
{
    struct Cas {
        const char* nom;
        std::vector<S> sommets;
        bool ferme;
        int mode;
        int mous;
    };
    // Mode 3 takes only the arcs and mode 6 every side. A closed square has four sides and an open
    // one three, because the closing side exists only through the closed flag; no vertex repeats
    // the first.
    const std::vector<Cas> cas = {
        {"closed square, arcs on two sides", {{0, 0, 0, 0.4}, {10, 0}, {10, 10}, {0, 10, 0, 0.2}}, true, 3, 2},
        {"closed square, every side", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 6, 4},
        {"open square, every side", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, 6, 3},
        {"two-vertex arc", {{0, 0, 0, 0.4}, {10, 0}}, false, 3, 1},
        {"closed two-vertex arcs", {{0, 0, 0, 0.4}, {10, 0, 0, 0.3}}, true, 3, 2},
        {"straight open line", {{0, 0}, {10, 0}, {20, 5}}, false, 3, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        CPolyArc3D p;
        for (const S& s : c.sommets) {
            CPolyVertex v;
            v.set({s.x, s.y, s.z}, s.b, s.larg, s.fl, s.forme, s.qualif, s.extra, s.ep);
            p.ajouteVertex(&v);
        }
        p.setClosed(c.ferme);
        // Zero is a valid answer, as for the straight line where mode 3 finds no arc; only a
        // negative one is a failure.
        EXPECT_GE(poly_lissage(&p, c.mode, 0), 0);
        int mous = 0;
        std::vector<std::pair<double, double>> durs;
        for (const CPolyVertex* v = p.head(); v; v = v->next()) {
            if (v->flags == 1) ++mous;
            else durs.emplace_back(v->m_Pt.x, v->m_Pt.y);
        }
        EXPECT_EQ(mous, c.mous);
        // The hard vertices must keep their number, order and exact coordinates, since smoothing
        // may only insert between them.
        ASSERT_EQ(durs.size(), c.sommets.size());
        for (size_t i = 0; i < durs.size(); ++i) {
            EXPECT_EQ(durs[i].first, c.sommets[i].x);
            EXPECT_EQ(durs[i].second, c.sommets[i].y);
        }
    }
}
