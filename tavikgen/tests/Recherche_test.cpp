// The office window's advanced search on a copy of the sample office
// database, driven by ui::Driver: the clauses of its fields (some compared
// word for word) and the affairs the window then lists, against
// hand-written queries of the sqlite3 shell; the lists it fills with bound
// values; the operation codes; the fields that survive,
// the picks in the CAD host and the end told to the window; the caption
// help, the colours and the drawn buttons.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/fVar.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/CGesUlmeRecherche.h"
#include "tavikgen/office/OpCodes.h"
#include "tavikgen/tests/BaseBureau.h"

namespace {

using bureau::affairesListe;
using bureau::affairesShell;
using bureau::fenetre;
using bureau::shell;

class Recherche : public ::testing::Test {
protected:
    void SetUp() override
    {
        bureau::prepareBase();  // with the upgrade's columns
        if (HasFatalFailure()) return;
        // Day numbers: 43862 is 1 February 2020, 43845 15 January 2020.
        shell(sys::toUtf8(
            "INSERT INTO GAFFAIRES (REF_ARC, ATITRE, TCOM_INSEE, DAT_CLOTUR) VALUES "
            "('03012', 'Bornage à Orléans', '45234', 43862), ('03013', 'Division orleans sud', '45232', 43845), "
            "('04030', 'Plan Orlèans', '41018', 43900), ('1030', 'Autre chose', NULL, NULL), "
            "('AF-9', 'Orlêans', NULL, 43862.5);"
            "UPDATE GAFFAIRES SET GOpCode = 'B1;A1' WHERE REF_ARC = 'AF-1235' COLLATE BINARY;"
            "INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, DEP, TRCOMINSEE, PSECTION, NUM_PAR, ANC_PAR, RUE_LD, NUM_RUE) "
            "VALUES ('03012', '45234', '45', 234, 'BK', 7, 12, 'Chemin de l''Ouest', '101'), "
            "('AF-1236', '45232', '45', 232, 'AB', 12, NULL, 'Rue du Parc', '12 bis');"
            "INSERT INTO gc_coor2 VALUES ('03012', 599900, 6500000, 150), ('03013', 600300, 6500000, 200);"
            "DELETE FROM OPCODES;"
            "INSERT INTO OPCODES VALUES ('05','Divers','Plan'),('A1','Bornage','Bornage amiable'),"
            "('A2','Bornage','Bornage judiciaire'),('B1','Division','Division en lots');"));
    }
    void TearDown() override { bureau::fermeBureau(); }
};

CGesUlmeRecherche* recherche()
{
    auto* r = dynamic_cast<CGesUlmeRecherche*>(ui::currentModalDialog());
    EXPECT_NE(r, nullptr);
    return r;
}

// The entries of a combo of the search once dropped down.
std::vector<std::string> deroule(int id)
{
    ui::ComboBox c(recherche()->item(id));
    c.showDropDown(true);
    std::vector<std::string> v;
    for (int i = 0; i < c.count(); ++i) v.push_back(c.lbText(i));
    c.showDropDown(false);
    return v;
}

// A pick in the CAD host: the prompts asked, the points and circle given.
class Pointeur : public CAcadFunctions {
public:
    std::vector<std::string> appels;
    int GAcadGetPoint(double* base, const char* prompt, double* point) override
    {
        appels.push_back(std::string("P|") + prompt + "|" + (base ? "base" : "-"));
        const double p[2][3] = {{618300.7, 6754400.2, 0}, {618000.9, 6754450.3, 0}};
        const double* q = p[n_++ % 2];
        point[0] = q[0], point[1] = q[1], point[2] = q[2];
        return 1;
    }
    int GAcadGetCircle(double* centre, const char* prompt, double* centreOut, double& rayon) override
    {
        appels.push_back(std::string("C|") + prompt + "|" + std::to_string(static_cast<long>(centre[0])) + "," +
                         std::to_string(static_cast<long>(centre[1])));
        centreOut[0] = centre[0], centreOut[1] = centre[1], centreOut[2] = 0;
        rayon = 500.6;
        return 1;
    }

private:
    int n_ = 0;
};

}  // namespace

