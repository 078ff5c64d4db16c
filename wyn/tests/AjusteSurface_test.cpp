// Area adjustment of a parcel polyline: the edge rows, random convex and
// concave parcels against python3-shapely's area in the three modes, the
// growth along a neighbour's line and the slots of a linked LINE.
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/AjusteSurface.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Valeurs.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

class Ajuste : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        ajuste_surface_memo = 1000.0;
    }
};

struct P {
    double x, y, b = 0;
};

// A polyline closed by a last vertex on its first.
_UENT* parcelle(const std::vector<P>& ps)
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    std::vector<P> t = ps;
    t.push_back(ps.front());
    t.back().b = 0;
    for (const P& s : t) {
        _UENT* v = e_ajoute(2, m);
        type(v, "VERTEX");
        const double p[3] = {s.x, s.y, 0};
        e_write(v, 10, p);
        v->v.renflement = s.b;
    }
    _UENT* f = e_ajoute(2, m);
    type(f, "SEQEND");
    return m;
}

std::vector<P> sommets(_UENT* m)
{
    std::vector<P> r;
    for (_UENT* v = ent_poly_premier_vertex(m); v && v->type == T_VERTEX; v = v->suivant)
        r.push_back({v->v.pt[0], v->v.pt[1], v->v.renflement});
    return r;
}

_UENT* record(const int64_t h[2])
{
    ent_handle x = {h[0], h[1]};
    return static_cast<_UENT*>(eh_record(x));
}

struct Resultat {
    SlotsAjuste s;
    int r = 0;
    std::vector<P> contour, cote;
    std::string sortie, calque, ltype;
    int couleur = 0;
};

Resultat ajuste(const std::vector<P>& ps, double x, double y, double w, Couche* c = nullptr, _UENT* m = nullptr)
{
    Resultat r;
    _UENT* p = m ? m : parcelle(ps);
    Sortie s;
    const double pt[3] = {x, y, 0};
    r.r = poly_ajuste_surface(0, p, pt, w, c, &r.s);
    r.sortie = texte();
    if (_UENT* a = record(r.s.poly)) {
        r.contour = sommets(a);
        e_libere(&a);
    }
    if (_UENT* b = record(r.s.cote)) {
        r.cote = sommets(b);
        r.calque = b->e.calque;
        r.ltype = b->e.ltype;
        r.couleur = b->e.c62;
        e_libere(&b);
    }
    e_libere(&p);
    return r;
}

// "x y b ..." of the adjusted ring (outline then the new side closing it).
std::string anneau(const Resultat& r)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << "C";
    for (const P& v : r.contour) s << ' ' << v.x << ' ' << v.y << ' ' << v.b;
    return s.str();
}

const std::vector<P> kRect = {{0, 0}, {0, 10}, {20, 10}, {20, 0}};

TEST_F(Ajuste, ShortSideMovedInParallel)
{
    const Resultat r = ajuste(kRect, 20, 5, 150);
    ASSERT_EQ(r.r, 1) << r.sortie;
    ASSERT_EQ(r.cote.size(), 2u);
    // The new side runs from its new start (on the bottom line) to its new
    // end (on the top line), 5 m inside.
    EXPECT_NEAR(r.cote[0].x, 15, 1e-4);
    EXPECT_NEAR(r.cote[0].y, 0, 1e-9);
    EXPECT_NEAR(r.cote[1].x, 15, 1e-4);
    EXPECT_NEAR(r.cote[1].y, 10, 1e-9);
    ASSERT_EQ(r.contour.size(), 4u);
    EXPECT_NEAR(r.contour.front().x, r.cote[0].x, 1e-12);
    EXPECT_NEAR(r.contour.back().x, r.cote[1].x, 1e-12);
}

