// The office-management window on a copy of the sample office database,
// driven by ui::Driver: the services list and a service's affairs, the
// filter builder's rows against the sqlite3 shell's rows of the same
// conditions, the filter that cannot add a statement, leaving the record,
// placement, the database choice, hover help and the choice of what to
// draw.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CDialWhatToDraw.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/BaseBureau.h"
#include "testsupport/child.h"

namespace {

using bureau::affairesListe;
using bureau::affairesShell;
using bureau::kBase;
using bureau::lignes;
using bureau::shell;
using bureau::source;

void ecrit(const char* chemin, const std::string& texte)
{
    ASSERT_TRUE(sys::replaceFile(chemin, texte));
}

// Every test gets a fresh base with the extra affairs below, and closes the office again
// afterwards, so rows and windows do not pass from one test to the next.
class Bureau : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The upgrade adds DAT_CLOTUR; then affairs of numbers and an archived one.
        bureau::prepareBase();
        if (HasFatalFailure()) return;
        // The references are chosen for the prefix filters: "531" takes 53101 and 53102 but
        // neither 5310 nor X531, and "a53" takes A5301 whatever its case. 53102 is the closed one,
        // 53101 has the street and 53102 the party with a second name.
        shell("INSERT INTO GAFFAIRES (REF_ARC, ATITRE, TCOM_INSEE, DAT_CLOTUR) VALUES "
              "('53101', 'Division Nord', '45234', NULL), ('53102', 'Bornage', '45232', 45000), "
              "('5310', 'Court', NULL, NULL), ('A5301', 'Plan Sud', '41018', NULL), ('X531', 'Autre', NULL, NULL);"
              "INSERT INTO GPARCELLES (REF_ARC, RUE_LD) VALUES ('53101', 'Chemin Bannier');"
              "INSERT INTO GINTERVENANTS (REF_ARC, NOM, NOM2) VALUES ('53102', 'Durand', 'Lefort');");
    }
    void TearDown() override { bureau::fermeBureau(); }
    CDialGesUlme* fenetre()
    {
        CDialGesUlme* d = bureau::fenetre();
        // A null window only marks the test as failed here; the callers stop on it with ASSERT_NE.
        EXPECT_TRUE(d && d->isVisible());
        return d;
    }
};

}  // namespace

TEST_F(Bureau, AnEmptyFilterListsServicesAndAServiceListsItsAffairs)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g_FirstCDialGesUlme, d);
    // Bit 2 of the state is set while the list shows services and cleared once it shows affairs.
    EXPECT_TRUE(d->m_StateFlags & 2);
    EXPECT_EQ(affairesListe(*d), (std::vector<std::string>{"AF", "CL"}));
    ui::Driver pilote;
    // Clicking a service writes its name in the number field and turns it into a prefix filter,
    // which reloads the list with that service's affairs.
    pilote.clickCell(IDC_LISTE_AFFAIRES, 0, 1);
    pilote.run(d->hwnd());
    EXPECT_EQ(d->itemText(IDC_E_NOAFFAIRE), "AF");
    EXPECT_EQ(d->m_Filtre, " WHERE REF_ARC LIKE \"AF%\"");
    EXPECT_FALSE(d->m_StateFlags & 2);
    EXPECT_EQ(affairesListe(*d), affairesShell("REF_ARC LIKE 'AF%'"));
    EXPECT_EQ(affairesListe(*d).size(), 4u);
    // Row 0 is current and shown in every page, the affair page visible.
    EXPECT_EQ(d->m_ListAffaires.m_nCurItem, 0);
    EXPECT_FALSE(d->m_Affaire.empty());
    // Pages that are not on top follow the current affair too, so changing the tab finds them
    // loaded.
    EXPECT_EQ(d->m_DialAffaire.m_AffaireVue, d->m_Affaire);
    EXPECT_EQ(d->m_DialCentros.m_AffaireVue, d->m_Affaire);
    EXPECT_EQ(d->m_DialAffaire.m_Visible, 1);
    EXPECT_EQ(d->m_DialClients.m_Visible, 0);
}

