// What the office window's tests share: the sample files' paths and the
// sqlite3 shell on the copy of the office database.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace bureau {

constexpr const char* kBase = "C:\\GES\\datas.mdb";

inline std::string source(const char* relatif)
{
    return sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/" + relatif);
}

// The sqlite3 shell on a database (texts in UTF-8 both ways), its output
// without the final line feeds.
inline std::string shell(const std::string& sql, const char* base = kBase)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(base), sql}, &rc);
    EXPECT_EQ(rc, 0) << sql << "\n" << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace bureau
