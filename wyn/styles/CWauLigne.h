// CWauLigne: a line style.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
// A colour or plane left at INDICE_VIDE is omitted from the list form; trait is written
// regardless.
class CWauLigne : public CWauElement {
public:
    CWauLigne() = default;
    ~CWauLigne() override;
    std::int32_t couleur = INDICE_VIDE;
    std::int32_t plan = INDICE_VIDE;
    std::int32_t trait = 0;
};
#pragma pack(pop)
