// Heights on face layers against numpy (the plane through the answering
// face) on a meshed plane and cone; insertion of a point into the faces;
// the points of a layer of another project given their heights; draping a
// polyline against shapely's crossings of its segments with the edges.
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/Mat3D.h"
#include "fundal/geometry/angles.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/terrain/Hauteurs.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/MaillageAides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;
using terrain::Ipt;

class Hauteurs : public BaseDeTest {
protected:
    Couche* source = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        source = vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
    }
    // The layer's faces for the oracle (metres).
    static std::string faces(Couche* c)
    {
        std::ostringstream o;
        o.imbue(std::locale::classic());
        o.precision(12);
        o << "FACES";
        for (Vecteur* f : faces_de(c))
            for (int i = 0; i < 3; ++i) {
                const Ipt p = terrain::sommet(f, i);
                o << ' ' << p.x * 1e-4 << ' ' << p.y * 1e-4 << ' ' << p.z * 1e-4;
            }
        return o.str() + "\n";
    }
};

// The plane z = 100 + 0.02 x - 0.03 y and the cone z = 150 - r / 5 meshed
// from grids and random points: heights of vertices, of points on edges,
// inside and just outside, as numpy's plane through the face that holds
// them.
TEST_F(Hauteurs, OnAPlaneAndACone)
{
    for (const bool cone : {false, true}) {
        SCOPED_TRACE(cone ? "cone" : "plan");
        vc_init("SOURCE", "*", "*", nullptr, 0, nullptr);
        auto z = [&](double x, double y) { return cone ? 150 - std::hypot(x - 50, y - 50) / 5 : 100 + 0.02 * x - 0.03 * y; };
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) point(source, i * 100000, j * 100000, coord_en_entier(z(i * 10, j * 10)));
        std::mt19937_64 alea(9);
        std::uniform_real_distribution<double> u(1, 99);
        for (int i = 0; i < 80; ++i) {
            const double x = u(alea), y = u(alea);
            point(source, coord_en_entier(x), coord_en_entier(y), coord_en_entier(z(x, y)));
        }
        Couche* f = terrain::maille_calcule(source, "FORME", 0, 0, 1, 100, 0, 0, 0, 0);
        ASSERT_NE(f, nullptr);
        std::string requete = faces(f);
        std::vector<std::array<double, 2>> q;
        // Vertices, edge midpoints, face centres, points off the hull.
        for (Vecteur* g : faces_de(f)) {
            const Ipt a = terrain::sommet(g, 0), b = terrain::sommet(g, 1), c = terrain::sommet(g, 2);
            if (q.size() > 300) break;
            q.push_back({a.x * 1e-4, a.y * 1e-4});
            q.push_back({(a.x + b.x) * 0.5e-4, (a.y + b.y) * 0.5e-4});
            q.push_back({(a.x + b.x + c.x) / 3 * 1e-4, (a.y + b.y + c.y) / 3 * 1e-4});
        }
        q.push_back({-0.01, 50});
        q.push_back({100.01, 3});
        for (const auto& p : q) requete += "Z " + texte(p[0]) + " " + texte(p[1]) + "\n";
        const std::string ref = oracle("hauteurs_oracle.py", requete);
        std::istringstream in(ref);
        for (const auto& p : q) {
            std::string l;
            std::getline(in, l);
            const double pt[3] = {p[0], p[1], 0};
            const double h = terrain::maille_z_point(f, pt, 0);
            SCOPED_TRACE(testing::Message() << p[0] << ' ' << p[1]);
            if (l == "nil") EXPECT_EQ(h, _RVIDE);
            else EXPECT_NEAR(h, nombres(l)[0], 1e-9);
        }
    }
}

