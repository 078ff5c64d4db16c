#include "fundal/strings/STR.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A writable copy of a literal, with room to grow.
struct Tampon {
    explicit Tampon(const char* s, size_t room = 64) : bytes(std::strlen(s) + room + 1, '\0')
    {
        std::memcpy(bytes.data(), s, std::strlen(s));
    }
    char* p() { return bytes.data(); }
    std::string str() const { return bytes.data(); }
    std::vector<char> bytes;
};

TEST(STR, CaseThroughTheTables)
{
    const struct {
        const char* in;
        const char *majuscules, *minuscules, *ascii_maj, *ascii_min, *utf8;
    } kCas[] = {
        {"Été à Noël ÿ", "ETE A NOEL Y", "ete a noel y", "ÉTé à NOëL ÿ", "Été à noël ÿ", "Ete a Noel y"},
        {"ÀÇÑ×", "ÀCÑ×", "Àcn×", "ÀÇÑ×", "ÀÇÑ×", "ACNO"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.in);
        Tampon a(c.in), b(c.in), d(c.in), e(c.in), f(c.in);
        EXPECT_STREQ(STR::Majuscules(a.p()), c.majuscules);
        EXPECT_STREQ(STR::Minuscules(b.p()), c.minuscules);
        EXPECT_STREQ(STR::Majuscules_ASCII(d.p()), c.ascii_maj);
        EXPECT_STREQ(STR::Minuscules_ASCII(e.p()), c.ascii_min);
        EXPECT_STREQ(STR::AsciiToUtf8(f.p()), c.utf8);
    }
    EXPECT_EQ(STR::Majuscules(static_cast<char*>(nullptr)), nullptr);
}

TEST(STR, WideCaseChangesTheLowByteUpToALowZero)
{
    // é -> E; ř (0x159) keeps its high byte and its low byte 'Y'; Ā (0x100)
    // has a low byte of 0 and ends the walk.
    sys::wchar text[] = u"é\u0159x\u0100b";
    STR::Majuscules(text);
    EXPECT_EQ(std::u16string(text), u"E\u0159X\u0100b");
}

TEST(STR, Blanks)
{
    const struct {
        const char* in;
        char c;
        int mode;
        const char* out;
    } kCas[] = {
        {"\t a \t\tb  ", ' ', 7, "a b"},       // Espace_reduit
        {"  a  b \t", ' ', 3, "a  b"},         // Espace
        {"xxaxxbxx", 'x', 7, "axb"},
        {"xxaxxbxx", 'x', 4, "xaxbx"},
        {"\tx\ty", 'z', 4, " x y"},            // tabs become spaces
        {"  ", ' ', 2, " "},                   // the first character stays
        {"  ", ' ', 3, ""},
        {"", ' ', 7, ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << '"' << c.in << "\" " << c.mode);
        Tampon t(c.in);
        EXPECT_EQ(STR::Chr_reduit(t.p(), c.c, c.mode), t.p());
        EXPECT_EQ(t.str(), c.out);
    }
    Tampon a("\t a \t\tb  "), b(" \ta b \t"), d(" a\tb c ");
    EXPECT_STREQ(STR::Espace_reduit(a.p()), "a b");
    EXPECT_STREQ(STR::Espace(b.p()), "a b");
    EXPECT_STREQ(STR::Espace_tous(d.p()), "abc");

    int removed = 7;
    Tampon e("ab\r\n\r"), f("ab");
    EXPECT_STREQ(STR::CR_LF(e.p(), &removed), "ab");
    EXPECT_EQ(removed, 1);
    removed = 7;
    STR::CR_LF(f.p(), &removed);
    EXPECT_EQ(removed, 7);
}

