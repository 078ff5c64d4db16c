// Operations on entity records: reversal, moves, rounding, polyline widths
// and the conversion into calculation records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Elements.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Owns one record allocated at level 1: the constructor gives it its type name and the destructor
// releases it together with the chain hanging from it. The implicit conversion lets a Rec stand
// wherever a record pointer is expected.
struct Rec {
    _UENT* r;
    explicit Rec(const char* nom) : r(e_alloc(1, nullptr)) { type(r, nom); }
    ~Rec() { e_libere(&r); }
    operator _UENT*() const { return r; }
};

// Returns _RVIDE when the group is absent, so a test can tell an empty group from one holding 0.
// The code must name a group stored as a double, since eight bytes are copied.
double lit(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    double d = _RVIDE;
    if (v) std::memcpy(&d, v, sizeof d);
    return d;
}

// Appends a level 2 record to the chain of m, which then owns it; the returned pointer is just a
// handle. A zero bulge is not written, so group 42 of a straight vertex may read as _RVIDE and
// readers have to treat that as 0.
_UENT* vertex(_UENT* m, double x, double y, double z = 0, double bulge = 0)
{
    _UENT* v = e_ajoute(2, m);
    type(v, "VERTEX");
    const double p[3] = {x, y, z};
    e_write(v, 10, p);
    if (bulge != 0) e_write(v, 42, &bulge);
    return v;
}

TEST(Operations, ReverseDirection)
{
    Rec a("ARC");
    pt(a, 10, 0, 0);
    reel(a, 40, 5);
    reel(a, 50, 0.5);
    reel(a, 51, 2.0);
    // The arc sweeps 1.5 rad from 0.5 to 2.0, and a quarter of that is 0.375. The first reversal
    // therefore stores a bulge of -tan(0.375), about -0.394, and the second one flips its sign.
    EXPECT_EQ(e_invsens(a), 2);
    EXPECT_DOUBLE_EQ(lit(a, 42), std::tan((0.5 - 2.0) / 4));
    EXPECT_EQ(e_invsens(a), 2);
    EXPECT_DOUBLE_EQ(lit(a, 42), -std::tan((0.5 - 2.0) / 4));

    Rec l("LINE");
    pt(l, 10, 1, 2);
    pt(l, 11, 3, 4);
    EXPECT_EQ(e_invsens(l), 2);
    EXPECT_EQ(lpt(l, 10)[0], 3);
    EXPECT_EQ(lpt(l, 11)[1], 2);

    // Points 12 and 13 coincide, so the face counts as a triangle and the result is 3. Reversal
    // exchanges the first and third corners and keeps 13 equal to the new 12, here (0,0), so the
    // face stays a triangle.
    Rec f("3DFACE");
    pt(f, 10, 0, 0);
    pt(f, 11, 1, 0);
    pt(f, 12, 1, 1);
    pt(f, 13, 1, 1);
    EXPECT_EQ(e_invsens(f), 3);
    EXPECT_EQ(lpt(f, 10)[1], 1);
    EXPECT_EQ(lpt(f, 12)[0], 0);
    EXPECT_EQ(lpt(f, 13)[0], 0);
    // Separating 13 from 12 turns the same record into a quadrilateral, and the count becomes 4.
    pt(f, 13, 0, 1);
    EXPECT_EQ(e_invsens(f), 4);

    // The result also tells the cases apart: 1 for a lone point, -2 for a text, and 0 for a level
    // 4 record that was given no type.
    Rec p("POINT"), t("TEXT");
    EXPECT_EQ(e_invsens(p), 1);
    EXPECT_EQ(e_invsens(t), -2);
    _UENT* c = e_alloc(4, nullptr);
    EXPECT_EQ(e_invsens(c), 0);
    e_libere(&c);
}

