// Contour lines and isobaths: the definition parser's codes and echoes
// (the layer taken from a small WAU set), the pieces of a gridded mesh
// against gdal_contour on the same grid (data/courbes_oracle.py), planes
// and cones against their analytic contours, the edge modes, the thinning
// by slope, the isobaths of a plane above a cone-shaped bottom against
// their analytic circles, and the count of vertices and edges.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/terrain/Courbes.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/Impression.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

// The faces of a grid of nx x ny vertices, each cell cut along its
// diagonal from (i, j) to (i + 1, j + 1) into two clockwise faces.
void grille(Couche* c, int nx, int ny, int32_t x0, int32_t y0, int32_t pas,
            const std::function<int32_t(int, int)>& z)
{
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const Ipt a{x0 + i * pas, y0 + j * pas, z(i, j)}, b{x0 + (i + 1) * pas, y0 + j * pas, z(i + 1, j)};
            const Ipt d{x0 + i * pas, y0 + (j + 1) * pas, z(i, j + 1)};
            const Ipt e{x0 + (i + 1) * pas, y0 + (j + 1) * pas, z(i + 1, j + 1)};
            terrain::face_nouvelle(c, a, d, e);
            terrain::face_nouvelle(c, a, e, b);
        }
}

struct Piece {
    Ipt a, b;
    int classe;
    uint8_t marques[2];
};

std::vector<Piece> pieces(Couche* c)
{
    std::vector<Piece> r;
    for (Vecteur* v : vecteurs_de(c)) {
        EXPECT_EQ(v->type, VC_LIGNE);
        int16_t k = 0;
        std::memcpy(&k, vect_attribut(v, 62), 2);
        int32_t p[2][3];
        std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
        r.push_back({{p[0][0], p[0][1], p[0][2]}, {p[1][0], p[1][1], p[1][2]}, k, {v->dg[0], v->dg[1]}});
    }
    return r;
}

class Courbes : public BaseDeTest {
protected:
    Couche* faces = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        faces = vc_init("FACES", "*", "*", nullptr, 0, nullptr);
        ASSERT_NE(faces, nullptr);
    }
    Couche* calcule(const crb_definition& d, double espacement = 0, int mode = 0)
    {
        return terrain::crb_calcule(faces, espacement, d.plus_petit, d.unites, d.nombre, 0, mode);
    }
    static crb_definition definition(const char* texte)
    {
        crb_definition d;
        EXPECT_GT(terrain::crb_definit(d, texte, nullptr, 0), 0) << texte;
        return d;
    }
};

