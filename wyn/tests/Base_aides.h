// Shared by the vector-base tests: a clean base and variables for each
// test, vectors made from base-unit coordinates, and their descriptions.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/channels/VariablesDessin.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace wyntest {

class BaseDeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        variables_generales = VariablesGenerales{};
        variables_dessin = VariablesDessin{};
        vc_interruptible = 0;
        vc_plafond = 0;
        prj_reinit_base();
    }
    void TearDown() override { prj_reinit_base(); }
};

inline void posePoints(Vecteur* v, std::initializer_list<int32_t> c)
{
    std::vector<int32_t> p(c);
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p.data(), p.size() * 4);
}

inline Vecteur* point(Couche* c, int32_t x, int32_t y, int32_t z)
{
    Vecteur* v = vect_alloue(c, VC_POINT);
    posePoints(v, {x, y, z});
    vect_boite_propage(v);
    return v;
}

inline Vecteur* ligne(Couche* c, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2)
{
    Vecteur* v = vect_alloue(c, VC_LIGNE);
    posePoints(v, {x1, y1, z1, x2, y2, z2});
    vect_boite_propage(v);
    return v;
}

// A 3D face of three points, with its flags.
inline Vecteur* face(Couche* c, std::initializer_list<int32_t> p, uint8_t drapeaux = 0)
{
    Vecteur* v = vect_alloue(c, VC_FACE3);
    posePoints(v, p);
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurFace3, drapeaux), &drapeaux, 1);
    vect_boite_propage(v);
    return v;
}

// An arc in plan from (x1, y1) to (x2, y2) of that central angle; its
// sagitta as the base stores it.
inline Vecteur* arc(Couche* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double angle, int32_t fleche = -1)
{
    Vecteur* v = vect_alloue(c, VC_ARC);
    posePoints(v, {x1, y1, 0, x2, y2, 0});
    if (fleche < 0) {
        const double corde = std::hypot(double(x2) - x1, double(y2) - y1);
        fleche = static_cast<int32_t>(std::floor(corde / 2 * std::fabs(std::tan(angle / 4)) + 0.5));
    }
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, fleche), &fleche, 4);
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, angle), &angle, 8);
    vect_boite_propage(v);
    return v;
}

// The number a test wrote into a vector's attribute 90.
inline int indexDe(Vecteur* v)
{
    int i;
    std::memcpy(&i, vect_attribut(v, 90), 4);
    return i;
}

// "x,y,z x,y,z ..." of the vector's points.
inline std::string points(const Vecteur* v)
{
    int32_t p[12];
    const int n = vc_nombre_points(v->type);
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), static_cast<size_t>(n) * 12);
    std::string s;
    for (int i = 0; i < n; ++i) {
        char t[64];
        std::snprintf(t, sizeof t, "%s%d,%d,%d", i ? " " : "", p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        s += t;
    }
    return s;
}

// The vectors of a layer or application in chain order, as their codes and
// points (with attributes: the code 1 text too).
inline std::vector<std::string> visites(void* x, int avecTexte = 0)
{
    std::vector<std::string> r;
    for (Vecteur* v = vect_suivant(x, nullptr); v; v = vect_suivant(x, v)) {
        std::string s = std::to_string(v->type) + ":" + points(v);
        if (avecTexte) s += ":" + std::string(static_cast<const char*>(vect_suite(v)) + 33);
        r.push_back(s);
    }
    return r;
}

// The vector numbers an oracle answers before a "|" and those after it.
inline void deuxEnsembles(std::istream& in, std::set<int>& avant, std::set<int>& apres)
{
    bool barre = false;
    for (std::string mot; in >> mot;) {
        if (mot == "|") barre = true;
        else (barre ? apres : avant).insert(std::stoi(mot));
    }
}

// "minx,miny,minz maxx,maxy,maxz" of a packed box.
inline std::string boite(const void* b)
{
    int32_t x[6];
    std::memcpy(x, b, sizeof x);
    char t[128];
    std::snprintf(t, sizeof t, "%d,%d,%d %d,%d,%d", x[0], x[1], x[2], x[3], x[4], x[5]);
    return t;
}

}  // namespace wyntest
