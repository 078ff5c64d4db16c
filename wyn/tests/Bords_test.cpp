// Borders, gap closing, fold lines and face conversions of face layers:
// the border of meshes against shapely's boundary of the union of their
// faces (data/bords_oracle.py), a closed surface, the linetype and
// selection filters; a gap of 4 mm closed and a sliver deleted; the
// diagonal rule of four-point faces, with attributes, and their linked
// 3DFACE entities through cadconsole (read back with python3-ezdxf); fold
// lines against numpy's dihedral angles; vc_proximite; the count of
// vertical faces.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Bords.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Impression.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

constexpr int32_t M = 10000;

Ipt pointDe(const Vecteur* v, int i)
{
    int32_t p[3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
    return {p[0], p[1], p[2]};
}

std::string ecrit(Couche* faces, Couche* lignes, const std::string& ordre)
{
    std::ostringstream o;
    o.imbue(std::locale::classic());
    o.precision(12);
    for (Vecteur* f : faces_de(faces)) {
        o << 'F';
        for (int i = 0; i < 3; ++i) {
            const Ipt p = terrain::sommet(f, i);
            o << ' ' << p.x * 1e-4 << ' ' << p.y * 1e-4 << ' ' << p.z * 1e-4;
        }
        o << '\n';
    }
    for (Vecteur* l : vecteurs_de(lignes)) {
        const Ipt a = pointDe(l, 0), b = pointDe(l, 1);
        o << "L " << a.x * 1e-4 << ' ' << a.y * 1e-4 << ' ' << b.x * 1e-4 << ' ' << b.y * 1e-4 << '\n';
    }
    return o.str() + ordre + "\n";
}

std::map<std::string, std::string> valeurs(const std::string& r)
{
    std::map<std::string, std::string> v;
    std::istringstream in(r);
    for (std::string l; std::getline(in, l);) {
        const size_t e = l.find(' ');
        if (e != std::string::npos) v[l.substr(0, e)] = l.substr(e + 1);
    }
    return v;
}

class Bords : public BaseDeTest {
protected:
    Couche* faces = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        faces = vc_init("FACES", "*", "*", "804,6", 0, nullptr);
    }
    Vecteur* f(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2, double z2)
    {
        return terrain::face_nouvelle(faces, {coord_en_entier(x0), coord_en_entier(y0), coord_en_entier(z0)},
                                      {coord_en_entier(x1), coord_en_entier(y1), coord_en_entier(z1)},
                                      {coord_en_entier(x2), coord_en_entier(y2), coord_en_entier(z2)});
    }
    // Two clockwise faces over the cell [x, x + 1] x [y, y + 1] (metres x
    // pas), at height z.
    void cellule(double x, double y, double pas = 1, double z = 0)
    {
        f(x, y, z, x, y + pas, z, x + pas, y + pas, z);
        f(x, y, z, x + pas, y + pas, z, x + pas, y, z);
    }
};

// A square of points (a grid with points inside) meshed: "_REJETS" is
// shapely's boundary of the union of the faces, split at each of its 20
// border vertices; a grid with a hole adds the hole's ring.
TEST_F(Bords, BorderAgainstShapely)
{
    Couche* source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5; ++j)
            if (i == 0 || j == 0 || i == 5 || j == 5) point(source, i * 10 * M, j * 10 * M, 100 * M + i * j);
    std::mt19937_64 alea(107);
    std::uniform_int_distribution<int32_t> u(M, 49 * M);
    for (int k = 0; k < 40; ++k) point(source, u(alea), u(alea), 100 * M);
    Couche* maillage = terrain::maille_calcule(source, "FORME", -1, 0, 1, 100, 0, 0, 0, 0);
    ASSERT_NE(maillage, nullptr);
    Couche* rejets = terrain::maille_bord(maillage, nullptr, 0);
    ASSERT_NE(rejets, nullptr);
    EXPECT_EQ(std::string(rejets->nom), "_REJETS");
    EXPECT_EQ(vc_cherche("#tempo", 'Q', maillage->projet), nullptr);
    auto v = valeurs(oracle("bords_oracle.py", ecrit(maillage, rejets, "BORD")));
    EXPECT_LT(std::stod(v["ECART"]), 1e-6);
    EXPECT_EQ(v["SEGMENTS"], "20");
    EXPECT_EQ(v["SOMMETS"], "20");
    EXPECT_EQ(v["COLLES"], "0");
    // A grid of 5 x 5 cells without its middle one.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (i != 2 || j != 2) cellule(i, j);
    rejets = terrain::maille_bord(faces, nullptr, 0);
    ASSERT_NE(rejets, nullptr);
    v = valeurs(oracle("bords_oracle.py", ecrit(faces, rejets, "BORD")));
    EXPECT_LT(std::stod(v["ECART"]), 1e-6);
    EXPECT_EQ(v["SEGMENTS"], "24");
    EXPECT_EQ(v["SOMMETS"], "24");
    EXPECT_EQ(v["COLLES"], "0");
}

