// The view and drawing-file services through the console host and the
// test plug-in: the saved versions read back by python3-ezdxf, the view
// read back from VIEWSIZE and VIEWCTR, image names and attachments.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace {

using wyntest::tag;

// Puts wyntest::kTag ahead of the script. The scripts below wrap a result in (tag "NAME" value),
// and the tests read that value back from the console output by its name, so a script uses each
// name once.
std::string console(const std::string& script)
{
    return wyntest::console(wyntest::kTag + script);
}

// The setting from 14.9 to 19: the drawing saved in that version as binary
// DXF (ezdxf reads its $ACADVER), the old file kept as .bak from 17 on.
TEST(Vues, DrawingSavedInTheVersionOfTheSetting)
{
    // The folder must exist before the script runs, since the script only writes into it; without
    // it there would be nothing to check, hence ASSERT.
    ASSERT_TRUE(sys::createDirectories("C:\\VUES"));
    // Each setting is paired with the $ACADVER its file must carry. The position in this table
    // numbers the files, D0.DWG to D4.DWG, so both loops below must walk it in the same order.
    const std::pair<const char*, const char*> cas[] = {
        {"14.9", "AC1015"}, {"16.5", "AC1018"}, {"17.0", "AC1021"}, {"18.0", "AC1024"}, {"19.0", "AC1027"}};
    std::string script = "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))\n";
    int i = 0;
    for (const auto& [v, ver] : cas) {
        // Two levels of escaping: the C++ literal leaves C:\\VUES in the script, and the LISP
        // reader turns that into C:\VUES. The paths used from C++ further down need only one
        // level.
        const std::string f = "C:\\\\VUES\\\\D" + std::to_string(i) + ".DWG";
        // The setting stays in force until the next DWGVERSION, so it has to come before the two
        // saves it is meant for.
        script += "(tstvues \"DWGVERSION\" " + std::string(v) + ")\n";
        script += "(tag \"S" + std::to_string(i) + "\" (tstvues \"VERSION\" \"" + f + "\" 0))\n";
        // The second save to the same path meets the file left by the first. Without it there
        // would be no old file to keep, and the .bak check would prove nothing.
        script += "(tstvues \"VERSION\" \"" + f + "\" 0)\n";
        ++i;
    }
    // These saves run while the setting is still 19.0, the last of the table. An explicit format
    // wins over it: -1 gives AC1009 and 2 gives AC1015. The plain DWG save follows the setting and
    // gives AC1027, while its DXF form gives AC1015. The setting moves to 15.0 only after them.
    script += "(tag \"R12\" (tstvues \"VERSION\" \"C:\\\\VUES\\\\R12.DXF\" -1))\n"
              "(tag \"R2000\" (tstvues \"VERSION\" \"C:\\\\VUES\\\\R2000.DXF\" 2))\n"
              "(tag \"D13\" (tstvues \"DWG\" \"C:\\\\VUES\\\\D13.DWG\" 0))\n"
              "(tag \"D13B\" (tstvues \"DWG\" \"C:\\\\VUES\\\\D13.DWG\" 0))\n"
              "(tag \"X\" (tstvues \"DWG\" \"C:\\\\VUES\\\\X.DXF\" 1))\n"
              "(tag \"NUL\" (tstvues \"VERSION\" \"\" 0))\n"
              "(tstvues \"DWGVERSION\" 15.0)\n";
    const std::string out = console(script);
    // Restarted so that i names the same files as in the first loop.
    i = 0;
    for (const auto& [v, ver] : cas) {
        const std::string f = "C:\\VUES\\D" + std::to_string(i);
        EXPECT_EQ(tag(out, "S" + std::to_string(i)), "0") << v << out;
        // The file is read by a separate Python process, not by the code that wrote it. Its print
        // ends the line, which is why the expected text has a line feed.
        const std::string lu = python("import sys, ezdxf\nprint(ezdxf.readfile(sys.argv[1]).dxfversion)\n", f + ".DWG");
        EXPECT_EQ(lu, std::string(ver) + "\n") << v;
        // 14.9 and 16.5 must leave no .bak at all; 17.0, 18.0 and 19.0 must leave one, 17.0 being
        // the limit itself.
        EXPECT_EQ(sys::fileExists(f + ".bak"), std::stod(v) >= 17) << v;
        ++i;
    }
    EXPECT_EQ(python("import sys, ezdxf\nprint(ezdxf.readfile(sys.argv[1]).dxfversion)\n", "C:\\VUES\\R12.DXF"), "AC1009\n");
    EXPECT_EQ(python("import sys, ezdxf\nprint(ezdxf.readfile(sys.argv[1]).dxfversion)\n", "C:\\VUES\\R2000.DXF"), "AC1015\n");
    EXPECT_EQ(python("import sys, ezdxf\nprint(ezdxf.readfile(sys.argv[1]).dxfversion)\n", "C:\\VUES\\D13.DWG"), "AC1027\n");
    EXPECT_EQ(python("import sys, ezdxf\nprint(ezdxf.readfile(sys.argv[1]).dxfversion)\n", "C:\\VUES\\X.DXF"), "AC1015\n");
    // D13.DWG was saved twice under 19.0, so the plain save keeps the old file as well.
    EXPECT_TRUE(sys::fileExists("C:\\VUES\\D13.bak"));
    EXPECT_EQ(tag(out, "D13B"), "0");
    EXPECT_NE(tag(out, "NUL"), "0");  // a failure is told
}

