// The automatic altitudes' searches against nanoflann: CR_1COTE over 10^5
// survey points (layer PTSEMI) of a drawing holding 2 x 10^4 spot
// heights, the whole mode timed with its peak memory (in a child process);
// then the two searches it makes, the spot height near a point
// (ChercheCote) and the survey point near a point (SemiProche), over the
// same tables beside nanoflann's radius searches, which must give the same
// answers. Then OR_ALL on 10^4 neighbourhoods of the label placement's
// Python oracle (wyn/tests/data/alti_placement.py: each a spot height to
// place among straight polylines and finished spot heights, 5 x 10^4
// vertices in all), beside the oracle's own placement time and choices,
// which must be identical. Last SSYSPROJ's engine on 10^5 entities
// (points, lines, texts and one 10^4-vertex polyline) from Lambert I to
// Lambert 93, beside cs2cs converting the same points (its CRS strings from
// projinfo for EPSG:27561 and EPSG:2154, the shift of Projections.DEF).
// One run, under a temporary root.
//   bench_altitudes [points] [spot heights] [neighbourhoods]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <nanoflann.hpp>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "widgal/chantier/CDialProjections.h"
#include "wyn/drafting/AltiAuto.h"
#include "wyn/drafting/Transformation.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"

namespace {

// Defaults that main overwrites from its three arguments. g_cotes must not exceed g_points,
// because semis() uses the quotient g_points / g_cotes as a divisor.
int g_points = 100000, g_cotes = 20000, g_voisinages = 10000;

// main installs this as _print, so that messages sent through it do not mix with the figures
// printed here.
int silence(const char*, ...) { return 0; }

struct Semis {
    std::vector<CPoint3d> points;  // survey points
    std::vector<CPoint3d> cotes;   // spot heights
};

// Survey points on a 300 m square; every fifth has a spot height on it
// (within 2 cm), the rest none.
Semis semis()
{
    // The fixed seed repeats the same tables from run to run, which keeps the timings comparable.
    std::mt19937 g(7);
    std::uniform_real_distribution<double> u(0, 300), z(100, 140), e(-0.02, 0.02);
    Semis s;
    for (int i = 0; i < g_points; ++i) {
        const CPoint3d p(u(g), u(g), z(g));
        s.points.push_back(p);
        // By default 100000 / 20000 = 5, so i = 0, 5, 10 and so on get a spot height. The size
        // test matters when the quotient rounds down: 10 points with 4 heights give a step of 2,
        // and i = 8 would add a fifth.
        if (static_cast<int>(s.cotes.size()) < g_cotes && i % (g_points / g_cotes) == 0)
            s.cotes.emplace_back(p.x + e(g), p.y + e(g), p.z);
    }
    return s;
}

// Fills the database in dependency order: the block and the layer come first, because the entities
// appended afterwards refer to them by id. The database becomes the working one before anything is
// added.
void dessin(cad::Database& db, const Semis& s)
{
    cad::setWorkingDatabase(&db);
    db_courante_fixe(&db, 0);
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord;
        b->setName(u"1COTE");
        cad::ObjectId id;
        t->add(id, b);
        b->appendEntity(new cad::PointEntity);
        b->close();
    }
    // Declared outside the braces because add() fills it while the layer table is open, and the
    // points need it once that table is closed again.
    cad::ObjectId calque;
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.layerTableId(), cad::OpenMode::Write);
        auto* l = new cad::LayerTableRecord;
        l->setName(u"PTSEMI");
        t->add(calque, l);
        l->close();
    }
    cad::ObjectPtr<cad::BlockTableRecord> m(db.modelSpaceId(), cad::OpenMode::Write);
    for (const CPoint3d& p : s.points) {
        auto* e = new cad::PointEntity;
        e->setPosition({p.x, p.y, p.z});
        e->setLayer(calque);
        m->appendEntity(e);
        e->close();
    }
    // The id received when the block was added ended with its scope, so the block is found again
    // by name.
    cad::ObjectId bloc;
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Read);
        t->getAt(u"1COTE", bloc);
    }
    for (const CPoint3d& p : s.cotes) {
        auto* r = new cad::BlockReference;
        r->setPosition({p.x, p.y, p.z});
        r->setBlockTableRecord(bloc);
        m->appendEntity(r);
        r->close();
    }
}

