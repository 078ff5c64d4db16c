// The import of the DMPC entered in the land-consolidation database, in the
// console host with the test plug-in: a consolidation database made by the
// cadastre's fixture (rows read back with the sqlite3 shell), a drawing
// written by ezdxf and read back by ezdxf, the export files re-read by a
// Python reader of their line table; a statement failing in the middle of
// a centroid (a trigger) leaves none of its rows.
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

std::string carre(double x, double y, double c, const std::string& calque, const std::string& ltype)
{
    return "{\"poly\": [[" + nombre(x) + ", " + nombre(y) + "], [" + nombre(x + c) + ", " + nombre(y) + "], [" +
           nombre(x + c) + ", " + nombre(y + c) + "], [" + nombre(x) + ", " + nombre(y + c) + "]], \"calque\": " +
           json(calque) + ", \"ltype\": " + json(ltype) + ", \"ferme\": 1}";
}

std::string dessin(const std::vector<std::string>& entites)
{
    static int serie = 0;
    const std::string racine = tavik::test::rootPath() + "/tres_imp" + std::to_string(++serie);
    std::string j = "[";
    for (const std::string& e : entites) j += (j.size() > 1 ? ",\n" : "\n") + e;
    tavik::test::writeHostFile(racine + ".json", j + "]");
    lanceOracle("tressalon_marques_dessin.py", {racine + ".json", racine + ".dxf"});
    return racine + ".dxf";
}

const std::vector<std::string> kLignes = {
    "CREATE TABLE ZEVPapport (ZANo LONG, ZANat TEXT(10), ZASurf DOUBLE)",
    "INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (12, '38', '185')",
    "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, AFolio, ASurfCad, AXyCentro, ADrapeau, ANORDRE, ADmpcNo, "
    "ADmpcDate) VALUES (5, 12, 'AB', '0045', '00123', 900, '1,1', 3, 7, '17', '12/05/2026')",
    "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc) VALUES (9, 12, 'AB', '0046')",
    "INSERT INTO ZEVPapport (ZANo, ZANat, ZASurf) VALUES (5, 'DPT', 900)",
    "INSERT INTO ZEVETATPARC (OIndex, ERELIQ, SURF, NDEFI) VALUES (5, 'E', 120.6, '47')",
    "INSERT INTO ZEVETATPARC (OIndex, ERELIQ, SURF, NDEFI) VALUES (5, 'R', 779.4, '48')",
    "INSERT INTO ZEVETATPARC (OIndex, ERELIQ, SURF, NDEFI) VALUES (5, 'X', 1, '0')",
};

// The centroid of 12AB&45 with divisions E0 and R0, its mother label, and a
// contour of the parcels to integrate.
std::vector<std::string> entites()
{
    return {bloc("1TERTRES", 50, 50,
                 {{"PAR", "12AB&45", 50, 46}, {"NPAR", "1", 50, 43}, {"NTER", "3", 50, 40}, {"R1", "E0", 44, 56},
                  {"SR1", "E=120", 44, 53}, {"R2", "R0", 56, 56}, {"SR2", "R=780", 56, 53}},
                 "PARCELLES"),
            bloc("1PARC", 52, 60, {{"PARC", "12AB&45", 52, 58}}, "PARCELLES"),
            carre(30, 30, 40, "PARCELLES", "S20_LIMITE")};
}

std::string script(const std::string& apres)
{
    return "(tsttres \"base\" \"TRES\")\n"
           "(tsttresb \"INTEGRE\" \"projet\" \"**Courant**\" \"mode_centros\" \"A\")\n"
           "(tsttresb \"IMPORT\")\n"
           "SAVEAS\n2000\nZ:" + apres + "\n";
}

}  // namespace

