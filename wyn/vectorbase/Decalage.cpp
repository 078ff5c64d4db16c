#include "wyn/vectorbase/Decalage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "fundal/geometry/angles.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Operations.h"
#include "wyn/host/Geometrie.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/vectorbase/Elements.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int PROTEGE = 100000, DERNIER_OUVERT = 99999999;
constexpr uint16_t RECUL = 0x1000;

double tol()
{
    return std::max(variables_generales.TOL, _ecpt);
}

bool vivant(const _UENT* r)
{
    return r && r->marque == MARQUE_VIVANT;
}

bool est(const _UENT* r, int genre, int type)
{
    return vivant(r) && r->genre == genre && r->type == type;
}

// --- The groups of a calculation record (packed: copied out and in).

constexpr size_t OFF_PTS = offsetof(_UENT, c.pts);
constexpr size_t OFF_REELS = offsetof(_UENT, c.reels);
constexpr size_t OFF_ANGLES = offsetof(_UENT, c.angles);

void lit_pt(const _UENT* e, int i, double out[3])
{
    std::memcpy(out, reinterpret_cast<const char*>(e) + OFF_PTS + 24 * i, 24);
}

void ecrit_pt(_UENT* e, int i, const double p[3])
{
    std::memcpy(reinterpret_cast<char*>(e) + OFF_PTS + 24 * i, p, 24);
}

double lit_reel(const _UENT* e, int k)
{
    double v;
    std::memcpy(&v, reinterpret_cast<const char*>(e) + OFF_REELS + 8 * k, 8);
    return v;
}

void ecrit_reel(_UENT* e, int k, double v)
{
    std::memcpy(reinterpret_cast<char*>(e) + OFF_REELS + 8 * k, &v, 8);
}

double lit_angle(const _UENT* e, int k)
{
    double v;
    std::memcpy(&v, reinterpret_cast<const char*>(e) + OFF_ANGLES + 8 * k, 8);
    return v;
}

double balayage(const _UENT* e)
{
    const double s = lit_reel(e, 2);
    return e->c.tag1 == '5' ? s : 0;
}

double bulge_de(const _UENT* e)
{
    return std::tan(balayage(e) / 4);
}

// The element a -> b of that sweep, computed.
void pose(_UENT* e, const double a[3], const double b[3], double s)
{
    e->c.tag1 = s != 0 ? '5' : '4';
    e->c.tag2 = 1;
    ecrit_pt(e, 0, a);
    ecrit_pt(e, 1, b);
    ecrit_reel(e, 2, s);
    elem_calcule(e, 2, tol());
}

// One end (0 start, 1 end) moved, the element computed again around its
// centre (arcs) or as a line.
void deplace_bout(_UENT* e, int bout, const double p[3])
{
    ecrit_pt(e, bout, p);
    if (e->c.tag2 < 1) e->c.tag2 = 1;
    elem_calcule(e, e->c.tag1 == '5' ? 7 : 0, tol());
}

_UENT element_local()
{
    _UENT e{};
    e_alloc(-4, &e);
    return e;
}

struct Decal {
    double o1 = 0, o2 = 0;
};

bool en_talus(int mode)
{
    return mode == 4 || mode == 104;
}

