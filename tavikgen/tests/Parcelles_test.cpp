// The parcels page of the office window on a copy of the sample office and
// cadastre databases, driven by ui::Driver: number lists and ranges read
// back with the sqlite3 shell, typed coordinates against PROJ's cs2cs, the
// centroid lookups (cadastre sheets; the surveyors' portal over HTTPS on
// loopback, its requests parsed back by Python), the pending-changes
// question, deletions, the street search and the completion from the fake
// cadastral web service in headless Chromium.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Geofoncier.h"
#include "tavikgen/parcelles/CDialParcelles.h"
#include "tavikgen/parcelles/CDudi.h"
#include "tavikgen/tests/BaseBureau.h"
#include "widgal/chantier/Cchantier.h"
#include "testsupport/serveur_https.h"

namespace {

using bureau::shell;

// Takes the place of the password question, so that the portal lookup runs without a dialog; true
// means that a password was given.
bool motDePasse(std::string& mdp)
{
    mdp = "Essai-Mdp-1";
    return true;
}

// Runs on the program's own connection, so SetUp() must have called g_InitGesUlme(). The
// statements follow the dialect of that connection (INDEX without quotes, IIf), unlike those given
// to shell(). An exception becomes a recorded failure that shows the statement.
void exec(const std::string& sql, const std::vector<db::Value>& valeurs = {})
{
    try {
        g_pConnGesUlme->execute(sql, nullptr, db::adCmdText, valeurs);
    } catch (const db::Error& e) {
        ADD_FAILURE() << sql << " : " << e.description();
    }
}

// The code reads arg as sys.argv[1]. The line ends at the tail are cut so that the result compares
// with a plain string.
std::string python(const std::string& code, const std::string& arg)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/python3", "-c", code, arg}, &rc);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Each test gets its own copy of the databases and its own settings. The page, the connection and
// the services are global to the program, so TearDown() has to undo them all.
class Parcelles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program builds its paths from these two folders, so they are set before the
        // projections and the databases are used.
        std::strcpy(pvg->DirLocal, "C:\\TAVIK_32\\");
        std::strcpy(pvg->DirRef, "C:\\TAVIK_32\\REF\\");
        std::string def;
        ASSERT_TRUE(sys::readFile(bureau::source("samples/Projections.DEF"), def));
        // The same definitions go into the reference folder and the local one.
        for (const char* d : {"C:\\TAVIK_32\\REF\\INI", "C:\\TAVIK_32\\INI"}) {
            ASSERT_TRUE(sys::createDirectories(d));
            ASSERT_TRUE(sys::replaceFile(std::string(d) + "\\Projections.DEF", def));
        }
        bureau::prepareBase();
        // An ASSERT inside prepareBase() only leaves that function, so SetUp() has to look for the
        // failure itself and stop.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/GESULME/cadastre.mdb"), "C:\\GES\\cadastre.mdb", false));
        CtesProj::InitProjections(1);
        // The office's own projection and CC47 are both needed by the coordinate tests; stopping
        // here gives a clearer failure than a wrong conversion later.
        ASSERT_NE(CtesProj::g_pProjDefGesulme, nullptr);
        ASSERT_NE(CtesProj::GetProjection("LZ93-CC47:"), nullptr);
        vfVar.VersionGeoportail = 2.0;  // the web map in spherical Mercator
        reglages("");
        ASSERT_EQ(g_InitGesUlme(), 1);  // for the statements of the tests
        // The connection's state is static, so what an earlier test left is dropped before the
        // password function is put in place.
        GeofConnexion::Oublie();
        GeofConnexion::s_DemandeMotDePasse = &motDePasse;
    }
    void TearDown() override
    {
        // A service left open by a test that stopped early goes first, before the office window;
        // deleting a null pointer does nothing.
        delete CDudi::g_FirstDudi;
        bureau::fermeBureau();
        GeofConnexion::s_DemandeMotDePasse = nullptr;
        GeofConnexion::Oublie();
    }
    // Replaces the whole file, so each call drops what the previous one added but keeps the
    // cadastre path. The text in plus follows the [GESULME] keys and therefore opens its own
    // section.
    static void reglages(const std::string& plus)
    {
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\GESULME.ini",
                                     "[GESULME]\r\nDataCadastre=C:\\GES\\cadastre.mdb\r\n" + plus));
    }
    // The office window on the parcels tab, showing an affair.
    CDialParcelles& page(const char* affaire)
    {
        // The reference returned is a member of the office window, so it is good only until
        // fermeBureau() or DeleteCDialGesUlme() closes that window.
        d_ = bureau::fenetre();
        ui::Driver pilote;
        pilote.select(IDC_TAB_GESULME, 2);
        // This runs only the change of tab and leaves the window open; the affair is loaded
        // afterwards.
        pilote.run(d_->hwnd());
        CDialParcelles& p = d_->m_DialParcelles;
        p.UpdateDialog(affaire, 1);
        return p;
    }
    // Selects the list's row whose INDEX is n (its form loaded).
    static void choisit(CDialParcelles& p, int n)
    {
        // The rows are found by their record and not by their place, so the tests do not depend on
        // the order of the list. Making the row current is what loads the form.
        for (int i = 0; i < p.m_ListParcelles.itemCount(); ++i) {
            int v = 0;
            if (p.m_ListParcelles.MoveRecordset(i) >= 0 && p.m_ListParcelles.GetRecordSet()->GetValue("INDEX", v) &&
                v == n) {
                p.m_ListParcelles.SetCurrentSubItem(i, 1, nullptr);
                return;
            }
        }
        // Reached only when no row matched; the form then still shows the earlier parcel.
        ADD_FAILURE() << "no row " << n;
    }
    CDialGesUlme* d_ = nullptr;
};

