// Display configurations: the configuration text, the stored
// configurations, layout <-> columns, the filters' description, the dialog
// (cancel, hidden types, buttons, hints); the code-column chooser.
#include "geomesure/windows/CDialDefAffichage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/tests/DossierDeTest.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudListsCodes.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/windows/CDialListCodes.h"
#include "geomesure/windows/Ressources.h"
#include "geomesure/windows/VAdudListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"

namespace {

constexpr int kList = 100;

// Gives each test a small dictionary of codes and a live report list on a modeless page, so that
// layouts can be turned into real columns and read back.
class Affichage : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // The first field of a code is its type letter, the second its default width, the third
        // its title: "No=N;60;Nom" shows up in colonnes() as "No:60(Nom)N".
        ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
              "[CODES]\r\n"
              "No=N;60;Nom;Nom du point\r\n"
              "05=N;55;Visé\r\n"
              "17=R;30;Hauteur\r\n"
              "_X=C;90;X\r\n"
              "_Y=C;80;Y\r\n"
              "04=T;40;Code\r\n"
              "TY=T;20;Type\r\n"
              "OK=B;20;Valide\r\n"
              "[GROUPES_DE_CODES]\r\n"
              "Coord=_X;_Y\r\n");
        // These tables are global and outlive a test, so they are reset once the ini is written
        // and again in TearDown.
        g_VAdudCodes.Reset();
        g_VAdudListsCodes.Reset();
        ui::DialogTemplate t;
        t.title = "Table";
        t.cx = 300;
        t.cy = 120;
        t.controls = {ui::listView(kList, 0, 0, 300, 120, ui::LVS_REPORT | ui::LVS_OWNERDATA)};
        page.setTemplate(t);
        // The page has to be created before page.item can give the list control that is subclassed
        // next.
        page.createModeless();
        list.subclass(page.item(kList));
    }
    void TearDown() override
    {
        g_VAdudCodes.Reset();
        g_VAdudListsCodes.Reset();
    }
    // Each column: its codes and width, in display order.
    std::string colonnes()
    {
        std::string s;
        for (int c : list.DisplayColumns()) {
            const int* k = list.ColumnCodes(c);
            // The narrow column 0 carries no codes and is left out. The code list of a column ends
            // with a zero.
            if (!k) continue;
            // __CodeStr reuses one buffer, so its text is appended before the next call overwrites
            // it.
            for (const int* i = k; *i; ++i) s += std::string(i == k ? "" : ",") + __CodeStr(*i);
            s += ":" + std::to_string(list.GetColumnWidth(c)) + "(" + list.columnTitle(c) + ")" +
                 static_cast<char>(list.ColumnType(c)) + " ";
        }
        return s;
    }
    // Declared before the list so that it is destroyed after it.
    ui::Dialog page;
    VAdudListCtrl list;
};

TEST_F(Affichage, ConfigurationTextNeedsSixFieldsAndResetsTheModes)
{
    CDialDefAffichage d;
    d.SetConfigString("1;9;10;20;*Q;No:0060!;3;2;38:(Paysage)");
    EXPECT_EQ(d.GetConfigString(), "1;9;10;20;*Q;No:0060!;3;2;38:(Paysage)");
    d.SetConfigString("a;b;c;d;e");  // five fields: nothing changes
    EXPECT_EQ(d.GetConfigString(), "1;9;10;20;*Q;No:0060!;3;2;38:(Paysage)");
    d.SetConfigString(";;;;;_X!");  // six: the smart filter and the mode back to 0
    // Six fields do not reach the ninth, which keeps "38:(Paysage)" from the first text.
    EXPECT_EQ(d.GetConfigString(), ";;;;;_X!;0;0;38:(Paysage)");
    EXPECT_EQ(d.getStringFiltres(), "");
    d.SetConfigString("12;AB;5;;;x;3");
    // "AB" reads as 0 and still gives "Nmax:0", while the empty fourth field gives no text at all;
    // the 3 in seventh place gives "points à calculer".
    EXPECT_EQ(d.getStringFiltres(), "points à calculer,Nmin:12,Nmax:0,Cmin:5");
}

