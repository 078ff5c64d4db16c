// The calibration dialog in the console host with the test plug-in, driven
// by ui::Driver: its lists and their sort keys, the check boxes, Ctrl
// clicks and Ctrl+A, the right click, the pending action without a sheet,
// the sort order kept by the saved file, the sheets erased with the
// points kept, the entry points of the DMPC dialog.
#include <charconv>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Window.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;
using M = CCalPlani::CMesure;
using F = CCalPlani::CFeuille;

// The dialog is found again by this title at each lookup. No test keeps its handle.
const char* const kTitre = "Calage Plani 2d (Helmerth,2 Echelles,Affine)";

// A sheet's .CAL file: HELMERT at the scale, the measures (number, kind,
// x, y, X, Y) of an exact similarity with a small noise on some.
void fichier(const std::string& chemin, int echelle, const std::vector<std::vector<double>>& mesures)
{
    // A local calculator is enough, because its only lasting product is the file that EcritCal
    // leaves at m_Chemin. The tests load that file later through the console. The sheet's type is
    // not set here, so it stays as the constructor leaves it.
    CCalPlani cal;
    cal.m_Feuilles.push_back(std::make_unique<F>());
    F* f = cal.m_Feuilles.back().get();
    f->m_Chemin = chemin;
    f->m_Echelle = echelle;
    f->m_Tolerance = 0.4;
    // Each row must hold six values: p[0] and p[1] are doubles cut back to integers for the number
    // and the kind, then come x, y, X, Y. The weight is not in the row and is 1 for all of them.
    for (const auto& p : mesures) {
        auto m = std::make_unique<M>();
        m->m_Numero = static_cast<int>(p[0]);
        m->m_Genre = static_cast<std::int8_t>(p[1]);
        m->x = p[2], m->y = p[3], m->X = p[4], m->Y = p[5], m->m_Poids = 1;
        f->m_Mesures.push_back(std::move(m));
    }
    // The computation has to come before the writing, so that the coefficients in the report
    // belong to these measures.
    cal.CalculeFeuille(f, 0);
    // An ASSERT_ macro can only stand in a function returning void, and it leaves this function
    // alone: after a failure here the caller goes on with its next line.
    ASSERT_EQ(cal.EcritCal(f), 1);
}

// X = 650000 + 2x - 0.5y, Y = 6860000 + 0.5x + 2y (a similarity), with
// centimetre noises.
std::vector<std::vector<double>> mesures(const std::vector<int>& numeros)
{
    // The rows keep the order of the numbers given, which becomes the order of the file. For {3,
    // 1, ...}, number 1 has i = 1, so x = 13 and y = 8, which gives X = 650000 + 26 - 4 - 0.02 =
    // 650021.98 and Y = 6860000 + 6.5 + 16 + 0.01 = 6860022.51.
    std::vector<std::vector<double>> r;
    const double bruit[] = {0.01, -0.02, 0.015, 0.0, -0.01, 0.02, -0.005};
    for (size_t i = 0; i < numeros.size(); ++i) {
        // The squares modulo 11 give 0, 1, 4, 9, 5 for the first five points, so y goes 1, 8, 29,
        // 64, 36 while x grows by 10. The points are therefore not on one line. Y takes its noise
        // three places further in the table than X, so the two are not disturbed alike.
        const double x = 10.0 * static_cast<double>(i) + 3, y = 7.0 * static_cast<double>(i * i % 11) + 1;
        r.push_back({double(numeros[i]), 1, x, y, 650000 + 2 * x - 0.5 * y + bruit[i % 7],
                     6860000 + 0.5 * x + 2 * y - bruit[(i + 3) % 7]});
    }
    return r;
}

ui::Hwnd fenetre() { return sys::findWindow("", kTitre); }

// The rows of a list of the dialog, a column's cells.
std::vector<std::string> colonne(int liste, int k)
{
    // Rows are read from the live control from top to bottom, so the result shows the order on
    // screen, sorting included.
    std::vector<std::string> r;
    ui::ListView l(ui::findItem(fenetre(), liste));
    for (int i = 0; i < l.itemCount(); ++i) r.push_back(l.itemText(i, k));
    return r;
}

