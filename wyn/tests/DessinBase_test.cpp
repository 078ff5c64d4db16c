// The vector base drawn on the screen: the colourings of each mode read
// back from the drawing entity's records, the repeating display, and the
// adjacent faces of a mesh against python3-shapely.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/sys/keystate.h"
#include "testsupport/child.h"
#include "wyn/channels/DessinBase.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Geometrie.h"
#include "wyn/tests/EcranAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

using tavik::test::rootPath;
using tavik::test::writeHostFile;

// A segment of the buffer with the colour of the last colour record (-2
// before any).
struct Seg {
    CPoint3d a, b;
    int couleur;
};

std::vector<Seg> segments(const tavik_draw& e)
{
    std::vector<Seg> s;
    int couleur = -2;
    CPoint3d plume;
    for (const wyntest::Rec& r : wyntest::records(e)) {
        if (r.genre == tavik_draw::K_COULEUR) {
            couleur = wyntest::couleurDe(r);
        } else if (r.genre == tavik_draw::K_MOVE || r.genre == tavik_draw::K_DRAW) {
            const CPoint3d q = e.decode(r.i);
            if (r.genre == tavik_draw::K_DRAW) s.push_back({plume, q, couleur});
            plume = q;
        }
    }
    return s;
}

std::vector<int> couleurs(const std::vector<Seg>& s)
{
    std::vector<int> c;
    for (const Seg& x : s) c.push_back(x.couleur);
    return c;
}

using impression::imprime;

std::string oracle(const std::string& fichier) { return lanceOracle("faces_oracle.py", {fichier}); }

double valeur(const std::string& sortie, const std::string& mot)
{
    std::istringstream in(sortie);
    for (std::string m; in >> m;)
        if (m == mot) {
            double v;
            in >> v;
            return v;
        }
    ADD_FAILURE() << mot << " absent: " << sortie;
    return -1;
}

void lie(Vecteur* v, int arete, Vecteur* voisin)
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurFace3, voisins) + sizeof voisin * arete, &voisin,
                sizeof voisin);
}

// The layer "L" with the colour code 62.
class DessinBase : public wyntest::EcranDeTest {
protected:
    Couche* c = nullptr;
    void SetUp() override
    {
        wyntest::EcranDeTest::SetUp();
        c = vc_init("L", "*", "*", "62", 0);
        ASSERT_TRUE(c);
    }
    std::vector<Seg> vus() { return segments(t()); }
};

}  // namespace

TEST_F(DessinBase, EachVectorInTurnSteppingSixteenOrTwoHundredFiftySixColours)
{
    for (int i = 0; i < 20; ++i) wyntest::ligne(c, i * 10000, 0, 0, i * 10000, 10000, 0);
    EXPECT_EQ(vc_dessine(c, 0, nullptr, 0, 0, 0), 20);
    std::vector<int> attendu;
    for (int i = 0; i < 20; ++i) attendu.push_back(i % 15 + 1);
    EXPECT_EQ(couleurs(vus()), attendu);
    // The first segment is the first vector.
    EXPECT_NEAR(vus()[0].b.y, 1, 2e-4);
    sd_vide(&t());
    EXPECT_EQ(vc_dessine(c, 0, nullptr, 256, 0, 0), 20);
    attendu.clear();
    for (int i = 0; i < 20; ++i) attendu.push_back(i + 1);
    EXPECT_EQ(couleurs(vus()), attendu);
    // Any unknown mode draws as mode 0; Escape polling restored.
    sd_vide(&t());
    vc_interruptible = 0;
    EXPECT_EQ(vc_dessine(c, 42, nullptr, 0, 0, 0), 20);
    EXPECT_EQ(vc_interruptible, 0);
    EXPECT_EQ(vus().size(), 20u);
    // The screen redirected: the walk runs, nothing is drawn.
    sd_vide(&t());
    ASSERT_EQ(io_redir(101, 255), 1);
    EXPECT_EQ(vc_dessine(c, 0, nullptr, 0, 0, 0), 20);
    io_std();
    EXPECT_TRUE(vus().empty());
}

