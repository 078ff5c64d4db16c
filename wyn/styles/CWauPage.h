// CWauPage: a page of the symbol tablet.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauPage : public CWauElement {
public:
    CWauPage() = default;
    ~CWauPage() override;
    // The number offset of the records read after the page record.
    std::int32_t table = 0;
    std::int32_t appel = 0, mini = 0, maxi = 0;
};
#pragma pack(pop)
