// The DMPC dialog's functions and input menus in the console host with the
// test plug-in, driven by ui::Driver: the entries of the symbol table and
// the commands they send, the pairing of Helmert tie points with the
// survey points, ZON kept through a transformation by copy, colour 7, the
// numbering of points (read back by ezdxf) and the orientation of
// party-wall symbols against shapely.
#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/host/Services.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/tests/InstallationDMPC.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// Runs the dialog's functions in the console and checks them by what they print, send or leave in
// the drawing. A test writes its input drawing with ezdxf where it needs one and, for menu
// choices, queues clicks in a ui::Driver before the console starts. The script sets the dialog's
// members, calls the function and answers its prompts in the order they come. Results are then
// taken from tagged output, from ENVOI and MESURE lines, or from the saved drawing read back by
// Python. The last test needs no dialog and opens the sample block drawings directly.
bool contient(const std::string& texte, const std::string& motif) { return texte.find(motif) != std::string::npos; }

// Collects what follows "ENVOI " on the lines that start with it. The search resumes at q + 1, so
// the newline ending one line can open the next match. If the last line has no newline, the length
// comes out huge and substr stops at the end of the text.
std::vector<std::string> envois(const std::string& out)
{
    std::vector<std::string> r;
    for (size_t q = out.find("\nENVOI "); q != std::string::npos; q = out.find("\nENVOI ", q + 1))
        r.push_back(out.substr(q + 7, out.find('\n', q + 1) - q - 7));
    return r;
}

// Takes its set-up from the installation fixture, so each TEST_F below starts with the project
// file in place and can call dessin().
struct Menus : InstallationDMPC {};

}  // namespace

TEST_F(Menus, SymbolsListedUnderTheirHeadersAndInserted)
{
    // Settings outlast a test, so the four keys are deleted before it writes them and again at its
    // end.
    for (const char* k : {"BORNE", "MURM", "ECH", "HORS"}) sets_ini("DMPC00", "DMPCSYM", "L", k, nullptr);
    // The third field is the menu entry's number and the last its label: this one appears as "150
    // Borne nouvelle".
    sets_ini("DMPC00", "DMPCSYM", "L", "BORNE", "1;PTRATTA;150;Borne nouvelle");
    sets_ini("DMPC00", "DMPCSYM", "L", "MURM", "40;MITOY;250;Mur mitoyen");
    sets_ini("DMPC00", "DMPCSYM", "L", "ECH", "5;ECHELLE;350;Echelle graphique");
    sets_ini("DMPC00", "DMPCSYM", "L", "HORS", "1;X;400;Hors menu");
    // One entry for each of the three headings. 150 leaves layer and colour as they were; 250 and
    // 350 each make a layer current, named from the zone "Z1" and a suffix, and 250 also sets
    // colour 1.
    const struct {
        int id;
        const char* envoi;
        const char* calque;  // CLAYER after, "" unchanged
        const char* couleur;
    } cas[] = {
        {150, "*^C^C(exi_typ \"SSFIX\" -3) 2 1 BORNE", "\"0\"", "\"BYLAYER\""},
        {250, "*^C^C(command \"_INSERT\" \"MURM\") _x 1 _y 1 _z 1 _r 0", "\"Z1$LIMCAD_75\"", "\"1\""},
        {350, "*^C^C(command \"_INSERT\" \"ECH\") _x 1 _y 1 _z 1 _r 0", "\"Z1$LIMCAD_125\"", "\"BYLAYER\""},
    };
    for (const auto& c : cas) {
        // A new driver for each case, so that its list holds just the menu opened in that run.
        ui::Driver p;
        p.click(IDC_DMPC_SAISIE).menu(c.id);
        // The zone is set before "pilote" plays the clicks, because the layer name starts with it.
        // CLAYER and CECOLOR are read afterwards, while the dialog still exists.
        const std::string out = wyntest::console(wyntest::kTag +
                                                 "SDMPC\n(tstdialdmpc \"enregistre\")\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n"
                                                 "(tstdialdmpc \"pilote\")\n(tag \"L\" (getvar \"CLAYER\"))\n"
                                                 "(tag \"C\" (getvar \"CECOLOR\"))\n(tstdialdmpc \"supprime\")\n");
        // Comparing the whole vector also rules out a second command sent by the same choice.
        EXPECT_EQ(envois(out), (std::vector<std::string>{c.envoi})) << out;
        EXPECT_EQ(tag(out, "L"), c.calque) << c.id << out;
        EXPECT_EQ(tag(out, "C"), c.couleur) << c.id;
        ASSERT_EQ(p.menus().size(), 1u);
        const std::string& m = p.menus()[0].items;
        // Under its header, before the next one; 400 nowhere.
        const size_t points = m.find("**** SAISIE de POINTS"), numero = m.find("19 >Numérotage"),
                     mitoy = m.find("SAISIE de MITOYENNETE"), echelles = m.find("ECHELLES et HABILLAGE"),
                     fin = m.find("29 >Orienter");
        // A text not found gives npos, the largest size_t, so the chain fails if one of the first
        // four is absent. This order must hold before the symbol entries can be placed between the
        // headings.
        ASSERT_TRUE(points < numero && numero < mitoy && mitoy < echelles && echelles < fin) << m;
        const size_t borne = m.find("150 Borne nouvelle"), mur = m.find("250 Mur mitoyen"),
                     ech = m.find("350 Echelle graphique");
        EXPECT_TRUE(points < borne && borne < numero) << m;
        EXPECT_TRUE(mitoy < mur && mur < echelles) << m;
        EXPECT_TRUE(echelles < ech && ech < fin) << m;
        // Its number, 400, belongs to none of the three groups, so the key is in the settings but
        // must not reach the menu.
        EXPECT_FALSE(contient(m, "Hors menu")) << m;
    }
    for (const char* k : {"BORNE", "MURM", "ECH", "HORS"}) sets_ini("DMPC00", "DMPCSYM", "L", k, nullptr);
}

