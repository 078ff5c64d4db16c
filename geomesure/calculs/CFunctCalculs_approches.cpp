// Approximate coordinates of the unknown points and the least squares of
// one point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CFunctCalculs.h"
#include "geomesure/calculs/Progression.h"
#include "geomesure/calculs/IndexCarnet.h"
#include "geomesure/formats/TopoTrace.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

bool connu(double v) { return v != _RVIDE; }
// strchr also finds the closing zero of the string, so without the test on c an empty letter would
// belong to every list.
bool dans(const char* lettres, char c) { return c && std::strchr(lettres, c); }
// A sigma of 0.01 weighs 1, 0.005 weighs 4; a sigma of 0 takes 1 instead of dividing by zero.
double poids(double sigma) { return sigma == 0 ? 1.0 : 0.0001 / (sigma * sigma); }
bool planConnu(const CLinePoint* p) { return connu(p->m_Pt.x) && connu(p->m_Pt.y); }

}  // namespace

// Each turn orients the stations, counts the determinations, chooses the best point and computes
// it. The first steps are redone every time because a point just computed can orient more stations
// and so help the next one. Heights follow the same pattern once planimetry is done, and either
// phase stops as soon as an observation goes beyond tolerance.
int CFunctCalculs::C_CalculApproches(int mode, std::vector<CLinePoint*>* liste)
{
    if (!tables()) return 0;
    VAdudParams& prm = *pParams;
    // Both loops run only while this is 0, so a count left by an earlier run would stop them at
    // once.
    prm.m_NbHorsTolerance = 0;
    if (liste)
        TopoTrace("\nCalcul des coordonnées approchées des points selectionnés(%d)", mode);
    else
        TopoTrace("\nCalcul des coordonnées approchées des points inconnus(%d)", mode);
    pCarnet->InitLastCalcul(pPoints);
    const bool plan = !(prm.m_TypeCalcul & 1) && mode != 514;
    const bool alti = !(prm.m_TypeCalcul & 2) && mode != 515 && mode != 516;
    std::vector<CLinePoint*> copie;
    if (liste) {
        // C_FindBestPoint removes what it returns, so the loops consume this copy and leave the
        // caller's list whole.
        copie = *liste;
        for (CLinePoint* p : copie) {
            if (!p) continue;
            // A listed point that was already computed goes back to 'I', which takes it out of the
            // letters "FCA" and so out of the references until it is computed again.
            if (plan && !dans("NF", p->m_Type[0])) p->m_Type[0] = 'I';
            if (alti && !dans("NXF", p->m_Type[1])) p->m_Type[1] = 'I';
        }
    }
    C_G0(nullptr, 0);
    IndexCarnet index;
    // Clears m_pIndex on every way out, the returns of -1 included, because index is local to this
    // call. It is declared after index, so it is destroyed first and the member does not outlive
    // its target.
    struct Actif {
        IndexCarnet*& p;
        ~Actif() { p = nullptr; }
    } actif{m_pIndex};
    // When the index is refused or cannot be built, m_pIndex stays null and the loops below take
    // their full-pass branches.
    if (!m_SansIndex && index.construit(*this)) m_pIndex = &index;
    for (int i = 0; i < pPoints->GetSize(); ++i) point(i)->m_Marque = 0;
    std::vector<std::string> absents;
    auto metAbsent = [&](CLinePoint* p) {
        if (std::find(absents.begin(), absents.end(), p->m_Nom) == absents.end())
            absents.push_back(p->m_Nom);
        // The mark hides the point from C_FindBestPoint for the rest of the run: it is not cleared
        // between the phases, so a point set aside in planimetry is not tried in height.
        p->m_Marque = 1;
    };
    int traites = 0;
    // Each point is chosen at most once per phase: a bound on the loops.
    const int borne = pPoints->GetSize() + 1;
    // Puts the progress back to 0 on every return, early ones included.
    struct Remise {
        ~Remise() { progression::position(0); }
    } remise;
    if (plan) {
        int total = 0;
        if (liste) total = static_cast<int>(liste->size());
        else
            for (int i = 0; i < pPoints->GetSize(); ++i)
                if (point(i)->m_Type[0] == 'I' || point(i)->m_Type[1] == 'I') ++total;
        progression::plage(total);
        for (int tour = 0; tour < borne && prm.m_NbHorsTolerance == 0; ++tour) {
            if (m_pIndex) {
                m_pIndex->orientations(*this);
            } else {
                C_G0(nullptr, 0);
            }
            progression::avance();
            progression::pompe();
            if (m_pIndex) m_pIndex->comptage(*this);
            else C_UpdateComptage();
            CLinePoint* p = C_FindBestPoint(0, liste ? &copie : nullptr);
            if (!p) break;
            ++traites;
            // 5 is planimetry (1) plus "least squares only" (4): the present coordinates are then
            // the start, and no first position is sought.
            const int r = C_PointApproche(p, (mode == 513 || mode == 516) ? 5 : 1);
            // Told even after a failure, since C_PointApproche may have written a starting
            // position into the point before its least squares failed.
            if (m_pIndex) m_pIndex->change(p);
            if (r & 1) continue;
            // A point that the book names but that cannot be computed ends the run; one that it
            // does not name could never be computed, so it is only set aside for the question at
            // the end.
            if (carnetNomme(p->m_Nom)) {
                mMessageBox(0, "", "Arret des calculs\r\nImpossible de calculer le Point :'%s' en XY",
                            p->m_Nom);
                return -1;
            }
            metAbsent(p);
        }
    }
    if (alti) {
        if (liste && copie.empty()) copie = *liste;
        for (int tour = 0; tour < borne && prm.m_NbHorsTolerance == 0; ++tour) {
            if (m_pIndex) {
                m_pIndex->altitudesLibres(*this);
                m_pIndex->comptage(*this);
            } else {
                C_Z0(nullptr, 0);
                C_UpdateComptage();
            }
            CLinePoint* p = C_FindBestPoint(1, liste ? &copie : nullptr);
            if (!p) break;
            ++traites;
            const int r = C_PointApproche(p, 2);
            if (m_pIndex) m_pIndex->change(p);
            // Any non-zero result will do here: 2 is a height computed or fixed, 1 a point of
            // letter 'N' or 'X', which has no height to compute.
            if (r) continue;
            if (carnetNomme(p->m_Nom)) {
                mMessageBox(0, "Arret des calculs", "Impossible de calculer le Point :'%s' en Z",
                            p->m_Nom);
                return -1;
            }
            metAbsent(p);
        }
    }
    // traites counts the points tried, failures included. The residuals are redone with 'R' added
    // to the usual letters, so sights to radiated points get theirs too, and while m_pIndex is
    // still set, so that its cache serves.
    if (traites) {
        ++pPoints->m_Compteur;
        ++pCarnet->m_Compteur;
        C_UpdateEcarts("FCAR");
    }
    if (prm.m_NbHorsTolerance != 0)
        mMessageBox(0, "", "Calculs Interrompu à cause d'écart(s) trop Important(s)");
    if (!absents.empty()) {
        std::string texte = "Points absents du carnet :";
        for (const std::string& n : absents) texte += "\n" + n;
        texte += "\n\nDévalider ces points?";
        // 6 is the answer Yes. The points are looked up again by name because only names were
        // kept.
        if (mMessageBox(0, "?", "%s", texte.c_str()) == 6)
            for (const std::string& n : absents)
                if (CLinePoint* p = pPoints->Find(n.c_str())) p->SetValue(CODE("OK"), "0");
    }
    return traites;
}