Decal decale_segment(_UENT* e, const double a[3], const double b[3], double bulge, int32_t largeur, double d,
                     double facteur, int mode, double largeur_defaut)
{
    pose(e, a, b, bulge != 0 ? 4 * std::atan(bulge) : 0);
    Decal o;
    const bool talus = en_talus(mode);
    if (talus) {
        const double L = dist2d(a, b);
        const double h = facteur != 0 ? std::fabs((b[2] - a[2]) / facteur) : 0;
        const double Lp = L > h ? std::sqrt(L * L - h * h) : L;
        const double k = L != 0 ? Lp * facteur / L : 0;
        if (k != 0) {
            o.o1 = std::max(0.0, (d - a[2]) / k);
            o.o2 = std::max(0.0, (d - b[2]) / k);
        }
        if (mode == 104) {
            o.o1 = -o.o1;
            o.o2 = -o.o2;
        }
    } else {
        double w = largeur / 100000.0;
        if (w == 0) w = largeur_defaut;
        o.o1 = o.o2 = d + facteur * w;
    }
    if ((o.o1 == 0 && o.o2 == 0) || e->c.tag2 < 2) return o;
    double na[3], nb[3];
    lit_pt(e, 0, na);
    lit_pt(e, 1, nb);
    const double s = balayage(e);
    bool arc = false;
    if (s != 0) {
        const double R = lit_reel(e, 0), a0 = lit_angle(e, 0);
        const double r1 = s > 0 ? R + o.o1 : R - o.o1, r2 = s > 0 ? R + o.o2 : R - o.o2;
        if (std::min(r1, r2) > 5 * tol()) {
            double c[3];
            lit_pt(e, 2, c);
            pt_polaire(na, c, a0, r1);
            pt_polaire(nb, c, a0 + s, r2);
            na[2] = a[2];
            nb[2] = b[2];
            arc = true;
        }
    }
    if (!arc) {
        const double g = lit_angle(e, 1) - PI / 2;
        pt_polaire(na, a, g, o.o1);
        pt_polaire(nb, b, g, o.o2);
        nb[2] = b[2];
    }
    if (talus) {
        if (o.o1 != 0) na[2] = d;
        if (o.o2 != 0) nb[2] = d;
    }
    pose(e, na, nb, arc ? s : 0);
    return o;
}

// --- Polylines.

struct Sommet {
    double pt[3];
    double bulge;
    int32_t largeur;
    const _UENT* modele;  // the vertex whose fields the output copies
};

struct Sortie {
    double pt[3];
    double bulge = 0;
    const _UENT* modele = nullptr;
    bool recul = false, talus0 = false;
    int numero = 0;
    int prec = -1, suiv = -1;
    bool vivant = true;
};

struct Reglage {
    double d, facteur;
    int mode;
    bool arrondi;
    double largeur_defaut;
    const double* point;
    int regard;
};

// The vertices of one part; false without a segment.
bool sommets_de(_UENT* poly, std::vector<Sommet>& s, bool& ferme)
{
    s.clear();
    for (_UENT* v = ent_poly_premier_vertex(poly); est(v, 2, T_VERTEX); v = v->suivant)
        s.push_back({{v->v.pt[0], v->v.pt[1], v->v.pt[2]}, v->v.renflement, v->v.largeur, v});
    if (s.size() < 2) return false;
    const double t = tol();
    ferme = dist2d(s.front().pt, s.back().pt) <= t;
    if (!ferme && (poly->e.c70[0] & 1)) {
        s.push_back(s.front());
        ferme = true;
    }
    return true;
}

// Slope mode: a vertex where a segment crosses the target height.
void coupe_hauteur(std::vector<Sommet>& s, double h)
{
    std::vector<Sommet> r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        r.push_back(s[i]);
        if (i + 1 == s.size()) break;
        const double z1 = s[i].pt[2], z2 = s[i + 1].pt[2];
        if ((z1 - h > 0.01 && h - z2 > 0.01) || (h - z1 > 0.01 && z2 - h > 0.01)) {
            const double k = (h - z1) / (z2 - z1);
            Sommet n = s[i];
            n.pt[0] = s[i].pt[0] + (s[i + 1].pt[0] - s[i].pt[0]) * k;
            n.pt[1] = s[i].pt[1] + (s[i + 1].pt[1] - s[i].pt[1]) * k;
            n.pt[2] = h;
            n.bulge = 0;
            r.back().bulge = 0;
            r.push_back(n);
        }
    }
    s.swap(r);
}

// Consecutive vertices closer than TOL in plan become one (the last
// vertex keeps its place).
void fusionne(std::vector<Sommet>& s)
{
    const double t = tol();
    std::vector<Sommet> r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (!r.empty() && dist2d(r.back().pt, s[i].pt) < t) {
            if (i + 1 == s.size() && r.size() > 1) {
                r.back() = s[i];
            } else {
                r.back().bulge = s[i].bulge;
            }
            continue;
        }
        r.push_back(s[i]);
    }
    s.swap(r);
}

double direction(const double a[3], const double b[3])
{
    return angle_2pts(a, b, nullptr);
}

bool a_recule(const _UENT* p, const Sommet& a, const Sommet& b)
{
    const double g = intervalle_2pi(lit_angle(p, 1) - direction(a.pt, b.pt));
    return std::fabs(g - PI) <= 0.2;
}

