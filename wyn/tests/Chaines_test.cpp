// Element chains: ends snapped, splits at vertices and crossings, shared
// arcs, halves of long arcs, degenerate joins; straight chains against
// python3-shapely's noding.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Elements.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 0.0005;

// A chain of calculation records, freed at the end of the scope.
struct Chaine {
    _UENT* tete = nullptr;
    ~Chaine() { e_libere(&tete); }
    _UENT* ajoute()
    {
        if (!tete) return tete = e_alloc(4, nullptr);
        return e_ajoute(4, tete);
    }
    // A new element from its two ends (and its sweep), computed.
    _UENT* deux_points(double x1, double y1, double x2, double y2, double s, int mode)
    {
        _UENT* r = ajoute();
        const double p[3] = {x1, y1, 0}, q[3] = {x2, y2, 0};
        e_write(r, 10, p);
        e_write(r, 11, q);
        e_write(r, 42, &s);
        const int8_t un = 1;
        e_write(r, 813, &un);
        EXPECT_GE(elem_calcule(r, mode, kTol), 2);
        return r;
    }
    _UENT* ligne(double x1, double y1, double x2, double y2) { return deux_points(x1, y1, x2, y2, 0, 0); }
    _UENT* arc(double x1, double y1, double x2, double y2, double s) { return deux_points(x1, y1, x2, y2, s, 2); }
    _UENT* cercle(double x, double y, double rayon)
    {
        _UENT* r = ajoute();
        const double c[3] = {x, y, 0};
        e_write(r, 12, c);
        e_write(r, 40, &rayon);
        const int8_t un = 1;
        e_write(r, 813, &un);
        EXPECT_EQ(elem_calcule(r, 4, kTol), 2);
        return r;
    }
    std::vector<_UENT*> elements() const
    {
        std::vector<_UENT*> v;
        for (_UENT* r = tete; r && r->genre == 4; r = r->suivant) v.push_back(r);
        return v;
    }
};

double lit(_UENT* r, int code)
{
    double v;
    std::memcpy(&v, e_read(r, code), sizeof v);
    return v;
}

std::pair<double, double> bout(_UENT* r, int code)
{
    double p[3];
    std::memcpy(p, e_read(r, code), sizeof p);
    return {p[0], p[1]};
}

// The ends of the computed elements of a chain.
std::vector<std::pair<double, double>> sommets(const Chaine& c)
{
    std::vector<std::pair<double, double>> v;
    for (_UENT* r : c.elements()) {
        if (r->c.tag2 < 2) continue;
        v.push_back(bout(r, 10));
        v.push_back(bout(r, 11));
    }
    return v;
}

bool contient(const std::vector<std::pair<double, double>>& v, std::pair<double, double> p, double tol)
{
    return std::any_of(v.begin(), v.end(),
                       [&](const auto& q) { return std::hypot(q.first - p.first, q.second - p.second) <= tol; });
}

TEST(Chaines, FullCirclesUnchanged)
{
    Chaine a, b;
    a.cercle(0, 0, 5);
    b.cercle(3, 0, 5);
    EXPECT_EQ(chaine_compare(a.tete, b.tete, kTol), 1);
    EXPECT_EQ(a.elements().size(), 1u);
    EXPECT_EQ(b.elements().size(), 1u);
    EXPECT_EQ(lit(a.tete, 40), 5);
    EXPECT_EQ(chaine_compare(nullptr, b.tete, kTol), -1);
}

TEST(Chaines, LongArcHalved)
{
    for (double s : {1.5 * kPi, -1.5 * kPi}) {
        Chaine a, b;
        _UENT* x = a.arc(10, 0, 0, -10, s);
        b.ligne(100, 100, 110, 100);
        EXPECT_EQ(chaine_compare(a.tete, b.tete, kTol), 1);
        const auto v = a.elements();
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0], x);
        EXPECT_NEAR(lit(v[0], 42), s / 2, 1e-12);
        EXPECT_NEAR(lit(v[1], 42), s / 2, 1e-12);
        // The first half is the one appended.
        EXPECT_EQ(bout(v[1], 10), std::make_pair(10.0, 0.0));
        EXPECT_EQ(bout(v[1], 11), bout(v[0], 10));
        EXPECT_NEAR(bout(v[0], 11).second, -10, 1e-12);
    }
}

TEST(Chaines, EndNearMiddleSnappedThenSplit)
{
    Chaine a, b;
    _UENT* x = a.ligne(0, 5, 5, 0.0003);
    b.ligne(0, 0, 10, 0);
    EXPECT_EQ(chaine_compare(a.tete, b.tete, kTol), 1);
    EXPECT_EQ(bout(x, 11).second, 0);
    EXPECT_NEAR(bout(x, 11).first, 5, 1e-3);
    const auto v = b.elements();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(bout(v[0], 10), bout(x, 11));
    EXPECT_EQ(bout(v[1], 11), bout(x, 11));
}

