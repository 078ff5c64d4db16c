// A client cursor over 100,000 records of 10 fields (a survey points
// table: whole numbers, texts, doubles, a date, a remark mostly Null),
// opened and walked through MyRecordsetPtr reading every field by its type,
// against the same walk on the raw sqlite3 C API (opened read-only without
// the engine's lock, as the database layer opens its own). Memory: the bytes each
// holds once every record has been read (allocator statistics, a fresh
// connection each, the cursor's the process's first): the client cursor's
// records, against SQLite holding the table in its own cache.
//   bench_curseur   runs under a temporary $TAVIK_ROOT of its own
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/RawWalk.h"
#include "bench/BenchMain.h"
#include "platform/db/Connection.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

constexpr int kRows = 100000;
constexpr const char* kBase = "C:\\BENCH\\POINTS.MDB";
constexpr const char* kQuery = "SELECT ID, NOM, CODE, X, Y, Z, PREC, NB, DLEVE, REMARQUE FROM PTS";

void makeTable()
{
    bench::freshTable(kBase,
                      "CREATE TABLE PTS (ID COUNTER, NOM TEXT(20), CODE TEXT(10), X DOUBLE, Y DOUBLE, Z DOUBLE, "
                      "PREC DOUBLE, NB LONG, DLEVE DATETIME, REMARQUE TEXT(50))",
                      [](db::Connection& c) {
                          const char* const codes[] = {"BORNE", "MUR", "ARBRE", "REGARD", "AXE"};
                          std::mt19937 g(10);
                          for (int i = 0; i < kRows; ++i)
                              c.execute(
                                  "INSERT INTO PTS (NOM, CODE, X, Y, Z, PREC, NB, DLEVE, REMARQUE) VALUES (?, ?, ?, ?, "
                                  "?, ?, ?, ?, ?)",
                                  nullptr, db::adCmdText,
                                  {db::Value(std::string("P").append(std::to_string(i + 1))), db::Value(codes[g() % 5]),
                                   db::Value(600000 + (g() % 100000000) / 1000.0),
                                   db::Value(6800000 + (g() % 100000000) / 1000.0),
                                   db::Value((g() % 500000) / 1000.0), db::Value(0.005 + (g() % 10) / 1000.0),
                                   db::Value(static_cast<int>(g() % 97)),
                                   db::Value(45000 + i / 1000 + (g() % 86400) / 86400.0),
                                   i % 10 ? db::Value::null() : db::Value("vu sur place, point " + std::to_string(i))});
                      });
}

std::size_t alloue()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_RawSqlite(benchmark::State& state)
{
    const std::string chemin = sys::hostPath(kBase);
    {
        // SQLite keeping the whole table in its cache.
        sqlite3* h = nullptr;
        const std::size_t avant = alloue();
        bench::ouvre(chemin, &h, true);
        sqlite3_exec(h, "PRAGMA cache_size = -1000000", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, kQuery, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        state.counters["held_MB"] = static_cast<double>(alloue() - avant) / 1e6;
        sqlite3_finalize(s);
        sqlite3_close(h);
    }
    sqlite3* h = nullptr;
    bench::ouvre(chemin, &h, true);
    for (auto _ : state) benchmark::DoNotOptimize(bench::rawWalk(h, kQuery));
    sqlite3_close(h);
    state.SetItemsProcessed(state.iterations() * kRows);
}

long long marcheCurseur(const std::shared_ptr<db::Connection>& c, std::size_t* tenu)
{
    const std::size_t avant = alloue();
    MyRecordsetPtr rs;
    rs.Open(kQuery, c, db::adCmdText, db::adOpenForwardOnly, db::adLockReadOnly);
    long long somme = 0;
    double d = 0, x = 0;
    int n = 0;
    CString t;
    while (!rs.Eof()) {
        rs.GetValue(0, n), somme += n;
        rs.GetValue(1, t), somme += static_cast<long long>(t.size());
        rs.GetValue(2, t), somme += static_cast<long long>(t.size());
        for (int i = 3; i < 7; ++i) rs.GetValue(i, x), d += x;
        rs.GetValue(7, n), somme += n;
        rs.GetValue(8, x), d += x;
        rs.GetValue(9, t), somme += static_cast<long long>(t.size());
        rs.MoveNext();
    }
    if (tenu) *tenu = alloue() - avant;
    rs.Close();
    return somme + static_cast<long long>(d);
}

std::shared_ptr<db::Connection> connexion()
{
    auto c = std::make_shared<db::Connection>();
    c->setCursorLocation(db::adUseClient);
    c->open(std::string("Data Source=") + kBase + ";Mode=Read");
    return c;
}

void BM_ClientCursor(benchmark::State& state)
{
    // Measured once, by the process's first cursor: later ones take the
    // blocks closed cursors left to the recordsets' cache, which these
    // counts would no longer see.
    static const double held = [] {
        std::size_t tenu = 0;
        const std::size_t avant = alloue();
        const auto c = connexion();
        const std::size_t ouverte = alloue() - avant;
        marcheCurseur(c, &tenu);
        return static_cast<double>(tenu + ouverte) / 1e6;
    }();
    state.counters["held_MB"] = held;
    const auto c = connexion();
    for (auto _ : state) benchmark::DoNotOptimize(marcheCurseur(c, nullptr));
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientCursor)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::mainUnderTemporaryRoot(argc, argv, makeTable);
}