// ------------------------------------------------------------- numbers

TEST_F(Parcelles, NumberListsAndRanges)
{
    // AF-1234 starts with parcels 112 and 113, and the typed text replaces the number of 112. With
    // "12,15,18" that record becomes 12, while 15 and 18 are added as new records and 113 is not
    // touched. "12A" is neither a list nor a range, and 112 stays.
    struct Cas {
        // A range is written with '-', 'a' or the single byte E0, an accented a. That literal is
        // cut in two because the digits of 15 would otherwise be read as part of the hexadecimal
        // escape.
        const char* tape;
        const char* numeros;  // AF-1234's numbers afterwards
    } cas[] = {
        {"12,15,18", "12 15 18 113"}, {"12-15", "12 13 14 15 113"}, {"12\xE0" "15", "12 13 14 15 113"},
        {"12a15", "12 13 14 15 113"}, {"12A", "112 113"}, {"7", "7 113"},
    };
    for (const Cas& c : cas) {
        // Each case needs 112 and 113 back, so the base is copied again here and the window closed
        // at the end of the round.
        bureau::prepareBase();
        CDialParcelles& p = page("AF-1234");
        choisit(p, 100001);
        EXPECT_EQ(p.itemText(IDC_PAR_NUMERO), "112");
        p.setItemText(IDC_PAR_NUMERO, c.tape);
        EXPECT_EQ(p.UpdateDatabase(), 1) << c.tape;
        // The inner query sorts the numbers before they are joined. COLLATE BINARY holds the match
        // to the exact spelling of the reference, whatever the column's own rule.
        EXPECT_EQ(shell("SELECT group_concat(NUM_PAR, ' ') FROM (SELECT NUM_PAR FROM GPARCELLES WHERE "
                        "REF_ARC='AF-1234' COLLATE BINARY ORDER BY NUM_PAR);"),
                  c.numeros)
            << c.tape;
        // The first parcel keeps its record; the new ones have no centroid.
        if (std::strcmp(c.tape, "12A") != 0) {
            // The record 100001 takes the first number typed and keeps its centroid. "12A" is left
            // out because its number does not change. INDEX is an SQL keyword, hence the quotes.
            EXPECT_EQ(shell("SELECT NUM_PAR, CENT_X, CENT_Y FROM GPARCELLES WHERE \"INDEX\"=100001;"),
                      std::string(c.tape) == "7" ? "7|618350|6754480" : "12|618350|6754480")
                << c.tape;
        }
        // Leaving out 7, 12, 112 and 113 keeps just the added parcels, such as 13, 14 and 15; none
        // may have a Y other than null or zero.
        EXPECT_EQ(shell("SELECT count(*) FROM GPARCELLES WHERE REF_ARC='AF-1234' COLLATE BINARY AND NUM_PAR NOT IN "
                        "(7,12,112,113) AND (CENT_Y IS NOT NULL AND CENT_Y<>0);"),
                  "0")
            << c.tape;
        bureau::fermeBureau();
    }
}

