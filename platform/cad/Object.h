// The object model of the drawing database: ids, handles, run-time classes,
// groups and filers, and the base of every database object.
//   Objects of a database are owned by it: they are made with new, added
//   with Database::addObject (or appended to a block or dictionary), then
//   reached only through their ObjectId and opened and closed; they are never
//   deleted by callers (erased, they stay until the database goes, so that
//   undo can bring them back). Objects not in a database belong to whoever
//   made them.
//   Failure: functions return an ErrorStatus; nothing throws out of them.
//   Threads: one thread at a time per database; entity names are process-wide.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

class Database;
class Object;
class DxfFiler;
class DwgFiler;
struct ObjectStub;

enum ErrorStatus : int {
    eOk = 0,
    eNotImplementedYet = 1,
    eNotApplicable = 2,
    eInvalidInput = 3,
    eNullObjectId = 5,
    eWasErased = 6,
    eWasOpenForWrite = 7,
    eWasOpenForRead = 8,
    eWasNotOpenForWrite = 9,
    eNotThatKindOfClass = 10,
    eKeyNotFound = 11,
    eDuplicateKey = 12,
    eAlreadyInDb = 13,
    eNotInDatabase = 14,
    eEndOfObject = 15,
    eEndOfFile = 16,
    eBadDxfSequence = 17,
    eInvalidDxfCode = 18,
    eFileAccessErr = 19,
    eDwgNeedsRecovery = 20,  // a file that is not DXF, or a real DWG
    eBadDxfFile = 21,
    eInvalidKey = 22,
    eUnknownHandle = 23,
    eCannotBeErasedByCaller = 24,
    eObjectToBeDeleted = 25,
    eNotOpenForWrite = 26,
    eSelfReference = 27,
    eInvalidLayer = 28,
    eUndefinedLineType = 29,
    eDegenerateGeometry = 30,
    eInvalidIndex = 31,
    eOutOfMemory = 32,
    eNoDatabase = 33,
    eOutOfRange = 34,
    eNotApplicableToProxy = 35,
    eRegappIdNotFound = 36,  // extended data of an application the drawing has not registered
};

// Text of a status, for messages.
CAD_API const char* errorText(ErrorStatus es);

// A DXF handle: a 64-bit number written in upper-case hexadecimal.
class CAD_API Handle {
public:
    constexpr Handle() = default;
    constexpr explicit Handle(uint64_t v) : v_(v) {}
    uint64_t value() const { return v_; }
    bool isNull() const { return v_ == 0; }
    std::string text() const;
    // 0 for text that is not 1 to 16 hexadecimal digits.
    static Handle fromText(std::string_view hex);
    static Handle fromText(std::u16string_view hex);
    bool operator==(const Handle& o) const { return v_ == o.v_; }
    bool operator!=(const Handle& o) const { return v_ != o.v_; }
    bool operator<(const Handle& o) const { return v_ < o.v_; }

private:
    uint64_t v_ = 0;
};

class CAD_API ObjectId {
public:
    constexpr ObjectId() = default;
    explicit ObjectId(ObjectStub* s) : s_(s) {}
    bool isNull() const { return s_ == nullptr; }
    // Not null, and its object exists (possibly erased).
    bool isValid() const;
    bool isErased() const;
    Database* database() const;
    Handle handle() const;
    ObjectStub* stub() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    bool operator==(const ObjectId& o) const { return s_ == o.s_; }
    bool operator!=(const ObjectId& o) const { return s_ != o.s_; }
    bool operator<(const ObjectId& o) const { return s_ < o.s_; }

    static const ObjectId kNull;

private:
    ObjectStub* s_ = nullptr;
};

struct ObjectIdHash {
    size_t operator()(const ObjectId& id) const { return std::hash<void*>()(id.stub()); }
};

// Run-time class of an object. Built-in classes carry the platform's class
// and DXF names ("AcDbLine", "LINE"); plug-ins register their own.
struct CAD_API ClassInfo {
    std::string name;
    const ClassInfo* parent = nullptr;
    std::string dxfName;
    std::string appName;
    int proxyFlags = 0;
    int dwgVersion = 0;
    int maintVersion = 0;
    Object* (*create)() = nullptr;
    bool custom = false;

    bool isDerivedFrom(const ClassInfo* other) const;
    bool isEntity() const;
};