TEST_F(Menus, CentroidInsertionSetsTheSubstitutionMode)
{
    ui::Driver p;
    p.click(IDC_DMPC_SAISIE).menu(1);
    // modsub starts at 2, so the 4 read back can only come from the menu choice.
    const std::string out = wyntest::console(wyntest::kTag + "(setq modsub 2)\nSDMPC\n(tstdialdmpc \"enregistre\")\n"
                                                             "(tstdialdmpc \"pilote\")\n(tag \"M\" modsub)\n"
                                                             "(tstdialdmpc \"supprime\")\n");
    EXPECT_EQ(tag(out, "M"), "4") << out;
    EXPECT_EQ(envois(out), (std::vector<std::string>{"*^C^C(exi_typ \"SSFIX\" -3) 2 0 1PARDMPC"})) << out;
}

namespace {

// Survey points (texts on PTSEMI) and tie points (PTRAT blocks, their
// number as first attribute) 1000, 2000 away; the unnumbered ones at the
// offsets given from survey points 20 and 21.
std::string pointsRattachement(const std::vector<std::pair<std::string, std::string>>& paires)
{
    std::string s = "b = d.blocks.new('PTRAT')\nb.add_attdef('NO', (0.7, 0.7), dxfattribs={'height': 1})\n"
                    "d.layers.add('PTSEMI')\n"
                    "def semi(t, x, y): m.add_text(t, dxfattribs={'layer': 'PTSEMI', 'insert': (x, y)})\n"
                    "def rat(t, x, y): m.add_blockref('PTRAT', (x, y), dxfattribs={'layer': 'Z1$RAT'}).add_auto_attribs({'NO': t})\n";
    // Pair i stands at x = 10 + 37i and y = 5 + 23(i² mod 5): (10, 5), (47, 28), then (84, 97).
    // The uneven steps keep the points off one straight line. The tie point gets the same
    // coordinates plus 1000 and 2000, so the true transformation is a pure shift.
    int i = 0;
    for (const auto& [semi, rat] : paires) {
        const std::string x = std::to_string(10 + 37 * i), y = std::to_string(5 + 23 * (i * i % 5));
        s += "semi('" + semi + "', " + x + ", " + y + ")\nrat('" + rat + "', 1000 + " + x + ", 2000 + " + y + ")\n";
        ++i;
    }
    return s;
}

// Goes before SDMPC in the scripts that pair points, and names the same zone, Z1, as the dialog's
// member.
const std::string kZone = "(tstgz \"entree\" \"C:\\\\Z1.DWG\" \"Z1\" \"11I0000011\" \"t\")\n(tstgz \"fixe\" \"Z1\")\n";

// The numbers of the measures of the current sheet ((tstcal "etat")).
std::vector<int> mesures(const std::string& out)
{
    std::vector<int> r;
    for (size_t q = out.find("\nMESURE "); q != std::string::npos; q = out.find("\nMESURE ", q + 1)) {
        // The first field after "MESURE " is skipped and the second read as the number; from_chars
        // stops at the first character that is not a digit.
        const size_t a = out.find(' ', q + 8) + 1;
        int n = 0;
        std::from_chars(out.data() + a, out.data() + out.size(), n);
        r.push_back(n);
    }
    return r;
}

}  // namespace

