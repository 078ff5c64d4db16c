// Internal pieces shared by the sources of the library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/Object.h"
#include "platform/cad/Stub.h"

namespace cad {

class Entity;
class BlockTableRecord;

struct ObjectExtras {
    GroupList xdata;  // from the first 1001 group
    ObjectStub* extDict = nullptr;
    std::vector<ObjectStub*> persistentReactors;
    std::vector<ObjectReactor*> reactors;
    std::vector<StashedGroup> stash;
    std::u16string pendingLayer, pendingLinetype, pendingStyle;
    bool empty() const
    {
        return xdata.empty() && !extDict && persistentReactors.empty() && reactors.empty() &&
               stash.empty() && pendingLayer.empty() && pendingLinetype.empty() &&
               pendingStyle.empty();
    }
};

// The stubs an entity owns besides its own: a polyline's vertices or a
// block reference's attributes, then their end of sequence.
std::vector<ObjectStub*> ownedStubs(Object* o);

// Registry of the built-in classes (made on first use).
void registerBuiltinClasses();
void addBuiltinClass(const ClassInfo* c);
// Entity names of stubs that go away are not given out again.
void forgetNames(const std::vector<ObjectStub*>& stubs);

// Text of a u16 literal as narrow ASCII and back.
std::string narrow(std::u16string_view s);
std::u16string widen(std::string_view s);
// Text without the blanks and tabs at its ends.
inline std::u16string_view trimBlanks(std::u16string_view s)
{
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

// The stub of a record by name in a table of db (null when none).
ObjectStub* findRecord(Database* db, int kind, std::u16string_view name);
// Finds or (create) makes a layer.
ObjectStub* layerByName(Database* db, std::u16string_view name, bool create);
// Name of a symbol-table record stub ("" when none).
std::u16string recordName(ObjectStub* s);
// The text style dialog (the command DDSTYLE).
void cmdDdstyle();

// Object of a stub without opening (internal reads).
inline Object* peek(ObjectStub* s) { return s ? s->object : nullptr; }
inline Object* peek(ObjectId id) { return peek(id.stub()); }

// Undo-free, notification-free direct append used by the file reader.
void attachToOwner(Object* obj, ObjectStub* owner);
// The place of an object (id, owner, opening, persistent reactors, and as
// asked its extended data and extension dictionary) given to another; the
// first leaves the database.
void movePlace(Object* from, Object* to, bool xdata, bool extDict);

// Wildcard match of the platform (wcmatch): # @ . * ? ~ [..] ` and
// comma-separated alternatives; without regard to case when fold is set.
bool wcMatch(std::u16string_view text, std::u16string_view pattern, bool fold = true);

// Float text of a real as the files write it (C rules): every digit for
// precision 16, else at most precision decimals; always a decimal point.
std::string realText(double v, int precision = 16);
bool parseReal(std::string_view s, double& v);
bool parseInt(std::string_view s, int64_t& v);

// Angles: groups 50-58 hold radians everywhere but in DXF files, which
// hold degrees. dxfDegrees gives back the shortest text that reads to the
// same radians, so that a file's "30" stays "30" across saves.
inline bool isAngleCode(int code) { return code >= 50 && code <= 58; }
double dxfRadians(double degrees);
double dxfDegrees(double radians);

// The number of the viewport the user works in (CVPORT), which the editor
// knows; without it, 1 (the sheet of a layout).
void setViewportNumberSource(int (*fn)());
int currentViewport();

// How the built-in entities draw themselves (the display sets it; without
// it they draw nothing).
class DrawContext;
using BuiltinDrawing = bool (*)(const Entity*, DrawContext*);
void setBuiltinDrawing(BuiltinDrawing fn);

}  // namespace cad
