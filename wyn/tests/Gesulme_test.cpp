// The office link in the console host: affairs of the sample office
// database drawn by SGEOMAKE into a chantier in CC47 (read back with
// python3-ezdxf, places against PROJ's cs2cs), the selection described for
// the office, the outlines drawn from their text, the link requests and a
// map image taken from the web pages' address cache.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/web/Cache.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Gesulme.h"

namespace {

// The database is addressed by this drive path within the host; an outside program such as sqlite3
// gets it through sys::hostPath.
constexpr const char* kBase = "C:\\GES\\datas.mdb";
constexpr const char* kCht = "C:\\AFF\\AF.CHT";

// Runs one command script through the console host with the test plug-in loaded and returns its
// whole standard output followed by its whole error output, so the position of a text tells
// nothing about order between the two streams. With sortie empty no -o option is passed; tests
// that inspect the drawing give a DXF path and read that file afterwards.
std::string console(const std::string& script, const std::string& sortie = {})
{
    // Each run overwrites the same script file, so two runs must not overlap.
    const std::string path = tavik::test::rootPath() + "/gesulme.scr";
    tavik::test::writeHostFile(path, script);
    std::istringstream in;
    std::ostringstream out, err;
    std::vector<std::string> args = {"-s", path, "-k", "-l", WYN_TESTPLUGIN};
    if (!sortie.empty()) {
        args.push_back("-o");
        args.push_back(sortie);
    }
    cad::runConsole(args, in, out, err);
    // The tests parse numbers with sscanf afterwards; in a locale with a decimal comma, %lf would
    // stop at the point and read 618350.1234 as 618350.
    std::setlocale(LC_NUMERIC, "C");  // the host leaves its own
    return out.str() + err.str();
}

// cs2cs on "x y" lines: the converted pairs.
std::vector<std::pair<double, double>> cs2cs(const char* de, const char* vers,
                                             const std::vector<std::pair<double, double>>& pts)
{
    std::string entree;
    for (const auto& [x, y] : pts) entree += fundal::formatC("%.6f %.6f\n", x, y);
    const std::string fichier = tavik::test::rootPath() + "/cs2cs.txt";
    tavik::test::writeHostFile(fichier, entree);
    int code = -1;
    // Both arguments are EPSG codes, source first. The output has three numbers a line although
    // two went in, so the loop below also reads a z and drops it; without that read the z would be
    // taken for the next x.
    const std::string sortie = tavik::test::runProgram({"/usr/bin/cs2cs", "-f", "%.6f", de, vers, fichier}, &code);
    // EXPECT is used because ASSERT needs a function returning void. A failure therefore does not
    // stop the caller, and tests check the size of the result before they index it.
    EXPECT_EQ(code, 0) << sortie;
    std::vector<std::pair<double, double>> r;
    std::istringstream s(sortie);
    // The stream is tied to the classic locale, so a decimal point is read whatever the global C++
    // locale is.
    s.imbue(std::locale::classic());
    double x = 0, y = 0, z = 0;
    while (s >> x >> y >> z) r.emplace_back(x, y);
    EXPECT_EQ(r.size(), pts.size()) << sortie;
    return r;
}

// The entities of a DXF file as ezdxf reads them, one line each.
std::string ezdxf(const std::string& dxf)
{
    const std::string script = tavik::test::rootPath() + "/lit.py";
    // The printed field order is a contract with the sscanf formats and searches in the tests. An
    // INSERT line gives block, layer, colour, position, scales, link and last the TEXTE
    // attributes, which may contain spaces and so must stay at the end. The link is the first
    // GESULME xdata value, or "-" where there is none; an empty link prints as nothing, which
    // leaves two spaces in a row.
    tavik::test::writeHostFile(script, R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for l in doc.layers:
    if l.dxf.name.startswith("$GESULME") or l.dxf.name.startswith("GEOP"):
        print("LAYER", l.dxf.name, l.dxf.color)
for e in doc.modelspace():
    x = e.get_xdata("GESULME") if e.has_xdata("GESULME") else []
    lien = x[0][1] if x else "-"
    if e.dxftype() == "INSERT":
        t = [a.dxf.text for a in e.attribs if a.dxf.tag.upper() == "TEXTE"]
        print("INSERT", e.dxf.name, e.dxf.layer, e.dxf.color, "%.4f %.4f %.4f %.4f" % (e.dxf.insert.x, e.dxf.insert.y, e.dxf.xscale, e.dxf.yscale), lien, "|".join(t))
    elif e.dxftype() == "TAVIKPOLY":
        # The plug-in's polyline: its common groups, then its own subclass
        # (flags 70, vertex count 91, one 10 a vertex, 42 a bulge).
        commun = {t.code: t.value for s in e.xtags.subclasses if s[0].value == "AcDbEntity" for t in s}
        propre = [t for s in e.xtags.subclasses if s[0].value == "tavik_poly" for t in s]
        pts = [t.value for t in propre if t.code == 10]
        flags = [t.value for t in propre if t.code == 70]
        n = [t.value for t in propre if t.code == 91]
        bulges = [t.value for t in propre if t.code == 42 and t.value != 0]
        print("TAVIKPOLY", commun.get(8, "0"), commun.get(62, 256), commun.get(6, "BYLAYER"), flags[0] & 1, lien,
              " ".join("%.4f,%.4f" % (p[0], p[1]) for p in pts), "n=%d" % n[0], "arcs=%d" % len(bulges))
    elif e.dxftype() == "IMAGE":
        print("IMAGE", e.dxf.layer, "%.4f %.4f" % (e.dxf.insert.x, e.dxf.insert.y), "%.6f %.6f %.6f %.6f" % (e.dxf.u_pixel.x, e.dxf.u_pixel.y, e.dxf.v_pixel.x, e.dxf.v_pixel.y), "%d %d" % (e.dxf.image_size.x, e.dxf.image_size.y))
)");
    int code = -1;
    const std::string r = tavik::test::runProgram({"/usr/bin/python3", script, dxf}, &code);
    EXPECT_EQ(code, 0) << r;
    return r;
}

// Keeps the lines that begin with debut; a line holding it further on is left out. The match is a
// plain prefix, so a mark needs its trailing space where a longer word could start the same way.
std::vector<std::string> lignes(const std::string& texte, const std::string& debut)
{
    std::vector<std::string> r;
    std::istringstream s(texte);
    for (std::string l; std::getline(s, l);)
        if (l.rfind(debut, 0) == 0) r.push_back(l);
    return r;
}

// The length is given explicitly because the data contain zero bytes: built from the pointer
// alone, the string would end at the first of them.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\xf0\xca\xea\x34\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x47\x0c\xc8\x1c\x00\x6f"
    "\xaa\x07\xf9\x80\xdc\x00\x28\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);

// Each test starts from a prepared office database and projection table, but without a chantier:
// the test itself calls chantier() with the projection it needs before it runs the console.
class Gesulme : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\Projections.DEF",
                                     tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                               "/samples/Projections.DEF")));
        // The definitions file has to be in place before this call, and the Gesulme projection
        // checked next must exist for the office's coordinates to be converted.
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        ASSERT_NE(CtesProj::g_pProjDefGesulme, nullptr);
        vfVar.VersionGeoportail = 2.0;
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        // The tests work on a copy, so the UPDATE made by the first test does not touch the sample
        // database in the source tree.
        ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) +
                                                   "/samples/TAVIK_32/GESULME/datas.mdb"),
                                  kBase, false));
        // pvg is shared by the whole process and the console host runs in that process, so these
        // settings reach the commands without being passed to them.
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, kBase);
        ASSERT_TRUE(sys::createDirectories("C:\\AFF\\INSERTS"));
        // These are the two blocks that the first test finds again as INSERT entities, one for the
        // affair and one for each parcel.
        for (const char* b : {"3GCHT.DWG", "2GCENTRO.DWG"})
            ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/wyn/INSERTS/" + b),
                                      std::string("C:\\AFF\\INSERTS\\") + b, false));
    }

    // Writes a small chantier file for affair AF-1234 and makes it the current one. A null
    // projection leaves the PROJECTION line out, and the tests that do so expect coordinates to
    // pass through unchanged. It needs the C:\AFF folder made by SetUp.
    void chantier(const char* projection)
    {
        std::string cht = "$VARCHT;TITRE;Essai\r\n$GESULME;INFOS;AF-1234;GESULME\r\n";
        if (projection) cht += std::string("$GESULME;PROJECTION;") + projection + "\r\n";
        ASSERT_TRUE(sys::replaceFile(kCht, cht));
        // The file has the same path in every test, so the remembered name is emptied first and
        // Set starts without a current chantier.
        chtdef.m_NomCht.clear();
        ASSERT_NE(chtdef.Set(kCht, 0), 0);
    }

    void TearDown() override
    {
        // chtdef and the address cache outlive the fixture. Clearing them keeps the CC47
        // projection or the kept image of one test out of the next, above all out of those that
        // call chantier(nullptr).
        chtdef.m_NomCht.clear();
        chtdef.m_Projection.clear();
        web::cacheClear();
    }
};