TEST_F(Menus, TiePointsPairedByNumberThenByDistance)
{
    // With the shift removed, the two unnumbered tie points of the last case lie at (301, 300) and
    // (403, 400), hence 1 m and 3 m from their survey points. The first is paired and takes the
    // number 20; the second keeps its blank, which is why the expected list ends with a comma.
    const struct {
        std::vector<std::pair<std::string, std::string>> paires;
        const char* ajout;  // unnumbered tie points
        std::vector<int> attendues;
        const char* numeros;  // the attributes read back
    } cas[] = {
        // "12" and "0012" are the same number; 7 has no tie point.
        {{{"0012", "12"}, {"15", "15"}}, "", {12, 15}, "12,15"},
        {{{"12", "12"}, {"15", "15"}}, "", {12, 15}, "12,15"},
        // Unnumbered: 1 m from survey point 20 (numbered), 3 m from 21 at
        // 1/1000 (the search distance is 2 m: left).
        {{{"12", "12"}, {"15", "15"}},
         "semi('20', 300, 300)\nrat('', 1301, 2300)\nsemi('21', 400, 400)\nrat('', 1403, 2400)\n",
         {12, 15, 20}, "12,15,20,"},
    };
    int n = 0;
    for (const auto& c : cas) {
        const std::string d = dessin("ptrat" + std::to_string(++n), pointsRattachement(c.paires) + c.ajout);
        const std::string sortie = tavik::test::rootPath() + "/ptrat_out" + std::to_string(n) + ".dxf";
        // The lines after "correle" answer its prompts: "Non" to the layer question, "_ALL" to the
        // selection, and an empty line to close it. The scale is set first because the search
        // distance depends on it.
        const std::string out = wyntest::console(
            wyntest::kTag + kZone + "SDMPC\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n(tstdialdmpc \"membre\" \"echelle\" 1000)\n"
                "(tag \"N\" (tstdialdmpc \"correle\"))\nNon\n_ALL\n\n(tstcal \"etat\")\n(tstdialdmpc \"supprime\")\n",
            {"-i", "Z:" + d, "-o", "Z:" + sortie});
        // Every tie point, not only the zone's layer.
        EXPECT_TRUE(contient(out, "Uniquement ceux du layer :Z1$* (Oui/Non : Non)")) << out;
        EXPECT_EQ(tag(out, "N"), std::to_string(c.attendues.size())) << out;
        // The numbers must come in this order, with the pair found by distance after those found
        // by number.
        EXPECT_EQ(mesures(out), c.attendues) << out;
        // Sorted by x, since the expected list follows the positions at which the points were
        // created: 1010, 1047, 1301, 1403.
        EXPECT_EQ(python("import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\n"
                         "print(','.join(r.get_attrib_text('NO') for r in sorted(d.modelspace().query('INSERT[name==\"PTRAT\"]'), "
                         "key=lambda r: r.dxf.insert.x)))\n",
                         sortie),
                  std::string(c.numeros) + "\n");
    }
}

TEST_F(Menus, SurveyPointsMissingOrNoSheet)
{
    const std::string d = dessin("sans_semi", "b = d.blocks.new('PTRAT')\nb.add_attdef('NO', (0, 0))\n"
                                              "m.add_blockref('PTRAT', (1, 1)).add_auto_attribs({'NO': '3'})\n");
    // No zone is set here, and the script holds no answer to a layer question: "_ALL" is the first
    // reply.
    const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tag \"N\" (tstdialdmpc \"correle\"))\n_ALL\n\n"
                                                             "(tag \"T\" (tstdialdmpc \"transforme\" 0))\n"
                                                             "(tstdialdmpc \"supprime\")\n",
                                             {"-i", "Z:" + d});
    EXPECT_EQ(tag(out, "N"), "0") << out;
    EXPECT_EQ(tag(out, "T"), "0") << out;
    // Two separate refusals, in call order: the pairing finds no survey points, then the
    // transformation finds no measures to work with.
    const size_t a = out.find("Pas de points de semi dans ce DWG"), b = out.find("Pas assez de données Helmerth");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << out;
}