TEST(Operations, MoveAndRound)
{
    Rec t("TEXT");
    pt(t, 10, 1, 2, 3);
    EXPECT_EQ(e_deplace(t, 10, 20, 30), 1);
    EXPECT_EQ(lpt(t, 10), (std::vector<double>{11, 22, 33}));
    // The text has no group 11. A move must leave it void rather than turn the void value into a
    // coordinate.
    EXPECT_EQ(lpt(t, 11)[0], _RVIDE);

    Rec p("POLYLINE");
    vertex(p, 0, 0, 5);
    vertex(p, 1, 0, 5);
    EXPECT_EQ(e_deplace(p, 1, 1, 2), 2);
    EXPECT_EQ(lpt(ent_poly_premier_vertex(p), 10), (std::vector<double>{1, 1, 7}));
    // The header's own point follows its vertices in height: 5 moved by 2 gives 7.
    EXPECT_EQ(lpt(p, 10)[2], 7);
    EXPECT_EQ(e_deplace(nullptr, 1, 1, 1), -1);

    Rec l("LINE");
    pt(l, 10, 1.23456, -1.23556, 0.005);
    pt(l, 11, 2, 2);
    reel(l, 50, 0.123456);
    // Coordinates go to two decimals and the angle in group 50 to three. Negative values round by
    // magnitude, so -1.23556 becomes -1.24, and 0.005 goes up to 0.01.
    EXPECT_EQ(e_arrondi(l, 2, 0, 3), 1);
    EXPECT_EQ(lpt(l, 10), (std::vector<double>{1.23, -1.24, 0.01}));
    EXPECT_DOUBLE_EQ(lit(l, 50), 0.123);
}

TEST(Operations, PolylineWidth)
{
    // The width coded by a first segment across the line's direction.
    auto poly = [](const char* ltype) {
        // Builds a first segment 0.4 long, at right angles to a second one 10 long. The caller has
        // to release the polyline.
        _UENT* m = e_alloc(1, nullptr);
        type(m, "POLYLINE");
        char nom[16];
        std::snprintf(nom, sizeof nom, "%s", ltype);  // the writer trims in place
        e_write(m, 6, nom);
        vertex(m, 0, 0);
        vertex(m, 0, 0.4);
        vertex(m, 10, 0.4);
        return m;
    };
    _UENT* m = poly("p12");
    EXPECT_NEAR(e_rlarg(m, 1, 0, 1, 1.17, 0), 0.4, 1e-15);
    EXPECT_EQ(e_rlarg(m, 1, 0, 0.3, 1.17, 0), 0);  // longer than the maximum
    // With the last argument at 1 the width is stored in group 42 of the header and the coding
    // vertex (0,0) is dropped, so the line now starts at (0,0.4). This call has to follow the two
    // read-only ones, which need the coding segment still in place.
    EXPECT_NEAR(e_rlarg(m, 1, 0, 1, 1.17, 1), 0.4, 1e-15);
    EXPECT_NEAR(lit(m, 42), 0.4, 1e-15);
    EXPECT_EQ(lpt(ent_poly_premier_vertex(m), 10)[1], 0.4);
    e_libere(&m);
    m = poly("L12");
    // With the second argument at 1 the line type name counts: the same geometry gives a width
    // under "p12" but 0 under "L12". Passing 0 ignores the name and finds 0.4 again.
    EXPECT_EQ(e_rlarg(m, 1, 0, 1, 1.17, 0), 0);
    EXPECT_NEAR(e_rlarg(m, 0, 0, 1, 1.17, 0), 0.4, 1e-15);
    EXPECT_EQ(e_poly_larg0(m, 0), 1);
    e_libere(&m);
}

