// World files against GDAL: GeoTIFFs written by GDAL (python3-gdal, its
// world file beside them), the image placed from its world file compared
// with gdalinfo's corner coordinates, the world file written back from the
// image compared with GDAL's, the .tab control points as gdalinfo reads
// them, the .grf and .txt files.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/strings/NumText.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "platform/cad/Database.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Images.h"
#include "wyn/drafting/Vues.h"
#include "wyn/cadastre/calage/Scalcad.h"
#include "wyn/tests/Aides.h"

namespace {

// Runs python3 with the script and arguments; its output.
std::string py(const std::string& script, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string s = tavik::test::runProgram(argv, &rc, 120000);
    EXPECT_EQ(rc, 0) << s;
    return s;
}

std::vector<double> nombres(const std::string& t)
{
    std::istringstream s(t);
    s.imbue(std::locale::classic());
    std::vector<double> r;
    double v;
    while (s >> v) r.push_back(v);
    return r;
}

// A w x h GeoTIFF with the geotransform gt and its world file (GDAL's
// TFW=YES); its corners as gdalinfo -json gives them (upperLeft,
// lowerLeft, upperRight, lowerRight).
const char* const kGeoTiff = R"(
import sys, json, subprocess
from osgeo import gdal
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
gt = [float(v) for v in sys.argv[4:10]]
d = gdal.GetDriverByName('GTiff').Create(path, w, h, 1, gdal.GDT_Byte, ['TFW=YES'])
d.SetGeoTransform(gt)
d = None
j = json.loads(subprocess.check_output(['gdalinfo', '-json', path]))
c = j['cornerCoordinates']
for k in ('upperLeft', 'lowerLeft', 'upperRight', 'lowerRight'):
    print('%.10f %.10f' % tuple(c[k]))
)";

struct Monde {
    const char* nom;
    double gt[6];  // GDAL's: x0, x per column, x per row, y0, y per column, y per row
    int w, h;
};

const Monde kMondes[] = {
    {"nord", {650000, 0.5, 0, 6860000, 0, -0.5}, 200, 100},
    {"tourne", {650000, 0.48, 0.12, 6860000, 0.1, -0.47}, 150, 120},
};

TEST(CalageImages, PlacedImageCornersEqualGdal)
{
    for (const Monde& m : kMondes) {
        SCOPED_TRACE(m.nom);
        const std::string tif = std::string("C:\\") + m.nom + ".tif";
        std::vector<std::string> args = {sys::hostPath(tif), std::to_string(m.w), std::to_string(m.h)};
        for (double v : m.gt) args.push_back(fundal::formatC("%.17g", v));
        const std::vector<double> c = nombres(py(kGeoTiff, args));
        ASSERT_EQ(c.size(), 8u);
        double t[6];
        ASSERT_EQ(tfw_lit(tfw_nom(tif), t), 6);
        // The world file holds pixel centres.
        EXPECT_NEAR(t[0], m.gt[1], 1e-12);
        EXPECT_NEAR(t[1], m.gt[4], 1e-12);
        EXPECT_NEAR(t[2], m.gt[2], 1e-12);
        EXPECT_NEAR(t[3], m.gt[5], 1e-12);
        EXPECT_NEAR(t[4], m.gt[0] + m.gt[1] / 2 + m.gt[2] / 2, 1e-6);
        EXPECT_NEAR(t[5], m.gt[3] + m.gt[4] / 2 + m.gt[5] / 2, 1e-6);

        for (const double grades : {0.0, 100.0}) {
            SCOPED_TRACE(grades);
            cad::RasterImage image;
            image.setImageSize(m.w, m.h);
            image.setImageOrientation({0, 0, 0}, {double(m.w), 0, 0}, {0, double(m.h), 0});
            tfw_place(&image, t, grades * M_PI / 200);
            cad::Point3 o;
            cad::Vector3 u, v;
            image.getOrientation(o, u, v);
            const cad::Point3 coins[4] = {o + v, o, o + u + v, o + u};
            const double co = std::cos(grades * M_PI / 200), si = std::sin(grades * M_PI / 200);
            for (int k = 0; k < 4; ++k) {
                const double X = c[2 * k], Y = c[2 * k + 1];
                EXPECT_NEAR(coins[k].x, co * X - si * Y, 1e-6) << k;
                EXPECT_NEAR(coins[k].y, si * X + co * Y, 1e-6) << k;
            }
            if (grades == 0) {
                // Written back: GDAL's world file, to the digits of the format.
                const std::string ecrit = std::string("C:\\") + m.nom + "_retour.tfw";
                ASSERT_TRUE(tfw_ecrit(ecrit, image.getPixelToModelTransform()));
                double r[6];
                ASSERT_EQ(tfw_lit(ecrit, r), 6);
                for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], t[i], 1e-9) << i;
                for (int i = 4; i < 6; ++i) EXPECT_NEAR(r[i], t[i], 1e-5) << i;
                std::string b;
                ASSERT_TRUE(sys::readFile(ecrit, b));
                EXPECT_EQ(b.substr(0, 22), fundal::formatC("%20.12f\r\n", m.gt[1]));
                // Placed again from it: the same image.
                cad::RasterImage autre;
                autre.setImageSize(m.w, m.h);
                autre.setImageOrientation({0, 0, 0}, {double(m.w), 0, 0}, {0, double(m.h), 0});
                tfw_place(&autre, r, 0);
                cad::Point3 o2;
                cad::Vector3 u2, v2;
                autre.getOrientation(o2, u2, v2);
                EXPECT_NEAR(o2.distanceTo(o), 0, 2e-5);
                EXPECT_NEAR((u2 - u).length(), 0, 1e-7);
                EXPECT_NEAR((v2 - v).length(), 0, 1e-7);
            }
        }
        if (m.gt[2] != 0) continue;
        // North-up at one drawing unit per pixel: the lower-left corner at
        // (C - A/2, F - (h - 1/2) A).
        cad::RasterImage image;
        image.setImageSize(m.w, m.h);
        image.setImageOrientation({0, 0, 0}, {double(m.w), 0, 0}, {0, double(m.h), 0});
        tfw_place(&image, t, 0);
        cad::Point3 o;
        cad::Vector3 u, v;
        image.getOrientation(o, u, v);
        EXPECT_NEAR(o.x, t[4] - t[0] / 2, 1e-9);
        EXPECT_NEAR(o.y, t[5] - (m.h - 0.5) * t[0], 1e-9);
        EXPECT_NEAR(u.x, m.w * t[0], 1e-12);
        EXPECT_NEAR(v.y, m.h * t[0], 1e-12);
    }
}

