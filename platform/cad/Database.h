// A drawing database: its symbol tables, blocks, dictionaries, header
// variables and objects, read from and written to DXF files.
//   A database made with buildDefaultDrawing holds what a new drawing holds
//   (layer "0", linetypes BYBLOCK, BYLAYER and CONTINUOUS, text style
//   STANDARD, the model and paper spaces and their layouts, the named-object
//   dictionary ...). One made without it is empty until readDxf fills it;
//   readDxf also adds whatever a file lacks of these.
//   Files: DXF R12, 2000, 2004, 2007, 2010 and 2013, ASCII or binary; a
//   file of any name may hold either (a .dwg holds binary DXF). A real DWG
//   file ("AC10xx" at its start) is refused with eDwgNeedsRecovery and the
//   message "fichier DWG : seul le DXF est lu (enregistrez-le en DXF)".
//   Errors in a file give eBadDxfFile and a message with its line number
//   (ASCII) or byte offset (binary); the database is then left as it was
//   before the call (empty).
//   Threads: one thread at a time.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

class BlockTableRecord;
class Entity;

class CAD_API DatabaseReactor {
public:
    virtual ~DatabaseReactor();
    virtual void objectAppended(const Database* db, const Object* obj);
    virtual void objectModified(const Database* db, const Object* obj);
    virtual void objectErased(const Database* db, const Object* obj, bool erased);
    virtual void goodbye(const Database* db);
};

// Old and new ids of a copy between or within databases.
class CAD_API IdMapping {
public:
    void assign(ObjectId key, ObjectId value) { map_[key] = value; }
    bool compute(ObjectId key, ObjectId& value) const;
    const std::map<ObjectId, ObjectId>& pairs() const { return map_; }
    Database* destDb = nullptr;

private:
    std::map<ObjectId, ObjectId> map_;
};

enum class DuplicateRecordCloning { Ignore, Replace, MangleName };

// A record of the CLASSES section of a file.
struct ClassRecord {
    std::string dxfName, className, appName;
    int proxyFlags = 0;
    int wasProxy = 0;
    bool isEntity = false;
};

// A section of a file that the host does not use (THUMBNAILIMAGE, ACDSDATA
// or one it does not know), kept as read for the next save.
struct RawSection {
    std::string name;
    GroupList groups;  // every group between the name and ENDSEC
};

struct SaveOptions {
    DxfVersion version = DxfVersion::R2013;
    bool binary = false;
    int precision = 16;  // decimals of reals, 0 to 16 (16: every digit)
};

class CAD_API Database {
public:
    explicit Database(bool buildDefaultDrawing = true, bool noDocument = true);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Never the same for two databases of the process, even when one
    // takes the address of another that was deleted: what a cache holds
    // to know its database is still the one it found a name in.
    uint64_t serial() const { return serial_; }

    // Standard objects.
    ObjectId blockTableId() const { return tables_[0]; }
    ObjectId layerTableId() const { return tables_[1]; }
    ObjectId linetypeTableId() const { return tables_[2]; }
    ObjectId textStyleTableId() const { return tables_[3]; }
    ObjectId viewTableId() const { return tables_[4]; }
    ObjectId ucsTableId() const { return tables_[5]; }
    ObjectId viewportTableId() const { return tables_[6]; }
    ObjectId dimStyleTableId() const { return tables_[7]; }
    ObjectId regAppTableId() const { return tables_[8]; }
    ObjectId symbolTableId(int kind) const { return tables_[kind]; }
    ObjectId namedObjectsDictionaryId() const { return nod_; }
    ObjectId layoutDictionaryId() const;
    ObjectId modelSpaceId() const;
    ObjectId paperSpaceId() const;
    // Model space, unless TILEMODE is 0 (then paper space).
    ObjectId currentSpaceId() const;
    ObjectId layerZero() const;
    ObjectId continuousLinetype() const;
    ObjectId byLayerLinetype() const;
    ObjectId byBlockLinetype() const;
    // A record of a table by name (without regard to case); null when none.
    ObjectId recordId(int tableKind, std::u16string_view name) const;

    // Header variables, by name with their "$" ("$EXTMIN"), as DXF groups.
    const GroupList* headerVariable(std::string_view name) const;
    void setHeaderVariable(std::string_view name, GroupList values);
    std::vector<std::string> headerVariableNames() const;
    double headerReal(std::string_view name, double dflt = 0) const;
    int headerInt(std::string_view name, int dflt = 0) const;
    Point3 headerPoint(std::string_view name, Point3 dflt = {}) const;
    std::u16string headerString(std::string_view name) const;
    void setHeaderReal(std::string_view name, double v);
    void setHeaderInt(std::string_view name, int v);
    void setHeaderPoint(std::string_view name, const Point3& p, bool is2d = false);
    void setHeaderString(std::string_view name, std::u16string_view s);
    ObjectId clayer() const;
    ErrorStatus setClayer(ObjectId layer);

    // Adds an object (made with new) to the database under an owner: it
    // gets a handle and an id, and the database owns it. Entities go into
    // blocks with BlockTableRecord::appendEntity, records into tables with
    // SymbolTable::add, entries into dictionaries with Dictionary::setAt.
    ErrorStatus addObject(ObjectId& id, Object* obj, ObjectId owner = ObjectId());
    // The id of a handle; with create, a stub is made for a handle not yet
    // seen (a reference read before its object).
    ErrorStatus getObjectId(ObjectId& id, Handle h, bool create = false);
    Handle handseed() const { return Handle(handseed_); }
    size_t objectCount() const { return objectCount_; }
    // Last main entity appended to a space (entlast).
    ObjectId lastEntity() const { return lastEntity_; }
    void setLastEntity(ObjectId id) { lastEntity_ = id; }

