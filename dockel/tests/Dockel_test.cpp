// Dockel in the CAD host: through cadconsole with the module loaded (its
// registration, the automation commands, the demand loading after an
// unload), and in the host of the test's process (the recent commands
// recorded from picks in the menu bar, the "SDC" pop-up and the double
// click on a title, answered and timed by a ui::Driver).
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/MenuLoop.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Menu.h"
#include "testsupport/child.h"

namespace {

// Checks the module from outside, by its printed output, registry record, menu dumps and effects
// on system variables and drawing entities. The DockelConsole tests write a script, run it through
// console() and read the text returned or the dumps that DUMPMENU gathers in g_Dumps. The
// DockelHote tests build a host with charge(), pick items with choisit() and read the recent list
// back through sdc(). Both kinds rely on the menu written by ecritMenu(), except where no menu is
// needed, and settings have to be stored before the module is loaded.
const std::string kModule = sys::windowsPath(DOCKEL_MODULE);
constexpr const char* kMenu = "C:\\T\\ACAD.MNS";

// Three pull-downs (one with a sub-menu) and two toolbars, one hidden.
void ecritMenu()
{
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    // The macros leave traces that tell them apart: the _SETVAR items each write their own
    // variable and value, and Ligne adds an entity, so running it twice can be counted. Labels are
    // not repeated, which lets the fixture find an item by label alone. Tests also use positions,
    // such as Arcs at index 2 of Dessin, so reordering items breaks them.
    ASSERT_TRUE(sys::replaceFile(kMenu,
                                 "***MENUGROUP=ACAD\r\n"
                                 "***POP1\r\n**FICHIER\r\n[&Fichier]\r\n"
                                 "[Nouveau]_SETVAR USERI1 1\r\n[Ouvrir]_SETVAR USERI1 2\r\n[--]\r\n"
                                 "[Fermer]_SETVAR USERI1 3\r\n[Enregistrer]_SETVAR USERI1 4\r\n"
                                 "[Imprimer]_SETVAR USERI1 5\r\n"
                                 "***POP2\r\n**DESSIN\r\n[&Dessin]\r\n"
                                 "[Ligne](entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 10.0 10.0 0.0)))\r\n"
                                 "[Cercle]_SETVAR USERI3 9\r\n"
                                 "[->Arcs]\r\n[Arc1]_SETVAR USERI3 1\r\n[<-Arc2]_SETVAR USERI3 2\r\n"
                                 "[Texte]_SETVAR USERI4 1\r\n[Point]_SETVAR USERI4 2\r\n"
                                 "***POP3\r\n**OUTILS\r\n[&Outils]\r\n"
                                 "[Variable]_SETVAR USERI2 7\r\n[Régénérer]_REGEN\r\n[Options]_SETVAR USERI5 1\r\n"
                                 "***TOOLBARS\r\n**TB_DESSIN\r\n[_Toolbar(\"Dessin\", _Top, _Show, 0, 0, 1)]\r\n"
                                 "[_Button(\"Ligne\", \"ICON\", \"ICON\")]_LINE\r\n"
                                 "**TB_MODIF\r\n[_Toolbar(\"Modifier\", _Left, _Hide, 0, 0, 1)]\r\n"
                                 "[_Button(\"Effacer\", \"ICON\", \"ICON\")]_ERASE\r\n"));
}

// Writes to the local store, the one the module's "LR" lookups try first. The value counts only
// for a module loaded afterwards.
void reglage(const char* cle, const char* valeur)
{
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
    sets_ini("TAVIK", "ACAD", "L", cle, valeur);
}

// A dump of the menus each time the script types DUMPMENU.
std::vector<std::string> g_Dumps;
void dumpMenu() { g_Dumps.push_back(sys::fromUtf16(cad::menuDump())); }

// cadconsole on a script with the module loaded; what it printed.
std::string console(const std::string& script, int* status = nullptr, std::vector<std::string> plus = {})
{
    // The script goes to a file under the test root and its path is handed to the console with -s.
    // The returned text is all of the standard output followed by all of the error output, so the
    // order between the two streams is not kept.
    const std::string chemin = tavik::test::rootPath() + "/test.scr";
    tavik::test::writeHostFile(chemin, script);
    std::vector<std::string> args{"-l", DOCKEL_MODULE, "-s", chemin};
    args.insert(args.end(), plus.begin(), plus.end());
    std::istringstream in;
    std::ostringstream out, err;
    const int rc = cad::runConsole(args, in, out, err);
    if (status) *status = rc;
    return out.str() + err.str();
}

TEST(DockelConsole, RegistersForDemandLoadingWithTheLoadReasons)
{
    // The absent case has to come first: the later ones store the setting and nothing removes it.
    // 15.7 checks that the fraction is cut, not rounded.
    const struct {
        const char* reglage;
        std::uint32_t raisons;
    } kCas[] = {{nullptr, 13}, {"2", 2}, {"15.7", 15}};
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.reglage ? c.reglage : "absent");
        if (c.reglage) reglage("LOADWYNARX", c.reglage);
        int rc = -1;
        const std::string sortie = console("(princ)\n", &rc);
        EXPECT_EQ(rc, 0) << sortie;
        EXPECT_NE(sortie.find("(ARX)Load \"" + sys::toUtf8(kModule) + "\" Mode Release"), std::string::npos) << sortie;
        sys::RegKey app;
        ASSERT_EQ(sys::RegKey::open(sys::RegRoot::LocalMachine,
                                    cad::registryProductRootKey() + "\\Applications\\DOCKEL_APP", app),
                  sys::kErrorSuccess);
        std::uint32_t raisons = 0;
        std::string description, chargeur;
        EXPECT_EQ(app.getDword("LOADCTRLS", raisons), sys::kErrorSuccess);
        EXPECT_EQ(raisons, c.raisons);
        app.getString("DESCRIPTION", description);
        EXPECT_EQ(description, "DOCKEL:Double Click sur Commande de Menu;Wyn2013 arx");
        app.getString("LOADER", chargeur);
        // Paths are compared without regard to case, as the host may report the module's path in
        // another case than the build does.
        EXPECT_TRUE(sys::equalsNoCase(chargeur, kModule)) << chargeur;
        sys::RegKey commandes, groupes;
        ASSERT_EQ(sys::RegKey::open(sys::RegRoot::LocalMachine, app.path() + "\\Commands", commandes),
                  sys::kErrorSuccess);
        std::string local;
        EXPECT_EQ(commandes.getString("SDC", local), sys::kErrorSuccess);
        EXPECT_EQ(local, "SDC");
        EXPECT_EQ(commandes.getString("toggleM", local), sys::kErrorSuccess);
        EXPECT_EQ(local, "toggleMnu");
        EXPECT_EQ(commandes.getString("TPADD", local), sys::kErrorSuccess);
        ASSERT_EQ(sys::RegKey::open(sys::RegRoot::LocalMachine, app.path() + "\\Groups", groupes), sys::kErrorSuccess);
        EXPECT_EQ(groupes.getString("DOCKEL_CMD", local), sys::kErrorSuccess);
    }
}

