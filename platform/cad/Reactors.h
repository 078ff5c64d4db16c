// Reactors of the CAD host: what the editor, the document manager and the
// input of a document tell the plug-ins, the input point filters and
// monitors, and the window message filters.
//   A reactor is added by its owner, who keeps it alive until it removes it.
//   Notifications go to the reactors in the order they were added; one
//   removed during a notification is not called again, even by the
//   notification under way.
//   Order of the events (the platform's):
//     open:    documentCreateStarted, beginDwgOpen, [beginDxfIn, dxfInComplete
//              for a .dxf file], endDwgOpen, dwgFileOpened, documentCreated,
//              the load-document message, documentToBeActivated,
//              documentActivated, documentBecameCurrent;
//              a file that does not read: documentCreateCanceled.
//     new:     documentCreateStarted, documentCreated, the message, the
//              activation events;
//     save:    beginSave, the save message, saveComplete (or abortSave);
//     command: commandWillStart, then commandEnded, commandCancelled or
//              commandFailed; unknownCommand for a name that is none;
//     LISP:    lispWillStart, then lispEnded or lispCancelled (an error or a
//              cancel), nested when an expression evaluates another;
//     close:   beginClose, documentToBeDestroyed, the unload-document
//              message, documentDestroyed;
//     quit:    beginQuit, the quit message, then each document closes.
//   Names and texts are 16-bit, zero-terminated.
//   Threads: the host's thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/api.h"
#include "platform/sys/bus.h"

