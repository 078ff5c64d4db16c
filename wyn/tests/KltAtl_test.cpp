// KLT/ATL exchange: records written as KLT objects and read by a Python
// reader written from the format's description; a round trip through the
// stand-in converters (Python scripts mapped in [PROGRAMMES]) giving back a
// symbol's insertion point and an arc's middle, read by python3-ezdxf from
// the channel the entities were sent to; failing and missing converters
// leaving the user's file as it was; a malformed object header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/tests/Python.h"
#include "wyn/zones/CKltAtl.h"

namespace {

const std::string kWau =
    "L,12,3,ROUTE,41\r\nL,13,5,MUR,42\r\nS,5,2,1BORNE,61\r\nS,5,2,2BORNE,62\r\nS,7,4,3BATI,73\r\n"
    "E,20,1,TXTNORMAL,81\r\n";

std::string convertisseur(const char* mode)
{
    return "/usr/bin/python3 " + std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/klt_convertisseur.py " + mode;
}

// The converter folder with both converters, the style table, and the
// converters mapped to the stand-in in the modes given.
class Klt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\ATLAS"));
        ASSERT_TRUE(sys::createDirectories("C:\\WAU"));
        ASSERT_TRUE(sys::createDirectories("C:\\PLANS"));
        for (const char* c : {"C:\\ATLAS\\WAscAtl.exe", "C:\\ATLAS\\WAtlAsc.exe"}) ASSERT_TRUE(sys::replaceFile(c, ""));
        ASSERT_TRUE(sys::replaceFile("C:\\WAU\\KltUlme.WAU", kWau));
        avant_ = DOS::chemins_WAU;
        DOS::chemins_WAU = strdup("C:\\WAU\\");
        programmes("klt2atl", "atl2klt");
    }
    void TearDown() override
    {
        std::free(DOS::chemins_WAU);
        DOS::chemins_WAU = avant_;
        ini_.reset();
    }
    void programmes(const char* ecrit, const char* lit)
    {
        ini_.reset();
        ini_ = std::make_unique<tavik::test::PlatformIni>("[PROGRAMMES]\nWAscAtl.exe=" + convertisseur(ecrit) +
                                                          "\nWAtlAsc.exe=" + convertisseur(lit) + "\n");
    }
    char* avant_ = nullptr;
    std::unique_ptr<tavik::test::PlatformIni> ini_;
};

struct Sommet {
    double x, y;
    uint16_t drapeaux = 0;
    uint8_t qualificatif = 0;
    double renflement = 0;
};

_UENT* polyligne(const char* ltype, const std::vector<Sommet>& s)
{
    _UENT* r = e_alloc(1, nullptr);
    r->type = T_POLYLINE;
    r->e.c66 = 1;
    std::strcpy(r->e.calque, "VOIE");
    std::strcpy(r->e.ltype, ltype);
    r->e.c62 = 256;
    for (const Sommet& v : s) {
        _UENT* x = e_ajoute(2, r);
        x->type = T_VERTEX;
        x->v.pt[0] = v.x, x->v.pt[1] = v.y, x->v.pt[2] = 0;
        x->v.drapeaux = v.drapeaux;
        x->v.qualificatif = v.qualificatif;
        x->v.renflement = v.renflement;
    }
    e_complete(r);
    return r;
}

_UENT* insertion(const char* bloc, double x, double y, double rot, double sx, double sy, int couleur)
{
    _UENT* r = e_alloc(1, nullptr);
    r->type = T_INSERT;
    std::strcpy(r->e.calque, "SYMB");
    std::strcpy(r->e.bloc, bloc);
    r->e.pts[0][0] = x, r->e.pts[0][1] = y, r->e.pts[0][2] = 0;
    r->e.angles[0] = rot;
    r->e.reels[3] = sx;
    r->e.reels[4] = sy;
    r->e.c62 = static_cast<int16_t>(couleur);
    return r;
}

