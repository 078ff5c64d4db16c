// EDIGEO sets imported whole: sets as the land registry ships them (a
// .tar.bz2 per sheet, unpacked with tar), checked against GDAL's EDIGEO
// driver; the header's section, the set's projection and department, the
// output path, the save, the cadastre rows and the mapping table's AC and
// EA commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <strings.h>
#include <optional>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/tests/BaseBureau.h"
#include "testsupport/child.h"
#include "widgal/db/Database.h"
#include "widgal/widgets/Ressources.h"
#include "wyn/channels/Objets.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/tests/Aides.h"
#include "wyn/zones/GestionZone.h"
#include "wyn/tests/Python.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/zones/CDialEdigeo.h"
#include "wyn/zones/Edigeo.h"

namespace {

// Puts sets of EDIGEO files under C:\EDI, from a shipped archive (deballe) or a generator script
// (genere), hands the .THF path to CEdigeo::LitJeu and compares the drawing, the object's fields
// and its rapport with what is expected. The dialog tests reach the same import through
// dial_edigeo and a ui::Driver. The code under test speaks Windows paths, so hote converts one
// before tar, sqlite3 or a host file helper sees it. Settings such as departement, projection and
// modele_sortie must be in place before LitJeu, which writes the first two back.
std::string hote(const std::string& windows) { return sys::hostPath(windows); }

// A non-zero exit marks the test failed without stopping it, and the output is returned all the
// same. rc starts at -1 so that a run which never sets it counts as a failure.
std::string lance(const std::vector<std::string>& argv)
{
    int rc = -1;
    const std::string s = tavik::test::runProgram(argv, &rc);
    EXPECT_EQ(rc, 0) << s;
    return s;
}

// The sheet's archive unpacked into C:\EDI\<dossier> as a user would.
std::string deballe(const std::string& section, const std::string& dossier)
{
    const std::string d = "C:\\EDI\\" + dossier;
    // tar's -C needs a folder that exists, so it is made first.
    sys::createDirectories(d);
    lance({"/usr/bin/tar", "-xjf",
           std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/edigeo/edigeo_39300_" + section + ".tar.bz2", "-C",
           hote(d)});
    // Section "AB" in folder "gdal" gives C:\EDI\gdal\E000AB01.THF, the path LitJeu is then given.
    return d + "\\E000" + section + "01.THF";
}

// A set written by the generator (RELS, corner) into C:\EDI\<dossier>.
std::string genere(const std::string& section, const std::string& dossier, const std::string& rels,
                   const std::string& x0 = "898000", const std::string& y0 = "6620000")
{
    const std::string d = "C:\\EDI\\" + dossier;
    sys::createDirectories(d);
    // The default corner, 898000 and 6620000, is one that reads as Lambert 93. A set in another
    // system needs its own corner, such as 1700000 and 5200000 for RGF93CC46.
    lanceOracle("edigeo_jeu.py", {hote(d), section, "0", rels, x0, y0});
    return d + "\\E000" + section + "01.THF";
}

// Gives a test what an import needs from the process: the projection definitions on the C: drive
// and the factory for polylines. A failed ASSERT in SetUp keeps the test body from running.
class EdigeoJeu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\Projections.DEF",
                                     tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                               "/samples/Projections.DEF")));
        // Must follow the copy of Projections.DEF, from which the names compared below, such as
        // "L-93 : Lambert 93 (RGF93)", are to come.
        ASSERT_TRUE(CtesProj::InitProjections(1));
        poly_fabrique = [] { return new CPolyArc3D(); };
    }
    // The factory pointer outlives the fixture, so it is put back to null and no later test
    // inherits it.
    void TearDown() override { poly_fabrique = nullptr; }
    wyntest::Sortie sortie;
};

// The mapping table the tests ship: parcel labels numbered and their
// centroids recorded, the other kinds left to the unstyled drawing.
const char* kTable = "S,1,1,PARCELLE_ID{EDIGEO!AC=TEX_id!EA=TEX_id,NUM,STANDARD,R!e=+}\r\n";

TEST_F(EdigeoJeu, FeuilleDuCadastreCommeLaLitGdal)
{
    const std::string thf = deballe("AB", "gdal");
    CEdigeo e;
    // Department 39 and the set's commune 300 make up the 39300 of the archive's name.
    e.departement = "39";
    e.projection = "_AUTO";
    const int n = e.LitJeu(thf.c_str(), 1);
    EXPECT_GT(n, 0);
    EXPECT_EQ(e.rapport, "");
    EXPECT_EQ(e.section, "AB");
    EXPECT_EQ(e.commune, "300");
    // The set itself spells the name LONS-LE-SAUNIER, as ModeleDeSortie relies on, so the hyphens
    // have become spaces here.
    EXPECT_EQ(e.nom_commune, "LONS LE SAUNIER");
    EXPECT_EQ(e.projection, "L-93 : Lambert 93 (RGF93)");
    const std::string dwg = "C:\\EDI\\gdal\\E000AB01.DWG";
    ASSERT_TRUE(sys::fileExists(dwg));
    EXPECT_EQ(lanceOracle("edigeo_oracle.py", {hote(thf), hote(dwg)}), "couches 6\nparcelles 3\netiquettes 2\n");
    // The set's files stay: a second run finds them, and the first drawing
    // becomes the .BAK once the second one is complete.
    const std::string premier = tavik::test::readHostFile(hote(dwg));
    // By now e.projection holds the Lambert 93 name instead of "_AUTO", and the same object must
    // still count n entities.
    EXPECT_EQ(e.LitJeu(thf.c_str(), 1), n);
    EXPECT_EQ(tavik::test::readHostFile(hote("C:\\EDI\\gdal\\E000AB01.BAK")), premier);
    EXPECT_TRUE(sys::fileExists(thf));
}

