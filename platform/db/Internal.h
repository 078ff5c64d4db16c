// What the layer's sources share: the engine handle behind a connection,
// the rows behind a recordset, and the criteria of find, filter and sort.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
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

struct ConnImpl;
struct RowSet;

// The statements of one connection kept prepared between their uses, by
// their text: preparing costs more than most runs. One given back is reset
// and its values cleared; the least recently given back goes first when
// more are kept than the capacity. clear() drops them all when the schema
// may have changed, since a statement kept over a change would show the
// columns of before until it runs; one out at that moment is finalized
// when given back.
class StmtCache {
public:
    static constexpr size_t kCapacity = 64;
    // The text a statement or translation may have to be kept.
    static constexpr size_t kKeptText = 64 * 1024;
    StmtCache() = default;
    StmtCache(const StmtCache&) = delete;
    StmtCache& operator=(const StmtCache&) = delete;
    ~StmtCache() { clear(); }
    // A statement of that text kept here, taken out with the text it was
    // kept under (into key); nullptr when none.
    sqlite3_stmt* take(const std::string& sql, std::string& key);
    // Back from a use that began at generation.
    void give(sqlite3_stmt* s, std::string sql, std::uint64_t generation);
    void clear();
    std::uint64_t generation() const { return generation_; }
    size_t size() const { return kept_.size(); }

private:
    struct Kept {
        std::string sql;
        sqlite3_stmt* s;
    };
    std::vector<Kept> kept_;  // the last given back at the end
    std::uint64_t generation_ = 0;
};

// A prepared statement, finalized on destruction or, when it came from a
// connection's cache, given back to it.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sqlCp1252);  // for this use only
    Stmt(ConnImpl& conn, const std::string& sqlCp1252);  // through conn's cache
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
    void prepare(const std::string& sqlCp1252);
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
    std::shared_ptr<StmtCache> cache_;
    std::string key_;  // the text it is kept under; empty: not kept
    std::uint64_t generation_ = 0;
    bool schema_ = false;  // may change the schema: the cache is cleared once it ran
};

// Whether a statement may change the schema or what other statements
// compile to (CREATE, DROP, ALTER, ATTACH, ROLLBACK ...), by its first word.
bool changesSchema(std::string_view sql);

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
    std::shared_ptr<StmtCache> cache = std::make_shared<StmtCache>();  // its statements kept prepared
    // The last texts translated and what they gave, the last at the end.
    static constexpr size_t kTranslationsKept = 16;
    using Translation = std::shared_ptr<const std::vector<dialect::Statement>>;
    std::vector<std::pair<std::string, Translation>> translations;
    // The key columns of a table (Windows-1252), read again once the schema
    // may have changed: the cache's generation moves with every change made
    // here, and a key column no longer one is seen.
    struct Keys {
        std::uint64_t generation = 0;
        std::vector<std::string> columns;
    };
    std::map<std::string, Keys> keys;  // by schema and table, as the engine names them
    const std::vector<std::string>& keyColumns(const std::string& schema, const std::string& table);
    // The fields the last texts opened as rows read, kept while the schema
    // stays as it was (not for workbooks, whose types live beside them).
    struct Description;
    static constexpr size_t kDescriptionsKept = 32;
    std::vector<std::pair<std::string, std::unique_ptr<Description>>> descriptions;  // the last at the end
    const Description* description(const std::string& sql) const;
    void keepDescription(const std::string& sql, const RowSet& rows);

    ~ConnImpl();
    sqlite3* handle() const;  // Error kErrObjectClosed when closed
    void close();
    Translation translate(std::string_view sql);
    // Runs statements all or nothing; the rows they changed.
    // first: the first statement, already prepared by the caller.
    long run(const std::vector<dialect::Statement>& statements, const std::vector<Value>& parameters,
             std::unique_ptr<Stmt> first = {});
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
    bool counter = false;  // an auto-number column (COUNTER) of the base table
};

