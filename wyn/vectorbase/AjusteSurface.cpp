// Area adjustment of a parcel polyline.
#include "wyn/vectorbase/AjusteSurface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Editor.h"
#include "platform/cad/ResBuf.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Operations.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Parcours.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/Valeurs.h"
#include "wyn/vectorbase/Variables.h"

double ajuste_surface_memo = 1000.0;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Pt {
    double x, y, z, b;  // b: bulge of the segment to the next vertex
    const _UENT* source;
};

struct Anneau {
    std::vector<Pt> p;
};

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Clockwise-positive area of the ring closed by a straight side from the
// last vertex to the first (the bulge of the last vertex is not read).
double aire(const std::vector<Pt>& p)
{
    double s = 0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt& a = p[i];
        const Pt& c = p[(i + 1) % n];
        s += cross(a.x, a.y, c.x, c.y) / 2;
        if (i + 1 < n && a.b != 0) {
            const double corde = std::hypot(c.x - a.x, c.y - a.y);
            const double sw = 4 * std::atan(a.b);
            const double h = std::sin(std::fabs(sw) / 2);
            if (h > 0) {
                const double r = corde / 2 / h;
                s += (sw > 0 ? 1 : -1) * (std::fabs(sw) - std::sin(std::fabs(sw))) * r * r / 2;
            }
        }
    }
    return -s;
}

// The centre of the arc a-c of bulge b.
void centre(const Pt& a, const Pt& c, double b, double& cx, double& cy, double& r)
{
    const double corde = std::hypot(c.x - a.x, c.y - a.y);
    const double sw = 4 * std::atan(b);
    const double g = std::atan2(c.y - a.y, c.x - a.x);
    const double rs = corde / 2 / std::sin(sw / 2);
    const double d = g - sw / 2 + kPi / 2;
    cx = a.x + rs * std::cos(d);
    cy = a.y + rs * std::sin(d);
    r = std::fabs(rs);
}

// The bulge of the arc about (cx, cy) from a to c turning the way sw says.
// Ends that meet (a side swept onto the arc's far end) give no arc, not a
// whole circle.
double bulge_centre(double cx, double cy, const Pt& a, const Pt& c, double sw)
{
    double s = std::atan2(c.y - cy, c.x - cx) - std::atan2(a.y - cy, a.x - cx);
    constexpr double kZero = 1e-9;
    if (sw > 0) {
        while (s < -kZero) s += 2 * kPi;
        while (s > 2 * kPi - kZero) s -= 2 * kPi;
    } else {
        while (s > kZero) s -= 2 * kPi;
        while (s < -2 * kPi + kZero) s += 2 * kPi;
    }
    if (std::fabs(s) <= kZero) return 0;
    return std::tan(s / 4);
}

// Where the line (q, direction t) meets the carrier of the segment a-c
// (bulge b): near the start (vers_debut) or the end of the element. False
// without a crossing, unless that end lies within garde of the line (the
// end then kept).
bool croise(double qx, double qy, double t, const Pt& a, const Pt& c, double b, bool vers_debut, double garde,
            double& x, double& y)
{
    const double ux = std::cos(t), uy = std::sin(t);
    const Pt& bout = vers_debut ? a : c;
    if (b == 0) {
        const double ex = c.x - a.x, ey = c.y - a.y;
        const double den = cross(ux, uy, ex, ey);
        if (std::fabs(den) > 1e-12 * std::hypot(ex, ey)) {
            const double s = cross(a.x - qx, a.y - qy, ex, ey) / den;
            x = qx + ux * s;
            y = qy + uy * s;
            return true;
        }
    } else {
        double cx, cy, r;
        centre(a, c, b, cx, cy, r);
        const double fx = qx - cx, fy = qy - cy;
        const double pb = fx * ux + fy * uy, pc = fx * fx + fy * fy - r * r;
        const double disc = pb * pb - pc;
        if (disc >= 0) {
            const double sw = 4 * std::atan(b);
            double best = 1e300;
            bool surArc = false;
            for (const double s : {-pb - std::sqrt(disc), -pb + std::sqrt(disc)}) {
                const double px = qx + ux * s, py = qy + uy * s;
                double da = std::atan2(py - cy, px - cx) - std::atan2(a.y - cy, a.x - cx);
                if (sw < 0) da = -da;
                da = std::fmod(da, 2 * kPi);
                if (da < 0) da += 2 * kPi;
                // At either end within rounding (a crossing at the start
                // may come out just before it) counts as on the arc.
                const bool sur = da <= std::fabs(sw) + 1e-9 || da >= 2 * kPi - 1e-9;
                const double d = std::hypot(px - bout.x, py - bout.y);
                if ((sur && !surArc) || (sur == surArc && d < best)) {
                    best = d;
                    surArc = sur;
                    x = px;
                    y = py;
                }
            }
            return true;
        }
    }
    const double d = std::fabs(cross(ux, uy, bout.x - qx, bout.y - qy));
    if (d > garde) return false;
    x = bout.x;
    y = bout.y;
    return true;
}