TEST_F(Menus, ZonVariableBackAfterACancelledCopy)
{
    const std::string d = dessin("zon", pointsRattachement({{"12", "12"}, {"15", "15"}}));
    // ZON gets a recognisable value before the dialog starts. The empty line after "transforme"
    // ends its selection with nothing chosen, which is the cancellation under test.
    const std::string out = wyntest::console(
        wyntest::kTag + kZone + "(S_VARMOD \"ZON\" \"AVANT$\")\nSDMPC\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n"
            "(tag \"N\" (tstdialdmpc \"correle\"))\nNon\n_ALL\n\n(tag \"T\" (tstdialdmpc \"transforme\" 1))\n\n(tag \"Z\" (tstdialdmpc \"zon\"))\n"
            "(tstdialdmpc \"supprime\")\n",
        {"-i", "Z:" + d});
    EXPECT_EQ(tag(out, "N"), "2") << out;  // a sheet of two measures
    EXPECT_EQ(tag(out, "T"), "0") << out;
    EXPECT_EQ(tag(out, "Z"), "\"AVANT$\"") << out;
    // Shows that the transformation got as far as its selection prompt. Had it stopped earlier for
    // lack of measures, ZON would be unchanged for a different reason and the test would prove
    // little.
    EXPECT_TRUE(contient(out, "Select entités a transformer et copier : ")) << out;
}

TEST_F(Menus, PartyWallSymbolsOntoTheNearestLine)
{
    // Lines of the cadastre (layer PARC), party-wall marks around them;
    // one too far (5 m, the search distance 20 x 0.1 = 2 m), one of another
    // name, one already in place: five moved.
    const std::string d = dessin("mitoyens", R"(
b = d.blocks.new('1MURMIT'); b.add_line((-1, 0), (1, 0))
b = d.blocks.new('1BORNE'); b.add_circle((0, 0), 0.5)
for a, z in (((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (40, 140))):
    m.add_line(a, z, dxfattribs={'layer': 'PARC'})
for x, y, r in ((30, 0.5, 10), (60, -0.8, 0), (100.6, 50, 45), (70, 119, 0), (60, 5, 30), (20, 1, 0), (10, 0, 270)):
    m.add_blockref('1MURMIT', (x, y), dxfattribs={'rotation': r, 'layer': 'MUR'})
m.add_blockref('1BORNE', (50, 0.5), dxfattribs={'rotation': 10, 'layer': 'MUR'})
)");
    const std::string sortie = tavik::test::rootPath() + "/mitoyens_out.dxf";
    ui::Driver p;
    // Both steps are queued now and played by "pilote"; "oriente" is called after it and works
    // with the choices made there.
    p.select(IDC_DMPC_DONNEES, 0).click(IDC_DMPC_INTEGRE_CADASTRE);
    const std::string out = wyntest::console(
        wyntest::kTag + "SDMPC\n(tstdialdmpc \"membre\" \"cadastre\" \"PARCELLAIRE_VEK_et_DMPC\")\n(tstdialdmpc \"pilote\")\n"
                        "(tag \"N\" (tstdialdmpc \"oriente\"))\n_ALL\n\n(tstdialdmpc \"supprime\")\n",
        {"-i", "Z:" + d, "-o", "Z:" + sortie});
    // The five are the marks at x = 30, 60 (y = -0.8), 100.6, 70 and 20. The one at (30, 0.5) is
    // on the left of its line and goes to (30, 0) at 90 degrees; the one at (60, -0.8) is on the
    // right and goes to (60, 0) at 270. The mark at (10, 0) already has 270 and is not counted.
    EXPECT_EQ(tag(out, "N"), "5") << out;
    // shapely's nearest point and the bearing of its segment: the mark
    // across the line, turned by a half turn on the left of its direction.
    const std::string lu = python(R"(import sys, math, ezdxf
from shapely.geometry import LineString, Point
avant = ezdxf.readfile(sys.argv[2]); apres = ezdxf.readfile(sys.argv[1])
lignes = [LineString([tuple(l.dxf.start)[:2], tuple(l.dxf.end)[:2]]) for l in avant.modelspace().query('LINE')]
def blocs(doc): return [(r.dxf.name, r.dxf.insert[0], r.dxf.insert[1], r.dxf.rotation) for r in doc.modelspace().query('INSERT')]
for (n, x, y, r), (n2, x2, y2, r2) in zip(blocs(avant), blocs(apres)):
    p = Point(x, y)
    l = min(lignes, key=lambda l: l.distance(p))
    ex, ey, er = x, y, r
    if n == '1MURMIT' and l.distance(p) <= 2:
        f = l.interpolate(l.project(p))
        (ax, ay), (bx, by) = l.coords
        g = math.atan2(by - ay, bx - ax)
        gauche = (bx - ax) * (y - ay) - (by - ay) * (x - ax) > 0
        rot = g - math.pi / 2 + (math.pi if gauche and l.distance(p) > 0.01 else 0)
        rot = math.degrees(rot % (2 * math.pi))
        if l.distance(p) > 0.01 or abs(math.sin(math.radians(rot - r))) > 1e-5:
            ex, ey, er = f.x, f.y, rot
    bon = abs(ex - x2) < 1e-3 and abs(ey - y2) < 1e-3 and abs(math.sin(math.radians(er - r2))) < 1e-6
    print('%s %s %.3f %.3f %.4f' % ('OK' if bon else 'KO', n2, x2, y2, r2))
)",
                                  sortie, {sys::hostPath(d)});
    // Seven marks and the 1BORNE block, unmoved ones included. Blocks are compared in file order
    // and zip stops at the shorter list, so the count of 8 also shows that none was lost. Angles
    // are compared by their sine, which treats a half turn as equal.
    EXPECT_EQ(wyntest::occurrences(lu, "OK "), 8) << lu << out;
    EXPECT_EQ(wyntest::occurrences(lu, "KO "), 0) << lu;
}