std::string champ(int id) { return ui::Window(ui::findItem(fenetre(), id)).text(); }

std::vector<std::string> lignes(const std::string& out, const std::string& debut)
{
    // A line counts only when a line feed stands before it, so the very first line of the output
    // is not found. The match is a plain prefix, which is why callers end it with a blank or a
    // flag. For a last line without a line feed, the length computed from npos is huge and substr
    // cuts it at the end of the text.
    std::vector<std::string> r;
    for (size_t p = out.find("\n" + debut); p != std::string::npos; p = out.find("\n" + debut, p + 1))
        r.push_back(out.substr(p + 1, out.find('\n', p + 1) - p - 1));
    return r;
}

// Four backslashes here are two in the Lisp text, which Lisp reads as one. The order of loading
// gives the sheets their places: F1 is sheet 0 and F2 is sheet 1 in the lines of (tstcal "etat").
const std::string kCharge =
    "(tstcal \"charge\" \"C:\\\\CAL\\\\F1.CAL\")\n(tstcal \"charge\" \"C:\\\\CAL\\\\F2.CAL\")\n";

// Both files are written again before each test, because some tests save over F1.CAL. F1 has five
// measures and F2 four, with no number in common, so a list of both must show nine different
// numbers.
struct Dialogue : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\CAL"));
        fichier("C:\\CAL\\F1.CAL", 1000, mesures({3, 1, 12, 7, 5}));
        fichier("C:\\CAL\\F2.CAL", 500, mesures({2, 9, 4, 6}));
    }
};

}  // namespace

TEST_F(Dialogue, ListsSortedByTheirKeys)
{
    // The steps given to the driver run later, when the script reaches (tstcal "pilote") inside
    // the console call. They fill these variables by reference, so the values can be checked only
    // after that call returns.
    std::vector<std::string> noms, echelles, numeros, numerosDesc, etat, noms2;
    ui::Driver d;
    d.call([&] {
         ASSERT_TRUE(fenetre());
         noms = colonne(IDC_CAL_FEUILLES, 5);
         etat = {champ(IDC_CAL_ETAT)};
     })
        .clickHeader(IDC_CAL_FEUILLES, 2)  // "Ech.": F2 (500) first
        .call([&] { echelles = colonne(IDC_CAL_FEUILLES, 2); })
        .clickCell(IDC_CAL_FEUILLES, 0, 1)
        .key('A', ui::kCtrl)  // both sheets' measures listed
        .clickHeader(IDC_CAL_MESURES, 2)  // "No Pt"
        .call([&] { numeros = colonne(IDC_CAL_MESURES, 2); })
        .clickHeader(IDC_CAL_MESURES, 2)
        .call([&] { numerosDesc = colonne(IDC_CAL_MESURES, 2); });
    const std::string out = wyntest::console(kCharge + "SCAL\n(tstcal \"pilote\")\n(tstcal \"etat\")\n");
    // Read before any header is clicked, so this is the order of loading.
    EXPECT_EQ(noms, (std::vector<std::string>{"F1", "F2"})) << out;
    // As text, "1000" would come before "500", so this order shows that the column is compared by
    // value.
    EXPECT_EQ(echelles, (std::vector<std::string>{"500", "1000"})) << out;
    // Again the comparison is by value: as text, 12 would stand between 1 and 2. The list mixes
    // the measures of both sheets.
    EXPECT_EQ(numeros, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "9", "12"})) << out;
    // The second click on the same header turns the order round.
    EXPECT_EQ(numerosDesc, (std::vector<std::string>{"12", "9", "7", "6", "5", "4", "3", "2", "1"})) << out;
}

