// Helpers of the polyline tests: polylines built from rows of vertices,
// the points of a chain, and the Python oracles fed with figures.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/child.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace wyntest {

struct S {
    double x, y, z = 0, b = 0;
    uint16_t fl = 0;
    uint8_t forme = 0, qualif = 0;
    double larg = 0, ep = 0;
    int32_t extra = 0;
};

inline CPolyArc3D& remplit(CPolyArc3D& p, std::initializer_list<S> sommets)
{
    for (const S& s : sommets) {
        CPolyVertex v;
        v.set({s.x, s.y, s.z}, s.b, s.larg, s.fl, s.forme, s.qualif, s.extra, s.ep);
        p.ajouteVertex(&v);
    }
    return p;
}

inline std::vector<CPoint3d> points(const CPolyArc3D& p)
{
    std::vector<CPoint3d> r;
    for (const CPolyVertex* v = p.head(); v; v = v->next()) r.push_back(v->m_Pt);
    return r;
}

inline std::vector<double> bulges(const CPolyArc3D& p)
{
    std::vector<double> r;
    for (const CPolyVertex* v = p.head(); v; v = v->next()) r.push_back(v->m_Bulge);
    return r;
}

// "x y bulge" per vertex, a line per polyline (a "C" first when closed).
inline std::string figure(const CPolyArc3D& p)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << ((p.flags() & 1) ? "C" : "O");
    for (const CPolyVertex* v = p.head(); v; v = v->next()) s << ' ' << v->m_Pt.x << ' ' << v->m_Pt.y << ' ' << v->m_Bulge;
    return s.str();
}

// Runs a script of wyn/tests/data with the file of the given lines; its
// standard output.
inline std::string oracle(const std::string& script, const std::string& lignes)
{
    const std::string fichier = tavik::test::rootPath() + "/figures.txt";
    tavik::test::writeHostFile(fichier, lignes);
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/" + script, fichier}, &rc,
        300000);  // shapely's random figures take long on a loaded machine
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

// A number as the C rules write it, whatever the locale.
inline std::string texte(double v)
{
    char t[40];
    auto r = std::to_chars(t, t + sizeof t, v);
    return std::string(t, r.ptr);
}

inline std::vector<double> nombres(const std::string& texte)
{
    std::vector<double> r;
    std::istringstream s(texte);
    s.imbue(std::locale::classic());
    double d;
    while (s >> d) r.push_back(d);
    return r;
}

}  // namespace wyntest