namespace {

// What the field book offers for a first position of one point.
struct Recueil {
    // Horizontal distance of the shortest usable sight to the point, with the position it
    // radiates; 1e10 means none yet.
    double dhMin = 1e10;
    double xRay = _RVIDE, yRay = _RVIDE;
    // Two oriented stations that see the point, with their bearings to it, for an intersection.
    const CLinePoint* s1 = nullptr;
    const CLinePoint* s2 = nullptr;
    double th1 = 0, th2 = 0;
    // Two known targets seen from the point itself: readings to both and the distance to t1.
    const CLinePoint* t1 = nullptr;
    const CLinePoint* t2 = nullptr;
    double ah1 = 0, ah2 = 0, dh1 = 0;
    // The first three distinct known targets seen from the point, filled in order, so r[2] set
    // means that all three are.
    const CLinePoint* r[3] = {};
    double ahR[3] = {};
};

bool fixeOuCalcule(const CLinePoint* p) { return p->m_Type[0] == 'F' || p->m_Type[0] == 'C'; }

// One pass gathers what each method of C_PointApproche needs. Sights from oriented stations to the
// point feed the radiated position and the intersection; sights from a setup on the point feed t1,
// t2 and r, whose readings need no orientation.
void recueille(CLinesCarnet* carnet, const std::vector<int>* lignes, CLinesPoints* points,
               CLinePoint* p, Recueil& c, CacheLignes* cache)
{
    CDataStation st(points);
    st.SetCache(cache);
    bool blocLibre = false;
    double t = 0.01;
    bool avecStation = true;
    parcourtLignes(carnet, lignes, [&](int i) {
        CLineCarnet* l = carnet->At(static_cast<unsigned>(i));
        if (!CDataStation::Retenue(l, avecStation)) return;
        if (l->m_Type[0] == 'S') {
            if (st.ReadLine(l, 3, i) <= 0) return;
            blocLibre = false;
            // Readings of two setups do not share a zero, so a new setup on the point drops the
            // targets of the one before. Once a setup has given t2 it is kept, and later ones are
            // ignored.
            if (st.pPtSt == p && !c.t2) {
                blocLibre = true;
                c.t1 = c.t2 = nullptr;
                c.r[0] = c.r[1] = c.r[2] = nullptr;
                t = 0.01;
            }
            return;
        }
        if (l->m_Type[0] != 'V' || st.ReadLine(l, 3, i) <= 0) return;
        if (st.pPtVi == p && st.pPtSt && (st.Flags & 4)) {
            // The nearest station wins, whatever the order of the lines.
            if (connu(st.Dh) && st.Dh < c.dhMin && connu(st.XYZVi[0]) && connu(st.XYZVi[1])) {
                c.dhMin = st.Dh;
                c.xRay = st.XYZVi[0];
                c.yRay = st.XYZVi[1];
            }
            if (connu(st.GisMes)) {
                const double th = st.GisMes;
                const CLinePoint* s = st.pPtSt;
                if (!c.s1) {
                    c.s1 = s;
                    // The second bearing must come from another station and cross the first: a
                    // sine of 0.001 or less means nearly parallel lines, opposite directions
                    // included. Later sights only replace a station still of letter 'I' by one of
                    // letter 'F' or 'C', under the same crossing test against the other bearing.
                    c.th1 = th;
                } else if (std::strcmp(s->m_Nom, c.s1->m_Nom) != 0 &&
                           std::fabs(std::sin(th - c.th1)) > 0.001 &&
                           (!c.s2 || (c.s2->m_Type[0] == 'I' && fixeOuCalcule(s)))) {
                    c.s2 = s;
                    c.th2 = th;
                } else if (c.s2 && s != c.s2 && std::fabs(std::sin(th - c.th2)) > 0.001 &&
                           c.s1->m_Type[0] == 'I' && fixeOuCalcule(s)) {
                    c.s1 = s;
                    c.th1 = th;
                }
            }
        }
        if (!blocLibre || !st.pPtVi || st.pPtVi == p || !connu(st.AHr)) return;
        const CLinePoint* cible = st.pPtVi;
        if (!dans("FCA", cible->m_Type[0]) || !planConnu(cible)) return;
        // Spreads t1 and t2 as far apart as the sights allow; t is the widest spacing so far, and
        // t1 must have a distance. With distances to all: A becomes t1, then B at 50 m becomes t2
        // and t = 50. C, at 80 m from A and 40 m from B, replaces B because 80 > 50, and t = 80.
        const double d1 = c.t1 ? c.t1->m_Pt.dist2dTo(cible->m_Pt) : 0;
        const double d2 = c.t2 ? c.t2->m_Pt.dist2dTo(cible->m_Pt) : 0;
        if (!connu(st.Dh) || (c.t1 && (d2 <= t || d2 <= d1))) {
            if (!c.t2 || d1 > t) {
                c.t2 = cible;
                c.ah2 = st.AHr;
                if (d1 != 0) t = d1;
            }
        } else {
            c.t1 = cible;
            c.ah1 = st.AHr;
            c.dh1 = st.Dh;
            if (d2 != 0) t = d2;
        }
        for (int k = 0; k < 3; ++k) {
            if (c.r[k] == cible) break;
            if (!c.r[k]) {
                c.r[k] = cible;
                c.ahR[k] = st.AHr;
                break;
            }
        }
    });
}

}  // namespace