struct Travail {
    int mode = 0;
    Pt pa{}, pb{};
    double b = 0, L = 0;
    std::vector<Pt> p;    // the ring cut at the side: p[0] the side's start
    std::vector<Pt> res;  // the ring with the side moved
    double longueur = 0;  // of the moved side
};

// The side moved to x into w.res: false when an adjacent side cannot be met.
bool deplace(Travail& w, double x)
{
    std::vector<Pt>& r = w.res;
    r = w.p;
    const size_t n = r.size();
    if (n < 3) return false;
    double qx, qy, t;
    if (w.mode == 0) {
        qx = w.pa.x + x * std::cos(w.b + kPi / 2);
        qy = w.pa.y + x * std::sin(w.b + kPi / 2);
        t = w.b;
    } else if (w.mode == 1) {
        qx = w.pb.x;
        qy = w.pb.y;
        t = w.b - x + kPi;
    } else {
        qx = w.pa.x;
        qy = w.pa.y;
        t = w.b + x;
    }
    if (w.mode != 2) {
        double x0, y0;
        if (!croise(qx, qy, t, w.p[0], w.p[1], w.p[0].b, true, 0.0004, x0, y0)) return false;
        r[0].x = x0;
        r[0].y = y0;
        if (w.p[0].b != 0) {
            double cx, cy, rr;
            centre(w.p[0], w.p[1], w.p[0].b, cx, cy, rr);
            r[0].b = bulge_centre(cx, cy, r[0], r[1], 4 * std::atan(w.p[0].b));
        }
    }
    if (w.mode != 1) {
        double x1, y1;
        if (!croise(qx, qy, t, w.p[n - 2], w.p[n - 1], w.p[n - 2].b, false, 0.0002, x1, y1)) return false;
        r[n - 1].x = x1;
        r[n - 1].y = y1;
        if (w.p[n - 2].b != 0) {
            double cx, cy, rr;
            centre(w.p[n - 2], w.p[n - 1], w.p[n - 2].b, cx, cy, rr);
            r[n - 2].b = bulge_centre(cx, cy, r[n - 2], r[n - 1], 4 * std::atan(w.p[n - 2].b));
        }
    }
    r[n - 1].b = 0;
    w.longueur = std::hypot(r[n - 1].x - r[0].x, r[n - 1].y - r[0].y);
    return true;
}

// The turn that brings the side onto a point: about Pb (mode 1) or Pa
// (mode 2), positive inwards.
double angle_vers(const Travail& w, const Pt& q)
{
    if (w.mode == 1) return w.b - gissuiv(std::atan2(w.pb.y - q.y, w.pb.x - q.x), w.b);
    return gissuiv(std::atan2(q.y - w.pa.y, q.x - w.pa.x), w.b) - w.b;
}

// Inward distance of a point from the side line (parallel moves).
double cote_distance(const Travail& w, const Pt& q)
{
    return (q.x - w.pa.x) * std::cos(w.b + kPi / 2) + (q.y - w.pa.y) * std::sin(w.b + kPi / 2);
}

