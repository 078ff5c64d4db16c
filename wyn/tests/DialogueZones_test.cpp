// The zones dialog and the command SZ, driven in the console host with the
// test plug-in; the layer states it leaves read back by python3-ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "testsupport/child.h"
#include "widgal/widgets/Ressources.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// Feeds the console host scripts of Lisp lines and commands in which SZ opens the zones dialog,
// and checks what the dialog shows and leaves behind. The steps of a ui::Driver (clicks, typed
// texts, closings) are queued before wyntest::console starts and are played while the dialogs are
// open, so they must stand in the order in which those dialogs appear. Lambdas queued with call()
// copy the live rows into the test's locals, as the list can be read only while the dialog exists.
// The checks follow once the console has returned: on those copies, on values tagged in its
// output, and on the drawing, settings or project file written.
constexpr int kListe = 1022;
// Two levels of escaping: four backslashes here are two in the Lisp text and one in the path Lisp
// reads, C:\P\1234.CHT.
const std::string kProjet = "(S_CHTDEF \"C:\\\\P\\\\1234.CHT\")\n";

// The project file SZ needs.
void projet()
{
    // ASSERT_ macros need a function returning void. A failure here leaves projet() only; the
    // calling test goes on.
    ASSERT_TRUE(sys::createDirectories("C:\\P"));
    // Rewritten at each call, so a test starts from these two variables whatever an earlier one
    // saved into the project, such as a file list.
    ASSERT_TRUE(sys::replaceFile("C:\\P\\1234.CHT", "$VARCHT;TITRE;1234\r\n$VARCHT;DWG_DXF;.DWG\r\n"));
}

std::string sortie(const char* nom) { return tavik::test::rootPath() + "/" + nom; }

// An entry of the zone list, as given.
std::string entree(const std::string& zone, const std::string& drapeaux)
{
    // The zone name is used three times: entree("A", "11I0000011") gives the file C:\P\1234A.DWG,
    // the name A and the title tA. In the flags, the first character is the active state, the
    // second the thawed state, the third the type, the next four the colour, and the eighth turns
    // to 1 for a selected row.
    return "(tstgz \"entree\" \"C:\\\\P\\\\1234" + zone + ".DWG\" \"" + zone + "\" \"" + drapeaux + "\" \"t" + zone +
           "\")\n";
}

// The open dialog's list: one line per row, its cells joined by "|".
std::vector<std::string> lignes()
{
    // With no dialog open the result is empty, which is why the tests check the number of rows
    // before they index them.
    std::vector<std::string> r;
    ui::Dialog* d = ui::currentModalDialog();
    if (!d) return r;
    ui::ListView l(d->item(kListe));
    for (int i = 0; i < l.itemCount(); ++i) {
        std::string s;
        // Empty cells still give their separator, so eleven columns always make ten bars: the two
        // blank cells between colour and title show as "|||", and an empty viewport cell leaves a
        // bar at the end.
        for (int k = 0; k < l.columnCount(); ++k) s += (k ? "|" : "") + l.itemText(i, k);
        r.push_back(s);
    }
    return r;
}

