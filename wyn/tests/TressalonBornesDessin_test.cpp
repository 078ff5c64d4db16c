// SCENTBLOQUE and the boundary-marker numbering of the client-firm dialog
// in the console host with the test plug-in, on drawings written by ezdxf
// and read back by ezdxf; chainages and sides of an oblique axis against
// shapely's project and the cross product.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"
#include "wyn/tests/RemembAides.h"

using rembtest::json;
using rembtest::nombre;

namespace {

// Carries no coordinates: bloc writes null for both, which leaves the place of the text to the
// drawing script.
struct Att {
    std::string tag, texte;
};

// A block with its attributes placed 2.5 heights apart (off every
// template place).
std::string bloc(const std::string& nom, double x, double y, const std::vector<Att>& a, int couleur = -1)
{
    // The separator goes before each element but the first, so an empty attribute list still gives
    // the valid "[]".
    std::string t;
    for (const Att& v : a) t += (t.empty() ? "" : ", ") + ("[" + json(v.tag) + ", " + json(v.texte) + ", null, null]");
    // A negative couleur drops the key from the JSON instead of writing a colour number.
    return "{\"bloc\": " + json(nom) + ", \"x\": " + nombre(x) + ", \"y\": " + nombre(y) +
           (couleur >= 0 ? ", \"couleur\": " + std::to_string(couleur) : std::string()) + ", \"attributs\": [" + t +
           "]}";
}

// Writes the entities as a JSON array, has the oracle script turn it into a DXF and returns the
// host path of that file, without a drive letter. lance adds "Z:" where the console needs it,
// while the Python scripts take the path as it is.
std::string dessin(const std::vector<std::string>& entites)
{
    // Numbers the files across calls, so a test that makes two drawings does not overwrite its
    // first one.
    static int serie = 0;
    const std::string racine = tavik::test::rootPath() + "/tres_b" + std::to_string(++serie);
    std::string j = "[";
    // j starts as "[", so a size above 1 means an entity is already there and a comma is due.
    for (const std::string& e : entites) j += (j.size() > 1 ? ",\n" : "\n") + e;
    tavik::test::writeHostFile(racine + ".json", j + "]");
    lanceOracle("tressalon_marques_dessin.py", {racine + ".json", racine + ".dxf"});
    return racine + ".dxf";
}

// The script run on the drawing, the result saved and read back.
std::string lance(const std::string& dxf, const std::string& script, std::string* sortie = nullptr)
{
    // Cuts the four characters of ".dxf": "/tres_b1.dxf" becomes "/tres_b1_apres.dxf". Given an
    // "_apres" file, the result is "_apres_apres.dxf", so the input is not overwritten.
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    // SAVEAS is appended straight after the script, which therefore has to end with a newline and
    // with its own prompts all answered; otherwise "SAVEAS" would be taken as an answer.
    const std::string out = wyntest::console(script + "SAVEAS\n2000\nZ:" + apres + "\n", {"-i", "Z:" + dxf});
    if (sortie) *sortie = out;
    return lanceOracle("tressalon_marques_lit.py", {apres});
}

std::string ligne_de(const std::string& lu, const std::string& debut)
{
    for (size_t p = 0; p < lu.size();) {
        const size_t f = lu.find('\n', p);
        const std::string l = lu.substr(p, f == std::string::npos ? std::string::npos : f - p);
        if (l.compare(0, debut.size(), debut) == 0) return l;
        // The last line may lack a newline; it has been compared by now, and p must not be
        // advanced from npos.
        if (f == std::string::npos) break;
        p = f + 1;
    }
    return "";
}

// The text of an attribute in a line of tressalon_marques_lit.py.
std::string texte_att(const std::string& ligne, const std::string& tag)
{
    // The leading space and the "=" pin the whole tag: looking for R1 must not stop at "SR1=".
    const size_t p = ligne.find(" " + tag + "=");
    if (p == std::string::npos) return "<none>";
    const size_t d = p + tag.size() + 2;
    // The text ends at the "@" that precedes its coordinates, so a text containing "@" itself
    // would come back cut.
    return ligne.substr(d, ligne.find('@', d) - d);
}

}  // namespace

