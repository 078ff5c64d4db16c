// The console CAD host run on a script with the test plug-in loaded and the
// options given (-i, -o, --svg ...): in the test's process, what it printed
// (its message boxes too) read back in Windows-1252; or as a child
// (cadconsole), its output as it wrote it (UTF-8). The scripts' (tag "X"
// value) lines and what they printed.
#pragma once

#include <charconv>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/PolyTavik.h"

namespace wyntest {

// The script written under the test root, a new file each time.
inline std::string fichierScript(const std::string& script)
{
    static int serie = 0;
    const std::string path = tavik::test::rootPath() + "/script" + std::to_string(++serie) + ".scr";
    tavik::test::writeHostFile(path, script);
    return path;
}

// The plug-in registers its own polyline classes when it starts: those a
// test of this process registered for itself are removed first, or their
// names would be held ("Class mismatch").
inline void polysDuProcessusRetirees()
{
    tavik_poly::rxUninit();
    if (PolyQuorz::s_desc && cad::findClass("quorz_poly") == PolyQuorz::s_desc) cad::unregisterClass("quorz_poly");
    PolyQuorz::s_desc = nullptr;
}

inline std::string console(const std::string& script, const std::vector<std::string>& options = {})
{
    polysDuProcessusRetirees();
    const std::string path = fichierScript(script);
    std::vector<std::string> args = {"-s", path, "-k", "-l", WYN_TESTPLUGIN};
    args.insert(args.end(), options.begin(), options.end());
    std::istringstream in;
    testing::internal::CaptureStderr();
    cad::runConsole(args, in, std::cerr, std::cerr);
    return sys::fromUtf8(testing::internal::GetCapturedStderr());
}

#ifdef CADCONSOLE
// *rc the exit status; without rc, checked 0.
inline std::string consoleFils(const std::string& script, const std::vector<std::string>& options = {},
                               int* rc = nullptr)
{
    std::vector<std::string> argv = {CADCONSOLE, "-s", fichierScript(script), "-l", WYN_TESTPLUGIN};
    argv.insert(argv.end(), options.begin(), options.end());
    int r = -1;
    const std::string out = tavik::test::runProgram(argv, &r, 120000);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0) << out;
    return out;
}
#endif

// (tag "X" value) prints the value on a line of its own after "X ".
inline const std::string kTag = "(defun tag (n v) (princ (strcat \"\\n\" n \" \")) (prin1 v) (princ))\n";

// What (tag "X" value) printed for X; "?" when nothing.
inline std::string tag(const std::string& out, const std::string& x)
{
    const size_t p = out.find("\n" + x + " ");
    if (p == std::string::npos) return "?";
    const size_t debut = p + x.size() + 2;
    return out.substr(debut, out.find('\n', debut) - debut);
}

// The number of times a text occurs.
inline int occurrences(const std::string& texte, const std::string& motif)
{
    int n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// v with four decimals, for a LISP script.
inline std::string lisp_reel(double v)
{
    char t[40];
    const auto r = std::to_chars(t, t + sizeof t, v, std::chars_format::fixed, 4);
    return std::string(t, r.ptr);
}

// A 5 x 5 grid of POINTs 10 m apart on the plane z = z0 + x / 10 + y / 20
// (x, y from its lowest corner at (1000, 2000)), integrated into the
// vector layer c.
inline std::string grille_plan(double z0)
{
    std::string s = "(setq c (S_VCINIT \"PTS\" \"*\" \"*\"))\n";
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double x = 10 * i, y = 10 * j;
            s += "(entmake (list '(0 . \"POINT\") (list 10 " + lisp_reel(1000 + x) + " " + lisp_reel(2000 + y) + " " +
                 lisp_reel(z0 + x / 10 + y / 20) + ")))\n";
        }
    return s + "(S_AVCOPY c (ssget \"X\"))\n";
}

// The chantier line naming the four tables chantier_socle makes.
inline const std::string kTablesChantier = "$VARCHT;TABLES_DEF;STYLES.WAU;TABLE.LGN;TABLE.SYM;CARTOUCHE.DWG\r\n";

// What a chantier file of C:\CH needs to open: the folder with the four
// table files (empty) and the installation's services and projections.
inline void chantier_socle()
{
    ASSERT_TRUE(sys::createDirectories("C:\\CH"));
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
    ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/INI/services.ini"),
                              "C:\\TAVIK_32\\INI\\services.ini", false));
    ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"),
                              "C:\\TAVIK_32\\INI\\Projections.DEF", false));
    for (const char* t : {"STYLES.WAU", "TABLE.LGN", "TABLE.SYM", "CARTOUCHE.DWG"})
        ASSERT_TRUE(sys::replaceFile(std::string("C:\\CH\\") + t, ""));
}

}  // namespace wyntest