// Registers a class at run time; the parent is a class already known by
// name ("AcDbCurve", "AcDbEntity", "AcDbObject" ...). Null when the parent
// is unknown or the name is taken by another class.
CAD_API const ClassInfo* registerClass(std::string_view name, std::string_view parentName,
                                       std::string_view dxfName, std::string_view appName,
                                       int proxyFlags, Object* (*create)(), int dwgVersion = 0,
                                       int maintVersion = 0);
// Removes a registered class (objects already made keep their class).
CAD_API bool unregisterClass(std::string_view name);
CAD_API const ClassInfo* findClass(std::string_view name);
CAD_API const ClassInfo* findClassByDxfName(std::string_view dxfName);

// Declares the run-time class members of a class of this library.
#define CAD_DECLARE_MEMBERS(Cls)               \
public:                                        \
    static const ::cad::ClassInfo* desc();     \
    const ::cad::ClassInfo* isA() const override

enum class OpenMode { Read, Write, Notify };

// Who is filing.
enum class FilerType { File, EntityList, Copy, Undo, Clone, Wblock };

enum class DxfVersion { R12, R2000, R2004, R2007, R2010, R2013 };
CAD_API const char* acadVer(DxfVersion v);  // "AC1009" ...

// One DXF group: a code and its value as groupCodeType(code) says.
struct CAD_API Group {
    int16_t code = 0;
    ValueKind kind = ValueKind::None;
    int8_t precision = -1;  // decimals when written to a file; -1: all
    uint8_t dim = 3;        // points: 2 when they have no z
    double d[3] = {0, 0, 0};
    int64_t i = 0;
    std::u16string s;
    std::string b;           // binary chunk
    ObjectStub* id = nullptr;  // ObjectId and EntityName values

    Group() = default;
    Group(int c, std::u16string_view v);
    Group(int c, double v);
    Group(int c, const Point3& p, uint8_t dims = 3);
    Group(int c, int64_t v);  // integer kinds by the code
    Group(int c, ObjectId v);
    static Group binary(int c, std::string_view bytes);

    double real() const { return d[0]; }
    Point3 point() const { return {d[0], d[1], d[2]}; }
    ObjectId objectId() const { return ObjectId(id); }
    bool operator==(const Group& o) const;
};
using GroupList = std::vector<Group>;

// Groups of unknown data kept for a round trip, with the subclass marker
// they came under ("" before any marker).
struct StashedGroup {
    std::u16string marker;
    Group group;
};

// The DXF filer: a list of groups that an object writes (dxfOutFields) or
// reads (dxfInFields). Files, entity lists and copies all go through it.
//   Angles (groups 50-58) are radians on both sides of every filer; a
//   file's filer turns them into the file's degrees as they are written
//   and read (writeGroup, writeDouble, readItem, takeRest), so a group
//   kept unread goes back to the file as it came.
//   Reading: readItem gives the groups of the current subclass region in
//   order; atSubclassData moves to the region of a subclass marker (100);
//   a list without any marker is one region (R12 files and entity lists
//   made by hand). A subclass whose marker is missing reads what the
//   regions before it left. Groups a reader does not take are kept for the
//   round trip, and so is an embedded object (101 to the end of the list).
class CAD_API DxfFiler {
public:
    DxfFiler(FilerType type, Database* db, DxfVersion version = DxfVersion::R2013);
    FilerType filerType() const { return type_; }
    Database* database() const { return db_; }
    DxfVersion dxfVersion() const { return version_; }

    // Writing.
    void writeGroup(Group g);
    void writeString(int code, std::u16string_view s);
    void writeInt16(int code, int v);
    void writeInt32(int code, int32_t v);
    void writeInt64(int code, int64_t v);
    void writeBool(int code, bool v);
    void writeDouble(int code, double v, int precision = -1);
    void writePoint3d(int code, const Point3& p, int precision = -1);
    void writePoint2d(int code, const Point3& p, int precision = -1);
    void writeVector3d(int code, const Vector3& v, int precision = -1) { writePoint3d(code, v, precision); }
    void writeObjectId(int code, ObjectId id);
    void writeBinaryChunk(int code, std::string_view bytes);

    // Reading.
    ErrorStatus readItem(Group& out);
    void pushBackItem();
    // The group just read is not taken: it is kept for the round trip.
    void leaveUnread();
    bool atSubclassData(std::u16string_view marker);
    // atSubclassData, or (marker not found) the rest of the list as region.
    void enterSubclass(std::u16string_view marker);
    bool atEOF() const;
    // Every group not read yet from the current place to the end (subclass
    // markers included), taken; those whose code leave gives are left.
    void takeRest(GroupList& out, bool (*leave)(int code) = nullptr);