TEST_F(Bureau, FilterBuilderRowsEqualTheShellsRows)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // The condition that a search text must amount to: title, note, VAL_ALP, town code, or the
    // street of one of the affair's parcels. The subquery keeps an affair with several matching
    // parcels to one row.
    const std::string texteBannier =
        "ATITRE LIKE '%bannier%' OR ANOTE LIKE '%bannier%' OR VAL_ALP LIKE '%bannier%' OR GAFFAIRES.TCOM_INSEE LIKE "
        "'%bannier%' OR GAFFAIRES.REF_ARC COLLATE BINARY IN (SELECT REF_ARC FROM GPARCELLES WHERE RUE_LD LIKE "
        "'%bannier%')";
    struct Cas {
        const char* numeros;
        const char* texte;
        bool pasArchive;
        std::string condition;  // for the shell
        // The count is given beside the condition because two empty lists would also be equal.
        int lignes;
    };
    // Each row gives the controls' contents and an independent condition for the same affairs. In
    // "531;a53" the inserted 53101, 53102 and A5301 match with one affair of the sample, hence 4;
    // with the archive box checked, the closed 53102 drops out and 3 remain. Blanks and empty
    // parts between semicolons are skipped, so " 531 ; ;a53 " gives the same 4.
    const Cas cas[] = {
        {"531;a53", "", false, "GAFFAIRES.REF_ARC LIKE '531%' OR GAFFAIRES.REF_ARC LIKE 'a53%'", 4},
        {"53101", "", false, "GAFFAIRES.REF_ARC = '53101' COLLATE BINARY", 1},
        {" 531 ; ;a53 ", "", false, "GAFFAIRES.REF_ARC LIKE '531%' OR GAFFAIRES.REF_ARC LIKE 'a53%'", 4},
        // Number and text joined by AND; the street of a parcel found.
        {"531", "bannier", false, "GAFFAIRES.REF_ARC LIKE '531%' AND (" + texteBannier + ")", 1},
        {"", "bannier", false, texteBannier, 2},
        // A party's second name.
        {"", "lefort", false,
         "GAFFAIRES.REF_ARC COLLATE BINARY IN (SELECT REF_ARC FROM GINTERVENANTS WHERE NOM LIKE '%lefort%' OR NOM2 "
         "LIKE '%lefort%')",
         1},
        {"", "", true, "DAT_CLOTUR IS NULL", 6},
        // The alternatives of the numbers stay inside the archive test.
        {"531;a53", "", true, "(GAFFAIRES.REF_ARC LIKE '531%' OR GAFFAIRES.REF_ARC LIKE 'a53%') AND DAT_CLOTUR IS NULL",
         3},
        // A search text is a value, whatever it holds.
        {"", "x'; DELETE FROM GAFFAIRES; --\"", false, "0", 0},
    };
    // Compared again after the loop, to show that the search text holding a DELETE removed no row.
    const std::string avant = shell("SELECT count(*) FROM GAFFAIRES;");
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.numeros) + " | " + c.texte);
        d->m_EditNoAffaire.setText(c.numeros);
        d->m_EditTxtRecherche.setText(c.texte);
        d->checkButton(IDC_PASARCHIVE, c.pasArchive ? 1 : 0);
        // Builds the filter from the three controls just set and reloads the list, as the window's
        // own buttons are not used here.
        d->AppliqueFiltre();
        EXPECT_EQ(affairesListe(*d), affairesShell(c.condition)) << d->m_Filtre;
        EXPECT_EQ(static_cast<int>(affairesListe(*d).size()), c.lignes) << d->m_Filtre;
    }
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES;"), avant);
    // "Pas Archivé" alone.
    EXPECT_EQ(CDialGesUlme::FiltreAffaires("", "", true), " WHERE DAT_CLOTUR Is Null");
    // With nothing asked there is no WHERE at all, and this empty filter is what makes the window
    // list services.
    EXPECT_EQ(CDialGesUlme::FiltreAffaires("", "", false), "");
    // The box is clicked: the filter follows at once.
    d->m_EditNoAffaire.setText("");
    d->m_EditTxtRecherche.setText("");
    d->checkButton(IDC_PASARCHIVE, 0);
    // Brings the window back to the services first, so that the click below has to switch the list
    // to affairs by itself.
    d->AppliqueFiltre();
    EXPECT_TRUE(d->m_StateFlags & 2);
    ui::Driver pilote;
    pilote.click(IDC_PASARCHIVE);
    pilote.run(d->hwnd());
    EXPECT_EQ(d->m_Filtre, " WHERE DAT_CLOTUR Is Null");
    EXPECT_EQ(affairesListe(*d), affairesShell("DAT_CLOTUR IS NULL"));
}

TEST_F(Bureau, EditedFilterRunsOnlyAsTheWhereOfTheListSelect)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    const std::string avant = shell("SELECT count(*) FROM GAFFAIRES;");
    // An empty table would make the later comparison of counts meaningless.
    ASSERT_NE(avant, "0");
    std::string console;
    {
        ui::Driver pilote;
        pilote.click(IDC_B_EDITFILTRE).type(1000, " WHERE REF_ARC='53101'; DELETE FROM GAFFAIRES").close(ui::IDOK);
        // The console is captured because the refusal is reported there and not in a box.
        console = tavik::test::consoleOutput([&] { pilote.run(d->hwnd()); });
    }
    // The refused text stays in m_Filtre, so the list is emptied and a further UpdateListAffaires
    // fails again with -1.
    EXPECT_EQ(d->m_Filtre, " WHERE REF_ARC='53101'; DELETE FROM GAFFAIRES");
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES;"), avant);
    EXPECT_EQ(d->m_ListAffaires.itemCount(), 0);
    // The searched words stop before the accented letter, so the match does not depend on the
    // console's encoding.
    EXPECT_NE(console.find("filtre refus"), std::string::npos) << console;
    EXPECT_EQ(d->UpdateListAffaires(), -1);
    // An edited filter of one condition works; cancelling keeps it.
    {
        ui::Driver pilote;
        pilote.click(IDC_B_EDITFILTRE).type(1000, " WHERE REF_ARC='53101'").close(ui::IDOK);
        // Both edits run in one script: the first is accepted, the second is cancelled and must
        // leave the accepted filter in place.
        pilote.click(IDC_B_EDITFILTRE).type(1000, "autre").close(ui::IDCANCEL);
        pilote.run(d->hwnd());
    }
    EXPECT_EQ(d->m_Filtre, " WHERE REF_ARC='53101'");
    EXPECT_EQ(affairesListe(*d), std::vector<std::string>{"53101"});
    // "Sup.FILTRE": the services again.
    {
        ui::Driver pilote;
        pilote.click(IDC_B_SUPFILTRE);
        pilote.run(d->hwnd());
    }
    EXPECT_EQ(d->m_Filtre, "");
    EXPECT_EQ(affairesListe(*d), (std::vector<std::string>{"AF", "CL"}));
}

