// The clients page and the parties exchange with the address book, on
// copies of the sample office database and address book, driven by
// ui::Driver; rows read back with the sqlite3 shell.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Driver.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/office/CDialClients.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/BaseBureau.h"
#include "tavikgen/tests/Carnet.h"

namespace {

// The record the address book's dialog would give.
struct Choix {
    int resultat = ui::IDOK;
    // Both are runs of NAME|value fields, each ended by the byte FF. The literals below are cut
    // after \xFF because a following A would be read as one more hexadecimal digit.
    std::string adresse, personne;
    int adrNo = 0, persNo = 0;
};
// The answer for the next call of choix, kept at file level because a plain function cannot
// capture a test's locals.
Choix g_Choix;
int g_Choisi = 0;

// Takes the place of the address book's dialog: it counts its calls and fills the record only on
// IDOK, so a cancelled choice leaves the caller's record as it was.
int choix(ADR& adr, const char*, const char*)
{
    ++g_Choisi;
    if (g_Choix.resultat == ui::IDOK) {
        adr.m_Adresse = g_Choix.adresse;
        adr.m_Personne = g_Choix.personne;
        adr.m_AdrNo = g_Choix.adrNo;
        adr.m_PersNo = g_Choix.persNo;
    }
    return g_Choix.resultat;
}

class Clients : public carnet::Carnet {
protected:
    void SetUp() override
    {
        carnet::Carnet::SetUp();
        // A fatal failure in a called function ends only that function, so each step is checked
        // before the next builds on it.
        if (HasFatalFailure()) return;
        bureau::prepareBase();
        if (HasFatalFailure()) return;
        // The globals outlive a test; without the reset a cancelled choice would leak into the
        // next one.
        g_Choix = Choix{};
        g_Choisi = 0;
        CDialClients::s_ChoixAdresse = choix;
        // Lets an address record reach the office database by itself;
        // AddressRecordBecomesAPartyOnce depends on it.
        ADR::s_SetAdresseToAffaire = AjouteAdresseAffaire;
    }
    void TearDown() override
    {
        bureau::fermeBureau();
        carnet::Carnet::TearDown();
    }
    static std::string base(const std::string& sql) { return bureau::shell(sql); }
    // The window on an affair, its clients page loaded.
    CDialGesUlme* fenetre(const char* affaire)
    {
        CDialGesUlme* d = bureau::fenetre();
        // Null is handed back because a fatal assertion cannot be used in a function that returns
        // a value; the callers assert it.
        if (!d) return nullptr;
        d->UpdateDialog(affaire);
        d->m_DialClients.UpdateDialog(affaire, 1);
        return d;
    }
    static bool valider(CDialClients& p) { return ui::Window(p.item(IDC_CLI_VALIDER)).isEnabled(); }
    // A null date becomes 'vide', so dates before and after a call compare as plain text.
    static std::string dermou(const char* affaire)
    {
        return base(std::string("SELECT ifnull(DAT_DERMOU, 'vide') FROM GAFFAIRES WHERE REF_ARC = '") + affaire +
                    "' COLLATE BINARY;");
    }
};

}  // namespace

TEST_F(Clients, UnchangedSaveWritesNothing)
{
    CDialGesUlme* d = fenetre("AF-1234");
    ASSERT_NE(d, nullptr);
    CDialClients& p = d->m_DialClients;
    EXPECT_EQ(p.itemText(IDC_CLI_NOM), "SCI Les Pr\xE9s");
    EXPECT_EQ(p.m_AdrNo, 12);
    EXPECT_EQ(p.m_GI_INDEX, 100001);
    EXPECT_EQ(p.itemText(IDC_CLI_INFO).rfind("No ADR:12", 0), 0u) << p.itemText(IDC_CLI_INFO);
    const std::string avant = dermou("AF-1234");
    // The button is enabled by hand, so that the save has to find out for itself that no field
    // differs. It still returns 1 and disables the button again.
    ui::Window(p.item(IDC_CLI_VALIDER)).enable(true);
    EXPECT_EQ(p.UpdateDatabase(), 1);
    EXPECT_FALSE(valider(p));
    EXPECT_EQ(dermou("AF-1234"), avant);
    EXPECT_EQ(base("SELECT count(*) FROM GINTERVENANTS;"), "3");
}

