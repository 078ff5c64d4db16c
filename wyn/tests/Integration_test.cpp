// Integration of entity records into the vector base: routing, breaking
// into vectors, marks, faces, zoning, the neighbour pass against
// python3-shapely's noding, contour layers of one entity, and the state
// left on every way out.
#include <algorithm>
#include <array>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/msgbox.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Geometrie.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"

namespace {

using namespace wyntest;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 0.0005;

class Integration : public BaseDeTest {
protected:
    void SetUp() override
    {
        BaseDeTest::SetUp();
        garde_degeneres = GardeDegeneres{};
        p = etat_base.courant;
    }
    void TearDown() override
    {
        for (_UENT*& e : records)
            if (e) e_libere(&e);
        BaseDeTest::TearDown();
    }
    _UENT* entite(const char* t, const char* calque = "0")
    {
        _UENT* e = e_alloc(1, nullptr);
        type(e, t);
        char c[64];
        std::snprintf(c, sizeof c, "%s", calque);
        e_write(e, 8, c);
        records.push_back(e);
        return e;
    }
    _UENT* ligneE(double x1, double y1, double x2, double y2, const char* calque = "0")
    {
        _UENT* e = entite("LINE", calque);
        pt(e, 10, x1, y1);
        pt(e, 11, x2, y2);
        return e;
    }
    _UENT* poly(std::initializer_list<std::array<double, 3>> sommets, int ferme, const char* ltype = "CONTINU")
    {
        _UENT* e = entite("POLYLINE");
        char lt[32];
        std::snprintf(lt, sizeof lt, "%s", ltype);
        e_write(e, 6, lt);
        int16_t f = static_cast<int16_t>(ferme);
        e_write(e, 70, &f);
        for (const auto& s : sommets) {
            _UENT* v = e_ajoute(2, e);
            type(v, "VERTEX");
            const double q[3] = {s[0], s[1], 0};
            e_write(v, 10, q);
            e_write(v, 42, &s[2]);
        }
        return e;
    }
    std::vector<Vecteur*> vecteurs(Couche* c)
    {
        std::vector<Vecteur*> v;
        for (Vecteur* x = vc_premier(c); x; x = vect_suivant(c, x)) v.push_back(x);
        return v;
    }
    static double angleArc(const Vecteur* v)
    {
        double a;
        std::memcpy(&a, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), 8);
        return a;
    }
    Projet* p = nullptr;
    std::vector<_UENT*> records;
};

TEST_F(Integration, CirclesAndArcs)
{
    Couche* pts = vc_init("$POINTS", "*", "*", nullptr, 0);
    Couche* c = vc_init("C", "*", "*", nullptr, 0);
    _UENT* cercle = entite("CIRCLE");
    pt(cercle, 10, 5, 6);
    reel(cercle, 40, 2);
    EXPECT_EQ(vc_integre_entite(cercle, pts), 1);
    ASSERT_EQ(vecteurs(pts).size(), 1u);
    EXPECT_EQ(vecteurs(pts)[0]->type, VC_POINT);
    EXPECT_EQ(points(vecteurs(pts)[0]), points(point(vc_init("T", "*", "*", nullptr, 0), 50000, 60000, 0)));
    EXPECT_EQ(vc_integre_entite(cercle, c), 2);
    for (Vecteur* v : vecteurs(c)) {
        EXPECT_EQ(v->type, VC_ARC);
        EXPECT_NEAR(angleArc(v), kPi, 1e-12);
    }

    // 300 grads: two arcs of 150 grads; arcs into lines: one line.
    Couche* a = vc_init("A", "*", "*", nullptr, 0);
    _UENT* arc = entite("ARC");
    pt(arc, 10, 0, 0);
    reel(arc, 40, 10);
    reel(arc, 50, 0);
    reel(arc, 51, 1.5 * kPi);
    EXPECT_EQ(vc_integre_entite(arc, a), 2);
    for (Vecteur* v : vecteurs(a)) EXPECT_NEAR(angleArc(v), 0.75 * kPi, 1e-12);
    vc_init("A", "=", "*", "=", 0);
    variables_generales.ITG = 2;
    EXPECT_EQ(vc_integre_entite(arc, a), 1);
    ASSERT_EQ(vecteurs(a).size(), 1u);
    EXPECT_EQ(vecteurs(a)[0]->type, VC_LIGNE);
    EXPECT_EQ(points(vecteurs(a)[0]), "100000,0,0 0,-100000,0");
}

