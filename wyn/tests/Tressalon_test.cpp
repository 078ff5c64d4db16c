// The client-firm parcel module in the console host with the test plug-in:
// drawings written by ezdxf from a description (data/tressalon_dessin.py),
// the module driven through (tsttres ...) and its dialog through
// ui::Driver, the drawings written back read by ezdxf, areas and
// inclusions against shapely, sort keys against Python's "%" formatting.
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

struct Dessin {
    std::string entree, sortie;  // host paths
};

// The drawing of the description, and the path its run writes back.
Dessin dessin(const std::string& json)
{
    static int serie = 0;
    const std::string base = tavik::test::rootPath() + "/tres" + std::to_string(++serie);
    tavik::test::writeHostFile(base + ".json", json);
    lanceOracle("tressalon_dessin.py", {base + ".dxf", base + ".json"});
    return {base + ".dxf", base + "_sortie.dxf"};
}

std::string lance(const Dessin& d, const std::string& script)
{
    return wyntest::console(wyntest::kTag + script, {"-i", "Z:" + d.entree, "-o", "Z:" + d.sortie});
}

// The inserts of the written drawing, sorted by x: "NAME x layer colour
// xscale yscale TAG=text ..." a line.
std::string inserts(const std::string& chemin)
{
    return python(R"(import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for i in sorted(d.modelspace().query('INSERT'), key=lambda i: (i.dxf.insert.x, i.dxf.insert.y)):
    print(i.dxf.name, '%.1f' % i.dxf.insert.x, i.dxf.layer, i.dxf.color, '%.2f' % i.dxf.xscale, '%.2f' % i.dxf.yscale,
          ' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in i.attribs))
)",
                  chemin);
}

std::vector<std::string> lignes(const std::string& s)
{
    std::vector<std::string> r;
    size_t d = 0;
    for (size_t f; (f = s.find('\n', d)) != std::string::npos; d = f + 1) r.push_back(s.substr(d, f - d));
    if (d < s.size()) r.push_back(s.substr(d));
    return r;
}

// The lines of the output beginning with the word, the word removed.
std::vector<std::string> sorties(const std::string& out, const std::string& mot)
{
    std::vector<std::string> r;
    for (const std::string& l : lignes(out))
        if (l.rfind(mot + " ", 0) == 0) r.push_back(l.substr(mot.size() + 1));
    return r;
}

// An attribute "[tag, text, x, y]" of the JSON.
std::string att(const std::string& t, const std::string& v, double x, double y)
{
    char b[200];
    std::snprintf(b, sizeof b, "[\"%s\", \"%s\", %.3f, %.3f]", t.c_str(), v.c_str(), x, y);
    return b;
}

}  // namespace

// The module's project (the "**Courant**" marker, the two applications),
// the centroids read (1PARDMPC yes, 1PARC no) and the client's division
// letters and block scales.
TEST(Tressalon, ProjectReadingAndDivisionLetters)
{
    const Dessin d = dessin(R"({"inserts": [
 {"nom": "1TERTRES", "x": 10, "y": 10, "attribs": [["PARC", "12AB&0045", 10, 8], ["NPAR", "1234", 10, 6],
   ["NTER", "3", 10, 4], ["R1", "E0", 20, 20], ["SR1", "E=125", 20, 18], ["R2", "E1", 30, 20], ["R3", "P0", 40, 20],
   ["SR3", "P=40", 40, 18]]},
 {"nom": "1PARDMPC", "x": 100, "y": 10, "attribs": [["PARC", "12AB&0046", 100, 8], ["NPAR", "123", 100, 6],
   ["R1", "E0.", 120, 20], ["R2", "E12", 130, 20], ["R3", "X0", 140, 20]]},
 {"nom": "1PARC", "x": 200, "y": 10, "attribs": [["PARC", "12AB&0047", 200, 8]]}]})");
    const std::string out = lance(d,
                                  "(tsttres \"base\" \"PRJ1\")\n"
                                  "(tsttres \"champ\" \"projet\" \"**Courant**=AUTRE\")\n"
                                  "(tag \"P1\" (tsttres \"projet\"))\n"
                                  "(tag \"LUS\" (tsttres \"complete\"))\n"
                                  "(tsttres \"base\" \"PRJ2\" \"sans\")\n"
                                  "(tsttres \"champ\" \"projet\" \"prj2\")\n"
                                  "(tag \"P2\" (tsttres \"projet\"))\n\n");
    EXPECT_EQ(tag(out, "P1"), "\"PRJ1\"") << out;
    EXPECT_EQ(tag(out, "LUS"), "2") << out;
    EXPECT_EQ(tag(out, "P2"), "nil") << out;
    EXPECT_NE(out.find("Votre Projet n'a pas d'aplication '1TERTRES' ou 'PAR+EMP'"), std::string::npos) << out;
    const std::vector<std::string> l = lignes(inserts(d.sortie));
    ASSERT_EQ(l.size(), 3u) << out;
    // E0/E1/P0 -> E1/E1/P0, SR E=125 -> E1=125, P=40 kept; scale 1.2 for a
    // four-character NPAR.
    EXPECT_NE(l[0].find("1TERTRES 10.0 0 256 1.20 1.20 "), std::string::npos) << l[0];
    EXPECT_NE(l[0].find("R1=E1 SR1=E1=125"), std::string::npos) << l[0];
    EXPECT_NE(l[0].find("R2=E1 "), std::string::npos) << l[0];
    EXPECT_NE(l[0].find("R3=P0 SR3=P=40"), std::string::npos) << l[0];
    // "E0." and "E12" left; the lone X0 stays X0; scale 1.0.
    EXPECT_NE(l[1].find("1PARDMPC 100.0 0 256 1.00 1.00 "), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("R1=E0. "), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("R2=E12 "), std::string::npos) << l[1];
    EXPECT_NE(l[1].find("R3=X0 "), std::string::npos) << l[1];
    EXPECT_EQ(l[2], "1PARC 200.0 0 256 1.00 1.00 PARC=12AB&0047") << out;
}
