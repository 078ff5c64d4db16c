/*
 * Marks vectors of a layer or application as selected, unselected or inverted, the mark being bit
 * value 8 in the two dg bytes. The entry points hand vc_boite_parametre a test function and, where
 * needed, a pointer to criteria on their own stack; the test answers 0 to stop, 1 to pass over a
 * vector and 2 when it acted. The walk's filter argument is -1 for unselected vectors, 1 for
 * selected ones and 0 for both. Contour selections meet in vc_sel_contour, where prend decides and
 * vect_sel_applique acts. The tests also depend on shared state: variables_generales for display,
 * 3D and tolerance, and etat_contour for boundary hits.
 */
#include "wyn/vectorbase/Selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fundal/strings/STR.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

void lit(const Vecteur* v, int i, int32_t p[3])
{
    // A point takes 12 bytes, three int32_t, so point 2 starts 24 bytes into pts. The caller keeps
    // i below vc_nombre_points for the type.
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts) + 12 * i, 12);
}

void selectionne(Vecteur* v)
{
    v->dg[0] |= 8;
    v->dg[1] |= 8;
}

void deselectionne(Vecteur* v)
{
    v->dg[0] &= static_cast<uint8_t>(~8);
    v->dg[1] &= static_cast<uint8_t>(~8);
}

Projet* projetDe(void* x)
{
    return rec_type(x, 8182) ? static_cast<ItemBase*>(x)->projet : nullptr;
}

// Inside the contour or on its boundary.
bool dedans(void* contour, const int32_t p[3])
{
    if (vc_pinclus(contour, p) == 1) return true;
    // The boundary count belongs to the vc_pinclus call just made, so it has to be read before
    // another point is tested.
    return etat_contour.bords > 0;
}

