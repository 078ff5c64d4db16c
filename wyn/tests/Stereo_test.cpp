// The stereo transfer through the console host: the test plug-in stands for
// the co-product, registering a recorder with qrz_enregistre; the points
// each vector sends, the arcs' chords, the view's box, a project at origin
// (0, 0), forged and retired numbers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/host/AcadUtil.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/vectorbase/Stereo.h"

using namespace wyntest;

namespace {

std::vector<std::string> appels(const std::string& out, const std::string& debut, const std::string& fin)
{
    const size_t a = out.find(debut), b = out.find(fin, a == std::string::npos ? 0 : a);
    std::vector<std::string> r;
    if (a == std::string::npos || b == std::string::npos) return r;
    std::istringstream s(out.substr(a, b - a));
    for (std::string l; std::getline(s, l);)
        if (l.rfind("QRZ ", 0) == 0) r.push_back(l);
    std::sort(r.begin(), r.end());
    return r;
}

// The vectors, around the origin (1000, 2000): a line, a point, a
// three-point face, a four-point face, and two arcs of radius 500 whose
// chords of at most 0.1 m deviation are 40 (1.58 rad, steps of 0.04 rad)
// and 5 (0.18 rad).
const std::string kVecteurs =
    "(setq c (S_VCINIT \"_FACES\" \"*\" \"\"))\n"
    "(entmake '((0 . \"LINE\") (10 1010.0 2010.0 0.0) (11 1020.0 2010.0 5.0)))\n"
    "(entmake '((0 . \"POINT\") (10 1011.0 2011.0 3.0)))\n"
    "(entmake '((0 . \"3DFACE\") (10 1000.0 2000.0 1.0) (11 1004.0 2000.0 2.0) (12 1004.0 2004.0 3.0) (13 1004.0 "
    "2004.0 3.0)))\n"
    "(entmake '((0 . \"3DFACE\") (10 1100.0 2000.0 0.0) (11 1104.0 2000.0 0.0) (12 1104.0 2004.0 0.0) (13 1100.0 "
    "2004.0 0.0)))\n"
    "(entmake '((0 . \"ARC\") (10 1300.0 2000.0 0.0) (40 . 500.0) (50 . 0.0) (51 . 1.58)))\n"
    "(entmake '((0 . \"ARC\") (10 2600.0 2000.0 0.0) (40 . 500.0) (50 . 0.0) (51 . 0.18)))\n"
    "(S_AVCOPY c (ssget \"X\" '((-4 . \"<NOT\") (0 . \"TAVIKDRAW\") (-4 . \"NOT>\"))))\n";

}  // namespace

TEST(Stereo, EachVectorSentWithItsPointsInWorldCoordinates)
{
    const std::string out = console(
        "(tstvarmod \"AID\" 1)\n(S_PRJORIGINE 1 '(1000.0 2000.0))\n" + kVecteurs +
        "(setq q (tstqrz))\n(princ \"\\n#TOUT#\")\n(princ (strcat \"\\nRESULTAT \" (itoa (S_QRZDRAWVB q))))\n"
        "(princ \"\\n#VUE#\")\n(setq v (tstqrz 1010.0 2010.0 6.0 4.0))\n(princ (strcat \"\\nRESULTAT \" (itoa "
        "(S_QRZDRAWVB v))))\n(princ \"\\n#FORGE#\")\n(S_QRZDRAWVB (tstqrz \"FORGE\" q))\n"
        "(princ (strcat \"\\nRETIRE \" (itoa (tstqrz q)) \" \" (itoa (tstqrz q))))\n(S_QRZDRAWVB q)\n"
        "(princ \"\\n#FIN#\")\n");
    const std::vector<std::string> tout = appels(out, "#TOUT#", "#VUE#");
    ASSERT_EQ(tout.size(), 6u) << out;
    EXPECT_NE(out.find("RESULTAT 6"), std::string::npos) << out;
    const auto appel = [&](const std::string& debut) {
        for (const std::string& l : tout)
            if (l.rfind(debut, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(appel("QRZ 0 2 "), "QRZ 0 2 1010.0000,2010.0000,0.0000 1020.0000,2010.0000,5.0000");
    EXPECT_EQ(appel("QRZ 1 "), "QRZ 1 1 1011.0000,2011.0000,3.0000");
    EXPECT_EQ(appel("QRZ 0 3 "), "QRZ 0 3 1000.0000,2000.0000,1.0000 1004.0000,2000.0000,2.0000 1004.0000,2004.0000,3.0000");
    EXPECT_EQ(appel("QRZ 0 4 "), "QRZ 0 4 1100.0000,2000.0000,0.0000 1104.0000,2000.0000,0.0000 1104.0000,2004.0000,0.0000 "
                                 "1100.0000,2004.0000,0.0000");
    std::vector<std::string> arcs;
    for (const std::string& l : tout)
        if (l.rfind("QRZ 0 19 ", 0) == 0 || l.rfind("QRZ 0 6 ", 0) == 0) arcs.push_back(l);
    ASSERT_EQ(arcs.size(), 2u) << out;
    // The long arc: its start, 17 inner points, then its end (not the 18th
    // inner point).
    const std::string& longue = arcs[0].rfind("QRZ 0 19 ", 0) == 0 ? arcs[0] : arcs[1];
    char fin[100];
    snprintf_c(fin, sizeof fin, " %.4f,%.4f,0.0000", 1300 + 500 * std::cos(1.58), 2000 + 500 * std::sin(1.58));
    EXPECT_EQ(longue.substr(longue.size() - std::strlen(fin)), fin) << longue;
    EXPECT_EQ(longue.find("QRZ 0 19 1800.0000,2000.0000,0.0000 "), 0u) << longue;
    EXPECT_EQ(occurrences(longue, ",0.0000"), 19);

    // The view's box (centre and half the larger side): the line and the
    // point only.
    const std::vector<std::string> vue = appels(out, "#VUE#", "#FORGE#");
    EXPECT_EQ(vue.size(), 2u) << out;
    EXPECT_NE(out.find("RESULTAT 2"), std::string::npos) << out;
    // A forged number and a retired one: the access violation, nothing
    // sent; retiring twice answers 1 then 0.
    const std::string suite = out.substr(out.find("#FORGE#"));
    EXPECT_EQ(occurrences(suite, "Lecture Ecriture sur une Zone memoire erron"), 2) << suite;
    EXPECT_NE(suite.find("RETIRE 1 0"), std::string::npos) << suite;
    EXPECT_TRUE(appels(out, "#FORGE#", "#FIN#").empty());
}

TEST(Stereo, OriginAtZeroOrNullWordsSendNothing)
{
    const std::string out = console("(tstvarmod \"AID\" 1)\n(S_PRJORIGINE 1 '(0.0 0.0))\n" + kVecteurs +
                                    "(setq q (tstqrz))\n(princ (strcat \"\\nRESULTAT \" (itoa (S_QRZDRAWVB q))))\n"
                                    "(princ (strcat \"\\nNUL \" (itoa (S_QRZDRAWVB (tstforge q (S_NULNAME) 1)))))\n");
    EXPECT_NE(out.find("RESULTAT 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nQRZ "), std::string::npos) << out;
    EXPECT_NE(out.find("NUL 0"), std::string::npos) << out;
}