    GroupList& groups() { return groups_; }
    const GroupList& groups() const { return groups_; }
    void reset(FilerType type);
    void beginRead();
    // Groups not taken by the reader, with their subclass markers.
    std::vector<StashedGroup> unread() const;
    // While writing: groups of a previous read to put back under their marker.
    void setStash(const std::vector<StashedGroup>* stash);
    void endWrite();

private:
    void flushStash(const std::u16string& marker);
    FilerType type_;
    Database* db_;
    DxfVersion version_;
    GroupList groups_;
    std::vector<char> taken_;
    size_t cursor_ = 0, regionEnd_ = 0, last_ = 0;
    size_t regionStart_ = 0;  // first group of the region last entered
    size_t limit_ = 0;        // an embedded object (101) starts here: no region reaches it
    bool markers_ = false;
    const std::vector<StashedGroup>* stash_ = nullptr;
    std::vector<char> stashDone_;
    std::u16string marker_;
};

// The binary filer: an object's state as typed values in memory, for undo,
// copies and clones. Ids are kept as they are, or translated by mapId.
class CAD_API DwgFiler {
public:
    DwgFiler(FilerType type, Database* db);
    FilerType filerType() const { return type_; }
    Database* database() const { return db_; }
    ErrorStatus filerStatus() const { return status_; }

    void writeInt8(int8_t v);
    void writeInt16(int16_t v);
    void writeInt32(int32_t v);
    void writeInt64(int64_t v);
    void writeUInt8(uint8_t v) { writeInt8(static_cast<int8_t>(v)); }
    void writeUInt16(uint16_t v) { writeInt16(static_cast<int16_t>(v)); }
    void writeUInt32(uint32_t v) { writeInt32(static_cast<int32_t>(v)); }
    void writeBool(bool v) { writeInt8(v ? 1 : 0); }
    void writeDouble(double v);
    void writePoint2d(const Point3& p);
    void writePoint3d(const Point3& p);
    void writeVector3d(const Vector3& v) { writePoint3d(v); }
    void writeString(std::u16string_view s);
    void writeBytes(const void* data, size_t n);
    void writeObjectId(ObjectId id);
    void writeHardOwnershipId(ObjectId id) { writeObjectId(id); }
    void writeSoftOwnershipId(ObjectId id) { writeObjectId(id); }
    void writeHardPointerId(ObjectId id) { writeObjectId(id); }
    void writeSoftPointerId(ObjectId id) { writeObjectId(id); }
    void writeGroups(const GroupList& groups);

    ErrorStatus readInt8(int8_t* v);
    ErrorStatus readInt16(int16_t* v);
    ErrorStatus readInt32(int32_t* v);
    ErrorStatus readInt64(int64_t* v);
    ErrorStatus readUInt8(uint8_t* v);
    ErrorStatus readUInt16(uint16_t* v);
    ErrorStatus readUInt32(uint32_t* v);
    ErrorStatus readBool(bool* v);
    ErrorStatus readDouble(double* v);
    ErrorStatus readPoint2d(Point3* p);
    ErrorStatus readPoint3d(Point3* p);
    ErrorStatus readVector3d(Vector3* v) { return readPoint3d(v); }
    ErrorStatus readString(std::u16string* s);
    ErrorStatus readBytes(void* data, size_t n);
    ErrorStatus readObjectId(ObjectId* id);
    ErrorStatus readHardOwnershipId(ObjectId* id) { return readObjectId(id); }
    ErrorStatus readSoftOwnershipId(ObjectId* id) { return readObjectId(id); }
    ErrorStatus readHardPointerId(ObjectId* id) { return readObjectId(id); }
    ErrorStatus readSoftPointerId(ObjectId* id) { return readObjectId(id); }
    ErrorStatus readGroups(GroupList* groups);

    const std::string& data() const { return buf_; }
    void setData(std::string data) { buf_ = std::move(data); pos_ = 0; status_ = eOk; }
    void rewind() { pos_ = 0; status_ = eOk; }
    size_t position() const { return pos_; }
    // Translation of ids while reading (clones); identity when empty.
    std::function<ObjectStub*(ObjectStub*)> mapId;

private:
    ErrorStatus take(void* out, size_t n);
    FilerType type_;
    Database* db_;
    std::string buf_;
    size_t pos_ = 0;
    ErrorStatus status_ = eOk;
};

