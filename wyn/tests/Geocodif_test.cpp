// The survey drawing callbacks, STOPO and SCODIF, the unload hooks and the
// memorised semi points, in the console host with the test plug-in; the
// drawings read back by python3-ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "fundal/geometry/angles.h"
#include "geomesure/com/VAdudAcad.h"
#include "wyn/tests/GeocodifAides.h"

namespace {

using namespace geotest;
using wyntest::tag;

const std::vector<std::string> kPts = {"TY=FF;No=S1;_X=100;_Y=200;_Z=10", "TY=FF;No=S2;_X=130;_Y=240;_Z=12",
                                       "TY=FF;No=101;_X=110;_Y=205;_Z=10.5"};
const std::vector<std::string> kCar = {"TY=S;02=S1", "TY=V;05=S2;60=.0", "TY=V;05=101;60=12", "TY=S;02=S2",
                                       "TY=V;05=S1"};

}  // namespace

TEST(Geocodif, CallbacksDrawAndRefuse)
{
    chantier(kPts, kCar);
    const std::string dxf = sortie("rappels.dxf");
    int r[7] = {-1, -1, -1, -1, -1, -1, -1};
    int appel = 0;
    Pilote p([&] {
        ASSERT_NE(g_pVAdudAcad, nullptr);
        double a[3] = {100, 200, 10}, b[3] = {130, 240, 12}, vide[3] = {_RVIDE, 0, 0};
        if (appel++ == 0) {
            r[0] = g_pVAdudAcad->DrawVisee(a, b, 0);
            r[1] = g_pVAdudAcad->DrawVisee(vide, b, 1);
            r[2] = g_pVAdudAcad->DrawVisee(a, b, 2);
            r[3] = g_pVAdudAcad->DrawPt(a, "S1", nullptr, 0.5);
            r[4] = g_pVAdudAcad->ZoomC(a, 0);
            double zero[3] = {0, 5, 0}, loin[3] = {2e9, 0, 0};
            r[5] = g_pVAdudAcad->ZoomC(zero, 1) + g_pVAdudAcad->ZoomC(loin, 1) + g_pVAdudAcad->ZoomC(vide, 1) +
                   g_pVAdudAcad->ZoomC(nullptr, 1);
        } else {
            r[6] = g_pVAdudAcad->ZoomC(b, 2);
        }
    });
    const std::string out = wyntest::console(
        wyntest::kTag + kChtdef +
            "(setvar \"PDSIZE\" 0.2)\n(setvar \"INSUNITS\" 1)\n(setvar \"PDMODE\" 0)\n"
            "(tag \"H0\" (getvar \"VIEWSIZE\"))\nSTOPO\nTPILOTE\n(tag \"C1\" (getvar \"VIEWCTR\"))\n"
            "(tag \"H1\" (getvar \"VIEWSIZE\"))\nTPILOTE\n(tag \"C2\" (getvar \"VIEWCTR\"))\n"
            "(tag \"H2\" (getvar \"VIEWSIZE\"))\n",
        {"-o", dxf});
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 1);
    EXPECT_EQ(r[3], 1);
    EXPECT_EQ(r[4], 1);
    EXPECT_EQ(r[5], 0);  // x of 0, beyond 1e9, the empty value, no point
    EXPECT_EQ(r[6], 1);
    EXPECT_EQ(tag(out, "C1").substr(0, 12), "(100.0 200.0") << out;
    EXPECT_EQ(tag(out, "H1"), tag(out, "H0")) << out;
    EXPECT_EQ(tag(out, "C2").substr(0, 12), "(130.0 240.0") << out;
    const double h1 = std::stod(tag(out, "H1")), h2 = std::stod(tag(out, "H2"));
    EXPECT_NEAR(h2, 2 * h1, 1e-9 * h1) << out;
    // The sight and its direction mark: two strokes from the third of the
    // way, 1.5 s back and 0.75 s aside (s = PDSIZE = 0.2), against numpy.
    EXPECT_EQ(ezdxf(dxf,
                    "import numpy as np\n"
                    "a, b = np.array([100, 200, 10.]), np.array([130, 240, 12.])\n"
                    "u = (b - a)[:2] / np.linalg.norm((b - a)[:2]); n = np.array([u[1], -u[0]])\n"
                    "mi = a + (b - a) / 3; s = 0.2\n"
                    "att = [[tuple(a), tuple(b)]] + [[tuple(mi), (mi[0] - 1.5*s*u[0] + k*s*n[0], "
                    "mi[1] - 1.5*s*u[1] + k*s*n[1], mi[2])] for k in (0.75, -0.75)]\n"
                    "p = polys(m)\n"
                    "ok = len(p) == 3 and all(e['layer'] == 'POLYGO' and e['color'] == 1 for e in p)\n"
                    "got = [[tuple(v[:3]) for v in e['v']] for e in p]\n"
                    "for x in att:\n"
                    "    ok = ok and any(len(g) == 2 and np.allclose(g, x, atol=1e-9) for g in got)\n"
                    "pt = m.query('POINT'); tx = m.query('TEXT')\n"
                    "ok = ok and len(pt) == 1 and pt[0].dxf.layer == '$PTSEMI' and len(tx) == 1\n"
                    "ok = ok and tx[0].dxf.layer == '$NOSEMI' and tx[0].dxf.text == 'S1' and tx[0].dxf.height == 0.5\n"
                    "print(ok, d.header['$INSUNITS'], d.header['$PDMODE'], end='' if ok else str(got) + str([e.dxftype() for e in m]))\n"),
              "True 6 3");
}