namespace {

// HELMERT by numpy's lstsq on the measure lines of a .CAL file (number,
// x, y, X, Y at fixed columns) whose number is positive: A, B, Tx.
std::vector<double> helmertNumpy(const std::string& cal)
{
    // Each measure gives two equations, X = A x + B y + Tx and Y = A y - B x + Ty, solved for A,
    // B, Tx, Ty. For the points made by mesures() this means A near 2 and B near -0.5. Measures
    // with a negative number are left out, as they must be in the dialog's own estimate.
    const std::string s = python(
        "import sys, numpy as np\n"
        "L = open(sys.argv[1], encoding='cp1252').read().split('\\n')\n"
        "i = next(k for k, l in enumerate(L) if l.startswith('1* No'))\n"
        "rows, rhs = [], []\n"
        "for l in L[i + 1:]:\n"
        "    if l.startswith('-----'): break\n"
        "    n, x, y, X, Y = int(l[0:5]), float(l[5:17]), float(l[17:29]), float(l[29:41]), float(l[41:53])\n"
        "    if n <= 0: continue\n"
        "    rows += [[x, y, 1, 0], [y, -x, 0, 1]]; rhs += [X, Y]\n"
        "s = np.linalg.lstsq(np.array(rows), np.array(rhs), rcond=None)[0]\n"
        "print('%.12f %.12f %.12f' % (s[0], s[1], s[2]))\n",
        cal);
    std::vector<double> r(3);
    const char* p = s.c_str();
    // from_chars does not skip leading blanks, so they are passed over by hand before each number.
    // If a number were missing, its value would stay at the 0 set by the vector.
    for (double& v : r) {
        while (*p == ' ') ++p;
        p = std::from_chars(p, s.c_str() + s.size(), v).ptr;
    }
    return r;
}

// A B Tx of a FEUILLE line of (tstcal "etat").
std::vector<double> coefs(const std::string& ligne)
{
    std::vector<double> r;
    size_t p = 0;
    // Six blanks are passed to reach the seventh word of the line, so this holds only for a sheet
    // name without blanks, such as F1.
    for (int k = 0; k < 6; ++k) p = ligne.find(' ', p) + 1;
    // from_chars stops at the blank after each number and p moves on to the next word. After the
    // last word of a line, find gives npos and adding 1 brings p back to 0, which still lies
    // within the string.
    for (int k = 0; k < 3; ++k) {
        double v = 0;
        std::from_chars(ligne.data() + p, ligne.data() + ligne.size(), v);
        r.push_back(v);
        p = ligne.find(' ', p) + 1;
    }
    return r;
}

}  // namespace

TEST_F(Dialogue, CheckBoxTogglesTheSignAndReestimates)
{
    std::string etatAvant;
    ui::Driver d;
    // The box is set before the measure is clicked, so the click happens with it on. Row 1 is
    // measure 1 because the list is still in the file's order 3, 1, 12, 7, 5. The closing command
    // saves the sheet, and the numpy check further down reads that saved file.
    d.check(IDC_CAL_AUTO, true)
        .clickCell(IDC_CAL_FEUILLES, 0, 1)
        .clickCell(IDC_CAL_MESURES, 1, 0, 0, {5, 8})  // F1's measure 1
        .call([&] { etatAvant = champ(IDC_CAL_ETAT); })
        .close(ID_CAL_SAUVE_SELECT);
    const std::string out =
        wyntest::console("(tstcal \"charge\" \"C:\\\\CAL\\\\F1.CAL\")\nSCAL\n(tstcal \"pilote\")\n(tstcal \"etat\")\n");
    const std::vector<std::string> m = lignes(out, "MESURE 0 ");
    // The count is asserted first because m[1] is read next. The lines keep the file's order, so
    // index 1 is the measure that was clicked.
    ASSERT_EQ(m.size(), 5u) << out;
    // The minus sign marks the measure as inactive while its number stays readable: 1 has become
    // -1.
    EXPECT_EQ(m[1].substr(0, 13), "MESURE 0 -1 1") << out;
    // An inactive measure still counts in the total, hence 5 with 4 active.
    EXPECT_EQ(etatAvant, " Nbre de Mesure(s) = 5  dont 4 Active(s)");
    // Estimated without it: numpy's solution of the four others.
    const std::vector<std::string> f = lignes(out, "FEUILLE 0 F1 ");
    ASSERT_EQ(f.size(), 1u) << out;
    const std::vector<double> a = coefs(f[0]), b = helmertNumpy("C:\\CAL\\F1.CAL");
    // A and B are about 2 and 0.5 in size while Tx is near 650000, so Tx is given a wider
    // tolerance.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], k == 2 ? 1e-5 : 1e-9) << k;
    // Written negative (the saved file is numpy's input above).
    std::string cal;
    ASSERT_TRUE(sys::readFile("C:\\CAL\\F1.CAL", cal));
    // The number is set to the right in a column five wide: three blanks and "-1" directly after
    // the line break.
    EXPECT_NE(cal.find("\r\n   -1"), std::string::npos) << cal;
}

