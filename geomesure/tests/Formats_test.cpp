// Exchange formats of the tables: Leica GSI-8/16 (fixtures made from the
// published word layout: index, information, unit, sign, data), Psion OPL
// bytes, CSV read back by Python's csv module, terrain .COD checks, the
// ASCII export and the JOB file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/formats/GsiReader.h"
#include "geomesure/formats/JobCovadis.h"
#include "geomesure/formats/MotJob.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "geomesure/tests/ExportTopoVide.h"
#include "geomesure/windows/Ressources.h"
#include "platform/ui/Driver.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/mfc/CComboBox.h"

namespace {

// One GSI word: index (2), information (3), unit, sign, data padded with
// zeros on the left, and the blank; width 16 (GSI-8) or 24 (GSI-16).
std::string mot(const char* index, char unite, char signe, const std::string& data, int largeur)
{
    // Eight characters are not data: two of index, three of information, the unit, the sign and
    // the final blank. That leaves 8 or 16 for the data, which must not be longer or the unsigned
    // subtraction wraps. For example P101 in a 16-wide word 11 gives 11...0+0000P101 and a blank.
    const std::size_t n = static_cast<std::size_t>(largeur - 8);
    return std::string(index) + "..." + unite + signe + std::string(n - data.size(), '0') + data +
           " ";
}

// Reads one field of a record by its code. The tests take an empty result to mean that the record
// has no value for it.
std::string valeur(CLineBuf* r, const char* code)
{
    CString v;
    r->GetValue(__Code(code), v);
    return v;
}

class Formats : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        g_VAdudParams.SetDefaultValues();
        // The export dialog and the code table are globals that the tests modify. They are cleared
        // both before and after each test, so neither an earlier suite nor a later one sees
        // leftovers.
        videExportTopo();
        g_VAdudCodes.Reset();
    }
    void TearDown() override
    {
        videExportTopo();
        g_VAdudCodes.Reset();
    }
};

TEST_F(Formats, GsiValueUnitsAndSigns)
{
    // The unit digit decides where the decimal point goes: three decimals for 0 and 1, four for 6,
    // five for 2, 3 and 8. Leading zeros go, but one digit stays before the point, and a minus
    // sign is kept even on zero.
    const struct {
        char unite, signe;
        const char* data;
        int largeur;
        const char* valeur;
    } kCas[] = {
        {'2', '+', "12345678", 16, "123.45678"},  // 400 gon
        {'0', '+', "12345678", 16, "12345.678"},  // metres, last digit mm
        {'1', '-', "00001500", 16, "-1.500"},
        {'3', '+', "00000001", 16, "0.00001"},
        {'6', '+', "12345678", 16, "1234.5678"},  // 1/10 mm
        {'8', '-', "00000000", 16, "-0.00000"},
        {'0', '+', "1234567890123456", 24, "1234567890123.456"},  // sixteen digits, exact
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.valeur);
        GsiReader g;
        // The word width is deduced in Open from the text itself, here from a single word and its
        // line end. NextLine and then NextWord must succeed before m_Index and Value() mean
        // anything.
        ASSERT_EQ(g.Open(mot("31", c.unite, c.signe, c.data, c.largeur) + "\r\n"), 1);
        EXPECT_EQ(g.m_Largeur, c.largeur);
        ASSERT_TRUE(g.NextLine());
        ASSERT_TRUE(g.NextWord());
        EXPECT_EQ(g.m_Index, 31);
        EXPECT_EQ(g.Value(), c.valeur);
    }
    GsiReader g;
    // The refusal is reported on stderr, so capture has to start before the first Open. The two
    // refused inputs are a text without GSI words and an empty one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.Open("pas du GSI du tout, non\r\n"), 0);
    EXPECT_EQ(g.Open(""), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Ce fichier n'est pas conforme au Format GSI"),
              std::string::npos);
}

