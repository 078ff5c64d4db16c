// INSERT, HATCH, IMAGE, DIMENSION and VIEWPORT.
#include <algorithm>
#include <cmath>

#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Path.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {


// The comparison is exact, so a normal that is off by the smallest rounding still counts as tilted
// and gets its group 210 written.
bool isZ(const Vector3& n) { return n.x == 0 && n.y == 0 && n.z == 1; }

}  // namespace

// --- INSERT ----------------------------------------------------------------

BlockReference::BlockReference(const Point3& position, ObjectId blockId) : block_(blockId.stub())
{
    // The point is stored as given, in the coordinates of the reference's plane, with no
    // worldToOcs call. setPosition is the way to pass a world point for a tilted normal.
    ocsPos_ = position;
}

// Frees only the attributes that never joined a database. For those, appendAttribute made a bare
// stub that belongs to the reference. A stub with a db set belongs to that database and must not
// be deleted here.
BlockReference::~BlockReference()
{
    for (ObjectStub* s : attribs_)
        if (s && !s->db) {
            delete s->object;
            delete s;
        }
}

// The id is checked before anything is touched, so an id that is not a block table record leaves
// the reference as it was.
ErrorStatus BlockReference::setBlockTableRecord(ObjectId id)
{
    if (!objectCast<BlockTableRecord>(peek(id))) return eInvalidInput;
    assertWriteEnabled();
    block_ = id.stub();
    // block_ and pendingName_ are two forms of one link: the name only stands in while the record
    // is unknown, so setting the record drops it.
    pendingName_.clear();
    return eOk;
}

// Gives the record's name when the link is resolved, otherwise the name read from the file, so a
// reference to a block that was not found is still written back under that name.
std::u16string BlockReference::blockName() const
{
    if (block_) return recordName(block_);
    return pendingName_;
}

// Second attempt at a link that dxfInFields could not make, for instance because the block came
// later in the input. The name is cleared only on success, so a failed call can be repeated once
// the block exists.
void BlockReference::resolveReferences(Database* db)
{
    if (!block_ && !pendingName_.empty()) {
        block_ = findRecord(db, kBlockTable, pendingName_);
        if (block_) pendingName_.clear();
    }
}

Point3 BlockReference::position() const { return ocsToWorld(ocsPos_, normal_); }

void BlockReference::setPosition(const Point3& p)
{
    assertWriteEnabled();
    ocsPos_ = worldToOcs(p, normal_);
}

void BlockReference::setNormal(const Vector3& n)
{
    assertWriteEnabled();
    // The world position must be taken before normal_ changes, because position() converts with
    // the current normal. Taken afterwards, the reference would jump to another place.
    const Point3 p = position();
    normal_ = n.normal();
    ocsPos_ = worldToOcs(p, normal_);
}

void BlockReference::setArray(int cols, int rows, double cs, double rs)
{
    assertWriteEnabled();
    // Counts below 1 become 1, since explode and getGeomExtents take at least one cell for
    // granted: a count of 0 would make explode yield nothing.
    cols_ = static_cast<int16_t>(std::max(cols, 1));
    rows_ = static_cast<int16_t>(std::max(rows, 1));
    colSpacing_ = cs;
    rowSpacing_ = rs;
}

// Matrix from block coordinates to world, applied right to left: base point to the origin, scale,
// rotate, move to ocsPos_, then tilt to the normal. With base (1,0,0), scale 2, rotation 90
// degrees, ocsPos_ (10,0,0) and normal Z, the block point (3,0,0) goes to (2,0,0), (4,0,0),
// (0,4,0) and ends at (10,4,0). Any other order would scale or turn the offsets as well.
Matrix3d BlockReference::blockTransform() const
{
    Point3 base;
    if (auto* b = objectCast<BlockTableRecord>(peek(block_))) base = b->origin();
    Matrix3d s;
    s.m[0][0] = scale_.x;
    s.m[1][1] = scale_.y;
    s.m[2][2] = scale_.z;
    return Matrix3d::planeToWorld(normal_) * Matrix3d::translation(ocsPos_) *
           Matrix3d::rotation(rotation_, kZAxis, kOrigin) * s * Matrix3d::translation(-base);
}

// Adds an attribute in one of two ways, depending on whether the reference is itself in a
// database. An attribute that already has a stub is refused, because it has an owner.
ErrorStatus BlockReference::appendAttribute(ObjectId& id, Attribute* a)
{
    id = ObjectId();
    if (!a) return eNullObjectId;
    if (a->stub()) return eAlreadyInDb;
    assertWriteEnabled();
    Database* db = database();
    // Outside a database there is no id to give out: the attribute gets a bare stub owned by this
    // reference, and id stays null although the call succeeds.
    if (!db) {
        auto* s = new ObjectStub();
        s->object = a;
        attribs_.push_back(s);
        return eOk;
    }
    ErrorStatus es = db->addObject(id, a, objectId());
    if (es != eOk) return es;
    attribs_.push_back(id.stub());
    // The closing SequenceEnd is made once, with the first attribute added in a database, and is
    // owned by the reference like the attributes. Later calls find seqend_ set and leave it.
    if (!seqend_) {
        auto* se = new SequenceEnd();
        se->setPropertiesFrom(this);
        ObjectId sid;
        db->addObject(sid, se, objectId());
        seqend_ = sid.stub();
    }
    return eOk;
}

// Erased attributes stay in attribs_ and are filtered out here unless asked for. Stubs without a
// loaded object are skipped in both cases.
std::vector<ObjectId> BlockReference::attributeIds(bool withErased) const
{
    std::vector<ObjectId> r;
    for (ObjectStub* s : attribs_)
        if (s->object && (withErased || !(s->flags & ObjectStub::kErased))) r.push_back(ObjectId(s));
    return r;
}

// Writes the reference with its default values left out: unit scales, zero rotation, a single cell
// and a Z normal produce no groups. dxfInFields sets these same defaults before it reads, so both
// must change together.
ErrorStatus BlockReference::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    // One more column or row than 1 turns the reference into an array, which has its own subclass
    // marker and the four groups for counts and spacings.
    const bool minsert = cols_ > 1 || rows_ > 1;
    f->writeString(100, minsert ? u"AcDbMInsertBlock" : u"AcDbBlockReference");
    bool live = false;
    for (ObjectStub* s : attribs_)
        if (s->object && !(s->flags & ObjectStub::kErased)) live = true;
    // Group 66 announces attributes, so it is written only when at least one is not erased.
    if (live) f->writeInt16(66, 1);
    f->writeString(2, blockName());
    f->writePoint3d(10, ocsPos_);
    if (scale_.x != 1) f->writeDouble(41, scale_.x);
    if (scale_.y != 1) f->writeDouble(42, scale_.y);
    if (scale_.z != 1) f->writeDouble(43, scale_.z);
    if (rotation_ != 0) f->writeDouble(50, rotation_);
    if (minsert) {
        f->writeInt16(70, cols_);
        f->writeInt16(71, rows_);
        f->writeDouble(44, colSpacing_);
        f->writeDouble(45, rowSpacing_);
    }
    if (!isZ(normal_)) f->writeVector3d(210, normal_);
    return eOk;
}

