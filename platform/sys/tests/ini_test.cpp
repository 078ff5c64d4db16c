#include "platform/sys/ini.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

using namespace std::string_literals;
using tavik::test::listHostDir;
using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

namespace {

// A folder of its own for each test, so that a run of the whole binary in
// one root sees no file of another test: C:\T\<name>\A.ini.
struct Place {
    // The mkdir results are ignored, so a folder that already exists is accepted. mkdir makes one
    // level at a time, so drives/c must already be there and T has to come before the test's own
    // folder.
    explicit Place(const std::string& name)
        : file("C:\\T\\" + name + "\\A.ini"), dir(rootPath() + "/drives/c/T/" + name),
          host(dir + "/A.ini")
    {
        ::mkdir((rootPath() + "/drives/c/T").c_str(), 0755);
        ::mkdir(dir.c_str(), 0755);
    }
    // Members are initialised in this order whatever the constructor's list says; host is built
    // from dir, so dir must stay in front of it.
    std::string file, dir, host;
};

bool hostExists(const std::string& host)
{
    return ::access(host.c_str(), F_OK) == 0;
}

}  // namespace

TEST(Ini, ReadsByThePlatformRules)
{
    const Place at("Read");
    // The odd lines are there for what follows them. "[broken" has no closing bracket and must not
    // end [General], or After would no longer be found there. DUP and dup are one key, of which
    // the first wins. The later [general] must neither add Extra nor replace Name.
    const char* const lines[] = {
        "; leading comment",
        "stray=outside any section",
        "[General]",
        "  Name =  Value with blanks  ",
        "Quoted=\"  in quotes  \"",
        "Single='x'",
        "Mixed=\"unmatched'",
        "Empty=",
        "NoValue",
        ";Hidden=a comment",
        "DUP=first",
        "dup=second",
        "[broken",
        "junk\x01\x02",
        "After=read past the bad lines",
        "[ Spaced ]",
        "\tk\t=\tv ",
        "[Été]",
        "Clé=valeur",
        "[general]",
        "Name=second section of the name",
        "Extra=only in the second",
        "[Empty]",
        "",
        "[Last]",
        "a=1",
    };
    // Blanks around a name or value are dropped, then one matching pair of quotes, so blanks
    // inside the quotes survive while "unmatched' keeps both marks. A key without '=' yields the
    // default when read but still shows up in the key list.
    const struct {
        const char* file;  // null: the fixture
        const char* section;
        // A null key asks for the names of the section's keys, and a null section for the names of
        // all sections, in which case the key is ignored. An empty list gives the default instead.
        const char* key;
        const char* def;
        // A value is cut to size - 1 characters plus a NUL. A list is cut to size - 2 because it
        // ends in two NULs: size 8 holds "Name", NUL, "Q" and the two closing NULs, and returns 6.
        // Size 0 returns 0.
        unsigned size;
        std::string want;  // the first bytes of the buffer
        // For a value the count leaves out the NUL. For a list it includes the NUL after each name
        // but not the closing one: the eight keys of [General] give 5+7+7+6+6+8+4+6 = 49.
        unsigned ret;
    } cases[] = {
        {nullptr, "General", "name", "d", 64, "Value with blanks\0"s, 17},
        {nullptr, "GENERAL", "Quoted", "d", 64, "  in quotes  \0"s, 13},
        {nullptr, "General", "Single", "d", 64, "x\0"s, 1},
        {nullptr, "General", "Mixed", "d", 64, "\"unmatched'\0"s, 11},
        {nullptr, "General", "Empty", "d", 64, "\0"s, 0},
        {nullptr, "General", "NoValue", "d", 64, "d\0"s, 1},
        {nullptr, "General", ";Hidden", "d", 64, "d\0"s, 1},
        {nullptr, "General", "dup", "d", 64, "first\0"s, 5},
        {nullptr, "General", "After", "d", 64, "read past the bad lines\0"s, 23},
        {nullptr, "General", "Extra", "d", 64, "d\0"s, 1},  // the second [general] is not read
        {nullptr, "Spaced", "K", "d", 64, "v\0"s, 1},
        {nullptr, "éTÉ", "CLÉ", "d", 64, "valeur\0"s, 6},
        {nullptr, "Missing", "Name", "d", 64, "d\0"s, 1},
        {nullptr, "General", "Missing", nullptr, 64, "\0"s, 0},
        {nullptr, "General", "Missing", "\xF9", 64, "\xF9\0"s, 1},
        {nullptr, "General", "Name", "d", 6, "Value\0"s, 5},
        {nullptr, "General", "Name", "d", 1, "\0"s, 0},
        {nullptr, "General", "Missing", "default", 4, "def\0"s, 3},
        {nullptr, "General", "Name", "d", 0, ""s, 0},
        {nullptr, "General", nullptr, "d", 128,
         "Name\0Quoted\0Single\0Mixed\0Empty\0NoValue\0DUP\0After\0\0"s, 49},
        {nullptr, "General", nullptr, "d", 8, "Name\0Q\0\0"s, 6},
        {nullptr, "Empty", nullptr, "d", 64, "d\0"s, 1},
        {nullptr, "Missing", nullptr, "d", 64, "d\0"s, 1},
        {nullptr, nullptr, nullptr, "d", 128, "General\0Spaced\0Été\0Empty\0Last\0\0"s, 30},
        {nullptr, nullptr, "ignored", "d", 4, "Ge\0\0"s, 2},
        {nullptr, nullptr, nullptr, "d", 2, "\0\0"s, 0},
        {"C:\\T\\None.ini", "General", "Name", "d", 64, "d\0"s, 1},
        {"C:\\T\\None.ini", nullptr, nullptr, "d", 64, "d\0"s, 1},
        {"Q:\\Unmapped.ini", "General", "Name", "d", 64, "d\0"s, 1},
    };
    // All three line endings must give identical results, a lone CR included, so the whole table
    // runs once for each.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char* l : lines) text += l + std::string(eol);
        writeHostFile(at.host, text);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "eol " << (eol[0] == '\n' ? "LF" : eol[1] ? "CRLF" : "CR") << ", ["
                         << (c.section ? c.section : "null") << "] "
                         << (c.key ? c.key : "null") << " size " << c.size);
            // Four guard bytes follow the size passed to the call; if any of them is no longer
            // '#', the call wrote too far.
            std::vector<char> buf(c.size + 4, '#');
            const unsigned ret = sys::getProfileString(c.section, c.key, c.def, buf.data(), c.size,
                                                       c.file ? c.file : at.file);
            EXPECT_EQ(ret, c.ret);
            // Compared by length, not as a C string, since lists contain NULs inside. For size 0
            // the expected string is empty and only the guard bytes tell.
            EXPECT_EQ(std::string(buf.data(), c.want.size()), c.want);
            EXPECT_EQ(std::string(buf.data() + c.size, 4), "####") << "written past size";
        }
        // profileValue keeps apart what getProfileString blurs: "Empty=" gives an empty string,
        // while NoValue and an unknown section give nullopt.
        EXPECT_EQ(sys::profileValue(at.file, "general", " NAME "), "Value with blanks");
        EXPECT_EQ(sys::profileValue(at.file, "General", "Empty"), "");
        EXPECT_EQ(sys::profileValue(at.file, "General", "NoValue"), std::nullopt);
        EXPECT_EQ(sys::profileValue(at.file, "Nowhere", "Name"), std::nullopt);
        EXPECT_EQ(sys::profileSections(at.file),
                  (std::vector<std::string>{"General", "Spaced", "Été", "Empty", "Last"}));
        EXPECT_EQ(sys::profileKeys(at.file, "last"), (std::vector<std::string>{"a"}));
        EXPECT_TRUE(sys::profileKeys(at.file, "Empty").empty());
        EXPECT_TRUE(sys::profileKeys("C:\\T\\None.ini", "General").empty());
    }
}

