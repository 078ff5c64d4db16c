// Raw SQLite for the benches that build their databases or measure against
// the library itself: the suite's TAVIK collation (bytes compared) and a
// statement that stops the bench when it fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sqlite3.h>

namespace bench {

// The TAVIK collation as the office database's columns declare it.
inline int binaire(void*, int n1, const void* a, int n2, const void* b)
{
    const int r = std::memcmp(a, b, static_cast<std::size_t>(n1 < n2 ? n1 : n2));
    return r ? r : n1 - n2;
}

// A connection opened as the suite's database layer opens its own: one
// thread at a time, so no lock around each engine call. SQLITE_OK or the
// engine's code.
inline int ouvre(const std::string& chemin, sqlite3** h, bool lecture = false)
{
    return sqlite3_open_v2(chemin.c_str(), h,
                           (lecture ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                               SQLITE_OPEN_NOMUTEX,
                           nullptr);
}

// sql run on h; on failure its first montre characters and the error go to
// stderr and the bench exits with 1.
inline void exec(sqlite3* h, const std::string& sql, std::size_t montre = std::string::npos)
{
    char* err = nullptr;
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.substr(0, montre).c_str(), err);
        std::exit(1);
    }
}

}  // namespace bench