TEST(TressalonImport, NewParcelsLabelsDanumAndExportOnce)
{
    const rembtest::Base b(kLignes);
    const std::string dxf = dessin(entites());
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    const std::string out = rembtest::console(b, script(apres), "Z:" + dxf);
    // 0047 and 0048 added from the mother field by field; 0046 was there.
    EXPECT_EQ(b.sql("SELECT AIndex, ACommune, ASect, ANParc, AFolio, ASurfCad, AXyCentro, ADrapeau, ANORDRE, "
                    "ARefContour, AParcMere, ADmpcNo FROM PApport ORDER BY AIndex;"),
              "5|12|AB|0045|00123|900.0|1,1|3|7|||.17\n"
              "9|12|AB|0046||||||||\n"
              "10|12|AB|0047|00123|120.6|44,56|0|0|0|0045|17\n"
              "11|12|AB|0048|00123|779.4|56,56|0|0|0|0045|17\n")
        << out;
    // The mother's one nature: "DP..." becomes "S", the surface truncated.
    EXPECT_EQ(b.sql("SELECT ZANo, ZANat, ZASurf FROM ZEVPapport ORDER BY ZANo;"), "5|DPT|900.0\n10|S|120.0\n11|S|779.0\n") << out;
    const std::string lu = lanceOracle("tressalon_marques_lit.py", {apres});
    // DANUM, the letters locked, the mother's label struck out, the new
    // labels where no label was.
    EXPECT_NE(lu.find("DANUM=E0=12AB&47;R0=12AB&48;@"), std::string::npos) << lu << out;
    EXPECT_NE(lu.find("R1=E0.@"), std::string::npos) << lu;
    EXPECT_NE(lu.find("R2=R0.@"), std::string::npos) << lu;
    EXPECT_NE(lu.find("INSERT 1PARCANC PARCELLES 256 52.0000 60.0000 0.0000 | PARC=12AB&45@"), std::string::npos) << lu;
    EXPECT_NE(lu.find(" RAYE======@"), std::string::npos) << lu;
    EXPECT_NE(lu.find("INSERT 1PARCDA PARCNOV 256 44.0000 56.0000 0.0000 | PARCDA=12AB&47@"), std::string::npos) << lu;
    EXPECT_NE(lu.find("INSERT 1PARCDA PARCNOV 256 56.0000 56.0000 0.0000 | PARCDA=12AB&48@"), std::string::npos) << lu;
    // One export file, its lines read back.
    std::string dossier = b.chemin.substr(0, b.chemin.rfind('.')) + "_DMPC";
    std::string texte;
    ASSERT_TRUE(sys::readFile(dossier + "\\DMPC_ 12_38185_01.TXT", texte)) << out;
    EXPECT_FALSE(sys::fileExists(dossier + "\\DMPC_ 12_38185_02.TXT"));
    const std::string copie = tavik::test::rootPath() + "/dmpc_import.txt";
    tavik::test::writeHostFile(copie, texte);
    EXPECT_EQ(lanceOracle("tressalon_dmpc_lit.py", {copie}),
              "38185|AB|0045|0|E|47|A|121|17|12/05/2026|||\n"
              "38185|AB|0045|0|R|48|B|779|17|12/05/2026|||\n");
    // A second import: no new row, no second file, DANUM the same.
    const std::string apres2 = dxf.substr(0, dxf.size() - 4) + "_apres2.dxf";
    const std::string out2 = rembtest::console(b, script(apres2), "Z:" + apres);
    EXPECT_EQ(b.sql("SELECT COUNT(*) FROM PApport; SELECT COUNT(*) FROM ZEVPapport;"), "4\n3\n") << out2;
    EXPECT_FALSE(sys::fileExists(dossier + "\\DMPC_ 12_38185_02.TXT")) << out2;
    EXPECT_NE(lanceOracle("tressalon_marques_lit.py", {apres2}).find("DANUM=E0=12AB&47;R0=12AB&48;@"),
              std::string::npos);
}

TEST(TressalonImport, AFailingStatementLeavesNoneOfTheCentroidsRows)
{
    const rembtest::Base b(kLignes);
    cadtest::sqlite(b.chemin, "CREATE TRIGGER panne BEFORE INSERT ON ZEVPapport BEGIN SELECT RAISE(ABORT, 'panne'); END;");
    const std::string dxf = dessin(entites());
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    std::string out;
    const std::string fenetre =
        tavik::test::consoleOutput([&] { out = rembtest::console(b, script(apres), "Z:" + dxf); });
    EXPECT_NE((out + fenetre).find("panne"), std::string::npos) << out << fenetre;
    EXPECT_NE(fenetre.find(" Parcelle 12 AB&0045 : rien "), std::string::npos) << fenetre;
    EXPECT_EQ(b.sql("SELECT AIndex, ANParc, ADmpcNo FROM PApport ORDER BY AIndex; SELECT COUNT(*) FROM ZEVPapport;"),
              "5|0045|17\n9|0046|\n1\n")
        << out;
    const std::string dossier = b.chemin.substr(0, b.chemin.rfind('.')) + "_DMPC";
    EXPECT_FALSE(sys::fileExists(dossier + "\\DMPC_ 12_38185_01.TXT")) << out;
}

