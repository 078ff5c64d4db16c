// Line and arc elements: completion, projection, nearest point and
// intersection; arcs against python3-ezdxf, projections and crossings of
// lines against python3-shapely, circles against ezdxf's intersections.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Elements.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A calculation record, freed at the end of the scope.
struct Rec {
    _UENT* r = e_alloc(4, nullptr);
    ~Rec() { e_libere(&r); }
    operator _UENT*() const { return r; }
};

void etat(_UENT* r, int s)
{
    const int8_t v = static_cast<int8_t>(s);
    e_write(r, 813, &v);
}

double lit(_UENT* r, int code)
{
    double v;
    std::memcpy(&v, e_read(r, code), sizeof v);
    return v;
}

int forme(const _UENT* r)
{
    return r->c.tag1;
}

int ligne(_UENT* r, double x1, double y1, double x2, double y2, double t = 0.0005, int mode = 0)
{
    pt(r, 10, x1, y1);
    pt(r, 11, x2, y2);
    etat(r, 1);
    return elem_calcule(r, mode, t);
}

int arc(_UENT* r, double x1, double y1, double x2, double y2, double balayage, double t = 0.0005)
{
    pt(r, 10, x1, y1);
    pt(r, 11, x2, y2);
    reel(r, 42, balayage);
    etat(r, 1);
    return elem_calcule(r, 2, t);
}

int cercle(_UENT* r, double cx, double cy, double rayon)
{
    pt(r, 12, cx, cy);
    reel(r, 40, rayon);
    etat(r, 1);
    return elem_calcule(r, 4, 0.0005);
}

double angle_ecart(double a, double b)
{
    return std::fabs(std::remainder(a - b, 2 * kPi));
}

TEST(Elements, CompletionEdgeCases)
{
    Rec e;
    // Ends 0.0003 apart: degenerate, or an empty fragment after a split.
    EXPECT_EQ(ligne(e, 1, 1, 1.0003, 1), -1);
    EXPECT_EQ(forme(e), '4');
    EXPECT_EQ(lit(e, 42), __500rd);
    pt(e, 10, 1, 1);
    pt(e, 11, 1.0003, 1);
    etat(e, 4);
    EXPECT_EQ(elem_calcule(e, 0, 0.0005), 0);

    // Mode 2: a tiny chord is a line, then degenerate; a near-full sweep
    // with ends 0.0002 apart is a circle of radius 0.2.
    EXPECT_EQ(arc(e, 0, 0, 0.00005, 0, 0.5), -1);
    EXPECT_EQ(arc(e, 0, 0, 0.0002, 0, 2 * kPi - 0.001), 3);
    EXPECT_EQ(forme(e), '8');
    EXPECT_EQ(lit(e, 42), _400rd);
    EXPECT_NEAR(lit(e, 40), 0.2, 1e-7);
    EXPECT_NEAR(lit(e, 43), 2 * kPi * lit(e, 40), 1e-12);

    // A sweep of 7 is taken as 7 - 2pi.
    EXPECT_EQ(arc(e, 0, 0, 10, 0, 7), 2);
    EXPECT_EQ(lit(e, 42), 7 - _400rd);
    EXPECT_EQ(forme(e), '5');

    // A vertical line.
    pt(e, 10, 5, 5, 1);
    pt(e, 11, 5, 5, 3);
    etat(e, 1);
    EXPECT_EQ(elem_calcule(e, 0, 0.0005), 2);
    EXPECT_EQ(lit(e, 42), _500rd);
    EXPECT_EQ(lit(e, 41), 2);
    EXPECT_EQ(lit(e, 51), 1);

    // Mode 1: from a bearing and a length.
    pt(e, 10, 1, 2, 7);
    reel(e, 41, 5);
    reel(e, 51, kPi / 2);
    etat(e, 1);
    EXPECT_EQ(elem_calcule(e, 1, 0.0005), 2);
    EXPECT_NEAR(lpt(e, 11)[0], 1, 1e-12);
    EXPECT_NEAR(lpt(e, 11)[1], 7, 1e-12);
    EXPECT_NEAR(lpt(e, 13)[2], 7, 1e-12);

    // Centre forms: a tiny radius or a sweep of 0 give a point (state 3).
    pt(e, 12, 3, 4);
    reel(e, 40, 0.00005);
    etat(e, 1);
    EXPECT_EQ(elem_calcule(e, 4, 0.0005), 3);
    EXPECT_EQ(lit(e, 42), __400rd);
    EXPECT_EQ(lpt(e, 10)[0], 3);
    pt(e, 12, 3, 4);
    reel(e, 40, 2);
    reel(e, 50, 0);
    reel(e, 42, 0);
    etat(e, 1);
    EXPECT_EQ(elem_calcule(e, 3, 0.0005), 3);
    EXPECT_EQ(forme(e), '3');
    EXPECT_EQ(lpt(e, 10)[0], 5);

    // Mode 3 then mode 7 from the same centre give back the arc.
    pt(e, 12, 0, 0);
    reel(e, 40, 10);
    reel(e, 50, 0.3);
    reel(e, 42, -2.0);
    etat(e, 1);
    EXPECT_EQ(elem_calcule(e, 3, 0.0005), 2);
    EXPECT_NEAR(lit(e, 42), -2.0, 1e-12);
    reel(e, 42, -0.1);  // only the sign counts
    EXPECT_EQ(elem_calcule(e, 7, 0.0005), 2);
    EXPECT_NEAR(lit(e, 42), -2.0, 1e-12);
    EXPECT_NEAR(lit(e, 40), 10, 1e-9);

    // Refusals leave the record as it was.
    etat(e, 0);
    EXPECT_EQ(elem_calcule(e, 0, 0.0005), -2);
    etat(e, 2);
    EXPECT_EQ(elem_calcule(e, 8, 0.0005), -2);
    EXPECT_EQ(elem_calcule(e, -2, 0.0005), -2);
    EXPECT_EQ(elem_calcule(nullptr, 0, 0.0005), -2);
    EXPECT_NEAR(lit(e, 40), 10, 1e-9);
}

