// The map dialogs' texts (drawing calls, buffer, command reading) and the
// office <-> web-map conversions against PROJ's cs2cs.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/tests/DossierDeTest.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/html/CMyDHtmlDialog.h"
#include "tavikgen/html/CarteTexte.h"
#include "testsupport/child.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A shift that shows which points were converted.
int decale(double* p)
{
    // The two shifts differ, so swapped axes would show as well as a missing conversion.
    p[0] += 1000;
    p[1] += 2000;
    return 1;
}

}  // namespace

// SetTitre writes the head of a drawing call and leaves its parenthesis open for the arguments
// that follow. An empty or null tip repeats the title, a size below 2 becomes 2 (0, 1 and -5 all
// do), and quotes and backslashes are replaced by character codes.
TEST(CarteTexte, TitleHeads)
{
    const struct {
        const char *titre, *tip;
        long taille;
        const char* attendu;
    } cas[] = {
        {"A", "", 0, "F('A','A',2,'black'"},
        {"A", nullptr, 1, "F('A','A',2,'black'"},
        {"A", "B", 7, "F('A','B',7,'black'"},
        {"l'a\"b\\c", "t'", -5, "F('l&#39;a&quot;b&#47;c','t&#39;',2,'black'"},
        {nullptr, nullptr, 3, "F('','',3,'black'"},
    };
    for (const auto& c : cas) {
        CString s;
        EXPECT_EQ(CMyDHtmlDialog::SetTitre(s, "F", c.titre, c.tip, c.taille), 1);
        EXPECT_EQ(s, c.attendu);
    }
}

// A record is a head of comma-separated fields, ';', then points separated by '!'. The points
// after the first are offsets from the first one, not from the one before: 100,200!10,0!10,10
// gives 110,200 and 110,210. The ring is closed by repeating the first point, and fewer than three
// points draw nothing.
TEST(CarteTexte, ObjectRecords)
{
    const struct {
        const char *objets, *suffixe;
        const char* attendu;
    } cas[] = {
        // Two points: nothing.
        {"1,SG_TOPO,0,T;0,0!5,0;}", nullptr, ""},
        // A closed ring of three points from offsets.
        {"1,SG_AURBA,0,T;100,200!10,0!10,10;}", nullptr,
         "DrawObj('T}','T}',2,'black','#ff8080','1100.0,2200.0 1110.0,2200.0 1110.0,2210.0 1100.0,2200.0');"},
        // No title field: the suffix alone.
        {"1,SG_TOPO,0;0,0!5,0!5,5;}", "S", "DrawObj('S','S',2,'black','#ff0000','1000.0,2000.0 1005.0,2000.0 1005.0,2005.0 1000.0,2000.0');"},
        {"1,SG_TOPO,0;0,0!5,0!5,5;}", nullptr,
         "DrawObj('','',2,'black','#ff0000','1000.0,2000.0 1005.0,2000.0 1005.0,2005.0 1000.0,2000.0');"},
        // Kinds and colours; a title with a suffix; two records.
        {"2,SG_ARURAL,9,X;0,0!1,0!1,1;}3,AUTRE,0,Y;0,0!1,0!0,1;}", "-s",
         "DrawObj('X}-s','X}-s',2,'black','#80ff80','1000.0,2000.0 1001.0,2000.0 1001.0,2001.0 1000.0,2000.0');"
         "DrawObj('Y}-s','Y}-s',2,'black','#8080ff','1000.0,2000.0 1001.0,2000.0 1000.0,2001.0 1000.0,2000.0');"},
        // A record of one character ends the walk.
        {"x}1,SG_AUTRE,0,Z;0,0!1,0!1,1;}", nullptr, ""},
        // No ';': no points.
        {"1,SG_TOPO,0,T}", nullptr, ""},
    };
    for (const auto& c : cas) {
        std::string out;
        carte::dessinObjets(out, c.objets, c.suffixe, nullptr, &decale);
        EXPECT_EQ(out, c.attendu) << c.objets;
    }
    // The table cannot show this colour, as its SG_AUTRE record stands behind the one that ends
    // the walk. "AUTRE" without the prefix gave #8080ff there.
    EXPECT_STREQ(carte::couleurSorte("SG_AUTRE"), "#0000ff");
}

TEST(CarteTexte, BufferEscapes)
{
    // The line break and the '$' each become one space and the double quote an entity. The
    // backslash before the quote is dropped, the one before 'f' stays.
    EXPECT_EQ(carte::scriptTampon("a\"b\r\nc$d\\'e\\f"), "a&quot;b c d'e\\f");
}