// The synchronisation and the terrier/folio copy on the same fixture:
// folio and owner, terrier, the centroids without terrier, "+" numbers
// passed over.
TEST(TressalonImport, SynchronisationAndTerrierFolioCopy)
{
    const rembtest::Base b({
        "INSERT INTO PApport (AIndex, ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (5, 12, 'AB', '0045', '00123', 100)",
        "INSERT INTO COMPTES (CFOLIO, NomCourt) VALUES ('00123', 'DUPONT')",
        "INSERT INTO COMPTECOMMUNE (CCINDEX, CFOLIO, CTERRIER) VALUES (12, '00123', '7')",
    });
    auto centro = [](double x, const char* par, const char* npar, const char* nter) {
        std::vector<Att> a = {{"PAR", par, x, 46}, {"NPAR", npar, x, 43}, {"FOL", "00123:X", x, 37},
                              {"R1", "E", x + 2, 56}, {"SR1", "E=100", x + 2, 53}};
        if (nter) a.push_back({"NTER", nter, x, 40});
        return bloc("1TERTRES", x, 50, a, "PARCELLES");
    };
    const std::string dxf = dessin({centro(50, "12AB&45", "1", "3"), centro(80, "12AB&46", "3", nullptr),
                                    centro(110, "12AB&47", "+5", "4")});
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        out = rembtest::console(b,
                                "(tsttresb \"SYNCHRO\" \"mode_centros\" \"A\" \"texte_a\" \"$ERR_TRES\")\n\n"
                                "SAVEAS\n2000\nZ:" + apres + "\n",
                                "Z:" + dxf);
    });
    EXPECT_NE(out.find("\nParcelle NPARC=3 12AB&0046 Sans Terrier"), std::string::npos) << out;
    EXPECT_NE(out.find(" Centroides Mis à Jour ; "), std::string::npos) << out;
    const std::string lu = lanceOracle("tressalon_marques_lit.py", {apres});
    // The folio's owner brought into FOL; markers for the centroid without
    // terrier only ("+" passed over).
    EXPECT_NE(lu.find("FOL=00123:DUPONT@"), std::string::npos) << lu << out;
    EXPECT_NE(lu.find("POINT $ERR_TRES 230 80.0000 50.0000"), std::string::npos) << lu;
    EXPECT_EQ(lu.find("POINT $ERR_TRES 230 110.0000 50.0000"), std::string::npos) << lu;
    // The terrier of the folio into NTER.
    const std::string apres2 = dxf.substr(0, dxf.size() - 4) + "_apres2.dxf";
    out = rembtest::console(b, "(tsttresb \"TERFOL\" \"mode_centros\" \"A\")\nSAVEAS\n2000\nZ:" + apres2 + "\n",
                            "Z:" + dxf);
    EXPECT_NE(out.find("\n 3 Entités Mise à Jour"), std::string::npos) << out;
    const std::string lu2 = lanceOracle("tressalon_marques_lit.py", {apres2});
    EXPECT_NE(lu2.find("NTER=7@"), std::string::npos) << lu2 << out;
}