// A point with x = 0 refused; factor 0 keeps the height, 2 doubles it; a
// missing named view leaves the view; ut_zoom_facteur halves it.
TEST(Vues, ZoomOnAPoint)
{
    // h is taken before the first zoom, so H1, H2 and H4 are ratios to the starting height. The
    // calls build on each other: each one starts from the view left by the one before, and moving
    // a line changes the values expected after it.
    const std::string out = console("(setq h (getvar \"VIEWSIZE\"))\n"
                                    "(tag \"Z0\" (tstvues \"ZOOM\" 0.0 5.0 0.0 \"\" 0))\n"
                                    "(tag \"Z1\" (tstvues \"ZOOM\" 100.0 200.0 0.0 \"\" 0))\n"
                                    "(tag \"C1\" (getvar \"VIEWCTR\"))\n(tag \"H1\" (/ (getvar \"VIEWSIZE\") h))\n"
                                    "(tag \"Z2\" (tstvues \"ZOOM\" 300.0 400.0 0.0 \"\" 2.0))\n"
                                    "(tag \"C2\" (getvar \"VIEWCTR\"))\n(tag \"H2\" (/ (getvar \"VIEWSIZE\") h))\n"
                                    "(tag \"Z3\" (tstvues \"ZOOM\" 5.0 5.0 0.0 \"ABSENTE\" 0))\n"
                                    "(tag \"C3\" (getvar \"VIEWCTR\"))\n"
                                    "(tag \"F\" (tstvues \"FACTEUR\" 4.0))\n(tag \"H4\" (/ (getvar \"VIEWSIZE\") h))\n"
                                    "(tag \"F0\" (tstvues \"FACTEUR\" 0.0))\n"
                                    "(tag \"ZB\" (tstvues \"ZOOM\" 2e9 1.0 0.0 \"\" 0))\n");
    EXPECT_EQ(tag(out, "Z0"), "0") << out;
    EXPECT_EQ(tag(out, "Z1"), "1");
    EXPECT_EQ(tag(out, "C1"), "(100.0 200.0 0.0)");
    EXPECT_EQ(tag(out, "H1"), "1.0");
    EXPECT_EQ(tag(out, "Z2"), "1");
    EXPECT_EQ(tag(out, "C2"), "(300.0 400.0 0.0)");
    // The factor applies to the current height, still equal to h after Z1, so 2 gives twice h.
    EXPECT_EQ(tag(out, "H2"), "2.0");
    EXPECT_EQ(tag(out, "Z3"), "0");
    // The centre is still that of Z2, not (5, 5): with an unknown view name the point is not used
    // either.
    EXPECT_EQ(tag(out, "C3"), "(300.0 400.0 0.0)");
    EXPECT_EQ(tag(out, "F"), "1");
    // The factor divides the height: 2.0 times h after Z2, untouched by Z3, divided by 4 gives
    // 0.5.
    EXPECT_EQ(tag(out, "H4"), "0.5");
    // A factor of 0 is refused here, whereas for ZOOM it means keeping the height.
    EXPECT_EQ(tag(out, "F0"), "0");
    // A coordinate as large as 2e9 is refused like x = 0.
    EXPECT_EQ(tag(out, "ZB"), "0");
}