TEST(DockelConsole, AutomationCommandsOnTheMenusAndToolbars)
{
    ecritMenu();
    cad::addCommand(u"TEST", u"DUMPMENU", u"DUMPMENU", 0, dumpMenu);
    g_Dumps.clear();
    int rc = -1;
    // Dump 0 is the menu as loaded, 1 and 2 follow the two toolbar switches, 3 follows both addmnu
    // and 4 follows loadmnu. The two princ marks bracket whatever loadmnu prints.
    const std::string sortie = console(std::string("MENU ") + kMenu +
                                           "\nDUMPMENU\ntoggletoolbar\nDUMPMENU\ntoggletoolbar\nDUMPMENU\n"
                                           "addmnu\naddmnu\nDUMPMENU\n(princ \"[avant loadmnu]\")\nloadmnu\n"
                                           "(princ \"[apres loadmnu]\")\nDUMPMENU\nTPADD\n",
                                       &rc);
    EXPECT_EQ(rc, 0) << sortie;
    ASSERT_EQ(g_Dumps.size(), 5u) << sortie;
    EXPECT_NE(g_Dumps[0].find("BARRE \"Dessin\" visible haut"), std::string::npos) << g_Dumps[0];
    EXPECT_NE(g_Dumps[0].find("BARRE \"Modifier\" cachée gauche"), std::string::npos) << g_Dumps[0];
    // Each toolbar switched, then switched back.
    EXPECT_NE(g_Dumps[1].find("BARRE \"Dessin\" cachée haut"), std::string::npos) << g_Dumps[1];
    EXPECT_NE(g_Dumps[1].find("BARRE \"Modifier\" visible gauche"), std::string::npos) << g_Dumps[1];
    // Comparing whole dumps also shows that the two switches left the menus and the rest of the
    // toolbars' description unchanged.
    EXPECT_EQ(g_Dumps[2], g_Dumps[0]);
    // Two menus of the name, each with its item and sub-menu, after the
    // bar's last menu.
    const std::string& d = g_Dumps[3];
    EXPECT_NE(d.find("BARRE DE MENUS \"&Fichier\" \"&Dessin\" \"&Outils\" \"VekAddFromArx\" \"VekAddFromArx\""),
              std::string::npos)
        << d;
    std::size_t n = 0;
    for (std::size_t at = 0; (at = d.find("  MENU - \"VekAddFromArx\"\n", at)) != std::string::npos; ++at) {
        ++n;
        // The block ends at the nearer of the next menu and the next toolbar. The search for a
        // menu starts at at + 1, or it would find this block's own heading. A missing heading
        // gives npos, the largest value, so the other one wins; with neither, substr runs to the
        // end of the dump.
        const std::size_t fin = d.find("  MENU", at + 1) < d.find("  BARRE", at) ? d.find("  MENU", at + 1)
                                                                                  : d.find("  BARRE", at);
        const std::string menu = d.substr(at, fin - at);
        // The space before the line end belongs to the macro, where it acts as the Enter key and
        // so must survive.
        EXPECT_NE(menu.find("\"line\" _line \n"), std::string::npos) << menu;
        EXPECT_NE(menu.find("    -> \"Arcs\"\n"), std::string::npos) << menu;
        EXPECT_NE(menu.find("\"Arc\" _arc \n"), std::string::npos) << menu;
    }
    EXPECT_EQ(n, 2u) << d;
    // Without Vek.mns anywhere, loadmnu changes nothing and says nothing.
    EXPECT_EQ(g_Dumps[4], g_Dumps[3]);
    const std::size_t avant = sortie.find("[avant loadmnu]"), apres = sortie.find("[apres loadmnu]");
    ASSERT_NE(avant, std::string::npos) << sortie;
    ASSERT_NE(apres, std::string::npos) << sortie;
    const std::string entre = sortie.substr(avant, apres - avant);
    EXPECT_EQ(entre.find("Vek.mns"), std::string::npos) << entre;
    // Without its first letter, the word is found whether it is written "Erreur" or "erreur".
    EXPECT_EQ(entre.find("rreur"), std::string::npos) << entre;
}

