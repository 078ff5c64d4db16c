// SCBLOCK through the console host with the test plug-in, the layer dialog
// answered by ui::Driver, the drawing and the block file read back by
// python3-ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/drafting/BlocEntites.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Three texts and a line in the window 9,-1 - 14,6; the plug-in polyline
// (a half circle) is drawn by the script.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "m = d.modelspace()\n"
    "for i, t in enumerate(('A1', 'B2', 'C3')):\n"
    "    m.add_text(t, dxfattribs={'insert': (10 + i, 0), 'height': 0.5, 'layer': 'T'})\n"
    "m.add_line((10, 1), (12, 1), dxfattribs={'layer': 'L', 'color': 3})\n"
    "d.saveas(sys.argv[1])\n";

const char* const kLecture =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "for e in d.modelspace():\n"
    "    if e.dxftype() == 'INSERT':\n"
    "        print('INSERT', e.dxf.name, e.dxf.layer, '%.3f %.3f %.4f' % (e.dxf.insert.x, e.dxf.insert.y, e.dxf.rotation))\n"
    "    else: print(e.dxftype())\n"
    "if 'BLOC1' in d.blocks:\n"
    "    for e in d.blocks.get('BLOC1'):\n"
    "        t = e.dxftype()\n"
    "        print('B', t, e.dxf.layer, e.dxf.tag + '=' + e.dxf.text if t == 'ATTDEF' else e.dxf.text if t == 'TEXT' else '')\n";

struct BlocEntites : testing::Test {
    void SetUp() override
    {
        scblock_nom.clear();
        scblock_calque.clear();
        scblock_attributs.clear();
        chtdef.m_NomCht.clear();
    }
    void TearDown() override
    {
        stexte_libere();
        chtdef.m_NomCht.clear();
    }
    static void calque(ui::Driver& d, const std::string& nom)
    {
        d.call([nom] { ui::currentModalDialog()->setItemText(CStexte::ID_TEXTE, nom); }).close(ui::IDOK);
    }
    std::string fixture()
    {
        const std::string f = tavik::test::rootPath() + "/bloc.dxf";
        python(kFixture, f);
        return f;
    }
};

bool contient(const std::string& s, const std::string& x) { return s.find(x) != std::string::npos; }

// First run: Enter three times gives NOM_ATT0..2; the second run offers
// them again, and ^C leaves the second text a text; the polyline is made
// lines and arcs; the layer MURS.
TEST_F(BlocEntites, TextsBecomeAttributesAndTheNamesComeBack)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/bloc1.dxf";
    const std::string poly = "(tstpoly \"\" 0 \"10 4 0 1\" \"12 4 0\")\n";
    ui::Driver d;
    calque(d, "MURS");
    const std::string out =
        console(poly + "SCBLOCK\nBLOC1\n10,0\n\nW\n9,-1\n14,6\n\n\n\n\n", {"-i", f, "-o", sortie});
    const std::string lu = python(kLecture, sortie);
    EXPECT_TRUE(contient(lu, "INSERT BLOC1 MURS 10.000 0.000 0.0000")) << lu << out;
    for (const char* x : {"B ATTDEF 0 NOM_ATT0=A1", "B ATTDEF 0 NOM_ATT1=B2", "B ATTDEF 0 NOM_ATT2=C3", "B LINE 0",
                          "B ARC 0"})
        EXPECT_TRUE(contient(lu, x)) << x << "\n" << lu;
    EXPECT_FALSE(contient(lu, "\nTEXT\n")) << lu;
    EXPECT_FALSE(contient(lu, "TAVIKPOLY")) << lu;
    // The next run: the tags offered, one typed, the second text kept.
    ui::Driver d2;
    calque(d2, "MURS");
    const std::string sortie2 = tavik::test::rootPath() + "/bloc2.dxf", f2 = tavik::test::rootPath() + "/avec.dxf";
    python(std::string(kFixture) + "d.blocks.new('BLOC1').add_point((0, 0))\nd.saveas(sys.argv[1])\n", f2);
    const std::string out2 =
        console("SCBLOCK\nBLOC1\nOui\n10,0\n\nW\n9,-1\n14,6\n\nHAUT\n^C\n\n", {"-i", f2, "-o", sortie2});
    EXPECT_TRUE(contient(out2, "Nom de l'attribut 0='A1' (ESC ou ' ' pour TEXTE) <NOM_ATT0>: ")) << out2;
    EXPECT_TRUE(contient(out2, "Nom de l'attribut 1='B2' (ESC ou ' ' pour TEXTE) <NOM_ATT1>: ")) << out2;
    // The text left a text keeps k: C3 is offered as attribute 1.
    EXPECT_TRUE(contient(out2, "Nom de l'attribut 1='C3' (ESC ou ' ' pour TEXTE) <NOM_ATT1>: ")) << out2;
    const std::string lu2 = python(kLecture, sortie2);
    EXPECT_TRUE(contient(lu2, "B ATTDEF 0 HAUT=A1")) << lu2;
    EXPECT_TRUE(contient(lu2, "B TEXT 0 B2")) << lu2;
    EXPECT_TRUE(contient(lu2, "B ATTDEF 0 NOM_ATT1=C3")) << lu2;
}

