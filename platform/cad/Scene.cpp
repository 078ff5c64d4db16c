// The recording context, projections and the walk over a drawing (Scene.h).
#include "platform/cad/Scene.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Path.h"
#include "platform/cad/Shapes.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"

namespace cad {

namespace {

// Chords of an arc: one every 5°, at least 2.
int arcSteps(double sweep) { return std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 36)))); }

}  // namespace

// Replaces bulged segments by straight chords. Every vertex is kept and the points between are
// inserted: a sweep of 12° gives 3 steps, so 2 new points. A closed path does not repeat its first
// point at the end.
std::vector<Point3> chords(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                           bool closed)
{
    std::vector<Point3> out;
    const size_t n = pts.size();
    // With no points, n - 1 wraps to a huge value, but the loop is bounded by n and does not run.
    const size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(pts[i]);
        // bulges may be shorter than pts; a segment without an entry is straight.
        if (i >= segs || i >= bulges.size() || bulges[i] == 0) continue;
        // The arc is computed in the plane of the normal, so its ends go to that plane's
        // coordinates first and the results come back through ocsToWorld. Any difference in z is
        // spread evenly along the arc.
        const Point3 a = worldToOcs(pts[i], normal), b = worldToOcs(pts[(i + 1) % n], normal);
        Point3 c;
        double r, start, sweep;
        if (!bulgeArc(a, b, bulges[i], c, r, start, sweep)) continue;
        const int steps = arcSteps(sweep);
        for (int k = 1; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps, ang = start + sweep * t;
            out.push_back(ocsToWorld({c.x + r * std::cos(ang), c.y + r * std::sin(ang), a.z + (b.z - a.z) * t}, normal));
        }
    }
    return out;
}

namespace {


LayerTableRecord* layerOf(ObjectId id) { return objectCast<LayerTableRecord>(peek(id)); }

bool isLayerZero(const LayerTableRecord* l) { return l && l->name() == u"0"; }

}  // namespace

// The matrices apply from right to left: world to view coordinates, view centre to the origin,
// scaling, then a shift to the middle of the output. A view 10 high on an output 500 high has
// scale 50, so a point one unit right of the centre lands 50 right of the middle.
Projection viewProjection(const ViewState& view, double width, double height)
{
    Projection p;
    // Keeps the scale finite for a view with no height.
    const double h = view.height > 0 ? view.height : 1;
    p.scale = height / h;
    p.worldToOut = Matrix3d::translation({width / 2, height / 2, 0}) * Matrix3d::scaling(p.scale, kOrigin) *
                   Matrix3d::translation({-view.center.x, -view.center.y, 0}) * viewWorldToDcs(view);
    p.viewDir = view.direction.length() > 0 ? view.direction.normal() : kZAxis;
    return p;
}

// Chains model space to the sheet and the sheet to the output. A viewport 100 high showing 200
// units has k = 0.5; on a sheet of scale 2 the total scale is 1. The clip is not set here:
// drawSpace adds it.
Projection viewportProjection(const Viewport* vp, const Projection& sheet)
{
    ViewState v;
    v.center = vp->viewCenter();
    v.height = vp->viewHeight() > 0 ? vp->viewHeight() : 1;
    v.direction = vp->viewDirection();
    v.target = vp->viewTarget();
    v.twist = vp->twistAngle();
    const double k = vp->height() / v.height;
    const Point3 c = vp->centerPoint();
    Projection p;
    p.worldToOut = sheet.worldToOut * Matrix3d::translation({c.x, c.y, 0}) * Matrix3d::scaling(k, kOrigin) *
                   Matrix3d::translation({-v.center.x, -v.center.y, 0}) * viewWorldToDcs(v);
    p.scale = sheet.scale * k;
    p.viewDir = v.direction.length() > 0 ? v.direction.normal() : kZAxis;
    return p;
}

// Values from zero up are hundredths of a millimetre, so 25 gives 0.25. Negative ones take the
// drawing's default, or 25 when there is no drawing or its default is negative too. resolve
// replaces -1 and -2 before it calls this.
double lineweightMm(int lw, Database* db)
{
    if (lw >= 0) return lw / 100.0;
    const int dflt = db ? db->headerInt("$LWDEFAULT", 25) : 25;
    return (dflt >= 0 ? dflt : 25) / 100.0;
}

