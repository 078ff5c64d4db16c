// One field of a recordset's current record: a light handle, valid while
// the recordset is open. value() and setValue() need a current record
// (Error kErrNoCurrentRecord otherwise); the value they give holds until
// the recordset moves or the record changes.
//   type: the platform's field type (Types.h) from the declared column type
//   (TEXT(n) 202 of size n, MEMO 203, LONG 3, SHORT 2, BYTE 17, DOUBLE 5,
//   CURRENCY 6, BIT 11, DATETIME 7 ...); a computed column takes the type of
//   its first value (whole number 3, double 5, text 202 of size 255).
//   setValue converts the value to the field's type (Value.h convertTo):
//   Error kErrDataConversion when it does not convert or a text is longer
//   than the defined size of a TEXT(n) field; kErrReadOnly on a field that
//   cannot be written (a computed column, a read-only recordset).
#pragma once

#include <string>

#include "platform/db/Types.h"
#include "platform/db/Value.h"
#include "platform/db/api.h"

namespace db {

struct RecordsetImpl;

class DB_API Field {
public:
    Field(RecordsetImpl* rs, int index) : rs_(rs), index_(index) {}

    const std::string& name() const;
    DataType type() const;
    long definedSize() const;
    int precision() const;
    int numericScale() const;
    long attributes() const;
    int index() const { return index_; }

    const Value& value() const;
    void setValue(const Value& v);
    // The value as read from the database, before pending changes.
    const Value& originalValue() const;

private:
    RecordsetImpl* rs_;
    int index_;
};

}  // namespace db
