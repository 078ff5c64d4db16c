/*
 * Gives drawing entities their shared properties, their storage as group codes, and default
 * geometry built from simple pieces. Layer and linetype are held as record pointers, or as pending
 * names while the entity has no database; resolvePendingNames later turns those names into
 * pointers. Extents, object snaps and intersections draw on the lines and arcs that a subclass
 * returns from pieces(). Curve adds numerical defaults that rest on getStartParam, getEndParam and
 * evaluate, so a subclass supplying those three gets points, derivatives, lengths, closest points
 * and area without further code.
 */
#include "platform/cad/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/ProxyGraphics.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

// --- Extrusion -------------------------------------------------------------

Extrusion::Extrusion(const Extrusion& o) : p_(o.p_ ? new Data(*o.p_) : nullptr) {}

Extrusion& Extrusion::operator=(const Extrusion& o)
{
    // Without this test, assigning an object to itself would free the data that the next line
    // copies.
    if (this != &o) {
        delete p_;
        p_ = o.p_ ? new Data(*o.p_) : nullptr;
    }
    return *this;
}

Extrusion::~Extrusion() { delete p_; }

// Keeps one form for the default state: t of 0 with the Z axis is stored as a null p_. For
// example, set(0, (0,0,5)) normalizes to the Z axis and frees the data, while set(2, (0,0,0))
// takes the Z axis in place of the zero vector and stores {2, Z}.
void Extrusion::set(double t, const Vector3& n)
{
    const Vector3 nn = n.length() > 0 ? n.normal() : kZAxis;
    if (t == 0 && nn == kZAxis) {
        delete p_;
        p_ = nullptr;
        return;
    }
    if (!p_) p_ = new Data{t, nn};
    else *p_ = {t, nn};
}

// --- Entity ----------------------------------------------------------------

std::u16string Entity::layer() const
{
    // A resolved record wins over a pending name, and an entity with neither reports layer "0".
    if (layer_) return recordName(layer_);
    if (extras() && !extras()->pendingLayer.empty()) return extras()->pendingLayer;
    return u"0";
}

ErrorStatus Entity::setLayer(ObjectId id)
{
    if (!objectCast<LayerTableRecord>(peek(id))) return eInvalidLayer;
    // An entity in a database takes only layers of that same database. One without a database
    // accepts a layer from whichever database the id belongs to.
    if (database() && id.database() != database()) return eInvalidLayer;
    assertWriteEnabled();
    layer_ = id.stub();
    // A name left pending here would be stale, because the pointer now decides the layer.
    if (extras()) extras()->pendingLayer.clear();
    return eOk;
}

// Without a database the name is only checked for valid form and stored, so create has no effect
// and a missing layer is not reported. Its existence is settled later, in resolvePendingNames.
ErrorStatus Entity::setLayer(std::u16string_view name, bool create)
{
    if (!isValidSymbolName(name)) return eInvalidLayer;
    Database* db = database();
    if (!db) {
        assertWriteEnabled();
        extrasMake().pendingLayer = name;
        // layer() looks at the pointer first, so the old one must go for the pending name to show.
        layer_ = nullptr;
        return eOk;
    }
    ObjectStub* s = layerByName(db, name, create);
    if (!s) return eKeyNotFound;
    assertWriteEnabled();
    layer_ = s;
    return eOk;
}

std::u16string Entity::linetype() const
{
    if (linetypeStub()) return recordName(linetypeStub());
    if (extras() && !extras()->pendingLinetype.empty()) return extras()->pendingLinetype;
    return u"ByLayer";
}

ErrorStatus Entity::setLinetype(ObjectId id)
{
    if (!objectCast<LinetypeTableRecord>(peek(id))) return eUndefinedLineType;
    assertWriteEnabled();
    auto* r = static_cast<LinetypeTableRecord*>(peek(id));
    // ByLayer is represented by a null linetype pointer even when the caller passes the id of its
    // record. The scale is passed along because linetype and scale are stored together as one
    // shared style.
    setLineStyle(foldName(r->name()) == u"BYLAYER" ? nullptr : id.stub(), linetypeScale());
    if (extras()) extras()->pendingLinetype.clear();
    return eOk;
}

ErrorStatus Entity::setLinetype(std::u16string_view name)
{
    // ByLayer is handled before the database is consulted, so it needs no record and also works
    // for an entity outside a database.
    if (foldName(name) == u"BYLAYER") {
        assertWriteEnabled();
        setLineStyle(nullptr, linetypeScale());
        if (extras()) extras()->pendingLinetype.clear();
        return eOk;
    }
    Database* db = database();
    if (!db) {
        assertWriteEnabled();
        extrasMake().pendingLinetype = name;
        return eOk;
    }
    ObjectStub* s = findRecord(db, kLinetypeTable, name);
    if (!s) return eUndefinedLineType;
    assertWriteEnabled();
    setLineStyle(s, linetypeScale());
    return eOk;
}

ErrorStatus Entity::setColorIndex(int c)
{
    // The value 256 means that the colour comes from the layer, as effectiveColor shows.
    if (c < 0 || c > 257) return eOutOfRange;
    assertWriteEnabled();
    color_ = static_cast<int16_t>(c);
    return eOk;
}

ErrorStatus Entity::setLinetypeScale(double s)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    if (!(s > 0)) return eInvalidInput;
    assertWriteEnabled();
    setLineStyle(linetypeStub(), s);
    return eOk;
}

ErrorStatus Entity::setLineWeight(int lw)
{
    if (lw < -3 || lw > 211) return eOutOfRange;
    assertWriteEnabled();
    lineweight_ = static_cast<int16_t>(lw);
    return eOk;
}

ErrorStatus Entity::setVisibility(Visibility v)
{
    assertWriteEnabled();
    // Only bit 0 holds visibility; the other flag bits keep their values.
    eflags_ = static_cast<uint8_t>(v == Visibility::Invisible ? eflags_ | 1 : eflags_ & ~1);
    return eOk;
}

