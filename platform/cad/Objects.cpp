// DICTIONARY, XRECORD, SORTENTSTABLE, LAYOUT, IMAGEDEF, IMAGEDEF_REACTOR and
// the proxies.
#include "platform/cad/Objects.h"

#include <algorithm>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

// --- DICTIONARY ------------------------------------------------------------

ErrorStatus Dictionary::getAt(std::u16string_view name, ObjectId& id) const
{
    id = ObjectId();
    const std::u16string key = foldName(name);
    for (const auto& e : entries_)
        if (foldName(e.first) == key) {
            // An entry can outlive its object. The name is then found, but id stays null and
            // has(name) answers false.
            if (e.second && (e.second->flags & ObjectStub::kErased)) return eWasErased;
            id = ObjectId(e.second);
            return eOk;
        }
    return eKeyNotFound;
}

bool Dictionary::has(std::u16string_view name) const
{
    ObjectId id;
    return getAt(name, id) == eOk;
}

bool Dictionary::has(ObjectId id) const
{
    // Compares stubs alone, so an erased object still counts as long as its entry is here.
    for (const auto& e : entries_)
        if (e.second == id.stub()) return true;
    return false;
}

ErrorStatus Dictionary::setAt(std::u16string_view name, Object* obj, ObjectId& id)
{
    id = ObjectId();
    if (name.empty() || !obj) return eInvalidInput;
    Database* db = database();
    if (!db) return eNoDatabase;
    assertWriteEnabled();
    // An object without a stub is not in a database yet and is added with this dictionary as
    // owner. One that already has a stub is entered under its existing id, and its owner is not
    // changed here.
    if (!obj->stub()) {
        ErrorStatus es = db->addObject(id, obj, objectId());
        if (es != eOk) return es;
    } else {
        id = obj->objectId();
    }
    const std::u16string key = foldName(name);
    for (auto& e : entries_)
        if (foldName(e.first) == key) {
            // A live object that loses its name to another one is erased. Setting the same object
            // again must not do that, hence the comparison with the new stub.
            if (e.second && e.second != id.stub() && e.second->object && !(e.second->flags & ObjectStub::kErased)) {
                Object* old = nullptr;
                if (openObject(old, ObjectId(e.second), OpenMode::Write) == eOk) {
                    old->erase();
                    old->close();
                }
            }
            // The entry keeps its place and its spelling: setting "ABC" over an entry "Abc" leaves
            // the name "Abc".
            e.second = id.stub();
            return eOk;
        }
    entries_.emplace_back(std::u16string(name), id.stub());
    return eOk;
}

ErrorStatus Dictionary::setAt(std::u16string_view name, ObjectId id)
{
    if (name.empty() || !id.isValid()) return eInvalidInput;
    // Unlike the overload that takes an object, this one does not replace a live entry.
    if (has(name)) return eDuplicateKey;
    assertWriteEnabled();
    entries_.emplace_back(std::u16string(name), id.stub());
    if (Object* o = peek(id)) {
        const int mode = o->openMode(), count = o->openCount();
        // The owner is changed on an object that may be closed. A closed one is marked open for
        // the change and closed again below; one that is open already gets back the mode and count
        // it had.
        if (mode == 0) o->setOpen(2, 1);
        o->setOwnerId(objectId());
        if (mode == 0) {
            o->setOpen(0, 0);
            o->setFlag(3, false);
        } else {
            o->setOpen(mode, count);
        }
    }
    return eOk;
}

ErrorStatus Dictionary::remove(std::u16string_view name, ObjectId* removed)
{
    const std::u16string key = foldName(name);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (foldName(it->first) == key) {
            // Asserted after the match, so asking for an unknown name does not need the dictionary
            // open for write.
            assertWriteEnabled();
            // Read out before the erase, which invalidates the iterator. The object itself is not
            // erased, it just loses its entry.
            if (removed) *removed = ObjectId(it->second);
            entries_.erase(it);
            return eOk;
        }
    return eKeyNotFound;
}