TEST(Operations, ToCalculationRecords)
{
    // Starts null so that the first conversion allocates the record. Later conversions overwrite
    // the same one, which is why it is released once, at the end.
    _UENT* c = nullptr;
    Rec l("LINE");
    pt(l, 10, 0, 0);
    pt(l, 11, 3, 4);
    EXPECT_EQ(e_vers_calcul(c, l, 0.0005), 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c.tag1, '4');
    EXPECT_EQ(lit(c, 43), 5);
    EXPECT_EQ(c->genre_source, 0);

    Rec a("ARC");
    pt(a, 10, 1, 1);
    reel(a, 40, 5);
    reel(a, 50, 2.0);
    reel(a, 51, 0.5);
    // The end angle 0.5 is below the start angle 2.0, so the sweep passes through zero and needs a
    // full turn added: 0.5 - 2.0 + 2 pi, about 4.78. Groups 10 and 11 receive the end points
    // computed from centre, radius and angles.
    EXPECT_EQ(e_vers_calcul(c, a, 0.0005), 2);
    EXPECT_EQ(c->c.tag1, '5');
    EXPECT_NEAR(lit(c, 42), 0.5 - 2.0 + 2 * kPi, 1e-15);
    EXPECT_NEAR(lpt(c, 10)[0], 1 + 5 * std::cos(2.0), 1e-12);
    EXPECT_NEAR(lpt(c, 11)[1], 1 + 5 * std::sin(0.5), 1e-12);

    Rec ci("CIRCLE");
    pt(ci, 10, 2, 2);
    reel(ci, 40, 3);
    EXPECT_EQ(e_vers_calcul(c, ci, 0.0005), 2);
    EXPECT_EQ(c->c.tag1, '8');
    // Compared exactly, because a full circle carries this constant itself and not a computed
    // sweep. Points and inserts below carry a different constant, __400rd, in the same group.
    EXPECT_EQ(lit(c, 42), _400rd);

    for (const char* nom : {"POINT", "INSERT"}) {
        Rec p(nom);
        pt(p, 10, 7, 8);
        EXPECT_EQ(e_vers_calcul(c, p, 0.0005), 2) << nom;
        EXPECT_EQ(lit(c, 42), __400rd);
    }

    Rec p("POLYLINE");
    // A vertex converts as the segment running to the next vertex, so the second one must exist.
    // Bulge 1 means a sweep of 4 atan(1) = pi, and a half circle on a chord of 10 has radius 5.
    _UENT* v = vertex(p, 0, 0, 0, 1.0);
    vertex(p, 10, 0);
    EXPECT_EQ(e_vers_calcul(c, v, 0.0005), 2);
    EXPECT_EQ(c->c.tag1, '5');
    EXPECT_NEAR(lit(c, 42), kPi, 1e-15);
    EXPECT_NEAR(lit(c, 40), 5, 1e-12);

    Rec f("3DFACE");
    pt(f, 10, 0, 0);
    pt(f, 11, 1, 0);
    pt(f, 12, 1, 1);
    pt(f, 13, 0, 1);
    // -1 does not mean that nothing was done: the record is typed '6' and its corners are filled
    // in. The same result comes back below when a calculation record is the source.
    EXPECT_EQ(e_vers_calcul(c, f, 0.0005), -1);
    EXPECT_EQ(c->c.tag1, '6');
    EXPECT_EQ(lpt(c, 12)[1], 1);

    _UENT* copie = nullptr;
    EXPECT_EQ(e_vers_calcul(copie, c, 0.0005), -1);
    EXPECT_EQ(lpt(copie, 13)[1], 1);
    e_libere(&copie);

    Rec t("TEXT");
    EXPECT_EQ(e_vers_calcul(c, t, 0.0005), -2);
    e_libere(&c);
}

// Walk callback that adds 1 to the first double of a value, which is x for a point or the angle
// itself for group 50. The value arrives as raw bytes, hence the memcpy both ways, and the user
// pointer must address an int counter.
int plus_un(int, void* valeur, int, void* compte)
{
    double x;
    std::memcpy(&x, valeur, sizeof x);
    x += 1;
    std::memcpy(valeur, &x, sizeof x);
    ++*static_cast<int*>(compte);
    return 1;
}

TEST(Operations, PointWalksAndVertexPurge)
{
    Rec t("TEXT");
    pt(t, 10, 1, 2);
    int n = 0;
    EXPECT_EQ(e_pour_points(t, plus_un, 0, &n), 2);  // 10, then 50 set to 0
    EXPECT_EQ(n, 2);
    EXPECT_EQ(lpt(t, 10)[0], 2);
    EXPECT_EQ(lit(t, 50), 1);
    Rec l("LINE");
    pt(l, 10, 0, 0);
    pt(l, 11, 1, 1);
    // A line is visited at its two end points and gets no extra angle visit, unlike the text
    // above.
    EXPECT_EQ(e_pour_points(l, plus_un, 0, &n), 2);

    Rec p("POLYLINE");
    _UENT* v[4];
    for (int i = 0; i < 4; ++i) v[i] = vertex(p, i, 0);
    const uint16_t doux = 1;
    e_write(v[1], 70, &doux);
    e_write(v[2], 70, &doux);
    // Starting at v[2], the purge goes backwards over vertices whose group 70 holds the flag,
    // removes v[2] and v[1], and returns v[0], the first one it keeps. The neighbours are relinked
    // around the gap.
    EXPECT_EQ(e_vertex_purge(p, v[2], 1), v[0]);
    EXPECT_EQ(v[0]->suivant, v[3]);
    // A null vertex means the end of the chain, and with 0 as last argument v[3] goes although it
    // was never flagged.
    EXPECT_EQ(e_vertex_purge(p, nullptr, 0), v[0]);
    EXPECT_EQ(ent_poly_dernier_vertex(p), v[0]);
}

