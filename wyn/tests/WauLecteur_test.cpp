// The WAU style tables read from files written as the tables are written
// (Windows-1252, CR LF), checked through the elements' list forms.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgal/tables/CTbl.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/CWauXdata.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_lecteur.h"
#include "wyn/tests/Imprime.h"
#include "wyn/tests/StylesAides.h"

using stylestest::crlf;
using stylestest::ecrit;

namespace {

// Every element of a kind as its list form, one line each, in number order.
std::string elements(const wau_jeu* jeu, int type)
{
    std::string t;
    // A kind the set has no table for gives a null table, and the result is then the empty text.
    CTbl* table = wau_table(jeu, type);
    if (!table) return t;
    // iBOF places the walk before the first element; iNext moves i on and returns null at the end.
    int i = CTbl::iBOF;
    for (CElement* e = table->iNext(i); e; e = table->iNext(i)) {
        // The list form is made for the caller, who must free it once its text has been taken.
        liste_codee* l = static_cast<CWauElement*>(e)->vers_liste(nullptr, nullptr, nullptr, jeu);
        t += "(" + stylestest::texte(l) + ")\n";
        liste_free(l);
    }
    return t;
}

// One case of the table test: fichier holds the raw bytes of the file, type the kind whose
// elements are compared, and attendu their text as elements() gives it. enregistrements is what
// wau_lit returns, which counts records and not elements, and erreurs is the number of error
// messages printed while loading.
struct Cas {
    const char* nom;
    std::string fichier;
    int type;
    std::string attendu;
    int enregistrements;
    int erreurs;
};

// Catches what the reader prints and gives each test an empty list of sets. Both the print hook
// and wau_jeux are global, so anything left there would be seen by the next test.
class WauLecteur : public ::testing::Test {
protected:
    void SetUp() override
    {
        _print = imprimeTest;
        // Emptied so that erreurs() counts only the messages of the current test.
        g_imprime.clear();
    }
    void TearDown() override
    {
        // A set has to leave the list before it is freed; detaching also moves wau_jeux to the
        // next set, which is what ends the loop.
        while (wau_jeux) {
            wau_jeu* j = wau_jeux;
            wau_detache(j);
            wau_libere(j);
        }
    }
    static int erreurs()
    {
        int n = 0;
        // Counts the occurrences of the message's opening, searching again one character after
        // each find.
        for (size_t p = g_imprime.find("\nErreur l.Wau:"); p != std::string::npos;
             p = g_imprime.find("\nErreur l.Wau:", p + 1))
            ++n;
        return n;
    }
};

}  // namespace