ErrorStatus Dictionary::remove(ObjectId id)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second == id.stub()) {
            assertWriteEnabled();
            entries_.erase(it);
            return eOk;
        }
    return eKeyNotFound;
}

ErrorStatus Dictionary::nameAt(ObjectId id, std::u16string& name) const
{
    for (const auto& e : entries_)
        if (e.second == id.stub()) {
            name = e.first;
            return eOk;
        }
    return eKeyNotFound;
}

ErrorStatus Dictionary::setName(std::u16string_view oldName, std::u16string_view newName)
{
    if (newName.empty()) return eInvalidInput;
    // A new name that folds to the old one is let through, so "abc" can be respelled "ABC"
    // although has finds it.
    if (has(newName) && foldName(newName) != foldName(oldName)) return eDuplicateKey;
    const std::u16string key = foldName(oldName);
    for (auto& e : entries_)
        if (foldName(e.first) == key) {
            assertWriteEnabled();
            e.first = newName;
            return eOk;
        }
    return eKeyNotFound;
}

std::vector<std::pair<std::u16string, ObjectId>> Dictionary::entries() const
{
    std::vector<std::pair<std::u16string, ObjectId>> r;
    // Leaves out entries whose object is erased or not in memory, so the result can be shorter
    // than the stored list.
    for (const auto& e : entries_)
        if (e.second && e.second->object && !(e.second->flags & ObjectStub::kErased))
            r.emplace_back(e.first, ObjectId(e.second));
    return r;
}

// Appends the entry as given: no check for duplicates, no change of owner and no write assertion,
// so these are up to the caller.
void Dictionary::attachEntry(std::u16string_view name, ObjectStub* s)
{
    entries_.emplace_back(std::u16string(name), s);
}

ErrorStatus Dictionary::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbDictionary");
    if (hardOwner_) f->writeInt16(280, 1);
    f->writeInt16(281, cloning_);
    for (const auto& e : entries_) {
        if (!e.second || (e.second->flags & ObjectStub::kErased)) continue;
        f->writeString(3, e.first);
        // The code states the kind of ownership, 360 for hard and 350 for soft, and is the same
        // for the whole dictionary.
        f->writeObjectId(hardOwner_ ? 360 : 350, ObjectId(e.second));
    }
    return eOk;
}

ErrorStatus Dictionary::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbDictionary");
    entries_.clear();
    // dxfOutFields leaves out the 280 when the flag is false, so a missing group has to mean false
    // and not the earlier value.
    hardOwner_ = false;
    cloning_ = 1;
    std::u16string key;
    bool haveKey = false;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 280: hardOwner_ = g.i != 0; break;
        case 281: cloning_ = static_cast<int16_t>(g.i); break;
        case 3: key = g.s; haveKey = true; break;
        case 350:
        case 360:
            // A name waits for the id after it. An id without a name before it is dropped, and a
            // null id uses up its name without making an entry.
            if (haveKey && g.id) entries_.emplace_back(key, g.id);
            haveKey = false;
            break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

// --- XRECORD ---------------------------------------------------------------

static bool xrecordCodeAllowed(int code)
{
    // These codes carry the structure of a DXF file: 0 starts an object, 5 and 105 are handles,
    // 100 marks a subclass, 102 brackets a group and 1000 to 1071 are extended data. As data they
    // would be misread when the file is loaded.
    return code != 0 && code != 5 && code != 100 && code != 105 && code != 102 && !(code >= 1000 && code <= 1071) &&
           groupCodeType(code) != ValueKind::None;
}

ErrorStatus Xrecord::setData(GroupList data)
{
    // The whole list is checked before the old data is replaced, so a refused call changes
    // nothing.
    for (const Group& g : data)
        if (!xrecordCodeAllowed(g.code)) return eInvalidInput;
    assertWriteEnabled();
    data_ = std::move(data);
    return eOk;
}

ErrorStatus Xrecord::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbXrecord");
    f->writeInt16(280, cloning_);
    for (const Group& g : data_) f->writeGroup(g);
    return eOk;
}

