/*
 * Holds a drawing in memory: its objects, symbol tables, header variables and undo log. An object
 * is reached through its stub, which keeps its address and handle for the life of the drawing,
 * while the object behind it may be replaced or freed. Changes are recorded in the current undo
 * group before or as they happen, then told to the reactors; undo replays the groups backwards
 * with recording switched off. Reading starts from an empty database, and saving streams the
 * drawing to a file that takes effect only on commit. The default tables, records and variables
 * are filled in only where they are missing.
 */
#include "platform/cad/Database.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/cad/Dxf.h"
#include "platform/cad/Entities.h"
#include "platform/sys/files.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

DatabaseReactor::~DatabaseReactor() = default;
void DatabaseReactor::objectAppended(const Database*, const Object*) {}
void DatabaseReactor::objectModified(const Database*, const Object*) {}
void DatabaseReactor::objectErased(const Database*, const Object*, bool) {}
void DatabaseReactor::goodbye(const Database*) {}

// On a missing key the result is false and value keeps what the caller had in it.
bool IdMapping::compute(ObjectId key, ObjectId& value) const
{
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    value = it->second;
    return true;
}

// Erasures made one after another by Database::eraseObjects: one record
// for all of them, in their order (an erase, or an unerase a reactor made).
using ErasureList = std::vector<std::pair<ObjectStub*, bool>>;

// The flags first: a record fills 72 bytes (a large run records one for
// each object it touches).
struct UndoRecord {
    // State keeps all fields as text in data, and Partial keeps in filer what the object wrote
    // there. HandOver keeps the replaced object itself; Append, Erase and Erasures need only stubs
    // and flags.
    enum Kind : std::uint8_t { State, Append, Erase, Partial, HandOver, Erasures } kind;
    // True when the recorded act was an erase, false for an unerase; undo applies the opposite.
    bool erasing = false;
    bool keepXData = false, keepExtDict = false;
    // A stub, not an object: after a HandOver the same stub leads to another object, and older
    // records must still reach whichever one is there when they are undone.
    ObjectStub* stub = nullptr;
    std::string data;
    std::unique_ptr<DwgFiler> filer;
    std::unique_ptr<Object> kept;                // HandOver: the object that gave its place
    std::unique_ptr<ErasureList> erasures;       // Erasures
};
static_assert(sizeof(UndoRecord) <= 72);

// The stubs of a database, in blocks that never move (a stub's address is
// its object's identity). A block and its allocation header fill 32 pages.
class StubStore {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // No bounds check: k must be below size_, except in emplace_back, which fills the slot just
    // past the end.
    ObjectStub& operator[](size_t k) { return blocks_[k / kBlock][k % kBlock]; }
    const ObjectStub& operator[](size_t k) const { return blocks_[k / kBlock][k % kBlock]; }
    ObjectStub& back() { return (*this)[size_ - 1]; }
    // A block is added only when those present are full: with one block and size_ equal to kBlock,
    // the quotient 1 equals the block count. size_ grows last, so an allocation that throws leaves
    // the store as it was.
    void emplace_back()
    {
        if (size_ / kBlock == blocks_.size()) blocks_.push_back(std::make_unique<ObjectStub[]>(kBlock));
        (*this)[size_] = ObjectStub();
        ++size_;
    }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }
    template <class Fn>
    void forEach(Fn fn)
    {
        // size_ is read again at each step, so stubs that fn adds are visited too, and s stays
        // valid because blocks do not move.
        for (size_t k = 0; k < size_; ++k) fn((*this)[k]);
    }

private:
    static constexpr size_t kBlock = (128 * 1024 - 64) / sizeof(ObjectStub);
    std::vector<std::unique_ptr<ObjectStub[]>> blocks_;
    size_t size_ = 0;
};

