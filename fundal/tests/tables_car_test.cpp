#include "fundal/strings/STR.h"

#include <cstring>
#include <set>

#include <gtest/gtest.h>

namespace {

// The accented letters of Windows-1252 and what the three tables make of
// them, as the suite's fixed tables give them; 0 = the code itself.
const struct {
    int code;
    int majuscule, minuscule, utf8;
} kAccents[] = {
    {176, 0, 0, 'o'},      // °
    {192, 0, 0, 'A'},      // À
    {193, 0, 0, 'A'},      // Á
    {194, 'A', 'a', 'A'},  // Â
    {195, 0, 0, 'A'},      // Ã
    {196, 'A', 'a', 'A'},  // Ä
    {197, 'A', 'a', 'a'},  // Å: a small a
    {198, 'A', 'a', 'A'},  // Æ
    {199, 'C', 'c', 'C'},  // Ç
    {200, 0, 0, 'E'},      // È
    {201, 'E', 'e', 'E'},  // É
    {202, 'E', 'e', 'E'},  // Ê
    {203, 0, 0, 'E'},      // Ë
    {204, 0, 0, 'I'},      // Ì
    {205, 0, 0, 'I'},      // Í
    {206, 'I', 'i', 'I'},  // Î
    {207, 0, 0, 'I'},      // Ï
    {208, 0, 0, 0},        // Ð
    {209, 0, 'n', 'N'},    // Ñ
    {210, 0, 0, 'O'},      // Ò
    {211, 0, 0, 'O'},      // Ó
    {212, 'O', 'o', 'O'},  // Ô
    {213, 0, 0, 'O'},      // Õ
    {214, 'O', 'o', 'O'},  // Ö
    {215, 0, 0, 'O'},      // ×
    {216, 0, 0, 'O'},      // Ø
    {217, 0, 0, 'U'},      // Ù
    {218, 0, 0, 'U'},      // Ú
    {219, 'U', 'u', 'U'},  // Û
    {220, 'U', 'u', 'U'},  // Ü
    {221, 0, 0, 'Y'},      // Ý
    {222, 0, 0, 'Y'},      // Þ
    {223, 0, 0, 'Y'},      // ß
    {224, 'A', 'a', 'a'},  // à
    {225, 'A', 'a', 'a'},  // á
    {226, 'A', 'a', 'a'},  // â
    {227, 0, 0, 'a'},      // ã
    {228, 'A', 'a', 'a'},  // ä
    {229, 'A', 'a', 'a'},  // å
    {230, 'A', 'a', 'a'},  // æ
    {231, 'C', 'c', 'c'},  // ç
    {232, 'E', 'e', 'e'},  // è
    {233, 'E', 'e', 'e'},  // é
    {234, 'E', 'e', 'e'},  // ê
    {235, 'E', 'e', 'e'},  // ë
    {236, 'I', 'i', 'i'},  // ì
    {237, 'I', 'i', 'i'},  // í
    {238, 'I', 'i', 'i'},  // î
    {239, 'I', 'i', 'i'},  // ï
    {240, 0, 0, 0},        // ð
    {241, 0, 'n', 'n'},    // ñ
    {242, 'O', 'o', 'o'},  // ò
    {243, 'O', 'o', 'o'},  // ó
    {244, 'O', 'o', 'o'},  // ô
    {245, 0, 0, 'o'},      // õ
    {246, 'O', 'o', 'o'},  // ö
    {247, 0, 0, 'o'},      // ÷
    {248, 0, 0, 'o'},      // ø
    {249, 'U', 'u', 'u'},  // ù
    {250, 'U', 'u', 'u'},  // ú
    {251, 'U', 'u', 'u'},  // û
    {252, 'U', 'u', 'u'},  // ü
    {253, 0, 0, 'y'},      // ý
    {254, 0, 0, 'y'},      // þ
    {255, 'Y', 'y', 'y'},  // ÿ
};

int orSelf(int value, int code)
{
    return value ? value : code;
}

}  // namespace

// The library's start-up built them before the test runs, under the
// French process locale of the test binary.
TEST(TablesCar, AccentedLettersAsTheFixedTableGivesThem)
{
    for (const auto& r : kAccents) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(STR::Chr_majuscule[r.code], orSelf(r.majuscule, r.code));
        EXPECT_EQ(STR::Chr_minuscule[r.code], orSelf(r.minuscule, r.code));
        EXPECT_EQ(STR::Chr_Utf8[r.code], orSelf(r.utf8, r.code));
        EXPECT_EQ(STR::Chr_toupper[r.code], r.code) << "only a-z change in the C locale";
        EXPECT_EQ(STR::Chr_tolower[r.code], r.code);
    }
}

TEST(TablesCar, PlainRanges)
{
    std::set<int> accented;
    for (const auto& r : kAccents) accented.insert(r.code);
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const bool small = c >= 'a' && c <= 'z';
        const bool capital = c >= 'A' && c <= 'Z';
        const int upper = small ? c - 'a' + 'A' : c;
        const int lower = capital ? c - 'A' + 'a' : c;
        EXPECT_EQ(STR::Chr_toupper[c], upper);
        EXPECT_EQ(STR::Chr_tolower[c], lower);
        if (accented.count(c)) continue;
        EXPECT_EQ(STR::Chr_majuscule[c], upper);
        EXPECT_EQ(STR::Chr_minuscule[c], lower);
        EXPECT_EQ(STR::Chr_Utf8[c], c);
    }
}

TEST(TablesCar, Utf8TableGivesPlainAscii)
{
    for (int c = 0; c < 256; ++c) {
        if (c < 128 || STR::Chr_Utf8[c] != c) {
            EXPECT_LT(STR::Chr_Utf8[c], 128) << c;
        }
    }
}

TEST(TablesCar, CharHexaHoldsTheSixteenDigits)
{
    EXPECT_EQ(std::memcmp(STR::CharHexa, "0123456789ABCDEF", 16), 0);
}

TEST(TablesCar, BuildingAgainRestoresTheSameTables)
{
    // A caller that wrote into the (writable) tables gets them back whole.
    STR::Chr_majuscule[233] = 'x';
    STR::Chr_toupper['q'] = 'q';
    STR::Chr_Utf8[197] = 197;
    STR::CharHexa[10] = 'a';
    STR::Init_tables_car();
    EXPECT_EQ(STR::Chr_majuscule[233], 'E');
    EXPECT_EQ(STR::Chr_toupper['q'], 'Q');
    EXPECT_EQ(STR::Chr_Utf8[197], 'a');
    EXPECT_EQ(STR::CharHexa[10], 'A');
}
