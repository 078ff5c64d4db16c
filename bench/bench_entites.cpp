// Entity records made into drawing objects and read back, against the
// host's own entity lists: 10^5 mixed records (lines, arcs, texts,
// 10-vertex polylines, inserts with two attributes) made by e_make then
// read by c_entget, beside entMake of the same entities as entity lists
// then entGet of them, in the same run. Each side runs in its own child
// process (its peak memory its own) on a fresh drawing; the median of 5
// runs after one untimed run. Prints the ratios, the symbol-cache hit rate
// of our side and the peak memory of both.
//   bench_entites [count]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/tavik_poly.h"

namespace {

// Read by both records() and listes(), so the two sides build the same number of entities. main
// sets it before the first child starts.
int g_n = 100000;

// The drawing: a block "B2" with two attribute definitions.
void prepare(cad::Database& db)
{
    cad::setWorkingDatabase(&db);
    db_courante_fixe(&db, 0);
    cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
    auto* b = new cad::BlockTableRecord;
    b->setName(u"B2");
    cad::ObjectId id;
    t->add(id, b);
    for (const char16_t* tag : {u"NUM", u"ALT"}) {
        auto* d = new cad::AttributeDefinition;
        d->setTag(tag);
        d->setHeight(1);
        b->appendEntity(d);
        d->close();
    }
    b->close();
}

void ecrit(_UENT* r, int code, const char* t)
{
    // The copy gives e_write a writable pointer, which a string literal cannot.
    std::string c = t;
    e_write(r, code, c.data());
}

// The index picks both kind and place: i % 5 is the kind, i % 1000 is x and the whole part of i /
// 1000 is y. Record 2003 is thus a POLYLINE at (3, 2). listes() repeats these formulas and values,
// so a change here must be made there too.
std::vector<_UENT*> records()
{
    std::vector<_UENT*> v;
    v.reserve(g_n);
    for (int i = 0; i < g_n; ++i) {
        _UENT* r = e_alloc(1, nullptr);
        const double x = i % 1000, y = i / 1000;
        const int k = i % 5;
        static const char* const types[5] = {"LINE", "ARC", "TEXT", "POLYLINE", "INSERT"};
        ecrit(r, 0, types[k]);
        ecrit(r, 8, k == 4 ? "BORNES" : "PLAN");
        r->e.pts[0][0] = x;
        r->e.pts[0][1] = y;
        r->e.pts[0][2] = 0;
        switch (k) {
        case 0:
            r->e.pts[1][0] = x + 1;
            r->e.pts[1][1] = y + 0.5;
            r->e.pts[1][2] = 0;
            break;
        case 1:
            r->e.reels[2] = 0.4;
            r->e.angles[0] = 0.1;
            r->e.angles[1] = 2.5;
            break;
        case 2:
            r->e.reels[2] = 0.25;
            ecrit(r, 1, "Borne 1234");
            break;
        case 3:
            r->e.type_origine = 20;
            // The odd vertices sit 0.1 higher, giving a zigzag: vertex 3 of record 3 falls at
            // (3.3, 0.1).
            for (int j = 0; j < 10; ++j) {
                _UENT* s = e_ajoute(2, r);
                s->type = T_VERTEX;
                s->v.pt[0] = x + 0.1 * j;
                s->v.pt[1] = y + (j & 1) * 0.1;
                s->v.pt[2] = 0;
            }
            e_ajoute(2, r)->type = T_SEQEND;
            break;
        default:
            ecrit(r, 2, "B2");
            // These tags are the ones prepare() defines in block B2.
            for (const char* tag : {"NUM", "ALT"}) {
                _UENT* a = e_ajoute(1, r);
                a->type = T_ATTRIB;
                ecrit(a, 2, tag);
                ecrit(a, 1, "12");
                a->e.pts[0][0] = x;
                a->e.pts[0][1] = y;
                a->e.pts[0][2] = 0;
                a->e.reels[2] = 0.2;
            }
            e_ajoute(2, r)->type = T_SEQEND;
        }
        v.push_back(r);
    }
    return v;
}

// Chains the items in order and returns the head; tete starts null, so the first item becomes the
// head.
cad::ResBuf* liste(std::initializer_list<cad::ResBuf*> l)
{
    cad::ResBuf* tete = nullptr;
    for (cad::ResBuf* x : l) tete = cad::rbAppend(tete, x);
    return tete;
}

// The same entities as entity lists (an INSERT as its parts).
std::vector<std::vector<cad::ResBuf*>> listes()
{
    // Each entity is a vector of lists: one list for a line, arc, text or polyline, and four for
    // an insert, namely its header, two attributes and the closing SEQEND.
    std::vector<std::vector<cad::ResBuf*>> v;
    v.reserve(g_n);
    for (int i = 0; i < g_n; ++i) {
        const double x = i % 1000, y = i / 1000;
        std::vector<cad::ResBuf*> e;
        switch (i % 5) {
        case 0:
            e.push_back(liste({cad::newRbString(0, u"LINE"), cad::newRbString(8, u"PLAN"),
                               cad::rbPoint(10, x, y, 0), cad::rbPoint(11, x + 1, y + 0.5, 0)}));
            break;
        case 1:
            e.push_back(liste({cad::newRbString(0, u"ARC"), cad::newRbString(8, u"PLAN"), cad::rbPoint(10, x, y, 0),
                               cad::rbReal(40, 0.4), cad::rbReal(50, 0.1), cad::rbReal(51, 2.5)}));
            break;
        case 2:
            e.push_back(liste({cad::newRbString(0, u"TEXT"), cad::newRbString(8, u"PLAN"), cad::rbPoint(10, x, y, 0),
                               cad::rbReal(40, 0.25), cad::newRbString(1, u"Borne 1234")}));
            break;
        case 3: {
            // Code 90 announces ten vertices and must agree with the number of points appended
            // below.
            cad::ResBuf* l = liste({cad::newRbString(0, u"LWPOLYLINE"), cad::newRbString(100, u"AcDbEntity"),
                                    cad::newRbString(8, u"PLAN"), cad::newRbString(100, u"AcDbPolyline"),
                                    cad::rbLong(90, 10), cad::rbShort(70, 0)});
            for (int j = 0; j < 10; ++j) cad::rbAppend(l, cad::rbPoint(10, x + 0.1 * j, y + (j & 1) * 0.1, 0));
            e.push_back(l);
            break;
        }
        default:
            // Code 66 set to 1 announces that attributes follow; eux() looks for the same code
            // when reading back.
            e.push_back(liste({cad::newRbString(0, u"INSERT"), cad::newRbString(8, u"BORNES"),
                               cad::newRbString(2, u"B2"), cad::rbPoint(10, x, y, 0), cad::rbShort(66, 1)}));
            for (const char16_t* tag : {u"NUM", u"ALT"})
                e.push_back(liste({cad::newRbString(0, u"ATTRIB"), cad::newRbString(8, u"0"),
                                   cad::rbPoint(10, x, y, 0), cad::rbReal(40, 0.2), cad::newRbString(1, u"12"),
                                   cad::newRbString(2, tag), cad::rbShort(70, 0)}));
            e.push_back(liste({cad::newRbString(0, u"SEQEND")}));
        }
        v.push_back(std::move(e));
    }
    return v;
}

std::vector<cad::ObjectId> entites(cad::Database& db)
{
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Read);
    return ms->entityIds();
}