// Each row: the fields filled, the date type (-1 none), the mode, the
// clause (null: not compared as text) and the same selection written for
// the sqlite3 shell, in the list's join; every row selects some affairs.
TEST_F(Recherche, EachFilledFieldSelectsTheAffairsOfAHandWrittenQuery)
{
    struct Cas {
        std::vector<std::pair<int, std::string>> champs;
        int typeDate;
        int mode;
        const char* clause;
        std::string shell;
    };
    const std::string orleans = "(ATITRE LIKE '%orleans%' OR ATITRE LIKE '%orléans%' OR ATITRE LIKE '%orlèans%' OR "
                                "ATITRE LIKE '%orlêans%' OR ATITRE LIKE '%orlëans%')";
    const std::string dans = "GAFFAIRES.REF_ARC COLLATE BINARY IN (SELECT REF_ARC FROM ";
    const std::vector<Cas> cas = {
        // Clauses compared word for word.
        {{{1046, "030"}}, -1, 0, " WHERE REF_ARC LIKE \"030%\"", "GAFFAIRES.REF_ARC LIKE '030%'"},
        {{{1046, "030"}, {1047, "Orléans"}}, -1, 1,
         " WHERE REF_ARC LIKE \"030%\"  OR ATITRE LIKE \"%Orl[eEéèêë]ans%\"", "GAFFAIRES.REF_ARC LIKE '030%' OR " + orleans},
        {{{1063, "1/2/2020"}}, 3, 0, " WHERE DAT_CLOTUR>=#02/01/2020#",
         "DAT_CLOTUR >= julianday('2020-02-01') - julianday('1899-12-30')"},
        {{{1070, "12"}}, -1, 0,
         " WHERE REF_ARC IN (SELECT REF_ARC FROM GPARCELLES WHERE  (NUM_PAR=12 OR ANC_PAR=12) GROUP BY REF_ARC)",
         dans + "GPARCELLES WHERE NUM_PAR = 12 OR ANC_PAR = 12)"},
        {{{1073, "600000"}, {1075, "0"}}, -1, 0,
         " WHERE REF_ARC IN (SELECT REF_ARC FROM gc_coor2 WHERE  COO_CENX+RAY_ACT>600000 AND COO_CENX-RAY_ACT<600000  "
         "GROUP BY REF_ARC)",
         dans + "gc_coor2 WHERE COO_CENX - RAY_ACT < 600000 AND 600000 < COO_CENX + RAY_ACT)"},
        // The other fields.
        {{{1047, "Orléans"}, {1002, "45234"}}, -1, 0, nullptr, orleans + " AND GAFFAIRES.TCOM_INSEE LIKE '%45234%'"},
        {{{1063, "1/1/2020"}, {1064, "31/1/2020"}}, 3, 0, " WHERE DAT_CLOTUR>=#01/01/2020# AND DAT_CLOTUR<=#01/31/2020#",
         "DAT_CLOTUR BETWEEN julianday('2020-01-01') - julianday('1899-12-30') AND "
         "julianday('2020-01-31') - julianday('1899-12-30')"},
        {{{1103, "Durand"}}, -1, 0, nullptr, "NOM_RESCHA = 'Durand' COLLATE NOCASE"},
        {{{1101, "Armoire A"}}, -1, 0, nullptr, "LieuArchi = 'Armoire A' COLLATE NOCASE"},
        {{{1060, "1"}}, -1, 0, " WHERE SEC_ACT=1", "SEC_ACT = 1"},
        {{{1105, "A1"}}, -1, 0, nullptr, "GOpCode LIKE '%A1%'"},
        {{{1055, "100"}, {1056, "115"}}, -1, 0, nullptr,
         dans + "GPARCELLES WHERE NUM_RUE COLLATE BINARY <> '' AND NUM_RUE NOT GLOB '*[^0-9]*' AND "
                "CAST(NUM_RUE COLLATE BINARY AS INTEGER) BETWEEN 100 AND 115)"},
        {{{1055, "112"}}, -1, 0, nullptr, dans + "GPARCELLES WHERE NUM_RUE = '112' COLLATE BINARY)"},
        {{{1071, "ouest"}, {1069, "BK"}}, -1, 0, nullptr,
         dans + "GPARCELLES WHERE RUE_LD LIKE '%ouest%' AND PSECTION = 'BK' COLLATE NOCASE)"},
        {{{1122, "100002"}, {1041, "2"}}, -1, 0, nullptr, dans + "GINTERVENANTS WHERE GI_INDEX = 100002)"},
        {{{1041, "2"}}, -1, 0, nullptr, dans + "GINTERVENANTS WHERE TYP_CLIDON = 2)"},
        {{{1057, "1234"}}, -1, 0, nullptr, dans + "GDOC_ARP WHERE NUM_DOCARP = '1234' COLLATE BINARY)"},
        {{{1057, "1000"}, {1058, "2000"}}, -1, 0, nullptr,
         dans + "GDOC_ARP WHERE CAST(NUM_DOCARP COLLATE BINARY AS INTEGER) BETWEEN 1000 AND 2000)"},
        {{{1073, "618000"}, {1074, "6754500"}, {1075, "500"}}, -1, 0, nullptr,
         dans + "gc_coor2 WHERE abs(COO_CENX - 618000) < 500 AND abs(COO_CENY - 6754500) < 500)"},
        {{{1153, "618300"}, {1154, "6754400"}, {1155, "400"}}, -1, 0, nullptr,
         dans + "GCHTMinMax WHERE 618300 BETWEEN X_MIN AND X_MAX AND 6754400 BETWEEN Y_MIN AND Y_MAX AND "
                "X_MAX - X_MIN <= 400 AND Y_MAX - Y_MIN <= 400)"},
        // The box meets the square of 150 m either side of the point.
        {{{1153, "617000"}, {1154, "6750000"}, {1158, "150"}, {1155, "500"}, {1156, "400"}}, -1, 0, nullptr,
         dans + "GCHTMinMax WHERE X_MIN <= 617150 AND X_MAX >= 616850 AND Y_MIN <= 6750150 AND Y_MAX >= 6749850 AND "
                "X_MAX - X_MIN <= 500 AND Y_MAX - Y_MIN <= 400)"},
        {{{1053, "projet"}}, -1, 0, nullptr, dans + "GCHTMinMax WHERE NOM_CHT LIKE '%projet%')"},
        {{{1046, "AF-1237"}, {1001, "45234"}}, -1, 1, nullptr,
         "GAFFAIRES.REF_ARC LIKE 'AF-1237%' OR " + dans + "GPARCELLES WHERE TCOM_INSEE = '45234' COLLATE BINARY)"},
    };
    // Edits are typed into; combos are set as a choice leaves them.
    const std::vector<int> combos = {1103, 1060, 1063, 1064, 1101, 1041, 1069, 1070, 1071};
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    for (const Cas& c : cas) {
        std::string nom;
        for (const auto& [id, texte] : c.champs) nom += std::to_string(id) + "=" + texte + " ";
        SCOPED_TRACE(nom + (c.mode ? "OU" : "ET"));
        ui::Driver pilote;
        pilote.click(IDC_B_RECHERCHE);
        for (const auto& [id, texte] : c.champs) {
            if (std::find(combos.begin(), combos.end(), id) == combos.end()) pilote.type(id, texte);
            else pilote.call([id = id, texte = texte] { recherche()->setItemText(id, texte); });
        }
        if (c.typeDate >= 0) pilote.select(IDC_RECH_TYPEDATE, c.typeDate);
        pilote.click(c.mode ? IDC_RECH_MODEOU : ui::IDOK);
        pilote.run(d->hwnd());
        ASSERT_EQ(ui::currentModalDialog(), nullptr);
        if (c.clause) {
            EXPECT_EQ(d->m_Filtre, c.clause);
        }
        ASSERT_FALSE(d->m_StateFlags & 2) << d->m_Filtre;
        const std::vector<std::string> attendu = affairesShell(sys::toUtf8(c.shell));
        EXPECT_FALSE(attendu.empty());
        EXPECT_EQ(affairesListe(*d), attendu) << d->m_Filtre;
    }
    // Nothing filled, or only what is no number where a number is asked:
    // no clause, the services.
    for (const char* activite : {"", "1 OR 1=1"}) {
        ui::Driver pilote;
        pilote.click(IDC_B_RECHERCHE)
            .call([activite] { recherche()->setItemText(IDC_RECH_ACTIVITE, activite); })
            .click(ui::IDOK);
        pilote.run(d->hwnd());
        EXPECT_EQ(d->m_Filtre, "") << activite;
        EXPECT_TRUE(d->m_StateFlags & 2) << activite;
    }
}

