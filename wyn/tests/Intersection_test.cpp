// Intersection of applications: faces against python3-shapely's
// polygonize (count and area), coverage masks and merged attributes, the
// working layer gone.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Intersection.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"
#include "wyn/tests/Python.h"
#include "wyn/channels/Objets.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/XData.h"

using namespace wyntest;

namespace {

class Intersection : public BaseDeTest {
protected:
    cad::Database db{true};
    cad::Database* avant = nullptr;
    void SetUp() override
    {
        BaseDeTest::SetUp();
        db_courante_fixe(&db, 0);
        enregistrePolys();
        poly_fabrique = [] { return static_cast<CPolyArc3D*>(new tavik_poly()); };
        avant = cad::workingDatabase();
        cad::setWorkingDatabase(&db);
        const double zero[3] = {0, 0, 0};
        prj_origine_fixe(etat_base.courant, zero);
        etat_contour = EtatContour{};
    }
    void TearDown() override
    {
        cad::setLineReader(nullptr);
        cad::setWorkingDatabase(avant);
        poly_fabrique = nullptr;
        db_courante_fixe(nullptr, 0);
        etat_contour = EtatContour{};
        BaseDeTest::TearDown();
    }
    void bloc(const char* nom, const std::vector<const char16_t*>& tags)
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord;
        b->setName(large(nom));
        cad::ObjectId id;
        ASSERT_EQ(t->add(id, b), cad::eOk);
        double x = 0;
        for (const char16_t* tag : tags) {
            auto* d = new cad::AttributeDefinition;
            d->setTag(tag);
            d->setTextString(u"");
            d->setPosition({x++, 0, 0});
            d->setHeight(1);
            ASSERT_EQ(b->appendEntity(d), cad::eOk);
            d->close();
        }
        b->close();
    }
};

void rectangle(Couche* c, double x0, double y0, double x1, double y1)
{
    const int32_t a = static_cast<int32_t>(x0 * 1e4), b = static_cast<int32_t>(y0 * 1e4),
                  d = static_cast<int32_t>(x1 * 1e4), e = static_cast<int32_t>(y1 * 1e4);
    ligne(c, a, b, 0, d, b, 0);
    ligne(c, d, b, 0, d, e, 0);
    ligne(c, d, e, 0, a, e, 0);
    ligne(c, a, e, 0, a, b, 0);
}

// A source block with its attributes' texts set.
void source(const char* nom, double x, double y, const std::map<std::string, std::string>& textes)
{
    const double p[3] = {x, y, 0};
    const cad::ObjectId id = acad_insert_bloc(nom, p, 100, 1, 1, 1, 256, "0");
    ASSERT_FALSE(id.isNull());
    cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Write);
    for (const auto& [tag, texte] : textes) {
        cad::Attribute* a = acad_attrib_cherche(b.get(), tag.c_str());
        ASSERT_NE(a, nullptr) << tag;
        a->setTextString(large(texte.c_str()));
        a->close();
    }
}

