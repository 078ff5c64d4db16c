// printf on 16-bit wide formats, with the platform's wide rules
// (library-internal):
//   %s, %ls, %ws  a wide text (const sys::wchar*); %hs, %S a narrow one
//   %c, %lc       a wide character; %hc, %C a narrow one
//   numbers as printf with the C rules (decimal point); %n writes nothing.
// A narrow byte becomes the wide character of the same value, so that the
// low byte of each character gives the narrow text back. A null text
// prints "(null)".
#pragma once

#include <cstdarg>
#include <string>

namespace fundal {

std::u16string vformatLarge(const char16_t* format, va_list args);

}  // namespace fundal
