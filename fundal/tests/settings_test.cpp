/*
 * Checks the reading and writing of settings, the number texts they use, and the search for the
 * installation folders. A string of letters picks the stores and their order: L the local file, R
 * the reference file, S the shared file, B the registry. A read takes the first store that has the
 * key, while a value is written to each store named. The fixture points the folders in pvg at test
 * paths and clears the stores of TEST, and the environment tests build on it.
 */
#include "fundal/settings/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/ini.h"
#include "platform/sys/registry.h"

namespace {

constexpr const char* kLocal = "C:\\TAVIK_32\\INI\\TEST.ini";
constexpr const char* kRef = "C:\\TAVIK_32\\REF\\INI\\TEST.def";
// The INI names share this file, so a section carries its name as a prefix: GEN of TEST is
// [TEST_GEN].
constexpr const char* kShared = "C:\\TAVIK_32\\REF\\INI\\DefLocal.DEF";

// A local folder and a distinct reference folder, each with its INI folder.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(pvg, nullptr);
        std::memcpy(savedLocal, pvg->DirLocal, sizeof savedLocal);
        std::memcpy(savedRef, pvg->DirRef, sizeof savedRef);
        std::strcpy(pvg->DirLocal, "C:\\TAVIK_32\\");
        std::strcpy(pvg->DirRef, "C:\\TAVIK_32\\REF\\");
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\INI"));
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\REF\\INI"));
        // The stores of "TEST" as no test has written them.
        for (const char* f : {kLocal, kRef, kShared}) sys::deleteFile(f);
        for (const sys::RegRoot r : {sys::RegRoot::CurrentUser, sys::RegRoot::LocalMachine}) {
            sys::RegKey k;
            if (sys::RegKey::open(r, "Software\\TAVIK_32\\INI", k) == sys::kErrorSuccess) k.deleteTree("TEST");
        }
    }
    void TearDown() override
    {
        std::memcpy(pvg->DirLocal, savedLocal, sizeof savedLocal);
        std::memcpy(pvg->DirRef, savedRef, sizeof savedRef);
        // One test switches on the length-prefixed mode; clearing it here keeps an early return
        // there from leaving it on for the next.
        Mode[2] = 0;
    }
    // A failed ASSERT returns from this helper, not from the test that called it.
    static void write(const char* path, const char* text) { ASSERT_TRUE(sys::replaceFile(path, text)); }
    static std::string read(const char* path)
    {
        std::string s;
        sys::readFile(path, s);
        return s;
    }

    char savedLocal[100];
    char savedRef[100];
};


TEST_F(Settings, ReadsThroughTheStoresInOrder)
{
    write(kLocal,
          "[GEN]\r\nA=local\r\nE=\r\nC=..R\\INI\\X.DEF\r\nD=...\\X\r\nF=..l\\f\r\nG=..N\\g\r\n"
          "H=..Q\\h\r\nI=A..L\\\r\n'note=1\r\nK;2=x\r\n[AUTRE]\r\nZ=1\r\n");
    write(kRef, "[GEN]\r\nA=ref\r\nB=refonly\r\nE=ref\r\nD=...\\X\r\nM=m\r\n'autre=2\r\n");
    write(kShared, "[TEST_GEN]\r\nS1=shared\r\n");
    const std::string L = "C:\\TAVIK_32\\", R = "C:\\TAVIK_32\\REF\\";
    // result is the length of the text, or -1 when no store has the key. C gives 16 for the
    // reference folder plus 9 for INI\X.DEF, so 25.
    const struct {
        const char *lettres, *section, *cle;
        int result;
        std::string text;
    } kCases[] = {
        {"LR", "GEN", "A", 5, "local"},
        {"RL", "GEN", "A", 3, "ref"},
        {"lr", "GEN", "A", 5, "local"},
        {nullptr, "GEN", "B", 7, "refonly"},
        {"LR", "GEN", "E", 0, ""},  // an empty value hides the later stores
        {"L", "GEN", "B", -1, ""},
        {"LR", "ABSENT", "A", -1, ""},
        {"PXL", "GEN", "A", 5, "local"},  // unknown letters are skipped
        {"P", "GEN", "A", -1, ""},
        {"S", "GEN", "S1", 6, "shared"},
        {"LR", "GEN", "C", static_cast<int>(R.size() + 9), R + "INI\\X.DEF"},
        {"L", "GEN", "D", static_cast<int>(L.size() + 1), L + "X"},
        {"R", "GEN", "D", static_cast<int>(R.size() + 1), R + "X"},
        {"L", "GEN", "F", static_cast<int>(L.size() + 1), L + "f"},
        {"L", "GEN", "G", static_cast<int>(R.size() + 1), R + "g"},
        {"L", "GEN", "H", 5, "..Q\\h"},
        {"L", "GEN", "I", 5, "A..L\\"},  // a code with nothing behind it stays
        {"L", "GEN", nullptr, 20, "A;E;C;D;F;G;H;I;K\xBB" "2;"},
        {"L", "GEN", "", 20, "A;E;C;D;F;G;H;I;K\xBB" "2;"},
        {"LR+", "GEN", nullptr, 24, "A;E;C;D;F;G;H;I;K\xBB" "2;B;M;"},
        {"L", nullptr, nullptr, 10, "GEN;AUTRE;"},
        {"S", nullptr, nullptr, 9, "TEST_GEN;"},
    };
    // A null or empty key lists the names, each followed by a semicolon. Names that begin with an
    // apostrophe are left out, and a semicolon inside a name becomes the byte BB so that it does
    // not read as a separator: eight names of 2 bytes plus 4 bytes make 20. The + merges the
    // stores without repeating a name, adding B; and M; for 24.
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.lettres ? c.lettres : "(null)") << ' '
                                        << (c.section ? c.section : "(null)") << ' '
                                        << (c.cle ? c.cle : "(null)"));
        // Filled beforehand so that a miss has to empty the buffer as well as return -1.
        char buf[300] = "garbage";
        EXPECT_EQ(gets_ini("TEST", c.section, c.lettres, c.cle, buf, sizeof buf), c.result);
        EXPECT_EQ(std::string(buf), c.text);
    }
}

