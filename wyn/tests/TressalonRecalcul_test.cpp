// The client-firm recalculation in the console host with the test plug-in:
// a drawing written by ezdxf (a parcel, two right-of-way contours, a
// division line), the consolidation fixture, the report read in the text
// window, the error markers and the control drawing read back by ezdxf.
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "wyn/tests/RemembAides.h"
#include "wyn/tests/TressalonAides.h"

using rembtest::json;
using rembtest::nombre;

namespace {

using tresstest::Att;
using tresstest::bloc;

std::string rect(double x0, double y0, double x1, double y1, const std::string& calque, const std::string& ltype = "")
{
    return "{\"poly\": [[" + nombre(x0) + ", " + nombre(y0) + "], [" + nombre(x1) + ", " + nombre(y0) + "], [" +
           nombre(x1) + ", " + nombre(y1) + "], [" + nombre(x0) + ", " + nombre(y1) + "]], \"calque\": " +
           json(calque) + ", \"ltype\": " + json(ltype) + ", \"ferme\": 1}";
}

std::string dessin(const std::vector<std::string>& entites)
{
    static int serie = 0;
    const std::string racine = tavik::test::rootPath() + "/tres_rec" + std::to_string(++serie);
    std::string j = "[";
    for (const std::string& e : entites) j += (j.size() > 1 ? ",\n" : "\n") + e;
    tavik::test::writeHostFile(racine + ".json", j + "]");
    lanceOracle("tressalon_marques_dessin.py", {racine + ".json", racine + ".dxf"});
    return racine + ".dxf";
}

}  // namespace

