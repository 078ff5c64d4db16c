// HTML reports: the page template, rows and cells, escaping, the file
// written whole, and the page accepted by Debian's tidy.
#include "geomesure/rapports/CRapportHtml.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <random>
#include <vector>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/fault.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

// Checks the HTML reports of CRapportHtml, from single cells to whole files. Calls such as
// AjouteLigne append text to m_Corps; Ecrire then joins header, page heading, body and foot, turns
// line feeds into CR LF and replaces the old file as a whole. After EcrireAuFil the body goes out
// in pieces while it grows, and the tests hold both ways to the same bytes and the same
// all-or-nothing result. Expected texts come from simple references, such as printf and a
// character-by-character escaping. The counting helper advances one character after a match, so
// overlapping matches count too.
int compte(const std::string& texte, const std::string& motif)
{
    int n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1))
        ++n;
    return n;
}

// P gives a path in the test's folder, ecrit and lit write and read a file there, and host is what
// gets listed to see that no temporary stays.
class Rapport : public DossierDeTest {};

TEST_F(Rapport, TitleMakesTheOnlyLevelOneHeading)
{
    CRapportHtml avec(P("a.html").c_str(), "Contrôle");
    EXPECT_EQ(compte(avec.m_EnTetePage, "<h1>"), 1);
    EXPECT_NE(avec.m_EnTetePage.find("<h1>Contrôle</h1>"), std::string::npos);
    EXPECT_NE(avec.m_EnTetePage.find("Geomesure version 1.014"), std::string::npos);
    EXPECT_NE(avec.m_EnTetePage.find("Fichier: " + P("a.html") + "</DIV>"), std::string::npos);
    // With an empty title neither the heading nor its placeholder may stay in the template.
    CRapportHtml sans(P("b.html").c_str(), "");
    EXPECT_EQ(sans.m_EnTetePage.find("<h1>"), std::string::npos);
    EXPECT_EQ(sans.m_EnTetePage.find("#TITLE#"), std::string::npos);
}

TEST_F(Rapport, RowsAndCells)
{
    CRapportHtml r(P("r.html").c_str(), "T");
    // The format is cut into one piece per cell: s, .3f and d take P1, 12.3456 and 7. A leading 1
    // wraps the cells in a row; 0 leaves them bare.
    EXPECT_EQ(r.AjouteLigne(1, "s.3fd", "P1", 12.3456, 7),
              "\n<TR>\n<TD ALIGN=CENTER > P1 </TD>\n<TD ALIGN=CENTER > 12.346 </TD>"
              "\n<TD ALIGN=CENTER > 7 </TD>\n</TR>");
    EXPECT_EQ(r.AjouteLigne(0, "f.2f", _RVIDE, 1.5),
              "\n<TD ALIGN=CENTER > / </TD>\n<TD ALIGN=CENTER > 1.50 </TD>");
    EXPECT_EQ(r.AjouteLigne(0, "fs", 0.0 / 0.0, "x"),
              "\n<TD ALIGN=CENTER > / </TD>\n<TD ALIGN=CENTER > x </TD>");
    const double vide = _RVIDE, v = 2.25;
    // A missing value loses its colour too: the attribute stays, but empty.
    EXPECT_EQ(r.AjouteCelluleCouleur(".1f", &vide, "#FF0000"),
              "\n<TD ALIGN=CENTER BGCOLOR=> / </TD>");
    // 2.25 is exact in binary, hence a true tie, which rounds to the even digit: 2.2 and not 2.3.
    EXPECT_EQ(r.AjouteCelluleCouleur(".1f", &v, "#FF0000"),
              "\n<TD ALIGN=CENTER BGCOLOR=#FF0000> 2.2 </TD>");
    EXPECT_EQ(r.Paragraphe("ligne 1\nligne 2"), "\n<p>ligne 1<br>ligne 2</p>");
    const char* tetes[] = {"Point", "dX (mm)"};
    EXPECT_EQ(r.DebutTable(2, tetes, "Écarts"),
              "\n<p>\n<TABLE BORDER cellspacing=\"0\"><TR>\n<CAPTION ALIGN=LEFT><b>Écarts"
              "\n</b></CAPTION>\n<TH ALIGN=CENTER WIDTH=100> Point </TH>"
              "\n<TH ALIGN=CENTER WIDTH=100> dX (mm) </TH>\n</TR>");
    EXPECT_EQ(r.m_NbColonnes, 2);
}

