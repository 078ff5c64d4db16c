// The GPS receiver over a pseudo-terminal pair made by socat, linked at
// $TAVIK_ROOT/dev/comN as the platform maps "COMn" (testsupport): ports tried, sentences
// checked and averaged, the position in Lambert 93 against cs2cs, the
// recording file, the log of the dialog, and Init during a continuous
// reading.
#include "geomesure/gps/VAdudGps.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/tests/DossierDeTest.h"
#include "fundal/tests/fenetre_texte.h"
#include "geomesure/gps/CDialTopoGps.h"
#include "platform/sys/bus.h"
#include "platform/sys/serial.h"
#include "platform/ui/messages.h"
#include "testsupport/child.h"
#include "testsupport/recepteur_gps.h"
#include "widgal/chantier/Cchantier.h"
#include "nombres_texte.h"

namespace {

using tavik::test::consoleOutput;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

std::string phrase(const std::string& corps) { return tavik::test::nmea(corps); }
using Recepteur = tavik::test::RecepteurGps;

// Each test starts with the projection definitions written and initialised and L-93 as the current
// projection, and ends by deleting the receiver held in the shared pointer.
class Gps : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        ecrit("C:\\TAVIK_32\\REF\\INI\\Projections.DEF",
              tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"));
        CtesProj::InitProjections(1);
        chtdef.m_Projection = "L-93";
        VAdudGps::OublieOrigine();
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so a test that leaves no shared receiver ends here
        // as well. What a test leaves in this pointer must come from new: a receiver on the test's
        // stack must not stay in it.
        delete VAdudGps::m_pFirstVAdudGps;
        chtdef.m_Projection.clear();
    }
    void configure(const std::string& ports)
    {
        // TEMPMESURE01 is given in seconds and kept in milliseconds: 0.5 here is read back as
        // m_TempsCourt 500. The port text goes in as it is, so a test can pass a range such as
        // "4-6" or nothing.
        ecrit("C:\\TAVIK_32\\INI\\MAT_TOPO.ini", "[CONFIG]\r\nTOPO_GPS01=GPS_TEST\r\n[GPS_TEST]\r\nNO_COM=" + ports +
                                                     "\r\nTEMPMESURE01=0.5\r\nTEMPMESURE02=1.5\r\n");
    }
    // A port number that is not a serial device (a plain file there).
    static void pasUnPort(int n)
    {
        // The result of mkdir is not looked at, because on a second call the directory already
        // exists.
        const std::string dev = tavik::test::rootPath() + "/dev";
        ::mkdir(dev.c_str(), 0700);
        tavik::test::writeHostFile(dev + "/com" + std::to_string(n), "");
    }
};

// cs2cs EPSG:4326 EPSG:2154: x y of a latitude and longitude in degrees.
std::vector<double> cs2cs(double lat, double lon)
{
    // EPSG:4326 takes the latitude first, so the order of the two numbers in this file matters.
    // The answer in EPSG:2154 is the easting then the northing, which the caller compares with
    // m_Point.x and m_Point.y.
    tavik::test::writeHostFile(tavik::test::rootPath() + "/cs2cs.txt",
                               fundal::formatC("%.12f %.12f\n", lat, lon));
    int code = -1;
    const std::string s = tavik::test::runProgram(
        {"/usr/bin/cs2cs", "-f", "%.6f", "EPSG:4326", "EPSG:2154", tavik::test::rootPath() + "/cs2cs.txt"}, &code);
    // This check does not stop the function, so a failed run can return fewer than two numbers;
    // the caller asserts the size before it indexes.
    EXPECT_EQ(code, 0) << s;
    return nombresDuTexte(s);
}

