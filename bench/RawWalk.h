// The recordset benchmarks' table, made afresh, and their reference walk:
// every field of every row of a query read by its type on the raw sqlite3
// C API (whole numbers, doubles, texts copied out), on a connection opened
// read-only without the engine's lock, as the database layer opens its own.
#pragma once

#include <sqlite3.h>

#include <string>

#include "bench/SqliteBrut.h"
#include "platform/db/Connection.h"
#include "platform/sys/files.h"

namespace bench {

// A new database base holding the table that create makes, filled by
// fill in one transaction.
template <class Fill>
void freshTable(const char* base, const char* create, Fill fill)
{
    sys::createDirectories("C:\\BENCH");
    sys::deleteFile(base);
    db::createDatabase(base);
    db::Connection c;
    c.open(std::string("Data Source=") + base);
    c.execute(create);
    c.beginTrans();
    fill(c);
    c.commitTrans();
}

// A sum over what was read, so that nothing is left out.
inline long long rawWalk(sqlite3* h, const char* query)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, query, -1, &s, nullptr);
    const int columns = sqlite3_column_count(s);
    long long sum = 0;
    double d = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(s, i); break;
            case SQLITE_FLOAT: d += sqlite3_column_double(s, i); break;
            case SQLITE_TEXT: {
                const std::string t(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                    static_cast<size_t>(sqlite3_column_bytes(s, i)));
                sum += static_cast<long long>(t.size());
                break;
            }
            default: break;
            }
        }
    }
    sqlite3_finalize(s);
    return sum + static_cast<long long>(d);
}

}  // namespace bench