// A closed surface (an octahedron) has no border: none, no "_REJETS" left.
TEST_F(Bords, ClosedSurfaceHasNoBorder)
{
    const double s[6][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int k = 0; k < 4; ++k) {
        const double* a = s[k];
        const double* b = s[(k + 1) % 4];
        f(a[0], a[1], a[2], b[0], b[1], b[2], 0, 0, 1);
        f(b[0], b[1], b[2], a[0], a[1], a[2], 0, 0, -1);
    }
    EXPECT_EQ(terrain::maille_bord(faces, nullptr, 0), nullptr);
    EXPECT_EQ(vc_cherche("_REJETS", 'Q', faces->projet), nullptr);
    EXPECT_EQ(vc_cherche("#tempo", 'Q', faces->projet), nullptr);
}

// The linetype and the selection filter choose the faces; each border line
// carries its face's drawing handle.
TEST_F(Bords, LinetypeSelectionAndHandles)
{
    cellule(0, 0);
    cellule(1, 0);
    const std::vector<Vecteur*> v = faces_de(faces);
    const int64_t poignees[4][2] = {{7, 1}, {7, 2}, {7, 3}, {7, 4}};
    for (int i = 0; i < 4; ++i) {
        vect_attribut_ecrit(v[i], 6, i < 2 ? "TIRETS" : "CONTINU");
        std::memcpy(vect_attribut(v[i], 804), poignees[i], 16);
    }
    v[0]->dg[1] |= 8;
    const struct {
        const char* ltype;
        int filtre;
        int lignes;
    } cas[] = {{nullptr, 0, 6}, {"*", 0, 6}, {"", 0, 6}, {"TIRETS", 0, 4}, {"tirets", 0, 4},
               {"CONTINU", 0, 4}, {nullptr, 1, 3}, {nullptr, -1, 5}, {"AUTRE", 0, 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << (c.ltype ? c.ltype : "-") << ' ' << c.filtre);
        Couche* r = terrain::maille_bord(faces, c.ltype, c.filtre);
        ASSERT_EQ(r ? static_cast<int>(vecteurs_de(r).size()) : 0, c.lignes);
        for (Vecteur* l : vecteurs_de(r)) {
            int64_t h[2];
            std::memcpy(h, vect_attribut(l, 804), 16);
            const Ipt a = pointDe(l, 0), b = pointDe(l, 1);
            // The face holding both ends of the line gave its handle.
            bool trouve = false;
            for (int i = 0; i < 4; ++i) {
                int n = 0;
                for (int k = 0; k < 3; ++k)
                    n += terrain::meme_plan(terrain::sommet(v[i], k), a) + terrain::meme_plan(terrain::sommet(v[i], k), b);
                if (n == 2 && h[0] == poignees[i][0] && h[1] == poignees[i][1]) trouve = true;
            }
            EXPECT_TRUE(trouve);
        }
    }
}

