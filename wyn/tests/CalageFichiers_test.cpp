// The .CAL report of a sheet: written, read back and written again (the
// same bytes but the date), read by a Python reader of the line table, the
// reader's variants; the .XYZ and .TXT files; the screen listing.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "testsupport/child.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Python.h"

namespace {

using F = CCalPlani::CFeuille;
using M = CCalPlani::CMesure;

struct Cal : ::testing::Test {
    CCalPlani cal;
    // The handler in place before the test, kept so that TearDown can put it back for whatever
    // runs next.
    sys::MessageBoxHandler avant = nullptr;
    wyntest::Sortie sortie;
    void SetUp() override
    {
        // Every message box is answered No at once, so no test waits for a user.
        avant = sys::setMessageBoxHandler([](sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDNO; });
        sys::createDirectories("C:\\CAL");
        // The firm name heads each report. It is set again before every test because one test
        // changes it.
        sets_ini("TAVIK", "GENERAL", "L", "CODSOC", "Cabinet Géomètre");
    }
    void TearDown() override { sys::setMessageBoxHandler(avant); }

    // A computed HELMERT sheet of five measures (one inactive, one Transfert).
    F* feuille()
    {
        // The calculator owns the sheet. The raw pointer returned stays valid when other sheets
        // are added, since the vector moves only the unique_ptr.
        cal.m_Feuilles.push_back(std::make_unique<F>());
        F* f = cal.m_Feuilles.back().get();
        f->m_Chemin = "C:\\CAL\\AB12.CAL";
        f->m_Type = CAL_HELMERT;
        f->m_Echelle = 1000;
        f->m_Tolerance = 0.4;
        f->m_Service = "TOPO";
        f->m_Operateur = "Hélène";
        f->m_Commune = "Lézignan";
        f->m_NomFeuille = "AB12";
        f->m_NomImage = "AB12.TIF";
        // Columns are the number, kind, x, y, X, Y. The minus sign of -4 makes measure 4 inactive.
        // The coordinates do not fit a similarity exactly, so the residuals are not zero and the
        // report has something to show.
        const double pts[][6] = {{1, 1, 100.25, 200.5, 650112.31, 6860205.12}, {2, 1, 810.75, 190.25, 650822.2, 6860188.4},
                                 {3, 2, 805.5, 790.5, 650811.35, 6860789.91}, {-4, 1, 120.5, 780.25, 650131.0, 6860777.2},
                                 {5, 3, 450.5, 450.5, 650460.02, 6860451.3}};
        for (const auto& p : pts) {
            auto m = std::make_unique<M>();
            m->m_Numero = static_cast<int>(p[0]);
            m->m_Genre = static_cast<std::int8_t>(p[1]);
            m->x = p[2], m->y = p[3], m->X = p[4], m->Y = p[5], m->m_Poids = 1;
            f->m_Mesures.push_back(std::move(m));
        }
        // The result counts the active measures: 1, 2, 3 and 5, whatever their kind, but not -4.
        EXPECT_EQ(cal.CalculeFeuille(f, 0), 4);
        return f;
    }
};

std::string lit(const std::string& chemin)
{
    // EXPECT_ is used because ASSERT_ cannot stand in a function that returns a value. After a
    // failed reading the test goes on with what the string holds.
    std::string b;
    EXPECT_TRUE(sys::readFile(chemin, b)) << chemin;
    return b;
}

// The file without its date line.
std::string sansDate(const std::string& t)
{
    // The cut runs from the label to the line feed that ends the line. A text without a date comes
    // back unchanged.
    const size_t d = t.find("Date              : ");
    if (d == std::string::npos) return t;
    return t.substr(0, d) + t.substr(t.find('\n', d) + 1);
}

TEST_F(Cal, WrittenReadWrittenAgainIsTheSameButTheDate)
{
    F* f = feuille();
    ASSERT_EQ(cal.EcritCal(f), 1);
    EXPECT_NE(wyntest::texte().find("\nCalage :\"C:\\CAL\\AB12.CAL\" Sauvegardé\n"), std::string::npos);
    const std::string premier = lit("C:\\CAL\\AB12.CAL");
    // CR LF only, Windows-1252.
    for (size_t i = 0; i < premier.size(); ++i)
        if (premier[i] == '\n') {
            ASSERT_EQ(premier[i - 1], '\r') << i;
        }
    // The tolerance is held in metres and printed in centimetres: 0.4 becomes 40.00. E9 is the
    // accented letter in Windows-1252, a single byte.
    EXPECT_NE(premier.find("Tol\xE9rance Cadastrale (cm) : Tol = 40.00\r\n"), std::string::npos);
    // rfind with position 0 can match only at the start, so this tests the beginning of the file
    // without searching the rest.
    EXPECT_EQ(premier.rfind("Cabinet G\xE9om\xE8tre\r\n\r\n** RAPPORT DE CALAGE **\r\n\r\n", 0), 0u);
    // The date of the C library's "%c".
    const size_t d = premier.find("Date              : ");
    ASSERT_NE(d, std::string::npos);
    // The label takes 20 characters and the date 17, in the form 00/00/00 00:00:00. Only the
    // separators are checked, since the digits change at each run.
    const std::string date = premier.substr(d + 20, 17);
    EXPECT_TRUE(date[2] == '/' && date[5] == '/' && date[8] == ' ' && date[11] == ':' && date[14] == ':') << date;

    // The order is that of m_Coef: the row for X first (A, B, Tx), then the row for Y (C, D, Ty).
    const double coef[6] = {f->A(), f->B(), f->Tx(), f->C(), f->D(), f->Ty()};
    CCalPlani autre;
    // The path is given in lower case and without its extension. The sheet must come back with the
    // full path in capitals and .CAL added.
    F* g = autre.LitCal("c:\\cal\\ab12", 1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->m_Chemin, "C:\\CAL\\AB12.CAL");
    EXPECT_EQ(g->m_Service, "TOPO");
    EXPECT_EQ(g->m_Operateur, "H\xE9l\xE8ne");
    EXPECT_EQ(g->m_Commune, "L\xE9zignan");
    EXPECT_EQ(g->m_NomFeuille, "AB12");
    EXPECT_EQ(g->m_NomImage, "AB12.TIF");
    EXPECT_EQ(g->m_Type, CAL_HELMERT);
    EXPECT_EQ(g->m_Echelle, 1000);
    EXPECT_DOUBLE_EQ(g->m_Tolerance, 0.4);
    // The report prints this value in centimetres with one decimal, so reading gives it back
    // rounded to the millimetre.
    EXPECT_NEAR(g->m_Emq, std::round(f->m_Emq * 1000) / 1000, 1e-12);
    EXPECT_NEAR(g->m_FacteurEchelle, 1, 1e-5);
    // The coefficients are written with eight decimals, and half a unit of the last one is 5e-9.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g->m_Coef[i], coef[i], 5e-9) << i;
    ASSERT_EQ(g->m_Mesures.size(), 5u);
    EXPECT_EQ(g->ChercheMesure(3)->m_Genre, PT_NUMEROTE);
    EXPECT_EQ(g->ChercheMesure(5)->m_Genre, PT_TRANSFERT);
    // The search ignores the sign: asking for 4 finds the inactive measure stored as -4.
    EXPECT_EQ(g->ChercheMesure(4)->m_Numero, -4);
    EXPECT_EQ(g->ChercheMesure(2)->x, 810.75);
    EXPECT_EQ(g->ChercheMesure(2)->Y, 6860188.4);
    EXPECT_EQ(g->ChercheMesure(1)->m_Poids, 1);
    // Residuals are not in the file: they come back from the coefficients.
    g->CalculeEcarts(2);
    ASSERT_EQ(autre.EcritCal(g), 1);
    // Any value lost or rounded differently while reading would show here, as the whole text is
    // compared.
    EXPECT_EQ(sansDate(lit("C:\\CAL\\AB12.CAL")), sansDate(premier));
    // Writing over an existing report keeps the former one as a backup. Either of the two names is
    // accepted.
    EXPECT_TRUE(sys::fileExists("C:\\CAL\\AB12.CAL.BAK") || sys::fileExists("C:\\CAL\\AB12.BAK"));

    // Reading a path already in the dialog replaces that sheet.
    EXPECT_TRUE(autre.LitCal("C:\\CAL\\AB12.CAL", 0));
    // Still one sheet: the path identifies it, so a second reading does not add another.
    EXPECT_EQ(autre.m_Feuilles.size(), 1u);
    // A missing file: the line; flag 1 drops the sheet, else it stays.
    wyntest::texte().clear();
    EXPECT_EQ(autre.LitCal("C:\\CAL\\NON.CAL", 1), nullptr);
    EXPECT_NE(wyntest::texte().find("Fichier :'C:\\CAL\\NON.CAL' Introuvable"), std::string::npos);
    EXPECT_EQ(autre.m_Feuilles.size(), 1u);
    EXPECT_TRUE(autre.LitCal("C:\\CAL\\NON.CAL", 0));
    EXPECT_EQ(autre.m_Feuilles.size(), 2u);
}

TEST_F(Cal, PythonReaderOfTheLineTable)
{
    F* f = feuille();
    // Set after the sheet has been computed, so the six coefficients stay as they are and the
    // factor acts on the printed scale coefficients.
    f->m_FacteurEchelle = 2.5;
    ASSERT_EQ(cal.EcritCal(f), 1);
    // Written from the table of lines: header values, the type, the
    // measures (number, x, y, X, Y, eD cm, bars, kind, weight), the EMQ,
    // the scale coefficients and bearing, the matrix.
    const std::string lu = python(R"(
import sys, math
sys.stdout.reconfigure(encoding="cp1252")
t = open(sys.argv[1], 'rb').read().decode('cp1252').split('\r\n')
h = {l[:18].strip(): l[20:] for l in t if len(l) > 20 and l[18:20] == ': '}
print(h['Service'], h['Dorovevor'], h['Commune'], h['Feuille'], h['Fichier'], h['Nom Image'], h['Echelle'], h['Nombre de Points'])
print([l for l in t if 'TRANSFORMATION' in l][0].split()[2])
i = [k for k, l in enumerate(t) if l.startswith('1* No --')][0] + 1
while not t[i].startswith('-' * 118):
    l = t[i]
    no, x, y, X, Y = int(l[0:5]), float(l[5:17]), float(l[17:29]), float(l[29:41]), float(l[41:53])
    ex, ey, ed = float(l[53:62]), float(l[62:71]), float(l[71:80])
    bt, bm = l[81:90].strip(), l[91:100].strip()
    kind, w = l[103:113].strip(), float(l[113:121])
    assert abs(math.hypot(ex, ey) - ed) < 0.11
    print(no, x, y, X, Y, ed, bt or '-', bm or '-', kind, w)
    i += 1
emq = [l for l in t if l.startswith('Ecart moyen quadratique')][0]
print(float(emq.split('Moy =')[1].split()[0]))
cx = [l for l in t if l.startswith("Coefficient d'Echelle en x")][0].split()
cy = [l for l in t if l.startswith("Coefficient d'Echelle en y")][0].split()
print(float(cx[5]), float(cx[8]), float(cy[5]), float(cy[8]))
import re
for c in 'XY':
    l = [l for l in t if l.startswith(c + ' =')][0]
    m = re.fullmatch(c + r' =\s*(\S+) x\s+(\S+) y\s+(\S+)', l)
    print(*(float(v) for v in m.groups()))
)",
                                      "C:\\CAL\\AB12.CAL");
    // The Python output is read in the order it was printed: the header, the type, one line for
    // each measure, then the remaining numbers.
    std::istringstream s(lu);
    std::string l;
    std::getline(s, l);
    // The last figure is the number of active measures, 4 of the 5.
    EXPECT_EQ(l, "TOPO H\u00e9l\u00e8ne L\u00e9zignan AB12 AB12 AB12.TIF 1/1000 4");
    std::getline(s, l);
    EXPECT_EQ(l, "HELMERT");
    // Indexed by m_Genre. The kinds start at 1, so the first entry only fills the place of 0.
    const char* genres[] = {"", "Fixe", "Num\u00e9rot\u00e9", "Transfert", "Calcul"};
    double somme = 0;
    int n = 0;
    // The comma expression counts a measure and yields its eD in one go. Inactive measures add
    // nothing to either the sum or the count.
    for (const auto& m : f->m_Mesures) somme += m->m_Numero > 0 ? (++n, m->eD) : 0;
    // The 0.001 is part of the value expected: with four active measures the sum is divided by
    // 4.001. It also keeps the divisor above zero when no measure is active.
    const double moyenne = somme / (n + 0.001);
    for (const auto& m : f->m_Mesures) {
        std::getline(s, l);
        std::istringstream r(l);
        int no;
        double x, y, X, Y, ed, w;
        std::string bt, bm, g;
        // Python prints a dash for an empty bar. Without it a blank field would vanish here and
        // shift every later value by one.
        r >> no >> x >> y >> X >> Y >> ed >> bt >> bm >> g >> w;
        SCOPED_TRACE(l);
        EXPECT_EQ(no, m->m_Numero);
        EXPECT_NEAR(x, m->x, 0.005);
        EXPECT_NEAR(Y, m->Y, 0.005);
        // eD is printed in centimetres with one decimal, hence the factor 100 and the tolerance of
        // half a tenth.
        EXPECT_NEAR(ed, m->eD * 100, 0.05);
        if (m->m_Numero < 0) {
            // An inactive measure shows six dots in place of both bars.
            EXPECT_EQ(bt, "......");
            EXPECT_EQ(bm, "......");
        } else {
            // One star for each whole unit of q, at most six, and none below 1. With a tolerance
            // of 0.4, an eD of 0.3 gives 0.3 * 2.7 / 0.4 = 2.025, so two stars.
            const auto etoiles = [](double q) { return q < 1 ? std::string("-") : std::string(static_cast<size_t>(std::min(6.0, std::floor(q))), '*'); };
            EXPECT_EQ(bt, etoiles(m->eD * 2.7 / 0.4));
            // The same bar measured against the mean instead of the tolerance: an eD equal to the
            // mean gives 2.7, so two stars.
            EXPECT_EQ(bm, etoiles(m->eD * 2.7 / moyenne));
        }
        EXPECT_EQ(g, genres[m->m_Genre]);
        EXPECT_EQ(w, 1);
    }
    double emq, ex, gx, ey, gy, c[6];
    // The order is that of the Python prints: the mean error, then scale and bearing for x and for
    // y, then the matrix by rows.
    s >> emq >> ex >> gx >> ey >> gy >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5];
    EXPECT_NEAR(emq, f->m_Emq * 100, 0.05);
    // The bearing is in grads, 400 to the full circle, so a negative angle is brought back by
    // adding 400: -1 is printed as 399. The bearing of x lies a right angle, 100 grads, further.
    const double g = std::atan2(f->C(), f->A()) * 200 / M_PI;
    EXPECT_NEAR(gy, g < 0 ? g + 400 : g, 1e-4);
    EXPECT_NEAR(gx, gy + 100, 1e-4);
    // The length of the matrix column for x, divided by the scale 1000 and multiplied by the
    // factor 2.5. As that length is close to 1, the value is near 0.0025.
    EXPECT_NEAR(ex, std::hypot(f->A(), f->C()) / 1000 * 2.5, 1e-8);
    EXPECT_NEAR(ey, std::hypot(f->B(), f->D()) / 1000 * 2.5, 1e-8);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c[i], f->m_Coef[i], 1e-8) << i;
    // The scale factor comes back from the x coefficient.
    CCalPlani autre;
    // A rounding of 5e-9 in the coefficient grows to about 5e-6 once multiplied by the scale 1000,
    // which stays within the 1e-5 allowed.
    EXPECT_NEAR(autre.LitCal("C:\\CAL\\AB12.CAL", 1)->m_FacteurEchelle, 2.5, 1e-5);  // 8 decimals of 0.0025
}

