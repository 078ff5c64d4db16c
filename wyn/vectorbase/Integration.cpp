/*
 * Stores drawing entities as vectors, adjusts them to the vectors already there, and writes
 * computed elements back into their vectors. mise_en_base reads the entities, picks a layer for
 * each and sends it through integreUne to stocke, which fills a slot and, with bit 1 of ITG, calls
 * vect_integre_voisins. That function builds one chain for the vector and one for its neighbours,
 * has chaine_compare adjust them, and calcul_vers_base writes the changes. The module state ei
 * carries the scratch records, the refusal flag and the watched vector between these calls, so a
 * second run is turned away while one is active.
 */
#include "wyn/vectorbase/Integration.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <strings.h>
#include <vector>

#include "fundal/strings/STR.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/keystate.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEcpt = 0.0001;

struct EtatIntegration {
    // Held true by Session for a whole run. Meanwhile mise_en_base answers 0 to a nested call, and
    // vect_integre_voisins keeps a vector it cannot convert instead of deleting it.
    bool en_cours = false;
    _UENT* travail = nullptr;     // scratch record of the vector to store
    _UENT* zone[3] = {};          // records of the zoning test
    long changements = 0;         // records written back since the last box pass
    bool refus = false;           // a slot was refused: the reading stops
    Vecteur* surveille = nullptr; // the vector being compared ...
    bool surveille_supprime = false;  // ... deleted by a write-back
    // The layer or application whose boxes calcul_vers_base refreshes during a run; Session sets
    // it back to null.
    void* cible = nullptr;
};
EtatIntegration ei;

char* octets(Vecteur* v) { return reinterpret_cast<char*>(v); }

void litPt(const _UENT* e, int i, double p[3])
{
    std::memcpy(p, reinterpret_cast<const char*>(e) + offsetof(_UENT, e.pts) + 24 * i, 24);
}
void posePt(_UENT* e, int i, const double p[3])
{
    std::memcpy(reinterpret_cast<char*>(e) + offsetof(_UENT, e.pts) + 24 * i, p, 24);
}
// Calculation records keep their points in the c part and entity records in the e part, so this
// reader and litPt are not interchangeable.
void litPtCalcul(const _UENT* e, int i, double p[3])
{
    std::memcpy(p, reinterpret_cast<const char*>(e) + offsetof(_UENT, c.pts) + 24 * i, 24);
}
double litReel(const void* p)
{
    double d;
    std::memcpy(&d, p, 8);
    return d;
}
// A missing or empty group 42 reads as 0, which callers take as no curvature.
double angle42(_UENT* e)
{
    const void* p = e_read(e, 42);
    if (!p) return 0;
    const double a = litReel(p);
    return a == _RVIDE ? 0 : a;
}