TEST_F(Gesulme, AffairsOfTheViewDrawnInTheChantierProjection)
{
    // One outline on AF-1236, linked "G1236".
    int code = -1;
    // Despite its extension the database is opened by sqlite3, and Index is quoted because it is
    // an SQL keyword. In the outline text the first point is absolute and each later one is an
    // offset from that first point, not from the one before: 100,0 gives 617050,6750150 and
    // 100,100 gives 617050,6750250.
    tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(kBase),
                             "UPDATE GCHTMinMax SET OBJECT='P,CONTINUOUS,3,G1236;616950,6750150!100,0!100,100!}' "
                             "WHERE \"Index\"=100002"},
                            &code);
    ASSERT_EQ(code, 0);
    chantier("LZ93-CC47");
    const auto centre = cs2cs("EPSG:2154", "EPSG:3947", {{618000, 6753000}});
    ASSERT_EQ(centre.size(), 1u);
    // The zoom has to come before SGEOMAKE, as the view decides which affairs are drawn. Its
    // centre is in the drawing's CC47, and a height of 10000 covers about 5000 on each side, so
    // northings from roughly 6748000 to 6758000.
    const std::string zoom = fundal::formatC("(command \"_ZOOM\" \"_C\" \"%.3f,%.3f\" 10000)\n", centre[0].first,
                                             centre[0].second);
    const std::string dxf = tavik::test::rootPath() + "/affaires.dxf";
    const std::string out = console(std::string("SG\n") + zoom + "SGEOMAKE\nT\n", dxf);
    SCOPED_TRACE(out);
    const std::string e = ezdxf(dxf);
    SCOPED_TRACE(e);
    // The layers have colour 6 while the inserts checked below carry their own colour 9, so the
    // two cannot be mistaken for each other.
    for (const char* c : {"LAYER $GESULME_B 6", "LAYER $GESULME_C 6", "LAYER $GESULME_OBJ 6"})
        EXPECT_NE(e.find(c), std::string::npos) << c;

    // Parcels of AF-1234 and AF-1235 (the view holds them), not AF-1237.
    const std::vector<std::pair<double, double>> l93 = {{618350, 6754480}, {618390, 6754460}, {619020, 6755110},
                                                       {618200, 6754300}, {616950, 6750150}, {617050, 6750150},
                                                       {617050, 6750250}};
    // The indices matter below: 0 to 2 are the parcel centres, 3 is the affair's box and 4 to 6
    // are the outline's vertices. The references and radii run parallel to the first three.
    const auto cc = cs2cs("EPSG:2154", "EPSG:3947", l93);
    ASSERT_EQ(cc.size(), l93.size());
    const auto centros = lignes(e, "INSERT 2GCENTRO");
    ASSERT_EQ(centros.size(), 3u);
    const double rayons[3] = {20, 18, 12};
    const char* refs[3] = {"AF-1234", "AF-1234", "AF-1235"};
    // Inserts are matched by position, not by their order in the file, so the drawing order may
    // change without breaking the test.
    for (int i = 0; i < 3; ++i) {
        bool trouve = false;
        for (const std::string& l : centros) {
            char calque[40], lien[40];
            int couleur = 0;
            double x = 0, y = 0, sx = 0, sy = 0;
            // Seven fields are stored: layer, colour, x, y, two scales and the link. The width 39
            // leaves room for the terminator in the 40 character buffers, and the attribute texts
            // after the link are not read.
            ASSERT_EQ(std::sscanf(l.c_str(), "INSERT 2GCENTRO %39s %d %lf %lf %lf %lf %39s", calque, &couleur, &x, &y,
                                  &sx, &sy, lien),
                      7)
                << l;
            // Positions are printed with four decimals, so the tolerance of 0.001 is well above
            // the rounding.
            if (std::fabs(x - cc[i].first) > 0.001 || std::fabs(y - cc[i].second) > 0.001) continue;
            trouve = true;
            EXPECT_STREQ(calque, "$GESULME_B");
            EXPECT_EQ(couleur, 9);
            EXPECT_DOUBLE_EQ(sx, rayons[i]);
            EXPECT_DOUBLE_EQ(sy, rayons[i]);
            EXPECT_STREQ(lien, refs[i]);
        }
        EXPECT_TRUE(trouve) << i;
    }
    EXPECT_NE(e.find(sys::toUtf8("45234BK&112 : Lotissement des Prés Orléans")), std::string::npos);

    const auto boites = lignes(e, "INSERT 3GCHT");
    ASSERT_EQ(boites.size(), 1u);
    char calque[40], lien[40];
    int couleur = 0;
    double x = 0, y = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(boites[0].c_str(), "INSERT 3GCHT %39s %d %lf %lf %lf %lf %39s", calque, &couleur, &x, &y,
                          &sx, &sy, lien),
              7);
    EXPECT_STREQ(calque, "$GESULME_C");
    EXPECT_EQ(couleur, 9);
    EXPECT_NEAR(x, cc[3].first, 0.001);
    EXPECT_NEAR(y, cc[3].second, 0.001);
    // The affair's box is scaled by 400 in both directions, where the parcels take their radii as
    // scale.
    EXPECT_DOUBLE_EQ(sx, 400);
    EXPECT_DOUBLE_EQ(sy, 400);
    EXPECT_STREQ(lien, "AF-1234");
    EXPECT_NE(boites[0].find(sys::toUtf8("Lotissement des Prés")), std::string::npos);

    const auto polys = lignes(e, "TAVIKPOLY $GESULME_OBJ");
    ASSERT_EQ(polys.size(), 1u);
    // Colour 3 and the linetype come from the outline text, the 1 after them is the closed flag
    // given by kind P, and the link joins the outline's own key G1236 to the affair's reference
    // with a closing brace.
    EXPECT_NE(polys[0].find("TAVIKPOLY $GESULME_OBJ 3 Continuous 1 G1236}AF-1236 "), std::string::npos) << polys[0];
    EXPECT_NE(polys[0].find(" n=3 arcs=0"), std::string::npos) << polys[0];
    // The vertices follow the link; 8 is the length of the reference with its trailing space, so
    // the stream starts on the first x.
    std::istringstream s(polys[0].substr(polys[0].find("AF-1236 ") + 8));
    for (int i = 4; i < 7; ++i) {
        double px = 0, py = 0;
        char virgule = 0;
        ASSERT_TRUE(s >> px >> virgule >> py);
        EXPECT_NEAR(px, cc[i].first, 0.001);
        EXPECT_NEAR(py, cc[i].second, 0.001);
    }
}