// Resets every field that can be missing from the input and then reads the groups, under either of
// the two markers that dxfOutFields writes.
ErrorStatus BlockReference::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    if (!f->atSubclassData(u"AcDbBlockReference")) f->enterSubclass(u"AcDbMInsertBlock");
    block_ = nullptr;
    pendingName_.clear();
    ocsPos_ = {};
    scale_ = {1, 1, 1};
    normal_ = kZAxis;
    rotation_ = colSpacing_ = rowSpacing_ = 0;
    cols_ = rows_ = 1;
    // The filer's database comes first, because the reference may not have joined one yet while it
    // is being read.
    Database* db = f->database() ? f->database() : database();
    Group g;
    // Kept as a lambda since it may have to run twice: once for the plain reference and once more
    // when an array marker follows it.
    auto read = [&]() {
        while (f->readItem(g) == eOk) {
            switch (g.code) {
            // The flag is consumed and not stored; dxfOutFields works it out again from the
            // attributes that are alive.
            case 66: break;
            case 2:
                block_ = findRecord(db, kBlockTable, g.s);
                // An unknown block is no error here: its name is kept for resolveReferences.
                if (!block_) pendingName_ = g.s;
                break;
            case 10: ocsPos_ = g.point(); break;
            case 41: scale_.x = g.d[0]; break;
            case 42: scale_.y = g.d[0]; break;
            case 43: scale_.z = g.d[0]; break;
            case 50: rotation_ = g.d[0]; break;
            case 70: cols_ = static_cast<int16_t>(std::max<int64_t>(g.i, 1)); break;
            case 71: rows_ = static_cast<int16_t>(std::max<int64_t>(g.i, 1)); break;
            case 44: colSpacing_ = g.d[0]; break;
            case 45: rowSpacing_ = g.d[0]; break;
            case 210: normal_ = g.point().normal(); break;
            default: f->leaveUnread(); break;
            }
        }
    };
    read();
    // Input may carry the array groups in a second subclass after AcDbBlockReference. The second
    // pass adds to the fields of the first, as the reset is outside the lambda.
    if (f->atSubclassData(u"AcDbMInsertBlock")) read();
    return eOk;
}

void BlockReference::pieces(std::vector<Piece>& out) const
{
    // The block's entities as placed (for selection and snapping).
    auto* b = objectCast<BlockTableRecord>(peek(block_));
    if (!b) return;
    // Counts the nesting on this thread: a block reference inside the block calls pieces again
    // through its entity. Seventeen levels run and the next returns at once. Code added between
    // the increment and the decrement must not return early, or the count would stay too high for
    // later calls.
    static thread_local int depth = 0;
    if (depth > 16) return;  // blocks that contain themselves
    ++depth;
    const Matrix3d m = blockTransform();
    for (ObjectStub* s : b->entityStubs()) {
        if (!s->object || (s->flags & ObjectStub::kErased)) continue;
        auto* e = objectCast<Entity>(s->object);
        // Attribute definitions are templates in the block and are not part of what a placed
        // reference shows.
        if (!e || objectCast<AttributeDefinition>(e)) continue;
        std::vector<Piece> ps;
        e->pieces(ps);
        for (Piece p : ps) {
            if (p.arc) {
                // Placed arcs: points carried, centre and radius recomputed.
                const Point3 wc = m.apply(Matrix3d::planeToWorld(p.normal).apply(p.center));
                const Point3 wa = m.apply(p.a), wb = m.apply(p.b);
                // Only the sizes of the x and y scales are compared, with a relative tolerance, so
                // a mirrored block such as (-2, 2) still keeps its arcs. With unequal sizes the
                // arc is passed on as the straight line between its placed ends.
                bool uniform = std::fabs(std::fabs(scale_.x) - std::fabs(scale_.y)) <= 1e-12 * std::fabs(scale_.x);
                if (!uniform) {
                    Piece l;
                    l.a = wa;
                    l.b = wb;
                    out.push_back(l);
                    continue;
                }
                Vector3 n = m.applyVector(p.normal).normal();
                // An odd number of negative scales reverses the sense of rotation as seen along
                // the carried normal. The arc then has to run from its former end to its former
                // start to stay counter-clockwise.
                const bool mirrored = scale_.x * scale_.y * scale_.z < 0;
                p.normal = n;
                p.center = worldToOcs(wc, n);
                p.radius *= std::fabs(scale_.x);
                Point3 la = worldToOcs(wa, n), lb = worldToOcs(wb, n);
                if (mirrored && !p.full) std::swap(la, lb);
                if (!p.full) {
                    p.start = std::atan2(la.y - p.center.y, la.x - p.center.x);
                    // The end is stored as start plus a counter-clockwise sweep, so it does not
                    // fall below the start when the arc crosses the atan2 jump. For 170 and -170
                    // degrees the sweep is 20, and the end becomes 190 degrees.
                    p.end = p.start + normalizeAngle(std::atan2(lb.y - p.center.y, lb.x - p.center.x) - p.start);
                }
                // The end points are exchanged in the same case as the angles, so that a stays the
                // point at start and b the point at end.
                p.a = mirrored ? wb : wa;
                p.b = mirrored ? wa : wb;
            } else {
                p.a = m.apply(p.a);
                p.b = m.apply(p.b);
            }
            out.push_back(p);
        }
    }
    --depth;
}

ErrorStatus BlockReference::getGeomExtents(Extents3d& e) const
{
    auto* b = objectCast<BlockTableRecord>(peek(block_));
    // Without a resolved block the insertion point is the only place known, and it is reported as
    // the extents with success.
    if (!b) {
        e.add(position());
        return eOk;
    }
    static thread_local int depth = 0;
    // The same guard as in pieces, with a counter of its own: a block that contains itself stops
    // after seventeen levels, and the innermost call adds nothing.
    if (depth > 16) return eOk;
    ++depth;
    const Matrix3d m = blockTransform();
    bool any = false;
    for (ObjectStub* s : b->entityStubs()) {
        if (!s->object || (s->flags & ObjectStub::kErased)) continue;
        auto* ent = objectCast<Entity>(s->object);
        if (!ent || objectCast<AttributeDefinition>(ent)) continue;
        Extents3d be;
        if (ent->getGeomExtents(be) != eOk || be.isEmpty()) continue;
        // Carries the eight corners of the entity's own box, each bit of k choosing min or max on
        // one axis: k = 5 gives max x, min y, max z. All eight are needed since a rotation can
        // make any of them the outermost. The result encloses the entity but can be larger than a
        // tight box.
        for (int k = 0; k < 8; ++k)
            e.add(m.apply({k & 1 ? be.max.x : be.min.x, k & 2 ? be.max.y : be.min.y, k & 4 ? be.max.z : be.min.z}));
        any = true;
    }
    --depth;
    // Attributes are added without the block matrix because they are already stored at their final
    // place.
    for (ObjectStub* s : attribs_)
        if (s->object && !(s->flags & ObjectStub::kErased)) {
            Extents3d ae;
            if (static_cast<Entity*>(s->object)->getGeomExtents(ae) == eOk) {
                e.add(ae);
                any = true;
            }
        }
    // An empty block with no attributes still gets a valid box, made of the insertion point alone.
    if (!any) e.add(position());
    if (cols_ > 1 || rows_ > 1) {
        const Vector3 dx = ocsToWorldVector({std::cos(rotation_), std::sin(rotation_), 0}, normal_) * (colSpacing_ * (cols_ - 1));
        const Vector3 dy = ocsToWorldVector({-std::sin(rotation_), std::cos(rotation_), 0}, normal_) * (rowSpacing_ * (rows_ - 1));
        const Extents3d base = e;
        e.add(base.min + dx + dy);
        e.add(base.max + dx + dy);
        e.add(base.min + dx);
        e.add(base.max + dy);
    }
    return eOk;
}