TEST(DockelConsole, ToggleMnuTakesTheMenusOffAndPutsThemBack)
{
    ecritMenu();
    cad::addCommand(u"TEST", u"DUMPMENU", u"DUMPMENU", 0, dumpMenu);
    g_Dumps.clear();
    int rc = -1;
    const std::string sortie =
        console(std::string("MENU ") + kMenu + "\ntoggleMnu\nDUMPMENU\ntoggleM\nDUMPMENU\n", &rc);
    EXPECT_EQ(rc, 0) << sortie;
    ASSERT_EQ(g_Dumps.size(), 2u) << sortie;
    // The line end right after the heading shows that no title is left on the bar; in the second
    // dump, it shows that nothing follows the three titles.
    EXPECT_NE(g_Dumps[0].find("BARRE DE MENUS\n"), std::string::npos) << g_Dumps[0];
    EXPECT_NE(g_Dumps[1].find("BARRE DE MENUS \"&Fichier\" \"&Dessin\" \"&Outils\"\n"), std::string::npos)
        << g_Dumps[1];
}

TEST(DockelConsole, SdcTypedAfterTheUnloadLoadsTheModuleAgain)
{
    int rc = -1;
    // A LISP text: its backslashes doubled.
    std::string chemin;
    for (char c : kModule) chemin += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The module is unloaded and SDC is then typed as an unknown name. Unloading leaves the
    // demand-load record in the registry, and that record leads the host back to the module. The
    // bracketed count at the end is the number of modules loaded after SDC.
    std::string sortie = console("(arxunload \"" + chemin + "\")\n(princ (length (arx)))\nSDC\n"
                                 "(princ (strcat \"[\" (itoa (length (arx))) \"]\"))\n",
                                 &rc);
    EXPECT_EQ(rc, 0) << sortie;
    std::size_t chargements = 0;
    for (std::size_t at = 0; (at = sortie.find("(ARX)Load", at)) != std::string::npos; ++at) ++chargements;
    // One load comes from the -l argument and the second from typing SDC.
    EXPECT_EQ(chargements, 2u) << sortie;
    EXPECT_NE(sortie.find("[1]"), std::string::npos) << sortie;
    // Demand loading off: the name stays unknown.
    sortie = console("(arxunload \"" + chemin + "\")\n(setvar \"DEMANDLOAD\" 0)\nSDC\n", &rc);
    EXPECT_EQ(rc, 1) << sortie;
    EXPECT_NE(sortie.find("commande inconnue \"SDC\""), std::string::npos) << sortie;
}

