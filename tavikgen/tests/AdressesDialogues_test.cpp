// The address-book dialogs and the client chooser driven by ui::Driver on a
// copy of the sample book: positioning, a search, deletions with their
// cascade, an edit in the list pushed to the head office, the editor's new address and new person, the chooser's filter.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/adresses/CmodifAdresse.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/office/CSelPersonne.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/Carnet.h"
#include "testsupport/loopback.h"
#include "widgal/net/CWSocket.h"

using namespace carnet;

namespace {

// Plays scripted user actions against modal dialogs and checks what they leave behind. The steps
// are queued on a ui::Driver first; the later GetAdresse or SelPersonne call opens the dialog, and
// the steps run inside it. Each script therefore ends with a step that closes the dialog, or the
// modal call would not return. Checks made in a call step see the live dialog, while those after
// the modal call read the ADR record, the database through shell, or the ini values. carnetOuvert
// gives null when the topmost dialog is not the address book, which tells the book from an editor
// opened over it.
CDadresses* carnetOuvert()
{
    return dynamic_cast<CDadresses*>(ui::currentModalDialog());
}

// A number of the current row of a list of the book, 0 when none.
int courant(CAdoListCtrl& liste, const char* champ)
{
    int n = 0;
    // Values are read from the recordset, not from the list, so the recordset has to be moved to
    // the row first. Without a current row, or when the move fails, n keeps its 0.
    if (liste.m_nCurItem >= 0 && liste.MoveRecordset(liste.m_nCurItem) >= 0) liste.GetRecordSet()->GetValue(champ, n);
    return n;
}

}  // namespace

TEST_F(Carnet, AKeyOfAddressAndPersonPositionsAndValidatingFillsTheRecord)
{
    ui::Driver d;
    d.call([] {
         CDadresses* dlg = carnetOuvert();
         ASSERT_NE(dlg, nullptr);
         EXPECT_EQ(dlg->text(), "Choix du client");
         EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 17);
         EXPECT_EQ(courant(dlg->m_ListePersonnes, "PersNo"), 5);
         // The key "17:5" given below is split at the colon: address number in the first search
         // value, person number in the second.
         EXPECT_EQ(dlg->itemText(IDC_VALEUR1), "17");
         EXPECT_EQ(dlg->itemText(IDC_VALEUR2), "5");
     })
        .key(ui::VK_ESCAPE)  // Escape does not close it
        .call([] { ASSERT_NE(carnetOuvert(), nullptr); })
        .click(IDC_VALIDER);
    ADR a;
    // A validated choice returns 1, where the cancelled calls in the other tests return IDCANCEL.
    EXPECT_EQ(a.GetAdresse("Choix du client", "17:5", "", ""), 1);
    EXPECT_EQ(a.m_AdrNo, 17);
    EXPECT_EQ(a.m_Code, "DUPRE");
    EXPECT_EQ(a.m_PersNo, 5);
    EXPECT_EQ(a.m_NbAdresse, 18);
    EXPECT_EQ(a.m_NbPersonne, 14);
    EXPECT_STREQ(a.GetValue("ANOM"), "Dupré et Fils");
    EXPECT_STREQ(a.GetValue("PPRENOM"), "Louis");
    EXPECT_STREQ(a.GetValue("ATEL"), "02 54 17 17 17");
    // The choice stamped both records.
    EXPECT_EQ(shell("SELECT (SELECT DATE FROM ADRESSES WHERE AdrNo = 17) > 46000, (SELECT DATE FROM PERSONNES WHERE "
                    "PersNo = 5) > 46000;"),
              "1|1");
}

