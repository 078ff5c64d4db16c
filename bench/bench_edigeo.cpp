// An EDIGEO exchange set imported in file mode, the drawing saved beside
// the set (bench/edigeo_peers.py makes the sets and runs ogr2ogr beside it).
//   bench_edigeo HEADER.THF        HEADER is a path of the suite (C:\...)
// Prints "import SECONDS ENTITIES" and the process's peak memory.
#include <cstdio>
#include <string>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "fundal/geodesy/CtesProj.h"
#include "platform/cad/Application.h"
#include "platform/sys/files.h"
#include "wyn/channels/Objets.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/zones/Edigeo.h"

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_edigeo HEADER.THF\n");
        return 2;
    }
    // The projections the set's reference system is looked up in.
    sys::createDirectories("C:\\TAVIK_32\\INI");
    std::string def = "Z:" TAVIK_SOURCE_DIR "/samples/Projections.DEF";
    for (char& c : def)
        if (c == '/') c = '\\';
    if (!sys::copyFile(def, "C:\\TAVIK_32\\INI\\Projections.DEF", false) ||
        !CtesProj::InitProjections(1)) {
        std::fprintf(stderr, "no projections\n");
        return 1;
    }
    poly_fabrique = [] { return new CPolyArc3D(); };
    cad::newDocument();
    CEdigeo e;
    e.departement = "39";
    e.projection = "_AUTO";
    const double t0 = bench::now();
    const int n = e.LitJeu(argv[1], 1);
    std::printf("import %.3f s  %d entities  peak %ld kB\n", bench::now() - t0, n, bench::peakKb());
    if (!e.rapport.empty()) std::fprintf(stderr, "%s\n", e.rapport.c_str());
    return n > 0 ? 0 : 1;
}