// Two squares 4 mm apart closed with a tolerance of 1 cm: the vertices
// facing each other coincide, the border is then the outer one only. A
// sliver whose two vertices 6 mm apart merge is deleted, its neighbour's
// link to it cleared, and counted.
TEST_F(Bords, GapClosedAndSliverDeleted)
{
    cellule(0, 0, 10);
    f(10.004, 0, 0, 10.004, 10, 0, 20, 10, 0);
    Vecteur* r2 = f(10.004, 0, 0, 20, 10, 0, 20, 0, 0);
    Vecteur* s = f(20, 0, 0, 20, 10, 0, 20.006, 10, 0);
    terrain::ecrit_lien(r2, 1, s);
    terrain::ecrit_lien(s, 0, r2);
    const auto avant = _print;
    impression::imprime.clear();
    _print = impression::capture;
    EXPECT_EQ(terrain::maille_ajuste(faces, nullptr, 0.01), 1);
    _print = avant;
    EXPECT_EQ(impression::imprime, "\n1 face(s) effacée(s)\n");
    EXPECT_EQ(terrain::lien(r2, 1), nullptr);
    EXPECT_NE(vc_cherche("#sommets#", 'Q', faces->projet), nullptr);
    std::set<std::tuple<int32_t, int32_t, int32_t>> milieu;
    for (Vecteur* g : faces_de(faces))
        for (int i = 0; i < 3; ++i) {
            const Ipt p = terrain::sommet(g, i);
            if (p.x > 5 * M && p.x < 15 * M) {
                milieu.insert({p.x, p.y, p.z});
                EXPECT_GE(p.x, 10 * M);
                EXPECT_LE(p.x, 10 * M + 40);
            }
        }
    EXPECT_EQ(milieu.size(), 2u) << "the facing vertices did not merge";
    EXPECT_EQ(faces_de(faces).size(), 4u);
    Couche* bord = terrain::maille_bord(faces, nullptr, 0);
    ASSERT_NE(bord, nullptr);
    auto v = valeurs(oracle("bords_oracle.py", ecrit(faces, bord, "BORD")));
    EXPECT_EQ(v["SEGMENTS"], "6");
    EXPECT_LT(std::stod(v["ECART"]), 1e-6);
    // Nothing within the tolerance: nothing moves, nothing is deleted.
    EXPECT_EQ(terrain::maille_ajuste(faces, nullptr, 0.001), 0);
}

// Four-point faces: the shorter 3D diagonal, 0-2 on a tie; the attributes
// copied; the selection filter; three-point faces left alone.
TEST_F(Bords, FourPointFacesSplitAlongTheShorterDiagonal)
{
    Couche* q = vc_init("QUADS", "*", "*", "62", 0, nullptr);
    const int32_t carres[3][4][3] = {
        {{0, 0, 0}, {0, 10 * M, 0}, {10 * M, 10 * M, 0}, {10 * M, 0, 0}},                      // tie: 0-2
        {{0, 0, 0}, {0, 10 * M, 0}, {10 * M, 10 * M, 5 * M}, {10 * M, 0, 0}},                  // 0-2 longer
        {{20 * M, 0, 0}, {19 * M, 5 * M, 0}, {20 * M, 10 * M, 0}, {21 * M, 5 * M, 0}},        // 1-3 shorter
    };
    for (int k = 0; k < 3; ++k) {
        Vecteur* v = vect_alloue(q, VC_FACE4);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), carres[k], sizeof carres[k]);
        const int16_t c = static_cast<int16_t>(k + 3);
        vect_attribut_ecrit(v, 62, &c);
        vect_boite_propage(v);
    }
    Vecteur* t = vect_alloue(q, VC_FACE3);
    (void)t;
    EXPECT_EQ(terrain::maille_face43(q, 0), 3);
    std::vector<std::string> moities;
    for (Vecteur* v : vecteurs_de(q)) {
        if (v->type != VC_FACE3 || v == t) continue;
        int16_t c = 0;
        std::memcpy(&c, vect_attribut(v, 62), 2);
        std::string m = std::to_string(c);
        for (int i = 0; i < 3; ++i) {
            const Ipt p = terrain::sommet(v, i);
            for (int k = 0; k < 4; ++k)
                if (p.x == carres[c - 3][k][0] && p.y == carres[c - 3][k][1]) m += " " + std::to_string(k);
        }
        moities.push_back(m);
    }
    std::sort(moities.begin(), moities.end());
    EXPECT_EQ(moities, (std::vector<std::string>{"3 0 1 2", "3 0 2 3", "4 0 1 3", "4 1 2 3", "5 0 1 3", "5 1 2 3"}));
    for (Vecteur* v : vecteurs_de(q)) EXPECT_NE(v->type, VC_FACE4);
    // Only the selected one.
    vc_init("QUADS", "*", "*", "62", 0, nullptr);
    for (int k = 0; k < 2; ++k) {
        Vecteur* v = vect_alloue(q, VC_FACE4);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), carres[k], sizeof carres[k]);
        if (k == 1) v->dg[0] |= 8;
    }
    EXPECT_EQ(terrain::maille_face43(q, 1), 1);
    int quatre = 0;
    for (Vecteur* v : vecteurs_de(q)) quatre += v->type == VC_FACE4;
    EXPECT_EQ(quatre, 1);
}