TEST_F(Carnet, TheDialogSearchesWithETAndRemembersTheSearch)
{
    ui::Driver d;
    // The operator button starts on OU; the single click before the search turns it to ET, and the
    // later click turns it back.
    d.select(IDC_CHAMP1, "NOM")
        .type(IDC_VALEUR1, "dup")
        .select(IDC_CHAMP2, "VILLE")
        .type(IDC_VALEUR2, "orl")
        .click(IDC_OUET)
        .click(IDC_RECHERCHE)
        .call([] {
            CDadresses* dlg = carnetOuvert();
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->itemText(IDC_OUET), "ET");
            // With ET an address has to match "dup" in NOM and "orl" in VILLE, which leaves only
            // 112. The persons are filtered on NOM alone.
            EXPECT_EQ(dlg->m_ListeAdresses.itemCount(), 1);
            EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 112);
            EXPECT_EQ(dlg->m_ListePersonnes.itemCount(), 2);  // VILLE is no person field
        })
        .click(IDC_OUET)
        .type(IDC_VALEUR1, "")
        .key(ui::VK_RETURN)  // Enter in a search field searches
        .call([] {
            // Typing an empty text leaves "dup" in the first field, as the stored search further
            // down shows. That step only puts the focus there, so that Enter is pressed in a
            // search field.
            CDadresses* dlg = carnetOuvert();
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->itemText(IDC_OUET), "OU");
            EXPECT_EQ(dlg->m_ListeAdresses.itemCount(), 6);  // NOM or VILLE
            EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 12);
            EXPECT_EQ(courant(dlg->m_ListePersonnes, "PersNo"), 5);
        })
        .click(IDC_ANNULER);
    ADR a;
    EXPECT_EQ(a.GetAdresse(nullptr, nullptr, nullptr, nullptr), ui::IDCANCEL);
    // A cancelled dialog leaves no address in the record: -1 stands for none.
    EXPECT_EQ(a.m_AdrNo, -1);
    char param[300] = {};
    // The search is stored even though the dialog was cancelled. After the leading numbers come
    // the operator, the current address 12, the current person 5 and the two search values.
    gets_ini("DATABASE", "DATAGRID", "B", "PARAM", param, sizeof param);
    EXPECT_STREQ(param, "0 3 4|OU|12|5|dup|orl");
    // Opened again with nothing: the remembered search and position.
    ui::Driver d2;
    d2.call([] {
          CDadresses* dlg = carnetOuvert();
          ASSERT_NE(dlg, nullptr);
          EXPECT_EQ(dlg->itemText(IDC_VALEUR1), "dup");
          EXPECT_EQ(dlg->itemText(IDC_CHAMP1), "NOM");
          EXPECT_EQ(dlg->itemText(IDC_CHAMP2), "VILLE");
          EXPECT_EQ(dlg->itemText(IDC_VALEUR2), "orl");
          EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 12);
          EXPECT_EQ(courant(dlg->m_ListePersonnes, "PersNo"), 5);
      })
        .click(IDC_ANNULER);
    EXPECT_EQ(a.GetAdresse(nullptr, nullptr, nullptr, nullptr), ui::IDCANCEL);
}

// Persons hang on the CODE of an address, not on its number. Deleting an address therefore takes
// the persons along only when no other address carries the same code, and the question asked has
// to announce it.
TEST_F(Carnet, DeletingTheOnlyAddressOfACodeDeletesItsPersons)
{
    ui::Driver d;
    d.clickCell(IDC_LISTEADRESSES, 0, 1).click(IDC_SUPPRIMER).answer(ui::IDYES).click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "4", "", "");
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text,
              "Effacer l'Adresse de Code :OLIVET\n et de Nom :Commune d'Olivet\n Ainsi que TOUTES les PERSONNES ASSOCIEES");
    EXPECT_EQ(shell("SELECT count(*) FROM ADRESSES WHERE AdrNo = 4;"), "0");
    // COLLATE BINARY compares the code byte for byte, whatever collation the column itself has.
    EXPECT_EQ(shell("SELECT count(*) FROM PERSONNES WHERE CODE COLLATE BINARY = 'OLIVET';"), "0");
    // One of two addresses of a code: its persons stay.
    ui::Driver d2;
    // Seven addresses remain after the first deletion, so row 6 below is the last one, number 121.
    d2.call([] {
          CDadresses* dlg = carnetOuvert();
          ASSERT_NE(dlg, nullptr);
          EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 121);
      })
        .clickCell(IDC_LISTEADRESSES, 6, 1)
        .click(IDC_SUPPRIMER)
        .answer(ui::IDYES)
        .click(IDC_ANNULER);
    a.GetAdresse("", "121", "", "");
    ASSERT_EQ(d2.boxes().size(), 1u);
    // DUPRE still has address 17, so the text lacks the line about the associated persons that the
    // OLIVET question carried.
    EXPECT_EQ(d2.boxes()[0].text, "Effacer l'Adresse de Code :DUPRE\n et de Nom :Dupré et Fils, dépôt");
    EXPECT_EQ(shell("SELECT group_concat(PersNo) FROM PERSONNES WHERE CODE COLLATE BINARY = 'DUPRE';"), "5,6");
    EXPECT_EQ(shell("SELECT count(*) FROM ADRESSES;"), "6");
    // A person: asked, then deleted alone.
    ui::Driver d3;
    // The same button deletes from either list: a click in the persons list beforehand makes it
    // ask about a person. That click also moves the selection from person 6, given by the key, to
    // row 0.
    d3.clickCell(IDC_LISTEPERSONNES, 0, 1).click(IDC_SUPPRIMER).answer(ui::IDNO).click(IDC_ANNULER);
    a.GetAdresse("", "17:6", "", "");
    ASSERT_EQ(d3.boxes().size(), 1u);
    EXPECT_EQ(d3.boxes()[0].text, "Effacer la personne de Code :SCIPRES\net de Nom :Lefèvre");
    // No was answered, so the row has to survive: the five persons are those left after the OLIVET
    // deletion.
    EXPECT_EQ(shell("SELECT count(*) FROM PERSONNES;"), "5");
}