TEST_F(Settings, ArgumentErrorsHaveTheirCodes)
{
    char buf[10];
    // Each argument has its own code: -2 for the name, -3 for empty letters, -5 for the buffer, -6
    // for the section or key of a write. Null letters are no error; they choose the default
    // stores.
    EXPECT_EQ(gets_ini(nullptr, "S", "L", "K", buf, 10), -2);
    EXPECT_EQ(gets_ini("", "S", "L", "K", buf, 10), -2);
    EXPECT_EQ(gets_ini("TEST", "S", "", "K", buf, 10), -3);
    EXPECT_EQ(gets_ini("TEST", "S", "L", "K", nullptr, 10), -5);
    EXPECT_EQ(sets_ini(nullptr, "S", "L", "K", "v"), -2);
    EXPECT_EQ(sets_ini("TEST", "S", "", "K", "v"), -3);
    EXPECT_EQ(sets_ini("TEST", "", "L", "K", "v"), -6);
    EXPECT_EQ(sets_ini("TEST", "S", "L", nullptr, "v"), -6);
    EXPECT_EQ(sets_ini("TEST", "S", "XP", "K", "v"), 0);  // no letter names a store
    EXPECT_EQ(getr_ini("TEST", "S", "L", "K", nullptr), -1);
    EXPECT_EQ(geti_ini("TEST", "S", "L", "K", nullptr), -1);
    EXPECT_EQ(setr_ini("TEST", "S", "L", "K", nullptr), -1);
    EXPECT_FALSE(sys::fileExists(kLocal));
}

TEST_F(Settings, ValuesAreCutToTheBuffer)
{
    write(kLocal, "[S]\r\nK=abcdefgh\r\n");
    char buf[8];
    EXPECT_EQ(gets_ini("TEST", "S", "L", "K", buf, 4), 3);
    EXPECT_STREQ(buf, "abc");
    // In the length-prefixed mode the size is the int in front of the text.
    struct {
        int size;
        char text[8];
    } prefixed{5, {}};
    Mode[2] = 1;
    // The int in front overrides the 8 passed here: its 5 leaves room for 4 characters and the
    // terminator.
    EXPECT_EQ(gets_ini("TEST", "S", "L", "K", prefixed.text, 8), 4);
    EXPECT_STREQ(prefixed.text, "abcd");
    int n = 0;
    EXPECT_EQ(geti_ini("TEST", "S", "L", "K", &n), 8);  // the numeric reads ignore the mode
    EXPECT_EQ(Mode[2], 1);
}

