// Shared by the record tests: the plug-in's print routine captured while a
// Sortie lives, and a record's type set by name.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "wyn/channels/Codes.h"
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

// The type of a record by its name (copied: the name is upper-cased).
inline void type(_UENT* r, const char* nom)
{
    char t[16];
    std::snprintf(t, sizeof t, "%s", nom);
    ASSERT_EQ(e_write(r, 0, t), 1) << nom;
}

}  // namespace wyntest