TEST_F(Ajuste, CornerPickTurnsTheSide)
{
    // Near the bottom end: that end slides, the side turns about (20, 10).
    const Resultat r = ajuste(kRect, 20, 0.5, 150);
    ASSERT_EQ(r.r, 1) << r.sortie;
    ASSERT_EQ(r.cote.size(), 2u);
    EXPECT_NEAR(r.cote[0].x, 10, 1e-3);
    EXPECT_NEAR(r.cote[0].y, 0, 1e-9);
    EXPECT_NEAR(r.cote[1].x, 20, 1e-12);
    EXPECT_NEAR(r.cote[1].y, 10, 1e-12);
    // Near the top end: the top end slides.
    const Resultat h = ajuste(kRect, 20, 9.5, 150);
    ASSERT_EQ(h.r, 1);
    EXPECT_NEAR(h.cote[0].x, 20, 1e-12);
    EXPECT_NEAR(h.cote[1].x, 10, 1e-3);
    EXPECT_NEAR(h.cote[1].y, 10, 1e-9);
}

TEST_F(Ajuste, NearlyTheWantedAreaIsLeftAlone)
{
    const Resultat r = ajuste(kRect, 20, 5, 200.05);
    ASSERT_EQ(r.r, 1);
    EXPECT_TRUE(r.cote.empty());
    EXPECT_EQ(r.contour.size(), 5u);
    EXPECT_DOUBLE_EQ(ajuste_surface_memo, 200.05);
}

TEST_F(Ajuste, PromptOffersTheRememberedArea)
{
    std::vector<std::u16string> invites;
    std::vector<std::u16string> reponses = {u"", u"180"};
    size_t k = 0;
    cad::setLineReader([&](std::u16string& l, std::u16string_view invite) {
        invites.emplace_back(invite);
        if (k >= reponses.size()) return false;
        l = reponses[k++];
        return true;
    });
    // Enter: the remembered 1000 (the first time); the side moves out 40.
    const Resultat r = ajuste(kRect, 20, 5, 0);
    ASSERT_EQ(r.r, 1) << r.sortie;
    EXPECT_NEAR(r.cote[0].x, 100, 1e-3);
    EXPECT_DOUBLE_EQ(ajuste_surface_memo, 1000);
    // A real typed is taken.
    const Resultat t = ajuste(kRect, 20, 5, 0.05);
    ASSERT_EQ(t.r, 1) << t.sortie;
    EXPECT_NEAR(t.cote[0].x, 18, 1e-3);
    EXPECT_DOUBLE_EQ(ajuste_surface_memo, 180);
    cad::setLineReader(nullptr);
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_NE(etroit(invites[0].c_str()).find("surface parcelle = 200.00 desiree <1000.00> :"), std::string::npos);
    EXPECT_NE(etroit(invites[1].c_str()).find("desiree <1000.00> :"), std::string::npos);
}

TEST_F(Ajuste, Messages)
{
    struct Cas {
        const char* quoi;
        std::string attendu;
    };
    // Not a polyline.
    _UENT* l = e_alloc(1, nullptr);
    type(l, "LINE");
    Resultat r = ajuste({}, 0, 0, 150, nullptr, l);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.sortie, " Cette entite n'est pas une polyligne ");
    // Open.
    _UENT* o = parcelle(kRect);
    ent_poly_dernier_vertex(o)->v.pt[0] = 0.001;
    r = ajuste({}, 20, 5, 150, nullptr, o);
    EXPECT_EQ(r.sortie, " Polyligne depart non fermee ");
    // Out of range.
    r = ajuste(kRect, 20, 5, 100000001);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.sortie, "surface invalide ");
    EXPECT_DOUBLE_EQ(ajuste_surface_memo, 1000);
    // A point far from every side (TOL 0.0005: 50.05).
    r = ajuste(kRect, 200, 5, 150);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.sortie, " Cote non trouve ");
    EXPECT_EQ(r.s.poly[1], 0);
    EXPECT_EQ(r.s.cote[1], 0);
}

