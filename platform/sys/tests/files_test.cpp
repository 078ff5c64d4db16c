/*
 * Tests the file layer against a real folder, addressing it by its Windows path through the layer
 * and by its host path to see what truly landed on disk. The recurring method is to make the n-th
 * counted system call fail, or the process die there, for rising n, and to demand the whole old or
 * the whole new contents with no temporary left behind. The rest covers links, wildcards,
 * properties, locks, attributes and things that are not regular files. Faults are armed just
 * before the operation and cleared before its results are judged.
 */
#include "platform/sys/attributes.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/fault.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"

namespace {

using tavik::test::listHostDir;
using tavik::test::readHostFile;
using tavik::test::writeHostFile;

// Gives a test its own folder under two names: the Windows path goes to the layer under test, the
// host path to the plain system calls that prepare and inspect it.
class Files : public ::testing::Test {
protected:
    std::string P(const char* name) const { return win + "\\" + name; }
    void SetUp() override
    {
        // One folder a test, so that the cases may also share a process.
        win = std::string("C:\\T\\") + testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sys::createDirectories(win));
        dir = sys::hostPath(win);
    }
    // A failed ASSERT leaves the test at once, possibly with a fault still armed; without this it
    // would strike the next test of the same process.
    void TearDown() override { sys::fault::clear(); }
    std::string win;  // C:\T\<test>
    std::string dir;  // its host path
};

TEST_F(Files, ReplaceIsAllOrNothingWhateverCallFails)
{
    for (bool persistent : {false, true}) {
        // Raises n until a run makes fewer than n counted calls. In that last run nothing fires
        // and the write has to succeed, so the number of calls need not be known here.
        for (int n = 1;; ++n) {
            writeHostFile(dir + "/A.ini", "K=ancien\n");
            ::chmod((dir + "/A.ini").c_str(), 0640);
            // A single failure lets later calls work; a persistent one also fails the counted
            // calls that follow, as on a disk that stays full.
            persistent ? sys::fault::failFrom(n, ENOSPC) : sys::fault::failCall(n, ENOSPC);
            const bool ok = sys::replaceFile(P("a.ini"), "K=nouveau\n");
            // Clearing disarms the fault and tells whether it struck, which must come before the
            // checks read the folder.
            const bool fired = sys::fault::clear();
            SCOPED_TRACE(testing::Message() << "call " << n << (persistent ? " onwards" : ""));
            EXPECT_EQ(readHostFile(dir + "/A.ini"), ok ? "K=nouveau\n" : "K=ancien\n");
            // The file was created as A.ini and replaced as a.ini; a single entry shows both that
            // no temporary stayed and that no second file with the other spelling was made.
            EXPECT_EQ(listHostDir(dir).size(), 1u) << "temporary left";
            // A failure that struck must be reported, and success is allowed only when none did.
            EXPECT_EQ(ok, !fired);
            if (ok) {
                struct stat st;
                ASSERT_EQ(::stat((dir + "/A.ini").c_str(), &st), 0);
                // The new contents arrive in another file, so the permission bits have to be
                // carried over to it.
                EXPECT_EQ(st.st_mode & 0777, 0640u);
            }
            if (!fired) break;
            // Stops a loop whose fault would keep firing for ever.
            ASSERT_LT(n, 50);
        }
    }
}

// Pieces smaller and larger than the writer's buffer, so that calls fail
// in its own writes, in the flush of what it gathered and in the commit.
std::vector<std::string> piecesEcrites()
{
    // Each piece has its own letter, so a lost or swapped piece changes the comparison. Together
    // they make 1100018 bytes.
    std::vector<std::string> pieces;
    for (std::size_t n : {10u, 300000u, 7u, 200000u, 600000u, 1u})
        pieces.push_back(std::string(n, static_cast<char>('a' + pieces.size())));
    return pieces;
}

