// The DMPC presentation sheets in cadconsole with the plug-in loaded: the
// sample sheet template (made by ezdxf) brought into a drawing of DMPC
// centroids written by ezdxf, its viewport and title block read back by
// ezdxf from the saved drawing.
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

const char* kDessin = R"(import sys, ezdxf
d = ezdxf.new('R2010')
d.appids.new('WYN')
b = d.blocks.new('1PARDMPC')
b.add_circle((0, 0), 0.5)
m = d.modelspace()
for n in ('Z1$PARC', 'Z1$DIVE', 'Z1$NOSEMI', 'AUTRE'):
    m.add_line((0, 0), (1, 1), dxfattribs={'layer': n})
for x, y, par in ((1000, 2000, '45AB&12'), (1100, 2100, '45AB&13')):
    r = m.add_blockref('1PARDMPC', (x, y), dxfattribs={'layer': 'DMPC'})
    for t, v, dx in (('PAR', par, 0), ('R1', 'A', 5), ('SR1', 'A=100', 5)):
        r.add_attrib(t, v, (x + dx, y), dxfattribs={'height': 1})
d.saveas(sys.argv[1])
)";

// The layouts in tab order, "name|active"; for each sheet its viewports
// (the sheet's own left out) "vp scale locked on target frozen-layers" and its block
// references "ref name rotation TAG=text ...".
const char* kLecture = R"(import sys, ezdxf
sys.stdout.reconfigure(encoding='cp1252')
d = ezdxf.readfile(sys.argv[1])
print('ACTIVE', d.layouts.active_layout().name)
for n in d.layouts.names_in_taborder():
    if n == 'Model':
        continue
    print('LAYOUT', n)
    l = d.layouts.get(n)
    vps = [v for v in l.query('VIEWPORT') if v.dxf.id != 1]
    for v in vps:
        t = v.dxf.view_target_point
        print(' vp %.4f %d %d %.1f,%.1f %s' % (v.dxf.height / v.dxf.view_height, 1 if v.dxf.flags & 16384 else 0,
              1 if v.dxf.status != 0 and not v.dxf.flags & 131072 else 0, t[0], t[1], ','.join(sorted(v.frozen_layers))))
    for r in l.query('INSERT'):
        print(' ref %s %.1f %s' % (r.dxf.name, r.dxf.rotation, ' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in r.attribs)))
)";

const std::string kCartouche = "ref CARTOUCHE_DMPC 0.0 COMMUNE=%C SECTION=%S ECHORIGINE=%O ECHEDITION=%E "
                               "DATEEDITION=%D SIGNATAIRE=A DA_DRESSE_VILLE=C DA_NO_AFFAIRE=AFF";

std::string cartouche(const std::string& commune, const std::string& section, const std::string& origine,
                      const std::string& edition, const std::string& date)
{
    std::string t = kCartouche;
    for (auto [m, v] : {std::pair{"%C", commune}, {"%S", section}, {"%O", origine}, {"%E", edition}, {"%D", date}})
        t.replace(t.find(m), 2, v);
    return t;
}

// The sample template installed, or a variant made by its script with the
// texts given.
void gabarit(const std::vector<std::string>& textes = {})
{
    const std::string dossier = sys::hostPath("C:\\TAVIK_32\\ENTETES\\TEMPLATES");
    sys::createDirectories("C:\\TAVIK_32\\ENTETES\\TEMPLATES");
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/ENTETES/TEMPLATES/cart_dmpc.py",
                                     dossier + "/CART_DMPC.dwg"};
    if (textes.empty()) {
        tavik::test::writeHostFile(dossier + "/CART_DMPC.dwg",
                                   tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                             "/samples/TAVIK_32/ENTETES/TEMPLATES/CART_DMPC.dwg"));
        return;
    }
    argv.insert(argv.end(), textes.begin(), textes.end());
    int rc = -1;
    const std::string out = tavik::test::runProgram(argv, &rc);
    ASSERT_EQ(rc, 0) << out;
}

std::string dessin(const std::string& nom)
{
    const std::string chemin = tavik::test::rootPath() + "/" + nom;
    python(kDessin, chemin);
    return chemin;
}

