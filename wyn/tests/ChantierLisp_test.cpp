// The chantier and settings LISP functions through the console host on
// fixture chantiers, the chantier dialog driven by ui::Driver, and the
// files rewritten checked against golden files.
#include <gtest/gtest.h>

#include <string>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"

namespace {

constexpr const char* kA = "C:\\CH\\A.CHT";
constexpr const char* kB = "C:\\CH\\B.CHT";

// Two chantiers with a title and their four tables, the services file.
void fixtures()
{
    wyntest::chantier_socle();
    if (testing::Test::HasFatalFailure()) return;
    const std::string& tables = wyntest::kTablesChantier;
    ASSERT_TRUE(sys::replaceFile(kA, "'chantier A\r\n$VARCHT;TITRE;Chantier A\r\n$GESULME;PROJECTION;6\r\n" + tables +
                                         "$FUNDAL;FICHIERS;A1.DWG,A2.DWG\r\n$SEC;NOM;un;deux\r\n$SEC;AUTRE;x\r\n"
                                         "$VIEUX;LIGNE;1\r\nVAR;NIVEAU;1\r\n"));
    ASSERT_TRUE(sys::replaceFile(kB, "$VARCHT;TITRE;Chantier B\r\n$GESULME;PROJECTION;6\r\n" + tables + "$FUNDAL;FICHIERS;B.DWG\r\n"));
}

// The script after the definition of tag.
std::string console(const std::string& script) { return wyntest::console(wyntest::kTag + script); }

using wyntest::tag;

std::string lit(const char* chemin)
{
    std::string s;
    EXPECT_TRUE(sys::readFile(chemin, s)) << chemin;
    return s;
}

std::string golden(const char* nom)
{
    std::string s;
    EXPECT_TRUE(sys::readFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/chantier/" + nom), s))
        << nom;
    return s;
}

// The chantier dialog: its title checked, a file typed and OK, or Cancel.
void choisit(ui::Driver& d, const char* titre, const char* fichier)
{
    d.call([titre] {
        ui::Dialog* dlg = ui::currentModalDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->text(), titre);
    });
    if (fichier) d.type(1148, fichier).close(ui::IDOK);
    else d.close(ui::IDCANCEL);
}

}  // namespace

TEST(ChantierLisp, CurrentChantierChosenWithTheDialogAndTheFileListSet)
{
    fixtures();
    ui::Driver d;
    choisit(d, "Chantier désiré", kB);        // (S_CHTDEF 2)
    choisit(d, "Autre", kA);                  // (S_CHTDEF 12 "Autre")
    choisit(d, "Chantier désiré", nullptr);   // (S_CHTDEF 2), cancelled
    const std::string out = console(
        "(tag \"D1\" (S_CHTDEF \"C:\\\\CH\\\\A.CHT\" 1))\n(tag \"F1\" FICHREM$)\n"
        "(tag \"D2\" (S_CHTDEF 2))\n(tag \"F2\" FICHREM$)\n"
        "(tag \"D12\" (S_CHTDEF 12 \"Autre\"))\n(tag \"R12\" (S_CHTREAD))\n(setq FICHREM$ nil)\n"
        "(tag \"DC\" (S_CHTDEF 2))\n(tag \"FC\" FICHREM$)\n(tag \"RC\" (S_CHTREAD))\n");
    // Flags 1 with a current chantier: its path, no dialog.
    EXPECT_EQ(tag(out, "D1"), "\"C:\\\\CH\\\\A.CHT\"") << out;
    EXPECT_EQ(tag(out, "F1"), "\"A1.DWG,A2.DWG\"") << out;
    EXPECT_EQ(tag(out, "D2"), "\"C:\\\\CH\\\\B.CHT\"") << out;
    EXPECT_EQ(tag(out, "F2"), "\"B.DWG\"") << out;
    // Flags 12: the six parts of the chantier chosen, the current one kept.
    const std::string six = tag(out, "D12");
    EXPECT_EQ(six.substr(0, 17), "(\"C:\\\\CH\\\\A.CHT\" ") << out;
    EXPECT_NE(six.find("\"C:\\\\CH\\\\\" \"A\" \".CHT\" \"Chantier A\")"), std::string::npos) << six;
    EXPECT_EQ(tag(out, "R12"), "\"C:\\\\CH\\\\B.CHT\"") << out;
    // Cancelled: nil, and FICHREM$ set all the same.
    EXPECT_EQ(tag(out, "DC"), "nil") << out;
    EXPECT_EQ(tag(out, "FC"), "\"B.DWG\"") << out;
    EXPECT_EQ(tag(out, "RC"), "\"C:\\\\CH\\\\B.CHT\"") << out;
}