TEST_F(Intersection, FacesMasksAndMergedAttributes)
{
    // Sources: A (squares 0-10 and 10-20) and B (5-25), 10 high; the
    // result's layer holds their lines noded.
    Projet* p = etat_base.courant;
    Couche* a = vc_init("A", "*", "*", nullptr, 0);
    rectangle(a, 0, 0, 10, 10);
    rectangle(a, 10, 0, 20, 10);
    Couche* b = vc_init("B", "*", "*", nullptr, 0);
    rectangle(b, 5, 0, 25, 10);
    Couche* r = vc_init("R", "*", "*", nullptr, 0);
    std::string reseau;
    for (int k = 0; k <= 5; ++k) {
        ligne(r, k * 50000, 0, 0, k * 50000, 100000, 0);
        reseau += " " + std::to_string(k * 5) + " 0 " + std::to_string(k * 5) + " 10 0";
        if (k < 5) {
            for (int y : {0, 100000}) {
                ligne(r, k * 50000, y, 0, (k + 1) * 50000, y, 0);
                reseau += " " + std::to_string(k * 5) + " " + std::to_string(y / 10000) + " " +
                          std::to_string(k * 5 + 5) + " " + std::to_string(y / 10000) + " 0";
            }
        }
    }
    Application* res = va_init("RES", -1, "R");
    ASSERT_NE(va_init("SA", -1, "A"), nullptr);
    ASSERT_NE(va_init("SB", -1, "B"), nullptr);
    p->integration = res;
    bloc("RES", {u"NOM", u"SURFACE"});
    bloc("SA", {u"NOM", u"SURFACE", u"VIDE"});
    bloc("SB", {u"NOM", u"Valeur"});
    source("SA", 2, 5, {{"NOM", "a1"}, {"SURFACE", "100"}, {"VIDE", ""}});
    source("SA", 18, 5, {{"NOM", "a2"}, {"SURFACE", "100"}, {"VIDE", "v"}});
    source("SB", 22, 5, {{"NOM", "b1"}, {"Valeur", "x"}});

    std::vector<std::u16string> reponses = {u"1", u"RES", u"SA", u"SB", u""};
    size_t k = 0;
    std::vector<std::string> invites;
    cad::setLineReader([&](std::u16string& l, std::u16string_view invite) {
        invites.push_back(etroit(std::u16string(invite).c_str()));
        if (k >= reponses.size()) return false;
        l = reponses[k++];
        return true;
    });
    Sortie s;
    SVCINTERS();
    cad::setLineReader(nullptr);
    EXPECT_EQ(invites.size(), 5u);
    EXPECT_EQ(vc_cherche("$FUSION12", 'Q'), nullptr);
    EXPECT_EQ(texte().find("Probleme"), std::string::npos) << texte();
    EXPECT_NE(texte().find("Exploite les Centros APPLI 1 : SB"), std::string::npos) << texte();

    // The faces against polygonize: count and total area.
    const std::vector<double> o = nombres(oracle("contours_oracle.py", "NET" + reseau + " |\n"));
    ASSERT_GE(o.size(), 2u);
    auto* centres = reinterpret_cast<Couche*>(vc_cherche("$PCENTRO", 'Q'));
    ASSERT_NE(centres, nullptr);
    int faces = 0;
    double total = 0;
    // Per face (by its point's x): NOM of its block, mask colour, xdata.
    std::map<int, std::string> noms, xdata;
    std::map<int, int> couleurs;
    std::map<int, std::string> vides;
    for (Vecteur* v = vect_suivant(centres, nullptr); v; v = vect_suivant(centres, v)) {
        ++faces;
        double aire;
        ASSERT_NE(vect_attribut(v, 45), nullptr);
        std::memcpy(&aire, vect_attribut(v, 45), 8);
        total += aire;
        int32_t pt[3];
        std::memcpy(pt, reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), 12);
        const int cle = pt[0] / 50000;  // face [5 cle, 5 cle + 5]
        cad::AdsName n;
        ASSERT_NE(vect_attribut(v, 861), nullptr);
        std::memcpy(n, vect_attribut(v, 861), sizeof n);
        cad::ObjectId id;
        ASSERT_EQ(cad::getObjectId(id, n), cad::eOk);
        cad::ObjectPtr<cad::BlockReference> bl(id, cad::OpenMode::Read);
        ASSERT_TRUE(bl);
        couleurs[cle] = bl->colorIndex();
        cad::Attribute* at = acad_attrib_cherche(bl.get(), "NOM");
        noms[cle] = at ? etroit(at->textString().c_str()) : "(none)";
        if (at) at->close();
        // SURFACE and Valeur are not copied (the area goes to SURFACE);
        // an empty text is written ".".
        cad::Attribute* va = acad_attrib_cherche(bl.get(), "VALEUR");
        EXPECT_EQ(va, nullptr) << cle;
        if (va) va->close();
        cad::Attribute* vi = acad_attrib_cherche(bl.get(), "VIDE");
        vides[cle] = vi ? etroit(vi->textString().c_str()) : "(none)";
        if (vi) vi->close();
        cad::AdsName np;
        std::memcpy(np, vect_attribut(v, 860), sizeof np);
        cad::ObjectId pid;
        EXPECT_EQ(cad::getObjectId(pid, np), cad::eOk) << cle;
        cad::ObjectPtr<cad::Entity> pl(pid, cad::OpenMode::Read);
        if (pl) {
            char t[200] = "";
            xd_lit_objet(pl.get(), "NOM", t, sizeof t);
            xdata[cle] = t;
            EXPECT_EQ(pl->colorIndex(), couleurs[cle]) << cle;
        }
    }
    EXPECT_EQ(faces, static_cast<int>(o[0])) << texte();
    EXPECT_NEAR(total, o[1], 1e-6);
    // Masks: bit 0 when A is missing, bit 1 when B is.
    const std::map<int, int> masques = {{0, 2}, {1, 0}, {2, 0}, {3, 0}, {4, 1}};
    EXPECT_EQ(couleurs, masques);
    const std::map<int, std::string> attendu = {{0, "a1"}, {1, "a1|b1"}, {2, "a2|b1"}, {3, "a2|b1"}, {4, "b1"}};
    EXPECT_EQ(noms, attendu);
    EXPECT_EQ(xdata, attendu);
    const std::map<int, std::string> vide = {{0, "."}, {1, "."}, {2, "v"}, {3, "v"}, {4, "(none)"}};
    EXPECT_EQ(vides, vide);
}

}  // namespace

