// The DMPC export files in cadconsole with the plug-in loaded: a drawing
// of two sections written by ezdxf (parcels on PARCS, divisions on LOTS:
// cadastre lines LPARC, a new straight line and a new arc), a dimension,
// symbols and a free text; the files read by a Python reader written from
// the record table.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

// The top and bottom edges are split at mid-length on LOTS so that the ends of each cut fall on a
// vertex. A bulge is the tangent of a quarter of the arc's angle: 0.2 over a chord of 100 gives a
// radius of 130, centre (130, 50) and a rise of 10, so the arc passes through (260, 50). The
// export, raster and calibration tests share this script and take the path to write as argv[1];
// moving a point or renumbering a parcel here changes the values they expect.
const char* kDessin = R"(import sys, ezdxf
d = ezdxf.new('R2010')
d.appids.new('WYN')
d.linetypes.add('LPARC', [1.0, 1.0, -0.5])
for n in ('1PARDMPC', 'BORNE', 'MUR'):
    d.blocks.new(n)
c = d.blocks.new('2COTEDMPC')
m = d.modelspace()
def bloc(nom, x, y, attribs, **k):
    r = m.add_blockref(nom, (x, y), dxfattribs=k)
    for t, v, p in attribs:
        r.add_attrib(t, v, p, dxfattribs={'height': 1, 'halign': 1, 'valign': 2, 'align_point': p})
    return r
def ligne(a, b, lt='LPARC', couche='LOTS'):
    m.add_line(a, b, dxfattribs={'layer': couche, 'linetype': lt})
# Section AB: a square cut by a new straight line at x = 50.
for x0 in (0, 200):
    for a, b in (((0, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (0, 100)), ((0, 100), (0, 0))):
        m.add_line((a[0] + x0, a[1]), (b[0] + x0, b[1]), dxfattribs={'layer': 'PARCS'})
    for a, b in (((0, 0), (50, 0)), ((50, 0), (100, 0)), ((100, 0), (100, 100)), ((100, 100), (50, 100)),
                 ((50, 100), (0, 100)), ((0, 100), (0, 0))):
        ligne((a[0] + x0, a[1]), (b[0] + x0, b[1]))
ligne((50, 0), (50, 100), 'CONTINUOUS')
# Section AC: the cut is an arc of bulge 0.2 from (250, 0) to (250, 100).
m.add_lwpolyline([(250, 0, 0, 0, 0.2), (250, 100)], format='xyseb', dxfattribs={'layer': 'LOTS'})
bloc('1PARDMPC', 40, 50, [('PAR', '38AB&12', (40, 48)), ('R1', 'a', (25, 50)), ('R2', 'b(Exclu)', (75, 50))])
bloc('1PARDMPC', 40, 150, [('PAR', '38AB&7', (40, 148)), ('R1', 'zz', (40, 150))])
bloc('1PARDMPC', 240, 50, [('PAR', '38AC&3', (240, 48)), ('R1', 'a', (225, 50)), ('R2', 'b', (290, 50))])
bloc('2COTEDMPC', 50, 110, [('EXT1', '', (0, 110)), ('EXT2', '', (100, 110)), ('DIST', '100.00 m', (50, 110))])
bloc('BORNE', 100, 0, [('NUM', ' B  12 ', (100, 0))])
bloc('MUR', 10, 10, [], color=1)
bloc('MUR', 20, 20, [], color=2)
m.add_text('Texte;libre', dxfattribs={'layer': 'Z$DIVERS', 'insert': (5, 5), 'rotation': 0})
m.add_text('Ignore', dxfattribs={'layer': 'AUTRE', 'insert': (6, 6)})
d.saveas(sys.argv[1])
)";

