// The affair page of the office window on a copy of the sample office
// database, driven by ui::Driver: the operation-code menu, the form
// tables, numbering, duplication with the parties (read back with the
// sqlite3 shell), the save checks, the change flag, the operation codes,
// the commune field, a read-only connection and the page's colours.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "platform/ui/dump.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/ChampsFormulaire.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/OpCodes.h"
#include "tavikgen/tests/BaseBureau.h"

namespace {

using bureau::fenetre;
using bureau::kBase;
using bureau::shell;

// Fixture shared by the page tests. Each test gets a newly prepared base with the same four
// operation codes, so counts and positions in the menu can be written down as constants.
class Affaire : public ::testing::Test {
protected:
    void SetUp() override
    {
        bureau::prepareBase();  // with the upgrade's columns
        // A fatal assertion inside a helper only leaves that helper. Without this check the
        // statements below would run on a base that could not be prepared.
        if (HasFatalFailure()) return;
        // DAT_AURIGE is added because the change flag test writes it. The four codes cover both
        // menu shapes: "05" starts with a digit and stands alone, while the A and B codes are
        // gathered under their rubrics.
        shell("ALTER TABLE GAFFAIRES ADD DAT_AURIGE DATETIME;"
              "DELETE FROM OPCODES;"
              "INSERT INTO OPCODES VALUES ('05','Divers','Plan'),('A1','Bornage','Bornage amiable'),"
              "('A2','Bornage','Bornage judiciaire'),('B1','Division','Division en lots');");
        // The menu is built once for the library's life: as if it were
        // loaded again, whatever another test of the process read.
        const_cast<CStringArray&>(EntreesOpCodes()).clear();
    }
    // GoogleTest calls this even when SetUp stopped on a fatal failure, so the office is closed in
    // that case too.
    void TearDown() override { bureau::fermeBureau(); }
    // The affair page's script, run on the page.
    static void joue(CDialGesUlme* d, ui::Driver& pilote) { pilote.run(d->m_DialAffaire.hwnd()); }
};

// Texts of the boxes a script met, in the order they appeared. Comparing the whole vector checks
// wording, number and order at once, and an empty vector means that no box was shown.
std::vector<std::string> boites(const ui::Driver& p)
{
    std::vector<std::string> v;
    for (const auto& b : p.boxes()) v.push_back(b.text);
    return v;
}

}  // namespace

// ------------------------------------------------------------- menu

TEST_F(Affaire, OperationCodeMenuGroupsByRubric)
{
    // The entries are read from OPCODES in the office base, so the base is opened before the menu
    // is built.
    ASSERT_EQ(g_InitGesUlme(), 1);
    // Four rows give six entries: "05: Plan" by itself, the rubric lines "A Bornage" and "B
    // Division", and the three codes below them.
    EXPECT_EQ(ConstruitMenuOpCodes(), 6);
    EXPECT_EQ(EntreesOpCodes(), (CStringArray{"05: Plan", "A Bornage", "A1: Bornage amiable", "A2: Bornage judiciaire",
                                              "B Division", "B1: Division en lots"}));
    // The same six entries as a tree: only three are at the top level, because the codes of a
    // rubric move into its popup.
    const ui::Menu& m = MenuOpCodes();
    ASSERT_EQ(m.itemCount(), 3);
    EXPECT_EQ(m.itemAt(0)->text, "05: Plan");
    EXPECT_EQ(m.itemAt(0)->id, 1);
    EXPECT_EQ(m.itemAt(1)->text, "A Bornage");
    ASSERT_TRUE(m.itemAt(1)->popup);
    EXPECT_EQ(m.itemAt(1)->popup->itemCount(), 2);
    EXPECT_EQ(m.itemAt(2)->text, "B Division");
    ASSERT_TRUE(m.itemAt(2)->popup);
    EXPECT_EQ(m.itemAt(2)->popup->itemAt(0)->text, "B1: Division en lots");
    // An identifier is the entry's position in the flat list, counted from 1, and rubric lines use
    // up a number too: 05 is 1, A is 2, A1 is 3, A2 is 4, B is 5 and B1 is 6.
    EXPECT_EQ(m.itemAt(2)->popup->itemAt(0)->id, 6);
    struct Cas {
        const char* code;
        const char* entree;
    };
    // Lookup ignores case ("a1" finds A1), and a key that matches nothing, the empty one included,
    // gets the first entry. The literal "\xC9" "1" is split because a hexadecimal escape would
    // otherwise take in the digit 1 as well.
    for (const Cas& c : {Cas{"a1", "A1: Bornage amiable"}, Cas{"Z9", "05: Plan"}, Cas{"00", "05: Plan"},
                         Cas{"", "05: Plan"}, Cas{"\xC9" "1", "05: Plan"}, Cas{"b1", "B1: Division en lots"}})
        EXPECT_EQ(GetOpCodeLabel(c.code), c.entree) << c.code;
    // Turns a chosen command back into the code to store. The first entry gives "00" and not its
    // own key "05"; command 3 gives "A1"; command 7 lies past the six entries and gives an empty
    // code.
    EXPECT_EQ(CodeOpCodeChoisi(1), "00");
    EXPECT_EQ(CodeOpCodeChoisi(3), "A1");
    EXPECT_EQ(CodeOpCodeChoisi(7), "");
    // Built once: a change of the table is seen at the next load.
    shell("DELETE FROM OPCODES;");
    // Still six although the table is now empty: the entries in memory are kept, which is why
    // SetUp has to clear them between tests.
    EXPECT_EQ(ConstruitMenuOpCodes(), 6);
}

