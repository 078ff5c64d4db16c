// DOS: help requests, trace files, pop-up menus and the settings editor.
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "fundal/system/HtmlHelp.h"
#include "fundal/system/PopMenu.h"
#include "fundal/system/services.h"
#include "fundal/tests/DossierDeTest.h"

namespace {

struct Demande {
    std::string file;
    unsigned command;
    std::string data;
    bool operator==(const Demande& o) const
    {
        return file == o.file && command == o.command && data == o.data;
    }
};

std::vector<Demande> g_demandes;

int moteurEnregistreur(const char* file, unsigned command, const char* data)
{
    g_demandes.push_back({file ? file : "(null)", command, data ? data : "(null)"});
    return 1;
}

std::ostream& operator<<(std::ostream& o, const Demande& d)
{
    return o << '{' << d.file << ", " << d.command << ", " << d.data << '}';
}

class Aide : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_demandes.clear();
        g_HtmlHelp = moteurEnregistreur;
        // Read once by the library: another test of the process may have.
        std::free(DOS::chemins_aide);
        DOS::chemins_aide = nullptr;
    }
    void TearDown() override { g_HtmlHelp = defaut; }
    int (*defaut)(const char*, unsigned, const char*) = g_HtmlHelp;
};

TEST_F(Aide, TopicsAreFoundAlongTheHelpFolders)
{
    // The help file vek.chm is a folder of pages, in <local folder>DLL\.
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\DLL\\vek.chm"));
    ASSERT_EQ(DOS::chemins_aide, nullptr);
    EXPECT_EQ(DOS::Aide(nullptr, "intro", 0), 1);
    ASSERT_NE(DOS::chemins_aide, nullptr);
    EXPECT_STREQ(DOS::chemins_aide, "C:\\TAVIK_32\\DLL\\");
    EXPECT_EQ(g_demandes, (std::vector<Demande>{{"C:\\TAVIK_32\\DLL\\VEK.CHM", 0, "INTRO.HTM"}}));

    // The index, then the topic as a keyword; ".chm" added to the name.
    g_demandes.clear();
    EXPECT_EQ(DOS::Aide("VEK", "Réseau", 0x102), 1);
    EXPECT_EQ(g_demandes, (std::vector<Demande>{{"C:\\TAVIK_32\\DLL\\VEK.CHM", 2, "RESEAU"},
                                                {"C:\\TAVIK_32\\DLL\\VEK.CHM", 13, "RESEAU"}}));
    EXPECT_EQ(DOS::Aide("absent.chm", "x", 0), -1);

    // Installed the host's way, the help file X.chm is the folder X.
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\DLL\\plan"));
    g_demandes.clear();
    EXPECT_EQ(DOS::Aide("plan.chm", "intro", 0), 1);
    EXPECT_EQ(g_demandes, (std::vector<Demande>{{"C:\\TAVIK_32\\DLL\\PLAN.CHM", 0, "INTRO.HTM"}}));

    // The folders are read once.
    ASSERT_GT(sets_ini("TAVIK", "General", "L", "DirHlp", P("ailleurs").c_str()), 0);
    g_demandes.clear();
    EXPECT_EQ(DOS::Aide(nullptr, "a.htm#b", 0), 1);
    EXPECT_EQ(g_demandes.at(0).data, "A.HTM#B");  // a topic with a dot keeps its name
    sets_ini("TAVIK", "General", "L", "DirHlp", nullptr);
}

TEST_F(Aide, HtmlHelpCommands)
{
    EXPECT_EQ(DOS::AideHtml("c:\\x\\vek", "é", 3), 1);
    EXPECT_EQ(DOS::AideHtml("Ligne 2", "Titre", 128), 1);
    EXPECT_EQ(DOS::AideHtml(nullptr, "Titre", 14), 1);
    EXPECT_EQ(g_demandes, (std::vector<Demande>{{"C:\\X\\VEK.CHM", 3, "E"},
                                                {"(null)", 14, "Titre\r\nLigne 2"},
                                                {"(null)", 14, "Titre\r\n"}}));
    EXPECT_EQ(DOS::AideHtml(nullptr, "x", 0), -1);
    EXPECT_EQ(DOS::AideHtml("f", nullptr, 0), -1);
    EXPECT_EQ(DOS::AideHtml("f", "", 2), -1);
    EXPECT_EQ(DOS::AideHtml("f", nullptr, 128), -1);

    // 129: the pop-up text from the settings "popup".
    ecrit("C:\\TAVIK_32\\INI\\popup.ini", "[DIAL]\r\nCLE=Ligne 1\\nLigne 2\r\nCOURT=ab\r\n");
    g_demandes.clear();
    EXPECT_EQ(DOS::Aide("DIAL", "CLE", 129), 1);
    EXPECT_EQ(g_demandes, (std::vector<Demande>{{"(null)", 14, "Ligne 1\r\nLigne 2"}}));
    EXPECT_EQ(DOS::AideHtml("DIAL", "COURT", 129), -1);
    EXPECT_EQ(DOS::AideHtml("DIAL", "ABSENT", 129), -1);

    // Without a help engine nothing shows.
    g_HtmlHelp = nullptr;
    EXPECT_EQ(DOS::AideHtml("c:\\x\\vek", "t", 0), 0);
}

class Trace : public DossierDeTest {};