// Strictly on both sides of each other.
bool croise(const int32_t a[3], const int32_t b[3], const int32_t c[3], const int32_t d[3])
{
    // Differences of int32_t coordinates need 33 bits and their products can pass 64, hence
    // __int128. Only the sign is kept, and z plays no part.
    auto orient = [](const int32_t* p, const int32_t* q, const int32_t* r) {
        const __int128 x = __int128(int64_t(q[0]) - p[0]) * (int64_t(r[1]) - p[1]) -
                           __int128(int64_t(q[1]) - p[1]) * (int64_t(r[0]) - p[0]);
        return x > 0 ? 1 : x < 0 ? -1 : 0;
    };
    // Both products must be negative, so touching or collinear segments do not cross. With a
    // (0,0), b (10,10), c (0,10), d (10,0) the signs are 1, -1, -1, 1 and the answer is true; with
    // d at (5,5) o2 is 0 and the answer is false.
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

struct Croisement {
    const int32_t* a;
    const int32_t* b;
    bool trouve = false;
};

int croiseUn(Vecteur* v, void* p)
{
    auto* c = static_cast<Croisement*>(p);
    int32_t x[3], y[3];
    lit(v, 0, x);
    lit(v, 1, y);
    if (croise(c->a, c->b, x, y)) {
        c->trouve = true;
        // One crossing settles the question, so the walk stops here.
        return 0;
    }
    return 1;
}

bool aretesCroisent(void* contour, const int32_t a[3], const int32_t b[3])
{
    Boite bx;
    std::memset(&bx, 0, sizeof bx);
    boite_vide(&bx);
    boite_ipoint(&bx, a, 0);
    boite_ajoute_ipoint(&bx, b);
    // The crossing test is made in plan, so the box is opened over the whole height; otherwise
    // contour lines lying above or below the edge would not be offered.
    bx.min[2] = -0x7FFFFFFF;
    bx.max[2] = 0x7FFFFFFF;
    Croisement c{a, b};
    vc_boite_parametre(contour, &bx, vt_masque(VC_LIGNE, VC_ARC, -1), 0, croiseUn, &c, 1);
    return c.trouve;
}

struct Methode {
    EtatSelection* etat;
    int methode;
};

// Decides whether a vector is taken, without changing it. A null contour accepts everything for
// methods 0 and 1 and refuses everything for method 2.
bool prend(Vecteur* v, void* contour, int methode)
{
    const int base = vc_type_base(v->type);
    const int n = vc_nombre_points(base);
    int32_t p[4][3];
    for (int i = 0; i < n; ++i) lit(v, i, p[i]);
    switch (methode) {
    case 0:
        if (!contour) return true;
        for (int i = n - 1; i >= 0; --i)
            if (dedans(contour, p[i])) return true;
        // A line can pass right through the contour with both ends outside, so the edges are tried
        // once no vertex is found inside. A point has no edge to try.
        return base != VC_POINT && vect_croise_contour(contour, v);
    case 1: {
        if (!contour) return true;
        bool bord = false;
        for (int i = 0; i < n; ++i) {
            if (vc_pinclus(contour, p[i]) == 1) continue;
            if (etat_contour.bords == 0) return false;
            bord = true;
        }
        // With all vertices strictly inside, the vector is taken at once. If one lies on the
        // boundary the barycentre decides: a line joining two boundary points across a hollow of
        // the contour has its middle outside and is refused.
        if (!bord || base == VC_POINT) return true;
        int32_t g[3];
        double r[3];
        vect_barycentre(v, g, r);
        return dedans(contour, g);
    }
    case 2: {
        int32_t g[3];
        double r[3];
        if (!contour || !vect_barycentre(v, g, r)) return false;
        return dedans(contour, g);
    }
    case 3:
    // The box walk has already done the selecting for these two methods; they differ by the V3D
    // value that vc_sel_contour sets beforehand.
    case 4: return true;
    default: return false;
    }
}

bool faceMarquee(const Vecteur* v, int masque)
{
    if (vc_type_base(v->type) != VC_FACE3) return false;
    const uint8_t d = v->dg[0];
    // The mask bits add up: 5 takes faces having mark 16 as well as those having neither 16 nor
    // 32.
    return ((masque & 1) && (d & 16)) || ((masque & 2) && (d & 32)) || ((masque & 4) && !(d & 48));
}

int methodeUn(Vecteur* v, void* p)
{
    auto* m = static_cast<Methode*>(p);
    if (m->methode == 5) {
        if (!faceMarquee(v, m->etat->action)) return 1;
        // For method 5 the action field carries the face mask, so a copy of the state with action
        // 1 is applied; passing the original would read the mask as clear or invert.
        EtatSelection e = *m->etat;
        e.action = 1;
        return vect_sel_applique(v, &e) ? 2 : 0;
    }
    if (!prend(v, m->etat->contour, m->methode)) return 1;
    return vect_sel_applique(v, m->etat) ? 2 : 0;
}

// Releases the temporary contour layer on every way out of vc_sel_contour, so no pointer to it may
// outlive that call.
struct Temporaire {
    Couche* c = nullptr;
    ~Temporaire()
    {
        if (c) vc_libere(c, 2);
    }
};

// Puts V3D back when the scope ends. It has to be constructed before V3D is changed, as it records
// the value at that moment.
struct Remet3D {
    int8_t v = variables_generales.V3D;
    ~Remet3D() { variables_generales.V3D = v; }
};

}  // namespace