// Record pointers can be shared when both entities have the same database or this one has none.
// Across two databases the properties travel by name: a missing layer is created in this database,
// while a linetype name that is not found there leaves the current linetype in place.
void Entity::setPropertiesFrom(const Entity* o)
{
    if (!o) return;
    assertWriteEnabled();
    if (database() == o->database() || !database()) {
        layer_ = o->layer_;
        setLineStyle(o->linetypeStub(), linetypeScale());
    } else {
        setLayer(o->layer(), true);
        setLinetype(o->linetype());
    }
    // A source that itself has only pending names has no pointers to hand over, so the names are
    // copied instead. The extrasMake call on the first line makes extras() usable on the second.
    if (!database() && !o->layer_ && o->extras()) {
        extrasMake().pendingLayer = o->extras()->pendingLayer;
        extras()->pendingLinetype = o->extras()->pendingLinetype;
    }
    color_ = o->color_;
    // The linetype was settled above with the old scale; this pairs it with the source's scale.
    setLineStyle(linetypeStub(), o->linetypeScale());
    lineweight_ = o->lineweight_;
    eflags_ = o->eflags_;
}

// Only 256 is looked up on the layer; every other value, 0 and 257 included, is returned
// unchanged. Colour 7 stands in when there is no layer record, as for an entity whose layer is
// still a pending name.
int Entity::effectiveColor() const
{
    if (color_ != 256) return color_;
    auto* l = objectCast<LayerTableRecord>(peek(layer_));
    return l ? l->colorIndex() : 7;
}

bool Entity::isPaperSpace() const
{
    auto* b = objectCast<BlockTableRecord>(peek(ownerId()));
    if (!b) return false;
    const std::u16string n = foldName(b->name());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Names with a suffix, such as *Paper_Space0, count as paper space too.
    return n.rfind(u"*PAPER_SPACE", 0) == 0;
}

// Turns names gathered without a database, or during a file read, into record pointers. The two
// kinds differ on a miss: a layer is created, with layer zero as the last resort, whereas an
// unknown linetype becomes null and so reads as ByLayer. The pending names are cleared afterwards,
// so an unknown linetype name is not kept.
void Entity::resolvePendingNames(Database* db)
{
    if (!layer_) {
        std::u16string n = extras() && !extras()->pendingLayer.empty() ? extras()->pendingLayer : u"0";
        layer_ = layerByName(db, n, true);
        if (!layer_) layer_ = db->layerZero().stub();
    }
    if (extras() && !extras()->pendingLinetype.empty()) {
        ObjectStub* lt = findRecord(db, kLinetypeTable, extras()->pendingLinetype);
        if (foldName(extras()->pendingLinetype) == u"BYLAYER") lt = nullptr;
        setLineStyle(lt, linetypeScale());
    }
    if (extras()) {
        extras()->pendingLayer.clear();
        extras()->pendingLinetype.clear();
    }
}

void Entity::resolveReferences(Database*) {}

// Interns each linetype and scale pair, so entities with the same pair share one object and store
// just a pointer. The default pair, no linetype at scale 1.0, is a null pointer and costs no
// entry. Set nodes do not move on later inserts and none are erased, so a returned pointer stays
// valid.
const Entity::LineStyle* Entity::lineStyle(ObjectStub* linetype, double scale)
{
    if (!linetype && scale == 1.0) return nullptr;
    // Few distinct pairs in a run: kept for the run, never freed.
    struct Less {
        bool operator()(const LineStyle& a, const LineStyle& b) const
        {
            // std::less gives a total order for pointers to unrelated objects, which the built-in
            // < does not promise.
            if (a.linetype != b.linetype) return std::less<ObjectStub*>()(a.linetype, b.linetype);
            // Comparing the bytes gives a consistent order for every double, NaN included, which <
            // on the values would not. The order is not numeric; the set needs only that it be
            // consistent.
            return std::memcmp(&a.scale, &b.scale, sizeof a.scale) < 0;
        }
    };
    static std::mutex lock;
    static std::set<LineStyle, Less> styles;
    // The set is shared by all entities, so lookups and inserts from different threads must take
    // turns.
    std::lock_guard<std::mutex> g(lock);
    return &*styles.insert({linetype, scale}).first;
}

// Values equal to their defaults are left out: colour 256, lineweight -1, scale 1.0, visible, and
// no linetype. dxfInFields restores exactly these defaults before reading, so the two methods must
// change together.
ErrorStatus Entity::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbEntity");
    if (isPaperSpace()) f->writeInt16(67, 1);
    // An entity list also names the layout, found through the owning block; nothing is written if
    // the owner is no block or has no layout.
    if (f->filerType() == FilerType::EntityList) {
        auto* b = objectCast<BlockTableRecord>(peek(ownerId()));
        auto* l = b ? objectCast<Layout>(peek(b->getLayoutId())) : nullptr;
        if (l) f->writeString(410, l->getLayoutName());
    }
    f->writeString(8, layer());
    if (linetypeStub() || (extras() && !extras()->pendingLinetype.empty())) f->writeString(6, linetype());
    if (color_ != 256) f->writeInt16(62, color_);
    if (lineweight_ != -1) f->writeInt16(370, lineweight_);
    if (linetypeScale() != 1.0) f->writeDouble(48, linetypeScale());
    if (eflags_ & 1) f->writeInt16(60, 1);
    // A plug-in's entity leaves its picture for programs without the plug-in.
    Database* db = f->database() ? f->database() : database();
    if (f->filerType() == FilerType::File && isA()->custom && f->dxfVersion() != DxfVersion::R12 &&
        (!db || db->headerInt("$PROXYGRAPHICS", 1) != 0)) {
        const std::string picture = proxyGraphicsOf(this);
        if (!picture.empty()) {
            // The length goes out before the data, as a 64-bit group 160 from R2013 on and as a
            // 32-bit group 92 before that.
            if (f->dxfVersion() >= DxfVersion::R2013) f->writeInt64(160, static_cast<int64_t>(picture.size()));
            else f->writeInt32(92, static_cast<int32_t>(picture.size()));
            // The picture is cut into chunks of at most 127 bytes, so 300 bytes become chunks of
            // 127, 127 and 46.
            for (size_t k = 0; k < picture.size(); k += 127) f->writeBinaryChunk(310, std::string_view(picture).substr(k, 127));
        }
    }
    return eOk;
}

