// The TIN mesh against CGAL's Delaunay_triangulation_2 (Epick, the height
// as vertex info, range insert), each side in a child process of its own:
// time from the loaded input and peak memory increment, on 10^5 and 10^6
// points of a 10 km block (mt19937_64 seed 7, x in [700 000, 710 000], y
// in [6 600 000, 6 610 000], z = 250 + 80 sin(x / 700) cos(y / 900)).
// Ours: maille_calcule FORME, sort mode -1, passes to convergence, zero
// heights accepted, no rounding; its stages, its passes and the bytes a
// triangle of "_FACES" takes. Also, without a peer: the cross sort (sort
// mode 0), 10^4 random break lines, 10^5 vectors given their heights by
// maille_vc_pose, two layers of 10^5 faces intersected.
//   bench_maillage [-m] [n ...]   (default 100000 1000000; -m: the mesh
//   and its peer only)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Mesure.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Wyn.h"
#include "wyn/terrain/Hauteurs.h"
#include "wyn/terrain/IntersectionFaces.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

#ifdef BENCH_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#endif

namespace {

struct Point {
    double x, y, z;
};

// The block's points; onde 1 gives the other surface of the intersection,
// z = 250 + 60 cos(x / 500), which crosses the first one everywhere.
std::vector<Point> nuage(size_t n, uint64_t graine = 7, int onde = 0)
{
    std::mt19937_64 alea(graine);
    std::uniform_real_distribution<double> ux(700000, 710000), uy(6600000, 6610000);
    std::vector<Point> p(n);
    for (Point& q : p) {
        q.x = ux(alea);
        q.y = uy(alea);
        q.z = onde ? 250 + 60 * std::cos(q.x / 500) : 250 + 80 * std::sin(q.x / 700) * std::cos(q.y / 900);
    }
    return p;
}

long vmKb(const char* cle)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char l[256];
    long kb = -1;
    const size_t n = std::strlen(cle);
    while (std::fgets(l, sizeof l, f))
        if (std::strncmp(l, cle, n) == 0) kb = std::atol(l + n);
    std::fclose(f);
    return kb;
}

// The peak from here on: the high-water mark reset to the current size.
long depart()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return vmKb("VmRSS:");
}

int imprimeRien(const char*, ...)
{
    return 0;
}

// The vector base with a project whose origin is the block's corner, and
// a layer of the points.
Couche* charge(const std::vector<Point>& p, const char* nom = "SOURCE", Projet* projet = nullptr)
{
    Couche* c = vc_init(nom, "*", "*", nullptr, 0, projet);
    for (const Point& q : p) {
        Vecteur* v = vect_alloue(c, VC_POINT);
        const double m[3] = {q.x, q.y, q.z};
        int32_t ip[3];
        prj_pt_vers_base(ip, m, c->projet);
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), ip, sizeof ip);
    }
    vc_boite_recalcule(c, 1);
    return c;
}

Projet* base()
{
    _print = imprimeRien;
    prj_reinit_base();
    variables_generales = VariablesGenerales{};
    variables_dessin = VariablesDessin{};
    Projet* p = prj_cree(1, "BENCH");
    const double o[3] = {700000, 6600000, 0};
    prj_origine_fixe(p, o);
    return p;
}

// Bytes of a layer's storage a face: its groups and block buffers.
double octetsParFace(Couche* c)
{
    long groupes = 0, blocs = 0, faces = 0;
    for (GroupeBlocs* g = c->premier_groupe; g; g = g->suivant) {
        ++groupes;
        for (int i = 0; i < 50 && g->blocs[i].groupe; ++i)
            if (g->blocs[i].tampon) ++blocs;
    }
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) faces += vc_type_base(v->type) == VC_FACE3;
    return faces ? (groupes * double(sizeof(GroupeBlocs)) + blocs * double(c->taille_bloc)) / faces : 0;
}

struct Resultat {
    double temps = -1;
    long pic = -1;
    long faces = 0;
    double collecte = 0, balayage = 0, tri = 0, ruptures = 0, passes_s = 0;
    int passes = 0;
    double octets = 0;
};

// A child's result through a pipe.
template <class F>
Resultat enfant(F f)
{
    int tube[2];
    if (::pipe(tube) != 0) std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(tube[0]);
        const Resultat r = f();
        if (::write(tube[1], &r, sizeof r) < 0) std::_Exit(3);
        std::_Exit(0);
    }
    ::close(tube[1]);
    Resultat r;
    if (::read(tube[0], &r, sizeof r) != sizeof r) r.temps = -1;
    ::close(tube[0]);
    int etat = 0;
    ::waitpid(pid, &etat, 0);
    return r;
}