TEST(STR, InsertAndDelete)
{
    const struct {
        const char* in;
        int pos, max;
        int result;
        const char* out;
    } kInsere[] = {
        {"abc", 1, 0, 1, "aXbc"},
        {"abc", -1, 0, 3, "abcX"},
        {"abc", 3, 0, 3, "abcX"},
        {"abc", 4, 0, 0, "abc"},   // beyond the end
        {"abc", -2, 0, 0, "abc"},
        {"abc", 1, 3, 0, "abc"},   // length + 1 > max
        {"abc", 1, 4, 1, "aXbc"},
        {"abc", 0, 0, 0, "Xabc"},  // position 0 gives 0 too
    };
    for (const auto& c : kInsere) {
        SCOPED_TRACE(testing::Message() << c.pos << ' ' << c.max);
        Tampon t(c.in, 4);
        EXPECT_EQ(STR::Insere(t.p(), c.pos, 'X', c.max), c.result);
        EXPECT_EQ(t.str(), c.out);
    }
    const struct {
        int pos, n, len;
        int result;
        const char* out;
    } kEfface[] = {
        {1, 2, 0, 1, "adef"}, {4, 10, 0, 1, "abcd"}, {0, 0, 0, 1, "bcdef"}, {5, 1, 6, 1, "abcde"},
        {6, 1, 0, 0, "abcdef"}, {-1, 1, 0, 0, "abcdef"},
    };
    for (const auto& c : kEfface) {
        SCOPED_TRACE(testing::Message() << c.pos << ' ' << c.n);
        Tampon t("abcdef", 0);
        EXPECT_EQ(STR::Efface(t.p(), c.pos, c.n, c.len), c.result);
        EXPECT_EQ(t.str(), c.out);
    }
    Tampon t("ab", 2);
    EXPECT_EQ(STR::Chr_cat(t.p(), 'c'), 3);
    EXPECT_EQ(t.str(), "abc");
    EXPECT_EQ(STR::Insere(nullptr, 0, 'x', 0), 0);
    EXPECT_EQ(STR::Efface(nullptr, 0, 1, 0), 0);
}

TEST(STR, SearchAndCount)
{
    const char* s = "a.b.c";
    const struct {
        int n;
        int offset;  // -1: null
    } kCas[] = {{1, 1}, {0, 1}, {2, 3}, {3, -1}, {-1, 3}, {-2, 1}, {-3, -1}};
    for (const auto& c : kCas) {
        const char* r = STR::Chr_cherche(s, '.', c.n);
        EXPECT_EQ(r ? r - s : -1, c.offset) << c.n;
    }
    char* last = nullptr;
    EXPECT_EQ(STR::Chr_compte(s, '.', 0, &last), 2);
    EXPECT_EQ(last - s, 3);
    EXPECT_EQ(STR::Chr_compte(s, '.', 2, &last), 1);
    EXPECT_EQ(last - s, 1);
    EXPECT_EQ(STR::Chr_compte(s, 'z', 0, &last), 0);
    EXPECT_EQ(last, s);
    EXPECT_EQ(STR::Chr_compte(s, '.', -1, &last), 0);
    EXPECT_EQ(STR::Chr_compte("", '.', 0, &last), 0);
    EXPECT_EQ(STR::Chr_cherche(nullptr, '.', 1), nullptr);
}

TEST(STR, Replace)
{
    Tampon a("a/b/c"), b("a-b-c");
    EXPECT_EQ(STR::Replace(a.p(), '/', '\\'), 2);
    EXPECT_EQ(a.str(), "a\\b\\c");
    EXPECT_EQ(STR::Replace(b.p(), '-', 0), 2);
    EXPECT_EQ(b.str(), "abc");

    const struct {
        const char *text, *find, *repl, *out;
    } kCas[] = {
        {"abcabc", "b", "XY", "aXYcaXYc"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "X", "Xa"},  // searched on after each one
        {"abc", "z", "XY", "abc"},
        {"abc", "", "XY", "abc"},
        {"", "a", "b", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.text);
        char* alloue = STR::Replace(c.text, c.find, c.repl, nullptr);
        ASSERT_NE(alloue, nullptr);
        EXPECT_STREQ(alloue, c.out);
        std::free(alloue);
        char out[32];
        EXPECT_EQ(STR::Replace(c.text, c.find, c.repl, out), out);
        EXPECT_STREQ(out, c.out);
    }
    EXPECT_EQ(STR::Replace(nullptr, "a", "b", nullptr), nullptr);

    Tampon d("abcab");
    char paires[] = "a1b^a2";
    EXPECT_EQ(STR::Remplace(d.p(), paires), 4);
    EXPECT_EQ(d.str(), "1c1");
    Tampon e("C:/A\\B/C");
    EXPECT_EQ(STR::C47_92(e.p()), 2);
    EXPECT_EQ(e.str(), "C:\\A\\B\\C");
    EXPECT_EQ(STR::C92_47(e.p()), 3);
    EXPECT_EQ(e.str(), "C:/A/B/C");
}

