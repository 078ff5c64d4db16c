// The BASIC vector-base functions through the bridge, one run:
//   bench_basic_base
// 1. A walk by VPOS n = 1 from the first to the last of 10^5 vectors of a
//    layer through b2c_wynfunc, beside the same walk by vect_suivant and
//    RIEN's bridge cost per call. Goal: a VPOS step <= 2 x RIEN + the
//    direct step.
// 2. VCONTS through the bridge to its end over a layer of 2,000 closed
//    contours (squares) and 10^4 lines in all, beside shapely's polygonize
//    (python3-shapely) of the same lines, timed inside Python. Goal: time
//    <= 1.0 x shapely's with the same rings; the peak memory growth of the
//    walk <= 1.5 x the bytes of the layer's blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Designation.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"

namespace {

Vecteur* ligne(Couche* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Vecteur* v = vect_alloue(c, VC_LIGNE);
    const int32_t p[6] = {x1, y1, 0, x2, y2, 0};
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, sizeof p);
    vect_boite_propage(v);
    return v;
}

// Bytes of the layer's block buffers.
long octetsBlocs(const Couche* c)
{
    long n = 0;
    for (const GroupeBlocs* g = c->premier_groupe; g; g = g->suivant)
        for (const BlocVecteurs& b : g->blocs)
            if (b.tampon) n += c->taille_bloc;
    return n;
}


void marche()
{
    prj_reinit_base();
    Couche* c = vc_init("MARCHE", "*", "*", nullptr, 0);
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i) ligne(c, i * 10, 0, i * 10 + 5, 7);
    unsigned char entree[16], sortie[8];
    b2c_cle_de(c, entree);
    // The direct walk.
    const double d0 = bench::now();
    int directs = 0;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) ++directs;
    const double direct = (bench::now() - d0) * 1e9 / directs;
    // RIEN through the bridge.
    const double r0 = bench::now();
    for (int i = 0; i < n; ++i) {
        int s = 1;
        b2c_wynfunc("RIEN", &s, nullptr, 0, sortie, sizeof sortie);
    }
    const double rien = (bench::now() - r0) * 1e9 / n;
    // VPOS 1 from the first vector to the last.
    b2c_cle_de(vc_premier(c), entree + 8);
    int pas = 0;
    const double p0 = bench::now();
    for (;;) {
        int s = 1;
        b2c_wynfunc("VPOS", &s, entree, 16, sortie, sizeof sortie);
        if (s != 1) break;
        std::memcpy(entree + 8, sortie, 8);
        ++pas;
    }
    const double vpos = (bench::now() - p0) * 1e9 / (pas ? pas : 1);
    std::printf("1. walk of %d vectors (ns a step)\n", directs);
    std::printf("   VPOS through b2c_wynfunc %10.1f  (%d steps)\n", vpos, pas);
    std::printf("   vect_suivant direct      %10.1f\n", direct);
    std::printf("   RIEN through the bridge  %10.1f\n", rien);
    std::printf("   goal <= 2 x RIEN + direct = %.1f: %s (%.2f of it)\n", 2 * rien + direct,
                vpos <= 2 * rien + direct ? "met" : "missed", vpos / (2 * rien + direct));
}

