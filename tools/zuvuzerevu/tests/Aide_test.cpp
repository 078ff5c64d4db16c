// The help builders: the inline markers, the HTML encoding against
// Python's html.entities, the bookmark levels, the project compiled by
// chmcmd (fp-utils) and read back with python3-chm, and the help folder
// opened through the help viewer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/web/Help.h"
#include "testsupport/child.h"
#include "tools/zuvuzerevu/Aide.h"

using namespace zuvuzerevu;

namespace {

// Writes the bytes unchanged to the host file behind a drive path, so each test decides its own
// line endings and accents (one byte per character).
void ecrit(const std::string& chemin, const std::string& octets)
{
    tavik::test::writeHostFile(sys::hostPath(chemin), octets);
}

// The result of the read is not looked at, so a test that must prove a file absent asks
// sys::fileExists instead.
std::string lit(const std::string& chemin)
{
    std::string b;
    sys::readFile(chemin, b);
    return b;
}

// One expected sitemap entry with a single name and a single target. The contents and the index
// share this form, so both expected texts are built from it.
std::string entree(const std::string& nom, const std::string& local)
{
    return "<LI> <OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"" + nom +
           "\">\n<param name=\"Local\" value=\"" + local + "\">\n</OBJECT>\n";
}

// This opening already holds the outermost <UL>, so every expected text built on it must end with
// one </UL> more than the levels it opens itself.
const std::string kDebut = "<HTML>\n<HEAD>\n</HEAD>\n<BODY>\n<UL>\n";

}  // namespace

