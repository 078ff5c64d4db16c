// SRECODIF's processing run (recodif_traite) of a 40-line file over a
// drawing of n entities (lines, texts, inserts) on 200 layers, 200 blocks,
// 40 linetypes and 20 text styles, against a raw loop over the host's
// database applying the same rules (the same changes counted); and
// SSCUMXLS's area sums (sscumxls_sommes) over m closed polylines in 50
// zones against shapely's area sums of the same rings (bench/
// recodage_peer.py, timed inside Python). Each measure in a child process
// of its own (its peak memory its own); times are medians of three runs.
// Run: TAVIK_ROOT=$(mktemp -d) bench_recodage [n] [m] (default 200000 10000).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Recodage.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"

namespace {

constexpr int kCalques = 200, kBlocs = 200, kLtypes = 40, kStyles = 20;

int silence(const char*, ...) { return 0; }

struct Dessin {
    cad::Database db{true};
    std::vector<cad::ObjectId> calques, blocs, ltypes, styles;
};

std::string nom(const char* p, int i) { return p + std::to_string(i); }

void construit(Dessin& d, int n)
{
    cad::setWorkingDatabase(&d.db);
    db_courante_fixe(&d.db, 0);
    d.calques.resize(kCalques);
    d.blocs.resize(kBlocs);
    d.ltypes.resize(kLtypes);
    d.styles.resize(kStyles);
    for (int i = 0; i < kCalques; ++i) tbl_layer_id(nom("C", i).c_str(), &d.calques[i], 1, &d.db);
    for (int i = 0; i < kLtypes; ++i) tbl_ltype_id(nom("LT", i).c_str(), &d.ltypes[i], 1, &d.db);
    for (int i = 0; i < kStyles; ++i) tbl_style_id(nom("ST", i).c_str(), &d.styles[i], 1, &d.db);
    {
        cad::ObjectPtr<cad::SymbolTable> t(d.db.blockTableId(), cad::OpenMode::Write);
        for (int i = 0; i < kBlocs; ++i) {
            auto* b = new cad::BlockTableRecord;
            b->setName(sys::toUtf16(nom("B", i)));
            t->add(d.blocs[i], b);
            auto* p = new cad::PointEntity;
            b->appendEntity(p);
            p->close();
            b->close();
        }
    }
    std::mt19937 g(11);
    cad::ObjectPtr<cad::BlockTableRecord> ms(d.db.modelSpaceId(), cad::OpenMode::Write);
    for (int i = 0; i < n; ++i) {
        const double x = g() % 10000, y = g() % 10000;
        const int genre = static_cast<int>(g() % 10);
        cad::Entity* e;
        if (genre < 6) {
            auto* l = new cad::Line({x, y, 0}, {x + 1, y, 0});
            l->setLinetype(d.ltypes[g() % kLtypes]);
            e = l;
        } else if (genre < 8) {
            auto* t = new cad::Text;
            t->setPosition({x, y, 0});
            t->setTextString(u"T");
            t->setTextStyle(d.styles[g() % kStyles]);
            e = t;
        } else {
            e = new cad::BlockReference({x, y, 0}, d.blocs[g() % kBlocs]);
        }
        e->setLayer(d.calques[g() % kCalques]);
        cad::ObjectId id;
        ms->appendEntity(id, e);
        e->close();
    }
}

// Without renaming, every line is an entity pass: 24 layer lines, 8
// linetype, 4 style and 4 block lines (the targets exist).
std::string traitement()
{
    std::string t = "BYRENAME,0\n";
    for (int i = 0; i < 24; ++i) t += "P," + nom("C", i) + "," + nom("C", 100 + i) + "\n";
    for (int i = 0; i < 8; ++i) t += "L," + nom("LT", i) + "," + nom("LT", 20 + i) + "\n";
    for (int i = 0; i < 4; ++i) t += "T," + nom("ST", i) + "," + nom("ST", 10 + i) + "\n";
    for (int i = 0; i < 4; ++i) t += "S," + nom("B", i) + "," + nom("B", 100 + i) + "\n";
    return t;
}

// The raw loop: the same 40 rules, entity by entity, attributes of plain
// references included.
int brut(Dessin& d)
{
    int modifies = 0;
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(d.db.modelSpaceId(), cad::OpenMode::Read);
        ids = ms->entityIds();
    }
    struct Regle {
        char table;
        cad::ObjectId ancien, nouveau;
    };
    std::vector<Regle> regles;
    for (int i = 0; i < 24; ++i) regles.push_back({'P', d.calques[i], d.calques[100 + i]});
    for (int i = 0; i < 8; ++i) regles.push_back({'L', d.ltypes[i], d.ltypes[20 + i]});
    for (int i = 0; i < 4; ++i) regles.push_back({'T', d.styles[i], d.styles[10 + i]});
    for (int i = 0; i < 4; ++i) regles.push_back({'S', d.blocs[i], d.blocs[100 + i]});
    for (const Regle& r : regles)
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (!e) continue;
            switch (r.table) {
            case 'P':
                if (e->layerId() == r.ancien && e->setLayer(r.nouveau) == cad::eOk) ++modifies;
                break;
            case 'L':
                if (e->linetypeId() == r.ancien && e->setLinetype(r.nouveau) == cad::eOk) ++modifies;
                break;
            case 'T':
                if (auto* t = cad::objectCast<cad::Text>(e.get()); t && t->textStyle() == r.ancien) {
                    t->setTextStyle(r.nouveau);
                    ++modifies;
                }
                break;
            default:
                if (auto* b = cad::objectCast<cad::BlockReference>(e.get());
                    b && b->blockTableRecord() == r.ancien && b->setBlockTableRecord(r.nouveau) == cad::eOk)
                    ++modifies;
            }
        }
    return modifies;
}

