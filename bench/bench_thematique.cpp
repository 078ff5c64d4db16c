// The thematic plan of farmers with the grouping of contiguous parcels
// into islands, then the hatching of each island outline; the drawing, the
// database rows and the comparison with shapely come from
// bench/thematique_peer.py, which runs this program in two steps:
//   bench_thematique plan DXF SQL
//     The drawing opened, the database made from the SQL lines, the
//     parcel lines integrated (<INTEGRE>), then CREER THEMATIQUE theme 1
//     with the grouping accepted, into a binary DXF (its host path
//     printed). Prints "PLAN <seconds> <peak kB> <islands>"; the seconds
//     are CREER's alone.
//   bench_thematique hachures RINGS SEGMENTS
//     Each ring of RINGS ("R x y x y ..." a line) hatched alone by
//     hachures_segments at 0.3 rad, at a spacing giving about 10^5
//     segments in all (from a first count at 10); the segments (and the
//     spacing on the first line) written to SEGMENTS. Prints "HACHURES
//     <seconds> <peak kB> <segments> <spacing>"; the seconds are the
//     hatching's alone, best of 3.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "platform/cad/Application.h"
#include "platform/db/Connection.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/RemembThema.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/hachures.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Projets.h"

namespace {

constexpr double kAngle = 0.3;

// The tables the plan reads and writes.
const char* const kSchema[] = {
    "CREATE TABLE COMMUNES (CIndex LONG, Ccodep TEXT(2), Ccocom TEXT(3), CNom TEXT(40), CCommune TEXT(50), "
    "[CDépartement] TEXT(50))",
    "CREATE TABLE PApport (AIndex COUNTER, ACommune LONG, ASect TEXT(10), ANParc TEXT(10), AFolio TEXT(12), "
    "ASurfCad DOUBLE, ASurface DOUBLE, AXyCentro TEXT(40), AObservTech TEXT(80), AExploitant LONG, ADrapeau LONG, "
    "ARefContour LONG, ANORDRE LONG, ADmpcNo TEXT(10), ADmpcDate TEXT(20))",
    "CREATE TABLE PNouvelles (NIndex COUNTER, NCommune LONG, NSect TEXT(10), NNParc TEXT(10), NFolio TEXT(12), "
    "NSurf DOUBLE, NXyCentro TEXT(40), NExploitant LONG, NDrapeau LONG, NRefContour LONG)",
    "CREATE TABLE COMPTES (CFOLIO TEXT(12), NomCourt TEXT(60), CTypeLigne TEXT(30))",
    "CREATE TABLE COMPTECOMMUNE (CCINDEX LONG, CFOLIO TEXT(12), CTERRIER TEXT(7))",
    "CREATE TABLE EXPLOITANTS (EIndex LONG, ETypeLigne TEXT(30), ETitre TEXT(10), Enom TEXT(60), Eprenom TEXT(60))",
    "CREATE TABLE CLASSES (SCle TEXT(20), STypeLigne TEXT(30))",
    "CREATE INDEX IX_PAPPORT ON PApport (ACommune, ASect, ANParc)",
    "CREATE INDEX IX_EXPLOITANTS ON EXPLOITANTS (EIndex)",
};

int oui(sys::Hwnd, std::string_view, std::string_view, unsigned type)
{
    if ((type & 0xF) == sys::MB_YESNOCANCEL) return sys::IDCANCEL;  // no legend
    if ((type & 0xF) == sys::MB_YESNO) return sys::IDYES;          // the grouping
    return sys::IDOK;
}

int plan(const std::string& dxf, const std::string& sql)
{
    sys::setMessageBoxHandler(oui);
    io_std();
    sys::createDirectories("C:\\THEMAB");
    const std::string base = "C:\\THEMAB\\REMEMB.mdb";
    db::createDatabase(base);
    {
        db::Connection c;
        c.open("Data Source=" + db::quoteConnectionValue(base));
        for (const char* t : kSchema) c.execute(t);
        c.beginTrans();
        std::ifstream in(sql);
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) c.execute(l);
        c.commitTrans();
        c.close();
    }
    chtdef.m_Fichiers = base;
    if (!cad::openDocument("Z:" + dxf)) {
        std::fprintf(stderr, "cannot open %s\n", dxf.c_str());
        return 1;
    }
    mode_acad = 1;
    prj_reinit_base();
    Projet* p = prj_cree(0, "THEMA");
    Application* integ = va_init("INTEGRATION", -1, "*", nullptr, p);
    p->integration = integ;
    vc_init("PARC", "PARC", "*", nullptr, 0, p);
    va_init("1PARC", -1, "PARC", nullptr, p);
    va_init("1CLASSE", -1, "PARC", nullptr, p);
    chtdef.m_NomCht = "C:\\THEMAB\\ESSAI.CHT";
    CDialRemembThema d;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_MODE_INTEG, 0).click(IDC_THEMA_INTEGRE);
        d.doModal();
    }
    double t = 0;
    {
        ui::Driver pilote;
        pilote.select(IDC_THEMA_THEME, 1).select(IDC_THEMA_MODE_DONNEES, 0);
        pilote.call([&] { t = bench::now(); });
        pilote.click(IDC_THEMA_CREER);
        d.doModal();
        t = bench::now() - t;
    }
    d_ferme_tout(0, 0);
    std::printf("RESULT %s\n", sys::hostPath(d.m_FichierResultat + ".DXF").c_str());
    std::printf("PLAN %.6f %ld %d %d\n", t, bench::peakKb(), d.m_NbGroupes, d.m_NbContours);
    return 0;
}

int hachures(const std::string& anneaux, const std::string& sortie)
{
    std::vector<std::unique_ptr<CPolyArc3D>> iles;
    {
        std::ifstream in(anneaux);
        for (std::string l; std::getline(in, l);) {
            if (l.empty() || l[0] != 'R') continue;
            std::istringstream s(l.substr(1));
            auto p = std::make_unique<CPolyArc3D>();
            double x, y;
            while (s >> x >> y) {
                CPolyVertex v;
                v.set({x, y, 0}, 0, 0, 0, 0, 0, 0, 0);
                p->ajouteVertex(&v);
            }
            p->setClosed(true);
            iles.push_back(std::move(p));
        }
    }
    auto tout = [&](double pas, std::vector<hachure_segment>& segs) {
        segs.clear();
        std::vector<hachure_segment> s;
        for (const auto& i : iles) {
            hachures_calcul c;
            c.angle = kAngle;
            c.espacement = pas;
            s.clear();
            hachures_segments({i.get()}, c, s);
            segs.insert(segs.end(), s.begin(), s.end());
        }
    };
    std::vector<hachure_segment> segs;
    tout(10, segs);
    const double pas = 10 * static_cast<double>(segs.size()) / 100000;
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const double t0 = bench::now();
        tout(pas, segs);
        best = std::min(best, bench::now() - t0);
    }
    FILE* f = std::fopen(sortie.c_str(), "w");
    std::fprintf(f, "%.17g %.17g\n", kAngle, pas);
    for (const hachure_segment& s : segs) std::fprintf(f, "%.17g %.17g %.17g %.17g\n", s.p.x, s.p.y, s.q.x, s.q.y);
    std::fclose(f);
    std::printf("HACHURES %.6f %ld %zu %.9g %zu\n", best, bench::peakKb(), segs.size(), pas, iles.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "plan" && argc == 4) return plan(argv[2], argv[3]);
    if (mode == "hachures" && argc == 4) return hachures(argv[2], argv[3]);
    std::fprintf(stderr, "usage: bench_thematique plan DXF SQL | hachures RINGS SEGMENTS\n");
    return 2;
}