TEST(Elements, ArcsAgainstEzdxf)
{
    std::mt19937 g(37);
    std::uniform_real_distribution<double> c(-100, 100), s(-2 * kPi + 0.05, 2 * kPi - 0.05);
    std::vector<std::vector<double>> cas;
    std::string lignes;
    while (cas.size() < 300) {
        const double x1 = c(g), y1 = c(g), x2 = c(g), y2 = c(g), b = s(g);
        if (std::fabs(b) < 0.05) continue;
        cas.push_back({x1, y1, x2, y2, b});
        lignes += "ARC " + texte(x1) + " " + texte(y1) + " " + texte(x2) + " " + texte(y2) + " " + texte(b) + "\n";
    }
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    ASSERT_EQ(ref.size(), cas.size() * 5);
    Rec e;
    for (size_t i = 0; i < cas.size(); ++i) {
        const auto& k = cas[i];
        const double* o = &ref[i * 5];
        ASSERT_EQ(arc(e, k[0], k[1], k[2], k[3], k[4]), 2) << i;
        const double tol = 1e-9 * std::max(1.0, o[4]);
        EXPECT_NEAR(lpt(e, 12)[0], o[0], tol) << i;
        EXPECT_NEAR(lpt(e, 12)[1], o[1], tol) << i;
        EXPECT_NEAR(lit(e, 40), o[4], tol) << i;
        // ezdxf runs its arcs counter-clockwise: a clockwise arc starts at
        // its end angle.
        EXPECT_LT(angle_ecart(lit(e, 50), k[4] > 0 ? o[2] : o[3]), 1e-9) << i;
        EXPECT_NEAR(lit(e, 43), o[4] * std::fabs(k[4]), 1e-8 * o[4]) << i;
        // The middle point lies on the arc at half its sweep.
        const auto m = lpt(e, 13);
        EXPECT_NEAR(std::hypot(m[0] - o[0], m[1] - o[1]), o[4], tol) << i;
    }
}

