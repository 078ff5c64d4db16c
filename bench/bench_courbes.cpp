// Contour lines against gdal_contour, volumes against numpy, and the border
// tools, each side in a child process of its own; one run.
//   Contours: the n x n grid of 2 m cells from (700 000, 6 604 000) made by
//   bench/courbes_peer.py (z = 250 + 80 sin(x / 700) cos(y / 900) plus six
//   octaves of three waves, numpy.random.default_rng(12345)), meshed by a
//   fixed diagonal into a face layer built directly (not timed). Ours:
//   crb_calcule at 1 m, then the chaining of its pieces by vc_polys; peer:
//   gdal_contour -i 1 on the same grid as a GeoTIFF. Vertices of both
//   sides, the peak memory increment, and crb_cree's entity making (its
//   time less the chaining) reported apart.
//   Volumes: the mesh of 10^6 points of bench_maillage's block, maille_volume
//   mode 0 at the mean height of its vertices, against the peer's numpy
//   split of the same faces (dumped here); the figures compared to 1e-9
//   relative.
//   Also: maille_bord, maille_ajuste and maille_rupture on 10^5 faces.
//   bench_courbes [n [parts]]   (default 2000 cvb: c contours, v volumes,
//   b borders)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Mesure.h"
#include "TemporaryRoot.h"
#include "platform/cad/Database.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/terrain/Bords.h"
#include "wyn/terrain/Courbes.h"
#include "wyn/terrain/Faces.h"
#include "wyn/terrain/Maillage.h"
#include "wyn/terrain/Volumes.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// Points on each side of the grid; main reads it from the command line and keeps it at 3 or more.
int g_n = 2000;
// Folder through which both sides exchange their binary files: z.f64 comes from the peer,
// faces.f64 goes to it. It is set before any child starts, since the children read it.
std::string g_dossier;

// Installed as _print by base, so that the measured functions write nothing through it.
int imprimeRien(const char*, ...) { return 0; }

// Reads one figure in kB from the process status. The key must include its colon, as in "VmRSS:",
// because the number is parsed right after it. Returns -1 if the file or the key is not there.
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
    // Writing 5 to clear_refs makes Linux set VmHWM back to the present resident size. Without it
    // the peak would still include memory used while the data was being prepared.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return vmKb("VmRSS:");
}

// Resets the global state and creates a project whose origin sits at the corner of the data.
// Coordinates are 32-bit integers in ten-thousandths of a metre, about 214 km at most: a northing
// of 6,604,000 m would not fit, but offsets of a few kilometres from the origin do.
Projet* base(double x0, double y0)
{
    _print = imprimeRien;
    prj_reinit_base();
    variables_generales = VariablesGenerales{};
    variables_dessin = VariablesDessin{};
    Projet* p = prj_cree(1, "BENCH");
    const double o[3] = {x0, y0, 0};
    prj_origine_fixe(p, o);
    return p;
}

// Runs the Python side and returns all it printed, or an empty string if it could not be started.
// The arguments go through the shell as they stand, so callers put quotes round paths.
std::string peer(const std::string& args)
{
    FILE* p = ::popen(("/usr/bin/python3 " + std::string(TAVIK_SOURCE_DIR) + "/bench/courbes_peer.py " + args).c_str(),
                      "r");
    if (!p) return {};
    std::string r;
    char t[4096];
    while (std::fgets(t, sizeof t, p)) r += t;
    ::pclose(p);
    return r;
}

// The grid's faces, two a cell along the diagonal (i, j)-(i + 1, j + 1).
Couche* grille(Projet* p)
{
    std::vector<double> z(size_t(g_n) * g_n);
    FILE* f = std::fopen((g_dossier + "/z.f64").c_str(), "rb");
    // Without the complete grid there is nothing to compare, so a missing or short file ends the
    // child at once.
    if (!f || std::fread(z.data(), sizeof(double), z.size(), f) != z.size()) std::exit(2);
    std::fclose(f);
    Couche* c = vc_init("FACES", "*", "54", nullptr, 0, p);
    // Row j, column i of the file, which holds its rows one after the other. A 2 m step is 20000
    // units, counted from the project's origin.
    const auto s = [&](int i, int j) {
        return terrain::Ipt{i * 20000, j * 20000, coord_en_entier(z[size_t(j) * g_n + i])};
    };
    for (int j = 0; j + 1 < g_n; ++j)
        for (int i = 0; i + 1 < g_n; ++i) {
            // Both triangles of a cell share the same diagonal, so neighbouring faces meet edge to
            // edge. A grid of 2000 gives 2 * 1999 * 1999 = 7,992,002 faces.
            terrain::face_nouvelle(c, s(i, j), s(i, j + 1), s(i + 1, j + 1));
            terrain::face_nouvelle(c, s(i, j), s(i + 1, j + 1), s(i + 1, j));
        }
    return c;
}

