// Hatching of contours: the scan lines cut by random polygons with holes
// against python3-shapely, the spacing and colour rules, the stop and the
// hatching of the contour searches.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/ResBuf.h"
#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Hachures.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

constexpr double kPi = 3.14159265358979323846;

class Hachures : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        etat_contour = EtatContour{};
        variables_dessin.HDS = 0;
    }
    void TearDown() override
    {
        etat_contour = EtatContour{};
        BaseDeTest::TearDown();
    }
};

// A ring of vertices in base units, each starting an edge of that sweep.
struct Sommet {
    int32_t x, y;
    double s;
};
using Anneau = std::vector<Sommet>;

void pose(Couche* c, const Anneau& a)
{
    for (size_t i = 0; i < a.size(); ++i) {
        const Sommet& p = a[i];
        const Sommet& q = a[(i + 1) % a.size()];
        if (p.s == 0) ligne(c, p.x, p.y, 0, q.x, q.y, 0);
        else arc(c, p.x, p.y, q.x, q.y, p.s);
    }
}

std::string decrit(const std::vector<Anneau>& anneaux)
{
    std::string t;
    for (size_t k = 0; k < anneaux.size(); ++k) {
        if (k) t += " /";
        for (const Sommet& p : anneaux[k]) t += " " + texte(p.x * 1e-4) + " " + texte(p.y * 1e-4) + " " + texte(p.s);
    }
    return t;
}

// A star ring about (cx, cy) (metres), radii in [r0, r1], turning either way.
Anneau etoile(std::mt19937& g, double cx, double cy, double r0, double r1, int n, bool arcs, bool horaire)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back((i + 0.2 + 0.6 * u(g)) * 2 * kPi / n);
    if (horaire) std::reverse(angles.begin(), angles.end());
    Anneau a;
    for (const double t : angles) {
        const double r = r0 + (r1 - r0) * u(g);
        const double s = arcs && u(g) < 0.3 ? (u(g) < 0.5 ? 0.15 : -0.15) : 0;
        a.push_back({static_cast<int32_t>(std::lround((cx + r * std::cos(t)) * 1e4)),
                     static_cast<int32_t>(std::lround((cy + r * std::sin(t)) * 1e4)), s});
    }
    return a;
}

struct Morceau {
    double x1, y1, x2, y2;
};

// The next piece of a scan line, in order along it: left out when shorter
// than joint, joined to the last one when it starts where that one ends.
void ajoute(std::vector<Morceau>& ligne, const Morceau& m, double joint)
{
    if (std::hypot(m.x2 - m.x1, m.y2 - m.y1) < joint) return;
    if (!ligne.empty() && std::hypot(ligne.back().x2 - m.x1, ligne.back().y2 - m.y1) < joint) {
        ligne.back().x2 = m.x2;
        ligne.back().y2 = m.y2;
    } else {
        ligne.push_back(m);
    }
}

// "[x1 y1 x2 y2]" for each piece.
std::string decrit(const std::vector<Morceau>& ms)
{
    std::string t;
    for (const Morceau& m : ms) t += " [" + texte(m.x1) + " " + texte(m.y1) + " " + texte(m.x2) + " " + texte(m.y2) + "]";
    return t;
}

// The hatch lines by scan line number (u = k e across the direction a),
// each ordered along the direction and joined where they touch (pieces
// shorter than joint, where a line grazes a vertex, left out); the
// largest distance of an end from its scan line.
std::map<long, std::vector<Morceau>> par_ligne(Couche* h, double a, double e, double* ecart, double joint = 2.5e-4)
{
    const double th = kPi / 2 - a, co = std::cos(th), si = std::sin(th);
    const double dx = std::cos(a), dy = std::sin(a);
    std::map<long, std::vector<Morceau>> r;
    *ecart = 0;
    for (Vecteur* v = vect_suivant(h, nullptr); v; v = vect_suivant(h, v)) {
        EXPECT_EQ(v->type, VC_LIGNE);
        int32_t p[2][3];
        std::memcpy(p, reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), 24);
        Morceau m{p[0][0] * 1e-4, p[0][1] * 1e-4, p[1][0] * 1e-4, p[1][1] * 1e-4};
        if ((m.x2 - m.x1) * dx + (m.y2 - m.y1) * dy < 0) m = {m.x2, m.y2, m.x1, m.y1};
        const double u1 = m.x1 * co - m.y1 * si, u2 = m.x2 * co - m.y2 * si;
        const long k = std::lround((u1 + u2) / 2 / e);
        *ecart = std::max({*ecart, std::fabs(u1 - k * e), std::fabs(u2 - k * e)});
        r[k].push_back(m);
    }
    for (auto& [k, ms] : r) {
        std::sort(ms.begin(), ms.end(), [&](const Morceau& p, const Morceau& q) {
            return p.x1 * dx + p.y1 * dy < q.x1 * dx + q.y1 * dy;
        });
        std::vector<Morceau> j;
        for (const Morceau& m : ms) ajoute(j, m, joint);
        ms = j;
    }
    return r;
}