TEST(Elements, ProjectionAgainstShapely)
{
    std::mt19937 g(3701);
    std::uniform_real_distribution<double> c(-50, 50), f(0.02, 0.98), d(-20, 20), s(0.3, 2 * kPi - 0.3);
    struct Cas {
        bool arc;
        double x1, y1, x2, y2, b, mx, my;
    };
    std::vector<Cas> cas;
    std::string lignes;
    Rec e, q;
    for (int i = 0; i < 400; ++i) {
        Cas k{i % 2 == 1, c(g), c(g), c(g), c(g), 0, 0, 0};
        if (k.arc) {
            k.b = (i % 4 == 1 ? 1 : -1) * s(g);
            arc(e, k.x1, k.y1, k.x2, k.y2, k.b);
            // A point near the arc at a fraction of its sweep.
            const auto ce = lpt(e, 12);
            const double r = lit(e, 40) * (0.6 + 0.8 * f(g));
            const double a = lit(e, 50) + k.b * f(g);
            k.mx = ce[0] + r * std::cos(a);
            k.my = ce[1] + r * std::sin(a);
            lignes += "PROJA " + texte(k.x1) + " " + texte(k.y1) + " " + texte(k.x2) + " " + texte(k.y2) + " " +
                      texte(k.b) + " " + texte(k.mx) + " " + texte(k.my) + "\n";
        } else {
            const double u = f(g), o = d(g), l = std::hypot(k.x2 - k.x1, k.y2 - k.y1);
            k.mx = k.x1 + u * (k.x2 - k.x1) - o * (k.y2 - k.y1) / l;
            k.my = k.y1 + u * (k.y2 - k.y1) + o * (k.x2 - k.x1) / l;
            lignes += "PROJ " + texte(k.x1) + " " + texte(k.y1) + " " + texte(k.x2) + " " + texte(k.y2) + " " +
                      texte(k.mx) + " " + texte(k.my) + "\n";
        }
        cas.push_back(k);
    }
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    ASSERT_EQ(ref.size(), cas.size() * 2);
    for (size_t i = 0; i < cas.size(); ++i) {
        const Cas& k = cas[i];
        if (k.arc) ASSERT_EQ(arc(e, k.x1, k.y1, k.x2, k.y2, k.b), 2);
        else ASSERT_EQ(ligne(e, k.x1, k.y1, k.x2, k.y2), 2);
        elem_references(q, e, nullptr);
        pt(q, 10, k.mx, k.my);
        ASSERT_EQ(elem_projete_point(q), 1);
        // On the densified arc the nearest point may slide by up to about
        // a chord (2^-16 of a turn) along the flat minimum of the distance.
        const double chorde = 2 * kPi / 65536 * lit(e, 40);
        EXPECT_NEAR(lit(q, 40), ref[2 * i], k.arc ? 2 * chorde : 1e-9) << i;
        EXPECT_NEAR(std::fabs(lit(q, 41)), ref[2 * i + 1], k.arc ? 1e-6 : 1e-9) << i;
        EXPECT_EQ(lit(q, 42), lit(q, 40));
        EXPECT_EQ(lit(q, 43), lit(q, 41));
        // Positive on the left of the direction of travel.
        if (!k.arc) {
            const auto p1 = lpt(e, 10), p2 = lpt(e, 11);
            const double gauche = (p2[0] - p1[0]) * (k.my - p1[1]) - (p2[1] - p1[1]) * (k.mx - p1[0]);
            EXPECT_EQ(lit(q, 41) > 0, gauche > 0) << i;
        }
    }
}

TEST(Elements, NearestPointCodes)
{
    Rec e, q;
    ASSERT_EQ(ligne(e, 0, 0, 10, 0), 2);
    elem_references(q, e, nullptr);
    struct Cas {
        double x, y, t;
        int code;
    };
    const Cas table[] = {
        {10.0003, 0, 0.0005, 95}, {10.001, 0, 0.0005, 20},  {5, -0.1, 0.0005, -70}, {5, -0.1, 0.2, 70},
        {-0.0002, 0, 0.0005, 90}, {-1, 0, 0.0005, 10},      {-1, 3, 0.0005, -10},   {0.0004, 0, 0.0005, 90},
    };
    for (const Cas& k : table) {
        pt(q, 10, k.x, k.y);
        EXPECT_EQ(elem_point_proche(q, k.t), k.code) << k.x << " " << k.y;
        EXPECT_EQ(q.r->c.tag2, static_cast<int8_t>(k.code));
    }
    pt(q, 10, 10.0003, 0);
    elem_point_proche(q, 0.0005);
    EXPECT_EQ(lpt(q, 11)[0], 10);
    EXPECT_NEAR(lit(q, 41), 0.0003, 1e-12);
    EXPECT_EQ(lit(q, 40), 10);

    // Arcs answer 80/85/60; a circle 50, a point 99.
    ASSERT_EQ(arc(e, 10, 0, -10, 0, kPi), 2);
    pt(q, 10, 10.0001, 0);
    EXPECT_EQ(elem_point_proche(q, 0.0005), 80);
    pt(q, 10, 0, 10);
    EXPECT_EQ(elem_point_proche(q, 0.0005), 60);
    pt(q, 10, -10, 0.0002);
    EXPECT_EQ(elem_point_proche(q, 0.0005), 85);
    ASSERT_EQ(cercle(e, 0, 0, 5), 2);
    pt(q, 10, 0, -5.0001);
    EXPECT_EQ(elem_point_proche(q, 0.0005), 50);
    pt(q, 10, 0, 0);
    ASSERT_EQ(elem_projete_point(q), 1);
    EXPECT_EQ(lpt(q, 11)[0], 5);
    EXPECT_EQ(lpt(q, 11)[1], 0);
    EXPECT_EQ(lit(q, 41), -5);
    EXPECT_EQ(elem_point_proche(q, 0.0005), -0);

    // Not computed: -1.
    etat(e, 1);
    EXPECT_EQ(elem_projete_point(q), -1);
    EXPECT_EQ(elem_point_proche(q, 0.0005), -1);
}