// Stubs by handle: open addressing, four bytes a slot (a drawing holds
// millions): the stub's position + 1 in the low 28 bits (0: an empty slot)
// and 4 bits of the handle's hash, so that most probes of other handles
// never read a stub; 96 % full at most. Stubs are never removed.
class HandleIndex {
public:
    explicit HandleIndex(const StubStore& stubs) : stubs_(stubs) {}
    // Probes from the hashed slot until the handle or an empty slot turns up. The load limit kept
    // by insert leaves some slot empty, so the loop ends even for an unknown handle.
    ObjectStub* find(uint64_t h) const
    {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        const size_t m = mix(h);
        const uint32_t tag = tagOf(m);
        for (size_t i = m & mask;; i = (i + 1) & mask) {
            const uint32_t v = slots_[i];
            if (!v) return nullptr;
            // A different tag proves a different handle; an equal one proves nothing, so the
            // handle in the stub decides.
            if ((v & kTagMask) != tag) continue;
            const ObjectStub& s = stubs_[(v & kPosMask) - 1];
            if (s.handle == h) return const_cast<ObjectStub*>(&s);
        }
    }
    // The stub at this position must already hold its handle, since place hashes what it reads
    // there. Duplicates are not looked for: callers check with find first.
    void insert(size_t position)
    {
        // The position + 1 must fit in 28 bits, so 268435455 is the largest value stored; one more
        // would spill into the tag.
        if (position + 1 > kPosMask) throw std::length_error("trop d'objets dans le dessin");
        // Whole-number form of the 96 % limit. With 1024 slots, the 983rd entry gives 24575
        // against 24576 and fits; the 984th gives 24600 and doubles the table. An empty table
        // gives 25 against 0, so the first insert allocates.
        if ((count_ + 1) * 25 > slots_.size() * 24) grow();
        place(static_cast<uint32_t>(position + 1));
        ++count_;
    }
    void clear()
    {
        slots_.clear();
        slots_.shrink_to_fit();
        count_ = 0;
    }

private:
    static constexpr uint32_t kPosMask = (1u << 28) - 1, kTagMask = ~kPosMask;
    // Handles are mostly consecutive numbers. Mixing spreads them over the low bits, which choose
    // the slot, and the top bits, which make the tag.
    static size_t mix(uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
    // Takes bits 60 to 63, far from the slot bits, so handles that collide on a slot still tend to
    // differ in tag. Top bits 0xA give the tag 0xA0000000.
    static uint32_t tagOf(size_t m) { return static_cast<uint32_t>(m >> 60) << 28; }
    // Takes the position + 1, and relies on a free slot being there: insert calls grow first when
    // needed, and grow itself fills a table twice as large.
    void place(uint32_t at)
    {
        const size_t mask = slots_.size() - 1;
        const size_t m = mix(stubs_[at - 1].handle);
        size_t i = m & mask;
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = at | tagOf(m);
    }
    void grow()
    {
        // Sizes run 1024, 2048, 4096 and so on. They must stay powers of two, because the probes
        // wrap with a mask instead of a modulo.
        std::vector<uint32_t> old(std::max<size_t>(slots_.size() * 2, 1024), 0);
        old.swap(slots_);
        // The old tags are dropped and computed again from the handles in the stubs, so the stubs
        // must still be there when the table grows. count_ does not change.
        for (uint32_t v : old)
            if (v) place(v & kPosMask);
    }
    const StubStore& stubs_;
    std::vector<uint32_t> slots_;
    size_t count_ = 0;
};

struct Database::Impl {
    StubStore stubs;
    // Refers to stubs, so it must be declared after it.
    HandleIndex byHandle{stubs};
    // Kept in the order the variables were first set, with headerIndex giving each name's position
    // here. Single entries are never removed, as that would shift the positions after them.
    std::vector<std::pair<std::string, GroupList>> header;
    std::unordered_map<std::string, size_t> headerIndex;
    // Not owned. Each round of notifications walks a copy, so a reactor may add or remove reactors
    // while it is being told.
    std::vector<DatabaseReactor*> reactors;
    // One inner vector for each group, the newest last; new records go into the last group.
    std::vector<std::vector<UndoRecord>> undo;
    // The objects appended in the last undo group: undoing the group
    // erases them, so their states need no snapshot there.
    std::unordered_set<const ObjectStub*> appended;
    std::vector<RawSection> sections;
    // While set, the record functions do nothing, so changes made by undo or by a reactor it calls
    // add no records.
    bool undoing = false;
    // While eraseObjects runs: the erasures not yet kept as a record.
    ErasureList* erasures = nullptr;
};

namespace {
Database* g_working = nullptr;
}

Database* workingDatabase() { return g_working; }
void setWorkingDatabase(Database* db) { g_working = db; }

namespace {
// Incremented before use, so the first database gets 1; atomic, so databases made on several
// threads still get distinct numbers.
std::atomic<uint64_t> g_serials{0};
}

Database::Database(bool buildDefaultDrawing, bool) : impl_(std::make_unique<Impl>()), serial_(++g_serials)
{
    if (buildDefaultDrawing) {
        const bool off = undoOff_;
        // Recording is off while the defaults are built, so no undo can take the standard tables
        // and records away.
        undoOff_ = true;
        buildDefaults();
        undoOff_ = off;
    }
}

Database::~Database()
{
    // Sent before anything is freed, so a reactor can still read the drawing as it goes.
    for (DatabaseReactor* r : std::vector<DatabaseReactor*>(impl_->reactors)) r->goodbye(this);
    if (g_working == this) g_working = nullptr;
    clearAll();
}

void Database::clearAll()
{
    // The undo first: an object it keeps (one that gave its place) may
    // still read its vertices' stubs as it goes.
    impl_->undo.clear();
    // forgetNames gets the stubs while their objects still exist, hence before the deletion below.
    std::vector<ObjectStub*> all;
    impl_->stubs.forEach([&](ObjectStub& s) { all.push_back(&s); });
    forgetNames(all);
    // All objects go before any stub does, since an object may still read the stubs of others in
    // its destructor.
    impl_->stubs.forEach([](ObjectStub& s) {
        delete s.object;
        s.object = nullptr;
    });
    impl_->stubs.clear();
    impl_->byHandle.clear();
    impl_->appended.clear();
    impl_->sections.clear();
    for (auto& t : tables_) t = ObjectId();
    nod_ = ObjectId();
    lastEntity_ = ObjectId();
    objectCount_ = 0;
    // Handles start at 1, because 0 means a stub without a handle.
    handseed_ = 1;
    impl_->header.clear();
    impl_->headerIndex.clear();
    classes_.clear();
    originalVersion_ = DxfVersion::R2013;
}

// With handle 0 the stub is left out of the index until setStubHandle gives it one. Otherwise the
// handle must not be in use yet.
ObjectStub* Database::newStub(uint64_t handle)
{
    impl_->stubs.emplace_back();
    ObjectStub* s = &impl_->stubs.back();
    s->db = this;
    s->handle = handle;
    if (handle) {
        impl_->byHandle.insert(impl_->stubs.size() - 1);
        // handseed_ stays above every handle given out or read: after handle 42 it is at least 43,
        // so addObject can take it without a search.
        if (handle >= handseed_) handseed_ = handle + 1;
    }
    return s;
}

size_t Database::stubCount() const { return impl_->stubs.size(); }

// For a stub made without a handle. The handle is written before the insert, because the index
// hashes the value it finds in the stub.
void Database::setStubHandle(size_t position, uint64_t handle)
{
    impl_->stubs[position].handle = handle;
    impl_->byHandle.insert(position);
    if (handle >= handseed_) handseed_ = handle + 1;
}

std::vector<RawSection>& Database::extraSections() { return impl_->sections; }
const std::vector<RawSection>& Database::extraSections() const { return impl_->sections; }

void Database::forEachStub(const std::function<void(ObjectStub*)>& fn) const
{
    // By position: fn may add stubs (they are visited too).
    for (size_t k = 0; k < impl_->stubs.size(); ++k)
        if (ObjectStub* s = &impl_->stubs[k]; s->object) fn(s);
}

// A fixed list, unlike forEachStub: stubs added later are not in it. Erased objects are included;
// stubs without an object are left out.
std::vector<ObjectStub*> Database::allStubs() const
{
    std::vector<ObjectStub*> r;
    r.reserve(impl_->stubs.size());
    impl_->stubs.forEach([&](ObjectStub& s) {
        if (s.object) r.push_back(&s);
    });
    return r;
}

// With create, a handle not seen yet gets a stub without an object, so a reference can be resolved
// before the object it names exists.
ErrorStatus Database::getObjectId(ObjectId& id, Handle h, bool create)
{
    id = ObjectId();
    if (h.isNull()) return eInvalidInput;
    if (ObjectStub* s = impl_->byHandle.find(h.value())) {
        id = ObjectId(s);
        // A stub may be there without its object. The id is filled in all the same, but without
        // create the status is eUnknownHandle.
        return s->object || create ? eOk : eUnknownHandle;
    }
    if (!create) return eUnknownHandle;
    id = ObjectId(newStub(h.value()));
    return eOk;
}

// On success the database owns obj and deletes it in clearAll; on an error obj still belongs to
// the caller.
ErrorStatus Database::addObject(ObjectId& id, Object* obj, ObjectId owner)
{
    id = ObjectId();
    if (!obj) return eNullObjectId;
    if (obj->stub()) return eAlreadyInDb;
    // newStub moves handseed_ past this handle, so the next object gets a fresh one.
    ObjectStub* s = newStub(handseed_);
    s->object = obj;
    obj->setStub(s);
    obj->setOwnerStub(owner.stub());
    ++objectCount_;
    // Names given before the entity was in a database can be looked up only now, and they must be
    // settled before the undo record and the reactors see the object.
    if (auto* e = objectCast<Entity>(obj)) e->resolvePendingNames(this);
    id = ObjectId(s);
    recordUndoAppend(obj);
    for (DatabaseReactor* r : std::vector<DatabaseReactor*>(impl_->reactors)) r->objectAppended(this, obj);
    return eOk;
}

void attachToOwner(Object* obj, ObjectStub* owner)
{
    obj->setOwnerStub(owner);
}

// --- Standard objects ------------------------------------------------------

ObjectId Database::layoutDictionaryId() const
{
    auto* nod = objectCast<Dictionary>(peek(nod_));
    ObjectId id;
    if (nod) nod->getAt(u"ACAD_LAYOUT", id);
    return id;
}

// Gives a null id when the table or the record is missing. The const_cast serves a lookup that
// changes nothing.
ObjectId Database::recordId(int kind, std::u16string_view name) const
{
    return ObjectId(findRecord(const_cast<Database*>(this), kind, name));
}

ObjectId Database::modelSpaceId() const { return recordId(kBlockTable, u"*Model_Space"); }
ObjectId Database::paperSpaceId() const { return recordId(kBlockTable, u"*Paper_Space"); }
ObjectId Database::layerZero() const { return recordId(kLayerTable, u"0"); }
ObjectId Database::continuousLinetype() const { return recordId(kLinetypeTable, u"CONTINUOUS"); }
ObjectId Database::byLayerLinetype() const { return recordId(kLinetypeTable, u"BYLAYER"); }
ObjectId Database::byBlockLinetype() const { return recordId(kLinetypeTable, u"BYBLOCK"); }

namespace {
int (*g_viewportSource)() = nullptr;
}

void setViewportNumberSource(int (*fn)()) { g_viewportSource = fn; }
// Without a source the answer is 1, which currentSpaceId takes as the sheet itself.
int currentViewport() { return g_viewportSource ? g_viewportSource() : 1; }

ObjectId Database::currentSpaceId() const
{
    // In a layout, model space through a viewport (MSPACE), else the sheet.
    if (headerInt("$TILEMODE", 1) != 0) return modelSpaceId();
    // The viewport number is global, so it counts only for the working database. With $TILEMODE 0,
    // viewport 1 gives paper space and viewport 3 gives model space; another database gives paper
    // space in both cases.
    return workingDatabase() == this && currentViewport() > 1 ? modelSpaceId() : paperSpaceId();
}

ObjectStub* findRecord(Database* db, int kind, std::u16string_view name)
{
    // The kinds are the nine symbol tables, 0 to 8. A bad kind, a missing table and an unknown
    // name all end in a null stub.
    if (!db || kind < 0 || kind > 8) return nullptr;
    auto* t = objectCast<SymbolTable>(peek(db->symbolTableId(kind)));
    if (!t) return nullptr;
    ObjectId id;
    return t->getAt(name, id) == eOk ? id.stub() : nullptr;
}

ObjectStub* layerByName(Database* db, std::u16string_view name, bool create)
{
    if (ObjectStub* s = findRecord(db, kLayerTable, name)) return s;
    if (!create || !db) return nullptr;
    auto* t = objectCast<SymbolTable>(peek(db->layerTableId()));
    if (!t) return nullptr;
    auto* rec = new LayerTableRecord();
    rec->setName(name);
    rec->setLinetypeObjectId(db->continuousLinetype());
    ObjectId id;
    // The table takes the record only when add succeeds; otherwise it is still ours to delete.
    if (t->add(id, rec) != eOk) {
        delete rec;
        return nullptr;
    }
    return id.stub();
}

// An empty string also stands for a stub that leads to no symbol table record.
std::u16string recordName(ObjectStub* s)
{
    auto* r = objectCast<SymbolTableRecord>(peek(s));
    return r ? r->name() : std::u16string();
}

namespace {

template <class T>
ObjectId ensureRecord(Database* db, int kind, std::u16string_view name, void (*init)(T*, Database*) = nullptr)
{
    // A record already there is returned as it is and init is not run, so settings read from a
    // file are kept.
    if (ObjectStub* s = findRecord(db, kind, name)) return ObjectId(s);
    auto* t = objectCast<SymbolTable>(peek(db->symbolTableId(kind)));
    auto* r = new T();
    r->setName(name);
    // Runs before the record joins its table, so the record is complete when add announces it.
    if (init) init(r, db);
    ObjectId id;
    if (!t || t->add(id, r) != eOk) delete r;
    return id;
}

ObjectId ensureDictionary(Database* db, ObjectId parent, std::u16string_view key)
{
    auto* d = objectCast<Dictionary>(peek(parent));
    if (!d) return ObjectId();
    ObjectId id;
    // An entry under this key is returned whatever its class; callers cast it and check the
    // result.
    if (d->getAt(key, id) == eOk) return id;
    auto* n = new Dictionary();
    d->setAt(key, n, id);
    (void)db;
    return id;
}

}  // namespace

// Adds only what is missing, so it serves a new drawing as well as one read from a file. The order
// matters: tables before records, linetypes before layer 0, and dictionaries before layouts.
void Database::buildDefaults()
{
    // The position of a name is its index in tables_ and the kind passed to findRecord, so this
    // order must not change.
    static const char* const kTableClasses[] = {"AcDbBlockTable", "AcDbLayerTable", "AcDbLinetypeTable",
                                                "AcDbTextStyleTable", "AcDbViewTable", "AcDbUCSTable",
                                                "AcDbViewportTable", "AcDbDimStyleTable", "AcDbRegAppTable"};
    for (int k = 0; k < 9; ++k) {
        if (!tables_[k].isNull() && tables_[k].isValid()) continue;
        const ClassInfo* c = findClass(kTableClasses[k]);
        Object* t = c->create();
        ObjectId id;
        addObject(id, t, ObjectId());
        tables_[k] = id;
    }
    if (nod_.isNull() || !nod_.isValid()) {
        auto* d = new Dictionary();
        ObjectId id;
        addObject(id, d, ObjectId());
        nod_ = id;
    }
    ensureRecord<LinetypeTableRecord>(this, kLinetypeTable, u"ByBlock");
    ensureRecord<LinetypeTableRecord>(this, kLinetypeTable, u"ByLayer");
    ensureRecord<LinetypeTableRecord>(this, kLinetypeTable, u"Continuous",
                                      [](LinetypeTableRecord* r, Database*) { r->setComments(u"Solid line"); });
    // Needs the Continuous linetype made just above: init looks it up by name.
    ensureRecord<LayerTableRecord>(this, kLayerTable, u"0", [](LayerTableRecord* r, Database* db) {
        r->setLinetypeObjectId(db->continuousLinetype());
    });
    ensureRecord<TextStyleTableRecord>(this, kTextStyleTable, u"Standard");
    ensureRecord<RegAppTableRecord>(this, kRegAppTable, u"ACAD");
    ensureRecord<DimStyleTableRecord>(this, kDimStyleTable, u"Standard");
    ensureRecord<ViewportTableRecord>(this, kViewportTable, u"*Active");
    ensureDictionary(this, nod_, u"ACAD_GROUP");
    ObjectId layouts = ensureDictionary(this, nod_, u"ACAD_LAYOUT");
    auto* lay = objectCast<Dictionary>(peek(layouts));
    // Applied on each run, so also to a layout dictionary that was already there.
    if (lay) lay->setHardOwner(false);
    const std::pair<const char16_t*, const char16_t*> spaces[] = {{u"*Model_Space", u"Model"},
                                                                  {u"*Paper_Space", u"Layout1"}};
    int tab = 0;
    for (auto [blockName, layoutName] : spaces) {
        ObjectId bid = ensureRecord<BlockTableRecord>(this, kBlockTable, blockName);
        auto* btr = objectCast<BlockTableRecord>(peek(bid));
        // The begin and end entities are made as a pair, owned by the block record, when its begin
        // is missing.
        if (btr && !btr->blockBeginId().isValid()) {
            auto* b = new BlockBegin();
            auto* e = new BlockEnd();
            ObjectId b1, e1;
            addObject(b1, b, bid);
            addObject(e1, e, bid);
            btr->setBeginEnd(b1.stub(), e1.stub());
        }
        if (btr && !objectCast<Layout>(peek(btr->getLayoutId())) && lay) {
            // A file may name a layout that it lacks, or that is none.
            ObjectId lid;
            if (lay->getAt(layoutName, lid) != eOk || !objectCast<Layout>(peek(lid))) {
                auto* l = new Layout();
                l->setLayoutName(layoutName);
                // tab counts the spaces, not the layouts made: Model gets 0 and Layout1 gets 1
                // even if only one of them was missing.
                l->setTabOrder(tab);
                l->setBlockTableRecordId(bid);
                lay->setAt(layoutName, l, lid);
            }
            // Links the record to the layout, whether it was found in the dictionary or has just
            // been made.
            btr->setLayoutId(lid);
        }
        // The layout of a space names that space's record.
        if (auto* l = btr ? objectCast<Layout>(peek(btr->getLayoutId())) : nullptr;
            l && !objectCast<BlockTableRecord>(peek(l->getBlockTableRecordId())))
            l->setBlockTableRecordId(bid);
        ++tab;
    }
    struct Default {
        const char* name;
        Group value;
    };
    // $EXTMIN lies above $EXTMAX on purpose: this inverted box means no extents yet, and updateExt
    // writes the same values for an empty model space.
    const Default defaults[] = {
        {"$ACADVER", Group(1, u"AC1027")},
        {"$DWGCODEPAGE", Group(3, u"ANSI_1252")},
        {"$INSBASE", Group(10, Point3(0, 0, 0))},
        {"$EXTMIN", Group(10, Point3(1e20, 1e20, 1e20))},
        {"$EXTMAX", Group(10, Point3(-1e20, -1e20, -1e20))},
        {"$LIMMIN", Group(10, Point3(0, 0, 0), 2)},
        {"$LIMMAX", Group(10, Point3(420, 297, 0), 2)},
        {"$LTSCALE", Group(40, 1.0)},
        {"$TEXTSIZE", Group(40, 2.5)},
        {"$CLAYER", Group(8, u"0")},
        {"$CELTYPE", Group(6, u"ByLayer")},
        {"$CECOLOR", Group(62, int64_t(256))},
        {"$TEXTSTYLE", Group(7, u"Standard")},
        {"$PDMODE", Group(70, int64_t(0))},
        {"$PDSIZE", Group(40, 0.0)},
        {"$ELEVATION", Group(40, 0.0)},
        {"$TILEMODE", Group(70, int64_t(1))},
        {"$LUNITS", Group(70, int64_t(2))},
        {"$LUPREC", Group(70, int64_t(4))},
        {"$AUNITS", Group(70, int64_t(0))},
        {"$MEASUREMENT", Group(70, int64_t(1))},
        {"$INSUNITS", Group(70, int64_t(6))},
        {"$DIMSCALE", Group(40, 1.0)},
        {"$DIMTXT", Group(40, 2.5)},
        {"$DIMASZ", Group(40, 2.5)},
    };
    // Values already in the header win over these.
    for (const Default& d : defaults)
        if (!headerVariable(d.name)) setHeaderVariable(d.name, {d.value});
    for (auto& v : impl_->header)
        for (Group& g : v.second)
            if (g.kind == ValueKind::None) g.kind = groupCodeType(g.code);
}

// --- Header ----------------------------------------------------------------

const GroupList* Database::headerVariable(std::string_view name) const
{
    auto it = impl_->headerIndex.find(std::string(name));
    return it == impl_->headerIndex.end() ? nullptr : &impl_->header[it->second].second;
}

// Replaces the whole list of groups, while the variable keeps its place in the header. No undo
// record is made.
void Database::setHeaderVariable(std::string_view name, GroupList values)
{
    for (Group& g : values)
        if (g.kind == ValueKind::None) g.kind = groupCodeType(g.code);
    auto it = impl_->headerIndex.find(std::string(name));
    if (it != impl_->headerIndex.end()) {
        impl_->header[it->second].second = std::move(values);
        return;
    }
    // The index comes first, while size() is still the position the new entry will take.
    impl_->headerIndex[std::string(name)] = impl_->header.size();
    impl_->header.emplace_back(std::string(name), std::move(values));
}

std::vector<std::string> Database::headerVariableNames() const
{
    std::vector<std::string> r;
    for (auto& v : impl_->header) r.push_back(v.first);
    return r;
}

// A point gives its x. Text, booleans and missing or empty variables give dflt.
double Database::headerReal(std::string_view name, double dflt) const
{
    const GroupList* g = headerVariable(name);
    if (!g || g->empty()) return dflt;
    const Group& v = g->front();
    if (v.kind == ValueKind::Real || v.kind == ValueKind::Point) return v.d[0];
    if (v.kind == ValueKind::Int16 || v.kind == ValueKind::Int32 || v.kind == ValueKind::Int64) return double(v.i);
    return dflt;
}

// Unlike headerReal this accepts booleans and refuses points. A real loses its fraction: 2.9 gives
// 2 and -2.9 gives -2.
int Database::headerInt(std::string_view name, int dflt) const
{
    const GroupList* g = headerVariable(name);
    if (!g || g->empty()) return dflt;
    const Group& v = g->front();
    if (v.kind == ValueKind::Int16 || v.kind == ValueKind::Int32 || v.kind == ValueKind::Int64 ||
        v.kind == ValueKind::Bool)
        return static_cast<int>(v.i);
    if (v.kind == ValueKind::Real) return static_cast<int>(v.d[0]);
    return dflt;
}

Point3 Database::headerPoint(std::string_view name, Point3 dflt) const
{
    const GroupList* g = headerVariable(name);
    if (!g || g->empty() || g->front().kind != ValueKind::Point) return dflt;
    return g->front().point();
}

// An absent variable, one that is not text and one that holds an empty text all look the same to
// the caller.
std::u16string Database::headerString(std::string_view name) const
{
    const GroupList* g = headerVariable(name);
    if (!g || g->empty() || g->front().kind != ValueKind::String) return {};
    return g->front().s;
}

// An existing variable keeps its group code; 40 serves only new names.
void Database::setHeaderReal(std::string_view name, double v)
{
    const GroupList* g = headerVariable(name);
    const int code = g && !g->empty() ? g->front().code : 40;
    setHeaderVariable(name, {Group(code, v)});
}

void Database::setHeaderInt(std::string_view name, int v)
{
    const GroupList* g = headerVariable(name);
    // Keeping the code matters for a variable such as $CECOLOR, which must stay under 62 and not
    // move to 70.
    const int code = g && !g->empty() ? g->front().code : 70;
    setHeaderVariable(name, {Group(code, static_cast<int64_t>(v))});
}

void Database::setHeaderPoint(std::string_view name, const Point3& p, bool is2d)
{
    setHeaderVariable(name, {Group(10, p, is2d ? 2 : 3)});
}

void Database::setHeaderString(std::string_view name, std::u16string_view s)
{
    const GroupList* g = headerVariable(name);
    // So $CLAYER stays under 8 and $CELTYPE under 6; a new name gets 1.
    const int code = g && !g->empty() ? g->front().code : 1;
    setHeaderVariable(name, {Group(code, s)});
}

ObjectId Database::clayer() const
{
    ObjectId id = recordId(kLayerTable, headerString("$CLAYER"));
    // The header holds a layer name, not an id, so the layer may be gone or renamed; layer 0 then
    // stands in.
    return id.isNull() ? layerZero() : id;
}

ErrorStatus Database::setClayer(ObjectId layer)
{
    auto* r = objectCast<LayerTableRecord>(peek(layer));
    // Only the name is stored, so a layer of another database would later be looked up here and
    // give a different layer or none.
    if (!r || layer.database() != this) return eInvalidLayer;
    setHeaderVariable("$CLAYER", {Group(8, r->name())});
    return eOk;
}

// --- Notifications and undo ------------------------------------------------

void Database::addReactor(DatabaseReactor* r)
{
    // A reactor is listed once however often it is added, so it is told once for each event and
    // one removal is enough.
    if (std::find(impl_->reactors.begin(), impl_->reactors.end(), r) == impl_->reactors.end())
        impl_->reactors.push_back(r);
}

void Database::removeReactor(DatabaseReactor* r)
{
    auto& v = impl_->reactors;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}

// Persistent reactors are objects of the drawing. The flag erased selects the message; erasing
// tells an erase from an unerase and matters only for the first.
static void tellPersistent(Object* obj, bool erased, bool erasing)
{
    if (!obj->extras()) return;
    for (ObjectStub* s : std::vector<ObjectStub*>(obj->extras()->persistentReactors)) {
        Object* r = s ? s->object : nullptr;
        // Missing and erased reactors are passed over, and an object is not told of its own
        // change.
        if (!r || (s->flags & ObjectStub::kErased) || r == obj) continue;
        Object* opened = nullptr;
        // A reactor that cannot be opened for notification is skipped; the others are still told.
        if (openObject(opened, ObjectId(s), OpenMode::Notify) != eOk) continue;
        if (erased) r->erased(obj, erasing);
        else r->modified(obj);
        opened->close();
    }
}

// Database reactors come first, then those attached to the object, then the persistent ones.
void Database::notifyModified(Object* obj)
{
    for (DatabaseReactor* r : std::vector<DatabaseReactor*>(impl_->reactors)) r->objectModified(this, obj);
    if (obj->extras())
        for (ObjectReactor* r : std::vector<ObjectReactor*>(obj->extras()->reactors)) r->modified(obj);
    tellPersistent(obj, false, false);
}

// Here erased is false when the object comes back, by an unerase or an undo.
void Database::notifyErased(Object* obj, bool erased)
{
    for (DatabaseReactor* r : std::vector<DatabaseReactor*>(impl_->reactors)) r->objectErased(this, obj, erased);
    if (obj->extras())
        for (ObjectReactor* r : std::vector<ObjectReactor*>(obj->extras()->reactors)) r->erased(obj, erased);
    tellPersistent(obj, true, erased);
}

static std::vector<UndoRecord>& currentGroup(Database::Impl* impl)
{
    // The first change opens a group by itself, so undo works without a prior undoMark.
    if (impl->undo.empty()) impl->undo.emplace_back();
    auto& g = impl->undo.back();
    // Another record made during a batch of erasures (a reactor's change)
    // keeps its place after the erasures before it.
    if (impl->erasures && !impl->erasures->empty()) {
        g.push_back({.kind = UndoRecord::Erasures});
        g.back().erasures = std::make_unique<ErasureList>(std::move(*impl->erasures));
        // A list that was moved from has no promised content; clearing it makes it ready for the
        // next erasures of the batch.
        impl->erasures->clear();
    }
    return g;
}

// Must be called before the change: it stores the fields as they are now, and undo reads them
// back.
void Database::recordUndoState(Object* obj)
{
    if (undoOff_ || impl_->undoing) return;
    if (impl_->appended.count(obj->stub())) return;
    UndoRecord r{.kind = UndoRecord::State, .stub = obj->stub()};
    DwgFiler f(FilerType::Undo, this);
    obj->dwgOutFields(&f);
    r.data = f.data();
    currentGroup(impl_.get()).push_back(std::move(r));
}

void Database::recordUndoAppend(Object* obj)
{
    if (undoOff_ || impl_->undoing) return;
    currentGroup(impl_.get()).push_back({.kind = UndoRecord::Append, .stub = obj->stub()});
    // From now until the next mark, recordUndoState skips this object.
    impl_->appended.insert(obj->stub());
}

void Database::recordUndoErase(Object* obj, bool erasing)
{
    if (undoOff_ || impl_->undoing) return;
    // Inside a batch only the pair is noted; currentGroup turns the list into one record later.
    if (impl_->erasures) {
        impl_->erasures->emplace_back(obj->stub(), erasing);
        return;
    }
    currentGroup(impl_.get()).push_back({.kind = UndoRecord::Erase, .erasing = erasing, .stub = obj->stub()});
}

// True means that the record now owns obj, the object being replaced. False means that nothing was
// recorded and obj is still the caller's to free.
bool Database::recordUndoHandOver(Object* obj, bool xdata, bool extDict)
{
    if (undoOff_ || impl_->undoing) return false;
    UndoRecord r{.kind = UndoRecord::HandOver, .stub = obj->stub()};
    r.kept.reset(obj);
    r.keepXData = xdata;
    r.keepExtDict = extDict;
    currentGroup(impl_.get()).push_back(std::move(r));
    return true;
}

// The caller writes into the filer what applyPartialUndo will need. Null means that nothing is to
// be recorded.
DwgFiler* Database::partialUndoFiler(Object* obj)
{
    if (undoOff_ || impl_->undoing) return nullptr;
    auto& g = currentGroup(impl_.get());
    g.push_back({.kind = UndoRecord::Partial, .stub = obj->stub(), .filer = std::make_unique<DwgFiler>(FilerType::Undo, this)});
    // The filer lives on the heap, so the pointer holds even when later records make the group's
    // vector move; the record keeps ownership.
    return g.back().filer.get();
}

int Database::eraseObjects(const std::vector<ObjectId>& ids)
{
    // The erasures kept as a record on every way out (a reactor may
    // throw); a reactor's batch within this one joins it.
    struct Batch {
        Impl* impl;
        // False for a batch started inside another: its own list stays empty and its erasures go
        // to the outer one.
        bool outer;
        ErasureList list;
        ~Batch()
        {
            if (!outer) return;
            // An exception leaving a destructor would end the program, so a failure to store the
            // record stops here.
            try {
                if (!list.empty()) currentGroup(impl);
            } catch (...) {
            }
            // Only after currentGroup, which finds the pending list through this pointer.
            impl->erasures = nullptr;
        }
    } batch{impl_.get(), impl_->erasures == nullptr, {}};
    if (batch.outer) impl_->erasures = &batch.list;
    int n = 0;
    for (ObjectId id : ids) {
        // Ids of other databases, objects that do not open and erasures that are refused are
        // skipped; the result counts the erasures that succeeded.
        if (id.database() != this) continue;
        Object* o = nullptr;
        if (openObject(o, id, OpenMode::Write) != eOk) continue;
        if (o->erase() == eOk) ++n;
        o->close();
    }
    return n;
}

void Database::undoMark()
{
    // Erasures still pending belong before the mark, so they are stored in the old group first.
    if (impl_->erasures && !impl_->erasures->empty()) currentGroup(impl_.get());
    // An empty last group is used again, so several marks in a row do not pile up empty groups.
    if (impl_->undo.empty() || !impl_->undo.back().empty()) {
        impl_->undo.emplace_back();
        // Objects appended before the mark need snapshots from now on: undoing the new group alone
        // must restore them, not erase them.
        impl_->appended.clear();
    }
}

// Empty groups are left out, as undo does not count them either.
int Database::undoGroupCount() const
{
    int n = 0;
    for (auto& g : impl_->undo)
        if (!g.empty()) ++n;
    return n;
}

// Groups are undone from the newest, and their records from the last to the first. Given {A}, {B,
// C} and an empty group, undo(1) drops the empty one, undoes C then B, and leaves A. Asking for
// more groups than there are is not an error.
ErrorStatus Database::undo(int groups)
{
    impl_->undoing = true;
    impl_->appended.clear();
    // A record's name given back must be found by it again.
    bool renamed = false;
    while (groups > 0 && !impl_->undo.empty()) {
        // Taken out of the log before it is played, so the log can change without touching the
        // records in use.
        std::vector<UndoRecord> g = std::move(impl_->undo.back());
        impl_->undo.pop_back();
        if (g.empty()) continue;
        --groups;
        for (auto it = g.rbegin(); it != g.rend(); ++it) {
            if (it->kind == UndoRecord::Erasures) {
                // Backwards, so an object erased and then unerased in one batch is first marked
                // erased, then restored, and ends as it began.
                for (auto e = it->erasures->rbegin(); e != it->erasures->rend(); ++e) {
                    Object* obj = e->first->object;
                    if (!obj) continue;
                    const int mode = obj->openMode(), count = obj->openCount();
                    // The object counts as opened once while it is restored and its reactors are
                    // told; its own mode and count are put back afterwards.
                    obj->setOpen(2, 1);
                    if (e->second) e->first->flags &= ~ObjectStub::kErased;
                    else e->first->flags |= ObjectStub::kErased;
                    notifyErased(obj, !e->second);
                    obj->setOpen(mode, count);
                    obj->setFlag(3, false);
                }
                continue;
            }
            Object* obj = it->stub->object;
            if (!obj) continue;
            const int mode = obj->openMode(), count = obj->openCount();
            obj->setOpen(2, 1);
            switch (it->kind) {
            case UndoRecord::State: {
                DwgFiler f(FilerType::Undo, this);
                f.setData(it->data);
                obj->dwgInFields(&f);
                // The fields come back without passing through the table, so its lookup by name is
                // out of date until reindex below.
                if (objectCast<SymbolTableRecord>(obj)) renamed = true;
                notifyModified(obj);
                break;
            }
            case UndoRecord::Append:
                // The object is not freed: it keeps its stub and handle and is only marked erased,
                // so ids held elsewhere still lead to it.
                it->stub->flags |= ObjectStub::kErased;
                notifyErased(obj, true);
                break;
            case UndoRecord::Erase:
                if (it->erasing) it->stub->flags &= ~ObjectStub::kErased;
                else it->stub->flags |= ObjectStub::kErased;
                notifyErased(obj, !it->erasing);
                break;
            case UndoRecord::Partial:
                // The filer stands where writing ended, so it must go back to the start before it
                // is read.
                it->filer->rewind();
                obj->applyPartialUndo(it->filer.get(), obj->isA());
                notifyModified(obj);
                break;
            case UndoRecord::Erasures: break;
            case UndoRecord::HandOver: {
                // The record gives up ownership, because the old object returns to the drawing
                // under the same stub.
                Object* old = it->kept.release();
                movePlace(obj, old, it->keepXData, it->keepExtDict);
                delete obj;
                // The object that had the place is deleted, so the open state below must be
                // restored on the one that came back.
                obj = old;
                notifyModified(obj);
                break;
            }
            }
            obj->setOpen(mode, count);
            obj->setFlag(3, false);
        }
    }
    // Done once after all the groups, when every name has its final value.
    if (renamed)
        for (int k = 0; k <= 8; ++k)
            if (auto* t = objectCast<SymbolTable>(peek(symbolTableId(k)))) t->reindex();
    impl_->undoing = false;
    return eOk;
}

// --- Purge and extents -----------------------------------------------------

std::vector<ObjectStub*> ownedStubs(Object* o)
{
    // The end-of-sequence stub is added even when it is null, so callers must test each entry.
    // Other kinds of object give an empty list.
    std::vector<ObjectStub*> subs;
    if (auto* p = objectCast<PolylineBase>(o)) {
        subs = p->subStubs();
        subs.push_back(p->seqendId().stub());
    } else if (auto* b = objectCast<BlockReference>(o)) {
        subs = b->subStubs();
        subs.push_back(b->seqendId().stub());
    }
    return subs;
}

// Frees the memory of an erased entity and of those it owns. The stubs remain, so ids stay valid
// and simply lead to no object.
ErrorStatus Database::releaseErased(ObjectId id)
{
    ObjectStub* s = id.stub();
    if (!s || s->db != this || !s->object) return eInvalidInput;
    Object* o = s->object;
    // Only while recording is off, outside an undo, and for an erased entity that nobody has open.
    if (!undoOff_ || impl_->undoing || !(s->flags & ObjectStub::kErased) || o->openCount() != 0 ||
        !objectCast<Entity>(o))
        return eNotApplicable;
    // Listed before any deletion, since the list comes from o. All are checked for being open
    // before the first is freed, so a refusal leaves everything in place.
    const std::vector<ObjectStub*> subs = ownedStubs(o);
    for (ObjectStub* v : subs)
        if (v && v->object && v->object->openCount() != 0) return eNotApplicable;
    for (ObjectStub* v : subs)
        if (v && v->object) {
            delete v->object;
            v->object = nullptr;
        }
    // The stub lets go first, so nothing reaches o through it while its destructor runs.
    s->object = nullptr;
    delete o;
    return eOk;
}

// Deletes nothing: it reduces ids, in their order, to the records that nothing refers to. A record
// used only by another candidate still counts as used; once that one is erased, a further call may
// return it.
ErrorStatus Database::purge(std::vector<ObjectId>& ids) const
{
    if (ids.empty()) return eOk;
    // References: every object's groups that point at a record.
    std::unordered_map<ObjectStub*, int> refs;
    // Only the candidates are in the map, so references to anything else are ignored below.
    for (ObjectId id : ids) refs[id.stub()] = 0;
    for (size_t k = 0; k < impl_->stubs.size(); ++k) {
        ObjectStub& s = impl_->stubs[k];
        if (!s.object || (s.flags & ObjectStub::kErased)) continue;
        // Each live object writes itself out as groups, which shows its references without code
        // for each class. Group 330 is left out, as DXF uses it for the owner and for soft
        // pointers, which do not make a record used.
        DxfFiler f(FilerType::Copy, const_cast<Database*>(this));
        s.object->writeAllGroups(&f);
        for (const Group& g : f.groups())
            if (g.kind == ValueKind::ObjectId && g.id && g.id != &s && g.code != 330) {
                auto it = refs.find(g.id);
                if (it != refs.end()) ++it->second;
            }
        // Layer, linetype and block are also asked for directly. Counting a reference twice does
        // no harm, as only zero matters.
        if (auto* e = objectCast<Entity>(s.object)) {
            auto it = refs.find(e->layerId().stub());
            if (it != refs.end()) ++it->second;
            it = refs.find(e->linetypeId().stub());
            if (it != refs.end()) ++it->second;
        }
        if (auto* b = objectCast<BlockReference>(s.object)) {
            auto it = refs.find(b->blockTableRecord().stub());
            if (it != refs.end()) ++it->second;
        }
    }
    // Standard records are never purged.
    auto keep = [&](ObjectId id) {
        // An id that is not a symbol table record is not protected here; its reference count alone
        // decides.
        auto* r = objectCast<SymbolTableRecord>(peek(id));
        if (!r) return false;
        // Names are compared folded, hence the capitals. The space names are tested as prefixes,
        // so *Paper_Space0 is kept like *Paper_Space, and the current layer stays even when
        // nothing is drawn on it.
        const std::u16string n = foldName(r->name());
        return n == u"0" || n == u"CONTINUOUS" || n == u"BYLAYER" || n == u"BYBLOCK" ||
               n == u"STANDARD" || n == u"ACAD" || n == u"*ACTIVE" || (n.size() > 1 && n[0] == u'*' &&
               (n.rfind(u"*MODEL_SPACE", 0) == 0 || n.rfind(u"*PAPER_SPACE", 0) == 0)) ||
               n == foldName(headerString("$CLAYER"));
    };
    std::vector<ObjectId> out;
    for (ObjectId id : ids)
        if (refs[id.stub()] == 0 && !keep(id)) out.push_back(id);
    ids = std::move(out);
    return eOk;
}

// Covers model space only. Erased entities and those that give no extents are passed over.
ErrorStatus Database::updateExt()
{
    Extents3d ext;
    auto* ms = objectCast<BlockTableRecord>(peek(modelSpaceId()));
    if (ms)
        for (ObjectStub* s : ms->entityStubs()) {
            if (!s->object || (s->flags & ObjectStub::kErased)) continue;
            Extents3d e;
            if (static_cast<Entity*>(s->object)->getGeomExtents(e) == eOk) ext.add(e);
        }
    // Writes the inverted box, so a drawing that has become empty does not keep its old extents.
    if (ext.isEmpty()) {
        setHeaderPoint("$EXTMIN", {1e20, 1e20, 1e20});
        setHeaderPoint("$EXTMAX", {-1e20, -1e20, -1e20});
    } else {
        setHeaderPoint("$EXTMIN", ext.min);
        setHeaderPoint("$EXTMAX", ext.max);
    }
    return eOk;
}

}  // namespace cad