TEST_F(Affichage, StoredConfigurationsAndTheLastOneFallingBackToTheDefault)
{
    CDialDefAffichage d;
    d.SetConfigString("1;2;;;;No:0060!_X:0090!;0;1;55:(Portrait)");
    ASSERT_EQ(d.ConfigSave("VIEW_STANDARD", "DEFAULT", "défaut; des points"), 1);
    // Overwrites every field that is checked below, so the values found there can only come from
    // the load.
    d.SetConfigString(";;;;;No!;0;0;");
    EXPECT_EQ(d.ConfigLoad("VIEW_STANDARD", "*"), 1);  // no LASTCONFIG: DEFAULT
    EXPECT_EQ(d.m_Affichage, "No:0060!_X:0090!");
    EXPECT_EQ(d.m_ModeAffichage, 1);
    char v[200] = {};
    gets_ini("TOPO", "VIEW_STANDARD", "L", "DEFAULT", v, sizeof v);
    // The semicolon of the description is stored as a space, since it would otherwise shift the
    // nine configuration fields that follow.
    EXPECT_STREQ(v, "défaut  des points;1;2;;;;No:0060!_X:0090!;0;1;55:(Portrait)");
    // A LASTCONFIG whose layout is too short is passed over too.
    sets_ini("TOPO", "VIEW_STANDARD", "L", "LASTCONFIG", "x;;;;;;abc;0;0;");
    // Cleared so that the layout can only come from DEFAULT, "abc" being refused.
    d.m_Affichage.clear();
    EXPECT_EQ(d.ConfigLoad("VIEW_STANDARD", "*"), 1);
    EXPECT_EQ(d.m_Affichage, "No:0060!_X:0090!");
    sets_ini("TOPO", "VIEW_STANDARD", "L", "LASTCONFIG", "x;;;;;;_Y:0010!;0;0;");
    EXPECT_EQ(d.ConfigLoad("VIEW_STANDARD", "*"), 1);
    EXPECT_EQ(d.m_Affichage, "_Y:0010!");
    // The reference store is read after the local one; short values refused.
    ecrit("C:\\TAVIK_32\\REF\\INI\\TOPO.def", "[VIEW_CARNET]\r\nRESEAU=r;;;;;;05!;0;0;\r\nCOURT=x;1\r\n");
    EXPECT_EQ(d.ConfigLoad("VIEW_CARNET", "RESEAU"), 1);
    EXPECT_EQ(d.m_Famille, "VIEW_CARNET");
    // A failed load returns 0 and leaves the layout alone: "05!" from RESEAU survives both
    // attempts.
    EXPECT_EQ(d.ConfigLoad("VIEW_CARNET", "COURT"), 0);
    EXPECT_EQ(d.ConfigLoad("VIEW_CARNET", "ABSENT"), 0);
    EXPECT_EQ(d.m_Affichage, "05!");
}

TEST_F(Affichage, LayoutToColumnsAndBack)
{
    CDialDefAffichage d;
    // Five columns are written but four are built: "ZZ,No" is dropped whole, although "No" is a
    // known code.
    d.m_Affichage = "No!_X,_Y!ZZ,No:0030!04:1!05,17:0070!";
    EXPECT_EQ(d.ListColumnsFromASCII(&list), 4);
    EXPECT_EQ(list.m_nFirstDataCol, 1);
    EXPECT_EQ(list.columnWidth(0), 20);
    // No width: the largest of its codes; ":1" gives 2; an unknown code drops its column.
    EXPECT_EQ(colonnes(), "No:60(Nom)N _X,_Y:90(X/Y)C 04:2(Code)T 05,17:70(Visé/Hauteur)R ");
    // The mask 3 keeps the justification bits only. Type N is aligned right, type T left.
    EXPECT_EQ(list.columnFormat(1) & 3, ui::LVCFMT_RIGHT);
    EXPECT_EQ(list.columnFormat(3) & 3, ui::LVCFMT_LEFT);
    const CString texte = d.ListColumnsToASCII(&list);
    // Widths are written with four digits, and those left out before are now explicit: "No" gets
    // 0060, and "04:1" has become 0002.
    EXPECT_EQ(texte, "No:0060!_X,_Y:0090!04:0002!05,17:0070!");
    EXPECT_EQ(d.m_Affichage, texte);
    const std::string avant = colonnes();
    EXPECT_EQ(d.ListColumnsFromASCII(&list), 4);
    EXPECT_EQ(colonnes(), avant);
    // Display order is the layout's order.
    ASSERT_TRUE(list.setColumnOrder({0, 3, 1, 2, 4}));
    // Column 3 is "04" and is now shown first; the text follows the display order, not the column
    // indexes.
    EXPECT_EQ(d.ListColumnsToASCII(&list), "04:0002!No:0060!_X,_Y:0090!05,17:0070!");
}

