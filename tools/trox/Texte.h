// Wide text of Trox (UTF-16, char16_t): conversions at its edges and the
// printf-like formatting of its lines.
//   The system layer takes Windows-1252 paths: toSys/fromSys convert (a
//   character without a byte there becomes '?'). octets keeps the low byte
//   of each character, as the OUT file receives them; utf8 is what the
//   console gets.
//   Formats: %s (wide text), %d %i %u %x (numbers), %c (a character
//   number), %f with a precision, %%; flags '-' and '0', a width and a
//   precision; the length letters h, l, ll, L are read and ignored. A
//   conversion without its argument prints nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trox {

using WStr = std::u16string;
using WView = std::u16string_view;

WStr fromSys(std::string_view cp1252);
std::string toSys(WView text);
std::string octets(WView text);
std::string utf8(WView text);
WStr fromUtf8(std::string_view text);
// Each byte as the character of that number (the inverse of octets).
WStr fromOctets(std::string_view bytes);

// Upper case of the platform (accents kept: é gives É).
WStr majuscules(WView text);
bool egauxSansCasse(WView a, WView b);
bool commencePar(WView text, WView debut);
bool commenceParSansCasse(WView text, WView debut);
// The number at the start of text as atoi reads it (blanks, a sign,
// digits); 0 when none.
long entier(WView text);

// One argument of the formatter.
struct Arg {
    enum Kind { Texte, Entier, NonSigne, Reel } kind;
    WView s;
    long long i = 0;
    double d = 0;
    Arg(const WStr& v) : kind(Texte), s(v) {}
    Arg(const char16_t* v) : kind(Texte), s(v ? WView(v) : WView()) {}
    Arg(WView v) : kind(Texte), s(v) {}
    Arg(int v) : kind(Entier), i(v) {}
    Arg(long v) : kind(Entier), i(v) {}
    Arg(long long v) : kind(Entier), i(v) {}
    Arg(unsigned v) : kind(NonSigne), i(v) {}
    Arg(unsigned long v) : kind(NonSigne), i(static_cast<long long>(v)) {}
    Arg(double v) : kind(Reel), d(v) {}
};

// The text of the format with its arguments, at most max characters.
WStr formate(WView format, const std::vector<Arg>& args, std::size_t max = 1000000);

template <class... A>
WStr wfmt(WView format, const A&... args)
{
    return formate(format, {Arg(args)...});
}

}  // namespace trox
