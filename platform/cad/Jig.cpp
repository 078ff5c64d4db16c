// Jigs (Jig.h).
#include "platform/cad/Jig.h"

#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entity.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

// The prompt bits of the input controls.
int promptBits(int controls)
{
    int bits = 0;
    if (!(controls & Jig::kNullResponseAccepted)) bits |= kNoNull;
    if (controls & Jig::kNoZeroResponseAccepted) bits |= kNoZero;
    if (controls & Jig::kNoNegativeResponseAccepted) bits |= kNoNegative;
    if (controls & Jig::kNoDwgLimitsChecking) bits |= kNoLimits;
    if (controls & Jig::kAccept3dCoordinates) bits |= kUse3d;
    if (controls & Jig::kAcceptOtherInputString) bits |= kArbitrary;
    if (controls & Jig::kDontUpdateLastPoint) bits |= 0x8;
    return bits;
}

}  // namespace

Jig::Jig() = default;

Jig::~Jig()
{
    if (shown_) eraseTransient(entity());
}

Jig::DragStatus Jig::sampler() { return kNormal; }
bool Jig::update() { return true; }
Entity* Jig::entity() const { return nullptr; }

Jig::DragStatus Jig::drag()
{
    const std::u16string promptText = prompt_;
    raiseInputContext([&](InputContextReactor* r) { r->beginDragSequence(promptText.c_str()); });
    lastText_.clear();
    // The entity as it stands shows during the drag (a transparent
    // picture of the view taken at the prompt sees it).
    if (Entity* e = entity()) shown_ = addTransient(e, TransientMode::DirectShortTerm, 0);
    sampling_ = true;
    DragStatus st = kCancel;
    try {
        st = sampler();
        sampling_ = false;
        if (st == kNormal && update() && shown_) updateTransient(entity());
    } catch (...) {
        sampling_ = false;
        if (shown_) eraseTransient(entity());
        shown_ = false;
        throw;
    }
    if (st == kNoChange) st = kNormal;
    if (shown_) eraseTransient(entity());
    shown_ = false;
    const Point3 at = lastPoint_;
    raiseInputContext([&](InputContextReactor* r) { r->endDragSequence(st, at); });
    return st;
}

ObjectId Jig::append()
{
    Entity* e = entity();
    Database* db = workingDatabase();
    if (!e || !db) return {};
    ObjectPtr<BlockTableRecord> space(db->currentSpaceId(), OpenMode::Write);
    ObjectId id;
    if (!space || space->appendEntity(id, e) != eOk) return {};
    return id;
}

Jig::DragStatus Jig::acquire(int kind, const Point3* base, Point3* point, double* real, std::u16string* text)
{
    JigAnswer a;
    const int rc = jigAsk(kind, base, prompt_, promptBits(controls_), keywords_, a);
    lastText_ = a.raw;
    switch (rc) {
    case RTNORM:
        if (point) *point = lastPoint_ = a.pt;
        if (real) *real = a.real;
        if (text) *text = a.text;
        return kNormal;
    case RTNONE:
        return kNull;
    case RTKWORD:
        if (a.keyword > 0) return static_cast<DragStatus>(a.keyword);
        if (text) *text = a.text;
        return kOther;
    default:
        return kCancel;
    }
}

Jig::DragStatus Jig::acquirePoint(Point3& point) { return acquire(0, nullptr, &point, nullptr, nullptr); }
Jig::DragStatus Jig::acquirePoint(Point3& point, const Point3& base) { return acquire(0, &base, &point, nullptr, nullptr); }
Jig::DragStatus Jig::acquireDist(double& d) { return acquire(1, nullptr, nullptr, &d, nullptr); }
Jig::DragStatus Jig::acquireDist(double& d, const Point3& base) { return acquire(1, &base, nullptr, &d, nullptr); }
Jig::DragStatus Jig::acquireAngle(double& a) { return acquire(2, nullptr, nullptr, &a, nullptr); }
Jig::DragStatus Jig::acquireAngle(double& a, const Point3& base) { return acquire(2, &base, nullptr, &a, nullptr); }

Jig::DragStatus Jig::acquireString(std::u16string& text)
{
    if (sampling_) return acquire(3, nullptr, nullptr, nullptr, &text);
    text = lastText_;
    return text.empty() ? kNull : kNormal;
}

}  // namespace cad
