// CWauTableSymbole: a symbol-table record (SC); all its content is in its zones.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauTableSymbole : public CWauElement {
public:
    CWauTableSymbole() = default;
    ~CWauTableSymbole() override;
};
#pragma pack(pop)
