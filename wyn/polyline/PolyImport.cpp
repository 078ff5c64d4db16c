// Curves of other classes imported into the plug-in's polyline: the host's
// lightweight, 2D and 3D polylines. Other kinds are refused (3).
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

}  // namespace

int CPolyArc3D::importeCourbe(cad::Entity* source, int options)
{
    if (!source) return 3;
    auto* lw = cad::objectCast<cad::LwPolyline>(source);
    auto* p2 = lw ? nullptr : cad::objectCast<cad::Polyline2d>(source);
    auto* p3 = lw || p2 ? nullptr : cad::objectCast<cad::Polyline3d>(source);
    if (!lw && !p2 && !p3) return 3;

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
    } else {
        pourVertex(p3, [&](const cad::Vertex& s) {
            const int f = s.vertexFlags();
            const bool soft = (f & (8 | 16)) != 0;
            mou = mou || soft;
            const cad::Point3 q = s.position();
            ajouteVertex()->set(CPoint3d(q.x, q.y, q.z), 0, 0, soft ? 1 : 0, 0, 0, 0, 0);
        });
        if (p3->isClosed()) setFlags(flags() | 1);
    }
    isClosed();
    if (lw || p2) {
        const cad::Vector3 n = source->normal();
        const double normale[3] = {n.x, n.y, n.z};
        setNormale(normale, 1);
    } else if (mou) {
        lisse(nullptr, nullptr, -1000.0, -1000.0);
    }

    if (options & 2) {
        cad::ObjectId id;
        if (p2 || p3) {
            source->erase();
            source->close();
        } else {
            const cad::ErrorStatus es = source->handOverTo(this, true, true);
            if (es == cad::eObjectToBeDeleted) {
                delete source;
                return 0;
            }
            if (es != cad::eOk) {
                source->erase();
                source->close();
            } else {
                return 0;
            }
        }
        espace_ajoute(id, this, -1, nullptr);
    } else if (options & 1) {
        cad::ObjectId id;
        espace_ajoute(id, this, -1, nullptr);
    }
    return 0;
}
