// The cadastral web service dialog: its texts (normalisation, cell values,
// record lines and their unpacking, the name splitter) on tables of cases,
// and the dialog itself in headless Chromium against a fake service on
// loopback (dudi_factice.py, Python's http.server), whose request log is
// read back with Python's json parser.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/window.h"
#include "tavikgen/parcelles/CDudi.h"
#include "tavikgen/tests/DudiFactice.h"

namespace {

TEST(DudiTextes, Normalisation)
{
    // The first three columns go in, the last four are the expected commune code, prefix, section
    // and parcel number. The code is brought to five digits from the right: "1234" becomes "01234"
    // and "945001" keeps "45001". A section such as "123AB" splits into prefix "123" and "AB";
    // without three leading digits the prefix is "000", so "0A" gives "A". The number ends up with
    // four digits: "00012" gives "0012" and an empty one "0000".
    struct Cas {
        const char *insee, *section, *numero, *i, *p, *s, *n;
    } cas[] = {
        {"1234", "AB", "12", "01234", "000", "AB", "0012"}, {"45001", "0A", "7", "45001", "000", "A", "0007"},
        {"45001", "123AB", "1234", "45001", "123", "AB", "1234"}, {"45001", "ab", "00012", "45001", "000", "AB", "0012"},
        {"945001", " A", "", "45001", "000", "A", "0000"},
    };
    for (const Cas& c : cas) {
        const DudiIdent id = DudiNormalise(c.insee, c.section, c.numero);
        EXPECT_EQ(id.insee, c.i) << c.insee;
        EXPECT_EQ(id.prefixe, c.p) << c.section;
        EXPECT_EQ(id.section, c.s) << c.section;
        EXPECT_EQ(id.numero, c.n) << c.numero;
    }
}

TEST(DudiTextes, CellValues)
{
    EXPECT_EQ(DudiValeurParcelle(" <INPUT type=\"text\" value=\"AB\" size=2> "), "AB");
    EXPECT_EQ(DudiValeurParcelle("<input type=hidden value=12>"), "12");
    // An unquoted value ends at the first blank as well as at the closing bracket.
    EXPECT_EQ(DudiValeurParcelle("<input type=hidden value=12 x>"), "12");
    // The text stops at the first tag, so the 2 of the superscript is not glued to the area.
    EXPECT_EQ(DudiValeurParcelle("1 234 m<sup>2</sup>"), "1 234 m");
    // A cell that opens with a tag other than an input has no value, even if there is text inside
    // the tag.
    EXPECT_EQ(DudiValeurParcelle("<b>gras</b>"), "");
    EXPECT_EQ(DudiValeurParcelle("  LE BOURG "), "LE BOURG");
    // The key is built from the last two arguments, in reverse order: '12' is padded to four
    // digits, then '5' to three, which gives 0012_005.
    EXPECT_EQ(DudiValeurLot("<a href=\"javascript:Titulaires('x','y','z','5','12')\">T</a>"), "$CLE=0012_005");
    // A division of 0 means no key at all, although lot 12 is there.
    EXPECT_EQ(DudiValeurLot("<a href=\"javascript:Titulaires('x','y','z','0','12')\">T</a>"), "");
    EXPECT_EQ(DudiValeurLot("<b>12</b>"), "");
    EXPECT_EQ(DudiValeurLot("12<br>"), "12");
    // A line break in the cell becomes a bar and the blanks around it go. The bar is free for this
    // use because the fields of a record line are separated by semicolons.
    EXPECT_EQ(DudiValeurTitulaire("<FONT size=1>1 RUE HAUTE<br/> 45000 ORLEANS</FONT>"), "1 RUE HAUTE|45000 ORLEANS");
    EXPECT_EQ(DudiValeurTitulaire(" A <br/>B "), "A|B");
    EXPECT_EQ(DudiValeurTitulaire(" A | B "), "A | B");  // no "<br/>": bars stay as they are
}

TEST(DudiTextes, RecordLinesFromTables)
{
    const DudiIdent id = DudiNormalise("45001", "AB", "12");
    // The first cell, the checkbox, is dropped. The key after "PARC:" comes from the
    // identification, with its padded number and without the prefix 000, while the number field
    // keeps the cell's own "12". The area loses its blank and unit: "1 234 m" becomes 1234.
    EXPECT_EQ(DudiLigneParcelle(id, "<td><input type=checkbox></td><td>ORLEANS</td><TD>000</TD><td><input value=\"AB\">"
                                    "</td><td>12</td><td>1 234 m<sup>2</sup></td><td>TERRES</td><td>LE BOURG</td>"),
              "PARC:45001AB0012;45001;ORLEANS;000;AB;12;1234;TERRES;LE BOURG");
    std::vector<std::string> l;
    // The heading row yields no line and does not count, so the data row is 0001. Its first cell
    // is dropped and the link in its last cell is replaced by the key.
    DudiLignesLots("<tr><th>h</th></tr><tr><td>c</td><td>1</td><td>2</td><td>3</td><td>4</td><td>12</td><td>CAVE</td>"
                   "<td>5 / 100</td><td>NOM</td><td><a href=\"javascript:Titulaires('a','b','c','5','12')\">T</a></td></tr>",
                   l);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], "LOTS:0001;1;2;3;4;12;CAVE;5 / 100;NOM;$CLE=0012_005");
    std::string cle;
    int lot = 0, division = 0;
    // This is the way back from the key: the text after "$CLE=" comes out whole, and its two
    // halves as numbers without their zeros, 12 and 5.
    EXPECT_EQ(DudiCleLot(l[0], cle, lot, division), 1);
    EXPECT_EQ(cle, "0012_005");
    EXPECT_EQ(lot, 12);
    EXPECT_EQ(division, 5);
    // The vector is emptied once for the three calls that follow. The size of 1 checked after them
    // therefore also proves that the two refused pages added nothing.
    l.clear();
    // The form name in single quotes is not recognised, even with the right heading in the page.
    EXPECT_FALSE(DudiLignesTitulaires("<form name='frmTitulaires'>Adresse des titulaires de droit<tr><td>X</td></tr>",
                                      "PROP:", l));
    // Here the form is recognised but the heading about the holders' addresses is missing, which
    // is refused too.
    EXPECT_FALSE(DudiLignesTitulaires("<form name=\"frmTitulaires\"><tr><td>X</td></tr>", "PROP:", l));
    // Rows before the form are ignored, hence no line for "avant". The prefix is given by the
    // caller, and each cell is closed by a semicolon, the last one included.
    EXPECT_TRUE(DudiLignesTitulaires("<tr><td>avant</td></tr><form name=\"frmTitulaires\">Adresse des titulaires de "
                                     "droit<tr><td>A</td><td><FONT>B<br/>C</FONT></td></tr>",
                                     "PROL:0012_005", l));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], "PROL:0012_005;A;B|C;");
}