// Carries the block's x, y and normal directions through the matrix and reads the new frame from
// the results. Each scale factor is multiplied by the growth of its own direction, and the array
// spacings follow x and y: a uniform factor of 3 turns z scale 2 into 6 and row spacing 10 into
// 30.
ErrorStatus BlockReference::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    const Vector3 ax = ocsXAxis(normal_), ay = normal_.cross(ax);
    const Vector3 dir = ax * std::cos(rotation_) + ay * std::sin(rotation_);
    const Vector3 up = ax * -std::sin(rotation_) + ay * std::cos(rotation_);
    // These directions and the position below depend on the old normal_, rotation_ and ocsPos_, so
    // they are computed before any field is assigned. The check that follows can then still refuse
    // without undoing anything.
    const Vector3 tdir = m.applyVector(dir), tup = m.applyVector(up), tn = m.applyVector(normal_);
    const Point3 p = m.apply(position());
    // A matrix that flattens an axis leaves no frame for the block: refused,
    // the reference as it was.
    if (tdir.length() < 1e-12 || tup.length() < 1e-12 || tn.length() < 1e-12) return eInvalidInput;
    Vector3 n = tn.normal();
    const bool mirrored = tdir.cross(tup).dot(tn) < 0;
    normal_ = n;
    ocsPos_ = worldToOcs(p, normal_);
    const Vector3 ld = worldToOcsVector(tdir, normal_);
    rotation_ = normalizeAngle(std::atan2(ld.y, ld.x));
    scale_.x *= tdir.length() * (mirrored ? -1 : 1);
    scale_.y *= tup.length();
    scale_.z *= tn.length();
    colSpacing_ *= tdir.length();
    rowSpacing_ *= tup.length();
    for (ObjectStub* s : attribs_) {
        if (!s->object) continue;
        Object* o = nullptr;
        // An attribute in a database is opened for writing around its change, even if erased ones
        // are in the list too; one with a bare stub has nothing to open. Only what was opened here
        // is closed again, so an attribute held open elsewhere is left open.
        const bool opened = s->db && openObject(o, ObjectId(s), OpenMode::Write, true) == eOk;
        static_cast<Entity*>(s->object)->transformBy(m);
        if (opened) o->close();
    }
    return eOk;
}

// Appends transformed copies of the block's entities to out, one set for each cell of the array,
// row by row. The copies are in no database and out holds the only pointers to them. A missing
// block gives eInvalidInput with nothing added.
ErrorStatus BlockReference::explode(std::vector<Entity*>& out) const
{
    auto* b = objectCast<BlockTableRecord>(peek(block_));
    if (!b) return eInvalidInput;
    const Matrix3d base = blockTransform();
    const Vector3 dx = ocsToWorldVector({std::cos(rotation_), std::sin(rotation_), 0}, normal_);
    const Vector3 dy = ocsToWorldVector({-std::sin(rotation_), std::cos(rotation_), 0}, normal_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            // The cell offset is multiplied on the left, so it acts in world space after the block
            // has been placed. With rotation 0 and column spacing 10, column 2 is moved by
            // (20,0,0), whatever the block's scale.
            const Matrix3d m = Matrix3d::translation(dx * (colSpacing_ * c) + dy * (rowSpacing_ * r)) * base;
            for (ObjectStub* s : b->entityStubs()) {
                if (!s->object || (s->flags & ObjectStub::kErased)) continue;
                auto* e = objectCast<Entity>(s->object);
                if (!e) continue;
                Entity* copy = nullptr;
                ErrorStatus es = e->getTransformedCopy(m, copy);
                if (es != eOk && (objectCast<Circle>(e) || objectCast<Arc>(e))) {
                    // A circle under an uneven scale becomes an ellipse.
                    Ellipse* el = nullptr;
                    if (auto* ci = objectCast<Circle>(e))
                        el = new Ellipse(ci->center(), ci->normal(), ocsXAxis(ci->normal()) * ci->radius(), 1.0);
                    else {
                        auto* a = static_cast<Arc*>(e);
                        el = new Ellipse(a->center(), a->normal(), ocsXAxis(a->normal()) * a->radius(), 1.0,
                                         a->startAngle(), a->startAngle() + a->totalAngle());
                    }
                    el->setPropertiesFrom(e);
                    // The ellipse is handed over only if it could be transformed. Otherwise it is
                    // deleted here, and the entity is skipped just below.
                    if (el->transformBy(m) == eOk) copy = el;
                    else delete el;
                }
                if (!copy) continue;
                // BYBLOCK properties take the reference's.
                if (copy->colorIndex() == 0) copy->setColorIndex(colorIndex());
                // Contents drawn on layer 0 take over the layer of the reference; contents on
                // other layers keep theirs.
                if (copy->layer() == u"0") copy->setLayer(layerId());
                out.push_back(copy);
            }
        }
    return eOk;
}

ErrorStatus BlockReference::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(position());
    return eOk;
}

// The insertion point is the single grip, with index 0. Moving it goes through transformBy, so the
// attributes move along.
ErrorStatus BlockReference::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    if (std::find(idx.begin(), idx.end(), 0) != idx.end()) return transformBy(Matrix3d::translation(off));
    return eOk;
}

ErrorStatus BlockReference::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                           std::vector<Point3>& pts) const
{
    // The insertion mode is answered here with the position; the other modes are left to the base
    // class.
    if (mode == OsnapMode::Insertion) {
        pts.push_back(position());
        return eOk;
    }
    return Entity::getOsnapPoints(mode, pick, last, pts);
}

// --- HATCH -----------------------------------------------------------------

void Hatch::removeLoopAt(int i)
{
    // An index out of range is ignored silently, before write access is demanded.
    if (i < 0 || i >= numLoops()) return;
    assertWriteEnabled();
    loops_.erase(loops_.begin() + i);
}

namespace {

// Writes one boundary edge: its type in group 72, then the groups of that type. The same codes
// mean different things by type: group 11 is the end of a line, the major axis vector of an
// ellipse, or a fit point of a spline. The reader therefore depends on 72 coming first.
void writeEdge(DxfFiler* f, const Hatch::Edge& e)
{
    f->writeInt16(72, e.type);
    switch (e.type) {
    case 1:
        f->writePoint2d(10, e.a);
        f->writePoint2d(11, e.b);
        break;
    case 2:
        f->writePoint2d(10, e.a);
        f->writeDouble(40, e.radius);
        f->writeDouble(50, e.start);
        f->writeDouble(51, e.end);
        f->writeInt16(73, e.ccw ? 1 : 0);
        break;
    case 3:
        f->writePoint2d(10, e.a);
        f->writePoint2d(11, e.b);
        f->writeDouble(40, e.ratio);
        f->writeDouble(50, e.start);
        f->writeDouble(51, e.end);
        f->writeInt16(73, e.ccw ? 1 : 0);
        break;
    case 4:
        f->writeInt32(94, e.degree);
        f->writeInt16(73, e.rational ? 1 : 0);
        f->writeInt16(74, e.periodic ? 1 : 0);
        f->writeInt32(95, static_cast<int32_t>(e.knots.size()));
        f->writeInt32(96, static_cast<int32_t>(e.ctrl.size()));
        for (double k : e.knots) f->writeDouble(40, k);
        for (size_t k = 0; k < e.ctrl.size(); ++k) {
            f->writePoint2d(10, e.ctrl[k]);
            // A rational spline needs one weight for each control point, so missing ones are
            // written as 1.
            if (e.rational) f->writeDouble(42, k < e.weights.size() ? e.weights[k] : 1.0);
        }
        // The fit data is written from R2010 on only. The group 97 here counts fit points, while
        // the one after the edges counts the loop's source objects.
        if (f->dxfVersion() >= DxfVersion::R2010) {
            f->writeInt32(97, static_cast<int32_t>(e.fit.size()));
            for (const Point3& p : e.fit) f->writePoint2d(11, p);
            if (!e.fit.empty()) {
                f->writePoint2d(12, e.startTangent);
                f->writePoint2d(13, e.endTangent);
            }
        }
        break;
    }
}

}  // namespace