TEST_F(Gps, AGgaOverTheSerialPortInLambert93)
{
    // The receiver is on the last port of the range 4-6, so Init has to go past two failed
    // openings to reach it.
    pasUnPort(4);
    pasUnPort(5);
    Recepteur r(6);
    ASSERT_TRUE(r.pret());
    r.envoie({kGga});
    configure("4-6");
    std::string sortie = consoleOutput([] { EXPECT_EQ(VAdudGps::Init(0), 1); });
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_ComDebut, 4);
    EXPECT_EQ(g->m_ComFin, 6);
    EXPECT_EQ(g->m_TempsCourt, 500);
    EXPECT_EQ(g->m_ComOuvert, 6);
    // Ports 4 and 5 were tried and refused (not serial devices).
    EXPECT_NE(sortie.find("Probleme : le port série No 4 pour le GPS est désactivé (Err=6)"), std::string::npos)
        << sortie;
    EXPECT_NE(sortie.find("No 5"), std::string::npos);
    EXPECT_NE(sortie.find("GPS Ouvert en Com6:"), std::string::npos);

    ASSERT_EQ(g->read(3000, 1), 1);  // a maximum of 1 returns at the first fix
    const double lat = 48 + 7.038 / 60, lon = 11 + 31.0 / 60;
    // m_Geo is in radians with the latitude in y and the longitude in x: 48.1173 degrees is about
    // 0.839805.
    EXPECT_NEAR(g->m_Geo.y, lat * M_PI / 180, 1e-12);
    EXPECT_NEAR(g->m_Geo.x, lon * M_PI / 180, 1e-12);
    EXPECT_DOUBLE_EQ(g->m_Geo.z, 545.4);
    EXPECT_EQ(g->m_NbSat, 8);
    EXPECT_DOUBLE_EQ(g->m_Rereriion, 0.9);
    EXPECT_STREQ(g->m_Heure, "123519");
    EXPECT_EQ(g->m_Qualite, 1);
    const std::vector<double> ref = cs2cs(lat, lon);
    ASSERT_GE(ref.size(), 2u);
    EXPECT_NEAR(g->m_Point.x, ref[0], 1e-3);
    EXPECT_NEAR(g->m_Point.y, ref[1], 1e-3);
    EXPECT_DOUBLE_EQ(g->m_Point.z, 545.4);
    // A second opening of the port is refused while it is open; names
    // other than a COM port are refused.
    EXPECT_EQ(sys::openSerialPort("COM6"), nullptr);
    // Two different errors: 5 for a valid port that is already open, 87 for a name that does not
    // denote a COM port.
    EXPECT_EQ(sys::getLastError(), 5);
    for (const char* nom : {"LPT1", "COM", "C:\\T\\COM6", "COMX"}) {
        EXPECT_EQ(sys::openSerialPort(nom), nullptr) << nom;
        EXPECT_EQ(sys::getLastError(), 87) << nom;
    }
    r.arrete();
}

// The expected results tell two cases apart: -1 when no sentence is accepted (checksum wrong or
// missing, or a header other than $GPGGA), 0 when a well-formed $GPGGA sentence brings no usable
// position.
TEST_F(Gps, SentencesThatDoNotCountAndTheWeights)
{
    Recepteur r(4);
    ASSERT_TRUE(r.pret());
    configure("4");
    std::string bad = kGga;
    bad.back() = '8';
    const struct {
        const char* cas;
        std::vector<std::string> lignes;
        int attendu;
    } kCas[] = {
        {"bad checksum", {bad}, -1},
        {"GNGGA", {phrase("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")}, -1},
        {"quality 0", {phrase("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,")}, 0},
        {"empty latitude", {phrase("GPGGA,123519,,N,,E,1,08,0.9,545.4,M,46.9,M,,")}, 0},
        {"no checksum", {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"}, -1},
    };
    VAdudGps g;
    // One opening serves all the cases, so each read must consume what its case sent; the averages
    // further down would be wrong if an earlier sentence still counted.
    ASSERT_EQ(g.OpenCom(4), 1);
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.cas);
        r.envoie(c.lignes);
        EXPECT_EQ(g.read(600, 1), c.attendu);
    }
    // HDOP 0 weighs 0.1 beside an HDOP of 1.
    r.envoie({phrase("GPGGA,120000,4800.000,N,00200.000,E,1,10,0,100,M,0,M,,"),
              phrase("GPGGA,120001,4900.000,N,00300.000,W,2,06,1,200,M,0,M,,")});
    // With weights 0.1 and 1 the latitude is (4.8 + 49) / 1.1 = 48.9091. The longitude 3 W counts
    // as -3, which gives (0.2 - 3) / 1.1 = -2.5455, and the height is 210 / 1.1 = 190.909.
    ASSERT_EQ(g.read(3000, 2), 2);
    EXPECT_NEAR(g.m_Geo.y * 180 / M_PI, (0.1 * 48 + 49) / 1.1, 1e-9);
    EXPECT_NEAR(g.m_Geo.x * 180 / M_PI, (0.1 * 2 - 3) / 1.1, 1e-9);
    EXPECT_NEAR(g.m_Geo.z, (0.1 * 100 + 200) / 1.1, 1e-9);
    EXPECT_NEAR(g.m_Rereriion, 1 / 1.1, 1e-12);
    // The satellites follow the plain mean, (10 + 6) / 2 = 8; with the weights above it would be
    // about 6.4.
    EXPECT_EQ(g.m_NbSat, 8);
    r.arrete();
}