TEST_F(Integration, PolylineSegments)
{
    Couche* c = vc_init("P", "*", "*", nullptr, 0);
    c->arcs_negatifs = 0;
    _UENT* e = poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 1);
    EXPECT_EQ(vc_integre_entite(e, c), 4);  // closed by a copy of the first vertex
    vc_init("P", "=", "*", "=", 0);
    variables_generales.TC3 = 0;
    _UENT* f = poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 1);
    EXPECT_EQ(vc_integre_entite(f, c), 0);
    EXPECT_TRUE(vecteurs(c).empty());
    variables_generales.TC3 = 0xFFFF;
    c->arcs_negatifs = 0;

    // A negative bulge: stored from the next vertex back, reversed side.
    _UENT* g = poly({{0, 0, -0.5}, {10, 0, 0}}, 0);
    EXPECT_EQ(vc_integre_entite(g, c), 1);
    ASSERT_EQ(vecteurs(c).size(), 1u);
    Vecteur* v = vecteurs(c)[0];
    EXPECT_EQ(v->type, VC_ARC);
    EXPECT_EQ(points(v), "100000,0,0 0,0,0");
    EXPECT_NEAR(angleArc(v), 4 * std::atan(0.5), 1e-12);
    EXPECT_EQ(v->dg[0], 1);  // right marks 1
    EXPECT_EQ(v->dg[1], 2);
    // With the negative-arc mode set, the arc keeps its direction.
    Couche* n = vc_init("N", "*", "*", nullptr, 0);
    n->arcs_negatifs = 1;
    EXPECT_EQ(vc_integre_entite(g, n), 1);
    EXPECT_EQ(points(vecteurs(n)[0]), "0,0,0 100000,0,0");
    EXPECT_NEAR(angleArc(vecteurs(n)[0]), -4 * std::atan(0.5), 1e-12);
    EXPECT_EQ(vecteurs(n)[0]->dg[1], 1);
    EXPECT_EQ(vecteurs(n)[0]->dg[0], 2);
}

TEST_F(Integration, ZonePrefixesAndMarks)
{
    Couche* route = vc_init("R", "ROUTE", "*", nullptr, 0);
    Couche* dollar = vc_init("D", "$ROUTE", "*", nullptr, 0);
    struct Cas {
        const char* calque;
        Couche* cible;
        int gauche, droite;
    } cas[] = {{"Z1$ROUTE", route, 1, 2}, {"$ROUTE", dollar, 1, 0}, {"$$ROUTE", nullptr, 0, 0}};
    Application* a = va_init("APP", -1, "R,D", nullptr, p);
    ASSERT_TRUE(a);
    for (const Cas& k : cas) {
        const size_t r0 = vecteurs(route).size(), d0 = vecteurs(dollar).size();
        EXPECT_EQ(vc_integre_entite(ligneE(0, 0, 1, 1, k.calque), a), k.cible ? 1 : 0) << k.calque;
        if (!k.cible) continue;
        EXPECT_EQ(vecteurs(route).size() - r0 + vecteurs(dollar).size() - d0, 1u);
        Vecteur* v = vecteurs(k.cible).back();
        EXPECT_EQ(v->dg[1], k.gauche) << k.calque;
        EXPECT_EQ(v->dg[0], k.droite) << k.calque;
    }
    // "$$ROUTE" matched whole under a pattern that names it: right marks 2.
    Couche* dd = vc_init("DD", "$$ROUTE", "*", nullptr, 0);
    EXPECT_EQ(vc_integre_entite(ligneE(0, 0, 1, 1, "$$ROUTE"), dd), 1);
    EXPECT_EQ(vecteurs(dd)[0]->dg[0], 2);
    // A layer whose allowed types leave the gate code out passes it over.
    Couche* pts = vc_init("PTS", "*", "51", nullptr, 0);
    EXPECT_EQ(vc_integre_entite(ligneE(0, 0, 1, 1), pts), 0);
}

