// SCREPANC: parcel rows made from EDIGEO contours and centroid blocks of a
// drawing written by ezdxf, read back with the sqlite3 shell; a second
// run; a section typed with quotes; a process of the database side adding
// communes meanwhile.
#include <string>

#include <gtest/gtest.h>

#include "wyn/cadastre/RemembParcelles.h"
#include "wyn/tests/RemembAides.h"

using namespace rembtest;

namespace {

// Checks the parsing of EDIGEO identifiers on its own, then runs SCREPANC in the console host on
// generated drawings and compares the rows it leaves in the database. Each run needs its Base and
// its drawing built first, since the console script begins by making that chantier current. The
// rows below seed the command's edge cases: the largest commune index is 7, so new communes start
// at 8, and parcel ZB 0030 already exists, so it must be updated and not added.
const std::vector<std::string> kLignes = {
    "INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (3, '38', '185')",
    "INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (7, '41', '018')",
    "INSERT INTO PApport (ACommune, ASect, ANParc, AFolio, AExploitant) VALUES (1, 'ZB', '0030', '00001', 2)",
};

// A square of side 10 from its lower left corner; the first point is not repeated at the end.
std::vector<std::pair<double, double>> carre(double x, double y)
{
    return {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
}

}  // namespace

TEST(RemembParcelles, EdigeoIdentifiers)
{
    // An identifier reads as three characters of commune, five of section without their leading
    // zeros, then four of number: "12300A0B0012" gives 123, "00A0B" cut to "A0B", and 0012. The
    // department is padded to two digits, so "dep=4" gives 04123, and a missing one gives 00.
    const struct {
        const char* valeur;
        bool lu;
        const char *insee, *section, *numero;
    } kCas[] = {
        {"IDU_id=123000AB0012;Dep=45", true, "45123", "AB", "0012"},
        {"IDU_id=123000AB0012", true, "00123", "AB", "0012"},
        {"idu_id=12300A0B0012;dep=4", true, "04123", "A0B", "0012"},  // the section keeps its inner zeros
        {"X;Dep=45;IDU_ID=1230000Z0007", true, "45123", "Z", "0007"},
        {"DEP=45;IDU_ID=1230000Z0007", true, "00123", "Z", "0007"},  // "DEP=" at the start is not read
        {"IDU_ID=123;AB0012", false, "", "", ""},
        {"IDU_ID=;23000AB0012", true, "00;23", "AB", "0012"},      // a ";" only as its first character
        {"IDU_ID=12", true, "00012", "", ""},
        {"IDU=123000AB0012", false, "", "", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.valeur);
        std::string insee, section, numero;
        EXPECT_EQ(rememb_edigeo_idu(c.valeur, insee, section, numero), c.lu);
        EXPECT_EQ(insee, c.insee);
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(numero, c.numero);
    }
}

TEST(RemembParcelles, RowsMadeFromContoursAndCentroids)
{
    const Base b(kLignes);
    // The commune comes from the PAR prefix ("1ZA&25" is commune 1, section ZA) or else from the
    // layer: "4512301$PARC" is commune 45123, section 01, and so shares index 8 with the first
    // contour. "ZA$PARC" names no commune, which gives 0.
    const std::string dxf = dessin({
        poly(carre(0, 0), "EDI", {"EDIGEO$IDU_id=123000AB0012;Dep=45"}),
        poly(carre(20, 0), "EDI", {"EDIGEO$IDU_id=123000AB0013"}, "POLYLINE"),
        poly(carre(40, 0), "EDI"),  // no EDIGEO data: passed over
        bloc("1PARCA", 100.4, 200.6, {{"PAR", "1ZA&25"}, {"FOL", "42"}, {"EXP", "7 FERMIER"}}),
        bloc("1PARCN", 110, 210, {{"PAR", "1ZA&25"}, {"EXP", "0 X"}}),
        bloc("1PARC", 120, 220, {{"PAR", "25"}}, "4512301$PARC"),
        bloc("1PARC", 130, 230, {{"PAR", "26"}}, "ZA$PARC"),
        bloc("1PARC", 140, 240, {{"PAR", "1ZB&30"}, {"FOL", "42"}, {"EXP", "9"}}),
        bloc("1PARC", 150, 250, {{"PAR", "1A'B]&5"}}),
        bloc("1PARC", 160, 260, {{"PAR", "27"}}),  // no section, no zone
        bloc("1PARDMPC", 170, 270, {{"PAR", "1ZA&40"}}),  // not selected
    });
    std::string out = console(b, "SCREPANC\n\n", dxf);
    // Ten entities are selected: three polylines and seven blocks. Seven rows are added: six in
    // PApport and one in PNouvelles, because ZB 0030 was there already and parcel 27 has no
    // section.
    EXPECT_NE(out.find("\n10 Contours ; 7 Centroides Ajoutés"), std::string::npos) << out;
    EXPECT_EQ(b.sql("SELECT CIndex, Ccodep, Ccocom, quote(CCommune), quote([CDépartement]) FROM COMMUNES ORDER BY CIndex;"),
              "3|38|185|NULL|NULL\n7|41|018|NULL|NULL\n8|45|123|''|''\n9|00|123|''|''\n");
    // Centroids are rounded to whole units (100.4,200.6 becomes 100,201), and rows made from
    // contours have none. ZB 0030 shows its seeded folio 00001 and farmer 2 replaced by 00042 and
    // 9.
    const std::string apports =
        "0|ZA|0026|||130,230\n"
        "1|A'B]|0005|||150,250\n"
        "1|ZA|0025|00042|7|100,201\n"
        "1|ZB|0030|00042|9|140,240\n"
        "8|01|0025|||120,220\n"
        "8|AB|0012|||\n"
        "9|AB|0013|||\n";
    const char* requete =
        "SELECT ACommune, ASect, ANParc, AFolio, AExploitant, AXyCentro FROM PApport "
        "ORDER BY ACommune, ASect COLLATE BINARY, ANParc COLLATE BINARY;";
    EXPECT_EQ(b.sql(requete), apports);
    EXPECT_EQ(b.sql("SELECT NCommune, NSect, NNParc, NFolio, NExploitant, NXyCentro FROM PNouvelles;"),
              "1|ZA|0025|||110,210\n");
    // A second run adds nothing and writes the same values.
    out = console(b, "SCREPANC\n\n", dxf);
    EXPECT_NE(out.find("\n10 Contours ; 0 Centroides Ajoutés"), std::string::npos) << out;
    EXPECT_EQ(b.sql(requete), apports);
    EXPECT_EQ(b.sql("SELECT count(*) FROM COMMUNES;"), "4\n");
}

TEST(RemembParcelles, WithoutADatabaseNothingIsAsked)
{
    const Base b;
    // Cleared after Base has set it. The host is then called without the chantier line, which
    // would name the database again.
    chtdef.m_Fichiers.clear();
    const std::string out = wyntest::console(wyntest::kTag + "SCREPANC\n(tag \"SUITE\" 1)\n");
    EXPECT_NE(out.find("Vous devez avoir un fichier de remembrement OUVERT"), std::string::npos) << out;
    EXPECT_EQ(wyntest::tag(out, "SUITE"), "1");
}

TEST(RemembParcelles, CommunesAddedBesideTheDatabaseSideGetNoDuplicateIndex)
{
    const Base b(kLignes);
    std::vector<Ent> entites;
    for (int i = 0; i < 60; ++i) {
        char v[80];
        std::snprintf(v, sizeof v, "EDIGEO$IDU_id=%03d000AB0001;Dep=45", 100 + i);
        entites.push_back(poly(carre(20.0 * i, 0), "EDI", {v}));
    }
    const std::string dxf = dessin(entites);
    // The database side adds communes as it would (its largest index plus
    // one, in write transactions of its own) until SCREPANC's rows are in.
    const std::string script =
        "import sqlite3, sys, time\n"
        "c = sqlite3.connect(sys.argv[1], timeout=60, isolation_level=None)\n"
        "fin = time.time() + 90\n"
        "i = 0\n"
        "while time.time() < fin and c.execute('SELECT count(*) FROM PApport').fetchone()[0] < 61:\n"
        "    c.execute('BEGIN IMMEDIATE')\n"
        "    n = c.execute('SELECT coalesce(max(CIndex), 0) + 1 FROM COMMUNES').fetchone()[0]\n"
        "    c.execute(\"INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (?, '99', ?)\", (n, '%03d' % (i % 1000)))\n"
        "    c.execute('COMMIT')\n"
        "    i += 1\n"
        "    time.sleep(0.005)\n"
        "print(i)\n";
    int fd = -1;
    const pid_t pair = tavik::test::startProgram({"/usr/bin/python3", "-c", script, sys::hostPath(b.chemin)}, &fd);
    ASSERT_GT(pair, 0);
    const std::string out = console(b, "SCREPANC\n\n", dxf);
    // The wait is longer than the script's own 90 s limit.
    EXPECT_EQ(tavik::test::waitChild(pair, 120000), 0);
    EXPECT_GT(std::atoi(tavik::test::readCaptured(fd).c_str()), 0);
    EXPECT_NE(out.find("\n60 Contours ; 60 Centroides Ajoutés"), std::string::npos) << out;
    EXPECT_EQ(b.sql("SELECT count(*) FROM COMMUNES WHERE Ccodep COLLATE BINARY = '45';"), "60\n");
    EXPECT_EQ(b.sql("SELECT CIndex FROM COMMUNES GROUP BY CIndex HAVING count(*) > 1;"), "");
    // Every parcel points at a commune of its own.
    EXPECT_EQ(b.sql("SELECT count(DISTINCT ACommune) FROM PApport WHERE ACommune IN "
                    "(SELECT CIndex FROM COMMUNES WHERE Ccodep COLLATE BINARY = '45');"),
              "60\n");
}
