// Entities moved and copied into zones in the console host with the test
// plug-in; the drawings it leaves read back by python3-ezdxf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// A line on each of the layers, in model space.
std::string lignes(const std::vector<std::string>& calques)
{
    // All the lines run from (0,0) to (1,1), one on top of the other, so a single crossing window
    // takes them all and only the layer tells them apart. The layer name goes unescaped into a
    // quoted list, so it must hold no quote or backslash. The newline ends each expression, as the
    // host reads the script line by line.
    std::string s;
    for (const std::string& c : calques)
        s += "(entmake '((0 . \"LINE\") (8 . \"" + c + "\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))\n";
    return s;
}

std::string console(const std::string& script, const std::string& dxf)
{
    // The qualified name reaches the shared helper rather than this function. The tag definition
    // and the S_CHTDEF call come before the script, whose expressions rely on them.
    return wyntest::console(wyntest::kTag + "(S_CHTDEF \"C:\\\\P\\\\1234.CHT\")\n" + script, {"-o", dxf});
}

// The layers of the lines, sorted, one blank-separated text.
std::string calques(const std::string& dxf)
{
    // Duplicates are kept, so a comparison checks how many lines there are as well as their
    // layers. The sort is by character code: "$X" comes before "A$MUR", and "MUR" after "B$MUR".
    // Nothing is printed after the last name, so the text compares exactly.
    return python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(' '.join(sorted(e.dxf.layer for e in d.modelspace().query('LINE'))), end='')\n",
        sys::windowsPath(dxf));
}

// The folder is common to the suite, so each case needs a file name of its own.
std::string sortie(const char* nom) { return tavik::test::rootPath() + "/" + nom; }

}  // namespace

