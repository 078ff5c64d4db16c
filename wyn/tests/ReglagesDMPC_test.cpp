// DMPC settings: the settings chain of a commune, parameters from the
// project file and the settings stores, the symbol table, the sheet
// template, file-name patterns and the two text helpers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/ReglagesDMPC.h"

namespace {

struct Reglages : ::testing::Test {
    void TearDown() override
    {
        chtdef.Close();
        chtdef.m_NomCht.clear();
        for (const char* nom : {"DMPC38", "DMPC00", "TAVIK", "DMPC75"})
            for (const char* lettres : {"L", "R"}) {
                sets_ini(nom, "DMPCVAR", lettres, "NOMFDA", nullptr);
                sets_ini(nom, "DMPCVAR", lettres, "TEMPLATE_DWT", nullptr);
                sets_ini(nom, "AUTRE", lettres, "NOMFDA", nullptr);
            }
        g_SymbolesDMPC = table_symboles_dmpc{};
    }
    // The current project's file with these lines.
    void projet(const std::string& lignes)
    {
        sys::createDirectories("C:\\AFF");
        ASSERT_TRUE(sys::replaceFile("C:\\AFF\\DMPC.CHT", lignes));
        chtdef.m_NomCht = "C:\\AFF\\DMPC.CHT";
    }
};

TEST_F(Reglages, ChainOfACommune)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(dmpc_chaine_reglages("38185"), (V{"DMPC38", "DMPC00", "TAVIK"}));
    EXPECT_EQ(dmpc_chaine_reglages("AB123"), (V{"DMPC00", "TAVIK"}));
    EXPECT_EQ(dmpc_chaine_reglages("00123"), (V{"DMPC00", "TAVIK"}));
    EXPECT_EQ(dmpc_chaine_reglages(""), (V{"DMPC00", "TAVIK"}));
    EXPECT_EQ(dmpc_chaine_reglages(nullptr), (V{"DMPC00", "TAVIK"}));
}

TEST_F(Reglages, ParametersFromTheProjectThenTheChain)
{
    ASSERT_GT(sets_ini("DMPC00", "DMPCVAR", "L", "NOMFDA", "DA00_%d.txt"), 0);
    CString r;
    EXPECT_EQ(dmpc_parametre("38185", r, "NOMFDA"), 11);
    EXPECT_EQ(r, "DA00_%d.txt");
    // The department's settings first; a value of one character is none;
    // the reference store after the local one.
    ASSERT_GT(sets_ini("DMPC38", "DMPCVAR", "L", "NOMFDA", "x"), 0);
    ASSERT_GT(sets_ini("DMPC38", "DMPCVAR", "R", "NOMFDA", "ref38.txt"), 0);
    EXPECT_EQ(dmpc_parametre("38185", r, "NOMFDA"), 11);
    EXPECT_EQ(r, "DA00_%d.txt");
    sets_ini("DMPC38", "DMPCVAR", "L", "NOMFDA", nullptr);
    EXPECT_EQ(dmpc_parametre("38185", r, "NOMFDA"), 9);
    EXPECT_EQ(r, "ref38.txt");
    // Another section.
    ASSERT_GT(sets_ini("TAVIK", "AUTRE", "L", "NOMFDA", "autre.txt"), 0);
    EXPECT_EQ(dmpc_parametre("75056", r, "NOMFDA", "AUTRE"), 9);
    EXPECT_EQ(r, "autre.txt");
    // The project wins; a project line without a value does not count.
    projet("#DMPCINI;NOMFDA;projet_%d.txt\r\n#DMPCINI;NOMFLEVE\r\n");
    EXPECT_EQ(dmpc_parametre("38185", r, "NOMFDA"), 1);
    EXPECT_EQ(r, "projet_%d.txt");
    r = "%d%c%s%p.txt";
    EXPECT_LE(dmpc_parametre("38185", r, "NOMFLEVE"), 0);
    // Nothing found: the caller's value stays (never the project's path).
    EXPECT_EQ(r, "%d%c%s%p.txt");
    EXPECT_LE(dmpc_parametre("38185", r, "NULLE"), 0);
    EXPECT_EQ(r, "%d%c%s%p.txt");
}