TEST_F(Settings, SquorzReadsWhatTavikReads)
{
    // The same key has a different value in each file, so the 1 read for SQUORZ shows that its own
    // file is passed over. The name matches in either case.
    write("C:\\TAVIK_32\\INI\\TAVIK.ini", "[GENERAL]\r\nX=1\r\n");
    write("C:\\TAVIK_32\\INI\\SQUORZ.ini", "[GENERAL]\r\nX=2\r\n");
    char a[20], b[20], c[20];
    EXPECT_EQ(gets_ini("TAVIK", "GENERAL", "L", "X", a, 20), 1);
    EXPECT_EQ(gets_ini("SQUORZ", "GENERAL", "L", "X", b, 20), 1);
    EXPECT_EQ(gets_ini("squorz", "GENERAL", "L", nullptr, c, 20), 2);
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "1");
    EXPECT_STREQ(c, "X;");
}

TEST_F(Settings, WritesEveryStoreOfTheLetters)
{
    EXPECT_EQ(sets_ini("TEST", "S", "L", "K", "v1"), 1);
    // A file store answers 1 on success and the registry 0, so a result of 0 has to be read
    // together with the letters.
    EXPECT_EQ(sets_ini("TEST", "S", "LB", "K", "v2"), 0);  // the registry's result
    char buf[20];
    EXPECT_EQ(gets_ini("TEST", "S", "L", "K", buf, 20), 2);
    EXPECT_STREQ(buf, "v2");
    EXPECT_EQ(gets_ini("TEST", "S", "B", "K", buf, 20), 2);
    EXPECT_STREQ(buf, "v2");
    sys::RegKey key;
    ASSERT_EQ(sys::RegKey::open(sys::RegRoot::CurrentUser, "Software\\TAVIK_32\\INI\\TEST\\S", key), 0);
    std::string text;
    EXPECT_EQ(key.getString("K", text), 0);
    EXPECT_EQ(text, "v2");
    // A null value removes the key from the files and leaves the registry.
    EXPECT_EQ(sets_ini("TEST", "S", "LB", "K", nullptr), 1);
    EXPECT_EQ(gets_ini("TEST", "S", "L", "K", buf, 20), -1);
    EXPECT_EQ(gets_ini("TEST", "S", "BL", "K", buf, 20), 2);
    // Without letters: the local then the reference file.
    EXPECT_EQ(sets_ini("TEST", "T", nullptr, "K", "x"), 1);
    EXPECT_EQ(gets_ini("TEST", "T", "R", "K", buf, 20), 1);
    EXPECT_NE(read(kLocal).find("[T]"), std::string::npos);
    // The shared store writes the prefixed section.
    EXPECT_EQ(sets_ini("TEST", "GEN", "S", "K", "s"), 1);
    EXPECT_NE(read(kShared).find("[TEST_GEN]"), std::string::npos);
}

TEST_F(Settings, RegistryStoreListsAndUsesTheMachineRootWithM)
{
    EXPECT_EQ(sets_ini("TEST", "S1", "BM", "K", "machine"), 0);
    EXPECT_EQ(sets_ini("TEST", "S1", "B", "A", "1"), 0);
    EXPECT_EQ(sets_ini("TEST", "S1", "B", "B", "2"), 0);
    EXPECT_EQ(sets_ini("TEST", "S2", "B", "C", "3"), 0);
    char buf[40];
    // Without M the registry store reads the current user's root, where K was not written. M works
    // on either side of B.
    EXPECT_EQ(gets_ini("TEST", "S1", "B", "K", buf, 40), -1);
    EXPECT_EQ(gets_ini("TEST", "S1", "MB", "K", buf, 40), 7);
    EXPECT_STREQ(buf, "machine");
    EXPECT_EQ(gets_ini("TEST", "S1", "B", nullptr, buf, 40), 4);
    EXPECT_STREQ(buf, "A;B;");
    EXPECT_EQ(gets_ini("TEST", nullptr, "B", nullptr, buf, 40), 6);
    EXPECT_STREQ(buf, "S1;S2;");
    // 3 bytes hold A; and the terminator. B; would not fit whole, so it is left out instead of
    // being cut.
    EXPECT_EQ(gets_ini("TEST", "S1", "B", nullptr, buf, 3), 2);  // stops when room is short
    EXPECT_STREQ(buf, "A;");
    EXPECT_EQ(gets_ini("TEST", "S1", "B", "absent", buf, 40), -1);
}

