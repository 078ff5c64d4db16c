// The geocodification in the CAD host, one run:
//   - the codes of a 30,000-line field book over 10,000 points (symbols,
//     two-point symbols, lines, keypad lines, texts, colours, rectangles,
//     circles, errors) parsed and drawn, line by line as the intermediate
//     geocodification runs them;
//   - the final geocodification's snapping of 10^4 keypad pieces among
//     10^4 other pieces: the ends within 70 m found by their boxes against
//     the walk of every end, on two identical vector bases; both must give
//     the same snaps.
// Each prints its seconds (the codes also their entities by kind); the
// process's peak memory at the end.
#include <cmath>
#include <map>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/Mesure.h"
#include "bench/TemporaryRoot.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/geocodif/Codif.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/polyline/tavik_poly.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"

namespace {

using bench::now;
using bench::peakKb;

const char kWau[] =
    "N,1,1,BATI\r\nN,2,3,VOIRIE\r\nN,3,2,VEGETAL\r\n"
    "P,3,SYMTOPO,0,1000,5,8{TIT!Symboles}\r\nP,4,LIGTOPO,0,2000,3,6{TIT!Lignes}\r\n"
    "S,1007,1,1REGARD,VOIRIE\r\nS,1007,1,2REGARD,VOIRIE\r\n"
    "S,1012,1,1ARBRE,VEGETAL\r\nS,1012,1,2ARBRE,VEGETAL\r\nS,1012,1,3ARBRE,VEGETAL\r\n"
    "L,2003,1,BORDURE,VOIRIE\r\nL,2005,1,SMUR,BATI\r\n";

void bloc(cad::Database* db, const char16_t* nom)
{
    cad::ObjectPtr<cad::SymbolTable> t(db->blockTableId(), cad::OpenMode::Write);
    auto* b = new cad::BlockTableRecord();
    b->setName(nom);
    cad::ObjectId id;
    t->add(id, b);
    b->close();
}

// A two-vertex polyline record of the linetype.
_UENT* piece(const double a[3], const double b[3])
{
    _UENT* r = e_alloc(1, nullptr);
    r->type = T_POLYLINE;
    char lt[] = "BORDURE", calque[] = "0";
    e_write(r, 6, lt);
    e_write(r, 8, calque);
    for (const double* p : {a, b}) {
        _UENT* v = e_ajoute(2, r);
        v->type = T_VERTEX;
        for (int k = 0; k < 3; ++k) v->v.pt[k] = p[k];
    }
    e_ajoute(2, r)->type = T_SEQEND;
    return r;
}

struct Base {
    ProjetTemporaire t{"$BENCH$"};
    Application* tout = nullptr;
    Couche* couche = nullptr;
};

// 10^4 pieces 5 to 30 m long and 10^4 keypad pieces (2 m, in one of the
// eight directions, their end at 789) over a 5 km square.
void remplit(Base& b, unsigned graine)
{
    prj_rend_courant(b.t.p);
    b.tout = va_init("TOUT", -2, "*", nullptr, b.t.p);
    b.couche = vc_init("BORDURE", "*", "*", "6,70,41,822", 0, b.t.p);
    std::mt19937 alea(graine);
    std::uniform_real_distribution<double> u(0, 5000), l(5, 30), a(0, 2 * M_PI);
    for (int i = 0; i < 20000; ++i) {
        const double p[3] = {u(alea), u(alea), 100};
        double q[3];
        if (i % 2 == 0) {
            const double g = a(alea), d = l(alea);
            q[0] = p[0] + d * std::cos(g), q[1] = p[1] + d * std::sin(g), q[2] = 101;
        } else {
            const double g = static_cast<int>(a(alea) / (M_PI / 4)) * (M_PI / 4);
            q[0] = p[0] + 2 * std::cos(g), q[1] = p[1] + 2 * std::sin(g), q[2] = 789.0;
        }
        _UENT* r = piece(p, q);
        vc_integre_entite(r, b.couche);
        e_libere(&r);
    }
}

// The layer's line ends after the snapping, in chain order.
std::vector<int32_t> bouts(Base& b)
{
    std::vector<int32_t> r;
    for (Vecteur* v = vc_premier(b.couche); v; v = vect_suivant(b.couche, v)) {
        const auto* l = reinterpret_cast<const VecteurLigne*>(v);
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c) r.push_back(l->pts[k][c]);
    }
    return r;
}

}  // namespace

