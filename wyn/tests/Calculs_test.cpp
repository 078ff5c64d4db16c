// The BASIC calculations on entity records, the plane frames and the
// projection changes through the console host and basicrun; bytes and
// figures from Python's struct and PROJ's cs2cs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/tests/B2cAides.h"

namespace {

using b2ctest::python;
using b2ctest::tour;

struct Script : b2ctest::Script {
    // A closed polyline through the points ("f:x f:y f:z" each): its line.
    int polyligne(const std::vector<std::string>& points)
    {
        const int p = (*this)("EINIT 1008");
        for (const std::string& pt : points) {
            const int v = (*this)("EADD 2009 " + cle(p));
            (*this)("EWRITE 10 " + cle(v) + " " + pt);
        }
        (*this)("EMAJ -1 " + cle(p));
        return p;
    }
};

// The double at that byte of a call's output.
double reel(const b2ctest::Appel& a, int octet)
{
    const std::string h = a.sortie.substr(static_cast<size_t>(octet) * 2, 16);
    if (h.size() < 16) return NAN;
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(std::stoi(h.substr(i * 2, 2), nullptr, 16));
    double v;
    std::memcpy(&v, b, 8);
    return v;
}

// Clockwise: a positive area for the polyline services.
const std::vector<std::string> kCarre = {"f:0 f:0 f:1", "f:0 f:10 f:2", "f:10 f:10 f:3", "f:10 f:0 f:4"};
const std::vector<std::string> kCarreDirect = {"f:0 f:0 f:0", "f:10 f:0 f:0", "f:10 f:10 f:0", "f:0 f:10 f:0"};

// Area and perimeter of the 10 m square; the direction kept when the area
// is already positive, reversed when it is not; heights set everywhere; the vertex information.
TEST(Calculs, SquareAreaDirectionHeightsAndVertices)
{
    Script s;
    const int p = s.polyligne(kCarre);
    s("ESUP 0 " + Script::cle(p));
    s("ESUP 3 " + Script::cle(p));
    const int premier = s("EPOS -101 " + Script::cle(p));
    s("EINVSENS 2 " + Script::cle(p));
    s("EPOS -101 " + Script::cle(p));
    s("EREAD 10 " + Script::cle(premier));
    s("EPOLYZ 3 " + Script::cle(p));
    s("EREAD 10 " + Script::cle(premier));
    s("EPOLYZ 2 " + Script::cle(p) + " f:7.5");
    s("EREAD 10 " + Script::cle(premier));
    s("EPOLYZ 2");
    s("EPOLYZ 2 x:0100000000000000");
    const int d = s.polyligne(kCarreDirect);
    s("EINVSENS 2 " + Script::cle(d));
    s("ESUP 0 " + Script::cle(d));
    s("ESINFO 0 " + Script::cle(p));
    s("ESINFO 2 " + Script::cle(p));
    s("ESINFO 103 " + Script::cle(p));
    s("ESINFO 0");
    s("EEPAIS 0 " + Script::cle(p));
    s("EPOL2D3D 2 x:0102");
    s("ESUP 0 x:0102");  // a misuse: the help, the end
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    const auto attendu = python("out('Z0', dbl(0) + dbl(0) + dbl(0))\n"
                                "out('Z7', dbl(0) + dbl(0) + dbl(7.5))\n"
                                "out('INFO', bytes(5) + bytes(9))\n");
    EXPECT_EQ(t.appel("ESUP", 0).statut, 100);
    EXPECT_DOUBLE_EQ(reel(t.appel("ESUP", 0), 0), 100.0);
    EXPECT_DOUBLE_EQ(reel(t.appel("ESUP", 0), 8), 40.0);
    EXPECT_EQ(t.appel("ESUP", 1).statut, 100);
    EXPECT_GT(reel(t.appel("ESUP", 1), 8), 40.0);  // 3D length over the heights 1 to 4
    EXPECT_EQ(t.appel("EINVSENS").statut, 2);
    EXPECT_EQ(t.appel("EPOS", 1).sortie.substr(0, 16), t.appel("EPOS", 0).sortie.substr(0, 16));
    EXPECT_DOUBLE_EQ(reel(t.appel("EREAD", 0), 8), 0.0);  // still (0, 0) first
    EXPECT_EQ(t.appel("EPOLYZ", 0).statut, 3);
    EXPECT_EQ(t.appel("EREAD", 1).sortie, attendu.at("Z0"));
    EXPECT_EQ(t.appel("EPOLYZ", 1).statut, 2);
    EXPECT_EQ(t.appel("EREAD", 2).sortie, attendu.at("Z7"));
    EXPECT_EQ(t.appel("EPOLYZ", 2).statut, -12);
    EXPECT_EQ(t.appel("EPOLYZ", 3).statut, -13);
    EXPECT_EQ(t.appel("EINVSENS", 1).statut, 5);  // reversed: the vertex count (closure included)
    EXPECT_EQ(t.appel("ESUP", 2).statut, 100);
    EXPECT_EQ(t.appel("ESINFO", 0).statut, 5);
    EXPECT_EQ(t.appel("ESINFO", 1).statut, 5);
    EXPECT_EQ(t.appel("ESINFO", 1).sortie, attendu.at("INFO"));
    EXPECT_EQ(t.appel("ESINFO", 2).statut, 0);
    EXPECT_EQ(t.appel("ESINFO", 3).statut, -1);
    EXPECT_EQ(t.appel("EEPAIS").statut, -1);  // no width given
    EXPECT_EQ(t.appel("EPOL2D3D").statut, -2);
    EXPECT_EQ(t.appel("ESUP", 3).statut, 0);
    EXPECT_EQ(t.lignes.find("RETACAD"), std::string::npos);  // the misuse ended the program
}

// Self-touching polylines split: a figure-eight in two (the loop closed
// on the repeated vertex), a polyline through one point 60 times stopped
// at 50 keys with its line; extents; trimming with one key alone.
TEST(Calculs, SplitsExtentsAndTrims)
{
    Script s;
    const int huit = s("EINIT 1008");
    const char* pts[] = {"f:0 f:0 f:0", "f:5 f:5 f:0", "f:10 f:10 f:0", "f:10 f:0 f:0",
                         "f:5 f:5 f:0", "f:0 f:10 f:0", "f:0 f:0 f:0"};
    for (const char* pt : pts) {
        const int v = s("EADD 2009 " + Script::cle(huit));
        s("EWRITE 10 " + Script::cle(v) + " " + pt);
    }
    s("EMAJ 0 " + Script::cle(huit));
    const int coupe = s("EAUTOINT 0 cap=400 " + Script::cle(huit));
    s("ESINFO 0 " + Script::cle(huit));
    s("ESINFO 0 r:" + std::to_string(coupe) + ":8:8");
    const int etoile = s("EINIT 1008");
    for (int k = 0; k < 60; ++k) {
        const int v = s("EADD 2009 " + Script::cle(etoile));
        s("EWRITE 10 " + Script::cle(v) + " f:0 f:0 f:0");
        const int w = s("EADD 2009 " + Script::cle(etoile));
        s("EWRITE 10 " + Script::cle(w) + " f:1 f:" + std::to_string(k) + " f:0");
    }
    const int v = s("EADD 2009 " + Script::cle(etoile));
    s("EWRITE 10 " + Script::cle(v) + " f:0 f:0 f:0");
    s("EMAJ 0 " + Script::cle(etoile));
    s("EAUTOINT 0 cap=400 " + Script::cle(etoile));
    s("EMINMAX 0 " + Script::cle(huit));
    s("EMINMAX 0 x:0100000000000000");
    s("EAJUSTE 0 " + Script::cle(huit));
    s("ETALUS 3 " + Script::cle(huit));
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("EAUTOINT", 0).statut, 2);
    EXPECT_EQ(t.appel("EAUTOINT", 0).sortie.size(), 800u);
    EXPECT_EQ(t.appel("EAUTOINT", 0).sortie.substr(0, 16), t.appel("EINIT", 0).sortie);
    EXPECT_EQ(t.appel("EAUTOINT", 0).sortie.substr(32), std::string(768, '0'));
    EXPECT_EQ(t.appel("ESINFO", 0).statut, 5);  // (0,0) to the repeated (5,5)
    EXPECT_EQ(t.appel("ESINFO", 1).statut, 3);  // (5,5), (0,10), (0,0)
    EXPECT_EQ(t.appel("EAUTOINT", 1).statut, 50);
    EXPECT_EQ(t.appel("EAUTOINT", 1).sortie.find("0000000000000000"), std::string::npos);
    EXPECT_NE(t.console.find("EAUTOINT : 50 polylignes au plus"), std::string::npos) << t.console;
    const b2ctest::Appel e = t.appel("EMINMAX", 0);
    EXPECT_EQ(e.statut, 0);
    EXPECT_DOUBLE_EQ(reel(e, 0), 0.0);
    EXPECT_DOUBLE_EQ(reel(e, 24), 10.0);
    EXPECT_DOUBLE_EQ(reel(e, 32), 10.0);
    EXPECT_EQ(t.appel("EMINMAX", 1).statut, -2);
    EXPECT_EQ(t.appel("EAJUSTE").statut, -1);
    EXPECT_EQ(t.appel("ETALUS").statut, 0);
}

