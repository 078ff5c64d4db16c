// Walks of the vector base over a layer of 10^6 vectors (lines, one arc in
// ten, one per cell of a 1000 x 1000 grid of 1 m cells):
//   - 10^4 windows of 10 x 10 cells (about 100 vectors) through
//     vc_boite_parametre, beside a brute-force scan of the same slots
//     (every slot of the layer's chain, the same box test), with identical
//     results; the layer filled in grid order (row by row, as integration
//     fills it) and in random order;
//   - 10^4 nearest-vector queries (vc_vect_proche, a 1 m search) against
//     the nearest found by a scan of every slot;
//   - the resident size per vector of 10^6 lines against the records'
//     arithmetic (3650-byte blocks of 59 lines, 3672 bytes a group of 50
//     blocks: 63.1 bytes a line).
// Run: bench_vectorbase [queries]. The grid walks are timed 3 times (the
// median kept); the scans and the random-order walks, whose passes last
// minutes, once.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr int kCote = 1000;        // cells a side
constexpr int32_t kCellule = 10000;  // 1 m in base units

double maintenant()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long residentOctets()
{
    long pages = 0, residentes = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &residentes) != 2) residentes = 0;
        std::fclose(f);
    }
    return residentes * sysconf(_SC_PAGESIZE);
}

void pose(Vecteur* v, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t p[6] = {x1, y1, 0, x2, y2, 0};
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, sizeof p);
}

// The vector of cell (i, j): a line across it, or an arc one time in ten.
void cellule(Couche* c, int i, int j, bool arcs)
{
    const int32_t x = i * kCellule, y = j * kCellule;
    const bool arc = arcs && (i + j * kCote) % 10 == 0;
    Vecteur* v = vect_alloue(c, arc ? VC_ARC : VC_LIGNE);
    pose(v, x + 1000, y + 1000, x + 8000, y + 6000);
    if (arc) {
        const double angle = 1.2;
        const int32_t fleche = static_cast<int32_t>(std::hypot(7000.0, 5000.0) / 2 * std::tan(angle / 4) + 0.5);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, fleche), &fleche, 4);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(VecteurArc, angle), &angle, 8);
    }
    vect_boite_propage(v);
}

Couche* couche(const char* nom, bool aleatoire)
{
    Couche* c = vc_init(nom, "*", "*", nullptr, 0);
    std::vector<int> ordre(static_cast<size_t>(kCote) * kCote);
    for (size_t k = 0; k < ordre.size(); ++k) ordre[k] = static_cast<int>(k);
    if (aleatoire) std::shuffle(ordre.begin(), ordre.end(), std::mt19937(11));
    for (int k : ordre) cellule(c, k % kCote, k / kCote, true);
    return c;
}

// The box test of the walks, for the scan.
bool dans(const Vecteur* v, const int32_t w[6])
{
    int32_t p[6];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), sizeof p);
    int64_t mn[3], mx[3];
    for (int k = 0; k < 3; ++k) {
        mn[k] = std::min(p[k], p[k + 3]);
        mx[k] = std::max(p[k], p[k + 3]);
    }
    if (v->type % 10 + 50 == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        for (int k = 0; k < 3; ++k) {
            mn[k] -= std::llabs(f) + 1;
            mx[k] += std::llabs(f) + 1;
        }
    }
    for (int k = 0; k < 3; ++k)
        if (mn[k] > w[k + 3] || w[k] > mx[k]) return false;
    return true;
}

Vecteur* tete(const Couche* c)
{
    return reinterpret_cast<Vecteur*>(c->premier_groupe->blocs[0].tampon);
}

void scan(const Couche* c, const int32_t w[6], std::vector<Vecteur*>& r)
{
    for (Vecteur* v = tete(c); v; v = v->suivant)
        if (v->type && v->marque == MARQUE_VIVANT && dans(v, w)) r.push_back(v);
}

int note(Vecteur* v, void* p)
{
    static_cast<std::vector<Vecteur*>*>(p)->push_back(v);
    return 2;
}

struct Fenetre {
    Boite b;
    int32_t w[6];
};

std::vector<Fenetre> fenetres(int n)
{
    std::mt19937 alea(3);
    std::vector<Fenetre> f(static_cast<size_t>(n));
    for (Fenetre& x : f) {
        x.b = Boite{};
        const int32_t i = static_cast<int32_t>(alea() % (kCote - 10)), j = static_cast<int32_t>(alea() % (kCote - 10));
        x.b.min[0] = i * kCellule + kCellule / 2;
        x.b.min[1] = j * kCellule + kCellule / 2;
        x.b.max[0] = x.b.min[0] + 10 * kCellule;
        x.b.max[1] = x.b.min[1] + 10 * kCellule;
        x.b.min[2] = -0x7FFFFFFF;
        x.b.max[2] = 0x7FFFFFFF;
        std::memcpy(x.w, x.b.min, 12);
        std::memcpy(x.w + 3, x.b.max, 12);
    }
    return f;
}

