// The office database's upgrade and record numbers against SQLite itself:
//   bench_gesulme upgrade <sample datas.mdb>: g_InitGesUlme upgrading from
//     version 0 a database of 100,000 affairs, 300,000 parcels and 50,000
//     chantier rows, against the sqlite3 shell running the same statements
//     (as the database layer translates them) on a copy; time and peak memory
//     of each, each in a process of its own.
//   bench_gesulme index <sample datas.mdb>: NouvelIndex + Update of 10,000
//     parcels into tables of 10^4 and 10^6 rows whose proposed number lies
//     outside the window (so the window's maximum is asked every time),
//     against a raw SQLite max + insert of max + 1.
// Run with TAVIK_ROOT=$(mktemp -d).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Enfant.h"
#include "Mesure.h"
#include "SqliteBrut.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/GesUlme.h"

namespace {

using Horloge = std::chrono::steady_clock;
using bench::binaire;
using bench::exec;
using bench::ms;

// Opens the database at a host path, or prints the error and ends the process, so callers use the
// handle without testing it. The TAVIK collation belongs to the connection, not the file: SQLite
// refuses a statement that needs a collation the connection has not registered, so it is
// registered here, before any SQL runs.
sqlite3* ouvre(const std::string& hote)
{
    sqlite3* h = nullptr;
    if (bench::ouvre(hote, &h) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", hote.c_str(), sqlite3_errmsg(h));
        std::exit(1);
    }
    sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, binaire);
    return h;
}

void prepare(const char* sample, const char* base)
{
    sys::createDirectories("C:\\BENCH");
    if (!sys::copyFile(sys::windowsPath(sample), base, false)) {
        std::fprintf(stderr, "cannot copy %s\n", sample);
        std::exit(1);
    }
}