// The rows show where the section is taken from. The TRLST text comes first, "section 0a" giving
// "A" without its zero. Next come characters 5 and 6 of the THF name: E0001001 gives "10". When
// those are zeros, as in E0AB0001, or the name has another form, the end of the set's name serves:
// EDXYZ gives "YZ".
TEST_F(EdigeoJeu, SectionDeLEntete)
{
    struct Cas {
        const char* fichier;
        const char* trls;  // null: none
        const char* lons;
        const char* section;
    } cas[] = {
        {"E000AB01.THF", "PCI SECTION AB, FEUILLE 1", "EDAB01", "AB"},
        {"X.THF", "commune section 0a", "EDX", "A"},
        {"E000AB01.THF", nullptr, "EDAB01", "AB"},
        {"E0000A01.THF", nullptr, "EDA01", "A"},
        {"E0001001.THF", nullptr, "EDX", "10"},
        {"E0AB0001.THF", nullptr, "EDXYZ", "YZ"},
        {"EDIGEO.THF", nullptr, "EDZ1", "Z1"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fichier);
        std::string t = "BOMT\r\nRTYSA03:GTS\r\n";
        // The length digits of TRLST00 and LONSA00 are 00 although text follows, so the expected
        // values need the text read to the end of its line rather than by that count.
        if (c.trls) t += std::string("TRLST00:") + c.trls + "\r\n";
        t += std::string("LONSA00:") + c.lons + "\r\nEOMT\r\n";
        const std::string thf = std::string("C:\\EDI\\sect\\") + c.fichier;
        tavik::test::writeHostFile(hote(thf), t);
        CEdigeo e;
        // Nothing beside the header: no projection.
        EXPECT_EQ(e.LitJeu(thf.c_str(), 1), -1);
        // The section and the prefix come from the header alone, so they are filled even though
        // the run ended with -1.
        EXPECT_EQ(e.section, c.section);
        // The prefix is the header's folder plus the set's name, and the other files' names are
        // built on it: EDAB01 leads to EDAB01S1.VEC.
        EXPECT_EQ(e.prefixe_jeu, std::string("C:\\EDI\\sect\\") + c.lons);
    }
    // No set name, one leading out of the folder or one too long for a file
    // name: nothing, nothing said.
    const std::vector<std::optional<std::string>> noms = {
        std::nullopt, "..\\X", "C:X", "A/B", std::string(81, '\xff')};
    for (const auto& lons : noms) {
        std::string t = "BOMT\r\nRTYSA03:GTS\r\n";
        // std::nullopt leaves the LONSA line out altogether, which is a different case from a name
        // that is present but refused.
        if (lons) t += "LONSA00:" + *lons + "\r\n";
        tavik::test::writeHostFile(hote("C:\\EDI\\sect\\Z.THF"), t + "EOMT\r\n");
        CEdigeo e;
        // The result is 0, not the -1 of a set without a projection, and rapport stays empty.
        EXPECT_EQ(e.LitJeu("C:\\EDI\\sect\\Z.THF", 1), 0) << lons.value_or("");
        EXPECT_EQ(e.rapport, "");
    }
}

