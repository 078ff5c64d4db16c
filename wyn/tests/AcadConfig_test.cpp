// The session set-up in the console host: the product's profile renamed or
// copied, refused for a client, left alone when foreign; the profile's
// registry keys; the system variables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "wyn/host/AcadConfig.h"

namespace {

// Global because the message box handler is a plain function with no context to carry; SetUp
// empties it so that no test sees another's messages.
std::vector<std::string> g_boites;
// Keeps the text and answers OK at once, so no test waits for a user.
int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    g_boites.emplace_back(texte);
    return sys::IDOK;
}

// Path of a subkey of the profile, relative to the current user root: everything up to the first
// backslash is dropped, so "A\B\C" with "General" gives "B\C\General". Empty when the host does
// not know the profile.
std::string cle_profil(const char16_t* profil, const char* sous)
{
    std::u16string complet;
    if (cad::profileRegistryKey(profil, complet) != cad::eOk) return "";
    std::string s = sys::fromUtf16(complet);
    return s.substr(s.find('\\') + 1) + "\\" + sous;
}

// A missing key or value gives an empty string, so a test expecting "" accepts a value that was
// never written as well as an empty one.
std::string valeur(const char16_t* profil, const char* sous, const char* nom)
{
    sys::RegKey k;
    std::string v;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, cle_profil(profil, sous), k) == 0) k.getString(nom, v);
    return v;
}

// Names are compared without regard to case, so a profile left under another casing still counts
// as present.
bool profil_existe(const char16_t* nom)
{
    for (const std::u16string& p : cad::profileNames())
        if (sys::equalsNoCase(sys::fromUtf16(p), sys::fromUtf16(nom))) return true;
    return false;
}

struct Config : ::testing::Test {
    sys::MessageBoxHandler avant = nullptr;
    void SetUp() override
    {
        // The profiles other tests of the process made or changed (the
        // plug-in's start sets its own up): each test starts from none.
        sys::RegKey racine;
        // The profiles go before the host windows and the document are created, so that the host
        // starts up without them.
        if (sys::RegKey::open(sys::RegRoot::CurrentUser, cad::registryProductRootKey(), racine) == 0)
            racine.deleteTree("Profiles");
        cad::createHostWindows();
        cad::newDocument();
        avant = sys::setMessageBoxHandler(boite);
        g_boites.clear();
        masque_reglages = 1000;
    }
    void TearDown() override
    {
        sys::setMessageBoxHandler(avant);  // the dialog layer's, for the tests after
        cad::shutdownHost();
    }
};

}  // namespace

TEST_F(Config, TheProductProfileCopiedRenamedAndItsKeysWritten)
{
    // The profile a fresh host starts with; its name must pass as a product name, otherwise the
    // configuration below would leave it alone.
    const std::u16string sans_nom = cad::currentProfile();
    ASSERT_TRUE(profil_produit(sys::fromUtf16(sans_nom).c_str()));
    // Set to 0 first, so that the 1 read afterwards can only come from the configuration.
    cad::setVarInt(u"SDI", 0);
    acad_config(16 | 4, nullptr);
    EXPECT_EQ(cad::currentProfile(), u"VEK");
    int sdi = 0;
    cad::getVarInt(u"SDI", sdi);
    EXPECT_EQ(sdi, 1);
    EXPECT_EQ(valeur(u"VEK", "Editor Configuration", "LogFilePath"), "C:\\TEMP");
    const std::string support = valeur(u"VEK", "General", "ACAD");
    const std::string dll = std::string(pvg->DirLocal) + "dll";
    // Comparing the first characters, semicolon included, proves that the dll folder is the first
    // whole entry of the support path and not merely the start of a longer folder name.
    EXPECT_TRUE(sys::equalsNoCase(support.substr(0, dll.size() + 1), dll + ";")) << support;
    EXPECT_FALSE(profil_existe(u"ctavikProfile"));
    // A second run changes nothing: the support path keeps one dll folder.
    acad_config(16, nullptr);
    // Comparing the whole string would catch a dll folder added a second time, wherever it was
    // put.
    EXPECT_EQ(valeur(u"VEK", "General", "ACAD"), support);
    EXPECT_FALSE(profil_existe(u"ctavikProfile"));
    EXPECT_EQ(cad::currentProfile(), u"VEK");

    // "<<VEK>>" is renamed.
    ASSERT_EQ(cad::setCurrentProfile(sans_nom), cad::eOk);
    ASSERT_EQ(cad::deleteProfile(u"VEK"), cad::eOk);
    ASSERT_EQ(cad::copyProfile(sans_nom, u"<<VEK>>", u""), cad::eOk);
    ASSERT_EQ(cad::setCurrentProfile(u"<<VEK>>"), cad::eOk);
    acad_config(4, nullptr);
    EXPECT_EQ(cad::currentProfile(), u"VEK");
    EXPECT_FALSE(profil_existe(u"<<VEK>>"));
    // Only the platform's refusal to change the machine's PATH may show.
    for (const std::string& b : g_boites) EXPECT_EQ(b.rfind("Impossible de lancer 'tavikpad.exe", 0), 0u) << b;
}