TEST(CalageImages, TabControlPointsAsGdalReadsThem)
{
    // A plain TIFF (no georeferencing inside) beside a world file: the .tab
    // written from it is what GDAL then georeferences the image with.
    const std::string tif = "C:\\plan.tif";
    py("import sys\nfrom osgeo import gdal\n"
       "d = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 4000, 3000, 1, gdal.GDT_Byte, ['COMPRESS=DEFLATE'])\n"
       "d = None\n",
       {sys::hostPath(tif)});
    ASSERT_TRUE(sys::replaceFile("C:\\plan.tfw", "0.5\r\n0.0\r\n0.0\r\n-0.5\r\n650000.25\r\n6860999.75\r\n"));
    double t[6];
    ASSERT_EQ(tfw_lit("C:\\plan.tfw", t), 6);
    cad::RasterImageDef def;
    def.setSourceFileName(sys::toUtf16(tif));
    ASSERT_EQ(def.load(), cad::eOk);
    ASSERT_TRUE(tfw_convertit(tif, t, static_cast<int>(def.size().x), static_cast<int>(def.size().y)));
    std::string grf, txt;
    ASSERT_TRUE(sys::readFile("C:\\plan.grf", grf));
    EXPECT_EQ(grf,
              "Nom de l'image : plan.tif\r\nX minimum : 650000.00\r\nX maximum : 652000.00\r\n"
              "Y minimum : 6859500.00\r\nY maximum : 6861000.00\r\nX Centre : 651000.00\r\nY Centre : 6860250.00\r\n"
              "Taille du pixel sur le terrain (en m) : 0.50\r\nNombre de lignes : 3000\r\nNombre de colonnes : 4000\r\n");
    ASSERT_TRUE(sys::readFile("C:\\plan.txt", txt));
    EXPECT_EQ(txt, "1\tRaster\tRaster\tplan.tif@1417.322835@1417.322835@72@72\t0\t651000.00\t6860250.00\r\n");
    sys::deleteFile("C:\\plan.tfw");
    sys::deleteFile("C:\\plan.grf");
    sys::deleteFile("C:\\plan.txt");
    const std::string s = py(R"(
import sys, json, subprocess
j = json.loads(subprocess.check_output(['gdalinfo', '-json', sys.argv[1]]))
if 'gcps' in j:
    for g in j['gcps']['gcpList']:
        print(g['pixel'], g['line'], '%.4f' % g['x'], '%.4f' % g['y'])
else:
    # Control points that an affine transform fits exactly become GDAL's
    # geotransform.
    t = j['geoTransform']
    for p, l in ((0, 0), (4000, 0), (4000, 3000), (0, 3000)):
        print(p, l, '%.4f' % (t[0] + p * t[1] + l * t[2]), '%.4f' % (t[3] + p * t[4] + l * t[5]))
)",
                             {sys::hostPath(tif)});
    const std::vector<double> g = nombres(s);
    ASSERT_EQ(g.size(), 16u) << s;
    // Corners of the pixel grid, less the 0.001 offset, to 2 decimals.
    const double attendu[4][4] = {{0, 0, 650000, 6861000},
                                  {4000, 0, 652000, 6861000},
                                  {4000, 3000, 652000, 6859500},
                                  {0, 3000, 650000, 6859500}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(g[static_cast<size_t>(4 * k + i)], attendu[k][i], 0.0015) << k << ' ' << i;
}

