// STIFFCAD through the console host with the plug-in: a sheet and its
// calibration drawing written by python3-ezdxf (binary DXF under .DWG
// names) with images written by GDAL, the TIFF plots read by tiffinfo and
// GDAL, the drawing left read back by ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"
#include "wyn/zones/DListFich.h"

namespace {

using wyntest::console;

// C:\FEUILLES\F1.TXT chosen; R\F1R.DWG a line; CAL\F1.DWG two images:
// IMG_A (red, 400 x 200 pixels, 40 x 20 units, u at 30 degrees) and
// IMG_B (blue, level); an old DGI\CAL_IMG_A.TIF. The plot configuration
// prints 100 x 50 mm at 100 dpi.
const char* const kFeuilles = R"(
import sys, os, ezdxf, numpy as np
from osgeo import gdal
racine = sys.argv[1]
f = os.path.join(racine, 'FEUILLES')
for s in ('R', 'CAL', 'DGI'): os.makedirs(os.path.join(f, s), exist_ok=True)
os.makedirs(os.path.join(racine, 'TAVIK_32', 'PLOTTERS'), exist_ok=True)
open(os.path.join(racine, 'TAVIK_32', 'PLOTTERS', 'TIFF_CADASTRE.PC3'), 'w').write(
    '[PLOTTER]\r\nFORMAT=TIFF\r\nDPI=100\r\n[MEDIA]\r\nBANDE=Bande,100,50\r\n')
open(os.path.join(f, 'F1.TXT'), 'w').write('feuille 1\n')
open(os.path.join(f, 'DGI', 'CAL_IMG_A.TIF'), 'w').write('ancien')
def png(nom, w, h, rgb):
    m = gdal.GetDriverByName('MEM').Create('', w, h, 3, gdal.GDT_Byte)
    for b in range(3): m.GetRasterBand(b + 1).WriteArray(np.full((h, w), rgb[b], np.uint8))
    gdal.GetDriverByName('PNG').CreateCopy(os.path.join(f, 'CAL', nom), m)
png('IMG_A.PNG', 400, 200, (255, 0, 0))
png('IMG_B.PNG', 200, 100, (0, 0, 255))
d = ezdxf.new('R2000')
d.modelspace().add_line((0, 0), (10, 10), dxfattribs={'layer': 'CADRE'})
d.saveas(os.path.join(f, 'R', 'F1R.DWG'), fmt='bin')
d = ezdxf.new('R2000')
m = d.modelspace()
a = d.add_image_def(filename='C:\\FEUILLES\\CAL\\IMG_A.PNG', size_in_pixel=(400, 200))
m.add_image(a, insert=(1000, 2000), size_in_units=(40, 20), rotation=30)
b = d.add_image_def(filename='C:\\FEUILLES\\CAL\\IMG_B.PNG', size_in_pixel=(200, 100))
m.add_image(b, insert=(5000, 5000), size_in_units=(20, 10), rotation=0)
d.saveas(os.path.join(f, 'CAL', 'F1.DWG'), fmt='bin')
)";

// The user's drawing: one circle.
std::string dessin()
{
    const std::string f = tavik::test::rootPath() + "/utilisateur.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.modelspace().add_circle((0, 0), 5, dxfattribs={'layer': 'MIEN'})\n"
           "d.saveas(sys.argv[1])\n",
           f);
    return f;
}

// The sheet list given to the file-list dialog: dropped on it, then OK.
void liste(ui::Driver& pilote)
{
    pilote.dropFiles(0, {"C:\\FEUILLES\\F1.TXT"}).click(DListFich::IDC_OK);
}

std::string hote(const char* nom) { return tavik::test::rootPath() + "/drives/c/FEUILLES/DGI/" + nom; }

TEST(TiffCadastre, EachImagePlottedSquareOnItsSheet)
{
    python(kFeuilles, tavik::test::rootPath() + "/drives/c");
    const std::string sortie = tavik::test::rootPath() + "/vide.dxf";
    ui::Driver pilote;
    liste(pilote);
    const std::string out = console("STIFFCAD\nOui\n\n\n", {"-i", dessin(), "-o", sortie});
    EXPECT_NE(out.find("Le dessin courant va être vidé. Continuer ?"), std::string::npos) << out;
    ASSERT_TRUE(std::filesystem::exists(hote("CAL_IMG_A.TIF"))) << out;
    ASSERT_TRUE(std::filesystem::exists(hote("CAL_IMG_B.TIF"))) << out;
    // The last image selected first.
    EXPECT_LE(std::filesystem::last_write_time(hote("CAL_IMG_B.TIF")),
              std::filesystem::last_write_time(hote("CAL_IMG_A.TIF")));
    for (const char* nom : {"CAL_IMG_A.TIF", "CAL_IMG_B.TIF"}) {
        int rc = -1;
        const std::string info = tavik::test::runProgram({"/usr/bin/tiffinfo", hote(nom)}, &rc);
        ASSERT_EQ(rc, 0) << info;
        EXPECT_NE(info.find("Image Width: 394 Image Length: 197"), std::string::npos) << info;
    }
    // The turned image fills its sheet: the twist and the image's own
    // extent as the window (a few pixels of rounding at the edges).
    EXPECT_EQ(python("import sys\n"
                     "from osgeo import gdal\n"
                     "a = gdal.Open(sys.argv[1]).ReadAsArray()[:, 3:-3, 3:-3]\n"
                     "rouge = (a[0] > 200) & (a[1] < 60) & (a[2] < 60)\n"
                     "print(rouge.mean() > 0.97)\n",
                     hote("CAL_IMG_A.TIF")),
              "True\n")
        << out;
    // The user's circle went with the emptying.
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "m = ezdxf.readfile(sys.argv[1]).modelspace()\n"
                     "print(len(m.query('CIRCLE')), len(m.query('IMAGE')))\n",
                     sortie),
              "0 2\n")
        << out;
}

TEST(TiffCadastre, NonKeepsTheDrawing)
{
    python(kFeuilles, tavik::test::rootPath() + "/drives/c");
    std::filesystem::remove(hote("CAL_IMG_A.TIF"));
    const std::string sortie = tavik::test::rootPath() + "/garde.dxf";
    ui::Driver pilote;
    liste(pilote);
    const std::string out = console("STIFFCAD\nNon\n", {"-i", dessin(), "-o", sortie});
    EXPECT_FALSE(std::filesystem::exists(hote("CAL_IMG_A.TIF"))) << out;
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "m = ezdxf.readfile(sys.argv[1]).modelspace()\n"
                     "print(len(m.query('CIRCLE')), len(m.query('IMAGE')))\n",
                     sortie),
              "1 0\n")
        << out;
}

// A plot that fails ends the command with its line; the files written
// before stay.
TEST(TiffCadastre, FailedPlotEndsTheCommand)
{
    python(kFeuilles, tavik::test::rootPath() + "/drives/c");
    // The first image plotted (the last selected) fails: its file is a
    // folder.
    std::filesystem::create_directories(hote("CAL_IMG_B.TIF"));
    ui::Driver pilote;
    liste(pilote);
    const std::string out = console("STIFFCAD\nOui\n\n\n", {"-i", dessin()});
    EXPECT_NE(out.find("Tracé impossible : C:\\FEUILLES\\DGI\\CAL_IMG_B.TIF"), std::string::npos) << out;
    // IMG_A was not plotted: the old file is still there.
    std::string ancien;
    ASSERT_TRUE(sys::readFile(hote("CAL_IMG_A.TIF"), ancien));
    EXPECT_EQ(ancien, "ancien");
}

}  // namespace