// --- The recording context ---------------------------------------------------------

SceneContext::SceneContext(Scene& scene, Database* db, RegenType regen) : DrawContext(db, regen), scene_(scene) {}

// Must run before anything is drawn and again at each change of space, because the emitters read
// the scale, view direction and matrix from here.
void SceneContext::setProjection(const Projection& p)
{
    proj_ = p;
    viewDir_ = p.viewDir;
    worldToEye_ = p.worldToOut;
    // World size of one screen pixel. With unitsPerMm at 96 / 25.4 a pixel is one output unit, so
    // a scale of 50 gives 0.02. The scene's unitsPerMm must therefore be set first.
    pixelSize_ = p.scale > 0 ? scene_.unitsPerMm * 25.4 / 96 / p.scale : 1;
}

// Once set, resolve takes colour and dashes from here and returns before it looks at the layer, so
// entities on layers that are off or frozen are drawn as well. A negative colour gives black.
void SceneContext::setOverride(int color, bool dashed)
{
    override_ = true;
    overrideColor_ = color;
    overrideDashed_ = dashed;
}

Point3 SceneContext::out(const Point3& w) const { return proj_.worldToOut.apply(w); }

// True when the plane faces the viewer, from either side. Only then does a circle stay a circle
// and a bulge stay valid in the output.
bool SceneContext::planar(const Vector3& n) const { return std::fabs(n.normal().dot(proj_.viewDir)) > 1 - 1e-9; }

// Turns the current traits into the colour, dashes, lineweight, layer and highlight of p. On false
// the caller must drop the primitive. It also sets linetype_ and ltFactor_, which placeComplex
// reads afterwards.
bool SceneContext::resolve(Prim& p)
{
    const double px = scene_.unitsPerMm * 25.4 / 96;  // output units of one screen pixel
    if (override_) {
        p.rgb = overrideColor_ < 0 ? 0x000000 : colorOfIndex(overrideColor_);
        if (overrideDashed_) p.dashes = {4 * px, -4 * px};
        p.lineweightMm = 0;
        return true;
    }
    const SubEntityTraits& t = traits_;
    LayerTableRecord* layer = layerOf(t.layerId());
    // Inside a block, content on layer 0, or on no known layer, takes the layer of the innermost
    // frame, and with it that layer's visibility and colour.
    if (!frames_.empty() && (!layer || isLayerZero(layer))) layer = layerOf(frames_.back().layer);
    if (layer) {
        if (layer->isOff() || layer->isFrozen()) return false;
        if (std::find(frozen_.begin(), frozen_.end(), layer->stub()) != frozen_.end()) return false;
    }
    int color = t.color();
    // 256 is BYLAYER and 0 is BYBLOCK; with no layer or no frame to ask, both end as 7.
    if (color == 256) color = layer ? layer->colorIndex() : 7;
    else if (color == 0) color = frames_.empty() ? 7 : frames_.back().color;
    p.rgb = colorOfIndex(color);
    // Linetype: BYLAYER (none), BYBLOCK, or a pattern of dashes.
    ObjectId lt = t.lineTypeId();
    if (db_ && (lt.isNull() || lt == db_->byLayerLinetype())) lt = layer ? layer->linetypeObjectId() : ObjectId();
    // Tested after BYLAYER, so a layer whose own linetype is BYBLOCK is also settled by the frame.
    if (db_ && lt == db_->byBlockLinetype()) lt = frames_.empty() ? ObjectId() : frames_.back().linetype;
    // Cleared for each primitive, or the pattern of the previous one would be placed along this
    // one.
    linetype_ = nullptr;
    if (auto* pattern = objectCast<LinetypeTableRecord>(peek(lt));
        scene_.linetypes && pattern && pattern->numDashes() > 0) {
        linetype_ = pattern;
        ltFactor_ = (db_ ? db_->headerReal("$LTSCALE", 1) : 1) * t.lineTypeScale();
        // Brings pattern lengths to output units: a dash of 0.5 with LTSCALE 2, an entity scale of
        // 1 and a projection scale of 10 becomes 10.
        const double k = ltFactor_ * proj_.scale;
        double total = 0;
        for (const auto& d : pattern->dashes()) {
            p.dashes.push_back(d.length * k);
            total += std::fabs(d.length * k);
        }
        // Finer than a pixel the platform draws the line plain.
        if (total < 2 * px) p.dashes.clear();
    }
    int lw = t.lineWeight();
    // BYLAYER (-1) is settled before BYBLOCK (-2), so a layer that answers -2 still goes on to the
    // frame. -3 leaves the choice to the default in lineweightMm.
    if (lw == -1) lw = layer ? layer->lineWeight() : -3;
    if (lw == -2) lw = frames_.empty() ? -3 : frames_.back().lineweight;
    p.lineweightMm = lineweightMm(lw, db_);
    const std::u16string name = layer ? layer->name() : u"0";
    auto it = std::find(scene_.layers.begin(), scene_.layers.end(), name);
    // For a name not found, the distance to the end is the index the name gets on the next line.
    // It is taken first because push_back may invalidate the iterator.
    p.layer = static_cast<int>(it - scene_.layers.begin());
    if (it == scene_.layers.end()) scene_.layers.push_back(name);
    // An empty marker list highlights the whole entity; otherwise only the parts drawn under a
    // listed selection marker are highlighted.
    if (highlights_ && current_) {
        auto h = highlights_->find(current_->stub());
        if (h != highlights_->end())
            p.highlighted = h->second.empty() ||
                            std::find(h->second.begin(), h->second.end(), t.selectionMarker()) != h->second.end();
    }
    return true;
}

