// A connection to a desktop database, a SQLite file under the name the
// suite gives it (.mdb, .accdb ...). Copies share one connection, as the
// platform's reference-counted connection pointers do; it closes when the
// last copy and the last recordset opened on it are gone, or on close().
//
// Connection string: items "key=value" separated by ';', keys without
// regard to case or blanks around them, values optionally in double or
// single quotes (the quote doubled inside a value stands for itself);
// quoteConnectionValue below writes a value so.
//   Data Source     the database file (a Windows path)
//   File Name       a data link file (.UDL: UTF-16 text whose last line is
//                   a connection string), read in place of the string
//   Mode            Read, ReadOnly, Write, ReadWrite, Share Deny None,
//                   Share Deny Write, Share Deny Read, Share Exclusive,
//                   joined with '|', or a number; Read without Write opens
//                   the file read-only
//   Provider, User ID, Password, Jet OLEDB:... and any other key are
//   accepted and ignored. Password, Pwd and Jet OLEDB:Database Password
//   are not kept: from open on, connectionString() holds none.
// A real Access file and a workbook are refused with a message that names
// the way to import them.
//
// Every operation throws Error on failure (Error.h), nothing else.
// Threads: a connection and its recordsets are used on one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Types.h"
#include "platform/db/Value.h"
#include "platform/db/api.h"

namespace db {

class Recordset;
struct ConnImpl;

class DB_API Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&);
    Connection& operator=(const Connection&);

    void setConnectionString(std::string_view text);  // closed connections only
    const std::string& connectionString() const;
    void setCursorLocation(CursorLocation location);  // the default of its recordsets
    CursorLocation cursorLocation() const;
    void setMode(int mode);  // closed connections only; ConnectMode sum
    int mode() const;        // the mode in force (adModeReadWrite by default)
    void setConnectionTimeout(int seconds);  // how long a locked file is waited for
    int connectionTimeout() const;

    // Opens with the given string, or the one set before when empty.
    void open(std::string_view connectionString = {});
    void close();  // a closed connection: nothing
    int state() const;
    // Windows path of the database file; empty when closed.
    std::string dataSource() const;

    // Runs one statement of the desktop dialect (Dialect.h) with its '?'
    // parameters. A statement that yields rows gives an open read-only
    // recordset (recordsAffected -1); any other gives a closed one and the
    // number of rows it changed. Several engine statements made from one
    // (SELECT ... INTO, ALTER TABLE ADD a, b) run all or nothing.
    Recordset execute(std::string_view sql, long* recordsAffected = nullptr,
                      int options = adCmdText, const std::vector<Value>& parameters = {});

    // Transactions; the result of beginTrans is the nesting level (1 first).
    long beginTrans();
    void commitTrans();
    void rollbackTrans();

    // adSchemaTables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
    //   ("TABLE", "VIEW" or "SYSTEM TABLE"), DESCRIPTION; ordered by type
    //   then name.
    // adSchemaColumns: TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION (from 1),
    //   IS_NULLABLE (boolean), DATA_TYPE (adWChar for text),
    //   CHARACTER_MAXIMUM_LENGTH; for every table and view.
    Recordset openSchema(SchemaKind kind);

    // The original text of a stored query; empty when there is none.
    std::string queryText(std::string_view name);

    std::shared_ptr<ConnImpl> impl() const { return impl_; }

private:
    friend class Recordset;
    std::shared_ptr<ConnImpl> impl_;
};

// An empty database file at path (a Windows path); Error when a file is
// already there or the folder cannot take it.
DB_API void createDatabase(std::string_view path);

// A compacted copy of from written to to, which must not exist; from is left
// as it was. Error when from cannot be read or to cannot be written.
DB_API void compactDatabase(std::string_view from, std::string_view to);

// Whether another connection holds the database file: its lock cannot be
// taken (a connection in write-ahead mode, as the layer's read-write ones
// are, holds it while open; any other while it reads or writes). false for
// a missing file or one that is no database.
DB_API bool databaseInUse(std::string_view path);

// Compacts path in place: a compacted copy is written to temporary (which
// must not exist), then checked (the engine's integrity check, the same
// tables with the same row counts); the old file takes the name backup
// (replacing an older one) and only then does the copy take path, by one
// rename. The file is held for this connection alone meanwhile. Error
// with the description "base en cours d'utilisation" when another
// connection holds it; any failure leaves path as it was and no temporary.
DB_API void compactDatabaseInPlace(std::string_view path, std::string_view temporary, std::string_view backup);

// A value as a connection string must hold it: as it is when it has no ';'
// nor quote and no blank at either end; else in double quotes, in single
// quotes when it holds a double quote, and with its double quotes doubled
// when it holds both kinds. So a file name is read back whole and can add
// no key.
DB_API std::string quoteConnectionValue(std::string_view value);

// The value at the start of text (what follows a key's '='), read as the
// connection string's parser reads it: quoted, else up to the next ';'
// without the blanks around it. *used: the bytes taken, its ';' included.
DB_API std::string readConnectionValue(std::string_view text, std::size_t* used = nullptr);

}  // namespace db
