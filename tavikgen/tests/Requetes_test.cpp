// The office query and text utilities: the conditions built from typed text
// (each also run against a hand-written query of the sqlite3 shell), the
// commune names and their cache, the projection ranges, and the web text
// helpers against Python's html and urllib.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Requetes.h"
#include "tavikgen/office/TexteWeb.h"
#include "testsupport/child.h"
#include "widgal/db/Database.h"

namespace {

constexpr const char* kFiltre = "C:\\GES\\filtre.mdb";

std::string executer(const std::vector<std::string>& argv)
{
    int rc = -1;
    std::string out = tavik::test::runProgram(argv, &rc);
    EXPECT_EQ(rc, 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string shell(const char* base, const std::string& sql)
{
    return executer({"/usr/bin/sqlite3", sys::hostPath(base), sys::toUtf8(sql)});
}

std::string hex(const std::string& s)
{
    static const char k[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) h += {k[c >> 4], k[c & 15]};
    return h;
}

// Rows of the fixture: names with accents, quotes and separators, numbers, dates.
_ConnectionPtr fixture()
{
    sys::createDirectories("C:\\GES");
    sys::replaceFile(kFiltre, "");
    auto c = std::make_shared<db::Connection>();
    c->setCursorLocation(db::adUseClient);
    c->open(std::string("Data Source=") + kFiltre);
    c->execute("CREATE TABLE T (ID LONG, NOM TEXT(50), N DOUBLE, D DATETIME)");
    const char* noms[] = {"Prés",     "Pres",       "près",        "Presse",     "d\"Arc",  "l'Ouest", "Saint-Jean",
                          "Saint Jean", "Saint_Jean", "030-12",    "0301",       "A030",    "Cote",    "Côte",
                          "Forêt",    "Foret",      "100% bois",   "Réné"};
    const double dates[] = {45306, 45356, 45291, 45657, 45307};  // 15/01/2024, 05/03/2024, 01/01/2024, 31/12/2024, 16/01/2024
    for (int i = 0; i < static_cast<int>(std::size(noms)); ++i)
        c->execute("INSERT INTO T (ID, NOM, N, D) VALUES (?, ?, ?, ?)", nullptr, db::adCmdText,
                   {db::Value(i + 1), db::Value(std::string(noms[i])), db::Value(i % 3 == 0 ? 12.0 : -3.5 * i),
                    db::Value(dates[i % 5])});
    return c;
}

std::string ids(db::Connection& c, const std::string& condition)
{
    db::Recordset rs = c.execute("SELECT ID FROM T WHERE 1=1" + condition + " ORDER BY ID");
    std::string out;
    for (; !rs.eof(); rs.moveNext()) {
        long id = 0;
        db::toInt32(rs.field(0).value(), id);
        out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    return out;
}

}  // namespace

TEST(GetSqlFiltre, BuildsOneConditionFromTypedText)
{
    struct Cas {
        const char* texte;
        const char* champ;
        int genre, drapeaux;
        const char* attendu;
    };
    const Cas cas[] = {
        {"030", "REF_ARC", 1, 2, " AND REF_ARC LIKE \"030%\""},
        {"030*", "REF_ARC", 1, 0, " AND REF_ARC LIKE \"030%\""},
        {"030", "REF_ARC", 1, 1, " AND REF_ARC LIKE \"%030\""},
        {"030", "REF_ARC", 1, 3, " AND REF_ARC LIKE \"%030%\""},
        {"12", "SEC_ACT", 0, 0, " AND SEC_ACT=12"},
        {"12", "SEC_ACT", 0, 4, "  OR SEC_ACT LIKE 12"},
        {"-3.5", "N", 0, 0, " AND N=-3.5"},
        {"12b", "SEC_ACT", 0, 0, ""},
        {"1e5", "N", 0, 0, ""},
        {".", "N", 0, 0, ""},
        {"1; DROP TABLE T", "N", 0, 0, ""},
        {"", "NOM", 1, 3, ""},
        {nullptr, "NOM", 1, 3, ""},
        {"d\"Arc", "NOM", 1, 0, " AND NOM=\"d\"\"Arc\""},
        {"l'Ouest", "NOM", 1, 0, " AND NOM=\"l'Ouest\""},
        {"é", "NOM", 1, 0, " AND NOM=\"é\""},  // '=' compares as typed
        {"prés", "NOM", 1, 2, " AND NOM LIKE \"pr[eEéèêë]s%\""},
        {"Saint_Jean", "NOM", 1, 2, " AND NOM LIKE \"Saint[- _:,]Jean%\""},
        {"côte forêt", "NOM", 1, 3, " AND NOM LIKE \"%c[oôö]te for[eEéèêë]t%\""},
        {"5/3/2024", "D", 2, 0, " AND D=#03/05/2024#"},
        {"15/01/2024", "D", 3, 0, " AND D=#01/15/2024#"},
        {"2024", "D", 3, 0, " AND D=#12/31/2024#"},
        {"2024", "D", 2, 0, " AND D=#01/01/2024#"},
        {"xx", "D", 2, 0, ""},
        {"*", "D", 1, 0, " AND D LIKE \"%\""},
    };
    for (const Cas& c : cas) EXPECT_STREQ(GetSqlFiltre(c.texte, c.champ, c.genre, c.drapeaux), c.attendu) << c.texte;
}

TEST(GetSqlFiltre, SelectsTheRowsOfAHandWrittenQuery)
{
    _ConnectionPtr c = fixture();
    struct Cas {
        const char* texte;
        const char* champ;
        int genre, drapeaux;
        const char* shell;  // the same selection written for the sqlite3 shell
    };
    const Cas cas[] = {
        {"pré", "NOM", 1, 2, "NOM LIKE 'pre%' OR NOM LIKE 'pré%' OR NOM LIKE 'prè%' OR NOM LIKE 'prê%' OR NOM LIKE 'prë%'"},
        {"pre", "NOM", 1, 2, "NOM LIKE 'pre%'"},
        {"Saint_Jean", "NOM", 1, 2, "NOM LIKE 'Saint-Jean%' OR NOM LIKE 'Saint Jean%' OR NOM LIKE 'Saint_Jean%'"},
        {"*ôte", "NOM", 1, 0, "NOM LIKE '%ote' OR NOM LIKE '%ôte' OR NOM LIKE '%öte'"},
        {"d\"Arc", "NOM", 1, 0, "NOM = 'd\"Arc' COLLATE NOCASE"},
        {"l'Ouest", "NOM", 1, 3, "NOM LIKE '%l''Ouest%'"},
        {"030", "NOM", 1, 2, "NOM LIKE '030%'"},
        {"100%", "NOM", 1, 0, "NOM LIKE '100%'"},
        {"12", "N", 0, 0, "N = 12"},
        {"-3.5", "N", 0, 0, "N = -3.5"},
        {"5/3/2024", "D", 2, 0, "D = julianday('2024-03-05') - julianday('1899-12-30')"},
        {"15/01/2024", "D", 2, 0, "D = julianday('2024-01-15') - julianday('1899-12-30')"},
        {"2024", "D", 3, 0, "D = julianday('2024-12-31') - julianday('1899-12-30')"},
    };
    for (const Cas& k : cas) {
        const std::string condition = GetSqlFiltre(k.texte, k.champ, k.genre, k.drapeaux);
        ASSERT_FALSE(condition.empty()) << k.texte;
        const std::string attendu = shell(kFiltre, std::string("SELECT group_concat(ID, ',') FROM (SELECT ID FROM T WHERE ") +
                                                       k.shell + " ORDER BY ID);");
        EXPECT_FALSE(attendu.empty()) << k.texte;
        EXPECT_EQ(ids(*c, condition), sys::fromUtf8(attendu)) << k.texte << " : " << condition;
    }
}

TEST(NomCommune, ReadsBothNamesAndKeepsTheLastOne)
{
    CString commune = "x", departement = "y";
    EXPECT_EQ(NomCommune("", &commune, &departement), 1);  // the cache starts empty
    EXPECT_EQ(commune, "");
    EXPECT_EQ(departement, "");
    sys::createDirectories("C:\\GES");
    ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/GESULME/datas.mdb"),
                              "C:\\GES\\datas.mdb", false));
    EXPECT_EQ(NomCommune("45234", &commune, &departement), 0);  // office database closed
    pvg->EnLigne = 1;
    std::strcpy(pvg->BaseGestion, "C:\\GES\\datas.mdb");
    ASSERT_EQ(g_InitGesUlme(), 1);
    EXPECT_EQ(NomCommune("452", &commune, nullptr), 0);
    EXPECT_EQ(NomCommune("45'34", &commune, nullptr), 0);
    EXPECT_EQ(NomCommune("4523400BK", &commune, &departement), 1);
    EXPECT_EQ(commune, "Orléans");
    EXPECT_EQ(departement, "Loiret");
    shell("C:\\GES\\datas.mdb", "UPDATE GCommunes SET VAL_ALP = 'Autre' WHERE TCOM_INSEE = '45234' COLLATE BINARY;");
    EXPECT_EQ(NomCommune("4523400BK", &commune, nullptr), 1);  // the same code: read from the cache
    EXPECT_EQ(commune, "Orléans");
    EXPECT_EQ(NomCommune("41018", &commune, &departement), 1);
    EXPECT_EQ(commune, "Blois");
    EXPECT_EQ(departement, "Loir-et-Cher");
    EXPECT_EQ(NomCommune("45234", &commune, nullptr), 1);
    EXPECT_EQ(commune, "Autre");
    EXPECT_EQ(NomCommune("2A004", &commune, nullptr), 0);  // not a department number
    EXPECT_EQ(commune, "Autre");
    g_CloseGesUlme();
}

TEST(GetNoProjection, ClassifiesByRange)
{
    struct Cas {
        int x, y, attendu;
    } const cas[] = {{0, 0, 0},           {700000, 6600000, 6}, {600000, 2200000, 5}, {2000000, 6600000, 99},
                     {0, 6000001, 6},     {1, 6000000, 99},     {1, 6999999, 6},      {1, 7000000, 99},
                     {1, 1500001, 5},     {1, 2999999, 5},      {1, 3000000, 99},     {999999, 1500000, 99},
                     {1000000, 0, 99},    {-5, 2000000, 5}};
    for (const Cas& c : cas) EXPECT_EQ(GetNoProjection(c.x, c.y), c.attendu) << c.x << " " << c.y;
}

TEST(DecodeEntitesXml, RepairsAndDecodesAsPythonsUnescape)
{
    std::string t = "Ã©t&#xE9;";
    EXPECT_EQ(DecodeEntitesXml(t), 3);
    EXPECT_EQ(t, "été");
    t = "&#xC3;&#xA9;lan Ã  Â°";
    DecodeEntitesXml(t);
    EXPECT_EQ(t, "élan à  °");
    t = "&#x4;&#xZZ;&#x4";  // too short or not hexadecimal: kept
    DecodeEntitesXml(t);
    EXPECT_EQ(t, "&#x4;&#xZZ;&#x4");

    // Hexadecimal references of one byte, as html.unescape reads them (the
    // bytes 80-9F as the Windows-1252 letters).
    const std::vector<std::string> textes = {"caf&#xe9;", "&#x80; &#x9c;uvre", "&#x3C;b&#x3E;&#x26;&#x27;&#x22;",
                                             "a&#x41;&#x42;c&#xff;", "&#x2A;&#x20;&#x7E;&#xA0;x", "rien"};
    std::string arguments;
    for (const std::string& s : textes) arguments += hex(s) + " ";
    const std::string python = executer(
        {"/usr/bin/python3", "-c",
         "import html,sys\n"
         "for a in sys.argv[1:]: print(html.unescape(bytes.fromhex(a).decode('cp1252')).encode('cp1252').hex())",
         hex(textes[0]), hex(textes[1]), hex(textes[2]), hex(textes[3]), hex(textes[4]), hex(textes[5])});
    std::string nous;
    for (std::string s : textes) {
        DecodeEntitesXml(s);
        nous += (nous.empty() ? "" : "\n") + hex(s);
    }
    EXPECT_EQ(nous, python);
}

TEST(AjouteParam, ValuesComeBackWholeThroughParseQs)
{
    std::string requete = "q=1";
    AjouteParam(requete, "vide", "");
    AjouteParam(requete, "nul", nullptr);
    EXPECT_EQ(requete, "q=1");
    const std::vector<std::string> valeurs = {"a&b=c#d", "x y+z", "Prés 100%", "~-._/?", "\x01\xff"};
    for (std::size_t i = 0; i < valeurs.size(); ++i) AjouteParam(requete, ("v" + std::to_string(i)).c_str(), valeurs[i].c_str());
    EXPECT_EQ(requete.find_first_of(" #+"), std::string::npos);
    const std::string python = executer(
        {"/usr/bin/python3", "-c",
         "import sys, urllib.parse\n"
         "d = urllib.parse.parse_qs(sys.argv[1], keep_blank_values=True, encoding='latin-1')\n"
         "print(len(d))\n"
         "for i in range(5): print(d['v%d' % i][0].encode('latin-1').hex())",
         requete});
    std::string attendu = "6";
    for (const std::string& v : valeurs) attendu += "\n" + hex(v);
    EXPECT_EQ(python, attendu);
}

TEST(GetXmlValue, CutsElementsOutOfAPage)
{
    const std::string page = "<TR><tdx>non</tdx><td class=\"a\">  oui  </td><TD>deux</TD ></tr><td>sans fin";
    const char* p = page.c_str();
    std::string out;
    EXPECT_EQ(GetXmlValue(out, p, "td", 1), 7);  // tdx skipped, length before trimming
    EXPECT_EQ(out, "oui");
    EXPECT_EQ(GetXmlValue(out, p, "TD", 0), 14);
    EXPECT_EQ(out, "<TD>deux</TD >");
    EXPECT_EQ(GetXmlValue(out, p, "td", 1), -1);  // never closed
    EXPECT_EQ(out, "");
    EXPECT_EQ(*p, '\0');
    p = page.c_str();
    EXPECT_EQ(GetXmlValue(out, p, "tr", 0), static_cast<int>(page.find("</tr>") + 5));
    EXPECT_EQ(GetXmlValue(out, p, "absent", 1), -1);
}
