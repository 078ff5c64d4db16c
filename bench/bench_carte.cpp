// The map dialogs' conversions and drawing against their peers, in one run:
//   XYToCarte and CarteToXY on 1,000,000 office points (Lambert 93 over
//   mainland France) against PROJ's proj_trans_generic EPSG:2154 <->
//   EPSG:3857, median of 5 passes each way, and the largest gap to PROJ;
//   10,000 DrawObj records of 6 points through DrawBuffer into the map page
//   (the sample code folder's scripts) in Chromium, against the same
//   finished script run directly through platform/web in the same page,
//   median of 9 alternated (and, for information, in a page of no dialog).
// Run: bench_carte (a temporary $TAVIK_ROOT is made when none is set).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <proj.h>

#include "TemporaryRoot.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Window.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/html/CarteTexte.h"

namespace {

using Horloge = std::chrono::steady_clock;
constexpr int kPoints = 1'000'000;
// An odd count, so that mediane returns a time that was measured as the middle one.
constexpr int kPasses = 5;

double ms(Horloge::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its vector by value, so the sort leaves the caller's times in pass order. The middle is
// index size/2: 2 for five passes, 4 for nine. The vector must hold at least one time, since
// nothing here handles an empty one.
double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads a file given relative to TAVIK_SOURCE_DIR. A failed read is only reported on stderr; the
// caller gets the string all the same and carries on.
std::string source(const char* chemin)
{
    std::string s;
    if (!sys::readFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/" + chemin), s))
        std::fprintf(stderr, "%s introuvable\n", chemin);
    return s;
}

// Times both directions on the same points. Both converters work in place, so every timed loop is
// preceded by an untimed refill of its input, and a result needed later is copied out before its
// buffer is reused.
void conversions()
{
    std::strcpy(pvg->DirLocal, "C:\\TAVIK_32\\");
    std::strcpy(pvg->DirRef, "C:\\TAVIK_32\\REF\\");
    sys::createDirectories("C:\\TAVIK_32\\REF\\INI");
    sys::replaceFile("C:\\TAVIK_32\\REF\\INI\\Projections.DEF", source("samples/Projections.DEF"));
    CtesProj::InitProjections(1);
    // Without this projection the comparison is given up; main still goes on to the drawing.
    if (!CtesProj::g_pProjDefGesulme) {
        std::fprintf(stderr, "pas de projection L-93\n");
        return;
    }
    vfVar.VersionGeoportail = 2.0;
    // The fixed seed gives the same points at each run, so times and gaps can be compared between
    // runs.
    std::mt19937 gen(93);
    std::uniform_real_distribution<double> ux(100000, 1200000), uy(6100000, 7100000);
    std::vector<double> x0(kPoints), y0(kPoints);
    for (int i = 0; i < kPoints; ++i) x0[i] = ux(gen), y0[i] = uy(gen);

    PJ_CONTEXT* ctx = proj_context_create();
    PJ* brut = proj_create_crs_to_crs(ctx, "EPSG:2154", "EPSG:3857", nullptr);
    // This returns a second PJ that takes and gives x before y whatever axis order the EPSG
    // definitions declare. It doesn't replace brut: both have to be destroyed.
    PJ* pj = brut ? proj_normalize_for_visualization(ctx, brut) : nullptr;
    if (!pj) {
        std::fprintf(stderr, "PROJ: EPSG:2154 -> EPSG:3857 impossible\n");
        return;
    }
    std::vector<double> nous, proj, nousInv, projInv;
    std::vector<double> px, py, wx(kPoints), wy(kPoints);
    double ecart = 0, ecartInv = 0;
    // Three doubles a point, x, y, z in a row: point i starts at 3 * i, which is the address
    // handed to the converters.
    std::vector<double> pts(3 * static_cast<std::size_t>(kPoints));
    for (int passe = 0; passe < kPasses; ++passe) {
        // Forward.
        for (int i = 0; i < kPoints; ++i) pts[3 * i] = x0[i], pts[3 * i + 1] = y0[i], pts[3 * i + 2] = 0;
        auto t = Horloge::now();
        for (int i = 0; i < kPoints; ++i) XYToCarte(&pts[3 * i]);
        nous.push_back(ms(Horloge::now() - t));
        // Our web-map results are kept aside here, because pts is refilled for the way back before
        // the pass ends.
        for (int i = 0; i < kPoints; ++i) wx[i] = pts[3 * i], wy[i] = pts[3 * i + 1];
        // Fresh copies at each pass: PROJ overwrites px and py, and x0 and y0 must stay as the
        // forward input.
        px = x0;
        py = y0;
        t = Horloge::now();
        // x and y are separate arrays with a stride of one double; z and t are passed as null with
        // a count of 0.
        proj_trans_generic(pj, PJ_FWD, px.data(), sizeof(double), kPoints, py.data(), sizeof(double), kPoints, nullptr, 0,
                           0, nullptr, 0, 0);
        proj.push_back(ms(Horloge::now() - t));
        // The largest plane distance over all points and passes so far, taken outside both clocks.
        for (int i = 0; i < kPoints; ++i) ecart = std::max(ecart, std::hypot(wx[i] - px[i], wy[i] - py[i]));
        // Back, from PROJ's web-map points.
        for (int i = 0; i < kPoints; ++i) pts[3 * i] = px[i], pts[3 * i + 1] = py[i], pts[3 * i + 2] = 0;
        t = Horloge::now();
        for (int i = 0; i < kPoints; ++i) CarteToXY(&pts[3 * i]);
        nousInv.push_back(ms(Horloge::now() - t));
        t = Horloge::now();
        // Must come after pts has been filled from px and py, which this call turns back into
        // Lambert 93 for the gap below.
        proj_trans_generic(pj, PJ_INV, px.data(), sizeof(double), kPoints, py.data(), sizeof(double), kPoints, nullptr,
                           0, 0, nullptr, 0, 0);
        projInv.push_back(ms(Horloge::now() - t));
        for (int i = 0; i < kPoints; ++i)
            ecartInv = std::max(ecartInv, std::hypot(pts[3 * i] - px[i], pts[3 * i + 1] - py[i]));
    }
    std::printf("XYToCarte  1e6 points: %8.1f ms   PROJ EPSG:2154->3857 %8.1f ms   ratio %.2f   ecart max %.2e m\n",
                mediane(nous), mediane(proj), mediane(nous) / mediane(proj), ecart);
    std::printf("CarteToXY  1e6 points: %8.1f ms   PROJ EPSG:3857->2154 %8.1f ms   ratio %.2f   ecart max %.2e m\n",
                mediane(nousInv), mediane(projInv), mediane(nousInv) / mediane(projInv), ecartInv);
    // The context goes last, since both PJ objects were created in it.
    proj_destroy(pj);
    proj_destroy(brut);
    proj_context_destroy(ctx);
}

// A map dialog on a page made of the sample code folder's scripts.
class CarteBanc : public CGeolocDlg {};

// Pumps the window messages between tests, so that the page can progress while this thread waits.
// It gives up after 60 seconds and returns in the same way as on success.
void attend(const std::function<bool()>& fait)
{
    const auto fin = Horloge::now() + std::chrono::seconds(60);
    while (!fait() && Horloge::now() < fin) {
        ui::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void dessin()
{
    // The three scripts are pasted inline ahead of the InitMap call, so their functions are
    // defined when the last line runs.
    const std::string page = "<html><head><title>banc</title></head><body style='margin:0'>"
                             "<div id=ulmeCarte style='position:absolute;left:0;top:0;right:0;bottom:0'></div>"
                             "<input id=_CMDE_ type=hidden value=''><script>" +
                             source("samples/TAVIK_32/GEOFONCIER/VazEzerFunc.js") +
                             source("samples/TAVIK_32/GEOFONCIER/utils.js") +
                             source("samples/TAVIK_32/GEOFONCIER/GeoFoncier.js") +
                             "\nInitMap();GSetCenter(261800,6250500);G_ECHELLE=5000;UpdateUlmeView();</script></body></html>";
    sys::createDirectories("C:\\BANC");
    sys::replaceFile("C:\\BANC\\carte.htm", page);
    std::string objets;
    for (int i = 0; i < 10000; ++i) {
        // A grid of 100 by 100 objects, 20 m apart: i = 250 gives x = 652000 + 50 * 20 = 653000
        // and y = 6862000 + 2 * 20 = 6862040.
        const int x = 652000 + (i % 100) * 20, y = 6862000 + (i / 100) * 20;
        objets += std::to_string(i) + ",SG_TOPO,0,Objet " + std::to_string(i) + " l'a;" + std::to_string(x) + "," +
                  std::to_string(y) + "!10,0!10,10!0,10!-5,5!-3,2;}";
    }
    CarteBanc d;
    d.m_UrlDepart = "C:\\BANC\\carte.htm";
    if (!d.Create()) return;
    // Drawing waits for this phase bit, which is tested at each turn of the message loop.
    attend([&] { return (d.m_Phase & 0x2) != 0; });
    web::Page direct;
    direct.load("C:\\BANC\\carte.htm");
    // The finished script, as DrawBuffer runs it.
    d.DrawObj(objets.c_str(), nullptr, nullptr, nullptr);
    // Built once, outside the clocks: the peer's time therefore holds no text building, while ours
    // does.
    const std::string script = carte::scriptTampon(d.m_Dessin);
    // Emptied so that the first timed DrawBuffer doesn't also carry the objects added to obtain
    // the script.
    d.m_Dessin.clear();
    std::vector<double> nous, pair, horsPage, texte;
    com::Variant n1, n2;
    // Alternated, first one then the other, over 9 passes: the page's
    // garbage collection falls on both alike.
    for (int passe = 0; passe < 9; ++passe) {
        // One clock covers both steps: texte gets the time up to the end of DrawObj, nous the
        // total, so the texts are a part of nous and not an addition to it. InitDraw stays outside
        // the clock, as it does for the peer.
        auto nousMesure = [&] {
            d.InitDraw();
            auto t = Horloge::now();
            d.DrawObj(objets.c_str(), nullptr, nullptr, nullptr);
            texte.push_back(ms(Horloge::now() - t));
            d.DrawBuffer(nullptr);
            nous.push_back(ms(Horloge::now() - t));
        };
        // The peer: the same script run directly in the same map page.
        auto pairMesure = [&] {
            d.InitDraw();
            auto t = Horloge::now();
            d.GetPage()->runScript(script);
            pair.push_back(ms(Horloge::now() - t));
        };
        // Even passes run the peer first, odd passes ours, so neither side always follows the
        // other.
        if (passe % 2) nousMesure(), pairMesure();
        else pairMesure(), nousMesure();
        // This page has no dialog object, so its InitDraw is called by script, again before the
        // clock starts.
        direct.runScript("InitDraw();");
        auto t = Horloge::now();
        direct.runScript(script);
        horsPage.push_back(ms(Horloge::now() - t));
    }
    // The polygon counts of both pages are printed so that one can see whether they drew the same
    // number of objects.
    d.GetPage()->runScript("String(document.querySelectorAll('#ulmeDessin polygon').length)", &n1);
    direct.runScript("String(document.querySelectorAll('#ulmeDessin polygon').length)", &n2);
    std::printf("10,000 DrawObj via DrawBuffer: %8.1f ms (texts %.1f ms)   script direct, same page %8.1f ms   ratio %.2f\n"
                "   (%s / %s polygons, script %zu bytes; the script in a page of no dialog: %.1f ms)\n",
                mediane(nous), mediane(texte), mediane(pair), mediane(nous) / mediane(pair), n1.narrow().c_str(),
                n2.narrow().c_str(), script.size(), mediane(horsPage));
    d.destroy();
}

}  // namespace

int main(int, char** argv)
{
    int status = 0;
    // When this returns true, nothing is measured in this process and status becomes its exit
    // code.
    if (bench::rerunUnderTemporaryRoot(argv, status)) return status;
    conversions();
    dessin();
    return 0;
}