// Runs in a child and returns its figures as one line of text, which main parses by position: the
// fields here and the sscanf there must keep the same order.
std::string contours()
{
    Projet* p = base(700000, 6604000);
    Couche* faces = grille(p);
    // One metre, in units of a ten-thousandth.
    const int32_t intervalles[1] = {10000};
    // Taken after the mesh is built, so that the peak counts only the cutting and the chaining.
    const long avant = depart();
    const double t0 = bench::now();
    Couche* c = terrain::crb_calcule(faces, 0, 1, intervalles, 1, 0, 0);
    const double t1 = bench::now();
    long chaines = 0, sommets = 0;
    variables_generales.V3D = 1;
    vc_raz(c);
    for (;;) {
        _UENT* r = vc_polys(c, 1, 3, 5);
        if (!r) break;
        ++chaines;
        // The vertices follow the polyline's head as a linked list; the first entity of another
        // kind ends the count.
        for (_UENT* v = ent_poly_premier_vertex(r); v && v->genre == 2; v = v->suivant) ++sommets;
        e_libere(&r);
    }
    const double t2 = bench::now();
    // Read before the drawing database exists, which keeps the entity making out of the memory
    // figure.
    const long pic = vmKb("VmHWM:") - avant;
    // The entities made in a side database.
    tavik_poly::rxInit();
    cad::Database db(true);
    cad::setWorkingDatabase(&db);
    variables_generales.V3D = 0;
    const char styles[10][9] = {"CONTINU"}, calques[10][31] = {"COURBES"};
    const double t3 = bench::now();
    // Chains the pieces again by itself, so its time includes a chaining; main subtracts the one
    // measured above to isolate the entity making.
    const int faites = terrain::crb_cree(c, 0, 0, styles, calques, 1);
    const double t4 = bench::now();
    // The database is local and is destroyed on return, so it must stop being the working one
    // first.
    cad::setWorkingDatabase(nullptr);
    char t[400];
    std::snprintf(t, sizeof t, "%.3f %.3f %ld %ld %ld %ld %ld %.3f %d %.3f %.3f", t1 - t0, t2 - t1, chaines, sommets,
                  terrain::courbes_contexte.pieces, pic, terrain::courbes_contexte.faces, t4 - t3, faites,
                  terrain::courbes_contexte.t_coupe, terrain::courbes_contexte.t_ecriture);
    return t;
}

struct Point {
    double x, y, z;
};

// Scatters n points over a 10 km square, with heights from a smooth function, and returns the
// layer of their mesh. The seed fixes the points, so each part can be run again on the same mesh.
Couche* maillage(Projet* p, size_t n, uint64_t graine)
{
    std::mt19937_64 alea(graine);
    std::uniform_real_distribution<double> ux(700000, 710000), uy(6600000, 6610000);
    Couche* c = vc_init("SOURCE", "*", "*", nullptr, 0, p);
    for (size_t i = 0; i < n; ++i) {
        const double x = ux(alea), y = uy(alea);
        const double m[3] = {x, y, 250 + 80 * std::sin(x / 700) * std::cos(y / 900)};
        int32_t ip[3];
        prj_pt_vers_base(ip, m, p);
        Vecteur* v = vect_alloue(c, VC_POINT);
        // The coordinates are written straight into the record with no update of the boxes; one
        // recalculation after the loop covers all the points, and must come before the meshing.
        std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), ip, sizeof ip);
    }
    vc_boite_recalcule(c, 1);
    return terrain::maille_calcule(c, "FORME", -1, 0, 1, 1000000, 0, 0, 0, 0);
}