// Two edge cases of the menu's source: a table that cannot be read, then a key shorter than two
// characters.
TEST_F(Affaire, OneCharacterKeyIsPaddedAndAnUnreadableTableIsTriedAgain)
{
    shell("DROP TABLE OPCODES;");
    ASSERT_EQ(g_InitGesUlme(), 1);
    EXPECT_EQ(GetOpCodeLabel("A1"), "");
    // After a failed read the list holds one empty string instead of being empty, and the menu
    // itself has no item.
    EXPECT_EQ(EntreesOpCodes(), CStringArray{""});
    EXPECT_EQ(MenuOpCodes().itemCount(), 0);
    g_CloseGesUlme();
    shell("CREATE TABLE OPCODES (OCle TEXT(2), ORubrique TEXT(50), OTitre TEXT(100));"
          "INSERT INTO OPCODES VALUES ('5','Divers','Plan'),('A1','Bornage','Bornage amiable');");
    ASSERT_EQ(g_InitGesUlme(), 1);
    // The failed read was not kept as the final answer. The key "5" is filled up to two characters
    // with a space, hence "5 : Plan", which lines up with "A1: ...".
    EXPECT_EQ(GetOpCodeLabel("5"), "5 : Plan");
    EXPECT_EQ(EntreesOpCodes(), (CStringArray{"5 : Plan", "A Bornage", "A1: Bornage amiable"}));
}

// ------------------------------------------------------------- form tables

TEST(ChampsFormulaire, WalksStopAtTheEndRowAndTheExtraValueIsNoControl)
{
    // The end row that stops the walk is not counted, so a table of 14 fields has its last one at
    // index 13.
    EXPECT_EQ(NombreChamps(g_ChampsAffaire), 14);
    EXPECT_EQ(NombreChamps(g_ChampsClient), 3);
    EXPECT_EQ(NombreChamps(g_ChampsParcelle), 14);
    // Made once for the library's life, by the first page that uses the
    // table: a page of another test of the process may have come first.
    const bool faites = g_ChampsAffaire[0].valeur != nullptr;
    // The return value is the number of values made by this call, not the size of the table: 14
    // when this test is the first user, 0 when a page has already made them.
    EXPECT_EQ(CreeValeursChamps(g_ChampsAffaire), faites ? 0 : 14);
    EXPECT_EQ(CreeValeursChamps(g_ChampsAffaire), 0);  // the first call made them all
    EXPECT_NE(g_ChampsAffaire[13].valeur, nullptr);
    EXPECT_STREQ(g_ChampsAffaire[13].colonne, "GOPCODE");
    std::vector<int> lus;
    // Stands in for reading a control and notes each number asked for, so the test can tell where
    // a value came from.
    const auto texte = [&](int id) {
        lus.push_back(id);
        return CString("controle");
    };
    // The last row takes its value from the list of extra values, here "A1;B1", and the reader is
    // not called for it. Row 1 is an ordinary field and is read through control 1047.
    EXPECT_EQ(ValeurChamp(g_ChampsAffaire[13], CStringArray{"A1;B1"}, texte), "A1;B1");
    EXPECT_TRUE(lus.empty());  // never the control numbered 1
    EXPECT_EQ(ValeurChamp(g_ChampsAffaire[1], CStringArray{"A1;B1"}, texte), "controle");
    EXPECT_EQ(lus, std::vector<int>{1047});
    EXPECT_STREQ(kCheminDossiersGeof, "/dossiersoge/dossiers");
}

// ------------------------------------------------------------- numbering

TEST_F(Affaire, NumberingProposesTheNextNumberOfItsForm)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    struct Cas {
        const char* stockes;  // rows inserted first
        const char* tape;
        const char* attendu;
    };
    // A trailing '+' or '*' asks for the highest matching number plus one: 050127 gives 050128.
    // The addition may carry into the prefix (059999 gives 060000) or lengthen the number (999999
    // gives 1000000). With "-+" the suffix is counted instead: 07 and 03 give 08, and with no row
    // it starts at 01. Stored numbers with a letter, '%' or '_' do not count as models, so
    // "05A000" leaves the proposal at 050001.
    const Cas cas[] = {
        {"", "05+", "050001"},
        {"('050127')", "05+", "050128"},
        {"('050127')", "05*", "050128"},
        {"('059999'),('050127')", "05+", "060000"},
        {"('05A000')", "05+", "050001"},
        {"('999999')", "99+", "1000000"},
        {"('05123-07'),('05123-03')", "05123-+", "05123-08"},
        {"", "05123-+", "05123-01"},
        {"('0512-7')", "05+", "050001"},  // a dash elsewhere is no model
        {"", "AF-1235", "AF-1235"},       // no '+' nor '*': as typed
        {"('05%'),('05_001')", "05+", "050001"},
    };
    for (const Cas& c : cas) {
        // Numbers left by the previous case would raise the maximum, so both prefixes used in the
        // table are emptied before each case.
        shell("DELETE FROM GAFFAIRES WHERE REF_ARC LIKE '05%' OR REF_ARC LIKE '99%';");
        if (*c.stockes) shell(std::string("INSERT INTO GAFFAIRES (REF_ARC) VALUES ") + c.stockes + ";");
        CString propose;
        // The result is true even when the text has no sign to expand; the proposal is then the
        // text itself.
        EXPECT_TRUE(d->m_DialAffaire.NumeroPropose(c.tape, propose));
        EXPECT_EQ(propose, c.attendu) << c.tape << " " << c.stockes;
    }
    // The width from the settings (given back to the tests after).
    std::string avant;
    // Remembers whether the settings file was there at all, since putting things back means
    // rewriting its old text in one case and deleting it in the other.
    const bool existait = sys::readFile("C:\\TAVIK_32\\INI\\TAVIK.ini", avant);
    // LENAFFAIRE sets how many characters a number has. With 4, the stored 0512 is a model for
    // "05+" and gives 0513, where the cases above worked with six characters.
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\TAVIK.ini", "[GENERAL]\r\nLENAFFAIRE=4\r\n"));
    shell("DELETE FROM GAFFAIRES WHERE REF_ARC LIKE '05%';INSERT INTO GAFFAIRES (REF_ARC) VALUES ('0512');");
    CString propose;
    EXPECT_TRUE(d->m_DialAffaire.NumeroPropose("05+", propose));
    EXPECT_EQ(propose, "0513");
    if (existait) sys::replaceFile("C:\\TAVIK_32\\INI\\TAVIK.ini", avant);
    else sys::deleteFile("C:\\TAVIK_32\\INI\\TAVIK.ini");
}

