// The one error of the database layer: every operation that fails throws
// it, as the platform's recordset API raises its errors; the callers' one
// guard turns it into their status code and report line.
//   code: the platform's error number (an HRESULT, negative as 32 bits).
//   description: one line of Windows-1252 text, French as the platform
//   gives it, with the engine's own words appended where they help.
#pragma once

#include <exception>
#include <string>

#include "platform/db/api.h"

namespace db {

// Error numbers the layer raises.
enum ErrorCode : long {
    kErrFail = static_cast<int>(0x80004005),              // file, lock, engine
    kErrInvalidArgument = static_cast<int>(0x800A0BB9),
    kErrNoCurrentRecord = static_cast<int>(0x800A0BCD),
    kErrFeatureNotAvailable = static_cast<int>(0x800A0CB3),
    kErrItemNotFound = static_cast<int>(0x800A0CC1),
    kErrObjectClosed = static_cast<int>(0x800A0E78),
    kErrObjectOpen = static_cast<int>(0x800A0E79),
    kErrSyntax = static_cast<int>(0x80040E14),
    kErrDataConversion = static_cast<int>(0x80040E21),
    kErrRowNotFound = static_cast<int>(0x80040E38),
    kErrReadOnly = static_cast<int>(0x80040E4D)
};

class DB_API Error : public std::exception {
public:
    Error(long code, std::string description);
    long code() const noexcept { return code_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    long code_;
    std::string description_;
};

}  // namespace db