// Hatches the rings at spacing e in direction a and compares each scan
// line with shapely's LineString & Polygon; tol bounds the ends. Every end
// of every hatch vector lies within half a base unit's diagonal (plus
// 1e-6) of the polygon's boundary.
void compare(const std::vector<Anneau>& anneaux, double a, double e, double tol, double sur_ligne,
             const std::string& quoi)
{
    Couche* c = vc_init("CONTOUR", "*", "*", nullptr, 0);
    for (const Anneau& x : anneaux) pose(c, x);
    variables_dessin.HEC = e;
    variables_dessin.HEC_metres = 1;
    variables_dessin.HIN = a;
    variables_dessin.HI_plus = 0;
    Couche* h = vc_hachure(c);
    ASSERT_NE(h, nullptr) << quoi;
    double ecart = 0;
    auto nous = par_ligne(h, a, e, &ecart, std::max(tol, 2.5e-4));
    // The lines lie on multiples of the spacing from the origin (within
    // the rounding of their ends to base units when oblique).
    EXPECT_LT(ecart, sur_ligne) << quoi;
    const double th = kPi / 2 - a, co = std::cos(th), si = std::sin(th);
    double umin = 1e300, umax = -1e300;
    for (const Anneau& x : anneaux)
        for (const Sommet& p : x) {
            const double u = p.x * 1e-4 * co - p.y * 1e-4 * si;
            umin = std::min(umin, u);
            umax = std::max(umax, u);
        }
    const long k0 = static_cast<long>(std::floor(umin / e)) - 2, k1 = static_cast<long>(std::ceil(umax / e)) + 2;
    std::string req = "POLY" + decrit(anneaux) + " |";
    for (long k = k0; k <= k1; ++k) {
        const double u = k * e;
        if (k > k0) req += " ;";
        for (const double v : {-1e4, 1e4}) req += " " + texte(u * co + v * si) + " " + texte(-u * si + v * co);
    }
    const std::vector<double> o = nombres(oracle("hachure_oracle.py", req + "\n"));
    size_t i = 0;
    int pieces = 0;
    const double joint = std::max(tol, 2.5e-4);
    for (long k = k0; k <= k1; ++k) {
        ASSERT_LT(i, o.size()) << quoi;
        const size_t n = static_cast<size_t>(o[i++]);
        std::vector<Morceau> ref;
        for (size_t m = 0; m < n; ++m, i += 4) ajoute(ref, {o[i], o[i + 1], o[i + 2], o[i + 3]}, joint);
        const std::vector<Morceau>& ms = nous[k];
        if (ms.size() != ref.size()) {
            ADD_FAILURE() << quoi << " line " << k << decrit(ms) << " | shapely" << decrit(ref);
            continue;
        }
        for (size_t m = 0; m < ref.size(); ++m) {
            EXPECT_NEAR(ms[m].x1, ref[m].x1, tol) << quoi << " line " << k;
            EXPECT_NEAR(ms[m].y1, ref[m].y1, tol) << quoi << " line " << k;
            EXPECT_NEAR(ms[m].x2, ref[m].x2, tol) << quoi << " line " << k;
            EXPECT_NEAR(ms[m].y2, ref[m].y2, tol) << quoi << " line " << k;
        }
        pieces += static_cast<int>(ref.size());
    }
    EXPECT_EQ(i, o.size());
    EXPECT_GT(pieces, 20) << quoi;
    for (const auto& [k, ms] : nous) EXPECT_TRUE(k >= k0 && k <= k1) << quoi;
    std::string bords = "BORD" + decrit(anneaux) + " |";
    int bouts = 0;
    for (Vecteur* v = vect_suivant(h, nullptr); v; v = vect_suivant(h, v)) {
        int32_t p[2][3];
        std::memcpy(p, reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), 24);
        for (const auto& q : p) bords += std::string(bouts++ ? " ; " : " ") + texte(q[0] * 1e-4) + " " + texte(q[1] * 1e-4);
    }
    const std::vector<double> d = nombres(oracle("hachure_oracle.py", bords + "\n"));
    ASSERT_EQ(d.size(), static_cast<size_t>(bouts)) << quoi;
    for (size_t k = 0; k < d.size(); ++k) EXPECT_LE(d[k], 0.5e-4 * std::sqrt(2.0) + 1e-6) << quoi << " end " << k;
    vc_libere(h, 2);
    vc_libere(c, 2);
}