// A random star parcel about the origin, clockwise or not, some vertices
// pushed in (concave) or none (convex: a regular polygon jittered).
std::vector<P> etoile(std::mt19937& g, int n, bool concave)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<P> r;
    for (int i = 0; i < n; ++i) {
        const double t = (i + (concave ? 0.3 + 0.4 * u(g) : 0.5)) * 2 * kPi / n;
        const double rr = concave ? 20 + 20 * u(g) : 30;
        r.push_back({rr * std::cos(t), rr * std::sin(t)});
    }
    return r;
}

// The area of a ring of lines and arcs (bulges to the next vertex).
double aire(const std::vector<P>& ps)
{
    double a = 0;
    for (size_t k = 0; k < ps.size(); ++k) {
        const P& p = ps[k];
        const P& q = ps[(k + 1) % ps.size()];
        a += (p.x * q.y - q.x * p.y) / 2;
        if (p.b != 0) {
            const double s = 4 * std::atan(p.b), c = std::hypot(q.x - p.x, q.y - p.y);
            const double r = c / 2 / std::sin(s / 2);
            a += (s - std::sin(s)) * r * r / 2;
        }
    }
    return std::fabs(a);
}

double croix(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Whether the side from vertex i to i + 1 can be moved as the mode says
// (0 parallel, 1 turned about i + 1, 2 about i), its sliding ends on the
// carriers of the adjacent sides, to the area w: the corners at the
// sliding ends must be convex (an end at a reflex corner slides back along
// the extension of its neighbour, across the parcel); a growth is walked
// outwards in small steps, and the ends must neither meet (converging
// carriers) nor pass the adjacent sides' far vertices before the area is
// reached.
bool atteignable(const std::vector<P>& ps, size_t i, int mode, double w)
{
    const size_t n = ps.size(), j = (i + 1) % n;
    const P a = ps[i], b = ps[j], pa = ps[(i + n - 1) % n], pb = ps[(j + 1) % n];
    const double la = std::hypot(a.x - pa.x, a.y - pa.y), lb = std::hypot(b.x - pb.x, b.y - pb.y);
    const double ux = (a.x - pa.x) / la, uy = (a.y - pa.y) / la, vx = (b.x - pb.x) / lb, vy = (b.y - pb.y) / lb;
    const double L = std::hypot(b.x - a.x, b.y - a.y), tx = (b.x - a.x) / L, ty = (b.y - a.y) / L;
    // Both far vertices on the same side of the side's line as the parcel's
    // inside: the ring's turn at a and at b has the sign of its area.
    double signe = 0;
    for (size_t k = 0; k < n; ++k) signe += croix(ps[k].x, ps[k].y, ps[(k + 1) % n].x, ps[(k + 1) % n].y);
    const bool convexeA = croix(a.x - pa.x, a.y - pa.y, tx, ty) * signe > 0;
    const bool convexeB = croix(tx, ty, pb.x - b.x, pb.y - b.y) * signe > 0;
    if ((mode != 2 && !convexeA) || (mode != 1 && !convexeB)) return false;
    const double A = aire(ps);
    if (w <= A) return true;
    auto surface = [&](double sa, double sb) {
        std::vector<P> r = ps;
        r[i].x = a.x + sa * ux;
        r[i].y = a.y + sa * uy;
        r[j].x = b.x + sb * vx;
        r[j].y = b.y + sb * vy;
        return aire(r);
    };
    for (const double sens : {1.0, -1.0}) {
        for (int k = 1; k <= 20000; ++k) {
            double sa = 0, sb = 0;
            if (mode == 0) {
                // The side's line moved by x along its normal meets each
                // carrier at s = x / (normal . carrier direction).
                const double x = sens * k * 0.01, na = croix(tx, ty, ux, uy), nb = croix(tx, ty, vx, vy);
                if (na == 0 || nb == 0) break;
                sa = x / na;
                sb = x / nb;
            } else {
                (mode == 1 ? sa : sb) = sens * k * 0.01;
            }
            const double s = surface(sa, sb);
            if (k == 1 && s < A) break;  // inwards: the other way
            if (sa < -0.9 * la || sb < -0.9 * lb) return false;
            const double ex = b.x + sb * vx - a.x - sa * ux, ey = b.y + sb * vy - a.y - sa * uy;
            if (ex * tx + ey * ty <= 0) return false;
            if (s >= w) return true;
        }
    }
    return false;
}

TEST_F(Ajuste, RandomParcelsReachTheAreaAgainstShapely)
{
    // Convex and concave parcels, some sides arcs (not the moved side nor
    // its neighbours), in the three modes, shrinking and growing: every
    // case reaches the area and leaves a simple parcel. Left out, and
    // counted, the cases that moving the side along the carriers of its
    // neighbours cannot give (atteignable).
    std::mt19937 g(4363);
    std::uniform_real_distribution<double> u(0, 1);
    std::string req;
    std::vector<double> voulu, tolerance;
    std::vector<std::string> quoi;
    int exclus = 0;
    for (int cas = 0; cas < 80; ++cas) {
        const bool concave = cas % 2 == 1;
        std::vector<P> ps = etoile(g, 6 + cas % 5, concave);
        const int mode = cas % 3;
        const bool grandit = (cas / 3) % 2 == 1;
        // The side from vertex i to i + 1; the point at its middle or at a
        // tenth from one end.
        const size_t n = ps.size(), i = static_cast<size_t>(u(g) * n) % n;
        for (size_t k = 0; k < n; ++k) {
            const bool voisin = k == i || k == (i + 1) % n || k == (i + n - 1) % n;
            if (!voisin && cas >= 20 && u(g) < 0.4) ps[k].b = std::tan((u(g) < 0.5 ? 0.3 : -0.3) / 4);
        }
        const P a = ps[i], b = ps[(i + 1) % n];
        const double f = mode == 0 ? 0.5 : mode == 1 ? 0.1 : 0.9;
        const double A = aire(ps);
        const double w = A * (grandit ? 1.0 + 0.02 + 0.08 * u(g) : 0.97 - (concave ? 0.1 : 0.4) * u(g));
        const std::string nom = std::to_string(cas) + (concave ? " concave" : " convex") + " mode " +
                                std::to_string(mode) + (grandit ? " grow" : " shrink");
        if (!atteignable(ps, i, mode, w)) {
            ++exclus;
            continue;
        }
        const Resultat r = ajuste(ps, a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), w);
        ASSERT_EQ(r.r, 1) << nom << r.sortie;
        ASSERT_EQ(r.cote.size(), 2u) << nom;
        req += "V " + anneau(r) + "\n";
        voulu.push_back(w);
        tolerance.push_back(std::hypot(b.x - a.x, b.y - a.y) * 1e-4 + 1e-6);
        quoi.push_back(nom);
    }
    EXPECT_LE(exclus, 20);
    const std::vector<double> o = nombres(oracle("ajuste_oracle.py", req));
    ASSERT_EQ(o.size(), 2 * voulu.size());
    for (size_t k = 0; k < voulu.size(); ++k) {
        EXPECT_NEAR(o[2 * k], voulu[k], tolerance[k]) << quoi[k];
        EXPECT_EQ(o[2 * k + 1], 1) << quoi[k] << ": not simple";
    }
}