// The codes and echoes, mends included: an interval whose units round to
// 0, that lies beyond the 32-bit units or that is not finite is refused
// as empty.
TEST_F(Courbes, DefinitionCodesAndEchoes)
{
    const struct {
        const char* texte;
        int code;
        const char* echo;
    } cas[] = {
        {"1,CRBNOR;5,CRBMAI", 2, "1,CRBNOR,0;5,CRBMAI,0"},
        {" 1 , crbnor , Mon Calque ;\t5,crbmai", 2, "1,CRBNOR,MONCALQUE;5,CRBMAI,0"},
        {";;0.5,A;;", 1, "0.5,A,0"},
        {"", 0, ""},
        {"-2,NEG;10,DIX,C,D", 2, "-2,NEG,0;10,DIX,C,D"},
        {"5", -2, ""},
        {"1,A;5", -2, "1,A,0"},
        {"5,,L", -2, ""},
        {"5,ABCDEFGHI", -2, ""},
        {"5,ABCDEFGH", 1, "5,ABCDEFGH,0"},
        {",A", -1, ""},
        {"0,A", -1, ""},
        {"0.0,A", -1, ""},
        {"X,A", -1, ""},
        {"0.00004,A", -1, ""},
        {"214749,A", -1, ""},
        {"-214749,A", -1, ""},
        {"214748,A", 1, "214748,A,0"},
        {"1E400,A", -1, ""},
        {"1,A;1.0,B", -4, "1,A,0"},
        {"1,A;-1,B", 2, "1,A,0;-1,B,0"},
        {"1,A;2,B;3,C;4,D;5,E;6,F;7,G;8,H;9,I;10,J", 10, "1,A,0;2,B,0;3,C,0;4,D,0;5,E,0;6,F,0;7,G,0;8,H,0;9,I,0;10,J,0"},
        {"1,A,123456789012345678901234567890XYZ", 1, "1,A,123456789012345678901234567890"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        crb_definition d;
        char echo[200];
        std::memset(echo, 'x', sizeof echo);
        EXPECT_EQ(terrain::crb_definit(d, c.texte, echo, sizeof echo), c.code);
        EXPECT_STREQ(echo, c.echo);
        EXPECT_EQ(d.texte, c.echo);
        EXPECT_EQ(d.nombre, c.code > 0 ? c.code : 0);
        if (c.code <= 0) continue;
        // The echo read again gives the same record.
        crb_definition e;
        EXPECT_EQ(terrain::crb_definit(e, echo, nullptr, 0), c.code);
        for (int k = 0; k < c.code; ++k) {
            EXPECT_EQ(e.intervalles[k], d.intervalles[k]);
            EXPECT_EQ(e.unites[k], d.unites[k]);
            EXPECT_STREQ(e.styles[k], d.styles[k]);
            EXPECT_STREQ(e.calques[k], d.calques[k]);
        }
    }
    crb_definition d;
    ASSERT_EQ(terrain::crb_definit(d, "-2,NEG;0.25,QUART", nullptr, 0), 2);
    EXPECT_EQ(d.unites[0], -20000);
    EXPECT_EQ(d.unites[1], 2500);
    EXPECT_EQ(d.plus_petit, 0.25);
    EXPECT_STREQ(d.styles[1], "QUART");
    EXPECT_STREQ(d.calques[1], "0");
    // More than ten groups: the record keeps what it held.
    EXPECT_EQ(terrain::crb_definit(d, "1,A;2,B;3,C;4,D;5,E;6,F;7,G;8,H;9,I;10,J;11,K", nullptr, 0), -3);
    EXPECT_EQ(d.nombre, 2);
    EXPECT_EQ(d.unites[1], 2500);
    // Any other refusal leaves no valid definition.
    EXPECT_EQ(terrain::crb_definit(d, "1,A;1,B", nullptr, 0), -4);
    EXPECT_EQ(d.nombre, 0);
    EXPECT_EQ(d.plus_petit, 1e33);
}

// The echo stays within its buffer, always terminated.
TEST_F(Courbes, EchoWithinItsBuffer)
{
    for (const size_t taille : {1u, 2u, 7u, 8u}) {
        char echo[16];
        std::memset(echo, 'x', sizeof echo);
        crb_definition d;
        EXPECT_EQ(terrain::crb_definit(d, "1,CRBNOR;5,CRBMAI", echo, taille), 2);
        EXPECT_EQ(std::strlen(echo), taille - 1);
        EXPECT_EQ(std::string(echo), std::string("1,CRBNOR,0;5,CRBMAI,0").substr(0, taille - 1));
        for (size_t i = taille; i < sizeof echo; ++i) EXPECT_EQ(echo[i], 'x') << taille << ' ' << i;
    }
}

// A missing layer is the plane of the line style in the current set: a
// style without a plane, and no set at all, give "0"; a style the set
// does not know is -5.
TEST_F(Courbes, LayerFromTheStyleTables)
{
    wau_jeu* jeu = wau_charge(stylestest::ecrit("COURBES.WAU", stylestest::crlf({"N,7,1,NIVELLEMENT", "L,1,3,CRBNOR,NIVELLEMENT",
                                                                                  "L,2,1,CRBMAI"}))
                                  .c_str());
    ASSERT_NE(jeu, nullptr);
    variables_generales.WAU = jeu;
    crb_definition d;
    char echo[200];
    EXPECT_EQ(terrain::crb_definit(d, "1,CRBNOR;5,CRBMAI;10,CRBNOR,MYLAYER", echo, sizeof echo), 3);
    EXPECT_STREQ(echo, "1,CRBNOR,NIVELLEMENT;5,CRBMAI,0;10,CRBNOR,MYLAYER");
    EXPECT_STREQ(d.calques[0], "NIVELLEMENT");
    EXPECT_STREQ(d.calques[1], "0");
    EXPECT_STREQ(d.calques[2], "MYLAYER");
    EXPECT_EQ(terrain::crb_definit(d, "1,CRBNOR;5,INCONNU", echo, sizeof echo), -5);
    EXPECT_EQ(d.nombre, 0);
    EXPECT_STREQ(echo, "1,CRBNOR,NIVELLEMENT");
    // A style the set does not know is not looked up when the layer is
    // given.
    EXPECT_EQ(terrain::crb_definit(d, "5,INCONNU,L", echo, sizeof echo), 1);
    variables_generales.WAU = nullptr;
    EXPECT_EQ(terrain::crb_definit(d, "1,CRBNOR;5,INCONNU", echo, sizeof echo), 2);
    EXPECT_STREQ(echo, "1,CRBNOR,0;5,INCONNU,0");
    wau_detache(jeu);
    wau_libere(jeu);
}

// A grid of random heights against gdal_contour: every vertex we make on
// a cell edge is one of gdal's and the reverse; the lines per level agree
// wherever no cell is a saddle. Heights are whole decimetres plus 5 cm
// and neighbours differ by divisors of 10000 decimetres, so that every
// crossing of a cell edge falls on a base unit.
TEST_F(Courbes, GridAgainstGdalContour)
{
    const int nx = 41, ny = 37;
    std::mt19937_64 alea(77);
    const int pas[] = {1, 2, 4, 5, 8, 10, 16, 20, 25};
    std::uniform_int_distribution<int> choix(0, 8), signe(0, 1);
    std::vector<int> F(nx), G(ny);
    for (int i = 1; i < nx; ++i) F[i] = F[i - 1] + (signe(alea) ? 1 : -1) * pas[choix(alea)];
    for (int j = 1; j < ny; ++j) G[j] = G[j - 1] + (signe(alea) ? 1 : -1) * pas[choix(alea)];
    // Units: 1000500 + 1000 (F + G) is 100.05 m + (F + G) dm.
    const auto z = [&](int i, int j) { return 1000500 + 1000 * (F[i] + G[j]); };
    grille(faces, nx, ny, 10000000, 20000000, 20000, z);
    const crb_definition d = definition("1,CRB");
    Couche* c = calcule(d);
    ASSERT_NE(c, nullptr);
    std::ostringstream o;
    o.imbue(std::locale::classic());
    o.precision(17);
    o << "GRID " << nx << ' ' << ny << " 1000 2000 2 1\n";
    for (int j = 0; j < ny; ++j) {
        o << 'Z';
        for (int i = 0; i < nx; ++i) o << ' ' << z(i, j) * 1e-4;
        o << '\n';
    }
    const std::vector<Piece> p = pieces(c);
    for (const Piece& x : p)
        o << "P " << x.a.x * 1e-4 << ' ' << x.a.y * 1e-4 << ' ' << x.b.x * 1e-4 << ' ' << x.b.y * 1e-4 << ' '
          << x.a.z * 1e-4 << '\n';
    const std::string r = oracle("courbes_oracle.py", o.str());
    std::map<std::string, std::string> v;
    std::istringstream in(r);
    for (std::string l; std::getline(in, l);) {
        const size_t e = l.find(' ');
        if (e != std::string::npos) v[l.substr(0, e)] = l.substr(e + 1);
    }
    EXPECT_EQ(v["MANQUANTS"], "0") << r;
    EXPECT_EQ(v["ABSENTS"], "0") << r;
    EXPECT_EQ(v["LIGNES_DIFF"], "0") << r;
    EXPECT_GT(std::stoi(v["NIVEAUX"]), 5) << r;
    EXPECT_GT(std::stoi(v["SOMMETS"]), 500) << r;
    // The highest level first, every piece of class 1.
    for (size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i - 1].a.z, p[i].a.z);
    for (const Piece& x : p) {
        EXPECT_EQ(x.classe, 1);
        EXPECT_EQ(x.a.z, x.b.z);
        EXPECT_EQ(x.a.z % 10000, 0);
    }
    EXPECT_EQ(std::string(c->nom), "_COURBE1");
    // A second computation makes the next serial; "#milieu" does not stay.
    EXPECT_EQ(std::string(calcule(d)->nom), "_COURBE2");
    EXPECT_EQ(vc_cherche("#milieu", 'Q', faces->projet), nullptr);
}