// A row of coloured cells in one call is the same text as the cells one by
// one ("/" cells without colour, colours escaped, texts, ints, a missing
// value or format), and a row without its answer the same as AjouteLigne's.
TEST_F(Rapport, RowsForLongReportsAreTheCellsOneByOne)
{
    const double vide = _RVIDE, nan = std::nan(""), v = -0.125, grand = 1e300;
    const int n = -42;
    // Each value pointer must fit the format beside it: an int for d, a double for f, characters
    // for s. 1e300 with nine decimals takes 311 characters, and the text "/" loses its colour just
    // as a missing number does.
    const CRapportHtml::Cellule cellules[] = {
        {".1f", &vide, "Red"},   {".2f", &v, "MistyRose"}, {".9f", &grand, ""}, {"f", &nan, "Red"},
        {"d", &n, "<b>"},        {"s", "/", "Red"},        {"s", "a&b", "x'y"}, {".2f", nullptr, "Red"},
        {nullptr, &v, "Red"},    {"?", &v, "Red"}};
    CRapportHtml un(P("un.html").c_str(), "T"), tous(P("tous.html").c_str(), "T");
    std::string attendu;
    for (const CRapportHtml::Cellule& c : cellules) attendu += un.AjouteCelluleCouleur(c.format, c.value, c.colour);
    tous.AjouteCellulesCouleur(cellules, static_cast<int>(std::size(cellules)));
    EXPECT_EQ(tous.m_Corps, un.m_Corps);
    // The returned texts must also be what was appended, so the body ends with their sum.
    EXPECT_EQ(un.m_Corps.substr(un.m_Corps.size() - attendu.size()), attendu);
    // A row without its answer: the same text as AjouteLigne's.
    CRapportHtml ligne(P("l.html").c_str(), "T"), rangee(P("r.html").c_str(), "T");
    // The format splits into d, s, .3f and .0f; -0.5 without decimals is a tie that rounds to even
    // and prints as -0.
    const std::string texte = ligne.AjouteLigne(1, "ds.3f.0f", 7, "P<1>", 1.2345, -0.5);
    rangee.AjouteRangee(1, "ds.3f.0f", 7, "P<1>", 1.2345, -0.5);
    EXPECT_EQ(rangee.m_Corps, ligne.m_Corps);
    EXPECT_EQ(rangee.m_Corps.substr(rangee.m_Corps.size() - texte.size()), texte);
    EXPECT_NE(attendu.find("BGCOLOR=&lt;b&gt;> -42 "), std::string::npos);
    EXPECT_NE(attendu.find("BGCOLOR=> / </TD>\n<TD ALIGN=CENTER BGCOLOR=x&#39;y> a&amp;b "), std::string::npos);
}