// The extents against a layer's box, widened by the margin; trimming on
// two boundary lines, the boundary list kept for a second call and freed;
// a slope cut at the first vertex of its form, the first vertex of a
// longer second part dropped; a building outline with two courtyards
// divided into three polylines.
TEST(Calculs, LayerExtentsBoundariesSlopesAndBuildings)
{
    Script s;
    const auto ligne = [&](const std::string& a, const std::string& b) {
        const int l = s("EINIT 1001");
        s("EWRITE 10 " + Script::cle(l) + " " + a);
        s("EWRITE 11 " + Script::cle(l) + " " + b);
        return l;
    };
    const auto poly = [&](const std::vector<std::pair<std::string, std::string>>& pts) {
        const int p = s("EINIT 1008");
        for (const auto& [pt, forme] : pts) {
            const int v = s("EADD 2009 " + Script::cle(p));
            s("EWRITE 10 " + Script::cle(v) + " " + pt);
            if (!forme.empty()) s("EWRITE 822 " + Script::cle(v) + " \"" + forme + "\"");
        }
        s("EMAJ 0 " + Script::cle(p));
        return p;
    };
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int couche = s("VCINIT 1 \"L|*|1\"");
    const int vect = s("VADD 52 " + Script::cle(couche));
    s("VWRITE 10 " + Script::cle(vect) + " f:0 f:0 f:0");
    s("VWRITE 11 " + Script::cle(vect) + " f:5 f:5 f:0");
    const int carre = poly({{"f:10 f:10 f:0", ""}, {"f:10 f:20 f:0", ""}, {"f:20 f:20 f:0", ""}});
    s("EMINMAX 0 " + Script::cle(carre) + " " + Script::cle(couche));    // 5 m apart: 0
    s("EMINMAX 600 " + Script::cle(carre) + " " + Script::cle(couche));  // widened by 6 m: 1
    s("EMINMAX 0 " + Script::cle(carre) + " " + Script::cle(carre));     // not a layer
    const int t1 = ligne("f:0 f:0 f:0", "f:10 f:0 f:0");
    const int t2 = ligne("f:0 f:1 f:0", "f:10 f:1 f:0");
    const int b1 = ligne("f:5 f:-5 f:0", "f:5 f:5 f:0");
    const int b2 = ligne("f:7 f:-5 f:0", "f:7 f:5 f:0");
    const int aj1 = s("EAJUSTE 1 " + Script::cle(t1) + " " + Script::cle(b1) + " " + Script::cle(b2));
    const std::string seuils = "r:" + std::to_string(aj1) + ":0:8";
    s("EAJUSTE 1 " + Script::cle(t2) + " " + seuils);
    s("EAJUSTE 1 " + seuils);  // the list first: only status 0 frees it
    s("EAJUSTE 0 " + seuils);
    s("EAJUSTE 1 " + Script::cle(t2) + " " + Script::cle(couche));  // a bad second key
    for (int k = 1; k <= 3; ++k) s("EMINMAX 0 r:" + std::to_string(aj1) + ":" + std::to_string(8 * k) + ":8");
    const int talus = poly({{"f:0 f:0 f:0", ""}, {"f:10 f:0 f:0", "50"}, {"f:20 f:0 f:0", ""}, {"f:30 f:0 f:0", ""}});
    const int coupe = s("ETALUS -5 " + Script::cle(talus));
    const int premier = s("EPOS -101 r:" + std::to_string(coupe) + ":0:8");
    s("EREAD 10 " + Script::cle(premier));
    s("ESINFO 0 r:" + std::to_string(coupe) + ":0:8");
    s("ETALUS 3 " + Script::cle(talus));  // no vertex of form 3
    const int bati = poly({{"f:0 f:0 f:0", ""}, {"f:0 f:20 f:0", ""}, {"f:30 f:20 f:0", ""}, {"f:30 f:0 f:0", ""},
                           {"f:0 f:0 f:0", "20"}, {"f:2 f:2 f:0", ""}, {"f:2 f:5 f:0", ""}, {"f:5 f:5 f:0", ""},
                           {"f:5 f:2 f:0", "20"}, {"f:10 f:8 f:0", ""}, {"f:10 f:12 f:0", ""},
                           {"f:14 f:12 f:0", ""}, {"f:14 f:8 f:0", ""}});
    const int div = s("EBATIDIV 0 cap=64 " + Script::cle(bati));
    for (int k = 0; k < 3; ++k) s("ESUP 0 r:" + std::to_string(div) + ":" + std::to_string(8 * k) + ":8");
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("EMINMAX", 0).statut, 0);
    EXPECT_DOUBLE_EQ(reel(t.appel("EMINMAX", 0), 0), 10.0);
    EXPECT_DOUBLE_EQ(reel(t.appel("EMINMAX", 0), 32), 20.0);
    EXPECT_EQ(t.appel("EMINMAX", 1).statut, 1);
    EXPECT_EQ(t.appel("EMINMAX", 2).statut, -3);
    // Three pieces and the list: 0-5, 5-7 and 7-10.
    EXPECT_EQ(t.appel("EAJUSTE", 0).statut, 4);
    const double bouts[3][2] = {{0, 5}, {5, 7}, {7, 10}};
    for (int k = 0; k < 3; ++k) {
        const b2ctest::Appel m = t.appel("EMINMAX", 3 + k);
        EXPECT_DOUBLE_EQ(std::min(reel(m, 0), reel(m, 24)), bouts[k][0]) << k;
        EXPECT_DOUBLE_EQ(std::max(reel(m, 0), reel(m, 24)), bouts[k][1]) << k;
    }
    EXPECT_EQ(t.appel("EAJUSTE", 1).statut, 4);
    EXPECT_EQ(t.appel("EAJUSTE", 1).sortie.substr(0, 16), t.appel("EAJUSTE", 0).sortie.substr(0, 16));
    EXPECT_EQ(t.appel("EAJUSTE", 2).statut, -1);
    EXPECT_EQ(t.appel("EAJUSTE", 3).statut, 1);
    EXPECT_EQ(t.appel("EAJUSTE", 4).statut, -4);
    EXPECT_EQ(t.appel("ETALUS", 0).statut, 2);
    const b2ctest::Appel v = t.appel("EREAD", 0);
    EXPECT_DOUBLE_EQ(reel(v, 0), 20.0);
    EXPECT_EQ(t.appel("ESINFO", 0).statut, 2);
    EXPECT_EQ(t.appel("ETALUS", 1).statut, 0);
    EXPECT_EQ(t.appel("EBATIDIV").statut, 3);
    EXPECT_EQ(t.appel("EBATIDIV").sortie.substr(48, 16), std::string(16, '0'));
    double total = 0;
    for (int k = 0; k < 3; ++k) total += std::fabs(static_cast<double>(t.appel("ESUP", k).statut));
    // The outline (600 m2) and its two courtyards (9 and 16 m2) apart.
    EXPECT_EQ(total, 600 + 9 + 16);
}