TEST(Ini, WritesChangeOnlyTheirLine)
{
    const Place at("Write");
    // Untouched lines keep their bytes and endings, while a written line ends in CRLF even in an
    // LF file. A new key goes after the last non-blank line of its section, so z=3 lands below ";
    // note" and above the blank line. A replaced line keeps the file's spelling of the key but
    // loses its blanks and the rest of the old text: "  KEY = old ; x" becomes "KEY=new".
    const struct {
        const char* before;  // null: no file
        const char* section;
        const char* key;
        // Null deletes the key, and a null key deletes the section. Deleting takes every match, so
        // k=1 and K=3 both go, as do [a] and [A], whereas setting a value changes only the first
        // match.
        const char* value;
        // Deleting something absent succeeds and leaves the file as it was; with no file to begin
        // with, none may be created.
        const char* after;  // null: no file
    } cases[] = {
        {nullptr, "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"; top\n[A]\n x = 1 \n; note\n\n[B]\ny=2\n", "a", "z", "3",
         "; top\n[A]\n x = 1 \n; note\nz=3\r\n\n[B]\ny=2\n"},
        {"[s]\r\n  KEY = old ; x\r\nz=1\r\n", "S", "key", "new", "[s]\r\nKEY=new\r\nz=1\r\n"},
        {"[a]\r\nk=1\r\n[A]\r\nk=2\r\n", "A", "K", "9", "[a]\r\nk=9\r\n[A]\r\nk=2\r\n"},
        {"[a]\r\nk=1", "b", "k", "2", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n"},
        {"[a]\r\nk=1", "a", "j", "2", "[a]\r\nk=1\r\nj=2\r\n"},
        {"[a]\rk=1\r", "a", "j", "2", "[a]\rk=1\rj=2\r\n"},
        {"[a]\r\nflag\r\n", "a", "FLAG", "on", "[a]\r\nflag=on\r\n"},
        {"[a]\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        {"[a]\r\n[broken\r\njunk\x01\r\n  k  =  1  \r\n", "a", "j", "2",
         "[a]\r\n[broken\r\njunk\x01\r\n  k  =  1  \r\nj=2\r\n"},
        // A value holding separator bytes is a value: replaced, not added again.
        {"[a]\r\nk=!x\x01 \x01\r\n", "a", "k", "!y\x01" "b", "[a]\r\nk=!y\x01" "b\r\n"},
        {"[a]\r\nk=1\r\nj=2\r\nK=3\r\n", "a", "k", nullptr, "[a]\r\nj=2\r\n"},
        {"; top\r\n[a]\r\nk=1\r\n[b]\r\nj=2\r\n[A]\r\nm=3\r\n", "A", nullptr, nullptr,
         "; top\r\n[b]\r\nj=2\r\n"},
        {"[a]\r\nk=1\r\n", "a", "x", nullptr, "[a]\r\nk=1\r\n"},
        {"[a]\r\nk=1\r\n", "b", nullptr, nullptr, "[a]\r\nk=1\r\n"},
        {nullptr, "a", "k", nullptr, nullptr},
        {nullptr, "a", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << testing::PrintToString(c.before) << ", ["
                                        << c.section << "] " << (c.key ? c.key : "null") << "="
                                        << (c.value ? c.value : "null"));
        ::unlink(at.host.c_str());
        if (c.before) writeHostFile(at.host, c.before);
        EXPECT_TRUE(sys::writeProfileString(c.section, c.key, c.value, at.file));
        EXPECT_EQ(hostExists(at.host), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(readHostFile(at.host), c.after);
        }
        // The default "?" differs from every value in the table, so a key that was not found
        // cannot pass for one written as empty.
        if (c.key && c.value) {  // read back as written
            std::vector<char> buf(100);
            sys::getProfileString(c.section, c.key, "?", buf.data(), 100, at.file);
            EXPECT_STREQ(buf.data(), c.value);
        }
    }
}

TEST(Ini, WriteFailuresSayWhy)
{
    const Place at("Errors");
    writeHostFile(at.dir + "/keep", "");
    writeHostFile(at.dir + "/ro.ini", "[S]\r\nk=1\r\n");
    ::chmod((at.dir + "/ro.ini").c_str(), 0444);
    // RO.INI must reach the host's ro.ini, so the lookup ignores case; otherwise the read-only
    // file would not be met. The first row has a key but no section, which is refused before any
    // A.ini appears.
    const struct {
        std::string file;
        const char* section;
        const char* key;
        int error;
    } cases[] = {
        {at.file, nullptr, "k", EINVAL},
        {"C:\\T\\Errors\\Missing\\A.ini", "S", "k", ENOENT},
        {"Q:\\A.ini", "S", "k", ENOENT},
        {"C:\\T\\Errors", "S", "k", EISDIR},
        {"C:\\T\\Errors\\RO.INI", "S", "k", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        errno = 0;
        EXPECT_FALSE(sys::writeProfileString(c.section, c.key, "v", c.file));
        EXPECT_EQ(errno, c.error);
    }
    // The listing is sorted because its order is not relied on. Exactly the two files made above
    // may remain, so a failed write leaves neither a new INI file nor a temporary one.
    auto left = listHostDir(at.dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"keep", "ro.ini"}));
    EXPECT_EQ(readHostFile(at.dir + "/ro.ini"), "[S]\r\nk=1\r\n");
    // With all three names null the call succeeds, although A.ini does not exist.
    EXPECT_TRUE(sys::writeProfileString(nullptr, nullptr, nullptr, at.file));
}

TEST(Ini, FailedCallsLeaveTheFileWhole)
{
    const Place at("Faults");
    const char* const oldText = "; kept\r\n[S]\r\nk=old\r\n";
    const struct {
        const char* before;  // null: no file
        const char* after;
    } files[] = {
        {oldText, "; kept\r\n[S]\r\nk=new\r\n"},
        {nullptr, "[S]\r\nk=new\r\n"},
    };
    for (const auto& f : files) {
        // The persistent pass also fails the counted calls after the nth, so the outcome must be
        // right even when the handling of the first error meets more errors.
        for (const bool persistent : {false, true}) {
            // Each pass fails one call later than the last, until the write finishes before
            // reaching call n. If a write made five counted calls, n = 1 to 5 would each hit one
            // and n = 6 would end the loop.
            for (int n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << (f.before ? "existing" : "new") << " file, "
                                                << (persistent ? "every call from " : "call ")
                                                << n);
                ::unlink(at.host.c_str());
                if (f.before) writeHostFile(at.host, f.before);
                if (persistent) {
                    sys::fault::failFrom(n, ENOSPC);
                } else {
                    sys::fault::failCall(n, ENOSPC);
                }
                // Reset so that ENOSPC left over from the previous pass cannot satisfy the check
                // below.
                errno = 0;
                const bool ok = sys::writeProfileString("S", "k", "new", at.file);
                // Saved at once, since clear() and the file helpers may change errno.
                const int error = errno;
                const bool fired = sys::fault::clear();
                // Success is accepted even if the fault fired, but then the new text must be
                // complete. On failure the old file must be intact, or still absent.
                if (ok) {
                    EXPECT_EQ(readHostFile(at.host), f.after);
                } else {
                    EXPECT_EQ(error, ENOSPC);
                    EXPECT_EQ(hostExists(at.host), f.before != nullptr);
                    if (f.before) {
                        EXPECT_EQ(readHostFile(at.host), f.before);
                    }
                }
                const auto left = listHostDir(at.dir);
                EXPECT_EQ(left.size(), ok || f.before ? 1u : 0u) << "temporary left";
                if (!fired) {
                    EXPECT_TRUE(ok);
                    // Had nothing fired at n = 1, the loop would have ended without testing a
                    // single failure.
                    EXPECT_GT(n, 1) << "no call of the write was counted";
                    break;
                }
            }
        }
    }
}