// Numbers in cells carry printf's own digits: random values of every
// magnitude, halves exactly between two results, numbers close to halves,
// negatives rounding to 0.
TEST_F(Rapport, NumbersAreWrittenAsPrintfWritesThem)
{
    CRapportHtml r(P("n.html").c_str(), "T");
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 alea(55);
    std::uniform_real_distribution<double> mantisse(-1, 1);
    std::uniform_int_distribution<int> puissance(-14, 22), decimales(0, 9);
    std::vector<double> valeurs = {0.0, 0.125, 2.5, 0.5, 1.5, -2.5, 2.675, 1e15 + 0.5, 9007199254740993.0, -0.0004,
                                   -0.0, 1e-300, 4.9e-324, 1.7976931348623157e308, 123456789.123456789};
    for (int i = 0; i < 200000; ++i) valeurs.push_back(mantisse(alea) * std::pow(10.0, puissance(alea)));
    for (int i = 0; i < 20000; ++i)  // exact ties at some number of decimals
        valeurs.push_back(std::ldexp(static_cast<double>(alea() % 2000001) - 1000000, -static_cast<int>(alea() % 12)));
    std::vector<std::pair<double, int>> cas;
    for (const double v : valeurs) cas.emplace_back(v, decimales(alea));
    // Close to a half at d decimals, on either side of where the quick
    // rounding gives way to the exact one, and around eight, twelve and
    // sixteen digits.
    for (int i = 0; i < 20000; ++i) {
        const int d = static_cast<int>(alea() % 8);
        const double echelle = std::pow(10.0, d);
        // Eight digits, then up to sixteen (coordinates).
        const std::uint64_t plus = i % 2 ? 100000000 : 10000000000000000ULL;
        // k is whole, so (k + 0.5) / 10^d falls at a half at d decimals: k = 12 and d = 1 give
        // 1.25. Beyond 2^52 doubles hold no fraction, and the added part rounds away.
        const double k = static_cast<double>(alea() % plus) * (alea() % 2 ? 1 : -1);
        for (const double ecart : {0.5, 0.49990001, 0.4999, 0.49989999, 0.5001, 0.4})
            cas.emplace_back((k + ecart) / echelle, d);
        // For a positive k, the neighbouring doubles below and above the half; scaling by 10^d can
        // turn either into an apparent tie.
        cas.emplace_back(std::nextafter((k + 0.5) / echelle, 0.0), d);
        cas.emplace_back(std::nextafter((k + 0.5) / echelle, 1e300), d);
    }
    // Values near 10^8, 10^12 and 10^16, where rounding can add a digit: 99999999.5 without
    // decimals becomes 100000000.
    for (const double bord : {99999998.5, 99999998.9, 99999999.0, 99999999.4, 99999999.5, 99999999.6, 100000000.0,
                              999999999998.5, 999999999999.0, 999999999999.4, 999999999999.5, 1e12, 1e16 - 2, 1e16})
        for (int d = 0; d < 10; ++d) cas.emplace_back(bord / std::pow(10.0, d), d);
    int differences = 0;
    for (const auto& [v, d] : cas) {
        if (v == _RVIDE) continue;  // shown "/"
        // A single digit holds the precision, since d stays between 0 and 9.
        const char format[] = {'.', static_cast<char>('0' + d), 'f', 0};
        const std::string attendu = fundal::formatC("%.*f", d, v);  // the C library's printf
        const std::string cellule = r.AjouteLigne(0, format, v);
        // The count rises only when the texts differ, because && stops before it otherwise; just
        // the first nine differences are printed, to keep the log short.
        if (cellule != std::string("\n<TD ALIGN=CENTER > ") + attendu + " </TD>" && ++differences < 10)
            ADD_FAILURE() << v << " with " << d << " decimals: " << cellule << " instead of " << attendu;
    }
    EXPECT_EQ(differences, 0);
    for (int d = 0; d < 10; ++d)  // zeros, signed or not, at every width
        for (const double zero : {0.0, -0.0}) {
            // -0.0 equals 0.0 in a comparison, yet printf writes its minus sign, so the cell must
            // keep it.
            const char format[] = {'.', static_cast<char>('0' + d), 'f', 0};
            EXPECT_EQ(r.AjouteLigne(0, format, zero),
                      std::string("\n<TD ALIGN=CENTER > ") + fundal::formatC("%.*f", d, zero) + " </TD>");
        }
}