namespace cad {

ErrorStatus Database::readDxfBytes(std::string_view bytes, std::string* message)
{
    // Reading needs a database made without the default drawing, or one that was cleared: even a
    // stub without an object would mix its handle with those read.
    if (objectCount_ != 0 || !impl_->stubs.empty()) {
        if (message) *message = "la base de dessin n'est pas vide";
        return eInvalidInput;
    }
    return readDxfInto(this, bytes, message);
}

ErrorStatus Database::readDxf(std::string_view path, std::string* message)
{
    if (objectCount_ != 0 || !impl_->stubs.empty()) {
        if (message) *message = "la base de dessin n'est pas vide";
        return eInvalidInput;
    }
    sys::File file;
    if (!file.open(path, sys::File::Read)) {
        if (message) *message = "fichier illisible : " + std::string(path);
        return eFileAccessErr;
    }
    // Read in chunks: a large drawing is never held whole in memory.
    bool failed = false;
    ErrorStatus es = readDxfStream(
        this,
        [&](char* out, size_t n) -> size_t {
            // A read error is passed on as 0 bytes, like the end of the file; failed remembers the
            // difference.
            const long long got = file.read(out, n);
            if (got < 0) failed = true;
            return got > 0 ? static_cast<size_t>(got) : 0;
        },
        message, [&](std::string& bytes) { return !failed && sys::readFile(path, bytes); });
    // A file cut short by an error may still have parsed well. The partial drawing is thrown away
    // so it does not pass for the whole one.
    if (failed && es == eOk) {
        clearAll();
        es = eFileAccessErr;
        if (message) *message = "lecture interrompue : " + std::string(path);
    }
    // Set only on success, so a failed reading leaves the name as it was.
    if (es == eOk) fileName_ = path;
    // Failures, and what a reading dropped, name the file.
    if (message && !message->empty()) *message = std::string(path) + " : " + *message;
    return es;
}

ErrorStatus Database::writeDxfBytes(std::string& out, const SaveOptions& options)
try {
    // Any exception, not just a lack of memory, empties out and gives eOutOfMemory, so no partial
    // text reaches the caller.
    return writeDxfTo(this, out, options, nullptr);
} catch (...) {
    out.clear();
    return eOutOfMemory;
}

ErrorStatus Database::saveAs(std::string_view path, const SaveOptions& options, std::string* message)
try {
    // Written as it is made, so a large drawing is never held twice.
    sys::AtomicWriter fichier;
    std::string bytes;
    // Set in advance, so a file that does not open takes the same way out as a failed write.
    ErrorStatus es = eFileAccessErr;
    if (fichier.open(path)) {
        es = writeDxfTo(this, bytes, options, message,
                        [&fichier](std::string_view b) { return fichier.write(b); });
        // bytes may still hold the end of the text, which must be written before commit; a failure
        // of either makes the saving fail.
        if (es == eOk && !(fichier.write(bytes) && fichier.commit())) es = eFileAccessErr;
    }
    if (es != eOk) {
        fichier.abandon();
        // Only file errors get this text; for others the message is left as writeDxfTo set it.
        if (es == eFileAccessErr && message) *message = "écriture impossible : " + std::string(path);
        return es;
    }
    // Only after commit, so a failed saving does not change the name of the drawing.
    fileName_ = path;
    return eOk;
} catch (...) {
    if (message) *message = "mémoire insuffisante pour écrire " + std::string(path);
    return eOutOfMemory;
}

}  // namespace cad