TEST_F(Recherche, TheListsBindWhatIsTyped)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    ui::Driver pilote;
    pilote.click(IDC_B_RECHERCHE)
        .call([] {
            EXPECT_EQ(deroule(IDC_RECH_RESPONSABLE), (std::vector<std::string>{"", "Durand", "Martin"}));
            EXPECT_EQ(deroule(IDC_RECH_LIEU), (std::vector<std::string>{"", "Armoire A", "Armoire B"}));
            EXPECT_TRUE(deroule(IDC_RECH_SECTION).empty());  // no commune yet
        })
        .type(IDC_RECH_INSEE, "45234")
        .type(IDC_RECH_NOTE, "")
        .call([] {
            EXPECT_EQ(recherche()->itemText(IDC_RECH_COMMUNE), "Orléans\nLoiret");
            EXPECT_EQ(deroule(IDC_RECH_SECTION), (std::vector<std::string>{"AC", "BK"}));
            recherche()->setItemText(IDC_RECH_SECTION, "BK");
            EXPECT_EQ(deroule(IDC_RECH_PARCELLE), (std::vector<std::string>{"7", "112", "113"}));
            recherche()->setItemText(IDC_RECH_RUE, "*l'ou*");
            EXPECT_EQ(deroule(IDC_RECH_RUE), std::vector<std::string>{"Chemin de l'Ouest"});
            EXPECT_EQ(recherche()->itemText(IDC_RECH_RUE), "l'ou");
            recherche()->setItemText(IDC_RECH_RUE, "");
            EXPECT_EQ(deroule(IDC_RECH_RUE),
                      (std::vector<std::string>{"Bannier", "Chemin de l'Ouest", "des Prés"}));
        })
        // A code that is no number for the commune part lists nothing; a
        // quote is a character like another.
        .type(IDC_RECH_INSEE, "45'34")
        .type(IDC_RECH_NOTE, "")
        .call([] {
            EXPECT_EQ(recherche()->itemText(IDC_RECH_COMMUNE), "\n");
            EXPECT_EQ(deroule(IDC_RECH_PARCELLE), (std::vector<std::string>{"7", "112", "113"}));  // left as it was
            EXPECT_TRUE(deroule(IDC_RECH_SECTION).empty());
            recherche()->setItemText(IDC_RECH_INSEE, "4'");
            recherche()->setItemText(IDC_RECH_RUE, "");
            EXPECT_TRUE(deroule(IDC_RECH_RUE).empty());
        })
        .close(ui::IDCANCEL);
    pilote.run(d->hwnd());
    EXPECT_EQ(shell("SELECT count(*) FROM GPARCELLES;"), "6");  // nothing written
}

