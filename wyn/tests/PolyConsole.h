// The polyline command and edit-session tests' runs of the console host:
// a script (one answer per line) run by cadconsole with the test plug-in,
// optionally on a drawing, the drawing saved and read back by
// python3-ezdxf (data/spoly_lit.py).
#pragma once

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/encoding.h"
#include "testsupport/child.h"

namespace wyntest {

struct Console {
    std::string sortie;  // what the command line showed (Windows-1252)
    std::string dessin;  // spoly_lit.py's lines of the saved drawing
    int rc = -1;
};

// options of spoly_lit.py ("-s" shapes, "-l" layers).
inline Console console(const std::string& script, const std::string& entree = "", const std::string& options = "",
                       const std::string& nom = "spoly")
{
    const std::string racine = tavik::test::rootPath();
    const std::string scr = racine + "/" + nom + ".scr", dxf = racine + "/" + nom + "_out.dxf";
    tavik::test::writeHostFile(scr, script);
    std::vector<std::string> argv = {CADCONSOLE, "-l", WYN_TESTPLUGIN, "-s", scr, "-o", dxf, "-k"};
    if (!entree.empty()) {
        argv.push_back("-i");
        argv.push_back(entree);
    }
    Console c;
    c.sortie = sys::fromUtf8(tavik::test::runProgram(argv, &c.rc, 120000));
    std::vector<std::string> lit = {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/spoly_lit.py"};
    for (size_t i = 0; i < options.size(); i += 3) lit.push_back(options.substr(i, 2));
    lit.push_back(dxf);
    int prc = -1;
    c.dessin = tavik::test::runProgram(lit, &prc);
    EXPECT_EQ(prc, 0) << c.dessin;
    return c;
}

// The lines of the drawing that describe polylines.
inline std::vector<std::string> polys(const Console& c)
{
    std::vector<std::string> r;
    size_t i = 0;
    while (i < c.dessin.size()) {
        size_t j = c.dessin.find('\n', i);
        if (j == std::string::npos) j = c.dessin.size();
        const std::string l = c.dessin.substr(i, j - i);
        if (l.rfind("POLY ", 0) == 0) r.push_back(l);
        i = j + 1;
    }
    return r;
}

// The numbers of a POLY line's vertices, 9 per vertex (x y z bulge flags
// form qualifier width thickness).
inline std::vector<double> sommets(const std::string& ligne)
{
    const size_t barre = ligne.find('|');
    std::string corps = barre == std::string::npos ? "" : ligne.substr(barre + 1);
    for (char& c : corps)
        if (c == ';') c = ' ';
    std::vector<double> r;
    std::istringstream in(corps);
    in.imbue(std::locale::classic());
    for (double d; in >> d;) r.push_back(d);
    return r;
}

}  // namespace wyntest