TEST_F(Formats, GsiFieldBook)
{
    const int L = 16;
    // Six lines make three records: a station from words 84 to 88, then the sights P101 and P102.
    // The line with words 42 and 71 is held for P102, the one with 51, 58 and 79 makes no record,
    // and the last is too short to hold a word. A leading star is accepted before the first word.
    const std::string gsi =
        "*" + mot("84", '0', '+', "1000000", L) + mot("85", '0', '+', "2000000", L) +
        mot("86", '0', '+', "100000", L) + mot("88", '0', '+', "1550", L) + "\r\n" +
        mot("11", '0', '+', "P101", L) + mot("21", '2', '+', "12345678", L) +
        mot("22", '2', '+', "9876543", L) + mot("31", '0', '+', "12345", L) +
        mot("87", '0', '+', "1500", L) + "\r\n" +
        mot("42", '0', '+', "12", L) + mot("71", '0', '+', "FENCE", L) + "\r\n" +
        mot("51", '0', '+', "1", L) + mot("58", '0', '+', "1", L) + mot("79", '0', '+', "1", L) +
        "\r\n" +
        mot("11", '0', '+', "P102", L) + mot("87", '0', '-', "99000", L) +
        mot("99", '0', '+', "7", L) + mot("01", '0', '+', "NOTE", L) + "\r\n" +
        "court\r\n";
    ecrit(P("c.GSI"), gsi);
    CLinesCarnet c;
    ASSERT_EQ(c.LoadFromFile(P("c.GSI").c_str(), 1), 3);
    EXPECT_EQ(c.m_Separ, ';');
    CLineCarnet* s = c.At(0);
    EXPECT_STREQ(s->m_Type, "S");
    // Word 84 fills field 10, 86 field 12 and 88 the instrument height 03. With unit 0 the last
    // digit is a millimetre, so 1000000 reads as 1000.000.
    EXPECT_EQ(valeur(s, "10"), "1000.000");
    EXPECT_EQ(valeur(s, "12"), "100.000");
    EXPECT_EQ(valeur(s, "03"), "1.550");
    CLineCarnet* v = c.At(1);
    EXPECT_STREQ(v->m_Type, "V");
    EXPECT_STREQ(v->m_Nom, "P101");
    // Words 21, 22, 31 and 87 go to fields 07, 08, 09 and 06. The angles have five decimals by
    // their unit 2, the lengths three.
    EXPECT_EQ(valeur(v, "07"), "123.45678");
    EXPECT_EQ(valeur(v, "08"), "98.76543");
    EXPECT_EQ(valeur(v, "09"), "12.345");
    EXPECT_EQ(valeur(v, "06"), "1.500");
    // The remark and the code list of a line without measures go to the
    // next record; -99 is no target height; unknown words are kept.
    CLineCarnet* w = c.At(2);
    EXPECT_STREQ(w->m_Nom, "P102");
    EXPECT_EQ(valeur(w, "06"), "");
    EXPECT_EQ(valeur(w, "60"), "FENCE|");
    EXPECT_EQ(valeur(w, "62"), "12|");
    // An unknown word is stored whole, with its index, unit and sign, and closed by a slash, so
    // its content is not lost.
    EXPECT_EQ(valeur(w, "ER"), "99...0+00000007/");
    EXPECT_EQ(valeur(w, "01"), "com:NOTE/");
    EXPECT_STREQ(w->m_Type, "V");  // word 11 makes a sight of a field-book line
}

TEST_F(Formats, GsiSixteenIntoPoints)
{
    const int L = 24;
    // These lines end in a bare line feed, unlike the other fixtures, and are accepted all the
    // same. Words 81 to 83 give a point of type RR, word 84 one of type FF.
    ecrit(P("p.gsi"), mot("11", '0', '+', "B12", L) + mot("81", '0', '+', "1234567890", L) +
                          mot("82", '0', '-', "2500", L) + mot("83", '0', '+', "10", L) + "\n" +
                          mot("11", '0', '+', "A7", L) + mot("84", '0', '+', "5000", L) + "\n");
    CLinesPoints t;
    ASSERT_EQ(t.LoadFromFile(P("p.gsi").c_str(), 3), 2);
    CLinePoint* a = t.Find("A7");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_Type, "FF");
    EXPECT_EQ(a->m_Pt.x, 5.0);  // "10" fills the empty X
    CLinePoint* b = t.Find("B12");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->m_Type, "RR");
    // Compared exactly: the digits 1234567890, -2500 and 10 are read with three decimals as
    // 1234567.890, -2.5 and 0.010.
    EXPECT_EQ(b->m_Pt, CPoint3d(1234567.890, -2.5, 0.010));
}