// The same numbering seen from the page: it happens when the focus leaves the number field, and
// the result is then looked up among the stored affairs.
TEST_F(Affaire, NumberFieldLeftShowsTheProposalOrThatItExists)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    // 05123-99 makes "05123-+" propose 05123-100, which is stored as well. That case shows that a
    // proposal is checked for existence just like a number typed in full.
    shell("INSERT INTO GAFFAIRES (REF_ARC) VALUES ('05123-99'),('05123-100'),('050127');");
    struct Cas {
        const char* tape;
        const char* attendu;
        bool existe;
    };
    for (const Cas& c : {Cas{"05+", "050128", false}, Cas{"05123-+", "05123-100", true},
                         Cas{"AF-1234", "AF-1234", true}}) {
        // "$NEW$" puts the page in creation mode (m_Mode 1), where the number field can be edited.
        d->UpdateDialog("$NEW$");
        CDialAffaire& p = d->m_DialAffaire;
        EXPECT_EQ(p.m_Mode, 1);
        EXPECT_TRUE(ui::Window(p.item(IDC_AFF_NUMERO)).isEnabled());
        ui::Driver pilote;
        // Typing an empty text in the title changes nothing there; it only moves the focus, and
        // that is what triggers the check of the number.
        pilote.type(IDC_AFF_NUMERO, c.tape).type(IDC_AFF_TITRE, "");
        // An answer is queued only when a box is expected, as the first case must go through
        // without one.
        if (c.existe) pilote.answer(ui::IDOK);
        joue(d, pilote);
        EXPECT_EQ(p.itemText(IDC_AFF_NUMERO), c.attendu);
        EXPECT_EQ(boites(pilote), c.existe ? std::vector<std::string>{"Cette Affaire EXISTE DEJA\nEn prendre une AUTRE"}
                                           : std::vector<std::string>{})
            << c.tape;
        if (c.existe) {
            // After the message the focus is back in the number field, so the user can type
            // another number straight away.
            EXPECT_TRUE(p.item(IDC_AFF_NUMERO) == sys::getFocus());
        }
    }
}

// ------------------------------------------------------------- duplicate

TEST_F(Affaire, DuplicateCopiesThePartiesUnderTheNewNumber)
{
    // Budget, archive place and closing date are filled in the source so that finding them empty
    // in the copy means something. The added party gives the source affair two of them.
    shell("UPDATE GAFFAIRES SET BudjetPrev=1500, LieuArchi='Cave', DAT_CLOTUR=45000 WHERE REF_ARC='AF-1234' COLLATE BINARY;"
          "INSERT INTO GINTERVENANTS (REF_ARC, NOM, NOM2, GAdrNo) VALUES ('AF-1234', 'Durand', 'Paul', 7);");
    // The party numbers present before the copy, kept to prove later that the copy took new ones.
    const std::string avant = shell("SELECT GI_INDEX FROM GINTERVENANTS ORDER BY GI_INDEX;");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1234");
    EXPECT_EQ(p.itemText(IDC_AFF_BUDGET), "1500");
    {
        ui::Driver pilote;
        // Saving straight after duplicating must be refused, because the number field still holds
        // the provisional "AF-1234?".
        pilote.click(IDC_AFF_DUPLIQUE).click(IDC_AFF_VALIDER).answer(ui::IDOK);
        joue(d, pilote);
        EXPECT_EQ(boites(pilote), std::vector<std::string>{"No D'affaire incompatible avec la Base de données!!!"});
    }
    EXPECT_EQ(p.m_Mode, 1);
    // The source is remembered while the copy is being edited, because the parties are not on this
    // page and are copied from that affair when the new one is saved.
    EXPECT_EQ(p.m_SourceCopie, "AF-1234");
    EXPECT_EQ(p.itemText(IDC_AFF_NUMERO), "AF-1234?");
    // What belongs to the life of the old affair (budget, closing date, archive place) starts
    // empty in the copy, while descriptive fields such as the title are carried over.
    EXPECT_EQ(p.itemText(IDC_AFF_BUDGET), "");
    EXPECT_EQ(p.itemText(IDC_AFF_CLOTURE), "");
    EXPECT_EQ(p.itemText(IDC_AFF_LIEU), "");
    EXPECT_EQ(p.itemText(IDC_AFF_TITRE), "Lotissement des Prés");
    {
        ui::Driver pilote;
        // The user empties the number field, then types.
        pilote.call([&] { p.setItemText(IDC_AFF_NUMERO, ""); }).type(IDC_AFF_NUMERO, "AF-2000");
        // A budget has to be typed here: the duplicate emptied it, and a save without one is
        // refused.
        pilote.type(IDC_AFF_BUDGET, "800").click(IDC_AFF_VALIDER);
        joue(d, pilote);
        EXPECT_EQ(boites(pilote), std::vector<std::string>{});
    }
    // The shell prints UTF-8, so the expected title with its accent is converted before the
    // comparison. The last column shows that the closing date was not copied.
    EXPECT_EQ(shell("SELECT ATITRE, TCOM_INSEE, BudjetPrev, DAT_CLOTUR IS NULL FROM GAFFAIRES WHERE REF_ARC='AF-2000' COLLATE BINARY;"),
              sys::toUtf8("Lotissement des Prés|45234|800|1"));
    // The parties are compared column by column without GI_INDEX, which has to differ between the
    // two affairs.
    EXPECT_EQ(shell("SELECT NOM, NOM2, GAdrNo, GPersNo, TYP_CLIDON FROM GINTERVENANTS WHERE REF_ARC='AF-2000' COLLATE BINARY ORDER BY NOM COLLATE BINARY;"),
              shell("SELECT NOM, NOM2, GAdrNo, GPersNo, TYP_CLIDON FROM GINTERVENANTS WHERE REF_ARC='AF-1234' COLLATE BINARY ORDER BY NOM COLLATE BINARY;"));
    // Needed beside the comparison above, which would also hold if both affairs had no party at
    // all.
    EXPECT_EQ(shell("SELECT count(*) FROM GINTERVENANTS WHERE REF_ARC='AF-2000' COLLATE BINARY;"), "2");
    // Fresh numbers: none of them was there before, and none twice.
    EXPECT_EQ(shell("SELECT count(*) FROM GINTERVENANTS WHERE REF_ARC='AF-2000' COLLATE BINARY AND GI_INDEX IN (" +
                    [&] {
                        // The shell gives one number per line; with commas in place of the line
                        // ends, "1", "2", "3" becomes "1,2,3", ready for the IN list.
                        std::string l = avant;
                        for (char& c : l)
                            if (c == '\n') c = ',';
                        return l;
                    }() + ");"),
              "0");
    EXPECT_EQ(shell("SELECT count(DISTINCT GI_INDEX) FROM GINTERVENANTS;"), shell("SELECT count(*) FROM GINTERVENANTS;"));
    // The source is forgotten once the copy is written, and the page is back in the mode of an
    // existing affair.
    EXPECT_EQ(p.m_SourceCopie, "");
    EXPECT_EQ(p.m_Mode, 2);  // the window shows the new affair
    EXPECT_EQ(p.m_NoCourant, "AF-2000");
}