int vect_sel_applique(Vecteur* v, EtatSelection* e)
{
    if (variables_generales.AFF) ed_vecteur(v);
    switch (e->action) {
    case 0: deselectionne(v); return 2;
    case 2:
        // The first byte alone decides the inversion and both bytes are then written alike, so a
        // vector marked in only one of them comes out consistent.
        if (v->dg[0] & 8) deselectionne(v);
        else selectionne(v);
        return 2;
    default: break;
    }
    // The copy, deletion and flag options count only for the set action with a non-null copie. To
    // delete without copying, pass VC_SANS_COPIE; with null, supprime is ignored.
    if (!e->copie) {
        selectionne(v);
        return 2;
    }
    // Deletion cancels the flags. Otherwise 1 also selects the source and 2 lets the copy keep its
    // marks; without 2 the copy's current and saved marks are zeroed.
    const int f = e->supprime ? 0 : e->drapeaux;
    if (f & 1) selectionne(v);
    if (e->copie != VC_SANS_COPIE) {
        Vecteur* c = vect_copie_vc(v, e->copie, 1);
        // Leaving before the deletion below means a source whose copy failed is not lost.
        if (!c) return 0;
        if (!(f & 2)) {
            c->dg[0] = c->dg[1] = 0;
            c->dg_sauve[0] = c->dg_sauve[1] = 0;
        }
    }
    if (e->supprime) vect_supprime(v);
    return 2;
}

int vect_sel_croise(Vecteur* v, EtatSelection* e)
{
    if (!prend(v, e->contour, 0)) return 1;
    vect_sel_applique(v, e);
    return 2;
}

int vect_sel_inclus(Vecteur* v, EtatSelection* e)
{
    if (!prend(v, e->contour, 1)) return 1;
    vect_sel_applique(v, e);
    return 2;
}

int vect_croise_contour(void* contour, const Vecteur* v)
{
    const int base = vc_type_base(v->type);
    const int n = vc_nombre_points(base);
    if (n < 2) return 0;
    int32_t p[4][3];
    for (int i = 0; i < n; ++i) lit(v, i, p[i]);
    // Two points make a single edge; more points make a closed outline, the modulo joining the
    // last to the first. Four points give 0-1, 1-2, 2-3 and 3-0.
    const int aretes = n == 2 ? 1 : n;
    for (int i = 0; i < aretes; ++i)
        if (aretesCroisent(contour, p[i], p[(i + 1) % n])) return 1;
    return 0;
}

int vc_sel_contour(void* x, void* contour, int32_t masque, int methode, int action, int seul, Couche* copie,
                   int supprime, int drapeaux)
{
    if (rec_type(x, 8182) == 0) return 0;
    if (contour && rec_type(contour, 8182) == 0) return 0;
    if (methode < 0 || methode > 5) return 0;
    Temporaire tmp;
    Boite boite;
    std::memset(&boite, 0, sizeof boite);
    Boite* pb = nullptr;
    if (contour) {
        Projet* p = projetDe(x);
        // Coordinates of projects with different origins cannot be compared, so the contour is
        // brought into the project of x, and from here on contour means that copy.
        if (!prj_meme_origine(projetDe(contour), p)) {
            tmp.c = vc_init_temp("#CNTCop", "*", "", 0, p);
            if (!tmp.c) return 0;
            vc_copie(tmp.c, contour, 0, 0);
            contour = tmp.c;
        }
        // The boxes are recomputed before the extent is read, because that extent limits which
        // vectors the walk offers to the test.
        vc_boite_recalcule(contour, 1);
        int32_t mn[3], mx[3];
        vc_etendue(contour, mn, mx, 1, 0);
        boite_vide(&boite);
        std::memcpy(boite.min, mn, 12);
        std::memcpy(boite.max, mx, 12);
        pb = &boite;
    }
    int filtre = 0;
    // Vectors already in the wanted state are left out of the walk and so out of the result:
    // setting visits the unselected, clearing the selected. Inversion changes any vector and needs
    // no filter.
    if (seul) filtre = action == 1 ? -1 : action == 0 ? 1 : 0;
    if (variables_generales.AFF) ed_couleur(variables_generales.COL, 0);
    EtatSelection e;
    e.contour = contour;
    e.action = action;
    e.copie = copie;
    e.supprime = supprime;
    e.drapeaux = drapeaux;
    Methode m{&e, methode};
    Remet3D remet;
    if (methode == 3) variables_generales.V3D = 0;
    if (methode == 4) variables_generales.V3D = 1;
    const int n = vc_boite_parametre(x, pb, masque, filtre, methodeUn, &m, 1);
    // A negative walk result is turned into a count: -1 gives 0 and -7 gives 7.
    return n < 0 ? (n == -1 ? 0 : -n) : n;
}

