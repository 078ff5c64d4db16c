// The transient graphics of the display, the editor's vectors and
// highlighting (Display.h).
#include "platform/cad/Display.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/cad/Application.h"
#include "platform/cad/Entities.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Scene.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/files.h"

namespace cad {

// --- The display state of a document -------------------------------------------

namespace {

struct Transient {
    const void* key;
    const Entity* entity;
    const Drawable* drawable;
    TransientMode mode;
    int subMode;
    std::vector<int> viewports;
};

struct Vector {
    Point3 from, to;  // world
    int color;
    bool highlight;
};

struct DisplayState {
    std::vector<Transient> transients;
    std::vector<Vector> vectors;
    std::map<ObjectStub*, std::vector<long>> highlights;
    std::unique_ptr<Recording> glyphs;  // of the last input point
    GsModel model;
};

const int kDisplayKey = 0;
DisplayState g_noDocument;

DisplayState& stateOf(Document* doc)
{
    if (!doc) return g_noDocument;
    auto* s = static_cast<DisplayState*>(doc->data(&kDisplayKey));
    if (!s) {
        s = new DisplayState();
        doc->setData(&kDisplayKey, s, [](void* p) { delete static_cast<DisplayState*>(p); });
    }
    return *s;
}

DisplayState& D() { return stateOf(curDocument()); }

bool addTransientOf(const void* key, const Entity* e, const Drawable* d, TransientMode mode, int subMode,
                    const std::vector<int>& vps)
{
    if (!key) return false;
    auto& t = D().transients;
    if (std::any_of(t.begin(), t.end(), [&](const Transient& x) { return x.key == key; })) return false;
    t.push_back({key, e, d, mode, subMode, vps});
    return true;
}

bool shownIn(const std::vector<int>& vps, int viewport)
{
    return vps.empty() || std::find(vps.begin(), vps.end(), viewport) != vps.end();
}

}  // namespace

bool addTransient(const Drawable* d, TransientMode mode, int subMode, const std::vector<int>& viewports)
{
    return addTransientOf(d, nullptr, d, mode, subMode, viewports);
}

bool addTransient(const Entity* e, TransientMode mode, int subMode, const std::vector<int>& viewports)
{
    return addTransientOf(e, e, nullptr, mode, subMode, viewports);
}

bool eraseTransient(const void* key, const std::vector<int>& viewports)
{
    auto& t = D().transients;
    auto it = std::find_if(t.begin(), t.end(), [&](const Transient& x) { return x.key == key; });
    if (it == t.end()) return false;
    if (viewports.empty()) {
        t.erase(it);
        return true;
    }
    std::vector<int>& shown = it->viewports;
    if (shown.empty()) return false;  // shown everywhere: erase it whole
    std::erase_if(shown, [&](int v) { return std::find(viewports.begin(), viewports.end(), v) != viewports.end(); });
    if (shown.empty()) t.erase(it);
    return true;
}

bool eraseTransients(TransientMode mode, int subMode, const std::vector<int>&)
{
    auto& t = D().transients;
    const size_t before = t.size();
    std::erase_if(t, [&](const Transient& x) { return x.mode == mode && x.subMode == subMode; });
    return t.size() != before;
}

bool updateTransient(const void* key, const std::vector<int>&)
{
    auto& t = D().transients;
    return std::any_of(t.begin(), t.end(), [&](const Transient& x) { return x.key == key; });
}

size_t transientCount() { return D().transients.size(); }

int grDraw(const Point3& from, const Point3& to, int color, bool hl)
{
    Point3 a, b;
    trans(from, 1, 0, false, a);
    trans(to, 1, 0, false, b);
    D().vectors.push_back({a, b, color, hl});
    return RTNORM;
}

int grVecs(const ResBuf* list, const Matrix3d* transform)
{
    int color = 7;
    bool hl = false;
    std::vector<Point3> pending;
    for (const ResBuf* r = list; r; r = r->rbnext) {
        if (r->restype == RTSHORT || r->restype == RTLONG) {
            const int c = r->restype == RTSHORT ? r->resval.rint : r->resval.rlong;
            // A negative colour draws highlighted in its absolute colour.
            hl = c < 0 && c != -1;
            color = c == -1 ? -1 : std::abs(c);
            pending.clear();
        } else if (r->restype == RTPOINT || r->restype == RT3DPOINT) {
            Point3 p{r->resval.rpoint[0], r->resval.rpoint[1], r->restype == RT3DPOINT ? r->resval.rpoint[2] : 0};
            if (transform) p = transform->apply(p);
            pending.push_back(p);
            if (pending.size() == 2) {
                grDraw(pending[0], pending[1], color, hl);
                pending.clear();
            }
        } else {
            return RTERROR;
        }
    }
    return pending.empty() ? RTNORM : RTERROR;
}

void grClear() { D().vectors.clear(); }

int redraw(const AdsName ent, int mode)
{
    if (!ent || (ent[0] == 0 && ent[1] == 0)) {
        if (mode == 1 || mode == 0) grClear();
        return RTNORM;
    }
    ObjectId id;
    if (getObjectId(id, ent) != eOk) return RTERROR;
    switch (mode) {
    case 1: case 2: return RTNORM;
    case 3: return highlight(id, true) ? RTNORM : RTERROR;
    case 4: return highlight(id, false) ? RTNORM : RTERROR;
    default: return RTERROR;
    }
}

int regen()
{
    grClear();
    return RTNORM;
}

void updateDisplay() { pumpMessages(); }

bool highlight(ObjectId id, bool on, const std::vector<long>& markers)
{
    if (!id.isValid()) return false;
    auto& h = D().highlights;
    if (on) h[id.stub()] = markers;
    else h.erase(id.stub());
    return true;
}

bool isHighlighted(ObjectId id) { return D().highlights.count(id.stub()) != 0; }

// --- Pictures ------------------------------------------------------------------------

void drawTransients(SceneContext& ctx)
{
    DisplayState& d = D();
    for (const Transient& t : std::vector<Transient>(d.transients)) {
        if (!shownIn(t.viewports, ctx.viewportNumber())) continue;
        if (t.entity) ctx.drawEntity(t.entity, false);
        else ctx.drawDrawable(t.drawable);
    }
    if (d.glyphs) ctx.drawDrawable(d.glyphs.get());
    for (const Vector& v : d.vectors) {
        ctx.setOverride(v.color, v.highlight);
        ctx.emitPath({v.from, v.to}, {0, 0}, kZAxis, false, false);
    }
    ctx.clearOverride();
}

const std::map<ObjectStub*, std::vector<long>>& highlightsOfView() { return D().highlights; }

struct GlyphContext::Impl {
    std::unique_ptr<Recording> rec;
};

GlyphContext::GlyphContext() : impl_(new Impl{std::make_unique<Recording>(workingDatabase())}) {}
GlyphContext::~GlyphContext() { delete impl_; }
DrawContext* GlyphContext::context() { return impl_->rec.get(); }

void GlyphContext::keep()
{
    D().glyphs = impl_->rec->empty() ? nullptr : std::move(impl_->rec);
    impl_->rec = std::make_unique<Recording>(workingDatabase());
}

bool viewSvg(std::string& svg)
{
    if (!curDocument() || !workingDatabase()) return false;
    double w = 0, h = 0;
    screenSize(w, h);
    Scene scene;
    buildViewScene(scene, w, h);
    svg = sceneSvg(scene);
    return true;
}

int writeViewSvg(std::string_view path)
{
    std::string svg;
    if (!viewSvg(svg)) {
        printOut("\nAucun dessin à montrer.");
        return RTERROR;
    }
    if (!sys::replaceFile(path, svg)) {
        printOut("\nImpossible d'écrire \"%s\".", std::string(path).c_str());
        return RTERROR;
    }
    return RTNORM;
}

GsModel* gsModel(const Database* db)
{
    Document* doc = db ? documentOf(db) : nullptr;
    return doc ? &stateOf(doc).model : nullptr;
}

uint32_t colorOfIndex(int aci)
{
    static const uint32_t kBase[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0x000000, 0x808080, 0xC0C0C0};
    if (aci < 0 || aci > 255) aci = 7;
    if (aci < 10) return kBase[aci];
    if (aci >= 250) {
        static const uint8_t kGray[6] = {0x33, 0x50, 0x69, 0x82, 0xBE, 0xFF};
        const uint32_t g = kGray[aci - 250];
        return g << 16 | g << 8 | g;
    }
    // 24 hues 15° apart, each in ten shades: full and half saturation at
    // five values.
    const double hue = (aci - 10) / 10 * 15.0;
    const int shade = aci % 10;
    static const double kValue[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
    const double v = kValue[shade / 2], s = (shade % 2) ? 0.5 : 1.0;
    const double c = v * s, hp = hue / 60, x = c * (1 - std::fabs(std::fmod(hp, 2) - 1)), mm = v - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    auto byte = [](double t) { return static_cast<uint32_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255)); };
    return byte(r + mm) << 16 | byte(g + mm) << 8 | byte(b + mm);
}

}  // namespace cad
