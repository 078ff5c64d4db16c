// The .BEN to .PLT label converter: its bytes, its files, and its outputs
// read by hp2xx.
#include "tools/dorovevor/ConversionBen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"

namespace {

using std::string_literals::operator""s;

TEST(ConversionBen, Bytes)
{
    const struct {
        std::string ben, plt;
    } kCas[] = {
        // Alternate-set characters: the tables, and 'V' as a label of its own in the other font.
        {"LB\x0E" "E\x0F\x03"s, "LB\xC5\x03"s},
        {"LB\x0E" "L\x0F\x0E" "P\x0F\x03"s, "LB\xCC\xD1\x03"s},
        {"LBA\x0E" "V\x0F" "B\x03"s, "LBA\x03SALB\x9B\x03SSLBB\x03"s},
        {"LB\x0Ez\x0F\x03"s, "LBz\x03"s},
        // Circumflexes.
        {"LB^\x08" "a^\x08" "e^\x08i^\x08o^\x08u^\x08x\x03"s, "LB\xC0\xC1\xD1\xC2\xC3x\x03"s},
        {"LBa^b\x03"s, "LBa^b\x03"s},
        // Sizes times 1.26, missing ones 1.
        {"SI0.2,0.3;"s, "SI0.2520,0.3780;"s},
        {"SI;PA1,1;"s, "SI1.2600,1.2600;PA1,1;"s},
        {"SI.5,2;"s, "SI0.6300,2.5200;"s},
        // Font definitions rewritten, their parameters dropped.
        {"SD1,2,3;AD4,5;PA1,1;"s, "SD1,5,6,9999,7,3;AD1,38,6,9999,7,3;PA1,1;"s},
        {"AD1,2;LBx\x03"s, "LBx\x03"s},
        // A label ends before a zero byte too; line feeds as CR LF.
        {"LBab\0PA"s, "LBab\0PA"s},
        {"IN;\nPA1,1;\n"s, "IN;\r\nPA1,1;\r\n"s},
        // What reaches the end stops there.
        {"LB\x0E"s, "LB\x0E"s},
        {"LB\x0E" "E"s, "LB\x0E" "E"s},
        {"LB^\x08"s, "LB^\x08"s},
        {"LBabc"s, "LBabc"s},
        {"SI0.5"s, "SI0.6300,1.2600;"s},
        {"SD1,2"s, "SD1,5,6,9999,7,3;AD1,38,6,9999,7,3;"s},
        {"S"s, "S"s},
        {""s, ""s},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.ben);
        EXPECT_EQ(dorovevor::ConvertitBen(c.ben), c.plt);
    }
}

std::vector<std::string> g_Ouverts;
bool enregistre(const std::string& chemin)
{
    g_Ouverts.push_back(chemin);
    return true;
}

class FichiersBen : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Ouverts.clear();
        dorovevor::s_Ouvre = enregistre;
        ASSERT_TRUE(sys::createDirectories("C:\\BEN"));
    }
    void TearDown() override { dorovevor::s_Ouvre = nullptr; }
};

TEST_F(FichiersBen, OutputInTheTemporaryFolderThenOpened)
{
    ASSERT_TRUE(sys::replaceFile("C:\\BEN\\Plan 1.ben", "IN;LB\x0E" "E\x0F\x03"s));
    std::string sortie;
    ASSERT_TRUE(dorovevor::ConvertitFichierBen("C:\\BEN\\Plan 1.ben", {}, &sortie));
    EXPECT_EQ(sortie, "c:\\Temp\\PLT\\Plan 1.PLT");
    std::string octets;
    ASSERT_TRUE(sys::readFile("C:\\TEMP\\PLT\\Plan 1.PLT", octets));
    EXPECT_EQ(octets, "IN;LB\xC5\x03"s);
    EXPECT_EQ(g_Ouverts, (std::vector<std::string>{"c:\\Temp\\PLT\\Plan 1.PLT", "C:\\Temp\\PLT\\"}));
}

TEST_F(FichiersBen, UnreadableInputAndUncreatableOutput)
{
    EXPECT_FALSE(dorovevor::ConvertitFichierBen("C:\\BEN\\absent.ben", "C:\\BEN\\absent.plt"));
    EXPECT_FALSE(sys::fileExists("C:\\BEN\\absent.plt"));
    ASSERT_TRUE(sys::replaceFile("C:\\BEN\\a.ben", "LBx\x03"s));
    ui::Driver d;
    EXPECT_TRUE(dorovevor::ConvertitFichierBen("C:\\BEN\\a.ben", "C:\\BEN\\nulle part\\a.plt"));
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Impossible de créer 'C:\\BEN\\nulle part\\a.plt'");
    EXPECT_FALSE(sys::fileExists("C:\\BEN\\nulle part"));
    EXPECT_TRUE(g_Ouverts.empty());
}

// hp2xx on an HP-GL file: its simple HP-GL of the drawing (the labels as
// strokes), after checking it read every command.
std::string hp2xx(const std::string& plt)
{
    const std::string racine = tavik::test::rootPath();
    tavik::test::writeHostFile(racine + "/hp.plt", plt);
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/hp2xx", "-m", "hpgl", "-f", racine + "/hp.out", "-l", racine + "/hp.log", racine + "/hp.plt"}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    const std::string journal = tavik::test::readHostFile(racine + "/hp.log");
    EXPECT_NE(journal.find("HPGL command(s) ignored: 0"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Unexpected event(s):  0"), std::string::npos) << journal;
    return tavik::test::readHostFile(racine + "/hp.out");
}

TEST(ConversionBenHp2xx, OutputsReadAndDrawTheExpectedLabels)
{
    const struct {
        std::string ben;
        std::string reference;  // the same labels, written by hand, without font definitions
    } kCas[] = {
        {"IN;SP1;SD1,3,2,1;PA1000,1000;SI0.2,0.3;LBPr^\x08" "es \x0E" "E\x0Ftude\x03;\n"s,
         "IN;SP1;PA1000,1000;SI0.252,0.378;LBPr\xC1s \xC5tude\x03;\r\n"s},
        {"IN;SP1;AD1,2;PA0,0;SI0.15,0.2;LBN\x0EV\x0F" "12\x03;PA500,500;LBfin\x03;"s,
         "IN;SP1;PA0,0;SI0.189,0.252;LBN\x03SALB\x9B\x03SSLB12\x03;PA500,500;LBfin\x03;"s},
        {"IN;SP1;PA10,10;LBc^\x08ote \x0E" "L\x0F\x03;"s, "IN;SP1;PA10,10;LBc\xC2te \xCC\x03;"s},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.ben);
        const std::string plt = dorovevor::ConvertitBen(c.ben);
        const std::string lu = hp2xx(plt);
        EXPECT_FALSE(lu.empty());
        EXPECT_EQ(lu, hp2xx(c.reference));
    }
}

}  // namespace