int decale_x(int code, void* valeur, int, void*)
{
    // Groups outside 10 to 13 are left unchanged but still return 1, so the walk goes on and
    // counts them.
    if (code < 10 || code > 13) return 1;
    double x;
    std::memcpy(&x, valeur, sizeof x);
    x += 1;
    std::memcpy(valeur, &x, sizeof x);
    return 1;
}

TEST(Operations, FrameWalkCarriesAttributes)
{
    const double o[3] = {0, 0, 0};
    repere_plan* rep = repere_cree(nullptr, 1, o, 0, 1, 1);
    ASSERT_NE(rep, nullptr);
    rep->drapeaux = 16 | 2;
    Rec i("INSERT");
    pt(i, 10, 0, 0);
    _UENT* a = e_alloc(1, nullptr);
    type(a, "ATTRIB");
    pt(a, 10, 5, 5);
    // The attribute is linked by hand in both directions, since the walk reaches it through the
    // insert's chain.
    i.r->suivant = a;
    a->precedent = i.r;
    EXPECT_EQ(e_repere_tran(i, decale_x, 1, rep), 2);  // the insert's 10 and 50
    EXPECT_EQ(lpt(i, 10)[0], 1);
    // The attribute was moved from x 5 to 6 although the returned count covers just the insert's
    // own two groups.
    EXPECT_EQ(lpt(a, 10), (std::vector<double>{6, 5, 0}));
    EXPECT_EQ(lpt(a, 11)[0], _RVIDE);
    // The frame's flags must come out of the walk as they went in.
    EXPECT_EQ(rep->drapeaux, 18);
    // Both links are cut first, so that the attribute and the insert are each released once, by
    // their own owner.
    i.r->suivant = nullptr;
    a->precedent = nullptr;
    e_libere(&a);
    repere_libere(rep);
}

TEST(Operations, NumberIntoTemplate)
{
    struct Cas {
        const char* modele;
        double valeur;
        const char* attendu;
    };
    // The number found in the template sets the decimals and the text around it is kept. A space
    // inside it asks for one before the last three digits, so 1234567 gives "1234 567". Leading
    // zeros are not reproduced and decimals stop at four. A null or empty template falls back to
    // "S = " with no decimals. In "S = 1 m2" the first number is replaced and the 2 of the unit
    // stays.
    const Cas table[] = {
        {"S = 12 345 m2", 1234567, "S = 1234 567 m2"},
        {"Z=0.00", 12.346, "Z=12.35"},
        {"Alt 123.4 m", 5, "Alt 5.0 m"},
        {"0.000000", 1.5, "1.5000"},
        {nullptr, 12.5, "S = 13"},
        {"", -2.4, "S = -2"},
        {"N 000", 42, "N 42"},
        {"S = 1 m2", 7, "S = 7 m2"},
    };
    for (const Cas& k : table)
        EXPECT_EQ(texte_nombre_formate(k.valeur, k.modele), k.attendu) << (k.modele ? k.modele : "null");
}

