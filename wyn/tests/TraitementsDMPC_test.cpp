// The DMPC runs: the checks and the computation run in the plug-in's
// process with ui::Driver answers; the reset of surveyed surfaces and the
// creation of DMPC centroids in cadconsole with the plug-in loaded, on a
// drawing written by ezdxf and read back by ezdxf.
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/msgbox.h"
#include "platform/ui/Driver.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/zones/GestionZone.h"
#include "platform/cad/Database.h"

using namespace cadtest;

namespace {

// Fixture for the tests that run in this process. Each one starts with a single project in the
// shared list, on which two va_init calls have succeeded. A failed ASSERT in SetUp makes gtest
// skip the test body, so no test goes on with half a setup. The two console tests further down use
// plain TEST and build their own drawings instead.
struct Traitements : wyntest::BaseDeTest {
    void SetUp() override
    {
        BaseDeTest::SetUp();
        // The list is global and outlives a test, so it is emptied before the one project is
        // created.
        chtdef.m_Fichiers.clear();
        Projet* p = prj_cree(0, "PARCELLAIRE_VEK_et_DMPC");
        ASSERT_TRUE(p);
        ASSERT_TRUE(va_init("1PARDMPC", -1, "PARC*", nullptr, p));
        ASSERT_TRUE(va_init("1LOTDMPC", -1, "LOT*", nullptr, p));
    }
};

TEST_F(Traitements, ChecksInOneBox)
{
    // The driver is declared before the dialog so that a box raised while the dialog is being
    // constructed would be recorded too.
    ui::Driver d;
    CDialDMPC dial;
    EXPECT_TRUE(d.boxes().empty());  // the project is there
    dial.projet_cadastre = "**Courant**";
    dial.commune = "38012:Ville";
    // Three checks fail together: no vectors, no surveyor name, no scale. Their messages are
    // gathered in one box and the 7 passed in comes back. The commune alone is not enough for the
    // second check, which also wants geometre.
    EXPECT_EQ(dial.Controle(7), 7);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text,
              "Vous devez Intégrer les vecteurs utiles au Projet\nVous devez Avoir une commune et un Nom de GEOMETRE\n"
              "Vous devez Avoir une echelle Valide\n");
    // Each of these three fields answers one of the three messages above; with all of them filled
    // Controle returns 0 and the box count stays at 1.
    dial.geometre = "M. Geometre";
    dial.echelle_plan = 1000;
    dial.nb_vecteurs = 2;
    EXPECT_EQ(dial.Controle(7), 0);
    EXPECT_EQ(d.boxes().size(), 1u);
    // A computation run fails on its checks before anything else.
    dial.geometre.clear();
    // Only the name is missing now, so the new box holds one message. The driver keeps earlier
    // boxes, which is why this one is at index 1.
    EXPECT_EQ(dial.CalculSurfaces(15), 0);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[1].text, "Vous devez Avoir une commune et un Nom de GEOMETRE\n");
}

TEST_F(Traitements, CancelAtTheCorrelationQuestion)
{
    baseParcelles();
    ui::Driver d;
    CDialDMPC dial;
    dial.projet_cadastre = "**Courant**";
    dial.commune = "38012:Ville";
    dial.geometre = "M. Geometre";
    dial.echelle_plan = 1000;
    dial.nb_vecteurs = 2;
    // Queued before the call, since the box appears while CalculSurfaces is running. The fields
    // above satisfy the checks, so the first and only box is the correlation question.
    d.answer(sys::IDCANCEL);
    EXPECT_EQ(dial.CalculSurfaces(15), 0);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Correller avec la base de donnée ACCESS");
    EXPECT_TRUE(dial.entete.empty());  // nothing computed
    chtdef.m_Fichiers.clear();
}