// Transient reactor on one object.
class CAD_API ObjectReactor {
public:
    virtual ~ObjectReactor();
    virtual void openedForModify(const Object* obj);
    virtual void modified(const Object* obj);
    virtual void erased(const Object* obj, bool erasing);
    virtual void copied(const Object* obj, const Object* copy);
    virtual void goodbye(const Object* obj);
};

struct ObjectExtras;

class CAD_API Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    static const ClassInfo* desc();
    virtual const ClassInfo* isA() const;
    // Objects come from pools by size (a drawing holds millions of them).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    bool isKindOf(const ClassInfo* c) const { return isA()->isDerivedFrom(c); }

    ObjectId objectId() const { return ObjectId(stub_); }
    ObjectId ownerId() const { return ObjectId(owner_); }
    ErrorStatus setOwnerId(ObjectId owner);
    Database* database() const;
    Handle handle() const;
    bool isErased() const;
    // Erases (or unerases) an object of a database, recording undo and
    // telling the reactors.
    ErrorStatus erase(bool erasing = true);

    bool isReadEnabled() const { return openMode_ != 0 || !stub_; }
    bool isWriteEnabled() const { return openMode_ == 2 || !stub_; }
    bool isNotifyEnabled() const { return openMode_ == 3; }
    ErrorStatus upgradeOpen();
    ErrorStatus downgradeOpen();
    // Ends one opening: the last close of a write opening sends the modified
    // notices. Harmless on an object outside a database.
    ErrorStatus close();
    void assertReadEnabled() const {}
    // Marks the object modified and, once per opening, records its state
    // for undo (autoUndo) before it changes.
    void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);
    // The undo filer of the current opening, for partial undo records; null
    // when undo is not recorded.
    DwgFiler* undoFiler();
    virtual ErrorStatus applyPartialUndo(DwgFiler* filer, const ClassInfo* cls);

    // A class's own steps of opening, closing and erasing. subOpen runs once
    // the object is open in that mode; another status than eOk ends that
    // opening and is answered by openObject. subClose runs at each close
    // while the object is still open (modifiedSinceOpen tells whether it
    // changed). subErase runs before an erase or unerase; another status
    // than eOk stops it and is answered by erase.
    virtual ErrorStatus subOpen(OpenMode mode);
    virtual ErrorStatus subClose();
    virtual ErrorStatus subErase(bool erasing);
    // newObject (made with new, in no database) takes this object's place:
    // its id, handle and entity name, owner and place among the owner's
    // entities, persistent reactors, with keepXData its extended data and
    // with keepExtDict its extension dictionary; it is open as this one
    // was, and marked modified. This object leaves the database, closed.
    // eOk: the undo record keeps this object (an undo puts it back and
    // deletes newObject); eObjectToBeDeleted: no undo is recorded and the
    // caller deletes this object. Nothing changes on eNullObjectId,
    // eSelfReference, eAlreadyInDb (newObject has an id), eNotInDatabase
    // or eNotOpenForWrite.
    ErrorStatus handOverTo(Object* newObject, bool keepXData = true, bool keepExtDict = true);
    // While set, changes and erasures of this object record no undo; the
    // last close clears it.
    void disableUndoRecording(bool disable) { setFlag(4, disable); }
    bool undoRecordingDisabled() const { return flag(4); }

    // Extended data: (1001 app) followed by its groups, one run per
    // application; app empty gives all. Caller frees with relRb.
    ResBuf* xData(std::u16string_view app = {}) const;
    // Replaces the data of each application named in the list; an
    // application given without groups loses its data. The applications
    // must be registered in the database (eRegappIdNotFound otherwise,
    // nothing changed); a list that is not extended data: eInvalidInput.
    ErrorStatus setXData(const ResBuf* list);
    const GroupList* xDataGroups() const;
    ErrorStatus setXDataGroups(const GroupList& groups);  // the whole -3 part

    ObjectId extensionDictionary() const;
    ErrorStatus createExtensionDictionary();
    ErrorStatus releaseExtensionDictionary();

    void addReactor(ObjectReactor* r);
    void removeReactor(ObjectReactor* r);
    void addPersistentReactor(ObjectId id);
    ErrorStatus removePersistentReactor(ObjectId id);
    std::vector<ObjectId> persistentReactors() const;
    // Called on the persistent reactors of an object that changed.
    virtual void modified(const Object* obj);
    virtual void erased(const Object* obj, bool erasing);

    // Filing. The base classes file their own part; a class files its part
    // after calling its parent's.
    virtual ErrorStatus dwgInFields(DwgFiler* filer);
    virtual ErrorStatus dwgOutFields(DwgFiler* filer) const;
    virtual ErrorStatus dxfInFields(DxfFiler* filer);
    virtual ErrorStatus dxfOutFields(DxfFiler* filer) const;

    // A copy of this object (not in a database), through the binary filer.
    virtual Object* clone() const;
    // Copies the persistent state of another object of the same class.
    ErrorStatus copyFrom(const Object* other);

    // Internal: identity and bookkeeping.
    ObjectStub* stub() const { return stub_; }
    void setStub(ObjectStub* s) { stub_ = s; }
    void setOwnerStub(ObjectStub* s) { owner_ = s; }
    ObjectExtras* extras() const { return extras_.get(); }
    ObjectExtras& extrasMake();
    int openMode() const { return openMode_; }
    void setOpen(int mode, int count) { openMode_ = static_cast<uint8_t>(mode); openCount_ = static_cast<uint16_t>(count); }
    int openCount() const { return openCount_; }
    uint32_t index() const { return index_; }
    void setIndex(uint32_t i) { index_ = i; }
    bool modifiedSinceOpen() const { return (flags_ & 1) != 0; }
    void setFlag(uint8_t f, bool on) { flags_ = on ? (flags_ | f) : (flags_ & ~f); }
    bool flag(uint8_t f) const { return (flags_ & f) != 0; }

    // Whole-object groups in the framework's order, and back (files,
    // entity lists and copies): the class part, stashed unknown groups,
    // then extended data.
    void writeAllGroups(DxfFiler* filer) const;
    ErrorStatus readAllGroups(DxfFiler* filer);

