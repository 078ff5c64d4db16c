// POLYLINE with VERTEX and SEQEND, and LWPOLYLINE.
#include <algorithm>
#include <cmath>

#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Path.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

// The comparison is exact, so a normal that is off by a rounding error counts as tilted and is
// written out in full.
bool isZ(const Vector3& n) { return n.x == 0 && n.y == 0 && n.z == 1; }

void writeNormal(DxfFiler* f, const Vector3& n)
{
    // Group 210 is left out for the plain Z normal. This reads back correctly because
    // PolylineBase::dxfInFields sets the normal to kZAxis before it looks at any group.
    if (!isZ(n)) f->writeVector3d(210, n);
}

}  // namespace

// --- VERTEX ----------------------------------------------------------------

static const char16_t* vertexMarker(int flags)
{
    // The order of the tests matters. A polyface location vertex carries both 64 and 128, so the
    // pair has to be tested before either bit alone: 192 gives the polyface vertex marker, 64 the
    // polygon mesh one and 128 the face record.
    if (flags & 32) return u"AcDb3dPolylineVertex";
    if ((flags & 192) == 192) return u"AcDbPolyFaceMeshVertex";
    if (flags & 64) return u"AcDbPolygonMeshVertex";
    if (flags & 128) return u"AcDbFaceRecord";
    return u"AcDb2dVertex";
}

ErrorStatus Vertex::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    // A face record has 128 without 64. It holds corner indices rather than a location of its own,
    // and its data goes out under the AcDbFaceRecord marker alone, without an AcDbVertex section.
    const bool face = (flags_ & 192) == 128;
    if (!face) f->writeString(100, u"AcDbVertex");
    f->writeString(100, vertexMarker(flags_));
    f->writePoint3d(10, pos_);
    // The mask 96 is 32 plus 64, the 3D polyline and mesh vertices. Widths and bulge go out only
    // for the remaining kind, the vertex of a 2D polyline, and only where they are not zero.
    if (!face && !(flags_ & 96)) {
        if (startWidth_ != 0) f->writeDouble(40, startWidth_);
        if (endWidth_ != 0) f->writeDouble(41, endWidth_);
        if (bulge_ != 0) f->writeDouble(42, bulge_);
    }
    f->writeInt16(70, flags_);
    if (flags_ & 2) f->writeDouble(50, tangent_);
    // The first three indices are written even when zero, while a zero fourth is dropped, so a
    // triangle with corners 1, 2, 3 gives groups 71 to 73 and no 74.
    if (flags_ & 128)
        for (int k = 0; k < 4; ++k)
            if (face_[k] || k < 3) f->writeInt16(71 + k, face_[k]);
    if (id_ && f->dxfVersion() >= DxfVersion::R2010) f->writeInt32(91, id_);
    return eOk;
}

ErrorStatus Vertex::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    // The writer leaves out zero values, so a group that is absent means zero. Without this reset,
    // reading into a vertex that was already filled would keep its old values.
    pos_ = {};
    bulge_ = startWidth_ = endWidth_ = tangent_ = 0;
    flags_ = 0;
    for (int16_t& x : face_) x = 0;
    id_ = 0;
    f->atSubclassData(u"AcDbVertex");
    Group g;
    // One reader serves every subclass section, because the same group codes may stand under
    // AcDbVertex or under the more specific marker that follows it.
    auto read = [&]() {
        while (f->readItem(g) == eOk) {
            switch (g.code) {
            case 10: pos_ = g.point(); break;
            case 40: startWidth_ = g.d[0]; break;
            case 41: endWidth_ = g.d[0]; break;
            case 42: bulge_ = g.d[0]; break;
            case 70: flags_ = static_cast<int16_t>(g.i); break;
            case 50: tangent_ = g.d[0]; break;
            case 71: case 72: case 73: case 74: face_[g.code - 71] = static_cast<int16_t>(g.i); break;
            case 91: id_ = static_cast<int32_t>(g.i); break;
            default: f->leaveUnread(); break;
            }
        }
    };
    read();
    // Each specific marker is tried in turn, and a section that matches is read with the same
    // switch. A face record depends on this, since it is written with no AcDbVertex section.
    for (const char16_t* m : {u"AcDb2dVertex", u"AcDb3dPolylineVertex", u"AcDbPolygonMeshVertex",
                              u"AcDbPolyFaceMeshVertex", u"AcDbFaceRecord"})
        if (f->atSubclassData(m)) read();
    return eOk;
}

ErrorStatus Vertex::getGeomExtents(Extents3d& e) const
{
    // This is the stored position as it stands. For a vertex of a 2D polyline it lies in the plane
    // of the owner, whose elevation and normal are not applied here.
    e.add(pos_);
    return eOk;
}

ErrorStatus Vertex::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    // Only the position changes. Widths and bulge of 2D vertices need the scale and mirroring of
    // the whole polyline, so PolylineBase::transformBy handles those vertices itself and does not
    // call this.
    pos_ = m.apply(pos_);
    return eOk;
}

// --- POLYLINE --------------------------------------------------------------

PolylineBase::~PolylineBase()
{
    // Ownership follows the stub's database. Stubs without one were made by appendVertex and are
    // freed here along with their vertex; the others belong to the database and must not be
    // deleted by the polyline.
    for (ObjectStub* s : vertices_)
        if (s && !s->db) {
            delete s->object;
            delete s;
        }
}

