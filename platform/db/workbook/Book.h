// A workbook opened as a database: its sheets and defined names loaded
// into an in-memory engine database, the layer's dialect and recordsets
// applying unchanged, and the changes written back into the file when the
// last connection of the process closes.
//   Formats: OOXML (a ZIP holding the workbook part) read and written;
//   BIFF8, BIFF5 (a compound file) and BIFF4 worksheets (Biff.h) read and
//   written back as OOXML under the same name, the original kept as
//   name + ".bak"; a new file is OOXML.
//   Tables: "NAME$" a sheet's used range (from its first to its last cell
//   holding a value); "NAME" a defined name over one area ("SHEET$NAME"
//   for a name local to a sheet); with HDR the first row names the
//   columns, else F1, F2 ... Table and column names are as Windows-1252
//   writes them ('?' for what it lacks); a sheet's table that this makes
//   alike an earlier one is "NAME (2)$". Columns: at most 255. Each row's rowid is its
//   place in the table (rowid 1 is the first data row), so that an update
//   reaches its own row among identical ones.
//   Types from the first 8 data rows: numbers adDouble (8), numbers with a
//   date or duration format adDate (a duration is its count of days, no
//   calendar), booleans adBoolean (True -1), text or mixed adVarWChar 255
//   (adLongVarWChar beyond 255 characters), none adVarWChar. Values keep
//   their own kind: a number in a text column stays a number. Formulas give
//   their cached values, error cells Null.
//   Writes: UPDATE, INSERT (rows after the last row holding a value; a
//   defined name grows over them), CREATE TABLE (a new sheet with its
//   header row and a name over it). DELETE, DROP, ALTER are refused.
//   Threads: one thread at a time, as connections are.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Types.h"
#include "platform/db/Value.h"

struct sqlite3;

namespace sys {
class WriteLock;
}

namespace db {
struct FieldInfo;
}

namespace db::xl {

struct OpenOptions {
    bool header = true;     // HDR
    bool readOnly = false;
    int timeoutSeconds = 15;  // waiting for another process's writer
};

// One cell read from a file. Dates are day numbers (Value.h).
struct Cell {
    enum Kind : unsigned char { Number, Text, Bool, Date, Error, Duration };
    int row = 0, col = 0;  // from 1
    Kind kind = Number;
    bool formula = false;
    double number = 0;       // Number, Date, Bool (1 or 0), Duration (days, no calendar)
    unsigned text = 0;       // index into the pool (Text)
};

struct SheetCells {
    std::vector<Cell> cells;  // sorted by row, then column
};

struct Sheet {
    std::string name;  // UTF-8
    std::string part;  // its member in the package; empty when made here
    bool created = false;
};

struct DefinedName {
    std::string name;      // UTF-8
    std::string formula;   // as written
    int localSheet = -1;   // -1: global
    int sheet = -1;        // the sheet of its one area, -1 when it has none
    int top = 0, left = 0, bottom = 0, right = 0;
    bool hidden = false;
};

struct TableInfo {
    std::string name;  // the engine table, UTF-8
    int sheet = -1;
    int definedName = -1;  // -1 for a sheet's own table
    int top = 0, left = 0, bottom = 0, right = 0;  // the range, header row included
    int dataRow = 0;  // sheet row of rowid 1
    struct Column {
        std::string name;
        DataType type = adVarWChar;
        long size = 255;
    };
    std::vector<Column> columns;
    long long maxRowid = 0;  // the last rowid a row may take
    bool created = false;
};

class Book {
public:
    // The book of a file, shared by the connections of this process that
    // open it with the same header rule. path: Windows form.
    static std::shared_ptr<Book> open(const std::string& path, const OpenOptions& options);
    // Whether a file's content (or, for a missing file, its name) makes it
    // a workbook.
    static bool isWorkbook(const std::string& path);

    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    sqlite3* handle() const { return db_; }
    bool readOnly() const { return readOnly_; }
    const std::string& path() const { return path_; }

    // The engine table a name of the dialect means: "X" is the defined name
    // X, else the sheet X; empty when neither.
    std::string resolve(const std::string& nameUtf8) const;
    // SQL whose FROM, JOIN, INTO, UPDATE and TABLE targets are resolved.
    std::string resolveStatement(const std::string& sqlCp1252) const;
    // Field type and size of a table's column; false when not a workbook table.
    bool columnType(const std::string& tableUtf8, const std::string& columnUtf8, DataType& type, long& size) const;
    // The statement with the row key appended as its last column, or empty
    // when it cannot take one.
    static std::string withRowKey(const std::string& sql);
    // After a statement: tables made by CREATE TABLE become sheets.
    void afterStatement();
    // Writes the changes into the file when there are any (the last
    // connection closing). Error when the file cannot be written; the file
    // then stays as it was and the changes stay here.
    void flush();
    bool dirty() const;

    // For the fuzz targets and tests: loads the bytes of a file (read-only,
    // no sharing, no lock).
    static std::unique_ptr<Book> loadForTest(const std::string& path, bool header);

private:
    Book() = default;
    void load();
    void loadOoxml(const std::string& bytes);
    void loadBiff(std::string bytes);
    void buildTables(std::vector<SheetCells>& sheets);
    void makeTable(TableInfo& t, const SheetCells& cells, bool setup);
    std::string createTable(const TableInfo& t) const;
    void setupLog(size_t table);
    void writeOoxml(std::string& out);
    void writeNew(std::string& out);
    // The cells changed, sheet by sheet, and the names' new extents.
    std::vector<struct SheetEdits> collectEdits();
    friend struct Writer;
    friend struct OoxmlReader;

    std::string path_, host_;
    OpenOptions options_;
    bool readOnly_ = false;
    enum class Format { Ooxml, Biff, New } format_ = Format::New;
    bool date1904_ = false;
    sqlite3* db_ = nullptr;
    std::unique_ptr<sys::WriteLock> lock_;
    std::string original_;           // the file's bytes (OOXML)
    std::string workbookPart_;       // "xl/workbook.xml"
    std::map<std::string, std::string> relTargets_;  // workbook rels: id -> member
    std::string stylesPart_, sharedPart_;
    std::vector<int> xfNumFmt_;      // cellXfs: numFmtId
    std::vector<bool> xfDate_;       // a date or a duration
    std::vector<bool> xfDuration_;
    std::vector<std::string> strings_;  // the pool of texts
    std::vector<SheetCells> baseCells_;  // BIFF: the cells read, for writing them again
    struct Dimension {
        int top = 0, left = 0, bottom = 0, right = 0;
    };
    std::vector<Sheet> sheets_;
    std::vector<DefinedName> names_;
    std::vector<TableInfo> tables_;
    std::vector<std::string> known_;  // engine tables already set up
    bool created_ = false;            // a table was made here
    bool internal_ = false;           // the book's own statements run
    std::string key_;                 // the registry key
    // The log of changes: cells changed go to the engine's temp.xl_log by
    // trigger, rows added here (a trigger on every insert would cost each
    // insert a statement journal); one sequence orders both.
    struct Added {
        long long seq = 0;
        size_t table = 0;
        long long rowid = 0;
    };
    std::vector<Added> added_;
    long long seq_ = 0;
    bool loading_ = false;  // rows read from the file are no change
    std::map<std::string, size_t> tableIndex_;  // engine table -> tables_ index
    static void onChange(void* self, int op, const char* schema, const char* table, long long rowid);
};

}  // namespace db::xl