bool Entity::isCommonGroup(int code)
{
    // This set is wider than what dxfInFields decodes: 284, 347, 348, 390, 420, 430 and 440 count
    // as common here but are left unread there.
    switch (code) {
    case 6: case 8: case 48: case 60: case 62: case 284: case 347: case 348:
    case 370: case 390: case 420: case 430: case 440:
        return true;
    default:
        return false;
    }
}

ErrorStatus Entity::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbEntity");
    Database* db = f->database() ? f->database() : database();
    // The fields go back to their defaults first, because a missing group means the default and
    // not the value the object held before.
    layer_ = nullptr;
    ObjectStub* lt = nullptr;
    double ltscale = 1;
    color_ = 256;
    lineweight_ = -1;
    eflags_ = 0;
    if (extras()) {
        extras()->pendingLayer.clear();
        extras()->pendingLinetype.clear();
    }
    bool sawLayer = false;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 8:
            sawLayer = true;
            // A file's reader makes the layers a file lacks once every
            // handle of the file is known.
            if (db) layer_ = layerByName(db, g.s.empty() ? u"0" : g.s, f->filerType() != FilerType::File);
            // The name is kept when there is no database or the lookup gave no layer, so that
            // resolvePendingNames can finish the job.
            if (!layer_) extrasMake().pendingLayer = g.s.empty() ? u"0" : g.s;
            break;
        case 6:
            // Leaving lt null is already the stored form of ByLayer.
            if (foldName(g.s) == u"BYLAYER") break;
            if (db) lt = findRecord(db, kLinetypeTable, g.s);
            if (!lt) extrasMake().pendingLinetype = g.s;
            break;
        case 62: color_ = static_cast<int16_t>(g.i); break;
        case 370: lineweight_ = static_cast<int16_t>(g.i); break;
        case 48: ltscale = g.d[0]; break;
        case 60: eflags_ = static_cast<uint8_t>(g.i ? 1 : 0); break;
        // Space and layout follow from the owning block, as isPaperSpace shows, so these groups
        // are accepted and their values dropped.
        case 67:
        case 410: break;
        case 92:
        case 160:
        case 310:
            // The picture a plug-in's entity left is made again at each save.
            if (!isA()->custom) f->leaveUnread();
            break;
        default: f->leaveUnread(); break;
        }
    }
    // A missing group 8 means layer zero. If the group was present but its layer was not found,
    // the pending name must survive, hence the sawLayer test.
    if (!sawLayer && db && !layer_) layer_ = db->layerZero().stub();
    // Linetype and scale arrive as separate groups in no fixed order, so the shared style is
    // looked up once, after both are known.
    setLineStyle(lt, ltscale);
    return eOk;
}

// Reuses the DXF writer by collecting its groups in memory. The call is qualified with Entity:: so
// that a subclass's override does not add its own groups. The Copy filer type skips the layout
// name and the picture.
ErrorStatus Entity::dwgOutFields(DwgFiler* filer) const
{
    DxfFiler df(FilerType::Copy, database());
    Entity::dxfOutFields(&df);
    if (extras()) {
        // Only stashed groups with no marker or with this class's marker belong to this level. The
        // xdata must come last, since dwgInFields treats everything from the first 1001 onwards as
        // xdata.
        for (const StashedGroup& s : extras()->stash)
            if (s.marker.empty() || s.marker == u"AcDbEntity") df.groups().push_back(s.group);
        for (const Group& g : extras()->xdata) df.groups().push_back(g);
    }
    filer->writeGroups(df.groups());
    return filer->filerStatus();
}

ErrorStatus Entity::dwgInFields(DwgFiler* filer)
{
    DxfFiler df(FilerType::Copy, database());
    ErrorStatus es = filer->readGroups(&df.groups());
    if (es != eOk) return es;
    GroupList x;
    auto& g = df.groups();
    // Splits the list at the first group 1001. With codes 8, 62, 1001, 1000, for example, the
    // first two stay for dxfInFields and the last two move to x.
    for (size_t k = 0; k < g.size(); ++k)
        if (g[k].code == 1001) {
            x.assign(g.begin() + static_cast<long>(k), g.end());
            g.resize(k);
            break;
        }
    df.beginRead();
    Entity::dxfInFields(&df);
    // Old xdata is replaced even by an empty list, but no extras are allocated when there is
    // nothing to store and none exist yet.
    if (!x.empty() || extras()) extrasMake().xdata = std::move(x);
    return eOk;
}

// --- Protocol defaults -----------------------------------------------------

void Entity::pieces(std::vector<Piece>&) const {}

static void addArcExtents(const Entity::Piece& p, Extents3d& ext)
{
    // The arc's ends and the quadrant points it passes through, in its plane.
    const Matrix3d m = Matrix3d::planeToWorld(p.normal);
    const double end = p.full ? p.start + 2 * kPi : p.end;
    auto at = [&](double a) { return m.apply(Point3(p.center.x + p.radius * std::cos(a), p.center.y + p.radius * std::sin(a), p.center.z)); };
    ext.add(at(p.start));
    ext.add(at(end));
    // The range of k covers angles from -4 pi to 4 pi, so arcs that start below zero or end past 2
    // pi are handled. For an arc from 0 to 3 pi/4, only k = 1, at pi/2, falls strictly inside; the
    // ends were added above.
    for (int k = -8; k <= 8; ++k) {
        const double q = k * kPi / 2;
        if (q > p.start && q < end) ext.add(at(q));
    }
}