// ---- the host of the test's process

class DockelHote : public ::testing::Test {
protected:
    void charge(const char* lignes)
    {
        // The setting is written before loadModule because the module's menu_cwnd reads it when it
        // is constructed; a null lignes leaves it absent. The sink is set before the load too, so
        // that sortie_ holds the module's messages when an assertion fails.
        ecritMenu();
        if (lignes) reglage("N_LIGNE_MENU", lignes);
        cad::setOutputSink([this](std::u16string_view t) { sortie_ += sys::fromUtf16(t); });
        cad::createHostWindows();
        cad::newDocument();
        ASSERT_NE(cad::loadMenuGroup(sys::toUtf16(kMenu), true), nullptr);
        ASSERT_EQ(cad::loadModule(kModule), cad::RTNORM) << sortie_;
    }
    void TearDown() override
    {
        // The host is shut down while the sink can still write to sortie_. The sink is then
        // removed because it captures this fixture, which is about to be destroyed.
        cad::shutdownHost();
        cad::setOutputSink(nullptr);
    }
    // The identifier of an item by its label.
    static unsigned id(std::u16string_view label)
    {
        // Searches the items of each pull-down and one level of sub-menu, which is as deep as the
        // test menu goes. An unknown label fails the test and gives 0.
        cad::MenuGroup* g = cad::menuGroup(u"ACAD");
        for (int m = 0; g && m < g->menuCount(); ++m)
            if (cad::PopupMenu* menu = g->menu(m))
                for (int k = 0; k < menu->count(); ++k) {
                    cad::MenuItem* it = menu->item(k);
                    if (it->label == label) return it->id;
                    if (it->subMenu)
                        for (int j = 0; j < it->subMenu->count(); ++j)
                            if (it->subMenu->item(j)->label == label) return it->subMenu->item(j)->id;
                }
        ADD_FAILURE() << "pas d'article " << sys::fromUtf16(label);
        return 0;
    }
    void choisit(std::u16string_view label)
    {
        ASSERT_TRUE(cad::pickMenuItem(id(label))) << sys::fromUtf16(label);
        // Handles the input that the pick left waiting, so that callers can look at the command's
        // effects straight away.
        cad::runInput(false);
    }
    // The "SDC" pop-up as the driver saw it ("" when none showed), the
    // driver choosing command.
    std::string sdc(int commande = 0)
    {
        // The driver has to exist before the command runs, since the pop-up waits for an answer
        // inside it.
        ui::Driver d;
        d.menu(commande);
        EXPECT_EQ(cad::runCommandText(u"SDC"), cad::RTNORM) << sortie_;
        // Popup only posts the chosen command, so its macro needs this further round of input to
        // run.
        cad::runInput(false);
        return d.menus().empty() ? "" : d.menus().front().items;
    }
    static std::string ligne(std::u16string_view label)
    {
        // Builds a line in the driver's format, identifier then label, so that expected lists can
        // be compared as plain text.
        return std::to_string(id(label)) + " " + sys::fromUtf16(label) + "\n";
    }
    static int entier(const char16_t* var)
    {
        int v = -1;
        cad::getVarInt(var, v);
        return v;
    }
    static int entites()
    {
        // ssget gives nil on an empty drawing, hence the test that turns it into 0. The count
        // passes through the LISP symbol nb, read back under its upper-case name; -1 means that it
        // could not be read.
        EXPECT_EQ(cad::runCommandText(u"(setq nb (if (ssget \"X\") (sslength (ssget \"X\")) 0))"), cad::RTNORM);
        cad::ResBuf* v = nullptr;
        int n = -1;
        if (cad::getSym(u"NB", &v) == cad::RTNORM && v) n = v->resval.rint;
        cad::relRb(v);
        return n;
    }
    std::string sortie_;
};