TEST_F(Dialogue, CtrlClickAndCtrlAChooseTheSheets)
{
    std::vector<std::string> seul, deux, tous;
    ui::Driver d;
    // The three lists are read between the clicks. The one named tous is read before Ctrl+A, so it
    // holds the state after F1 is taken out of the selection.
    d.clickCell(IDC_CAL_FEUILLES, 0, 1)
        .call([&] { seul = colonne(IDC_CAL_MESURES, 1); })
        .clickCell(IDC_CAL_FEUILLES, 1, 1, ui::kCtrl)
        .call([&] { deux = colonne(IDC_CAL_MESURES, 1); })
        .clickCell(IDC_CAL_FEUILLES, 0, 1, ui::kCtrl)  // F1 deselected: no longer current
        .call([&] { tous = colonne(IDC_CAL_MESURES, 1); })
        .key('A', ui::kCtrl);
    const std::string out = wyntest::console(kCharge + "SCAL\n(tstcal \"pilote\")\n(tstcal \"etat\")\n");
    // Column 1 of the measures gives the sheet's number counted from 1, while (tstcal "etat")
    // counts sheets from 0. One plain click on F1 lists its five measures alone.
    EXPECT_EQ(seul, std::vector<std::string>(5, "1")) << out;
    // Ctrl adds F2 to the selection: 5 + 4 rows.
    EXPECT_EQ(deux.size(), 9u);
    // A second Ctrl click on F1 removes it, which leaves the four rows of F2.
    EXPECT_EQ(tous, std::vector<std::string>(4, "2"));
    // Ctrl+A: both selected.
    EXPECT_EQ(lignes(out, "FEUILLE 0 F1 1").size(), 1u) << out;
    // The figure after the sheet's name is its selection flag.
    EXPECT_EQ(lignes(out, "FEUILLE 1 F2 1").size(), 1u) << out;
}

TEST_F(Dialogue, RightClickKeepsTheFieldsAndOpensListData)
{
    std::string avant, apres;
    ui::Driver d;
    // The left click on row 4 loads measure 5 into the fields. The right click then falls on row
    // 2, which is measure 12, and its menu is answered with 0. The field must still show 5
    // afterwards, and only the next left click, on row 3, brings in 7.
    d.activate()
        .clickCell(IDC_CAL_FEUILLES, 0, 1)
        .clickCell(IDC_CAL_MESURES, 4, 2)  // measure 5 (the file's order: 3, 1, 12, 7, 5)
        .call([&] { avant = champ(IDC_CAL_NUMERO); })
        .rightClickCell(IDC_CAL_MESURES, 2, 2)
        .menu(0)
        .call([&] { apres = champ(IDC_CAL_NUMERO); })
        .clickCell(IDC_CAL_MESURES, 3, 2)  // a left click loads again
        .call([&] { avant += "/" + champ(IDC_CAL_NUMERO); });
    const std::string out = wyntest::console(kCharge + "SCAL\n(tstcal \"pilote\")\n");
    // The two readings made after left clicks, joined by a slash.
    EXPECT_EQ(avant, "5/7") << out;
    // A right click that loaded its row would give 12 here.
    EXPECT_EQ(apres, "5") << out;
    ASSERT_EQ(d.menus().size(), 1u);
    EXPECT_NE(d.menus()[0].items.find("Effacer Mesures Select"), std::string::npos) << d.menus()[0].items;
}

