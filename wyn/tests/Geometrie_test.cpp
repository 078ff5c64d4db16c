// The geometry and numeric helpers: rounding (against the text route of
// the quotient), masks, indexes, the timer on a fake clock, plane frames
// (against the base library's two-point Helmert and round trips), faces
// (against the plane through their points, by Eigen) and areas.
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "fundal/geometry/Mat2D.h"
#include "fundal/geometry/angles.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"

namespace {

constexpr double kMm = 1e-3;

// The quotient written with "%.20f", cut at its point and multiplied back.
double arrondiTexte(double v, double pas)
{
    if (pas == 0) return v;
    const double q = (v >= 0 ? v + pas / 2 : v - pas / 2) / pas;
    char texte[400];
    const auto r = std::to_chars(texte, texte + sizeof texte, q, std::chars_format::fixed, 20);
    *r.ptr = 0;
    if (char* point = std::strchr(texte, '.')) *point = 0;
    double entier = 0;
    std::from_chars(texte, texte + std::strlen(texte), entier);
    if (texte[0] == '-' && entier == 0) entier = -0.0;
    return entier * pas;
}

TEST(Arrondis, ArrondiPasAsTheTextRouteBitForBit)
{
    const struct {
        double v, pas, attendu;
    } kCas[] = {
        {2.5, 1, 3}, {-2.5, 1, -3}, {2.4999, 1, 2}, {-0.4, 1, -0.0}, {7.3, 0, 7.3},
        {-7.3, 0, -7.3}, {0.125, 0.05, 0.1},  // the quotient is 2.9999999999999996
        {1234.5678, 0.01, 1234.57}, {0, 1, 0},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.v << " / " << c.pas);
        EXPECT_EQ(arrondi_pas(c.v, c.pas), c.attendu);
        EXPECT_EQ(std::signbit(arrondi_pas(c.v, c.pas)), std::signbit(arrondiTexte(c.v, c.pas)));
    }
    std::mt19937_64 g(27);
    std::uniform_real_distribution<double> valeur(-1e7, 1e7), exposant(-6, 3);
    const double pasFixes[] = {1, 0.5, 0.001, 0.01, 5, 100};
    for (int i = 0; i < 200000; ++i) {
        const double v = valeur(g) * std::pow(10.0, exposant(g) - 3);
        const double pas = i % 3 == 0 ? pasFixes[i % 6] : std::pow(10.0, std::floor(exposant(g)));
        const double a = arrondi_pas(v, pas), b = arrondiTexte(v, pas);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << v << " / " << pas;
    }
}

TEST(Arrondis, IarrondiPasWithinItsTolerance)
{
    const struct {
        int32_t v, pas, tol, attendu;
    } kCas[] = {
        {1049, 100, 50, 1000},  {1049, 100, 40, 1049},   {1050, 100, 50, 1100},  {-1050, 100, 50, -1100},
        {-1049, 100, 49, -1000}, {1049, 0, 50, 1049},    {1049, 100, 0, 1049},   {1050, -100, 50, 1100},
        {2147483647, 1000, 1000, 2147483647},  // the nearest multiple is beyond the range
    };
    for (const auto& c : kCas) EXPECT_EQ(iarrondi_pas(c.v, c.pas, c.tol), c.attendu) << c.v << ' ' << c.pas << ' ' << c.tol;
}

