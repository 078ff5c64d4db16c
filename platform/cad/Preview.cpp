// Preview views (Preview.h): the display's scene of what is shown, through
// the view's projection, painted into the control's canvas.
#include "platform/cad/Preview.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Scene.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"

namespace cad {

namespace {

ViewState viewOf(const Point3& target, const Vector3& direction, double height)
{
    ViewState v;
    v.center = {0, 0, 0};
    v.target = target;
    v.direction = direction;
    v.height = height;
    return v;
}

ui::Color colorOf(uint32_t rgb) { return ui::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The circle of a prim as a closed outline.
std::vector<Point3> circlePoints(const Prim& p)
{
    std::vector<Point3> out;
    for (int k = 0; k < 72; ++k) {
        const double a = 2 * kPi * k / 72;
        out.push_back({p.center.x + p.radius * std::cos(a), p.center.y + p.radius * std::sin(a), 0});
    }
    return out;
}

}  // namespace

PreviewView::~PreviewView() { detach(); }

bool PreviewView::attach(ui::Hwnd control)
{
    if (!subclass(control)) return false;
    invalidate();
    return true;
}

void PreviewView::detach()
{
    if (hwnd_ && fromHandle(hwnd_) == this) unsubclass();
}

void PreviewView::addEntity(ObjectId id)
{
    items_.push_back({id, nullptr});
    if (hwnd_) invalidate();
}

void PreviewView::addBlock(ObjectId blockRecord)
{
    auto* b = objectCast<BlockTableRecord>(peek(blockRecord));
    if (!b) return;
    for (ObjectId id : b->entityIds()) items_.push_back({id, nullptr});
    if (hwnd_) invalidate();
}

void PreviewView::addDrawable(const Drawable* d)
{
    if (d) items_.push_back({ObjectId(), d});
    if (hwnd_) invalidate();
}

void PreviewView::clear()
{
    items_.clear();
    if (hwnd_) invalidate();
}

void PreviewView::setView(const Point3& target, const Vector3& direction, double fieldWidth, double fieldHeight)
{
    target_ = target;
    direction_ = direction.length() > 0 ? direction.normal() : kZAxis;
    fieldW_ = fieldWidth > 0 ? fieldWidth : 1;
    fieldH_ = fieldHeight > 0 ? fieldHeight : 1;
    if (hwnd_) invalidate();
}

void PreviewView::setViewDirection(const Vector3& direction) { setView(target_, direction, fieldW_, fieldH_); }

void PreviewView::pan(double dx, double dy)
{
    const Matrix3d toWorld = viewWorldToDcs(viewOf(target_, direction_, 1)).inverse();
    setView(target_ + toWorld.applyVector({dx, dy, 0}), direction_, fieldW_, fieldH_);
}

void PreviewView::zoom(double factor)
{
    if (factor > 0) setView(target_, direction_, fieldW_ / factor, fieldH_ / factor);
}

namespace {

// Draws the items into a scene through a projection.
template <class Items>
void drawItems(const Items& items, Scene& scene, const Projection& proj)
{
    Database* db = nullptr;
    for (const auto& it : items)
        if (auto* o = peek(it.id); o && !db) db = o->database();
    SceneContext ctx(scene, db ? db : workingDatabase());
    ctx.setProjection(proj);
    for (const auto& it : items) {
        if (it.drawable) {
            ctx.drawDrawable(it.drawable);
            continue;
        }
        ObjectStub* stub = it.id.stub();
        if (!stub || !stub->object || (stub->flags & ObjectStub::kErased)) continue;
        if (auto* e = objectCast<Entity>(peek(it.id))) ctx.drawEntity(e, false);
    }
}

}  // namespace

bool PreviewView::zoomExtents(double margin)
{
    // In display coordinates (the target at 0, 0) plus one half.
    Scene scene;
    scene.width = scene.height = 1;
    drawItems(items_, scene, viewProjection(viewOf(target_, direction_, 1), 1, 1));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto take = [&](const Point3& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    for (const Prim& p : scene.prims) {
        switch (p.kind) {
        case Prim::Circle:
            take({p.center.x - p.radius, p.center.y - p.radius, 0});
            take({p.center.x + p.radius, p.center.y + p.radius, 0});
            break;
        case Prim::Text:
        case Prim::Image:
            take(p.origin);
            take(p.origin + p.xdir + p.ydir);
            break;
        default:
            for (const Point3& q : chords(p.pts, p.bulges, kZAxis, p.closed)) take(q);
        }
    }
    if (x0 > x1) return false;
    const double m = margin > 0 ? margin : 1;
    const double w = std::max((x1 - x0) * m, 1e-9), h = std::max((y1 - y0) * m, 1e-9);
    const Matrix3d toWorld = viewWorldToDcs(viewOf(target_, direction_, 1)).inverse();
    setView(toWorld.apply({(x0 + x1) / 2 - 0.5, (y0 + y1) / 2 - 0.5, 0}), direction_, w, h);
    return true;
}

void PreviewView::paint(ui::Canvas& canvas)
{
    const int w = canvas.width(), h = canvas.height();
    canvas.fillRect({0, 0, w, h}, colorOf(background_));
    if (w <= 0 || h <= 0) return;
    // The field widened to the control's shape.
    const double height = std::max(fieldH_, fieldW_ * h / w);
    Scene scene;
    scene.width = w;
    scene.height = h;
    scene.background = background_;
    drawItems(items_, scene, viewProjection(viewOf(target_, direction_, height), w, h));
    auto px = [&](const Point3& p) { return ui::Point{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(h - p.y))}; };
    auto outline = [&](const std::vector<Point3>& pts, bool closed) {
        if (pts.empty()) return;
        const ui::Point a = px(pts[0]);
        canvas.moveTo(a.x, a.y);
        for (size_t k = 1; k < pts.size(); ++k) {
            const ui::Point b = px(pts[k]);
            canvas.lineTo(b.x, b.y);
        }
        if (closed) canvas.lineTo(a.x, a.y);
    };
    auto fill = [&](const std::vector<Point3>& pts, ui::Color c) {
        std::vector<ui::Point> poly;
        for (const Point3& p : pts) poly.push_back(px(p));
        canvas.selectPen({c, 1, true});
        canvas.selectBrush({c, false});
        canvas.polygon(poly);
        canvas.selectBrush({0, true});
    };
    for (const Prim& p : scene.prims) {
        const ui::Color c = colorOf(p.rgb);
        canvas.selectPen({c, 1, false});
        canvas.selectBrush({0, true});
        switch (p.kind) {
        case Prim::Path: {
            const std::vector<Point3> pts = chords(p.pts, p.bulges, kZAxis, p.closed);
            if (p.filled) fill(pts, c);
            else outline(pts, p.closed);
            break;
        }
        case Prim::Circle:
            if (p.filled) fill(circlePoints(p), c);
            else outline(circlePoints(p), true);
            break;
        case Prim::Loops:
            for (size_t l = 0; l < p.loopStarts.size(); ++l) {
                const size_t from = p.loopStarts[l], to = l + 1 < p.loopStarts.size() ? p.loopStarts[l + 1] : p.pts.size();
                fill(std::vector<Point3>(p.pts.begin() + static_cast<long>(from), p.pts.begin() + static_cast<long>(to)), c);
            }
            break;
        case Prim::Text: {
            canvas.setTextColor(c);
            canvas.setBkMode(ui::TRANSPARENT);
            const ui::Point o = px(p.origin + p.ydir);
            canvas.textOut(o.x, o.y, sys::fromUtf16(p.text));
            break;
        }
        case Prim::Image:
            outline({p.origin, p.origin + p.xdir, p.origin + p.xdir + p.ydir, p.origin + p.ydir}, true);
            break;
        }
    }
}

ui::LResult PreviewView::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    switch (message) {
    case ui::WM_PAINT:
        paint(ui::beginPaint(hwnd_));
        return 0;
    case ui::WM_ERASEBKGND:
        return 1;
    case ui::WM_SIZE:
        invalidate();
        break;
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

}  // namespace cad