// ------------------------------------------------------------- saving

TEST_F(Affaire, SaveChecksTitleInseeAndBudget)
{
    // Gives the stored affair a budget, so that the last check of this test can show that no
    // refused save changed it.
    shell("UPDATE GAFFAIRES SET BudjetPrev=100 WHERE REF_ARC='AF-1235' COLLATE BINARY;");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    const std::string refus =
        "Vous devez saisir un TITRE correct (10 car minimum)\nEt un No de commune Principale (5car[;5car;...]) : 00000 "
        "si Plusieurs 00001 si indéterminée\nRAPEL:Les cases Jaunes sont obligatoires";
    const std::string inconnue = "Vous devez saisir un No INSEE de commune figurant dans votre liste";
    struct Cas {
        const char* titre;
        const char* insee;
        const char* budget;
        std::vector<std::string> messages;  // none: accepted
    };
    // "Bornage 10" has exactly the ten characters required and "Bornage 9" has nine. A budget made
    // of blanks counts as missing, while "beaucoup" is present but cannot be written as a number,
    // which gives a different message.
    const Cas cas[] = {
        {"Bornage 10", "45232", "100", {}},
        {"Bornage 9", "45232", "100", {refus}},
        {"Bornage 10", "4523", "100", {inconnue, refus}},  // the field left first, then the save
        {"Bornage 10", "45232", "  ", {"Vous devez saisir un Budjet Prévisionel"}},
        {"Bornage 10", "45232", "beaucoup", {"Probleme de valeur sur le Champ :'BudjetPrev'"}},
    };
    for (const Cas& c : cas) {
        d->UpdateDialog("AF-1235");
        ui::Driver pilote;  // each box takes its default button
        // The order of typing matters: moving from the INSEE field to the budget is what checks
        // the commune code, so its message comes before the one from the save.
        pilote.type(IDC_AFF_TITRE, c.titre).type(IDC_AFF_INSEE, c.insee).type(IDC_AFF_BUDGET, c.budget);
        // An unknown INSEE code opens the commune chooser: cancelled.
        if (c.messages.size() > 1 && c.messages[0] == inconnue) pilote.click(ui::IDCANCEL);
        pilote.click(IDC_AFF_VALIDER);
        joue(d, pilote);
        EXPECT_EQ(boites(pilote), c.messages) << c.titre << "|" << c.insee << "|" << c.budget;
        // A refused save keeps the edits: leaving still asks.
        if (!c.messages.empty() && c.messages.back() != "Probleme de valeur sur le Champ :'BudjetPrev'") {
            ui::Driver quitte;
            // The question is asked from inside the script, so that the driver can answer the box
            // it opens. No gives 0, meaning the page must be kept.
            quitte.call([&] { EXPECT_EQ(d->m_DialAffaire.ModifEnCoursOk(), 0); }).answer(ui::IDNO);
            joue(d, quitte);
            EXPECT_EQ(boites(quitte), std::vector<std::string>{"Ignorer les modifications du AFFAIRE en cours "});
        }
        if (c.budget[0] == ' ') {
            // The refusal for a missing budget also brings the user back to the field to fill in.
            EXPECT_EQ(sys::getFocus(), d->m_DialAffaire.item(IDC_AFF_BUDGET));
        }
        if (c.messages.empty()) {
            EXPECT_EQ(shell("SELECT ATITRE, TCOM_INSEE FROM GAFFAIRES WHERE REF_ARC='AF-1235' COLLATE BINARY;"),
                      "Bornage 10|45232");
        }
    }
    // None of the refused budgets, blank or not a number, reached the row.
    EXPECT_EQ(shell("SELECT BudjetPrev FROM GAFFAIRES WHERE REF_ARC='AF-1235' COLLATE BINARY;"), "100");
}