TEST_F(Clients, AnAddressChangeCountsAndTheListIsReloaded)
{
    // AF-1235: Lefèvre, address 15, person 2.
    CDialGesUlme* d = fenetre("AF-1235");
    ASSERT_NE(d, nullptr);
    CDialClients& p = d->m_DialClients;
    ASSERT_EQ(p.m_PersNo, 2);
    const std::string avant = dermou("AF-1235");
    // An address without a person: the filled fields are kept, the
    // previous person number too.
    g_Choix.adresse = "AAdrNo|17\xFF" "ANOM|Dupr\xE9 et Fils\xFF" "ATCLI|4\xFF";
    g_Choix.adrNo = 17;
    ui::Driver pilote;
    pilote.click(IDC_CLI_ADRESSE);
    pilote.run(p.hwnd());
    EXPECT_EQ(g_Choisi, 1);
    EXPECT_EQ(p.itemText(IDC_CLI_NOM), "Lef\xE8vre");
    EXPECT_EQ(p.itemText(IDC_CLI_NOM2), "Jeanne");
    EXPECT_EQ(p.m_AdrNo, 17);
    EXPECT_EQ(p.m_PersNo, 2);
    EXPECT_TRUE(valider(p));
    {
        // The call is queued so that the box it raises can be answered by the next step. Answering
        // No makes ModifEnCoursOk return 0 and keeps the change, which the save below then writes.
        ui::Driver question;
        question.call([&] { EXPECT_EQ(p.ModifEnCoursOk(), 0); }).answer(ui::IDNO);
        question.run(p.hwnd());
        ASSERT_EQ(question.boxes().size(), 1u);
        EXPECT_EQ(question.boxes()[0].text, "Ignorer les modifications du CLIENT en cours ");
    }
    EXPECT_EQ(p.UpdateDatabase(), 1);
    // Only the address number moves, from 15 to 17. The controls hold è as the single byte E8,
    // while the shell prints it as UTF-8, C3 A8.
    EXPECT_EQ(base("SELECT GAdrNo, GPersNo, NOM FROM GINTERVENANTS WHERE GI_INDEX = 100002;"), "17|2|Lef\xC3\xA8vre");
    EXPECT_NE(dermou("AF-1235"), avant);
    // The same index as before: the row was updated in place, not inserted anew.
    EXPECT_EQ(p.m_GI_INDEX, 100002);
    EXPECT_EQ(p.m_AdrNoCharge, 17);  // reloaded
    EXPECT_FALSE(valider(p));
}

TEST_F(Clients, NewPartyFromAnAddressAndNewThenCancel)
{
    CDialGesUlme* d = fenetre("AF-1236");
    ASSERT_NE(d, nullptr);
    CDialClients& p = d->m_DialClients;
    // "NOUVEAU" then Cancel in the address book: an empty form.
    g_Choix.resultat = ui::IDCANCEL;
    {
        ui::Driver pilote;
        pilote.click(IDC_CLI_NOUVEAU);
        pilote.run(p.hwnd());
    }
    EXPECT_EQ(p.itemText(IDC_CLI_NOM), "");
    // An index of -1 means that the form stands for no stored row.
    EXPECT_EQ(p.m_GI_INDEX, -1);
    EXPECT_EQ(p.m_EtatEdition, -1);
    EXPECT_FALSE(valider(p));
    // A new party from an address without a person.
    g_Choix = Choix{};
    g_Choix.adresse = "AAdrNo|15\xFF" "ANOM| Lef\xE8vre \xFF" "ATCLI|1\xFF";
    g_Choix.adrNo = 15;
    {
        ui::Driver pilote;
        pilote.click(IDC_CLI_NOUVEAU).click(IDC_CLI_VALIDER);
        pilote.run(p.hwnd());
    }
    EXPECT_EQ(p.itemText(IDC_CLI_NOM), "Lef\xE8vre");
    EXPECT_EQ(p.itemText(IDC_CLI_NOM2), "");
    // The blanks round the name are trimmed and ATCLI 1 becomes TYP_CLIDON 1. The person number 0
    // of the choice is stored as -1, and the affair's earlier party stays.
    EXPECT_EQ(base("SELECT GAdrNo, GPersNo, NOM, ifnull(NOM2,''), TYP_CLIDON FROM GINTERVENANTS WHERE REF_ARC = "
                   "'AF-1236' COLLATE BINARY ORDER BY GI_INDEX;"),
              "4|-1|Commune d'Olivet||2\n15|-1|Lef\xC3\xA8vre||1");
    const std::string info = p.itemText(IDC_CLI_INFO);
    EXPECT_EQ(info.rfind("No ADR:15", 0), 0u) << info;
    EXPECT_EQ(info.find("No Personne"), std::string::npos) << info;
}