TEST_F(Dialogue, PendingActionWithoutASheetShowsTheBoxAndTheDialog)
{
    ui::Driver d;
    // No sheet is loaded in this script, so action 5 has nothing to work on. SCAL shows the
    // message once and SCALCMDE shows it a second time, and after each of them the dialog must be
    // visible.
    const std::string out = wyntest::console(wyntest::kTag + "SCAL\n(tstcal \"action\" 5)\n(tag \"V\" (tstcal \"visible\"))\n"
                                             "SCALCMDE\n(tag \"V2\" (tstcal \"visible\"))\n");
    // Typed again, SCALCMDE runs the stored action again.
    EXPECT_EQ(wyntest::occurrences(out, "Vous devez avoir une feuille sélectionnée pour saisir"), 2) << out;
    EXPECT_EQ(tag(out, "V"), "T") << out;
    EXPECT_EQ(tag(out, "V2"), "T") << out;
    // Before any action, SCALCMDE does nothing.
    const std::string rien = wyntest::console(wyntest::kTag + "SCALCMDE\n(tag \"V\" (tstcal \"visible\"))\n");
    EXPECT_EQ(wyntest::occurrences(rien, "Vous devez"), 0) << rien;
    EXPECT_EQ(tag(rien, "V"), "nil") << rien;
}

TEST_F(Dialogue, SortByNumberThenSaveWritesAscendingNumbers)
{
    ui::Driver d;
    // Saving follows the order shown in the list, so the header click changes the file itself: 3,
    // 1, 12, 7, 5 becomes 1, 3, 5, 7, 12.
    d.clickCell(IDC_CAL_FEUILLES, 0, 1).clickHeader(IDC_CAL_MESURES, 2).close(ID_CAL_SAUVE_SELECT);
    const std::string out = wyntest::console(kCharge + "SCAL\n(tstcal \"pilote\")\n");
    std::string cal;
    ASSERT_TRUE(sys::readFile("C:\\CAL\\F1.CAL", cal));
    const size_t t = cal.find("1* No");
    ASSERT_NE(t, std::string::npos) << out;
    std::vector<int> n;
    // Starts on the line after the table's heading and moves from one line break to the next. The
    // dashed line closing the table is what ends the loop. The first five characters of each line
    // hold the number.
    for (size_t p = cal.find("\r\n", t) + 2; cal.compare(p, 5, "-----") != 0; p = cal.find("\r\n", p) + 2)
        n.push_back(std::atoi(cal.substr(p, 5).c_str()));
    EXPECT_EQ(n, (std::vector<int>{1, 3, 5, 7, 12})) << cal;
}

TEST_F(Dialogue, EraseAllSheetsKeepsThePoints)
{
    ui::Driver d;
    // The points are given by the script on their own, not through a sheet, so erasing the sheets
    // must leave both of them.
    d.rightClickCell(IDC_CAL_FEUILLES, 0, 1).menu(ID_CAL_EFFACE_TOUT);
    const std::string out = wyntest::console(kCharge +
                                             "(tstcal \"point\" 8 650100.0 6860200.0)\n"
                                             "(tstcal \"point\" 9 650300.0 6860400.0)\n"
                                             "SCAL\n(tstcal \"pilote\")\n(tstcal \"etat\")\n");
    EXPECT_EQ(lignes(out, "FEUILLE").size(), 0u) << out;
    // No measure is left, but the two points are.
    EXPECT_EQ(lignes(out, "CAL courante - mesure 0 points 2").size(), 1u) << out;
    EXPECT_EQ(colonne(IDC_CAL_FEUILLES, 0).size(), 0u);
}

