/*
 * Checks, on tables of cases and single calls, a trim of chosen characters, an in-place
 * replacement throughout a text, and a cut that keeps a text's last characters.
 */
#include "tavikgen/frame/Textes.h"

#include <gtest/gtest.h>

namespace {

TEST(Textes, SansBlancsCutsTheGivenBlanksAtBothEndsOnly)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the NULs: "\0A\0"sv has length 3, while a plain literal would end before
    // its first NUL and test an empty text.
    const struct {
        std::string_view texte, blancs, attendu;
    } cas[] = {
        {" \t45234 \t", textes::kBlancs, "45234"},
        {"BK 7", textes::kBlancs, "BK 7"},  // blanks inside stay
        {"  ", textes::kBlancs, ""},
        {"", textes::kBlancs, ""},
        {"AB\r\n", textes::kBlancs, "AB\r\n"},  // line ends are no blanks of a column
        {"\r\n AB \r\n", textes::kBlancsEtFins, "AB"},
        {"\n\t\r ", textes::kBlancsEtFins, ""},
        {"\0A\0"sv, textes::kBlancs, "\0A\0"sv},
    };
    for (const auto& c : cas) EXPECT_EQ(textes::sansBlancs(c.texte, c.blancs), c.attendu) << c.texte;
    EXPECT_EQ(textes::sansBlancs(" x "), "x");
}

TEST(Textes, RemplaceToutDoesNotSearchWhatItPutIn)
{
    // In "&amp;amp;" the first five characters become "&", which leaves "&amp;"; searching again
    // from that "&" would shrink it to "&".
    const struct {
        const char *texte, *de, *par, *attendu;
    } cas[] = {
        {"a-b-c", "-", "--", "a--b--c"},  // the text put in holds the searched one
        {"aaa", "aa", "b", "ba"},
        {"&amp;amp;", "&amp;", "&", "&amp;"},
        {"abc", "x", "y", "abc"},
        {"", "x", "y", ""},
        {"xyx", "x", "", "y"},
    };
    for (const auto& c : cas) {
        std::string s = c.texte;
        textes::remplaceTout(s, c.de, c.par);
        EXPECT_EQ(s, c.attendu) << c.texte;
    }
}

TEST(Textes, DerniersKeepsTheEnd)
{
    // A count above the length gives the whole text.
    EXPECT_EQ(textes::derniers("45234000AB0012", 4), "0012");
    EXPECT_EQ(textes::derniers("12", 4), "12");
    EXPECT_EQ(textes::derniers("1234", 4), "1234");
    EXPECT_EQ(textes::derniers("", 0), "");
    EXPECT_EQ(textes::derniers("abc", 0), "");
}

}  // namespace