TEST(DudiTextes, Depack)
{
    // One object takes all the lines in turn, so what an earlier line left is visible to the later
    // checks. Depack returns the kind of line: 1 for PARC, 2 for PROP, 3 for LOTS, 4 for PROL and
    // 0 for a line it does not take.
    CDudiChamps d;
    // The spouse's name is an optional field between birthplace and right. This line has six
    // fields after its key, so "PP" is the right and the spouse stays empty; the PROL line below
    // has seven, so "MARTIN Paul" is the spouse and "US" the right.
    EXPECT_EQ(d.Depack("PROP:;DUPONT Jean;M;01/02/1950;45 ORLEANS;PP;1 RUE|45000 ORLEANS;"), 2);
    EXPECT_EQ(d.m_Nom, "DUPONT Jean");
    EXPECT_EQ(d.m_Titre, "M");
    EXPECT_EQ(d.m_DateNais, "01/02/1950");
    EXPECT_EQ(d.m_LieuNais, "45 ORLEANS");
    EXPECT_EQ(d.m_NomConjoint, "");
    EXPECT_EQ(d.m_Droit, "PP");
    EXPECT_EQ(d.m_Adresse, "1 RUE|45000 ORLEANS");
    EXPECT_EQ(d.m_CleProp, "");
    EXPECT_EQ(d.Depack("PROL:0012_005;X;M;01/02/1950;LIEU;MARTIN Paul;US;ADR;"), 4);
    EXPECT_EQ(d.m_CleProp, "0012_005");
    EXPECT_EQ(d.m_NomConjoint, "MARTIN Paul");
    EXPECT_EQ(d.m_Droit, "US");
    EXPECT_EQ(d.Depack("PARC:45001AB0012;45001;ORLEANS;000;AB;12;1234;TERRES;LE BOURG;B"), 1);
    EXPECT_EQ(d.m_Insee, "45001");
    // The section member joins prefix and section, 000 and AB.
    EXPECT_EQ(d.m_Section, "000AB");
    EXPECT_EQ(d.m_NoParc, "12");
    EXPECT_DOUBLE_EQ(d.m_SurfCad, 1234.0);
    EXPECT_EQ(d.m_Nature, "TERRES");
    EXPECT_EQ(d.m_LieuDit, "LE BOURG");
    // This key is rebuilt from the fields and contains the prefix and the padded number: 45001 +
    // 000AB + 0012. It differs from the key in the line itself, 45001AB0012, so the two cannot be
    // compared directly.
    EXPECT_EQ(d.m_CleParc, "45001000AB0012");
    EXPECT_EQ(d.Depack("LOTS:0001;1;2;3;BAT A;12;CAVE;5 / 100;NOM;$CLE=0012_005"), 3);
    EXPECT_EQ(d.m_LotCellule4, "BAT A");
    EXPECT_EQ(d.m_NoLot, "12");
    EXPECT_EQ(d.m_InfosLot, "CAVE");
    // The blanks around the slash are removed here, whereas the LOTS line keeps them as the site
    // wrote them.
    EXPECT_EQ(d.m_Tantiemes, "5/100");
    EXPECT_EQ(d.m_NomPropLot, "NOM");
    EXPECT_EQ(d.m_CleLot, "0012_005");
    // Foreign lines and single fields leave the members as they were.
    for (const char* l : {"XXXX:a;b", "PARC:45002", "", "parc:1;2"}) {
        // "PARC:45002" has a known prefix but no semicolon, and "parc:" is in the wrong case: both
        // are refused before any member changes, so the commune is still 45001.
        EXPECT_EQ(d.Depack(l), 0) << l;
        EXPECT_EQ(d.m_Insee, "45001");
    }
    EXPECT_EQ(d.Depack(nullptr), 0);
}

