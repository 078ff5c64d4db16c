// The reference triangulations of the mesh tests, by CGAL: reads the file
// given, "D" (Delaunay) or "C" (constrained Delaunay), then lines
// "P x y" (points, numbered from 0 in order) and "S i j" (constraints
// between two points); writes "E i j" (i < j) for each finite edge, then
// "T i j k" for each finite face.
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<unsigned, K>;

template <class T>
void ecrit(const T& t)
{
    std::vector<std::pair<unsigned, unsigned>> aretes;
    for (auto e = t.finite_edges_begin(); e != t.finite_edges_end(); ++e) {
        const auto f = e->first;
        unsigned a = f->vertex(f->cw(e->second))->info(), b = f->vertex(f->ccw(e->second))->info();
        if (a > b) std::swap(a, b);
        aretes.emplace_back(a, b);
    }
    std::sort(aretes.begin(), aretes.end());
    for (const auto& [a, b] : aretes) std::cout << "E " << a << ' ' << b << '\n';
    for (auto f = t.finite_faces_begin(); f != t.finite_faces_end(); ++f)
        std::cout << "T " << f->vertex(0)->info() << ' ' << f->vertex(1)->info() << ' ' << f->vertex(2)->info() << '\n';
}

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::ifstream entree(argv[1]);
    std::string mode, ligne;
    std::getline(entree, mode);
    std::vector<std::pair<K::Point_2, unsigned>> points;
    std::vector<std::pair<unsigned, unsigned>> contraintes;
    while (std::getline(entree, ligne)) {
        std::istringstream in(ligne);
        std::string t;
        in >> t;
        if (t == "P") {
            double x, y;
            in >> x >> y;
            points.emplace_back(K::Point_2(x, y), static_cast<unsigned>(points.size()));
        } else if (t == "S") {
            unsigned i, j;
            in >> i >> j;
            contraintes.emplace_back(i, j);
        }
    }
    if (mode == "C") {
        using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
        using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
        using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
        CDT t;
        std::vector<CDT::Vertex_handle> v;
        for (const auto& [p, i] : points) {
            v.push_back(t.insert(p));
            v.back()->info() = i;
        }
        for (const auto& [i, j] : contraintes) t.insert_constraint(v[i], v[j]);
        ecrit(t);
    } else {
        using Tds = CGAL::Triangulation_data_structure_2<Vb>;
        using DT = CGAL::Delaunay_triangulation_2<K, Tds>;
        DT t;
        t.insert(points.begin(), points.end());
        ecrit(t);
    }
    return 0;
}
