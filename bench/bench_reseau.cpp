// The survey windows' network commands, one run each:
//   1. the network DXF export of 50,000 points and 150,000 sights (total
//      time, peak memory of the process), and the symbol size's
//      nearest-neighbour spacing (CFichierDxf::CalculeTailles) beside
//      nanoflann's k-d tree on the same points (libnanoflann-dev, a peer of
//      the benchmark only), the two sizes compared; the former comparison
//      of every pair is timed too;
//   2. C_CalculApproches on 5,000 points and about 30,000 lines with the
//      computations page's progress bar registered (a step and one message
//      handled per planimetric point) beside the same run headless.
// Usage: bench_reseau (Release build, -DTAVIK_TESTS=OFF -DTAVIK_BENCH=ON).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nanoflann.hpp>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/Progression.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/rapports/CFichierDxf.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tests/ReseauDeTest.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Ressources.h"
#include "platform/ui/Driver.h"

namespace {

constexpr int kPoints = 50000, kStations = 500, kVisees = 300;

void remplitReseau(CLinesPoints& pts, CLinesCarnet& car)
{
    std::mt19937 g(11);
    std::uniform_real_distribution<double> u(0, 5000);
    pts.m_Separ = car.m_Separ = ';';
    for (int i = 0; i < kPoints; ++i) {
        const std::string z = i % 4 ? fundal::formatC(";_Z=%.3f", 100 + u(g) / 100) : std::string();
        pts.Add(fundal::formatC("TY=%s;No=P%05d;_X=%.3f;_Y=%.3f%s", i < kStations ? "FF" : "CC", i, 600000 + u(g),
                                6800000 + u(g), z.c_str())
                    .c_str(),
                1);
    }
    std::uniform_int_distribution<int> n(0, kPoints - 1);
    for (int s = 0; s < kStations; ++s) {
        car.Add(fundal::formatC("TY=S;02=P%05d;03=1.55", s).c_str(), 1);
        for (int v = 0; v < kVisees; ++v)
            car.Add(fundal::formatC("TY=V;05=P%05d;06=1.3;07=%.4f;08=%.4f;09=%.3f", n(g), u(g) / 12.5, 95 + u(g) / 500,
                                    10 + u(g) / 10)
                        .c_str(),
                    1);
    }
}

// The valid points with X and Y, as the size computation takes them.
struct Nuage {
    std::vector<const CLinePoint*> p;
    std::size_t kdtree_get_point_count() const { return p.size(); }
    double kdtree_get_pt(std::size_t i, std::size_t dim) const { return dim ? p[i]->m_Pt.y : p[i]->m_Pt.x; }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};

double tailleDe(const std::vector<double>& d)
{
    double s1 = 0, s2 = 0;
    int n2 = 0;
    for (double x : d) s1 += x;
    for (double x : d)
        if (x < 2 * s1 / static_cast<double>(d.size())) {
            s2 += x;
            ++n2;
        }
    return s2 / n2 / 15;
}

void exportReseau()
{
    CDialGeomesure w;
    remplitReseau(*w.m_DialPoints.m_pLinesPoints, *w.m_DialCarnet.m_pLinesCarnet);
    CLinesPoints& pts = *w.m_DialPoints.m_pLinesPoints;

    // The export in a process of its own, for its peak memory.
    const std::string ligne = bench::dansEnfant([&] {
        const long avant = bench::peakKb();
        const double t0 = bench::now();
        w.OnExportDXF();
        const double t = bench::now() - t0;
        return fundal::formatC("export DXF %d points, %d lines: %.3f s, peak %ld kB (before the export %ld kB)",
                               pts.GetSize(), w.m_DialCarnet.m_pLinesCarnet->GetSize(), t, bench::peakKb(), avant);
    });
    std::printf("%s\n", ligne.c_str());

    // The sizes: three rounds in turn, the best time of each.
    CFichierDxf dxf("C:\\TEMP\\bench_tailles", 0);
    double tGrille = 1e30, tArbre = 1e30, tailleArbre = 0;

    Nuage nuage;
    for (int i = 0; i < pts.GetSize(); ++i) {
        const CLinePoint* p = pts.At(static_cast<unsigned>(i));
        if (!(p->m_Flags & 1) && p->m_Pt.x != _RVIDE && p->m_Pt.y != _RVIDE) nuage.p.push_back(p);
    }
    using Arbre = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Nuage>, Nuage, 2>;
    for (int tour = 0; tour < 3; ++tour) {
        double t0 = bench::now();
        dxf.CalculeTailles(&pts);
        tGrille = std::min(tGrille, bench::now() - t0);
        t0 = bench::now();
        const Arbre arbre(2, nuage, nanoflann::KDTreeSingleIndexAdaptorParams(10));  // built here
        std::vector<double> d(nuage.p.size());
        for (std::size_t i = 0; i < nuage.p.size(); ++i) {
            const double q[2] = {nuage.p[i]->m_Pt.x, nuage.p[i]->m_Pt.y};
            std::uint32_t idx[2];
            double d2[2];
            arbre.knnSearch(q, 2, idx, d2);  // itself and its nearest (no two points coincide here)
            d[i] = nuage.p[idx[0] == i ? idx[1] : idx[0]]->m_Pt.dist2dTo(nuage.p[i]->m_Pt);
        }
        tArbre = std::min(tArbre, bench::now() - t0);
        tailleArbre = tailleDe(d);
    }

    const double t0 = bench::now();
    std::vector<double> paires(nuage.p.size());
    for (std::size_t i = 0; i < nuage.p.size(); ++i) {
        double m = 1e10;
        for (std::size_t j = 0; j < nuage.p.size(); ++j) {
            const double e = nuage.p[i]->m_Pt.dist2dTo(nuage.p[j]->m_Pt);
            if (i != j && e != 0 && e < m) m = e;
        }
        paires[i] = m;
    }
    const double tPaires = bench::now() - t0;
    std::printf("sizes of %zu points: grid %.3f ms, nanoflann %.3f ms (ratio %.2f), every pair %.3f s\n",
                nuage.p.size(), tGrille * 1e3, tArbre * 1e3, tGrille / tArbre, tPaires);
    std::printf("size: grid %.17g, nanoflann %.17g, every pair %.17g (%s)\n", dxf.m_Taille, tailleArbre,
                tailleDe(paires), dxf.m_Taille == tailleArbre && dxf.m_Taille == tailleDe(paires) ? "identical" : "DIFFER");
}

void approches()
{
    g_VAdudParams.SetDefaultValues();
    g_VAdudParams.m_Projection = "_";
    CDialGeomesure w;
    w.createModeless();
    {
        ui::Driver d;
        d.select(IDC_TAB_GEOMESURE, 2);
        d.run(w.hwnd());
    }
    ui::ProgressBar* barre = g_pProgressCalculs;
    // Three rounds, the two runs in turn; the best time of each (the
    // machine is shared).
    double temps[2] = {1e30, 1e30};
    int lignes = 0, points = 0, traites[2] = {0, 0};
    for (int tour = 0; tour < 3; ++tour)
        for (int mode = 0; mode < 2; ++mode) {
            auto r = reseauApproches(125, 40, false);
            points = 125 * 40;
            lignes = r->carnet.GetSize();
            g_pProgressCalculs = mode == 0 ? barre : nullptr;
            CFunctCalculs c(&r->pts, &r->carnet);
            const double t0 = bench::now();
            traites[mode] = c.C_CalculApproches(0);
            temps[mode] = std::min(temps[mode], bench::now() - t0);
        }
    g_pProgressCalculs = barre;
    std::printf("C_CalculApproches %d points, %d lines, best of 3: page (bar %s) %.3f s, headless %.3f s, ratio %.3f; "
                "handled %d, %d\n",
                points, lignes, barre ? "shown" : "MISSING", temps[0], temps[1], temps[0] / temps[1], traites[0],
                traites[1]);
    w.destroy();
}

}  // namespace

int main(int, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    ::setenv("PATH", "/nonexistent", 1);  // the written files are not opened in a viewer
    const bool seul = argv[1] != nullptr;
    if (!seul || std::strcmp(argv[1], "dxf") == 0) exportReseau();
    if (!seul || std::strcmp(argv[1], "approches") == 0) approches();
    return 0;
}
