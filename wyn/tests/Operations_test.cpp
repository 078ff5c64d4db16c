// Operations on entity records: reversal, moves, rounding, polyline widths
// and the conversion into calculation records.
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

struct Rec {
    _UENT* r;
    explicit Rec(const char* nom) : r(e_alloc(1, nullptr)) { type(r, nom); }
    ~Rec() { e_libere(&r); }
    operator _UENT*() const { return r; }
};

void pt(_UENT* r, int code, double x, double y, double z = 0)
{
    const double p[3] = {x, y, z};
    ASSERT_EQ(e_write(r, code, p), 1);
}

void reel(_UENT* r, int code, double v)
{
    ASSERT_EQ(e_write(r, code, &v), 1);
}

double lit(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    double d = _RVIDE;
    if (v) std::memcpy(&d, v, sizeof d);
    return d;
}

std::vector<double> lpt(_UENT* r, int code)
{
    double p[3];
    std::memcpy(p, e_read(r, code), sizeof p);
    return {p[0], p[1], p[2]};
}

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

    Rec f("3DFACE");
    pt(f, 10, 0, 0);
    pt(f, 11, 1, 0);
    pt(f, 12, 1, 1);
    pt(f, 13, 1, 1);
    EXPECT_EQ(e_invsens(f), 3);
    EXPECT_EQ(lpt(f, 10)[1], 1);
    EXPECT_EQ(lpt(f, 12)[0], 0);
    EXPECT_EQ(lpt(f, 13)[0], 0);
    pt(f, 13, 0, 1);
    EXPECT_EQ(e_invsens(f), 4);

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
    EXPECT_EQ(lpt(t, 11)[0], _RVIDE);

    Rec p("POLYLINE");
    vertex(p, 0, 0, 5);
    vertex(p, 1, 0, 5);
    EXPECT_EQ(e_deplace(p, 1, 1, 2), 2);
    EXPECT_EQ(lpt(ent_poly_premier_vertex(p), 10), (std::vector<double>{1, 1, 7}));
    EXPECT_EQ(lpt(p, 10)[2], 7);
    EXPECT_EQ(e_deplace(nullptr, 1, 1, 1), -1);

    Rec l("LINE");
    pt(l, 10, 1.23456, -1.23556, 0.005);
    pt(l, 11, 2, 2);
    reel(l, 50, 0.123456);
    EXPECT_EQ(e_arrondi(l, 2, 0, 3), 1);
    EXPECT_EQ(lpt(l, 10), (std::vector<double>{1.23, -1.24, 0.01}));
    EXPECT_DOUBLE_EQ(lit(l, 50), 0.123);
}

TEST(Operations, PolylineWidth)
{
    // The width coded by a first segment across the line's direction.
    auto poly = [](const char* ltype) {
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
    EXPECT_NEAR(e_rlarg(m, 1, 0, 1, 1.17, 1), 0.4, 1e-15);
    EXPECT_NEAR(lit(m, 42), 0.4, 1e-15);
    EXPECT_EQ(lpt(ent_poly_premier_vertex(m), 10)[1], 0.4);
    e_libere(&m);
    m = poly("L12");
    EXPECT_EQ(e_rlarg(m, 1, 0, 1, 1.17, 0), 0);
    EXPECT_NEAR(e_rlarg(m, 0, 0, 1, 1.17, 0), 0.4, 1e-15);
    EXPECT_EQ(e_poly_larg0(m, 0), 1);
    e_libere(&m);
}

TEST(Operations, ToCalculationRecords)
{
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
    EXPECT_EQ(lit(c, 42), _400rd);

    for (const char* nom : {"POINT", "INSERT"}) {
        Rec p(nom);
        pt(p, 10, 7, 8);
        EXPECT_EQ(e_vers_calcul(c, p, 0.0005), 2) << nom;
        EXPECT_EQ(lit(c, 42), __400rd);
    }

    Rec p("POLYLINE");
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
    EXPECT_EQ(e_pour_points(l, plus_un, 0, &n), 2);

    Rec p("POLYLINE");
    _UENT* v[4];
    for (int i = 0; i < 4; ++i) v[i] = vertex(p, i, 0);
    const uint16_t doux = 1;
    e_write(v[1], 70, &doux);
    e_write(v[2], 70, &doux);
    EXPECT_EQ(e_vertex_purge(p, v[2], 1), v[0]);
    EXPECT_EQ(v[0]->suivant, v[3]);
    EXPECT_EQ(e_vertex_purge(p, nullptr, 0), v[0]);
    EXPECT_EQ(ent_poly_dernier_vertex(p), v[0]);
}

int decale_x(int code, void* valeur, int, void*)
{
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
    i.r->suivant = a;
    a->precedent = i.r;
    EXPECT_EQ(e_repere_tran(i, decale_x, 1, rep), 2);  // the insert's 10 and 50
    EXPECT_EQ(lpt(i, 10)[0], 1);
    EXPECT_EQ(lpt(a, 10), (std::vector<double>{6, 5, 0}));
    EXPECT_EQ(lpt(a, 11)[0], _RVIDE);
    EXPECT_EQ(rep->drapeaux, 18);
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
    std::mt19937 g(3727);
    std::uniform_real_distribution<double> c(-10, 10), f(0.05, 0.95), o(-0.0015, 0.0015);
    std::vector<std::vector<double>> cas;
    std::string lignes;
    for (int i = 0; i < 500; ++i) {
        const double ax = c(g), ay = c(g), cx = c(g), cy = c(g), u = f(g), d = o(g);
        const double l = std::hypot(cx - ax, cy - ay);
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
        const int attendu = (r[0] >= tol || r[1] >= 2 * tol || r[2] >= 2 * tol) ? 1 : 0;
        const double a[3] = {cas[i][0], cas[i][1], 0}, b[3] = {cas[i][2], cas[i][3], 0}, cc[3] = {cas[i][4], cas[i][5], 0};
        EXPECT_EQ(pt_hors_tube(tol, a, b, cc, 2), attendu) << i;
        hors += attendu;
    }
    EXPECT_GT(hors, 50);
    EXPECT_LT(hors, 450);
    // In the vertical plane b' lies 0.0012 from a'c' and a', c' 0.0024
    // from the other sides: off with a tolerance of 0.001, on with 0.003.
    const double a[3] = {0, 0, 10}, b[3] = {5, 0, 15.003}, cc[3] = {10, 0, 20};
    EXPECT_EQ(pt_hors_tube(0.001, a, b, cc, 2), 0);
    EXPECT_EQ(pt_hors_tube(0.001, a, b, cc, 3), 1);
    EXPECT_EQ(pt_hors_tube(0.003, a, b, cc, 3), 0);
}

}  // namespace