TEST_F(Ajuste, AdjacentArcKeepsItsCircle)
{
    // The 20 x 10 rectangle whose bottom side, from (20, 0) to (0, 0), is
    // an arc of sweep 0.8 (anticlockwise: bulging in): the right side moved
    // (middle, near the bottom, near the top), shrinking and growing. The
    // end on the arc stays on its circle; the area is shapely's.
    const double bulge = std::tan(0.8 / 4);
    const std::vector<P> ps = {{0, 0}, {0, 10}, {20, 10}, {20, 0, bulge}};
    const double s = 0.8, r = 10 / std::sin(s / 2);
    const double cx = 10, cy = -r * std::cos(s / 2);  // the centre, below the chord
    const double A = aire(ps);
    struct Cas {
        double y, w;
    };
    // Turning about the top corner, the bottom end slides out along the
    // circle, which curves away: a first step of the solving (the area over
    // L^2 / 2) beyond its tangent meets it nowhere, and the move fails, as
    // for +30 here.
    const Cas kCas[] = {{5, A - 40}, {5, A + 40}, {0.5, A - 30}, {0.5, A + 15}, {9.5, A - 30}, {9.5, A + 30}};
    std::string req;
    for (const Cas& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.y << ' ' << c.w);
        const Resultat t = ajuste(ps, 20, c.y, c.w);
        ASSERT_EQ(t.r, 1) << t.sortie;
        ASSERT_EQ(t.cote.size(), 2u);
        // The new side's end on the bottom arc (its start: the outline is
        // clockwise from there), unless that end stays (the turn about it).
        const P& bas = t.cote[0];
        EXPECT_NEAR(std::hypot(bas.x - cx, bas.y - cy), r, 1e-9);
        req += anneau(t) + "\n";
    }
    const std::vector<double> o = nombres(oracle("ajuste_oracle.py", req));
    ASSERT_EQ(o.size(), std::size(kCas));
    for (size_t k = 0; k < o.size(); ++k) EXPECT_NEAR(o[k], kCas[k].w, 20 * 1e-4 + 1e-6) << k;
}

