// Offsets of entity records against python3-shapely: lines, arcs, open
// and closed polylines of lines and arcs (parallel_offset and buffer with
// mitred or round joins), loop removal and its look-ahead, slope offsets,
// faces; the nearest-point helpers of polyline records.
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Decalage.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Chords of the oracle's arcs: 16384 a turn; the offset of a chord strays
// from the arc's by |d| x its half angle near a join.
constexpr double kDensite = 16384;

struct Rec {
    _UENT* r;
    explicit Rec(const char* nom) : r(e_alloc(1, nullptr)) { type(r, nom); }
    Rec() : r(nullptr) {}
    ~Rec() { e_libere(&r); }
    operator _UENT*() const { return r; }
};

struct V {
    double x, y, b = 0, z = 0;
};

_UENT* polyligne(const std::vector<V>& vs, bool ferme)
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    for (const V& s : vs) {
        _UENT* v = e_ajoute(2, m);
        type(v, "VERTEX");
        const double p[3] = {s.x, s.y, s.z};
        e_write(v, 10, p);
        v->v.renflement = s.b;
    }
    if (ferme) m->e.c70[0] = 1;
    return m;
}

std::vector<V> sommets(_UENT* m)
{
    std::vector<V> r;
    for (_UENT* v = ent_poly_premier_vertex(m); v && v->type == T_VERTEX; v = v->suivant)
        r.push_back({v->v.pt[0], v->v.pt[1], v->v.renflement, v->v.pt[2]});
    return r;
}

std::string fig(const std::vector<V>& vs, bool ferme)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << (ferme ? "C" : "O");
    for (const V& v : vs) s << ' ' << v.x << ' ' << v.y << ' ' << v.b;
    return s.str();
}

// A random x-monotone walk of lines and arcs: headings within 70 degrees
// of +x, so every turn stays under 140 degrees (mitres within 3 x the
// offset). Arcs of 30 to 60 degrees are tangent to their neighbours: where
// an arc's offset leaves a gap at a corner, the carriers' crossing (the
// arc's circle) is the join, where GEOS extends the arc's last chord.
std::vector<V> marche(std::mt19937& g, int n, bool arcs)
{
    std::uniform_real_distribution<double> cap(-0.7, 0.7), longueur(5, 15), bal(0.52, 1.05), u(0, 1);
    std::vector<V> r;
    double x = 0, y = 0, h = cap(g);
    bool arc_avant = false;
    for (int i = 0; i < n; ++i) {
        const double l = longueur(g);
        const bool arc = arcs && u(g) < 0.4;
        double b = 0, corde = h;
        if (arc) {
            const double s = (h > 0 ? -1 : 1) * bal(g);
            b = std::tan(s / 4);
            corde = h + s / 2;
            h += s;
        } else if (!arc_avant && i > 0) {
            h = corde = cap(g);
        }
        arc_avant = arc;
        r.push_back({x, y, b});
        x += l * std::cos(corde);
        y += l * std::sin(corde);
    }
    r.push_back({x, y});
    return r;
}