TEST_F(Hachures, RandomPolygonsWithHolesAgainstShapely)
{
    // The polygon is given to shapely as the base stores it (base units of
    // 1e-4 m), and so are the hatch ends. Along the axes the scan lines
    // fall on base units: each end is shapely's crossing rounded to the
    // nearest base unit (within 1e-6, which holds the arcs'
    // densification). An oblique scan line is stored with its ends
    // rounded, and each split rounds its crossing again: the line itself
    // strays by up to 1.5e-4, which moves a crossing along it by that over
    // the sine of the crossing angle; those of these polygons keep it
    // under 1.5e-4. Whatever the angle, every end lies on the boundary
    // within half a base unit's diagonal (compare).
    const double axes = 0.5e-4 + 1e-6, oblique = 1.5e-4;
    int cas = 0;
    for (const uint32_t graine : {43u, 4301u, 4303u}) {
        std::mt19937 g(graine);
        const double cx = 1000 + 50 * graine % 7, cy = -2000 + 3 * graine % 11;
        std::vector<Anneau> anneaux = {etoile(g, cx, cy, 60, 100, 40, true, graine % 2 == 0),
                                       etoile(g, cx + 5, cy - 3, 10, 30, 12, false, graine % 2 == 1)};
        if (graine % 2) anneaux.push_back(etoile(g, cx + 45, cy, 4, 8, 6, false, false));
        compare(anneaux, kPi / 2, 1.3, axes, 1e-9, "north " + std::to_string(graine));
        compare(anneaux, 0, 0.7, axes, 1e-9, "east " + std::to_string(graine));
        compare(anneaux, 0.7 + graine % 5, 1.1, oblique, 1.5e-4, "oblique " + std::to_string(graine));
        cas += 3;
    }
    EXPECT_EQ(cas, 9);
}

Couche* carre(const char* nom, int32_t x0, int32_t y0, int32_t cote)
{
    Couche* c = vc_init(nom, "*", "*", nullptr, 0);
    pose(c, {{x0, y0, 0}, {x0 + cote, y0, 0}, {x0 + cote, y0 + cote, 0}, {x0, y0 + cote, 0}});
    return c;
}

std::vector<std::string> lignes_de(Couche* h)
{
    std::vector<std::string> r;
    for (Vecteur* v = vect_suivant(h, nullptr); v; v = vect_suivant(h, v)) r.push_back(points(v));
    std::sort(r.begin(), r.end());
    return r;
}

TEST_F(Hachures, MetresSpacingFromTheOriginAndTheHole)
{
    // HEC -2 (metres), bearing 0: the lines x = 2, 4, 6, 8, 10 across the
    // square 1-11.
    Couche* c = carre("C", 10000, 10000, 100000);
    const double deux = -2, zero = 0;
    ASSERT_EQ(dvar_traite("HEC", cad::RTREAL, &deux), 1);
    ASSERT_EQ(dvar_traite("HIN", cad::RTREAL, &zero), 1);
    Couche* h = vc_hachure(c);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(h->nom).rfind("_HACH", 0), 0u) << h->nom;
    std::vector<std::string> attendu;
    for (int x = 2; x <= 10; x += 2)
        attendu.push_back(std::to_string(x * 10000) + ",10000,0 " + std::to_string(x * 10000) + ",110000,0");
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(lignes_de(h), attendu);
    // Restored: the tolerance and the 3D mode the treatment changed.
    EXPECT_DOUBLE_EQ(variables_generales.TOL, 0.0005);
    EXPECT_EQ(variables_generales.TOL_base, 5);

    // A hole (a second ring) stays empty: each line is cut in two.
    pose(c, {{50000, 30000, 0}, {50000, 70000, 0}, {70000, 70000, 0}, {70000, 30000, 0}});
    Couche* h2 = vc_hachure(c);
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(std::string(h2->nom), std::string(h->nom));
    attendu = {"20000,10000,0 20000,110000,0", "40000,10000,0 40000,110000,0",
               "60000,10000,0 60000,30000,0",  "60000,70000,0 60000,110000,0",
               "80000,10000,0 80000,110000,0", "100000,10000,0 100000,110000,0"};
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(lignes_de(h2), attendu);
}

