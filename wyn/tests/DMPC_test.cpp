// The DMPC document: a block of a drawing written by ezdxf read, laid out,
// written back to the drawing and read again by ezdxf; deletions and lone
// attributes, template places, CNPAR numbering and the 250-division bound on
// record chains; the projects of the document; the selection of a drawing's
// DMPC blocks in cadconsole with the plug-in loaded; the layouts of a
// drawing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Driver.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/channels/Objets.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"

using namespace cadtest;

namespace {

std::string point11(_UENT* a)
{
    return fundal::formatC("%.4f,%.4f", a->e.pts[1][0], a->e.pts[1][1]);
}

TEST(DMPC, ThePartsBlockLaidOutWrittenBackAndReadByEzdxf)
{
    const std::string dessin = dessinCentroides();
    Records d{entitesDuDessin()};
    _UENT* r = d.insert("1PARDMPC", 0);
    ASSERT_TRUE(r);
    CDMPC doc;
    CCentroDMPC* c = doc.LitCentroDMPC(r);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->type, CENTRO_DMPC);
    EXPECT_EQ(c->commune, 38);
    EXPECT_STREQ(c->section, "AB");
    EXPECT_STREQ(c->numero, "0012");
    EXPECT_STREQ(c->npar, "0012");
    EXPECT_STREQ(c->nter, "T1");
    ASSERT_EQ(c->nb_divisions, 2);
    EXPECT_STREQ(c->divisions[0]->lettre, "a");
    EXPECT_STREQ(c->divisions[1]->lettre, "b");
    EXPECT_EQ(c->point.x, 5);  // the first division's point
    EXPECT_EQ(c->point.y, 5);
    // SR1 kept in place, its ".=" made "="; PR1, SR2 and PR2 made and placed
    // 1.5 heights below the attribute before them.
    EXPECT_EQ(attributs(r), "PAR=38AB&12 NPAR=0012 NTER=T1 R1=a SR1=S = 120 PR1= R2=b SR2=S = 0 PR2=");
    EXPECT_EQ(point11(attribut(r, "SR1")), "5.0000,3.5000");
    EXPECT_EQ(point11(attribut(r, "PR1")), "5.0000,2.0000");
    EXPECT_EQ(point11(attribut(r, "SR2")), "8.0000,6.5000");
    EXPECT_EQ(point11(attribut(r, "PR2")), "8.0000,5.0000");
    EXPECT_EQ(c->divisions[1]->attr_sr, attribut(r, "SR2"));
    EXPECT_EQ(c->divisions[1]->attr_pr, attribut(r, "PR2"));
    EXPECT_EQ(c->divisions[0]->attr_ir, nullptr);
    // The chain written back, saved, read by ezdxf.
    ASSERT_EQ(e_smod(r), 5100);
    delete c;
    const std::string sortie = tavik::test::rootPath() + "/dmpc_relu.dxf";
    ASSERT_EQ(cad::curDocument()->database()->saveAs("Z:" + sortie), cad::eOk);
    const std::string lu = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for e in d.modelspace().query('INSERT[name=="1PARDMPC"]'):
    if abs(e.dxf.insert.x) > 1e-9: continue
    for a in e.attribs:
        p = a.dxf.align_point if a.dxf.hasattr('align_point') else a.dxf.insert
        print(a.dxf.tag, repr(a.dxf.text), "%.4f,%.4f" % (p.x, p.y))
)",
                                  "Z:" + sortie);
    EXPECT_EQ(lu,
              "PAR '38AB&12' 0.0000,-2.0000\nNPAR '0012' 0.0000,-3.5000\nNTER 'T1' 0.0000,-5.0000\n"
              "R1 'a' 5.0000,5.0000\nSR1 'S = 120' 5.0000,3.5000\nPR1 '' 5.0000,2.0000\nR2 'b' 8.0000,8.0000\n"
              "SR2 'S = 0' 8.0000,6.5000\nPR2 '' 8.0000,5.0000\n");
    cad::closeDocument(cad::curDocument());
}

TEST(DMPC, DeletionsAndLoneAttributes)
{
    // An empty R, an SR left alone by it, an IR that names the second
    // division, IR5 and IR0 that name none.
    _UENT* b = centroide("1TER", 0, 0,
                         {{"R1", "a", 5, 5},
                          {"SR1", "S = 1", 5, 3.5},
                          {"R3", "", 6, 6},
                          {"SR3", "x", 6, 5},
                          {"R2", "b", 8, 8},
                          {"NPAR", " 0012 ", 0, -2},
                          {"IR5", "i5", 1, 1},
                          {"IR2", "i2", 2, 2},
                          {"IR0", "i0", 3, 3},
                          {"OBS", "rien", 4, 4}});
    CDMPC doc;
    CCentroDMPC c;
    ASSERT_EQ(doc.LitCentroDMPC(b, &c, "ZZ"), &c);
    EXPECT_STREQ(c.section, "ZZ");
    EXPECT_STREQ(c.npar, "0012");
    ASSERT_EQ(c.nb_divisions, 2);
    EXPECT_EQ(attributs(b), "R1=a SR1=S = 1 R2=b SR2=S = 0 IR2=i2 NPAR=0012 OBS=rien");
    EXPECT_EQ(c.divisions[1]->attr_ir, attribut(b, "IR2"));
    EXPECT_EQ(c.divisions[1]->attr_pr, nullptr);  // a 1TER block gets no PR
    // Another kind of block: nothing read.
    _UENT* p = centroide("1PARC", 0, 0, {{"R1", "a", 5, 5}});
    EXPECT_EQ(doc.LitCentroDMPC(p, &c), nullptr);
    EXPECT_EQ(attributs(p), "R1=a");
    e_libere(&p);
    e_libere(&b);
}