TEST_F(Integration, AttributePartAtTheLayersOwnSize)
{
    Couche* c = vc_init("ATT", "*", "*", "1,300,40", 0);
    ASSERT_GT(c->taille_attributs, 256);
    _UENT* e = entite("TEXT");
    pt(e, 10, 1, 2);
    const std::string long_texte(280, 'x');
    std::vector<char> t(long_texte.begin(), long_texte.end());
    t.push_back(0);
    e_write(e, 1, t.data());
    reel(e, 40, 2.5);
    EXPECT_EQ(vc_integre_entite(e, c), 1);
    Vecteur* v = vecteurs(c)[0];
    int longueur = 0;
    const char* lu = static_cast<const char*>(vect_attribut(v, 1, &longueur));
    ASSERT_TRUE(lu);
    EXPECT_EQ(std::string(lu), long_texte);
    double h;
    std::memcpy(&h, vect_attribut(v, 40), 8);
    EXPECT_EQ(h, 2.5);
}

TEST_F(Integration, BoxListInWorldCoordinates)
{
    const double o[3] = {1000, 2000, 0};
    prj_origine_fixe(p, o);
    Couche* c = vc_init("B", "*", "*", nullptr, 0);
    ligne(c, 0, 0, 0, 10000, 0, 0);
    ligne(c, 500000, 500000, 0, 510000, 500000, 0);
    Boite b{};
    const int32_t a[3] = {-10, -10, 0};
    boite_ipoint(&b, a, 0);
    const int32_t z[3] = {20000, 20000, 0};
    boite_ajoute_ipoint(&b, z);
    _UENT* chaine = nullptr;
    EXPECT_EQ(vc_boite_liste(c, &b, -1, chaine), 1);
    ASSERT_TRUE(chaine);
    double d[3];
    std::memcpy(d, reinterpret_cast<char*>(chaine) + offsetof(_UENT, c.pts), 24);
    EXPECT_EQ(d[0], 1000);
    EXPECT_EQ(d[1], 2000);
    e_libere(&chaine);
}

TEST_F(Integration, Faces)
{
    Couche* c = vc_init("F", "*", "*", nullptr, 0);
    auto face = [&](std::initializer_list<std::array<double, 2>> coins) {
        _UENT* f = entite("3DFACE");
        int i = 0;
        std::array<double, 2> dernier{};
        for (const auto& q : coins) {
            pt(f, 10 + i++, q[0], q[1]);
            dernier = q;
        }
        for (; i < 4; ++i) pt(f, 10 + i, dernier[0], dernier[1]);
        return f;
    };
    _UENT* tri = face({{0, 0}, {10, 0}, {0, 10}});
    _UENT* quad = face({{0, 0}, {10, 0}, {10, 10}, {0, 12}});
    variables_generales.ECF = 1;
    EXPECT_EQ(vc_integre_entite(tri, c), 3);
    EXPECT_EQ(vc_integre_entite(quad, c), 4);
    EXPECT_EQ(points(vecteurs(c).back()), "0,120000,0 0,0,0");  // the last closes the face
    vc_init("F", "=", "*", "=", 0);
    variables_generales.ECF = 2;
    EXPECT_EQ(vc_integre_entite(quad, c), 2);
    for (Vecteur* v : vecteurs(c)) EXPECT_EQ(v->type, VC_FACE3);
    // Diagonal 1-3 (14.14) shorter than 2-4 (15.62): (1, 2, 3) and (1, 3, 4).
    EXPECT_EQ(points(vecteurs(c)[0]), "0,0,0 100000,0,0 100000,100000,0");
    EXPECT_EQ(points(vecteurs(c)[1]), "0,0,0 100000,100000,0 0,120000,0");
    vc_init("F", "=", "*", "=", 0);
    variables_generales.ECF = 0;
    EXPECT_EQ(vc_integre_entite(quad, c), 1);
    EXPECT_EQ(vecteurs(c)[0]->type, VC_FACE4);
    // A, A, B, C: the squeezed corners are stored.
    EXPECT_EQ(vc_integre_entite(face({{0, 0}, {0, 0}, {10, 0}, {0, 10}}), c), 1);
    EXPECT_EQ(vecteurs(c)[1]->type, VC_FACE3);
    EXPECT_EQ(points(vecteurs(c)[1]), "0,0,0 100000,0,0 0,100000,0");
}