// "name off frozen locked colour" for each layer, sorted.
std::string calques(const std::string& dxf)
{
    // Only names with a "$" are kept, which drops plain layers such as MUR or 0. DXF stores an off
    // layer with a negative colour, but l.color gives it back positive, so such a layer reads
    // "A$TOIT 1 0 0 7".
    return python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(';'.join(sorted('%s %d %d %d %d' % (l.dxf.name, l.is_off(), l.is_frozen(), l.is_locked(), "
        "l.color) for l in d.layers if '$' in l.dxf.name)), end='')\n",
        sys::windowsPath(dxf));
}

}  // namespace

TEST(DialogueZones, SzWithoutAProjectShowsNoDialog)
{
    ui::Driver pilote;
    // The second newline leaves an empty line for the prompt that comes up in place of the dialog.
    const std::string out = wyntest::console(wyntest::kTag + "SZ\n\n");
    // The project drawing's opening asked instead.
    EXPECT_NE(out.find("(O)uvrir CHT"), std::string::npos) << out;
    // The driver logs the dialogs it meets; the title must be in none of its lines.
    for (const std::string& l : pilote.log()) EXPECT_EQ(l.find("GESTIONNAIRE"), std::string::npos) << l;
}

TEST(DialogueZones, StatesMarkedOnLoadAndAppliedOnValidation)
{
    projet();
    const std::string dxf = sortie("etats.dxf");
    std::vector<std::string> avant;
    std::string titre;
    // Starts at -1, since 0 is the width expected: a lambda that never ran can't pass for a hidden
    // column.
    int colonnes = 0, largeurFenetre = -1;
    ui::Driver pilote;
    // Two SZ commands share this one queue: the steps up to the first close serve the first
    // dialog, the last close serves the second.
    pilote
        .call([&] {
            ui::Dialog* d = ui::currentModalDialog();
            // Inside a lambda, a failed ASSERT_ returns from the lambda alone; the closing steps
            // still follow, and the test goes on after the console.
            ASSERT_NE(d, nullptr);
            titre = d->text();
            ui::ListView l(d->item(kListe));
            colonnes = l.columnCount();
            largeurFenetre = l.columnWidth(10);
            avant = lignes();
        })
        // B's "Geler/Lib" clicked: B alone selected, its layers frozen at OK.
        .clickCell(kListe, 1, 3)
        .close(ui::IDOK)
        // Again without a change: nothing to regenerate.
        .close(ui::IDOK);
    // The layers must exist before SZ, because the dialog compares the flags of each entry with
    // them when it loads. The command record is started anew before each SZ, so C and C2 each
    // cover a single run.
    const std::string out = wyntest::console(
        wyntest::kTag + kProjet + "_-LAYER _N A$MUR,A$TOIT,B$MUR,B$TOIT,MUR _OFF A$TOIT\n\n" +
            entree("A", "11I0000011") + entree("B", "11I0000011") +
            "(tstgz \"commandes\" 1)\nSZ\n(tag \"Z\" (tstgz \"zones\"))\n(tag \"C\" (tstgz \"commandes\"))\n"
            "(tstgz \"commandes\" 1)\nSZ\n(tag \"C2\" (tstgz \"commandes\"))\n",
        {"-o", dxf});
    // Freezing B's layers calls for a REGEN after SZ. The second run is validated without a change
    // and must leave SZ alone in the record.
    EXPECT_EQ(tag(out, "C"), "(\"-\" \"SZ\" \"REGEN\")") << out;
    EXPECT_EQ(tag(out, "C2"), "(\"-\" \"SZ\")") << out;
    EXPECT_EQ(titre, "GESTIONNAIRE  de  ZONES");
    // Model space: the viewport column is there, empty and 0 wide.
    EXPECT_EQ(colonnes, 11);
    EXPECT_EQ(largeurFenetre, 0);
    // A layer of A switched off outside the dialog: its "Actif" cell marked.
    ASSERT_EQ(avant.size(), 2u) << out;
    // The entry says active while A$TOIT is off, so the value stays 1 and \x03 is appended as the
    // mark of a difference found on loading. Cells changed in the dialog carry \x02 instead.
    EXPECT_EQ(avant[0], "C:\\P\\1234A.DWG|A|1\x03|1|1|I|0000|||tA|") << out;
    EXPECT_EQ(avant[1], "C:\\P\\1234B.DWG|B|1|1|1|I|0000|||tB|") << out;
    // The entries rebuilt from the rows: B frozen and selected.
    EXPECT_EQ(tag(out, "Z"), "(\"C:\\\\P\\\\1234A.DWG|A|11I0000011|tA|\" \"C:\\\\P\\\\1234B.DWG|B|10I0000111|tB|\")")
        << out;
    // Validation touches the selected zone only: both layers of B are frozen, while A$TOIT stays
    // off and is not switched back on to suit its entry.
    EXPECT_EQ(calques(dxf), "A$MUR 0 0 0 7;A$TOIT 1 0 0 7;B$MUR 0 1 0 7;B$TOIT 0 1 0 7") << out;
}

TEST(DialogueZones, OneClickChangesEverySelectedRowAndKeepsTheSelection)
{
    projet();
    const std::string dxf = sortie("cinq.dxf");
    std::vector<std::string> apres;
    int choisies = 0;
    // The first click gives the list the focus and selects one row; without it Ctrl+A would not
    // reach the list.
    ui::Driver pilote;
    // Ctrl+A once the list has the focus.
    pilote.clickCell(kListe, 0, 0)
        .key('A', ui::kCtrl)
        // The third row's "Actif" (on): the five rows switched off.
        .clickCell(kListe, 2, 2)
        .call([&] {
            ui::Dialog* d = ui::currentModalDialog();
            ASSERT_NE(d, nullptr);
            // Read after the click on the "Actif" cell, to show that a click in a state cell of a
            // selected row doesn't reduce the selection to that row.
            choisies = ui::ListView(d->item(kListe)).selectedCount();
            apres = lignes();
        })
        .close(ui::IDOK);
    std::string script = wyntest::kTag + kProjet + "_-LAYER _N A$X,B$X,C$X,D$X,E$X\n\n";
    for (const char* z : {"A", "B", "C", "D", "E"}) script += entree(z, "11I0000011");
    const std::string out = wyntest::console(script + "SZ\n", {"-o", dxf});
    EXPECT_EQ(choisies, 5) << out;
    ASSERT_EQ(apres.size(), 5u) << out;
    // The file cell takes 14 characters, the one-letter name 1, and each has a bar after it, so
    // the "Actif" cell starts at 17: C:\P\1234A.DWG|A|0. The \x02 marks the change made in the
    // dialog.
    for (const std::string& l : apres) EXPECT_EQ(l.substr(17, 3), "0\x02|") << l;
    EXPECT_EQ(calques(dxf), "A$X 1 0 0 7;B$X 1 0 0 7;C$X 1 0 0 7;D$X 1 0 0 7;E$X 1 0 0 7") << out;
}

TEST(DialogueZones, TypeColourAndLockCellsAndTheirLayers)
{
    projet();
    const std::string dxf = sortie("types.dxf");
    std::vector<std::string> apres;
    ui::Driver pilote;
    // Selected by Ctrl clicks.
    pilote.clickCell(kListe, 0, 0)
        .clickCell(kListe, 1, 0, ui::kCtrl)
        .clickCell(kListe, 2, 0, ui::kCtrl)
        // Type: I and L rows toggle, the C row stays.
        .clickCell(kListe, 0, 5)
        // Colour: the colour dialog answered 5 for the selected rows.
        .clickCell(kListe, 1, 6)
        .type(1001, "5")
        .close(ui::IDOK)
        .call([&] { apres = lignes(); })
        .close(ui::IDOK);
    const std::string out = wyntest::console(wyntest::kTag + kProjet + "_-LAYER _N A$X,B$X,C$X\n\n" +
                                                 entree("A", "11I0000011") + entree("B", "11L0000011") +
                                                 entree("C", "11C0000011") +
                                                 "SZ\n(tag \"Z\" (tstgz \"zones\"))\n",
                                             {"-o", dxf});
    ASSERT_EQ(apres.size(), 3u) << out;
    EXPECT_EQ(apres[0], "C:\\P\\1234A.DWG|A|1|1|1|Lecture\x02|0005\x02|||tA|") << out;
    EXPECT_EQ(apres[1], "C:\\P\\1234B.DWG|B|1|1|1|Lecture\x02|0005\x02|||tB|") << out;
    EXPECT_EQ(apres[2], "C:\\P\\1234C.DWG|C|1|1|1|C|0005\x02|||tC|") << out;
    // Stored again, the spelt-out type is back to its letter L, the colour 0005 fills the four
    // characters after it, and the eighth character says that the three rows were selected.
    EXPECT_EQ(tag(out, "Z"), "(\"C:\\\\P\\\\1234A.DWG|A|11L0005111|tA|\" \"C:\\\\P\\\\1234B.DWG|B|11L0005111|tB|\" "
                             "\"C:\\\\P\\\\1234C.DWG|C|11C0005111|tC|\")")
        << out;
    // Colour 5 given to the layers of the three zones.
    EXPECT_EQ(calques(dxf), "A$X 0 0 0 5;B$X 0 0 0 5;C$X 0 0 0 5") << out;
}

TEST(DialogueZones, RowMenuNamesTheZoneAndClosesWithTheActionCode)
{
    projet();
    const std::string dxf = sortie("menu.dxf");
    ui::Driver pilote;
    // On the read-only row: the current-zone item greyed.
    pilote.rightClickCell(kListe, 1, 1)
        .menu(0)
        // On A: entities picked into A (code 102), then the dialog again.
        .rightClickCell(kListe, 0, 1)
        .menu(40031)
        .close(ui::IDCANCEL);
    // The lines after SZ answer the selection prompt of the chosen action: a crossing window from
    // -1,-1 to 2,2 takes the line drawn from 0,0 to 1,1, and the blank line ends the selection.
    const std::string out = wyntest::console(
        wyntest::kTag + kProjet + "(entmake '((0 . \"LINE\") (8 . \"MUR\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))\n" +
            entree("A", "11I0000011") + entree("B", "11L0000011") + "SZ\n_Crossing\n-1,-1\n2,2\n\n",
        {"-o", dxf});
    // The menus are indexed below, so both must have been shown before anything else is checked.
    ASSERT_GE(pilote.menus().size(), 2u) << out;
    const std::string& m = pilote.menus()[0].items;
    // The item names the zone of the clicked row. \xE9 is the single-byte form of an accented e,
    // and the bracketed word after the text is how the recorded menu shows a greyed item.
    EXPECT_NE(m.find("1034 Se placer en Zone Courante 'B' [gris\xE9]"), std::string::npos) << m;
    EXPECT_NE(m.find("Copier ENTITE(S) \xE0 Clipper par polygone dans cette zone 'B'"), std::string::npos) << m;
    EXPECT_EQ(pilote.menus()[0].chosen, 0);
    EXPECT_EQ(pilote.menus()[1].chosen, 40031);
    EXPECT_NE(out.find("\nEntit\xE9s \xE0 mettre dans la zone 'A'"), std::string::npos) << out;
    // The literal is split after \xE9 because the next letter, e, is a hexadecimal digit and would
    // be read as part of the escape.
    EXPECT_NE(out.find("1 Entit\xE9s trait\xE9" "es"), std::string::npos) << out;
    // The dialog shown twice: before and after the action.
    int vus = 0;
    // rfind with position 0 tests for a prefix, and the comparison adds 1 or 0 to the count. The
    // arrow in the prefix picks the log lines that give a dialog's result, so each showing counts
    // once.
    for (const std::string& l : pilote.log()) vus += l.rfind("dialogue \"GESTIONNAIRE  de  ZONES\" ->", 0) == 0;
    EXPECT_EQ(vus, 2) << out;
}

TEST(DialogueZones, NewZonesTakeTheirFilesFromTheTypedNames)
{
    projet();
    std::vector<std::string> apres;
    ui::Driver pilote;
    // The names dialog comes first, then one title dialog for each accepted name. Plan,A goes to
    // AB, Plan,B to PLAN and Plan,C to EXT.DXF; the refused X asks for no title, so no answer is
    // queued for it.
    pilote.click(1023)
        // A blank is refused, the names asked again.
        .type(1017, "A B")
        .close(ui::IDOK)
        .type(1017, "AB,\\PLAN,EXT.DXF,X")
        .close(ui::IDOK)
        // AB's title without a comma, then with the default's DOROVEVOR:
        // asked again each time.
        .type(1017, "sans virgule")
        .close(ui::IDOK)
        .type(1017, "1234,DOROVEVOR")
        .close(ui::IDOK)
        .type(1017, "Plan,A")
        .close(ui::IDOK)
        .type(1017, "Plan,B")
        .close(ui::IDOK)
        .type(1017, "Plan,C")
        .close(ui::IDOK)
        .call([&] { apres = lignes(); })
        .close(ui::IDOK);
    // AB made beside the listed A; X refused beside the listed XY.
    const std::string out = wyntest::console(wyntest::kTag + kProjet + entree("A", "11I0000011") +
                                             entree("XY", "11I0000011") + "SZ\n");
    // Worked out here because the title's tail carries the current day; the century is written
    // literally in the format.
    const std::string date = python("import time\nprint(time.strftime('%d/%m/20%y'), end='')\n", "C:\\");
    const std::string poste = DOS::ComputerName();
    // The program adds this tail to the two typed fields: Plan,A becomes Plan,A,E:1234,D: with the
    // day, then N: with the computer's name.
    const std::string fin = ",E:1234,D:" + date + ",N:" + poste;
    ASSERT_EQ(apres.size(), 5u) << out;
    // A plain name is put after the project's number, AB giving 1234AB.DWG. New rows show A and L
    // in the first two state cells, where loaded ones show digits.
    EXPECT_EQ(apres[2], "C:\\P\\1234AB.DWG|AB|A|L|1|C|0000|||Plan,A" + fin + "|") << out;
    // A leading backslash drops the project's number from the file name: PLAN.DWG, not
    // 1234PLAN.DWG.
    EXPECT_EQ(apres[3], "C:\\P\\PLAN.DWG|PLAN|A|L|1|C|0000|||Plan,B" + fin + "|") << out;
    // A name typed with an extension keeps it for the file, in place of the project's .DWG, and
    // here the zone is called DXF after it.
    EXPECT_EQ(apres[4], "C:\\P\\1234EXT.DXF|DXF|A|L|1|C|0000|||Plan,C" + fin + "|") << out;
    EXPECT_NE(out.find("Les caract\xE8res ' ' ne sont pas autoris\xE9s"), std::string::npos) << out;
    // The order of the names counts: AB is accepted although A is listed, but X is refused because
    // the listed XY begins with it.
    EXPECT_NE(out.find("Zone  :'X' D\xE9ja utilis\xE9" "e "), std::string::npos) << out;
}

TEST(DialogueZones, ARowEditedKeepsItsTitleTailAndRenamesItsLayers)
{
    projet();
    const std::string dxf = sortie("edition.dxf");
    std::vector<std::string> apres;
    ui::Driver pilote;
    // The refused name closes the edit dialog without changing the row, which is why the row is
    // double-clicked again before c is typed.
    pilote
        .doubleClickCell(kListe, 0, 0)
        // B is taken: refused, A kept.
        .type(1035, "b")
        .close(ui::IDOK)
        .doubleClickCell(kListe, 0, 0)
        .type(1035, "c")
        .type(1034, "Nouveau,titre")
        .close(ui::IDOK)
        .call([&] { apres = lignes(); })
        .close(ui::IDOK);
    // The line drawn on A$MUR makes that layer one in use, so the renaming is tried on a layer
    // that holds an entity.
    const std::string out = wyntest::console(
        wyntest::kTag + kProjet + "_-LAYER _N A$MUR,B$MUR\n\n" + "(entmake '((0 . \"LINE\") (8 . \"A$MUR\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))\n" +
            "(tstgz \"entree\" \"C:\\\\P\\\\1234A.DWG\" \"A\" \"11C0000011\" \"Vieux,titre,E:1234,D:01/01/2020,N:P\")\n" +
            entree("B", "11I0000011") + "SZ\n",
        {"-o", dxf});
    // Typed in lower case and still refused: names are compared without regard to case.
    EXPECT_NE(out.find("Le Nom de zone :'b' est d\xE9ja utilis\xE9 ; Changement Impossible "), std::string::npos) << out;
    ASSERT_EQ(apres.size(), 2u) << out;
    // Three things are kept apart: the name changes and is put in upper case, the file stays
    // 1234A.DWG, and only the first two title fields are replaced, so E:, D: and N: stay as they
    // were.
    EXPECT_EQ(apres[0], "C:\\P\\1234A.DWG|C|1|1|1|C|0000|||Nouveau,titre,E:1234,D:01/01/2020,N:P|") << out;
    // A$MUR is gone and C$MUR stands in its place, which shows a renaming and not a copy; zone B's
    // layer is untouched.
    EXPECT_EQ(calques(dxf), "B$MUR 0 0 0 7;C$MUR 0 0 0 7") << out;
}

TEST(DialogueZones, PlacementKeptAndAnOffScreenOneIgnored)
{
    projet();
    ui::Rect revu{}, horsEcran{};
    const ui::Rect voulu{40, 30, 1040, 680};
    {
        // The block ends this driver before the next one is made. The first dialog is moved and
        // cancelled, the second, opened by the second SZ, is only measured: the placement is kept
        // even without OK.
        ui::Driver pilote;
        pilote.call([&] { ui::currentModalDialog()->move(voulu); }).close(ui::IDCANCEL);
        pilote.call([&] { revu = ui::currentModalDialog()->screenRect(); }).close(ui::IDCANCEL);
        wyntest::console(wyntest::kTag + kProjet + entree("A", "11I0000011") + "SZ\nSZ\n");
    }
    char t[200] = "";
    ASSERT_GT(gets_ini("WYNARX", "GestionZone", "B", "POSITION", t, sizeof t), 10);
    // The last four numbers are the left, top, right and bottom given to move(): 40,30,1040,680.
    EXPECT_EQ(std::string(t), "0,1,-1,-1,-1,-1,40,30,1040,680");
    EXPECT_EQ(revu.left, voulu.left);
    EXPECT_EQ(revu.top, voulu.top);
    EXPECT_EQ(revu.right, voulu.right);
    EXPECT_EQ(revu.bottom, voulu.bottom);
    // Off the virtual screen: the default place.
    ASSERT_EQ(sets_ini("WYNARX", "GestionZone", "B", "POSITION", "0,1,-1,-1,-1,-1,-30000,30,-29000,680"), 0);
    {
        ui::Driver pilote;
        pilote.call([&] { horsEcran = ui::currentModalDialog()->screenRect(); }).close(ui::IDCANCEL);
        wyntest::console(wyntest::kTag + kProjet + entree("A", "11I0000011") + "SZ\n");
    }
    // A stored left of -30000 that was obeyed would fail here, while the default place may differ
    // from one screen to another; hence a loose bound and not an exact position.
    EXPECT_GT(horsEcran.left, -1000);
}

TEST(DialogueZones, AlternateColoursFormatChangesAndDroppedFiles)
{
    projet();
    // Three colours for four zones, so that the fourth row shows what happens when the list runs
    // out.
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "COULEUR_ZONE", "12,34,56"), 0);
    // A minimal DXF: one ENTITIES section with a line on layer MUR from 0,0 to 1,1. It must exist
    // before the drop is played.
    ASSERT_TRUE(sys::replaceFile("C:\\P\\DEPOSE.DXF", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nMUR\n10\n0\n20\n0\n11\n1\n21\n"
                                                     "1\n0\nENDSEC\n0\nEOF\n"));
    std::vector<std::string> couleurs, formats;
    ui::Driver pilote;
    pilote.clickCell(kListe, 0, 0)
        .key('A', ui::kCtrl)
        .click(1204)
        .call([&] {
            // The colour cell follows the type cell, so the text after "|I|" is cut to 5
            // characters: four digits and the \x02 mark.
            for (const std::string& l : lignes()) couleurs.push_back(l.substr(l.find("|I|") + 3, 5));
        })
        .click(1148)
        .call([&] {
            for (const std::string& l : lignes()) formats.push_back(l.substr(0, l.find('|')));
        })
        .dropFiles(kListe, {"C:\\P\\DEPOSE.DXF"})
        .call([&] {
            // Added to the same vector as the four names read before the drop, so the final size
            // covers both readings.
            for (const std::string& l : lignes()) formats.push_back(l.substr(0, l.find('|')));
        })
        .close(ui::IDCANCEL);
    std::string script = wyntest::kTag + kProjet;
    // B starts as .DWG and the others as .DXF, so the format button has to change three rows and
    // leave one as it is.
    for (const char* z : {"A", "B", "C", "D"})
        script += "(tstgz \"entree\" \"C:\\\\P\\\\1234" + std::string(z) + (z[0] == 'B' ? ".DWG" : ".DXF") + "\" \"" +
                  z + "\" \"11I0000011\" \"t\")\n";
    const std::string out = wyntest::console(script + "SZ\n");
    // Done before the checks, because a failing ASSERT_ leaves the test at once and would skip it.
    sets_ini("TAVIK", "GENERAL", "L", "COULEUR_ZONE", nullptr);
    // The setting's colours in turn, again from the first after the last.
    EXPECT_EQ(couleurs, (std::vector<std::string>{"0012\x02", "0034\x02", "0056\x02", "0012\x02"})) << out;
    // Guards the iterator range below, which must not run past the end of the vector.
    ASSERT_GE(formats.size(), 4u) << out;
    EXPECT_EQ(std::vector<std::string>(formats.begin(), formats.begin() + 4),
              (std::vector<std::string>{"C:\\P\\1234A.DWG", "C:\\P\\1234B.DWG", "C:\\P\\1234C.DWG", "C:\\P\\1234D.DWG"}))
        << out;
    // The dropped file loaded as a zone: a row more.
    EXPECT_EQ(formats.size(), 9u) << out;
}

