// The console CAD host run on a script with the test plug-in loaded and the
// options given (-i, -o, --svg ...): in the test's process, what it printed
// (its message boxes too) read back in Windows-1252; or as a child
// (cadconsole), its output as it wrote it (UTF-8). The scripts' (tag "X"
// value) lines and what they printed.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"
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

}  // namespace wyntest