int upgrade(const char* sample)
{
    const char* a = "C:\\BENCH\\ours.mdb";
    const char* b = "C:\\BENCH\\peer.mdb";
    prepare(sample, a);
    {
        sqlite3* h = ouvre(sys::hostPath(a));
        exec(h, "BEGIN");
        // The recursive query counts i from 1 to 100000. For i = 3 it gives 'B-3', SEC_ACT 3,
        // FAM1OPE 4 and DAT_ARC 45003; for i = 4 the CASE has no ELSE, so DAT_ARC is NULL. Two
        // affairs in three therefore have no date.
        exec(h, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                "INSERT INTO GAFFAIRES (REF_ARC, ATITRE, SEC_ACT, FAM1OPE, DAT_ARC) "
                "SELECT 'B-' || i, 'Affaire ' || i, i % 6, 1 + i % 4, CASE WHEN i % 3 = 0 THEN 45000 + i % 900 END FROM n");
        // 1 + i % 100000 wraps round the affairs, so each gets three parcels: i = 100000, 200000
        // and 300000 all go to 'B-1'.
        exec(h, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                "INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, PSECTION, NUM_PAR, CENT_X, CENT_Y) "
                "SELECT 'B-' || (1 + i % 100000), '45234', 'AB', i, 600000 + i % 1000, 6700000 + i % 1000 FROM n");
        exec(h, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                "INSERT INTO GCHTMinMax (REF_ARC, NOM_CHT, TITRE_CHT, X_MIN, Y_MIN, X_MAX, Y_MAX) "
                "SELECT 'B-' || (1 + i % 100000), 'C' || i, 'Chantier ' || i, 1, 2, 3, 4 FROM n");
        exec(h, "COMMIT");
        sqlite3_close(h);
    }
    // Copied after the commit and the close, and before either side upgrades, so both start from
    // the same filled tables.
    sys::copyFile(a, b, false);
    double tNous = 0, tPair = 0;
    long mNous = 0, mPair = 0;
    // The settings are written inside the child, before g_InitGesUlme reads them. Only the
    // initialisation is between the two clock readings; closing is not timed. Any result other
    // than 1 gives -1.0 in place of a time.
    bench::enfant("g_InitGesUlme", [&] {
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, a);
        const auto t0 = Horloge::now();
        const int r = g_InitGesUlme();
        const auto t1 = Horloge::now();
        g_CloseGesUlme();
        return r == 1 ? ms(t0, t1) : -1.0;
    }, tNous, mNous);
    // Three transactions, one for each version step, which record 12, 13 and 14 in the GPARAM row
    // 'VER', 1; the first inserts that row and the others update it. The shell has no TAVIK
    // collation, so the explicit COLLATE BINARY makes the text comparisons use a built-in one
    // whatever the columns declare.
    const std::string script =
        "BEGIN; ALTER TABLE GAFFAIRES ADD COLUMN BudjetPrev LONG; ALTER TABLE GPARCELLES ADD COLUMN GEOF BIT;"
        "ALTER TABLE GPARCELLES ADD COLUMN SCADASTRE INT; UPDATE GPARCELLES SET GEOF=-1;"
        "INSERT INTO GPARAM (FAM_PAR, NUM_PAR, VAL_NUM) VALUES ('VER', 1, 12); COMMIT;"
        "BEGIN; ALTER TABLE GAFFAIRES ADD COLUMN GOpCode TEXT(12);"
        "UPDATE GAFFAIRES SET GOpCode = GPARAM.ABR FROM GPARAM WHERE GAFFAIRES.FAM1OPE = GPARAM.NUM_PAR "
        "AND GPARAM.FAM_PAR = 'FA' COLLATE BINARY AND GAFFAIRES.GOpCode IS NULL;"
        "UPDATE GPARAM SET VAL_NUM = 13 WHERE FAM_PAR = 'VER' COLLATE BINARY AND NUM_PAR = 1; COMMIT;"
        "BEGIN; ALTER TABLE GAFFAIRES ADD COLUMN DAT_CLOTUR DATETIME; UPDATE GAFFAIRES SET DAT_CLOTUR = DAT_ARC;"
        "ALTER TABLE GAFFAIRES ADD COLUMN DAT_DELAIS DATETIME; ALTER TABLE GSERVICES ADD COLUMN SEMAIL TEXT(50);"
        "UPDATE GPARAM SET VAL_NUM = 14 WHERE FAM_PAR = 'VER' COLLATE BINARY AND NUM_PAR = 1; COMMIT;";
    const std::string hote = sys::hostPath(b);
    bench::enfant("sqlite3", [&] {
        const auto t0 = Horloge::now();
        // The shell is a process of its own below this child, so its time includes program start
        // and opening the file. wait4 returns the resource usage of that one process, which is why
        // its peak is printed separately from mPair.
        const pid_t pid = ::fork();
        // execl returns only if it fails; _exit then leaves without flushing the stdio buffers
        // inherited from the parent, and status 127 turns the result into -1.0.
        if (pid == 0) {
            ::execl("/usr/bin/sqlite3", "sqlite3", hote.c_str(), script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int etat = 0;
        rusage u{};
        ::wait4(pid, &etat, 0, &u);
        const auto t1 = Horloge::now();
        std::fprintf(stderr, "sqlite3 shell peak %ld KiB\n", u.ru_maxrss);
        return WIFEXITED(etat) && WEXITSTATUS(etat) == 0 ? ms(t0, t1) : -1.0;
    }, tPair, mPair);
    std::printf("upgrade 0 -> 14 (100k affairs, 300k parcels, 50k chantiers): ours %.1f ms, sqlite3 shell %.1f ms, "
                "ratio %.2f; peak ours %ld KiB (process with the library), peer's process %ld KiB\n",
                tNous, tPair, tNous / tPair, mNous, mPair);
    return 0;
}

int numeros(const char* sample)
{
    for (const int n : {10000, 1000000}) {
        const char* a = "C:\\BENCH\\index.mdb";
        prepare(sample, a);
        const std::string hote = sys::hostPath(a);
        {
            sqlite3* h = ouvre(hote);
            exec(h, "BEGIN");
            // Emptied first so that the numbers run exactly from 1 to n.
            exec(h, "DELETE FROM GPARCELLES");
            exec(h, "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
                        ") INSERT INTO GPARCELLES (\"INDEX\", REF_ARC, NUM_PAR) SELECT i, 'X', i FROM k");
            // This row sits above the iMAX of 1500000000 set below, so the largest number in the
            // table is not the largest in the window, which stays n.
            exec(h, "INSERT INTO GPARCELLES (\"INDEX\", REF_ARC) VALUES (1900000000, 'HAUT')");
            exec(h, "UPDATE GPARAM SET VAL_NUM = 0 WHERE FAM_PAR = 'iMIN' COLLATE BINARY");
            exec(h, "UPDATE GPARAM SET VAL_NUM = 1500000000 WHERE FAM_PAR = 'iMAX' COLLATE BINARY");
            exec(h, "COMMIT");
            sqlite3_close(h);
        }
        // Taken before our run adds its rows, so the raw run also starts from n rows and the high
        // one.
        sys::copyFile(a, "C:\\BENCH\\raw.mdb", false);
        double tNous = 0, tBrut = 0;
        long m = 0;
        bench::enfant("NouvelIndex", [&] {
            pvg->EnLigne = 1;
            std::strcpy(pvg->BaseGestion, a);
            // Initialisation, with any upgrade it does, stays outside the clock; only the 10,000
            // insertions are measured.
            if (g_InitGesUlme() != 1) return -1.0;
            const auto t0 = Horloge::now();
            for (int i = 0; i < 10000; ++i) {
                MyRecordsetPtr rs;
                if (NouvelIndex(rs, "GPARCELLES", "INDEX") <= 0) return -1.0;
                rs.SetValue("REF_ARC", "B");
                if (rs.Update(0) != 0) return -1.0;
            }
            const auto t1 = Horloge::now();
            g_CloseGesUlme();
            return ms(t0, t1);
        }, tNous, m);
        const std::string brut = sys::hostPath("C:\\BENCH\\raw.mdb");
        bench::enfant("raw", [&] {
            sqlite3* h = ouvre(brut);
            sqlite3_stmt *max = nullptr, *ins = nullptr;
            sqlite3_prepare_v2(h, "SELECT max(\"INDEX\") FROM GPARCELLES WHERE \"INDEX\" > ? AND \"INDEX\" < ?", -1, &max, nullptr);
            sqlite3_prepare_v2(h, "INSERT INTO GPARCELLES (\"INDEX\", REF_ARC) VALUES (?, 'B')", -1, &ins, nullptr);
            const auto t0 = Horloge::now();
            for (int i = 0; i < 10000; ++i) {
                // Both bounds are strict. With n = 10000 the first maximum is 10000 and the row
                // inserted is 10001; the last is 20000. Without the upper bound the maximum would
                // be 1900000000.
                sqlite3_bind_int64(max, 1, 0);
                sqlite3_bind_int64(max, 2, 1500000000);
                sqlite3_step(max);
                const long long v = sqlite3_column_int64(max, 0);
                // The value must be read before the reset, and the reset must come before the next
                // binding, which SQLite refuses on a statement that has been stepped and not
                // reset.
                sqlite3_reset(max);
                sqlite3_bind_int64(ins, 1, v + 1);
                // No BEGIN surrounds the loop, so each insertion commits by itself and that cost
                // is part of the time.
                if (sqlite3_step(ins) != SQLITE_DONE) return -1.0;
                sqlite3_reset(ins);
            }
            const auto t1 = Horloge::now();
            sqlite3_finalize(max);
            sqlite3_finalize(ins);
            sqlite3_close(h);
            return ms(t0, t1);
        }, tBrut, m);
        std::printf("NouvelIndex + Update x 10,000 into %d rows: ours %.1f ms, raw SQLite %.1f ms, ratio %.2f\n", n, tNous,
                    tBrut, tNous / tBrut);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_gesulme upgrade|index <samples/TAVIK_32/GESULME/datas.mdb>\n");
        return 2;
    }
    // Any first argument other than "upgrade" selects the numbering run.
    return std::strcmp(argv[1], "upgrade") == 0 ? upgrade(argv[2]) : numeros(argv[2]);
}
