// Object data: tables defined per drawing, each with typed columns, and
// records of them attached to entities (several per entity and table,
// numbered from 0 in the order they were added).
//   Stored in the named-object dictionary under "TAVIK_OBJECT_DATA": one
//   dictionary per table, holding the definition ("*DEFINITION", an xrecord:
//   300 description, then per column 2 name, 300 description, 70 type and
//   the default value) and one xrecord per record (330 the entity, then one
//   value per column: 1 text, 90 integer, 40 real, 10 point). So they
//   travel in DXF and in copies of the drawing like any dictionary.
//   Table and column names are compared without regard to case. Records of
//   an erased entity are not seen (and come back with it on undo).
//   LISP reaches them through the ade_od* functions: ade_oddefinetab,
//   ade_odtabledefn, ade_odtablelist, ade_oddeletetab, ade_odgettables,
//   ade_odaddrecord, ade_odrecordqty, ade_odgetfield, ade_odsetfield and
//   ade_oddelrecord (nil on any failure, never an error).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

class Database;

enum class OdType { Integer = 1, Real = 2, Character = 3, Point = 4 };

struct CAD_API OdValue {
    OdType type = OdType::Character;
    int32_t i = 0;
    double r = 0;
    std::u16string s;
    Point3 p;
    bool operator==(const OdValue& o) const;
};

struct CAD_API OdColumn {
    std::u16string name, description;
    OdType type = OdType::Character;
    OdValue defaultValue;  // of the column's type
};

struct CAD_API OdTable {
    std::u16string name, description;
    std::vector<OdColumn> columns;
};

// The type's name ("Integer", "Real", "Character", "Point") and back
// (without regard to case; false when unknown).
CAD_API const char16_t* odTypeName(OdType t);
CAD_API bool odTypeFromName(std::u16string_view name, OdType& t);

// eDuplicateKey when a table of that name exists; eInvalidInput for an
// empty or duplicate name, no column, or a default that does not fit its
// column's type (taken as odSetField takes values).
CAD_API ErrorStatus odDefineTable(Database* db, const OdTable& table);
CAD_API ErrorStatus odGetTable(Database* db, std::u16string_view name, OdTable& table);
CAD_API std::vector<std::u16string> odTableNames(Database* db);
// Removes a table and every record of it.
CAD_API ErrorStatus odDeleteTable(Database* db, std::u16string_view name);

// The tables of which an entity holds at least one record.
CAD_API std::vector<std::u16string> odTablesOf(ObjectId entity);
CAD_API int odRecordCount(ObjectId entity, std::u16string_view table);
// A new record of the column defaults, numbered after the entity's others.
CAD_API ErrorStatus odAddRecord(ObjectId entity, std::u16string_view table);
// eKeyNotFound for an unknown table or column, eInvalidIndex for a record
// the entity does not hold.
CAD_API ErrorStatus odGetField(ObjectId entity, std::u16string_view table, std::u16string_view column,
                               int record, OdValue& value);
// The value turned into the column's type where that loses nothing (an
// integer into a real column, a whole real into an integer one); else
// eInvalidInput and nothing changes.
CAD_API ErrorStatus odSetField(ObjectId entity, std::u16string_view table, std::u16string_view column,
                               int record, const OdValue& value);
CAD_API ErrorStatus odDeleteRecord(ObjectId entity, std::u16string_view table, int record);

}  // namespace cad
