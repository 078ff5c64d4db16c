// The chantier variable editor on a small chantier file, driven by
// ui::Driver: the empty list, "DER", the name filter, the list entries,
// saving and deleting (the file read back as bytes), and the external
// editor's round trip through a fake editor started as a program.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/chantier/CModifVar.h"
#include "testsupport/child.h"
#include "widgal/widgets/Ressources.h"

#include <unistd.h>

using tavik::test::PlatformIni;
using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

namespace {

// SetUp() writes the file here, and the dialog must show this same path in IDC_MV_CHEMIN.
constexpr const char* kCht = "C:\\CHANTIERS\\VAR\\PARAM.CHT";
// Each line reads section;name;title;values. The $AUTRE line stands among the $DWGDXF ones so that
// a list of one section has something to skip, and AUTRE is also used as a name. NOVAL has neither
// title nor value. DERNIER comes last, which is what "DER" must find.
const std::string kContenu =
    "$VARCHT;TITRE;Chantier des variables\r\n"
    "$DWGDXF;TITRE1;Premier jeu;C:\\A.DWG;C:\\B.DWG\r\n"
    "$DWGDXF;TITRE2;Second jeu;X2\r\n"
    "$AUTRE;TITRE3;Hors section\r\n"
    "$DWGDXF;AUTRE;Troisième;Y\r\n"
    "$DWGDXF;NOVAL\r\n"
    "$DWGDXF;DERNIER;Dernier jeu;Z1;Z2\r\n";

// The callers compare the whole string, so line ends and the order of the lines count as much as
// the text.
std::string lisFichier(const char* chemin)
{
    std::string s;
    sys::readFile(chemin, s);
    return s;
}

// The tests name this same binary as the editor and add --tavik-child=editeur, which runs the
// child defined below.
std::string programmeDeTest()
{
    char exe[4096] = {};
    // readlink() writes no closing zero, so the string is built from the returned length. An error
    // or an empty link gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

// The dialog the driver serves.
CModifVar* dialogue()
{
    // The cast gives null both when no dialog is open and when the open one is of another class.
    // EXPECT_NE records the failure but does not stop, so the caller still receives the null.
    auto* d = dynamic_cast<CModifVar*>(ui::currentModalDialog());
    EXPECT_NE(d, nullptr);
    return d;
}

// The entries of the list once dropped down.
std::vector<std::string> entrees()
{
    // Dropping the list down is what fills it under the current filter, so this comes before the
    // count. It is closed again so that the next step of the driver starts from a closed list.
    CModifVar* d = dialogue();
    if (!d) return {};
    ui::ComboBox liste(d->item(IDC_MV_LISTE));
    liste.showDropDown(true);
    std::vector<std::string> v;
    for (int i = 0; i < liste.count(); ++i) v.push_back(liste.lbText(i));
    liste.showDropDown(false);
    return v;
}

// Each test starts with the chantier file written anew and loaded in m_Cht, so what one test saves
// or deletes cannot reach the next.
class Variables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\CHANTIERS\\VAR"));
        // The file must be in place before Set(), which loads it, and m_Avant is read only after
        // that.
        ASSERT_TRUE(sys::replaceFile(kCht, kContenu));
        ASSERT_TRUE(m_Cht.Set(kCht, 0));
        m_Avant = lisFichier(kCht);  // as loading the chantier left it
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ::unsetenv("VISUAL");  // no editor of the user's
        ::setenv("TEMP", "C:\\Temp Editeur", 1);  // a blank in the path: still one argument
    }
    // The environment belongs to the whole process, so the TEMP of these tests would otherwise
    // reach those that follow.
    void TearDown() override { ::unsetenv("TEMP"); }
    Cchantier m_Cht;
    // Static so that the driver steps written as lambdas without capture can compare the file with
    // it.
    static inline std::string m_Avant;
};

}  // namespace

// The fake editor: what it was given (argument count, the file's host path
// and bytes) into editeur.txt, then the file rewritten with the text of
// editeur_contenu.txt.
TAVIK_CHILD(editeur)
{
    // The count comes first so that a path cut at its blank would show as 2 instead of 1. Each
    // argument then adds its path, a line end and the bytes of the file it names.
    std::string recu = std::to_string(args.size()) + "\n";
    for (const std::string& a : args) recu += a + "\n" + readHostFile(a);
    writeHostFile(rootPath() + "/editeur.txt", recu);
    // The received bytes are already recorded at this point; writing earlier would replace them
    // with the answer. Without an argument there is no file to rewrite.
    if (!args.empty()) writeHostFile(args[0], readHostFile(rootPath() + "/editeur_contenu.txt"));
    return 0;
}