// The offset of one part's vertices into a ring of output vertices.
class Anneau {
public:
    std::vector<Sortie> s;
    bool ferme = false;
    double sagitte = 0;

    void ajoute(const double p[3], const _UENT* modele, double bulge, bool talus0)
    {
        Sortie o;
        pt_copie(o.pt, p);
        o.modele = modele;
        o.bulge = bulge;
        o.talus0 = talus0;
        s.push_back(o);
    }

    void decale(const std::vector<Sommet>& S, bool est_ferme, const Reglage& r);
    void nettoie(const double* point, int regard);
    // The vertices in order, the closing one repeated for a closed part.
    std::vector<int> ordre() const;

private:
    int debut = 0;
    int vivants = 0;
    void retire(int i);
    bool protege(int i) const { return s[static_cast<size_t>(i)].numero > PROTEGE || i == debut; }
    void premiere_passe();
    void fusionne_proches();
    void coupe_boucles(int regard);
};

Decal seg(_UENT* e, const Sommet& a, const Sommet& b, const Reglage& r)
{
    return decale_segment(e, a.pt, b.pt, a.bulge, a.largeur, r.d, r.facteur, r.mode, r.largeur_defaut);
}

void Anneau::decale(const std::vector<Sommet>& S, bool est_ferme, const Reglage& r)
{
    ferme = est_ferme;
    const bool talus = en_talus(r.mode);
    const size_t m = S.size();
    _UENT p = element_local(), q = element_local(), e0 = element_local();
    Decal dp = seg(&p, S[0], S[1], r), d0 = dp, dq;
    sagitte = std::fabs(lit_reel(&p, 4));
    double a0[3];
    lit_pt(&p, 0, a0);
    ajoute(a0, S[0].modele, 0, talus && dp.o1 == 0);
    bool joint_dernier = false;
    double dernier_joint[3] = {0, 0, 0};
    for (size_t k = 1; k < m; ++k) {
        if (k + 1 < m) {
            dq = seg(&q, S[k], S[k + 1], r);
            if (q.c.tag1 == '5') sagitte = std::max(sagitte, std::fabs(lit_reel(&q, 4)));
        } else if (ferme) {
            q = e0;
            dq = d0;
        } else {
            break;
        }
        const Sommet& V = S[k];
        double pe[3], qs[3], J[3];
        lit_pt(&p, 1, pe);
        lit_pt(&q, 0, qs);
        // The turn at V between the tangents of the source.
        const Sommet& A = S[k - 1];
        const double sa = A.bulge != 0 ? 4 * std::atan(A.bulge) : 0;
        const double ta = direction(A.pt, V.pt) + sa / 2;
        const double sb = balayage(&q);
        const double tb = lit_angle(&q, 1) - sb / 2;
        const double t = gissuiv(tb, ta) - ta;
        bool joint = false, pont = false;
        if (dist2d(pe, qs) <= 0.001) {
            pt_milieu(J, pe, qs);
            joint = true;
        } else if (r.arrondi && t * dp.o2 > 0) {
            pont = true;
        } else {
            _UENT x = element_local();
            elem_references(&x, &p, &q);
            const int n = elem_intersection(&x, 0.001);
            if (n == -1) {
                // Carriers on one line or circle: the ends meet halfway.
                double v1[3], v2[3], qb[3], ps[3];
                lit_pt(&p, 0, ps);
                lit_pt(&q, 1, qb);
                pt_proche_arc(nullptr, v1, ps, pe, bulge_de(&p), qs, 0);
                pt_proche_arc(nullptr, v2, qs, qb, bulge_de(&q), ps, 0);
                if (std::fabs(v1[1]) <= 0.001 && std::fabs(v2[1]) <= 0.001) {
                    pt_milieu(J, pe, qs);
                    joint = true;
                }
            } else if (n == 0) {
                double j2[3];
                lit_pt(&x, 0, J);
                lit_pt(&x, 1, j2);
                if ((p.c.tag1 == '5' || q.c.tag1 == '5') && dist2d(j2, V.pt) < dist2d(J, V.pt)) pt_copie(J, j2);
                const double omax = std::max(std::fabs(dp.o2), std::fabs(dq.o1));
                const double dv = dist2d(J, V.pt);
                joint = true;
                if (dv >= 4 * omax) {
                    if (dist2d(pe, qs) <= 2 * tol()) pt_milieu(J, pe, qs);
                    else joint = dv <= 8 * omax;
                }
            } else {
                lit_pt(&x, 0, J);
                joint = true;
            }
        }
        if (joint) J[2] = qs[2] != 0 ? qs[2] : pe[2];
        Sortie& prec = s.back();
        if (joint) {
            deplace_bout(&p, 1, J);
            deplace_bout(&q, 0, J);
            prec.bulge = bulge_de(&p);
            if (a_recule(&p, A, V)) prec.recul = true;
            ajoute(J, V.modele, bulge_de(&q), talus && dp.o2 == 0);
        } else {
            prec.bulge = bulge_de(&p);
            if (a_recule(&p, A, V)) prec.recul = true;
            ajoute(pe, V.modele, pont ? std::tan(t / 4) : 0, talus && dp.o2 == 0);
            ajoute(qs, V.modele, bulge_de(&q), talus && dq.o1 == 0);
        }
        if (k == 1) e0 = p;
        if (k + 1 == m) {
            joint_dernier = joint;
            if (joint) pt_copie(dernier_joint, J);
        }
        p = q;
        dp = dq;
    }
    if (!ferme) {
        double fin[3];
        lit_pt(&p, 1, fin);
        s.back().bulge = bulge_de(&p);
        if (a_recule(&p, S[m - 2], S[m - 1])) s.back().recul = true;
        ajoute(fin, S[m - 1].modele, 0, talus && dp.o2 == 0);
    } else {
        // The closing vertex stands on the first one: the ring keeps one.
        s.pop_back();
        if (joint_dernier) pt_copie(s.front().pt, dernier_joint);
        s.front().bulge = bulge_de(&p);
    }
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        s[static_cast<size_t>(i)].numero = i + 1;
        s[static_cast<size_t>(i)].prec = i > 0 ? i - 1 : n - 1;
        s[static_cast<size_t>(i)].suiv = i + 1 < n ? i + 1 : 0;
    }
    if (!ferme) {
        s.front().numero = PROTEGE + 1;
        s.back().numero = DERNIER_OUVERT;
    }
    vivants = n;
}