TEST_F(Hachures, PixelSpacingAfterHec1)
{
    const double un = 1;
    ASSERT_EQ(dvar_traite("HEC", cad::RTREAL, &un), 1);
    EXPECT_DOUBLE_EQ(variables_dessin.HEC, 0.8);
    EXPECT_EQ(variables_dessin.HEC_metres, 0);
    EXPECT_EQ(variables_dessin.HIN, 0);
    setvar_real(u"VIEWSIZE", 100);
    ed_init_taille();
    const double pixel = ed_taille().pixel;
    ASSERT_GT(pixel, 0);
    Couche* c = carre("C", 3333, 3333, 100000);
    Couche* h = vc_hachure(c);
    ASSERT_NE(h, nullptr);
    // HIN 0 is the x direction: horizontal lines 0.8 pixel apart.
    double ecart = 0;
    auto lignes = par_ligne(h, 0, 0.8 * pixel, &ecart);
    EXPECT_LT(ecart, 1e-4);
    const long n = std::lround(std::floor(10 / (0.8 * pixel)));
    EXPECT_NEAR(static_cast<long>(lignes.size()), n, 1);
}

// The colour (code 62) of each hatch line, in order.
std::vector<int> couleurs62(Couche* h)
{
    std::vector<int> r;
    for (Vecteur* v = vect_suivant(h, nullptr); v; v = vect_suivant(h, v)) {
        int16_t col;
        std::memcpy(&col, vect_lit_code(v, 62), 2);
        r.push_back(col);
    }
    return r;
}

