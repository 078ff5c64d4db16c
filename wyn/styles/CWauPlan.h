// CWauPlan: a drawing plane (a layer).
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauPlan : public CWauElement {
public:
    CWauPlan() { typeElement = 8; }
    ~CWauPlan() override;
    std::int32_t couleur = INDICE_VIDE;
};
#pragma pack(pop)
