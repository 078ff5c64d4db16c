// A renderer that keeps what it would draw: its runs (the points of one
// pen stroke) with the colour and layer they carry.
#pragma once

#include <vector>

#include "platform/cad/Geometry.h"
#include "wyn/styles/gpr_acad.h"

namespace wyntest {

class Rendu : public gpr_acad {
public:
    struct Run {
        std::vector<cad::Point3> pts;
        int couleur;
        cad::ObjectId calque;
    };
    std::vector<Run> runs;
    ~Rendu() override { trace_chemin(); }
    void sortie(const gpr_passage& r) override
    {
        Run x{{r.points.begin(), r.points.begin() + r.colonnes}, 0, {}};
        if (!r.sources.empty()) {
            x.couleur = r.sources[0]->couleur;
            x.calque = r.sources[0]->calque;
        }
        runs.push_back(x);
    }
};

}  // namespace wyntest
