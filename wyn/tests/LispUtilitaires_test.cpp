// The LISP utilities through the console host with the plug-in: each row's
// value and printed lines, the code pages against Python's cp850 codec,
// the entity test on a record read back from a channel, the text entry
// box driven by ui::Driver, and the test entries kept to Debug sessions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fundal/settings/settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"
#include "wyn/tests/B2cAides.h"

namespace {

using wyntest::tag;

std::string console(const std::string& script) { return wyntest::console(wyntest::kTag + script); }

// A LINE of layer 0 written by a channel, read back as a record r.
std::string recordLigne()
{
    std::string f = b2ctest::dossierTest() + "\\ligne.dxf";
    for (size_t i = 0; (i = f.find('\\', i)) != std::string::npos; i += 2) f.insert(i, 1, '\\');
    return "(setq e (entmakex '((0 . \"LINE\") (8 . \"0\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))))\n"
           "(S_DWOPEN 1 \"" + f + "\")\n(S_DWRITE 1 e)\n(S_DWCLOSE 1)\n"
           "(S_DROPEN 2 \"" + f + "\")\n(setq r (S_DGETES 2))\n(S_DRCLOSE 2)\n";
}

TEST(LispUtilitaires, RowsAndTheirValues)
{
    setenv("TAVIK_ESSAI_VARG", "valeur lue", 1);
    const std::string out = console(
        "(tag \"B1\" (S_BINNUM \"101\"))\n(tag \"B2\" (S_BINNUM \"101\" 1))\n(tag \"B3\" (S_BINNUM \"101\" 0))\n"
        "(tag \"B33\" (S_BINNUM \"" + std::string(33, '1') + "\"))\n(tag \"B32\" (S_BINNUM \"" + std::string(32, '1') +
        "\" 1))\n(tag \"B2X\" (S_BINNUM \"102\"))\n(tag \"BN\" (S_BINNUM 5))\n"
        "(tag \"P\" (S_STR9247 \"C:\\\\TAVIK_32\\\\INI\\\\a.ini\"))\n"
        "(tag \"DOS\" (S_STRDOS \"éàçèê\"))\n(tag \"WIN\" (S_STRWIN \"x\x82\x85\x87\x8A\x88\"))\n"
        "(tag \"V\" (S_GETVARG \"tavik_essai_varg\"))\n(tag \"V0\" (S_GETVARG \"TAVIK_ESSAI_ABSENTE\"))\n"
        "(tag \"CR\" (S_CRPRINTF))\n(tag \"SV\" (S_SETVARG 1 2))\n(tag \"Z\" (S_ZEISS))\n"
        "(tag \"C3\" (S_CHRONO 3))\n(tag \"C2\" (S_CHRONO 2))\n(tag \"CK\" (> (S_CLOCK) 0))\n"
        "(tag \"AL\" (S_ALARM 440 10))\n(tag \"EC\" (S_ENDCMDE))\n"
        "(tag \"WN\" (S_WauLayerColor 1))\n");
    unsetenv("TAVIK_ESSAI_VARG");
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "B1"), "5.0");
    EXPECT_EQ(tag(out, "B2"), "5");
    EXPECT_EQ(tag(out, "B3"), "5.0");
    EXPECT_EQ(tag(out, "B33"), "nil");
    EXPECT_EQ(wyntest::occurrences(out, "Dépassement de capacité (32 caractères maximum)"), 2);  // 33 ones, "102"
    EXPECT_EQ(tag(out, "B32"), "-1");  // all 32 bits: the integer's two's complement
    EXPECT_EQ(tag(out, "B2X"), "nil");
    EXPECT_EQ(tag(out, "BN"), "nil");
    EXPECT_EQ(tag(out, "P"), "\"C:/TAVIK_32/INI/a.ini\"");
    // Python: 'éàçèê'.encode('cp850') read as cp1252.
    EXPECT_EQ(tag(out, "DOS"), "\"\x82\x85\x87\x8A\x88\"");
    EXPECT_EQ(tag(out, "WIN"), "\"xéàçèê\"");
    EXPECT_EQ(tag(out, "V"), "\"valeur lue\"");
    EXPECT_EQ(tag(out, "V0"), "nil");
    EXPECT_EQ(tag(out, "CR"), "T");
    EXPECT_EQ(tag(out, "SV"), "nil");
    EXPECT_EQ(tag(out, "Z"), "nil");
    // Tenths of a second: the script runs in well under a minute.
    const double c2 = std::atof(tag(out, "C2").c_str());
    EXPECT_GE(c2, 0.0);
    EXPECT_LT(c2, 600.0);
    EXPECT_EQ(tag(out, "CK"), "T");
    EXPECT_EQ(tag(out, "AL"), "nil");
    EXPECT_EQ(tag(out, "EC"), "nil");
    // No style tables loaded.
    EXPECT_NE(out.find("Pas de wau Courante"), std::string::npos);
    EXPECT_EQ(tag(out, "WN"), "nil");
}