// Both ways of giving nothing back return 0. An empty list opens no dialog, and Cancel leaves the
// caller's three strings as they were, even after an entry was chosen.
TEST_F(Variables, NothingShownForAnEmptyListNorKeptOnCancel)
{
    ui::Driver d;
    CStringArray vide;
    EXPECT_EQ(DialModifVar(&m_Cht, vide, "Titre"), 0);
    EXPECT_TRUE(vide.empty());
    EXPECT_TRUE(d.log().empty());  // no dialog ran

    CStringArray v{"$DWGDXF", "TITRE1", "Premier jeu"};
    // DialModifVar() returns only when its dialog closes, so the steps are queued first and run
    // inside the call further down.
    d.call([] {
         CModifVar* m = dialogue();
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->text(), "Choix/Sauvegarde des Paramètres de traitement DWG/DXF");
         EXPECT_EQ(m->itemText(IDC_MV_CHEMIN), kCht);
         EXPECT_EQ(m->itemText(IDC_MV_TITRECHT), "Chantier des variables");
     })
        .select(IDC_MV_LISTE, 0)
        .close(ui::IDCANCEL);
    // The last argument becomes the window's caption, which the first step compares.
    EXPECT_EQ(DialModifVar(&m_Cht, v, "Choix/Sauvegarde des Paramètres de traitement DWG/DXF"), 0);
    EXPECT_EQ(v, (CStringArray{"$DWGDXF", "TITRE1", "Premier jeu"}));
}

// A name that is "DER", empty or absent, with no title beside it, stands for the last variable of
// the section. With a title, "DER" is an ordinary name that the caller is defining.
TEST_F(Variables, DerOrNoNameOpensOnTheLastVariableOfTheSection)
{
    struct Cas {
        CStringArray donnee;
        // Serves twice: for the fields shown while the dialog is open, and for the list and the
        // count given back on OK.
        CStringArray rendue;
    } const cas[] = {
        {{"$DWGDXF", "DER", ""}, {"$DWGDXF", "DERNIER", "Dernier jeu", "Z1", "Z2"}},
        {{"$DWGDXF", "DER"}, {"$DWGDXF", "DERNIER", "Dernier jeu", "Z1", "Z2"}},
        {{"$DWGDXF", ""}, {"$DWGDXF", "DERNIER", "Dernier jeu", "Z1", "Z2"}},
        {{"$DWGDXF", "DER", "Mes réglages"}, {"$DWGDXF", "DER", "Mes réglages"}},  // a title: kept as given
        {{"$DWGDXF"}, {"$DWGDXF", "DERNIER", "Dernier jeu", "Z1", "Z2"}},
    };
    for (const Cas& c : cas) {
        // The label is name|title with "-" for what is absent: {"$DWGDXF", "DER"} gives "DER|-"
        // and {"$DWGDXF"} gives "-".
        SCOPED_TRACE(c.donnee.size() > 1 ? c.donnee[1] + "|" + (c.donnee.size() > 2 ? c.donnee[2] : "-") : "-");
        CStringArray v = c.donnee;
        ui::Driver d;
        d.call([&] {
             CModifVar* m = dialogue();
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->itemText(IDC_MV_NOM), c.rendue[1]);
             EXPECT_EQ(m->itemText(IDC_MV_TITRE), c.rendue[2]);
             EXPECT_EQ(m->itemText(IDC_MV_SECTION), "Variable : $DWGDXF");
             // Values start at the fourth string and are shown one to a line, each with its line
             // end. DERNIER has five strings, hence Z1 and Z2; the "DER" that carries a title has
             // three, hence an empty field.
             EXPECT_EQ(m->itemText(IDC_MV_VALEURS), c.rendue.size() > 3 ? "Z1\r\nZ2\r\n" : "");
             EXPECT_EQ(m->itemText(IDC_MV_LISTE), c.rendue[1] + " : " + c.rendue[2]);
         })
            .close(ui::IDOK);
        // On OK the result is the size of the list given back: 5 for DERNIER, 3 for the "DER" kept
        // with its title.
        EXPECT_EQ(DialModifVar(&m_Cht, v, ""), static_cast<int>(c.rendue.size()));
        EXPECT_EQ(v, c.rendue);
    }
}