// The box is enlarged, not reset, so whatever the caller already has in ext stays included. An
// entity without pieces gives eNotApplicable and leaves ext alone.
ErrorStatus Entity::getGeomExtents(Extents3d& ext) const
{
    std::vector<Piece> ps;
    pieces(ps);
    if (ps.empty()) return eNotApplicable;
    for (const Piece& p : ps) {
        if (p.arc) addArcExtents(p, ext);
        else {
            ext.add(p.a);
            ext.add(p.b);
        }
    }
    return eOk;
}

ErrorStatus Entity::transformBy(const Matrix3d&) { return eNotApplicable; }

// On eOk the caller owns the copy. On failure the clone is deleted here and copy stays null, so
// the caller has nothing to free.
ErrorStatus Entity::getTransformedCopy(const Matrix3d& m, Entity*& copy) const
{
    copy = nullptr;
    Object* o = clone();
    auto* e = objectCast<Entity>(o);
    if (!e) {
        delete o;
        return eNotApplicable;
    }
    ErrorStatus es = e->transformBy(m);
    if (es != eOk) {
        delete e;
        return es;
    }
    copy = e;
    return eOk;
}

ErrorStatus Entity::explode(std::vector<Entity*>&) const { return eNotApplicable; }
ErrorStatus Entity::getGripPoints(std::vector<Point3>&) const { return eOk; }
ErrorStatus Entity::moveGripPointsAt(const std::vector<int>&, const Vector3&) { return eOk; }
// Stretch points default to the grip points, and moveStretchPointsAt forwards in the same way, so
// the indices of both agree. An override of one of the pair would normally need the other as well.
ErrorStatus Entity::getStretchPoints(std::vector<Point3>& pts) const { return getGripPoints(pts); }

ErrorStatus Entity::moveStretchPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    return moveGripPointsAt(idx, off);
}

// The centre is given in the plane's own coordinates, with z as the plane's height along the
// normal, so the point is built there and then taken to world coordinates.
static Point3 arcPoint(const Entity::Piece& p, double a)
{
    return Matrix3d::planeToWorld(p.normal)
        .apply(Point3(p.center.x + p.radius * std::cos(a), p.center.y + p.radius * std::sin(a), p.center.z));
}

static Point3 closestOnSegment(const Point3& a, const Point3& b, const Point3& p)
{
    const Vector3 d = b - a;
    const double l2 = d.dot(d);
    // A segment of zero length would divide by zero below; its start is the only candidate.
    if (l2 == 0) return a;
    // The clamp keeps the point on the segment. From (0,0,0) to (10,0,0) with p at (13,4,0), the
    // ratio is 130/100 = 1.3, which becomes 1 and gives the far end.
    const double t = std::clamp((p - a).dot(d) / l2, 0.0, 1.0);
    return a + d * t;
}

// Adds candidates from each piece in turn and does not choose between them. It returns eOk even
// when no piece offers a point for the mode. Near measures from pick, while Perpendicular measures
// from last.
ErrorStatus Entity::getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                   std::vector<Point3>& pts) const
{
    std::vector<Piece> ps;
    pieces(ps);
    for (const Piece& p : ps) {
        if (!p.arc) {
            switch (mode) {
            case OsnapMode::End: pts.push_back(p.a); pts.push_back(p.b); break;
            case OsnapMode::Mid: pts.push_back((p.a + p.b) / 2); break;
            case OsnapMode::Near: pts.push_back(closestOnSegment(p.a, p.b, pick)); break;
            case OsnapMode::Perpendicular: {
                const Vector3 d = p.b - p.a;
                const double l2 = d.dot(d);
                // The foot is taken on the endless line through the segment and is not clamped, so
                // it may lie beyond either end.
                if (l2 > 0) pts.push_back(p.a + d * ((last - p.a).dot(d) / l2));
                break;
            }
            default: break;
            }
            continue;
        }
        const Point3 c = Matrix3d::planeToWorld(p.normal).apply(p.center);
        const double end = p.full ? p.start + 2 * kPi : p.end;
        switch (mode) {
        case OsnapMode::End:
            if (!p.full) {
                pts.push_back(arcPoint(p, p.start));
                pts.push_back(arcPoint(p, p.end));
            }
            break;
        case OsnapMode::Mid:
            if (!p.full) pts.push_back(arcPoint(p, (p.start + end) / 2));
            break;
        case OsnapMode::Center: pts.push_back(c); break;
        case OsnapMode::Quad:
            for (int k = -8; k <= 8; ++k) {
                const double q = k * kPi / 2;
                // A full circle takes k = 0 to 3 only, giving each quadrant once; the wider range
                // would repeat them. A partial arc includes quadrants that fall exactly on its
                // ends.
                if (p.full ? (k >= 0 && k < 4) : (q >= p.start && q <= end)) pts.push_back(arcPoint(p, q));
            }
            break;
        case OsnapMode::Near:
        case OsnapMode::Perpendicular: {
            const Point3 target = mode == OsnapMode::Near ? pick : last;
            const Point3 local = worldToOcs(target, p.normal);
            double a = std::atan2(local.y - p.center.y, local.x - p.center.x);
            // Moves the angle to the first one at or after the start, so that it can be compared
            // with end. For an arc from 3 pi/2 to 5 pi/2 and a target at angle 0, the difference
            // -3 pi/2 normalizes to pi/2, a becomes 2 pi, and the point is accepted.
            a = p.start + normalizeAngle(a - p.start);
            if (p.full || a <= end) pts.push_back(arcPoint(p, a));
            break;
        }
        default: break;
        }
    }
    return eOk;
}