// A vertex of height 0 answers _ecpt; a point on the edge of two faces is
// answered by the first face tested, the second not counted as differing
// (no mark of the layer is cleared); a face thinner than 2 _ecpt answers
// nothing and is seen.
TEST_F(Hauteurs, VertexOfHeightZeroEdgesAndThinFaces)
{
    Couche* f = vc_init("_FACES", "*", "54", nullptr, 0, nullptr);
    auto t = faces_liees(f, {{Ipt{0, 0, 0}, Ipt{0, 100000, 100000}, Ipt{100000, 0, 200000}},
                             {Ipt{0, 100000, 100000}, Ipt{100000, 100000, 300000}, Ipt{100000, 0, 200000}}});
    Vecteur* marque = point(f, 5, 5, 5);
    marque->type = VC_POINT + 10;
    const double sommet[3] = {0, 0, 0}, bord[3] = {5, 5, 0};
    EXPECT_EQ(terrain::maille_z_point(f, sommet, 0), _ecpt);
    Vecteur* premiere = nullptr;
    EXPECT_NEAR(terrain::maille_z_point(f, bord, 0, &premiere), 15, 1e-9);
    EXPECT_EQ(premiere, t[0]);
    EXPECT_EQ(marque->type, VC_POINT + 10);
    // A sliver 0.1 mm wide.
    Couche* fin = vc_init("FIN", "*", "54", nullptr, 0, nullptr);
    faces_liees(fin, {{Ipt{0, 0, 10000}, Ipt{50000, 1, 10000}, Ipt{100000, 0, 10000}}});
    maille_faces_verticales_vues = 0;
    const double dessus[3] = {2, 0.00002, 0};
    EXPECT_EQ(terrain::maille_z_point(fin, dessus, 0), _RVIDE);
    EXPECT_EQ(maille_faces_verticales_vues, 1);
    EXPECT_EQ(faces_de(fin)[0]->type, VC_FACE3);
}

// Insertion: inside a face, three faces replace it; on an edge, two for each
// of the two faces; the new faces carry no links and no face keeps a link
// to a face that went.
TEST_F(Hauteurs, InsertionSplitsTheFacesThatHoldThePoint)
{
    const struct {
        double x, y;
        size_t faces;
    } cas[] = {{3, 2, 4}, {5, 5, 4}, {0, 0, 2}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.x << ' ' << c.y);
        Couche* f = vc_init("_FACES", "*", "54", nullptr, 0, nullptr);
        auto t = faces_liees(f, {{Ipt{0, 0, 0}, Ipt{0, 100000, 100000}, Ipt{100000, 0, 200000}},
                                 {Ipt{0, 100000, 100000}, Ipt{100000, 100000, 300000}, Ipt{100000, 0, 200000}}});
        const double p[3] = {c.x, c.y, 0};
        const double h = terrain::maille_z_point(f, p, 1);
        const auto apres = faces_de(f);
        EXPECT_EQ(apres.size(), c.faces);
        for (Vecteur* g : apres) {
            EXPECT_EQ(g->type, VC_FACE3);
            EXPECT_GT(terrain::aire2(g), 0);
            for (int k = 0; k < 3; ++k)
                if (Vecteur* n = terrain::lien(g, k)) {
                    EXPECT_TRUE(n->type == VC_FACE3 && n->marque == MARQUE_VIVANT) << "link to a face that went";
                    EXPECT_TRUE(g == t[0] || g == t[1]) << "a new face with a link";
                }
        }
        // The new point is a vertex of the faces, at the height answered.
        if (c.faces > 2) {
            int vus = 0;
            for (Vecteur* g : apres)
                for (int k = 0; k < 3; ++k) {
                    const Ipt s = terrain::sommet(g, k);
                    if (s.x == coord_en_entier(c.x) && s.y == coord_en_entier(c.y)) {
                        ++vus;
                        EXPECT_EQ(s.z, coord_en_entier(h));
                    }
                }
            EXPECT_EQ(vus, c.x == 5 ? 4 : 3);
        }
    }
}

