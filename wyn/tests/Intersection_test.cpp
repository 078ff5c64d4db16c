// Intersection of applications: faces against python3-shapely's
// polygonize (count and area), coverage masks and merged attributes, the
// working layer gone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Intersection.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/ConsoleAides.h"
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
    // The prompts answered in turn by the first n answers, then cancelled;
    // the prompts kept in invites, the answers given counted in repondues.
    std::vector<std::string> invites;
    size_t repondues = 0;
    void repond(std::vector<std::u16string> reponses, size_t n = SIZE_MAX)
    {
        invites.clear();
        repondues = 0;
        n = std::min(n, reponses.size());
        cad::setLineReader([this, reponses = std::move(reponses), n](std::u16string& l, std::u16string_view invite) {
            invites.push_back(etroit(std::u16string(invite).c_str()));
            if (repondues >= n) return false;
            l = reponses[repondues++];
            return true;
        });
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

    repond({u"1", u"RES", u"SA", u"SB", u""});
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

// The position of a block named by an attribute slot of a point.
cad::Point3 position(Vecteur* v, int code)
{
    cad::AdsName n;
    std::memcpy(n, vect_attribut(v, code), sizeof n);
    cad::ObjectId id;
    if (cad::getObjectId(id, n) != cad::eOk) return {1e300, 1e300, 0};
    cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Read);
    return b ? b->position() : cad::Point3{1e300, 1e300, 0};
}

bool vide(Vecteur* v, int code)
{
    const auto* p = static_cast<const unsigned char*>(vect_attribut(v, code));
    if (!p) return false;
    for (int k = 0; k < 16; ++k)
        if (p[k]) return false;
    return true;
}

TEST_F(Intersection, CoincidingSourcesMoveEveryBlock)
{
    // Two sources with the same two parcels (A and A2: squares 0-10 and
    // 10-20), their blocks at other places: each result block goes onto
    // the first source's block, then on from there onto the second's; no
    // source is missing (colour 0); slots 862 and 863 name the covering
    // blocks, 864 and 865 stay empty.
    Projet* p = etat_base.courant;
    for (const char* nom : {"A", "A2", "R"}) {
        Couche* c = vc_init(nom, "*", "*", nullptr, 0);
        rectangle(c, 0, 0, 10, 10);
        rectangle(c, 10, 0, 20, 10);
    }
    Application* res = va_init("RES", -1, "R");
    ASSERT_NE(va_init("SA", -1, "A"), nullptr);
    ASSERT_NE(va_init("SA2", -1, "A2"), nullptr);
    p->integration = res;
    bloc("RES", {u"NOM", u"SURFACE"});
    bloc("SA", {u"NOM"});
    bloc("SA2", {u"NOM"});
    source("SA", 2, 5, {{"NOM", "p1"}});
    source("SA", 15, 5, {{"NOM", "p2"}});
    source("SA2", 7, 3, {{"NOM", "q1"}});
    source("SA2", 12, 8, {{"NOM", "q2"}});
    // Names typed in lower case: the result's kept so, the sources' put in
    // upper case.
    repond({u"1", u"res", u"sa", u"sa2", u""});
    Sortie s;
    SVCINTERS();
    cad::setLineReader(nullptr);
    EXPECT_EQ(repondues, 5u);
    EXPECT_EQ(texte().find("Probleme"), std::string::npos) << texte();
    EXPECT_STREQ(inters_resultat, "res");
    EXPECT_STREQ(inters_sources[0], "SA");
    EXPECT_STREQ(inters_sources[1], "SA2");
    auto* centres = reinterpret_cast<Couche*>(vc_cherche("$PCENTRO", 'Q'));
    ASSERT_NE(centres, nullptr);
    std::map<std::string, std::pair<double, double>> places;
    for (Vecteur* v = vect_suivant(centres, nullptr); v; v = vect_suivant(centres, v)) {
        const cad::Point3 b = position(v, 861), a = position(v, 862), a2 = position(v, 863);
        EXPECT_TRUE(vide(v, 864));
        EXPECT_TRUE(vide(v, 865));
        cad::AdsName n;
        std::memcpy(n, vect_attribut(v, 861), sizeof n);
        cad::ObjectId id;
        ASSERT_EQ(cad::getObjectId(id, n), cad::eOk);
        cad::ObjectPtr<cad::BlockReference> bl(id, cad::OpenMode::Read);
        ASSERT_TRUE(bl);
        EXPECT_EQ(bl->colorIndex(), 0);
        cad::Attribute* at = acad_attrib_cherche(bl.get(), "NOM");
        ASSERT_NE(at, nullptr);
        const std::string nom = etroit(at->textString().c_str());
        at->close();
        places[nom] = {b.x, b.y};
        // The block stands on the second source's block; slot 862 names
        // the first source's block of the same parcel.
        EXPECT_NEAR(b.x, a2.x, 1e-9) << nom;
        EXPECT_NEAR(b.y, a2.y, 1e-9) << nom;
        EXPECT_EQ(a.x < 10, a2.x < 10) << nom;
    }
    const std::map<std::string, std::pair<double, double>> attendu = {{"p1|q1", {7, 3}}, {"p2|q2", {12, 8}}};
    EXPECT_EQ(places, attendu);
}