TEST(CarteTexte, CommandsAndArguments)
{
    std::string c, a;
    // A command needs a name and an '='. The text is cut at the first '=', so a later one stays in
    // the argument.
    EXPECT_FALSE(carte::litCommande("PROGRESS", c, a));
    EXPECT_FALSE(carte::litCommande("=12", c, a));
    ASSERT_TRUE(carte::litCommande("ZOOMC=1,2=3", c, a));
    EXPECT_EQ(c, "ZOOMC");
    EXPECT_EQ(a, "1,2=3");
    const struct {
        const char* t;
        int n, a, b;
    } entiers[] = {{"6,1", 2, 6, 1}, {" 42", 1, 42, 2}, {"x", 0, 7, 2}, {"6,x", 1, 6, 2}, {"-3,+4", 2, -3, 4},
                   {"99999999999,1", 2, 2147483647, 1}};
    for (const auto& e : entiers) {
        // The start values show what was not read: "x" leaves 7 and 2, "6,x" changes the first
        // alone. A number too large for an int stops at 2147483647.
        int x = 7, y = 2;
        EXPECT_EQ(carte::litDeuxEntiers(e.t, x, y), e.n) << e.t;
        EXPECT_EQ(x, e.a) << e.t;
        EXPECT_EQ(y, e.b) << e.t;
    }
    double x = 0, y = 0;
    EXPECT_EQ(carte::litDeuxReels("1.5,-2e3", x, y), 2);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2000);
    EXPECT_EQ(carte::litEntier("100%"), 100);
    // The tag is removed only at the very start of the text, and the script then runs to its
    // closing tag or, without one, to the end. One blank in front leaves the text unchanged.
    EXPECT_EQ(carte::sansBalise("<script>a();</script>b"), "a();");
    EXPECT_EQ(carte::sansBalise("<script>a();"), "a();");
    EXPECT_EQ(carte::sansBalise(" <script>a"), " <script>a");
}

// The page must be https and its host must equal the server's host, in any letter case and with
// port 443 allowed. The server's own scheme does not count. The portal's name at the start of a
// longer host, in the query or before an '@' is no match, and an empty server matches nothing.
TEST(CarteTexte, OnlyHttpsPagesOfThePortalHostTakeTheLogin)
{
    const struct {
        const char *adresse, *serveur;
        bool oui;
    } cas[] = {
        {"https://pro.geofoncier.fr/index.php?", "https://pro.geofoncier.fr", true},
        {"HTTPS://PRO.GeoFoncier.fr:443/a", "https://pro.geofoncier.fr", true},
        {"https://pro.geofoncier.fr", "http://pro.geofoncier.fr/", true},
        {"http://pro.geofoncier.fr/index.php", "https://pro.geofoncier.fr", false},
        {"https://pro.geofoncier.fr.autre.com/", "https://pro.geofoncier.fr", false},
        {"https://autre.com/?pro.geofoncier.fr", "https://pro.geofoncier.fr", false},
        {"https://pro.geofoncier.fr@autre.com/", "https://pro.geofoncier.fr", false},
        {"file:///C/GEO/accueil.htm", "file:///C/GEO", false},
        {"https://pro.geofoncier.fr/", "", false},
        {"", "https://pro.geofoncier.fr", false},
    };
    for (const auto& c : cas) EXPECT_EQ(carte::pageDuPortail(c.adresse, c.serveur), c.oui) << c.adresse;
}

TEST(CarteTexte, PolygonTexts)
{
    std::string t = "POLYGON((1 2, 3.9 -4.9; 5 6 7))";
    EXPECT_EQ(carte::polyVersXY(t, &decale), 3);
    // Points are cut to whole numbers after the conversion: -4.9 becomes 1995.1 and then 1995,
    // where cutting first would give 1996. Commas and semicolons both separate points, and a third
    // number is ignored.
    EXPECT_EQ(t, "1001,2002;1003,1995;1005,2006;");
    t = "rien ici";
    EXPECT_EQ(carte::polyVersXY(t, &decale), 0);
    // Without a polygon the text is emptied, not left as it was.
    EXPECT_EQ(t, "");
}

namespace {

class Carte : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        // The definitions file must be in place before InitProjections, whose result the next
        // lines check.
        ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
              tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"));
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        ASSERT_NE(CtesProj::g_pProjDefGesulme, nullptr);
        vfVar.VersionGeoportail = 2.0;
    }
    // The version is global state and one test sets it to 1.0, so it is put back for whatever runs
    // next.
    void TearDown() override { vfVar.VersionGeoportail = 2.0; }

    // cs2cs on "x y" lines; the numbers of each line.
    static std::vector<std::vector<double>> cs2cs(const std::vector<std::string>& args,
                                                  const std::vector<std::pair<double, double>>& pts)
    {
        std::string entree;
        for (const auto& [x, y] : pts) {
            entree += fundal::formatC("%.6f %.6f\n", x, y);
        }
        const std::string fichier = tavik::test::rootPath() + "/cs2cs_carte.txt";
        tavik::test::writeHostFile(fichier, entree);
        std::vector<std::string> argv = {"/usr/bin/cs2cs", "-f", "%.12f"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(fichier);
        int code = -1;
        const std::string sortie = tavik::test::runProgram(argv, &code);
        EXPECT_EQ(code, 0) << sortie;
        // Starts with one empty row; each line feed opens another, so row i matches point i.
        std::vector<std::vector<double>> r(1);
        const char* p = sortie.data();
        const char* fin = p + sortie.size();
        while (p < fin) {
            if (*p == '\n') {
                r.emplace_back();
                ++p;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(*p))) {
                ++p;
                continue;
            }
            double v;
            // from_chars reads a '.' as the decimal mark whatever the locale is.
            const auto res = std::from_chars(p, fin, v);
            if (res.ec != std::errc()) {
                // A character that begins no number is stepped over, which also guarantees that
                // the loop advances.
                ++p;
                continue;
            }
            r.back().push_back(v);
            p = res.ptr;
        }
        while (!r.empty() && r.back().empty()) r.pop_back();
        return r;
    }
    const std::vector<std::pair<double, double>> l93 = {
        {652469.02, 6862035.26}, {355577.80, 6689723.10}, {1045000.5, 6280000.25}, {700000.5, 6600000.5},
        {1200000.75, 6100000.5}, {160000.5, 6850000.25}};
};

}  // namespace