TEST_F(Integration, FaceSplitKeepsEdgeFlags)
{
    _UENT* f = entite("3DFACE");
    pt(f, 10, 0, 0);
    pt(f, 11, 10, 0);
    pt(f, 12, 20, 10);
    pt(f, 13, 0, 10);
    int16_t inv = 1 | 2 | 4 | 8;
    e_write(f, 70, &inv);
    // 2-4 (14.1) shorter than 1-3 (22.4): (1, 2, 4) and (2, 3, 4).
    _UENT* n = face_coupe(f, 0);
    ASSERT_TRUE(n);
    EXPECT_EQ(lpt(n, 12), (std::vector<double>{0, 10, 0}));
    EXPECT_EQ(lpt(f, 10), (std::vector<double>{10, 0, 0}));
    int16_t fn, ff;
    std::memcpy(&fn, e_read(n, 70), 2);
    std::memcpy(&ff, e_read(f, 70), 2);
    EXPECT_EQ(fn, 1 | 4 | 8);  // edges 1-2 and 4-1 kept, the diagonal visible
    EXPECT_EQ(ff, 1 | 2);
    EXPECT_EQ(face_coupe(f, 0), nullptr);  // now a three-point face
    e_libere(&n);
}

TEST_F(Integration, ZeroLengthLineLeavesNoMarkedCode)
{
    Couche* c = vc_init("L", "*", "*", nullptr, 0);
    variables_generales.ITG = 1;
    EXPECT_EQ(vc_integre_entite(ligneE(0, 0, 10, 0), c), 1);
    EXPECT_GE(vc_integre_entite(ligneE(5, 5, 5, 5), c), 0);
    for (Vecteur* v : vecteurs(c)) {
        EXPECT_FALSE(v->type >= 61 && v->type <= 65);
        EXPECT_EQ(v->type, VC_LIGNE);
    }
    EXPECT_EQ(vecteurs(c).size(), 1u);
    EXPECT_EQ(garde_degeneres.liste, nullptr);
    EXPECT_FALSE(vc_integration_en_cours());
}

TEST_F(Integration, ApplicationSettingsStayAndRefusedSlot)
{
    vc_init("Q", "*", "*", nullptr, 0);
    Application* a = va_init("APP", -1, "Q", nullptr, p);
    a->itg = 2;
    a->ecf = 1;
    a->tolerance = 0.002;
    a->nbc = 7;
    a->tc3 = 0x6;
    a->tc4 = 0x2;
    EXPECT_EQ(vc_integre_entite(ligneE(0, 0, 1, 0), a), 1);
    const VariablesGenerales& vg = variables_generales;
    EXPECT_EQ(vg.ITG, 2);
    EXPECT_EQ(vg.ECF, 1);
    EXPECT_EQ(vg.TOL, 0.002);
    EXPECT_EQ(vg.TOL_base, 20);
    EXPECT_EQ(vg.NBC, 7);
    EXPECT_EQ(vg.TC3, 0x6);
    EXPECT_EQ(vg.TC4, 0x2);

    // A slot refused: minus the vectors added, the state cleared, the
    // progress setting put back.
    arg_curseur.progression = u"X";
    Couche* r = vc_init("RF", "*", "*", nullptr, 0);
    std::vector<std::array<double, 3>> rangee;
    _UENT* e = entite("POLYLINE");
    for (int i = 0; i < 150; ++i) {
        _UENT* v = e_ajoute(2, e);
        type(v, "VERTEX");
        pt(v, 10, i, 0);
    }
    bool partiel = false;
    for (int k = 1; k <= 4; ++k) {
        vc_init("RF", "=", "*", "=", 0);
        vb_echec_allocation(k);
        const int n = vc_integre_entite(e, r);
        vb_echec_allocation(0);
        EXPECT_LT(n, 0) << k;
        if (n < -1) {
            partiel = true;
            EXPECT_EQ(static_cast<int>(vecteurs(r).size()), -n);
        }
        EXPECT_FALSE(vc_integration_en_cours());
        EXPECT_EQ(garde_degeneres.liste, nullptr);
    }
    EXPECT_TRUE(partiel);
    EXPECT_EQ(std::u16string(arg_curseur.progression), u"X");
    arg_curseur.progression = nullptr;
    // Wrong arguments: 0, nothing changed.
    EXPECT_EQ(vc_integre_entite(nullptr, r), 0);
    EXPECT_EQ(vc_integre_entite(e, nullptr), 0);
    EXPECT_EQ(vc_integre_canal(0, r), 0);
}