TEST_F(DessinBase, RightAndLeftMarksTable)
{
    // r, l, colour, drawn twice (full then dotted).
    struct Cas {
        uint8_t r, l;
        int couleur;
        bool deux;
    };
    const std::vector<Cas> table = {
        {0, 0, 1, false}, {0, 2, 2, false}, {0, 4, 5, true},  {0, 6, 5, true},
        {2, 0, 2, false}, {2, 2, 3, false}, {2, 4, 4, true},  {2, 6, 4, true},
        {4, 0, 5, true},  {4, 2, 4, true},  {4, 4, 6, true},  {4, 6, 6, true},
        {6, 0, 5, true},  {6, 2, 4, true},  {6, 4, 6, true},  {6, 6, 6, true},
        {1 | 8, 2 | 16, 2, false},  // bits other than 2 and 4 are not read
    };
    for (const Cas& k : table) {
        SCOPED_TRACE(std::to_string(k.r) + "/" + std::to_string(k.l));
        sd_vide(&t());
        Couche* m = vc_init("M", "*", "*", nullptr, 0);
        Vecteur* v = wyntest::ligne(m, 0, 0, 0, 10000, 0, 0);
        v->dg[0] = k.r;
        v->dg[1] = k.l;
        // The saved copies, read with the switch, hold the swapped marks.
        v->dg_sauve[0] = k.l;
        v->dg_sauve[1] = k.r;
        EXPECT_EQ(vc_dessine(m, 1, nullptr, 0, 0, 0), 1);
        const std::vector<Seg> s = vus();
        ASSERT_EQ(s.size(), k.deux ? 2u : 1u);
        for (const Seg& x : s) EXPECT_EQ(x.couleur, k.couleur);
        // Left dotted when done.
        EXPECT_EQ(sd_mode(&t()), 0);
        // With the switch: the table read on the saved copies.
        sd_vide(&t());
        const int32_t un = 1;
        EXPECT_EQ(vc_dessine(m, 1, &un, 0, 0, 0), 1);
        const Cas* sym = nullptr;
        for (const Cas& q : table)
            if (q.r == (k.l & 6) && q.l == (k.r & 6)) sym = &q;
        ASSERT_TRUE(sym);
        ASSERT_EQ(vus().size(), sym->deux ? 2u : 1u);
        EXPECT_EQ(vus()[0].couleur, sym->couleur);
    }
}

