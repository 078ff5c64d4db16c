// The client-firm module's label-to-contour assignment (what the cadastral
// references and the DANUM keys do for each centroid and each division)
// on a commune of 2 x 10^4 closed contours (a jittered grid of
// quadrilaterals, 20 m apart) and 2 x 10^4 cadastral labels, one inside
// each, against shapely's STRtree over the same contours with contains on
// each label's candidates (bench/tressalon_peer.py, shapely 1.8).
// Ours, for each contour in reading order: its temporary contour layer
// (vc_contour_cree), its extents, the labels of the grid index of the
// label list (IndexEtiquettes) in that box, the inclusion test in base
// units (vc_pinclus), the layer deleted. Both assignments are written and
// compared label by label. Reported: the times, the ratio, the cost per
// centroid, the peaks of both processes.
// Run with TAVIK_ROOT=$(mktemp -d): bench_tressalon [cells per side].
//
// bench_tressalon commune DXF OUT: the whole run on a drawing written by
// bench/tressalon_commune_peer.py (which runs it and does shapely's side):
// the drawing opened, a project with the module's applications, the
// integration of the whole drawing (Integre), then the cadastral
// references (MajReferences, answered Yes: every reference written again)
// and the DANUM keys (MajDanum, Yes) of every centroid, as the dialog's
// button and menu item run them. Prints "RUN <centroids> <integration s>
// <references s> <danum s> <peak kB>"; OUT gets "x y PARC DANUM" a
// centroid, as the drawing holds them afterwards.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Lance.h"
#include "bench/Mesure.h"
#include "platform/cad/Application.h"
#include "platform/sys/msgbox.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/cadastre/TressalonIndex.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/SourceInteg.h"
#include "wyn/vectorbase/Unites.h"

extern char** environ;

