// Numbers as text with the C rules, whatever the process locale: the one
// place where the base library turns doubles into text for files and
// settings, and reads them back.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "fundal/api.h"

namespace fundal {

// The C run time's _gcvt: digits significant digits (1 to 17), fixed
// notation when the decimal exponent lies in [-4, digits), else exponent
// notation with three exponent digits; trailing zeros removed but the
// decimal point kept: 3 -> "3.", 0.5 -> "0.5", 1e20 -> "1.e+020",
// -3.1415e-5 -> "-3.1415e-005". Infinities and NaN as that run time wrote
// them: "1.#INF", "-1.#INF", "1.#QNAN".
FUNDAL_API std::string gcvt(double value, int digits);

// atof with the C rules (decimal point, C white space), never the process
// locale's; 0 when the text holds no number.
FUNDAL_API double atofC(const char* text);

// printf with the C rules (decimal point), whatever the process locale:
// the whole text, however long.
FUNDAL_API std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
FUNDAL_API std::string vformatC(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));
// vsnprintf with the C rules (a decimal point whatever the process locale):
// what the printf-like functions of the library format with.
FUNDAL_API int vsnprintfC(char* buffer, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

}  // namespace fundal
