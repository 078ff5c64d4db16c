// The chantier dialogs on a temporary tree: the chantier database's
// CHANTIER rows, the tables dialog's derived names, and the chantier file
// dialog's office controls, projection and affair creation, driven by
// ui::Driver.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/chantier/CDchantier.h"
#include "tavikgen/chantier/CDialTables.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "testsupport/child.h"

namespace {

// SetUp lays fresh sample copies on these three paths, so a test may change them freely. Files
// with other names, such as NEUF.cht or T.CHT, are made by the tests that need them.
constexpr const char* kCht = "C:\\CHANTIERS\\AFF\\1234\\PROJET.CHT";
constexpr const char* kRemb = "C:\\CHANTIERS\\AFF\\1234\\REMB.mdb";
constexpr const char* kBase = "C:\\GES\\datas.mdb";

// Builds the path of a sample in the source tree and gives it the Windows form, the one the sys::
// file functions take here.
std::string source(const char* relatif)
{
    return sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/" + relatif);
}

// Runs one SQL text through the sqlite3 program, so the rows are checked by another reader than
// the code under test. The program needs the host's path and UTF-8; its answer is brought back to
// the encoding of the tests' own strings. Several rows stay separated by a newline, and the
// trailing ones are cut so that a single value compares directly.
std::string shell(const char* base, const std::string& sql)
{
    // Starts at a value that is not success, so the check below cannot pass on an exit code that
    // was not filled in.
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(base), sys::toUtf8(sql)}, &rc);
    EXPECT_EQ(rc, 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return sys::fromUtf8(out);
}

std::string lisFichier(const char* chemin)
{
    std::string s;
    sys::readFile(chemin, s);
    return s;
}

// Gives each test the same starting state: the sample files under C:, the office switched on, and
// the global and static settings back at known values. The state reset here outlives a test within
// one process, so a test that changes another global or static must have it restored here too.
class Arbre : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\CHANTIERS\\AFF\\1234"));
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        // The false lets the copy replace a file already there; one test relies on it to put a
        // fresh database over the one it has just changed.
        ASSERT_TRUE(sys::copyFile(source("samples/chantiers/AFF/1234/PROJET.CHT"), kCht, false));
        ASSERT_TRUE(sys::copyFile(source("samples/chantiers/AFF/1234/COMMUN.CHT"), "C:\\CHANTIERS\\AFF\\1234\\COMMUN.CHT", false));
        ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), kRemb, false));
        ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/GESULME/datas.mdb"), kBase, false));
        ASSERT_TRUE(sys::copyFile(source("samples/Projections.DEF"), "C:\\TAVIK_32\\INI\\Projections.DEF", false));
        ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/INI/services.ini"), "C:\\TAVIK_32\\INI\\services.ini", false));
        // pvg is shared by the tests of the process and one of them sets this to 0, which hides
        // the office controls; without the reset, a later test could not press them.
        pvg->EnLigne = 1;
        // Points the office at the copied database, the one that the affair creation test then
        // reads with shell().
        std::strcpy(pvg->BaseGestion, kBase);
        // The folders of another test's settings (a WAU folder among them)
        // and what was read of them.
        sys::deleteFile("C:\\TAVIK_32\\INI\\TAVIK.ini");
        // The pointer is cleared as well as freed, so nothing later can read or free the old
        // block. It also lets a test that writes its own TAVIK.ini start without folders
        // remembered from an earlier one.
        std::free(DOS::chemins_WAU);
        DOS::chemins_WAU = nullptr;
    }
    void TearDown() override
    {
        // One call closes one opening and returns how many are left, so the loop goes on until
        // none remains, even when a test stopped halfway through an assertion.
        while (g_CloseGesUlme() > 0) {
        }
        // The creation test sets this static hook to null; put back here, it lets the next test
        // open the office window again.
        CDchantier::s_OuvreGesUlme = OuvreGesUlmeModal;
    }
};

}  // namespace