int g_boites = 0;
std::string g_boite;

TEST_F(Intersection, EmptyBaseAndCancelledPrompts)
{
    // An integration application without vectors: the message box, no
    // prompt.
    g_boites = 0;
    Projet* p = etat_base.courant;
    Couche* r = vc_init("R", "*", "*", nullptr, 0);
    p->integration = va_init("RES", -1, "R");
    auto boites = sys::setMessageBoxHandler([](sys::Hwnd, std::string_view t, std::string_view, unsigned) {
        ++g_boites;
        g_boite = std::string(t);
        return sys::IDOK;
    });
    const std::vector<std::u16string> reponses = {u"1", u"RES", u"SA", u"SB", u""};
    repond(reponses);
    SVCINTERS();
    EXPECT_EQ(g_boites, 1);
    EXPECT_EQ(g_boite, "Veuillez intégrer votre Base");
    EXPECT_TRUE(invites.empty());
    EXPECT_EQ(vc_cherche("$PCENTRO", 'Q'), nullptr);

    // With a base and two sources, a cancel at each prompt in turn: the
    // output question, the result, the first source, the second: no layer
    // made, nothing drawn.
    rectangle(r, 0, 0, 10, 10);
    Couche* a = vc_init("A", "*", "*", nullptr, 0);
    rectangle(a, 0, 0, 10, 10);
    ASSERT_NE(va_init("SA", -1, "A"), nullptr);
    ASSERT_NE(va_init("SB", -1, "A"), nullptr);
    bloc("RES", {u"NOM"});
    bloc("SA", {u"NOM"});
    source("SA", 5, 5, {{"NOM", "x"}});
    auto entites = [] {
        cad::AdsName ss = {0, 0};
        std::vector<cad::ObjectId> ids;
        if (cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, ss) == cad::RTNORM) {
            cad::ssIds(ss, ids);
            cad::ssFree(ss);
        }
        return ids.size();
    };
    const size_t n0 = entites();
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        repond(reponses, n);
        Sortie s;
        SVCINTERS();
        EXPECT_EQ(invites.size(), n + 1);
        EXPECT_EQ(vc_cherche("$PCENTRO", 'Q'), nullptr);
        EXPECT_EQ(vc_cherche("$FUSION12", 'Q'), nullptr);
        EXPECT_EQ(entites(), n0);
        EXPECT_EQ(texte().find("Probleme"), std::string::npos) << texte();
    }
    // Answered to the end, the same base gives its face.
    repond(reponses);
    {
        Sortie s;
        SVCINTERS();
    }
    EXPECT_EQ(invites.size(), 5u);
    EXPECT_NE(vc_cherche("$PCENTRO", 'Q'), nullptr);
    EXPECT_EQ(entites(), n0 + 2);  // the face's polyline and its block
    cad::setLineReader(nullptr);
    sys::setMessageBoxHandler(boites);
    EXPECT_EQ(g_boites, 1);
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
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.blocks.new('APPBASE')\n"
           "m = d.modelspace()\n"
           "for a, b in [((0, 0), (10, 0)), ((10, 0), (10, 10)), ((10, 10), (0, 10)), ((0, 10), (0, 0)),\n"
           "             ((0, 0), (10, 10))]:\n"
           "    m.add_line(a, b, dxfattribs={'layer': 'RESEAU'})\n"
           "d.saveas(sys.argv[1])\n",
           dxf);
    const std::string out = consoleFils("(tstposebase)\nSVCINTERS\n2\nAPPBASE\n\n\n\n\n", {"-i", dxf, "-o", sortie});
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

