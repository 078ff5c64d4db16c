// The palette host outside the CAD host: a "WUser" round trip from the
// page's script through the palette and the shared fields to a peer thread
// that answers at once, read back by the script, against two plain script
// round trips of web::Page; and the text window's word-list replacement
// (1,000 words over a 5 MB listing) against sed -f with the same
// substitutions, the results compared. Release build;
// runs under its own $TAVIK_ROOT.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "bench/BenchMain.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"
#include "tools/tavikpad/MotsRemplace.h"
#include "tools/taviktools/Palette.h"
#include "tools/taviktools/TavikTools.h"

namespace {

const char* kPage =
    "<html><head><script>\n"
    "function cmde(v){var e=document.getElementById('_CMDE_');e.value=v;e.dispatchEvent(new Event('change'));}\n"
    "</script></head><body onload=\"cmde('Loaded=Banc')\">"
    "<input type=hidden id=_CMDE_><div id=Closed>x</div></body></html>";

std::string g_page, g_mots, g_listing;

// The component inside the CAD host: answers every command at once.
std::atomic<sys::Hwnd> g_pair{0};
std::atomic<int> g_compte{0};
sys::LResult pair(sys::Hwnd h, unsigned m, sys::WParam w, sys::LParam l)
{
    if (m == wm_TavikPalet) {
        ++g_compte;
        std::strcpy(pvg->PaletCmde, "reponse");
        pvg->PaletRep = 1;
        while (pvg->PaletRep) std::this_thread::yield();
        pvg->PaletLong = 0;
        return 0;
    }
    return sys::defWindowProc(h, m, w, l);
}

void prepare()
{
    const std::string menus = std::string(pvg->DirRef) + "MENUS";
    sys::createDirectories(menus);
    g_page = menus + "\\banc.htm";
    sys::replaceFile(g_page, kPage);
    std::thread([] {
        sys::registerClass("PairBanc", pair);
        g_pair = sys::createWindow("PairBanc", "doc", 0, {0, 0, 1, 1});
        sys::Msg m;
        while (sys::getMessage(m) > 0) sys::dispatchMessage(m);
    }).detach();
    while (!g_pair) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_pSQuorzTAVIK->hWndDoc = g_pair;
    // 1,000 words, a listing of 5 MB holding them.
    std::mt19937 g(7);
    std::vector<std::string> mots;
    for (int i = 0; i < 1000; ++i) {
        std::string m = "M" + std::to_string(i) + "x";
        mots.push_back(m);
        g_mots += m + "!R" + std::to_string(i) + "\n";
    }
    while (g_listing.size() < 5'000'000) {
        g_listing += "PT " + std::to_string(g() % 100000) + " " + mots[g() % mots.size()] + " 1234.56 789.01\n";
    }
}

std::string script(CMenuPalet* p, const char* s)
{
    com::Variant v;
    p->ExecScript(s, &v);
    return v.narrow();
}

void BM_AllerRetourWUser(benchmark::State& state)
{
    sys::registerClass("ProprioBanc", sys::defWindowProc);
    const sys::Hwnd owner = sys::createWindow("ProprioBanc", "o", sys::WS_VISIBLE, {0, 0, 400, 400});
    CMenuPalet* p = palette_charge(g_page.c_str(), nullptr, owner);
    if (!p) {
        state.SkipWithError("palette");
        return;
    }
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (p->titre != "Banc" && std::chrono::steady_clock::now() < fin) ui::pump();
    for (auto _ : state) {
        // The page's event, handled by the palette (its request answered
        // by the peer), then the answer read by the page's script.
        const int avant = g_compte;
        script(p, "cmde('WUser=banc'),''");
        while (g_compte == avant) ui::pump();
        if (script(p, "document.getElementById('_CMDE_').title") != "reponse") {
            state.SkipWithError("no answer");
            break;
        }
    }
    palette_detruit(p);
    sys::destroyWindow(owner);
}
BENCHMARK(BM_AllerRetourWUser)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_DeuxScriptsDePage(benchmark::State& state)
{
    web::Page page(200, 200);
    if (page.load(g_page) != com::S_OK) {
        state.SkipWithError("load");
        return;
    }
    for (auto _ : state) {
        com::Variant a, b;
        page.runScript("document.getElementById('_CMDE_').value='WUser=banc'", &a);
        page.runScript("document.getElementById('_CMDE_').title", &b);
    }
}
BENCHMARK(BM_DeuxScriptsDePage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

long pic_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ListeDeMots(benchmark::State& state)
{
    std::string t;
    for (auto _ : state) {
        t = g_listing;
        tavikpad::remplace_serie(t, g_mots, '!', true, false);
        benchmark::DoNotOptimize(t.data());
    }
    state.counters["pic_Ko"] = static_cast<double>(pic_ko());
    // The same substitutions by sed, compared.
    const std::string dossier = std::string(std::getenv("TAVIK_ROOT"));
    const std::string script_sed = dossier + "/mots.sed", entree = dossier + "/listing.txt";
    std::string sed;
    for (int i = 0; i < 1000; ++i) sed += "s/M" + std::to_string(i) + "x/R" + std::to_string(i) + "/g\n";
    FILE* f = std::fopen(script_sed.c_str(), "wb");
    std::fwrite(sed.data(), 1, sed.size(), f);
    std::fclose(f);
    f = std::fopen(entree.c_str(), "wb");
    std::fwrite(g_listing.data(), 1, g_listing.size(), f);
    std::fclose(f);
    const std::string sortie = dossier + "/sed.txt";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("LC_ALL=C sed -f '" + script_sed + "' '" + entree + "' > '" + sortie + "'").c_str());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::string lu;
    f = std::fopen(sortie.c_str(), "rb");
    if (f) {
        char b[65536];
        for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) lu.append(b, n);
        std::fclose(f);
    }
    state.counters["sed_ms"] = ms;
    state.counters["identiques"] = rc == 0 && lu == t ? 1 : 0;
}
BENCHMARK(BM_ListeDeMots)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return bench::mainUnderTemporaryRoot(argc, argv, prepare);
}