ErrorStatus Xrecord::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbXrecord");
    data_.clear();
    cloning_ = 1;
    Group g;
    bool first = true;
    while (f->readItem(g) == eOk) {
        // A 280 is the cloning flag only as the very first item; later ones are data. Reading 280
        // = 1, 280 = 7 gives cloning 1 and one data group with 7.
        if (first && g.code == 280) cloning_ = static_cast<int16_t>(g.i);
        else data_.push_back(g);
        first = false;
    }
    return eOk;
}

// --- SORTENTSTABLE ---------------------------------------------------------

const std::unordered_map<const ObjectStub*, uint64_t>& DrawOrderTable::index() const
{
    // Built on first use after a change. Code that changes entries_ has to clear indexed_, or
    // sortHandle answers from the old entries.
    if (!indexed_) {
        index_.clear();
        index_.reserve(entries_.size());
        for (const auto& e : entries_) index_.emplace(e.first, e.second);  // the first entry holds
        indexed_ = true;
    }
    return index_;
}

uint64_t DrawOrderTable::sortHandle(ObjectId entity) const
{
    const auto& i = index();
    const auto it = i.find(entity.stub());
    if (it != i.end()) return it->second;
    // An entity without an entry sorts by its own handle, which is why setFullDrawOrder can drop
    // entries that say the same.
    return entity.stub() ? entity.stub()->handle : 0;
}

ErrorStatus DrawOrderTable::getFullDrawOrder(std::vector<ObjectId>& ids) const
{
    ids.clear();
    auto* b = objectCast<BlockTableRecord>(peek(block_));
    if (!b) return eInvalidInput;
    std::vector<std::pair<uint64_t, ObjectStub*>> order;
    for (ObjectStub* s : b->entityStubs())
        if (s->object && !(s->flags & ObjectStub::kErased)) order.emplace_back(sortHandle(ObjectId(s)), s);
    // Ascending sort handle is the order from bottom to top. The stable sort keeps entities with
    // equal sort handles in block order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    for (const auto& o : order) ids.push_back(ObjectId(o.second));
    return eOk;
}

ErrorStatus DrawOrderTable::setFullDrawOrder(const std::vector<ObjectId>& ids)
{
    // The sort handles of the entities, in their order, redistributed.
    std::vector<uint64_t> handles;
    // Collected before entries_ changes, since sortHandle reads the present order.
    for (ObjectId id : ids) handles.push_back(sortHandle(id));
    // Sorted, the k-th smallest handle goes to the k-th entity. With A, B, C at 10, 11, 12 and the
    // order C, A, B asked for, C gets 10, A gets 11 and B gets 12.
    std::sort(handles.begin(), handles.end());
    assertWriteEnabled();
    std::unordered_map<const ObjectStub*, std::vector<size_t>> where;
    where.reserve(entries_.size());
    // Maps an entity to the places of its entries, as a list because one entity may have several.
    // This spares a search through entries_ for each id.
    for (size_t k = 0; k < entries_.size(); ++k) where[entries_[k].first].push_back(k);
    for (size_t k = 0; k < ids.size(); ++k) {
        const auto it = where.find(ids[k].stub());
        if (it != where.end()) {
            // Duplicates are updated together, so it does not matter which of them the index
            // takes.
            for (size_t e : it->second) entries_[e].second = handles[k];
        } else {
            where[ids[k].stub()].push_back(entries_.size());
            entries_.emplace_back(ids[k].stub(), handles[k]);
        }
    }
    // The entries have changed, so the next sortHandle must build the index again.
    indexed_ = false;
    // Entries that sort as their own handle are not needed.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const auto& e) { return !e.first || e.first->handle == e.second; }),
                   entries_.end());
    return eOk;
}

ErrorStatus DrawOrderTable::setRelativeDrawOrder(const std::vector<ObjectId>& ids)
{
    // The same call serves part of a block, because the given entities just exchange their own
    // sort handles. Passing those at 14 and 12 in that order swaps the two, and one at 13 stays
    // between them.
    return setFullDrawOrder(ids);
}