// Which doubled vertex splits first: the earliest vertex, then the
// earliest later one within 0.0002 (3D) that is not the last; pairs across
// neighbouring cells of the tolerance, on it exactly, below zero, and
// pairs that do not count.
TEST(Calculs, SplitsAtTheFirstDoubledVertex)
{
    const struct {
        const char* nom;
        std::vector<const char*> pts;
        std::vector<int> sommets;  // of each piece, in the output's order
    } cas[] = {
        // (A, A) comes before (B, B): split after the second A only.
        {"earliest", {"f:0 f:0 f:0", "f:1 f:0 f:0", "f:0 f:0 f:0", "f:2 f:0 f:0", "f:1 f:0 f:0", "f:3 f:0 f:0"}, {3, 4}},
        // A three times: after its second occurrence first, then the third.
        {"next", {"f:0 f:0 f:0", "f:1 f:0 f:0", "f:0 f:0 f:0", "f:2 f:0 f:0", "f:0 f:0 f:0", "f:3 f:0 f:0"},
         {3, 3, 2}},
        {"neighbour cell", {"f:0.0001 f:0 f:0", "f:5 f:5 f:0", "f:0.00028 f:0 f:0", "f:10 f:0 f:0"}, {3, 2}},
        {"diagonal cell", {"f:0.00019 f:0.00021 f:0", "f:5 f:5 f:0", "f:0.00021 f:0.00019 f:0", "f:10 f:0 f:0"}, {3, 2}},
        {"on the tolerance", {"f:0 f:0 f:0", "f:5 f:5 f:0", "f:0.0002 f:0 f:0", "f:10 f:0 f:0"}, {3, 2}},
        {"below zero", {"f:-0.00005 f:-0.00005 f:0", "f:5 f:5 f:0", "f:0.00005 f:0.00005 f:0", "f:10 f:0 f:0"}, {3, 2}},
        {"apart in z", {"f:0 f:0 f:0", "f:5 f:5 f:0", "f:0 f:0 f:0.001", "f:10 f:0 f:0"}, {4}},
        {"beyond the tolerance", {"f:0 f:0 f:0", "f:5 f:5 f:0", "f:0.00021 f:0 f:0", "f:10 f:0 f:0"}, {4}},
        {"the last vertex", {"f:0 f:0 f:0", "f:5 f:5 f:0", "f:10 f:0 f:0", "f:0 f:0 f:0"}, {4}},
    };
    Script s;
    for (const auto& c : cas) {
        const int p = s("EINIT 1008");
        for (const char* pt : c.pts) {
            const int v = s("EADD 2009 " + Script::cle(p));
            s("EWRITE 10 " + Script::cle(v) + " " + pt);
        }
        s("EMAJ 0 " + Script::cle(p));
        const int coupe = s("EAUTOINT 0 cap=400 " + Script::cle(p));
        for (size_t k = 0; k < c.sommets.size(); ++k)
            s("ESINFO 0 r:" + std::to_string(coupe) + ":" + std::to_string(8 * k) + ":8");
    }
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    int info = 0, k = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(t.appel("EAUTOINT", k++).statut, static_cast<int>(c.sommets.size()));
        for (int n : c.sommets) EXPECT_EQ(t.appel("ESINFO", info++).statut, n);
    }
}