// Intersections of pieces, in 3D.
namespace {

constexpr double kTol = 1e-9;

// A piece together with leave to run past its ends. For a line each flag frees one end; for an arc
// either flag admits the whole circle.
struct Span {
    Entity::Piece p;
    bool openStart = false, openEnd = false;  // line extended past its ends
};

bool onArc(const Entity::Piece& p, double a)
{
    if (p.full) return true;
    const double sweep = normalizeAngle(p.end - p.start);
    // The second test catches an angle a hair before the start, which normalizes to almost 2 pi
    // instead of almost 0 and would fail the first.
    return normalizeAngle(a - p.start) <= sweep + 1e-9 || std::fabs(normalizeAngle(a - p.start) - 2 * kPi) < 1e-9;
}

// Solves s.a + d1 u = t.a + d2 v by cross products. For (0,0,0)-(10,0,0) and (5,-5,0)-(5,5,0), n
// is (0,0,100), nn is 10000, and u and v are both 5000/10000 = 0.5, giving (5,0,0).
void lineLine(const Span& s, const Span& t, std::vector<Point3>& out)
{
    const Vector3 d1 = s.p.b - s.p.a, d2 = t.p.b - t.p.a;
    const Vector3 n = d1.cross(d2);
    const double nn = n.dot(n);
    const double scale = std::max({d1.length(), d2.length(), 1.0});
    // nn grows with the squares of both lengths, so the limit uses the fourth power of the scale.
    // Returning here also protects the divisions by nn.
    if (nn <= 1e-20 * scale * scale * scale * scale) return;  // parallel
    const Vector3 w = t.p.a - s.p.a;
    const double u = w.cross(d2).dot(n) / nn, v = w.cross(d1).dot(n) / nn;
    const Point3 p1 = s.p.a + d1 * u, p2 = t.p.a + d2 * v;
    // u and v give the closest points of the two lines; if these lie apart, the lines pass without
    // meeting.
    if (p1.distanceTo(p2) > 1e-8 * scale) return;  // skew
    const double e = 1e-10;
    if ((!s.openStart && u < -e) || (!s.openEnd && u > 1 + e)) return;
    if ((!t.openStart && v < -e) || (!t.openEnd && v > 1 + e)) return;
    out.push_back(p1);
}

// Works in the arc's plane coordinates, where the arc is a circle at a fixed z. A line that leaves
// the plane gives one candidate; a line in the plane gives up to two, from a quadratic. Each
// candidate must then pass the line's range, the radius and the arc's sweep.
void lineArc(const Span& l, const Span& a, std::vector<Point3>& out)
{
    const Vector3 n = a.p.normal;
    const Point3 pa = worldToOcs(l.p.a, n), pb = worldToOcs(l.p.b, n);
    const Vector3 d = pb - pa;
    std::vector<double> ts;
    if (std::fabs(d.z) > 1e-12 * std::max(1.0, d.length())) {
        // Crosses the arc's plane at one point.
        ts.push_back((a.p.center.z - pa.z) / d.z);
    } else {
        if (std::fabs(pa.z - a.p.center.z) > 1e-9 * std::max(1.0, a.p.radius)) return;
        const double A = d.x * d.x + d.y * d.y;
        const double B = 2 * (d.x * (pa.x - a.p.center.x) + d.y * (pa.y - a.p.center.y));
        const double C = (pa.x - a.p.center.x) * (pa.x - a.p.center.x) +
                         (pa.y - a.p.center.y) * (pa.y - a.p.center.y) - a.p.radius * a.p.radius;
        if (A == 0) return;
        // For radius 5 at the origin and a line from (-10,3) to (10,3), A = 400, B = -400 and C =
        // 84, so disc = 25600 with root 160. That gives t = 0.3 and 0.7, the points (-4,3) and
        // (4,3).
        double disc = B * B - 4 * A * C;
        const double tolDisc = 1e-12 * B * B + 1e-24;
        if (disc < -tolDisc) return;
        // Within the tolerance the line is tangent, and one point is given instead of two nearly
        // equal ones.
        if (disc < tolDisc) ts.push_back(-B / (2 * A));
        else {
            disc = std::sqrt(disc);
            ts.push_back((-B - disc) / (2 * A));
            ts.push_back((-B + disc) / (2 * A));
        }
    }
    for (double t : ts) {
        if ((!l.openStart && t < -1e-10) || (!l.openEnd && t > 1 + 1e-10)) continue;
        const Point3 q = pa + d * t;
        const double r = std::hypot(q.x - a.p.center.x, q.y - a.p.center.y);
        // Needed for the plane-crossing case, where nothing so far has tied the point to the
        // circle.
        if (std::fabs(r - a.p.radius) > 1e-8 * std::max(1.0, a.p.radius)) continue;
        const double ang = std::atan2(q.y - a.p.center.y, q.x - a.p.center.x);
        if (!(a.openStart || a.openEnd) && !onArc(a.p, ang)) continue;
        out.push_back(ocsToWorld(q, n));
    }
}

void arcArc(const Span& s, const Span& t, std::vector<Point3>& out)
{
    if (s.p.normal.cross(t.p.normal).length() > 1e-9) {
        // Not coplanar: the points of one circle lying on the other's plane.
        return;
    }
    const Vector3 n = s.p.normal;
    const Point3 c2w = ocsToWorld(t.p.center, t.p.normal);
    // Opposite normals count as parallel too, so the two circles may use different plane
    // coordinates. The second centre goes through world coordinates into the first circle's plane,
    // and a2 below is measured back in the second's own plane, where its start and end angles
    // hold.
    const Point3 c2 = worldToOcs(c2w, n);
    if (std::fabs(c2.z - s.p.center.z) > 1e-9 * std::max(1.0, s.p.radius)) return;
    const double dx = c2.x - s.p.center.x, dy = c2.y - s.p.center.y;
    const double d = std::hypot(dx, dy);
    const double r1 = s.p.radius, r2 = t.p.radius;
    // Rejects circles that are concentric, too far apart, or one inside the other. Identical
    // circles therefore give no points, and d is not zero in the divisions below.
    if (d == 0 || d > r1 + r2 + 1e-10 * (r1 + r2) || d < std::fabs(r1 - r2) - 1e-10 * (r1 + r2)) return;
    // a is the distance from the first centre to the common chord and h is half the chord. With
    // both radii 5 and centres 6 apart, a = 36/12 = 3 and h = 4, so the points lie 3 along and 4
    // to each side.
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    double h2 = r1 * r1 - a * a;
    // Rounding can push a tangent case slightly below zero, which would make the square root NaN.
    if (h2 < 0) h2 = 0;
    const double h = std::sqrt(h2);
    const double mx = s.p.center.x + a * dx / d, my = s.p.center.y + a * dy / d;
    const Point3 cand[2] = {{mx + h * dy / d, my - h * dx / d, s.p.center.z},
                            {mx - h * dy / d, my + h * dx / d, s.p.center.z}};
    // When h vanishes the two candidates coincide, so only the first is used.
    const int count = h <= 1e-12 * r1 ? 1 : 2;
    for (int k = 0; k < count; ++k) {
        const Point3& q = cand[k];
        const double a1 = std::atan2(q.y - s.p.center.y, q.x - s.p.center.x);
        const Point3 qw = ocsToWorld(q, n);
        const Point3 q2 = worldToOcs(qw, t.p.normal);
        const double a2 = std::atan2(q2.y - t.p.center.y, q2.x - t.p.center.x);
        if (!(s.openStart || s.openEnd) && !onArc(s.p, a1)) continue;
        if (!(t.openStart || t.openEnd) && !onArc(t.p, a2)) continue;
        out.push_back(qw);
    }
}

// Only the outer ends of the chain open up: the start of the first piece and the end of the last.
// Inner joints stay bounded, and a closed curve has no ends to extend.
std::vector<Span> spans(const Entity* e, bool extend)
{
    std::vector<Entity::Piece> ps;
    e->pieces(ps);
    std::vector<Span> r;
    bool closed = false;
    if (auto* c = objectCast<Curve>(e)) closed = c->isClosed();
    for (size_t k = 0; k < ps.size(); ++k) {
        Span s{ps[k]};
        if (extend && !closed) {
            if (k == 0) s.openStart = true;
            if (k + 1 == ps.size()) s.openEnd = true;
        }
        r.push_back(s);
    }
    return r;
}

}  // namespace