TEST_F(Settings, NumbersUseTheCRules)
{
    const double half = 0.5, three = 3.0;
    const int n = -42;
    EXPECT_EQ(setr_ini("TEST", "N", "L", "half", &half), 1);
    EXPECT_EQ(setr_ini("TEST", "N", "L", "three", &three), 1);
    EXPECT_EQ(seti_ini("TEST", "N", "L", "n", &n), 1);
    // The whole file is compared, so the order of writing counts too. A whole number keeps its
    // decimal point: 3.0 is stored as "3."
    EXPECT_EQ(read(kLocal), "[N]\r\nhalf=0.5\r\nthree=3.\r\nn=-42\r\n");
    double d = 9;
    EXPECT_EQ(getr_ini("TEST", "N", "L", "half", &d), 3);
    EXPECT_EQ(d, 0.5);  // whatever the process locale says
    int i = 9;
    EXPECT_EQ(geti_ini("TEST", "N", "L", "n", &i), 3);
    EXPECT_EQ(i, -42);
    // A missing number sets the variable to 0.0, so a caller's default has to be applied after the
    // call, not before.
    EXPECT_EQ(getr_ini("TEST", "N", "L", "absent", &d), -1);
    EXPECT_EQ(d, 0.0);
}

TEST(NumText, WritesAsTheCRunTimesGcvt)
{
    // 16 significant digits are kept and trailing zeros dropped, but the decimal point stays.
    // 1234567890123456 still fits as a plain number; the 18-digit value takes the exponent form,
    // rounded to 1.234567890123457 with three exponent digits. On the small side 0.0001 is plain
    // and 3.1415e-5 is not.
    const struct {
        double value;
        const char* text;
    } kCases[] = {
        {0.5, "0.5"},
        {3.0, "3."},
        {12.0, "12."},
        {-314150.0, "-314150."},
        {0.0, "0."},
        {0.0001, "0.0001"},
        {3.1415e-5, "3.1415e-005"},
        {1e20, "1.e+020"},
        {123456789012345678.0, "1.234567890123457e+017"},
        {1234567890123456.0, "1234567890123456."},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0, "0.6666666666666666"},
        {-1e-300, "-1.e-300"},
    };
    for (const auto& c : kCases) EXPECT_EQ(fundal::gcvt(c.value, 16), c.text) << c.text;
    // Reading skips leading blanks and stops at the first character that does not fit, so a comma
    // ends the number. Text without a number, and null, give 0.0.
    EXPECT_EQ(fundal::atofC(" 3.25xyz"), 3.25);
    EXPECT_EQ(fundal::atofC("3,5"), 3.0);
    EXPECT_EQ(fundal::atofC("abc"), 0.0);
    EXPECT_EQ(fundal::atofC(nullptr), 0.0);
}

TEST(Directory, TurnsAPathIntoItsFolder)
{
    // A last part with a dot is taken for a file and removed; without one the whole path is the
    // folder. A dot in an earlier part, as in C:\A.B\C, does not count. Flag 1 ends the result in
    // a backslash and flag 0 leaves it off.
    const struct {
        const char* path;
        int flag;
        const char* folder;
    } kCases[] = {
        {"C:\\A/B/file.txt", 1, "C:\\A\\B\\"},
        {"C:\\A/B/file.txt", 0, "C:\\A\\B"},
        {"C:/A", 1, "C:/A\\"},
        {"C:\\A\\B", 0, "C:\\A\\B"},
        {"C:\\A\\B\\", 0, "C:\\A\\B"},
        {"C:\\A\\B", 1, "C:\\A\\B\\"},
        {"C:\\A.B\\C", 1, "C:\\A.B\\C\\"},
        {"C:\\", 1, "C:\\"},
        {"AB", 1, "AB\\"},
    };
    for (const auto& c : kCases) {
        char buf[64];
        // directory works in place and may add a character, so it gets a copy in a larger buffer.
        std::strcpy(buf, c.path);
        EXPECT_EQ(directory(buf, c.flag), static_cast<int>(std::strlen(c.folder))) << c.path;
        EXPECT_STREQ(buf, c.folder) << c.path;
    }
    char empty[4] = "";
    EXPECT_EQ(directory(empty, 1), 0);
    EXPECT_EQ(directory(nullptr, 1), 0);
}

TEST_F(Settings, AllocIniTakesTheSettingElseTheDefault)
{
    write("C:\\TAVIK_32\\INI\\TAVIK.ini", "[ED]\r\nEDITEUR=notepad\r\n");
    char* text = nullptr;
    EXPECT_STREQ(DOS::Alloc_ini(&text, "ED", "L", "EDITEUR", "vi"), "notepad");
    EXPECT_STREQ(text, "notepad");
    EXPECT_STREQ(DOS::Alloc_ini(&text, "ED", "L", "ABSENT", "vi"), "vi");
    // An empty default counts as no value: the result and the pointer are both null.
    EXPECT_EQ(DOS::Alloc_ini(&text, "ED", "L", "ABSENT", ""), nullptr);
    EXPECT_EQ(text, nullptr);
    DOS::Free_ini(&text);
    DOS::Free_ini(nullptr);
}