TEST_F(Dialogue, EntryPointsOfTheDmpcDialog)
{
    // The copy lies in the same folder as the drawing C:\Z7.DWG named in the script, where the
    // sheet of zone Z7 is looked for.
    ASSERT_TRUE(sys::copyFile("C:\\CAL\\F2.CAL", "C:\\Z7.CAL", false));
    ui::Driver d;
    const std::string out = wyntest::console(
        wyntest::kTag + kCharge +
        "(tag \"C0\" (tstcal \"courante\"))\n"
        "(tag \"S\" (tstcal \"choisit\" \"f1\"))\n(tag \"C1\" (tstcal \"courante\"))\n"
        "(tag \"S2\" (tstcal \"choisit\" \"F9\"))\n"
        "(tstgz \"entree\" \"C:\\\\Z7.DWG\" \"Z7\" \"11I0000011\" \"t\")\n(tstgz \"fixe\" \"Z7\")\n(tag \"Z\" (tstcal \"zone\"))\n(tag \"C2\" (tstcal \"courante\"))\n"
        "SCAL\n(tag \"S3\" (tstcal \"choisit\" \"F2\"))\n(tag \"C3\" (tstcal \"courante\"))\n(tstcal \"etat\")\n");
    // Loading sheets makes none of them current, hence nil for C0. A choice ignores case and
    // returns the sheet's own name, so "f1" gives "F1", and an unknown name gives nil. Fixing zone
    // Z7 makes its sheet current, and a later choice of F2 replaces it.
    wyntest::verifie(out, {{"C0", "nil"}, {"S", "\"F1\""}, {"C1", "\"F1\""}, {"S2", "nil"}, {"Z", "\"Z7\""},
                           {"C2", "\"Z7\""}, {"S3", "\"F2\""}, {"C3", "\"F2\""}});
    // Choosing with the window open also sets the selection: F2 is the one sheet selected, while
    // F1 and the sheet added for the zone, Z7, are not.
    EXPECT_EQ(lignes(out, "FEUILLE 1 F2 1").size(), 1u) << out;
    EXPECT_EQ(lignes(out, "FEUILLE 0 F1 0").size(), 1u) << out;
    EXPECT_EQ(lignes(out, "FEUILLE 2 Z7 0").size(), 1u) << out;
}

// The DMPC computation's sheet prepared with the window open: the cadastre
// zone's sheet chosen among those loaded, the commune and scale shown in
// the window's fields, the sheet unbound from any image; a zone whose
// sheet is not loaded gives none unless asked to create, then its .CAL is
// read beside the zone's drawing.
TEST_F(Dialogue, DmpcSheetPreparedWithTheWindowOpen)
{
    ASSERT_TRUE(sys::copyFile("C:\\CAL\\F2.CAL", "C:\\Z7.CAL", false));
    std::string commune, echelle, courante;
    ui::Driver d;
    // The script places (tstcal "pilote") after the first tstdmpc and before the other two, so
    // these fields are read when F2 has just been prepared.
    d.call([&] {
        ASSERT_TRUE(fenetre());
        commune = champ(IDC_CAL_COMMUNE);
        echelle = champ(IDC_CAL_ECHELLE);
    });
    const std::string out = wyntest::console(
        wyntest::kTag + kCharge + "SCAL\n(tstcal \"choisit\" \"F1\")\n"
        "(tstgz \"entree\" \"C:\\\\CAL\\\\F2.DWG\" \"F2\" \"11I0000011\" \"t\")\n"
        "(tstgz \"entree\" \"C:\\\\Z7.DWG\" \"Z7\" \"11I0000011\" \"t\")\n"
        "(tstdmpc \"HELMERT\" 0 \"F2$CAD\" \"38185:VILLE\" 2000)\n(tstcal \"pilote\")\n"
        "(tag \"C1\" (tstcal \"courante\"))\n"
        "(tstdmpc \"HELMERT\" 0 \"Z7\" \"38185:VILLE\" 2000)\n"
        "(tstdmpc \"HELMERT\" 1 \"Z7\" \"38185:VILLE\" 2000)\n"
        "(tag \"C2\" (tstcal \"courante\"))\n(tag \"V\" (tstcal \"visible\"))\n");
    const std::vector<std::string> h = lignes(out, "HELMERT ");
    // One line for each of the three tstdmpc calls, in their order.
    ASSERT_EQ(h.size(), 3u) << out;
    // The zone is given as "F2$CAD" and still finds sheet F2, although F1 had been chosen before.
    EXPECT_EQ(h[0], "HELMERT 1 F2 Digit 1 0 0 0 1 0 0") << out;
    // Z7 is not loaded yet and the call passes 0, so no sheet is found. The next call is the same
    // but for a 1, and that one reads the .CAL.
    EXPECT_EQ(h[1].substr(0, 10), "HELMERT 0 ") << out;
    EXPECT_EQ(h[2], "HELMERT 1 Z7 Digit 1 0 0 0 1 0 1") << out;
    EXPECT_EQ(commune, "38185:VILLE") << out;
    EXPECT_EQ(echelle, "2000") << out;
    wyntest::verifie(out, {{"C1", "\"F2\""}, {"C2", "\"Z7\""}, {"V", "T"}});
}

