// The office and cadastre databases converted to Lambert 93: values
// against cs2cs (NTF with its three-parameter shift, as Projections.DEF
// has it), the rows selected, the OBJECT first points, a second run, a
// write refused half-way (the base as the sqlite3 shell sees it).
#include <gtest/gtest.h>

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BaseBureau.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Lambert93.h"
#include "testsupport/child.h"
#include "widgal/db/Database.h"

namespace {

using bureau::shell;
// Name as the program sees it; SetUp copies a fresh sample here, and the cadastre queries and
// refusal triggers go through the same name.
constexpr const char* kCadastre = "C:\\GES\\cadastre.mdb";

// Source side of the reference conversion. The central meridian is 0 because +pm=paris counts
// longitudes from Paris, and +towgs84 gives the three-parameter shift alone, without rotation or
// scale.
const std::vector<std::string> kNtfLIIE = {
    "+proj=lcc", "+lat_1=46.8", "+lat_0=46.8", "+lon_0=0", "+k_0=0.99987742", "+x_0=600000",
    "+y_0=2200000", "+a=6378249.2", "+rf=293.4660212936269", "+pm=paris", "+towgs84=-168,-60,320",
    "+units=m", "+no_defs"};
// Target side. The zero +towgs84 makes the whole datum shift come from the source definition.
const std::vector<std::string> kL93 = {"+proj=lcc", "+lat_1=49", "+lat_2=44", "+lat_0=46.5",
                                       "+lon_0=3", "+x_0=700000", "+y_0=6600000", "+ellps=GRS80",
                                       "+towgs84=0,0,0", "+units=m", "+no_defs"};

// cs2cs from Lambert II étendu to Lambert 93 on (x, y) pairs.
std::vector<std::pair<double, double>> cs2cs(const std::vector<std::pair<double, double>>& pts)
{
    // One "x y" line per point, in the order of pts, so that result i belongs to point i.
    std::string entree;
    // Written and read with the C rules: the process runs in the user's locale.
    for (const auto& [x, y] : pts) {
        // x may use only the first 40 characters, which leaves room for the space and for y in the
        // rest. A value such as 600000 takes 13 characters with its six decimals.
        char ligne[80];
        char* f = std::to_chars(ligne, ligne + 40, x, std::chars_format::fixed, 6).ptr;
        *f++ = ' ';
        f = std::to_chars(f, ligne + 80, y, std::chars_format::fixed, 6).ptr;
        // The range ends at f because to_chars writes no terminating zero.
        entree.append(ligne, f) += '\n';
    }
    const std::string fichier = tavik::test::rootPath() + "/cs2cs_l93.txt";
    tavik::test::writeHostFile(fichier, entree);
    // Six decimals keep the reference far finer than the 1 mm tolerance of the checks.
    std::vector<std::string> argv = {"/usr/bin/cs2cs", "-f", "%.6f"};
    argv.insert(argv.end(), kNtfLIIE.begin(), kNtfLIIE.end());
    argv.push_back("+to");
    argv.insert(argv.end(), kL93.begin(), kL93.end());
    argv.push_back(fichier);
    int code = -1;
    const std::string sortie = tavik::test::runProgram(argv, &code);
    EXPECT_EQ(code, 0) << sortie;
    std::vector<std::pair<double, double>> r;
    const char* p = sortie.data();
    const char* fin = p + sortie.size();
    while (p < fin) {
        // Each output line carries x, y and a height. The height has to be read to reach the next
        // line, and is then dropped.
        double v[3];
        for (double& d : v) {
            while (p < fin && std::isspace(static_cast<unsigned char>(*p))) ++p;
            const auto res = std::from_chars(p, fin, d);
            // Whatever is not a number ends the reading, including the end of the text after a
            // last newline. The points read so far are returned, so callers assert the size before
            // indexing.
            if (res.ec != std::errc()) return r;
            p = res.ptr;
        }
        r.emplace_back(v[0], v[1]);
    }
    EXPECT_EQ(r.size(), pts.size()) << sortie;
    return r;
}

// A whole-metre result: cs2cs's value truncated, within 1 mm.
void entier(long obtenu, double reference, const std::string& quoi)
{
    // Together the two bounds accept the integer part of the reference. For 652345.7, 652345
    // passes and 652346 fails; for 652345.9995, both 652345 and 652346 pass, because a millimetre
    // can tip the truncation.
    EXPECT_LE(obtenu, reference + 1e-3) << quoi;
    EXPECT_GT(obtenu + 1, reference - 1e-3) << quoi;
}

// Texts of the message boxes shown since the last clear, in order. It is at namespace scope
// because the handler installed in SetUp captures nothing.
std::vector<std::string> g_boites;

// Gives each test fresh databases, the L-93 projection as default and message boxes that are
// recorded instead of shown.
class Lambert93 : public ::testing::Test {
protected:
    // Projections.DEF has to be in place before InitProjections, and both databases before their
    // rows are inserted.
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/Projections.DEF"), "C:\\TAVIK_32\\INI\\Projections.DEF",
                                  false));
        bureau::prepareBase();
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/GESULME/cadastre.mdb"), kCadastre, false));
        ASSERT_NE(CtesProj::InitProjections(1), nullptr);
        // The conversion refuses to run unless the default projection is Lambert 93, so this
        // precondition is checked before any test body.
        ASSERT_EQ(CtesProj::g_pProjDefGesulme, CtesProj::GetProjection("L-93"));
        g_boites.clear();
        // Answering IDOK at once keeps the run from waiting on a dialogue. The previous handler is
        // kept for TearDown.
        avant_ = sys::setMessageBoxHandler([](sys::Hwnd, std::string_view texte, std::string_view, unsigned) {
            g_boites.emplace_back(texte);
            return sys::IDOK;
        });
        // Rows sit on and just inside the band 1500000 to 3000000, whose ends are excluded:
        // 1500001 and 2999999 convert, 1500000 and 3000000 do not. Zone code 2 marks the source
        // rows in GCOMMUNES, 5 in the other two tables. The OBJECT 'court' has no point to
        // convert.
        shell("INSERT INTO GCOMMUNES (TCOM_INSEE, VAL_ALP, Z_LAMBERT, CO_X, CO_Y) VALUES "
              "('45001', 'UN', 2, 600000, 2200000), ('45002', 'DEUX', 2, 612345, 3000000), "
              "('45003', 'TROIS', 2, 612345, 1500000);"
              "INSERT INTO GPARCELLES (REF_ARC, CENT_X, CENT_Y, RAYON, PROJECTION) VALUES "
              "('L2-1', 618350, 2354480, 20, 5), ('L2-2', 570000, 1500001, 20, 5), ('L2-3', 990000, 2999999, 20, 5),"
              "('L2-4', 618350, 3000000, 20, 5), ('L2-5', 618350, 1500000, 20, 5);"
              "INSERT INTO GCHTMinMax (REF_ARC, NOM_CHT, X_MIN, Y_MIN, X_MAX, Y_MAX, ZON_LAM, OBJECT) VALUES "
              "('L2-1', 'A', 618200, 2354300, 618600, 2354700, 5, "
              "'C,_TL_,0;618300,2354400!10,0!10,10!}C,_TL_,0;618400,1500000!5,5!}C,_TL_,0;618450,2354500!-3,4!'),"
              "('L2-2', 'B', 618200, 2354300, 618600, 3000001, 5, 'court');");
        // Fractional coordinates show that the cadastre keeps reals where the office base
        // truncates to the metre. Parcel 2 and the upper corner of S2 lie outside the band.
        shell("INSERT INTO Centroides (Commune, Sect, NoParc, X, Y, R) VALUES "
              "('45001', 'A', 1, 600000.25, 2200000.75, 10), ('45001', 'A', 2, 600000.25, 3000000, 10);"
              "INSERT INTO MinMaxSections (XMin, YMin, XMax, YMax, Feuille) VALUES "
              "(617900.5, 2354100.5, 618900.5, 2355000.5, 'S1'), (617900, 2354100, 618900, 3000001, 'S2');",
              kCadastre);
    }
    void TearDown() override
    {
        // Restored first, so boxes raised from here on no longer reach g_boites.
        sys::setMessageBoxHandler(avant_);
        // Repeated until the result is no longer positive, since one call may not be enough to
        // close the base.
        while (g_CloseGesUlme() > 0) {
        }
    }
    // Runs the command with the cadastre database open.
    int lance()
    {
        // A second call in the same test reuses the connection already open.
        if (!g_pConnCadastreEdigeo) {
            Database base;
            g_pConnCadastreEdigeo = base.OpenDB(kCadastre, 0, db::adUseClient);
        }
        return GesulmeLambert93();
    }
    // Both databases as the shell sees them.
    static std::string etat()
    {
        // Whole rows are dumped, so a change in any column of these five tables shows up, not only
        // in the coordinates. Triggers do not appear in it.
        return shell("SELECT * FROM GCOMMUNES; SELECT * FROM GPARCELLES; SELECT * FROM GCHTMinMax;") + "\n" +
               shell("SELECT * FROM Centroides; SELECT * FROM MinMaxSections;", kCadastre);
    }
    sys::MessageBoxHandler avant_ = nullptr;
};

