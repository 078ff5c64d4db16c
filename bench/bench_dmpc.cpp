// The DMPC parcel computation over a grid of n x n parcels of two divisions
// each: dmpc_selectionne of the drawing's 1PARDMPC blocks, then
// CalculeParcelle mode 1 (contours, surfaces, compensation, attributes
// written back) on each; then mode 15 against a parcel database (SQLite)
// per parcel, beside the same rows written by raw prepared statements.
//   Grid: rows at y = 50 j, nodes jittered in x (+-10, to 0.01), each cell
//   cut by a line from its bottom edge to its top edge. Layer PARCS: the
//   cell edges; layer LOTS: the same edges cut at every cut point, and the
//   cut lines. Blocks: PAR "38AB&<k>", SCA the cell's area rounded plus a
//   deviation of -2 to 2 m2, R1 "a" and R2 "b" at the divisions' vertex
//   centroids.
//   The lines, points and our surfaces go to DIR for bench/dmpc_peer.py,
//   which runs this program, then shapely on the same lines, and compares.
//   Each measure runs in a child process of its own (its peak memory its
//   own, the drawing and vector base included). The loop is the
//   computation run's (CDialDMPC::CalculSurfaces): the searched layers
//   indexed for the run (BENCH_DMPC_SANS_INDEX set: the walks alone, for
//   comparison), the time of each step printed on stderr.
// Run: bench_dmpc DIR [n]   (n: parcels a side, default 100)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "bench/Enfant.h"
#include "bench/Mesure.h"
#include "bench/SqliteBrut.h"
#include "bench/TemporaryRoot.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "platform/db/Connection.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Projets.h"

namespace {

constexpr double kPas = 50;

struct P {
    double x, y;
};

struct Grille {
    int n = 0;
    std::vector<double> x;      // (n + 1) x (n + 1) nodes, x[j * (n + 1) + i]
    std::vector<double> bas;    // cut point on the bottom edge of cell (i, j)
    std::vector<double> haut;   // on its top edge
    std::vector<double> sca;    // cadastral surface of the block
    P noeud(int i, int j) const { return {x[static_cast<size_t>(j * (n + 1) + i)], kPas * j}; }
};

double r2(double v) { return std::round(v * 100) / 100; }

Grille grille(int n)
{
    Grille g;
    g.n = n;
    std::mt19937 a(85);
    std::uniform_real_distribution<double> u(-10, 10), t(0.35, 0.65), d(-2, 2);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) g.x.push_back(r2(kPas * i + (i == 0 || i == n ? 0 : u(a))));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const P a0 = g.noeud(i, j), a1 = g.noeud(i + 1, j), b0 = g.noeud(i, j + 1), b1 = g.noeud(i + 1, j + 1);
            g.bas.push_back(r2(a0.x + t(a) * (a1.x - a0.x)));
            g.haut.push_back(r2(b0.x + t(a) * (b1.x - b0.x)));
            // The shoelace area of the cell, rounded, and a deviation.
            const double s = 0.5 * std::fabs((a1.x - a0.x) * kPas + (b1.x - b0.x) * kPas);
            g.sca.push_back(std::round(s + std::round(d(a))));
        }
    return g;
}

_UENT* enregistrement(const char* type, const char* calque)
{
    _UENT* r = e_alloc(1, nullptr);
    char t[16];
    std::snprintf(t, sizeof t, "%s", type);
    e_write(r, 0, t);
    std::string c = calque;
    e_write(r, 8, c.data());
    return r;
}

_UENT* ligne(const char* calque, P a, P b)
{
    _UENT* r = enregistrement("LINE", calque);
    const double p[3] = {a.x, a.y, 0}, q[3] = {b.x, b.y, 0};
    e_write(r, 10, p);
    e_write(r, 11, q);
    return r;
}

struct Attribut {
    const char* tag;
    std::string texte;
    P p;
};

_UENT* bloc(P at, const std::vector<Attribut>& attributs)
{
    _UENT* r = enregistrement("INSERT", "0");
    std::string b = "1PARDMPC";
    e_write(r, 2, b.data());
    const double p[3] = {at.x, at.y, 0};
    e_write(r, 10, p);
    for (const Attribut& a : attributs) {
        _UENT* s = e_ajoute(1, r);
        char t[16] = "ATTRIB";
        e_write(s, 0, t);
        std::string c = "0", g = a.tag, x = a.texte;
        e_write(s, 8, c.data());
        e_write(s, 2, g.data());
        e_write(s, 1, x.data());
        const double q[3] = {a.p.x, a.p.y, 0};
        e_write(s, 10, q);
        e_write(s, 11, q);
        const double h = 1, rot = 0;
        e_write(s, 40, &h);
        e_write(s, 50, &rot);
        const int16_t centre = 1;
        e_write(s, 72, &centre);
    }
    return r;
}