TEST(DudiTextes, SeparePrenoms)
{
    // The first column is the full name, the second what must remain of it, the third the first
    // names split off, and the last the value of g_DudiPrenoms. With style 1 a capital restarts
    // after a blank, a comma or a semicolon but not after a hyphen: "MARIE-ANNE" becomes
    // "Marie-anne".
    struct Cas {
        const char *nom, *surnom, *prenoms;
        int style;
    } cas[] = {
        {"DE LA TOUR Pierre Yves", "DE LA TOUR", "Pierre Yves", 0},
        {"DUPONT MARIE-ANNE", "DUPONT", "MARIE-ANNE", 0},
        {"DUPONT MARIE-ANNE", "DUPONT", "Marie-anne", 1},
        {"DUPONT JEAN,PAUL;LUC ANDRE", "DUPONT", "Jean,Paul;Luc Andre", 1},
        {"MARTIN DE LA FONTAINE Jean", "MARTIN DE LA FONTAINE", "Jean", 0},
        {"SCI", "SCI", "", 0},
        {"LE DU Al", "LE DU Al", "", 0},
        {"DUPONT  ", "DUPONT", "", 1},
    };
    for (const Cas& c : cas) {
        g_DudiPrenoms = c.style;
        std::string nom = c.nom;
        // SeparePrenoms returns the first names and shortens its argument to the surname, so it
        // needs a writable copy, and the surname can only be checked after the call.
        EXPECT_EQ(SeparePrenoms(nom), c.prenoms) << c.nom;
        EXPECT_EQ(nom, c.surnom) << c.nom;
    }
    // The style is a global that outlives the test. EXPECT does not leave the function when it
    // fails, so this reset is reached in that case too.
    g_DudiPrenoms = 0;
}

