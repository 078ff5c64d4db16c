// SSCUMXLS through the console host with the test plug-in: polylines of a
// drawing written by python3-ezdxf, a workbook made by python3-openpyxl,
// the file and table dialogs answered by ui::Driver, the workbook read back
// by openpyxl and the areas computed by shapely.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "widgal/widgets/Ressources.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::console;

// Z1$BATI: a 10 x 10 square and a 5 x 10 rectangle whose last vertex
// repeats the first; Z1$VOIRIE a pentagon; an open polyline on Z1$BATI and
// a closed one on BATI, which add nothing.
const char* const kDessin =
    "import sys, ezdxf\n"
    "d = ezdxf.new('R2000')\n"
    "m = d.modelspace()\n"
    "m.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True, dxfattribs={'layer': 'Z1$BATI'})\n"
    "m.add_polyline2d([(20, 0), (25, 0), (25, 10), (20, 10), (20, 0)], dxfattribs={'layer': 'Z1$BATI'})\n"
    "m.add_lwpolyline([(30, 0), (40, 0), (40, 10)], dxfattribs={'layer': 'Z1$BATI'})\n"
    "m.add_lwpolyline([(50, 0), (60, 0), (60, 10)], close=True, dxfattribs={'layer': 'BATI'})\n"
    "m.add_lwpolyline([(0, 20), (7.3, 21.1), (9.2, 27.7), (3.3, 31.9), (-1.4, 26.2)], close=True,\n"
    "                 dxfattribs={'layer': 'Z1$VOIRIE'})\n"
    "d.saveas(sys.argv[1])\n";

// Row 2 "A1" (a short name), row 3 empty, row 4 PLAN02.
const char* const kClasseur =
    "import sys, openpyxl\n"
    "w = openpyxl.Workbook()\n"
    "s = w.active\n"
    "s.title = 'TABLEACAD'\n"
    "s.append(['Nom_du_dwg', 'BATI', 'VOIRIE'])\n"
    "s.append(['A1', 1, 2])\n"
    "s.append([None, None, None])\n"
    "s.append(['PLAN02', 3, 4])\n"
    "w.save(sys.argv[1])\n";

// The rows as read by openpyxl, the areas from shapely (the squares'
// 100 + 50 too).
const char* const kRelecture =
    "import sys, openpyxl\n"
    "from shapely.geometry import Polygon\n"
    "s = openpyxl.load_workbook(sys.argv[1])['TABLEACAD']\n"
    "r = list(s.iter_rows(values_only=True))\n"
    "bati = Polygon([(0, 0), (10, 0), (10, 10), (0, 10)]).area + Polygon([(20, 0), (25, 0), (25, 10), (20, 10)]).area\n"
    "voirie = Polygon([(0, 20), (7.3, 21.1), (9.2, 27.7), (3.3, 31.9), (-1.4, 26.2)]).area\n"
    "print(r[:2] == [('Nom_du_dwg', 'BATI', 'VOIRIE'), ('A1', 1, 2)], r[3] == ('PLAN02', 3, 4), len(r))\n"
    "print(r[2][0], abs(r[2][1] - bati) < 1e-9, abs(r[2][2] - voirie) < 1e-9, bati)\n";

TEST(Sscumxls, ZoneAreasIntoTheRowOfTheZoneFile)
{
    const std::string racine = tavik::test::rootPath();
    // The workbook as the dialog names it: C:\\AFF of the test's root.
    sys::createDirectories(racine + "/drives/c/AFF");
    const std::string dxf = racine + "/surfaces.dxf", xlsx = racine + "/drives/c/AFF/SURF.XLSX";
    python(kDessin, dxf);
    python(kClasseur, xlsx);
    ui::Driver d;
    d.type(IDC_NOM_FICHIER, "C:\\AFF\\SURF.XLSX").key(ui::VK_RETURN);
    d.select(IDC_LISTE_TABLES, "TABLEACAD$").click(IDC_OK_TABLE);
    const std::string out = console("(tstgz \"ajoute\" \"Z1\" \"C:\\\\AFF\\\\PLAN01.DWG\" \"t\")\n"
                                    "SSCUMXLS\nW\n-100,-100\n100,100\n\n",
                                    {"-i", dxf});
    const std::string lu = python(kRelecture, xlsx);
    EXPECT_EQ(lu, "True True 4\nPLAN01 True True 150.0\n") << out;
    // Again: the row named PLAN01 is found and written, no row is added.
    ui::Driver d2;
    d2.type(IDC_NOM_FICHIER, "C:\\AFF\\SURF.XLSX").key(ui::VK_RETURN);
    d2.select(IDC_LISTE_TABLES, "TABLEACAD$").click(IDC_OK_TABLE);
    const std::string out2 = console("(tstgz \"ajoute\" \"Z1\" \"C:\\\\AFF\\\\PLAN01.DWG\" \"t\")\n"
                                     "SSCUMXLS\nW\n-100,-100\n100,100\n\n",
                                     {"-i", dxf});
    EXPECT_EQ(python(kRelecture, xlsx), "True True 4\nPLAN01 True True 150.0\n") << out2;
}

}  // namespace