TEST_F(Carte, WebMapPlaneAgainstCs2cs)
{
    const auto ref = cs2cs({"EPSG:2154", "EPSG:3857"}, l93);
    // The loop indexes ref by the same i, so a short output from cs2cs must stop the test here.
    ASSERT_EQ(ref.size(), l93.size());
    for (std::size_t i = 0; i < l93.size(); ++i) {
        double p[3] = {l93[i].first, l93[i].second, 0};
        EXPECT_NE(XYToCarte(p), 0);
        EXPECT_NEAR(p[0], ref[i][0], 0.01) << i;
        EXPECT_NEAR(p[1], ref[i][1], 0.01) << i;
        // And back from PROJ's own web-map point.
        double q[3] = {ref[i][0], ref[i][1], 0};
        // The way back starts from PROJ's point and not from p, so an error in XYToCarte cannot be
        // cancelled by the same error in CarteToXY.
        EXPECT_NE(CarteToXY(q), 0);
        EXPECT_NEAR(q[0], l93[i].first, 0.01) << i;
        EXPECT_NEAR(q[1], l93[i].second, 0.01) << i;
    }
    // A polygon text of web-map coordinates comes back as whole office metres.
    CString t = "POLYGON((";
    for (const auto& r : ref) {
        t += fundal::formatC("%.4f %.4f,", r[0], r[1]);
    }
    // The last point leaves a comma before the brackets; it must not count as a further point,
    // which the count below checks.
    t += "))";
    ASSERT_EQ(PolyCarteToXY(t), static_cast<int>(l93.size()));
    std::string attendu;
    // No point lies within 1 cm of a whole metre: truncation is exact.
    for (const auto& [x, y] : l93)
        attendu += std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ";";
    EXPECT_EQ(t, attendu);
}

TEST_F(Carte, PlainScalingAtVersionOne)
{
    vfVar.VersionGeoportail = 1.0;
    // This reference is longitude and latitude in degrees, not web-map metres.
    const auto ref = cs2cs({"EPSG:2154", "+to", "+proj=longlat", "+ellps=GRS80", "+no_defs"}, l93);
    ASSERT_EQ(ref.size(), l93.size());
    for (std::size_t i = 0; i < l93.size(); ++i) {
        double p[3] = {l93[i].first, l93[i].second, 0};
        EXPECT_EQ(XYToCarte(p), 1);
        // At version 1.0 the map plane is the angle in radians times a constant, EchelleHTC for
        // the longitude and RayonHTC for the latitude.
        EXPECT_NEAR(p[0], ref[i][0] * kPi / 180 * vfVar.EchelleHTC, 0.01) << i;
        EXPECT_NEAR(p[1], ref[i][1] * kPi / 180 * vfVar.RayonHTC, 0.01) << i;
        // Converts the same p back. The tolerance is tighter than above because the round trip
        // does not involve the figures of cs2cs.
        EXPECT_EQ(CarteToXY(p), 1);
        EXPECT_NEAR(p[0], l93[i].first, 1e-4);
        EXPECT_NEAR(p[1], l93[i].second, 1e-4);
    }
}

TEST_F(Carte, NullPointsAndMissingProjection)
{
    EXPECT_EQ(XYToCarte(nullptr), 0);
    EXPECT_EQ(CarteToXY(nullptr), 0);
    CtesProj* avant = CtesProj::g_pProjDefGesulme;
    // The pointer and the projection's name are both replaced, after being kept for the end of the
    // test.
    CtesProj::g_pProjDefGesulme = nullptr;
    char nom[60];
    std::snprintf(nom, sizeof nom, "%s", CtesProj::g_PROJDefGesulme);
    std::snprintf(CtesProj::g_PROJDefGesulme, sizeof CtesProj::g_PROJDefGesulme, "_Non");
    double p[3] = {700000, 6600000, 0};
    EXPECT_EQ(XYToCarte(p), 0);
    // A failed conversion must leave the point as it was.
    EXPECT_EQ(p[0], 700000);
    // Both are shared by the whole process. The checks before this line are EXPECTs, so a failure
    // there still reaches the restoring.
    std::snprintf(CtesProj::g_PROJDefGesulme, sizeof CtesProj::g_PROJDefGesulme, "%s", nom);
    CtesProj::g_pProjDefGesulme = avant;
}
