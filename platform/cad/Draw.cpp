// How the built-in entities draw themselves through a display context.
#include <algorithm>
#include <cmath>

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/FeatureLine.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Path.h"
#include "platform/cad/ProxyGraphics.h"
#include "platform/cad/Scene.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"

namespace cad {

namespace {

using Pts = std::vector<Point3>;

// Takes points from the plane of n to model coordinates. The transforms pushed on the context
// still come on top: WorldGeometry calls take model points, while the emit functions want world
// points, so their callers also apply ctx->toWorld().
Pts toWorld(const Pts& ocs, const Vector3& n)
{
    Pts w;
    for (const Point3& p : ocs) w.push_back(ocsToWorld(p, n));
    return w;
}

// A polyline of the plane of n (OCS points, bulges), with widths per
// segment (start and end): bands filled, or the centre line.
void drawPolyline(DrawContext* ctx, const Pts& ocs, const std::vector<double>& bulges, const std::vector<double>& w0,
                  const std::vector<double>& w1, bool closed, const Vector3& n)
{
    const size_t count = ocs.size();
    if (count < 2) return;
    // A closed polyline has one more segment, from the last point back to the first: four points
    // give 4 segments closed and 3 open.
    const size_t segs = closed ? count : count - 1;
    bool wide = false;
    // One positive width on any segment sends the whole polyline through the band code below. The
    // width lists may be shorter than the points; missing entries count as 0.
    for (size_t i = 0; i < segs; ++i) wide |= (i < w0.size() && w0[i] > 0) || (i < w1.size() && w1[i] > 0);
    WorldGeometry& g = ctx->geometry();
    if (!wide) {
        // Straight runs as one path, arcs kept as arcs.
        const Matrix3d m = ctx->toWorld();
        // Under uneven scaling an arc becomes part of an ellipse, which a bulge cannot describe,
        // so the curve is cut into chords first and the geometry transforms those.
        if (!m.isUniScaledOrtho()) {
            Path p;
            p.pts = ocs;
            p.bulges = bulges;
            p.closed = closed;
            Pts pts;
            pathChords(p, pts);
            const Pts w = toWorld(pts, n);
            if (closed) {
                std::vector<Point3> loop = w;
                // polyline() has no closed flag, so the first point is repeated to draw the
                // closing side.
                loop.push_back(w.front());
                g.polyline(static_cast<int>(loop.size()), loop.data(), &n);
            } else {
                g.polyline(static_cast<int>(w.size()), w.data(), &n);
            }
            return;
        }
        Pts w = toWorld(ocs, n);
        // emitPath takes world coordinates and knows nothing of the pushed transforms, so they are
        // applied here.
        for (Point3& p : w) p = m.apply(p);
        // One bulge per point, as many as there are points. On an open polyline the bulge of the
        // last vertex stays 0, since no segment starts there.
        std::vector<double> b(count, 0.0);
        for (size_t i = 0; i < segs && i < bulges.size(); ++i) b[i] = bulges[i];
        // A bulge turns counter-clockwise about the normal, and a mirror reverses that turn.
        // Mirroring in x leaves the normal (0,0,1) as it is but makes the arc run clockwise, so
        // (0,0,-1) is passed and the arc keeps bulging to the correct side.
        const Vector3 tn = m.det3() < 0 ? -m.applyVector(n).normal() : m.applyVector(n).normal();
        ctx->emitPath(w, b, tn, closed, false);
        return;
    }
    SubEntityTraits& t = ctx->subEntityTraits();
    const FillType before = t.fillType();
    // The bands are polygons, which are filled under FillType::Always; the caller's fill type is
    // put back after the loop.
    t.setFillType(FillType::Always);
    for (size_t i = 0; i < segs; ++i) {
        const Point3 a = ocs[i], b = ocs[(i + 1) % count];
        const double sw = i < w0.size() ? w0[i] : 0, ew = i < w1.size() ? w1[i] : 0;
        // Each segment is chorded as a path of its own, so that par gives the position along this
        // segment alone and its widths can be interpolated with it.
        Path seg;
        seg.pts = {a, b};
        seg.bulges = {i < bulges.size() ? bulges[i] : 0, 0};
        Pts line;
        std::vector<double> par;
        pathChords(seg, line, &par);
        Pts left, right;
        for (size_t k = 0; k < line.size(); ++k) {
            // The direction at a chord point runs from its neighbour before to its neighbour
            // after, which follows the curve of an arc. At the two ends the point itself stands in
            // for the missing neighbour.
            const Point3 prev = line[k == 0 ? 0 : k - 1], next = line[k + 1 < line.size() ? k + 1 : k];
            Vector3 d = next - prev;
            d.z = 0;
            d = d.normal();
            // The direction turned a quarter to the left: (1,0) gives (0,1).
            const Vector3 side{-d.y, d.x, 0};
            // Half the width at this point. With a start width of 2 and an end width of 6, par 0.5
            // gives a width of 4, so 2 to each side.
            const double half = (sw + (ew - sw) * par[k]) / 2;
            left.push_back(line[k] + side * half);
            right.push_back(line[k] - side * half);
        }
        // Left side forwards, then right side backwards, so the outline goes round the band once
        // without crossing itself.
        Pts outline = left;
        outline.insert(outline.end(), right.rbegin(), right.rend());
        const Pts w = toWorld(outline, n);
        // A segment without width inside a wide polyline would give an outline with no area, so
        // its centre line is drawn instead.
        if (sw == 0 && ew == 0) {
            const Pts c = toWorld(line, n);
            g.polyline(static_cast<int>(c.size()), c.data(), &n);
        } else {
            g.polygon(static_cast<int>(w.size()), w.data());
        }
    }
    t.setFillType(before);
}

// The pattern of a hatch inside its loops, as dashes (dots as points).
void drawPattern(DrawContext* ctx, const Hatch* h)
{
    std::vector<Hatch::Stroke> strokes;
    if (h->getHatchLines(strokes) != eOk) return;
    const Vector3 n = h->normal();
    WorldGeometry& g = ctx->geometry();
    for (const Hatch::Stroke& s : strokes) {
        const Point3 q[2] = {ocsToWorld(s.a, n), ocsToWorld(s.b, n)};
        g.polyline(2, q, &n);
    }
}

// Turns each loop into chords, then either fills the loops or draws the pattern strokes. With no
// usable loop nothing is drawn, the pattern included.
void drawHatch(const Hatch* h, DrawContext* ctx)
{
    std::vector<Pts> loops;
    for (const Hatch::Loop& l : h->loops()) {
        Pts pts;
        pathChords(hatchLoopPath(l, h), pts);
        // Fewer than three points enclose no area.
        if (pts.size() >= 3) loops.push_back(std::move(pts));
    }
    if (loops.empty()) return;
    if (h->isSolidFill()) {
        // The loops go out in a single emitLoops call, so the context receives outer and inner
        // outlines together. They pass from the hatch plane to model coordinates, then through the
        // pushed transforms to world.
        std::vector<Pts> world;
        for (const Pts& l : loops) world.push_back(toWorld(l, h->normal()));
        const Matrix3d m = ctx->toWorld();
        for (Pts& l : world)
            for (Point3& p : l) p = m.apply(p);
        ctx->emitLoops(world, m.applyVector(h->normal()).normal());
        return;
    }
    drawPattern(ctx, h);
}

void drawText(const Text* t, DrawContext* ctx)
{
    // Written as a negation so that a height that is not a number is turned away too.
    if (t->textString().empty() || !(t->height() > 0)) return;
    Point3 c[4];
    t->boundingPoints(c);
    const double width = c[0].distanceTo(c[1]);
    // A box without width has no direction to normalise below.
    if (width <= 0) return;
    const Vector3 n = t->normal();
    Point3 origin = c[0];
    Vector3 dir = (c[1] - c[0]).normal();
    TextStyle style;
    // The result is ignored: without a record the style keeps its defaults. The text's own height,
    // width factor, oblique angle and mirroring replace the record's figures afterwards.
    style.loadStyleRec(t->database(), t->textStyleName());
    style.textSize = t->height();
    style.xScale = t->widthFactor() > 0 ? t->widthFactor() : 1;
    // Aligned and fit texts fill their box.
    Point3 lo, hi;
    style.extents(t->textString(), t->height(), lo, hi);
    // Stretches the characters until the text is as wide as its box. Four characters of height 2
    // at scale 1 measure 4 × 0.9 × 2 = 7.2; in a box 14.4 wide the scale becomes 2.
    if (hi.x > 0) style.xScale *= width / hi.x;
    style.obliquingAngle = t->oblique();
    style.backward = t->isMirroredInX();
    style.upsideDown = t->isMirroredInY();
    ctx->geometry().text(origin, n, dir, t->textString(), false, style);
}

// Breaks the text into lines, sizes the box around them, finds its top left corner from the
// attachment, then sends each line as a text of its own.
void drawMText(const MText* m, DrawContext* ctx)
{
    const std::u16string all = m->text();
    const double h = m->textHeight() > 0 ? m->textHeight() : 2.5;
    TextStyle style;
    if (auto* r = objectCast<TextStyleTableRecord>(peek(m->textStyle()))) style.loadStyleRec(m->database(), r->name());
    style.textSize = h;
    // The wrapping and alignment below count 0.9 × height per character, so the style must not add
    // an x scale of its own.
    style.xScale = 1;
    // Lines: the breaks of the text, then words wrapped to the width.
    std::vector<std::u16string> lines;
    const double charWidth = 0.9 * h;
    size_t start = 0;
    // The test includes the end of the text, so an empty text or a final line break still gives an
    // empty last line. The list therefore holds at least one line, which the size() - 1 below
    // relies on.
    while (start <= all.size()) {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string::npos) end = all.size();
        std::u16string para = all.substr(start, end - start);
        if (m->width() > 0) {
            // At least one character per line, or the wrapping loop would never shorten the
            // paragraph. A width of 10 at height 1 fits 11 characters.
            const size_t fit = std::max<size_t>(1, static_cast<size_t>(m->width() / charWidth));
            while (para.size() > fit) {
                // A space at index fit itself still counts, as the line before it is exactly full:
                // "AAA BBB" with a fit of 3 gives "AAA" and "BBB". With no space, or one at the
                // very start, the word is cut at fit.
                size_t cut = para.rfind(u' ', fit);
                if (cut == std::u16string::npos || cut == 0) cut = fit;
                lines.push_back(para.substr(0, cut));
                // Drops the one space at the cut; a word cut in the middle loses nothing.
                para.erase(0, cut + (cut < para.size() && para[cut] == u' ' ? 1 : 0));
            }
        }
        lines.push_back(para);
        start = end + 1;
    }
    const double step = h * 5.0 / 3.0 * (m->lineSpacingFactor() > 0 ? m->lineSpacingFactor() : 1);
    // One text height plus a step for each further line: three lines of height 3 at factor 1 have
    // a step of 5 and a total of 13.
    const double total = h + step * static_cast<double>(lines.size() - 1);
    size_t longest = 0;
    for (const auto& l : lines) longest = std::max(longest, l.size());
    const double boxWidth = m->width() > 0 ? m->width() : charWidth * static_cast<double>(longest);
    const int a = std::clamp(m->attachment(), 1, 9);
    // Attachments run from 1 to 9 by rows from the top left: 5 gives column 1, row 1, the middle
    // of the box, and 8 gives column 1, row 2, the bottom centre.
    const int col = (a - 1) % 3, row = (a - 1) / 3;
    const Vector3 n = m->normal(), x = m->direction().normal(), y = n.cross(x);
    // Top left of the box.
    const Point3 topLeft = m->location() - x * (boxWidth * col / 2) + y * (total * row / 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its index, so the lines after it stay in place.
        if (lines[i].empty()) continue;
        const double lineWidth = charWidth * static_cast<double>(lines[i].size());
        const double dx = col == 0 ? 0 : col == 1 ? (boxWidth - lineWidth) / 2 : boxWidth - lineWidth;
        // Texts stand on their baseline, so the first one lies a full height below the top of the
        // box.
        const Point3 base = topLeft + x * dx - y * (h + step * static_cast<double>(i));
        ctx->geometry().text(base, n, x, lines[i], false, style);
    }
}

// The properties a block's BYBLOCK entities take from a reference.
DrawContext::BlockFrame frameOf(DrawContext* ctx)
{
    // Must run before the new frame is pushed: frames.back() is then the enclosing reference.
    // BYLAYER and BYBLOCK are resolved here to that frame's values, so a nested reference needs to
    // look up one level only.
    const SubEntityTraits& t = ctx->subEntityTraits();
    auto& frames = ctx->blockFrames();
    DrawContext::BlockFrame f;
    auto* layer = objectCast<LayerTableRecord>(peek(t.layerId()));
    // A reference on layer "0", or on a layer that cannot be read, takes the layer of the
    // enclosing reference; outside any block it keeps its own.
    f.layer = (!frames.empty() && (!layer || layer->name() == u"0")) ? frames.back().layer : t.layerId();
    auto* l = objectCast<LayerTableRecord>(peek(f.layer));
    // 256 takes the colour of the layer resolved above, 0 that of the enclosing frame, or 7
    // without one. A BYBLOCK reference inside a reference of colour 1 therefore gets 1.
    f.color = t.color() == 256 ? (l ? l->colorIndex() : 7) : t.color() == 0 ? (frames.empty() ? 7 : frames.back().color) : t.color();
    Database* db = ctx->database();
    f.linetype = t.lineTypeId();
    // The layer's linetype is taken first and the BYBLOCK test follows, so a null linetype or
    // BYLAYER has been replaced by the time it runs.
    if (db && (f.linetype.isNull() || f.linetype == db->byLayerLinetype())) f.linetype = l ? l->linetypeObjectId() : ObjectId();
    if (db && f.linetype == db->byBlockLinetype()) f.linetype = frames.empty() ? ObjectId() : frames.back().linetype;
    // -1 is BYLAYER and -2 BYBLOCK; -3, also the frame's initial value, is used when there is no
    // layer or enclosing frame to ask.
    f.lineweight = t.lineWeight() == -1 ? (l ? l->lineWeight() : -3)
                 : t.lineWeight() == -2 ? (frames.empty() ? -3 : frames.back().lineweight) : t.lineWeight();
    return f;
}

// A block's entities under a transform, with the reference's properties.
void drawBlock(DrawContext* ctx, ObjectId blockId, const Matrix3d& m)
{
    auto* block = objectCast<BlockTableRecord>(peek(blockId));
    if (!block || ctx->blockFrames().size() > 32) return;  // a block that holds itself stops here
    // The frame and the transform are pushed together and popped after the loop in reverse order.
    // Any exit added in between must pop both, or later entities would be drawn with this block's
    // properties and position.
    ctx->blockFrames().push_back(frameOf(ctx));
    ctx->geometry().pushModelTransform(m);
    for (ObjectStub* s : block->entityStubs()) {
        if (!s->object || (s->flags & ObjectStub::kErased)) continue;
        auto* e = objectCast<Entity>(s->object);
        if (!e || e->visibility() == Visibility::Invisible) continue;
        // Attribute definitions show in their block only, unless constant.
        if (auto* def = objectCast<AttributeDefinition>(e); def && !def->isConstant()) continue;
        // A nested block reference comes back to drawBlock through this call, with this frame as
        // its enclosing one.
        ctx->geometry().draw(e);
    }
    ctx->geometry().popModelTransform();
    ctx->blockFrames().pop_back();
}

// Draws the block once for each cell of the reference's rows and columns, then the attributes,
// which belong to the reference and so get neither the block's transform nor its frame.
void drawInsert(const BlockReference* r, DrawContext* ctx)
{
    const Matrix3d base = r->blockTransform();
    const Vector3 n = r->normal();
    const Vector3 ax = ocsXAxis(n), ay = n.cross(ax);
    // The directions of columns and rows, turned with the reference. At a rotation of 90 degrees
    // columns advance along ay and rows along -ax.
    const Vector3 col = ax * std::cos(r->rotation()) + ay * std::sin(r->rotation());
    const Vector3 row = ax * -std::sin(r->rotation()) + ay * std::cos(r->rotation());
    // A count of 0 still draws one copy. The cell offset multiplies base from the left, so the
    // spacings are not scaled by the reference.
    for (int i = 0; i < std::max(1, r->rowCount()); ++i)
        for (int j = 0; j < std::max(1, r->columnCount()); ++j)
            drawBlock(ctx, r->blockTableRecord(),
                      Matrix3d::translation(col * (j * r->columnSpacing()) + row * (i * r->rowSpacing())) * base);
    for (ObjectId id : r->attributeIds()) {
        auto* a = objectCast<Attribute>(peek(id));
        if (a && !a->isInvisible()) ctx->geometry().draw(a);
    }
}

void drawPoint(const PointEntity* p, DrawContext* ctx)
{
    // A point outside any database takes the point settings of the drawing being displayed.
    Database* db = p->database() ? p->database() : ctx->database();
    const int mode = db ? db->headerInt("$PDMODE", 0) : 0;
    double size = db ? db->headerReal("$PDSIZE", 0) : 0;
    double px = 0, py = 0;
    ctx->getNumPixelsInUnitSquare(p->position(), px, py);
    // Drawing units per pixel, so that marks sized in pixels keep their size on screen at any
    // zoom.
    const double pixel = px > 0 ? 1 / px : 1;
    if (size == 0) size = 10 * pixel;  // 5 % of the screen in the platform; a readable mark here
    else if (size < 0) size = -size / 100 * 900 * pixel;
    const double h = size / 2;
    const Point3 c = p->position();
    const Vector3 n = p->normal(), x = ocsXAxis(n), y = n.cross(x);
    WorldGeometry& g = ctx->geometry();
    auto seg = [&](const Vector3& a, const Vector3& b) {
        const Point3 q[2] = {c + a, c + b};
        g.polyline(2, q, &n);
    };
    // The low three bits choose the mark, while 32 adds a circle and 64 a square: 34 is a plus
    // sign inside a circle.
    switch (mode & 7) {
    case 0: {
        // Half a pixel long, because a stroke without length may be refused as degenerate.
        const Point3 q[2] = {c, c + x * pixel * 0.5};
        g.polyline(2, q, &n);
        break;
    }
    case 1: break;
    case 2: seg(x * -h, x * h); seg(y * -h, y * h); break;
    case 3: seg((x + y) * -h, (x + y) * h); seg((x - y) * -h, (x - y) * h); break;
    case 4: seg({}, y * h); break;
    default: break;
    }
    if (mode & 32) g.circle(c, h, n);
    if (mode & 64) {
        const Point3 q[4] = {c + (x + y) * h, c + (y - x) * h, c - (x + y) * h, c + (x - y) * h};
        g.polygon(4, q);
    }
}

void drawImage(const RasterImage* img, DrawContext* ctx)
{
    const Point3 size = img->imageSize();
    // The image's vectors cover one pixel, so multiplying by the size in pixels gives the full
    // edges: 0.01 across 1000 pixels is 10 units.
    const Vector3 u = img->uVector() * size.x, v = img->vVector() * size.y;
    std::u16string file;
    if (auto* def = objectCast<RasterImageDef>(peek(img->imageDefId()))) file = def->activeFileName();
    const Matrix3d m = ctx->toWorld();
    if (!(img->displayFlags() & 1) || file.empty()) {
        // Not shown: its frame only.
        const Point3 o = img->origin();
        // The frame goes through the geometry in model coordinates, whereas emitImage below needs
        // world ones. There the edges use applyVector, so that they take no translation.
        const Point3 q[4] = {o, o + u, o + u + v, o + v};
        ctx->geometry().polygon(4, q);
        return;
    }
    ctx->emitImage(m.apply(img->origin()), m.applyVector(u), m.applyVector(v), file, static_cast<int>(size.x),
                   static_cast<int>(size.y));
}

}  // namespace

