// CWauTrait: a stroke of a style table; all its content is in its zones.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauTrait : public CWauElement {
public:
    CWauTrait() = default;
    ~CWauTrait() override;
};
#pragma pack(pop)