TEST(Operations, TubeThinning)
{
    struct Cas {
        const char* nom;
        std::vector<std::vector<double>> pts;
        double dmin, smax, tube;
        int attendu;
    };
    // A limit of 0 switches that criterion off, and the results fit a count of vertices kept. In
    // "short ends" the gaps of 0.2 and 0.1 are under 0.5, which leaves two. In "long span"
    // dropping the middle vertex would make a segment of 2, over the limit of 1.5, so all three
    // stay.
    const Cas table[] = {
        {"nothing asked", {{0, 0}, {1, 0.0001}, {2, 0}, {3, 0}}, 0, 0, 0, 4},
        {"straight", {{0, 0}, {1, 0.0001}, {2, 0}, {3, 0}}, 0, 0, 0.001, 2},
        {"corner", {{0, 0}, {1, 0}, {1, 1}}, 0, 0, 0.001, 3},
        {"short ends", {{0, 0}, {0.2, 0}, {3, 1}, {3.1, 1}}, 0.5, 0, 0, 2},
        {"long span", {{0, 0}, {1, 0}, {2, 0}}, 0, 1.5, 0.001, 3},
        {"one vertex", {{0, 0}}, 0, 0, 0.001, -1},
    };
    for (const Cas& k : table) {
        Rec p("POLYLINE");
        for (const auto& q : k.pts) vertex(p, q[0], q[1]);
        EXPECT_EQ(e_tube(p, k.dmin, k.smax, k.tube, 0, 0), k.attendu) << k.nom;
    }
    Rec l("LINE");
    EXPECT_EQ(e_tube(l, 0, 0, 1, 0, 0), 0);
}

TEST(Operations, OutsideTheTubeAgainstShapely)
{
    // The fixed seed makes the 500 triangles the same for a given library, so the index printed on
    // a failure can be found again.
    std::mt19937 g(3727);
    std::uniform_real_distribution<double> c(-10, 10), f(0.05, 0.95), o(-0.0015, 0.0015);
    std::vector<std::vector<double>> cas;
    std::string lignes;
    for (int i = 0; i < 500; ++i) {
        const double ax = c(g), ay = c(g), cx = c(g), cy = c(g), u = f(g), d = o(g);
        const double l = std::hypot(cx - ax, cy - ay);
        // Point b sits at fraction u along ac, then moves sideways by d along the unit normal
        // (-(cy-ay), cx-ax)/l. With d within 0.0015 of the line and a tolerance of 0.001, the
        // cases gather around the decision limit.
        const double bx = ax + u * (cx - ax) - d * (cy - ay) / l, by = ay + u * (cy - ay) + d * (cx - ax) / l;
        cas.push_back({ax, ay, bx, by, cx, cy});
        lignes += "TRI " + texte(ax) + " " + texte(ay) + " " + texte(bx) + " " + texte(by) + " " + texte(cx) + " " +
                  texte(cy) + "\n";
    }
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    ASSERT_EQ(ref.size(), cas.size() * 3);
    const double tol = 0.001;
    int hors = 0;
    for (size_t i = 0; i < cas.size(); ++i) {
        const double* r = &ref[3 * i];
        // Too near a threshold for the two computations to agree.
        if (std::fabs(r[0] - tol) < 1e-9 || std::fabs(r[1] - 2 * tol) < 1e-9 || std::fabs(r[2] - 2 * tol) < 1e-9)
            continue;
        // The first distance is held to the tolerance and the other two to twice that. Reaching a
        // limit already counts as outside.
        const int attendu = (r[0] >= tol || r[1] >= 2 * tol || r[2] >= 2 * tol) ? 1 : 0;
        const double a[3] = {cas[i][0], cas[i][1], 0}, b[3] = {cas[i][2], cas[i][3], 0}, cc[3] = {cas[i][4], cas[i][5], 0};
        EXPECT_EQ(pt_hors_tube(tol, a, b, cc, 2), attendu) << i;
        hors += attendu;
    }
    // Both answers have to occur often in the sample; otherwise a function returning a constant
    // could pass.
    EXPECT_GT(hors, 50);
    EXPECT_LT(hors, 450);
    // In the vertical plane b' lies 0.0012 from a'c' and a', c' 0.0024
    // from the other sides: off with a tolerance of 0.001, on with 0.003.
    const double a[3] = {0, 0, 10}, b[3] = {5, 0, 15.003}, cc[3] = {10, 0, 20};
    // Seen from above the three points are in line, so the plan test finds nothing. The extra
    // height of 0.003 at b shows up when the last argument is 3.
    EXPECT_EQ(pt_hors_tube(0.001, a, b, cc, 2), 0);
    EXPECT_EQ(pt_hors_tube(0.001, a, b, cc, 3), 1);
    EXPECT_EQ(pt_hors_tube(0.003, a, b, cc, 3), 0);
}

// Counts the records on the global list. Taken before and after a piece of work, the difference
// reveals records left behind.
int records_en_memoire()
{
    int n = 0;
    for (_UENT* r = emem_premier(); r; r = emem_suivant(r)) ++n;
    return n;
}