int vc_sel_oui(void* x, void* contour, int32_t masque, int methode, int seul, Couche* copie, int supprime,
               int drapeaux)
{
    return vc_sel_contour(x, contour, masque, methode, 1, seul, copie, supprime, drapeaux);
}

int vc_sel_non(void* x, void* contour, int32_t masque, int methode, int seul)
{
    return vc_sel_contour(x, contour, masque, methode, 0, seul, nullptr, 0, 0);
}

int vc_sel_inv(void* x, void* contour, int32_t masque, int methode)
{
    // Inverting alters whatever it takes, so there is no "only changes" choice to offer.
    return vc_sel_contour(x, contour, masque, methode, 2, 0, nullptr, 0, 0);
}

int vc_sel_dessus_dessous(void* x, int masque)
{
    return vc_boite_parametre(
        x, nullptr, vt_masque(VC_FACE3, -1), 0,
        [](Vecteur* v, void* p) {
            if (!faceMarquee(v, *static_cast<int*>(p))) return 1;
            selectionne(v);
            return 2;
        },
        &masque, 1);
}

namespace {

struct Couloir {
    Boite* couloir;
    int oblique;
};

int couloirUn(Vecteur* v, void* p)
{
    auto* c = static_cast<Couloir*>(p);
    // The walk has only compared upright boxes; for an oblique corridor the vector's own oblique
    // box must also meet it. Without the flag, what the walk offers is taken as it is.
    if (c->oblique) {
        Boite b;
        std::memset(&b, 0, sizeof b);
        boite_vide(&b);
        b.drapeaux = 1;
        boite_vecteur(&b, v, 0);
        boite_elargit(&b, 2);
        if (!boite_oblique_intersecte(&b, c->couloir)) return 1;
    }
    selectionne(v);
    if (variables_generales.AFF) {
        ed_couleur(2, 0);
        ed_vecteur(v);
    }
    return 2;
}

}  // namespace

// Treats the path one vector at a time, building a corridor around each and adding up the walks'
// results. The walks visit unselected vectors only, so one lying in two neighbouring corridors is
// selected and counted once.
int vc_sel_polyligne(void* x, void* chemin, int32_t largeur, int oblique, int mode)
{
    if (rec_type(x, 8182) == 0 || rec_type(chemin, 8182) == 0) return 0;
    variables_generales.V3D = 0;
    const Projet* projet = projetDe(x);
    long total = 0;
    bool premier = true;
    for (Vecteur* pv = vc_premier(chemin); pv; pv = vect_suivant(chemin, pv)) {
        Boite b;
        std::memset(&b, 0, sizeof b);
        boite_vide(&b);
        b.drapeaux = oblique ? 1 : 0;
        boite_vecteur(&b, pv, 0);
        // The margin is the width plus one unit, worked in 64 bits and clamped so that boxes near
        // the int32_t limits do not wrap round. A width of 100 moves a minimum of 50 to -51.
        const int64_t m = int64_t(largeur) + 1;
        for (int i = 0; i < 3; ++i) {
            b.min[i] = static_cast<int32_t>(std::clamp<int64_t>(b.min[i] - m, INT32_MIN, INT32_MAX));
            b.max[i] = static_cast<int32_t>(std::clamp<int64_t>(b.max[i] + m, INT32_MIN, INT32_MAX));
        }
        if (b.drapeaux & 16) {
            // When bit value 1 of dg[1] is clear, the path vector is taken as followed from its
            // end to its start. Its right and left are then exchanged, so that mode 1 keeps
            // meaning the right of the path.
            const bool contre = !(pv->dg[1] & 1);
            bool droite = mode & 1, gauche = mode & 2;
            // No side chosen: both sides.
            if (!droite && !gauche) droite = gauche = true;
            else if (!(droite && gauche) && contre) std::swap(droite, gauche);
            // The first vector is extended by the full margin at both ends, later ones only at the
            // end the path moves towards; the end joined to the previous vector gets 1 unit. For a
            // vector followed in reverse the leading end is its start, hence arriere.
            const bool arriere = premier || contre, avant = premier || !contre;
            const double md = double(m);
            boite_oblique_grandit(&b, arriere ? md : 1, avant ? md : 1, droite ? md : 1, gauche ? md : 1);
        }
        if (variables_generales.AFF) {
            ed_couleur(6, 0);
            ed_cadre(&b, projet);
            if (oblique) ed_vecteur(pv);
        }
        // The walk receives its own copy of the box, while couloirUn goes on testing against b.
        Boite droit = b;
        Couloir c{&b, (b.drapeaux & 16) ? 1 : 0};
        const int n = vc_boite_parametre(x, &droit, -1, -1, couloirUn, &c, 1);
        total += n < 0 ? (n == -1 ? 0 : -n) : n;
        if (variables_generales.AFF) {
            ed_couleur(6, 0);
            ed_cadre(&b, projet);
            if (oblique) ed_vecteur(pv);
        }
        premier = false;
    }
    return static_cast<int>(total);
}

