// The platform names the database classes take and give, over the database
// layer (platform/db): connection and recordset pointers (reference-counted;
// null means none), the platform error, the enumerations and the date.
#pragma once

#include <memory>

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/Types.h"
#include "widgal/api.h"

using _ConnectionPtr = std::shared_ptr<db::Connection>;
using _RecordsetPtr = std::shared_ptr<db::Recordset>;
using _com_error = db::Error;
using CursorLocationEnum = db::CursorLocation;
using CursorTypeEnum = db::CursorType;
using LockTypeEnum = db::LockType;

// A date as a day number (days since 30 December 1899, the time as the
// fraction) and its validity status (0 valid, 1 invalid, 2 null).
struct COleDateTime {
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };
    double m_dt = 0;
    int m_status = valid;
    COleDateTime() = default;
    explicit COleDateTime(double dayNumber) : m_dt(dayNumber) {}
    int GetStatus() const { return m_status; }
    // The current local date and time.
    WIDGAL_API static COleDateTime GetCurrentTime();
};
