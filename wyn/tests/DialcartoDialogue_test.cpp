// The cartographic parameters' dialog driven as a user would: the default
// record shown and stored, the table names and users left, the
// representation mode and "LTACAD,", the help pop-ups tried in turn, the
// parameter sets through a fake chantier variables dialog, the buttons and
// the commands SCARTO and SCARTOS.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "tavikgen/chantier/CModifVar.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/tests/Imprime.h"
#include "wyn/tests/StylesAides.h"

namespace {

using stylestest::crlf;
using stylestest::ecrit;

// The record has fifteen fields split by ';': LGN name and users, WAU name and users, scale,
// colour order, starting colour, two widths, eighteen digits of flags and modes, bearing, order
// user, two colours, hatch distance. Both table names are empty here, hence the leading ';' and
// the ';;'. The tests compare against this text to prove that a dialog changed nothing, so a new
// field or number format must be carried over here.
constexpr const char* kDefaut =
    ";CARTO;;CARTO;1000;ZEIWCL;256;0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000";

// The help engine's calls: "popup:<text>" or "<command>:<topic>".
std::vector<std::string> g_aides;
// While set, the fake help engine turns each pop-up down, which makes the dialog go on to its next
// choice.
bool g_popups_refuses = false;
// Stands in for the help engine through g_HtmlHelp and logs the calls in order. A pop-up answers 0
// when refusals are on and 1 otherwise, while other commands answer 1, so a help page ends the
// search.
int aideEssai(const char*, unsigned commande, const char* donnees)
{
    // A null pointer may not be given to std::string, so it is logged as an empty text.
    const std::string d = donnees ? donnees : "";
    if (commande == kHelpDisplayTextPopup) {
        g_aides.push_back("popup:" + d);
        return g_popups_refuses ? 0 : 1;
    }
    g_aides.push_back(std::to_string(commande) + ":" + d);
    return 1;
}

// Gives each test a host with windows and an empty document, and puts back the globals that the
// tests redirect. The parameter objects are globals too: SCARTO and SCARTOS leave them alive after
// the dialog closes, which lets a test call a command several times on the same object.
struct Dialogue : ::testing::Test {
    void SetUp() override
    {
        cad::createHostWindows();
        cad::newDocument();
        _print = imprimeTest;
        g_imprime.clear();
        aide_avant = g_HtmlHelp;
    }
    void TearDown() override
    {
        // The parameters go before the host is shut down, and the pointers are nulled so that the
        // next test's first SCARTO starts from a new object and this one is not deleted twice.
        // Deleting a null pointer does nothing, so tests that made no object need no special case.
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
        delete dialcarto_stereo;
        dialcarto_stereo = nullptr;
        g_HtmlHelp = aide_avant;
        dialcarto_modif_var = DialModifVar;
        chtdef.m_NomCht.clear();
        cad::shutdownHost();
    }
    // The current modal dialog.
    static ui::Dialog& dlg()
    {
        ui::Dialog* d = ui::currentModalDialog();
        EXPECT_NE(d, nullptr);
        return *d;
    }
    static std::string texte(int id) { return dlg().itemText(id); }
    static int choix(int id) { return ui::ComboBox(dlg().item(id)).curSel(); }
    // The help hook as it was before the test, put back by TearDown because one test installs
    // aideEssai.
    int (*aide_avant)(const char*, unsigned, const char*) = nullptr;
};

}  // namespace

