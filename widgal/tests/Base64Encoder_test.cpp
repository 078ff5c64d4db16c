// Base64 against coreutils' base64 (-w76 for the mail lines, -w0 without).
#include "widgal/net/Base64Encoder.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/child.h"

namespace {

// Bytes of every value, zeros included.
std::string octets(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 2026;
    for (char& c : s) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// base64's output for the bytes, its line feeds as written.
std::string reference(const std::string& bytes, const char* width)
{
    const std::string file = tavik::test::rootPath() + "/b64.bin";
    tavik::test::writeHostFile(file, bytes);
    int rc = -1;
    const std::string out = tavik::test::runProgram({"/usr/bin/base64", width, file}, &rc);
    EXPECT_EQ(rc, 0);
    return out;
}

// The text without its trailing line feed, and without its padding too.
std::string sansFin(std::string s)
{
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}
std::string sansRemplissage(std::string s)
{
    s = sansFin(s);
    while (!s.empty() && s.back() == '=') s.pop_back();
    return s;
}

}  // namespace

TEST(Base64, LinesOf76CharactersAroundThe57ByteBoundary)
{
    Base64Encoder b;
    for (size_t n : {0, 1, 2, 3, 55, 56, 57, 58, 59, 113, 114, 115, 171, 1000}) {
        SCOPED_TRACE(n);
        const std::string in = octets(n);
        const char* out = b.Encode(in.data(), n, 0);
        ASSERT_NE(out, nullptr);
        // Lines end with CR LF; base64 ends every line with LF, the last
        // one included, which we end only when it is full.
        std::string lf;
        for (const char* p = out; *p; ++p)
            if (*p != '\r') lf += *p;
        const std::string o = out;
        EXPECT_EQ(std::count(o.begin(), o.end(), '\r'), std::count(o.begin(), o.end(), '\n'));
        const bool pleine = n % 57 == 0;
        if (n && !pleine) lf += '\n';
        EXPECT_EQ(lf, reference(in, "-w76"));
        EXPECT_EQ(n && std::string(out).ends_with("\r\n"), n && pleine);
        const std::string ligne = reference(in, "-w0");
        EXPECT_EQ(b.Encode(in.data(), n, Base64Encoder::SansRetourLigne), sansFin(ligne));
        EXPECT_EQ(b.Encode(in.data(), n, Base64Encoder::SansRetourLigne | Base64Encoder::SansRemplissage),
                  sansRemplissage(ligne));
    }
}

TEST(Base64, LengthZeroIsTheTextsLength)
{
    Base64Encoder b;
    EXPECT_STREQ(b.Encode("geometre", 0, 0), "Z2VvbWV0cmU=");
    EXPECT_STREQ(b.Encode("", 0, 0), "");
    EXPECT_STREQ(b.Encode(nullptr, 5, 0), "");
}