TEST_F(EdigeoJeu, ProjectionDuJeu)
{
    // rels is the code the generator writes, x0 and y0 the sheet's corner. A code that is missing
    // ("-") or unknown ("XYZ") leaves the coordinates to decide: 1700000 and 5200000, the false
    // origin of CC46, select that zone.
    struct Cas {
        const char* rels;
        const char* x0;
        const char* y0;
        const char* nom;
    } cas[] = {
        {"RGF93CC46", "1700000", "5200000", "LZ93-CC46: Lambert CC46 (RGF93)"},
        {"LAMB93", "898000", "6620000", "L-93 : Lambert 93 (RGF93)"},
        {"LAMB2", "600000", "2200000", "L-II : Lambert II Centre (NTF)"},
        {"-", "898000", "6620000", "L-93 : Lambert 93 (RGF93)"},  // no SE.GEO: S1's first point
        {"XYZ", "1700000", "5200000", "LZ93-CC46: Lambert CC46 (RGF93)"},
    };
    int i = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.rels);
        // A folder for each case, proj0 to proj4, keeps one set's files and drawing from being met
        // by the next.
        const std::string thf = genere("AB", "proj" + std::to_string(i++), c.rels, c.x0, c.y0);
        CEdigeo e;
        e.departement = "39";
        EXPECT_GT(e.LitJeu(thf.c_str(), 1), 0);
        EXPECT_EQ(e.projection, c.nom);
    }
    // The user's projection must be the set's, unless asked automatic.
    const std::string thf = deballe("AB", "conflit");
    CEdigeo e;
    e.departement = "39";
    // The beginning of a name is enough: the report below gives it completed as "LZ93-CC46:
    // Lambert CC46 (RGF93)".
    e.projection = "LZ93-CC46:";
    EXPECT_EQ(e.LitJeu(thf.c_str(), 0), -1);
    EXPECT_EQ(e.rapport, "\r\nCommune : 'LONS LE SAUNIER' Non Traitée:\r\n" + thf +
                             "\r\nProjection 'LZ93-CC46: Lambert CC46 (RGF93)' <> d'édigeo:'L-93 : Lambert 93 (RGF93)'\r\n");
    EXPECT_FALSE(sys::fileExists("C:\\EDI\\conflit\\E000AB01.DWG"));
    // The second argument makes the difference: with 0 the chosen projection was held against the
    // set's and the set refused, while 1 takes the set's own projection and imports it.
    EXPECT_GT(e.LitJeu(thf.c_str(), 1), 0);
    EXPECT_EQ(e.projection, "L-93 : Lambert 93 (RGF93)");
}

TEST_F(EdigeoJeu, SansDepartement)
{
    // A set whose S1 names no commune: no department can be searched.
    tavik::test::writeHostFile(hote("C:\\EDI\\dep\\E.THF"), "BOMT\r\nLONSA02:ED\r\nEOMT\r\n");
    // LONSA02 names the set ED, so its S1 file has to be EDS1.VEC. The single point lies where
    // Lambert 93 is recognised, which lets the run get past the projection and reach the
    // department.
    tavik::test::writeHostFile(hote("C:\\EDI\\dep\\EDS1.VEC"), "BOMT\r\nRTYSA03:PAR\r\nRIDSA01:A\r\n"
                                                             "CORCC23:+898000.00;+6620000.00;\r\nEOMT\r\n");
    CEdigeo e;
    // "*" asks for a search by commune name. With no name to search for, the run ends with -2 and
    // the report says "Inconnue" in its place.
    e.departement = "*";
    EXPECT_EQ(e.LitJeu("C:\\EDI\\dep\\E.THF", 1), -2);
    EXPECT_EQ(e.rapport, "'Err No Département sur Inconnue:\r\nC:\\EDI\\dep\\E.THF\r\n");
}

TEST_F(EdigeoJeu, ModeleDeSortie)
{
    // The folder's name matters here, since %D% is made from it: "39300_edigeo_lons" comes out as
    // "39300_DWG_lons".
    const std::string thf = deballe("AB", "39300_edigeo_lons");
    ASSERT_TRUE(sys::setFileTime(thf, 1700000000));  // 14 Nov 2023
    // The commune's name as a file would give it: its separators and ".."
    // stay inside one path component.
    const std::string s1 = hote("C:\\EDI\\39300_edigeo_lons\\EDAB01S1.VEC");
    std::string v = tavik::test::readHostFile(s1);
    const size_t p = v.find("LONS-LE-SAUNIER");
    // Stops the test before replace, which would throw on npos. The 15 passed to it is the length
    // of LONS-LE-SAUNIER.
    ASSERT_NE(p, std::string::npos);
    v.replace(p, 15, "A/../B:C");
    tavik::test::writeHostFile(s1, v);
    CEdigeo e;
    e.departement = "39";
    // Traced with this set: %Dep% is 39, %S% is AB, %C% is 300, and %M%-%Y% is 11-2023 from the
    // header's file time. In %N%, each slash, the ".." and the colon become one hyphen, so
    // "A/../B:C" gives "A---B-C". The slash written in the pattern itself still separates folders.
    e.modele_sortie = "C:\\OUT\\%Dep%/%N%\\%S%(%M%-%Y%)\\%D%_%C%.DWG";
    EXPECT_GT(e.LitJeu(thf.c_str(), 1), 0);
    EXPECT_TRUE(sys::fileExists("C:\\OUT\\39\\A---B-C\\AB(11-2023)\\39300_DWG_lons_300.DWG"));
    // Mode 4: the set's files go beside the drawing; the folder is left empty.
    e.modele_sortie = "C:\\CAD\\%Dep%\\%S%\\Edigeo_%Dep%%C%_%S%.DWG";
    // 5 is 1 + 4: the set's own projection, plus the move of its files.
    EXPECT_GT(e.LitJeu(thf.c_str(), 5), 0);
    EXPECT_EQ(e.rapport, "");
    EXPECT_TRUE(sys::fileExists("C:\\CAD\\39\\AB\\Edigeo_39300_AB.DWG"));
    for (const char* f : {"E000AB01.THF", "EDAB01S1.VEC", "EDAB01T3.VEC", "EDAB01SE.GEO", "EDAB01T0.DIC"})
        EXPECT_TRUE(sys::fileExists(std::string("C:\\CAD\\39\\AB\\") + f)) << f;
    // The first run's drawing went to C:\OUT, so nothing but the set was ever in this folder and
    // the move has to leave it empty.
    EXPECT_TRUE(tavik::test::listHostDir(hote("C:\\EDI\\39300_edigeo_lons")).empty());
}