// The rows as drawn: icons in the state cells (their pictures by state),
// the colour swatch, a magenta X on what differs, the current zone's name
// magenta on green, the type spelt out.
TEST(DialogueZones, RowsDrawnWithIconsSwatchesAndMarks)
{
    projet();
    std::vector<std::string> croix, images, textes;
    std::string imageA3, imageB3, imageA2, imageB2, fondZoneA, fondCouleurB;
    ui::Driver pilote;
    // A made the current zone by a double click on its name.
    pilote.doubleClickCell(kListe, 0, 1)
        .call([&] {
            ui::Dialog* d = ui::currentModalDialog();
            ASSERT_NE(d, nullptr);
            ui::ListView l(d->item(kListe));
            // Nothing selected: the cells white, the current zone's green.
            l.setItemState(-1, 0, ui::LVIS_SELECTED);
            l.invalidate();
            ui::paintPending();
            // Turns a drawing operation into "row:column" by hit-testing the middle of its
            // rectangle; a shape spread over several cells counts for the one under its middle.
            auto cellule = [&](const ui::Rect& r) {
                ui::LvHitTestInfo h;
                h.pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                const int i = l.subItemHitTest(h);
                return std::to_string(i) + ":" + std::to_string(h.iSubItem);
            };
            for (const ui::Canvas::Op& op : ui::canvasOf(l.hwnd()).ops()) {
                const std::string c = cellule(op.rect);
                // Colour and text are both tested, so an X written in another colour is not taken
                // for a difference mark.
                if (op.kind == ui::Canvas::Kind::Text && op.text == "X" && op.color == ui::rgb(255, 0, 255))
                    croix.push_back(c);
                if (op.kind == ui::Canvas::Kind::Image) {
                    images.push_back(c);
                    // The text of an image operation identifies its picture, so two cells can be
                    // compared without knowing which icon either of them holds.
                    if (c == "0:3") imageA3 = op.text;
                    if (c == "1:3") imageB3 = op.text;
                    if (c == "0:2") imageA2 = op.text;
                    if (c == "1:2") imageB2 = op.text;
                }
                if (op.kind == ui::Canvas::Kind::Text && op.text != "X") textes.push_back(c + op.text);
                if (op.kind == ui::Canvas::Kind::Fill && c == "0:1") fondZoneA = std::to_string(op.color);
                // Fills 4 or less wide are passed over, so that a narrow one can't replace the
                // swatch's colour; among the wider ones the last drawn counts.
                if (op.kind == ui::Canvas::Kind::Fill && c == "1:6" && op.rect.right - op.rect.left > 4)
                    fondCouleurB = std::to_string(op.color);
            }
        })
        .close(ui::IDCANCEL);
    const std::string out = wyntest::console(
        wyntest::kTag + kProjet + "_-LAYER _N A$MUR,A$TOIT,B$MUR _OFF A$TOIT\n\n" + entree("A", "11I0000011") +
            entree("B", "10L0001011") + "SZ\n");
    // A is said to be active but A$TOIT is off, giving 0:2. B is said to be frozen with colour 1,
    // while B$MUR is thawed with colour 7, giving 1:3 and 1:6. An extra mark or another drawing
    // order fails too.
    EXPECT_EQ(croix, (std::vector<std::string>{"0:2", "1:3", "1:6"})) << out;
    EXPECT_EQ(images, (std::vector<std::string>{"0:2", "0:3", "0:4", "1:2", "1:3", "1:4"})) << out;
    // Both active; A thawed, B frozen: other pictures.
    EXPECT_EQ(imageA2, imageB2);
    EXPECT_NE(imageA3, imageB3);
    EXPECT_FALSE(imageA3.empty());
    EXPECT_EQ(fondZoneA, std::to_string(ui::rgb(0, 255, 0))) << out;
    // B's flags hold colour 0001, and colour index 1 is pure red.
    EXPECT_EQ(fondCouleurB, std::to_string(ui::rgb(255, 0, 0))) << out;
    // Texts after a blank, cut to their cells.
    auto montre = [&](const std::string& debut) {
        // A prefix test, because a narrow cell cuts its text: "1:5 Lectur" is cell 1:5, the
        // leading blank and as much of the word as is sure to fit.
        return std::any_of(textes.begin(), textes.end(), [&](const std::string& t) { return t.rfind(debut, 0) == 0; });
    };
    EXPECT_TRUE(montre("1:5 Lectur")) << out;
    EXPECT_TRUE(montre("0:5 Intera")) << out;
    EXPECT_TRUE(montre("1:1 B")) << out;
}