void Anneau::retire(int i)
{
    Sortie& v = s[static_cast<size_t>(i)];
    s[static_cast<size_t>(v.prec)].suiv = v.suiv;
    s[static_cast<size_t>(v.suiv)].prec = v.prec;
    v.vivant = false;
    --vivants;
}

double tangente_entree(const Sortie& p, const Sortie& v)
{
    return direction(p.pt, v.pt) + 2 * std::atan(p.bulge);
}

double tangente_sortie(const Sortie& v, const Sortie& n)
{
    return direction(v.pt, n.pt) - 2 * std::atan(v.bulge);
}

void Anneau::premiere_passe()
{
    int i = debut;
    for (int tour = 0, n = vivants; tour < n && vivants > 3; ++tour) {
        Sortie& v = s[static_cast<size_t>(i)];
        const int suivant = v.suiv;
        if (!protege(i)) {
            Sortie& p = s[static_cast<size_t>(v.prec)];
            const Sortie& nx = s[static_cast<size_t>(v.suiv)];
            bool enleve = p.recul && v.recul;
            if (!enleve && v.modele && (v.modele->v.drapeaux & 1)) {
                double e = std::fmod(std::fabs(tangente_entree(p, v) - tangente_sortie(v, nx)), 2 * PI);
                if (e > PI) e = 2 * PI - e;
                enleve = e > 0.1;
            }
            if (enleve) {
                p.bulge = 0;
                retire(i);
            }
        }
        i = suivant;
    }
}

void Anneau::fusionne_proches()
{
    const double t = tol();
    int i = debut;
    for (int tour = 0, n = vivants; tour < n && vivants > 2; ++tour) {
        Sortie& v = s[static_cast<size_t>(i)];
        const int j = v.suiv;
        Sortie& w = s[static_cast<size_t>(j)];
        if (!ferme && v.numero == DERNIER_OUVERT) {
            i = j;
            continue;
        }
        if (dist2d(v.pt, w.pt) < t) {
            if (!protege(j)) {
                v.bulge = w.bulge;
                retire(j);
                continue;
            }
            if (!protege(i)) {
                const int p = v.prec;
                retire(i);
                i = p;
                continue;
            }
        }
        i = j;
    }
}

