// The commune chooser on a copy of the sample office database, driven by
// ui::Driver: the code with a prefix, the department filters, the modeless
// answer into another window, and the import of a commune file read back
// with the sqlite3 shell.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/Communes.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/BaseBureau.h"

namespace {

using bureau::shell;

// Adds three known communes to the sample database, two in department 45 and one in 18, and the
// lists expected by the tests count on them. What the tests leave in static state or open in the
// office is undone in TearDown.
class Communes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user's temporary folder: C:\TEMP.
        ::unsetenv("TEMP");
        ::unsetenv("TMP");
        bureau::prepareBase();
        // A failed assertion inside prepareBase returns from that function alone, so without this
        // check the INSERT would run on a base that was not prepared.
        if (HasFatalFailure()) return;
        shell("INSERT INTO GCommunes VALUES ('45001','Adon','45230',1,650000,6740000),"
              "('45002','Aillant-sur-Milleron','45230',1,660000,6730000),"
              "('18001','Achères','18250',1,640000,6690000);");
    }
    void TearDown() override
    {
        // The import test installs its own file chooser in this static hook; left in place, it
        // would answer for later tests.
        CChoixCommune::s_ChoixFichier = nullptr;
        bureau::fermeBureau();
    }
};

// Gives null when the current modal dialog is not the chooser or when there is none, since
// dynamic_cast of a null pointer is null.
CChoixCommune* chooser()
{
    return dynamic_cast<CChoixCommune*>(ui::currentModalDialog());
}

// The code of the list's current row.
std::string codeCourant(CChoixCommune& c)
{
    // The recordset has its own position, separate from the row highlighted in the list, so it is
    // moved to that row before the value is read. No recordset, no current row or a failed move
    // gives an empty code.
    MyRecordsetPtr* rs = c.m_Liste.GetRecordSet();
    if (!rs || c.m_Liste.m_nCurItem < 0 || c.m_Liste.MoveRecordset(c.m_Liste.m_nCurItem) < 0) return "";
    CString v;
    rs->GetValue("No_Insee", v);
    return v;
}

// A line of a commune file in its fixed columns.
std::string ligne(const char* code, const char* nom, const char* x, const char* y, const char* cp)
{
    // The columns are 5 for the code, 30 for the name, 11 blanks, 7 for x, 7 for y and 5 for the
    // postal code: 65 characters, which fit the buffer. Numbers are pushed to the right. Trailing
    // blanks are cut afterwards, so a line without a postal code ends at 60 characters.
    char b[80];
    std::snprintf(b, sizeof b, "%-5s%-30s%-11s%7s%7s%-5s", code, nom, "", x, y, cp);
    std::string s = b;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every code listed.
std::string codesListes(CChoixCommune& c)
{
    std::string out;
    MyRecordsetPtr* rs = c.m_Liste.GetRecordSet();
    if (!rs) return out;
    // Walks the list in display order, so the result checks the sorting as well as the filter. It
    // leaves the recordset on the last row read; codeCourant does its own move and is not
    // disturbed by that.
    for (int i = 0; i < c.m_Liste.itemCount(); ++i) {
        if (c.m_Liste.MoveRecordset(i) < 0) break;
        CString v;
        rs->GetValue("No_Insee", v);
        out += (out.empty() ? "" : ",") + v;
    }
    return out;
}

}  // namespace

// The text after the semicolon is the code the chooser opens on, and the part before it is kept in
// front of the answer. From "45001;45002", choosing 45001 gives "45001;45001".
TEST_F(Communes, CodeWithPrefixOpensOnTheLastAndAnswersPrefixPlusChoice)
{
    CString code = "45001;45002", commune, departement;
    std::string courant, liste, filtre;
    ui::Driver pilote;
    // The values are copied out while the chooser is open, because it no longer exists once
    // ChoixCommune has returned.
    pilote.call([&] {
        ASSERT_NE(chooser(), nullptr);
        courant = codeCourant(*chooser());
        liste = codesListes(*chooser());
        filtre = chooser()->itemText(IDC_CC_DEPARTEMENT);
    });
    pilote.click(ui::IDOK);
    EXPECT_EQ(ChoixCommune(code, &commune, &departement, nullptr), ui::IDOK);
    EXPECT_EQ(courant, "45002");
    EXPECT_EQ(filtre, "45");  // the default department
    // The department filter leaves out 18001, although SetUp added it.
    EXPECT_EQ(liste, "45001,45002,45232,45234,45284");
    EXPECT_EQ(code, "45001;45002");
    EXPECT_EQ(commune, "Aillant-sur-Milleron");
    EXPECT_EQ(departement, "Loiret");

    // Another row chosen; Cancel changes nothing.
    code = "45001;45002";
    ui::Driver autre;
    autre.clickCell(IDC_CC_LISTE, 0, 1).click(ui::IDOK);
    EXPECT_EQ(ChoixCommune(code, &commune, &departement, nullptr), ui::IDOK);
    EXPECT_EQ(code, "45001;45001");
    ui::Driver annule;
    annule.click(ui::IDCANCEL);
    // Cancel must leave the caller's code as it was, here one without a prefix.
    code = "45002";
    EXPECT_EQ(ChoixCommune(code, &commune, &departement, nullptr), ui::IDCANCEL);
    EXPECT_EQ(code, "45002");
}