TEST_F(Config, AClientProfileGetsTheMessageAloneAndAForeignOneTheMenusAlone)
{
    const std::u16string sans_nom = cad::currentProfile();
    // The same steps run on both names: the first holds the word CLIENT, the second matches no
    // product name. Neither may be reconfigured; they differ only in the number of messages.
    for (const char16_t* nom : {u"Poste CLIENT", u"Autre"}) {
        ASSERT_EQ(cad::copyProfile(sans_nom, nom, u""), cad::eOk);
        ASSERT_EQ(cad::setCurrentProfile(nom), cad::eOk);
        cad::setVarInt(u"SDI", 0);
        cad::setVarInt(u"FILEDIA", 1);
        g_boites.clear();
        acad_config(16 | 8 | 4, nullptr);
        // Starting from -1, a read that left the variables untouched would fail the checks instead
        // of passing by chance.
        int sdi = -1, filedia = -1;
        cad::getVarInt(u"SDI", sdi);
        cad::getVarInt(u"FILEDIA", filedia);
        EXPECT_EQ(sdi, 0) << sys::fromUtf16(nom);
        EXPECT_EQ(filedia, 1);
        EXPECT_EQ(cad::currentProfile(), nom);
        EXPECT_EQ(valeur(nom, "Editor Configuration", "LogFilePath"), "");
        // The initial P singles out "Poste CLIENT", which must give exactly one message; "Autre"
        // must give none.
        EXPECT_EQ(g_boites.size(), nom[0] == u'P' ? 1u : 0u);
    }
    EXPECT_FALSE(profil_produit("Autre"));
    // Names that merely contain or begin like a product name are accepted too, not just the exact
    // ones.
    EXPECT_TRUE(profil_produit("quorz 2"));
    EXPECT_TRUE(profil_produit("<<VEK perso"));
}

TEST_F(Config, FullMenusLoadedFromTheFileGivenAndLightMenusMissing)
{
    char local[261] = "";
    tavik_32(local, nullptr);
    const std::string menu = std::string(local) + "VEKESSAI.MNS";
    ASSERT_TRUE(sys::replaceFile(menu, "***MENUGROUP=VEK\r\n***POP1\r\n**VEK1\r\n[Vek]\r\n[Ligne]^C^CLINE\r\n"));
    // A dummy compiled menu beside the source: its content is no real menu, and the check below
    // wants it gone after loading.
    ASSERT_TRUE(sys::replaceFile(std::string(local) + "VEKESSAI.mnc", "x"));
    acad_config(2, menu.c_str());
    EXPECT_NE(cad::menuGroup(u"VEK"), nullptr) << sys::fromUtf16(cad::menuDump());
    EXPECT_FALSE(sys::fileExists(std::string(local) + "VEKESSAI.mnc"));  // the compiled menu removed
    // A main menu that cannot be found.
    g_boites.clear();
    acad_config(2, "ABSENT.MNS");
    ASSERT_EQ(g_boites.size(), 1u);
    // The message names VEK.MNS although ABSENT.MNS was asked for, and only its beginning is
    // compared because the path that follows depends on the machine.
    EXPECT_EQ(g_boites[0].rfind("Impossible de trouver VEK.MNS dans le path:", 0), 0u) << g_boites[0];
    g_boites.clear();
    // No file is passed for the light menu, so this check holds only while no VEKLITE.MNS can be
    // found by name.
    acad_config(1, nullptr);
    ASSERT_EQ(g_boites.size(), 1u);
    EXPECT_EQ(g_boites[0], "Le Fichier 'VEKLITE.MNS' est introuvable ");
}