// The plane z = -10.005 + x / 2 over 20 x 6 cells of 1 m: every level
// from -10 to -1 is the straight line x = 2 (z + 10.005), two pieces a
// cell. The level -10 lies 5 mm above the lowest vertices: none of its
// faces may lose it to the rounding of negative heights.
TEST_F(Courbes, PlaneStraightLinesAndLevels)
{
    grille(faces, 21, 7, 0, 0, 10000, [](int i, int) { return -100050 + 5000 * i; });
    const crb_definition d = definition("1,CRB");
    Couche* c = calcule(d);
    ASSERT_NE(c, nullptr);
    std::map<int32_t, int> parNiveau;
    for (const Piece& p : pieces(c)) {
        ++parNiveau[p.a.z];
        const double x = 2 * (p.a.z * 1e-4 + 10.005);
        for (const Ipt& q : {p.a, p.b}) EXPECT_LE(std::fabs(q.x * 1e-4 - x), 0.5e-4) << q.x << ' ' << p.a.z;
    }
    std::map<int32_t, int> attendu;
    for (int l = -10; l <= -1; ++l) attendu[l * 10000] = 2 * 6;
    EXPECT_EQ(parNiveau, attendu);
    // A level above every height, or a step that leaves no level.
    vc_init("FACES", "*", "*", nullptr, 0, nullptr);
    grille(faces, 3, 3, 0, 0, 10000, [](int i, int) { return -23400 + 100 * i; });
    EXPECT_EQ(calcule(d), nullptr);
}