TEST_F(DockelHote, ListLengthFromTheSetting)
{
    const std::u16string onze[] = {u"Nouveau", u"Ouvrir", u"Fermer", u"Enregistrer", u"Imprimer", u"Ligne",
                                   u"Cercle", u"Arc1", u"Arc2", u"Texte", u"Variable"};
    // 90 is the first value outside the accepted range, so the length falls back to 10. Eleven
    // different commands are picked, and the expected list runs from index 10 down to 1: the
    // newest comes first and Nouveau, the oldest, has dropped out.
    charge("90");
    for (const auto& l : onze) choisit(l);
    std::string attendu;
    for (int k = 10; k >= 1; --k) attendu += ligne(onze[k]);
    EXPECT_EQ(sdc(), attendu) << sortie_;
}

TEST_F(DockelHote, NegativeLengthGivesTen)
{
    // A value below the range falls back to 10 as well, so again the first of eleven picks is
    // missing.
    charge("-1");
    const std::u16string onze[] = {u"Nouveau", u"Ouvrir", u"Fermer", u"Enregistrer", u"Imprimer", u"Ligne",
                                   u"Cercle", u"Arc1", u"Arc2", u"Texte", u"Options"};
    for (const auto& l : onze) choisit(l);
    std::string attendu;
    for (int k = 10; k >= 1; --k) attendu += ligne(onze[k]);
    EXPECT_EQ(sdc(), attendu);
}