TEST_F(DessinBase, OwnColourBlocksImposedColourAndMarkFilters)
{
    Vecteur* a = wyntest::ligne(c, 0, 0, 0, 10000, 0, 0);
    wyntest::ligne(c, 0, 10000, 0, 10000, 10000, 0);
    const int16_t trois = 3;
    ASSERT_GT(vect_ecrit_code(a, 62, &trois), 0);
    EXPECT_EQ(vc_dessine(c, 2, nullptr, 0, 0, 0), 2);
    EXPECT_EQ(couleurs(vus()), (std::vector<int>{3, 0}));
    // A layer without the code: 7.
    Couche* sans = vc_init("SANS", "*", "*", nullptr, 0);
    wyntest::ligne(sans, 0, 0, 0, 10000, 0, 0);
    sd_vide(&t());
    EXPECT_EQ(vc_dessine(sans, 2, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(couleurs(vus()), (std::vector<int>{7}));

    // Mode 3: the colour steps at each block change.
    Couche* b = vc_init("B", "*", "*", nullptr, 0);
    for (int i = 0; i < 150; ++i) wyntest::ligne(b, i, 0, 0, i, 10000, 0);
    std::vector<int> attendu;
    const BlocVecteurs* bloc = nullptr;
    int col = 0;
    for (Vecteur* v = vect_suivant(b, nullptr); v; v = vect_suivant(b, v)) {
        if (v->bloc != bloc) {
            bloc = v->bloc;
            col = col % 15 + 1;
        }
        attendu.push_back(col);
    }
    ASSERT_GE(col, 3);
    sd_vide(&t());
    EXPECT_EQ(vc_dessine(b, 3, nullptr, 0, 0, 0), 150);
    EXPECT_EQ(couleurs(vus()), attendu);

    // Mode 4: one colour, then "xor" -1, dotted as asked.
    sd_vide(&t());
    for (const int32_t couleur : {4, -1}) {
        EXPECT_EQ(vc_dessine(c, 4, &couleur, 1, 0, 0), 2);
        const std::vector<int> vu = couleurs(vus());
        EXPECT_EQ(std::vector<int>(vu.end() - 2, vu.end()), (std::vector<int>{couleur, couleur}));
        EXPECT_EQ(sd_mode(&t()), 1);
    }

    // Mode 7: the mark filter on bit 2 of the right or left byte; the
    // current colour.
    Couche* m = vc_init("F", "*", "*", nullptr, 0);
    const uint8_t marques[4][2] = {{2, 0}, {0, 2}, {2, 2}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        Vecteur* v = wyntest::ligne(m, i * 10000, 0, 0, i * 10000, 10000, 0);
        v->dg[0] = marques[i][0];
        v->dg[1] = marques[i][1];
    }
    const std::map<int, std::vector<double>> filtres = {
        {0, {0, 1, 2, 3}}, {1, {0, 2}}, {-1, {1, 2}}, {2, {1, 3}}, {-2, {0, 3}}, {3, {}}};
    for (const auto& [f, xs] : filtres) {
        SCOPED_TRACE(f);
        sd_vide(&t());
        variables_generales.COL = 9;
        EXPECT_EQ(vc_dessine(m, 7, &f, 0, 0, 0), static_cast<int>(xs.size()));
        const std::vector<Seg> s = vus();
        ASSERT_EQ(s.size(), xs.size());
        for (size_t k = 0; k < xs.size(); ++k) {
            EXPECT_NEAR(s[k].a.x, xs[k], 2e-4);
            EXPECT_EQ(s[k].couleur, 9);
        }
    }
}

TEST_F(DessinBase, AboveAndBelowClassesOfFacesWithMaskAndSelection)
{
    wyntest::point(c, 0, 0, 0);  // not a face: never drawn here
    const uint8_t marques[3] = {16, 32, 0};
    for (int i = 0; i < 3; ++i) {
        Vecteur* f = wyntest::face(c, {i * 20000, 0, 0, i * 20000 + 10000, 0, 0, i * 20000, 10000, 0});
        f->dg[i == 1 ? 1 : 0] = marques[i];
        if (i != 2) f->dg[0] |= 8;  // selected
    }
    variables_dessin.CDD[0] = 11;
    variables_dessin.CDD[1] = 12;
    variables_dessin.CDD[2] = 13;
    struct Cas {
        int32_t masque;
        int filtre;
        std::vector<int> couleurs;  // one per face drawn (three strokes each)
    };
    const std::vector<Cas> cas = {{7, 0, {11, 12, 13}}, {1, 0, {11}}, {6, 0, {12, 13}}, {7, 1, {11, 12}}, {7, -1, {13}}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.masque * 10 + k.filtre);
        sd_vide(&t());
        EXPECT_EQ(vc_dessine(c, 6, &k.masque, 0, 0, k.filtre), static_cast<int>(k.couleurs.size()));
        std::vector<int> attendu;
        for (int x : k.couleurs) attendu.insert(attendu.end(), 3, x);
        EXPECT_EQ(couleurs(vus()), attendu);
    }
}

TEST_F(DessinBase, SlopeClassesWriteTheFaceColour)
{
    // Faces rising along x by tan(s) over 1 m: slopes 0, 30, 60, 90 and
    // 100 grads (vertical), and a degenerate one.
    const double pentes[] = {0, 30, 60, 90};
    std::vector<Vecteur*> faces;
    for (int i = 0; i < 4; ++i) {
        const int32_t z = static_cast<int32_t>(std::lround(10000 * std::tan(pentes[i] * M_PI / 200)));
        const int32_t x = i * 30000;
        faces.push_back(wyntest::face(c, {x, 0, 0, x + 10000, 0, z, x, 10000, 0}));
    }
    faces.push_back(wyntest::face(c, {200000, 0, 0, 210000, 0, 0, 200000, 0, 10000}));  // vertical
    faces.push_back(wyntest::face(c, {300000, 0, 0, 300000, 0, 0, 300000, 0, 0}));      // no normal
    wyntest::ligne(c, 0, 0, 0, 10000, 0, 0);                                     // not a face
    const int16_t liste[] = {21, 22, 23, 24, -10};
    EXPECT_EQ(vc_dessine(c, 5, liste, 0, 0, 0), 6);
    // trunc(s / 100 x 4), at most 3.
    const std::vector<int> attendu = {21, 22, 23, 24, 24, 21};
    std::vector<int> vu;
    const std::vector<Seg> s = vus();
    for (size_t k = 0; k < s.size(); k += 3) vu.push_back(s[k].couleur);
    EXPECT_EQ(vu, attendu);
    for (size_t k = 0; k < faces.size(); ++k) {
        int16_t col = 0;
        const void* p = vect_lit_code(faces[k], 62);
        ASSERT_TRUE(p);
        std::memcpy(&col, p, 2);
        EXPECT_EQ(col, attendu[k]) << k;
    }
}

namespace {
int appels = 0;
int64_t horloge()
{
    // Each reading is one tick later; the fourth presses Escape (the end
    // of the second pass).
    if (++appels == 5) sys::keyEvent(sys::VK_ESCAPE, true);
    return appels * 10;
}
}  // namespace

TEST_F(DessinBase, RepeatingDisplayDrawsAndErasesUntilEscapeIsHeld)
{
    for (int i = 0; i < 3; ++i) wyntest::ligne(c, i * 10000, 0, 0, i * 10000, 10000, 0);
    appels = 0;
    chrono_horloge(horloge);
    vc_interruptible = 0;
    const int32_t quatre = 4;
    const int n = vc_dessine(c, 4, &quatre, 0, 1, 0);
    chrono_horloge(nullptr);
    sys::keyEvent(sys::VK_ESCAPE, false);
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(vc_interruptible, 0);
    // Two passes, each drawn in 4 then erased in 0.
    std::vector<int> attendu;
    for (int p = 0; p < 2; ++p)
        for (int col : {4, 0}) attendu.insert(attendu.end(), 3, col);
    EXPECT_EQ(couleurs(vus()), attendu);
    // The count once, the exit hint, then a ratio mark per pass.
    EXPECT_EQ(imprime.find("\n3 vecteurs dessinés. <Esc> pour sortir  "), 0u) << imprime;
    EXPECT_EQ(imprime.find("vecteurs dessinés", 10), std::string::npos);
    // Held down before the first pass: nothing drawn.
    sd_vide(&t());
    sys::keyEvent(sys::VK_ESCAPE, true);
    EXPECT_EQ(vc_dessine(c, 0, nullptr, 0, 1, 0), 0);
    sys::keyEvent(sys::VK_ESCAPE, false);
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    EXPECT_TRUE(vus().empty());
}

namespace {

// A mesh of squares split in two over a grid of nx x ny cells, less the
// cells listed; neighbours linked across shared edges.
struct Maillage {
    std::vector<Vecteur*> faces;
    std::vector<std::array<std::array<int32_t, 3>, 3>> pts;
    std::vector<std::array<bool, 3>> lies;
};

Maillage maille(Couche* c, int nx, int ny, const std::vector<std::pair<int, int>>& trous)
{
    Maillage m;
    const int32_t u = 10000;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (std::find(trous.begin(), trous.end(), std::make_pair(i, j)) != trous.end()) continue;
            const std::array<int32_t, 3> a{i * u, j * u, 0}, b{(i + 1) * u, j * u, 0}, d{(i + 1) * u, (j + 1) * u, 0},
                e{i * u, (j + 1) * u, 0};
            for (const auto& tri : {std::array<std::array<int32_t, 3>, 3>{a, b, d}, std::array<std::array<int32_t, 3>, 3>{a, d, e}}) {
                m.faces.push_back(wyntest::face(c, {tri[0][0], tri[0][1], 0, tri[1][0], tri[1][1], 0, tri[2][0], tri[2][1], 0}));
                m.pts.push_back(tri);
            }
        }
    auto meme = [](const std::array<int32_t, 3>& p, const std::array<int32_t, 3>& q) { return p == q; };
    m.lies.assign(m.faces.size(), {false, false, false});
    for (size_t f = 0; f < m.faces.size(); ++f)
        for (int e = 0; e < 3; ++e) {
            const auto& p = m.pts[f][e];
            const auto& q = m.pts[f][(e + 1) % 3];
            for (size_t g = 0; g < m.faces.size(); ++g) {
                if (g == f) continue;
                for (int k = 0; k < 3; ++k)
                    if (meme(m.pts[g][k], q) && meme(m.pts[g][(k + 1) % 3], p)) {
                        lie(m.faces[f], e, m.faces[g]);
                        m.lies[f][static_cast<size_t>(e)] = true;
                    }
            }
        }
    return m;
}

}  // namespace