TEST(DMPC, TemplatePlaces)
{
    CDMPC doc;
    // Standard place: along or across the text, between one and four heights.
    const struct {
        double x, y, rotation, hauteur;
        const char* suivant;  // SR text after it, null: none
        int attendu;
    } cas[] = {
        {0, -2, 0, 1, nullptr, 1},  {2, 0, 0, 1, nullptr, 1},     {0, -1, 0, 1, nullptr, 0},
        {0, -4, 0, 1, nullptr, 0},  {0, -3.9, 0, 1, nullptr, 1},  {2, 2, 0, 1, nullptr, 0},
        {2, 2, M_PI / 4, 1, nullptr, 1}, {0, -2, 0, 1, "S", 1},   {0, -2, 0, 1, "S=12", 0},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.rotation);
        std::vector<Attribut> a = {{"R1", "a", k.x, k.y, k.hauteur, k.rotation}};
        if (k.suivant) a.push_back({"SR1", k.suivant, 0, -5});
        _UENT* b = centroide("1PARDMPC", 0, 0, a);
        EXPECT_EQ(placement_standard(&doc, b, b->suivant), k.attendu);
        if (k.suivant && k.attendu == 0) EXPECT_EQ(point11(b->suivant), "0.2000,-2.1000");  // moved off
        e_libere(&b);
    }
    // An R at its template place with a short SR is an unused division:
    // deleted with its SR; the free R2 becomes the first division.
    _UENT* b = centroide("1PARDMPC", 0, 0, {{"R1", "a", 0, -2}, {"SR1", "S", 0, -3.5}, {"R2", "b", 7, 7}});
    CCentroDMPC c;
    ASSERT_TRUE(doc.LitCentroDMPC(b, &c));
    EXPECT_EQ(attributs(b), "R1=b SR1=S = 0 PR1=");
    e_libere(&b);
    // When every R stands at its template place the first one is kept,
    // moved to the block's point.
    b = centroide("1PARDMPC", 10, 10, {{"R1", "a", 10, 8}});
    ASSERT_TRUE(doc.LitCentroDMPC(b, &c));
    EXPECT_EQ(c.nb_divisions, 1);
    EXPECT_EQ(point11(attribut(b, "R1")), "10.1000,10.0000");
    e_libere(&b);
}

TEST(DMPC, CnparNumbering)
{
    _UENT* b = centroide("1PARDMPC", 0, 0,
                         {{"NPAR", "0012"}, {"CNPAR", "x"}, {"CNPAR", "   "}, {"CNPAR07", "0012"}, {"R1", "a", 5, 5}});
    CDMPC doc;
    CCentroDMPC c;
    ASSERT_TRUE(doc.LitCentroDMPC(b, &c));
    EXPECT_EQ(attributs(b), "NPAR=0012 CNPAR01=0012 CNPAR02= CNPAR03=0012 R1=a SR1=S = 0 PR1=");
    EXPECT_EQ(centro_numerote_cnpar(&c), 0);  // nothing more to change
    {
        char t[8] = "CNPAR";
        e_write(attribut(b, "CNPAR03"), 2, t);
        e_write(attribut(b, "CNPAR01"), 1, "y");
        EXPECT_EQ(centro_numerote_cnpar(&c), 2);
    }
    e_libere(&b);
    EXPECT_EQ(centro_numerote_cnpar(nullptr), 0);
}

