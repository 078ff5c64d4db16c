// CWauGattrib: a graphic attribute: a designation and four criteria lists of patterns.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauGattrib : public CWauElement {
public:
    CWauGattrib() = default;
    ~CWauGattrib() override;
    char genre = 'D';  // only 'D' elements are matched
    char designation[51] = {};
    char* criteres[4] = {};  // owned, upper case, comma-separated patterns
    char* xdata = nullptr;    // owned: description names, each followed by ';'
};
#pragma pack(pop)
