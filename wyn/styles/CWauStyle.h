// CWauStyle: a text style.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
// Starts a text style as type 7 with the font STANDARD, lc 1, and neither colour nor plane.
class CWauStyle : public CWauElement {
public:
    CWauStyle() { typeElement = 7; }
    ~CWauStyle() override;
    std::int32_t couleur = INDICE_VIDE;
    std::int32_t plan = INDICE_VIDE;
    char police[32] = "STANDARD";
    float hc = 0.0f, lc = 1.0f, ic = 0.0f;
    char posit[10] = {};
};
#pragma pack(pop)
