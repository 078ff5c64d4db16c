// What the readers do with instrument and exchange files they cannot take
// as they are: GSI units converted or refused before the table is touched,
// every line end, numbers read whole with decimal commas, head lines, and
// points replaced by a later namesake. Each fault is said: a message box
// and the listing lines.
#include <string>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/tests/ExportTopoVide.h"
#include "fundal/tests/fenetre_texte.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/formats/GsiReader.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

using tavik::test::consoleOutput;

// One GSI word: index, information "...", unit, sign, data padded with
// zeros, the blank; width 16 (GSI-8) or 24 (GSI-16).
std::string mot(const char* index, char unite, char signe, const std::string& data, int largeur = 16)
{
    // The two index characters, three dots, unit, sign and closing blank take 8 places, so width
    // 16 leaves 8 digits of data and width 24 leaves 16. The data must not be longer than that:
    // the subtraction in the next line is unsigned and would wrap.
    const std::size_t n = static_cast<std::size_t>(largeur - 8);
    return std::string(index) + "..." + unite + signe + std::string(n - data.size(), '0') + data + " ";
}

std::string valeur(CLineBuf* r, const char* code)
{
    CString v;
    r->GetValue(__Code(code), v);
    return v;
}

// A message box's text as it reaches stderr.
std::string utf8(const char8_t* t) { return reinterpret_cast<const char*>(t); }

// What f prints on the console and in message boxes.
struct Sortie {
    std::string listing, messages;
};
template <class F>
Sortie sortie(F&& f)
{
    Sortie s;
    // The stderr capture sits inside the console capture, so one run of f fills both texts. f must
    // not capture stderr itself, since googletest allows one such capture at a time.
    s.listing = consoleOutput([&] {
        testing::internal::CaptureStderr();
        f();
        s.messages = testing::internal::GetCapturedStderr();
    });
    return s;
}

// The parameters and the code table are globals, so both are put in a known state before each
// test. The code table is reset afterwards too, so that nothing a test leaves in it reaches the
// next one.
class Lecteurs : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
        videExportTopo();
        g_VAdudCodes.Reset();
    }
    void TearDown() override { g_VAdudCodes.Reset(); }
};

// Runs single words through GsiReader without a table. Open takes the text itself, not a path;
// NextLine and NextWord then step to the word before Converted is asked for its value.
TEST_F(Lecteurs, GsiUnitsBecomeGradsAndMetres)
{
    // Degrees carry five decimals: 09000000 is 90.00000, times 10/9 gives 100 grads. In unit 4 the
    // digits are DDDMMSSs, so 35959590 is 359.999722 degrees, or 399.99969 grads. Mils carry four
    // decimals and 6400 make a turn: 1600.0000 / 16 = 100. Ten feet times 0.3048 give 3.048 m,
    // written with one decimal more than the feet had. Unit 6 has four decimals of a metre, unit 8
    // five.
    const struct {
        const char* index;
        char unite, signe;
        const char* data;
        int largeur;
        const char* valeur;
    } kCas[] = {
        {"21", '2', '+', "12345678", 16, "123.45678"},  // grads as read
        {"21", '2', '-', "12345678", 16, "-123.45678"},
        {"21", '3', '+', "09000000", 16, "100.00000"},  // degrees
        {"22", '3', '-', "18000000", 16, "-200.00000"},
        {"21", '4', '+', "35959590", 16, "399.99969"},  // 359°59'59.0"
        {"22", '4', '-', "09000000", 16, "-100.00000"},
        {"21", '5', '+', "16000000", 16, "100.00000"},  // mils
        {"22", '5', '-', "32000000", 16, "-200.00000"},
        {"31", '0', '+', "00012345", 16, "12.345"},     // metres as read
        {"31", '0', '-', "00012345", 16, "-12.345"},
        {"31", '1', '+', "00010000", 16, "3.0480"},     // feet, last digit 1/1000 ft
        {"81", '1', '-', "00010000", 16, "-3.0480"},
        {"82", '6', '+', "12345678", 16, "1234.5678"},
        {"83", '6', '-', "12345678", 16, "-1234.5678"},
        {"84", '7', '+', "00100000", 16, "3.04800"},    // feet, last digit 1/10000 ft
        {"85", '7', '-', "00100000", 16, "-3.04800"},
        {"86", '8', '+', "00155000", 16, "1.55000"},
        {"88", '8', '-', "00155000", 16, "-1.55000"},
        {"21", '4', '+', "0000000035959590", 24, "399.99969"},  // GSI-16
        {"31", '1', '+', "0000000000010000", 24, "3.0480"},
        {"11", '0', '+', "P1", 16, "0.000"},  // no measure: untouched
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(std::string(c.index) + c.unite + c.signe + c.data);
        GsiReader g;
        ASSERT_EQ(g.Open(mot(c.index, c.unite, c.signe, c.data, c.largeur) + "\n"), 1);
        ASSERT_TRUE(g.NextLine());
        ASSERT_TRUE(g.NextWord());
        std::string v, motif;
        // The motif is printed on failure, so an unexpected refusal shows its reason. The index 11
        // word passes too: its letters are no fault, and its value comes out as 0.000.
        ASSERT_TRUE(g.Converted(v, motif)) << motif;
        // The comparison is on text, so the number of decimals counts: 3.048 would fail where
        // 3.0480 is expected.
        EXPECT_EQ(v, c.valeur);
    }
}