// Stamps the clip and group in force at this moment, so a primitive stored by another route would
// lose its viewport frame and its entity.
void SceneContext::add(Prim p)
{
    p.clip = proj_.clip;
    p.group = group_;
    scene_.prims.push_back(std::move(p));
}

void SceneContext::emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                            bool closed, bool fill)
{
    if (pts.size() < 2) return;
    Prim p;
    if (!resolve(p)) return;
    const Vector3 n = normal.length() > 0 ? normal.normal() : kZAxis;
    const bool hasArcs = std::any_of(bulges.begin(), bulges.end(), [](double b) { return b != 0; });
    // A filled path becomes a single loop, with its arcs chorded as closed whatever the closed
    // argument says.
    if (fill) {
        p.kind = Prim::Loops;
        p.filled = true;
        for (const Point3& w : hasArcs ? chords(pts, bulges, n, true) : pts) p.pts.push_back(out(w));
        p.loopStarts = {0};
        add(std::move(p));
        return;
    }
    p.closed = closed;
    // resolve returns before resetting linetype_ when an override is on, so the pointer may be
    // left from an earlier primitive; hence the second test. The shapes and texts are recorded
    // ahead of the line itself.
    if (linetype_ && !override_) placeComplex(p, hasArcs ? chords(pts, bulges, n, closed) : pts, closed, n);
    if (hasArcs && planar(n)) {
        // Seen from behind, an arc turns the other way: a bulge of 1 is stored as -1.
        const double sign = n.dot(proj_.viewDir) > 0 ? 1 : -1;
        for (size_t k = 0; k < pts.size(); ++k) {
            p.pts.push_back(out(pts[k]));
            p.bulges.push_back(k < bulges.size() ? bulges[k] * sign : 0);
        }
    } else {
        // Arcs in a tilted plane do not stay circular, so they go out as chords. Both branches
        // leave one bulge entry for each point.
        for (const Point3& w : hasArcs ? chords(pts, bulges, n, closed) : pts) p.pts.push_back(out(w));
        p.bulges.assign(p.pts.size(), 0.0);
    }
    add(std::move(p));
}

