/*
 * Gives LISP the operations on polylines: reversal, end-to-end joining, selection of what lies in
 * a contour, moving an end, area adjustment, merging of adjacent surfaces. Each entry point pulls
 * its arguments in order, turns entity names or record handles into _UENT records, works on those,
 * then hands a result back to LISP. The two joins build and create their new entity before
 * deleting the sources, so a failed creation costs nothing. Selection and merging go through a
 * temporary project of the vector base, and most tolerances come from variables_generales. One
 * state outlives a call: selection_precedente, which holds the set last returned by S_ASELECT.
 */
#include "wyn/script/LispJointures.h"

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/vectorbase/AjusteSurface.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Gardes.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Epuration.h"
#include "wyn/vectorbase/Integration.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// Accepts null, so callers test a failed read and a wrong type in one go. Genre 1 is the main
// record; its vertices are genre 2 records chained behind it by suivant.
bool est_poly(const _UENT* r)
{
    return r && r->genre == 1 && r->type == T_POLYLINE;
}

// Plan distance: z is ignored although the points have three coordinates, so two ends at different
// heights can still count as touching.
double dist2(const double a[3], const double b[3])
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

bool meme_nom(const int64_t a[2], const int64_t b[2])
{
    return a[0] == b[0] && a[1] == b[1];
}

// The record of an entity-name argument: a drawing entity read into a new
// record (owned), or a record handle's record.
struct Lu {
    _UENT* r = nullptr;
    // True for a record read from the drawing, which the destructor then frees. A record reached
    // through a handle belongs to whoever made the handle and must outlive this object.
    bool propre = false;
    int64_t nom[2] = {0, 0};
    Lu() = default;
    // Not copyable: two copies with propre set would free the same record twice.
    Lu(const Lu&) = delete;
    Lu& operator=(const Lu&) = delete;
    ~Lu()
    {
        if (propre && r) e_libere(&r);
    }
};

// nom is filled whatever the outcome; S_ASELECT needs it later to take the polyline out of its own
// selection. The result is false when neither route gave a record.
bool lu_de(Lu& x, const void* valeur)
{
    std::memcpy(x.nom, valeur, sizeof x.nom);
    // -1 from eh_decode means the name is not a record handle, so it is read as a drawing entity.
    // A handle that decodes but is no longer valid leaves r null.
    if (eh_decode(x.nom, nullptr, nullptr) == -1) {
        x.r = AutoCAD_lit_e_s(nullptr, x.nom, 1);
        x.propre = x.r != nullptr;
    } else if (eh_valide(x.nom) >= 1) {
        x.r = static_cast<_UENT*>(eh_record(x.nom));
    }
    return x.r != nullptr;
}

}  // namespace

// ---- Reversal.

int S_RETOURNE()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return lisp_erreur_arg();
    int64_t h[2];
    std::memcpy(h, a.v, sizeof h);
    // A vertex handle (genre 2) is accepted as well as a main record: e_principal brings it back
    // to its polyline.
    const int genre = eh_valide(h);
    auto* r = genre == 1 || genre == 2 ? static_cast<_UENT*>(eh_record(h)) : nullptr;
    if (r) r = e_principal(r);
    if (!est_poly(r)) return cad::retNil();
    e_complete(r);
    int n = 0;
    {
        // Cutting alters the record it is given, and the number of pieces must be known before the
        // user is asked. The trial cut is therefore made on a copy, so that a cancel at the prompt
        // leaves r whole.
        RecordGarde copie(e_scopie(nullptr, r, -1));
        if (!copie) return cad::retNil();
        std::vector<_UENT*> pieces;
        n = e_poly_decoupe(copie.r, pieces);
        // The copy is the first entry: the guard frees it.
        for (size_t i = 1; i < pieces.size(); ++i) e_libere(&pieces[i]);
    }
    if (n < 1) return cad::retNil();
    bool choisi = false;
    double cible[3] = {0, 0, 0};
    if (n > 1) {
        cad::Point3 p;
        const int rc = cad::getPoint(nullptr, u">> Point sur Troncon a inverser <RETURN pour Tous> : ", p);
        if (rc == cad::RTCAN) return cad::retT();
        if (rc < 0) return cad::retNil();
        // Plain RETURN gives neither RTNORM nor a negative code here, so choisi stays false and
        // every piece is reversed. The same happens when no vertex is found near the point.
        if (rc == cad::RTNORM && p.x != _RVIDE) {
            const double q[3] = {p.x, p.y, p.z};
            if (_UENT* v = ent_pt_proche(r, q, variables_generales.TOL, nullptr, nullptr, nullptr, nullptr, 0)) {
                // Copied by value, as the cut that follows rearranges the records behind v.
                std::memcpy(cible, v->v.pt, sizeof cible);
                choisi = true;
            }
        }
    }
    std::vector<_UENT*> pieces;
    // This time r itself is cut. It is the first entry of pieces, so freeing the entries here
    // would free the caller's record; they are glued back together further down instead.
    if (n > 1) e_poly_decoupe(r, pieces);
    else pieces.push_back(r);
    int somme = 0;
    for (_UENT* p : pieces) {
        // A piece is recognised by the exact x and y of the chosen vertex, with no tolerance,
        // since both come from the same record. A vertex shared by two pieces selects both.
        if (choisi) {
            bool tient = false;
            for (_UENT* v = ent_poly_premier_vertex(p); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant)
                if (v->v.pt[0] == cible[0] && v->v.pt[1] == cible[1]) tient = true;
            if (!tient) continue;
        }
        somme += e_invsens(p);
    }
    if (pieces.size() > 1) e_poly_recolle(pieces);
    // The value carried by the main record changes sign with the direction. _RVIDE marks an unset
    // field and must not be negated, or it would pass for a real value.
    if (r->e.reels[4] != _RVIDE) r->e.reels[4] = -r->e.reels[4];
    return cad::retInt(somme);
}