TEST_F(Formats, GsiClientVariant)
{
    // The client setting switches the reader to another meaning of the words, where 41 opens a
    // block and its number says what the following words are. It is cleared right after the load.
    ecrit("C:\\TAVIK_32\\INI\\TAVIK.ini", "[GENERAL]\r\nCLIENT=brevane\r\n");
    const int L = 16;
    ecrit(P("v.GSI"),
          mot("41", '0', '+', "10", L) + mot("42", '0', '+', "ST9", L) +
              mot("43", '0', '+', "1620", L) + mot("11", '0', '+', "IGNORE", L) + "\r\n" +
              mot("11", '0', '+', "P1", L) + mot("21", '2', '+', "1", L) +
              mot("71", '0', '+', "C12", L) + "\r\n" +
              mot("41", '0', '+', "30", L) + mot("42", '0', '+', "1700", L) + "\r\n" +
              mot("11", '0', '+', "P2", L) + mot("21", '2', '+', "2", L) +
              mot("71", '0', '+', "C5", L) + "\r\n" +
              mot("41", '0', '+', "40", L) + mot("11", '0', '+', "X", L) + "\r\n" +
              mot("41", '0', '+', "77", L) + mot("11", '0', '+', "P3", L) + "\r\n");
    CLinesCarnet c;
    // Six lines give four records. The blocks 30 and 40 create none: 30 leaves a height for the
    // next sight, and 40 acts on the sight before it.
    ASSERT_EQ(c.LoadFromFile(P("v.GSI").c_str(), 1), 4);
    ecrit("C:\\TAVIK_32\\INI\\TAVIK.ini", "");
    EXPECT_STREQ(c.At(0)->m_Type, "S");
    EXPECT_STREQ(c.At(0)->m_Nom, "ST9");
    // In this variant the height is taken as written, without a decimal point, whereas word 88 of
    // the standard field book gives three decimals.
    EXPECT_EQ(valeur(c.At(0), "03"), "1620");
    EXPECT_EQ(valeur(c.At(0), "05"), "");  // the rest of the line is dropped
    // P1 keeps its code because the 40 block comes after P2 and touches the last sight alone.
    EXPECT_EQ(valeur(c.At(1), "60"), "C12|");
    // "40" sets a remark: the last sight's "60" beginning with C is removed.
    EXPECT_EQ(valeur(c.At(2), "60"), "");
    EXPECT_EQ(valeur(c.At(2), "06"), "1700");  // the pending height
    EXPECT_STREQ(c.At(2)->m_Nom, "P2");
    EXPECT_EQ(valeur(c.At(3), "01"), "77/");  // an unknown block: a comment, reading goes on
    EXPECT_STREQ(c.At(3)->m_Nom, "P3");
    EXPECT_EQ(valeur(c.At(3), "60"), "L3008.");
}

TEST_F(Formats, OplPointsBytesAndReading)
{
    CLinesPoints t;
    // The title is written into the file as a record of its own, ahead of the points, so it has to
    // be set before saving.
    g_VAdudParams.m_Titre = "Levé";
    t.Add("TY=FF;No=P1;_X=100;_Y=200;_Z=10;04=B", 1);
    t.Add("TY=FF;No=P2;_X=1;_Y=2", 1);
    t.Add("TY=FF;No=P3;_X=1", 1);    // no Y: left out
    t.Add("*TY=FF;No=P4;_X=1;_Y=2", 1);  // devalidated: left out
    ASSERT_EQ(t.SaveToFile(P("PTS.T").c_str(), 0), 2);
    // The header holds zero bytes, so its length of 25 is given explicitly; without it the string
    // would end at the first one. The literals are split after the escapes because a following
    // hexadecimal digit, such as the F of FICHIER, would be read as part of the escape.
    const std::string attendu =
        std::string("OPLDatabaseFile\x00\x1F\x11\x16\x00\x0F\x11\x01\x20\x03", 25) +
        "\x10\x10\x0F" "FICHIER=P:PTS.T" + "\x0B\x10\x0A" "titre=Levé" +
        "\x20\x10\x1F" "nP1x100.0000y200.0000z10.0000cB" + "\x12\x10\x11" "nP2x1.0000y2.0000";
    EXPECT_EQ(lit(P("PTS.T")), attendu);

    CLinesPoints u;
    ASSERT_EQ(u.LoadFromFile(P("PTS.T").c_str(), 3), 2);
    EXPECT_EQ(u.Find("P1")->m_Pt, CPoint3d(100, 200, 10));
    EXPECT_EQ(valeur(u.Find("P1"), "04"), "B");
    // Loading also leaves a plain text copy beside the file, one record per line, with the dot of
    // the name turned into an underscore.
    EXPECT_EQ(lit(P("PTS_T.COD")),
              "FICHIER=P:PTS.T\r\ntitre=Levé\r\nnP1x100.0000y200.0000z10.0000cB\r\n"
              "nP2x1.0000y2.0000\r\n");
    // Fourteen characters, one short of the signature OPLDatabaseFile.
    ecrit(P("faux.L"), "OPLDatabaseFil");
    testing::internal::CaptureStderr();
    EXPECT_EQ(u.LoadFromFile(P("faux.L").c_str(), 3), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Fichier WORKABOUT Non Conforme"),
              std::string::npos);
    EXPECT_EQ(u.GetSize(), 2);  // refused before it was emptied
}

