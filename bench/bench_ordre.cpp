// Draw order: SREGEN (mode 2, the df of the carto lines) over n entities of
// the current space (lines of 400 linetypes, lines drawn by layer, texts of
// 50 styles, inserts of 50 blocks, points; 50 layers) against, in the same
// run and on the same entities, std::stable_sort of their entries by key
// then sequence followed by DrawOrderTable::setRelativeDrawOrder of the
// sorted ids. Each size in a child process of its own (its peak memory
// its own); times are medians of three runs.
// Run: bench_ordre [n ...] (default 10000 100000).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "fundal/settings/settings.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/vectorbase/Ordre.h"

namespace {

constexpr int kLtypes = 400, kStyles = 50, kBlocs = 50, kCalques = 50;

int silence(const char*, ...) { return 0; }

// The entries the peer sorts: the key SREGEN's mode 2 gives each kind and
// style (a df for every linetype), the sequence, the id.
struct Entree {
    int32_t cle, sequence;
    cad::ObjectId id;
};

std::string mesure(int n)
{
    _print = silence;
    sets_ini("TAVIK", "General", "L", "DirWau", "C:\\WAU\\");
    std::free(DOS::chemins_WAU);
    DOS::chemins_WAU = strdup("C:\\WAU\\;");
    std::string wau;
    for (int i = 0; i < kLtypes; ++i)
        wau += "L," + std::to_string(i + 1) + ",1,LT" + std::to_string(i) + "{CARTO!3,0!1,9}{NIVEAU!df=" +
               std::to_string(3000 + i % 7 * 100) + "}\r\n";
    sys::createDirectories("C:\\WAU");
    sys::replaceFile("C:\\WAU\\ORDRE.WAU", wau);

    cad::Database db(true);
    cad::setWorkingDatabase(&db);
    db_courante_fixe(&db, 0);
    std::vector<cad::ObjectId> ltypes(kLtypes), styles(kStyles), blocs(kBlocs), calques(kCalques);
    for (int i = 0; i < kLtypes; ++i) tbl_ltype_id(("LT" + std::to_string(i)).c_str(), &ltypes[i], 1, &db);
    for (int i = 0; i < kStyles; ++i) tbl_style_id(("ST" + std::to_string(i)).c_str(), &styles[i], 1, &db);
    for (int i = 0; i < kCalques; ++i) tbl_layer_id(("C" + std::to_string(i)).c_str(), &calques[i], 1, &db);
    {
        cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
        for (int i = 0; i < kBlocs; ++i) {
            auto* b = new cad::BlockTableRecord;
            b->setName(sys::toUtf16("B" + std::to_string(i)));
            t->add(blocs[i], b);
            auto* p = new cad::PointEntity;
            b->appendEntity(p);
            p->close();
            b->close();
        }
    }
    std::mt19937 g(7);
    std::vector<Entree> entrees;
    entrees.reserve(static_cast<size_t>(n));
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        for (int i = 0; i < n; ++i) {
            const double x = g() % 10000, y = g() % 10000;
            const int genre = static_cast<int>(g() % 100);
            cad::Entity* e = nullptr;
            int32_t cle = 5000;
            if (genre < 40) {
                auto* l = new cad::Line({x, y, 0}, {x + 1, y, 0});
                const int k = static_cast<int>(g() % kLtypes);
                l->setLinetype(ltypes[k]);
                cle = 3000 + k % 7 * 100;
                e = l;
            } else if (genre < 60) {
                e = new cad::Line({x, y, 0}, {x, y + 1, 0});
            } else if (genre < 75) {
                auto* t = new cad::Text;
                t->setPosition({x, y, 0});
                t->setTextString(u"T");
                t->setTextStyle(styles[g() % kStyles]);
                e = t;
                cle = 7000;
            } else if (genre < 90) {
                auto* b = new cad::BlockReference({x, y, 0}, blocs[g() % kBlocs]);
                e = b;
                cle = 6000;
            } else {
                e = new cad::PointEntity({x, y, 0});
            }
            e->setLayer(calques[g() % kCalques]);
            cad::ObjectId id;
            ms->appendEntity(id, e);
            e->close();
            entrees.push_back({cle, i, id});
        }
    }
    delete dialcarto_ecran;
    dialcarto_ecran = new dialcarto("dialcarto");
    std::snprintf(dialcarto_ecran->wau, sizeof dialcarto_ecran->wau, "ORDRE");
    dialcarto_ecran->ChargeTables();
    dialcarto_ecran->ordre_entites = 2;

    const bench::Temps nous = bench::mediane([] { SREGEN(); }, 3);
    const bench::Temps pair = bench::mediane(
        [&] {
            std::vector<Entree> e = entrees;
            std::stable_sort(e.begin(), e.end(), [](const Entree& a, const Entree& b) {
                return a.cle != b.cle ? a.cle < b.cle : a.sequence < b.sequence;
            });
            std::vector<cad::ObjectId> ids;
            ids.reserve(e.size());
            for (const Entree& x : e) ids.push_back(x.id);
            cad::DrawOrderTable* table = nullptr;
            if (cad::getDrawOrderTable(db.modelSpaceId(), table, cad::OpenMode::Write, true) == cad::eOk && table) {
                table->setRelativeDrawOrder(ids);
                table->close();
            }
        },
        3);
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    db_courante_fixe(nullptr, 0);
    cad::setWorkingDatabase(nullptr);
    char ligne[300];
    std::snprintf(ligne, sizeof ligne, "%d %.2f %.2f %.2f %ld", n, nous.reel * 1e3, pair.reel * 1e3,
                  nous.reel / pair.reel, bench::peakKb());
    return ligne;
}

}  // namespace

int main(int argc, char** argv)
{
    int etat = 0;
    if (bench::rerunUnderTemporaryRoot(argv, etat)) return etat;
    std::vector<int> tailles;
    for (int i = 1; i < argc; ++i) tailles.push_back(std::atoi(argv[i]));
    if (tailles.empty()) tailles = {10000, 100000};
    std::printf("load %.2f\n", bench::charge());
    std::printf("%8s %12s %12s %7s %10s\n", "n", "SREGEN ms", "peer ms", "ratio", "peak kB");
    double premier = 0;
    for (int n : tailles) {
        const std::string r = bench::dansEnfant([n] { return mesure(n); });
        int m = 0;
        double a = 0, b = 0, q = 0;
        long kb = 0;
        if (std::sscanf(r.c_str(), "%d %lf %lf %lf %ld", &m, &a, &b, &q, &kb) != 5) {
            std::printf("%8d failed\n", n);
            continue;
        }
        std::printf("%8d %12.2f %12.2f %7.2f %10ld", n, a, b, q, kb);
        if (premier > 0) std::printf("   growth x%.2f", a / premier);
        std::printf("\n");
        if (premier == 0) premier = a;
    }
    return 0;
}