TEST_F(Traitements, EmptySelectionLoadsNoSemiZone)
{
    // Declared before gestionZone is built on its address: it has to stay alive until the delete
    // at the end of the test.
    cad::Database zones;
    Dicwvar("VAR_ZONES", std::vector<std::string>{"255", "Essai,X", "Z12AB"}, &zones);
    gestionZone = new GestionZone(0, &zones);
    ui::Driver d;
    CDialDMPC dial;
    dial.projet_cadastre = "**Courant**";
    dial.commune = "38012:Ville";
    dial.geometre = "M. Geometre";
    dial.echelle_plan = 1000;
    dial.nb_vecteurs = 2;
    dial.source_traitement = "A";
    // Zero is also what a failed check or a cancelled question returns, so the result alone proves
    // little; the lookup of SEMIDMPC below is what tells that no zone was loaded.
    EXPECT_EQ(dial.CalculSurfaces(12), 0);
    std::string entree;
    EXPECT_EQ(gestionZone->ChercheZone(entree, "SEMIDMPC", 1), "");
    // The global is freed while its database still exists, then nulled so that a later test does
    // not find a dangling pointer. Only EXPECT checks come before, so a failed one still reaches
    // this cleanup.
    delete gestionZone;
    gestionZone = nullptr;
}

TEST(TraitementsConsole, ResetAndCreationOfCentroids)
{
    const std::string entree = tavik::test::rootPath() + "/dmpc_cree.dxf";
    const std::string sortie = tavik::test::rootPath() + "/dmpc_cree_sortie.dxf";
    // One insert per case, told apart by its x: 0 has surfaces, 100 has none, 200 has a single R,
    // 300 has two equal R values, 400 carries its parcel data in xdata, and 500 is already a
    // 1PARDMPC.
    python(R"(import sys, ezdxf
d = ezdxf.new('R2010')
d.appids.new('WYN')
b = d.blocks.new('1PARDMPC')
b.add_attdef('PARC', (0, -2), dxfattribs={'height': 1})
b.add_attdef('SCAD', (0, -4), dxfattribs={'height': 1})
for n in ('1TER', '1PAR'):
    d.blocks.new(n)
m = d.modelspace()
def bloc(nom, x, attribs):
    r = m.add_blockref(nom, (x, 0))
    for k, (t, v) in enumerate(attribs):
        r.add_attrib(t, v, (x + 10 + 10 * k, 10), dxfattribs={'height': 1})
    return r
bloc('1TER', 0, [('R1', 'R'), ('SR1', 'S=12'), ('R2', 'R'), ('SR2', 'S=8')])
bloc('1TER', 100, [('R1', 'R'), ('R2', 'X'), ('R3', 'E')])
bloc('1TER', 200, [('R1', 'P')])
bloc('1TER', 300, [('R1', 'P'), ('R2', 'P')])
p = bloc('1PAR', 400, [('PARC', '')])
p.set_xdata('WYN', [(1000, 'EDIGEO$Dep=38;IDU_id=012000AB0012;SUPF_id=1234;')])
bloc('1PARDMPC', 500, [('PAR', '38AB&7'), ('R1', 'A'), ('SR1', 'A=12 m2'), ('R2', 'b'), ('SR2', 'b=5 m2'),
                       ('R3', '1'), ('SR3', '1=3 m2')])
d.saveas(sys.argv[1])
)",
           entree);
    // CREE runs first, so RAZ also meets the new centroids. The empty line after _ALL ends the
    // selection.
    const std::string out = wyntest::console("(tstdmpc \"CREE\")\nOui\nOui\n_ALL\n\n(tstdmpc \"RAZ\")\n",
                                             {"-i", "Z:" + entree, "-o", "Z:" + sortie});
    EXPECT_NE(out.find("\nDMPC RAZ 5"), std::string::npos) << out;
    // Four are created, from x = 0, 100, 300 and 400; the insert at 200, with its single R, gives
    // none. With the one already at 500 that makes the 5 of RAZ.
    EXPECT_NE(out.find("\nDMPC CREE 4"), std::string::npos) << out;
    // Sorting by x fixes the order of the lines, and "(v)" marks a visible attribute. A misplaced
    // SR would print an extra line and so break the comparison below.
    const std::string lu = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in sorted(d.modelspace().query('INSERT[name=="1PARDMPC"]'), key=lambda i: i.dxf.insert.x):
    print(int(i.dxf.insert.x), i.dxf.layer, ' '.join('%s=%s%s' % (a.dxf.tag, a.dxf.text, '' if a.is_invisible else '(v)')
                                                    for a in i.attribs))
    # "Replacer les SR* sur les R*" answered yes: each SR where its R is.
    p = {a.dxf.tag: (a.dxf.align_point if a.dxf.hasattr('align_point') else a.dxf.insert) for a in i.attribs}
    for t in p:
        if t.startswith('SR') and i.dxf.insert.x < 400 and p[t] != p['R' + t[2:]]: print('SR hors place', t)
)",
                                  sortie);
    // R values are relettered in order, so R, X, E become a., b., c., and a missing SR gives 0. At
    // 400, IDU_id 012000AB0012 yields AB&12 and SUPF_id 1234 yields the SCAD text. At 500 the
    // reset brings A from 12 to 0.0 while b and 1 keep 5 and 3.
    EXPECT_EQ(lu,
              // Read as DMPC centroids once renamed: their PR made, hidden.
              "0 PARCNOV R1=a. SR1=a=12(v) PR1= R2=b. SR2=b=8(v) PR2=\n"
              "100 PARCNOV R1=a. SR1=a= 0(v) PR1= R2=b. SR2=b= 0(v) PR2= R3=c. SR3=c= 0(v) PR3=\n"
              "300 PARCNOV R1=a. SR1=a= 0(v) PR1= R2=b. SR2=b= 0(v) PR2=\n"
              "400 PARCNOV PARC=AB&12(v) SCAD=S=1234 m2(v)\n"
              "500 0 PAR=38AB&7(v) R1=A(v) SR1=A=0.0 m2(v) PR1=(v) R2=b(v) SR2=b=5 m2(v) PR2=(v) R3=1(v) SR3=1=3 m2(v) PR3=(v)\n")
        << out;
}

}  // namespace