int main(int, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    // The plug-in's polyline, as its load registers it.
    tavik_poly::rxInit();
    cad::Document* doc = cad::newDocument();
    for (const char16_t* n : {u"1REGARD", u"2REGARD", u"1ARBRE", u"2ARBRE", u"3ARBRE"}) bloc(doc->database(), n);
    sys::createDirectories("C:\\BENCH");
    sys::replaceFile("C:\\BENCH\\TABL0020.WAU", kWau);
    wau_jeu* jeu = wau_charge("C:\\BENCH\\TABL0020.WAU");
    if (!jeu) {
        std::fprintf(stderr, "no WAU set\n");
        return 1;
    }

    // The field book: every point measured from three lines.
    CLinesPoints points;
    CLinesCarnet carnet;
    std::mt19937 alea(78);
    std::uniform_real_distribution<double> u(0, 3000);
    char t[200];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(t, sizeof t, "TY=FF;No=P%d;_X=%.3f;_Y=%.3f;_Z=%.3f", i, u(alea), u(alea), 100 + i * 0.001);
        points.Add(t, 0);
    }
    const char* codes[12] = {"12",     "12..", "L3.",     "L3.6", "Tx/Mur", ".5",
                             "R3/2/1", "",     "C3/1.5", "7:12", "L5./E0.3", "Z9"};
    carnet.Add("TY=S;02=P0", 0);
    for (int i = 1; i < 30000; ++i) {
        const char* c = codes[(i * 7) % 12];
        std::snprintf(t, sizeof t, "TY=V;05=P%d%s%s", (i * 3) % 10000, *c ? ";60=" : "", c);
        carnet.Add(t, 0);
    }
    codif_tables(&carnet, &points);
    codif_contexte.jeu = jeu;
    codif_contexte.page_symboles = 3;
    codif_contexte.page_lignes = 4;
    codif_contexte.hauteur = 0.5;
    double t0 = now();
    for (int i = 0; i < carnet.GetSize(); ++i) {
        codif_contexte.ligne = i;
        codif_ligne(i);
    }
    const double intermediaire = now() - t0;
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, 1, doc->database());
    std::printf("codes: %d lines, %zu entities drawn, %.3f s\n", carnet.GetSize(), ids.size(), intermediaire);
    {
        std::map<std::string, int> n;
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            if (e) ++n[e->isA() ? e->isA()->dxfName : "?"];
        }
        for (auto& [k, v] : n) std::printf("  %s %d\n", k.c_str(), v);
    }

    // The snapping, by boxes then by every end, on the same pieces.
    double temps[2];
    std::vector<int32_t> resultats[2];
    int seuls[2];
    for (int complet = 0; complet < 2; ++complet) {
        Base b;
        remplit(b, 125);
        codif_parcours_complet = complet;
        t0 = now();
        seuls[complet] = codif_accroche(b.couche, b.tout, b.t.p, jeu);
        temps[complet] = now() - t0;
        resultats[complet] = bouts(b);
    }
    codif_parcours_complet = 0;
    size_t vecteurs = resultats[0].size() / 6;
    std::printf("snapping: %zu pieces left, %d drawn alone (%d every end); boxes %.3f s, every end %.3f s, "
                "ratio %.4f; same snaps: %s\n",
                vecteurs, seuls[0], seuls[1], temps[0], temps[1], temps[0] / temps[1],
                resultats[0] == resultats[1] && seuls[0] == seuls[1] ? "yes" : "NO");
    std::printf("peak %ld kB\n", peakKb());
    return resultats[0] == resultats[1] ? 0 : 1;
}