// Numbers "x,y" after a mark in the console output, one pair per line.
std::vector<std::vector<double>> resultats(const std::string& out, const std::string& marque)
{
    std::vector<std::vector<double>> r;
    // The space added to the mark keeps out lines whose first word is only longer than it.
    for (const std::string& l : lignes(out, marque + " ")) {
        std::vector<double> v;
        std::string t = l.substr(marque.size() + 1);
        // Commas become spaces so that one loop reads status and coordinates alike: "POINT 1
        // 618000,6753000" gives 1, 618000 and 6753000. Reading stops at the first thing that is
        // not a number.
        for (char& c : t)
            if (c == ',') c = ' ';
        std::istringstream s(t);
        s.imbue(std::locale::classic());
        for (double x; s >> x;) v.push_back(x);
        r.push_back(v);
    }
    return r;
}

// The office's input slots: points picked in the drawing (chantier in
// CC47) come back in the office's Lambert 93 and given points go to the
// drawing, against cs2cs; the view centred on an office or a web-map
// point and sized.
TEST_F(Gesulme, PointsCirclesCornersAndZoomConverted)
{
    chantier("LZ93-CC47");
    const std::vector<std::pair<double, double>> l93 = {{618000, 6753000}, {618100, 6753200}};
    const auto cc = cs2cs("EPSG:2154", "EPSG:3947", l93);
    // Only the second point is needed in the web-map plane, for the last ZOOMC request.
    const auto web = cs2cs("EPSG:2154", "EPSG:3857", {l93[1]});
    ASSERT_EQ(cc.size(), 2u);
    ASSERT_EQ(web.size(), 1u);
    // Picks are typed with four decimals; that rounding is far below the 0.002 allowed on the way
    // back.
    auto pt = [](const std::pair<double, double>& p) { return fundal::formatC("%.4f,%.4f", p.first, p.second); };
    const std::string base = "\"618000,6753000\"";
    // Two coordinate systems are mixed on purpose: quoted arguments are in the office's Lambert
    // 93, while the lines that answer a prompt are picks in the drawing's CC47. For ZOOMC the word
    // after the point names its system, BUREAU for the office and $GEO for the web-map plane, and
    // the last argument is the size.
    const std::string script =
        "(tstacad \"POINT\")\n" + pt(cc[0]) + "\n" +                   // picked alone
        "(tstacad \"POINT\" " + base + ")\n" + pt(cc[1]) + "\n" +      // from a base
        "(tstacad \"CERCLE\")\n" + pt(cc[0]) + "\n25\n" +              // centre picked
        "(tstacad \"CERCLE\" " + base + ")\n30\n" +                    // centre given
        "(tstacad \"COIN\")\n" + pt(cc[0]) + "\n" + pt(cc[1]) + "\n" + // both corners picked
        "(tstacad \"COIN\" " + base + ")\n" + pt(cc[1]) + "\n" +       // first corner given
        "(tstacad \"ZOOMC\" \"618100,6753200\" \"BUREAU\" \"0\")\n" +
        "(tstacad \"ZOOMC\" \"" + fundal::formatC("%.4f,%.4f", web[0].first, web[0].second) + "\" \"$GEO\" \"500\")\n";
    const std::string out = console(script);
    SCOPED_TRACE(out);
    const auto points = resultats(out, "POINT");
    ASSERT_EQ(points.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The first number is the status, 1 for a point obtained, and the point follows in Lambert
        // 93.
        ASSERT_EQ(points[i].size(), 3u) << i;
        EXPECT_EQ(points[i][0], 1) << i;
        EXPECT_NEAR(points[i][1], l93[i].first, 0.002) << i;
        EXPECT_NEAR(points[i][2], l93[i].second, 0.002) << i;
    }
    const auto cercles = resultats(out, "CERCLE");
    ASSERT_EQ(cercles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The fourth number is the radius, which comes back as typed, without any scale from the
        // projection.
        ASSERT_EQ(cercles[i].size(), 4u) << i;
        EXPECT_EQ(cercles[i][0], 1) << i;
        EXPECT_NEAR(cercles[i][1], l93[0].first, 0.002) << i;
        EXPECT_NEAR(cercles[i][2], l93[0].second, 0.002) << i;
        EXPECT_DOUBLE_EQ(cercles[i][3], i == 0 ? 25 : 30) << i;
    }
    const auto coins = resultats(out, "COIN");
    ASSERT_EQ(coins.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Status and both corners; the first one is the same whether it was picked or passed in.
        ASSERT_EQ(coins[i].size(), 5u) << i;
        EXPECT_EQ(coins[i][0], 1) << i;
        // The first corner (picked: given back in the office's system).
        EXPECT_NEAR(coins[i][1], l93[0].first, 0.002) << i;
        EXPECT_NEAR(coins[i][2], l93[0].second, 0.002) << i;
        EXPECT_NEAR(coins[i][3], l93[1].first, 0.002) << i;
        EXPECT_NEAR(coins[i][4], l93[1].second, 0.002) << i;
    }
    const auto zooms = resultats(out, "ZOOMC");
    ASSERT_EQ(zooms.size(), 2u);
    // ZOOMC prints no status: the numbers are the view's centre in the drawing's system, then its
    // size. The size is checked only for the request that gave 500.
    ASSERT_EQ(zooms[0].size(), 3u);
    ASSERT_EQ(zooms[1].size(), 3u);
    EXPECT_NEAR(zooms[0][0], cc[1].first, 0.001);
    EXPECT_NEAR(zooms[0][1], cc[1].second, 0.001);
    // From the web map's plane: within a centimetre of PROJ's chain.
    EXPECT_NEAR(zooms[1][0], cc[1].first, 0.01);
    EXPECT_NEAR(zooms[1][1], cc[1].second, 0.01);
    EXPECT_NEAR(zooms[1][2], 500, 1e-6);
}