TEST(DudiTextes, PersonFields)
{
    struct Cas {
        const char* prenoms;
        const char *premier, *autres;
    } prenoms[] = {
        {"Pierre Yves", "Pierre", "Yves"}, {"Pierre", "Pierre", ""}, {"Al Jean Paul", "Al Jean", "Paul"},
        {"Jo Al", "Jo Al", ""}, {"Pierre  Yves ", "Pierre", "Yves"}, {"", "", ""},
    };
    for (const Cas& c : prenoms) {
        // The preset "x" shows that the output is overwritten even when no other first name is
        // left, as for "Pierre". A two-letter word does not stand alone as first name: "Al Jean
        // Paul" gives "Al Jean" and "Paul".
        std::string autres = "x";
        EXPECT_EQ(DudiPremierPrenom(c.prenoms, autres), c.premier) << c.prenoms;
        EXPECT_EQ(autres, c.autres) << c.prenoms;
    }
    // titre|nom|prenom|autres|date|dep|lieu|conjoint|prenoms conjoint|civilite|nom usage|prenom usage|
    // adresse 1|adresse 2|cp|ville|siren
    struct Ligne {
        // The same record line is run in both modes. With remembrement true, the postcode and town
        // are separated ("45000" and "ORLEANS"), the titles become "Mr" and "Mme", and a company's
        // code moves to the last field. A birthplace starting with three digits yields the
        // department: "045 ORLEANS" gives "45" and "ORLEANS".
        const char* ligne;
        bool remembrement;
        const char* champs;
    } lignes[] = {
        {"PROP:;DE LA TOUR Pierre Yves;M;01/02/1950;045 ORLEANS;PP;1 RUE HAUTE|45000 ORLEANS;", false,
         "M|DE LA TOUR|Pierre|Yves|01/02/1950|45|ORLEANS|||Monsieur|DE LA TOUR|Pierre|1 RUE HAUTE||45000 ORLEANS||"},
        {"PROP:;DE LA TOUR Pierre Yves;M;01/02/1950;045 ORLEANS;PP;1 RUE HAUTE|45000 ORLEANS;", true,
         "Mr|DE LA TOUR|Pierre|Yves|01/02/1950|45|ORLEANS|||Monsieur|DE LA TOUR|Pierre|1 RUE HAUTE||45000|ORLEANS|"},
        {"PROP:;MARTIN Jeanne Louise;F;03/04/1960;045 ORLEANS;DURAND Paul Henri;PP;7 RUE BASSE;", false,
         "F|MARTIN|Jeanne|Louise|03/04/1960|45|ORLEANS|DURAND|Paul Henri|Madame|DURAND|Jeanne|7 RUE BASSE||||"},
        {"PROP:;MARTIN Jeanne Louise;F;03/04/1960;045 ORLEANS;DURAND Paul Henri;PP;7 RUE BASSE;", true,
         "Mme|MARTIN|Jeanne|Louise|03/04/1960|45|ORLEANS|DURAND|Paul Henri|Madame|DURAND|Paul Henri|7 RUE BASSE||||"},
        // A company: its code is the title, or "*" with the code apart.
        {"PROP:;SCI DU PONT;123456789;;;US;2 QUAI|B.P. 12|45000 ORLEANS;", false,
         "123456789|SCI DU PONT||||||||Madame, Monsieur|SCI DU PONT||2 QUAI|B.P. 12|45000 ORLEANS||"},
        {"PROP:;SCI DU PONT;123456789;;;US;2 QUAI|B.P. 12|45000 ORLEANS;", true,
         "*|SCI DU PONT||||||||Madame, Monsieur|SCI DU PONT||2 QUAI|B.P. 12|45000|ORLEANS|123456789"},
        // Two digits are no department; a postcode not of 5 characters stays whole.
        {"PROP:;PETIT Jean;M;05/06/1970;45 ORLEANS;PP;4 RUE|ORLEANS CEDEX;", true,
         "Mr|PETIT|Jean||05/06/1970||45 ORLEANS|||Monsieur|PETIT|Jean|4 RUE||ORLEANS CEDEX||"},
        // The workbook splits a spouse's name only for persons, and above 2 characters.
        {"PROP:;ABC;SARL1234;01/01/2000;LIEU;DUPONT Jean;US;A;", false,
         "SARL1234|ABC|||01/01/2000||LIEU|DUPONT Jean||Madame, Monsieur|ABC||A||||"},
        {"PROP:;ABC;SARL1234;01/01/2000;LIEU;DUPONT Jean;US;A;", true,
         "*|ABC|||01/01/2000||LIEU|DUPONT|Jean|Madame, Monsieur|ABC||A||||SARL1234"},
    };
    for (const Ligne& l : lignes) {
        // A new object for each row, so that no field of the previous person can show up in this
        // one.
        CDudiChamps c;
        ASSERT_EQ(c.Depack(l.ligne), 2) << l.ligne;
        const DudiPersonne p = DudiFaitPersonne(c, l.remembrement);
        // All seventeen fields are joined into one text in the order given above, so that a value
        // landing in the wrong field is seen at once; an empty field shows as two bars side by
        // side.
        const std::string vu = p.titre + "|" + p.nom + "|" + p.prenom + "|" + p.autresPrenoms + "|" + p.dateNais + "|" +
                               p.depNais + "|" + p.lieuNais + "|" + p.nomConjoint + "|" + p.prenomsConjoint + "|" +
                               p.civilite + "|" + p.nomUsage + "|" + p.prenomUsage + "|" + p.adresse1 + "|" +
                               p.adresse2 + "|" + p.adresseCp + "|" + p.ville + "|" + p.siren;
        EXPECT_EQ(vu, l.champs) << l.ligne << (l.remembrement ? " (remembrement)" : " (classeur)");
    }
}