TEST(STR, Escaping)
{
    char paires[] = "'\x01;\x04";
    const struct {
        const char* in;
        int mode, count;
        const char* packe;
    } kCas[] = {
        {"x\\'y\\;z", 0, 2, "x\\\x01y\\\x04z"},
        {"x'y;z", 0, 0, "x'y;z"},           // without '\' nothing changes in mode 0
        {"a;b'", 1, 2, "a\\\x04" "b\\\x01"},
        {";a", 1, 1, "\x04" "a"},           // the first character takes no '\'
        {"a\\;", 1, 1, "a\\\x04"},          // nor one after a '\'
        {";", 1, 0, ";"},                   // shorter than 2: nothing
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.in << ' ' << c.mode);
        Tampon t(c.in);
        EXPECT_EQ(STR::Chr_special_packe(t.p(), paires, c.mode), c.count);
        EXPECT_EQ(t.str(), c.packe);
    }
    Tampon a("x\\\x01y\\\x04z"), b("a\\\x04" "b\\\x01");
    EXPECT_EQ(STR::Chr_special_depacke(a.p(), paires, 0), 2);
    EXPECT_EQ(a.str(), "x\\'y\\;z");
    EXPECT_EQ(STR::Chr_special_depacke(b.p(), paires, 1), 2);
    EXPECT_EQ(b.str(), "a;b'");
}

// The 21 pairs, as Python's codecs write them (data/cp850_cp1252.txt).
std::vector<std::pair<int, int>> pairesDePython()
{
    std::ifstream f(std::string(TAVIK_SOURCE_DIR) + "/fundal/tests/data/cp850_cp1252.txt");
    std::vector<std::pair<int, int>> out;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        int dos = 0, win = 0;
        s >> dos >> win;
        out.emplace_back(dos, win);
    }
    return out;
}

TEST(STR, CodePagesAgainstPythonsCodecs)
{
    const auto paires = pairesDePython();
    ASSERT_EQ(paires.size(), 21u);
    std::set<int> versWin, versDos;
    for (const auto& [dos, win] : paires) {
        SCOPED_TRACE(testing::Message() << dos << " <-> " << win);
        char a[2] = {static_cast<char>(dos), 0};
        char b[2] = {static_cast<char>(win), 0};
        EXPECT_EQ(STR::Win_dos(a, 0), 1);
        EXPECT_EQ(static_cast<unsigned char>(a[0]), win);
        EXPECT_EQ(STR::Win_dos(b, 1), 1);
        EXPECT_EQ(static_cast<unsigned char>(b[0]), dos);
        versWin.insert(dos);
        versDos.insert(win);
    }
    // Every other byte is left alone, each way.
    for (int c = 1; c < 256; ++c) {
        char a[2] = {static_cast<char>(c), 0};
        char b[2] = {static_cast<char>(c), 0};
        if (!versWin.count(c)) {
            EXPECT_EQ(STR::Win(a), 0) << c;
        }
        if (!versDos.count(c)) {
            EXPECT_EQ(STR::Dos(b), 0) << c;
        }
    }
    // One look-up a character: « (850: 0xAE) gives 0xAB, which is not then
    // taken for ½ (850: 0xAB).
    Tampon t("\xAE\xAB\x82t\x82");
    EXPECT_EQ(STR::Win(t.p()), 4);
    EXPECT_EQ(t.str(), "\xAB\xBD\xE9t\xE9");
    EXPECT_EQ(STR::Dos(t.p()), 4);
    EXPECT_EQ(t.str(), "\xAE\xAB\x82t\x82");
    EXPECT_EQ(STR::Win(nullptr), 0);
}