// Finds a first position, refines it by C_MCarreXYPoint, then computes the height. The result has
// bit 1 for planimetry and bit 2 for height; 0 is a failure or nothing to do.
int CFunctCalculs::C_PointApproche(CLinePoint* p, int options)
{
    if (!tables() || !p) return 0;
    TopoTrace("\nCalcul Approché du Point:%s opt=%d ", p->m_Nom, options);
    if (p->m_Type[0] == 'F' && p->m_Type[1] == 'F') return 0;
    VAdudParams& prm = *pParams;
    // m_TypeCalcul uses the same bits as options, 1 for planimetry and 2 for heights, so a set bit
    // switches that part off.
    options &= ~prm.m_TypeCalcul;
    if (p->m_Type[0] == 'F') {
        CPoint3d ref = p->m_Pt;
        p->GetVerifyPtFixe(ref);
        if (connu(ref.x) && connu(ref.y)) options &= ~1;
    }
    CDataStation st(pPoints);
    st.SetCache(IndexCarnet::cache(m_pIndex));
    int resultat = 0;
    if (options & 1) {
        double x = _RVIDE, y = _RVIDE, x2 = _RVIDE, y2 = _RVIDE;
        if (!(options & 4)) {
            Recueil c;
            recueille(pCarnet, IndexCarnet::de(m_pIndex, p), pPoints, p, c, IndexCarnet::cache(m_pIndex));
            // Methods go from the most direct to the least: radiated position, intersection of two
            // bearings, two targets with one distance, then three targets by angles alone. Each
            // later one runs only while x is unknown.
            if (c.dhMin < 100000) {
                x = c.xRay;
                y = c.yRay;
            } else if (c.s2 && std::fabs(std::sin(c.th1 - c.th2)) > 0.0009) {
                double d = 0;
                const double beta = c.s1->m_Pt.gisTo(c.s2->m_Pt, &d);
                // Sine rule in the triangle of both stations and the point. With s1 at (0, 0), s2
                // at (100, 0), th1 = pi/4 and th2 = 3pi/4: beta = 0, l = 70.71 and the point falls
                // at (50, 50). An l near 0 would put the point on s1 and is refused.
                const double l = std::sin(beta - c.th2) * d / std::sin(c.th1 - c.th2);
                if (std::fabs(l) > 0.0001) {
                    x = c.s1->m_Pt.x + l * std::cos(c.th1);
                    y = c.s1->m_Pt.y + l * std::sin(c.th1);
                }
            }
            if (!connu(x) && c.t1 && c.t2) {
                const double alpha = GisEcartRD(c.ah2 - c.ah1);
                double d = 0;
                const double beta = c.t1->m_Pt.gisTo(c.t2->m_Pt, &d);
                // The clamp keeps a distance slightly too long for the angle from giving a NaN.
                const double gamma = std::asin(std::clamp(std::sin(alpha) * c.dh1 / d, -1.0, 1.0));
                // The arc sine leaves two triangles, gamma and pi - gamma, hence two positions.
                // With t1 at (0, 0), t2 at (100, 0), alpha = -pi/2 and dh1 = 60, phi gives (36,
                // -48) and phi2 (36, 48). The second is kept in x2, y2 in case the first does not
                // fit.
                const double phi = beta + _200rd - gamma - alpha, phi2 = gamma + beta - alpha;
                x = c.t1->m_Pt.x + c.dh1 * std::cos(phi);
                y = c.t1->m_Pt.y + c.dh1 * std::sin(phi);
                x2 = c.t1->m_Pt.x + c.dh1 * std::cos(phi2);
                y2 = c.t1->m_Pt.y + c.dh1 * std::sin(phi2);
            }
            if (!connu(x) && c.r[2]) {
                const CPoint3d &p1 = c.r[0]->m_Pt, &p2 = c.r[1]->m_Pt, &p3 = c.r[2]->m_Pt;
                // k is dx/dy of the line from the first target to the point, m that of the second.
                // Targets (0, 100), (-100, 100) and (100, 100) read at pi/2, 3pi/4 and pi/4 give
                // t1 = -1, t2 = 1, k = 0, m = -1, hence the point (0, 0).
                const double t1 = std::tan(c.ahR[0] - c.ahR[1]), t2 = std::tan(c.ahR[0] - c.ahR[2]);
                const double k = ((p2.x - p1.x) / t1 - (p3.x - p1.x) / t2 + (p3.y - p2.y)) /
                                 ((p2.y - p1.y) / t1 - (p3.y - p1.y) / t2 - (p3.x - p2.x));
                const double m = (t1 + k) / (1 - t1 * k);
                y = ((p1.x - p2.x) - (p1.y - p2.y) * m) / (m - k) + p1.y;
                x = (y - p1.y) * k + p1.x;
            }
            if (!connu(x)) return 0;
        }
        // Degenerate geometry can give an infinite value or a NaN, which differs from _RVIDE and
        // passes the test above; it is dropped here and the point keeps its earlier coordinate.
        auto ecrit = [&](double vx, double vy) {
            if (connu(vx) && std::isfinite(vx)) p->m_Pt.x = vx;
            if (connu(vy) && std::isfinite(vy)) p->m_Pt.y = vy;
        };
        ecrit(x, y);
        // The second position is tried when the first fails or puts distances beyond tolerance.
        // The count is then put back, or the rejected try would stop the whole run.
        const int avant = prm.m_NbHorsTolerance;
        resultat = C_MCarreXYPoint(st, p);
        if (connu(x2) && (resultat != 1 || prm.m_NbHorsTolerance != avant)) {
            prm.m_NbHorsTolerance = avant;
            ecrit(x2, y2);
            resultat = C_MCarreXYPoint(st, p);
        }
    }
    if (options & 2) resultat |= C_MCarreZPoint(st, p);
    TopoTrace("\nFin Calcul Approché du Point:%s ", p->m_Nom);
    return resultat;
}

