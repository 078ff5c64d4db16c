// Volumes and areas of face layers: analytic solids (a ramp, a pyramid, a
// prism) and a random terrain against shapely's clipped polygons and
// numpy's normals (data/volumes_oracle.py), the split of a face by the
// plane case by case, the classification by marks after the marking of
// the intersections, and the total plan and 3D areas.
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/host/Services.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/terrain/Volumes.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

enum { H, VOL, PLAN, VOL_B, PLAN_B, VOL_D, PLAN_D, S3D, S3D_B, S3D_D };

class Volumes : public BaseDeTest {
protected:
    Couche* faces = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        faces = vc_init("FACES", "*", "*", nullptr, 0, nullptr);
    }
    // A face of three points in metres.
    Vecteur* f(double x0, double y0, double z0, double x1, double y1, double z1, double x2, double y2, double z2)
    {
        return terrain::face_nouvelle(faces, {coord_en_entier(x0), coord_en_entier(y0), coord_en_entier(z0)},
                                      {coord_en_entier(x1), coord_en_entier(y1), coord_en_entier(z1)},
                                      {coord_en_entier(x2), coord_en_entier(y2), coord_en_entier(z2)});
    }
    // The record of the layer at h and the oracle's figures.
    void compare(double h, int mode, double tolerance = 1e-9)
    {
        double r[10];
        terrain::volume_init(r, h);
        EXPECT_EQ(terrain::maille_volume(r, faces, 0, mode), r[VOL]);
        std::ostringstream o;
        o.imbue(std::locale::classic());
        o.precision(17);
        o << "H " << h << " MODE " << mode << '\n';
        for (Vecteur* v : faces_de(faces)) {
            o << 'F';
            for (int i = 0; i < 3; ++i) {
                const Ipt p = terrain::sommet(v, i);
                o << ' ' << p.x * 1e-4 << ' ' << p.y * 1e-4 << ' ' << p.z * 1e-4;
            }
            const uint8_t m = v->dg[0] | v->dg[1];
            o << (m & terrain::MARQUE_DESSUS ? " D" : m & terrain::MARQUE_DESSOUS ? " B" : "") << '\n';
        }
        const std::vector<double> ref = nombres(oracle("volumes_oracle.py", o.str()));
        ASSERT_EQ(ref.size(), 9u);
        EXPECT_EQ(r[H], h);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(r[i + 1], ref[i], tolerance * std::max(1.0, std::fabs(ref[i]))) << "figure " << i + 1;
    }
};

// z = x over the unit square, h = 0.5: 0.125 above, -0.125 below, half
// the plan on each side, the 3D areas sqrt(2) times the plan.
TEST_F(Volumes, RampOverTheUnitSquare)
{
    f(0, 0, 0, 0, 1, 0, 1, 1, 1);
    f(0, 0, 0, 1, 1, 1, 1, 0, 1);
    double r[10];
    terrain::volume_init(r, 0.5);
    EXPECT_NEAR(terrain::maille_volume(r, faces, 0, 0), 0, 1e-15);
    EXPECT_NEAR(r[VOL_D], 0.125, 1e-15);
    EXPECT_NEAR(r[VOL_B], -0.125, 1e-15);
    EXPECT_NEAR(r[PLAN], 1, 1e-15);
    EXPECT_NEAR(r[PLAN_D], 0.5, 1e-15);
    EXPECT_NEAR(r[PLAN_B], 0.5, 1e-15);
    EXPECT_NEAR(r[S3D_D], std::sqrt(2.0) / 2, 1e-15);
    EXPECT_NEAR(r[S3D_B], std::sqrt(2.0) / 2, 1e-15);
    compare(0.5, 0);
}

// A pyramid of base 2 x 2 and height 1 above 0 (4/3), cut at 0.5 (a top
// of 1/6); a triangular prism 2 wide, 1 high and 3 long (3), cut at 0.25.
TEST_F(Volumes, PyramidAndPrism)
{
    f(0, 0, 0, 0, 2, 0, 1, 1, 1);
    f(0, 2, 0, 2, 2, 0, 1, 1, 1);
    f(2, 2, 0, 2, 0, 0, 1, 1, 1);
    f(2, 0, 0, 0, 0, 0, 1, 1, 1);
    double r[10];
    terrain::volume_init(r, 0);
    EXPECT_NEAR(terrain::maille_volume(r, faces, 0, 0), 4.0 / 3, 1e-12);
    EXPECT_NEAR(r[VOL_D], 4.0 / 3, 1e-12);
    terrain::volume_init(r, 0.5);
    terrain::maille_volume(r, faces, 0, 0);
    EXPECT_NEAR(r[VOL_D], 1.0 / 6, 1e-12);
    EXPECT_NEAR(r[VOL_B], 4.0 / 3 - 2 - 1.0 / 6, 1e-12);
    EXPECT_NEAR(r[PLAN_D], 1, 1e-12);
    compare(0.5, 0);
    vc_init("FACES", "*", "*", nullptr, 0, nullptr);
    // Two roof slopes, each of two faces.
    f(0, 0, 0, 0, 3, 0, 1, 3, 1);
    f(0, 0, 0, 1, 3, 1, 1, 0, 1);
    f(1, 0, 1, 1, 3, 1, 2, 3, 0);
    f(1, 0, 1, 2, 3, 0, 2, 0, 0);
    terrain::volume_init(r, 0);
    EXPECT_NEAR(terrain::maille_volume(r, faces, 0, 0), 3, 1e-12);
    terrain::volume_init(r, 0.25);
    terrain::maille_volume(r, faces, 0, 0);
    // Above 0.25: a triangle of width 1.5 and height 0.75 along 3 m.
    EXPECT_NEAR(r[VOL_D], 1.5 * 0.75 / 2 * 3, 1e-12);
    compare(0.25, 0);
}

