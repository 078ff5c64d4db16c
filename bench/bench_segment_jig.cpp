// The segment jig of the polyline edit session in input mode, continuing a
// polyline of 100,000 vertices (a wave of lines and soft arc points):
//   - one cursor move: the jig's drag (the sampler reading the point, the
//     update re-smoothing the new segment with its neighbours) and the
//     drawing of the jig's entity, per move;
//   - the reference: drawing the same jig entity alone (no sampler, no
//     smoothing), per drawing, in the same run; the ratio of the two;
//   - the integrity check of the vertex chain, per pass;
//   - the peak resident memory.
// Goal: under 1 ms a move and at most 3 times the plain drawing.
//   bench_segment_jig [moves]   runs under a temporary $TAVIK_ROOT
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

    // The moves: each to a new point, typed as the script would.
    std::u16string points;
    for (int i = 0; i < coups; ++i) {
        char t[64];
        std::snprintf(t, sizeof t, "%d.5,%d.25\n", kSommets + 5 + i % 97, 3 + i % 13);
        for (const char* c = t; *c; ++c) points += static_cast<char16_t>(*c);
    }
    cad::pushText(points, u"bench");
    Compteur dessin(db);
    const double t0 = bench::now();
    for (int i = 0; i < coups; ++i) {
        j->drag();
        j->entite->worldDraw(&dessin);
    }
    const double parCoup = (bench::now() - t0) / coups;
    // The same entity drawn alone.
    const int n = coups * 5;
    const double t1 = bench::now();
    for (int i = 0; i < n; ++i) j->entite->worldDraw(&dessin);
    const double parDessin = (bench::now() - t1) / n;
    // The integrity check of the 100,000 vertices.
    s.ouvreLecture();
    const bench::Temps integ = bench::mediane([&] { s.integrite(); }, 21);
    s.ferme();

    std::printf("segment jig, input mode on a polyline of %d vertices, %d moves (jig entity of %d vertices)\n",
                kSommets, coups, j->entite->nbVertex());
    std::printf("  move (sampler + update with smoothing + drawing): %.3f us\n", parCoup * 1e6);
    std::printf("  drawing of the jig entity alone:                  %.3f us\n", parDessin * 1e6);
    std::printf("  ratio move / drawing:                             %.2f\n", parCoup / parDessin);
    std::printf("  integrity check of the chain, per pass:           %.3f ms\n", integ.reel * 1e3);
    std::printf("  updates %ld, points drawn %ld\n", j->mises, dessin.points);
    std::printf("  peak resident memory: %ld kB\n", bench::peakKb());
    std::printf("  load average: %.2f\n", bench::charge());
    return 0;
}