// Fold lines against numpy's dihedral angles (chords between upward unit
// normals), for limits in grads; limits 0 give every interior edge.
TEST_F(Bords, FoldLinesAgainstNumpy)
{
    std::mt19937_64 alea(1071);
    std::uniform_real_distribution<double> z(0, 4);
    double h[7][7];
    for (auto& l : h)
        for (double& x : l) x = z(alea);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            f(i * 5, j * 5, h[i][j], i * 5, j * 5 + 5, h[i][j + 1], i * 5 + 5, j * 5 + 5, h[i + 1][j + 1]);
            f(i * 5, j * 5, h[i][j], i * 5 + 5, j * 5 + 5, h[i + 1][j + 1], i * 5 + 5, j * 5, h[i + 1][j]);
        }
    const struct {
        double amin, amax;
    } cas[] = {{0, 0}, {20, 0}, {0, 30}, {10, 40}, {35.5, 36}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.amin << ' ' << c.amax);
        if (Couche* ancienne = reinterpret_cast<Couche*>(vc_cherche("_VCFRUPT", 'Q', faces->projet)))
            vc_libere(ancienne, 2);
        Couche* plis = terrain::maille_rupture(faces, c.amin, c.amax);
        std::vector<std::string> nous;
        for (Vecteur* l : vecteurs_de(plis)) {
            Ipt a = pointDe(l, 0), b = pointDe(l, 1);
            if (std::make_pair(b.x, b.y) < std::make_pair(a.x, a.y)) std::swap(a, b);
            nous.push_back(fundal::formatC("PLI %.4f %.4f %.4f %.4f", a.x * 1e-4, a.y * 1e-4, b.x * 1e-4, b.y * 1e-4));
        }
        std::sort(nous.begin(), nous.end());
        const std::string ordre = "PLIS " + texte(c.amin) + " " + texte(c.amax);
        std::string ref = oracle("bords_oracle.py", ecrit(faces, nullptr, ordre)), texteNous;
        for (const std::string& l : nous) texteNous += l + "\n";
        EXPECT_EQ(texteNous, ref);
        if (c.amin == 0 && c.amax == 0) EXPECT_EQ(nous.size(), 6u * 5 * 2 + 36u);
        for (Vecteur* g : faces_de(faces)) EXPECT_EQ(g->type, VC_FACE3);
    }
}

