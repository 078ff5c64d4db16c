// Proximity on the vector base: vectors with a point near a point, the
// vector passing nearest, the snap of a point, and the point base.
#include <cmath>
#include <cstring>
#include <string>

#include "fundal/geometry/CArc3d.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/ContoursInternes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

Couche* ptop_l = nullptr;
// The z tolerance of the current query, base units; 0 leaves z out.
int32_t tol_z = 0;

struct Proximite {
    int32_t point[3];
    double accepte = 0;       // largest accepted squared distance
    double meilleur = 1e300;
    int mode = 0;
    Vecteur* vecteur = nullptr;
    liste_codee* liste = nullptr;
    _UENT* chaine = nullptr;
    int compte = 0;
    double proche[3] = {0, 0, 0};
};

int32_t arrondi(double x)
{
    return static_cast<int32_t>(std::lround(x));
}

double dist2_ipoints(const int32_t* a, const int32_t* b)
{
    const double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1];
    double d = dx * dx + dy * dy;
    if (a[2] != 0 && tol_z > 0 && std::llabs(int64_t(b[2]) - a[2]) > tol_z) d += 1e300;
    return d;
}

int nombre_points(const Vecteur* v)
{
    return vc_nombre_points(v->type);
}

void lit_points(const Vecteur* v, int32_t p[4][3])
{
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 12 * static_cast<size_t>(nombre_points(v)));
}

int point_proche(Vecteur* v, void* parametre)
{
    auto& q = *static_cast<Proximite*>(parametre);
    int32_t p[4][3];
    const int n = nombre_points(v);
    if (n == 0) return 1;
    lit_points(v, p);
    double best = 1e300;
    for (int i = n - 1; i >= 0; --i) {
        const double d = dist2_ipoints(q.point, p[i]);
        if (q.mode != 2) {
            if (d <= q.accepte) {
                best = d;
                break;
            }
        } else if (d < best) {
            best = d;
        }
    }
    if (best > q.accepte) return 1;
    switch (q.mode) {
    case 1:
        q.vecteur = v;
        q.compte = 1;
        return 0;
    case 2:
        if (best < q.meilleur) {
            q.meilleur = best;
            q.vecteur = v;
            q.compte = 1;
            return 2;
        }
        return 1;
    case 3: {
        ent_handle h;
        vect_poignee(h, v);
        if (liste_ajoute(q.liste, 5006, h, 5006, 16)) ++q.compte;
        return 2;
    }
    default:
        if (vc_type_base(v->type) >= VC_POINT && vc_type_base(v->type) <= VC_FACE4) vect_vers_entite(v, q.chaine, 0);
        return 2;
    }
}

// Squared distance to a segment or arc in base units, its nearest point.
double dist2_segment(const int32_t* ref, const int32_t* a, const int32_t* b, double bulge, double proche[3])
{
    const bool z = tol_z > 0 && ref[2] != 0;
    if (z && a[2] != 0 && b[2] != 0 && std::llabs(int64_t(a[2]) - ref[2]) > tol_z &&
        std::llabs(int64_t(b[2]) - ref[2]) > tol_z)
        return 1e150;
    const CPoint3d A(a[0], a[1], z ? a[2] : 0), B(b[0], b[1], z ? b[2] : 0), P(ref[0], ref[1], z ? ref[2] : 0);
    CArc3d arc(A, B, bulge);
    CPoint3d pied;
    if (arc.ptprox(P, pied) == 0) {
        const double da = (P.x - A.x) * (P.x - A.x) + (P.y - A.y) * (P.y - A.y);
        const double db = (P.x - B.x) * (P.x - B.x) + (P.y - B.y) * (P.y - B.y);
        pied = da <= db ? A : B;
    }
    proche[0] = pied.x;
    proche[1] = pied.y;
    proche[2] = pied.z;
    if (z && pied.z != 0 && std::fabs(pied.z - ref[2]) > tol_z) return 1e150;
    return (P.x - pied.x) * (P.x - pied.x) + (P.y - pied.y) * (P.y - pied.y);
}