// Measures the volumes on a mesh that it also dumps, so that numpy works on exactly the same
// faces. The line returned holds the face count, the time, the height and then r[1] to r[9], in
// the order main reads them.
std::string volumes()
{
    Projet* p = base(700000, 6600000);
    Couche* f = maillage(p, 1000000, 7);
    std::vector<double> d;
    double somme = 0;
    long n = 0;
    for (Vecteur* v = vc_premier(f); v; v = vect_suivant(f, v)) {
        if (v->type != VC_FACE3) continue;
        for (int i = 0; i < 3; ++i) {
            const terrain::Ipt s = terrain::sommet(v, i);
            // Nine doubles a face, three corners of x, y, z in metres relative to the project's
            // origin.
            d.insert(d.end(), {s.x * ECH_INV, s.y * ECH_INV, s.z * ECH_INV});
            // Summed per face corner, so a vertex shared by six faces counts six times. The mean
            // only has to cut the mesh somewhere in the middle; both sides then use the same
            // value.
            somme += s.z * ECH_INV;
        }
        ++n;
    }
    const double h = somme / (3.0 * n);
    const std::string fichier = g_dossier + "/faces.f64";
    FILE* o = std::fopen(fichier.c_str(), "wb");
    std::fwrite(d.data(), sizeof(double), d.size(), o);
    std::fclose(o);
    double r[10];
    terrain::volume_init(r, h);
    const double t0 = bench::now();
    terrain::maille_volume(r, f, 0, 0);
    const double t = bench::now() - t0;
    std::string l = std::to_string(n) + " " + std::to_string(t);
    char x[40];
    // Seventeen significant digits bring a double back unchanged from text. With fewer, the
    // printing alone could exceed the 1e-9 allowed between the two sides.
    std::snprintf(x, sizeof x, " %.17g", h);
    l += x;
    for (int i = 1; i < 10; ++i) {
        std::snprintf(x, sizeof x, " %.17g", r[i]);
        l += x;
    }
    return l;
}

