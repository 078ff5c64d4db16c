// Zone squares: channel files written through the channels (their LIMIT$
// from what they hold), measured against filter contours and compared with
// python3-shapely's intersection; the squares drawn with their colours and
// labels, read back by python3-ezdxf; a missing file stops the walk.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Carres.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"

using namespace wyntest;

namespace {

class Carres : public BaseDeTest {
protected:
    cad::Database db{true};
    cad::Database* avant = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        enregistrePolys();
        poly_fabrique = [] { return static_cast<CPolyArc3D*>(new tavik_poly()); };
        avant = cad::workingDatabase();
        cad::setWorkingDatabase(&db);
        db_courante_fixe(&db, 0);
        ASSERT_TRUE(sys::createDirectories("C:\\CARRES"));
        io_std();
        // The block of the squares, a unit square.
        cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord;
        b->setName(u"CARRE");
        cad::ObjectId id;
        ASSERT_EQ(t->add(id, b), cad::eOk);
        auto* l = new cad::Line({0, 0, 0}, {1, 1, 0});
        b->appendEntity(l);
        l->close();
        b->close();
        const double origine[3] = {0, 0, 0};
        prj_origine_fixe(etat_base.courant, origine);
    }
    void TearDown() override
    {
        d_ferme_tout(0, 1);
        io_std();
        emem_vide(0, 32767);
        cad::setWorkingDatabase(avant);
        db_courante_fixe(nullptr, 0);
        poly_fabrique = nullptr;
        BaseDeTest::TearDown();
    }
    // A square file of that lower corner and size: two points at opposite
    // corners, whose extents the channel writes as its LIMIT$.
    std::string carre(const std::string& nom, double x0, double y0, double d)
    {
        const std::string chemin = "C:\\CARRES\\" + nom;
        EXPECT_EQ(d_wopen(1, chemin.c_str(), "A", nullptr, 0), 1);
        for (double k : {0.0, d}) {
            _UENT* r = e_alloc(1, nullptr);
            type(r, "POINT");
            pt(r, 10, x0 + k, y0 + k);
            d_putes(r, 1);
            e_libere(&r);
        }
        EXPECT_EQ(d_wclose(1, 0), 1);
        return chemin + ".DXF";
    }
    // The contour layer of a closed polygon.
    Couche* filtre(const std::vector<std::pair<double, double>>& pts)
    {
        _UENT* r = e_alloc(1, nullptr);
        type(r, "POLYLINE");
        for (const auto& [x, y] : pts) {
            _UENT* v = e_ajoute(2, r);
            v->type = T_VERTEX;
            v->v.pt[0] = x;
            v->v.pt[1] = y;
            v->v.pt[2] = 0;
            v->v.renflement = 0;
        }
        _UENT* v = e_ajoute(2, r);
        v->type = T_VERTEX;
        v->v.pt[0] = pts[0].first;
        v->v.pt[1] = pts[0].second;
        v->v.pt[2] = 0;
        v->v.renflement = 0;
        e_ajoute(2, r)->type = T_SEQEND;
        Couche* c = vc_contour_cree(r, 1, etat_base.courant);
        e_libere(&r);
        return c;
    }
};

liste_codee* liste_de(const std::vector<std::string>& chemins)
{
    liste_codee* l = liste_new(1000);
    for (const std::string& c : chemins) liste_ajoute(l, 5005, c.c_str(), 5005, 0);
    return l;
}

// The points of the POLYLINE record a handle names, "x y ...".
std::string points_piece(const cad::ResBuf* r)
{
    ent_handle h;
    std::memcpy(h, r->resval.rlname, sizeof h);
    auto* p = static_cast<_UENT*>(eh_record(h));
    std::string t;
    for (_UENT* v = ent_poly_premier_vertex(p); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant)
        t += " " + texte(v->v.pt[0]) + " " + texte(v->v.pt[1]);
    return t;
}

}  // namespace