TEST_F(EdigeoJeu, SauvegardeImpossible)
{
    const std::string thf = deballe("AB", "sauve");
    // The output's name is taken by a folder: nothing can be saved there.
    ASSERT_TRUE(sys::createDirectories("C:\\EDI\\sauve\\X.DWG"));
    CEdigeo e;
    e.departement = "39";
    e.modele_sortie = "C:\\EDI\\sauve\\X.DWG";
    // The 4 in this 5 also asks for the set's files to be moved. When the save fails they must
    // stay where they are, or the source would be gone from its folder with no drawing made from
    // it.
    e.LitJeu(thf.c_str(), 5);
    EXPECT_EQ(e.rapport, "'***Probleme de sauvegarde de : C:\\EDI\\sauve\\X.DWG \r\n");
    EXPECT_TRUE(sys::isDirectory("C:\\EDI\\sauve\\X.DWG"));
    EXPECT_TRUE(sys::fileExists(thf));
    EXPECT_TRUE(sys::fileExists("C:\\EDI\\sauve\\EDAB01S1.VEC"));
}

// The .MDB is an SQLite file here. The sqlite3 shell prints a row per line with "|" between
// columns, which is the form the expected strings below are written in.
std::string sqlite(const std::string& base, const std::string& sql)
{
    return lance({"/usr/bin/sqlite3", hote(base), sql});
}

TEST_F(EdigeoJeu, CentroidesEtLimitesDeFeuille)
{
    // A CC46 sheet; the office speaks Lambert 93.
    const std::string thf = genere("AB", "centro", "RGF93CC46", "1700000", "5200000");
    const std::string base = "C:\\CAD\\CADASTRE.MDB";
    sys::createDirectories("C:\\CAD");
    // The CREATE TABLE statements fail if a base from an earlier run still holds these tables.
    sys::deleteFile(base);
    sqlite(base,
           "CREATE TABLE MinMaxSections (Commune TEXT(5), Sect TEXT(5), XMin INTEGER, YMin INTEGER, XMax INTEGER, "
           "YMax INTEGER, NomFich TEXT(255));"
           "CREATE TABLE Centroides (Commune TEXT(5), Sect TEXT(5), NoParc INTEGER, X INTEGER, Y INTEGER);");
    // Where the labels' inserts are in Lambert 93 (parcel 2's on its arrow).
    double x[2], y[2], z;
    {
        // cs2cs gives the expected positions independently of the code under test: EPSG:3946 is
        // CC46 and EPSG:2154 is Lambert 93.
        std::istringstream s(lance({"/bin/sh", "-c",
                                    "printf '1700011 5200071\\n1700150 5200030\\n' | "
                                    "/usr/bin/cs2cs -f %.4f EPSG:3946 EPSG:2154"}));
        // The classic locale makes ">>" take the point as the decimal sign whatever the global
        // locale is.
        s.imbue(std::locale::classic());
        // cs2cs prints a height after each pair. It is read into z merely to step over it.
        for (int i = 0; i < 2; ++i) s >> x[i] >> y[i] >> z;
    }
    // Rounds to the nearest whole number by adding a half and cutting, so 898000.6 gives 898001.
    // The cast cuts towards zero, so this suits the positive coordinates used here.
    auto entier = [](double v) { return std::to_string((long)(v + 0.5)); };
    // Parcel 1 stored 1 away (kept), parcel 2 stored 5 away (rewritten).
    sqlite(base, "INSERT INTO Centroides VALUES ('39300', 'AB', 1, " + std::to_string((long)x[0] + 1) + ", " +
                     std::to_string((long)y[0]) + ");"
                     "INSERT INTO Centroides VALUES ('39300', 'AB', 2, " + entier(x[1] + 5) + ", " + entier(y[1]) + ");");
    stylestest::ecrit("EToCadastre.EDIGEO", kTable);
    CEdigeo e;
    e.departement = "39";
    e.options = 3;
    // The drawing's path is stored without this front part: C:\EDI\centro\E000AB01.DWG becomes
    // EDI\centro\E000AB01.DWG in NomFich.
    e.base_cadastre = "C:\\";
    ASSERT_EQ(e.ChargeWau("EToCadastre.EDIGEO"), 1);
    Database d;
    e.connexion = d.OpenDB(base.c_str(), 0, db::adUseClient);
    ASSERT_TRUE(e.connexion);
    EXPECT_GT(e.LitJeu(thf.c_str(), 1), 0);
    // Comes before the separate sqlite3 process reads the file, and while d, which opened the
    // connexion, is still alive. Declared after e, d is destroyed before it.
    e.Ferme();
    // Parcel 1 keeps the X that was put in, one more than the cut value, while parcel 2 goes from
    // 5 too many back to the computed X. The distance below which a row is left alone thus lies
    // between the two.
    EXPECT_EQ(sqlite(base, "SELECT Commune, Sect, NoParc, X, Y FROM Centroides ORDER BY NoParc;"),
              "39300|AB|1|" + std::to_string((long)x[0] + 1) + "|" + std::to_string((long)y[0]) + "\n39300|AB|2|" +
                  entier(x[1]) + "|" + entier(y[1]) + "\n");
    // The sheet's extent: the corners of the T files' box, each converted.
    const std::string coins = lance({"/bin/sh", "-c",
                                     "printf '1700000 5200120\\n1700300 5200165\\n' | /usr/bin/cs2cs -f %.4f "
                                     "EPSG:3946 EPSG:2154"});
    std::istringstream c(coins);
    c.imbue(std::locale::classic());
    double ax, ay, bx, by;
    c >> ax >> ay >> z >> bx >> by >> z;
    // Selecting without a condition also shows that the import added a single row to the empty
    // table.
    EXPECT_EQ(sqlite(base, "SELECT * FROM MinMaxSections;"),
              "39300|AB|" + entier(ax) + "|" + entier(ay) + "|" + entier(bx) + "|" + entier(by) +
                  "|EDI\\centro\\E000AB01.DWG\n");
}

