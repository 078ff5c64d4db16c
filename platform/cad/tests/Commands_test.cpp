// What the plug-ins ask of the host beyond drawing: angles in radians in
// entity lists and degrees in files, dimensions made without their block,
// the command-line forms of commands, INSERT, COPY, EXPLODE, EXTEND and
// ATTEDIT as scripts and LISP call them, textbox, the colour dialog, SNAPUNIT
// and GRIDUNIT.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/tests/ConsoleRun.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/encoding.h"
#include "platform/ui/Driver.h"

using cadtest::console;
using cadtest::ConsoleRun;
using tavik::test::rootPath;

namespace {

// What ezdxf reads of a drawing the console wrote.
std::string ezdxfAngles(const std::string& hostFile)
{
    int status = 0;
    const std::string out = cadtest::python("ezdxf_angles.py", {hostFile}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// A block B (a line from 0,0 to 1,0 and an attribute NUM) made by entmake.
const char* const kBlockB =
    "(entmake '((0 . \"BLOCK\") (2 . \"B\") (70 . 2) (10 0.0 0.0 0.0)))\n"
    "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))\n"
    "(entmake '((0 . \"ATTDEF\") (10 0.0 1.0 0.0) (40 . 0.5) (1 . \"0\") (3 . \"Numéro\") (2 . \"NUM\") (70 . 0)))\n"
    "(entmake '((0 . \"ENDBLK\")))\n";

}  // namespace

TEST(CadAngles, EntityListsAreInRadiansAndFilesInDegrees)
{
    const std::string out = rootPath() + "/angles.dxf";
    ConsoleRun r = console(
        std::string(kBlockB) +
            "(entmake '((0 . \"ARC\") (10 0.0 0.0 0.0) (40 . 5.0) (50 . 0.0) (51 . 1.5707963267948966)))\n"
            "(setq arc (entlast))\n"
            "(entmake (list '(0 . \"TEXT\") '(10 1.0 2.0 0.0) '(40 . 2.5) '(1 . \"abc\") (cons 50 (/ pi 6))))\n"
            "(entmake (list '(0 . \"INSERT\") '(2 . \"B\") '(10 5.0 5.0 0.0) (cons 50 (/ pi 4))))\n"
            "-INSERT B 10,20 2 3 30 7\n"
            "(setq ins (entlast))\n"
            "(princ (list (equal (cdr (assoc 51 (entget arc))) (/ pi 2) 1e-12)"
            " (equal (cdr (assoc 50 (entget ins))) (/ pi 6) 1e-12)"
            " (cdr (assoc 41 (entget ins))) (cdr (assoc 42 (entget ins)))))\n"
            "(setvar \"ANGBASE\" (/ pi 2))\n",
        {"-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(T T 2.0 3.0)"), std::string::npos) << r.out;
    const std::string seen = ezdxfAngles(out);
    EXPECT_NE(seen.find("ANGBASE 90\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("ARC 0 90\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("TEXT abc 30\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT B 45 1 1 1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT B 30 2 3 2\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("audit errors=0"), std::string::npos) << seen;
    // Read back: radians again, and the degrees of the file kept as written.
    const std::string again = rootPath() + "/angles2.dxf";
    r = console("(princ (list (getvar \"ANGBASE\") (cdr (assoc 50 (entget (entlast))))))\n", {"-i", out, "-o", again});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(1.5708 0.523599)"), std::string::npos) << r.out;
    EXPECT_EQ(ezdxfAngles(again), seen);
}

TEST(CadAngles, FilesOfOtherProgramsGiveRadians)
{
    // ezdxf writes the angles of its own drawing in degrees.
    const std::string in = rootPath() + "/ezdxf.dxf";
    int status = 0;
    const std::string made = cadtest::shell(
        "/usr/bin/python3 -c \"import ezdxf; d = ezdxf.new('R2013'); m = d.modelspace(); "
        "m.add_arc((0, 0), 2, 30, 120); m.add_text('t', dxfattribs={'rotation': 45, 'height': 1}); "
        "d.header['\\$ANGBASE'] = 180; d.saveas('" + in + "')\"",
        &status);
    ASSERT_EQ(status, 0) << made;
    const ConsoleRun r = console(
        "(setq a (entnext) x (entnext a))\n"
        "(princ (mapcar '(lambda (x) (/ (* x 180) pi)) (list (cdr (assoc 50 (entget a))) (cdr (assoc 51 (entget a))) "
        "(cdr (assoc 50 (entget x))) (getvar \"ANGBASE\"))))\n",
        {"-i", in});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(30.0 120.0 45.0 180.0)"), std::string::npos) << r.out;
}

TEST(CadEntmake, ADimensionWithoutItsBlockGetsOneDrawn)
{
    const std::string out = rootPath() + "/cotes.dxf";
    const ConsoleRun r = console(
        "(entmake '((0 . \"DIMENSION\") (10 10.0 5.0 0.0) (13 0.0 0.0 0.0) (14 10.0 0.0 0.0) (70 . 1) (1 . \"\")))\n"
        "(setq a (entget (entlast)))\n"
        "(entmake '((0 . \"DIMENSION\") (10 0.0 0.0 0.0) (15 3.0 4.0 0.0) (70 . 4) (1 . \"r=<>\")))\n"
        "(entmake (list '(0 . \"DIMENSION\") '(10 0.0 8.0 0.0) '(13 0.0 0.0 0.0) '(14 6.0 3.0 0.0) '(70 . 0) "
        "(cons 50 (/ pi 2))))\n"
        "(entmake '((0 . \"DIMENSION\") (10 5.0 5.0 0.0) (13 10.0 0.0 0.0) (14 0.0 10.0 0.0) (15 0.0 0.0 0.0) "
        "(70 . 5)))\n"
        "(princ (list (cdr (assoc 2 a)) (cdr (assoc 42 a))))\n",
        {"-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(\"*D1\" 10.0)"), std::string::npos) << r.out;
    const std::string seen = ezdxfAngles(out);
    EXPECT_NE(seen.find("DIMENSION *D1 1 10 LINE LINE LINE SOLID SOLID TEXT 10.00\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DIMENSION *D2 4 5 LINE SOLID TEXT r=R5.00\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DIMENSION *D3 0 3 LINE LINE SOLID SOLID TEXT 3.00\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("DIMENSION *D4 5 1.57079633 ARC SOLID SOLID TEXT 90\xc2\xb0\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("audit errors=0"), std::string::npos) << seen;
}

// A dimension's own DIMSCALE in its extended data sizes its block: the text
// twice the style's height; ezdxf reads the override back.
TEST(CadEntmake, ADimensionsScaleOverrideSizesItsBlock)
{
    const std::string out = rootPath() + "/cote2.dxf";
    const ConsoleRun r = console(
        "(entmake '((0 . \"DIMENSION\") (10 10.0 5.0 0.0) (13 0.0 0.0 0.0) (14 10.0 0.0 0.0) (70 . 1) (1 . \"\")"
        " (-3 (\"ACAD\" (1000 . \"DSTYLE\") (1002 . \"{\") (1070 . 40) (1040 . 2.0) (1002 . \"}\")))))\n"
        "(entmake '((0 . \"DIMENSION\") (10 10.0 25.0 0.0) (13 0.0 20.0 0.0) (14 10.0 20.0 0.0) (70 . 1) (1 . \"\")))\n",
        {"-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    int status = 0;
    const std::string lu = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, ezdxf\n"
         "d = ezdxf.readfile(sys.argv[1])\n"
         "for e in sorted(d.modelspace().query('DIMENSION'), key=lambda e: e.dxf.defpoint.y):\n"
         "    t = [x for x in d.blocks[e.dxf.geometry] if x.dxftype() == 'TEXT'][0]\n"
         "    print(e.override().get('dimscale'), '%g' % t.dxf.height)\n",
         out},
        &status);
    EXPECT_EQ(status, 0) << lu;
    EXPECT_EQ(lu, "2.0 5\nNone 2.5\n") << lu;
}

TEST(CadCommands, HyphenFormsInsertOnOneLineAndSnapAndGridUnits)
{
    const std::string out = rootPath() + "/calques.dxf";
    const ConsoleRun r = console(
        std::string(kBlockB) +
            "_-LAYER _N A,B,C _OFF * _ON B\n\n"
            "_.-LAYER _OFF C\n\n"
            "-layer on a\n\n"
            "(princ (mapcar '(lambda (n) (minusp (cdr (assoc 62 (tblsearch \"LAYER\" n))))) '(\"A\" \"B\" \"C\")))\n"
            "-INSERT B 1,2 1 1 0 5\n"
            "INSERT B _x 2 _y 3 _z 4 _r 45 7,8 9\n"
            "INSERT B E 2 6,6 0 \n"
            // As a menu macro gives it: the command from LISP, its presets after.
            "(command \"_INSERT\" \"B\") _x 1 _y 1 _z 1 _r 10 3,3 7\n"
            "(princ (strcat \"<\" (cdr (assoc 1 (entget (entnext (entlast))))) \">\"))\n"
            "(setvar \"SNAPUNIT\" '(2 2.5))\n"
            "(setvar \"gridunit\" (list 5.0 5.0))\n"
            "(princ (list (getvar \"SNAPUNIT\") (getvar \"GRIDUNIT\")))\n"
            "(setvar \"gridunit\" '(0 1))\n",
        {"-k", "-o", out});
    SCOPED_TRACE(r.out);
    EXPECT_NE(r.out.find("(nil nil T)"), std::string::npos);
    EXPECT_NE(r.out.find("<0>"), std::string::npos);  // the default of the attribute
    EXPECT_NE(r.out.find("((2.0 2.5) (5.0 5.0))"), std::string::npos);
    EXPECT_NE(r.out.find("** GRIDUNIT : les valeurs doivent \xc3\xaatre positives"), std::string::npos);
    EXPECT_EQ(r.status, 1);  // the refused value
    const std::string seen = ezdxfAngles(out);
    EXPECT_NE(seen.find("SNAP 2 2.5 GRID 5 5\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT B 0 1 1 1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT B 45 2 3 4\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT B 0 2 2 2\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT B 10 1 1 1\n"), std::string::npos) << seen;
}

TEST(CadCommands, CopyMultipleExplodeFromLispAndAttedit)
{
    const ConsoleRun r = console(
        std::string(kBlockB) +
            "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))\n"
            "(command \"_COPY\" (ssget \"L\") \"\" \"_M\" \"0,0\" \"10,0\" \"20,0\" \"\")\n"
            "(princ (sslength (ssget \"X\")))\n"
            "(command \"-INSERT\" \"B\" \"50,50\" \"\" \"\" \"\" \"12\")\n"
            "(setq ins (entlast))\n"
            "ATTEDIT 50.5,50\n34\n"
            "(princ (cdr (assoc 1 (entget (entnext ins)))))\n"
            "(command \"ATTEDIT\" ins \"\")\n"
            "(command \"_EXPLODE\" \"_L\")\n"
            "(princ (list (sslength (ssget \"X\")) (cdr (assoc 0 (entget (entlast))))))\n",
        {});
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n3\n"), std::string::npos);  // the line and its two copies
    EXPECT_NE(r.out.find("\n\"34\""), std::string::npos);
    // The reference gave its line and its attribute's text.
    EXPECT_NE(r.out.find("(5 "), std::string::npos);
}

TEST(CadCommands, SideDrawingInsertedExplodedAndPurged)
{
    // The plug-in's way of merging a side drawing: insert it as a block at
    // the origin, explode it, purge the block.
    std::filesystem::create_directories(rootPath() + "/drives/c/temp");
    const std::string side = rootPath() + "/drives/c/temp/DWGINS.dwg";
    ConsoleRun r = console("(entmake '((0 . \"CIRCLE\") (10 1.0 1.0 0.0) (40 . 2.0)))\n", {"-o", side, "-v", "2013"});
    ASSERT_EQ(r.status, 0) << r.out;
    r = console(
        "(command \"_insert\" \"c:/temp/DWGINS.dwg\" \"0,0,0\" \"\" \"\" \"\")\n"
        "(command \"_EXPLODE\" \"_L\")\n"
        "(command \"_Purge\" \"_BL\" \"DWGINS\" \"N\")\n"
        "(princ (list (sslength (ssget \"X\")) (cdr (assoc 0 (entget (entlast)))) (tblsearch \"BLOCK\" \"DWGINS\")))\n",
        {});
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("(1 \"CIRCLE\" nil)"), std::string::npos);
}

TEST(CadCommands, ExtendToTheNearestBoundary)
{
    const ConsoleRun r = console(
        "(entmake '((0 . \"LINE\") (10 10.0 -5.0 0.0) (11 10.0 5.0 0.0)))\n"
        "(entmake '((0 . \"LINE\") (10 20.0 -5.0 0.0) (11 20.0 5.0 0.0)))\n"
        "(entmake '((0 . \"LINE\") (10 -30.0 -30.0 0.0) (11 -30.0 30.0 0.0)))\n"
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 5.0 0.0 0.0)))\n"
        "(setq l (entlast))\n"
        "(entmake (list '(0 . \"ARC\") '(10 0.0 0.0 0.0) '(40 . 5.0) '(50 . 0.0) (cons 51 (/ pi 4))))\n"
        "(setq a (entlast))\n"
        "(entmake '((0 . \"LINE\") (10 -8.0 3.0 0.0) (11 8.0 3.0 0.0)))\n"
        "EXTEND\n\n4,0\n9,0\n3.830222,3.213938\n\n"
        "(princ (list (cdr (assoc 11 (entget l))) (/ (* 180 (cdr (assoc 51 (entget a)))) pi)))\n"
        // Only the far line as boundary: the line's start goes to it, the
        // arc meets nothing.
        "EXTEND _W -31,-31 -29,31 \n1,0\n4.924039,0.868241\n\n"
        "(princ (cdr (assoc 10 (entget l))))\n",
        {});
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, 0);
    // The line to x = 10, then to 20; the arc's end round to the line y = 3.
    EXPECT_NE(r.out.find("((20.0 0.0 0.0) 143.13)"), std::string::npos);
    EXPECT_NE(r.out.find("L'objet ne coupe aucune limite."), std::string::npos);
    EXPECT_NE(r.out.find("(-30.0 0.0 0.0)"), std::string::npos);
}

TEST(CadLisp, TextboxAndColourDialog)
{
    cad::newDocument();
    std::u16string said;
    cad::setOutputSink([&](std::u16string_view t) { said += t; });
    auto run = [&](const char* text) {
        std::u16string value;
        cad::evalText(sys::toUtf16(text), false, &value);
        return sys::fromUtf16(value);
    };
    EXPECT_EQ(run("(textbox '((1 . \"abc\") (40 . 2.0)))"), "((0.0 0.0 0.0) (5.4 2.0 0.0))");
    // Without a height: TEXTSIZE; a centred text starts left of its point.
    EXPECT_EQ(run("(textbox '((1 . \"ab\")))"), "((0.0 0.0 0.0) (4.5 2.5 0.0))");
    run("(entmake '((0 . \"TEXT\") (10 0.0 0.0 0.0) (11 10.0 0.0 0.0) (72 . 1) (40 . 1.0) (1 . \"abcd\")))");
    EXPECT_EQ(run("(textbox (entget (entlast)))"), "((8.2 0.0 0.0) (11.8 1.0 0.0))");
    EXPECT_EQ(run("(textbox '((0 . \"LINE\")))"), "nil");
    // The colour dialog: typed, by its buttons, cancelled, and as a batch run.
    {
        ui::Driver d;
        d.type(1001, "5").close(ui::IDOK);
        EXPECT_EQ(run("(acad_colordlg 7)"), "5");
    }
    {
        ui::Driver d;
        d.click(1002).close(ui::IDOK);
        EXPECT_EQ(run("(acad_colordlg 1)"), "256");
    }
    {
        ui::Driver d;
        d.click(1003).close(ui::IDOK);  // DUBLOC is off without the flag
        EXPECT_EQ(run("(acad_colordlg 3 nil)"), "3");
    }
    {
        ui::Driver d;
        d.close(ui::IDCANCEL);
        EXPECT_EQ(run("(acad_colordlg 3)"), "nil");
    }
    EXPECT_EQ(run("(acad_colordlg 256)"), "256");
    EXPECT_EQ(run("(acad_colordlg 0 nil)"), "7");
    cad::setOutputSink(nullptr);
    cad::shutdownHost();
}