TEST(STR, LayersAndWideText)
{
    const struct {
        const char *in, *out;
    } kCas[] = {{"ZONE$COUCHE", "COUCHE"}, {"$X", "$X"}, {"ABC", "ABC"}, {"A$B$C", "B$C"}, {"A$", ""}};
    for (const auto& c : kCas) EXPECT_STREQ(STR::Layer(c.in), c.out) << c.in;
    EXPECT_EQ(STR::Layer(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_STREQ(STR::Layer(u"ZONE$Été"), "\xC9t\xE9");

    EXPECT_STREQ(STR::WideToChar(u"Été"), "\xC9t\xE9");
    EXPECT_STREQ(STR::WideToChar(u""), "");
    // A narrow text handed over as wide is copied as it is.
    alignas(sys::wchar) const char narrow[] = "AB\0\0";
    EXPECT_STREQ(STR::WideToChar(reinterpret_cast<const sys::wchar*>(narrow)), "AB");
    EXPECT_EQ(STR::WideToChar(nullptr), nullptr);
    // A long text grows the shared buffer.
    const std::u16string longue(5000, u'x');
    EXPECT_EQ(std::string(STR::WideToChar(longue.c_str())), std::string(5000, 'x'));
}

TEST(STR, Patterns)
{
    const struct {
        const char *text, *pattern, *controls;
        int result;
    } kCas[] = {
        {"A", "~A,*", nullptr, 0},
        {"B", "~A,*", nullptr, 1},
        {"ABC", "AB*", nullptr, 1},
        {"AB", "AB*", nullptr, 1},
        {"AXC", "A?C", nullptr, 1},
        {"AX", "A?C", nullptr, 0},     // a pattern character past the text
        {"ABCD", "ABC", nullptr, 0},   // the text goes on
        {"abc", "ABC", nullptr, 0},    // case counts
        {"ABC", "X,ABC", nullptr, 1},
        {"ABC", "~~ABC", nullptr, 1},  // two negations
        {"ABC", "X,", nullptr, 0},
        {"", "A", nullptr, 0},
        {nullptr, "A", nullptr, 0},
        {"X", "", nullptr, 1},
        {"X", nullptr, nullptr, 1},
        {"A,B", "A,B", ";", 1},        // ',' is no separator with these controls
        {"AB", "A*", ";", 0},          // nor '*' "any rest"
        {"A*", "A*", ";", 1},
        {"AB", "A*", ";*", 1},
        {"A", "~A", ";*", 0},          // without '~' control: ~ is a character
        {"~A", "~A", ";*", 1},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " / "
                                        << (c.pattern ? c.pattern : "(null)"));
        EXPECT_EQ(STR::Teste_ASCII(c.text, c.pattern, c.controls), c.result);
    }
}

TEST(STR, NumbersAndIntegers)
{
    const struct {
        const char* text;
        int from, result;
    } kNum[] = {
        {"12.5abc", 0, 4}, {"abc-12", -1, 2}, {"abc-", -1, 0}, {"x7", -1, 1}, {"+12+3", 0, 3},
        {"-", 0, 1},       {"", 0, 0},        {"", -1, 0},     {"7.", -1, 2}, {".", -1, 0},
        {"ab+", -1, 0},    {"1-2", -1, 1},
    };
    for (const auto& c : kNum) {
        EXPECT_EQ(STR::Num(c.text, c.from), c.result) << c.text << ' ' << c.from;
        const std::u16string wide(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(STR::Num(wide.c_str(), c.from), c.result) << c.text << " (wide)";
    }
    const struct {
        const char* text;
        int result;
    } kEntier[] = {
        {"  - 42 ", 1}, {"4 2", 0}, {"", 1}, {"+", 1}, {"12a", 0}, {"--1", 0}, {"\t+7\t", 1},
    };
    for (const auto& c : kEntier) EXPECT_EQ(STR::Entier(c.text), c.result) << '"' << c.text << '"';
    // Only the first 1,007 characters are read: a letter beyond them is not seen.
    std::string longue(1100, '5');
    longue[1050] = 'x';
    EXPECT_EQ(STR::Entier(longue.c_str()), 1);
    longue[1000] = 'x';
    EXPECT_EQ(STR::Entier(longue.c_str()), 0);
}

TEST(STR, Hexadecimal)
{
    const struct {
        const char* hex;
        std::vector<unsigned char> bytes;
    } kCas[] = {
        {"0a-FF", {0x0A, 0xFF}}, {"A-B", {0x0A, 0x0B}}, {"", {}},           {"xyz", {}},
        {"123", {0x12, 0x03}},   {"fF0", {0xFF, 0x00}},
        {"é1", {0xE1}},  // é is read as its capital E
    };
    for (const auto& c : kCas) {
        unsigned char out[16] = {};
        const int n = STR::BinFromHex(c.hex, out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.bytes) << c.hex;
    }
    const unsigned char data[] = {0x0A, 0xFF, 0x00};
    char out[16];
    EXPECT_EQ(STR::HexFromBin(data, 3, out, '-'), 3);
    EXPECT_STREQ(out, "0A-FF-00");
    EXPECT_EQ(STR::HexFromBin(data, 2, out, 0), 2);
    EXPECT_STREQ(out, "0AFF");
    EXPECT_EQ(STR::HexFromBin(data, 0, out, '-'), 0);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(STR::HexFromBin(data, 3), "0AFF00");
}

std::string dateLocale(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char s[32];
    std::snprintf(s, sizeof s, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return s;
}

TEST(STR, Dates)
{
    const struct {
        const char* text;
        int fin;
        const char* out;
    } kCas[] = {
        {"3/2/99", 0, "03/02/1999"},
        {"2/2024", 1, "29/02/2024"},   // day 31 lowered to February's last
        {"2/2023", 1, "28/02/2023"},
        {"31/4/2023", 0, "30/04/2023"},
        {"45/1/2023", 0, "31/01/2023"},
        {"/2023", 1, "31/12/2023"},
        {"/2023", 0, "01/01/2023"},
        {"2023", 0, "01/01/2023"},
        {"1/2/3/2024", 0, "02/03/2024"},  // fields before the last three are ignored
        {"15/6/49", 0, "15/06/2049"},
        {"15/6/50", 0, "15/06/1950"},
        {"1/13/2023", 0, ""},           // no thirteenth month
        {"", 0, ""},
        {"99999999999999/1/2023", 0, "31/01/2023"},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.text);
        long long t = -5;
        EXPECT_STREQ(STR::StrDate(c.text, c.fin, &t), c.out);
        if (*c.out) {
            // The time value is that day at noon, local time.
            std::tm tm{};
            const std::time_t tt = static_cast<std::time_t>(t);
            localtime_r(&tt, &tm);
            EXPECT_EQ(dateLocale(tt), c.out);
            EXPECT_EQ(tm.tm_hour, 12);
        }
    }
    long long t = -5;
    EXPECT_STREQ(STR::StrDate(nullptr, 0, &t), "");
    EXPECT_EQ(t, -5);  // not written
    EXPECT_EQ(std::string(STR::StrDate("0/0/0", 0, &t)), dateLocale(0));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(std::string(STR::StrDate("*", 0, nullptr)), dateLocale(std::time(nullptr)));
}

std::vector<short> liste(const short* p)
{
    std::vector<short> out;
    if (!p) return out;
    for (; *p != -10; ++p) out.push_back(*p);
    out.push_back(-10);
    return out;
}

TEST(STR, IntegerLists)
{
    Tampon a("1,2 3|*");
    short* p = STR::Decode(a.p());
    EXPECT_EQ(liste(p), (std::vector<short>{1, 2, 3, -9, -10}));
    Tampon r0("R0");
    EXPECT_EQ(STR::Decode(r0.p()), p);  // kept in slot 0
    Tampon b(" 4,, 5 ");
    short* q = STR::Decode(b.p());  // slot 0 again: the first list is freed
    EXPECT_EQ(liste(q), (std::vector<short>{4, 5, -10}));

    Tampon c("s3,7,abc");  // put in capitals in place
    short* s3 = STR::Decode(c.p());
    EXPECT_EQ(c.str(), "S3,7,ABC");
    EXPECT_EQ(liste(s3), (std::vector<short>{7, 0, -10}));
    Tampon r3("R3"), e3("E3");
    EXPECT_EQ(STR::Decode(r3.p()), s3);
    EXPECT_EQ(STR::Decode(e3.p()), nullptr);
    EXPECT_EQ(STR::Decode(r3.p()), nullptr);

    Tampon d("S22 8");  // kept nowhere: the caller frees it
    short* libre = STR::Decode(d.p());
    EXPECT_EQ(liste(libre), (std::vector<short>{8, -10}));
    std::free(libre);

    for (const char* nul : {"S23,1", "S-1,1", "R22", "E22", "", ", |", "S5"}) {
        Tampon t(nul);
        EXPECT_EQ(STR::Decode(t.p()), nullptr) << nul;
    }
    Tampon e0("E0"), r00("R0");
    EXPECT_EQ(STR::Decode(e0.p()), nullptr);
    EXPECT_EQ(STR::Decode(r00.p()), nullptr);
    EXPECT_EQ(STR::Decode(nullptr), nullptr);
}

std::vector<std::string> champs(const MyPCharArray& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i) out.emplace_back(a[static_cast<unsigned>(i)]);
    return out;
}

TEST(STR, Splitting)
{
    const struct {
        const char* text;
        char sep;
        int flags;
        int result;
        std::vector<std::string> fields;
    } kCas[] = {
        {"a ; b;;c;", ';', 0, 4, {"a", "b", "", "c"}},
        {"'a;b", ';', 0, 0, {}},
        {"  a,b  ", ',', 0, 2, {"a", "b"}},
        {"a;b;c;d", ';', 2, 2, {"a", "b", "c;d"}},  // the third keeps the rest
        {"a;b", ';', 2, 2, {"a", "b"}},
        {"x\xBBy;z", ';', 0, 2, {"x;y", "z"}},
        {"x\xBBy,z", ',', 0, 2, {"x\xBBy", "z"}},
        {"\"a;b\";c", ';', 0x10000, 2, {"\"a;b\"", "c"}},
        {"\"a;b\";c", ';', 0x30000, 2, {"a;b", "c"}},
        {"\"a\\\"b;c\";d", ';', 0x10000, 2, {"\"a\\\"b;c\"", "d"}},
        {"\"a;b", ';', 0x30000, 1, {"a;b"}},
        {"\"a;b\";c", ';', 0, 3, {"\"a", "b\"", "c"}},
        {"a;b\r\nc;d", ';', 0, 2, {"a", "b"}},
        {"a\x1A;b", ';', 0, 1, {"a"}},
        {";", ';', 0, 1, {""}},
        {"", ';', 0, 0, {}},
        {"a \t;\t b \t", ';', 0, 2, {"a", "b"}},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << std::hex << c.flags);
        Tampon t(c.text);
        MyPCharArray a;
        EXPECT_EQ(STR::Separe(t.p(), c.sep, a, c.flags), c.result);
        EXPECT_EQ(champs(a), c.fields);
        if (a.GetSize() > 0) {
            EXPECT_EQ(a.m_pData[a.GetSize()], nullptr);
        }
    }
    // 0x40000 writes over the old fields from index 0 and keeps the others.
    Tampon d("x;y;z"), e("u;v");
    MyPCharArray a;
    STR::Separe(d.p(), ';', a, 0);
    EXPECT_EQ(STR::Separe(e.p(), ';', a, 0x40000), 2);
    EXPECT_EQ(champs(a), (std::vector<std::string>{"u", "v", "z"}));
}

