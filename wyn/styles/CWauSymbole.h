// CWauSymbole: a symbol, or a family of three symbol variants whose names differ only in their first digit.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauSymbole : public CWauElement {
public:
    CWauSymbole() = default;
    ~CWauSymbole() override;
    std::int32_t couleur = INDICE_VIDE;
    // The planes of the three variants of a family (1ARBRE, 2ARBRE, 3ARBRE):
    // -1 present without a plane, INDICE_VIDE absent.
    std::int32_t plan1 = INDICE_VIDE, plan2 = INDICE_VIDE, plan3 = INDICE_VIDE;
    void pose_plan(int chiffre, std::int32_t plan)
    {
        (chiffre == 2 ? plan2 : chiffre == 3 ? plan3 : plan1) = plan;
    }
    std::int32_t plan(int chiffre) const { return chiffre == 2 ? plan2 : chiffre == 3 ? plan3 : plan1; }
};
#pragma pack(pop)