TEST_F(Recherche, AnOperationCodeReplacesTheCodesOrWithShiftIsAdded)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // The menu is built once a load: two of its codes, whichever table
    // built it. A code's command is its entry's place plus one.
    ConstruitMenuOpCodes();
    std::vector<std::pair<int, std::string>> codes;
    const CStringArray& entrees = EntreesOpCodes();
    for (std::size_t i = 0; i < entrees.size(); ++i)
        if (entrees[i].size() > 3 && entrees[i][2] == ':' && entrees[i] >= "A")
            codes.emplace_back(static_cast<int>(i) + 1, entrees[i].substr(0, 2));
    ASSERT_GE(codes.size(), 2u);
    const auto [x, codeX] = codes[0];
    const auto [y, codeY] = codes[1];
    shell("UPDATE GAFFAIRES SET GOpCode = '" + codeY + ";" + codeX + "' WHERE REF_ARC = 'AF-1236' COLLATE BINARY;");
    const auto vaut = [](const std::string& attendu) {
        return [attendu] { EXPECT_EQ(recherche()->itemText(IDC_RECH_OPERATIONS), attendu); };
    };
    ui::Driver pilote;
    pilote.click(IDC_B_RECHERCHE)
        .type(IDC_RECH_OPERATIONS, codeY)
        .click(IDC_RECH_BOPERATION, ui::kShift)
        .menu(x)
        .call(vaut(codeY + ";" + codeX))
        .click(IDC_RECH_BOPERATION)
        .menu(x)
        .call(vaut(codeX))
        .click(IDC_RECH_BOPERATION)
        .menu(0)  // nothing chosen: nothing changes
        .call(vaut(codeX))
        .call([] { recherche()->setItemText(IDC_RECH_OPERATIONS, ""); })
        .click(IDC_RECH_BOPERATION, ui::kShift)
        .menu(y)
        .call(vaut(codeY))
        .click(ui::IDOK);
    pilote.run(d->hwnd());
    EXPECT_EQ(d->m_Filtre, " WHERE GOpCode LIKE \"%" + codeY + "%\"");
    EXPECT_EQ(affairesListe(*d), affairesShell("GOpCode LIKE '%" + codeY + "%'"));
    EXPECT_NE(affairesListe(*d), std::vector<std::string>{});
}

