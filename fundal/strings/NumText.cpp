#include "fundal/strings/NumText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>

namespace fundal {

std::string gcvt(double value, int digits)
{
    if (std::isnan(value)) return "1.#QNAN";
    if (std::isinf(value)) return value < 0 ? "-1.#INF" : "1.#INF";
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;
    // d.ddddde±x, correctly rounded to digits significant digits.
    char sci[64];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific,
                                 digits - 1);
    std::string s(sci, r.ptr);
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    const size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa;  // the significant digits without the point
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') mantissa += s[i];
    if (value == 0) return sign + "0.";

    std::string out;
    if (exponent < -4 || exponent >= digits) {
        out = mantissa.substr(0, 1) + "." + mantissa.substr(1);
        while (out.back() == '0') out.pop_back();
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent >= 0) {
        out = mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
        while (out.back() == '0') out.pop_back();
    } else {
        out = "0." + std::string(-exponent - 1, '0') + mantissa;
        while (out.back() == '0') out.pop_back();
    }
    return sign + out;
}

namespace {

locale_t localeC()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

}  // namespace

double atofC(const char* text)
{
    if (!text) return 0.0;
    return ::strtod_l(text, nullptr, localeC());
}

int vsnprintfC(char* buffer, std::size_t size, const char* format, va_list args)
{
    // The thread's locale is switched for the call only.
    const locale_t previous = ::uselocale(localeC());
    const int n = std::vsnprintf(buffer, size, format, args);
    ::uselocale(previous);
    return n;
}

std::string vformatC(const char* format, va_list args)
{
    if (!format) return {};
    va_list copie;
    va_copy(copie, args);
    char court[512];
    const int n = vsnprintfC(court, sizeof court, format, copie);
    va_end(copie);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof court) {
        out.assign(court, static_cast<size_t>(n));
    } else if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        vsnprintfC(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    return out;
}

std::string formatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformatC(format, args);
    va_end(args);
    return out;
}

}  // namespace fundal