// The affair "$NEW$" has no row yet, so a party would have nothing to belong to. The save still
// returns 1, and the unchanged count of 3 shows that nothing was stored.
TEST_F(Clients, NewAffairStoresNoParty)
{
    CDialGesUlme* d = fenetre("$NEW$");
    ASSERT_NE(d, nullptr);
    CDialClients& p = d->m_DialClients;
    EXPECT_EQ(p.m_Liste.itemCount(), 0);
    EXPECT_FALSE(ui::Window(p.item(IDC_CLI_NOUVEAU)).isEnabled());
    g_Choix.adresse = "AAdrNo|15\xFF" "ANOM|Lef\xE8vre\xFF";
    g_Choix.adrNo = 15;
    ui::Driver pilote;
    pilote.click(IDC_CLI_ADRESSE);
    pilote.run(p.hwnd());
    EXPECT_FALSE(valider(p));
    EXPECT_EQ(p.UpdateDatabase(), 1);
    EXPECT_EQ(base("SELECT count(*) FROM GINTERVENANTS;"), "3");
}

TEST_F(Clients, DeletionNamesThePartyAndReloads)
{
    CDialGesUlme* d = fenetre("AF-1236");
    ASSERT_NE(d, nullptr);
    CDialClients& p = d->m_DialClients;
    {
        ui::Driver pilote;
        // Answering No must leave the row; the count is read before the second attempt.
        pilote.click(IDC_CLI_SUPPRIMER).answer(ui::IDNO);
        pilote.run(p.hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u);
        EXPECT_EQ(pilote.boxes()[0].text, "Voulez vous EFFACER le CLIENT : 'Commune d'Olivet'");
        EXPECT_EQ(base("SELECT count(*) FROM GINTERVENANTS;"), "3");
    }
    const std::string avant = dermou("AF-1236");
    ui::Driver pilote;
    pilote.click(IDC_CLI_SUPPRIMER).answer(ui::IDYES);
    pilote.run(p.hwnd());
    EXPECT_EQ(base("SELECT count(*) FROM GINTERVENANTS;"), "2");
    EXPECT_EQ(p.m_Liste.itemCount(), 0);
    // Unlike a changed address, a deletion leaves the affair's modification date alone.
    EXPECT_EQ(dermou("AF-1236"), avant);
}

// ------------------------------------------------------------- the exchange

TEST_F(Clients, AddressRecordBecomesAPartyOnce)
{
    ADR a;
    const char* texte = "AAdrNo|42\xFF" "ANOM|Martin\xFF" "ATCLI|2\xFF";
    // This call already stores the party through the function installed in SetUp, so the direct
    // call after it finds the address there and returns 1.
    EXPECT_EQ(a.SetAdresse("A$AF-1236", texte, nullptr), 0);
    EXPECT_EQ(AjouteAdresseAffaire(a, "AF-1236", texte), 1);
    // A record without a person gives a null GPersNo here, where the form stores -1.
    EXPECT_EQ(base("SELECT GAdrNo, ifnull(GPersNo, 'Null'), NOM, TYP_CLIDON FROM GINTERVENANTS WHERE GAdrNo = 42;"),
              "42|Null|Martin|2");
    // Failures write nothing.
    ADR sans;
    sans.m_Adresse = "AAdrNo|0\xFF" "ANOM|Personne\xFF";
    // An address number of 0 is refused with -3, an empty affair with -1 and an unknown affair
    // with -10. The quoted text counts as one unknown affair, not as a condition.
    EXPECT_EQ(AjouteAdresseAffaire(sans, "AF-1236", nullptr), -3);
    EXPECT_EQ(AjouteAdresseAffaire(a, "", nullptr), -1);
    EXPECT_EQ(AjouteAdresseAffaire(a, "ZZ-0000", nullptr), -10);
    EXPECT_EQ(AjouteAdresseAffaire(a, "AF-1236' OR '1'='1", nullptr), -10);
    EXPECT_EQ(base("SELECT count(*) FROM GINTERVENANTS;"), "4");
}