TEST_F(Cal, FirmNameOfNineCharacters)
{
    for (const char* nom : {"123456789", "1234567890"}) {
        sets_ini("TAVIK", "GENERAL", "L", "CODSOC", nom);
        std::string t;
        // The sheet is built on the first pass and used again on the second, so only the firm name
        // differs between the two.
        F* f = cal.m_Feuilles.empty() ? feuille() : cal.m_Feuilles[0].get();
        ASSERT_EQ(cal.EcritCal(f, &t), 1);
        // A name shorter than ten characters is replaced by the default text: nine characters are
        // refused and ten accepted. The text returned through the string has bare line feeds,
        // unlike the file with its CR LF.
        EXPECT_EQ(t.rfind(std::strlen(nom) < 10 ? "Soci\xE9t\xE9 Inconnue\n\n" : "1234567890\n\n", 0), 0u) << nom;
    }
    // Nothing for a path shorter than 5 characters.
    cal.m_Feuilles[0]->m_Chemin = "C:\\A";
    EXPECT_EQ(cal.EcritCal(cal.m_Feuilles[0].get()), 0);
}

TEST_F(Cal, ReaderVariants)
{
    // The heading shared by all the cases. Its 1/500 is checked for each of them, which shows that
    // the header is still read whatever form the table takes.
    const std::string tete = "Soc\r\nService           : S\r\nEchelle           : 1/500\r\n";
    // After the name and the body come the values expected from the single measure line. The first
    // line carries no weight and expects 4. The "Chantier =" case moves 100 and 200 to 99.5 and
    // 200.5.
    const struct {
        const char* nom;
        std::string corps;
        double x, y, X, Y;
        int genre;
        double poids;
    } cas[] = {
        // "1* X": x, y, X, Y whatever follows.
        {"un_etoile_x", "1* X(saisi) -- No -- X(m)\r\n    7      100.00      200.00   650000.00  6860000.00 ! Numerot\xE9\r\n",
         100, 200, 650000, 6860000, PT_NUMEROTE, 4},
        // " X(" before " x(": X, Y, x, y.
        {"X_avant_x", "1* No -- X(m) ------ Y(m) ---- x(saisi) -- y(saisi)\r\n    7   650000.00  6860000.00      100.00      200.00 ! Transfert   2.5000\r\n",
         100, 200, 650000, 6860000, PT_TRANSFERT, 2.5},
        // Half a pixel from "Chantier =".
        {"chantier", "Chantier = X\r\n1* No -- x(saisi) -- y(saisi) ------ X(m)\r\n    7      100.00      200.00   650000.00  6860000.00 ! Calcul      0.5000\r\n",
         99.5, 200.5, 650000, 6860000, PT_CALCUL, 0.5},
        // An accented last letter is cut before reading: Fixe, weight kept.
        {"accent", "1* No -- x(saisi) -- y(saisi) ------ X(m)\r\n    7      100.00      200.00   650000.00  6860000.00 ! Fixe        3.0000 \xE9\r\n",
         100, 200, 650000, 6860000, PT_FIXE, 3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string chemin = std::string("C:\\CAL\\") + c.nom + ".CAL";
        // The dashed line closes the table of measures.
        ASSERT_TRUE(sys::replaceFile(chemin, tete + c.corps + "----------\r\n"));
        F* f = cal.LitCal(chemin.c_str(), 1);
        ASSERT_TRUE(f);
        // Asserted before m_Mesures[0] is taken. It also shows that neither the heading nor the
        // dashed line is read as a measure.
        ASSERT_EQ(f->m_Mesures.size(), 1u);
        const M& m = *f->m_Mesures[0];
        EXPECT_EQ(m.m_Numero, 7);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(m.X, c.X);
        EXPECT_EQ(m.Y, c.Y);
        EXPECT_EQ(m.m_Genre, c.genre);
        EXPECT_EQ(m.m_Poids, c.poids);
        EXPECT_EQ(f->m_Echelle, 500);
    }
    // No "Tol =" line: the tolerance from the dialog's scale, in whole
    // numbers (0 at 1/2000, 2 at 1/5000).
    for (const auto& [echelle, tol] : {std::pair{2000, 0.0}, std::pair{5000, 2.0}}) {
        // The files of this loop have no scale line either, so the dialog's own scale is the one
        // that counts.
        cal.m_nEchelle = echelle;
        ASSERT_TRUE(sys::replaceFile("C:\\CAL\\T.CAL", "x\r\nService           : S\r\n"));
        EXPECT_EQ(cal.LitCal("C:\\CAL\\T.CAL", 1)->m_Tolerance, tol) << echelle;
    }
    // Short lines where fixed offsets are read: nothing past their end.
    ASSERT_TRUE(sys::replaceFile("C:\\CAL\\C.CAL", "Service           :\r\nX         : Tol =\r\nEchelle      : 1\r\n"));
    F* f = cal.LitCal("C:\\CAL\\C.CAL", 1);
    ASSERT_TRUE(f);
    // "Tol =" with no number after it gives 0, and not the tolerance drawn from the dialog's
    // scale.
    EXPECT_EQ(f->m_Tolerance, 0);
    // The value of a header line starts at offset 20 while this line is only 19 characters long,
    // so the field must come out empty.
    EXPECT_EQ(f->m_Service, "");
}

TEST_F(Cal, PointsAndLinksFiles)
{
    F* f = feuille();
    // The points are drawn from the measures here. This has to precede the writing, which lists
    // points and not measures.
    cal.MoyennePoints(false);
    ASSERT_EQ(cal.EcritPointsXYZ("C:\\CAL\\P.XYZ"), 2);
    const std::string t = lit("C:\\CAL\\P.XYZ");
    // Only measures 3 and 5 give points, as the others are of kind 1. The columns are the number,
    // X, Y, Z, the kind and the count of measures, and Z is 9999.9000 since the measures carry
    // none.
    EXPECT_EQ(t, "    3 650811.3500 6860789.9100 9999.9000 2 1\r\n    5 650460.0200 6860451.3000 9999.9000 3 1\r\n");
    // Read back into another dialog: each point replaces its number; a
    // line whose Y is 0 is ignored.
    CCalPlani autre;
    ASSERT_TRUE(sys::replaceFile("C:\\CAL\\Q.XYZ", t + "    9 1.0 0 0 2\r\n"));
    // The count returned leaves out the line whose Y is 0, so it is 2 and not 3.
    EXPECT_EQ(autre.LitPointsXYZ("C:\\CAL\\Q.XYZ"), 2);
    EXPECT_EQ(autre.Point(5, false)->X, 650460.02);
    // With false as second argument, an unknown number gives null. This shows that the ignored
    // line left no point behind.
    EXPECT_EQ(autre.Point(9, false), nullptr);

    // Links: comments, commas, Y = 0 ignored.
    ASSERT_TRUE(sys::replaceFile("C:\\CAL\\L.TXT",
                                 "' liens\r\n  21, 10.5, 20.5, 0, 650001.5, 6860002.5, 0, 3\r\n22 1 1 0 5 0 0 1\r\n"));
    // Of the three lines, the first is a comment and the last has 0 in its sixth field, Y, so one
    // link is taken. Commas and blanks both separate the fields.
    EXPECT_EQ(cal.LitLiensTXT(f, "C:\\CAL\\L.TXT"), 1);
    const M* m = f->ChercheMesure(21);
    ASSERT_TRUE(m);
    // The eighth field of the line, 3, becomes the kind.
    EXPECT_EQ(m->m_Genre, PT_TRANSFERT);
    EXPECT_EQ(m->x, 10.5);
    EXPECT_EQ(m->X, 650001.5);
    // The line gives no weight, so the measure gets 1.
    EXPECT_EQ(m->m_Poids, 1);
    EXPECT_EQ(f->ChercheMesure(22), nullptr);

    // The screen listing of the selected sheets.
    f->m_Selection = 1;
    ASSERT_TRUE(cal.ListingEcran("C:\\~COMPENSATION_PLANI_ECRAN.TXT", false));
    const std::string l = lit("C:\\~COMPENSATION_PLANI_ECRAN.TXT");
    EXPECT_NE(l.find(" 0001 HELMERT       1000 "), std::string::npos) << l;
    // Measure 21 came from the links file, so its presence shows that LitLiensTXT added it to the
    // sheet itself.
    EXPECT_NE(l.find("     1     21 Transfert  "), std::string::npos) << l;
    EXPECT_NE(l.find("\r\n********* FIN DU LISTING **************\r\n"), std::string::npos);
    ASSERT_TRUE(cal.ListingCal("C:\\~COMPENSATION_PLANI_CAL.TXT", false));
    const std::string c = lit("C:\\~COMPENSATION_PLANI_CAL.TXT");
    // Each report in this listing starts with a rule of 120 signs and the file's name without its
    // folder.
    EXPECT_EQ(c.rfind(std::string(120, '=') + "\r\nFichier : AB12.CAL \r\n\r\n", 0), 0u);
}

}  // namespace