// Points of a layer of another project, its origin elsewhere: each takes
// the height of the plane at its world position.
TEST_F(Hauteurs, VectorsOfAnotherProjectTakeTheHeights)
{
    Projet* a = prj_cree(2, "A");
    const double oa[3] = {700000, 6600000, 0};
    prj_origine_fixe(a, oa);
    Couche* s = vc_init("S", "*", "*", nullptr, 0, a);
    auto z = [](double x, double y) { return 100 + 0.02 * (x - 700000) - 0.03 * (y - 6600000); };
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) point(s, i * 100000, j * 100000, coord_en_entier(z(700000 + i * 10, 6600000 + j * 10)));
    Couche* f = terrain::maille_calcule(s, "FORME", 0, 0, 1, 100, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    Projet* b = prj_cree(3, "B");
    const double ob[3] = {700012.5, 6600007.25, 0};
    prj_origine_fixe(b, ob);
    Couche* v = vc_init("V", "*", "*", nullptr, 0, b);
    point(v, 100000, 200000, 0);                            // world 700022.5 6600027.25
    ligne(v, 0, 0, 0, 250000, 50000, 0);                    // world 700012.5 6600007.25, 700037.5 6600012.25
    point(v, 900000, 900000, 123);                          // outside: kept
    EXPECT_EQ(terrain::maille_vc_pose(f, v, 0), 2);
    const auto w = vecteurs_de(v);
    EXPECT_NEAR(hauteur_de(w[0], 0) * 1e-4, z(700022.5, 6600027.25), 1e-4);
    EXPECT_NEAR(hauteur_de(w[1], 0) * 1e-4, z(700012.5, 6600007.25), 1e-4);
    EXPECT_NEAR(hauteur_de(w[1], 1) * 1e-4, z(700037.5, 6600012.25), 1e-4);
    EXPECT_EQ(hauteur_de(w[2], 0), 123);
}