TEST_F(EdigeoJeu, NumeroDeCommuneDemandeUneFois)
{
    stylestest::ecrit("EToCadastre.EDIGEO", kTable);
    CEdigeo e;
    e.departement = "39";
    ASSERT_EQ(e.ChargeWau("EToCadastre.EDIGEO"), 1);
    const std::string ab = deballe("AB", "ea1"), ac = deballe("AC", "ea2");
    {
        ui::Driver d;
        // The box opens with a default number in it. Selecting the whole text first makes the
        // typed 7 replace it instead of joining it.
        d.call([] { ui::Edit(sys::getFocus()).setSel(0, -1); }).type(IDC_EDIT_LIGNE, "7").key(ui::VK_RETURN);
        EXPECT_GT(e.LitJeu(ab.c_str(), 1), 0);
    }
    // Asked again, the box would answer its default, 8.
    EXPECT_GT(e.LitJeu(ac.c_str(), 1), 0);
    // The answer is kept on the CEdigeo as code=number, which is why both sheets go through the
    // same object: AC belongs to 39300 too and finds the 7 there.
    EXPECT_EQ(e.communes_access, "39300=7;");
    EXPECT_EQ(e.dernier_no_commune, 7);
    const char* lecture = R"(
import sys, ezdxf
for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT'):
    for a in e.attribs:
        print(a.dxf.tag, a.dxf.text, a.dxf.style)
)";
    // The label is the commune's number, the section, "&" and the parcel. Tag and style are the
    // NUM and STANDARD of the table's EA command.
    EXPECT_EQ(python(lecture, "C:\\EDI\\ea1\\E000AB01.DWG"), "NUM 7AB&1 Standard\nNUM 7AB&2 Standard\n");
    EXPECT_EQ(python(lecture, "C:\\EDI\\ea2\\E000AC01.DWG"), "NUM 7AC&1 Standard\nNUM 7AC&2 Standard\n");
}

TEST_F(EdigeoJeu, DepartementDesCommunesDuBureau)
{
    bureau::prepareBase();
    // Found by equality; then, the name differing, by its long words, the
    // office's spelling taken from the set. A code that is no wildcard.
    bureau::shell("INSERT INTO GCommunes (TCOM_INSEE, VAL_ALP) VALUES ('39300', 'LONS LE SAUNIER'), "
                  "('01300', 'BELLEY');");
    const std::string thf = deballe("AB", "dep1");
    std::u16string console;
    cad::setOutputSink([&](std::u16string_view t) { console += t; });
    {
        CEdigeo e;
        e.departement = "*";
        EXPECT_GT(e.LitJeu(thf.c_str(), 3), 0);
        // 39 is the front of TCOM_INSEE 39300, the row whose VAL_ALP equals the set's name.
        EXPECT_EQ(e.departement, "39");
    }
    // The two rows inserted above are the last ones, so max(rowid) is BELLEY and the one before it
    // is 39300. Rows the base already held are not touched.
    bureau::shell("UPDATE GCommunes SET VAL_ALP = 'LONS-LE-SAUNIER (JURA)' WHERE rowid = "
                  "(SELECT max(rowid) - 1 FROM GCommunes);");
    {
        CEdigeo e;
        // A department that does not fit: with 3 the commune found in GCommunes decides, and 39
        // replaces 45.
        e.departement = "45";
        EXPECT_GT(e.LitJeu(thf.c_str(), 3), 0);
        EXPECT_EQ(e.departement, "39");
    }
    // The sink holds a reference to the local console, so it must be removed before this test
    // returns.
    cad::setOutputSink(nullptr);
    EXPECT_NE(sys::fromUtf16(console).find("\n GCommunes 39300 : VAL_ALP 'LONS-LE-SAUNIER (JURA)' >> 'LONS LE SAUNIER'"),
              std::string::npos)
        << sys::fromUtf16(console);
    const std::string lignes = bureau::shell("SELECT TCOM_INSEE || '|' || VAL_ALP FROM GCommunes;");
    EXPECT_NE(lignes.find("39300|LONS LE SAUNIER"), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("01300|BELLEY"), std::string::npos) << lignes;
    // Two communes answering the words: none chosen, the set not imported.
    bureau::shell("UPDATE GCommunes SET VAL_ALP = 'LONS SAUNIER' WHERE rowid = (SELECT max(rowid) FROM GCommunes);"
                  "UPDATE GCommunes SET TCOM_INSEE = '45300' WHERE rowid = (SELECT max(rowid) FROM GCommunes);"
                  "UPDATE GCommunes SET VAL_ALP = 'LONS-SAUNIER' WHERE rowid = (SELECT max(rowid) - 1 FROM GCommunes);");
    // The last two rows are now 45300 "LONS SAUNIER" and 39300 "LONS-SAUNIER". Neither equals
    // "LONS LE SAUNIER", and both contain LONS and SAUNIER, so the search by words has two
    // answers.
    CEdigeo e;
    e.departement = "*";
    EXPECT_EQ(e.LitJeu(thf.c_str(), 3), -2);
    EXPECT_EQ(e.rapport, "'Err No Département sur LONS LE SAUNIER:\r\n" + thf + "\r\n");
    bureau::fermeBureau();
}