// A plain w x h TIFF made by GDAL.
void tiff(const std::string& chemin, int w, int h)
{
    py("import sys\nfrom osgeo import gdal\n"
       "gdal.GetDriverByName('GTiff').Create(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), 1, gdal.GDT_Byte)\n",
       {sys::hostPath(chemin), std::to_string(w), std::to_string(h)});
}

// The corner lines of a georeferencing file ('(' as 15th character, the
// size with corner 1).
std::string coin(int n, double x, double y, int w = 0, int h = 0)
{
    std::string debut = n == 1 ? fundal::formatC("X%d,%d", w, h) : std::string("X");
    debut.resize(7, ' ');
    return debut + fundal::formatC("Point %d(%.2f,%.2f)\r\n", n, x, y);
}

TEST(CalageImages, ScalcadPairsPlacesAndSaves)
{
    wyntest::Sortie sortie;
    sys::createDirectories("C:\\GEO");
    tiff("C:\\GEO\\XXXXXXX234XXX56X2.TIF", 40, 30);
    tiff("C:\\GEO\\XXXXXXX234XXX56X1ABCD.TIF", 40, 30);
    EXPECT_EQ(geo_image("C:\\GEO\\GEO12345601.TXT"), "C:\\GEO\\XXXXXXX234XXX56X1ABCD.TIF");
    EXPECT_EQ(geo_image("C:\\GEO\\GEO1.TXT"), "") << "a short name pairs with nothing";

    // Corners and the four values: the values win.
    const std::string geo = "Feuille\r\n" + coin(1, 1019.75, 2000.25, 40, 30) + coin(2, 1019.75, 2014.75) +
                            coin(3, 1000.25, 2014.75) + coin(4, 1000.25, 2000.25) +
                            "X0 (m)=\r\n1000\r\nY0 (m)=\r\n2000\r\nT\xE9ta (Gr)\r\n50\r\nK =\r\n0.5\r\n";
    ASSERT_TRUE(sys::replaceFile("C:\\GEO\\GEO12345601.TXT", geo));
    GeoCalage g;
    ASSERT_TRUE(geo_lit("C:\\GEO\\GEO12345601.TXT", g));
    EXPECT_EQ(g.nCoins, 4);
    EXPECT_EQ(g.largeur, 40);
    EXPECT_EQ(g.hauteur, 30);
    EXPECT_EQ(g.coins[3][0], 1000.25);
    EXPECT_EQ(g.Teta, 50);
    const std::string dessin = scalcad_fichier("C:\\GEO\\GEO12345601.TXT");
    EXPECT_EQ(dessin, "C:\\GEO\\RasterR56X1.DWG");
    EXPECT_NE(wyntest::texte().find(" C:\\GEO\\RasterR56X1.DWG Cr\xE9\xE9"), std::string::npos) << wyntest::texte();
    const std::string lu = py(R"(
import sys, ezdxf
d = ezdxf.readfile(sys.argv[1])
for e in d.modelspace().query('IMAGE'):
    p = lambda v: (v[0], v[1])
    print(e.dxf.layer, e.dxf.flags & 8, *p(e.dxf.insert), *p(e.dxf.u_pixel), *p(e.dxf.v_pixel), *p(e.dxf.image_size))
)",
                              {sys::hostPath(dessin)});
    std::istringstream r(lu);
    std::string calque;
    double f, v[8];
    r >> calque >> f;
    for (double& x : v) r >> x;
    EXPECT_EQ(calque, "IMAGE") << lu;
    EXPECT_EQ(f, 8) << "transparent";
    // Teta 50 grads, clockwise: theta = -pi/4.
    const double t = -M_PI / 4;
    const double attendu[8] = {1000, 2000, 0.5 * std::cos(t), 0.5 * std::sin(t), -0.5 * std::sin(t), 0.5 * std::cos(t), 40, 30};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], attendu[i], 1e-9) << i;

    // Corners only, the size stated one pixel off: the message, no drawing.
    tiff("C:\\GEO\\YYYYYYY111YYY22Y3EFGH.TIF", 40, 30);
    const std::string sansValeurs = "TIF=YYYYYYY111YYY22Y3EFGH.TIF\r\n" + coin(1, 1019.75, 2000.25, 41, 30) +
                                    coin(2, 1019.75, 2014.75) + coin(3, 1000.25, 2014.75) + coin(4, 1000.25, 2000.25);
    ASSERT_TRUE(sys::replaceFile("C:\\GEO\\GEOB.TXT", sansValeurs));
    wyntest::texte().clear();
    EXPECT_EQ(scalcad_fichier("C:\\GEO\\GEOB.TXT"), "");
    EXPECT_NE(wyntest::texte().find(" L'immage \xE0 une Taille Diff\xE9rente du calage"), std::string::npos);
    EXPECT_FALSE(sys::fileExists("C:\\GEO\\RasterR22Y3.DWG"));
    // The right size: corners as pixel centres.
    std::string juste = sansValeurs;
    juste.replace(juste.find("X41,30"), 6, "X40,30");
    ASSERT_TRUE(sys::replaceFile("C:\\GEO\\GEOB.TXT", juste));
    ASSERT_EQ(scalcad_fichier("C:\\GEO\\GEOB.TXT"), "C:\\GEO\\RasterR22Y3.DWG");
}