TEST_F(Carnet, TheEditorStoresANewAddressWithANumberAndATown)
{
    // This office number has to be set before the editor opens: it comes back as "2:Blois" on the
    // form and as 2 in the stored BUREAU.
    sets_ini("VB", "FACTURATION", "L", "LIEU", "2");
    ui::Driver d;
    // The code is normalised while it is typed: "nouv eau" loses its space and becomes upper case.
    d.click(IDC_NOUVELLE)
        .type(IDC_A_CODE, "nouv eau")
        .call([] { EXPECT_EQ(ui::currentModalDialog()->itemText(IDC_A_CODE), "NOUVEAU"); })
        .type(IDC_A_NOM, "Nouvelle SARL")
        .type(IDC_A_TEL, "0123456789")
        .type(IDC_A_CP, "451")
        .type(IDC_A_VILLE, "liv")
        .call([] {
            auto* e = dynamic_cast<CmodifAdresse*>(ui::currentModalDialog());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->itemText(IDC_A_TEL), "01 23 45 67 89");  // reformatted on leaving
            // The town list is filled by a direct call to the handler. It combines both partial
            // entries: 45160 begins with "451" and Olivet contains "liv", so one town is left.
            e->OnVilles();
            ui::ComboBox v(e->item(IDC_A_VILLE));
            ASSERT_EQ(v.count(), 1);
            EXPECT_EQ(v.lbText(0), "45160|Olivet");
            // The name of a person must not be editable while a new address is entered. The check
            // accepts either way of doing it, a disabled field or a read-only one.
            EXPECT_FALSE(ui::Window(e->item(IDC_P_NOM)).isEnabled() && !(ui::Window(e->item(IDC_P_NOM)).style() & ui::ES_READONLY));
        })
        .select(IDC_A_VILLE, 0)
        .call([] {
            // Picking "45160|Olivet" has to split the entry at the bar and replace both partial
            // texts, "451" and "liv".
            auto* e = ui::currentModalDialog();
            EXPECT_EQ(e->itemText(IDC_A_CP), "45160");
            EXPECT_EQ(e->itemText(IDC_A_VILLE), "Olivet");
            EXPECT_EQ(e->itemText(IDC_A_BUREAU), "2:Blois");
        })
        .click(ui::IDOK)
        .call([] {
            CDadresses* dlg = carnetOuvert();
            ASSERT_NE(dlg, nullptr);
            // Back in the book, the new record is the current row. Its number 122 follows 121,
            // which the sample book already uses.
            EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 122);
        })
        .click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "", "", "");
    EXPECT_EQ(shell("SELECT AdrNo, CODE, NOM, TEL, CP, VILLE, BUREAU, NotSync FROM ADRESSES WHERE AdrNo = 122;"),
              "122|NOUVEAU|Nouvelle SARL|01 23 45 67 89|45160|Olivet|2|");  // no head office set: NotSync untouched
}

