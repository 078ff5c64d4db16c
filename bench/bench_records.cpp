// Entity records and coded-value lists against what they replace:
//   - 10^6 mixed elements appended to a coded-value list and walked, against
//     a chain of the host's result buffers of one allocation a node (the
//     former stand-in of the list), with the same values; the bytes held
//     at the end of the appends as a counter of each;
//   - a 10-vertex POLYLINE read 10^6 times into one reused record, against
//     a fresh chain for each read;
//   - freeing records handed out as handles, 10^4 to 10^6 of them: the time
//     a free should stay flat.
#include <malloc.h>

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/cad/ResBuf.h"
#include "wyn/channels/Codes.h"

namespace {

constexpr int kElements = 1000000;
const char* const kTextes[4] = {"BATI", "borne 12", "Mur mitoyen", "Z"};

size_t octetsTenus()
{
    return mallinfo2().uordblks;
}

void BM_ListeCodee(benchmark::State& state)
{
    double octets = 0;
    for (auto _ : state) {
        const size_t avant = octetsTenus();
        liste_codee* l = liste_new(8000);
        for (int i = 0; i < kElements; ++i) {
            const double v[3] = {double(i), 2.0 * i, 0.5};
            const int16_t s = static_cast<int16_t>(i);
            switch (i & 3) {
            case 0: liste_ajoute(l, cad::RTSTR, kTextes[(i >> 2) & 3], cad::RTSTR, 0); break;
            case 1: liste_ajoute(l, cad::RTREAL, v, cad::RTREAL, 8); break;
            case 2: liste_ajoute(l, cad::RT3DPOINT, v, cad::RT3DPOINT, 24); break;
            default: liste_ajoute(l, cad::RTSHORT, &s, cad::RTSHORT, 2);
            }
        }
        octets = static_cast<double>(octetsTenus() - avant);
        double somme = 0;
        for (const cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
            switch (e->restype) {
            case cad::RTSTR: somme += e->resval.rstring[0]; break;
            case cad::RTSHORT: somme += e->resval.rint; break;
            default: somme += e->resval.rreal;
            }
        }
        benchmark::DoNotOptimize(somme);
        liste_free(l);
    }
    state.counters["octets"] = octets;
    state.SetItemsProcessed(state.iterations() * kElements);
}

// One node a value, as the stand-in appended them.
void BM_ChaineResbuf(benchmark::State& state)
{
    double octets = 0;
    std::u16string larges[4];
    for (int i = 0; i < 4; ++i)
        for (const char* c = kTextes[i]; *c; ++c) larges[i] += static_cast<char16_t>(static_cast<unsigned char>(*c));
    for (auto _ : state) {
        const size_t avant = octetsTenus();
        cad::ResBuf *tete = nullptr, *queue = nullptr;
        for (int i = 0; i < kElements; ++i) {
            cad::ResBuf* rb;
            switch (i & 3) {
            case 0: rb = cad::newRbString(cad::RTSTR, larges[(i >> 2) & 3]); break;
            case 1: rb = cad::rbReal(cad::RTREAL, double(i)); break;
            case 2: rb = cad::rbPoint(cad::RT3DPOINT, double(i), 2.0 * i, 0.5); break;
            default: rb = cad::rbShort(cad::RTSHORT, static_cast<int16_t>(i));
            }
            if (queue) queue->rbnext = rb;
            else tete = rb;
            queue = rb;
        }
        octets = static_cast<double>(octetsTenus() - avant);
        double somme = 0;
        for (const cad::ResBuf* e = tete; e; e = e->rbnext) {
            switch (e->restype) {
            case cad::RTSTR: somme += e->resval.rstring[0]; break;
            case cad::RTSHORT: somme += e->resval.rint; break;
            default: somme += e->resval.rreal;
            }
        }
        benchmark::DoNotOptimize(somme);
        cad::relRb(tete);
    }
    state.counters["octets"] = octets;
    state.SetItemsProcessed(state.iterations() * kElements);
}

// A POLYLINE of 10 vertices as a channel reader fills it.
void litPolyligne(_UENT* m)
{
    char type[] = "POLYLINE", calque[] = "Bati", vertex[] = "VERTEX";
    e_write(m, 0, type);
    e_write(m, 8, calque);
    const int16_t f = 1;
    e_write(m, 70, &f);
    for (int i = 0; i < 10; ++i) {
        _UENT* v = e_ajoute(2, m);
        std::memcpy(vertex, "VERTEX", 7);
        e_write(v, 0, vertex);
        const double p[3] = {double(i), double(i * i), 100.0 + i};
        e_write(v, 10, p);
    }
    _UENT* s = e_ajoute(2, m);
    s->type = T_SEQEND;
}

constexpr int kLectures = 1000000;

void BM_PolyligneReutilisee(benchmark::State& state)
{
    _UENT* m = e_alloc(1, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kLectures; ++i) {
            e_alloc(1, m);
            litPolyligne(m);
        }
    }
    e_libere(&m);
    state.SetItemsProcessed(state.iterations() * kLectures);
}

void BM_PolyligneNeuve(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kLectures; ++i) {
            _UENT* m = e_alloc(1, nullptr);
            litPolyligne(m);
            e_libere(&m);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLectures);
}

// Freeing n records that LISP or BASIC received as handles.
void BM_LiberationPoignees(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<_UENT*> records(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& r : records) {
            r = e_alloc(2, nullptr);
            ent_handle h;
            eh_pose(h, r);
            benchmark::DoNotOptimize(h);
        }
        state.ResumeTiming();
        for (auto& r : records) e_libere(&r);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ListeCodee)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaineResbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolyligneReutilisee)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolyligneNeuve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiberationPoignees)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// Memory freed by one iteration stays with the process for the next: both
// sides then run on pages already mapped, whatever size their blocks are
// (otherwise the large blocks of the lists go back to the system at each
// free and are faulted in again, while the peer's small nodes stay).
int main(int argc, char** argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
