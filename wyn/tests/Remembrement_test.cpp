// The land-consolidation parcel class and SREM: the CLAS and EXP texts
// against a Python version of their rules, centroid blocks read, the data
// link checked byte for byte by a Python reader of its format, and the
// link templates of the drawing made, replaced and kept, read back from
// the saved DXF by ezdxf.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/encoding.h"
#include "wyn/cadastre/Remembrement.h"
#include "wyn/tests/RemembAides.h"

using namespace rembtest;

namespace {

// Gives two lower-case digits per byte, so 0xE9 becomes "e9" and an empty text stays empty. The
// loop variable is unsigned because a signed char of 0x80 or more would shift to a negative index
// into the digit table.
std::string hexa(const std::string& t)
{
    static const char* c = "0123456789abcdef";
    std::string r;
    for (unsigned char o : t) {
        r += c[o >> 4];
        r += c[o & 15];
    }
    return r;
}

// The link templates of a saved drawing, one line each: name, table, data
// source and key columns.
std::string modeles(const std::string& dxf)
{
    // Group 6 opens a new key column and the 90 and 91 after it are appended to that column, so a
    // template with several columns prints them separated by ";". The last number on the line
    // counts the dictionary entries beside *DEFINITION, which are the links made with the
    // template. Names are sorted so the expected text is stable, and a drawing without the
    // dictionary prints nothing.
    return python("import sys, ezdxf\n"
                  "doc = ezdxf.readfile(sys.argv[1])\n"
                  "m = doc.rootdict.get('TAVIK_LINK_TEMPLATES')\n"
                  "for nom, d in (sorted(m.items()) if m else []):\n"
                  "    t = dict()\n"
                  "    cles = []\n"
                  "    for g in d['*DEFINITION'].tags:\n"
                  "        if g.code == 6: cles.append([g.value])\n"
                  "        elif g.code in (90, 91): cles[-1].append(str(g.value))\n"
                  "        elif g.code in (1, 4): t[g.code] = g.value\n"
                  "    liens = sum(1 for k in d.keys() if k != '*DEFINITION')\n"
                  "    print(nom, t.get(4), t.get(1), ';'.join(','.join(c) for c in cles), liens)\n",
                  dxf);
}

}  // namespace

TEST(Remembrement, ClassAndFarmerTextsFollowTheirRules)
{
    // The two numbers of ten digits stand on either side of the int32_t limit. Literals such as
    // "12\xE9" "3 Z" are split because a hex escape takes in every hex digit that follows, and the
    // 3 would become part of it.
    const std::vector<std::string> textes = {
        "125 FERMIER", "125", " FERMIER", "125 FERMIER Paul", "FERMIER", "ZONE:2A", "12&ab.3", "AB", "a.b&c:d",
        "2147483647 X", "2147483648 X", "-12 Y", "+7", "12\xE9" "3 Z", "\xE9t\xE9 Nord", "zone:pr\xE9" "s",
        "12345678901234567890123", "&", "7\tTAB", "   ", "ab:", "C\xE7" "1",
    };
    std::vector<std::string> args = {"attributs"};
    // Hex keeps spaces, tabs and bytes above 0x7F intact on the way through the command line.
    for (const std::string& t : textes) args.push_back(hexa(t));
    const std::string oracle = lanceOracle("remembrement_oracle.py", args);
    std::string attendu, obtenu;
    for (const std::string& t : textes) {
        // Room for 19 characters and the terminator, while one of the texts has 23 digits.
        char classe[20];
        rememb_lit_classe(t.c_str(), classe);
        CString nom;
        const int32_t n = rememb_lit_exploitant(t.c_str(), nom);
        // One line per text, in the order the arguments were given: class, number and name. Class
        // and name go in hex, so a stray blank or a wrong accented byte shows up in the
        // comparison.
        obtenu += hexa(classe) + "|" + std::to_string(n) + "|" + hexa(nom) + "\n";
    }
    EXPECT_EQ(obtenu, oracle);
}