TEST_F(Bureau, EscapeIsIgnoredAndARefusingPageKeepsTheWindow)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    {
        ui::Driver pilote;
        pilote.key(27);
        pilote.run(d->hwnd());
    }
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->ended());
    // A party changed on the clients page, its changes kept: the page
    // refuses to be left.
    CDialClients& clients = d->m_DialClients;
    clients.UpdateDialog("AF-1234", 1);
    ASSERT_EQ(clients.itemText(IDC_CLI_NOM), "SCI Les Pr\xE9s");
    // Changing the text of the control is enough for the page to count as modified, since it no
    // longer matches the stored party.
    clients.setItemText(IDC_CLI_NOM, "SCI Les Pr\xE9s Hauts");
    {
        ui::Driver pilote;
        // Leaving by OK and clearing the filter both ask the page first. Two boxes show that each
        // path asked, and No stops each of them.
        pilote.click(ui::IDOK).answer(ui::IDNO).click(IDC_B_SUPFILTRE).answer(ui::IDNO);
        pilote.run(d->hwnd());
        EXPECT_EQ(pilote.boxes().size(), 2u);
    }
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->ended());
    // The tab does not change either.
    {
        ui::Driver pilote;
        pilote.select(IDC_TAB_GESULME, 2).answer(ui::IDNO);
        pilote.run(d->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_EQ(pilote.boxes()[0].text, "Ignorer les modifications du CLIENT en cours ");
    }
    // The refused change puts the tab control back on the first page, so the tab and the page
    // shown stay in step.
    EXPECT_EQ(d->m_Tab.curSel(), 0);
    {
        ui::Driver pilote;
        // Yes gives up the changes, so the OK that follows closes the window without asking a
        // second time.
        pilote.select(IDC_TAB_GESULME, 2).answer(ui::IDYES).click(ui::IDOK);
        pilote.run(d->hwnd());
    }
    EXPECT_EQ(d->m_Tab.curSel(), 2);
    EXPECT_TRUE(d->ended());
    EXPECT_FALSE(d->isVisible());  // the object stays, the window hidden
    EXPECT_EQ(g_FirstCDialGesUlme, d);
    // Shown again by the API.
    EXPECT_EQ(CGesUlme::CDialGesUlme(0, 3), d);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(Bureau, AWindowAtTheCornerMovesTo50And50)
{
    CDialGesUlme d(nullptr);
    // The position is set in the template before the window is created, because it is at creation
    // that a window found in the corner is moved.
    d.dialogTemplate().x = 1;
    d.dialogTemplate().y = 1;
    ASSERT_TRUE(d.createModeless(0, false));
    const ui::Rect r = d.screenRect();
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 50);
    // Kept for comparison with the second window: the move must change the position and leave the
    // width alone.
    const int largeur = r.right - r.left;
    EXPECT_GT(largeur, 300);
    // Elsewhere it stays.
    CDialGesUlme* loin = new CDialGesUlme(nullptr);
    loin->dialogTemplate().x = 60;
    loin->dialogTemplate().y = 40;
    ASSERT_TRUE(loin->createModeless(0, false));
    EXPECT_GT(loin->screenRect().left, 50);
    EXPECT_EQ(loin->screenRect().right - loin->screenRect().left, largeur);
    delete loin;
    EXPECT_EQ(g_FirstCDialGesUlme, &d);  // the first one made stands
}

TEST_F(Bureau, TheCompleteDatabaseMissingIsReportedWithItsPath)
{
    // The name of the complete base is derived from this entry by adding _COMPLETE before the
    // extension: datas.mdb gives datas_COMPLETE.mdb.
    ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[GESULME]\r\nDataBase=C:\\GES\\datas.mdb\r\n");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    {
        ui::Driver pilote;
        pilote.command(ID_DATABASE_COMPLETE);
        pilote.run(d->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_EQ(pilote.boxes()[0].text,
                  "Probleme de DATABASE ; Fichier 'C:\\GES\\datas_COMPLETE.mdb' introuvable ou erronné");
    }
    // The failed switch leaves the current base in use.
    EXPECT_STREQ(pvg->BaseGestion, kBase);
    // Present: the window switches to it and lists it.
    ASSERT_TRUE(sys::copyFile(kBase, "C:\\GES\\datas_COMPLETE.mdb", false));
    int rc = -1;
    // The service CL is removed from the copy only, so the list itself tells which base is open:
    // AF alone, or AF and CL.
    tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath("C:\\GES\\datas_COMPLETE.mdb"),
                             "DELETE FROM GSERVICES WHERE SERVICE = 'CL' COLLATE BINARY;"},
                            &rc);
    ASSERT_EQ(rc, 0);
    {
        ui::Driver pilote;
        pilote.command(ID_DATABASE_COMPLETE);
        pilote.run(d->hwnd());
        EXPECT_TRUE(pilote.boxes().empty());
    }
    EXPECT_TRUE(sys::equalsNoCase(pvg->BaseGestion, "C:\\GES\\datas_COMPLETE.mdb")) << pvg->BaseGestion;
    EXPECT_EQ(affairesListe(*d), std::vector<std::string>{"AF"});
    EXPECT_GE(d->m_DialAffaire.m_Initialisations, 1);
    // The same path again changes nothing; the local one comes back.
    EXPECT_EQ(d->ChangeDatabase("c:\\ges\\DATAS_COMPLETE.mdb"), 0);
    {
        ui::Driver pilote;
        pilote.command(ID_DATABASE_LOCALE);
        pilote.run(d->hwnd());
    }
    EXPECT_STREQ(pvg->BaseGestion, kBase);
    EXPECT_EQ(affairesListe(*d), (std::vector<std::string>{"AF", "CL"}));
}

