// The land-consolidation commands on a drawing of 100,000 parcel centroids
// against the same SQL run with the sqlite3 C API directly:
//   SCREPANC twice (the first run inserts the PApport rows, the second
//   rewrites them), SRMARQUE over a selection of every centroid, SMAJACCESS
//   with 100 contours (a centroid's row takes its contour's layer).
// Ours: cadconsole with libwyn.so on the drawing (written by ezdxf), each
// command timed in its script from its start to its end, the drawing's
// entity reads included. Peer: the lookups, inserts and updates the
// commands issue, prepared once, bound and stepped with the C API, one
// transaction per command as ours. Both work on copies of the sample
// consolidation database, the parcel key indexed in both; the rows are then
// compared through the sqlite3 shell (in insertion order: the shell lacks
// the suite's collation). Peaks: cadconsole's whole run (the
// drawing loaded) and the peer's process.
// Run with TAVIK_ROOT=$(mktemp -d): bench_remembrement <sample Remembrement.mdb>.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "bench/Lance.h"
#include "bench/Mesure.h"
#include "bench/SqliteBrut.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

// Writes a grid of parcel centroids and contours, then has SQL statements and the suite's commands
// make the same changes to two copies of one database. Every value comes from a centroid's index
// through a few small functions, used both for the drawing and for the values bound in SQL, so the
// two tables must end up equal. The SQL side runs first, inside this process; cadconsole then runs
// a script that prints a time tag after each command. The tags give the table of times, and a text
// dump of both tables decides the exit status.
extern char** environ;

