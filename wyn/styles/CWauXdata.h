// CWauXdata: a description of extended entity data.
#pragma once

#include "wyn/styles/CWauElement.h"

#pragma pack(push, 1)
class CWauXdata : public CWauElement {
public:
    CWauXdata() = default;
    ~CWauXdata() override;
    char code1 = 0, code2 = 0;
    char texte1[21] = {}, texte2[21] = {};
    char* libelle1 = nullptr;  // owned
    char* libelle2 = nullptr;  // owned
    wau_item* champs = nullptr;  // from the C records, in file order
};
#pragma pack(pop)