_UENT* texte(_UENT* insert, const char* style, const char* t, double x, double y, double h, double lf)
{
    _UENT* r = insert ? e_ajoute(1, insert) : e_alloc(1, nullptr);
    r->type = insert ? T_ATTRIB : T_TEXT;
    std::strcpy(r->e.calque, "TXT");
    std::strcpy(r->e.style, style);
    if (insert) std::strcpy(r->e.bloc, "NUM");
    e_write(r, 1, t);
    r->e.pts[0][0] = x, r->e.pts[0][1] = y, r->e.pts[0][2] = 0;
    r->e.reels[2] = h;
    r->e.reels[3] = lf;
    r->e.angles[0] = 0;
    r->e.c62 = 1;
    return r;
}

// The quarter arc of radius 10 about (100, 100) from (110, 100) to
// (100, 110), its middle vertex flagged, the segment before it hidden.
const double kMilieu = 100 + 10 * std::cos(M_PI / 4);
std::vector<Sommet> arc()
{
    return {{110, 100, 0, 1}, {kMilieu, kMilieu, 8, 0, std::tan(M_PI / 16)}, {100, 110}};
}

std::string lecteur(const char* atl)
{
    return lanceOracle("klt_lecteur.py", {sys::hostPath(atl)});
}

}  // namespace

TEST_F(Klt, WrittenObjectsReadFromTheFormat)
{
    std::vector<Sommet> route = arc();
    route.push_back({-5, 15, 1});
    route.push_back({-6, 20});
    route.push_back({-7, 25});
    std::vector<_UENT*> r = {polyligne("ROUTE", route), polyligne("MUR", {{3, 3}}),
                             polyligne("INCONNUE", {{1.0, 5}, {0.0, 7}}), insertion("3BATI", 100, 200, M_PI / 2, 4, 2, 5)};
    texte(r.back(), "TXTNORMAL", "B12", 101, 201, 0.5, 1);
    e_complete(r.back());
    r.push_back(insertion("2BORNE", 50, 60, 0, 1, _RVIDE, 256));
    r.push_back(texte(nullptr, "TXTNORMAL", "Hello", 300, 400, 2.5, 0.8));
    r.push_back(insertion("1BORNE", 30, 40, 0, 1, _RVIDE, 256));
    r.push_back(polyligne("ROUTE", {{20, 30}, {21, 31, 1}, {22, 32}, {23, 33, 1}, {24, 34}}));
    {
        CKltAtl k;
        ASSERT_EQ(k.Ouvre("C:\\PLANS\\SORTIE.ATL", 1), 1);
        testing::internal::CaptureStdout();
        for (_UENT* x : r) EXPECT_EQ(k.EcritEntite(x), 1);
        const std::string dit = testing::internal::GetCapturedStdout();
        EXPECT_NE(dit.find("\nINCONNUE pas dans Wau ULMEKLT.WAU"), std::string::npos) << dit;
        EXPECT_EQ(k.Ferme(1), 1);
    }
    for (_UENT*& x : r) e_libere(&x);
    // The extents take every point record made, the single vertex that
    // writes no object too.
    EXPECT_EQ(lecteur("C:\\PLANS\\SORTIE.ATL"),
              "H min -7.0000 3.0000 0.0000\n"
              "H max 310.0000 400.0000 0.0000\n"
              // The line: its plan code, its line code; the arc's centre,
              // the hidden segment's sub-code, a run of curve points.
              "O 41 6 12 0 0 0 0\n"
              "P 0 0 110.0000 100.0000 0.0000\nP 4 1313098056 100.0000 100.0000 0.0000\nP 2 0 100.0000 110.0000 0.0000\n"
              "P 6 0 -6.0000 20.0000 0.0000\nP 1 0 -7.0000 25.0000 0.0000\n"
              // A single vertex writes nothing; a style missing from the table: 997.
              "O 997 3 997 0 0 0 0\nP 0 0 1.0000 5.0000 0.0000\nP 1 0 0.0000 7.0000 0.0000\n"
              // A symbol of kind 3: its centre, its direction, its size with the
              // colour as multiplier; its attribute after it (2000 + code).
              "O 73 4 0 0 5 7 0\nP 9 1 99.0000 202.0000 0.0000\nP 9 1 99.0000 206.0000 0.0000\n"
              "P 10 -4 2.0000 2.0000 0.0000\n"
              "O 73 5 0 0 5 2007 0\nP 9 1 101.0000 201.0000 0.0000\nP 9 1 102.5000 201.0000 0.0000\n"
              "P 10 3 0.5000 1.0000 0.0000\nT B12\n"
              // Kind 2 (name beginning with '2'): its own plan code; y scale 1.
              "O 62 4 0 0 0 5 0\nP 9 1 50.0000 60.0000 0.0000\nP 9 1 51.0000 60.0000 0.0000\n"
              "P 10 -2 1.0000 1.0000 0.0000\n"
              "O 20 5 20 0 1 20 0\nP 9 1 300.0000 400.0000 0.0000\nP 9 1 310.0000 400.0000 0.0000\n"
              "P 10 5 2.5000 0.8000 0.0000\nT Hello\n"
              // Kind 1 (name beginning with '1'): the first plan code.
              "O 61 4 0 0 0 5 0\nP 9 1 30.0000 40.0000 0.0000\nP 9 1 31.0000 40.0000 0.0000\n"
              "P 10 -2 1.0000 1.0000 0.0000\n"
              // Curve points: 5 with fewer than two vertices before, 7 at the end.
              "O 41 4 12 0 0 0 0\nP 0 0 20.0000 30.0000 0.0000\nP 5 0 22.0000 32.0000 0.0000\n"
              "P 7 0 24.0000 34.0000 0.0000\n"
              "E\n");
    // No point that counts: both header lines at the origin.
    {
        CKltAtl k;
        ASSERT_EQ(k.Ouvre("C:\\PLANS\\VIDE.ATL", 1), 1);
        _UENT* p = polyligne("ROUTE", {{0, 5}, {1.0, 8}});
        k.EcritEntite(p);
        e_libere(&p);
        EXPECT_EQ(k.Ferme(1), 1);
    }
    EXPECT_EQ(lecteur("C:\\PLANS\\VIDE.ATL").substr(0, 59),
              "H min 0.0000 0.0000 0.0000\nH max 0.0000 0.0000 0.0000\nO 41 ");
    // The work files are gone.
    EXPECT_TRUE(sys::findFiles("C:\\ATLAS\\KLT_*").empty());
}