struct Sommet {
    double x, y, z, bulge;
    int forme, largeur, epaisseur;
    int attendu;  // form + 256 x qualifier after the round trip
};

// Random open polylines with cuts (marks 2 and 3), loops (mark 6 on the
// looping vertex and on the loop's last vertex, which closes it on its
// first)
// nested two deep, and several loops from one vertex.
struct Generateur {
    std::mt19937 rng;
    std::vector<Sommet> sommets;
    // Kept in step with the vertices produced, because the number of pieces expected from the
    // split is 1 + boucles + coupes.
    int boucles = 0, coupes = 0;

    explicit Generateur(unsigned graine) : rng(graine) {}
    double u(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    int n(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

    Sommet point()
    {
        Sommet s{};
        // Draws again until the point is more than 0.01 from the vertices already stored, so that
        // chance neighbours are not taken for the same place. Coincident vertices then come from
        // loops alone.
        for (bool libre = false; !libre;) {
            s.x = u(0, 100);
            s.y = u(0, 100);
            libre = true;
            for (const Sommet& t : sommets) libre = libre && std::hypot(t.x - s.x, t.y - s.y) > 0.01;
        }
        s.z = n(0, 2) ? u(0, 50) : 0;
        s.bulge = n(0, 2) ? u(-0.8, 0.8) : 0;
        // Plain forms only; marks 2, 3 and 6 are set by the callers, which also keep the counters.
        const int formes[4] = {0, 1, 4, 5};
        s.forme = s.attendu = formes[n(0, 3)];
        s.largeur = n(0, 1) * n(1, 90000);
        s.epaisseur = n(0, 1) * n(1, 500);
        return s;
    }

    // places: plain vertices or loop sites; the last one is followed by
    // another vertex of its piece when suivi.
    void suite(int places, int profondeur, bool suivi)
    {
        for (int i = 0; i < places; ++i) {
            Sommet s = point();
            // Loops open at depths 0 and 1, which bounds the recursion.
            if (profondeur < 2 && n(0, 3) == 0) {
                // One copy of s marked 6 goes in front of each loop, and s itself is stored after
                // the last one. Two loops give s(6), loop, s(6), loop, s.
                for (int k = n(1, 2); k > 0; --k) {
                    Sommet o = s;
                    o.forme = o.attendu = 6;
                    sommets.push_back(o);
                    boucle(profondeur + 1);
                }
            }
            // A cut needs a vertex after it, so the last place is eligible only when the caller
            // appends another. After rejoining the mark returns with qualifier 1, so form 2 is
            // expected as 258.
            if ((i + 1 < places || suivi) && n(0, 4) == 0) {
                s.forme = n(2, 3);
                s.attendu = s.forme + 256;
                ++coupes;
            }
            sommets.push_back(s);
        }
    }

    void boucle(int profondeur)
    {
        ++boucles;
        // An index and not a reference, since the vector may reallocate while the loop grows.
        const size_t debut = sommets.size();
        suite(n(3, 5), profondeur, true);
        Sommet fin = point();
        // The closing vertex takes just x and y from the loop's first vertex. Height, bulge and
        // widths stay its own, which lets the round trip show that they are not mixed up.
        fin.x = sommets[debut].x;
        fin.y = sommets[debut].y;
        fin.forme = fin.attendu = 6;
        sommets.push_back(fin);
    }
};

std::string lignes_de(_UENT* poly)
{
    std::string t;
    // Stops at the first record that is not a vertex, normally the SEQEND. Each vertex gives x, y
    // and the sweep 4 atan(bulge), with an absent bulge read as 0.
    for (_UENT* x = poly->suivant; x && x->genre == 2 && x->type == T_VERTEX; x = x->suivant) {
        const std::vector<double> p = lpt(x, 10);
        t += " " + texte(p[0]) + " " + texte(p[1]) + " " + texte(4 * std::atan(lit(x, 42) == _RVIDE ? 0 : lit(x, 42)));
    }
    return t;
}

TEST(Operations, SplitAtMarksAndJoinBack)
{
    const int avant = records_en_memoire();
    std::string lignes;
    std::vector<std::vector<int>> genres;
    int essais = 0, avec_boucles = 0;
    // Tries seeds until 60 polylines have at least one loop or cut; unmarked ones would not be
    // split and are skipped.
    for (unsigned graine = 1; essais < 60; ++graine) {
        Generateur g(graine);
        g.suite(g.n(3, 12), 0, false);
        if (g.boucles + g.coupes == 0) continue;
        ++essais;
        avec_boucles += g.boucles > 0;
        _UENT* poly = e_alloc(1, nullptr);
        type(poly, "POLYLINE");
        std::string origine;
        for (const Sommet& s : g.sommets) {
            _UENT* v = vertex(poly, s.x, s.y, s.z, s.bulge);
            v->v.forme = static_cast<uint8_t>(s.forme);
            v->v.largeur = s.largeur;
            v->v.epaisseur = s.epaisseur;
            origine += " " + texte(s.x) + " " + texte(s.y) + " " + texte(4 * std::atan(s.bulge));
        }
        std::vector<_UENT*> pieces;
        const int nb = e_poly_decoupe(poly, pieces);
        ASSERT_EQ(nb, 1 + g.boucles + g.coupes) << graine;
        ASSERT_EQ(pieces.size(), static_cast<size_t>(nb));
        // The original record stays in use as the first piece, so pointers to it remain valid
        // through the split and the join.
        EXPECT_EQ(pieces[0], poly);
        EXPECT_EQ(poly->genre_source, 0);
        std::vector<int> gs;
        lignes += "PIECES" + origine;
        for (_UENT* q : pieces) {
            lignes += " ;" + lignes_de(q);
            gs.push_back(q->genre_source);
            // Every piece is a complete polyline: its proprio is a SEQEND that leads back to the
            // piece.
            EXPECT_EQ(e_principal(q->proprio), q);
            EXPECT_EQ(q->proprio->type, T_SEQEND);
            if (q != poly) {
                EXPECT_EQ(q->source[1], -1);
                EXPECT_NE(q->numero, 0);
            }
        }
        lignes += "\n";
        genres.push_back(gs);

        EXPECT_EQ(e_poly_recolle(pieces), 0);
        ASSERT_EQ(pieces.size(), 1u) << graine;
        EXPECT_EQ(pieces[0], poly);
        size_t i = 0;
        _UENT* x = poly->suivant;
        for (; x && x->genre == 2 && x->type == T_VERTEX; x = x->suivant, ++i) {
            ASSERT_LT(i, g.sommets.size()) << graine;
            const Sommet& s = g.sommets[i];
            const std::vector<double> p = lpt(x, 10);
            // Compared exactly: splitting and joining may move vertices between records but must
            // not recompute their coordinates.
            EXPECT_EQ(p, (std::vector<double>{s.x, s.y, s.z})) << graine << " vertex " << i;
            EXPECT_EQ(lit(x, 42) == _RVIDE ? 0 : lit(x, 42), s.bulge) << graine << " vertex " << i;
            EXPECT_EQ(x->v.forme + 256 * x->v.qualificatif, s.attendu) << graine << " vertex " << i;
            EXPECT_EQ(x->v.largeur, s.largeur);
            EXPECT_EQ(x->v.epaisseur, s.epaisseur);
            EXPECT_EQ(x->proprio, poly);
        }
        // The assertion inside the loop catches surplus vertices; this one catches missing ones.
        EXPECT_EQ(i, g.sommets.size()) << graine;
        ASSERT_TRUE(x && x->type == T_SEQEND);
        EXPECT_EQ(poly->proprio, x);
        e_libere(&poly);
        // Releasing the rejoined polyline must bring the count back to the start, so headers and
        // end records of the absorbed pieces may not linger.
        EXPECT_EQ(records_en_memoire(), avant) << graine;
    }
    EXPECT_GT(avec_boucles, 15);

    // shapely: every piece lies on the polyline, the pieces do not
    // overlap, only loops are closed, and the cut and connecting segments
    // are gone.
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    // The reference holds three numbers per piece (on the line, closed, length), then two per
    // polyline: the length of the union and that of the original. Three pieces thus take 11
    // numbers.
    size_t k = 0;
    for (const std::vector<int>& gs : genres) {
        double somme = 0;
        for (int genre : gs) {
            ASSERT_LT(k + 2, ref.size());
            EXPECT_EQ(ref[k], 1);
            if (ref[k + 1] == 1) {
                EXPECT_EQ(genre, 6);
            }
            somme += ref[k + 2];
            k += 3;
        }
        // Equal sum and union mean no overlap. The sum must also stay below the original length,
        // because the cut and connecting segments were removed.
        EXPECT_NEAR(ref[k], somme, 1e-6 * somme);
        EXPECT_LT(somme, ref[k + 1]);
        k += 2;
    }
    EXPECT_EQ(k, ref.size());
}

TEST(Operations, SplitEdgeCases)
{
    // No marks: the polyline alone.
    Rec p("POLYLINE");
    vertex(p, 0, 0);
    vertex(p, 10, 0);
    vertex(p, 10, 10);
    // The two null entries must disappear: the split replaces the contents of the vector and does
    // not append.
    std::vector<_UENT*> pieces{nullptr, nullptr};
    EXPECT_EQ(e_poly_decoupe(p, pieces), 1);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], p.r);
    // Not a polyline: the record alone.
    Rec t("TEXT");
    EXPECT_EQ(e_poly_decoupe(t, pieces), 1);
    EXPECT_EQ(pieces, std::vector<_UENT*>{t.r});
    EXPECT_EQ(e_poly_recolle(pieces), 1);
    // Two originals that do not come from a split are not merged, and both stay in the vector.
    pieces = {t.r, p.r};
    EXPECT_EQ(e_poly_recolle(pieces), 0);
    EXPECT_EQ(pieces.size(), 2u);