ErrorStatus PolylineBase::appendVertex(ObjectId& id, Vertex* v)
{
    // The id is cleared first, so it stays null on the early returns, and also when the polyline
    // has no database and the vertex therefore gets no identifier.
    id = ObjectId();
    if (!v) return eNullObjectId;
    if (v->stub()) return eAlreadyInDb;
    assertWriteEnabled();
    Database* db = database();
    if (!db) {
        // Joins the database with the polyline.
        auto* s = new ObjectStub();
        // This stub is private to the polyline and has no database, which is the mark the
        // destructor and transformBy look for. Property inheritance and the SEQEND are not dealt
        // with on this path.
        s->object = v;
        vertices_.push_back(s);
        return eOk;
    }
    // The polyline's own id is passed as the owner. If adding fails, the vertex list has not been
    // touched yet.
    ErrorStatus es = db->addObject(id, v, objectId());
    if (es != eOk) return es;
    // A missing layer is taken as the sign that the vertex has no properties of its own, and it
    // then takes those of the polyline. A vertex with a layer keeps what it has.
    if (!v->layerId().isValid()) v->setPropertiesFrom(this);
    vertices_.push_back(id.stub());
    // The SEQEND is made once, along with the first vertex that enters the database, and later
    // calls find it present.
    if (!seqend_) {
        auto* se = new SequenceEnd();
        se->setPropertiesFrom(this);
        ObjectId sid;
        db->addObject(sid, se, objectId());
        seqend_ = sid.stub();
    }
    return eOk;
}

std::vector<ObjectId> PolylineBase::vertexIds(bool withErased) const
{
    std::vector<ObjectId> r;
    // Stubs whose object is null are skipped even when erased vertices are asked for, so each id
    // returned has an object behind it. The order is that of the vertex list.
    for (ObjectStub* s : vertices_)
        if (s->object && (withErased || !(s->flags & ObjectStub::kErased))) r.push_back(ObjectId(s));
    return r;
}

void PolylineBase::pathVertices(std::vector<Point3>& p, std::vector<double>& b) const
{
    const bool splined = (flags_ & 4) != 0;
    const bool threeD = (flags_ & 8) != 0;
    for (ObjectStub* s : vertices_) {
        if (!s->object || (s->flags & ObjectStub::kErased)) continue;
        auto* v = static_cast<Vertex*>(s->object);
        const int vf = v->vertexFlags();
        // A spline-fit polyline (flag 4) holds both its control frame and the fitted points, and
        // only the fitted ones (vertex flag 8) form the curve. Otherwise all vertices count except
        // frame points (16). A vertex with flags 16 is thus left out in both cases.
        if (splined ? !(vf & 8) : (vf & 16)) continue;
        if (threeD) {
            p.push_back(v->position());
            b.push_back(0);
        } else {
            // The z stored in a 2D vertex is ignored in favour of the polyline's elevation, which
            // keeps the path flat. Each vertex adds one entry to both lists, so points and bulges
            // stay parallel.
            p.push_back({v->position().x, v->position().y, elevation_});
            b.push_back(v->bulge());
        }
    }
}

static Path pathOf(const PolylineBase* pl)
{
    // Copies the live vertices into a Path, on which the curve methods below do their work. The
    // copy costs a walk over all vertices, so methods that ask several questions keep one Path.
    // Meshes have no such path, and callers test isMesh first.
    Path path;
    pl->pathVertices(path.pts, path.bulges);
    path.closed = pl->isClosed();
    // Without flag 8 the points are in the object coordinate system of the normal; with it they
    // are already world points.
    path.ocs = !(pl->polylineFlags() & 8);
    path.normal = pl->normal();
    if (!path.ocs)
        for (double& b : path.bulges) b = 0;
    return path;
}

// The mask 80 is 16 (polygon mesh) plus 64 (polyface mesh).
static bool isMesh(const PolylineBase* p) { return (p->polylineFlags() & 80) != 0; }

ErrorStatus PolylineBase::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, subclassName());
    f->writeInt16(66, 1);
    // Only z of this point means anything: it carries the elevation, and the reader takes just
    // that component back.
    f->writePoint3d(10, {0, 0, elevation_});
    if (thickness_ != 0) f->writeDouble(39, thickness_);
    f->writeInt16(70, flags_);
    if (startWidth_ != 0) f->writeDouble(40, startWidth_);
    if (endWidth_ != 0) f->writeDouble(41, endWidth_);
    if (m_) f->writeInt16(71, m_);
    if (n_) f->writeInt16(72, n_);
    if (smoothM_) f->writeInt16(73, smoothM_);
    if (smoothN_) f->writeInt16(74, smoothN_);
    if (curveType_) f->writeInt16(75, curveType_);
    writeNormal(f, normal_);
    return eOk;
}

ErrorStatus PolylineBase::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(subclassName());
    // Zero or default values are not written, so every field has to start from its default here.
    // The vertices are separate entities and this method leaves the list alone.
    elevation_ = startWidth_ = endWidth_ = thickness_ = 0;
    normal_ = kZAxis;
    flags_ = m_ = n_ = smoothM_ = smoothN_ = curveType_ = 0;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        // The vertices-follow flag is written as a constant and holds no state, so it is consumed
        // and dropped.
        case 66: break;
        case 10: elevation_ = g.d[2]; break;
        case 39: thickness_ = g.d[0]; break;
        case 70: flags_ = static_cast<int16_t>(g.i); break;
        case 40: startWidth_ = g.d[0]; break;
        case 41: endWidth_ = g.d[0]; break;
        case 71: m_ = static_cast<int16_t>(g.i); break;
        case 72: n_ = static_cast<int16_t>(g.i); break;
        case 73: smoothM_ = static_cast<int16_t>(g.i); break;
        case 74: smoothN_ = static_cast<int16_t>(g.i); break;
        case 75: curveType_ = static_cast<int16_t>(g.i); break;
        case 210: normal_ = g.point(); break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

