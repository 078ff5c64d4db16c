// Reactors, input point filters and window message filters (Reactors.h).
#include "platform/cad/Reactors.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Scene.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

EditorReactor::~EditorReactor() = default;
void EditorReactor::beginDwgOpen(const char16_t*) {}
void EditorReactor::endDwgOpen(const char16_t*, Database*) {}
void EditorReactor::dwgFileOpened(Database*, const char16_t*) {}
void EditorReactor::beginDxfIn(Database*) {}
void EditorReactor::dxfInComplete(Database*) {}
void EditorReactor::beginSave(Database*, const char16_t*) {}
void EditorReactor::saveComplete(Database*, const char16_t*) {}
void EditorReactor::abortSave(Database*) {}
void EditorReactor::beginClose(Database*) {}
void EditorReactor::beginQuit() {}
void EditorReactor::commandWillStart(const char16_t*) {}
void EditorReactor::commandEnded(const char16_t*) {}
void EditorReactor::commandCancelled(const char16_t*) {}
void EditorReactor::commandFailed(const char16_t*) {}
void EditorReactor::unknownCommand(const char16_t*) {}
void EditorReactor::lispWillStart(const char16_t*) {}
void EditorReactor::lispEnded() {}
void EditorReactor::lispCancelled() {}
void EditorReactor::sysVarWillChange(const char16_t*) {}
void EditorReactor::sysVarChanged(const char16_t*, bool) {}

DocManagerReactor::~DocManagerReactor() = default;
void DocManagerReactor::documentCreateStarted(Document*) {}
void DocManagerReactor::documentCreated(Document*) {}
void DocManagerReactor::documentCreateCanceled(Document*) {}
void DocManagerReactor::documentToBeDestroyed(Document*) {}
void DocManagerReactor::documentDestroyed(const char16_t*) {}
void DocManagerReactor::documentToBeActivated(Document*) {}
void DocManagerReactor::documentActivated(Document*) {}
void DocManagerReactor::documentBecameCurrent(Document*) {}
void DocManagerReactor::documentLockModeWillChange(Document*, LockMode, LockMode, const char16_t*) {}
void DocManagerReactor::documentLockModeChanged(Document*, LockMode, LockMode, const char16_t*) {}

InputContextReactor::~InputContextReactor() = default;
void InputContextReactor::beginGetPoint(const Point3*, const char16_t*) {}
void InputContextReactor::endGetPoint(int, const Point3&, const char16_t*) {}
void InputContextReactor::beginGetCorner(const Point3&, const char16_t*) {}
void InputContextReactor::endGetCorner(int, const Point3&, const char16_t*) {}
void InputContextReactor::beginGetDistance(const Point3*, const char16_t*) {}
void InputContextReactor::endGetDistance(int, double, const char16_t*) {}
void InputContextReactor::beginGetAngle(const Point3*, const char16_t*) {}
void InputContextReactor::endGetAngle(int, double, const char16_t*) {}
void InputContextReactor::beginGetString(const char16_t*) {}
void InputContextReactor::endGetString(int, const char16_t*) {}
void InputContextReactor::beginGetKeyword(const char16_t*) {}
void InputContextReactor::endGetKeyword(int, const char16_t*) {}
void InputContextReactor::beginGetInteger(const char16_t*) {}
void InputContextReactor::endGetInteger(int, int, const char16_t*) {}
void InputContextReactor::beginGetReal(const char16_t*) {}
void InputContextReactor::endGetReal(int, double, const char16_t*) {}
void InputContextReactor::beginEntsel(const char16_t*) {}
void InputContextReactor::endEntsel(int, ObjectId, const Point3&) {}
void InputContextReactor::beginNentsel(const char16_t*) {}
void InputContextReactor::endNentsel(int, ObjectId, const Point3&) {}
void InputContextReactor::beginSSGet(const char16_t*) {}
void InputContextReactor::endSSGet(int, const std::vector<ObjectId>&) {}
void InputContextReactor::beginDragSequence(const char16_t*) {}
void InputContextReactor::endDragSequence(int, const Point3&) {}

InputPointFilter::~InputPointFilter() = default;
ErrorStatus InputPointFilter::processInputPoint(const InputPoint&, InputPointResult&) { return eOk; }
InputPointFilter* InputPointFilter::revokeInputFilter(InputPointFilter*) { return nullptr; }

InputPointMonitor::~InputPointMonitor() = default;
ErrorStatus InputPointMonitor::monitorInputPoint(const InputPoint&, std::u16string&, bool&) { return eOk; }

struct InputPointManager::Impl {
    InputPointFilter* filter = nullptr;
    std::vector<InputPointMonitor*> monitors;
    std::vector<InputContextReactor*> reactors;
};

struct InputPointManagerAccess {
    static InputPointManager* make() { return new InputPointManager(); }
};

InputPointManager::InputPointManager() : impl_(new Impl()) {}
InputPointManager::~InputPointManager() { delete impl_; }

