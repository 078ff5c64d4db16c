// SCRODRA and SCRODRANOM through the console host with the plug-in: the
// croquis workbook made from a template written by python3-openpyxl and
// its rows read back by openpyxl, the drawing read back by ezdxf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "testsupport/child.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

// Fontconfig, under cairo (the plots' texts), keeps caches for the life of
// the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

using wyntest::console;

const std::string kChantier = "(S_CHTDEF \"C:\\\\CH\\\\A.CHT\")\n";

void chantier()
{
    wyntest::chantier_socle();
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/CH/A.CHT", wyntest::kTablesChantier);
}

// The template: the table PTS_DRAVO over a header and a placeholder row.
const char* const kModele = R"(
import sys
from openpyxl import Workbook
from openpyxl.workbook.defined_name import DefinedName
wb = Workbook()
ws = wb.active
ws.title = 'FEUILLE'
ws.append(['NATURE', 'MATRICULE', 'MATERIALISATION', 'DATECREA', 'DOROVEVOR', 'X', 'Y', 'Z', 'NUM', 'NATURE2'])
ws.append(['', '0.0', '', '', '', 0, 0, 0, '', ''])
n = DefinedName('PTS_DRAVO', attr_text='FEUILLE!$A$1:$J$2')
try:
    wb.defined_names['PTS_DRAVO'] = n
except Exception:
    wb.defined_names.append(n)
wb.save(sys.argv[1])
)";

TEST(Croquis, BlocksToWorkbookRows)
{
    chantier();
    std::filesystem::create_directories(tavik::test::rootPath() + "/drives/c/TAVIK_32/ACCESS");
    const std::string modele = tavik::test::rootPath() + "/drives/c/TAVIK_32/ACCESS/CRODRV.xls";
    python(kModele, modele);
    const std::string f = tavik::test::rootPath() + "/croquis.dxf", sortie = tavik::test::rootPath() + "/croquis2.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "b = d.blocks.new('CRODRV')\n"
           "b.add_attdef('NUM', (0, 0))\n"
           "b.add_attdef('NATURE', (0, 1))\n"
           "m = d.modelspace()\n"
           "m.add_blockref('CRODRV', (1, 2, 3)).add_auto_attribs({'NUM': '7', 'NATURE': 'Borne'})\n"
           "m.add_blockref('CRODRV', (4, 5, 6)).add_auto_attribs({'NUM': 'A12', 'NATURE': ' '})\n"
           "m.add_blockref('CRODRV', (7, 8, 9))\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out = console(kChantier + "SCRODRA\nE\n\n4\n\nW\n-10,-10\n100,100\n\n", {"-i", f, "-o", sortie});
    const std::string classeur = tavik::test::rootPath() + "/drives/c/CH/CRODRV_A/CRODRV.XLS";
    ASSERT_TRUE(std::filesystem::exists(classeur)) << out;
    // openpyxl goes by the extension: a copy under .xlsx.
    EXPECT_EQ(python("import sys, shutil, tempfile, os\n"
                     "from openpyxl import load_workbook\n"
                     "c = os.path.join(tempfile.mkdtemp(), 'c.xlsx')\n"
                     "shutil.copy(sys.argv[1], c)\n"
                     "ws = load_workbook(c)['FEUILLE']\n"
                     "for r in ws.iter_rows(min_row=2, values_only=True):\n"
                     "    print(r[0], r[1], r[2], r[4], r[5], r[6], r[7], r[8])\n",
                     classeur),
              // The NATURE attribute fills its own column too; the
              // placeholder row is the first block's, the firm name empty.
              "Borne 302DRV4 Borne  1 2 3 0007\n"
              "Piton 302DRV4 Piton  4 5 6 A12\n"
              "Piton 302DRV4 Piton  7 8 9 None\n")
        << out;
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "print(' '.join(e.get_attrib_text('NUM') or '-' for e in d.modelspace().query('INSERT')))\n",
                     sortie),
              "0007 A12 -\n")
        << out;
}

// A name that would change the typed line is refused; a plain one needs
// the menu files' exi_typ.
TEST(Croquis, PlacementNameChecked)
{
    chantier();
    const std::string out = console(kChantier + "SCRODRANOM\nBLOC\"X\n\n\n");
    EXPECT_NE(out.find("Nom de bloc invalide"), std::string::npos) << out;
}

