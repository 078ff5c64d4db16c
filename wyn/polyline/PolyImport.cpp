// Curves of other classes imported into the plug-in's polyline: the host's
// lightweight, 2D and 3D polylines, lines, arcs, circles, splines, 3D
// faces, ellipses, hatch boundaries, the sibling polyline class and civil
// feature lines (read through the entity protocol only). Other kinds are
// refused (3).
#include <cmath>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/CPolyArc3D.h"

namespace {

// Width as the vertex keeps it; the empty value stores 0.
double largeurLue(double l)
{
    return l == _RVIDE ? 0.0 : l;
}

// The vertices of a 2D or 3D polyline in order (null entries skipped).
template <class F>
void pourVertex(const cad::PolylineBase* p, F&& f)
{
    for (const cad::ObjectId id : p->vertexIds()) {
        cad::ObjectPtr<cad::Vertex> v(id, cad::OpenMode::Read);
        if (v) f(*v.get());
    }
}

// The kind of a source that is none of the host's polylines (0: none).
int genreSource(const cad::Entity* e, uint32_t kind)
{
    if (cad::objectCast<cad::Line>(e)) return 4;
    if (cad::objectCast<cad::Arc>(e)) return 5;
    if (cad::objectCast<cad::Spline>(e)) return 6;
    if (cad::objectCast<cad::Face>(e)) return 7;
    if (cad::objectCast<cad::Ellipse>(e)) return 8;
    if (cad::objectCast<cad::Hatch>(e)) return 11;
    if (cad::objectCast<cad::Circle>(e)) return 12;
    const cad::ClassInfo* c = e->isA();
    const std::string nom = c ? c->dxfName : std::string();
    if (nom == (kind == 1 ? "QUORZPOLY" : "TAVIKPOLY") && cast(const_cast<cad::Entity*>(e))) return 9;
    if (nom == "AECC_FEATURE_LINE") return 10;
    return 0;
}

CPolyVertex* sommet(CPolyArc3D* p, const CPoint3d& q, double bulge = 0, uint16_t drapeaux = 0)
{
    return p->ajouteVertex()->set(q, bulge, 0, drapeaux, 0, 0, 0, 0);
}

CPoint3d pt(const cad::Point3& q) { return {q.x, q.y, q.z}; }

// A world point in the polyline's frame.
CPoint3d dansRepere(const CPolyArc3D* p, const CPoint3d& w)
{
    if (!p->repere()) return w;
    CPoint3d r;
    p->repere()->ApplyToPt(r, &w);
    return r;
}

// Arcs and circles: cut into 2 parts, 3 from 270 degrees, the inner
// division vertices marked as arc-through points.
void importeArc(CPolyArc3D* p, const cad::Entity* e)
{
    const cad::Vector3 n = e->normal();
    const double normale[3] = {n.x, n.y, n.z};
    p->setNormale(normale, 1);
    cad::Point3 c;
    double r, a0, a1;
    if (const auto* a = cad::objectCast<cad::Arc>(e)) {
        c = a->center();
        r = a->radius();
        a0 = a->startAngle();
        a1 = a->endAngle();
    } else {
        const auto* ci = cad::objectCast<cad::Circle>(e);
        c = ci->center();
        r = ci->radius();
        a0 = 0;
        a1 = 2 * M_PI - 1e-6;
    }
    double angle = a1 - a0;
    while (angle <= 0) angle += 2 * M_PI;
    // In the plane of the normal (the frame when there is one).
    const cad::Vector3 ux = cad::ocsXAxis(n), uy = n.cross(ux).normal();
    auto point = [&](double t) {
        const cad::Point3 w = c + ux * (r * std::cos(t)) + uy * (r * std::sin(t));
        return dansRepere(p, pt(w));
    };
    const int parts = angle >= 3 * M_PI / 2 ? 3 : 2;
    const double b = std::tan(angle / (4 * parts));
    sommet(p, point(a0), b);
    for (int i = 1; i < parts; ++i) sommet(p, point(a0 + angle * i / parts), b, 8);
    sommet(p, point(a0 + angle));
}

void importeSpline(CPolyArc3D* p, const cad::Spline* s)
{
    double t0 = 0, t1 = 0;
    if (s->getStartParam(t0) != cad::eOk || s->getEndParam(t1) != cad::eOk) return;
    auto en = [&](double t, CPoint3d& q) {
        cad::Point3 w;
        if (s->getPointAtParam(t, w) != cad::eOk) return false;
        q = pt(w);
        return true;
    };
    double t = t0;
    while (t <= t1) {
        CPoint3d P;
        if (!en(t, P)) break;
        sommet(p, P);
        if (t >= t1) break;
        const double u = std::min(t + 1, t1);
        CPoint3d M, E;
        if (en((t + u) / 2, M) && en(u, E)) {
            const double ecart = std::fabs(std::sin(P.gisTo(E) - P.gisTo(M)) * std::hypot(M.x - P.x, M.y - P.y));
            if (ecart > 0.01) {
                const int k = 1 + static_cast<int>(std::sqrt(ecart * 100) / 2);
                const double h = (u - t) / k;
                for (double f = t + h; f < u + 1e-5; f += h) {
                    CPoint3d q;
                    if (en(f - h / 2, q)) sommet(p, q, 0, 2);
                    if (f < u - 1e-5 && en(f, q)) sommet(p, q);
                }
            }
        }
        t = u;
    }
    if (s->isClosed()) p->setFlags(p->flags() | 1);
    p->isClosed();
    p->lisse(nullptr, nullptr, -1000.0, -1000.0);
}

void importeEllipse(CPolyArc3D* p, const cad::Ellipse* e)
{
    p->setMatrice(nullptr, 1);
    const double pas = (M_PI / 4) / (e->radiusRatio() < 0.7 ? 2 : 1);
    int faits = 0;
    for (int i = 0;; ++i) {
        const double t = pas * i;
        if (t > e->endParam() + 0.0001) break;
        // Parameters outside an elliptical arc give no point.
        if (t < e->startParam() - 1e-9) continue;
        cad::Point3 w;
        if (e->getPointAtParam(t, w) != cad::eOk) continue;
        sommet(p, pt(w), pas * 0.25, (faits % 2) ? 1 : 0);
        ++faits;
    }
    if (e->isClosed()) p->setFlags(p->flags() | 1);
    p->isClosed();
    const cad::Vector3 n = e->normal();
    const double normale[3] = {n.x, n.y, n.z};
    p->setNormale(normale, 1);
    p->lisse(nullptr, nullptr, -1000.0, -1000.0);
}

// The bulge of the circular arc through three points of a plane.
double bulgePar(const CPoint3d& a, const CPoint3d& m, const CPoint3d& b)
{
    CArc3d arc;
    double g = 0;
    return arc.set(a, m, b, &g) ? arc.m_Bulge : 0.0;
}

void importeHachure(CPolyArc3D* p, const cad::Hatch* h)
{
    bool premiere = true;
    for (const cad::Hatch::Loop& l : h->loops()) {
        std::vector<CPoint3d> pts;
        std::vector<double> bulges;
        if (l.isPolyline()) {
            for (const cad::Point3& q : l.vertices) pts.push_back({q.x, q.y, 0});
            bulges = l.bulges;
            // A closed loop comes back to its start, as an edge loop does.
            if (l.closed && pts.size() > 1 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
                pts.push_back(pts.front());
        } else {
            for (const cad::Hatch::Edge& e : l.edges) {
                if (e.type == 1) {
                    pts.push_back({e.a.x, e.a.y, 0});
                    pts.push_back({e.b.x, e.b.y, 0});
                    bulges.push_back(0);
                    bulges.push_back(0);
                    continue;
                }
                if (e.type != 2 && e.type != 3) continue;
                // Clockwise edges keep their angles negated.
                const double s = e.ccw ? e.start : -e.start, f = e.ccw ? e.end : -e.end;
                auto at = [&](double t) {
                    if (e.type == 2) return CPoint3d(e.a.x + e.radius * std::cos(t), e.a.y + e.radius * std::sin(t), 0);
                    const double mx = e.b.x, my = e.b.y;
                    return CPoint3d(e.a.x + mx * std::cos(t) - my * e.ratio * std::sin(t),
                                    e.a.y + my * std::cos(t) + mx * e.ratio * std::sin(t), 0);
                };
                const CPoint3d a = at(s), m = at((s + f) / 2), b = at(f);
                pts.push_back(a);
                pts.push_back(b);
                bulges.push_back(bulgePar(a, m, b));
                bulges.push_back(0);
            }
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            const CPoint3d& q = pts[i];
            CPolyVertex* queue = p->tail();
            if (i == 0 && !premiere && queue && (queue->m_Pt.x != q.x || queue->m_Pt.y != q.y)) {
                queue->forme = 6;   // Fictif: the jump to the next loop
                queue->qualif = 1;  // /Masqué
            }
            if (!(queue && queue->m_Pt.x == q.x && queue->m_Pt.y == q.y && queue->m_Pt.z == q.z)) sommet(p, q);
            p->tail()->m_Bulge = i < bulges.size() ? bulges[i] : 0;
        }
        if (!pts.empty()) premiere = false;
    }
    p->isClosed();
    p->lisse(nullptr, nullptr, -1000.0, -1000.0);
    const cad::Vector3 n = h->normal();
    const double normale[3] = {n.x, n.y, n.z};
    p->setNormale(normale, 0);
}

// A civil feature line: its grips as vertices, an arc where a cross line
// through the middle of a segment meets the line away from the chord.
void importeLigneProjet(CPolyArc3D* p, const cad::Entity* e)
{
    std::vector<cad::Point3> prises;
    e->getGripPoints(prises);
    for (const cad::Point3& q : prises) sommet(p, pt(q));
    for (CPolyVertex* a = p->head(); a && a->next(); a = a->next()) {
        const CPoint3d A = a->m_Pt, B = a->next()->m_Pt;
        const CPoint3d Q((A.x + B.x) / 2, (A.y + B.y) / 2, (A.z + B.z) / 2);
        const double dx = B.x - A.x, dy = B.y - A.y;
        if (dx == 0 && dy == 0) continue;
        // Perpendicular to AB, one chord to each side of Q.
        cad::Line travers({Q.x + dy, Q.y - dx, Q.z}, {Q.x - dy, Q.y + dx, Q.z});
        std::vector<cad::Point3> pts;
        e->intersectWithProjected(&travers, cad::Intersect::OnBothOperands, {Q.x, Q.y, Q.z}, {0, 0, 1}, pts, 0, 0);
        if (pts.empty()) continue;
        const CPoint3d I = pt(pts.front());
        if (I.dist3dTo(Q) > 0.05) a->m_Bulge = bulgePar(A, I, B);
    }
}

// Every kind after the host's polylines.
void importeAutre(CPolyArc3D* p, cad::Entity* source, int genre)
{
    switch (genre) {
    case 4: {
        const auto* l = cad::objectCast<cad::Line>(source);
        sommet(p, pt(l->startPoint()));
        sommet(p, pt(l->endPoint()));
        break;
    }
    case 5:
    case 12: importeArc(p, source); break;
    case 6: importeSpline(p, cad::objectCast<cad::Spline>(source)); break;
    case 7: {
        const auto* f = cad::objectCast<cad::Face>(source);
        for (int i = 0; i < 4; ++i)
            if (i == 0 || pt(f->vertexAt(i)).dist3dTo(pt(f->vertexAt(i - 1))) > 0.0001) sommet(p, pt(f->vertexAt(i)));
        p->setFlags(p->flags() | 1);
        p->isClosed();
        break;
    }
    case 8: importeEllipse(p, cad::objectCast<cad::Ellipse>(source)); break;
    case 9:
        p->setPropertiesFrom(source);
        p->copyVertexFrom(cast(source));
        break;
    case 10: importeLigneProjet(p, source); break;
    case 11: importeHachure(p, cad::objectCast<cad::Hatch>(source)); break;
    default: break;
    }
}

}  // namespace

int CPolyArc3D::importeCourbe(cad::Entity* source, int options)
{
    if (!source) return 3;
    auto* lw = cad::objectCast<cad::LwPolyline>(source);
    auto* p2 = lw ? nullptr : cad::objectCast<cad::Polyline2d>(source);
    auto* p3 = lw || p2 ? nullptr : cad::objectCast<cad::Polyline3d>(source);
    const int genre = lw ? 1 : p2 ? 2 : p3 ? 3 : genreSource(source, kind());
    if (!genre) return 3;

    if (!(options & 4) && source->xDataGroups()) setXDataGroups(*source->xDataGroups());
    setPropertiesFrom(source);
    bool mou = false;
    if (lw) {
        const double e = lw->thickness();
        setEpaisseur(e == _RVIDE ? 0.0 : e);
        double z = 0;
        for (int i = 0; i < lw->numVerts(); ++i) {
            const cad::Point3 q = lw->pointAt(i);
            double b = lw->bulgeAt(i);
            if (std::fabs(b) < 1e-6) b = 0;
            CPolyVertex* v = ajouteVertex();
            v->set(CPoint3d(q.x, q.y, q.z == 0 ? z : q.z), b, largeurLue(lw->vertices()[i].startWidth), 0, 0, 0, 0,
                   0);
            z = v->m_Pt.z;
        }
        if (lw->isClosed()) setFlags(flags() | 1);
    } else if (p2) {
        const double e = p2->thickness();
        setEpaisseur(e == _RVIDE ? 0.0 : e);
        const double elevation = p2->elevation();
        const cad::Vector3 n = p2->normal();
        pourVertex(p2, [&](const cad::Vertex& s) {
            const int f = s.vertexFlags();
            if (f & 16) return;  // spline control vertex
            cad::Point3 q = s.position();
            if (q.z == 0) q.z = elevation;
            q = cad::ocsToWorld(q, n);
            CPolyVertex* v = ajouteVertex();
            v->set(CPoint3d(q.x, q.y, q.z == 0 ? elevation : q.z), s.bulge(), largeurLue(s.startWidth()),
                   (f & 1) ? 1 : 0, 0, 0, 0, 0);
        });
        if (p2->isClosed()) setFlags(flags() | 1);
    } else if (p3) {
        pourVertex(p3, [&](const cad::Vertex& s) {
            const int f = s.vertexFlags();
            const bool soft = (f & (8 | 16)) != 0;
            mou = mou || soft;
            const cad::Point3 q = s.position();
            ajouteVertex()->set(CPoint3d(q.x, q.y, q.z), 0, 0, soft ? 1 : 0, 0, 0, 0, 0);
        });
        if (p3->isClosed()) setFlags(flags() | 1);
    } else {
        importeAutre(this, source, genre);
    }
    if (genre <= 3) {
        isClosed();
        if (lw || p2) {
            const cad::Vector3 n = source->normal();
            const double normale[3] = {n.x, n.y, n.z};
            setNormale(normale, 1);
        } else if (mou) {
            lisse(nullptr, nullptr, -1000.0, -1000.0);
        }
    }

    if (options & 2) {
        // Erasing kinds and a failed hand-over: this polyline joins the
        // drawing first, so that a failed append loses nothing.
        cad::ObjectId id;
        if (genre != 2 && genre != 3 && genre != 9) {
            const cad::ErrorStatus es = source->handOverTo(this, true, true);
            if (es == cad::eObjectToBeDeleted) {
                delete source;
                return 0;
            }
            if (es == cad::eOk) return 0;
        }
        if (!espace_ajoute(id, this, -1, source->database())) return 1;
        source->erase();
        source->close();
    } else if (options & 1) {
        cad::ObjectId id;
        espace_ajoute(id, this, -1, nullptr);
    }
    return 0;
}