int vc_sel_faces_angle(void* x, char ouvrant, double a1, double a2, char fermant, int signe)
{
    struct Param {
        char o, f;
        double a1, a2;
        int signe;
    } prm{ouvrant, fermant, a1, a2, signe};
    return vc_boite_parametre(
        x, nullptr, vt_masque(VC_FACE3, -1), 0,
        [](Vecteur* v, void* p) {
            auto* q = static_cast<Param*>(p);
            int32_t a[3], b[3], c[3];
            lit(v, 0, a);
            lit(v, 1, b);
            lit(v, 2, c);
            const double ux = double(b[0]) - a[0], uy = double(b[1]) - a[1], uz = double(b[2]) - a[2];
            const double vx = double(c[0]) - a[0], vy = double(c[1]) - a[1], vz = double(c[2]) - a[2];
            // The cross product of two sides is normal to the face. Its length is zero when the
            // three points are aligned, and such a face has no slope and is passed over.
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (l == 0) return 1;
            // The slope is the angle between the normal and the vertical: 0 for a level face, 100
            // for an upright one, the absolute value making the vertex order indifferent. Points
            // (0,0,0), (10,0,0), (0,10,10) give the normal (0,-100,100) and 50 grads. The cap at 1
            // protects acos from rounding.
            const double pente = std::acos(std::min(1.0, std::fabs(nz) / l)) * 200 / M_PI;
            // Any opening character other than ']' includes the lower bound, and any closing one
            // other than '[' includes the upper.
            const bool bas = q->o == ']' ? pente > q->a1 : pente >= q->a1;
            const bool haut = q->f == '[' ? pente < q->a2 : pente <= q->a2;
            if (!bas || !haut) return 1;
            if (q->signe >= 0) selectionne(v);
            else deselectionne(v);
            if (variables_generales.AFF) {
                // The colour moves by 10 for every 5 grads: a slope of 0 gives 20, a slope of 50
                // gives 120.
                ed_couleur(20 + 10 * static_cast<int>(pente / 5), 0);
                ed_vecteur(v);
            }
            return 2;
        },
        &prm, 1);
}