TEST_F(Communes, DepartmentFilters)
{
    // Another department than the default: no department filter, that
    // commune selected.
    CString code = "18001";
    std::string courant, liste, filtre;
    {
        ui::Driver pilote;
        pilote.call([&] {
            courant = codeCourant(*chooser());
            liste = codesListes(*chooser());
            filtre = chooser()->itemText(IDC_CC_DEPARTEMENT);
        });
        pilote.click(ui::IDCANCEL);
        ChoixCommune(code, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(courant, "18001");
    EXPECT_EQ(filtre, "");
    // With no filter the nine communes are listed in code order: the three of SetUp and the six of
    // the sample.
    EXPECT_EQ(liste, "18001,18033,28085,41018,45001,45002,45232,45234,45284");
    // A name filter typed, then a first opening without a code: the
    // default department and the last name filter.
    {
        code = "";
        ui::Driver pilote;
        // The name filter takes effect on the button, not while typing. Among the communes of
        // department 45, "ol" keeps 45232 alone.
        pilote.type(IDC_CC_NOM, "ol").click(IDC_CC_FILTRER).call([&] { liste = codesListes(*chooser()); });
        pilote.clickCell(IDC_CC_LISTE, 0, 1).click(ui::IDOK);
        EXPECT_EQ(ChoixCommune(code, nullptr, nullptr, nullptr), ui::IDOK);
        EXPECT_EQ(liste, "45232");
        EXPECT_EQ(code, "45232");
    }
    {
        // Depends on the block before it: the name filter and the last code chosen are remembered
        // from one opening to the next, and an empty code brings them back with the default
        // department.
        code = "";
        std::string nom;
        ui::Driver pilote;
        pilote.call([&] {
            liste = codesListes(*chooser());
            filtre = chooser()->itemText(IDC_CC_DEPARTEMENT);
            nom = chooser()->itemText(IDC_CC_NOM);
            courant = codeCourant(*chooser());
        });
        pilote.click(ui::IDCANCEL);
        ChoixCommune(code, nullptr, nullptr, nullptr);
        EXPECT_EQ(filtre, "45");
        EXPECT_EQ(nom, "ol");
        EXPECT_EQ(liste, "45232");
        EXPECT_EQ(courant, "45232");  // the last code chosen
    }
}

// The commune's name and department go on one line when the target control is wide enough, and on
// two otherwise.
TEST_F(Communes, ModelessAnswerFitsTheWidthOfItsControl)
{
    CDialGesUlme* d = CGesUlme::CDialGesUlme(0, 3);
    ASSERT_NE(d, nullptr);
    ui::Dialog reponse(ui::dialogTemplate(900, "Réponse", 300, 100, ui::kModalDialogStyle, {}));
    std::vector<long> messages;
    // Records what the chooser reports to the window it answers: 1 after OK and 2 after Cancel, as
    // the last check shows.
    reponse.handleMessage(WM_REPONSE_COMMUNE, [&](ui::WParam w, ui::LParam) -> ui::LResult {
        messages.push_back(static_cast<long>(w));
        return 0;
    });
    ASSERT_TRUE(reponse.createModeless(0, false));
    reponse.addControlPixels("EDIT", "", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 80, 20}, 901);
    // Controls 902 and 903 differ in width, 250 against 320 pixels. "Orléans : Loiret" is expected
    // on one line in the wider one and split in the narrower.
    reponse.addControlPixels("EDIT", "", ui::WS_CHILD | ui::WS_VISIBLE, {0, 30, 250, 50}, 902);
    reponse.addControlPixels("EDIT", "", ui::WS_CHILD | ui::WS_VISIBLE, {0, 60, 320, 80}, 903);
    for (int id : {902, 903}) {
        // GetCommune returns as soon as the chooser is shown; the answer arrives later, when the
        // user closes it.
        ASSERT_EQ(d->GetCommune("45234", &reponse, 901, id), 1);
        ASSERT_NE(d->m_pChoixCommune, nullptr);
        EXPECT_TRUE(d->m_pChoixCommune->isVisible());
        EXPECT_EQ(codeCourant(*d->m_pChoixCommune), "45234");
        ui::Driver pilote;
        pilote.click(ui::IDOK);
        // A modeless window has no modal loop to play the queued steps, so the driver is run on
        // its handle. Afterwards the chooser is hidden but still exists, and the next round can
        // use it again.
        pilote.run(d->m_pChoixCommune->hwnd());
        EXPECT_FALSE(d->m_pChoixCommune->isVisible());
        EXPECT_EQ(reponse.itemText(901), "45234");
    }
    EXPECT_EQ(reponse.itemText(902), "Orléans\nLoiret");
    EXPECT_EQ(reponse.itemText(903), "Orléans : Loiret");
    // Cancel tells the window too, and writes nothing.
    reponse.setItemText(901, "");
    ASSERT_EQ(d->GetCommune("45001", &reponse, 901, 902), 1);
    ui::Driver pilote;
    pilote.click(ui::IDCANCEL);
    pilote.run(d->m_pChoixCommune->hwnd());
    EXPECT_EQ(reponse.itemText(901), "");
    EXPECT_EQ(messages, (std::vector<long>{1, 1, 2}));
    reponse.destroy();
}

// Bit 0x100 of m_StateFlags follows activation: it is set while the chooser is in front and
// cleared when an unrelated window is. The office window must also come back once the chooser has
// answered.
TEST_F(Communes, ModelessChooserActivatesItsOfficeWindowAndShowsItAgain)
{
    CDialGesUlme* d = CGesUlme::CDialGesUlme(0, 3);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isWindow());
    ui::Dialog autre(ui::dialogTemplate(900, "Autre", 100, 50, ui::kModalDialogStyle, {}));
    ASSERT_TRUE(autre.createModeless(0, false));
    // Brings an unrelated window to the front first, so the bit seen later can come only from the
    // chooser.
    sys::setForegroundWindow(autre.hwnd());
    EXPECT_FALSE(d->m_StateFlags & 0x100);
    // The page hides the office window and asks its chooser.
    d->show(sys::SW_HIDE);
    ASSERT_EQ(d->GetCommune("45001", &d->m_DialAffaire, IDC_AFF_INSEE, IDC_AFF_COMMUNE), 1);
    CChoixCommune* c = d->m_pChoixCommune;
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(d->m_StateFlags & 0x100);  // the chooser is the active window
    sys::setForegroundWindow(autre.hwnd());
    EXPECT_FALSE(d->m_StateFlags & 0x100);
    sys::setForegroundWindow(c->hwnd());
    EXPECT_TRUE(d->m_StateFlags & 0x100);
    ui::Driver pilote;
    pilote.click(ui::IDOK);
    pilote.run(c->hwnd());
    EXPECT_EQ(d->m_DialAffaire.itemText(IDC_AFF_INSEE), "45001");
    EXPECT_TRUE(d->isVisible());
    // The page's own answer to the chooser's message shows the office window.
    d->show(sys::SW_HIDE);
    // Sends the page the Cancel report directly, without a chooser, to show that the page's own
    // handling brings the office window back.
    EXPECT_EQ(d->m_DialAffaire.send(WM_REPONSE_COMMUNE, 2, 0), 1);
    EXPECT_TRUE(d->isVisible());
    // A modal chooser has no office window to tell.
    CString code = "45001";
    // The office window from above still exists, but this chooser is opened modally without it and
    // must end normally.
    ui::Driver modal;
    modal.click(ui::IDCANCEL);
    EXPECT_EQ(ChoixCommune(code, nullptr, nullptr, nullptr), ui::IDCANCEL);
    autre.destroy();
}

