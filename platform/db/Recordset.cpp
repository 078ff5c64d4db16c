/*
 * Runs SQL on an SQLite connection and presents the rows as a recordset with a cursor, whose edits
 * go back to the one table the rows came from. Opening fills a RowSet with fields, cells and row
 * states, which clones share; a RecordsetImpl adds its own view, where order lists the row indexes
 * shown and pos is a place in order. Edits gather in buffer, with a touched flag per field, until
 * update() writes them at once or, under batch locking, leaves them in the rows for updateBatch().
 * Moves, finds, sorts and filters on loaded rows first finish a pending edit, so they can write to
 * the database and throw. A forward-only, read-only, server-side recordset instead steps a live
 * statement into a single row slot.
 */
#include "platform/db/Recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "platform/db/Internal.h"
#include "platform/db/workbook/Book.h"
#include "platform/sys/encoding.h"

namespace db {

namespace {

[[noreturn]] void noCurrent()
{
    throw Error(kErrNoCurrentRecord, "BOF ou EOF est égal à True, ou l'enregistrement actuel a été supprimé. "
                                     "L'opération demandée nécessite un enregistrement actuel.");
}

[[noreturn]] void notCapable()
{
    throw Error(kErrFeatureNotAvailable, "L'objet ou le fournisseur n'est pas capable d'effectuer l'opération demandée.");
}

[[noreturn]] void readOnlyError()
{
    throw Error(kErrReadOnly, "Impossible de mettre à jour. Base de données ou objet en lecture seule.");
}

[[noreturn]] void closedError() { throw Error(kErrObjectClosed, "Opération non autorisée si l'objet est fermé."); }

[[noreturn]] void badBookmark()
{
    throw Error(kErrInvalidArgument, "Le signet n'est pas valide.");
}

// Decides whether a source is a table name or SQL text. A bracketed text passes when its one
// closing bracket is the last character, so "[Order Details]" is a name; without brackets, a space
// or punctuation other than _ and $ makes it SQL, as in "SELECT 1". Bytes from 0xC0 up pass as
// letters.
bool isName(std::string_view s)
{
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') return s.find(']') == s.size() - 1;
    if (s.empty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u == '_' || u == '$' || u >= 0xC0 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
              (u >= 'a' && u <= 'z')))
            return false;
    }
    return true;
}

std::string stripBrackets(std::string_view s)
{
    // The length test leaves "[]" as it is, so stripping brackets cannot produce an empty name.
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

std::string upperSql(const std::string& s) { return upperName(s); }

void exec(ConnImpl& conn, const char* sql)
{
    Stmt s(conn, sql);
    while (s.step()) {
    }
}

// "col1 IS ? AND col2 IS ?" over the columns that find a row again, with
// their values appended to params; "rowid = ?" for keyed rows.
std::string locate(const RowSet& rs, const std::vector<Value>& values, std::vector<Value>& params, long long key)
{
    // A keyed row is found by the rowid read along with it, so its old values are not compared and
    // duplicate rows stay distinct.
    if (rs.keyed) {
        params.push_back(Value(key));
        return "rowid = ?";
    }
    // IS is used rather than = because a Null compared with = matches nothing, and a row holding a
    // Null could then not be found again.
    std::string where;
    for (size_t i = 0; i < rs.fields.size(); ++i) {
        const FieldInfo& f = rs.fields[i];
        // Computed fields have no column to compare. Once the whole key was read, the key columns
        // alone find the row, and a change made elsewhere to another column does not prevent the
        // match.
        if (f.column.empty() || (rs.keyComplete && !f.key)) continue;
        // Binary columns are left out of the comparison, so a change to one of them does not keep
        // the row from being found.
        if (f.type == adLongVarBinary) continue;
        where += (where.empty() ? "" : " AND ") + dialect::quoteName(f.column) + " IS ?";
        // The values go behind those already in params: updateRow puts its SET values there first,
        // and the placeholders are bound by position.
        params.push_back(values[i]);
    }
    // With no column left to compare, the WHERE would be empty and the statement would reach the
    // whole table, so the write is refused.
    if (where.empty()) readOnlyError();
    if (rs.keyComplete) return where;
    // Without a full key, several rows may hold the same values. The inner SELECT with LIMIT 1
    // picks one of them, so that one row is changed and its duplicates are kept.
    return "rowid = (SELECT rowid FROM " + rs.baseTable + " WHERE " + where + " LIMIT 1)";
}

// Writes the changed columns alone. touched names them when an edit recorded them; when it is
// nullptr, as for a batch row, a column counts as changed if before and after differ. before must
// be what the table still holds, since locate() finds an unkeyed row by it.
void updateRow(RowSet& rs, const std::vector<Value>& before, const std::vector<Value>& after,
               const std::vector<bool>* touched, long long key)
{
    std::string set;
    std::vector<Value> params;
    for (size_t i = 0; i < rs.fields.size(); ++i) {
        if (rs.fields[i].column.empty()) continue;
        const bool changed = touched ? (*touched)[i] : !(before[i] == after[i]);
        if (!changed) continue;
        set += (set.empty() ? "" : ", ") + dialect::quoteName(rs.fields[i].column) + " = ?";
        params.push_back(after[i]);
    }
    // Nothing changed means no statement at all, and so no check that the row still exists.
    if (set.empty()) return;
    // This call must follow the loop above. With one column set in a table keyed by one column,
    // params becomes the new value, then the old key, in the order of the two question marks.
    const std::string where = locate(rs, before, params, key);
    sqlite3* h = rs.conn->handle();
    Stmt& s = rs.prepared("UPDATE " + rs.baseTable + " SET " + set + " WHERE " + where);
    s.bind(params);
    s.step();
    // The statement is kept by the RowSet for the next row of the same shape, so it is reset here
    // rather than left in the middle of a run.
    s.reset();
    // No row changed means that the values or the key no longer match: the row was altered or
    // deleted since it was read. Throwing keeps the caller from taking the edit as stored.
    if (sqlite3_changes(h) == 0)
        throw Error(kErrRowNotFound, "Impossible de trouver la ligne pour la mise à jour. "
                                     "Certaines valeurs ont pu être modifiées depuis la dernière lecture.");
}

// Deletes the row that locate() finds from the given values or key. The values must be those the
// table holds, so a batch row that was edited passes its original ones.
void deleteRow(RowSet& rs, const std::vector<Value>& values, long long key)
{
    std::vector<Value> params;
    const std::string where = locate(rs, values, params, key);
    sqlite3* h = rs.conn->handle();
    Stmt s(*rs.conn, "DELETE FROM " + rs.baseTable + " WHERE " + where);
    s.bind(params);
    s.step();
    if (sqlite3_changes(h) == 0)
        throw Error(kErrRowNotFound, "Impossible de trouver la ligne à supprimer. "
                                     "Certaines valeurs ont pu être modifiées depuis la dernière lecture.");
}

// Inserts the row and reads it back (defaults, counters); key: its rowid.
std::vector<Value> insertRow(RowSet& rs, const std::vector<Value>& values, const std::vector<bool>* touched,
                             long long& key)
{
    // The fields the row sets name its statement, made once for that shape.
    std::string shape(rs.fields.size() + 1, '-');
    // The first letter keeps these names apart from "B", the read-back statement below. With three
    // fields of which the first and third are set, the shape is "Ix-x".
    shape[0] = 'I';
    // A workbook's tables have no defaults, counters or column types: the
    // row reads back as it was given, but for a NaN, which the engine keeps
    // as Null.
    bool asGiven = rs.keyed;
    for (size_t i = 0; i < rs.fields.size(); ++i) {
        if (rs.fields[i].column.empty()) continue;
        // With touched, a field set to Null on purpose is part of the INSERT and stores Null.
        // Without it, Null fields are left out, so the table's defaults apply to them.
        const bool set = touched ? (*touched)[i] : !values[i].isNull();
        if (!set) continue;
        shape[i + 1] = 'x';
        if (values[i].kind() == Value::Kind::Double && std::isnan(values[i].real())) asGiven = false;
    }
    sqlite3* h = rs.conn->handle();
    {
        Stmt& s = rs.prepared(shape, [&] {
            std::string cols, marks;
            for (size_t i = 0; i < rs.fields.size(); ++i) {
                if (shape[i + 1] != 'x') continue;
                cols += (cols.empty() ? "" : ", ") + dialect::quoteName(rs.fields[i].column);
                marks += marks.empty() ? "?" : ", ?";
            }
            // An INSERT cannot have an empty column list, so a row with no field set is written
            // with DEFAULT VALUES.
            return "INSERT INTO " + rs.baseTable +
                   (cols.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")");
        });
        // Placeholders count from 1 and advance on marked fields alone, in the order the builder
        // above wrote them. For the shape "Ix-x", field 0 goes to place 1 and field 2 to place 2.
        int k = 0;
        for (size_t i = 0; i < rs.fields.size(); ++i)
            if (shape[i + 1] == 'x') s.bindOne(++k, values[i]);
        s.step();
        s.reset();
    }
    // The engine keeps one last rowid per connection, so it must be read before another insert
    // runs there.
    key = static_cast<long long>(sqlite3_last_insert_rowid(h));
    std::vector<Value> out(rs.fields.size(), Value::null());
    if (asGiven) {
        // out starts as all Null, so fields left out, and those given as Empty, come back as Null,
        // as the table would return them.
        for (size_t i = 0; i < rs.fields.size(); ++i)
            if (shape[i + 1] == 'x' && !values[i].isNull() && values[i].kind() != Value::Kind::Empty) out[i] = values[i];
        return out;
    }
    // The column list depends on the fields alone and not on which were set, so one read-back
    // statement serves all inserts into this RowSet.
    Stmt& r = rs.prepared("B", [&] {
        std::string back;
        for (const FieldInfo& f : rs.fields)
            if (!f.column.empty()) back += (back.empty() ? "" : ", ") + dialect::quoteName(f.column);
        return "SELECT " + back + " FROM " + rs.baseTable + " WHERE rowid = ?";
    });
    r.bindOne(1, Value(key));
    if (r.step()) {
        int k = 0;
        // k advances on fields that have a column, matching the SELECT list; computed fields have
        // no stored value to read and stay Null.
        for (size_t i = 0; i < rs.fields.size(); ++i)
            if (!rs.fields[i].column.empty()) out[i] = r.column(k++);
    }
    // One step was taken, so the statement may not have reached its end; an SQLite statement left
    // there would keep its read open.
    r.reset();
    return out;
}

// The number the engine gives the next row of an auto-number column: one
// more than the largest it ever gave or the table holds (its key is the
// row id, so both are read from indexes), and above the rows this
// recordset adds and has not written yet.
long long nextCounter(const RowSet& rs, size_t field)
{
    const std::string schema = dialect::quoteName(sys::fromUtf8(rs.schema));
    long long next = 1;
    {
        // The table's largest rowid alone would give a deleted row's number out again, so the
        // sequence is read too. With rowid 7 as the largest and 9 in the sequence, the result is
        // 10; with an empty table and no sequence entry, the zeros give 1.
        Stmt s(*rs.conn, "SELECT max(coalesce((SELECT max(rowid) FROM " + rs.baseTable + "), 0), "
                  "coalesce((SELECT seq FROM " + schema + ".sqlite_sequence WHERE name = ?), 0)) + 1");
        s.bind({Value(sys::fromUtf8(rs.table))});
        if (s.step()) next = s.column(0).integer();
    }
    // Rows waiting for updateBatch() are not in the table yet, so their numbers are passed over
    // here: from 10, pending rows numbered 10 and 11 lead to 12. The row addNew() is numbering is
    // already in the list, but its cell is still Null and is skipped.
    for (size_t i = 0; i < rs.rows.size(); ++i) {
        const Row& row = rs.rows[i];
        if (row.status != Row::New || row.removed) continue;
        const Value& v = rs.cells.row(i)[field];
        if (!v.isNull() && v.integer() >= next) next = v.integer() + 1;
    }
    return next;
}

// All or nothing around a group of writes, inside any open transaction.
template <class Body>
void atomically(ConnImpl& conn, Body&& body)
{
    sqlite3* h = conn.handle();
    // A savepoint can be nested, whereas BEGIN fails inside an open transaction; this works
    // whether or not the caller has started one.
    exec(conn, "SAVEPOINT tavik_batch");
    try {
        body();
    } catch (...) {
        // ROLLBACK TO undoes the writes but leaves the savepoint open, so it must be released as
        // well. Both calls ignore their result, so that the first error is the one that reaches
        // the caller.
        sqlite3_exec(h, "ROLLBACK TO tavik_batch", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "RELEASE tavik_batch", nullptr, nullptr, nullptr);
        throw;
    }
    exec(conn, "RELEASE tavik_batch");
}

}  // namespace

