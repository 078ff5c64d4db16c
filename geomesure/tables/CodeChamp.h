// Field codes of the survey tables: a text of one to four characters
// ("05", "TY", "APP", "PRIS") packed into a 32-bit integer, so that codes
// compare and switch as numbers.
//   Packing: at most the first four character positions; stops early at
//   the end, "=", "," or ";"; a blank (space or tab) is skipped but uses up
//   its position; every other character c gives code = code * 256 + c, c
//   taken as a signed byte. "05", " 05", "05 " and "05=" pack to 0x3035.
//   Threads: __CodeStr's text is one buffer of the library, valid until the
//   next call: one thread.
#pragma once

#include "geomesure/api.h"

// The packed code of text; 0 for a null or empty text.
GEOMESURE_API int __Code(const char* text);
// The non-zero bytes of code, most significant first.
GEOMESURE_API const char* __CodeStr(int code);

// Literal codes for switches: CODE("05") == __Code("05").
constexpr int CODE(const char (&t)[2]) { return t[0]; }
constexpr int CODE(const char (&t)[3]) { return t[0] * 256 + t[1]; }
constexpr int CODE(const char (&t)[4]) { return (t[0] * 256 + t[1]) * 256 + t[2]; }
constexpr int CODE(const char (&t)[5])
{
    return ((t[0] * 256 + t[1]) * 256 + t[2]) * 256 + t[3];
}
