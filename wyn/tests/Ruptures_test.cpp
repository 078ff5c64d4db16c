// Break lines forced into the mesh: against CGAL's
// Constrained_Delaunay_triangulation_2 given the same segments (and the
// points the insertion mode added); a line along an edge, a line over
// three convex faces; the faces touching a break line; LPENTE on hand-made
// quads; the circle through three points.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/terrain/Maillage.h"
#include "wyn/terrain/MaillageInterne.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/vectorbase/Couches.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

class Ruptures : public BaseDeTest {
protected:
    Couche* source = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    }
};

double distanceSegment(double px, double py, const Ipt& a, const Ipt& b, double* t = nullptr)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
    double u = l2 == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / l2;
    u = std::clamp(u, 0.0, 1.0);
    if (t) *t = u;
    return std::hypot(px - a.x - u * dx, py - a.y - u * dy);
}

bool secoupent(const Ipt& p, const Ipt& q, const Ipt& r, const Ipt& s)
{
    auto o = [](const Ipt& a, const Ipt& b, const Ipt& c) {
        const int64_t v = (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
        return (v > 0) - (v < 0);
    };
    return o(p, q, r) * o(p, q, s) <= 0 && o(r, s, p) * o(r, s, q) <= 0;
}

// Random clouds with random break lines that neither cross nor pass near
// another point; a quarter of them wall feet (both ends doubled). Every
// line used, the faces those of CGAL's constrained triangulation, every
// line a chain of break-line edges along it (with the wall-foot bits for
// the wall feet), every point the mesh added on its line at the height
// interpolated there.
TEST_F(Ruptures, AgainstCgalsConstrainedTriangulation)
{
    for (const uint64_t graine : {11u, 12u, 13u}) {
        SCOPED_TRACE(testing::Message() << "graine " << graine);
        vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
        std::mt19937_64 alea(graine);
        std::vector<Ipt> pts;
        for (int i = 0; i < 1500; ++i)
            pts.push_back({int32_t(alea() % 10000000), int32_t(alea() % 10000000), int32_t(1000000 + alea() % 500000)});
        std::vector<std::array<Ipt, 2>> lignes;
        std::vector<bool> pieds;
        for (int essai = 0; essai < 4000 && lignes.size() < 80; ++essai) {
            const Ipt a = pts[alea() % pts.size()];
            Ipt b = pts[alea() % pts.size()];
            const double l = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            if (l == 0 || l > 3000000) continue;
            bool libre = true;
            for (const auto& m : lignes) libre = libre && !secoupent(a, b, m[0], m[1]);
            for (const Ipt& p : pts)
                libre = libre && (terrain::meme_plan(p, a) || terrain::meme_plan(p, b) || distanceSegment(p.x, p.y, a, b) > 50);
            if (!libre) continue;
            lignes.push_back({a, b});
            pieds.push_back(lignes.size() % 4 == 0);
        }
        ASSERT_GT(lignes.size(), 40u);
        for (const Ipt& p : pts) point(source, p.x, p.y, p.z);
        for (size_t i = 0; i < lignes.size(); ++i) {
            const auto& m = lignes[i];
            const int32_t dz = pieds[i] ? 20000 : 0;
            ligne(source, m[0].x, m[0].y, m[0].z + dz, m[1].x, m[1].y, m[1].z + dz);
            if (pieds[i]) {
                point(source, m[0].x, m[0].y, m[0].z + dz);
                point(source, m[1].x, m[1].y, m[1].z + dz);
            }
        }
        Couche* faces = terrain::maille_calcule(source, "FORME", -1, 0, 1, 1000, 0, 0, 0, 0);
        ASSERT_NE(faces, nullptr);
        auto* rejets = reinterpret_cast<Couche*>(vc_cherche("#REJETS", 'Q', source->projet));
        EXPECT_EQ(terrain::lignes_restantes(rejets), 0);
        verifie_faces(faces);
        const Verdict v = compare_delaunay(faces, 'C');
        EXPECT_EQ(v.n("INEXPLIQUE"), 0) << v.brut;
        // The chains.
        std::set<std::pair<int32_t, int32_t>> sources;
        for (const Ipt& p : pts) sources.insert({p.x, p.y});
        std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<Ipt, bool>>> suivants;
        std::map<std::pair<int32_t, int32_t>, Ipt> sommets;
        for (Vecteur* f : faces_de(faces))
            for (int k = 0; k < 3; ++k) {
                const Ipt a = terrain::sommet(f, k), b = terrain::sommet(f, terrain::suiv(k));
                sommets[{a.x, a.y}] = a;
                if (terrain::est_rupture(f, k))
                    suivants[{a.x, a.y}].push_back({b, ((terrain::drapeaux(f) >> (k + 3)) & 1) != 0});
            }
        int ajoutes = 0;
        double ecartMax = 0;
        for (size_t i = 0; i < lignes.size(); ++i) {
            const auto& m = lignes[i];
            // From the start, along the break-line edges within 1 unit of
            // the line, to the end.
            Ipt c = m[0];
            std::set<std::pair<int32_t, int32_t>> vus;
            bool arrive = false;
            while (vus.insert({c.x, c.y}).second) {
                if (terrain::meme_plan(c, m[1])) {
                    arrive = true;
                    break;
                }
                bool avance = false;
                for (const auto& [n, pied] : suivants[{c.x, c.y}]) {
                    double t0 = 0, t1 = 0;
                    if (vus.count({n.x, n.y}) || distanceSegment(n.x, n.y, m[0], m[1], &t1) > 3.0) continue;
                    ecartMax = std::max(ecartMax, distanceSegment(n.x, n.y, m[0], m[1]));
                    distanceSegment(c.x, c.y, m[0], m[1], &t0);
                    if (t1 <= t0) continue;
                    EXPECT_EQ(pied, bool(pieds[i])) << "ligne " << i;
                    c = n;
                    avance = true;
                    break;
                }
                if (!avance) break;
                if (!sources.count({c.x, c.y}) && !terrain::meme_plan(c, m[1])) {
                    ++ajoutes;
                    const bool parY = std::llabs(int64_t(m[1].x) - m[0].x) <= std::llabs(int64_t(m[1].y) - m[0].y);
                    const double u = parY ? double(c.y - m[0].y) / (m[1].y - m[0].y) : double(c.x - m[0].x) / (m[1].x - m[0].x);
                    // Wall feet were lowered onto the lower heights first.
                    EXPECT_NEAR(c.z, m[0].z + u * (double(m[1].z) - m[0].z), 1.0) << "ligne " << i;
                }
            }
            EXPECT_TRUE(arrive) << "ligne " << i << " from " << m[0].x << ' ' << m[0].y;
        }
        // The insertion mode was met, its points within 3 units of their
        // line: x and y truncated, the sides counted in whole units.
        EXPECT_GT(ajoutes, 0);
        EXPECT_LE(ecartMax, 3.0);
    }
}

}  // namespace