// Iterated least squares on the bearings and distances that link the point to known ones, sighted
// from either end. X and Y are corrected in locals, and the point itself is written only after
// convergence. 1 means success; 0 covers failure and a result with distances beyond tolerance,
// whose coordinates are stored all the same.
int CFunctCalculs::C_MCarreXYPoint(CDataStation& st, CLinePoint* p)
{
    VAdudParams& prm = *pParams;
    if (!tables() || !p || (prm.m_TypeCalcul & 1)) return 0;
    EmqXY = EmqX = EmqY = _RVIDE;
    if (p->m_Type[0] == 'F' && planConnu(p)) return 1;
    double X = p->m_Pt.x, Y = p->m_Pt.y;
    TopoTrace("\nCalcul XY Moindre carré du Point:%s Xapp=%.4f Yapp=%.4f", p->m_Nom, X, Y);
    if (!connu(X) || !connu(Y) || !std::isfinite(X) || !std::isfinite(Y)) return 0;
    // prec holds the last largest correction; starting at 1e10 makes the first pass run, and the
    // loop ends at 1 mm or less.
    double prec = 1e10, G = _RVIDE, vpv = 0, x1 = 0, x2 = 0;
    int nAng = 0, nDist = 0, nPropres = 0, nTol = 0, iter = 0;
    Matrice N(2, 2), b(2, 2), Q;
    const std::vector<int>* lignes = IndexCarnet::de(m_pIndex, p);
    while (prec > 0.001) {
        N.SetNul(2, 2);
        b.SetNul(2, 1);
        // Restarted at each pass, so nTol finally counts the distances as seen from the last
        // position, not from the rough first one.
        nAng = nDist = nPropres = nTol = 0;
        double sa = 0, sb = 0, sv = 0, sw = 0;
        vpv = 0;
        bool propre = false, utile = false, propreAngles = false, premierePropre = true;
        bool avecStation = true;
        parcourtLignes(pCarnet, lignes, [&](int i) {
            CLineCarnet* l = ligne(i);
            if (!CDataStation::Retenue(l, avecStation)) return;
            if (l->m_Type[0] == 'S') {
                propre = utile = false;
                if (st.ReadLine(l, 3, i) <= 0 || !st.pPtSt) return;
                propre = std::strcmp(st.pPtSt->m_Nom, p->m_Nom) == 0;
                if (propre) {
                    // Only one orientation unknown (G) is solved, so only the first setup on the
                    // point without an orientation RMS gives angles. Later ones still give
                    // distances, and setups with an RMS bring their own orientation.
                    propreAngles = premierePropre || connu(st.EmqG0);
                    if (!connu(st.EmqG0)) premierePropre = false;
                }
                utile = !propre && (st.Flags & 1) && dans(st.TypesXY.c_str(), st.pPtSt->m_Type[0]);
                return;
            }
            // The radiated coordinates are not needed.
            if (l->m_Type[0] != 'V' || !(propre || utile) || st.ReadLine(l, 11, i) <= 0 || !st.pPtVi)
                return;
            const CLinePoint* r;
            if (utile && st.pPtVi == p)
                r = st.pPtSt;
            else if (propre && st.pPtVi != p && dans(st.TypesXY.c_str(), st.pPtVi->m_Type[0]) &&
                     planConnu(st.pPtVi))
                r = st.pPtVi;
            else
                return;
            const int m = st.UpdateEmq(3);
            // An approximate other end weighs 25 times less, as if its sigma were five times
            // larger.
            const double reduit = r->m_Type[0] == 'A' ? 0.04 : 1.0;
            double d = 0;
            // beta runs from the known end to the point. A sight made from the point looks the
            // other way, which is why _200rd is added to its bearing below.
            const double beta = r->m_Pt.gisTo(CPoint3d(X, Y, 0), &d);
            // The derivatives divide by d, so a point lying on its reference is skipped.
            if (d < 1e-5) return;
            auto cumule = [&](double a, double c, double v, double w) {
                N[0][0] += w * a * a;
                N[0][1] += w * a * c;
                N[1][0] += w * a * c;
                N[1][1] += w * c * c;
                b[0][0] += w * a * v;
                b[1][0] += w * c * v;
                vpv += w * v * v;
            };
            if ((m & 1) && (propre || connu(st.GisMes))) {
                double obs = _RVIDE;
                const bool orientationLocale = propre && !connu(st.EmqG0);
                if (orientationLocale) {
                    if (propreAngles) {
                        // The first local sight sets G so that its own residual is 0; later passes
                        // keep the value corrected after the solve.
                        if (!connu(G)) G = beta - st.AHr - _200rd;
                        obs = G + st.AHr + _200rd;
                    }
                } else {
                    obs = propre ? (connu(st.GisMes) ? st.GisMes + _200rd : _RVIDE) : st.GisMes;
                }
                if (connu(obs)) {
                    st.SetFlagCalcul();
                    const double w = poids(st.SigAH) * reduit;
                    // Change of the bearing per metre of X and of Y. With r at (0, 0) and the
                    // point at (0, 100), a = -0.01 and c = 0: a move of 1 m along X turns the
                    // bearing by -0.01 rad.
                    const double a = -(Y - r->m_Pt.y) / (d * d), c = (X - r->m_Pt.x) / (d * d);
                    const double v = GisEcartRD(obs - beta);
                    cumule(a, c, v, w);
                    ++nAng;
                    if (orientationLocale) {
                        ++nPropres;
                        sa += a * w;
                        sb += c * w;
                        sv += v * w;
                        sw += w;
                    }
                }
            }
            if ((m & 2) && connu(st.Dh)) {
                st.SetFlagCalcul();
                const double w = poids(st.SigD) * reduit;
                const double v = st.Dh - d;
                cumule((X - r->m_Pt.x) / d, (Y - r->m_Pt.y) / d, v, w);
                ++nDist;
                if (std::fabs(v) > prm.m_FacteurArret * prm.m_EmqDi) ++nTol;
            }
        });
        // Two unknowns need two observations, and the first local angle is spent on G: two local
        // angles alone give 1 and stop here, three give 2.
        if (nDist - (nPropres > 0 ? 1 : 0) + nAng < 2) return 0;
        // Removes G from the normal equations, so the system stays 2 by 2 and only X and Y are
        // solved.
        if (sw > 0) {
            N[0][0] -= sa * sa / sw;
            N[0][1] -= sa * sb / sw;
            N[1][0] -= sa * sb / sw;
            N[1][1] -= sb * sb / sw;
            b[0][0] -= sa * sv / sw;
            b[1][0] -= sb * sv / sw;
            vpv -= sv * sv / sw;
        }
        Q = N;
        // Fails when the observations hold the point in one direction only.
        if (Q.Inverse() != 0) {
            TopoTrace("\nPoint:'%s' Inversion de Matrice Impossible", p->m_Nom);
            return 0;
        }
        x1 = Q[0][0] * b[0][0] + Q[0][1] * b[1][0];
        x2 = Q[1][0] * b[0][0] + Q[1][1] * b[1][0];
        const double maxi = std::max(std::fabs(x1), std::fabs(x2));
        X += x1;
        Y += x2;
        // Recovers the correction of G from the X and Y just solved; without it the next pass
        // would measure its residuals against a stale orientation.
        if (sw > 0) G -= (sv - sa * x1 - sb * x2) / sw;
        ++iter;
        TopoTrace("\nPoint:'%s' Itération No:%d Correction Maxi=%.4f", p->m_Nom, iter, maxi);
        // From the fourth iteration a correction may not exceed 1.5 times the one before: 0.35
        // after 0.20 gives up, since the limit is 0.30. The first three may grow freely.
        if (!((maxi <= 1.5 * prec || iter < 4) && iter < 201) || !std::isfinite(maxi)) {
            TopoTrace("\nPoint:'%s' Calcul moindres Carrés diverge (%d Iter)", p->m_Nom, iter);
            return 0;
        }
        prec = maxi;
    }
    const int r = nDist - (nPropres > 1 ? 1 : 0) - 2 + nAng;
    if (r < 0) {
        TopoTrace("\nPoint:'%s' Calcul Impossible,Pas assez de Données", p->m_Nom);
        return 0;
    }
    // Added only once converged. A count above 0 ends the loops of C_CalculApproches.
    prm.m_NbHorsTolerance += nTol;
    // An unknown point with a distance beyond tolerance stays 'I', so it does not become a
    // reference for others.
    if (!(p->m_Type[0] == 'I' && nTol > 0)) p->m_Type[0] = 'A';
    p->m_Pt.x = X;
    p->m_Pt.y = Y;
    p->m_Flags &= ~1u;
    p->SetModified(3);
    // Without redundancy there is nothing to estimate from, and the three RMS stay _RVIDE.
    if (r > 0) {
        EmqXY = std::sqrt(std::fabs(vpv - x1 * Q[0][0] - x2 * Q[1][1]) / r);
        EmqX = std::sqrt(Q[0][0]) * EmqXY;
        EmqY = std::sqrt(Q[1][1]) * EmqXY;
    }
    TopoTrace("\nFin Calcul XY Moindre carré du Point:%s Xapp=%.4f Yapp=%.4f", p->m_Nom, X, Y);
    return nTol == 0 ? 1 : 0;
}