// Runs each case in a fresh console: four lines are drawn, the action is called, and the replies
// to its selection follow in the script. Code 102 moves, so four lines remain; 103 copies, so the
// two lines treated stay on A$MUR and MUR and two more appear on B$MUR, six in all.
TEST(ActionsZones, SelectedEntitiesMovedOrCopiedIntoTheTargetZone)
{
    struct Cas {
        int code;
        const char* cible;
        const char* traitees;
        const char* attendu;
    } cas[] = {
        // A$MUR and MUR take B's prefix; "$" layers and B's own stay.
        {102, "B", "2", "$X B$MUR B$MUR B$MUR"},
        {103, "B", "2", "$X A$MUR B$MUR B$MUR B$MUR MUR"},
        // Nothing moves into an empty zone name.
        {102, "", "0", "$X A$MUR B$MUR MUR"},
    };
    for (const Cas& c : cas) {
        const std::string dxf = sortie(("action" + std::to_string(c.code) + c.cible + ".dxf").c_str());
        // The text after the call answers the selection prompt: a crossing window from (-1,-1) to
        // (2,2), which surrounds the lines, then an empty line to end the selection.
        const std::string out = console(lignes({"A$MUR", "MUR", "$X", "B$MUR"}) + "(tag \"R\" (tstgz \"action\" " +
                                            std::to_string(c.code) + " \"" + c.cible + "\"))\n_Crossing\n-1,-1\n2,2\n\n",
                                        dxf);
        SCOPED_TRACE(std::to_string(c.code) + c.cible);
        EXPECT_EQ(tag(out, "R"), "1") << out;
        // The literal is split after \xE9 because the "e" that follows is a hexadecimal digit and
        // would be read as part of the escape.
        EXPECT_NE(out.find(std::string(c.traitees) + " Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
        EXPECT_EQ(calques(dxf), c.attendu) << out;
    }
}

// The empty line answers the selection at once. The action still returns 1 and reports a count of
// 0, so the return value alone doesn't show that anything was treated.
TEST(ActionsZones, ACancelledSelectionTreatsNothing)
{
    const std::string dxf = sortie("annule.dxf");
    const std::string out =
        console(lignes({"A$MUR"}) + "(tag \"R\" (tstgz \"action\" 102 \"B\"))\n\n", dxf);
    EXPECT_EQ(tag(out, "R"), "1") << out;
    EXPECT_NE(out.find("0 Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
    EXPECT_EQ(calques(dxf), "A$MUR");
}

TEST(ActionsZones, WholeZonesMovedTheListKept)
{
    const std::string dxf = sortie("reaffecte.dxf");
    // The target zone is given before the source. C is listed as well but not named in the call,
    // and MUR has no prefix, so both must keep their layers.
    const std::string out = console(lignes({"A$MUR", "a$TOIT", "MUR", "C$MUR"}) +
                                        "(tstgz \"ajoute\" \"A\" \"C:\\\\P\\\\1234A.DWG\" \"t\")\n"
                                        "(tstgz \"ajoute\" \"C\" \"C:\\\\P\\\\1234C.DWG\" \"t\")\n"
                                        "(tag \"R\" (tstgz \"reaffecte\" \"B\" \"A\"))\n",
                                    dxf);
    // Both of A's entities moved (its prefix without regard to case); the
    // two rows still listed.
    EXPECT_EQ(tag(out, "R"), "(\"2\" \"2\")") << out;
    EXPECT_EQ(calques(dxf), "B$MUR B$TOIT C$MUR MUR") << out;
    // Into the base drawing: the prefix dropped.
    const std::string base = sortie("reaffecte_base.dxf");
    const std::string out2 = console(lignes({"A$MUR", "MUR"}) +
                                         "(tstgz \"ajoute\" \"A\" \"C:\\\\P\\\\1234A.DWG\" \"t\")\n"
                                         "(tag \"R\" (tstgz \"reaffecte\" \"\" \"A\"))\n",
                                     base);
    // One entity moved and one row listed, against two of each in the first run.
    EXPECT_EQ(tag(out2, "R"), "(\"1\" \"1\")") << out2;
    EXPECT_EQ(calques(base), "MUR MUR") << out2;
}

TEST(ActionsZones, ThePickedEntitysZoneBecomesCurrent)
{
    // Both picks fall on the middle of a line: (10.5,0.5) on the one in the base drawing,
    // (0.5,0.5) on the one of zone A.
    const std::string dxf = sortie("courante.dxf");
    // The base drawing's line is picked first: no zone, the pick asked again.
    const std::string out =
        console("(entmake '((0 . \"LINE\") (8 . \"MUR\") (10 10.0 0.0 0.0) (11 11.0 1.0 0.0)))\n" + lignes({"A$MUR"}) +
                    "(tstgz \"ajoute\" \"A\" \"C:\\\\P\\\\1234A.DWG\" \"t\")\n(tstgz \"fixe\" \"\")\n"
                    "(tag \"R\" (tstgz \"action\" 100))\n10.5,0.5\n0.5,0.5\n(tag \"P\" (tstgz \"nomcalque\"))\n"
                    "(tag \"C\" (tstgz \"action\" 100))\n\n",
                dxf);
    EXPECT_EQ(tag(out, "R"), "1") << out;
    EXPECT_EQ(tag(out, "P"), "\"A$\"") << out;
    // A cancelled pick stops.
    EXPECT_EQ(tag(out, "C"), "0") << out;
}

TEST(ActionsZones, SzentMovesIntoTheZoneChosenInTheListAndOffersItNextTime)
{
    const std::string dxf = sortie("szent.dxf");
    // The driver's steps run while the console does and fill these by reference, so they are
    // declared before it and checked only after console() returns.
    std::vector<std::string> lignesListe;
    std::string titre, offerte;
    ui::Driver pilote;
    pilote
        .call([&] {
            // A failed ASSERT leaves only the lambda. The test goes on, and the title and list
            // checks below then fail on empty values.
            ui::Dialog* d = ui::currentModalDialog();
            ASSERT_NE(d, nullptr);
            titre = d->text();
            ui::ComboBox c(d->item(1018));
            for (int i = 0; i < c.count(); ++i) lignesListe.push_back(c.lbText(i));
        })
        .select(1018, 0)
        .close(ui::IDOK)
        .call([&] {
            ui::Dialog* d = ui::currentModalDialog();
            ASSERT_NE(d, nullptr);
            offerte = d->itemText(1018);
        })
        .close(ui::IDCANCEL);
    // C is added before B, yet the list is expected with B first, so row 0 is B. The first SZENT
    // takes the window selection; the second needs no replies because its dialog is cancelled.
    const std::string out = console(lignes({"A$MUR", "MUR"}) +
                                        "(tstgz \"ajoute\" \"C\" \"C:\\\\P\\\\1234C.DWG\" \"t\")\n"
                                        "(tstgz \"ajoute\" \"B\" \"C:\\\\P\\\\1234B.DWG\" \"t\")\n"
                                        "SZENT\n_Crossing\n-1,-1\n2,2\n\nSZENT\n",
                                    dxf);
    EXPECT_EQ(titre, "Zone de r\xE9" "affectation de ce(s) Zone(s)");
    EXPECT_EQ(lignesListe, (std::vector<std::string>{"B\xA0         : C:\\P\\1234B.DWG",
                                                     "C\xA0         : C:\\P\\1234C.DWG"}));
    EXPECT_EQ(offerte, "B\xA0         : C:\\P\\1234B.DWG");
    EXPECT_NE(out.find("\nEntit\xE9s \xE0 mettre dans la zone 'B'"), std::string::npos) << out;
    EXPECT_NE(out.find("2 Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
    // The line with no prefix moves as well as the one from A.
    EXPECT_EQ(calques(dxf), "B$MUR B$MUR") << out;
}

namespace {

// FERME is a placeholder for the closed flag, which carre() must replace before the text is sent.
const std::string kCarre =
    "(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"CLIP\") (100 . \"AcDbPolyline\") (90 . 4) (70 . "
    "FERME) (10 0.0 0.0) (10 10.0 0.0) (10 10.0 10.0) (10 0.0 10.0 )))\n";

// The square, closed (70 1), open, or almost closed (its last vertex
// 0.001 off its first, not flagged closed).
std::string carre(const char* forme)
{
    std::string s = kCarre;
    const std::string f = forme;
    s.replace(s.find("FERME"), 5, f == "ferme" ? "1" : "0");
    // The fifth vertex needs the count in group 90 raised to 5. The first ")))" closes the last
    // point, the list and the call, so the new point goes in after its first parenthesis.
    if (f == "presque") s.replace(s.find("(90 . 4)"), 8, "(90 . 5)"), s.replace(s.find(")))"), 3, ") (10 0.0 0.001)))");
    return s;
}

}  // namespace

// Code 104 replaces each cut curve by its pieces; 105 keeps the original and adds only the inner
// piece, in B. The line meets the square at (0,4.5) and (10,3.5). The arc, of radius 4 about
// (5,12), meets the top edge y = 10 where the sine is -0.5, at 210 and 330 degrees.
TEST(ActionsZones, ClippingCutsCurvesAtThePolygonAndMovesTheInnerPieces)
{
    struct Cas {
        int code;
        const char* forme;
    } cas[] = {{104, "ferme"}, {105, "ferme"}, {104, "presque"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.code) + c.forme);
        const std::string dxf = sortie(("clip" + std::to_string(c.code) + c.forme + ".dxf").c_str());
        // The zoom brings the square into view before the pick at (10,8), which lies on its right
        // edge, clear of the line's crossing at (10,3.5).
        const std::string out = console(
            carre(c.forme) +
                "(entmake '((0 . \"LINE\") (8 . \"MUR\") (10 -5.0 5.0 0.0) (11 15.0 3.0 0.0)))\n"
                "(entmake '((0 . \"ARC\") (8 . \"A$TOIT\") (10 5.0 12.0 0.0) (40 . 4.0) (50 . 3.141592653589793) (51 . 0.0)))\n"
                "(entmake '((0 . \"CIRCLE\") (8 . \"MUR\") (10 5.0 5.0 0.0) (40 . 1.0)))\n"
                "(command \"_ZOOM\" \"_E\")\n(tag \"R\" (tstgz \"action\" " +
                std::to_string(c.code) + " \"B\"))\n10,8\n",
            dxf);
        EXPECT_EQ(tag(out, "R"), "1") << out;
        // The line's pieces against shapely: split at the square's boundary,
        // each piece in B when its middle lies within.
        const std::string r = python(
            "import sys, ezdxf\n"
            "from shapely.geometry import LineString, Polygon\n"
            "from shapely.ops import split\n"
            "d = ezdxf.readfile(sys.argv[1])\n"
            "code = int(sys.argv[2])\n"
            "carre = Polygon([(0, 0), (10, 0), (10, 10), (0, 10)])\n"
            "ligne = LineString([(-5, 5), (15, 3)])\n"
            "r = lambda x: round(x, 6) + 0.0\n"
            "attendu = []\n"
            "for p in split(ligne, carre.boundary).geoms:\n"
            "    dedans = p.interpolate(0.5, normalized=True).within(carre)\n"
            "    if dedans or code == 104:\n"
            "        (a, b) = p.coords\n"
            "        attendu.append((r(a[0]), r(a[1]), r(b[0]), r(b[1]), 'B$MUR' if dedans else 'MUR'))\n"
            "if code == 105: attendu.append((-5.0, 5.0, 15.0, 3.0, 'MUR'))\n"
            "lu = [(r(e.dxf.start.x), r(e.dxf.start.y), r(e.dxf.end.x), r(e.dxf.end.y), e.dxf.layer)\n"
            "      for e in d.modelspace().query('LINE')]\n"
            "print('ok' if sorted(lu) == sorted(attendu) else 'lu %s attendu %s' % (sorted(lu), sorted(attendu)))\n"
            "print(' '.join(sorted('%s:%g-%g' % (e.dxf.layer, round(e.dxf.start_angle, 3) % 360, round(e.dxf.end_angle, 3) % 360)\n"
            "                     for e in d.modelspace().query('ARC'))))\n"
            "print(' '.join(sorted(e.dxf.layer for e in d.modelspace().query('CIRCLE'))))\n",
            sys::windowsPath(dxf), {std::to_string(c.code)});
        // The arc of A crossing the top edge twice: three pieces, the middle
        // one in B; the circle inside, not crossing: moved whole.
        EXPECT_EQ(r, c.code == 104 ? "ok\nA$TOIT:180-210 A$TOIT:330-0 B$TOIT:210-330\nB$MUR\n"
                                   : "ok\nA$TOIT:180-0 B$TOIT:210-330\nB$MUR MUR\n")
            << out;
        // The count is of source entities, the line, the arc and the circle, not of pieces, and is
        // the same for both codes.
        EXPECT_NE(out.find("3 Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
    }
}

// Here the gap between last and first vertex is the whole left side, 10 units, against 0.001 in
// the accepted case. The action returns 1 even so, and the refusal shows only in the message.
TEST(ActionsZones, AnOpenClippingPolylineIsRefused)
{
    const std::string dxf = sortie("clipouvert.dxf");
    const std::string out = console(carre("ouvert") + "(command \"_ZOOM\" \"_E\")\n(tag \"R\" (tstgz \"action\" 104 \"B\"))\n10,8\n", dxf);
    EXPECT_EQ(tag(out, "R"), "1") << out;
    EXPECT_NE(out.find("Entit\xE9 non Ferm\xE9" "e"), std::string::npos) << out;
}