// Runs the command with 1, -1 and 0. The -1 run takes the file saved by the 1 run as its input, so
// it depends on the points that run added; the 0 run has a drawing of its own.
TEST(TressalonBornesDessin, ScentbloqueLocksUnlocksAndRefreshesCnpar)
{
    const std::string dxf = dessin({bloc("1TERTRES", 10, 10,
                                         {{"NPAR", "12"}, {"NTER", "3"}, {"R1", "E1"}, {"SR1", "E1=100"}, {"R2", "R2"},
                                          {"SR2", "R2=50"}, {"CNPAR01", "x"}}),
                                    bloc("1PARC", 40, 10, {{"PAR", "1AB&12"}})});
    // 1: every letter gets its point.
    const std::string un = lance(dxf, "SCENTBLOQUE\n1\n_ALL\n\n");
    const std::string a = ligne_de(un, "INSERT 1TERTRES");
    EXPECT_EQ(texte_att(a, "R1"), "E1.") << un;
    EXPECT_EQ(texte_att(a, "R2"), "R2.") << un;
    EXPECT_EQ(texte_att(a, "CNPAR01"), "12") << un;
    // The PAR of another block must come through the run unchanged, "&" included.
    EXPECT_EQ(texte_att(ligne_de(un, "INSERT 1PARC "), "PAR"), "1AB&12") << un;
    // -1 on the locked drawing: the points go; 0: only CNPAR.
    const std::string apres = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    const std::string moins = lance(apres, "SCENTBLOQUE\n-1\n_ALL\n\n");
    const std::string b = ligne_de(moins, "INSERT 1TERTRES");
    EXPECT_EQ(texte_att(b, "R1"), "E1") << moins;
    EXPECT_EQ(texte_att(b, "R2"), "R2") << moins;
    // R1 already ends with a point and CNPAR01 is stale, so mode 0 has one text to leave and one
    // to refresh from NPAR.
    const std::string dxf2 = dessin({bloc("1TERTRES", 10, 10,
                                          {{"NPAR", "77"}, {"R1", "E1."}, {"SR1", "E1=100"}, {"CNPAR01", "x"}})});
    const std::string zero = lance(dxf2, "SCENTBLOQUE\n0\n_ALL\n\n");
    const std::string z = ligne_de(zero, "INSERT 1TERTRES");
    EXPECT_EQ(texte_att(z, "R1"), "E1.") << zero;
    EXPECT_EQ(texte_att(z, "CNPAR01"), "77") << zero;
}