// Writes the head, the loops, the pattern and the seeds in a fixed order. The order is part of the
// format, as codes such as 10, 72 and 97 are told apart by where they stand; moving a block of
// groups would change their meaning for dxfInFields.
ErrorStatus Hatch::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbHatch");
    // Only the z value carries information: the hatch's plane is its normal and this elevation,
    // and all boundary points are two-dimensional within it.
    f->writePoint3d(10, {0, 0, elevation_});
    f->writeVector3d(210, normal_);
    f->writeString(2, pattern_);
    f->writeInt16(70, solid_ ? 1 : 0);
    f->writeInt16(71, assoc_ ? 1 : 0);
    f->writeInt32(91, static_cast<int32_t>(loops_.size()));
    for (const Loop& l : loops_) {
        f->writeInt32(92, l.type);
        if (l.isPolyline()) {
            // Bulges are written for all vertices or for none, and group 72 says which. One
            // non-zero bulge makes every vertex carry a group 42, with 0 for those that have none
            // stored.
            bool bulged = false;
            for (double b : l.bulges)
                if (b != 0) bulged = true;
            f->writeInt16(72, bulged ? 1 : 0);
            f->writeInt16(73, l.closed ? 1 : 0);
            f->writeInt32(93, static_cast<int32_t>(l.vertices.size()));
            for (size_t k = 0; k < l.vertices.size(); ++k) {
                f->writePoint2d(10, l.vertices[k]);
                if (bulged) f->writeDouble(42, k < l.bulges.size() ? l.bulges[k] : 0.0);
            }
        } else {
            f->writeInt32(93, static_cast<int32_t>(l.edges.size()));
            for (const Edge& e : l.edges) writeEdge(f, e);
        }
        f->writeInt32(97, static_cast<int32_t>(l.sources.size()));
        for (ObjectStub* s : l.sources) f->writeObjectId(330, ObjectId(s));
    }
    f->writeInt16(75, style_);
    f->writeInt16(76, patternType_);
    if (!solid_) {
        f->writeDouble(52, angle_);
        f->writeDouble(41, scale_);
        f->writeInt16(77, double_ ? 1 : 0);
        // The lines written are the effective ones, not lines_ itself, and the count and the loop
        // must use the same list.
        const std::vector<PatternLine> lines = effectivePatternLines();
        f->writeInt16(78, static_cast<int>(lines.size()));
        for (const PatternLine& p : lines) {
            f->writeDouble(53, p.angle);
            f->writeDouble(43, p.base.x);
            f->writeDouble(44, p.base.y);
            f->writeDouble(45, p.offset.x);
            f->writeDouble(46, p.offset.y);
            f->writeInt16(79, static_cast<int>(p.dashes.size()));
            for (double d : p.dashes) f->writeDouble(49, d);
        }
    }
    if (hasPixel_) f->writeDouble(47, pixelSize_);
    f->writeInt32(98, static_cast<int32_t>(seeds_.size()));
    for (const Point3& p : seeds_) f->writePoint2d(10, p);
    return eOk;
}

// Reads the groups in their written order with the state st. A group 10 is the elevation in the
// head, a vertex or edge point in a loop, and a seed after group 98. All fields are reset first,
// because the lists are filled by appending.
ErrorStatus Hatch::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbHatch");
    pattern_ = u"SOLID";
    normal_ = kZAxis;
    elevation_ = angle_ = pixelSize_ = 0;
    scale_ = spacing_ = 1;
    patternType_ = 1;
    style_ = 0;
    solid_ = true;
    assoc_ = double_ = hasPixel_ = false;
    loops_.clear();
    lines_.clear();
    seeds_.clear();
    // A state machine over the groups, which repeat codes with meanings by
    // place.
    enum class St { Head, InLoop, InEdge, AfterLoops, Lines, Seeds } st = St::Head;
    // These point into the vectors being filled and refer only to the newest item. Growing a
    // vector can move its items, so each pointer is set again right after emplace_back.
    Loop* loop = nullptr;
    Edge* edge = nullptr;
    PatternLine* line = nullptr;
    int loopsLeft = 0, itemsLeft = 0;
    Group g;
    while (f->readItem(g) == eOk) {
        const int c = g.code;
        if (st == St::Head) {
            switch (c) {
            case 10: elevation_ = g.d[2]; continue;
            case 210: normal_ = g.point(); continue;
            case 2: pattern_ = g.s; continue;
            case 70: solid_ = g.i != 0; continue;
            case 71: assoc_ = g.i != 0; continue;
            // The count only decides whether loops follow at all, and it is limited to 0 through
            // 1048576. The loops themselves are counted by their group 92, so a wrong number here
            // does no more than pick the next state.
            case 91: loopsLeft = static_cast<int>(std::clamp<int64_t>(g.i, 0, 1 << 20)); st = loopsLeft ? St::InLoop : St::AfterLoops; continue;
            default: f->leaveUnread(); continue;
            }
        }
        if (st == St::InLoop || st == St::InEdge) {
            if (c == 92) {
                loops_.emplace_back();
                loop = &loops_.back();
                loop->type = static_cast<int>(g.i);
                // A new loop must not inherit the edge of the one before: its groups would be
                // stored in the previous loop, through a pointer that may no longer be valid.
                edge = nullptr;
                itemsLeft = 0;
                st = St::InLoop;
                continue;
            }
            if (!loop) { f->leaveUnread(); continue; }
            if (loop->isPolyline()) {
                switch (c) {
                case 72: continue;
                case 73: loop->closed = g.i != 0; continue;
                case 93: continue;
                // A zero bulge is added with each vertex to keep both lists the same length; a
                // group 42 that follows replaces it.
                case 10: loop->vertices.push_back({g.d[0], g.d[1], 0}); loop->bulges.push_back(0); continue;
                case 42: if (!loop->bulges.empty()) loop->bulges.back() = g.d[0]; continue;
                default: break;
                }
            } else {
                if (c == 93) continue;
                if (c == 72) {
                    loop->edges.emplace_back();
                    edge = &loop->edges.back();
                    edge->type = static_cast<int>(g.i);
                    st = St::InEdge;
                    continue;
                }
                // Offers the group to the current edge according to its type. Groups the edge does
                // not use drop through to the checks for source objects and the end of the loops.
                if (edge) {
                    bool used = true;
                    switch (edge->type) {
                    case 1:
                        if (c == 10) edge->a = {g.d[0], g.d[1], 0};
                        else if (c == 11) edge->b = {g.d[0], g.d[1], 0};
                        else used = false;
                        break;
                    case 2:
                    case 3:
                        if (c == 10) edge->a = {g.d[0], g.d[1], 0};
                        else if (c == 11) edge->b = {g.d[0], g.d[1], 0};
                        else if (c == 40) { if (edge->type == 2) edge->radius = g.d[0]; else edge->ratio = g.d[0]; }
                        else if (c == 50) edge->start = g.d[0];
                        else if (c == 51) edge->end = g.d[0];
                        else if (c == 73) edge->ccw = g.i != 0;
                        else used = false;
                        break;
                    case 4:
                        if (c == 94) edge->degree = static_cast<int>(g.i);
                        else if (c == 73) edge->rational = g.i != 0;
                        else if (c == 74) edge->periodic = g.i != 0;
                        else if (c == 95 || c == 96) {}
                        else if (c == 40) edge->knots.push_back(g.d[0]);
                        else if (c == 10) edge->ctrl.push_back({g.d[0], g.d[1], 0});
                        else if (c == 42) edge->weights.push_back(g.d[0]);
                        else if (c == 97) { itemsLeft = static_cast<int>(g.i); (void)itemsLeft; }
                        else if (c == 11) edge->fit.push_back({g.d[0], g.d[1], 0});
                        else if (c == 12) { edge->startTangent = {g.d[0], g.d[1], 0}; edge->hasTangents = true; }
                        else if (c == 13) { edge->endTangent = {g.d[0], g.d[1], 0}; edge->hasTangents = true; }
                        else used = false;
                        break;
                    default: used = false; break;
                    }
                    if (used) continue;
                }
            }
            if (c == 97) continue;  // number of source objects
            if (c == 330) {
                if (g.id) loop->sources.push_back(g.id);
                continue;
            }
            st = St::AfterLoops;  // fall through to the tail
        }
        if (st == St::AfterLoops || st == St::Lines || st == St::Seeds) {
            switch (c) {
            case 75: style_ = static_cast<int16_t>(g.i); continue;
            case 76: patternType_ = static_cast<int16_t>(g.i); continue;
            case 52: angle_ = g.d[0]; continue;
            case 41: scale_ = g.d[0]; continue;
            case 77: double_ = g.i != 0; continue;
            case 78: st = St::Lines; continue;
            case 53: lines_.emplace_back(); line = &lines_.back(); line->angle = g.d[0]; continue;
            case 43: if (line) line->base.x = g.d[0]; continue;
            case 44: if (line) line->base.y = g.d[0]; continue;
            case 45: if (line) line->offset.x = g.d[0]; continue;
            case 46: if (line) line->offset.y = g.d[0]; continue;
            case 79: continue;
            case 49: if (line) line->dashes.push_back(g.d[0]); continue;
            case 47: pixelSize_ = g.d[0]; hasPixel_ = true; continue;
            case 98: st = St::Seeds; continue;
            // A point counts as a seed only after group 98 has been seen; before that it is handed
            // back as unread.
            case 10: if (st == St::Seeds) { seeds_.push_back({g.d[0], g.d[1], 0}); continue; } break;
            default: break;
            }
            f->leaveUnread();
        }
    }
    // For this pattern type the spacing is not read directly but taken as the length of the first
    // line's offset: an offset of (3,4) gives 5. Other types keep the spacing of 1 set above.
    if (patternType_ == 0 && lines_.size() >= 1) {
        const Point3& o = lines_[0].offset;
        spacing_ = std::hypot(o.x, o.y);
    }
    return eOk;
}

