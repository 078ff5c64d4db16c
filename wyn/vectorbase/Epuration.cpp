/*
 * Finds vectors that repeat an earlier one and applies an action to each repeat. vc_epure walks
 * the layer or application with traite, which searches a sorted index, lets vect_semblable compare
 * the candidates, and enters the vector when none matches. The index, tolerances and mode travel
 * in one Epuration, while the key comparison reads the global vc_tolerance_cle, which is zero
 * during an insertion and the plan tolerance during a search. Modes 1 and 3 only mark a repeated
 * vector during the walk; a second walk deletes the marked ones, so the index holds live vectors
 * as long as it is searched.
 */
#include "wyn/vectorbase/Epuration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "widgal/sort/CTri.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Tri.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Variables.h"

int vc_epure_repetitions = 0;

namespace {

void point(const Vecteur* v, int i, int32_t p[3])
{
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
}

double angleArc(const Vecteur* v)
{
    double a;
    std::memcpy(&a, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), 8);
    return a;
}

int32_t flecheArc(const Vecteur* v)
{
    int32_t f;
    std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
    return f;
}

// Heights count only with the 3D variable on (ipt_egal reads it).
bool egal(const int32_t a[3], const int32_t b[3], const EtatSemblable* e)
{
    return ipt_egal(a, b, e->tolerance, e->tolerance_z) != 0;
}

// Vectors of different base codes do not match. Lines and arcs may match in either direction, and
// sens remembers which one. Faces match when r's corners follow v's from some starting corner,
// forwards or backwards.
bool semblable(const Vecteur* v, const Vecteur* r, const EtatSemblable* e)
{
    if (v == r) return false;
    const int base = vc_type_base(v->type);
    if (base != vc_type_base(r->type)) return false;
    const int n = vc_nombre_points(base);
    if (n == 0) return false;
    int32_t pv[4][3], pr[4][3];
    for (int i = 0; i < n; ++i) {
        point(v, i, pv[i]);
        point(r, i, pr[i]);
    }
    if (base == VC_POINT) return egal(pv[0], pr[0], e);
    if (base == VC_LIGNE || base == VC_ARC) {
        int sens = 0;
        if (egal(pv[0], pr[0], e) && egal(pv[1], pr[1], e)) sens = 1;
        else if (egal(pv[0], pr[1], e) && egal(pv[1], pr[0], e)) sens = -1;
        if (sens == 0) return false;
        if (base == VC_ARC && std::llabs(int64_t(flecheArc(v)) - flecheArc(r)) > e->tolerance)
            return angleArc(r) * angleArc(v) * sens < 0;
        return true;
    }
    int i = 0;
    while (i < n && !egal(pv[i], pr[0], e)) ++i;
    if (i == n) return false;
    for (int sens : {1, -1}) {
        // The index is wrapped twice because % keeps the sign of a negative number: with n = 4, i
        // = 1, sens = -1 and k = 2, -1 % 4 is -1, and adding 4 gives corner 3.
        int k = 1;
        while (k < n && egal(pv[((i + sens * k) % n + n) % n], pr[k], e)) ++k;
        if (k == n) return true;
    }
    return false;
}

// A line or arc whose ends meet (heights apart only with 3D on).
bool degenere(const Vecteur* v)
{
    const int base = vc_type_base(v->type);
    if (base != VC_LIGNE && base != VC_ARC) return false;
    int32_t a[3], b[3];
    point(v, 0, a);
    point(v, 1, b);
    return a[0] == b[0] && a[1] == b[1] && (!variables_generales.V3D || a[2] == b[2]);
}