namespace {

// A run of mode 15 over the drawing of the export tests' kind: the blocks
// written back with their compensated surfaces (ezdxf), the summary on the
// console.
TEST(TraitementsConsole, ComputationRunWritesTheBlocks)
{
    const std::string dessin = tavik::test::rootPath() + "/dmpc_calcul.dxf";
    const std::string sortie = tavik::test::rootPath() + "/dmpc_calcul_sortie.dxf";
    // The PARCS square is 100 by 100, and the LOTS line at x = 40 cuts it into 40 x 100 = 4000 and
    // 60 x 100 = 6000. R1 at x = 20 and R2 at x = 70 each stand inside one lot. The block has no
    // SR or PR attributes yet: the run has to add them.
    python(R"(import sys, ezdxf
d = ezdxf.new('R2010')
d.blocks.new('1PARDMPC')
m = d.modelspace()
for a, b in (((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (0, 100)), ((0, 100), (0, 0))):
    m.add_line(a, b, dxfattribs={'layer': 'PARCS'})
for a, b in (((0, 0), (40, 0)), ((40, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (40, 100)),
             ((40, 100), (0, 100)), ((0, 100), (0, 0)), ((40, 0), (40, 100))):
    m.add_line(a, b, dxfattribs={'layer': 'LOTS'})
r = m.add_blockref('1PARDMPC', (20, 50))
for t, v, p in (('PAR', '38AB&12', (20, 40)), ('SCA', 'S=10010 m2', (20, 30)), ('SUR', 'S=0 m2', (20, 20)),
                ('R1', 'a', (20, 50)), ('R2', 'b', (70, 50))):
    r.add_attrib(t, v, p, dxfattribs={'height': 1, 'halign': 1, 'valign': 2, 'align_point': p})
d.saveas(sys.argv[1])
)",
           dessin);
    // The path is escaped twice, for C++ and for the Lisp string: four backslashes here are one in
    // the path.
    const std::string out =
        wyntest::console("(tstdmpc \"CALCUL\" 15 nil \"C:\\\\DMPCC\\\\AFF.CHT\")\n", {"-i", "Z:" + dessin, "-o", "Z:" + sortie});
    EXPECT_NE(out.find("\nDMPC CALCUL 1"), std::string::npos) << out;
    const std::string lu = python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in d.modelspace().query('INSERT[name=="1PARDMPC"]'):
    print(' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in i.attribs))
)",
                                  sortie);
    // 4000 and 6000 for 10010: scaled by 10010 / 10000 and rounded.
    EXPECT_EQ(lu, "PAR=38AB&12 SCA=S=10010 m2 SUR=S=10000 m2 R1=a SR1=a=4004 m2 PR1= R2=b SR2=b=6006 m2 PR2=\n") << out;
}

}  // namespace
