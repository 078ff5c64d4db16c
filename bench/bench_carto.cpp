// The styled display of the registered polyline against the plain drawing:
// 10,000 TAVIKPOLY entities of 50 vertices (straight and arc segments) of a
// drawing, displayed into a context that counts what it receives, once
// with a dashed carto line that carries a symbol and a height label
// (render modes 2 and 4, through tavik_poly's display), once plainly as a
// polyline without carto line is drawn (one context polyline per segment,
// arcs by their chords, with the entity's traits). Both sides open each
// entity from the drawing in the timed loop. Each side runs in its own
// process: the fastest of five passes in CPU time of the drawing thread
// (the machine is shared: waiting for a core is not drawing), with that
// pass's wall time, context calls of one pass and peak memory (VmHWM),
// then the ratios of the CPU times and the load average of the machine.
//   bench_carto [polylines]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"

namespace {

using bench::now;
using bench::peakKb;

constexpr int kSommets = 50;
constexpr int kPasses = 5;

// Counts what the renderer or the plain drawing hands to the host.
class Compteur : public cad::DrawContext {
public:
    explicit Compteur(cad::Database* db) : cad::DrawContext(db, cad::RegenType::StandardDisplay) {}
    long appels = 0;
    long points = 0;
    void emitPath(const std::vector<cad::Point3>& pts, const std::vector<double>&, const cad::Vector3&, bool,
                  bool) override
    {
        ++appels;
        points += static_cast<long>(pts.size());
    }
    void emitCircle(const cad::Point3&, double, const cad::Vector3&, bool) override { ++appels; }
    void emitText(const cad::Point3&, const cad::Vector3&, const cad::Vector3&, double, double, double,
                  std::u16string_view, const std::u16string&) override
    {
        ++appels;
    }
    void drawChild(const cad::Entity*) override { ++appels; }
};

// Polylines of 50 vertices along a wandering path, one segment in five an
// arc; seeded so both sides draw the same figures.
std::vector<tavik_poly*> polylignes(int n)
{
    std::vector<tavik_poly*> r;
    unsigned graine = 12345;
    auto alea = [&graine] {
        graine = graine * 1103515245u + 12345u;
        return static_cast<double>((graine >> 8) & 0xFFFF) / 65536.0;
    };
    for (int i = 0; i < n; ++i) {
        auto* p = new tavik_poly;
        double x = 1000 * alea(), y = 1000 * alea(), a = 6.283 * alea();
        for (int k = 0; k < kSommets; ++k) {
            CPolyVertex v;
            const double bulge = k % 5 == 4 ? 0.3 : 0.0;
            v.set({x, y, 100 + k * 0.1}, bulge, 0, 0, 0, 0, 0, 0);
            p->ajouteVertex(&v);
            a += (alea() - 0.5) * 1.2;
            const double l = 5 + 10 * alea();
            x += l * std::cos(a);
            y += l * std::sin(a);
        }
        r.push_back(p);
    }
    return r;
}

// What a polyline without carto line draws: one context polyline per
// segment with its traits, arcs by their chords.
void plain(Compteur& ctx, const CPolyArc3D& p)
{
    std::vector<cad::Point3> pts;
    int i = 0;
    for (const CPolyVertex* v = p.head(); v; v = v->next()) {
        const CPolyVertex* n = p.suivant(v);
        if (!n) break;
        ctx.subEntityTraits().setSelectionMarker(++i);
        pts.clear();
        if (v->m_Bulge == 0) {
            pts.push_back(pt_hote(v->m_Pt));
            pts.push_back(pt_hote(n->m_Pt));
        } else {
            CArc3d arc;
            arc.set(v, n->m_Pt);
            arc_vers_points(arc, pts, 0);
        }
        ctx.subEntityTraits().setLayer(p.layerId());
        ctx.subEntityTraits().setColor(p.colorIndex());
        ctx.subEntityTraits().setLineType(p.linetypeId());
        ctx.subEntityTraits().setLineTypeScale(p.linetypeScale());
        ctx.geometry().polyline(static_cast<int>(pts.size()), pts.data());
    }
}

// CPU seconds of the calling thread.
double cpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Resultat {
    double secondes = 0, mur = 0;
    long pic = 0, appels = 0, points = 0, dessins = 0;
};

Resultat cote(int mode, int n)
{
    cad::Database db;
    cad::setWorkingDatabase(&db);
    auto* p = new dialcarto("dialcarto");
    p->representation = mode;
    p->Normalise();
    dialcarto_ecran = p;
    {
        cartolgn d(p);
        Wauload(&d);
        // Dash 5, gap 2, a symbol at each dash, a height label every 100.
        d.ajoute_tligne("CLOTURE", "CARTO", "3,1!101,3,0.2!12,SYM,0,0,0,1!1,5!0,2!240!8,1.5,0.2,1", 1);
    }
    // The entities of the drawing, with the carto line's linetype.
    tavik_poly::rxInit();
    cad::ObjectId lt;
    {
        cad::ObjectPtr<cad::SymbolTable> table(db.linetypeTableId(), cad::OpenMode::Write);
        auto* l = new cad::LinetypeTableRecord();
        l->setName(u"CLOTURE");
        table->add(l);
        lt = l->objectId();
        l->close();
    }
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        for (tavik_poly* poly : polylignes(n)) {
            cad::ObjectId id;
            ms->appendEntity(id, poly);
            poly->setLinetype(lt);
            poly->close();
            ids.push_back(id);
        }
    }
    // The fastest of a few passes: one pass of a tenth of a second is
    // easily slowed by a neighbour.
    Resultat r;
    for (int passe = 0; passe < kPasses; ++passe) {
        Compteur ctx(&db);
        long dessins = 0;
        const double m0 = now(), t0 = cpu();
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<tavik_poly> poly(id, cad::OpenMode::Read);
            if (mode < 0) plain(ctx, *poly.get());
            else poly->worldDraw(&ctx);
            ++dessins;
        }
        const double t = cpu() - t0, m = now() - m0;
        if (passe == 0 || t < r.secondes) {
            r.secondes = t;
            r.mur = m;
        }
        r.appels = ctx.appels;
        r.points = ctx.points;
        r.dessins = dessins;
    }
    r.pic = peakKb();
    return r;
}