TEST_F(Integration, EscapeStopsAndKeepsTheVectors)
{
    // 800 lines in a DXF file read through a channel; Escape confirmed at
    // the 750th.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 800; ++i)
        dxf += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n11\n" + std::to_string(i) +
               "\n21\n5\n31\n0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    const std::string dossier = tavik::test::rootPath() + "/drives/c/INTEG";
    std::filesystem::create_directories(dossier);
    tavik::test::writeHostFile(dossier + "/ARRET.DXF", dxf);
    ASSERT_EQ(d_ropen(3, "C:\\INTEG\\ARRET.DXF", nullptr), 1);
    Couche* c = vc_init("E", "*", "*", nullptr, 0);
    Sortie s;
    auto avant = sys::setMessageBoxHandler(
        [](sys::Hwnd, std::string_view, std::string_view, unsigned) { return int(sys::IDYES); });
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    sys::keyTap(sys::VK_ESCAPE);
    EXPECT_EQ(vc_integre_canal(3, c), 0);
    sys::setMessageBoxHandler(avant);
    EXPECT_NE(texte().find("\nBreak...         "), std::string::npos);
    EXPECT_EQ(vecteurs(c).size(), 750u);
    EXPECT_FALSE(vc_integration_en_cours());
    d_rclose(3);
}

// --- Against shapely.

struct Seg {
    double x1, y1, x2, y2;
};

std::string ligneNoeuds(const std::vector<Seg>& segs)
{
    std::string l = "NOEUDS";
    for (const Seg& s : segs) l += " " + texte(s.x1) + " " + texte(s.y1) + " " + texte(s.x2) + " " + texte(s.y2) + " ;";
    return l + "\n";
}

double q4(double v) { return std::round(v * 10000) / 10000; }

// A jittered grid: long horizontal and vertical runs crossing each other,
// T-junctions ending on a run, overlapping pieces of a run, diagonals.
std::vector<Seg> reseau(std::mt19937& g, int n)
{
    std::uniform_real_distribution<double> j(-2, 2);
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
        xs.push_back(q4(i * 10 + j(g)));
        ys.push_back(q4(i * 10 + j(g)));
    }
    std::vector<Seg> s;
    std::uniform_int_distribution<int> k(0, n - 1);
    for (int i = 0; i < n; ++i) {
        int a = k(g), b = k(g);
        if (a == b) continue;
        if (a > b) std::swap(a, b);
        s.push_back({xs[a], ys[i], xs[b], ys[i]});                     // a run
        s.push_back({xs[i], ys[a], xs[i], ys[b]});                     // a crossing run
        if (b - a >= 2) s.push_back({xs[a + 1], ys[i], xs[b], ys[i]}); // an overlap
        const int t = k(g);
        if (t + 1 < n) s.push_back({q4(xs[t] + 3.3), ys[i], q4(xs[t] + 3.3), q4(ys[i] + 4.1)});  // T
    }
    for (int i = 0; i + 1 < n; ++i)
        s.push_back({q4(xs[i] + 1.1), q4(ys[i] + 2.7), q4(xs[i + 1] + 4.3), q4(ys[i + 1] + 6.9)});  // diagonal
    return s;
}

