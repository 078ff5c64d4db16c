// The style tables' loading against a plain read: a generated .WAU of
// 10,000 mixed records and an .LGN of 10,000 line-table records (two users
// each) are loaded into one set and every carto line compiled (Wauload);
// beside it, in the same run, the same files are read and split into lines
// and fields with std::string. Each side runs in its own process: its time
// and its peak memory (VmHWM) are printed, then the ratio of the times.
//   bench_styles [records]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"

namespace {

using bench::now;
using bench::peakKb;

std::string genereWau(int n)
{
    std::string t;
    char l[400];
    for (int i = 1; i <= n; ++i) {
        switch (i % 8) {
        case 0: std::snprintf(l, sizeof l, "L,%d,%d,LIGNE%d,PLAN%d,2{TIT!Ligne %d}{CARTO!3,0!1,5}", i, i % 255, i, i % 50, i); break;
        case 1: std::snprintf(l, sizeof l, "S,%d,1,1SYM%d,PLAN%d{TIT!Symbole}", i, i, i % 50); break;
        case 2: std::snprintf(l, sizeof l, "E,%d,2,STY%d,PLAN%d,ROMANS,1.5,0.8,0,CC{TIT!Style}", i, i, i % 50); break;
        case 3: std::snprintf(l, sizeof l, "N,%d,3,N%d", i, i); break;
        case 4: std::snprintf(l, sizeof l, "T,%d{D!trait %d}", i, i); break;
        case 5: std::snprintf(l, sizeof l, "G,D,DES%d*,CRIT%d,,,,XD%d", i, i, i); break;
        case 6: std::snprintf(l, sizeof l, "X,XD%d,A,B,Texte1,Texte2,Libelle%d\r\nC,#E=x;v%d", i, i, i); break;
        default: std::snprintf(l, sizeof l, "TX,TEXTE%d{TIT!Texte %d}{H!2.5}", i, i); break;
        }
        t += l;
        t += "\r\n";
    }
    return t;
}

std::string genereLgn(int n)
{
    std::string t;
    char l[400];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(l, sizeof l,
                      "LC,LGN%d{TIT!Ligne %d}{CARTO!3,0!1,5!0,2!240!101,3,0.5!254,50,0,10!102,COUCHE%d!12,SYM,0,0,0,1"
                      "!241!11,FIN}{DAO!2,500!300,SUB,3,1.5,2,XY!1,3}",
                      i, i, i % 100);
        t += l;
        t += "\r\n";
    }
    return t;
}

// The plain side: both files read and split into lines and fields.
size_t plain(const std::vector<std::string>& chemins)
{
    std::vector<std::vector<std::string>> lignes;
    for (const std::string& c : chemins) {
        std::ifstream f(c, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        const std::string texte = s.str();
        size_t debut = 0;
        while (debut < texte.size()) {
            size_t fin = texte.find('\n', debut);
            if (fin == std::string::npos) fin = texte.size();
            std::string ligne = texte.substr(debut, fin - debut);
            if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
            std::vector<std::string> champs;
            size_t d = 0;
            for (;;) {
                const size_t v = ligne.find_first_of(",{!}", d);
                champs.push_back(ligne.substr(d, v == std::string::npos ? std::string::npos : v - d));
                if (v == std::string::npos) break;
                d = v + 1;
            }
            lignes.push_back(std::move(champs));
            debut = fin + 1;
        }
    }
    return lignes.size();
}

int ours()
{
    dialcarto p("dialcarto");
    std::strcpy(p.wau, "BENCH");
    std::strcpy(p.lgn, "BENCH.LGN");
    p.Normalise();
    cartolgn d(&p);
    return Wauload(&d);
}

// Runs one side in a child: "seconds peak_kb count".
bool mesure(bool nous, const std::vector<std::string>& hotes, double& secondes, long& pic, long& compte)
{
    const std::string ligne = bench::dansEnfant([&] {
        const double t0 = now();
        const long n = nous ? ours() : static_cast<long>(plain(hotes));
        char t[128];
        std::snprintf(t, sizeof t, "%.6f %ld %ld\n", now() - t0, peakKb(), n);
        return std::string(t);
    });
    return std::sscanf(ligne.c_str(), "%lf %ld %ld", &secondes, &pic, &compte) == 3;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    sys::createDirectories("C:\\WAU");
    if (!sys::replaceFile("C:\\WAU\\BENCH.WAU", genereWau(n)) || !sys::replaceFile("C:\\WAU\\BENCH.LGN", genereLgn(n))) {
        std::fprintf(stderr, "cannot write the tables\n");
        return 1;
    }
    DOS::chemins_WAU = strdup("C:\\WAU\\;");
    const std::string racine = std::getenv("TAVIK_ROOT");
    const std::vector<std::string> hotes = {racine + "/drives/c/WAU/BENCH.WAU", racine + "/drives/c/WAU/BENCH.LGN"};
    double tp = 0, tn = 0;
    long pp = 0, pn = 0, cp = 0, cn = 0;
    if (!mesure(false, hotes, tp, pp, cp) || !mesure(true, hotes, tn, pn, cn)) return 1;
    std::printf("\nplain read and split   %8.4f s  peak %7ld kB  (%ld lines)\n", tp, pp, cp);
    std::printf("load and compile       %8.4f s  peak %7ld kB  (%ld carto lines)\n", tn, pn, cn);
    std::printf("ratio                  %8.2f\n", tn / tp);
    return 0;
}