TEST_F(Clients, APersonCompletesThePartyOfItsAddressAndNamesNom2)
{
    // AF-1234 holds address 12 without a person (-1).
    ADR a;
    a.m_Adresse = "AAdrNo|12\xFF" "ANOM|SCI\xFF";
    a.m_Personne = "PPersNo|1\xFF" "PTITRE|M\xFF" "PNOM|Lef\xE8vre\xFF" "PPRENOM|Paul\xFF";
    // 0 tells that the base was written, 1 that address and person were already there. The stored
    // NOM wins over the record's shorter "SCI"; NOM2 is built as title, name, first name.
    EXPECT_EQ(AjouteAdresseAffaire(a, "AF-1234", nullptr), 0);
    EXPECT_EQ(base("SELECT GI_INDEX, GPersNo, NOM, NOM2 FROM GINTERVENANTS WHERE GAdrNo = 12;"),
              "100001|1|SCI Les Pr\xC3\xA9s|M Lef\xC3\xA8vre Paul");
    EXPECT_EQ(AjouteAdresseAffaire(a, "AF-1234", nullptr), 1);
    // Without a title the name comes first.
    ADR b;
    b.m_Adresse = "AAdrNo|15\xFF" "ANOM|Lef\xE8vre\xFF";
    b.m_Personne = "PPersNo|2\xFF" "PTITRE|\xFF" "PNOM|Lef\xE8vre\xFF" "PPRENOM|Jeanne\xFF";
    // This affair gets a new party, and the empty title leaves no blank before the name in NOM2.
    EXPECT_EQ(AjouteAdresseAffaire(b, "AF-1237", nullptr), 0);
    EXPECT_EQ(base("SELECT NOM, NOM2 FROM GINTERVENANTS WHERE REF_ARC = 'AF-1237' COLLATE BINARY;"),
              "Lef\xC3\xA8vre|Lef\xC3\xA8vre Jeanne");
}

TEST_F(Clients, ValidatingFillsTheRecordButNoAffairTextForANewAffair)
{
    for (const char* affaire : {"AF-1234", "$NEW$"}) {
        SCOPED_TRACE(affaire);
        ADR r;
        // The clients page is loaded with AF-1234 in both rounds, so the party's fields come out
        // the same and only m_Texte3 depends on the affair.
        CDialGesUlme* d = fenetre("AF-1234");
        ASSERT_NE(d, nullptr);
        d->m_pAdr = &r;
        // The stored party has no person; the number set here is what brings Paul into m_Personne.
        d->m_DialClients.m_PersNo = 1;
        d->UpdateDialog(affaire);
        d->RemplitAdresse();
        EXPECT_EQ(r.m_AdrNo, 12);
        EXPECT_NE(r.m_Adresse.find("ANOM|SCI Les Pr\xE9s\xFF"), std::string::npos) << r.m_Adresse;
        EXPECT_EQ(r.m_Code, "SCIPRES");
        EXPECT_NE(r.m_Personne.find("PPRENOM|Paul\xFF"), std::string::npos) << r.m_Personne;
        EXPECT_NE(r.m_Texte4.find("INOMSOC|SCI Les Pr\xE9s\xFF"), std::string::npos) << r.m_Texte4;
        EXPECT_EQ(r.m_Texte3.empty(), std::string(affaire) == "$NEW$") << r.m_Texte3;
        // The window points at a local record, so the link is cut and the window deleted before
        // the record goes out of scope.
        d->m_pAdr = nullptr;
        CGesUlme::DeleteCDialGesUlme();
    }
}