TEST_F(Reglages, SheetTemplate)
{
    CString r;
    EXPECT_EQ(dmpc_chemin_template("38185", r), std::string(pvg->DirRef) + "ENTETES\\TEMPLATES\\CART_DMPC.dwg");
    ASSERT_GT(sets_ini("DMPC38", "DMPCVAR", "L", "TEMPLATE_DWT", "C:\\MODELES\\DMPC38.dwg"), 0);
    EXPECT_EQ(dmpc_chemin_template("38185", r), "C:\\MODELES\\DMPC38.dwg");
    EXPECT_EQ(r, "C:\\MODELES\\DMPC38.dwg");
}

TEST_F(Reglages, SymbolTable)
{
    ASSERT_GT(sets_ini("DMPC38", "DMPCSYM", "L", "BORNE123456", "5;CODE12345;150;Borne nouvelle posée par le géomètre expert"),
              0);
    ASSERT_GT(sets_ini("DMPC38", "DMPCSYM", "L", "MUR", "2;M;201;Mur mitoyen;suite"), 0);
    ASSERT_GT(sets_ini("DMPC38", "DMPCSYM", "L", "COURT", "1;C;300"), 0);
    EXPECT_EQ(dmpc_charge_symboles("38185", 0), 0);
    EXPECT_EQ(dmpc_charge_symboles("38185", 1), 2);
    const table_symboles_dmpc& t = g_SymbolesDMPC;
    EXPECT_EQ(t.source, "DMPC38");
    ASSERT_GE(t.symboles.size(), 4u);  // the keys and one zero record
    EXPECT_STREQ(t.symboles[0].nom, "BORNE123");
    EXPECT_EQ(t.symboles[0].valeur, 5);
    EXPECT_STREQ(t.symboles[0].code, "CODE1234");
    EXPECT_EQ(t.symboles[0].menu, 150);
    EXPECT_STREQ(t.symboles[0].libelle, "Borne nouvelle posée par le géomètre ex");  // 39
    EXPECT_STREQ(t.symboles[1].nom, "MUR");
    EXPECT_STREQ(t.symboles[1].libelle, "Mur mitoyen");
    EXPECT_STREQ(t.symboles[2].nom, "");
    // An empty commune keeps a loaded table; a commune whose chain has no
    // symbols leaves it as it is.
    EXPECT_EQ(dmpc_charge_symboles("", 1), 2);
    EXPECT_EQ(dmpc_charge_symboles("75056", 1), 2);
    EXPECT_EQ(t.source, "DMPC38");
    for (const char* k : {"BORNE123456", "MUR", "COURT"}) sets_ini("DMPC38", "DMPCSYM", "L", k, nullptr);
}

TEST_F(Reglages, FileNamesAndTexts)
{
    EXPECT_EQ(dmpc_nom_fichier("%d%c%s%p.txt", "38", "185", "AB", nullptr), "38185AB%p.txt");
    EXPECT_EQ(dmpc_nom_fichier("%d-%d", "%s", nullptr, "S", "P"), "S-S");  // replaced again
    EXPECT_EQ(dmpc_nom_fichier("%p%d", "%d", "c", "s", "%p"), "%p%d");      // never in a loop
    EXPECT_EQ(dmpc_nom_fichier(nullptr, "a", "b", "c", "d"), "");
    const struct {
        const char* texte;
        double avant, apres;
    } cas[] = {{"S=1250", 0, 1250}, {"1250", 0, 1250}, {"S = 12.5 m2", 0, 12.5}, {"abc", 7, 0},
               {"S=", 7, 0},        {nullptr, 7, 7},   {"a=1=2", 0, 1}};
    for (const auto& c : cas) {
        double v = c.avant;
        val_apres_egal(c.texte, v);
        EXPECT_EQ(v, c.apres) << (c.texte ? c.texte : "null");
    }
    CString t = "a";
    EXPECT_EQ(cs_ajoute_format(&t, "%d;%.2f", 3, 1.5), 6);
    EXPECT_EQ(t, "a3;1.50");
    EXPECT_EQ(cs_ajoute_format(&t, "%s", ""), 0);
    EXPECT_EQ(cs_ajoute_format(nullptr, "%d", 1), 0);
    const std::string long_(2000, 'x');
    CString u;
    EXPECT_EQ(cs_ajoute_format(&u, "%s", long_.c_str()), 1023);
    EXPECT_EQ(u.size(), 1023u);
}

}  // namespace
