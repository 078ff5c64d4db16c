// Carto lines: compiled blocks against blocks written field by field by a
// Python struct.pack script, refused definitions, and the carto line table
// built from WAU and LGN files with its lookups.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/Editor.h"
#include "platform/sys/encoding.h"
#include "widgal/tables/CTbl.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/tligne_compilee.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/tests/Imprime.h"
#include "wyn/tests/StylesAides.h"

using stylestest::crlf;
using stylestest::ecrit;

namespace {

// Checks the compiling of carto line texts and the table that keeps them. packline turns a text
// into a binary block, compared as hex with blocks from a Python script, or refuses it with size
// 0. For the table, the fixture writes a WAU and an LGN file, Wauload compiles lines into entries
// tied to the dialcarto, and a cartolgn looks them up by name and user, leaving the block found in
// ligne. The last test covers the scale factor of the dialcarto, from which a cartolgn takes its
// scales.
std::string hex(const unsigned char* b, int n)
{
    static const char chiffres[] = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < n; ++i) {
        t += chiffres[b[i] >> 4];
        t += chiffres[b[i] & 15];
    }
    return t;
}

std::map<std::string, std::string> golden()
{
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/tligne_golden.py"}, &rc);
    // EXPECT, since ASSERT needs a function returning void; if the script gives too few blocks,
    // the size check in GoldenBlocks stops the test.
    EXPECT_EQ(rc, 0) << sortie;
    std::map<std::string, std::string> r;
    std::istringstream s(sortie);
    std::string nom, bloc;
    while (s >> nom >> bloc) r[nom] = bloc;
    return r;
}

}  // namespace

TEST(Packline, GoldenBlocks)
{
    const auto attendus = golden();
    const std::map<std::string, std::string> textes = {
        {"lcentre", "3,0!1,100000!240!101,,0.0001,,0.0001!254,0.0001,0,0.0001"},
        {"label_settings", "3,0!8,1,2,3"},
        {"hatch_12_3", "1,0!301,HACH,12.3"},
        {"hatch_7", "1,0!302,HACH,7,100,0.5,2,0.1,ABC"},
        {"layers", "3,0!102,COUCHE,X!102,A,BC!103,LT"},
        {"alternatives", "3,0!260,A1,B2,,C3!1,5"},
        {"sections", "3,0!1,5!0,2!249!4,2!252!12,SYM,1,2,50,1!241!11,TXT"},
        {"empty_main", "3,0!240!4,2"},
        {"kind4", "4,500!LIGNE2,5!1,10"},
        {"sub_line", "2,0!300,SUB,3,1.5,2,XY"},
        {"pen_and_defaults", "3,0!101,5,0.5,9,2!104,3,17!105,ROMANS,MX!22,1,2,3!2,0,-1.5!10,1!254,,7!255,5000,3"
                             "!14,1!-3,2!,5!999"},
    };
    // Equal sizes, with at() throwing for a name the script did not give, show that both sides
    // hold the same names.
    ASSERT_EQ(attendus.size(), textes.size());
    for (const auto& [nom, texte] : textes) {
        SCOPED_TRACE(nom);
        int taille = 0;
        unsigned char* b = packline(texte.c_str(), &taille);
        ASSERT_TRUE(b);
        EXPECT_EQ(hex(b, taille), attendus.at(nom));
        std::free(b);
    }
}