// ---- Joining end to end.

namespace {

// Limit on entities besides the first: the table may hold 2000 in all.
constexpr int kJointsMax = 1999;

struct Morceau {
    _UENT* r = nullptr;
    int64_t nom[2] = {0, 0};
};

// Points into the vertex record, so the result holds as long as that vertex is neither freed nor
// moved. Null for a polyline without vertices.
const double* debut(_UENT* p)
{
    const _UENT* v = ent_poly_premier_vertex(p);
    return v ? v->v.pt : nullptr;
}

const double* fin(_UENT* p)
{
    const _UENT* v = ent_poly_dernier_vertex(p);
    return v ? v->v.pt : nullptr;
}

// A missing end touches nothing, and a gap of exactly tol counts as touching.
bool touche(const double* a, const double* b, double tol)
{
    return a && b && dist2(a, b) <= tol;
}

void libere_tous(std::vector<Morceau>& t)
{
    for (Morceau& m : t)
        if (m.r) e_libere(&m.r);
}

}  // namespace

// Joins to the first entity the lines, arcs and polylines that follow it end to end, in any order
// and direction. Returns the number of pieces joined, the first not counted, or nil when nothing
// joins or the new entity cannot be created. Pieces that find no place in the chain stay in the
// drawing.
int S_JOIND()
{
    cad::AdsName nom0 = {0, 0};
    if (arg_suivant_entite(nom0) != cad::RTENAME) return lisp_erreur_arg();
    _UENT* premier = AutoCAD_lit_e_s(nullptr, nom0, 1);
    if (!premier || premier->genre != 1 || !ent_en_polyligne(premier) || !est_poly(premier)) {
        if (premier) e_libere(&premier);
        return lisp_erreur_arg();
    }
    e_complete(premier);
    const double l42 = premier->e.reels[4];
    // The main record's value is handed down to the vertices whose own width is 0, then cleared on
    // the record. l42 keeps it for the new polyline.
    if (premier->e.reels[2] != _RVIDE || premier->e.pts[0][2] != 0) {
        if (l42 != _RVIDE)
            for (_UENT* v = ent_poly_premier_vertex(premier); v && v->type == T_VERTEX; v = v->suivant)
                if (e_lit_larg(v) == 0) e_ecrit_larg(v, l42);
        premier->e.reels[4] = _RVIDE;
    }
    // A first entity whose two ends already coincide has no free end to join to.
    if (touche(debut(premier), fin(premier), _ecpt)) {
        e_libere(&premier);
        return cad::retNil();
    }
    std::vector<Morceau> table;
    table.push_back({premier, {nom0[0], nom0[1]}});
    cad::AdsName nom = {0, 0};
    while (arg_suivant_entite(nom) == cad::RTENAME) {
        // The first entity is often part of the set passed after it; joining it to itself would
        // make no sense.
        if (meme_nom(nom, nom0)) continue;
        // Tested before the read: with 2000 entries in the table, one more name stops the call,
        // and the records already read are freed.
        if (static_cast<int>(table.size()) > kJointsMax) {
            libere_tous(table);
            return lisp_erreur("\nS_JOIND : 2000 entites au plus\n");
        }
        _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
        if (!r) continue;
        bool pris = false;
        // Lines and arcs become polyline records so that the chaining below handles one type.
        // Others, and those whose conversion fails, are dropped without an error.
        if (r->genre == 1 && (r->type == T_LINE || r->type == T_ARC)) {
            pris = ent_en_polyligne(r) != 0 && est_poly(r);
        } else if (est_poly(r)) {
            ent_poly_retire_doublon_fin(r);
            pris = true;
        }
        if (!pris) {
            e_libere(&r);
            continue;
        }
        table.push_back({r, {nom[0], nom[1]}});
    }
    if (table.size() < 2) {
        libere_tous(table);
        return cad::retNil();
    }
    // The chain, head to tail, as indices into the table.
    std::deque<size_t> chaine{0};
    std::vector<bool> joint(table.size(), false);
    // The first entity is in the chain from the start, so n counts the others.
    joint[0] = true;
    const double tol = variables_generales.TOL;
    int n = 0;
    // The ends of the pieces not joined yet do not move: read once.
    std::vector<const double*> debuts(table.size()), fins(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        debuts[i] = debut(table[i].r);
        fins[i] = fin(table[i].r);
    }
    // Each round attaches one piece, then starts again because an end of the chain has moved.
    // Example: 0 runs (0,0) to (10,0), 1 runs (20,0) to (10,0), 2 runs (0,0) to (0,5). Round one
    // finds end on end, reverses 1 and puts it last; the chain now ends at (20,0). Round two finds
    // start on start, reverses 2 and puts it first. The chain is 2, 0, 1 and n is 2. A round that
    // attaches nothing ends the loop.
    for (bool encore = true; encore;) {
        encore = false;
        // Read afresh each round: reversing a piece makes its entries in debuts and fins out of
        // date, which does no harm as a joined piece is not looked up there again.
        const double* S = debut(table[chaine.front()].r);
        const double* E = fin(table[chaine.back()].r);
        for (size_t i = 1; i < table.size(); ++i) {
            if (joint[i]) continue;
            _UENT* r = table[i].r;
            const double *s = debuts[i], *e = fins[i];
            // Start on start or end on end means the piece runs the wrong way and is reversed
            // before it goes in. The two other cases already run with the chain.
            if (touche(S, s, tol)) {
                ent_poly_inverse(r);
                chaine.push_front(i);
            } else if (touche(E, e, tol)) {
                ent_poly_inverse(r);
                chaine.push_back(i);
            } else if (touche(E, s, tol)) {
                chaine.push_back(i);
            } else if (touche(S, e, tol)) {
                chaine.push_front(i);
            } else {
                continue;
            }
            joint[i] = true;
            ++n;
            encore = true;
            break;
        }
    }
    if (n == 0) {
        libere_tous(table);
        return cad::retNil();
    }
    _UENT* nouveau = e_copie(nullptr, premier, 3);
    if (!nouveau) {
        libere_tous(table);
        return cad::retNil();
    }
    // Marks the main record as followed by vertices, which are added below.
    nouveau->e.c66 = 1;
    if (_UENT* s = e_ajoute(2, nouveau)) s->type = T_SEQEND;
    // Pieces of 3 and 2 vertices give 4: the last vertex of the first piece is left out. Where the
    // gap was within TOL but not zero, the joint takes the position of the following piece's first
    // vertex.
    for (size_t k = 0; k < chaine.size(); ++k) {
        _UENT* p = table[chaine[k]].r;
        _UENT* dernier = ent_poly_dernier_vertex(p);
        for (_UENT* v = ent_poly_premier_vertex(p); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
            // Each piece's last vertex repeats the next piece's first.
            if (v == dernier && k + 1 < chaine.size()) break;
            _UENT* c = e_ajoute(2, nouveau);
            if (!c) break;
            e_copie(c, v, 3);
            c->type = T_VERTEX;
        }
    }
    if (nouveau->e.c70[0] & 8) ent_poly_2d3d(nouveau);
    else ent_poly_3d2d(nouveau);
    // The copy was made from a record whose value may have been cleared above, so the original one
    // is put back.
    nouveau->e.reels[4] = l42;
    // Made first, so that a failure leaves the drawing as it was.
    const bool fait = e_make(nouveau) == cad::RTNORM;
    e_libere(&nouveau);
    // Goes through the chain and not the table, so that entities left unjoined are not deleted.
    if (fait)
        for (size_t i : chaine) ut_entdel(table[i].nom);
    libere_tous(table);
    if (!fait) return cad::retNil();
    return cad::retInt(n);
}