TEST_F(Variables, TheFilterListsTheMatchingNamesAndAnEntryLoadsItsVariable)
{
    CStringArray v{"$DWGDXF", "TITRE1", "Premier jeu"};
    ui::Driver d;
    d.call([] {
         // With an empty filter the five names of $DWGDXF come in file order and TITRE3 of $AUTRE
         // stays out. The name is padded to 12 characters before the ';': TITRE1 takes six blanks,
         // DERNIER five.
         dialogue()->setItemText(IDC_MV_FILTRE, "");
         EXPECT_EQ(entrees(), (std::vector<std::string>{"TITRE1      ;Premier jeu", "TITRE2      ;Second jeu",
                                                        "AUTRE       ;Troisième", "NOVAL       ;",
                                                        "DERNIER     ;Dernier jeu"}));
     })
        .type(IDC_MV_FILTRE, "tit*")
        .call([] {
            // "tit*" in small letters finds TITRE1 and TITRE2, so case does not count and the star
            // stands for the rest of the name.
            EXPECT_EQ(entrees(), (std::vector<std::string>{"TITRE1      ;Premier jeu", "TITRE2      ;Second jeu"}));
        })
        .select(IDC_MV_LISTE, 1)
        .call([] {
            // Index 1 counts within the filtered list, so it is TITRE2 and its single value that
            // fill the form.
            CModifVar* m = dialogue();
            EXPECT_EQ(m->itemText(IDC_MV_NOM), "TITRE2");
            EXPECT_EQ(m->itemText(IDC_MV_TITRE), "Second jeu");
            EXPECT_EQ(m->itemText(IDC_MV_VALEURS), "X2\r\n");
        })
        .type(IDC_MV_FILTRE, "TITRE1234567890ABCDEF")  // at most 15 characters
        .call([] { EXPECT_EQ(dialogue()->itemText(IDC_MV_FILTRE), "TITRE1234567890"); })
        .close(ui::IDOK);
    // The four strings are section, name, title and X2. The filter typed after the choice does not
    // touch the variable already loaded.
    EXPECT_EQ(DialModifVar(&m_Cht, v, nullptr), 4);
    EXPECT_EQ(v, (CStringArray{"$DWGDXF", "TITRE2", "Second jeu", "X2"}));
}

// An entry loads a variable only if it is long enough and has a ';' beyond its first character;
// otherwise the form keeps TITRE1. What stands before the ';' is the name, and what follows it is
// not used to find the variable.
TEST_F(Variables, ShortListEntriesAreIgnored)
{
    struct Cas {
        const char* entree;
        const char* nom;  // the name shown after it
    } const cas[] = {
        {"AB;CD", "TITRE1"},          // five characters
        {";TITRE2", "TITRE1"},        // no ';' after the first character
        {"TITRE2 sans", "TITRE1"},    // no ';'
        {"TITRE2   ;", "TITRE2"},     // the name without its trailing blanks
        {"AUTRE;quoi qu'il en soit", "AUTRE"},
    };
    CStringArray v{"$DWGDXF", "TITRE1", "Premier jeu"};
    ui::Driver d;
    for (const Cas& c : cas) {
        // All five cases run in one dialog. The steps hold c by reference, which works because cas
        // outlives the modal call at the end.
        d.call([&] {
             CModifVar* m = dialogue();
             // Set again for each case, since an accepted entry replaces the variable and the next
             // ignored one must be seen to leave TITRE1.
             m->m_Var = {"$DWGDXF", "TITRE1", "Premier jeu"};
             m->updateData(false);  // the list: the variable's own entry
             // An entry accepted as it stands, without the drop-down that
             // would fill the list again.
             ui::ComboBox liste(m->item(IDC_MV_LISTE));
             liste.setCurSel(liste.addString(c.entree));
             // Selecting by program sends no notification to the parent, so the message of an
             // accepted choice is sent by hand, with the control number and the notification
             // packed in one parameter.
             m->send(ui::WM_COMMAND, ui::makeWParam(IDC_MV_LISTE, ui::CBN_SELENDOK), static_cast<LPARAM>(liste.hwnd()));
             EXPECT_EQ(m->itemText(IDC_MV_NOM), c.nom) << c.entree;
         });
    }
    d.close(ui::IDCANCEL);
    DialModifVar(&m_Cht, v, nullptr);
}