TEST_F(Recherche, InsideTheCadHostTheFieldsSurviveAndThePicksFillThem)
{
    Pointeur acad;
    ASSERT_EQ(vfVar.pAcadFunctions, &acad);
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    {
        ui::Driver pilote;
        pilote.click(IDC_B_RECHERCHE);
        pilote.run(d->hwnd());
    }
    CGesUlmeRecherche* r = d->m_pRecherche;
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isVisible());
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(ui::Window(r->item(IDC_RECH_BPOINT)).isVisible());
    {
        ui::Driver pilote;
        pilote.click(IDC_RECH_BPOINT)
            .call([&] {
                EXPECT_TRUE(r->isVisible());  // shown again after the pick
                EXPECT_EQ(r->itemText(IDC_RECH_PX), "618300");
                EXPECT_EQ(r->itemText(IDC_RECH_PY), "6754400");
            })
            .click(IDC_RECH_BCENTRE)
            .type(IDC_RECH_NUMERO, "AF")
            .click(ui::IDOK);
        pilote.run(r->hwnd());
    }
    EXPECT_EQ(acad.appels, (std::vector<std::string>{"P|\nPoint se trouvant dans le Chantier : |-",
                                                     "P|\nPoint se trouvant dans le Chantier : |-",
                                                     "C|\nRayon de recherche : |618000,6754450"}));
    EXPECT_EQ(r->itemText(IDC_RECH_CX), "618000");
    EXPECT_EQ(r->itemText(IDC_RECH_CY), "6754450");
    EXPECT_EQ(r->itemText(IDC_RECH_RAYON), "500");
    EXPECT_FALSE(r->isVisible());
    EXPECT_TRUE(d->isVisible());  // told the end
    EXPECT_EQ(d->m_Filtre,
              " WHERE REF_ARC LIKE \"AF%\" AND REF_ARC IN (SELECT REF_ARC FROM gc_coor2 WHERE  COO_CENX>617500 AND "
              "COO_CENX<618500  AND COO_CENY>6753950 AND COO_CENY<6754950  GROUP BY REF_ARC) AND REF_ARC IN (SELECT "
              "REF_ARC FROM GCHTMinMax WHERE  X_MIN<=618300 AND X_MAX>=618300 AND Y_MIN<=6754400 AND Y_MAX>=6754400 "
              "GROUP BY REF_ARC)");
    EXPECT_EQ(affairesListe(*d),
              affairesShell("GAFFAIRES.REF_ARC LIKE 'AF%' AND GAFFAIRES.REF_ARC COLLATE BINARY IN (SELECT REF_ARC FROM "
                            "gc_coor2 WHERE abs(COO_CENX - 618000) < 500 AND abs(COO_CENY - 6754450) < 500) AND "
                            "GAFFAIRES.REF_ARC COLLATE BINARY IN (SELECT REF_ARC FROM GCHTMinMax WHERE 618300 BETWEEN "
                            "X_MIN AND X_MAX AND 6754400 BETWEEN Y_MIN AND Y_MAX)"));
    const CString filtre = d->m_Filtre;
    // Opened again: the same dialog with its fields; emptied, then cancelled.
    {
        ui::Driver pilote;
        pilote.click(IDC_B_RECHERCHE);
        pilote.run(d->hwnd());
    }
    EXPECT_EQ(d->m_pRecherche, r);
    EXPECT_EQ(r->itemText(IDC_RECH_NUMERO), "AF");
    EXPECT_EQ(r->itemText(IDC_RECH_PX), "618300");
    {
        ui::Driver pilote;
        pilote.click(IDC_RECH_INIT)
            .call([&] {
                for (int id : {IDC_RECH_NUMERO, IDC_RECH_PX, IDC_RECH_CX, IDC_RECH_RAYON})
                    EXPECT_EQ(r->itemText(id), "") << id;
            })
            .click(ui::IDCANCEL);
        pilote.run(r->hwnd());
    }
    EXPECT_FALSE(r->isVisible());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->m_Filtre, filtre);  // a cancel changes nothing
    // The commune chooser's answer shows the dialog again.
    r->send(WM_REPONSE_COMMUNE, 0, 0);
    EXPECT_TRUE(r->isVisible());
}

