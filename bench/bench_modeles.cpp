// The template engine rendering a table: OpenModele, then a self-calling
// module walking a 10^5-row, 8-column recordset with Using per cell and
// WriteBuffer(-1) per row (the calls made by two internal functions of the
// module code), against a plain Python peer (bench/modeles_peer.py: the
// sqlite3 module and string joins) rendering the same bytes. One run each,
// each in a process of its own; the two pages are compared byte for byte.
//   Goal: at most the peer's time (ratio <= 1.0), a peak resident memory at
//   most the peer's, and a stack that does not grow with the row count.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "control/modele/CModele.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

constexpr int kLignes = 100000;

const char* const kModele =
    "<html>\n  <head><title>Liste des parcelles</title></head>\n<body>\n"
    "<!--$SUB TETE -->\n<table border=1>\n<!--/$SUB-->\n"
    "<!--$SUB LIGNE\n  rs!ID U; rs!NOM U; rs!PRENOM U; rs!VILLE U; rs!CP U; rs!SURFACE U; rs!PRIX U; rs!CODE U;\n"
    "  W; rs.MoveNext; rs.nEof && LIGNE\n-->\n"
    "  <tr><td>##########</td><td>##############################</td><td>##############################</td>"
    "<td>##############################</td><td>#####</td><td>##############.##</td><td>##############.##</td>"
    "<td>##########</td></tr>\n<!--/$SUB-->\n"
    "<!--$SUB PIED -->\n</table></body></html>\n<!--/$SUB-->\n";

std::uintptr_t g_bas = UINTPTR_MAX, g_haut = 0;

// U: the field in the accumulator into the next field of the current module.
int champ(CModele* m, const char*&, CVariable& acc)
{
    volatile char ici = 0;
    const auto a = reinterpret_cast<std::uintptr_t>(&ici);
    g_bas = std::min(g_bas, a);
    g_haut = std::max(g_haut, a);
    if (acc.m_Type == CVariable::Nombre) {
        // The shortest text that reads back as the same double.
        char t[40];
        *std::to_chars(t, t + sizeof t - 1, acc.m_Value.nombre).ptr = 0;
        m->Using(t, 0);
    } else {
        m->Using(acc.lpctstr(), 0);
    }
    return 1;
}

// W: the rest of the row's format, then the row written, rewound, emptied.
int ecrit(CModele* m, const char*&, CVariable&)
{
    m->UsingEnd();
    m->WriteBuffer(-1, 0);
    return 1;
}

std::string notreRendu(const std::string& base, const std::string& sortie, double& duree, double& cpu,
                       std::size_t& pile)
{
    const double t0 = bench::now(), c0 = bench::cpu();
    CModele m;
    if (m.OpenModele("C:\\BENCH\\Liste.htm").rfind("Open Modele Ok", 0) != 0) return "modele";
    m.SetFonction("U", champ);
    m.SetFonction("W", ecrit);
    m.m_pCon = std::make_shared<db::Connection>();
    m.m_pCon->open("Data Source=" + base);
    m.Ajoute(new CVariable("rs", CVariable::Recordset, new MyRecordsetPtr));
    if (!m.OpenW(sortie.c_str(), "wb")) return "sortie";
    m.Module("HEAD");  // its buffer holds the head already
    m.WriteBuffer(-1, 0);
    m.Module("TETE");
    m.UsingEnd();
    m.WriteBuffer(-1, 0);
    CVariable r;
    if (m.Eval("rs.Open(\"SELECT ID, NOM, PRENOM, VILLE, CP, SURFACE, PRIX, CODE FROM T ORDER BY ID\"); "
               "rs.nEof && LIGNE",
               r) < 0)
        return "eval";
    m.Module("PIED");
    m.UsingEnd();
    m.WriteBuffer(-1, 0);
    m.CloseW();
    duree = bench::now() - t0;
    cpu = bench::cpu() - c0;
    pile = g_haut - g_bas;
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    (void)argc;
    const std::string base = "C:\\BENCH\\parcelles.mdb";
    sys::createDirectories("C:\\BENCH");
    sys::replaceFile("C:\\BENCH\\Liste.htm", kModele);
    const std::string peer = std::string(TAVIK_SOURCE_DIR) + "/bench/modeles_peer.py";
    const std::string hoteBase = sys::hostPath(base);
    if (std::system(("/usr/bin/python3 '" + peer + "' make '" + hoteBase + "' " + std::to_string(kLignes)).c_str()) != 0)
        return 1;

    // Ours, in a process of its own so that its peak memory is its own.
    const std::string notre = bench::dansEnfant([&] {
        double duree = 0, cpu = 0;
        std::size_t pile = 0;
        const std::string e = notreRendu(base, "C:\\BENCH\\nous.htm", duree, cpu, pile);
        if (!e.empty()) return "erreur " + e;
        char l[128];
        std::snprintf(l, sizeof l, "%.6f %.6f %ld %zu", duree, cpu, bench::peakKb(), pile);
        return std::string(l);
    });
    double nous = 0, nousCpu = 0, pairT = 0, pairCpu = 0;
    long nousKb = 0, pairKb = 0;
    std::size_t pile = 0;
    if (std::sscanf(notre.c_str(), "%lf %lf %ld %zu", &nous, &nousCpu, &nousKb, &pile) != 4) {
        std::printf("engine failed: %s\n", notre.c_str());
        return 1;
    }
    FILE* p = ::popen(("/usr/bin/python3 '" + peer + "' render '" + hoteBase + "' '" +
                       sys::hostPath("C:\\BENCH\\pair.htm") + "'")
                          .c_str(),
                      "r");
    char sortie[256] = {};
    if (!p || !std::fgets(sortie, sizeof sortie, p)) sortie[0] = 0;
    if (p) ::pclose(p);
    if (std::sscanf(sortie, "%lf %lf %ld", &pairT, &pairCpu, &pairKb) != 3) {
        std::printf("peer failed: %s\n", sortie);
        return 1;
    }
    std::string a, b;
    sys::readFile("C:\\BENCH\\nous.htm", a);
    sys::readFile("C:\\BENCH\\pair.htm", b);
    double charge[3] = {0, 0, 0};
    ::getloadavg(charge, 3);
    std::printf("table of %d rows x 8 columns, page of %zu bytes\n", kLignes, a.size());
    std::printf("  template engine   : %8.1f ms (CPU %8.1f ms), peak %6ld kB, stack spread %zu bytes\n", nous * 1000,
                nousCpu * 1000, nousKb, pile);
    std::printf("  Python peer       : %8.1f ms (CPU %8.1f ms), peak %6ld kB\n", pairT * 1000, pairCpu * 1000, pairKb);
    std::printf("  same bytes        : %s\n", a == b ? "yes" : "NO");
    std::printf("  time ratio        : %.3f, CPU %.3f (goal <= 1.0)\n", nous / pairT, nousCpu / pairCpu);
    std::printf("  memory ratio      : %.3f (goal <= 1.0)\n", static_cast<double>(nousKb) / static_cast<double>(pairKb));
    std::printf("  load average      : %.2f %.2f %.2f\n", charge[0], charge[1], charge[2]);
    return a == b ? 0 : 1;
}
