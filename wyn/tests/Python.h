// Python for the tests: a script given as text (python3-ezdxf checks and
// drawings) run on a drawing given by its Windows path (argv[1]) and the
// arguments after it; or a script of wyn/tests/data run on the arguments
// given. Their standard output, the exit status checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/paths.h"
#include "testsupport/child.h"

inline std::string python(const std::string& script, const std::string& chemin,
                          const std::vector<std::string>& args = {})
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script, sys::hostPath(chemin)};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(argv, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

// Five minutes: shapely's random figures take long on a loaded machine.
inline std::string lanceOracle(const std::string& nom, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/" + nom};
    argv.insert(argv.end(), args.begin(), args.end());
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(argv, &rc, 300000);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}