// Steps the linetype pattern along the path by distance and draws the shape or text of each
// complex element where that element starts. The ordinary dashes are left to the dashes of the
// primitive.
void SceneContext::placeComplex(const Prim& base, const std::vector<Point3>& pts, bool closed, const Vector3& normal)
{
    // Pattern and factor are held in locals because emitText, called below, runs resolve, which
    // sets both members anew.
    const LinetypeTableRecord* lt = linetype_;
    const double f = ltFactor_;
    bool complex = false;
    double period = 0;
    for (const auto& d : lt->dashes()) {
        // 6 covers bit 2, a text, and bit 4, a shape, as the branches below use them; bit 1 makes
        // the rotation absolute.
        complex = complex || (d.complex & 6) != 0;
        period += std::fabs(d.length) * f;
    }
    if (!complex || pts.size() < 2) return;
    // Distances along the path.
    std::vector<Point3> path = pts;
    // Adds the closing segment, so that elements are placed on it too.
    if (closed) path.push_back(pts.front());
    std::vector<double> at(path.size(), 0);
    // Running length at each point: (0,0), (3,0), (3,4) give 0, 3, 7.
    for (size_t k = 1; k < path.size(); ++k) at[k] = at[k - 1] + path[k].distanceTo(path[k - 1]);
    const double total = at.back();
    // A period of zero would never advance u and the loop would not end. Beyond 10000 repeats the
    // elements are left out.
    if (!(period > 0) || total / period > 10000) return;
    const Vector3 n = normal.length() > 0 ? normal.normal() : kZAxis;
    linetype_ = nullptr;  // what the linetype draws is drawn plain
    size_t seg = 1;
    for (double u = 0; u <= total;) {
        for (const auto& d : lt->dashes()) {
            if (u > total) break;
            if (d.complex & 6) {
                while (seg + 1 < path.size() && at[seg] < u) ++seg;
                // With lengths 0, 3, 7 and u = 5, seg is 2 and t is (5 - 3) / 4 = 0.5, the middle
                // of the second segment. As u only grows, seg never has to go back.
                const Point3 a = path[seg - 1], b = path[seg];
                const double len = at[seg] - at[seg - 1];
                const double t = len > 0 ? (u - at[seg - 1]) / len : 0;
                const Point3 p = a + (b - a) * t;
                Vector3 x = len > 0 ? (b - a).normal() : ocsXAxis(n);
                // The element turns with the line, or from the plane's x axis when absolute.
                if (d.complex & 1) x = ocsXAxis(n);
                // The offsets below are measured along the axes after this turn, so the rotation
                // has to come first.
                x = Matrix3d::rotation(d.rotation, n, {0, 0, 0}).applyVector(x);
                const Vector3 y = n.cross(x);
                const Point3 o = p + x * (d.offsetX * f) + y * (d.offsetY * f);
                const double s = d.scale * f;
                auto* style = objectCast<TextStyleTableRecord>(peek(d.style));
                if ((d.complex & 4) && style) {
                    ShapeDef shape;
                    if (findShape(style->fileName(), d.shapeNumber, shape))
                        for (const auto& stroke : shape.strokes) {
                            // Starts from the line's colour, lineweight and layer, but each stroke
                            // is an open, undashed path of its own.
                            Prim q = base;
                            q.kind = Prim::Path;
                            q.dashes.clear();
                            q.closed = false;
                            q.pts.clear();
                            for (const Point3& v : stroke) q.pts.push_back(out(o + x * (v.x * s) + y * (v.y * s)));
                            q.bulges.assign(q.pts.size(), 0.0);
                            add(std::move(q));
                        }
                } else if ((d.complex & 2) && !d.text.empty()) {
                    const double h = s > 0 ? s : 1;
                    const double w = style ? style->xScale() : 1;
                    // The width is an estimate of 0.9 of the height for each character: 3
                    // characters of height 2 at width factor 1 give 5.4.
                    emitText(o, n, x, h, 0.9 * h * (w > 0 ? w : 1) * static_cast<double>(d.text.size()),
                             style ? style->obliquingAngle() : 0, d.text, style ? style->fileName() : std::u16string(u"txt"));
                }
            }
            // Advances for plain dashes and gaps too, whose lengths may be negative, so that the
            // next element starts at its place in the pattern.
            u += std::fabs(d.length) * f;
        }
    }
    linetype_ = lt;
}