TEST_F(Affaire, SaveWithoutChangeWritesNothingAndAnEmptyOpeningDateIsSet)
{
    // The half day in 40000.5 would be lost or replaced if the row were stamped again, so finding
    // it unchanged proves that nothing was written. Day 40000 is the 06/07/2009 shown by the page.
    shell("UPDATE GAFFAIRES SET BudjetPrev=100, DAT_DERMOU=40000.5, DAT_OUVERT=40000 WHERE REF_ARC='AF-1236' "
          "COLLATE BINARY;");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1236");
    EXPECT_EQ(p.itemText(IDC_AFF_OUVERT), "06/07/2009");
    EXPECT_FALSE(ui::Window(p.item(IDC_AFF_VALIDER)).isEnabled());
    // Called directly because the button is disabled on an unchanged page. Having nothing to write
    // still counts as success and returns 1.
    EXPECT_EQ(p.UpdateDatabase(), 1);
    EXPECT_EQ(shell("SELECT DAT_DERMOU, DAT_OUVERT FROM GAFFAIRES WHERE REF_ARC='AF-1236' COLLATE BINARY;"),
              "40000.5|40000");
    EXPECT_EQ(p.m_NoCourant, "AF-1236");  // shown again
    // No opening date stored: the save stamps it, with nothing else typed.
    shell("UPDATE GAFFAIRES SET DAT_OUVERT=NULL WHERE REF_ARC='AF-1236' COLLATE BINARY;");
    d->UpdateDialog("AF-1236");
    EXPECT_EQ(p.itemText(IDC_AFF_OUVERT), "");
    {
        ui::Driver pilote;
        pilote.click(IDC_AFF_VALIDER);
        joue(d, pilote);
        EXPECT_TRUE(pilote.boxes().empty());
    }
    // Today's day number (days from 30/12/1899) on both.
    EXPECT_EQ(shell("SELECT CAST(DAT_OUVERT AS INTEGER) = CAST(julianday('now','localtime') - 2415018.5 AS "
                    "INTEGER), CAST(DAT_DERMOU AS INTEGER) = CAST(DAT_OUVERT AS INTEGER) FROM GAFFAIRES WHERE "
                    "REF_ARC='AF-1236' COLLATE BINARY;"),
              "1|1");
    EXPECT_FALSE(p.itemText(IDC_AFF_OUVERT).empty());
}

TEST_F(Affaire, ChangeFlagFollowsTheDatesAndTheEdits)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    struct Cas {
        const char* dermou;
        const char* aurige;
        unsigned attendu;
    };
    // The flag is 1 when the last change is later than DAT_AURIGE, and a missing date counts as
    // zero: 45000 against NULL gives 1, NULL against 45000 gives 0. The negative days check that
    // the order still holds below zero: -5 is later than -10.
    for (const Cas& c : {Cas{"45000", "NULL", 1}, Cas{"NULL", "45000", 0}, Cas{"45001", "45000", 1},
                         Cas{"44999", "45000", 0}, Cas{"-5", "-10", 1}, Cas{"-10", "-5", 0}}) {
        shell(std::string("UPDATE GAFFAIRES SET DAT_DERMOU=") + c.dermou + ", DAT_AURIGE=" + c.aurige +
              " WHERE REF_ARC='AF-1237' COLLATE BINARY;");
        // Passing through another affair makes the next call a real change of affair, so the dates
        // just written are read.
        d->UpdateDialog("AF-1235");
        d->UpdateDialog("AF-1237");
        EXPECT_EQ(d->m_ModifAffaire, c.attendu) << c.dermou << " " << c.aurige;
    }
    d->UpdateDialog("$NEW$");  // nothing read: both dates zero
    EXPECT_EQ(d->m_ModifAffaire, 0u);
    // The last case left -10 and -5 in the row, so the flag starts at 0 and the 1 found below can
    // only come from the typing.
    d->UpdateDialog("AF-1237");
    EXPECT_EQ(d->m_ModifAffaire, 0u);
    ui::Driver pilote;
    pilote.type(IDC_AFF_NOTE, "x");
    joue(d, pilote);
    EXPECT_EQ(d->m_ModifAffaire, 1u);
    EXPECT_TRUE(ui::Window(d->m_DialAffaire.item(IDC_AFF_VALIDER)).isEnabled());
    // Leaving asks; No keeps the page.
    ui::Driver non;
    // 0 tells the caller to stay on the page, 1 that it may be left. The edits are still there
    // after No, which is why the same question can be put again below.
    non.call([&] { EXPECT_EQ(d->m_DialAffaire.ModifEnCoursOk(), 0); }).answer(ui::IDNO);
    joue(d, non);
    EXPECT_EQ(boites(non), std::vector<std::string>{"Ignorer les modifications du AFFAIRE en cours "});
    ui::Driver oui;
    oui.call([&] { EXPECT_EQ(d->m_DialAffaire.ModifEnCoursOk(), 1); }).answer(ui::IDYES);
    joue(d, oui);
    // Yes leaves the page in state 1, and the next call then returns 1 without opening a box.
    EXPECT_EQ(d->m_DialAffaire.m_EtatEdition, 1);
    EXPECT_EQ(d->m_DialAffaire.ModifEnCoursOk(), 1);  // no second question
}

// ------------------------------------------------------------- operation codes

TEST_F(Affaire, OperationCodesReplacedOrAppendedWithShift)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1237");
    // Starts from no code at all, so the first choice with Shift shows that no separator is put
    // before the first code.
    p.m_Pseudo[0].clear();
    struct Cas {
        unsigned touches;
        int commande;
        const char* codes;
    };
    // The cases build on one another: Shift appends after a ';' and a plain click replaces the
    // whole list. So A1, then A1;B1, then A2 alone, then A2;00, where command 1 stores "00" for
    // the first entry. Command 0 is a menu closed without a choice and changes nothing.
    for (const Cas& c : {Cas{ui::kShift, 3, "A1"}, Cas{ui::kShift, 6, "A1;B1"}, Cas{0, 4, "A2"},
                         Cas{ui::kShift, 1, "A2;00"}, Cas{0, 0, "A2;00"}}) {
        ui::Driver pilote;
        pilote.click(IDC_AFF_BOPCODES, c.touches).menu(c.commande);
        joue(d, pilote);
        EXPECT_EQ(p.m_Pseudo[0], c.codes) << c.commande;
    }
    // The field shows one wording per line. "00" is no key of the table, so it takes the first
    // entry's wording, "05: Plan".
    EXPECT_EQ(p.itemText(IDC_AFF_OPCODES), "A2: Bornage judiciaire\r\n05: Plan\r\n");
    {
        // Nothing chosen on a page without changes: still nothing to save.
        d->UpdateDialog("AF-1236");
        ui::Driver pilote;
        pilote.click(IDC_AFF_BOPCODES, ui::kShift).menu(0);
        joue(d, pilote);
        EXPECT_FALSE(ui::Window(p.item(IDC_AFF_VALIDER)).isEnabled());
        d->UpdateDialog("AF-1237");
        // The codes are changed without passing through the page's controls. Closing the menu
        // without a choice is then enough for the difference to be noticed, whereas the same
        // gesture on the unchanged AF-1236 left nothing to save.
        p.m_Pseudo[0] = "A2;00";
        ui::Driver encore;
        encore.click(IDC_AFF_BOPCODES).menu(0);
        joue(d, encore);
    }
    EXPECT_TRUE(ui::Window(p.item(IDC_AFF_VALIDER)).isEnabled());
    EXPECT_TRUE(ui::Window(p.item(IDC_AFF_GEOF)).isEnabled());  // codes from "A" and a change
    // The row needs a budget, or the save further down would be refused.
    shell("UPDATE GAFFAIRES SET BudjetPrev=5 WHERE REF_ARC='AF-1237' COLLATE BINARY;");
    d->UpdateDialog("AF-1237");
    p.m_Pseudo[0] = "A2;00";
    EXPECT_EQ(p.UpdateDatabase(), 1);
    // The column receives the codes themselves, separated by ';', not the wordings shown in the
    // field.
    EXPECT_EQ(shell("SELECT GOpCode FROM GAFFAIRES WHERE REF_ARC='AF-1237' COLLATE BINARY;"), "A2;00");
}