TEST_F(Dialogue, TerrainPointsLoadedFromTheMenuAndSaved)
{
    // Fields are the number, X, Y, Z and the kind. The third line has Y = 0 and must be dropped,
    // so two points are expected from three lines.
    ASSERT_TRUE(sys::replaceFile("C:\\CAL\\T.XYZ", "12 650100.5 6860200.25 12.5 2\r\n7 650300.0 6860400.0 0 1\r\n"
                                                   "8 650000.0 0 0 1\r\n"));
    ui::Driver d;
    // With FILEDIA at 0 the file names are asked for on the command line. The two paths after
    // (tstcal "pilote") answer these prompts in the order of the commands: T.XYZ to load, then
    // U.XYZ to save.
    d.command(ID_CAL_CHARGE_XYZ).command(ID_CAL_SAUVE_XYZ);
    const std::string out = wyntest::console(kCharge +
                                             "(setvar \"FILEDIA\" 0)\nSCAL\n(tstcal \"pilote\")\n"
                                             "C:\\CAL\\T.XYZ\nC:\\CAL\\U.XYZ\n(tstcal \"etat\")\n");
    EXPECT_EQ(lignes(out, "CAL courante - mesure 0 points 2").size(), 1u) << out;
    std::string u;
    ASSERT_TRUE(sys::readFile("C:\\CAL\\U.XYZ", u)) << out;
    // Read back by Python: number, X, Y, Z, kind, count of measures.
    const std::string r = python("import sys\n"
                                 "for l in open(sys.argv[1]).read().splitlines():\n"
                                 "    n, X, Y, Z, k, c = l.split()\n"
                                 "    print(int(n), float(X), float(Y), int(k))\n",
                                 "C:\\CAL\\U.XYZ");
    // The points come out by ascending number although 12 was read before 7, and each keeps its
    // kind. The Python reader unpacks six fields a line, so a line with more or fewer would make
    // it fail.
    EXPECT_EQ(r, "7 650300.0 6860400.0 1\n12 650100.5 6860200.25 2\n") << u;
}

TEST_F(Dialogue, ListsFollowTheWindowSize)
{
    int largeur = 0, bas = 0, etat = 0, client = 0, hauteur = 0;
    ui::Driver d;
    d.resize(900, 600).call([&] {
        const ui::Window w(fenetre());
        const ui::Rect c = w.clientRect();
        client = c.right;
        hauteur = c.bottom;
        largeur = ui::Window(ui::findItem(fenetre(), IDC_CAL_FEUILLES)).windowRect().right;
        bas = ui::Window(ui::findItem(fenetre(), IDC_CAL_MESURES)).windowRect().bottom;
        etat = ui::Window(ui::findItem(fenetre(), IDC_CAL_ETAT)).windowRect().top;
    });
    const std::string out = wyntest::console(kCharge + "SCAL\n(tstcal \"pilote\")\n");
    // Compared with the client area read in the same step, not with the 900 and 600 asked for. The
    // list of sheets must reach the right edge.
    EXPECT_EQ(largeur, client) << out;
    EXPECT_EQ(bas, hauteur - 15);
    // The status line begins exactly where the list of measures ends, 15 above the bottom, so the
    // two neither overlap nor leave a gap.
    EXPECT_EQ(etat, hauteur - 15);
}