TEST_F(WauLecteur, FixtureTable)
{
    // A line of 20007 characters, longer than the reader takes. Its case expects one error, and
    // the line after it must still be read.
    const std::string longue = "L,1,1," + std::string(20001, 'A');
    const std::vector<Cas> cas = {
        {"comments", crlf({"' a comment line", "", " \t ", "L,12,3,ROUTE,VOIRIE,2{TIT!Route 'x} ' not a comment",
                           "L,13,1,CHEMIN ' a comment"}),
         6,
         "((\"indice\" . 12) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"ROUTE\") (\"couleur\" . 3L) "
         "(\"plan\" . \"VOIRIE\") (\"trait\" . 2) (\"TIT\" \"Route 'x\"))\n"
         "((\"indice\" . 13) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"CHEMIN\") (\"couleur\" . 1L) (\"trait\" . 0))\n",
         2, 0},
        {"continuation", crlf({"L,1,2,LONG+", "", "L,2,1,AB+", "   CD", "L,3,1,C+", "'x"}), 6,
         "((\"indice\" . 1) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"LONG\") (\"couleur\" . 2L) (\"trait\" . 0))\n"
         "((\"indice\" . 2) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"ABCD\") (\"couleur\" . 1L) (\"trait\" . 0))\n"
         "((\"indice\" . 3) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"C\") (\"couleur\" . 1L) (\"trait\" . 0))\n",
         3, 0},
        {"semicolon", crlf({"L;1;2;A,B;C"}), 6,
         "((\"indice\" . 1) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"A,B\") (\"couleur\" . 2L) (\"plan\" . \"C\") "
         "(\"trait\" . 0))\n",
         1, 0},
        {"page offset", crlf({"P,3,PAGE3,100,0,0,0", "L,2,1,X"}), 6,
         "((\"indice\" . 102) (\"page\" . 3) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"X\") (\"couleur\" . 1L) "
         "(\"trait\" . 0))\n",
         2, 0},
        {"deletions", crlf({"L,12,1,ROUTE", "L,13,1,ROUTE", "L,14,1,KEEP", "LD,,,ROUTE", "LD,14", "L,20,1,Z", "LD,20,,ANY"}),
         6,
         "((\"indice\" . 14) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"KEEP\") (\"couleur\" . 1L) (\"trait\" . 0))\n",
         4, 3},
        {"packed comma", crlf({"L,1,1,A\\,B,P"}), 6,
         "((\"indice\" . 1) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"A\\\x03" "B\") (\"couleur\" . 1L) "
         "(\"plan\" . \"P\") (\"trait\" . 0))\n",
         1, 0},
        {"rejected lines", crlf({"T,-1", "Q,1,2", "T,5{X!1}"}), 1002,
         "((\"indice\" . 5) (\"type\" . 1002) (\"acronyme\" . \"t\") (\"nom\" . \"5\") (\"X\" \"1\"))\n", 1, 2},
        {"long line", longue + "\r\n" + crlf({"L,2,1,B"}), 6,
         "((\"indice\" . 2) (\"type\" . 6) (\"acronyme\" . \"l\") (\"nom\" . \"B\") (\"couleur\" . 1L) (\"trait\" . 0))\n",
         1, 1},
        {"symbol family", crlf({"N,1,3,P1", "S,5,1,1ARBRE,P1", "S,5,1,2ARBRE"}), 2,
         "((\"indice\" . 5) (\"type\" . 2) (\"acronyme\" . \"s\") (\"couleur\" . 1L) (\"nom1\" . \"1ARBRE\") "
         "(\"plan\" . \"P1\") (\"plan1\" . \"P1\") (\"nom2\" . \"2ARBRE\"))\n",
         3, 0},
        {"zones merged", crlf({"LC,ROUTE{TIT!Route}{CARTO!3,0!1,5}", "LC,ROUTE,rest{CARTO!3,0!1,6}{DAO!2,0}"}), 1007,
         "((\"indice\" . 1) (\"type\" . 1007) (\"acronyme\" . \"lc\") (\"nom\" . \"ROUTE\") (\"DAO\" \"2,0\") "
         "(\"CARTO\" \"3,0!1,6\") (\"?\" \"rest\") (\"TIT\" \"Route\"))\n",
         2, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Cleared for each case, as SetUp runs only once for the whole table.
        g_imprime.clear();
        // The cases share the name CAS.WAU, so from the second one on the load rereads the set
        // already in memory. A case therefore also checks that nothing of the previous one
        // remains.
        wau_jeu* jeu = wau_charge(ecrit("CAS.WAU", c.fichier).c_str());
        ASSERT_TRUE(jeu);
        EXPECT_EQ(elements(jeu, c.type), c.attendu);
        EXPECT_EQ(erreurs(), c.erreurs) << g_imprime;
        // The set is emptied and read a second time only to get the record count, which wau_charge
        // does not return. The errors are compared before this, since the second read may print
        // them again.
        wau_vide(jeu);
        EXPECT_EQ(wau_lit(jeu, jeu->chemin), c.enregistrements);
    }
}

TEST_F(WauLecteur, IncludesReadOnceAndNotCounted)
{
    // INC.WAU includes MAIN.WAU in return, so the reading ends only if a file already read is
    // skipped.
    ecrit("INC.WAU", crlf({"L,2,1,I", "A,MAIN"}));
    wau_jeu* jeu = wau_charge(ecrit("MAIN.WAU", crlf({"A,INC", "A,inc.wau", "L,1,1,M", "A,ABSENT"})).c_str());
    ASSERT_TRUE(jeu);
    // A,INC and A,inc.wau name the same file: case and a missing extension make no difference. The
    // list keeps the order of reading, the main file first.
    ASSERT_EQ(jeu->lus.size(), 2u);
    EXPECT_NE(jeu->lus[0].find("MAIN.WAU"), std::string::npos);
    EXPECT_NE(jeu->lus[1].find("INC.WAU"), std::string::npos);
    EXPECT_TRUE(wau_element(jeu, 6, 1));
    EXPECT_TRUE(wau_element(jeu, 6, 2));
    EXPECT_EQ(erreurs(), 1);  // the absent file
    EXPECT_NE(g_imprime.find("A,ABSENT"), std::string::npos);
    wau_vide(jeu);
    // Only L,1,1,M counts: neither the A lines nor the record that came from INC.WAU is in the
    // total.
    EXPECT_EQ(wau_lit(jeu, jeu->chemin), 1);
}

TEST_F(WauLecteur, EmptyFileReadAsEmptyAndKept)
{
    // A line end followed by 0x1A, the old DOS end-of-file character, and no record.
    const std::string chemin = ecrit("VIDE.WAU", "\r\n\x1a");
    wau_jeu* jeu = wau_charge("VIDE");
    ASSERT_TRUE(jeu);
    // No element means no table: it is null rather than empty.
    EXPECT_FALSE(wau_table(jeu, 6));
    EXPECT_TRUE(jeu->lus.empty());
    // Read from the host folder behind drive C, byte for byte, to show that loading did not
    // rewrite the file.
    EXPECT_EQ(tavik::test::readHostFile(tavik::test::rootPath() + "/drives/c/WAU/VIDE.WAU"), "\r\n\x1a");
}

TEST_F(WauLecteur, PathForms)
{
    ecrit("TABLE.WAU", crlf({"L,1,1,A"}));
    // The dot belongs to the folder and the file has no extension, so a search for the last dot in
    // the whole path would go wrong here.
    ecrit("DIR.V1/TABLE", crlf({"L,1,1,B"}));
    // An empty or null name gives an empty text, not null; null is kept for a file that is not
    // found or a name that is too long.
    EXPECT_STREQ(wau_chemin(""), "");
    EXPECT_STREQ(wau_chemin(nullptr), "");
    const char* c = wau_chemin("table");
    ASSERT_TRUE(c);
    const std::string trouve = c;
    // Ten characters, the length of \TABLE.WAU; the folder in front is not compared. The name
    // asked for was in lower case and without extension.
    EXPECT_EQ(trouve.substr(trouve.size() - 10), "\\TABLE.WAU");
    const char* d = wau_chemin("C:/WAU/DIR.V1/TABLE");
    ASSERT_TRUE(d);
    // Slashes become backslashes, and an existing file without extension is taken as it is, with
    // no .WAU added.
    EXPECT_EQ(std::string(d), "C:\\WAU\\DIR.V1\\TABLE");
    EXPECT_FALSE(wau_chemin("ABSENT"));
    EXPECT_FALSE(wau_chemin(std::string(300, 'A').c_str()));
    EXPECT_FALSE(wau_charge(std::string(300, 'A').c_str()));
    EXPECT_FALSE(wau_chemin(std::string(256, 'A').c_str()));  // no room for ".WAU"
}

TEST_F(WauLecteur, SecondLoadRereadsTheSameSet)
{
    ecrit("DEUX.WAU", crlf({"L,1,1,A", "L,2,1,B"}));
    wau_jeu* jeu = wau_charge("deux");
    ASSERT_TRUE(jeu);
    ecrit("DEUX.WAU", crlf({"L,3,1,C"}));
    // The path is written differently but names the same file, so the same set must come back and
    // pointers held to it stay good. Its elements do not: the old ones are gone once the file is
    // read again.
    EXPECT_EQ(wau_charge("C:/WAU/DEUX.WAU"), jeu);
    // The search among loaded sets ignores case and the direction of the slashes.
    EXPECT_EQ(wau_jeu_cherche("c:/wau/deux.wau"), jeu);
    EXPECT_FALSE(wau_element(jeu, 6, 1));
    EXPECT_TRUE(wau_element(jeu, 6, 3));
    EXPECT_EQ(wau_jeux, jeu);
    // The set is alone in the list, so the second load did not add another.
    EXPECT_FALSE(jeu->suivant);
    EXPECT_STREQ(wau_jeu_nom(jeu), jeu->chemin);
}

TEST_F(WauLecteur, SymbolVariants)
{
    wau_jeu* jeu = wau_charge(ecrit("SYM.WAU", crlf({"S,5,1,1ARBRE,P1", "S,5,1,2ARBRE,P2"})).c_str());
    ASSERT_TRUE(jeu);
    auto* s = static_cast<CWauSymbole*>(static_cast<CElement*>(wau_element(jeu, 2, 5)));
    ASSERT_TRUE(s);
    EXPECT_STREQ(s->nom, "1ARBRE");
    // The file has no N line for P1 and P2, and such planes get numbers from 16384 up, one for
    // each name.
    EXPECT_GE(s->plan1, 16384);
    EXPECT_GE(s->plan2, 16384);
    EXPECT_NE(s->plan1, s->plan2);
    // There is no third variant, so its plane stays at the empty index.
    EXPECT_EQ(s->plan3, INDICE_VIDE);
    // Any variant's name leads to the one element that holds the family, which is also why the
    // table counts 1.
    EXPECT_EQ(wau_cherche(jeu, 2, "2ARBRE", 0), s);
    EXPECT_FALSE(wau_cherche(jeu, 2, "3ARBRE", 0));
    EXPECT_EQ(wau_table(jeu, 2)->iCount(), 1);
}

TEST_F(WauLecteur, BestMatch)
{
    wau_jeu* jeu = wau_charge(
        ecrit("BEST.WAU", crlf({"N,7,1,PA", "N,8,1,PB", "L,1,1,ROUTE,PA", "P,2,PG2,0,0,0,0", "L,5,1,ROUTE,PB"})).c_str());
    ASSERT_TRUE(jeu);
    const CWauElement* l1 = wau_element(jeu, 6, 1);
    const CWauElement* l5 = wau_element(jeu, 6, 5);
    ASSERT_TRUE(l1 && l5);
    EXPECT_EQ(wau_cherche_meilleur(jeu, 6, "ROUTE", nullptr, 0), l1);
    // A plane that matches nothing does not exclude; the first ROUTE is still given.
    EXPECT_EQ(wau_cherche_meilleur(jeu, 6, "ROUTE", "XX", 0), l1);
    // The plane is compared without its zone prefix, up to the $, and without regard to case:
    // zone$pb finds PB.
    EXPECT_EQ(wau_cherche_meilleur(jeu, 6, "ROUTE", "zone$pb", 0), l5);
    EXPECT_EQ(wau_cherche_meilleur(jeu, 6, "ROUTE", nullptr, 2), l5);
    // Below 1 every page takes part; page 2 scores 2, the plane 1.
    EXPECT_EQ(wau_cherche_meilleur(jeu, 6, "ROUTE", "PA", -2), l5);
    EXPECT_EQ(wau_cherche_meilleur(jeu, 6, "ROUTE", "PA", -3), l1);
    EXPECT_FALSE(wau_cherche_meilleur(jeu, 6, "ROUTE", nullptr, 3));
    EXPECT_FALSE(wau_cherche_meilleur(jeu, 6, "RUE", nullptr, 0));
}

TEST_F(WauLecteur, GraphicAttributes)
{
    wau_jeu* jeu = wau_charge(ecrit("GA.WAU", crlf({"X,ARB,A,B,Arbres,Texte,Libelle un", "C,#ESS=Essence;chene",
                                                   "C,HAUT;", "G,D,ARBRE*,feuillu,,,,arb, x y", "G,D,ARBRE*,RESINEUX",
                                                   "G,X,ARBRE*,FEUILLU"}))
                                  .c_str());
    ASSERT_TRUE(jeu);
    CTbl* g = wau_table(jeu, 1005);
    ASSERT_TRUE(g);
    // The text is cut at the semicolons: ARBRE1 must fit the pattern ARBRE*, and RESINEUX the
    // criterion after it.
    EXPECT_EQ(wau_gattrib_cherche(g, "ARBRE1;RESINEUX"), g->At(2));
    // An empty first part does not restrict the search. Both the first and the third G line have
    // FEUILLU, and the first in table order is given; its criterion was written in lower case in
    // the file.
    EXPECT_EQ(wau_gattrib_cherche(g, ";FEUILLU"), g->At(1));
    EXPECT_FALSE(wau_gattrib_cherche(g, "ARBRE1;CHENE"));
    // A text without any filled part finds nothing, rather than the first line.
    EXPECT_FALSE(wau_gattrib_cherche(g, ""));
    EXPECT_FALSE(wau_gattrib_cherche(g, ";;"));
    EXPECT_FALSE(wau_gattrib_cherche(g, "MAISON"));
    EXPECT_FALSE(wau_gattrib_cherche(g, "ARBRE1;FEUILLU;X"));  // criteria 2 empty
    // The list shows how definitions are resolved: arb finds the X line ARB despite its case, and
    // HAUT, whose definition is empty, takes its own name as label.
    liste_codee* l = static_cast<CWauElement*>(g->At(1))->vers_liste(nullptr, nullptr, nullptr, jeu);
    EXPECT_EQ(stylestest::texte(l),
              "(\"D\" \"ARBRE*\" \"FEUILLU\" \"\" \"\" \"\") ((\"ARB\" (\"A\" \"B\" \"Arbres\" \"Texte\" \"Libelle un\") "
              "(\"#ESS\" \"Essence\" \"chene\") (\"HAUT\" \"HAUT\")))");
    liste_free(l);
}

TEST_F(WauLecteur, ZoneEngine)
{
    wau_jeu* jeu = wau_charge(ecrit("Z.WAU", crlf({"LC,L1{TIT!Arbre}{H!2}"})).c_str());
    ASSERT_TRUE(jeu);
    // The zones belong to the element and go with the set, so they are not freed here.
    const wau_item* z = wau_element(jeu, 1007, 1)->zones;
    // A comma lists zones in the order asked for, a plus joins their values under the first name,
    // and an empty selector gives all the zones, here H before TIT. Outer braces and blanks are
    // ignored, and unknown names are skipped: X,H gives only H.
    struct {
        const char* selecteur;
        const char* texte;
    } const cas[] = {{"TIT", "{TIT!Arbre}"}, {"TIT+H", "{TIT!Arbre!2}"}, {"*", nullptr},
                     {"", "{H!2}{TIT!Arbre}"}, {"{ TIT,H}", "{TIT!Arbre}{H!2}"}, {"X,H", "{H!2}"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.selecteur);
        char* t = wau_zone_valeur(z, c.selecteur);
        if (c.texte) EXPECT_STREQ(t, c.texte);
        else EXPECT_FALSE(t);
        // The text is allocated for the caller; free accepts the null of the selector *.
        std::free(t);
    }
    liste_codee* l = wau_zones_liste(z, "tit,h", nullptr);
    // The names come back as the selector wrote them, in lower case, though the search ignores
    // case.
    EXPECT_EQ(stylestest::texte(l), "(\"tit\" \"Arbre\") (\"h\" \"2\")");
    liste_free(l);
    EXPECT_FALSE(wau_zones_liste(z, "X", nullptr));
    // Only what stands before the exclamation mark is looked up, so tit!x finds TIT.
    EXPECT_STREQ(wau_element_user(wau_cherche_item(const_cast<wau_item*>(z), "tit!x")), "Arbre");
}

TEST_F(WauLecteur, StyleListWithoutPolice)
{
    CWauStyle s;
    s.nomme("STY");
    s.index = 4;
    s.typeElement = 7;
    // With an empty police the list must have no pair for it, while hc, lc and ic stay even at
    // their plain values.
    s.police[0] = '\0';
    liste_codee* l = s.vers_liste(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(stylestest::texte(l),
              "(\"indice\" . 4) (\"type\" . 7) (\"acronyme\" . \"e\") (\"nom\" . \"STY\") (\"hc\" . 0) (\"lc\" . 1) "
              "(\"ic\" . 0)");
    liste_free(l);
}