TEST_F(Rapport, EveryTextIsEscaped)
{
    std::strcpy(vfVar.CodSoc, "Géo & Fils <SARL>");
    CRapportHtml r(P("e.html").c_str(), "<script>alert(1)</script>");
    r.Titre2("a<b");
    r.Titre3("\"x\" & 'y'");
    r.Paragraphe("<img src=x>");
    const char* tetes[] = {"<th>"};
    r.DebutTable(1, tetes, "</table>");
    r.AjouteLigne(1, "s", "P<1>&");
    r.AjouteCelluleCouleur("s", "<b>", "red><script>");
    r.FinTable();
    ASSERT_EQ(r.Ecrire(), 1);
    // vfVar is global, so CodSoc is emptied again before it can show up in the pages of later
    // tests.
    std::memset(vfVar.CodSoc, 0, sizeof vfVar.CodSoc);
    const std::string page = lit(P("e.html"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    // The search minds case: the report writes its own heading cells in capitals with attributes,
    // so this lower-case form would come from the unescaped text.
    EXPECT_EQ(page.find("<th>"), std::string::npos);
    EXPECT_NE(page.find("Géo &amp; Fils &lt;SARL&gt;"), std::string::npos);
    EXPECT_NE(page.find("P&lt;1&gt;&amp;"), std::string::npos);
    EXPECT_NE(page.find("&quot;x&quot; &amp; &#39;y&#39;"), std::string::npos);
    EXPECT_EQ(compte(page, "<TABLE"), 1);  // ours; nothing injected
    EXPECT_EQ(compte(page, "<table"), 1);  // the header's
}

// A long text in a cell, escaped in pieces, against an escaping of its own.
TEST_F(Rapport, LongTextsAreEscapedWhole)
{
    std::string texte;
    // Nine characters repeat, among them a line feed and a byte above 127 that pass unchanged; the
    // 5000 characters grow to 15560 once escaped.
    for (int i = 0; i < 5000; ++i) texte += "a&<>\"'\nb\xE9"[i % 9];
    std::string attendu;
    for (const char c : texte) {
        switch (c) {
        case '&': attendu += "&amp;"; break;
        case '<': attendu += "&lt;"; break;
        case '>': attendu += "&gt;"; break;
        case '"': attendu += "&quot;"; break;
        case '\'': attendu += "&#39;"; break;
        default: attendu += c;
        }
    }
    CRapportHtml r(P("long.html").c_str(), "T");
    EXPECT_EQ(r.AjouteLigne(0, "s", texte.c_str()), "\n<TD ALIGN=CENTER > " + attendu + " </TD>");
    EXPECT_EQ(r.AjouteCelluleCouleur("s", texte.c_str(), texte.c_str()),
              "\n<TD ALIGN=CENTER BGCOLOR=" + attendu + "> " + attendu + " </TD>");
    EXPECT_EQ(CRapportHtml::Echappe(texte.c_str()), attendu);
}

TEST_F(Rapport, WrittenWithPageOneEachTimeAndCrLf)
{
    CRapportHtml r(P("sous\\p.html").c_str(), "Titre");
    r.Paragraphe("texte");
    ASSERT_EQ(r.Ecrire(), 1);  // the folder is made
    const std::string une = lit(P("sous\\p.html"));
    // The second write must give page 1 again, so the first may neither use up the #PAGE#
    // placeholder nor leave a count behind.
    ASSERT_EQ(r.Ecrire(), 1);
    EXPECT_EQ(lit(P("sous\\p.html")), une);
    EXPECT_NE(une.find("Page: 1</td>"), std::string::npos);
    EXPECT_EQ(une.find("#PAGE#"), std::string::npos);
    EXPECT_EQ(une.rfind("<html><head>\r\n</head>\r\n<body>", 0), 0u);
    // Each CR LF holds one line feed, so equal counts mean that no line feed stands without its
    // CR.
    EXPECT_EQ(compte(une, "\n"), compte(une, "\r\n"));
    EXPECT_EQ(une.substr(une.size() - 14), "</body></html>");
    r.Vider();
    EXPECT_EQ(r.m_Chemin, P("sous\\p.html"));
    EXPECT_TRUE(r.m_EnTetePage.empty());
}

TEST_F(Rapport, AFailedWriteLeavesTheOldReport)
{
    ecrit(P("f.html"), "ancien");
    CRapportHtml r(P("f.html").c_str(), "Titre");
    // Each round makes a later call fail for want of space, until the fault no longer fires; by
    // then the calls made by Ecrire have each had their turn.
    for (int n = 1;; ++n) {
        sys::fault::failCall(n, ENOSPC);
        const int ok = r.Ecrire();
        // Disarmed before the checks, so that their own reading and listing can't meet the fault;
        // the result tells whether it fired.
        const bool tire = sys::fault::clear();
        const std::string contenu = lit(P("f.html"));
        if (ok) EXPECT_NE(contenu.find("<h1>Titre</h1>"), std::string::npos) << n;
        else EXPECT_EQ(contenu, "ancien") << n;
        EXPECT_EQ(tavik::test::listHostDir(host).size(), 1u) << "temporary left at call " << n;
        if (!tire) break;
        // The write may have succeeded in spite of the fault, so the old text is put back for the
        // next round.
        ecrit(P("f.html"), "ancien");
    }
}

// A page of many rows (several times what is written out at once).
void remplit(CRapportHtml& r, int lignes)
{
    r.Paragraphe("Fichier Points : a\nFichier Carnet : b");
    const char* tetes[] = {"Point", "X", "Y", "n"};
    r.DebutTable(4, tetes, "Points <calculés>");
    for (int i = 0; i < lignes; ++i) {
        const std::string nom = "P" + std::to_string(i) + (i % 7 ? "" : "&");
        // Each fifth value is _RVIDE and each seventh name ends in an ampersand, so missing values
        // and escapes are spread over the page.
        r.AjouteLigne(1, "s.3f.3fd", nom.c_str(), i * 1.25, i % 5 ? -i / 3.0 : _RVIDE, i);
        r.DebutLigne();
        const double v = i / 8.0;
        r.AjouteCelluleCouleur(".2f", &v, i % 3 ? "" : "MistyRose");
        r.Ajoute("\n<TD>\n</TD>");
        r.FinLigne();
        // The rows no answer keeps, line feeds in their texts, between
        // texts added as they are.
        r.AjouteRangee(i % 2, "ds.1f", i, i % 11 ? "a\nb" : "\n", i * 0.5);
        const CRapportHtml::Cellule c[] = {{"s", "x\ny", "Red"}, {".3f", &v, i % 3 ? "" : "Mi\nstyRose"}};
        r.AjouteCellulesCouleur(c, 2);
        if (i % 4 == 0) r.Ajoute("\n");
        // A cell of 3000 line feeds takes 6000 bytes once they are CR LF, so the text written is
        // far longer than the text added.
        if (i % 5000 == 1) r.AjouteRangee(0, "s", std::string(3000, i % 2 ? '\n' : '&').c_str());
    }
    r.FinTable();
}

// Every line feed of the page becomes CR LF and nothing else changes:
// line feeds at every place in an eight-byte word, runs of them, long lines,
// bytes above 127, a page several times the size of a written piece.
TEST_F(Rapport, EveryLineFeedBecomesCrLfWhereverItFalls)
{
    std::mt19937 alea(7);
    std::string corps;
    for (int i = 0; i < 60000; ++i) {
        // Runs of 0 to 19 bytes between line feeds shift them through the eight positions of a
        // word.
        const int avant = static_cast<int>(alea() % 20);
        for (int k = 0; k < avant; ++k) corps += k % 7 == 3 ? "\xE9" : std::string(1, static_cast<char>('a' + k));
        corps.append(alea() % 3 == 0 ? 2 : 1, '\n');
    }
    corps += "fin sans saut";
    auto crlf = [](const std::string& t) {
        std::string o;
        for (char c : t) {
            if (c == '\n') o += '\r';
            o += c;
        }
        return o;
    };
    for (const bool auFil : {false, true}) {
        CRapportHtml r(P("crlf.html").c_str(), "");
        if (auFil) {
            ASSERT_EQ(r.EcrireAuFil(), 1);
        }
        // Taken while the template still holds #PAGE#, which is why the number found in the file
        // is turned back into the placeholder before comparing.
        const std::string attendu = crlf(r.m_Entete + r.m_EnTetePage + corps + r.m_Pied);
        // Appended in uneven pieces, as a report grows.
        for (std::size_t k = 0; k < corps.size();) {
            // Pieces of 1 to 5000 bytes, limited to what is left, so two adjacent line feeds can
            // end up in different calls.
            const std::size_t n = std::min<std::size_t>(corps.size() - k, 1 + alea() % 5000);
            r.Ajoute(corps.substr(k, n).c_str());
            k += n;
        }
        ASSERT_EQ(r.Ecrire(), 1);
        std::string page = lit(P("crlf.html"));
        const std::size_t une = page.find("Page: 1</td>");
        ASSERT_NE(une, std::string::npos);
        page.replace(une, 12, "Page: #PAGE#</td>");
        EXPECT_EQ(page.size(), attendu.size()) << (auFil ? "streamed" : "whole");
        // Compared as a condition, so that a mismatch doesn't print two pages of several hundred
        // thousand bytes.
        EXPECT_TRUE(page == attendu) << (auFil ? "streamed" : "whole");
    }
}

TEST_F(Rapport, APageWrittenAsItIsMadeHasTheSameBytes)
{
    for (int lignes : {0, 3, 20000}) {
        CRapportHtml entier(P("entier.html").c_str(), "Titre");
        remplit(entier, lignes);
        ASSERT_EQ(entier.Ecrire(), 1);
        CRapportHtml auFil(P("aufil.html").c_str(), "Titre");
        // The same file name in the header as the whole page's.
        auFil.m_EnTetePage = entier.m_EnTetePage;
        ASSERT_EQ(auFil.EcrireAuFil(), 1);
        remplit(auFil, lignes);
        // The limit is 524288 bytes, while the file of 20000 rows has at least 2000000: a body
        // held back whole would exceed it.
        EXPECT_LT(auFil.m_Corps.size(), std::size_t{1} << 19) << "the body is written out as it grows";
        ASSERT_EQ(auFil.Ecrire(), 1);
        const std::string page = lit(P("aufil.html"));
        EXPECT_EQ(page, lit(P("entier.html"))) << lignes << " rows";
        // Equal bytes alone would also fit two pages cut short alike; at least 100 bytes a row
        // rules that out.
        EXPECT_GE(page.size(), static_cast<std::size_t>(lignes) * 100);
    }
}

TEST_F(Rapport, APageWrittenAsItIsMadeIsAllOrNothing)
{
    int echecs = 0;
    for (int n = 1;; ++n) {
        ecrit(P("f.html"), "ancien");
        int ok;
        {
            // The inner block destroys the report before the fault is cleared, so calls made by
            // its destructor fall under the fault too.
            CRapportHtml r(P("f.html").c_str(), "Titre");
            sys::fault::failCall(n, ENOSPC);
            r.EcrireAuFil();  // when it fails, the page is made in memory
            remplit(r, 5000);
            ok = r.Ecrire();
        }
        const bool tire = sys::fault::clear();
        const std::string contenu = lit(P("f.html"));
        // P4999 is the last of the 5000 names, so a page that holds it has reached its final row.
        if (ok) EXPECT_NE(contenu.find("P4999"), std::string::npos) << n;
        else EXPECT_EQ(contenu, "ancien") << n;
        if (!tire) {
            EXPECT_EQ(ok, 1) << n;
        }
        echecs += ok == 0;
        EXPECT_EQ(tavik::test::listHostDir(host).size(), 1u) << "temporary left at call " << n;
        if (!tire) break;
        // Keeps the loop from running on without end if the fault fired in each round.
        ASSERT_LT(n, 100);
    }
    // Makes sure that the rounds did reach the streamed writes: a handful of failures would prove
    // little about them.
    EXPECT_GT(echecs, 10) << "the writes that fail";
    // Emptied before its end: the old page stays, no temporary left.
    ecrit(P("f.html"), "ancien");
    CRapportHtml r(P("f.html").c_str(), "Titre");
    ASSERT_EQ(r.EcrireAuFil(), 1);
    remplit(r, 5000);
    r.Vider();
    EXPECT_EQ(lit(P("f.html")), "ancien");
    EXPECT_EQ(tavik::test::listHostDir(host).size(), 1u);
}

TEST_F(Rapport, TidyAcceptsTheReport)
{
    CRapportHtml r(P("tidy.html").c_str(), "Compensation & contrôle <1>");
    r.Titre2("Résultats");
    r.Paragraphe("Système : \"L-93\"\nZ moyen = 0");
    const char* tetes[] = {"Point", "X", "Y", "n"};
    r.DebutTable(4, tetes, "Points <calculés>");
    r.AjouteLigne(1, "s.3f.3fd", "P&1", 1.0, _RVIDE, 3);
    r.DebutLigne();
    const double v = 0.25;
    r.AjouteCelluleCouleur(".2f", &v, "#F06464");
    r.AjouteCelluleCouleur("s", "<x>", "");
    r.FinLigne();
    r.FinTable();
    ASSERT_EQ(r.Ecrire(), 1);
    int code = -1;
    // -e asks for diagnostics alone and -q for less output; the encoding is named because the page
    // holds single-byte accented letters. hostPath gives the path in the form an outside program
    // can open.
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/tidy", "-e", "-q", "--input-encoding", "win1252",
         sys::hostPath(P("tidy.html"))},
        &code);
    // tidy returns 1 for warnings, which are accepted here.
    EXPECT_LE(code, 1) << sortie;  // 2: errors
    EXPECT_EQ(sortie.find("Error"), std::string::npos) << sortie;
}

}  // namespace
