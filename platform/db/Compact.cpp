// Compaction of a database in place, and the test of a database held by
// another connection (Connection.h).
#include <cstring>
#include <map>
#include <string>

#include <sqlite3.h>

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Internal.h"
#include "platform/sys/attributes.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace db {

namespace {

constexpr const char* kEnUsage = "base en cours d'utilisation";

// A raw engine connection, closed by its destructor.
struct Brute {
    sqlite3* h = nullptr;
    ~Brute() { sqlite3_close_v2(h); }
    int exec(const char* sql) { return sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }
};

bool isSqlite(const std::string& path)
{
    char head[16] = {};
    std::FILE* f = sys::openFile(path, "rb");
    if (!f) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// Opens host read-write and takes the file for this connection alone
// (exclusive locking: the lock stays after the transaction). SQLITE_BUSY
// when another connection holds it: a connection in write-ahead mode holds
// its lock as long as it is open, any other while it reads or writes.
int tiens(Brute& b, const std::string& host)
{
    int rc = sqlite3_open_v2(host.c_str(), &b.h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(b.h, 0);
    rc = b.exec("PRAGMA locking_mode=EXCLUSIVE");
    if (rc == SQLITE_OK) rc = b.exec("BEGIN EXCLUSIVE");
    if (rc == SQLITE_OK) rc = b.exec("COMMIT");
    return rc & 0xFF;
}

// Row counts of every table, by name.
std::map<std::string, long long> comptes(sqlite3* h)
{
    std::map<std::string, long long> n;
    {
        Stmt s(h, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (s.step()) n[s.column(0).text()] = 0;
    }
    for (auto& [name, count] : n) {
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        Stmt s(h, "SELECT count(*) FROM " + quoted + "\"");
        if (s.step()) count = s.column(0).integer();
    }
    return n;
}

}  // namespace

bool databaseInUse(std::string_view path)
{
    const std::string p(path);
    const std::string host = sys::hostPath(p);
    if (host.empty() || !sys::fileExists(p) || sys::isDirectory(p) || !isSqlite(p)) return false;
    Brute b;
    return tiens(b, host) == SQLITE_BUSY;
}

void compactDatabaseInPlace(std::string_view path, std::string_view temporary, std::string_view backup)
{
    const std::string p(path), tmp(temporary), bak(backup);
    {
        // The layer's own checks first: a missing file, an Access file, not
        // a database.
        Connection c;
        c.setMode(adModeRead);
        c.open("Data Source=" + quoteConnectionValue(p));
    }
    const std::string host = sys::hostPath(p);
    const std::string tmpHost = sys::hostPath(tmp);
    if (host.empty() || tmpHost.empty() || sys::hostPath(bak).empty())
        throw Error(kErrFail, "Chemin incorrect : '" + p + "'");
    if (sys::fileExists(tmp)) throw Error(kErrFail, "Le fichier existe déjà : '" + tmp + "'");
    Brute b;
    const int rc = tiens(b, host);
    if (rc == SQLITE_BUSY) throw Error(kErrFail, kEnUsage);
    if (rc != SQLITE_OK) engineError(b.h, rc, p);
    // Out of write-ahead mode while held, so that no log of the old file
    // is left beside the new one.
    if (b.exec("PRAGMA journal_mode=DELETE") != SQLITE_OK) engineError(b.h, sqlite3_errcode(b.h), p);
    const auto attendus = comptes(b.h);
    const auto echec = [&](const std::string& why) {
        sys::deleteFile(tmp);
        throw Error(kErrFail, why);
    };
    try {
        Stmt s(b.h, "VACUUM INTO ?");
        s.bind({Value(sys::fromUtf8(tmpHost))});
        s.step();
    } catch (const Error& e) {
        echec(e.description());
    }
    {
        Brute t;
        if (sqlite3_open_v2(tmpHost.c_str(), &t.h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            echec("Copie compactée illisible : '" + tmp + "'");
        std::string verdict;
        try {
            Stmt s(t.h, "PRAGMA integrity_check");
            if (s.step()) verdict = s.column(0).text();
            if (verdict == "ok" && comptes(t.h) != attendus) verdict = "tables ou lignes différentes";
        } catch (const Error& e) {
            verdict = e.description();
        }
        if (verdict != "ok") echec("Copie compactée refusée (" + verdict + ") : '" + tmp + "'");
    }
    if (!sys::replaceWithBackup(tmp, p, bak))
        echec("Impossible de remplacer '" + p + "' : " + sys::fromUtf8(std::strerror(errno)));
}

}  // namespace db
