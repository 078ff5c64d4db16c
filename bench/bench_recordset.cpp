// Walking a 100,000-row table and reading every field: MyRecordsetPtr and
// the database layer's recordset against the same walk on the raw sqlite3
// C API (the reference, never a dependency of the suite's interface),
// opened read-only and without the engine's lock as the database layer
// opens its own, one prepared statement a walk.
//   bench_recordset        runs under a temporary $TAVIK_ROOT of its own
// Each walk opens the query, reads every field of every row by its type
// (whole numbers, doubles, texts) and closes.
#include <sqlite3.h>

#include "bench/RawWalk.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

constexpr int kRows = 100000;
constexpr const char* kBase = "C:\\BENCH\\WALK.MDB";
constexpr const char* kQuery = "SELECT ID, NOM, X, Y, N FROM T";

void makeTable()
{
    bench::freshTable(kBase, "CREATE TABLE T (ID COUNTER, NOM TEXT(30), X DOUBLE, Y DOUBLE, N LONG)",
                      [](db::Connection& c) {
                          for (int i = 0; i < kRows; ++i)
                              c.execute("INSERT INTO T (NOM, X, Y, N) VALUES (?, ?, ?, ?)", nullptr, db::adCmdText,
                                        {db::Value("Parcelle " + std::to_string(i)), db::Value(600000.0 + i * 0.125),
                                         db::Value(6800000.0 - i * 0.5), db::Value(i % 97)});
                      });
}

void BM_RawSqlite(benchmark::State& state)
{
    sqlite3* h = nullptr;
    bench::ouvre(sys::hostPath(kBase), &h, true);
    for (auto _ : state) benchmark::DoNotOptimize(bench::rawWalk(h, kQuery));
    sqlite3_close(h);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DbRecordset(benchmark::State& state)
{
    db::Connection c;
    c.open(std::string("Data Source=") + kBase + ";Mode=Read");
    for (auto _ : state) {
        db::Recordset rs;
        rs.open(kQuery, c, db::adOpenForwardOnly, db::adLockReadOnly, db::adCmdText);
        long long sum = 0;
        double d = 0;
        for (; !rs.eof(); rs.moveNext()) {
            for (int i = 0; i < 5; ++i) {
                const db::Value& v = rs.field(i).value();
                if (v.kind() == db::Value::Kind::Integer) sum += v.integer();
                else if (v.kind() == db::Value::Kind::Double) d += v.real();
                else sum += static_cast<long long>(v.text().size());
            }
        }
        rs.close();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// state.range(0): the cursor location, 2 server (read as it goes), 3 client
// (every row read into memory first, for sorts, filters and bookmarks).
void BM_MyRecordsetPtr(benchmark::State& state)
{
    auto c = std::make_shared<db::Connection>();
    c->setCursorLocation(static_cast<db::CursorLocation>(state.range(0)));
    c->open(std::string("Data Source=") + kBase + ";Mode=Read");
    for (auto _ : state) {
        MyRecordsetPtr rs;
        rs.Open(kQuery, c, db::adCmdText, db::adOpenForwardOnly, db::adLockReadOnly);
        long long sum = 0;
        double d = 0;
        int n = 0;
        double x = 0;
        CString t;
        while (!rs.Eof()) {
            rs.GetValue(0, n), sum += n;
            rs.GetValue(1, t), sum += static_cast<long long>(t.size());
            rs.GetValue(2, x), d += x;
            rs.GetValue(3, x), d += x;
            rs.GetValue(4, n), sum += n;
            rs.MoveNext();
        }
        rs.Close();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbRecordset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MyRecordsetPtr)->Arg(db::adUseServer)->Arg(db::adUseClient)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::mainUnderTemporaryRoot(argc, argv, makeTable);
}