// The map commands make their dialog objects (no window with IEMODE 0):
// SGEOF the surveyors' portal at once, SGEO the geoportal on the next idle
// turn, SGEOZ the geoportal too while no map exists, and only then.
TEST_F(Gesulme, MapCommandsMakeTheirDialogs)
{
    chantier("LZ93-CC47");
    for (const char* section : {"GEOPORTAIL", "GEOFONCIER"})
        ASSERT_GT(sets_ini("GESULME", section, "L", "IEMODE", "0"), 0);
    // Each script with the states it prints ("" where the state is not
    // checked: the geoportal comes on an idle turn after the command).
    struct Cas {
        const char* script;
        std::vector<std::string> etats;
    };
    // The state is asked twice so that the host takes another turn between the two answers; what
    // is made on an idle turn is visible in the second one.
    const std::string c = "(tstacad \"CARTES\")\n";
    // The first number after CARTES stands for the geoportal and the second for the surveyors'
    // portal. An empty script checks that a run begins with neither.
    const Cas cas[] = {
        {"", {"CARTES 0 0"}},
        {"SGEOF\n", {"CARTES 0 1"}},
        {"SGEOF\nSGEO\n", {"", "CARTES 1 1"}},
        // With a map, SGEOZ centres it and makes nothing more.
        {"SGEOF\nSGEOZ\n", {"CARTES 0 1", "CARTES 0 1"}},
        // Without any, it opens the geoportal.
        {"SGEOZ\n", {"", "CARTES 1 0"}},
    };
    // Each case gets its own console run, so the dialogs of one case must not show in the next.
    for (const Cas& k : cas) {
        const std::string script = std::string(k.script) + c + c;
        const std::string out = console(script);
        SCOPED_TRACE(script + out);
        const std::vector<std::string> etats = lignes(out, "CARTES");
        ASSERT_EQ(etats.size(), 2u);
        // The loop stops at the states listed, so a case with a single state leaves the second
        // line unchecked.
        for (size_t i = 0; i < k.etats.size(); ++i)
            if (!k.etats[i].empty()) {
                EXPECT_EQ(etats[i], k.etats[i]) << i;
            }
    }
}