// Loading, emptying, saving and closing are no failures: the console shows
// no error line.
TEST_F(Parcelles, LoadSaveAndCloseReportNoError)
{
    // The window is also closed inside the captured block, so that messages written on closing
    // count too.
    const std::string console = tavik::test::consoleOutput([&] {
        CDialParcelles& p = page("$NEW$");
        EXPECT_EQ(p.m_ListParcelles.itemCount(), 0);
        p.UpdateDialog("AF-1234", 1);
        choisit(p, 100001);
        p.setItemText(IDC_PAR_NUMERO, "12,15");
        EXPECT_EQ(p.UpdateDatabase(), 1);
        // Parcels 12 and 15 with the untouched 113 make three rows.
        EXPECT_EQ(p.m_ListParcelles.itemCount(), 3);
        p.UpdateDialog("AF-1235", 1);
        p.UpdateDialog("$NEW$", 1);
        CGesUlme::DeleteCDialGesUlme();
    });
    EXPECT_EQ(console.find("***Erreur"), std::string::npos) << console;
}

TEST_F(Parcelles, MissingFieldsAskForThemAndWriteNothing)
{
    CDialParcelles& p = page("AF-1234");
    choisit(p, 100001);
    p.setItemText(IDC_PAR_SECTION, "");
    ui::Driver pilote;
    // The save is run from a step of the driver so that the message it opens is served and
    // recorded.
    pilote.call([&] { EXPECT_EQ(p.UpdateDatabase(), 0); });
    pilote.run(p.hwnd());
    ASSERT_EQ(pilote.boxes().size(), 1u);
    // rfind() with position 0 compares the beginning of the text only.
    EXPECT_EQ(pilote.boxes()[0].text.rfind("Un No de commune Principale", 0), 0u);
    // The emptied section must not have reached the record.
    EXPECT_EQ(shell("SELECT PSECTION FROM GPARCELLES WHERE \"INDEX\"=100001;"), "BK");
}

// ------------------------------------------------------------- projection

TEST_F(Parcelles, TypedCoordinatesAreConvertedUnlessUnderscored)
{
    // The form takes coordinates in the projection chosen in the combo, while the base holds those
    // of the office. Saving converts from one to the other, except when the name of the projection
    // starts with '_'.
    CDialParcelles& p = page("AF-1234");
    choisit(p, 100001);
    // CC47 to the office's Lambert 93, against cs2cs.
    ASSERT_GE(p.m_ComboProj.SelectString(-1, "LZ93-CC47:"), 0);
    p.setItemText(IDC_PAR_X, "1618000");
    p.setItemText(IDC_PAR_Y, "6254000");
    EXPECT_EQ(p.UpdateDatabase(), 1);
    int rc = -1;
    // EPSG:3947 is CC47 and EPSG:2154 is Lambert 93. awk cuts the decimals because the base is
    // expected to hold whole metres.
    const std::string attendu = tavik::test::runProgram(
        {"/bin/sh", "-c", "echo '1618000 6254000' | cs2cs -f %.4f EPSG:3947 EPSG:2154 | "
                          "awk '{printf \"%d|%d\", int($1), int($2)}'"},
        &rc);
    EXPECT_EQ(shell("SELECT CENT_X || '|' || CENT_Y FROM GPARCELLES WHERE \"INDEX\"=100001;"), attendu);
    // A projection named with '_' keeps the numbers as typed.
    choisit(p, 100002);
    // Projection names are matched from their beginning, and a negative result would mean that the
    // combo lacks this one.
    ASSERT_GE(p.m_ComboProj.SelectString(-1, "_Locale"), 0);
    p.setItemText(IDC_PAR_X, "1000");
    p.setItemText(IDC_PAR_Y, "600000");
    EXPECT_EQ(p.UpdateDatabase(), 1);
    // Had they been converted, 1000 and 600000 would not come back as they were typed.
    EXPECT_EQ(shell("SELECT CENT_X || '|' || CENT_Y FROM GPARCELLES WHERE \"INDEX\"=100002;"), "1000|600000");
}