void PolylineBase::pieces(std::vector<Piece>& out) const
{
    // Anything that is not a mesh is broken up by Path into lines and arcs. The two kinds of mesh
    // are turned into straight edges below.
    if (!isMesh(this)) {
        pathOf(this).pieces(out);
        return;
    }
    if (flags_ & 64) {
        // Polyface: edges of its faces.
        std::vector<Point3> pts;
        // Faces are set aside until all positions are known, so here a face record may stand
        // before the vertices it refers to.
        std::vector<const Vertex*> faces;
        for (ObjectStub* s : vertices_) {
            if (!s->object || (s->flags & ObjectStub::kErased)) continue;
            auto* v = static_cast<Vertex*>(s->object);
            if (v->isFaceRecord()) faces.push_back(v);
            else pts.push_back(v->position());
        }
        for (const Vertex* fr : faces) {
            int idx[4];
            int k = 0;
            // Face indices count from 1, and a negative one marks an edge as invisible. The sign
            // is dropped, so hidden edges come out too, and zero slots are skipped. Indices 1, -2,
            // 3, 0 become 0, 1, 2 with k = 3, giving the edges 0-1, 1-2 and 2-0.
            for (int j = 0; j < 4; ++j)
                if (fr->faceIndex(j)) idx[k++] = std::abs(fr->faceIndex(j)) - 1;
            for (int j = 0; j < k; ++j) {
                const int a = idx[j], b = idx[(j + 1) % k];
                // An index that points outside the vertex list costs only the edges that touch it;
                // the rest of the face is still produced.
                if (a < 0 || b < 0 || a >= static_cast<int>(pts.size()) || b >= static_cast<int>(pts.size())) continue;
                Piece p;
                p.a = pts[static_cast<size_t>(a)];
                p.b = pts[static_cast<size_t>(b)];
                out.push_back(p);
            }
        }
        return;
    }
    // Polygon mesh: rows and columns.
    std::vector<Point3> pts;
    for (ObjectStub* s : vertices_)
        if (s->object && !(s->flags & ObjectStub::kErased)) pts.push_back(static_cast<Vertex*>(s->object)->position());
    const int M = m_, N = n_;
    // With fewer vertices than the grid needs, nothing is produced, because the indexing below
    // relies on M * N points being present. Surplus vertices are ignored.
    if (M * N > static_cast<int>(pts.size()) || M < 1 || N < 1) return;
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            // Vertices are stored row by row: with N = 4, row 1 and column 2 is vertex 6.
            const Point3& p = pts[static_cast<size_t>(i * N + j)];
            // Each vertex makes at most two edges, one to the next column and one to the next row,
            // so no edge of the grid is made twice. Flag 32 closes the rows and flag 1 the
            // columns, and the remainder then wraps the last vertex round: with N = 4, column 3
            // joins column 0.
            if (j + 1 < N || (flags_ & 32)) {
                Piece pc;
                pc.a = p;
                pc.b = pts[static_cast<size_t>(i * N + (j + 1) % N)];
                out.push_back(pc);
            }
            if (i + 1 < M || (flags_ & 1)) {
                Piece pc;
                pc.a = p;
                pc.b = pts[static_cast<size_t>(((i + 1) % M) * N + j)];
                out.push_back(pc);
            }
        }
}

ErrorStatus PolylineBase::getGeomExtents(Extents3d& e) const
{
    ErrorStatus es = Entity::getGeomExtents(e);
    if (es != eOk) {
        // A single vertex.
        for (ObjectStub* s : vertices_)
            if (s->object && !(s->flags & ObjectStub::kErased)) {
                auto* v = static_cast<Vertex*>(s->object);
                e.add((flags_ & 8) ? v->position() : ocsToWorld({v->position().x, v->position().y, elevation_}, normal_));
                es = eOk;
            }
    }
    return es;
}

ErrorStatus PolylineBase::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    // These vertices are world points, so each can be transformed by itself, with no normal or
    // elevation to keep in step.
    if ((flags_ & 8) || isMesh(this)) {
        for (ObjectStub* s : vertices_)
            if (s->object) {
                auto* v = static_cast<Vertex*>(s->object);
                Object* o;
                // A vertex in a database has to be opened for write before it changes and closed
                // afterwards. One without a database is changed directly and not closed.
                if (openObject(o, ObjectId(s), OpenMode::Write, true) == eOk || !s->db) {
                    v->transformBy(m);
                    if (s->db) o->close();
                }
            }
        return eOk;
    }
    // 2D: vertices in the OCS of the normal.
    bool mirrored = false;
    {
        const Vector3 ax = ocsXAxis(normal_), ay = normal_.cross(ax);
        // The axes and the normal form a right-handed frame, so the triple product of their images
        // is negative exactly when the matrix mirrors. Negating x alone, for example, gives -1.
        // Bulges must then change sign, or the arcs would curve to the wrong side.
        mirrored = m.applyVector(ax).cross(m.applyVector(ay)).dot(m.applyVector(normal_)) < 0;
    }
    const Vector3 nn = m.applyVector(normal_).normal();
    // The scale is the length of the transformed unit X axis of the plane, and is applied to
    // widths. Bulges need no scaling, since they depend on the arc's angle and not on its size.
    const double s = m.applyVector(ocsXAxis(normal_)).length();
    double newElev = elevation_;
    bool first = true;
    for (ObjectStub* st : vertices_) {
        if (!st->object) continue;
        auto* v = static_cast<Vertex*>(st->object);
        // Every vertex is taken to world coordinates with the old normal and elevation. The
        // members are therefore replaced only after the loop; changing them earlier would misplace
        // the remaining vertices.
        const Point3 w = m.apply(ocsToWorld({v->position().x, v->position().y, elevation_}, normal_));
        const Point3 l = worldToOcs(w, nn);
        // The elevation is one value for the whole polyline and is read from the first vertex in
        // the new plane.
        if (first) {
            newElev = l.z;
            first = false;
        }
        Object* o = nullptr;
        const bool opened = st->db && openObject(o, ObjectId(st), OpenMode::Write, true) == eOk;
        // The vertex keeps x and y only, as its height now lives in the polyline's elevation.
        v->setPosition({l.x, l.y, 0});
        v->setWidths(v->startWidth() * s, v->endWidth() * s);
        if (mirrored) v->setBulge(-v->bulge());
        if (opened) o->close();
    }
    normal_ = nn;
    elevation_ = newElev;
    startWidth_ *= s;
    endWidth_ *= s;
    return eOk;
}

