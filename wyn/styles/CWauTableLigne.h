// CWauTableLigne: a line-table record (LC); its zones are the carto line definitions, one per user.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauTableLigne : public CWauElement {
public:
    CWauTableLigne() = default;
    ~CWauTableLigne() override;
};
#pragma pack(pop)