TEST_F(Gesulme, SelectionDescribedForTheOffice)
{
    chantier(nullptr);
    // The application name must be registered before an entity can carry xdata under it. The block
    // definition has to be closed by ENDBLK before it is inserted, and the INSERT with group 66
    // set to 1 must be followed by its ATTRIB and SEQEND. The empty line after _ALL ends the
    // selection.
    const std::string script =
        "(regapp \"GESULME\")\n"
        "(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"0\") (6 . \"CONTINUOUS\") (62 . 3) "
        "(100 . \"AcDbPolyline\") (90 . 3) (70 . 1) (10 10.0 20.0) (10 30.0 20.0) (10 30.0 50.0) "
        "(-3 (\"GESULME\" (1000 . \"12}REF\")))))\n"
        "(entmake '((0 . \"LWPOLYLINE\") (100 . \"AcDbEntity\") (8 . \"0\") (100 . \"AcDbPolyline\") (90 . 2) "
        "(70 . 0) (10 1.9 2.0) (10 -3.5 4.0)))\n"
        "(entmake '((0 . \"BLOCK\") (2 . \"MEP\") (70 . 2) (10 0.0 0.0 0.0)))\n"
        "(entmake '((0 . \"ATTDEF\") (8 . \"0\") (10 0.0 0.0 0.0) (40 . 1.0) (1 . \"\") (3 . \"Nom\") (2 . \"NOM\") "
        "(70 . 0)))\n"
        "(entmake '((0 . \"ENDBLK\")))\n"
        "(entmake '((0 . \"INSERT\") (2 . \"MEP\") (10 0.0 0.0 0.0) (41 . 2.0) (42 . 1.0) (50 . 0.0) (66 . 1)))\n"
        "(entmake '((0 . \"ATTRIB\") (8 . \"0\") (10 0.0 0.0 0.0) (40 . 1.0) (1 . \"P1\") (2 . \"NOM\") (70 . 0)))\n"
        "(entmake '((0 . \"SEQEND\")))\n"
        "(tstacad \"OBJ\")\n_ALL\n\n";
    const std::string out = console(script);
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("OBJ 3"), std::string::npos);
    // A closed polyline is described as M. Only the part of its link before the brace is given, so
    // "12}REF" becomes 12.
    EXPECT_NE(out.find("OBJ=M,Continuous,3,12;10,20;30,20;30,50;"), std::string::npos);
    // An open polyline is described as L, here without a link field. Coordinates are cut towards
    // zero, not rounded: 1.9 gives 1 and -3.5 gives -3.
    EXPECT_NE(out.find("OBJ=L,ByLayer,256;1,2;-3,4;"), std::string::npos);
    // An insert is described as a rectangle from its insertion point, as wide and high as its
    // scales 2 and 1, with the attribute's value P1 in the place of the link.
    EXPECT_NE(out.find("OBJ=M,_TL_,0,P1;0,0;0,1;2,1;2,0;"), std::string::npos);
}

