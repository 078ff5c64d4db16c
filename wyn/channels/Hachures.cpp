// Hatching of contours: scan lines cut against the contour's lines and arcs.
#include "wyn/channels/Hachures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sys/keystate.h"
#include "wyn/channels/Contours.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Ecran.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/drafting/Utilitaires.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Stockage.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

namespace {

// Lays parallel scan lines over a contour layer and trims them to its inside. vc_hachure measures
// the contour in a frame turned so that the hatches run along y, puts one long line per step into
// a temporary layer and hands it to decoupe. That function splits it at one crossing at a time
// through croise, then keeps or deletes the pieces by vc_pinclus. Coupe carries one piece through
// the search for a crossing, Hachurage what all cuts of a scan line share. Garde has to exist
// before the general variables change, as the early returns rely on its destructor.
constexpr double kPi = 3.14159265358979323846;
// Crossings nearer than this to an end of a scan piece (base units: 1.5 x
// 0.0001 m) do not cut it.
constexpr double kTol = 1.5;
// Bound on the recursion of decoupe: a piece reached at this depth is deleted instead of being cut
// further.
constexpr int kProfondeur = 100;

void lirePoints(const Vecteur* v, int32_t p[2][3])
{
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 24);
}

// The box propagation comes after the copy, as it has to work on the new coordinates.
void poserPoints(Vecteur* v, const int32_t p[2][3])
{
    std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p, 24);
    vect_boite_propage(v);
}

// A piece of scan line being cut, in base units.
struct Coupe {
    double ax, ay, bx, by;
    double longueur;
    // Set by a crossing anywhere on the piece, ends included. trouve asks for one clear of both
    // ends, and x, y mean something only with it.
    bool touche = false;
    bool trouve = false;
    double x = 0, y = 0;  // the inner crossing
};

// A crossing at parameter t of the piece (0..1): notes the touch, and the
// crossing when it lies farther than the tolerance from both ends.
bool retient(Coupe& c, double t)
{
    const double d = t * c.longueur;
    if (d < -kTol || d > c.longueur + kTol) return false;
    c.touche = true;
    // On a piece 100 long, t = 0.5 gives d = 50 and stores the crossing; t = 0.01 gives d = 1, so
    // the touch is noted without a cut. Without this margin a piece would be cut again at the end
    // its last cut gave it.
    if (d > kTol && c.longueur - d > kTol) {
        c.trouve = true;
        c.x = c.ax + (c.bx - c.ax) * t;
        c.y = c.ay + (c.by - c.ay) * t;
        return true;
    }
    return false;
}

// Solves a + t(b - a) = p0 + u(p1 - p0) by cross products. For a piece from (0,0) to (100,0) and
// an edge from (40,-10) to (40,10), den is 2000, t 0.4 and u 0.5, hence a cut at (40,0).
bool coupeLigne(Coupe& c, const int32_t p[2][3])
{
    const double dx = c.bx - c.ax, dy = c.by - c.ay;
    const double ex = double(p[1][0]) - p[0][0], ey = double(p[1][1]) - p[0][1];
    const double den = dx * ey - dy * ex;
    const double le = std::hypot(ex, ey);
    // den is the product of both lengths and the sine of their angle, so this limits the angle
    // whatever the lengths. An edge parallel to the hatch gives neither touch nor cut.
    if (le == 0 || std::fabs(den) <= 1e-12 * c.longueur * le) return false;
    const double fx = p[0][0] - c.ax, fy = p[0][1] - c.ay;
    const double t = (fx * ey - fy * ex) / den;
    const double u = (fx * dy - fy * dx) / den;
    if (u * le < -kTol || (1 - u) * le < -kTol) return false;
    return retient(c, t);
}