namespace {

int muet(const char*, ...) { return 0; }

std::string lance(const std::vector<std::string>& argv, int* rc)
{
    const std::string sortie = std::string(std::getenv("TAVIK_ROOT") ? std::getenv("TAVIK_ROOT") : "/tmp") +
                               "/bench_tressalon_peer.txt";
    return bench::lance(argv, sortie, rc);
}

// A closed POLYLINE record of the points.
_UENT* polyligne(const std::vector<std::array<double, 2>>& pts)
{
    _UENT* r = e_alloc(1, nullptr);
    char t[16] = "POLYLINE";
    e_write(r, 0, t);
    const int16_t suivent = 1, ferme = 1;
    e_write(r, 66, &suivent);
    e_write(r, 70, &ferme);
    for (const auto& p : pts) {
        _UENT* v = e_ajoute(2, r);
        char tv[16] = "VERTEX";
        e_write(v, 0, tv);
        const double q[3] = {p[0], p[1], 0};
        e_write(v, 10, q);
    }
    e_complete(r);
    return r;
}

int oui(sys::Hwnd, std::string_view, std::string_view, unsigned type)
{
    const unsigned t = type & 0xF;
    return t == sys::MB_YESNOCANCEL || t == sys::MB_YESNO ? sys::IDYES : sys::IDOK;
}

std::string attribut(_UENT* insert, const char* tag)
{
    for (_UENT* a = insert ? insert->suivant : nullptr; cadastre::est_attrib(a); a = a->suivant)
        if (std::strcmp(a->e.bloc, tag) == 0) {
            const char* t = cadastre::texte_de(a);
            return t && *t ? t : "-";
        }
    return "-";
}

int commune(const std::string& dxf, const std::string& sortie)
{
    sys::setMessageBoxHandler(oui);
    if (!cad::openDocument("Z:" + dxf)) {
        std::fprintf(stderr, "cannot open %s\n", dxf.c_str());
        return 1;
    }
    mode_acad = 1;
    prj_reinit_base();
    // The project the module's tests use: parcels, rights of way and
    // divisions, the integration over every layer, the centroids' and the
    // divisions' applications.
    Projet* p = prj_cree(7, "BENCH_TRESSALON");
    if (!p) return 1;
    prj_rend_courant(p);
    vc_init("PARC", "PARCELLES", "*", nullptr, 0, p);
    vc_init("EMP", "EMPRISES", "*", nullptr, 0, p);
    vc_init("DIV", "DIVISIONS", "*", nullptr, 0, p);
    const int32_t tout = vt_masque_texte("*");
    p->integration = va_init("INTEG", tout, "*", nullptr, p);
    va_init("1TERTRES", tout, "PARC", nullptr, p);
    va_init("PAR+EMP", tout, "*", nullptr, p);
    CDialTressalon d;
    d.projet_cadastre = "BENCH_TRESSALON";
    d.mode_donnees = "A";
    d.mode_centros = "A";
    const double t0 = bench::now();
    {
        CSourceInteg s;
        if (s.Prepare('A', nullptr, nullptr) <= 0 || d.Integre(&s) <= 0) {
            std::fprintf(stderr, "integration failed\n");
            return 1;
        }
        s.Ferme();
    }
    const double t1 = bench::now();
    d.MajReferences();
    const double t2 = bench::now();
    d.MenuAutres(2);  // MajDanum, as the popup menu runs it
    const double t3 = bench::now();
    const long pic = bench::peakKb();
    FILE* f = std::fopen(sortie.c_str(), "w");
    if (!f) return 1;
    int n = 0;
    CSourceInteg s;
    if (s.Prepare('A', nullptr, nullptr) > 0) {
        _UENT* r = nullptr;
        s.Rembobine();
        while (s.FichierSuivant()) {
            int lu;
            while ((lu = s.EntiteSuivante(&r)) != 0) {
                if (lu <= 0 || !r || r->type != T_INSERT || std::strcmp(r->e.bloc, "1TERTRES") != 0) continue;
                std::fprintf(f, "%.6f %.6f %s %s\n", r->e.pts[0][0], r->e.pts[0][1], attribut(r, "PARC").c_str(),
                             attribut(r, "DANUM").c_str());
                ++n;
            }
        }
        e_libere(&r);
    }
    s.Ferme();
    std::fclose(f);
    std::printf("RUN %d %.6f %.6f %.6f %ld %zu %zu\n", n, t1 - t0, t2 - t1, t3 - t2, pic, d.etiquettes.size(),
                d.emprises.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    _print = muet;
    if (argc == 4 && std::string(argv[1]) == "commune") return commune(argv[2], argv[3]);
    const int n = argc > 1 ? std::atoi(argv[1]) : 142;  // 142 x 141 = 20,022 contours
    const int m = n - 1;
    const double pas = 20.0;
    std::mt19937 g(88);
    std::uniform_real_distribution<double> j(-3.0, 3.0), k(-1.0, 1.0);
    std::vector<std::array<double, 2>> noeuds((n + 1) * (m + 1));
    for (int y = 0; y <= m; ++y)
        for (int x = 0; x <= n; ++x) noeuds[y * (n + 1) + x] = {1000 + x * pas + j(g), 2000 + y * pas + j(g)};
    std::vector<std::vector<std::array<double, 2>>> cellules;
    std::vector<noeud_etiquette> etiquettes;
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < n; ++x) {
            const auto& a = noeuds[y * (n + 1) + x];
            const auto& b = noeuds[y * (n + 1) + x + 1];
            const auto& c = noeuds[(y + 1) * (n + 1) + x + 1];
            const auto& d = noeuds[(y + 1) * (n + 1) + x];
            cellules.push_back({a, b, c, d});
            noeud_etiquette e;
            e.point[0] = (a[0] + b[0] + c[0] + d[0]) / 4 + k(g);
            e.point[1] = (a[1] + b[1] + c[1] + d[1]) / 4 + k(g);
            std::snprintf(e.texte, sizeof e.texte, "12AB&%d", static_cast<int>(etiquettes.size() + 1));
            etiquettes.push_back(e);
        }
    const std::string racine = std::getenv("TAVIK_ROOT") ? std::getenv("TAVIK_ROOT") : "/tmp";
    {
        std::ofstream fc(racine + "/bench_tressalon_contours.txt"), fe(racine + "/bench_tressalon_labels.txt");
        fc.precision(17);
        fe.precision(17);
        for (const auto& c : cellules) {
            for (const auto& p : c) fc << p[0] << ' ' << p[1] << ' ';
            fc << '\n';
        }
        // The labels in the order a reader meets them (newest first).
        for (size_t i = 0; i < etiquettes.size(); ++i) fe << etiquettes[i].point[0] << ' ' << etiquettes[i].point[1] << '\n';
    }
    Projet* p = prj_cree(0, "BENCH_TRESSALON");
    if (!p) {
        std::fprintf(stderr, "no project\n");
        return 1;
    }
    prj_rend_courant(p);
    std::vector<_UENT*> records;
    for (const auto& c : cellules) records.push_back(polyligne(c));
    const long pic_avant = bench::peakKb();
    const double t0 = bench::now();
    IndexEtiquettes index;
    index.prepare(etiquettes);
    std::vector<int> affecte(etiquettes.size(), -1);
    std::vector<uint32_t> candidats;
    for (size_t i = 0; i < records.size(); ++i) {
        Couche* couche = vc_contour_cree(records[i], 0, p);
        if (!couche) continue;
        int32_t bas[3], haut[3];
        if (vc_etendue(couche, bas, haut, 0, 0)) {
            double a[3], b[3];
            prj_base_vers_pt(a, bas, p);
            prj_base_vers_pt(b, haut, p);
            const double mini[2] = {std::min(a[0], b[0]) - 2e-4, std::min(a[1], b[1]) - 2e-4};
            const double maxi[2] = {std::max(a[0], b[0]) + 2e-4, std::max(a[1], b[1]) + 2e-4};
            index.candidats(mini, maxi, candidats);
            for (uint32_t e : candidats) {
                int32_t q[3];
                prj_pt_vers_base(q, etiquettes[e].point, p);
                if (q[0] < bas[0] || q[0] > haut[0] || q[1] < bas[1] || q[1] > haut[1]) continue;
                if (vc_pinclus(couche, q)) affecte[e] = static_cast<int>(i);
            }
        }
        vc_libere(couche, 2);
    }
    const double t1 = bench::now();
    const long pic = bench::peakKb();
    for (_UENT*& r : records) e_libere(&r);
    int rc = -1;
    const std::string pair = lance({"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/bench/tressalon_peer.py",
                                    racine + "/bench_tressalon_contours.txt", racine + "/bench_tressalon_labels.txt",
                                    racine + "/bench_tressalon_shapely.txt"},
                                   &rc);
    double sp = -1;
    long pic_pair = -1;
    const size_t ligne = pair.find("secondes ");
    if (ligne != std::string::npos) std::sscanf(pair.c_str() + ligne, "secondes %lf pic_kb %ld", &sp, &pic_pair);
    std::ifstream f(racine + "/bench_tressalon_shapely.txt");
    int differents = 0, sans = 0;
    for (size_t i = 0; i < affecte.size(); ++i) {
        int a = -2, b = -2;
        f >> a >> b;
        if (a != static_cast<int>(i) || b != affecte[i]) ++differents;
        if (affecte[i] < 0) ++sans;
    }
    std::printf("contours %zu labels %zu load %.2f\n", cellules.size(), etiquettes.size(), bench::charge());
    std::printf("ours: %.3f s (%.2f us per centroid), peak %ld kB (before %ld kB)\n", t1 - t0,
                (t1 - t0) * 1e6 / static_cast<double>(cellules.size()), pic, pic_avant);
    std::printf("shapely STRtree + contains: %.3f s, peak %ld kB (rc %d)\n", sp, pic_pair, rc);
    std::printf("ratio ours/shapely: %.2f\n", sp > 0 ? (t1 - t0) / sp : -1.0);
    std::printf("assignments different: %d, labels without contour: %d\n", differents, sans);
    return differents == 0 && rc == 0 ? 0 : 1;
}
