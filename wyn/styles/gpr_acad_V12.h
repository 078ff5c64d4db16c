// gpr_acad_V12: the styled-line renderer of the plug-in polyline's
// simplified display: as gpr_acad, but wide paths (render mode 2) and rings
// are drawn as lightweight polylines with widths.
#pragma once

#include "wyn/styles/gpr_acad.h"

class gpr_acad_V12 : public gpr_acad {
public:
    gpr_acad_V12() = default;
    ~gpr_acad_V12() override;

    void cercle(const cad::Point3* centre, double rayon) override;
    void set_marqueur(std::int32_t marqueur) override;
    void ajoute_entite(cad::Entity* e) override;
    void sortie(const gpr_passage& passage) override;
};