// ---- Selection inside a polyline.

namespace {

// The set of the previous call, freed at the next one.
cad::AdsName selection_precedente = {0, 0};

using Segment = std::array<double, 4>;

// The 2D segments of a LINE or of a POLYLINE record (the closing one of a
// closed polyline too); bulges are taken as their chords.
std::vector<Segment> segments_de(const _UENT* r)
{
    std::vector<Segment> s;
    if (!r) return s;
    if (r->type == T_LINE) {
        s.push_back({r->e.pts[0][0], r->e.pts[0][1], r->e.pts[1][0], r->e.pts[1][1]});
        return s;
    }
    if (r->type != T_POLYLINE) return s;
    const double* premier = nullptr;
    const double* avant = nullptr;
    for (const _UENT* v = r->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
        if (avant) s.push_back({avant[0], avant[1], v->v.pt[0], v->v.pt[1]});
        else premier = v->v.pt;
        avant = v->v.pt;
    }
    // The comparison is on addresses, not positions: it rules out a polyline of one vertex, which
    // has no closing segment. If the last vertex repeats the first, the added segment has no
    // length and cannot count as a crossing.
    if ((r->e.c70[0] & 1) && premier && avant != premier) s.push_back({avant[0], avant[1], premier[0], premier[1]});
    return s;
}

// Twice the signed area of the triangle a, b, p: positive when p is left of the direction a to b,
// zero when it is on the line. For a (0,0), b (10,0) and p (5,3) it gives 30.
double cote(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Whether a segment of the entity crosses the boundary at a point inside
// both segments: a line whose two ends lie outside may still go across,
// which a test of its points cannot see.
bool traverse(const std::vector<Segment>& entite, const std::vector<Segment>& bord)
{
    // Each segment must have its ends strictly on opposite sides of the other. (-5,5) to (15,5)
    // against the edge (0,0) to (0,10) gives -100 and 100, then 50 and -150: a crossing. A mere
    // touch or an overlap along the same line gives a zero and is not counted.
    for (const Segment& a : entite)
        for (const Segment& b : bord) {
            const double c1 = cote(a[0], a[1], a[2], a[3], b[0], b[1]);
            const double c2 = cote(a[0], a[1], a[2], a[3], b[2], b[3]);
            const double c3 = cote(b[0], b[1], b[2], b[3], a[0], a[1]);
            const double c4 = cote(b[0], b[1], b[2], b[3], a[2], a[3]);
            if (((c1 < 0 && c2 > 0) || (c1 > 0 && c2 < 0)) && ((c3 < 0 && c4 > 0) || (c3 > 0 && c4 < 0)))
                return true;
        }
    return false;
}

}  // namespace

// Selects the entities that pass a filter of five texts and lie in, or cross, the contour of a
// polyline. A crossing window on the polyline's extent gives the candidates, which are then tested
// one by one. The result is a selection set, or nil when nothing is kept or when the kept entities
// went into the current set.
int S_ASELECT()
{
    if (selection_precedente[0] || selection_precedente[1]) cad::ssFree(selection_precedente);
    selection_precedente[0] = selection_precedente[1] = 0;
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return lisp_erreur_arg();
    Lu poly;
    const bool lu = lu_de(poly, a.v);
    std::string textes[5];
    for (std::string& t : textes) {
        const arg_valeur x = arg_lu();
        if (!x.texte()) return lisp_erreur_arg();
        t = x.t();
    }
    // Judged after all the arguments are read: a wrong text is an argument error, while an
    // unusable polyline just gives nil.
    if (!lu || !est_poly(poly.r)) return cad::retNil();
    double mini[3], maxi[3], hauteur = 0;
    ed_zoomsel(poly.r, poly.nom, mini, maxi, &hauteur);
    const cad::Point3 p1{mini[0], mini[1], 0}, p2{maxi[0], maxi[1], 0};
    SelectionGarde jeu;
    const int rc = sd_ssget(u"C", &p1, &p2, nullptr, nullptr, jeu.ss);
    if (rc != cad::RTNORM) {
        dpri("\n acedSSGet retourne %d != RTNORM -> fin %d %d  ", rc, static_cast<int>(jeu.ss[0]),
             static_cast<int>(jeu.ss[1]));
        beep_erreur();
        return cad::retNil();
    }
    // The polyline lies in its own window and must not select itself. When it was given by handle,
    // nom is no drawing entity, and the record's source names the entity to remove.
    if (cad::ssMemb(poly.nom, jeu.ss) == cad::RTNORM) cad::ssDel(poly.nom, jeu.ss);
    else if (poly.r->source[0] || poly.r->source[1]) cad::ssDel(poly.r->source, jeu.ss);
    ProjetTemporaire projet("ASELECT");
    Couche* contour = projet.p ? vc_contour_cree(poly.r, 0, projet.p) : nullptr;
    if (!contour) return cad::retNil();
    filtre_dxf filtre{};
    d_filtre(&filtre, textes[0].c_str(), textes[1].c_str(), textes[2].c_str(), textes[3].c_str(),
             textes[4].c_str());
    int32_t longueur = 0;
    cad::ssLength(jeu.ss, longueur);
    std::vector<std::array<int64_t, 2>> hors;
    const std::vector<Segment> bord = segments_de(poly.r);
    _UENT* r = nullptr;
    for (int32_t i = 0; i < longueur; ++i) {
        cad::AdsName e;
        if (cad::ssName(jeu.ss, i, e) != cad::RTNORM) continue;
        // The record of the previous turn is passed back in to be reused, hence the single release
        // after the loop.
        r = AutoCAD_lit_e_s(r, e, 1);
        bool garde = false;
        // The range of type is checked first because it indexes ent_types.
        if (r && r->type >= 0 && r->type < nb_ent_types && ent_types[r->type].role == 1 &&
            d_filtre_teste(&filtre, r)) {
            CompteursInclus c;
            // The crossing test runs only for entities that vc_einclus rejects with -1.
            garde = vc_einclus(r, contour, &c) != -1 || traverse(segments_de(r), bord);
        }
        if (garde) {
            if (variables_generales.AFF) cad::redraw(e, 3);
        } else {
            hors.push_back({e[0], e[1]});
        }
    }
    if (r) e_libere(&r);
    vc_libere(contour, 2);
    // Removed after the walk: deleting members during it would shift the indices that ssName uses.
    for (const auto& e : hors) cad::ssDel(e.data(), jeu.ss);
    cad::ssLength(jeu.ss, longueur);
    // The plug-in's current set, when there is one, takes what was kept.
    int64_t* courant = variables_generales.JSL;
    // The kept entities are added to that set, and the local one is left to its guard.
    if (courant[0] || courant[1]) {
        for (int32_t i = 0; i < longueur; ++i) {
            cad::AdsName e;
            if (cad::ssName(jeu.ss, i, e) == cad::RTNORM) cad::ssAdd(e, courant, courant);
        }
        return cad::retNil();
    }
    if (longueur == 0) return cad::retNil();
    selection_precedente[0] = jeu.ss[0];
    selection_precedente[1] = jeu.ss[1];
    // Ownership passes to selection_precedente. Without this the guard would free the set that
    // LISP is about to receive; the next call frees it instead.
    jeu.ss[0] = jeu.ss[1] = 0;
    return ret_name(selection_precedente, cad::RTPICKS);
}

// ---- Moving an end.

namespace {

_UENT element_local()
{
    _UENT e{};
    e_alloc(-4, &e);
    return e;
}

// A point of a calculation record (its doubles are not aligned).
void point_de(const _UENT* e, int i, double out[3])
{
    std::memcpy(out, reinterpret_cast<const char*>(e) + offsetof(_UENT, c.pts) + 24 * i, 3 * sizeof(double));
}

// Makes e the straight element through a and b. elem_calcule_m0 comes last because it works from
// the points and tags set before it.
void droite(_UENT* e, const double a[3], const double b[3], double tol)
{
    std::memcpy(e->c.pts[0], a, 3 * sizeof(double));
    std::memcpy(e->c.pts[1], b, 3 * sizeof(double));
    e->c.tag1 = '4';
    e->c.tag2 = 1;
    elem_calcule_m0(e, tol);
}

}  // namespace

// Moves the end of a line or polyline nearest to the point P along its own direction: to the foot
// of P on that line, or to the crossing with an optional limit entity. If the limit gives no
// intersection, the foot stands. Only x and y change. Returns T, 0 for an end segment too short to
// have a direction, nil for an unsuitable entity.
int S_PROLONGE()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) return lisp_erreur_arg();
    cad::AdsName nom;
    std::memcpy(nom, a.v, sizeof nom);
    const arg_valeur b = arg_lu();
    if (!b.point()) return lisp_erreur_arg();
    const auto* q = static_cast<const double*>(b.v);
    const double P[3] = {q[0], q[1], b.type == cad::RT3DPOINT ? q[2] : 0.0};
    RecordGarde limite;
    arg_valeur c;
    if (arg_prend(c, [](const arg_valeur& x) { return x.type == cad::RTENAME && x.v; })) {
        cad::AdsName n2;
        std::memcpy(n2, c.v, sizeof n2);
        limite.r = AutoCAD_lit_e_s(nullptr, n2, 1);
        // A limit that is named but cannot be read is an error, whereas leaving it out is allowed.
        if (!limite) return lisp_erreur_arg();
    }
    RecordGarde ent(AutoCAD_lit_e_s(nullptr, nom, 1));
    if (!ent) {
        dpri("\nPremière entité invalide...   ");
        return cad::retNil();
    }
    double* bout = nullptr;
    const double* voisin = nullptr;
    // The record that holds the moving point: the line itself, or one vertex of the polyline. It
    // decides at the end how the change is written back.
    _UENT* porteur = ent.r;
    if (ent->type == T_LINE) {
        double* d0 = ent->e.pts[0];
        double* d1 = ent->e.pts[1];
        const bool fin_ligne = dist2(P, d1) < dist2(P, d0);
        bout = fin_ligne ? d1 : d0;
        voisin = fin_ligne ? d0 : d1;
    } else if (ent->type == T_POLYLINE) {
        _UENT* f = ent_poly_premier_vertex(ent.r);
        _UENT* l = ent_poly_dernier_vertex(ent.r);
        // A missing vertex gets a distance too large to win. On a tie the first vertex is taken.
        const double df = f ? dist2(P, f->v.pt) : 1e8, dl = l ? dist2(P, l->v.pt) : 1e8;
        _UENT* v = dl < df ? l : f;
        _UENT* w = nullptr;
        // The neighbour must be a vertex too. What precedes the first vertex is the main record,
        // of genre 1, so a polyline of one vertex finds no neighbour and gives nil.
        if (v == l && l) w = l->precedent && l->precedent->genre == 2 ? l->precedent : nullptr;
        else if (f) w = f->suivant && f->suivant->genre == 2 && f->suivant->type == T_VERTEX ? f->suivant : nullptr;
        if (!v || !w) return cad::retNil();
        porteur = v;
        bout = v->v.pt;
        voisin = w->v.pt;
    } else {
        return cad::retNil();
    }
    const double d = dist2(bout, voisin);
    // Also keeps the division by d below away from zero.
    if (d < 0.005) return cad::retInt(0);
    const double tol = variables_generales.TOL;
    _UENT A = element_local(), B = element_local(), C = element_local();
    // 1,000 beyond the end and 1,000 towards its neighbour; the unit
    // vector keeps an axis-parallel line exact where sine and cosine of
    // its bearing would not.
    const double ux = (voisin[0] - bout[0]) / d, uy = (voisin[1] - bout[1]) / d;
    const double loin[3] = {bout[0] - 1000 * ux, bout[1] - 1000 * uy, bout[2]};
    const double pres[3] = {bout[0] + 1000 * ux, bout[1] + 1000 * uy, bout[2]};
    droite(&A, loin, pres, tol);
    elem_references(&C, &A, nullptr);
    std::memcpy(reinterpret_cast<char*>(&C) + offsetof(_UENT, c.pts), P, sizeof P);
    double ip[3], ip2[3];
    // P went in as point 0 of C; the foot is read back as point 1.
    if (elem_projete_point(&C) == 1) {
        point_de(&C, 1, ip);
        bout[0] = ip[0];
        bout[1] = ip[1];
    }
    if (limite && limite->type == T_LINE) {
        droite(&B, limite->e.pts[0], limite->e.pts[1], tol);
        elem_references(&C, &A, &B);
        // Any result from 0 up is accepted with a line as limit, while the polyline case below
        // ranks 0 behind 1 and more.
        if (elem_intersection(&C, tol) >= 0) {
            point_de(&C, 0, ip);
            bout[0] = ip[0];
            bout[1] = ip[1];
        }
    } else if (est_poly(limite.r)) {
        double meilleur = 1e8, meilleur_dedans = 1e8;
        bool pris = false;
        double choix[2] = {0, 0};
        _UENT* b_el = &B;
        for (_UENT* v = ent_poly_premier_vertex(limite.r); v && v->genre == 2 && v->type == T_VERTEX;
             v = v->suivant) {
            if (!v->suivant || v->suivant->genre != 2 || v->suivant->type != T_VERTEX) break;
            if (e_vers_calcul(b_el, v, tol) < -1) break;
            elem_references(&C, &A, b_el);
            const int n = elem_intersection(&C, tol);
            if (n < 0) continue;
            point_de(&C, 0, ip);
            point_de(&C, 1, ip2);
            // Of the two solutions, keeps the one nearer loin, that is, further out on the side
            // being extended.
            if (b_el->c.tag1 == '5' && n == 0 && dist2(ip2, loin) < dist2(ip, loin)) std::memcpy(ip, ip2, sizeof ip);
            const double di = dist2(P, ip);
            // A result with n >= 1 is preferred to one with n == 0 unless the latter is over ten
            // times closer to P. With the first kind at 50, one of the second kind at 6 is refused
            // and one at 4 is taken. The other way round, after 4, a result at 50 is refused and
            // one at 30 is taken. The choice so does not hang on the order of the segments.
            if (n >= 1) {
                if (di < meilleur_dedans && di < 10 * meilleur) {
                    meilleur_dedans = di;
                    meilleur = std::min(meilleur, di);
                    choix[0] = ip[0];
                    choix[1] = ip[1];
                    pris = true;
                }
            } else if (di < meilleur && di < meilleur_dedans / 10) {
                meilleur = di;
                choix[0] = ip[0];
                choix[1] = ip[1];
                pris = true;
            }
        }
        if (pris) {
            bout[0] = choix[0];
            bout[1] = choix[1];
        }
    }
    // A vertex has no object of its own: the polyline goes back whole.
    if (porteur == ent.r) e_mod(ent.r);
    else e_mod(ent.r, 1);
    return cad::retT();
}