double mediane(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Windows: the walk and the scan, their times and whether they agree. The
// walk is timed reps times (the median kept), the scan once: each pass
// keeps every query's vectors, compared at the end.
void fenetresCompare(Couche* c, const char* titre, int n, int reps)
{
    const std::vector<Fenetre> f = fenetres(n);
    std::vector<std::vector<Vecteur*>> a(f.size()), b(f.size());
    std::vector<double> tw;
    for (int rep = 0; rep < reps; ++rep) {
        const double t0 = maintenant();
        for (size_t k = 0; k < f.size(); ++k) {
            a[k].clear();
            Boite bx = f[k].b;
            vc_boite_parametre(c, &bx, -1, 0, note, &a[k], 1);
        }
        tw.push_back(maintenant() - t0);
    }
    const double t0 = maintenant();
    for (size_t k = 0; k < f.size(); ++k) scan(c, f[k].w, b[k]);
    const double s = maintenant() - t0;
    long trouves = 0;
    for (const auto& x : a) trouves += static_cast<long>(x.size());
    const double w = mediane(tw);
    std::printf("%-28s walk %10.3f ms  scan %10.3f ms  ratio walk/scan %8.4f  (scan %7.1fx)  %.1f vectors a window  %s\n",
                titre, w * 1e3, s * 1e3, w / s, s / w, double(trouves) / n, a == b ? "identical" : "DIFFERENT");
    std::fflush(stdout);
}

void prochesCompare(Couche* c, int n)
{
    std::mt19937 alea(17);
    std::vector<std::array<int32_t, 3>> points(static_cast<size_t>(n));
    for (auto& p : points) p = {static_cast<int32_t>(alea() % (kCote * kCellule)), static_cast<int32_t>(alea() % (kCote * kCellule)), 0};
    std::vector<Vecteur*> nous(points.size()), eux(points.size());
    const double t0 = maintenant();
    for (size_t k = 0; k < points.size(); ++k) nous[k] = vc_vect_proche(points[k].data(), c, nullptr, 1.0);
    const double tv = maintenant() - t0;
    const double t1 = maintenant();
    const int64_t m = coord_en_entier(1.0) + 1;
    for (size_t k = 0; k < points.size(); ++k) {
        int32_t w[6];
        for (int i = 0; i < 3; ++i) {
            w[i] = static_cast<int32_t>(points[k][static_cast<size_t>(i)] - m);
            w[i + 3] = static_cast<int32_t>(points[k][static_cast<size_t>(i)] + m);
        }
        w[2] = -0x7FFFFFFF;
        w[5] = 0x7FFFFFFF;
        Vecteur* meilleur = nullptr;
        double d = 1e300;
        for (Vecteur* v = tete(c); v; v = v->suivant) {
            if (!v->type || v->marque != MARQUE_VIVANT || !dans(v, w)) continue;
            const double e = vect_distance_point(points[k].data(), v, nullptr);
            if (e < d) {
                d = e;
                meilleur = v;
            }
        }
        eux[k] = meilleur;
    }
    const double ts = maintenant() - t1;
    long trouves = 0;
    for (Vecteur* v : nous) trouves += v != nullptr;
    std::printf("%-28s nearest %8.3f ms  scan %9.3f ms  (scan %7.1fx)  %ld found  %s\n", "vc_vect_proche (grid)",
                tv * 1e3, ts * 1e3, ts / tv, trouves, nous == eux ? "identical" : "DIFFERENT");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    _print = print_stdout;
    prj_reinit_base();
    variables_generales.V3D = 0;
    // Memory: 10^6 lines.
    const long avant = residentOctets();
    Couche* lignes = vc_init("LIGNES", "*", "*", nullptr, 0);
    for (int j = 0; j < kCote; ++j)
        for (int i = 0; i < kCote; ++i) cellule(lignes, i, j, false);
    const double parVecteur = double(residentOctets() - avant) / (double(kCote) * kCote);
    const double arithmetique = 3650.0 / 59 + 3672.0 / (59 * 50);
    std::printf("resident size of 10^6 lines: %.2f bytes a line (arithmetic %.2f, %+.2f %%)\n", parVecteur, arithmetique,
                (parVecteur / arithmetique - 1) * 100);
    vc_libere(lignes, 2);
    Couche* grille = couche("GRILLE", false);
    fenetresCompare(grille, "windows, grid order", n, 3);
    prochesCompare(grille, n);
    vc_libere(grille, 2);
    Couche* melange = couche("MELANGE", true);
    fenetresCompare(melange, "windows, random order", n, 1);
    vc_libere(melange, 2);
    return 0;
}
