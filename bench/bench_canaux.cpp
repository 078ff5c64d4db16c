// Channels against the CAD host's DXF reader and writer and ezdxf
// (bench/canaux_peers.py runs them all on the same files).
//   bench_canaux write N FILE A|B   writes N mixed entities (lines, arcs,
//                                   10-vertex polylines, texts) through a
//                                   write channel, ASCII or binary
//   bench_canaux read FILE          reads them back through a read channel
// FILE is a host path; each prints its time in seconds, the file's size
// and the process's peak memory.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"

namespace {

using bench::now;
using bench::peakKb;

std::string winPath(const char* host)
{
    std::string p = "Z:";
    for (const char* c = host; *c; ++c) p.push_back(*c == '/' ? '\\' : *c);
    return p;
}

long long taille(const char* host)
{
    struct stat s {};
    return ::stat(host, &s) == 0 ? static_cast<long long>(s.st_size) : -1;
}

void ecrit(_UENT* r, int code, const char* texte)
{
    char t[64];
    std::snprintf(t, sizeof t, "%s", texte);
    e_write(r, code, t);
}

void point(_UENT* r, int code, double x, double y)
{
    const double p[3] = {x, y, 0};
    e_write(r, code, p);
}

void reel(_UENT* r, int code, double v) { e_write(r, code, &v); }

_UENT* nouveau(const char* type, const char* calque)
{
    _UENT* r = e_alloc(1, nullptr);
    ecrit(r, 0, type);
    ecrit(r, 8, calque);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc == 5 && std::string(argv[1]) == "write") {
        const long n = std::atol(argv[2]);
        // One record of each kind, moved for each entity written.
        _UENT* ligne = nouveau("LINE", "ROUTE");
        _UENT* arc = nouveau("ARC", "BORDURE");
        reel(arc, 40, 2.0);
        reel(arc, 50, 0.5);
        reel(arc, 51, 2.5);
        _UENT* texte = nouveau("TEXT", "NUMERO");
        reel(texte, 40, 1.5);
        _UENT* poly = nouveau("POLYLINE", "LIMITE");
        for (int i = 0; i < 10; ++i) {
            _UENT* v = e_ajoute(2, poly);
            ecrit(v, 0, "VERTEX");
        }
        e_complete(poly);
        const double t0 = now();
        if (d_wopen(1, winPath(argv[3]).c_str(), argv[4], nullptr, 0) != 1) {
            std::fprintf(stderr, "cannot open %s\n", argv[3]);
            return 1;
        }
        for (long k = 0; k < n; ++k) {
            const double x = static_cast<double>(k % 1000) * 10.0 + 0.123456, y = static_cast<double>(k / 1000) * 10.0;
            _UENT* r = nullptr;
            switch (k % 4) {
            case 0:
                point(ligne, 10, x, y);
                point(ligne, 11, x + 3.5, y + 2.25);
                r = ligne;
                break;
            case 1:
                point(arc, 10, x, y);
                r = arc;
                break;
            case 2: {
                int i = 0;
                for (_UENT* v = poly->suivant; v && v->type == 9; v = v->suivant, ++i)
                    point(v, 10, x + i, y + (i % 2) * 0.5);
                r = poly;
                break;
            }
            default: {
                point(texte, 10, x, y);
                char t[16];
                std::snprintf(t, sizeof t, "P%ld", k % 1000);
                ecrit(texte, 1, t);
                r = texte;
            }
            }
            if (d_putes(r, 1) != 1) {
                std::fprintf(stderr, "write failed at %ld\n", k);
                return 1;
            }
        }
        if (d_wclose(1, 0) != 1) {
            std::fprintf(stderr, "close failed\n");
            return 1;
        }
        std::printf("write %.3f s  %lld bytes  peak %ld kB\n", now() - t0, taille(argv[3]), peakKb());
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "read") {
        const double t0 = now();
        if (d_ropen(1, winPath(argv[2]).c_str(), nullptr) != 1) {
            std::fprintf(stderr, "cannot open %s\n", argv[2]);
            return 1;
        }
        _UENT* r = nullptr;
        long n = 0;
        while (DGETES(1, &r) > 0) ++n;
        d_rclose(1);
        std::printf("read %.3f s  %ld entities  %lld bytes  peak %ld kB\n", now() - t0, n, taille(argv[2]), peakKb());
        return 0;
    }
    std::fprintf(stderr, "usage: bench_canaux write N FILE A|B | read FILE\n");
    return 2;
}