TEST_F(Gps, DialogPortsTextAndTheLogLimit)
{
    // Port 0 and ports from 20 up give "NONE". An end below the start is dropped, so 19 and 3 give
    // "19" alone.
    const struct {
        int debut, fin;
        const char* texte;
    } kPorts[] = {{0, 0, "NONE"}, {20, 22, "NONE"}, {4, 4, "4"}, {4, 6, "4-6"}, {19, 3, "19"}};
    for (const auto& c : kPorts) EXPECT_EQ(CDialTopoGps::TextePorts(c.debut, c.fin), c.texte);

    CDialTopoGps d;
    ASSERT_TRUE(d.createModeless(0, false));
    ASSERT_NE(VAdudGps::m_pFirstVAdudGps, nullptr);  // made with the defaults
    EXPECT_EQ(d.itemText(IDC_GPS_PORT), "3-10");
    EXPECT_EQ(d.itemText(IDC_GPS_TCOURT), "0.40");
    EXPECT_EQ(d.itemText(IDC_GPS_CONNECT), "CONNECT");
    std::string log;
    // Neighbouring letters differ, so a cut that is off by one character shows in the comparison
    // below.
    for (int i = 0; i < 4990; ++i) log += static_cast<char>('a' + i % 26);
    d.setItemText(IDC_GPS_LOG, log);
    const std::string ajout(20, 'Z');
    const int n = VAdudGps::AddInfos(ajout.c_str(), 0);
    const std::string apres = d.itemText(IDC_GPS_LOG);
    // Adding 22 characters to 4990 makes the log drop its oldest 520 and keep the last 4470; the
    // result is 4492 long, line break included.
    EXPECT_EQ(n, 4470 + 2 + 20);
    EXPECT_EQ(apres, log.substr(4990 - 4470) + "\r\n" + ajout);
    // Detailed lines only with "Detail" ticked.
    EXPECT_EQ(VAdudGps::AddInfos("detail", 2), 0);
    // The port text typed: "5 à 7".
    d.setItemText(IDC_GPS_PORT, "5 à 7");
    // Passing true carries the typed text from the controls to the shared receiver, where the two
    // ports are then read.
    d.updateData(true);
    EXPECT_EQ(VAdudGps::m_pFirstVAdudGps->m_ComDebut, 5);
    EXPECT_EQ(VAdudGps::m_pFirstVAdudGps->m_ComFin, 7);
    d.destroy();
}