TEST(TressalonRecalcul, ReportsTheRightOfWayCumulsMarksErrorsAndWritesTheControlDrawing)
{
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, ASurfCad) VALUES (5, 12, 'AB', "
                            "'0045', 150)"});
    // Rights of way of 100 and 50 m2 on the parcels' layer; the division
    // E1 (x 0 to 6, 60 m2) cut by a line, E2 the second right of way.
    const std::string dxf = dessin({
        // With nodes where the division line meets it.
        "{\"poly\": [[0, 0], [6, 0], [10, 0], [10, 10], [6, 10], [0, 10]], \"calque\": \"PARCELLES\", \"ltype\": "
        "\"S20_LIMITE\", \"ferme\": 1}",
        rect(10, 0, 15, 10, "PARCELLES", "S20_LIMITE"),
        "{\"ligne\": [[6, 0], [6, 10]], \"calque\": \"PARCELLES\"}",
        bloc("1TERTRES", 7, 3,
             {{"PAR", "12AB&45", 7, 2}, {"NPAR", "1", 7, 1}, {"NTER", "3", 8, 1}, {"R1", "E", 3, 5},
              {"SR1", "E=0", 3, 4}, {"R2", "E", 12.5, 5}, {"SR2", "E=0", 12.5, 4}},
             "PARCELLES"),
        // A boundary marker coloured 230 by its numbering: it stays.
        "{\"bloc\": \"BORNE\", \"x\": 100, \"y\": 100, \"couleur\": 230, \"attributs\": [[\"NO\", \"012A002\", 100, 98]]}",
        // Only R and P: an error even when computed.
        bloc("1TERTRES", 50, 50, {{"PAR", "12AB&46", 50, 49}, {"NPAR", "2", 50, 48}, {"R1", "R", 51, 51}},
             "PARCELLES"),
    });
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        out = rembtest::console(b,
                                "(tsttres \"base\" \"TRES\")\n"
                                "(tsttresb \"INTEGRE\" \"projet\" \"**Courant**\" \"mode_centros\" \"A\" \"texte_a\" "
                                "\"$ERR_TRES\" \"dwg_controle\" \"CTRL\")\n"
                                "(tsttresb \"RECALCUL\")\n\n"
                                "SAVEAS\n2000\nZ:" + apres + "\n",
                                "Z:" + dxf);
    });
    EXPECT_NE(fenetre.find("Surface=100.00 CumulER=60.00 Ecart=40.00"), std::string::npos) << fenetre << out;
    EXPECT_NE(fenetre.find("Surface=50.00 CumulER=50.00 Ecart=0.00"), std::string::npos) << fenetre;
    EXPECT_NE(fenetre.find("\n\n Surface sur 2 contours Emprise=150.00 (0 Ouvertes) ; Cumul des Ei=110.00 Ecart = 40.00 "),
              std::string::npos)
        << fenetre;
    EXPECT_NE((out + fenetre).find(" Pas de controle car la couche 'CFIL' Manque"), std::string::npos) << out;
    EXPECT_NE(fenetre.find(" ERREURS ****\n"), std::string::npos) << fenetre;
    // The marker of the R-only centroid.
    const std::string lu = lanceOracle("tressalon_marques_lit.py", {apres});
    EXPECT_NE(lu.find("POINT $ERR_TRES 230 50.0000 50.0000"), std::string::npos) << lu;
    EXPECT_NE(lu.find("INSERT BORNE 0 230 100.0000 100.0000"), std::string::npos) << lu;
    // The computed centroid's block rewritten (its surfaces).
    EXPECT_EQ(lu.find(" SR1=E=0@"), std::string::npos) << lu;
    // The control drawing beside the chantier file, with the divisions'
    // contours.
    const std::string ctrl = b.cht.substr(0, b.cht.rfind('\\')) + "\\CTRL.DWG";
    ASSERT_TRUE(sys::fileExists(ctrl)) << out;
    std::string octets;
    ASSERT_TRUE(sys::readFile(ctrl, octets));
    EXPECT_EQ(octets.compare(0, 18, "AutoCAD Binary DXF"), 0) << octets.substr(0, 30);
    const std::string controle = python(
        "import sys, ezdxf\n"
        "def calque(e):\n"
        "    try:\n"
        "        return e.dxf.layer\n"
        "    except ezdxf.DXFError:\n"
        "        for sc in e.xtags.subclasses:\n"
        "            for t in sc:\n"
        "                if t.code == 8:\n"
        "                    return t.value\n"
        "    return '?'\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "print(sorted(e.dxftype() + ':' + calque(e) for e in d.modelspace()))\n",
        ctrl);
    EXPECT_NE(controle.find("E_EMPR_C"), std::string::npos) << controle;
}

TEST(TressalonRecalcul, ProvisionalRunLeavesTheBlocksAndWithoutControlDrawingWritesNone)
{
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, ASurfCad) VALUES (5, 12, 'AB', "
                            "'0045', 150)"});
    const std::string dxf = dessin({
        "{\"poly\": [[0, 0], [6, 0], [10, 0], [10, 10], [6, 10], [0, 10]], \"calque\": \"PARCELLES\", \"ltype\": "
        "\"S20_LIMITE\", \"ferme\": 1}",
        rect(10, 0, 15, 10, "PARCELLES", "S20_LIMITE"),
        "{\"ligne\": [[6, 0], [6, 10]], \"calque\": \"PARCELLES\"}",
        bloc("1TERTRES", 7, 3,
             {{"PAR", "12AB&45", 7, 2}, {"NPAR", "1", 7, 1}, {"NTER", "3", 8, 1}, {"R1", "E", 3, 5},
              {"SR1", "E=0", 3, 4}, {"R2", "E", 12.5, 5}, {"SR2", "E=0", 12.5, 4}},
             "PARCELLES"),
    });
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    const std::string out = rembtest::console(b,
                                              "(tsttres \"base\" \"TRES\")\n"
                                              "(tsttresb \"INTEGRE\" \"projet\" \"**Courant**\" \"mode_centros\" \"A\" "
                                              "\"type_calcul\" 1 \"dwg_controle\" \"\")\n"
                                              "(tsttresb \"RECALCUL\")\n\n"
                                              "SAVEAS\n2000\nZ:" + apres + "\n",
                                              "Z:" + dxf);
    const std::string lu = lanceOracle("tressalon_marques_lit.py", {apres});
    // The block as it was read: its letters and surfaces untouched.
    EXPECT_NE(lu.find(" R1=E@"), std::string::npos) << lu << out;
    EXPECT_NE(lu.find(" SR1=E=0@"), std::string::npos) << lu;
    EXPECT_NE(lu.find(" SR2=E=0@"), std::string::npos) << lu;
    EXPECT_FALSE(sys::fileExists(b.cht.substr(0, b.cht.rfind('\\')) + "\\CTRL.DWG"));
    EXPECT_FALSE(sys::fileExists(b.cht.substr(0, b.cht.rfind('\\')) + "\\.DWG"));
}