// An empty or non-numeric answer makes stol throw, which fails the test.
long nombre(const std::string& sql, const char* base = bureau::kBase) { return std::stol(shell(sql, base)); }
// Reads from the cadastre only. The result stays -1, which no check expects, when the query
// returns no number.
double reel(const std::string& sql)
{
    const std::string t = shell(sql, kCadastre);
    double v = -1;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

}  // namespace

// Runs the full conversion once, then compares each table with cs2cs for the rows in the band and
// with the inserted values for the others.
TEST_F(Lambert93, ValuesMatchCs2csAndOnlyTheBandIsSelected)
{
    // Rows already in Lambert 93 are recognised by their northing, above 6000000.
    const std::string avantL93 = shell("SELECT * FROM GPARCELLES WHERE CENT_Y > 6000000;");
    ASSERT_EQ(lance(), 1);
    EXPECT_EQ(g_boites, std::vector<std::string>{"Conversion Terminée"});
    // The checks below use these by index: 0 the commune, 1 to 3 the parcels, 4 and 5 the box
    // corners, 6 and 7 the OBJECT points, 8 the centroid, 9 and 10 the corners of S1, 11 the lower
    // corner of S2. A new point goes at the end.
    const auto ref = cs2cs({{600000, 2200000},
                            {618350, 2354480},
                            {570000, 1500001},
                            {990000, 2999999},
                            {618200, 2354300},
                            {618600, 2354700},
                            {618300, 2354400},
                            {618450, 2354500},
                            {600000.25, 2200000.75},
                            {617900.5, 2354100.5},
                            {618900.5, 2355000.5},
                            {617900, 2354100}});
    // Fatal, because the indexing below would otherwise run past the end.
    ASSERT_EQ(ref.size(), 12u);
    const auto xy = [](const std::string& ligne) {
        const size_t b = ligne.find('|');
        return std::pair<long, long>{std::stol(ligne.substr(0, b)), std::stol(ligne.substr(b + 1))};
    };
    // Communes: the band's row converted and marked; the bounds not selected.
    auto c = xy(shell("SELECT CO_X||'|'||CO_Y FROM GCOMMUNES WHERE TCOM_INSEE COLLATE BINARY='45001';"));
    entier(c.first, ref[0].first, "commune x");
    entier(c.second, ref[0].second, "commune y");
    // An explicit COLLATE BINARY overrides any collation declared on the column, so both the match
    // and the order are bytewise. Only 45001 moves from zone 2 to zone 6.
    EXPECT_EQ(shell("SELECT TCOM_INSEE||'|'||Z_LAMBERT||'|'||CO_Y FROM GCOMMUNES WHERE TCOM_INSEE COLLATE BINARY IN "
                    "('45001','45002','45003') ORDER BY 1 COLLATE BINARY;"),
              "45001|6|" + std::to_string(c.second) + "\n45002|2|3000000\n45003|2|1500000");
    // Parcels: 1500001 and 2999999 taken, 3000000 and 1500000 left; the
    // Lambert 93 rows untouched.
    for (int i = 0; i < 3; ++i) {
        // Parcel L2-1 pairs with ref[1], L2-2 with ref[2] and L2-3 with ref[3].
        const std::string r = "L2-" + std::to_string(i + 1);
        auto p = xy(shell("SELECT CENT_X||'|'||CENT_Y FROM GPARCELLES WHERE REF_ARC COLLATE BINARY='" + r + "';"));
        entier(p.first, ref[i + 1].first, r);
        entier(p.second, ref[i + 1].second, r);
        EXPECT_EQ(nombre("SELECT PROJECTION FROM GPARCELLES WHERE REF_ARC COLLATE BINARY='" + r + "';"), 6);
    }
    EXPECT_EQ(shell("SELECT REF_ARC||'|'||CENT_Y||'|'||PROJECTION FROM GPARCELLES WHERE REF_ARC COLLATE BINARY IN ('L2-4','L2-5') "
                    "ORDER BY 1 COLLATE BINARY;"),
              "L2-4|3000000|5\nL2-5|1500000|5");
    // The L2 rows are left out because a converted northing can now exceed 6000000 too.
    EXPECT_EQ(shell("SELECT * FROM GPARCELLES WHERE CENT_Y > 6000000 AND REF_ARC NOT LIKE 'L2-%';"), avantL93);
    // Chantier box and OBJECT: only the first points in the band change.
    auto bas = xy(shell("SELECT X_MIN||'|'||Y_MIN FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY='L2-1';"));
    auto haut = xy(shell("SELECT X_MAX||'|'||Y_MAX FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY='L2-1';"));
    entier(bas.first, ref[4].first, "x min");
    entier(bas.second, ref[4].second, "y min");
    entier(haut.first, ref[5].first, "x max");
    entier(haut.second, ref[5].second, "y max");
    const std::string objet = shell("SELECT OBJECT FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY='L2-1';");
    long x1 = 0, y1 = 0, x3 = 0, y3 = 0;
    // Each %ld is filled only if the literal text before it matches, so a count of 4 also proves
    // that the relative points between them and the second element, at 1500000, are unchanged.
    ASSERT_EQ(std::sscanf(objet.c_str(), "C,_TL_,0;%ld,%ld!10,0!10,10!}C,_TL_,0;618400,1500000!5,5!}C,_TL_,0;%ld,%ld!-3,4!",
                          &x1, &y1, &x3, &y3),
              4)
        << objet;
    entier(x1, ref[6].first, "objet 1");
    entier(y1, ref[6].second, "objet 1");
    entier(x3, ref[7].first, "objet 3");
    entier(y3, ref[7].second, "objet 3");
    // An upper corner outside the band stays; the row is still marked.
    auto haut2 = xy(shell("SELECT X_MAX||'|'||Y_MAX FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY='L2-2';"));
    // The corner is kept as a pair: x stays 618600 although only y is out of range.
    EXPECT_EQ(haut2, (std::pair<long, long>{618600, 3000001}));
    EXPECT_EQ(shell("SELECT ZON_LAM||'|'||OBJECT FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY IN ('L2-1','L2-2') ORDER BY REF_ARC COLLATE BINARY;"),
              "6|" + objet + "\n6|court");
    // Cadastre: reals within 1 mm; a corner outside the band kept.
    EXPECT_NEAR(reel("SELECT X FROM Centroides WHERE NoParc=1;"), ref[8].first, 1e-3);
    EXPECT_NEAR(reel("SELECT Y FROM Centroides WHERE NoParc=1;"), ref[8].second, 1e-3);
    // Exact comparison, since a row that is not selected must keep its stored value.
    EXPECT_EQ(reel("SELECT Y FROM Centroides WHERE NoParc=2;"), 3000000);
    EXPECT_NEAR(reel("SELECT XMin FROM MinMaxSections WHERE Feuille COLLATE BINARY='S1';"), ref[9].first, 1e-3);
    EXPECT_NEAR(reel("SELECT YMin FROM MinMaxSections WHERE Feuille COLLATE BINARY='S1';"), ref[9].second, 1e-3);
    EXPECT_NEAR(reel("SELECT XMax FROM MinMaxSections WHERE Feuille COLLATE BINARY='S1';"), ref[10].first, 1e-3);
    EXPECT_NEAR(reel("SELECT YMax FROM MinMaxSections WHERE Feuille COLLATE BINARY='S1';"), ref[10].second, 1e-3);
    EXPECT_NEAR(reel("SELECT XMin FROM MinMaxSections WHERE Feuille COLLATE BINARY='S2';"), ref[11].first, 1e-3);
    // The lower corner of S2 was converted just above while its upper one stays, so the two
    // corners of a section are judged separately.
    EXPECT_EQ(shell("SELECT XMax||'|'||YMax FROM MinMaxSections WHERE Feuille COLLATE BINARY='S2';", kCadastre), "618900.0|3000001.0");
}