// An attribute found by tag, made when asked (the SEQEND first, group 66
// set), then found again.
TEST(Calculs, InsertAttributes)
{
    Script s;
    const int ins = s("EINIT 1006");
    s("EWRITE 8 " + Script::cle(ins) + " \"BORNES\"");
    s("EWRITE 10 " + Script::cle(ins) + " f:3 f:4 f:0");
    s("EAFIND 0 " + Script::cle(ins) + " \"NUMERO    \"");
    const int cree = s("EAFIND 2 " + Script::cle(ins) + " \"numero    \"");
    s("EREAD 66 " + Script::cle(ins));
    s("EREAD 10 r:" + std::to_string(cree) + ":0:8");
    s("EREAD 2 r:" + std::to_string(cree) + ":0:8");
    s("EPOS 2 " + Script::cle(ins));
    s("EREAD 8 r:" + std::to_string(s.lignes) + ":0:8");
    s("EAFIND 0 " + Script::cle(ins) + " \"Numero    \"");
    s("EAFIND 2 x:0100000000000000 \"NUMERO    \"");
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("EAFIND", 0).statut, 0);
    EXPECT_EQ(t.appel("EAFIND", 1).statut, 2);
    EXPECT_EQ(t.appel("EREAD", 0).statut, 2);
    EXPECT_EQ(t.appel("EREAD", 0).sortie, "0001");
    EXPECT_DOUBLE_EQ(reel(t.appel("EREAD", 1), 0), 3.0);
    EXPECT_DOUBLE_EQ(reel(t.appel("EREAD", 1), 8), 4.0);
    EXPECT_EQ(t.appel("EREAD", 2).sortie.substr(0, 14), "4e554d45524f20");  // "NUMERO"
    EXPECT_EQ(t.appel("EREAD", 3).sortie.substr(0, 12), "424f524e4553");  // the SEQEND on "BORNES"
    EXPECT_EQ(t.appel("EAFIND", 2).statut, 1);
    EXPECT_EQ(t.appel("EAFIND", 2).sortie, t.appel("EAFIND", 1).sortie);
    EXPECT_EQ(t.appel("EAFIND", 3).statut, -2);
}

