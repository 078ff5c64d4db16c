// The cadastral web service's row and cell scan (the owners lines of
// GetParcelle) over a 5 MB owners page, against Python's html.parser
// extracting the same cells (bench/dudi_peer.py); both sides' lines are
// compared by their SHA-1. Median of 9 runs each, the peer timed inside
// Python (its start and the file read left out).
// Run: TAVIK_ROOT=$(mktemp -d) bench_dudi (a temporary root otherwise).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "tavikgen/parcelles/DudiTextes.h"

namespace {

// Rows are appended whole until the size passes 5,000,000 bytes, so the page ends slightly above
// that. Every varying cell derives from i alone, which makes the page identical from one run to
// the next.
std::string page5Mo()
{
    std::string p = "<html><head><title>Titulaires</title></head><body><form name=\"frmTitulaires\" method=\"post\">"
                    "<p>Adresse des titulaires de droit</p><table>";
    for (int i = 0; p.size() < 5u * 1000 * 1000; ++i) {
        char ligne[512];
        // Row 29 gets the date 02/06/1929 and street number 29. The day stays within 1 to 28, so
        // it exists in every month.
        std::snprintf(ligne, sizeof ligne,
                      "<tr><td><FONT size=1>DUPONT%06d Jean Pierre</FONT></td><td>M</td><td>%02d/%02d/19%02d</td>"
                      "<td>45 ORLEANS</td><td><FONT size=1>PP</FONT></td><td>%d RUE HAUTE<br/> 45000 ORLEANS<br/>FRANCE"
                      "</td></tr>\n",
                      i, 1 + i % 28, 1 + i % 12, i % 100, i % 300);
        p += ligne;
    }
    return p + "</table></form></body></html>";
}

std::string sha1(const std::string& texte, const std::string& fichier)
{
    FILE* f = std::fopen(fichier.c_str(), "wb");
    std::fwrite(texte.data(), 1, texte.size(), f);
    // Closing flushes the text to disk before sha1sum opens the file.
    std::fclose(f);
    FILE* s = ::popen(("sha1sum '" + fichier + "'").c_str(), "r");
    char out[128] = {};
    if (!std::fgets(out, sizeof out, s)) out[0] = 0;
    ::pclose(s);
    // sha1sum prints the 40 hex digits first, then the file name, which is cut off here. With no
    // output the result is an empty string.
    return std::string(out).substr(0, 40);
}

}  // namespace

int main(int, char** argv)
{
    int statut = 0;
    // This must come before TAVIK_ROOT is read, since a std::string cannot be built from the null
    // that getenv gives for an unset variable.
    if (bench::rerunUnderTemporaryRoot(argv, statut)) return statut;
    const std::string racine = std::getenv("TAVIK_ROOT");
    const std::string page = page5Mo();
    const std::string chemin = racine + "/titulaires.htm";
    FILE* f = std::fopen(chemin.c_str(), "wb");
    std::fwrite(page.data(), 1, page.size(), f);
    std::fclose(f);

    constexpr int kRuns = 9;
    std::vector<double> durees;
    std::vector<std::string> lignes;
    for (int r = 0; r < kRuns; ++r) {
        // Cleared before the clock starts, so lignes ends up holding the rows of the last run
        // only.
        lignes.clear();
        const double t0 = bench::now();
        if (!DudiLignesTitulaires(page, "PROP:", lignes)) return 1;
        durees.push_back(bench::now() - t0);
    }
    std::sort(durees.begin(), durees.end());
    // With nine sorted durations this is index 4, the median.
    const double nous = durees[kRuns / 2];
    std::string tout;
    // Newlines go between the lines, with none after the last; the digests match only if the peer
    // joins its lines the same way.
    for (std::size_t i = 0; i < lignes.size(); ++i) tout += (i ? "\n" : "") + lignes[i];
    const std::string notre = sha1(tout, racine + "/lignes.txt");

    FILE* p = ::popen(("/usr/bin/python3 " + std::string(TAVIK_SOURCE_DIR) + "/bench/dudi_peer.py '" + chemin + "' " +
                       std::to_string(kRuns))
                          .c_str(),
                      "r");
    char sortie[256] = {};
    if (!std::fgets(sortie, sizeof sortie, p)) sortie[0] = 0;
    ::pclose(p);
    double pair = 0;
    int n = 0;
    char h[64] = {};
    // The peer's line must hold its time in seconds, its row count and its digest; anything less
    // counts as a failure.
    if (std::sscanf(sortie, "%lf %d %63s", &pair, &n, h) != 3) {
        std::printf("peer failed: %s\n", sortie);
        return 1;
    }
    double charge[3] = {0, 0, 0};
    ::getloadavg(charge, 3);
    std::printf("owners page %zu bytes, %zu rows\n", page.size(), lignes.size());
    std::printf("  row and cell scan : %8.2f ms\n", nous * 1000);
    std::printf("  html.parser       : %8.2f ms (%d rows)\n", pair * 1000, n);
    std::printf("  same lines        : %s\n", notre == h ? "yes" : "NO");
    std::printf("  ratio             : %.3f (goal <= 0.5)\n", nous / pair);
    std::printf("  load average      : %.2f %.2f %.2f\n", charge[0], charge[1], charge[2]);
    // Success depends on the digest and the row count agreeing; the ratio is printed but does not
    // affect the exit code.
    return notre == h && static_cast<std::size_t>(n) == lignes.size() ? 0 : 1;
}