// The installation folders, each case in a fresh state of the environment.
class GetEnv : public Settings {
protected:
    void SetUp() override
    {
        Settings::SetUp();
        // getenv gives null for an unset variable, which a string cannot hold, so the byte 1 marks
        // it and TearDown unsets the variable again.
        for (const char* v : {"TAVIK_32", "SystemRoot", "ProgramW6432", "ProgramFiles"})
            saved.emplace_back(v, std::getenv(v) ? std::getenv(v) : "\x01");
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved)
            value == "\x01" ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
        Settings::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(GetEnv, FindsTheFoldersInTheOrderOfPrecedence)
{
    ::setenv("TAVIK_32", "C:\\TAVIK_32\\DLL\\", 1);
    EXPECT_EQ(get_env(), 1);
    EXPECT_STREQ(pvg->DirLocal, "C:\\TAVIK_32\\");
    EXPECT_STREQ(pvg->DirRef, "C:\\TAVIK_32\\");

    // The reference folder from the local settings.
    write("C:\\TAVIK_32\\INI\\TAVIK.ini", "[GENERAL]\r\nDEFAUT=C:\\REF\r\n");
    EXPECT_EQ(get_env(), 1);
    EXPECT_STREQ(pvg->DirRef, "C:\\REF\\");

    // Without TAVIK_32, the installation on the system drive.
    ::unsetenv("TAVIK_32");
    std::strcpy(pvg->DirLocal, "X");
    EXPECT_EQ(get_env(), 1);
    EXPECT_STREQ(pvg->DirLocal, "C:\\TAVIK_32\\");

    // The registry wins over all; a folder without DLL is reported.
    ::setenv("TAVIK_32", "C:\\TAVIK_32\\", 1);
    // The path is cut at its DLL folder, giving C:\AUTRE\. get_env then returns 0 because no DLL
    // folder is found there, yet DirLocal is still set to it.
    ASSERT_EQ(sets_ini("TAVIK", "INSTALL", "B", "Folder", "C:\\AUTRE\\DLL\\BIN"), 0);
    EXPECT_EQ(get_env(), 0);
    // The line goes to the global text window, which it opens.
    const std::string said = tavik::test::editText(g_pSpadG->m_hEdit);
    tavik::test::closeTextWindow(*g_pSpadG);
    EXPECT_STREQ(pvg->DirLocal, "C:\\AUTRE\\");
    EXPECT_EQ(said, "\r\n *** Répertoire :'C:\\AUTRE\\' Invalide ; Définissez la VARIABLE "
                    "d'ENVIRONNEMENT TAVIK_32=...\\TAVIK_32\\ Correctement");
    ASSERT_EQ(sets_ini("TAVIK", "INSTALL", "B", "Folder", "C:\\A"), 0);  // too short to count
    EXPECT_EQ(get_env(), 1);
    EXPECT_STREQ(pvg->DirLocal, "C:\\TAVIK_32\\");
}

TEST_F(GetEnv, FallsBackToTheProgramFilesQuietly)
{
    ::unsetenv("TAVIK_32");
    ::setenv("SystemRoot", "D:\\WINDOWS", 1);  // no C:\TAVIK_32\DLL looked for
    ::unsetenv("ProgramW6432");
    ::setenv("ProgramFiles", "E:\\Programmes", 1);
    testing::internal::CaptureStderr();
    // The result is 0 as for an invalid folder, but here nothing may appear on standard error.
    EXPECT_EQ(get_env(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(pvg->DirLocal, "E:\\Programmes\\TAVIK_32\\");
    ::unsetenv("ProgramFiles");
    EXPECT_EQ(get_env(), 0);
    EXPECT_STREQ(pvg->DirLocal, "C:\\Program Files\\TAVIK_32\\");
    char local[260], ref[260];
    EXPECT_EQ(tavik_32(local, ref), static_cast<int>(std::strlen(pvg->DirLocal)));
    EXPECT_STREQ(local, pvg->DirLocal);
    EXPECT_STREQ(ref, pvg->DirRef);
    // Null buffers are accepted, and the call still returns the length of the local folder.
    EXPECT_EQ(tavik_32(nullptr, nullptr), static_cast<int>(std::strlen(pvg->DirLocal)));
}

}  // namespace