TEST_F(Bureau, HoverPutsEachControlsHelpInTheCaption)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // Set directly, without loading the affair, because the help of the OK button quotes this
    // field.
    d->m_Affaire = "AF-1234";
    struct Cas {
        int id;
        const char* titre;
    };
    // The order matters at the end: the check after the loop hovers over IDC_PASARCHIVE again, so
    // that entry has to stay last.
    const Cas cas[] = {
        {IDC_E_NOAFFAIRE,
         "No d'affaire : '531;a53' >> Filtre les affaires commencant par '531' ou 'a53' Le filtre sur le Texte "
         "s'ajoute"},
        {IDC_E_TXTRECHERCHE,
         "En plus du No Affaire ; Vérifie que ce Texte Figure dans : Titre Affaire ou Note ou Nom Rue ou Titre "
         "Chantier ou Nom/Nom2 Client"},
        {IDC_B_RECHERCHE, "Permet une recherche Avancée sur des critères trè ciblés"},
        {IDC_B_SUPFILTRE, "Afficher toutes les AFFAIRES"},
        {IDC_B_EDITFILTRE, "Pour les spécialiste ; Edition personalisée du Fitre"},
        {ui::IDOK, "Sortie de ce Programme par Validation de l'affaire Courante :'AF-1234'"},
        {IDC_PASARCHIVE, "DATABASE GESULME:'C:\\GES\\datas.mdb'"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.id);
        ui::Driver pilote;
        pilote.hover(c.id);
        pilote.run(d->hwnd());
        EXPECT_EQ(d->text(), c.titre);
    }
    // The same control again: the caption is left as it is.
    d->setText("autre");
    ui::Driver pilote;
    pilote.hover(IDC_PASARCHIVE);
    pilote.run(d->hwnd());
    EXPECT_EQ(d->text(), "autre");
}

TEST_F(Bureau, TheChoiceOfWhatToDrawIsRemembered)
{
    // The three choices are bits of one number: centres 1, rectangles 2, contours 4. So 7 checks
    // all three boxes, and the last dialog below, with rectangles and contours, gives 6.
    CDialWhatToDraw::s_Memoire = 7;
    {
        CDialWhatToDraw w;
        EXPECT_EQ(w.m_WhatToDraw, 7);
        ui::Driver pilote;
        // The check is queued because the dialog exists only while doModal runs; doModal's own
        // loop plays the steps, so run is not called.
        pilote.call([] {
                  ui::Dialog* dlg = ui::currentModalDialog();
                  for (int id : {IDC_WTD_CENTROS, IDC_WTD_RECTANGLES, IDC_WTD_CONTOURS})
                      EXPECT_EQ(dlg->isButtonChecked(id), 1) << id;
              })
            .check(IDC_WTD_CENTROS, false)
            .check(IDC_WTD_RECTANGLES, false)
            .check(IDC_WTD_CONTOURS, false)
            .close(ui::IDOK);
        EXPECT_EQ(w.doModal(), ui::IDOK);
        EXPECT_EQ(w.m_WhatToDraw, 0);
    }
    EXPECT_EQ(CDialWhatToDraw::s_Memoire, 0);
    {
        CDialWhatToDraw w;
        ui::Driver pilote;
        pilote.call([] {
                  ui::Dialog* dlg = ui::currentModalDialog();
                  for (int id : {IDC_WTD_CENTROS, IDC_WTD_RECTANGLES, IDC_WTD_CONTOURS})
                      EXPECT_EQ(dlg->isButtonChecked(id), 0) << id;
              })
            .check(IDC_WTD_CONTOURS, true)
            .close(ui::IDCANCEL);
        // The contours box was checked before the cancel, so only a memory written on OK alone can
        // still be 0 afterwards.
        EXPECT_EQ(w.doModal(), ui::IDCANCEL);
    }
    EXPECT_EQ(CDialWhatToDraw::s_Memoire, 0);  // cancelled: unchanged
    {
        CDialWhatToDraw w;
        ui::Driver pilote;
        pilote.check(IDC_WTD_RECTANGLES, true).check(IDC_WTD_CONTOURS, true).close(ui::IDOK);
        w.doModal();
        EXPECT_EQ(w.m_WhatToDraw, 6);
    }
    // The memory is static and outlives the test, so it is put back to all three choices.
    CDialWhatToDraw::s_Memoire = 7;
}

TEST_F(Bureau, TheChantierButtonAndTheAddressBookOpenTheWindowModally)
{
    {
        ui::Driver pilote;
        pilote.call([] {
                  // The modal call does not hand out its window, so the script takes it from the
                  // dialog on top. A fatal assertion here leaves only the lambda.
                  auto* d = dynamic_cast<CDialGesUlme*>(ui::currentModalDialog());
                  ASSERT_NE(d, nullptr);
                  EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC LIKE 'AF-123%'");
                  EXPECT_EQ(affairesListe(*d), affairesShell("GAFFAIRES.REF_ARC LIKE 'AF-123%'"));
              })
            .close(ui::IDCANCEL);
        EXPECT_EQ(OuvreGesUlmeModal("WHERE REF_ARC LIKE 'AF-123%'"), ui::IDCANCEL);
    }
    // The modal window was the first one made; once closed, it must not leave the global pointer
    // on a dead object.
    EXPECT_EQ(g_FirstCDialGesUlme, nullptr);
    ADR record;
    ui::Driver pilote;
    pilote.call([&] {
              auto* d = dynamic_cast<CDialGesUlme*>(ui::currentModalDialog());
              ASSERT_NE(d, nullptr);
              EXPECT_EQ(d->m_pAdr, &record);
              EXPECT_EQ(d->m_Filtre, "WHERE REF_ARC='AF''1'");
              EXPECT_EQ(d->m_Tab.curSel(), 1);  // the clients page
          })
        .close(ui::IDOK);
    // The text after "$A$" is the affair to show. It is trimmed and its quote doubled, so " AF'1 "
    // becomes the condition REF_ARC='AF''1'. The window fills the caller's record, hence the link
    // checked above.
    EXPECT_EQ(record.GetAdresse("Choix", "", "$A$ AF'1 ", nullptr), ui::IDOK);
}