struct Donnees {
    std::vector<std::pair<P, P>> parcs, lots;
    std::vector<P> points;  // per parcel: insertion point, division a, division b
};

P moyenne(P a, P b, P c, P d) { return {(a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4}; }

Donnees donnees(const Grille& g)
{
    Donnees d;
    const int n = g.n;
    auto k = [n](int i, int j) { return static_cast<size_t>(j * n + i); };
    // Horizontal edges, cut at the cut points of the cells on either side.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            const P a = g.noeud(i, j), b = g.noeud(i + 1, j);
            d.parcs.push_back({a, b});
            std::vector<double> c;
            if (j < n) c.push_back(g.bas[k(i, j)]);
            if (j > 0) c.push_back(g.haut[k(i, j - 1)]);
            std::sort(c.begin(), c.end());
            c.erase(std::unique(c.begin(), c.end()), c.end());
            P p = a;
            for (double x : c) {
                d.lots.push_back({p, {x, a.y}});
                p = {x, a.y};
            }
            d.lots.push_back({p, b});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= n; ++i) {
            d.parcs.push_back({g.noeud(i, j), g.noeud(i, j + 1)});
            d.lots.push_back({g.noeud(i, j), g.noeud(i, j + 1)});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const P b = {g.bas[k(i, j)], kPas * j}, h = {g.haut[k(i, j)], kPas * (j + 1)};
            d.lots.push_back({b, h});
            const P a0 = g.noeud(i, j), a1 = g.noeud(i + 1, j), b0 = g.noeud(i, j + 1), b1 = g.noeud(i + 1, j + 1);
            const P ga = moyenne(a0, b, h, b0), gb = moyenne(b, a1, b1, h);
            d.points.push_back({r2((ga.x + gb.x) / 2), r2(kPas * j + 0.7 * kPas)});
            d.points.push_back({r2(ga.x), r2(ga.y)});
            d.points.push_back({r2(gb.x), r2(gb.y)});
        }
    return d;
}

void ecrit_lignes(const std::string& chemin, const std::vector<std::pair<P, P>>& l)
{
    FILE* f = std::fopen(chemin.c_str(), "w");
    for (const auto& [a, b] : l) std::fprintf(f, "%.2f %.2f %.2f %.2f\n", a.x, a.y, b.x, b.y);
    std::fclose(f);
}

int oui(sys::Hwnd, std::string_view, std::string_view, unsigned) { return sys::IDYES; }

Couche *g_parcs = nullptr, *g_lots = nullptr;

// The drawing (the blocks) and the vector base (the lines): the seconds
// of the integration of the lines.
double prepare(const Grille& g, const Donnees& d)
{
    cad::Document* doc = cad::newDocument();
    {
        cad::ObjectPtr<cad::SymbolTable> t(doc->database()->blockTableId(), cad::OpenMode::Write);
        auto* b = new cad::BlockTableRecord();
        b->setName(u"1PARDMPC");
        cad::ObjectId id;
        t->add(id, b);
        b->close();
    }
    prj_reinit_base();
    Projet* prj = etat_base.courant;
    g_parcs = vc_init("PARCS", "*", "*", nullptr, 0, prj);
    g_lots = vc_init("LOTS", "*", "*", nullptr, 0, prj);
    const double t0 = bench::now();
    for (const auto& [a, b] : d.parcs) {
        _UENT* r = ligne("PARCS", a, b);
        vc_integre_entite(r, g_parcs);
        e_libere(&r);
    }
    for (const auto& [a, b] : d.lots) {
        _UENT* r = ligne("LOTS", a, b);
        vc_integre_entite(r, g_lots);
        e_libere(&r);
    }
    const double t = bench::now() - t0;
    const int n = g.n;
    for (int k = 0; k < n * n; ++k) {
        const P c = d.points[static_cast<size_t>(3 * k)];
        _UENT* r = bloc(c, {{"PAR", "38AB&" + std::to_string(k + 1), {c.x, c.y - 2}},
                            {"NPAR", std::to_string(k + 1), {c.x, c.y - 4}},
                            {"SCA", "S=" + std::to_string(static_cast<long>(g.sca[static_cast<size_t>(k)])) + " m2", {c.x, c.y - 6}},
                            {"SUR", "S=0 m2", {c.x, c.y - 8}},
                            {"R1", "a", d.points[static_cast<size_t>(3 * k + 1)]},
                            {"R2", "b", d.points[static_cast<size_t>(3 * k + 2)]}});
        e_make(r);
        e_libere(&r);
    }
    return t;
}