// Each request's distance within its bound, each result simple.
void verifie(const std::string& lignes, const std::vector<double>& bornes)
{
    const std::vector<double> ref = nombres(oracle("decale_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 2 * bornes.size());
    for (size_t i = 0; i < bornes.size(); ++i) {
        EXPECT_LT(ref[2 * i], bornes[i]) << i;
        EXPECT_EQ(ref[2 * i + 1], 1) << i;
    }
}

TEST(Decalage, NearestPointHelpers)
{
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    double p[3] = {5, -1, 0}, v[3], f[3];
    EXPECT_EQ(pt_proj_segment(f, v, a, b, p), 1);
    EXPECT_NEAR(v[0], 5, 1e-12);
    EXPECT_NEAR(v[1], 1, 1e-12);  // right of the segment
    EXPECT_NEAR(v[2], 10, 1e-12);
    double q[3] = {10.001, 0, 0};
    EXPECT_EQ(pt_proj_segment(nullptr, v, a, b, q), 0);

    _UENT* m = polyligne({{0, 0}, {10, 0}, {10, 10}}, false);
    const double coin[3] = {10, 0, 0};
    double t = -1, o = -1, depuis = -1;
    _UENT* s = ent_pt_proche(m, coin, 0, f, &t, &o, &depuis, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->v.pt[1], 0);
    EXPECT_EQ(s->v.pt[0], 10);  // the vertex starting the second segment
    EXPECT_NEAR(depuis, 10, 1e-9);
    const double loin[3] = {5, 300, 0};
    EXPECT_EQ(ent_pt_proche(m, loin, 200, f, &t, &o, &depuis, 0), nullptr);
    e_libere(&m);
}

TEST(Decalage, SimpleTypes)
{
    // A LINE with a point on its left: 1 to the left; a negative mode
    // takes the point's distance.
    Rec l("LINE");
    pt(l, 10, 0, 0);
    pt(l, 11, 10, 0);
    Rec r;
    const double gauche[3] = {3, 4, 0};
    EXPECT_EQ(poly_decale(&r.r, l, gauche, 1, 0, 0, 50), 2);
    EXPECT_NEAR(lpt(r, 10)[0], 0, 1e-12);
    EXPECT_NEAR(lpt(r, 10)[1], 1, 1e-12);
    EXPECT_NEAR(lpt(r, 11)[0], 10, 1e-12);
    EXPECT_NEAR(lpt(r, 11)[1], 1, 1e-12);
    EXPECT_EQ(poly_decale(&r.r, l, gauche, 1, 0, -1, 50), 2);
    EXPECT_NEAR(lpt(r, 10)[1], 4, 1e-12);
    EXPECT_EQ(poly_decale(&r.r, l, nullptr, 2, 0, 0, 50), 2);  // right without a point
    EXPECT_NEAR(lpt(r, 11)[1], -2, 1e-12);

    // An ARC of radius 2 offset by -3: radius 1, answered -2.
    Rec a("ARC");
    pt(a, 10, 5, 5);
    reel(a, 40, 2);
    reel(a, 50, 0);
    reel(a, 51, kPi / 2);
    EXPECT_EQ(poly_decale(&r.r, a, nullptr, -3, 0, 0, 50), -2);
    double rayon;
    std::memcpy(&rayon, e_read(r, 40), sizeof rayon);
    EXPECT_DOUBLE_EQ(rayon, 1);
    const double dedans[3] = {5.5, 5.5, 0};  // inside: the radius shrinks
    EXPECT_EQ(poly_decale(&r.r, a, dedans, 0.5, 0, 0, 50), 2);
    std::memcpy(&rayon, e_read(r, 40), sizeof rayon);
    EXPECT_DOUBLE_EQ(rayon, 1.5);

    Rec p("POINT");
    pt(p, 10, 1, 1);
    const double vers[3] = {1, 5, 0};
    EXPECT_EQ(poly_decale(&r.r, p, vers, 2, 0, 0, 50), 1);
    EXPECT_NEAR(lpt(r, 10)[1], 3, 1e-12);

    Rec t("TEXT");
    EXPECT_EQ(poly_decale(&r.r, t, nullptr, 1, 0, 0, 50), 0);
    EXPECT_EQ(poly_decale(nullptr, l, nullptr, 1, 0, 0, 50), 0);
    _UENT* seul = polyligne({{0, 0}}, false);
    _UENT* vide = nullptr;
    EXPECT_EQ(poly_decale(&vide, seul, nullptr, 1, 0, 0, 50), 0);
    e_libere(&seul);
    e_libere(&vide);
}

// A 3DFACE square and triangle: corners on the bisectors, the result the
// mitred buffer of shapely.
TEST(Decalage, FaceBisectors)
{
    struct Cas {
        std::vector<V> coins;  // the fourth repeats the third for a triangle
        const double* point;
        double d;
    };
    const double dehors[3] = {50, 50, 0}, dedans[3] = {1, 1, 0};
    const Cas cas[] = {
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, dehors, 1},
        {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, dehors, 1},
        {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, dedans, 0.5},
        {{{0, 0}, {6, 0}, {0, 6}, {0, 6}}, dehors, 0.5},
    };
    std::string lignes;
    std::vector<std::vector<V>> faits;
    for (const Cas& c : cas) {
        Rec f("3DFACE");
        for (int i = 0; i < 4; ++i) pt(f, 10 + i, c.coins[i].x, c.coins[i].y);
        Rec r;
        EXPECT_EQ(poly_decale(&r.r, f, c.point, c.d, 0, 0, 50), 12);  // four slots, a repeated one too
        std::vector<V> res, src;
        for (int i = 0; i < 4; ++i) {
            const auto q = lpt(r, 10 + i);
            if (i == 0 || q[0] != res.back().x || q[1] != res.back().y) res.push_back({q[0], q[1]});
        }
        for (const V& v : c.coins)
            if (src.empty() || v.x != src.back().x || v.y != src.back().y) src.push_back(v);
        const bool grandit = c.point == dehors;
        lignes += "BORD " + texte(grandit ? c.d : -c.d) + " 2 " + fig(src, true) + " ; " + fig(res, true) + "\n";
    }
    const std::vector<double> ref = nombres(oracle("decale_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 2 * std::size(cas));
    for (size_t i = 0; i < std::size(cas); ++i) EXPECT_LT(ref[2 * i], 1e-9) << i;
}

// Open walks of lines and arcs against shapely's mitred parallel_offset.
TEST(Decalage, OpenPolylinesAgainstShapely)
{
    std::mt19937 g(4302);
    std::string lignes;
    std::vector<double> bornes;
    for (int k = 0; k < 40; ++k) {
        const bool arcs = k % 2 == 1;
        const std::vector<V> src = marche(g, 3 + k % 9, arcs);
        const double d = (k % 4 < 2 ? 1 : -1) * (0.5 + 0.05 * k);
        _UENT* m = polyligne(src, false);
        _UENT* r = nullptr;
        const int n = poly_decale(&r, m, nullptr, d, 0, 0, 50);
        EXPECT_GE(n, static_cast<int>(src.size())) << k;
        EXPECT_EQ(r->e.c70[0] & 1, 0);
        lignes += "ECART " + texte(d) + " " + fig(src, false) + " ; " + fig(sommets(r), false) + "\n";
        // GEOS simplifies its input within |d| / 100 before offsetting: on
        // the concave side of the densified arcs that leaves up to |d| / 1000.
        bornes.push_back(1e-6 + (arcs ? 4 * std::fabs(d) * kPi / kDensite + 1e-3 * std::fabs(d) : 0));
        e_libere(&m);
        e_libere(&r);
    }
    verifie(lignes, bornes);
}

// Closed star-shaped rings, run either way, and a stadium of tangent
// arcs, against the boundary of shapely's mitred buffer; loops cut away
// with look-ahead 50.
TEST(Decalage, ClosedPolylinesAgainstBuffer)
{
    std::mt19937 g(4303);
    std::uniform_real_distribution<double> rayon(25, 35), u(0, 1);
    std::string lignes;
    std::vector<double> bornes;
    for (int k = 0; k < 30; ++k) {
        const int n = 8 + k % 7;
        std::vector<V> src;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * (i + 0.3 * u(g)) / n, R = rayon(g);
            src.push_back({R * std::cos(a), R * std::sin(a)});
        }
        const bool horaire = k % 2 == 1;
        if (horaire) {
            std::vector<V> inv;
            for (int i = n - 1; i >= 0; --i) inv.push_back({src[i].x, src[i].y, -src[(i + n - 1) % n].b});
            src = inv;
        }
        src.push_back(src.front());
        const double d = (k % 4 < 2 ? 1.5 : -2.5);
        _UENT* m = polyligne(src, false);
        _UENT* r = nullptr;
        ASSERT_GE(poly_decale(&r, m, nullptr, d, 0, 0, 50), 4) << k;
        EXPECT_EQ(r->e.c70[0] & 1, 1);
        // Right of travel: outside of a counter-clockwise ring.
        const double tampon = horaire ? -d : d;
        src.back().b = 0;
        lignes += "BORD " + texte(tampon) + " 2 " + fig(src, true) + " ; " + fig(sommets(r), true) + "\n";
        bornes.push_back(1e-6);
        e_libere(&m);
        e_libere(&r);
    }
    const double b = std::tan(kPi / 4);
    const std::vector<V> stade = {{0, 0}, {20, 0, b}, {20, 10}, {0, 10, b}, {0, 0}};
    for (double d : {2.0, -3.0}) {
        _UENT* m = polyligne(stade, false);
        _UENT* r = nullptr;
        ASSERT_EQ(poly_decale(&r, m, nullptr, d, 0, 0, 50), 5);
        lignes += "BORD " + texte(d) + " 2 " + fig(stade, true) + " ; " + fig(sommets(r), true) + "\n";
        bornes.push_back(1e-6 + 4 * std::fabs(d) * kPi / kDensite);
        e_libere(&m);
        e_libere(&r);
    }
    verifie(lignes, bornes);
}

// The edge table of polylines: the rectangle grown from a point outside,
// close vertices merged, a small arc becoming a line, the loops of narrow
// tabs cut with look-aheads 50 and 3 and kept with 0.
TEST(Decalage, PolylineEdgesAndLookAhead)
{
    const double dehors[3] = {-5, -5, 0};
    _UENT* rect = polyligne({{0, 0}, {10, 0}, {10, 6}, {0, 6}}, true);
    _UENT* r = nullptr;
    EXPECT_EQ(poly_decale(&r, rect, dehors, 1, 0, 0, 50), 5);
    const std::vector<V> s = sommets(r);
    ASSERT_EQ(s.size(), 5u);
    for (const V& v : s) {
        const bool coin = (v.x == -1 || v.x == 11) && (v.y == -1 || v.y == 7);
        EXPECT_TRUE(coin) << v.x << ' ' << v.y;
    }
    EXPECT_EQ(r->e.c70[0] & 1, 1);

    // Two vertices 0.0001 apart with TOL 0.0005: one.
    _UENT* proches = polyligne({{0, 0}, {5, 0}, {5.0001, 0}, {10, 0}}, false);
    EXPECT_EQ(poly_decale(&r, proches, nullptr, 1, 0, 0, 50), 3);
    e_libere(&proches);

    // An arc whose offset radius falls under 5 x TOL: a line.
    // (a half circle of radius 1 turning left, offset 0.999 to its left).
    _UENT* arc = polyligne({{0, 0, std::tan(kPi / 4)}, {2, 0}}, false);
    EXPECT_EQ(poly_decale(&r, arc, nullptr, -0.999, 0, 0, 50), 2);
    EXPECT_EQ(sommets(r)[0].b, 0);
    EXPECT_EQ(poly_decale(&r, arc, nullptr, -0.99, 0, 0, 50), 2);
    EXPECT_NE(sommets(r)[0].b, 0);
    e_libere(&arc);

    // A tab of width 1 shrunk by 1: its sides' offsets run past each
    // other and make a loop; a tab with a zigzag top, loops of more
    // segments.
    const std::vector<V> tab = {{0, 0}, {20, 0}, {20, 10}, {10.5, 10}, {10.5, 12}, {9.5, 12}, {9.5, 10}, {0, 10}, {0, 0}};
    const std::vector<V> zigzag = {{0, 0},      {20, 0},    {20, 10}, {10.5, 10}, {10.5, 14}, {10.2, 14.5},
                                   {10, 14},    {9.8, 14.5}, {9.5, 14}, {9.5, 10},   {0, 10},    {0, 0}};
    std::string lignes;
    for (const auto* f : {&tab, &zigzag})
        for (int regard : {50, 3, 0}) {
            _UENT* m = polyligne(*f, false);
            EXPECT_GE(poly_decale(&r, m, nullptr, -1, 0, 0, regard), 5) << regard;
            lignes += "BORD -1 2 " + fig(*f, true) + " ; " + fig(sommets(r), true) + "\n";
                e_libere(&m);
        }
    const std::vector<double> ref = nombres(oracle("decale_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 12u);
    for (int i : {0, 1, 3, 4}) {
        EXPECT_LT(ref[2 * i], 1e-9) << i;
        EXPECT_EQ(ref[2 * i + 1], 1) << i;  // loop removed
    }
    EXPECT_EQ(ref[5], 0);  // kept without look-ahead
    EXPECT_EQ(ref[11], 0);
    e_libere(&rect);
    e_libere(&r);
}

// Rounded corners: on convex turns the bridging arcs equal shapely's round
// joins.
TEST(Decalage, RoundedCorners)
{
    std::string lignes;
    const std::vector<V> carre = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const std::vector<V> hexagone = {{0, 0}, {10, -3}, {20, 0}, {20, 10}, {10, 13}, {0, 10}, {0, 0}};
    for (const auto* f : {&carre, &hexagone}) {
        _UENT* m = polyligne(*f, false);
        _UENT* r = nullptr;
        ASSERT_GE(poly_decale(&r, m, nullptr, 2, 0, 0x100, 50), 5);
        lignes += "BORD 2 1 " + fig(*f, true) + " ; " + fig(sommets(r), true) + "\n";
        e_libere(&m);
        e_libere(&r);
    }
    const std::vector<double> ref = nombres(oracle("decale_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 4u);
    // shapely's round join: 4096 chords a quarter, within 2 x (1 - cos(pi / 16384)).
    EXPECT_LT(ref[0], 1e-6);
    EXPECT_LT(ref[2], 1e-6);
}

// Slope offsets: the line where the plane through a ramp, falling at the
// given slope, reaches the target height; a vertex put where the ramp
// crosses it, marked.
TEST(Decalage, SlopeOffset)
{
    _UENT* m = polyligne({{0, 0, 0, 10}, {10, 0, 0, 6}}, false);
    _UENT* r = nullptr;
    const double s = -1, h = 5;
    ASSERT_EQ(poly_decale(&r, m, nullptr, h, s, 4, 50), 2);
    const std::vector<V> o = sommets(r);
    // The plane z = 10 + b x + c y holds the ramp (b = -0.4) and falls at
    // |s| at most: c = sqrt(s^2 - b^2); it reaches h at y = (h - 10 - b x) / c.
    const double bb = -0.4, c = std::sqrt(s * s - bb * bb);
    for (const V& v : o) {
        EXPECT_NEAR(v.y, -(10 + bb * v.x - h) / c, 1e-9) << v.x;
        EXPECT_EQ(v.z, h);
    }
    e_libere(&m);

    // A ramp from 10 down to 0 crossing 5: a vertex at the crossing, offset
    // 0 there, marked with the two marker bytes.
    m = polyligne({{0, 0, 0, 10}, {10, 0, 0, 0}}, false);
    ASSERT_EQ(poly_decale(&r, m, nullptr, h, s, 4, 50), 3);
    _UENT* x = ent_poly_premier_vertex(r)->suivant;
    EXPECT_NEAR(x->v.pt[0], 5, 1e-9);
    EXPECT_NEAR(x->v.pt[1], 0, 1e-9);
    EXPECT_EQ(x->v.forme, 2);
    EXPECT_EQ(x->v.qualificatif, 1);
    e_libere(&m);
    e_libere(&r);
}

}  // namespace

namespace {

// Break marks: mode 2 offsets the parts apart and joins them back at the
// mark (the segment between left out); mode 3 offsets only the part
// nearest the point.
TEST(Decalage, PartsBetweenBreakMarks)
{
    const std::vector<V> src = {{0, 0}, {10, 0}, {10, 5}, {20, 5, 0}};
    auto poly = [&] {
        _UENT* m = polyligne(src, false);
        ent_poly_premier_vertex(m)->suivant->v.forme = 2;
        return m;
    };
    _UENT* m = poly();
    _UENT* r = nullptr;
    ASSERT_EQ(poly_decale(&r, m, nullptr, 1, 0, 2, 50), 4);
    const std::vector<V> o = sommets(r);
    _UENT* marque = ent_poly_premier_vertex(r)->suivant;
    EXPECT_EQ(marque->v.forme, 2);
    EXPECT_EQ(marque->v.qualificatif, 1);
    const std::vector<V> un = {src[0], src[1]}, deux = {src[2], src[3]};
    std::string lignes = "ECART 1 " + fig(un, false) + " ; " + fig({o[0], o[1]}, false) + "\n" + "ECART 1 " +
                         fig(deux, false) + " ; " + fig({o[2], o[3]}, false) + "\n";
    e_libere(&m);
    m = poly();
    const double pres[3] = {19, 6, 0};
    ASSERT_EQ(poly_decale(&r, m, pres, 1, 0, 3, 50), 2);
    lignes += "ECART -1 " + fig(deux, false) + " ; " + fig(sommets(r), false) + "\n";
    const std::vector<double> ref = nombres(oracle("decale_oracle.py", lignes));
    ASSERT_EQ(ref.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_LT(ref[2 * i], 1e-9) << i;
    e_libere(&m);
    e_libere(&r);
}

}  // namespace

namespace {

// A sharp outer corner: mitred while the join lies within 8 x the offset
// of the vertex (turn of 157 degrees: 5 x), bevelled beyond (170: 11.5 x).
TEST(Decalage, MitreLimit)
{
    const struct {
        double tour;
        int sommets;
    } cas[] = {{157, 3}, {170, 4}, {90, 3}};
    for (const auto& c : cas) {
        const double a = c.tour * kPi / 180;
        _UENT* m = polyligne({{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}}, false);
        _UENT* r = nullptr;
        EXPECT_EQ(poly_decale(&r, m, nullptr, 1, 0, 0, 50), c.sommets) << c.tour;
        if (c.sommets == 3) {
            // The mitre: on the bisector, at 1 / cos(half the turn).
            const V j = sommets(r)[1];
            EXPECT_NEAR(std::hypot(j.x - 10, j.y), 1 / std::cos(a / 2), 1e-9) << c.tour;
        }
        e_libere(&m);
        e_libere(&r);
    }
}

}  // namespace