TEST_F(Menus, PointsWithoutNumberNumberedFromTheNextOne)
{
    // Three of the four need a number: the two PTSANS, which have no attribute, and the PTAVEC
    // whose text is just spaces. The one numbered 5 must stay as it is.
    const std::string d = dessin("numeros", R"(
d.blocks.new('PTSANS').add_circle((0, 0), 0.2)
b = d.blocks.new('PTAVEC'); b.add_attdef('NO', (0.5, 0.5), dxfattribs={'height': 1})
m.add_blockref('PTSANS', (10, 10), dxfattribs={'rotation': 30})
m.add_blockref('PTAVEC', (20, 10)).add_auto_attribs({'NO': '  '})
m.add_blockref('PTAVEC', (30, 10)).add_auto_attribs({'NO': '5'})
m.add_blockref('PTSANS', (40, 10))
)");
    const std::string sortie = tavik::test::rootPath() + "/numeros_out.dxf";
    // From the input menu (its selection answered by the script).
    ui::Driver p;
    // 19 is the entry shown as "Numérotage" in the input menu.
    p.click(IDC_DMPC_SAISIE).menu(19);
    const std::string out = wyntest::console(wyntest::kTag + "SDMPC\n(tstdialdmpc \"membre\" \"premier\" 10)\n"
                                                             "(tstdialdmpc \"pilote\")\n_ALL\n\n"
                                                             "(tstdialdmpc \"etat\")\n(tstdialdmpc \"supprime\")\n",
                                             {"-i", "Z:" + d, "-o", "Z:" + sortie});
    EXPECT_TRUE(contient(out, "Selectionnez les Symboles à renuméroter : ")) << out;
    // The member holds the last number used: starting from 10, the points at x = 40, 20 and 10
    // receive 11, 12 and 13.
    EXPECT_EQ(tag(out, "DMPC PREMIER"), "13") << out;
    // From the last one: the new attribute NOSEMI 15 x 0.1 high, turned as
    // its block.
    EXPECT_EQ(python("import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\n"
                     "for r in sorted(d.modelspace().query('INSERT'), key=lambda r: r.dxf.insert.x):\n"
                     "    print(' '.join('%s=%s h%.2f r%.0f' % (a.dxf.tag, a.dxf.text, a.dxf.height, a.dxf.rotation) for a in r.attribs))\n",
                     sortie),
              "NOSEMI=13 h1.50 r30\nNO=12 h1.00 r0\nNO=5 h1.00 r0\nNOSEMI=11 h1.50 r0\n");
}

