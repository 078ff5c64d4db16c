// Affairs of a region drawn from the office database:
//   an office database of 100,000 parcels and 10,000 chantier rows with
//   20-point OBJECT outlines over 100 km x 100 km; a region holding 10 % of
//   them (a square of 31.6 km).
//   query: DrawAffaires(0, 7, region), every row read and made ready to draw
//     (labels, outline filtering) with no destination, against the sqlite3
//     shell running the same two SELECTs (output to /dev/null), and an R*Tree
//     query of the same boxes (in-process SQLite).
//   host: DrawAffaires(1, 7, region) into a drawing of the CAD host through
//     the plug-in's callbacks (blocks with their TEXTE attribute, layers,
//     xdata, polylines), the drawing in CC47 and the office in Lambert 93:
//     the time inside the drawing calls per entity drawn.
//   map: DrawAffaires(2, 7, region) into the buffer of a map dialog (the
//     sample portal scripts' page), then the buffer run in the page.
//   peak memory of each (own process).
//   filter: FilterMinMaxObj over a 1 MB OBJECT text against a plain
//     std::from_chars scan of its numbers.
//   bench_region <sample datas.mdb> <samples/Projections.DEF>
//   BENCH_PARCELLES, BENCH_CHANTIERS: the row counts; BENCH_PARTIES: the
//   parts to run ("query,shell,rtree,host,map"; all by default).
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Enfant.h"
#include "Mesure.h"
#include "SqliteBrut.h"
#include "TemporaryRoot.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/Database.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/FiltreObjets.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

using Horloge = std::chrono::steady_clock;
using bench::binaire;
using bench::ms;
// Windows-style path of the generated office database. The suite receives it as it stands, while
// code that calls SQLite directly needs sys::hostPath(kBase).
constexpr const char* kBase = "C:\\BENCH\\region.mdb";
// Generated coordinates run from 600000 to 699999 in x and from 6700000 to 6799999 in y, as g() %
// kCote stays below kCote.
constexpr long kX0 = 600000, kY0 = 6700000, kCote = 100000;
constexpr long kRegion = 31623;  // sqrt(0.1) x 100 km
// The row counts (BENCH_PARCELLES, BENCH_CHANTIERS override them).
long nombre(const char* nom, long defaut)
{
    // An empty variable counts as unset and gives the default. kChantiers must not come out as 0,
    // because construit() takes i % kChantiers.
    const char* v = std::getenv(nom);
    return v && *v ? std::atol(v) : defaut;
}
const long kParcelles = nombre("BENCH_PARCELLES", 100000);
const long kChantiers = nombre("BENCH_CHANTIERS", 10000);

// Its statements are long: an error shows their beginning.
void exec(sqlite3* h, const std::string& sql) { bench::exec(h, sql, 200); }

// A 20-point outline around (x, y), offsets from the first point.
std::string contour(long x, long y, std::mt19937& g)
{
    // The header ends at the first ';', the first point is absolute, every later point is an
    // offset closed by '!', and '}' ends the object. filtre() relies on exactly this layout.
    std::string s = "C,_TL_,0;" + std::to_string(x) + "," + std::to_string(y) + "!";
    for (int i = 1; i < 20; ++i) {
        const double a = i * 6.283185307179586 / 20;
        const long r = 50 + static_cast<long>(g() % 100);
        // The radius lies between 50 and 149, and the extra -100 shifts the outline to the left of
        // its first point. For i = 5 and r = 120 the angle is a quarter turn, so the offset is
        // -100,120; for i = 10 it is -220,0.
        s += std::to_string(static_cast<long>(r * std::cos(a)) - 100) + "," +
             std::to_string(static_cast<long>(r * std::sin(a))) + "!";
    }
    return s + "}";
}