// Bearings in grads from north and distances, plan and 3D.
TEST(Calculs, BearingsAndDistances)
{
    Script s;
    s("EVGIS 48 f:0 f:0 f:0 f:1 f:0 f:0");
    s("EVGIS 48 f:0 f:0 f:0 f:0 f:1 f:0");
    s("EVGIS -48 f:0 f:0 f:0 f:3 f:0 f:4");
    s("EVGIS -1048 f:0 f:0 f:0 f:0 f:-2 f:2");
    s("EVGIS 48 f:0 f:0 f:0");  // the size given is not the size read
    // A line vector of the vector base, by its key; a point vector has no
    // direction.
    s("BASEINIT 0");
    s("PRJINIT 2 \"Base\"");
    const int c = s("VCINIT 1 \"L|*|1\"");
    const int v = s("VADD 52 " + Script::cle(c));
    s("VWRITE 10 " + Script::cle(v) + " f:100 f:200 f:10");
    s("VWRITE 11 " + Script::cle(v) + " f:97 f:196 f:22");
    const int p = s("VADD 51 " + Script::cle(c));
    s("VWRITE 10 " + Script::cle(p) + " f:1 f:2 f:0");
    s("EVGIS 8 " + Script::cle(v));
    s("EVGIS -8 " + Script::cle(v));
    s("EVGIS 8 " + Script::cle(p));
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    EXPECT_EQ(t.appel("EVGIS", 0).statut, 1000000);
    EXPECT_DOUBLE_EQ(reel(t.appel("EVGIS", 0), 0), 100.0);
    EXPECT_DOUBLE_EQ(reel(t.appel("EVGIS", 0), 8), 1.0);
    EXPECT_EQ(t.appel("EVGIS", 1).statut, 0);
    EXPECT_DOUBLE_EQ(reel(t.appel("EVGIS", 1), 0), 0.0);
    EXPECT_DOUBLE_EQ(reel(t.appel("EVGIS", 2), 8), 5.0);
    EXPECT_EQ(t.appel("EVGIS", 3).statut, 2000000);
    EXPECT_DOUBLE_EQ(reel(t.appel("EVGIS", 3), 8), std::sqrt(8.0));
    EXPECT_EQ(t.appel("EVGIS", 4).statut, 0);
    // Towards (-3, -4): south-west, 200 grads plus atan(3/4).
    const double gis = 200 + std::atan2(3.0, 4.0) * 200 / M_PI;
    EXPECT_EQ(t.appel("EVGIS", 5).statut, static_cast<int>(gis * 10000));
    EXPECT_NEAR(reel(t.appel("EVGIS", 5), 0), gis, 1e-9);
    EXPECT_NEAR(reel(t.appel("EVGIS", 5), 8), 5.0, 1e-9);
    EXPECT_NEAR(reel(t.appel("EVGIS", 6), 8), 13.0, 1e-9);
    EXPECT_EQ(t.appel("EVGIS", 7).statut, 0);
}