// Turns a boundary loop into one closed path at the hatch's elevation, for the area and the
// extents. Each edge adds its start and inner points but not its end, because the first point of
// the next edge, or the closing of the path, supplies that.
Path hatchLoopPath(const Hatch::Loop& l, const Hatch* h)
{
    Path p;
    p.normal = h->normal();
    p.closed = true;
    if (l.isPolyline()) {
        for (size_t k = 0; k < l.vertices.size(); ++k) {
            p.pts.push_back({l.vertices[k].x, l.vertices[k].y, h->elevation()});
            p.bulges.push_back(k < l.bulges.size() ? l.bulges[k] : 0);
        }
        return p;
    }
    // Edges: lines and arcs become bulged segments, others chords.
    for (const Hatch::Edge& e : l.edges) {
        switch (e.type) {
        case 1:
            p.pts.push_back({e.a.x, e.a.y, h->elevation()});
            p.bulges.push_back(0);
            break;
        case 2: {
            double s = e.start, t = e.end;
            double sweep = normalizeAngle(t - s);
            // Equal start and end angles, as with 0 and a full turn, come out as a sweep of 0 and
            // stand for the whole circle.
            if (sweep == 0) sweep = 2 * kPi;
            // The angles of a clockwise arc are stored measured the other way round, so both the
            // start and the sweep change sign: 0 to 90 degrees runs from 0 down to -90.
            if (!e.ccw) {
                s = -s;
                sweep = -sweep;
            }
            // Two halves, so that a whole circle keeps its area.
            for (int half = 0; half < 2; ++half) {
                const double a = s + sweep * half / 2;
                p.pts.push_back({e.a.x + e.radius * std::cos(a), e.a.y + e.radius * std::sin(a), h->elevation()});
                // A bulge is the tangent of a quarter of the segment's angle. Each half covers
                // sweep / 2, hence sweep / 8; a full circle gives two half circles with bulge
                // tan(pi/4) = 1.
                p.bulges.push_back(std::tan(sweep / 8));
            }
            break;
        }
        default: {
            // Ellipses and splines are sampled with 64 points. The last sample stops one step
            // short of the end, so that it does not repeat the start of the next edge.
            const int n = 64;
            for (int k = 0; k < n; ++k) {
                Point3 q = e.a;
                if (e.type == 3) {
                    double s = e.start, t = e.end;
                    double sweep = normalizeAngle(t - s);
                    if (sweep == 0) sweep = 2 * kPi;
                    const double a = s + sweep * k / n;
                    // b is the major axis as a vector from the centre. The minor axis is that
                    // vector turned by 90 degrees and shortened by the ratio: (4,0) with ratio 0.5
                    // gives (0,2).
                    const Vector3 maj = e.b, mi = Vector3(-e.b.y, e.b.x, 0) * e.ratio;
                    q = e.a + maj * std::cos(a) + mi * std::sin(a);
                } else if (!e.ctrl.empty()) {
                    // A spline is followed along its control points rather than evaluated. The
                    // index spreads the 64 samples over them: with 4 control points, samples 0 to
                    // 15 all take the first.
                    q = e.ctrl[static_cast<size_t>(k) * e.ctrl.size() / n];
                }
                p.pts.push_back({q.x, q.y, h->elevation()});
                p.bulges.push_back(0);
            }
        }
        }
    }
    return p;
}