void contours()
{
    prj_reinit_base();
    etat_contour = EtatContour{};
    Couche* c = vc_init("RESEAU", "*", "*", nullptr, 0);
    std::string lignes;
    auto pose = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        ligne(c, x1, y1, x2, y2);
        char t[96];
        std::snprintf(t, sizeof t, "%.4f %.4f %.4f %.4f\n", x1 * 1e-4, y1 * 1e-4, x2 * 1e-4, y2 * 1e-4);
        lignes += t;
    };
    int carres = 0, segments = 0;
    for (int i = 0; i < 50; ++i)
        for (int k = 0; k < 40; ++k, ++carres) {
            const int32_t x = i * 200000, y = k * 200000, d = 100000;
            pose(x, y, x + d, y);
            pose(x + d, y, x + d, y + d);
            pose(x + d, y + d, x, y + d);
            pose(x, y + d, x, y);
            segments += 4;
        }
    for (int i = 0; i < 2000; ++i, ++segments) {
        const int32_t x = (i % 50) * 200000 + 20000, y = 8000000 + (i / 50) * 200000;
        pose(x, y, x + 150000, y + 30000);
    }
    const long blocs = octetsBlocs(c);
    unsigned char cle[8], sortie[8];
    b2c_cle_de(c, cle);
    // The peak of the walk itself: memory freed earlier in the run (the
    // first walk's vectors) must not count as growth.
    const long avant = bench::resetPeak();
    const double t0 = bench::now();
    int s = 0;
    b2c_wynfunc("VCRAZ", &s, cle, 8, sortie, sizeof sortie);
    int anneaux = 0, fils = 0, phase = 0;
    for (;;) {
        s = 1;
        b2c_wynfunc("VCONTS", &s, cle, 8, sortie, sizeof sortie);
        if (s == -1) break;
        if (s == 0) {
            phase = 1;
            continue;
        }
        int64_t nom[2];
        b2c_cle_nom(sortie, nom);
        int genre = 0;
        auto* r = static_cast<_UENT*>(b2c_nom_record(nom, &genre));
        if (r) e_libere(&r);
        ++(phase ? fils : anneaux);
    }
    const double t_nous = bench::now() - t0;
    const long pic = bench::peakKb();
    const long croissance = pic - avant;
    // Shapely on the same lines.
    const std::string fichier = std::string(std::getenv("TAVIK_ROOT")) + "/lignes.txt";
    if (FILE* f = std::fopen(fichier.c_str(), "w")) {
        std::fputs(lignes.c_str(), f);
        std::fclose(f);
    }
    const std::string commande =
        "/usr/bin/python3 -c \"import sys, time\nfrom shapely.geometry import LineString\nfrom shapely.ops import polygonize\n"
        "l = [LineString([(a, b), (c, d)]) for a, b, c, d in (map(float, x.split()) for x in open(sys.argv[1]))]\n"
        "t = time.perf_counter(); p = list(polygonize(l)); t = time.perf_counter() - t\n"
        "print(len(p), t)\" '" + fichier + "'";
    double t_shapely = -1;
    int r_shapely = -1;
    if (FILE* p = ::popen(commande.c_str(), "r")) {
        if (std::fscanf(p, "%d %lf", &r_shapely, &t_shapely) != 2) t_shapely = -1;
        ::pclose(p);
    }
    std::remove(fichier.c_str());
    std::printf("2. VCONTS over %d squares and %d lines\n", carres, segments);
    std::printf("   ours    %8.3f s: %d rings, %d lines after the 0\n", t_nous, anneaux, fils);
    std::printf("   shapely %8.3f s: %d rings (polygonize)\n", t_shapely, r_shapely);
    std::printf("   time %.2f x shapely's (goal <= 1.0): %s; same rings: %s\n", t_shapely > 0 ? t_nous / t_shapely : 0,
                t_shapely > 0 && t_nous <= t_shapely ? "met" : "missed", anneaux == r_shapely ? "yes" : "no");
    std::printf("   peak growth %ld kB, blocks %ld kB: %.2f x (goal <= 1.5): %s\n", croissance, blocs / 1024,
                blocs > 0 ? croissance * 1024.0 / blocs : 0, croissance * 1024.0 <= 1.5 * blocs ? "met" : "missed");
}

}  // namespace

int main(int, char** argv)
{
    int etat = 0;
    if (bench::rerunUnderTemporaryRoot(argv, etat)) return etat;
    mode_acad = 1;
    std::printf("load average %.2f\n", bench::charge());
    marche();
    contours();
    return 0;
}