TEST(Aide, InlineMarkers)
{
    // The .txt bearing the picture's name is what gives /dplan.gif/ its usemap and the map behind
    // it; vue.gif has none and stays a plain image. The map is stored with CR LF and expected with
    // LF.
    ecrit("C:\\H\\image\\plan.txt", "<map name='plan'>\r\n<area href='a.htm'>\r\n</map>\r\n");
    const struct {
        const char* in;
        const char* out;
    } cas[] = {
        {"/lVoir ici/page2/", "<a href='page2.htm'>Voir ici</a><BR>\n"},
        {"a//b", "a/b<BR>\n"},
        {"/GGras/g et /Iit/i", "<B>Gras</B> et <I>it</I><BR>\n"},
        {"/. un /Rrouge/r", "<LI> un <FONT COLOR='#FF0000'>rouge</FONT><FONT COLOR='#000000'><BR>\n"},
        {"/pvoir/Le texte/", "<a href='JavaScript:HHCTRL.TextPopup(Le texte,popfont,9,9,-1,-1)'>voir</A><BR>\n"},
        {"/dvue.gif/", "<IMG SRC='image\\vue.gif' alt='vue.gif'><BR>\n"},
        {"/dplan.gif/", "<IMG SRC='image\\plan.gif' alt='plan.gif' usemap='#plan'>\n<map name='plan'>\n<area href='a.htm'>\n</map>\n<BR>\n"},
        {"fin /", "fin /<BR>\n"},
        {"/x/lsans fin", "x<a href='.htm'>sans fin</a><BR>\n"},
    };
    // FormateLigne rewrites its argument in place, hence the copy. The last rows pin the edge
    // cases: "//" gives one slash, a final "/" stays, an unknown "/x" loses only its slash, and a
    // link cut off before its page still closes, with the empty page name giving '.htm'.
    for (const auto& c : cas) {
        std::string t = c.in;
        FormateLigne(t, "C:\\H\\");
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST(Aide, EncodingAgainstPythonsEntities)
{
    std::string t = "Côté & coût <\"x\">";
    EncodeHtml(t);
    EXPECT_EQ(t, "C&ocirc;t&eacute; &amp; co&ucirc;t &lt;&quot;x&quot;&gt;");
    std::string tous;
    // From 160 up, Windows-1252 and Latin-1 agree, so a byte's value is also its code point and
    // Python's table can be asked for the same 96 numbers. Bytes 128 to 159 differ between the two
    // and are left out.
    for (int c = 160; c <= 255; ++c) tous += static_cast<char>(c);
    EncodeHtml(tous);
    int rc = -1;
    const std::string ref = tavik::test::runProgram(
        {"/usr/bin/python3", "-c", "import html.entities as h\nprint(''.join('&%s;' % h.codepoint2name[c] for c in range(160, 256)), end='')"},
        &rc);
    EXPECT_EQ(tous, ref);
}

// Covers the level marks and the different conditions for the two outputs: an entry needs a title
// to enter the contents and keywords to enter the index.
TEST(Aide, BookmarkLevels)
{
    const std::vector<Signet> s = {{"..A", "A", "p.htm#..A", {"A"}}, {"B", "B", "p.htm#B", {"B", "b2"}},
                                   {".", "", "", {}},                  {"C", "C", "p.htm#C", {}},
                                   {"+", "", "", {}},                  {"D", "", "q.htm", {"D"}},
                                   {"-", "", "", {}},                  {"-", "", "", {}}};
    std::string hhc, hhk;
    EcritSignets(s, hhc, hhk);
    // "..A" opens a level that holds B, "." closes it, "+" opens another after C and the first "-"
    // closes that one. The second "-" finds nothing left to close and must add no </UL>. D has no
    // title and is missing here.
    EXPECT_EQ(hhc, kDebut + entree("A", "p.htm#..A") + "<UL>\n" + entree("B", "p.htm#B") + "</UL>\n" +
                       entree("C", "p.htm#C") + "<UL>\n</UL>\n</UL>\n</BODY></HTML>\n");
    // The index is flat. B appears twice because it has two keywords, C is missing because it has
    // none, and D is listed although it has no title.
    EXPECT_EQ(hhk, kDebut + entree("A", "p.htm#..A") + entree("B", "p.htm#B") + entree("b2", "p.htm#B") +
                       entree("D", "q.htm") + "</UL>\n</BODY></HTML>\n");
}

// The four anchors use double, single and no quotes around the name. The first has no title
// attribute and takes the bold text after it; the second has an empty one, which must stay empty.
TEST(Aide, BookmarksOfAPage)
{
    const std::string page =
        "<html><body><a name=\".TAVIK_POLY\"></a> <b>Entités tavik_poly</b> <p>x <a name='XY' index='i1, i2' title=''></a>"
        "<a name=sec/tavik.htm title=\"Le titre\">t</a><a name='+'></a></body>";
    const std::vector<Signet> s = SignetsDePage(page, "sec\\tavik.htm");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].nom, ".TAVIK_POLY");
    EXPECT_EQ(s[0].titre, "Entités tavik_poly");
    EXPECT_EQ(s[0].page, "sec\\tavik.htm#.TAVIK_POLY");
    // The leading dot marks the level: it stays in the name and in the page's target but is
    // dropped from the keyword.
    EXPECT_EQ(s[0].motsCles, std::vector<std::string>{"TAVIK_POLY"});
    EXPECT_EQ(s[1].titre, "");
    // The name comes first, then the items of the index attribute with their blanks trimmed.
    EXPECT_EQ(s[1].motsCles, (std::vector<std::string>{"XY", "i1", "i2"}));
    EXPECT_EQ(s[3].nom, "+");
}