// Adds the area of each loop, with the sign given by its nesting. An outline of 100 with a hole of
// 40 and an island of 10 inside the hole gives 100 - 40 + 10 = 70.
ErrorStatus Hatch::getArea(double& area) const
{
    // Loops inside an odd number of others are holes, whatever their flags.
    std::vector<std::vector<Point3>> rings;
    std::vector<double> areas;
    for (const Loop& l : loops_) {
        const Path p = hatchLoopPath(l, this);
        areas.push_back(std::fabs(p.signedArea()));
        std::vector<Point3> ring;
        // Sixteen points for each segment make a polygon close to curved sides. It serves only the
        // nesting test; the areas come from the path itself, bulges included.
        const int n = std::max(1, p.segments()) * 16;
        for (int k = 0; k < n; ++k) {
            Point3 q;
            p.segEval(std::min(k / 16, std::max(0, p.segments() - 1)), (k % 16) / 16.0, q, nullptr, nullptr);
            ring.push_back(q);
        }
        rings.push_back(std::move(ring));
    }
    // Even-odd test: each polygon side crossed by the ray from q towards larger x flips the
    // result. A side is used only when its ends lie on different sides of q's height, which also
    // keeps the division from meeting a zero difference.
    auto inside = [](const std::vector<Point3>& poly, const Point3& q) {
        bool in = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            if (((poly[i].y > q.y) != (poly[j].y > q.y)) &&
                q.x < (poly[j].x - poly[i].x) * (q.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                in = !in;
        return in;
    };
    area = 0;
    for (size_t k = 0; k < rings.size(); ++k) {
        if (rings[k].empty()) continue;
        int depth = 0;
        // One point of a loop decides for the whole loop, which relies on loops that do not cross
        // one another.
        for (size_t j = 0; j < rings.size(); ++j)
            if (j != k && rings[j].size() > 2 && inside(rings[j], rings[k][0])) ++depth;
        area += depth % 2 ? -areas[k] : areas[k];
    }
    return eOk;
}

ErrorStatus Hatch::getGeomExtents(Extents3d& e) const
{
    bool any = false;
    for (const Loop& l : loops_) {
        std::vector<Piece> ps;
        hatchLoopPath(l, this).pieces(ps);
        for (const Piece& p : ps) {
            e.add(p.a);
            e.add(p.b);
            any = true;
        }
    }
    // A hatch whose loops yield no pieces has no extents, which the caller learns from the error;
    // e is then unchanged.
    return any ? eOk : eDegenerateGeometry;
}

// Moves the hatch only by matrices that keep shapes in its plane similar, and brings its boundary,
// seeds and pattern into the new plane's coordinates.
ErrorStatus Hatch::transformBy(const Matrix3d& m)
{
    const Vector3 ax = ocsXAxis(normal_), ay = normal_.cross(ax);
    const Vector3 a = m.applyVector(ax), b = m.applyVector(ay);
    // The images of the plane's two axes must stay equally long and perpendicular, within a
    // relative tolerance, since circular arcs could not be kept otherwise. Scaling by 2 in x and 1
    // in y gives lengths 2 and 1 and is refused, before write access is asked for and with the
    // hatch unchanged.
    if (std::fabs(a.length() - b.length()) > 1e-10 * a.length() || std::fabs(a.dot(b)) > 1e-10 * a.length() * b.length())
        return eNotApplicable;
    assertWriteEnabled();
    const Vector3 nn = m.applyVector(normal_).normal();
    const bool mirrored = a.cross(b).dot(m.applyVector(normal_)) < 0;
    // After the check above a single factor holds for every direction in the plane, so it can be
    // applied to radii, scale, spacing and dashes alike.
    const double s = a.length();
    // Carries a stored boundary point: lifted to the hatch's plane, taken to world, transformed,
    // and expressed in the frame of the new normal nn.
    auto tp = [&](const Point3& p) {
        const Point3 w = m.apply(ocsToWorld({p.x, p.y, elevation_}, normal_));
        return worldToOcs(w, nn);
    };
    // The same path for directions, without elevation or translation, as for ellipse axes.
    auto tv = [&](const Point3& v) { return worldToOcsVector(m.applyVector(ocsToWorldVector(v, normal_)), nn); };
    const double rot = std::atan2(worldToOcsVector(a, nn).y, worldToOcsVector(a, nn).x);
    // Set aside rather than assigned, because tp needs the old elevation_ for the loops and seeds
    // that follow.
    double newElev = tp({0, 0, 0}).z;
    for (Loop& l : loops_) {
        for (Point3& v : l.vertices) {
            const Point3 q = tp(v);
            v = {q.x, q.y, 0};
        }
        // Mirroring reverses the sense of rotation in the plane, and the sign of a bulge says to
        // which side its arc curves, so it is reversed too.
        if (mirrored)
            for (double& bl : l.bulges) bl = -bl;
        for (Edge& e : l.edges) {
            switch (e.type) {
            case 1: {
                const Point3 q = tp(e.a), r = tp(e.b);
                e.a = {q.x, q.y, 0};
                e.b = {r.x, r.y, 0};
                break;
            }
            case 2:
            case 3: {
                const Point3 q = tp(e.a);
                e.a = {q.x, q.y, 0};
                if (e.type == 2) e.radius *= s;
                else {
                    const Point3 v = tv(e.b);
                    e.b = {v.x, v.y, 0};
                }
                if (e.type == 2) {
                    e.start += rot;
                    e.end += rot;
                }
                if (mirrored) e.ccw = !e.ccw;
                break;
            }
            default:
                for (Point3& c : e.ctrl) { const Point3 q = tp(c); c = {q.x, q.y, 0}; }
                for (Point3& c : e.fit) { const Point3 q = tp(c); c = {q.x, q.y, 0}; }
                break;
            }
        }
    }
    for (Point3& sp : seeds_) {
        const Point3 q = tp(sp);
        sp = {q.x, q.y, 0};
    }
    normal_ = nn;
    elevation_ = newElev;
    scale_ *= s;
    spacing_ *= s;
    angle_ = normalizeAngle(angle_ + rot);
    for (PatternLine& p : lines_) {
        p.angle = normalizeAngle(p.angle + rot);
        const Point3 bq = tp(p.base);
        p.base = {bq.x, bq.y, 0};
        const Point3 o = tv(p.offset);
        p.offset = {o.x, o.y, 0};
        for (double& d : p.dashes) d *= s;
    }
    return eOk;
}

// --- IMAGE -----------------------------------------------------------------

void RasterImage::setOrientation(const Point3& o, const Vector3& u, const Vector3& v)
{
    assertWriteEnabled();
    origin_ = o;
    u_ = u;
    v_ = v;
}

// The reverse of setImageOrientation: the fields hold the vectors of one pixel, the caller gets
// the full edges of the image.
void RasterImage::getOrientation(Point3& o, Vector3& u, Vector3& v) const
{
    o = origin_;
    u = u_ * size_.x;
    v = v_ * size_.y;
}

// Takes the full edges of the image and stores them per pixel: an edge of (100,0,0) over 200
// pixels becomes u_ = (0.5,0,0). The pixel size must therefore be set first. Without one, or when
// the edges are parallel or zero, it returns false and changes nothing.
bool RasterImage::setImageOrientation(const Point3& o, const Vector3& u, const Vector3& v)
{
    assertWriteEnabled();
    if (size_.x <= 0 || size_.y <= 0) return false;
    if (u.cross(v).length() == 0) return false;
    origin_ = o;
    u_ = u / size_.x;
    v_ = v / size_.y;
    return true;
}

Matrix3d RasterImage::getPixelToModelTransform() const
{
    // Columns grow along u; rows grow downwards from the top edge.
    Matrix3d m;
    // The centre of the top left pixel: half a pixel along u, and half a pixel below the top edge
    // along v. With origin (0,0), unit vectors and height 100 this is (0.5, 99.5), and row 99 ends
    // up at (0.5, 0.5).
    const Point3 centre = origin_ + u_ * 0.5 + v_ * (size_.y - 0.5);
    const double c[3][4] = {{u_.x, -v_.x, 0, centre.x}, {u_.y, -v_.y, 0, centre.y}, {u_.z, -v_.z, 1, centre.z}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = c[r][k];
    return m;
}

void RasterImage::setClipBoundary(int type, std::vector<Point3> pts)
{
    assertWriteEnabled();
    clipType_ = static_cast<int16_t>(type);
    clipPts_ = std::move(pts);
    // The clip flag follows the list, so passing an empty boundary is the way to switch clipping
    // off.
    clip_ = clipPts_.empty() ? 0 : 1;
}

ErrorStatus RasterImage::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbRasterImage");
    f->writeInt32(90, version_);
    f->writePoint3d(10, origin_);
    f->writePoint3d(11, u_);
    f->writePoint3d(12, v_);
    f->writePoint2d(13, size_);
    f->writeObjectId(340, ObjectId(def_));
    f->writeInt16(70, display_);
    f->writeInt16(280, clip_);
    f->writeInt16(281, brightness_);
    f->writeInt16(282, contrast_);
    f->writeInt16(283, fade_);
    f->writeObjectId(360, ObjectId(reactor_));
    f->writeInt16(71, clipType_);
    std::vector<Point3> pts = clipPts_;
    // Without a clip the whole image is written as the boundary, through two opposite corners.
    // Pixel centres lie on whole numbers, so the edges are half a pixel outside them: 640 by 480
    // gives (-0.5,-0.5) to (639.5,479.5). dxfInFields drops such a pair again when the clip flag
    // is 0, so the corners follow a later change of size.
    if (pts.empty()) pts = {{-0.5, -0.5, 0}, {size_.x - 0.5, size_.y - 0.5, 0}};
    f->writeInt32(91, static_cast<int32_t>(pts.size()));
    for (const Point3& p : pts) f->writePoint2d(14, p);
    return eOk;
}

ErrorStatus RasterImage::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbRasterImage");
    origin_ = size_ = {};
    u_ = {1, 0, 0};
    v_ = {0, 1, 0};
    def_ = reactor_ = nullptr;
    display_ = 7;
    clip_ = 0;
    brightness_ = contrast_ = 50;
    fade_ = 0;
    clipType_ = 1;
    clipPts_.clear();
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 90: version_ = static_cast<int32_t>(g.i); break;
        case 10: origin_ = g.point(); break;
        case 11: u_ = g.point(); break;
        case 12: v_ = g.point(); break;
        case 13: size_ = {g.d[0], g.d[1], 0}; break;
        case 340: def_ = g.id; break;
        case 70: display_ = static_cast<int16_t>(g.i); break;
        case 280: clip_ = static_cast<int16_t>(g.i); break;
        case 281: brightness_ = static_cast<int16_t>(g.i); break;
        case 282: contrast_ = static_cast<int16_t>(g.i); break;
        case 283: fade_ = static_cast<int16_t>(g.i); break;
        case 360: reactor_ = g.id; break;
        case 71: clipType_ = static_cast<int16_t>(g.i); break;
        case 91: break;
        case 14: clipPts_.push_back({g.d[0], g.d[1], 0}); break;
        default: f->leaveUnread(); break;
        }
    }
    // The default boundary (the whole image) is not a clip.
    if (!clip_ && clipPts_.size() == 2) clipPts_.clear();
    return eOk;
}

