// Runs a Python script (python3-ezdxf checks) on a drawing given by its
// Windows path (argv[1]); its standard output, the exit status checked.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/paths.h"
#include "testsupport/child.h"

inline std::string python(const std::string& script, const std::string& chemin)
{
    int rc = -1;
    const std::string sortie =
        tavik::test::runProgram({"/usr/bin/python3", "-c", script, sys::hostPath(chemin)}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}