namespace {

struct WinFilter {
    WinMsgFilter fn;
    void* module;
};
struct WinWatcher {
    WinMsgWatcher fn;
    void* module;
};

struct ReactorState {
    std::vector<EditorReactor*> editor;
    std::vector<DocManagerReactor*> docs;
    std::vector<WinFilter> filters;
    std::vector<WinWatcher> watchers;
    std::u16string tooltip;
    int noDocKey = 0;
};
ReactorState& R()
{
    static ReactorState s;
    return s;
}

// Calls fn on each reactor still in the list when its turn comes.
template <class T, class F>
void raise(std::vector<T*>& list, F&& fn)
{
    const std::vector<T*> snapshot = list;
    for (T* r : snapshot)
        if (std::find(list.begin(), list.end(), r) != list.end()) fn(r);
}

template <class T>
void addOnce(std::vector<T*>& list, T* r)
{
    if (r && std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
}

template <class T>
bool removeFrom(std::vector<T*>& list, T* r)
{
    auto it = std::find(list.begin(), list.end(), r);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

const int kManagerKey = 0;

void freeManager(void* p) { delete static_cast<InputPointManager*>(p); }

}  // namespace

ErrorStatus InputPointManager::registerPointFilter(InputPointFilter* f)
{
    if (!f) return eInvalidInput;
    if (impl_->filter && impl_->filter != f) return eInvalidInput;
    impl_->filter = f;
    return eOk;
}

ErrorStatus InputPointManager::revokePointFilter()
{
    InputPointFilter* f = impl_->filter;
    if (!f) return eNotApplicable;
    impl_->filter = nullptr;
    impl_->filter = f->revokeInputFilter(f);
    return eOk;
}

InputPointFilter* InputPointManager::currentPointFilter() const { return impl_->filter; }

ErrorStatus InputPointManager::addPointMonitor(InputPointMonitor* m)
{
    if (!m) return eInvalidInput;
    addOnce(impl_->monitors, m);
    return eOk;
}

ErrorStatus InputPointManager::removePointMonitor(InputPointMonitor* m)
{
    return removeFrom(impl_->monitors, m) ? eOk : eInvalidInput;
}

ErrorStatus InputPointManager::addInputContextReactor(InputContextReactor* r)
{
    if (!r) return eInvalidInput;
    addOnce(impl_->reactors, r);
    return eOk;
}

ErrorStatus InputPointManager::removeInputContextReactor(InputContextReactor* r)
{
    return removeFrom(impl_->reactors, r) ? eOk : eInvalidInput;
}

InputPointManager* inputPointManager(Document* doc)
{
    if (!doc) doc = curDocument();
    if (!doc) return nullptr;
    auto* m = static_cast<InputPointManager*>(doc->data(&kManagerKey));
    if (!m) {
        m = InputPointManagerAccess::make();
        doc->setData(&kManagerKey, m, freeManager);
    }
    return m;
}

std::u16string inputPointTooltip() { return R().tooltip; }

void addEditorReactor(EditorReactor* r) { addOnce(R().editor, r); }
void removeEditorReactor(EditorReactor* r) { removeFrom(R().editor, r); }
void addDocManagerReactor(DocManagerReactor* r) { addOnce(R().docs, r); }
void removeDocManagerReactor(DocManagerReactor* r) { removeFrom(R().docs, r); }

void raiseEditor(const std::function<void(EditorReactor*)>& fn) { raise(R().editor, fn); }
void raiseDocManager(const std::function<void(DocManagerReactor*)>& fn) { raise(R().docs, fn); }

void raiseInputContext(const std::function<void(InputContextReactor*)>& fn)
{
    if (!curDocument()) return;
    raise(inputPointManager()->impl()->reactors, fn);
}

// Window message filters.
bool registerFilterWinMsg(WinMsgFilter fn)
{
    auto& v = R().filters;
    if (!fn || std::any_of(v.begin(), v.end(), [&](const WinFilter& f) { return f.fn == fn; })) return false;
    v.push_back({fn, currentModule()});
    return true;
}

bool removeFilterWinMsg(WinMsgFilter fn)
{
    auto& v = R().filters;
    auto it = std::find_if(v.begin(), v.end(), [&](const WinFilter& f) { return f.fn == fn; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

bool registerWatchWinMsg(WinMsgWatcher fn)
{
    auto& v = R().watchers;
    if (!fn || std::any_of(v.begin(), v.end(), [&](const WinWatcher& f) { return f.fn == fn; })) return false;
    v.push_back({fn, currentModule()});
    return true;
}

bool removeWatchWinMsg(WinMsgWatcher fn)
{
    auto& v = R().watchers;
    auto it = std::find_if(v.begin(), v.end(), [&](const WinWatcher& f) { return f.fn == fn; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

bool filterWinMsg(sys::Msg& m)
{
    for (const WinWatcher& w : std::vector<WinWatcher>(R().watchers)) w.fn(&m);
    for (const WinFilter& f : std::vector<WinFilter>(R().filters)) {
        auto& v = R().filters;
        if (std::none_of(v.begin(), v.end(), [&](const WinFilter& x) { return x.fn == f.fn; })) continue;
        void* before = currentModule();
        setCurrentModule(f.module);
        const bool swallowed = f.fn(&m);
        setCurrentModule(before);
        if (swallowed) return true;
    }
    return false;
}

void forgetModuleHooks(void* module)
{
    std::erase_if(R().filters, [&](const WinFilter& f) { return f.module == module; });
    std::erase_if(R().watchers, [&](const WinWatcher& f) { return f.module == module; });
}

// Input points.
namespace {

// Drawing units of one pixel of the current view.
double pixelSize()
{
    double w = 0, h = 0;
    screenSize(w, h);
    return h > 0 ? currentView().height / h : 1;
}

}  // namespace

Point3 filterInputPoint(const Point3& world, int history)
{
    R().tooltip.clear();
    Document* doc = curDocument();
    Database* db = workingDatabase();
    if (!doc || !db) return world;
    InputPointManager* mgr = inputPointManager(doc);
    auto* im = mgr->impl();
    if (!im->filter && im->monitors.empty()) return world;
    InputPoint in;
    in.document = doc;
    in.pointComputed = true;
    in.history = history;
    in.rawPoint = in.grippedPoint = in.cartesianSnappedPoint = in.osnappedPoint = world;
    getVarPoint(u"LASTPOINT", in.lastPoint);
    int osmode = 0;
    getVarInt(u"OSMODE", osmode);
    in.osnapMask = (osmode & 0x4000) ? 0 : osmode & 0x3FFF;
    int aperture = 10;
    getVarInt(u"APERTURE", aperture);
    const double reach = aperture * pixelSize();
    // Entities under the aperture, the last drawn first, and those whose
    // snap points lie within it.
    double bestSnap = reach;
    if (auto* space = objectCast<BlockTableRecord>(peek(db->currentSpaceId()))) {
        const auto& stubs = space->entityStubs();
        for (auto s = stubs.rbegin(); s != stubs.rend(); ++s) {
            auto* e = objectCast<Entity>((*s)->object);
            if (!e || ((*s)->flags & ObjectStub::kErased)) continue;
            Extents3d x;
            if (e->getGeomExtents(x) != eOk || world.x < x.min.x - reach || world.x > x.max.x + reach ||
                world.y < x.min.y - reach || world.y > x.max.y + reach)
                continue;
            if (auto* c = objectCast<Curve>(e)) {
                Point3 q;
                if (c->getClosestPointTo(world, q) != eOk || std::hypot(q.x - world.x, q.y - world.y) > reach) continue;
            }
            in.pickedEntities.push_back(ObjectId(*s));
            bool key = false;
            static const std::pair<int, OsnapMode> kModes[] = {
                {kOsEnd, OsnapMode::End},   {kOsMid, OsnapMode::Mid},   {kOsCenter, OsnapMode::Center},
                {kOsNode, OsnapMode::Node}, {kOsQuad, OsnapMode::Quad}, {kOsIns, OsnapMode::Insertion}};
            for (auto [bit, mode] : kModes) {
                if (!(in.osnapMask & bit)) continue;
                std::vector<Point3> pts;
                if (e->getOsnapPoints(mode, world, in.lastPoint, pts) != eOk) continue;
                for (const Point3& p : pts) {
                    const double d = std::hypot(p.x - world.x, p.y - world.y);
                    if (d > reach) continue;
                    key = true;
                    if (d < bestSnap) {
                        bestSnap = d;
                        in.osnappedPoint = p;
                    }
                }
            }
            if (key) in.keyPointEntities.push_back(ObjectId(*s));
        }
    }
    // Typed points are not snapped (the platform's keyboard entry).
    if (!(history & kHistFromKeyboard) && !in.keyPointEntities.empty()) in.history |= kHistOsnapped;
    GlyphContext glyphs;
    in.drawContext = glyphs.context();
    InputPointResult out;
    out.newPoint = (in.history & kHistOsnapped) ? in.osnappedPoint : world;
    if (im->filter && im->filter->processInputPoint(in, out) == eOk && out.changedPoint) {
        in.history |= kHistAppFiltered;
    } else {
        out.newPoint = (in.history & kHistOsnapped) ? in.osnappedPoint : world;
    }
    std::u16string tooltip = out.tooltip;
    for (InputPointMonitor* m : std::vector<InputPointMonitor*>(im->monitors)) {
        if (std::find(im->monitors.begin(), im->monitors.end(), m) == im->monitors.end()) continue;
        std::u16string extra;
        bool append = false;
        if (m->monitorInputPoint(in, extra, append) != eOk || extra.empty()) continue;
        tooltip = append && !tooltip.empty() ? tooltip + u"\n" + extra : extra;
    }
    R().tooltip = tooltip;
    glyphs.keep();
    return out.newPoint;
}

}  // namespace cad
