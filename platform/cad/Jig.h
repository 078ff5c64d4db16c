// Jigs of the CAD host: an entity dragged while the user gives a point, a
// distance, an angle or a text.
//   drag() shows the prompt and calls sampler(), which acquires one value
//   (acquirePoint, acquireDist, acquireAngle, acquireString) from the input
//   the prompts read: the script's next answer or the terminal's line. A
//   value is where the user clicked: update() is called with it, the
//   entity is drawn as transient graphics of the view until the drag ends,
//   and drag() answers kNormal (also when the sampler answered kNoChange,
//   the value being the one already shown). Enter gives kNull (when the
//   input controls accept it), a keyword of the list its number (kKW1 for
//   the first), other text kOther (with kAcceptOtherInputString), Escape
//   or a refused answer kCancel.
//   Points are world coordinates; a base point draws the rubber band and
//   is where "@" and distances start from. Keywords are written as for
//   initGet ("Local1 Local2 _Global1 Global2").
//   The entity is the jig's own (entity() gives it); append() adds it to
//   the current space of the working database.
//   Input-context reactors see beginDragSequence and endDragSequence
//   around a drag. Threads: the host's thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

class Entity;

class CAD_API Jig {
public:
    // Drag results, with the platform's numbers; keyword n is kKW1 + n - 1.
    enum DragStatus : int {
        kModeless = -17,
        kNoChange = -6,
        kCancel = -4,
        kOther = -3,
        kNull = -1,
        kNormal = 0,
        kKW1 = 1, kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9,
    };
    // Input controls (bits), with the platform's numbers.
    enum UserInputControls : int {
        kGovernedByOrthoMode = 0x1,
        kNullResponseAccepted = 0x2,
        kDontEchoCancelForCtrlC = 0x4,
        kDontUpdateLastPoint = 0x8,
        kNoDwgLimitsChecking = 0x10,
        kNoZeroResponseAccepted = 0x20,
        kNoNegativeResponseAccepted = 0x40,
        kAccept3dCoordinates = 0x80,
        kAcceptMouseUpAsPoint = 0x100,
        kAnyBlankTerminatesInput = 0x200,
        kInitialBlankTerminatesInput = 0x400,
        kAcceptOtherInputString = 0x800,
    };
    // Cursor shapes (kept; a headless host shows none).
    enum CursorType : int { kNoSpecialCursor = -1, kCrosshair = 0, kRectCursor = 1, kRubberBand = 2 };

    Jig();
    virtual ~Jig();
    Jig(const Jig&) = delete;
    Jig& operator=(const Jig&) = delete;

    DragStatus drag();
    virtual DragStatus sampler();
    // false: the value cannot be shown (the drag goes on as for kNormal).
    virtual bool update();
    virtual Entity* entity() const;
    // Adds entity() to the current space of the working database: its id,
    // null when there is none (the jig no longer owns the entity then).
    ObjectId append();

    DragStatus acquirePoint(Point3& point);
    DragStatus acquirePoint(Point3& point, const Point3& basePoint);
    DragStatus acquireDist(double& distance);
    DragStatus acquireDist(double& distance, const Point3& basePoint);
    DragStatus acquireAngle(double& angle);
    DragStatus acquireAngle(double& angle, const Point3& basePoint);
    // Within a sampler, asks for a text. Outside a drag, gives the text
    // typed at the drag's last prompt (kNormal, or kNull when none).
    DragStatus acquireString(std::u16string& text);

    void setDispPrompt(std::u16string_view prompt) { prompt_ = prompt; }
    const std::u16string& dispPrompt() const { return prompt_; }
    void setKeywordList(std::u16string_view keywords) { keywords_ = keywords; }
    const std::u16string& keywordList() const { return keywords_; }
    void setUserInputControls(int bits) { controls_ = bits; }
    int userInputControls() const { return controls_; }
    void setSpecialCursorType(int type) { cursor_ = type; }
    int specialCursorType() const { return cursor_; }

private:
    DragStatus acquire(int kind, const Point3* base, Point3* point, double* real, std::u16string* text);
    std::u16string prompt_, keywords_, lastText_;
    Point3 lastPoint_;
    int controls_ = 0, cursor_ = kNoSpecialCursor;
    bool sampling_ = false, shown_ = false;
};

}  // namespace cad
