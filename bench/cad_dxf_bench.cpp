// Reading and writing a drawing of many mixed entities, for comparison
// with GDAL/OGR's DXF reader and ezdxf (bench/dxf_peers.py runs them all).
//   cad_dxf_bench make N FILE [simple]   writes a DXF 2013 of N entities
//                               (lines, circles, arcs, points, polylines,
//                               texts; with simple, lines, circles, points)
//   cad_dxf_bench read FILE     reads it, then writes it back to FILE.out
// Each prints its times in seconds and the memory the drawing holds after
// the reading and at the reading's peak, above what the process held before.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/Mesure.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/paths.h"

using namespace cad;

namespace {

using bench::now;
using bench::peakKb;

long heldKb() { return bench::statusKb("VmRSS:"); }

std::string winPath(const char* host)
{
    std::string p = "Z:";
    for (const char* c = host; *c; ++c) p.push_back(*c == '/' ? '\\' : *c);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "make") {
        const long n = std::atol(argv[2]);
        const bool simple = argc == 5 && std::string(argv[4]) == "simple";
        Database db;
        db.disableUndoRecording(true);
        BlockTableRecord* ms = nullptr;
        openObject(ms, db.modelSpaceId(), OpenMode::Write);
        const double t0 = now();
        for (long k = 0; k < n; ++k) {
            const double x = static_cast<double>(k % 1000) * 10.0 + 0.123456, y = static_cast<double>(k / 1000) * 10.0;
            Entity* e = nullptr;
            switch (simple ? (k % 3 == 2 ? 3 : k % 3) : k % 6) {
            case 0: e = new Line({x, y, 0}, {x + 3.5, y + 2.25, 0}); break;
            case 1: e = new Circle({x, y, 0}, kZAxis, 1.5); break;
            case 2: e = new Arc({x, y, 0}, kZAxis, 2.0, 0.5, 2.5); break;
            case 3: e = new PointEntity({x, y, 1.25}); break;
            case 4: {
                auto* p = new LwPolyline();
                p->addVertexAt(0, x, y, 0.25);
                p->addVertexAt(1, x + 4, y);
                p->addVertexAt(2, x + 4, y + 3);
                e = p;
                break;
            }
            default: {
                auto* t = new Text();
                t->setPosition({x, y, 0});
                t->setHeight(1.5);
                t->setTextString(u"P" + std::u16string(1, static_cast<char16_t>(u'0' + k % 10)));
                e = t;
            }
            }
            ms->appendEntity(e);
        }
        ms->close();
        const double t1 = now();
        std::string msg;
        if (db.saveAs(winPath(argv[3]), {}, &msg) != eOk) {
            std::fprintf(stderr, "%s\n", msg.c_str());
            return 1;
        }
        std::printf("build %.3f s  write %.3f s  peak %ld kB\n", t1 - t0, now() - t1, peakKb());
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "read") {
        const long before = heldKb();
        const double t0 = now();
        Database db(false);
        std::string msg;
        if (db.readDxf(winPath(argv[2]), &msg) != eOk) {
            std::fprintf(stderr, "%s\n", msg.c_str());
            return 1;
        }
        const double t1 = now();
        const long afterRead = peakKb(), held = heldKb();
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::Read);
        const size_t n = ms->entityCount();
        const double each = 1024.0 / static_cast<double>(n ? n : 1);
        std::printf("read %.3f s  %zu entities  held %ld kB (%.0f bytes per entity)  peak %ld kB (%.0f bytes per entity)\n",
                    t1 - t0, n, held - before, (held - before) * each, afterRead - before, (afterRead - before) * each);
        const double t2 = now();
        if (db.saveAs(winPath((std::string(argv[2]) + ".out").c_str()), {}, &msg) != eOk) {
            std::fprintf(stderr, "%s\n", msg.c_str());
            return 1;
        }
        std::printf("write %.3f s  peak %ld kB\n", now() - t2, peakKb());
        return 0;
    }
    std::fprintf(stderr, "usage: cad_dxf_bench make N FILE | read FILE\n");
    return 2;
}
