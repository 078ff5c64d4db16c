// The vertical faces of walls: surveyed walls (upper points along a
// source top line) meshed with the vertical mode, the upper side kept
// raised and the step closed by vertical faces, so that the volume is
// that of the analytic stepped solid; two walls meeting at a corner; a
// face whose three edges are walls; lines that raise nothing.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/terrain/Bords.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/terrain/Volumes.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

enum { H, VOL, PLAN, VOL_B, PLAN_B, VOL_D, PLAN_D, S3D, S3D_B, S3D_D };

constexpr int32_t M = 10000;  // a metre in units

class Verticales : public BaseDeTest {
protected:
    Couche* source = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    }
    // A grid of points every 5 m over [0, 20]²: on the walls both heights,
    // elsewhere 2 m on the upper side and 0 beyond.
    template <class Mur, class Haut>
    void terrain(Mur&& mur, Haut&& haut)
    {
        for (int x = 0; x <= 20; x += 5)
            for (int y = 0; y <= 20; y += 5) {
                if (mur(x, y)) {
                    point(source, x * M, y * M, 0);
                    point(source, x * M, y * M, 2 * M);
                } else point(source, x * M, y * M, haut(x, y) ? 2 * M : 0);
            }
    }
    Couche* maille() { return terrain::maille_calcule(source, "FORME", -1, 1, 1, 100, 0, 0, 0, 0); }
    static void figures(Couche* faces, double r[10])
    {
        terrain::volume_init(r, 0);
        terrain::maille_volume(r, faces, 0, 0);
    }
    // Every face of positive area lies flat at 2 m on the upper side and at
    // 0 elsewhere.
    template <class Haut>
    static void plats(Couche* faces, Haut&& haut)
    {
        for (Vecteur* f : faces_de(faces)) {
            if (terrain::aire2(f) <= 0) continue;
            double x = 0, y = 0;
            for (int i = 0; i < 3; ++i) {
                x += terrain::sommet(f, i).x / 3.0 / M;
                y += terrain::sommet(f, i).y / 3.0 / M;
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(terrain::sommet(f, i).z, haut(x, y) ? 2 * M : 0) << x << ' ' << y;
        }
    }
};

// A platform [5, 15]² 2 m above the ground around it, surveyed with its
// walls (both heights at each wall point, every 5 m), their top lines and
// points 1 m inside (so that no face along a wall is made of wall points
// only, whose upper side no mean height could tell): the
// stepped solid holds 2 x 100 m³ above 0, its 3D area is the ground, the
// platform and the walls' 80 m²; sixteen vertical faces, two for each
// segment of the wall, where the mesh alone would make ramps.
TEST_F(Verticales, WallsAroundAPlatform)
{
    auto mur = [](int x, int y) {
        return ((x == 5 || x == 15) && y >= 5 && y <= 15) || ((y == 5 || y == 15) && x >= 5 && x <= 15);
    };
    auto haut = [](double x, double y) { return x > 5 && x < 15 && y > 5 && y < 15; };
    terrain(mur, haut);
    for (int x : {6, 10, 14})
        for (int y : {6, 10, 14}) point(source, x * M, y * M, 2 * M);
    const int tour[9][2] = {{5, 5}, {5, 10}, {5, 15}, {10, 15}, {15, 15}, {15, 10}, {15, 5}, {10, 5}, {5, 5}};
    for (int k = 0; k < 8; ++k)
        ligne(source, tour[k][0] * M, tour[k][1] * M, 2 * M, tour[k + 1][0] * M, tour[k + 1][1] * M, 2 * M);
    Couche* faces = maille();
    ASSERT_NE(faces, nullptr);
    plats(faces, haut);
    double r[10];
    figures(faces, r);
    EXPECT_NEAR(r[VOL], 200, 1e-9);
    EXPECT_NEAR(r[PLAN], 400, 1e-9);
    EXPECT_NEAR(r[S3D], 400 + 80, 1e-9);
    EXPECT_EQ(terrain::maille_faces_verticales(faces), 16);
    for (Vecteur* f : faces_de(faces)) EXPECT_EQ(f->type, VC_FACE3);
}