// vc_proximite: the points of the source's vectors of the mask, with the
// attributes the target declares; a distance below 1e300 keeps the heights
// within the band about 0.
TEST_F(Bords, ProximiteCopiesThePoints)
{
    Couche* source = vc_init("SRC", "*", "*", "62", 0, nullptr);
    const int16_t couleurs[3] = {1, 2, 3};
    Vecteur* p = point(source, 0, 0, 0);
    Vecteur* l = ligne(source, M, 0, M / 2, 2 * M, 0, 3 * M);
    Vecteur* t = face(source, {0, M, 0, 0, 2 * M, M / 2, M, M, 3 * M});
    vect_attribut_ecrit(p, 62, &couleurs[0]);
    vect_attribut_ecrit(l, 62, &couleurs[1]);
    vect_attribut_ecrit(t, 62, &couleurs[2]);
    t->dg[0] |= 8;
    const struct {
        int32_t masque;
        double distance;
        int filtre;
        std::vector<std::pair<int32_t, int16_t>> points;  // x, colour
    } cas[] = {
        {-1, 1e300, 0, {{0, 1}, {M, 2}, {2 * M, 2}, {0, 3}, {0, 3}, {M, 3}}},
        {vt_masque(VC_LIGNE, -1), 1e300, 0, {{M, 2}, {2 * M, 2}}},
        {-1, 1e300, 1, {{0, 3}, {0, 3}, {M, 3}}},
        {-1, 1e300, -1, {{0, 1}, {M, 2}, {2 * M, 2}}},
        {-1, 1.0, 0, {{0, 1}, {M, 2}, {0, 3}, {0, 3}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.masque << ' ' << c.distance << ' ' << c.filtre);
        Couche* cible = vc_init("CIBLE", "*", "*", "62", 0, nullptr);
        vc_proximite(cible, source, c.distance, c.masque, c.filtre);
        std::vector<std::pair<int32_t, int16_t>> r;
        for (Vecteur* v : vecteurs_de(cible)) {
            EXPECT_EQ(v->type, VC_POINT);
            int16_t k = 0;
            std::memcpy(&k, vect_attribut(v, 62), 2);
            r.emplace_back(pointDe(v, 0).x, k);
        }
        EXPECT_EQ(r, c.points);
    }
}

// Vertical faces: non-positive plan area, no 3D extent, or a plan area over
// the longest 3D edge below _ecpt (1e-4 m).
TEST_F(Bords, VerticalFacesCounted)
{
    face(faces, {0, 0, 0, 0, M, 0, M, 0, 0});                 // clockwise: not
    face(faces, {0, 0, 0, M, 0, 0, 0, M, 0});                 // counter-clockwise
    face(faces, {0, 0, 0, M, 0, 0, 2 * M, 0, 5 * M});         // in line
    face(faces, {3, 3, 3, 3, 3, 3, 3, 3, 3});                 // one point
    face(faces, {0, 0, 0, 0, 10 * M, 0, 1, 5 * M, 0});        // 5e-5 m of width
    face(faces, {0, 0, 0, 0, 10 * M, 0, 3, 5 * M, 0});        // 1.5e-4 m: not
    face(faces, {0, 0, 0, 0, 0, 2 * M, M, 0, 0});             // a wall
    EXPECT_EQ(terrain::maille_faces_verticales(faces), 5);
    EXPECT_EQ(terrain::maille_faces_verticales(nullptr), 0);
}

// Through cadconsole: a 3DFACE of four corners integrated, split by
// S_VCFACE43 along its shorter diagonal: the first half a new entity on
// the same layer, the old one showing the second; the borders and fold
// lines answered by name.
TEST(BordsConsole, LinkedFacesAndRows)
{
    const std::string dxf = tavik::test::rootPath() + "/face43.dxf";
    const std::string script =
        kTag + "(setq f (S_VCINIT \"Q4\" \"*\" \"804,40\"))\n"
               "(entmake '((0 . \"3DFACE\") (8 . \"TERRAIN\") (10 0.0 0.0 1.0) (11 0.0 10.0 2.0) (12 10.0 10.0 7.0) "
               "(13 10.0 0.0 3.0)))\n"
               "(S_AVCOPY f (ssget \"X\"))\n"
               "(tag \"Q\" (S_VCFACE43 f))\n"
               "(tag \"N\" (sslength (ssget \"X\" '((0 . \"3DFACE\") (8 . \"TERRAIN\")))))\n"
               "(tag \"V\" (S_VCFVERT f))\n"
               "(tag \"B\" (not (null (S_PRJBORD f))))\n"
               "(tag \"R\" (not (null (S_VCFRUPT f 0.0 0.0))))\n"
               "(tag \"A\" (S_VCAJUSTE f nil 0.01))\n";
    const std::string out = console(script, {"-o", dxf});
    EXPECT_EQ(tag(out, "Q"), "1") << out;
    EXPECT_EQ(tag(out, "N"), "2") << out;
    EXPECT_EQ(tag(out, "V"), "0") << out;
    EXPECT_EQ(tag(out, "B"), "T") << out;
    EXPECT_EQ(tag(out, "R"), "T") << out;
    EXPECT_EQ(tag(out, "A"), "0.0") << out;
    EXPECT_NE(out.find("\n0 face(s) effacée(s)\n"), std::string::npos) << out;
    // The diagonal 0-2 (10 * sqrt(2) and 6 m of rise) is longer than 1-3
    // (10 * sqrt(2) and 1 m): the halves (0, 1, 3) and (1, 2, 3).
    EXPECT_EQ(python(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
faces = []
for e in doc.modelspace().query('3DFACE'):
    faces.append(e.dxf.layer + ' ' + ' '.join(sorted('%g,%g,%g' % tuple(v) for v in set(tuple(e.dxf.get('vtx%d' % i)) for i in range(4)))))
for f in sorted(faces):
    print(f)
)",
                     dxf),
              "TERRAIN 0,0,1 0,10,2 10,0,3\n"
              "TERRAIN 0,10,2 10,0,3 10,10,7\n");
}

}  // namespace
