// SLOADLOC and SIMAGEDIR through the console host with the plug-in loaded:
// images written by GDAL, placed in drawings written by python3-ezdxf,
// the results read back by ezdxf; the blocks' places against numpy from
// the image's origin and pixel vectors; the dialogs driven by ui::Driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/sys/msgbox.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// argv[2]: the drawing's own folder (host); images: name width height
// x y rotation, each a GeoTIFF-less TIFF written by GDAL in argv[3]
// (host) and a definition naming it by its Windows path argv[4] + name.
const char* const kDessin = R"(
import sys, os, ezdxf
from osgeo import gdal
dessin, dossier, windows = sys.argv[1], sys.argv[2], sys.argv[3]
d = ezdxf.new('R2000')
d.blocks.new('1PARC').add_attdef('PARC', (0, 0))
m = d.modelspace()
i = 4
while i < len(sys.argv):
    nom, w, h, x, y, rot = sys.argv[i:i + 6]
    i += 6
    gdal.GetDriverByName('GTiff').Create(os.path.join(dossier, nom), int(w), int(h), 1, gdal.GDT_Byte)
    defn = d.add_image_def(filename=windows + nom, size_in_pixel=(int(w), int(h)))
    m.add_image(defn, insert=(float(x), float(y)), size_in_units=(int(w) / 2, int(h) / 2), rotation=float(rot))
d.saveas(dessin)
)";

TEST(Images, ParcelNumbersAtTheirPixels)
{
    const std::string dossier = tavik::test::rootPath() + "/drives/c/IMG";
    std::filesystem::create_directories(dossier);
    const std::string f = tavik::test::rootPath() + "/images.dxf", sortie = tavik::test::rootPath() + "/loc.dxf";
    // The first image's name is longer than 17 characters; the second has
    // no .LOC file.
    python(kDessin, f,
           {dossier, "C:\\IMG\\", "FEUILLE_CADASTRALE_01.TIF", "200", "1000", "1000", "2000", "30", "SANS.TIF", "50",
            "50", "5000", "5000", "0"});
    tavik::test::writeHostFile(dossier + "/FEUILLE_CADASTRA.LOC", "9,9,FAUX\r\n");
    tavik::test::writeHostFile(dossier + "/FEUILLE_CADASTRAL.LOC", "120,50,A12\r\n\r\n30.5, 900,B7 reste\n");
    const std::string out = console("SLOADLOC\nW\n-100000,-100000\n100000,100000\n\n", {"-i", f, "-o", sortie});
    EXPECT_NE(out.find("Impossible d'ouvrir le fichier :'C:\\IMG\\SANS.LOC'"), std::string::npos) << out;
    EXPECT_NE(out.find("Fonction LISP non définie : C:CHGSYT"), std::string::npos) << out;
    const std::string lu = python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "for e in d.modelspace().query('INSERT'):\n"
        "    p = e.dxf.insert\n"
        "    print(e.dxf.name, e.dxf.layer, e.get_attrib_text('PARC'), '%.6f %.6f' % (p.x, p.y))\n",
        sortie);
    // Column c, row r of the file: the pixel (c, height - r) counted from
    // the top, at its centre.
    const std::string attendu = python(
        "import sys, ezdxf, numpy as np\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "im = [e for e in d.modelspace().query('IMAGE') if e.dxf.image_size[1] == 1000][0]\n"
        "o, u, v = (np.array(im.dxf.get(k)) for k in ('insert', 'u_pixel', 'v_pixel'))\n"
        "H = im.dxf.image_size[1]\n"
        "for c, r, t in ((120, 50, 'A12'), (30.5, 900, 'B7')):\n"
        "    p = o + (c + 0.5) * u + (H - 0.5 - (H - r)) * v\n"
        "    print('1PARC PARCANC2', t, '%.6f %.6f' % (p[0], p[1]))\n",
        f);
    EXPECT_EQ(lu, attendu) << out;
    // With the menu files' chgsyt defined, it runs on the blocks made.
    const std::string avec = console("(defun c:chgsyt () (princ (strcat \"\\nCHGSYT \" (itoa (sslength (ssget)))))"
                                     " (princ))\nSLOADLOC\nW\n-100000,-100000\n100000,100000\n\n",
                                     {"-i", f});
    EXPECT_NE(avec.find("CHGSYT 2"), std::string::npos) << avec;
}