ErrorStatus RasterImage::getGeomExtents(Extents3d& e) const
{
    const Vector3 du = u_ * size_.x, dv = v_ * size_.y;
    e.add(origin_);
    e.add(origin_ + du);
    e.add(origin_ + dv);
    e.add(origin_ + du + dv);
    return eOk;
}

// The origin moves as a point and the pixel vectors as directions, which ignore the translation.
// size_ stays, as it counts pixels and not drawing units.
ErrorStatus RasterImage::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    origin_ = m.apply(origin_);
    u_ = m.applyVector(u_);
    v_ = m.applyVector(v_);
    return eOk;
}

// The four corners in order around the image, starting from the origin.
ErrorStatus RasterImage::getGripPoints(std::vector<Point3>& pts) const
{
    const Vector3 du = u_ * size_.x, dv = v_ * size_.y;
    pts.push_back(origin_);
    pts.push_back(origin_ + du);
    pts.push_back(origin_ + du + dv);
    pts.push_back(origin_ + dv);
    return eOk;
}

// Any corner moves the image as a whole; the offset is applied once, however many grips are named.
ErrorStatus RasterImage::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    if (!idx.empty()) {
        assertWriteEnabled();
        origin_ += off;
    }
    return eOk;
}

// --- DIMENSION -------------------------------------------------------------

std::u16string Dimension::dimBlockName() const
{
    // As with a block reference, the unresolved name stands in for the record until
    // resolveReferences finds it.
    if (block_) return recordName(block_);
    return pendingBlock_;
}

void Dimension::resolveReferences(Database* db)
{
    // The block and the style are resolved independently, so one can succeed while the other keeps
    // its name for a later call.
    if (!block_ && !pendingBlock_.empty()) {
        block_ = findRecord(db, kBlockTable, pendingBlock_);
        if (block_) pendingBlock_.clear();
    }
    if (!style_ && !pendingStyle_.empty()) {
        style_ = findRecord(db, kDimStyleTable, pendingStyle_);
        if (style_) pendingStyle_.clear();
    }
}

// Finds the first group with this code among those of the specific dimension kind, or null. The
// pointer goes into sub_ and is good only until that list changes.
const Group* Dimension::subGroup(int code) const
{
    for (const Group& g : sub_)
        if (g.code == code) return &g;
    return nullptr;
}

// Replaces the first group of the same code, or appends at the end of the list, which is under the
// last subclass marker.
void Dimension::setSubGroup(const Group& v)
{
    assertWriteEnabled();
    for (Group& g : sub_)
        if (g.code == v.code) {
            g = v;
            return;
        }
    sub_.push_back(v);
}

// Sets up a dimension anew. It empties the kind's own groups and starts them with the markers, so
// points and angles given through setSubGroup must come after this call.
void Dimension::set(int type, const Point3& defPoint, const Point3& textMid, double measurement, ObjectId blockId)
{
    assertWriteEnabled();
    type_ = static_cast<int16_t>(type);
    defPoint_ = defPoint;
    textMid_ = textMid;
    measurement_ = measurement;
    hasMeasurement_ = true;
    block_ = blockId.stub();
    sub_.clear();
    addSubclassMarkers();
}

// Puts the subclass markers in front of the groups they cover, choosing the name by the low three
// bits of the type. For type 0 with groups 13, 14 and 50 the result is 100, 13, 14, 100, 50. A
// list that already has a marker is left alone, so calling it again does no harm.
void Dimension::addSubclassMarkers()
{
    for (const Group& g : sub_)
        if (g.code == 100) return;
    static const char16_t* const kMarkers[] = {u"AcDbAlignedDimension", u"AcDbAlignedDimension",
                                               u"AcDb2LineAngularDimension", u"AcDbDiametricDimension",
                                               u"AcDbRadialDimension", u"AcDb3PointAngularDimension",
                                               u"AcDbOrdinateDimension"};
    // The mask drops the higher flag bits, so type 33 counts as 1, and the remainder keeps the
    // value 7 inside the table of seven names.
    subMarker_ = kMarkers[(type_ & 7) % 7];
    GroupList out{Group(100, subMarker_)}, rotated;
    for (Group& g : sub_) ((type_ & 7) == 0 && (g.code == 50 || g.code == 52) ? rotated : out).push_back(std::move(g));
    if ((type_ & 7) == 0) {
        // The angle and the obliquing go under the rotated dimension's own marker.
        out.push_back(Group(100, u"AcDbRotatedDimension"));
        out.insert(out.end(), rotated.begin(), rotated.end());
    }
    sub_ = std::move(out);
}

ErrorStatus Dimension::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbDimension");
    // The version group goes only into files of R2010 or later, not to other kinds of filer.
    if (f->dxfVersion() >= DxfVersion::R2010 && f->filerType() == FilerType::File) f->writeInt16(280, version_);
    f->writeString(2, dimBlockName());
    f->writePoint3d(10, defPoint_);
    f->writePoint3d(11, textMid_);
    f->writeInt16(70, type_);
    f->writeInt16(71, attachment_);
    f->writeInt16(72, spacingStyle_);
    f->writeDouble(41, spacingFactor_);
    if (hasMeasurement_) f->writeDouble(42, measurement_);
    if (!text_.empty()) f->writeString(1, text_);
    if (hasTextRotation_) f->writeDouble(53, textRotation_);
    if (hasHorizDir_) f->writeDouble(51, horizDir_);
    if (!isZ(normal_)) f->writeVector3d(210, normal_);
    std::u16string style = recordName(style_);
    // A style is named in every case: the record's name, else the name still waiting to be
    // resolved, else Standard.
    if (style.empty()) style = pendingStyle_.empty() ? u"Standard" : pendingStyle_;
    f->writeString(3, style);
    // The kind's own groups go last and bring their markers with them, since each marker opens a
    // new subclass.
    for (const Group& g : sub_) f->writeGroup(g);
    return eOk;
}

// Reads the common dimension groups into fields and gathers the rest, markers included, in sub_ in
// the order they came, so that dxfOutFields can write them back.
ErrorStatus Dimension::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbDimension");
    block_ = style_ = nullptr;
    pendingBlock_.clear();
    pendingStyle_.clear();
    defPoint_ = textMid_ = {};
    normal_ = kZAxis;
    measurement_ = textRotation_ = horizDir_ = 0;
    spacingFactor_ = 1;
    text_.clear();
    type_ = version_ = 0;
    attachment_ = 5;
    spacingStyle_ = 1;
    hasMeasurement_ = hasTextRotation_ = hasHorizDir_ = false;
    sub_.clear();
    subMarker_.clear();
    Database* db = f->database() ? f->database() : database();
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 280: version_ = static_cast<int16_t>(g.i); break;
        case 2:
            block_ = findRecord(db, kBlockTable, g.s);
            if (!block_) pendingBlock_ = g.s;
            break;
        case 10: defPoint_ = g.point(); break;
        case 11: textMid_ = g.point(); break;
        case 70: type_ = static_cast<int16_t>(g.i); break;
        case 71: attachment_ = static_cast<int16_t>(g.i); break;
        case 72: spacingStyle_ = static_cast<int16_t>(g.i); break;
        case 41: spacingFactor_ = g.d[0]; break;
        case 42: measurement_ = g.d[0]; hasMeasurement_ = true; break;
        case 1: text_ = g.s; break;
        case 53: textRotation_ = g.d[0]; hasTextRotation_ = true; break;
        case 51: horizDir_ = g.d[0]; hasHorizDir_ = true; break;
        case 210: normal_ = g.point(); break;
        case 3:
            style_ = findRecord(db, kDimStyleTable, g.s);
            if (!style_) pendingStyle_ = g.s;
            break;
        default:
            // Without markers (R12), the subclass groups come here too; an
            // entity's own groups that a writer put here are the entity's.
            if (isCommonGroup(g.code)) f->leaveUnread();
            else sub_.push_back(g);
            break;
        }
    }
    f->takeRest(sub_, &Entity::isCommonGroup);
    for (const Group& s : sub_)
        if (s.code == 100) {
            subMarker_ = s.s;
            break;
        }
    return eOk;
}