TEST(Points, BearingsDistancesAndTolerances)
{
    const double o[3] = {1, 1, 0}, n[3] = {1, 3, 0}, s[3] = {1, -1, 0};
    double l = -1;
    EXPECT_EQ(angle_2pts(o, o, &l), 0);
    EXPECT_EQ(l, 0);
    EXPECT_DOUBLE_EQ(angle_2pts(o, n, &l), M_PI / 2);
    EXPECT_EQ(l, 2);
    EXPECT_DOUBLE_EQ(angle_2pts(o, s, nullptr), 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(angle_2pts(nullptr, s, nullptr), intervalle_2pi(std::atan2(-1, 1)));
    const int32_t ia[3] = {0, 0, 0}, ib[3] = {3, 4, 0};
    int32_t il = 0;
    EXPECT_DOUBLE_EQ(angle_2ipts(ia, ib, &il), std::atan2(4, 3));
    EXPECT_EQ(il, 5);
    EXPECT_EQ(idist2d(ia, ib), 5);
    double r[3] = {0, 0, 7};
    pt_polaire(r, o, M_PI / 2, 2);
    EXPECT_NEAR(r[0], 1, 1e-15);
    EXPECT_DOUBLE_EQ(r[1], 3);
    const int32_t im[3] = {-3, 3, 1}, in[3] = {0, 0, 0};
    int32_t m[3];
    ipt_milieu_entier(m, im, in);
    EXPECT_EQ(m[0], -1);  // toward zero
    EXPECT_EQ(m[1], 1);
    EXPECT_EQ(pt2d_egal_tol(o, n, 0), 0);
    EXPECT_EQ(pt2d_egal_tol(o, n, -2), 1);
    EXPECT_EQ(pt2d_egal_tol(o, n, 1.999), 0);
    const double h1[3] = {0, 0, 1}, h2[3] = {3, 0, 5};
    EXPECT_EQ(pt_egal_tol(h1, h2, 5), 1);   // sqrt(9 + 16)
    EXPECT_EQ(pt_egal_tol(h1, h2, 4.99), 0);
    const int32_t j1[3] = {0, 0, 0}, j2[3] = {2, -2, 9};
    EXPECT_EQ(ipt_egal_tol(j1, j2, 2, 0), 1);
    EXPECT_EQ(ipt_egal_tol(j1, j2, 2, 1), 0);
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    pt_echange(a, b);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(b[2], 3);
    octets_echange(a, b, sizeof a);
    EXPECT_EQ(a[0], 1);
}

TEST(Nombres, MasksIndexesAndSigns)
{
    EXPECT_EQ(texte_vers_masque("013", 0), 2 | 4 | 16);
    char t[20];
    EXPECT_STREQ(masque_vers_texte(t, texte_vers_masque("013", 0), 0), "013");
    EXPECT_EQ(texte_vers_masque("*", 0), 0x1FFFE);
    EXPECT_STREQ(masque_vers_texte(t, 0x1FFFE, 0), "0123456789:;<=>");
    EXPECT_EQ(texte_vers_masque("", 0), 0);
    EXPECT_EQ(texte_vers_masque("a9b", 0), 1 << 10);
    const double v[] = {3, 1, 1, 2};
    EXPECT_EQ(indice_min(v, 4), 1);
    EXPECT_EQ(indice_max(v, 4), 0);
    EXPECT_EQ(indice_min(v, 1), 0);
    EXPECT_EQ(meme_signe(0, -1), 1);
    EXPECT_EQ(meme_signe(2, -1), 0);
    EXPECT_EQ(reel_min(2, 2), 2);
    EXPECT_DOUBLE_EQ(acos_gr(0), -100);  // grads run clockwise
}

int64_t g_maintenant = 0;
int64_t horloge() { return g_maintenant; }

TEST(Chrono, TenthsOfASecondOnAFakeClock)
{
    chrono_horloge(horloge);
    g_maintenant = 1000;
    EXPECT_EQ(chrono(0), 0);
    g_maintenant = 3000;
    EXPECT_EQ(chrono(4), 20);
    EXPECT_EQ(chrono(1), 20);  // lap restarted at 3000
    g_maintenant = 3500;
    EXPECT_EQ(chrono(1), 5);
    EXPECT_EQ(chrono(2), 25);  // since the start; lap restarted at 3500
    g_maintenant = 4000;
    EXPECT_EQ(chrono(7), 5);
    EXPECT_EQ(chrono(3), 30);  // both restarted at 4000
    g_maintenant = 4199;
    EXPECT_EQ(chrono(4), 1);
    chrono_horloge(nullptr);
}

// --- Frames.

TEST(Reperes, OriginAndAngleFrameOnKnownPoints)
{
    const double o[3] = {100, 200, 10};
    repere_plan* r = repere_cree(nullptr, 1, o, 0, 0, 0);
    ASSERT_TRUE(r);
    // Angle 0: the frame's x axis runs north, its y axis west.
    const struct {
        double x, y, z, fx, fy, fz;
    } kCas[] = {{100, 205, 10, 5, 0, 0}, {103, 200, 12, 0, -3, 2}, {97, 196, 10, -4, 3, 0}};
    for (const auto& c : kCas) {
        double p[3] = {c.x, c.y, c.z};
        ASSERT_EQ(repere_applique(r, p, 0), 1);
        EXPECT_NEAR(p[0], c.fx, 1e-12);
        EXPECT_NEAR(p[1], c.fy, 1e-12);
        EXPECT_NEAR(p[2], c.fz, 1e-12);
        repere_applique(r, p, 256);
        EXPECT_NEAR(p[0], c.x, 1e-9);
        EXPECT_NEAR(p[1], c.y, 1e-9);
    }
    EXPECT_DOUBLE_EQ(r->angle, -M_PI / 2);
    EXPECT_EQ(repere_libere(r), 1);
    double p[3] = {1, 2, 3};
    EXPECT_EQ(repere_applique(r, p, 0), 0);  // freed
    EXPECT_EQ(p[0], 1);
}

TEST(Reperes, TwoPairsFrameIsTheTwoPointHelmert)
{
    std::mt19937_64 g(31);
    std::uniform_real_distribution<double> c(-5000, 5000);
    for (int k = 0; k < 50; ++k) {
        const double p1[3] = {c(g), c(g), c(g)}, q1[3] = {c(g), c(g), c(g)};
        const double p2[3] = {c(g), c(g), p1[2]}, q2[3] = {c(g), c(g), q1[2]};
        double donnees[12];
        std::memcpy(donnees, p1, 24);
        std::memcpy(donnees + 3, q1, 24);
        std::memcpy(donnees + 6, p2, 24);
        std::memcpy(donnees + 9, q2, 24);
        repere_plan* r = repere_cree(nullptr, 3, donnees, 0, 0, 0);
        ASSERT_TRUE(r);
        Mat2D helmert;
        ASSERT_TRUE(helmert.SetFromPt1Pt2PtN1ptN2(p1, p2, q1, q2));
        double sim[5];
        sim2d_depuis_couples(sim, p1, q1, p2, q2);
        for (int i = 0; i < 5; ++i) {
            const double x[3] = {c(g), c(g), c(g)};
            double a[3] = {x[0], x[1], x[2]}, b[2], s[3];
            repere_applique(r, a, 0);
            helmert.ApplyToPt(b, x);
            sim2d_applique(sim, s, x);
            EXPECT_NEAR(a[0], b[0], kMm);
            EXPECT_NEAR(a[1], b[1], kMm);
            EXPECT_NEAR(s[0], b[0], kMm);
            EXPECT_NEAR(s[1], b[1], kMm);
            EXPECT_NEAR(a[2], x[2] - p1[2] + q1[2], 1e-9);
            EXPECT_NEAR(s[2], x[2] - p1[2] + q1[2], 1e-9);
            repere_applique(r, a, 256);
            EXPECT_NEAR(a[0], x[0], kMm);
            EXPECT_NEAR(a[1], x[1], kMm);
            EXPECT_NEAR(a[2], x[2], 1e-9);
        }
    }
    repere_libere(nullptr);
}

TEST(Reperes, SharingRefillingAndDegenerateFrames)
{
    repere_libere(nullptr);
    const double d[7] = {1, 2, 0, 0.5, -0.25, 0.25, 0.5};
    repere_plan* a = repere_cree(nullptr, 1002, d, 0, 0, 0);
    repere_plan* b = repere_cree(nullptr, 1002, d, 0, 0, 0);
    repere_plan* c = repere_cree(nullptr, 2, d, 0, 0, 0);
    EXPECT_EQ(a, b);  // shared
    EXPECT_NE(a, c);  // not asked to share
    EXPECT_NEAR(a->echelle_x, std::hypot(0.5, 0.25), 1e-15);
    EXPECT_NEAR(a->angle, -intervalle_2pi(std::atan2(-0.25, 0.5)), 1e-15);
    // The inverse taken back to the identity.
    const double* m = a->mat;
    const double* i = a->inverse;
    EXPECT_NEAR(i[0] * m[0] + i[1] * m[2], 1, 1e-15);
    EXPECT_NEAR(i[0] * m[1] + i[1] * m[3], 0, 1e-15);
    // Refilled in place: same record, new values, its flags kept.
    a->drapeaux = 7;
    const double o[3] = {10, 20, 30};
    EXPECT_EQ(repere_cree(a, 1, o, M_PI / 2, 2, 0), a);
    EXPECT_EQ(a->drapeaux, 7);
    EXPECT_EQ(a->origine[2], 30);
    EXPECT_DOUBLE_EQ(a->echelle_y, 0.5);  // sy 0 counts as sx
    // A matrix that sends everything to a line is refused.
    const double plat[7] = {0, 0, 0, 1, 2, 2, 4};
    EXPECT_EQ(repere_cree(nullptr, 2, plat, 0, 0, 0), nullptr);
    const double deux[12] = {1, 1, 0, 5, 5, 0, 1, 1, 0, 6, 6, 0};  // P1 = P2
    EXPECT_EQ(repere_cree(nullptr, 3, deux, 0, 0, 0), nullptr);
    EXPECT_EQ(repere_libere(nullptr), 2);
    EXPECT_EQ(repere_libere(nullptr), 0);
}

TEST(Reperes, PerValueStepOnPointsRealsAndOrientations)
{
    const double o[3] = {0, 0, 0};
    repere_plan* r = repere_cree(nullptr, 1, o, M_PI / 2, 2, 4);  // x' = x / 2, y' = y / 4
    ASSERT_TRUE(r);
    r->drapeaux = 1 | 2 | 4;
    double p[3] = {4, 8, 1};
    repere_rappel_valeur(10, p, 5002, r);
    EXPECT_DOUBLE_EQ(p[0], 2);
    EXPECT_DOUBLE_EQ(p[1], 2);
    double vide[3] = {_RVIDE, 1, 1};
    repere_rappel_valeur(10, vide, 5002, r);
    EXPECT_EQ(vide[0], _RVIDE);
    double h = 10;
    repere_rappel_valeur(40, &h, 5001, r);
    EXPECT_DOUBLE_EQ(h, 10 * r->echelle_y);
    double w = 10;
    repere_rappel_valeur(41, &w, 5001, r);
    EXPECT_DOUBLE_EQ(w, 10 * r->echelle_x);
    double autre = 10;
    repere_rappel_valeur(44, &autre, 5001, r);
    EXPECT_EQ(autre, 10);
    double a = 0.5;
    repere_rappel_valeur(50, &a, 5008, r);
    EXPECT_NEAR(a, intervalle_2pi(0.5 + r->angle), 1e-15);
    r->drapeaux = 8 | 256;
    double zero = 0;
    repere_rappel_valeur(50, &zero, 5008, r);
    EXPECT_EQ(zero, 0);  // flag 8 leaves a zero angle
    double b = 1;
    repere_rappel_valeur(50, &b, 5008, r);
    EXPECT_NEAR(b, intervalle_2pi(1 - r->angle), 1e-15);
    r->drapeaux = 2;
    double exact = -r->angle;
    repere_rappel_valeur(50, &exact, 5008, r);
    EXPECT_EQ(exact, 1e-16);  // a zero result is kept away from zero
    int decimales = 2;
    double q[3] = {1.23456, -1.2349, 9.999};
    arrondi_rappel_point(10, q, 5002, &decimales);
    EXPECT_DOUBLE_EQ(q[0], 1.23);
    EXPECT_DOUBLE_EQ(q[1], -1.23);
    EXPECT_DOUBLE_EQ(q[2], 10);
    // An entity name reads as no record yet: one line, 1.
    const int64_t nom[2] = {(int64_t{1} << 40) + 0x180, 0};
    EXPECT_EQ(repere_transforme_entite(r, nom, 0), 1);
    repere_libere(r);
}

TEST(Reperes, ThreeDimensionalFramesAgainstEigen)
{
    const Eigen::Matrix3d m =
        (Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(-1.1, Eigen::Vector3d::UnitX()))
            .toRotationMatrix();
    const Eigen::Vector3d t(10, -20, 5);
    double repere[12];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) repere[3 * r + c] = m(r, c);
    for (int r = 0; r < 3; ++r) repere[9 + r] = t(r);
    const double p[3] = {1.5, -2, 7};
    double g[3], l[3];
    repere3d_vers_global(g, p, repere);
    const Eigen::Vector3d attendu = m * Eigen::Vector3d(p[0], p[1], p[2]) + t;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], attendu(i), 1e-12);
    repere3d_vers_local(l, g, repere);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(l[i], p[i], 1e-12);
    // The frame's vectors (its three triples) go into the columns; from a
    // 4x4 matrix they come back from the rows.
    double mat[3][4], retour[12], mat4[4][4] = {};
    repere_vers_mat(mat, repere);
    for (int r = 0; r < 3; ++r) {
        for (int v = 0; v < 3; ++v) EXPECT_EQ(mat[r][v], repere[3 * v + r]);
        EXPECT_EQ(mat[r][3], repere[9 + r]);
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mat4[r][c] = 10 * r + c;
    mat_vers_repere(retour, mat4);
    const double lignes[12] = {0, 1, 2, 10, 11, 12, 20, 21, 22, 3, 13, 23};
    EXPECT_EQ(std::memcmp(retour, lignes, sizeof lignes), 0);
}

