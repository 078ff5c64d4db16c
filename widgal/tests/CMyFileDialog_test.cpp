// The file dialog on a temporary folder tree: listing with filters,
// folders, several files, a refused initial name and folder mode.
#include "widgal/dbwidgets/CMyFileDialog.h"

#include <gtest/gtest.h>

#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"

namespace {

constexpr const char* kFiltre = "Grilles MNT (*.MNT;*.GRA)|*.MNT;*.GRA|Tous (*.*)|*.*||";

class Arbre : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\ARBRE\\SOUS"));
        for (const char* f : {"C:\\ARBRE\\a.MNT", "C:\\ARBRE\\b.GRA", "C:\\ARBRE\\c.txt", "C:\\ARBRE\\SOUS\\d.MNT"})
            ASSERT_TRUE(sys::replaceFile(f, "x"));
    }
};

std::string liste(CFileDialog& dlg)
{
    const ui::ListBox l(dlg.item(IDC_FICHIERS));
    std::string out;
    for (int i = 0; i < l.count(); ++i) out += (i ? "|" : "") + l.text(i);
    return out;
}

// Opens an entry of the list of the dialog running, as a double click does.
void ouvreCourant(ui::Driver& d, const char* entry)
{
    d.select(IDC_FICHIERS, entry).call([] {
        ui::Dialog* dlg = ui::currentModalDialog();
        dlg->send(ui::WM_COMMAND, ui::makeWParam(IDC_FICHIERS, ui::LBN_DBLCLK), static_cast<LPARAM>(dlg->item(IDC_FICHIERS)));
    });
}

// Opens an entry of the list as a double click does.
void ouvre(ui::Driver& d, CFileDialog& dlg, const char* entry)
{
    d.select(IDC_FICHIERS, entry).call([&dlg] {
        dlg.send(ui::WM_COMMAND, ui::makeWParam(IDC_FICHIERS, ui::LBN_DBLCLK), static_cast<LPARAM>(dlg.item(IDC_FICHIERS)));
    });
}

}  // namespace

TEST_F(Arbre, ListsTheFolderThroughTheFiltersAndItsSubFolders)
{
    CMyFileDialog dlg(1, "MNT", "C:\\ARBRE\\", OFN_FILEMUSTEXIST, kFiltre);
    ui::Driver d;
    d.call([&] {
         EXPECT_EQ(liste(dlg), "[..]|[SOUS]|a.MNT|b.GRA");
         EXPECT_EQ(sys::getForegroundWindow(), dlg.hwnd());
     })
        .select(IDC_TYPES, 1)
        .call([&] { EXPECT_EQ(liste(dlg), "[..]|[SOUS]|a.MNT|b.GRA|c.txt"); })
        .type(IDC_NOM_FICHIER, "*.txt")
        .key(ui::VK_RETURN)
        .call([&] { EXPECT_EQ(liste(dlg), "[..]|[SOUS]|c.txt"); });
    ouvre(d, dlg, "[SOUS]");
    d.call([&] { EXPECT_EQ(dlg.GetFolderPath(), "C:\\ARBRE\\SOUS"); })
        .type(IDC_NOM_FICHIER, "absent")
        .key(ui::VK_RETURN)
        .answer(ui::IDOK)
        .call([&] { EXPECT_FALSE(dlg.ended()); })
        .call([&] { dlg.setItemText(IDC_NOM_FICHIER, "d"); })
        .key(ui::VK_RETURN);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetPathName(), "C:\\ARBRE\\SOUS\\d.MNT");  // the default extension added
    EXPECT_EQ(dlg.GetFileTitle(), "d");
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_NE(d.boxes()[0].text.find("Fichier introuvable"), std::string::npos);
}

TEST_F(Arbre, SeveralFilesChosenTogether)
{
    CMyFileDialog dlg(1, nullptr, "C:\\ARBRE\\", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, kFiltre);
    ui::Driver d;
    d.call([&] {
         const ui::ListBox l(dlg.item(IDC_FICHIERS));
         l.setSel(2, true);
         l.setSel(3, true);
         dlg.setItemText(IDC_NOM_FICHIER, "");
     })
        .click(ui::IDOK);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetPathNames(), (std::vector<CString>{"C:\\ARBRE\\a.MNT", "C:\\ARBRE\\b.GRA"}));
}