// ---- Area adjustment.

int S_PAJUSTE()
{
    const arg_valeur a = arg_lu();
    if (a.type != cad::RTENAME || !a.v) {
        dpri("Il faut une entite en 2eme ");
        return cad::retNil();
    }
    int64_t h[2];
    std::memcpy(h, a.v, sizeof h);
    const int genre = eh_valide(h);
    const arg_valeur b = arg_lu();
    if (!b.point()) {
        dpri("Il faut un point en 3eme");
        return cad::retNil();
    }
    const auto* q = static_cast<const double*>(b.v);
    const double point[3] = {q[0], q[1], b.type == cad::RT3DPOINT ? q[2] : 0.0};
    const arg_valeur c = arg_lu();
    if (!c.nombre()) {
        dpri("Il faut une surface en 4eme ");
        return cad::retNil();
    }
    const double voulue = c.n();
    Couche* destination = nullptr;
    int64_t attributs[2] = {0, 0};
    arg_valeur d;
    if (arg_prend(d, [](const arg_valeur& x) { return x.type == cad::RTENAME && x.v; })) {
        int64_t hd[2];
        std::memcpy(hd, d.v, sizeof hd);
        const int g = eh_valide(hd);
        // A name of any other genre still uses up this argument but leaves destination null.
        if (g >= 81 && g <= 84) destination = static_cast<Couche*>(eh_record(hd));
        // The attribute entity is looked for only after a destination argument, so a caller who
        // wants the attributes must fill both places.
        arg_valeur e;
        if (arg_prend(e, [](const arg_valeur& x) { return x.type == cad::RTENAME && x.v; }))
            std::memcpy(attributs, e.v, sizeof attributs);
    }
    // The genre was read first but is judged here, once all the arguments have been taken.
    if (genre < 1 || genre > 10) return cad::retNil();
    auto* r = static_cast<_UENT*>(eh_record(h));
    SlotsAjuste slots;
    if (!r || !poly_ajuste_surface(1, r, point, voulue, destination, &slots)) return cad::retNil();
    // In this case the entity named by the slots is deleted from the drawing, and its vector from
    // the base, so that the two stay in step.
    if (slots.sommets[0] == 2) {
        ut_entdel(slots.entite);
        if (auto* v = static_cast<Vecteur*>(eh_record(slots.lien))) vect_supprime(v);
    }
    if (auto* nouveau = static_cast<_UENT*>(eh_record(slots.cote)); nouveau && nouveau->genre == 1) {
        if (e_make(nouveau) == cad::RTNORM) {
            cad::AdsName dernier;
            // The entity just created is the last of the drawing. Its name is stored as the
            // record's source before the integration, which receives the record with that link in
            // place.
            if (cad::entLast(dernier) == cad::RTNORM) {
                nouveau->source[0] = dernier[0];
                nouveau->source[1] = dernier[1];
            }
            if (destination) vc_integre_entite(nouveau, destination);
        }
        // Freed whether or not the creation succeeded; the adjusted polyline below is not, since
        // it is returned to LISP.
        e_libere(&nouveau);
    }
    auto* ajuste = static_cast<_UENT*>(eh_record(slots.poly));
    if (!ajuste || ajuste->genre != 1) return cad::retNil();
    ed_couleur(4, 0);
    ed_entite(ajuste);
    // Flagged closed before e_complete and before the area is measured. The assignment replaces
    // the other bits of the field.
    ajuste->e.c70[0] = 1;
    e_complete(ajuste);
    if (attributs[0] || attributs[1]) {
        double perimetre = 0;
        const double aire = ent_poly_surface(ajuste, &perimetre, 0, 0);
        e_majslv(attributs, aire, perimetre, 0, 0);
    }
    return lisp_ret_record(ajuste);
}