double dist2_vecteur(Vecteur* v, const Proximite& q, double proche[3])
{
    int32_t p[4][3];
    const int base = vc_type_base(v->type);
    const int n = nombre_points(v);
    if (n == 0) return 1e300;
    lit_points(v, p);
    double d = 1e300;
    if (base == VC_POINT) {
        d = dist2_ipoints(q.point, p[0]);
        for (int k = 0; k < 3; ++k) proche[k] = p[0][k];
    } else if (base == VC_LIGNE || base == VC_ARC) {
        d = dist2_segment(q.point, p[0], p[1], base == VC_ARC ? std::tan(contours::angle(v) / 4) : 0, proche);
    } else {
        for (int i = 0; i < n; ++i) {
            double pr[3];
            const double di = dist2_segment(q.point, p[i], p[(i + 1) % n], 0, pr);
            if (di < d) {
                d = di;
                std::memcpy(proche, pr, sizeof pr);
            }
            if (di <= q.accepte) break;
        }
    }
    return d > q.accepte ? 1e300 : d;
}

int vecteur_proche(Vecteur* v, void* parametre)
{
    auto& q = *static_cast<Proximite*>(parametre);
    double pr[3];
    const double d = dist2_vecteur(v, q, pr);
    if (d >= 1e300) return 1;
    if (q.mode == 1) {
        q.meilleur = d;
        q.vecteur = v;
        std::memcpy(q.proche, pr, sizeof pr);
        return 0;
    }
    if (d < q.meilleur) {
        q.meilleur = d;
        q.vecteur = v;
        std::memcpy(q.proche, pr, sizeof pr);
        const int32_t r = static_cast<int32_t>(std::sqrt(d));
        q.accepte = double(r) * r;
        return 2;
    }
    return 1;
}

void boite_autour(Boite* b, const int32_t p[3], int64_t r)
{
    boite_vide(b);
    for (int k = 0; k < 3; ++k) {
        b->min[k] = static_cast<int32_t>(std::max<int64_t>(int64_t(p[k]) - r, -0x7FFFFFFF));
        b->max[k] = static_cast<int32_t>(std::min<int64_t>(int64_t(p[k]) + r, 0x7FFFFFFF));
    }
}

}  // namespace

Couche* vc_ptinit(const char* codes)
{
    if (!codes) {
        for (const char* nom : {"PTOP_L", "PTOP_N"})
            if (ItemBase* c = vc_cherche(nom, 'Q')) vc_libere(reinterpret_cast<Couche*>(c), 2);
        ptop_l = nullptr;
        return nullptr;
    }
    Couche* l = vc_init("PTOP_L", "*", "*", codes, 0);
    Couche* n = vc_init("PTOP_N", "*", "*", codes, 0);
    ptop_l = (l && n) ? l : nullptr;
    return ptop_l;
}

Vecteur* vc_ptcopy(int laquelle, const double point[3], const char* texte)
{
    if (!ptop_l || rec_type(ptop_l, 81) != 'Q' || !point) return nullptr;
    Couche* c = laquelle == 1 ? ptop_l : reinterpret_cast<Couche*>(vc_cherche("PTOP_N", 'Q', ptop_l->projet));
    if (!c) return nullptr;
    Vecteur* v = vect_alloue(c, VC_POINT);
    if (!v) return nullptr;
    int32_t ipt[3];
    prj_pt_vers_base(ipt, point, c->projet);
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), ipt, sizeof ipt);
    // The name attribute is a fixed field: the text is padded with zeros to
    // its length rather than read past its end.
    int longueur = 0;
    if (texte && vect_attribut(v, 830, &longueur) && longueur > 0) {
        std::string nom(texte, ::strnlen(texte, static_cast<size_t>(longueur)));
        nom.resize(static_cast<size_t>(longueur), '\0');
        vect_attribut_ecrit(v, 830, nom.data());
    }
    vect_boite_propage(v);
    return v;
}