// Returns a copy of the row, which stays as it is when the cells are overwritten. update() and
// remove() rely on this to keep the original values of a batch row.
std::vector<Value> valuesOf(const RowSet& rs, size_t i)
{
    const Value* p = rs.cells.row(i);
    return std::vector<Value>(p, p + rs.fields.size());
}

// Overwrites the cells of row i. The copy runs to the end of values without checking the row's
// width, so values must not have more entries than there are fields.
void setValues(RowSet& rs, size_t i, const std::vector<Value>& values)
{
    std::copy(values.begin(), values.end(), rs.cells.row(i));
}

// ---------------------------------------------------------------- loading

// The desktop engine's names for a join: a column name that comes from two
// tables or more is given as "table.column" for each of them.
void qualifyDuplicates(std::vector<FieldInfo>& fields, const std::vector<std::string>& tables)
{
    // Columns of one table alone: nothing to qualify.
    const std::string* first = nullptr;
    bool several = false;
    for (const std::string& t : tables) {
        if (t.empty()) continue;
        if (!first) first = &t;
        else if (!sys::equalsNoCase(t, *first)) several = true;
        if (several) break;
    }
    if (!several) return;
    // Fields Id of A, Id of B and Nom of B become A.Id, B.Id and Nom. Both sides of a clash are
    // renamed, since the test looks at all other fields and compares column, which this loop does
    // not alter.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (tables[i].empty()) continue;
        bool otherTable = false;
        for (size_t j = 0; j < fields.size() && !otherTable; ++j)
            otherTable = j != i && !tables[j].empty() && upperName(fields[j].column) == upperName(fields[i].column) &&
                         !sys::equalsNoCase(tables[j], tables[i]);
        if (otherTable) fields[i].name = tables[i] + "." + fields[i].column;
    }
}

