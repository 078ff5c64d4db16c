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
//   bench_zones sauve canal|dwg Z E   SauveZones of Z zones of E entities each
//                                  (the DXF channel route, or the DWG route)
//   bench_zones ecrit Z E          the host writing the same files in one
//                                  pass: one walk for every zone's ids, then
//                                  wblock and the DWG save of each
//   bench_zones majliste Z C       MajListe loading then validating Z zones
//                                  of C layers each
//   bench_zones calques Z C        one walk of the layer table reading the
//                                  same states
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
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListView.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/drafting/Vues.h"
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

// A project of DXF drawings and a drawing of zones Z01... of e entities
// each (lines and ten-vertex polylines over ten layers per zone).
cad::Document* zones(int z, int e)
{
    sys::createDirectories("C:\\BENCH");
    sys::replaceFile("C:\\BENCH\\Z.CHT", "$VARCHT;TITRE;Z\r\n$VARCHT;DWG_DXF;.DXF\r\n");
    chtdef.Set("C:\\BENCH\\Z.CHT", 0);
    cad::Document* doc = cad::newDocument();
    cad::Database* db = doc->database();
    std::vector<cad::ObjectId> calques;
    {
        cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Write);
        for (int k = 0; k < z; ++k)
            for (int c = 0; c < 10; ++c) {
                char n[40];
                std::snprintf(n, sizeof n, "Z%02d$L%02d", k + 1, c);
                auto* l = new cad::LayerTableRecord();
                l->setName(sys::toUtf16(n));
                cad::ObjectId id;
                t->add(id, l);
                l->close();
                calques.push_back(id);
            }
    }
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::Write);
    // The zones' entities interleaved, as a drawing worked on holds them.
    for (int i = 0; i < e; ++i)
        for (int k = 0; k < z; ++k) {
            const double x = (i % 100) * 10.0 + k * 2000.0, y = (i / 100) * 10.0;
            cad::Entity* en;
            if (i % 2) {
                en = new cad::Line({x, y, 0}, {x + 3.5, y + 2.25, 0});
            } else {
                auto* p = new cad::LwPolyline();
                for (int j = 0; j < 10; ++j) p->addVertexAt(j, x + j, y + (j % 2) * 0.5);
                en = p;
            }
            en->setLayer(calques[static_cast<size_t>(k * 10 + i % 10)]);
            ms->appendEntity(en);
            en->close();
        }
    return doc;
}

std::string fichierZone(int k, const char* ext)
{
    char f[80];
    std::snprintf(f, sizeof f, "C:\\BENCH\\Z%02d%s", k + 1, ext);
    return f;
}

// A zones manager of the drawing with its list made (no dialog shown).
void liste(GestionZone& g)
{
    // No host window here: a window of its own.
    if (!g.m_Liste.isWindow())
        g.m_Liste.create(ui::kListViewClass, "", ui::WS_POPUP | ui::LVS_REPORT, ui::Rect{0, 0, 600, 300}, 0,
                         GestionZone::IDC_LISTE);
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
    if ((mode == "sauve" && argc == 5) || (mode == "ecrit" && argc == 4)) {
        const bool canal = mode == "sauve" && std::string(argv[2]) == "canal";
        const int z = std::atoi(argv[argc - 2]), e = std::atoi(argv[argc - 1]);
        cad::Document* doc = zones(z, e);
        cad::Database* db = doc->database();
        if (mode == "ecrit") {
            const double t0 = now();
            std::vector<std::vector<cad::ObjectId>> parZone(static_cast<size_t>(z));
            std::vector<cad::ObjectId> ids;
            espace_ids(ids, 1, db);
            for (cad::ObjectId id : ids) {
                cad::ObjectPtr<cad::Entity> en(id, cad::OpenMode::Read);
                if (!en) continue;
                const std::u16string l = en->layer();
                if (l.size() > 3 && l[0] == u'Z' && l[3] == u'$')
                    parZone[static_cast<size_t>((l[1] - u'0') * 10 + (l[2] - u'0') - 1)].push_back(id);
            }
            int n = 0;
            for (int k = 0; k < z; ++k) {
                cad::Database* sortie = nullptr;
                if (db->wblock(sortie, parZone[static_cast<size_t>(k)], cad::Point3{0, 0, 0}) != cad::eOk) return 1;
                n += a_dwg_sauve_version(sortie, fichierZone(k, ".DWG").c_str(), 0) == cad::eOk;
                delete sortie;
            }
            std::printf("ecrit %.3f s  %d files  peak %ld kB\n", now() - t0, n, peakKb());
            return n == z ? 0 : 1;
        }
        GestionZone g(0, db);
        g.MajEtat(0);
        for (int k = 0; k < z; ++k) {
            char nom[8];
            std::snprintf(nom, sizeof nom, "Z%02d", k + 1);
            g.AjouteZone(nom, fichierZone(k, canal ? ".DXF" : ".DWG"), "zone");
        }
        liste(g);
        g.MajListe(0);
        g.m_Liste.setItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        const double t0 = now();
        g.SauveZones();
        int n = 0;
        for (int k = 0; k < z; ++k) n += sys::fileExists(fichierZone(k, canal ? ".DXF" : ".DWG"));
        std::printf("\nsauve %.3f s  %d files  peak %ld kB\n", now() - t0, n, peakKb());
        return n == z ? 0 : 1;
    }
    if ((mode == "majliste" || mode == "calques") && argc == 4) {
        const int z = std::atoi(argv[2]), c = std::atoi(argv[3]);
        cad::Document* doc = cad::newDocument();
        cad::Database* db = doc->database();
        {
            cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Write);
            for (int k = 0; k < z; ++k)
                for (int i = 0; i < c; ++i) {
                    char n[40];
                    std::snprintf(n, sizeof n, "Z%02d$L%03d", k + 1, i);
                    auto* l = new cad::LayerTableRecord();
                    l->setName(sys::toUtf16(n));
                    l->setColorIndex(1 + i % 7);
                    l->setIsOff(i % 5 == 0);
                    cad::ObjectId id;
                    t->add(id, l);
                    l->close();
                }
        }
        if (mode == "calques") {
            const double t0 = now();
            long etats = 0;
            cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Read);
            for (cad::ObjectId id : t->recordIds()) {
                cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Read);
                if (!l) continue;
                const std::string nom = sys::fromUtf16(l->name());
                etats += nom.size() + l->isOff() + l->isFrozen() + l->isLocked() + l->colorIndex();
            }
            std::printf("calques %.4f s  %ld  peak %ld kB\n", now() - t0, etats, peakKb());
            return 0;
        }
        sys::createDirectories("C:\\BENCH");
        sys::replaceFile("C:\\BENCH\\Z.CHT", "$VARCHT;TITRE;Z\r\n$VARCHT;DWG_DXF;.DXF\r\n");
        chtdef.Set("C:\\BENCH\\Z.CHT", 0);
        GestionZone g(0, db);
        g.MajEtat(0);
        for (int k = 0; k < z; ++k) {
            char nom[8];
            std::snprintf(nom, sizeof nom, "Z%02d", k + 1);
            g.AjouteZone(nom, fichierZone(k, ".DXF"), "zone");
        }
        liste(g);
        g.MajListe(0);
        const double t0 = now();
        g.MajListe(0);
        g.MajListe(1);
        std::printf("majliste %.4f s  %d rows  peak %ld kB\n", now() - t0, g.m_Liste.itemCount(), peakKb());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_zones charge|hote|vide|efface FILE | tri|sort N DOSSIERS | sauve canal|dwg Z E"
                             " | ecrit Z E | majliste|calques Z C\n");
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