ErrorStatus DrawOrderTable::moveToBottom(const std::vector<ObjectId>& ids)
{
    std::vector<ObjectId> all;
    ErrorStatus es = getFullDrawOrder(all);
    if (es != eOk) return es;
    // The moved entities come first, in the order of ids, and the others follow in their present
    // order.
    std::vector<ObjectId> r = ids;
    for (ObjectId id : all)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) r.push_back(id);
    return setFullDrawOrder(r);
}

ErrorStatus DrawOrderTable::moveToTop(const std::vector<ObjectId>& ids)
{
    std::vector<ObjectId> all;
    ErrorStatus es = getFullDrawOrder(all);
    if (es != eOk) return es;
    std::vector<ObjectId> r;
    for (ObjectId id : all)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) r.push_back(id);
    // Appended last, so the final one in ids ends up on top.
    r.insert(r.end(), ids.begin(), ids.end());
    return setFullDrawOrder(r);
}

static ErrorStatus moveRelative(DrawOrderTable* t, const std::vector<ObjectId>& ids, ObjectId target, bool above)
{
    std::vector<ObjectId> all;
    ErrorStatus es = t->getFullDrawOrder(all);
    if (es != eOk) return es;
    std::vector<ObjectId> r;
    bool placed = false;
    for (ObjectId id : all) {
        // The moved entities are skipped here and put in again next to the target. With A, B, C, D
        // and D to move, above B gives A, B, D, C and below B gives A, D, B, C.
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        if (id == target && !above) {
            r.insert(r.end(), ids.begin(), ids.end());
            placed = true;
        }
        r.push_back(id);
        if (id == target && above) {
            r.insert(r.end(), ids.begin(), ids.end());
            placed = true;
        }
    }
    // Reached when the target is not a live entity of the block or is itself among ids, since it
    // was then skipped above. Nothing has been changed yet.
    if (!placed) return eInvalidInput;
    return t->setFullDrawOrder(r);
}

ErrorStatus DrawOrderTable::moveAbove(const std::vector<ObjectId>& ids, ObjectId target)
{
    return moveRelative(this, ids, target, true);
}

ErrorStatus DrawOrderTable::moveBelow(const std::vector<ObjectId>& ids, ObjectId target)
{
    return moveRelative(this, ids, target, false);
}

ErrorStatus DrawOrderTable::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbSortentsTable");
    f->writeObjectId(330, ObjectId(block_));
    for (const auto& e : entries_) {
        if (!e.first) continue;
        f->writeObjectId(331, ObjectId(e.first));
        // The sort handle is written as text under code 5 and not as an object reference, because
        // it is a number to sort by and need not be the entity's own handle.
        f->writeString(5, widen(Handle(e.second).text()));
    }
    return eOk;
}

ErrorStatus DrawOrderTable::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbSortentsTable");
    entries_.clear();
    indexed_ = false;
    block_ = nullptr;
    ObjectStub* pending = nullptr;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 330: block_ = g.id; break;
        case 331: pending = g.id; break;
        case 5:
            // A 5 completes the entity named by the 331 before it. Without one it is ignored, and
            // pending is cleared so that a second 5 cannot use the same entity.
            if (pending) entries_.emplace_back(pending, Handle::fromText(g.s).value());
            pending = nullptr;
            break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

