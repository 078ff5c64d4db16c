// Dockel in the host's message loop (bench_wyn's row): 100,000 mouse moves
// posted to the view and taken by the host's loop (batches of 1,000),
// without the module and with it (its window-message filter and its
// WH_MSGFILTER hook installed): the time a message, whose difference is
// what the filter adds to a message that is not a command (medians of five
// runs), and the filter and the hook alone on a mouse move. Then a recorded
// command's menu search: 100,000 WM_COMMAND of the last item of a bar of
// 2,000 items (20 pull-downs of 100), each swallowed after the filters so
// that its macro does not run, without and with the module: the
// difference is the search and the recording of one command.
// Needs its own $TAVIK_ROOT (run_all.sh sets one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "fundal/settings/settings.h"
#include "platform/cad/Application.h"
#include "platform/cad/Display.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Reactors.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/ui/messages.h"

namespace {

const std::string kDockel = std::string("Z:") + DOCKEL_MODULE;
constexpr const char* kMenu = "C:\\BENCH\\DOCKEL.MNS";
constexpr int kMessages = 100000, kLot = 1000;

bool prepare(benchmark::State& state)
{
    if (!std::getenv("TAVIK_ROOT")) {
        state.SkipWithError("needs its own TAVIK_ROOT");
        return false;
    }
    if (!cad::documentWindow()) cad::createHostWindows();
    return true;
}

bool chargeDockel(benchmark::State& state)
{
    sys::createDirectories("C:\\TAVIK_32\\INI");
    sets_ini("TAVIK", "ACAD", "L", "N_LIGNE_MENU", "10");
    if (cad::loadModule(kDockel) == cad::RTNORM) return true;
    state.SkipWithError("dockel not loaded");
    return false;
}

void BM_DockelBoucle(benchmark::State& state)
{
    if (!prepare(state)) return;
    const bool dockel = state.range(0) != 0;
    if (dockel && !chargeDockel(state)) return;
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    for (auto _ : state) {
        for (int i = 0; i < kMessages; i += kLot) {
            for (int k = 0; k < kLot; ++k) {
                const int x = 100 + (i + k) % 500, y = 100 + k % 300;
                sys::postMessage(vue, sys::WM_MOUSEMOVE, 0, static_cast<sys::LParam>(x | (y << 16)));
            }
            cad::updateDisplay();
        }
    }
    if (dockel) cad::unloadModule(kDockel);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
// The loop's spread (microseconds from run to run) is larger than what a
// filter adds: five runs each, their medians compared.
BENCHMARK(BM_DockelBoucle)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// What the loop's spread hides in the difference above: one mouse move
// through the host's filters (as its loop runs them) and, within a menu's
// loop, through the thread's WH_MSGFILTER hooks, without the module and
// with it.
void BM_DockelFiltre(benchmark::State& state)
{
    if (!prepare(state)) return;
    const bool dockel = state.range(0) != 0;
    if (dockel && !chargeDockel(state)) return;
    sys::Msg m{};
    m.hwnd = static_cast<sys::Hwnd>(cad::documentWindow());
    m.message = sys::WM_MOUSEMOVE;
    int i = 0;
    for (auto _ : state) {
        ++i;
        m.lParam = static_cast<sys::LParam>((100 + i % 500) | ((100 + i % 300) << 16));
        benchmark::DoNotOptimize(cad::filterWinMsg(m));
    }
    if (dockel) cad::unloadModule(kDockel);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DockelFiltre)->Arg(0)->Arg(1);

void BM_DockelCrochet(benchmark::State& state)
{
    if (!prepare(state)) return;
    const bool dockel = state.range(0) != 0;
    if (dockel && !chargeDockel(state)) return;
    sys::Msg m{};
    m.hwnd = static_cast<sys::Hwnd>(cad::mainWindow());
    m.message = sys::WM_MOUSEMOVE;
    int i = 0;
    for (auto _ : state) {
        ++i;
        m.lParam = static_cast<sys::LParam>((100 + i % 500) | ((100 + i % 300) << 16));
        benchmark::DoNotOptimize(sys::callMsgFilter(m, static_cast<int>(cad::kMsgfMenu)));
    }
    if (dockel) cad::unloadModule(kDockel);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DockelCrochet)->Arg(0)->Arg(1);

// After every other filter: the command goes no further.
bool avale(sys::Msg* m) { return m->message == ui::WM_COMMAND; }

unsigned barreDe2000()
{
    std::string mns = "***MENUGROUP=BENCH\r\n";
    for (int p = 1; p <= 20; ++p) {
        mns += "***POP" + std::to_string(p) + "\r\n[Menu" + std::to_string(p) + "]\r\n";
        for (int k = 0; k < 100; ++k) mns += "[Article" + std::to_string(p) + "_" + std::to_string(k) + "]_REGEN\r\n";
    }
    sys::createDirectories("C:\\BENCH");
    sys::replaceFile(kMenu, mns);
    cad::MenuGroup* g = cad::loadMenuGroup(sys::toUtf16(kMenu), true);
    if (!g) return 0;
    cad::PopupMenu* dernier = g->menu(g->menuCount() - 1);
    return dernier->item(dernier->count() - 1)->id;
}

void BM_DockelRecherche(benchmark::State& state)
{
    if (!prepare(state)) return;
    const unsigned id = barreDe2000();
    if (!id) {
        state.SkipWithError("menu not loaded");
        return;
    }
    const bool dockel = state.range(0) != 0;
    if (dockel && !chargeDockel(state)) return;
    cad::registerFilterWinMsg(avale);
    const auto principale = static_cast<sys::Hwnd>(cad::mainWindow());
    for (auto _ : state) {
        for (int i = 0; i < kMessages; i += kLot) {
            for (int k = 0; k < kLot; ++k) sys::postMessage(principale, ui::WM_COMMAND, id, 0);
            cad::updateDisplay();
        }
    }
    cad::removeFilterWinMsg(avale);
    if (dockel) cad::unloadModule(kDockel);
    cad::unloadAllMenus();
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DockelRecherche)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