// The record table: the parts in order, every record's fields checked by
// its format; per file: the part letters met, the LNCONST lines, the
// points, the texts.
const char* kLecteur = R"(import sys, re, os, math, time
NB = r'-?\d+\.\d{2}'
def lit(chemin):
    b = open(chemin, 'rb').read()
    assert b'\r\n' in b and b.count(b'\n') == b.count(b'\r\n'), 'CR LF'
    l = b.decode('cp1252').split('\r\n')
    assert l[-1] == '' and l[-2] == 'EOF', l[-3:]
    l = l[:-2]
    assert re.fullmatch(r'/\*.*\*/', l[0]) and l[3].startswith('/*Section '), l[:4]
    t = time.localtime(1798372800)
    assert l[1] == '/*%d d\u00e9cembre %d %02dh%02d*/' % (t.tm_mday, t.tm_year, t.tm_hour, t.tm_min), l[1]
    recs, i = [], 4
    while i < len(l):
        k = l[i]; i += 1
        if k == 'LNCONST':
            pts = []
            while i < len(l) and re.fullmatch('01;' + NB + ';' + NB, l[i]):
                pts.append(tuple(float(v) for v in l[i][3:].split(';'))); i += 1
            recs.append(('LNCONST', pts))
        elif k == 'COTE':
            assert re.fullmatch(r'01; \d+\.\d{2};' + NB + ';' + NB + r';\d{3}\.\d{2}', l[i]), l[i]
            assert re.fullmatch('02;' + NB + ';' + NB, l[i + 1]) and re.fullmatch('03;' + NB + ';' + NB, l[i + 2])
            recs.append(('COTE', l[i:i + 3])); i += 3
        elif k == 'TXT':
            f = l[i].split(';'); i += 1
            assert f[0] == '01' and len(f) == 5, f
            recs.append(('TXT', f[1], float(f[2]), float(f[3]), f[4]))
        elif k in ('PTNOUV', 'PTSTRUC', 'PTRATTA'):
            f = l[i].split(';'); i += 1
            assert f[0] == '01' and len(f) == 6 and re.fullmatch(r'\d{2}', f[4]) and re.fullmatch(r'\d{3}\.\d{2}', f[5]), f
            recs.append((k, f[1], float(f[2]), float(f[3])))
        elif k == 'MITOY':
            f = l[i].split(';'); i += 1
            assert f[0] == '01' and len(f) == 5 and f[1] == '40', f
            recs.append((k, float(f[2]), float(f[3])))
        else:
            raise AssertionError('record ' + k)
    return recs
ordre = {'PTRATTA': 1, 'PTSTRUC': 2, 'PTNOUV': 3, 'LNCONST': 4, 'COTE': 5, 'TXT': 6, 'MITOY': 7}
for chemin in sys.argv[1:]:
    r = lit(chemin)
    parts = [ordre[x[0]] for x in r]
    assert parts == sorted(parts), parts
    print(os.path.basename(chemin))
    for x in r:
        if x[0] == 'LNCONST':
            print(' LNCONST', len(x[1]), x[1][0], x[1][-1])
            if len(x[1]) > 2:
                # On the circle of the arc, the chords' sagitta within 0.04.
                c = math.hypot(0, 100); t = 4 * math.atan(0.2); rr = c / (2 * math.sin(t / 2))
                d = rr * math.cos(t / 2); cx, cy = 250 - d, 50
                assert all(abs(math.hypot(px - cx, py - cy) - rr) < 0.01 for px, py in x[1]), x[1]
                s = max(rr - math.hypot((a[0] + b[0]) / 2 - cx, (a[1] + b[1]) / 2 - cy) for a, b in zip(x[1], x[1][1:]))
                assert s <= 0.04 + 0.01, s
        else:
            print(' ' + ' '.join(str(v) for v in x))
)";

