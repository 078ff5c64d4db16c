#include "platform/sys/registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/fault.h"
#include "testsupport/child.h"

using namespace std::string_literals;
using sys::RegKey;
using sys::RegRoot;
using tavik::test::listHostDir;
using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

namespace {

std::string registryDir()
{
    return rootPath() + "/registry";
}

std::string userFile()
{
    return registryDir() + "/HKEY_CURRENT_USER.reg";
}

std::vector<std::string> registryFiles()
{
    auto names = listHostDir(registryDir());
    std::sort(names.begin(), names.end());
    return names;
}

// The names of a key's direct subkeys, in enumeration order.
std::vector<std::string> subkeys(const RegKey& key)
{
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; key.enumKey(i, name) == sys::kErrorSuccess; ++i)
        names.push_back(name);
    return names;
}

}  // namespace

TEST(Registry, KeysOpenCreateEnumerateDelete)
{
    RegKey key;
    bool created = false;
    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "Software\\Tavik\\Zeta\\Deep", key, &created),
              0);
    EXPECT_TRUE(created);
    EXPECT_EQ(key.path(), "Software\\Tavik\\Zeta\\Deep");
    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "SOFTWARE\\tavik\\zeta", key, &created), 0);
    EXPECT_FALSE(created);
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) {
        ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "Software\\Tavik\\"s + name, key), 0);
    }
    // A later spelling opens the key and keeps the first one.
    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "software\\TAVIK\\BETA\\x", key), 0);

    const struct {
        RegRoot root;
        std::string path;
        long rc;
    } opens[] = {
        {RegRoot::CurrentUser, "Software\\Tavik", 0},
        {RegRoot::CurrentUser, "\\software\\\\TAVIK\\zeta\\", 0},
        {RegRoot::CurrentUser, "", 0},
        {RegRoot::CurrentUser, "Software\\Missing", 2},
        {RegRoot::CurrentUser, "Software\\Tavik\\Zeta\\Deep\\Deeper", 2},
        {RegRoot::LocalMachine, "Software\\Tavik", 2},
        {RegRoot::CurrentUser, "Bad\x01Name", 87},
        {RegRoot::CurrentUser, "Software\\" + std::string(256, 'n'), 87},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(o.path);
        RegKey k;
        EXPECT_EQ(RegKey::open(o.root, o.path, k), o.rc);
        EXPECT_EQ(k.isOpen(), o.rc == 0);
    }

    RegKey tavik;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "software\\tavik", tavik), 0);
    EXPECT_EQ(subkeys(tavik),
              (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma", "Zeta"}));
    std::string name;
    EXPECT_EQ(tavik.enumKey(5, name), sys::kErrorNoMoreItems);

    const struct {
        bool tree;
        const char* subkey;
        long rc;
    } deletes[] = {
        {false, "Beta", 5},          // it has a subkey
        {false, "beta\\X", 0},
        {false, "BETA", 0},
        {false, "beta", 2},
        {false, "", 87},
        {true, "zeta", 0},           // with Deep below it
        {true, "Zeta", 2},
        {true, "alpha2\\nothing", 2},
    };
    for (const auto& d : deletes) {
        SCOPED_TRACE(testing::Message() << (d.tree ? "deleteTree " : "deleteKey ") << d.subkey);
        EXPECT_EQ(d.tree ? tavik.deleteTree(d.subkey) : tavik.deleteKey(d.subkey), d.rc);
    }
    EXPECT_EQ(subkeys(tavik), (std::vector<std::string>{"Alpha", "ALPHA2", "gamma"}));
    RegKey gone;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Tavik\\Zeta\\Deep", gone), 2);
}

TEST(Registry, ValuesKeepTypeDataAndOrder)
{
    RegKey key;
    ASSERT_EQ(RegKey::create(RegRoot::LocalMachine, "Software\\V", key), 0);
    const std::string rect = "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0"s;
    const struct {
        const char* name;
        std::uint32_t type;
        std::string data;
    } values[] = {
        {"Text", sys::kRegSz, "C:\\TAVIK_32\\REF\\"},
        {"", sys::kRegSz, "default value"},
        {"N", sys::kRegDword, "\x05\0\0\0"s},
        {"B", sys::kRegBinary, "\x01\x02\xff"s},
        {"Multi", sys::kRegMultiSz, "a\0b\0\0"s},
        {"Zero", sys::kRegSz, "with zero\0"s},
        {"Escapes", sys::kRegSz, "quote \" back \\ line\r\nend été\t"},
        {"Rect", sys::kRegDword, rect},
        {"Empty", sys::kRegBinary, ""},
        {"Expand", sys::kRegExpandSz, "%TAVIK_32%"},
        {"Odd \"name\"\n", sys::kRegNone, "x"},
    };
    for (const auto& v : values) ASSERT_EQ(key.setValue(v.name, v.type, v.data), 0) << v.name;

    RegKey again;
    ASSERT_EQ(RegKey::open(RegRoot::LocalMachine, "SOFTWARE\\v", again), 0);
    std::uint32_t index = 0;
    for (const auto& v : values) {
        SCOPED_TRACE(v.name);
        std::uint32_t type = 99;
        std::string data, name;
        EXPECT_EQ(again.queryValue(v.name, type, data), 0);
        EXPECT_EQ(type, v.type);
        EXPECT_EQ(data, v.data);
        EXPECT_EQ(again.enumValue(index++, name, type, data), 0);
        EXPECT_EQ(name, v.name);
        EXPECT_EQ(data, v.data);
    }
    std::string name, data;
    std::uint32_t type = 0;
    EXPECT_EQ(again.enumValue(index, name, type, data), sys::kErrorNoMoreItems);

    // Typed access.
    std::string text;
    std::uint32_t n = 0;
    EXPECT_EQ(again.getString("zero", text), 0);
    EXPECT_EQ(text, "with zero");
    EXPECT_EQ(again.getString("EXPAND", text), 0);
    EXPECT_EQ(text, "%TAVIK_32%");
    EXPECT_EQ(again.getDword("n", n), 0);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(again.getString("N", text), sys::kErrorInvalidParameter);
    EXPECT_EQ(again.getDword("Rect", n), sys::kErrorInvalidParameter);
    EXPECT_EQ(again.getDword("Text", n), sys::kErrorInvalidParameter);
    EXPECT_EQ(again.getDword("Missing", n), sys::kErrorFileNotFound);
    EXPECT_EQ(again.setDword("BIG", 0xA1B2C3D4u), 0);
    EXPECT_EQ(again.getDword("big", n), 0);
    EXPECT_EQ(n, 0xA1B2C3D4u);

    // A value set again keeps its name and place; a removed one is gone.
    EXPECT_EQ(again.setString("TEXT", "new"), 0);
    EXPECT_EQ(again.enumValue(0, name, type, data), 0);
    EXPECT_EQ(name, "Text");
    EXPECT_EQ(data, "new");
    EXPECT_EQ(again.deleteValue("b"), 0);
    EXPECT_EQ(again.deleteValue("B"), sys::kErrorFileNotFound);
    EXPECT_EQ(again.queryValue("B", type, data), sys::kErrorFileNotFound);
    EXPECT_EQ(again.setValue("Bad\x01", sys::kRegSz, "x"), sys::kErrorInvalidParameter);

    // The other root holds none of it.
    RegKey user;
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\V", user), sys::kErrorFileNotFound);
}

TEST(Registry, FileIsReadableTextAndBadLinesAreSkipped)
{
    writeHostFile(userFile(),
                  "; written by hand\r\n"
                  "\r\n"
                  "\"Orphan\"=\"before any key\"\r\n"
                  "[Software\\Hand]\r\n"
                  "\"Good\"=\"C:\\\\TAVIK_32\\\\REF\\\\\"\r\n"
                  "@=\"default\"\r\n"
                  "\"N\"=dword:0000002a\r\n"
                  "\"B\"=hex:01,02,ff\r\n"
                  "\"X\"=hex(7):61,00,00\r\n"
                  "\"Bad1\"=dword:12\r\n"
                  "\"Bad2\"=hex:1,zz\r\n"
                  "\"Bad3\"=\"unterminated\r\n"
                  "garbage line\r\n"
                  "\"Bad4\"=\"bad escape \\q\"\r\n"
                  "\"Bad5\"=str:\"unknown type\"\r\n"
                  "\"n\"=dword:00000001\r\n"
                  "[Software\\Hand\\Sub\r\n"
                  "\"Lost\"=\"below a broken header\"\r\n"
                  "[Software\\Hand\\Child]\r\n"
                  "\"C\"=\"c\"\r\n");
    RegKey hand;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Hand", hand), 0);
    const struct {
        const char* name;
        std::uint32_t type;
        std::string data;
    } want[] = {
        {"Good", sys::kRegSz, "C:\\TAVIK_32\\REF\\"},
        {"", sys::kRegSz, "default"},
        {"N", sys::kRegDword, "\x2a\0\0\0"s},
        {"B", sys::kRegBinary, "\x01\x02\xff"},
        {"X", sys::kRegMultiSz, "a\0\0"s},
    };
    std::uint32_t index = 0;
    for (const auto& w : want) {
        SCOPED_TRACE(w.name);
        std::string name, data;
        std::uint32_t type = 0;
        ASSERT_EQ(hand.enumValue(index++, name, type, data), 0);
        EXPECT_EQ(name, w.name);
        EXPECT_EQ(type, w.type);
        EXPECT_EQ(data, w.data);
    }
    std::string name, data;
    std::uint32_t type = 0;
    EXPECT_EQ(hand.enumValue(index, name, type, data), sys::kErrorNoMoreItems);
    EXPECT_EQ(subkeys(hand), std::vector<std::string>{"Child"});
    RegKey software;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software", software), 0);  // implied by its child

    // A change rewrites the file in the format, without the lines it could not read.
    ASSERT_EQ(hand.setDword("n", 43), 0);
    EXPECT_EQ(readHostFile(userFile()),
              "; HKEY_CURRENT_USER\n"
              "\n"
              "[Software]\n"
              "\n"
              "[Software\\Hand]\n"
              "\"Good\"=\"C:\\\\TAVIK_32\\\\REF\\\\\"\n"
              "@=\"default\"\n"
              "\"N\"=dword:0000002b\n"
              "\"B\"=hex:01,02,ff\n"
              "\"X\"=hex(7):61,00,00\n"
              "\n"
              "[Software\\Hand\\Child]\n"
              "\"C\"=\"c\"\n"
              "\n");
}

TEST(Registry, StringsThatQuotesCannotHoldAreWrittenAsBytes)
{
    writeHostFile(userFile(), "");
    RegKey key;
    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "S", key), 0);
    ASSERT_EQ(key.setString("Q", "a\"b\\c\r\nd"), 0);
    ASSERT_EQ(key.setString("Z", "ab\0"s), 0);
    EXPECT_EQ(readHostFile(userFile()),
              "; HKEY_CURRENT_USER\n"
              "\n"
              "[S]\n"
              "\"Q\"=\"a\\\"b\\\\c\\r\\nd\"\n"
              "\"Z\"=hex(1):61,62,00\n"
              "\n");
}

