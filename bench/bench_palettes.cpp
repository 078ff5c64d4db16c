// A palette opened until its page's "Loaded" event has been handled,
// against the same page loaded in a bare web::Page. Part of bench_wyn (its
// main loads the plug-in); needs its own $TAVIK_ROOT (run_all.sh sets one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "fundal/settings/settings.h"
#include "platform/cad/Application.h"
#include "platform/sys/files.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"
#include "wyn/host/Palettes.h"

namespace {

const char* kPage =
    "<html><head><title>Palette</title><script>\n"
    "function cmde(v){var e=document.getElementById('_CMDE_');e.value=v;e.dispatchEvent(new Event('change'));}\n"
    "</script></head><body onload=\"cmde('Loaded=Banc')\">"
    "<input type=hidden id=_CMDE_>"
    "<button id=CArx title='Ligne' value='$L'>L</button><button id=CArxI title='Cercle' value='$C'>C</button>"
    "<select id=Select><option value='$A' selected>Arc</option></select>"
    "<div id=Closed>ferme</div><div id=_FINDOC_>fin</div></body></html>";

// The page under the reference folder's MENUS; "" without a root of the run.
std::string page()
{
    if (!std::getenv("TAVIK_ROOT")) return {};
    char ref[261] = "";
    tavik_32(nullptr, ref);
    const std::string dossier = std::string(ref) + "MENUS";
    sys::createDirectories(dossier);
    const std::string chemin = dossier + "\\pbanc.htm";
    return sys::replaceFile(chemin, kPage) ? chemin : std::string();
}

// The browser's start is the process's, not the first page's: whichever
// side ran first would pay it.
void demarreNavigateur()
{
    web::Page chauffe;
}

// A page closed goes on being torn down in the browser for a while: that
// is closing too, left out of the next opening.
void laisseFermer()
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < fin)
        if (!ui::pump()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void BM_PaletteJusquaLoaded(benchmark::State& state)
{
    const std::string chemin = page();
    if (chemin.empty()) {
        state.SkipWithError("needs its own TAVIK_ROOT");
        return;
    }
    if (!cad::mainWindow()) cad::createHostWindows();
    demarreNavigateur();
    for (auto _ : state) {
        CMenuPalet* p = palette_ouvre(chemin.c_str(), nullptr);
        if (!p) {
            state.SkipWithError("palette");
            return;
        }
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (p->titre != "Banc") {
            if (!ui::pump()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::chrono::steady_clock::now() > fin) {
                state.SkipWithError("Loaded never came");
                return;
            }
        }
        state.PauseTiming();
        p->destroy();
        laisseFermer();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaletteJusquaLoaded)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PageNue(benchmark::State& state)
{
    const std::string chemin = page();
    if (chemin.empty()) {
        state.SkipWithError("needs its own TAVIK_ROOT");
        return;
    }
    demarreNavigateur();
    for (auto _ : state) {
        auto p = std::make_unique<web::Page>(150, 130);
        if (p->load(chemin) != com::S_OK) {
            state.SkipWithError("load");
            return;
        }
        state.PauseTiming();
        p.reset();  // closing is out of the timing, as above
        laisseFermer();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageNue)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