TEST(ChantierLisp, VariablesWrittenChangedAndCompressedAgainstGoldenFiles)
{
    fixtures();
    const std::string out = console(
        "(S_CHTDEF \"C:\\\\CH\\\\A.CHT\")\n"
        "(tag \"R1\" (S_CHTRVAR 1 \"$SEC\" \"NOM\"))\n(tag \"RT\" (S_CHTRVAR \"$SEC\" \"*\"))\n"
        "(tag \"W1\" (S_CHTWVAR \"$SEUL\"))\n"
        "(tag \"W2\" (S_CHTWVAR \"$SEC\" \"NOM\" \"un\" \"deux\" \"trois\" 4 \"ignore\"))\n"
        "(tag \"W3\" (S_CHTWVAR \"$NEUF\" \"CLE\" \"valeur\"))\n"
        "(tag \"C1\" (S_CHTCVAR \"$SEC\" \"AUTRE\"))\n(tag \"C2\" (S_CHTCVAR \"$VIEUX\" \"LIGNE\" \"OLD\"))\n"
        "(tag \"C3\" (S_CHTCVAR \"$VIEUX\" \"*\" \"TROPLONG\"))\n");
    EXPECT_EQ(tag(out, "R1"), "(\"$SEC\")") << out;
    EXPECT_EQ(tag(out, "RT"), "(\"$SEC\" \"NOM\" \"un\" \"deux\" \"$SEC\" \"AUTRE\" \"x\")") << out;
    EXPECT_EQ(tag(out, "W1"), "nil") << out;
    EXPECT_EQ(tag(out, "W2"), "4") << out;  // what Setvar answers
    EXPECT_EQ(tag(out, "W3"), "2") << out;
    EXPECT_EQ(tag(out, "C1"), "1") << out;
    EXPECT_EQ(tag(out, "C2"), "1") << out;
    EXPECT_EQ(tag(out, "C3"), "nil") << out;
    EXPECT_EQ(lit(kA), golden("ecrit.cht"));
    const std::string out2 = console("(S_CHTDEF \"C:\\\\CH\\\\A.CHT\")\n(tag \"K\" (S_CHTCMPRS))\n"
                                     "(tag \"K2\" (S_CHTCMPRS \"C:\\\\CH\\\\ABSENT.CHT\"))\n");
    EXPECT_EQ(tag(out2, "K"), "1") << out2;
    EXPECT_EQ(tag(out2, "K2"), "nil") << out2;
    EXPECT_EQ(lit(kA), golden("compresse.cht"));
}