// Frames: the 32-byte form (rotation 0, scales 1), a rotation of 50 grads
// turned counter-clockwise (checked by hand: (1, 0) from the origin goes
// to (sin, -cos) of pi/4 under the bearing convention), the round trip,
// and every frame freed.
TEST(Calculs, PlaneFrames)
{
    Script s;
    const int f1 = s("REPINIT 1 x:0000000000000000 f:10 f:20 f:0");
    const int f2 = s("REPINIT 1 x:0000000000000000 f:10 f:20 f:0 f:50");
    s("REPTRAN 1 " + Script::cle(f2) + " f:11 f:20 f:0");
    s("REPTRAN -1 " + Script::cle(f2) + " r:" + std::to_string(f2 + 1) + ":0:24");
    s("REPTRAN 1 " + Script::cle(f1) + " f:11 f:20 f:5");
    s("REPINIT 2 x:0000000000000000 f:0 f:0 f:0");
    s("REPINIT 1 x:0102");
    s("REPINIT 1 x:0100000000000000 f:10 f:20 f:0");
    s("REPDEL -10");
    s("REPTRAN 1 " + Script::cle(f1) + " f:11 f:20 f:0");
    s("REPDEL 0 " + Script::cle(f2));
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    const b2ctest::Appel a = t.appel("REPINIT", 0);
    EXPECT_EQ(a.statut, 1);
    EXPECT_EQ(a.sortie.size(), 256u);
    EXPECT_DOUBLE_EQ(reel(a, 24), 10.0);
    EXPECT_DOUBLE_EQ(reel(a, 32), 20.0);
    EXPECT_DOUBLE_EQ(reel(a, 112), 1.0);
    EXPECT_DOUBLE_EQ(reel(a, 120), 1.0);
    const double r2 = std::sqrt(0.5);
    const b2ctest::Appel p = t.appel("REPTRAN", 0);
    EXPECT_EQ(p.statut, 1);
    EXPECT_NEAR(reel(p, 0), r2, 1e-12);
    EXPECT_NEAR(reel(p, 8), -r2, 1e-12);
    const b2ctest::Appel q = t.appel("REPTRAN", 1);
    EXPECT_NEAR(reel(q, 0), 11.0, 1e-12);
    EXPECT_NEAR(reel(q, 8), 20.0, 1e-12);
    // Rotation 0: the bearing frame, x along north.
    const b2ctest::Appel z = t.appel("REPTRAN", 2);
    EXPECT_NEAR(reel(z, 0), 0.0, 1e-12);
    EXPECT_NEAR(reel(z, 8), -1.0, 1e-12);
    EXPECT_NEAR(reel(z, 16), 5.0, 1e-12);
    EXPECT_EQ(t.appel("REPINIT", 2).statut, -3);
    EXPECT_EQ(t.appel("REPINIT", 3).statut, -1);
    EXPECT_EQ(t.appel("REPINIT", 4).statut, -2);
    EXPECT_GE(t.appel("REPDEL", 0).statut, 2);
    EXPECT_EQ(t.appel("REPTRAN", 3).statut, -1);
    EXPECT_EQ(t.appel("REPDEL", 1).statut, -2);
}