// Our surfaces, one line a parcel: number, parcel contour, a, b.
struct Resultat {
    int numero;
    double parcelle, a, b, sa, sb;
};

// dmpc_selectionne then CalculeParcelle on every block: the seconds, the
// parcels computed and their surfaces.
double calcul(int modes, std::vector<Resultat>* res, int* calculees)
{
    const double t0 = bench::now();
    CTbl table(0, tri_no_parc, "");
    dmpc_selectionne(&table, 'A');
    double tl = 0, tc = 0, tm = 0;
    const double ts = bench::now() - t0;
    CDMPC doc;
    doc.echelle_plan = 1000;
    if (modes & 6) doc.Ouvre(0);
    CCentroDMPC c;
    CString resume, detail;
    uint8_t communes[500] = {};
    int n = 0;
    // As the computation run does: indexes of the two layers searched.
    std::optional<NoeudsIndexes> index_parcelles, index_divisions;
    if (!std::getenv("BENCH_DMPC_SANS_INDEX")) {
        index_parcelles.emplace(dmpc_couche_cherchee(g_parcs), true);
        index_divisions.emplace(dmpc_couche_cherchee(g_lots), true);
    }
    table.tri->Rewind();
    while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
        double u = bench::now();
        if (!doc.LitCentroDMPC(e->bloc, &c, "")) continue;
        tl += bench::now() - u;
        u = bench::now();
        const int r = doc.CalculeParcelle(modes, &c, g_parcs, g_lots, communes, &resume, &detail, nullptr);
        tc += bench::now() - u;
        if (r < 0) break;
        ++n;
        u = bench::now();
        e_smod(e->bloc);
        tm += bench::now() - u;
        if (res && c.nb_divisions == 2)
            res->push_back({std::atoi(c.numero), c.surface, c.divisions[0]->surf_calculee, c.divisions[1]->surf_calculee,
                            c.divisions[0]->surf_retenue, c.divisions[1]->surf_retenue});
        c.Init();
        e_libere(&e->bloc);
    }
    *calculees = n;
    std::fprintf(stderr, "steps: selection %.3f s, reading %.3f s, computation %.3f s, writing back %.3f s\n", ts, tl, tc, tm);
    return bench::now() - t0;
}

// A parcel number as the parcel reference reads it (four digits at least).
std::string numero(int k)
{
    char t[16];
    std::snprintf(t, sizeof t, "%04d", k);
    return t;
}

const char* const kSchema[] = {
    "CREATE TABLE COMMUNES (CIndex LONG, Ccodep TEXT(2), Ccocom TEXT(3), CNom TEXT(40), CCommune TEXT(50), "
    "[CDépartement] TEXT(50))",
    "CREATE TABLE PApport (AIndex COUNTER, ACommune LONG, ASect TEXT(10), ANParc TEXT(10), AFolio TEXT(12), "
    "ASurfCad DOUBLE, ASurface DOUBLE, AXyCentro TEXT(40), AObservTech TEXT(80), AExploitant LONG, ADrapeau LONG, "
    "ARefContour LONG, ANORDRE LONG, ADmpcNo TEXT(10), ADmpcDate TEXT(20))",
    "CREATE TABLE COMPTES (CFOLIO TEXT(12), NomCourt TEXT(60), CTypeLigne TEXT(30))",
    "CREATE TABLE ZEVExcedantsBrams (XPIndex LONG, ERELIQ TEXT(10), XAffect TEXT(10))",
    "CREATE TABLE ZEVETATPARC (OIndex LONG, ERELIQ TEXT(10), SURF DOUBLE, NDEFI TEXT(10), NoPLAN TEXT(10), "
    "ZTerrier TEXT(5))",
    "CREATE INDEX IX_PAPPORT ON PApport (ACommune, ASect, ANParc)",
    "CREATE INDEX IX_COMPTES ON COMPTES (CFOLIO)",
    "CREATE INDEX IX_OINDEX ON ZEVETATPARC (OIndex)",
};

