// The workbooks of workbooks.py for the tests of the workbook back end and
// of the wrappers over it: written under C:\XL of the test's root, and read
// back by openpyxl (xlrd for BIFF files).
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "testsupport/child.h"

namespace xltest {

inline const std::string kScript = std::string(TAVIK_SOURCE_DIR) + "/platform/db/tests/workbooks.py";

// The host folder of C:\XL.
inline std::string hostDir() { return tavik::test::rootPath() + "/drives/c/XL"; }

// The fixtures, made once per test process.
inline void makeFixtures()
{
    static bool made = false;
    if (made) return;
    sys::createDirectories("C:\\XL");
    int rc = 0;
    const std::string out = tavik::test::runProgram({"/usr/bin/python3", kScript, "make", hostDir()}, &rc);
    ASSERT_EQ(rc, 0) << out;
    made = true;
}

// What workbooks.py dump prints of C:\XL\<file>: its lines, each split at
// '|' (UTF-8 fields).
inline std::vector<std::vector<std::string>> dumpLines(std::string file)
{
    std::replace(file.begin(), file.end(), '\\', '/');
    int rc = 0;
    const std::string out = tavik::test::runProgram({"/usr/bin/python3", kScript, "dump", hostDir() + "/" + file}, &rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t i = 0;
        while (i <= line.size()) {
            const size_t bar = std::min(line.find('|', i), line.size());
            f.push_back(line.substr(i, bar - i));
            i = bar + 1;
        }
        lines.push_back(std::move(f));
    }
    return lines;
}

}  // namespace xltest