TEST_F(Communes, ImportChangesAndAddsCommunesAndCountsThem)
{
    // 45234 changed, 45999 and 18999 new.
    const std::string texte = ligne("45234", "ORLEANS", "619300", "6755000", "45100") + "\r\n" +
                              ligne("45999", "Nouvelle", "600000", "6700000", "45999") + "\r\n" +
                              ligne("18999", "Autre", "  1234", "   -56", "18") + "\r\n";
    ASSERT_TRUE(sys::replaceFile("C:\\GES\\communes.txt", texte));
    // Stands in for the file dialog: it checks the folder proposed, then hands back the file
    // written above.
    CChoixCommune::s_ChoixFichier = [](const std::string& initial, std::string& chosen) {
        EXPECT_EQ(initial, "G:\\GESULME\\COMMUNES\\*.*");
        chosen = "C:\\GES\\communes.txt";
        return true;
    };
    CString code = "45234";
    ui::Driver pilote;
    // The import takes effect at once, so the Cancel that closes the chooser does not undo it.
    pilote.click(IDC_CC_IMPORTER).answer(ui::IDOK).click(ui::IDCANCEL);
    ChoixCommune(code, nullptr, nullptr, nullptr);
    ASSERT_EQ(pilote.boxes().size(), 1u);
    EXPECT_EQ(pilote.boxes()[0].text, "3 Communes ont été Ajoutées/Modifées");
    // The coordinates come back as numbers: the padded "  1234" is read as 1234 and "   -56" as
    // -56. The existing row 45234 is changed in place and gets the same fourth column as the two
    // new ones.
    EXPECT_EQ(shell("SELECT * FROM GCommunes WHERE TCOM_INSEE COLLATE BINARY IN ('45234','45999','18999') "
                    "ORDER BY TCOM_INSEE COLLATE BINARY;"),
              "18999|Autre|18|5|1234|-56\n45234|ORLEANS|45100|5|619300|6755000\n45999|Nouvelle|45999|5|600000|6700000");
    // Nine communes before the import and two new ones; a second row for 45234 would give 12.
    EXPECT_EQ(shell("SELECT count(*) FROM GCommunes;"), "11");
    // The temporary database is gone.
    for (const std::string& n : tavik::test::listHostDir(sys::hostPath("C:\\TEMP")))
        EXPECT_EQ(n.find("~TmpGesulme"), std::string::npos) << n;
}

