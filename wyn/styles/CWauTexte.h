// CWauTexte: a text element of a style table; all its content is in its zones.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauTexte : public CWauElement {
public:
    CWauTexte() = default;
    ~CWauTexte() override;
};
#pragma pack(pop)