TEST_F(Carnet, TheEditorAddsAPersonToAnAddress)
{
    ui::Driver d;
    // The editor opens on the current address together with its current person, here 17 and 5 from
    // the key given below.
    d.click(IDC_MODIFIER)
        .call([] {
            auto* e = dynamic_cast<CmodifAdresse*>(ui::currentModalDialog());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->itemText(IDC_A_NOM), "Dupré et Fils");
            EXPECT_EQ(e->itemText(IDC_P_PRENOM), "Louis");
            EXPECT_EQ(e->itemText(IDC_P_TITRE), "M|Monsieur");
        })
        .click(IDC_SUIVANTE)
        .call([] { EXPECT_EQ(ui::currentModalDialog()->itemText(IDC_P_PRENOM), "Claire"); })
        .click(IDC_SUIVANTE)
        .call([] { EXPECT_EQ(ui::currentModalDialog()->itemText(IDC_P_PRENOM), "Claire"); })  // stays on the last
        .click(IDC_NOUVELLEPERSONNE)
        .type(IDC_P_NOM, "Petit")
        .type(IDC_P_TEL1, "06.11.22.33.44")
        .click(ui::IDOK)
        .click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "17:5", "", "");
    // Only a name and a telephone were typed. The code and the address number come from the
    // address being edited, and the dots in the telephone become spaces.
    EXPECT_EQ(shell("SELECT PersNo, CODE, AdrNo, NOM, TEL1 FROM PERSONNES WHERE NOM COLLATE BINARY = 'Petit';"),
              "8|DUPRE|17|Petit|06 11 22 33 44");
}

TEST_F(Carnet, TheClientChooserFiltersAndDescribesTheParties)
{
    ASSERT_TRUE(sys::createDirectories("C:\\GES"));
    ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/GESULME/datas.mdb"), "C:\\GES\\datas.mdb", false));
    // The three added parties each serve one filter case: a match in NOM, a lower-case match in
    // NOM2 only, and a name holding a percent sign. The first and last have no address number, the
    // middle one refers to address 112.
    shell("INSERT INTO GINTERVENANTS (GI_INDEX, REF_ARC, NOM, NOM2, GAdrNo, GPersNo) VALUES (100004, 'AF-1237', 'Dupont', "
          "NULL, NULL, NULL), (100005, 'AF-1237', 'Sarl X', 'dupuis', 112, NULL), (100006, 'AF-1237', 'Le 100%', "
          "NULL, NULL, NULL);",
          "C:\\GES\\datas.mdb");
    // The online flag and the path of the base have to be in place before g_InitGesUlme is called.
    pvg->EnLigne = 1;
    std::strcpy(pvg->BaseGestion, "C:\\GES\\datas.mdb");
    ASSERT_EQ(g_InitGesUlme(), 1);

    CString t = "avant";
    // The text is appended, not assigned: "avant" stays in front, followed by two spaces and the
    // labelled fields, each on its own line.
    EXPECT_EQ(TexteAdresse(t, "12"), 1);
    EXPECT_EQ(t, "avant  CODE:SCIPRES\r\nNOM:SCI Les Prés\r\nT.Cli:SCI\r\nADR1:12 chemin des Prés\r\nCP:45000\r\nVILLE:"
                 "Orléans\r\nTEL:02 38 53 12 12\r\nFAX:02 38 53 12 13\r\nNoTVACLIENT:FR12345678901\r\nNoSIRETCLIENT:"
                 "12345678900012\r\nMEMO:Gérant : M. Lefèvre");
    t.clear();
    EXPECT_EQ(TextePersonne(t, "2"), 1);
    EXPECT_EQ(t, "  CODE:LEFEVRE\r\nPTITRE:MME\r\nPNOM:Lefèvre\r\nPPRENOM:Jeanne\r\nPTEL:01 42 00 15 16");
    // A number has to be valid as a whole: "12x" is refused although address 12 exists. On failure
    // the function returns 0 and leaves the caller's text untouched.
    for (const char* n : {"", "x", "12x", "999"}) {
        t = "inchangé";
        EXPECT_EQ(TexteAdresse(t, n), 0) << n;
        EXPECT_EQ(t, "inchangé");
    }
    // A NULL code has to give an empty value behind its label. The eight characters compared are
    // two spaces, "CODE:" and the carriage return.
    shell("UPDATE ADRESSES SET CODE = NULL WHERE AdrNo = 42;");
    t.clear();
    EXPECT_EQ(TexteAdresse(t, "42"), 1);
    EXPECT_EQ(t.substr(0, 8), "  CODE:\r");

    ui::Driver d;
    d.call([] {
         auto* s = dynamic_cast<CSelPersonne*>(ui::currentModalDialog());
         ASSERT_NE(s, nullptr);
         // Three parties from the sample base plus the three inserted above.
         EXPECT_EQ(s->m_Liste.itemCount(), 6);
         EXPECT_EQ(s->m_GI_INDEX, 100002);
         // The 49 characters are 26 for the two names with their line ends, 9 for "No ADR:15" and
         // 14 for the start of the address text with its two spaces; the accented letter counts as
         // one.
         EXPECT_EQ(s->itemText(IDC_SP_DETAILS).substr(0, 49), "NOM:Lefèvre\nNOM2:Jeanne\n\r\nNo ADR:15  CODE:LEFEVRE");
     })
        .type(IDC_SP_FILTRE, "DUP")
        .key(ui::VK_RETURN)
        .call([] {
            auto* s = dynamic_cast<CSelPersonne*>(ui::currentModalDialog());
            ASSERT_NE(s, nullptr);
            // The filter ignores case: "DUP" finds Dupont in NOM and dupuis in NOM2.
            EXPECT_EQ(s->m_Liste.itemCount(), 2);  // NOM or NOM2
        })
        .clickCell(IDC_SP_LISTE, 0, 1)
        .call([] {
            auto* s = dynamic_cast<CSelPersonne*>(ui::currentModalDialog());
            EXPECT_EQ(s->itemText(IDC_SP_DETAILS), "NOM:Dupont\nNOM2:\n");  // no address-book numbers
        })
        .type(IDC_SP_FILTRE, "100%")
        .key(ui::VK_RETURN)
        .call([] { EXPECT_EQ(dynamic_cast<CSelPersonne*>(ui::currentModalDialog())->m_Liste.itemCount(), 1); })
        .clickCell(IDC_SP_LISTE, 0, 1)
        .click(ui::IDOK);
    // The question marks make a change visible: the chosen party has no address number, so adr has
    // to come back empty instead of keeping its old content. numero goes in as the preselected
    // party and comes out as the chosen one.
    CString nom, nom2, adr = "?", pers = "?";
    int numero = 100002;
    EXPECT_EQ(SelPersonne(nom, nom2, &numero, &adr, &pers), ui::IDOK);
    EXPECT_EQ(numero, 100006);
    EXPECT_EQ(nom, "Le 100%");
    EXPECT_EQ(adr, "");
    // No preselection: no row.
    ui::Driver d2;
    d2.call([] { EXPECT_EQ(dynamic_cast<CSelPersonne*>(ui::currentModalDialog())->m_Liste.m_nCurItem, -1); })
        .click(ui::IDCANCEL);
    numero = 0;
    // The last two outputs are optional; a null pointer is accepted for each.
    EXPECT_EQ(SelPersonne(nom, nom2, &numero, nullptr, nullptr), ui::IDCANCEL);
    // Closing is repeated until the result is no longer positive, so that the management base is
    // not left open for the next test.
    while (g_CloseGesUlme() > 0) {
    }
}