TEST_F(Variables, ABlankNameIsRefusedLeadingBlanksAreDroppedAndEffaceRemovesTheLine)
{
    CStringArray v{"$DWGDXF", "NOUVEAU", "Nouveau jeu", "L1"};
    ui::Driver d;
    d.type(IDC_MV_NOM, "   ")
        .click(IDC_MV_SAUVE)
        .call([] {
            // The refusal puts the focus back on the name field and writes nothing to the file.
            EXPECT_EQ(sys::getFocus(), dialogue()->item(IDC_MV_NOM));
            EXPECT_EQ(lisFichier(kCht), m_Avant);
        })
        .type(IDC_MV_NOM, "  NOUVEAU")
        .click(IDC_MV_SAUVE)
        .call([] {
            // The status text goes away by itself, which the step after the one-second wait
            // checks. The name field shows the name as it was saved, without its blanks.
            EXPECT_EQ(dialogue()->itemText(IDC_MV_ETAT), "Variable Sauvegardée");
            EXPECT_EQ(dialogue()->itemText(IDC_MV_NOM), "NOUVEAU");
            // A new variable is added as one line at the end, and the bytes before it do not
            // change.
            EXPECT_EQ(lisFichier(kCht), m_Avant + "$DWGDXF;NOUVEAU;Nouveau jeu;L1\r\n");
        })
        .wait(1000)
        .call([] { EXPECT_EQ(dialogue()->itemText(IDC_MV_ETAT), ""); })
        .click(IDC_MV_EFFACE)
        .call([] {
            EXPECT_EQ(dialogue()->itemText(IDC_MV_ETAT), "Variable Effacée");
            EXPECT_EQ(lisFichier(kCht), m_Avant);  // struck out, then compressed away
        })
        .wait(1000)
        .call([] { EXPECT_EQ(dialogue()->itemText(IDC_MV_ETAT), ""); })
        .call([] { dialogue()->setItemText(IDC_MV_TITRE, ""); })
        .close(ui::IDOK);
    // Deleting the line from the file does not empty the form, so OK still gives back four
    // strings. The emptied title comes back as "Titre Inconnu".
    EXPECT_EQ(DialModifVar(&m_Cht, v, nullptr), 4);
    // Only the blank name brings a message; saving and deleting ask nothing.
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Vous devez saisir un NOM de variable correct ");
    EXPECT_EQ(v, (CStringArray{"$DWGDXF", "NOUVEAU", "Titre Inconnu", "L1"}));
}

TEST_F(Variables, TheDefaultChantierButtonComesBackToChtdef)
{
    ASSERT_TRUE(sys::replaceFile("C:\\CHANTIERS\\VAR\\COURANT.CHT", "$VARCHT;TITRE;Chantier courant\r\n"
                                                                   "$DWGDXF;COURANT;Jeu courant\r\n"));
    // chtdef is the global default chantier. It is given another file than m_Cht here, which is
    // the case where the button has somewhere to go back to.
    ASSERT_TRUE(chtdef.Set("C:\\CHANTIERS\\VAR\\COURANT.CHT", 0));
    CStringArray v{"$DWGDXF", "TITRE1", "Premier jeu"};
    ui::Driver d;
    d.call([] {
         CModifVar* m = dialogue();
         EXPECT_TRUE(ui::Window(m->item(IDC_MV_DEFAUT)).isVisible());
         // The caption is spread over three lines and carries the file name without its folder.
         EXPECT_EQ(m->itemText(IDC_MV_DEFAUT), "REVENIR\r\nà\r\nCOURANT.CHT");
     })
        .click(IDC_MV_DEFAUT)
        .call([] {
            CModifVar* m = dialogue();
            // Once the dialog shows the default chantier the button has no more use and is hidden.
            // The path, the title and the list must all have followed.
            EXPECT_FALSE(ui::Window(m->item(IDC_MV_DEFAUT)).isVisible());
            EXPECT_TRUE(sys::equalsNoCase(m->itemText(IDC_MV_CHEMIN), "C:\\CHANTIERS\\VAR\\COURANT.CHT"));
            EXPECT_EQ(m->itemText(IDC_MV_TITRECHT), "Chantier courant");
            EXPECT_EQ(entrees(), std::vector<std::string>{"COURANT     ;Jeu courant"});
        })
        .close(ui::IDCANCEL);
    DialModifVar(&m_Cht, v, nullptr);
    // Being global, it would otherwise keep COURANT.CHT for the tests that follow.
    chtdef = Cchantier();
}

