// ProprietaireExport: what the ASCII import and export dialog asks of its
// owner (the survey main window): the points page's table and file (the
// page shown when it is a points page, else the "Points" page), the field
// book's, the refresh, the chantier keys and the title hint.
#pragma once

#include "widgal/mfc/afxtypes.h"

class CLinesPoints;
class CLinesCarnet;

class ProprietaireExport {
public:
    virtual ~ProprietaireExport() = default;
    // The table (null when none) and its page's file.
    virtual CLinesPoints* PointsExport(CString& file) = 0;
    virtual CLinesCarnet* CarnetExport(CString& file) = 0;
    virtual void UpdateDialog(int flags) = 0;
    virtual void SaveChtData() = 0;
    virtual void TitreExport(const char* text) = 0;
};