namespace {

// A head office that answers every request "%d Champs OK", recording them.
class SiegeSimple {
public:
    SiegeSimple()
        : server_([this](int fd) {
              std::string r;
              // One receive may bring only part of a request, so the pieces are joined until an
              // empty one comes back.
              for (std::string m; !(m = tavik::test::receiveSome(fd, 5000)).empty();) r += m;
              {
                  // The request is stored before the answer is sent. A client that has its answer
                  // can thus rely on finding its request in the list. The inner block frees the
                  // lock before the send.
                  std::lock_guard<std::mutex> g(lock_);
                  requetes_.push_back(r);
              }
              tavik::test::sendAll(fd, "18 Champs OK");
          },
                  CWSocket::kPort)
    {
    }
    const std::string& hote() const { return server_.address(); }
    std::vector<std::string> requetes()
    {
        // Returns a copy made under the lock, so the test can read it while the server goes on
        // handling connections.
        std::lock_guard<std::mutex> g(lock_);
        return requetes_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> requetes_;
    // Declared last on purpose of order: it is built after the lock and the list that its handler
    // uses, and destroyed before them.
    tavik::test::LoopbackServer server_;
};

}  // namespace

TEST_F(Carnet, AnEditInTheListIsPushedToTheHeadOffice)
{
    SiegeSimple siege;
    sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", siege.hote().c_str());
    // The mark is set beforehand so that the 0 read at the end proves that the push cleared it.
    shell("UPDATE ADRESSES SET NotSync = 1 WHERE AdrNo = 12;");
    ui::Driver d;
    d.click(IDC_AUTORISER)
        .call([] {
            CDadresses* dlg = carnetOuvert();
            ASSERT_NE(dlg, nullptr);
            // The button names what the next click will do: while editing is allowed it offers the
            // return to read-only.
            EXPECT_EQ(dlg->itemText(IDC_AUTORISER), "Activer LECTURE Seulle");
            EXPECT_EQ(dlg->m_ListeAdresses.m_nCurItem, 1);  // 12, after 4
            EXPECT_EQ(dlg->m_ListeAdresses.m_nCurSubItem, 2);
        })
        .type(0, "SCIPREZ")
        .key(ui::VK_DOWN)
        .click(IDC_AUTORISER)
        .call([] { EXPECT_EQ(carnetOuvert()->itemText(IDC_AUTORISER), "Autoriser les Modification"); })
        .click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "12", "", "");
    EXPECT_EQ(shell("SELECT CODE, NotSync FROM ADRESSES WHERE AdrNo = 12;"), "SCIPREZ|0");
    const auto r = siege.requetes();
    // Exactly one request is expected: the edited cell is sent once, and neither the mode switch
    // nor closing the book sends it again.
    ASSERT_EQ(r.size(), 1u);
    // rfind with position 0 tests whether the request starts with this text. The literal is split
    // after \xFF because the A and C that follow are hexadecimal digits and would be read as part
    // of the escape.
    EXPECT_EQ(r[0].rfind("MAJADRESSE=A;AAdrNo|12\xFF" "ACODE|SCIPREZ\xFF", 0), 0u) << r[0];
}

