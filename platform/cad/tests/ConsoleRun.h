// cadconsole run in the test's process on a script, for the host's tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/cad/console/Console.h"
#include "testsupport/child.h"

namespace cadtest {

struct ConsoleRun {
    int status;
    std::string out;
};

// Runs cadconsole on a script (Windows-1252 text) with more arguments.
inline ConsoleRun console(const std::string& script, std::vector<std::string> args = {})
{
    const std::string path = tavik::test::rootPath() + "/test.scr";
    tavik::test::writeHostFile(path, script);
    args.insert(args.begin(), {"-s", path});
    std::istringstream in;
    std::ostringstream out, err;
    const int rc = cad::runConsole(args, in, out, err);
    return {rc, out.str() + err.str()};
}

}  // namespace cadtest