TEST(Chaines, CrossingSplitsBoth)
{
    Chaine a, b;
    a.ligne(0, 0, 10, 10);
    b.ligne(0, 10, 10, 0);
    EXPECT_EQ(chaine_compare(a.tete, b.tete, kTol), 1);
    ASSERT_EQ(a.elements().size(), 2u);
    ASSERT_EQ(b.elements().size(), 2u);
    for (const Chaine* c : {&a, &b}) {
        const auto v = c->elements();
        EXPECT_NEAR(bout(v[0], 10).first, 5, 1e-12);
        EXPECT_NEAR(bout(v[0], 10).second, 5, 1e-12);
        EXPECT_EQ(bout(v[1], 11), bout(v[0], 10));
    }
    EXPECT_EQ(bout(a.elements()[0], 10), bout(b.elements()[0], 10));
}

TEST(Chaines, SharedArcsTakeOppositeSweeps)
{
    Chaine a, b;
    _UENT* x = a.arc(0, 0, 10, 0, 1.0);
    b.arc(10, 0, 0, 0, -1.00005);
    EXPECT_EQ(chaine_compare(a.tete, b.tete, kTol), 1);
    EXPECT_EQ(lit(x, 42), -lit(b.tete, 42));
    EXPECT_EQ(lit(x, 42), 1.00005);
}

TEST(Chaines, JoinDegenerate)
{
    Chaine l;
    _UENT* d1 = l.ajoute();
    _UENT* d2 = l.ajoute();
    auto pose = [](_UENT* r, double x1, double y1, double x2, double y2) {
        const double p[3] = {x1, y1, 0}, q[3] = {x2, y2, 0};
        e_write(r, 10, p);
        e_write(r, 11, q);
        const int8_t un = 1;
        e_write(r, 813, &un);
        return elem_calcule(r, 0, kTol);
    };
    EXPECT_EQ(pose(d1, 0, 0, 0.0002, 0), -1);
    EXPECT_EQ(pose(d2, 0.0004, 0.0001, 0.0005, 0.0001), -1);
    EXPECT_EQ(chaine_premier_degenere(l.tete), d1);
    // d2's start is nearest d1's end: moved onto d1's start, d2 becomes a
    // line of 0.0005.
    EXPECT_EQ(chaine_raccorde(l.tete, kTol), 1);
    EXPECT_EQ(bout(d2, 10), std::make_pair(0.0, 0.0));
    EXPECT_EQ(d2->c.tag2, 3);
    EXPECT_EQ(chaine_premier_degenere(l.tete), d1);

    Chaine propre;
    _UENT* x = propre.ligne(0, 0, 1, 0);
    EXPECT_EQ(chaine_raccorde(propre.tete, kTol), -1);
    EXPECT_EQ(bout(x, 11), std::make_pair(1.0, 0.0));
    EXPECT_EQ(chaine_raccorde(nullptr, kTol), -1);
}

TEST(Chaines, StraightChainsAgainstShapelyNoding)
{
    std::mt19937 g(3761);
    std::uniform_real_distribution<double> u(0, 100), pas(3, 25);
    std::string lignes;
    struct Paire {
        std::vector<double> a, b;
    };
    std::vector<Paire> paires;
    for (int k = 0; k < 60; ++k) {
        // A runs along x and B along y: neither crosses itself.
        Paire p;
        double x = u(g) / 4, y = u(g);
        for (int i = 0; i < 6 && x < 100; ++i, x += pas(g)) p.a.insert(p.a.end(), {x, u(g)});
        x = u(g);
        y = u(g) / 4;
        for (int i = 0; i < 6 && y < 100; ++i, y += pas(g)) p.b.insert(p.b.end(), {u(g), y});
        if (p.a.size() < 4 || p.b.size() < 4) continue;
        lignes += "NOEUDS";
        for (double v : p.a) lignes += " " + texte(v);
        lignes += " ;";
        for (double v : p.b) lignes += " " + texte(v);
        lignes += "\n";
        paires.push_back(p);
    }
    const std::string sortie = oracle("elements_oracle.py", lignes);
    size_t debut = 0;
    for (const Paire& p : paires) {
        const size_t fin = sortie.find('\n', debut);
        const std::vector<double> ref = nombres(sortie.substr(debut, fin - debut));
        debut = fin + 1;
        Chaine a, b;
        for (size_t i = 0; i + 3 < p.a.size(); i += 2) a.ligne(p.a[i], p.a[i + 1], p.a[i + 2], p.a[i + 3]);
        for (size_t i = 0; i + 3 < p.b.size(); i += 2) b.ligne(p.b[i], p.b[i + 1], p.b[i + 2], p.b[i + 3]);
        ASSERT_EQ(chaine_compare(a.tete, b.tete, kTol), 1);
        auto nous = sommets(a);
        const auto nb = sommets(b);
        nous.insert(nous.end(), nb.begin(), nb.end());
        std::vector<std::pair<double, double>> eux;
        for (size_t i = 0; i + 1 < ref.size(); i += 2) eux.push_back({ref[i], ref[i + 1]});
        for (const auto& q : eux) EXPECT_TRUE(contient(nous, q, kTol)) << q.first << " " << q.second;
        for (const auto& q : nous) EXPECT_TRUE(contient(eux, q, kTol)) << q.first << " " << q.second;
        // Every crossing is a vertex of both chains.
        const auto sa = sommets(a), sb = sommets(b);
        for (const auto& q : sa) {
            if (contient(sb, q, kTol)) {
                EXPECT_TRUE(contient(sb, q, 0));
            }
        }
    }
}

}  // namespace