// Fills a copy of the sample database, so the sample itself is never changed. The generator has a
// fixed seed, so the same row counts give the same table contents on every run.
void construit(const char* sample)
{
    sys::createDirectories("C:\\BENCH");
    if (!sys::copyFile(sys::windowsPath(sample), kBase, false)) {
        std::fprintf(stderr, "cannot copy %s\n", sample);
        std::exit(1);
    }
    sqlite3* h = nullptr;
    bench::ouvre(sys::hostPath(kBase), &h);
    // SQLite collations belong to one connection, so this raw handle needs its own TAVIK. Without
    // it, a statement that has to compare with that collation fails with an error.
    sqlite3_create_collation(h, "TAVIK", SQLITE_UTF8, nullptr, binaire);
    // One transaction holds every insert; otherwise each row would be committed on its own and the
    // preparation would take far longer.
    exec(h, "BEGIN");
    // GAFFAIRES is not emptied, so the sample's own affairs stay beside the generated ones.
    exec(h, "DELETE FROM GPARCELLES; DELETE FROM GCHTMinMax;");
    // The recursive query counts from 1 to kChantiers and makes one affair per number. Number 7
    // gives R-7 with SEC_ACT 1 (7 % 6) and FAM1OPE 4 (1 + 7 % 4).
    exec(h, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kChantiers) + ") "
            "INSERT INTO GAFFAIRES (REF_ARC, ATITRE, SEC_ACT, FAM1OPE, TCOM_INSEE) "
            "SELECT 'R-' || i, 'Affaire ' || i, i % 6, 1 + i % 4, '45234' FROM n");
    std::mt19937 g(31);
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, PSECTION, NUM_PAR, CENT_X, CENT_Y, RAYON) "
                       "VALUES (?, '45234', 'AB', ?, ?, ?, ?)",
                       -1, &p, nullptr);
    for (long i = 1; i <= kParcelles; ++i) {
        // Parcels are dealt round the affairs in turn: with 10,000 affairs, parcel 9,999 goes to
        // R-10000 and parcel 10,000 to R-1. With the default counts each generated affair gets ten
        // parcels.
        const std::string ref = "R-" + std::to_string(1 + i % kChantiers);
        // SQLITE_TRANSIENT makes SQLite take its own copy, as the binding outlives the string,
        // which dies at the end of the iteration.
        sqlite3_bind_text(p, 1, ref.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(p, 2, i);
        sqlite3_bind_int64(p, 3, kX0 + static_cast<long>(g() % kCote));
        sqlite3_bind_int64(p, 4, kY0 + static_cast<long>(g() % kCote));
        sqlite3_bind_int(p, 5, 5 + static_cast<int>(g() % 40));
        sqlite3_step(p);
        // A stepped statement must be reset before its parameters can be bound again for the next
        // row.
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_prepare_v2(h,
                       "INSERT INTO GCHTMinMax (REF_ARC, NOM_CHT, TITRE_CHT, X_MIN, Y_MIN, X_MAX, Y_MAX, OBJECT) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &p, nullptr);
    for (long i = 1; i <= kChantiers; ++i) {
        const std::string ref = "R-" + std::to_string(i);
        const long x = kX0 + static_cast<long>(g() % kCote), y = kY0 + static_cast<long>(g() % kCote);
        sqlite3_bind_text(p, 1, ref.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, ref.c_str(), -1, SQLITE_TRANSIENT);
        const std::string titre = "Chantier " + std::to_string(i);
        sqlite3_bind_text(p, 3, titre.c_str(), -1, SQLITE_TRANSIENT);
        // The box is a fixed margin around the first point, wide enough for any outline contour()
        // makes: x offsets stay between -249 and 41, y offsets between -149 and 149. If the radii
        // in contour() grow, these margins must grow too.
        sqlite3_bind_int64(p, 4, x - 300);
        sqlite3_bind_int64(p, 5, y - 200);
        sqlite3_bind_int64(p, 6, x + 100);
        sqlite3_bind_int64(p, 7, y + 200);
        const std::string o = contour(x, y, g);
        sqlite3_bind_text(p, 8, o.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    exec(h, "COMMIT");
    sqlite3_close(h);
}

struct Compteur : CAcadFunctions {
    long n = 0;
    int GAcadDrawCentro(double*, double, const char*, const char*, const char*) override { return ++n, 1; }
    int GAcadDrawBox(double*, double*, const char*, const char*, const char*) override { return ++n, 1; }
    int GAcadDrawObj(const char*, const char*, const char*, const char*, long*) override { return ++n, 1; }
};

// The host's callbacks timed: the time spent inside the drawing calls (a
// steady clock read twice a call), the first call of each kind apart (it
// reads the block file and makes the layers).
struct Chrono : CAcadFunctions {
    // The callbacks the calls are passed on to. They are borrowed, not owned, and must outlive
    // this object.
    CAcadFunctions* hote;
    // ms covers every call, the first ones included; premiersMs is the part of it spent in the
    // first call of each kind, so the steady cost is the difference of the two.
    double ms = 0, premiersMs = 0;
    long appels = 0, premiers = 0;
    // Indexed by the sorte given to mesure(): 0 for GAcadDrawCentro, 1 for GAcadDrawBox, 2 for
    // GAcadDrawObj. A new kind needs a larger array.
    bool vu[3] = {false, false, false};
    explicit Chrono(CAcadFunctions* h) : hote(h) {}
    template <class F>
    int mesure(int sorte, F f)
    {
        // Only the forwarded call lies between the two clock readings; the bookkeeping comes
        // after. The result goes back unchanged, so the caller behaves as it would without the
        // timer.
        const auto a = Horloge::now();
        const int r = f();
        const double dt = std::chrono::duration<double, std::milli>(Horloge::now() - a).count();
        ms += dt;
        ++appels;
        if (!vu[sorte]) {
            vu[sorte] = true;
            premiersMs += dt;
            ++premiers;
        }
        return r;
    }
    int GAcadDrawCentro(double* c, double r, const char* l, const char* t, const char* p) override
    {
        return mesure(0, [&] { return hote->GAcadDrawCentro(c, r, l, t, p); });
    }
    int GAcadDrawBox(double* a, double* b, const char* l, const char* t, const char* p) override
    {
        return mesure(1, [&] { return hote->GAcadDrawBox(a, b, l, t, p); });
    }
    int GAcadDrawObj(const char* o, const char* l, const char* t, const char* p, long* b) override
    {
        return mesure(2, [&] { return hote->GAcadDrawObj(o, l, t, p, b); });
    }
};

// A map dialog made the current one.
class CarteBanc : public CGeolocDlg {
public:
    void rendCourante() { s_pCourante = this; }
};

// The path is relative to the source tree fixed at build time by TAVIK_SOURCE_DIR, so that tree
// must still be there when the program runs.
std::string source(const char* chemin)
{
    std::string s;
    sys::readFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/" + chemin), s);
    return s;
}

// The parts to run (BENCH_PARTIES: names separated by commas; all when unset).
bool partie(const char* nom)
{
    const char* v = std::getenv("BENCH_PARTIES");
    if (!v || !*v) return true;
    // Commas on both sides make only whole names match: "query,map" becomes ",query,map,", where
    // ",map," is found but ",ma," is not. Spaces are not removed, so the list must have none.
    const std::string l = std::string(",") + v + ",";
    return l.find(std::string(",") + nom + ",") != std::string::npos;
}

// The region runs from 630000 to 661623 in x and from 6730000 to 6761623 in y, well inside the
// generated square, so no side of it is cut off by the edge of the data.
const double kBoite[4] = {kX0 + 30000.0, kY0 + 30000.0, kX0 + 30000.0 + kRegion, kY0 + 30000.0 + kRegion};

// Builds the database once, then hands each chosen part to bench::enfant, which fills in its time
// and peak memory. A part left out keeps its 0 in the summary, so the ratio means something only
// when both query and shell have run.
int region(const char* sample, const char* projections)
{
    construit(sample);
    // Set before any part starts, because the query, host and map parts all draw from the database
    // named here.
    pvg->EnLigne = 1;
    std::strcpy(pvg->BaseGestion, kBase);
    long rows = 0;
    double tNous = 0, tShell = 0, tRtree = 0, tHote = 0, tCarte = 0;
    long mNous = 0, mShell = 0, mRtree = 0, mHote = 0, mCarte = 0;
    if (partie("query")) bench::enfant("query", [&] {
        Compteur c;
        CDialGesUlme d(nullptr);
        // DrawAffaires gets a local copy, as kBoite is constant; the host and map parts do the
        // same.
        double b[4] = {kBoite[0], kBoite[1], kBoite[2], kBoite[3]};
        g_InitGesUlme();
        // The clock starts after the dialog is built and g_InitGesUlme() has run, so only
        // DrawAffaires is measured.
        const auto a = Horloge::now();
        const int n = d.DrawAffaires(0, 7, b);
        const double t = ms(a, Horloge::now());
        std::printf("query: %d rows drawable\n", n);
        std::fflush(stdout);
        return t;
    }, tNous, mNous);
    // The same two SELECTs in the shell (left() is substr(); the joins
    // compare the references as bytes, as the collation does).
    const long xmin = static_cast<long>(kBoite[0]), ymin = static_cast<long>(kBoite[1]);
    // The corners are whole numbers, so the casts to long lose nothing and the shell compares with
    // the same limits as the suite.
    const long xmax = static_cast<long>(kBoite[2]), ymax = static_cast<long>(kBoite[3]);
    char sql[2000];
    // Each WHERE is an overlap test, low side against the region's maximum and high side against
    // its minimum, hence the order xmax, xmin, ymax, ymin. A parcel centred at x = 629980 with
    // radius 30 reaches 630010 and so passes the x test although its centre is outside.
    std::snprintf(sql, sizeof sql,
                  "SELECT * FROM (GAFFAIRES RIGHT JOIN GPARCELLES ON GAFFAIRES.REF_ARC COLLATE BINARY = GPARCELLES.REF_ARC) "
                  "LEFT JOIN GCommunes ON substr(GAFFAIRES.TCOM_INSEE,1,5) = GCommunes.TCOM_INSEE COLLATE BINARY "
                  "WHERE CENT_X-RAYON<=%ld AND CENT_X+RAYON>=%ld AND CENT_Y-RAYON<=%ld AND CENT_Y+RAYON>=%ld ;"
                  "SELECT * FROM (GAFFAIRES RIGHT JOIN GCHTMinMax ON GAFFAIRES.REF_ARC COLLATE BINARY = GCHTMinMax.REF_ARC) "
                  "LEFT JOIN GCommunes ON substr(GAFFAIRES.TCOM_INSEE,1,5) = GCommunes.TCOM_INSEE COLLATE BINARY "
                  "WHERE X_MIN<=%ld AND X_MAX>=%ld AND Y_MIN<=%ld AND Y_MAX>=%ld ;",
                  xmax, xmin, ymax, ymin, xmax, xmin, ymax, ymin);
    const std::string hote = sys::hostPath(kBase);
    if (partie("shell")) bench::enfant("shell", [&] {
        // The time includes starting the shell and opening the database, as well as running and
        // printing both SELECTs.
        const auto a = Horloge::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // _exit leaves at once without flushing the output buffers inherited by the fork,
            // which would print the parent's pending text a second time.
            if (!std::freopen("/dev/null", "w", stdout)) ::_exit(3);
            ::execl("/usr/bin/sqlite3", "sqlite3", hote.c_str(), sql, static_cast<char*>(nullptr));
            ::_exit(2);
        }
        int e = 0;
        ::waitpid(pid, &e, 0);
        return ms(a, Horloge::now());
    }, tShell, mShell);
    if (partie("rtree")) bench::enfant("rtree", [&] {
        sqlite3* h = nullptr;
        bench::ouvre(":memory:", &h);
        // The index lives in memory and the office database is only attached as its source.
        // Filling the index happens before the clock starts, so the figure is for the search
        // alone.
        exec(h, "ATTACH '" + hote + "' AS b");
        exec(h, "CREATE VIRTUAL TABLE r USING rtree(id, x0, x1, y0, y1)");
        exec(h, "INSERT INTO r SELECT \"INDEX\", CENT_X-RAYON, CENT_X+RAYON, CENT_Y-RAYON, CENT_Y+RAYON FROM b.GPARCELLES");
        // Ids must be unique within the R*Tree, so the chantier boxes are moved up by 1,000,000.
        // This holds as long as the parcels' INDEX values stay at or below that number.
        exec(h, "INSERT INTO r SELECT 1000000+\"Index\", X_MIN, X_MAX, Y_MIN, Y_MAX FROM b.GCHTMinMax");
        const auto a = Horloge::now();
        sqlite3_stmt* p = nullptr;
        // The R*Tree keeps 32-bit floats, which hold whole numbers exactly up to 16,777,216.
        // Coordinates below 7,000,000 are therefore not rounded, and the overlap test gives the
        // same answer as the SQL above.
        sqlite3_prepare_v2(h, "SELECT id FROM r WHERE x0<=?1 AND x1>=?2 AND y0<=?3 AND y1>=?4", -1, &p, nullptr);
        sqlite3_bind_int64(p, 1, xmax);
        sqlite3_bind_int64(p, 2, xmin);
        sqlite3_bind_int64(p, 3, ymax);
        sqlite3_bind_int64(p, 4, ymin);
        long n = 0;
        while (sqlite3_step(p) == SQLITE_ROW) ++n;
        sqlite3_finalize(p);
        const double t = ms(a, Horloge::now());
        std::printf("rtree: %ld boxes\n", n);
        std::fflush(stdout);
        sqlite3_close(h);
        return t;
    }, tRtree, mRtree);
    std::string dessin;
    if (partie("host")) bench::enfant("host", [&] {
        sys::createDirectories("C:\\TAVIK_32\\INI");
        std::string def;
        sys::readFile(sys::windowsPath(projections), def);
        sys::replaceFile("C:\\TAVIK_32\\INI\\Projections.DEF", def);
        CtesProj::InitProjections(1);
        // The chantier file must be complete on disk before chtdef.Set() is given its name; its
        // PROJECTION line is what sets the drawing's projection apart from the office's.
        sys::replaceFile("C:\\BENCH\\R.CHT", "$VARCHT;TITRE;Region\r\n$GESULME;PROJECTION;LZ93-CC47\r\n");
        // The office's blocks (with their TEXTE attribute) beside the chantier.
        sys::createDirectories("C:\\BENCH\\INSERTS");
        for (const char* b : {"3GCHT.DWG", "2GCENTRO.DWG"})
            sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/wyn/INSERTS/" + b),
                          std::string("C:\\BENCH\\INSERTS\\") + b, false);
        chtdef.Set("C:\\BENCH\\R.CHT", 0);
        // The working database is a pointer to this local object, so it has to stay alive until
        // the drawing is finished and its entities are counted.
        cad::Database db(true);
        cad::setWorkingDatabase(&db);
        gesulme_rappel_cree();
        isInArxFunction = 1;  // as SGEOMAKE runs it: no command to interrupt per entity
        // The current callbacks are captured before Chrono takes their place on the next line. In
        // the other order Chrono would forward to itself and never return.
        Chrono chrono(vfVar.pAcadFunctions);
        vfVar.pAcadFunctions = &chrono;
        CDialGesUlme d(nullptr);
        double b[4] = {kBoite[0], kBoite[1], kBoite[2], kBoite[3]};
        g_InitGesUlme();
        const auto a = Horloge::now();
        const int n = d.DrawAffaires(1, 7, b);
        const double t = ms(a, Horloge::now());
        // Opened for reading once the clock has stopped, to count what really reached model space;
        // if it can't be opened the count is 0.
        cad::ObjectPtr<cad::BlockTableRecord> ms_(db.modelSpaceId(), cad::OpenMode::Read);
        const size_t entites = ms_ ? ms_->entityIds().size() : 0;
        // The calls left after the first of each kind, held to at least 1 so that the division
        // below never has a zero divisor.
        const double suite = std::max(1L, chrono.appels - chrono.premiers);
        double charge[1] = {0};
        getloadavg(charge, 1);
        // The two averages have different divisors: the first uses entities in model space, the
        // second calls. With 520 ms in 10,002 calls, of which two first calls took 20 ms, the
        // second figure is 500 ms over 10,000 calls, or 50 us.
        const std::string ligne = fundal::formatC(
            "%d drawn, %zu entities; drawing calls %.1f ms: %.2f us per entity; without the first call of each kind "
            "(block file, layers: %.1f ms): %.2f us (load average %.1f)",
            n, entites, chrono.ms, 1000.0 * chrono.ms / std::max<size_t>(1, entites), chrono.premiersMs,
            1000.0 * (chrono.ms - chrono.premiersMs) / suite, charge[0]);
        std::printf("host: %s\n", ligne.c_str());
        std::fflush(stdout);
        // The parent prints it again in the summary.
        sys::replaceFile("C:\\BENCH\\dessin.txt", ligne);
        return t;
    }, tHote, mHote);
    {
        // The part ran in a process of its own, so what it put in its variables is not visible
        // here; the file carries its result line across.
        sys::readFile("C:\\BENCH\\dessin.txt", dessin);
    }
    if (partie("map")) bench::enfant("map", [&] {
        CtesProj::InitProjections(1);
        CarteBanc c;
        c.m_UrlDepart = "C:\\BENCH\\carte.htm";
        // The portal scripts are pasted into the page, so it loads without any other file. The
        // InitMap() line comes last, because it calls functions that must already be defined.
        sys::replaceFile("C:\\BENCH\\carte.htm",
                         "<html><head><title>banc</title></head><body style='margin:0'>"
                         "<div id=ulmeCarte style='position:absolute;left:0;top:0;right:0;bottom:0'></div>"
                         "<input id=_CMDE_ type=hidden value=''><script>" +
                             source("samples/TAVIK_32/GEOFONCIER/VazEzerFunc.js") +
                             source("samples/TAVIK_32/GEOFONCIER/utils.js") +
                             source("samples/TAVIK_32/GEOFONCIER/GeoFoncier.js") +
                             "\nInitMap();GSetCenter(261800,6250500);G_ECHELLE=5000;UpdateUlmeView();</script></body></html>");
        // Without a web engine the part gives -1 in place of a time and the rest of the benchmark
        // goes on.
        if (!c.Create()) {
            std::printf("map: no map dialog (no web engine)\n");
            return -1.0;
        }
        // The page loads through the window messages, so they have to be pumped while waiting. The
        // wait ends when bit 0x2 of m_Phase is set or after 60 seconds, and the run goes on in
        // both cases.
        const auto fin = Horloge::now() + std::chrono::seconds(60);
        while (!(c.m_Phase & 0x2) && Horloge::now() < fin) {
            ui::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The dialog must be the current one before DrawAffaires runs with destination 2.
        c.rendCourante();
        CDialGesUlme d(nullptr);
        double b[4] = {kBoite[0], kBoite[1], kBoite[2], kBoite[3]};
        g_InitGesUlme();
        const auto a = Horloge::now();
        const int n = d.DrawAffaires(2, 7, b);
        // Splits the total in two: up to here the query and the filling of the buffer, after it
        // the run of the buffer in the page.
        const auto texte = Horloge::now();
        c.DrawBuffer(nullptr);
        const double t = ms(a, Horloge::now());
        com::Variant nb;
        // Counted after t is fixed, so the total does not include it.
        c.GetPage()->runScript("String(document.querySelectorAll('#ulmeDessin *').length)", &nb);
        std::printf("map: %d drawn into the buffer (%.1f ms with the query), script run %.1f ms; %s page elements\n",
                    n, ms(a, texte), ms(texte, Horloge::now()), nb.narrow().c_str());
        std::fflush(stdout);
        c.destroy();
        return t;
    }, tCarte, mCarte);
    (void)rows;
    std::printf("query (DrawAffaires, no destination): %.1f ms, peak %ld KB\n", tNous, mNous);
    std::printf("sqlite3 shell, same two SELECTs:      %.1f ms, peak %ld KB (ratio %.2f)\n", tShell, mShell,
                tNous / tShell);
    std::printf("R*Tree query of the boxes:            %.2f ms, peak %ld KB\n", tRtree, mRtree);
    std::printf("host (DrawAffaires into the drawing): %.1f ms, peak %ld KB\n   %s\n", tHote, mHote, dessin.c_str());
    std::printf("map (DrawAffaires into the map buffer, then run): %.1f ms, peak %ld KB\n", tCarte, mCarte);
    return 0;
}

// FilterMinMaxObj over a 1 MB text against a from_chars scan of its numbers.
int filtre()
{
    std::mt19937 g(7);
    std::string t;
    while (t.size() < 1000000) t += contour(kX0 + static_cast<long>(g() % kCote), kY0 + static_cast<long>(g() % kCote), g);
    // The same region as kBoite, in whole numbers, as FilterMinMaxObj is called here with a box of
    // longs.
    const long boite[4] = {kX0 + 30000, kY0 + 30000, kX0 + 30000 + kRegion, kY0 + 30000 + kRegion};
    // The best of 20 trials is kept for each side, which leaves out trials slowed by other work on
    // the machine. 1e30 is larger than any real time, so the first trial always replaces it.
    double meilleur = 1e30, pair = 1e30;
    int n = 0;
    long somme = 0;
    for (int essai = 0; essai < 20; ++essai) {
        // Each trial gets a new copy, made before the clock starts, so whatever the filter does to
        // its text reaches neither the next trial nor the scan, which reads t.
        std::string c = t;
        auto a = Horloge::now();
        n = FilterMinMaxObj(c, boite, 0);
        meilleur = std::min(meilleur, ms(a, Horloge::now()));
        a = Horloge::now();
        // The peer: every number of the points read, nothing else.
        const char* p = t.data();
        const char* fin = p + t.size();
        long s = 0;
        while (p < fin) {
            const char* q = static_cast<const char*>(std::memchr(p, ';', static_cast<size_t>(fin - p)));
            if (!q) break;
            // Skips the header and stands on the first number. In "650000,6750000!-100,120!}" the
            // first pass reads 650000 and 6750000 and stops after the '!', the second reads -100
            // and 120, and the '}' then ends the object.
            p = q + 1;
            while (p < fin && *p != '}') {
                long x = 0, y = 0;
                auto r = std::from_chars(p, fin, x);
                r = std::from_chars(r.ptr + 1, fin, y);
                // The numbers are folded into a sum that is printed at the end, so the optimizer
                // can't drop the scan as having no effect.
                s += x ^ y;
                p = r.ptr + 1;
            }
        }
        somme += s;
        pair = std::min(pair, ms(a, Horloge::now()));
    }
    std::printf("FilterMinMaxObj 1 MB: %.3f ms (%d objects touch); from_chars scan: %.3f ms (ratio %.2f) [%ld]\n",
                meilleur, n, pair, meilleur / pair, somme & 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    // When this returns true the run is already over and status is its result. Otherwise this
    // process goes on with the benchmark itself.
    if (bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc < 3) {
        std::fprintf(stderr, "bench_region <sample datas.mdb> <Projections.DEF>\n");
        return 2;
    }
    // Needs neither the sample nor the database. Its output is flushed before region() starts
    // other processes, as text still in the buffer would be copied by a fork.
    filtre();
    std::fflush(stdout);
    return region(argv[1], argv[2]);
}