// Keep mode: the entities erased, the existing block inserted at P with θ;
// zone Z and layer MURS give Z$MURS.
TEST_F(BlocEntites, KeepModeAndZoneLayer)
{
    const std::string f = tavik::test::rootPath() + "/garde.dxf", sortie = tavik::test::rootPath() + "/garde2.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.blocks.new('BLOC1').add_circle((0, 0), 1)\n"
           "m = d.modelspace()\n"
           "m.add_line((10, 1), (12, 1))\n"
           "m.add_text('A1', dxfattribs={'insert': (10, 0)})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    ui::Driver d;
    calque(d, "MURS");
    const std::string out = console("(tstgz \"ajoute\" \"Z\" \"C:\\\\AFF\\\\Z.DWG\" \"t\")\n(tstgz \"active\" \"Z\")\n"
                                    "SCBLOCK\nBLOC1\nNon\n20,30\n100\nW\n9,-1\n14,6\n\n",
                                    {"-i", f, "-o", sortie});
    const std::string lu = python(kLecture, sortie);
    // 100 grads typed as the angle (ANGBASE 0, counter-clockwise degrees by default: 100 degrees).
    EXPECT_TRUE(contient(lu, "INSERT BLOC1 Z$MURS 20.000 30.000 100.0000")) << lu << out;
    EXPECT_FALSE(contient(lu, "\nLINE")) << lu;
    EXPECT_FALSE(contient(lu, "\nTEXT")) << lu;
    EXPECT_TRUE(contient(lu, "B CIRCLE")) << lu;
}

// With a chantier whose folder holds INSERTS: N.DWG written in the 2013
// format; a name over 39 characters is asked again.
TEST_F(BlocEntites, BlockFileInTheInsertsFolder)
{
    const std::string f = fixture(), sortie = tavik::test::rootPath() + "/fichier.dxf";
    const std::string dossier = tavik::test::rootPath() + "/cht";
    sys::createDirectories(dossier + "/INSERTS");
    tavik::test::writeHostFile(dossier + "/AFFAIRE.CHT", "");
    ui::Driver d;
    calque(d, "MURS");
    const std::string longue(40, 'X');
    chtdef.m_NomCht = sys::hostPath(dossier + "/AFFAIRE.CHT");
    const std::string out = console("SCBLOCK\n" + longue + "\nBLOC1\n10,0\n\nW\n9,-1\n14,6\n\n\n\n\n",
                                    {"-i", f, "-o", sortie});
    EXPECT_TRUE(contient(out, "Nom trop long")) << out;
    const std::string bloc = dossier + "/INSERTS/BLOC1.DWG";
    ASSERT_TRUE(sys::fileExists(bloc)) << out;
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(d.dxfversion, sorted(e.dxftype() for e in d.modelspace()))\n",
                     bloc),
              "AC1027 ['ATTDEF', 'ATTDEF', 'ATTDEF', 'LINE']\n");
}

}  // namespace