TEST_F(Klt, RoundTripGivesBackTheSymbolAndTheArcMiddle)
{
    {
        CKltAtl k;
        ASSERT_EQ(k.Ouvre("C:\\PLANS\\ALLER.ATL", 1), 1);
        _UENT* p = polyligne("ROUTE", arc());
        _UENT* s = insertion("3BATI", 100, 200, M_PI / 6, 4, 2, 5);
        EXPECT_EQ(k.EcritEntite(p), 1);
        EXPECT_EQ(k.EcritEntite(s), 1);
        e_libere(&p);
        e_libere(&s);
        EXPECT_EQ(k.Ferme(1), 1);
    }
    // The entities read are sent to a channel file that ezdxf reads.
    ASSERT_EQ(d_wopen(1, "C:\\PLANS\\RETOUR.DXF", "A", nullptr, 0), 1);
    ASSERT_EQ(io_redir(100, 1), 1);
    int n = 0;
    {
        CKltAtl k;
        ASSERT_EQ(k.Ouvre("C:\\PLANS\\ALLER.ATL", 0), 1);
        n = k.LitFichier();
        EXPECT_EQ(k.Ferme(n), 0);  // LitFichier closed it
    }
    io_std();
    ASSERT_EQ(d_wclose(1, 0), 1);
    EXPECT_EQ(n, 2);
    const std::string e = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for x in d.modelspace():\n"
        "    if x.dxftype() == 'INSERT':\n"
        "        print('I', x.dxf.name, '%.4f %.4f %.4f %.4f %.4f' % (x.dxf.insert.x, x.dxf.insert.y, x.dxf.rotation,"
        " x.dxf.xscale, x.dxf.yscale))\n"
        "    if x.dxftype() == 'POLYLINE':\n"
        "        print('P', x.dxf.linetype, ' '.join('%.4f,%.4f,%d' % (v.dxf.location.x, v.dxf.location.y,"
        " v.dxf.flags) for v in x.vertices))\n",
        "C:\\PLANS\\RETOUR.DXF");
    const std::string m = fundal::formatC("%.4f,%.4f", kMilieu, kMilieu);
    EXPECT_NE(e.find("I 3BATI 100.0000 200.0000 30.0000 4.0000 2.0000"), std::string::npos) << e;
    EXPECT_NE(e.find("P ROUTE 110.0000,100.0000,0 " + m + ",8 100.0000,110.0000,0"), std::string::npos) << e;
}