ErrorStatus Dimension::getGeomExtents(Extents3d& e) const
{
    // The entities of the dimension's block are already drawn in place, so their boxes are added
    // without a transformation.
    auto* b = objectCast<BlockTableRecord>(peek(block_));
    if (b) {
        for (ObjectStub* s : b->entityStubs()) {
            if (!s->object || (s->flags & ObjectStub::kErased)) continue;
            Extents3d be;
            if (static_cast<Entity*>(s->object)->getGeomExtents(be) == eOk) e.add(be);
        }
    }
    // Added in every case, so that a dimension without a block still has extents.
    e.add(defPoint_);
    return eOk;
}

ErrorStatus Dimension::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    defPoint_ = m.apply(defPoint_);
    // Unlike defPoint_, the text position is kept in the coordinates of the dimension's plane, so
    // it goes out to world, is moved, and comes back.
    textMid_ = worldToOcs(m.apply(ocsToWorld(textMid_, normal_)), normal_);
    for (Group& g : sub_)
        if (g.kind == ValueKind::Point && g.code >= 12 && g.code <= 16) {
            const Point3 p = m.apply(g.point());
            g.d[0] = p.x;
            g.d[1] = p.y;
            g.d[2] = p.z;
        }
    return eOk;
}

// Hands out clones of the block's entities, unmoved because they are already in place. Clones that
// are not entities are deleted at once, as nobody else holds them.
ErrorStatus Dimension::explode(std::vector<Entity*>& out) const
{
    auto* b = objectCast<BlockTableRecord>(peek(block_));
    if (!b) return eInvalidInput;
    for (ObjectStub* s : b->entityStubs()) {
        if (!s->object || (s->flags & ObjectStub::kErased)) continue;
        Object* o = s->object->clone();
        if (auto* e = objectCast<Entity>(o)) out.push_back(e);
        else delete o;
    }
    return eOk;
}

// --- VIEWPORT --------------------------------------------------------------

std::vector<ObjectId> Viewport::frozenLayers() const
{
    std::vector<ObjectId> r;
    for (ObjectStub* s : frozen_) r.push_back(ObjectId(s));
    return r;
}

bool Viewport::isLayerFrozenInViewport(ObjectId layer) const
{
    // Layers are compared by their stub, not by name.
    return std::find(frozen_.begin(), frozen_.end(), layer.stub()) != frozen_.end();
}

// Layers already frozen are skipped, also when one is named twice in the argument, so each is
// written as one group 331.
void Viewport::freezeLayersInViewport(const std::vector<ObjectId>& layers)
{
    assertWriteEnabled();
    for (ObjectId id : layers)
        if (!isLayerFrozenInViewport(id)) frozen_.push_back(id.stub());
}

void Viewport::thawLayersInViewport(const std::vector<ObjectId>& layers)
{
    assertWriteEnabled();
    for (ObjectId id : layers) frozen_.erase(std::remove(frozen_.begin(), frozen_.end(), id.stub()), frozen_.end());
}

// The scale is paper height over model height, so a viewport 200 high at scale 0.5 shows 400 units
// of the model. A scale or height that is not positive is ignored, which avoids a division by
// zero.
void Viewport::setCustomScale(double k)
{
    assertWriteEnabled();
    if (k > 0 && height_ > 0) viewHeight_ = height_ / k;
}

void Viewport::setOn()
{
    assertWriteEnabled();
    // The on state is held twice, as a non-zero status and as a cleared flag bit, and both must
    // change together. A status that is already non-zero is kept; otherwise the viewport's number
    // is used, or 1 when it has none.
    if (status_ == 0) status_ = id_ > 0 ? id_ : 1;
    statusFlags_ &= ~131072;
}

void Viewport::setOff()
{
    assertWriteEnabled();
    status_ = 0;
    // The same bit that setOn clears; the other flags, such as the lock, are untouched.
    statusFlags_ |= 131072;
}

void Viewport::setLocked()
{
    assertWriteEnabled();
    // The lock is a single bit of the flags written in group 90. The methods here do not check it.
    statusFlags_ |= 16384;
}

void Viewport::setUnlocked()
{
    assertWriteEnabled();
    statusFlags_ &= ~16384;
}

ErrorStatus Viewport::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbViewport");
    f->writePoint3d(10, center_);
    f->writeDouble(40, width_);
    f->writeDouble(41, height_);
    f->writeInt16(68, status_);
    f->writeInt16(69, id_);
    f->writePoint2d(12, viewCenter_);
    f->writePoint2d(13, snapBase_);
    f->writePoint2d(14, snap_);
    f->writePoint2d(15, grid_);
    f->writePoint3d(16, direction_);
    f->writePoint3d(17, target_);
    f->writeDouble(42, lens_);
    f->writeDouble(43, front_);
    f->writeDouble(44, back_);
    f->writeDouble(45, viewHeight_);
    f->writeDouble(50, snapAngle_);
    f->writeDouble(51, twist_);
    f->writeInt16(72, circleZoom_);
    for (ObjectStub* s : frozen_) f->writeObjectId(331, ObjectId(s));
    f->writeInt32(90, statusFlags_);
    // The groups from here on, except 281, have no field behind them and are written with fixed
    // values; the three points are a zero origin and the unit x and y axes.
    f->writeString(1, u"");
    f->writeInt16(281, renderMode_);
    f->writeInt16(71, 0);
    f->writeInt16(74, 0);
    f->writePoint3d(110, {});
    f->writePoint3d(111, {1, 0, 0});
    f->writePoint3d(112, {0, 1, 0});
    f->writeInt16(79, 0);
    f->writeDouble(146, 0);
    return eOk;
}

ErrorStatus Viewport::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbViewport");
    // The layers are appended while reading, so old ones must go first. The other fields are not
    // reset: one whose group is missing keeps the value it had.
    frozen_.clear();
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 10: center_ = g.point(); break;
        case 40: width_ = g.d[0]; break;
        case 41: height_ = g.d[0]; break;
        case 68: status_ = static_cast<int16_t>(g.i); break;
        case 69: id_ = static_cast<int16_t>(g.i); break;
        case 12: viewCenter_ = g.point(); break;
        case 13: snapBase_ = g.point(); break;
        case 14: snap_ = g.point(); break;
        case 15: grid_ = g.point(); break;
        case 16: direction_ = g.point(); break;
        case 17: target_ = g.point(); break;
        case 42: lens_ = g.d[0]; break;
        case 43: front_ = g.d[0]; break;
        case 44: back_ = g.d[0]; break;
        case 45: viewHeight_ = g.d[0]; break;
        case 50: snapAngle_ = g.d[0]; break;
        case 51: twist_ = g.d[0]; break;
        case 72: circleZoom_ = static_cast<int16_t>(g.i); break;
        case 331: if (g.id) frozen_.push_back(g.id); break;
        case 90: statusFlags_ = static_cast<int32_t>(g.i); break;
        case 281: renderMode_ = static_cast<int16_t>(g.i); break;
        // Groups without a field are taken here so that they do not count as unread; dxfOutFields
        // writes its own values for them.
        case 1: case 71: case 74: case 110: case 111: case 112: case 79: case 146: break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

// The frame lies half its size to each side of the centre: centre (5,5), width 10 and height 6
// give (0,2) to (10,8).
ErrorStatus Viewport::getGeomExtents(Extents3d& e) const
{
    e.add(center_ - Vector3(width_ / 2, height_ / 2, 0));
    e.add(center_ + Vector3(width_ / 2, height_ / 2, 0));
    return eOk;
}

ErrorStatus Viewport::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    center_ = m.apply(center_);
    // One factor, the growth of the x axis, serves both sides, so the frame keeps its proportions.
    // viewHeight_ stays as it is, so a frame made twice as large shows the same height of model at
    // twice the scale.
    const double s = m.applyVector(kXAxis).length();
    width_ *= s;
    height_ *= s;
    return eOk;
}

}  // namespace cad
