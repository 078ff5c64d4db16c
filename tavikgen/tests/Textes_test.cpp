#include "tavikgen/frame/Textes.h"

#include <gtest/gtest.h>

namespace {

TEST(Textes, SansBlancsCutsTheGivenBlanksAtBothEndsOnly)
{
    using namespace std::string_view_literals;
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

}  // namespace