// ------------------------------------------------------------- lookups

TEST_F(Parcelles, CadastreSheetLookupOnSaveOnlyWithoutCentroid)
{
    // AC 57 of the cadastre sheets has R = 0.
    exec("UPDATE GPARCELLES SET CENT_X=0, CENT_Y=0, RAYON=0 WHERE INDEX=100003;");
    // Opened after the statement above, so that the form loads the parcel without its centroid.
    CDialParcelles& p = page("AF-1235");
    choisit(p, 100003);
    p.setItemText(IDC_PAR_NORUE, "114");
    EXPECT_EQ(p.UpdateDatabase(), 1);
    // X and Y come from the sheet. Its radius is 0, and 15 is stored in its place. The typed
    // street number is saved in the same call.
    EXPECT_EQ(shell("SELECT CENT_X, CENT_Y, RAYON, NUM_RUE FROM GPARCELLES WHERE \"INDEX\"=100003;"),
              "619018|6755108|15|114");
    // A parcel at Y 600000 is not looked up again.
    exec("UPDATE GPARCELLES SET CENT_X=500000, CENT_Y=600000, RAYON=9 WHERE INDEX=100003;");
    // The base was changed by a statement behind the page, so the affair is loaded again before
    // the row is chosen.
    p.UpdateDialog("AF-1235", 1);
    choisit(p, 100003);
    p.setItemText(IDC_PAR_NORUE, "116");
    EXPECT_EQ(p.UpdateDatabase(), 1);
    // Only the street number differs from what the statement wrote: a centroid that is already
    // there, radius included, is kept.
    EXPECT_EQ(shell("SELECT CENT_X, CENT_Y, RAYON, NUM_RUE FROM GPARCELLES WHERE \"INDEX\"=100003;"),
              "500000|600000|9|116");
    // "C>>" applies the sheet's centroid to the form whatever Y holds.
    p.setItemText(IDC_PAR_Y, "6755999");
    ui::Driver pilote;
    pilote.click(IDC_PAR_FEUILLES);
    pilote.run(p.hwnd());
    // Here the lookup is asked for by the button, so the Y typed just before is replaced although
    // it is not zero.
    EXPECT_EQ(p.itemText(IDC_PAR_X), "619018");
    EXPECT_EQ(p.itemText(IDC_PAR_Y), "6755108");
    EXPECT_EQ(p.itemText(IDC_PAR_RAYON), "15");
}