// Maj_ChantierMdb adds its rows when they are absent and updates them when they exist. The test
// calls it twice with different values, then without a service folder, then with inputs that must
// leave the database alone.
TEST_F(Arbre, MajChantierMdbWritesTheChantierRows)
{
    Cchantier cht;
    ASSERT_TRUE(cht.Set(kCht, 0));
    cht.m_Service = "C:\\CHANTIERS\\AFF\\";
    // COLLATE BINARY compares the names byte for byte, whatever collation the column declares.
    // Ordering by rowid puts NOMCHT before AFFAIRE, as they were inserted. A NULL in one of the
    // three columns would make the whole joined text NULL, so this also checks that the three are
    // filled.
    const char* lignes = "SELECT NOM || '|' || VALEUR || '|' || LIBELLE FROM CHANTIER WHERE NOM COLLATE BINARY IN "
                         "('NOMCHT', 'AFFAIRE') ORDER BY rowid;";
    const std::string autres = "SELECT count(*) FROM CHANTIER;";
    EXPECT_EQ(Maj_ChantierMdb(kRemb, &cht), 1);
    EXPECT_EQ(shell(kRemb, lignes), "NOMCHT|" + std::string(cht.m_NomCht) +
                                        "|Fichier Chantier attaché\nAFFAIRE|C:\\CHANTIERS\\AFF\\|Affaire Ouverte");
    // Again, elsewhere: the two rows change their value only.
    cht.m_Service = "C:\\CHANTIERS\\CLIENTS\\";
    cht.m_NomCht = "C:\\CHANTIERS\\CLIENTS\\X.CHT";
    EXPECT_EQ(Maj_ChantierMdb(kRemb, &cht), 1);
    EXPECT_EQ(shell(kRemb, lignes),
              "NOMCHT|C:\\CHANTIERS\\CLIENTS\\X.CHT|Fichier Chantier attaché\nAFFAIRE|C:\\CHANTIERS\\CLIENTS\\|Affaire Ouverte");
    // Five rows come with the reference database and two were added. Had the second call inserted
    // instead of updating, there would be 9.
    EXPECT_EQ(shell(kRemb, autres), "7");

    // No service folder: no AFFAIRE row.
    ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), kRemb, false));
    // The database has just been replaced, so an AFFAIRE row from the calls above cannot confuse
    // the result. The chantier keeps the X.CHT name given earlier, which is why the expected row
    // shows it.
    cht.m_Service = "";
    EXPECT_EQ(Maj_ChantierMdb(kRemb, &cht), 1);
    EXPECT_EQ(shell(kRemb, lignes), "NOMCHT|C:\\CHANTIERS\\CLIENTS\\X.CHT|Fichier Chantier attaché");

    // Nothing to do, nothing touched.
    const std::string avant = lisFichier(kRemb);
    // The refused inputs are an empty path, a one-letter path, a file that does not exist, and a
    // null path whose replacement, m_Fichiers, is empty. They return 0, and the byte comparison
    // afterwards shows that the existing database was not rewritten.
    EXPECT_EQ(Maj_ChantierMdb("", &cht), 0);
    EXPECT_EQ(Maj_ChantierMdb("x", &cht), 0);
    EXPECT_EQ(Maj_ChantierMdb("C:\\CHANTIERS\\ABSENT.mdb", &cht), 0);
    cht.m_Fichiers = "";
    EXPECT_EQ(Maj_ChantierMdb(nullptr, &cht), 0);  // the chantier's own path, empty
    EXPECT_EQ(lisFichier(kRemb), avant);
    // SQLite by default creates a database that is missing when it is opened, so the 0 result
    // alone would not prove that no file was left behind.
    EXPECT_FALSE(sys::fileExists("C:\\CHANTIERS\\ABSENT.mdb"));
}