TEST(Elements, EndArbitration)
{
    // a's end M lies near b's start S, but S is farther than the tolerance
    // from a while a point of b just after S is nearer: the arbiter moves
    // the foot there.
    Rec a, b, q;
    const double c = std::sqrt(0.5);
    ASSERT_EQ(ligne(a, 0, 0, 10, 0), 2);
    ASSERT_EQ(ligne(b, 10, 0.00055, 10 + 10 * c, 0.00055 - 10 * c), 2);
    elem_references(q, b, a);
    pt(q, 10, 10, 0);
    EXPECT_EQ(elem_point_proche(q, 0.0005), 70);
    EXPECT_NEAR(lit(q, 40), 0.0006, 1e-15);
    EXPECT_NEAR(lpt(q, 11)[0], 10 + 0.0006 * c, 1e-12);
    EXPECT_NEAR(lpt(q, 11)[1], 0.00055 - 0.0006 * c, 1e-12);
    // Without a second element the start stands.
    elem_references(q, b, nullptr);
    EXPECT_EQ(elem_point_proche(q, 0.0005), 90);
    EXPECT_EQ(lpt(q, 11)[1], 0.00055);
    EXPECT_NEAR(lit(q, 41), 0.00055, 1e-15);
    // Only states 0 and 1 are arbitrated.
    etat(q, 5);
    elem_references(q, b, a);
    EXPECT_EQ(prox_arbitre_bout(q, 0.0005), -1);
}