TEST_F(Ajuste, TurnedSideGrowsAlongANeighboursLine)
{
    // The side x = 20 of the 20 x 10 rectangle turned about one end, the
    // other end sliding on past the corner along a neighbour's lines.
    Couche* c = vc_init("VOISINS", "*", "*", nullptr, 0);
    // From (20, 0): to (25, -1), then on to (35, -1).
    ligne(c, 200000, 0, 0, 250000, -10000, 0);
    ligne(c, 250000, -10000, 0, 350000, -10000, 0);
    // From (20, 10): to (28, 14).
    ligne(c, 200000, 100000, 0, 280000, 140000, 0);
    struct Cas {
        double y, w;      // the point on the side, the wanted area
        double x, ye;     // the sliding end at the end
        size_t sommets;   // of the outline
    };
    // Near the bottom, +20: the triangle (20, 10), (20, 0), P on the first
    // line, 25 t = 20. +40 and +60: 25 over the first line, then the
    // triangle (20, 10), (25, -1), (25 + s, -1) of 5.5 s = 15 or 35. Near
    // the top, +20: 40 t = 20 on the line to (28, 14).
    const Cas kCas[] = {{0.5, 220, 24, -0.8, 5},
                        {0.5, 240, 25 + 15 / 5.5, -1, 6},
                        {0.5, 260, 25 + 35 / 5.5, -1, 6},
                        {9.5, 220, 24, 12, 5}};
    for (const Cas& k : kCas) {
        SCOPED_TRACE(testing::Message() << k.y << ' ' << k.w);
        const Resultat r = ajuste(kRect, 20, k.y, k.w, c);
        ASSERT_EQ(r.r, 1) << r.sortie;
        ASSERT_EQ(r.cote.size(), 2u);
        const P& e = k.y < 5 ? r.cote[0] : r.cote[1];
        const P& pivot = k.y < 5 ? r.cote[1] : r.cote[0];
        EXPECT_NEAR(e.x, k.x, 1e-4);
        EXPECT_NEAR(e.y, k.ye, 1e-4);
        EXPECT_NEAR(pivot.x, 20, 1e-12);
        EXPECT_NEAR(pivot.y, k.y < 5 ? 10 : 0, 1e-12);
        EXPECT_EQ(r.contour.size(), k.sommets);
        const std::vector<double> o = nombres(oracle("ajuste_oracle.py", anneau(r) + "\n"));
        ASSERT_EQ(o.size(), 1u);
        EXPECT_NEAR(o[0], k.w, 20 * 1e-4 + 1e-6);
    }
    // Without the layer the turn keeps to the rectangle's own side lines:
    // the bottom end at (28, 0) for +40.
    const Resultat s = ajuste(kRect, 20, 0.5, 240);
    ASSERT_EQ(s.r, 1);
    EXPECT_NEAR(s.cote[0].x, 28, 1e-4);
    EXPECT_NEAR(s.cote[0].y, 0, 1e-9);
}