TEST_F(Gps, RecordingFileStartsAtTimeZero)
{
    Recepteur r(4);
    ASSERT_TRUE(r.pret());
    r.envoie({kGga});
    CDialTopoGps d;
    ASSERT_TRUE(d.createModeless(0, false));
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    ASSERT_EQ(g->OpenCom(4), 1);
    g->m_bEcritFichier = 1;
    std::snprintf(g->m_Fichier, sizeof g->m_Fichier, "%s", P("TRACE\\mesures_gps.txt").c_str());
    d.checkButton(IDC_GPS_ECRIRE, 1);
    // Cleared before the thread starts; clearing it later could wipe out the stop request and
    // leave reading running.
    g->m_bStop = 0;
    std::thread arret([g] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // The reading runs on the test's own thread while this one writes the flag, hence the
        // atomic store.
        std::atomic_ref<unsigned char>(g->m_bStop).store(1);
    });
    EXPECT_EQ(g->reading(0), 1);
    arret.join();
    const std::string f = lit(P("TRACE\\mesures_gps.txt"));
    // A result of 0 from rfind with position 0 means that the file begins with this text.
    EXPECT_EQ(f.rfind("VERSION:100;OFFSET:300;TAILLE:20;DATE:", 0), 0u) << f;
    EXPECT_NE(f.find(";SYSTEME:L-93;POINT:Point;X:0;Y:0;Z:0\n0.000; X="), std::string::npos) << f;
    EXPECT_NE(f.find(" ; Sat=8 ; Prec=0.90"), std::string::npos);
    d.destroy();
    r.arrete();
}

TEST_F(Gps, InitDuringAContinuousReading)
{
    Recepteur r(4);
    ASSERT_TRUE(r.pret());
    r.envoie({kGga});
    configure("");
    // Replaces the file that configure has just written, so that no receiver is declared and Init
    // has nothing to create.
    ecrit("C:\\TAVIK_32\\INI\\MAT_TOPO.ini", "[CONFIG]\r\n");
    auto* g = new VAdudGps;
    VAdudGps::m_pFirstVAdudGps = g;
    ASSERT_EQ(g->OpenCom(4), 1);
    std::thread autre([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(VAdudGps::EnLecture());
        EXPECT_EQ(VAdudGps::Init(0), 0);  // no configured receiver: none left
    });
    // Init on the other thread removes this receiver, so g must not be used once reading has
    // returned.
    EXPECT_EQ(g->reading(0), 1);  // ends when Init asks, before the receiver goes
    autre.join();
    EXPECT_EQ(VAdudGps::m_pFirstVAdudGps, nullptr);
    EXPECT_FALSE(VAdudGps::EnLecture());

    // From inside the reading (a listener, a button of the dialog): the
    // reading stops and its receiver stays until it has returned.
    auto* h = new VAdudGps;
    VAdudGps::m_pFirstVAdudGps = h;
    ASSERT_EQ(h->OpenCom(4), 1);
    CDialTopoGps d;
    ASSERT_TRUE(d.createModeless(0, false));
    // Posted before the reading starts, the command waits in the queue and is handled by the
    // reading itself, which puts the request inside it. The receiver h stays in the shared pointer
    // and TearDown deletes it.
    sys::postMessage(d.hwnd(), ui::WM_COMMAND, IDC_GPS_LOAD, 0);
    EXPECT_EQ(h->reading(0), 1);
    EXPECT_EQ(VAdudGps::m_pFirstVAdudGps, h);
    d.destroy();
    r.arrete();
}

TEST_F(Gps, ListenersAreCalledOnceEach)
{
    static int appels = 0;
    // The plus sign turns the lambda into a plain function pointer, which requires that it capture
    // nothing; the counter is static for that reason.
    auto f = +[](VAdudGps*) { return ++appels; };
    auto h = +[](VAdudGps*) { return 0; };
    EXPECT_EQ(VAdudGps::AddCall(f), 1);
    EXPECT_EQ(VAdudGps::AddCall(h), 2);
    EXPECT_EQ(VAdudGps::AddCall(f), 2);  // moved to the end, not doubled
    VAdudGps g;
    // The result counts the listeners called, not the sum of what they return, which would be 1 +
    // 0 here.
    EXPECT_EQ(g.CallAll(), 2);
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(VAdudGps::RemoveCall(f), 1);
    EXPECT_EQ(VAdudGps::RemoveCall(h), 1);
    EXPECT_EQ(g.CallAll(), 0);
    EXPECT_EQ(std::strlen(VAdudGps::local_time()), 24u);
}

}  // namespace