void* vc_point(void* couche, const int32_t point[3], const char* types, int mode, double tolerance, double tz,
               int* compte, liste_codee* liste)
{
    if (compte) *compte = 0;
    if (mode < 1 || mode > 4 || !point || !couche) return nullptr;
    if (mode == 3 && !liste) return nullptr;
    Proximite q;
    std::memcpy(q.point, point, sizeof q.point);
    q.mode = mode;
    q.liste = liste;
    tol_z = arrondi(tz * ECH);
    Boite b;
    if (tolerance > 0) {
        const int32_t r = static_cast<int32_t>(std::floor(ECH * tolerance + 0.5));
        q.accepte = double(r) * r;
        boite_autour(&b, point, r);
    } else {
        const int32_t r = arrondi(ECH * (mode == 2 ? variables_generales.TOL : _ecpt));
        q.accepte = 4.0 * r * r;
        boite_autour(&b, point, variables_generales.TOL_base);
    }
    const int32_t masque = mode == 4 ? vt_masque(51, 52, 53, 54, 55, -1) : vt_masque_texte(types);
    vc_boite_parametre(couche, &b, masque, 0, point_proche, &q, 1);
    if (mode == 4) {
        int n = 0;
        for (_UENT* r = q.chaine; r && r->genre != 0; r = r->suivant) ++n;
        if (compte) *compte = n;
        return q.chaine;
    }
    if (compte) *compte = q.compte;
    if (mode == 3) return liste;
    return q.vecteur;
}

Vecteur* vc_proche(void* couche, const int32_t point[3], const char* types, int mode, double tolerance, double tz,
                   int* trouve, double* distance, int32_t plus_proche[3])
{
    if (trouve) *trouve = 0;
    if ((mode != 1 && mode != 2) || !point || !couche) return nullptr;
    Proximite q;
    std::memcpy(q.point, point, sizeof q.point);
    q.mode = mode;
    tol_z = arrondi(tz * ECH);
    int32_t r;
    if (tolerance > 0) r = static_cast<int32_t>(std::floor(ECH * tolerance + 0.5));
    else r = 2 * arrondi(ECH * (mode == 2 ? variables_generales.TOL : _ecpt));
    q.accepte = double(r) * r;
    Boite b;
    boite_autour(&b, point, r);
    vc_boite_parametre(couche, &b, vt_masque_texte(types), 0, vecteur_proche, &q, 1);
    if (q.vecteur) {
        if (trouve) *trouve = 1;
        if (distance) *distance = std::sqrt(q.meilleur) / ECH;
        if (plus_proche)
            for (int k = 0; k < 3; ++k) plus_proche[k] = arrondi(q.proche[k]);
    }
    return q.vecteur;
}

Vecteur* vc_polyprox(Couche* couche, double point[3], double tolerance, double tz, int drapeaux)
{
    if (rec_type(couche, 81) != 'Q' || !point) return nullptr;
    int32_t ipt[3], snap[3];
    prj_pt_vers_base(ipt, point, couche->projet);
    Vecteur* v = nullptr;
    if ((drapeaux & 48) != 16) {
        int n = 0;
        v = static_cast<Vecteur*>(vc_point(couche, ipt, "*", 2, tolerance, tz, &n, nullptr));
        if (v) {
            int32_t p[4][3];
            lit_points(v, p);
            int64_t best = -1;
            for (int i = 0; i < nombre_points(v); ++i) {
                const int64_t d = std::llabs(int64_t(p[i][0]) - ipt[0]) + std::llabs(int64_t(p[i][1]) - ipt[1]);
                if (best < 0 || d < best) {
                    best = d;
                    std::memcpy(snap, p[i], sizeof snap);
                }
            }
        }
    }
    if (!v && (drapeaux & 16)) {
        int trouve = 0;
        v = vc_proche(couche, ipt, "*", 2, tolerance, tz, &trouve, nullptr, snap);
    }
    if (!v) return nullptr;
    double reel[3];
    prj_base_vers_pt(reel, snap, couche->projet);
    if (drapeaux & 1) {
        point[0] = reel[0];
        point[1] = reel[1];
    }
    if (drapeaux & 2) point[2] = reel[2];
    return v;
}
