// Object data tables and records, kept as sets of entity records.
#include "platform/cad/ObjectData.h"

#include <cmath>
#include <cstdint>

#include "platform/cad/EntityRecords.h"
#include "platform/cad/Objects.h"

namespace cad {
namespace {

// Defines typed tables, attaches rows of them to entities and reads or changes single fields. A
// table is one set in the store named here: its definition and its rows are flat group lists, so
// the helpers turn columns and values into groups and back, with the column type deciding the
// group code. Field access goes through locate, which resolves entity, table, column and record in
// that order; a write then passes convert and stores the whole row again. No state is kept here
// between calls, so the definition is read again whenever it is needed.
constexpr std::u16string_view kStore = records::kObjectDataStore;

// Must agree with valueGroup: readDefinition and recordValues compare a stored code with this one
// before they decode the group.
int valueCode(OdType t)
{
    switch (t) {
    case OdType::Integer: return 90;
    case OdType::Real: return 40;
    case OdType::Point: return 10;
    default: return 1;
    }
}

Group valueGroup(const OdValue& v)
{
    switch (v.type) {
    case OdType::Integer: return Group(90, int64_t{v.i});
    case OdType::Real: return Group(40, v.r);
    case OdType::Point: return Group(10, v.p);
    default: return Group(1, v.s);
    }
}

// Trusts the caller to have checked the code against valueCode; the group's own kind is not looked
// at here.
OdValue groupValue(const Group& g, OdType t)
{
    OdValue v;
    v.type = t;
    switch (t) {
    case OdType::Integer: v.i = static_cast<int32_t>(g.i); break;
    case OdType::Real: v.r = g.real(); break;
    case OdType::Point: v.p = g.point(); break;
    default: v.s = g.s; break;
    }
    return v;
}

// The value in a column's type, when that loses nothing.
bool convert(const OdValue& in, OdType to, OdValue& out)
{
    // out is cleared before in is read, so the two must be different objects.
    out = OdValue();
    out.type = to;
    if (in.type == to) {
        out = in;
        return true;
    }
    // A double holds any 32-bit integer exactly, so this direction needs no check.
    if (to == OdType::Real && in.type == OdType::Integer) {
        out.r = in.i;
        return true;
    }
    // 3.0 becomes 3, while 2.5 and 3e9 are refused. The range test must come before the cast,
    // since casting a double that does not fit an int32_t is undefined; isfinite turns away NaN
    // and the infinities.
    if (to == OdType::Integer && in.type == OdType::Real && std::isfinite(in.r) && std::trunc(in.r) == in.r &&
        in.r >= INT32_MIN && in.r <= INT32_MAX) {
        out.i = static_cast<int32_t>(in.r);
        return true;
    }
    return false;
}

ObjectId tableSet(Database* db, std::u16string_view name) { return records::set(db, kStore, name); }

bool readDefinition(ObjectId tableId, OdTable& t)
{
    const Xrecord* def = records::definition(tableId);
    if (!def) return false;
    t.name = records::setName(tableId);
    // The caller's table may hold an earlier definition, and columns are appended below.
    t.columns.clear();
    t.description.clear();
    for (const Group& g : def->data()) {
        // Code 2 opens a column, and the 300, 70 and default that follow belong to it. A 300 met
        // before the first code 2 is the table's own description.
        if (g.code == 2) {
            t.columns.emplace_back();
            t.columns.back().name = g.s;
        } else if (g.code == 300) {
            (t.columns.empty() ? t.description : t.columns.back().description) = g.s;
        } else if (g.code == 70 && !t.columns.empty()) {
            const auto type = static_cast<OdType>(g.i);
            // A type number outside 1 to 4 is read as Character, so a column ends up with a known
            // type.
            t.columns.back().type = type >= OdType::Integer && type <= OdType::Point ? type : OdType::Character;
        } else if (!t.columns.empty() && g.code == valueCode(t.columns.back().type)) {
            // The expected code depends on the type, so the 70 has to stand before the default; a
            // group with another code is passed over.
            t.columns.back().defaultValue = groupValue(g, t.columns.back().type);
        }
    }
    // A column stored without a usable default still gets a zero or empty value of its own type.
    for (OdColumn& c : t.columns) c.defaultValue.type = c.type;
    return true;
}

int columnIndex(const OdTable& t, std::u16string_view column)
{
    for (size_t k = 0; k < t.columns.size(); ++k)
        if (records::sameName(t.columns[k].name, column)) return static_cast<int>(k);
    return -1;
}

// The values of a record, one per column (defaults where the record is
// short or holds another kind, as after the table changed).
std::vector<OdValue> recordValues(ObjectId rec, const OdTable& t)
{
    std::vector<OdValue> v;
    const GroupList d = records::values(rec);
    for (size_t k = 0; k < t.columns.size(); ++k) {
        const OdColumn& c = t.columns[k];
        // Values are matched by position. With columns Integer, Real and a stored row of 90, 1,
        // the first value is taken and the second, whose code is not 40, gives way to the default.
        if (k < d.size() && d[k].code == valueCode(c.type)) v.push_back(groupValue(d[k], c.type));
        else v.push_back(c.defaultValue);
    }
    return v;
}

// Finds the table and the entity's record for a field access.
ErrorStatus locate(ObjectId entity, std::u16string_view table, std::u16string_view column, int record,
                   OdTable& t, int& col, ObjectId& rec)
{
    // The outputs are complete only on eOk; after a failure t or col may already have been filled.
    if (!records::liveEntity(entity)) return eInvalidInput;
    const ObjectId tid = tableSet(entity.database(), table);
    if (!tid || !readDefinition(tid, t)) return eKeyNotFound;
    col = columnIndex(t, column);
    if (col < 0) return eKeyNotFound;
    const std::vector<ObjectId> recs = records::recordsOf(tid, entity);
    if (record < 0 || record >= static_cast<int>(recs.size())) return eInvalidIndex;
    rec = recs[record];
    return eOk;
}

}  // namespace

bool OdValue::operator==(const OdValue& o) const
{
    // Types are compared first, so integer 1 and real 1.0 differ. Reals and points are compared
    // exactly, without a tolerance.
    if (type != o.type) return false;
    switch (type) {
    case OdType::Integer: return i == o.i;
    case OdType::Real: return r == o.r;
    case OdType::Point: return p.x == o.p.x && p.y == o.p.y && p.z == o.p.z;
    default: return s == o.s;
    }
}

const char16_t* odTypeName(OdType t)
{
    switch (t) {
    case OdType::Integer: return u"Integer";
    case OdType::Real: return u"Real";
    case OdType::Point: return u"Point";
    default: return u"Character";
    }
}

bool odTypeFromName(std::u16string_view name, OdType& t)
{
    // Goes through odTypeName so that both directions share one list of names; t is left alone
    // when nothing matches.
    for (OdType k : {OdType::Integer, OdType::Real, OdType::Character, OdType::Point})
        if (records::sameName(name, odTypeName(k))) {
            t = k;
            return true;
        }
    return false;
}

ErrorStatus odDefineTable(Database* db, const OdTable& table)
{
    if (table.columns.empty()) return eInvalidInput;
    GroupList def;
    // Has to precede the first code 2, or readDefinition would give the text to a column.
    if (!table.description.empty()) def.emplace_back(300, table.description);
    for (size_t k = 0; k < table.columns.size(); ++k) {
        const OdColumn& c = table.columns[k];
        OdValue dv;
        // The converted default is what gets stored: an integer 5 given for a Real column is
        // written as 40 with 5.0.
        if (c.name.empty() || !convert(c.defaultValue, c.type, dv)) return eInvalidInput;
        for (size_t j = 0; j < k; ++j)
            if (records::sameName(table.columns[j].name, c.name)) return eInvalidInput;
        def.emplace_back(2, c.name);
        def.emplace_back(300, c.description);
        // Written ahead of the default because readDefinition needs the type to recognise the
        // default's code.
        def.emplace_back(70, int64_t{static_cast<int>(c.type)});
        def.push_back(valueGroup(dv));
    }
    return records::createSet(db, kStore, table.name, std::move(def));
}

ErrorStatus odGetTable(Database* db, std::u16string_view name, OdTable& table)
{
    const ObjectId tid = tableSet(db, name);
    return tid && readDefinition(tid, table) ? eOk : eKeyNotFound;
}

std::vector<std::u16string> odTableNames(Database* db) { return records::setNames(db, kStore); }

ErrorStatus odDeleteTable(Database* db, std::u16string_view name)
{
    const ObjectId tid = tableSet(db, name);
    return tid ? records::eraseSet(tid) : eKeyNotFound;
}

std::vector<std::u16string> odTablesOf(ObjectId entity)
{
    std::vector<std::u16string> out;
    if (!records::liveEntity(entity)) return out;
    Database* db = entity.database();
    for (const std::u16string& name : odTableNames(db))
        if (!records::recordsOf(tableSet(db, name), entity).empty()) out.push_back(name);
    return out;
}

int odRecordCount(ObjectId entity, std::u16string_view table)
{
    if (!records::liveEntity(entity)) return 0;
    return static_cast<int>(records::recordsOf(tableSet(entity.database(), table), entity).size());
}

ErrorStatus odAddRecord(ObjectId entity, std::u16string_view table)
{
    if (!records::liveEntity(entity)) return eInvalidInput;
    const ObjectId tid = tableSet(entity.database(), table);
    OdTable t;
    if (!tid || !readDefinition(tid, t)) return eKeyNotFound;
    GroupList values;
    for (const OdColumn& c : t.columns) values.push_back(valueGroup(c.defaultValue));
    return records::addRecord(tid, entity, values);
}

ErrorStatus odGetField(ObjectId entity, std::u16string_view table, std::u16string_view column, int record,
                       OdValue& value)
{
    OdTable t;
    int col = 0;
    ObjectId rec;
    const ErrorStatus es = locate(entity, table, column, record, t, col, rec);
    if (es != eOk) return es;
    // recordValues returns one value per column, so the index from locate is in range even for a
    // short row.
    value = recordValues(rec, t)[col];
    return eOk;
}

ErrorStatus odSetField(ObjectId entity, std::u16string_view table, std::u16string_view column, int record,
                       const OdValue& value)
{
    OdTable t;
    int col = 0;
    ObjectId rec;
    const ErrorStatus es = locate(entity, table, column, record, t, col, rec);
    if (es != eOk) return es;
    OdValue v;
    // Checked before anything is written, so a value that does not fit leaves the row as it was.
    if (!convert(value, t.columns[col].type, v)) return eInvalidInput;
    // The row is written back whole. Setting one field therefore also stores defaults in places
    // where the row was short or held another kind.
    std::vector<OdValue> values = recordValues(rec, t);
    values[col] = v;
    GroupList groups;
    for (const OdValue& x : values) groups.push_back(valueGroup(x));
    return records::setValues(rec, groups);
}

ErrorStatus odDeleteRecord(ObjectId entity, std::u16string_view table, int record)
{
    if (!records::liveEntity(entity)) return eInvalidInput;
    const ObjectId tid = tableSet(entity.database(), table);
    if (!tid) return eKeyNotFound;
    const std::vector<ObjectId> recs = records::recordsOf(tid, entity);
    if (record < 0 || record >= static_cast<int>(recs.size())) return eInvalidIndex;
    return records::eraseRecord(tid, recs[record]);
}

}  // namespace cad