// Follows the default record from the controls to storage. The driver's steps are queued first and
// run once SCARTO opens its modal dialog, so the checks inside the lambda see the live controls.
TEST_F(Dialogue, TheDefaultRecordShownAndStoredByScarto)
{
    ui::Driver d;
    d.call([] {
         EXPECT_EQ(dlg().text(), "*** TAVIK CARTO Parametres d'affichage et d'impression");
         EXPECT_EQ(texte(1032), "");
         EXPECT_EQ(texte(1033), "CARTO");
         EXPECT_EQ(texte(1035), "CARTO");
         EXPECT_EQ(texte(1043), "1000");
         EXPECT_EQ(texte(1037), "NIVEAU");
         EXPECT_EQ(texte(1002), "ZEIWCL");
         EXPECT_EQ(texte(1003), "256");
         // Numbers lose their padding on screen: 0.00 shows as 0, 100.000000 as 100 and 0.400000
         // as 0.4. The stored record below has its zeros again.
         EXPECT_EQ(texte(1048), "0");
         EXPECT_EQ(texte(1001), "0");
         EXPECT_EQ(texte(1051), "100");
         EXPECT_EQ(texte(1004), "8");
         EXPECT_EQ(texte(1005), "8");
         EXPECT_EQ(texte(1089), "0.4");
         EXPECT_EQ(dlg().isButtonChecked(1038), 1);
         EXPECT_EQ(dlg().isButtonChecked(1041), 1);
         EXPECT_EQ(dlg().isButtonChecked(1040), 1);
         EXPECT_EQ(dlg().isButtonChecked(1045), 0);
         EXPECT_EQ(dlg().isButtonChecked(1050), 0);
         EXPECT_EQ(choix(1044), 1);
         EXPECT_EQ(texte(1049), "Decompos LWPOLYLINE");
         EXPECT_EQ(texte(1053), "Selon USER");
         EXPECT_EQ(ui::ComboBox(dlg().item(1043)).count(), 16);
         EXPECT_EQ(texte(1171), "DER  :  Paramètres Courants");
         EXPECT_TRUE(sys::isWindowVisible(dlg().item(1042)));
         EXPECT_TRUE(sys::isWindowVisible(dlg().item(1054)));
         // The flag is up while the dialog is open and down again once SCARTO returns.
         EXPECT_EQ(commande_en_cours, 1);
     })
        .close(ui::IDOK);
    SCARTO();
    EXPECT_EQ(commande_en_cours, 0);
    ASSERT_TRUE(dialcarto_ecran);
    // OK stores the same text twice, in the drawing's variables and in the settings.
    EXPECT_EQ(Dicrvar("autocad", "dialcarto"), kDefaut);
    char lu[5001] = {};
    EXPECT_GT(gets_ini("tavik", "autocad", "B", "dialcarto", lu, 5000), 0);
    EXPECT_STREQ(lu, kDefaut);
    // Had the dialog not opened, the checks in the lambda would not have run at all and would have
    // failed nothing; done() proves that the steps were used up.
    EXPECT_TRUE(d.done());

    // Cancelled: nothing stored; the display flags hide the two buttons of
    // a dialog shown with them.
    Dicwvar("autocad", "dialcarto", "");
    ui::Driver e;
    e.type(1043, "1/500").close(ui::IDCANCEL);
    SCARTO();
    EXPECT_EQ(Dicrvar("autocad", "dialcarto"), "");
    dialcarto p;
    p.affichage = 1;
    ui::Driver f;
    f.call([] {
         EXPECT_FALSE(sys::isWindowVisible(dlg().item(1042)));
         EXPECT_FALSE(sys::isWindowVisible(dlg().item(1054)));
     })
        .close(ui::IDCANCEL);
    EXPECT_EQ(p.doModal(), ui::IDCANCEL);

    // Run as a command, SCARTO registers its help topic under its name.
    cad::addCommand(u"ESSAI", u"SCARTO", u"SCARTO", 0, SCARTO);
    std::u16string fichier, sujet;
    int mode = 0;
    ui::Driver g;
    // The topic has to be asked for while the command is still running, hence from within its
    // dialog. The strings are captured by reference and compared after the command has ended.
    g.call([&] { EXPECT_TRUE(cad::funHelp(u"SCARTO", fichier, sujet, mode)); }).close(ui::IDCANCEL);
    cad::runCommandText(u"SCARTO\n");
    cad::removeGroup(u"ESSAI");
    EXPECT_TRUE(g.done());
    EXPECT_EQ(sujet, u"DialSarto.htm#Scarto");
}