// Rights of way drawn on a layer of no vector layer. The first has parcel
// lines all round, a line across it between its two divisions and a loose
// line inside one: with a CFIL layer in the project, the loose line comes
// out as an LDESCEAU polyline, the line between the divisions (their
// contours searched on a copy of the application's several layers) does
// not. The second has a parcel line under its
// bottom side only: the sides no parcel line follows come out as one
// LEDFHTS polyline, where shapely's difference of its outline and the
// parcel lines puts them.
TEST(TressalonRecalcul, ContoursLeavingTheVectorsAndLooseLinesInside)
{
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, ASurfCad) VALUES (5, 12, 'AB', "
                            "'0045', 100)"});
    const std::vector<std::array<double, 4>> lignes = {
        {0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 5}, {0, 5, 0, 0},
        {0, 5, 10, 5}, {6, 6, 8, 8}, {20, 0, 30, 0}};
    std::vector<std::string> entites = {
        rect(0, 0, 10, 10, "CONTOURS", "S20_LIMITE"),
        rect(20, 0, 30, 10, "CONTOURS", "S20_LIMITE"),
        bloc("1TERTRES", 5, 4,
             {{"PAR", "12AB&45", 5, 3}, {"NPAR", "1", 5, 2}, {"R1", "E", 3, 2}, {"SR1", "E=0", 3, 1.5},
              {"R2", "E", 3, 8}, {"SR2", "E=0", 3, 7.5}},
             "PARCELLES"),
    };
    std::string segments;
    for (const auto& l : lignes) {
        entites.push_back("{\"ligne\": [[" + nombre(l[0]) + ", " + nombre(l[1]) + "], [" + nombre(l[2]) + ", " +
                          nombre(l[3]) + "]], \"calque\": \"PARCELLES\"}");
        segments += nombre(l[0]) + " " + nombre(l[1]) + " " + nombre(l[2]) + " " + nombre(l[3]) + "\n";
    }
    const std::string dxf = dessin(entites);
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        out = rembtest::console(b,
                                "(tsttres \"base\" \"TRES\")\n(S_VCINIT \"CFIL\" \"CFIL\" \"*\")\n"
                                "(tsttresb \"INTEGRE\" \"projet\" \"**Courant**\" \"mode_centros\" \"A\" \"texte_a\" "
                                "\"$ERR_TRES\" \"dwg_controle\" \"\")\n"
                                "(tsttresb \"RECALCUL\")\n\n"
                                "SAVEAS\n2000\nZ:" + apres + "\n",
                                "Z:" + dxf);
    });
    std::string polys;
    {
        std::istringstream lu(lanceOracle("dessin_lit.py", {apres}));
        for (std::string l; std::getline(lu, l);)
            if (l.rfind("POLY $ERR_TRES ", 0) == 0) polys += l.substr(15) + "\n";
    }
    tavik::test::writeHostFile(dxf + ".polys", polys);
    tavik::test::writeHostFile(dxf + ".lignes", segments);
    const std::string verdict = python(R"(import sys
from shapely.geometry import LineString, Polygon
from shapely.ops import unary_union
lignes = [LineString([(float(v[0]), float(v[1])), (float(v[2]), float(v[3]))])
          for v in (l.split() for l in open(sys.argv[2]) if l.strip())]
faites = {'LDESCEAU': [], 'LEDFHTS': []}
for l in open(sys.argv[1]):
    t, pts = l.split(' | ')
    q = [tuple(map(float, p.split()[:2])) for p in pts.split(' ; ')]
    faites[t.split()[0]].append(LineString(q))
emprise = Polygon([(0, 0), (10, 0), (10, 10), (0, 10)])
libre = LineString([(6, 6), (8, 8)])
hors = Polygon([(20, 0), (30, 0), (30, 10), (20, 10)]).exterior.difference(unary_union(lignes))
def egal(a, b):
    a, b = unary_union(a), unary_union(b)
    return a.symmetric_difference(b).length < 1e-6 and abs(a.length - b.length) < 1e-6
print('LDESCEAU', any(egal([f], [libre]) for f in faites['LDESCEAU']),
      all(emprise.covers(f) for f in faites['LDESCEAU']))
print('LEDFHTS', len(faites['LEDFHTS']), egal(faites['LEDFHTS'], [hors]))
partage = LineString([(0, 5), (10, 5)])
print('PARTAGE', any(f.intersection(partage).length > 1e-6 for f in faites['LDESCEAU']))
print('SEULE', egal(faites['LDESCEAU'], [libre]))
)",
                                       dxf + ".polys", {sys::hostPath(dxf + ".lignes")});
    // The loose line among them, every one inside the right of way.
    EXPECT_NE(verdict.find("LDESCEAU True True"), std::string::npos) << verdict << polys << out << fenetre;
    EXPECT_NE(verdict.find("LEDFHTS 1 True"), std::string::npos) << verdict << polys;
    // The line between the two divisions bounds one on each side: it is no
    // error, and the loose line is the only one.
    EXPECT_NE(verdict.find("PARTAGE False"), std::string::npos) << verdict << polys;
    EXPECT_NE(verdict.find("SEULE True"), std::string::npos) << verdict << polys;
    EXPECT_EQ(out.find(" Pas de controle car la couche 'CFIL' Manque"), std::string::npos) << out;
}