// The project moved: the zone files shown and kept under its new folder.
TEST(DialogueZones, ZoneFilesFollowAMovedProject)
{
    projet();
    ASSERT_TRUE(sys::createDirectories("C:\\Q"));
    // The same project number in another folder, so that only the folder part of the zone files
    // has to change.
    ASSERT_TRUE(sys::replaceFile("C:\\Q\\1234.CHT", "$VARCHT;TITRE;1234\r\n$VARCHT;DWG_DXF;.DWG\r\n"));
    std::vector<std::string> avant, apres;
    ui::Driver pilote;
    // One queue for two SZ commands: the first dialog is read under C:\P, the second after the
    // project has been opened from C:\Q.
    pilote.call([&] { avant = lignes(); }).close(ui::IDCANCEL).call([&] { apres = lignes(); }).close(ui::IDCANCEL);
    const std::string out = wyntest::console(wyntest::kTag + kProjet + entree("A", "11I0000011") + "SZ\n" +
                                             "(S_CHTDEF \"C:\\\\Q\\\\1234.CHT\")\nSZ\n(tag \"Z\" (tstgz \"zones\"))\n");
    ASSERT_EQ(avant.size(), 1u) << out;
    ASSERT_EQ(apres.size(), 1u) << out;
    EXPECT_EQ(avant[0].substr(0, 15), "C:\\P\\1234A.DWG|") << out;
    EXPECT_EQ(apres[0].substr(0, 15), "C:\\Q\\1234A.DWG|") << out;
    // The stored entry has the new folder although both dialogs were cancelled. It has no bar at
    // its end, unlike the entries rebuilt from the rows by OK.
    EXPECT_EQ(tag(out, "Z"), "(\"C:\\\\Q\\\\1234A.DWG|A|11I0000011|tA\")") << out;
}