namespace {
std::vector<std::string> g_ouverts;
// Takes the place of the opening of a folder or page: the path is recorded and success returned,
// so nothing is started by the test.
bool noteOuverture(const std::string& chemin)
{
    g_ouverts.push_back(chemin);
    return true;
}
}  // namespace

TEST_F(Bureau, ExplorerOpensOnlyAnExistingFolderAndBalanceOpensItsPage)
{
    // Only this folder is created; the files named in the affair's folder field below do not
    // exist.
    ASSERT_TRUE(sys::createDirectories("C:\\CHANTIERS\\AFF\\1234"));
    ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/INI/services.ini"), "C:\\TAVIK_32\\INI\\services.ini", false));
    g_ouverts.clear();
    CDialGesUlme::s_Ouvre = noteOuverture;
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // A new driver for each use, because the affair and the folder field change between the
    // commands.
    auto explorer = [&] {
        ui::Driver pilote;
        pilote.command(ID_AFFAIRE_EXPLORER);
        pilote.run(d->hwnd());
    };
    d->m_Affaire.clear();
    explorer();
    EXPECT_TRUE(g_ouverts.empty());  // no affair
    d->m_Affaire = "1234-5";
    // A file name in the field leads to its folder, even though the file itself is absent.
    d->m_DialAffaire.setItemText(IDC_AFF_DOSSIER, "C:\\CHANTIERS\\AFF\\1234\\PLAN.DXF");
    explorer();
    // A program named there is never run: its folder, when it exists, else the service's.
    d->m_DialAffaire.setItemText(IDC_AFF_DOSSIER, "C:\\NULLE\\PART\\calc.exe");
    // The folder named does not exist, so the service's folder for 1234-5 is taken, which is the
    // same C:\CHANTIERS\AFF\1234\.
    explorer();
    d->m_DialAffaire.setItemText(IDC_AFF_DOSSIER, "");
    explorer();
    // The service's folder of a number without one: nothing.
    d->m_Affaire = "1999-1";
    explorer();
    // Three paths for five commands: the call without an affair and the one for 1999-1 add
    // nothing.
    EXPECT_EQ(g_ouverts, (std::vector<std::string>{"C:\\CHANTIERS\\AFF\\1234\\", "C:\\CHANTIERS\\AFF\\1234\\",
                                                    "C:\\CHANTIERS\\AFF\\1234\\"}));
    // The balance: the affair goes first into the list's parameters.
    g_ouverts.clear();
    {
        ui::Driver pilote;
        pilote.command(ID_AFFAIRE_BILAN);
        pilote.run(d->hwnd());
    }
    const auto valeur = [] {
        std::string f;
        sys::readFile("C:\\TAVIK_32\\INI\\Tavik.ini", f);
        // The 17 below is the length of "ListAffaireParam=", and the value runs to the end of its
        // line. When the key is missing the whole file is returned, so that a failed comparison
        // shows it.
        const std::size_t p = f.find("ListAffaireParam=");
        return p == std::string::npos ? f : f.substr(p + 17, f.find_first_of("\r\n", p) - p - 17);
    };
    EXPECT_EQ(g_ouverts, std::vector<std::string>{"G:\\gestion\\ULME\\_GestionDesAffaires.htm"});
    // The parameters are fields parted by the byte 1, the affair coming first after "!". With none
    // stored before, the other fields are single blanks.
    EXPECT_EQ(valeur(), "!1999-1\x01 \x01 \x01 \x01");
    // With stored parameters only the first field is replaced: "ancien" gives way to AF-1, while
    // "a" and "b" stay.
    ASSERT_EQ(sets_ini("Tavik", "GESTION", "l", "ListAffaireParam", "!ancien\x01" "a\x01" "b"), 1);
    // The window is already open, so the new page shows that this entry is read when the command
    // runs and not when the window is made.
    ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[GESULME]\r\nBilanAffaire=C:\\GES\\bilan.htm\r\n");
    d->m_Affaire = "AF-1";
    {
        ui::Driver pilote;
        pilote.command(ID_AFFAIRE_BILAN);
        pilote.run(d->hwnd());
    }
    EXPECT_EQ(valeur(), "!AF-1\x01" "a\x01" "b");
    EXPECT_EQ(g_ouverts, (std::vector<std::string>{"G:\\gestion\\ULME\\_GestionDesAffaires.htm", "C:\\GES\\bilan.htm"}));
    // The hook is static; the recorder is taken out so that later tests do not use it.
    CDialGesUlme::s_Ouvre = nullptr;
}

