/*
 * Checks the conversions between Windows-1252 bytes, UTF-8 and UTF-16, and the case rules built on
 * the same code page. The single-byte mapping is compared with a table read from a fixture, then
 * whole strings are taken through both Unicode forms and back. Input that is malformed or has no
 * byte of its own must come out as question marks, without an error.
 */
#include "platform/sys/encoding.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Encoding, EveryDefinedByteMatchesPythonsCodec)
{
    std::ifstream f(TAVIK_SOURCE_DIR "/platform/sys/tests/data/cp1252.txt");
    ASSERT_TRUE(f) << "fixture missing";
    std::string line;
    std::getline(f, line);  // the producing command
    int rows = 0;
    while (std::getline(f, line)) {
        unsigned byte = 0, code = 0;
        // Both columns are hexadecimal: the byte, then its code point.
        std::istringstream(line) >> std::hex >> byte >> code;
        SCOPED_TRACE(line);
        EXPECT_EQ(sys::cp1252ToUnicode(static_cast<unsigned char>(byte)), code);
        EXPECT_EQ(sys::unicodeToCp1252(code), static_cast<int>(byte));
        ++rows;
    }
    // Windows-1252 leaves five of the 256 byte values undefined; the count also catches a fixture
    // cut short.
    EXPECT_EQ(rows, 251);
}

TEST(Encoding, EveryByteSurvivesBothRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(sys::fromUtf8(sys::toUtf8(all)), all);
    EXPECT_EQ(sys::fromUtf16(sys::toUtf16(all)), all);
    // The undefined bytes keep the C1 code point of their number.
    EXPECT_EQ(sys::toUtf8("\x81"), "\xC2\x81");
}

TEST(Encoding, KnownTexts)
{
    EXPECT_EQ(sys::toUtf8("Répertoire 80€"), "R\xC3\xA9pertoire 80\xE2\x82\xAC");
    EXPECT_EQ(sys::toUtf16("œ€"), u"\u0153\u20AC");
    EXPECT_EQ(sys::fromUtf16(u"\u0153\u20AC"), "œ€");
}

TEST(Encoding, WhatHasNoByteBecomesAQuestionMark)
{
    // A well-formed character without a byte gives one mark, however long its sequence. In the
    // overlong, surrogate and out-of-range cases each byte gives its own, so F4 90 80 80 becomes
    // four. After a bad continuation the following "(" is kept.
    const struct {
        const char* utf8;
        const char* cp1252;
    } kCases[] = {
        {"\xE4\xB8\xAD", "?"},          // a CJK character
        {"\xF0\x9F\x98\x80x", "?x"},    // outside the first plane
        {"\xC3", "?"},                  // truncated sequence
        {"\xC3(", "?("},                // bad continuation
        {"\xC0\xAF", "??"},             // overlong '/'
        {"\xED\xA0\x80", "???"},        // a surrogate
        {"\xF4\x90\x80\x80", "????"},   // past U+10FFFF
        {"\x80", "?"},                  // lone continuation byte
    };
    for (const auto& c : kCases) EXPECT_EQ(sys::fromUtf8(c.utf8), c.cp1252) << c.cp1252;
    EXPECT_EQ(sys::fromUtf16(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
    // A surrogate pair is one character, hence one mark, as is the lone half above.
    EXPECT_EQ(sys::fromUtf16(u"\U0001F600"), "?");
}

TEST(Encoding, CaseFollowsThePlatform)
{
    // The distance between the cases is not constant: 0x20 for E9 and C9, 0x10 for 9C and 8C, 0x60
    // for FF and 9F.
    const struct {
        unsigned char lower, upper;
    } kPairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9}, {0xE0, 0xC0}, {0xFE, 0xDE},
                  {0x9C, 0x8C}, {0x9A, 0x8A}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const auto& p : kPairs) {
        EXPECT_EQ(sys::upperCp1252(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(sys::lowerCp1252(p.upper), p.lower) << int(p.upper);
    }
    // F7 and D7, the division and multiplication signs, lie 0x20 apart like a letter pair and must
    // still map to themselves.
    for (int same : {0xDF, 0xB5, 0xF7, 0xD7, int('1'), int('_')}) {
        const auto c = static_cast<unsigned char>(same);
        EXPECT_EQ(sys::upperCp1252(c), c) << same;
        EXPECT_EQ(sys::lowerCp1252(c), c) << same;
    }
    EXPECT_TRUE(sys::equalsNoCase("Répertoire", "RÉPERTOIRE"));
    EXPECT_FALSE(sys::equalsNoCase("abc", "abcd"));
    EXPECT_LT(sys::compareNoCase("abc", "ABD"), 0);
    EXPECT_GT(sys::compareNoCase("b", "A"), 0);
}

}  // namespace