TEST(MyPCharArray, GrowsCutsAndCopies)
{
    char texte[] = "t";
    MyPCharArray a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a[0], nullptr);
    EXPECT_EQ(a.SetAt(5, texte), 5);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[2], nullptr);
    EXPECT_EQ(a[5], texte);
    EXPECT_EQ(a.m_pData[6], nullptr);
    EXPECT_GE(a.m_nMax, 7);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(a.Add(texte), 6 + i);
    EXPECT_EQ(a.GetSize(), 1006);
    EXPECT_EQ(a.m_pData[1006], nullptr);
    EXPECT_EQ(a.SetAt(-1, texte), -1);

    EXPECT_EQ(a.SetSize(3), 0);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[3], nullptr);
    EXPECT_EQ(a.SetSize(8), 8);  // grown with nulls, not the old pointers
    for (unsigned i = 3; i < 8; ++i) EXPECT_EQ(a[i], nullptr) << i;
    EXPECT_EQ(a.SetSize(-4), 0);
    EXPECT_EQ(a.GetSize(), 0);

    // Copies hold blocks of their own: both are freed, once each.
    MyPCharArray b;
    b.Add(texte);
    MyPCharArray c = b;
    MyPCharArray d;
    d = b;
    b.SetAt(0, nullptr);
    EXPECT_EQ(c[0], texte);
    EXPECT_EQ(d[0], texte);
    EXPECT_EQ(d.GetSize(), 1);
}

}  // namespace