    // Files (Windows paths, through the system layer).
    ErrorStatus readDxf(std::string_view path, std::string* message = nullptr);
    ErrorStatus readDxfBytes(std::string_view bytes, std::string* message = nullptr);
    ErrorStatus saveAs(std::string_view path, const SaveOptions& options = {},
                       std::string* message = nullptr);
    ErrorStatus writeDxfBytes(std::string& out, const SaveOptions& options = {});
    DxfVersion originalVersion() const { return originalVersion_; }
    const std::string& fileName() const { return fileName_; }

    // Copies. Within this database: clones of the objects under owner.
    ErrorStatus deepCloneObjects(const std::vector<ObjectId>& ids, ObjectId owner,
                                 IdMapping& map);
    // Into another database (the owner's): symbol-table records the copies
    // use are matched by name, or copied when missing (or replaced); a
    // record among ids joins the table of its kind there, the same way.
    ErrorStatus wblockCloneObjects(const std::vector<ObjectId>& ids, ObjectId owner,
                                   IdMapping& map,
                                   DuplicateRecordCloning drc = DuplicateRecordCloning::Ignore);
    // The model space of source as a block named blockName of this database.
    ErrorStatus insert(ObjectId& blockId, std::u16string_view blockName, Database* source);
    // The model space of source into this model space, transformed. Without
    // preserveSourceDatabase each entity of source is freed as soon as its
    // copy is made (a merge of a whole drawing then needs no room for two):
    // source is then fit only for deletion.
    ErrorStatus insert(const Matrix3d& xform, Database* source, bool preserveSourceDatabase = true);
    // A new database holding copies of the entities (out is owned by the
    // caller), or of a block's entities as its model space.
    ErrorStatus wblock(Database*& out, const std::vector<ObjectId>& ids, const Point3& base);
    ErrorStatus wblock(Database*& out, ObjectId blockId);

    // Frees the object of an erased, closed entity (and of its
    // sub-entities) of a database that records no undo: nothing can bring
    // it back, and a run that recreates a whole drawing need not hold it.
    // Its id then opens as eUnknownHandle. eNotApplicable while undo is
    // recorded, or for an object not erased, open or not an entity.
    ErrorStatus releaseErased(ObjectId id);
    // Records not referenced by anything are kept in ids; the others are
    // removed from it.
    ErrorStatus purge(std::vector<ObjectId>& ids) const;
    // Extents of model space into $EXTMIN / $EXTMAX.
    ErrorStatus updateExt();

    // Undo: every change made while recording is kept in the current group;
    // undoMark starts a new group; undo(n) undoes the last n groups.
    void disableUndoRecording(bool disable) { undoOff_ = disable; }
    bool undoRecording() const { return !undoOff_; }
    void undoMark();
    ErrorStatus undo(int groups = 1);
    // Erases the objects in their order, each as opening it for write and
    // erasing it would (its reactors told); undo keeps one record of the
    // erasures instead of one each. Those that do not open for write are
    // left as they are. The number erased.
    int eraseObjects(const std::vector<ObjectId>& ids);
    int undoGroupCount() const;

    void addReactor(DatabaseReactor* r);
    void removeReactor(DatabaseReactor* r);

    // Internal.
    struct Impl;
    Impl* impl() const { return impl_.get(); }
    void notifyModified(Object* obj);
    void notifyErased(Object* obj, bool erased);
    void recordUndoState(Object* obj);
    void recordUndoAppend(Object* obj);
    void recordUndoErase(Object* obj, bool erased);
    // Keeps an object about to hand its place over (Object::handOverTo);
    // false when undo is not recorded.
    bool recordUndoHandOver(Object* obj, bool xdata, bool extDict);
    DwgFiler* partialUndoFiler(Object* obj);
    void setTables(int kind, ObjectId id) { tables_[kind] = id; }
    void setNamedObjectsDictionary(ObjectId id) { nod_ = id; }
    void setOriginalVersion(DxfVersion v) { originalVersion_ = v; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    void buildDefaults();   // adds the standard objects that are missing
    ObjectStub* newStub(uint64_t handle);
    // Stubs made so far; the next one made takes this position.
    size_t stubCount() const;
    // Gives the stub made without a handle at a position its own; the seed
    // stays above it.
    void setStubHandle(size_t position, uint64_t handle);
    // New handles start at seed or above.
    void reserveHandles(uint64_t seed) { handseed_ = std::max(handseed_, seed); }
    std::vector<RawSection>& extraSections();
    const std::vector<RawSection>& extraSections() const;
    std::vector<ObjectStub*> allStubs() const;
    // Each stub that holds an object, without a list of them (a drawing
    // may hold millions); those fn adds are visited too.
    void forEachStub(const std::function<void(ObjectStub*)>& fn) const;
    void clearAll();
    std::vector<ClassRecord>& classRecords() { return classes_; }
    const std::vector<ClassRecord>& classRecords() const { return classes_; }

private:
    std::unique_ptr<Impl> impl_;
    uint64_t serial_;
    ObjectId tables_[9];
    ObjectId nod_;
    ObjectId lastEntity_;
    uint64_t handseed_ = 1;
    size_t objectCount_ = 0;
    bool undoOff_ = false;
    DxfVersion originalVersion_ = DxfVersion::R2013;
    std::string fileName_;
    std::vector<ClassRecord> classes_;
};

// The database the entity-list functions work on (null at start; the
// document manager sets it).
CAD_API Database* workingDatabase();
CAD_API void setWorkingDatabase(Database* db);

}  // namespace cad
