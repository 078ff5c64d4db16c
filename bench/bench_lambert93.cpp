// The Lambert 93 conversion of the office database against cs2cs:
//   bench_lambert93 <source dir>: 300,000 parcels in extended Lambert II
//   added to a copy of the sample office database, converted in place by
//   GesulmeLambert93 (its opening, query, conversions and writes, one
//   transaction), against cs2cs converting the same points from a text file
//   to /dev/null (NTF with the three-parameter shift of Projections.DEF).
//   Each side in a process of its own; time and the rows converted.
// Run with TAVIK_ROOT=$(mktemp -d).
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Enfant.h"
#include "Mesure.h"
#include "SqliteBrut.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Lambert93.h"

namespace {

using Horloge = std::chrono::steady_clock;
using bench::binaire;
using bench::exec;
using bench::ms;
// Both sides work on this many points: the database rows and the lines of the text file come from
// the same loop bounds and formulas.
constexpr int kParcelles = 300000;

// The parcels' points: spread over France's extended Lambert II.
long px(int i) { return 100000 + (i * 7919L) % 1000000; }
// Both multipliers are coprime with 1000000, so no x or y repeats below a million points: i = 10
// gives x = 179190, y = 1747290. The L suffix matters, because i * 104729 leaves the 32-bit range
// well before the last parcel.
long py(int i) { return 1700000 + (i * 104729L) % 1000000; }

}  // namespace

// Prepares both inputs first, untimed, then runs each side through bench::enfant; the converted
// rows are counted afterwards by reading the database file again.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_lambert93 <source dir>\n");
        return 2;
    }
    const std::string source = argv[1];
    const char* base = "C:\\BENCH\\l93.mdb";
    sys::createDirectories("C:\\BENCH");
    sys::createDirectories("C:\\TAVIK_32\\INI");
    if (!sys::copyFile(sys::windowsPath(source + "/samples/TAVIK_32/GESULME/datas.mdb"), base, false) ||
        !sys::copyFile(sys::windowsPath(source + "/samples/Projections.DEF"), "C:\\TAVIK_32\\INI\\Projections.DEF",
                       false)) {
        std::fprintf(stderr, "cannot copy the samples of %s\n", source.c_str());
        return 1;
    }
    {
        sqlite3* h = nullptr;
        if (bench::ouvre(sys::hostPath(base), &h) != SQLITE_OK) return 1;
        // SQLite keeps collations per connection, so TAVIK has to be registered on this handle
        // before a statement that needs it is prepared.
        sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, binaire);
        // One transaction around the inserts spares a commit for each row.
        exec(h, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        // REF_ARC 'B' marks the added rows and PROJECTION starts at 5; the final count relies on
        // both.
        sqlite3_prepare_v2(h, "INSERT INTO GPARCELLES (REF_ARC, CENT_X, CENT_Y, RAYON, PROJECTION) VALUES ('B', ?, ?, 10, 5)",
                           -1, &ins, nullptr);
        for (int i = 0; i < kParcelles; ++i) {
            sqlite3_bind_int64(ins, 1, px(i));
            sqlite3_bind_int64(ins, 2, py(i));
            sqlite3_step(ins);
            // A stepped statement must be reset before its parameters can be bound again.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec(h, "COMMIT");
        // Closed before the children start: an SQLite connection must not be carried across a
        // fork.
        sqlite3_close(h);
    }
    std::string points;
    for (int i = 0; i < kParcelles; ++i) points += std::to_string(px(i)) + " " + std::to_string(py(i)) + "\n";
    const std::string fichier = sys::hostPath("C:\\BENCH\\points.txt");
    {
        FILE* f = std::fopen(fichier.c_str(), "w");
        if (!f) return 1;
        std::fwrite(points.data(), 1, points.size(), f);
        std::fclose(f);
    }
    double tNous = 0, tPair = 0;
    long mNous = 0, mPair = 0;
    bench::enfant("GesulmeLambert93", [&] {
        // Answers every message box with OK, so the run can't wait for a user.
        sys::setMessageBoxHandler([](sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDOK; });
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, base);
        // Done before t0, so setting up the projections isn't part of the measured time.
        CtesProj::InitProjections(1);
        const auto t0 = Horloge::now();
        const int r = GesulmeLambert93();
        const auto t1 = Horloge::now();
        // Only a return of 1 counts as a conversion; another result gives -1.0 instead of a time.
        return r == 1 ? ms(t0, t1) : -1.0;
    }, tNous, mNous);
    bench::enfant("cs2cs", [&] {
        // The time covers the fork, the start of cs2cs, its reading of the points and its exit.
        const auto t0 = Horloge::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int nul = ::open("/dev/null", O_WRONLY);
            ::dup2(nul, 1);
            ::execl("/usr/bin/cs2cs", "cs2cs", "-f", "%.3f", "+proj=lcc", "+lat_1=46.8", "+lat_0=46.8", "+lon_0=0",
                    "+k_0=0.99987742", "+x_0=600000", "+y_0=2200000", "+a=6378249.2", "+rf=293.4660212936269",
                    "+pm=paris", "+towgs84=-168,-60,320", "+units=m", "+no_defs", "+to", "+proj=lcc", "+lat_1=49",
                    "+lat_2=44", "+lat_0=46.5", "+lon_0=3", "+x_0=700000", "+y_0=6600000", "+ellps=GRS80",
                    "+towgs84=0,0,0", "+units=m", "+no_defs", fichier.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int etat = 0;
        ::waitpid(pid, &etat, 0);
        const auto t1 = Horloge::now();
        // A failed execl ends in exit code 127, so like a signal or another non-zero code it
        // yields -1.0.
        return WIFEXITED(etat) && WEXITSTATUS(etat) == 0 ? ms(t0, t1) : -1.0;
    }, tPair, mPair);
    long convertis = 0;
    {
        sqlite3* h = nullptr;
        bench::ouvre(sys::hostPath(base), &h);
        sqlite3_stmt* q = nullptr;
        // Source y values stay below 2700000, so CENT_Y > 6000000 can't match an unconverted row.
        // COLLATE BINARY overrides the column's collation, as TAVIK isn't registered on this
        // connection.
        sqlite3_prepare_v2(h, "SELECT count(*) FROM GPARCELLES WHERE REF_ARC = 'B' COLLATE BINARY AND PROJECTION = 6 AND CENT_Y > 6000000", -1, &q, nullptr);
        if (sqlite3_step(q) == SQLITE_ROW) convertis = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        sqlite3_close(h);
    }
    // The ratio is our time over that of cs2cs: 300 ms against 400 ms gives 0.75, below 1 when
    // ours is faster.
    std::printf("Lambert 93 conversion of %d parcels: ours %.1f ms (%ld rows converted, peak %ld KiB), "
                "cs2cs %.1f ms (peak %ld KiB), ratio %.2f\n",
                kParcelles, tNous, convertis, mNous, tPair, mPair, tNous / tPair);
    return 0;
}