TEST(DMPC, MoreThan250Divisions)
{
    std::vector<Attribut> a = {{"PAR", "38AB&12", 0, -2}};
    std::vector<std::string> tags;
    for (int i = 1; i <= 252; ++i) tags.push_back("R" + std::to_string(i));
    for (int i = 0; i < 252; ++i) a.push_back({tags[static_cast<size_t>(i)].c_str(), "a", 5.0 + i, 5});
    a.push_back({"SR252", "S = 3", 300, 3});
    _UENT* b = centroide("1TER", 0, 0, a);
    CDMPC doc;
    CCentroDMPC c;
    wyntest::Sortie sortie;
    ASSERT_TRUE(doc.LitCentroDMPC(b, &c));
    EXPECT_EQ(c.nb_divisions, 250);
    EXPECT_EQ(wyntest::texte(), "\nCentroide AB&0012 : plus de 250 divisions");
    // The 251st and 252nd are left as they were, with the 252nd's SR.
    ASSERT_TRUE(attribut(b, "R251"));
    EXPECT_EQ(attribut(b, "R251")->suivant, attribut(b, "R252"));
    EXPECT_EQ(attribut(b, "R252")->suivant, attribut(b, "SR252"));
    EXPECT_STREQ(attribut(b, "SR252")->e.texte, "S = 3");
    EXPECT_EQ(c.divisions[249]->attr_r, attribut(b, "R250"));
    e_libere(&b);
}

struct Projets : wyntest::BaseDeTest {};

TEST_F(Projets, TheDocumentsProjectAndApplications)
{
    Projet* courant = etat_base.courant;
    ASSERT_TRUE(courant);
    Projet* cadastre = prj_cree(0, "Cadastre Nord");
    ASSERT_TRUE(cadastre);
    Projet* arpentage = prj_cree(0, "ARPENTAGE");
    ASSERT_TRUE(arpentage);
    prj_rend_courant(cadastre);
    ASSERT_TRUE(va_init("1PARDMPC", -1, "PARC*", nullptr, cadastre));
    ASSERT_TRUE(va_init("1LOTDMPC", -1, "LOT*", nullptr, cadastre));
    ASSERT_TRUE(va_init("1LOTDMPC", -1, "LOT*", nullptr, arpentage));
    ui::Driver d;
    CDMPC doc;
    doc.projet_cadastre = "**Courant**=Cadastre Nord";
    doc.projet_arpentage = "arpentage";
    EXPECT_EQ(doc.ProjetDMPC(1, 0), cadastre);
    EXPECT_TRUE(doc.app_pardmpc && doc.app_lotdmpc);
    EXPECT_EQ(doc.ProjetDMPC(1, 3), arpentage);  // by title, case ignored; made current
    EXPECT_TRUE(doc.app_lot_arpentage);
    EXPECT_EQ(etat_base.courant, arpentage);
    EXPECT_TRUE(d.boxes().empty());
    // The survey project lacks 1PARDMPC: refused with a warning, given
    // without one.
    doc.projet_cadastre = "Arpentage";
    EXPECT_EQ(doc.ProjetDMPC(1, 0), nullptr);
    EXPECT_EQ(doc.ProjetDMPC(0, 0), arpentage);
    doc.projet_cadastre = "Nulle part";
    EXPECT_EQ(doc.ProjetDMPC(1, 0), nullptr);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].text, "Votre Projet n'a pas d'aplication 1PARDMPC ou 1LOTDMPC");
    EXPECT_EQ(d.boxes()[1].text, "projet invalide ");
}

TEST(DMPC, SelectionOfADrawingInTheConsoleHost)
{
    const std::string chemin = tavik::test::rootPath() + "/selection.dxf";
    lanceOracle("cadastre_dessin.py", {chemin});
    const std::string sortie = wyntest::console("(tstdmpcsel)\n", {"-i", chemin});
    EXPECT_EQ(wyntest::occurrences(sortie,
                                   "\nDMPCSEL 4 AB&0003(1TER) AB&0011(1PARDMPC) AB&0012(1PARDMPC) AC&0007(1PARDMPC)"),
              1)
        << sortie;
    // Nothing to select: the box, unless the mode is S.
    const std::string vide = wyntest::console("(tstdmpcsel \"A\")\n(tstdmpcsel \"S\")\n");
    EXPECT_EQ(wyntest::occurrences(vide, "Pas de données"), 1) << vide;
    EXPECT_EQ(wyntest::occurrences(vide, "\nDMPCSEL 0"), 2) << vide;
}

TEST(DMPC, LayoutsOfADrawing)
{
    const std::string chemin = tavik::test::rootPath() + "/presentations.dxf";
    lanceOracle("cadastre_dessin.py", {chemin});
    cad::Database db(false);
    ASSERT_EQ(db.readDxf("Z:" + chemin), cad::eOk);
    CStringArray noms;
    std::vector<cad::ObjectId> ids;
    EXPECT_EQ(noms_presentations(&db, &noms, &ids), 2);
    EXPECT_EQ(noms, (CStringArray{"Plan 1", "Plan 2"}));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_FALSE(ids[0].isNull());
    EXPECT_EQ(noms_presentations(&db, nullptr, nullptr), 2);
    EXPECT_EQ(noms_presentations(nullptr, &noms, &ids), 0);
    EXPECT_TRUE(noms.empty());
    // The host's services, asked once.
    EXPECT_EQ(&services_hote(), &services_hote());
    EXPECT_EQ(services_hote().cle_produit, cad::registryProductRootKey());
}

}  // namespace