TEST_F(Bureau, PageButtonsFollowTheCadHostAndTheMaps)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // Shown or hidden as a control, whether or not its page is the one on top.
    auto visible = [](CDialog& page, int id) { return (ui::Window(page.item(id)).style() & ui::WS_VISIBLE) != 0; };
    d->UpdateDialog("AF-1234");
    EXPECT_FALSE(visible(d->m_DialParcelles, 1129));
    EXPECT_FALSE(visible(d->m_DialParcelles, 1113));
    EXPECT_FALSE(visible(d->m_DialAffaire, 1115));
    EXPECT_FALSE(visible(d->m_DialCentros, 1048));
    {
        // Making the object registers it as the CAD host and leaving the block removes it, as the
        // pointer checks show. Hence the block.
        CAcadFunctions acad;
        ASSERT_EQ(vfVar.pAcadFunctions, &acad);
        // The buttons are set when an affair is loaded, so the window is updated after each change
        // of host or map.
        d->UpdateDialog("AF-1235");
        EXPECT_TRUE(visible(d->m_DialParcelles, 1129));
        EXPECT_TRUE(visible(d->m_DialParcelles, 1113));
        EXPECT_TRUE(visible(d->m_DialAffaire, 1115));
        EXPECT_TRUE(visible(d->m_DialCentros, 1002));
        EXPECT_FALSE(visible(d->m_DialParcelles, 1132));  // maps only
        EXPECT_FALSE(visible(d->m_DialCentros, 1048));
        // The image buttons: shown inside the CAD host for mode 1 only.
        d->InitAcadButton(&d->m_DialCentros, 1118, "BZOOMU", 2);
        EXPECT_FALSE(visible(d->m_DialCentros, 1118));
        d->InitAcadButton(&d->m_DialCentros, 1118, "BZOOMU", 1);
        EXPECT_TRUE(visible(d->m_DialCentros, 1118));
    }
    EXPECT_EQ(vfVar.pAcadFunctions, nullptr);
    CGesUlme::CGeoPortailDlg(0, 0);  // a map dialog object
    d->UpdateDialog("AF-1234");
    EXPECT_TRUE(visible(d->m_DialParcelles, 1132));
    EXPECT_TRUE(visible(d->m_DialCentros, 1048));
    // Button 1113 is shown for either a CAD host or a map, 1129 for the host only and 1132 for the
    // map only.
    EXPECT_TRUE(visible(d->m_DialParcelles, 1113));
    EXPECT_FALSE(visible(d->m_DialParcelles, 1129));
    // The map dialog is shared by the program, so leaving it would show the map buttons in later
    // tests.
    CGesUlme::DeleteCGeoPortailDlg();
}

namespace {

// What the CAD host is asked to draw: "C|ref|x|y|radius", "B|ref", "O|ref".
class Dessins : public CAcadFunctions {
public:
    std::vector<std::string> appels;
    int GAcadDrawCentro(double* c, double r, const char* lien, const char*, const char*) override
    {
        // The casts cut the decimals toward zero, as CAST AS INTEGER does in the shell query, so
        // both sides write the same text.
        appels.push_back("C|" + std::string(lien) + "|" + std::to_string(static_cast<long>(c[0])) + "|" +
                         std::to_string(static_cast<long>(c[1])) + "|" + std::to_string(static_cast<long>(r)));
        return 1;
    }
    int GAcadDrawBox(double*, double*, const char* lien, const char*, const char*) override
    {
        // The corners are not recorded; the test checks which affairs get a box, not where it
        // lies.
        appels.push_back("B|" + std::string(lien));
        return 1;
    }
    int GAcadDrawObj(const char*, const char* lien, const char*, const char*, long*) override
    {
        appels.push_back("O|" + std::string(lien));
        return 1;
    }
};

}  // namespace

// The current and selected affairs of the list drawn into the CAD host
// after the choice of what to draw: the rows the shell finds for them.
TEST_F(Bureau, SelectedAffairsDrawnIntoTheCadHost)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    {
        ui::Driver pilote;
        // The list starts on services, so the first one is opened to have affairs to select.
        pilote.clickCell(IDC_LISTE_AFFAIRES, 0, 1);
        pilote.run(d->hwnd());
    }
    ASSERT_GE(d->m_ListAffaires.itemCount(), 3);
    ASSERT_EQ(d->m_ListAffaires.m_nCurItem, 0);
    // Row 0 is current and row 2 is selected as well, with row 1 left out, so that drawing a whole
    // range would be noticed.
    ASSERT_TRUE(d->m_ListAffaires.setItemState(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED));
    // Builds the quoted list for the shell's IN, such as 'a','b', from the reference column of
    // rows 0 and 2.
    std::string in;
    for (int i : {0, 2}) {
        CString t;
        d->m_ListAffaires.GetValue(i, 1, t);
        in += (in.empty() ? "'" : ",'") + sys::toUtf8(t) + "'";
    }
    // A centre counts when both coordinates and the radius are set and not zero, an extent when
    // its four limits are. An OBJECT shorter than three characters means a plain box, a longer one
    // a drawn object.
    const std::string attendu = shell(
        "SELECT 'C|' || REF_ARC || '|' || CAST(CENT_X AS INTEGER) || '|' || CAST(CENT_Y AS INTEGER) || '|' || "
        "CAST(RAYON AS INTEGER) FROM GPARCELLES WHERE REF_ARC COLLATE BINARY IN (" + in + ") AND CENT_X IS NOT NULL AND CENT_X <> 0 "
        "AND CENT_Y <> 0 AND RAYON <> 0;"
        "SELECT (CASE WHEN length(ifnull(OBJECT, '')) < 3 THEN 'B|' ELSE 'O|' END) || REF_ARC FROM GCHTMinMax "
        "WHERE REF_ARC COLLATE BINARY IN (" + in + ") AND X_MIN IS NOT NULL AND X_MIN <> 0 AND X_MAX <> 0 AND Y_MIN <> 0 AND Y_MAX <> 0;");
    // The final line break is cut off first, so that splitting does not yield an empty last line.
    const std::vector<std::string> lignesAttendues = lignes(attendu.substr(0, attendu.find_last_not_of('\n') + 1));
    // Without any expected row the comparison would pass even if nothing were drawn.
    ASSERT_FALSE(lignesAttendues.empty());
    {
        Dessins acad;
        ASSERT_EQ(vfVar.pAcadFunctions, &acad);
        // Cancelled: nothing drawn.
        {
            // The driver is not run: the drawing call opens the choice itself, and that modal
            // dialog plays the waiting steps.
            ui::Driver pilote;
            pilote.close(ui::IDCANCEL);
            d->OnDrawSelectAffairesToAcad();
        }
        EXPECT_TRUE(acad.appels.empty());
        {
            ui::Driver pilote;
            pilote.check(IDC_WTD_CENTROS, true).check(IDC_WTD_RECTANGLES, true).check(IDC_WTD_CONTOURS, true)
                .close(ui::IDOK);
            d->OnDrawSelectAffairesToAcad();
        }
        // Put in text order, so the order in which the affairs are drawn does not count.
        std::sort(acad.appels.begin(), acad.appels.end());
        EXPECT_EQ(acad.appels, lignesAttendues);
        // Centroids only.
        acad.appels.clear();
        {
            ui::Driver pilote;
            pilote.check(IDC_WTD_CENTROS, true).check(IDC_WTD_RECTANGLES, false).check(IDC_WTD_CONTOURS, false)
                .close(ui::IDOK);
            d->OnDrawSelectAffairesToAcad();
        }
        for (const std::string& a : acad.appels) EXPECT_EQ(a[0], 'C') << a;
        // The current row is put back.
        EXPECT_EQ(d->m_ListAffaires.m_nCurItem, 0);
    }
    CDialWhatToDraw::s_Memoire = 7;
}

