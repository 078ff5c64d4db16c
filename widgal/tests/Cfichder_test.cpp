// The recent-file list between a combo box and the local settings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/ui/Dialog.h"
#include "fundal/tests/DossierDeTest.h"
#include "widgal/recent/Cfichder.h"

namespace {

using Fichder = DossierDeTest;

std::vector<std::string> items(const CComboBox& c)
{
    std::vector<std::string> r;
    std::string t;
    for (int i = 0; i < c.GetCount(); ++i) {
        c.GetLBText(i, t);
        r.push_back(t);
    }
    return r;
}

std::string stocke(int i)
{
    char v[100];
    return gets_ini("fichder", "LISTE", "l", ("FILE" + std::to_string(i)).c_str(), v, 100) < 0
               ? "(absent)"
               : std::string(v);
}

}  // namespace

TEST_F(Fichder, ReadList)
{
    for (int i = 0; i < 10; ++i)  // the list another test left
        sets_ini("fichder", "LISTE", "l", ("FILE" + std::to_string(i)).c_str(), nullptr);
    sets_ini("fichder", "LISTE", "l", "FILE0", "B.CHT");
    sets_ini("fichder", "LISTE", "l", "FILE1", "A.CHT");
    sets_ini("fichder", "LISTE", "l", "FILE3", "Z.CHT");  // beyond the maximum
    CComboBox combo;
    Cfichder f("LISTE", &combo, 3);
    f.ReadList();
    EXPECT_EQ(items(combo), (std::vector<std::string>{"B.CHT", "A.CHT"}));
    std::string texte;
    combo.GetWindowText(texte);
    EXPECT_EQ(texte, "B.CHT");
    // Read from the last key up, a file met again (any case) is skipped.
    sets_ini("fichder", "LISTE", "l", "FILE2", "b.cht");
    CComboBox autre;
    Cfichder("LISTE", &autre, 3).ReadList();
    EXPECT_EQ(items(autre), (std::vector<std::string>{"A.CHT", "b.cht"}));
    f.ReadList();  // nothing twice
    EXPECT_EQ(combo.GetCount(), 2);
    CComboBox vide;
    Cfichder zero("LISTE", &vide, 0);
    zero.ReadList();
    EXPECT_EQ(vide.GetCount(), 0);
}

TEST_F(Fichder, Add)
{
    const struct {
        std::vector<std::string> avant;
        const char* fichier;
        int garde;
        std::vector<std::string> apres;
    } cas[] = {
        {{"B.CHT", "a.cht"}, "A.CHT", 0, {"A.CHT", "B.CHT"}},
        {{"B.CHT", "a.cht"}, "A.CHT", 1, {"B.CHT", "a.cht"}},
        {{"B.CHT", "", "C.CHT"}, "A.CHT", 0, {"A.CHT", "B.CHT", "C.CHT"}},
        {{"B.CHT", "", "C.CHT"}, "A.CHT", 1, {"B.CHT", "", "C.CHT"}},
        {{}, "A.CHT", 1, {"A.CHT"}},
    };
    for (const auto& k : cas) {
        CComboBox combo;
        for (const auto& s : k.avant) combo.AddString(s.c_str());
        Cfichder("S", &combo, 5).Add(k.fichier, k.garde);
        EXPECT_EQ(items(combo), k.apres);
    }
}

TEST_F(Fichder, WriteList)
{
    sets_ini("fichder", "LISTE", "l", "FILE2", "ANCIEN");
    CComboBox combo;
    for (const char* s : {"A", "A", "X*", "", "B"}) combo.AddString(s);
    Cfichder f("LISTE", &combo, 5);
    f.WriteList();
    EXPECT_EQ(stocke(0), "A");
    EXPECT_EQ(stocke(1), "B");
    EXPECT_EQ(stocke(2), "ANCIEN");
    Cfichder un("LISTE", &combo, 1);
    combo.InsertString(0, "C");
    un.WriteList();
    EXPECT_EQ(stocke(0), "C");
    EXPECT_EQ(stocke(1), "B");
    // A copy keeps the same list and combo.
    Cfichder copie = un;
    EXPECT_EQ(copie.m_pCombo, &combo);
    EXPECT_EQ(copie.m_Section, "LISTE");
}

// The same list with and without a window: a file differs from another by
// its accents, not by its case.
TEST_F(Fichder, AccentsTellFilesApartWithOrWithoutAWindow)
{
    ui::DialogTemplate t;
    t.title = "Fichiers";
    t.cx = 200;
    t.cy = 100;
    t.controls = {ui::comboBox(10, 0, 0, 200, 80, ui::CBS_DROPDOWN)};
    ui::Dialog dialog;
    dialog.setTemplate(t);
    dialog.createModeless();
    const struct {
        std::vector<std::string> avant;
        const char* fichier;
        std::vector<std::string> apres;
    } cas[] = {
        {{"Entrée.CHT", "B.CHT"}, "ENTREE.CHT", {"ENTREE.CHT", "Entrée.CHT", "B.CHT"}},
        {{"Entrée.CHT", "B.CHT"}, "ENTRÉE.CHT", {"ENTRÉE.CHT", "B.CHT"}},
        {{"B.CHT", "entrée.cht"}, "Entrée.CHT", {"Entrée.CHT", "B.CHT"}},
        {{"ÉTÉ.CHT", "ete.cht"}, "été.cht", {"été.cht", "ete.cht"}},
    };
    for (bool fenetre : {false, true}) {
        for (const auto& k : cas) {
            SCOPED_TRACE(testing::Message() << (fenetre ? "with a window: " : "without: ") << k.fichier);
            CComboBox combo;
            if (fenetre) combo.subclass(dialog.item(10));
            for (const auto& s : k.avant) combo.AddString(s.c_str());
            Cfichder("S", &combo, 5).Add(k.fichier, 0);
            EXPECT_EQ(items(combo), k.apres);
            // The search goes round from the item after start, as the control's.
            EXPECT_EQ(combo.FindStringExact(0, k.apres[0].c_str()), 0);
            EXPECT_EQ(combo.FindStringExact(-1, "absent"), CComboBox::CB_ERR);
            if (fenetre) {
                combo.ResetContent();
                combo.unsubclass();
            }
        }
    }
}
