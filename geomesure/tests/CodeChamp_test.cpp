// Packed field codes and the code arrays of the table heads.
#include "geomesure/tables/CodeChamp.h"

#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudListsCodes.h"
#include "geomesure/tables/CCodeArray.h"

namespace {

// The characters are packed from left to right, each one pushing the earlier ones up by eight
// bits: '0' is 0x30 and '5' is 0x35, hence 0x3035 for "05".
TEST(CodeChamp, PacksAtMostFourPositions)
{
    // Blanks are skipped but still count among the four positions, so " PRIS" loses its S, while
    // '=', ';' and ',' end the code wherever they stand.
    const struct {
        const char* texte;
        int code;
    } kCas[] = {
        {"05", 0x3035},       {" 05", 0x3035},     {"05 ", 0x3035},      {"05;", 0x3035},
        {"05=12.5", 0x3035},  {"TY", 0x5459},      {"APP", 0x415050},    {"PRIS", 0x50524953},
        {"PRISM", 0x50524953},  // a fifth character is not read
        {" PRIS", 0x505249},    // a blank uses up a position
        {"0 5", 0x3035},      {"05,06", 0x3035},   {"", 0},              {"=5", 0},
        {"\xE9", -23},          // bytes above 127 count as signed
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(__Code(c.texte), c.code);
    }
    // A null text gives the same 0 as an empty one.
    EXPECT_EQ(__Code(nullptr), 0);
    EXPECT_EQ(CODE("05"), 0x3035);
    EXPECT_EQ(CODE("PRIS"), 0x50524953);
}

// The way back skips the zero bytes at the top, so 0x35 gives one character and 0 an empty string.
TEST(CodeChamp, TextOfACode)
{
    EXPECT_STREQ(__CodeStr(0x3035), "05");
    EXPECT_STREQ(__CodeStr(0x415050), "APP");
    EXPECT_STREQ(__CodeStr(0x50524953), "PRIS");
    EXPECT_STREQ(__CodeStr(0), "");
    EXPECT_STREQ(__CodeStr(0x35), "5");
}

// Both code tables are globals, so they are reset before and after each test; rows read from this
// TOPO.ini would otherwise reach the next one.
class Codes : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
              "[CODES]\r\n"
              "No=N;60;Nom;Nom du point\r\n"
              "05=N;60;Point visé\r\n"
              "X=R;10;trop court\r\n"
              "ABCDE=R;10;trop long\r\n"
              "07=A;70;AH;Angle horizontal\r\n"
              "60=T;100;Remarque \"libre\"\r\n"
              "_X=C;90;X\r\n"
              "DEUX=R;10\r\n"
              "[GROUPES_DE_CODES]\r\n"
              "Mesures=07;08;09\r\n");
        g_VAdudCodes.Reset();
        g_VAdudListsCodes.Reset();
    }
    void TearDown() override
    {
        g_VAdudCodes.Reset();
        g_VAdudListsCodes.Reset();
    }
};

TEST_F(Codes, TableKeepsKeysOfTwoToFourCharactersWithThreeFields)
{
    // Five of the eight lines stay: No, 05, 07, 60 and _X. "X" is too short, "ABCDE" too long, and
    // "DEUX" has only two fields.
    ASSERT_EQ(g_VAdudCodes.Load(), 5);
    EXPECT_EQ(g_VAdudCodes.Find("X"), -1);
    // A key that is too long is dropped whole, not cut to its first four characters.
    EXPECT_EQ(g_VAdudCodes.Find("ABCD"), -1);
    EXPECT_EQ(g_VAdudCodes.Find("DEUX"), -1);
    const int i = g_VAdudCodes.Find("05");
    ASSERT_GE(i, 0);
    EXPECT_EQ(g_VAdudCodes.GetType(i), 'N');
    EXPECT_EQ(g_VAdudCodes.GetWidth(i), 60);
    EXPECT_STREQ(g_VAdudCodes.GetLibel(i), "Point visé");
    EXPECT_STREQ(g_VAdudCodes.GetTitre(i), "Point visé");  // no fourth field
    EXPECT_STREQ(g_VAdudCodes.GetTitre(g_VAdudCodes.Find("07")), "Angle horizontal");
    EXPECT_EQ(g_VAdudCodes.GetLibel(99), nullptr);
    EXPECT_EQ(g_VAdudCodes.GetCode(-1), 0);
}