namespace {

// The fields of what s reads, and the table its rows are written to.
void describe(RowSet& rows, ConnImpl& conn, Stmt& s, const std::string& sql)
{
    const int n = s.columns();
    sqlite3* h = conn.handle();
    std::string table, schema;
    bool oneTable = true;
    std::vector<std::string> tables;  // the table of each plain column, else ""
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = sys::fromUtf8(sqlite3_column_name(s.get(), i));
        // The engine gives no declared type for an expression, so an empty text is passed on in
        // that case.
        const char* decl = sqlite3_column_decltype(s.get(), i);
        const auto ct = dialect::columnType(decl ? decl : "");
        f.type = ct.type, f.size = ct.size, f.precision = ct.precision, f.scale = ct.scale;
        const char* t = sqlite3_column_table_name(s.get(), i);
        const char* origin = sqlite3_column_origin_name(s.get(), i);
        const char* db = sqlite3_column_database_name(s.get(), i);
        // The engine names a table and an origin only for a plain column. A computed field keeps
        // an empty column, which is how the rest of the code knows that it cannot be written.
        if (t && origin) {
            f.column = sys::fromUtf8(origin);
            int notNull = 0, key = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(h, db, t, origin, nullptr, nullptr, &notNull, &key, &autoinc) == SQLITE_OK) {
                f.key = key != 0;
                f.counter = autoinc != 0;
                if (!notNull && !key) f.attributes |= adFldIsNullable | adFldMayBeNull;
                if (key) f.attributes |= adFldKeyColumn;
            }
            // The first plain column sets the table, and a later one from another table or
            // database ends oneTable. Computed fields do not come here, so they do not stop the
            // other fields from being updatable.
            if (table.empty()) table = t, schema = db ? db : "main";
            else if (table != t || schema != (db ? db : "main")) oneTable = false;
        } else {
            f.attributes |= adFldMayBeNull;
        }
        // A column given an alias is entered with an empty table, so qualifyDuplicates() leaves
        // the name chosen in the query alone.
        tables.push_back(t && origin && sys::equalsNoCase(f.name, sys::fromUtf8(origin)) ? sys::fromUtf8(t) : "");
        rows.fields.push_back(std::move(f));
    }
    // This must come before the name map is built, since it changes the names that the map holds.
    qualifyDuplicates(rows.fields, tables);
    auto names = std::make_shared<std::unordered_map<std::string, int>>();
    // emplace keeps an entry that already exists, so when two fields share a name the first one is
    // found.
    for (int i = 0; i < n; ++i) names->emplace(upperName(rows.fields[static_cast<size_t>(i)].name), i);
    // A plain name still finds the first of its columns.
    for (int i = 0; i < n; ++i) {
        // Qualified and aliased fields can also be found by their own column name. These entries
        // are added after the full names, so they do not displace a field that really bears that
        // name.
        const FieldInfo& f = rows.fields[static_cast<size_t>(i)];
        if (!f.column.empty() && f.name != f.column) names->emplace(upperName(f.column), i);
    }
    rows.byName = std::move(names);
    const std::string u = upperSql(sql);
    // A row that merges or combines several table rows cannot be traced back to one of them. Such
    // a query gets no base table, and updatable() then refuses to write.
    const bool grouped = u.find("GROUP BY") != std::string::npos || u.find("DISTINCT") != std::string::npos ||
                         u.find("UNION") != std::string::npos || u.find("INTERSECT") != std::string::npos ||
                         u.find("EXCEPT") != std::string::npos;
    if (!table.empty() && oneTable && !grouped && sqlite3_stmt_readonly(s.get())) {
        rows.baseTable = dialect::quoteName(sys::fromUtf8(schema)) + "." + dialect::quoteName(sys::fromUtf8(table));
        rows.table = table;
        rows.schema = schema;
        // Every key column read: rows are found by their key.
        const std::vector<std::string>& keys = conn.keyColumns(schema, table);
        // A table without key columns must not count as having its full key read: locate() would
        // then look for key fields and find none. It is left to compare the values instead.
        const bool any = !keys.empty();
        bool all = true;
        for (const std::string& col : keys) {
            bool found = false;
            // The key is complete when each of its columns is among the fields. For a key on A and
            // B, reading A alone could match several rows.
            for (const FieldInfo& f : rows.fields)
                if (f.key && sys::equalsNoCase(f.column, col)) found = true;
            if (!found) all = false;
        }
        rows.keyComplete = any && all;
        for (FieldInfo& f : rows.fields)
            if (!f.column.empty()) f.attributes |= adFldUpdatable;
    }
    for (FieldInfo& f : rows.fields) {
        if (f.type == adSmallInt || f.type == adInteger || f.type == adUnsignedTinyInt || f.type == adDouble ||
            f.type == adSingle || f.type == adCurrency || f.type == adBoolean || f.type == adDate ||
            f.type == adBigInt || f.type == adGUID)
            f.attributes |= adFldFixed;
        if (f.type == adLongVarWChar || f.type == adLongVarBinary) f.attributes |= adFldLong;
    }
}

}  // namespace

void openRows(RecordsetImpl& rs, const std::shared_ptr<ConnImpl>& conn, const std::string& sql,
              const std::vector<Value>& parameters, bool stream, std::unique_ptr<Stmt> prepared)
{
    auto data = std::make_shared<RowSet>();
    data->conn = conn;
    data->source = sql;
    // The text and the parameters are kept so that requery() can run the same query again.
    data->parameters = parameters;
    // open() may already have prepared this statement to see whether it returns rows; it is used
    // again rather than prepared twice.
    auto statement = prepared ? std::move(prepared) : std::make_unique<Stmt>(*conn, sql);
    Stmt& s = *statement;
    s.bind(parameters);
    const int n = s.columns();
    // What the statement reads is described once per text and schema state.
    const ConnImpl::Description* kept = conn->book ? nullptr : conn->description(sql);
    // The column count is compared as well, so that a kept description is not laid over a
    // statement with another number of columns.
    if (kept && kept->fields.size() == static_cast<size_t>(n)) {
        data->fields = kept->fields;
        data->byName = kept->byName;
        // A stream is read-only: it has no base table to write to.
        if (!stream) data->baseTable = kept->baseTable;
        data->table = kept->table;
        data->schema = kept->schema;
        data->keyComplete = kept->keyComplete;
    } else {
        describe(*data, *conn, s, sql);
        // Kept before the stream branch below clears baseTable, so that a later writable open of
        // the same text still finds its table.
        if (!conn->book) conn->keepDescription(sql, *data);
    }
    if (conn->book) {
        // A workbook's columns carry their types beside the engine's tables.
        for (int i = 0; i < n; ++i) {
            FieldInfo& f = data->fields[static_cast<size_t>(i)];
            const char* t = sqlite3_column_table_name(s.get(), i);
            const char* origin = sqlite3_column_origin_name(s.get(), i);
            if (!t || !origin || !conn->book->columnType(t, origin, f.type, f.size)) continue;
            f.precision = f.type == adDouble ? 15 : 255;
            f.attributes |= adFldIsNullable | adFldMayBeNull;
            // describe() set these flags from the engine's declared type; they are cleared because
            // the workbook has just given the column another type.
            f.attributes &= ~(adFldFixed | adFldLong);
        }
        // Each row keeps its key, so that a change reaches that very row.
        if (!data->baseTable.empty() && !stream) {
            const std::string keyed = xl::Book::withRowKey(sql);
            if (!keyed.empty()) {
                try {
                    auto k = std::make_unique<Stmt>(*conn, keyed);
                    // The keyed text must give the same columns plus the key at index n, which is
                    // where the loading loop reads it. With another column count the first
                    // statement is kept and locate() compares values.
                    if (k->columns() == n + 1) {
                        k->bind(parameters);
                        statement = std::move(k);
                        data->keyed = true;
                    }
                } catch (const Error&) {
                    // Two tables behind one name: rows are found by their values.
                }
            }
        }
    }
    // The keyed statement may have replaced the first one and destroyed it, so s must not be used
    // from here on.
    Stmt& rowsOf = *statement;
    // The width is n even for keyed rows: the key goes into Row::key and does not appear as a
    // field.
    data->cells.setWidth(static_cast<size_t>(n));
    // A stream has one row slot, which fetch() fills again at each move. Without a base table
    // updatable() is false, so nothing tries to write through that slot.
    if (stream) {
        data->baseTable.clear();
        for (FieldInfo& f : data->fields) f.attributes &= ~adFldUpdatable;
        data->cells.append();
        data->rows.emplace_back();
        data->live = std::move(statement);
    }
    while (!stream && rowsOf.step()) {
        data->cells.append(rowsOf.get(), n);
        data->rows.emplace_back();
        if (data->keyed) data->rows.back().key = rowsOf.column(n).integer();
    }
    // A computed column takes the type of its first value.
    for (size_t i = 0; i < data->fields.size(); ++i) {
        FieldInfo& f = data->fields[i];
        if (f.type != adEmpty) continue;
        f.type = adVarWChar;
        f.size = 255;
        // Nulls are passed over until a value tells the type: Null, 3, 2.5 gives adInteger, since
        // the search stops at 3. Text, or a column of Nulls, keeps adVarWChar with size 255.
        for (size_t k = 0; k < data->rows.size(); ++k) {
            const Value& v = data->cells.row(k)[i];
            if (v.kind() == Value::Kind::Integer) f.type = adInteger, f.size = 4, f.precision = 10, f.attributes |= adFldFixed;
            else if (v.kind() == Value::Kind::Double) f.type = adDouble, f.size = 8, f.precision = 15, f.attributes |= adFldFixed;
            else if (v.kind() == Value::Kind::Binary) f.type = adLongVarBinary, f.size = 1073741823;
            if (!v.isNull()) break;
        }
    }
    // The new rows replace the old ones only after loading has succeeded, so a requery() that
    // fails while reading leaves the former rows in place.
    rs.data = std::move(data);
    rs.edit = adEditNone;
    if (stream) rs.fetch();
    else rs.rebuild();
}

