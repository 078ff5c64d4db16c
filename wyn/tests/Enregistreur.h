// A recording display context: each path with the traits' colour, the
// circles, the texts and their directions, kept instead of drawn (tests
// and benchmarks of what entities and renderers draw).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cad/Display.h"

namespace wyntest {

class Enregistreur : public cad::DrawContext {
public:
    Enregistreur() : cad::DrawContext(nullptr, cad::RegenType::StandardDisplay) {}
    struct Trace {
        std::vector<cad::Point3> points;
        int couleur;
    };
    std::vector<Trace> traces;
    std::vector<std::pair<cad::Point3, double>> cercles;
    std::vector<cad::Vector3> directions;
    std::vector<std::u16string> textes;
    void emitPath(const std::vector<cad::Point3>& pts, const std::vector<double>&, const cad::Vector3&, bool,
                  bool) override
    {
        traces.push_back({pts, traits_.color()});
    }
    void emitCircle(const cad::Point3& c, double r, const cad::Vector3&, bool) override { cercles.emplace_back(c, r); }
    void emitText(const cad::Point3&, const cad::Vector3&, const cad::Vector3& direction, double, double, double,
                  std::u16string_view t, const std::u16string&) override
    {
        directions.push_back(direction);
        textes.emplace_back(t);
    }
};

}  // namespace wyntest
