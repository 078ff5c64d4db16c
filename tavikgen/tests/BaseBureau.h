// What the office window's tests share: the sample files' paths, the
// sqlite3 shell on the copy of the office database, the window made and
// let go, and the affairs the window lists beside those the shell selects.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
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

// The process's office window, made and shown.
inline CDialGesUlme* fenetre()
{
    CDialGesUlme* d = CGesUlme::CDialGesUlme(0, 3);
    EXPECT_NE(d, nullptr);
    return d;
}

// The office window deleted and the office databases closed, however many
// times they were opened.
inline void fermeBureau()
{
    CGesUlme::DeleteCDialGesUlme();
    while (g_CloseGesUlme() > 0) {
    }
}

// The lines of a text, sorted.
inline std::vector<std::string> lignes(const std::string& texte)
{
    std::vector<std::string> v;
    std::size_t p = 0;
    while (p < texte.size()) {
        const std::size_t q = texte.find('\n', p);
        v.push_back(texte.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    std::sort(v.begin(), v.end());
    return v;
}

// The affairs the shell selects under a condition (UTF-8), in the list's join.
inline std::vector<std::string> affairesShell(const std::string& condition)
{
    return lignes(shell("SELECT GAFFAIRES.REF_ARC FROM GAFFAIRES LEFT JOIN GCommunes ON "
                        "substr(GAFFAIRES.TCOM_INSEE,1,5) = GCommunes.TCOM_INSEE COLLATE BINARY WHERE " +
                        condition + ";"));
}

// The first field of every row of the window's list, in UTF-8, sorted.
inline std::vector<std::string> affairesListe(CDialGesUlme& d)
{
    std::vector<std::string> v;
    for (int i = 0; i < d.m_ListAffaires.itemCount(); ++i) {
        CString t;
        d.m_ListAffaires.GetValue(i, 1, t);
        v.push_back(sys::toUtf8(t));
    }
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace bureau