TEST_F(Trace, ATraceFileANumberFromTheSettings)
{
    ecrit("C:\\TAVIK_32\\INI\\TAVIK.ini", "[ARX]\r\nTRACE=4\r\n");
    const std::string fichier = "C:\\TAVIK_32\\TRACE\\ARX_4.txt";
    {
        DOS t("ARX");
        EXPECT_EQ(t.trace("x=%.1f;%s\n", 2.5, "é"), 1);  // C rules, whatever the locale
        EXPECT_EQ(t.trace(u"%s-%d-%hs\n", u"Été", 3, "à"), 1);
        EXPECT_EQ(t.trace("%s", std::string(3000, 'y').c_str()), 1);
        char valeur[20];
        gets_ini("TAVIK", "ARX", "L", "TRACE", valeur, sizeof valeur);
        EXPECT_STREQ(valeur, "5.");
    }
    const std::string attendu = "\nDOS::trace(" + fichier + ") OUVERT \nx=2.5;é\nÉté-3-à\n" +
                                std::string(1023, 'y') + "\nDOS::trace (STPRINT) FERMETURE\n";
    EXPECT_EQ(lit(fichier), attendu);

    DOS t5("ARX");  // the next object writes the next file
    EXPECT_TRUE(sys::fileExists("C:\\TAVIK_32\\TRACE\\ARX_5.txt"));
    DOS sans("AUTRE");
    EXPECT_EQ(sans.trace("rien"), 0);
    EXPECT_EQ(sans.trace(u"rien"), 0);
    DOS vide;
    EXPECT_EQ(vide.trace("rien"), 0);
    EXPECT_FALSE(sys::fileExists("C:\\TAVIK_32\\TRACE\\AUTRE_0.txt"));
}

class Menu : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ecrit("C:\\TAVIK_32\\INI\\MENUS.ini",
              "[PRINC]\r\nOuvrir=cmd1\r\n*Outils=outils\r\n'note=x\r\n*Vide=VIDE\r\n"
              "*Court=ab\r\n*Autres=AUTRE;SECX\r\n"
              "[OUTILS]\r\nCouper=/kLINE0x0A\r\nColler=écrit\r\n"
              "[VIDE]\r\n'seul=x\r\n"
              "[BOUCLE]\r\nA=1\r\n*Encore=BOUCLE\r\n");
        ecrit("C:\\TAVIK_32\\INI\\AUTRE.ini", "[SECX]\r\nLoin=loin\r\n");
    }
    void TearDown() override { g_PopMenuMontre = nullptr; }
};

TEST_F(Menu, TheModelOfASection)
{
    const PopMenu pm = PopMenu::build("MENUS", "PRINC");
    ASSERT_EQ(pm.menus.size(), 3u);
    const auto& top = pm.menus[0].items;
    ASSERT_EQ(top.size(), 3u);  // 'note, the empty and the short sub-menus are left out
    EXPECT_EQ(top[0].label, "Ouvrir");
    EXPECT_EQ(top[0].command, 5001);
    EXPECT_FALSE(top[0].isSubmenu);
    EXPECT_EQ(top[1].label, "Outils");
    ASSERT_TRUE(top[1].isSubmenu);
    const auto& outils = pm.menus[static_cast<size_t>(top[1].submenu)];
    EXPECT_EQ(outils.section, "OUTILS");
    ASSERT_EQ(outils.items.size(), 2u);
    EXPECT_EQ(outils.items[0].label, "Couper");
    EXPECT_EQ(outils.items[0].command, 5003);
    EXPECT_EQ(outils.items[1].command, 5004);
    EXPECT_EQ(top[2].label, "Autres");
    const auto& autres = pm.menus[static_cast<size_t>(top[2].submenu)];
    EXPECT_EQ(autres.nom, "AUTRE");
    EXPECT_EQ(autres.items.at(0).label, "Loin");
    const PopMenu::Menu* m = nullptr;
    ASSERT_NE(pm.find(5004, &m), nullptr);
    EXPECT_EQ(m, &outils);
    EXPECT_EQ(pm.find(5002, &m), nullptr);  // a sub-menu is not a command

    // A sub-menu that holds itself stops at 1,000 entries.
    const PopMenu boucle = PopMenu::build("MENUS", "BOUCLE");
    int entrees = 0;
    for (const auto& menu : boucle.menus) entrees += static_cast<int>(menu.items.size());
    EXPECT_LE(entrees, 1000);
    EXPECT_GT(entrees, 900);
    EXPECT_TRUE(PopMenu::build("MENUS", "ABSENT").empty());
}

int choisit5004(const PopMenu&) { return 5004; }
int choisitRien(const PopMenu&) { return 0; }

TEST_F(Menu, TheChosenEntry)
{
    char resultat[500] = "";
    EXPECT_EQ(DOS::popmenu("MENUS", "PRINC", resultat), 0);  // nothing shows the menu yet
    g_PopMenuMontre = choisit5004;
    EXPECT_EQ(DOS::popmenu("MENUS", "PRINC", resultat), 4);
    EXPECT_STREQ(resultat, "écrit");
    g_PopMenuMontre = choisitRien;
    EXPECT_EQ(DOS::popmenu("MENUS", "PRINC", resultat), 0);
    EXPECT_EQ(DOS::popmenu("MENUS", "ABSENT", resultat), 0);
    EXPECT_EQ(DOS::popmenu(nullptr, "PRINC", resultat), -1);
    EXPECT_EQ(DOS::popmenu("MENUS", "", resultat), -1);
}

TEST_F(Menu, SettingsEditorNeedsTheFile)
{
    EXPECT_EQ(EditIniFile("ABSENT.INI", nullptr, 2), 0);
    EXPECT_EQ(EditIniFile("absent", "LR", 0), 0);
    EXPECT_EQ(EditIniFile(nullptr, "LR", 0), 0);
}

}  // namespace
