// The title and choice dialog driven by ui::Driver.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/zones/Dtitre.h"

// Drives a Dtitre from outside: each test fills its public fields, queues steps on a ui::Driver,
// then calls DoModal, during which the driver reads the controls and closes the box. What the
// steps captured is checked once DoModal has returned 1 for IDOK or 2 for IDCANCEL.
TEST(Dtitre, ZoneCreationWithoutAProjectShowsTheDefaultExample)
{
    chtdef.m_NomCht.clear();
    Dtitre d;
    d.m_Mode = 2;
    d.m_Titre = "Nouvelles zones";
    std::string exemple, bouton, titre;
    ui::Driver pilote;
    pilote
        .call([&] {
            exemple = d.itemText(Dtitre::IDC_EXEMPLE);
            bouton = d.itemText(ui::IDOK);
            titre = d.text();
        })
        .type(Dtitre::IDC_TEXTE, "DES,PR1")
        .close(ui::IDOK);
    EXPECT_EQ(d.DoModal(), 1);
    // The literal is split after \xE9 because a hex escape swallows every hex digit behind it, and
    // the "e" of "era" is one.
    EXPECT_EQ(exemple, "Exemple : 'DES,PR1,PROFIL5,/050DES' Cr\xE9" "era :\r\n 05000DES,05000PR1,05000PROFIL5 et 050DES");
    EXPECT_EQ(bouton, "CREER ZONES");
    EXPECT_EQ(titre, "Nouvelles zones");
    EXPECT_EQ(d.m_Texte, "DES,PR1");
}

TEST(Dtitre, AnEmptyListIsShownOpen)
{
    Dtitre d;
    d.m_Mode = 3;
    bool ouverte = false, visible = false;
    ui::Driver pilote;
    pilote
        .call([&] {
            ui::ComboBox c(d.item(Dtitre::IDC_CHOIX));
            ouverte = c.droppedState();
            visible = c.isVisible();
        })
        .close(ui::IDCANCEL);
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_TRUE(ouverte);
    EXPECT_TRUE(visible);
}

TEST(Dtitre, ADefaultThatBeginsAnItemSelectsIt)
{
    struct Cas {
        const char* defaut;
        const char* choisi;
        bool ouverte;
    } cas[] = {// A list without free typing takes no text of its own: none chosen.
               {"BE", "BETA", false}, {"", "ALPHA", true}, {"ZZ", "", true}};
    // The items are given unsorted: an empty default yields ALPHA although GAMMA was put in first.
    // "BE" begins BETA alone, and the list then stays closed.
    for (const Cas& c : cas) {
        Dtitre d;
        d.m_Mode = 1;
        d.m_Items = {"GAMMA", "BETA", "ALPHA"};
        d.m_Defaut = c.defaut;
        bool ouverte = false;
        ui::Driver pilote;
        pilote.call([&] { ouverte = ui::ComboBox(d.item(Dtitre::IDC_CHOIX)).droppedState(); }).close(ui::IDOK);
        EXPECT_EQ(d.DoModal(), 1) << c.defaut;
        EXPECT_EQ(d.m_TexteCombo, c.choisi) << c.defaut;
        EXPECT_EQ(ouverte, c.ouverte) << c.defaut;
    }
}