// --- Faces and areas.

TEST(Faces, TrianglesAgainstThePlaneThroughTheirPoints)
{
    std::mt19937_64 g(5);
    std::uniform_real_distribution<double> c(-100, 100), u(0.05, 0.9);
    for (int k = 0; k < 200; ++k) {
        double f[12];
        for (int i = 0; i < 9; ++i) f[i] = c(g);
        f[9] = _RVIDE;
        f[10] = f[11] = 0;
        // A point inside: barycentric weights.
        const double a = u(g), b = u(g) * (1 - a);
        double p[3] = {f[0] + a * (f[3] - f[0]) + b * (f[6] - f[0]), f[1] + a * (f[4] - f[1]) + b * (f[7] - f[1]), 0};
        Eigen::Matrix3d m;
        Eigen::Vector3d z;
        for (int i = 0; i < 3; ++i) {
            m.row(i) << f[3 * i], f[3 * i + 1], 1;
            z(i) = f[3 * i + 2];
        }
        const Eigen::Vector3d plan = m.colPivHouseholderQr().solve(z);
        const int r = face_z_interpole(p, f);
        ASSERT_GE(r, 1) << k;
        EXPECT_NEAR(p[2], plan(0) * p[0] + plan(1) * p[1] + plan(2), 1e-6) << k;
    }
}