namespace {

// SVCINTERS in the console host, output 2: a square with its diagonal,
// written by python3-ezdxf on the layer "RESEAU", made the base
// (TSTPOSEBASE); the result is the base's application, no source. The
// lines drawn (chains stopped at forks, no closed face polyline), read
// back by ezdxf as segments, are the network's edges, each once; one
// block a face.
TEST(IntersectionConsole, SvcintersDrawsTheFacesEdgesAsLines)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/inters.dxf", sortie = racine + "/inters_out.dxf";
    int rc = -1;
    std::string out = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, ezdxf\n"
         "d = ezdxf.new('R2000')\n"
         "d.blocks.new('APPBASE')\n"
         "m = d.modelspace()\n"
         "for a, b in [((0, 0), (10, 0)), ((10, 0), (10, 10)), ((10, 10), (0, 10)), ((0, 10), (0, 0)),\n"
         "             ((0, 0), (10, 10))]:\n"
         "    m.add_line(a, b, dxfattribs={'layer': 'RESEAU'})\n"
         "d.saveas(sys.argv[1])\n",
         sys::hostPath(dxf)},
        &rc);
    ASSERT_EQ(rc, 0) << out;
    tavik::test::writeHostFile(racine + "/inters.scr", "(tstposebase)\nSVCINTERS\n2\nAPPBASE\n\n\n\n\n");
    out = tavik::test::runProgram(
        {CADCONSOLE, "-i", dxf, "-l", WYN_TESTPLUGIN, "-s", racine + "/inters.scr", "-o", sortie}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("BASE 5"), std::string::npos) << out;
    EXPECT_EQ(out.find("Probleme"), std::string::npos) << out;
    // Every segment of the drawn lines and polylines off "RESEAU", its
    // ends ordered, sorted; and the count of block inserts (one a face).
    const std::string segments = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "segs, blocs = [], 0\n"
        "for e in d.modelspace():\n"
        "    t = e.dxftype()\n"
        "    if t == 'INSERT': blocs += 1\n"
        "    if t == 'TAVIKPOLY':\n"
        "        if [x.value for x in e.xtags if x.code == 8] == ['RESEAU']: continue\n"
        "        ps = [[x.value for x in e.xtags if x.code == 10]]\n"
        "    elif t not in ('LINE', 'LWPOLYLINE', 'POLYLINE') or e.dxf.layer == 'RESEAU': continue\n"
        "    elif t == 'LINE': ps = [[e.dxf.start, e.dxf.end]]\n"
        "    elif t == 'LWPOLYLINE': ps = [list(e.get_points('xy'))]\n"
        "    else: ps = [[v.dxf.location for v in e.vertices]]\n"
        "    for p in ps:\n"
        "        for a, b in zip(p, p[1:]):\n"
        "            a, b = sorted([(round(a[0], 4), round(a[1], 4)), (round(b[0], 4), round(b[1], 4))])\n"
        "            segs.append('%g %g %g %g' % (a[0], a[1], b[0], b[1]))\n"
        "print('\\n'.join(sorted(segs)))\n"
        "print('blocs', blocs)\n",
        sortie);
    EXPECT_EQ(segments,
              "0 0 0 10\n"
              "0 0 10 0\n"
              "0 0 10 10\n"
              "0 10 10 10\n"
              "10 0 10 10\n"
              "blocs 2\n");
}

}  // namespace