TEST_F(Affichage, CancellingTheDialogRestoresTheConfiguration)
{
    CDialDefAffichage d;
    d.SetConfigString("1;2;;;Q;No:0060!;0;0;");
    ui::Driver c;
    // The steps are queued here and played while DoModal runs.
    c.type(IDC_NOMIN, "77").select(IDC_MODE, 2).close(ui::IDCANCEL);
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(d.GetConfigString(), "1;2;;;Q;No:0060!;0;0;");
    // Confirmed: the limits, the mode and the hidden types (the unticked ones).
    ui::Driver o;
    o.type(IDC_NOMIN, "77").select(IDC_MODE, 2).select(IDC_FILTRE, 3).close(ui::IDOK);
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    // Filter 3 and mode 2 land in the seventh and eighth fields; the cancelled run above left both
    // at 0.
    EXPECT_EQ(d.GetConfigString(), "77;2;;;Q;No:0060!;3;2;Pas de rupture");
}

TEST_F(Affichage, DialogButtonsSaveLoadDeleteAndHints)
{
    CDialDefAffichage d;
    d.SetConfigString(";;;;;No:0060!;0;0;");
    d.m_AffichageStandard = "_X:0090!";
    // "04!" is saved under MIENNE, the field is then changed to "05!", and loading must bring
    // "04!" back.
    ui::Driver s;
    s.click(IDC_SAUVER)  // no name: refused
        .type(IDC_CONFIG, "MIENNE").type(IDC_DESCRIPTION, "ma vue").type(IDC_AFFICHAGE, "04!").click(IDC_SAUVER)
        .type(IDC_AFFICHAGE, "05!").click(IDC_CHARGER)
        .call([&] { EXPECT_EQ(d.itemText(IDC_AFFICHAGE), "04!"); })
        .click(IDC_DEFAUT)  // no DEFAULT stored: the standard layout
        .call([&] { EXPECT_EQ(d.itemText(IDC_AFFICHAGE), "_X:0090!"); })
        .hover(IDC_NOMAX)
        .call([&] { EXPECT_EQ(d.text().substr(0, 27), "Filtrage des lignes de la t"); })
        .hover(IDC_TYPES)
        .call([&] { EXPECT_EQ(d.text(), "Type de données à afficher.)"); })
        .hover(ui::IDOK)
        .call([&] { EXPECT_EQ(d.text(), "Gestion d'Affichage de table"); })
        .click(IDC_SUPPRIMER)
        .close(ui::IDOK);
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    ASSERT_FALSE(s.boxes().empty());
    EXPECT_EQ(s.boxes()[0].text, "Pas de NOM ni de Titre");
    char v[100] = {};
    // The second click on IDC_SAUVER had stored MIENNE, so its absence comes from IDC_SUPPRIMER.
    EXPECT_LE(gets_ini("TOPO", "VIEW_STANDARD", "L", "MIENNE", v, sizeof v), 0);  // deleted
}