// One measure in its own child: "ms modifies peak-kB".
std::string recodage(int n, bool nous)
{
    _print = silence;
    Dessin d;
    construit(d, n);
    const std::string t = traitement();
    int modifies = 0;
    const bench::Temps temps = bench::mediane(
        [&] {
            // Each run on the same drawing: the changes of the first are
            // undone by nothing, so only the first run changes objects;
            // the count is the first run's.
            const int m = nous ? recodif_traite(t).modifies : brut(d);
            if (!modifies) modifies = m;
        },
        3);
    char ligne[200];
    std::snprintf(ligne, sizeof ligne, "%.2f %d %ld", temps.reel * 1e3, modifies, bench::peakKb());
    db_courante_fixe(nullptr, 0);
    cad::setWorkingDatabase(nullptr);
    return ligne;
}

// m closed lightweight polylines (irregular rings of 5 to 12 vertices) on
// 50 zone layers Zk$BATI, written as text for the peer too.
std::string surfaces(int m, const std::string& anneaux)
{
    _print = silence;
    Dessin d;
    cad::setWorkingDatabase(&d.db);
    db_courante_fixe(&d.db, 0);
    std::mt19937 g(5);
    std::string texte;
    std::vector<cad::ObjectId> ids;
    {
        std::vector<cad::ObjectId> calques(50);
        for (int k = 0; k < 50; ++k) tbl_layer_id(("Z" + std::to_string(k) + "$BATI").c_str(), &calques[k], 1, &d.db);
        cad::ObjectPtr<cad::BlockTableRecord> ms(d.db.modelSpaceId(), cad::OpenMode::Write);
        std::uniform_real_distribution<double> u(0.5, 1.0);
        for (int i = 0; i < m; ++i) {
            const int n = 5 + static_cast<int>(g() % 8), k = static_cast<int>(g() % 50);
            const double cx = g() % 100000, cy = g() % 100000;
            auto* p = new cad::LwPolyline;
            texte += std::to_string(k);
            for (int j = 0; j < n; ++j) {
                const double a = 6.283185307179586 * j / n, r = 10 * u(g);
                const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
                p->addVertexAt(j, x, y);
                char v[64];
                std::snprintf(v, sizeof v, " %.6f %.6f", x, y);
                texte += v;
            }
            texte += "\n";
            p->setClosed(true);
            p->setLayer(calques[k]);
            cad::ObjectId id;
            ms->appendEntity(id, p);
            p->close();
            ids.push_back(id);
        }
    }
    sys::replaceFile(anneaux, texte);
    double total = 0;
    const bench::Temps temps = bench::mediane(
        [&] {
            total = 0;
            for (const auto& [c, s] : sscumxls_sommes(ids)) total += s;
        },
        3);
    char ligne[200];
    std::snprintf(ligne, sizeof ligne, "%.2f %.6f %ld", temps.reel * 1e3, total, bench::peakKb());
    db_courante_fixe(nullptr, 0);
    cad::setWorkingDatabase(nullptr);
    return ligne;
}

}  // namespace

int main(int argc, char** argv)
{
    int etat = 0;
    if (bench::rerunUnderTemporaryRoot(argv, etat)) return etat;
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000, m = argc > 2 ? std::atoi(argv[2]) : 10000;
    std::printf("load %.2f\n", bench::charge());
    double a = 0, b = 0;
    int ma = 0, mb = 0;
    long pa = 0, pb = 0;
    std::sscanf(bench::dansEnfant([n] { return recodage(n, true); }).c_str(), "%lf %d %ld", &a, &ma, &pa);
    std::sscanf(bench::dansEnfant([n] { return recodage(n, false); }).c_str(), "%lf %d %ld", &b, &mb, &pb);
    std::printf("SRECODIF n=%d 40 lines: ours %.1f ms, raw loop %.1f ms, ratio %.2f; changes %d / %d; peak %ld / %ld kB "
                "(%.2f)\n",
                n, a, b, b > 0 ? a / b : 0, ma, mb, pa, pb, pb > 0 ? double(pa) / pb : 0);
    const std::string anneaux = "C:\\ANNEAUX.TXT";
    double s = 0, total = 0;
    long ps = 0;
    std::sscanf(bench::dansEnfant([m, anneaux] { return surfaces(m, anneaux); }).c_str(), "%lf %lf %ld", &s, &total,
                &ps);
    double sp = 0, totalp = 0;
    const std::string commande =
        "/usr/bin/python3 '" + std::string(TAVIK_SOURCE_DIR) + "/bench/recodage_peer.py' '" + sys::hostPath(anneaux) + "'";
    if (FILE* f = ::popen(commande.c_str(), "r")) {
        if (std::fscanf(f, "%lf %lf", &sp, &totalp) != 2) sp = 0;
        ::pclose(f);
    }
    std::printf("SSCUMXLS sums m=%d: ours %.2f ms, shapely %.2f ms, ratio %.2f; total %.3f / %.3f\n", m, s, sp,
                sp > 0 ? s / sp : 0, total, totalp);
    return 0;
}
