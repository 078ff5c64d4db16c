/*
 * Converts text between UTF-16 and bytes, compares it without regard to case, reads integers and
 * formats lines from typed arguments. The conversions replace what they cannot represent and
 * report no error. Comparisons without case go through one character mapping, upper, which keeps
 * the length of the text. The formatter takes its arguments in order and turns the digits of
 * numbers into wide text through fromOctets. No function keeps state between calls.
 */
#include "tools/trox/Texte.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/sys/encoding.h"

namespace trox {

WStr fromSys(std::string_view cp1252) { return sys::toUtf16(cp1252); }
std::string toSys(WView text) { return sys::fromUtf16(text); }

std::string octets(WView text)
{
    std::string out(text.size(), '\0');
    // The high byte is lost, not replaced: œ (0x153) comes out as 0x53, the letter S.
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

std::string utf8(WView text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        char32_t u = c;
        // Two surrogates make one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The low half is then skipped, and a half without its partner becomes '?'.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            u = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            u = U'?';
        }
        sys::appendUtf8(out, u);
    }
    return out;
}

WStr fromUtf8(std::string_view text)
{
    WStr out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t u = U'?';
        size_t n = 1;
        if (c < 0x80) {
            u = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            // The mask keeps the data bits of the first byte: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, which is é.
            char32_t v = c & (0x7F >> n);
            // A sequence cut off by the end of the text is refused here, before the loop could
            // read past it.
            bool ok = i + n <= text.size();
            for (size_t k = 1; ok && k < n; ++k) {
                const unsigned char cc = static_cast<unsigned char>(text[i + k]);
                ok = (cc & 0xC0) == 0x80;
                v = (v << 6) | (cc & 0x3F);
            }
            // After a bad sequence u is still '?' and the reading resumes one byte further, so a
            // valid character just behind the bad byte is not swallowed.
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v < 0xE000)) u = v;
            else n = 1;
        }
        if (u >= 0x10000) {
            u -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (u >> 10));
            out += static_cast<char16_t>(0xDC00 + (u & 0x3FF));
        } else {
            out += static_cast<char16_t>(u);
        }
        i += n;
    }
    return out;
}

WStr fromOctets(std::string_view bytes)
{
    WStr out(bytes.size(), u'\0');
    // The cast matters where char is signed: byte 0xE9 would otherwise be extended to 0xFFE9.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

namespace {

// Works on one UTF-16 unit and gives one back. Beyond ASCII and Latin-1 it knows œ, š and ž, and
// other characters return unchanged.
char16_t upper(char16_t c)
{
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (c < 0x100) {
        // Latin-1 letters: à..þ but ÷, and ÿ.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
        if (c == 0xFF) return 0x178;
        return c;
    }
    if (c == 0x153) return 0x152;  // œ
    if (c == 0x161) return 0x160;  // š
    if (c == 0x17E) return 0x17D;  // ž
    return c;
}

}  // namespace

WStr majuscules(WView text)
{
    WStr out(text);
    for (char16_t& c : out) c = upper(c);
    return out;
}

bool egauxSansCasse(WView a, WView b)
{
    // Since upper maps one unit to one unit, texts of different lengths cannot be equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// substr shortens the range to what text holds, so a text shorter than debut compares unequal. An
// empty debut matches any text.
bool commencePar(WView text, WView debut) { return text.substr(0, debut.size()) == debut; }

bool commenceParSansCasse(WView text, WView debut)
{
    return text.size() >= debut.size() && egauxSansCasse(text.substr(0, debut.size()), debut);
}

long entier(WView text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) neg = text[i++] == u'-';
    long long v = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && v < 1000000000000LL) v = v * 10 + (text[i++] - u'0');
    // The digit loop stops once v reaches 10^12, which keeps v from overflowing, and larger values
    // are limited here: "99999999999" gives 2147483647, and with a minus sign -2147483647.
    if (v > 2147483647) v = 2147483647;
    return static_cast<long>(neg ? -v : v);
}

WStr formate(WView f, const std::vector<Arg>& args, std::size_t max)
{
    WStr out;
    out.reserve(f.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < f.size() && out.size() < max; ++i) {
        if (f[i] != u'%') {
            out += f[i];
            continue;
        }
        // A lone '%' at the end of the format prints nothing.
        if (++i >= f.size()) break;
        if (f[i] == u'%') {
            out += u'%';
            continue;
        }
        bool left = false, zero = false;
        // The flags '+' and ' ' are accepted but have no effect.
        for (; i < f.size() && (f[i] == u'-' || f[i] == u'0' || f[i] == u'+' || f[i] == u' '); ++i) {
            if (f[i] == u'-') left = true;
            if (f[i] == u'0') zero = true;
        }
        size_t width = 0;
        // Width is limited to 1000 and precision to 100, so a long run of digits can neither
        // overflow nor ask for huge padding.
        for (; i < f.size() && f[i] >= u'0' && f[i] <= u'9'; ++i) width = std::min<size_t>(width * 10 + (f[i] - u'0'), 1000);
        int precision = -1;
        if (i < f.size() && f[i] == u'.') {
            precision = 0;
            for (++i; i < f.size() && f[i] >= u'0' && f[i] <= u'9'; ++i) precision = std::min(precision * 10 + (f[i] - u'0'), 100);
        }
        while (i < f.size() && (f[i] == u'h' || f[i] == u'l' || f[i] == u'L' || f[i] == u'z')) ++i;
        if (i >= f.size()) break;
        const char16_t conv = f[i];
        // Once the arguments run out the conversion is dropped with its padding, and the plain
        // text after it is still printed.
        if (next >= args.size()) continue;
        const Arg& a = args[next++];
        WStr piece;
        char buf[400];
        switch (conv) {
        case u's':
            // A number given to %s prints nothing but its padding, yet it has been consumed, so
            // the following conversions keep their arguments.
            if (a.kind == Arg::Texte) {
                piece = WStr(precision >= 0 ? a.s.substr(0, static_cast<size_t>(precision)) : a.s);
            }
            break;
        case u'c':
            if (a.kind != Arg::Texte && a.kind != Arg::Reel) piece = WStr(1, static_cast<char16_t>(a.i));
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            // A real loses its decimals here: 2.9 prints as 2.
            long long v = a.kind == Arg::Reel ? static_cast<long long>(a.d) : a.i;
            int n = 0;
            // %u keeps the low 32 bits, so -1 prints as 4294967295, while %x shows all 64 bits.
            if (conv == u'u') n = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(static_cast<std::uint32_t>(v)));
            else if (conv == u'x') n = std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
            else if (conv == u'X') n = std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
            else n = std::snprintf(buf, sizeof buf, "%lld", v);
            piece = fromOctets(std::string_view(buf, static_cast<size_t>(n > 0 ? n : 0)));
            break;
        }
        case u'f': {
            // Numbers with the C rules whatever the process locale.
            const double v = a.kind == Arg::Reel ? a.d : static_cast<double>(a.i);
            const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision < 0 ? 6 : precision);
            // When the digits do not fit in buf, to_chars reports an error and the piece stays
            // empty.
            piece = fromOctets(std::string_view(buf, r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0));
            break;
        }
        default:
            break;
        }
        // "%6.2f" with 3.14159 gives "3.14" and two blanks before it; with '-' the blanks follow,
        // and the '0' flag is then ignored.
        if (piece.size() < width) {
            const WStr pad(width - piece.size(), zero && !left && conv != u's' ? u'0' : u' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    // The loop tests the size before each item, so the last piece may run past max and is cut
    // here.
    if (out.size() > max) out.resize(max);
    return out;
}

}  // namespace trox