TEST_F(Arbre, ARefusedInitialNameOpensAgainWithAnEmptyName)
{
    CMyFileDialog dlg(1, nullptr, "C:\\ARBRE\\a<b>.MNT", 0, kFiltre);
    ui::Driver d;
    d.call([&] { EXPECT_EQ(dlg.itemText(IDC_NOM_FICHIER), ""); }).type(IDC_NOM_FICHIER, "C:\\ARBRE\\a.MNT").key(ui::VK_RETURN);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetPathName(), "C:\\ARBRE\\a.MNT");
    EXPECT_EQ(dlg.CommDlgExtendedError(), 0u);
}

TEST_F(Arbre, FolderModeAnswersTheFolderShownOrAFileTyped)
{
    {
        CMyFileDialog dlg(1, nullptr, "C:\\ARBRE\\", 0, kFiltre);
        dlg.m_nFolderMode = 1;
        ui::Driver d;
        ouvre(d, dlg, "[SOUS]");
        d.call([&] { dlg.setItemText(IDC_NOM_FICHIER, ""); }).click(ui::IDOK);
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_EQ(dlg.m_nFolderMode, 2);
        EXPECT_EQ(dlg.GetPathName(), "C:\\ARBRE\\SOUS\\");
    }
    {
        CMyFileDialog dlg(1, nullptr, "C:\\ARBRE\\", 0, kFiltre);
        dlg.m_nFolderMode = 1;
        ui::Driver d;
        d.type(IDC_NOM_FICHIER, "b.GRA").key(ui::VK_RETURN);
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_EQ(dlg.m_nFolderMode, 1);
        EXPECT_EQ(dlg.GetPathName(), "C:\\ARBRE\\b.GRA");
    }
    {
        CMyFileDialog dlg(1, nullptr, "C:\\ARBRE\\", 0, kFiltre);
        ui::Driver d;
        d.key(ui::VK_ESCAPE);
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    }
}

TEST_F(Arbre, SavingOverAnExistingFileAsksFirst)
{
    CMyFileDialog dlg(0, "txt", "C:\\ARBRE\\c.txt", OFN_OVERWRITEPROMPT, kFiltre);
    ui::Driver d;
    d.key(ui::VK_RETURN).answer(ui::IDNO).call([&] { EXPECT_FALSE(dlg.ended()); }).key(ui::VK_RETURN).answer(ui::IDYES);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetPathName(), "C:\\ARBRE\\c.txt");
    EXPECT_EQ(d.boxes().size(), 2u);
}

// The folder chooser of the base library is the file dialog in folder mode
// once this library is loaded: folders only, the default title, the folder
// shown when OK is pressed, nothing on cancel.
TEST_F(Arbre, TheBaseLibrarysFolderChooser)
{
    char dossier[260] = "ancien";
    {
        ui::Driver d;
        d.call([&] {
             ui::Dialog* dlg = ui::currentModalDialog();
             ASSERT_NE(dlg, nullptr);
             EXPECT_EQ(dlg->text(), "Choisissez un répertoire");
             EXPECT_EQ(liste(static_cast<CFileDialog&>(*dlg)), "[..]|[SOUS]");  // no file listed
         });
        ouvreCourant(d, "[SOUS]");
        d.click(ui::IDOK);
        EXPECT_EQ(DOS::GetFolder(0, "C:\\ARBRE", dossier, nullptr), 1);
        EXPECT_STREQ(dossier, "C:\\ARBRE\\SOUS");
    }
    {
        ui::Driver d;
        d.call([&] { EXPECT_EQ(ui::currentModalDialog()->text(), "Dossier des relevés"); })
            .type(IDC_NOM_FICHIER, "SOUS")  // a folder typed opens it
            .key(ui::VK_RETURN)
            .type(IDC_NOM_FICHIER, "d.MNT")  // a file typed: its folder
            .key(ui::VK_RETURN);
        EXPECT_EQ(DOS::GetFolder(0, "C:\\ARBRE\\", dossier, "Dossier des relevés"), 1);
        EXPECT_STREQ(dossier, "C:\\ARBRE\\SOUS");
    }
    {
        ui::Driver d;
        d.call([&] { EXPECT_EQ(ui::currentModalDialog()->itemText(IDC_DOSSIER), "C:\\"); }).click(ui::IDOK);
        EXPECT_EQ(DOS::GetFolder(0, "C:\\", dossier, ""), 1);
        EXPECT_STREQ(dossier, "C:\\");  // a drive's root keeps its backslash
    }
    {
        ui::Driver d;
        d.key(ui::VK_ESCAPE);
        EXPECT_EQ(DOS::GetFolder(0, "C:\\ARBRE", dossier, nullptr), 0);
        EXPECT_STREQ(dossier, "");
    }
    EXPECT_EQ(DOS::GetFolder(0, nullptr, nullptr, nullptr), 0);
}