TEST(Aide, TheBookmarkBuilderKeepsTheOldFiles)
{
    ecrit("C:\\P\\vek.hhp", "[OPTIONS]\r\nContents file=vek.hhc\r\nIndex file=vek.hhk\r\n");
    ecrit("C:\\P\\vek.hhc", "ancien sommaire");
    ecrit("C:\\P\\vek.hhk", "ancien index");
    // Seen from sec\, the first picture lies in C:\P\img, outside the page's folder; the second
    // and the script lie within it, one written with a forward slash.
    ecrit("C:\\P\\sec\\a.htm", "<html><body><a name=\".Alpha\"></a><b>Le chapitre</b>\r\n<img src='..\\img\\x.gif'>"
                               "<img src=\"img/y.gif\"><script src='popup.txt'></script></body></html>");
    ecrit("C:\\P\\sec\\img\\y.gif", "GIF89a");
    ecrit("C:\\P\\sec\\popup.txt", "// pop");
    ecrit("C:\\P\\img\\x.gif", "dehors");
    ecrit("C:\\P\\liste.lst", "' la liste\r\nFHTM=C:/P/sec/a.htm\r\nx\r\n  INDEX=.Annexe;L'annexe;b.htm  \r\n");
    std::vector<std::string> entrees;
    ASSERT_TRUE(LitListe("C:\\P\\liste.lst", entrees));
    // Of the four lines, the comment and the bare "x" are dropped. The INDEX line loses its outer
    // blanks, and the slashes of the FHTM path are kept as written.
    EXPECT_EQ(entrees, (std::vector<std::string>{"FHTM=C:/P/sec/a.htm", "INDEX=.Annexe;L'annexe;b.htm"}));
    EXPECT_EQ(CompileSignetsListe("C:\\P\\vek.hhp", entrees), 0);
    // The previous contents and index are renamed after the project, not after their own
    // extension, so the two backups cannot overwrite each other.
    EXPECT_EQ(lit("C:\\P\\vek_Table_of_Contents.bak"), "ancien sommaire");
    EXPECT_EQ(lit("C:\\P\\vek_Index.bak"), "ancien index");
    // Two entries of level 1, each opening a level of its own.
    EXPECT_EQ(lit("C:\\P\\vek.hhc"), kDebut + entree("Le chapitre", "sec\\a.htm#.Alpha") + "<UL>\n</UL>\n" +
                                         entree("L'annexe", "b.htm") + "<UL>\n</UL>\n</UL>\n</BODY></HTML>\n");
    // The help folder: the page, what it uses below the folder, and the
    // contents page.
    EXPECT_EQ(lit("C:\\P\\vek\\sec\\a.htm"), lit("C:\\P\\sec\\a.htm"));
    EXPECT_EQ(lit("C:\\P\\vek\\sec\\img\\y.gif"), "GIF89a");
    EXPECT_EQ(lit("C:\\P\\vek\\sec\\popup.txt"), "// pop");
    EXPECT_FALSE(sys::fileExists("C:\\P\\vek\\img\\x.gif"));  // outside the page's folder: passed over
    const std::string index = lit("C:\\P\\vek\\index.htm");
    // Links in the contents page use forward slashes, although the .hhc keeps backslashes for the
    // same page.
    EXPECT_NE(index.find("<li><a href=\"sec/a.htm#.Alpha\">Le chapitre</a></li>\n<ul>\n</ul>\n<li><a href=\"b.htm\">L'annexe</a></li>"),
              std::string::npos)
        << index;
    EXPECT_EQ(CompileSignetsListe("C:\\P\\vek.hhp", {"FHTM=C:\\P\\absente.htm"}), -2);
}