// Converted northings lie above the band, so they are not picked up again. A run with nothing to
// convert still returns 1.
TEST_F(Lambert93, SecondRunConvertsNothing)
{
    ASSERT_EQ(lance(), 1);
    const std::string apres = etat();
    ASSERT_EQ(lance(), 1);
    EXPECT_EQ(etat(), apres);
}

// Calls ConvertitObjet directly. It edits the string in place and returns how many points it
// converted, at most one per element closed by '}'.
TEST_F(Lambert93, ObjectFirstPointsOnly)
{
    // P: 618400,2354400 through cs2cs, truncated to the metre.
    const auto ref = cs2cs({{618400, 2354400}});
    ASSERT_EQ(ref.size(), 1u);
    // The cast drops the decimals, as the conversion does for whole-metre values.
    const std::string p = std::to_string(static_cast<long>(ref[0].first)) + "," +
                          std::to_string(static_cast<long>(ref[0].second));
    const struct {
        const char* avant;
        int convertis;
        // A null pointer means that the text must come back unchanged.
        const char* apres;  // P: the converted point
    } cas[] = {
        {"C,_TL_,0;618400,1500000!5,5!}", 0, nullptr},  // northing at the band's foot
        {"C,_TL_,0;618400,3000000!5,5!}", 0, nullptr},  // and at its top
        {"C,_TL_,0;1,2!5,5!}", 0, nullptr},             // '!' too close to ';'
        {"C,_TL_,0;618400,2354400", 0, nullptr},        // no '!'
        {"C,_TL_,0;618400,2354400!5,5!}", 1, "C,_TL_,0;P!5,5!}"},
        {"A;618400,2354400!1,1!618400,2354400!}B;618400,2354400!}C;618400,1500000!}", 2,
         "A;P!1,1!618400,2354400!}B;P!}C;618400,1500000!}"},
    };
    CtesProj* de = CtesProj::GetProjection("L-IIE");
    CtesProj* vers = CtesProj::GetProjection("L-93");
    for (const auto& c : cas) {
        CString objet = c.avant;
        EXPECT_EQ(ConvertitObjet(de, vers, objet), c.convertis) << c.avant;
        std::string attendu = c.apres ? c.apres : c.avant;
        // Ends because the replacement holds only digits and a comma, never another P. The sample
        // texts must not use that letter for anything else.
        for (size_t i; (i = attendu.find('P')) != std::string::npos;) attendu.replace(i, 1, p);
        EXPECT_EQ(objet, attendu);
    }
}

