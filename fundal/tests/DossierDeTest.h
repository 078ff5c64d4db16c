// A test's own folder C:\T\<test> and the installation folders of the
// settings (local C:\TAVIK_32\, reference C:\TAVIK_32\REF\).
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

class DossierDeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win = std::string("C:\\T\\") + testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sys::createDirectories(win));
        host = sys::hostPath(win);
        std::strcpy(pvg->DirLocal, "C:\\TAVIK_32\\");
        std::strcpy(pvg->DirRef, "C:\\TAVIK_32\\REF\\");
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\REF\\INI"));
    }

    // The Windows path of a name in the test's folder.
    std::string P(const std::string& name) const { return win + "\\" + name; }
    static void ecrit(const std::string& path, const std::string& bytes)
    {
        const size_t sep = path.rfind('\\');
        ASSERT_TRUE(sys::createDirectories(path.substr(0, sep)));
        ASSERT_TRUE(sys::replaceFile(path, bytes)) << path;
    }
    static std::string lit(const std::string& path)
    {
        std::string s;
        if (!sys::readFile(path, s)) return "(absent)";
        return s;
    }

    std::string win;   // C:\T\<test>
    std::string host;  // its host path
};