TEST_F(Arbre, TheTablesDialogDerivesTheOtherNames)
{
    Cchantier cht;
    ASSERT_TRUE(cht.Set(kCht, 0));
    struct Cas {
        const char* wau;
        const char* lgn;
        const char* sym;
        const char* dwg;
    } const cas[] = {{"tabl0042.wau", "TABLE.LGN", "TABLE.SYM", "TABL0042.DWG"},
                     {"TABL1.WAU", "TABL1.LGN", "TABL1.SYM", "TABL1.DWG"},
                     {"Styles.wau", "STYLES.LGN", "STYLES.SYM", "STYLES.DWG"}};
    ui::Driver d;
    // This loop only queues steps; they run later, inside Dial_tables. The lambdas hold references
    // to the elements of cas, so that array must outlive the modal call.
    for (const Cas& c : cas) {
        d.type(1010, c.wau).call([&] {
            auto* dlg = dynamic_cast<CDialTables*>(ui::currentModalDialog());
            ASSERT_NE(dlg, nullptr);
            // The names are derived on the combo's end-of-selection notification, which the test
            // sends itself after typing the text. The message carries the control id and the
            // notification in wParam and the control's handle in lParam. It is handled before send
            // returns, so the fields can be read at once.
            dlg->send(ui::WM_COMMAND, ui::makeWParam(1010, ui::CBN_SELENDOK), static_cast<LPARAM>(dlg->item(1010)));
            EXPECT_EQ(dlg->Texte(1012), c.lgn);
            EXPECT_EQ(dlg->Texte(1013), c.sym);
            EXPECT_EQ(dlg->Texte(1011), c.dwg);
        });
    }
    d.call([] { EXPECT_EQ(ui::currentModalDialog()->text(), "Mes tables"); });
    // OK with tables that are nowhere: the style table's message, still open.
    d.close(ui::IDOK).answer(ui::IDOK).close(ui::IDCANCEL);
    EXPECT_EQ(CDchantier::Dial_tables(&cht, "Mes tables", nullptr), ui::IDCANCEL);
    // An assertion rather than an expectation, because the next line indexes the first box and
    // would read past the end of an empty list.
    ASSERT_GE(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Vous devez Selectionner Une WAU Valable pour ce CHANTIER");
}

TEST_F(Arbre, TheChantierDialogHidesTheOfficeAndStoresTheProjection)
{
    Cchantier cht;
    cht.m_NomCht = kCht;
    // With this at 0 the dialog hides the office controls, among them the affair field 1011 and
    // its buttons 1010 and 1012, but keeps the projection list 1048.
    pvg->EnLigne = 0;
    ui::Driver d;
    d.call([] {
         ui::Dialog* dlg = ui::currentModalDialog();
         for (int id : {1111, 1011, 1012, 1010}) EXPECT_FALSE(ui::Window(dlg->item(id)).isVisible()) << id;
         EXPECT_TRUE(ui::Window(dlg->item(1048)).isVisible());
     })
        .select(1048, "L-93 : Lambert 93 (RGF93)")
        .close(ui::IDCANCEL);
    EXPECT_EQ(CDchantier::Dial_cht(&cht, 1 | 16, "Choix", nullptr), ui::IDCANCEL);
    // The projection is written to the chantier file although the dialog was cancelled. Of "L-93 :
    // Lambert 93 (RGF93)" just the part up to the colon is stored, and the line end in the
    // searched text proves that nothing follows it.
    EXPECT_NE(lisFichier(kCht).find("$GESULME;PROJECTION;L-93 :\r\n"), std::string::npos) << lisFichier(kCht);
}

// The "GESULME" button opens the office window modally on the affair
// typed, then the chantier dialog goes on.
TEST_F(Arbre, TheGesulmeButtonOpensTheOfficeWindowOnTheAffair)
{
    Cchantier cht;
    cht.m_NomCht = kCht;
    // A value no filter can have, so a script that never reaches the office window fails with a
    // readable difference.
    std::string filtre = "(none)";
    ui::Driver d;
    d.type(1011, "AF-1234")
        .click(1010)
        .call([&] {
            // The filter is copied while the office window is the current modal dialog; the next
            // step closes that window, and the one after checks that the chantier dialog is
            // current again.
            if (auto* g = dynamic_cast<CDialGesUlme*>(ui::currentModalDialog())) filtre = g->m_Filtre;
        })
        .close(ui::IDCANCEL)
        .call([] { EXPECT_NE(dynamic_cast<CDchantier*>(ui::currentModalDialog()), nullptr); })
        .close(ui::IDCANCEL);
    tavik::test::consoleOutput([&] { EXPECT_EQ(CDchantier::Dial_cht(&cht, 1 | 16, nullptr, nullptr), ui::IDCANCEL); });
    EXPECT_EQ(filtre, "WHERE REF_ARC='AF-1234'");
}

// The first click creates the affair and disables the button, and typing in the reference field
// enables it again. The second click on the same reference must then find the existing rows and
// add none.
TEST_F(Arbre, CreatingTheAffairTwiceAddsOneRowPerTable)
{
    Cchantier cht;
    cht.m_NomCht = kCht;
    int appels = 0;
    // With no opener, creating the affair brings up no office window, so the script can go on
    // addressing the chantier dialog after each click.
    CDchantier::s_OuvreGesUlme = nullptr;
    ui::Driver d;
    d.call([] { EXPECT_TRUE(ui::Window(ui::currentModalDialog()->item(1012)).isVisible()); })
        .type(1011, "AF-9'9")
        .click(1012)
        .call([] { EXPECT_FALSE(ui::Window(ui::currentModalDialog()->item(1012)).isEnabled()); })
        .type(1011, "AF-9'9")
        .call([] { EXPECT_TRUE(ui::Window(ui::currentModalDialog()->item(1012)).isEnabled()); })
        .click(1012)
        .call([&] { ++appels; })
        .close(ui::IDCANCEL);
    tavik::test::consoleOutput([&] { EXPECT_EQ(CDchantier::Dial_cht(&cht, 1 | 16, nullptr, nullptr), ui::IDCANCEL); });
    // Shows that the script ran on past the second click; otherwise the row counts below could be
    // right merely because that click never happened.
    EXPECT_EQ(appels, 1);
    // The doubled apostrophe is SQL's way of writing AF-9'9, so this also proves that the
    // reference was quoted correctly on insertion. If no row matched, max would be NULL and so
    // would the joined text: the answer would be empty, not "0|".
    EXPECT_EQ(shell(kBase, "SELECT count(*) || '|' || max(ATITRE COLLATE BINARY) FROM GAFFAIRES WHERE REF_ARC = 'AF-9''9' COLLATE BINARY;"),
              "1|Lotissement des Prés");
    EXPECT_EQ(shell(kBase, "SELECT count(*) || '|' || max(TITRE_CHT COLLATE BINARY) FROM GCHTMinMax WHERE REF_ARC = 'AF-9''9' COLLATE BINARY;"),
              "1|Lotissement des Prés");
    // In the chantier file the same reference keeps its single apostrophe, as typed.
    EXPECT_NE(lisFichier(kCht).find("$GESULME;INFOS;AF-9'9;"), std::string::npos);
    EXPECT_EQ(g_CloseGesUlme(), 0);  // every opening was closed
}

// Option 64 lets OK accept a file that holds no chantier data. Both runs are identical except for
// that bit.
TEST_F(Arbre, OkOnAFileThatIsNoChantierNeedsItsOption)
{
    ASSERT_TRUE(sys::replaceFile("C:\\CHANTIERS\\AFF\\1234\\PLAN.DXF", "0\r\nEOF\r\n"));
    for (const int options : {1 | 16, 1 | 16 | 64}) {
        SCOPED_TRACE(options);
        Cchantier cht;
        cht.m_NomCht = kCht;
        // A title from before, to tell the outcomes apart: accepting PLAN.DXF empties it, as that
        // file has none, while cancelling leaves it untouched.
        cht.m_Titre = "ancien";
        ui::Driver d;
        d.type(1148, "PLAN.DXF").close(ui::IDOK);
        // Without the option OK leaves the dialog open, so the script must check that and then
        // cancel. With it the dialog has already ended, and further steps would have nothing to
        // act on.
        if (!(options & 64))
            d.call([] { EXPECT_FALSE(ui::currentModalDialog()->ended()); }).close(ui::IDCANCEL);
        const int r = CDchantier::Dial_cht(&cht, options, nullptr, nullptr);
        if (options & 64) {
            EXPECT_EQ(r, ui::IDOK);
            EXPECT_TRUE(sys::equalsNoCase(cht.m_NomCht, "C:\\CHANTIERS\\AFF\\1234\\PLAN.DXF")) << cht.m_NomCht;
            EXPECT_EQ(cht.m_Titre, "");
        } else {
            EXPECT_EQ(r, ui::IDCANCEL);
            EXPECT_EQ(cht.m_Titre, "ancien");
        }
    }
}

// Option 1 is what allows creation: with 16 alone OK is refused silently, and with 1 | 16 a
// question is asked first.
TEST_F(Arbre, AMissingChantierIsCreatedOnlyWithItsOption)
{
    // The user types just NEUF; the folder of the current chantier and the .cht extension are
    // expected to be added.
    constexpr const char* kNeuf = "C:\\CHANTIERS\\AFF\\1234\\NEUF.cht";
    {
        Cchantier cht;
        cht.m_NomCht = kCht;
        ui::Driver d;
        d.type(1148, "NEUF").close(ui::IDOK).call([] { EXPECT_FALSE(ui::currentModalDialog()->ended()); })
            .close(ui::IDCANCEL);
        EXPECT_EQ(CDchantier::Dial_cht(&cht, 16, nullptr, nullptr), ui::IDCANCEL);
        EXPECT_TRUE(d.boxes().empty());
        EXPECT_FALSE(sys::fileExists(kNeuf));
    }
    Cchantier cht;
    cht.m_NomCht = kCht;
    ui::Driver d;
    // The steps follow the windows in the order they appear: chantier dialog, question, prototype
    // dialog, tables dialog, then the chantier dialog again. One step more or less would send the
    // rest to the wrong window.
    d.type(1148, "NEUF")
        .close(ui::IDOK)
        .answer(ui::IDYES)                                    // "CREATION du CHANTIER : ..."
        .type(1148, "C:\\CHANTIERS\\AFF\\1234\\COMMUN.CHT")  // the prototype, in a second file dialog
        .close(ui::IDOK)
        .close(ui::IDCANCEL)  // the new chantier's tables dialog
        .call([] {
            auto* dlg = dynamic_cast<CDchantier*>(ui::currentModalDialog());
            ASSERT_NE(dlg, nullptr);
            EXPECT_FALSE(dlg->ended());  // still open, on the new chantier
            EXPECT_TRUE(sys::equalsNoCase(dlg->GetPathName(), kNeuf)) << dlg->GetPathName();
        })
        .close(ui::IDCANCEL);
    EXPECT_EQ(CDchantier::Dial_cht(&cht, 1 | 16, nullptr, nullptr), ui::IDCANCEL);
    ASSERT_GE(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, std::string("CREATION du CHANTIER : ") + kNeuf);
    ASSERT_TRUE(sys::fileExists(kNeuf));
    EXPECT_NE(lisFichier(kNeuf).find("CHTIVAR;PROJET.CHT"), std::string::npos);  // made from the prototype
}

// 27 is 1 | 2 | 8 | 16. Unlike the 1 | 16 runs above, these refuse a chantier without a title and
// start from the recent list. The order of the blocks matters: the last one depends on the choice
// made in the second.
TEST_F(Arbre, OptionsZeroActAsTwentySeven)
{
    // No title: refused, the dialog stays open.
    {
        ASSERT_TRUE(sys::replaceFile("C:\\CHANTIERS\\AFF\\1234\\SANS.CHT", "$VARCHT;DWG_DXF;.DXF\r\n"));
        Cchantier cht;
        ui::Driver d;
        d.type(1148, "C:\\CHANTIERS\\AFF\\1234\\SANS.CHT")
            .close(ui::IDOK)
            .answer(ui::IDOK)
            .call([] { EXPECT_FALSE(ui::currentModalDialog()->ended()); })
            .close(ui::IDCANCEL);
        EXPECT_EQ(CDchantier::Dial_cht(&cht, 0, nullptr, nullptr), ui::IDCANCEL);
        ASSERT_GE(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, "Vous devez Mettre un TITRE à ce CHANTIER");
    }
    // A chantier with a title: chosen and put at the head of the recent list.
    {
        Cchantier cht;
        ui::Driver d;
        d.type(1148, kCht).close(ui::IDOK).answer(ui::IDNO);  // no projection chosen: offered, declined
        EXPECT_EQ(CDchantier::Dial_cht(&cht, 0, nullptr, nullptr), ui::IDOK);
        EXPECT_TRUE(sys::equalsNoCase(cht.m_NomCht, kCht)) << cht.m_NomCht;
        EXPECT_EQ(cht.m_Titre, "Lotissement des Prés");
    }
    // The next one starts there, whatever chantier it is given.
    Cchantier autre;
    // A different chantier on purpose: the dialog must still open on the PROJET.CHT chosen just
    // before, and show its title in item 1008.
    autre.m_NomCht = "C:\\CHANTIERS\\AFF\\1234\\COMMUN.CHT";
    ui::Driver d;
    d.call([] {
         auto* dlg = dynamic_cast<CDchantier*>(ui::currentModalDialog());
         ASSERT_NE(dlg, nullptr);
         EXPECT_TRUE(sys::equalsNoCase(dlg->GetPathName(), kCht)) << dlg->GetPathName();
         EXPECT_EQ(dlg->itemText(1008), "Lotissement des Prés");
     })
        .close(ui::IDCANCEL);
    EXPECT_EQ(CDchantier::Dial_cht(&autre, 0, nullptr, nullptr), ui::IDCANCEL);
}

// A chantier name without a folder is taken as a service name: "1234" must open on 1234.CHT inside
// the folder Serv_dir gives for it.
TEST_F(Arbre, AServiceNameStartsInItsFolder)
{
    char dossier[600] = {};
    ASSERT_GT(Cchantier::Serv_dir("1234", dossier), 0);
    std::string attendu = dossier;
    if (attendu.back() != '\\') attendu += '\\';
    attendu += "1234.CHT";
    Cchantier cht;
    cht.m_NomCht = "1234";
    ui::Driver d;
    d.call([&] {
         auto* dlg = dynamic_cast<CDchantier*>(ui::currentModalDialog());
         ASSERT_NE(dlg, nullptr);
         EXPECT_TRUE(sys::equalsNoCase(dlg->GetPathName(), attendu)) << dlg->GetPathName() << " " << attendu;
     })
        .close(ui::IDCANCEL);
    EXPECT_EQ(CDchantier::Dial_cht(&cht, 1 | 16, nullptr, nullptr), ui::IDCANCEL);
}

TEST_F(Arbre, AMissingFolderTypedInTheAffairComboIsOfferedOnce)
{
    Cchantier cht;
    cht.m_NomCht = kCht;
    ui::Driver d;
    d.type(1001, "C:\\CHANTIERS\\AFF\\NEW\\")
        .key(ui::VK_RETURN)  // applies the combo's text, the dialog stays open
        .answer(ui::IDYES)
        .call([] {
            auto* dlg = dynamic_cast<CDchantier*>(ui::currentModalDialog());
            ASSERT_NE(dlg, nullptr);
            EXPECT_FALSE(dlg->ended());
            EXPECT_TRUE(sys::equalsNoCase(dlg->GetPathName(), "C:\\CHANTIERS\\AFF\\NEW\\NEW.CHT")) << dlg->GetPathName();
        })
        .close(ui::IDCANCEL);
    EXPECT_EQ(CDchantier::Dial_cht(&cht, 1 | 16, nullptr, nullptr), ui::IDCANCEL);
    // Exactly one box: closing the dialog with the same text still in the combo must not ask
    // again. The folder made on Yes stays, although the dialog is then cancelled.
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Creer l'Affaire :'NEW'\r\nEt Creer le répertoire :'C:\\CHANTIERS\\AFF\\NEW\\'");
    EXPECT_TRUE(sys::isDirectory("C:\\CHANTIERS\\AFF\\NEW"));
}

// Goes through the tables dialog in three stages: one table missing at a time, then a database
// whose creation is declined, then the same one accepted.
TEST_F(Arbre, TheTablesAreCheckedInOrderThenSavedWithTheDatabase)
{
    constexpr const char* kT = "C:\\CHANTIERS\\AFF\\1234\\T.CHT";
    constexpr const char* kMdb = "C:\\CHANTIERS\\AFF\\1234\\NOUVEAU.mdb";
    // Written before the first dialog, while no folder is remembered. The WAU, LGN and SYM tables
    // are then looked for in C:\TABLES and the DWG in C:\ENTETES.
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\TAVIK.ini", "[General]\r\nDirWAU=C:\\TABLES\\\r\nDirENTETE=C:\\ENTETES\\\r\n"));
    // The four names of TABLES_DEF stand in the same order as the entries of fichiers and messages
    // below, so one index serves for the three.
    ASSERT_TRUE(sys::replaceFile(kT, "$VARCHT;TITRE;Essai\r\n$VARCHT;TABLES_DEF;STYLES.WAU;TABLE.LGN;TABLE.SYM;CARTOUCHE.DWG\r\n"));
    ASSERT_TRUE(sys::createDirectories("C:\\TABLES"));
    ASSERT_TRUE(sys::createDirectories("C:\\ENTETES"));
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\ACCESS"));
    ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), "C:\\TAVIK_32\\ACCESS\\Remembrement.mdb", false));
    const char* fichiers[] = {"C:\\TABLES\\STYLES.WAU", "C:\\TABLES\\TABLE.LGN", "C:\\TABLES\\TABLE.SYM",
                              "C:\\ENTETES\\CARTOUCHE.DWG"};
    const char* messages[] = {"Vous devez Selectionner Une WAU Valable pour ce CHANTIER",
                              "Vous devez Selectionner Une Table --.LGN Valable pour ce CHANTIER",
                              "Vous devez Selectionner Une Table ---.SYM Valable pour ce CHANTIER",
                              "Vous devez Selectionner Une Entete Valable pour ce CHANTIER"};
    // Each table missing in turn, the ones before it present: its result and its message.
    for (int manque = 0; manque < 4; ++manque) {
        SCOPED_TRACE(manque);
        for (int k = 0; k < 4; ++k) {
            // The result of remove is ignored because the file does not exist yet on the first
            // round. The other branch writes the rest again, which restores the file removed the
            // round before: STYLES.WAU is back when TABLE.LGN is the one missing.
            if (k == manque) std::remove(sys::hostPath(fichiers[k]).c_str());
            else ASSERT_TRUE(sys::replaceFile(fichiers[k], "x"));
        }
        Cchantier cht;
        ASSERT_TRUE(cht.Set(kT, 0));
        ui::Driver d;
        // VerifTables gives the index of the missing table, 0 for the WAU up to 3 for the DWG, the
        // same index that picks the expected message.
        d.call([&] { EXPECT_EQ(VerifTables(dynamic_cast<CDialTables*>(ui::currentModalDialog()), 0, 0), manque); })
            .close(ui::IDOK)
            .answer(ui::IDOK)
            .close(ui::IDCANCEL);
        EXPECT_EQ(CDchantier::Dial_tables(&cht, nullptr, nullptr), ui::IDCANCEL);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, messages[manque]);
    }
    // The last round left CARTOUCHE.DWG missing; it must be back before OK can get as far as the
    // database question.
    ASSERT_TRUE(sys::replaceFile(fichiers[3], "x"));

    // All found, a database path typed that does not exist: declined, the
    // chantier's variables written and no file made.
    Cchantier cht;
    ASSERT_TRUE(cht.Set(kT, 0));
    {
        ui::Driver d;
        d.type(1097, kMdb).close(ui::IDOK).answer(ui::IDNO);
        // Declining the creation does not hold back the dialog: it ends with OK and the typed path
        // is kept in the chantier file.
        EXPECT_EQ(CDchantier::Dial_tables(&cht, nullptr, nullptr), ui::IDOK);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, std::string("CREER le fichier \"") + kMdb + "\" Qui n'existe pas ");
    }
    EXPECT_FALSE(sys::fileExists(kMdb));
    EXPECT_NE(lisFichier(kT).find(std::string("$FUNDAL;FICHIERS;") + kMdb + "\r\n"), std::string::npos) << lisFichier(kT);
    // Yes: the reference file chosen in the file dialog is copied, then its CHANTIER rows written.
    {
        ui::Driver d;
        // The path is not typed again, since Set reads it back from the file written by the
        // previous block. The first close is for the tables dialog and the second for the file
        // dialog opened by the Yes. Queued steps wait for Dial_tables, so Set may come after them.
        d.close(ui::IDOK).answer(ui::IDYES).close(ui::IDOK);  // the reference proposed: taken
        ASSERT_TRUE(cht.Set(kT, 0));
        EXPECT_EQ(CDchantier::Dial_tables(&cht, nullptr, nullptr), ui::IDOK);
    }
    ASSERT_TRUE(sys::fileExists(kMdb));
    EXPECT_EQ(shell(kMdb, "SELECT VALEUR FROM CHANTIER WHERE NOM = 'NOMCHT' COLLATE BINARY;"), cht.m_NomCht);
    EXPECT_EQ(shell(kMdb, "SELECT count(*) FROM CHANTIER;"), "7");  // the five rows of the reference, NOMCHT, AFFAIRE
}