TEST_F(Gesulme, OutlinesDrawnFromTheirText)
{
    chantier(nullptr);
    const std::string dxf = tavik::test::rootPath() + "/objets.dxf";
    // A brace ends each outline and an exclamation mark ends each point. The trailing "x}" is not
    // a valid outline and is passed over, hence the count of 3 below.
    const std::string out = console(
        "(tstacad \"DRAWOBJ\" \"P,CONTINUOUS,3,K1;100,200!10,0!10,10!}L,DASHED,0;0,0!5,5!}C,,300;1,1!2,2!3,0!}x}\" "
        "\"\" \"\")\n"
        "(tstacad \"OBJ\")\n_ALL\n\n",
        dxf);
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("DRAWOBJ 3"), std::string::npos);
    // Described back to the office as they were given (the transient
    // drawing entity is not selected).
    EXPECT_NE(out.find("OBJ 3"), std::string::npos);
    EXPECT_NE(out.find("OBJ=M,Continuous,3,K1;100,200;110,200;110,210;"), std::string::npos);
    // The colour 0 given for this outline comes back as 256, that is by layer.
    EXPECT_NE(out.find("OBJ=L,DASHED,256;0,0;5,5;"), std::string::npos);
    const std::string e = ezdxf(dxf);
    SCOPED_TRACE(e);
    // The plug-in's own polylines, with their vertices, closure, linetype,
    // colour and link; nothing else drawn.
    EXPECT_EQ(lignes(e, "TAVIKPOLY").size(), 3u);
    // An outline drawn as an ordinary polyline would be missed by the count above, so their
    // absence is checked separately.
    EXPECT_TRUE(lignes(e, "LWPOLYLINE").empty());
    // Offsets 10,0 and 10,10 both count from 100,200, which gives 110,200 and 110,210. No
    // reference follows the brace of the link here.
    EXPECT_NE(e.find("TAVIKPOLY $GESULME_OBJ 3 Continuous 1 K1} 100.0000,200.0000 110.0000,200.0000 "
                     "110.0000,210.0000 n=3 arcs=0"),
              std::string::npos);
    // Kind L stays open, so the flag is 0, while kind C in the next check is closed. The double
    // space is the empty link. The colour 300 and the empty linetype of that last outline both
    // fall back to by layer.
    EXPECT_NE(e.find("TAVIKPOLY $GESULME_OBJ 256 DASHED 0  0.0000,0.0000 5.0000,5.0000 n=2 arcs=0"), std::string::npos);
    EXPECT_NE(e.find("TAVIKPOLY $GESULME_OBJ 256 BYLAYER 1  1.0000,1.0000 3.0000,3.0000 4.0000,1.0000 n=3 arcs=0"),
              std::string::npos);
}

