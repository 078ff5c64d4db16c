// The final geocodification: the raw result of zone CI turned into the
// plan of zone CF (pieces snapped, chained, smoothed and styled; symbols
// aligned on the nearest line).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/geocodif/CDialCodif.h"
#include "wyn/geocodif/Codif.h"
#include "wyn/geocodif/DessinSemi.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/geocodif/Pages.h"
#include "wyn/geocodif/Parametres.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// A z of this value on a piece's second end flags that end as still to be snapped. est_marque
// tests it on stored vectors, codif_finale on records before they are stored.
constexpr double kMarque = 789.0;
// One grade in radians, 400 to the turn: the 30 grades allowed when snapping are 27 degrees.
constexpr double kGrade = M_PI / 200;

bool vivant(const _UENT* r) { return r && r->marque == MARQUE_VIVANT && r->genre != 0; }

bool est_poly(const _UENT* r) { return r->type == T_POLYLINE || r->type == T_TAVIKPOLY || r->type == T_LWPOLYLINE; }

// Walks the genre 2 records that follow the header and passes over those that are not T_VERTEX;
// null when there is none.
_UENT* premier_vertex(_UENT* r)
{
    for (_UENT* v = r->suivant; vivant(v) && v->genre == 2; v = v->suivant)
        if (v->type == T_VERTEX) return v;
    return nullptr;
}

_UENT* vertex_suivant(_UENT* v)
{
    for (_UENT* s = v ? v->suivant : nullptr; vivant(s) && s->genre == 2; s = s->suivant)
        if (s->type == T_VERTEX) return s;
    return nullptr;
}

// The end of a piece: a LINE's end point, a polyline's second vertex.
double* fin_piece(_UENT* r)
{
    if (r->type == T_LINE) return r->e.pts[1];
    // A polyline with fewer than two vertices gives null, which callers must test.
    _UENT* v = vertex_suivant(premier_vertex(r));
    return v ? v->v.pt : nullptr;
}

// A line or arc vector's two ends (null for other types).
int32_t* bouts(Vecteur* v, int k)
{
    // The last digit alone decides, so a vector set aside by ecarte_contours (52 raised to 62)
    // still reads as 52. The pointer returned leads into the vector itself: writing through it
    // moves the end.
    const int t = v->type % 10 + 50;
    if (t != 52 && t != 53) return nullptr;
    return reinterpret_cast<VecteurLigne*>(v)->pts[k];
}

bool est_marque(const int32_t* p, const Projet* prj)
{
    double r[3];
    // Stored coordinates are integers, so the mark is compared in drawing units after conversion
    // and with a small margin.
    prj_base_vers_pt(r, p, prj);
    return std::fabs(r[2] - kMarque) < 1e-6;
}

// Within half a turn of the reference.
double proche_de(double a, double ref)
{
    while (a - ref > M_PI) a -= 2 * M_PI;
    while (ref - a > M_PI) a += 2 * M_PI;
    return a;
}

// The settings codif_finale changes, read before it touches them, so that each way out can put
// them back.
struct Etat {
    Projet* ancien = nullptr;
    double tolerance = 0;
    int8_t itg = 0;
    char zon[30] = {};
};

// Draws a record in the drawing: 1 when made.
int fabrique(_UENT* r) { return e_make(r) == 5100 ? 1 : 0; }

// A vector end that a marked piece may snap to, in the order of the walk
// of the application (vector by vector, start then end).
struct Bout {
    // x and y are in drawing units for the distance tests, p the stored integers that get copied
    // when this end is chosen. ordre / 2 identifies the vector and the remainder the end.
    double x, y;
    long ordre;
    const int32_t* p;
};

}  // namespace