TEST_F(Codes, GroupsBeginWithEveryCodeAndTheFieldCodes)
{
    // The file defines one group only; "(Tout)" and "Terrain" are there without it, which makes
    // three.
    ASSERT_EQ(g_VAdudListsCodes.Load(), 3);
    EXPECT_EQ(g_VAdudListsCodes.GetAt(0)->nom, "(Tout)");
    const auto* terrain = g_VAdudListsCodes.Find("Terrain");
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(terrain->Contient(CODE("05")));
    // "17" has no line in the [CODES] section, so membership of this group does not depend on the
    // file alone.
    EXPECT_TRUE(terrain->Contient(CODE("17")));
    EXPECT_FALSE(terrain->Contient(CODE("TY")));
    EXPECT_FALSE(terrain->Contient(CODE("No")));
    EXPECT_FALSE(terrain->Contient(CODE("00")));
    const auto* mesures = g_VAdudListsCodes.Find("Mesures");
    ASSERT_NE(mesures, nullptr);
    EXPECT_TRUE(mesures->Contient(CODE("08")));
    EXPECT_FALSE(mesures->Contient(CODE("05")));
    EXPECT_EQ(g_VAdudListsCodes.Find(""), nullptr);
    EXPECT_EQ(g_VAdudListsCodes.Find("Absent"), nullptr);
}

TEST_F(Codes, CodeArrayAddFindRemove)
{
    // The text form of Add returns the index of a code already present, the numeric form does not
    // look. The array becomes 05, 07, 05, and Remove("05") then takes out the first one only,
    // leaving two.
    CCodeArray a;
    EXPECT_EQ(a.Add("05"), 0);
    EXPECT_EQ(a.Add("07"), 1);
    EXPECT_EQ(a.Add("05"), 0);  // present already
    EXPECT_EQ(a.Add(static_cast<unsigned short>(0x3035)), 2);  // appended all the same
    EXPECT_EQ(a.Find("07"), 1);
    EXPECT_EQ(a.Find("99"), -1);
    EXPECT_STREQ(a.GetStr(1), "07");
    EXPECT_STREQ(a.GetStr(3), "");
    EXPECT_EQ(a.Remove("05"), 0);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.Remove("99"), -1);
}

TEST_F(Codes, SortByTheCodeTableAndDropDuplicates)
{
    CCodeArray a;
    // Codes are added here and not texts, since the text form of Add would already refuse the
    // second ZZ and YY.
    for (const char* c : {"ZZ", "07", "YY", "No", "ZZ", "05", "YY"})
        a.Add(CCodeArray::CodeDe(c));
    EXPECT_EQ(a.Sort(), 5);
    std::string ordre;
    for (int i = 0; i < a.GetSize(); ++i) ordre += std::string(a.GetStr(i)) + " ";
    EXPECT_EQ(ordre, "No 05 07 ZZ YY ");  // absent codes keep their order, last
    // One letter per column, from the table for No, 05 and 07; a code absent from it counts as
    // 'R'.
    EXPECT_EQ(a.GetTypeData(), "NNARR");
}

TEST_F(Codes, HeadLineOfACsvFile)
{
    CCodeArray a;
    for (const char* c : {"No", "60", "ZZ"}) a.Add(c);
    // Form 3 joins code and label, form 1 gives the code, form 2 the label. Quotes inside a label
    // are doubled as CSV requires, and an unknown code keeps its column with an empty label.
    EXPECT_EQ(a.GetHead(3), "\"No:(Nom)\";\"60:(Remarque \"\"libre\"\")\";\"ZZ:()\"");
    EXPECT_EQ(a.GetHead(1), "\"No\";\"60\";\"ZZ\"");
    EXPECT_EQ(a.GetHead(2), "\"Nom\";\"Remarque \"\"libre\"\"\";\"\"");
}

}  // namespace