TEST_F(Recherche, HoverHelpColoursAndDrawnButtons)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    ui::Driver pilote;
    pilote.click(IDC_B_RECHERCHE)
        .hover(IDC_RECH_NUMERO)
        .call([] {
            EXPECT_EQ(recherche()->text(), "No d'affaire : '030*' >> Filtre les affaires commencant par '030'");
        })
        .hover(IDC_RECH_BINSEE)
        .call([] { EXPECT_EQ(recherche()->text(), "Saisie du No INSEE de la commune relative à la parcelle"); })
        .hover(IDC_RECH_HAUTEUR)
        .call([] {
            EXPECT_EQ(recherche()->text(), "Recherche par Coordonnées en LAMBERT II Etendu (Si pas de Rayon on prend "
                                           "celui du la base de donnée)");
        })
        .call([] {
            CGesUlmeRecherche* r = recherche();
            r->setItemText(IDC_RECH_COMMUNE, "Orléans");
            const std::string image = ui::dump(r->hwnd());
            const struct {
                const char* classe;
                int id;
                const char* couleurs;
            } zones[] = {{"edit", 1046, "sur #c8ffff"}, {"edit", 1001, "sur #ffc8ff"}, {"edit", 1073, "sur #ffc8ff"},
                         {"edit", 1153, "sur #ffdcdc"}, {"edit", 1158, "sur #ffdcdc"}, {"Static", 1115, "#0000ff sur"}};
            for (const auto& z : zones) {
                const std::string cle = "\n  " + std::string(z.classe) + " #" + std::to_string(z.id) + " ";
                const std::size_t l = image.find(cle);
                ASSERT_NE(l, std::string::npos) << z.id;
                const std::string ligne = image.substr(l + 1, image.find('\n', l + 1) - l - 1);
                EXPECT_NE(ligne.find(z.couleurs), std::string::npos) << ligne;
            }
            ui::Window bouton(r->item(IDC_RECH_BCLIENT));
            bouton.redraw();
            const std::string dessin = bouton.canvas().text();
            EXPECT_EQ(dessin.rfind("control ", 0), 0u) << dessin;
            EXPECT_NE(dessin.find(" push\n"), std::string::npos) << dessin;
            EXPECT_NE(dessin.find("\"Nom Client...*>>\""), std::string::npos) << dessin;
        })
        .click(ui::IDCANCEL);
    pilote.run(d->hwnd());
}