TEST(Registry, KeyNotOpenIsRefused)
{
    const auto files = registryFiles();
    RegKey closed;
    std::string s;
    std::uint32_t u = 0;
    const std::function<long()> calls[] = {
        [&] { return closed.queryValue("v", u, s); },
        [&] { return closed.setValue("v", sys::kRegSz, "x"); },
        [&] { return closed.deleteValue("v"); },
        [&] { return closed.getString("v", s); },
        [&] { return closed.setString("v", "x"); },
        [&] { return closed.getDword("v", u); },
        [&] { return closed.setDword("v", 1); },
        [&] { return closed.enumKey(0, s); },
        [&] { return closed.enumValue(0, s, u, s); },
        [&] { return closed.deleteKey("k"); },
        [&] { return closed.deleteTree("k"); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(calls[i](), sys::kErrorInvalidHandle) << "call " << i;
    EXPECT_EQ(registryFiles(), files);
}

TEST(Registry, FailedCallsLeaveTheFileWhole)
{
    RegKey key;
    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "Software\\F", key), 0);
    ASSERT_EQ(key.setString("k", "old"), 0);
    const std::string before = readHostFile(userFile());
    const auto files = registryFiles();
    for (const bool persistent : {false, true}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << (persistent ? "every call from " : "call ") << n);
            writeHostFile(userFile(), before);
            if (persistent) {
                sys::fault::failFrom(n, ENOSPC);
            } else {
                sys::fault::failCall(n, ENOSPC);
            }
            const long rc = key.setString("k2", "new");
            const bool fired = sys::fault::clear();
            std::string text;
            if (rc == 0) {
                EXPECT_EQ(key.getString("k2", text), 0);
                EXPECT_EQ(text, "new");
                EXPECT_EQ(key.getString("k", text), 0);
                EXPECT_EQ(text, "old");
            } else {
                EXPECT_EQ(rc, sys::kErrorWriteFault);
                EXPECT_EQ(readHostFile(userFile()), before);
            }
            EXPECT_EQ(registryFiles(), files) << "temporary left";
            if (!fired) {
                EXPECT_EQ(rc, 0);
                EXPECT_GT(n, 1) << "no call of the write was counted";
                break;
            }
        }
    }
}