TEST(Geocodif, ScodifKeepsTheSurveyWindowHiddenAndStopoShowsIt)
{
    chantier(kPts, kCar);
    std::vector<int> vus;
    Pilote p([&] {
        const sys::Hwnd t = fenetre_topo(), c = dialogue_codif();
        vus.push_back(t ? (sys::isWindowVisible(t) ? 1 : 0) : -1);
        vus.push_back(c ? (sys::isWindowVisible(c) ? 1 : 0) : -1);
    });
    const std::string out =
        wyntest::console(wyntest::kTag + kChtdef + "SCODIF\nTPILOTE\nSTOPO\nTPILOTE\nSCODIF\nTPILOTE\n");
    // Hidden survey window, shown dialog; STOPO shows the window; SCODIF
    // keeps it visible.
    EXPECT_EQ(vus, (std::vector<int>{0, 1, 1, 1, 1, 1})) << out;
    // Both windows unloaded with the drawing.
    EXPECT_EQ(wyntest::occurrences(out, "Module TOPO Dechargé"), 1) << out;
    EXPECT_EQ(wyntest::occurrences(out, "Module CODIF Dechargé"), 1) << out;
}

TEST(Geocodif, UnloadWithoutWindowsPrintsNothing)
{
    chantier(kPts, kCar);
    const std::string out = wyntest::console(wyntest::kTag + kChtdef + "(tag \"A\" 1)\n");
    EXPECT_EQ(out.find("Dechargé"), std::string::npos) << out;
}

namespace {

// Texts on the semi layers, as the semi drawing leaves them.
std::string textes_semi(const std::vector<std::pair<std::string, std::string>>& t)
{
    std::string s;
    for (const auto& [nom, xy] : t)
        s += "(entmake '((0 . \"TEXT\") (8 . \"SEMI$NOSEMI\") (10 " + xy + " 0.0) (40 . 0.5) (1 . \"" + nom +
             "\")))\n";
    return s;
}

// The LINE segments of the drawing as "x1,y1>x2,y2" joined by blanks, in
// drawing order.
std::string segments(const std::string& dxf)
{
    return ezdxf(dxf, "print(' '.join('%g,%g>%g,%g' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y) "
                      "for e in m.query('LINE')), end='')\n");
}

}  // namespace