TEST_F(Menus, ZoneEntitiesForcedToColourSeven)
{
    // One entity for each rule: a line and a block with an attribute on a visible layer of the
    // zone, a line outside the zone, and a line on a zone layer that is switched off. Only the
    // first two may change. Their own colours, 1 and 2, differ from 7 and from the layer's 3, so a
    // change is visible.
    const std::string d = dessin("noir", R"(
b = d.blocks.new('BLOC'); b.add_attdef('T', (0, 0))
d.layers.add('Z1$A', color=3); d.layers.add('AUTRE', color=3); d.layers.add('Z1$ETEINT', color=3).off()
m.add_line((0, 0), (1, 1), dxfattribs={'layer': 'Z1$A', 'color': 1})
m.add_blockref('BLOC', (5, 5), dxfattribs={'layer': 'Z1$A', 'color': 2}).add_auto_attribs({'T': 'x'})
m.add_line((0, 0), (1, 1), dxfattribs={'layer': 'AUTRE', 'color': 1})
m.add_line((0, 0), (1, 1), dxfattribs={'layer': 'Z1$ETEINT', 'color': 1})
)");
    const std::string sortie = tavik::test::rootPath() + "/noir_out.dxf";
    ui::Driver p;
    p.click(IDC_DMPC_FONCTIONS).menu(4);
    wyntest::console("SDMPC\n(tstdialdmpc \"membre\" \"zone\" \"Z1\")\n(tstdialdmpc \"pilote\")\n(tstdialdmpc \"supprime\")\n",
                     {"-i", "Z:" + d, "-o", "Z:" + sortie});
    // The attribute has its own colour, printed after that of its block. A line has none, and
    // print still writes the separating space, which the expected text keeps.
    EXPECT_EQ(python("import sys, ezdxf\nd = ezdxf.readfile(sys.argv[1])\n"
                     "for e in d.modelspace().query('LINE INSERT'):\n"
                     "    print(e.dxftype(), e.dxf.layer, e.dxf.color, ' '.join(str(a.dxf.color) for a in getattr(e, 'attribs', [])))\n",
                     sortie),
              "LINE Z1$A 7 \nINSERT Z1$A 7 7\nLINE AUTRE 1 \nLINE Z1$ETEINT 1 \n");
}

// A plain TEST: the drawings are read straight from the source tree, so the installation fixture
// is not needed.
TEST(BlocsDMPC, SampleBlocksReadWithTheirAttributes)
{
    // Tags are listed in the order in which the model space holds them, each followed by a space,
    // so a change of order fails too.
    const struct {
        const char* nom;
        const char* tags;
    } cas[] = {
        {"1PARDMPC", "NPAR NTER R1 SR1 PR1 IR1 CNPAR01 "},
        {"2COTEDMPC", "EXT1 EXT2 DIST "},
        {"PTNUMDMPC", "NUM "},
        {"PTRAT", "NO "},
        {"1MURMIT", ""},
    };
    for (const auto& c : cas) {
        const std::string chemin =
            sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/INSERTS/" + c.nom + ".DWG");
        cad::Database db(false);
        ASSERT_EQ(db_lit_dwg(&db, chemin.c_str(), 1, 0), 0) << c.nom;
        std::string tags;
        int entites = 0;
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
        ASSERT_TRUE(ms);
        for (const cad::ObjectId& id : ms->entityIds()) {
            ++entites;
            // Each entity is opened as an attribute definition; the pointer is null for other
            // kinds, which are counted but add no tag.
            cad::ObjectPtr<cad::AttributeDefinition> a(id, cad::OpenMode::Read);
            if (a) tags += sys::fromUtf16(a->tag()) + " ";
        }
        EXPECT_EQ(tags, c.tags) << c.nom;
        // A drawing read without its entities would yield no tags either, so the count shows that
        // something was loaded.
        EXPECT_GT(entites, 0) << c.nom;
    }
}