// The records and the drawing are ready before the first clock starts, and the ids are gathered
// between the two timed parts, so only e_make and c_entget with its object opening are measured.
// The result is one line of seven fields in the order lit() scans them.
std::string nous()
{
    std::vector<_UENT*> r = records();
    cad::Database db(true);
    prepare(db);
    // Reset once the drawing is prepared, so the hit rate leaves out the setup.
    tbl_cache_succes = tbl_cache_demandes = 0;
    const double t0 = bench::now();
    int faits = 0;
    for (_UENT* e : r) faits += e_make(e, &db) == cad::RTNORM;
    const double t1 = bench::now();
    const std::vector<cad::ObjectId> ids = entites(db);
    // One pointer serves all the reads and goes to e_libere once, after the clock has stopped.
    _UENT* lu = nullptr;
    int lus = 0;
    const double t2 = bench::now();
    for (const cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
        lus += c_entget(o.get(), &lu, 1) == cad::RTNORM;
    }
    const double t3 = bench::now();
    e_libere(&lu);
    char t[200];
    std::snprintf(t, sizeof t, "%.6f %.6f %ld %d %d %ld %ld", t1 - t0, t3 - t2, bench::peakKb(), faits, lus,
                  tbl_cache_succes, tbl_cache_demandes);
    // db is a local destroyed on return, so the host must stop using it as working database first.
    cad::setWorkingDatabase(nullptr);
    return t;
}