TEST_F(EdigeoJeu, ModeZone)
{
    const std::string thf = deballe("AB", "zone");
    // The drawing the zone goes into (the helpers' current drawing).
    static cad::Database dessin(true);
    // A zone is drawn into the current drawing, so this has to be set before LitJeu. It is set
    // back to null once the ids have been collected.
    db_courante_fixe(&dessin);
    CEdigeo e;
    e.departement = "39";
    // A pattern ending in "$" instead of a .DWG name asks for a zone. %C% and %S% give 300 and AB,
    // hence the zone 300AB and the layer prefix "300AB$".
    e.modele_sortie = "%C%%S%$";
    const int n = e.LitJeu(thf.c_str(), 1);
    EXPECT_GT(n, 0);
    EXPECT_FALSE(sys::fileExists("C:\\EDI\\zone\\E000AB01.DWG"));
    ASSERT_TRUE(gestionZone);
    std::string entree;
    gestionZone->ChercheZone(entree, "300AB", 1);
    EXPECT_NE(entree.find("C:\\EDI\\zone\\300AB.DWG"), std::string::npos) << entree;
    EXPECT_NE(entree.find("EDIGEO 39300:LONS LE SAUNIER Sect:AB"), std::string::npos) << entree;
    // Every layer the set drew begins with the zone's name.
    int calques = 0, autres = 0;
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, 1, &dessin);
    db_courante_fixe(nullptr);
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> ent(id, cad::OpenMode::Read);
        if (!ent) continue;
        (sys::fromUtf16(ent->layer()).rfind("300AB$", 0) == 0 ? calques : autres)++;
    }
    // Nothing else was drawn in dessin, so the layers carrying the prefix must account for the n
    // entities that LitJeu reported.
    EXPECT_EQ(calques, n);
    EXPECT_EQ(autres, 0);
    // The prefix belongs to the process, not to e. Left set, it would mark the layers of whatever
    // is drawn next.
    EXPECT_STREQ(zone_prefixe_courant(), "");
}

// The worker frees the table it loaded, never one the process held before.
TEST_F(EdigeoJeu, TableDuProcessusGardee)
{
    stylestest::ecrit("TENUE.EDIGEO", kTable);
    stylestest::ecrit("PROPRE.EDIGEO", kTable);
    wau_jeu* tenue = wau_charge("TENUE.EDIGEO");
    ASSERT_TRUE(tenue);
    {
        CEdigeo e;
        ASSERT_EQ(e.ChargeWau("TENUE.EDIGEO"), 1);
        // The table already held is shared: the same pointer comes back, not a second copy.
        EXPECT_EQ(e.table_wau, tenue);
    }
    const std::string chemin = wau_chemin("TENUE.EDIGEO");
    // e has been destroyed at the end of the block above, so this checks what its destructor
    // leaves behind.
    EXPECT_EQ(wau_jeu_cherche(chemin.c_str()), tenue);
    {
        CEdigeo e;
        ASSERT_EQ(e.ChargeWau("PROPRE.EDIGEO"), 1);
        EXPECT_EQ(e.LibereWau(), 1);
        // The first call gave up the table, so a second one has nothing to free and says so with
        // 0.
        EXPECT_EQ(e.LibereWau(), 0);
    }
    const std::string propre = wau_chemin("PROPRE.EDIGEO");
    EXPECT_EQ(wau_jeu_cherche(propre.c_str()), nullptr);
    // Detached first and freed last: the other order would hand wau_detache a pointer to freed
    // memory.
    wau_detache(tenue);
    wau_libere(tenue);
}

// --- The dialog.

ui::Dialog& dlg()
{
    // For use inside a driver step, while a modal dialog is up. The reference is to that live
    // dialog and must not be kept beyond it.
    ui::Dialog* d = ui::currentModalDialog();
    EXPECT_NE(d, nullptr);
    return *d;
}