TEST(PresentationDMPC, DefaultSheetAtTheScaleThenTheEditionScaleChanged)
{
    gabarit();
    const std::string entree = dessin("presentation.dxf"), sortie = tavik::test::rootPath() + "/presentation_1.dxf";
    const std::string out = wyntest::console(
        "(tstdmpcfeuilles \"PRESENTATION\" 1 \"45123:ORLEANS/Loiret\" \"A/B/C\" 500 \"AB\")\n",
        {"-i", "Z:" + entree, "-o", "Z:" + sortie});
    EXPECT_NE(out.find("\nPRESENTATION 1"), std::string::npos) << out;
    std::string lu = python(kLecture, sortie);
    // The view centre of the drawing as loaded is the viewport's target.
    const std::string date = "27 d\xe9" "cembre 2026";
    EXPECT_EQ(lu.find("ACTIVE DMPC_A3\n"), 0u) << lu << out;
    EXPECT_NE(lu.find("LAYOUT DMPC_A3\n vp 2.0000 1 1 "), std::string::npos) << lu << out;
    EXPECT_NE(lu.find(cartouche("ORLEANS", "AB", "1/500", "1/500", date)), std::string::npos) << lu;
    EXPECT_NE(lu.find(" ref 1FLNO 0.0 \n"), std::string::npos) << lu;
    // The viewport's scale changed from the menu: the edition scale
    // follows, the origin scale stays.
    const std::string sortie2 = tavik::test::rootPath() + "/presentation_2.dxf";
    const std::string out2 = wyntest::console(
        "(tstdmpcfeuilles \"ECHELLE\" 250 \"45123:ORLEANS/Loiret\" \"A/B/C\" 500)\n",
        {"-i", "Z:" + sortie, "-o", "Z:" + sortie2});
    EXPECT_NE(out2.find("\nECHELLE 1"), std::string::npos) << out2;
    lu = python(kLecture, sortie2);
    EXPECT_NE(lu.find(" vp 4.0000 1 1 "), std::string::npos) << lu;
    EXPECT_NE(lu.find(cartouche("ORLEANS", "AB", "1/500", "1/250", date)), std::string::npos) << lu;
    // An answer below 50 counts as 50.
    const std::string out3 = wyntest::console("(tstdmpcfeuilles \"ECHELLE\" 20 \"45123:ORLEANS\" \"A/B/C\" 500)\n",
                                              {"-i", "Z:" + sortie, "-o", "Z:" + sortie2});
    lu = python(kLecture, sortie2);
    EXPECT_NE(lu.find(" vp 20.0000 1 1 "), std::string::npos) << lu;
    EXPECT_NE(lu.find(cartouche("ORLEANS", "AB", "1/500", "1/50", date)), std::string::npos) << lu;
}

TEST(PresentationDMPC, PlotOfTheCentroidsOnACopyNamedAfterTheParcel)
{
    // A date already written stays; "COMMUNE" is replaced; the north arrow
    // turns with the view.
    gabarit({"DATEEDITION=12 mai 2020", "SECTION=ZZ", "TORSION=30"});
    const std::string entree = dessin("plot.dxf"), sortie = tavik::test::rootPath() + "/plot_1.dxf";
    const std::string out = wyntest::console(
        "(tstdmpcfeuilles \"PRESENTATION\" 2 \"45123:SAINT JEAN/Loiret\" \"A/B/C\" 0 \"\" \"Z1$ZONE\")\n",
        {"-i", "Z:" + entree, "-o", "Z:" + sortie});
    EXPECT_NE(out.find("\nPRESENTATION 1"), std::string::npos) << out;
    const std::string lu = python(kLecture, sortie);
    // Scale 0 counts as 1000; centred on the middle of the centroids.
    EXPECT_NE(lu.find("ACTIVE SAINT_AB_0013\n"), std::string::npos) << lu;
    EXPECT_NE(lu.find("LAYOUT DMPC_A3\n vp 1.0000 0 1 0.0,0.0 \n"), std::string::npos) << lu;
    // In the copy's viewport only the zone's layers show, but for its
    // "$DIVE" and "$NOSEMI" ("0" is left alone).
    EXPECT_NE(lu.find("LAYOUT SAINT_AB_0013\n vp 1.0000 1 1 1050.0,2050.0 "
                      "AUTRE,CARTOUCHE,DMPC,Defpoints,FENETRES,VIEWPORTS,Z1$DIVE,Z1$NOSEMI\n"),
              std::string::npos)
        << lu;
    const std::string ligne = lu.substr(lu.find("LAYOUT SAINT_AB_0013"));
    EXPECT_NE(ligne.find(cartouche("SAINT JEAN", "ZZ", "1/1000", "1/1000", "12 mai 2020")), std::string::npos) << lu;
    EXPECT_NE(ligne.find(" ref 1FLNO 30.0 \n"), std::string::npos) << lu;
    // The template's own layout keeps its texts.
    const std::string modele = lu.substr(lu.find("LAYOUT DMPC_A3"), lu.find("LAYOUT SAINT_AB_0013") - lu.find("LAYOUT DMPC_A3"));
    EXPECT_NE(modele.find("COMMUNE=COMMUNE"), std::string::npos) << lu;
}

TEST(PresentationDMPC, NothingWithoutCommuneOrCentroids)
{
    gabarit();
    const std::string entree = dessin("rien.dxf"), sortie = tavik::test::rootPath() + "/rien_1.dxf";
    const std::string out = wyntest::console("(tstdmpcfeuilles \"PRESENTATION\" 1 \"\" \"A/B/C\" 500)\nOK\n",
                                             {"-i", "Z:" + entree, "-o", "Z:" + sortie});
    EXPECT_NE(out.find("Vous devez Avoir une commune et un Nom de GEOMETRE"), std::string::npos) << out;
    EXPECT_NE(out.find("\nPRESENTATION 0"), std::string::npos) << out;
    EXPECT_EQ(python(kLecture, sortie), "ACTIVE Layout1\nLAYOUT Layout1\n");
    // A plot of an empty drawing: no layout made.
    const std::string vide = tavik::test::rootPath() + "/vide.dxf";
    python("import sys, ezdxf\nezdxf.new('R2010').saveas(sys.argv[1])\n", vide);
    const std::string out2 = wyntest::console("(tstdmpcfeuilles \"PRESENTATION\" 2 \"45123:X\" \"A\" 500)\n",
                                              {"-i", "Z:" + vide, "-o", "Z:" + sortie});
    EXPECT_NE(out2.find("\nPRESENTATION 0"), std::string::npos) << out2;
    EXPECT_EQ(python(kLecture, sortie), "ACTIVE Layout1\nLAYOUT Layout1\n");
}

}  // namespace