// The continuation of an end of the ring by a line or arc of the layer.
struct Prolonge {
    int32_t sommet[3];
    Projet* projet;
    double vx, vy;             // the end vertex
    double lx, ly, ux, uy;     // start and direction of the 200-long line
    double meilleur = 1e300;
    Pt loin{};
    double bulge = 0;          // from the far end to the vertex
};

int prolonge_cherche(Vecteur* v, void* param)
{
    auto& k = *static_cast<Prolonge*>(param);
    int32_t p[2][3];
    std::memcpy(p, reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), 24);
    int bout = -1;
    for (int e = 0; e < 2; ++e)
        if (p[e][0] == k.sommet[0] && p[e][1] == k.sommet[1]) bout = e;
    if (bout < 0) return 1;
    double angle = 0;
    if (vc_type_base(v->type) == VC_ARC)
        std::memcpy(&angle, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, angle), 8);
    double f[3];
    prj_base_vers_pt(f, p[1 - bout], k.projet);
    // The element from the far end to the vertex.
    const double b = (bout == 1 ? 1 : -1) * std::tan(angle / 4);
    const Pt a{f[0], f[1], f[2], b, nullptr}, c{k.vx, k.vy, 0, 0, nullptr};
    double x, y;
    if (!croise(k.lx, k.ly, std::atan2(k.uy, k.ux), a, c, b, true, 0, x, y)) return 2;
    // The crossing must lie on the element.
    const double along = (x - k.lx) * k.ux + (y - k.ly) * k.uy;
    if (b == 0) {
        const double ex = c.x - a.x, ey = c.y - a.y, l2 = ex * ex + ey * ey;
        const double t = l2 > 0 ? ((x - a.x) * ex + (y - a.y) * ey) / l2 : -1;
        if (t < -1e-9 || t > 1 + 1e-9) return 2;
    }
    if (along >= 0 && along < k.meilleur) {
        k.meilleur = along;
        k.loin = a;
        k.bulge = b;
    }
    return 2;
}

void vide(SlotsAjuste* s, bool tout)
{
    std::memset(s->poly, 0, sizeof s->poly);
    std::memset(s->cote, 0, sizeof s->cote);
    if (tout) {
        std::memset(s->lien, 0, sizeof s->lien);
        std::memset(s->entite, 0, sizeof s->entite);
    }
}

_UENT* vertex_ajoute(_UENT* principal, const Pt& q)
{
    _UENT* v = e_ajoute(2, principal);
    if (!v) return nullptr;
    if (q.source) e_copie(v, q.source, 0);
    v->type = T_VERTEX;
    v->v.pt[0] = q.x;
    v->v.pt[1] = q.y;
    v->v.pt[2] = q.z;
    v->v.renflement = q.b;
    return v;
}

}  // namespace