// A CRS's PROJ string (projinfo) as steps: without +type, +no_defs and
// +towgs84.
std::vector<std::string> etapes_proj(const std::string& crs)
{
    int code = -1;
    std::string proj = tavik::test::runProgram({"/usr/bin/projinfo", crs, "-o", "PROJ", "-q"}, &code);
    EXPECT_EQ(code, 0) << proj;
    proj = proj.substr(0, proj.find_last_not_of(" \r\n") + 1);
    proj = proj.substr(proj.find_last_of('\n') + 1);
    std::vector<std::string> v;
    std::istringstream mots(proj);
    for (std::string m; mots >> m;)
        if (m != "+type=crs" && m != "+no_defs" && m.rfind("+towgs84=", 0) != 0) v.push_back(m);
    return v;
}

// PROJ from Lambert 93 on one point: the converted pair. RGF93 targets
// through cs2cs. An NTF target through cct and the pipeline of the
// three-parameter geocentric translation "NTF to RGF93 v1 (1)" (EPSG:1053,
// the shift the projection file holds) on the GRS80 ellipsoid: cs2cs with
// the +towgs84 string would make the geocentric step on WGS84's, whose
// semi-minor axis is 0.1 mm longer, and without it PROJ takes the grid.
std::pair<double, double> cs2cs(const std::string& vers, double x, double y)
{
    const std::string fichier = tavik::test::rootPath() + "/cs2cs_" + vers.substr(5) + ".txt";
    tavik::test::writeHostFile(fichier, fundal::formatC("%.6f %.6f 0 0\n", x, y));
    int code = -1;
    std::vector<std::string> argv;
    if (vers.rfind("EPSG:27", 0) == 0) {
        argv = {"/usr/bin/cct", "-d", "6", "+proj=pipeline", "+step", "+inv"};
        for (const std::string& m : etapes_proj("EPSG:2154")) argv.push_back(m);
        for (const char* m : {"+step", "+proj=push", "+v_3", "+step", "+proj=cart", "+ellps=GRS80", "+step", "+inv",
                              "+proj=helmert", "+x=-168", "+y=-60", "+z=320", "+step", "+inv", "+proj=cart",
                              "+ellps=clrk80ign", "+step", "+proj=pop", "+v_3", "+step"})
            argv.push_back(m);
        for (const std::string& m : etapes_proj(vers)) argv.push_back(m);
    } else {
        argv = {"/usr/bin/cs2cs", "-f", "%.6f", "EPSG:2154", vers};
    }
    argv.push_back(fichier);
    const std::string sortie = tavik::test::runProgram(argv, &code);
    EXPECT_EQ(code, 0) << sortie;
    std::istringstream s(sortie);
    s.imbue(std::locale::classic());
    double u = NAN, v = NAN;
    s >> u >> v;
    return {u, v};
}

