// What the office window's tests share: the sample files' paths and the
// sqlite3 shell on the copy of the office database.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/GesUlme.h"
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

// A fresh copy of the sample office database, named by the general
// variables, opened once (its upgrade run) and closed again.
inline void prepareBase()
{
    while (g_CloseGesUlme() > 0) {
    }
    ASSERT_TRUE(sys::createDirectories("C:\\GES"));
    ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
    ASSERT_TRUE(sys::copyFile(source("samples/TAVIK_32/GESULME/datas.mdb"), kBase, false));
    ASSERT_NE(pvg, nullptr);
    pvg->EnLigne = 1;
    std::strcpy(pvg->BaseGestion, kBase);
    ASSERT_EQ(g_InitGesUlme(), 1);
    g_CloseGesUlme();
}

}  // namespace bureau