ErrorStatus getDrawOrderTable(ObjectId blockId, DrawOrderTable*& table, OpenMode mode, bool create)
{
    table = nullptr;
    BlockTableRecord* b = nullptr;
    // Creating may add an extension dictionary to the block, which needs it open for write; a
    // plain lookup gets by with read.
    ErrorStatus es = openObject(b, blockId, create ? OpenMode::Write : OpenMode::Read);
    if (es != eOk) return es;
    ObjectId dictId = b->extensionDictionary();
    if (!dictId.isValid() || dictId.isErased()) {
        if (!create) {
            b->close();
            return eKeyNotFound;
        }
        es = b->createExtensionDictionary();
        dictId = b->extensionDictionary();
    }
    Dictionary* d = nullptr;
    es = openObject(d, dictId, create ? OpenMode::Write : OpenMode::Read);
    if (es != eOk) {
        b->close();
        return es;
    }
    ObjectId tid;
    // An erased table counts as missing as well, since getAt then answers eWasErased; with create
    // set, the new table takes over that entry.
    if (d->getAt(u"ACAD_SORTENTS", tid) != eOk) {
        if (!create) {
            d->close();
            b->close();
            return eKeyNotFound;
        }
        auto* t = new DrawOrderTable();
        t->setBlockId(blockId);
        es = d->setAt(u"ACAD_SORTENTS", t, tid);
    }
    d->close();
    b->close();
    if (es != eOk) return es;
    // On success the table is handed over open in the requested mode, and the caller has to close
    // it. The block and the dictionary are closed by then.
    return openObject(table, tid, mode);
}

// --- LAYOUT ----------------------------------------------------------------

void Layout::copySettingsFrom(const Layout& o)
{
    // Name, tab order, block and viewport are left out, as they tie a layout to its own place in
    // the drawing. A new setting has to be added to this list to be copied.
    assertWriteEnabled();
    pageName_ = o.pageName_;
    device_ = o.device_;
    media_ = o.media_;
    plot_ = o.plot_;
    limMin_ = o.limMin_;
    limMax_ = o.limMax_;
    insBase_ = o.insBase_;
    extMin_ = o.extMin_;
    extMax_ = o.extMax_;
    ucsOrigin_ = o.ucsOrigin_;
    ucsX_ = o.ucsX_;
    ucsY_ = o.ucsY_;
    elevation_ = o.elevation_;
    flags_ = o.flags_;
    orthoType_ = o.orthoType_;
}

ErrorStatus Layout::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbPlotSettings");
    f->writeString(1, pageName_);
    // An empty device is written as "none_device", so it reads back as that text and not as empty.
    f->writeString(2, device_.empty() ? u"none_device" : device_);
    f->writeString(4, media_);
    f->writeString(6, u"");
    // Plot settings without a field of their own are kept as raw groups and written back in the
    // order they were read. The fixed values stand in when there are none.
    if (plot_.empty()) {
        // The platform's defaults for a new layout.
        f->writeDouble(40, 0);
        f->writeDouble(41, 0);
        f->writeDouble(42, 0);
        f->writeDouble(43, 0);
        f->writeDouble(44, 0);
        f->writeDouble(45, 0);
        f->writeDouble(46, 0);
        f->writeDouble(47, 0);
        f->writeDouble(48, 0);
        f->writeDouble(49, 0);
        f->writeDouble(140, 0);
        f->writeDouble(141, 0);
        f->writeDouble(142, 1);
        f->writeDouble(143, 1);
        f->writeInt16(70, 688);
        f->writeInt16(72, 0);
        f->writeInt16(73, 0);
        f->writeInt16(74, 5);
        f->writeString(7, u"");
        f->writeInt16(75, 16);
        f->writeDouble(147, 1);
        f->writeDouble(148, 0);
        f->writeDouble(149, 0);
    } else {
        for (const Group& g : plot_) f->writeGroup(g);
    }
    f->writeString(100, u"AcDbLayout");
    // Codes 1 and 70 also occur in the plot settings with another meaning; the subclass marker
    // written before this line keeps them apart.
    f->writeString(1, name_);
    f->writeInt16(70, flags_);
    f->writeInt16(71, tabOrder_);
    f->writePoint2d(10, limMin_);
    f->writePoint2d(11, limMax_);
    f->writePoint3d(12, insBase_);
    f->writePoint3d(14, extMin_);
    f->writePoint3d(15, extMax_);
    f->writeDouble(146, elevation_);
    f->writePoint3d(13, ucsOrigin_);
    f->writePoint3d(16, ucsX_);
    f->writePoint3d(17, ucsY_);
    f->writeInt16(76, orthoType_);
    f->writeObjectId(330, ObjectId(block_));
    if (viewport_) f->writeObjectId(331, ObjectId(viewport_));
    return eOk;
}

