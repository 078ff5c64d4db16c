// Two rows of the joining benchmark that run in-process (bench/
// jointures_peers.py runs them beside shapely and a Python filter):
//   bench_jointures eautoint N LOOPS OUT
//     EAUTOINT through b2c_wynfunc on a polyline of N vertices: a monotone
//     zigzag that makes LOOPS small loops, each returning to the vertex it
//     left (the polyline touches itself there). The input vertices and the
//     pieces' vertices go to OUT ("I x y" lines, then "P" before each
//     piece). Prints "EAUTOINT <seconds> <pieces>" (best of 5 runs).
//   bench_jointures filtre DICO TEXT MODE TABLE
//     The text dialog's keystroke filter (liste_filtre 3: restart, stop
//     after 51 words) over the dictionary's words for the typed TEXT in
//     MODE (1 line start, 2 word start, 3 anywhere), cold (nothing walked
//     before), best of 5; the fold table goes to TABLE (256 bytes) for the
//     peer. Prints "FILTRE <seconds> <words kept> <words>", then the words
//     kept, one a line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "fundal/strings/STR.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/host/Basic.h"
#include "wyn/polyline/PolyInternes.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Designation.h"

namespace {

struct Pt {
    double x, y;
};

// The zigzag along x (step 1, +-0.5 in y), with a loop of three vertices
// above every n / (loops + 1)-th vertex that comes back to it.
std::vector<Pt> sommets(int n, int boucles)
{
    std::vector<Pt> p;
    const int pas = n / (boucles + 1);
    int faites = 0;
    for (int i = 0; static_cast<int>(p.size()) < n; ++i) {
        const Pt a{static_cast<double>(i), (i % 2) ? 0.5 : -0.5};
        p.push_back(a);
        if (faites < boucles && i > 0 && i % pas == 0 && static_cast<int>(p.size()) + 4 < n) {
            p.push_back({a.x - 0.25, a.y + 2});
            p.push_back({a.x, a.y + 3});
            p.push_back({a.x + 0.25, a.y + 2});
            p.push_back(a);
            ++faites;
        }
    }
    p.resize(static_cast<size_t>(n));
    return p;
}

_UENT* polyligne(const std::vector<Pt>& s)
{
    _UENT* p = e_alloc(1, nullptr);
    char t[16] = "POLYLINE";
    e_write(p, 0, t);
    std::string c = "0";
    e_write(p, 8, c.data());
    for (const Pt& k : s) {
        _UENT* v = e_ajoute(2, p);
        char tv[8] = "VERTEX";
        e_write(v, 0, tv);
        const double q[3] = {k.x, k.y, 0};
        e_write(v, 10, q);
    }
    e_poly_seqend(p);
    return p;
}

int eautoint(int n, int boucles, const char* sortie)
{
    const std::vector<Pt> s = sommets(n, boucles);
    unsigned char cle[8], res[400] = {};
    int statut = 0;
    // Best of 5, each on a polyline of its own (the call splits it).
    double t = 1e300;
    for (int essai = 0; essai < 5; ++essai) {
        _UENT* p = polyligne(s);
        b2c_cle_de(p, cle);
        std::memset(res, 0, sizeof res);
        const double t0 = bench::now();
        b2c_wynfunc("EAUTOINT", &statut, cle, 8, res, sizeof res);
        t = std::min(t, bench::now() - t0);
    }
    FILE* f = std::fopen(sortie, "w");
    for (const Pt& k : s) std::fprintf(f, "I %.17g %.17g\n", k.x, k.y);
    int pieces = 0;
    for (int i = 0; i < 50; ++i) {
        int64_t nom[2];
        b2c_cle_nom(res + 8 * i, nom);
        if (nom[0] == 0 && nom[1] == 0) break;
        int genre = 0;
        auto* r = static_cast<_UENT*>(b2c_nom_record(nom, &genre));
        if (!r) break;
        ++pieces;
        std::fprintf(f, "P\n");
        for (_UENT* v = ent_poly_premier_vertex(r); polyrec::est_vertex(v); v = v->suivant)
            std::fprintf(f, "%.17g %.17g\n", v->v.pt[0], v->v.pt[1]);
    }
    std::fclose(f);
    std::printf("EAUTOINT %.6f %d %d\n", t, pieces, statut);
    return 0;
}

int filtre(const char* dico, const char* texte, int mode, const char* table)
{
    {
        FILE* f = std::fopen(table, "wb");
        std::fwrite(STR::Chr_majuscule, 1, 256, f);
        std::fclose(f);
    }
    std::vector<std::string> lignes;
    if (!stexte_lit_dico(dico, lignes)) return 1;
    CStexte d;
    for (const std::string& l : lignes) d.m_Mots.push_back("1" + l);
    d.m_Mode = static_cast<uint8_t>(mode);
    d.m_Texte = texte;
    double best = 1e30;
    int gardes = 0;
    for (int k = 0; k < 5; ++k) {
        // Cold: as after a text that shares no start with this one.
        d.m_Reprise = 0;
        d.m_Cherche.clear();
        for (std::string& e : d.m_Mots) e[0] = '1';
        const double t0 = bench::now();
        gardes = d.liste_filtre(3);
        best = std::min(best, bench::now() - t0);
    }
    std::printf("FILTRE %.6f %d %zu\n", best, gardes, d.m_Mots.size());
    // The words kept, as the list box would show them.
    d.m_Reprise = 0;
    d.m_Cherche.clear();
    for (std::string& e : d.m_Mots) e[0] = '1';
    std::vector<std::string> mots;
    d.liste_filtre(0, &mots);
    for (size_t i = 0; i < mots.size() && i < static_cast<size_t>(gardes); ++i) std::printf("%s\n", mots[i].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "eautoint" && argc == 5) return eautoint(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "filtre" && argc == 6) return filtre(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
    std::fprintf(stderr, "usage: bench_jointures eautoint N LOOPS OUT | filtre DICO TEXT MODE TABLE\n");
    return 2;
}