TEST_F(Parcelles, PortalLookupSectionsRadiusAndEncoding)
{
    // The loopback server's certificate is signed by the tests' own authority, which the HTTPS
    // client must be told to accept.
    tavik::test::PlatformIni ini("[NET]\nCaFile=" + tavik::test::pkiHttps() + "/ca.pem\n");
    tavik::test::ServeurHttps serveur("portail", "good");
    ASSERT_GT(serveur.port(), 0);
    // The port is known only once the server runs, so the settings are written after it has
    // started.
    reglages("[GEOFONCIER]\r\nHttpServeur=https://127.0.0.1:" + std::to_string(serveur.port()) +
             "\r\nlogin=geometre\r\nzone=Z123\r\nenr_cab_createur=CAB-1\r\nenr_cab_detenteur=CAB-2\r\n"
             "enr_ge_createur=GE-12\r\n");
    // Web-map boxes: half diagonals 150 and 50.
    ASSERT_TRUE(sys::replaceFile(sys::windowsPath(serveur.dir() + "/bbox.json"),
                                 "{\"45234||000AB|12\": \"210910,6062880,211090,6063120\","
                                 " \"45234|000|0A|13\": \"210970,6062960,211030,6063040\"}"));
    // The keys of the boxes above read commune|prefix|section|number. The first box is 180 by 240,
    // a diagonal of 300 and half of it 150; the second is 60 by 80, half diagonal 50. Both have
    // their centre at 211000, 6063000.
    CDialParcelles& p = page("AF-1234");
    choisit(p, 100001);
    // A half diagonal of 50 is kept as the radius, while 150 gives 20 instead. The third section
    // has no box on the server, so nothing is found and its radius is not compared.
    struct Cas {
        const char *section, *numero, *rayon;
        int trouve;
    } cas[] = {{"000AB", "12", "20", 1}, {"0000A", "13", "50", 1}, {"A B&x=1", "7", "", 0}};
    for (const Cas& c : cas) {
        p.setItemText(IDC_PAR_SECTION, c.section);
        p.setItemText(IDC_PAR_NUMERO, c.numero);
        // Radius and Y go back to zero in each round, so that values left by the previous case
        // cannot pass for a new result.
        p.setItemText(IDC_PAR_RAYON, "0");
        p.setItemText(IDC_PAR_Y, "0");
        EXPECT_EQ(p.ChercheCentroGeofoncier(2, nullptr, nullptr), c.trouve) << c.section;
        if (c.trouve) {
            EXPECT_EQ(p.itemText(IDC_PAR_RAYON), c.rayon) << c.section;
            // The centre converted to the office projection, against cs2cs.
            int rc = -1;
            // The centre of both boxes, taken from web Mercator (EPSG:3857) to Lambert 93.
            const std::string attendu = tavik::test::runProgram(
                {"/bin/sh", "-c", "echo '211000 6063000' | cs2cs -f %.4f EPSG:3857 EPSG:2154 | "
                                  "awk '{printf \"%d %d\", int($1), int($2)}'"},
                &rc);
            const std::string vu = p.itemText(IDC_PAR_X) + " " + p.itemText(IDC_PAR_Y);
            // atof() stops at the blank after X, and for Y it starts on that blank, which it
            // skips. Both sides hold whole metres, so a distance of up to 2 m is accepted,
            // compared as squares to need no root.
            const double dx = std::atof(vu.c_str()) - std::atof(attendu.c_str());
            const double dy = std::atof(vu.c_str() + vu.find(' ')) - std::atof(attendu.c_str() + attendu.find(' '));
            EXPECT_LE(dx * dx + dy * dy, 2.0 * 2.0) << vu << " / " << attendu;
        }
    }
    // What the portal heard: 000AB whole, 0000A as prefix and section, the
    // odd section percent-encoded in one value.
    EXPECT_EQ(python("import json,sys\nfor l in open(sys.argv[1] + '/requetes.jsonl'):\n r = json.loads(l)\n"
                     " if r['path'] == '/referentielsoge/bbox': print(sorted((k, v[0]) for k, v in r['query'].items()), "
                     "r['ascii'])",
                     serveur.dir()),
              "[('insee', '45234'), ('numero', '12'), ('section', '000AB')] True\n"
              "[('insee', '45234'), ('numero', '13'), ('prefixe', '000'), ('section', '0A')] True\n"
              "[('insee', '45234'), ('numero', '7'), ('section', 'A B&x=1')] True");
    // "Geofoncier>>" asks nothing while Y is above 1000000.
    p.setItemText(IDC_PAR_Y, "6754480");
    ui::Driver pilote;
    pilote.click(IDC_PAR_BGEOF);
    pilote.run(p.hwnd());
    EXPECT_TRUE(pilote.boxes().empty());
    // Three is the number of lookups made in the loop, so the button sent none.
    EXPECT_EQ(python("import sys\nprint(sum(1 for l in open(sys.argv[1] + '/requetes.jsonl') if 'bbox' in l))",
                     serveur.dir()),
              "3");
}