// Each case of the split: a face at exactly h counts above with volume 0;
// one vertex 1 m below h and two 1 m above leaves a quarter of the plan
// below; a vertex on the plane and the two others on either side splits
// the face in half (+-|A| / 6), not whole to one side.
TEST_F(Volumes, SplitCaseByCase)
{
    const struct {
        double z[3];
        double vb, ab, va, aa;  // |A| = 50
    } cas[] = {
        {{2, 2, 2}, 0, 0, 0, 50},
        {{1, 3, 3}, -12.5 / 3, 12.5, 62.5 / 3, 37.5},
        {{2, 3, 1}, -50.0 / 6, 25, 50.0 / 6, 25},
        {{1, 2, 3}, -50.0 / 6, 25, 50.0 / 6, 25},
        {{3, 1, 2}, -50.0 / 6, 25, 50.0 / 6, 25},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.z[0] << ' ' << c.z[1] << ' ' << c.z[2]);
        vc_init("FACES", "*", "*", nullptr, 0, nullptr);
        f(0, 0, c.z[0], 0, 10, c.z[1], 10, 0, c.z[2]);
        double r[10];
        terrain::volume_init(r, 2);
        terrain::maille_volume(r, faces, 0, 0);
        EXPECT_NEAR(r[PLAN_B], c.ab, 1e-12);
        EXPECT_NEAR(r[PLAN_D], c.aa, 1e-12);
        EXPECT_NEAR(r[VOL_B], c.vb, 1e-12);
        EXPECT_NEAR(r[VOL_D], c.va, 1e-12);
        EXPECT_NEAR(r[VOL_D] + r[VOL_B], r[VOL], 1e-12);
        EXPECT_NEAR(r[S3D_D] + r[S3D_B], r[S3D], 1e-12);
        compare(2, 0);
    }
    // No face: every figure 0 but h.
    vc_init("FACES", "*", "*", nullptr, 0, nullptr);
    double r[10];
    terrain::volume_init(r, 7);
    EXPECT_EQ(terrain::maille_volume(r, faces, 0, 0), 0);
    EXPECT_EQ(r[H], 7);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(r[i], 0);
}

// A random terrain of 15 x 15 points meshed by hand on a jittered grid: mode 0
// against the oracle at three heights; mode 1 after the faces were marked
// against a reference height (the marking of the intersections).
TEST_F(Volumes, TerrainAndMarks)
{
    std::mt19937_64 alea(105);
    std::uniform_real_distribution<double> u(-0.3, 0.3), z(95, 105);
    std::vector<std::vector<Ipt>> p(15, std::vector<Ipt>(15));
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j)
            p[i][j] = {coord_en_entier(i * 2 + u(alea)), coord_en_entier(j * 2 + u(alea)), coord_en_entier(z(alea))};
    for (int i = 0; i + 1 < 15; ++i)
        for (int j = 0; j + 1 < 15; ++j) {
            terrain::face_nouvelle(faces, p[i][j], p[i][j + 1], p[i + 1][j + 1]);
            terrain::face_nouvelle(faces, p[i][j], p[i + 1][j + 1], p[i + 1][j]);
        }
    for (const double h : {94.0, 100.0, 106.0}) {
        SCOPED_TRACE(h);
        compare(h, 0);
    }
    ASSERT_EQ(terrain::maille_inter_marque(faces, nullptr, 100.0, 1), 1);
    compare(100.0, 1);
    int marquees = 0;
    for (Vecteur* v : faces_de(faces)) marquees += ((v->dg[0] | v->dg[1]) & 48) != 0;
    EXPECT_EQ(marquees, 14 * 14 * 2);
}

// The total areas: plan areas as absolute values, so that faces of either
// orientation add up; 3D areas for any other mode; the selection filter.
TEST_F(Volumes, SurfaceOfTheFaces)
{
    f(0, 0, 0, 0, 1, 0, 1, 1, 1);
    f(0, 0, 0, 1, 0, 1, 1, 1, 1);  // counter-clockwise
    Vecteur* s = f(5, 5, 0, 5, 7, 0, 7, 5, 0);
    s->dg[1] |= 8;
    EXPECT_NEAR(terrain::maille_surface(faces, 0, 0), 3, 1e-12);
    EXPECT_NEAR(terrain::maille_surface(faces, 1, 0), std::sqrt(2.0) + 2, 1e-12);
    EXPECT_NEAR(terrain::maille_surface(faces, -3, 0), std::sqrt(2.0) + 2, 1e-12);
    EXPECT_NEAR(terrain::maille_surface(faces, 0, 1), 2, 1e-12);
    EXPECT_NEAR(terrain::maille_surface(faces, 0, -1), 1, 1e-12);
    EXPECT_EQ(terrain::maille_surface(nullptr, 0, 0), 0);
    // Through the seam of the vector base.
    EXPECT_NEAR(maille_surface(faces, 0, 0), 3, 1e-12);
    double r[10];
    volume_init(r, 0);
    EXPECT_NEAR(maille_volume(r, faces, -1, 0), 0.5, 1e-12);
}

}  // namespace