ErrorStatus Layout::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    // The groups are appended while reading, so those from an earlier read have to go first.
    plot_.clear();
    pageName_.clear();
    device_.clear();
    media_.clear();
    block_ = viewport_ = nullptr;
    Group g;
    // The plot settings are read to their end before the layout part, because both use the same
    // codes. An object without this part goes straight on to the layout data.
    if (f->atSubclassData(u"AcDbPlotSettings")) {
        while (f->readItem(g) == eOk) {
            // Groups that dxfOutFields writes by itself must stay out of plot_, or they would
            // appear twice in the next file. That is also why code 6 is dropped: an empty one is
            // written each time.
            if (g.code == 1) pageName_ = g.s;
            else if (g.code == 2) device_ = g.s;
            else if (g.code == 4) media_ = g.s;
            else if (g.code == 6) {
            } else plot_.push_back(g);
        }
    }
    f->enterSubclass(u"AcDbLayout");
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 1: name_ = g.s; break;
        case 70: flags_ = static_cast<int16_t>(g.i); break;
        case 71: tabOrder_ = static_cast<int16_t>(g.i); break;
        case 10: limMin_ = g.point(); break;
        case 11: limMax_ = g.point(); break;
        case 12: insBase_ = g.point(); break;
        case 14: extMin_ = g.point(); break;
        case 15: extMax_ = g.point(); break;
        case 146: elevation_ = g.d[0]; break;
        case 13: ucsOrigin_ = g.point(); break;
        case 16: ucsX_ = g.point(); break;
        case 17: ucsY_ = g.point(); break;
        case 76: orthoType_ = static_cast<int16_t>(g.i); break;
        case 330: block_ = g.id; break;
        case 331: viewport_ = g.id; break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

// --- IMAGEDEF and its reactor -----------------------------------------------

ErrorStatus RasterImageDef::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbRasterImageDef");
    f->writeInt32(90, version_);
    f->writeString(1, file_);
    f->writePoint2d(10, size_);
    f->writePoint2d(11, pixel_);
    f->writeInt16(280, loaded_);
    f->writeInt16(281, units_);
    return eOk;
}

ErrorStatus RasterImageDef::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbRasterImageDef");
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 90: version_ = static_cast<int32_t>(g.i); break;
        case 1: file_ = g.s; break;
        // The size is a 2D point in the file, so z is set to 0 here.
        case 10: size_ = {g.d[0], g.d[1], 0}; break;
        case 11: pixel_ = {g.d[0], g.d[1], 0}; break;
        case 280: loaded_ = static_cast<int16_t>(g.i); break;
        case 281: units_ = static_cast<int16_t>(g.i); break;
        default: f->leaveUnread(); break;
        }
    }
    return eOk;
}

ErrorStatus RasterImageDefReactor::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbRasterImageDefReactor");
    f->writeInt32(90, version_);
    f->writeObjectId(330, ownerId());
    return eOk;
}

ErrorStatus RasterImageDefReactor::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->enterSubclass(u"AcDbRasterImageDefReactor");
    Group g;
    while (f->readItem(g) == eOk) {
        // The 330 repeats the owner, which dxfOutFields takes from ownerId(), so it is passed over
        // and not stored here.
        if (g.code == 90) version_ = static_cast<int32_t>(g.i);
        else if (g.code != 330) f->leaveUnread();
    }
    return eOk;
}