TEST_F(Carnet, EmailWantsAnAddress)
{
    ui::Driver d;
    // No answer is queued for the box; the test only needs its text and a book that can still be
    // closed.
    d.click(IDC_EMAIL).click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "42", "", "");
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Vous devez saisir une adresse EMAIL au niveau de la PERSONNE ou de l'ADRESSE pour "
                                 "que cette fonction soit valide");
}

TEST_F(Carnet, ASecondValueAlonePositionsByName)
{
    ui::Driver d;
    d.call([] {
         CDadresses* dlg = carnetOuvert();
         ASSERT_NE(dlg, nullptr);
         EXPECT_EQ(courant(dlg->m_ListeAdresses, "AdrNo"), 15);
         EXPECT_EQ(courant(dlg->m_ListePersonnes, "PersNo"), 1);
     })
        .click(IDC_ANNULER);
    ADR a;
    // With both first arguments null, the name in the third one decides the position, here address
    // 15 and person 1.
    EXPECT_EQ(a.GetAdresse(nullptr, nullptr, "Lefèvre", "ULME"), ui::IDCANCEL);
}

TEST_F(Carnet, TheListsFollowTheWindowAndItsPlaceIsKept)
{
    ui::Driver d;
    d.call([] {
         CDadresses* dlg = carnetOuvert();
         ASSERT_NE(dlg, nullptr);
         // The type columns are edited through their drop-downs.
         CAdoListCtrl& l = dlg->m_ListeAdresses;
         // Fields count from 0 but their list columns are one higher, so field 0 is shown in
         // column 1.
         const int tcli = l.GetRecordSet()->GetIndexFromName("TCLI") + 1;
         ASSERT_NE(l.GetMyListHeader(tcli), nullptr);
         EXPECT_EQ(l.GetMyListHeader(tcli)->pEditWnd, dlg->m_ComboTCli);
         EXPECT_NE(dlg->m_ComboTActiv, nullptr);
         // Only the lowest bit is tested; other bits of ReadOnly may be set without breaking the
         // check.
         EXPECT_EQ(l.GetMyListHeader(1)->ReadOnly & 1, 1);
     })
        .resize(900, 640)
        .call([] {
            CDadresses* dlg = carnetOuvert();
            const ui::Rect c = dlg->clientRect();
            // The list rectangles are turned into client coordinates so that they can be compared
            // with the client area.
            const ui::Rect a = dlg->screenToClient(dlg->m_ListeAdresses.screenRect());
            const ui::Rect p = dlg->screenToClient(dlg->m_ListePersonnes.screenRect());
            EXPECT_EQ(a.right, c.right);
            // The lists share the height three to one: in a client area 600 high the addresses end
            // at 450 and the persons fill the rest.
            EXPECT_EQ(a.bottom, c.bottom * 3 / 4);
            EXPECT_EQ(p.top, c.bottom * 3 / 4);
            EXPECT_EQ(p.left, 0);
            EXPECT_EQ(p.bottom, c.bottom);
            EXPECT_TRUE(ui::getWindowRgn(dlg->hwnd()).empty());
        })
        .click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "", "", "");
    char size[100] = {};
    ASSERT_GT(gets_ini("DATABASE", "DATAGRID", "B", "SIZE", size, sizeof size), 5);
    int bas = 0, gauche = 0, droite = 0, haut = 0;
    // The place is stored as bottom, left, right, top. With 740,100,1000,100 the differences give
    // the 900 by 640 set above.
    ASSERT_EQ(std::sscanf(size, "%d,%d,%d,%d", &bas, &gauche, &droite, &haut), 4);
    EXPECT_EQ(droite - gauche, 900);
    EXPECT_EQ(bas - haut, 640);
    ui::Driver d2;
    // haut is captured by reference; that holds because the step runs during the GetAdresse call
    // below, while the variable still exists.
    d2.call([&] {
          const ui::Rect r = carnetOuvert()->windowRect();
          EXPECT_EQ(r.right - r.left, 900);
          EXPECT_EQ(r.top, haut);
      })
        .click(IDC_ANNULER);
    a.GetAdresse("", "", "", "");
}