// Initialised for its side effect: it registers drawBuiltin as the drawing of the built-in
// entities when the program's static objects are set up.
[[maybe_unused]] const bool kDrawingSet = (setBuiltinDrawing(drawBuiltin), true);

// Picks the drawing by the entity's type and answers true on each path, so viewportDraw is not
// asked for. The order of the tests matters: an AttributeDefinition is also a Text and must be
// caught before it. A type without a branch draws nothing.
bool drawBuiltin(const Entity* e, DrawContext* ctx)
{
    if (!e || !ctx) return true;
    WorldGeometry& g = ctx->geometry();
    if (auto* l = objectCast<Line>(e)) {
        const Point3 q[2] = {l->startPoint(), l->endPoint()};
        const Vector3 n = l->normal();
        g.polyline(2, q, &n);
    } else if (auto* a = objectCast<Arc>(e)) {
        const Vector3 n = a->normal();
        const Vector3 x = ocsXAxis(n), y = n.cross(x);
        // The start vector is the OCS x axis turned by the start angle; the end follows from the
        // sweep, not from an end angle.
        g.circularArc(a->center(), a->radius(), n, x * std::cos(a->startAngle()) + y * std::sin(a->startAngle()),
                      a->totalAngle());
    } else if (auto* c = objectCast<Circle>(e)) {
        g.circle(c->center(), c->radius(), c->normal());
    } else if (auto* p = objectCast<PointEntity>(e)) {
        drawPoint(p, ctx);
    } else if (objectCast<Ellipse>(e) || objectCast<Spline>(e)) {
        auto* cv = static_cast<const Curve*>(e);
        double s = 0, t = 0;
        cv->getStartParam(s);
        cv->getEndParam(t);
        // 96 equal parameter steps, so up to 97 points; a parameter that cannot be evaluated is
        // left out and its neighbours are joined.
        const int n = 96;
        Pts pts;
        for (int k = 0; k <= n; ++k) {
            Point3 q;
            if (cv->evaluate(s + (t - s) * k / n, q, nullptr, nullptr)) pts.push_back(q);
        }
        const Vector3 nn = e->normal().length() > 0 ? e->normal() : kZAxis;
        g.polyline(static_cast<int>(pts.size()), pts.data(), &nn);
    } else if (auto* f = objectCast<Face>(e)) {
        for (int k = 0; k < 4; ++k) {
            if (!f->isEdgeVisibleAt(k)) continue;
            const Point3 q[2] = {f->vertexAt(k), f->vertexAt((k + 1) % 4)};
            // A triangular face repeats a corner, which leaves one edge without length.
            if (!q[0].isEqualTo(q[1])) g.polyline(2, q);
        }
    } else if (auto* so = objectCast<Solid>(e)) {
        // The corners are stored in zigzag, so the last two are swapped to go round: (0,0), (1,0),
        // (0,1), (1,1) becomes (0,0), (1,0), (1,1), (0,1). When those two coincide, a triangle is
        // drawn.
        const Point3 q[4] = {so->pointAt(0), so->pointAt(1), so->pointAt(3), so->pointAt(2)};
        Database* db = so->database();
        SubEntityTraits& t = ctx->subEntityTraits();
        const FillType before = t.fillType();
        t.setFillType(!db || db->headerInt("$FILLMODE", 1) ? FillType::Always : FillType::Never);
        g.polygon(q[3].isEqualTo(q[2]) ? 3 : 4, q);
        t.setFillType(before);
    } else if (auto* def = objectCast<AttributeDefinition>(e)) {
        if (def->isConstant()) {
            drawText(def, ctx);
        } else {
            // Outside a reference a definition shows its tag.
            TextStyle s;
            s.loadStyleRec(def->database(), def->textStyleName());
            s.textSize = def->height();
            s.xScale = def->widthFactor() > 0 ? def->widthFactor() : 1;
            s.obliquingAngle = def->oblique();
            Point3 corners[4];
            def->boundingPoints(corners);
            // A box without width gives no direction, so the text then runs along the OCS x axis.
            const Vector3 dir = corners[1].isEqualTo(corners[0]) ? ocsXAxis(def->normal()) : (corners[1] - corners[0]).normal();
            g.text(corners[0], def->normal(), dir, def->tag(), false, s);
        }
    } else if (auto* t = objectCast<Text>(e)) {
        drawText(t, ctx);
    } else if (auto* m = objectCast<MText>(e)) {
        drawMText(m, ctx);
    } else if (auto* r = objectCast<BlockReference>(e)) {
        drawInsert(r, ctx);
    } else if (auto* lw = objectCast<LwPolyline>(e)) {
        Pts pts;
        std::vector<double> bulges, w0, w1;
        for (const auto& v : lw->vertices()) {
            pts.push_back({v.x, v.y, lw->elevation()});
            bulges.push_back(v.bulge);
            // A constant width overrides the widths of the vertices.
            const bool constant = lw->constantWidth() > 0;
            w0.push_back(constant ? lw->constantWidth() : v.startWidth);
            w1.push_back(constant ? lw->constantWidth() : v.endWidth);
        }
        drawPolyline(ctx, pts, bulges, w0, w1, lw->isClosed(), lw->normal());
    } else if (auto* pl = objectCast<PolylineBase>(e)) {
        if (objectCast<PolygonMesh>(e) || objectCast<PolyFaceMesh>(e)) {
            std::vector<const Vertex*> vs, faces;
            for (ObjectId id : pl->vertexIds())
                if (auto* v = objectCast<Vertex>(peek(id))) (v->isFaceRecord() ? faces : vs).push_back(v);
            if (objectCast<PolygonMesh>(e)) {
                const int rows = pl->mCount(), n = pl->nCount();
                // mesh() reads rows × n points from the array, so a grid with too few vertices is
                // not drawn.
                if (rows * n > static_cast<int>(vs.size()) || rows < 1 || n < 1) return true;
                Pts grid;
                for (const Vertex* v : vs) grid.push_back(v->position());
                g.mesh(rows, n, grid.data());
            } else {
                // Face records: vertex numbers from 1, negative before an
                // invisible edge.
                for (const Vertex* face : faces) {
                    std::vector<int> idx;
                    for (int k = 0; k < 4; ++k)
                        if (face->faceIndex(k) != 0) idx.push_back(face->faceIndex(k));
                    for (size_t k = 0; k < idx.size(); ++k) {
                        // The sign belongs to the edge's first vertex, so the second is taken
                        // without it. Indexes 1, 2, -3, 0 draw 1-2 and 2-3 and hide 3-1; numbers
                        // beyond the vertex list are skipped.
                        const int from = idx[k], b = std::abs(idx[(k + 1) % idx.size()]);
                        if (from < 0 || from > static_cast<int>(vs.size()) || b > static_cast<int>(vs.size())) continue;
                        const Point3 q[2] = {vs[static_cast<size_t>(from - 1)]->position(), vs[static_cast<size_t>(b - 1)]->position()};
                        if (!q[0].isEqualTo(q[1])) g.polyline(2, q);
                    }
                }
            }
            return true;
        }
        const bool is3d = objectCast<Polyline3d>(e) != nullptr;
        Pts pts;
        std::vector<double> bulges, w0, w1;
        for (ObjectId id : pl->vertexIds()) {
            auto* v = objectCast<Vertex>(peek(id));
            if (!v || (v->vertexFlags() & 16)) continue;  // spline frame points are not the curve
            Point3 q = v->position();
            if (!is3d) q.z = pl->elevation();
            pts.push_back(q);
            bulges.push_back(is3d ? 0 : v->bulge());
            // A vertex with both widths 0 takes the polyline's default widths.
            const bool dflt = v->startWidth() == 0 && v->endWidth() == 0;
            w0.push_back(is3d ? 0 : dflt ? pl->defaultStartWidth() : v->startWidth());
            w1.push_back(is3d ? 0 : dflt ? pl->defaultEndWidth() : v->endWidth());
        }
        if (is3d) {
            // With two points the closing side would only retrace the first.
            if (pl->isClosed() && pts.size() > 2) pts.push_back(pts.front());
            g.polyline(static_cast<int>(pts.size()), pts.data());
        } else {
            drawPolyline(ctx, pts, bulges, w0, w1, pl->isClosed(), pl->normal());
        }
    } else if (objectCast<FeatureLine>(e)) {
        std::vector<Entity::Piece> ps;
        e->pieces(ps);
        for (const Entity::Piece& pc : ps) {
            if (!pc.arc) {
                const Point3 q[2] = {pc.a, pc.b};
                g.polyline(2, q);
                continue;
            }
            const Vector3 x = ocsXAxis(pc.normal), y = pc.normal.cross(x);
            // The centre of an arc piece is in the coordinates of its plane and is taken to world
            // here, while the ends of straight pieces are used as they are.
            g.circularArc(Matrix3d::planeToWorld(pc.normal).apply(pc.center), pc.radius, pc.normal,
                          x * std::cos(pc.start) + y * std::sin(pc.start), pc.full ? 2 * kPi : pc.end - pc.start);
        }
    } else if (auto* h = objectCast<Hatch>(e)) {
        drawHatch(h, ctx);
    } else if (objectCast<ProxyEntity>(e)) {
        // The picture its plug-in left, unless PROXYSHOW hides it.
        int show = 1;
        // show starts at 1, so the graphics are drawn unless the variable sets it to 0.
        getVarInt(u"PROXYSHOW", show);
        if (show) drawProxyGraphics(proxyGraphicsKept(e), ctx);
    } else if (auto* img = objectCast<RasterImage>(e)) {
        drawImage(img, ctx);
    } else if (auto* d = objectCast<Dimension>(e)) {
        // The dimension's block is drawn without a move, its geometry being in place already;
        // going through drawBlock gives its BYBLOCK parts the dimension's properties.
        drawBlock(ctx, d->dimBlockId(), Matrix3d());
    } else if (auto* vp = objectCast<Viewport>(e)) {
        const Point3 mid = vp->centerPoint();
        const double w = vp->width() / 2, hh = vp->height() / 2;
        const Point3 q[4] = {{mid.x - w, mid.y - hh, mid.z}, {mid.x + w, mid.y - hh, mid.z}, {mid.x + w, mid.y + hh, mid.z},
                             {mid.x - w, mid.y + hh, mid.z}};
        g.polygon(4, q);
    }
    return true;
}

}  // namespace cad