TEST(ExportDMPC, TwoSectionsFiles)
{
    const std::string dessin = tavik::test::rootPath() + "/dmpc_export.dxf";
    python(kDessin, dessin);
    // The console opens the drawing through drive Z:, while Python and the file helpers work on
    // host paths; hence the prefix here and hostPath for the results.
    const std::string out = wyntest::console("(tstdmpc \"EXPORT\" 2)\n\n", {"-i", "Z:" + dessin});
    // The number printed follows the files written: 2 for sections AB and AC here, 1 in the test
    // below that forces a single section name.
    EXPECT_NE(out.find("\nDMPC EXPORT 2"), std::string::npos) << out;
    const std::string dossier = sys::hostPath("C:\\DMPCE\\DMPC") + "/";
    // The reader prints a file's name and records after its whole content has passed the format
    // checks, so one bad field loses that file's entire listing and the comparison below fails. It
    // also expects the header to hold one fixed instant in local time: the console has to run
    // under that clock, in the same time zone as the reader.
    const std::string lu = python(kLecteur, dossier + "38185AB0007.txt", {dossier + "38185AC0003.txt"});
    // The file name ends with the lowest parcel number of its section, 7 out of 12 and 7 for AB.
    // The LPARC lines give no LNCONST; the cuts do. " B  12 " is trimmed and its double space
    // reduced to one, and the ";" of the free text becomes a space because it separates fields.
    // The MUR of colour 2 and the text on AUTRE are left out. Point numbers carry on from one file
    // to the next (PT3, then PT4). The arc's 17 points make 16 chords with a sagitta of about
    // 0.0396; 15 chords would give 0.045, above the 0.04 tolerance.
    EXPECT_EQ(lu,
              "38185AB0007.txt\n"
              " PTRATTA B 12 100.0 0.0\n"
              // The new line's ends, on the parcels' lines: new points.
              " PTNOUV PT2 50.0 0.0\n"
              " PTNOUV PT3 50.0 100.0\n"
              " LNCONST 2 (50.0, 0.0) (50.0, 100.0)\n"
              " COTE ['01; 100.00;0000050.00;0000110.00;300.00', '02;0000000.00;0000110.00', '03;0000100.00;0000110.00']\n"
              " TXT Texte libre 5.0 5.0 100.00\n"
              // Parcels by number: 0007, then 0012 ("b(Exclu)" cut at "(").
              " TXT zz 40.0 150.0 100.00\n"
              " TXT S = 0 40.0 150.0 100.00\n"
              " TXT a 25.0 50.0 100.00\n"
              " TXT S = 0 25.0 50.0 100.00\n"
              " TXT b 75.0 50.0 100.00\n"
              " TXT S = 0 25.0 50.0 100.00\n"
              " MITOY 10.0 10.0\n"
              // The other section: every symbol, dimension and free text, its own line and texts.
              "38185AC0003.txt\n"
              " PTRATTA B 12 100.0 0.0\n"
              " PTNOUV PT4 250.0 0.0\n"
              " PTNOUV PT5 250.0 100.0\n"
              " LNCONST 17 (250.0, 0.0) (250.0, 100.0)\n"
              " COTE ['01; 100.00;0000050.00;0000110.00;300.00', '02;0000000.00;0000110.00', '03;0000100.00;0000110.00']\n"
              " TXT Texte libre 5.0 5.0 100.00\n"
              " TXT a 225.0 50.0 100.00\n"
              " TXT S = 0 225.0 50.0 100.00\n"
              " TXT b 290.0 50.0 100.00\n"
              " TXT S = 0 225.0 50.0 100.00\n"
              " MITOY 10.0 10.0\n")
        << out;
}

}  // namespace

