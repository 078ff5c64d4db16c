// Shared by the record and vector-base tests: the plug-in's print routine
// captured while a Sortie lives, a record's type set by name, golden files.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/child.h"

#include "wyn/channels/Codes.h"
#include "wyn/host/Wyn.h"

namespace wyntest {

inline std::string& texte()
{
    static std::string t;
    return t;
}

// Numbers with the C rules, as the plug-in's printers write them, whatever
// the tests' locale.
inline int capture(const char* format, ...)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    char t[8000];
    va_list a;
    va_start(a, format);
    const locale_t avant = uselocale(c);
    const int n = std::vsnprintf(t, sizeof t, format, a);
    uselocale(avant);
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

// A golden file of wyn/tests/data; TAVIK_MAJ_GOLDEN=1 rewrites it.
inline void golden(const std::string& nom, const std::string& texte)
{
    const std::string chemin = std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/" + nom;
    if (std::getenv("TAVIK_MAJ_GOLDEN")) tavik::test::writeHostFile(chemin, texte);
    EXPECT_EQ(texte, tavik::test::readHostFile(chemin)) << nom;
}

// A point or a real written into a record's code; the write must take.
inline void pt(_UENT* r, int code, double x, double y, double z = 0)
{
    const double p[3] = {x, y, z};
    ASSERT_EQ(e_write(r, code, p), 1);
}

inline void reel(_UENT* r, int code, double v)
{
    ASSERT_EQ(e_write(r, code, &v), 1);
}

// The point held by a record's code.
inline std::vector<double> lpt(_UENT* r, int code)
{
    double p[3];
    std::memcpy(p, e_read(r, code), sizeof p);
    return {p[0], p[1], p[2]};
}

}  // namespace wyntest