ErrorStatus addRasterImage(Database* db, ObjectId blockId, std::u16string_view name, std::u16string_view file,
                           double w, double h, const Point3& origin, const Vector3& u, const Vector3& v,
                           ObjectId& imageId)
{
    imageId = ObjectId();
    if (!db || name.empty()) return eInvalidInput;
    Dictionary* nod = nullptr;
    ErrorStatus es = openObject(nod, db->namedObjectsDictionaryId(), OpenMode::Write);
    if (es != eOk) return es;
    ObjectId dictId;
    // The image dictionary is made on first use and shared by later images. Both dictionaries are
    // closed before the block is opened.
    if (nod->getAt(u"ACAD_IMAGE_DICT", dictId) != eOk) {
        auto* d = new Dictionary();
        nod->setAt(u"ACAD_IMAGE_DICT", d, dictId);
    }
    nod->close();
    Dictionary* images = nullptr;
    es = openObject(images, dictId, OpenMode::Write);
    if (es != eOk) return es;
    ObjectId defId;
    // An existing definition under this name is reused as it is: file, w and h do not alter it,
    // though w and h still set the size of the new image.
    if (images->getAt(name, defId) != eOk) {
        auto* def = new RasterImageDef();
        def->setSourceFileName(file);
        def->setSize(w, h);
        images->setAt(name, def, defId);
    }
    images->close();
    BlockTableRecord* b = nullptr;
    es = openObject(b, blockId, OpenMode::Write);
    if (es != eOk) return es;
    auto* img = new RasterImage();
    img->setOrientation(origin, u, v);
    img->setImageSize(w, h);
    img->setImageDefId(defId);
    es = b->appendEntity(imageId, img);
    b->close();
    if (es != eOk) {
        // The block did not take the image, so it still belongs to this function and has to be
        // freed here.
        delete img;
        return es;
    }
    // Comes after the append because the reactor is owned by the image and needs its id.
    auto* reactor = new RasterImageDefReactor();
    ObjectId rid;
    db->addObject(rid, reactor, imageId);
    // The link is made from both sides: the image stores the id of the reactor, and the definition
    // lists it among its persistent reactors.
    if (ObjectPtr<RasterImage> im(imageId, OpenMode::Write); im) im->setReactorId(rid);
    if (ObjectPtr<RasterImageDef> def(defId, OpenMode::Write); def) def->addPersistentReactor(rid);
    return eOk;
}

// --- Proxies ---------------------------------------------------------------

ErrorStatus ProxyEntity::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    // Writes the groups exactly as dxfInFields collected them, so the data of a type unknown to
    // the program survives loading and saving.
    for (const Group& g : data_.groups) f->writeGroup(g);
    return eOk;
}

ErrorStatus ProxyEntity::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    data_.groups.clear();
    // takeRest appends what follows the common entity part to the list, which is why the list is
    // emptied first.
    f->takeRest(data_.groups);
    return eOk;
}

// Refused because the groups are held without knowing which of them are positions, directions or
// lengths.
ErrorStatus ProxyEntity::transformBy(const Matrix3d&) { return eNotApplicableToProxy; }

ErrorStatus ProxyEntity::getGeomExtents(Extents3d& e) const
{
    // The points it holds, as a guide for selections.
    bool any = false;
    // Codes 10 to 18 are the usual DXF codes for points; directions such as the 210 normal stay
    // out. The box is extended and not reset, and without a point the answer is eNotApplicable.
    for (const Group& g : data_.groups)
        if (g.kind == ValueKind::Point && g.code >= 10 && g.code <= 18) {
            e.add(g.point());
            any = true;
        }
    return any ? eOk : eNotApplicable;
}

ErrorStatus ProxyObject::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    for (const Group& g : data_.groups) f->writeGroup(g);
    return eOk;
}

ErrorStatus ProxyObject::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    // Works as in ProxyEntity, on top of the common object data and not the entity data.
    data_.groups.clear();
    f->takeRest(data_.groups);
    return eOk;
}

std::string dxfNameOf(const Object* obj)
{
    // Proxies are asked first, since their class description would give the name of the proxy
    // class and not that of the type they stand for. obj must not be null.
    if (auto* p = objectCast<ProxyEntity>(obj)) return p->originalDxfName();
    if (auto* p = objectCast<ProxyObject>(obj)) return p->originalDxfName();
    return obj->isA()->dxfName;
}

}  // namespace cad