TEST_F(DessinBase, BorderEdgesAreTheBoundaryOfTheUnionOfTheTriangles)
{
    // A notch at (4, 0) and a hole at (2, 1).
    const Maillage m = maille(c, 5, 3, {{4, 0}, {2, 1}});
    int bord = 0;
    for (const auto& l : m.lies) bord += !(l[0] && l[1] && l[2]);
    EXPECT_EQ(vc_faces_adjacentes(c, 4, 0), bord);
    const std::vector<Seg> s = vus();
    std::string lignes;
    for (const auto& tri : m.pts)
        lignes += fundal::formatC("T %d %d %d %d %d %d\n", tri[0][0] / 10000, tri[0][1] / 10000, tri[1][0] / 10000,
                                  tri[1][1] / 10000, tri[2][0] / 10000, tri[2][1] / 10000);
    for (const Seg& x : s) {
        EXPECT_EQ(x.couleur, 6);
        lignes += fundal::formatC("S %.6f %.6f %.6f %.6f\n", x.a.x, x.a.y, x.b.x, x.b.y);
    }
    const std::string f = rootPath() + "/faces.txt";
    writeHostFile(f, lignes);
    const std::string o = oracle(f);
    EXPECT_NEAR(valeur(o, "TRACE"), valeur(o, "BORD"), 1e-3) << o;
    EXPECT_LE(valeur(o, "HORS"), 2e-4) << o;
    EXPECT_LE(valeur(o, "MANQUE"), 1e-3) << o;
}