// Batch mode: the values of a row before its pending change, held apart,
// since most rows never have any.
class Originals {
public:
    Originals() = default;
    Originals(const Originals& o) { *this = o; }
    Originals(Originals&&) noexcept = default;
    Originals& operator=(const Originals& o)
    {
        if (this != &o) v_ = o.v_ ? std::make_unique<std::vector<Value>>(*o.v_) : nullptr;
        return *this;
    }
    Originals& operator=(Originals&&) noexcept = default;
    Originals& operator=(std::vector<Value> values)
    {
        v_ = std::make_unique<std::vector<Value>>(std::move(values));
        return *this;
    }
    void clear() { v_.reset(); }
    const Value& operator[](size_t i) const { return (*v_)[i]; }
    operator const std::vector<Value>&() const
    {
        static const std::vector<Value> none;
        return v_ ? *v_ : none;
    }

private:
    std::unique_ptr<std::vector<Value>> v_;
};

struct Row {
    enum Status : unsigned char { Unmodified, Modified, New, Deleted };
    Originals original;  // batch mode: values before the pending change
    Status status = Unmodified;
    bool removed = false;  // deleted from the database or cancelled
    long long key = 0;     // keyed rows: the row's rowid
};

// The rows' states, in blocks that never move: no copy as the rows grow.
// Each block is twice the one before, so that the one row of a lookup
// costs a small block, not thousands of states made and destroyed.
class RowList {
public:
    size_t size() const { return size_; }
    Row& operator[](size_t i)
    {
        const size_t b = blockOf(i);
        return blocks_[b][i - startOf(b)];
    }
    const Row& operator[](size_t i) const
    {
        const size_t b = blockOf(i);
        return blocks_[b][i - startOf(b)];
    }
    Row& back() { return (*this)[size_ - 1]; }
    Row& emplace_back()
    {
        if (size_ == startOf(blocks_.size())) blocks_.emplace_back(new Row[kFirst << blocks_.size()]);
        return (*this)[size_++];
    }
    void push_back(Row&& row) { emplace_back() = std::move(row); }

private:
    static constexpr size_t kFirst = 16;  // rows of the first block
    // Block b holds rows kFirst * (2^b - 1) up to kFirst * (2^(b+1) - 1).
    static size_t blockOf(size_t i) { return static_cast<size_t>(std::bit_width(i / kFirst + 1)) - 1; }
    static size_t startOf(size_t b) { return kFirst * ((size_t{1} << b) - 1); }
    std::vector<std::unique_ptr<Row[]>> blocks_;
    size_t size_ = 0;
};

// The values of every row, each row packed into a few bytes a value (its
// kind, then the number or the text's bytes) in blocks of rows: no
// allocation per row or value. One row at a time is open as values: what
// is written there (row, append) is packed when another row is opened.
class Cells {
public:
    Cells() = default;
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;
    ~Cells();
    void setWidth(size_t width);
    // Row i's values; the open row until another is opened (row or append).
    Value* row(size_t i);  // to write
    const Value* row(size_t i) const;
    // A new last row of Empty values, to write.
    Value* append();
    // A new last row of the statement's current row's first columns,
    // packed straight from the engine's columns.
    void append(sqlite3_stmt* statement, int columns);
    size_t size() const { return rows_; }
    // Row i's values copied into out (width values).
    void read(size_t i, Value* out) const;
    // A number no other state of any rows has had, new at each row opened
    // to write.
    std::uint64_t version() const { return version_; }

private:
    // A row's place: its block in the high 16 bits, its offset there in the
    // low 16; kNowhere before it is first packed.
    static constexpr std::uint32_t kNowhere = 0xFFFFFFFF;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    static constexpr size_t kRows = 16384;  // row places a block

