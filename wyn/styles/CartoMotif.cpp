// The instruction executor, the body walker and the parallel carto lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/tligne_compilee.h"

using namespace tligne;

namespace {

// 200 grads make half a turn, so 100 grads times kGr is π/2.
constexpr double kGr = 3.14159265358979323846 / 200;  // one grad in radians
// Bounds the walk of one segment when the pattern is tiny next to its length; draw_segment then
// takes the rest as one piece.
constexpr int kPassesMax = 5000;

cad::Point3 hote(const CPoint3d& p) { return {p.x, p.y, p.z}; }

// The NUL-terminated text of a record at o, within its size.
std::string texteRecord(const unsigned char* b, int o, int fin)
{
    const char* c = reinterpret_cast<const char*>(b + o);
    // The scan stops at the end of the field when there is no NUL, and a field that ends before it
    // starts gives an empty text.
    return std::string(c, strnlen(c, static_cast<size_t>(std::max(fin - o, 0))));
}

// A height printed "%.2f" without trailing zeros nor a trailing point.
std::string hauteurCourte(double v)
{
    // Rounds to the nearest 0.05 first: 12.34 gives "12.35", 12.52 gives "12.5" and 12 gives "12".
    // The point stops the removal of zeros, so 100 stays "100".
    std::string s = fundal::formatC("%.2f", std::floor(20 * v + 0.5) / 20);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

// Writes a text at the middle of the current segment, along it when it fits and across it
// otherwise. Both vertices must be set, which execute_motif checks before calling. The direction
// comes from A, sinA and cosA, so the walker must have oriented the line first.
void cartolgn::label_milieu(const char* texte, double h, double f, double inclinaison)
{
    const CPoint3d& a = *vertex->point();
    const CPoint3d& b = *vertex_suivant->point();
    CPoint3d m((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    // Estimated as characters times width factor times height: "12.34" at height 0.5 and factor
    // 0.8 takes 2.0.
    const double largeurTexte = static_cast<double>(std::strlen(texte)) * f * h;
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    const char* fonte = a_police ? police.c_str() : nullptr;
    // The test is strict, so a text exactly as long as the segment is turned. The length is
    // measured in plan, without z.
    if (d > largeurTexte) {
        // Raised half a text height to the left of the direction of travel.
        const cad::Point3 p{m.x - h / 2 * sinA, m.y + h / 2 * cosA, m.z};
        rendu->texte(p, texte, fonte, nom2.c_str(), h, A, f, 1, 0, inclinaison);
    } else {
        // Turned a quarter turn, moved half a height along the segment and two heights to its left
        // to clear the line.
        const cad::Point3 p{m.x + h / 2 * cosA - 2 * h * sinA, m.y + h / 2 * sinA + 2 * h * cosA, m.z};
        rendu->texte(p, texte, fonte, nom2.c_str(), h, A + _100rd, f, 0, 0, inclinaison);
    }
}

// Runs the records from instruction on until an advance leaves reste above zero, then returns 1 so
// that the walker can draw that piece. At the end of the body it rewinds and returns 1 as well,
// with reste possibly still zero. With seul set it runs a single record, leaves instruction where
// it is for the caller to move, and returns 1 only for an advance that leaves something to walk.
int cartolgn::execute_motif(int seul)
{
    if (!ligne || !rendu) return 0;
    // Symbols use their own layer and linetype; those of the body are put back on the way out.
    rendu->courant.calque = calques[SYMBOLES];
    rendu->courant.ltype = ltypes[SYMBOLES];
    const cad::Point3 ici = hote(P);
    rendu->ajoute_point(0, &ici);
    int resultat = 0;
    for (;;) {
        const int code = lit16(ligne, instruction), taille = lit16(ligne, instruction + 2);
        // The size is also checked against the end of the zone, so that a record running past it
        // is not read.
        if (code < 0 || taille <= 0 || instruction + taille > ENTETE + ZONE_MAX) {
            instruction = ENTETE;
            // A body with records starts again from zero, dropping any negative remainder. An
            // empty body gets a piece of 4, without which the walker would have nothing to walk.
            if (lit16(ligne, ENTETE) >= 0) reste = 0;
            else if (reste == 0) reste = 4.0;
            resultat = seul ? 0 : 1;
            break;
        }
        const int o = instruction;
        bool positif = false;
        const double s = echelles[S], l = echelles[L], t = echelles[T], v = echelles[V];
        switch (code) {
        case 0:
        case 1:
        case 20:
        case 21: {
            // Odd codes put the pen down, even codes lift it.
            plume = code % 2;
            double d = litReel(ligne, o + 4);
            // A value too small to advance by is replaced: 0 becomes 4 and -0.05 becomes -4. The
            // scale applies afterwards, so 0 with l at 0.5 advances 2.
            if (d > -0.1 && d < 0.1) d = d + 0.000001 > 0 ? 4 : d + 0.000001 < 0 ? -4 : 0;
            // The general factor stands in only when the line has no positive length scale of its
            // own.
            if (l > 0) d *= l;
            else if (parametres && parametres->facteur != 0) d *= parametres->facteur;
            // A negative advance leaves a debt that later ones must pay off: -4 followed by 10
            // hands 6 to the walker. While reste is below zero, the stroke and circle records draw
            // nothing.
            reste += d;
            if (reste > 0) {
                const cad::Point3 p = hote(P);
                // Lifts the pen back to P, so that the piece to come doesn't start from the last
                // stroke of a symbol.
                rendu->ajoute_point(0, &p);
                positif = true;
            }
            break;
        }
        case 2:
        case 3:
        case 22:
        case 23:
            if (!(traits & 6) && reste >= 0) {
                const CPoint3d r = point_relatif();
                // Strokes are relative to P, which they don't move; the walk goes on from the same
                // place after a symbol.
                const cad::Point3 p{P.x + r.x, P.y + r.y, P.z + r.z};
                rendu->ajoute_point(code % 2, &p);
            }
            break;
        case 4:
            if (!(traits & 6) && reste >= 0) rendu->cercle(nullptr, litReel(ligne, o + 4) * s / 2);
            break;
        case 6:
        case 13: {
            if (!vertex || !vertex_suivant) break;
            const double d = segment.len();
            // A zero scale would divide by zero, and a segment shorter than a hundredth of the
            // scale gets no label.
            if (s == 0 || d / s < 0.01) break;
            const double h = litReel(ligne, o + 4) * s;
            if (code == 6) {
                double f = litReel(ligne, o + 12);
                // A width factor of zero in the record means 0.8.
                if (f == 0) f = 0.8;
                label_milieu(fundal::formatC("%.2f", d).c_str(), h, f, -litReel(ligne, o + 20) * kGr);
            } else {
                const double ep = vertex->epaisseur();
                if (ep == 0) break;
                // The label gives the segment length minus the thickness of its vertex, times 100:
                // 12.05 against 12.00 reads 5.0000. A vertex without thickness gets none.
                const double val = (d - ep) * 100;
                const std::string texte = fundal::formatC("%.4f", val);
                if (std::fabs(val) > 2) {
                    // Differences beyond 2 either way are written in colour 1. The former colour
                    // is put back so that the rest of the line keeps it.
                    const int avant = rendu->couleur();
                    rendu->set_couleur(1, 'C');
                    label_milieu(texte.c_str(), h, 0.8, 0);
                    rendu->set_couleur(avant, 'C');
                } else {
                    label_milieu(texte.c_str(), h, 0.8, 0);
                }
            }
            break;
        }
        case 7: {
            // A height of zero counts as no height and is not written.
            if (P.z == 0) break;
            const double h = litReel(ligne, o + 4) * s;
            double f = litReel(ligne, o + 12);
            if (f == 0) f = 0.8;
            const std::string texte = fundal::formatC("%.2f", P.z);
            const cad::Point3 p{P.x + h / 2 * cosA - h / 3 * sinA, P.y + h / 2 * sinA + h / 3 * cosA, P.z};
            rendu->texte(p, texte.c_str(), a_police ? police.c_str() : nullptr, nom2.c_str(), h, A, f, 0, 0,
                         -litReel(ligne, o + 20) * kGr);
            break;
        }
        case 8: {
            // The counter starts at cote[1] only when no labels were active. When the body repeats
            // and meets this record again, the spacing already counted is kept.
            const bool nouveau = cote[0] == 0;
            cote[0] = litReel(ligne, o + 4) * t;
            cote[1] = l * litReel(ligne, o + 12);
            cote[2] = l * litReel(ligne, o + 20);
            if (nouveau) compte_cote = cote[1];
            // The height fills in for a missing text or one beginning with '@'; a plain text from
            // record 11 stays. The reference height is preferred to that of P unless it is zero.
            if (texte_cote.empty() || texte_cote[0] == '@')
                texte_cote = hauteurCourte(hauteur_ref != 0 ? hauteur_ref : P.z);
            break;
        }
        case 9:
            valeur9 = litReel(ligne, o + 4);
            break;
        case 10:
            valeur10[0] = litReel(ligne, o + 4) * l;
            valeur10[1] = litReel(ligne, o + 12) * l;
            break;
        case 11:
            texte_cote = texteRecord(ligne, o + 4, o + taille);
            if (texte_cote.size() > 199) texte_cote.resize(199);
            break;
        case 12: {
            // The name has a fixed field of 20 bytes, and the five reals follow it.
            const std::string nom = texteRecord(ligne, o + 4, o + 24);
            const double d1 = litReel(ligne, o + 24), d2 = litReel(ligne, o + 32), r = litReel(ligne, o + 40),
                         k = litReel(ligne, o + 48), ky = litReel(ligne, o + 56);
            CPoint3d p = P;
            // The first distance goes along the line with the length scale, the second across it
            // with the width scale. A negative width scale, as draw_segment sets, puts a positive
            // second distance on the right.
            if (d1 != 0) {
                p.x += d1 * l * cosA;
                p.y += d1 * l * sinA;
            }
            if (d2 != 0) {
                p.x -= d2 * t * sinA;
                p.y += d2 * t * cosA;
            }
            // Without a factor of its own, y takes the x scale: k = 2 with l = 0.5 gives 1 in both
            // directions.
            const double sx = k * l, sy = ky != 0 ? ky * t : k * l;
            rendu->symbole(nom.c_str(), hote(p), A + r * kGr, sx, sy, sx);
            break;
        }
        case 101: {
            const int c = lit16(ligne, o + 4);
            // Zero or less leaves the current colour as it is.
            if (c > 0) rendu->set_couleur(c, 'C');
            // W and H are kept unscaled, because draw_segment multiplies them again each time the
            // width or thickness changes along a segment.
            W = litReel(ligne, o + 6);
            H = litReel(ligne, o + 14);
            rendu->largeur(W * s);
            rendu->hauteur(H * v);
            break;
        }
        case 102:
        case 103: {
            const std::string n1 = texteRecord(ligne, o + 4, o + taille);
            // The second name starts just after the NUL of the first. When that lies past the
            // record there is no second name.
            const int o2 = o + 4 + static_cast<int>(n1.size()) + 1;
            const std::string n2 = o2 < o + taille ? texteRecord(ligne, o2, o + taille) : std::string();
            cad::ObjectId* ids = code == 102 ? calques : ltypes;
            auto cherche = [&](const std::string& nom) {
                cad::ObjectId id;
                if (code == 102) tbl_layer_id(nom.c_str(), &id, 1, base);
                else tbl_ltype_id(nom.c_str(), &id, 1, base);
                return id;
            };
            const cad::ObjectId id1 = cherche(n1);
            // The first name serves the whole range; a second one of at least two characters then
            // replaces it from SYMBOLES on. The order matters, as the second loop overwrites part
            // of the first.
            for (int k = CORPS; k <= PARALLELES; ++k) ids[k] = id1;
            if (n2.size() >= 2) {
                const cad::ObjectId id2 = cherche(n2);
                for (int k = SYMBOLES; k <= PARALLELES; ++k) ids[k] = id2;
                if (code == 102) ids[CONTOUR] = cad::ObjectId();
            }
            break;
        }
        case 104: {
            const int m = ligne[o + 4], n = ligne[o + 5];
            // A mode outside 1 to 9 keeps the present one, while the options are replaced by the
            // low four bits: 18 gives 2.
            if (m >= 1 && m <= 9) rendu->mode_rendu = m;
            rendu->options = static_cast<std::uint8_t>(n % 16);
            break;
        }
        case 105: {
            const std::string n1 = texteRecord(ligne, o + 4, o + taille);
            const int o2 = o + 4 + static_cast<int>(n1.size()) + 1;
            const std::string n2 = o2 < o + taille ? texteRecord(ligne, o2, o + taille) : std::string();
            // An empty first name turns the font off, and labels then pass a null font. The second
            // name is replaced only by one of at least two characters.
            police = n1.substr(0, 32);
            a_police = !police.empty();
            if (n2.size() >= 2) nom2 = n2.substr(0, 32);
            break;
        }
        default:
            break;
        }
        if (seul) {
            resultat = positif ? 1 : 0;
            break;
        }
        // Moved on before control is handed back, so the next call resumes at the record after
        // this advance.
        instruction += taille;
        if (positif) {
            resultat = 1;
            break;
        }
    }
    // Layers or linetypes changed by records 102 and 103 during this run reach the body here.
    rendu->courant.calque = calques[CORPS];
    rendu->courant.ltype = ltypes[CORPS];
    return resultat;
}

// Walks the current segment by consuming reste, the length left in the present piece, and calls
// execute_motif for the next piece when it runs out. What remains of reste and instruction at the
// end carries over, so the pattern continues across vertices. The two variations give the width
// and thickness at both ends; a null one leaves that scale alone.
int cartolgn::draw_segment(cartolgn_variation* largeur, cartolgn_variation* epaisseur)
{
    try {
        avance_motif();
        const double lambda = segment.len();
        double aMarcher = lambda;
        // A very short segment is drawn as one stroke without using up the pattern. It also keeps
        // a length near zero out of the divisions below.
        if (lambda <= _ecpt) {
            const cad::Point3 a = hote(segment.m_Pt1), b = hote(segment.m_Pt2);
            rendu->ajoute_point(0, &a);
            rendu->ajoute_point(1, &b);
            return 1;
        }
        oriente(segment.m_GisDebut);
        double z1 = segment.m_Pt1.z, z2 = segment.m_Pt2.z;
        // A variation counts as varying when it has an offset factor or unequal ends. Otherwise
        // its scale is set once here and not recomputed at each piece.
        const bool avecE = epaisseur && !(epaisseur->facteur == 0 && epaisseur->debut == epaisseur->fin);
        const bool avecL = largeur && !(largeur->facteur == 0 && largeur->debut == largeur->fin);
        if (epaisseur && !avecE) {
            echelles[V] = epaisseur->debut;
            rendu->hauteur(H * echelles[V]);
        }
        if (largeur && !avecL) {
            // The width scale is stored as a negative number throughout this walk; the expressions
            // below rely on that sign.
            echelles[T] = -largeur->debut;
            rendu->largeur(W * echelles[T]);
        }
        double penteV = 0, penteA = 0;
        const double f = avecL ? largeur->facteur : 0;
        const double a1 = avecL ? largeur->debut : 0, a2 = avecL ? largeur->fin : 0;
        const double e = avecL ? largeur->correction : 0;
        const double h1 = avecE ? epaisseur->debut : 0, h2 = avecE ? epaisseur->fin : 0;
        if (avecE) {
            // Shifts the line in height by a share of the thickness at each end: z 100, thickness
            // 2 and factor 1 start it at 102.
            z1 += epaisseur->facteur * h1;
            z2 += epaisseur->facteur * h2;
            penteV = (h2 - h1) / lambda;
            echelles[V] = h1;
            rendu->hauteur(H * echelles[V]);
        }
        const double penteZ = (z2 - z1) / lambda;
        P = segment.m_Pt1;
        P.z = z1;
        if (avecL) {
            // Moves the start to the right of the direction of travel: factor 0.5 and width 4 give
            // 2.
            P = CPoint3d(P.x + f * a1 * sinA, P.y - f * a1 * cosA, z1);
            penteA = (a2 - a1) / lambda;
            // The correction changes the length to walk but not the slopes, which stay tied to the
            // segment length.
            aMarcher += e;
            echelles[T] = -a1;
            rendu->largeur(W * echelles[T]);
        }
        {
            const cad::Point3 p = hote(P);
            rendu->ajoute_point(0, &p);
        }
        const bool arc = segment.m_Bulge != 0;
        const double alpha = arc ? segment.acentre() : 0;
        const double rayon = segment.m_Rayon;
        const double sens = segment.m_Bulge > 0 ? 1 : -1;
        if (arc && lambda > 15000) aMarcher = 10000;
        const double total = aMarcher;
        const double tau = parametres ? parametres->tolerance : 0.02;
        // The chord whose height above it is about the tolerance: radius 100 and tolerance 0.02
        // give 4. Longer pieces are split where arcs can't be used.
        const double corde = arc ? rayon * std::sqrt(8 * std::fabs(tau / rayon)) : 0;
        const double zFin = z2;
        // The point of the arc at walked length w, offset across by the
        // width value there.
        auto pointArc = [&](double w, CPoint3d& q, double& beta, double& tLoc, double& vLoc) {
            // The direction turns evenly with the length, so halfway along the arc it has turned
            // by half the centre angle.
            beta = segment.m_GisDebut + alpha * w / lambda;
            tLoc = avecL ? -(a1 + penteA * w) : echelles[T];
            vLoc = avecE ? h1 + penteV * w : echelles[V];
            // The shift to the right points away from the centre on a positive bulge and towards
            // it on a negative one, hence the sign.
            const double decal = avecL ? -tLoc * f * sens : 0;
            const double dir = beta - sens * _100rd;
            q = CPoint3d(segment.m_Centre.x + (rayon + decal) * std::cos(dir),
                         segment.m_Centre.y + (rayon + decal) * std::sin(dir), zFin - (total - w) * penteZ);
        };
        int passes = 0;
        // An exact comparison is enough, because the branches that reach the end assign zero
        // rather than subtract down to it.
        while (aMarcher != 0) {
            ++passes;
            if (reste <= 0) {
                int pv0 = 0;
                // A height label that is due goes before the next piece. If it leaves a length in
                // reste, the pass starts over with that.
                if (cote[0] != 0 && compte_cote <= 0) {
                    place_cote(pv0);
                    if (reste > 0) continue;
                }
                // Symbols are drawn at the general scale while the line has its own width, so the
                // width is switched around the call and then put back.
                const bool differe = echelles[S] != echelles[T];
                if (differe) rendu->largeur(echelles[S] * W);
                execute_motif(0);
                if (differe) rendu->largeur(echelles[T] * W);
                const cad::Point3 p = hote(P);
                // Symbols may have left the path elsewhere; a pen-up point brings it back to P.
                rendu->ajoute_point(0, &p);
            }
            int pv = etat_plume(largeur && largeur->facteur != 0 ? 1 : 0);
            // Labels are also tried while the pen is down. A result of 1 starts the pass again,
            // since reste may have changed.
            if (cote[0] != 0 && (pv != 0 || compte_cote <= 0))
                if (place_cote(pv) == 1) continue;
            // After too many passes the remainder of the segment becomes one piece, which ends the
            // loop.
            if (passes > kPassesMax) reste = aMarcher;
            // Nothing to walk with this pen (a part ended): no empty piece.
            if (reste <= 0) continue;
            double angleArc = 0;
            if (!arc) {
                // The piece ends inside the segment: move P, then clear reste so the next pass
                // fetches a new piece.
                if (reste < aMarcher) {
                    aMarcher -= reste;
                    P.z = z2 - aMarcher * penteZ;
                    if (avecE) {
                        echelles[V] = h2 - aMarcher * penteV;
                        rendu->hauteur(H * echelles[V]);
                    }
                    if (!avecL) {
                        P.x += reste * cosA;
                        P.y += reste * sinA;
                    } else {
                        // The length still to go before the end point, without the correction.
                        // Position and width are worked out back from that end, so errors don't
                        // add up from piece to piece.
                        const double t = aMarcher - e;
                        // Minus the width at this point: widths 2 and 4 over a length of 10, with
                        // 5 to go, give -3.
                        echelles[T] = t * penteA - a2;
                        const double d = -echelles[T] * f;
                        P.x = segment.m_Pt2.x - t * cosA + d * sinA;
                        P.y = segment.m_Pt2.y - t * sinA - d * cosA;
                        rendu->largeur(std::fabs(W * echelles[T]));
                    }
                    reste = 0;
                } else {
                    // The segment ends first, and what is left of the piece continues on the next
                    // one.
                    reste -= aMarcher;
                    aMarcher = 0;
                    // With the pen up P may stay behind, as the next walk sets it from its own
                    // start.
                    if (pv != 0) {
                        if (avecE) {
                            echelles[V] = h2;
                            rendu->hauteur(H * echelles[V]);
                        }
                        P = segment.m_Pt2;
                        P.z = z2;
                        if (avecL) {
                            P.x += f * a2 * sinA;
                            P.y -= f * a2 * cosA;
                            echelles[T] = -a2;
                            rendu->largeur(W * echelles[T]);
                        }
                    }
                }
            } else {
                const double fait = total - aMarcher;
                const bool auBout = reste >= aMarcher;
                const double course = auBout ? aMarcher : reste;
                CPoint3d fin;
                double beta = segment.m_GisFin, tFin = echelles[T], vFin = echelles[V];
                if (auBout) {
                    // Taken from the segment itself rather than computed along the arc, so that
                    // consecutive segments meet exactly.
                    fin = segment.m_Pt2;
                    fin.z = z2;
                    if (avecL) {
                        fin.x += f * a2 * std::sin(segment.m_GisFin);
                        fin.y -= f * a2 * std::cos(segment.m_GisFin);
                        tFin = -a2;
                    }
                    if (avecE) vFin = h2;
                } else {
                    pointArc(fait + course, fin, beta, tFin, vFin);
                }
                const bool varie = avecL && f != 0 && a1 != a2;
                // Cut into chords only with the pen down, when the piece is longer than one chord
                // and either the mode is below 4 or the offset varies, since the path is then no
                // longer a circular arc.
                if (pv != 0 && course > corde && corde > 0 && (rendu->mode_rendu < 4 || varie)) {
                    const double q = course / corde;
                    // A piece of 10 with chords of 4 gives n = 3, so two points are added here and
                    // the end point comes from the common call below.
                    const int n = (auBout ? static_cast<int>(std::min(std::trunc(q), 1000.0))
                                          : static_cast<int>(std::min(std::trunc(q), 1e6))) +
                                  1;
                    for (int k = 1; k < n; ++k) {
                        CPoint3d pk;
                        double bk, tk, vk;
                        pointArc(fait + course * k / n, pk, bk, tk, vk);
                        if (avecL) {
                            echelles[T] = tk;
                            rendu->largeur(W * tk);
                        }
                        if (avecE) {
                            echelles[V] = vk;
                            rendu->hauteur(H * vk);
                        }
                        const cad::Point3 p = hote(pk);
                        rendu->ajoute_point(pv, &p, 0);
                    }
                } else {
                    // Left whole, the piece is added as one arc, with its share of the centre
                    // angle.
                    angleArc = alpha * course / lambda;
                }
                P = fin;
                if (avecL) {
                    echelles[T] = tFin;
                    rendu->largeur(W * tFin);
                }
                if (avecE) {
                    echelles[V] = vFin;
                    rendu->hauteur(H * vFin);
                }
                if (auBout) {
                    // Turns the line to the tangent reached, so that symbols and labels of the
                    // next piece follow the curve.
                    oriente(segment.m_GisFin);
                    reste -= aMarcher;
                    aMarcher = 0;
                } else {
                    oriente(beta);
                    aMarcher -= course;
                    reste = 0;
                }
            }
            const cad::Point3 p = hote(P);
            // Shared by straight pieces, arcs and the last chord; angleArc stays zero unless the
            // piece is a true arc.
            rendu->ajoute_point(pv, &p, angleArc);
        }
        return 1;
    } catch (...) {
        // Names the line at fault, then passes the exception on to the caller.
        dpri("\nprobleme draw_segment Tligne=%s", nom_ligne.c_str());
        throw;
    }
}

// Draws each parallel named by a 300 record as a line of its own along the whole polyline, and
// runs the other records one at a time as settings. On an open polyline it then runs the sections
// for the two ends. The width and thickness scales are put back to their entry values on both the
// normal and the exception path.
void cartolgn::draw_ligne_parallele(const CPolyArc3D* poly)
{
    if (!ligne || !rendu || !poly) return;
    const double T0 = echelles[T], V0 = echelles[V];
    try {
        const double divL = litReel(ligne, DIVISEUR_LARGEUR), divE = litReel(ligne, DIVISEUR_EPAISSEUR);
        cartolgn_variation largeur, epaisseur;
        largeur.diviseur = divL;
        epaisseur.diviseur = divE;
        const unsigned char* bloc = ligne;
        instruction = ENTETE;
        for (;;) {
            const int code = lit16(bloc, instruction), taille = lit16(bloc, instruction + 2);
            if (code < 0 || taille <= 0 || instruction + taille > ENTETE + ZONE_MAX) break;
            const int o = instruction;
            if (code == 300) {
                // The line name and options are changed on a copy, so the next parallel starts
                // again from the settings of this object.
                cartolgn sous(*this);
                rendu->courant.calque = calques[CORPS];
                sous.set_ligne(texteRecord(bloc, o + 4, o + 24).c_str());
                rendu->set_couleur(lit16(bloc, o + 24), 'C');
                largeur.facteur = litReel(bloc, o + 26);
                epaisseur.facteur = litReel(bloc, o + 34);
                // A parallel shifted sideways or in height uses the PARALLELES layer and linetype;
                // an unshifted one keeps those of the body.
                if (largeur.facteur != 0 || epaisseur.facteur != 0) {
                    sous.calques[CORPS] = calques[PARALLELES];
                    sous.ltypes[CORPS] = ltypes[PARALLELES];
                }
                // 'X' turns the option on and 'Y' turns it off; with neither, the parallel takes
                // it from this object. 'X' wins if both are present.
                const std::string opt = texteRecord(bloc, o + 42, o + 46);
                if (opt.find('X') != std::string::npos) sous.options |= OPT_LT_LONG;
                else if (opt.find('Y') != std::string::npos) sous.options &= ~OPT_LT_LONG;
                // A name that isn't found skips this parallel and the others are still drawn. The
                // thickness variation is passed only when the block has a divisor for it.
                if (sous.trouve_tligne(nullptr, sous.users.c_str()))
                    sous.draw_ligne_simple(poly, 1, &largeur, divE != 0 ? &epaisseur : nullptr);
            } else {
                execute_motif(1);
            }
            // Moved here because execute_motif leaves instruction in place when it runs a single
            // record.
            instruction = o + taille;
        }
        const CPolyArc3D* p = poly;
        const bool ferme = p->isClosed();
        // Offsets of the start and end sections, counted from the end of the header; zero means
        // the line has none.
        const int o240 = lit32(bloc, SECTIONS), o241 = lit32(bloc, SECTIONS + 4);
        auto bout = [&](const CPolyVertex* v, const CPolyVertex* autre, bool debut, int off) {
            // Sets the segment in its drawing direction in both cases, so the symbol at the tail
            // is oriented like the line arriving there.
            if (debut) segment.set(v, *autre->point());
            else segment.set(autre, *v->point());
            P = debut ? segment.m_Pt1 : segment.m_Pt2;
            oriente(debut ? segment.m_GisDebut : segment.m_GisFin);
            const cad::Point3 q = hote(P);
            rendu->ajoute_point(0, &q);
            instruction = ENTETE + off;
            // Back to the entry scales first, so that an end without a width or thickness doesn't
            // take the value of the other end.
            echelles[T] = T0;
            echelles[V] = V0;
            double w = v->largeur();
            if (w == 0) w = poly->largeurDefaut();
            // Negative, as in draw_segment: a width of 6 with divisor 3 gives -2. The default
            // width of the polyline serves when the vertex has none.
            if (divL != 0 && w != 0) echelles[T] = -w / divL;
            if (divE != 0 && v->epaisseur() != 0) echelles[V] = v->epaisseur() / divE;
            // Stops at the first advance that leaves a length to walk, so the symbols of a section
            // must come before it.
            execute_motif(0);
        };
        // A closed polyline has no ends to decorate.
        if (!ferme) {
            const CPolyVertex* tete = poly->head();
            const CPolyVertex* queue = poly->tail();
            if (o240 && tete && tete->next()) bout(tete, tete->next(), true, o240);
            if (o241 && queue && queue->back()) bout(queue, queue->back(), false, o241);
        }
    } catch (...) {
        dpri("\nprobleme Dessin Ligne paralleles 'cartolgn::draw_ligne_parallele' Tligne=%s", nom_ligne.c_str());
        echelles[T] = T0;
        echelles[V] = V0;
        throw;
    }
    echelles[T] = T0;
    echelles[V] = V0;
    rendu->trace_chemin();
}