// ------------------------------------------------------------- list and form

TEST_F(Parcelles, GeofClickAsksFirstAndMenuDeletesWithoutAsking)
{
    CDialParcelles& p = page("AF-1234");
    choisit(p, 100001);
    ASSERT_EQ(p.m_ListParcelles.itemCount(), 2);
    // This unsaved change is what the click on the flag must ask about.
    p.setItemText(IDC_PAR_SECTION, "ZZ");
    {
        ui::Driver pilote;
        // The click falls on the flag column of the first row. After No, neither the typed section
        // nor a changed flag may be in the base.
        pilote.clickCell(IDC_PAR_LISTE, 0, 2).answer(ui::IDNO);
        pilote.run(p.hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_EQ(pilote.boxes()[0].text, "Ignorer les modifications de la PARCELLE en cours ");
    }
    EXPECT_EQ(shell("SELECT PSECTION, GEOF FROM GPARCELLES WHERE \"INDEX\"=100001;"), "BK|-1");
    // The delete button asks, No by default.
    {
        ui::Driver pilote;
        // No answer is queued, so the question is closed by its default button and both rows
        // remain.
        pilote.call([&] { p.OnSupprimer(); });
        pilote.run(p.hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_EQ(pilote.boxes()[0].text, "Voulez vous EFFACER la PARCELLE COURANTE");
    }
    EXPECT_EQ(shell("SELECT count(*) FROM GPARCELLES WHERE REF_ARC='AF-1234' COLLATE BINARY;"), "2");
    // The menu: flags off, then deletion of both rows, no question.
    for (int i = 0; i < 2; ++i) p.m_ListParcelles.setItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    // The menu command works on the selected rows and gives back its own number once done.
    ui::Driver pilote;
    pilote.call([&] { EXPECT_EQ(p.m_ListParcelles.Commande(ID_PAR_DEVALIDER), ID_PAR_DEVALIDER); });
    pilote.run(p.hwnd());
    EXPECT_EQ(shell("SELECT group_concat(GEOF) FROM GPARCELLES WHERE REF_ARC='AF-1234' COLLATE BINARY;"), "0,0");
    // Selected anew so that the deletion does not rely on what the previous command left selected.
    for (int i = 0; i < 2; ++i) p.m_ListParcelles.setItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    pilote.call([&] { EXPECT_EQ(p.m_ListParcelles.Commande(ID_PAR_EFFACER), ID_PAR_EFFACER); });
    pilote.run(p.hwnd());
    // The same driver served both commands, so an empty list of boxes covers the clearing of the
    // flags and the deletion.
    EXPECT_TRUE(pilote.boxes().empty());
    EXPECT_EQ(shell("SELECT count(*) FROM GPARCELLES WHERE REF_ARC='AF-1234' COLLATE BINARY;"), "0");
    EXPECT_EQ(p.m_ListParcelles.itemCount(), 0);
}

TEST_F(Parcelles, StreetFragmentMatchesLiterally)
{
    // The added names hold a quote and a percent sign, two characters with a meaning in SQL. The
    // doubled quote in the statement stands for a single one.
    exec("INSERT INTO GNomRues (VOIE, RUE_LD, RIVOLI, TCOM_INSEE) VALUES ('RUE', 'de l''Eglise', '0077', '45234'),"
         " ('RUE', 'du Lac', '0078', '45234'), ('IMP', '100% Loire', '0079', '45234');");
    CDialParcelles& p = page("AF-1234");
    choisit(p, 100001);
    // '%' and '_' are wildcards of LIKE but must be found here as plain characters: '%' finds only
    // "100% Loire" and '_' finds nothing. A leading '*' is not searched as a character, so "*Pr"
    // still finds "des Pr\xE9s". An empty text lists all the streets of the commune.
    struct Cas {
        const char* tape;
        // Each entry is written type!name!code, the form that SepareRue() takes apart.
        std::vector<std::string> entrees;
    } cas[] = {
        {"l'", {"RUE!de l'Eglise!0077"}},
        {"%", {"IMP!100% Loire!0079"}},
        {"_", {}},
        {"*Pr", {"CHE!des Pr\xE9s!0410"}},
        {"", {"CHE!des Pr\xE9s!0410", "IMP!100% Loire!0079", "RUE!Bannier!0032", "RUE!de l'Eglise!0077",
              "RUE!du Lac!0078"}},
    };
    for (const Cas& c : cas) {
        p.setItemText(IDC_PAR_RUE, c.tape);
        p.ChercheRues();
        CComboBox rue;
        // Ties the local object to the combo that already exists on the page. It is released
        // before the object ends, and before another one takes the same control.
        rue.subclass(p.item(IDC_PAR_RUE));
        std::vector<std::string> vu;
        for (int i = 0; i < rue.GetCount(); ++i) {
            std::string t;
            rue.GetLBText(i, t);
            vu.push_back(t);
        }
        rue.unsubclass();
        EXPECT_EQ(vu, c.entrees) << c.tape;
    }
    // The split of an entry.
    p.setItemText(IDC_PAR_RUE, "Egl");
    // "Egl" matches one street, so entry 0 is certain to be the one that is split below.
    p.ChercheRues();
    CComboBox rue;
    rue.subclass(p.item(IDC_PAR_RUE));
    rue.SetCurSel(0);
    rue.unsubclass();
    // "RUE!de l'Eglise!0077" is cut at the '!' into the type, the street and its code, each put in
    // its own field.
    p.SepareRue();
    EXPECT_EQ(p.itemText(IDC_PAR_VOIE), "RUE");
    EXPECT_EQ(p.itemText(IDC_PAR_RIVOLI), "0077");
    EXPECT_EQ(p.itemText(IDC_PAR_RUE), "de l'Eglise");
    // Without a commune: the message, nothing asked.
    p.setItemText(IDC_PAR_INSEE, "");
    // ChercheRues() opens a message in this case, so it is called from a step of the driver.
    ui::Driver pilote;
    pilote.call([&] { p.ChercheRues(); });
    pilote.run(p.hwnd());
    ASSERT_EQ(pilote.boxes().size(), 1u);
    EXPECT_EQ(pilote.boxes()[0].text, "Selectionnez dabord une commune ");
}

TEST_F(Parcelles, SaveCompletesFromTheWebService)
{
    const std::string journal = sys::hostPath("C:\\GES") + "/service";
    int fd = -1;
    // With -u Python does not hold back its output, so the port line below arrives at once.
    const pid_t pid = tavik::test::startProgram(
        {"/usr/bin/python3", "-u", std::string(TAVIK_SOURCE_DIR) + "/tavikgen/tests/dudi_factice.py", journal}, &fd);
    ASSERT_GT(pid, 0);
    // The first line the service prints is its port; the settings that follow need it.
    std::string port = tavik::test::readLine(fd, 20000);
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
    reglages("[DUDI]\r\nSPDCLINK00=http://127.0.0.1:" + port + "/index.asp\r\nPATH_SPDCXLS=C:\\GES\\MODELE.XLS\r\n");
    // The service window is opened before the save, which uses it to complete the parcel.
    CDudi* dudi = CDudi::CreateCDudi(0, -1);
    ASSERT_NE(dudi, nullptr);
    ASSERT_TRUE(sys::isWindow(dudi->GetHWnd()));
    CDialParcelles& p = page("AF-1234");
    choisit(p, 100001);
    EXPECT_EQ(p.itemText(IDC_PAR_VOIE), "CHE");
    EXPECT_EQ(p.UpdateDatabase(), 1);
    // ifnull() would show '-' for a null, so the two empty places mean empty strings: the old CHE
    // is cleared, while the street and the area come from the service.
    EXPECT_EQ(shell("SELECT ifnull(NUM_RUE,'-'), ifnull(VOIE,'-'), RUE_LD, SCADASTRE FROM GPARCELLES WHERE "
                    "\"INDEX\"=100001;"),
              "||LES PRES|1500");
    // Closed before the exports, which must open a service of their own and leave none behind.
    dudi->CloseDudi();
    // The menu's exports of the selected rows: the keys with their marks
    // (the current row 3, GEOF set 1), the service opened for the command
    // and deleted after it.
    ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/INI/services.ini"), "C:\\TAVIK_32\\INI\\services.ini",
                              false));
    // The template named by the setting.
    ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/DUDI/DUDI.XLS"), "C:\\GES\\MODELE.XLS", false));
    // Gives the two parcels different flags, -1 for 100001 and 0 for the other, so that the export
    // has both marks to write.
    exec("UPDATE GPARCELLES SET GEOF = IIf(INDEX = 100001, -1, 0) WHERE REF_ARC = 'AF-1234';");
    const char* chemins = std::getenv("PATH");
    // Copied at once, because the setenv() that follows may change the text that getenv() pointed
    // to. It is put back at the end of the test.
    const std::string cheminAvant = chemins ? chemins : "";
    ::setenv("PATH", "/nonexistent", 1);  // no xdg-open: the openings are recorded
    // The flags were changed by a statement, so the rows are read again before the export.
    p.UpdateDialog("AF-1234", 1);
    choisit(p, 100001);
    for (int i = 0; i < p.m_ListParcelles.itemCount(); ++i)
        p.m_ListParcelles.setItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    {
        ui::Driver pilote;
        pilote.answer(ui::IDYES);  // the affair's folder made
        EXPECT_EQ(p.m_ListParcelles.Commande(ID_PAR_EXCEL), ID_PAR_EXCEL);
    }
    EXPECT_EQ(CDudi::g_FirstDudi, nullptr);
    // openpyxl goes by the file extension, hence the copy named .xlsx. A key is the commune,
    // prefix, section and number on four digits: 45234, 000, BK, 0112. Sorting makes the order of
    // the rows indifferent. Python is started by its full path, so the emptied PATH does not
    // matter.
    EXPECT_EQ(python("import shutil, tempfile, os, openpyxl, sys\n"
                     "t = os.path.join(tempfile.mkdtemp(), 'c.xlsx'); shutil.copy(sys.argv[1], t)\n"
                     "ws = openpyxl.load_workbook(t)['PARCELLES']\n"
                     "print(sorted((r[0], r[1], r[8]) for r in ws.iter_rows(min_row=2, values_only=True)))",
                     sys::hostPath("C:\\CHANTIERS\\CLIENTS\\A\\AF-1234\\BUREAUTIQUE\\DUDI_AF-1234.XLS")),
              "[('45234000BK0112', 1, 1), ('45234000BK0113', 0, 3)]");
    // To a land-consolidation file chosen in the dialog.
    const std::string remb = "C:\\GES\\REMB.MDB";
    ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), remb, false));
    // The rows are selected again, since this second export also works on the selection.
    for (int i = 0; i < p.m_ListParcelles.itemCount(); ++i)
        p.m_ListParcelles.setItemState(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    {
        ui::Driver pilote;
        // The steps are queued first, because the command opens the file dialog and waits for its
        // answer.
        pilote.type(1148, remb).close(ui::IDOK);
        EXPECT_EQ(p.m_ListParcelles.Commande(ID_PAR_ACCESS), ID_PAR_ACCESS);
    }
    EXPECT_EQ(CDudi::g_FirstDudi, nullptr);
    // The section is written with its prefix and the number without leading zeros, unlike the keys
    // of the workbook. The second argument makes the shell read the chosen file instead of the
    // office base.
    EXPECT_EQ(shell("SELECT ASect, ANParc, AFolio FROM PApport ORDER BY AIndex;", remb.c_str()),
              "000BK|112|000001\n000BK|113|000001");
    ::setenv("PATH", cheminAvant.c_str(), 1);
    ::kill(pid, SIGTERM);
    // The service does not end by itself, so it is stopped and then waited for, which leaves no
    // child process behind.
    tavik::test::waitChild(pid, 10000);
    ::close(fd);
}

}  // namespace