ErrorStatus PolylineBase::explode(std::vector<Entity*>& out) const
{
    if (isMesh(this)) {
        if (flags_ & 64) {
            std::vector<Point3> pts;
            for (ObjectStub* s : vertices_) {
                if (!s->object || (s->flags & ObjectStub::kErased)) continue;
                auto* v = static_cast<Vertex*>(s->object);
                // Unlike pieces(), this goes through the list once, so a face can refer only to
                // vertices that come before it.
                if (!v->isFaceRecord()) {
                    pts.push_back(v->position());
                    continue;
                }
                Point3 q[4];
                int k = 0;
                for (int j = 0; j < 4; ++j) {
                    const int idx = std::abs(v->faceIndex(j)) - 1;
                    // An unused slot holds 0 and so gives -1 here, which drops it in the same test
                    // as an index that is too large.
                    if (idx >= 0 && idx < static_cast<int>(pts.size())) q[k++] = pts[static_cast<size_t>(idx)];
                }
                if (k < 3) continue;
                // Face takes four corners, so a triangle repeats its third one. Fewer than three
                // usable corners give no face at all.
                auto* fc = new Face(q[0], q[1], q[2], k == 4 ? q[3] : q[2]);
                fc->setPropertiesFrom(this);
                out.push_back(fc);
            }
            return eOk;
        }
        std::vector<Piece> ps;
        pieces(ps);
        for (const Piece& p : ps) {
            auto* l = new Line(p.a, p.b);
            l->setPropertiesFrom(this);
            out.push_back(l);
        }
        return eOk;
    }
    std::vector<Piece> ps;
    pieces(ps);
    for (const Piece& p : ps) {
        Entity* e;
        // The centre of an arc piece is in the coordinates of its plane and must be taken to
        // world, while the end points of a line piece are used as they are.
        if (p.arc) e = new Arc(Matrix3d::planeToWorld(p.normal).apply(p.center), p.normal, p.radius,
                               normalizeAngle(p.start), normalizeAngle(p.end));
        else e = new Line(p.a, p.b);
        e->setPropertiesFrom(this);
        out.push_back(e);
    }
    return eOk;
}

ErrorStatus PolylineBase::getGripPoints(std::vector<Point3>& pts) const
{
    // Grip number i is the i-th live vertex in list order. moveGripPointsAt picks its vertex by
    // the same number from vertexIds, so the two must go on walking the list in the same way.
    for (ObjectStub* s : vertices_)
        if (s->object && !(s->flags & ObjectStub::kErased)) {
            auto* v = static_cast<Vertex*>(s->object);
            pts.push_back((flags_ & 8) || isMesh(this) ? v->position()
                                                       : ocsToWorld({v->position().x, v->position().y, elevation_}, normal_));
        }
    return eOk;
}

ErrorStatus PolylineBase::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    std::vector<ObjectId> ids = vertexIds();
    for (int i : idx) {
        if (i < 0 || static_cast<size_t>(i) >= ids.size()) continue;
        Vertex* v = nullptr;
        if (openObject(v, ids[static_cast<size_t>(i)], OpenMode::Write) != eOk) continue;
        if ((flags_ & 8) || isMesh(this)) v->setPosition(v->position() + off);
        else {
            // The offset is turned into the polyline's plane and its height dropped, so the
            // polyline stays planar. With a Z normal, an offset of (1, 2, 5) moves the vertex by
            // (1, 2).
            const Vector3 lo = worldToOcsVector(off, normal_);
            v->setPosition(v->position() + Vector3(lo.x, lo.y, 0));
        }
        v->close();
    }
    return eOk;
}

ErrorStatus PolylineBase::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                         std::vector<Point3>& pts) const
{
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

ErrorStatus PolylineBase::getEndParam(double& p) const
{
    if (isMesh(this)) return eNotApplicable;
    p = pathOf(this).endParam();
    return eOk;
}

bool PolylineBase::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    return !isMesh(this) && pathOf(this).evaluate(t, p, d1, d2);
}