// Steps the live statement and copies its row into slot 0. order is the end mark: it holds the
// single index 0 while there is a row and is empty afterwards, so pos 0 then counts as eof().
void RecordsetImpl::fetch()
{
    Stmt& s = *data->live;
    order.clear();
    pos = 0;
    currentRemoved = false;
    if (!s.step()) return;
    Value* cells = data->cells.row(0);
    const int n = static_cast<int>(data->fields.size());
    for (int i = 0; i < n; ++i) cells[i] = s.column(i);
    order.push_back(0);
}

// Builds a recordset from given values instead of a query. It has neither base table nor source
// text, so it is read-only and requery() leaves it as it is. No row may have more values than
// there are fields, as the copy does not check.
void openMemory(RecordsetImpl& rs, const std::shared_ptr<ConnImpl>& conn, std::vector<FieldInfo> fields,
                const std::vector<std::vector<Value>>& rows)
{
    auto data = std::make_shared<RowSet>();
    data->conn = conn;
    data->fields = std::move(fields);
    auto names = std::make_shared<std::unordered_map<std::string, int>>();
    for (size_t i = 0; i < data->fields.size(); ++i) names->emplace(upperName(data->fields[i].name), static_cast<int>(i));
    data->byName = std::move(names);
    data->cells.setWidth(data->fields.size());
    for (const auto& values : rows) {
        std::copy(values.begin(), values.end(), data->cells.append());
        data->rows.emplace_back();
    }
    rs.data = std::move(data);
    rs.rebuild();
}

// ---------------------------------------------------------------- state

RowSet& RecordsetImpl::rows() const
{
    if (!data) closedError();
    return *data;
}

// An empty baseTable stands for rows that cannot be written back: joins, grouped queries, streams
// and rows made in memory.
bool RecordsetImpl::updatable() const
{
    return data && !data->baseTable.empty() && lock != adLockReadOnly && !data->conn->readOnly;
}

// Returns the row at pos, or throws when pos is before the first row, after the last, or at the
// place of a row just removed. In that last case order[pos] is already the following row, which
// must not be taken for the current one.
Row& RecordsetImpl::current()
{
    RowSet& r = rows();
    if (pos < 0 || pos >= static_cast<long>(order.size()) || currentRemoved) noCurrent();
    return r.rows[order[static_cast<size_t>(pos)]];
}

// Makes the view anew from the RowSet: rows are filtered first, then sorted, and the cursor goes
// to the first one. Row indexes do not change, so bookmarks keep their meaning.
void RecordsetImpl::rebuild()
{
    RowSet& r = rows();
    std::unique_ptr<Criteria> criteria;
    // The criteria are read before order is cleared, so a filter that throws leaves the view as it
    // was.
    if (!filter.empty()) criteria = std::make_unique<Criteria>(filter, r);
    order.clear();
    order.reserve(r.rows.size());
    for (size_t i = 0; i < r.rows.size(); ++i) {
        const Row& row = r.rows[i];
        // This test comes before the pending filter, so a row marked Deleted stays hidden even
        // when pending records are asked for.
        if (row.removed || row.status == Row::Deleted) continue;
        if (filterGroup == adFilterPendingRecords && row.status == Row::Unmodified) continue;
        if (criteria && !criteria->matches(r.cells.row(i))) continue;
        order.push_back(static_cast<unsigned>(i));
    }
    if (!sort.empty()) {
        // The keys of each record seen, read once, then sorted by place.
        const auto keys = parseSort(sort, r);
        const size_t nk = keys.size();
        // The keys lie in one flat array, with key k of place p at p * nk + k: with two keys,
        // place 3 uses entries 6 and 7.
        std::vector<Value> cles(order.size() * nk);
        for (size_t p = 0; p < order.size(); ++p) {
            const Value* v = r.cells.row(order[p]);
            for (size_t k = 0; k < nk; ++k) cles[p * nk + k] = v[keys[k].first];
        }
        std::vector<unsigned> places(order.size());
        for (size_t p = 0; p < places.size(); ++p) places[p] = static_cast<unsigned>(p);
        // The sort is stable, so rows with equal keys stay in the order they were loaded. A later
        // key is compared only when the earlier ones are equal, and second being true reverses the
        // comparison.
        std::stable_sort(places.begin(), places.end(), [&](unsigned a, unsigned b) {
            for (size_t k = 0; k < nk; ++k) {
                const int c = compareValues(cles[a * nk + k], cles[b * nk + k]);
                if (c) return keys[k].second ? c > 0 : c < 0;
            }
            return false;
        });
        std::vector<unsigned> trie(order.size());
        // places holds positions in order, not row indexes, and must be mapped back: order 4, 7, 9
        // with places 2, 0, 1 gives 9, 4, 7.
        for (size_t p = 0; p < places.size(); ++p) trie[p] = order[places[p]];
        order = std::move(trie);
    }
    pos = 0;
    currentRemoved = false;
}

void RecordsetImpl::finishEdit()
{
    // The implementation has no update of its own, so a temporary Recordset is put around it to
    // call the public one.
    if (edit != adEditNone) Recordset::fromImpl(*this).update();
}

// ---------------------------------------------------------------- Recordset

namespace {
std::shared_ptr<RecordsetImpl> adopt(RecordsetImpl& impl)
{
    // A non-owning handle over an implementation owned elsewhere.
    return std::shared_ptr<RecordsetImpl>(&impl, [](RecordsetImpl*) {});
}
}  // namespace

Recordset Recordset::fromImpl(RecordsetImpl& impl)
{
    Recordset r;
    r.impl_ = adopt(impl);
    return r;
}

Recordset::Recordset() : impl_(std::make_shared<RecordsetImpl>()) {}
Recordset::~Recordset() = default;
// A copy shares the implementation, and so the cursor, the filter and the pending edit: moving one
// moves the other. clone() is the way to a separate cursor over the same rows.
Recordset::Recordset(const Recordset&) = default;
Recordset& Recordset::operator=(const Recordset&) = default;

void Recordset::setCursorLocation(CursorLocation location)
{
    if (impl_->data) throw Error(kErrObjectOpen, "Opération non autorisée si l'objet est ouvert.");
    impl_->location = location;
}

