// The runner's script: argument bytes in the runtime's order, lines and
// their failures. The bytes below are written by hand from the layouts.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/basic/basicrun.h"

namespace {

// The values are given as ints and narrowed one at a time, so 0xFF and zero bytes can be listed as
// they are; a string literal read as a C string would end at the first zero.
std::string octets(std::initializer_list<int> v)
{
    std::string s;
    for (int c : v) s += static_cast<char>(c);
    return s;
}

TEST(BasicRun, ArgumentsInBasicOrder)
{
    // w: takes the signed and the unsigned range of 16 bits: -2 becomes FF FE, 65535 becomes FF
    // FF. For 1.5 the sign is 0, the exponent 1023 (3FF) and the top fraction bit 1 (8), hence 3F
    // F8 and six zero bytes; f: gives the same eight bytes reversed.
    const struct {
        const char* token;
        std::string bytes;
    } kCas[] = {
        {"w:5", octets({0x00, 0x05})},
        {"w:-2", octets({0xFF, 0xFE})},
        {"w:65535", octets({0xFF, 0xFF})},
        {"l:258", octets({0x00, 0x00, 0x01, 0x02})},
        {"l:-1", octets({0xFF, 0xFF, 0xFF, 0xFF})},
        {"d:1.5", octets({0x3F, 0xF8, 0, 0, 0, 0, 0, 0})},
        {"d:-2", octets({0xC0, 0x00, 0, 0, 0, 0, 0, 0})},
        {"f:1.5", octets({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        {"x:00ff7A", octets({0x00, 0xFF, 0x7A})},
        {"\"AB \"", "AB "},
        {"\"\xC3\xA9\"", octets({0xE9})},  // é in a UTF-8 script: its Windows-1252 byte
        // Total 4 + (4 + 2) + (4 + 3) = 17; each element's length counts its head.
        {"L[5003:w:7 5005:\"abc\"]",
         octets({0x00, 0x11, 0xFE, 0xFE, 0x13, 0x8B, 0x00, 0x06, 0x00, 0x07, 0x13, 0x8D, 0x00,
                 0x07, 'a', 'b', 'c'})},
        {"L[]", octets({0x00, 0x04, 0xFE, 0xFE})},
    };
    for (const auto& c : kCas) {
        std::string out, why;
        EXPECT_TRUE(basic::encodeArgument(c.token, out, why)) << c.token << ' ' << why;
        EXPECT_EQ(out, c.bytes) << c.token;
    }
    // One token per kind of refusal: a number above 65535, one that is no number, an odd count of
    // hex digits, letters outside hex, an unknown prefix, a list element without its type, and an
    // argument without a prefix.
    for (const char* faux : {"w:70000", "l:x", "x:abc", "x:zz", "q:1", "L[7]", "12"}) {
        std::string out, why;
        EXPECT_FALSE(basic::encodeArgument(faux, out, why)) << faux;
        EXPECT_FALSE(why.empty()) << faux;
    }
}

TEST(BasicRun, ScriptLines)
{
    std::vector<basic::Appel> appels;
    std::string why;
    ASSERT_TRUE(basic::parseScript("# essai\n"
                                   "VERSION 5\n"
                                   "\n"
                                   "\" \" cap=8\n"
                                   "LIMP -3 w:1 \"a b\" lg=900\r\n"
                                   "RETACAD",
                                   appels, why))
        << why;
    // An ASSERT, because the checks below index the four calls.
    ASSERT_EQ(appels.size(), 4u);
    EXPECT_EQ(appels[0].nom, "VERSION");
    EXPECT_EQ(appels[0].statut, 5);
    EXPECT_EQ(appels[0].cap, 256u);
    EXPECT_EQ(appels[0].ligne, 2);
    EXPECT_EQ(appels[1].nom, " ");
    EXPECT_EQ(appels[1].cap, 8u);
    EXPECT_EQ(appels[2].statut, -3);
    // w:1 gives 00 01 and the quoted text keeps its blank. lg=900 sets the announced length and
    // leaves these five bytes alone.
    EXPECT_EQ(appels[2].entree, octets({0, 1, 'a', ' ', 'b'}));
    EXPECT_TRUE(appels[2].lgForcee);
    EXPECT_EQ(appels[2].lg, 900u);
    EXPECT_EQ(appels[3].nom, "RETACAD");
    EXPECT_EQ(appels[3].statut, 0);

    const struct {
        const char* script;
        const char* why;
    } kFaux[] = {
        {"A\nB \"ouvert\n", "ligne 2 : guillemet ou crochet non fermé"},
        {"A cap=z", "ligne 1 : cap illisible"},
        {"UN_NOM_BIEN_TROP_LONG_ICI 0", "ligne 1 : nom trop long"},
        {"A 1 2", "ligne 1 : argument illisible : 2"},
        {"A\nB r:3", "ligne 2 : reprise d'une ligne sans appel avant : r:3"},
        {"A\nB r:1:2", "ligne 2 : reprise illisible : r:1:2"},
    };
    for (const auto& c : kFaux) {
        appels.clear();
        EXPECT_FALSE(basic::parseScript(c.script, appels, why)) << c.script;
        EXPECT_EQ(why, c.why);
    }
    // A single text of 70000 bytes must fail; the wording of the reason is left open here.
    std::string long_(70000, 'a');
    EXPECT_FALSE(basic::parseScript("A \"" + long_ + "\"", appels, why));
}

// The outputs of earlier calls put into an input where their references
// stand, the last run of a line winning.
TEST(BasicRun, ReprisesOfEarlierOutputs)
{
    std::vector<basic::Appel> appels;
    std::string why;
    ASSERT_TRUE(basic::parseScript("A\nB x:01 r:1 x:02 r:1:1:2 r:1:9:1\n", appels, why)) << why;
    ASSERT_EQ(appels.size(), 2u);
    // The two x: bytes stand alone in entree; what the r: arguments bring is kept apart in
    // reprises until entreeAppel is called.
    EXPECT_EQ(appels[1].entree, octets({1, 2}));
    ASSERT_EQ(appels[1].reprises.size(), 3u);
    const std::vector<std::pair<int, std::string>> sorties = {{1, "xyz"}, {2, "a"}, {1, "abcd"}};
    EXPECT_EQ(basic::entreeAppel(appels[1], sorties), octets({1, 'a', 'b', 'c', 'd', 2, 'b', 'c'}));
    EXPECT_EQ(basic::entreeAppel(appels[0], sorties), "");
}

TEST(BasicRun, ResultLine)
{
    // 0x20008 is 2 * 65536 + 8, printed in decimal as 131080, while the output bytes are printed
    // in lower-case hex.
    EXPECT_EQ(basic::ligneResultat("VERSION", 2005, 0x20008, octets({0x30, 0xFF})),
              "VERSION statut=2005 resultat=131080 lg_sortie=2 sortie=30ff");
}

TEST(BasicRun, NoSessionToJoin)
{
    std::istringstream in("RIEN\n");
    std::ostringstream out, err;
    EXPECT_EQ(basic::run({}, in, out, err), 3);
    EXPECT_NE(err.str().find("aucune session"), std::string::npos) << err.str();
    // A script that cannot be found gives 2 although there is no session either, so the script is
    // looked for before the session.
    EXPECT_EQ(basic::run({"C:\\absent"}, in, out, err), 2);
}

}  // namespace