TEST_F(Affichage, ConfigurationListShowsBothStoresAndTypeMenuTicks)
{
    CDialDefAffichage d;
    sets_ini("TOPO", "VIEW_STANDARD", "L", "LOCALE", "ma vue;;;;;;No!;0;0;");
    // Too few fields for a configuration: it must not appear in the list below.
    sets_ini("TOPO", "VIEW_STANDARD", "L", "COURTE", "x;1;2");
    ecrit("C:\\TAVIK_32\\REF\\INI\\TOPO.def", "[VIEW_STANDARD]\r\nRES=vue réseau;;;;;;05!;0;0;\r\n");
    ui::Driver s;
    s.call([&] { d.OnListeConfigs(); })
        .call([&] {
            ui::ComboBox l(d.item(IDC_CONFIG));
            std::string t;
            for (int i = 0; i < l.count(); ++i) t += l.lbText(i) + "|";
            EXPECT_EQ(t, "LOCALE:ma vue|**** RESEAU ****|RES:vue réseau|");
        })
        .select(IDC_CONFIG, 2)
        .call([&] {
            // Index 2 is the entry after the heading; its "RES:vue réseau" is split between the
            // name and description fields.
            EXPECT_EQ(d.itemText(IDC_DESCRIPTION), "vue réseau");
            EXPECT_EQ(ui::ComboBox(d.item(IDC_CONFIG)).text(), "RES");
        })
        .clickCell(IDC_TYPES, 0, 0).clickCell(IDC_TYPES, 2, 0, ui::kShift).rightClickCell(IDC_TYPES, 1, 0).menu(3)
        .close(ui::IDOK);
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.m_TypesCaches, "0Q*");
}

TEST_F(Affichage, ChooserInsertsAddsAndMergesColumns)
{
    CLinesPoints t;
    // The record added next separates its fields with ";".
    t.m_Separ = ';';
    ASSERT_NE(t.Add("TY=RR;No=A;_X=1;04=mur", 1), nullptr);
    CDialDefAffichage d;
    d.m_Affichage = "No!_X!";
    // Applique reaches d through this link, which is why its results are read in d.m_Affichage.
    list.m_pDefAffichage = &d;
    d.ListColumnsFromASCII(&list);
    list.Fill(&t);
    CDialListCodes c;
    c.m_pList = &list;
    c.m_Colonne = 2;  // before "_X"
    EXPECT_TRUE(c.Applique({CODE("04"), CODE("17")}));
    // New columns keep the order of the codes given and take their widths from the ini, 40 and 30.
    EXPECT_EQ(d.m_Affichage, "No:0060!04:0040!17:0030!_X:0090!");
    c.m_Colonne = 99;  // beyond the last: added at the end
    EXPECT_TRUE(c.Applique({CODE("_Y")}));
    EXPECT_EQ(d.m_Affichage, "No:0060!04:0040!17:0030!_X:0090!_Y:0080!");
    // The minus sign asks for a merge into column 1 instead of an insertion; the joined column
    // stays 60 wide, "05" having only 55.
    c.m_Colonne = -1;  // merged into "No"
    EXPECT_TRUE(c.Applique({CODE("05")}));
    // The length 20 holds only if "é" is a single byte.
    EXPECT_EQ(colonnes().substr(0, 20), "No,05:60(Nom/Visé)N ");
    c.m_Colonne = 0;  // the narrow first column: at the start
    EXPECT_TRUE(c.Applique({CODE("TY")}));
    EXPECT_EQ(d.m_Affichage, "TY:0020!No,05:0060!04:0040!17:0030!_X:0090!_Y:0080!");

    // Through the dialog: "Terrain" lists "05" and "17", not "TY" or "No";
    // used-only keeps the table's codes.
    CDialListCodes dial;
    dial.m_pList = &list;
    dial.m_Colonne = 99;
    // The table's record has TY, No, _X and 04, so ticking IDC_UTILISES cuts 05, 17, 04 down to
    // 04. Unticking it restores the three rows before the click on row 1.
    ui::Driver s;
    s.call([&] { EXPECT_EQ(dial.text(), "Colonne(s) à Ajouter"); })
        .select(IDC_GROUPES, "Terrain")
        .call([&] { EXPECT_EQ(dial.m_Affiches, (std::vector<int>{CODE("05"), CODE("17"), CODE("04")})); })
        .check(IDC_UTILISES, true)
        .call([&] { EXPECT_EQ(dial.m_Affiches, (std::vector<int>{CODE("04")})); })
        .check(IDC_UTILISES, false)
        .clickCell(IDC_CODES, 1, 1)
        .click(IDC_INSERER);
    EXPECT_EQ(dial.DoModal(), ui::IDOK);
    // Row 1, counted from 0, is "17". It already has a column and still gets a second one at the
    // end: a layout may repeat a code.
    EXPECT_EQ(d.m_Affichage, "TY:0020!No,05:0060!04:0040!17:0030!_X:0090!_Y:0080!17:0030!");
}

}  // namespace