CursorLocation Recordset::cursorLocation() const
{
    // Zero means that no location was chosen. open() replaces it with the connection's, so the
    // value reported here can change on opening.
    if (impl_->location) return static_cast<CursorLocation>(impl_->location);
    return adUseServer;
}

void Recordset::open(std::string_view source, const Connection& connection, CursorType cursor, LockType lock,
                     int options, const std::vector<Value>& parameters)
{
    RecordsetImpl& r = *impl_;
    if (r.data) throw Error(kErrObjectOpen, "Opération non autorisée si l'objet est ouvert.");
    const std::shared_ptr<ConnImpl>& conn = connection.impl_;
    conn->handle();
    const int kind = options == adCmdUnspecified ? adCmdUnknown : options & 0xFFFF & ~0x80;
    if (kind == adCmdFile) notCapable();
    std::string sql;
    std::unique_ptr<Stmt> probe;  // the statement, prepared once to see what it is
    const bool byName = kind == adCmdTable || kind == adCmdTableDirect || kind == adCmdStoredProc ||
                        (kind == adCmdUnknown && isName(source));
    if (byName) {
        std::string name = stripBrackets(source);
        // A workbook may know the table under another name; when it resolves to nothing, the name
        // is used as given.
        if (conn->book) {
            const std::string resolved = conn->book->resolve(sys::toUtf8(name));
            if (!resolved.empty()) name = sys::fromUtf8(resolved);
        }
        sql = "SELECT * FROM " + dialect::quoteName(name);
    } else {
        const auto translation = conn->translate(source);
        const std::vector<dialect::Statement>& statements = *translation;
        bool rows = false;
        // Only a single plain statement can open the recordset. It must return columns and also be
        // read-only, so a writing statement that returns rows goes to run() instead.
        if (statements.size() == 1 && statements[0].kind == dialect::Statement::Plain) {
            probe = std::make_unique<Stmt>(*conn, statements[0].sql);
            rows = sqlite3_column_count(probe->get()) > 0 && sqlite3_stmt_readonly(probe->get());
        }
        if (!rows) {  // a statement without rows runs and leaves the recordset closed
            conn->run(statements, parameters, std::move(probe));
            return;
        }
        sql = statements[0].sql;
    }
    // A location set on this recordset wins over the connection's, and the result is stored, so it
    // stays in force if the recordset is closed and opened again.
    const int location = r.location ? r.location : conn->location;
    r.location = location;
    if (cursor == adOpenUnspecified) cursor = adOpenForwardOnly;
    // Client rows are loaded in one go, so the cursor is static whatever was asked for. On the
    // server a dynamic cursor is served as a keyset one.
    if (location == adUseClient) cursor = adOpenStatic;
    else if (cursor == adOpenDynamic) cursor = adOpenKeyset;
    if (lock == adLockUnspecified || conn->readOnly) lock = adLockReadOnly;
    if (location == adUseClient && lock == adLockPessimistic) lock = adLockOptimistic;
    r.cursor = cursor;
    r.lock = lock;
    r.source = std::string(source);
    // Streaming needs all three conditions; other combinations load all rows at once. On a
    // server-side connection, an open that names neither cursor nor lock is streamed, since the
    // defaults above are forward-only and read-only.
    openRows(r, conn, sql, parameters,
             location == adUseServer && cursor == adOpenForwardOnly && lock == adLockReadOnly, std::move(probe));
}

void Recordset::close()
{
    RecordsetImpl& r = *impl_;
    if (!r.data) closedError();
    // Closing drops a pending edit, unlike a move, which writes it.
    if (r.edit != adEditNone) cancelUpdate();
    // This releases one share of the rows; a clone that holds the same RowSet goes on working.
    r.data.reset();
    r.order.clear();
    r.sort.clear();
    r.filter.clear();
    r.filterGroup = adFilterNone;
}

int Recordset::state() const { return impl_->data ? adStateOpen : adStateClosed; }

Connection Recordset::activeConnection() const
{
    Connection c;
    if (impl_->data) c.impl_ = impl_->data->conn;
    return c;
}

const std::string& Recordset::source() const { return impl_->source; }
CursorType Recordset::cursorType() const { return impl_->cursor; }
LockType Recordset::lockType() const { return impl_->lock; }
EditMode Recordset::editMode() const { return impl_->edit; }

bool Recordset::supports(CursorOption option) const
{
    const RecordsetImpl& r = *impl_;
    // Called for its check alone: it throws when the recordset is closed. The other methods that
    // ignore its result do so for the same reason.
    r.rows();
    const bool scroll = r.cursor != adOpenForwardOnly;
    switch (option) {
    case adMovePrevious:
    case adBookmark:
    case adApproxPosition: return scroll;
    case adHoldRecords:
    case adFind: return true;
    case adAddNew:
    case adDelete:
    case adUpdate: return r.updatable();
    case adUpdateBatch: return r.updatable() && (r.location == adUseClient || r.lock == adLockBatchOptimistic);
    default: return false;
    }
}

bool Recordset::eof() const
{
    const RecordsetImpl& r = *impl_;
    r.rows();
    return r.pos >= static_cast<long>(r.order.size());
}

bool Recordset::bof() const
{
    const RecordsetImpl& r = *impl_;
    r.rows();
    // An empty view is at both ends at once: pos is 0 and the size is 0, so eof() is true as well.
    return r.pos < 0 || r.order.empty();
}

void Recordset::moveFirst()
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.streaming()) {  // read again from the start
        r.data->live->reset();
        r.fetch();
        if (r.order.empty()) noCurrent();
        return;
    }
    r.finishEdit();
    if (r.order.empty()) noCurrent();
    r.pos = 0;
    r.currentRemoved = false;
}

void Recordset::moveLast()
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.streaming()) {
        if (r.order.empty()) noCurrent();
        std::vector<Value> keep = valuesOf(*r.data, 0);
        // The end of a stream shows only when a step finds no row, by which time order is empty.
        // The last row read is therefore kept aside, put back in the slot and listed again as
        // current.
        for (;;) {
            r.fetch();
            if (r.order.empty()) break;
            keep = valuesOf(*r.data, 0);
        }
        setValues(*r.data, 0, keep);
        r.order.push_back(0);
        return;
    }
    r.finishEdit();
    if (r.order.empty()) noCurrent();
    r.pos = static_cast<long>(r.order.size()) - 1;
    r.currentRemoved = false;
}

void Recordset::moveNext()
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.pos >= static_cast<long>(r.order.size())) noCurrent();
    if (r.streaming()) return r.fetch();
    r.finishEdit();
    // After a removal, order[pos] is already the next row; adding one as well would skip it.
    if (r.currentRemoved) r.currentRemoved = false;  // the follower already holds the place
    else ++r.pos;
}

void Recordset::movePrevious()
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.cursor == adOpenForwardOnly) notCapable();
    if (r.pos < 0 || r.order.empty()) noCurrent();
    r.finishEdit();
    // From the first row this gives -1, the place before the first record. After a removal,
    // subtracting one is right as it stands, since the row before has kept its place.
    --r.pos;
    r.currentRemoved = false;
}

namespace {

// Goes count rows from base and stops just outside the view at either end. In a view of 5 rows, 3
// + 4 gives 5, which is eof(), and 1 - 3 gives -1, which is bof().
void moveFrom(RecordsetImpl& r, long base, long count)
{
    if (count < 0 && r.cursor == adOpenForwardOnly) notCapable();
    const long size = static_cast<long>(r.order.size());
    const long target = base + count;
    r.pos = target < 0 ? -1 : target >= size ? size : target;
    r.currentRemoved = false;
}

long viewIndex(RecordsetImpl& r, Bookmark b)
{
    const double v = b.value - 1;
    // Written as a negation so that a NaN is refused too, since it fails every comparison.
    if (!(v >= 0) || v >= static_cast<double>(r.data->rows.size())) badBookmark();
    const auto it = std::find(r.order.begin(), r.order.end(), static_cast<unsigned>(v));
    // The bookmark may name a row that exists but is filtered out or removed; it has no place in
    // this view and is refused.
    if (it == r.order.end()) badBookmark();
    return static_cast<long>(it - r.order.begin());
}

}  // namespace