// Rebuilds the circle from the chord and the arc's signed angle, solves the quadratic for the
// piece's line and keeps the roots within the arc's sweep. The piece needs a positive length,
// since qa divides; decoupe sees to that.
bool coupeArc(Coupe& c, const int32_t p[2][3], double angle)
{
    const double x1 = p[0][0], y1 = p[0][1], x2 = p[1][0], y2 = p[1][1];
    const double corde = std::hypot(x2 - x1, y2 - y1);
    if (corde == 0 || angle == 0) return coupeLigne(c, p);
    const double b = std::atan2(y2 - y1, x2 - x1);
    // r takes the angle's sign. From (0,0) to (100,0) with a quarter turn, r is 70.7 and d 45
    // degrees: centre (50,50). With the angle negated, r is -70.7 and d 135 degrees: centre
    // (50,-50).
    const double r = corde / 2 / std::sin(angle / 2);
    const double d = b - angle / 2 + kPi / 2;
    const double cx = x1 + r * std::cos(d), cy = y1 + r * std::sin(d);
    const double rr = std::fabs(r);
    const double dx = c.bx - c.ax, dy = c.by - c.ay;
    const double fx = c.ax - cx, fy = c.ay - cy;
    const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - rr * rr;
    double disc = qb * qb - 4 * qa * qc;
    // Tangent within the tolerance: one crossing.
    if (disc < 0) {
        const double h = std::sqrt(qc + rr * rr - (qb * qb) / (4 * qa));  // distance centre-line
        if (std::fabs(h - rr) > kTol) return false;
        disc = 0;
    }
    const double s = std::sqrt(disc);
    const double a0 = std::atan2(y1 - cy, x1 - cx);
    const double marge = kTol / rr;
    for (const double t : {(-qb - s) / (2 * qa), (-qb + s) / (2 * qa)}) {
        const double px = c.ax + dx * t, py = c.ay + dy * t;
        double da = std::atan2(py - cy, px - cx) - a0;
        // A negative angle runs clockwise; mirrored, the sweep from the first end is a positive
        // turn in both cases.
        if (angle < 0) da = -da;
        da = std::fmod(da, 2 * kPi);
        if (da < 0) da += 2 * kPi;
        // da lies in [0, 2 pi). The second bound lets through a point just short of the first end,
        // which wraps to nearly a full turn.
        if (da > std::fabs(angle) + marge && da < 2 * kPi - marge) continue;
        if (retient(c, t)) return true;
    }
    return false;
}

int croise(Vecteur* v, void* param)
{
    auto& c = *static_cast<Coupe*>(param);
    int32_t p[2][3];
    lirePoints(v, p);
    bool fin;
    if (vc_type_base(v->type) == VC_ARC) {
        double angle;
        std::memcpy(&angle, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), 8);
        fin = coupeArc(c, p, angle);
    } else {
        fin = coupeLigne(c, p);
    }
    // An inner crossing ends the walk, since decoupe cuts there and searches both halves afresh; 2
    // goes on to the next vector.
    return fin ? 0 : 2;
}

struct Hachurage {
    Couche* contour;
    Couche* hachures;
    int32_t masque;
    // The scan line before its ends were rounded (base units): crossings
    // are taken on it, so that roundings do not add up along the cuts.
    double ox = 0, oy = 0, ux = 1, uy = 0;
};