// ------------------------------------------------------------- commune

TEST_F(Affaire, InseeFieldLeftTowardsTheChooserShowsNoMessage)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1237");
    EXPECT_EQ(p.itemText(IDC_AFF_COMMUNE), "Blois : Loir-et-Cher");
    {
        ui::Driver pilote;
        // The focus goes from a wrong code to the button that opens the chooser. A message here
        // would stop the user on the way to correcting the code.
        pilote.type(IDC_AFF_INSEE, "99999").click(IDC_AFF_BCOMMUNE);
        joue(d, pilote);
        EXPECT_TRUE(pilote.boxes().empty());
    }
    EXPECT_EQ(p.itemText(IDC_AFF_INSEE), "99999");  // the chooser answered Cancel
    {
        ui::Driver pilote;
        // The same wrong code, but left towards an ordinary field: this time it is reported.
        pilote.type(IDC_AFF_INSEE, "99999").type(IDC_AFF_NOTE, "").answer(ui::IDOK);
        joue(d, pilote);
        EXPECT_EQ(boites(pilote),
                  std::vector<std::string>{"Vous devez saisir un No INSEE de commune figurant dans votre liste"});
    }
    {
        ui::Driver pilote;
        pilote.type(IDC_AFF_INSEE, "45232").type(IDC_AFF_NOTE, "");
        joue(d, pilote);
        EXPECT_TRUE(pilote.boxes().empty());
    }
    EXPECT_EQ(p.itemText(IDC_AFF_COMMUNE), "Olivet : Loiret");
    // A known code updates the wording on the page and also the current commune held by the
    // window.
    EXPECT_EQ(d->m_CommuneCourante, "45232");
}

// ------------------------------------------------------------- read-only

TEST_F(Affaire, ReadOnlyConnectionNeverMarksTheAffairChanged)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    ASSERT_TRUE(g_pConnGesUlme);
    // ADO accepts a new Mode only while the connection is closed, hence the close and reopen
    // around the change.
    g_pConnGesUlme->close();
    g_pConnGesUlme->setMode(db::adModeRead);
    g_pConnGesUlme->open();
    d->UpdateDialog("AF-1237");
    EXPECT_FALSE(ui::Window(p.item(IDC_AFF_NOUVELLE)).isEnabled());
    EXPECT_FALSE(ui::Window(p.item(IDC_AFF_DUPLIQUE)).isEnabled());
    // The flag also depends on the stored dates, so the test compares it with its value before the
    // typing rather than with 0.
    const unsigned avant = d->m_ModifAffaire;
    ui::Driver pilote;
    pilote.type(IDC_AFF_TITRE, "Autre titre long");
    joue(d, pilote);
    EXPECT_FALSE(ui::Window(p.item(IDC_AFF_VALIDER)).isEnabled());
    EXPECT_EQ(d->m_ModifAffaire, avant);
    // Since the typing was not taken as a change, the page may be left without a question.
    EXPECT_EQ(p.ModifEnCoursOk(), 1);
    EXPECT_TRUE(pilote.boxes().empty());
    // Without any connection the page may not be left.
    _ConnectionPtr garde = g_pConnGesUlme;
    // garde holds its own reference, so the connection survives while the global pointer is empty
    // and can be put back before TearDown.
    g_pConnGesUlme.reset();
    EXPECT_EQ(p.ModifEnCoursOk(), 0);
    g_pConnGesUlme = garde;
}

// ------------------------------------------------------------- colours

TEST_F(Affaire, RequiredFieldsAreYellowAndWordingsBlue)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1237");
    const std::string image = ui::dump(p.hwnd());
    for (int id : {IDC_AFF_TITRE, IDC_AFF_INSEE, IDC_AFF_BUDGET}) {
        // The page's own children (the combos' inner edits are numbered 1001 too).
        const std::string cle = "\n  edit #" + std::to_string(id) + " ";
        // The key begins with the line break and the indent of a direct child, so the search stops
        // at the start of the right line; l + 1 then skips the break when the line is cut out.
        const std::size_t l = image.find(cle);
        ASSERT_NE(l, std::string::npos) << id;
        const std::string ligne = image.substr(l + 1, image.find('\n', l + 1) - l - 1);
        EXPECT_NE(ligne.find("couleurs #000000 sur #ffff80"), std::string::npos) << ligne;
    }
    const std::size_t l = image.find("\n  Static #1118 ");
    ASSERT_NE(l, std::string::npos);
    // Only the text colour is checked for the wording; its background is left open.
    EXPECT_NE(image.substr(l + 1, image.find('\n', l + 1) - l - 1).find("couleurs #0000ff sur"), std::string::npos);
    // The counterpart: an ordinary edit field has no colours of its own in the dump.
    const std::size_t n = image.find("\n  edit #1054 ");
    ASSERT_NE(n, std::string::npos);
    EXPECT_EQ(image.substr(n + 1, image.find('\n', n + 1) - n - 1).find("couleurs"), std::string::npos);
    // The painting: the title's fill and the commune's text.
    const ui::Canvas c = ui::snapshot(p.hwnd());
    // The dump gives the colours set on the controls; the recorded drawing shows that they are
    // really used. The values are the same: #ffff80 is rgb(255, 255, 128).
    bool jaune = false, bleu = false;
    for (const auto& op : c.ops()) {
        if (op.kind == ui::Canvas::Kind::Fill && op.color == ui::rgb(255, 255, 128)) jaune = true;
        if (op.kind == ui::Canvas::Kind::Text && op.color == ui::rgb(0, 0, 255) && op.text.find("Blois") == 0) bleu = true;
    }
    EXPECT_TRUE(jaune);
    EXPECT_TRUE(bleu);
}