// The parcel database of the grid's parcels, as a Windows path (the
// project's data file) and its host path.
std::string fixture(const Grille& g, const std::string& dossier)
{
    sys::createDirectories(dossier);
    const std::string chemin = dossier + "\\REMEMB.mdb";
    db::createDatabase(chemin);
    db::Connection c;
    c.open("Data Source=" + db::quoteConnectionValue(chemin));
    for (const char* t : kSchema) c.execute(t);
    c.beginTrans();
    for (int k = 0; k < g.n * g.n; ++k)
        c.execute("INSERT INTO PApport (ACommune, ASect, ANParc, AFolio, ASurfCad) VALUES (38, 'AB', '" +
                  numero(k + 1) + "', '" + std::to_string(100 + k % 500) + "', " +
                  std::to_string(g.sca[static_cast<size_t>(k)]) + ")");
    for (int f = 0; f < 500; ++f)
        c.execute("INSERT INTO COMPTES (CFOLIO, NomCourt) VALUES ('" + std::to_string(100 + f) + "', 'COMPTE " +
                  std::to_string(f) + "')");
    c.commitTrans();
    c.close();
    return chemin;
}

// The same rows through raw prepared statements: per parcel, the parcel
// and its account looked up, its state rows counted, deleted and inserted,
// its record updated, in one transaction. The seconds.
double brut(const std::string& chemin, const std::vector<Resultat>& res)
{
    sqlite3* h = nullptr;
    if (bench::ouvre(chemin, &h) != SQLITE_OK) std::exit(1);
    sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, bench::binaire);
    // The durability the suite's database layer asks for: a write-ahead log
    // that does not wait for the disk at each commit.
    bench::exec(h, "PRAGMA journal_mode=WAL");
    bench::exec(h, "PRAGMA synchronous=NORMAL");
    const double t0 = bench::now();
    auto prepare = [h](const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(h));
            std::exit(1);
        }
        return s;
    };
    sqlite3_stmt* parc = prepare("SELECT AIndex, AFolio, ASurfCad FROM PApport WHERE ACommune=? AND ASect=? AND ANParc=?");
    sqlite3_stmt* compte = prepare("SELECT NomCourt FROM COMPTES WHERE CFOLIO=?");
    sqlite3_stmt* nombre = prepare("SELECT count(*) FROM ZEVETATPARC WHERE OIndex=?");
    sqlite3_stmt* efface = prepare("DELETE FROM ZEVETATPARC WHERE OIndex=?");
    sqlite3_stmt* insere = prepare(
        "INSERT INTO ZEVETATPARC (OIndex, ERELIQ, SURF, NDEFI, NoPLAN, ZTerrier) VALUES (?, ?, ?, ?, ?, '0')");
    sqlite3_stmt* maj = prepare("UPDATE PApport SET AObservTech=?, ASurface=?, AXyCentro=? WHERE AIndex=?");
    bench::exec(h, "BEGIN");
    bench::exec(h, "DELETE FROM ZEVETATPARC WHERE OIndex IN (SELECT AIndex FROM PApport WHERE ACommune=38)");
    bench::exec(h, "COMMIT");
    for (const Resultat& r : res) {
        bench::exec(h, "BEGIN");
        const std::string no = numero(r.numero);
        sqlite3_bind_int(parc, 1, 38);
        sqlite3_bind_text(parc, 2, "AB", 2, SQLITE_STATIC);
        sqlite3_bind_text(parc, 3, no.c_str(), -1, SQLITE_TRANSIENT);
        int index = 0;
        std::string folio;
        if (sqlite3_step(parc) == SQLITE_ROW) {
            index = sqlite3_column_int(parc, 0);
            folio = reinterpret_cast<const char*>(sqlite3_column_text(parc, 1));
        }
        sqlite3_reset(parc);
        sqlite3_bind_text(compte, 1, folio.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(compte);
        sqlite3_reset(compte);
        sqlite3_bind_int(nombre, 1, index);
        sqlite3_step(nombre);
        sqlite3_reset(nombre);
        sqlite3_bind_int(efface, 1, index);
        sqlite3_step(efface);
        sqlite3_reset(efface);
        const double s[2] = {r.sa, r.sb};
        const char* l[2] = {"a", "b"};
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_int(insere, 1, index);
            sqlite3_bind_text(insere, 2, l[i], 1, SQLITE_STATIC);
            sqlite3_bind_double(insere, 3, s[i]);
            sqlite3_bind_text(insere, 4, l[i], 1, SQLITE_STATIC);
            sqlite3_bind_int(insere, 5, r.numero);
            if (sqlite3_step(insere) != SQLITE_DONE) std::exit(1);
            sqlite3_reset(insere);
        }
        const std::string obs = "a=" + std::to_string(r.a) + ";b=" + std::to_string(r.b) + ";";
        sqlite3_bind_text(maj, 1, obs.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(maj, 2, r.parcelle);
        sqlite3_bind_text(maj, 3, "0,0", -1, SQLITE_STATIC);
        sqlite3_bind_int(maj, 4, index);
        sqlite3_step(maj);
        sqlite3_reset(maj);
        bench::exec(h, "COMMIT");
    }
    const double t = bench::now() - t0;
    for (sqlite3_stmt* s : {parc, compte, nombre, efface, insere, maj}) sqlite3_finalize(s);
    sqlite3_close(h);
    return t;
}