// ------------------------------------------------ against the fake service

class Dudi : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        service_ = std::make_unique<dudi::Factice>(host + "/service");
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(service_->pret());
        base_ = service_->base();
    }
    void TearDown() override
    {
        // CloseDudi leaves the object alive, so it is deleted here through the global, which is
        // null if the test has already deleted it. This comes before the service stops, so that
        // the address the dialog was opened on still answers while it goes.
        delete CDudi::g_FirstDudi;
        service_.reset();
    }
    // Each setting passed in must bring its own line end, since the text is appended to the
    // section heading as it is.
    void reglages(const std::string& lignes) { ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[DUDI]\r\n" + lignes); }
    // The log is read from its beginning at each call, so the answers add up over a whole test.
    // Filters return an empty text for the requests to leave out, because only values that Python
    // takes as true are printed.
    std::string heard(const std::string& expression) { return service_->heard(expression); }
    std::unique_ptr<dudi::Factice> service_;
    std::string base_;
};

std::string joint(const CStringArray& l)
{
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
}

TEST_F(Dudi, RotatesOverTheStartAddressesAndClosesTheSession)
{
    // Key 00 holds no address, 01 an empty service, 02 and 04 usable pages, and 03 is missing. The
    // first opening must therefore pass over two keys and stop at 02.
    reglages("SPDCLINK00=court\r\nSPDCLINK01=" + base_ + "vide.asp\r\nSPDCLINK02=" + base_ +
             "index.asp\r\nSPDCLINK04=" + base_ + "index.asp?second\r\nPrenomMinuscules=1\r\n");
    EXPECT_EQ(CDudi::CreateCDudi(0, 0), nullptr);  // no opening asked
    CDudi* d = CDudi::CreateCDudi(0, -1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, CDudi::g_FirstDudi);
    EXPECT_EQ(g_DudiPrenoms, 1);
    // The setting PrenomMinuscules has just been loaded into this global; it is put back so that
    // tests on names run later in the same process find the default.
    g_DudiPrenoms = 0;
    ASSERT_TRUE(sys::isWindow(d->GetHWnd()));
    EXPECT_EQ(d->m_UrlDepart, base_ + "index.asp");
    // This is the key to try next, not the one in use: 02 was accepted, so 3.
    EXPECT_EQ(d->m_nLien, 3);
    EXPECT_EQ(d->m_Sorte, 3);
    EXPECT_EQ(sys::getWindowText(d->GetHWnd()), "Fenetre DUDI");
    // The empty service was tried once, then the next address.
    EXPECT_EQ(heard("r['path'] if r['path'] in ('/vide.asp', '/index.asp') else ''"), "/vide.asp\n/index.asp\n");
    // The search form is reachable: asked for, it is loaded ("LOAD", the
    // frame formless while it loads) and then there; a loaded machine may
    // take a few steps. The page holds no object of the suite.
    std::string rech;
    for (int k = 0; k < 20 && rech != "OK"; ++k) {
        if (k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            d->WaitFor("TRAVAIL_ReadyState", "complete", 2000, nullptr, 13);
        }
        rech = d->InvokeStr("GoTo_rechgen", 1, nullptr).narrow();
    }
    EXPECT_EQ(rech, "OK");
    com::Variant v;
    // The script counts the object and embed elements of the page and of its frames, then the
    // window properties whose text mentions Tavik. The try is needed because some properties throw
    // when they are read or turned into text.
    ASSERT_EQ(d->GetPage()->runScript(
                  "var n = document.getElementsByTagName('object').length + document.getElementsByTagName('embed').length;"
                  "for (var i = 0; i < frames.length; ++i) n += frames[i].document.getElementsByTagName('object').length;"
                  "n + ':' + (typeof ActiveXObject) + ':' + Object.keys(window).filter(function (k) {"
                  " try { return /Tavik/i.test(String(window[k])); } catch (e) { return false; } }).length",
                  &v),
              com::S_OK);
    EXPECT_EQ(v.narrow(), "0:undefined:0");
    EXPECT_EQ(std::string(ScriptDudi()).find("TavikCtrl"), std::string::npos);
    // Log-out: the menu form carries the site's cookies to som_quitter.asp.
    d->CloseDudi();
    EXPECT_FALSE(sys::isWindow(d->GetHWnd()));
    EXPECT_EQ(CDudi::g_FirstDudi, d);  // the object stays
    // The filter matches both log-out pages. The first carries the session and office values, as
    // lists because a query key may be repeated; the second has neither, hence None.
    EXPECT_EQ(heard("(r['path'], r['query'].get('txtSession'), r['query'].get('txtOffice')) if 'quitter' in r['path'] "
                    "else ''"),
              "('/som_quitter.asp', ['S123'], ['OF45'])\n('/som_quitter1.asp', None, None)\n");
    // The next opening goes on with the next keys: 03 missing, 04 used.
    EXPECT_EQ(CDudi::CreateCDudi(0, 1), d);
    EXPECT_EQ(d->m_UrlDepart, base_ + "index.asp");  // kept while it was not refused
    // Emptying the address stands for a refusal: the next opening can no longer reuse it and
    // searches on from key 3. It finds 04, and the next key becomes 5.
    d->m_UrlDepart.clear();
    d->CloseDudi();
    EXPECT_EQ(CDudi::CreateCDudi(0, 8), d);
    EXPECT_EQ(d->m_UrlDepart, base_ + "index.asp?second");
    EXPECT_EQ(d->m_nLien, 5);
    // Deleting the object must also clear the global, otherwise TearDown would delete it a second
    // time.
    delete d;
    EXPECT_EQ(CDudi::g_FirstDudi, nullptr);
}