// Each base is converted as a unit of its own, the office first. A refusal undoes the base it
// occurs in and leaves one already finished as it is.
TEST_F(Lambert93, RefusedWriteLeavesBothBasesUnchanged)
{
    // The last chantier row refuses its update: the communes and parcels
    // written before it are rolled back, the cadastre is not touched.
    shell("CREATE TRIGGER refus BEFORE UPDATE ON GCHTMinMax WHEN OLD.REF_ARC COLLATE BINARY='L2-2' "
          "BEGIN SELECT RAISE(ABORT, 'refus injecte'); END;");
    // Taken after the trigger is created and before the run, so it is the state the rollback has
    // to restore.
    const std::string avant = etat();
    EXPECT_EQ(lance(), 0);
    ASSERT_EQ(g_boites.size(), 1u);
    // Searching backwards from position 0 tests for a prefix; the text after it is left free.
    EXPECT_EQ(g_boites[0].rfind("Conversion de la base GESULME annulée, base inchangée :\n", 0), 0u) << g_boites[0];
    EXPECT_EQ(etat(), avant);
    // The cadastre alone refused: the office stays converted.
    shell("DROP TRIGGER refus;");
    shell("CREATE TRIGGER refus BEFORE UPDATE ON MinMaxSections WHEN OLD.Feuille COLLATE BINARY='S2' "
          "BEGIN SELECT RAISE(ABORT, 'refus injecte'); END;",
          kCadastre);
    // Only the cadastre is recorded, because the office base is expected to change in this run.
    const std::string cadastreAvant = shell("SELECT * FROM Centroides; SELECT * FROM MinMaxSections;", kCadastre);
    g_boites.clear();
    EXPECT_EQ(lance(), 0);
    // One box means that the final "Conversion Terminée" is not shown after a partial success.
    ASSERT_EQ(g_boites.size(), 1u);
    EXPECT_EQ(g_boites[0].rfind("Conversion de la base CADASTRE annulée", 0), 0u) << g_boites[0];
    EXPECT_EQ(shell("SELECT * FROM Centroides; SELECT * FROM MinMaxSections;", kCadastre), cadastreAvant);
    // Zone 6 on the row that was refused earlier shows that the office conversion was kept.
    EXPECT_EQ(nombre("SELECT ZON_LAM FROM GCHTMinMax WHERE REF_ARC COLLATE BINARY='L2-2';"), 6);
}