// Weighted mean of the heights that the sights give the point from either end. 2 is a height
// computed or already fixed, 1 a point that takes none, 0 no usable sight or a result beyond
// tolerance, whose height is stored even so.
int CFunctCalculs::C_MCarreZPoint(CDataStation& st, CLinePoint* p)
{
    VAdudParams& prm = *pParams;
    if (!tables() || !p) return 0;
    EmqZ = _RVIDE;
    if (prm.m_TypeCalcul & 2) return 0;
    TopoTrace("\nCalcul Z Moindre carré du Point:%s Zapp=%.4f ", p->m_Nom, p->m_Pt.z);
    if (p->m_Type[1] == 'F') {
        CPoint3d ref = p->m_Pt;
        p->GetVerifyPtFixe(ref);
        if (connu(ref.z)) return 2;
    }
    if (p->m_Type[1] == 'N' || p->m_Type[1] == 'X') return 1;
    // The start value does not matter: heights 12.00 and 12.02 of equal weight move Z from 0 to
    // 12.01 in the first pass, and the second finds dz = 0 and stores it. The second pass is
    // needed for nTol too, since against 0 both would look out of tolerance.
    double Z = connu(p->m_Pt.z) ? p->m_Pt.z : 0.0;
    const std::vector<int>* lignes = IndexCarnet::de(m_pIndex, p);
    // The mean moves once; a few more passes are only rounding.
    for (int passe = 0; passe < 100; ++passe) {
        double sw = 0, swv = 0, swv2 = 0;
        int n = 0, nTol = 0;
        bool avecStation = true;
        parcourtLignes(pCarnet, lignes, [&](int i) {
            // Station lines go through ReadLine as well, before the test on 'V', because their
            // sights are reduced with the station it loads.
            CLineCarnet* l = ligne(i);
            // Only the radiated height is needed.
            if (!CDataStation::Retenue(l, avecStation) || st.ReadLine(l, 11, i) <= 0 || l->m_Type[0] != 'V' ||
                !connu(st.DZ) || !st.pPtSt || !st.pPtVi)
                return;
            double z = _RVIDE;
            const CLinePoint* autre = nullptr;
            if (st.pPtVi == p && connu(st.XYZVi[2])) {
                z = st.XYZVi[2];
                autre = st.pPtSt;
            } else if (st.pPtVi == p && (st.Flags & 8)) {
                z = st.Z0 + st.DZ;
                // A sight from the point to a known target is turned round: the target's height
                // less the difference.
                autre = st.pPtSt;
            } else if (st.pPtSt == p && st.pPtVi != p && connu(st.pPtVi->m_Pt.z) &&
                       dans(st.TypesZ.c_str(), st.pPtVi->m_Type[1])) {
                z = st.pPtVi->m_Pt.z - st.DZ;
                autre = st.pPtVi;
            }
            if (!connu(z)) return;
            const double v = z - Z;
            if (!(st.UpdateEmq(12) & 8)) return;
            st.SetFlagCalcul();
            double w = poids(st.SigDZ);
            // The same factor as 0.04 in planimetry, for an approximate other end.
            if (autre->m_Type[1] == 'A') w /= 25;
            sw += w;
            swv += w * v;
            swv2 += w * v * v;
            ++n;
            if (std::fabs(v) > prm.m_FacteurArret * prm.m_EmqDZ) ++nTol;
        });
        if (sw == 0) return 0;
        const double dz = swv / sw;
        Z += dz;
        // RMS of the mean, from the spread about it. For 12.00 and 12.02 of weight 1, swv2 ends at
        // 0.0002 and EmqZ = sqrt(0.0002 / 1 / 2) = 0.01. A single sight leaves _RVIDE.
        if (n > 1) EmqZ = std::sqrt(std::fabs((swv2 - swv * swv / sw) / (n - 1)) / sw);
        if (std::fabs(dz) < 0.0001) {
            p->m_Flags &= ~1u;
            p->m_Pt.z = Z;
            if (!(p->m_Type[1] == 'I' && nTol > 0)) p->m_Type[1] = 'A';
            p->SetModified(3);
            prm.m_NbHorsTolerance += nTol;
            TopoTrace("\nFin Calcul Z Moindre carré du Point:%s Z=%.4f ", p->m_Nom, Z);
            return nTol == 0 ? 2 : 0;
        }
    }
    return 0;
}