// A cone z = 20.0005 - 0.3 r about (50, 50) on a grid of 2.5 m: each
// level of 1 m from 6 to 20 (radii below 50 m, within the grid) is one
// closed ring around the summit.
TEST_F(Courbes, ConeGivesClosedRings)
{
    grille(faces, 41, 41, 0, 0, 25000,
           [](int i, int j) { return coord_en_entier(20.0005 - std::hypot(i * 2.5 - 50, j * 2.5 - 50) * 0.3); });
    Couche* c = calcule(definition("1,CRB"));
    ASSERT_NE(c, nullptr);
    std::map<int32_t, std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int32_t>>>> graphe;
    for (const Piece& p : pieces(c)) {
        graphe[p.a.z][{p.a.x, p.a.y}].push_back({p.b.x, p.b.y});
        graphe[p.a.z][{p.b.x, p.b.y}].push_back({p.a.x, p.a.y});
    }
    int anneaux = 0;
    for (auto& [z, g] : graphe) {
        if (z < 60000) continue;
        ++anneaux;
        SCOPED_TRACE(z);
        for (auto& [k, v] : g) EXPECT_EQ(v.size(), 2u) << "an end of a ring left open";
        // One ring: walking from a vertex comes back to it through every
        // vertex.
        std::set<std::pair<int32_t, int32_t>> vus;
        auto courant = g.begin()->first, avant = courant;
        for (size_t n = 0; n <= g.size(); ++n) {
            vus.insert(courant);
            const auto& v = g[courant];
            const auto suivant = v[0] != avant ? v[0] : v[1];
            avant = courant;
            courant = suivant;
            if (courant == g.begin()->first) break;
        }
        EXPECT_EQ(vus.size(), g.size());
    }
    EXPECT_EQ(anneaux, 15);
}