TEST(Remembrement, CentroidBlocksReadWithTheirClassAndFarmer)
{
    CRemembrement rem;
    cadtest::Records r;
    r.v.push_back(cadtest::centroide("1PARCA", 10, 20,
                                     {{"PAR", "12ZA&25"}, {"CLAS", "ZONE:2a"}, {"EXP", "125 FERMIER"}, {"FOL", "42"}}));
    r.v.push_back(cadtest::centroide("1PARCN", 30, 40, {{"PAR", "3AB&7"}, {"EXP", ""}, {"CLASSE", "12&ab.3"}}));
    r.v.push_back(cadtest::centroide("AUTRE", 0, 0, {{"EXP", "1 X"}}));
    // Without a record to fill, the reader returns a new one that the caller owns. When a record
    // is passed in, the same pointer comes back, so that result must not be wrapped in a second
    // owner.
    std::unique_ptr<CCentroRememb> a(rem.LitCentroRememb(r.v[0]));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, CENTRO_PARC);
    EXPECT_EQ(a->commune, 12);
    EXPECT_STREQ(a->section, "ZA");
    // Numbers are padded with zeros on the left: 25 after the "&" gives four digits here, and
    // folio 42 gives five below.
    EXPECT_STREQ(a->numero, "0025");
    EXPECT_STREQ(a->folio, "00042");
    // The class is what follows the colon of "ZONE:2a", in upper case.
    EXPECT_STREQ(a->classe, "2A");
    EXPECT_EQ(a->exploitant, 125);
    EXPECT_EQ(a->nom_exploitant, "FERMIER");
    EXPECT_EQ(a->attr_clas, cadtest::attribut(r.v[0], "CLAS"));
    EXPECT_EQ(a->attr_exp, cadtest::attribut(r.v[0], "EXP"));
    // Read again into the same record: an empty EXP leaves no farmer, and
    // the name read before stays.
    ASSERT_EQ(rem.LitCentroRememb(r.v[1], a.get()), a.get());
    EXPECT_EQ(a->type, CENTRO_PARCN);
    // The block does carry an EXP attribute, but its empty text counts as none.
    EXPECT_EQ(a->attr_exp, nullptr);
    EXPECT_EQ(a->exploitant, 0);
    EXPECT_EQ(a->nom_exploitant, "FERMIER");
    // Taken from the tag CLASSE, which is accepted as well as CLAS; "12&ab.3" leaves only the 3.
    EXPECT_STREQ(a->classe, "3");
    // This block has no FOL, so the "00042" of the first read must be cleared, unlike the farmer's
    // name.
    EXPECT_STREQ(a->folio, "");
    // Not a centroid block: nothing read, the record given untouched.
    EXPECT_EQ(rem.LitCentroRememb(r.v[2]), nullptr);
    EXPECT_EQ(rem.LitCentroRememb(r.v[2], a.get()), nullptr);
    // Still the 7 of "3AB&7" from the second block.
    EXPECT_STREQ(a->numero, "0007");
}