namespace {

// A section name given by the caller replaces those of the parcels, so one file comes out instead
// of two. Each character of "../" turns into "_", which makes "../X" into "___X" and leaves no
// path separator in the file name. The number 0003 is the lowest of the drawing's parcels 12, 7
// and 3.
TEST(ExportDMPC, SectionNameStaysInTheFolder)
{
    const std::string dessin = tavik::test::rootPath() + "/dmpc_export_x.dxf";
    python(kDessin, dessin);
    // Backslashes are escaped twice, once for C++ and once for the Lisp string: four here reach
    // the command as one.
    const std::string out = wyntest::console("(tstdmpc \"EXPORT\" 2 \"../X\" \"C:\\\\DMPCX\\\\AFF.CHT\")\n\n", {"-i", "Z:" + dessin});
    EXPECT_NE(out.find("\nDMPC EXPORT 1"), std::string::npos) << out;
    const std::vector<std::string> fichiers = tavik::test::listHostDir(sys::hostPath("C:\\DMPCX\\DMPC"));
    EXPECT_EQ(fichiers, std::vector<std::string>{"38185___X0003.txt"});
    // The DMPC folder is made beside the AFF.CHT path given to the command. The exact listing
    // shows that nothing was written one level up, and that AFF.CHT itself need not exist.
    EXPECT_EQ(tavik::test::listHostDir(sys::hostPath("C:\\DMPCX")), (std::vector<std::string>{"DMPC"}));
}

// Survey numbers come from two sources: texts on layer PTSEMI and the NUM attribute of PTNUMDMPC
// blocks. The text on AUTRE is dropped although _ALL selects it.
TEST(ExportDMPC, SurveyPointFiles)
{
    const std::string dessin = tavik::test::rootPath() + "/dmpc_semi.dxf";
    python(R"(import sys, ezdxf
d = ezdxf.new('R2010')
d.blocks.new('PTNUMDMPC')
m = d.modelspace()
for t, x, y in (('12', 1, 2), ('3', 3, 4), ('A5', 5, 6), ('007', 7, 8)):
    m.add_text(t, dxfattribs={'layer': 'PTSEMI', 'insert': (x, y)})
m.add_text('99', dxfattribs={'layer': 'AUTRE', 'insert': (9, 9)})
r = m.add_blockref('PTNUMDMPC', (1010, 2020), dxfattribs={'layer': 'Z$NUMPT__7'})
r.add_attrib('NUM', 'S9', (1010, 2020))
d.saveas(sys.argv[1])
)",
           dessin);
    // No calibrated sheet: nothing written.
    wyntest::console("(tstdmpc \"SEMI\" 0 \"C:\\\\DMPCS\\\\AFF.CHT\")\n_ALL\n\n", {"-i", "Z:" + dessin});
    // This run has to come before the calibrated one: both use the same folder, and files left by
    // the other would make this check fail.
    EXPECT_TRUE(tavik::test::listHostDir(sys::hostPath("C:\\DMPCS\\DMPC")).empty());
    const std::string out = wyntest::console("(tstdmpc \"SEMI\" 1 \"C:\\\\DMPCS\\\\AFF.CHT\")\n_ALL\n\n", {"-i", "Z:" + dessin});
    const std::string dossier = sys::hostPath("C:\\DMPCS\\DMPC") + "/";
    // Numbers sorted as numbers, written without their zeros; the block
    // given in cadastre coordinates.
    EXPECT_EQ(tavik::test::readHostFile(dossier + "AFFLeves.NXY"),
              "3 3.00 4.00\r\n7 7.00 8.00\r\n12 1.00 2.00\r\nA5 5.00 6.00\r\nS9 10.00 20.00\r\n")
        << out;
    // The same points in cadastre coordinates, in the same order. The calibration shifts by (1000,
    // 2000): text 3 at (3, 4) becomes (1003, 2004), while S9, already drawn in cadastre
    // coordinates, keeps (1010, 2020) here and is brought back to (10, 20) in the other file.
    EXPECT_EQ(tavik::test::readHostFile(dossier + "AFFLevesTrans.NXY"),
              "3 1003.00 2004.00\r\n7 1007.00 2008.00\r\n12 1001.00 2002.00\r\nA5 1005.00 2006.00\r\nS9 1010.00 2020.00\r\n");
}

}  // namespace