// The state rows of a database, "OIndex SURF" sorted, one a line.
std::vector<std::string> etats(const std::string& chemin)
{
    sqlite3* h = nullptr;
    std::vector<std::string> v;
    if (bench::ouvre(chemin, &h, true) != SQLITE_OK) return v;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT OIndex, SURF FROM ZEVETATPARC ORDER BY OIndex, SURF", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        v.push_back(std::to_string(sqlite3_column_int(s, 0)) + " " + std::to_string(sqlite3_column_double(s, 1)));
    sqlite3_finalize(s);
    sqlite3_close(h);
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_dmpc DIR [n]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int n = argc > 2 ? std::atoi(argv[2]) : 100;
    sys::setMessageBoxHandler(oui);
    const Grille g = grille(n);
    const Donnees d = donnees(g);
    ecrit_lignes(dir + "/parcs.txt", d.parcs);
    ecrit_lignes(dir + "/lots.txt", d.lots);
    {
        FILE* f = std::fopen((dir + "/points.txt").c_str(), "w");
        for (size_t k = 0; k < d.points.size(); k += 3)
            std::fprintf(f, "%zu %.2f %.2f %.2f %.2f %.2f %.2f\n", k / 3 + 1, d.points[k].x, d.points[k].y,
                         d.points[k + 1].x, d.points[k + 1].y, d.points[k + 2].x, d.points[k + 2].y);
        std::fclose(f);
    }
    std::printf("%d parcels, %zu PARCS lines, %zu LOTS lines\n", n * n, d.parcs.size(), d.lots.size());

    // Mode 1: selection and computation; its peak with the drawing and base.
    double t1 = 0, integration = 0;
    long pic1 = 0;
    bench::enfant("mode 1", [&] {
        integration = prepare(g, d);
        std::vector<Resultat> res;
        int calculees = 0;
        const double t = calcul(1, &res, &calculees);
        FILE* f = std::fopen((dir + "/nous.txt").c_str(), "w");
        for (const Resultat& r : res)
            std::fprintf(f, "%d %.6f %.6f %.6f %.0f %.0f\n", r.numero, r.parcelle, r.a, r.b, r.sa, r.sb);
        std::fclose(f);
        std::fprintf(stderr, "integration of the lines %.3f s; %d parcels computed\n", integration, calculees);
        return t;
    }, t1, pic1);
    std::printf("mode 1: dmpc_selectionne + CalculeParcelle  %8.3f s  peak %ld kB\n", t1, pic1);

    // Mode 15 against the parcel database, then the raw statements.
    const std::string chemin = fixture(g, "C:\\DMPCB1"), copie = fixture(g, "C:\\DMPCB2");
    double t15 = 0, tb = 0;
    long pic15 = 0, picb = 0;
    bench::enfant("mode 15", [&] {
        prepare(g, d);
        chtdef.m_Fichiers = chemin;
        int calculees = 0;
        const double t = calcul(15, nullptr, &calculees);
        std::fprintf(stderr, "mode 15: %d parcels computed\n", calculees);
        return t / calculees;
    }, t15, pic15);
    std::vector<Resultat> res;
    {
        FILE* f = std::fopen((dir + "/nous.txt").c_str(), "r");
        Resultat r{};
        while (f && std::fscanf(f, "%d %lf %lf %lf %lf %lf", &r.numero, &r.parcelle, &r.a, &r.b, &r.sa, &r.sb) == 6)
            res.push_back(r);
        if (f) std::fclose(f);
    }
    bench::enfant("raw", [&] { return brut(sys::hostPath(copie), res) / static_cast<double>(res.size()); }, tb, picb);
    const auto a = etats(sys::hostPath(chemin)), b = etats(sys::hostPath(copie));
    std::printf("mode 15 per parcel  %8.1f us   raw prepared statements per parcel %8.1f us   %.2fx (goal <= 2)\n",
                t15 * 1e6, tb * 1e6, t15 / tb);
    std::printf("state rows: ours %zu, raw %zu, same: %s\n", a.size(), b.size(), a == b ? "yes" : "no");
    if (a != b && !a.empty() && !b.empty()) std::printf("  first: '%s' against '%s'\n", a[0].c_str(), b[0].c_str());
    return 0;
}
