// The communes import against the sqlite3 shell:
//   bench_communes <sample datas.mdb>: ImporteFichierCommunes on a file of
//   36,000 fixed-column lines (a tenth of them communes already stored,
//   changed) into a copy of the office database, against the sqlite3 shell
//   reading the same columns with .import into a table and running the same
//   merge (update the stored communes, add the others) on another copy.
//   Each is timed from its start to its end, one run, the shell's process
//   start included.
// Run with TAVIK_ROOT=$(mktemp -d).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sqlite3.h>
#include <sys/resource.h>

#include "bench/Mesure.h"
#include "bench/SqliteBrut.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/office/GesUlme.h"

namespace {

using Horloge = std::chrono::steady_clock;
using bench::ms;

constexpr int kLignes = 36000;

// CPU seconds of the waited-for children.
double cpuEnfants()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "bench_communes <sample datas.mdb>\n");
        return 2;
    }
    if (!std::getenv("TAVIK_ROOT")) {
        std::fprintf(stderr, "run with TAVIK_ROOT=$(mktemp -d)\n");
        return 2;
    }
    sys::createDirectories("C:\\BENCH");
    const char* ours = "C:\\BENCH\\ours.mdb";
    const char* peer = "C:\\BENCH\\peer.mdb";
    for (const char* b : {ours, peer})
        if (!sys::copyFile(sys::windowsPath(argv[1]), b, false)) {
            std::fprintf(stderr, "cannot copy %s\n", argv[1]);
            return 1;
        }
    // The same rows twice: fixed columns for ours, '|' separated for .import.
    std::string fixe, colonnes;
    for (int i = 0; i < kLignes; ++i) {
        char code[8], nom[40], ligne[128];
        // One line in ten names a commune stored already (its name changed).
        std::snprintf(code, sizeof code, "%05d", i % 10 == 0 ? 10000 + i / 10 : 50000 + i);
        std::snprintf(nom, sizeof nom, "Commune numero %d", i);
        const long x = 600000 + i, y = 6700000 + i;
        std::snprintf(ligne, sizeof ligne, "%-5s%-30s%-11s%7ld%7ld%-5s\r\n", code, nom, "", x, y, "45000");
        fixe += ligne;
        std::snprintf(ligne, sizeof ligne, "%s|%s|45000|5|%ld|%ld\n", code, nom, x, y);
        colonnes += ligne;
    }
    sys::replaceFile("C:\\BENCH\\communes.txt", fixe);
    sys::replaceFile("C:\\BENCH\\communes.psv", colonnes);
    // Both databases hold the 3,600 communes the file changes.
    std::string stockees = "BEGIN;";
    for (int i = 0; i < kLignes / 10; ++i)
        stockees += "INSERT INTO GCommunes VALUES ('" + std::to_string(10000 + i) + "','Ancienne',NULL,1,0,0);";
    stockees += "COMMIT;";
    for (const char* b : {ours, peer}) {
        sqlite3* h = nullptr;
        bench::ouvre(sys::hostPath(b), &h);
        sqlite3_exec(h, stockees.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }

    pvg->EnLigne = 1;
    std::snprintf(pvg->BaseGestion, sizeof pvg->BaseGestion, "%s", ours);
    if (g_InitGesUlme() != 1) return 1;
    auto t0 = Horloge::now();
    const double c0 = bench::cpu();
    const int n = ImporteFichierCommunes("C:\\BENCH\\communes.txt");
    const double nousCpu = bench::cpu() - c0;
    auto t1 = Horloge::now();
    g_CloseGesUlme();
    if (n != kLignes) std::fprintf(stderr, "ours stored %d communes\n", n);

    const std::string script = sys::hostPath("C:\\BENCH\\merge.sql");
    sys::replaceFile("C:\\BENCH\\merge.sql",
                     "CREATE TEMP TABLE tempComm(TCOM_INSEE VARCHAR(5),VAL_ALP VARCHAR(30),COD_POS VARCHAR(5),"
                     "Z_LAMBERT INT,CO_X LONG,CO_Y LONG);\n"
                     ".separator |\n"
                     ".import " + sys::hostPath("C:\\BENCH\\communes.psv") + " tempComm\n"
                     "BEGIN;\n"
                     "UPDATE GCommunes SET TCOM_INSEE = t.TCOM_INSEE, VAL_ALP = t.VAL_ALP, COD_POS = t.COD_POS, "
                     "Z_LAMBERT = t.Z_LAMBERT, CO_X = t.CO_X, CO_Y = t.CO_Y FROM tempComm AS t "
                     "WHERE t.TCOM_INSEE = GCommunes.TCOM_INSEE COLLATE BINARY;\n"
                     "INSERT INTO GCommunes (TCOM_INSEE, VAL_ALP, COD_POS, Z_LAMBERT, CO_X, CO_Y) "
                     "SELECT t.TCOM_INSEE, t.VAL_ALP, t.COD_POS, t.Z_LAMBERT, t.CO_X, t.CO_Y FROM tempComm AS t "
                     "LEFT JOIN GCommunes AS g ON g.TCOM_INSEE = t.TCOM_INSEE COLLATE BINARY WHERE g.rowid IS NULL;\n"
                     "COMMIT;\n");
    const std::string commande = "/usr/bin/sqlite3 -bail '" + sys::hostPath(peer) + "' < '" + script + "'";
    auto t2 = Horloge::now();
    const double e0 = cpuEnfants();
    const int rc = std::system(commande.c_str());
    const double shellCpu = cpuEnfants() - e0;
    auto t3 = Horloge::now();
    if (rc != 0) std::fprintf(stderr, "sqlite3 shell: %d\n", rc);

    // Both end with the same communes.
    const std::string q = "SELECT count(*), sum(CO_X), sum(length(VAL_ALP)) FROM GCommunes";
    std::string res[2];
    int k = 0;
    for (const char* b : {ours, peer}) {
        sqlite3* h = nullptr;
        bench::ouvre(sys::hostPath(b), &h);
        sqlite3_exec(
            h, q.c_str(),
            [](void* r, int c, char** v, char**) {
                for (int i = 0; i < c; ++i) *static_cast<std::string*>(r) += std::string(v[i] ? v[i] : "-") + " ";
                return 0;
            },
            &res[k++], nullptr);
        sqlite3_close(h);
    }
    const double a = ms(t0, t1), b = ms(t2, t3);
    std::printf("communes import, %d lines: ours %.1f ms, sqlite3 shell .import + merge %.1f ms, ratio %.2f (goal <= 2)\n",
                kLignes, a, b, a / b);
    std::printf("communes import CPU: ours %.1f ms, sqlite3 shell %.1f ms, ratio %.2f; load %.1f\n", nousCpu * 1e3,
                shellCpu * 1e3, nousCpu / shellCpu, bench::charge());
    std::printf("results: ours [%s] shell [%s]%s\n", res[0].c_str(), res[1].c_str(), res[0] == res[1] ? "" : " DIFFER");
    return res[0] == res[1] ? 0 : 1;
}
