// The client firm's DMPC export files without the drawing: lines against
// a golden text and a Python reader written from their line table, file
// names made tokens, the first free number from 01 and the refusal past
// 99, and the text that strikes a label out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/cadastre/TressalonAccess.h"
#include "wyn/tests/Python.h"

namespace {

// Checks the text side of the DMPC export: one record becomes one semicolon-separated line, and
// the finished text goes into a numbered file. The helper here builds records that share the same
// commune, date and issuer fields, so a test varies just the parcel fields. Lines are compared
// with literal text and then, joined in one file, with what an independent Python reader recovers.
// The remaining tests pass strings straight to the naming, file-writing and strike-out functions;
// the file-writing one depends on the order of its calls.
ligne_export_dmpc ligne(const char* section, const char* mere, const char* releve, int nouveau, char affectation,
                        double surface)
{
    ligne_export_dmpc l;
    l.insee = "12345";
    l.section = section;
    l.mere = mere;
    l.releve = releve;
    l.nouveau = nouveau;
    l.affectation = affectation;
    l.surface = surface;
    l.dmpc_no = "17";
    l.dmpc_date = "12/05/2026";
    l.emetteur1 = "CABINET";
    // Single-byte accented letters: the export keeps these bytes, while the Python reader prints
    // them back as UTF-8.
    l.emetteur2 = "G\xC9OM\xC8TRE";
    l.emetteur_no = "0042";
    return l;
}

}  // namespace

TEST(TressalonExport, LinesFollowTheirTableAndReadBack)
{
    // The third record has no literal line below; its all-zero mother number and 99.5, which
    // rounds to 100, are checked through the reader.
    const std::vector<ligne_export_dmpc> lignes = {
        ligne("AB", "+0012", "E", 45, 'A', 1234.5),
        ligne("123ZA", "0045", "R1", 7, 'B', 0.4),
        ligne("ZC", "0000", "X", 12, 'G', 99.5),
    };
    std::string texte;
    for (const auto& l : lignes) texte += dmpc_ligne_export(l);
    // A leading + turns 0012 into DP12, and 1234.5 gives 1234 because a tie goes to the even
    // number.
    EXPECT_EQ(dmpc_ligne_export(lignes[0]), "12345;;AB;DP12;*;E;45;A;1234;17;12/05/2026;CABINET;G\xC9OM\xC8TRE;0042\n");
    // Section 123ZA is split into two fields, 123 and ZA; for plain AB the first of them stays
    // empty.
    EXPECT_EQ(dmpc_ligne_export(lignes[1]), "12345;123;ZA;45;*;R1;7;B;0;17;12/05/2026;CABINET;G\xC9OM\xC8TRE;0042\n");
    const std::string fichier = tavik::test::rootPath() + "/dmpc_lignes.txt";
    tavik::test::writeHostFile(fichier, texte);
    // Rounded as printf rounds (half to even on the binary value).
    EXPECT_EQ(lanceOracle("tressalon_dmpc_lit.py", {fichier}),
              "12345|AB|+0012|1|E|45|A|1234|17|12/05/2026|CABINET|G\xC3\x89OM\xC3\x88TRE|0042\n"
              "12345|123ZA|0045|0|R1|7|B|0|17|12/05/2026|CABINET|G\xC3\x89OM\xC3\x88TRE|0042\n"
              "12345|ZC|0000|0|X|12|G|100|17|12/05/2026|CABINET|G\xC3\x89OM\xC3\x88TRE|0042\n");
}

TEST(TressalonExport, HeadersAreFileNameTokens)
{
    EXPECT_EQ(dmpc_entete_commune(12, "12345"), " 12_12345");
    EXPECT_EQ(dmpc_entete_commune(3, "123"), "  3_  123");
    // Eight characters exceed the padding width of five and are kept whole; dots, separators and
    // the colon each become an underscore.
    EXPECT_EQ(dmpc_entete_commune(7, "..\\x/y:z"), "  7____x_y_z");
    // The literal is split because c is a hex digit and would otherwise be absorbed into the \x01
    // escape.
    EXPECT_EQ(dmpc_jeton_fichier("a\tb\x01" "c"), "a_b_c");
    EXPECT_EQ(dmpc_numero_mere("+0012"), "DP12");
    EXPECT_EQ(dmpc_numero_mere("0045"), "45");
    EXPECT_EQ(dmpc_numero_mere("0000"), "");
    EXPECT_EQ(dmpc_dossier_export("C:\\REM\\BASE.mdb"), "C:\\REM\\BASE_DMPC");
    // The dot belongs to a folder, so nothing is cut from the name.
    EXPECT_EQ(dmpc_dossier_export("C:\\R.E\\BASE"), "C:\\R.E\\BASE_DMPC");
}

TEST(TressalonExport, FilesTakeTheFirstFreeNumberAndNeverOverwrite)
{
    const std::string dossier = "C:\\EXPORT_DMPC\\BASE_DMPC";
    const std::string entete = dmpc_entete_commune(12, "12345");
    EXPECT_EQ(dmpc_ecrit_export(dossier, entete, "A;\n"), dossier + "\\DMPC_ 12_12345_01.TXT");
    EXPECT_EQ(dmpc_ecrit_export(dossier, entete, "B;\n"), dossier + "\\DMPC_ 12_12345_02.TXT");
    std::string lu;
    ASSERT_TRUE(sys::readFile(dossier + "\\DMPC_ 12_12345_01.TXT", lu));
    EXPECT_EQ(lu, "A;\n");
    ASSERT_TRUE(sys::readFile(dossier + "\\DMPC_ 12_12345_02.TXT", lu));
    EXPECT_EQ(lu, "B;\n");
    // A hole is filled; past 99 nothing is written.
    ASSERT_TRUE(sys::deleteFile(dossier + "\\DMPC_ 12_12345_01.TXT"));
    EXPECT_EQ(dmpc_ecrit_export(dossier, entete, "C;\n"), dossier + "\\DMPC_ 12_12345_01.TXT");
    // Numbers 01 and 02 are taken by now, so these 97 writes use up the rest.
    for (int n = 3; n <= 99; ++n) ASSERT_FALSE(dmpc_ecrit_export(dossier, entete, "x").empty()) << n;
    // An empty path is how the refusal is reported.
    EXPECT_EQ(dmpc_ecrit_export(dossier, entete, "D;\n"), "");
    ASSERT_TRUE(sys::readFile(dossier + "\\DMPC_ 12_12345_02.TXT", lu));
    EXPECT_EQ(lu, "B;\n");
}

TEST(TressalonExport, StruckTextsRunOverTheTextLessItsNumericStart)
{
    // 12AB&0045 has nine characters; dropping the leading 12 leaves seven signs. Digits alone
    // leave nothing to strike.
    struct Cas {
        const char* texte;
        const char* raye;
    } cas[] = {{"12AB&0045", "======="}, {"45123AB&7", "======="}, {"AB&1", "===="}, {"", ""}, {"123", ""}};
    for (const Cas& c : cas) EXPECT_EQ(dmpc_texte_raye(c.texte), c.raye) << c.texte;
}