// One run covers numbering, kept numbers, moved texts and distance limits, so the markers
// influence each other: those between 15 and 16 share one slot and its counter.
TEST(TressalonBornesDessin, MarkersAreNumberedAlongTheirAxes)
{
    const std::string dxf = dessin({
        bloc("BORNE", 12.4, 0, {{"NO", ""}}),          // 012A002, placed right of its number
        bloc("BORNE", -3.2, 50, {{"NO", ""}}),         // on the second axis: 003A001
        bloc("BORNE", 15.1, 0, {{"NO", "015A004"}}),   // kept
        bloc("BORNE", 15.8, 0, {{"NO", "x"}}),         // 015A008
        bloc("BORNE", 15.5, 0, {{"NO", ""}}),          // 015A006
        bloc("BORNE", 40.2, 0, {{"NO", "7"}}),         // numbered and moved
        bloc("BORNE", 41.3, 0, {{"NO", "17"}}),        // numbered, not moved
        bloc("BORNE", 42.5, 0, {{"NO", "1234"}}),      // left alone
        bloc("BORNE", 60.5, 2.0, {{"NO", ""}}),        // 2 m off: an error
        bloc("BORNE", 70.5, 150, {{"NO", ""}}),        // farther than 100: not numbered
    });
    // Axes whose Z is their chainage: along x, and leftwards at y = 50
    // from 0 to -100.
    std::string out;
    // The second axis has Z falling to -100, which gives its marker the chainage -3.2 and hence an
    // odd index.
    const std::string lu = lance(dxf,
                                 "(tstpoly \"\" 0 \"0 0 0\" \"100 0 100\")\n"
                                 "(tstpoly \"\" 0 \"0 50 0\" \"-100 50 -100\")\n"
                                 "(tsttresb \"BORNES\")\n_ALL\n\n_ALL\n\n\n",
                                 &out);
    // "colour attributes..." of the marker at (x, y).
    auto no = [&](double x, double y) {
        // The C rules: the plug-in set a French locale in this process.
        const std::string xy = fundal::formatC(" %.4f %.4f ", x, y);
        // Finds a marker by its printed coordinates, since its number is what the test is
        // checking.
        for (size_t p = 0; p < lu.size();) {
            const size_t f = lu.find('\n', p);
            const std::string l = lu.substr(p, f == std::string::npos ? std::string::npos : f - p);
            if (l.compare(0, 15, "INSERT BORNE 0 ") == 0) {
                // 15 is the length of "INSERT BORNE 0 ", so the colour runs from there to c, and
                // the coordinates are compared from the space at c.
                const size_t c = l.find(' ', 15);
                if (l.compare(c, xy.size(), xy) == 0) return l.substr(15, c - 15) + " " + l.substr(l.find("| ") + 2);
            }
            if (f == std::string::npos) break;
            p = f + 1;
        }
        // Matches none of the expected values, so a marker that is not found fails its check.
        return std::string("?");
    };
    EXPECT_EQ(no(12.4, 0), "256 NO=012A002@12.4000,1.6000,0.0000,2,0,256") << lu << out;
    // The text stands 1.6 to the left of the axis direction. This axis runs towards negative x, so
    // left is downwards: 50 - 1.6 = 48.4, with the text turned by 180 degrees.
    EXPECT_EQ(no(-3.2, 50), "256 NO=003A001@-3.2000,48.4000,180.0000,0,0,256") << lu;
    EXPECT_EQ(no(15.1, 0).substr(0, 15), "256 NO=015A004@") << lu;
    // The kept 015A004 sets the slot's counter to 4; the new markers then follow by chainage, 15.5
    // taking 006 and 15.8 taking 008, although 15.8 was inserted first.
    EXPECT_EQ(no(15.5, 0).substr(0, 15), "256 NO=015A006@") << lu;
    EXPECT_EQ(no(15.8, 0).substr(0, 15), "256 NO=015A008@") << lu;
    EXPECT_EQ(no(40.2, 0), "256 NO=040A002@40.2000,1.6000,0.0000,2,0,256") << lu;
    EXPECT_EQ(no(41.3, 0).substr(0, 15), "256 NO=041A002@") << lu;
    // The two-character "17" gets a new number, but its text must not land on the computed place,
    // unlike the "7" above.
    EXPECT_EQ(no(41.3, 0).find("@41.3000,1.6000"), std::string::npos) << lu;
    EXPECT_EQ(no(42.5, 0).substr(0, 12), "256 NO=1234@") << lu;
    // A marker 2 off the axis is still numbered, but its colour becomes 230 and it is the one
    // error reported below.
    EXPECT_EQ(no(60.5, 2.0).substr(0, 15), "230 NO=060A002@") << lu;
    // The first axis is 150 away and the nearest end of the second about 122, both beyond 100: the
    // text stays empty, and the error count stays at 1.
    EXPECT_EQ(no(70.5, 150).substr(0, 8), "256 NO=@") << lu;
    EXPECT_NE(out.find("Il y a 1 Erreurs "), std::string::npos) << out;
    EXPECT_NE(out.find("\n  Pk = 00012.400000 >> 012A002 "), std::string::npos) << out;
}