// Cuts the scan piece s at its crossings with the contour. True when s
// itself is still there (kept whole); false when it was deleted or
// replaced by its pieces.
bool decoupe(Hachurage& h, Vecteur* s, int niveau)
{
    if (niveau >= kProfondeur) {
        vect_supprime(s);
        return false;
    }
    int32_t p[2][3];
    lirePoints(s, p);
    // The rounded ends are projected back onto the unrounded scan line as distances from (ox, oy).
    // (ux, uy) must be a unit vector for s1 - s0 to be a length.
    const double s0 = (p[0][0] - h.ox) * h.ux + (p[0][1] - h.oy) * h.uy;
    const double s1 = (p[1][0] - h.ox) * h.ux + (p[1][1] - h.oy) * h.uy;
    Coupe c{h.ox + s0 * h.ux, h.oy + s0 * h.uy, h.ox + s1 * h.ux, h.oy + s1 * h.uy, s1 - s0};
    Boite b{};
    boite_vide(&b);
    for (int k = 0; k < 2; ++k) {
        // Two units of margin cover kTol, so that vectors merely touching the piece are visited
        // too.
        b.min[k] = std::min(p[0][k], p[1][k]) - 2;
        b.max[k] = std::max(p[0][k], p[1][k]) + 2;
    }
    b.min[2] = -0x7FFFFFFF;
    b.max[2] = 0x7FFFFFFF;
    if (c.longueur > 0) vc_boite_parametre(h.contour, &b, h.masque, 0, croise, &c, 1);
    if (!c.trouve) {
        // With contour edges at 20 and 80 on a scan line of 100, a cut at 20 leaves 0-20, which
        // touches at its end and goes to the caller's middle test, and 20-100, cut again at 80. A
        // line that meets nothing is deleted.
        if (c.touche) return true;
        vect_supprime(s);
        return false;
    }
    const int32_t x[3] = {static_cast<int32_t>(std::lround(c.x)), static_cast<int32_t>(std::lround(c.y)),
                          p[0][2]};
    int32_t moities[2][2][3];
    std::memcpy(moities[0][0], p[0], 12);
    std::memcpy(moities[0][1], x, 12);
    std::memcpy(moities[1][0], x, 12);
    std::memcpy(moities[1][1], p[1], 12);
    Vecteur* n[2] = {vect_reutilise(h.hachures, VC_LIGNE), nullptr};
    if (n[0]) poserPoints(n[0], moities[0]);
    n[1] = vect_reutilise(h.hachures, VC_LIGNE);
    if (n[1]) poserPoints(n[1], moities[1]);
    vect_supprime(s);
    for (int k = 0; k < 2; ++k) {
        // False means the half is gone or split, its pieces already judged one level down, so n[k]
        // must not be used any more.
        if (!n[k] || !decoupe(h, n[k], niveau + 1)) continue;
        // Summed in 64 bits, as two 32-bit coordinates may overflow.
        const int32_t milieu[3] = {
            static_cast<int32_t>((int64_t(moities[k][0][0]) + moities[k][1][0]) / 2),
            static_cast<int32_t>((int64_t(moities[k][0][1]) + moities[k][1][1]) / 2), x[2]};
        if (!vc_pinclus(h.contour, milieu)) vect_supprime(n[k]);
    }
    return false;
}

// The general variables restored and an unfinished hatch layer deleted,
// whichever way the treatment ends.
struct Garde {
    // The inclusion test's fields of the contour engine, as a search that
    // hatches its contour left them.
    EtatContour& ec = etat_contour;
    // These copies read through ec, which must stay declared before them: members are initialised
    // in order of declaration.
    int32_t tol_noeud = ec.tol_noeud, point_ref[3] = {ec.point_ref[0], ec.point_ref[1], ec.point_ref[2]};
    int croisements = ec.croisements, bords = ec.bords;
    bool sauve = false;
    Couche* couche = nullptr;
    bool meter = false;
    // May run twice: each flag is dropped as its part is undone, so the destructor repeats nothing
    // after an explicit call.
    void restaure()
    {
        if (meter) {
            progression(-1, nullptr);
            meter = false;
        }
        if (sauve) {
            sauve = false;
            var_restaure(0);
        }
    }
    ~Garde()
    {
        restaure();
        ec.tol_noeud = tol_noeud;
        std::memcpy(ec.point_ref, point_ref, sizeof point_ref);
        ec.croisements = croisements;
        ec.bords = bords;
        if (couche) vc_libere(couche, 2);
    }
};

int colorie(Vecteur* v, void* param)
{
    auto* col = static_cast<int16_t*>(param);
    // At -1 each hatch takes the next colour: 254 leads to 255, then 256 % 256 = 0 is replaced by
    // 1. The last one stays in *col for drawing the contour.
    if (variables_dessin.HCL == -1) {
        int n = (variables_generales.COL + 1) % 256;
        if (n == 0) n = 1;
        variables_generales.COL = static_cast<int16_t>(n);
        *col = variables_generales.COL;
    }
    vect_ecrit_code(v, 62, col);
    return 2;
}