TEST(Geocodif, SemiPointsAnswerTheLinePrompts)
{
    wyntest::chantier_socle();
    const std::vector<std::pair<std::string, std::string>> pts = {
        {"1", "1.0 0.0"},  {"3", "3.0 0.0"},   {"4", "4.0 0.0"},  {"6", "6.0 0.0"},   {"7", "7.0 9.0"},
        {"8", "8.0 0.0"},  {"9", "9.0 0.0"},   {"10", "10.0 0.0"}, {"12", "12.0 0.0"}, {"13", "13.0 0.0"},
        {"14", "14.0 0.0"}, {"7", "7.0 0.0"},  {"30", "30.0 0.0"}, {"P5", "5.0 5.0"},
    };
    struct Cas {
        const char* reponse;
        const char* suite;  // prompts answered after it (a second point, S_SEMIPLUS ...)
        const char* segments;
        const char* courant;  // what S_SEMIPLUS then sends (the current number + 1)
    } cas[] = {
        // 12 and 14: one segment; then 15 is unknown (nothing sent).
        {"12,14", "(S_SEMIPLUS)\n", "12,0>14,0", ""},
        // 3 to 10 without 5 (the last 7 memorised wins): seven points.
        {"3\xE0" "10", "", "3,0>4,0 4,0>6,0 6,0>7,0 7,0>8,0 8,0>9,0 9,0>10,0", ""},
        // 10à3 names no point: nothing; 10 then current, S_SEMIPLUS gives 11 (none).
        {"10\xE0" "3", "_LINE\n(S_SEMIMOINS)\n(S_SEMIPLUS)\n(S_SEMIPLUS)\n", "9,0>10,0", ""},
        {"4,4", "", "4,0>4,0", ""},
        {"1,3\xE0" "4,14", "", "1,0>3,0 3,0>4,0 4,0>14,0", ""},
        {"P5,12", "(S_SEMIPLUS)\n", "5,5>12,0 12,0>13,0", ""},
        // The range stops at the highest number memorised.
        {"29\xE0" "1000000000", "", "", ""},
    };
    for (const Cas& c : cas) {
        const std::string dxf = sortie("semi.dxf");
        const std::string out = wyntest::console(
            wyntest::kTag + textes_semi(pts) + "SMEMO\n_LINE\n(S_SEMINUM)\n" + sys::toUtf8(c.reponse) + "\n" +
                c.suite + "\n\n",
            {"-o", dxf});
        EXPECT_NE(out.find("Nombre de Points de Semi enregistré = 14\nNuméro inférieur = 1\nNumero supérieur = 30"),
                  std::string::npos)
            << out;
        EXPECT_EQ(segments(dxf), c.segments) << c.reponse << "\n" << out;
    }
}

TEST(Geocodif, SzoomCentresOnAMemorisedPointOrSaysItIsMissing)
{
    wyntest::chantier_socle();
    const std::string avant = wyntest::console(wyntest::kTag + "SZOOM\n7\n");
    EXPECT_NE(avant.find("Le Point n'existe pas"), std::string::npos) << avant;
    const std::string out = wyntest::console(
        wyntest::kTag + textes_semi({{"7", "70.0 90.0"}, {"8", "80.0 10.0"}}) +
            "(tag \"H0\" (getvar \"VIEWSIZE\"))\nSMEMO\nSZOOM\n7\n(tag \"C\" (getvar \"VIEWCTR\"))\n"
            "(tag \"H\" (getvar \"VIEWSIZE\"))\nSZOOM\n\n(tag \"C2\" (getvar \"VIEWCTR\"))\nSZOOM\n9\n");
    EXPECT_EQ(tag(out, "C").substr(0, 10), "(70.0 90.0") << out;
    EXPECT_EQ(tag(out, "H"), tag(out, "H0")) << out;
    // Enter keeps the current number.
    EXPECT_EQ(tag(out, "C2").substr(0, 10), "(70.0 90.0") << out;
    EXPECT_NE(out.find("Le Point n'existe pas"), std::string::npos) << out;
}