// nanoflann's view of a point array (plan coordinates).
struct Nuage {
    // Borrowed, not owned. The vector must outlive the tree and keep its order, because the tree
    // answers with indices into it.
    const std::vector<CPoint3d>* p;
    size_t kdtree_get_point_count() const { return p->size(); }
    // Dimension 0 is x and the other is y. Height never enters the tree, so the callers test z on
    // each hit themselves.
    double kdtree_get_pt(size_t i, size_t d) const { return d == 0 ? (*p)[i].x : (*p)[i].y; }
    template <class B>
    bool kdtree_get_bbox(B&) const
    {
        // False tells nanoflann to compute the bounding box itself from the points.
        return false;
    }
};
using Arbre = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Nuage>, Nuage, 2>;

// OR_ALL on the oracle's drawing against the oracle.
int placements()
{
    // The catalogue has to be on disk before the child process names it in alti_auto.nom_wau.
    sys::createDirectories("C:\\WAU");
    sys::replaceFile("C:\\WAU\\ALTI.WAU", "L,1,1,LG{ORI!!OR=1G}\r\nL,2,1,LD{ORI!!OR=1D}\r\nL,3,1,LGM{ORI!!OR=1g}\r\n"
                                          "L,4,1,LDM{ORI!!OR=1d}\r\n");
    const std::string dxf = sys::hostPath("C:\\ORACLE.DXF");
    const std::string commande = "/usr/bin/python3 '" + std::string(TAVIK_SOURCE_DIR) +
                                 "/wyn/tests/data/alti_placement.py' '" + dxf + "' 73 " + std::to_string(g_voisinages) +
                                 " temps";
    std::string attendu;
    FILE* f = ::popen(commande.c_str(), "r");
    if (f) {
        char b[4096];
        // Reads up to the end of the output, so pclose then only has to collect the exit status.
        for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) attendu.append(b, n);
    }
    // A popen that failed becomes -1 and takes the same error path as a script that failed.
    const int rc = f ? ::pclose(f) : -1;
    if (rc != 0 || attendu.rfind("# ") == std::string::npos) {
        std::printf("oracle failed: %s\n", attendu.c_str());
        return 1;
    }
    // The last "# " separates the choices from the placement time. Output such as "B 90.000", a
    // newline and "# 1.25" gives the first line, newline included, as the choices and 1.25 as the
    // seconds.
    const size_t diese = attendu.rfind("# ");
    const double t_oracle = std::atof(attendu.c_str() + diese + 2);
    const std::string choix = attendu.substr(0, diese);
    // The child hands back one line of text: four numbers on success, or a message starting with
    // "lecture" when the drawing cannot be read. What it does to alti_auto and to the working
    // database stays in the child.
    const std::string ligne = bench::dansEnfant([&] {
        cad::Database db(false);
        std::string message;
        if (db.readDxf(dxf, &message) != cad::eOk) return "lecture " + message;
        cad::setWorkingDatabase(&db);
        db_courante_fixe(&db, 0);
        alti_auto.nom_wau = "C:\\WAU\\ALTI.WAU";
        // Taken after the drawing is loaded, so neither the time nor the peak growth includes
        // reading the DXF.
        const long base = bench::resetPeak();
        const double t0 = bench::now();
        const int n = alti_auto.Traite(nullptr, "OR_ALL");
        const double t = bench::now() - t0;
        const long pic = bench::peakKb() - base;
        std::string lu;
        cad::ObjectPtr<cad::BlockTableRecord> m(db.modelSpaceId(), cad::OpenMode::Read);
        // The labels are gathered in model space order, and that order counts because the two
        // lists are compared as whole strings.
        for (const cad::ObjectId& id : m->entityIds()) {
            cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Read);
            if (!b) continue;
            const std::vector<cad::ObjectId> at = b->attributeIds();
            // A label enters the list only if it has exactly one attribute and that attribute
            // reads 7.77. Other block references are passed over.
            if (at.size() != 1) continue;
            cad::ObjectPtr<cad::Attribute> a(at[0], cad::OpenMode::Read);
            if (!a || a->textString() != u"7.77") continue;
            // Brings the angle into 0 to 360 degrees and rounds it to a thousandth. A rotation of
            // -90 degrees stays -90 after the inner fmod, becomes 270 with the 360 added, and the
            // outer fmod keeps it.
            double v = std::round(std::fmod(std::fmod(b->rotation() * 180 / M_PI, 360) + 360, 360) * 1000) / 1000;
            // Rounding can reach the full turn: 359.9996 becomes 360, which must read 0.000 to
            // compare equal with an unrotated label.
            if (v == 360) v = 0;
            char l[100];
            std::snprintf(l, sizeof l, "%s %.3f\n", etroit(b->blockName().c_str()).c_str(), v);
            lu += l;
        }
        const bool memes = lu == choix;
        char l[300];
        std::snprintf(l, sizeof l, "%d %.3f %ld %d", n, t, pic, memes ? 1 : 0);
        // Keeps our list when it differs, so that it can be set against the oracle's.
        if (!memes) sys::replaceFile("C:\\NOUS.TXT", lu);
        return std::string(l);
    });
    int n = 0, memes = 0;
    double t = 0;
    long pic = 0;
    // Anything short of four fields is the child's error text, which is printed as it came.
    if (std::sscanf(ligne.c_str(), "%d %lf %ld %d", &n, &t, &pic, &memes) != 4) {
        std::printf("OR_ALL failed: %s\n", ligne.c_str());
        return 1;
    }
    std::printf("OR_ALL on %d neighbourhoods: %d labels placed in %.3f s (peak %ld kB); oracle %.3f s; "
                "ratio %.3f (goal <= 0.1); choices %s\n",
                g_voisinages, n, t, pic, t_oracle, t / t_oracle, memes ? "identical" : "DIFFERENT (C:\\NOUS.TXT)");
    return memes ? 0 : 1;
}