ErrorStatus PolylineBase::getParamAtPoint(const Point3& p, double& param) const
{
    if (isMesh(this)) return eNotApplicable;
    const Path path = pathOf(this);
    double d;
    const double t = path.closestParam(p, &d);
    // The tolerance grows with the curve: 1e-9 up to length 1, and 1e-6 at length 1000. On failure
    // the caller's param is left as it was.
    if (d > 1e-9 * std::max(1.0, path.length())) return eInvalidInput;
    param = t;
    return eOk;
}

ErrorStatus PolylineBase::getDistAtParam(double t, double& dist) const
{
    if (isMesh(this)) return eNotApplicable;
    const Path path = pathOf(this);
    if (t < -1e-12 || t > path.endParam() + 1e-12) return eInvalidInput;
    dist = path.distAtParam(t);
    return eOk;
}

ErrorStatus PolylineBase::getParamAtDist(double d, double& t) const
{
    if (isMesh(this)) return eNotApplicable;
    const Path path = pathOf(this);
    // The upper limit allows for rounding in the length sum, which grows with size: at length 1e6
    // the margin is about 1e-6. The fixed 1e-12 keeps some room when the length is near zero.
    if (d < -1e-12 || d > path.length() * (1 + 1e-12) + 1e-12) return eInvalidInput;
    t = path.paramAtDist(d);
    return eOk;
}

ErrorStatus PolylineBase::getClosestPointTo(const Point3& given, Point3& closest, bool extend) const
{
    if (isMesh(this)) return eNotApplicable;
    const Path path = pathOf(this);
    if (path.pts.empty()) return eDegenerateGeometry;
    const double t = path.closestParam(given, nullptr, extend);
    // The parameter can leave the range when extend is set. Each segment spans one unit, so t - i
    // is the position within segment i: with three segments, t = 3.5 gives i = 2 and 1.5, half a
    // segment past its end.
    if (t < 0 || t > path.endParam()) {
        // Along the extension of an end segment.
        const int i = t < 0 ? 0 : path.segments() - 1;
        Point3 q;
        path.segEval(i, t - i, q, nullptr, nullptr);
        // segEval works in the path's own coordinates, so the result still has to be taken to
        // world.
        closest = path.toWorld(q);
        return eOk;
    }
    path.evaluate(t, closest, nullptr, nullptr);
    return eOk;
}

namespace {

// A copy of the polyline's properties holding a path (LWPOLYLINE form).
LwPolyline* lwFromPath(const Path& path, const Entity* props)
{
    // The path must be in the coordinates of its normal, with one bulge for each point. Widths are
    // not part of a Path, so they keep the defaults of a new vertex. The caller owns the result.
    auto* lw = new LwPolyline();
    lw->setPropertiesFrom(props);
    lw->setNormal(path.normal);
    std::vector<LwPolyline::Vtx> v;
    for (size_t k = 0; k < path.pts.size(); ++k) {
        LwPolyline::Vtx x;
        x.x = path.pts[k].x;
        x.y = path.pts[k].y;
        x.bulge = path.bulges[k];
        v.push_back(x);
    }
    // An LWPOLYLINE has one elevation for all its vertices, so the first point's z stands for the
    // whole path.
    if (!path.pts.empty()) lw->setElevation(path.pts[0].z);
    lw->setVertices(std::move(v));
    lw->setClosed(path.closed);
    return lw;
}

Polyline3d* p3FromPath(const Path& path, const Entity* props)
{
    auto* p = new Polyline3d();
    p->setPropertiesFrom(props);
    // Flag 8 makes it a 3D polyline and 1 closes it. Bulges in the path are not used, as 3D
    // segments are straight.
    p->setPolylineFlags(8 | (path.closed ? 1 : 0));
    for (const Point3& q : path.pts) {
        auto* v = new Vertex(q);
        v->setVertexFlags(32);
        p->appendVertex(v);
    }
    return p;
}

Entity* fromPath(const Path& path, const Entity* props)
{
    if (path.ocs) return lwFromPath(path, props);
    return p3FromPath(path, props);
}

ErrorStatus splitPath(const Path& path, const std::vector<double>& params, const Entity* props,
                      std::vector<Entity*>& curves)
{
    const double end = path.endParam();
    std::vector<double> ts;
    // Cuts at or beyond the ends are dropped, since they would leave pieces of no length.
    for (double t : params)
        if (t > 1e-12 && t < end - 1e-12) ts.push_back(t);
    std::sort(ts.begin(), ts.end());
    // Removing near-equal neighbours relies on the sort before it. A cut given twice would
    // otherwise make an empty piece.
    ts.erase(std::unique(ts.begin(), ts.end(), [](double a, double b) { return std::fabs(a - b) < 1e-12; }), ts.end());
    if (ts.empty()) return eInvalidInput;
    if (path.closed) {
        for (size_t k = 0; k < ts.size(); ++k) {
            // On a closed path n cuts give n pieces, the last running through the start point to
            // the first cut. With an end of 4 and cuts at 1 and 3 the pieces are 1 to 3 and 3 to
            // 5, so sub is given parameters past the end.
            const double a = ts[k], b = k + 1 < ts.size() ? ts[k + 1] : ts[0] + end;
            Path p = path.sub(a, b);
            p.closed = false;
            curves.push_back(fromPath(p, props));
        }
        return eOk;
    }
    // On an open path the two ends join the list, so n cuts give n + 1 pieces: an end of 3 with a
    // cut at 1.5 gives 0 to 1.5 and 1.5 to 3.
    ts.insert(ts.begin(), 0.0);
    ts.push_back(end);
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
        Path p = path.sub(ts[k], ts[k + 1]);
        p.closed = false;
        curves.push_back(fromPath(p, props));
    }
    return eOk;
}

}  // namespace