TEST_F(DessinBase, EdgeFlagsColourBordersAndInnerEdges)
{
    // One cell: F0 (a b d) borders on a-b and b-d, F1 (a d e) on d-e and
    // e-a, the diagonal shared.
    const Maillage m = maille(c, 1, 1, {});
    ASSERT_EQ(m.faces.size(), 2u);
    struct Cas {
        int drapeaux;
        uint8_t f0;
        std::vector<int> couleurs;  // in drawing order
        int compte;
    };
    const std::vector<Cas> cas = {
        // Second flags on F0's edges 1 and 3: the border one in 2, the
        // inner one in 7; the other borders in 6.
        {20, 8 | 32, {2, 6, 7, 6, 6}, 2},
        // First flags on edges 1 and 3: 3 on the border, 1 inside.
        {12, 1 | 4, {3, 6, 1, 6, 6}, 2},
        {8, 1 | 4, {1, 1}, 1},
        // A face with a first flag whole in 1; the face flag alone in 8.
        {32, 1, {1, 1, 1}, 1},
        {64, 64, {8, 8, 8}, 1},
        {64, 64 | 2, {}, 0},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.drapeaux * 1000 + k.f0);
        std::memcpy(reinterpret_cast<char*>(m.faces[0]) + offsetof(VecteurFace3, drapeaux), &k.f0, 1);
        sd_vide(&t());
        imprime.clear();
        const int n = vc_faces_adjacentes(c, k.drapeaux, 0);
        EXPECT_EQ(n, k.compte);
        EXPECT_EQ(couleurs(vus()), k.couleurs);
        EXPECT_EQ(sd_mode(&t()), 0);
    }
    // The border edge of F0 drawn from its first point to its second.
    const uint8_t f0 = 8;
    std::memcpy(reinterpret_cast<char*>(m.faces[0]) + offsetof(VecteurFace3, drapeaux), &f0, 1);
    sd_vide(&t());
    vc_faces_adjacentes(c, 16, 0);
    const std::vector<Seg> s = vus();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0].a.x, 0, 2e-4);
    EXPECT_NEAR(s[0].b.x, 1, 2e-4);
    EXPECT_NEAR(s[0].b.y, 0, 2e-4);
}