TEST_F(Carnet, NewAddressInTheEditorStartsAnotherAddress)
{
    ui::Driver d;
    d.click(IDC_MODIFIER)
        .type(IDC_A_CP, "451600")  // six characters: refused, the editor stays
        .click(ui::IDOK)
        .call([] { EXPECT_NE(dynamic_cast<CmodifAdresse*>(ui::currentModalDialog()), nullptr); })
        .type(IDC_A_CP, "41000")
        .click(IDC_NOUVELLEADRESSE)
        .call([] {
            auto* e = dynamic_cast<CmodifAdresse*>(ui::currentModalDialog());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->itemText(IDC_A_CODE), "");
            EXPECT_EQ(e->itemText(IDC_A_NOM), "");
            // -1 marks an address that has no number yet. Without this reset the next OK would
            // write over address 17.
            EXPECT_EQ(e->m_AdrNo, -1);
            EXPECT_EQ(e->itemText(IDC_P_NOM), "");
        })
        .type(IDC_A_CODE, "AUTRE")
        .type(IDC_A_NOM, "Autre adresse")
        .click(ui::IDOK)
        .click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "17", "", "");
    ASSERT_GE(d.boxes().size(), 1u);
    // The name is accented, so the UTF-8 output of shell is converted before the comparison. The
    // 41000 on address 17 shows that the button saved the current address before clearing the
    // form, and the empty CP on 122 that nothing was carried over.
    EXPECT_EQ(sys::fromUtf8(shell("SELECT AdrNo, CODE, NOM, CP FROM ADRESSES WHERE AdrNo IN (17, 122) ORDER BY AdrNo;")),
              "17|DUPRE|Dupré et Fils|41000\n122|AUTRE|Autre adresse|");
    EXPECT_EQ(shell("SELECT count(*) FROM PERSONNES WHERE CODE COLLATE BINARY = 'DUPRE';"), "2");
}

TEST_F(Carnet, EraseOnePersonInTheEditorAtOnce)
{
    ui::Driver d;
    // The deletion is immediate: the editor moves on to Claire, and cancelling it afterwards does
    // not bring Louis back.
    d.click(IDC_MODIFIER)
        .click(IDC_EFFACERPERSONNE)
        .call([] { EXPECT_EQ(ui::currentModalDialog()->itemText(IDC_P_PRENOM), "Claire"); })
        .click(ui::IDCANCEL)
        .click(IDC_ANNULER);
    ADR a;
    a.GetAdresse("", "17:5", "", "");
    EXPECT_TRUE(d.boxes().empty());
    // Person 5 is gone without a question, and person 6 of the same code remains.
    EXPECT_EQ(shell("SELECT group_concat(PersNo) FROM PERSONNES WHERE CODE COLLATE BINARY = 'DUPRE';"), "6");
}