// The snapping of the marked pieces of a layer onto the ends of the
// application's vectors: the pieces left alone drawn in colour 230 and
// removed. The number drawn so.
//   Only the ends within 70 m (the first bound of the score) of a piece's
//   start are looked at, kept sorted by x; ties go to the first in the
//   walk's order, as a walk of every end gives (codif_parcours_complet).
int codif_accroche(Couche* couche, Application* tout, Projet* prj, const wau_jeu* jeu)
{
    int dessines = 0;
    std::vector<Vecteur*> marques;
    for (Vecteur* v = vc_premier(couche); v; v = vect_suivant(couche, v)) {
        // The second end is the one tested, for the mark is carried there; a piece's start is a
        // real position and serves as the origin of the search.
        int32_t* b = bouts(v, 1);
        if (b && est_marque(b, prj)) marques.push_back(v);
    }
    if (marques.empty()) return 0;
    const bool complet = codif_parcours_complet != 0;
    std::vector<Bout> bouts_tries;
    std::unordered_map<const Vecteur*, long> ordres;
    // The vectors removed meanwhile (by their order / 2).
    std::unordered_set<long> retires;
    long n = 0;
    auto ajoute = [&](const int32_t* c, long ordre) {
        // An end still marked is no target: its place is not settled yet. It comes in later, once
        // snapped.
        if (!c || est_marque(c, prj)) return;
        double pc[3];
        prj_base_vers_pt(pc, c, prj);
        const Bout b{pc[0], pc[1], ordre, c};
        // Inserting at the upper bound keeps the list sorted by x, which the lower_bound search
        // below relies on, also for ends added while pieces are being snapped.
        auto i = std::upper_bound(bouts_tries.begin(), bouts_tries.end(), b.x,
                                  [](double x, const Bout& o) { return x < o.x; });
        bouts_tries.insert(i, b);
    };
    for (Vecteur* w = vc_premier(tout); w; w = vect_suivant(tout, w), n += 2) {
        const int t = w->type % 10 + 50;
        // Recorded in both modes, and for vectors of any type, so that the numbering follows the
        // walk exactly: vector i has orders 2i and 2i + 1.
        ordres.emplace(w, n);
        if (complet) continue;
        if (t == 51) ajoute(w->pts[0], n);
        else if (t == 52 || t == 53) {
            ajoute(bouts(w, 0), n);
            ajoute(bouts(w, 1), n + 1);
        }
    }
    // Gives -1 for a vector that was not met in the application's walk; such a piece has no order
    // by which to exclude or register its ends.
    auto ordre_de = [&](Vecteur* v) {
        const auto i = ordres.find(v);
        return i == ordres.end() ? -1L : i->second;
    };
    for (Vecteur* v : marques) {
        int32_t* a = bouts(v, 0);
        int32_t* b = bouts(v, 1);
        double pa[3], pb[3];
        prj_base_vers_pt(pa, a, prj);
        prj_base_vers_pt(pb, b, prj);
        // The direction from start to marked end is what the piece offers as a hint; its present
        // length plays no part in the score.
        const double D = std::atan2(pb[1] - pa[1], pb[0] - pa[0]);
        double meilleur = 70.0;
        const int32_t* choisi = nullptr;
        const long propre = ordre_de(v);
        auto essaie = [&](double x, double y, const int32_t* p) {
            const double d = std::hypot(x - pa[0], y - pa[1]);
            // The angle is brought near D before subtracting: heading 3.1 and bearing -3.1 would
            // differ by 6.2, but the bearing becomes 3.183 and the gap 0.083 radian, about 5.3
            // grades.
            const double g = std::fabs(D - proche_de(std::atan2(y - pa[1], x - pa[0]), D)) / kGrade;
            // 35 m of distance weigh as much as 30 grades: an end at 35 m and 10 grades scores 40.
            // The distance must also stay within the best score so far, so after that 40 an end at
            // 42 m straight ahead is refused though it would score 36. The result thus depends on
            // the order of the tries.
            if (d >= 0.05 && d <= meilleur && g <= 30 && d * 30 / 35 + g < meilleur) {
                meilleur = d * 30 / 35 + g;
                choisi = p;
            }
        };
        if (complet) {
            // Every other vector's ends, in the walk's order.
            for (Vecteur* w = vc_premier(tout); w; w = vect_suivant(tout, w)) {
                if (w == v) continue;
                const int t = w->type % 10 + 50;
                for (int k = 0; k < (t == 51 ? 1 : 2); ++k) {
                    const int32_t* c = t == 51 ? w->pts[0] : (t == 52 || t == 53) ? bouts(w, k) : nullptr;
                    if (!c || est_marque(c, prj)) continue;
                    double pc[3];
                    prj_base_vers_pt(pc, c, prj);
                    essaie(pc[0], pc[1], c);
                }
            }
        } else {
            // The ends of the box, then the walk's rule in the walk's order:
            // none beyond 70 m could pass it (d <= best <= 70).
            std::vector<const Bout*> proches;
            // The list is sorted by x, so this jumps to the left side of the box and the loop
            // stops at its right side; y, the piece's own ends and removed vectors are sorted out
            // one by one.
            auto i = std::lower_bound(bouts_tries.begin(), bouts_tries.end(), pa[0] - 70.0,
                                      [](const Bout& o, double x) { return o.x < x; });
            for (; i != bouts_tries.end() && i->x <= pa[0] + 70.0; ++i)
                if (std::fabs(i->y - pa[1]) <= 70.0 && !(propre >= 0 && i->ordre / 2 == propre / 2) &&
                    !retires.count(i->ordre / 2))
                    proches.push_back(&*i);
            // The box delivers the ends by x, but essaie depends on the order of its calls, so the
            // walk's order is put back before trying them.
            std::sort(proches.begin(), proches.end(), [](const Bout* x, const Bout* y) { return x->ordre < y->ordre; });
            for (const Bout* c : proches) essaie(c->x, c->y, c->p);
        }
        if (choisi) {
            // The stored integers are copied whole, altitude included, so both ends become
            // identical and the mark disappears from this one.
            std::memcpy(b, choisi, 3 * sizeof(int32_t));
            // The end moved: now an end that the next pieces may meet.
            if (propre >= 0 && !complet) ajoute(b, propre + 1);
            continue;
        }
        // Alone: drawn as it is so that the user sees it.
        _UENT* r = e_alloc(1, nullptr);
        if (!r) continue;
        r->type = T_POLYLINE;
        char ltype[40];
        std::snprintf(ltype, sizeof ltype, "%s", couche->nom);
        e_write(r, 6, ltype);
        char calque[] = "0";
        e_write(r, 8, calque);
        e_wau_applique(r, jeu, 6);
        r->e.c62 = 230;
        // The width under code 41 is passed on when it is present, not 0 and not _RVIDE; memcpy
        // avoids reading a double at an unaligned address.
        if (const void* l = vect_lit_code(v, 41)) {
            double w;
            std::memcpy(&w, l, sizeof w);
            if (w != 0 && w != _RVIDE) e_write(r, 42, &w);
        }
        for (const double* p : {static_cast<const double*>(pa), static_cast<const double*>(pb)}) {
            _UENT* x = e_ajoute(2, r);
            if (!x) break;
            x->type = T_VERTEX;
            std::memcpy(x->v.pt, p, sizeof x->v.pt);
            // The bulge belongs to the vertex that starts the arc and is the tangent of a quarter
            // of its angle: a half turn, pi, gives 1.
            if (p == pa && v->type % 10 + 50 == 53)
                x->v.renflement = std::tan(reinterpret_cast<const VecteurArc*>(v)->angle / 4);
        }
        if (_UENT* s = e_ajoute(2, r)) s->type = T_SEQEND;
        dessines += fabrique(r);
        e_libere(&r);
        // Noted before the vector goes: its start may be in bouts_tries, whose pointer would lead
        // into a removed vector, and no later piece may snap to it.
        if (propre >= 0) retires.insert(propre / 2);
        vect_supprime(v);
    }
    return dessines;
}