std::vector<Seg> lignesDe(Couche* c)
{
    std::vector<Seg> r;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
        if (v->type != VC_LIGNE) continue;
        int32_t q[6];
        std::memcpy(q, reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), sizeof q);
        double a[3], b[3];
        prj_base_vers_pt(a, q, c->projet);
        prj_base_vers_pt(b, q + 3, c->projet);
        r.push_back({a[0], a[1], b[0], b[1]});
    }
    return r;
}

bool meme(const Seg& a, const Seg& b, double t)
{
    auto pr = [t](double x1, double y1, double x2, double y2) {
        return std::fabs(x1 - x2) <= t && std::fabs(y1 - y2) <= t;
    };
    return (pr(a.x1, a.y1, b.x1, b.y1) && pr(a.x2, a.y2, b.x2, b.y2)) ||
           (pr(a.x1, a.y1, b.x2, b.y2) && pr(a.x2, a.y2, b.x1, b.y1));
}

TEST_F(Integration, StraightNetworksAgainstShapelyUnion)
{
    std::mt19937 g(4107);
    std::vector<std::vector<Seg>> figures;
    std::string entree;
    for (int f = 0; f < 4; ++f) {
        figures.push_back(reseau(g, 8));
        entree += ligneNoeuds(figures.back());
    }
    const std::string sortie = oracle("integration_oracle.py", entree);
    size_t debut = 0;
    for (size_t f = 0; f < figures.size(); ++f) {
        const size_t fin = sortie.find('\n', debut);
        const std::vector<double> ref = nombres(sortie.substr(debut, fin - debut));
        debut = fin + 1;
        std::vector<Seg> eux;
        for (size_t i = 0; i + 3 < ref.size(); i += 4) eux.push_back({ref[i], ref[i + 1], ref[i + 2], ref[i + 3]});
        for (int ordre = 0; ordre < 2; ++ordre) {
            std::vector<Seg> segs = figures[f];
            if (ordre == 1) std::shuffle(segs.begin(), segs.end(), g);
            Couche* c = vc_init("NET", "*", "*", nullptr, 0);
            variables_generales.ITG = 1;
            for (const Seg& s : segs) ASSERT_GE(vc_integre_entite(ligneE(s.x1, s.y1, s.x2, s.y2), c), 0);
            const std::vector<Seg> nous = lignesDe(c);
            EXPECT_EQ(nous.size(), eux.size()) << "figure " << f << " order " << ordre;
            for (const Seg& e : eux)
                EXPECT_TRUE(std::any_of(nous.begin(), nous.end(), [&](const Seg& n) { return meme(n, e, kTol); }))
                    << f << "/" << ordre << ": " << e.x1 << " " << e.y1 << " " << e.x2 << " " << e.y2;
            for (const Seg& n : nous)
                EXPECT_TRUE(std::any_of(eux.begin(), eux.end(), [&](const Seg& e) { return meme(n, e, kTol); }))
                    << f << "/" << ordre << ": " << n.x1 << " " << n.y1 << " " << n.x2 << " " << n.y2;
            for (_UENT*& e : records) e_libere(&e);
            records.clear();
        }
    }
}

