// The desktop SQL dialect the suite writes, translated into SQLite's, in
// this one place. Every rule:
//   [name]                  "name" (a quoted identifier; "]]" inside is one "]")
//   "text"                  'text' (a literal; "" inside is one ")
//   #m/d/y [h:m[:s]]#, #y-m-d#   the day number (Value.h)
//   True, False             -1, 0
//   a & b                   a || b
//   x Mod y                 x % y
//   TOP n                   LIMIT n at the end of that SELECT
//   DISTINCTROW             dropped
//   IIf IsNull Val CInt CLng CDbl CStr Now Date Left Right Mid UCase LCase
//   Len Int IsNumeric       functions of our own (registered by the engine;
//                           IsNumeric: -1 for a number or a text that reads
//                           wholly as one, 0 otherwise, Null included)
//   LIKE                    the engine's own like(): * and % any run, ? and
//                           _ one character, # one digit, [abc] [a-z] [!a]
//                           classes, without regard to case (an ESCAPE
//                           character is not taken)
//   INDEX used as a name    "INDEX"
//   DELETE * FROM, DELETE t.* FROM     DELETE FROM
//   SELECT ... INTO t FROM ...         CREATE TABLE t with the copied column
//                           declarations, then INSERT INTO t SELECT ...
//   [path].table, INTO t IN 'path'     the table of an attached database
//   UPDATE a [INNER|LEFT|RIGHT] JOIN b ON c [JOIN ...] SET a.x = ... WHERE w
//                           UPDATE a SET x = ... FROM b [JOIN ...] WHERE (c) AND (w)
//                           (a row of a without a match is left as it is)
//   UPDATE a LEFT JOIN b ON c SET b.x = ... [WHERE w]   (every target on b,
//   or on a of a RIGHT JOIN: the outer side is written)
//                           UPDATE b SET x = ... FROM a WHERE (c) AND (w),
//                           then INSERT INTO b (x, ...) SELECT ... FROM a
//                           LEFT JOIN b ON c WHERE b.rowid IS NULL AND (w),
//                           all or nothing
//   ALTER TABLE t ADD [COLUMN] c1 T1, c2 T2    one ADD COLUMN per column
//   DROP INDEX i ON t       DROP INDEX i
//   column types of CREATE TABLE and ALTER TABLE ADD: TEXT without a size
//                           is TEXT(255); MEMO, NOTE, HYPERLINK, LONGCHAR
//                           are LONGTEXT; COUNTER, AUTOINCREMENT are INTEGER
//                           PRIMARY KEY AUTOINCREMENT; text columns compare
//                           and sort with the collation TAVIK (no case)
//   CREATE VIEW|PROCEDURE q AS select  a view, its original text kept in
//                           the catalogue table tavik_queries
//   DROP VIEW|PROCEDURE q   the view and its catalogue row
//   a final ';'             dropped
// Values stay where the caller put them: '?' parameters are bound, never
// spliced. Text in and out is Windows-1252.
//   Failure: Error kErrSyntax for an unbalanced quote, bracket or
//   parenthesis; kErrFeatureNotAvailable for TOP n PERCENT, ALTER COLUMN
//   and an UPDATE whose joins are in parentheses.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Types.h"
#include "platform/db/api.h"

namespace db::dialect {

struct Statement {
    enum Kind { Plain, SelectInto, CreateQuery, DropQuery };
    Kind kind = Plain;
    std::string sql;       // SQLite text; for SelectInto the SELECT alone
    std::string target;    // SelectInto: the new table, quoted; queries: the name
    std::string original;  // CreateQuery: the statement as written
    bool allParameters = false;  // one of several that binds the caller's parameters
};

// Schema name under which a database file (Windows path) is attached; the
// caller attaches it.
using AttachFn = std::function<std::string(const std::string& path)>;

DB_API std::vector<Statement> translate(std::string_view sql, const AttachFn& attach = {});

// Field type, defined size, precision and scale of a declared column type
// ("TEXT(50)" gives adVarWChar, 50, 255, 0). An empty declaration gives
// adEmpty: the caller types the column by its values.
struct ColumnType {
    DataType type;
    long size;
    int precision;
    int scale;
};
DB_API ColumnType columnType(std::string_view declared);

// Whether a declared type holds text (and so takes the collation TAVIK).
DB_API bool isTextType(std::string_view declared);

// Quotes an identifier for SQLite: "na""me".
DB_API std::string quoteName(std::string_view name);

}  // namespace db::dialect
