// The segment jig of the polyline edit session in input mode, continuing a
// polyline of 100,000 vertices (a wave of lines and soft arc points):
//   - one cursor move: the jig's drag (the sampler reading the point, the
//     update re-smoothing the new segment with its neighbours) and the
//     drawing of the jig's entity, per move;
//   - the reference: drawing the same jig entity alone (no sampler, no
//     smoothing), per drawing, in the same run; the ratio of the two
//     (rounds of each alternate, medians of the rounds);
//   - the integrity check of the vertex chain, per pass;
//   - the peak resident memory.
// Goal: under 1 ms a move and at most 3 times the plain drawing.
//   bench_segment_jig [moves]   runs under a temporary $TAVIK_ROOT
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/polyline/SegmentJig.h"
#include "wyn/polyline/spoly_edit.h"
#include "wyn/polyline/tavik_poly.h"

namespace {

constexpr int kSommets = 100000;

// A drawing context that counts what it is given.
struct Compteur : cad::DrawContext {
    explicit Compteur(cad::Database* db) : cad::DrawContext(db, cad::RegenType::StandardDisplay) {}
    void emitPath(const std::vector<cad::Point3>& pts, const std::vector<double>&, const cad::Vector3&, bool,
                  bool) override
    {
        points += static_cast<long>(pts.size());
    }
    long points = 0;
};

cad::ObjectId polyligne(cad::Database* db)
{
    auto* p = new tavik_poly();
    for (int i = 0; i < kSommets; ++i) {
        CPolyVertex v;
        // Every fifth vertex a soft arc point.
        v.set({i * 1.0, 10 * std::sin(i * 0.01), 0}, 0, 0, i % 5 == 2 ? 1 : 0, 0, 0, 0, 0);
        p->ajouteVertex(&v);
    }
    p->lisse(nullptr, nullptr, -1000.0, -1000.0);
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
    cad::ObjectId id;
    ms->appendEntity(id, p);
    p->close();
    return id;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const int coups = argc > 1 ? std::atoi(argv[1]) : 20000;
    cad::setOutputSink([](std::u16string_view) {});
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    const cad::ObjectId id = polyligne(db);

    spoly_edit s(id, nullptr);
    if (!s.ouvreEcriture()) return 1;
    s.psegment = new SegmentJig(s.poly);
    s.pvcourant = s.poly->tail();
    s.sens = 1;
    s.arcEnCours = true;  // continuing in arcs: a soft middle point to smooth
    s.prepareAttente();
    s.prepareJig();
    SegmentJig* j = s.psegment;
    j->setInvite(u"\nSaisie Point Suivant: ", u"*");
    s.ferme();

    // The moves: each to a new point, typed as the script would; rounds of
    // moves and of plain drawings alternate (the load of a shared machine
    // weighs on both alike), after a warm-up that loads the carto tables.
    const auto texte = [](int debut, int nombre) {
        std::u16string points;
        for (int i = debut; i < debut + nombre; ++i) {
            char t[64];
            std::snprintf(t, sizeof t, "%d.5,%d.25\n", kSommets + 5 + i % 97, 3 + i % 13);
            for (const char* c = t; *c; ++c) points += static_cast<char16_t>(*c);
        }
        return points;
    };
    Compteur dessin(db);
    const auto bouge = [&](int debut, int nombre) {
        cad::pushText(texte(debut, nombre), u"bench");
        const double t0 = bench::now();
        for (int i = 0; i < nombre; ++i) {
            j->drag();
            j->entite->worldDraw(&dessin);
        }
        return (bench::now() - t0) / nombre;
    };
    const auto dessine = [&](int nombre) {
        const double t0 = bench::now();
        for (int i = 0; i < nombre; ++i) j->entite->worldDraw(&dessin);
        return (bench::now() - t0) / nombre;
    };
    bouge(0, 1000);
    dessine(1000);
    const long misesAvant = j->mises;
    constexpr int kTours = 21;
    const int parTour = std::max(1, coups / kTours);
    std::vector<double> tCoup, tDessin, rapports;
    for (int r = 0; r < kTours; ++r) {
        tCoup.push_back(bouge(r * parTour, parTour));
        tDessin.push_back(dessine(parTour));
        rapports.push_back(tCoup.back() / tDessin.back());
    }
    const auto mediane = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double parCoup = mediane(tCoup), parDessin = mediane(tDessin), rapport = mediane(rapports);
    // The integrity check of the 100,000 vertices.
    s.ouvreLecture();
    const bench::Temps integ = bench::mediane([&] { s.integrite(); }, 21);
    s.ferme();

    std::printf("\nsegment jig, input mode on a polyline of %d vertices, %d rounds of %d moves (jig entity of %d "
                "vertices), medians of the rounds\n",
                kSommets, kTours, parTour, j->entite->nbVertex());
    std::printf("  move (sampler + update with smoothing + drawing): %.3f us\n", parCoup * 1e6);
    std::printf("  drawing of the jig entity alone:                  %.3f us\n", parDessin * 1e6);
    std::printf("  ratio move / drawing (median of the rounds'):     %.2f\n", rapport);
    std::printf("  integrity check of the chain, per pass:           %.3f ms\n", integ.reel * 1e3);
    std::printf("  updates %ld of %d moves timed, points drawn %ld\n", j->mises - misesAvant, kTours * parTour,
                dessin.points);
    std::printf("  peak resident memory: %ld kB\n", bench::peakKb());
    std::printf("  load average: %.2f\n", bench::charge());
    return 0;
}