// One side in a child process, its figures through a pipe.
bool mesure(int mode, int n, Resultat& r)
{
    const std::string ligne = bench::dansEnfant([&] {
        const Resultat x = cote(mode, n);
        char t[200];
        std::snprintf(t, sizeof t, "%.6f %.6f %ld %ld %ld %ld\n", x.secondes, x.mur, x.pic, x.appels, x.points,
                      x.dessins);
        return std::string(t);
    });
    return std::sscanf(ligne.c_str(), "%lf %lf %ld %ld %ld %ld", &r.secondes, &r.mur, &r.pic, &r.appels, &r.points,
                       &r.dessins) == 6;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    Resultat plainR, m2, m4;
    if (!mesure(-1, n, plainR) || !mesure(2, n, m2) || !mesure(4, n, m4)) return 1;
    double charge[3] = {};
    if (::getloadavg(charge, 3) < 1) charge[0] = -1;
    std::printf("\n%d polylines of %d vertices, fastest of %d passes, load average %.2f\n", n, kSommets, kPasses,
                charge[0]);
    const auto ligne = [](const char* nom, const Resultat& r) {
        std::printf("%-24s %8.4f s CPU (%.4f s wall)  %9ld calls  %10ld points  peak %7ld kB  (%ld drawn)\n", nom,
                    r.secondes, r.mur, r.appels, r.points, r.pic, r.dessins);
    };
    ligne("plain drawing", plainR);
    ligne("carto line, mode 2", m2);
    ligne("carto line, mode 4", m4);
    std::printf("ratio mode 2 / plain    %8.2f  (goal <= 10)\n", m2.secondes / plainR.secondes);
    std::printf("ratio mode 4 / plain    %8.2f  (goal <= 3)\n", m4.secondes / plainR.secondes);
    return 0;
}