// The drawing's own folder chosen: ".\" and the files' names; the image
// already there is not copied, the other is.
TEST(Images, FolderOfTheDrawingMadeRelative)
{
    const std::string dessin = tavik::test::rootPath() + "/drives/c/DESSIN", ailleurs = tavik::test::rootPath() + "/drives/c/AILLEURS";
    std::filesystem::create_directories(dessin);
    std::filesystem::create_directories(ailleurs);
    const std::string f = dessin + "/PLAN.DXF", sortie = tavik::test::rootPath() + "/dir.dxf";
    python(kDessin, f, {ailleurs, "C:\\AILLEURS\\", "B.TIF", "20", "20", "0", "0", "0"});
    // A.TIF lies in the drawing's folder already.
    python(kDessin, tavik::test::rootPath() + "/a.dxf", {dessin, "C:\\DESSIN\\", "A.TIF", "20", "20", "0", "0", "0"});
    python("import sys, ezdxf\n"
           "d = ezdxf.readfile(sys.argv[1])\n"
           "defn = d.add_image_def(filename='C:\\\\DESSIN\\\\A.TIF', size_in_pixel=(20, 20))\n"
           "d.modelspace().add_image(defn, insert=(100, 0), size_in_units=(10, 10))\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const auto avant = std::filesystem::last_write_time(dessin + "/A.TIF");
    ui::Driver d;
    d.click(ui::IDOK).click(ui::IDOK).answer(sys::IDYES);
    const std::string out = console("SIMAGEDIR\nW\n-1000,-1000\n1000,1000\n\n", {"-i", f, "-o", sortie});
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(sorted(e.dxf.filename for e in d.objects.query('IMAGEDEF')))\n",
                     sortie),
              "['.\\\\A.TIF', '.\\\\B.TIF']\n")
        << out;
    EXPECT_TRUE(std::filesystem::exists(dessin + "/B.TIF"));
    EXPECT_EQ(std::filesystem::last_write_time(dessin + "/A.TIF"), avant);
}

// A copy refused by a read-only folder (not for root, whom the folder does
// not stop) or of a file that is gone is printed and the definition keeps
// its path; Cancel in the folder's box ends the command.
TEST(Images, RefusedCopyKeepsThePath)
{
    const std::string dessin = tavik::test::rootPath() + "/drives/c/DESSIN2", ailleurs = tavik::test::rootPath() + "/drives/c/AILLEURS2";
    std::filesystem::create_directories(dessin + "/RO");
    std::filesystem::create_directories(ailleurs);
    const std::string f = dessin + "/PLAN.DXF", sortie = tavik::test::rootPath() + "/ro.dxf";
    python(kDessin, f, {ailleurs, "C:\\AILLEURS2\\", "B.TIF", "20", "20", "0", "0", "0"});
    const char* const kDefs =
        "import sys, ezdxf\n"
        "print(sorted(e.dxf.filename for e in ezdxf.readfile(sys.argv[1]).objects.query('IMAGEDEF')))\n";
    {
        const bool root = ::geteuid() == 0;
        if (!root)
            std::filesystem::permissions(dessin + "/RO",
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        ui::Driver d;
        d.type(1148, "RO").key(ui::VK_RETURN).click(ui::IDOK).click(ui::IDOK).answer(sys::IDYES);
        const std::string out = console("SIMAGEDIR\nW\n-1000,-1000\n1000,1000\n\n", {"-i", f, "-o", sortie});
        std::filesystem::permissions(dessin + "/RO", std::filesystem::perms::owner_all);
        EXPECT_NE(out.find("Copier les images actuelles vers : 'C:\\DESSIN2\\RO\\'"), std::string::npos) << out;
        if (!root) {
            EXPECT_NE(out.find("Copie impossible de 'C:\\AILLEURS2\\B.TIF' vers 'C:\\DESSIN2\\RO\\B.TIF'"),
                      std::string::npos)
                << out;
            EXPECT_EQ(python(kDefs, sortie), "['C:\\\\AILLEURS2\\\\B.TIF']\n") << out;
        }
        std::filesystem::remove(dessin + "/RO/B.TIF");
    }
    {
        std::filesystem::remove(ailleurs + "/B.TIF");
        ui::Driver d;
        d.click(ui::IDOK).click(ui::IDOK).answer(sys::IDYES);
        const std::string out = console("SIMAGEDIR\nW\n-1000,-1000\n1000,1000\n\n", {"-i", f, "-o", sortie});
        EXPECT_NE(out.find("Image introuvable, chemin gardé : 'C:\\AILLEURS2\\B.TIF'"), std::string::npos) << out;
        EXPECT_EQ(python(kDefs, sortie), "['C:\\\\AILLEURS2\\\\B.TIF']\n") << out;
    }
    {
        ui::Driver d;
        d.click(ui::IDOK).close(ui::IDCANCEL);
        const std::string out = console("SIMAGEDIR\nW\n-1000,-1000\n1000,1000\n\n", {"-i", f, "-o", sortie});
        EXPECT_EQ(out.find("Copier les images"), std::string::npos) << out;
    }
}

}  // namespace