    void open(size_t i) const;
    void pack() const;
    std::uint32_t room(size_t bytes) const;
    // The first kRows places grow with the rows (a lookup's one row costs
    // a few bytes, not a whole block); the others are in blocks of kRows.
    std::uint32_t& where(size_t i) const { return i < kRows ? first_[i] : where_[i / kRows - 1][i % kRows]; }
    void addPlace();  // room for the place of row rows_
    char* at(std::uint32_t place) const { return blocks_[place >> 16] + (place & 0xFFFF); }

    size_t width_ = 1;
    size_t rows_ = 0;
    std::uint64_t version_ = 0;
    mutable std::vector<Value> open_;  // the open row's values
    mutable size_t opened_ = kNone;
    mutable bool written_ = false;  // open_ differs from its packed bytes
    mutable std::vector<std::uint32_t> first_;
    mutable std::vector<std::unique_ptr<std::uint32_t[]>> where_;
    mutable std::vector<char*> blocks_;
    mutable std::vector<bool> large_;  // blocks_[i] holds one large row (owned_)
    mutable std::vector<std::unique_ptr<char[]>> owned_;
    mutable size_t filling_ = kNone;  // the block rows are packed into
    mutable size_t used_ = 0;         // its bytes used
    std::string scratch_;             // a row packed from a statement
};

// Field indexes by upper-case name, shared by the recordsets of one text.
using FieldNames = std::shared_ptr<const std::unordered_map<std::string, int>>;

struct ConnImpl::Description {
    std::uint64_t generation = 0;
    std::vector<FieldInfo> fields;
    FieldNames byName;
    std::string baseTable, table, schema;
    bool keyComplete = false;
};

// The rows of a recordset, shared by its clones.
struct RowSet {
    std::shared_ptr<ConnImpl> conn;
    std::vector<FieldInfo> fields;
    FieldNames byName;  // never null once opened
    RowList rows;
    Cells cells;  // rows[i]'s values: cells.row(i)
    std::string baseTable;  // quoted, schema included; empty: read-only
    std::string table, schema;  // the base table's names as the engine has them (UTF-8)
    bool keyComplete = false;  // every key column is in the recordset
    bool keyed = false;        // rows found again by their rowid (workbooks)
    std::string source;        // the engine statement, for requery
    std::vector<Value> parameters;
    // A forward-only read-only cursor on the server reads from the engine
    // as it goes: one row in cells, the statement kept here.
    std::unique_ptr<Stmt> live;
    // Statements of the writes, taken once for rows of the same shape:
    // key names the shape, sql() makes the statement the first time.
    std::map<std::string, std::unique_ptr<Stmt>> writes;
    template <class Sql>
    Stmt& prepared(const std::string& key, Sql&& sql)
    {
        auto& s = writes[key];
        if (!s) s = std::make_unique<Stmt>(*conn, sql());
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
    // The values of the record last read through a field, as of the rows'
    // version then.
    std::vector<Value> shown;
    size_t shownRow = 0;
    std::uint64_t shownVersion = 0;

    RowSet& rows() const;  // Error kErrObjectClosed when closed
    bool updatable() const;
    Row& current();  // Error kErrNoCurrentRecord when none
    void rebuild();  // order from filter and sort, at the first record
    void finishEdit();  // writes a pending edit before a move
    void writeRow(unsigned index, Row::Status status);
    bool streaming() const { return data && data->live; }
    void fetch();  // streaming: the next row of the engine, or the end
    const Value* values(unsigned row);  // a row's values, as fields show them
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
// prepared: sql's statement, already prepared by the caller.
void openRows(RecordsetImpl& rs, const std::shared_ptr<ConnImpl>& conn, const std::string& sql,
              const std::vector<Value>& parameters, bool stream = false, std::unique_ptr<Stmt> prepared = {});
// Rows made here (schemas): read-only.
void openMemory(RecordsetImpl& rs, const std::shared_ptr<ConnImpl>& conn, std::vector<FieldInfo> fields,
                const std::vector<std::vector<Value>>& rows);
}  // namespace db