// Lambert 93 to the conic zones and to Lambert II extended against PROJ;
// a text without a comma and an unknown name refused.
TEST(Calculs, ProjectionChanges)
{
    struct Cas {
        const char* noms;
        const char* epsg;
    };
    std::vector<Cas> cas = {{"L-93,L-I  :", "EPSG:27561"}, {"L-93,L-II :", "EPSG:27562"},
                            {"L-93,L-III:", "EPSG:27563"}, {"L-93,L-IV :", "EPSG:27564"},
                            {"L-93,L-IIE", "EPSG:27572"}, {"L-93,L-93", "EPSG:2154"}};
    static const char* const kCC[] = {"42", "43", "44", "45", "46", "47", "48", "49", "50"};
    std::vector<std::string> noms;
    for (const char* z : kCC) noms.push_back(std::string("L-93,LZ93-CC") + z), noms.push_back(std::string("EPSG:39") + z);
    for (size_t k = 0; k < noms.size(); k += 2) cas.push_back({noms[k].c_str(), noms[k + 1].c_str()});
    const double x = 652000, y = 6862000;
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\Projections.DEF",
                                 tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF")));
    ASSERT_NE(CtesProj::InitProjections(1), nullptr);
    Script s;
    for (const Cas& c : cas) s(fundal::formatC("LAMBERT 7 f:%.1f f:%.1f f:0 \"%s\"", x, y, c.noms));
    s(fundal::formatC("LAMBERT 7 f:%.1f f:%.1f f:0 \"L-93 LZ93-CC46\"", x, y));
    s(fundal::formatC("LAMBERT 7 f:%.1f f:%.1f f:0 \"L-93,NULLEPART\"", x, y));
    s("RETACAD 0");
    const b2ctest::Tour t = tour(s.texte, "(S_B2C)\n");
    SCOPED_TRACE(t.lignes);
    int i = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.noms);
        const b2ctest::Appel a = t.appel("LAMBERT", i++);
        EXPECT_EQ(a.statut, 7);
        const auto [u, v] = cs2cs(c.epsg, x, y);
        EXPECT_NEAR(reel(a, 0), u, 1e-4);
        EXPECT_NEAR(reel(a, 8), v, 1e-4);
    }
    EXPECT_EQ(t.appel("LAMBERT", i++).statut, -1);
    EXPECT_EQ(t.appel("LAMBERT", i).statut, -2);
}

}  // namespace