int dessineHachure(Vecteur* v, void*)
{
    const auto* c = static_cast<const int16_t*>(vect_lit_code(v, 62));
    if (c) {
        int16_t col;
        std::memcpy(&col, c, 2);
        ed_couleur(col, 0);
    }
    ed_vecteur(v);
    return 2;
}

int dessineContour(Vecteur* v, void*)
{
    ed_vecteur(v);
    return 2;
}

int etendue(Vecteur* v, void* param)
{
    auto* e = static_cast<double*>(param);  // cos, sin, minx, maxx, miny, maxy, projet
    int32_t p[2][3];
    lirePoints(v, p);
    double marge = 0;
    if (vc_type_base(v->type) == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        // An arc stays within its sagitta of the chord's box, so widening both ends by it bounds
        // the arc in the turned frame too.
        marge = std::fabs(double(f)) * ECH_INV;
    }
    const Projet* projet = vect_projet(v);
    for (int k = 0; k < 2; ++k) {
        double pt[3];
        prj_base_vers_pt(pt, p[k], projet);
        const double x = pt[0] * e[0] - pt[1] * e[1], y = pt[0] * e[1] + pt[1] * e[0];
        e[2] = std::min(e[2], x - marge);
        e[3] = std::max(e[3], x + marge);
        e[4] = std::min(e[4], y - marge);
        e[5] = std::max(e[5], y + marge);
    }
    return 2;
}

}  // namespace