TEST_F(DessinBase, NeighboursListedAndFilteredBySelection)
{
    // Two cells: F0 (cell 0, a b d) has F3 across b-d and F1 across the
    // diagonal; a link to a face of another layer does not count.
    const Maillage m = maille(c, 2, 1, {});
    ASSERT_EQ(m.faces.size(), 4u);
    Couche* autre = vc_init("AUTRE", "*", "*", nullptr, 0);
    Vecteur* dehors = wyntest::face(autre, {0, -10000, 0, 10000, 0, 0, 0, 0, 0});
    lie(m.faces[0], 0, dehors);
    m.faces[0]->dg[0] |= 8;
    EXPECT_EQ(vc_faces_adjacentes(c, 2, 1), 0);
    EXPECT_EQ(imprime, "\n2 face(s) adjacente(s)...   ");
    std::vector<int> attendu(6, 1);
    attendu.insert(attendu.end(), 3, 2);
    attendu.insert(attendu.end(), 9, 5);
    const std::vector<Seg> s = vus();
    EXPECT_EQ(couleurs(s), attendu);
    // F3 first (edge 2), then F1 (edge 3): F3 lies in the second cell.
    EXPECT_GE(std::min(s[0].a.x, s[0].b.x), 1 - 2e-4);
    EXPECT_LE(std::max(s[3].a.x, s[3].b.x), 1 + 2e-4);
    // The application drawn: the link to the other layer counts then.
    imprime.clear();
    Application* app = va_init("APP", -1, "*", nullptr);
    ASSERT_TRUE(app);
    sd_vide(&t());
    vc_faces_adjacentes(app, 2, 1);
    EXPECT_EQ(imprime, "\n3 face(s) adjacente(s)...   ");

    // A negative filter on a mesh whose faces are all selected: nothing.
    for (Vecteur* f : m.faces) f->dg[0] |= 8;
    sd_vide(&t());
    EXPECT_EQ(vc_faces_adjacentes(c, 4 | 2, -1), 0);
    EXPECT_TRUE(vus().empty());
    // Flags 1: every vector in 5, full line, whatever the filter.
    sd_vide(&t());
    EXPECT_EQ(vc_faces_adjacentes(c, 1, -1), 0);
    EXPECT_EQ(couleurs(vus()), std::vector<int>(12, 5));
}

namespace {

cad::ResBuf* nomDe(const void* record)
{
    ent_handle h;
    eh_pose(h, record);
    return cad::rbName(cad::RTENAME, h);
}

void appel(int (*f)(), std::initializer_list<cad::ResBuf*> l)
{
    cad::ResBuf* tete = nullptr;
    for (cad::ResBuf* r : l) tete = cad::rbAppend(tete, r);
    arg_debut(tete);
    f();
    arg_fin();
    cad::relRb(tete);
}

cad::ResBuf* court(int v) { return cad::rbShort(cad::RTSHORT, static_cast<int16_t>(v)); }

}  // namespace