// Image names: plan.TIF gives plan, plan.jpg planjpg, plan.tif plantif, a
// browser cache its last two parts; a second attachment of a file with
// the refusing flag gives null, without it the definition is reused. A
// text style that does not exist gives 22; an entity erased.
TEST(Vues, ImagesStylesAndErasure)
{
    ASSERT_TRUE(sys::createDirectories("C:\\IMG"));
    // Writes a valid PNG of 4 by 3 red pixels. Each row begins with a filter byte 0, and each
    // chunk carries its length, type, data and a CRC over type and data. The width of 4 matters:
    // it is the number the IMAGE calls answer.
    python("import sys, struct, zlib\n"
           "def bloc(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
           "w, h = 4, 3\n"
           "brut = b''.join(b'\\0' + b'\\xff\\x00\\x00' * w for _ in range(h))\n"
           "png = b'\\x89PNG\\r\\n\\x1a\\n' + bloc(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +"
           " bloc(b'IDAT', zlib.compress(brut)) + bloc(b'IEND', b'')\n"
           "open(sys.argv[1], 'wb').write(png)\n",
           "C:\\IMG\\plan.png");
    const std::string out = console("(tag \"N1\" (tstvues \"NOMIMAGE\" \"C:\\\\A\\\\plan.TIF\"))\n"
                                    "(tag \"N2\" (tstvues \"NOMIMAGE\" \"C:\\\\A\\\\plan.jpg\"))\n"
                                    "(tag \"N3\" (tstvues \"NOMIMAGE\" \"plan.tif\"))\n"
                                    "(tag \"N4\" (tstvues \"NOMIMAGE\" \"C:\\\\T\\\\Content.IE5\\\\X1Y2\\\\plan.png\"))\n"
                                    "(tag \"I1\" (tstvues \"IMAGE\" \"C:\\\\IMG\\\\plan.png\" 0))\n"
                                    "(tag \"I2\" (tstvues \"IMAGE\" \"C:\\\\IMG\\\\plan.png\" 1))\n"
                                    "(tag \"I3\" (tstvues \"IMAGE\" \"C:\\\\IMG\\\\plan.png\" 0))\n"
                                    "(tag \"I4\" (tstvues \"IMAGE\" \"C:\\\\IMG\\\\absente.png\" 0))\n"
                                    "(tag \"NB\" (sslength (ssget \"X\" '((0 . \"IMAGE\")))))\n"
                                    "(tag \"S1\" (tstvues \"STYLE\" \"INCONNU\"))\n"
                                    "(tag \"S2\" (tstvues \"STYLE\" \"STANDARD\"))\n"
                                    "(tag \"S3\" (tstvues \"STYLE\" \"\"))\n"
                                    "(setq e (entmakex '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))))\n"
                                    "(tag \"E1\" (tstvues \"ENTDEL\" e))\n(tag \"E2\" (tstvues \"ENTDEL\" e))\n");
    EXPECT_EQ(tag(out, "N1"), "\"plan\"") << out;
    EXPECT_EQ(tag(out, "N2"), "\"planjpg\"");
    EXPECT_EQ(tag(out, "N3"), "\"plantif\"");
    // The last folder and the file name are joined by an underscore and the dot is dropped: X1Y2
    // and plan.png give X1Y2_planpng.
    EXPECT_EQ(tag(out, "N4"), "\"X1Y2_planpng\"");
    // The plug-in answers the width from the image definition's size, so 4 shows that the file's
    // header was really read.
    EXPECT_EQ(tag(out, "I1"), "4");
    EXPECT_EQ(tag(out, "I2"), "nil");
    EXPECT_EQ(tag(out, "I3"), "4");
    EXPECT_EQ(tag(out, "I4"), "nil");
    // The message names the image by the same naming rule, absente.png becoming absentepng.
    EXPECT_NE(out.find("Immage :'absentepng' non trouvée ou non chargée"), std::string::npos);
    // I1 and I3 each add an IMAGE entity, the second on the reused definition; the refused I2 and
    // the missing file of I4 add none.
    EXPECT_EQ(tag(out, "NB"), "2");
    EXPECT_EQ(tag(out, "S1"), "22");
    EXPECT_EQ(tag(out, "S2"), "0");
    // An empty style name is accepted like an existing one and does not give 22.
    EXPECT_EQ(tag(out, "S3"), "0");
    // 5100 is RTNORM and -5001 RTERROR: the second call meets an entity already erased.
    EXPECT_EQ(tag(out, "E1"), "5100");
    EXPECT_EQ(tag(out, "E2"), "-5001");
}

}  // namespace