TEST_F(Lambert93, GuardsChangeNothing)
{
    const std::string avant = etat();
    // The name takes effect only through the InitProjections call that follows.
    std::strcpy(CtesProj::g_PROJDefGesulme, "L-IIE:");
    ASSERT_NE(CtesProj::InitProjections(1), nullptr);
    EXPECT_EQ(lance(), 0);
    // Put back because this global outlives the test and SetUp does not reset it. The check before
    // it is non-fatal, so this line is reached even when that check fails.
    std::strcpy(CtesProj::g_PROJDefGesulme, "L-93 :");
    ASSERT_NE(CtesProj::InitProjections(1), nullptr);
    EXPECT_EQ(g_boites, std::vector<std::string>{"Le Logiciel n'est pas en Lambert 93"});
    EXPECT_EQ(etat(), avant);
    // Projections.DEF without the source projection.
    std::string def = tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF");
    const size_t ligne = def.find("\nL-IIE");
    ASSERT_NE(ligne, std::string::npos);
    // Removes the line and its own newline. With newlines at 100 and 150, 50 characters go, from
    // 101 to 150, and the lines around it stay intact.
    def.erase(ligne + 1, def.find('\n', ligne + 1) - ligne);
    tavik::test::writeHostFile(sys::hostPath("C:\\TAVIK_32\\INI\\Projections.DEF"), def);
    ASSERT_NE(CtesProj::InitProjections(1), nullptr);
    // Makes sure the entry is really gone; otherwise the refusal below would prove nothing.
    ASSERT_EQ(CtesProj::GetProjection("L-IIE"), nullptr);
    // Drops the box of the first guard, so that the list holds only the second one.
    g_boites.clear();
    EXPECT_EQ(lance(), 0);
    EXPECT_EQ(g_boites, std::vector<std::string>{"Projections Non définies"});
    EXPECT_EQ(etat(), avant);
}