TEST_F(Formats, OplLineTooLongIsRefused)
{
    ecrit(P("L.T"), "ancien");
    CLinesPoints t;
    // The record text would be nP1x1.0000y2.0000c plus 250 letters, 268 characters in all, above
    // the limit of 254 that the message quotes.
    t.Add(("TY=FF;No=P1;_X=1;_Y=2;04=" + std::string(250, 'c')).c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.SaveToFile(P("L.T").c_str(), 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("254"), std::string::npos);
    // The old content is still there, which shows that the length is checked before the target
    // file is overwritten.
    EXPECT_EQ(lit(P("L.T")), "ancien");
}

TEST_F(Formats, CsvWrittenReadByPythonAndReadBack)
{
    // Each entry gives type, width and title of a column. The title goes into the CSV header as
    // code:(title), so the quotes in this one test the escaping of the header as well as that of
    // the cells.
    ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
          "[CODES]\r\nNo=N;60;Nom\r\n04=T;40;Code \"attribut\"\r\n_X=C;90;X\r\n60=T;80;Remarque\r\n");
    CLinesPoints t;
    // The value contains the column separator and must be quoted on writing, or the row would have
    // one cell too many.
    t.Add("TY=FF;No=P1;_X=100;_Y=200", 1)->SetValue(CODE("04"), "mur;pilier");
    t.Add("*TY=CC;No=P2;_X=1;60=dit \"angle\"", 1);
    // Both rows are written: unlike the OPL format, CSV keeps a devalidated record and marks it
    // with 0 in the OK column.
    ASSERT_EQ(t.SaveToFile(P("p.csv").c_str(), 0), 2);
    // An independent reader checks the quoting. newline='' leaves line ends to the csv module, and
    // cp1252 matches the encoding of the file. The last value printed is True when a row has as
    // many cells as the header.
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';'))\n"
        "h=rows[0]\n"
        "for r in rows[1:]:\n"
        "  d=dict(zip(h,r))\n"
        "  print('|'.join([d['No:(Nom)'],d['04:(Code \"attribut\")'],d['60:(Remarque)'],"
        "d['OK:()'],d['TY:()'],d['_X:(X)'],str(len(r)==len(h))]))\n";
    tavik::test::writeHostFile(tavik::test::rootPath() + "/lit.py", script);
    int code = -1;
    // Python runs on the host, so the path of the CSV file is converted with hostPath first.
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", tavik::test::rootPath() + "/lit.py", sys::hostPath(P("p.csv"))},
        &code);
    ASSERT_EQ(code, 0) << sortie;
    // "ff": a fixed point weighted by its (empty) RMS, as the column shows it.
    EXPECT_EQ(sortie, "P1|mur;pilier||1|ff|100.0000|True\nP2||dit \"angle\"|0|CC|1.0000|True\n");

    CLinesPoints u;
    ASSERT_EQ(u.LoadFromFile(P("p.csv").c_str(), 3), 2);
    for (int i = 0; i < 2; ++i) {
        CString a, b;
        // Both records are turned into text, and the reloaded one must begin with the original up
        // to its field 04. Codes, remarks and validity are then compared one by one.
        t.At(i)->ToString(a, ';');
        u.At(i)->ToString(b, ';');
        // Computed columns come back as stored values: compare what was there.
        EXPECT_EQ(b.rfind(a.substr(0, a.find(";04=") == CString::npos ? a.size() : a.find(";04=")), 0), 0u) << b;
        EXPECT_EQ(valeur(u.At(i), "04"), valeur(t.At(i), "04"));
        EXPECT_EQ(valeur(u.At(i), "60"), valeur(t.At(i), "60"));
        EXPECT_EQ(valeur(u.At(i), "OK"), valeur(t.At(i), "OK"));
    }
    // An empty header line names no column, so the file is refused although a data line follows.
    ecrit(P("vide.csv"), "\r\n1;2\r\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(u.LoadFromFile(P("vide.csv").c_str(), 3), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Non conforme"), std::string::npos);
}