struct Boite {
    double x0, y0, x1, y1;
};

Boite boite(const double a[3], const double b[3], double marge)
{
    return {std::min(a[0], b[0]) - marge, std::min(a[1], b[1]) - marge, std::max(a[0], b[0]) + marge,
            std::max(a[1], b[1]) + marge};
}

bool recouvre(const Boite& a, const Boite& b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void Anneau::coupe_boucles(int regard)
{
    const double t = tol();
    _UENT I = element_local(), Jx = element_local(), x = element_local();
    int v = debut, pas = 0;
    while (vivants > 3) {
        if (pas > 0 && v == debut) break;
        Sortie& sv = s[static_cast<size_t>(v)];
        const int w = sv.suiv;
        if (!ferme && sv.numero == DERNIER_OUVERT) {
            // The seam of an open part is no segment.
            v = w;
            ++pas;
            continue;
        }
        Sortie& sw = s[static_cast<size_t>(w)];
        pose(&I, sv.pt, sw.pt, sv.bulge != 0 ? 4 * std::atan(sv.bulge) : 0);
        const Boite bi = boite(sv.pt, sw.pt, 2 * sagitte);
        bool coupe = false;
        int xj = sw.suiv;
        if (!(!ferme && sw.numero == DERNIER_OUVERT)) {
            for (int k = 0; k < regard; ++k) {
                Sortie& sx = s[static_cast<size_t>(xj)];
                if (!ferme && sx.numero == DERNIER_OUVERT) break;
                const int yj = sx.suiv;
                if (xj == v || yj == v) break;
                Sortie& sy = s[static_cast<size_t>(yj)];
                const Boite bj = boite(sx.pt, sy.pt, 0);
                if (recouvre(bi, bj)) {
                    pose(&Jx, sx.pt, sy.pt, sx.bulge != 0 ? 4 * std::atan(sx.bulge) : 0);
                    elem_references(&x, &I, &Jx);
                    if (elem_intersection(&x, t) >= 1) {
                        bool libre = true;
                        for (int u = sw.suiv;; u = s[static_cast<size_t>(u)].suiv) {
                            if (protege(u)) libre = false;
                            if (u == xj || !libre) break;
                        }
                        if (libre) {
                            double X[3];
                            lit_pt(&x, 0, X);
                            deplace_bout(&I, 1, X);
                            deplace_bout(&Jx, 0, X);
                            sv.bulge = bulge_de(&I);
                            pt_copie(sw.pt, X);
                            sw.bulge = bulge_de(&Jx);
                            for (int u = sw.suiv; u != yj;) {
                                const int suite = s[static_cast<size_t>(u)].suiv;
                                retire(u);
                                u = suite;
                            }
                            coupe = true;
                            break;
                        }
                    }
                }
                xj = yj;
            }
        }
        if (coupe) {
            // The segments whose look-ahead reached the loop are tried again.
            for (int k = 0; k <= regard && pas > 0; ++k, --pas) v = s[static_cast<size_t>(v)].prec;
            continue;
        }
        v = w;
        ++pas;
    }
}

void Anneau::nettoie(const double* point, int regard)
{
    debut = 0;
    if (point) {
        double meilleur = 1e300;
        for (int i = 0; i < static_cast<int>(s.size()); ++i) {
            const double e = dist2d(s[static_cast<size_t>(i)].pt, point);
            if (e < meilleur) {
                meilleur = e;
                debut = i;
            }
        }
    }
    if (regard <= 0 || vivants + (ferme ? 1 : 0) < 4) return;
    premiere_passe();
    const int premier = regard >= 5 ? 3 : regard;
    fusionne_proches();
    coupe_boucles(premier);
    if (premier != regard) {
        fusionne_proches();
        coupe_boucles(regard);
    }
}

std::vector<int> Anneau::ordre() const
{
    std::vector<int> o;
    int premier = -1;
    for (int i = 0; i < static_cast<int>(s.size()); ++i)
        if (s[static_cast<size_t>(i)].vivant) {
            premier = i;
            break;
        }
    if (premier < 0) return o;
    int i = premier;
    do {
        o.push_back(i);
        i = s[static_cast<size_t>(i)].suiv;
    } while (i != premier && static_cast<int>(o.size()) <= vivants);
    if (ferme) o.push_back(premier);
    return o;
}

// The part's output into a POLYLINE record (cible reused when given):
// header copied from entete, vertices from their models, a SEQEND copied
// from the source's. The vertex count; pairs model -> first output vertex
// go to liens when asked.
int ecrit_partie(_UENT*& cible, const _UENT* entete, const Anneau& a,
                 std::vector<std::pair<const _UENT*, _UENT*>>* liens)
{
    _UENT* m = e_alloc(1, cible);
    if (!m) return 0;
    cible = m;
    e_copie(m, entete, 3);
    const std::vector<int> o = a.ordre();
    int n = 0;
    for (size_t k = 0; k < o.size(); ++k) {
        const Sortie& v = a.s[static_cast<size_t>(o[k])];
        _UENT* x = e_ajoute(2, m);
        if (!x) return n;
        if (v.modele) e_copie(x, v.modele, 1);
        x->type = T_VERTEX;
        std::memcpy(x->v.pt, v.pt, sizeof v.pt);
        x->v.renflement = k + 1 < o.size() ? v.bulge : 0;
        x->v.drapeaux = static_cast<uint16_t>(x->v.drapeaux & ~RECUL);
        if (v.talus0) {
            x->v.forme = 2;
            x->v.qualificatif = 1;
        }
        if (liens && v.modele) liens->emplace_back(v.modele, x);
        ++n;
    }
    _UENT* fin = e_ajoute(2, m);
    if (fin) {
        _UENT* modele = e_seqend(const_cast<_UENT*>(entete), 0);
        if (modele) {
            e_copie(fin, modele, 1);
            if (liens) liens->emplace_back(modele, fin);
        }
        fin->type = T_SEQEND;
    }
    m->e.c66 = 1;
    m->e.c70[0] = static_cast<int16_t>(a.ferme ? (m->e.c70[0] | 1) : (m->e.c70[0] & ~1));
    return n;
}

// The offset of one part; the vertex count, 0 when it has no segment.
int decale_partie(_UENT*& cible, _UENT* partie, const Reglage& r,
                  std::vector<std::pair<const _UENT*, _UENT*>>* liens)
{
    std::vector<Sommet> S;
    bool ferme = false;
    if (!sommets_de(partie, S, ferme)) return 0;
    if (en_talus(r.mode)) coupe_hauteur(S, r.d);
    fusionne(S);
    if (S.size() < 2) return 0;
    if (ferme && S.size() < 3) return 0;
    Anneau a;
    a.decale(S, ferme, r);
    a.nettoie(r.point, r.regard);
    return ecrit_partie(cible, partie, a, liens);
}

double largeur_entete(const _UENT* m)
{
    const double w = m->e.reels[4];
    return w == _RVIDE ? 0 : w;
}

_UENT* vertex_le_plus_proche(const std::vector<_UENT*>& parties, const double p[3], size_t& ou)
{
    _UENT* meilleur = nullptr;
    double e = 1e300;
    for (size_t i = 0; i < parties.size(); ++i)
        for (_UENT* v = ent_poly_premier_vertex(parties[i]); est(v, 2, T_VERTEX); v = v->suivant)
            if (dist2d(v->v.pt, p) < e) {
                e = dist2d(v->v.pt, p);
                meilleur = v;
                ou = i;
            }
    return meilleur;
}

int compte_vertex(_UENT* m)
{
    int n = 0;
    for (_UENT* v = ent_poly_premier_vertex(m); est(v, 2, T_VERTEX); v = v->suivant) ++n;
    return n;
}

int decale_polyligne(_UENT** resultat, _UENT* poly, const double* point, double d, double facteur, int mode,
                     bool depuis_point, bool arrondi, int regard)
{
    Reglage r{d, facteur, mode, arrondi, largeur_entete(poly), point, regard};
    if (point) {
        double pied[3], o = 0;
        if (ent_pt_proche(poly, point, 200, pied, nullptr, &o, nullptr, 0)) {
            if (en_talus(mode)) {
                const double ao = std::fabs(o);
                if (ao > 0) {
                    if (point[2] == 0) {
                        r.facteur = (d - pied[2]) / ao;
                    } else {
                        r.d = point[2];
                        r.facteur = (point[2] - pied[2]) / ao;
                    }
                }
            } else if (depuis_point) {
                r.d = std::fabs(o);
            }
            if (o < -0.0001) {
                if (en_talus(mode)) {
                    r.mode = 104;
                } else {
                    r.d = -r.d;
                    r.facteur = -r.facteur;
                }
            }
        } else {
            r.point = nullptr;
        }
    }
    const int numero = mode;
    if (numero != 2 && numero != 3 && numero != 5 && numero != 6) {
        const int n = decale_partie(*resultat, poly, r, nullptr);
        return n >= 2 ? n : 0;
    }
    _UENT* copie = e_scopie(nullptr, poly, 3);
    if (!copie) return 0;
    std::vector<_UENT*> parties;
    e_poly_decoupe(copie, parties);
    size_t seule = parties.size();
    if (numero == 3 && r.point) vertex_le_plus_proche(parties, r.point, seule);
    std::vector<_UENT*> faits;
    std::vector<std::pair<const _UENT*, _UENT*>> liens;
    for (size_t i = 0; i < parties.size(); ++i) {
        if (seule != parties.size() && i != seule) continue;
        _UENT* x = nullptr;
        if (decale_partie(x, parties[i], r, &liens) >= 2) faits.push_back(x);
        else e_libere(&x);
    }
    // Pieces name the vertex they hang on: the offset copy of it now.
    for (const auto& [ancien, nouveau] : liens) e_tab_remplace(nouveau, ancien, faits);
    if (faits.size() > 1) e_poly_recolle(faits);
    _UENT* r0 = nullptr;
    for (_UENT*& f : faits) {
        if (!f) continue;
        if (!r0) r0 = f;
        else e_libere(&f);
    }
    for (_UENT*& p : parties) e_libere(&p);
    if (!r0) return 0;
    if (*resultat && *resultat != r0) e_libere(resultat);
    *resultat = r0;
    const int n = compte_vertex(r0);
    return n >= 2 ? n : 0;
}

// --- Simple types.

void point_lit(const _UENT* r, int i, double p[3])
{
    std::memcpy(p, r->e.pts[i], 24);
}

void point_ecrit(_UENT* r, int i, const double p[3])
{
    std::memcpy(r->e.pts[i], p, 24);
}

int decale_face(_UENT* f, const double* point, double d)
{
    double face[12];
    for (int i = 0; i < 4; ++i) point_lit(f, i, face + 3 * i);
    int n = 0;
    while (n < 4 && face[3 * n] != _RVIDE) ++n;
    if (point) {
        double p[3] = {point[0], point[1], point[2]};
        if (face_z_interpole(p, face) < 1) d = -d;
        if (aire_pts4(face) < 0) d = -d;
    }
    // Corners, coincident neighbours as one.
    std::vector<int> coin(static_cast<size_t>(n));
    std::vector<int> distincts;
    for (int i = 0; i < n; ++i) {
        if (!distincts.empty() && dist2d(face + 3 * distincts.back(), face + 3 * i) <= _ecpt) {
            coin[static_cast<size_t>(i)] = static_cast<int>(distincts.size()) - 1;
            continue;
        }
        distincts.push_back(i);
        coin[static_cast<size_t>(i)] = static_cast<int>(distincts.size()) - 1;
    }
    while (distincts.size() > 1 && dist2d(face + 3 * distincts.back(), face + 3 * distincts.front()) <= _ecpt) {
        for (int& c : coin)
            if (c == static_cast<int>(distincts.size()) - 1) c = 0;
        distincts.pop_back();
    }
    const int k = static_cast<int>(distincts.size());
    if (k < 3) return 0;
    std::vector<double> neuf(static_cast<size_t>(3 * k));
    for (int i = 0; i < k; ++i) {
        const double* prec = face + 3 * distincts[static_cast<size_t>((i + k - 1) % k)];
        const double* cur = face + 3 * distincts[static_cast<size_t>(i)];
        const double* suiv = face + 3 * distincts[static_cast<size_t>((i + 1) % k)];
        const double a = direction(prec, cur), b = gissuiv(direction(cur, suiv), a);
        const double m = (a + b) / 2;
        double e = std::fabs(d / std::cos(b - m));
        if (d < 0) e = -e;
        if (std::fabs(e) > 4 * std::fabs(d)) e = 2 * d;
        pt_polaire(neuf.data() + 3 * i, cur, m - PI / 2, e);
    }
    double vide[3] = {_RVIDE, _RVIDE, _RVIDE};
    for (int i = 0; i < 4; ++i)
        point_ecrit(f, i, i < n ? neuf.data() + 3 * coin[static_cast<size_t>(i)] : vide);
    return 3 * n;
}

}  // namespace