// A 4 x 4 grid of 100 m squares and a filter crossing, holding and missing
// squares: per square (flags 1, 2, 4, 8, mode 1) its pieces, its three
// areas, its path and its percentage, against shapely.
TEST_F(Carres, OverlapAgainstShapely)
{
    std::vector<std::string> chemins;
    std::vector<std::vector<double>> geometrie;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            chemins.push_back(carre("C" + std::to_string(i) + std::to_string(j), 1000 + 100 * i, 2000 + 100 * j, 100));
            geometrie.push_back({1000.0 + 100 * i, 2000.0 + 100 * j, 100, 100});
        }
    const std::vector<std::pair<double, double>> contour = {
        {1030.5, 2010.25}, {1270.75, 2040.5}, {1310.25, 2260.75}, {1150.5, 2235.25}, {1180.25, 2150.5},
        {1045.75, 2120.25}};
    Couche* f = filtre(contour);
    ASSERT_NE(f, nullptr);
    liste_codee* fichiers = liste_de(chemins);
    double boite[6];
    liste_codee* r = dz_fich(f, fichiers, 1 | 2 | 4 | 8, 1, boite);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(boite[0], 1000);
    EXPECT_EQ(boite[1], 2000);
    EXPECT_EQ(boite[3], 1400);
    EXPECT_EQ(boite[4], 2400);
    std::string lignes = "FILTRE";
    for (const auto& [x, y] : contour) lignes += " " + texte(x) + " " + texte(y);
    lignes += "\n";
    // Per square: pieces (5006), covered, square and filter areas, path,
    // percentage.
    std::vector<std::string> pieces;
    std::vector<double> reels;
    size_t k = 0;
    for (const cad::ResBuf* e = liste_tete(r); e; e = e->rbnext) {
        if (e->restype == 5006) {
            pieces.push_back("PIECE" + points_piece(e));
        } else if (e->restype == 5001) {
            reels.push_back(e->resval.rreal);
        } else if (e->restype == 5005) {
            ASSERT_LT(k, chemins.size());
            std::string c = etroit(e->resval.rstring);
            EXPECT_EQ(c, chemins[k]);
        }
        if (reels.size() == 4) {
            ASSERT_LT(k, geometrie.size());
            lignes += "CARRE";
            for (double g : geometrie[k]) lignes += " " + texte(g);
            lignes += " " + texte(reels[3]) + " " + texte(reels[0]) + " " + texte(reels[1]) + " " + texte(reels[2]) + "\n";
            for (const std::string& p : pieces) lignes += p + "\n";
            pieces.clear();
            reels.clear();
            ++k;
        }
    }
    EXPECT_EQ(k, chemins.size());
    EXPECT_EQ(oracle("carres_oracle.py", lignes), "OK\n") << lignes;
    liste_free(r);
    liste_free(fichiers);
    vc_libere(f, 2);
    // The working layers are gone.
    EXPECT_EQ(vc_cherche("#dzdir#", 'Q'), nullptr);
    EXPECT_EQ(vc_cherche("#APPTEMP#", 'R'), nullptr);
    EXPECT_EQ(vc_cherche("#COUCHE1#", 'Q'), nullptr);
}

// A filter holding the whole square: 100 %, the covered area the square's;
// a filter inside the square: its share, no piece listed.
TEST_F(Carres, FilterHoldingOrInsideTheSquare)
{
    const std::string c = carre("SEUL", 1000, 2000, 100);
    const struct {
        std::vector<std::pair<double, double>> contour;
        double pourcentage, couvert;
    } cas[] = {
        {{{990, 1990}, {1110, 1990}, {1110, 2110}, {990, 2110}}, 100, 10000},
        {{{1010, 2010}, {1030, 2010}, {1030, 2060}, {1010, 2060}}, 10, 1000},
    };
    for (const auto& x : cas) {
        Couche* f = filtre(x.contour);
        liste_codee* fichiers = liste_de({c});
        liste_codee* r = dz_fich(f, fichiers, 1 | 4 | 8, 2, nullptr);
        ASSERT_NE(r, nullptr);
        std::vector<double> reels;
        int pieces = 0;
        for (const cad::ResBuf* e = liste_tete(r); e; e = e->rbnext) {
            if (e->restype == 5001) reels.push_back(e->resval.rreal);
            if (e->restype == 5006) ++pieces;
        }
        ASSERT_EQ(reels.size(), 4u);
        EXPECT_NEAR(reels[0], x.couvert, 1e-6);
        EXPECT_NEAR(reels[1], 10000, 1e-6);
        EXPECT_NEAR(reels[3], x.pourcentage, 1e-9);
        EXPECT_EQ(pieces, 0);
        liste_free(r);
        liste_free(fichiers);
        vc_libere(f, 2);
    }
}