Resultat nous(size_t n, int tri, int lignes)
{
    Projet* p = base();
    const std::vector<Point> pts = nuage(n);
    Couche* c = charge(pts, "SOURCE", p);
    if (lignes) {
        std::mt19937_64 alea(8);
        std::uniform_int_distribution<size_t> u(0, n - 1);
        std::uniform_real_distribution<double> d(-50, 50);
        for (int i = 0; i < lignes; ++i) {
            const Point& a = pts[u(alea)];
            const double b[3] = {a.x + d(alea), a.y + d(alea), a.z};
            Vecteur* v = vect_alloue(c, VC_LIGNE);
            int32_t ia[3], ib[3];
            const double m[3] = {a.x, a.y, a.z};
            prj_pt_vers_base(ia, m, p);
            prj_pt_vers_base(ib, b, p);
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), ia, 12);
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts) + 12, ib, 12);
        }
        vc_boite_recalcule(c, 1);
    }
    Resultat r;
    const long avant = depart();
    const double t0 = bench::now();
    Couche* f = terrain::maille_calcule(c, "FORME", tri, 0, 1, 1000000, 0, 0, 0, 0);
    r.temps = bench::now() - t0;
    r.pic = vmKb("VmHWM:") - avant;
    const auto& k = terrain::maille_contexte;
    r.collecte = k.t_collecte;
    r.balayage = k.t_balayage;
    r.tri = k.t_tri;
    r.ruptures = k.t_ruptures;
    r.passes_s = k.t_passes;
    r.passes = k.passes;
    if (f) {
        for (Vecteur* v = vc_premier(f); v; v = vect_suivant(f, v)) r.faces += vc_type_base(v->type) == VC_FACE3;
        r.octets = octetsParFace(f);
    }
    return r;
}

#ifdef BENCH_CGAL
Resultat cgal(size_t n)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<double, K>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb>;
    using DT = CGAL::Delaunay_triangulation_2<K, Tds>;
    const std::vector<Point> pts = nuage(n);
    std::vector<std::pair<K::Point_2, double>> entree;
    entree.reserve(n);
    for (const Point& q : pts) entree.emplace_back(K::Point_2(q.x, q.y), q.z);
    Resultat r;
    const long avant = depart();
    const double t0 = bench::now();
    DT t;
    t.insert(entree.begin(), entree.end());
    r.temps = bench::now() - t0;
    r.pic = vmKb("VmHWM:") - avant;
    r.faces = static_cast<long>(t.number_of_faces());
    return r;
}
#endif

// 10^5 vectors of a second layer given their heights on a mesh of 10^5
// points (cross-sorted so that a query meets few blocks).
Resultat pose()
{
    Projet* p = base();
    Couche* c = charge(nuage(100000), "SOURCE", p);
    Couche* f = terrain::maille_calcule(c, "FORME", 0, 0, 1, 1000000, 0, 0, 0, 0);
    Couche* v = charge(nuage(100000, 11), "POSE", p);
    Resultat r;
    const double t0 = bench::now();
    r.faces = terrain::maille_vc_pose(f, v, 0);
    r.temps = bench::now() - t0;
    return r;
}

// Two meshes of about 10^5 faces each, of two surfaces that cross
// everywhere.
Resultat intersection()
{
    Projet* p = base();
    Couche* a = charge(nuage(50000, 7), "A", p);
    Couche* fa = terrain::maille_calcule(a, "FORME", 0, 0, 1, 1000000, 0, 0, 0, 0);
    std::strcpy(fa->nom, "FA");
    Couche* b = charge(nuage(50000, 13, 1), "B", p);
    Couche* fb = terrain::maille_calcule(b, "FORME", 0, 0, 1, 1000000, 0, 0, 0, 0);
    Resultat r;
    const double t0 = bench::now();
    Couche* inter = terrain::maille_intersection(fa, fb, 0, 0);
    r.temps = bench::now() - t0;
    for (Vecteur* v = inter ? vc_premier(inter) : nullptr; v; v = vect_suivant(inter, v)) ++r.faces;
    return r;
}

void ligne(const char* nom, size_t n, const Resultat& r)
{
    std::printf("%-28s %8zu  %8.3f s  %8.1f MB  %9ld faces", nom, n, r.temps, r.pic / 1024.0, r.faces);
    if (r.passes) {
        std::printf("  [collecte %.3f, balayage %.3f, tri %.3f, ruptures %.3f, passes %.3f (%d)]  %.1f o/face", r.collecte,
                    r.balayage, r.tri, r.ruptures, r.passes_s, r.passes, r.octets);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<size_t> tailles;
    bool seul = false;  // "-m": the mesh and its peer only
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-m") == 0) seul = true;
        else tailles.push_back(std::strtoul(argv[i], nullptr, 10));
    if (tailles.empty()) tailles = {100000, 1000000};
    std::printf("load %.2f\n", bench::charge());
    for (const size_t n : tailles) {
        const Resultat a = enfant([n] { return nous(n, -1, 0); });
        ligne("maille_calcule FORME -1", n, a);
#ifdef BENCH_CGAL
        const Resultat b = enfant([n] { return cgal(n); });
        ligne("CGAL Delaunay_triangulation_2", n, b);
        std::printf("  ratio temps %.2f (goal <= 1.0), pic %.2f (goal <= 1.5)\n", a.temps / b.temps,
                    double(a.pic) / double(b.pic));
#endif
        if (!seul) ligne("maille_calcule tri croise", n, enfant([n] { return nous(n, 0, 0); }));
    }
    if (seul) return 0;
    ligne("10^4 lignes de rupture", 100000, enfant([] { return nous(100000, -1, 10000); }));
    ligne("maille_vc_pose 10^5", 100000, enfant(pose));
    ligne("maille_intersection 2x10^5", 100000, enfant(intersection));
    return 0;
}
