// What the polyline answers to the drawing editor: LIST, extents, object
// snaps at a segment, grips and stretch points, transformations,
// intersections, sub-entities and the shapes of old files.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/keystate.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/tavik_poly.h"

// Overwritten by each getOsnapPointsAt call that finds a segment, before the mode is looked at. It
// holds the pick in the polyline's frame, the view, the marker and the segment's two vertices, so
// it describes the last segment tried, even one that gave no point.
PolySnapContexte poly_snap_contexte;
// Optional listener, null until someone sets it. It receives each snap point with the mode's
// number, and intersection points with 20, as they stand before pt_hote.
void (*poly_snap_rapport)(const CPolyArc3D* poly, const CPoint3d& point, int mode) = nullptr;

// Only compared by address in subOpen, not followed. Resetting it to null lets the same polyline
// be announced again later.
const void* poly_identifiee = nullptr;
int poly_identifications = 0;

namespace {

constexpr double kMou = -1e9;  // grip of a soft vertex: far from everything

CPoint3d monde(const CPolyArc3D* p, const CPolyVertex* v) { return p->vertexSpatial(v); }

// A world point in the polyline's frame.
CPoint3d versRepere(const CPolyArc3D* p, const cad::Point3& w)
{
    // Inverse of ptSpatial for a polyline with a frame; without one, world and vertex coordinates
    // are the same and the point passes through.
    CPoint3d q(w.x, w.y, w.z);
    if (p->repere()) {
        CPoint3d r;
        p->repere()->ApplyToPt(r, &q);
        return r;
    }
    return q;
}

// Radians, counterclockwise from the x axis, between -π and π; z plays no part.
double gisement(const CPoint3d& a, const CPoint3d& b) { return std::atan2(b.y - a.y, b.x - a.x); }

void rapporte(const CPolyArc3D* p, const CPoint3d& point, int mode)
{
    if (poly_snap_rapport) poly_snap_rapport(p, point, mode);
}

// The segments of a polyline as arcs in a working frame (null: world).
void segments(const CPolyArc3D* p, Mat3D* plan, long marqueur, bool extremes, std::vector<CArc3d>& out)
{
    const int n = p->nbVertex();
    for (int i = 0; i < n; ++i) {
        // Markers count from 1, so marker 3 keeps only i = 2. Zero, negative values and values
        // above 999999 take every segment.
        if (marqueur > 0 && marqueur <= 999999 && i != marqueur - 1) continue;
        const CPolyVertex* v = p->GetIndex(i);
        const CPolyVertex* s = v ? p->suivant(v) : nullptr;
        // The tail of an open polyline has no following vertex, hence no segment; in a closed one
        // its follower is the head.
        if (!s) continue;
        // Extension asked: the first, the last and the closing segment only.
        if (extremes && i != 0 && i != n - 2 && s != p->head()) continue;
        CArc3d a;
        const CPoint3d w1 = monde(p, v), w2 = monde(p, s);
        // When the working frame is the polyline's own, the stored coordinates are used as they
        // are, with no trip through the world and back. The test compares addresses, so an equal
        // matrix held elsewhere takes the next branch.
        if (plan == p->repere() && plan) {
            a.set(v->m_Pt, s->m_Pt, v->m_Bulge);
            a.m_pMat = plan;
        } else if (plan) {
            a.set(plan, w1, w2, v->m_Bulge);
        } else {
            a.set(w1, w2, v->m_Bulge);
        }
        out.push_back(a);
    }
}

}  // namespace

// --- Identification and erasure ----------------------------------------------

cad::ErrorStatus tavik_poly::subOpen(cad::OpenMode mode)
{
    const cad::ErrorStatus es = CPolyArc3D::subOpen(mode);
    if (mode != cad::OpenMode::Read) return es;
    // Outside a selection the memory of the last polyline is dropped, so the next selection
    // announces it afresh.
    if (!(SelectAcAdInputEnCours & 3)) {
        poly_identifiee = nullptr;
        return es;
    }
    // The high bit of the key state means Control is held down. Either that or bit 8 of the
    // selection state is needed for the announcement.
    if (!(sys::getKeyState(sys::VK_CONTROL) & 0x8000) && !(SelectAcAdInputEnCours & 8)) {
        poly_identifiee = nullptr;
        return es;
    }
    // The editor can open the same polyline for reading many times in a row; it is printed only on
    // the first of these.
    if (poly_identifiee == this) return es;
    ++poly_identifications;
    poly_identifiee = this;
    _print("\n %s ", poly_classe_courante == 2 ? "QUORZPOLY" : "TAVIKPOLY");
    if (_wprint) {
        _wprint(u"%s ", linetype().c_str());
        _wprint(u"plan %s ", layer().c_str());
    }
    _print("de %d Sommets ", nbVertex());
    return es;
}