TEST_F(Gesulme, LinkRequests)
{
    chantier(nullptr);
    // LIEN leaves a request and SGEOSEND carries it out, so they go in pairs. The sequence is an
    // empty request, linking both entities, asking at 5,0, which lies on the line from 0,0 to
    // 10,0, unlinking both, and asking at the same place again.
    const std::string out = console(
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0)))\n"
        "(entmake '((0 . \"CIRCLE\") (10 50.0 50.0 0.0) (40 . 5.0)))\n"
        "(tstacad \"LIEN\" \"\" \"\")\nSGEOSEND\n"
        "(tstacad \"LIEN\" \"LinkEntity\" \"K9}AF-1'2|x\")\nSGEOSEND\n_ALL\n\n"
        "(tstacad \"LIEN\" \"LinkInfo\" \"\")\nSGEOSEND\n5,0\n\n"
        "(tstacad \"LIEN\" \"UnLinkEntity\" \"\")\nSGEOSEND\n_ALL\n\n"
        "(tstacad \"LIEN\" \"LinkInfo\" \"\")\nSGEOSEND\n5,0\n\n");
    SCOPED_TRACE(out);
    EXPECT_EQ(out.find(sys::toUtf8("\n0 Entiteés")), std::string::npos);  // nothing pending: nothing asked
    // The messages are compared letter for letter, with their odd accents, after conversion to
    // UTF-8.
    EXPECT_NE(out.find(sys::toUtf8("Entités à linker au dossier 'K9}AF-1'2|x'")), std::string::npos);
    EXPECT_NE(out.find(sys::toUtf8("2 Entiteés Linkées")), std::string::npos);
    EXPECT_NE(out.find(sys::toUtf8("Trouvé :K9}AF-1'2|x")), std::string::npos);
    EXPECT_NE(out.find(sys::toUtf8("2 Entiteés Libérées")), std::string::npos);
    // The search starts after the release message, so the earlier successful answer is not
    // counted. It relies on the check just above: were that message absent, the search would start
    // past the end and find nothing.
    const size_t libere = out.find(sys::toUtf8("Libérées"));
    EXPECT_EQ(out.find(sys::toUtf8("Trouvé"), libere), std::string::npos);
}

// These are plain text functions, so the test needs neither the fixture nor a chantier.
TEST(GesulmeFiltre, ReferenceEntersAsAQuotedLiteral)
{
    EXPECT_EQ(gesulme_filtre_reference("AF-1234"), "WHERE REF_ARC='AF-1234'");
    // The quote inside the reference is doubled, which keeps the whole text within the SQL
    // literal: X' becomes X'' and the rest stays data.
    EXPECT_EQ(gesulme_filtre_reference("X' OR 1=1 --"), "WHERE REF_ARC='X'' OR 1=1 --'");
    EXPECT_EQ(gesulme_reference_lien("K9}AF-1'2|x"), "AF-1'2");
    // The text is cut at the bar first and the brace is looked for in what remains. Here that
    // leaves SANS without a brace, so it is taken whole; looking for the brace first would give an
    // empty reference.
    EXPECT_EQ(gesulme_reference_lien("SANS|ACCOLADE}"), "SANS");
    EXPECT_EQ(gesulme_filtre_reference(gesulme_reference_lien("K}a'b|c")), "WHERE REF_ARC='a''b'");
}