TEST(ChantierLisp, ChantierRunNewChantierAndSettings)
{
    fixtures();
    sys::deleteFile("C:\\CH\\NEUF.CHT");  // made below
    ASSERT_TRUE(sys::replaceFile("C:\\CH\\RUN.CHT", "$VARCHT;TITRE;Run\r\nVCINIT;ESSAI;*;*\r\nVAINIT;APP;*;*;C;Essai\r\n"));
    const std::string longue(280, 'x');
    const std::string out = console(
        "(S_CHTDEF \"C:\\\\CH\\\\RUN.CHT\")\n(tag \"L\" (S_CHTLOAD))\n(S_CHTDEF \"C:\\\\CH\\\\A.CHT\")\n"
        "(tag \"LL\" (S_CHTLOAD \"C:\\\\" + longue + ".CHT\"))\n"
        "(tag \"L0\" (S_CHTLOAD \"C:\\\\CH\\\\ABSENT.CHT\"))\n"
        "(tag \"N\" (S_CHTNEW \"C:\\\\CH\\\\NEUF\"))\n(tag \"NX\" (S_CHTNEW 3))\n"
        "(tag \"M\" (S_INIMOD \"\" \"L\" \"ESSAI\" \"REEL\" 2.5))\n"
        "(tag \"MI\" (S_INIMOD \"MONINI\" \"L\" \"ESSAI\" \"ENTIER\" 12))\n"
        "(tag \"MT\" (S_INIMOD \"MONINI\" \"L\" \"ESSAI\" \"TEXTE\" \"abc\"))\n"
        "(tag \"MN\" (S_INIMOD \"MONINI\" \"L\" \"ESSAI\" \"RIEN\"))\n"
        "(tag \"I\" (S_INICHR \"\" \"L\" \"ESSAI\" \"REEL\"))\n"
        "(tag \"II\" (S_INICHR \"MONINI\" \"\" \"ESSAI\" \"ENTIER\"))\n"
        "(tag \"IA\" (S_INICHR \"MONINI\" \"L\" \"ESSAI\" \"ABSENT\"))\n"
        "(tag \"P1\" (S_INICHR \"..\\\\..\\\\secret\" \"L\" \"S\" \"K\"))\n"
        "(tag \"P2\" (S_INIMOD \"C:\\\\autre.ini\" \"L\" \"S\" \"K\" \"v\"))\n"
        "(tag \"P3\" (S_INICHR \"a/b\" \"L\" \"S\" \"K\"))\n"
        "(S_PRJINIT 5 \"Cinq\")\n(S_PRJINIT 6 \"Six\")\n(princ \"\\nDIAG0\")\n(S_DIAGBASE)\n(princ \"\\nDIAG1\")\n"
        "(tag \"Q\" (S_DIAGBASE -1))\n(princ \"\\nDIAGFIN\")\n");
    // The runner's line count.
    EXPECT_EQ(tag(out, "L"), "2") << out;
    EXPECT_EQ(tag(out, "LL"), "nil") << out;
    EXPECT_NE(out.find("S_CHTLOAD : chemin de plus de 271 caract"), std::string::npos) << out;
    EXPECT_EQ(tag(out, "L0"), "nil") << out;
    EXPECT_NE(tag(out, "N"), "0") << out;
    EXPECT_TRUE(sys::fileExists("C:\\CH\\NEUF.CHT"));
    // Made from the current chantier.
    EXPECT_NE(lit("C:\\CH\\NEUF.CHT").find("VAR;NIVEAU;1"), std::string::npos) << lit("C:\\CH\\NEUF.CHT");
    EXPECT_EQ(tag(out, "NX"), "nil") << out;
    EXPECT_EQ(tag(out, "MN"), "nil") << out;
    EXPECT_EQ(tag(out, "I"), "\"2.500000\"") << out;
    EXPECT_EQ(tag(out, "II"), "\"12\"") << out;
    EXPECT_EQ(tag(out, "IA"), "nil") << out;
    char t[100] = {};
    EXPECT_GT(gets_ini("MONINI", "ESSAI", "L", "TEXTE", t, sizeof t), 0);
    EXPECT_STREQ(t, "abc");
    // A path in place of a settings name: refused with a line.
    for (const char* p : {"P1", "P2", "P3"}) EXPECT_EQ(tag(out, p), "nil") << p << out;
    EXPECT_NE(out.find("S_INICHR : nom de param"), std::string::npos) << out;
    EXPECT_NE(out.find("S_INIMOD : nom de param"), std::string::npos) << out;
    EXPECT_FALSE(sys::fileExists("C:\\autre.ini"));
    // Every project, then the current one only.
    const size_t d0 = out.find("\nDIAG0"), d1 = out.find("\nDIAG1"), fin = out.find("\nDIAGFIN");
    ASSERT_TRUE(d0 != std::string::npos && d1 != std::string::npos && fin != std::string::npos) << out;
    auto projets = [](const std::string& texte) {
        size_t n = 0;
        for (size_t p = texte.find("***** projet n"); p != std::string::npos; p = texte.find("***** projet n", p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(projets(out.substr(d0, d1 - d0)), 2u) << out;
    EXPECT_EQ(projets(out.substr(d1, fin - d1)), 1u) << out;
    EXPECT_NE(out.substr(d1, fin - d1).find("projet courant"), std::string::npos) << out;
    EXPECT_EQ(tag(out, "Q"), "nil") << out;
}