// Without a filter, mode 1: sixteen squares drawn, colours 1 to 15 then 1,
// each a CARRE on "$ZONE" at its corner, scaled by its size, with its NOM;
// then a missing file stops the walk after its message.
TEST_F(Carres, SquaresDrawnAndAMissingFileStops)
{
    std::vector<std::string> chemins;
    for (int i = 0; i < 16; ++i) chemins.push_back(carre("Z" + std::to_string(10 + i), 1000 + 100 * i, 2000, 100));
    liste_codee* fichiers = liste_de(chemins);
    liste_codee* r = dz_fich(DZ_SANS_FILTRE, fichiers, 2, 1, nullptr);
    EXPECT_EQ(liste_compte(r), 16);
    liste_free(r);
    liste_free(fichiers);
    const std::string dxf = tavik::test::rootPath() + "/carres.dxf";
    ASSERT_EQ(a_dwg_sauve_version(&db, sys::windowsPath(dxf).c_str(), 2), cad::eOk);
    // The label: s = 10, its first point the corner + s/4 towards 45
    // degrees, its second the corner + 100 east + s/4 towards 135 degrees,
    // its height their distance / the path's length x 1.618.
    const std::string lu = python(
        "import sys, ezdxf\n"
        "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'):\n"
        "    a = list(e.attribs)\n"
        "    p = e.dxf.insert\n"
        "    t = a[0]\n"
        "    print(e.dxf.name, e.dxf.layer, '%g %g %g %g' % (p.x, p.y, e.dxf.xscale, e.dxf.yscale), e.dxf.color,\n"
        "          t.dxf.tag, t.dxf.text, t.dxf.color, t.dxf.halign, '%.4f %.4f %.4f' % (t.dxf.insert.x - p.x, "
        "t.dxf.insert.y - p.y, t.dxf.height))\n",
        dxf);
    std::istringstream s(lu);
    std::vector<std::string> l;
    for (std::string x; std::getline(s, x);) l.push_back(x);
    ASSERT_EQ(l.size(), 16u) << lu;
    for (int i = 0; i < 16; ++i) {
        const int couleur = i < 15 ? i + 1 : 1;
        char attendu[300];
        snprintf_c(attendu, sizeof attendu, "CARRE $ZONE %d 2000 100 100 %d NOM %s %d 5 1.7678 1.7678 %.4f",
                      1000 + 100 * i, couleur, chemins[i].c_str(), couleur,
                      (100 - 2 * 2.5 * std::cos(std::atan(1.0))) / static_cast<double>(chemins[i].size()) * 1.618);
        EXPECT_EQ(l[i], attendu) << i;
    }

    // A missing file in the middle: the squares before it only.
    Sortie sortie;
    liste_codee* trois = liste_de({chemins[0], "C:\\CARRES\\ABSENT.DXF", chemins[1]});
    liste_codee* r2 = dz_fich(DZ_SANS_FILTRE, trois, 2, 0, nullptr);
    EXPECT_EQ(liste_compte(r2), 1);
    EXPECT_NE(texte().find(" *** N'EXISTE PAS ***  "), std::string::npos) << texte();
    liste_free(r2);
    liste_free(trois);
}
