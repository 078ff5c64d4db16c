// What the database classes of the library share, inside the library.
#pragma once

#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"

namespace widgal::db_interne {

// The library's one result text (GetFieldName, GetStrValue, the connection
// string, database creation, record packing): valid until the next call.
CString& resultText();

// The error of a recordset pointer that was never made.
_com_error pointeurInvalide();

}  // namespace widgal::db_interne