namespace cad {

class Database;
class DrawContext;

class CAD_API EditorReactor {
public:
    virtual ~EditorReactor();
    virtual void beginDwgOpen(const char16_t* fileName);
    virtual void endDwgOpen(const char16_t* fileName, Database* db);
    virtual void dwgFileOpened(Database* db, const char16_t* fileName);
    virtual void beginDxfIn(Database* db);
    virtual void dxfInComplete(Database* db);
    virtual void beginSave(Database* db, const char16_t* intendedName);
    virtual void saveComplete(Database* db, const char16_t* actualName);
    virtual void abortSave(Database* db);
    virtual void beginClose(Database* db);
    virtual void beginQuit();
    virtual void commandWillStart(const char16_t* globalName);
    virtual void commandEnded(const char16_t* globalName);
    virtual void commandCancelled(const char16_t* globalName);
    virtual void commandFailed(const char16_t* globalName);
    virtual void unknownCommand(const char16_t* name);
    virtual void lispWillStart(const char16_t* firstLine);
    virtual void lispEnded();
    virtual void lispCancelled();
    virtual void sysVarWillChange(const char16_t* name);
    virtual void sysVarChanged(const char16_t* name, bool changed);
};
CAD_API void addEditorReactor(EditorReactor* r);
CAD_API void removeEditorReactor(EditorReactor* r);

class CAD_API DocManagerReactor {
public:
    virtual ~DocManagerReactor();
    virtual void documentCreateStarted(Document* doc);
    virtual void documentCreated(Document* doc);
    virtual void documentCreateCanceled(Document* doc);
    virtual void documentToBeDestroyed(Document* doc);
    virtual void documentDestroyed(const char16_t* fileName);
    virtual void documentToBeActivated(Document* doc);
    virtual void documentActivated(Document* doc);
    virtual void documentBecameCurrent(Document* doc);
    virtual void documentLockModeWillChange(Document* doc, LockMode current, LockMode next,
                                            const char16_t* commandName);
    virtual void documentLockModeChanged(Document* doc, LockMode before, LockMode now,
                                         const char16_t* commandName);
};
CAD_API void addDocManagerReactor(DocManagerReactor* r);
CAD_API void removeDocManagerReactor(DocManagerReactor* r);

// The prompts of a document as they begin and end. status is the prompt's
// result (RTNORM, RTNONE, RTKWORD, RTCAN, RTERROR); points in the UCS.
class CAD_API InputContextReactor {
public:
    virtual ~InputContextReactor();
    virtual void beginGetPoint(const Point3* base, const char16_t* prompt);
    virtual void endGetPoint(int status, const Point3& point, const char16_t* keyword);
    virtual void beginGetCorner(const Point3& base, const char16_t* prompt);
    virtual void endGetCorner(int status, const Point3& point, const char16_t* keyword);
    virtual void beginGetDistance(const Point3* base, const char16_t* prompt);
    virtual void endGetDistance(int status, double distance, const char16_t* keyword);
    virtual void beginGetAngle(const Point3* base, const char16_t* prompt);
    virtual void endGetAngle(int status, double angle, const char16_t* keyword);
    virtual void beginGetString(const char16_t* prompt);
    virtual void endGetString(int status, const char16_t* text);
    virtual void beginGetKeyword(const char16_t* prompt);
    virtual void endGetKeyword(int status, const char16_t* keyword);
    virtual void beginGetInteger(const char16_t* prompt);
    virtual void endGetInteger(int status, int value, const char16_t* keyword);
    virtual void beginGetReal(const char16_t* prompt);
    virtual void endGetReal(int status, double value, const char16_t* keyword);
    virtual void beginEntsel(const char16_t* prompt);
    virtual void endEntsel(int status, ObjectId picked, const Point3& point);
    virtual void beginNentsel(const char16_t* prompt);
    virtual void endNentsel(int status, ObjectId picked, const Point3& point);
    virtual void beginSSGet(const char16_t* prompt);
    virtual void endSSGet(int status, const std::vector<ObjectId>& selected);
    virtual void beginDragSequence(const char16_t* prompt);
    virtual void endDragSequence(int status, const Point3& point);
};

// Point history bits (the platform's; 2, 8, 0x10 and 0x80 are those the
// plug-ins test).
enum : int {
    kHistTablet = 0x1,
    kHistNotDigitizer = 0x2,  // given with the mouse
    kHistLastPt = 0x4,
    kHistGripped = 0x8,
    kHistCartSnapped = 0x10,
    kHistOrthoed = 0x20,
    kHistCyclingPt = 0x40,
    kHistOsnapped = 0x80,
    kHistPolarAngle = 0x100,
    kHistAligned = 0x200,
    kHistAppFiltered = 0x400,
    kHistForcedPick = 0x800,
    kHistUsedPickBox = 0x2000,
    kHistUsedOsnapBox = 0x4000,
    kHistFromKeyboard = 0x10000,  // typed, or read from a script
};

// Object snap modes of OSMODE and of the input point's mask.
enum : int {
    kOsEnd = 0x1, kOsMid = 0x2, kOsCenter = 0x4, kOsNode = 0x8, kOsQuad = 0x10, kOsInt = 0x20,
    kOsIns = 0x40, kOsPerp = 0x80, kOsTan = 0x100, kOsNear = 0x200, kOsApint = 0x800,
};

// A point being acquired, world coordinates. The entities under the
// aperture are those within APERTURE pixels of the raw point; the key-point
// entities are those whose snap points of the mask lie there.
struct CAD_API InputPoint {
    Document* document = nullptr;
    bool pointComputed = false;
    int history = 0;
    Point3 lastPoint, rawPoint, grippedPoint, cartesianSnappedPoint, osnappedPoint;
    int osnapMask = 0;
    std::vector<ObjectId> pickedEntities;
    std::vector<ObjectId> keyPointEntities;
    // Glyphs drawn here show with the point until the next one.
    DrawContext* drawContext = nullptr;
};

// What a filter makes of the point.
struct CAD_API InputPointResult {
    Point3 newPoint;
    bool changedPoint = false;
    std::u16string tooltip;
    bool displayOsnapGlyph = false;
};

// The one filter of a document: it may change the point.
class CAD_API InputPointFilter {
public:
    virtual ~InputPointFilter();
    virtual ErrorStatus processInputPoint(const InputPoint& in, InputPointResult& out);
    // Asked when a filter is revoked: the filter that takes its place.
    virtual InputPointFilter* revokeInputFilter(InputPointFilter* revoked);
};

// Monitors see the point after the filter; they add to the tooltip.
class CAD_API InputPointMonitor {
public:
    virtual ~InputPointMonitor();
    virtual ErrorStatus monitorInputPoint(const InputPoint& in, std::u16string& tooltip, bool& append);
};

// The input point manager of a document.
class CAD_API InputPointManager {
public:
    // eInvalidInput when another filter is registered (revoke it first).
    ErrorStatus registerPointFilter(InputPointFilter* filter);
    // The current filter is told (revokeInputFilter) and its answer becomes
    // the current one.
    ErrorStatus revokePointFilter();
    InputPointFilter* currentPointFilter() const;
    ErrorStatus addPointMonitor(InputPointMonitor* monitor);
    ErrorStatus removePointMonitor(InputPointMonitor* monitor);
    ErrorStatus addInputContextReactor(InputContextReactor* r);
    ErrorStatus removeInputContextReactor(InputContextReactor* r);
    struct Impl;
    Impl* impl() const { return impl_; }
    ~InputPointManager();

private:
    friend struct InputPointManagerAccess;
    InputPointManager();
    Impl* impl_;
};
// The manager of a document (the current one when null); null without one.
CAD_API InputPointManager* inputPointManager(Document* doc = nullptr);
// The tooltip of the last point acquired ("" when none).
CAD_API std::u16string inputPointTooltip();

// Window message filters: called for each message the host's message loop
// takes, before it is dispatched; a filter answering true swallows it.
// Watchers see every message and change nothing.
using WinMsgFilter = bool (*)(sys::Msg* msg);
using WinMsgWatcher = void (*)(const sys::Msg* msg);
CAD_API bool registerFilterWinMsg(WinMsgFilter fn);
CAD_API bool removeFilterWinMsg(WinMsgFilter fn);
CAD_API bool registerWatchWinMsg(WinMsgWatcher fn);
CAD_API bool removeWatchWinMsg(WinMsgWatcher fn);
// The watchers and filters run on one message, as the loop runs them; true
// when a filter swallowed it.
CAD_API bool filterWinMsg(sys::Msg& m);

}  // namespace cad
