// The fixture of the address-book tests: a copy of the sample book and
// communes under G:\gestion\, the settings "VB" emptied, DISQUE set.
#pragma once

#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/registry.h"
#include "platform/sys/paths.h"
#include "tavikgen/adresses/ADR.h"
#include "testsupport/child.h"

namespace carnet {

// GetConnection must arrive at this path by itself, from the DISQUE setting and the office code.
constexpr const char* kCarnet = "G:\\gestion\\ULME\\adresses.mdb";
constexpr const char* kCommunes = "G:\\GESTION\\GENERAL\\COMMUNES.mdb";

inline std::string source(const char* relatif)
{
    // TAVIK_SOURCE_DIR is a host path, while the file functions here take Windows paths.
    return sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/" + relatif);
}

// The sqlite3 shell on a database (UTF-8 both ways), trailing line feed cut.
inline std::string shell(const std::string& sql, const char* base = kCarnet)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(base), sql}, &rc);
    EXPECT_EQ(rc, 0) << sql << "\n" << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

inline std::string dossier(char store)
{
    char local[261] = {}, reference[261] = {};
    tavik_32(local, reference);
    // "INI\\" is added directly, so tavik_32 must give folders that end in a backslash. A store
    // other than 'L' means the reference folder.
    return std::string(store == 'L' ? local : reference) + "INI\\";
}

class Carnet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both stores are emptied before DISQUE is set below; the other way round, the new setting
        // would be lost.
        sys::deleteFile(dossier('L') + "VB.ini");
        sys::deleteFile(dossier('R') + "VB.def");
        ::mkdir((tavik::test::rootPath() + "/drives/g").c_str(), 0755);
        ASSERT_TRUE(sys::createDirectories("G:\\gestion\\ULME"));
        ASSERT_TRUE(sys::createDirectories("G:\\GESTION\\GENERAL"));
        // The book is copied anew for each test, so records one test inserts or changes do not
        // reach the next.
        ASSERT_TRUE(sys::copyFile(source("samples/gestion/ULME/adresses.mdb"), kCarnet, false));
        ASSERT_TRUE(sys::copyFile(source("samples/gestion/GENERAL/COMMUNES.mdb"), kCommunes, false));
        ASSERT_GT(sets_ini("VB", "GESTION", "L", "DISQUE", "G:\\gestion\\"), 0);
        {
            // The search another test had the book remember.
            sys::RegKey k;
            // The key may not exist yet, in which case there is nothing to forget.
            if (sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\INI\\DATABASE\\DATAGRID", k) == 0)
                k.deleteValue("PARAM");
        }
        ADR::s_Ouvre = ouvre;
    }
    void TearDown() override
    {
        // The hooks are static and outlast the test, while an opener set by a test may refer to
        // its locals.
        ADR::s_Ouvre = ouvre;
        ADR::s_SetAdresseToAffaire = nullptr;
    }
    // Opens with the string alone and leaves the password argument unused.
    static void ouvre(db::Connection& c, const std::string& chaine, const std::string&) { c.open(chaine); }

    _ConnectionPtr connexion()
    {
        _ConnectionPtr c;
        // A failure here is recorded but does not stop the caller, which still receives the
        // pointer.
        EXPECT_EQ(ADR::GetConnection(c, nullptr), 1);
        return c;
    }
};

}  // namespace carnet