// A level at the height of an edge shared by two faces: one piece in edge
// mode 0 (with the break-line marks when the edge is a break line), none
// along a break line in mode 1, none in mode 2. A flat face and a level
// touching only a face's lowest vertex make nothing.
TEST_F(Courbes, LevelAlongAnEdge)
{
    for (const bool rupture : {false, true})
        for (const int mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << rupture << ' ' << mode);
            vc_init("FACES", "*", "*", nullptr, 0, nullptr);
            // The edge (0, 0)-(0, 10) at 10 m, the other vertices at 10.5 and 11.
            const uint8_t b = rupture ? 1 : 0;
            face(faces, {0, 0, 100000, 0, 100000, 100000, 50000, 50000, 105000}, b);
            face(faces, {0, 100000, 100000, 0, 0, 100000, -50000, 50000, 110000}, b);
            // A flat face at 10 m and one whose lowest vertex only is at 10 m.
            face(faces, {200000, 0, 100000, 200000, 100000, 100000, 300000, 0, 100000});
            face(faces, {400000, 0, 100000, 400000, 100000, 104000, 500000, 0, 108000});
            Couche* c = calcule(definition("1,CRB"), 0, mode);
            const std::vector<Piece> p = c ? pieces(c) : std::vector<Piece>{};
            const size_t attendu = mode == 2 || (rupture && mode == 1) ? 0 : 1;
            ASSERT_EQ(p.size(), attendu);
            if (attendu == 0) {
                EXPECT_EQ(c, nullptr);
                continue;
            }
            EXPECT_EQ(p[0].a.x, 0);
            EXPECT_EQ(p[0].b.x, 0);
            EXPECT_EQ(std::abs(p[0].a.y - p[0].b.y), 100000);
            EXPECT_EQ(p[0].marques[0] & 8, rupture ? 8 : 0);
            EXPECT_EQ(p[0].marques[1] & 8, rupture ? 8 : 0);
        }
}

