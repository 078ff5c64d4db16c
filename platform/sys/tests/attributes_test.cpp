// The platform's file attributes, times, listings with times and the
// replacement that keeps a backup; os.stat (Python) reads the times back.
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/attributes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

// No test makes its folders first, so the helper is relied on to create them.
void ecrit(const std::string& p, const std::string& b) { tavik::test::writeHostFile(sys::hostPath(p), b); }

// The status of readFile is dropped, so a failed read can only show as a content that differs from
// the expected one.
std::string lit(const std::string& p)
{
    std::string b;
    sys::readFile(p, b);
    return b;
}

}  // namespace

TEST(Attributes, ReadOnlyHiddenSystemAndTheArchiveBit)
{
    ecrit("C:\\A\\f.txt", "x");
    EXPECT_EQ(sys::getFileAttributes("C:\\A\\f.txt"), sys::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(sys::getFileAttributes("C:\\A"), sys::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(sys::getFileAttributes("C:\\A\\absent"), sys::INVALID_FILE_ATTRIBUTES);
    // Setting replaces the whole set: the archive bit the new file had is gone in the next check
    // because it is not passed here.
    ASSERT_TRUE(sys::setFileAttributes("C:\\A\\f.txt", sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(sys::getFileAttributes("C:\\A\\f.txt"), sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_HIDDEN);
    sys::FileInfo i;
    ASSERT_TRUE(sys::fileInfo("C:\\A\\f.txt", i));
    // The other way of asking must agree with the attribute just set.
    EXPECT_TRUE(i.readOnly);
    ASSERT_TRUE(sys::setFileAttributes("C:\\A\\f.txt", sys::FILE_ATTRIBUTE_NORMAL));
    // NORMAL stands for no attribute at all, so this also proves that read-only and hidden were
    // cleared.
    EXPECT_EQ(sys::getFileAttributes("C:\\A\\f.txt"), sys::FILE_ATTRIBUTE_NORMAL);
    // A write sets the archive bit again (here a later last-write time).
    const std::int64_t plusTard = 2000000000LL * 1000000000LL;
    // The time is in nanoseconds since 1970: 2 x 10^18, a date in 2033, still within 64 signed
    // bits (about 9.2 x 10^18).
    ASSERT_TRUE(sys::setFileTimes("C:\\A\\f.txt", nullptr, &plusTard));
    EXPECT_EQ(sys::getFileAttributes("C:\\A\\f.txt"), sys::FILE_ATTRIBUTE_ARCHIVE);
}

TEST(Attributes, TimesToTheNanosecondAndListings)
{
    ecrit("C:\\T\\a.txt", "abc");
    ecrit("C:\\T\\B.TXT", "de");
    ecrit("C:\\T\\sous\\c.doc", "");
    // The last digits are not zero, so that a loss of precision shows: cut to steps of 100 ns, the
    // first would end in 456700 instead of 456789.
    const std::int64_t acces = 1234567890123456789LL, ecriture = 1000000000987654321LL;
    ASSERT_TRUE(sys::setFileTimes("C:\\T\\a.txt", &acces, &ecriture));
    int rc = -1;
    // Python asks the host directly, so an error that setFileTimes and getFileTimes had in common
    // could not cancel itself out.
    EXPECT_EQ(tavik::test::runProgram({"/usr/bin/python3", "-c", "import os,sys\ns=os.stat(sys.argv[1])\nprint(s.st_atime_ns, s.st_mtime_ns)",
                                       sys::hostPath("C:\\T\\a.txt")},
                                      &rc),
              "1234567890123456789 1000000000987654321\n");
    sys::FileTimes t;
    ASSERT_TRUE(sys::getFileTimes("C:\\T\\a.txt", t));
    EXPECT_EQ(t.lastWrite, ecriture);
    EXPECT_EQ(t.lastAccess, acces);
    std::vector<sys::FindEntry> e;
    // Also checks that a trailing backslash on the folder is accepted and that the pattern finds
    // B.TXT despite its case.
    EXPECT_EQ(sys::listFolder("C:\\T\\", "*.txt", true, e), 0);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].name, "a.txt");
    EXPECT_EQ(e[0].size, 3u);
    EXPECT_EQ(e[0].lastWrite, ecriture);
    EXPECT_EQ(e[1].name, "B.TXT");
    // Emptied between calls, so the counts do not depend on whether listFolder replaces or
    // appends.
    e.clear();
    EXPECT_EQ(sys::listFolder("C:\\T", "*", false, e), 0);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_TRUE(e[2].isDirectory);
    EXPECT_EQ(e[2].name, "sous");
    e.clear();
    EXPECT_EQ(sys::listFolder("C:\\ABSENT", "*", false, e), ENOENT);
    // The listing's opening counts in the fault table.
    sys::fault::failCall(1, EIO);
    EXPECT_EQ(sys::listFolder("C:\\T", "*", false, e), EIO);
    // True means the planned fault was really used up by the listing, not merely left armed.
    EXPECT_TRUE(sys::fault::clear());
}

// The order tells upper-casing from lower-casing: '_' (0x5F) comes after 'Z' (0x5A) but would come
// before 'z' (0x7A). Likewise 0x9C sorts as 0x8C and 0xFF as 0x9F, both ahead of 0xC9.
TEST(Attributes, ListingsComeInCaseInsensitiveOrder)
{
    // Upper-cased by the Windows-1252 rules, equal names in byte order.
    const char* const kOrdre[] = {"A", "a", "a.b", "Ab", "ab", "b", "e", "f", "Z", "_",
                                  "\x9C" /* oe */, "\xFF" /* y diaeresis */, "\xC9", "\xE9"};
    // The files are created in reverse, so a listing that merely kept the order of creation would
    // fail. The loop's test decrements after comparing, which lets the unsigned index reach 0
    // without wrapping.
    const std::string dossier = sys::hostPath("C:\\Ordre");
    for (size_t i = std::size(kOrdre); i-- > 0;) tavik::test::writeHostFile(dossier + "/" + sys::toUtf8(kOrdre[i]), "");
    std::vector<sys::FindEntry> e;
    ASSERT_EQ(sys::listFolder("C:\\Ordre", "*", false, e), 0);
    std::vector<std::string> noms;
    for (const auto& f : e) noms.push_back(f.name);
    EXPECT_EQ(noms, std::vector<std::string>(std::begin(kOrdre), std::end(kOrdre)));
}

TEST(Attributes, ReplacementKeepsABackupAndATargetAtEveryStep)
{
    // Turn n makes the n-th counted call fail. The loop ends at the first turn whose fault never
    // fires, so each counted step of the replacement is tried without fixing their number here.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Fresh files: a backup of the last turn is a link to its target.
        tavik::test::runProgram({"/bin/rm", "-rf", sys::hostPath("C:\\R")}, nullptr);
        ecrit("C:\\R\\cible", "ancienne");
        ecrit("C:\\R\\cible.Bak", "plus ancienne");
        ecrit("C:\\R\\neuve", "nouvelle");
        sys::fault::failCall(n, EIO);
        const bool ok = sys::replaceWithBackup("C:\\R\\neuve", "C:\\R\\cible", "C:\\R\\cible.Bak");
        // Must come before the checks below, whose own file calls could otherwise run into a fault
        // still armed.
        const bool fired = sys::fault::clear();
        // Judged by ok and not by fired, as the replacement may succeed although one of its calls
        // failed.
        EXPECT_EQ(lit("C:\\R\\cible"), ok ? "nouvelle" : "ancienne");
        if (ok) {
            EXPECT_EQ(lit("C:\\R\\cible.Bak"), "ancienne");
            EXPECT_FALSE(sys::fileExists("C:\\R\\neuve"));
        } else {
            EXPECT_EQ(lit("C:\\R\\neuve"), "nouvelle");
            const std::string bak = lit("C:\\R\\cible.Bak");
            // Both are allowed, because the failure may come before or after the backup was
            // renewed.
            EXPECT_TRUE(bak == "ancienne" || bak == "plus ancienne") << bak;
        }
        // Target and backup after a success, the new file besides after a failure; one more would
        // be a leftover temporary file.
        EXPECT_EQ(tavik::test::listHostDir(sys::hostPath("C:\\R")).size(), ok ? 2u : 3u);
        if (!fired) break;
    }
    // No target yet: the replacement simply takes the name.
    ecrit("C:\\R\\seule", "s");
    // With nothing to keep, success must not leave a backup behind.
    EXPECT_TRUE(sys::replaceWithBackup("C:\\R\\seule", "C:\\R\\nouvelle", "C:\\R\\nouvelle.Bak"));
    EXPECT_EQ(lit("C:\\R\\nouvelle"), "s");
    EXPECT_FALSE(sys::fileExists("C:\\R\\nouvelle.Bak"));
}