double seg_decale(_UENT* element, const _UENT* vertex, const _UENT* suivant, double d, double facteur, int mode,
                  double largeur_defaut)
{
    if (!element || element->genre != 4 || !est(vertex, 2, T_VERTEX) || !est(suivant, 2, T_VERTEX)) return 0;
    return decale_segment(element, vertex->v.pt, suivant->v.pt, vertex->v.renflement, vertex->v.largeur, d, facteur,
                          mode, largeur_defaut)
        .o1;
}

int poly_decale(_UENT** resultat, _UENT* source, const double* point, double d, double facteur, int mode,
                int regard)
{
    if (!resultat || !vivant(source) || (source->genre != 1 && source->genre != 2)) return 0;
    if (point && point[0] == 0) point = nullptr;
    const bool depuis_point = mode < 0;
    const long mot = mode < 0 ? -static_cast<long>(mode) : mode;
    const int numero = static_cast<int>(mot & 0xFF);
    const bool arrondi = mot & 0x100;
    _UENT* s = source->genre == 2 ? (source->type == T_VERTEX ? e_principal(source) : nullptr) : source;
    if (!vivant(s) || s->genre != 1) return 0;
    const int type = s->type;
    if (type == T_POLYLINE) return decale_polyligne(resultat, s, point, d, facteur, numero, depuis_point, arrondi, regard);
    if (type != T_LINE && type != T_POINT && type != T_INSERT && type != T_CIRCLE && type != T_ARC &&
        type != T_3DFACE)
        return 0;
    _UENT* r = e_alloc(1, *resultat);
    if (!r) return 0;
    *resultat = r;
    e_copie(r, s, 3);
    double p[3];
    point_lit(r, 0, p);
    switch (type) {
    case T_LINE: {
        double q[3];
        point_lit(r, 1, q);
        if (point) {
            double v[3], x[3] = {point[0], point[1], point[2]};
            pt_proj_segment(nullptr, v, p, q, x);
            if (depuis_point) d = v[1];
            else if (v[1] < 0) d = -d;
        }
        const double g = direction(p, q) - PI / 2;
        pt_polaire(p, p, g, d);
        pt_polaire(q, q, g, d);
        point_ecrit(r, 0, p);
        point_ecrit(r, 1, q);
        return 2;
    }
    case T_POINT:
    case T_INSERT: {
        double g = r->e.angles[1];
        if (point) {
            double e = 0;
            g = angle_2pts(p, point, &e);
            if (depuis_point) d = e;
        }
        pt_polaire(p, p, g, d);
        point_ecrit(r, 0, p);
        return 1;
    }
    case T_CIRCLE:
    case T_ARC: {
        const double R = r->e.reels[2];
        if (point) {
            double o;
            if (type == T_CIRCLE) {
                o = dist2d(p, point) - R;
            } else {
                double a[3], b[3], v[3];
                const double a1 = r->e.angles[0], a2 = r->e.angles[1];
                pt_polaire(a, p, a1, R);
                pt_polaire(b, p, a2, R);
                pt_proche_arc(nullptr, v, a, b, std::tan(intervalle_2pi(a2 - a1) / 4), point, 0);
                o = v[1];
            }
            if (depuis_point) d = o;
            else if (o < 0) d = -d;
        }
        const double n = R + d;
        r->e.reels[2] = std::fabs(n);
        return n < 0 ? -2 : 2;
    }
    default: return decale_face(r, point, d);
    }
}