TEST(CalageImages, SheetBoundToItsImage)
{
    wyntest::Sortie sortie;
    // 2000 x 1000 pixels at 100 dots per inch (0.254 mm per pixel).
    sys::createDirectories("C:\\IMG");
    py("import sys\nfrom osgeo import gdal\n"
       "d = gdal.GetDriverByName('GTiff').Create(sys.argv[1], 2000, 1000, 1, gdal.GDT_Byte, ['COMPRESS=DEFLATE'])\n"
       "d.SetMetadata({'TIFFTAG_XRESOLUTION': '100', 'TIFFTAG_YRESOLUTION': '100', 'TIFFTAG_RESOLUTIONUNIT': '2'})\n"
       "d = None\n",
       {sys::hostPath("C:\\IMG\\F12.TIF")});
    cad::Database db(true, true);
    cad::RasterImage* image = ut_image_attache("C:\\IMG\\F12.TIF", &db);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->setImageOrientation({100, 200, 0}, {1000, 0, 0}, {0, 500, 0}));
    image->setLayer(u"IMG", true);
    const cad::ObjectId id = image->objectId();
    image->close();

    CCalPlani::CFeuille f;
    f.m_Chemin = "C:\\CAL\\F12.CAL";
    EXPECT_EQ(f.AssocieImage(), 0) << "no image";
    f.m_Image = id;
    f.m_CalqueImage = "img";
    ASSERT_EQ(f.AssocieImage(), 1) << wyntest::texte();
    const double attendu[6] = {0.5, 0, 100.25, 0, 0.5, 199.75};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.m_CoefAcad[i], attendu[i], 1e-12) << i;
    EXPECT_NEAR(f.m_FacteurEchelle, 1000 / 0.254, 1e-6);
    EXPECT_EQ(f.m_NomImage, "C:\\IMG\\F12.TIF");
    EXPECT_EQ(cal_derniere_taille[0], 2000);
    EXPECT_EQ(cal_derniere_taille[1], 1000);
    // A drawing point to pixels and back through CoefAcad.
    double p[2] = {600, 450};
    f.VersLocal(p, f.m_CoefAcad);
    f.VersTerrain(p, f.m_CoefAcad);
    EXPECT_NEAR(p[0], 600, 1e-9);
    EXPECT_NEAR(p[1], 450, 1e-9);

    // Re-oriented by a rotated calibration, then bound again: CoefAcad is
    // that calibration.
    const double cal[6] = {0.19, -0.03, 650100.5, 0.03, 0.19, 6860200.25};
    std::copy(cal, cal + 6, f.m_Coef);
    ASSERT_EQ(f.AppliqueAImage(), 1);
    ASSERT_EQ(f.AssocieImage(), 1);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.m_CoefAcad[i], cal[i], 1e-9) << i;

    // A long image name that is not the image's file: the message, identity.
    f.m_NomImage = "C:\\IMG\\UNE_AUTRE_IMAGE.TIF";
    EXPECT_EQ(f.AssocieImage(), 0);
    EXPECT_EQ(f.m_CoefAcad[0], 1);
    EXPECT_EQ(f.m_CoefAcad[2], 0);
    EXPECT_NE(wyntest::texte().find("Problème sur l'association des images."), std::string::npos);
    // Nothing to apply without a computed calibration.
    f.m_Coef[2] = 0;
    EXPECT_EQ(f.AppliqueAImage(), 0);
}

TEST(CalageImages, ShortWorldFile)
{
    ASSERT_TRUE(sys::replaceFile("C:\\court.tfw", "0.5\n0\n0\n-0.5\n650000\n"));
    double t[6];
    EXPECT_EQ(tfw_lit("C:\\court.tfw", t), 5);
    EXPECT_EQ(tfw_lit("C:\\absent.tfw", t), -1);
    EXPECT_EQ(tfw_nom("C:\\A\\B.tif"), "C:\\A\\B.TFW");
}

}  // namespace
