// The BASIC database, file sort and vector sort functions through the
// bridge, one run, beside their peers:
//   bench_basic_bd
// 1. Row walk: BDMOVE "+" and BDGETRAW 3 from the first to the last of
//    10^5 rows x 8 columns of a SQLite table, beside raw SQLite stepping the
//    same query and packing the same "name=value|" text. Goal <= 1.3x.
// 2. Export: BDSAVE 3 of the same record set, beside the sqlite3 shell's
//    "-header -separator |" export of the query. Goal <= 1.3x; peak memory
//    growth <= 2x the table's text.
// 3. FTRIE of a file of 10^6 lines, beside LC_ALL=C sort. Goal <= 1.0x.
// 4. VTRIE 2 of a layer of 10^5 vectors by their first X, beside
//    std::stable_sort of the same keys. Goal <= 2x.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/SqliteBrut.h"
#include "bench/TemporaryRoot.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"

namespace {

// BDRECSET's status is compared with this count in base(), so any other number of rows ends the
// run there.
constexpr int kLignes = 100000;
// The INSERT in fabriqueBase spells out eight placeholders, so a change here needs the same change
// in that statement.
constexpr int kColonnes = 8;

// TAVIK_ROOT must be set before the first call, since a std::string cannot be built from a null
// pointer.
std::string racine() { return std::getenv("TAVIK_ROOT"); }

// The suite's path of a file under the root's drive C.
std::string chemin(const std::string& nom) { return "C:\\" + nom; }
// The host's path of the file that chemin() names for the suite: the same name given to both
// reaches one file from either side.
std::string hote(const std::string& nom) { return racine() + "/drives/c/" + nom; }


// The table: 8 text columns of 6 to 14 characters. Returns its text's bytes.
long fabriqueBase(const std::string& fichier)
{
    sqlite3* h = nullptr;
    if (bench::ouvre(fichier, &h) != SQLITE_OK) std::exit(1);
    std::string cols;
    // The separator is left out before the first column only: "C0 TEXT, C1 TEXT, ...".
    for (int c = 0; c < kColonnes; ++c) cols += std::string(c ? ", " : "") + "C" + std::to_string(c) + " TEXT";
    bench::exec(h, "CREATE TABLE T (" + cols + ")");
    // One transaction spans all the inserts; without it SQLite would commit each row on its own.
    bench::exec(h, "BEGIN");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO T VALUES (?,?,?,?,?,?,?,?)", -1, &s, nullptr);
    // The fixed seed gives the same table on every run.
    std::mt19937 alea(72);
    long octets = 0;
    for (int i = 0; i < kLignes; ++i) {
        for (int c = 0; c < kColonnes; ++c) {
            char v[32];
            // The width, 4 to 12, is a minimum: in column 3, width 4 turns 42 into "V3_0042",
            // while an eight-digit number is written in full. The longest text is 3 + 12 = 15
            // characters, well within v.
            const int n = std::snprintf(v, sizeof v, "V%d_%0*u", c, 4 + static_cast<int>(alea() % 9),
                                        static_cast<unsigned>(alea() % 100000000));
            // Only the values count here, not the column names or separators; base() divides the
            // memory growth by this sum.
            octets += n;
            // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed because v goes out of
            // scope before the row is stepped.
            sqlite3_bind_text(s, c + 1, v, n, SQLITE_TRANSIENT);
        }
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(s);
    bench::exec(h, "COMMIT");
    sqlite3_close(h);
    return octets;
}

// Makes one bridge call. The status goes in through the address of s, and what the call leaves
// there is the result. The output is written over sortie in place, within its current size, so the
// caller must size it beforehand and will find older bytes after a shorter answer.
int appel(const char* nom, int statut, const std::string& entree, std::string& sortie)
{
    int s = statut;
    b2c_wynfunc(nom, &s, entree.data(), static_cast<int>(entree.size()), sortie.data(),
                static_cast<int>(sortie.size()));
    return s;
}

void base(const std::string& fichier, long octets)
{
    std::string sortie(30000, '\0');
    if (appel("BDOPEN", 0, chemin("base.mdb"), sortie) < 0) {
        std::fprintf(stderr, "BDOPEN failed\n");
        std::exit(1);
    }
    // The key is copied out at once, since the next call writes over the same buffer.
    const std::string connexion = sortie.substr(0, 8);
    // Measured before the record set is opened, so that the memory it takes counts in the growth
    // reported for the export.
    const long rss0 = bench::rssKb();
    if (appel("BDRECSET", 1, connexion + "SELECT * FROM T", sortie) != kLignes) {
        std::fprintf(stderr, "BDRECSET failed\n");
        std::exit(1);
    }
    const std::string jeu = sortie.substr(0, 8);

    // 1. The walk.
    const double t0 = bench::now();
    // The loop below reads before it moves, so the row made current here is counted too.
    appel("BDMOVE", 0, jeu + "P", sortie);
    long total = 0;
    int lignes = 0;
    for (;;) {
        const int n = appel("BDGETRAW", 3, jeu, sortie);
        if (n <= 0) break;
        // The output carries no length: the row ends at its last field's bar.
        size_t fin = 0;
        // Steps over n bars, one per field. With n = 2 and "C0=ab|C1=c|", fin becomes 6, then 11,
        // the length of the row. Looking for the last bar of the buffer instead could find one
        // left by a longer row. The values hold no bar themselves.
        for (int k = 0; k < n && fin != std::string::npos; ++k) fin = sortie.find('|', fin) + 1;
        total += static_cast<long>(fin);
        ++lignes;
        // The row is counted before the move, so the last one is included when the move past it
        // ends the loop.
        if (appel("BDMOVE", 0, jeu + "+", sortie) != 0) break;
    }
    const double nous = bench::now() - t0;

    sqlite3* h = nullptr;
    bench::ouvre(fichier, &h, true);
    // The clock starts after the file is opened, so the raw time covers the prepare, the stepping
    // and the packing.
    const double r0 = bench::now();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT * FROM T", -1, &s, nullptr);
    long total_brut = 0;
    int lignes_brutes = 0;
    std::string paquet;
    std::vector<std::string> noms;
    for (int c = 0; c < sqlite3_column_count(s); ++c) noms.emplace_back(sqlite3_column_name(s, c));
    while (sqlite3_step(s) == SQLITE_ROW) {
        paquet.clear();
        for (int c = 0; c < kColonnes; ++c) {
            const unsigned char* v = sqlite3_column_text(s, c);
            paquet += noms[static_cast<size_t>(c)];
            paquet += '=';
            // A NULL column gives a null pointer and packs as "name=|". The byte count is asked
            // for after the text, so it is the length of that text.
            if (v) paquet.append(reinterpret_cast<const char*>(v), static_cast<size_t>(sqlite3_column_bytes(s, c)));
            paquet += '|';
        }
        total_brut += static_cast<long>(paquet.size());
        ++lignes_brutes;
    }
    sqlite3_finalize(s);
    const double brut = bench::now() - r0;
    sqlite3_close(h);
    std::printf("1. row walk of %d rows x %d columns\n", lignes, kColonnes);
    std::printf("   BDMOVE + BDGETRAW 3 %8.3f s  (%ld bytes packed)\n", nous, total);
    std::printf("   raw SQLite          %8.3f s  (%d rows, %ld bytes)\n", brut, lignes_brutes, total_brut);
    // "Same text" compares the row counts and the byte totals, not the contents.
    std::printf("   %.2fx (goal <= 1.3): %s; same text: %s\n", nous / brut, nous <= 1.3 * brut ? "met" : "missed",
                total == total_brut && lignes == lignes_brutes ? "yes" : "no");

    // 2. The export.
    const long pic0 = bench::peakKb();
    const double e0 = bench::now();
    // The input is the record set's key, then the bar and the newline each closed by ")", then the
    // suite's path of the target.
    const int r = appel("BDSAVE", 3, jeu + "|)\n)" + chemin("export.txt"), sortie);
    const double exporte = bench::now() - e0;
    const long pic = bench::peakKb();
    const std::string commande = "/usr/bin/sqlite3 -header -separator '|' '" + fichier +
                                 "' 'SELECT * FROM T' > '" + hote("shell.txt") + "'";
    const double s0 = bench::now();
    // The time includes starting the command shell and the sqlite3 process, as well as the query.
    const int rs = std::system(commande.c_str());
    const double shell = bench::now() - s0;
    FILE* a = std::fopen(hote("export.txt").c_str(), "rb");
    FILE* b = std::fopen(hote("shell.txt").c_str(), "rb");
    long ta = 0, tb = 0;
    // A file that could not be opened keeps the size 0 in the report.
    if (a) std::fseek(a, 0, SEEK_END), ta = std::ftell(a), std::fclose(a);
    if (b) std::fseek(b, 0, SEEK_END), tb = std::ftell(b), std::fclose(b);
    // Taking the larger peak counts the opening and the walk as well as the export: from 40000 kB,
    // peaks of 60000 and 65000 give 25000 kB.
    const long croissance = std::max(pic, pic0) - rss0;
    std::printf("2. export of the record set\n");
    std::printf("   BDSAVE 3            %8.3f s  (%ld bytes, status %d)\n", exporte, ta, r);
    std::printf("   sqlite3 -separator  %8.3f s  (%ld bytes, exit %d)\n", shell, tb, rs);
    std::printf("   %.2fx (goal <= 1.3): %s; memory growth %ld kB for %ld kB of text: %.2fx (goal <= 2): %s\n",
                exporte / shell, exporte <= 1.3 * shell ? "met" : "missed", croissance, octets / 1024,
                croissance * 1024.0 / octets, croissance * 1024.0 <= 2.0 * octets ? "met" : "missed");
    appel("BDCLOSE", 2, jeu + connexion, sortie);
}

void fichier()
{
    constexpr int n = 1000000;
    std::mt19937 alea(7);
    std::string texte;
    for (int i = 0; i < n; ++i) {
        char l[48];
        // At most 10 digits, ";LIGNE;", 3 digits and the line end: 22 characters. Numbers above
        // eight digits are not padded to a common width, so byte order is not numeric order.
        const int k = std::snprintf(l, sizeof l, "%08u;LIGNE;%u\r\n", static_cast<unsigned>(alea()),
                                    static_cast<unsigned>(alea() % 1000));
        texte.append(l, static_cast<size_t>(k));
    }
    // Both sorts replace their input, so each gets its own copy of the same bytes.
    for (const char* nom : {"tri.txt", "sort.txt"})
        if (FILE* f = std::fopen(hote(nom).c_str(), "wb")) {
            std::fwrite(texte.data(), 1, texte.size(), f);
            std::fclose(f);
        }
    std::string sortie(64, '\0');
    const double t0 = bench::now();
    const int r = appel("FTRIE", 0, chemin("tri.txt"), sortie);
    const double nous = bench::now() - t0;
    // sort allows its output to be its input, as it reads everything before it opens the file
    // given to -o. LC_ALL=C makes it compare bytes.
    const std::string commande = "LC_ALL=C /usr/bin/sort -o '" + hote("sort.txt") + "' '" + hote("sort.txt") + "'";
    const double s0 = bench::now();
    const int rs = std::system(commande.c_str());
    const double peer = bench::now() - s0;
    std::printf("3. file sort of %d lines (%.1f MB)\n", n, texte.size() / 1e6);
    std::printf("   FTRIE 0             %8.3f s  (status %d)\n", nous, r);
    std::printf("   LC_ALL=C sort       %8.3f s  (exit %d)\n", peer, rs);
    std::string a, b;
    for (auto [nom, t] : {std::pair{"tri.txt", &a}, std::pair{"sort.txt", &b}})
        if (FILE* f = std::fopen(hote(nom).c_str(), "rb")) {
            char buf[1 << 16];
            for (size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) t->append(buf, k);
            std::fclose(f);
        }
    // The test for an empty text keeps two unreadable files from passing as equal.
    std::printf("   %.2fx (goal <= 1.0): %s; same file: %s\n", nous / peer, nous <= peer ? "met" : "missed",
                a == b && !a.empty() ? "yes" : "no");
}

void vecteurs()
{
    prj_reinit_base();
    Couche* c = vc_init("TRI", "*", "*", nullptr, 0);
    constexpr int n = 100000;
    std::mt19937 alea(52);
    std::vector<int32_t> cles;
    for (int i = 0; i < n; ++i) {
        Vecteur* v = vect_alloue(c, VC_LIGNE);
        const int32_t x = static_cast<int32_t>(alea() % 100000000);
        // Two points of X, Y and Z: the sort key is the X of the first, and i as its Y records the
        // order of creation.
        const int32_t p[6] = {x, i, 0, x + 10, i + 10, 0};
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, sizeof p);
        // Called once the coordinates are in place, since the vector is all it is given.
        vect_boite_propage(v);
        cles.push_back(x);
    }
    unsigned char cle[8];
    b2c_cle_de(c, cle);
    // The length is given because the key is raw bytes and may contain a zero.
    std::string entree(reinterpret_cast<const char*>(cle), 8);
    entree += "X1";
    std::string sortie(64, '\0');
    const double t0 = bench::now();
    const int r = appel("VTRIE", 2, entree, sortie);
    const double nous = bench::now() - t0;
    std::vector<std::pair<int32_t, int>> paires;
    paires.reserve(cles.size());
    for (int i = 0; i < n; ++i) paires.emplace_back(cles[static_cast<size_t>(i)], i);
    const double s0 = bench::now();
    // Only the key is compared; stability keeps equal keys in order of creation. The pairs are
    // built before the clock starts.
    std::stable_sort(paires.begin(), paires.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const double peer = bench::now() - s0;
    std::printf("4. vector sort of %d lines by X1\n", n);
    std::printf("   VTRIE 2             %8.4f s  (%d sorted)\n", nous, r);
    std::printf("   std::stable_sort    %8.4f s\n", peer);
    std::printf("   %.2fx (goal <= 2.0): %s\n", nous / peer, nous <= 2 * peer ? "met" : "missed");
}

}  // namespace

int main(int, char** argv)
{
    int etat = 0;
    // Must come before anything that calls racine(). When it returns true, this process has
    // nothing left to do but pass on etat.
    if (bench::rerunUnderTemporaryRoot(argv, etat)) return etat;
    mode_acad = 1;
    std::printf("load average %.2f\n", bench::charge());
    const std::string f = hote("base.mdb");
    // The folder must exist before fabriqueBase creates the database in it.
    std::system(("mkdir -p '" + racine() + "/drives/c'").c_str());
    const long octets = fabriqueBase(f);
    // Runs before the file sort, whose million lines of text would otherwise weigh on the memory
    // figures taken here.
    base(f, octets);
    fichier();
    vecteurs();
    return 0;
}