ErrorStatus PolylineBase::getOffsetCurves(double d, std::vector<Entity*>& curves) const
{
    if (isMesh(this) || (flags_ & 8)) return eNotApplicable;
    Path out;
    if (!pathOf(this).offset(d, out)) return eInvalidInput;
    curves.push_back(lwFromPath(out, this));
    return eOk;
}

ErrorStatus PolylineBase::getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const
{
    if (isMesh(this)) return eNotApplicable;
    return splitPath(pathOf(this), params, this, curves);
}

ErrorStatus PolylineBase::getArea(double& area) const
{
    if (isMesh(this)) return eNotApplicable;
    Path path = pathOf(this);
    if (!path.ocs) {
        // In its own plane (Newell's normal).
        Vector3 n;
        const size_t m = path.pts.size();
        for (size_t k = 0; k < m; ++k) {
            const Point3& a = path.pts[k];
            const Point3& b = path.pts[(k + 1) % m];
            // The sum is a vector normal to the polygon with twice its area as length. For the
            // unit square in XY only the edge from (1, 1) to (0, 1) contributes, giving z = 2 and
            // an area of 1. The remainder joins the last point to the first, so an open polyline
            // is measured as if closed.
            n += Vector3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
        }
        area = n.length() / 2;
        return eOk;
    }
    // The sign only tells the direction of the vertices, so it is dropped.
    area = std::fabs(path.signedArea());
    return eOk;
}

// --- LWPOLYLINE ------------------------------------------------------------

static Path pathOf(const LwPolyline* lw)
{
    // Copies the vertices in plane coordinates, with the elevation as z. Widths are left behind,
    // as the path describes the centre line only.
    Path p;
    for (const auto& v : lw->vertices()) {
        p.pts.push_back({v.x, v.y, lw->elevation()});
        p.bulges.push_back(v.bulge);
    }
    p.closed = lw->isClosed();
    p.normal = lw->normal();
    return p;
}

ErrorStatus LwPolyline::addVertexAt(int index, double x, double y, double bulge, double sw, double ew)
{
    // An index equal to the vertex count is allowed and appends.
    if (index < 0 || index > numVerts()) return eInvalidIndex;
    assertWriteEnabled();
    Vtx v;
    v.x = x;
    v.y = y;
    v.bulge = bulge;
    v.startWidth = sw;
    v.endWidth = ew;
    v_.insert(v_.begin() + index, v);
    return eOk;
}

ErrorStatus LwPolyline::removeVertexAt(int index)
{
    if (index < 0 || index >= numVerts()) return eInvalidIndex;
    assertWriteEnabled();
    // A bulge belongs to the segment that starts at its vertex, so it goes with the vertex
    // removed. The previous vertex keeps its own bulge, which now applies to the segment reaching
    // the next one.
    v_.erase(v_.begin() + index);
    return eOk;
}

Point3 LwPolyline::pointAt(int i) const
{
    // The index is not checked, so callers must pass a value from 0 to numVerts() - 1.
    return ocsToWorld({v_[static_cast<size_t>(i)].x, v_[static_cast<size_t>(i)].y, elevation_}, ext_.normal());
}

ErrorStatus LwPolyline::setBulgeAt(int i, double b)
{
    if (i < 0 || i >= numVerts()) return eInvalidIndex;
    assertWriteEnabled();
    // The bulge is the tangent of a quarter of the arc's angle, for the segment from this vertex
    // to the next: 0 is straight, 1 a half circle, and a negative value runs clockwise.
    v_[static_cast<size_t>(i)].bulge = b;
    return eOk;
}

ErrorStatus LwPolyline::setPointAt(int i, double x, double y)
{
    if (i < 0 || i >= numVerts()) return eInvalidIndex;
    assertWriteEnabled();
    v_[static_cast<size_t>(i)].x = x;
    v_[static_cast<size_t>(i)].y = y;
    return eOk;
}

ErrorStatus LwPolyline::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbPolyline");
    f->writeInt32(90, static_cast<int32_t>(v_.size()));
    f->writeInt16(70, flags_);
    if (hasConst_) f->writeDouble(43, constWidth_);
    if (elevation_ != 0) f->writeDouble(38, elevation_);
    if (ext_.thickness() != 0) f->writeDouble(39, ext_.thickness());
    for (const Vtx& v : v_) {
        f->writePoint2d(10, {v.x, v.y, 0});
        // A constant width replaces the widths of the vertices. Otherwise both are written as soon
        // as one of them is not zero.
        if (!hasConst_ && (v.startWidth != 0 || v.endWidth != 0)) {
            f->writeDouble(40, v.startWidth);
            f->writeDouble(41, v.endWidth);
        }
        if (v.bulge != 0) f->writeDouble(42, v.bulge);
    }
    writeNormal(f, ext_.normal());
    return eOk;
}