void SceneContext::emitCircle(const Point3& center, double radius, const Vector3& normal, bool fill)
{
    const Vector3 n = normal.length() > 0 ? normal.normal() : kZAxis;
    // A tilted circle projects to an ellipse, so it is sent as two half circles, bulge 1 each,
    // between opposite points; emitPath then cuts them into chords and places any complex
    // linetype.
    if (!planar(n)) {
        const Point3 c = worldToOcs(center, n);
        emitPath({ocsToWorld({c.x + radius, c.y, c.z}, n), ocsToWorld({c.x - radius, c.y, c.z}, n)}, {1, 1}, n, true,
                 fill);
        return;
    }
    Prim p;
    if (!resolve(p)) return;
    if (linetype_ && !fill && !override_) {
        const Point3 c = worldToOcs(center, n);
        placeComplex(p, chords({ocsToWorld({c.x + radius, c.y, c.z}, n), ocsToWorld({c.x - radius, c.y, c.z}, n)}, {1, 1}, n, true),
                     true, n);
    }
    p.kind = Prim::Circle;
    p.center = out(center);
    // The radius needs only the scale, since the plane is known to face the viewer here.
    p.radius = radius * proj_.scale;
    p.filled = fill;
    add(std::move(p));
}

void SceneContext::emitLoops(const std::vector<std::vector<Point3>>& loops, const Vector3&)
{
    Prim p;
    if (!resolve(p)) return;
    p.kind = Prim::Loops;
    p.filled = true;
    for (const auto& loop : loops) {
        // Fewer than three points enclose no area. When no loop is left, nothing is recorded.
        if (loop.size() < 3) continue;
        // Index of the loop's first point in the shared list: loops of 4 and 3 points start at 0
        // and 4.
        p.loopStarts.push_back(p.pts.size());
        for (const Point3& w : loop) p.pts.push_back(out(w));
    }
    if (!p.loopStarts.empty()) add(std::move(p));
}

void SceneContext::emitText(const Point3& position, const Vector3& normal, const Vector3& direction, double height,
                            double width, double oblique, std::u16string_view text, const std::u16string& font)
{
    Prim p;
    if (!resolve(p)) return;
    p.kind = Prim::Text;
    const Vector3 n = normal.normal(), x = direction.normal(), up = n.cross(x);
    const Matrix3d& m = proj_.worldToOut;
    p.origin = out(position);
    // xdir spans the whole width of the text and ydir its height. Both are turned as vectors,
    // without the translation that the origin already carries.
    p.xdir = m.applyVector(x * width);
    // The oblique angle leans the up vector along the text: a height of 10 at 15° shifts the top
    // by about 2.68.
    p.ydir = m.applyVector(up * height + x * (height * std::tan(oblique)));
    p.text = text;
    p.font = font;
    // resolve may have put in the dashes of the linetype, which are not meant for letters.
    p.dashes.clear();
    add(std::move(p));
}

void SceneContext::emitImage(const Point3& origin, const Vector3& u, const Vector3& v, const std::u16string& file,
                             int widthPx, int heightPx)
{
    Prim p;
    if (!resolve(p)) return;
    p.kind = Prim::Image;
    p.origin = out(origin);
    p.xdir = proj_.worldToOut.applyVector(u);
    p.ydir = proj_.worldToOut.applyVector(v);
    p.file = file;
    p.pixelsX = widthPx;
    p.pixelsY = heightPx;
    add(std::move(p));
}