protected:
    ErrorStatus dwgOutViaDxf(DwgFiler* filer) const;
    ErrorStatus dwgInViaDxf(DwgFiler* filer);

private:
    friend void movePlace(Object* from, Object* to, bool xdata, bool extDict);
    ObjectStub* stub_ = nullptr;
    ObjectStub* owner_ = nullptr;
    std::unique_ptr<ObjectExtras> extras_;
    uint32_t index_ = 0;      // place in the owner's list
    uint16_t openCount_ = 0;
    uint8_t openMode_ = 0;    // 0 closed, 1 read, 2 write, 3 notify
    uint8_t flags_ = 0;       // 1 modified in this opening, 2 undo recorded, 4 undo off
};

// Built-in leaf classes keep their binary state as their DXF groups.
#define CAD_DWG_VIA_DXF                                                              \
    ::cad::ErrorStatus dwgInFields(::cad::DwgFiler* f) override { return dwgInViaDxf(f); } \
    ::cad::ErrorStatus dwgOutFields(::cad::DwgFiler* f) const override { return dwgOutViaDxf(f); }

template <class T>
T* objectCast(Object* o)
{
    return o && o->isKindOf(T::desc()) ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* objectCast(const Object* o)
{
    return o && o->isKindOf(T::desc()) ? static_cast<const T*>(o) : nullptr;
}

// Opens an object. Several readers or one writer; an erased object only with
// openErased. eNotThatKindOfClass when T does not match (nothing opened).
CAD_API ErrorStatus openObject(Object*& obj, ObjectId id, OpenMode mode, bool openErased = false);
template <class T>
ErrorStatus openObject(T*& obj, ObjectId id, OpenMode mode, bool openErased = false)
{
    obj = nullptr;
    Object* o = nullptr;
    ErrorStatus es = openObject(o, id, mode, openErased);
    if (es != eOk) return es;
    if (!o->isKindOf(T::desc())) {
        o->close();
        return eNotThatKindOfClass;
    }
    obj = static_cast<T*>(o);
    return eOk;
}

// An object opened for the life of this holder.
template <class T>
class ObjectPtr {
public:
    ObjectPtr(ObjectId id, OpenMode mode, bool openErased = false)
    {
        status_ = openObject(p_, id, mode, openErased);
    }
    ~ObjectPtr()
    {
        if (p_) p_->close();
    }
    ObjectPtr(const ObjectPtr&) = delete;
    ObjectPtr& operator=(const ObjectPtr&) = delete;
    ErrorStatus openStatus() const { return status_; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
    ErrorStatus status_;
};

// Entity names (ads_name) of objects: word 0 is 2^40 + (serial << 8) + 0x80
// with a serial never reused in a run; word 1 is 0 (ignored on input).
CAD_API ErrorStatus getAdsName(AdsName name, ObjectId id);
CAD_API ErrorStatus getObjectId(ObjectId& id, const AdsName name);
CAD_API bool isEntityName(const AdsName name);

}  // namespace cad