namespace {

TEST(ExportDMPC, RasterSheetFrame)
{
    // A 200 x 100 pixel sheet made by gdal_translate, drawn 100 x 50 units
    // from (0, 0): origin plus half a pixel is pixel 0, 0.
    const std::string racine = tavik::test::rootPath();
    const std::string pgm = racine + "/feuille.pgm", tif = racine + "/feuille.tif";
    // A binary PGM holds a text header and then one byte per pixel, so the fill must be exactly
    // 200 * 100 bytes to match the size announced.
    tavik::test::writeHostFile(pgm, "P5\n200 100\n255\n" + std::string(200 * 100, '\x80'));
    // Starts as a failure, so that a program that never ran cannot pass for a success.
    int rc = -1;
    tavik::test::runProgram({"/usr/bin/gdal_translate", "-q", "-of", "GTiff", pgm, tif}, &rc);
    ASSERT_EQ(rc, 0);
    const std::string taille = tavik::test::runProgram(
        {"/usr/bin/python3", "-c", "import json,subprocess,sys; print(json.loads(subprocess.check_output(['gdalinfo','-json',sys.argv[1]]))['size'])", tif},
        &rc);
    // The expected pixels rest on this size: 100 units over 200 pixels make 0.5 unit per pixel,
    // hence the quarter-unit offsets below.
    ASSERT_EQ(taille, "[200, 100]\n");
    const std::string dessin = racine + "/dmpc_raster.dxf";
    // The shared script saves the drawing first, then this tail reopens it and adds the image and
    // a BORNE placed half a pixel from the origin. The image path is stored with its Z: prefix
    // because the console is what loads it.
    python(std::string(kDessin) + R"(
d = ezdxf.readfile(sys.argv[1])
im = d.add_image_def(filename=sys.argv[2], size_in_pixel=(200, 100))
d.modelspace().add_image(im, insert=(0, 0), size_in_units=(100, 50))
d.modelspace().add_blockref('BORNE', (0.25, -0.25)).add_attrib('NUM', 'O', (0.25, -0.25))
d.saveas(sys.argv[1])
)",
           dessin, {"Z:" + tif});
    // The nil stands in the place of the section name, so the parcels' own sections are used and
    // two files are written. _ALL answers the selection with the whole drawing, the image
    // included.
    const std::string out =
        wyntest::console("(tstdmpc \"EXPORT\" 3 nil \"C:\\\\DMPCI\\\\AFF.CHT\")\n_ALL\n\n\n", {"-i", "Z:" + dessin});
    EXPECT_NE(out.find("\nDMPC EXPORT 2"), std::string::npos) << out;
    const std::string f = tavik::test::readHostFile(sys::hostPath("C:\\DMPCI\\DMPC") + "/38185AB0007.txt");
    // The record type is searched together with its data line, so the same coordinates under
    // another type would not match. Points beyond the sheet are converted as well: y = 100 lies
    // above its 50 units and still gives row 200.50.
    EXPECT_NE(f.find("PTRATTA\r\n01;O;0000000.00;0000000.00;01;100.00\r\n"), std::string::npos) << f;
    // (100, 0): ((100 - 0.25) / 0.5, (0 + 0.25) / 0.5).
    EXPECT_NE(f.find("PTRATTA\r\n01;B 12;0000199.50;0000000.50;01;100.00\r\n"), std::string::npos) << f;
    // The new line's ends (50, 0) and (50, 100) in pixels.
    EXPECT_NE(f.find("LNCONST\r\n01;0000099.50;0000000.50\r\n01;0000099.50;0000200.50\r\n"), std::string::npos) << f;
}

}  // namespace

namespace {

// With the Helmert option and a calibrated sheet, the sheet's report goes
// beside the section files under the NOMFCAL pattern; without a sheet,
// none.
TEST(ExportDMPC, CalibrationReportOfTheSheet)
{
    for (const bool feuille : {true, false}) {
        SCOPED_TRACE(feuille);
        const std::string dessin = tavik::test::rootPath() + "/dmpc_export_cal.dxf";
        python(kDessin, dessin);
        const std::string dossier = sys::hostPath("C:\\DMPCF\\DMPC") + "/";
        // The last argument alone changes between the two runs, 1 with the sheet and 0 without.
        const std::string out =
            wyntest::console(std::string("(tstdmpc \"EXPORT\" 2 nil \"C:\\\\DMPCF\\\\AFF.CHT\" \"\" ") + (feuille ? "1" : "0") +
                                 ")\n\n",
                             {"-i", "Z:" + dessin});
        // The count is 2 in both runs: the calibration report is not included in it.
        EXPECT_NE(out.find("\nDMPC EXPORT 2"), std::string::npos) << out;
        const std::string lu = python(R"(import sys, os
for n in sorted(os.listdir(sys.argv[1])):
    if n.upper().endswith('.CAL'):
        t = open(os.path.join(sys.argv[1], n), 'rb').read().decode('cp1252')
        print(n, '** RAPPORT DE CALAGE **' in t, 'VILLE' in t, t.count('\r\n') == t.count('\n'))
)",
                                      dossier);
        // One report is written for the two sections; it bears the name of AC without a parcel
        // number. Without the sheet the script finds no .CAL file and prints nothing.
        EXPECT_EQ(lu, feuille ? "38185AC.CAL True True True\n" : "") << out;
        // Both runs write to this folder, so a report left by the first would be listed by the
        // second. The checks above are EXPECTs, which let the loop reach this line even when one
        // of them fails.
        std::filesystem::remove_all(sys::hostPath("C:\\DMPCF"));
    }
}

}  // namespace