ErrorStatus Entity::intersectWith(const Entity* other, Intersect mode, std::vector<Point3>& points) const
{
    if (!other) return eInvalidInput;
    const auto a = spans(this, mode == Intersect::ExtendThis || mode == Intersect::ExtendBoth);
    const auto b = spans(other, mode == Intersect::ExtendArg || mode == Intersect::ExtendBoth);
    if (a.empty() || b.empty()) return eNotApplicable;
    std::vector<Point3> found;
    for (const Span& s : a)
        for (const Span& t : b) {
            if (!s.p.arc && !t.p.arc) lineLine(s, t, found);
            else if (!s.p.arc) lineArc(s, t, found);
            else if (!t.p.arc) lineArc(t, s, found);
            else arcArc(s, t, found);
        }
    // Joints of consecutive pieces give the same point twice.
    for (const Point3& p : found) {
        bool dup = false;
        // The comparison runs against points itself, so a point the caller already had there is
        // not added again either.
        for (const Point3& q : points)
            if (p.distanceTo(q) <= 1e-9 * std::max(1.0, p.length())) dup = true;
        if (!dup) points.push_back(p);
    }
    return eOk;
}

namespace {
// Null until setBuiltinDrawing is called; worldDraw then returns true without drawing anything.
BuiltinDrawing g_drawing = nullptr;
}

void setBuiltinDrawing(BuiltinDrawing fn) { g_drawing = fn; }

bool Entity::worldDraw(DrawContext* ctx) const { return g_drawing ? g_drawing(this, ctx) : true; }
void Entity::viewportDraw(DrawContext*) const {}

// --- Curve defaults (numerical) --------------------------------------------

bool Curve::evaluate(double, Point3&, Vector3*, Vector3*) const { return false; }

ErrorStatus Curve::getPlane(Point3& origin, Vector3& normal) const
{
    // A curve without a start point still gets a defined origin. Both outputs are filled even when
    // the curve is not planar and the result is eNotApplicable.
    if (getStartPoint(origin) != eOk) origin = kOrigin;
    normal = this->normal();
    return isPlanar() ? eOk : eNotApplicable;
}

ErrorStatus Curve::getStartParam(double&) const { return eNotImplementedYet; }
ErrorStatus Curve::getEndParam(double&) const { return eNotImplementedYet; }

ErrorStatus Curve::getStartPoint(Point3& p) const
{
    double t;
    ErrorStatus es = getStartParam(t);
    return es != eOk ? es : getPointAtParam(t, p);
}

ErrorStatus Curve::getEndPoint(Point3& p) const
{
    double t;
    ErrorStatus es = getEndParam(t);
    return es != eOk ? es : getPointAtParam(t, p);
}

// Allows a small overshoot at both ends for rounding: a range from 0 to 100 accepts values down to
// -1e-8. A curve without start or end parameters is never in range, so the callers that test only
// this report eInvalidInput.
static bool inRange(const Curve* c, double t)
{
    double a, b;
    if (c->getStartParam(a) != eOk || c->getEndParam(b) != eOk) return false;
    const double e = 1e-10 * std::max(1.0, std::fabs(b - a));
    return t >= a - e && t <= b + e;
}

ErrorStatus Curve::getPointAtParam(double t, Point3& p) const
{
    if (!inRange(this, t)) return eInvalidInput;
    return evaluate(t, p, nullptr, nullptr) ? eOk : eNotImplementedYet;
}

ErrorStatus Curve::getFirstDeriv(double t, Vector3& d) const
{
    if (!inRange(this, t)) return eInvalidInput;
    Point3 p;
    return evaluate(t, p, &d, nullptr) ? eOk : eNotImplementedYet;
}