TEST_F(Lecteurs, GsiWordsOfAForeignUnitAreRefused)
{
    // Indexes 21 and 22 hold angles, 31, 81 and 87 lengths, so unit 0 is right for 31 and foreign
    // to 21. In unit 4, 10061000 reads 100°61'00.0" and 10005990 reads 100°05'99.0": the digits
    // are well formed, but minutes and seconds must stay below 60.
    const struct {
        const char* index;
        char unite;
        const char* data;
        const char* motif;
    } kCas[] = {
        {"21", '0', "10000000", "unité de longueur pour un angle"},
        {"22", '7', "10000000", "unité de longueur pour un angle"},
        {"31", '2', "10000000", "unité d'angle pour une longueur"},
        {"87", '4', "10000000", "unité d'angle pour une longueur"},
        {"21", '9', "10000000", "unité inconnue"},
        {"81", 'x', "10000000", "unité inconnue"},
        {"21", '4', "10061000", "minutes de 60 ou plus"},
        {"22", '4', "10005990", "secondes de 60 ou plus"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(std::string(c.index) + c.unite + c.data);
        GsiReader g;
        ASSERT_EQ(g.Open(mot(c.index, c.unite, '+', c.data) + "\n"), 1);
        ASSERT_TRUE(g.NextLine());
        ASSERT_TRUE(g.NextWord());
        std::string v, motif;
        EXPECT_FALSE(g.Converted(v, motif));
        EXPECT_EQ(motif, c.motif);
    }
}

TEST_F(Lecteurs, AGsiFileWithARefusedWordLeavesTheTableAlone)
{
    CLinesCarnet c;
    // A record is put in first, so that the test can tell a table left alone from one that was
    // emptied or added to.
    c.Add("TY=S;02=ST1", 1);
    ASSERT_EQ(c.GetSize(), 1);
    ecrit(P("f.GSI"), mot("11", '0', '+', "P1") + mot("21", '2', '+', "1") + "\r\n" +
                          mot("11", '0', '+', "P2") + mot("22", '2', '+', "1") +
                          mot("21", '4', '+', "10061000") + "\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.LoadFromFile(P("f.GSI").c_str(), 1), 0);
    const std::string m = testing::internal::GetCapturedStderr();
    EXPECT_NE(m.find(utf8(u8"Fichier GSI refusé : ligne 2, mot 3 (index 21), unité '4' : minutes de 60 ou plus")),
              std::string::npos)
        << m;
    ASSERT_EQ(c.GetSize(), 1);
    EXPECT_STREQ(c.At(0)->m_Nom, "ST1");
}

TEST_F(Lecteurs, GsiMeasuresAreStoredConvertedAndHeightMinus99IsRaw)
{
    // The height 5000 in feet is 5.000 ft, or 1.5240 m. For P2 the raw value -99.000 is the mark
    // for no height; once converted it would be -30.1752 m, so the mark must be looked for before
    // conversion.
    ecrit(P("u.GSI"), mot("11", '0', '+', "P1") + mot("21", '4', '+', "35959590") +
                          mot("22", '3', '+', "09000000") + mot("31", '1', '+', "00010000") +
                          mot("87", '1', '+', "5000") + "\n" +
                          mot("11", '0', '+', "P2") + mot("21", '5', '+', "16000000") +
                          mot("87", '1', '-', "99000") + "\n");
    CLinesCarnet c;
    ASSERT_EQ(c.LoadFromFile(P("u.GSI").c_str(), 1), 2);
    EXPECT_EQ(valeur(c.At(0), "07"), "399.99969");
    EXPECT_EQ(valeur(c.At(0), "08"), "100.00000");
    EXPECT_EQ(valeur(c.At(0), "09"), "3.0480");
    EXPECT_EQ(valeur(c.At(0), "06"), "1.5240");
    EXPECT_EQ(valeur(c.At(1), "07"), "100.00000");
    EXPECT_EQ(valeur(c.At(1), "06"), "");  // -99 in feet is still "no height"
}

TEST_F(Lecteurs, EveryLineEndEndsAGsiLine)
{
    for (const char* fin : {"\r", "\n", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(fin));
        ecrit(P("e.GSI"), mot("11", '0', '+', "P1") + mot("21", '2', '+', "1000") + fin +
                              mot("11", '0', '+', "P2") + mot("21", '2', '+', "2000") + fin);
        CLinesCarnet c;
        // If one of the line ends were not seen, P2's words would run on behind P1's and the count
        // would not be 2.
        ASSERT_EQ(c.LoadFromFile(P("e.GSI").c_str(), 1), 2);
        EXPECT_STREQ(c.At(0)->m_Nom, "P1");
        EXPECT_STREQ(c.At(1)->m_Nom, "P2");
        EXPECT_EQ(valeur(c.At(1), "07"), "0.02000");
    }
}

TEST_F(Lecteurs, APointReplacedByALaterNamesakeIsSaid)
{
    ecrit(P("h.gsi"), mot("11", '0', '+', "P1") + mot("81", '0', '+', "1000") + "\n" +
                          mot("11", '0', '+', "P2") + mot("81", '0', '+', "2000") + "\n" +
                          mot("11", '0', '+', "P1") + mot("81", '0', '+', "3000") + "\n");
    CLinesPoints t;
    int n = 0;
    Sortie s = sortie([&] { n = t.LoadFromFile(P("h.gsi").c_str(), 1); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t.Find("P1")->m_Pt.x, 3.0);  // the later point wins
    EXPECT_NE(s.listing.find("Point P1 de la ligne 1 remplacé par celui de la ligne 3"), std::string::npos)
        << s.listing;
    EXPECT_NE(s.messages.find(utf8(u8"1 point(s) de")), std::string::npos) << s.messages;

    ecrit(P("h.csv"), "\"No\";\"_X\"\r\nA;1\r\nA;2\r\nA;3\r\n");
    CLinesPoints c;
    s = sortie([&] { n = c.LoadFromFile(P("h.csv").c_str(), 1); });
    EXPECT_EQ(n, 1);
    EXPECT_EQ(c.Find("A")->m_Pt.x, 3.0);
    EXPECT_NE(s.listing.find("Point A de la ligne 2 remplacé par celui de la ligne 3"), std::string::npos);
    EXPECT_NE(s.listing.find("Point A de la ligne 3 remplacé par celui de la ligne 4"), std::string::npos);
    EXPECT_NE(s.messages.find(utf8(u8"2 point(s) de")), std::string::npos) << s.messages;

    ecrit(P("h.txt"), "B 1 1\nB 5 5\n");
    CLinesPoints x;
    s = sortie([&] { n = x.ImportPointsTxt(P("h.txt").c_str(), "No,_X,_Y", ' '); });
    EXPECT_EQ(x.Find("B")->m_Pt.x, 5.0);
    EXPECT_NE(s.listing.find("Point B de la ligne 1 remplacé par celui de la ligne 2"), std::string::npos);
    EXPECT_NE(s.messages.find(utf8(u8"1 point(s) de")), std::string::npos) << s.messages;
}

TEST_F(Lecteurs, CsvNumbersAreReadWholeWithDecimalCommas)
{
    ecrit(P("n.csv"), "\"No\";\"_X\";\"_Y\";\"04\"\r\nP1;652123,45;1000,5;C1\r\n"
                      "P2;abc;12;C2\r\nP3; 7.25 ;1e3;1,5\r\n");
    CLinesPoints t;
    int n = 0;
    Sortie s = sortie([&] { n = t.LoadFromFile(P("n.csv").c_str(), 1); });
    ASSERT_EQ(n, 3);
    // The equality is exact: a reader stopping at the comma would give 652123, and one going
    // through float would lose the centimetres.
    EXPECT_EQ(t.Find("P1")->m_Pt.x, 652123.45);
    EXPECT_EQ(t.Find("P1")->m_Pt.y, 1000.5);
    // The bad X does not cost the row: P2 is still added, with its Y.
    EXPECT_EQ(t.Find("P2")->m_Pt.y, 12.0);
    EXPECT_EQ(valeur(t.Find("P2"), "_X"), "");  // not a number: not stored
    EXPECT_EQ(t.Find("P3")->m_Pt.x, 7.25);
    EXPECT_EQ(t.Find("P3")->m_Pt.y, 1000);
    EXPECT_EQ(valeur(t.Find("P3"), "04"), "1,5");  // a text code keeps its comma
    EXPECT_NE(s.listing.find("Ligne 3, code _X : \"abc\" n'est pas un nombre"), std::string::npos)
        << s.listing;
    EXPECT_NE(s.messages.find(utf8(u8"1 valeur(s) non numérique(s)")), std::string::npos) << s.messages;
}

TEST_F(Lecteurs, ACsvFileGivingNoRecordSaysWhy)
{
    // No column name is known here, so no row can be placed, and the reason names the head line.
    ecrit(P("f.csv"), "\"foo\";\"bar\"\r\nx;y\r\n");
    CLinesPoints t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.LoadFromFile(P("f.csv").c_str(), 1), 0);
    std::string m = testing::internal::GetCapturedStderr();
    // The search text starts at the file name, so the folder part of the path does not matter.
    EXPECT_NE(m.find(utf8(u8"f.csv' : aucun code connu dans la ligne d'en-tête")), std::string::npos) << m;
    ecrit(P("v.csv"), "\"No\";\"_X\"\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.LoadFromFile(P("v.csv").c_str(), 1), 0);
    m = testing::internal::GetCapturedStderr();
    EXPECT_NE(m.find(utf8(u8"v.csv' : aucune ligne ne donne d'enregistrement")), std::string::npos) << m;
}

TEST_F(Lecteurs, TextImportHeadLinesCommasAndLineEnds)
{
    // The line ends are lone carriage returns. The columns come from the format argument, so the
    // head line is not needed to place them and is skipped because it holds no number.
    ecrit(P("t.txt"), "Nom;Est;Nord\rP1;652123,45;1000,5\rP2;1x;3\r");
    CLinesPoints t;
    int n = 0;
    Sortie s = sortie([&] { n = t.ImportPointsTxt(P("t.txt").c_str(), "No,_X,_Y", ';'); });
    ASSERT_EQ(n, 2);
    EXPECT_EQ(t.Find("Nom"), nullptr);
    EXPECT_EQ(t.Find("P1")->m_Pt.x, 652123.45);
    EXPECT_EQ(t.Find("P1")->m_Pt.y, 1000.5);
    // A field must be a number to its end: "1x" is not read as 1, and its place stays empty while
    // Y is kept.
    EXPECT_EQ(valeur(t.Find("P2"), "_X"), "");
    EXPECT_EQ(t.Find("P2")->m_Pt.y, 3.0);
    EXPECT_NE(s.listing.find("Ligne 1 : ligne d'en-tête non reprise : Nom;Est;Nord"), std::string::npos)
        << s.listing;
    EXPECT_NE(s.listing.find("Ligne 3, code _X : \"1x\" n'est pas un nombre"), std::string::npos);
    EXPECT_NE(s.messages.find(utf8(u8"1 valeur(s) non numérique(s)")), std::string::npos) << s.messages;

    // With "," between fields a comma is no decimal point.
    ecrit(P("c.txt"), "A,1,5,2\n");
    // The fields are A, 1, 5 and 2. The first three fill No, _X and _Y; the fourth has no column
    // in the format and is dropped.
    CLinesPoints c;
    ASSERT_EQ(c.ImportPointsTxt(P("c.txt").c_str(), "No,_X,_Y", ','), 1);
    EXPECT_EQ(c.Find("A")->m_Pt.x, 1);
    EXPECT_EQ(c.Find("A")->m_Pt.y, 5);

    // A first line with numbers is no head.
    ecrit(P("d.txt"), "1 2 3\n");
    CLinesPoints d;
    EXPECT_EQ(d.ImportPointsTxt(P("d.txt").c_str(), "No,_X,_Y", ' '), 1);
    EXPECT_EQ(d.Find("1")->m_Pt.x, 2.0);
}

TEST_F(Lecteurs, ATextImportGivingNoPointSaysWhy)
{
    ecrit(P("e.txt"), "Nom;Est;Nord\r\n");
    CLinesPoints t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.ImportPointsTxt(P("e.txt").c_str(), "No,_X,_Y", ';'), 0);
    std::string m = testing::internal::GetCapturedStderr();
    EXPECT_NE(m.find(utf8(u8"e.txt' : aucune ligne ne donne de point nommé")), std::string::npos) << m;
    testing::internal::CaptureStderr();
    // The file is the same, but zz and yy are no known codes, so the reason now points to the
    // format argument and not to the file.
    EXPECT_EQ(t.ImportPointsTxt(P("e.txt").c_str(), "zz,yy", ';'), 0);
    m = testing::internal::GetCapturedStderr();
    EXPECT_NE(m.find(utf8(u8"e.txt' : aucun code connu dans le format des colonnes")), std::string::npos) << m;
}

}  // namespace
