// Hatching a contour of 10,000 vertices holding 100 islands with a dense
// family of lines, beside shapely's intersection of the same lines with
// the same polygon (bench/hatch_peer.py runs both and prints the ratio).
//   cad_hatch_bench FILE [SPACING]   writes the loops and the lines to FILE
//                                    (for the peer), then hatches them
// It prints the best of 5 times in seconds and the number of strokes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cad/Hatching.h"

using namespace cad;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The outer contour: a wavy circle of radius about 1000; the islands: 10 ×
// 10 small octagons on a grid well inside it.
std::vector<std::vector<Point3>> makeLoops()
{
    std::vector<std::vector<Point3>> loops(1);
    for (int k = 0; k < 10000; ++k) {
        const double a = 2 * kPi * k / 10000;
        const double r = 1000 + 30 * std::sin(37 * a) + 11 * std::cos(101 * a);
        loops[0].push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const double cx = -540 + 120 * i, cy = -540 + 120 * j;
            std::vector<Point3> island;
            for (int k = 0; k < 8; ++k) {
                const double a = 2 * kPi * k / 8 + 0.1;
                island.push_back({cx + 40 * std::cos(a), cy + 40 * std::sin(a), 0});
            }
            loops.push_back(island);
        }
    return loops;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cad_hatch_bench FILE [SPACING]\n");
        return 2;
    }
    const double spacing = argc > 2 ? std::atof(argv[2]) : 0.5;
    const std::vector<std::vector<Point3>> loops = makeLoops();
    Hatch::PatternLine line;
    line.angle = kPi / 4;
    line.base = {0.123, 0.456, 0};
    line.offset = {-std::sin(line.angle) * spacing, std::cos(line.angle) * spacing, 0};
    const std::vector<Hatch::PatternLine> lines = {line};

    FILE* f = std::fopen(argv[1], "w");
    if (!f) return 1;
    std::fprintf(f, "spacing %.17g angle %.17g base %.17g %.17g\n", spacing, line.angle, line.base.x, line.base.y);
    for (const auto& l : loops) {
        std::fprintf(f, "L");
        for (const Point3& p : l) std::fprintf(f, " %.17g %.17g", p.x, p.y);
        std::fprintf(f, "\n");
    }
    std::fclose(f);

    double best = 1e300;
    size_t strokes = 0;
    for (int run = 0; run < 5; ++run) {
        std::vector<Hatch::Stroke> out;
        const double t0 = now();
        if (!clipPatternLines(lines, loops, 0, out, 100000000)) return 1;
        best = std::min(best, now() - t0);
        strokes = out.size();
    }
    std::printf("tavik %.6f s %zu strokes\n", best, strokes);
    return 0;
}