TEST(Packline, RefusedTexts)
{
    std::string ligne;
    // The sink holds a reference to ligne, so it must be taken off before the test ends.
    cad::setOutputSink([&](std::u16string_view t) { ligne += sys::fromUtf16(t); });
    std::string trop = "3,0";
    for (int i = 0; i < 1700; ++i) trop += "!1,5";
    const struct {
        const char* nom;
        std::string texte;
        bool message;
    } cas[] = {
        {"kind 5", "5,0!1,5", false},
        {"kind 0", "0,0!1,5", false},
        {"short", "3", false},
        {"empty", "", false},
        {"second name", "4,0!NEUFCHARS,1", true},
        {"symbol name", "3,0!12,SYMBOLE_DE_20_CARACT", true},
        {"hatch name", "1,0!301,HACHURE_DE_20_CARACTE,1", true},
        {"options", "2,0!300,SUB,3,1,2,XYZW", true},
        {"alternative", "3,0!260,A,NEUFCHARS", true},
        {"area", trop, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ligne.clear();
        // Starts at a value other than 0, so that the 0 checked below can only come from packline.
        int taille = 5;
        EXPECT_FALSE(packline(c.texte.c_str(), &taille, "LIGNE!CARTO"));
        EXPECT_EQ(taille, 0);
        EXPECT_EQ(ligne, c.message ? "\nprobleme packline LIGNE!CARTO" : "");
    }
    // At the limits.
    int taille = 0;
    // The longest texts that fit: 19 characters for a symbol name, 3 for the options, 8 for an
    // alternative. The cases above refuse 20, 4 and 9. The first step's values begin at byte 204,
    // the second's 64 bytes further on.
    unsigned char* b = packline("3,0!12,SYMBOLE_DE_19_CARAC!300,S,1,1,1,XYZ!260,HUITCHAR", &taille);
    ASSERT_TRUE(b);
    EXPECT_STREQ(reinterpret_cast<char*>(b + 204), "SYMBOLE_DE_19_CARAC");
    EXPECT_STREQ(reinterpret_cast<char*>(b + 268), "S");
    EXPECT_STREQ(reinterpret_cast<char*>(b + 306), "XYZ");
    EXPECT_STREQ(reinterpret_cast<char*>(b + tligne::ALTERNATIVES), "HUITCHAR");
    std::free(b);
    cad::setOutputSink(nullptr);
}

class TableLignes : public ::testing::Test {
protected:
    void SetUp() override
    {
        _print = imprimeTest;
        ecrit("T.WAU", crlf({"L,1,1,ROUTE{CARTO!3,0!1,9}{TIT!Route}", "L,2,1,$TESTIGN{PTBAS!12.5}"}));
        // BYLAYER and #SPEC each have two users whose lengths differ, so that the block found
        // shows which entry a lookup took.
        ecrit("T.LGN", crlf({"LC,BYLAYER{TIT!x}{CARTO!3,500!1,5}{DAO!3,0!1,2}", "LC,#SPEC{A!3,1!1,3}{CARTO!3,0!1,4}",
                             "LC,NORM{CARTO!3,0!1,6}", "LC,BAD{CARTO!7,0}", "LC,EMPTY{CARTO!}"}));
        p = new dialcarto("dialcarto");
        std::strcpy(p->wau, "T");
        std::strcpy(p->lgn, "T.LGN");
        std::strcpy(p->echelle, "1/500");
        p->Normalise();
        // The global points to p, so TearDown clears it before p is deleted.
        dialcarto_ecran = p;
    }
    void TearDown() override
    {
        dialcarto_ecran = nullptr;
        delete p;
    }
    dialcarto* p = nullptr;
};

TEST_F(TableLignes, LoadedFromTheFilesAndBuiltIns)
{
    cartolgn d(p);
    // 1/500 gives the factor 0.05, which the constructor takes over before a line is loaded.
    EXPECT_DOUBLE_EQ(d.echelles[0], 0.05);
    // 9 built-in keys, BYLAYER!CARTO from the file, BYLAYER!DAO, #SPEC!A,
    // #SPEC!CARTO and NORM!CARTO; BAD and EMPTY compile to nothing.
    EXPECT_EQ(Wauload(&d), 13);
    EXPECT_EQ(CTbl::Localise(cartolgn::nom_table(p).c_str()), p->table_lignes);
    EXPECT_EQ(cartolgn::nom_table(p).substr(0, 2), "$L");
    EXPECT_STREQ(p->ptbas, "12.5");
    EXPECT_EQ(p->jeu->lus.size(), 2u);

    // The file's BYLAYER wins over the built-in one: scale 500.
    EXPECT_GT(d.trouve_tligne("bylayer", nullptr), 0);
    ASSERT_TRUE(d.ligne);
    EXPECT_EQ(tligne::litReel(d.ligne, tligne::ECHELLE), 500);
    // The line's own scale of 500 gives 500 / 10000 = 0.05, the same as the dialcarto's factor.
    for (double e : d.echelles) EXPECT_DOUBLE_EQ(e, 0.05);
    // Users in order; the title is never a line.
    EXPECT_EQ(d.trouve_tligne("BYLAYER", "x,dao"), d.trouve_tligne("BYLAYER", "DAO"));
    // The first step starts at byte 200 with its code, here 1, and its first value stands at 204,
    // here the 2 of "1,2".
    EXPECT_EQ(tligne::lit16(d.ligne, 200), 1);
    EXPECT_EQ(tligne::litReel(d.ligne, 204), 2);
    EXPECT_EQ(d.trouve_tligne("BYLAYER", "TIT"), 0);
    EXPECT_FALSE(d.ligne);
    // A name beginning with '#' falls back to CARTO; another does not.
    const int special = d.trouve_tligne("#SPEC", "B");
    EXPECT_GT(special, 0);
    EXPECT_EQ(tligne::litReel(d.ligne, 204), 4);
    EXPECT_EQ(d.trouve_tligne("NORM", "B"), 0);
    // Scale 1 sets the scales to 1; scale 0 leaves them.
    EXPECT_GT(d.trouve_tligne("#SPEC", "A"), 0);
    for (double e : d.echelles) EXPECT_DOUBLE_EQ(e, 1);
    // Must follow the lookup of #SPEC!A: only with the scales at 1 can it be seen that they are
    // left and not set back to 0.05.
    EXPECT_GT(d.trouve_tligne("LCENTRE", ""), 0);
    for (double e : d.echelles) EXPECT_DOUBLE_EQ(e, 1);
    EXPECT_EQ(d.trouve_tligne("BAD", nullptr), 0);

    // Adding: a new key, a kept key, a replaced key, a text that does not compile.
    const int n = d.ajoute_tligne("NOUV", "carto", "3,0!1,1", 0);
    EXPECT_GT(n, 0);
    EXPECT_EQ(d.ajoute_tligne("NOUV", "CARTO", "3,0!1,2", 0), -1);
    // A replacement keeps the number of the entry, so the lookup by name below returns the same n.
    EXPECT_EQ(d.ajoute_tligne("NOUV", "CARTO", "3,0!1,3", 1), n);
    EXPECT_EQ(d.trouve_tligne("NOUV", nullptr), n);
    EXPECT_EQ(tligne::litReel(d.ligne, 204), 3);
    EXPECT_EQ(d.ajoute_tligne("NOUV", "CARTO", "9,0!1,3", 1), 0);
}

TEST_F(TableLignes, WauLookups)
{
    cartolgn d(p);
    Wauload(&d);
    // The user is matched without the brace and blank, so "DAO} " finds DAO. This lookup leaves
    // the group with its closing brace in texte_travail, while trouve_ligne_user leaves it
    // without.
    const CWauElement* e = d.trouve_ligne("bylayer", "DAO} ", 1007);
    ASSERT_TRUE(e);
    EXPECT_STREQ(d.texte_travail, "{DAO!3,0!1,2}");
    ASSERT_TRUE(d.trouve_ligne_user("route", nullptr));
    EXPECT_STREQ(d.texte_travail, "{CARTO!3,0!1,9");
    EXPECT_FALSE(d.trouve_ligne("ABSENT", "X", 6));
    // Loading again rebuilds the set and the table.
    EXPECT_EQ(Wauload(&d), 13);
    EXPECT_EQ(CTbl::Localise(cartolgn::nom_table(p).c_str()), p->table_lignes);
    EXPECT_TRUE(d.trouve_ligne_user("ROUTE", "CARTO"));
}

TEST(Dialcarto, DefaultsAndScale)
{
    dialcarto d;
    EXPECT_STREQ(d.lgn_users, "CARTO");
    EXPECT_STREQ(d.ordre_couleurs, "ZEIWCL");
    EXPECT_EQ(d.representation, 2);
    EXPECT_DOUBLE_EQ(d.facteur, 0.1);
    EXPECT_DOUBLE_EQ(d.tolerance, 0.1);
    d.Normalise();
    EXPECT_DOUBLE_EQ(d.facteur, 0.1);
    EXPECT_DOUBLE_EQ(d.tolerance, 0.02);
    const struct {
        const char* echelle;
        double facteur;
    } cas[] = {{"1/500", 0.05}, {"0", 0.1}, {"", 0.1}, {"2500", 0.25}};
    // The same object serves all the cases, so they also check that Normalise starts afresh from
    // echelle: after 1/500, a scale of 0 goes back to 0.1 and does not keep 0.05. The tolerance is
    // a fifth of the factor, 0.05 for 2500.
    for (const auto& c : cas) {
        std::strcpy(d.echelle, c.echelle);
        d.Normalise();
        EXPECT_DOUBLE_EQ(d.facteur, c.facteur) << c.echelle;
        EXPECT_DOUBLE_EQ(d.tolerance, 0.2 * c.facteur) << c.echelle;
    }
    std::strcpy(d.ordre_couleurs, "zeiwcl");
    d.Normalise();
    EXPECT_STREQ(d.ordre_couleurs, "ZEIWCL");
    EXPECT_DOUBLE_EQ(d.Gisement(), 0);
    d.gisement = 200;
    // A stored 200 comes back as a quarter turn in radians.
    EXPECT_DOUBLE_EQ(d.Gisement(), 3.14159265358979323846 / 2);
}