namespace {

// The vectors that a closed contour took (a side marked as holding one)
// set aside from the lines that follow (their type raised by 10 until the
// line search clears the marks at its end).
void ecarte_contours(Couche* c)
{
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
        if (!bouts(v, 0)) continue;
        // Raising the type by 10 hides the vector from tests on the full type, while bouts and
        // other tests on the last digit still know it.
        if ((v->dg[0] | v->dg[1]) & 64) v->type = static_cast<uint8_t>(v->type + 10);
        // Keeps the five low bits, among them bit 0 that oriente reads, and clears the contour
        // marks above them.
        v->dg[0] &= 31;
        v->dg[1] &= 31;
    }
}

// An open chain turned the way its first piece was drawn: kept when the
// piece was stored as drawn and the chain starts at its start point, or
// neither; reversed otherwise.
void oriente(_UENT* c, Projet* prj)
{
    _UENT* v0 = premier_vertex(c);
    if (!v0) return;
    // The chain's first vertex remembers the stored vector it came from; without that link, or
    // when it is no line or arc, the chain is left as it stands.
    ent_handle h = {v0->source[0], v0->source[1]};
    Vecteur* piece = static_cast<Vecteur*>(eh_record(h));
    const int32_t* debut = piece ? bouts(piece, 0) : nullptr;
    if (!debut) return;
    double a[3];
    prj_base_vers_pt(a, debut, prj);
    const bool drapeau = (piece->dg[1] & 1) != 0;
    const bool au_debut = std::hypot(v0->v.pt[0] - a[0], v0->v.pt[1] - a[1]) <= 0.0001;
    // The flag says whether the piece was stored as drawn, au_debut whether the chain starts at
    // the piece's start. Stored as drawn but entered from its end: the two differ and the chain is
    // reversed.
    if (drapeau != au_debut) ent_poly_inverse(c);
}

