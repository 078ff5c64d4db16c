// The row drawing of the list controls: colours of a selected row, of a
// cell marked with "*", the alignment of the columns and the check box.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListView.h"
#include "wyn/drafting/Messages.h"

namespace {

constexpr int kListe = 100;

struct Page {
    ui::Dialog dialog;
    ui::ListView liste;

    explicit Page(std::uint32_t etendu)
    {
        ui::DialogTemplate t;
        t.title = "Liste";
        t.cx = 200;
        t.cy = 100;
        t.style = ui::WS_POPUP | ui::WS_CAPTION;
        t.controls = {ui::listView(kListe, 0, 0, 200, 100, ui::LVS_REPORT | ui::LVS_OWNERDRAWFIXED)};
        dialog.setTemplate(t);
        dialog.createModeless();
        liste.subclass(dialog.item(kListe));
        liste.setExtendedStyle(etendu);
        liste.insertColumn(0, "Nom", ui::LVCFMT_LEFT, 40);
        liste.insertColumn(1, "X", ui::LVCFMT_RIGHT, 60);
        liste.insertColumn(2, "Y", ui::LVCFMT_CENTER, 80);
        for (int r = 0; r < 2; ++r) {
            liste.insertItem(r, "P" + std::to_string(r));
            liste.setItemText(r, 1, r == 1 ? "12.5*" : "12.5");
            liste.setItemText(r, 2, "3");
        }
        liste.setCheck(1, true);
    }
    std::string dessine(int ligne, unsigned etat)
    {
        ui::Canvas c(200, 40);
        ui::DrawItemStruct d;
        d.ctlType = ui::ODT_LISTVIEW;
        d.itemId = static_cast<unsigned>(ligne);
        d.itemState = etat;
        d.dc = &c;
        d.rcItem = ui::Rect{0, 0, 180, 17};
        c.setTextColor(ui::rgb(1, 2, 3));
        liste_couleur_item(liste, d);
        EXPECT_EQ(c.textColor(), ui::rgb(1, 2, 3));  // given back as it was
        return c.text();
    }
};

TEST(Messages, RowsDrawnByStateAndMark)
{
    Page p(0);
    const std::string simple = p.dessine(0, 0);
    EXPECT_NE(simple.find("fill 0,0-40,17 #ffffff"), std::string::npos) << simple;
    EXPECT_NE(simple.find("#000000 \" P0\""), std::string::npos) << simple;
    const std::string choisie = p.dessine(0, ui::ODS_SELECTED);
    EXPECT_NE(choisie.find("fill 40,0-100,17 #000000"), std::string::npos) << choisie;
    EXPECT_NE(choisie.find("#ffffff \" 12.5\""), std::string::npos) << choisie;
    // A cell ending with "*" on its own colour, selected or not.
    for (unsigned etat : {0u, static_cast<unsigned>(ui::ODS_SELECTED)}) {
        const std::string marquee = p.dessine(1, etat);
        EXPECT_NE(marquee.find("fill 40,0-100,17 #fa9696"), std::string::npos) << marquee;
    }
}

TEST(Messages, CheckBoxInTheFirstColumn)
{
    Page p(ui::LVS_EX_CHECKBOXES);
    const std::string coche = p.dessine(1, 0), vide = p.dessine(0, 0);
    EXPECT_EQ(coche.find("\" P1\""), std::string::npos) << coche;  // the box instead of the text
    EXPECT_NE(coche.find("control 0,0-17,17 check"), std::string::npos) << coche;
    EXPECT_NE(coche, vide);  // checked and not
}


// The text entry box answered as a batch run (its default button, OK): the
// text as it was and its length.
TEST(Messages, TextEntryAnsweredByItsDefault)
{
    char texte[16] = "abc";
    EXPECT_EQ(ut_edit_chaine(texte, 10, "Titre", nullptr, 0), 3);
    EXPECT_STREQ(texte, "abc");
    EXPECT_EQ(ut_edit_chaine(nullptr, 10, "Titre", nullptr, 0), -1);
}

}  // namespace