TEST_F(Config, HiddenToolbarsShownAndTheLightMenuReplacesTheFullOne)
{
    char local[261] = "";
    tavik_32(local, nullptr);
    const std::string dossier = sys::currentDirectory();
    // The light menu run gets no path, so the current directory is moved to the folder where
    // ACAD.MNS and Veklite.mns are written; the former directory is put back at the end.
    ASSERT_TRUE(sys::setCurrentDirectory(local));
    const std::string menu = std::string(local) + "VEKBARRES.MNS";
    // All three toolbars start hidden and none is docked at the top, so a visible toolbar at the
    // top shows that the configuration moved it.
    ASSERT_TRUE(sys::replaceFile(menu, "***MENUGROUP=VEK\r\n***POP1\r\n**VEK1\r\n[Vek]\r\n[Ligne]^C^CLINE\r\n"
                                       "***TOOLBARS\r\n"
                                       "**TB_STANDARD\r\n[_Toolbar(\"Standard\", _Left, _Hide, 0, 0, 1)]\r\n"
                                       "**TB_CALQUES\r\n[_Toolbar(\"Calques\", _Right, _Hide, 0, 0, 1)]\r\n"
                                       "**TB_DESSIN\r\n[_Toolbar(\"Dessin\", _Bottom, _Hide, 0, 0, 1)]\r\n"));
    ASSERT_TRUE(sys::replaceFile(std::string(local) + "ACAD.MNS", "***MENUGROUP=ACAD\r\n***POP1\r\n**A1\r\n[Acad]\r\n"));
    ASSERT_TRUE(sys::replaceFile(std::string(local) + "Veklite.mns",
                                 "***MENUGROUP=VEKLITE\r\n***POP1\r\n**POP1\r\n[Vek léger]\r\n[Ligne]^C^CLINE\r\n"
                                 "***AUX1\r\n**AUX1\r\n;\r\n***AUX3\r\n**AUX3\r\n;\r\n"));
    acad_config(2, menu.c_str());
    cad::MenuGroup* vek = cad::menuGroup(u"VEK");
    ASSERT_NE(vek, nullptr) << sys::fromUtf16(cad::menuDump());
    for (const char16_t* nom : {u"Standard", u"Calques"}) {
        const cad::Toolbar* t = vek->toolbar(nom);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->visible());
        EXPECT_EQ(t->dockStatus(), cad::Toolbar::Top);
    }
    EXPECT_FALSE(vek->toolbar(u"Dessin")->visible());  // not in the list
    // The light menu over the full one: the host's own menu first.
    acad_config(1, nullptr);
    // The streamed front() is evaluated only when the check fails, that is when the list does hold
    // a message.
    EXPECT_TRUE(g_boites.empty()) << g_boites.front();
    EXPECT_EQ(cad::menuGroup(u"VEK"), nullptr);
    EXPECT_NE(cad::menuGroup(u"ACAD"), nullptr);
    EXPECT_NE(cad::menuGroup(u"VEKLITE"), nullptr) << sys::fromUtf16(cad::menuDump());
    // The accented title must come through the menu file and the UTF-16 dump unchanged.
    EXPECT_NE(sys::fromUtf16(cad::menuDump()).find("Vek léger"), std::string::npos);
    sys::setCurrentDirectory(dossier);
}
