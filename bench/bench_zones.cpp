// Zones against the CAD host (bench/zones_peers.py runs them on one file).
//   bench_zones charge FILE        ChargeZone of FILE as zone Z in a new
//                                  drawing (the channel route for a .DXF the
//                                  channels read, the side database for a
//                                  .DWG)
//   bench_zones hote FILE          the host's read of FILE into a side
//                                  database and zone_prefixe_renomme on it
//   bench_zones vide FILE          VideZone("Z$") after loading FILE
//   bench_zones efface FILE        the host erasing the same entities
//   bench_zones tri N DOSSIERS     TrieListe of N names in that many folders
//   bench_zones sort N DOSSIERS    std::sort of the same keys
// FILE is a host path; each prints its seconds and the process's peak
// memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/zones/CKltAtl.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/GestionZone.h"

namespace {

using bench::now;
using bench::peakKb;

std::string winPath(const char* host)
{
    std::string p = "Z:";
    for (const char* c = host; *c; ++c) p.push_back(*c == '/' ? '\\' : *c);
    return p;
}

int charge(GestionZone& g, const char* fichier)
{
    std::string f = winPath(fichier), z = "Z";
    return g.ChargeZone(f, z, 0, 0);
}

// N names spread over the folders, in a shuffled order.
CStringArray liste(int n, int dossiers)
{
    std::mt19937 alea(79);
    std::vector<std::pair<int, int>> e;
    for (int i = 0; i < n; ++i) e.emplace_back(i % dossiers, i);
    std::shuffle(e.begin(), e.end(), alea);
    CStringArray l = {"$L_FICH", "", "Liste"};
    int courant = -1;
    for (const auto& [d, i] : e) {
        if (d != courant) {
            char t[64];
            std::snprintf(t, sizeof t, "D=C:\\PROJETS\\DOSSIER%03d\\", d);
            l.push_back(t);
            courant = d;
        }
        char t[64];
        std::snprintf(t, sizeof t, "F=PLAN%06d.DWG", i);
        l.push_back(t);
    }
    return l;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "tri" || mode == "sort") && argc == 4) {
        CStringArray l = liste(std::atoi(argv[2]), std::atoi(argv[3]));
        const double t0 = now();
        if (mode == "tri") {
            liste_fichiers_normalise(l);
        } else {
            // The same keys, sorted by the standard library.
            std::vector<std::string> cles;
            cles.reserve(l.size());
            std::string dossier;
            for (size_t i = 3; i < l.size(); ++i) {
                if (l[i][0] == 'D') dossier = l[i].substr(2) + '\xA3';
                else cles.push_back(dossier + l[i].substr(2) + "F=");
            }
            std::sort(cles.begin(), cles.end());
        }
        std::printf("%s %.4f s  %zu strings  peak %ld kB\n", mode.c_str(), now() - t0, l.size(), peakKb());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_zones charge|hote|vide|efface FILE | tri|sort N DOSSIERS\n");
        return 2;
    }
    if (mode == "hote") {
        const double t0 = now();
        cad::Database db(false);
        std::string why;
        if (db.readDxf(winPath(argv[2]), &why) != cad::eOk) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        zone_prefixe_renomme("Z", &db, 2, nullptr, nullptr);
        std::printf("hote %.3f s  peak %ld kB\n", now() - t0, peakKb());
        return 0;
    }
    cad::Document* doc = cad::newDocument();
    {
        // The symbol the file's inserts use, which a channel file does not define.
        cad::ObjectPtr<cad::SymbolTable> t(doc->database()->blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord();
        b->setName(u"BORNE");
        cad::ObjectId id;
        t->add(id, b);
        b->close();
    }
    GestionZone g(0, doc->database());
    g.MajEtat(0);
    if (mode == "detail") {
        // The steps of the side-database route one by one.
        double t = now();
        cad::Database* cote = db_nouvelle(false, true);
        db_lit_dwg(cote, winPath(argv[2]).c_str(), 1, 0);
        std::printf("\nlecture %.3f s\n", now() - t);
        t = now();
        zone_prefixe_renomme("Z", cote, 2, nullptr, nullptr);
        std::printf("renomme %.3f s\n", now() - t);
        t = now();
        insere_dwg(&cote, 3, winPath(argv[2]).c_str(), "Z");
        std::printf("insere %.3f s\n", now() - t);
        t = now();
        db_libere(&cote);
        std::printf("libere %.3f s\n", now() - t);
        t = now();
        DListFich::GetTitre(winPath(argv[2]).c_str());
        std::printf("titre %.3f s\n", now() - t);
        return 0;
    }
    if (mode == "charge") {
        const double t0 = now();
        const int n = charge(g, argv[2]);
        std::printf("\ncharge %.3f s  %d entities  peak %ld kB\n", now() - t0, n, peakKb());
        return n > 0 ? 0 : 1;
    }
    if (charge(g, argv[2]) <= 0) return 1;
    if (mode == "vide") {
        const double t0 = now();
        const int r = g.VideZone("Z$");
        std::printf("\nvide %.3f s  peak %ld kB\n", now() - t0, peakKb());
        return r == 1 ? 0 : 1;
    }
    if (mode == "efface") {
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, 1, doc->database());
        const double t0 = now();
        int n = 0;
        for (cad::ObjectId id : ids) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e && e->layer().rfind(u"Z$", 0) == 0 && e->erase() == cad::eOk) ++n;
        }
        std::printf("\nefface %.3f s  %d entities  peak %ld kB\n", now() - t0, n, peakKb());
        return 0;
    }
    return 2;
}