// In paper space: the viewport column shown, each zone's "$_VIEW" layer
// made, and a click on the column freezing the zone in the viewport.
TEST(DialogueZones, PaperSpaceShowsTheViewportColumn)
{
    projet();
    const std::string papier = tavik::test::rootPath() + "/papier.dxf", dxf = sortie("papier_sortie.dxf");
    // The drawing is built with ezdxf because it needs a paper-space viewport; TILEMODE 0 makes it
    // open in the layout.
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "for n in ('A$MUR', 'B$MUR'): d.layers.add(n)\n"
           "d.modelspace().add_line((0, 0), (10, 10), dxfattribs={'layer': 'A$MUR'})\n"
           "l = d.layouts.get('Layout1')\n"
           "l.add_viewport(center=(100, 100), size=(80, 60), view_center_point=(5, 5), view_height=20)\n"
           "d.header['$TILEMODE'] = 0\n"
           "d.saveas(sys.argv[1])\n",
           sys::windowsPath(papier));
    int colonnes = 0, largeur = -1;
    std::vector<std::string> avant;
    ui::Driver pilote;
    pilote
        .call([&] {
            ui::ListView l(ui::currentModalDialog()->item(kListe));
            colonnes = l.columnCount();
            largeur = l.columnWidth(10);
            avant = lignes();
        })
        .clickCell(kListe, 0, 10)
        .close(ui::IDOK);
    // CVPORT 2 makes the layout's viewport current before SZ. T and V are tagged first, so a
    // failure shows whether the drawing or the dialog is at fault.
    const std::string out = wyntest::console(wyntest::kTag + kProjet + entree("A", "11I0000011") +
                                                 entree("B", "11I0000011") +
                                                 "(setvar \"CVPORT\" 2)\n(tag \"T\" (getvar \"TILEMODE\"))\n"
                                                 "(tag \"V\" (getvar \"CVPORT\"))\nSZ\n",
                                             {"-i", papier, "-o", dxf});
    EXPECT_EQ(tag(out, "T"), "0") << out;
    EXPECT_EQ(tag(out, "V"), "2") << out;
    EXPECT_EQ(colonnes, 11) << out;
    EXPECT_GT(largeur, 0) << out;
    ASSERT_EQ(avant.size(), 2u) << out;
    // Both thawed in the viewport at first.
    EXPECT_EQ(avant[0].substr(avant[0].rfind('|')), "|1") << out;
    // The viewport with id 1 is the sheet itself and is left out. Only A was clicked, so A's two
    // layers are frozen in the viewport, while B merely gets its "$_VIEW" layer.
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(sorted(l.dxf.name for l in d.layers if l.dxf.name.endswith('$_VIEW')))\n"
                     "v = [e for e in d.layouts.get('Layout1') if e.dxftype() == 'VIEWPORT' and e.dxf.id != 1]\n"
                     "print(sorted(set(n for e in v for n in e.frozen_layers)))\n",
                     sys::windowsPath(dxf)),
              "['A$_VIEW', 'B$_VIEW']\n['A$MUR', 'A$_VIEW']\n")
        << out;
}