TEST_F(Hachures, ColoursTurnAndCycle)
{
    VariablesDessin& vd = variables_dessin;
    vd.HEC = 2;
    vd.HEC_metres = 1;
    vd.HIN = kPi / 2;
    vd.HI_plus = kPi / 2;  // a quarter turn after each contour
    vd.HC_plus = 1;
    vd.HMO = 16;
    vd.HCL = 7;
    std::vector<int> couleurs;
    for (int i = 0; i < 16; ++i) {
        Couche* c = carre(("C" + std::to_string(i)).c_str(), i * 200000 + 5000, 5000, 100000);
        const double hin = vd.HIN;
        Couche* h = vc_hachure(c);
        ASSERT_NE(h, nullptr);
        const std::vector<int> lignes = couleurs62(h);
        const std::set<int> vus(lignes.begin(), lignes.end());
        ASSERT_EQ(vus.size(), 1u);
        couleurs.push_back(*vus.begin());
        EXPECT_NEAR(vd.HIN, std::fmod(hin - kPi / 2 + 2 * kPi, 2 * kPi), 1e-12);
    }
    // HCL steps modulo HMO, 0 becoming 1: 7 .. 15, 1 .. 7.
    const std::vector<int> attendu = {7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(couleurs, attendu);

    // HCL -1: each line the next colour.
    vd.HC_plus = 0;
    vd.HCL = -1;
    vd.HIN = kPi / 2;
    variables_generales.COL = 254;
    Couche* h = vc_hachure(carre("D", 5000, 5000, 100000));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(couleurs62(h), (std::vector<int>{255, 1, 2, 3, 4}));
}

int repondOui(sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDYES; }

TEST_F(Hachures, EscapeWithProgressLeavesNoLayer)
{
    Couche* c = carre("C", 0, 0, 100000);
    variables_dessin.HEC = 1;
    variables_dessin.HEC_metres = 1;
    variables_dessin.ABP = 1;
    variables_dessin.HIN = 0.3;
    variables_generales.TOL = 0.002;
    variables_generales.TOL_base = 20;
    Sortie s;
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    auto avant = sys::setMessageBoxHandler(repondOui);
    sys::keyTap(sys::VK_ESCAPE);
    EXPECT_EQ(vc_hachure(c), nullptr);
    sys::setMessageBoxHandler(avant);
    char nom[64];
    EXPECT_EQ(vc_nom_temp(nom, "_HACH", 'D'), 0);
    EXPECT_NE(texte().find("hachurage fait à "), std::string::npos) << texte();
    // Restored, the direction not turned.
    EXPECT_DOUBLE_EQ(variables_generales.TOL, 0.002);
    EXPECT_EQ(variables_generales.TOL_base, 20);
    EXPECT_DOUBLE_EQ(variables_dessin.HIN, 0.3);
    // Without the key the same call hatches.
    EXPECT_NE(vc_hachure(c), nullptr);
    EXPECT_NE(vc_nom_temp(nom, "_HACH", 'D'), 0);
}

int alertes = 0;
std::string derniereAlerte;
int compteAlerte(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    ++alertes;
    derniereAlerte = texte;
    return sys::IDOK;
}

TEST_F(Hachures, LispHachureWantsALayer)
{
    Couche* c = carre("C", 0, 0, 100000);
    Application* a = va_init("APP", -1, "C");
    ASSERT_NE(a, nullptr);
    variables_dessin.HEC = 2;
    variables_dessin.HEC_metres = 1;
    // A layer: its hatch layer's name.
    ent_handle hc;
    eh_pose(hc, c);
    cad::ResBuf* args = cad::newRb(cad::RTENAME);
    std::memcpy(args->resval.rlname, hc, sizeof hc);
    arg_debut(args);
    EXPECT_EQ(S_HACHURE(), 1);
    arg_fin();
    cad::relRb(args);
    char nom[64];
    EXPECT_NE(vc_nom_temp(nom, "_HACH", 'D'), 0);
    // An application: the alert, nil, no hatch layer.
    Sortie s;
    vc_del_temp("_HACH", '*');
    ent_handle ha;
    eh_pose(ha, a);
    args = cad::newRb(cad::RTENAME);
    std::memcpy(args->resval.rlname, ha, sizeof ha);
    alertes = 0;
    auto avant = sys::setMessageBoxHandler(compteAlerte);
    arg_debut(args);
    S_HACHURE();
    arg_fin();
    cad::relRb(args);
    sys::setMessageBoxHandler(avant);
    EXPECT_EQ(alertes, 1);
    EXPECT_EQ(derniereAlerte, "Erreur Vectorielle : \nUne couche est demandée...");
    EXPECT_EQ(vc_nom_temp(nom, "_HACH", 'D'), 0);
}

TEST_F(Hachures, ContourSearchHatchesWithHch)
{
    // Two faces side by side, the middle line noded at both ends.
    Couche* r = vc_init("RESEAU", "*", "*", nullptr, 0);
    pose(r, {{2500, 2500, 0}, {52500, 2500, 0}, {102500, 2500, 0}, {102500, 102500, 0}, {52500, 102500, 0},
             {2500, 102500, 0}});
    ligne(r, 52500, 2500, 0, 52500, 102500, 0);
    variables_dessin.HEC = 1;
    variables_dessin.HEC_metres = 1;
    variables_dessin.HIN = kPi / 2;
    variables_generales.HCH = 1;
    const int32_t p[3] = {20000, 50000, 0};
    _UENT* poly = vc_contour(r, p, 1);
    ASSERT_NE(poly, nullptr);
    e_libere(&poly);
    char nom[64];
    ASSERT_NE(vc_nom_temp(nom, "_HACH", 'D'), 0);
    auto* h = reinterpret_cast<Couche*>(vc_cherche(nom, 'Q'));
    ASSERT_NE(h, nullptr);
    // x = 1 to 5 across the left face (0.25 to 5.25).
    std::vector<std::string> attendu;
    for (int x = 1; x <= 5; ++x)
        attendu.push_back(std::to_string(x * 10000) + ",2500,0 " + std::to_string(x * 10000) + ",102500,0");
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(lignes_de(h), attendu);
    variables_generales.HCH = 0;
    vc_del_temp("_HACH", '*');
    poly = vc_contour(r, p, 1);
    ASSERT_NE(poly, nullptr);
    e_libere(&poly);
    EXPECT_EQ(vc_nom_temp(nom, "_HACH", 'D'), 0);
}

}  // namespace
