// The console CAD host run in the test's process on a script, with the
// test plug-in loaded and the options given (-i, -o ...): what it printed
// (its message boxes too), read back in Windows-1252.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"

namespace wyntest {

inline std::string console(const std::string& script, const std::vector<std::string>& options = {})
{
    static int serie = 0;
    const std::string path = tavik::test::rootPath() + "/script" + std::to_string(++serie) + ".scr";
    tavik::test::writeHostFile(path, script);
    std::vector<std::string> args = {"-s", path, "-k", "-l", WYN_TESTPLUGIN};
    args.insert(args.end(), options.begin(), options.end());
    std::istringstream in;
    testing::internal::CaptureStderr();
    cad::runConsole(args, in, std::cerr, std::cerr);
    return sys::fromUtf8(testing::internal::GetCapturedStderr());
}

// The number of times a text occurs.
inline int occurrences(const std::string& texte, const std::string& motif)
{
    int n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

}  // namespace wyntest