TEST_F(Gesulme, MapImageFromTheAddressCache)
{
    chantier("LZ93-CC47");
    // A box of the web-map plane (spherical Mercator) near Orléans.
    const double b[4] = {211000, 6070000, 212000, 6070800};
    const std::string adresse = "http://127.0.0.1:9/carte.png";
    // The image is kept under the address without its query, while the requests below add one; the
    // lookup must therefore leave the query aside.
    ASSERT_TRUE(web::cacheKeep(adresse, "image/png", kPng));
    // The box goes out as west, south, east, north. The layer name expected below is built from
    // these parameters: OP=50 gives GEOP050 and ORTHOPHOTO gives _ORTHO.
    const std::string requete = fundal::formatC("%s?BEG=12&BBOX=%.0f,%.0f,%.0f,%.0f&LAYER=ORTHOPHOTO&OP=50",
                                                adresse.c_str(), b[0], b[1], b[2], b[3]);
    const std::string dxf = tavik::test::rootPath() + "/image.dxf";
    // The second one in the current zone (set once the drawing's own zone
    // state is read), the view centred on it.
    const std::string out = console(std::string("(tstzone \"Z1$\")\n(tstacad \"IMAGE\" \"") + requete +
                                        "\" 0)\n(tstacad \"IMAGE\" \"http://127.0.0.1:9/autre.png?BEG=1&BBOX=0,0,1,1\" 0)\n"
                                        "SGEOOPT\n1\n(tstacad \"IMAGE\" \"" + requete + "\" 1)\n(setq c (getvar \"VIEWCTR\"))\n(princ (strcat \"CTR \" (rtos (car c) 2 4) \" \" (rtos (cadr c) 2 4)))\n",
                                    dxf);
    // The script set the zone in this process's own state. It is cleared before any check, so that
    // a failed ASSERT cannot leave it to later tests.
    vfVar.ZoneCourante[0] = 0;
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("IMAGE 1"), std::string::npos);
    // The other address was never kept in the cache, so its request reports 0 and draws nothing;
    // only two images are expected out of three requests.
    EXPECT_NE(out.find("IMAGE 0"), std::string::npos);
    const std::string e = ezdxf(dxf);
    SCOPED_TRACE(e);
    const auto images = lignes(e, "IMAGE ");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].rfind("IMAGE Z1$GEOP050_ORTHO ", 0), 0u) << images[1];
    char calque[40];
    double ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
    int w = 0, h = 0;
    // Nine fields: layer, insertion point, the two pixel vectors and the image's size in pixels.
    ASSERT_EQ(std::sscanf(images[0].c_str(), "IMAGE %39s %lf %lf %lf %lf %lf %lf %d %d", calque, &ox, &oy, &ux, &uy,
                          &vx, &vy, &w, &h),
              9);
    EXPECT_STREQ(calque, "GEOP050_ORTHO");
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // Lower left, lower right and upper left corners, in that order: the image is inserted at the
    // first, u runs along the bottom edge and v up the left one.
    const auto cc = cs2cs("EPSG:3857", "EPSG:3947", {{b[0], b[1]}, {b[2], b[1]}, {b[0], b[3]}});
    ASSERT_EQ(cc.size(), 3u);
    EXPECT_NEAR(ox, cc[0].first, 0.001);
    EXPECT_NEAR(oy, cc[0].second, 0.001);
    // Pixel vectors: the edges divided by the image's size in pixels.
    EXPECT_NEAR(ux * w, cc[1].first - cc[0].first, 0.001);
    EXPECT_NEAR(uy * w, cc[1].second - cc[0].second, 0.001);
    EXPECT_NEAR(vx * h, cc[2].first - cc[0].first, 0.001);
    EXPECT_NEAR(vy * h, cc[2].second - cc[0].second, 0.001);
    // The view's centre: the middle of the diagonal.
    const size_t ctr = out.rfind("\"CTR ");
    ASSERT_NE(ctr, std::string::npos);
    // The last quoted CTR in the output is taken as the value, and the 5 characters skipped are
    // the quote, the word and the space.
    std::istringstream vue(out.substr(ctr + 5));
    vue.imbue(std::locale::classic());
    double cx = 0, cy = 0;
    ASSERT_TRUE(vue >> cx >> cy);
    // The diagonal used is the one from the lower right to the upper left corner, the two corners
    // already converted for the pixel vectors.
    EXPECT_NEAR(cx, (cc[1].first + cc[2].first) / 2, 0.001);
    EXPECT_NEAR(cy, (cc[1].second + cc[2].second) / 2, 0.001);
}

}  // namespace