void Recordset::move(long count)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    const long size = static_cast<long>(r.order.size());
    if ((r.pos < 0 && count <= 0) || (r.pos >= size && count >= 0) || (r.currentRemoved && count == 0)) noCurrent();
    if (r.streaming()) {
        if (count < 0) notCapable();
        for (long i = 0; i < count && !r.order.empty(); ++i) r.fetch();
        return;
    }
    r.finishEdit();
    // After a removal at pos 1 the follower is at 1. A move of 1 must land on it, so it counts
    // from 0; a move of -1 counts from 1 and reaches the row before.
    const long base = r.currentRemoved && count > 0 ? r.pos - 1 : r.pos;
    moveFrom(r, base, count);
}

void Recordset::move(long count, BookmarkKind start)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (start == adBookmarkCurrent) return move(count);
    // A stream cannot go back, so a move from the first row runs the query again and steps
    // forward. Its last row is not known in advance and cannot be a starting point.
    if (r.streaming()) {
        if (start == adBookmarkLast) notCapable();
        moveFirst();
        return move(count);
    }
    if (r.order.empty()) noCurrent();
    r.finishEdit();
    moveFrom(r, start == adBookmarkFirst ? 0 : static_cast<long>(r.order.size()) - 1, count);
}

void Recordset::move(long count, Bookmark start)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.cursor == adOpenForwardOnly) notCapable();
    r.finishEdit();
    moveFrom(r, viewIndex(r, start), count);
}

long Recordset::recordCount() const
{
    const RecordsetImpl& r = *impl_;
    r.rows();
    // A server-side forward-only cursor reports -1 even when its rows were loaded because the lock
    // allows writing.
    if (r.cursor == adOpenForwardOnly && r.location != adUseClient) return -1;
    return static_cast<long>(r.order.size());
}

long Recordset::absolutePosition() const
{
    const RecordsetImpl& r = *impl_;
    r.rows();
    if (r.cursor == adOpenForwardOnly || r.order.empty()) return adPosUnknown;
    if (r.pos < 0) return adPosBOF;
    if (r.pos >= static_cast<long>(r.order.size())) return adPosEOF;
    return r.pos + 1;
}

void Recordset::setAbsolutePosition(long position)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.cursor == adOpenForwardOnly) notCapable();
    // Positions count from 1. The check comes before finishEdit(), so a bad position leaves a
    // pending edit unwritten.
    if (position < 1 || position > static_cast<long>(r.order.size()))
        throw Error(kErrInvalidArgument, "Les arguments sont incorrects, en dehors de la plage autorisée ou en conflit.");
    r.finishEdit();
    r.pos = position - 1;
    r.currentRemoved = false;
}

Bookmark Recordset::bookmark() const
{
    RecordsetImpl& r = *impl_;
    if (r.cursor == adOpenForwardOnly) notCapable();
    r.current();
    // A bookmark is the row's index in the RowSet plus one, not its place in the view. It holds
    // across sorts and filters, and in clones, because removed rows are flagged rather than taken
    // out. requery() loads new rows, so old bookmarks lose their meaning.
    return Bookmark{static_cast<double>(r.order[static_cast<size_t>(r.pos)]) + 1};
}

void Recordset::setBookmark(Bookmark bookmark)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.cursor == adOpenForwardOnly) notCapable();
    // The place is looked up before finishEdit(), so a bad bookmark throws without writing the
    // pending edit.
    const long i = viewIndex(r, bookmark);
    r.finishEdit();
    r.pos = i;
    r.currentRemoved = false;
}

namespace {

void findFrom(RecordsetImpl& r, std::string_view criterion, long skip, SearchDirection direction, long start)
{
    const Criteria c(criterion, *r.data);
    if (direction == adSearchBackward && r.cursor == adOpenForwardOnly) notCapable();
    const long size = static_cast<long>(r.order.size());
    const long step = direction == adSearchBackward ? -1 : 1;
    // skip counts in the direction of the search: backward from place 4 with a skip of 1, the
    // first row tested is 3. With a skip of 0 the starting row itself is tested.
    for (long i = start + skip * step; i >= 0 && i < size; i += step) {
        if (c.matches(r.data->cells.row(r.order[static_cast<size_t>(i)]))) {
            r.pos = i;
            r.currentRemoved = false;
            return;
        }
    }
    // Without a match the cursor goes past the end it was searching towards, so callers test eof()
    // after a forward search and bof() after a backward one.
    r.pos = step > 0 ? size : -1;
    r.currentRemoved = false;
}

}  // namespace

void Recordset::find(std::string_view criterion, long skip, SearchDirection direction)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (r.streaming()) {
        const Criteria c(criterion, *r.data);
        if (direction == adSearchBackward) notCapable();
        // With a skip of 0 the current row is tested first; repeating the same search from a match
        // therefore needs a skip of 1. When nothing matches, the stream has been read to its end.
        for (long i = 0; i < skip && !r.order.empty(); ++i) r.fetch();
        while (!r.order.empty() && !c.matches(r.data->cells.row(0))) r.fetch();
        return;
    }
    r.finishEdit();
    long start = r.pos;
    // The place of a removed row now belongs to its follower, so a backward search starts one
    // place before it.
    if (r.currentRemoved && direction == adSearchBackward) --start;
    // From before the first row a forward search starts at the first, and from after the last a
    // backward one starts at the last; otherwise the loop would end without testing a row.
    if (start < 0 && direction == adSearchForward) start = 0;
    const long size = static_cast<long>(r.order.size());
    if (start >= size && direction == adSearchBackward) start = size - 1;
    findFrom(r, criterion, skip, direction, start);
}

void Recordset::find(std::string_view criterion, long skip, SearchDirection direction, Bookmark start)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    r.finishEdit();
    findFrom(r, criterion, skip, direction, viewIndex(r, start));
}

void Recordset::find(std::string_view criterion, long skip, SearchDirection direction, BookmarkKind start)
{
    RecordsetImpl& r = *impl_;
    r.rows();
    if (start == adBookmarkCurrent) return find(criterion, skip, direction);
    if (r.streaming()) {
        if (start == adBookmarkLast) notCapable();
        r.data->live->reset();
        r.fetch();
        return find(criterion, skip, direction);
    }
    r.finishEdit();
    findFrom(r, criterion, skip, direction, start == adBookmarkFirst ? 0 : static_cast<long>(r.order.size()) - 1);
}

void Recordset::setSort(std::string_view sort)
{
    RecordsetImpl& r = *impl_;
    if (r.streaming()) notCapable();
    r.finishEdit();
    parseSort(sort, r.rows());  // a bad sort changes nothing
    r.sort = std::string(sort);
    r.rebuild();
}

const std::string& Recordset::sort() const { return impl_->sort; }

void Recordset::setFilter(std::string_view criteria)
{
    RecordsetImpl& r = *impl_;
    if (r.streaming()) notCapable();
    r.finishEdit();
    // Built only so that bad criteria throw here, before the former filter is replaced.
    if (!criteria.empty()) Criteria check(criteria, r.rows());
    r.filter = std::string(criteria);
    // A text filter and a group filter replace each other: setting either one clears the other.
    r.filterGroup = adFilterNone;
    r.rebuild();
}