    // An open loop (its last vertex away from its first) comes back
    // closed on its first vertex, then returns to the looping vertex.
    Rec q("POLYLINE");
    vertex(q, 0, 0)->v.forme = 6;
    vertex(q, 5, 0);
    vertex(q, 5, 5);
    vertex(q, 0, 5);
    vertex(q, 0.0003, 0);
    vertex(q, -5, 0);
    EXPECT_EQ(e_poly_decoupe(q, pieces), 2);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1]->genre_source, 6);
    // The vertex at 0.0003 is close enough to (0,0) to count as the return to it. It ends the loop
    // and takes its place in the remaining polyline, leaving the loop three vertices.
    EXPECT_EQ(lignes_de(pieces[1]), " 5 0 0 5 5 0 0 5 0");
    EXPECT_EQ(lignes_de(q), " 3e-04 0 0 -5 0 0");
    EXPECT_EQ(q.r->suivant->source[1], -2);
    EXPECT_EQ(e_poly_recolle(pieces), 0);
    // Seven vertices come back from six: (5,0) is repeated to close the loop, and both visits to
    // the looping vertex now use 0.0003. Mark 6 sits on the looping vertex and on the added
    // closing one.
    EXPECT_EQ(lignes_de(q), " 3e-04 0 0 5 0 0 5 5 0 0 5 0 5 0 0 3e-04 0 0 -5 0 0");
    std::vector<int> formes;
    for (_UENT* x = q.r->suivant; x->type == T_VERTEX; x = x->suivant) formes.push_back(x->v.forme);
    EXPECT_EQ(formes, (std::vector<int>{6, 0, 0, 0, 6, 0, 0}));

    // A piece of another kind starting within TOL of its vertex replaces it.
    Rec r("POLYLINE");
    _UENT* a = vertex(r, 0, 0);
    vertex(r, 1, 0);
    e_complete(r);
    _UENT* s = e_copie(nullptr, r, 3);
    vertex(s, 1.0004, 0);
    vertex(s, 2, 0);
    e_complete(s);
    s->genre_source = 1;
    // The link that a split would leave is set by hand: source[0] holds the address of the vertex
    // where the piece attaches, here (1,0), and source[1] is -1.
    s->source[0] = static_cast<int64_t>(reinterpret_cast<intptr_t>(a->suivant));
    s->source[1] = -1;
    pieces = {r.r, s};
    EXPECT_EQ(e_poly_recolle(pieces), 0);
    EXPECT_EQ(pieces.size(), 1u);
    // (1.0004,0) stands in for (1,0), so no tiny segment of 0.0004 appears. Just r is released
    // afterwards, so the join has to take over what s held.
    EXPECT_EQ(lignes_de(r), " 0 0 0 1.0004 0 0 2 0 0");
}

}  // namespace