// The counterpart of nous() with the same timing limits: lists built beforehand, ids gathered
// between the clocks. Releasing the lists read back does fall inside the timed part.
std::string eux()
{
    std::vector<std::vector<cad::ResBuf*>> l = listes();
    cad::Database db(true);
    prepare(db);
    const double t0 = bench::now();
    int faits = 0;
    for (const auto& e : l) {
        // An entity counts only when all its lists are accepted, so an insert of four lists adds
        // one at most. A refusal does not stop the remaining lists from being sent.
        int ok = 1;
        for (const cad::ResBuf* x : e) ok &= cad::entMake(x) == cad::RTNORM;
        faits += ok;
    }
    const double t1 = bench::now();
    const std::vector<cad::ObjectId> ids = entites(db);
    int lus = 0;
    const double t2 = bench::now();
    for (const cad::ObjectId id : ids) {
        cad::AdsName nom;
        cad::getAdsName(nom, id);
        cad::ResBuf* g = cad::entGet(nom);
        lus += g != nullptr;
        // The attributes of an insert, as c_entget reads them.
        for (cad::ResBuf* x = g; x; x = x->rbnext)
            if (x->restype == 66 && x->resval.rint == 1) {
                // Starting from the insert's own name, entNext steps through the entities that
                // follow until a SEQEND is met or none is left.
                cad::AdsName s;
                cad::AdsName courant = {nom[0], nom[1]};
                while (cad::entNext(courant, s) == cad::RTNORM) {
                    cad::ResBuf* a = cad::entGet(s);
                    bool fin = false;
                    for (cad::ResBuf* y = a; y; y = y->rbnext)
                        if (y->restype == 0 && std::u16string(y->resval.rstring) == u"SEQEND") fin = true;
                    // Released before the test on fin, so the SEQEND list is freed as well.
                    cad::relRb(a);
                    if (fin) break;
                    courant[0] = s[0];
                    courant[1] = s[1];
                }
                // One code 66 is enough. g is released only after this loop, because x still
                // points into it.
                break;
            }
        cad::relRb(g);
    }
    const double t3 = bench::now();
    char t[200];
    // The two zeros stand in the cache fields, which have no meaning for the host's side.
    std::snprintf(t, sizeof t, "%.6f %.6f %ld %d %d 0 0", t1 - t0, t3 - t2, bench::peakKb(), faits, lus);
    cad::setWorkingDatabase(nullptr);
    return t;
}

// The figures of one child run: times in seconds, peak memory in kB, entities made and read, then
// cache hits and lookups.
struct Mesure {
    double faire, lire;
    long pic;
    int faits, lus;
    long succes, demandes;
};

Mesure lit(const std::string& l)
{
    // Fields start at zero, so those missing from a short line stay zero.
    Mesure m{};
    std::sscanf(l.c_str(), "%lf %lf %ld %d %d %ld %ld", &m.faire, &m.lire, &m.pic, &m.faits, &m.lus, &m.succes,
                &m.demandes);
    return m;
}

// The vector is taken by value, so sorting leaves the caller's order alone. It must not be empty;
// with five values the result is index 2.
double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int silence(const char*, ...)
{
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1) g_n = std::atoi(argv[1]);
    // The messages of made symbols go nowhere; the plug-in's polyline class
    // is registered as the plug-in's start does.
    _print = silence;
    tavik_poly::rxInit();
    // The results of this first pair of runs are dropped.
    bench::dansEnfant(nous);
    bench::dansEnfant(eux);
    std::vector<double> nf, nl, ef, el;
    // Overwritten at each turn: the counts, cache figures and peaks printed below come from the
    // fifth run, while the times are medians of all five.
    Mesure n{}, e{};
    // The sides alternate, so a slow drift in the machine's load touches both alike.
    for (int i = 0; i < 5; ++i) {
        n = lit(bench::dansEnfant(nous));
        e = lit(bench::dansEnfant(eux));
        nf.push_back(n.faire);
        nl.push_back(n.lire);
        ef.push_back(e.faire);
        el.push_back(e.lire);
    }
    const double a = mediane(nf), b = mediane(ef), c = mediane(nl), d = mediane(el);
    std::printf("%d records (%d made, %d read) / %d lists (%d made, %d read)\n", g_n, n.faits, n.lus, g_n, e.faits,
                e.lus);
    // A ratio under 1 means our side is faster. The goals are only printed; missing them does not
    // change the exit code.
    std::printf("make: e_make %.3f s, entMake %.3f s, ratio %.2f (goal <= 1.5)\n", a, b, a / b);
    std::printf("read: c_entget %.3f s, entGet %.3f s, ratio %.2f (goal <= 1)\n", c, d, c / d);
    // Without lookups the rate is given as 0 instead of dividing by zero; 3 hits of 4 lookups
    // print 75.0 %.
    std::printf("symbol caches: %ld hits of %ld lookups (%.1f %%)\n", n.succes, n.demandes,
                n.demandes ? 100.0 * n.succes / n.demandes : 0.0);
    std::printf("peak memory: ours %ld kB, host lists %ld kB\n", n.pic, e.pic);
    return 0;
}