// The portal export asks for the query that lists the affairs to send:
// Escape keeps "_EnvoiGeofoncier", a typed name is opened as a query.
TEST_F(Bureau, PortalExportAsksForTheQueryName)
{
    // The table is empty, so the default query opens and its report counts 0 affairs sent and 0 in
    // error, without anything to transmit.
    shell("CREATE TABLE _EnvoiGeofoncier (REF_ARC TEXT);");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    {
        ui::Driver pilote;
        pilote.command(ID_EXPORT_GEOFONCIER).key(ui::VK_ESCAPE);
        pilote.run(d->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_NE(pilote.boxes()[0].text.find(" 0 Affaires envoy\xE9" "es (OK) , 0 en erreurs"), std::string::npos)
            << pilote.boxes()[0].text;
    }
    {
        ui::Driver pilote;
        // The whole default name is selected before typing, so that the new name replaces it
        // instead of being added to it.
        pilote.command(ID_EXPORT_GEOFONCIER)
            .call([] { ui::Edit(sys::getFocus()).setSel(0, -1); })
            .type(1000, "Pas_De_Requete")
            .key(ui::VK_RETURN);
        pilote.run(d->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        // Only the start of the message is compared, as the text after it is not fixed by this
        // test.
        EXPECT_EQ(pilote.boxes()[0].text.rfind("Probl\xE8me de requ\xE8te ou d'Ouverture de la DATABASE:", 0), 0u)
            << pilote.boxes()[0].text;
    }
}

// Stamping the current affair as modified today; a new affair has no row.
TEST_F(Bureau, LastModificationDateStampedOnTheCurrentAffair)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // A known old date, so that a stamp can be told from the value that was there.
    shell("UPDATE GAFFAIRES SET DAT_DERMOU = 40000 WHERE REF_ARC = '53101' COLLATE BINARY;");
    d->m_Affaire = "$NEW$";
    EXPECT_EQ(d->UpdateDAT_DERMOU(), 0);
    d->m_Affaire = "53101";
    // Cleared first, so that bit 1 found afterwards must come from the stamping itself.
    d->m_ModifAffaire = 0;
    EXPECT_EQ(d->UpdateDAT_DERMOU(), 1);
    EXPECT_TRUE(d->m_ModifAffaire & 1);
    const double jour = std::atof(shell("SELECT DAT_DERMOU FROM GAFFAIRES WHERE REF_ARC = '53101' COLLATE BINARY;").c_str());
    // Seconds are turned into days, and 25569 is the number of days from 1899-12-30 to 1970-01-01.
    // One day after that, 86400 seconds, gives 25570. The tolerance of one day allows for a date
    // stored without its time or in local time.
    const double maintenant = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;  // day numbers from 1899-12-30
    EXPECT_LT(std::abs(jour - maintenant), 1.0) << jour;
    // No row keeps the old date, which shows that the stamp replaced it on the affair it was set
    // on.
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES WHERE DAT_DERMOU = 40000;"), "0");
}

// Missing parcel centres filled from the EDIGEO centroids through the
// menu: typed names that name nothing refused, a stored query, the
// standard query, a second run; every affair stamped once (a trigger
// counts the stamps).
TEST_F(Bureau, CentresCorrelatedWithEdigeo)
{
    // The rows cover each case: centres null (201, 203, 300), centres at zero (202), a centroid
    // with Y 0 (301) and a parcel that already has its centre (302). The trigger writes a line for
    // each stamp, so a repeated stamp is seen even when the date is the same.
    shell("ALTER TABLE GAFFAIRES ADD COLUMN DAT_AURIGE DATETIME;"
          "CREATE TABLE tampons (ref TEXT);"
          "CREATE TRIGGER tampon AFTER UPDATE OF DAT_AURIGE ON GAFFAIRES BEGIN INSERT INTO tampons VALUES (NEW.REF_ARC); END;"
          "INSERT INTO CentroidesEdigeo (Commune, Sect, NoParc, X, Y, R) VALUES ('45234', 'BK', 201, 618400.6, 6754500.4, 5),"
          " ('45234', 'BK', 202, 618410.2, 6754510.7, 5), ('45234', 'BK', 203, 618420.0, 6754520.0, 5),"
          " ('41018', 'CL', 300, 573600.4, 2200000.2, 5), ('41018', 'CL', 301, 573610.0, 0, 5),"
          " ('41018', 'CL', 302, 573650.0, 2200050.0, 5);"
          "INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, PSECTION, NUM_PAR, CENT_X, CENT_Y) VALUES"
          " ('53101', '45234', 'BK', 201, NULL, NULL), ('53101', '45234', 'BK', 202, 0, 0),"
          " ('53101', '45234', 'BK', 203, NULL, NULL), ('A5301', '41018', 'CL', 300, NULL, NULL),"
          " ('A5301', '41018', 'CL', 301, NULL, NULL), ('A5301', '41018', 'CL', 302, 7, 9);");
    // Opens the connection that the next statement uses; the window is made only afterwards.
    ASSERT_EQ(g_InitGesUlme(), 1);
    // A stored query has to give the centroid's X, Y and R along with the parcel's own columns.
    // This one finds 300 and 301 but not 302, whose CENT_Y is 9.
    g_pConnGesUlme->execute("CREATE VIEW CentrosA5301 AS SELECT X, Y, R, GPARCELLES.* FROM GPARCELLES INNER JOIN "
                            "CentroidesEdigeo ON (GPARCELLES.TCOM_INSEE = CentroidesEdigeo.Commune) AND "
                            "(GPARCELLES.PSECTION = CentroidesEdigeo.Sect) AND (GPARCELLES.NUM_PAR = "
                            "CentroidesEdigeo.NoParc) WHERE REF_ARC = 'A5301' AND (CENT_Y Is Null Or CENT_Y=0);");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    auto parcelles = [] {
        // Nulls are shown as a dash to tell them from zeros. NUM_PAR > 0 leaves out the parcel of
        // the fixture, which has a street but no number.
        return shell("SELECT NUM_PAR, ifnull(CENT_X, '-'), ifnull(CENT_Y, '-'), ifnull(RAYON, '-'), ifnull(PROJECTION, "
                     "'-') FROM GPARCELLES WHERE REF_ARC COLLATE BINARY IN ('53101', 'A5301') AND NUM_PAR > 0 ORDER BY NUM_PAR;");
    };
    const std::string avant = parcelles();
    constexpr const char* kRefus = "Probl\xE8me d'Ouverture de la DATABASE:'%s' n'est ni une requ\xEAte ni une table de la base";
    auto refus = [&](const char* nom) {
        char b[300];
        std::snprintf(b, sizeof b, kRefus, nom);
        return std::string(b);
    };
    // The cases depend on their order. The two refusals come first, while the parcels are
    // untouched. The view then fills 300 alone, since 301 has a centroid at Y 0. The standard
    // query fills the remaining 201, 202 and 203, and its second run finds nothing left to fill.
    const struct {
        const char* saisie;  // null: the box cancelled
        std::string message;
    } cas[] = {
        {nullptr, refus("_UpdateCentrosParEdigeo")},
        {"SELECT * FROM GPARCELLES; DELETE FROM GPARCELLES", refus("SELECT * FROM GPARCELLES; DELETE FROM GPARCELLES")},
        {"CentrosA5301", "1 Centroides mis \xE0 Jour"},
        {"", "3 Centroides mis \xE0 Jour"},
        {"", "0 Centroides mis \xE0 Jour"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.saisie ? c.saisie : "(annulé)");
        ui::Driver pilote;
        pilote.command(ID_CORELLE_EDIGEO);
        // A cancelled box does not stop the command: it goes on with the default name, which is
        // refused here because the base holds no such query.
        if (!c.saisie) pilote.close(ui::IDCANCEL);
        else pilote.call([&] { ui::currentModalDialog()->setItemText(1000, c.saisie); }).close(ui::IDOK);
        pilote.run(d->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_EQ(pilote.boxes()[0].text, c.message);
        // A refused name must leave every parcel as it was, including the one that carries a
        // DELETE after its first statement.
        if (c.message.rfind("Probl", 0) == 0) {
            EXPECT_EQ(parcelles(), avant);
        }
    }
    // Centres at Y 6 754 500 are Lambert 93 (6), at 2 200 000 extended
    // Lambert II (5); the LONG columns take them rounded, the radius 10.1
    // as 10. A centroid at Y 0 and a parcel with its centre are left alone.
    EXPECT_EQ(parcelles(), "201|618401|6754500|10|6\n202|618410|6754511|10|6\n203|618420|6754520|10|6\n"
                           "300|573600|2200000|10|5\n301|-|-|-|-\n302|7|9|-|-");
    // 53101 had three parcels filled in one run but appears once: stamps go by affair, not by
    // parcel. A5301 comes first because the view was run before the standard query, and the last
    // run, which filled nothing, stamped nothing.
    EXPECT_EQ(shell("SELECT ref FROM tampons ORDER BY rowid;"), "A5301\n53101");
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES WHERE DAT_AURIGE IS NOT NULL;"), "2");
}