// Two walls meeting at a corner (10, 10): the faces around the corner on
// the upper side are raised with the others.
TEST_F(Verticales, CornerOfTwoWalls)
{
    auto mur = [](int x, int y) { return (x == 10 && y <= 10) || (y == 10 && x >= 10); };
    auto haut = [](double x, double y) { return x > 10 && y < 10; };
    terrain(mur, haut);
    ligne(source, 10 * M, 0, 2 * M, 10 * M, 5 * M, 2 * M);
    ligne(source, 10 * M, 5 * M, 2 * M, 10 * M, 10 * M, 2 * M);
    ligne(source, 10 * M, 10 * M, 2 * M, 15 * M, 10 * M, 2 * M);
    ligne(source, 15 * M, 10 * M, 2 * M, 20 * M, 10 * M, 2 * M);
    Couche* faces = maille();
    ASSERT_NE(faces, nullptr);
    plats(faces, haut);
    double r[10];
    figures(faces, r);
    EXPECT_NEAR(r[VOL], 200, 1e-9);
    EXPECT_NEAR(r[S3D], 400 + 2 * 20, 1e-9);
    EXPECT_EQ(terrain::maille_faces_verticales(faces), 8);
}

// A face whose three edges are wall tops: it is raised, marked treated,
// spreads nothing, and each of its edges is closed by two vertical faces.
// A line that is no mesh edge, a line on the border and an upper point
// without a line raise nothing.
TEST_F(Verticales, FaceOfThreeWallsAndLinesThatRaiseNothing)
{
    Couche* faces = vc_init("_FACES", "*", "54", nullptr, 0, nullptr);
    Couche* hauts = vc_init("#PTS_HAUT", "*", "*", nullptr, 0, nullptr);
    const Ipt A{0, 0, 0}, B{0, 10 * M, 0}, C{10 * M, 0, 0};
    const Ipt P1{-5 * M, 5 * M, 0}, P2{10 * M, 10 * M, 0}, P3{5 * M, -5 * M, 0};
    Vecteur* t = terrain::face_nouvelle(faces, A, B, C);
    terrain::face_nouvelle(faces, B, A, P1);
    terrain::face_nouvelle(faces, C, B, P2);
    terrain::face_nouvelle(faces, A, C, P3);
    for (const Ipt& p : {A, B, C, P1, P2, P3}) point(hauts, p.x, p.y, M);
    // The three walls, a line across T (A to P2, no edge), a border line
    // (P1 to B, one face); P3.s upper point has no line.
    ligne(source, A.x, A.y, M, B.x, B.y, M);
    ligne(source, B.x, B.y, M, C.x, C.y, M);
    ligne(source, C.x, C.y, M, A.x, A.y, M);
    ligne(source, A.x, A.y, M, P2.x, P2.y, M);
    ligne(source, P1.x, P1.y, M, B.x, B.y, M);
    terrain::maille_contexte = terrain::MaillageContexte{};
    terrain::maille_contexte.source = source;
    terrain::maille_contexte.faces = faces;
    terrain::maille_contexte.pts_haut = hauts;
    terrain::maille_traite_verticales(faces);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(terrain::sommet(t, i).z, M);
    EXPECT_EQ(t->dg[1] & (16 | 32 | 64 | 128), 16 | 32 | 64 | 128);
    EXPECT_EQ(t->dg[0] & (16 | 32 | 64 | 128), 0);
    int verticales = 0;
    for (Vecteur* f : faces_de(faces)) {
        EXPECT_EQ(f->type, VC_FACE3);
        if (f == t) continue;
        if (terrain::aire2(f) == 0) {
            ++verticales;
            continue;
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(terrain::sommet(f, i).z, 0);
    }
    EXPECT_EQ(verticales, 6);
    EXPECT_EQ(terrain::maille_faces_verticales(faces), 6);
    double r[10];
    figures(faces, r);
    EXPECT_NEAR(r[VOL], 50, 1e-9);
    EXPECT_NEAR(r[S3D], 150 + 20 + 10 * std::sqrt(2.0), 1e-9);
}

}  // namespace