// The new-parcel labels' contour walked: the sides of the divisions'
// contour that come from a right-of-way layer (LEMP) become LPARCDA
// polylines on PARCANC2 (a run ends at the contour's start), each side
// once although both divisions share the contour: together they are
// shapely's part of the contour on those lines, without overlap.
TEST(TressalonImport, RightOfWaySidesOfTheNewParcelsContour)
{
    const rembtest::Base b(kLignes);
    std::vector<std::string> e = entites();
    e.pop_back();  // the contour polyline: drawn as lines here
    const struct {
        double xa, ya, xb, yb;
        const char* calque;
    } cotes[] = {{30, 30, 70, 30, "PARCELLES"}, {70, 30, 70, 70, "PARCELLES"},
                 {70, 70, 30, 70, "LIMEMP"}, {30, 70, 30, 30, "LIMEMP"}};
    std::string emp;
    for (const auto& c : cotes) {
        e.push_back("{\"ligne\": [[" + nombre(c.xa) + ", " + nombre(c.ya) + "], [" + nombre(c.xb) + ", " +
                    nombre(c.yb) + "]], \"calque\": " + json(c.calque) + "}");
        if (std::string(c.calque) == "LIMEMP")
            emp += nombre(c.xa) + " " + nombre(c.ya) + " " + nombre(c.xb) + " " + nombre(c.yb) + "\n";
    }
    const std::string dxf = dessin(e);
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    std::string out;
    const std::string fenetre = tavik::test::consoleOutput([&] {
        out = rembtest::console(
            b, "(tsttres \"base\" \"TRES\")\n(S_VCINIT \"LEMP\" \"LIMEMP\" \"*\")\n" + script(apres).substr(24),
            "Z:" + dxf);
    });
    ASSERT_NE((out + fenetre).find("Centroide 1PARCDA : 12AB&47  Ajouté"), std::string::npos) << out << fenetre;
    std::string polys;
    {
        std::istringstream lu(lanceOracle("dessin_lit.py", {apres}));
        for (std::string l; std::getline(lu, l);)
            if (l.find("LPARCDA") != std::string::npos) polys += l + "\n";
    }
    tavik::test::writeHostFile(dxf + ".polys", polys);
    tavik::test::writeHostFile(dxf + ".emp", emp);
    const std::string verdict = python(R"(import sys
from shapely.geometry import LineString, Polygon
from shapely.ops import unary_union
faites = []
for l in open(sys.argv[1]):
    t, pts = l.split(' | ')
    sep = ' ; ' if ' ; ' in pts else ' '
    q = [tuple(map(float, p.replace(',', ' ').split()[:2])) for p in pts.split(sep) if p.strip()]
    faites.append((t.split()[0], t.split()[1], LineString(q)))
emp = unary_union([LineString([(float(v[0]), float(v[1])), (float(v[2]), float(v[3]))])
                   for v in (l.split() for l in open(sys.argv[2]) if l.strip())])
attendu = Polygon([(30, 30), (70, 30), (70, 70), (30, 70)]).exterior.intersection(emp)
tout = unary_union([g for _, _, g in faites])
print('CALQUES', sorted(set(c for _, c, _ in faites)))
print('EGAL', tout.symmetric_difference(attendu).length < 1e-6,
      abs(sum(g.length for _, _, g in faites) - attendu.length) < 1e-6)
)",
                                       dxf + ".polys", {sys::hostPath(dxf + ".emp")});
    EXPECT_NE(verdict.find("CALQUES ['PARCANC2']"), std::string::npos) << verdict << polys << out;
    EXPECT_NE(verdict.find("EGAL True True"), std::string::npos) << verdict << polys;
}

// A label of the new number already in the drawing 200 m from its
// division's point: no label added, the log line and the box say it lies
// more than 150 m away.
TEST(TressalonImport, ANewNumbersLabelFarFromItsDivisionIsReported)
{
    const rembtest::Base b(kLignes);
    std::vector<std::string> e = entites();
    e.push_back(bloc("1PARCDA", 244, 56, {{"PARCDA", "12AB&47", 244, 54}}, "PARCNOV"));
    const std::string dxf = dessin(e);
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    std::string out;
    const std::string fenetre =
        tavik::test::consoleOutput([&] { out = rembtest::console(b, script(apres), "Z:" + dxf); });
    const std::string ligne = "EmpRel 'E0'='12AB&47' : Existe déja en Autocad(XY=244.00,56.00) ***** A PLUS de 150 Metres";
    EXPECT_NE(out.find(ligne), std::string::npos) << out;
    const std::string lu = lanceOracle("tressalon_marques_lit.py", {apres});
    // 48 added beside its division, 47 left alone (one label of it).
    EXPECT_NE(lu.find("INSERT 1PARCDA PARCNOV 256 56.0000 56.0000 0.0000 | PARCDA=12AB&48@"), std::string::npos) << lu;
    EXPECT_EQ(lu.find("INSERT 1PARCDA PARCNOV 256 44.0000 56.0000"), std::string::npos) << lu;
    EXPECT_NE(lu.find("INSERT 1PARCDA PARCNOV 256 244.0000 56.0000 0.0000 | PARCDA=12AB&47@"), std::string::npos) << lu;
}