// Sets values <name>0 ... <name>9 of Software\Conc in turn, count in all.
TAVIK_CHILD(regWriter)
{
    RegKey key;
    if (RegKey::create(RegRoot::CurrentUser, "Software\\Conc", key) != 0) return 1;
    const int count = std::atoi(args.at(1).c_str());
    for (int i = 1; i <= count; ++i) {
        const long rc = key.setDword(args.at(0) + std::to_string(i % 10), static_cast<unsigned>(i));
        if (rc != 0) {
            std::fprintf(stderr, "setDword: %ld\n", rc);
            return 1;
        }
    }
    return 0;
}

// Reads until the stop file appears; every read finds the sentinel.
TAVIK_CHILD(regReader)
{
    long reads = 0;
    while (::access(args.at(0).c_str(), F_OK) != 0 || reads == 0) {
        RegKey key;
        std::string text;
        long rc = RegKey::open(RegRoot::CurrentUser, "Software\\Conc", key);
        if (rc == 0) rc = key.getString("Sentinel", text);
        if (rc != 0 || text != "here") {
            std::fprintf(stderr, "bad read %ld: %ld '%s'\n", reads, rc, text.c_str());
            return 1;
        }
        ++reads;
    }
    return 0;
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    RegKey key;
    ASSERT_EQ(RegKey::create(RegRoot::CurrentUser, "Software\\Conc", key), 0);
    ASSERT_EQ(key.setString("Sentinel", "here"), 0);
    const std::string stop = rootPath() + "/stop";
    const pid_t reader = tavik::test::startChild("regReader", {stop});
    const pid_t a = tavik::test::startChild("regWriter", {"A", "300"});
    const pid_t b = tavik::test::startChild("regWriter", {"B", "300"});
    ASSERT_GT(reader, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(tavik::test::waitChild(a, 240000), 0);
    EXPECT_EQ(tavik::test::waitChild(b, 240000), 0);
    writeHostFile(stop, "");
    EXPECT_EQ(tavik::test::waitChild(reader, 60000), 0);
    // Value i % 10 last got the greatest i <= 300 with that remainder.
    for (const char* who : {"A", "B"}) {
        for (std::uint32_t k = 0; k < 10; ++k) {
            const std::string name = who + std::to_string(k);
            std::uint32_t value = 0;
            EXPECT_EQ(key.getDword(name, value), 0) << name;
            EXPECT_EQ(value, k ? 290 + k : 300) << name;
        }
    }
}