// The index key: vect_xmin, but over every corner of a face, so that a
// face stored from another corner meets its twin in the index.
int32_t xminTous(const Vecteur* v)
{
    const int base = v->type == VC_LIGNE || v->type == VC_ARC ? v->type : vc_type_base(v->type);
    if (base == VC_LIGNE || base == VC_ARC) {
        int32_t a[3], b[3];
        point(v, 0, a);
        point(v, 1, b);
        return std::min(a[0], b[0]);
    }
    const int n = vc_nombre_points(base);
    if (n <= 2) return vect_xmin(v);
    // A face with corners at x 9, 7, 2 and 5 has key 2 from whichever corner it is stored; the
    // first two points alone would give 7, or 2 after a rotation.
    int32_t m = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        int32_t p[3];
        point(v, i, p);
        m = std::min(m, p[0]);
    }
    return m;
}

// The key's x comes computed once through the index's parameter.
int cleXmin(const void* a, const void* b, const void* p)
{
    const int32_t xb = p ? *static_cast<const int32_t*>(p) : xminTous(static_cast<const Vecteur*>(b));
    // The difference is taken in 64 bits so that far apart coordinates cannot overflow. With a
    // tolerance of 5, keys 100 and 104 compare as equal, while 100 against 106 gives -6 and
    // therefore -1.
    const int64_t d = int64_t(xminTous(static_cast<const Vecteur*>(a))) - xb;
    if (d < -int64_t(vc_tolerance_cle)) return -1;
    if (d > int64_t(vc_tolerance_cle)) return 1;
    return 0;
}

struct Epuration {
    CTri index{cleXmin};
    EtatSemblable etat;
    int mode = 0;
};

void marque(Vecteur* v, uint8_t bit, bool pose)
{
    v->dg[0] = static_cast<uint8_t>(pose ? v->dg[0] | bit : v->dg[0] & ~bit);
}

int entre(Epuration* ep, Vecteur* v)
{
    // A duplicate mark left from before is cleared on entry, so that the final deletion finds on
    // indexed vectors only marks set during this walk.
    marque(v, 128, false);
    // Entered by the exact key, so that the index stays in order; only the
    // search runs with the tolerance.
    vc_tolerance_cle = 0;
    const bool ok = ep->index.Insert(v, 0, 1) != nullptr;
    vc_tolerance_cle = ep->etat.tolerance;
    // A node refused (memory) stops the walk: what was found so far is
    // counted, the rest of the layer is left as it is.
    return ok ? 1 : 0;
}

// The drawing entity a vector came from (attribute 804), read before the
// action may delete it.
struct Source {
    bool presente = false;
    int longueur = 0;
    char octets[64] = {};
};

Source sourceDe(Vecteur* v)
{
    Source s;
    int l = 0;
    const void* p = vect_attribut(v, 804, &l);
    if (p && l > 0) {
        s.presente = true;
        // At most 64 bytes are kept, so longer values are compared on their first 64 bytes.
        s.longueur = std::min<int>(l, sizeof s.octets);
        std::memcpy(s.octets, p, static_cast<size_t>(s.longueur));
    }
    return s;
}

bool memeSource(const Source& a, const Source& b)
{
    // Two vectors without the attribute count as coming from the same source; one with it and one
    // without count as different.
    if (!a.presente || !b.presente) return a.presente == b.presente;
    return a.longueur == b.longueur && std::memcmp(a.octets, b.octets, static_cast<size_t>(a.longueur)) == 0;
}

int traite(Vecteur* v, void* p)
{
    auto* ep = static_cast<Epuration*>(p);
    if (degenere(v)) {
        ++vc_epure_repetitions;
        return 2;
    }
    const int32_t x = xminTous(v);
    // The key points to a local variable, so both ways out after the search set the parameter back
    // to null.
    ep->index.param = &x;
    const int code = vc_type_base(v->type);
    const Source source = ep->mode == 3 ? sourceDe(v) : Source{};
    Vecteur* r = static_cast<Vecteur*>(ep->index.Find(v, 0));
    Vecteur* trouve = nullptr;
    for (; r; r = static_cast<Vecteur*>(ep->index.Next(nullptr))) {
        // Sorted by x: past the tolerance nothing further can match.
        if (int64_t(xminTous(r)) - x > ep->etat.tolerance) break;
        if (r == v || vc_type_base(r->type) != code) continue;
        ep->etat.reference = r;
        // This call compares, counts and applies the action at once. After a match v may be
        // deleted, so what follows uses only trouve and the source copied beforehand.
        if (vect_semblable(v, &ep->etat) == ep->etat.resultat) {
            trouve = r;
            break;
        }
    }
    if (!trouve) {
        const int rc = entre(ep, v);
        ep->index.param = nullptr;
        return rc;
    }
    ep->index.param = nullptr;
    // The repeated vector stays in the index whatever the mode, so a third equal vector still
    // finds it and is treated as a repeat too.
    switch (ep->mode) {
    case 1: marque(trouve, 128, true); break;
    case 2:
        trouve->dg[0] |= 8;
        trouve->dg[1] |= 8;
        break;
    case 3:
        if (!memeSource(source, sourceDe(trouve))) marque(trouve, 128, true);
        break;
    default: break;
    }
    return 2;
}