TEST_F(Ajuste, GrowthFollowsANeighboursLine)
{
    // The bottom side continues beyond (20, 0) along the neighbour's line
    // to (30, -2): the side at x = 20 + d with 10 d + d^2 / 10 = 50.
    Couche* c = vc_init("VOISINS", "*", "*", nullptr, 0);
    ligne(c, 200000, 0, 0, 300000, -20000, 0);
    const double d = (-100 + std::sqrt(12000.0)) / 2;
    const Resultat r = ajuste(kRect, 20, 5, 250, c);
    ASSERT_EQ(r.r, 1) << r.sortie;
    ASSERT_EQ(r.cote.size(), 2u);
    EXPECT_NEAR(r.cote[0].x, 20 + d, 1e-4);
    EXPECT_NEAR(r.cote[0].y, -d / 5, 1e-4);
    EXPECT_NEAR(r.cote[1].x, 20 + d, 1e-4);
    EXPECT_NEAR(r.cote[1].y, 10, 1e-9);
    // The outline keeps the bend at (20, 0).
    ASSERT_EQ(r.contour.size(), 5u);
    EXPECT_NEAR(r.contour[1].x, 20, 1e-9);
    EXPECT_NEAR(r.contour[1].y, 0, 1e-9);
    // Without the layer the bottom line is simply extended: x = 25.
    const Resultat s = ajuste(kRect, 20, 5, 250);
    ASSERT_EQ(s.r, 1);
    EXPECT_NEAR(s.cote[0].x, 25, 1e-4);
    EXPECT_NEAR(s.cote[0].y, 0, 1e-9);
}

TEST_F(Ajuste, LinkedLineFillsTheLastSlots)
{
    // A LINE in the drawing, linked to a vector, the vector to the picked
    // side's vertex.
    cad::Database db{true};
    db_courante_fixe(&db, 0);
    struct Fin {
        ~Fin() { db_courante_fixe(nullptr, 0); }
    } fin;
    _UENT* l = e_alloc(1, nullptr);
    type(l, "LINE");
    pt(l, 10, 20, 10);
    pt(l, 11, 20, 0);
    std::snprintf(l->e.calque, sizeof l->e.calque, "LIMITES");
    std::snprintf(l->e.ltype, sizeof l->e.ltype, "CONTINUOUS");
    l->e.c62 = 3;
    ASSERT_EQ(e_make(l), cad::RTNORM);
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, e_dernier_id), cad::eOk);
    e_libere(&l);
    Couche* c = vc_init("LIENS", "*", "*", "804", 0);
    Vecteur* v = ligne(c, 200000, 100000, 0, 200000, 0, 0);
    ASSERT_GT(vect_ecrit_code(v, 804, nom), 0);
    _UENT* p = parcelle(kRect);
    // The side from (20, 10) to (20, 0) starts at the third vertex.
    _UENT* s = ent_poly_premier_vertex(p)->suivant->suivant;
    ent_handle h;
    eh_pose(h, v);
    std::memcpy(s->source, h, sizeof h);
    const Resultat r = ajuste({}, 20, 5, 150, nullptr, p);
    ASSERT_EQ(r.r, 1) << r.sortie;
    EXPECT_EQ(r.s.lien[0], h[0]);
    EXPECT_EQ(r.s.lien[1], h[1]);
    EXPECT_EQ(std::memcmp(r.s.entite, nom, sizeof nom), 0);
    EXPECT_EQ(r.s.sommets[0], 2);
    // The new side takes the LINE's layer, linetype and colour.
    EXPECT_EQ(r.calque, "LIMITES");
    EXPECT_EQ(r.ltype, "Continuous");  // as the drawing names it
    EXPECT_EQ(r.couleur, 3);
}

}  // namespace