// Draping: each vertex takes the faces' height; the vertices inserted are
// shapely's crossings of each segment with the edges, in order; a bulged
// segment answers -1 and changes nothing; a frame is applied for the time
// of the draping and put back.
TEST_F(Hauteurs, DrapingAPolyline)
{
    std::mt19937_64 alea(4);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 60; ++i) {
        const double x = u(alea), y = u(alea);
        point(source, coord_en_entier(x), coord_en_entier(y), coord_en_entier(100 + 0.1 * x + 0.05 * y * y / 100));
    }
    for (const auto& c : std::vector<std::array<double, 2>>{{0, 0}, {100, 0}, {0, 100}, {100, 100}})
        point(source, coord_en_entier(c[0]), coord_en_entier(c[1]), coord_en_entier(100 + 0.1 * c[0] + 0.05 * c[1] * c[1] / 100));
    Couche* f = terrain::maille_calcule(source, "FORME", 0, 0, 1, 100, 0, 0, 0, 0);
    ASSERT_NE(f, nullptr);
    const double sommets[][2] = {{5.5, 7.25}, {61.3, 20.1}, {40.2, 93.7}, {95.1, 60.05}};
    auto polyligne = [&](double bulge) {
        _UENT* p = e_alloc(1, nullptr);
        p->type = T_POLYLINE;
        for (const auto& s : sommets) {
            _UENT* x = e_ajoute(2, p);
            x->type = T_VERTEX;
            x->v.pt[0] = s[0];
            x->v.pt[1] = s[1];
            x->v.pt[2] = 0;
            x->v.renflement = &s == &sommets[1] ? bulge : 0;
        }
        return p;
    };
    std::string requete = faces(f);
    for (int i = 0; i + 1 < 4; ++i)
        requete += "COUPE " + texte(sommets[i][0]) + " " + texte(sommets[i][1]) + " " + texte(sommets[i + 1][0]) + " " +
                   texte(sommets[i + 1][1]) + "\n";
    for (const auto& s : sommets) requete += "Z " + texte(s[0]) + " " + texte(s[1]) + "\n";
    const std::string ref = oracle("hauteurs_oracle.py", requete);
    std::istringstream in(ref);
    std::vector<std::array<double, 2>> attendus;
    for (int i = 0; i < 3; ++i) {
        std::string l;
        std::getline(in, l);
        attendus.push_back({sommets[i][0], sommets[i][1]});
        const auto n = nombres(l);
        for (size_t k = 0; k + 1 < n.size(); k += 2) attendus.push_back({n[k], n[k + 1]});
    }
    attendus.push_back({sommets[3][0], sommets[3][1]});
    std::vector<double> zs;
    for (int i = 0; i < 4; ++i) {
        std::string l;
        std::getline(in, l);
        zs.push_back(nombres(l)[0]);
    }
    RecordGarde p(polyligne(0));
    EXPECT_EQ(terrain::poly_pose(p.r, f, 0, 1), int(attendus.size()) - 4);
    size_t i = 0;
    int originaux = 0;
    for (_UENT* v = ent_poly_premier_vertex(p.r); v && v->type == T_VERTEX; v = v->suivant, ++i) {
        ASSERT_LT(i, attendus.size());
        EXPECT_NEAR(v->v.pt[0], attendus[i][0], 1e-6) << i;
        EXPECT_NEAR(v->v.pt[1], attendus[i][1], 1e-6) << i;
        const double q[3] = {v->v.pt[0], v->v.pt[1], 0};
        EXPECT_NEAR(v->v.pt[2], terrain::maille_z_point(f, q, 0), 1e-9) << i;
        if (v->v.pt[0] == sommets[originaux][0] && v->v.pt[1] == sommets[originaux][1])
            EXPECT_NEAR(v->v.pt[2], zs[originaux++], 1e-9);
    }
    EXPECT_EQ(i, attendus.size());
    EXPECT_EQ(originaux, 4);
    // A bulge: -1, nothing changed.
    RecordGarde bombee(polyligne(0.4));
    EXPECT_EQ(terrain::poly_pose(bombee.r, f, 0, 1), -1);
    int n = 0;
    for (_UENT* v = ent_poly_premier_vertex(bombee.r); v && v->type == T_VERTEX; v = v->suivant, ++n) EXPECT_EQ(v->v.pt[2], 0);
    EXPECT_EQ(n, 4);
    // A frame: a turn of a quarter about z and a shift; the vertices stay
    // in the frame, at the heights of their world positions.
    Mat3D m;
    m.SetIDN();
    m.m_Rot[0][0] = 0;
    m.m_Rot[0][1] = -1;
    m.m_Rot[1][0] = 1;
    m.m_Rot[1][1] = 0;
    m.m_Tr[0] = 100;
    m.m_Tr[1] = 0;
    RecordGarde cadre(polyligne(0));
    // Frame coordinates whose world points are the same vertices.
    for (_UENT* v = ent_poly_premier_vertex(cadre.r); v && v->type == T_VERTEX; v = v->suivant) {
        CPoint3d w(v->v.pt[0], v->v.pt[1], 0);
        m.ApplyToPt(w);
        v->v.pt[0] = w.x;
        v->v.pt[1] = w.y;
    }
    e_matrice(cadre.r, &m, 0);
    EXPECT_EQ(terrain::poly_pose(cadre.r, f, 0, 0), 0);
    ASSERT_NE(cadre->e.repere, nullptr);
    originaux = 0;
    for (_UENT* v = ent_poly_premier_vertex(cadre.r); v && v->type == T_VERTEX; v = v->suivant, ++originaux) {
        CPoint3d w(v->v.pt[0], v->v.pt[1], v->v.pt[2]);
        cadre->e.repere->ApplyToPtInv(w);
        EXPECT_NEAR(w.x, sommets[originaux][0], 1e-9);
        EXPECT_NEAR(w.y, sommets[originaux][1], 1e-9);
        EXPECT_NEAR(w.z, zs[originaux], 1e-9);
    }
}

}  // namespace