// The first class whose interval divides the level wins: 1,CRBNOR;5,CRBMAI
// gives every level to CRBNOR, 5,CRBMAI;1,CRBNOR the multiples of 5 m to
// CRBMAI. A negative class claims its levels without drawing them.
TEST_F(Courbes, FirstDividingClassWins)
{
    grille(faces, 31, 3, 0, 0, 10000, [](int i, int) { return 5000 + 10000 * i; });
    const struct {
        const char* texte;
        std::map<int, int> niveaux;  // pieces by class
    } cas[] = {
        {"1,CRBNOR;5,CRBMAI", {{1, 30 * 4}}},
        {"5,CRBMAI;1,CRBNOR", {{1, 6 * 4}, {2, 24 * 4}}},
        {"-5,CRBMAI;1,CRBNOR", {{2, 24 * 4}}},
        {"2,PAIR", {{1, 15 * 4}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        Couche* r = calcule(definition(c.texte));
        ASSERT_NE(r, nullptr);
        std::map<int, int> n;
        for (const Piece& p : pieces(r)) {
            ++n[p.classe];
            const int m = p.a.z / 10000;
            if (std::string(c.texte).rfind("5,", 0) == 0) EXPECT_EQ(p.classe == 1, m % 5 == 0) << m;
        }
        EXPECT_EQ(n, c.niveaux);
    }
}

// Thinning through attribute 850: each face's slope is stored there; where
// step / slope is below the minimum spacing the last class is not drawn.
TEST_F(Courbes, ThinningBySlope)
{
    faces = vc_init("FACES", "*", "*", "850", 0, nullptr);
    // Two ramps along x: slope 0.1 from 0.05 m, slope 2 from 0.5 m.
    grille(faces, 11, 3, 0, 0, 10000, [](int i, int) { return 500 + 1000 * i; });
    grille(faces, 11, 3, 1000000, 0, 10000, [](int i, int) { return 5000 + 20000 * i; });
    const crb_definition d = definition("5,MAI;1,NOR");
    for (const double espacement : {1.0, 0.0}) {
        SCOPED_TRACE(espacement);
        Couche* c = terrain::crb_calcule(faces, espacement, 1.0, d.unites, d.nombre, 0, 0);
        ASSERT_NE(c, nullptr);
        for (Vecteur* f : faces_de(faces)) {
            double p = 0;
            std::memcpy(&p, vect_attribut(f, 850), 8);
            EXPECT_NEAR(p, terrain::sommet(f, 0).x >= 1000000 ? 2 : 0.1, 1e-12);
        }
        int raides[3] = {}, douces[3] = {};
        for (const Piece& p : pieces(c)) (p.a.x >= 1000000 ? raides : douces)[p.classe]++;
        // Gentle: the level 1 m (class 2) kept, step / slope = 10. Steep:
        // 5, 10, 15, 20 m in class 1; the 16 other levels of class 2 go
        // where step / slope = 0.5 is below the spacing.
        EXPECT_EQ(douces[1], 0);
        EXPECT_EQ(douces[2], 4);
        EXPECT_EQ(raides[1], 16);
        EXPECT_EQ(raides[2], espacement > 0 ? 0 : 64);
    }
}

// Nothing to cut: a step of 0 units, the "no class" step 1e33, no class.
TEST_F(Courbes, NothingToCut)
{
    grille(faces, 5, 5, 0, 0, 10000, [](int i, int j) { return 10000 * (i + j); });
    const crb_definition d = definition("1,CRB");
    EXPECT_EQ(terrain::crb_calcule(faces, 0, 0.00004, d.unites, d.nombre, 0, 0), nullptr);
    EXPECT_EQ(terrain::crb_calcule(faces, 0, 1e33, d.unites, d.nombre, 0, 0), nullptr);
    EXPECT_EQ(terrain::crb_calcule(faces, 0, 1, d.unites, 0, 0, 0), nullptr);
    EXPECT_EQ(vc_cherche("_COURBE1", 'Q', faces->projet), nullptr);
    EXPECT_EQ(vc_cherche("#milieu", 'Q', faces->projet), nullptr);
    ASSERT_NE(terrain::crb_calcule(faces, 0, 1, d.unites, d.nombre, 0, 0), nullptr);
}

// A plane at 0 above a cone-shaped bottom z = r / 2 - 20 within 36 m of
// its centre, level at -2 m beyond:
// rings at -5, -10 and -15 m of radii 30, 20 and 10 m within the chord
// error of the grid, classed by the first dividing interval; the plane's
// faces keep their heights.
TEST_F(Courbes, IsobathsOfAPlaneAboveABowl)
{
    Couche* fond = vc_init("FOND", "*", "*", nullptr, 0, nullptr);
    const double h = 2;
    grille(fond, 37, 37, 0, 0, 20000,
           [](int i, int j) { return coord_en_entier(std::min(36.0, std::hypot(i * 2.0 - 36, j * 2.0 - 36)) / 2 - 20); });
    grille(faces, 2, 2, -100000, -100000, 920000, [](int, int) { return 0; });
    const std::vector<Vecteur*> ref = faces_de(faces);
    const int32_t unites[2] = {100000, 50000};
    Couche* iso = terrain::crb_isobathe(faces, fond, 5, unites, 2);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(std::string(iso->nom), "_ISOBATH");
    std::map<int32_t, int> n;
    for (const Piece& p : pieces(iso)) {
        ++n[p.a.z];
        EXPECT_EQ(p.a.z, p.b.z);
        EXPECT_EQ(p.classe, p.a.z == -100000 ? 1 : 2);
        const double R = 2 * (20 + p.a.z * 1e-4);
        for (const Ipt& q : {p.a, p.b})
            EXPECT_NEAR(std::hypot(q.x * 1e-4 - 36, q.y * 1e-4 - 36), R, h * h / (2 * R) + 1e-4) << p.a.z;
    }
    EXPECT_EQ(n.size(), 3u);
    EXPECT_GT(n[-50000], 40);
    for (Vecteur* f : ref)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(terrain::sommet(f, i).z, 0);
    // Layers that do not overlap in plan give none.
    Couche* loin = vc_init("LOIN", "*", "*", nullptr, 0, nullptr);
    grille(loin, 2, 2, 5000000, 5000000, 100000, [](int, int) { return 0; });
    EXPECT_EQ(terrain::crb_isobathe(loin, fond, 5, unites, 2), nullptr);
    EXPECT_EQ(vc_cherche("_ISOBATH", 'Q', faces->projet), nullptr);
}

// The count of vertices and edges of a 5 x 4 grid: 20 positions and three
// edges for each of its 24 faces; a face of no area adds none.
TEST_F(Courbes, VerticesAndEdgesCount)
{
    grille(faces, 5, 4, 0, 0, 10000, [](int i, int j) { return i * j; });
    face(faces, {0, 0, 0, 10000, 0, 0, 20000, 0, 0});
    const auto avant = _print;
    impression::imprime.clear();
    _print = impression::capture;
    EXPECT_EQ(terrain::maille_etire(faces), 1);
    EXPECT_EQ(terrain::maille_etire(nullptr), 0);
    _print = avant;
    EXPECT_EQ(impression::imprime, "nbre points = 20 ; nombre ligne = 72 \n");
}

}  // namespace
