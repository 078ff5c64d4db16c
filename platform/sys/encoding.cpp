#include "platform/sys/encoding.h"

namespace sys {

namespace {

// 0x80-0x9F of Windows-1252; undefined bytes keep their C1 code point.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char toByte(char32_t u)
{
    const int b = unicodeToCp1252(u);
    return static_cast<char>(b < 0 ? '?' : b);
}

}  // namespace

void appendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

char32_t cp1252ToUnicode(unsigned char c)
{
    return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

int unicodeToCp1252(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u) return 0x80 + i;
    return -1;
}

namespace {

// Most names and texts are plain ASCII, the same in every encoding here.
bool ascii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string toUtf8(std::string_view s)
{
    if (ascii(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (unsigned char c : s) appendUtf8(out, cp1252ToUnicode(c));
    return out;
}

std::string fromUtf8(std::string_view s)
{
    if (ascii(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t u = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, u = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, u = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, u = c & 0x07;
        }
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            u = (u << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (u < kMin[len] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)) ok = false;
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out += toByte(u);
        i += len;
    }
    return out;
}

std::u16string toUtf16(std::string_view s)
{
    std::u16string out(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char16_t>(cp1252ToUnicode(static_cast<unsigned char>(s[i])));
    return out;
}

std::string fromUtf16(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            ++i;  // a character outside the first plane has no byte
            out += '?';
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
        } else {
            out += toByte(c);
        }
    }
    return out;
}

namespace {

constexpr unsigned char majuscule(unsigned c)
{
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return static_cast<unsigned char>(c);
    }
}

constexpr unsigned char minuscule(unsigned c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return static_cast<unsigned char>(c);
    }
}

// Tables, so that comparing names (sorting a folder's listing) costs a load
// a byte rather than a call.
struct Casse {
    unsigned char haut[256] = {};
    unsigned char bas[256] = {};
    constexpr Casse()
    {
        for (unsigned c = 0; c < 256; ++c) {
            haut[c] = majuscule(c);
            bas[c] = minuscule(c);
        }
    }
};
constexpr Casse kCasse;

}  // namespace

unsigned char upperCp1252(unsigned char c) { return kCasse.haut[c]; }

unsigned char lowerCp1252(unsigned char c) { return kCasse.bas[c]; }

int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    for (size_t i = 0; i < n; ++i) {
        if (x[i] == y[i]) continue;
        const int u = kCasse.haut[x[i]], v = kCasse.haut[y[i]];
        if (u != v) return u < v ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

}  // namespace sys