// Writes keys <name>0 ... <name>9 of [S] in turn, count values in all.
TAVIK_CHILD(iniWriter)
{
    // Arguments are the INI path, the key prefix and the number of writes.
    const int count = std::atoi(args.at(2).c_str());
    for (int i = 1; i <= count; ++i) {
        const std::string key = args.at(1) + std::to_string(i % 10);
        if (!sys::writeProfileString("S", key.c_str(), std::to_string(i).c_str(), args.at(0))) {
            std::perror("writeProfileString");
            return 1;
        }
    }
    return 0;
}

// Reads the file until the stop file appears; every read must find the
// sentinel and whole lines only.
TAVIK_CHILD(iniReader)
{
    long reads = 0;
    // The stop path is a host path, unlike the INI path. The second condition forces at least one
    // read even if the stop file is there at the start.
    while (::access(args.at(1).c_str(), F_OK) != 0 || reads == 0) {
        std::string bytes;
        // The file exists before this process starts, so a failed read means that a writer made it
        // vanish or unreadable for a moment.
        if (!sys::readFile(args.at(0), bytes)) {
            std::perror("readFile");
            return 1;
        }
        char value[16];
        const unsigned n =
            sys::getProfileString("S", "Sentinel", "", value, sizeof value, args.at(0));
        bool whole = bytes.size() >= 2 && bytes.ends_with("\r\n");
        // The text is known to end in CRLF and i always stands at the start of a line, so find()
        // cannot miss here.
        for (size_t i = 0; whole && i < bytes.size();) {
            const size_t end = bytes.find("\r\n", i);
            const std::string line = bytes.substr(i, end - i);
            const size_t eq = line.find('=');
            // Writer keys are two characters long, so '=' must be at index 2, followed by one or
            // more digits: "A3=993" passes, "A3=" and an empty line do not.
            whole = line == "[S]" || line == "Sentinel=here" ||
                    (eq == 2 && line.find_first_not_of("0123456789", eq + 1) == std::string::npos &&
                     eq + 1 < line.size());
            i = end + 2;
        }
        if (std::string(value, n) != "here" || !whole) {
            std::fprintf(stderr, "bad read %ld: '%s'\n", reads, bytes.c_str());
            return 1;
        }
        ++reads;
    }
    return 0;
}