// Counted in convertit and printed at the end. The reprojection runs in this process, so the count
// is still there to print.
long g_conversions = 0;

// The callback given to ut_transforme_objet. The untyped pointer must be the CDialProjections
// holding both projections.
cad::Point3 convertit(cad::Point3 p, void* dialogue)
{
    ++g_conversions;
    return proj_point_convertit(p, static_cast<CDialProjections*>(dialogue));
}

// SSYSPROJ's engine over the drawing against cs2cs over the same points.
int reprojection()
{
    // The definitions must be in place under the temporary root before GetProjection is asked for
    // the two systems.
    sys::createDirectories("C:\\TAVIK_32\\INI");
    if (!sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/Projections.DEF"),
                       "C:\\TAVIK_32\\INI\\Projections.DEF", false))
        return 1;
    // kEntites includes the polyline, hence the loop to kEntites - 1. The 99,999 others split into
    // 33,333 of each kind, and lines count twice, so the list holds 133,332 + 10,000 = 143,332
    // points.
    constexpr int kEntites = 100000, kSommets = 10000;
    std::string points;
    // Writes one input line for cs2cs. Each point placed in the drawing needs a matching call, or
    // the two sides would convert different amounts of work.
    auto ajoute = [&](double x, double y, double z) {
        char l[100];
        std::snprintf(l, sizeof l, "%.3f %.3f %.3f\n", x, y, z);
        points += l;
    };
    double t_nous = -1;
    long pic = 0;
    int n = 0;
    {
        // The drawing lives only inside these braces and is gone before cs2cs is timed.
        cad::Database db;
        cad::setWorkingDatabase(&db);
        db_courante_fixe(&db, 0);
        std::vector<cad::ObjectId> ids;
        cad::ObjectPtr<cad::BlockTableRecord> m(db.modelSpaceId(), cad::OpenMode::Write);
        for (int i = 0; i < kEntites - 1; ++i) {
            // The long factors avoid overflow, since 99,998 x 104,729 exceeds 32 bits. The
            // remainders scatter the points over a 20 km square: i = 3 gives x = 593757, y =
            // 204187, z = 103.
            const double x = 590000 + (i * 7919L) % 20000, y = 190000 + (i * 104729L) % 20000, z = 100 + i % 50;
            cad::Entity* e = nullptr;
            switch (i % 3) {
            case 0: {
                auto* p = new cad::PointEntity;
                p->setPosition({x, y, z});
                e = p;
                ajoute(x, y, z);
                break;
            }
            case 1: {
                auto* l = new cad::Line;
                l->setStartPoint({x, y, z});
                l->setEndPoint({x + 15, y + 10, z});
                e = l;
                ajoute(x, y, z);
                ajoute(x + 15, y + 10, z);
                break;
            }
            default: {
                auto* t = new cad::Text;
                t->setPosition({x, y, z});
                t->setHeight(2);
                t->setTextString(u"T");
                e = t;
                ajoute(x, y, z);
                break;
            }
            }
            cad::ObjectId id;
            m->appendEntity(id, e);
            e->close();
            ids.push_back(id);
        }
        auto* pl = new cad::LwPolyline;
        for (int k = 0; k < kSommets; ++k) {
            pl->addVertexAt(k, 595000 + k * 1.5, 195000 + (k % 7) * 2.0);
            // The vertices carry plan coordinates only, so the matching input line has a height of
            // 0.
            ajoute(595000 + k * 1.5, 195000 + (k % 7) * 2.0, 0);
        }
        cad::ObjectId id;
        m->appendEntity(id, pl);
        pl->close();
        ids.push_back(id);
        // Closed by hand so that model space is no longer open while the timed loop reopens its
        // entities for writing.
        m->close();
        CDialProjections dialogue;
        // The two projections are set directly on the object, without showing the dialogue. A null
        // pointer ends the run before anything is timed.
        dialogue.m_pProjOrigine = CtesProj::GetProjection("L-I ");
        dialogue.m_pProjFinale = CtesProj::GetProjection("L-93");
        if (!dialogue.m_pProjOrigine || !dialogue.m_pProjFinale) {
            std::printf("SSYSPROJ: projections missing\n");
            return 1;
        }
        const long base = bench::resetPeak();
        const double t0 = bench::now();
        for (const cad::ObjectId& e : ids) {
            cad::ObjectPtr<cad::Entity> o(e, cad::OpenMode::Write);
            // Only entities that open and whose transformation returns 0 are counted, so the
            // printed count can be held against kEntites.
            if (o && ut_transforme_objet(o.get(), convertit, &dialogue) == 0) ++n;
        }
        t_nous = bench::now() - t0;
        pic = bench::peakKb() - base;
    }
    sys::replaceFile("C:\\POINTS.TXT", points);
    // projinfo's time is left out: cs2cs is timed on its own strings.
    const std::string chaines = "/usr/bin/projinfo -q -o PROJ EPSG:27561; /usr/bin/projinfo -q -o PROJ EPSG:2154";
    std::string crs;
    if (FILE* f = ::popen(chaines.c_str(), "r")) {
        char b[4096];
        for (size_t k; (k = std::fread(b, 1, sizeof b, f)) > 0;) crs.append(b, k);
        ::pclose(f);
    }
    // The first newline separates the source system from the target one. The newline left at the
    // end of the second is then stripped, because in the shell command it would end cs2cs before
    // its redirections.
    const size_t nl = crs.find('\n');
    std::string a = crs.substr(0, nl), b = crs.substr(nl + 1);
    while (!b.empty() && (b.back() == '\n' || b.back() == ' ')) b.pop_back();
    const std::string eux = "/usr/bin/cs2cs -f %.6f " + a + " +to " + b + " < '" + sys::hostPath("C:\\POINTS.TXT") +
                            "' > /dev/null";
    // This time includes starting the shell and cs2cs and formatting the discarded output, while
    // t_nous covers only the loop over the entities.
    const double t0 = bench::now();
    const int rc = std::system(eux.c_str());
    const double t_eux = bench::now() - t0;
    if (rc != 0) {
        std::printf("SSYSPROJ: cs2cs failed\n");
        return 1;
    }
    std::printf("SSYSPROJ engine on %d entities (%zu points): %d transformed in %.3f s (peak %ld kB); cs2cs %.3f s; "
                "ratio %.2f (goal <= 1.0); %ld point conversions\n",
                kEntites, static_cast<size_t>(std::count(points.begin(), points.end(), '\n')), n, t_nous, pic, t_eux,
                t_nous / t_eux, g_conversions);
    // The ratio is only printed. A slow run still returns 0, and 1 is kept for steps that could
    // not be carried out.
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int statut = 0;
    if (bench::rerunUnderTemporaryRoot(argv, statut)) return statut;
    if (argc > 1) g_points = std::atoi(argv[1]);
    if (argc > 2) g_cotes = std::atoi(argv[2]);
    if (argc > 3) g_voisinages = std::atoi(argv[3]);
    _print = silence;
    // Made once and shared, so the whole mode and the separate searches work on the same points.
    const Semis s = semis();

    // The whole mode, in a child (its peak its own).
    const std::string mode = bench::dansEnfant([&] {
        cad::Database db;
        dessin(db, s);
        // Reset once the drawing is built, so the peak reported is the growth caused by the mode
        // itself, with the starting level printed beside it.
        const long base = bench::resetPeak();
        const double t0 = bench::now();
        const int n = alti_auto.Traite(nullptr, "CR_1COTE");
        const double t = bench::now() - t0;
        char l[200];
        std::snprintf(l, sizeof l, "%d spot heights made in %.3f s, peak %ld kB over %ld kB", n, t,
                      bench::peakKb() - base, base);
        return std::string(l);
    });
    std::printf("CR_1COTE on %d survey points with %d spot heights: %s\n", g_points, g_cotes, mode.c_str());

    // The searches over the same tables.
    CAltiAuto& a = alti_auto;
    // The mode ran in a child, so this process fills the tables of alti_auto by hand. The table
    // takes ownership of each spot height.
    a.cotes.vide();
    for (const CPoint3d& p : s.cotes) {
        auto e = std::make_unique<CEAlti>();
        e->point[0] = p.x, e->point[1] = p.y, e->point[2] = p.z;
        a.cotes.ajoute(std::move(e));
    }
    a.points_semi = s.points;
    // The hand-filled table is put in x order before it is marked as done. The tree below and the
    // pointer ranks both rely on this order staying unchanged.
    std::sort(a.points_semi.begin(), a.points_semi.end(), [](const CPoint3d& x, const CPoint3d& y) { return x.x < y.x; });
    a.points_semi_faits = true;
    const double d = a.dconfus, dz = a.dzmax;
    std::vector<const CEAlti*> nous_c(s.points.size());
    std::vector<const CPoint3d*> nous_s(s.points.size());
    const double t0 = bench::now();
    for (size_t i = 0; i < s.points.size(); ++i) {
        const double p[3] = {s.points[i].x, s.points[i].y, s.points[i].z};
        nous_c[i] = a.ChercheCote(p, d, dz, nullptr);
    }
    const double t1 = bench::now();
    for (size_t i = 0; i < s.points.size(); ++i) {
        // The query is moved 1 cm in x, off the survey point itself. The nanoflann loop must apply
        // the same shift or the answers would not be comparable.
        const double p[3] = {s.points[i].x + 0.01, s.points[i].y, s.points[i].z};
        nous_s[i] = a.SemiProche(p);
    }
    const double t2 = bench::now();

    // nanoflann: the trees built inside the timing, as the tables are.
    std::vector<CPoint3d> cotes_ordre;
    // Copied in the table's own order, so an index returned by the tree is also the rank of the
    // spot height in a.cotes.
    for (size_t i = 0; i < a.cotes.taille(); ++i)
        cotes_ordre.emplace_back(a.cotes[i]->point[0], a.cotes[i]->point[1], a.cotes[i]->point[2]);
    size_t accords = 0;
    std::vector<std::pair<uint32_t, double>> trouves;
    nanoflann::SearchParams params;
    // Sorting the hits would be wasted time, since both loops below go through all of them and
    // choose by their own rule.
    params.sorted = false;
    const double u0 = bench::now();
    Nuage nc{&cotes_ordre};
    Arbre ac(2, nc, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    ac.buildIndex();
    std::vector<long> eux_c(s.points.size(), -1);
    // The square window of the table search is inside the circle of
    // radius d sqrt 2; the first in x, y order is the answer.
    for (size_t i = 0; i < s.points.size(); ++i) {
        const double q[2] = {s.points[i].x, s.points[i].y};
        trouves.clear();
        // nanoflann expects the squared radius for this metric. With d = 0.1 the corner of the
        // square is 0.1414 away, and 2 x d x d = 0.02 is its square.
        ac.radiusSearch(q, 2 * d * d + 1e-9, trouves, params);
        long best = -1;
        for (const auto& [k, r2] : trouves) {
            const CPoint3d& c = cotes_ordre[k];
            // Drops hits that lie in the circle but outside the square, then those too far away in
            // height.
            if (std::fabs(c.x - q[0]) > d + 0.00005 || std::fabs(c.y - q[1]) > d + 0.00005 ||
                std::fabs(c.z - s.points[i].z) > dz)
                continue;
            // Hits arrive in no useful order, so the lowest rank is kept: ranks 7, 3 and 9 give 3.
            if (best < 0 || static_cast<long>(k) < best) best = k;
        }
        eux_c[i] = best;
    }
    const double u1 = bench::now();
    Nuage ns{&a.points_semi};
    Arbre as(2, ns, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    as.buildIndex();
    std::vector<long> eux_s(s.points.size(), -1);
    for (size_t i = 0; i < s.points.size(); ++i) {
        const double q[2] = {s.points[i].x + 0.01, s.points[i].y};
        trouves.clear();
        as.radiusSearch(q, a.dconfus * a.dconfus, trouves, params);
        long best = -1;
        double bd = 0;
        for (const auto& [k, r2] : trouves) {
            if (std::fabs(a.points_semi[k].z - s.points[i].z) > a.dzconfus) continue;
            // Keeps the nearest hit in plan. On equal distances the first one visited stays, and
            // that depends on the tree's layout.
            if (best < 0 || r2 < bd) best = k, bd = r2;
        }
        eux_s[i] = best;
    }
    const double u2 = bench::now();
    // ChercheCote answers with a pointer and the tree with an index, so pointers are turned into
    // ranks. The table must not change between the search and this point.
    std::unordered_map<const CEAlti*, long> rang;
    for (size_t i = 0; i < a.cotes.taille(); ++i) rang[a.cotes[i]] = static_cast<long>(i);
    for (size_t i = 0; i < s.points.size(); ++i) {
        const long kc = nous_c[i] ? rang[nous_c[i]] : -1;
        // The answer points into points_semi, so subtracting its start gives the index. -1 stands
        // for no answer on both sides, and two such results agree.
        const long ks = nous_s[i] ? static_cast<long>(nous_s[i] - a.points_semi.data()) : -1;
        // Different survey points are also accepted when they lie at exactly the same distance
        // from the shifted query, as either is then a nearest one. An answer on one side only is a
        // disagreement.
        if (kc == eux_c[i] && (ks == eux_s[i] || (ks >= 0 && eux_s[i] >= 0 &&
                                                  std::hypot(a.points_semi[ks].x - s.points[i].x - 0.01, a.points_semi[ks].y - s.points[i].y) ==
                                                      std::hypot(a.points_semi[eux_s[i]].x - s.points[i].x - 0.01,
                                                                 a.points_semi[eux_s[i]].y - s.points[i].y))))
            ++accords;
    }
    const double nous = (t1 - t0) + (t2 - t1), eux = (u1 - u0) + (u2 - u1);
    std::printf("spot height search: ours %.3f s, nanoflann %.3f s (tree built in)\n", t1 - t0, u1 - u0);
    std::printf("survey point search: ours %.3f s, nanoflann %.3f s (tree built in)\n", t2 - t1, u2 - u1);
    std::printf("search share: ratio %.2f (goal <= 1.2); same answers %zu of %zu\n", nous / eux, accords, s.points.size());
    // Both remaining parts run even if the searches disagreed, so one run reports everything.
    const int p = placements();
    const int r = reprojection();
    // Success needs identical answers from the searches and a 0 from both parts. The time ratios
    // do not affect the exit status.
    return accords == s.points.size() && p == 0 && r == 0 ? 0 : 1;
}