TEST(Croquis, PlacementNeedsTheMenuFunction)
{
    chantier();
    const std::string sans = console(kChantier + "SCRODRANOM\nCRODRV\n\n\n");
    EXPECT_NE(sans.find("Fonction LISP non définie : EXI_TYP"), std::string::npos) << sans;
}

// One plot per block through CRODRV.PC3 (its paper named after the
// block): the window has the paper's proportions around the picked
// corners, the corner marks are gone; a block without a name is passed.
TEST(Croquis, BlocksToOnePlotEach)
{
    chantier();
    std::filesystem::create_directories(tavik::test::rootPath() + "/drives/c/TAVIK_32/PLOTTERS");
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/TAVIK_32/PLOTTERS/CRODRV.PC3",
                               "[PLOTTER]\r\nFORMAT=TIFF\r\nDPI=100\r\n[MEDIA]\r\nISO_A3=A3,297,420\r\n"
                               "ISO_A4=CRODRV,210,297\r\n");
    const std::string f = tavik::test::rootPath() + "/images.dxf", sortie = tavik::test::rootPath() + "/images2.dxf";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2000')\n"
           "d.blocks.new('CRODRV').add_attdef('NUM', (0, 0))\n"
           "m = d.modelspace()\n"
           "m.add_blockref('CRODRV', (10, 10)).add_auto_attribs({'NUM': '  P1'})\n"
           "m.add_line((0, 0), (30, 30))\n"
           "d.saveas(sys.argv[1])\n",
           f);
    const std::string out =
        console(kChantier + "SCRODRA\nI\n\n4\n\nW\n-10,-10\n100,100\n\n5,5\n15,25\n\n", {"-i", f, "-o", sortie});
    const std::string trace = tavik::test::rootPath() + "/drives/c/CH/CRODRV_A/P1";
    ASSERT_TRUE(std::filesystem::exists(trace)) << out;
    int rc = -1;
    const std::string info = tavik::test::runProgram({"/usr/bin/tiffinfo", trace}, &rc);
    ASSERT_EQ(rc, 0) << info;
    EXPECT_NE(info.find("Image Width: 827 Image Length: 1169"), std::string::npos) << info;
    // The window less its margin (a tenth of s on each side, s the drawing
    // units per millimetre over 2): 210 x 297 around the picked 10 x 20.
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "l = d.layouts.get('Model').dxf_layout.dxf\n"
                     "w, h = l.plot_window_x2 - l.plot_window_x1, l.plot_window_y2 - l.plot_window_y1\n"
                     "s = w / (2 * 210 + 0.2)\n"
                     "print(abs(h - s * (2 * 297 + 0.2)) < 1e-6, abs(2 * s * 297 - 20) < 1e-6,\n"
                     "      len(d.modelspace().query('CIRCLE')))\n",
                     sortie),
              "True True 0\n")
        << out;
}

// The document template opened by its type without a selection: its path
// recorded (no browser on the path), the output folder not made; the
// second run asks nothing.
TEST(Croquis, TemplateOpenedWithoutSelection)
{
    chantier();
    std::filesystem::create_directories(tavik::test::rootPath() + "/drives/c/TAVIK_32/ACCESS");
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/TAVIK_32/ACCESS/CRODRV.DOC", "modele");
    const std::string ancien = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string vide = tavik::test::rootPath() + "/sans-navigateur";
    ::mkdir(vide.c_str(), 0755);
    ::setenv("PATH", vide.c_str(), 1);
    const std::string out = console(kChantier + "SCRODRA\nW\n\n4\n\nSCRODRA\nW\n");
    ::setenv("PATH", ancien.c_str(), 1);
    EXPECT_EQ(wyntest::occurrences(out, "Nom du Bloc Croquis"), 1) << out;
    std::string log;
    sys::readFile(tavik::test::rootPath() + "/trace/documents.log", log);
    EXPECT_EQ(wyntest::occurrences(log, "C:\\TAVIK_32\\ACCESS\\CRODRV.DOC"), 2) << log;
    EXPECT_FALSE(std::filesystem::exists(tavik::test::rootPath() + "/drives/c/CH/CRODRV_A")) << out;
}

}  // namespace