TEST_F(Klt, AFailingOrMissingConverterLeavesTheUsersFile)
{
    ASSERT_TRUE(sys::replaceFile("C:\\PLANS\\GARDE.ATL", "ancien contenu"));
    auto ecrit = [] {
        CKltAtl k;
        if (!k.Ouvre("C:\\PLANS\\GARDE.ATL", 1)) return -1;
        _UENT* p = polyligne("ROUTE", arc());
        k.EcritEntite(p);
        e_libere(&p);
        return k.Ferme(1);
    };
    for (const char* mode : {"echec", "muet"}) {
        programmes(mode, "atl2klt");
        EXPECT_EQ(ecrit(), 0) << mode;
        EXPECT_EQ(tavik::test::readHostFile(sys::hostPath("C:\\PLANS\\GARDE.ATL")), "ancien contenu") << mode;
    }
    // Not mapped: the program cannot start.
    ini_ = std::make_unique<tavik::test::PlatformIni>("[PROGRAMMES]\n");
    EXPECT_EQ(ecrit(), 0);
    EXPECT_EQ(tavik::test::readHostFile(sys::hostPath("C:\\PLANS\\GARDE.ATL")), "ancien contenu");
    // Missing from the converter folder: the message names the folder.
    programmes("klt2atl", "atl2klt");
    ASSERT_TRUE(sys::deleteFile("C:\\ATLAS\\WAscAtl.exe"));
    ui::Driver d;
    EXPECT_EQ(ecrit(), -1);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Ne trouve pas les Fichiers KLT en C:\\ATLAS\\*.*");
    EXPECT_EQ(tavik::test::readHostFile(sys::hostPath("C:\\PLANS\\GARDE.ATL")), "ancien contenu");
    EXPECT_TRUE(sys::findFiles("C:\\ATLAS\\KLT_*").empty());
}

TEST_F(Klt, AMalformedObjectHeaderStopsTheReading)
{
    const std::string point = fundal::formatC("%8d%8d%16.4f%16.4f%16.4f\r\n", 9, 1, 5.0, 5.0, 0.0);
    ASSERT_TRUE(sys::replaceFile("C:\\PLANS\\CASSE.ATL",
                                 "FAUX-ATL\r\n" + fundal::formatC("%8d%8d%8d%8d%8d%8d%8d%8d\r\n", 20, 61, 2, 0, 0, 0, 5, 0) +
                                     point + fundal::formatC("%8d%8d%8d%8d%8d%8d%8d%8d\r\n", 20, 61, 2, 0, 0, 0, 5, 0) +
                                     point + fundal::formatC("%8d%8d%8d\r\n", 20, 61, 2) + point + point +
                                     fundal::formatC("%8d%8d%16.4f%16.4f%16.4f\r\n", -999, 0, 0.0, 0.0, 0.0)));
    ASSERT_EQ(d_wopen(1, "C:\\PLANS\\CASSE.DXF", "A", nullptr, 0), 1);
    ASSERT_EQ(io_redir(100, 1), 1);
    CKltAtl k;
    ASSERT_EQ(k.Ouvre("C:\\PLANS\\CASSE.ATL", 0), 1);
    testing::internal::CaptureStdout();
    const int n = k.LitFichier();
    const std::string dit = sys::fromUtf8(testing::internal::GetCapturedStdout());
    io_std();
    d_wclose(1, 0);
    // The first symbol was made when the second header came; the second
    // one is dropped with the reading.
    EXPECT_EQ(n, 1);
    EXPECT_NE(dit.find("\n KLT/ATL : ent\xEAte d'objet invalide ligne 5"), std::string::npos) << dit;
}