TEST_F(DockelHote, AbsentSettingRecordsNothing)
{
    charge(nullptr);
    choisit(u"Variable");
    EXPECT_EQ(entier(u"USERI2"), 7);  // the command itself ran
    EXPECT_EQ(sdc(), "");
    cad::PopupMenu* outils = cad::menuBarItem(2);
    // The item would become the default if Enregistre ran; with a length of 0, FiltreMessages does
    // not call it.
    EXPECT_FALSE(outils->item(0)->isDefault);
    // Written back at the unload as it was read.
    cad::shutdownHost();
    // Starting from -1 tells a 0 read from the store apart from a variable left untouched.
    double n = -1;
    EXPECT_GT(getr_ini("TAVIK", "ACAD", "L", "N_LIGNE_MENU", &n), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(DockelHote, SameCommandTwiceIsOneEntryAtTheFront)
{
    charge("10");
    choisit(u"Nouveau");
    choisit(u"Cercle");
    // The list is Cercle, Nouveau at this point. Nouveau is found at index 1, Cercle moves down
    // into its place and Nouveau goes to the front, so there is no second entry.
    choisit(u"Nouveau");
    EXPECT_EQ(sdc(), ligne(u"Nouveau") + ligne(u"Cercle"));
}

TEST_F(DockelHote, DefaultItemAndHighlightOfThePullDown)
{
    charge("10");
    // Handles are taken by position: Fichier is 0 and Dessin is 1 on the bar, and Arcs is 2 inside
    // Dessin after Ligne and Cercle.
    const cad::MenuHandle fichier = cad::getSubMenu(cad::menuBarHandle(), 0);
    const cad::MenuHandle dessin = cad::getSubMenu(cad::menuBarHandle(), 1);
    const cad::MenuHandle arcs = cad::getSubMenu(dessin, 2);
    choisit(u"Ouvrir");
    EXPECT_EQ(cad::getMenuDefaultItem(fichier, false), id(u"Ouvrir"));
    EXPECT_TRUE(cad::getMenuState(fichier, id(u"Ouvrir"), 0) & cad::kMfHilite);
    choisit(u"Imprimer");
    EXPECT_EQ(cad::getMenuDefaultItem(fichier, false), id(u"Imprimer"));
    // Ouvrir held both marks after the first pick, so it shows that the second pick removes them
    // from the earlier item.
    for (const char16_t* l : {u"Nouveau", u"Ouvrir", u"Fermer", u"Enregistrer"}) {
        SCOPED_TRACE(sys::fromUtf16(l));
        EXPECT_FALSE(cad::getMenuState(fichier, id(l), 0) & (cad::kMfHilite | cad::kMfDefault));
    }
    EXPECT_EQ(cad::getMenuState(fichier, id(u"Imprimer"), 0) & (cad::kMfHilite | cad::kMfDefault),
              cad::kMfHilite | cad::kMfDefault);
    // An item of a sub-menu: the sub-menu holding it.
    choisit(u"Arc2");
    EXPECT_EQ(cad::getMenuDefaultItem(arcs, false), id(u"Arc2"));
    // Recording in one pull-down leaves the default item of another alone.
    EXPECT_EQ(cad::getMenuDefaultItem(fichier, false), id(u"Imprimer"));
}

TEST_F(DockelHote, RemovedItemIsNotOfferedAndAnEmptyListShowsNothing)
{
    charge("10");
    EXPECT_EQ(sdc(), "");
    choisit(u"Texte");
    choisit(u"Options");
    cad::PopupMenu* outils = cad::menuBarItem(2);
    // Index 2 is Options, after Variable and Régénérer. It heads the list as the latest pick, yet
    // Popup no longer finds it on the bar and offers only Texte.
    ASSERT_TRUE(outils->removeItem(2));
    EXPECT_EQ(sdc(), ligne(u"Texte"));
}

TEST_F(DockelHote, SdcPopupAnsweredRunsTheMacro)
{
    charge("10");
    choisit(u"Variable");
    choisit(u"Nouveau");
    // Picking Variable already set USERI2 to 7. It is put back to 0 so that the 7 checked below
    // can only come from the choice in the pop-up.
    ASSERT_TRUE(cad::setVarInt(u"USERI2", 0));
    const std::string montre = sdc(static_cast<int>(id(u"Variable")));
    EXPECT_EQ(montre, ligne(u"Nouveau") + ligne(u"Variable"));
    EXPECT_EQ(entier(u"USERI2"), 7) << sortie_;
    // The command run from the pop-up is recorded again, at the front.
    EXPECT_EQ(sdc(), ligne(u"Variable") + ligne(u"Nouveau"));
}

// A double click on a title through the driver: two presses, ms apart.
void doubleClic(int position, unsigned ms)
{
    // A title that is missing or not laid out would have an empty rectangle, and the clicks would
    // land elsewhere, so this is checked first.
    const sys::Rect r = cad::menuBarTitleRect(position);
    ASSERT_LT(r.left, r.right);
    const ui::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ui::Driver d;
    // The clicks and the wait are queued here and played when runInput asks for input. The wait
    // moves the dialog layer's clock that the module measures with.
    d.leftClickScreen(centre).wait(ms).leftClickScreen(centre);
    cad::runInput(false);
    EXPECT_TRUE(d.done());
    // No pull-down may stay open, whether or not the second press ran a command.
    EXPECT_EQ(cad::openMenuTitle(), -1);
}

TEST_F(DockelHote, DoubleClickOnATitleRunsItsLastCommand)
{
    charge("10");
    // Picking Ligne adds the first entity and makes Ligne the default item of Dessin, the title at
    // position 1. The 200 ms double click is under the 500 ms limit and adds a second entity; 600
    // ms is over it and adds none.
    choisit(u"Ligne");
    EXPECT_EQ(entites(), 1) << sortie_;
    doubleClic(1, 200);
    EXPECT_EQ(entites(), 2) << sortie_;
    // 600 ms between the presses: the menu opened, then closed.
    doubleClic(1, 600);
    EXPECT_EQ(entites(), 2) << sortie_;
    // A menu none of whose commands was used.
    doubleClic(2, 100);
    EXPECT_EQ(entites(), 2) << sortie_;
    EXPECT_EQ(sdc(), ligne(u"Ligne"));
}

TEST_F(DockelHote, MouseLeaveWithoutAMenuPostsThreeMoves)
{
    charge("10");
    const auto principale = static_cast<sys::Hwnd>(cad::mainWindow());
    sys::Msg vide;
    // Empties the main window's queue, so that moves left from the setup are not counted with
    // those of the mouse-leave.
    while (sys::peekMessage(vide, principale)) {
    }
    sys::Msg m;
    m.hwnd = principale;
    m.message = cad::kWmMouseLeave;
    m.pt = {300, 40};
    // callMsgFilter is what reaches the module's WH_MSGFILTER hook. A false result shows that the
    // mouse-leave was passed on.
    EXPECT_FALSE(sys::callMsgFilter(m, static_cast<int>(cad::kMsgfMenu)));
    std::vector<std::pair<int, int>> postes;
    // Each half of lParam is a signed 16-bit coordinate, so the casts keep negative positions
    // right on screens left of or above the main one.
    for (sys::Msg p; sys::peekMessage(p, principale, sys::WM_MOUSEMOVE, sys::WM_MOUSEMOVE);)
        postes.emplace_back(static_cast<std::int16_t>(p.lParam & 0xFFFF), static_cast<std::int16_t>(p.lParam >> 16));
    EXPECT_EQ(postes, (std::vector<std::pair<int, int>>{{300, 65}, {0, 140}, {300, 40}}));
    // With a pull-down selected, none.
    const sys::Rect r = cad::menuBarTitleRect(0);
    // Selecting a title sets DernierMenu, and sortie then notes the time of a mouse-leave but
    // posts no moves.
    ASSERT_TRUE(cad::pressMenuBar(sys::Point{r.left + 1, r.top + 1}));
    std::size_t n = 0;
    for (sys::Msg p; sys::peekMessage(p, principale, sys::WM_MOUSEMOVE, sys::WM_MOUSEMOVE);) ++n;
    EXPECT_EQ(n, 0u);
    // A second press on the same title closes the pull-down before the host is shut down.
    EXPECT_TRUE(cad::pressMenuBar(sys::Point{r.left + 1, r.top + 1}));
}

}  // namespace
