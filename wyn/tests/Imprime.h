// A print routine for the tests: what the plug-in prints through _print,
// gathered in g_imprime.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

inline std::string g_imprime;

inline int imprimeTest(const char* format, ...)
{
    char texte[2000];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(texte, sizeof texte, format, ap);
    va_end(ap);
    g_imprime += texte;
    return n;
}