// ------------------------------------------------------------- new, delete

TEST_F(Affaire, NewAffairIsNumberedAndWritten)
{
    // One stored number with the prefix, so that "05+" below has to become 050128.
    shell("INSERT INTO GAFFAIRES (REF_ARC) VALUES ('050127');");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1237");
    ui::Driver pilote;
    pilote.click(IDC_AFF_NOUVELLE);
    // Checked from inside the script, between the click and the typing, because the empty creation
    // page no longer exists once the script has ended.
    pilote.call([&] {
        EXPECT_EQ(p.m_Mode, 1);
        EXPECT_EQ(p.itemText(IDC_AFF_NUMERO), "");
        EXPECT_EQ(p.itemText(IDC_AFF_OUVERT).size(), 10u);  // today
        EXPECT_EQ(p.itemText(IDC_AFF_TITRE), "");
    });
    // The title comes after the number on purpose: leaving the number field turns "05+" into
    // 050128 before anything is saved.
    pilote.type(IDC_AFF_NUMERO, "05+").type(IDC_AFF_TITRE, "Bornage du Moulin").type(IDC_AFF_INSEE, "45234");
    pilote.type(IDC_AFF_BUDGET, "2500").click(IDC_AFF_VALIDER);
    joue(d, pilote);
    EXPECT_TRUE(pilote.boxes().empty());
    EXPECT_EQ(shell("SELECT ATITRE, TCOM_INSEE, BudjetPrev, CAST(DAT_OUVERT AS INTEGER) = CAST(julianday('now',"
                    "'localtime') - 2415018.5 AS INTEGER), DAT_DERMOU IS NOT NULL FROM GAFFAIRES WHERE "
                    "REF_ARC='050128' COLLATE BINARY;"),
              "Bornage du Moulin|45234|2500|1|1");
    EXPECT_EQ(p.m_NoCourant, "050128");
    EXPECT_EQ(p.m_Mode, 2);
    // The new row has a modification date and no DAT_AURIGE, so it counts as changed. Only the
    // lowest bit of the flag is tested.
    EXPECT_EQ(d->m_ModifAffaire & 1, 1u);
}

TEST_F(Affaire, DeleteAsksAndTheNextRowBecomesCurrent)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    {
        // The affair is chosen through the list and not with UpdateDialog, because the test is
        // about which row becomes current after the deletion.
        ui::Driver choix;  // the service, then its second affair
        choix.clickCell(IDC_LISTE_AFFAIRES, 0, 1).clickCell(IDC_LISTE_AFFAIRES, 1, 1);
        choix.run(d->hwnd());
    }
    ASSERT_EQ(d->m_ListAffaires.itemCount(), 4);
    ASSERT_EQ(d->m_Affaire, "AF-1235");
    ASSERT_EQ(d->m_DialAffaire.m_NoCourant, "AF-1235");
    CDialAffaire& p = d->m_DialAffaire;
    {
        ui::Driver non;
        non.click(IDC_AFF_SUPPRIMER).answer(ui::IDNO);
        joue(d, non);
        EXPECT_EQ(boites(non), std::vector<std::string>{"Voulez vous EFFACER l'affaire : 'AF-1235'"});
        // The second button, No, is the default one, so pressing Enter by reflex does not delete
        // the affair.
        EXPECT_EQ(non.boxes()[0].type & sys::MB_DEFBUTTON2, sys::MB_DEFBUTTON2);
    }
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES WHERE REF_ARC='AF-1235' COLLATE BINARY;"), "1");
    ui::Driver oui;
    oui.click(IDC_AFF_SUPPRIMER).answer(ui::IDYES);
    joue(d, oui);
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES WHERE REF_ARC='AF-1235' COLLATE BINARY;"), "0");
    EXPECT_EQ(d->m_ListAffaires.itemCount(), 3);
    // The index stays at 1 while the rows below move up, so the place of AF-1235 is taken by
    // AF-1236, which the page then loads.
    EXPECT_EQ(d->m_ListAffaires.m_nCurItem, 1);
    EXPECT_EQ(d->m_Affaire, "AF-1236");
    EXPECT_EQ(p.m_NoCourant, "AF-1236");
    // While creating, the page only empties.
    d->UpdateDialog("$NEW$");
    ui::Driver nouveau;
    nouveau.click(IDC_AFF_SUPPRIMER);
    joue(d, nouveau);
    EXPECT_TRUE(nouveau.boxes().empty());
    EXPECT_EQ(p.m_NoCourant, "");
}

// ------------------------------------------------------------- help, CAD links, portal

namespace {

// CAD host that only notes what it is asked. Building a CAcadFunctions makes it the current host,
// as the drawing tests check through vfVar, so the link buttons have a host just while such an
// object lives.
struct AcadNote : CAcadFunctions {
    std::vector<std::string> appels;
    int GAcadLinkEntity(const char* key) override
    {
        appels.push_back(std::string("lien ") + key);
        return 1;
    }
    int GAcadUnLinkEntity() override
    {
        appels.push_back("delien");
        return 1;
    }
    int GAcadLinkInfo() override
    {
        appels.push_back("info");
        return 1;
    }
};

}  // namespace