void Recordset::setFilter(FilterGroup group)
{
    RecordsetImpl& r = *impl_;
    if (r.streaming()) notCapable();
    r.finishEdit();
    r.rows();
    if (group != adFilterNone && group != adFilterPendingRecords) notCapable();
    r.filter.clear();
    r.filterGroup = group;
    r.rebuild();
}

const std::string& Recordset::filter() const { return impl_->filter; }

// Gives a second cursor over the same RowSet. Cell changes made through one are seen by the other,
// but each has its own order, so a row added through one is not in the other's view until that
// view is rebuilt. The sort is carried over and the filter is not.
Recordset Recordset::clone(LockType lock) const
{
    const RecordsetImpl& r = *impl_;
    r.rows();
    if (r.cursor == adOpenForwardOnly) notCapable();
    Recordset c;
    RecordsetImpl& n = *c.impl_;
    n.data = r.data;
    n.location = r.location;
    n.cursor = r.cursor;
    // The clone may be made read-only, but it cannot have another writing mode than its source.
    n.lock = lock == adLockUnspecified ? r.lock : lock == adLockReadOnly ? adLockReadOnly : r.lock;
    n.source = r.source;
    n.sort = r.sort;
    n.rebuild();
    return c;
}

void Recordset::requery()
{
    RecordsetImpl& r = *impl_;
    RowSet& old = r.rows();
    if (r.edit != adEditNone) cancelUpdate();
    if (old.source.empty()) return;  // rows made here stay as they are
    // These are copied first because openRows() puts a new RowSet in place, which may destroy the
    // one that old refers to.
    const std::shared_ptr<ConnImpl> conn = old.conn;
    const std::string sql = old.source;
    const std::vector<Value> params = old.parameters;
    openRows(r, conn, sql, params, r.streaming());
}

int Recordset::fieldCount() const { return static_cast<int>(impl_->rows().fields.size()); }

Field Recordset::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw Error(kErrItemNotFound, "Élément introuvable dans la collection correspondant au nom ou à la "
                                      "référence ordinale demandé.");
    // A Field holds a plain pointer to the implementation and does not keep it alive, so it must
    // not be used after the last Recordset that shares it is gone.
    return Field(impl_.get(), index);
}

Field Recordset::field(std::string_view name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(kErrItemNotFound, "Élément introuvable dans la collection correspondant au nom ou à la "
                                      "référence ordinale demandé.");
    return Field(impl_.get(), i);
}

int Recordset::fieldIndex(std::string_view name) const
{
    const RowSet& r = impl_->rows();
    // The map holds upper-case names, so the name must go through the same conversion to be found.
    const auto it = r.byName->find(upperName(name));
    return it == r.byName->end() ? -1 : it->second;
}

void Recordset::addNew()
{
    RecordsetImpl& r = *impl_;
    RowSet& rows = r.rows();
    if (!r.updatable()) readOnlyError();
    // This writes the edit in progress first; were edit set to adEditAdd before it, the former
    // values would be inserted as a new row.
    r.finishEdit();
    Value* cells = rows.cells.append();
    std::fill(cells, cells + rows.fields.size(), Value::null());
    Row row;
    row.status = Row::New;
    rows.rows.push_back(std::move(row));
    // The new row goes to the end of the view whatever the sort and filter say; it takes its
    // proper place at the next rebuild().
    r.order.push_back(static_cast<unsigned>(rows.rows.size() - 1));
    r.pos = static_cast<long>(r.order.size()) - 1;
    r.currentRemoved = false;
    r.edit = adEditAdd;
    r.buffer = valuesOf(rows, rows.rows.size() - 1);
    r.touched.assign(rows.fields.size(), false);
    // An auto-number column shows the number at once, and Update stores
    // that very number: whoever read it may use it before the row is written.
    for (size_t i = 0; i < rows.fields.size(); ++i) {
        if (!rows.fields[i].counter || rows.fields[i].column.empty()) continue;
        r.buffer[i] = Value(nextCounter(rows, i));
        // The field is marked as set so that insertRow() includes it; otherwise the engine would
        // choose a number of its own.
        r.touched[i] = true;
    }
}

void Recordset::update()
{
    RecordsetImpl& r = *impl_;
    RowSet& rows = r.rows();
    if (r.edit == adEditNone) return;
    Row& row = r.current();
    const unsigned index = r.order[static_cast<size_t>(r.pos)];
    const bool batch = r.lock == adLockBatchOptimistic;
    if (r.edit == adEditAdd) {
        if (batch) {
            setValues(rows, index, r.buffer);
            row.status = Row::New;
        } else {
            long long key = 0;
            // If the insert throws, edit and buffer are untouched, so the caller can correct the
            // values and call update() again, or drop the row with cancelUpdate().
            setValues(rows, index, insertRow(rows, r.buffer, &r.touched, key));
            row.key = key;
            row.status = Row::Unmodified;
        }
    } else if (batch) {
        // The original is saved at the first change only. For a value that goes from 1 to 2 and
        // then to 3, it stays 1, which the table still holds and by which updateBatch() finds the
        // row. A New row stays New, so it is inserted and not updated.
        if (row.status == Row::Unmodified) {
            row.original = valuesOf(rows, index);
            row.status = Row::Modified;
        }
        setValues(rows, index, r.buffer);
    } else {
        // The cells still hold what was last read or written, while the new values are in buffer;
        // the cells follow only once the write has succeeded.
        updateRow(rows, valuesOf(rows, index), r.buffer, &r.touched, row.key);
        setValues(rows, index, r.buffer);
    }
    r.edit = adEditNone;
    r.buffer.clear();
    r.touched.clear();
}

void Recordset::cancelUpdate()
{
    RecordsetImpl& r = *impl_;
    RowSet& rows = r.rows();
    // An added row already stands in the rows and in the view, so it has to be taken out. A
    // changed row needs no undoing, because its cells are not touched before update().
    if (r.edit == adEditAdd) {
        const unsigned index = r.order[static_cast<size_t>(r.pos)];
        rows.rows[index].removed = true;
        r.order.erase(r.order.begin() + r.pos);
        r.pos = r.order.empty() ? 0 : static_cast<long>(r.order.size()) - 1;
    }
    r.edit = adEditNone;
    r.buffer.clear();
    r.touched.clear();
}

void Recordset::remove(Affect affect)
{
    RecordsetImpl& r = *impl_;
    RowSet& rows = r.rows();
    if (!r.updatable()) readOnlyError();
    const bool batch = r.lock == adLockBatchOptimistic;
    // Takes one row out. Without batch locking it is deleted in the database at once; with it, a
    // row from the table is only marked Deleted, and one not yet written is simply dropped, as
    // there is nothing to delete.
    auto drop = [&](unsigned index) {
        Row& row = rows.rows[index];
        if (batch) {
            if (row.status == Row::New) row.removed = true;
            else {
                // A Modified row already carries its original from update(); saving the cells now
                // would replace it with values the table has not received.
                if (row.status == Row::Unmodified) row.original = valuesOf(rows, index);
                row.status = Row::Deleted;
            }
        } else {
            deleteRow(rows, valuesOf(rows, index), row.key);
            row.removed = true;
        }
    };
    if (affect == adAffectCurrent) {
        if (r.edit == adEditAdd) return cancelUpdate();
        r.current();
        // Changes in progress on the row are dropped without being written, since the row is
        // going.
        r.edit = adEditNone;
        // The index is kept because the row leaves the view: updateBatch() with adAffectCurrent
        // needs it to write this very deletion.
        r.removedIndex = r.order[static_cast<size_t>(r.pos)];
        drop(r.removedIndex);
        // With order 3, 5, 8 and pos 1, order becomes 3, 8 and pos now points at 8. currentRemoved
        // records that 8 is not current yet, and the move methods take it into account.
        r.order.erase(r.order.begin() + r.pos);
        r.currentRemoved = true;
        return;
    }
    // Any other value takes the rows of this view; rows hidden by the filter are kept.
    r.finishEdit();
    atomically(*rows.conn, [&] {
        for (unsigned index : r.order) drop(index);
    });
    r.order.clear();
    r.pos = 0;
    r.currentRemoved = false;
}