cad::ErrorStatus tavik_poly::subErase(bool erasing)
{
    // A throw while preparing the change is reported, and the erasure still goes on to the base
    // class, whose status is the answer.
    try {
        avantModif();
        disableUndoRecording(false);
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::subErase()");
    }
    return CPolyArc3D::subErase(erasing);
}

// --- LIST ---------------------------------------------------------------------

void tavik_poly::list() const
{
    try {
        cad::Entity::list();
        const char* nom = poly_classe_courante == 2 ? "QUORZPOLY" : "TAVIKPOLY";
        _print("%s", (flags() & 1) ? "Close " : "Ouverte ");
        // The two low bits of the mode choose one of four texts, while bit 8 chooses separately
        // between 2D and 3D distances.
        static const char* const kSortie[] = {"", "(>Decompos) ", "(>2D) ", "(>3D) "};
        _print("%s%s", kSortie[mode() & 3], (mode() & 8) ? "(Dist2D) " : "(Dist3D) ");
        _print("%s %d Sommets H=%10.4f A.Lissage=%.4f ", nom, nbVertex(), epaisseur(), angleLissage());
        if (largeurDefaut() != 0) _print("larg.def=%.4f ", largeurDefaut());
        if (repere()) {
            CPoint3d n;
            normale(n);
            _print("\nVecteur Normal: %.7f,%.7f,%.7f", n.x, n.y, n.z);
        }
        double plan = 0;
        // One call gives both figures: the area is returned and the flat length is written into
        // plan, which is printed as the 2D total.
        const double aire = getArea(&plan);
        const double l3d = const_cast<tavik_poly*>(this)->getLen(1, 0, 0);
        _print("\nCumul dist 2d =%10.4f  Cumul dist 3d =%10.4f Surface =%.2f \n", plan, l3d, aire);
        int lignes = 0, numero = 0;
        for (const CPolyVertex* v = head(); v; v = v->next()) {
            ++numero;
            // Each vertex counts for two lines, or three when the polyline has a frame. The pause
            // therefore comes before the 26th vertex without a frame (25 x 2 = 50) and before the
            // 18th with one (17 x 3 = 51). Cancelling ends the list.
            if (lignes >= 50) {
                lignes = 0;
                int r = 0;
                if (cad::getInt(u"\nPress ENTER pour suite ", r) == cad::RTCAN) break;
            }
            const CPoint3d w = monde(this, v);
            cad::Point3 u;
            // From world (0) to the user's coordinate system (1), as a point and not a
            // displacement.
            cad::trans({w.x, w.y, w.z}, 0, 1, false, u);
            _print("\nNo %d UCS XYZ=%11.4f,%11.4f,Z=%9.4f ", numero, u.x, u.y, u.z);
            ++lignes;
            if (repere()) {
                _print("\n BRUT (%11.4f,%11.4f,Z=%9.4f)", v->m_Pt.x, v->m_Pt.y, v->m_Pt.z);
                ++lignes;
            }
            const CPolyVertex* s = suivant(v);
            // Stays 0 at the tail of an open polyline, which keeps the bearing and distance below
            // from being printed for a segment that does not exist.
            const double corde = s ? std::hypot(s->m_Pt.x - v->m_Pt.x, s->m_Pt.y - v->m_Pt.y) : 0;
            if (v->m_Bulge == 0) {
                _print("    ------        ------    ");
            } else {
                // The bulge is the tangent of a quarter of the arc's angle. A bulge of 1 gives a =
                // π, printed as 200 grades, and sin(a / 2) = 1, so the radius is half the chord.
                // The sign of a shows the direction, while the radius is printed without sign.
                const double a = 4 * std::atan(v->m_Bulge);
                _print("A.C=%9.4f R=%9.4f", a * radian_en_grade, std::fabs(corde / 2 / std::sin(a / 2)));
            }
            _print("\n       Tefs=%d,%d >>%s Ep=%8.4f H=%8.4f 70=%x", v->forme, v->qualif, forme_nom(v->forme16()),
                   v->largeur(), v->epaisseur(), v->flags);
            ++lignes;
            if (s && corde != 0) {
                // The counterclockwise angle from x is turned into a clockwise bearing from y, in
                // grades: a segment due east has ccw = 0 and gives 100, one due south has ccw =
                // -100 and gives 200.
                const double ccw = gisement(v->m_Pt, s->m_Pt) * 200 / M_PI;
                // On an arc the distance printed is the length along the curve, not the chord.
                const double longueur = v->m_Bulge == 0 ? corde : CArc3d(v, s->m_Pt).len();
                _print(" G=%9.4f Dist=%9.4f", intervalle_400(100 - ccw), longueur);
            }
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::list()");
    }
}

cad::ErrorStatus tavik_poly::getGeomExtents(cad::Extents3d& ext) const
{
    for (const CPolyVertex* v = head(); v; v = v->next()) ext.add(pt_hote(monde(this, v)));
    return cad::eOk;
}

// --- Object snaps -------------------------------------------------------------

cad::ErrorStatus tavik_poly::getOsnapPoints(cad::OsnapMode mode, const cad::Point3& pick, const cad::Point3& last,
                                            std::vector<cad::Point3>& points) const
{
    // Without a picked segment: every segment, seen from above.
    for (int m = 1; m <= nbVertex(); ++m) getOsnapPointsAt(mode, m, pick, last, cad::Matrix3d(), points);
    return cad::eOk;
}

// Candidates computed in the polyline's frame go into r, those computed straight in the world into
// rMonde; the two loops at the end bring them together and hand them out. A marker out of range,
// or one with no following vertex, gives eOk and no point.
cad::ErrorStatus tavik_poly::getOsnapPointsAt(cad::OsnapMode mode, long marqueur, const cad::Point3& pick,
                                              const cad::Point3& last, const cad::Matrix3d& vue,
                                              std::vector<cad::Point3>& points) const
{
    try {
        if (marqueur < 1 || marqueur > nbVertex()) return cad::eOk;
        const CPolyVertex* v = GetIndex(static_cast<int>(marqueur - 1));
        const CPolyVertex* n = v ? suivant(v) : nullptr;
        if (!n) return cad::eOk;
        const int code = static_cast<int>(mode);
        poly_snap_contexte = {versRepere(this, pick), vue, marqueur, v, n};
        // Without a frame, one end at height 0 is enough to put the whole answer at 0: between
        // heights 0 and 12 the middle is computed at 6 but delivered at 0.
        const bool zNul = !repere() && (v->m_Pt.z == 0 || n->m_Pt.z == 0);
        // The third row of the view matrix serves as the viewing direction. A null row is replaced
        // by straight down the z axis, so the projections below have a unit vector to work with.
        cad::Vector3 dir(vue.m[2][0], vue.m[2][1], vue.m[2][2]);
        if (dir.length() > 0) dir = dir.normal();
        else dir = {0, 0, 1};
        // The sign of z is not tested, so a view from below counts as a plan view too. For a
        // polyline with a frame, looking along its normal also counts, but there the sense must
        // agree.
        bool enPlan = std::fabs(dir.x) < 1e-5 && std::fabs(dir.y) < 1e-5;
        if (!enPlan && repere()) {
            CPoint3d nr;
            normale(nr);
            enPlan = std::fabs(nr.x - dir.x) < 1e-5 && std::fabs(nr.y - dir.y) < 1e-5 && std::fabs(nr.z - dir.z) < 1e-5;
        }
        const CPoint3d P = versRepere(this, pick), L = versRepere(this, last);
        const CPoint3d& A = v->m_Pt;
        const CPoint3d& B = n->m_Pt;
        const double zMoy = (A.z + B.z) / 2;
        // Built for straight segments as well, but read only where estArc holds.
        CArc3d arc(v, B);
        const bool estArc = v->m_Bulge != 0;
        std::vector<CPoint3d> r;  // in the frame
        std::vector<CPoint3d> rMonde;
        switch (mode) {
        case cad::OsnapMode::End: {
            // Soft vertices offer no end point: the search goes back from the start and forward
            // from the end to the nearest hard vertices, which may lie outside the picked segment.
            // Reaching the end of an open polyline on one side gives no point for that side.
            const CPolyVertex* a = v;
            while (a && a->mou()) a = precedent(a);
            const CPolyVertex* b = n;
            while (b && b->mou()) b = suivant(b);
            if (a) r.push_back(a->m_Pt);
            if (b) r.push_back(b->m_Pt);
            break;
        }
        case cad::OsnapMode::Mid:
            if (estArc) r.push_back({arc.ptmilieu().x, arc.ptmilieu().y, zMoy});
            else r.push_back({(A.x + B.x) / 2, (A.y + B.y) / 2, zMoy});
            break;
        case cad::OsnapMode::Center:
            if (estArc) r.push_back({arc.m_Centre.x, arc.m_Centre.y, zMoy});
            break;
        case cad::OsnapMode::Perpendicular: {
            // A last point at x = 0 and y = 0 is taken as no point to draw the perpendicular from.
            if (last.x == 0 && last.y == 0) break;
            if (estArc) {
                const double d = std::hypot(L.x - arc.m_Centre.x, L.y - arc.m_Centre.y);
                // The foot lies on the full circle, towards the last point, and is not limited to
                // the arc. With the centre at 0,0, radius 5 and last point 6,8, d = 10 and the
                // foot is 3,4. From the centre itself there is no direction, so no answer.
                if (d > 0)
                    r.push_back({arc.m_Centre.x + arc.m_Rayon * (L.x - arc.m_Centre.x) / d,
                                 arc.m_Centre.y + arc.m_Rayon * (L.y - arc.m_Centre.y) / d, zMoy});
                break;
            }
            if (enPlan) {
                const double dx = B.x - A.x, dy = B.y - A.y, l = std::hypot(dx, dy);
                if (l >= 1e-4) {
                    // A last point on either end, or more than 10000 from the start, gives no
                    // foot.
                    if (std::hypot(L.x - A.x, L.y - A.y) < 1e-4 || std::hypot(L.x - B.x, L.y - B.y) < 1e-4 ||
                        std::hypot(L.x - A.x, L.y - A.y) > 10000)
                        break;
                    // The share of the segment at which the foot falls, not clamped, so the foot
                    // may be on its extension. From 0,0 to 10,0 with the last point at 4,3, t = 40
                    // / 100 = 0.4, the foot is 4,0 and its height is 40% of the way up.
                    const double t = ((L.x - A.x) * dx + (L.y - A.y) * dy) / (l * l);
                    r.push_back({A.x + t * dx, A.y + t * dy, A.z + t * (B.z - A.z)});
                } else if (A.dist3dTo(B) >= 1e-4) {
                    // The segment is vertical: seen from above it is a point, so the foot is taken
                    // on it at the last point's height.
                    r.push_back({A.x, A.y, L.z});
                }
                break;
            }
            // Out of plan view: the closest point of the 3D line.
            const CPoint3d wa = monde(this, v), wb = monde(this, n);
            const cad::Vector3 d(wb.x - wa.x, wb.y - wa.y, wb.z - wa.z);
            const double dd = d.dot(d);
            // Both ends coincide, and the division below would be by zero.
            if (dd == 0) break;
            const double t = cad::Vector3(last.x - wa.x, last.y - wa.y, last.z - wa.z).dot(d) / dd;
            rMonde.push_back({wa.x + t * d.x, wa.y + t * d.y, wa.z + t * d.z});
            break;
        }
        case cad::OsnapMode::Tangent: {
            if (!estArc || !enPlan) break;
            const double d = std::hypot(L.x - arc.m_Centre.x, L.y - arc.m_Centre.y);
            // No tangent can be drawn from inside the circle, and acos needs a ratio of at most 1.
            if (d <= arc.m_Rayon) break;
            // The radius to a tangent point is perpendicular to the tangent, so the cosine of its
            // angle from the line to the last point is radius over distance. With radius 5 and
            // distance 10, the two points lie 60 degrees either side of that line.
            const double g = gisement(arc.m_Centre, L), da = std::acos(arc.m_Rayon / d);
            for (const double a : {g - da, g + da}) {
                const CPoint3d q(arc.m_Centre.x + arc.m_Rayon * std::cos(a), arc.m_Centre.y + arc.m_Rayon * std::sin(a),
                                 zMoy);
                CPoint3d pied;
                // Starts at 1 so that a tangent point is kept only if ptprox itself reports a
                // distance under 0.001; this drops points of the circle that are not on the arc.
                double decalage = 1;
                if (arc.ptprox(q, pied, nullptr, &decalage) != 0 && std::fabs(decalage) < 0.001) r.push_back(q);
            }
            break;
        }
        case cad::OsnapMode::Near: {
            constexpr double tol = 0.0005;
            CPoint3d q;
            const CPoint3d wa = monde(this, v), wb = monde(this, n);
            if (!estArc) {
                // Along the view direction onto the world segment.
                const cad::Vector3 d(wb.x - wa.x, wb.y - wa.y, wb.z - wa.z);
                const cad::Vector3 w(pick.x - wa.x, pick.y - wa.y, pick.z - wa.z);
                // Removing the part along the viewing direction leaves what is seen on screen, so
                // t marks where the segment appears closest to the pick, whatever its depth. A
                // segment seen end on has dp = 0 and answers its start.
                const cad::Vector3 dp = d - dir * d.dot(dir), wp = w - dir * w.dot(dir);
                const double t = dp.dot(dp) > 0 ? std::clamp(wp.dot(dp) / dp.dot(dp), 0.0, 1.0) : 0;
                q = versRepere(this, {wa.x + t * d.x, wa.y + t * d.y, wa.z + t * d.z});
            } else if (enPlan) {
                const double sweep = 4 * std::atan(v->m_Bulge);
                const double a0 = gisement(arc.m_Centre, A);
                double rel = gisement(arc.m_Centre, P) - a0;
                // The angle from the start in the arc's direction, in [0, 2π).
                rel = sweep > 0 ? std::fmod(std::fmod(rel, 2 * M_PI) + 2 * M_PI, 2 * M_PI)
                                : std::fmod(std::fmod(-rel, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
                // Up to s the pick faces the arc, and the height follows the share of the angle
                // covered. Beyond it the nearer end wins: with a sweep of π/2 and rel = π, the
                // pick is π/2 past the end and π before the start, so B is taken.
                const double s = std::fabs(sweep);
                if (rel <= s) {
                    const double a = a0 + (sweep > 0 ? rel : -rel);
                    q = {arc.m_Centre.x + arc.m_Rayon * std::cos(a), arc.m_Centre.y + arc.m_Rayon * std::sin(a),
                         A.z + (B.z - A.z) * rel / s};
                } else {
                    // Past the end or before the start: the nearer end.
                    q = (rel - s < 2 * M_PI - rel) ? B : A;
                }
            } else {
                // Refined chords, each seen along the view direction.
                const double sweep = 4 * std::atan(v->m_Bulge);
                const double a0 = gisement(arc.m_Centre, A);
                // Point of the arc at the share f of its sweep, from A at 0 to B at 1, with the
                // height varying evenly.
                auto point = [&](double f) {
                    const double a = a0 + sweep * f;
                    const CPoint3d l(arc.m_Centre.x + arc.m_Rayon * std::cos(a),
                                     arc.m_Centre.y + arc.m_Rayon * std::sin(a), A.z + (B.z - A.z) * f);
                    return l;
                };
                // Distance on screen between that point and the pick: the world gap with its part
                // along the viewing direction removed.
                auto ecart = [&](const CPoint3d& l) {
                    const CPoint3d w = ptSpatial(l);
                    const cad::Vector3 e(w.x - pick.x, w.y - pick.y, w.z - pick.z);
                    return (e - dir * e.dot(dir)).length();
                };
                double lo = 0, hi = 1, best = 0;
                // Nine samples per round; the next round searches one step either side of the best
                // one. If the first round finds 0.5 with a step of 0.125, the second covers 0.375
                // to 0.625. The search stops once a step along the arc is within tol, or after 20
                // rounds.
                for (int k = 0; k < 20; ++k) {
                    const double pas = (hi - lo) / 8;
                    double e = 1e300;
                    for (int j = 0; j <= 8; ++j) {
                        const double f = lo + pas * j;
                        const double x = ecart(point(f));
                        if (x < e) e = x, best = f;
                    }
                    if (std::fabs(sweep) * pas * arc.m_Rayon <= tol) break;
                    lo = std::max(0.0, best - pas);
                    hi = std::min(1.0, best + pas);
                }
                q = point(best);
            }
            // A pick already on the segment within tol is returned unchanged, so that rounding
            // does not shift it.
            if (std::fabs(q.x - P.x) < tol && std::fabs(q.y - P.y) < tol && std::fabs(q.z - P.z) < tol) q = P;
            r.push_back(q);
            break;
        }
        default: break;
        }
        // The height is cleared before the change to world coordinates.
        for (CPoint3d q : r) {
            if (zNul) q.z = 0;
            rMonde.push_back(ptSpatial(q));
        }
        // The listener gets the world point, the caller the same point through pt_hote.
        for (CPoint3d q : rMonde) {
            if (zNul && !repere()) q.z = 0;
            points.push_back(pt_hote(q));
            rapporte(this, q, code);
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getOsnapPoints()");
    }
    return cad::eOk;
}

// --- Grips and stretch --------------------------------------------------------

cad::ErrorStatus tavik_poly::getGripPoints(std::vector<cad::Point3>& points) const
{
    try {
        // One grip per vertex, in order, because moveGripPointsAt takes a grip's index as a vertex
        // index. A soft vertex therefore gets a distant grip instead of being left out, which
        // would shift all those after it.
        for (const CPolyVertex* v = head(); v; v = v->next())
            points.push_back(v->mou() ? cad::Point3(kMou, kMou, kMou) : pt_hote(monde(this, v)));
        // Form marks: two strokes across the middle of each formed segment.
        const double pixel = taille_pixel();
        for (const CPolyVertex* v = head(); v; v = v->next()) {
            const CPolyVertex* s = suivant(v);
            if (!v->forme || !s) continue;
            // Middle of the chord, for arcs as well.
            const CPoint3d m((v->m_Pt.x + s->m_Pt.x) / 2, (v->m_Pt.y + s->m_Pt.y) / 2, (v->m_Pt.z + s->m_Pt.z) / 2);
            const double g = gisement(v->m_Pt, s->m_Pt);
            // The strokes cross at 45 degrees to the segment, 7 pixels each way from the middle,
            // so the mark keeps its size on screen at any zoom.
            for (const double a : {g + M_PI / 4, g - M_PI / 4}) {
                const double l = 7 * pixel;
                const CPoint3d p1 = ptSpatial({m.x - l * std::cos(a), m.y - l * std::sin(a), m.z});
                const CPoint3d p2 = ptSpatial({m.x + l * std::cos(a), m.y + l * std::sin(a), m.z});
                cad::Point3 u1, u2;
                cad::trans(pt_hote(p1), 0, 1, false, u1);
                cad::trans(pt_hote(p2), 0, 1, false, u2);
                // The form's number doubles as the colour of the stroke.
                cad::grDraw(u1, u2, v->forme, false);
            }
        }
        const_cast<tavik_poly*>(this)->marqueExtremites(0, 1);
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getGripsPoints()");
    }
    return cad::eOk;
}

cad::ErrorStatus tavik_poly::moveGripPointsAt(const std::vector<int>& indices, const cad::Vector3& offset)
{
    try {
        avantModif();
        CPoint3d d(offset.x, offset.y, offset.z);
        // The offset is a direction, so only the frame's rotation applies to it; its origin would
        // add a false shift.
        if (repere()) {
            CPoint3d r;
            repere()->ApplyRot(r, &d);
            d = r;
        }
        for (const int i : indices) {
            CPolyVertex* v = GetIndex(i);
            // An index with no vertex is passed over and the others still move.
            if (!v) continue;
            v->m_Pt.x += d.x;
            v->m_Pt.y += d.y;
            v->m_Pt.z = arrondi(v->m_Pt.z + d.z, 5);
            // Clears bit 2 of the moved vertex's flags before lisse works on it.
            v->flags &= static_cast<uint16_t>(~2);
            lisse(v, nullptr, -1000.0, -1000.0);
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::moveGripsPointsAt()");
    }
    return cad::eOk;
}

cad::ErrorStatus tavik_poly::getStretchPoints(std::vector<cad::Point3>& points) const
{
    try {
        // Soft vertices give their real position here, unlike the grips, but the order is the
        // same, so moveStretchPointsAt can hand its indices straight to moveGripPointsAt.
        for (const CPolyVertex* v = head(); v; v = v->next()) points.push_back(pt_hote(monde(this, v)));
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::GetStrechPoints()");
    }
    return cad::eOk;
}

cad::ErrorStatus tavik_poly::moveStretchPointsAt(const std::vector<int>& indices, const cad::Vector3& offset)
{
    return moveGripPointsAt(indices, offset);
}

// --- Transformations ----------------------------------------------------------

cad::ErrorStatus tavik_poly::transformBy(const cad::Matrix3d& m)
{
    avantModif();
    // The order matters: the normal is read and transformed while the frame still exists, then the
    // vertices go to the world, are transformed there, and are finally set in a frame built on the
    // new normal.
    const bool avaitRepere = repere() != nullptr;
    cad::Vector3 nouvelle;
    if (avaitRepere) {
        CPoint3d n;
        normale(n);
        nouvelle = m.applyVector({n.x, n.y, n.z});
        setMatrice(nullptr, 1);  // the vertices carried into the world
    }
    // A negative determinant of the x,y part means a mirror: scaling x by -1 gives 1 x -1 - 0 =
    // -1. Arcs then turn the other way, so each bulge changes sign.
    const bool miroir = m.m[1][1] * m.m[0][0] - m.m[0][1] * m.m[1][0] < 0;
    for (CPolyVertex* v = head(); v; v = v->next()) {
        // An x equal to _RVIDE marks a vertex without a position, and transforming it would
        // destroy the mark.
        if (v->m_Pt.x != _RVIDE) v->m_Pt = pt_base(m.apply(pt_hote(v->m_Pt)));
        if (miroir) v->m_Bulge = -v->m_Bulge;
    }
    // If the matrix flattens the normal to nothing, there is no frame to rebuild and the vertices
    // stay in world coordinates.
    if (avaitRepere && nouvelle.length() > 0) {
        const cad::Vector3 u = nouvelle.normal();
        const double n[3] = {u.x, u.y, u.z};
        setNormale(n, 1);
    }
    return cad::eOk;
}

cad::ErrorStatus tavik_poly::getTransformedCopy(const cad::Matrix3d& m, cad::Entity*& copie) const
{
    try {
        return cad::Entity::getTransformedCopy(m, copie);
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::subGetTransformedCopy()");
    }
    return cad::eOk;
}

// --- Intersections ------------------------------------------------------------

cad::ErrorStatus tavik_poly::intersectWith(const cad::Entity* autre, cad::Intersect type,
                                           std::vector<cad::Point3>& points) const
{
    // Markers of 0 mean all the segments of both entities.
    return intersectWithMarkers(autre, type, points, 0, 0);
}

cad::ErrorStatus tavik_poly::intersectWithMarkers(const cad::Entity* autre, cad::Intersect type,
                                                  std::vector<cad::Point3>& points, long m1, long m2) const
{
    return intersection(autre, static_cast<int>(type), repere(), points, m1, m2);
}

cad::ErrorStatus tavik_poly::intersectWithProjected(const cad::Entity* autre, cad::Intersect type,
                                                    const cad::Point3&, const cad::Vector3& normale,
                                                    std::vector<cad::Point3>& points, long m1, long m2) const
{
    // A projection along z, within 1e-4, works in the world. Any other direction gets a frame
    // built on its unit vector, which lives only for this call; the arcs that point to it do not
    // outlive intersection.
    if (std::fabs(normale.x) > 1e-4 || std::fabs(normale.y) > 1e-4) {
        Mat3D plan;
        const cad::Vector3 u = normale.normal();
        const double n[3] = {u.x, u.y, u.z};
        plan.SetFromNormVector(n);
        return intersection(autre, static_cast<int>(type), &plan, points, m1, m2);
    }
    return intersection(autre, static_cast<int>(type), nullptr, points, m1, m2);
}

// Both entities are reduced to arcs in the same working frame, then every arc of one is crossed
// with every arc of the other. Markers limit which segments take part.
cad::ErrorStatus tavik_poly::intersection(const cad::Entity* autre, int type, const Mat3D* planConst,
                                          std::vector<cad::Point3>& points, long m1, long m2) const
{
    try {
        if (!autre) return cad::eInvalidInput;
        Mat3D* plan = const_cast<Mat3D*>(planConst);
        const CPolyArc3D* autrePoly = poly_type(autre) ? static_cast<const CPolyArc3D*>(autre) : nullptr;
        std::vector<CArc3d> siens;
        if (autrePoly) {
            segments(autrePoly, plan, m2, false, siens);
        } else {
            CArc3d a;
            Mat3D copie;
            // The conversion works on a copy, so the caller's frame is left untouched.
            if (plan) copie = *plan;
            if (arc3d_depuis_entite(a, plan ? &copie : nullptr, autre) < 0) {
                // Not a line or an arc: the host meets a lightweight copy.
                std::unique_ptr<cad::LwPolyline> lw(const_cast<tavik_poly*>(this)->versPolyline(0));
                if (!lw) return cad::eInvalidInput;
                // Only the two low bits, which say who may be extended, are meant for the host. On
                // this path the markers and the snap listener are not used.
                return lw->intersectWith(autre, static_cast<cad::Intersect>(type & 3), points);
            }
            // The arc is kept in siens beyond the life of copie, so its frame must be the
            // caller's.
            if (plan) a.m_pMat = plan;
            siens.push_back(a);
        }
        std::vector<CArc3d> miens;
        // Under mode_extend only this polyline is reduced to its end segments; the other one keeps
        // all of its own.
        segments(this, plan, m1, mode_extend & 3, miens);
        char demande[2];
        // One entry for each operand: 1 asks that the point lie on it, 0 lets it be extended. Type
        // 0 gives 1,1; type 1 gives 0,1, so this polyline may be extended but not the other
        // entity. Bits 16 and 32 of the type add 2 to the matching entry.
        demande[0] = static_cast<char>(((type & 1) ? 0 : 1) | ((type & 16) ? 2 : 0));
        demande[1] = static_cast<char>(((type & 2) ? 0 : 1) | ((type & 32) ? 2 : 0));
        for (CArc3d& a : miens)
            for (CArc3d& b : siens) {
                // Copied afresh for each pair because intersectWith writes its answer over the
                // request.
                char f[2] = {demande[0], demande[1]};
                CPoint3d* pts = nullptr;
                CPoint3d tampon[2];
                pts = tampon;
                const int n = a.intersectWith(&b, pts, f);
                for (int k = 0; k < n; ++k) {
                    CPoint3d q = pts[k];
                    // Takes the height from the nearest point of the other entity, unless that
                    // height is 0.
                    if (mode_extend & 1) {
                        CPoint3d pied;
                        if (b.ptprox(q, pied) == 1 && pied.z != 0) q.z = pied.z;
                    }
                    points.push_back(pt_hote(q));
                    // Bit k of the answer concerns point k: with two points and f[0] = 2, only the
                    // second is reported for this polyline.
                    if (f[0] & (1 << k)) rapporte(this, q, 20);
                    if (autrePoly && (f[1] & (1 << k))) rapporte(autrePoly, q, 20);
                }
            }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::intersectWith()");
    }
    return cad::eOk;
}

// --- Sub-entities -------------------------------------------------------------

cad::ErrorStatus tavik_poly::getSubentPathsAtGsMarker(cad::SubentType type, long marqueur, const cad::Point3& pick,
                                                      const cad::Matrix3d& vue,
                                                      std::vector<cad::FullSubentPath>& chemins) const
{
    // Zero is refused, while a negative marker is accepted and simply gives no path.
    if (marqueur == 0) return cad::eInvalidInput;
    if (marqueur < 0) return cad::eOk;
    auto chemin = [&](cad::SubentType t, long i) {
        cad::FullSubentPath c;
        c.objectIds.push_back(objectId());
        c.subent = {t, i};
        chemins.push_back(c);
    };
    if (type == cad::SubentType::Edge) {
        chemin(type, marqueur - 1);
        return cad::eOk;
    }
    // A segment carries its two ends: marker 3 gives vertices 2 and 3, counted from 0.
    if (type == cad::SubentType::Vertex) {
        chemin(type, marqueur - 1);
        chemin(type, marqueur);
        return cad::eOk;
    }
    return cad::Entity::getSubentPathsAtGsMarker(type, marqueur, pick, vue, chemins);
}

cad::ErrorStatus tavik_poly::getGsMarkersAtSubentPath(const cad::FullSubentPath& chemin,
                                                      std::vector<long>& marqueurs) const
{
    try {
        const long i = chemin.subent.index;
        if (chemin.subent.type == cad::SubentType::Edge && i >= 0 && i < nbVertex()) marqueurs.push_back(i + 1);
        // A vertex is on the segments it starts and ends.
        if (chemin.subent.type == cad::SubentType::Vertex && i >= 0 && i < nbVertex()) {
            const CPolyVertex* v = GetIndex(static_cast<int>(i));
            // The segment arriving at the vertex carries the marker of the vertex before it. At
            // the head of a closed polyline that is the closing segment, which index arithmetic
            // alone would miss.
            if (v && precedent(v)) marqueurs.push_back(indexVertex(precedent(v)) + 1);
            if (v && suivant(v)) marqueurs.push_back(i + 1);
        }
    } catch (...) {
        dpri("\nProbleme avec CPolyArc3D::getGsMarkersAtSubentPath()");
    }
    return cad::eOk;
}

// Builds a new entity with this polyline's properties for the caller, or answers null when the
// index names nothing.
cad::Entity* tavik_poly::subentPtr(const cad::FullSubentPath& chemin) const
{
    const long i = chemin.subent.index;
    if (chemin.subent.type == cad::SubentType::Vertex) {
        if (i < 0 || i >= nbVertex()) return nullptr;
        auto* p = new cad::PointEntity(pt_hote(monde(this, GetIndex(static_cast<int>(i)))));
        p->setPropertiesFrom(this);
        return p;
    }
    if (chemin.subent.type != cad::SubentType::Edge) return cad::Entity::subentPtr(chemin);
    if (i < 0 || i > nbVertex() || nbVertex() < 2) return nullptr;
    // An index equal to the number of vertices is accepted and read as the last one.
    const CPolyVertex* v = GetIndex(static_cast<int>(i == nbVertex() ? i - 1 : i));
    const CPolyVertex* n = v ? suivant(v) : nullptr;
    // Two cases fall back on the segment before: the tail of an open polyline, and a segment of no
    // length, from which no useful line could be made.
    if (!n) {
        // The tail of an open polyline: its segment is the one before.
        n = v;
        v = precedent(v);
    } else if (v->m_Pt.dist3dTo(n->m_Pt) == 0 && precedent(v)) {
        n = v;
        v = precedent(v);
    }
    if (!v || !n) return nullptr;
    cad::Entity* e = nullptr;
    if (v->m_Bulge == 0) {
        e = new cad::Line(pt_hote(monde(this, v)), pt_hote(monde(this, n)));
    } else {
        CArc3d a(v, n->m_Pt);
        CPoint3d nr;
        normale(nr);
        // Turning by a quarter changes the directions of travel at the ends into angles seen from
        // the centre. The host's arcs run counterclockwise, so a negative bulge also swaps start
        // and end.
        const double debut = a.m_Bulge > 0 ? a.m_GisDebut - M_PI / 2 : a.m_GisFin + M_PI / 2;
        const double fin = a.m_Bulge > 0 ? a.m_GisFin - M_PI / 2 : a.m_GisDebut + M_PI / 2;
        const CPoint3d c = ptSpatial({a.m_Centre.x, a.m_Centre.y, v->m_Pt.z});
        e = new cad::Arc(pt_hote(c), {nr.x, nr.y, nr.z}, a.m_Rayon, cad::normalizeAngle(debut),
                         cad::normalizeAngle(fin));
    }
    e->setPropertiesFrom(this);
    return e;
}

// --- Old files ----------------------------------------------------------------

cad::ErrorStatus tavik_poly::decomposeForSave(cad::DxfVersion version, cad::Entity*& remplacant, cad::ObjectId& id,
                                              bool& echange) const
{
    // Only R12 lies before the host's R14 format among the files written.
    if (version != cad::DxfVersion::R12) return cad::Entity::decomposeForSave(version, remplacant, id, echange);
    auto* moi = const_cast<tavik_poly*>(this);
    // One sign is enough for a 3D polyline: flag 8, mode 3, or a vertex more than 0.0001 above or
    // below the head. Heights of 10 and 10.00005 still give a 2D one.
    bool en3d = (flags() & 8) || (mode() & 3) == 3;
    for (const CPolyVertex* v = head(); v && !en3d; v = v->next())
        if (std::fabs(v->m_Pt.z - head()->m_Pt.z) > 0.0001) en3d = true;
    remplacant = en3d ? static_cast<cad::Entity*>(moi->versPolyline3d(0, 0.02))
                      : static_cast<cad::Entity*>(moi->versPolyline2d(0));
    return cad::eOk;
}