ErrorStatus LwPolyline::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbPolyline");
    v_.clear();
    elevation_ = constWidth_ = 0;
    ext_ = Extrusion();
    flags_ = 0;
    hasConst_ = false;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        // The count is only a hint for reserving memory, as the vertices come from the 10 groups.
        // The clamp keeps a false count from causing a huge allocation: 1000000 reserves 65536,
        // and the vector grows from there if needed.
        case 90: v_.reserve(static_cast<size_t>(std::clamp<int64_t>(g.i, 0, 1 << 16))); break;
        case 70: flags_ = static_cast<int16_t>(g.i); break;
        // The presence of the group sets the flag, so a constant width of 0 is kept distinct from
        // none at all.
        case 43: constWidth_ = g.d[0]; hasConst_ = true; break;
        case 38: elevation_ = g.d[0]; break;
        case 39: ext_.setThickness(g.d[0]); break;
        // Each group 10 starts a new vertex, and the width and bulge groups that follow apply to
        // the last one started. Any that come before the first vertex are ignored.
        case 10: {
            Vtx v;
            v.x = g.d[0];
            v.y = g.d[1];
            v_.push_back(v);
            break;
        }
        case 40: if (!v_.empty()) v_.back().startWidth = g.d[0]; break;
        case 41: if (!v_.empty()) v_.back().endWidth = g.d[0]; break;
        case 42: if (!v_.empty()) v_.back().bulge = g.d[0]; break;
        case 91: break;  // vertex identifiers are not kept
        case 210: ext_.setNormal(g.point()); break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

void LwPolyline::pieces(std::vector<Piece>& out) const { pathOf(this).pieces(out); }

ErrorStatus LwPolyline::getGeomExtents(Extents3d& e) const
{
    if (v_.empty()) return eDegenerateGeometry;
    // Straight segments only: the pieces' ends are the vertices, taken
    // without making the pieces (a drawing's extents walk every polyline).
    if (std::all_of(v_.begin(), v_.end(), [](const Vtx& v) { return v.bulge == 0; })) {
        for (int k = 0; k < numVerts(); ++k) e.add(pointAt(k));
        return eOk;
    }
    ErrorStatus es = Entity::getGeomExtents(e);
    // When the base class finds no extents, the first vertex serves as the box, so a polyline with
    // at least one vertex succeeds.
    if (es != eOk) e.add(pointAt(0));
    return eOk;
}

ErrorStatus LwPolyline::transformBy(const Matrix3d& m)
{
    const Vector3 ax = ocsXAxis(ext_.normal()), ay = ext_.normal().cross(ax);
    const Vector3 a = m.applyVector(ax), b = m.applyVector(ay);
    // The images of the two plane axes must stay equal in length and perpendicular. Stretching x
    // by 2 alone gives lengths 2 and 1 and is refused, even if no segment is an arc. The test
    // comes before any change, so a refusal leaves the polyline as it was.
    if (std::fabs(a.length() - b.length()) > 1e-10 * a.length() || std::fabs(a.dot(b)) > 1e-10 * a.length() * b.length())
        return eNotApplicable;  // arcs stay arcs only under a uniform scale
    assertWriteEnabled();
    const bool mirrored = a.cross(b).dot(m.applyVector(ext_.normal())) < 0;
    const Vector3 nn = m.applyVector(ext_.normal()).normal();
    const double s = a.length();
    double elev = elevation_;
    for (size_t k = 0; k < v_.size(); ++k) {
        // All vertices are read in the old frame, so the normal and elevation are replaced only
        // after the loop.
        const Point3 w = m.apply(ocsToWorld({v_[k].x, v_[k].y, elevation_}, ext_.normal()));
        const Point3 l = worldToOcs(w, nn);
        v_[k].x = l.x;
        v_[k].y = l.y;
        if (k == 0) elev = l.z;
        v_[k].startWidth *= s;
        v_[k].endWidth *= s;
        if (mirrored) v_[k].bulge = -v_[k].bulge;
    }
    // With no vertex to take the height from, the origin of the plane at the old elevation is
    // transformed in its place.
    if (v_.empty()) elev = worldToOcs(m.apply(ocsToWorld({0, 0, elevation_}, ext_.normal())), nn).z;
    ext_.setNormal(nn);
    elevation_ = elev;
    constWidth_ *= s;
    return eOk;
}

ErrorStatus LwPolyline::explode(std::vector<Entity*>& out) const
{
    std::vector<Piece> ps;
    pieces(ps);
    for (const Piece& p : ps) {
        Entity* e;
        if (p.arc) e = new Arc(Matrix3d::planeToWorld(p.normal).apply(p.center), p.normal, p.radius,
                               normalizeAngle(p.start), normalizeAngle(p.end));
        else e = new Line(p.a, p.b);
        e->setPropertiesFrom(this);
        out.push_back(e);
    }
    return eOk;
}

ErrorStatus LwPolyline::getGripPoints(std::vector<Point3>& pts) const
{
    // The frame taken once (callers read every vertex again after each
    // move of one), the same points as pointAt's.
    pts.reserve(pts.size() + v_.size());
    const Vector3 n = ext_.normal();
    // With the normal along +Z, plane coordinates and world coordinates are the same, so no matrix
    // is needed.
    if (n.x == 0 && n.y == 0 && n.z > 0) {
        for (const Vtx& v : v_) pts.push_back({v.x, v.y, elevation_});
        return eOk;
    }
    const Matrix3d m = Matrix3d::planeToWorld(n);
    for (const Vtx& v : v_) pts.push_back(m.apply({v.x, v.y, elevation_}));
    return eOk;
}

ErrorStatus LwPolyline::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    // The offset is converted once for all grips. Its height is dropped, so dragging a grip never
    // changes the elevation.
    const Vector3 lo = worldToOcsVector(off, ext_.normal());
    for (int i : idx)
        if (i >= 0 && i < numVerts()) {
            v_[static_cast<size_t>(i)].x += lo.x;
            v_[static_cast<size_t>(i)].y += lo.y;
        }
    return eOk;
}