int supprimeMarque(Vecteur* v)
{
    if (!(v->dg[0] & 128)) return 1;
    return vect_supprime(v);
}

// Slot 0 of the general variables restored on every way out.
struct Restaure {
    ~Restaure() { var_restaure(0); }
};

}  // namespace

int32_t vect_xmin(const Vecteur* v)
{
    const int base = vc_type_base(v->type);
    int32_t a[3], b[3];
    switch (base) {
    case VC_POINT: point(v, 0, a); return a[0];
    case VC_LIGNE:
    case VC_ARC:
    case VC_FACE3:
    case VC_FACE4:
        point(v, 0, a);
        point(v, 1, b);
        return a[0] < b[0] ? a[0] : b[0];
    default: return 0;
    }
}

int vect_semblable(Vecteur* v, EtatSemblable* e)
{
    // A null argument, a missing reference or v being its own reference answers 1 like a plain
    // difference, with nothing counted and no action run.
    if (!v || !e || !e->reference || !semblable(v, e->reference, e)) return 1;
    ++vc_epure_repetitions;
    if (e->action) e->action(v);
    else vect_supprime(v);
    return e->resultat;
}

int vect_marque_repetition(Vecteur* v)
{
    v->dg[0] |= 2;
    return 2;
}

int vc_epure(void* x, int drapeau_3d, int mode, int32_t tolerance_plan, int32_t tolerance_hauteur, vc_fonction action)
{
    if (rec_type(x, 8182) == 0) return -1;
    var_sauve(0);
    // Declared right after the save, so that each later exit, an exception included, restores slot
    // 0; the -1 answer above leaves before anything is saved.
    Restaure restaure;
    if (variables_generales.AFF) ed_couleur(variables_generales.COL, 0);
    variables_generales.V3D = static_cast<int8_t>(drapeau_3d != 0);
    variables_generales.CTR = 1;
    vc_epure_repetitions = 0;
    Epuration ep;
    ep.mode = std::abs(mode);
    // A negative tolerance counts as 0, which asks for exact equality.
    ep.etat.tolerance = tolerance_plan < 0 ? 0 : tolerance_plan;
    ep.etat.tolerance_z = tolerance_hauteur < 0 ? 0 : tolerance_hauteur;
    ep.etat.action = action;
    // The key tolerance of the sort keys stays at the plan tolerance.
    vc_tolerance_cle = ep.etat.tolerance;
    const int compte = vc_boite_parametre(x, nullptr, -1, 0, traite, &ep, mode < 0 ? -1 : 1);
    ep.index.Clear();
    long resultat = vc_epure_repetitions;
    if (compte != 0) vc_boite_recalcule(x, 1);
    if (ep.mode == 1 || ep.mode == 3) {
        const int n = vc_boite_parametre(
            x, nullptr, -1, 0, [](Vecteur* v, void*) { return supprimeMarque(v); }, nullptr, 1);
        // The second walk's count is added by its magnitude: 7 repeats and a return of -3 give 10.
        resultat += n < 0 ? -n : n;
    }
    return static_cast<int>(resultat);
}
