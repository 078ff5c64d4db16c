// What the layer's sources share: the engine handle behind a connection,
// the rows behind a recordset, and the criteria of find, filter and sort.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Types.h"
#include "platform/db/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db::xl {
class Book;
}

namespace db {

// A prepared statement, finalized on destruction.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sqlCp1252);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s_; }
    void bind(const std::vector<Value>& values);
    void bindOne(int index, const Value& v);  // index from 1
    bool step();  // true while a row is there
    void reset();  // to run again, with the same values bound
    Value column(int i) const;
    int columns() const;

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// Throws the error the engine reports for rc.
[[noreturn]] void engineError(sqlite3* db, int rc, const std::string& what);

struct ConnImpl {
    std::string connectionString;
    int mode = adModeUnknown;
    CursorLocation location = adUseServer;
    int timeout = 15;
    sqlite3* db = nullptr;
    std::string dataSource;  // Windows path
    bool readOnly = false;
    int transactions = 0;
    std::map<std::string, std::string> attached;  // upper-case path -> schema
    std::shared_ptr<xl::Book> book;  // a workbook's: it owns db

    ~ConnImpl();
    sqlite3* handle() const;  // Error kErrObjectClosed when closed
    void close();
    std::vector<dialect::Statement> translate(std::string_view sql);
    // Runs statements all or nothing; the rows they changed.
    long run(const std::vector<dialect::Statement>& statements, const std::vector<Value>& parameters);
};

struct FieldInfo {
    std::string name;
    DataType type = adVarWChar;
    long size = 255;
    int precision = 255;
    int scale = 255;
    long attributes = 0;
    std::string column;  // the base table's column; empty for a computed one
    bool key = false;    // part of the base table's key
};

struct Row {
    enum Status : unsigned char { Unmodified, Modified, New, Deleted };
    std::vector<Value> original;  // batch mode: values before the pending change
    Status status = Unmodified;
    bool removed = false;  // deleted from the database or cancelled
    long long key = 0;     // keyed rows: the row's rowid
};

// The values of every row, width by width, in blocks of rows: no
// allocation per row, and a row's values stay where they are.
class Cells {
public:
    // Blocks stay below the allocator's threshold for mapping pages of
    // their own, so that a recordset read again reuses the same memory.
    void setWidth(size_t width)
    {
        width_ = width ? width : 1;
        perBlock_ = std::max<size_t>(1, kBlockBytes / (width_ * sizeof(Value)));
    }
    Value* row(size_t i) { return blocks_[i / perBlock_].get() + (i % perBlock_) * width_; }
    const Value* row(size_t i) const { return blocks_[i / perBlock_].get() + (i % perBlock_) * width_; }
    Value* append()
    {
        if (count_ % perBlock_ == 0) blocks_.emplace_back(new Value[perBlock_ * width_]);
        return row(count_++);
    }
    size_t size() const { return count_; }

private:
    static constexpr size_t kBlockBytes = 32 * 1024;
    size_t width_ = 1;
    size_t perBlock_ = 1;
    size_t count_ = 0;
    std::vector<std::unique_ptr<Value[]>> blocks_;
};

// The rows of a recordset, shared by its clones.
struct RowSet {
    std::shared_ptr<ConnImpl> conn;
    std::vector<FieldInfo> fields;
    std::unordered_map<std::string, int> byName;  // upper-case name
    std::vector<Row> rows;
    Cells cells;  // rows[i]'s values: cells.row(i)
    std::string baseTable;  // quoted, schema included; empty: read-only
    bool keyComplete = false;  // every key column is in the recordset
    bool keyed = false;        // rows found again by their rowid (workbooks)
    std::string source;        // the engine statement, for requery
    std::vector<Value> parameters;
    // A forward-only read-only cursor on the server reads from the engine
    // as it goes: one row in cells, the statement kept here.
    std::unique_ptr<Stmt> live;
    // Statements of the writes, prepared once for rows of the same shape:
    // key names the shape, sql() makes the statement the first time.
    std::map<std::string, std::unique_ptr<Stmt>> writes;
    template <class Sql>
    Stmt& prepared(const std::string& key, Sql&& sql)
    {
        auto& s = writes[key];
        if (!s) s = std::make_unique<Stmt>(conn->handle(), sql());
        else s->reset();
        return *s;
    }
    Stmt& prepared(const std::string& sql)
    {
        return prepared(sql, [&] { return sql; });
    }
};

struct RecordsetImpl {
    std::shared_ptr<RowSet> data;  // null when closed
    int location = 0;              // 0: the connection's
    CursorType cursor = adOpenForwardOnly;
    LockType lock = adLockReadOnly;
    std::string source;
    std::vector<unsigned> order;  // the rows seen, after filter and sort
    long pos = 0;                 // -1 before the first, order.size() after the last
    bool currentRemoved = false;  // the record at pos was deleted: pos is its follower
    unsigned removedIndex = 0;    // that deleted record
    std::string sort, filter;
    int filterGroup = adFilterNone;
    EditMode edit = adEditNone;
    std::vector<Value> buffer;  // the record being edited
    std::vector<bool> touched;

    RowSet& rows() const;  // Error kErrObjectClosed when closed
    bool updatable() const;
    Row& current();  // Error kErrNoCurrentRecord when none
    void rebuild();  // order from filter and sort, at the first record
    void finishEdit();  // writes a pending edit before a move
    void writeRow(unsigned index, Row::Status status);
    bool streaming() const { return data && data->live; }
    void fetch();  // streaming: the next row of the engine, or the end
};

// Criteria of find and filter, parsed once.
class Criteria {
public:
    Criteria(std::string_view text, const RowSet& rows);  // Error kErrInvalidArgument
    bool matches(const Value* row) const;

private:
    struct Clause {
        int field = -1;
        std::string op;
        Value value;
        int left = -1, right = -1;  // AND/OR node: children
        bool isAnd = false;
    };
    int parseOr(std::string_view& t);
    int parseAnd(std::string_view& t);
    int parseClause(std::string_view& t);
    bool eval(int node, const Value* row) const;
    const RowSet& rows_;
    std::vector<Clause> nodes_;
    int root_ = -1;
};

// Sort keys: field indexes, descending flags.
std::vector<std::pair<int, bool>> parseSort(std::string_view text, const RowSet& rows);
// -1, 0, 1: Null first, numbers before text, text without regard to case.
int compareValues(const Value& a, const Value& b);
// The desktop LIKE over Windows-1252 text.
bool likeMatch(std::string_view text, std::string_view pattern);
// Registers the collation TAVIK and the dialect's functions.
void registerFunctions(sqlite3* db);

std::string upperName(std::string_view s);
// The day number of a #...# literal's text (month/day/year or
// year-month-day, optional time); Error kErrSyntax when it is no date.
double desktopDate(std::string_view text);

}  // namespace db

namespace db {
// Reads the rows of an engine statement into rs (open afterwards), with its
// fields and, when its columns come from one table, its base table.
// With stream, the rows are read as the cursor moves (forward-only, read-only).
void openRows(RecordsetImpl& rs, const std::shared_ptr<ConnImpl>& conn, const std::string& sql,
              const std::vector<Value>& parameters, bool stream = false);
// Rows made here (schemas): read-only.
void openMemory(RecordsetImpl& rs, const std::shared_ptr<ConnImpl>& conn, std::vector<FieldInfo> fields,
                const std::vector<std::vector<Value>>& rows);
}  // namespace db
