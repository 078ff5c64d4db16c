// The transient drawing's replay: 10^5 separate lines (random, in a 1 km
// square) appended to a tavik_draw and replayed into a recording context,
// beside the same segments given directly to the context's geometry
// (WorldGeometry::polyline, two points each) into the same kind of context.
// Both record the same primitives (checked); best of 10 runs each. Also the
// buffer's bytes per line and the time to append the lines.
// Run: TAVIK_ROOT=$(mktemp -d) bench_dessin [lines].
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/Mesure.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "wyn/tests/Enregistreur.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/styles/dialcarto.h"

namespace {

using wyntest::Enregistreur;

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    cad::Database db(true);
    cad::setWorkingDatabase(&db);
    dialcarto_ecran = new dialcarto("dialcarto");
    dialcarto_ecran->Normalise();

    std::mt19937 gen(41);
    std::uniform_real_distribution<double> u(500000, 501000);
    std::vector<cad::Point3> segments;
    segments.reserve(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        segments.push_back({u(gen), u(gen), 0});
        segments.push_back({u(gen), u(gen), 0});
    }

    tavik_draw e;
    double t0 = bench::now();
    for (int i = 0; i < n; ++i) {
        const cad::Point3& a = segments[2 * static_cast<size_t>(i)];
        const cad::Point3& b = segments[2 * static_cast<size_t>(i) + 1];
        e.plume = CPoint3d(a.x, a.y, a.z);
        sd_ligne(&e, CPoint3d(b.x, b.y, b.z));
    }
    const double ajout = bench::now() - t0;
    const long octets = static_cast<long>(e.nombreBlocs() - 1) * tavik_draw::kZone + e.utilises;

    double nous = 1e300, eux = 1e300;
    size_t nos_traces = 0, leurs_traces = 0;
    // Each side runs first in turn, so that neither inherits the other's
    // freed memory more often.
    auto replay = [&] {
        Enregistreur ctx;
        ctx.traces.reserve(static_cast<size_t>(n));
        t0 = bench::now();
        e.worldDraw(&ctx);
        nous = std::min(nous, bench::now() - t0);
        nos_traces = ctx.traces.size();
    };
    auto direct = [&] {
        Enregistreur ctx;
        ctx.traces.reserve(static_cast<size_t>(n));
        t0 = bench::now();
        ctx.subEntityTraits().setColor(5);
        for (int i = 0; i < n; ++i) ctx.geometry().polyline(2, &segments[2 * static_cast<size_t>(i)]);
        eux = std::min(eux, bench::now() - t0);
        leurs_traces = ctx.traces.size();
    };
    for (int passe = 0; passe < 10; ++passe) {
        if (passe % 2) {
            replay();
            direct();
        } else {
            direct();
            replay();
        }
    }
    std::printf("lines %d: buffer %ld bytes (%.1f a line, %d blocks), appended in %.1f ms\n", n, octets,
                static_cast<double>(octets) / n, e.nombreBlocs(), ajout * 1e3);
    std::printf("replay into a recording context: %.1f ms (%zu paths)\n", nous * 1e3, nos_traces);
    std::printf("WorldGeometry::polyline directly:  %.1f ms (%zu paths)\n", eux * 1e3, leurs_traces);
    std::printf("ratio %.2f (goal <= 2)\n", nous / eux);
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    cad::setWorkingDatabase(nullptr);
    return nos_traces == leurs_traces ? 0 : 1;
}