// Return asks for OK, which sets off the checks: the bad value brings up one box, the dialog stays
// open, and Cancel then leaves without a second box. The record still equals the default, so a
// refused value does not reach the parameters.
TEST_F(Dialogue, ValuesOutsideTheirLimitsAreRefused)
{
    const struct {
        int id;
        const char* tape;
        const char* message;
    } cas[] = {
        {1003, "0", "Entrez un entier compris entre 1 et 256."},
        {1004, "-2", "Entrez un entier compris entre -1 et 256."},
        {1051, "402", "Entrez un nombre compris entre -400 et 401."},
        {1089, "11", "Entrez un nombre compris entre 0 et 10."},
        {1048, "101", "Entrez un nombre compris entre 0 et 100."},
        {1001, "x", "Entrez un nombre."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        dialcarto p;
        ui::Driver d;
        d.type(c.id, c.tape).key(ui::VK_RETURN).answer(ui::IDOK).close(ui::IDCANCEL);
        EXPECT_EQ(p.doModal(), ui::IDCANCEL);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_NE(d.boxes()[0].text.find(c.message), std::string::npos) << d.boxes()[0].text;
        EXPECT_EQ(p.EcritParametres(0, nullptr), kDefaut);
    }
}

// A field is checked when the focus leaves it, so each step types a value and then an empty text
// in another field, which serves to move the focus there. The boxes add up over the whole dialog,
// and their count tells whether the last move raised one.
TEST_F(Dialogue, TableNamesAndLgnUsersCheckedWhenLeft)
{
    ecrit("ROUTES.WAU", crlf({"L,1,1,A"}));
    dialcarto p;
    ui::Driver d;
    // A WAU name found: its extension, and the LGN name from it.
    d.type(1032, "routes").type(1033, "")
        .call([&] {
            EXPECT_EQ(texte(1032), "routes.WAU");
            // The LGN name is made from the WAU name although this test has written no such LGN
            // file, and it raises no box. The WAU file is ROUTES.WAU while "routes" was typed, so
            // case does not matter in the search, and the typed case is kept.
            EXPECT_EQ(texte(1034), "routes.LGN");
            EXPECT_TRUE(d.boxes().empty());
        })
        // An LGN name not found: the box; the WAU name stays.
        .type(1034, "absent").type(1035, "")
        .call([&] {
            EXPECT_EQ(texte(1034), "absent.LGN");
            ASSERT_EQ(d.boxes().size(), 1u);
            EXPECT_EQ(d.boxes()[0].text, " *** Table :absent.LGN  NON TROUVEE ***");
            // The mask keeps the icon bits of the box type; 0x30 is the warning icon.
            EXPECT_EQ(d.boxes()[0].type & 0xF0, 0x30u);
        })
        // A WAU name with its own extension, not found: the box, the LGN
        // name left alone.
        .type(1032, "X.TAB").type(1033, "")
        .call([&] {
            ASSERT_EQ(d.boxes().size(), 2u);
            EXPECT_EQ(d.boxes()[1].text, " *** Table :X.TAB  NON TROUVEE ***");
            EXPECT_EQ(texte(1034), "absent.LGN");
        })
        // LGN users: upper case, '+' and '!' as ','; without CARTO a box.
        .type(1035, "carto+x!y").type(1043, "")
        .call([&] {
            EXPECT_EQ(texte(1035), "CARTO,X,Y");
            EXPECT_EQ(d.boxes().size(), 2u);
        })
        .type(1035, "ab").type(1043, "")
        .call([&] {
            // AB is neither CARTO nor a list holding it, so the box proposes the list with CARTO
            // added, 'AB,CARTO'. The field itself keeps AB: the box advises and does not correct.
            EXPECT_EQ(texte(1035), "AB");
            ASSERT_EQ(d.boxes().size(), 3u);
            EXPECT_EQ(d.boxes()[2].text,
                      "Attention Des lignes ne seront pas dessinées le user :'AB,CARTO' semble plus approprié");
        })
        // One character: no box.
        .type(1035, "z").type(1043, "")
        .call([&] { EXPECT_EQ(d.boxes().size(), 3u); })
        .close(ui::IDOK);
    // A table that was not found does not block OK. The names are stored as they were left, with
    // their extensions, and the users in upper case.
    EXPECT_EQ(p.doModal(), ui::IDOK);
    EXPECT_STREQ(p.wau, "X.TAB");
    EXPECT_STREQ(p.lgn, "absent.LGN");
    EXPECT_STREQ(p.lgn_users, "Z");

    // An LGN name found while the WAU name is empty: the WAU name from it.
    ecrit("PLAN.LGN", crlf({"LC,T{CARTO!1,1000!301,TRAIT,5,0,0,20}"}));
    dialcarto q;
    ui::Driver e;
    e.type(1034, "plan").type(1035, "")
        .call([&] {
            EXPECT_EQ(texte(1034), "plan.LGN");
            EXPECT_EQ(texte(1032), "plan.WAU");
            EXPECT_TRUE(e.boxes().empty());
        })
        .close(ui::IDOK);
    EXPECT_EQ(q.doModal(), ui::IDOK);
    EXPECT_STREQ(q.wau, "plan.WAU");
    EXPECT_STREQ(q.lgn, "plan.LGN");
}

TEST_F(Dialogue, ListsOfferedWhenDropped)
{
    // Only this test's tables in the folder: other tests of the binary
    // leave theirs.
    std::filesystem::remove_all(tavik::test::rootPath() + "/drives/c/WAU");
    // Expected users: CARTO and DAO from the first line, PLAN from the second, with DAO listed
    // once though both lines have it. TIT and the empty VIDE are not offered.
    ecrit("ROUTES.WAU", crlf({"L,1,1,ROUTE{TIT!Route}{CARTO!x}{DAO!y}{VIDE!}", "L,2,1,X{DAO!z}{PLAN!p}"}));
    ecrit("ROUTES.LGN", crlf({"LC,TIRET{TIT!Tiret}{CARTO!1,1000!301,TRAIT,5,0,0,20}{EXPORT!1,1000!301,TRAIT,5,0,0,20}"}));
    ecrit("AUTRE.WAU", crlf({"L,1,1,A"}));
    // Made before SCARTO so that the command works on this object. The names are written straight
    // into it, and ChargeTables then has to run, as the user lists are checked against the
    // contents of these tables.
    dialcarto_ecran = new dialcarto("dialcarto", 0);
    std::strcpy(dialcarto_ecran->wau, "ROUTES.WAU");
    std::strcpy(dialcarto_ecran->lgn, "ROUTES.LGN");
    dialcarto_ecran->ChargeTables();
    auto liste = [](int id) {
        std::vector<std::string> v;
        ui::ComboBox c(dlg().item(id));
        for (int i = 0; i < c.count(); ++i) v.push_back(c.lbText(i));
        // Sorted, so that the test does not depend on the order in which the folder or the tables
        // are read.
        std::sort(v.begin(), v.end());
        return v;
    };
    ui::Driver d;
    // F4 drops a list down and closes it.
    d.type(1032, "NOUVEAU")
        .key(ui::VK_F4)
        .call([&] {
            EXPECT_EQ(liste(1032), (std::vector<std::string>{"AUTRE.WAU", "ROUTES.WAU"}));
            EXPECT_EQ(texte(1032), "NOUVEAU");  // a name the list lacks stays
        })
        .key(ui::VK_F4)
        .type(1034, "")
        .key(ui::VK_F4)
        .call([&] { EXPECT_EQ(liste(1034), std::vector<std::string>{"ROUTES.LGN"}); })
        .key(ui::VK_F4)
        .type(1033, "")
        .key(ui::VK_F4)
        .call([&] { EXPECT_EQ(liste(1033), (std::vector<std::string>{"CARTO", "DAO", "PLAN"})); })
        .key(ui::VK_F4)
        .type(1035, "")
        .key(ui::VK_F4)
        .call([&] { EXPECT_EQ(liste(1035), (std::vector<std::string>{"CARTO", "EXPORT"})); })
        .key(ui::VK_F4)
        .close(ui::IDCANCEL);
    SCARTO();
    EXPECT_TRUE(d.done());
}

// The representation acts on both user lists, WAU and LGN. Choosing a mode that draws with ACAD
// linetypes puts "LTACAD," in front, and going back to one that does not takes just that prefix
// away, leaving what the user typed.
TEST_F(Dialogue, TheRepresentationModeAddsAndRemovesLtacad)
{
    dialcarto p;
    ui::Driver d;
    d.select(1049, "Type Lignes ACAD")
        .call([] {
            EXPECT_EQ(texte(1033), "LTACAD,CARTO");
            EXPECT_EQ(texte(1035), "LTACAD,CARTO");
        })
        .select(1049, "L+HATCH Assoc+évide")  // already there: not added twice
        .call([] { EXPECT_EQ(texte(1033), "LTACAD,CARTO"); })
        .select(1049, "Decompos LWPOLYLINE")
        .call([] {
            EXPECT_EQ(texte(1033), "CARTO");
            EXPECT_EQ(texte(1035), "CARTO");
        })
        .type(1033, "CARTO,X")
        .select(1049, 4)
        .call([] {
            EXPECT_EQ(texte(1033), "LTACAD,CARTO,X");
            EXPECT_EQ(texte(1035), "LTACAD,CARTO");
        })
        .select(1049, 0)
        .call([] { EXPECT_EQ(texte(1033), "CARTO,X"); })
        .close(ui::IDOK);
    EXPECT_EQ(p.doModal(), ui::IDOK);
    EXPECT_EQ(p.representation, 0);
    EXPECT_STREQ(p.wau_users, "CARTO,X");
}

// Seven controls form a chain: 1002, 1048, 1001, 1043, 1051, 1037, 1050. F1 on one of them tries
// its own pop-up, and each refusal moves on to the next in the chain until the help page is
// reached.
TEST_F(Dialogue, HelpPopupsTriedInTurnThenTheHelpPage)
{
    // The help file found along the help folders.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/AIDE/vek.chm", "x");
    // The folder list is a C string released with free, so its replacement comes from strdup and
    // not from new or a literal.
    std::free(DOS::chemins_aide);
    DOS::chemins_aide = strdup("C:\\AIDE\\;");
    g_HtmlHelp = aideEssai;
    const std::string t1002 =
        "popup:Ordre des priorités des couleurs.\r\nZ=Zones;E=entité;I=imprécis;W=définition dans la WAU\r\n"
        "C=définition dans la LGN ; L=?\r\n";
    const std::string t1048 = "popup:Epaisseur de départ de la TAVIKPOLY (Ecran).\r\n";
    const std::string t1001 = "popup:Epaisseur à rajouter à l'épaisseur de départ (TAVIKPOLY Ecran).\r\n";
    const std::string t1043 = "popup:Echelle de travail.. (Agit sur les TAVIKPOLY au REGEN)\r\n";
    const std::string t1051 = "popup:Gisement du bas de la feuille pour l'orientation des textes.\r\n";
    const std::string t1037 = "popup:users utilisé pour gérer les niveaux d'entités (contient la commande df=}\r\n";
    const std::string t1050 =
        "popup:Si Actif, Lors d'une sauvegarde en DWG,\r\nécriture pour chaque entité, de sa représentation "
        "cartographique.\r\nCette option est interressante pour la livraison à un système n'ayant pas\r\nle "
        "module CARTO. Il pourra visualiser les entités sans toutefois les modifier.\r\n";
    // Command 0 of HTML Help displays a topic, and aideEssai logs it as "0:" and the page name.
    const std::string page = "0:DIALCARTO.HTM";
    const struct {
        int id;
        bool refuses;
        std::vector<std::string> attendu;
    } cas[] = {
        {1002, false, {t1002}},
        {1002, true, {t1002, t1048, t1001, t1043, t1051, t1037, t1050, page}},
        {1048, true, {t1048, t1001, t1043, t1051, t1037, t1050, page}},
        {1001, true, {t1001, t1043, t1051, t1037, t1050, page}},
        {1043, true, {t1043, t1051, t1037, t1050, page}},
        {1051, true, {t1051, t1037, t1050, page}},
        {1037, true, {t1037, t1050, page}},
        {1037, false, {t1037}},
        {1050, true, {t1050, page}},
        {1033, false, {"popup:Information sur la table WAU à utiliser et le/les Users à utiliser\r\nNoms de Tables"}},
        {1032, true,
         {"popup:On indique ici le users de la table WAU qui est pris en compte\r\npour le traitement de la "
          "CARTO.\r\nPar défaut on aura CARTO\r\n",
          page}},
        {1034, false, {"popup:Information sur la table graphique à mettre en ligne et le/les Users à utiliser\r\n"}},
        {1035, false, {"popup:Information sur la table graphique à mettre en ligne et le/les Users à utiliser\r\n"}},
        {1038, false, {"popup:Active/désactive la prise en compte des tables correspondantes\r\n"}},
        {1041, true, {"popup:Active/désactive la prise en compte des tables correspondantes\r\n", page}},
        {1040, false, {"popup:Si Active, on aura une représentation cartographique à l'écran des parallèles.\r\n"}},
        {1044, false,
         {"popup:Active le dessin des parallèles,épaisseurs et hachures\r\nSi non cochés le dessin est plus "
          "rapide\r\n"}},
        {1045, true,
         {"popup:Active le dessin des parallèles,épaisseurs et hachures\r\nSi non cochés le dessin est plus "
          "rapide\r\n",
          page}},
        {1003, false, {page}},
        {1049, false, {page}},
        {1089, false, {page}},
        {1171, false, {page}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        g_aides.clear();
        g_popups_refuses = c.refuses;
        dialcarto p;
        ui::Driver d;
        // Typing nothing gives the control the focus, and F1 then asks for help on that control.
        d.type(c.id, "").key(ui::VK_F1).close(ui::IDCANCEL);
        p.doModal();
        EXPECT_EQ(g_aides, c.attendu);
    }
    // The AIDE button: the page.
    g_aides.clear();
    dialcarto p;
    ui::Driver d;
    d.click(1036).close(ui::IDCANCEL);
    p.doModal();
    EXPECT_EQ(g_aides, std::vector<std::string>{page});
}

namespace {

// The exchange with the fake dialog: what it was given, the caption, what it hands back, and its
// answer. An answer above 0 is the number of strings returned, and 0 stands for Cancel.
std::vector<std::string> g_var_vue;
std::string g_legende;
std::vector<std::string> g_var_rendue;
int g_rendu = 0;
// Takes the place of the chantier variables dialog through the dialcarto_modif_var pointer. The
// strings received are copied before they are overwritten, since the same vector carries the data
// both ways. The chantier pointer is expected to be null.
int faux_modif_var(Cchantier* c, std::vector<std::string>& v, const char* legende)
{
    EXPECT_EQ(c, nullptr);
    g_var_vue = v;
    g_legende = legende ? legende : "";
    if (g_rendu > 0) v = g_var_rendue;
    return g_rendu;
}

// Splits on ';' and keeps empty fields, so that the positions stay those of the record: ";CARTO;"
// gives an empty text, CARTO and an empty text. An empty record gives one empty field.
std::vector<std::string> champs(const std::string& record)
{
    std::vector<std::string> v;
    size_t d = 0;
    for (;;) {
        const size_t f = record.find(';', d);
        v.push_back(record.substr(d, f == std::string::npos ? std::string::npos : f - d));
        if (f == std::string::npos) return v;
        d = f + 1;
    }
}

}  // namespace

TEST_F(Dialogue, ParameterSetsThroughTheChantierVariablesDialog)
{
    dialcarto_modif_var = faux_modif_var;
    g_var_rendue = {"$DIALCARTO", "ROUTE", "Routes"};
    // In the flags, 101104 differs from the default 111102 in two digits: the second, now 0,
    // unticks 1041, and the sixth, now 4, selects "Type Lignes ACAD".
    for (const std::string& f : champs("R.LGN;CARTO;R.WAU;CARTO;1/500;ZEIWCL;7;1.50;0.00;101104020000000000;50.000000;NIV;3;4;0.2"))
        g_var_rendue.push_back(f);
    g_rendu = static_cast<int>(g_var_rendue.size());
    dialcarto p;
    ui::Driver d;
    // The scale is typed just before the click, to show that the chantier dialog is given the
    // current contents of the controls and not the parameters as last stored. The set chosen then
    // replaces 1/250 with 1/500.
    d.type(1043, "1/250")
        .click(1171)
        .call([] {
            EXPECT_EQ(texte(1043), "1/500");
            EXPECT_EQ(texte(1003), "7");
            EXPECT_EQ(texte(1048), "1.5");
            EXPECT_EQ(texte(1049), "Type Lignes ACAD");
            EXPECT_EQ(texte(1051), "50");
            EXPECT_EQ(texte(1037), "NIV");
            EXPECT_EQ(dlg().isButtonChecked(1041), 0);
            EXPECT_EQ(texte(1171), "ROUTE  :  Routes");
        })
        .close(ui::IDOK);
    EXPECT_EQ(p.doModal(), ui::IDOK);
    // What the chantier dialog was given: the set's section, name and
    // title, then the fields of the record as the dialog held it.
    ASSERT_EQ(g_var_vue.size(), 18u);
    EXPECT_EQ(g_var_vue[0], "$DIALCARTO");
    EXPECT_EQ(g_var_vue[1], "DER");
    EXPECT_EQ(g_var_vue[2], "Paramètres Courants");
    std::vector<std::string> attendus = champs(kDefaut);
    attendus[4] = "1/250";
    EXPECT_EQ(std::vector<std::string>(g_var_vue.begin() + 3, g_var_vue.end()), attendus);
    EXPECT_EQ(g_legende, "Choix/Sauvegarde des Paramètres de traitement DWG/DXF");
    // The factor is the scale's denominator over 10000, here 500 / 10000.
    EXPECT_DOUBLE_EQ(p.facteur, 0.05);
    EXPECT_EQ(p.jeu_parametres[1], "ROUTE");

    // Cancelled in the chantier dialog: nothing changes.
    g_rendu = 0;
    dialcarto q;
    ui::Driver e;
    e.click(1171)
        .call([] {
            EXPECT_EQ(texte(1043), "1000");
            EXPECT_EQ(texte(1171), "DER  :  Paramètres Courants");
        })
        .close(ui::IDOK);
    EXPECT_EQ(q.doModal(), ui::IDOK);
    EXPECT_EQ(q.EcritParametres(0, nullptr), kDefaut);
}

// One long sequence on the same global objects: each SCARTO starts from what the one before left,
// so the order of the blocks matters. The order user NIV typed for the REGEN checks, for instance,
// is found again in the stereo copy further on.
TEST_F(Dialogue, LoadingRegenAndTheStereoParameters)
{
    // Load: the count of carto lines in a box.
    dialcarto_ecran = new dialcarto("dialcarto", 0);
    ui::Driver d;
    d.click(1042).close(ui::IDOK);
    SCARTO();
    ASSERT_TRUE(dialcarto_ecran->table_lignes);
    const int n = dialcarto_ecran->table_lignes->iCount();
    ASSERT_GT(n, 0);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, " Chargement de " + std::to_string(n) + " Lignes Carto ");
    // The linetype update marks them built.
    EXPECT_EQ(dialcarto_ecran->lt_faits, 0);
    ui::Driver m;
    m.click(1148).close(ui::IDOK);
    SCARTO();
    EXPECT_EQ(dialcarto_ecran->lt_faits, 1);

    // REGEN: the draw-order regeneration first while an order mode or a
    // change flag is set, then the host's regeneration, once the command
    // is over.
    std::vector<std::u16string> commandes;
    const int ecoute = cad::addCommandListener([&](cad::CommandEvent e, std::u16string_view nom) {
        if (e == cad::CommandEvent::WillStart) commandes.emplace_back(nom);
    });
    // An empty command under this name gives the queued SREGEN something to start, so that the
    // listener can log it.
    cad::addCommand(u"ESSAI", u"SREGEN", u"SREGEN", 0, [] {});
    // The reader reports that there is no more typed input, so runInput works off the commands
    // already queued and returns.
    cad::setLineReader([](std::u16string&, std::u16string_view) { return false; });
    auto lance = [&] {
        commandes.clear();
        cad::runInput(false);
        return commandes;
    };
    ui::Driver r;
    r.click(1054).close(ui::IDOK);
    SCARTO();
    // The default order mode is not 0, so SREGEN comes first although no change flag was raised.
    EXPECT_EQ(lance(), (std::vector<std::u16string>{u"SREGEN", u"REGEN"}));
    // Written directly into the parameters; with no order mode and no change flag left, the host's
    // REGEN runs alone.
    dialcarto_ecran->ordre_entites = 0;
    ui::Driver r2;
    r2.click(1054).close(ui::IDOK);
    SCARTO();
    EXPECT_EQ(lance(), std::vector<std::u16string>{u"REGEN"});
    // The order user left sets change flag 16, which REGEN clears.
    ui::Driver r3;
    r3.type(1037, "NIV").type(1043, "")
        .call([] { EXPECT_EQ(dialcarto_ecran->changements, 16); })
        // A new entity order mode sets change flag 2.
        .select(1053, "Selon Type entités")
        .call([] { EXPECT_EQ(dialcarto_ecran->changements, 16 | 2); })
        .click(1054)
        .call([] { EXPECT_EQ(dialcarto_ecran->changements, 0); })
        .close(ui::IDOK);
    SCARTO();
    EXPECT_EQ(lance(), (std::vector<std::u16string>{u"SREGEN", u"REGEN"}));
    // The listener holds a reference to a local vector and must be removed before that goes out of
    // scope.
    cad::removeCommandListener(ecoute);
    cad::removeGroup(u"ESSAI");
    cad::setLineReader(nullptr);

    // SCARTOS: a copy of the screen parameters read over by the drawing's
    // stereo record; OK loads its tables and stores it under its key.
    Dicwvar("autocad", "dialcartoStereo",
            ";CARTO;;CARTO;1/2000;ZEIWCL;256;0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000");
    ui::Driver s;
    // Changing one field shows that the stored record keeps the others as they were read: 256
    // becomes 12 and the rest, 1/2000 included, is unchanged.
    s.call([] { EXPECT_EQ(texte(1043), "1/2000"); }).type(1003, "12").close(ui::IDOK);
    SCARTOS();
    ASSERT_TRUE(dialcarto_stereo);
    EXPECT_TRUE(dialcarto_stereo->table_lignes);
    EXPECT_DOUBLE_EQ(dialcarto_stereo->facteur, 0.2);
    EXPECT_EQ(Dicrvar("autocad", "dialcartoStereo"),
              ";CARTO;;CARTO;1/2000;ZEIWCL;12;0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000");
    // Drops both the object and the drawing's record. Without this the next SCARTOS would not
    // start from nothing.
    SCARTOS0();
    EXPECT_FALSE(dialcarto_stereo);
    EXPECT_EQ(Dicrvar("autocad", "dialcartoStereo"), "");

    // No record in the drawing nor in the settings (OK stored one there):
    // a copy of the screen parameters.
    sets_ini("tavik", "autocad", "B", "dialcartoStereo", "");
    ui::Driver s1;
    s1.call([] {
          // NIV comes from the screen parameters, as do 1000 and 256; the stereo values used
          // before, 1/2000 and 12, are gone.
          EXPECT_EQ(texte(1037), "NIV");
          EXPECT_EQ(texte(1043), "1000");
          EXPECT_EQ(texte(1003), "256");
      })
        .close(ui::IDCANCEL);
    SCARTOS();
    EXPECT_TRUE(s1.done());
    SCARTOS0();

    // No record in the drawing: the settings' one. REGEN of the stereo
    // parameters regenerates the view at once, without SREGEN.
    const char* enregistre =
        ";CARTO;;CARTO;1/5000;ZEIWCL;256;0.00;0.00;111102020000000000;100.000000;NIVEAU;8;8;0.400000";
    sets_ini("tavik", "autocad", "B", "dialcartoStereo", enregistre);
    char lu[5001] = {};
    // One byte less than the buffer is offered, which leaves room for the closing zero.
    ASSERT_GT(gets_ini("tavik", "autocad", "B", "dialcartoStereo", lu, 5000), 0);
    ASSERT_STREQ(lu, enregistre);
    std::vector<std::u16string> vues;
    const int ecoute2 = cad::addCommandListener([&](cad::CommandEvent e, std::u16string_view nom) {
        if (e == cad::CommandEvent::WillStart) vues.emplace_back(nom);
    });
    ui::Driver s2;
    // No runInput is needed here: the REGEN is logged while SCARTOS is still running, before the
    // listener is removed.
    s2.call([] { EXPECT_EQ(texte(1043), "1/5000"); }).click(1054).close(ui::IDCANCEL);
    SCARTOS();
    cad::removeCommandListener(ecoute2);
    EXPECT_TRUE(s2.done());
    EXPECT_EQ(vues, std::vector<std::u16string>{u"REGEN"});
    ASSERT_TRUE(dialcarto_stereo);
    // Cancel leaves the object in place with the record it had read, 5000 / 10000.
    EXPECT_DOUBLE_EQ(dialcarto_stereo->facteur, 0.5);
    // Cancelled: the drawing keeps no record.
    EXPECT_EQ(Dicrvar("autocad", "dialcartoStereo"), "");
    // The settings outlast the fixture, so the record is emptied by hand.
    sets_ini("tavik", "autocad", "B", "dialcartoStereo", "");
}
