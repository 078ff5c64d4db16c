// Shared by the terrain tests: source layers made from points and lines,
// the structure of a face layer checked, its faces and points written for
// the references, CGAL's triangulation (cgal_triangule) and the Python
// checker (data/delaunay_oracle.py) run on them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/child.h"
#include "wyn/terrain/Faces.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"

namespace wyntest {

using terrain::Ipt;

inline std::vector<Vecteur*> faces_de(Couche* c)
{
    std::vector<Vecteur*> r;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v))
        if (vc_type_base(v->type) == VC_FACE3) r.push_back(v);
    return r;
}

inline std::vector<Vecteur*> vecteurs_de(Couche* c)
{
    std::vector<Vecteur*> r;
    for (Vecteur* v = c ? vc_premier(c) : nullptr; v; v = vect_suivant(c, v)) r.push_back(v);
    return r;
}

inline int32_t hauteur_de(const Vecteur* v, int i = 0)
{
    int32_t p[3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
    return p[2];
}

// Every face unmarked, clockwise with a positive area; every link answered
// by a back link across the same two vertices. The sum of the areas (m²).
inline double verifie_faces(Couche* c)
{
    double somme = 0;
    for (Vecteur* f : faces_de(c)) {
        EXPECT_EQ(f->type, VC_FACE3);
        const int64_t a = terrain::aire2(f);
        EXPECT_GT(a, 0) << "face à l'envers";
        somme += double(a) / 2 * 1e-8;
        for (int k = 0; k < 3; ++k) {
            Vecteur* n = terrain::lien(f, k);
            if (!n) continue;
            const int j = terrain::cote_retour(n, f);
            EXPECT_GE(j, 0) << "lien sans retour";
            if (j < 0) continue;
            EXPECT_TRUE(terrain::meme_plan(terrain::sommet(n, j), terrain::sommet(f, terrain::suiv(k))));
            EXPECT_TRUE(terrain::meme_plan(terrain::sommet(n, terrain::suiv(j)), terrain::sommet(f, k)));
        }
    }
    return somme;
}

inline std::string texte_faces(Couche* c)
{
    std::ostringstream o;
    for (Vecteur* f : faces_de(c)) {
        o << 'F';
        for (int i = 0; i < 3; ++i) {
            const Ipt p = terrain::sommet(f, i);
            o << ' ' << p.x << ' ' << p.y;
        }
        o << '\n';
    }
    return o.str();
}

inline std::vector<std::pair<int32_t, int32_t>> positions_de(Couche* c)
{
    std::vector<std::pair<int32_t, int32_t>> r;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
        const int n = vc_nombre_points(v->type);
        for (int i = 0; i < n; ++i) {
            int32_t p[3];
            std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
            r.emplace_back(p[0], p[1]);
        }
    }
    return r;
}

// The distinct plan positions of the faces' vertices, in order of first
// appearance; the constraints: the break-line edges (bits 0-2).
struct Sommets {
    std::vector<std::pair<int32_t, int32_t>> points;
    std::map<std::pair<int32_t, int32_t>, int> indice;
    std::set<std::pair<int, int>> contraintes;

    int de(const Ipt& p)
    {
        const auto k = std::make_pair(p.x, p.y);
        const auto it = indice.find(k);
        if (it != indice.end()) return it->second;
        indice[k] = static_cast<int>(points.size());
        points.push_back(k);
        return static_cast<int>(points.size()) - 1;
    }
};

inline Sommets sommets_de(Couche* c, const std::vector<std::pair<int32_t, int32_t>>& en_plus = {})
{
    Sommets s;
    for (Vecteur* f : faces_de(c))
        for (int k = 0; k < 3; ++k) {
            const int a = s.de(terrain::sommet(f, k)), b = s.de(terrain::sommet(f, terrain::suiv(k)));
            if (terrain::est_rupture(f, k)) s.contraintes.insert({std::min(a, b), std::max(a, b)});
        }
    for (const auto& p : en_plus) s.de({p.first, p.second, 0});
    return s;
}

// Faces made in c from vertex triples (clockwise), each linked to the face
// that runs the same edge the other way.
inline std::vector<Vecteur*> faces_liees(Couche* c, const std::vector<std::array<Ipt, 3>>& t)
{
    std::vector<Vecteur*> f;
    for (const auto& s : t) f.push_back(terrain::face_nouvelle(c, s[0], s[1], s[2]));
    for (size_t i = 0; i < f.size(); ++i)
        for (int k = 0; k < 3; ++k)
            for (size_t j = 0; j < f.size(); ++j)
                for (int m = 0; m < 3; ++m)
                    if (i != j && terrain::meme_plan(t[i][k], t[j][(m + 1) % 3]) &&
                        terrain::meme_plan(t[i][(k + 1) % 3], t[j][m]))
                        terrain::ecrit_lien(f[i], k, f[j]);
    return f;
}

// The checker's answer, by key.
struct Verdict {
    std::map<std::string, std::string> v;
    std::string brut;
    long n(const std::string& k) const
    {
        const auto it = v.find(k);
        return it == v.end() ? -1 : std::stol(it->second);
    }
    double aire(int i) const
    {
        std::istringstream in(v.at("AIRE"));
        double a = 0, b = 0;
        in >> a >> b;
        return i == 0 ? a : b;
    }
};

// The faces of c against CGAL ('D' Delaunay, 'C' constrained by the
// break-line edges) and, for 'D', scipy too, on the faces' vertices and the
// points given (the source's, so that one left out shows).
inline Verdict compare_delaunay(Couche* c, char mode, const std::vector<std::pair<int32_t, int32_t>>& en_plus = {})
{
    static int serie = 0;
    const std::string base = tavik::test::rootPath() + "/delaunay" + std::to_string(++serie);
    Sommets s = sommets_de(c, en_plus);
    std::ostringstream p;
    p << mode << '\n';
    for (const auto& q : s.points) p << "P " << q.first << ' ' << q.second << '\n';
    if (mode == 'C')
        for (const auto& e : s.contraintes) p << "S " << e.first << ' ' << e.second << '\n';
    tavik::test::writeHostFile(base + ".pts", p.str());
    tavik::test::writeHostFile(base + ".faces", texte_faces(c));
    int rc = -1;
    const std::string cgal = tavik::test::runProgram({CGAL_TRIANGULE, base + ".pts"}, &rc, 300000);
    EXPECT_EQ(rc, 0) << cgal.substr(0, 500);
    tavik::test::writeHostFile(base + ".cgal", cgal);
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/delaunay_oracle.py",
                                     base + ".pts", base + ".cgal", base + ".faces"};
    if (mode == 'D') argv.push_back("scipy");
    Verdict r;
    r.brut = tavik::test::runProgram(argv, &rc, 300000);
    EXPECT_EQ(rc, 0) << r.brut;
    std::istringstream in(r.brut);
    for (std::string l; std::getline(in, l);) {
        const size_t e = l.find(' ');
        if (e != std::string::npos) r.v[l.substr(0, e)] = l.substr(e + 1);
    }
    return r;
}

}  // namespace wyntest