TEST(Remembrement, TheDataLinkByteForByte)
{
    const std::string udl = rememb_udl("C:\\DATA\\REM.MDB");
    std::u16string lignes = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                            u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\DATA\\REM.MDB;Persist Security Info=False\r\n";
    // The file is UTF-16 with the low byte first: the mark FF FE, then two bytes per unit, so "R"
    // is written as 52 00.
    std::string attendu = "\xFF\xFE";
    for (char16_t c : lignes) {
        attendu += static_cast<char>(c & 0xFF);
        attendu += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(udl, attendu);
    // The Python reader of the format takes them, quotes undone.
    for (const std::string& base : {std::string("C:\\DATA\\REM.MDB"), std::string("C:\\A;B\\Rem'bis.mdb"),
                                    std::string("C:\\Dossier \xE9t\xE9\\R.mdb"), std::string("C:\\X\\\"q\".mdb")}) {
        // The paths hold a semicolon, an apostrophe, an accented letter and double quotes, the
        // characters that could break the connection string or its encoding. The trace names the
        // path that failed.
        SCOPED_TRACE(base);
        const std::string chemin = tavik::test::rootPath() + "/lien.udl";
        tavik::test::writeHostFile(chemin, rememb_udl(base));
        // The path goes in with single-byte accents and the reader prints UTF-8, hence the
        // conversion of the expected text.
        EXPECT_EQ(lanceOracle("remembrement_oracle.py", {"udl", chemin}), sys::toUtf8(base) + "\n");
    }
}

TEST(Remembrement, SremWithoutADatabaseWritesNothing)
{
    Base b;
    // Emptied after Base is set up, so that SREM finds no file on line.
    chtdef.m_Fichiers.clear();
    const std::string out = wyntest::console(wyntest::kTag + "SREM\n");
    EXPECT_NE(out.find("Vous devez avoir un FICHIER de REMEMBREMENT en ligne pour que cette fonction soit VALIDE"),
              std::string::npos)
        << out;
    EXPECT_FALSE(sys::fileExists("C:\\TAVIK_32\\Data Links\\remembrement.udl"));
}

// Three runs in a chain, each opening the drawing the one before saved: templates made, then PAPP
// replaced, then all four left as they are.
TEST(Remembrement, SremWritesTheDataLinkAndKeepsItsFourTemplates)
{
    const Base b({}, "C:\\D'Artagnan\\REM.MDB");  // quoted in the link
    const std::string udl = "C:\\TAVIK_32\\Data Links\\remembrement.udl";
    const std::string un = tavik::test::rootPath() + "/srem1.dxf";
    // PAPP names another table.
    std::string out = console(b, "(setq PAPP \"PAPP_2006\")\nSREM\n", "", {"-o", un});
    EXPECT_EQ(out.find("Erreur source"), std::string::npos) << out;
    EXPECT_EQ(out.find("Erreur CAO"), std::string::npos) << out;
    EXPECT_EQ(lanceOracle("remembrement_oracle.py", {"udl", sys::hostPath(udl)}), "C:\\D'Artagnan\\REM.MDB\n");
    // PAPP is the only name whose table differs, through the symbol set before the command. The
    // final 0 on each line means no object uses the template, which is why the next run can still
    // replace it.
    EXPECT_EQ(modeles("Z:" + un), "COMPTES COMPTES remembrement CFolio,1,8 0\n"
                                  "EXPLOITANTS EXPLOITANTS remembrement Eindex,3,0 0\n"
                                  "PAPP PAPP_2006 remembrement Aindex,3,0 0\n"
                                  "PNOUV PNOUV remembrement Nindex,3,0 0\n");
    // Without the symbol: the template goes back to PAPP; a second run
    // changes nothing.
    const std::string deux = tavik::test::rootPath() + "/srem2.dxf", trois = tavik::test::rootPath() + "/srem3.dxf";
    out = console(b, "SREM\n", "Z:" + un, {"-o", deux});
    EXPECT_EQ(out.find("Impossible"), std::string::npos) << out;
    const std::string attendu = "COMPTES COMPTES remembrement CFolio,1,8 0\n"
                                "EXPLOITANTS EXPLOITANTS remembrement Eindex,3,0 0\n"
                                "PAPP PAPP remembrement Aindex,3,0 0\n"
                                "PNOUV PNOUV remembrement Nindex,3,0 0\n";
    EXPECT_EQ(modeles("Z:" + deux), attendu);
    out = console(b, "SREM\n", "Z:" + deux, {"-o", trois});
    EXPECT_EQ(modeles("Z:" + trois), attendu);
    EXPECT_EQ(out.find("Impossible"), std::string::npos) << out;
}

TEST(Remembrement, ATemplateThatLinksUseIsKeptWithTheMessage)
{
    const Base b;
    // A drawing of ezdxf whose PAPP template, on PAPP_2006, links a block.
    const std::string dxf =
        dessin({bloc("1PARCA", 5, 5, {{"PAR", "1ZA&1"}}),
                {"{\"lien\": \"PAPP\", \"table\": \"PAPP_2006\", \"cles\": [[\"Aindex\", 3, 0]], \"sur\": 0, "
                 "\"valeurs\": [\"12\"]}"}});
    const std::string sortie = tavik::test::rootPath() + "/srem_lie.dxf";
    const std::string out = console(b, "SREM\n", dxf, {"-o", sortie});
    EXPECT_NE(out.find("Impossible de créer un lien 'PAPP' sur la Table 'PAPP'\t\t\t\t\t\t\t\t\t \r\nLien Déja attaché "
                       "à la table 'PAPP_2006'"),
              std::string::npos)
        << out;
    // PAPP keeps its old table and its one link, shown by the final 1. The other three are made
    // all the same, so one refused template does not stop the command.
    EXPECT_EQ(modeles("Z:" + sortie), "COMPTES COMPTES remembrement CFolio,1,8 0\n"
                                      "EXPLOITANTS EXPLOITANTS remembrement Eindex,3,0 0\n"
                                      "PAPP PAPP_2006 remembrement Aindex,3,0 1\n"
                                      "PNOUV PNOUV remembrement Nindex,3,0 0\n");
}