TEST(LispUtilitaires, EntityTestAndListings)
{
    const std::string out = console(
        recordLigne() + "(tag \"T\" (S_ETESTE r \"P=0\"))\n(tag \"T1\" (S_ETESTE r \"P=AUTRE\"))\n"
                        "(tag \"F\" (S_ETESTE r \"P=0\" 1))\n(tag \"TX\" (S_ETESTE e \"P=0\"))\n"
                        "(tag \"A\" (S_AFFICHE r))\n(tag \"AX\" (S_AFFICHE \"r\"))\n"
                        "(setq c (S_VCINIT \"PTS\" \"*\" \"*\"))\n(S_AVCOPY c (ssget \"X\"))\n"
                        "(tag \"I\" (S_VCIMP c))\n(tag \"IX\" (S_VCIMP nil))\n(tag \"AC\" (S_AFFICHE c))\n"
                        "(tag \"N\" (numberp (S_VCANALYS c)))\n(tag \"NP\" (numberp (S_VCANALYS 0)))\n"
                        "(tag \"NX\" (S_VCANALYS \"c\"))\n"
                        "(tag \"W0\" (S_WauLayerColor 0 e))\n");
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "T"), "1");
    EXPECT_EQ(tag(out, "T1"), "0");
    EXPECT_EQ(tag(out, "F"), "((-4 . \"<AND\") (8 . \"0\") (-4 . \"AND>\"))");
    // A drawing entity is not an in-memory record.
    EXPECT_EQ(tag(out, "TX"), "nil");
    EXPECT_EQ(tag(out, "A"), "T");
    EXPECT_EQ(tag(out, "AX"), "nil");
    // The one LINE copied into the layer, listed once by S_VCIMP and once
    // by S_AFFICHE.
    EXPECT_EQ(tag(out, "I"), "1.0");
    EXPECT_EQ(wyntest::occurrences(out, "1 vecteurs affichés"), 2);
    EXPECT_EQ(tag(out, "IX"), "nil");
    EXPECT_EQ(tag(out, "AC"), "T");
    EXPECT_EQ(tag(out, "N"), "T");
    EXPECT_EQ(tag(out, "NP"), "T");
    EXPECT_EQ(tag(out, "NX"), "nil");
}

TEST(LispUtilitaires, TextEntryWithCaptionLimitAndCancel)
{
    ui::Driver d;
    d.call([] {
         ui::Dialog* dlg = ui::currentModalDialog();
         ASSERT_NE(dlg, nullptr);
         EXPECT_EQ(dlg->text(), "Nom du point");
         EXPECT_EQ(ui::Edit(dlg->item(IDC_EDIT_LIGNE)).limit(), 10);
         EXPECT_EQ(ui::Edit(dlg->item(IDC_EDIT_LIGNE)).text(), "P12");
     })
        .call([] { ui::Edit(sys::getFocus()).setSel(0, -1); })
        .type(IDC_EDIT_LIGNE, "P13 bis")
        .key(ui::VK_RETURN);
    d.call([] { ASSERT_NE(ui::currentModalDialog(), nullptr); }).close(ui::IDCANCEL);
    const std::string out = console("(tag \"E\" (S_CENTREE \"P12\" 10 \"/TNom du point\" \"/Haide\"))\n"
                                    "(tag \"EC\" (S_CENTREE \"P12\"))\n");
    SCOPED_TRACE(out);
    EXPECT_EQ(tag(out, "E"), "(\"P13 bis\")");
    EXPECT_EQ(tag(out, "EC"), "nil");
}

TEST(LispUtilitaires, TestEntriesOnlyInDebugSessions)
{
    const std::string sans = console("(tag \"W\" (S_WYN))\n(command \"TBM\")\n");
    EXPECT_EQ(tag(sans, "W"), "nil") << sans;
    EXPECT_EQ(wyntest::occurrences(sans, "Fonction de test (réglage Debug)"), 2) << sans;
    ASSERT_GT(sets_ini("TAVIK", "ACAD", "L", "Debug", "1"), 0);
    // TBM's box shows the prompt's status (RTNORM), answered as a batch run.
    const std::string avec = console("(command \"TBM\" 2.5)\n(tag \"W\" (S_WYN))\n");
    EXPECT_EQ(wyntest::occurrences(avec, "Fonction de test"), 0) << avec;
    EXPECT_NE(avec.find("res = 5100"), std::string::npos) << avec;
    sets_ini("TAVIK", "ACAD", "L", "Debug", nullptr);
}

}  // namespace