int poly_ajuste_surface(int, _UENT* polyligne, const double point[3], double W, Couche* couche, SlotsAjuste* slots)
{
    if (!slots) return 0;
    vide(slots, true);
    if (rec_type(polyligne, 1) != 1 || polyligne->type != T_POLYLINE) {
        _print(" Cette entite n'est pas une polyligne ");
        return 0;
    }
    _UENT* v0 = ent_poly_premier_vertex(polyligne);
    _UENT* vn = ent_poly_dernier_vertex(polyligne);
    if (!v0 || !vn || std::hypot(v0->v.pt[0] - vn->v.pt[0], v0->v.pt[1] - vn->v.pt[1]) > 0.0001) {
        _print(" Polyligne depart non fermee ");
        return 0;
    }
    _UENT* copie = e_scopie(nullptr, polyligne, 3);
    if (!copie) return 0;
    struct Libere {
        _UENT*& r;
        ~Libere() { e_libere(&r); }
    } libere{copie};
    ent_poly_epure(copie);
    // Clockwise from here: an anticlockwise ring is walked backwards below.
    double A = ent_poly_surface(copie, nullptr, 0, 0);
    const bool inverse = A <= 0;
    A = std::fabs(A);
    if (W <= 0.05) {
        char invite[160];
        snprintf_c(invite, sizeof invite, "\nsurface parcelle = %.2f desiree <%.2f> :", A, ajuste_surface_memo);
        double lu = 0;
        W = cad::getReal(large(invite), lu) == cad::RTNORM ? lu : ajuste_surface_memo;
    }
    if (W <= 0 || W > 100000000) {
        _print("surface invalide ");
        return 0;
    }
    ajuste_surface_memo = W;
    if (std::fabs(A - W) < 0.1) {
        eh_pose(slots->poly, copie);
        copie = nullptr;
        return 1;
    }

    const double tol = std::max(variables_generales.TOL, 0.0001);
    double pied[3], decalage = 0;
    double p[3] = {point[0], point[1], 0};
    _UENT* vs = ent_pt_proche(copie, p, 100 * tol + 50, pied, nullptr, &decalage, nullptr, 0);
    if (!vs || std::fabs(decalage) > 100 * tol + 50) {
        _print(" Cote non trouve ");
        return 0;
    }
    std::memcpy(slots->lien, vs->source, sizeof slots->lien);
    if (slots->lien[0] || slots->lien[1]) {
        ent_handle h = {slots->lien[0], slots->lien[1]};
        const int genre = eh_valide(h);
        if (genre >= 51 && genre <= 54) {
            auto* v = static_cast<Vecteur*>(eh_record(h));
            if (const void* nom = v ? vect_lit_code(v, 804) : nullptr) std::memcpy(slots->entite, nom, 16);
        }
    }

    // The ring without its closing vertex, cut so that the picked segment
    // closes it: the vertex ending it first (Pa), the one starting it last (Pb).
    std::vector<Pt> ring;
    int picked = -1;
    for (_UENT* v = ent_poly_premier_vertex(copie); v && v->type == T_VERTEX; v = v->suivant) {
        if (v == vs) picked = static_cast<int>(ring.size());
        ring.push_back({v->v.pt[0], v->v.pt[1], v->v.pt[2], v->v.renflement, v});
    }
    if (ring.size() >= 2 && std::hypot(ring.front().x - ring.back().x, ring.front().y - ring.back().y) <= 0.0001) {
        if (picked == static_cast<int>(ring.size()) - 1) picked = 0;
        ring.pop_back();
    }
    const int n0 = static_cast<int>(ring.size());
    if (n0 < 3 || picked < 0) {
        _print(" Cote non trouve ");
        return 0;
    }
    if (inverse) {
        std::vector<Pt> r(ring.size());
        for (int k = 0; k < n0; ++k) {
            r[k] = ring[n0 - 1 - k];
            r[k].b = -ring[(2 * n0 - 2 - k) % n0].b;
        }
        ring.swap(r);
        picked = (2 * n0 - 2 - picked) % n0;
    }
    Travail w;
    for (int i = 0; i < n0; ++i) w.p.push_back(ring[(picked + 1 + i) % n0]);
    w.pa = w.p.front();
    w.pb = w.p.back();
    w.L = std::hypot(w.pb.x - w.pa.x, w.pb.y - w.pa.y);
    w.b = std::atan2(w.pb.y - w.pa.y, w.pb.x - w.pa.x);
    if (w.L <= 0) return 0;
    const double dpa = std::hypot(p[0] - w.pa.x, p[1] - w.pa.y), dpb = std::hypot(p[0] - w.pb.x, p[1] - w.pb.y);
    w.mode = dpa < w.L / 3 ? 1 : dpb < w.L / 3 ? 2 : 0;

    // Usable adjacent sides (decided once).
    bool utile[2];
    {
        const size_t n = w.p.size();
        const Pt* loin[2] = {&w.p[1], &w.p[n - 2]};
        const Pt* pres[2] = {&w.p[0], &w.p[n - 1]};
        for (int e = 0; e < 2; ++e) {
            const double l = std::hypot(loin[e]->x - pres[e]->x, loin[e]->y - pres[e]->y);
            const double d = cote_distance(w, *loin[e]);
            utile[e] = !(l > 0 && d / l < -0.5);
        }
        if (w.mode == 1) utile[1] = false;
        if (w.mode == 2) utile[0] = false;
    }

    const bool tourne = w.mode != 0;
    bool basSet = false, hautSet = false, basS = false, hautS = false;
    double bas = 0, haut = 0, Sbas = 0, Shaut = 0;
    auto evalue = [&](double x, double& S) {
        if (!deplace(w, x)) return false;
        S = A - aire(w.res);
        return true;
    };
    const double T = A - W;
    if (W < A) {
        basSet = true;  // lower bound 0, no area yet
        for (int passe = 0; passe < 500; ++passe) {
            const size_t n = w.p.size();
            if ((!utile[0] && !utile[1]) || n <= 3) break;
            // The move onto each usable adjacent far vertex; one on or
            // outside the side's first line is never reached moving in.
            auto candidat = [&](const Pt& q) {
                const double x = w.mode == 0 ? cote_distance(w, q) : angle_vers(w, q);
                return x > 0 ? x : 1e300;
            };
            double xc[2] = {1e300, 1e300};
            if (utile[0]) xc[0] = candidat(w.p[1]);
            if (utile[1]) xc[1] = candidat(w.p[n - 2]);
            const int e = xc[0] <= xc[1] ? 0 : 1;
            const double x = xc[e];
            if (x >= 1e300) break;
            double S;
            if (x <= bas) {
                // Already passed: the vertex goes.
                w.p.erase(e == 0 ? w.p.begin() : w.p.end() - 1);
                continue;
            }
            if (!evalue(x, S)) {
                hautSet = true;
                haut = x;
                break;
            }
            if (A - S < W) {
                hautSet = hautS = true;
                haut = x;
                Shaut = S;
                break;
            }
            bas = x;
            Sbas = S;
            basS = true;
            w.p.erase(e == 0 ? w.p.begin() : w.p.end() - 1);
            basS = false;  // the ring changed: its area there is taken again
        }
    } else {
        hautSet = true;  // upper bound 0
        if (couche) {
            for (int passe = 0; passe < 500; ++passe) {
                if (!utile[0] && !utile[1]) break;
                const size_t n = w.p.size();
                // The move that brings the side onto the current end vertex
                // nearer outwards (a turn: onto the sliding end), and the
                // end continued from there.
                int e;
                double x;
                if (!tourne) {
                    double xc[2] = {-1e300, -1e300};
                    if (utile[0]) xc[0] = cote_distance(w, w.p[0]);
                    if (utile[1]) xc[1] = cote_distance(w, w.p[n - 1]);
                    e = xc[0] >= xc[1] ? 0 : 1;
                    x = xc[e];
                } else {
                    e = w.mode == 1 ? 0 : 1;
                    x = angle_vers(w, w.p[e == 0 ? 0 : n - 1]);
                }
                if (x < haut) {
                    double S;
                    if (!evalue(x, S)) break;
                    if (A - S >= W) {
                        basSet = basS = true;
                        bas = x;
                        Sbas = S;
                        break;
                    }
                    haut = x;
                    Shaut = S;
                    hautS = true;
                }
                // Continue that end along a line or arc of the layer.
                const Pt& sommet = e == 0 ? w.p[0] : w.p[n - 1];
                Prolonge k{};
                k.projet = couche->projet;
                const double s3[3] = {sommet.x, sommet.y, 0};
                prj_pt_vers_base(k.sommet, s3, k.projet);
                k.vx = sommet.x;
                k.vy = sommet.y;
                k.ux = std::cos(w.b);
                k.uy = std::sin(w.b);
                const double ox = -0.005 * std::cos(w.b + kPi / 2), oy = -0.005 * std::sin(w.b + kPi / 2);
                k.lx = sommet.x + ox - 100 * k.ux;
                k.ly = sommet.y + oy - 100 * k.uy;
                Boite bt{};
                boite_ipoint(&bt, k.sommet, 2);
                vc_boite_parametre(couche, &bt, vt_masque(52, 53, -1), 0, prolonge_cherche, &k, 1);
                if (k.meilleur >= 199.9) {
                    utile[e] = false;
                    continue;
                }
                if (e == 0) {
                    Pt q = k.loin;
                    q.z = sommet.z;
                    q.source = sommet.source;
                    q.b = k.bulge;
                    w.p.insert(w.p.begin(), q);
                } else {
                    Pt q = k.loin;
                    q.z = sommet.z;
                    q.source = sommet.source;
                    q.b = 0;
                    w.p.back().b = -k.bulge;
                    w.p.push_back(q);
                }
                hautS = false;  // the ring changed
            }
        }
    }

    // Solving between the bounds.
    const double step = tourne ? kPi / 200 : 1;
    const double eps = tourne ? 0.0001 / w.L : 0.0001;
    double D = tourne ? w.L * w.L / 2 : w.L;
    double x = 0, precedent = 1e300;
    bool fini = false;
    for (int tour = 0; tour < 200 && !fini; ++tour) {
        bool bissection = false;
        if (basSet && !basS) x = bas;
        else if (hautSet && !hautS) x = haut;
        else if (basS && hautS) {
            x = (bas + haut) / 2;
            bissection = true;
        } else if (basS) x = bas + (T - Sbas) / D + step;
        else x = haut + (T - Shaut) / D - step;
        double S;
        if (!evalue(x, S)) return 0;
        D = tourne ? w.longueur * w.longueur / 2 : w.longueur;
        if (D <= 0) D = tourne ? w.L * w.L / 2 : w.L;
        if (S > T) {
            hautSet = hautS = true;
            haut = x;
            Shaut = S;
        } else if (S < T) {
            basSet = basS = true;
            bas = x;
            Sbas = S;
        } else {
            fini = true;
        }
        if ((basS && hautS && haut - bas <= eps) || (bissection && std::fabs(x - precedent) <= eps)) fini = true;
        precedent = x;
    }
    if (!fini) return 0;
    // Between bracketing bounds, one last step on the chord of the strip
    // areas: the area then falls within a few square millimetres.
    if (basS && hautS && Shaut != Sbas) {
        double S;
        const double xi = bas + (T - Sbas) * (haut - bas) / (Shaut - Sbas);
        if (!evalue(xi, S) && !evalue(x, S)) return 0;
    }

    // The new side and the adjusted outline.
    const std::vector<Pt>& r = w.res;
    _UENT* cote = e_alloc(1, nullptr);
    if (!cote) return 0;
    cote->type = T_POLYLINE;
    cote->e.c66 = 1;
    std::memcpy(cote->e.calque, copie->e.calque, sizeof cote->e.calque);
    std::memcpy(cote->e.ltype, copie->e.ltype, sizeof cote->e.ltype);
    Pt a = r.front(), c = r.back();
    a.b = c.b = 0;
    a.source = c.source = nullptr;
    vertex_ajoute(cote, a);
    vertex_ajoute(cote, c);
    e_ajoute(2, cote)->type = T_SEQEND;

    _UENT* resultat = e_copie(nullptr, copie, 3);
    if (!resultat) {
        e_libere(&cote);
        return 0;
    }
    resultat->e.c70[0] &= ~1;
    for (size_t i = 0; i < r.size(); ++i) {
        _UENT* v = vertex_ajoute(resultat, r[i]);
        if (v && i + 1 == r.size()) {
            v->v.renflement = 0;
            v->v.largeur = 0;
        }
    }
    e_ajoute(2, resultat)->type = T_SEQEND;

    if (slots->entite[0] || slots->entite[1]) {
        if (_UENT* lie = AutoCAD_lit_e_s(nullptr, slots->entite, 1)) {
            std::memcpy(cote->e.calque, lie->e.calque, sizeof cote->e.calque);
            std::memcpy(cote->e.ltype, lie->e.ltype, sizeof cote->e.ltype);
            cote->e.c62 = lie->e.c62;
            cote->e.reels[1] = lie->e.reels[1];
            slots->sommets[0] = lie->type == T_POLYLINE ? ent_poly_compte_vertex(lie, 1) : 2;
            e_libere(&lie);
        }
    } else if (!std::strchr(cote->e.calque, '$') && std::strcmp(cote->e.calque, "0") != 0) {
        e_layer_prefixe(cote);
    }
    eh_pose(slots->poly, resultat);
    eh_pose(slots->cote, cote);
    return 1;
}