void SceneContext::emitInfinite(const Point3& origin, const Vector3& direction, bool both)
{
    // Cut to the output box.
    const Point3 a = out(origin), d = proj_.worldToOut.applyVector(direction);
    // Range of the line parameter still visible, narrowed by each pair of box edges; a ray starts
    // at 0. On an output 100 wide, a horizontal line through x = 50 with direction (1, 0) ends
    // with -50 to 50, a ray with 0 to 50.
    double t0 = both ? -1e300 : 0, t1 = 1e300;
    const double lo[2] = {0, 0}, hi[2] = {scene_.width, scene_.height};
    const double pa[2] = {a.x, a.y}, pd[2] = {d.x, d.y};
    for (int k = 0; k < 2; ++k) {
        // Parallel to this pair of edges: either wholly outside, or not limited by them. This also
        // avoids a division by almost zero.
        if (std::fabs(pd[k]) < 1e-12) {
            if (pa[k] < lo[k] || pa[k] > hi[k]) return;
            continue;
        }
        double u0 = (lo[k] - pa[k]) / pd[k], u1 = (hi[k] - pa[k]) / pd[k];
        // A negative direction meets the far edge first.
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
    }
    if (t0 >= t1) return;
    Prim p;
    if (!resolve(p)) return;
    p.pts = {a + d * t0, a + d * t1};
    p.bulges = {0, 0};
    add(std::move(p));
}

// Makes e the entity whose highlight resolve looks up, and opens a group for its primitives when
// asked. The previous entity and group are put back at the end, so calls can nest.
void SceneContext::drawEntity(const Entity* e, bool asGroup)
{
    if (!e || e->visibility() == Visibility::Invisible) return;
    const Entity* before = current_;
    const int groupBefore = group_;
    current_ = e;
    if (asGroup) {
        SceneGroup g;
        g.handle = e->handle().text();
        g.type = dxfNameOf(e);
        g.layer = e->layer();
        scene_.groups.push_back(std::move(g));
        // The index of the group just added; add stamps it on each primitive until it changes,
        // with -1 for none.
        group_ = static_cast<int>(scene_.groups.size()) - 1;
    } else {
        group_ = -1;
    }
    drawChild(e);
    current_ = before;
    group_ = groupBefore;
}

void SceneContext::drawDrawable(const Drawable* d)
{
    if (!d) return;
    // Restored below even when the drawing throws. The exception stops here, so one failing
    // drawable does not keep the rest from being drawn.
    const SubEntityTraits saved = traits_;
    const int groupBefore = group_;
    group_ = -1;
    try {
        // viewportDraw is called only when worldDraw answers false.
        if (!d->worldDraw(this)) d->viewportDraw(this);
    } catch (...) {
        printOut("\nProbleme avec le dessin d'un objet provisoire");
    }
    traits_ = saved;
    group_ = groupBefore;
}

// --- The walk --------------------------------------------------------------------------

namespace {

// Uses the draw order table where the space has one, otherwise the order in which the block keeps
// its entities. The caller must skip erased ids itself.
std::vector<ObjectId> drawOrder(ObjectId space)
{
    std::vector<ObjectId> ids;
    DrawOrderTable* t = nullptr;
    if (getDrawOrderTable(space, t, OpenMode::Read, false) == eOk && t) {
        t->getFullDrawOrder(ids);
        t->close();
        return ids;
    }
    if (auto* b = objectCast<BlockTableRecord>(peek(space)))
        for (ObjectStub* s : b->entityStubs()) ids.push_back(ObjectId(s));
    return ids;
}

bool erased(ObjectId id) { return !id.stub() || !id.stub()->object || (id.stub()->flags & ObjectStub::kErased); }

}  // namespace

// Draws a space in draw order. For each viewport that is on, it calls itself for model space with
// that viewport's projection, right after the viewport entity, so the contents lie above what came
// before on the sheet and below what follows.
void drawSpace(SceneContext& ctx, Database* db, ObjectId space, const Projection& proj)
{
    ctx.setProjection(proj);
    for (ObjectId id : drawOrder(space)) {
        if (erased(id)) continue;
        auto* e = objectCast<Entity>(peek(id));
        if (!e) continue;
        auto* vp = objectCast<Viewport>(e);
        if (vp && vp->number() == 1) continue;  // the sheet itself
        ctx.drawEntity(e);
        if (!vp || !vp->isOn()) continue;
        // What the viewport shows of model space, cut to its frame.
        Projection inside = viewportProjection(vp, proj);
        const Point3 c = vp->centerPoint();
        const double w = vp->width() / 2, h = vp->height() / 2;
        std::vector<Point3> frame;
        // The corners go round the frame in order and are taken to output units with the
        // projection of the sheet, not that of the viewport's contents.
        for (const Point3& corner : {Point3{c.x - w, c.y - h, 0}, Point3{c.x + w, c.y - h, 0},
                                     Point3{c.x + w, c.y + h, 0}, Point3{c.x - w, c.y + h, 0}})
            frame.push_back(proj.worldToOut.apply(corner));
        inside.clip = ctx.addClip(std::move(frame));
        // These layers are frozen in this viewport only, so the list is emptied again after the
        // nested walk.
        std::vector<ObjectStub*> frozen;
        for (ObjectId l : vp->frozenLayers()) frozen.push_back(l.stub());
        ctx.setFrozenLayers(frozen);
        drawSpace(ctx, db, db->modelSpaceId(), inside);
        ctx.setFrozenLayers({});
        // The nested call left the viewport's projection in the context; without this the rest of
        // the sheet would be drawn with it.
        ctx.setProjection(proj);
    }
}