// A chain drawn with its layer's style, smoothed.
int dessine_chaine(_UENT* c, Couche* couche, const wau_jeu* jeu, Projet* prj, bool contour)
{
    // A closed contour has no start to respect, so its direction is left alone.
    if (!contour) oriente(c, prj);
    std::strncpy(c->e.ltype, couche->nom, sizeof c->e.ltype - 1);
    c->e.ltype[sizeof c->e.ltype - 1] = 0;
    char calque[] = "0";
    e_write(c, 8, calque);
    e_wau_applique(c, jeu, 6);
    // On layers whose name begins with 'L' or 'P', a chain without a width of its own takes the
    // first non-zero one among its vertices, stored in hundred-thousandths: 25000 gives 0.25.
    if ((couche->nom[0] == 'L' || couche->nom[0] == 'P') && (c->e.reels[4] == _RVIDE || c->e.reels[4] == 0))
        for (_UENT* v = premier_vertex(c); v; v = vertex_suivant(v))
            if (v->v.largeur != 0) {
                const double w = v->v.largeur / 100000.0;
                e_write(c, 42, &w);
                break;
            }
    if (est_poly(c)) {
        e_contexte_poly ctx{};
        // The smoothing works on an object opened from the record, which must be closed again
        // before the record is drawn.
        e_poly_ouvre(&ctx, c, 1 | 2 | 8, nullptr, nullptr);
        if (ctx.objet) poly_lissage(ctx.objet, 3, 0.0);
        e_poly_ferme(&ctx);
    }
    return fabrique(c);
}

}  // namespace

// Non-zero makes codif_accroche try the ends of each vector in turn instead of those in the sorted
// box: slower, with the same rule and order.
int codif_parcours_complet = 0;