// The steps are queued here and run once SEDIGEO opens the dialog. Of the four dropped paths two
// remain in the list: notes.txt has the wrong extension, E1.THF comes twice and is kept once, and
// "e2.thf" passes in lower case.
TEST_F(EdigeoJeu, DialogueDeposeEtAides)
{
    stylestest::ecrit("EToCadastre.EDIGEO", kTable);
    stylestest::ecrit("AUTRE.EDIGEO", kTable);
    // Same stem, other extension: it must not appear in the table list.
    stylestest::ecrit("AUTRE.WAU", "");
    ui::Driver d;
    d.call([] {
         EXPECT_EQ(dlg().itemText(IDC_EDI_DEP), dial_edigeo.departement);
         EXPECT_EQ(dlg().isButtonChecked(IDC_EDI_MAJ), dial_edigeo.maj_cadastre);
         // The projections known, "_AUTO" first and chosen.
         EXPECT_EQ(dlg().itemText(IDC_EDI_PROJ), "_AUTO (Lambert)");
         EXPECT_GT(ui::ComboBox(dlg().item(IDC_EDI_PROJ)).count(), 10);
         EXPECT_EQ(ui::ComboBox(dlg().item(IDC_EDI_SORTIE)).count(), 3);
     })
        .dropFiles(IDC_EDI_LISTE, {"C:\\EDI\\a\\E1.THF", "C:\\EDI\\a\\notes.txt", "C:\\EDI\\a\\e2.thf"})
        .dropFiles(IDC_EDI_LISTE, {"C:\\EDI\\a\\E1.THF"})
        .call([] { EXPECT_EQ(dlg().itemText(IDC_EDI_LISTE), "C:\\EDI\\a\\E1.THF\r\nC:\\EDI\\a\\e2.thf\r\n"); })
        .hover(IDC_EDI_DEP)
        .call([] { EXPECT_EQ(dlg().text(), "No de département (2 chiffres ou '*' si recherche Automatique)"); })
        .hover(IDC_EDI_MAJ)
        .call([] { EXPECT_EQ(dlg().text(), "Pour mettre à Jour la base ACCESS Cadastre (Centros+Limites de feuilles)"); })
        .call([] {
            // The cursor over the edit inside the projection combo: the combo's hint.
            const ui::Hwnd edition = sys::getDlgItem(dlg().item(IDC_EDI_PROJ), 1001);
            // The ASSERT leaves just this step when the edit is not found; the queued steps after
            // it still follow.
            ASSERT_NE(edition, ui::Hwnd{});
            // WM_SETCURSOR carries the window under the cursor as its first parameter, so the hint
            // can be tested over a given window without moving the mouse.
            sys::sendMessage(dlg().hwnd(), ui::WM_SETCURSOR, static_cast<ui::WParam>(edition), 0);
            EXPECT_EQ(dlg().text(), "_AUTO pour une recherche Automatique dans EDIGEO");
            // Over the dialog itself the hint stays.
            sys::sendMessage(dlg().hwnd(), ui::WM_SETCURSOR, static_cast<ui::WParam>(dlg().hwnd()), 0);
            EXPECT_EQ(dlg().text(), "_AUTO pour une recherche Automatique dans EDIGEO");
        })
        .hover(IDC_EDI_SORTIE)
        .call([] { EXPECT_EQ(dlg().text(), "Déplacer les Fichiers EDIGEO en Base Cadastre ULME"); })
        .hover(IDC_EDI_PROJ)
        .call([] {
            EXPECT_EQ(dlg().text(), "_AUTO pour une recherche Automatique dans EDIGEO");
            static_cast<CDialEdigeo&>(dlg()).OnDropdownTable();
            // Every "*.EDIGEO" of the style tables' folder, nothing else.
            std::vector<std::string> attendus, listes;
            // The expected names are read from the folder because other tests may have left tables
            // there too. More than seven characters means that there is a name in front of
            // ".EDIGEO".
            for (const std::string& f : tavik::test::listHostDir(tavik::test::rootPath() + "/drives/c/WAU"))
                if (f.size() > 7 && strcasecmp(f.c_str() + f.size() - 7, ".EDIGEO") == 0) attendus.push_back(f);
            ui::ComboBox t(dlg().item(IDC_EDI_TABLE));
            for (int i = 0; i < t.count(); ++i) listes.push_back(t.lbText(i));
            // Both lists are sorted, since the order in the combo is not what is tested.
            std::sort(attendus.begin(), attendus.end());
            std::sort(listes.begin(), listes.end());
            EXPECT_EQ(listes, attendus);
            // Keeps two empty lists from passing as equal.
            EXPECT_NE(std::find(listes.begin(), listes.end(), "AUTRE.EDIGEO"), listes.end());
        })
        .close(ui::IDCANCEL);
    SEDIGEO();
    // The checks above sit inside the steps, so without this a dialog that never opened would pass
    // unnoticed.
    EXPECT_TRUE(d.done());
}

