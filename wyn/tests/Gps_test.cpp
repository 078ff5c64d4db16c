// SGPSOFFSET, SGPSZOOM and S_POINTGPS through the console host with the
// test plug-in, the receiver fed $GPGGA sentences over a pseudo-terminal
// pair (socat); its position checked against cs2cs (EPSG:4326 to
// EPSG:2154).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/strings/NumText.h"
#include "geomesure/gps/VAdudGps.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "testsupport/recepteur_gps.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/tests/ConsoleAides.h"

namespace {

using wyntest::console;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// x and y in Lambert 93 of the sentence's position, by cs2cs.
std::vector<double> lambert93()
{
    const double lat = 48 + 7.038 / 60, lon = 11 + 31.0 / 60;
    tavik::test::writeHostFile(tavik::test::rootPath() + "/cs2cs.txt", fundal::formatC("%.12f %.12f\n", lat, lon));
    int code = -1;
    const std::string s = tavik::test::runProgram(
        {"/usr/bin/cs2cs", "-f", "%.6f", "EPSG:4326", "EPSG:2154", tavik::test::rootPath() + "/cs2cs.txt"}, &code);
    EXPECT_EQ(code, 0) << s;
    std::istringstream in(s);
    std::vector<double> v;
    for (std::string mot; in >> mot;) v.push_back(fundal::atofC(mot.c_str()));
    return v;
}

int32_t maintenant()
{
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class GpsCommandes : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string def = tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF");
        for (const char* d : {"C:\\TAVIK_32\\INI", "C:\\TAVIK_32\\REF\\INI"}) {
            ASSERT_TRUE(sys::createDirectories(d));
            ASSERT_TRUE(sys::replaceFile(std::string(d) + "\\Projections.DEF", def));
        }
        ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\INI\\MAT_TOPO.ini",
                                     "[CONFIG]\r\nTOPO_GPS01=GPS_TEST\r\n[GPS_TEST]\r\nNO_COM=4\r\n"
                                     "TEMPMESURE01=0.5\r\n"));
        chtdef.m_Projection = "L-93";
        ASSERT_TRUE(recepteur.pret());
        recepteur.envoie({kGga});
    }
    void TearDown() override
    {
        recepteur.arrete();
        delete VAdudGps::m_pFirstVAdudGps;
        VAdudGps::m_pFirstVAdudGps = nullptr;
    }
    tavik::test::RecepteurGps recepteur{4};
};

TEST_F(GpsCommandes, PointReadForTheTimeGiven)
{
    const std::vector<double> ref = lambert93();
    ASSERT_GE(ref.size(), 2u);
    struct Cas {
        const char* argument;
        int32_t ms;
    };
    for (const Cas c : {Cas{"2.5", 2500}, Cas{"500", 500}}) {
        SCOPED_TRACE(c.argument);
        const int32_t avant = maintenant();
        const std::string out = console(wyntest::kTag + "(tag \"P\" (s_pointgps " + c.argument + "))\n");
        const int32_t apres = maintenant();
        VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
        ASSERT_TRUE(g) << out;
        // The reading's end was set when it started: the time asked after
        // the call began, and before it returned.
        EXPECT_GE(g->m_FinLecture - avant, c.ms);
        EXPECT_LE(g->m_FinLecture - apres, 0);
        EXPECT_EQ(wyntest::tag(out, "P").rfind("(", 0), 0u) << out;
        EXPECT_NE(out.find(" Nbre sat = 8 ; HDOP = 0.90"), std::string::npos) << out;
        EXPECT_NEAR(g->m_Point.x, ref[0], 1e-3);
        EXPECT_NEAR(g->m_Point.y, ref[1], 1e-3);
    }
    const std::string rien =
        console(wyntest::kTag + "(tag \"Z\" (s_pointgps 0))\n(tag \"T\" (s_pointgps \"2\"))\n");
    wyntest::verifie(rien, {{"Z", "nil"}, {"T", "nil"}});
}

TEST_F(GpsCommandes, OffsetFromASurveyedPointThenZoom)
{
    const std::vector<double> ref = lambert93();
    ASSERT_GE(ref.size(), 2u);
    // The surveyed point gives the offset; the Z offset typed replaces
    // its dz. A second run cancelled at the point keeps it; the zoom
    // centres on the corrected position, the surveyed point.
    const std::string out =
        console(wyntest::kTag +
                "SGPSOFFSET\n500\n700000,6600000,100\n0.5\n"
                "SGPSOFFSET\n\n\x1b\n"
                "SGPSZOOM\n"
                "(setq c (getvar \"VIEWCTR\"))\n"
                "(tag \"Z\" (< (distance (list (car c) (cadr c)) '(700000.0 6600000.0)) 0.001))\n");
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    ASSERT_TRUE(g) << out;
    EXPECT_NEAR(g->m_Offset.x, 700000 - ref[0], 1e-3) << out;
    EXPECT_NEAR(g->m_Offset.y, 6600000 - ref[1], 1e-3) << out;
    EXPECT_DOUBLE_EQ(g->m_Offset.z, 0.5) << out;
    EXPECT_EQ(wyntest::occurrences(out, "Nouvel Offset = "), 1) << out;
    EXPECT_NE(out.find("Temp de prise de mesure (en 1/1000 de seconde) : <500>"), std::string::npos) << out;
    EXPECT_EQ(wyntest::tag(out, "Z"), "T") << out;
}

}  // namespace