ErrorStatus LwPolyline::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                       std::vector<Point3>& pts) const
{
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

ErrorStatus LwPolyline::getEndParam(double& p) const
{
    p = pathOf(this).endParam();
    return eOk;
}

bool LwPolyline::evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const
{
    return pathOf(this).evaluate(t, p, d1, d2);
}

ErrorStatus LwPolyline::getParamAtPoint(const Point3& p, double& param) const
{
    const Path path = pathOf(this);
    double d;
    const double t = path.closestParam(p, &d);
    if (d > 1e-9 * std::max(1.0, path.length())) return eInvalidInput;
    param = t;
    return eOk;
}

ErrorStatus LwPolyline::getDistAtParam(double t, double& dist) const
{
    const Path path = pathOf(this);
    if (t < -1e-12 || t > path.endParam() + 1e-12) return eInvalidInput;
    dist = path.distAtParam(t);
    return eOk;
}

ErrorStatus LwPolyline::getParamAtDist(double d, double& t) const
{
    const Path path = pathOf(this);
    if (d < -1e-12 || d > path.length() * (1 + 1e-12) + 1e-12) return eInvalidInput;
    t = path.paramAtDist(d);
    return eOk;
}

ErrorStatus LwPolyline::getClosestPointTo(const Point3& given, Point3& closest, bool extend) const
{
    const Path path = pathOf(this);
    if (path.pts.empty()) return eDegenerateGeometry;
    const double t = path.closestParam(given, nullptr, extend);
    if (t < 0 || t > path.endParam()) {
        // As for the older polyline, a parameter outside the range is evaluated on the first or
        // last segment, carried on past its end.
        const int i = t < 0 ? 0 : path.segments() - 1;
        Point3 q;
        path.segEval(i, t - i, q, nullptr, nullptr);
        closest = path.toWorld(q);
        return eOk;
    }
    path.evaluate(t, closest, nullptr, nullptr);
    return eOk;
}

ErrorStatus LwPolyline::getOffsetCurves(double d, std::vector<Entity*>& curves) const
{
    Path out;
    if (!pathOf(this).offset(d, out)) return eInvalidInput;
    auto* lw = lwFromPath(out, this);
    // lwFromPath sees its source only as an Entity and cannot copy the thickness, so it is set
    // here.
    lw->ext_.setThickness(ext_.thickness());
    curves.push_back(lw);
    return eOk;
}

ErrorStatus LwPolyline::getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const
{
    return splitPath(pathOf(this), params, this, curves);
}

ErrorStatus LwPolyline::extend(bool atStart, const Point3& p)
{
    const int n = numVerts();
    // There has to be a segment to extend, and a closed polyline has no free end.
    if (n < 2 || isClosed()) return eInvalidInput;
    const Point3 q = worldToOcs(p, ext_.normal());
    const int i0 = atStart ? 0 : n - 2;  // the end segment
    const Vtx& a = v_[static_cast<size_t>(i0)];
    const Vtx& b = v_[static_cast<size_t>(i0 + 1)];
    if (a.bulge == 0) {
        // The point must lie on the segment's line, beyond the end.
        const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        if (l == 0) return eDegenerateGeometry;
        // Divided by the segment's length, this is the distance of the point from the line. For a
        // segment from (0, 0) to (4, 0), the point (6, 0) gives 0 and is accepted.
        const double cross = (q.x - a.x) * dy - (q.y - a.y) * dx;
        if (std::fabs(cross) / l > 1e-9 * std::max(1.0, l)) return eInvalidInput;
        assertWriteEnabled();
        Vtx& v = v_[static_cast<size_t>(atStart ? 0 : n - 1)];
        v.x = q.x;
        v.y = q.y;
        return eOk;
    }
    Point3 c;
    double r, st, sw;
    // Yields the centre, radius, start angle and signed sweep of the end segment's arc. The new
    // point must lie on that circle, as only the sweep is going to change.
    bulgeArc({a.x, a.y, 0}, {b.x, b.y, 0}, a.bulge, c, r, st, sw);
    if (std::fabs(std::hypot(q.x - c.x, q.y - c.y) - r) > 1e-9 * std::max(1.0, r)) return eInvalidInput;
    assertWriteEnabled();
    const double aq = std::atan2(q.y - c.y, q.x - c.x);
    if (atStart) {
        const double end = st + sw;
        // The far end of the arc stays put, so the new sweep runs from the given point to the old
        // end angle. Its sign follows the old sweep, which keeps the arc's direction.
        double nsw = sw > 0 ? normalizeAngle(end - aq) : -normalizeAngle(aq - end);
        v_[0].x = q.x;
        v_[0].y = q.y;
        v_[0].bulge = std::tan(nsw / 4);
    } else {
        // Here the start angle is the fixed one. A half circle from angle 0 (bulge 1) taken on to
        // 270 degrees gets the bulge tan(67.5 degrees), about 2.414.
        double nsw = sw > 0 ? normalizeAngle(aq - st) : -normalizeAngle(st - aq);
        // The bulge belongs to the vertex that starts the last segment, while the point that moves
        // is the one after it.
        v_[static_cast<size_t>(n - 2)].bulge = std::tan(nsw / 4);
        v_[static_cast<size_t>(n - 1)].x = q.x;
        v_[static_cast<size_t>(n - 1)].y = q.y;
    }
    return eOk;
}

ErrorStatus LwPolyline::getArea(double& area) const
{
    area = std::fabs(pathOf(this).signedArea());
    return eOk;
}

}  // namespace cad