TEST(Aide, TheTextCompilerMakesAProjectChmcmdCompiles)
{
    ecrit("C:\\H\\guide.Txt",
          "' avant la premiere page\r\nignorée\r\n/$Première page\r\n//page1\r\n//accueil;début;x\r\n\r\n"
          "Bonjour /GGras/g & <fin>\r\n/+\r\n\r\n/.un /lsuite/page2/\r\n/-\r\n\r\n/1Titre un\r\n\r\n/2Titre deux\r\n\r\n___\r\n\r\n"
          "/$Deuxième\r\n//page2\r\n//\r\n\r\nLa fin.\r\n");
    ecrit("C:\\H\\Image\\Bande noire et verte.gif", "GIF89a");
    ecrit("C:\\H\\popup.txt", "var popfont='Arial';");
    // PATH belongs to the whole process, so it is saved here and put back after the viewer calls.
    const auto ancien = sys::getEnv("PATH");
    ASSERT_EQ(CompileTexteAideFichier("C:\\H\\guide.Txt"), 0);
    const std::string hhp = lit("C:\\H\\guide.Hhp");
    // The 68 characters are the first three lines (10, 17 and 29 with their line feeds) and the
    // first 12 of the fourth.
    EXPECT_EQ(hhp.substr(0, 68), "[Options]\nBinary TOC = Yes\nCompatibility = 1.1 Or later\nCompiled fil");
    const std::string p1 = lit("C:\\H\\page1.htm");
    EXPECT_NE(p1.find("<TITLE>Premi&egrave;re page</TITLE>"), std::string::npos) << p1;
    EXPECT_NE(p1.find("<b><a name=\"page1.htm\"></a>PREMIERE PAGE</b><P>"), std::string::npos) << p1;
    // "/+" and "/-" become the list's tags, "/." an item, "/1" a bold capital title and "/2" an
    // indented one that keeps its case. "___" gives the ruled paragraph, and the last <HR></P>
    // belongs to the page's end.
    EXPECT_NE(p1.find("Bonjour <B>Gras</B> &amp; &lt;fin&gt;<BR>\n<UL>\n<LI>un <a href='page2.htm'>suite</a><BR>\n</UL>\n"
                      "<BR><B>TITRE UN</B>\n<UL><B>Titre deux</B></UL>\n<P><HR></P>\n<HR></P>\n</BODY>\n</HTML>\n"),
              std::string::npos)
        << p1;
    const std::string p2 = lit("C:\\H\\page2.htm");
    const std::string fin = "La fin.<BR>\n<HR></P></BODY>\n</HTML>\n";
    EXPECT_EQ(p2.substr(p2.size() - fin.size()), fin);
    const std::string hhk = lit("C:\\H\\guide.hhk");
    // One entry carries the keyword, then the page's title, then the target with and without its
    // extension.
    EXPECT_NE(hhk.find("<param name=\"Name\" value=\"d&eacute;but\">\n<param name=\"Name\" value=\"Premi&egrave;re page\">\n"
                       "<param name=\"Local\" value=\"page1.htm\">\n<param name=\"Local\" value=\"page1\">\n"),
              std::string::npos)
        << hhk;
    EXPECT_EQ(hhk.find("value=\"x\""), std::string::npos);  // a keyword of one character
    // chmcmd (fp-utils) reads the project; its help file holds the pages.
    const std::string dossier = tavik::test::rootPath() + "/drives/c/H";
    // Starting at -1 keeps a run that never sets the code from passing as a success.
    int rc = -1;
    const std::string sortie = tavik::test::runProgram({"/bin/sh", "-c", "cd '" + dossier + "' && exec /usr/bin/chmcmd guide.Hhp"}, &rc);
    ASSERT_EQ(rc, 0) << sortie;
    // A second, independent reader opens the help file, looks up both pages and checks that each
    // holds a title and more than 100 bytes.
    const std::string lu = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom chm.chm import CHMFile\nf=CHMFile()\nassert f.LoadCHM(sys.argv[1])\nfor p in (b'/page1.htm', b'/page2.htm'):\n"
         "    r, u = f.ResolveObject(p)\n    n, d = f.RetrieveObject(u)\n    print(p.decode(), b'<TITLE>' in d, n > 100)",
         dossier + "/guide.chm"},
        &rc);
    EXPECT_EQ(lu, "/page1.htm True True\n/page2.htm True True\n") << lu;
    // The help folder guide\ opens in the viewer at a topic and for contents.
    sys::setEnv("PATH", "/nonexistent");
    EXPECT_EQ(web::htmlHelp("C:\\H\\guide.chm", 0, "page2.htm"), 1);
    EXPECT_EQ(web::htmlHelp("C:\\H\\guide.chm", 1, nullptr), 1);
    // A null value stands for a variable that was not set before.
    sys::setEnv("PATH", ancien ? ancien->c_str() : nullptr);
    const std::string ouverts = tavik::test::readHostFile(tavik::test::rootPath() + "/trace/documents.log");
    // The line feed in the searched text ties the match to the end of a logged line, so a longer
    // name would not pass.
    EXPECT_NE(ouverts.find("guide\\page2.htm\n"), std::string::npos) << ouverts;
    EXPECT_NE(ouverts.find("guide\\index.htm\n"), std::string::npos) << ouverts;
    EXPECT_EQ(lit("C:\\H\\guide\\Image\\Bande noire et verte.gif"), "GIF89a");
    EXPECT_EQ(lit("C:\\H\\guide\\popup.txt"), "var popfont='Arial';");
}
