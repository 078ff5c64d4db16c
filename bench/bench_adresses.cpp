// The address book's search against the sqlite3 shell: a two-row ET search
// (NOM holds one text, VILLE another) of 100,000 addresses, built by
// RequeteRecherche and read whole through the recordset the dialog opens
// (every field of every row as text), against the sqlite3 shell running the
// same statement with the values written in, its rows printed to
// /dev/null. Ours is timed on an open connection and on a new one, five
// times each, the shell five times; the medians are compared (the
// shell's own ".timer" figure, so its start-up is not counted).
//   bench_adresses [TAVIK_ROOT is made when unset]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "SqliteBrut.h"
#include "TemporaryRoot.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "tavikgen/adresses/CDadresses.h"

namespace {

using Horloge = std::chrono::steady_clock;
using bench::binaire;
using bench::exec;

// 100,000 addresses: names and towns from small lists, so that about one
// row in 300 matches both texts.
void fabrique(const std::string& hote)
{
    sqlite3* h = nullptr;
    if (bench::ouvre(hote, &h) != SQLITE_OK) std::exit(1);
    sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, binaire);
    exec(h, "CREATE TABLE ADRESSES (AdrNo LONG, CODE TEXT(17) COLLATE TAVIK, NOM TEXT(70) COLLATE TAVIK, ADR1 "
            "TEXT(80) COLLATE TAVIK, ADR2 TEXT(80) COLLATE TAVIK, CP TEXT(5) COLLATE TAVIK, VILLE TEXT(50) COLLATE "
            "TAVIK, EMAIL TEXT(50) COLLATE TAVIK, TEL TEXT(15) COLLATE TAVIK, FAX TEXT(15) COLLATE TAVIK, TCLI TEXT(10) "
            "COLLATE TAVIK, TACTIV TEXT(10) COLLATE TAVIK, NOTVACLIENT TEXT(13) COLLATE TAVIK, NOSIRETCLIENT TEXT(15) "
            "COLLATE TAVIK, BUREAU TEXT(10) COLLATE TAVIK, MEMO LONGTEXT COLLATE TAVIK, DATE DATETIME, NotSync LONG)");
    exec(h, "BEGIN");
    exec(h, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO ADRESSES SELECT i, 'C' || i, "
            "(CASE i % 20 WHEN 0 THEN 'Dupont' WHEN 1 THEN 'Martin' WHEN 2 THEN 'Bernard' WHEN 3 THEN 'Durand' "
            "ELSE 'Nom' || (i % 997) END) || ' ' || i, i || ' rue des Prés', NULL, '45' || (i % 1000), "
            "CASE i % 15 WHEN 0 THEN 'Orléans' WHEN 1 THEN 'Olivet' ELSE 'Ville' || (i % 211) END, NULL, "
            "'02 38 ' || (i % 100), NULL, 'PAR', NULL, NULL, NULL, '1', 'memo ' || i, 45000.5, 0 FROM n");
    exec(h, "COMMIT");
    sqlite3_close(h);
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int, char** argv)
{
    int status = 0;
    if (bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const char* base = "C:\\BENCH\\adresses.mdb";
    sys::createDirectories("C:\\BENCH");
    const std::string hote = sys::hostPath(base);
    fabrique(hote);

    FiltresAdresses f;
    f.valeur1 = "dup";
    f.champ1 = "NOM";
    f.valeur2 = "orl";
    f.champ2 = "VILLE";
    f.et = true;
    std::vector<db::Value> valeurs;
    const std::string sql = RequeteRecherche(0, f, valeurs);
    auto c = std::make_shared<db::Connection>();
    c->setCursorLocation(db::adUseClient);
    c->open(std::string("Data Source=") + base);

    std::vector<double> nous, neuf, pair;
    int lignes = 0;
    for (int k = 0; k < 10; ++k) {
        // Even runs on the dialog's open connection, odd ones on a new one
        // (as each run of the shell opens the file).
        const auto t0 = Horloge::now();
        if (k % 2) {
            c = std::make_shared<db::Connection>();
            c->setCursorLocation(db::adUseClient);
            c->open(std::string("Data Source=") + base);
        }
        MyRecordsetPtr rs;
        if (rs.Open(sql.c_str(), c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, valeurs) != 0) return 1;
        const int champs = rs.GetFieldCount();
        lignes = 0;
        std::size_t octets = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++lignes)
            for (int i = 0; i < champs; ++i) octets += std::strlen(rs.GetStrValue(i));
        rs.Close();
        (k % 2 ? neuf : nous).push_back(std::chrono::duration<double, std::milli>(Horloge::now() - t0).count());
        if (octets == 0) return 1;
    }
    // The same statement for the shell: the dialect's LIKE ('*' any run)
    // written with SQLite's, the values in place.
    const std::string pourShell =
        "SELECT * FROM ADRESSES WHERE ((NOM LIKE '%dup%') AND (VILLE LIKE '%orl%'));";
    for (int k = 0; k < 5; ++k) {
        // The rows go to /dev/null (.once), the timer's line to the pipe.
        const std::string commande = "printf '.timer on\\n.once /dev/null\\n%s\\n' \"" + pourShell +
                                     "\" | /usr/bin/sqlite3 '" + hote + "'";
        FILE* p = ::popen(commande.c_str(), "r");
        if (!p) return 1;
        char ligne[256] = {};
        double reel = -1;
        while (std::fgets(ligne, sizeof ligne, p))
            if (std::sscanf(ligne, "Run Time: real %lf", &reel) == 1) break;
        ::pclose(p);
        if (reel < 0) return 1;
        pair.push_back(reel * 1000);
    }
    const double a = mediane(nous), n = mediane(neuf), b = mediane(pair);
    std::printf("ET search of 100,000 addresses (%d rows): ours %.2f ms (new connection %.2f ms), sqlite3 shell "
                "%.2f ms, ratio %.2f (%.2f)\n",
                lignes, a, n, b, a / b, n / b);
    return 0;
}