TEST_F(Formats, TerrainCodChecksAndLog)
{
    // The directory is created first because the load writes its log of inconsistencies there.
    sys::createDirectories("C:\\TEMP");
    // Field 19 is a reflector constant in metres and 68 the same in millimetres: 0.03 agrees with
    // 30 and -0.0344 with -34.4, but 0 does not agree with 17.5. Sight B has no height and
    // inherits one; C and E test the two special heights.
    ecrit(P("t.COD"),
          "SEPARATOR=;\r\nTY=Q;99=Job:1;15=T;61=NAPP:4711/x\r\n"
          "TY=S;02=ST1;03=1.6\r\n"
          "TY=V;05=A;06=1.70;19=0.03;68=30;67=GPR1\r\n"
          "TY=V;05=B;19=-0.0344;68=-34.4\r\n"       // same constant: no line
          "TY=V;05=C;06=-99.5;19=0;68=17.5\r\n"     // -99.5: no height; mismatch logged
          "TY=V;05=D;04=HC\r\n"                     // removed
          "TY=V;05=E;06=0\r\n");                    // 0: kept, not remembered
    CLinesCarnet c;
    // Seven records follow the separator line, and sight D is dropped for its code HC, which
    // leaves six. E therefore has index 5.
    ASSERT_EQ(c.LoadFromFile(P("t.COD").c_str(), 1), 6);
    EXPECT_EQ(c.m_TypeJob, 'T');
    // The number stands between NAPP: and the slash in field 61 of the job record. The load also
    // copies it to the station as APP.
    EXPECT_EQ(c.m_NumAppareil, "4711");
    EXPECT_EQ(valeur(c.At(1), "APP"), "4711");
    EXPECT_EQ(valeur(c.At(2), "PRIS"), "GPR1");
    EXPECT_EQ(valeur(c.At(3), "06"), "1.70");  // the previous height
    EXPECT_EQ(valeur(c.At(4), "06"), "");  // -99.5: no height
    EXPECT_STREQ(c.At(5)->m_Nom, "E");
    EXPECT_EQ(valeur(c.At(5), "06"), "0");
    const std::string journal = lit("C:\\TEMP\\Pb_Import_Cod.txt");
    // The whole log is compared, so it also proves that A and B were accepted. The line names the
    // station and the sight, then both constants in millimetres.
    EXPECT_EQ(journal,
              "\r\n   ST1 ->      C : Incohérence entre réflecteur (Cte=0.000000) et codif "
              "réflecteur(Cte=17.500000)");
}

TEST_F(Formats, AsciiExportThroughTheDefinition)
{
    CLinesPoints t;
    t.Add("TY=FF;No=P1;_X=100;_Y=200", 1);
    t.Add("*TY=FF;No=P2;_X=1;_Y=2", 1);
    // The name before the equals sign is not printed. A negative width aligns to the right, a
    // positive one to the left, and the figure after the dot gives the decimals: P1 in -5 becomes
    // three blanks and P1, 100 in 10.2 becomes 100.00 and four blanks. Other characters are
    // copied.
    g_DialExportTopo.m_ExportPoint = "Court=%No(-5);%_X(10.2)|";
    // One line for two points, because the devalidated P2 is not exported.
    ASSERT_EQ(t.SaveToFile(P("e.txt").c_str(), 0), 1);
    EXPECT_EQ(lit(P("e.txt")), "   P1;100.00    |\r\n");
    EXPECT_EQ(g_DialExportTopo.m_Flags & 1, 1);  // shown once, confirmed
    CLinesCarnet c;
    c.Add("TY=S;02=ST;03=1.5", 1);
    c.Add("TY=V;05=P1;09=12.5", 1);
    c.Add("TY=0;01=note", 1);
    CDialExportTopo d;
    d.m_ExportStation = "S %02(4) %03(5.2)";
    d.m_ExportVisee = "V %05(4) %09";
    // The formats come from the dialog object passed last, not from the global one. The result
    // counts the station and the sight; the comment record of type 0 writes nothing.
    ASSERT_EQ(c.SaveToFile(P("c.dat").c_str(), 0, nullptr, &d), 2);
    // Widths pad on the right, hence the blank after 1.50. A field without a width, like 09, is
    // printed as stored.
    EXPECT_EQ(lit(P("c.dat")), "S ST   1.50 \r\nV P1   12.5\r\n");
}