TEST(Faces, CrossingRulesOnQuadrilaterals)
{
    const double carre[12] = {0, 0, 0, 10, 0, 0, 10, 10, 10, 0, 10, 0};
    const double noeud[12] = {0, 0, 0, 10, 10, 10, 10, 0, 20, 0, 10, 30};  // a bow tie
    const struct {
        const double* face;
        double x, y;
        int position;
        double z;
    } kCas[] = {
        {carre, 5, 5, 1, 2.5},    // crossings x 0 (z 0) and x 10 (z 5)
        {carre, 15, 5, 0, -1},    // right of both crossings
        {carre, 5, 0, -1, -1},    // y at the lowest: no edge counts it
        {carre, 5, 10, 1, 5},     // y at the top counts
        {noeud, 7, 5, 3, 21},     // four crossings: x 0, 5, 5, 10; the pair (5, 10)
        {noeud, 5, 5, 1, 5},      // the first pair holding x: (0, 5)
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.x << ' ' << c.y);
        double p[3] = {c.x, c.y, -99};
        EXPECT_EQ(face_z_interpole(p, c.face), c.position);
        if (c.position > 0) EXPECT_NEAR(p[2], c.z, 1e-12);
        else EXPECT_EQ(p[2], -99);
    }
    // Two crossings at the same x: the second one's z.
    const double vertical[12] = {5, 0, 1, 5, 10, 3, 5, 0, 7, _RVIDE, 0, 0};
    double p[3] = {5, 5, 0};
    EXPECT_EQ(face_z_interpole(p, vertical), 1);
    EXPECT_NEAR(p[2], 5, 1e-12);  // (5, z 2) then (5, z 5): z2
}

TEST(Faces, AreasSignedClockwisePositive)
{
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {1, 1, 0}, d[3] = {0, 1, 0};
    EXPECT_DOUBLE_EQ(aire_quadri(a, b, c, d), -1);
    EXPECT_DOUBLE_EQ(aire_quadri(a, d, c, b), 1);
    const double horaire[12] = {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    EXPECT_EQ(aire_pts4(horaire), 100);
    const double triangle[12] = {0, 0, 0, 3, 0, 0, 0, 3, 0, _RVIDE, 0, 0};
    EXPECT_EQ(aire_pts4(triangle), -4);  // -4.5 truncated
    const double segment[12] = {0, 0, 0, 3, 3, 0, _RVIDE, 0, 0, 5, 5, 0};
    EXPECT_EQ(aire_pts4(segment), 0);  // stops at the first empty point
}

}  // namespace