// A bad line does not stop the import: the lines after it are still read. Here the first and last
// of five are taken, and the last shows that a missing postal code is no reason to refuse.
TEST_F(Communes, UnreadableLinesAreReportedWithTheirNumbers)
{
    // The import is called without a dialog here, so the office has to be opened first.
    ASSERT_EQ(g_InitGesUlme(), 1);
    const std::string lettres = ligne("45996", "Lettres", "60x000", "6700000", "");
    const std::string texte = ligne("45998", "Bonne", "600000", "6700000", "45998") + "\n" + "45997Courte  12\n" +
                              lettres + "\n" + "\n" + ligne("45995", "Sans CP", "600000", "6700000", "") + "\n";
    ASSERT_TRUE(sys::replaceFile("C:\\GES\\bad.txt", texte));
    std::vector<std::string> rejets;
    EXPECT_EQ(ImporteFichierCommunes("C:\\GES\\bad.txt", &rejets), 2);
    // Numbers start at 1 and count the rejected lines too. An empty line is reported like the
    // others, with nothing after the colon.
    EXPECT_EQ(rejets, (std::vector<std::string>{"ligne 2 : 45997Courte  12", "ligne 3 : " + lettres, "ligne 4 : "}));
    EXPECT_EQ(shell("SELECT TCOM_INSEE, VAL_ALP, COD_POS FROM GCommunes WHERE TCOM_INSEE COLLATE BINARY > '45990' "
                    "ORDER BY 1 COLLATE BINARY;"),
              "45995|Sans CP|\n45998|Bonne|45998");
    // A file that cannot be found gives -1, which differs from the count of a file with no usable
    // line. The list of rejects may be left out.
    EXPECT_EQ(ImporteFichierCommunes("C:\\GES\\absent.txt"), -1);
    // Many imports on one connection: each temporary database is let go.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ImporteFichierCommunes("C:\\GES\\bad.txt"), 2) << i;
}

TEST(LigneCommune, FixedColumns)
{
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow: the
    // "a" of "ans" would become part of the character.
    const std::string orleans = ligne("45234", "Orl\xE9" "ans", "619200", "6754900", "45000");
    // A line needs 60 characters, up to the end of y: at 59 the last digit of y is gone and it is
    // refused, while the postal code may be missing. A coordinate may carry a sign but must be a
    // whole number, so "6192.0" and a blank are refused. A final carriage return is ignored, and "
    // 45 " is trimmed to "45".
    const struct {
        std::string ligne;
        bool lue;
        long x, y;
        const char* cp;
    } kCas[] = {
        {orleans, true, 619200, 6754900, "45000"},
        {orleans + "\r", true, 619200, 6754900, "45000"},
        {orleans.substr(0, 60), true, 619200, 6754900, ""},
        {orleans.substr(0, 59), false, 0, 0, ""},
        {ligne("45234", "Orl\xE9" "ans", "6192.0", "6754900", ""), false, 0, 0, ""},
        {ligne("45234", "Orl\xE9" "ans", "", "6754900", ""), false, 0, 0, ""},
        {ligne("45234", "Orl\xE9" "ans", "-19200", "-4900", " 45 "), true, -19200, -4900, "45"},
        {ligne("45234", "Orl\xE9" "ans", "9999999", "+12", ""), true, 9999999, 12, ""},
    };
    for (const auto& c : kCas) {
        LigneCommune l;
        ASSERT_EQ(LitLigneCommune(c.ligne, l), c.lue) << c.ligne;
        // For a refused line just the result counts; the fields of l are not examined.
        if (!c.lue) continue;
        EXPECT_EQ(l.insee, "45234");
        EXPECT_EQ(l.nom, "Orl\xE9" "ans");
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
        EXPECT_EQ(l.codePostal, c.cp);
    }
}