TEST_F(Formats, FormatListsFromTheSettings)
{
    ecrit("C:\\TAVIK_32\\INI\\TOPO.ini", "[EXPORT_POINT]\r\nA=%No(10)\r\nB=%No(-10)\r\nC=\r\n");
    CComboBox liste;
    // The entry C has no value and is left out, so two of the three are counted.
    EXPECT_EQ(g_DialExportTopo.RemplirComboIni(&liste, "EXPORT_POINT"), 2);
    std::string t;
    liste.GetLBText(0, t);
    EXPECT_EQ(t, "A=%No(10)");
    EXPECT_EQ(liste.GetCurSel(), 0);
    liste.SetWindowText("A=%No(10)");  // after OK, shown again
    CComboBox seconde;
    seconde.SetWindowText("A=%No(10)");
    // The text already in the combo is put first and counted as an entry, even though the section
    // contains the same one: one plus two makes three.
    EXPECT_EQ(g_DialExportTopo.RemplirComboIni(&seconde, "EXPORT_POINT"), 3);
    seconde.GetLBText(0, t);
    EXPECT_EQ(t, "A=%No(10)");
    EXPECT_EQ(g_DialExportTopo.RemplirComboIni(nullptr, "X"), 0);
    const struct {
        const char* texte;
        char sep;
    } kSep[] = {{"Auto", 0}, {"automatique", 0}, {"", 0}, {";", ';'}, {"espace", ' '}, {"|abc", '|'}};
    // Zero means that the separator is to be detected. Apart from the word espace, the first
    // character of the text decides, so |abc gives a bar.
    for (const auto& s : kSep) EXPECT_EQ(CDialExportTopo::SeparateurDe(s.texte), s.sep) << s.texte;
}

TEST(MotJob, WordsOfThePieces)
{
    // One object serves the whole table on purpose, because it remembers the state of each line
    // number. After L3, a first L3. gives @0 and the next one @1, so the order of these rows must
    // be kept.
    MotJob m;
    const struct {
        const char* piece;
        const char* mot;
    } kCas[] = {
        {"12", "S00012_0"},  {"12.", "S00012_2"},   {"12.0", "S00012_1"}, {"12..,x,y", "S00012_4"},
        {"12..", "S00012_3"}, {"12...", "S00012_5"}, {"L3", "L00003@1"},   {"L3.", "L00003@0"},
        {"L3.", "L00003@1"},  {"A3", "L00003@5"},    {"L0", "L0"},         {"L3/B", "L00003@1/B"},
        {"L#7.", "L00007#0"}, {"mur", "mur"},
    };
    for (const auto& c : kCas) EXPECT_EQ(m.Mot(c.piece), c.mot) << c.piece;
    EXPECT_EQ(MotJob().LigneCodes("| 12 |L3.| |mur|"), "4=S00012_0|L00003@0|mur");
    // With no piece left there is no 4= prefix either, so no empty code line reaches the file.
    EXPECT_EQ(MotJob().LigneCodes("||"), "");
}

TEST_F(Formats, JobFile)
{
    CLinesCarnet c;
    // Of the five records, the first station and the sight P1 are written. The others fall out: a
    // devalidated station, a record of type P and a sight without a name.
    c.Add("TY=S;02=ST1;03=1.55;60=12.|L3.|;APP=9", 1);
    c.Add("*TY=S;02=ST2;03=1", 1);
    c.Add("TY=V;05=P1;06=1.7;07=100;62=L3", 1);
    c.Add("TY=P;05=Q;10=1", 1);
    c.Add("TY=V;07=1", 1);
    int n = 0;
    EXPECT_EQ(TexteJobCovadis(c, n),
              "2=ST1\n3=1.55\n4=S00012_2|L00003@0\n5=P1\n6=1.7\n7=100\n4=L00003@1\n");
    EXPECT_EQ(n, 2);
    ecrit(P("a.JOB"), "ancien");
    EXPECT_EQ(EcritJobCovadis(c, P("a.JOB").c_str()), 2);
    // The text is built with bare line feeds and gets its carriage returns when the file is
    // written. The previous file survives as .BAK.
    EXPECT_EQ(lit(P("a.JOB")), "2=ST1\r\n3=1.55\r\n4=S00012_2|L00003@0\r\n5=P1\r\n6=1.7\r\n7=100\r\n4=L00003@1\r\n");
    EXPECT_EQ(lit(P("a.JOB.BAK")), "ancien");
    EXPECT_EQ(EcritJobCovadis(c, nullptr), 0);
}

}  // namespace