// ---- Merging adjacent surfaces.

namespace {

// Counts the first surface too. Once reached, the remaining arguments are simply not read, with no
// error.
constexpr int kSurfacesMax = 100;

// Every general variable the merge forces comes back on every path.
struct VariablesForcees {
    // Member initialisers run before the constructor's body, so this copy holds the values from
    // before the forcing. The whole structure is put back, including any other variable changed in
    // the meantime.
    VariablesGenerales avant = variables_generales;
    VariablesForcees()
    {
        VariablesGenerales& v = variables_generales;
        v.ITG = 0;
        v.TOL = 0.0005;
        v.TC3 = v.TC4 = 0xFFFF;
        v.CEX = v.CPL = v.MRQ = 1;
        v.NBC = 2000;
        v.AFF = v.AFI = 0;
    }
    ~VariablesForcees() { variables_generales = avant; }
    VariablesForcees(const VariablesForcees&) = delete;
    VariablesForcees& operator=(const VariablesForcees&) = delete;
};

struct Surface {
    _UENT* r = nullptr;
    int64_t nom[2] = {0, 0};
};

// Box of a polyline record's vertices: x, y min then max.
void boite_de(_UENT* p, double b[4])
{
    // Starts inside out: without vertices the box stays that way and crosses no other. Bulges are
    // not followed, only the vertices.
    b[0] = b[1] = 1e300;
    b[2] = b[3] = -1e300;
    for (_UENT* v = ent_poly_premier_vertex(p); v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) {
        b[0] = std::min(b[0], v->v.pt[0]);
        b[1] = std::min(b[1], v->v.pt[1]);
        b[2] = std::max(b[2], v->v.pt[0]);
        b[3] = std::max(b[3], v->v.pt[1]);
    }
}

// Equality counts, as adjacent surfaces may share just an edge: x from 0 to 10 and x from 10 to 20
// do cross.
bool boites_croisent(const double a[4], const double b[4])
{
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// One thousandth of width plus height, used as a tolerance on areas that follows the size of the
// figure: 0.02 for a 10 by 10 box.
double seuil(const double b[4])
{
    return 0.001 * ((b[2] - b[0]) + (b[3] - b[1]));
}

int segments(_UENT* p)
{
    return std::max(0, ent_poly_compte_vertex(p, 1) - 1);
}

void sur_calque(_UENT* p, const char* calque)
{
    std::snprintf(p->e.calque, sizeof p->e.calque, "%s", calque);
}

// Judged by the position of the ends, not by the closed flag of the record.
bool ferme(_UENT* p)
{
    return touche(debut(p), fin(p), _ecpt);
}

// The union of the base and the candidate when the contour search finds
// it: the new base record (owned), null otherwise. *erreur on a failure of
// the vector base.
_UENT* fusion(Application* appli, Couche* base, Couche* vect, _UENT* b, _UENT* c, bool& erreur)
{
    // Clears what the previous attempt left, so that the counts below concern this pair alone. The
    // records' layers, "$B" and "$V", send them to base and vect.
    va_libere(appli, 0);
    if (vc_integre_entite(b, appli) < 0) {
        erreur = true;
        return nullptr;
    }
    if (vc_compte(base, 0, 0) <= 0) return nullptr;
    // A candidate that brings nothing in is merely passed over, whereas a failed integration of
    // the base record is an error.
    if (vc_integre_entite(c, appli) <= 0 || vc_compte(vect, 0, 0) <= 0) return nullptr;
    double bb[4], bc[4];
    boite_de(b, bb);
    boite_de(c, bc);
    if (!boites_croisent(bb, bc)) return nullptr;
    // The common border goes with both its copies.
    if (vc_epure(appli, 0, 1, variables_generales.TOL_base, 0) < 0) {
        erreur = true;
        return nullptr;
    }
    // Two squares with a full common side bring 8 elements; both copies of that side go, and 6
    // remain.
    const int restants = vc_compte(appli, 0, 0);
    const double aire_b = std::fabs(ent_poly_surface(b, nullptr, 0, 0));
    const double aire_c = std::fabs(ent_poly_surface(c, nullptr, 0, 0));
    const double tb = seuil(bb), tc = seuil(bc);
    const double bu[4] = {std::min(bb[0], bc[0]), std::min(bb[1], bc[1]), std::max(bb[2], bc[2]),
                          std::max(bb[3], bc[3])};
    const double tu = seuil(bu);
    // Reset here and again after the loop, because the search keeps its place between calls and
    // the loop may leave it midway.
    vc_raz(appli);
    vc_conts(VC_REPRISE, 0);
    // The search adds nothing to the application: its node choices take
    // the line ends from an index made once per merge.
    NoeudsIndexes noeuds(appli);
    int contours = 0;
    _UENT* trouve = nullptr;
    for (_UENT* k = vc_conts(appli, 0); k && k != VC_FIN_CONTOURS; k = vc_conts(appli, 0)) {
        ++contours;
        if (!trouve) {
            const int n = segments(k);
            bool pris = false;
            // A contour that uses up all the remaining elements is the union: 6 segments for 6
            // elements in the case of the two squares.
            if (n == restants) {
                pris = true;
            } else if (n > 1 && ferme(k)) {
                const double a = std::fabs(ent_poly_surface(k, nullptr, 0, 0));
                // Otherwise the area must match the sum of the two. Squares of 100 each have a
                // union box of 20 by 10, so tu is 0.03 and the contour must be within 0.03 of 200.
                // Areas below ten times their threshold are refused, as the comparison would mean
                // little.
                pris = aire_b >= 10 * tb && aire_c >= 10 * tc && a >= 10 * tu && std::fabs(a - (aire_b + aire_c)) < tu;
            }
            if (pris) {
                // The union found: the contours left are not searched.
                trouve = k;
                break;
            }
        }
        e_libere(&k);
    }
    vc_raz(appli);
    vc_conts(VC_REPRISE, 0);
    // No contour at all counts as a failure, and it stops the merging in a_sjoind; contours that
    // do not fit just reject the candidate.
    if (contours == 0 && !trouve) erreur = true;
    return trouve;
}

}  // namespace

// Merges into the first polyline the surfaces adjacent to it, directly or through one another, and
// replaces the merged entities with one outline. Returns the number of surfaces absorbed, 0 when
// none was, or nil on an error of the vector base or a failed creation.
int a_sjoind()
{
    cad::AdsName nom0 = {0, 0};
    if (arg_suivant_entite(nom0) != cad::RTENAME) return lisp_erreur_arg();
    _UENT* premier = AutoCAD_lit_e_s(nullptr, nom0, 1);
    if (!est_poly(premier)) {
        if (premier) e_libere(&premier);
        return lisp_erreur_arg();
    }
    std::vector<Surface> table;
    // Taken before the record is completed, cleaned up and moved to layer "$B", so that the result
    // gets the entity's original layer and fields.
    RecordGarde champs(e_copie(nullptr, premier, 3));
    e_complete(premier);
    ent_poly_epure(premier);
    sur_calque(premier, "$B");
    table.push_back({premier, {nom0[0], nom0[1]}});
    cad::AdsName nom = {0, 0};
    while (static_cast<int>(table.size()) < kSurfacesMax && arg_suivant_entite(nom) == cad::RTENAME) {
        bool deja = false;
        // Compared with the whole table: a surface given twice would be merged with its own copy.
        for (const Surface& t : table) deja = deja || meme_nom(t.nom, nom);
        if (deja) continue;
        _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
        if (!est_poly(r)) {
            if (r) e_libere(&r);
            continue;
        }
        e_complete(r);
        ent_poly_epure(r);
        sur_calque(r, "$V");
        table.push_back({r, {nom[0], nom[1]}});
    }
    auto libere = [&table] {
        for (Surface& t : table)
            if (t.r) e_libere(&t.r);
    };
    if (table.size() < 2) {
        libere();
        return cad::retInt(0);
    }
    int fusionnes = 0;
    bool erreur = false;
    // Names stored flat, two integers per entity. The first entity is always there, since the
    // outline replaces it.
    std::vector<int64_t> a_effacer = {nom0[0], nom0[1]};
    try {
        // Lives inside the try block, so the general variables are restored before the handler
        // runs and before the result is created in the drawing.
        VariablesForcees forcees;
        ProjetTemporaire projet("SJOIND");
        Couche* base = projet.p ? vc_init("$BASE", "$B", "52,53", "804,40", 0, projet.p) : nullptr;
        Couche* vect = projet.p ? vc_init("$VECT", "$V", "52,53", "804,40", 0, projet.p) : nullptr;
        Application* appli =
            base && vect ? va_init("$TOUT", vt_masque(52, 53, -1), "$BASE,$VECT", nullptr, projet.p) : nullptr;
        if (!appli) erreur = true;
        // Goes back to the first candidate after each merge, since one refused earlier may touch
        // the enlarged base. With A, B, C in a row given as A, C, B: C fails, B merges, then C
        // merges. Each merge shortens the table, so the loop ends.
        for (size_t i = 1; !erreur && i < table.size();) {
            _UENT* u = fusion(appli, base, vect, table[0].r, table[i].r, erreur);
            if (!u) {
                ++i;
                continue;
            }
            ent_poly_epure(u);
            sur_calque(u, "$B");
            // The old base is freed only once its replacement is in hand; the table keeps owning
            // whichever record stands at 0.
            e_libere(&table[0].r);
            table[0].r = u;
            a_effacer.push_back(table[i].nom[0]);
            a_effacer.push_back(table[i].nom[1]);
            e_libere(&table[i].r);
            table.erase(table.begin() + static_cast<std::ptrdiff_t>(i));
            ++fusionnes;
            i = 1;
        }
        va_libere(appli, 3);
    } catch (...) {
        dpri("\n******* Probleme avec a_sjoind() *********");
        libere();
        if (erreur) return cad::retNil();
        return cad::retInt(fusionnes);
    }
    bool fait = true;
    if (fusionnes > 0 && !erreur) {
        // The first entity's own fields on the merged outline.
        _UENT* resultat = champs.r;
        resultat->e.c66 = 1;
        for (_UENT* v = ent_poly_premier_vertex(table[0].r); v && v->genre == 2 && v->type == T_VERTEX;
             v = v->suivant) {
            _UENT* c = e_ajoute(2, resultat);
            if (!c) break;
            e_copie(c, v, 3);
            c->type = T_VERTEX;
        }
        if (_UENT* s = e_ajoute(2, resultat)) s->type = T_SEQEND;
        e_complete(resultat);
        fait = e_make(resultat) == cad::RTNORM;
        // The sources go only after the outline exists. Surfaces that were not merged are not in
        // the list and stay in the drawing.
        if (fait)
            for (size_t k = 0; k + 1 < a_effacer.size(); k += 2) ut_entdel(&a_effacer[k]);
    }
    libere();
    if (erreur || !fait) return cad::retNil();
    return cad::retInt(fusionnes);
}