namespace {

// The value sought, as one walk sees it. valeur stays the caller's memory and must remain valid
// during the call; texte is filled only for type 5005.
struct Code {
    int code;
    int genre;
    const void* valeur;
    char texte[512];
};

// Compares according to the type of the code sought, which also fixes how many bytes are read from
// both sides. A vector without the code does not match, nor does an unlisted type.
bool egalCode(Vecteur* v, int code, const Code* c)
{
    const void* p = vect_lit_code(v, code);
    if (!p) return false;
    switch (c->genre) {
    case 5001:
    case 5004: {
        double a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, c->valeur, 8);
        return a == b;
    }
    case 5002:
    case 5009: {
        double a[3], b[3];
        std::memcpy(a, p, 24);
        std::memcpy(b, c->valeur, 24);
        for (int i = 0; i < 3; ++i)
            if (b[i] < 1e98 && std::fabs(a[i] - b[i]) > variables_generales.TOL) return false;
        return true;
    }
    case 5003: {
        int16_t a, b;
        std::memcpy(&a, p, 2);
        std::memcpy(&b, c->valeur, 2);
        return a == b;
    }
    case 5010: {
        int32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, c->valeur, 4);
        return a == b;
    }
    case 5005: return std::strcmp(static_cast<const char*>(p), c->texte) == 0;
    default: return false;
    }
}

int codeUn(Vecteur* v, void* p)
{
    auto* c = static_cast<Code*>(p);
    bool ok = egalCode(v, c->code, c);
    // A point sought under 10, 11 or 12 is also tried under the following codes up to 13: 10 tries
    // four codes, 12 tries 12 and 13. Code 13 is tried alone.
    if (!ok && c->code >= 10 && c->code <= 12)
        for (int k = c->code + 1; k <= 13 && !ok; ++k) ok = egalCode(v, k, c);
    if (!ok) return 1;
    selectionne(v);
    return 2;
}

}  // namespace

int vc_sel_code(void* x, int code, const void* valeur)
{
    if (!valeur || rec_type(x, 8182) == 0) return 0;
    Code c{code, dxf_code_type(code), valeur, ""};
    if (c.genre == 5005) {
        // Works on an upper-case copy so the caller's string is untouched; text beyond 511
        // characters is cut.
        std::snprintf(c.texte, sizeof c.texte, "%s", static_cast<const char*>(valeur));
        STR::Majuscules(c.texte);
    }
    const int32_t masque = code == 2 ? vt_masque(VC_POINT, -1) : -1;
    const int n = vc_boite_parametre(x, nullptr, masque, 0, codeUn, &c, 1);
    return n < 0 ? 0 : n;
}

int vc_sel_tout(void* x)
{
    // The filter visits unselected vectors only, so the result reflects what changed rather than
    // the layer's size.
    return vc_boite_parametre(x, nullptr, -1, -1, [](Vecteur* v, void*) { selectionne(v); return 2; }, nullptr, 1);
}

int vc_desel_tout(void* x)
{
    return vc_boite_parametre(x, nullptr, -1, 1, [](Vecteur* v, void*) { deselectionne(v); return 2; }, nullptr, 1);
}

int vc_inv_tout(void* x)
{
    return vc_boite_parametre(
        x, nullptr, -1, 0,
        [](Vecteur* v, void*) {
            if (v->dg[0] & 8) deselectionne(v);
            else selectionne(v);
            return 2;
        },
        nullptr, 1);
}

int vc_extrait_sel(Couche* cible, void* x, int supprime)
{
    // The last argument restricts the copy to selected vectors, where vc_sel_contour passes 0 to
    // copy the whole contour. Without a target, only deletion leaves anything to do.
    if (cible) return vc_copie(cible, x, supprime, 1);
    if (!supprime) return 0;
    return vc_boite_parametre(x, nullptr, -1, 1, [](Vecteur* v, void*) { return vect_supprime(v); }, nullptr, 1);
}

int vc_dg_sauve(void* x)
{
    // There is a single saved pair per vector, selection bit included, so a second save overwrites
    // the first.
    return vc_boite_parametre(
        x, nullptr, -1, 0, [](Vecteur* v, void*) { std::memcpy(v->dg_sauve, v->dg, 2); return 2; }, nullptr, 1);
}

