// Text encodings at the edges of the suite.
//   Narrow text inside the suite is Windows-1252; UTF-8 is what the
//   terminal, SQLite and the file names on disk speak; UTF-16 is the
//   platform's wide text (char16_t, never 32-bit wchar_t).
//   The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
//   0x90, 0x9D) map to the C1 controls of the same number, as the platform
//   does, so every byte string survives a round trip.
//   Characters with no Windows-1252 byte become '?'; so does each byte of a
//   malformed UTF-8 sequence and each unpaired UTF-16 surrogate.
#pragma once

#include <string>
#include <string_view>

#include "platform/sys/api.h"

namespace sys {

using wchar = char16_t;
using wstring = std::u16string;

SYS_API std::string toUtf8(std::string_view cp1252);
SYS_API std::string fromUtf8(std::string_view utf8);
SYS_API std::u16string toUtf16(std::string_view cp1252);
SYS_API std::string fromUtf16(std::u16string_view utf16);

// The UTF-8 bytes of a code point, appended to out.
SYS_API void appendUtf8(std::string& out, char32_t u);

// Unicode code point of a Windows-1252 byte, and back (-1 when none).
SYS_API char32_t cp1252ToUnicode(unsigned char c);
SYS_API int unicodeToCp1252(char32_t u);

// Case of a Windows-1252 byte by the platform's Unicode rules (é <-> É,
// œ <-> Œ, ÿ <-> Ÿ ...; ß, µ and ÷ have no other case).
SYS_API unsigned char upperCp1252(unsigned char c);
SYS_API unsigned char lowerCp1252(unsigned char c);

// Equality and order of two Windows-1252 texts without regard to case, as
// the platform compares file, key and section names.
SYS_API bool equalsNoCase(std::string_view a, std::string_view b);
SYS_API int compareNoCase(std::string_view a, std::string_view b);

}  // namespace sys