// Times the three border tools one after the other on one mesh; 50,000 points give nearly two
// faces each, hence about 10^5. The order counts: maille_ajuste needs the border layer made by
// maille_bord, and maille_rupture works on the mesh as maille_ajuste leaves it.
std::string bords()
{
    Projet* p = base(700000, 6600000);
    Couche* f = maillage(p, 50000, 11);
    long n = 0;
    for (Vecteur* v = vc_premier(f); v; v = vect_suivant(f, v)) n += v->type == VC_FACE3;
    const double t0 = bench::now();
    Couche* r = terrain::maille_bord(f, nullptr, 0);
    const double t1 = bench::now();
    const int effacees = terrain::maille_ajuste(f, r, 0.01);
    const double t2 = bench::now();
    Couche* plis = terrain::maille_rupture(f, 10, 0);
    const double t3 = bench::now();
    long lignes = 0, bord = 0;
    for (Vecteur* v = vc_premier(plis); plis && v; v = vect_suivant(plis, v)) ++lignes;
    for (Vecteur* v = vc_premier(r); r && v; v = vect_suivant(r, v)) ++bord;
    char t[200];
    std::snprintf(t, sizeof t, "%ld %.3f %.3f %.3f %ld %d %ld", n, t1 - t0, t2 - t1, t3 - t2, bord, effacees, lignes);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    int etat = 0;
    // When this returns true the bench has already run under a temporary root, and only its status
    // is left to pass on. Past this line TAVIK_ROOT is expected to be set, as it is read just
    // below.
    if (bench::rerunUnderTemporaryRoot(argv, etat)) return etat;
    if (argc > 1) g_n = std::max(3, std::atoi(argv[1]));
    // One letter for each part, in any order: the tests below always run them as c, v, b.
    const std::string parts = argc > 2 ? argv[2] : "cvb";
    g_dossier = std::getenv("TAVIK_ROOT");
    std::printf("load %.2f\n", bench::charge());
    if (parts.find('c') != std::string::npos) {
    // Contours.
    const std::string g = peer("grille " + std::to_string(g_n) + " '" + g_dossier + "'");
    // The times start at -1, so a peer that printed nothing leaves a negative time and the ratio
    // is shown as -1 instead of a false result.
    double tg = -1;
    long lg = 0, sg = 0;
    std::sscanf(g.c_str(), "GDAL %lf %ld %ld", &tg, &lg, &sg);
    // Must follow the peer's run, which writes the heights that the child reads.
    const std::string c = bench::dansEnfant(contours);
    double tc = -1, tp = -1, tcree = -1, tcoupe = 0, tecr = 0;
    long chaines = 0, sommets = 0, pieces = 0, pic = 0, faces = 0;
    int faites = 0;
    std::sscanf(c.c_str(), "%lf %lf %ld %ld %ld %ld %ld %lf %d %lf %lf", &tc, &tp, &chaines, &sommets, &pieces, &pic,
                &faces, &tcree, &faites, &tcoupe, &tecr);
    std::printf("contours on %d x %d (%ld faces cut of %ld):\n", g_n, g_n, faces, 2L * (g_n - 1) * (g_n - 1));
    std::printf("  crb_calcule %.3f s (cut %.3f, layer %.3f), %ld pieces; vc_polys %.3f s, %ld lines, %ld vertices\n",
                tc, tcoupe, tecr, pieces, tp, chaines, sommets);
    std::printf("  gdal_contour -i 1 %.3f s, %ld lines, %ld vertices\n", tg, lg, sg);
    // Cutting and chaining together are set against gdal_contour, which delivers whole lines; the
    // entity making is left out.
    std::printf("  ours / gdal: %.2f (goal <= 1.0)\n", tg > 0 ? (tc + tp) / tg : -1);
    std::printf("  peak memory increment %ld kB (%.0f bytes a face)\n", pic, faces ? pic * 1024.0 / faces : 0);
    std::printf("  crb_cree %.3f s for %d polylines: entity making %.3f s beyond the chaining\n", tcree, faites,
                tcree - tp);
    }
    if (parts.find('v') != std::string::npos) {
    // Volumes.
    const std::string v = bench::dansEnfant(volumes);
    long nf = 0;
    double tv = -1, h = 0, r[10] = {};
    std::sscanf(v.c_str(), "%ld %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &nf, &tv, &h, &r[1], &r[2], &r[3], &r[4],
                &r[5], &r[6], &r[7], &r[8], &r[9]);
    // The height goes to numpy with all its digits, so that both sides cut at the same plane.
    char hs[40];
    std::snprintf(hs, sizeof hs, "%.17g", h);
    // The reverse order of the contours: here the child must have finished first, as it writes the
    // faces that numpy reads.
    const std::string np = peer("volume '" + g_dossier + "/faces.f64' " + hs);
    double tn = -1, q[10] = {};
    std::sscanf(np.c_str(), "NUMPY %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &tn, &q[1], &q[2], &q[3], &q[4], &q[5],
                &q[6], &q[7], &q[8], &q[9]);
    double ecart = 0;
    // Relative difference with a divisor of at least 1, so figures near zero do not blow it up:
    // 1000.001 against 1000 gives 1e-6, while 0.3 against 0.2 gives 0.1 and not 0.5.
    for (int i = 1; i < 10; ++i) ecart = std::max(ecart, std::fabs(r[i] - q[i]) / std::max(1.0, std::fabs(q[i])));
    std::printf("volumes of %ld faces at h = %.4f m:\n", nf, h);
    std::printf("  maille_volume %.4f s, numpy %.4f s, ratio %.2f (goal <= 1.0); largest relative difference %.1e"
                " (goal <= 1e-9)\n",
                tv, tn, tn > 0 ? tv / tn : -1, ecart);
    std::printf("  above %.3f m3 on %.3f m2, below %.3f m3 on %.3f m2\n", r[5], r[6], r[3], r[4]);
    }
    if (parts.find('b') != std::string::npos) {
    // Borders.
    const std::string b = bench::dansEnfant(bords);
    long nb = 0, bord = 0, plis = 0;
    double t1 = -1, t2 = -1, t3 = -1;
    int effacees = 0;
    // Same order as the line built by bords: faces, three times, border lines, deleted count, fold
    // lines.
    std::sscanf(b.c_str(), "%ld %lf %lf %lf %ld %d %ld", &nb, &t1, &t2, &t3, &bord, &effacees, &plis);
    std::printf("on %ld faces: maille_bord %.3f s (%ld lines), maille_ajuste %.3f s (%d deleted), maille_rupture"
                " %.3f s (%ld fold lines at 10 gr)\n",
                nb, t1, bord, t2, effacees, t3, plis);
    }
    return 0;
}