ErrorStatus Curve::getSecondDeriv(double t, Vector3& d) const
{
    if (!inRange(this, t)) return eInvalidInput;
    Point3 p;
    Vector3 d1;
    return evaluate(t, p, &d1, &d) ? eOk : eNotImplementedYet;
}

ErrorStatus Curve::getFirstDeriv(const Point3& p, Vector3& d) const
{
    double t;
    ErrorStatus es = getParamAtPoint(p, t);
    return es != eOk ? es : getFirstDeriv(t, d);
}

ErrorStatus Curve::getSecondDeriv(const Point3& p, Vector3& d) const
{
    double t;
    ErrorStatus es = getParamAtPoint(p, t);
    return es != eOk ? es : getSecondDeriv(t, d);
}

namespace {

// Gauss-Legendre (8 points) on [a, b] of the speed, split adaptively.
double speedIntegral(const Curve* c, double a, double b, int depth = 0)
{
    static const double x[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    static const double w[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    auto gl = [&](double lo, double hi) {
        const double m = (lo + hi) / 2, h = (hi - lo) / 2;
        double s = 0;
        // The table holds only the positive nodes; the sign loop mirrors each one, giving eight
        // samples of speed around the midpoint.
        for (int k = 0; k < 4; ++k)
            for (int sign : {-1, 1}) {
                Point3 p;
                Vector3 d;
                c->evaluate(m + sign * h * x[k], p, &d, nullptr);
                s += w[k] * d.length();
            }
        return s * h;
    };
    const double whole = gl(a, b), m = (a + b) / 2;
    const double halves = gl(a, m) + gl(m, b);
    // The interval is accepted when one rule over the whole agrees with two rules over the halves,
    // and the finer value is returned. The depth limit ends the recursion where a kink in the
    // speed would keep the two apart.
    if (depth > 12 || std::fabs(whole - halves) <= 1e-13 * std::max(1.0, std::fabs(halves))) return halves;
    return speedIntegral(c, a, m, depth + 1) + speedIntegral(c, m, b, depth + 1);
}

}  // namespace

ErrorStatus Curve::getDistAtParam(double t, double& dist) const
{
    double a;
    if (getStartParam(a) != eOk) return eNotImplementedYet;
    if (!inRange(this, t)) return eInvalidInput;
    // inRange lets t fall slightly below the start, where the length is reported as 0.
    dist = t <= a ? 0 : speedIntegral(this, a, t);
    return eOk;
}

// Inverts getDistAtParam with Newton steps, since the derivative of length is the speed |C'(t)|.
// The bracket lo..hi shrinks around the answer on every pass, and a step that leaves it, or a zero
// speed, is replaced by bisection.
ErrorStatus Curve::getParamAtDist(double dist, double& t) const
{
    double a, b, total;
    if (getStartParam(a) != eOk || getEndParam(b) != eOk) return eNotImplementedYet;
    if (getDistAtParam(b, total) != eOk) return eNotImplementedYet;
    if (dist < -1e-10 || dist > total + 1e-10 * std::max(1.0, total)) return eInvalidInput;
    double lo = a, hi = b;
    // The first guess assumes constant speed: with parameters 0 to 10, total 100 and dist 30, t
    // starts at 3. A curve of zero length starts, and ends, at a.
    t = a + (b - a) * (total > 0 ? dist / total : 0);
    for (int k = 0; k < 100; ++k) {
        double dt;
        getDistAtParam(t, dt);
        const double err = dt - dist;
        if (std::fabs(err) <= 1e-12 * std::max(1.0, total)) break;
        if (err > 0) hi = t;
        else lo = t;
        Point3 p;
        Vector3 d1;
        evaluate(t, p, &d1, nullptr);
        double next = d1.length() > 0 ? t - err / d1.length() : (lo + hi) / 2;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        t = next;
    }
    return eOk;
}

ErrorStatus Curve::getDistAtPoint(const Point3& p, double& dist) const
{
    double t;
    ErrorStatus es = getParamAtPoint(p, t);
    return es != eOk ? es : getDistAtParam(t, dist);
}

ErrorStatus Curve::getPointAtDist(double dist, Point3& p) const
{
    double t;
    ErrorStatus es = getParamAtDist(dist, t);
    return es != eOk ? es : getPointAtParam(t, p);
}

namespace {

// Closest parameter by sampling then Newton on (C(t) - P) . C'(t); with
// dir, distances are measured in the plane normal to dir.
double closestParam(const Curve* c, const Point3& given, const Vector3* dir, double a, double b)
{
    // With a direction, the part of the vector along it is removed, so distances are compared as
    // seen looking along dir.
    auto proj = [&](const Vector3& v) {
        if (!dir) return v;
        const Vector3 u = dir->normal();
        return v - u * v.dot(u);
    };
    // The 257 samples pick the right valley; Newton alone could settle on a more distant local
    // minimum. On a tie the earlier parameter is kept.
    const int n = 256;
    double best = a, bestD = 1e300;
    for (int k = 0; k <= n; ++k) {
        const double t = a + (b - a) * k / n;
        Point3 p;
        c->evaluate(t, p, nullptr, nullptr);
        const double d = proj(p - given).length();
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    double t = best;
    const double step = (b - a) / n;
    // The search stays within one sample step of the best sample and inside the curve's range.
    double lo = std::max(a, best - step), hi = std::min(b, best + step);
    for (int k = 0; k < 60; ++k) {
        Point3 p;
        Vector3 d1, d2;
        c->evaluate(t, p, &d1, &d2);
        const Vector3 r = proj(p - given), pd1 = proj(d1), pd2 = proj(d2);
        // f is half the derivative of the squared distance and fp is the derivative of f, so the
        // root of f is where the offset stands at right angles to the curve.
        const double f = r.dot(pd1), fp = pd1.dot(pd1) + r.dot(pd2);
        if (fp == 0) break;
        double next = t - f / fp;
        // When the nearest point is an end of the curve, the step is clamped to that end; the next
        // pass then moves by nothing and the loop stops.
        if (next < lo || next > hi) next = std::clamp(next, lo, hi);
        if (std::fabs(next - t) <= 1e-15 * std::max(1.0, std::fabs(t))) {
            t = next;
            break;
        }
        t = next;
    }
    return t;
}

}  // namespace

ErrorStatus Curve::getClosestPointTo(const Point3& given, Point3& closest, bool) const
{
    double a, b;
    if (getStartParam(a) != eOk || getEndParam(b) != eOk) return eNotImplementedYet;
    const double t = closestParam(this, given, nullptr, a, b);
    return evaluate(t, closest, nullptr, nullptr) ? eOk : eNotImplementedYet;
}

ErrorStatus Curve::getClosestPointTo(const Point3& given, const Vector3& direction, Point3& closest,
                                     bool) const
{
    // A zero vector has no direction along which to project, so it is refused before closestParam
    // normalizes it.
    if (direction.length() == 0) return eInvalidInput;
    double a, b;
    if (getStartParam(a) != eOk || getEndParam(b) != eOk) return eNotImplementedYet;
    const double t = closestParam(this, given, &direction, a, b);
    return evaluate(t, closest, nullptr, nullptr) ? eOk : eNotImplementedYet;
}

// Finds the closest parameter and accepts it only if the point really lies on the curve. The
// tolerance follows the size of the extents, so a diagonal of 500 allows 5e-6, with 1e-8 as the
// least. On failure param is left as it was.
ErrorStatus Curve::getParamAtPoint(const Point3& p, double& param) const
{
    double a, b;
    if (getStartParam(a) != eOk || getEndParam(b) != eOk) return eNotImplementedYet;
    const double t = closestParam(this, p, nullptr, a, b);
    Point3 q;
    evaluate(t, q, nullptr, nullptr);
    Extents3d e;
    getGeomExtents(e);
    const double size = e.isEmpty() ? 1.0 : std::max(1.0, e.max.distanceTo(e.min));
    if (q.distanceTo(p) > 1e-8 * size) return eInvalidInput;
    param = t;
    return eOk;
}

ErrorStatus Curve::getOrthoProjectedCurve(const Point3& origin, const Vector3& normal, Curve*& projected) const
{
    projected = nullptr;
    const Vector3 n = normal.normal();
    if (n.length() == 0) return eInvalidInput;
    // A projection onto a plane: p - n ((p - o) . n), applied as a matrix.
    Matrix3d m;
    // Fills the linear part with I - n n^T, and the last column then restores the plane's offset.
    // For n = (0,0,1) and an origin at z = 5, the z row becomes 0, 0, 0, 5, so every point lands
    // on z = 5.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double ni = i == 0 ? n.x : i == 1 ? n.y : n.z;
            const double nj = j == 0 ? n.x : j == 1 ? n.y : n.z;
            m.m[i][j] = (i == j ? 1.0 : 0.0) - ni * nj;
        }
    const double k = origin.dot(n);
    m.m[0][3] = n.x * k;
    m.m[1][3] = n.y * k;
    m.m[2][3] = n.z * k;
    // The absolute value lets curves with an opposite normal through as well.
    if (std::fabs(this->normal().normal().dot(n)) < 1 - 1e-12) {
        // Only a curve in a plane parallel to the target projects to its own kind.
        if (!objectCast<Line>(this)) return eNotApplicable;
    }
    Entity* copy = nullptr;
    ErrorStatus es = getTransformedCopy(m, copy);
    if (es != eOk) return es;
    // The copy comes from clone() on this curve, which is why it can be treated as a Curve. The
    // caller owns it.
    projected = static_cast<Curve*>(copy);
    return eOk;
}

ErrorStatus Curve::getOffsetCurves(double, std::vector<Entity*>&) const { return eNotImplementedYet; }
ErrorStatus Curve::getSplitCurves(const std::vector<double>&, std::vector<Entity*>&) const { return eNotImplementedYet; }

// All points are converted before any splitting, so one point off the curve returns its error with
// curves untouched. The parameters keep the order of the points.
ErrorStatus Curve::getSplitCurves(const std::vector<Point3>& points, std::vector<Entity*>& curves) const
{
    std::vector<double> params;
    for (const Point3& p : points) {
        double t;
        ErrorStatus es = getParamAtPoint(p, t);
        if (es != eOk) return es;
        params.push_back(t);
    }
    return getSplitCurves(params, curves);
}

ErrorStatus Curve::extend(double) { return eNotImplementedYet; }
ErrorStatus Curve::extend(bool, const Point3&) { return eNotImplementedYet; }

// Sums the cross products of 2048 chords, the shoelace formula, in the coordinates of the curve's
// plane. The result is that of the inscribed polygon, so a circle comes out very slightly small.
ErrorStatus Curve::getArea(double& area) const
{
    double a, b;
    if (getStartParam(a) != eOk || getEndParam(b) != eOk) return eNotImplementedYet;
    const Vector3 n = normal().length() > 0 ? normal() : kZAxis;
    const int steps = 2048;
    double s = 0;
    Point3 prev;
    evaluate(a, prev, nullptr, nullptr);
    prev = worldToOcs(prev, n);
    const Point3 first = prev;
    for (int k = 1; k <= steps; ++k) {
        Point3 p;
        evaluate(a + (b - a) * k / steps, p, nullptr, nullptr);
        p = worldToOcs(p, n);
        s += prev.x * p.y - p.x * prev.y;
        prev = p;
    }
    // Closes the outline from the last point back to the first, so an open curve is measured as if
    // joined by a straight chord. On a closed curve this term is practically zero.
    s += prev.x * first.y - first.x * prev.y;
    // The sum is negative for a clockwise outline; the area is reported without sign.
    area = std::fabs(s) / 2;
    return eOk;
}

}  // namespace cad