TEST_F(Integration, ZoningAgainstShapelyIntersects)
{
    std::mt19937 g(912);
    std::uniform_real_distribution<double> u(-20, 120), a(0, 2 * kPi);
    // A concave polygon, clockwise: a positive contour sign.
    const std::vector<std::array<double, 2>> zone = {{0, 100}, {50, 40}, {100, 100}, {100, 0}, {0, 0}};
    _UENT* s = entite("POLYLINE");
    char lt[] = "S_PARC";
    e_write(s, 6, lt);
    int16_t ferme = 1;
    e_write(s, 70, &ferme);
    for (const auto& q : zone) {
        _UENT* v = e_ajoute(2, s);
        type(v, "VERTEX");
        const double pp[3] = {q[0], q[1], 0};
        e_write(v, 10, pp);
    }
    Couche* contour = vc_contour_cree(s, 1, p);
    ASSERT_TRUE(contour);
    EXPECT_EQ(contour->signe_contour, 1);
    EXPECT_EQ(vecteurs(contour).size(), 5u);
    vc_init("Z", "*", "*", nullptr, 0);
    Application* app = va_init("ZAPP", -1, "Z", nullptr, p);
    app->zonage = contour;
    app->itg = 0;
    std::string l = "ZONE";
    for (const auto& q : zone) l += " " + texte(q[0]) + " " + texte(q[1]);
    std::vector<_UENT*> ents;
    for (int i = 0; i < 150; ++i) {
        if (i % 3 == 0) {
            const double x = q4(u(g)), y = q4(u(g));
            _UENT* e = entite("POINT");
            pt(e, 10, x, y);
            ents.push_back(e);
            l += " | P " + texte(x) + " " + texte(y);
        } else {
            const double x = q4(u(g)), y = q4(u(g)), t = a(g), d = 5 + 40 * (i % 5);
            const double x2 = q4(x + d * std::cos(t)), y2 = q4(y + d * std::sin(t));
            ents.push_back(ligneE(x, y, x2, y2));
            l += " | L " + texte(x) + " " + texte(y) + " " + texte(x2) + " " + texte(y2);
        }
    }
    const std::string sortie = oracle("integration_oracle.py", l + "\n");
    std::vector<std::string> ref;
    for (size_t i = 0; i < sortie.size(); ++i)
        if (sortie[i] == '0' || sortie[i] == '1' || sortie[i] == '?') ref.push_back(std::string(1, sortie[i]));
    ASSERT_EQ(ref.size(), ents.size());
    int dedans = 0;
    for (size_t i = 0; i < ents.size(); ++i) {
        const int n = vc_integre_entite(ents[i], app);
        if (ref[i] == "?") continue;
        EXPECT_EQ(n, ref[i] == "1" ? 1 : 0) << "entity " << i;
        dedans += ref[i] == "1";
    }
    EXPECT_GT(dedans, 20);
}

TEST_F(Integration, ContourLayersAndInnerPointsOfSPolylines)
{
    std::mt19937 g(77);
    std::uniform_real_distribution<double> r(5, 30), b(-0.3, 0.3);
    for (int k = 0; k < 12; ++k) {
        // A star-shaped ring around (100, 200), some sides arcs.
        const int n = 5 + k % 6;
        _UENT* s = entite("POLYLINE");
        char lt[] = "SURF";
        e_write(s, 6, lt);
        int16_t ferme = 1;
        e_write(s, 70, &ferme);
        std::string l = "DANS";
        std::vector<std::array<double, 2>> sommets;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * kPi * i / n, d = r(g);
            sommets.push_back({q4(100 + d * std::cos(t)), q4(200 + d * std::sin(t))});
        }
        if (k % 2) std::reverse(sommets.begin(), sommets.end());
        for (const auto& q : sommets) {
            _UENT* v = e_ajoute(2, s);
            type(v, "VERTEX");
            const double pp[3] = {q[0], q[1], 0};
            e_write(v, 10, pp);
            l += " " + texte(q[0]) + " " + texte(q[1]);
        }
        Couche* c = vc_contour_cree(s, 0, p);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->signe_contour, 1);
        EXPECT_EQ(static_cast<int>(vecteurs(c).size()), n);
        EXPECT_EQ(std::string(c->nom).rfind("#CNTR", 0), 0u);
        double pt[3];
        ASSERT_EQ(ent_point_reference(pt, s, nullptr), 1) << k;
        const std::string dans = oracle("integration_oracle.py", l + " | " + texte(pt[0]) + " " + texte(pt[1]) + "\n");
        EXPECT_EQ(dans, "1\n") << k << ": " << pt[0] << " " << pt[1];
    }
    EXPECT_EQ(vc_contour_cree(nullptr, 1, p), nullptr);
    EXPECT_EQ(vc_contour_cree(entite("LINE"), 1, nullptr), nullptr);
}

}  // namespace
