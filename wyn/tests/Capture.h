// The plug-in's print routine captured for a test's lifetime of a Sortie.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "wyn/host/Wyn.h"

namespace wyntest {

inline std::string& texte()
{
    static std::string t;
    return t;
}

inline int capture(const char* format, ...)
{
    char t[8000];
    va_list a;
    va_start(a, format);
    const int n = std::vsnprintf(t, sizeof t, format, a);
    va_end(a);
    texte() += t;
    return n;
}

struct Sortie {
    print_routine avant = _print;
    Sortie()
    {
        texte().clear();
        _print = capture;
    }
    ~Sortie() { _print = avant; }
};

}  // namespace wyntest