void poseIpoint(Vecteur* v, int i, const int32_t ipt[3])
{
    std::memcpy(octets(v) + offsetof(Vecteur, pts) + 12 * i, ipt, 12);
}
void litIpoint(const Vecteur* v, int i, int32_t ipt[3])
{
    std::memcpy(ipt, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
}

Vecteur* vecteurDe(const _UENT* r) { return vect_de_calcul(r); }

void nommeVecteur(_UENT* r, Vecteur* v) { vect_nomme(r, v); }

// The element code a calculation record now holds.
int codeCalcul(const _UENT* r)
{
    switch (r->c.tag1) {
    case '3': return VC_POINT;
    case '4': return VC_LIGNE;
    case '5': return VC_ARC;
    default: return vc_type_base(static_cast<uint8_t>(r->type));
    }
}

// The sagitta is half the plan chord times the tangent of a quarter of the sweep, rounded to base
// units. A chord of 1000 with a sweep of pi/2 gives 1000 * 0.41421 / 2 = 207.1, so 207. The sign
// of the sweep is lost here and survives only in the stored angle.
int32_t flecheDe(const int32_t a[3], const int32_t b[3], double angle)
{
    const double corde = std::hypot(double(b[0]) - a[0], double(b[1]) - a[1]);
    return static_cast<int32_t>(std::floor(corde * std::fabs(std::tan(angle / 4)) / 2 + 0.5));
}

// The end points must already be in the slot, because the chord is read back from them.
void poseArc(Vecteur* v, double angle)
{
    int32_t a[3], b[3];
    litIpoint(v, 0, a);
    litIpoint(v, 1, b);
    const int32_t f = flecheDe(a, b, angle);
    std::memcpy(octets(v) + offsetof(VecteurArc, fleche), &f, 4);
    std::memcpy(octets(v) + offsetof(VecteurArc, angle), &angle, 8);
}

// A missing layer counts as protected, so callers test the pointer and the state at once.
bool protegee(const Couche* c) { return !c || c->etat != 0; }

// The scratch record for the vector to store: kind 1, every value cleared.
_UENT* travail()
{
    // Allocated once and reused for each vector until Session ends. A null result is turned into a
    // refusal by stocke.
    if (!ei.travail) ei.travail = e_alloc(1, nullptr);
    return ei.travail;
}

void libereModule()
{
    if (ei.travail) e_libere(&ei.travail);
    for (_UENT*& z : ei.zone)
        if (z) e_libere(&z);
    if (garde_degeneres.liste) e_libere(&garde_degeneres.liste);
    garde_degeneres.actif = 0;
}

// --- Storing one vector.

struct Stockage {
    Couche* couche;
    _UENT* source;      // the entity (or vertex) the values come from
    _UENT* principal;   // its main record (attributes and layer name)
    _UENT* chaine_v;
    _UENT* chaine_n;
    // Neighbours are looked for here, which may be a whole application and not just the layer
    // written to.
    void* cible;
    // When set, a vector that zone_filtre rejects against this contour layer is not stored.
    Couche* zonage;
};

// Answers the number of vectors gained: 1 for the new one plus what the neighbour comparison adds
// or removes. A new vector deleted there as a repeat gives 1 - 1 = 0. A zoned-out vector and a
// refused slot also answer 0, and only ei.refus tells the refusal apart.
int stocke(Stockage& s, int code, const double pts[][3], int n, double angle, uint8_t forme, uint8_t qualif,
           uint16_t drapeaux, bool inverse, _UENT*& cv, _UENT*& cn)
{
    _UENT* t = travail();
    if (!t) {
        ei.refus = true;
        return 0;
    }
    // Indexed by the code's distance from VC_POINT, so it relies on the codes being consecutive in
    // the order point, line, arc, triangle, quadrilateral. The code passed in must be a base code.
    static const int8_t kTypes[] = {T_POINT, T_LINE, T_ARC, T_3DFACE, T_3DFACE};
    t->type = kTypes[code - VC_POINT];
    // Missing points repeat the last given one. A triangle thus gets its fourth corner equal to
    // the third, the form face_type recognises as VC_FACE3.
    for (int i = 0; i < 4; ++i) posePt(t, i, pts[i < n ? i : n - 1]);
    std::memcpy(reinterpret_cast<char*>(t) + offsetof(_UENT, e.reels) + 8 * 4, &angle, 8);
    t->e.chiffres[0] = forme;
    t->e.chiffres[1] = qualif;
    std::memcpy(&t->e.c70[0], &drapeaux, 2);

    // Tested before a slot is taken, so a rejected vector leaves nothing behind; ei.refus stays
    // clear and the reading goes on.
    if (s.zonage && !zone_filtre(t, code, s.zonage)) return 0;

    Vecteur* v = vect_alloue(s.couche, code);
    // A slot that cannot be filled is given back at once and then handled like a failed
    // allocation.
    if (v && !vect_depuis_entite(v, t, nullptr)) {
        vect_supprime(v);
        v = nullptr;
    }
    if (!v) {
        ei.refus = true;
        return 0;
    }
    // The attribute part, at the layer's own size.
    for (int i = 0; i < 30 && s.couche->attributs[i][0] != -10; ++i) {
        const int c = s.couche->attributs[i][0];
        // The source's own value comes first: for a polyline segment that is the vertex, and the
        // main record supplies only what the vertex lacks.
        const void* val = s.source ? e_read(s.source, c) : nullptr;
        if (!val && s.principal && s.principal != s.source) val = e_read(s.principal, c);
        if (val) vect_attribut_ecrit(v, c, val);
    }
    v->dg[0] = v->dg[1] = 0;
    // An arc stored from end to start swaps its left and right marks, so that each mark still
    // refers to the same side of the original segment.
    v->dg[inverse ? 0 : 1] = 1;
    const char* calque = s.principal ? s.principal->e.calque : "";
    // The other side gets value 2 unless the layer name starts with a single dollar sign: AXE and
    // $$AXE set it, $AXE does not.
    if (calque[0] != '$' || calque[1] == '$') v->dg[inverse ? 1 : 0] |= 2;
    vect_boite_propage(v);
    int compte = 1;
    // The comparison may delete v, so nothing after this point touches it.
    if (variables_generales.ITG & 1) compte += vect_integre_voisins(s.cible, v, cv, cn);
    return compte;
}

int stockeLigne(Stockage& s, const double a[3], const double b[3], uint8_t forme, uint8_t qualif, uint16_t drapeaux,
                _UENT*& cv, _UENT*& cn)
{
    const double pts[2][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
    return stocke(s, VC_LIGNE, pts, 2, 0, forme, qualif, drapeaux, false, cv, cn);
}

// Sums the vectors added; a refused slot (module flag) stops the sum.
struct Somme {
    int total = 0;
    bool echec = false;
    void ajoute(int r)
    {
        if (echec) return;
        if (r > 0) total += r;
        // The flag is read right after each piece. Once it is set, later results are ignored, but
        // what was stored before stays in the total.
        echec = ei.refus;
    }
    int resultat() const { return total; }
};

void pointPolaire(double out[3], const double c[3], double r, double a)
{
    out[0] = c[0] + r * std::cos(a);
    out[1] = c[1] + r * std::sin(a);
    out[2] = c[2];
}

// An arc of the record (centre 10, radius 40, angles 50-51) from a to a +
// balayage.
int stockeArc(Stockage& s, const double c[3], double r, double a, double balayage, _UENT*& cv, _UENT*& cn)
{
    double p1[3], p2[3];
    pointPolaire(p1, c, r, a);
    pointPolaire(p2, c, r, a + balayage);
    // With bit 2 of ITG an arc is reduced to its chord.
    if (variables_generales.ITG & 2) return stockeLigne(s, p1, p2, 0, 0, 0, cv, cn);
    const double pts[2][3] = {{p1[0], p1[1], p1[2]}, {p2[0], p2[1], p2[2]}};
    return stocke(s, VC_ARC, pts, 2, balayage, 0, 0, 0, false, cv, cn);
}

int integreArc(Stockage& s, const double c[3], double r, double debut, double fin, _UENT*& cv, _UENT*& cn)
{
    // The sweep is brought into 0 to 2 pi: from 350 to 10 degrees the difference is -340, which
    // becomes 20. Equal angles, or angles a full turn apart, give 0 and not a full circle.
    double balayage = std::fmod(fin - debut, 2 * kPi);
    if (balayage < 0) balayage += 2 * kPi;
    Somme somme;
    // A sweep above pi is stored as two arcs, so that no stored piece exceeds a half turn: 270
    // degrees from 0 becomes 0 to 135 and 135 to 270. Chords are not split, so the same arc then
    // gives one line.
    if (!(variables_generales.ITG & 2) && balayage > kPi) {
        somme.ajoute(stockeArc(s, c, r, debut, balayage / 2, cv, cn));
        if (somme.echec) return somme.resultat();
        debut += balayage / 2;
        balayage -= balayage / 2;
    }
    somme.ajoute(stockeArc(s, c, r, debut, balayage, cv, cn));
    return somme.resultat();
}

// Each axis is compared on its own, and the height counts whether the 3D variable is on or not.
bool memesCoins(const double a[3], const double b[3], double tol)
{
    return std::fabs(a[0] - b[0]) <= tol && std::fabs(a[1] - b[1]) <= tol && std::fabs(a[2] - b[2]) <= tol;
}

// The bulge of x belongs to the segment from x to the next vertex. It is the tangent of a quarter
// of the sweep, so a bulge of 1 gives 4 * atan(1) = pi, a half circle. An empty bulge, or bit 2 of
// ITG, makes the segment straight.
int integreSegment(Stockage& s, _UENT* x, _UENT* suivant, _UENT*& cv, _UENT*& cn)
{
    double a[3], b[3];
    std::memcpy(a, x->v.pt, 24);
    std::memcpy(b, suivant->v.pt, 24);
    double bulge;
    std::memcpy(&bulge, &x->v.renflement, 8);
    if (bulge == _RVIDE || (variables_generales.ITG & 2)) bulge = 0;
    uint16_t drapeaux;
    std::memcpy(&drapeaux, &x->v.drapeaux, 2);
    const uint8_t forme = x->v.forme, qualif = x->v.qualificatif;
    if (bulge == 0) return stockeLigne(s, a, b, forme, qualif, drapeaux, cv, cn);
    // A layer that does not take negative arcs gets the same curve from its other end: a bulge of
    // -1 from a to b is stored from b to a with a sweep of +pi, and inverse swaps the side marks.
    // Other layers keep the direction and the sweep of -pi.
    if (bulge < 0 && s.couche->arcs_negatifs == 0) {
        const double pts[2][3] = {{b[0], b[1], b[2]}, {a[0], a[1], a[2]}};
        return stocke(s, VC_ARC, pts, 2, 4 * std::atan(-bulge), forme, qualif, drapeaux, true, cv, cn);
    }
    const double pts[2][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
    return stocke(s, VC_ARC, pts, 2, 4 * std::atan(bulge), forme, qualif, drapeaux, false, cv, cn);
}

bool segmentRetenu(const _UENT* x)
{
    const VariablesGenerales& vg = variables_generales;
    // Each value tests the bit one above itself, so a forme of 2 looks at bit 3 of TC3. Both masks
    // must accept the segment.
    return (vg.TC3 >> (x->v.forme + 1) & 1) && (vg.TC4 >> (x->v.qualificatif + 1) & 1);
}

int integrePolyligne(Stockage& s, _UENT* e, _UENT*& cv, _UENT*& cn)
{
    if (e->e.repere) e_matrice(e, nullptr, 1);
    _UENT* premier = ent_poly_premier_vertex(e);
    if (!premier) return 0;
    int16_t drapeaux;
    std::memcpy(&drapeaux, &e->e.c70[0], 2);
    _UENT* dernier = premier;
    while (dernier->suivant && dernier->suivant->genre == 2 && dernier->suivant->type == T_VERTEX)
        dernier = dernier->suivant;
    // A closed polyline needs a segment from its last vertex to its first. A copy of the first
    // vertex is appended to end it, unless the last vertex already lies on the first in plan. The
    // bulge of that segment is the one of the original last vertex.
    if ((drapeaux & 1) && dernier != premier) {
        double a[3], b[3];
        std::memcpy(a, premier->v.pt, 24);
        std::memcpy(b, dernier->v.pt, 24);
        if (std::hypot(a[0] - b[0], a[1] - b[1]) >= kEcpt) {
            _UENT* copie = e_insere(2, dernier, nullptr);
            if (copie) {
                std::memcpy(&copie->v, &premier->v, sizeof copie->v);
                copie->type = T_VERTEX;
                dernier = copie;
            }
        }
    }
    double largeur_poly = 0;
    if (const void* p = e_read(e, 42)) largeur_poly = litReel(p);
    Somme somme;
    // The last vertex only ends the final segment and starts none, so a polyline of one vertex
    // stores nothing.
    for (_UENT* x = premier; x != dernier && !somme.echec; x = x->suivant) {
        // A vertex without width takes the polyline's. It is written into the vertex record
        // because that record is the first source of attributes in stocke.
        if (e_lit_larg(x) == 0 && largeur_poly != _RVIDE && largeur_poly != 0) e_ecrit_larg(x, largeur_poly);
        if (!segmentRetenu(x)) continue;
        s.source = x;
        somme.ajoute(integreSegment(s, x, x->suivant, cv, cn));
    }
    // The source goes back to the entity after the vertices have served in turn.
    s.source = e;
    return somme.resultat();
}

int integreFace(Stockage& s, _UENT* e, _UENT*& cv, _UENT*& cn)
{
    // The work is done on a copy, because face_type may shift the corners and face_coupe
    // overwrites them; the caller's record keeps its own.
    _UENT* copie = e_copie(nullptr, e, 0);
    if (!copie) {
        ei.refus = true;
        return 0;
    }
    const int type = face_type(copie, 1);
    const VariablesGenerales& vg = variables_generales;
    Somme somme;
    double p[4][3];
    // Bit 2 of ECF cuts a quadrilateral into two triangles and takes precedence over bit 1, which
    // stores the edges as lines. Bit 4 also carries the cut into the drawing.
    if (type == VC_FACE4 && (vg.ECF & 2)) {
        _UENT* autre = face_coupe(copie, vg.ECF & 4);
        for (_UENT* f : {autre, copie}) {
            if (!f || somme.echec) continue;
            for (int i = 0; i < 3; ++i) litPt(f, i, p[i]);
            somme.ajoute(stocke(s, VC_FACE3, p, 3, 0, 0, 0, 0, false, cv, cn));
        }
        if (autre) e_libere(&autre);
    } else {
        const int n = type == VC_FACE4 ? 4 : 3;
        for (int i = 0; i < n; ++i) litPt(copie, i, p[i]);
        if (vg.ECF & 1) {
            // The index wraps to close the outline: four corners give the edges 0-1, 1-2, 2-3 and
            // 3-0.
            for (int i = 0; i < n && !somme.echec; ++i) somme.ajoute(stockeLigne(s, p[i], p[(i + 1) % n], 0, 0, 0, cv, cn));
        } else {
            somme.ajoute(stocke(s, type, p, n, 0, 0, 0, 0, false, cv, cn));
        }
    }
    e_libere(&copie);
    return somme.resultat();
}

}  // namespace

bool vc_integration_en_cours() { return ei.en_cours; }

namespace {

// The slot's points (metres, converted with the project: null for points
// without origin), an arc's angle, the attribute part, then the boxes.
Vecteur* remplit(Vecteur* v, const double pts[4][3], Projet* projet, double angle, const void* attributs)
{
    Couche* c = vect_couche(v);
    const int code = vc_type_base(v->type);
    for (int i = 0; i < vc_nombre_points(code); ++i) {
        int32_t ipt[3];
        prj_pt_vers_base(ipt, pts[i], projet);
        poseIpoint(v, i, ipt);
    }
    if (code == VC_ARC) poseArc(v, angle);
    // The size copied is the layer's, so the caller's buffer must hold at least that many bytes.
    if (attributs && c->taille_attributs > 0)
        std::memcpy(vect_suite(v), attributs, static_cast<size_t>(c->taille_attributs));
    vect_boite_propage(v);
    return v;
}

}  // namespace

// The slot's code, not the record's type, decides which fields are read. A record of another kind
// or a protected layer answers null and leaves the slot unchanged.
Vecteur* vect_depuis_entite(Vecteur* v, _UENT* e, const void* attributs)
{
    if (!v || rec_type(e, 1) == 0) return nullptr;
    Couche* c = vect_couche(v);
    if (protegee(c)) return nullptr;
    const int code = vc_type_base(v->type);
    if (code == VC_LIGNE || code == VC_ARC) {
        octets(v)[offsetof(VecteurLigne, forme)] = static_cast<char>(e->e.chiffres[0]);
        octets(v)[offsetof(VecteurLigne, qualificatif)] = static_cast<char>(e->e.chiffres[1]);
        std::memcpy(octets(v) + offsetof(VecteurLigne, drapeaux), &e->e.c70[0], 2);
    } else if (code == VC_FACE3) {
        // The three neighbour links and the byte after them are zeroed, so that the face starts
        // without neighbours.
        std::memset(octets(v) + offsetof(VecteurFace3, voisins), 0, 3 * sizeof(Vecteur*) + 1);
    }
    double pts[4][3];
    for (int i = 0; i < 4; ++i) litPt(e, i, pts[i]);
    return remplit(v, pts, c->projet, code == VC_ARC ? angle42(e) : 0, attributs);
}

Vecteur* vect_depuis_calcul(Vecteur* v, _UENT* r, const void* attributs)
{
    if (!v || rec_type(r, 4) == 0) return nullptr;
    if (protegee(vect_couche(v))) return nullptr;
    double pts[4][3];
    for (int i = 0; i < 4; ++i) litPtCalcul(r, i, pts[i]);
    // Calculation records hold metres without origin, so no project is given; converting them with
    // the layer's project, as is done for entities, would apply the origin a second time.
    return remplit(v, pts, nullptr, vc_type_base(v->type) == VC_ARC ? angle42(r) : 0, attributs);
}

// Writes a record into its vector or into a new slot, keeping the old vector's marks, segment
// bytes and attributes. They are copied out first because an in-place rewrite overwrites the slot,
// and the attribute part moves when the new code has another base size, as when an arc becomes a
// line.
Vecteur* vect_reecrit(Couche* c, _UENT* r)
{
    if (protegee(c) || rec_type(r, 4) == 0) return nullptr;
    Vecteur* ancien = vecteurDe(r);
    const int code = codeCalcul(r);
    if (code < VC_POINT || code > VC_FACE4) return nullptr;
    uint8_t dg[2] = {0, 0};
    uint8_t segment[4] = {0, 0, 0, 0};
    std::vector<char> attributs;
    if (ancien) {
        std::memcpy(dg, ancien->dg, 2);
        const int b = vc_type_base(ancien->type);
        if (b == VC_LIGNE || b == VC_ARC) std::memcpy(segment, octets(ancien) + offsetof(VecteurLigne, forme), 4);
        if (c->taille_attributs > 0) {
            const char* a = static_cast<const char*>(vect_suite(ancien));
            attributs.assign(a, a + c->taille_attributs);
        }
    }
    Vecteur* v = nullptr;
    const int etat = r->c.tag2;
    // State 4 is a fragment whose vector still serves the remaining part, so it takes a new slot.
    // Otherwise the old slot is reused when the new code needs no more room than the old one.
    if (ancien && etat != 4 && vc_taille_base(code) <= vc_taille_base(vc_type_base(ancien->type))) {
        // In place: the slot takes the record's code and that code's size.
        v = ancien;
        v->type = static_cast<uint8_t>(code);
        v->taille = static_cast<uint16_t>(vc_taille_base(code) + c->taille_attributs);
    } else {
        v = vect_alloue(c, code);
        if (!v) return nullptr;
    }
    vect_depuis_calcul(v, r, attributs.empty() ? nullptr : attributs.data());
    // Put back after the filling, since vect_depuis_calcul does not write them and a new slot
    // would lack them. A record without a vector gets zeros.
    std::memcpy(v->dg, dg, 2);
    if (code == VC_LIGNE || code == VC_ARC) std::memcpy(octets(v) + offsetof(VecteurLigne, forme), segment, 4);
    return v;
}

// Writes a chain back according to each record's state: 3 rewrites its vector, 4 stores a new one,
// -1 deletes it. Only stored fragments are counted, not replacements or deletions. Each record
// walked ends in state 0, so a second call on the same chain changes nothing. The walk stops at
// the first record that is not a calculation record.
int calcul_vers_base(_UENT* chaine)
{
    int ajoutes = 0;
    // Deletions wait for the end of the chain: the fragments of a vector
    // take its marks and attributes while it is still there.
    std::vector<Vecteur*> supprimes;
    for (int passe = 0; passe < 2; ++passe) {
        for (_UENT* r = chaine; r && rec_type(r, 4); r = r->suivant) {
            const int etat = r->c.tag2;
            // The first pass takes every state except -1, the second only -1.
            if ((etat == -1) != (passe == 1)) continue;
            Vecteur* v = vecteurDe(r);
            if (!v || (etat != -1 && etat != 3 && etat != 4)) {
                r->c.tag2 = 0;
                continue;
            }
            Couche* c = vect_couche(v);
            ++ei.changements;
            if (etat == -1) {
                ++c->modifies;
                supprimes.push_back(v);
                // The record stops naming its vector, which is deleted at the end of this call.
                r->source[0] = r->source[1] = 0;
            } else if (etat == 3) {
                ++c->modifies;
                const int code = codeCalcul(r);
                const int ancien = vc_type_base(v->type);
                // A change of code needs a new slot, except from arc to line, which is rewritten
                // in place. Setting state 4 makes vect_reecrit allocate; the old vector is listed
                // for deletion only when that succeeds, so a refused slot loses nothing.
                if (code != ancien && !(ancien == VC_ARC && code == VC_LIGNE)) {
                    r->c.tag2 = 4;  // a new slot, the old one deleted
                    if (Vecteur* n = vect_reecrit(c, r)) {
                        supprimes.push_back(v);
                        nommeVecteur(r, n);
                    }
                } else {
                    vect_reecrit(c, r);
                }
            } else if (Vecteur* n = vect_reecrit(c, r)) {
                nommeVecteur(r, n);
                ++ajoutes;
            }
            r->c.tag2 = 0;
        }
    }
    for (Vecteur* v : supprimes) {
        // Tells vect_integre_voisins that the vector it is working on is gone, so that its result
        // can account for it.
        if (v == ei.surveille) ei.surveille_supprime = true;
        vect_supprime(v);
    }
    // During a run the target's boxes are recomputed whenever 3000 records have been written back
    // since the last time.
    if (ei.en_cours && ei.changements >= 3000) {
        ei.changements = 0;
        if (ei.cible) vc_boite_recalcule(ei.cible, 0);
    }
    return ajoutes;
}

namespace {

struct Voisinage {
    Vecteur* moi;
    _UENT** chaine;
    Boite* boite;
};

int voisinUn(Vecteur* w, void* p)
{
    auto* x = static_cast<Voisinage*>(p);
    if (w == x->moi) return 1;
    // When both boxes carry value 16, an oblique test drops neighbours whose upright boxes overlap
    // although their oblique ones do not. Without it, the box test of the walk decides alone.
    if (x->boite->drapeaux & 16) {
        Boite b{};
        b.drapeaux = 1;
        boite_vecteur(&b, w, 0);
        if ((b.drapeaux & 16) && !boite_oblique_intersecte(x->boite, &b)) return 1;
    }
    return vect_vers_entite(w, *x->chaine, 1) ? 2 : 1;
}

void videChaine(_UENT*& chaine)
{
    if (chaine) e_libere(&chaine);
    chaine = nullptr;
}

}  // namespace

namespace {

// A piece of the vector's chain that repeats a neighbour's piece (same
// shape, ends within the tolerance, an arc's same sweep) is not kept: the
// vector's own record is deleted, a fresh fragment never written.
void fusionneDoublons(_UENT* cv, _UENT* cn, double tol)
{
    for (_UENT* a = cv; a && rec_type(a, 4); a = a->suivant) {
        // States below 2 are not computed, so their points are not compared.
        if (a->c.tag2 < 2) continue;
        const int ca = codeCalcul(a);
        if (ca != VC_LIGNE && ca != VC_ARC) continue;
        double a0[3], a1[3];
        litPtCalcul(a, 0, a0);
        litPtCalcul(a, 1, a1);
        const double sa = ca == VC_ARC ? angle42(a) : 0;
        for (_UENT* b = cn; b && rec_type(b, 4); b = b->suivant) {
            if (b->c.tag2 < 2 || codeCalcul(b) != ca) continue;
            double b0[3], b1[3];
            litPtCalcul(b, 0, b0);
            litPtCalcul(b, 1, b1);
            const double sb = ca == VC_ARC ? angle42(b) : 0;
            const bool direct = memesCoins(a0, b0, tol) && memesCoins(a1, b1, tol) && std::fabs(sa - sb) <= 1e-9;
            // The same arc run the other way has the opposite sweep, hence the sum: 1.2 and -1.2
            // match. Two arcs with swapped ends and equal sweeps bulge to opposite sides and do
            // not. For lines both sweeps are 0 and only the ends decide.
            const bool inverse = memesCoins(a0, b1, tol) && memesCoins(a1, b0, tol) && std::fabs(sa + sb) <= 1e-9;
            if (!direct && !inverse) continue;
            // A fragment has no vector of its own yet, so state 0 is enough to have it skipped;
            // any other record gets -1, which deletes its vector.
            a->c.tag2 = a->c.tag2 == 4 ? 0 : -1;
            break;
        }
    }
}

}  // namespace

// Adjusts v and its neighbours to each other and answers how many vectors this adds: the fragments
// stored, less one when v itself was deleted. Splitting v at two places gives 2, deleting it as a
// repeat gives -1. Both chains are freed on entry and left filled, so a caller can pass the same
// two again and must free them at the end.
int vect_integre_voisins(void* cible, Vecteur* v, _UENT*& cv, _UENT*& cn)
{
    if (!v || v->marque != MARQUE_VIVANT || rec_type(cible, 8182) == 0) return 0;
    videChaine(cv);
    videChaine(cn);
    // Raised only while v itself is converted, so that the conversion of the neighbours below runs
    // without it.
    garde_degeneres.actif = 1;
    const int r = vect_vers_entite(v, cv, 1);
    garde_degeneres.actif = 0;
    if (r == 0) {
        // Outside a run, a vector that cannot be converted is deleted and counted as -1. During a
        // run it is left in place, as mise_en_base handles the elements set aside once the reading
        // is over.
        if (!ei.en_cours) {
            vect_supprime(v);
            return -1;
        }
        return 0;
    }
    Boite b{};
    b.drapeaux = 1;
    boite_vecteur(&b, v, 0);
    // The box is widened by twice the tolerance so that vectors lying close without overlapping
    // are met too.
    boite_elargit(&b, 2 * variables_generales.TOL_base);
    Voisinage x{v, &cn, &b};
    const int n = vc_boite_parametre(cible, &b, -1, 0, voisinUn, &x, 1);
    const int base = vc_type_base(v->type);
    if (n <= 0 || !cn) {
        if (base == VC_LIGNE || base == VC_ARC) {
            int32_t a[3], e[3];
            litIpoint(v, 0, a);
            litIpoint(v, 1, e);
            const int32_t tol = variables_generales.TOL_base;
            if (std::llabs(int64_t(a[0]) - e[0]) <= tol && std::llabs(int64_t(a[1]) - e[1]) <= tol &&
                std::hypot(double(a[0]) - e[0], double(a[1]) - e[1]) <= tol) {
                // Without neighbours, a line or arc whose ends lie within the tolerance in plan
                // has its end moved onto its start, and the height follows only if it is within
                // the tolerance too. With a tolerance of 10, ends (0, 0, 0) and (6, 7, 30) are 9.2
                // apart, so the end becomes (0, 0, 30).
                e[0] = a[0];
                e[1] = a[1];
                if (std::llabs(int64_t(a[2]) - e[2]) <= tol) e[2] = a[2];
                poseIpoint(v, 1, e);
            }
        }
        return 0;
    }
    if (chaine_compare(cv, cn, variables_generales.TOL) != 1) return 0;
    fusionneDoublons(cv, cn, variables_generales.TOL);
    // The previous watch is saved and put back below, so that a comparison started inside another
    // does not disturb the outer one.
    Vecteur* avant = ei.surveille;
    const bool avant_supprime = ei.surveille_supprime;
    ei.surveille = v;
    ei.surveille_supprime = false;
    int ajoutes = calcul_vers_base(cn);
    ajoutes += calcul_vers_base(cv);
    if (ei.surveille_supprime) --ajoutes;
    ei.surveille = avant;
    ei.surveille_supprime = avant_supprime;
    return ajoutes;
}

// --- Faces.

int face_type(_UENT* f, int serre)
{
    if (rec_type(f, 1) == 0) return 0;
    const double tol = variables_generales.TOL;
    double p[4][3];
    for (int i = 0; i < 4; ++i) litPt(f, i, p[i]);
    if (memesCoins(p[2], p[3], tol)) return VC_FACE3;
    for (int i = 0; i < 3; ++i) {
        if (!memesCoins(p[i], p[i + 1], tol)) continue;
        if (serre) {
            for (int k = i + 1; k < 3; ++k) posePt(f, k, p[k + 1]);
            posePt(f, 3, p[3]);
        }
        return VC_FACE3;
    }
    if (memesCoins(p[3], p[0], tol)) return VC_FACE3;
    return VC_FACE4;
}

// Cuts a quadrilateral along its shorter plan diagonal. f keeps one triangle and the returned
// record, owned by the caller, holds the other. Null means that f is not a quadrilateral face or
// that the copy failed, and f is then unchanged.
_UENT* face_coupe(_UENT* f, int maj_dessin)
{
    if (rec_type(f, 1) == 0 || f->type != T_3DFACE || face_type(f, 0) != VC_FACE4) return nullptr;
    double p[4][3];
    for (int i = 0; i < 4; ++i) litPt(f, i, p[i]);
    int16_t inv;
    std::memcpy(&inv, &f->e.c70[0], 2);
    auto bit = [&](int arete) { return (inv >> arete) & 1; };
    _UENT* n = e_copie(nullptr, f, 0);
    if (!n) return nullptr;
    const double d13 = std::hypot(p[2][0] - p[0][0], p[2][1] - p[0][1]);
    const double d24 = std::hypot(p[3][0] - p[1][0], p[3][1] - p[1][1]);
    int ia[3], ib[3];
    int16_t fa, fb;
    // The two triangles share the diagonal that is not longer: with 1-3 at 5 and 2-4 at 8 the cut
    // runs along 1-3, and equal lengths choose 1-3 as well.
    if (d24 >= d13) {
        ia[0] = 0, ia[1] = 1, ia[2] = 2;  // new (1, 2, 3)
        ib[0] = 0, ib[1] = 2, ib[2] = 3;  // old (1, 3, 4)
        fa = static_cast<int16_t>(bit(0) | bit(1) << 1);
        // Each half takes the bits of the outer edges it keeps, at their new positions, and the
        // diagonal's bit stays 0. With only edge 4-1 flagged, inv is 8: the new half gets 0 and
        // the old one 4 | 8 = 12, because the repeated last corner gives the empty edge 4-4 the
        // same bit.
        fb = static_cast<int16_t>(bit(2) << 1 | bit(3) << 2 | bit(3) << 3);
    } else {
        ia[0] = 0, ia[1] = 1, ia[2] = 3;  // new (1, 2, 4)
        ib[0] = 1, ib[1] = 2, ib[2] = 3;  // old (2, 3, 4)
        fa = static_cast<int16_t>(bit(0) | bit(3) << 2 | bit(3) << 3);
        fb = static_cast<int16_t>(bit(1) | bit(2) << 1);
    }
    for (int i = 0; i < 3; ++i) {
        posePt(n, i, p[ia[i]]);
        posePt(f, i, p[ib[i]]);
    }
    // The third corner is repeated as the fourth, which makes both records triangles for
    // face_type.
    posePt(n, 3, p[ia[2]]);
    posePt(f, 3, p[ib[2]]);
    std::memcpy(&n->e.c70[0], &fa, 2);
    std::memcpy(&f->e.c70[0], &fb, 2);
    if (maj_dessin && f->e.handle[0]) {
        // The copy still carries f's handle, which is cleared so that the new record does not name
        // f's drawing entity.
        n->e.handle[0] = 0;
        if (e_make(n) == 5100) {
            // The new face's drawing entity is its source reference.
            if (const void* h = e_read(n, 804)) std::memcpy(n->source, h, sizeof n->source);
        }
        e_mod(f);
    }
    return n;
}

// --- Zoning.

namespace {

struct Traverse {
    _UENT* element;
    _UENT* requete;
    _UENT* chaine = nullptr;
    bool trouve = false;
};

int traverseUn(Vecteur* w, void* p)
{
    auto* t = static_cast<Traverse*>(p);
    // Each contour vector gets a fresh chain. The last one is still held when the walk ends, and
    // rencontre frees it.
    if (t->chaine) e_libere(&t->chaine);
    if (vect_vers_entite(w, t->chaine, 1) == 0) return 1;
    elem_references(t->requete, t->element, t->chaine);
    if (elem_intersection(t->requete, variables_generales.TOL) > 0) {
        t->trouve = true;
        // One crossing is enough, so 0 ends the walk.
        return 0;
    }
    return 1;
}

// Whether the line or arc a-b (metres without origin in the contour's
// project) meets a vector of the contour.
bool rencontre(Couche* contour, const double a[3], const double b[3], double angle, const Boite& boite)
{
    // These records are kept in ei and reused by later tests, then freed with the run.
    for (_UENT*& z : ei.zone)
        if (!z) z = e_alloc(4, nullptr);
    if (!ei.zone[0] || !ei.zone[1] || !ei.zone[2]) return false;
    _UENT* el = ei.zone[0];
    std::memset(&el->c, 0, sizeof el->c);
    for (int i = 0; i < 4; ++i) el->c.pts[i][0] = _RVIDE;
    std::memcpy(reinterpret_cast<char*>(el) + offsetof(_UENT, c.pts), a, 24);
    std::memcpy(reinterpret_cast<char*>(el) + offsetof(_UENT, c.pts) + 24, b, 24);
    el->c.tag2 = 1;
    // A sweep selects mode 2, an arc from its two ends and group 42; without one, mode 0 makes a
    // line. A result below 2 means that no proper element came out, and it counts as not meeting
    // the contour.
    if (angle != 0) {
        e_write(el, 42, &angle);
        el->c.tag1 = '5';
        if (elem_calcule(el, 2, variables_generales.TOL) < 2) return false;
    } else {
        el->c.tag1 = '4';
        if (elem_calcule(el, 0, variables_generales.TOL) < 2) return false;
    }
    Traverse t{el, ei.zone[1]};
    std::memset(&ei.zone[1]->c, 0, sizeof ei.zone[1]->c);
    ei.zone[1]->c.tag2 = 1;
    Boite cadre = boite;
    vc_boite_parametre(contour, &cadre, -1, 0, traverseUn, &t, 1);
    if (t.chaine) e_libere(&t.chaine);
    return t.trouve;
}

}  // namespace

// Answers 1 when the vector is to be kept. The tests go from cheap to costly: the boxes first,
// then whether a corner lies in the contour, and last whether an edge crosses it, which catches a
// line passing through with both ends outside.
int zone_filtre(_UENT* e, int code, Couche* contour)
{
    if (rec_type(contour, 'Q') == 0 || rec_type(e, 1) == 0) return 0;
    const int base = vc_type_base(code);
    const int n = vc_nombre_points(base);
    if (n == 0) return 0;
    int32_t ipt[4][3];
    double rel[4][3];
    for (int i = 0; i < n; ++i) {
        double pt[3];
        litPt(e, i, pt);
        // The points are rounded to base units with the contour's project and brought back without
        // origin, the same frame as the contour's vectors once converted.
        prj_pt_vers_base(ipt[i], pt, contour->projet);
        prj_base_vers_pt(rel[i], ipt[i], nullptr);
    }
    const double angle = base == VC_ARC ? angle42(e) : 0;
    Boite b{};
    boite_ipoint(&b, ipt[0], 0);
    for (int i = 1; i < n; ++i) boite_ajoute_ipoint(&b, ipt[i]);
    // An arc leaves the box of its two ends by at most its sagitta up to a half turn: ends 2000
    // apart with a sweep of pi widen the box by 1000.
    if (base == VC_ARC) boite_elargit(&b, flecheDe(ipt[0], ipt[1], angle));
    boite_elargit(&b, variables_generales.TOL_base);
    int32_t cb[6];
    std::memcpy(cb, reinterpret_cast<const char*>(contour) + offsetof(Couche, boite), sizeof cb);
    const bool z3 = variables_generales.V3D != 0;
    // The contour's box is read as three minima followed by three maxima. Heights decide only with
    // the 3D variable on.
    const bool dehors = b.max[0] < cb[0] || b.min[0] > cb[3] || b.max[1] < cb[1] || b.min[1] > cb[4] ||
                        (z3 && (b.max[2] < cb[2] || b.min[2] > cb[5]));
    // A vector wholly outside the box is kept when the contour's sign is 0 or negative. The sign
    // is stored in an unsigned byte, so 255 has to be read back as -1.
    if (dehors) return contour->signe_contour == 0 || static_cast<int8_t>(contour->signe_contour) < 0 ? 1 : 0;
    // Faces from the last corner; lines and arcs from point 2.
    for (int i = n - 1; i >= 0; --i)
        if (vc_pinclus(contour, ipt[i]) == 1) return 1;
    if (base == VC_POINT) return 0;
    if (base == VC_LIGNE || base == VC_ARC) return rencontre(contour, rel[0], rel[1], angle, b) ? 1 : 0;
    // Each edge of a face is tested as a straight line with its own box, the last one returning to
    // corner 0.
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        Boite be{};
        boite_ipoint(&be, ipt[i], 0);
        boite_ajoute_ipoint(&be, ipt[j]);
        if (variables_generales.TOL_base != 0) boite_elargit(&be, variables_generales.TOL_base);
        if (rencontre(contour, rel[i], rel[j], 0, be)) return 1;
    }
    return 0;
}

namespace {

struct ListeBoite {
    _UENT** chaine;
};

int listeUn(Vecteur* w, void* p)
{
    auto* l = static_cast<ListeBoite*>(p);
    return vect_vers_entite(w, *l->chaine, 0) ? 2 : 1;
}

}  // namespace

int vc_boite_liste(void* x, Boite* boite, int32_t masque, _UENT*& chaine)
{
    ListeBoite l{&chaine};
    return vc_boite_parametre(x, boite, masque, 0, listeUn, &l, 1);
}

// --- One entity.

namespace {

int integreUne(Couche* couche, _UENT* e, _UENT*& cv, _UENT*& cn, void* cible, Couche* zonage)
{
    const int genre = rec_type(e, 12);
    if (!couche || genre == 0) return 0;
    // Without a separate target, neighbours are looked for in the receiving layer itself.
    Stockage s{couche, e, e_principal(e), cv, cn, cible ? cible : couche, zonage};
    if (genre == 2) {
        // A vertex given alone stands for the segment to the next vertex, so the last vertex of a
        // polyline stores nothing.
        if (e->type != T_VERTEX || !e->suivant || e->suivant->genre != 2 || e->suivant->type != T_VERTEX) return 0;
        return integreSegment(s, e, e->suivant, cv, cn);
    }
    double p[3], q[3];
    switch (e->type) {
    case T_LINE: {
        litPt(e, 0, p);
        litPt(e, 1, q);
        uint16_t d;
        std::memcpy(&d, &e->e.c70[0], 2);
        return stockeLigne(s, p, q, e->e.chiffres[0], e->e.chiffres[1], d, cv, cn);
    }
    case T_POINT: case T_TEXT: case T_INSERT: case T_SHAPE: case T_ATTDEF: case T_MTEXT: {
        litPt(e, 0, p);
        const double pts[1][3] = {{p[0], p[1], p[2]}};
        return stocke(s, VC_POINT, pts, 1, 0, 0, 0, 0, false, cv, cn);
    }
    case T_CIRCLE: {
        litPt(e, 0, p);
        // On a layer whose name starts with $POINT, in any case, a circle is reduced to its
        // centre.
        if (strncasecmp(couche->nom, "$POINT", 6) == 0) {
            const double pts[1][3] = {{p[0], p[1], p[2]}};
            return stocke(s, VC_POINT, pts, 1, 0, 0, 0, 0, false, cv, cn);
        }
        const void* r = e_read(e, 40);
        if (!r) return 0;
        const double rayon = litReel(r);
        Somme somme;
        // A circle goes in as two half turns, because integreArc would reduce a single sweep from
        // 0 to 2 pi to 0.
        somme.ajoute(integreArc(s, p, rayon, 0, kPi, cv, cn));
        if (!somme.echec) somme.ajoute(integreArc(s, p, rayon, kPi, 2 * kPi, cv, cn));
        return somme.resultat();
    }
    case T_ARC: {
        litPt(e, 0, p);
        const void* r = e_read(e, 40);
        const void* a = e_read(e, 50);
        const void* b = e_read(e, 51);
        if (!r || !a || !b) return 0;
        return integreArc(s, p, litReel(r), litReel(a), litReel(b), cv, cn);
    }
    case T_POLYLINE: return integrePolyligne(s, e, cv, cn);
    case T_3DFACE: return integreFace(s, e, cv, cn);
    default: return 0;
    }
}

}  // namespace

// Stores one entity outside the reading loop. The refusal flag is set aside and put back, so the
// call does not alter that of a run in progress. A refused slot answers -1 even when some pieces
// were already stored.
int vc_integre_une(Couche* couche, _UENT* e, _UENT*& cv, _UENT*& cn, void* cible, Couche* zonage)
{
    const bool avant = ei.refus;
    ei.refus = false;
    const int n = integreUne(couche, e, cv, cn, cible, zonage);
    const bool refuse = ei.refus;
    ei.refus = avant;
    return refuse ? -1 : n;
}

// --- The engine.

namespace {

// The code under which a layer is looked up, not the one stored: a polyline counts as a line even
// when its segments become arcs, and a face as a triangle even with four corners. 0 means that the
// type is not integrated.
int codePorte(int type)
{
    switch (type) {
    case T_LINE: case T_POLYLINE: return VC_LIGNE;
    case T_POINT: case T_TEXT: case T_INSERT: case T_SHAPE: case T_ATTDEF: case T_MTEXT: return VC_POINT;
    case T_CIRCLE: case T_ARC: return VC_ARC;
    case T_3DFACE: return VC_FACE3;
    default: return 0;
    }
}

// The first layer in the list that permits the code and whose name pattern matches takes the
// entity, so the order of the layers decides between several candidates.
Couche* coucheCandidate(Couche* const* couches, int n, const _UENT* e, int porte)
{
    const char* nom = STR::Layer(e->e.calque);
    if (!nom) return nullptr;
    // Code 50 is bit 0, so a code of 52 tests the value 4.
    const uint32_t bit = 1u << ((porte - 50) % 32);
    for (int i = 0; i < n; ++i)
        if ((couches[i]->types_permis & bit) && STR::Teste_ASCII(nom, couches[i]->calques, nullptr)) return couches[i];
    return nullptr;
}

// Restores the module state on every way out.
struct Session {
    const char16_t* progression;
    explicit Session(int canal) : progression(arg_curseur.progression)
    {
        ei.en_cours = true;
        ei.changements = 0;
        garde_degeneres.directe = 1;
        // The progress text is kept only when reading a selection; the destructor puts it back in
        // either case.
        if (canal != 100) arg_curseur.progression = nullptr;
    }
    ~Session()
    {
        libereModule();
        garde_degeneres.directe = 0;
        ei.en_cours = false;
        ei.cible = nullptr;
        arg_curseur.progression = progression;
    }
};

int vecteurMarqueUn(Vecteur* v, void*)
{
    // Types 60 to 69 are a plain code plus 10, so 61 becomes 51 again.
    if (v->type >= 60 && v->type <= 69) v->type = static_cast<uint8_t>(v->type - 10);
    return 2;
}

}  // namespace

// Reads entities from the given record (canal -1), the selection (100) or a numbered channel, and
// stores each in the first layer that accepts it. Answers the number of vectors stored, negated
// when a slot was refused, or 0 for a wrong target, a nested call or a stop by the user. A stop
// undoes nothing: the vectors already stored remain.
int mise_en_base(int canal, void* cible, _UENT* entite)
{
    Couche* couches[VA_COUCHES_MAX];
    Application* appli = nullptr;
    if (rec_type(cible, 8182) == 0) return 0;
    if (canal == -1 && rec_type(entite, 1) == 0) return 0;
    if (ei.en_cours) return 0;
    const int n = vc_couches_de(cible, couches, &appli);
    VariablesGenerales& vg = variables_generales;
    Couche* zonage = nullptr;
    // The application's settings replace the general variables and remain in them after the
    // return.
    if (appli) {
        vg.TC3 = appli->tc3;
        vg.TC4 = appli->tc4;
        vg.ITG = static_cast<int8_t>(appli->itg);
        vg.ECF = static_cast<int8_t>(appli->ecf);
        vg.TOL = appli->tolerance;
        vg.TOL_base = vb_distance_fixe(appli->tolerance);
        vg.NBC = static_cast<int16_t>(appli->nbc);
        if (rec_type(appli->zonage, 'Q')) zonage = appli->zonage;
    }
    // Created only after the checks above, so that a call turned away during a run does not reset
    // the state of that run.
    Session session(canal);
    ei.cible = cible;
    ei.refus = false;
    garde_degeneres.actif = 0;
    garde_degeneres.liste = nullptr;
    _UENT* cv = nullptr;
    _UENT* cn = nullptr;
    _UENT* porteur = nullptr;
    Somme somme;
    bool arrete = false;
    const bool compteur = canal == 100 && arg_curseur.progression != nullptr;
    int annonce = 0;
    if (compteur) {
        annonce = arg_curseur.longueur_ss > 0 ? arg_curseur.longueur_ss : 0;
        progression(annonce > 0 ? annonce : 1, "Mise en Base");
    }
    // The interval between two updates and key checks: a selection of 25000 gives 250, one below
    // 200 gives 1, and a channel uses 750.
    const int pas = compteur ? (annonce / 100 > 1 ? annonce / 100 : 1) : 750;
    int lus = 0;
    try {
        for (;;) {
            _UENT* e = nullptr;
            if (canal == -1) {
                if (lus > 0) break;
                e = entite;
            } else if (canal == 100) {
                cad::AdsName nom;
                if (arg_suivant_entite(nom) != cad::RTENAME) break;
                e = AutoCAD_lit_e_s(porteur, nom, 1);
                if (!e) {
                    // An entity that cannot be read still counts towards the progress but does not
                    // end the selection.
                    ++lus;
                    continue;
                }
                porteur = e;
            } else {
                // A read that fails does not move on: it ends the channel too.
                if (DGETES(canal, &porteur) <= 0) break;
                e = porteur;
            }
            ++lus;
            const int porte = e ? codePorte(e->type) : 0;
            Couche* c = porte ? coucheCandidate(couches, n, e, porte) : nullptr;
            if (c) {
                const int8_t itg = vg.ITG;
                // Faces are stored with ITG at 0, so they are not compared with their neighbours;
                // the value is put back right after.
                if (porte > VC_ARC) vg.ITG = 0;
                somme.ajoute(integreUne(c, e, cv, cn, cible, zonage));
                vg.ITG = itg;
                if (somme.echec) break;
            }
            if (lus % pas == 0) {
                if (compteur) progression(lus, nullptr);
                if ((sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8001) != 0 && arret_demande()) {
                    arrete = true;
                    break;
                }
            }
        }
    } catch (...) {
        if (porteur && porteur != entite) e_libere(&porteur);
        videChaine(cv);
        videChaine(cn);
        if (compteur) progression(-1, nullptr);
        throw;
    }
    if (porteur && porteur != entite) e_libere(&porteur);
    if (compteur) progression(-1, nullptr);
    if (arrete) {
        videChaine(cv);
        videChaine(cn);
        _print("\nBreak...         ");
        b2c_interrompt();
        return 0;
    }
    if (vg.ITG & 1) {
        if (_UENT* aside = garde_degeneres.liste) {
            // The list is taken over here, so that the clean-up at the end of the run does not
            // free it a second time.
            garde_degeneres.liste = nullptr;
            chaine_raccorde(aside, vg.TOL);
            // The mask sets bits 10 to 19, which under the rule of code minus 50 are types 60 to
            // 69. They return to their plain code before the joined elements are written back.
            vc_boite_parametre(cible, nullptr, static_cast<int32_t>(0xFFC00), 0, vecteurMarqueUn, nullptr, 1);
            calcul_vers_base(aside);
            // Named by handle: a comparison may delete another of them.
            std::vector<int64_t> revus;
            for (_UENT* r = aside; r && rec_type(r, 4); r = r->suivant)
                if (Vecteur* v = vecteurDe(r)) {
                    ent_handle h;
                    vect_poignee(h, v);
                    revus.push_back(h[1]);
                }
            e_libere(&aside);
            for (int64_t numero : revus) {
                if (!poignee_valide(numero, GENRE_POIGNEE_RECORD)) continue;
                auto* v = static_cast<Vecteur*>(poignee_objet(numero, GENRE_POIGNEE_RECORD));
                if (v && v->marque == MARQUE_VIVANT && v->type != 0) vect_integre_voisins(cible, v, cv, cn);
            }
        }
    }
    videChaine(cv);
    videChaine(cn);
    vc_boite_recalcule(cible, 0);
    // Twelve vectors stored before a refusal give -12, and none gives -1, so a refusal can be told
    // from a run that stored nothing.
    if (somme.echec) return somme.total > 0 ? -somme.total : -1;
    return somme.total;
}

int vc_integre_entite(_UENT* entite, void* cible) { return mise_en_base(-1, cible, entite); }

int vc_integre_dessin(void* cible) { return mise_en_base(100, cible, nullptr); }

int vc_integre_canal(int canal, void* cible)
{
    // -1 and 100 have their own meaning in mise_en_base, so only 1 to 50 pass as channel numbers.
    if (!cible || canal < 1 || canal > 50) return 0;
    return mise_en_base(canal, cible, nullptr);
}

// --- A contour layer of one entity.

Couche* vc_contour_cree(_UENT* e, int signe, Projet* projet)
{
    if (rec_type(e, 1) == 0 || !projet) return nullptr;
    Couche* c = vc_init_temp("#CNTR", "*", "", 0, projet);
    if (!c) return nullptr;
    // A non-zero sign also lets the layer keep arcs with a negative sweep, so integreSegment does
    // not turn them round.
    c->arcs_negatifs = static_cast<uint8_t>(signe);
    var_sauve(0);
    VariablesGenerales& vg = variables_generales;
    vg.TOL = 0.0001;
    vg.TOL_base = vb_distance_fixe(0.0001);
    // Zero keeps arcs as arcs and leaves out the comparison with neighbours; the full masks below
    // accept the segments whatever their low bits select.
    vg.ITG = 0;
    vg.TC3 = vg.TC4 = 0xFFFF;
    vc_integre_entite(e, c);
    var_restaure(0);
    // Without a sign the contour gets 1; otherwise vc_sens decides after the vectors are stored. A
    // negative result fits the byte as 255 and is read back as signed by zone_filtre.
    c->signe_contour = static_cast<uint8_t>(signe ? vc_sens(c, nullptr) : 1);
    return c;
}
