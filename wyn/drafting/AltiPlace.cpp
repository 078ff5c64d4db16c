// Where a spot height's label goes: up to three directions (a symbol on
// the point, then up to two lines near it), the six positions scored for
// each against the lines, the other labels and the symbols, the lowest
// score kept and the block reference rewritten.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/AltiInterne.h"

using namespace alti;

namespace {

constexpr double kExclu = 1000000;
constexpr double kEgal = 1e-9;

// The test with borders counts a point lying on an edge; the strict one does not.
struct Boite {
    double x0, x1, y0, y1;
    bool dedans(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool strict(double x, double y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};

// Box of position i in the label frame.
Boite boite(int i, double w, double h, double dx, double dy)
{
    const double l = h / 3 + dx - (i % 3) * (w / 2 + h / 3 + dx);
    const double y0 = i < 3 ? h / 5 + dy : -(h + h / 5 + dy);
    return {l, l + w, y0, y0 + 1.1 * h};
}

// A reference line for an attempt.
struct Reference {
    const SegmentProche* s = nullptr;
    double score = 0;
};

// How far the foot falls beyond the ends of the arc, 0 when it is on it: with a length of 10, an
// abscissa of 12 gives 2 and one of -1.5 gives 1.5.
double hors(const SegmentProche& s)
{
    const double L = s.arc.len();
    return s.abscisse < 0 ? -s.abscisse : s.abscisse > L ? s.abscisse - L : 0;
}

// Running past an end costs five times as much as lying beside the line: an offset of 0.2 with an
// overrun of 0.3 scores 1.7. Scores under 0.01 become exactly 0, which lets the equality tests in
// meilleure see lines through the point as ties.
double score_ligne(const SegmentProche& s)
{
    const double v = std::fabs(s.decalage) + 5 * hors(s);
    return v < 0.01 ? 0 : v;
}

// The best line among the candidates allowed, scored as the orientation
// of symbols does (from the last collected to the first).
Reference meilleure(const std::vector<SegmentProche>& c, double rayon, const SegmentProche* exclu, const CPoint3d* sonde)
{
    Reference best;
    int prio_best = 0;
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        const SegmentProche& s = *it;
        // The first character of the text is the line's priority; an empty text or a character
        // below '1' keeps the line out of the choice of a direction, though it still takes part in
        // the penalties.
        if (&s == exclu || s.texte.empty() || s.texte[0] < '1') continue;
        // With a probe point, a line stays in the running if the probe's foot falls on it, give or
        // take a small tolerance.
        if (sonde) {
            CArc3d a = s.arc;
            CPoint3d pied;
            double t = 0;
            a.ptprox(*sonde, pied, &t, nullptr, 2);
            if (t < -0.001 || t > a.len() + 0.01) continue;
        }
        const int prio = s.texte[0] - '1';
        const double v = score_ligne(s);
        if (v >= rayon) continue;
        // Lowest score first, then the higher priority, then the longer arc. The >= on length,
        // with the backward walk, gives a complete tie to the line collected first.
        if (!best.s || v < best.score || (v == best.score && prio > prio_best) ||
            (v == best.score && prio == prio_best && s.arc.len() >= best.s->arc.len())) {
            best.s = &s;
            best.score = v;
            prio_best = prio;
        }
    }
    return best;
}

// The tangent at the foot, or that of the nearer end when the foot falls outside the arc.
double direction_pied(const CArc3d& a, double s)
{
    const double L = a.len();
    return s <= 0 ? a.m_GisDebut : s >= L ? a.m_GisFin : a.GisAtDist(s);
}

}  // namespace

// Moves the origin to point_cherche and turns by the opposite of the label's direction, so x runs
// along the text. It reads point_cherche, dir_cos and dir_sin, which must be set before the call.
// With a direction of 90 degrees, a point one unit above the origin becomes (1, 0).
CPoint3d CAltiAuto::RepereEtiquette(const CPoint3d& q) const
{
    const double x = q.x - point_cherche.x, y = q.y - point_cherche.y;
    return CPoint3d(x * dir_cos + y * dir_sin, y * dir_cos - x * dir_sin, 0);
}

// Each possible direction is tried with the six boxes, and penalties in units of area build up in
// penalites. The cheapest pair of position and direction is written back. Returns 1 when the
// reference was rewritten, 0 when it was left where it is.
int CAltiAuto::PlaceEtiquette(_UENT* r)
{
    if (!r) return 0;
    _UENT* att = AttributAlti(r);
    const _UENT* s1 = r->suivant;
    const bool deux = s1 && s1->genre == 1 && s1->type == T_ATTRIB && s1->suivant && s1->suivant->genre == 1 &&
                      s1->suivant->type == T_ATTRIB;
    if (!att || strcasecmp(r->e.bloc, "1COTEBF") == 0 || deux) {
        couleur_finie(r);
        return 0;
    }
    const CPoint3d P(r->e.pts[0][0], r->e.pts[0][1], r->e.pts[0][2]);
    // _RVIDE marks a real that was not filled in; the height then counts as 0, and an absent or
    // zero factor as 1.
    const double h = att->e.reels[2] == _RVIDE ? 0 : att->e.reels[2];
    const double f = att->e.reels[3] == _RVIDE || att->e.reels[3] == 0 ? 1 : att->e.reels[3];
    // The width is estimated from the byte count, not measured: five characters at height 2 and
    // factor 1 give 8.
    const double w = static_cast<double>(att->e.texte ? std::strlen(att->e.texte) : 0) * f * h * 0.8;
    const double a = w * h;
    hauteur_texte = h;
    largeur_texte = w;
    aire_texte = a;
    // Lines are searched over twice the label's width plus its height, here 18 for w = 8 and h =
    // 2, unless a positive dfindmax is smaller.
    double rr = 2 * w + h;
    if (dfindmax > 0 && dfindmax < rr) rr = dfindmax;
    SegmentsProches(P, rr);

    // The symbol on the point.
    double dx0 = 0, dy0 = 0;
    const CEAlti* symbole = nullptr;
    {
        int prio = 1;
        double dmin = 1000;
        // Starting at premier and leaving at the first x beyond the tolerance relies on the table
        // being sorted by x.
        for (size_t i = symboles.premier(P.x - dconfus); i < symboles.taille(); ++i) {
            const CEAlti* s = symboles[i];
            if (s->point[0] > P.x + dconfus) break;
            if (std::fabs(s->point[2] - P.z) > dzconfus) continue;
            const double d = std::hypot(s->point[0] - P.x, s->point[1] - P.y);
            // A symbol exactly on the point sets clearances that serve the line attempts too, even
            // if its priority keeps it from being chosen.
            if (d < 0.0001) {
                if (s->decalages[0] > '0') dx0 = std::fabs(s->largeur_texte);
                if (s->decalages[1] > '0') dy0 = std::fabs(s->hauteur_texte);
            }
            // A later symbol replaces the current one when it is strictly nearer and its priority
            // is no lower; a higher priority alone is not enough.
            if (d <= dconfus && s->priorite != 0 && s->priorite >= prio && d < dmin) {
                symbole = s;
                prio = s->priorite;
                dmin = d;
            }
        }
    }

    // The reference lines.
    Reference ref1, ref2;
    // Lines are looked for when no symbol gives the direction, so there are at most two attempts.
    // The references point into segments, which must not change until the attempts are over.
    if (!symbole) {
        ref1 = meilleure(segments, rr, nullptr, nullptr);
        // When the point is on the best line, a second direction is sought with a probe a quarter
        // of the radius beyond one end: the start if the foot is there, otherwise the far end. The
        // second line must have that probe's foot on it, as a line continuing past the end would.
        if (ref1.s && ref1.score <= 0.001) {
            const CArc3d& arc = ref1.s->arc;
            const double L = arc.len();
            CPoint3d sonde;
            bool avec = true;
            if (ref1.s->abscisse < 0.01) {
                sonde = arc.m_Pt1.polar(arc.m_GisDebut + M_PI, rr / 4);
            } else if (ref1.s->abscisse <= L + 0.01) {
                sonde = arc.m_Pt2.polar(arc.m_GisFin, rr / 4);
            } else {
                avec = false;
            }
            if (avec) ref2 = meilleure(segments, rr, ref1.s, &sonde);
        }
    }

    struct Essai {
        const CEAlti* symbole = nullptr;
        Reference ref;
    };
    std::vector<Essai> essais;
    if (symbole) essais.push_back({symbole, {}});
    if (ref1.s) essais.push_back({nullptr, ref1});
    if (ref2.s) essais.push_back({nullptr, ref2});

    // The starting value is also a ceiling: an attempt whose cheapest position costs 100000 or
    // more is not accepted, which keeps out the excluded positions.
    double best = 100000, best_dir = 0, best_dx = 0, best_dy = 0;
    int best_i = -1;
    point_cherche = P;
    for (const Essai& e : essais) {
        // The penalties are members and accumulate, so each attempt has to start from zero.
        for (double& p : penalites) p = 0;
        double dx = dx0, dy = dy0, dir = 0;
        if (e.ref.s) {
            const SegmentProche& s = *e.ref.s;
            const CArc3d& arc = s.arc;
            const double L = arc.len();
            // After the priority and side characters, a comma opens two fields: the band to clear
            // across the line, then the clearance along it. With "1G,0.5,2" and echelle at 2, the
            // band is 1 and dx is 2.
            if (s.texte.size() > 2 && s.texte[2] == ',') {
                const std::string reste = s.texte.substr(3);
                double bande = 0;
                size_t apres = 0;
                if (!reste.empty() && (reste[0] == 'L' || reste[0] == 'l')) {
                    const double n = alti_reel(reste.c_str() + 1);
                    // 'L' takes the full width of the line and 'l' half of it; the number after
                    // the letter serves when the line has no width.
                    bande = s.ligne->largeur != 0 ? std::fabs(s.ligne->largeur) * (reste[0] == 'L' ? 1 : 0.5) : n * echelle;
                    apres = 1;
                } else {
                    bande = alti_reel(reste.c_str()) * echelle;
                }
                if (const size_t v = reste.find(',', apres); v != std::string::npos) dx = alti_reel(reste.c_str() + v + 1);
                // A point farther from the line than the band is already clear of it and needs no
                // extra dy: a band of 1 counts at an offset of 0.3 but not at 1.2.
                if (bande < std::fabs(s.decalage)) bande = 0;
                dy = std::max(dy, bande);
            }
            dir = direction_pied(arc, s.abscisse);
            const char cote = s.texte.size() > 1 ? s.texte[1] : ' ';
            const bool au_debut = s.abscisse <= 0 && s.abscisse > -0.01, a_la_fin = s.abscisse >= L && s.abscisse < L + 0.01;
            if ((au_debut || a_la_fin) && e.ref.score < 0.01 &&
                ((arc.m_Bulge < 0 && cote == 'D') || (arc.m_Bulge > 0 && (cote == 'G' || cote == 'S')))) {
                CArc3d c = arc;
                CPoint3d u, v;
                // At the end of a curve the tangent is replaced by the chord over the label's
                // width. With a length of 10 and w = 4 it joins the points at 6 and 10; the clamps
                // fall back to the whole chord on a shorter arc. Both cases go from u to v in the
                // arc's sense, so the direction does not reverse.
                if (a_la_fin) {
                    c.ptAtDist(std::max(0.0, L - w), u);
                    v = arc.m_Pt2;
                } else {
                    u = arc.m_Pt1;
                    c.ptAtDist(std::min(L, w), v);
                }
                dir = u.gisTo(v);
            }
            // At the start of a line, the positions on the left hang off its end and pay a tenth
            // of the label's area, the centred ones half of that. With an area of 16 this is 1.6
            // and 0.8. The far end mirrors this with the positions on the right.
            if (s.abscisse >= -h / 2 && s.abscisse <= 0.01) {
                penalites[2] = penalites[5] = a / 10;
                penalites[1] = penalites[4] = a / 20;
            }
            if (s.abscisse >= L - 0.01 && s.abscisse <= L + h / 2) {
                penalites[0] = penalites[3] = a / 10;
                penalites[1] = penalites[4] = a / 20;
            }
        }
        if (e.symbole) {
            const CEAlti& s = *e.symbole;
            dir = s.rotation == _RVIDE ? (r->e.angles[0] == _RVIDE ? 0 : r->e.angles[0]) : s.rotation + s.angle;
            if (s.decalages[0] >= '1') dx = std::fabs(s.largeur_texte);
            if (s.decalages[1] >= '1') dy = std::fabs(s.hauteur_texte);
        }
        // This value is above kExclu, so the loops below leave the centred positions alone and
        // they cannot win.
        if (!coten_ok) penalites[1] = penalites[4] = 10000000;
        // The direction must be stored before the first RepereEtiquette of this attempt, since all
        // the obstacles are carried into the label frame through it.
        direction = dir;
        dir_sin = std::sin(dir);
        dir_cos = std::cos(dir);
        Boite boites[6];
        for (int i = 0; i < 6; ++i) boites[i] = boite(i, w, h, dx, dy);

        // Lines.
        for (const SegmentProche& s : segments) {
            const char cote = s.texte.size() > 1 ? s.texte[1] : ' ';
            const bool minuscule = cote == 'g' || cote == 'd';
            struct Copie {
                double decalage, poids;
            };
            // Besides the line itself, shifted copies stand for the thickness or the side it
            // occupies, each with a weight that turns a length inside a box into an area.
            std::vector<Copie> copies;
            double poids = h;
            const double t = s.ligne ? s.ligne->largeur : 0;
            if (cote == 'G' || cote == 'g' || cote == 'S' || cote == 'D' || cote == 'd') {
                const double sens = cote == 'D' || cote == 'd' ? -1 : 1;
                if ((cote == 'G' || cote == 'S' || cote == 'D') && t != 0) {
                    poids = h / 4;
                    // A wide line is covered by strips a quarter of the text height apart, up to
                    // its width plus one strip. With h = 2 and a width of 1, the offsets are 0.5,
                    // 1 and 1.5, each weighted 0.5.
                    const double fin = std::fabs(t + std::copysign(h / 4, t));
                    const double cote_t = (t > 0 ? 1 : -1) * sens;
                    for (double o = h / 4; o <= fin + 1e-9; o += h / 4) copies.push_back({cote_t * o, poids});
                } else if (!(cote == 'g' && std::fabs(s.decalage) > dconfus)) {
                    copies.push_back({sens * h / 1.8, poids});
                }
            }
            // The doubling comes before the unshifted line is inserted, so that line keeps its
            // plain weight.
            if (minuscule)
                for (Copie& c : copies) c.poids *= 2;
            copies.insert(copies.begin(), {0, poids});
            for (const Copie& c : copies) {
                CPoint3d p1 = s.arc.m_Pt1, p2 = s.arc.m_Pt2;
                if (c.decalage != 0) {
                    // Both ends move by the same amount across their own tangents, so the shifted
                    // arc keeps its angle and the same bulge can be reused below.
                    p1 = p1.polar(s.arc.m_GisDebut - M_PI / 2, c.decalage);
                    p2 = p2.polar(s.arc.m_GisFin - M_PI / 2, c.decalage);
                }
                const CPoint3d q1 = RepereEtiquette(p1), q2 = RepereEtiquette(p2);
                CArc3d k(q1, q2, s.arc.m_Bulge);
                // The rejection margins grow by the arc's sagitta, because a curve can reach
                // nearer the label than either of its ends.
                const double fl = k.m_Bulge != 0 ? k.fleche() : 0;
                if ((q1.x > w + fl && q2.x > w + fl) || (q1.x < -(w + fl) && q2.x < -(w + fl)) ||
                    (q1.y > h + fl && q2.y > h + fl) || (q1.y < -(h + fl) && q2.y < -(h + fl)))
                    continue;
                for (int i = 0; i < 6; ++i) {
                    if (penalites[i] >= kExclu) continue;
                    const Boite& b = boites[i];
                    // Collects the ends lying inside the box and the crossings with its four
                    // sides. An intersection counts when its bit is set in both flags. The
                    // distance from the first to the last point, times the weight, is the penalty:
                    // 5 units inside at a weight of 2 cost 10.
                    std::vector<CPoint3d> pts;
                    if (b.dedans(q1.x, q1.y)) pts.push_back(q1);
                    if (b.dedans(q2.x, q2.y)) pts.push_back(q2);
                    const CPoint3d coins[5] = {{b.x0, b.y0, 0}, {b.x1, b.y0, 0}, {b.x1, b.y1, 0}, {b.x0, b.y1, 0}, {b.x0, b.y0, 0}};
                    for (int j = 0; j < 4; ++j) {
                        CArc3d cote_boite(coins[j], coins[j + 1], 0);
                        CPoint3d tampon[2];
                        CPoint3d* ip = tampon;
                        char fl2[2] = {1, 1};
                        const int n = k.intersectWith(&cote_boite, ip, fl2);
                        for (int m = 0; m < n; ++m)
                            if ((fl2[0] >> m & 1) && (fl2[1] >> m & 1)) pts.push_back(ip[m]);
                    }
                    if (pts.size() >= 2) penalites[i] += pts.front().dist2dTo(pts.back()) * c.poids;
                }
            }
        }

        // Other labels and symbols.
        const double marge = 2 * w + h, cell = h / 4;
        // Other spot heights come first, then the symbols. Both tables are walked in order of x
        // within the margin, and entries lying on the point itself are skipped in the first.
        for (int table = 0; table < 2; ++table) {
            const TableAlti& tb = table == 0 ? cotes : symboles;
            for (size_t k = tb.premier(P.x - marge); k < tb.taille(); ++k) {
                const CEAlti* el = tb[k];
                if (el->point[0] >= P.x + marge) break;
                if (el->point[0] <= P.x - marge || std::fabs(el->point[1] - P.y) >= marge) continue;
                if (table == 0 && std::fabs(el->point[0] - P.x) < 0.01 && std::fabs(el->point[1] - P.y) < 0.01) continue;
                const double largeur = el->largeur_texte, haut = el->hauteur_texte;
                // A box that covers another spot height's point, or a symbol with no width, pays
                // half the label's area.
                if (table == 0 || largeur == 0) {
                    const CPoint3d q = RepereEtiquette(CPoint3d(el->point[0], el->point[1], 0));
                    for (int i = 0; i < 6; ++i)
                        if (penalites[i] < kExclu && boites[i].strict(q.x, q.y)) penalites[i] += a / 2;
                }
                // Automatic labels count through their point alone. A cell of zero must stop here
                // as well, or the sampling loops below would never advance.
                if ((table == 0 && el->automatique) || largeur == 0 || cell <= 0) continue;
                const double cr = std::cos(el->rotation), sr = std::sin(el->rotation);
                // The overlap is measured by sampling the other text on a grid in its own
                // rotation, each sample inside a box adding one cell's area. At h = 2 the cell is
                // 0.5, so 20 samples inside add 5.
                for (double u = 0; u <= largeur - 0.001; u += cell)
                    for (double v = 0; v <= haut; v += cell) {
                        const CPoint3d q = RepereEtiquette(CPoint3d(el->point_texte[0] + u * cr - v * sr,
                                                                     el->point_texte[1] + u * sr + v * cr, 0));
                        for (int i = 0; i < 6; ++i)
                            if (penalites[i] < kExclu && boites[i].dedans(q.x, q.y)) penalites[i] += cell * cell;
                    }
            }
        }

        // Text that would read upside down on the screen is turned by half a turn. Right and left,
        // above and below change places, so the penalties are swapped to match: what was 0 becomes
        // 5. At zero screen torsion, 170 degrees becomes 350.
        if (std::cos(dir - torsion_ecran) < 0) {
            dir = std::fmod(dir + M_PI, 2 * M_PI);
            std::swap(penalites[0], penalites[5]);
            std::swap(penalites[1], penalites[4]);
            std::swap(penalites[2], penalites[3]);
        }
        // Penalties equal but for rounding (the same figure reached by other
        // sums) are ties, which the earlier position wins.
        int imin = 0;
        for (int i = 1; i < 6; ++i)
            if (penalites[i] < penalites[imin] - kEgal) imin = i;
        if (penalites[imin] < best - kEgal) {
            best = penalites[imin];
            best_i = imin;
            best_dir = dir;
            best_dx = dx;
            best_dy = dy;
        }
        // Penalties are not negative, so no later attempt can beat zero.
        if (best == 0) break;
    }
    if (best_i < 0) {
        couleur_finie(r);
        return 0;
    }
    r->e.c62 = 0;
    // The position index picks the name and goes with best_dir as it stood after any half turn;
    // the two must be kept from the same attempt.
    CreeCote(alti_noms_cotes[best_i], r->e.pts[0], r, best_dir, best_dx, best_dy);
    e_mod(r, 1);
    cad::ObjectId id;
    if (id_record(r, id)) MemoCote(&id, r, nullptr);
    return 1;
}