// Selected entities are either redrawn at once with their layer prefix or, for lines and
// polylines, stored as vectors by layer. The layers are then snapped, cleaned, chained and drawn,
// and last the flagged symbols are turned along the nearest stored line. Returns the number of
// entities drawn.
int codif_finale(CDialCodif* d, int mode)
{
    if (!codif_param_pret()) return 0;
    CDialParamCodif* P = g_pParamCodif;
    const wau_jeu* jeu = codif_jeu(P, true);
    Etat etat;
    // Must be read before the temporary project is made current, or the former one could not be
    // restored.
    etat.ancien = prj_cherche(-1);
    etat.tolerance = variables_generales.TOL;
    etat.itg = variables_generales.ITG;
    ProjetTemporaire temporaire("$GEOCODIF$");
    Projet* prj = temporaire.p;
    if (!prj) {
        _print("\nMANQUE DE MEMOIRE\n");
        return 0;
    }
    prj_rend_courant(prj);
    tbl_cache_raz();
    // Declared after temporaire and so destroyed before it: the former project is current again by
    // the time the temporary one goes. It covers the early returns as well.
    struct Restaure {
        Etat& e;
        ~Restaure()
        {
            variables_generales.TOL = e.tolerance;
            vb_distance_fixe(e.tolerance);
            variables_generales.ITG = e.itg;
            if (e.ancien) prj_rend_courant(e.ancien);
        }
    } restaure{etat};
    Application* tout = va_init("TOUT", -2, "*", nullptr, prj);
    if (!tout) {
        _print("\nMANQUE DE MEMOIRE\n");
        return 0;
    }
    const std::string carnet = geomesure_fichier_carnet();
    std::string base = P->DCF;
    if (base.empty()) {
        base = carnet;
        const size_t point = base.rfind('.'), barre = base.find_last_of("\\/");
        if (point != std::string::npos && (barre == std::string::npos || point > barre)) base.resize(point);
    }
    const std::string fichier = base + "_" + P->zD + ".dwg";
    if (codif_zone_active(P->zD, fichier, "Geocodification Traitee").empty()) return 0;
    const double sT = P->Tolerance();
    // A tolerance outside 0 to 1 is ignored and the current one stays in force.
    if (sT > 0 && sT < 1) vb_distance_fixe(sT);

    cad::AdsName ss = {0, 0};
    int choisis = 0;
    if (mode == 1) {
        const std::string filtre = "X;8=" + P->zC + "$*";
        choisis = ss_get_filtre(filtre.c_str(), ss, d ? d->hwnd() : 0);
    } else {
        _print("\nSélectionez les Entités à Traiter en Codif Finale : ");
        choisis = ss_get_filtre("", ss, d ? d->hwnd() : 0);
    }
    if (choisis <= 0) return 0;
    std::vector<cad::ObjectId> ids;
    ss_ids_visibles(ss, ids, 4);
    if (ids.empty()) return 0;

    int faits = 0;
    std::vector<cad::ObjectId> de_cote, alignes;
    std::vector<Couche*> couches;
    // Pieces with a marked end wait for the second pass, so that they are stored after the settled
    // ones.
    for (int passe = 0; passe < 2; ++passe) {
        const std::vector<cad::ObjectId>& liste = passe == 0 ? ids : de_cote;
        std::vector<cad::ObjectId> suivants;
        for (const cad::ObjectId& id : liste) {
            cad::Object* o = nullptr;
            if (cad::openObject(o, id, cad::OpenMode::Read) != cad::eOk) continue;
            _UENT* r = nullptr;
            const int lu = c_entget(o, &r, 1);
            o->close();
            RecordGarde garde(r);
            if (!lu || !r || r->type == T_POINT) continue;
            if (r->type != T_LINE && !est_poly(r)) {
                e_layer_prefixe(r);
                if (!fabrique(r)) continue;
                ++faits;
                // e_dernier_id is the symbol just drawn, so it must be taken before anything else
                // is. Line weight 25 is the flag asking for alignment.
                if (r->type == T_INSERT && r->e.epaisseur_ligne == 25) alignes.push_back(e_dernier_id);
                continue;
            }
            if (!r->e.ltype[0]) continue;
            for (char* c = r->e.ltype; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            if (est_poly(r))
                if (_UENT* v0 = premier_vertex(r))
                    if (v0->v.renflement == 0.1)
                        if (_UENT* v1 = vertex_suivant(v0)) {
                            const double L = std::hypot(v1->v.pt[0] - v0->v.pt[0], v1->v.pt[1] - v0->v.pt[1]);
                            // A bulge of exactly 0.1 becomes 0.4 on short pieces, those under 42
                            // times the tolerance: with 0.02, below 0.84. It is done before
                            // storing, so the vector already holds the stronger curve.
                            if (L > 0 && sT > 0 && L / 420 / sT < 0.1) v0->v.renflement = 0.4;
                        }
            if (passe == 0) {
                const double* f = fin_piece(r);
                if (f && std::fabs(f[2] - kMarque) < 1e-6) {
                    de_cote.push_back(id);
                    continue;
                }
            }
            // The line type name, now in capitals, is the layer's key: entities that differ in
            // case alone share a layer.
            Couche* c = reinterpret_cast<Couche*>(vc_cherche(r->e.ltype, 'Q', prj));
            if (!c) {
                c = vc_init(r->e.ltype, "*", "*", "6,70,41,822", 0, prj);
                if (!c) {
                    _print("MANQUE DE MEMOIRE\n");
                    return faits;
                }
                std::snprintf(tout->nom, sizeof tout->nom, "%s", "TOUT");
                couches.push_back(c);
            }
            // Bit 0 of ITG is raised for the storing of an entity of an 'S' layer and put back
            // straight after, so it does not leak into the next entity.
            variables_generales.ITG = r->e.ltype[0] == 'S' ? static_cast<int8_t>(etat.itg | 1) : etat.itg;
            vc_integre_entite(r, c);
            variables_generales.ITG = etat.itg;
        }
        (void)suivants;
    }
    for (Couche* c : couches) {
        // Snapping comes before the cleaning and chaining: the marked ends must have their real
        // place by then, and pieces left alone are already drawn and gone.
        faits += codif_accroche(c, tout, prj, jeu);
        vc_boite_recalcule(c, 1);
        vc_epure(c, 0, 0, 5, 2147483647);
        vc_dg0(c);
        vc_raz(c);
        if (c->nom[0] == 'S') {
            // The closed contours; then the lines of the vectors that no
            // contour used.
            for (int garde = 0; garde < 1000000; ++garde) {
                _UENT* k = vc_conts(c, 5);
                // The end may come as null or as the VC_FIN_CONTOURS value, which is no record;
                // both are tested before the guard takes hold of k.
                if (!k || k == VC_FIN_CONTOURS) break;
                RecordGarde g(k);
                faits += dessine_chaine(k, c, jeu, prj, true);
            }
            ecarte_contours(c);
        }
        for (int garde = 0; garde < 1000000; ++garde) {
            _UENT* k = vc_polys(c, 1, 3, 5);
            if (!k || k == VC_FIN_CONTOURS) break;
            RecordGarde g(k);
            faits += dessine_chaine(k, c, jeu, prj, false);
        }
        vc_raz(c);
    }
    // Read while the working tolerance is still in force; restaure puts the former one back on
    // leaving.
    const double dist = 2 * variables_generales.TOL;
    for (const cad::ObjectId& id : alignes) {
        cad::BlockReference* b = nullptr;
        if (cad::openObject(b, id, cad::OpenMode::Write) != cad::eOk) continue;
        // The weight that served as the flag is taken off, whether or not a line is found nearby.
        b->setLineWeight(-1);
        const cad::Point3 p = b->position();
        const double q[3] = {p.x, p.y, p.z};
        int32_t ip[3];
        prj_pt_vers_base(ip, q, prj);
        int trouve = 0;
        double distance = 0;
        int32_t proche[3];
        Vecteur* v = vc_proche(tout, ip, "52,53", 2, dist, 0.0, &trouve, &distance, proche);
        if (v && bouts(v, 0)) {
            double a[3], c[3];
            prj_base_vers_pt(a, bouts(v, 0), prj);
            prj_base_vers_pt(c, bouts(v, 1), prj);
            double g = std::atan2(c[1] - a[1], c[0] - a[0]);
            // A line has two directions; the one within a quarter turn of the symbol's present
            // rotation is kept. For a symbol at 0 and a line at 170 degrees, the cosine is
            // negative and the result 350, so it does not turn upside down.
            if (std::cos(g - b->rotation()) < 0) g += M_PI;
            b->setRotation(g);
        }
        b->close();
    }
    codif_rafraichit(d);
    prompt_str("\n");
    return faits;
}