TEST_F(EdigeoJeu, DialogueTraiteLaListe)
{
    const std::string ab = deballe("AB", "dlg1"), ac = deballe("AC", "dlg2");
    // The printed text is shared by the process. Emptied here, it lets the first message be
    // expected at position 0 below.
    wyntest::texte().clear();
    ui::Driver d;
    // The list mixes what a user might type: a line opened by a quote, a path with blanks before
    // it, a file that is no THF, and a last line without a line end.
    d.type(IDC_EDI_LISTE, "'un commentaire\r\n  " + ab + "\r\nC:\\EDI\\dlg1\\notes.txt\r\n" + ac)
        .type(IDC_EDI_DEP, "39")
        .select(IDC_EDI_SORTIE, 0)
        .click(ui::IDOK);
    // With nothing to report, OK ends the dialog, unlike in the next test.
    EXPECT_EQ(dial_edigeo.doModal(), ui::IDOK);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(dial_edigeo.departement, "39");
    EXPECT_TRUE(sys::fileExists("C:\\EDI\\dlg1\\E000AB01.DWG"));
    EXPECT_TRUE(sys::fileExists("C:\\EDI\\dlg2\\E000AC01.DWG"));
    // Each set's count, then their sum.
    const std::string t = wyntest::texte();
    auto compte = [&](const std::string& thf) {
        // Finds the message for one set, goes back to the line's start and reads the number there:
        // in "\n 25 Entités en :C:\EDI\..." the offset of 2 skips the line end and the blank,
        // giving 25. A missing message gives -1.
        const size_t p = t.find(" Entités en :" + thf);
        const size_t debut = t.rfind("\n ", p);
        return p == std::string::npos || debut == std::string::npos ? -1 : std::atoi(t.c_str() + debut + 2);
    };
    const int n1 = compte(ab), n2 = compte(ac);
    EXPECT_GT(n1, 0) << t;
    EXPECT_GT(n2, 0) << t;
    EXPECT_EQ(t.find("\n Traite le fichier THF:" + ab), 0u) << t;
    EXPECT_NE(t.find("\n Traite le fichier THF:" + ac), std::string::npos) << t;
    EXPECT_EQ(t.find("notes.txt"), std::string::npos) << t;
    const std::string fin = "\n " + std::to_string(n1 + n2) + " Entités Créées ";
    // Compares the end of the text. Taking the smaller size keeps the subtraction from wrapping
    // round when less was printed than expected.
    EXPECT_EQ(t.substr(t.size() - std::min(t.size(), fin.size())), fin);
}

TEST_F(EdigeoJeu, DialogueGardeLeRapport)
{
    const std::string ab = deballe("AB", "dlg3");
    ui::Driver d;
    d.type(IDC_EDI_LISTE, ab)
        .type(IDC_EDI_DEP, "39")
        .type(IDC_EDI_PROJ, "LZ93-CC46:")
        .click(ui::IDOK)
        .call([&] {
            // OK did not close the dialog: the report has replaced the list, and the following
            // step has to cancel.
            EXPECT_EQ(dlg().itemText(IDC_EDI_LISTE),
                      "\r\nCommune : 'LONS LE SAUNIER' Non Traitée:\r\n" + ab +
                          "\r\nProjection 'LZ93-CC46: Lambert CC46 (RGF93)' <> d'édigeo:'L-93 : Lambert 93 (RGF93)'\r\n");
        })
        .close(ui::IDCANCEL);
    EXPECT_EQ(dial_edigeo.doModal(), ui::IDCANCEL);
    EXPECT_TRUE(d.done());
    // The cadastre to update without a projection: the box, nothing read.
    sets_ini("TAVIK", "GESULME", "L", "DataCadastre", "C:\\CAD\\CADASTRE.MDB");
    // dial_edigeo lives as long as the process and keeps its fields between runs, so the
    // projection left by the run above is emptied first.
    dial_edigeo.projection.clear();
    ui::Driver e;
    e.call([] { ui::ComboBox(dlg().item(IDC_EDI_PROJ)).setText(""); })
        .type(IDC_EDI_LISTE, ab)
        .check(IDC_EDI_MAJ, true)
        .click(ui::IDOK)
        .call([&] { EXPECT_EQ(dlg().itemText(IDC_EDI_LISTE), ab); })
        .close(ui::IDCANCEL);
    EXPECT_EQ(dial_edigeo.doModal(), ui::IDCANCEL);
    sets_ini("TAVIK", "GESULME", "L", "DataCadastre", nullptr);
    // The driver keeps the message boxes it met. Counting them shows that this one came up, and
    // came up once.
    int boites = 0;
    for (const auto& b : e.boxes())
        if (b.text == "Vous devez renseigner la projection des fichiers EDIGEO") ++boites;
    EXPECT_EQ(boites, 1);
    // Holds for both runs: the first set was refused for its projection, the second never read.
    EXPECT_FALSE(sys::fileExists("C:\\EDI\\dlg3\\E000AB01.DWG"));
    // Later uses of the same object, such as the dialog tests above when run in another order,
    // count on "_AUTO".
    dial_edigeo.projection = "_AUTO";
}

}  // namespace
