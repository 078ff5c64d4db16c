// SVCDZINS through the console host: blocks written by python3-ezdxf, the
// faces' heights answered by the test plug-in's terrain fake (one height
// per project), the attributes and DELTA's colour read back by ezdxf; the
// DELTA format and thresholds readers on their own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/channels/FormatDelta.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

using namespace wyntest;

TEST(FormatDelta, FormatsAndThresholds)
{
    const struct {
        const char* texte;
        bool lu;
        const char* avant;
        double facteur;
        int k;
        const char* apres;
    } cas[] = {
        {"Ep.=*100", true, "Ep.=", 100, 2, ""},     {"Ep.=*1000 m", true, "Ep.=", 1000, 3, " m"},
        {"Ep.=%d*100", true, "Ep.=%d", 100, 2, ""}, {"*1", true, "", 1, 0, ""},
        {"Ep.=100", false, "", 0, 0, ""},           {"Ep.=*0", false, "", 0, 0, ""},
        {"Ep.=*-10", false, "", 0, 0, ""},          {"Ep.=*abc", false, "", 0, 0, ""},
        {"*", false, "", 0, 0, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        FormatDelta f;
        ASSERT_EQ(delta_lit(c.texte, f), c.lu);
        if (!c.lu) continue;
        EXPECT_EQ(f.avant, c.avant);
        EXPECT_EQ(f.facteur, c.facteur);
        EXPECT_EQ(f.k, c.k);
        EXPECT_EQ(f.apres, c.apres);
    }
    FormatDelta f;
    ASSERT_TRUE(delta_lit("%s%n*100%", f));
    // A '%' of the user's text is a character, never a conversion.
    EXPECT_EQ(delta_ecrit(f, 25, 2), "%s%n25%");
    EXPECT_EQ(delta_ecrit(f, -2.5, 3), "%s%n-2.5%");
    ASSERT_TRUE(delta_lit("Ep.=*1000", f));
    EXPECT_EQ(delta_ecrit(f, 250, 3), "Ep.=250");

    EXPECT_EQ(seuils_defaut(100), "-0.000000=1,0.000000=2");
    const SeuilsDelta s = seuils_lit("-5=3,12.5=4");
    EXPECT_TRUE(s.bas && s.haut);
    EXPECT_EQ(s.min, -5);
    EXPECT_EQ(s.max, 12.5);
    EXPECT_EQ(s.couleur_bas, 3);
    EXPECT_EQ(s.couleur_haut, 4);
    const SeuilsDelta un = seuils_lit(",7=1");
    EXPECT_FALSE(un.bas);
    EXPECT_TRUE(un.haut);
    const SeuilsDelta sans = seuils_lit("3");
    EXPECT_TRUE(sans.bas);
    EXPECT_EQ(sans.couleur_bas, 256);
    EXPECT_FALSE(seuils_lit("").bas);
}

namespace {

// Blocks ALTI (ALT_REF, ALT_C, DELTA) and SANS (no DELTA); inserts at x
// 10, 20, 30 (ALTI) and 40 (SANS) with their texts.
const char* const kFixture =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "for nom, tags in (('ALTI', ('ALT_REF', 'ALT_C', 'DELTA')), ('SANS', ('ALT_REF', 'ALT_C'))):\n"
    "    b = d.blocks.new(nom)\n"
    "    for i, t in enumerate(tags):\n"
    "        b.add_attdef(t, (0, -i), dxfattribs={'height': 0.5})\n"
    "m = d.modelspace()\n"
    "for x, nom, v in ((10, 'ALTI', {}), (20, 'ALTI', {'ALT_REF': '12.3456', 'ALT_C': '12.10'}),\n"
    "                  (30, 'ALTI', {'ALT_REF': '5', 'ALT_C': '5', 'DELTA': 'Ep.=0'}), (40, 'SANS', {})):\n"
    "    m.add_blockref(nom, (x, 0)).add_auto_attribs(v)\n"
    "d.saveas(sys.argv[1])\n";

// Each insert: "x TAG=text/colour ...".
const char* const kLecture =
    "import sys, ezdxf\n"
    "for e in sorted(ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'), key=lambda e: e.dxf.insert.x):\n"
    "    print('%g' % e.dxf.insert.x, ' '.join('%s=%s/%d' % (a.dxf.tag, a.dxf.text, a.dxf.color) for a in e.attribs))\n";

const std::string kProjets =
    "(tstvarmod \"AID\" 1)\n"
    "(S_PRJINIT 1 \"REF\")\n(setq c (S_VCINIT \"_FACES\" \"*\" \"\"))\n(tstpoints c 3)\n"
    "(S_PRJINIT 2 \"COURANT\")\n(setq c (S_VCINIT \"_FACES\" \"*\" \"\"))\n(tstpoints c 3)\n"
    "(setq liproj '(7 50 1 2))\n";

}  // namespace

// 7.167's table: empty attributes computed on the faces (10.00 and 10.25,
// DELTA Ep.=25 coloured 2 by the default thresholds), a kept ALT_REF of
// 12.3456 used as 12.35 (DELTA Ep.=-25, colour 1), a zero difference
// leaving the colour, a block without DELTA passed over; the format
// Ep.=%d*100 written literally; Ep.=*1000 with 3 decimals shows none; a
// format without '*' is asked again; a face missing passes a block over.
TEST(Altitudes, SvcdzinsEdgeTable)
{
    const std::string racine = tavik::test::rootPath();
    const std::string dxf = racine + "/alti.dxf", sortie = racine + "/alti_out.dxf";
    int rc = -1;
    const std::string py = tavik::test::runProgram({"/usr/bin/python3", "-c", kFixture, sys::hostPath(dxf)}, &rc);
    ASSERT_EQ(rc, 0) << py;
    const struct {
        const char* reponses;
        const char* hauteurs;
        const char* message;
        const char* attributs;
    } cas[] = {
        {"2\n\n\n", "1 10.0 2 10.25", " 3 Entités traitées ; 2 Modifiées  ",
         "10 ALT_REF=10.00/256 ALT_C=10.25/256 DELTA=Ep.=25/2\n"
         "20 ALT_REF=12.3456/256 ALT_C=12.10/256 DELTA=Ep.=-25/1\n"
         "30 ALT_REF=5/256 ALT_C=5/256 DELTA=Ep.=0/256\n"
         "40 ALT_REF=/256 ALT_C=/256\n"},
        {"2\nEp.=%d*100\n\n", "1 10.0 2 10.25", " 3 Entités traitées ; 3 Modifiées  ",
         "10 ALT_REF=10.00/256 ALT_C=10.25/256 DELTA=Ep.=%d25/2\n"
         "20 ALT_REF=12.3456/256 ALT_C=12.10/256 DELTA=Ep.=%d-25/1\n"
         "30 ALT_REF=5/256 ALT_C=5/256 DELTA=Ep.=%d0/256\n"
         "40 ALT_REF=/256 ALT_C=/256\n"},
        {"3\nEp.=100\nEp.=*1000\n\n", "1 10.0 2 10.25", " 3 Entités traitées ; 2 Modifiées  ",
         "10 ALT_REF=10.000/256 ALT_C=10.250/256 DELTA=Ep.=250/2\n"
         "20 ALT_REF=12.3456/256 ALT_C=12.10/256 DELTA=Ep.=-246/1\n"
         "30 ALT_REF=5/256 ALT_C=5/256 DELTA=Ep.=0/256\n"
         "40 ALT_REF=/256 ALT_C=/256\n"},
        {"2\nEp.=*100\n\n", "1 -9999 2 10.25", " 2 Entités traitées ; 1 Modifiées  ",
         "10 ALT_REF=/256 ALT_C=/256 DELTA=/256\n"
         "20 ALT_REF=12.3456/256 ALT_C=12.10/256 DELTA=Ep.=-25/1\n"
         "30 ALT_REF=5/256 ALT_C=5/256 DELTA=Ep.=0/256\n"
         "40 ALT_REF=/256 ALT_C=/256\n"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.reponses);
        const std::string out = console(kProjets + "(tstzfaces " + c.hauteurs + ")\nSVCDZINS\n" + c.reponses +
                                            "TOUT\n\n",
                                        {"-i", dxf, "-o", sortie});
        EXPECT_NE(out.find(" Projets : 1 / 2 "), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(python(kLecture, sortie), c.attributs) << out;
    }
    // The format without '*' asked again, the default thresholds shown.
    const std::string out =
        console(kProjets + "(tstzfaces 1 10.0 2 10.25)\nSVCDZINS\n2\nEp.=100\nEp.=*100\n\nTOUT\n\n", {"-i", dxf});
    EXPECT_EQ(occurrences(out, "Format de DELTA <"), 2) << out;
    EXPECT_NE(out.find("(SeuiMin=Coul1,SeuilMax=CoulMax)<-0.000000=1,0.000000=2> : "), std::string::npos) << out;
    // Without liproj, or without its element 50: the box, nothing asked.
    const std::string sans = console("(tstvarmod \"AID\" 1)\n(setq liproj '(1 2))\nSVCDZINS\n", {"-i", dxf});
    EXPECT_NE(sans.find("Wyn : Projets Non initialisés ou DOVIREV non executé"), std::string::npos) << sans;
    EXPECT_EQ(sans.find("Nombre de décimale"), std::string::npos) << sans;
}