TEST_F(Variables, TheEditorGetsANewFileAsOneArgumentAndItsLinesComeBack)
{
    // The program name editeur.exe leads to this test binary. The quotes keep its path in one
    // piece, and the option after them selects the child.
    PlatformIni ini("[PROGRAMMES]\r\nediteur.exe=\"" + programmeDeTest() + "\" --tavik-child=editeur\r\n");
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "EDITEUR", "editeur.exe"), 0);
    struct Cas {
        CStringArray donnee;
        std::string ecrit;  // what the editor leaves
        // Traces: "Long", "B", "x" after three strings make six; x is dropped, and B stays because
        // the caller's five is reached. The line of 2100 characters comes back cut as 1999 + 101,
        // and both pieces stay although the caller had three strings, since neither is a
        // one-character text.
        CStringArray rendue;
    } const cas[] = {
        // Control characters cut from the ends of the lines, blanks kept,
        // trailing empty lines dropped, then the one-character texts from
        // the end down to the caller's count.
        {{"$DWGDXF", "DERNIER", "Dernier jeu", "Z1", "Z2"},
         "Ligne 1  \t\r\nLigne 2\x1a\r\nB\r\nx\r\n\r\n\r\n",
         {"$DWGDXF", "DERNIER", "Dernier jeu", "Ligne 1  ", "Ligne 2"}},
        {{"$DWGDXF", "DERNIER", "Dernier jeu", "Z1", "Z2"},
         "Long\nB\nx",
         {"$DWGDXF", "DERNIER", "Dernier jeu", "Long", "B"}},
        {{"$DWGDXF", "DERNIER", "Dernier jeu"}, "", {"$DWGDXF", "DERNIER", "Dernier jeu"}},
        {{"$DWGDXF", "DERNIER", "Dernier jeu"},
         std::string(2100, 'a') + "\r\n",
         {"$DWGDXF", "DERNIER", "Dernier jeu", std::string(1999, 'a'), std::string(101, 'a')}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.donnee.size());
        // Written before the dialog runs, because the child reads it as soon as the button starts
        // it.
        writeHostFile(rootPath() + "/editeur_contenu.txt", c.ecrit);
        CStringArray v = c.donnee;
        ui::Driver d;
        d.click(IDC_MV_EDITER).close(ui::IDOK);
        EXPECT_EQ(DialModifVar(&m_Cht, v, nullptr), static_cast<int>(c.rendue.size()));
        EXPECT_EQ(v, c.rendue);
        const std::string recu = readHostFile(rootPath() + "/editeur.txt");
        const std::string dossier = sys::hostPath("C:\\Temp Editeur");
        std::string valeurs;
        // The editor gets the values alone; section, name and title fill places 0 to 2.
        for (std::size_t i = 3; i < c.donnee.size(); ++i) valeurs += c.donnee[i] + "\r\n";
        // The leading 1 is the argument count, which shows that the blank in the TEMP folder did
        // not split the path.
        ASSERT_EQ(recu.rfind("1\n" + dossier + "/~LFICH.", 0), 0u) << recu;
        EXPECT_NE(recu.find(".TXT\n" + valeurs), std::string::npos) << recu;
        // The 5 is the length of ".TXT" and its line end. Equal sizes mean that the file held the
        // values and nothing after them.
        EXPECT_EQ(recu.size(), recu.find(".TXT\n") + 5 + valeurs.size()) << recu;
        EXPECT_TRUE(tavik::test::listHostDir(dossier).empty());  // removed once read back
        EXPECT_TRUE(d.boxes().empty());
    }
}

TEST_F(Variables, TheEditorFallsBackOnNotepadAndWithoutOneNothingChanges)
{
    // No program entry is given for absent.exe in this test, so the dialog has to turn to notepad.
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "EDITEUR", "absent.exe"), 0);
    writeHostFile(rootPath() + "/editeur_contenu.txt", "Par notepad\r\n");
    {
        PlatformIni ini("[PROGRAMMES]\r\nnotepad.exe=\"" + programmeDeTest() + "\" --tavik-child=editeur\r\n");
        CStringArray v{"$DWGDXF", "DERNIER", "Dernier jeu", "Z1"};
        ui::Driver d;
        d.click(IDC_MV_EDITER).close(ui::IDOK);
        EXPECT_EQ(DialModifVar(&m_Cht, v, nullptr), 4);
        EXPECT_EQ(v, (CStringArray{"$DWGDXF", "DERNIER", "Dernier jeu", "Par notepad"}));
    }
    // With an empty command for notepad neither editor can start. One message appears, the
    // variable keeps Z1 and no file stays in the temporary folder.
    PlatformIni ini("[PROGRAMMES]\r\nnotepad.exe=\r\n");
    CStringArray v{"$DWGDXF", "DERNIER", "Dernier jeu", "Z1"};
    ui::Driver d;
    d.click(IDC_MV_EDITER).close(ui::IDOK);
    EXPECT_EQ(DialModifVar(&m_Cht, v, nullptr), 4);
    EXPECT_EQ(v, (CStringArray{"$DWGDXF", "DERNIER", "Dernier jeu", "Z1"}));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Ne trouve pas d'éditeur adapté ");
    EXPECT_TRUE(tavik::test::listHostDir(sys::hostPath("C:\\Temp Editeur")).empty());
}