TEST_F(Dudi, NoUsableAddressGivesADialogWithoutWindow)
{
    reglages("SPDCLINK03=" + base_ + "vide.asp\r\n");
    CDudi* d = CDudi::CreateCDudi(0, 8);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->GetHWnd() && sys::isWindow(d->GetHWnd()));
    CStringArray out;
    // Without a window the query returns 0 and leaves the list alone, so a caller needs no check
    // of its own beforehand.
    EXPECT_EQ(d->GetParcelle(out, "45001", "AB", "12", 15), 0);
    EXPECT_TRUE(out.empty());
    // Ten tries in all: the empty service was opened once for each of its turns.
    EXPECT_EQ(heard("r['path'] if r['path'] == '/vide.asp' else ''"), "/vide.asp\n");
}

TEST_F(Dudi, ParcelsOwnersUnitsAndErrors)
{
    reglages("SPDCLINK00=" + base_ + "index.asp\r\n");
    CDudi* d = CDudi::CreateCDudi(0, -1);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(sys::isWindow(d->GetHWnd()));
    CStringArray out;
    // Normalised identification: 1234 / 0A / 12.
    EXPECT_EQ(d->GetParcelle(out, "1234", "0A", "12", 1), 1);
    EXPECT_EQ(joint(out), "PARC:01234A0012;01234;AMBERIEU;000;A;12;560;SOL;12 RUE DU PONT;B\n");
    // The five-digit code is sent in two parts, 01 and 234, next to the prefix, the section and
    // the padded number. This shows that the normalised values, not the typed ones, reach the
    // service.
    EXPECT_EQ(heard("(r['query']['txtCcodep'], r['query']['txtCcoins'], r['query'].get('txtCcoprf'), "
                    "r['query']['txtCcosec'], r['query']['txtDnupla']) if r['path'] == '/cdc_resultat.asp' else ''"),
              "(['01'], ['234'], ['000'], ['A'], ['0012'])\n");
    // Flags 2 or 8 alone ask nothing.
    out.clear();
    EXPECT_EQ(d->GetParcelle(out, "45001", "AB", "12", 2), 0);
    EXPECT_EQ(d->GetParcelle(out, "45001", "AB", "12", 8), 0);
    EXPECT_TRUE(out.empty());
    // The single entry is that of the first query above; the two calls with flags 2 and 8 added
    // none.
    EXPECT_EQ(heard("r['path'] if r['path'] in ('/cdc_resultat.asp', '/cdc_titulaires.asp', '/cdc_lots.asp') else ''"),
              "/cdc_resultat.asp\n");
    // Parcel and owners.
    EXPECT_EQ(d->GetParcelle(out, "45001", "AB", "12", 3), 1);
    // The flags add up: 1 asks for the parcel and 2 for its owners, whose lines follow it. The
    // test must stop here if a line is missing, since the three are read by index below.
    ASSERT_EQ(out.size(), 3u) << joint(out);
    EXPECT_EQ(out[0], "PARC:45001AB0012;45001;ORLEANS;000;AB;12;1234;TERRES;LE BOURG;B");
    EXPECT_EQ(out[1], "PROP:;DE LA TOUR Pierre Yves;M;01/02/1950;45 ORLEANS;PP;1 RUE HAUTE|45000 ORLEANS;");
    EXPECT_EQ(d->Depack(out[1].c_str()), 2);
    EXPECT_EQ(d->m_DateNais, "01/02/1950");
    EXPECT_EQ(d->m_Adresse, "1 RUE HAUTE|45000 ORLEANS");
    EXPECT_EQ(d->Depack(out[2].c_str()), 2);
    EXPECT_EQ(d->m_Titre, "123456789");
    // A company has no birth date, and the empty field must erase the date left by the person
    // unpacked just before.
    EXPECT_EQ(d->m_DateNais, "");
    EXPECT_EQ(d->Depack(out[0].c_str()), 1);
    EXPECT_EQ(d->m_LieuDit, "LE BOURG");
    EXPECT_DOUBLE_EQ(d->m_SurfCad, 1234);
    // Flags 15 on two parcels: each asks the owners of its own units only.
    out.clear();
    EXPECT_EQ(d->GetParcelle(out, "45001", "AB", "12", 15), 1);
    // The list is not emptied between the two parcels, because GetParcelle appends. The units of
    // the first parcel are thus still in it, and asking their owners again under the second parcel
    // would show in the log.
    EXPECT_EQ(d->GetParcelle(out, "45001", "123AB", "7", 15), 1);
    std::string prol, lots;
    for (const auto& l : out) {
        if (l.rfind("PROL:", 0) == 0) prol += l + "\n";
        if (l.rfind("LOTS:", 0) == 0) lots += l + "\n";
    }
    // The row number restarts at 0001 for each parcel, so it does not identify a unit within the
    // list; the key at the end does so here.
    EXPECT_EQ(lots, "LOTS:0001;x;y;z;BAT A;12;APPARTEMENT;120 / 1000;MARTIN;$CLE=0012_005\n"
                    "LOTS:0002;x;y;z;BAT A;3;CAVE;5/1000;DURAND;$CLE=0003_005\n"
                    "LOTS:0001;x;y;z;BAT A;4;GARAGE;10/100;PETIT;$CLE=0004_001\n");
    EXPECT_EQ(prol, "PROL:0012_005;PROPRIO LOT12 DIV005;M;;;PP;5 RUE;\n"
                    "PROL:0003_005;PROPRIO LOT3 DIV005;M;;;PP;5 RUE;\n"
                    "PROL:0004_001;PROPRIO LOT4 DIV001;M;;;PP;5 RUE;\n");
    // The owners page serves parcels and units alike, and only requests for a unit carry
    // txtDnulot. The lot is sent without its padding, 0012 as 12, along with the prefix and number
    // of the parcel it belongs to.
    EXPECT_EQ(heard("(r['query']['txtCcoprf'][0], r['query']['txtDnupla'][0], r['query']['txtDnulot'][0]) "
                    "if r['path'] == '/cdc_titulaires.asp' and 'txtDnulot' in r['query'] else ''"),
              "('000', '0012', '12')\n('000', '0012', '3')\n('123', '0007', '4')\n");
    // The owners of the units come after everything else of their parcel, so the last line is the
    // PROL line of unit 4.
    EXPECT_EQ(d->Depack(out.back().c_str()), 4);
    EXPECT_EQ(d->m_CleProp, "0004_001");
    EXPECT_EQ(d->m_nErreurs, 0);
    // A cancelled parcel stops at once; missing owners count one error.
    out.clear();
    EXPECT_EQ(d->GetParcelle(out, "45001", "AC", "5", 15), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(heard("r['path'] if r['path'] == '/cdc_lots.asp' and r['query']['txtCcosec'] == ['AC'] else ''"), "");
    // The result is still 1: the parcel itself was found, and its line stays in the list, followed
    // by the error line in place of the owners.
    EXPECT_EQ(d->GetParcelle(out, "45001", "ZZ", "1", 3), 1);
    ASSERT_EQ(out.size(), 2u) << joint(out);
    // Only the start of the message is compared, up to the arrows; what follows them is left open.
    // The parcel is named with its normalised values, 000ZZ and 0001.
    EXPECT_EQ(out[1].rfind("ERR:********* Problème Sur Propriétaires de la Parcelle : Insee:45001 Sect:000ZZ No 0001  >> ", 0),
              0u)
        << out[1];
    EXPECT_EQ(d->m_nErreurs, 1);
    // The dialog also keeps the error texts itself, one per line, identical to those put in the
    // list.
    EXPECT_EQ(d->m_Erreurs, out[1] + "\n");
    // An unknown parcel: no row, nothing added.
    out.clear();
    EXPECT_EQ(d->GetParcelle(out, "45001", "AB", "99", 1), 0);
    EXPECT_TRUE(out.empty());
    d->CloseDudi();
}

}  // namespace
