// Criteria of find and sort built from what a user typed: the field is
// checked against the recordset and written in brackets, the value is
// written between double quotes with its own quotes doubled, so that the
// criterion reader takes it as one literal whatever it holds.
#pragma once

#include <string>
#include <string_view>

#include "widgal/api.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace widgal {

// "[field] op value": the value quoted unless bare is set and it reads as
// a number. Empty when the field is not one of the recordset's (or cannot
// be bracketed).
WIDGAL_API std::string critere(MyRecordsetPtr& rs, std::string_view field, std::string_view op,
                               std::string_view value, bool bare = false);
// "[field]" or "[field] DESC"; empty for a field that is not there.
WIDGAL_API std::string critereTri(MyRecordsetPtr& rs, std::string_view field, bool descending);

}  // namespace widgal