namespace {

TEST_F(Formats, ExportDialogShowsTheFormatsAndReadsThemBack)
{
    ecrit("C:\\TAVIK_32\\INI\\TOPO.ini",
          "[EXPORT_POINT]\r\nA=%No(10)\r\nB=%No(-10)\r\n[IMPORT_POINT]\r\nStd=No,_X,_Y\r\n");
    CDialExportTopo d;
    // The settings have no section for sights, so the dialog has to show the format already held
    // by the object.
    d.m_ExportVisee = "V %05(4)";
    ui::Driver s;
    s.call([&] {
         EXPECT_EQ(d.text(), "Import/Export de Points et de carnet");
         EXPECT_EQ(d.itemText(IDC_EXPORT_POINT), "A=%No(10)");  // the first entry of its section
         EXPECT_EQ(d.itemText(IDC_EXPORT_VISEE), "V %05(4)");
         EXPECT_EQ(ui::ComboBox(d.item(IDC_EXPORT_POINT)).count(), 2);
         ui::ComboBox sep(d.item(IDC_SEPARATEUR));
         EXPECT_EQ(sep.count(), 5);
         EXPECT_EQ(sep.lbText(3), "espace");
         EXPECT_EQ(d.itemText(IDC_SEPARATEUR), "Auto");
         EXPECT_TRUE(CWnd(d.item(IDC_BEXPORT_POINTS)).isEnabled());
     })
        // Hints: each control names itself once in the title.
        .hover(IDC_BIMPORT_POINTS)
        .call([&] { EXPECT_EQ(d.text(), "Import des points selon le format ci-dessus"); })
        .hover(IDC_SEPARATEUR)
        .call([&] {
            EXPECT_EQ(d.text(), "séparateur de champs relatif au Fichier que vous allez importer.");
            // The title is overwritten to make a repeated hint visible: if hovering over the same
            // control set it again, the x would be gone.
            d.setText("x");
        })
        .hover(IDC_SEPARATEUR)
        .call([&] { EXPECT_EQ(d.text(), "x"); })  // the same window again: no new hint
        .select(IDC_EXPORT_POINT, 1)
        .type(IDC_EXPORT_STATION, "S %02(6)")
        .click(IDC_BEXPORT_POINTS)  // no owner: reads back, does nothing more
        .close(ui::IDOK);
    EXPECT_EQ(d.DoModal(), 1);
    // Index 1 is the second entry of the section. OK reads the controls back into the members,
    // including the import format, which was shown and never touched.
    EXPECT_EQ(d.m_ExportPoint, "B=%No(-10)");
    EXPECT_EQ(d.m_ExportStation, "S %02(6)");
    EXPECT_EQ(d.m_ImportPoint, "Std=No,_X,_Y");
    EXPECT_EQ(d.m_Flags & 1, 1);
    // Shown again: the last choice first; confirming an export greys the actions.
    d.m_Flags = 2;
    // A second driver for a second showing of the same object, whose members still hold what the
    // first one read back.
    ui::Driver c;
    c.call([&] {
         EXPECT_EQ(ui::ComboBox(d.item(IDC_EXPORT_POINT)).lbText(0), "B=%No(-10)");
         EXPECT_FALSE(CWnd(d.item(IDC_BEXPORT_POINTS)).isEnabled());
         EXPECT_FALSE(CWnd(d.item(IDC_BIMPORT_POINTS)).isEnabled());
     }).type(IDC_EXPORT_STATION, "rien").close(ui::IDCANCEL);
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_EQ(d.m_ExportStation, "S %02(6)");  // Cancel keeps what was read last
}

}  // namespace