TEST_F(Files, AStreamedWriteIsAllOrNothingWhateverCallFails)
{
    const std::vector<std::string> pieces = piecesEcrites();
    std::string tout;
    for (const std::string& p : pieces) tout += p;
    for (bool persistent : {false, true}) {
        for (int n = 1;; ++n) {
            writeHostFile(dir + "/R.htm", "ancien");
            ::chmod((dir + "/R.htm").c_str(), 0640);
            persistent ? sys::fault::failFrom(n, ENOSPC) : sys::fault::failCall(n, ENOSPC);
            bool ok;
            {
                sys::AtomicWriter w;
                ok = w.open(P("r.htm"));
                for (const std::string& p : pieces) ok = ok && w.write(p);
                ok = ok && w.commit();
                // Holds after failures as well: once a write fails neither a further write nor the
                // commit is called, so the writer must have closed itself.
                EXPECT_FALSE(w.isOpen());
            }
            // Read after the inner block, so the writer's destructor still runs under the fault.
            const bool fired = sys::fault::clear();
            SCOPED_TRACE(testing::Message() << "call " << n << (persistent ? " onwards" : ""));
            EXPECT_EQ(readHostFile(dir + "/R.htm"), ok ? tout : "ancien");
            EXPECT_EQ(listHostDir(dir).size(), 1u) << "temporary left";
            EXPECT_EQ(ok, !fired);
            if (ok) {
                struct stat st;
                ASSERT_EQ(::stat((dir + "/R.htm").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0640u);
            }
            if (!fired) break;
            ASSERT_LT(n, 60);
        }
    }
}

TEST_F(Files, AStreamedWriteNotCommittedLeavesTheOldFile)
{
    writeHostFile(dir + "/R.htm", "ancien");
    {
        sys::AtomicWriter w;
        ASSERT_TRUE(w.open(P("R.htm")));
        ASSERT_TRUE(w.write(std::string(400000, 'x')));
        // The temporary lies in the same folder because a rename can replace a file in one step
        // only within one file system.
        EXPECT_EQ(listHostDir(dir).size(), 2u) << "the temporary, beside the file";
        w.abandon();
        EXPECT_EQ(listHostDir(dir).size(), 1u);
        // After an abandon the writer behaves as one not open, with EBADF, yet the same object can
        // be opened again.
        EXPECT_FALSE(w.write("y"));
        EXPECT_EQ(errno, EBADF);
        EXPECT_FALSE(w.commit());
        ASSERT_TRUE(w.open(P("R.htm")));
        ASSERT_TRUE(w.write("z"));
    }  // dropped uncommitted
    EXPECT_EQ(readHostFile(dir + "/R.htm"), "ancien");
    EXPECT_EQ(listHostDir(dir).size(), 1u);
    sys::AtomicWriter w;
    EXPECT_FALSE(w.open("Q:\\absent\\r.htm"));
    EXPECT_FALSE(w.open(P("absent\\r.htm")));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(w.open(P("neuf.htm")));
    // A commit without a single write is valid and makes an empty file.
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(readHostFile(dir + "/neuf.htm"), "");
}

// Takes the path and the number of the call to die at. The kill is armed after the open, so that
// it falls in the writes or the commit; the exit codes 1, 2 and 3 tell which step failed without a
// kill.
TAVIK_CHILD(streamedWriteKilled)
{
    sys::AtomicWriter w;
    if (!w.open(args.at(0))) return 1;
    sys::fault::killAt(std::stoi(args.at(1)));
    for (const std::string& p : piecesEcrites())
        if (!w.write(p)) return 2;
    return w.commit() ? 0 : 3;
}

TEST_F(Files, AStreamedWriterKilledLeavesTheOldFileAndATemporaryTheNextWriterRemoves)
{
    std::string tout;
    for (const std::string& p : piecesEcrites()) tout += p;
    // The kill point moves on until the child outlives its whole write and exits with 0; only then
    // must the new contents be there.
    for (int n = 1;; ++n) {
        writeHostFile(dir + "/R.htm", "ancien");
        int rc = -1;
        const std::string out = tavik::test::runChild("streamedWriteKilled", {P("R.htm"), std::to_string(n)}, &rc);
        SCOPED_TRACE(testing::Message() << "call " << n << ": " << out);
        if (rc == 0) {
            EXPECT_EQ(readHostFile(dir + "/R.htm"), tout);
            break;
        }
        // A child ended by a signal is reported as 128 plus the signal's number, here 137; another
        // code means it failed in some other way.
        ASSERT_EQ(rc, 128 + SIGKILL);
        EXPECT_EQ(readHostFile(dir + "/R.htm"), "ancien");
        // A killed process cannot tidy up, so its temporary stays until the next write to the same
        // name, which must remove it.
        ASSERT_TRUE(sys::replaceFile(P("R.htm"), "suivant"));
        EXPECT_EQ(listHostDir(dir), std::vector<std::string>{"R.htm"}) << "temporary of the dead writer left";
        ASSERT_LT(n, 20);
    }
}

// A long file: pieces through write and made in place, one of them
// across the point where the writer leaves the page cache, and a tail
// that ends off the 4 KB blocks.
std::string ecritLongue(sys::AtomicWriter& w, bool& ok)
{
    std::string tout;
    // The expected text grows even when the write is refused, so it equals the file's contents
    // only if ok is still true at the end.
    auto ecrit = [&](std::string p) {
        ok = ok && w.write(p);
        tout += p;
    };
    // Fills the writer's own buffer: room gives space for k bytes, keep says where the filled part
    // ends. The pattern repeats after 7 characters while a full chunk has 5000, two more than a
    // multiple of 7, so successive chunks begin with different letters and a misplaced one is
    // seen.
    auto enPlace = [&](std::size_t n, char c) {
        for (std::size_t i = 0; i < n && ok; i += 5000) {
            const std::size_t k = std::min<std::size_t>(5000, n - i);
            char* p = w.room(k);
            for (std::size_t j = 0; j < k; ++j) p[j] = static_cast<char>(c + (i + j) % 7);
            // Copied before keep, while the bytes are still in the space that room gave out.
            tout.append(p, k);
            w.keep(p + k);
        }
        // Keep gives no result here, so a failure while it passes bytes on is noticed by the
        // writer no longer being open.
        ok = ok && w.isOpen();
    };
    // The sizes add up to 8323474 bytes. The third piece runs from 3000010 to 5500010 and so
    // crosses 4 MB at 4194304; the end lies 402 bytes past a multiple of 4096.
    ecrit(std::string(10, 'a'));
    enPlace(3000000, 'b');
    ecrit(std::string(2500000, 'c'));  // across the 4 MB
    enPlace(1500000, 'd');
    ecrit(std::string(7, 'e'));
    ecrit(std::string(1200000, 'f'));
    enPlace(123457, 'g');
    return tout;
}

// The long file written to path and committed by a writer of its own;
// tout, what was written.
bool writeLong(const std::string& path, std::string& tout)
{
    sys::AtomicWriter w;
    bool ok = w.open(path);
    // If the open failed, ok enters as false and the helper makes no call on the writer.
    tout = ecritLongue(w, ok);
    ok = ok && w.commit();
    EXPECT_FALSE(w.isOpen());
    return ok;
}

// The counted calls of a whole long write to path (0 when it failed).
int callsOfALongWrite(const std::string& path)
{
    // A call number far beyond reach: the fault counts without firing. The count is read before
    // the clear that ends it.
    sys::fault::failCall(1 << 30, ENOSPC);
    std::string tout;
    const bool ok = writeLong(path, tout);
    const int calls = sys::fault::calls();
    sys::fault::clear();
    return ok ? calls : 0;
}

TEST_F(Files, ALongStreamedWriteKeepsEveryByteAndTheModeBits)
{
    writeHostFile(dir + "/R.htm", "ancien");
    ::chmod((dir + "/R.htm").c_str(), 0640);
    sys::AtomicWriter w;
    bool ok = w.open(P("R.htm"));
    const std::string tout = ecritLongue(w, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(w.commit());
    EXPECT_FALSE(w.isOpen());
    // Compared as a truth value, so that a mismatch does not print eight million characters.
    EXPECT_TRUE(readHostFile(dir + "/R.htm") == tout) << "the file differs from what was written";
    EXPECT_EQ(listHostDir(dir).size(), 1u) << "temporary left";
    struct stat st;
    ASSERT_EQ(::stat((dir + "/R.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The object writes the next file as well, long or short.
    ASSERT_TRUE(w.open(P("R.htm")));
    ASSERT_TRUE(w.write("court"));
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(readHostFile(dir + "/R.htm"), "court");
}

TEST_F(Files, ALongStreamedWriteIsAllOrNothingWhateverLateCallFails)
{
    // The calls of a whole run counted, then each of the last ones failed:
    // the writes past the cache, the tail's, the flush, the rename.
    const int calls = callsOfALongWrite(P("R.htm"));
    ASSERT_GT(calls, 0);
    for (bool persistent : {false, true}) {
        // Covers the last 13 calls, or fewer if the run is shorter: with 40 calls, 28 to 40. Going
        // through them from the first would repeat a write of 8 MB many times over.
        for (int n = std::max(1, calls - 12); n <= calls; ++n) {
            writeHostFile(dir + "/R.htm", "ancien");
            persistent ? sys::fault::failFrom(n, ENOSPC) : sys::fault::failCall(n, ENOSPC);
            std::string tout;
            const bool ok = writeLong(P("R.htm"), tout);
            const bool fired = sys::fault::clear();
            SCOPED_TRACE(testing::Message() << "call " << n << " of " << calls << (persistent ? " onwards" : ""));
            EXPECT_TRUE(readHostFile(dir + "/R.htm") == (ok ? tout : "ancien"));
            EXPECT_EQ(listHostDir(dir).size(), 1u) << "temporary left";
            // Judged by whether the fault fired, not by n, since a run that replaces a file need
            // not make exactly as many calls as the counted one.
            EXPECT_EQ(ok, !fired);
        }
    }
}

TEST_F(Files, ALongStreamedWriteAbandonedOrDroppedLeavesTheOldFile)
{
    // The two ways of giving up, by request and by the destructor, must have the same effect on
    // the folder.
    for (bool abandon : {true, false}) {
        writeHostFile(dir + "/R.htm", "ancien");
        {
            sys::AtomicWriter w;
            bool ok = w.open(P("R.htm"));
            ecritLongue(w, ok);
            // Proves the long write itself went through, so the old contents are kept for want of
            // a commit and not because of an error.
            ASSERT_TRUE(ok);
            if (abandon) {
                w.abandon();
                EXPECT_FALSE(w.write("x"));
                EXPECT_EQ(errno, EBADF);
            }
        }
        EXPECT_EQ(readHostFile(dir + "/R.htm"), "ancien");
        EXPECT_EQ(listHostDir(dir).size(), 1u) << "temporary left";
    }
}

TEST_F(Files, ALongStreamedWriteFallsBackToTheCacheWhereWritesPastItAreRefused)
{
    // A file system may take the flag and refuse the writes (EINVAL): each
    // late call failed so; where it was a write past the cache, the file
    // is still written whole.
    const int calls = callsOfALongWrite(P("R.htm"));
    ASSERT_GT(calls, 0);
    int repris = 0;
    for (int n = std::max(1, calls - 12); n <= calls; ++n) {
        writeHostFile(dir + "/R.htm", "ancien");
        // Fails a single call, so a second attempt at the same bytes can succeed.
        sys::fault::failCall(n, EINVAL);
        std::string tout;
        const bool ok = writeLong(P("R.htm"), tout);
        const bool fired = sys::fault::clear();
        SCOPED_TRACE(testing::Message() << "call " << n << " of " << calls);
        // Either result is accepted for a given n, because some of these calls have no other way
        // to be made; a mixture of old and new is not.
        EXPECT_TRUE(readHostFile(dir + "/R.htm") == (ok ? tout : "ancien"));
        EXPECT_EQ(listHostDir(dir).size(), 1u) << "temporary left";
        // Success although a call failed shows that the writer recovered by another route.
        if (ok && fired) ++repris;
    }
    // Asks the file system itself whether it accepts O_DIRECT. Where it does not, the count below
    // proves nothing, and the test is skipped after its other checks have run. The probe comes
    // after the loop because an extra file would upset the count of entries there.
    const int probe = ::open((dir + "/probe").c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0600);
    if (probe < 0) GTEST_SKIP() << "no writes past the page cache on this file system";
    ::close(probe);
    ::unlink((dir + "/probe").c_str());
    EXPECT_GE(repris, 1) << "no refused write was made again through the cache";
}

// The long counterpart of the killed writer, with the same arguments. Failed writes are not told
// apart from a failed commit: both exit with 3.
TAVIK_CHILD(longWriteKilled)
{
    sys::AtomicWriter w;
    if (!w.open(args.at(0))) return 1;
    sys::fault::killAt(std::stoi(args.at(1)));
    bool ok = true;
    ecritLongue(w, ok);
    return ok && w.commit() ? 0 : 3;
}

TEST_F(Files, ALongStreamedWriterKilledPastTheCacheLeavesTheOldFile)
{
    const int calls = callsOfALongWrite(P("R.htm"));
    ASSERT_GT(calls, 0);
    // The first write past the cache is among the last ten calls, a few
    // before the flush.
    for (int n : {calls - 6, calls - 3}) {
        writeHostFile(dir + "/R.htm", "ancien");
        int rc = -1;
        const std::string out = tavik::test::runChild("longWriteKilled", {P("R.htm"), std::to_string(n)}, &rc);
        SCOPED_TRACE(testing::Message() << "call " << n << " of " << calls << ": " << out);
        ASSERT_EQ(rc, 128 + SIGKILL);
        EXPECT_EQ(readHostFile(dir + "/R.htm"), "ancien");
        ASSERT_TRUE(sys::replaceFile(P("R.htm"), "suivant"));
        EXPECT_EQ(listHostDir(dir), std::vector<std::string>{"R.htm"}) << "temporary of the dead writer left";
    }
}

TEST_F(Files, ReplaceCarriesExtendedAttributes)
{
    writeHostFile(dir + "/doc.txt", "v1");
    const std::string host = dir + "/doc.txt";
    // The attribute is set first on the host, as some file systems refuse user attributes and the
    // test has nothing to show there.
    if (::setxattr(host.c_str(), "user.titre", "Plan", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_TRUE(sys::replaceFile(P("doc.txt"), "v2"));
    // Zeroed, because the attribute is stored as 4 bytes without a terminator.
    char value[16] = {};
    EXPECT_EQ(::getxattr(host.c_str(), "user.titre", value, sizeof value), 4);
    EXPECT_STREQ(value, "Plan");
}

TEST_F(Files, PropertiesAreUserAttributesInUtf8CarriedByCopies)
{
    writeHostFile(dir + "/doc.txt", "v1");
    ASSERT_TRUE(sys::setFileProperties(P("doc.txt"), {{"title", "Révision"}, {"author", "POSTE"}}));
    char raw[32] = {};
    // Eight characters, of which the accented one takes two bytes in UTF-8, make 9.
    EXPECT_EQ(::getxattr((dir + "/doc.txt").c_str(), "user.title", raw, sizeof raw), 9);
    EXPECT_STREQ(raw, "R\xC3\xA9vision") << "UTF-8 on disk";
    ASSERT_TRUE(sys::replaceFile(P("doc.txt"), "v2"));
    ASSERT_TRUE(sys::copyFile(P("doc.txt"), P("copie.txt"), true));
    for (const char* name : {"doc.txt", "copie.txt"}) {
        std::vector<std::optional<std::string>> v;
        // Answers follow the order of the names asked for, not the order they were set in. A
        // property that is missing gives an empty optional and not a failure.
        ASSERT_TRUE(sys::getFileProperties(P(name), {"title", "subject", "author"}, v)) << name;
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0], "Révision") << name;
        EXPECT_EQ(v[1], std::nullopt) << name;
        EXPECT_EQ(v[2], "POSTE") << name;
    }
    std::vector<std::optional<std::string>> v;
    EXPECT_FALSE(sys::getFileProperties(P("absent"), {"title"}, v));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(sys::setFileProperties("Q:\\x", {{"title", "t"}}));
}

TEST_F(Files, PropertiesAreSetAllOrNothingWhateverCallFails)
{
    writeHostFile(dir + "/doc.txt", "v1");
    const std::vector<std::string> names{"title", "subject", "author"};
    for (int n = 1;; ++n) {
        // Brings the file back to one property before the next fault, so that the two others must
        // be created and the title overwritten.
        const std::string host = dir + "/doc.txt";
        ::removexattr(host.c_str(), "user.subject");
        ::removexattr(host.c_str(), "user.author");
        ASSERT_TRUE(sys::setFileProperties(P("doc.txt"), {{"title", "ancien"}}));
        sys::fault::failCall(n, EIO);
        const bool ok = sys::setFileProperties(P("doc.txt"),
                                               {{"title", "nouveau"}, {"subject", "s"}, {"author", "a"}});
        const bool fired = sys::fault::clear();
        std::vector<std::optional<std::string>> v;
        ASSERT_TRUE(sys::getFileProperties(P("doc.txt"), names, v));
        using O = std::optional<std::string>;
        // Undoing has to restore the old title and remove the two new properties altogether; empty
        // strings in their place would not compare equal.
        const std::vector<O> expected =
            ok ? std::vector<O>{"nouveau", "s", "a"} : std::vector<O>{"ancien", {}, {}};
        EXPECT_EQ(v, expected) << "call " << n;
        EXPECT_EQ(ok, !fired) << "call " << n;
        if (!fired) break;
        ASSERT_LT(n, 20);
    }
    // A file system that keeps no attributes: the file opens, they fail.
    sys::fault::failFrom(2, ENOTSUP);
    std::vector<std::optional<std::string>> v;
    // An unsupported attribute call is an error, unlike a property that is simply absent.
    EXPECT_FALSE(sys::getFileProperties(P("doc.txt"), names, v));
    EXPECT_EQ(errno, ENOTSUP);
    sys::fault::clear();
}

TEST_F(Files, CreatesReadsAndAppends)
{
    std::string bytes;
    EXPECT_FALSE(sys::readFile(P("absent"), bytes));
    EXPECT_EQ(errno, ENOENT);
    // The length is given so that the zero byte inside counts as data.
    ASSERT_TRUE(sys::replaceFile(P("Neuf.txt"), std::string("a\0b", 3)));
    ASSERT_TRUE(sys::appendFile(P("NEUF.TXT"), "c"));
    ASSERT_TRUE(sys::readFile(P("neuf.txt"), bytes));
    EXPECT_EQ(bytes, std::string("a\0bc", 4));
    // The spelling given at creation stays, though the file was later appended to under another
    // one.
    EXPECT_EQ(listHostDir(dir), std::vector<std::string>{"Neuf.txt"});
    EXPECT_FALSE(sys::replaceFile("Q:\\x", "y"));  // an unmapped drive
}

TEST_F(Files, CopyKeepsModeAndTimeAndHonoursFailIfExists)
{
    writeHostFile(dir + "/src.dat", "data");
    ::chmod((dir + "/src.dat").c_str(), 0600);
    // The first entry is the access time, the second the modification time, in seconds since 1970.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/src.dat").c_str(), old, 0), 0);
    ASSERT_TRUE(sys::copyFile(P("src.dat"), P("dst.dat"), true));
    sys::FileInfo info;
    ASSERT_TRUE(sys::fileInfo(P("dst.dat"), info));
    EXPECT_EQ(info.size, 4u);
    EXPECT_EQ(info.mode, 0600u);
    EXPECT_EQ(info.modified, 1000000000);
    // Differs from the existing copy only in case, so it names the same file and must be refused.
    EXPECT_FALSE(sys::copyFile(P("src.dat"), P("DST.dat"), true));
    EXPECT_EQ(errno, EEXIST);
    writeHostFile(dir + "/src.dat", "data2");
    EXPECT_TRUE(sys::copyFile(P("src.dat"), P("DST.dat"), false));
    EXPECT_EQ(readHostFile(dir + "/dst.dat"), "data2");
}

TEST_F(Files, MoveHonoursReplaceExisting)
{
    writeHostFile(dir + "/a", "A");
    writeHostFile(dir + "/b", "B");
    EXPECT_FALSE(sys::moveFile(P("a"), P("b"), false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(sys::moveFile(P("a"), P("b"), true));
    EXPECT_EQ(readHostFile(dir + "/b"), "A");
    EXPECT_FALSE(sys::fileExists(P("a")));
    EXPECT_TRUE(sys::moveFile(P("b"), P("c"), false));
    EXPECT_FALSE(sys::moveFile(P("absent"), P("d"), true));
}

TEST_F(Files, FoldersAreMadeAndRemoved)
{
    EXPECT_TRUE(sys::createDirectories(P("x\\Y\\z")));
    EXPECT_TRUE(sys::isDirectory(P("X\\y\\Z")));
    EXPECT_TRUE(sys::createDirectories(P("X\\y")));  // exists: fine
    // Making one folder fails if it exists, whereas making a whole path accepts the levels already
    // there.
    EXPECT_FALSE(sys::createDirectory(P("x")));
    EXPECT_FALSE(sys::removeDirectory(P("x")));     // not empty
    EXPECT_TRUE(sys::removeDirectory(P("x\\Y\\z")));
    EXPECT_FALSE(sys::createDirectories("Q:\\x"));
}

TEST(Wildcards, MatchTheWayThePlatformDoes)
{
    // "*.*" also takes names without a dot, and "*." takes just those. A "?" needs one character
    // to stand for, an empty pattern matches nothing, and letters compare without regard to case,
    // accented ones included.
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } kCases[] = {
        {"a.ini", "*.ini", true},     {"A.INI", "*.ini", true},   {"a.ini.bak", "*.ini", false},
        {"readme", "*.*", true},      {"readme", "*", true},      {"a.b.c", "*.c", true},
        {"abc", "a?c", true},         {"ac", "a?c", false},       {"Été.txt", "é*", true},
        {"x", "", false},             {"", "*", true},            {"PLAN01.DXF", "PLAN??.*", true},
        {"noext", "*.", true},        {"with.ext", "*.", false},  {"aXbXc", "*X*X*", true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(sys::matchesWildcard(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
}

TEST_F(Files, FindListsMatchesInNameOrder)
{
    // The contents are the file's own name, so A.ini has 5 bytes.
    for (const char* n : {"b.ini", "A.ini", "c.def", "D.INI"}) writeHostFile(dir + "/" + n, n);
    ::mkdir((dir + "/sub.ini").c_str(), 0755);
    const auto found = sys::findFiles(P("*.INI"));
    std::vector<std::string> names;
    for (const auto& e : found) names.push_back(e.name);
    // The order ignores case: by byte value D.INI would come before b.ini.
    EXPECT_EQ(names, (std::vector<std::string>{"A.ini", "b.ini", "D.INI", "sub.ini"}));
    EXPECT_TRUE(found.back().isDirectory);
    EXPECT_EQ(found.front().size, 5u);
    const auto one = sys::findFiles(P("c.DEF"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "c.def");
    EXPECT_TRUE(sys::findFiles(P("absent")).empty());
    // A folder that does not exist gives an empty list, the same as one without a match.
    EXPECT_TRUE(sys::findFiles("C:\\absent\\*").empty());
}

TEST_F(Files, FindTellsLinksFromWhatTheyPointAt)
{
    ::mkdir((dir + "/dossier").c_str(), 0755);
    writeHostFile(dir + "/f", "f");
    ASSERT_EQ(::symlink((dir + "/dossier").c_str(), (dir + "/l1").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/f").c_str(), (dir + "/l2").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/absent").c_str(), (dir + "/l3").c_str()), 0);
    // Rows stand in name order because the results are compared by index. The folder flag follows
    // a link to its target while the link flag describes the entry itself, so a caller walking
    // down must look at both.
    const struct {
        const char* name;
        bool isDirectory, isLink;
    } kCases[] = {{"dossier", true, false}, {"f", false, false}, {"l1", true, true},
                  {"l2", false, true},      {"l3", false, true}};  // a dangling link is listed
    const auto found = sys::findFiles(P("*"));
    ASSERT_EQ(found.size(), 5u);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].name, kCases[i].name);
        EXPECT_EQ(found[i].isDirectory, kCases[i].isDirectory) << found[i].name;
        EXPECT_EQ(found[i].isLink, kCases[i].isLink) << found[i].name;
    }
}

TEST_F(Files, SetFileTimeChangesTheLastWriteOnly)
{
    writeHostFile(dir + "/t", "t");
    struct stat avant;
    ASSERT_EQ(::stat((dir + "/t").c_str(), &avant), 0);
    ASSERT_TRUE(sys::setFileTime(P("T"), 1234567890));
    sys::FileInfo info;
    ASSERT_TRUE(sys::fileInfo(P("t"), info));
    EXPECT_EQ(info.modified, 1234567890);
    struct stat apres;
    ASSERT_EQ(::stat((dir + "/t").c_str(), &apres), 0);
    // Setting the write time goes through a call that also takes an access time; the old one must
    // be kept.
    EXPECT_EQ(apres.st_atim.tv_sec, avant.st_atim.tv_sec);
    EXPECT_FALSE(sys::setFileTime(P("absent"), 0));
    EXPECT_FALSE(sys::setFileTime("Q:\\x", 0));
}

TEST_F(Files, FileReadsWritesSeeksAndLocks)
{
    sys::File f;
    ASSERT_TRUE(f.open(P("rec.bin"), sys::File::Read | sys::File::Write | sys::File::Create));
    ASSERT_TRUE(f.write("0123456789", 10));
    EXPECT_EQ(f.seek(4, SEEK_SET), 4);
    char buf[4] = {};
    EXPECT_EQ(f.read(buf, 3), 3);
    EXPECT_STREQ(buf, "456");
    EXPECT_EQ(f.size(), 10);
    EXPECT_TRUE(f.truncate(5));
    EXPECT_EQ(f.size(), 5);
    EXPECT_TRUE(f.lock(true, false));
    sys::File g;
    ASSERT_TRUE(g.open(P("rec.bin"), sys::File::Read));
    // Two handles of one process conflict here, so locks belong to the handle; classic POSIX
    // record locks, held by the process, would let this pass.
    EXPECT_FALSE(g.lock(false, false));
    EXPECT_TRUE(f.unlock());
    EXPECT_TRUE(g.lock(false, false));
    sys::File h;
    EXPECT_FALSE(h.open(P("rec.bin"), sys::File::Write | sys::File::Create | sys::File::Exclusive));
    EXPECT_EQ(errno, EEXIST);
    // The refused open leaves h closed, and reading from it gives -1.
    EXPECT_EQ(h.read(buf, 1), -1);
    // A private file is its owner's alone, whatever the umask lets through.
    const mode_t avant = ::umask(0);
    ASSERT_TRUE(h.open(P("prive.txt"), sys::File::Write | sys::File::Create | sys::File::Exclusive | sys::File::Private));
    ASSERT_TRUE(g.open(P("public.txt"), sys::File::Write | sys::File::Create | sys::File::Exclusive));
    ::umask(avant);
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/prive.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir + "/public.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST_F(Files, StreamsOpenThroughTheMapping)
{
    std::FILE* f = sys::openFile(P("s.txt"), "wt");
    ASSERT_TRUE(f);
    std::fputs("ligne\n", f);
    std::fclose(f);
    EXPECT_EQ(readHostFile(dir + "/s.txt"), "ligne\n");
    EXPECT_EQ(sys::openFile("Q:\\s.txt", "r"), nullptr);
}

// Every reader and writer of files, on a named pipe, a folder and a
// character device given as a file; printed one line each.
TAVIK_CHILD(nonRegularFiles)
{
    // The file is taken by value, so it closes when the call returns and holds nothing open for
    // the next one.
    const auto fichier = [](sys::File f, const std::string& path, unsigned flags) { return f.open(path, flags); };
    const auto flux = [](const std::string& path, const char* mode) {
        std::FILE* s = sys::openFile(path, mode);
        if (s) std::fclose(s);
        return s != nullptr;
    };
    for (const std::string& path : args) {
        std::string bytes;
        // The calls run in the order of the table, as the initialiser is evaluated; the lines are
        // printed afterwards, path by path.
        const struct {
            const char* what;
            bool ok;
        } kCalls[] = {
            {"readFile", sys::readFile(path, bytes)},
            {"File::open r", fichier(sys::File(), path, sys::File::Read)},
            {"File::open rw", fichier(sys::File(), path, sys::File::Read | sys::File::Write)},
            {"File::open a", fichier(sys::File(), path, sys::File::Write | sys::File::Append)},
            {"openFile rb", flux(path, "rb")},
            {"openFile r+b", flux(path, "r+b")},
            {"openFile a", flux(path, "a")},
            {"appendFile", sys::appendFile(path, "x")},
            {"copyFile", sys::copyFile(path, path + ".copie", false)},
        };
        for (const auto& c : kCalls) std::printf("%s %s\n", c.what, c.ok ? "ouvert" : "refuse");
    }
    return 0;
}

TEST_F(Files, WhatIsNoRegularFileIsRefusedNeverWaitedOn)
{
    ASSERT_EQ(::mkfifo((dir + "/tube").c_str(), 0600), 0);
    ASSERT_TRUE(sys::createDirectory(P("dossier")));
    int rc = -1;
    // In a child, so that a reader that waits on the pipe cannot hang the test.
    const std::string out = tavik::test::runChild(
        "nonRegularFiles", {P("tube"), P("dossier"), "Z:\\dev\\zero"}, &rc, 20000);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("ouvert"), std::string::npos) << out;
    size_t lignes = 0;
    for (char c : out) lignes += c == '\n';
    // Three paths by nine calls. The count shows that the child got through them, since output cut
    // short would also lack the word looked for above.
    EXPECT_EQ(lignes, 27u) << out;
    // Properties of a pipe are read without waiting on it either.
    std::vector<std::optional<std::string>> v;
    // The result does not matter, only that the call returns.
    sys::getFileProperties(P("tube"), {"title"}, v);
    EXPECT_FALSE(sys::fileExists(P("tube.copie")));
}

namespace {
// The id of a process that has ended and been waited for.
pid_t processusFini()
{
    const pid_t pid = tavik::test::startProgram({"/bin/true"});
    // Waiting matters: an ended child not yet waited for still holds its process id and would look
    // alive.
    tavik::test::waitChild(pid, 10000);
    return pid;
}
}  // namespace

TEST_F(Files, AWriteReclaimsTheTemporariesOfDeadWritersOfThatFile)
{
    const std::string mort = std::to_string(processusFini());
    // A process certain to be running meanwhile, so a temporary carrying its id must be left
    // alone.
    const std::string vif = std::to_string(::getppid());  // the test's waiting parent
    // Two shapes count as temporaries: the file's name, a process id and a number, or the same
    // without the number.
    const std::vector<std::string> otees = {".~a.txt." + mort + ".3.tmp", ".~a.txt." + mort + ".tmp"};
    const std::vector<std::string> gardees = {
        ".~a.txt." + vif + ".1.tmp",      // its writer lives
        ".~a.txtx." + mort + ".1.tmp",    // another file's
        ".~a.txt.x" + mort + ".1.tmp",    // not a process id
        ".~a.txt." + mort + ".1.tmp.bak", // not a temporary
        "a.txt." + mort + ".1.tmp",
    };
    for (const auto& n : otees) writeHostFile(dir + "/" + n, "reste");
    for (const auto& n : gardees) writeHostFile(dir + "/" + n, "reste");
    ASSERT_TRUE(sys::replaceFile(P("a.txt"), "neuf"));
    std::vector<std::string> noms = listHostDir(dir);
    // Both sides are sorted, so the order in which the folder is listed plays no part.
    std::sort(noms.begin(), noms.end());
    std::vector<std::string> attendus = gardees;
    attendus.push_back("a.txt");
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(noms, attendus);

    // Writers that make their own temporaries reclaim through the layer.
    for (const auto& n : otees) writeHostFile(dir + "/" + n, "reste");
    // The other spelling must find the temporaries of a.txt too.
    sys::reclaimTemporaries(P("A.TXT"));
    noms = listHostDir(dir);
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, attendus);
}

TEST_F(Files, AFolderWalkNeverFollowsALink)
{
    ASSERT_TRUE(sys::createDirectories(P("ailleurs")));
    ASSERT_TRUE(sys::createDirectories(P("cible\\Sous")));
    ASSERT_EQ(::symlink((dir + "/ailleurs").c_str(), (dir + "/cible/lien").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/ailleurs/f.txt").c_str(), (dir + "/cible/f.txt").c_str()), 0);
    sys::Folder cible;
    ASSERT_TRUE(cible.open(P("cible")));
    // Makes a source for writeFile: each call hands over up to n bytes and drops them from its own
    // copy, and 0 marks the end. "deux" gives 4, then 0. A used source is empty, so a fresh one is
    // made for each write.
    const auto de = [](std::string texte) {
        return [texte](char* buf, std::size_t n) mutable -> long long {
            const std::size_t k = std::min(n, texte.size());
            texte.copy(buf, k);
            texte.erase(0, k);
            return static_cast<long long>(k);
        };
    };

    // Links are refused as levels, whether they point to a folder or to nothing, and so are paths
    // that climb, start at the root or name a drive. The error code tells the two kinds apart.
    const struct {
        const char* relatif;
        bool ok;
        int erreur;
    } kNiveaux[] = {
        {"", true, 0},
        {"sous", true, 0},               // the existing folder, without regard to case
        {"Sous\\neuf\\plus.", true, 0},  // made; trailing dots dropped
        {"lien", false, ENOTDIR},
        {"LIEN\\x", false, ENOTDIR},
        {"Sous/../../x", false, EINVAL},
        {"\\abs", false, EINVAL},
        {"C:x", false, EINVAL},
        {"f.txt", false, ENOTDIR},
    };
    for (const auto& c : kNiveaux) {
        SCOPED_TRACE(c.relatif);
        sys::Folder f;
        // Reset so that a code left by the previous row cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(f.open(cible, c.relatif, true), c.ok);
        if (!c.ok) {
            EXPECT_EQ(errno, c.erreur);
        }
    }
    EXPECT_EQ(::access((dir + "/cible/Sous/neuf/plus").c_str(), F_OK), 0);
    // Nothing may have been made through the link, whatever the last part of the path was.
    EXPECT_TRUE(listHostDir(dir + "/ailleurs").empty());

    // A file takes the place of a link of its name; the link's target stays.
    sys::Folder sous;
    ASSERT_TRUE(sous.open(cible, "SOUS", false));
    const std::int64_t date = 946684800;  // 2000-01-01
    ASSERT_TRUE(sous.writeFile("a.txt", de("un"), &date));
    ASSERT_TRUE(sous.writeFile("A.TXT", de("deux")));  // the same file
    EXPECT_EQ(readHostFile(dir + "/cible/Sous/a.txt"), "deux");
    ASSERT_TRUE(cible.writeFile("f.txt", de(std::string(200000, 'f'))));
    struct stat st;
    // Looks at the entry itself; stat would follow a link and could not tell whether it had been
    // replaced.
    ASSERT_EQ(::lstat((dir + "/cible/f.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 200000);
    EXPECT_TRUE(listHostDir(dir + "/ailleurs").empty());
    ASSERT_TRUE(sous.writeFile("date.txt", de("d"), &date));
    ASSERT_EQ(::stat((dir + "/cible/Sous/date.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, date);
    for (const char* nom : {"", "..", "a\\b", "x/y"}) EXPECT_FALSE(sous.writeFile(nom, de("x"))) << nom;
    // The folder made by the third row of the table above.
    EXPECT_FALSE(sous.writeFile("neuf", de("x")));  // a folder of that name
    EXPECT_FALSE(sys::Folder().writeFile("x", de("x")));
}

TEST_F(Files, AFolderKeepsItsNamesAcrossWrites)
{
    // Listed once: the temporaries of dead writers of each name written go,
    // names match without regard to case, also those of folders made
    // through it and of files it wrote.
    ASSERT_TRUE(sys::createDirectories(P("liste")));
    const std::string mort = std::to_string(processusFini());
    writeHostFile(dir + "/liste/.~a.txt." + mort + ".1.tmp", "reste");
    writeHostFile(dir + "/liste/.~b.txt." + mort + ".1.tmp", "reste");
    writeHostFile(dir + "/liste/Existe.txt", "vieux");
    sys::Folder f, d;
    ASSERT_TRUE(f.open(P("liste")));
    // Gives one byte, then the end, and at the end resets its flag so that the next write starts
    // afresh. The flag is static and shared by copies, so this works only if a write reads its
    // source through to the end.
    const auto un = [](char* buf, std::size_t) -> long long {
        static bool fait = false;
        if (fait) return fait = false, 0;
        buf[0] = 'x';
        return fait = true, 1;
    };
    ASSERT_TRUE(f.writeFile("a.txt", un));
    ASSERT_TRUE(f.writeFile("EXISTE.TXT", un));  // the file there, replaced
    ASSERT_TRUE(f.writeFile("A.TXT", un));       // the one just written
    ASSERT_TRUE(d.open(f, "Dossier", true));
    // Comes last among the writes, since a refusal may leave the source unread.
    EXPECT_FALSE(f.writeFile("DOSSIER", un)) << "the folder just made";
    std::vector<std::string> noms = listHostDir(dir + "/liste");
    std::sort(noms.begin(), noms.end());
    // The leftover of b.txt stays because that name was not written through the folder; the one of
    // a.txt is gone, and Existe.txt keeps its first spelling.
    EXPECT_EQ(noms, (std::vector<std::string>{".~b.txt." + mort + ".1.tmp", "Dossier", "Existe.txt", "a.txt"}));
    EXPECT_EQ(readHostFile(dir + "/liste/Existe.txt"), "x");
}

TEST_F(Files, AFolderWriteIsAllOrNothingWhateverCallFails)
{
    ASSERT_TRUE(sys::createDirectories(P("cible")));
    writeHostFile(dir + "/cible/b/f.txt", "ancien");
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        sys::fault::failCall(n, EIO);
        sys::Folder cible, b;
        // Both opens lie within the fault's reach, so a failure on the way to the folder must
        // leave the file as untouched as one during the write.
        bool ok = cible.open(P("cible")) && b.open(cible, "b", true);
        const std::string neuf(100000, 'n');
        std::string reste = neuf;
        // Refers to the remaining text outside, which is filled anew for each n; the write draws
        // it off piece by piece until 0 is returned.
        ok = ok && b.writeFile("f.txt", [&](char* buf, std::size_t k) -> long long {
            k = std::min(k, reste.size());
            reste.copy(buf, k);
            reste.erase(0, k);
            return static_cast<long long>(k);
        });
        const bool fired = sys::fault::clear();
        EXPECT_EQ(ok, !fired);
        EXPECT_TRUE(readHostFile(dir + "/cible/b/f.txt") == (ok ? neuf : "ancien")) << ok;
        EXPECT_EQ(listHostDir(dir + "/cible/b").size(), 1u) << "temporary left";
        if (!fired) break;
        writeHostFile(dir + "/cible/b/f.txt", "ancien");
        ASSERT_LT(n, 50);
    }
    // A source that fails leaves the old file.
    writeHostFile(dir + "/cible/b/f.txt", "ancien");
    sys::Folder cible, b;
    ASSERT_TRUE(cible.open(P("cible")) && b.open(cible, "b", false));
    // A negative count means the source itself failed: the write must be given up and its
    // temporary removed.
    EXPECT_FALSE(b.writeFile("f.txt", [](char*, std::size_t) -> long long { return -1; }));
    EXPECT_EQ(readHostFile(dir + "/cible/b/f.txt"), "ancien");
    EXPECT_EQ(listHostDir(dir + "/cible/b").size(), 1u);
}

}  // namespace

// The attribute word: 16 a folder, 32 a file, 1 without the owner's write
// permission, 2 a name beginning with "."; read-only set and cleared.
TEST_F(Files, AttributeWordOfFilesAndFolders)
{
    writeHostFile(dir + "/a.txt", "x");
    writeHostFile(dir + "/.cache", "x");
    ASSERT_TRUE(sys::createDirectories(P("sous")));
    ASSERT_TRUE(sys::createDirectories(P(".cache2")));
    EXPECT_EQ(sys::getFileAttributes(P("a.txt")), sys::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(sys::getFileAttributes(P(".cache")), sys::FILE_ATTRIBUTE_ARCHIVE | sys::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(sys::getFileAttributes(P("sous")), sys::FILE_ATTRIBUTE_DIRECTORY);
    // A trailing backslash does not change the answer for a folder.
    EXPECT_EQ(sys::getFileAttributes(P("sous") + "\\"), sys::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(sys::getFileAttributes(P(".cache2")), sys::FILE_ATTRIBUTE_DIRECTORY | sys::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(sys::getFileAttributes(P("absent")), sys::INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(sys::setFileAttributes(P("a.txt"), sys::FILE_ATTRIBUTE_READONLY | sys::FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(sys::getFileAttributes(P("a.txt")), sys::FILE_ATTRIBUTE_ARCHIVE | sys::FILE_ATTRIBUTE_READONLY);
    struct stat st;
    ASSERT_EQ(::stat((dir + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    // The word is set as a whole: leaving out the read-only bit gives the owner's write permission
    // back.
    ASSERT_TRUE(sys::setFileAttributes(P("a.txt"), sys::FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_EQ(::stat((dir + "/a.txt").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_FALSE(sys::setFileAttributes(P("absent"), 0));
}