void Recordset::updateBatch(Affect affect)
{
    RecordsetImpl& r = *impl_;
    RowSet& rows = r.rows();
    r.finishEdit();
    if (r.lock != adLockBatchOptimistic) return;  // every change is written already
    std::vector<unsigned> which;
    if (affect == adAffectCurrent) {
        if (r.currentRemoved) which.push_back(r.removedIndex);
        else if (r.pos >= 0 && r.pos < static_cast<long>(r.order.size())) which.push_back(r.order[static_cast<size_t>(r.pos)]);
    } else {
        // All rows of the set are taken, including those the filter hides and those marked
        // Deleted, which have left the view.
        for (size_t i = 0; i < rows.rows.size(); ++i) which.push_back(static_cast<unsigned>(i));
    }
    atomically(*rows.conn, [&] {
        for (unsigned i : which) r.writeRow(i, rows.rows[i].status);
    });
    // The states are settled only after the whole batch is written. If a row fails, the exception
    // passes this loop by and the rows stay pending for another try.
    for (unsigned i : which) {
        Row& row = rows.rows[i];
        if (row.status == Row::Deleted) row.removed = true;
        row.status = Row::Unmodified;
        row.original.clear();
    }
}

void RecordsetImpl::writeRow(unsigned index, Row::Status status)
{
    RowSet& r = rows();
    Row& row = r.rows[index];
    // This leaves out rows added and dropped before they were written, and those whose deletion
    // has already been carried out.
    if (row.removed) return;
    switch (status) {
    case Row::New: setValues(r, index, insertRow(r, valuesOf(r, index), nullptr, row.key)); break;
    // original is what the table holds and the cells are what it should hold, so updateRow() can
    // both find the row and tell which columns to write.
    case Row::Modified: updateRow(r, row.original, valuesOf(r, index), nullptr, row.key); break;
    case Row::Deleted: deleteRow(r, row.original, row.key); break;
    default: break;
    }
}

void Recordset::cancelBatch()
{
    RecordsetImpl& r = *impl_;
    RowSet& rows = r.rows();
    if (r.edit != adEditNone) cancelUpdate();
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        Row& row = rows.rows[i];
        if (row.status == Row::New) row.removed = true;
        // Rows marked Deleted get their values back and return to the view with rebuild(). A
        // deletion already written is Unmodified with removed set, so it does not come back.
        if (row.status == Row::Modified || row.status == Row::Deleted) setValues(rows, i, row.original);
        row.status = Row::Unmodified;
        row.original.clear();
    }
    r.rebuild();
}

// ---------------------------------------------------------------- Field

const std::string& Field::name() const { return rs_->rows().fields[static_cast<size_t>(index_)].name; }
DataType Field::type() const { return rs_->rows().fields[static_cast<size_t>(index_)].type; }
long Field::definedSize() const { return rs_->rows().fields[static_cast<size_t>(index_)].size; }
int Field::precision() const { return rs_->rows().fields[static_cast<size_t>(index_)].precision; }
int Field::numericScale() const { return rs_->rows().fields[static_cast<size_t>(index_)].scale; }

long Field::attributes() const
{
    long a = rs_->rows().fields[static_cast<size_t>(index_)].attributes;
    // The stored flag tells whether the column belongs to a writable table; the lock and the
    // connection can still forbid writing, so it is masked when read.
    if (!rs_->updatable()) a &= ~adFldUpdatable;
    return a;
}

const Value* RecordsetImpl::values(unsigned row)
{
    const Cells& cells = data->cells;
    // A forward-only walk has no clone: the row the engine gave, as is.
    if (streaming()) return cells.row(static_cast<size_t>(row));
    // The copy is renewed when the row, the field count or the version of the cells has changed;
    // the version lets changes made through a clone show here. References given out by
    // Field::value() point into this copy, so reading another row changes what they show.
    if (shown.size() != data->fields.size() || shownRow != row || shownVersion != cells.version()) {
        shown.resize(data->fields.size());
        cells.read(row, shown.data());
        shownRow = row;
        shownVersion = cells.version();
    }
    return shown.data();
}

const Value& Field::value() const
{
    // current()'s checks, without finding the row's state: only its values are read.
    const RecordsetImpl& r = *rs_;
    if (!r.data) closedError();
    if (r.pos < 0 || r.pos >= static_cast<long>(r.order.size()) || r.currentRemoved) noCurrent();
    // During an edit the buffer answers, so a value just set is read back before it is stored.
    if (rs_->edit != adEditNone) return rs_->buffer[static_cast<size_t>(index_)];
    return rs_->values(rs_->order[static_cast<size_t>(rs_->pos)])[index_];
}

const Value& Field::originalValue() const
{
    Row& row = rs_->current();
    // A changed batch row answers with what the table held before the change. Otherwise the cells
    // answer, and not the buffer, so an edit in progress does not show here.
    if (row.status == Row::Modified) return row.original[static_cast<size_t>(index_)];
    return rs_->values(rs_->order[static_cast<size_t>(rs_->pos)])[index_];
}

void Field::setValue(const Value& v)
{
    RecordsetImpl& r = *rs_;
    RowSet& rows = r.rows();
    Row& row = r.current();
    const FieldInfo& f = rows.fields[static_cast<size_t>(index_)];
    // A computed field has no column to write to, even in a recordset that is otherwise updatable.
    if (!r.updatable() || f.column.empty()) readOnlyError();
    Value converted;
    const bool workbook = rows.conn->book != nullptr;
    const bool number = v.kind() == Value::Kind::Integer || v.kind() == Value::Kind::Double;
    if (workbook && number && (f.type == adVarWChar || f.type == adLongVarWChar)) {
        converted = v;  // a cell keeps the kind of what is written in it
    } else if (!convertTo(v, f.type, converted)) {
        // A workbook cell can hold text in a column of another type, so text that does not convert
        // is kept as it is, and an empty text becomes Null. Elsewhere a failed conversion is an
        // error.
        if (!workbook || v.kind() != Value::Kind::Text)
            throw Error(kErrDataConversion, "Une opération en plusieurs étapes a généré des erreurs. "
                                            "Vérifiez chaque valeur d'état.");
        converted = v.text().empty() ? Value::null() : v;
    }
    // The limit includes the size itself: with a size of 50, a text of 50 passes and one of 51 is
    // refused. Other types are not checked.
    if (f.type == adVarWChar && converted.kind() == Value::Kind::Text &&
        static_cast<long>(converted.text().size()) > f.size)
        throw Error(kErrDataConversion, "Le texte est trop long pour le champ " + f.name + " (" +
                                            std::to_string(f.size) + " caractères).");
    // The first value set on a row opens the edit with a copy of its cells, so fields not set keep
    // their values. After addNew() the edit is already open, and its buffer must not be replaced.
    if (r.edit == adEditNone) {
        (void)row;
        r.edit = adEditInProgress;
        r.buffer = valuesOf(rows, r.order[static_cast<size_t>(r.pos)]);
        r.touched.assign(rows.fields.size(), false);
    }
    // Reached only once the checks above have passed, so a refused value leaves the edit as it
    // was.
    r.buffer[static_cast<size_t>(index_)] = std::move(converted);
    r.touched[static_cast<size_t>(index_)] = true;
}

}  // namespace db
