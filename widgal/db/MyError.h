// MyError: the description and code of the last platform error of the
// database classes (MyRecordsetPtr, Database).
#pragma once

#include <cstdint>

#include "widgal/api.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"

class WIDGAL_API MyError {
public:
    CString m_Description;   // empty when none
    std::int32_t m_Code = 0; // the platform's error code, 0 when none

    void SetError(const _com_error& e);
};
