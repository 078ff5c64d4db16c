// What the plug-in prints, kept for the tests: install `capture` as the
// print function and read `imprime`.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace impression {

inline std::string imprime;

inline int capture(const char* format, ...)
{
    va_list a;
    va_start(a, format);
    char t[1000];
    std::vsnprintf(t, sizeof t, format, a);
    va_end(a);
    imprime += t;
    return 1;
}

}  // namespace impression