// A division E whose point lies in no right-of-way contour, while there
// are contours, is listed in the summary as outside them, and counts as
// one error.
TEST(TressalonRecalcul, ADivisionOutsideEveryRightOfWayIsListed)
{
    const rembtest::Base b({"INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, ASurfCad) VALUES (5, 12, 'AB', "
                            "'0045', 100)"});
    const std::string dxf = dessin({
        rect(0, 0, 10, 10, "PARCELLES", "S20_LIMITE"),
        rect(20, 0, 30, 10, "PARCELLES"),
        bloc("1TERTRES", 25, 5, {{"PAR", "12AB&45", 25, 4}, {"NPAR", "1", 25, 3}, {"R1", "E", 23, 6}, {"SR1", "E=0", 23, 5}},
             "PARCELLES"),
    });
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        out = rembtest::console(b,
                                "(tsttres \"base\" \"TRES\")\n"
                                "(tsttresb \"INTEGRE\" \"projet\" \"**Courant**\" \"mode_centros\" \"A\" \"texte_a\" "
                                "\"$ERR_TRES\" \"dwg_controle\" \"\")\n"
                                "(tsttresb \"RECALCUL\")\n\n",
                                "Z:" + dxf);
    });
    EXPECT_NE(fenetre.find("\n****Centros Emprise Hors contours S20* (E! ) "), std::string::npos) << fenetre << out;
    EXPECT_NE(fenetre.find("Surface=100.00 CumulER=0.00 Ecart=100.00"), std::string::npos) << fenetre;
}