// SVCINTERS in the console host on generated applications: four jittered
// grids of parcels (layers A to D, applications SA to SD, one block of
// the application's name in each parcel but one), their lines noded by
// shapely into layer R (application RES), written by python3-ezdxf; the
// contour output read back by ezdxf. Each face of polygonize(R): its
// polyline's area within 1e-6; the colour of the polyline and of its RES
// block is the mask of the sources whose parcels do not contain it
// (shapely contains); the block's NOM and the polyline's extended data
// merge the covering blocks' NOM in source order ("." for an empty one);
// the block of a face that is a parcel by itself stands on that parcel's
// block.
TEST(IntersectionConsole, GeneratedApplicationsAgainstShapely)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/inters_gen.dxf", sortie = racine + "/inters_gen_out.dxf";
    lanceOracle("inters_oracle.py", {"make", sys::hostPath(dxf), "4366"});
    const std::string out =
        consoleFils("(tstposebase \"RES\" \"R\")\n(tstposebase \"SA\" \"A\")\n(tstposebase \"SB\" \"B\")\n"
                    "(tstposebase \"SC\" \"C\")\n(tstposebase \"SD\" \"D\")\nSVCINTERS\n1\nRES\nSA\nSB\nSC\nSD\n",
                    {"-i", dxf, "-o", sortie});
    EXPECT_EQ(out.find("Probleme"), std::string::npos) << out;
    EXPECT_NE(out.find("Exploite les Centros APPLI 3 : SD"), std::string::npos) << out;
    const std::string verdict = lanceOracle("inters_oracle.py", {"check", sys::hostPath(dxf), sys::hostPath(sortie)});
    std::istringstream lignes(verdict);
    lignes.imbue(std::locale::classic());
    std::string l;
    int faces = 0, deplaces = 0, polys = -1, blocs = -1;
    std::set<int> masques;
    while (std::getline(lignes, l)) {
        std::istringstream v(l);
        v.imbue(std::locale::classic());
        std::string tete;
        v >> tete;
        if (tete == "POLYS") {
            std::string b;
            v >> polys >> b >> blocs;
            continue;
        }
        double aire, notre;
        std::string s1, s2, xnom, nom, noms, cp, cb;
        int masque, place, attendu;
        ASSERT_TRUE(v >> aire >> s1 >> notre >> cp >> xnom >> cb >> nom >> place >> s2 >> masque >> noms >> attendu)
            << l;
        SCOPED_TRACE(l);
        EXPECT_NEAR(notre, aire, 1e-6);
        EXPECT_EQ(cp, std::to_string(masque));
        EXPECT_EQ(cb, std::to_string(masque));
        EXPECT_EQ(xnom, noms);
        EXPECT_EQ(nom, noms);
        EXPECT_EQ(place, attendu);
        masques.insert(masque);
        deplaces += attendu;
        ++faces;
    }
    EXPECT_GT(faces, 50);
    EXPECT_EQ(polys, faces);
    EXPECT_EQ(blocs, faces);
    EXPECT_GE(deplaces, 1);
    // Faces that lack the third or the fourth source, faces all four
    // cover, and the parcel of A without a block.
    EXPECT_TRUE(masques.count(0) && masques.count(4) && masques.count(8) && masques.count(7)) << verdict;
}

}  // namespace