// "Sauver la LISTE": the zone files saved as a named file list of the
// project, through the project's variable dialog.
TEST(DialogueZones, ZoneFilesSavedAsAFileListOfTheProject)
{
    projet();
    ui::Driver pilote;
    // The first three steps after the button act on the variable dialog, which its OK closes; the
    // Cancel then ends the zones dialog, and the list is saved all the same.
    pilote.click(1032).type(IDC_MV_NOM, "ZONES1").click(IDC_MV_SAUVE).close(ui::IDOK).close(ui::IDCANCEL);
    // B is entered before A, yet the saved list is expected with 1234A.DWG first: the files are
    // put in order.
    const std::string out =
        wyntest::console(wyntest::kTag + kProjet + entree("B", "11I0000011") + entree("A", "11I0000011") + "SZ\n");
    std::string cht;
    ASSERT_TRUE(sys::readFile("C:\\P\\1234.CHT", cht));
    const size_t p = cht.find("$L_FICH;ZONES1;");
    ASSERT_NE(p, std::string::npos) << cht << out;
    // Cuts out the one line of the variable; were it the last line without a newline, the length
    // would run to the end of the text.
    const std::string ligneListe = cht.substr(p, cht.find('\n', p) - p);
    EXPECT_NE(ligneListe.find("D=C:\\P\\;F=1234A.DWG;F=1234B.DWG"), std::string::npos) << ligneListe;
}