namespace {

// The view of the sheet of a layout: its overall viewport, else its limits.
ViewState sheetView(Database* db, double width, double height)
{
    ViewState v;
    // When viewport 1 is current, the current view is that of the sheet itself.
    if (currentViewportNumber() == 1) return currentView();
    if (auto* ps = objectCast<BlockTableRecord>(peek(db->paperSpaceId())))
        for (ObjectStub* s : ps->entityStubs())
            if (auto* vp = objectCast<Viewport>(s->object); vp && !erased(ObjectId(s)) && vp->number() == 1) {
                v.center = vp->viewCenter();
                v.height = vp->viewHeight();
                return v;
            }
    const Point3 a = db->headerPoint("$PLIMMIN"), b = db->headerPoint("$PLIMMAX", {420, 297, 0});
    v.center = {(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    // Takes the larger of two heights so that the limits fit both ways. For 420 by 297 on an 800
    // by 400 output the width needs 210, so 297 stands; on 400 by 400 it needs 420, which wins.
    v.height = std::max(b.y - a.y, (b.x - a.x) * height / std::max(width, 1.0));
    if (!(v.height > 0)) v.height = 297;
    return v;
}

}  // namespace

// Fills the scene with the current view: model space when TILEMODE is not zero, else the sheet
// with its viewports, and the transients last. The sizes and unitsPerMm are set before the context
// is used, since pixel sizes and clipping depend on them. Without a working database only the
// sizes and the lineweight flag are filled in.
void buildViewScene(Scene& scene, double width, double height)
{
    Database* db = workingDatabase();
    scene.width = width;
    scene.height = height;
    scene.unitsPerMm = 96 / 25.4;
    int lwdisplay = 0;
    getVarInt(u"LWDISPLAY", lwdisplay);
    scene.lineweights = lwdisplay != 0;
    if (!db) return;
    if (const GsModel* m = gsModel(db)) scene.linetypes = m->linetypesEnabled();
    SceneContext ctx(scene, db);
    ctx.setHighlights(&highlightsOfView());
    Projection proj;
    if (db->headerInt("$TILEMODE", 1) != 0) {
        proj = viewProjection(currentView(), width, height);
        drawSpace(ctx, db, db->modelSpaceId(), proj);
    } else {
        const Projection sheet = viewProjection(sheetView(db, width, height), width, height);
        drawSpace(ctx, db, db->paperSpaceId(), sheet);
        // From here proj is what the transients will use: the sheet, unless a viewport numbered
        // above 1 is current, in which case its own projection.
        proj = sheet;
        const int cv = currentViewportNumber();
        if (auto* ps = objectCast<BlockTableRecord>(peek(db->paperSpaceId())); ps && cv > 1)
            for (ObjectStub* s : ps->entityStubs())
                if (auto* vp = objectCast<Viewport>(s->object); vp && !erased(ObjectId(s)) && vp->number() == cv)
                    proj = viewportProjection(vp, sheet);
    }
    // Primitives from this index on are transients, so it has to be taken between the walk and
    // drawTransients.
    scene.firstTransient = scene.prims.size();
    ctx.setProjection(proj);
    drawTransients(ctx);
}

// --- Recordings ------------------------------------------------------------------------

struct Recording::Item {
    // The kind decides how the shared fields are read: a is the radius of a circle or the height
    // of a text, text holds the file of an image, and closed says whether an infinite line runs
    // both ways. The emitters below and worldDraw must agree on this.
    enum Kind { Path, Circle, Loops, Text, Image, Infinite } kind;
    Item(Kind k, const SubEntityTraits& t) : kind(k), traits(t) {}
    SubEntityTraits traits;
    std::vector<Point3> pts;
    std::vector<double> bulges;
    std::vector<std::vector<Point3>> loops;
    Point3 p;
    Vector3 n, d, v;
    double a = 0, b = 0, c = 0;
    bool closed = false, fill = false;
    std::u16string text, font;
    int w = 0, h = 0;
};

Recording::Recording(Database* db) : DrawContext(db, RegenType::StandardDisplay) {}
Recording::~Recording() = default;

// Keeps the arguments unprojected, with a copy of the traits of the moment; layer, colour and
// linetype are resolved only at replay, by the context that receives them.
void Recording::emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                         bool closed, bool fill)
{
    Item i{Item::Path, traits_};
    i.pts = pts;
    i.bulges = bulges;
    i.n = normal;
    i.closed = closed;
    i.fill = fill;
    items_.push_back(std::move(i));
}

void Recording::emitCircle(const Point3& center, double radius, const Vector3& normal, bool fill)
{
    Item i{Item::Circle, traits_};
    i.p = center;
    i.a = radius;
    i.n = normal;
    i.fill = fill;
    items_.push_back(std::move(i));
}

void Recording::emitLoops(const std::vector<std::vector<Point3>>& loops, const Vector3& normal)
{
    Item i{Item::Loops, traits_};
    i.loops = loops;
    i.n = normal;
    items_.push_back(std::move(i));
}

void Recording::emitText(const Point3& position, const Vector3& normal, const Vector3& direction, double height,
                         double width, double oblique, std::u16string_view text, const std::u16string& font)
{
    Item i{Item::Text, traits_};
    i.p = position;
    i.n = normal;
    i.d = direction;
    i.a = height;
    i.b = width;
    i.c = oblique;
    // Makes an owned copy, because the view may not outlive this call.
    i.text = text;
    i.font = font;
    items_.push_back(std::move(i));
}

void Recording::emitImage(const Point3& origin, const Vector3& u, const Vector3& v, const std::u16string& file,
                          int widthPx, int heightPx)
{
    Item i{Item::Image, traits_};
    i.p = origin;
    i.d = u;
    i.v = v;
    i.text = file;
    i.w = widthPx;
    i.h = heightPx;
    items_.push_back(std::move(i));
}

void Recording::emitInfinite(const Point3& origin, const Vector3& direction, bool both)
{
    Item i{Item::Infinite, traits_};
    i.p = origin;
    i.d = direction;
    i.closed = both;
    items_.push_back(std::move(i));
}

// Replays the items in the order they were recorded, each under its own traits. t refers to the
// traits of ctx, so assigning to it takes effect in the emit call that follows; the caller's
// traits are put back at the end.
bool Recording::worldDraw(DrawContext* ctx) const
{
    SubEntityTraits& t = ctx->subEntityTraits();
    const SubEntityTraits saved = t;
    for (const Item& i : items_) {
        t = i.traits;
        switch (i.kind) {
        case Item::Path: ctx->emitPath(i.pts, i.bulges, i.n, i.closed, i.fill); break;
        case Item::Circle: ctx->emitCircle(i.p, i.a, i.n, i.fill); break;
        case Item::Loops: ctx->emitLoops(i.loops, i.n); break;
        case Item::Text: ctx->emitText(i.p, i.n, i.d, i.a, i.b, i.c, i.text, i.font); break;
        case Item::Image: ctx->emitImage(i.p, i.d, i.v, i.text, i.w, i.h); break;
        case Item::Infinite: ctx->emitInfinite(i.p, i.d, i.closed); break;
        }
    }
    t = saved;
    // True tells drawDrawable that no viewportDraw is needed.
    return true;
}

}  // namespace cad