namespace {

using Horloge = std::chrono::steady_clock;

constexpr int kColonnes = 400, kRangs = 250;  // 100,000 centroids, 10 units apart
constexpr int kCentros = kColonnes * kRangs;
constexpr int kCarres = 10;                    // 10 x 10 contours

// What a program wrote on its standard output; its exit status in *rc.
std::string lance(const std::vector<std::string>& argv, int* rc)
{
    // Every program run shares this one output file, so runs must follow one another and not
    // overlap.
    const std::string sortie = sys::hostPath("C:\\BENCH\\sortie.txt");
    return bench::lance(argv, sortie, rc);
}

// The parcel number, unique for each centroid and so the varying part of the key. It is padded to
// at least four digits: 0 gives "0001", 99,999 gives "100000".
std::string parcelle(int i) { char t[16]; std::snprintf(t, sizeof t, "%04d", i + 1); return t; }
std::string folio(int i) { char t[16]; std::snprintf(t, sizeof t, "%05d", i % 997 + 1); return t; }
int exploitant(int i) { return i % 89 + 1; }
double cx(int i) { return (i % kColonnes) * 10 + 5; }
// The integer division gives the row, and the 5 puts the centroid in the middle of its cell: index
// 401 is column 1, row 1, at (15, 15).
double cy(int i) { return (i / kColonnes) * 10 + 5; }
// The contour (its layer) of a centroid.
std::string couche(int i)
{
    // A contour covers 400 x 250 units. The last centroid, at (3995, 2495), falls in column 9, row
    // 9, hence ZONE100. Centroids end in 5 and contour edges are multiples of 10, so none lies on
    // an edge.
    const int c = static_cast<int>(cx(i)) / (kColonnes * 10 / kCarres), r = static_cast<int>(cy(i)) / (kRangs * 10 / kCarres);
    return "ZONE" + std::to_string(r * kCarres + c + 1);
}

// Describes the drawing in JSON and has a Python script turn it into the DXF file. A failure there
// ends the program, as nothing can be measured without the drawing.
void dessin(const std::string& json, const std::string& dxf)
{
    std::string j = "[";
    for (int i = 0; i < kCentros; ++i) {
        char t[240];
        // The attributes carry the key and values pairSql() binds: "1ZA&0001" stands against
        // commune 1, section ZA, number 0001. Of "5 FERMIER" the SQL side stores only the number
        // 5, so the row comparison expects the same from the command.
        std::snprintf(t, sizeof t,
                      "%s{\"bloc\": \"1PARCA\", \"x\": %.0f, \"y\": %.0f, \"calque\": \"0\", \"attributs\": "
                      "[[\"PAR\", \"1ZA&%s\"], [\"FOL\", \"%s\"], [\"EXP\", \"%d FERMIER\"]], \"xdata\": []}",
                      i ? ",\n" : "\n", cx(i), cy(i), parcelle(i).c_str(), folio(i).c_str(), exploitant(i));
        j += t;
    }
    const double w = kColonnes * 10.0 / kCarres, h = kRangs * 10.0 / kCarres;
    for (int r = 0; r < kCarres; ++r)
        for (int c = 0; c < kCarres; ++c) {
            char t[300];
            // The layer number follows the same formula as couche(), so the layer a command finds
            // around a centroid is the name the SQL side writes.
            std::snprintf(t, sizeof t,
                          ",\n{\"poly\": [[%g, %g], [%g, %g], [%g, %g], [%g, %g]], \"calque\": \"ZONE%d\", "
                          "\"xdata\": [], \"type\": \"LWPOLYLINE\"}",
                          c * w, r * h, (c + 1) * w, r * h, (c + 1) * w, (r + 1) * h, c * w, (r + 1) * h,
                          r * kCarres + c + 1);
            j += t;
        }
    j += "]";
    // The temporary stream is closed at the end of this statement, so the JSON is complete on disk
    // before Python reads it.
    std::ofstream(json) << j;
    int rc = -1;
    const std::string out =
        lance({"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/remembrement_dessin.py", json, dxf},
              &rc);
    if (rc != 0) {
        std::fprintf(stderr, "drawing not written: %s\n", out.c_str());
        std::exit(1);
    }
}

// Owns one prepared statement from construction to destruction. Pass it by reference only: a copy
// would finalize the same statement twice.
struct Instruction {
    sqlite3_stmt* s = nullptr;
    Instruction(sqlite3* h, const char* sql)
    {
        // The persistent flag tells SQLite that the statement will be kept and used many times.
        // One that doesn't compile ends the program.
        if (sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(h));
            std::exit(1);
        }
    }
    ~Instruction() { sqlite3_finalize(s); }
    // Binds the three key columns at premier, premier + 1 and premier + 2, and returns the object
    // so that pas() can follow directly. The literal "ZA" can be bound as static, but n dies on
    // return and must be copied.
    Instruction& cle(int premier, int i)
    {
        const std::string n = parcelle(i);
        sqlite3_bind_int(s, premier, 1);
        sqlite3_bind_text(s, premier + 1, "ZA", 2, SQLITE_STATIC);
        sqlite3_bind_text(s, premier + 2, n.c_str(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Anything but a row or a normal end stops the program, so a failed statement is never timed
    // as if it had done its work.
    int pas()
    {
        const int r = sqlite3_step(s);
        if (r != SQLITE_ROW && r != SQLITE_DONE) {
            std::fprintf(stderr, "step: %s\n", sqlite3_errmsg(sqlite3_db_handle(s)));
            std::exit(1);
        }
        return r;
    }
    // The reset makes the statement ready for new values. Clearing sets every parameter to NULL,
    // so no value from the previous centroid can slip into the next.
    void fin() { sqlite3_reset(s); sqlite3_clear_bindings(s); }
};

// The peer's four commands; their milliseconds.
std::vector<double> pairSql(const std::string& chemin)
{
    sqlite3* h = nullptr;
    if (bench::ouvre(chemin, &h) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", chemin.c_str());
        std::exit(1);
    }
    sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, bench::binaire);
    // The journal the suite's connections use.
    bench::exec(h, "PRAGMA journal_mode=WAL");
    // In WAL mode this level leaves out the disk sync at each commit and syncs at checkpoints.
    bench::exec(h, "PRAGMA synchronous=NORMAL");
    std::vector<double> t;
    {
        // The statements live in an inner block so that they are finalized before sqlite3_close(),
        // which refuses to close a connection that still has some.
        Instruction cherche(h, "SELECT ACommune FROM PApport WHERE ACommune = ? AND ASect = ? AND ANParc = ?");
        Instruction ajoute(h, "INSERT INTO PApport (ACommune, ASect, ANParc, AFolio, AExploitant, AXyCentro) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
        // Parameters 1 to 3 are the key to write, 4 to 6 the values, 7 to 9 the key to look for.
        // COALESCE keeps the stored value when NULL is bound.
        Instruction ecrit(h, "UPDATE PApport SET ACommune = ?, ASect = ?, ANParc = ?, AFolio = COALESCE(?, AFolio), "
                             "AExploitant = COALESCE(?, AExploitant), AXyCentro = COALESCE(?, AXyCentro) "
                             "WHERE ACommune = ? AND ASect = ? AND ANParc = ?");
        // main() has emptied the table, so the first round finds nothing and inserts every row;
        // the second finds every row and rewrites it.
        for (int tour = 0; tour < 2; ++tour) {
            const auto a = Horloge::now();
            bench::exec(h, "BEGIN IMMEDIATE");
            for (int i = 0; i < kCentros; ++i) {
                const bool trouve = cherche.cle(1, i).pas() == SQLITE_ROW;
                cherche.fin();
                // Both statements number their first six parameters alike, so the same binding
                // code serves either; only the update also needs the key at 7.
                Instruction& q = trouve ? ecrit : ajoute;
                q.cle(1, i);
                const std::string f = folio(i);
                char xy[80];
                std::snprintf(xy, sizeof xy, "%.0f,%.0f", cx(i), cy(i));
                sqlite3_bind_text(q.s, 4, f.c_str(), static_cast<int>(f.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(q.s, 5, exploitant(i));
                sqlite3_bind_text(q.s, 6, xy, -1, SQLITE_TRANSIENT);
                if (trouve) q.cle(7, i);
                q.pas();
                q.fin();
            }
            bench::exec(h, "COMMIT");
            // Taken after the COMMIT, so the cost of writing the transaction out is part of the
            // time.
            t.push_back(bench::ms(a, Horloge::now()));
        }
    }
    {
        // The counter may still be NULL, and NULL + 1 would stay NULL; COALESCE makes the first
        // mark 1.
        Instruction plus(h, "UPDATE PApport SET ADrapeau = COALESCE(ADrapeau, 0) + 1 WHERE ACommune = ? AND ASect = ? "
                            "AND ANParc = ?");
        const auto a = Horloge::now();
        bench::exec(h, "BEGIN IMMEDIATE");
        for (int i = 0; i < kCentros; ++i) {
            plus.cle(1, i).pas();
            plus.fin();
        }
        bench::exec(h, "COMMIT");
        t.push_back(bench::ms(a, Horloge::now()));
    }
    {
        Instruction maj(h, "UPDATE PApport SET [ANoVoie] = ? WHERE ACommune = ? AND ASect = ? AND ANParc = ?");
        const auto a = Horloge::now();
        bench::exec(h, "BEGIN IMMEDIATE");
        for (int i = 0; i < kCentros; ++i) {
            const std::string v = couche(i);
            // The new value is parameter 1 here, so the key starts at 2.
            sqlite3_bind_text(maj.s, 1, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            maj.cle(2, i).pas();
            maj.fin();
        }
        bench::exec(h, "COMMIT");
        t.push_back(bench::ms(a, Horloge::now()));
    }
    sqlite3_close(h);
    return t;
}

// The seconds a tag of the script printed ("T1 12.345"); -1 when none.
double tag(const std::string& out, const std::string& nom)
{
    // The leading line break keeps an echo of the script from matching, as there the break is
    // still written as a backslash and an n. In "\nT1 12.345" the number starts two characters
    // after the name's length: one for the break, one for the space.
    const size_t p = out.find("\n" + nom + " ");
    return p == std::string::npos ? -1 : std::atof(out.c_str() + p + nom.size() + 2);
}

// AIndex is part of the dump, so the two databases must agree on the order of insertion as well as
// on the values.
std::string lignes(const std::string& chemin)
{
    int rc = -1;
    return lance({"/usr/bin/sqlite3", chemin,
                  "SELECT AIndex, ACommune, ASect, ANParc, AFolio, AExploitant, AXyCentro, ADrapeau, ANoVoie FROM PApport "
                  "ORDER BY AIndex"},
                 &rc);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "bench_remembrement <sample Remembrement.mdb>\n");
        return 2;
    }
    if (!std::getenv("TAVIK_ROOT")) {
        std::fprintf(stderr, "run with TAVIK_ROOT=$(mktemp -d)\n");
        return 2;
    }
    sys::createDirectories("C:\\BENCH");
    const char* nous = "C:\\BENCH\\ours.mdb";
    const char* autre = "C:\\BENCH\\peer.mdb";
    // Both copies go through the same preparation, so neither side starts with an advantage.
    for (const char* b : {nous, autre}) {
        if (!sys::copyFile(sys::windowsPath(argv[1]), b, false)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[1]);
            return 1;
        }
        sqlite3* h = nullptr;
        bench::ouvre(sys::hostPath(b), &h);
        sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, bench::binaire);
        // The index turns each lookup by key into a direct search; without it every lookup would
        // read through a table that grows to 100,000 rows.
        bench::exec(h, "DELETE FROM PApport; DELETE FROM PNouvelles; "
                       "CREATE INDEX IF NOT EXISTS PApportCle ON PApport (ACommune, ASect, ANParc); "
                       "CREATE INDEX IF NOT EXISTS PNouvellesCle ON PNouvelles (NCommune, NSect, NNParc)");
        sqlite3_close(h);
    }
    const std::string dxf = sys::hostPath("C:\\BENCH\\centros.dxf");
    dessin(sys::hostPath("C:\\BENCH\\centros.json"), dxf);
    // The chantier file names ours.mdb as the consolidation database, so the commands never touch
    // the copy the SQL side works on.
    sys::replaceFile("C:\\BENCH\\REM.CHT", std::string("$VARCHT;TITRE;Remembrement\n$FUNDAL;FICHIERS;") + nous + "\n");
    const std::string temps = "(setq t0 (getvar \"DATE\"))\n";
    auto fin = [](const char* n) {
        // DATE is a day count with a fraction, so the difference from t0 times 86400 gives
        // seconds: 0.0001 of a day prints as 8.6400.
        return std::string("(progn (princ \"\\n") + n + " \") (princ (rtos (* 86400.0 (- (getvar \"DATE\") t0)) 2 4)) (princ))\n";
    };
    // In a script a line break acts as Enter, so the empty lines are answers too: they end a
    // selection or accept a default. Removing one shifts every answer after it.
    const std::string script = "(S_CHTDEF \"C:\\\\BENCH\\\\REM.CHT\")\n" + temps + "SCREPANC\n\n" + fin("T1") + temps +
                               "SCREPANC\n\n" + fin("T2") + temps + "SRMARQUE\n1\n\n_ALL\n\n" + fin("T3") + temps +
                               "SMAJACCESS\nLayer\nanovoie\n_ALL\n\n\n" + fin("T4");
    sys::replaceFile("C:\\BENCH\\rem.scr", script);

    const double charge = bench::charge();
    const long base = bench::resetPeak();
    const std::vector<double> p = pairSql(sys::hostPath(autre));
    // Only the growth since resetPeak() is counted, as the SQL runs inside this process, which
    // already holds memory of its own.
    const long picPair = bench::peakKb() - base;

    int rc = -1;
    const auto a = Horloge::now();
    const std::string out = lance({CADCONSOLE, "-i", "Z:" + dxf, "-s", "C:\\BENCH\\rem.scr", "-l", WYN_MODULE}, &rc);
    const double tout = bench::ms(a, Horloge::now());
    rusage u{};
    // For children, ru_maxrss is the largest peak of a single process waited for so far, not a
    // sum.
    getrusage(RUSAGE_CHILDREN, &u);
    if (rc != 0) {
        std::fprintf(stderr, "cadconsole: %d\n%s\n", rc, out.substr(out.size() > 4000 ? out.size() - 4000 : 0).c_str());
        return 1;
    }
    const char* noms[] = {"SCREPANC (insert)", "SCREPANC (rewrite)", "SRMARQUE Selection", "SMAJACCESS 100 contours"};
    std::printf("land consolidation, %d centroids, load %.1f\n", kCentros, charge);
    std::printf("%-26s %12s %12s %8s\n", "command", "ours ms", "C API ms", "ratio");
    for (int k = 0; k < 4; ++k) {
        // tag() gives seconds, turned here into milliseconds; a tag that was not printed shows as
        // -1000.
        const double n = tag(out, "T" + std::to_string(k + 1)) * 1000;
        std::printf("%-26s %12.0f %12.0f %8.2f\n", noms[k], n, p[k], n / p[k]);
    }
    std::printf("cadconsole whole run (drawing loaded): %.0f ms, peak %ld kB; peer peak %ld kB\n", tout,
                u.ru_maxrss, picPair);
    const std::string l1 = lignes(sys::hostPath(nous)), l2 = lignes(sys::hostPath(autre));
    const long n = static_cast<long>(std::count(l1.begin(), l1.end(), '\n'));
    // The row count is tested too, so two dumps that are equal only because both are empty or cut
    // short don't pass.
    const bool memes = l1 == l2 && n == kCentros;
    std::printf("rows identical (sqlite3 shell): %s (%ld rows, %zu bytes)\n", memes ? "yes" : "NO", n, l1.size());
    if (!memes) {
        std::fprintf(stderr, "ours:\n%s\npeer:\n%s\n%s\n", l1.substr(0, 600).c_str(), l2.substr(0, 600).c_str(),
                     out.substr(out.size() > 3000 ? out.size() - 3000 : 0).c_str());
        return 1;
    }
    return 0;
}