// The direction is (0.6, 0.8), so a mix-up of x and y or of the two sides, hidden on a horizontal
// axis, would show here.
TEST(TressalonBornesDessin, ChainagesAndSidesOfAnObliqueAxisAgreeWithShapely)
{
    // The axis (100, 100) to (160, 180): 100 long, its Z its chainage.
    const double ax = 100, ay = 100, bx = 160, by = 180;
    std::vector<std::string> e;
    // Each chainage falls in a slot of its own, so each marker gets the first even index: 3.7
    // gives 003A002 and 99.4 gives 099A002.
    const double pks[] = {3.7, 25.3, 47.8, 81.2, 99.4};
    for (double s : pks) e.push_back(bloc("BORNE", ax + (bx - ax) * s / 100, ay + (by - ay) * s / 100, {{"NO", ""}}));
    const std::string dxf = dessin(e);
    const std::string lu = lance(dxf,
                                 "(tstpoly \"\" 0 \"100 100 0\" \"160 180 100\")\n"
                                 "(tsttresb \"BORNES\")\n_ALL\n\n_ALL\n\n");
    const std::string fichier = dxf.substr(0, dxf.size() - 4) + "_apres.dxf";
    // Recomputes everything from the saved file: the number from shapely's projection, a positive
    // cross product for a text left of the axis, a distance of 1.6 and a rotation equal to the
    // axis angle, about 53.13 degrees.
    const std::string verifie = python(
        "import sys, math, ezdxf\n"
        "from shapely.geometry import LineString, Point\n"
        "axe = LineString([(100, 100), (160, 180)])\n"
        "d = (60 / 100.0, 80 / 100.0)\n"
        "n = 0\n"
        "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('INSERT[name==\"BORNE\"]'):\n"
        "    p = e.dxf.insert\n"
        "    no = [a for a in e.attribs if a.dxf.tag == 'NO'][0]\n"
        "    q = no.dxf.align_point\n"
        "    pk = axe.project(Point(p[0], p[1]))\n"
        "    attendu = '%03dA002' % int(pk)\n"
        "    croix = d[0] * (q[1] - p[1]) - d[1] * (q[0] - p[0])\n"
        "    ecart = math.hypot(q[0] - p[0], q[1] - p[1])\n"
        "    rot = math.degrees(math.atan2(d[1], d[0]))\n"
        "    ok = no.dxf.text == attendu and croix > 0 and abs(ecart - 1.6) < 1e-6 and abs(no.dxf.rotation - rot) < 1e-6\n"
        "    print(no.dxf.text, attendu, 'ok' if ok else 'NON %.6f %.6f %.6f' % (croix, ecart, no.dxf.rotation))\n"
        "    n += 1\n"
        "print(n)\n",
        "Z:" + fichier);
    EXPECT_EQ(wyntest::occurrences(verifie, " ok\n"), 5) << verifie << lu;
    // The script prints the number of markers last; with five "ok" lines above, a total of 5 means
    // none failed and none was added.
    EXPECT_NE(verifie.find("\n5\n"), std::string::npos) << verifie;
}

TEST(TressalonBornesDessin, MoveModeShiftsTextsTooNearOrTooFarFromTheirMarker)
{
    // Texts of more than 3 characters: baseline 0.5 h above (left), at the
    // marker (moved up by the distance), 1 h above (moved down).
    std::vector<std::string> e = {
        "{\"bloc\": \"BORNE\", \"x\": 0, \"y\": 0, \"attributs\": [[\"NO\", \"001A002\", 0, 0.5]]}",
        "{\"bloc\": \"BORNE\", \"x\": 10, \"y\": 0, \"attributs\": [[\"NO\", \"002A002\", 10, 0]]}",
        "{\"bloc\": \"BORNE\", \"x\": 20, \"y\": 0, \"attributs\": [[\"NO\", \"003A002\", 20, 1.0]]}",
        "{\"bloc\": \"BORNE\", \"x\": 30, \"y\": 0, \"attributs\": [[\"NO\", \"12\", 30, 0]]}",
    };
    const std::string dxf = dessin(e);
    ui::Driver d;
    // These inputs have to be given before lance starts the console. The other BORNES runs here
    // use no Driver, and they number the markers instead of moving texts.
    d.type(IDC_EDIT_LIGNE, "+").click(1);
    // The 0.5 is the distance the texts are brought to: 0 goes up to 0.5, 1.0 comes down to 0.5,
    // and a text already at 0.5 stays.
    const std::string lu = lance(dxf, "(tsttresb \"BORNES\")\n0.5\n_ALL\n\n");
    EXPECT_NE(ligne_de(lu, "INSERT BORNE 0 256 0.0000").find("NO=001A002@0.0000,0.5000,"), std::string::npos) << lu;
    EXPECT_NE(ligne_de(lu, "INSERT BORNE 0 256 10.0000").find("NO=002A002@10.0000,0.5000,"), std::string::npos) << lu;
    EXPECT_NE(ligne_de(lu, "INSERT BORNE 0 256 20.0000").find("NO=003A002@20.0000,0.5000,"), std::string::npos) << lu;
    // "12" also sits on its marker, yet with only two characters it is left where it is.
    EXPECT_NE(ligne_de(lu, "INSERT BORNE 0 256 30.0000").find("NO=12@30.0000,0.0000,"), std::string::npos) << lu;
}