TEST_F(DessinBase, LispRowsReadTheirArgumentsIntoTheModes)
{
    for (int i = 0; i < 3; ++i) wyntest::ligne(c, i * 10000, 0, 0, i * 10000, 10000, 0);
    Couche* f = vc_init("FACES", "*", "*", nullptr, 0);
    const uint8_t marques[3] = {16 | 8, 32, 0};
    for (int i = 0; i < 3; ++i) {
        Vecteur* v = wyntest::face(f, {i * 20000, 0, 0, i * 20000 + 10000, 0, 0, i * 20000, 10000, 0});
        v->dg[0] = marques[i];
    }
    variables_generales.AID = 1;
    appel(S_DB, {nomDe(c)});
    EXPECT_EQ(couleurs(vus()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(imprime, "\n3 vecteurs dessinés   ");
    variables_generales.AID = 0;
    // S_DBCLIMP: a colour beyond 255 draws nothing; dotted only with 1.
    sd_vide(&t());
    appel(S_DBCLIMP, {nomDe(c), court(256)});
    EXPECT_TRUE(vus().empty());
    appel(S_DBCLIMP, {nomDe(c), court(9), court(1)});
    EXPECT_EQ(couleurs(vus()), (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(sd_mode(&t()), 1);
    appel(S_DBCLIMP, {nomDe(c), court(9), court(2)});
    EXPECT_EQ(sd_mode(&t()), 0);
    // S_VCDRAW 106: the above/below classes of the selected faces only;
    // 6 1: only the faces above.
    for (const auto& [code, masque, attendu] : std::vector<std::tuple<int, int, std::vector<int>>>{
             {106, -1, {1, 1, 1}}, {6, 1, {1, 1, 1}}, {6, 2, {3, 3, 3}}, {6, -1, {1, 1, 1, 3, 3, 3, 5, 5, 5}}}) {
        SCOPED_TRACE(code * 10 + masque);
        sd_vide(&t());
        if (masque < 0) appel(S_VCDRAW, {nomDe(f), court(code)});
        else appel(S_VCDRAW, {nomDe(f), court(code), court(masque)});
        EXPECT_EQ(couleurs(vus()), attendu);
    }
    // S_VCDRAW 4 with its colour and dotted flag; 207 the unselected
    // vectors through the mark filter 0.
    sd_vide(&t());
    appel(S_VCDRAW, {nomDe(c), court(4), court(12), court(1)});
    EXPECT_EQ(couleurs(vus()), (std::vector<int>{12, 12, 12}));
    EXPECT_EQ(sd_mode(&t()), 1);
    sd_vide(&t());
    variables_generales.COL = 2;
    appel(S_VCDRAW, {nomDe(f), court(207), court(0)});
    EXPECT_EQ(vus().size(), 6u);
    // S_DBP: the colour list decoded; S_VCDRAW 5 takes it too.
    sd_vide(&t());
    appel(S_DBP, {nomDe(f), cad::newRbString(cad::RTSTR, u"4,5")});
    EXPECT_EQ(couleurs(vus()), std::vector<int>(9, 4));
    sd_vide(&t());
    appel(S_VCDRAW, {nomDe(f), court(5), cad::newRbString(cad::RTSTR, u"7|8")});
    EXPECT_EQ(couleurs(vus()), std::vector<int>(9, 7));
    // S_VISUDG with the switch reads the saved marks.
    Vecteur* v = vect_suivant(c, nullptr);
    v->dg_sauve[0] = v->dg_sauve[1] = 2;
    sd_vide(&t());
    appel(S_VISUDG, {nomDe(c), court(1)});
    EXPECT_EQ(couleurs(vus()), (std::vector<int>{3, 1, 1}));
    // No layer there: nothing drawn.
    sd_vide(&t());
    appel(S_DB, {court(0)});
    appel(S_DRGV, {cad::newRbString(cad::RTSTR, u"L")});
    EXPECT_TRUE(vus().empty());
}