int vc_dg_restaure(void* x)
{
    return vc_boite_parametre(
        x, nullptr, -1, 0, [](Vecteur* v, void*) { std::memcpy(v->dg, v->dg_sauve, 2); return 2; }, nullptr, 1);
}

// Exchanges current and saved marks, so calling it twice restores the starting state.
int vc_dg_inverse(void* x)
{
    return vc_boite_parametre(
        x, nullptr, -1, 0,
        [](Vecteur* v, void*) {
            uint8_t t[2];
            std::memcpy(t, v->dg, 2);
            std::memcpy(v->dg, v->dg_sauve, 2);
            std::memcpy(v->dg_sauve, t, 2);
            return 2;
        },
        nullptr, 1);
}

int vc_efface_dg0(void* x)
{
    return vc_boite_parametre(
        x, nullptr, -1, 0,
        [](Vecteur* v, void*) { return ((v->dg[0] | v->dg[1]) & 6) ? 1 : vect_supprime(v); }, nullptr, 1);
}

namespace {

struct Faux {
    Projet* projet;
    Couche* c1 = nullptr;
    Couche* c2 = nullptr;
    bool echec = false;
};

Couche* coucheFaux(Couche*& c, const char* nom, Projet* p)
{
    if (!c) c = vc_init(nom, "*", "*", "", 0, p);
    return c;
}

// Sorts a vector by its marks, value 4 on either side taking precedence. Marks (2,0) go to the
// first layer, (4,2) and (2,4) to the second; (2,2) and (0,0) are passed over.
int fauxUn(Vecteur* v, void* p)
{
    auto* f = static_cast<Faux*>(p);
    const uint8_t d = v->dg[0], g = v->dg[1];
    Couche* cible = nullptr;
    if ((d | g) & 4) cible = coucheFaux(f->c2, "_vcumul2X", f->projet);
    else if (((d & 2) && !(g & 6)) || ((g & 2) && !(d & 6))) cible = coucheFaux(f->c1, "_vcumul1X", f->projet);
    else return 1;
    Vecteur* c = cible ? vect_copie_vc(v, cible, 1) : nullptr;
    if (!c) {
        f->echec = true;
        return 0;
    }
    // The copies start with blank marks, neither selected nor carrying the counts that sorted
    // them.
    c->dg[0] = c->dg[1] = 0;
    c->dg_sauve[0] = c->dg_sauve[1] = 0;
    return 2;
}

}  // namespace

int vc_dg_faux(void* x, Couche** c1, Couche** c2)
{
    // The out arguments are cleared before the type check, so the caller finds null even on an
    // early return.
    if (c1) *c1 = nullptr;
    if (c2) *c2 = nullptr;
    if (rec_type(x, 8182) == 0) return 0;
    Faux f{projetDe(x)};
    // Layers left by an earlier call must go before the walk, since fauxUn creates its own under
    // the same names.
    for (const char* nom : {"_vcumul1X", "_vcumul2X"})
        if (auto* c = reinterpret_cast<Couche*>(vc_cherche(nom, 'Q', f.projet))) vc_libere(c, 2);
    const int n = vc_boite_parametre(x, nullptr, -1, 0, fauxUn, &f, 1);
    if (c1) *c1 = f.c1;
    if (c2) *c2 = f.c2;
    return n < 0 ? (n == -1 ? 0 : -n) : n;
}

int vect_sel_dg0(Vecteur* v)
{
    if (!((v->dg[0] | v->dg[1]) & 6)) {
        // Marks of (1,0) become (137,128): the selection bit goes into the first byte only, and
        // 128 into both.
        v->dg[0] |= 8 | 128;
        v->dg[1] |= 128;
        return 2;
    }
    v->dg[0] &= static_cast<uint8_t>(~8);
    return 1;
}

int vect_sel_dg1(Vecteur* v)
{
    if (!((v->dg[0] | v->dg[1]) & 6)) {
        deselectionne(v);
        return 1;
    }
    selectionne(v);
    return 2;
}