TEST(Elements, IntersectionEdgeCases)
{
    Rec a, b, q;
    elem_references(q, a, b);
    // Lines 0.0001 rad apart are parallel; at 0.01 rad their carriers cross.
    ASSERT_EQ(ligne(a, 0, 0, 2, 0), 2);
    ASSERT_EQ(ligne(b, 0, 1, 2 * std::cos(0.0001), 1 + 2 * std::sin(0.0001)), 2);
    EXPECT_EQ(elem_intersection(q, 0.0005), -1);
    ASSERT_EQ(ligne(b, 0, 1, 2 * std::cos(0.01), 1 + 2 * std::sin(0.01)), 2);
    EXPECT_EQ(elem_intersection(q, 0.0005), 0);
    EXPECT_EQ(q.r->c.tag2, 100);
    EXPECT_NEAR(lit(q, 41), -1 / std::sin(0.01), 1e-9);
    // Touching circles give no point.
    ASSERT_EQ(cercle(a, 0, 0, 1), 2);
    ASSERT_EQ(cercle(b, 2.0003, 0, 1), 2);
    EXPECT_EQ(elem_intersection(q, 0.0005), -1);
    ASSERT_EQ(cercle(b, 0.5, 0, 0.5002), 2);
    EXPECT_EQ(elem_intersection(q, 0.0005), -1);
    // An arc keeps the crossing on its sweep first; heights follow each
    // element.
    ASSERT_EQ(arc(a, 1, 0, -1, 0, kPi), 2);
    pt(b, 10, 0.5, -2, 4);
    pt(b, 11, 0.5, 2, 8);
    etat(b, 1);
    ASSERT_EQ(elem_calcule(b, 0, 0.0005), 2);
    EXPECT_EQ(elem_intersection(q, 0.0005), 1);
    EXPECT_EQ(q.r->c.tag2, 101);
    EXPECT_NEAR(lpt(q, 10)[1], std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(lit(q, 50), 6 + std::sqrt(0.75), 1e-12);
    EXPECT_EQ(lpt(q, 10)[2], 0);
    // The same with the line first: the roles follow.
    elem_references(q, b, a);
    EXPECT_EQ(elem_intersection(q, 0.0005), 1);
    EXPECT_NEAR(lpt(q, 10)[2], 6 + std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(lit(q, 40), 2 + std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(lit(q, 41), std::acos(0.5), 1e-12);
    // Points and vertical lines are refused.
    pt(b, 10, 0, 0, 1);
    pt(b, 11, 0, 0, 2);
    etat(b, 1);
    elem_calcule(b, 0, 0.0005);
    EXPECT_EQ(elem_intersection(q, 0.0005), -1);
}

TEST(Elements, RandomIntersectionsAgainstReferences)
{
    std::mt19937 g(4137);
    std::uniform_real_distribution<double> c(-10, 10), r(0.5, 8);
    enum Sorte { LL, LC, CC };
    struct Cas {
        Sorte sorte;
        double v[8];
    };
    std::vector<Cas> cas;
    std::string lignes;
    for (int i = 0; i < 900; ++i) {
        Cas k{static_cast<Sorte>(i % 3), {c(g), c(g), c(g), c(g), c(g), c(g), c(g), c(g)}};
        if (k.sorte != LL) k.v[2] = r(g);
        if (k.sorte == CC) k.v[5] = r(g);
        const char* nom = k.sorte == LL ? "LL" : k.sorte == LC ? "LC" : "CC";
        lignes += nom;
        for (int j = 0; j < (k.sorte == CC ? 6 : k.sorte == LC ? 7 : 8); ++j) lignes += " " + texte(k.v[j]);
        lignes += "\n";
        cas.push_back(k);
    }
    const std::vector<double> ref = nombres(oracle("elements_oracle.py", lignes));
    Rec a, b, q;
    elem_references(q, a, b);
    size_t i_ref = 0;
    int compares = 0;
    for (const Cas& k : cas) {
        const int n_ref = static_cast<int>(ref.at(i_ref));
        std::vector<double> pts_ref(ref.begin() + static_cast<long>(i_ref) + 1,
                                    ref.begin() + static_cast<long>(i_ref) + 1 + 2 * n_ref);
        i_ref += 1 + 2 * static_cast<size_t>(n_ref);
        const double* v = k.v;
        bool douteux = false;
        if (k.sorte == LL) {
            ligne(a, v[0], v[1], v[2], v[3]);
            ligne(b, v[4], v[5], v[6], v[7]);
        } else if (k.sorte == LC) {
            cercle(a, v[0], v[1], v[2]);
            ligne(b, v[3], v[4], v[5], v[6]);
            // Near tangency or a crossing at an end of the segment.
            const double l = std::hypot(v[5] - v[3], v[6] - v[4]);
            const double o = ((v[5] - v[3]) * (v[1] - v[4]) - (v[6] - v[4]) * (v[0] - v[3])) / l;
            douteux = std::fabs(std::fabs(o) - v[2]) < 0.01 ||
                      std::fabs(std::hypot(v[3] - v[0], v[4] - v[1]) - v[2]) < 0.01 ||
                      std::fabs(std::hypot(v[5] - v[0], v[6] - v[1]) - v[2]) < 0.01;
        } else {
            cercle(a, v[0], v[1], v[2]);
            cercle(b, v[3], v[4], v[5]);
            const double D = std::hypot(v[3] - v[0], v[4] - v[1]);
            douteux = std::fabs(D - v[2] - v[5]) < 0.01 || std::fabs(D - std::fabs(v[2] - v[5])) < 0.01;
        }
        const int n = elem_intersection(q, 0.0005);
        if (douteux) continue;
        if (k.sorte == LL) {
            // Crossings at 0.0001 beyond an end count on ours only.
            if (n == -1) continue;
            if (n != n_ref) {
                const double u = lit(q, 40), w = lit(q, 41);
                const double la = std::hypot(v[2] - v[0], v[3] - v[1]), lb = std::hypot(v[6] - v[4], v[7] - v[5]);
                EXPECT_TRUE(std::fabs(u) < 0.001 || std::fabs(u - la) < 0.001 || std::fabs(w) < 0.001 ||
                            std::fabs(w - lb) < 0.001);
                continue;
            }
            if (n == 1) {
                EXPECT_NEAR(lpt(q, 10)[0], pts_ref[0], 1e-9);
                EXPECT_NEAR(lpt(q, 10)[1], pts_ref[1], 1e-9);
            }
        } else {
            EXPECT_EQ(std::max(n, 0), n_ref);
            if (std::max(n, 0) != n_ref) continue;
            std::vector<std::pair<double, double>> ours, theirs;
            if (n >= 1) ours.push_back({lpt(q, 10)[0], lpt(q, 10)[1]});
            if (n == 2) ours.push_back({lpt(q, 11)[0], lpt(q, 11)[1]});
            for (int j = 0; j < n_ref; ++j) theirs.push_back({pts_ref[2 * j], pts_ref[2 * j + 1]});
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            for (size_t j = 0; j < ours.size(); ++j) {
                EXPECT_NEAR(ours[j].first, theirs[j].first, 1e-8);
                EXPECT_NEAR(ours[j].second, theirs[j].second, 1e-8);
            }
        }
        ++compares;
    }
    EXPECT_GT(compares, 700);
}

}  // namespace