TEST_F(Affaire, HoverHelpAndTheCadLinks)
{
    // The help on the archive place is the description stored for it, so the affair and the table
    // of places need the same key, 'Cave'.
    shell("UPDATE GAFFAIRES SET LieuArchi='Cave' WHERE REF_ARC='AF-1237' COLLATE BINARY;"
          "INSERT INTO LieuArchive VALUES ('Cave', 'Sous-sol du cabinet');");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1237");
    struct Cas {
        int id;
        std::string titre;
    };
    // The help text appears as the window's title. Some texts are fixed, others are put together
    // at that moment: the archive place from its table, the deletion with the current number, and
    // the path of the base for the modification date.
    const Cas cas[] = {
        {IDC_AFF_BOPCODES, "Sélection des Codes Opérations/Famille (SHIFT si AJOUT)"},
        {IDC_AFF_ACTIVITE, "Permet de gérer l'envoi à AURIGE"},
        {IDC_AFF_LIEU, "Sous-sol du cabinet"},
        {IDC_AFF_SUPPRIMER, "SUPRESSION de CETTE AFFAIRE :AF-1237"},
        {IDC_AFF_BUDGET, "Budjet Prévisionel du Dossier (du Devis)"},
        {IDC_AFF_NOTE, "Mettez ici toute note Personnelle ; permettant de retrouver l'affaire ultérieurement. Ex: "
                       "PVL_EnCours"},
        {IDC_AFF_DERMOU, "DATABASE GESULME:'C:\\GES\\datas.mdb'"},
    };
    for (const Cas& c : cas) {
        ui::Driver pilote;
        pilote.hover(c.id);
        joue(d, pilote);
        EXPECT_EQ(d->text(), c.titre) << c.id;
    }
    // The inner edit of a combo speaks for the combo.
    const ui::Hwnd interieur = sys::getDlgItem(p.item(IDC_AFF_DCMDE), 1001);
    ASSERT_NE(interieur, 0u);
    // The message is sent by hand because the inner edits of the combos share the number 1001 and
    // cannot be told apart by it on the page.
    sys::sendMessage(interieur, ui::WM_SETCURSOR, interieur, 0);
    EXPECT_EQ(d->text(), "DATABASE GESULME:'C:\\GES\\datas.mdb'");
    sys::sendMessage(sys::getDlgItem(p.item(IDC_AFF_CLOTURE), 1001), ui::WM_SETCURSOR,
                     sys::getDlgItem(p.item(IDC_AFF_CLOTURE), 1001), 0);
    EXPECT_EQ(d->text(), "Permet d'assurer le suivi du lieu où se trouvent ce dossier");
    // Outside the CAD host the links do nothing; inside, each asks its call.
    {
        // Clicked before any host object exists: the script just has to end normally.
        ui::Driver pilote;
        pilote.click(IDC_AFF_LIEN);
        joue(d, pilote);
    }
    // From here on a host exists. The list compared at the end holds only the three clicks made
    // after this point.
    AcadNote acad;
    ui::Driver pilote;
    pilote.click(IDC_AFF_LIEN).click(IDC_AFF_DELIEN).click(IDC_AFF_INFOLIEN);
    joue(d, pilote);
    EXPECT_EQ(acad.appels, (std::vector<std::string>{"lien AF-1237", "delien", "info"}));
}

TEST_F(Affaire, PortalCallKeepsTheNumberOneArgumentAndAMissingPortalIsReported)
{
    struct Cas {
        const char* numero;
        const char* script;
    };
    // Quotes and backslashes each get a backslash in front, so the whole number stays inside one
    // script string. Backslashes matter as much as quotes: if only the quote were escaped, the
    // input \' would become \\' and the string would end there.
    for (const Cas& c : {Cas{"AF-1234", "searchDossier('AF-1234');"},
                         Cas{"A'); alert(1); ('", "searchDossier('A\\'); alert(1); (\\'');"},
                         Cas{"C:\\x\\'", "searchDossier('C:\\\\x\\\\\\'');"}})
        EXPECT_EQ(CDialAffaire::ScriptRechercheDossier(c.numero), c.script) << c.numero;
    // No portal configured: the reading fails and says so in a box.
    shell("UPDATE GAFFAIRES SET BudjetPrev=5 WHERE REF_ARC='AF-1237' COLLATE BINARY;");
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    d->UpdateDialog("AF-1237");
    ui::Driver pilote;
    pilote.click(IDC_AFF_IEXPLORER);
    joue(d, pilote);
    // Must be a fatal check, since taking the last box of an empty list is undefined.
    ASSERT_FALSE(pilote.boxes().empty());
    // Only the last box is compared, because the failed reading may show others before it.
    EXPECT_EQ(pilote.boxes().back().text, "Affaire 'AF-1237' Non Trouvée en Géofoncier");
}

TEST_F(Affaire, HiddenPageLoadsWhenShownAgain)
{
    CDialGesUlme* d = fenetre();
    ASSERT_NE(d, nullptr);
    CDialAffaire& p = d->m_DialAffaire;
    d->UpdateDialog("AF-1235");
    {
        ui::Driver pilote;
        // The second tab hides the affair page, which is the condition for putting off the
        // loading.
        pilote.select(IDC_TAB_GESULME, 1);
        pilote.run(d->hwnd());
    }
    ASSERT_FALSE(p.isVisible());
    d->UpdateDialog("AF-1237");
    // -1 marks a page whose affair has changed while it was hidden. The controls keep the old
    // affair until the page is shown.
    EXPECT_EQ(p.m_EtatEdition, -1);
    EXPECT_EQ(p.itemText(IDC_AFF_TITRE), "Bornage rue Bannier");  // not loaded yet
    {
        ui::Driver pilote;
        // Coming back to the first tab does the pending load, after which the state is 0, that of
        // a page without edits.
        pilote.select(IDC_TAB_GESULME, 0);
        pilote.run(d->hwnd());
    }
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.itemText(IDC_AFF_TITRE), "Division Blois");
    EXPECT_EQ(p.m_EtatEdition, 0);
}