Couche* vc_hachure(Couche* contour)
{
    if (rec_type(contour, 81) != 'Q') return nullptr;
    VariablesGenerales& vg = variables_generales;
    VariablesDessin& vd = variables_dessin;
    Garde garde;
    garde.sauve = var_sauve(0) == 1;
    vg.TOL = 0;
    vb_distance_fixe(0);
    vg.V3D = 0;

    const double a = vd.HIN - ed_viewtwist();
    vc_boite_recalcule(contour, 1);
    Projet* projet = contour->projet;
    Couche* h = vc_init_temp("_HACH", "*", "62", 0, projet);
    if (!h) return nullptr;
    garde.couche = h;

    double e = vd.HEC;
    if (!vd.HEC_metres) {
        const double px = ed_taille().pixel;
        e *= px > 0 ? px : taille_pixel();
    }
    // Keeps the divisions by e defined when the spacing is zero or negative.
    e = std::max(e, 0.0001);

    // The frame in which the hatch direction is y.
    const double th = kPi / 2 - a;
    // Turning by th brings direction a onto the y axis: for a = 0, (x, y) becomes (-y, x). The
    // minima start above the maxima, so a contour without selected vectors leaves them crossed and
    // nothing is scanned.
    double ext[6] = {std::cos(th), std::sin(th), 1e300, -1e300, 1e300, -1e300};
    const int32_t masque = vt_masque(52, 53, -1);
    vc_boite_parametre(contour, nullptr, masque, 0, etendue, ext, 1);

    Hachurage hh{contour, h, masque};
    bool arret = false;
    if (ext[2] <= ext[3]) {
        const double co = ext[0], si = ext[1];
        // With e = 0.5 and an extent from 12.3 to 15.1, k0 is 24, largeur 3.1 and n 9: lines from
        // 12.0 to 16.0.
        const double k0 = std::floor(ext[2] / e);
        const double largeur = ext[3] - k0 * e;
        const int n = static_cast<int>(std::ceil(largeur / e)) + 2;
        // Scan lines overrun the extent by one spacing at both ends, so that they start and finish
        // outside the contour.
        const double y0 = ext[4] - e, y1 = ext[5] + e;
        if (vd.ABP) {
            _print("\nhachurage fait à ");
            progression(n, "Hachure : ");
            garde.meter = true;
        }
        for (int i = 0; i < n && !arret; ++i) {
            const double x = (k0 + i) * e;
            // Back from the turned frame.
            const double p0[3] = {x * co + y0 * si, -x * si + y0 * co, 0};
            const double p1[3] = {x * co + y1 * si, -x * si + y1 * co, 0};
            int32_t ip[2][3];
            // A project without origin keeps its vectors where they are:
            // no automatic origin is fixed here.
            if (projet && projet->mode_origine != 0) {
                prj_pt_vers_base(ip[0], p0, projet);
                prj_pt_vers_base(ip[1], p1, projet);
            } else {
                pt_vers_ipoint(ip[0], p0);
                pt_vers_ipoint(ip[1], p1);
            }
            ip[0][2] = ip[1][2] = 0;
            double r0[3] = {p0[0], p0[1], 0}, r1[3] = {p1[0], p1[1], 0};
            if (projet && projet->mode_origine != 0) {
                prj_pt_relatif(r0, p0, projet);
                prj_pt_relatif(r1, p1, projet);
            }
            const double lg = std::hypot(r1[0] - r0[0], r1[1] - r0[1]);
            hh.ox = r0[0] * ECH;
            hh.oy = r0[1] * ECH;
            hh.ux = lg > 0 ? (r1[0] - r0[0]) / lg : 1;
            hh.uy = lg > 0 ? (r1[1] - r0[1]) / lg : 0;
            Vecteur* s = vect_reutilise(h, VC_LIGNE);
            if (s) {
                poserPoints(s, ip);
                decoupe(hh, s, 0);
            }
            if (vd.ABP) {
                progression(i + 1, nullptr);
                // The mask tests for key down and for pressed since the last query; arret_demande
                // is reached only after Escape.
                if ((sys::getAsyncKeyState(sys::VK_ESCAPE) & 0x8001) != 0 && arret_demande()) arret = true;
            }
        }
    }
    if (garde.meter) _print("\r                    \r");
    // Comes before the colouring, so that the COL advanced by colorie is not undone by the
    // restore.
    garde.restaure();
    if (arret) return nullptr;  // the guard deletes the layer

    if (vd.HCP) vc_comprime(h);
    else vc_boite_recalcule(h, 1);
    if (vd.HCL >= 0) ed_couleur(vd.HCL, 0);
    int16_t col = vg.COL;
    vc_boite_parametre(h, nullptr, -2, 0, colorie, &col, 1);
    if (vd.HDS) {
        vc_boite_parametre(h, nullptr, -2, 0, dessineHachure, nullptr, 1);
        // -3 leaves the contour undrawn, -2 draws it in the last hatch colour, another value is
        // itself the colour.
        if (vd.HCC != -3) {
            ed_couleur(vd.HCC == -2 ? col : vd.HCC, 0);
            vc_boite_parametre(contour, nullptr, -2, 0, dessineContour, nullptr, 1);
        }
    }
    if (vd.HC_plus && vd.HMO > 0) {
        // With HMO at 8, HCL goes from 6 to 7, then 8 % 8 = 0 becomes 1.
        int n = (vd.HCL + 1) % vd.HMO;
        if (n == 0) n = 1;
        vd.HCL = n;
    }
    // fmod keeps the sign of its first operand: 0.5 - 1 gives -0.5, brought to 5.783 so that HIN
    // stays within one positive turn.
    double hin = std::fmod(vd.HIN - vd.HI_plus, 2 * kPi);
    if (hin < 0) hin += 2 * kPi;
    vd.HIN = hin;
    // Hands the layer over; left set, the guard would delete what is returned.
    garde.couche = nullptr;
    return h;
}

int S_HACHURE()
{
    void* valeur = nullptr;
    const int genre = arg_suivant(&valeur);
    void* r = vc_arg_lisp(genre, valeur);
    if (r == VC_ARG_ABSENT || r == VC_ARG_TYPE) {
        char g[] = "A";
        return ads_erreur_paramW(u"S_HACHURE", g, 0);
    }
    if (!r || rec_type(r, 81) != 'Q') return vc_err_arg(81);
    Couche* h = vc_hachure(static_cast<Couche*>(r));
    if (!h) return 1;
    ent_handle nom;
    eh_pose(nom, h);
    eh_maj(nom);
    return ret_name(nom, cad::RTENAME);
}