TEST(Ini, ConcurrentWritersLoseNothing)
{
    const Place at("Shared");
    const std::string& file = at.file;
    const std::string stop = at.dir + "/stop";
    // Must come before the reader starts, since its first read already expects the sentinel.
    ASSERT_TRUE(sys::writeProfileString("S", "Sentinel", "here", file));
    const pid_t reader = tavik::test::startChild("iniReader", {file, stop});
    const pid_t a = tavik::test::startChild("iniWriter", {file, "A", "1000"});
    const pid_t b = tavik::test::startChild("iniWriter", {file, "B", "1000"});
    ASSERT_GT(reader, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(tavik::test::waitChild(a, 240000), 0);
    EXPECT_EQ(tavik::test::waitChild(b, 240000), 0);
    // Written only after both writers have ended, so that the reader keeps checking for as long as
    // the file is changing.
    writeHostFile(stop, "");
    EXPECT_EQ(tavik::test::waitChild(reader, 60000), 0);
    // Key i % 10 last got the greatest i <= 1000 with that remainder.
    for (const char* who : {"A", "B"}) {
        for (int k = 0; k < 10; ++k) {
            const std::string key = who + std::to_string(k);
            // For k = 3 the last write is i = 993, and for k = 0 it is 1000. A smaller number
            // would mean that one writer had put back an outdated copy over the other's line.
            EXPECT_EQ(sys::profileValue(file, "S", key), std::to_string(k ? 990 + k : 1000)) << key;
        }
    }
    EXPECT_EQ(sys::profileValue(file, "S", "Sentinel"), "here");
}