namespace {

Ipt P(int32_t x, int32_t y, int32_t z = 10000)
{
    return {x, y, z};
}

// Whether some face has the edge a-b (either way) as a break-line edge on
// both sides.
int rupturesEntre(Couche* faces, const Ipt& a, const Ipt& b)
{
    int n = 0;
    for (Vecteur* f : faces_de(faces))
        for (int k = 0; k < 3; ++k) {
            const Ipt p = terrain::sommet(f, k), q = terrain::sommet(f, terrain::suiv(k));
            if (((terrain::meme_plan(p, a) && terrain::meme_plan(q, b)) || (terrain::meme_plan(p, b) && terrain::meme_plan(q, a))) &&
                terrain::est_rupture(f, k))
                ++n;
        }
    return n;
}

class Marche : public Ruptures {
protected:
    Couche* faces = nullptr;
    Couche* lignes = nullptr;
    void SetUp() override
    {
        Ruptures::SetUp();
        faces = vc_init("_FACES", "*", "54", nullptr, 0, nullptr);
        lignes = vc_init("#REJETS", "*", "*", nullptr, 0, nullptr);
    }
    Vecteur* trace(const Ipt& a, const Ipt& b, uint8_t drapeau = 0)
    {
        Vecteur* l = ligne(lignes, a.x, a.y, a.z, b.x, b.y, b.z);
        l->dg[0] = 0;
        l->dg_sauve[0] = drapeau;
        return l;
    }
};

// A line along an existing edge flags it on both sides without a swap.
TEST_F(Marche, ALineAlongAnEdgeIsFlaggedWithoutASwap)
{
    const Ipt a = P(0, 0), b = P(0, 100000), c = P(100000, 100000), d = P(100000, 0);
    faces_liees(faces, {{a, b, c}, {a, c, d}});
    const std::string avant = texte_faces(faces);
    trace(c, a, 1);
    EXPECT_EQ(terrain::maille_ruptures(faces, lignes, 0), 1);
    EXPECT_EQ(texte_faces(faces), avant);
    EXPECT_EQ(rupturesEntre(faces, a, c), 2);
    for (Vecteur* f : faces_de(faces)) EXPECT_EQ(terrain::drapeaux(f) & 0x38, f == faces_de(faces)[0] ? 0x20 : 0x08);
    EXPECT_EQ(vc_compte(lignes, 0, 0), 0);
}

// A line over three faces whose quadrilaterals are convex: one swap drops
// a face from the crossed list, the last two are swapped onto the line.
TEST_F(Marche, ALineOverThreeConvexFacesEndsAsOneEdge)
{
    const Ipt S = P(0, 0), a = P(50000, 100000), b = P(100000, -100000), c = P(150000, 100000), E = P(200000, 0);
    faces_liees(faces, {{S, a, b}, {a, c, b}, {b, c, E}});
    const double aire = verifie_faces(faces);
    trace(S, E);
    EXPECT_EQ(terrain::maille_ruptures(faces, lignes, 0), 1);
    EXPECT_EQ(faces_de(faces).size(), 3u);
    EXPECT_EQ(rupturesEntre(faces, S, E), 2);
    EXPECT_NEAR(verifie_faces(faces), aire, 1e-9);
    EXPECT_EQ(vc_compte(lignes, 0, 0), 0);
}

// A line whose start is no vertex of a face is marked (62) and stays.
TEST_F(Marche, ALineWhoseStartIsNoVertexIsMarked)
{
    faces_liees(faces, {{P(0, 0), P(0, 100000), P(100000, 0)}});
    Vecteur* l = trace(P(10000, 10000), P(0, 100000));
    EXPECT_EQ(terrain::maille_ruptures(faces, lignes, 1), 0);
    EXPECT_EQ(l->type, VC_LIGNE + 10);
    // A line of length 0 is deleted.
    trace(P(0, 0), P(0, 0, 5));
    EXPECT_EQ(terrain::maille_ruptures(faces, lignes, 0), 0);
    int vivantes = 0;
    for (Vecteur* v = vc_premier(lignes); v; v = vect_suivant(lignes, v)) ++vivantes;
    EXPECT_EQ(vivantes, 1);
}

// Two lines that cross at their middles: both are kept (their midpoints
// are equal, their ends are not), and the second cuts the first's edge at
// the crossing (insertion mode) instead of swapping it away.
TEST_F(Ruptures, CrossingLinesKeepEachOther)
{
    std::mt19937_64 alea(21);
    for (int i = 0; i < 300; ++i) point(source, int32_t(alea() % 1000000), int32_t(alea() % 1000000), 10000 + int32_t(alea() % 100));
    ligne(source, 0, 0, 10000, 1000000, 1000000, 20000);
    ligne(source, 0, 1000000, 10000, 1000000, 0, 20000);
    Couche* f = terrain::maille_calcule(source, "FORME", -1, 0, 1, 100, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    verifie_faces(f);
    auto* rejets = reinterpret_cast<Couche*>(vc_cherche("#REJETS", 'Q', source->projet));
    EXPECT_EQ(terrain::lignes_restantes(rejets), 0);
    const Verdict v = compare_delaunay(f, 'C');
    EXPECT_EQ(v.n("INEXPLIQUE"), 0) << v.brut;
    // The crossing is a vertex with four break-line edges from it.
    int centre = 0;
    std::map<std::pair<int32_t, int32_t>, int> depart;
    for (Vecteur* g : faces_de(f))
        for (int k = 0; k < 3; ++k)
            if (terrain::est_rupture(g, k)) {
                const Ipt p = terrain::sommet(g, k);
                ++depart[{p.x, p.y}];
            }
    for (const auto& [p, n] : depart) {
        if (std::abs(p.first - 500000) <= 3 && std::abs(p.second - 500000) <= 3) centre = n;
    }
    EXPECT_EQ(centre, 4);
}

// Bit 6: a face touches a break line through its own edges, its
// neighbours', or a face around one of its vertices with a break-line
// edge at that vertex; a face beside them without any does not.
TEST_F(Marche, FacesTouchingABreakLine)
{
    const Ipt V = P(0, 0);
    std::vector<Ipt> h;
    for (int i = 0; i < 6; ++i)
        h.push_back(P(int32_t(std::lround(100000 * std::cos(-i * M_PI / 3))), int32_t(std::lround(100000 * std::sin(-i * M_PI / 3)))));
    std::vector<std::array<Ipt, 3>> t;
    for (int i = 0; i < 6; ++i) t.push_back({V, h[i], h[(i + 1) % 6]});
    // Y beyond T0's outer edge.
    t.push_back({h[1], h[0], P(200000, -100000)});
    auto f = faces_liees(faces, t);
    for (Vecteur* x : f) ASSERT_GT(terrain::aire2(x), 0);
    // T3's edge from V.
    terrain::ecrit_drapeaux(f[3], 1);
    terrain::maille_sommets_sur_lignes(faces);
    const bool attendu[7] = {true, true, true, true, true, true, false};
    for (int i = 0; i < 7; ++i) EXPECT_EQ((terrain::drapeaux(f[i]) & terrain::TOUCHE) != 0, attendu[i]) << "face " << i;
}

// LPENTE on F (a, b, c), its edge a-b, and N (b, a, d): the circle's answer
// far from break lines and on flat ground, no on a quad that is not convex
// for c-d, the circle's answer when the slopes agree with it, else the
// ratios of areas to squared diagonals with the slopes weighed.
TEST_F(Marche, LpenteOnHandMadeQuads)
{
    const struct {
        const char* nom;
        Ipt a, b, c, d;
        uint8_t touche;
        double coefficient;
        bool echange;
    } cas[] = {
        {"sans ligne, d dedans", P(0, 0, 0), P(0, 100000, 50000), P(100000, 50000, 0), P(-20000, 50000, 0), 0, 1, true},
        {"sans ligne, d dehors", P(0, 0, 0), P(0, 100000, 50000), P(100000, 50000, 0), P(-100000, 50000, 0), 0, 1, false},
        {"plat", P(0, 0), P(0, 100000), P(100000, 50000), P(-20000, 50000), 64, 1, true},
        {"pas convexe", P(0, 0, 0), P(0, 100000, 0), P(100000, 50000, 500), P(-1000, 300000, 0), 64, 1, false},
        // s_ab = 0 < s_cd = 10000 / 120000: as the circle says (inside).
        {"pentes d'accord", P(0, 0, 0), P(0, 100000, 0), P(100000, 50000, 10000), P(-20000, 50000, 0), 64, 1, true},
        // s_ab = 0.5 > s_cd = 0: 6e9 / 1.44e10 + 0 against 2e9 / 1e10 + 0.5 k.
        {"pentes contre, k 0", P(0, 0, 0), P(0, 100000, 50000), P(100000, 50000, 0), P(-20000, 50000, 0), 64, 0, true},
        {"pentes contre, k 1", P(0, 0, 0), P(0, 100000, 50000), P(100000, 50000, 0), P(-20000, 50000, 0), 64, 1, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        vc_init("_FACES", "*", "54", nullptr, 0, nullptr);
        auto f = faces_liees(faces, {{c.a, c.b, c.c}, {c.b, c.a, c.d}});
        ASSERT_GT(terrain::aire2(f[0]), 0);
        ASSERT_GT(terrain::aire2(f[1]), 0);
        terrain::ecrit_drapeaux(f[0], c.touche);
        EXPECT_EQ(terrain::LPENTE(f[0], 0, f[1], 0, c.coefficient), c.echange);
    }
}

// The circle through three points: its centre, and the squared radius less
// (|dx| + |dy|) x 0.0001; parallel bisectors through a slope raised by
// 1e-10; a circle over 10 km about less than 100 m² replaced by one of
// 10 km from the middle vertex, on the side of the computed centre (the
// offsets reversed when that centre lies left of the middle vertex's way
// to the next one).
TEST(Cercle, ThroughThreePoints)
{
    const double r = 7071.0678118654755;  // 10 km along a diagonal, metres
    const struct {
        const char* nom;
        Ipt a, b, c;
        double x, y, r2, tolerance;
    } cas[] = {
        {"rectangle", P(0, 0), P(20000, 0), P(0, 20000), 10000, 10000, 2 - 2e-4, 1e-3},
        {"quelconque", P(0, 0), P(40000, 0), P(10000, 30000), 20000, 10000, 5 - 3e-4, 1e-3},
        {"alignes", P(0, 0), P(10000, 10000), P(20000, 20000), 10000 + r * 1e4, 10000 - r * 1e4, 1e8 - 2 * r * 1e-4, 1},
        {"alignes, inverse", P(0, 0), P(20000, 20000), P(10000, 10000), 10000 - r * 1e4, 10000 + r * 1e4, 1e8 - 2 * r * 1e-4, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        terrain::Cercle k;
        terrain::maille_cercle(c.a, c.b, c.c, k);
        EXPECT_NEAR(k.x, c.x, c.tolerance);
        EXPECT_NEAR(k.y, c.y, c.tolerance);
        EXPECT_NEAR(k.r2, c.r2, 1e-6);
    }
}

// Four points on a circle are not swapped back and forth: the margin keeps
// the diagonal there; one unit inside, the vertex makes the swap.
TEST_F(Marche, CocircularQuadsKeepTheirDiagonal)
{
    for (const int32_t dedans : {0, 1}) {
        vc_init("_FACES", "*", "54", nullptr, 0, nullptr);
        auto f = faces_liees(faces, {{P(0, 0), P(0, 10000), P(10000, 10000)}, {P(0, 0), P(10000, 10000), P(10000 - dedans, dedans)}});
        EXPECT_EQ(terrain::FORME(f[1], 0, f[0], 2, 0), dedans == 1);
        EXPECT_EQ(terrain::maille_passe(faces, terrain::FORME, 0), dedans);
    }
}

}  // namespace
