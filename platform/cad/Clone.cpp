// Copies of objects within and between databases: deep clones, wblock
// clones, insertion of a drawing and writing out of a block.
#include <algorithm>
#include <map>
#include <optional>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityRecords.h"
#include "platform/cad/Field.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

class Cloner {
public:
    Cloner(Database* dest, IdMapping& map, DuplicateRecordCloning drc) : dest_(dest), map_(map), drc_(drc)
    {
        map_.destDb = dest;
    }

    // Copies an object under owner (a block for entities); its sub-entities
    // and extension dictionary go with it.
    ObjectStub* cloneUnder(ObjectStub* src, ObjectStub* owner)
    {
        ObjectId done;
        if (map_.compute(ObjectId(src), done)) return done.stub();
        Object* o = src->object;
        if (!o) return nullptr;
        if (src->db != dest_) prepareRecords(o);
        Object* c = blank(o);
        if (!c) return nullptr;
        ObjectId id;
        if (auto* e = objectCast<Entity>(c); e && objectCast<BlockTableRecord>(peek(owner))) {
            BlockTableRecord* b = static_cast<BlockTableRecord*>(owner->object);
            if (b->appendEntity(id, e) != eOk) {
                delete c;
                return nullptr;
            }
        } else if (dest_->addObject(id, c, ObjectId(owner)) != eOk) {
            delete c;
            return nullptr;
        }
        map_.assign(ObjectId(src), id);
        pairs_.emplace_back(src, id.stub());
        // Vertices, attributes, their SEQEND.
        if (auto* p = objectCast<PolylineBase>(o)) {
            auto* cp = static_cast<PolylineBase*>(c);
            for (ObjectStub* v : p->subStubs())
                if (v->object && !(v->flags & ObjectStub::kErased)) {
                    ObjectStub* cv = cloneUnder(v, id.stub());
                    if (cv) cp->subStubs().push_back(cv);
                }
            if (p->seqendId().isValid()) cp->setSeqend(cloneUnder(p->seqendId().stub(), id.stub()));
        } else if (auto* b = objectCast<BlockReference>(o)) {
            auto* cb = static_cast<BlockReference*>(c);
            for (ObjectStub* v : b->subStubs())
                if (v->object && !(v->flags & ObjectStub::kErased)) {
                    ObjectStub* cv = cloneUnder(v, id.stub());
                    if (cv) cb->subStubs().push_back(cv);
                }
            if (b->seqendId().isValid()) cb->setSeqend(cloneUnder(b->seqendId().stub(), id.stub()));
        }
        if (ObjectStub* xd = o->extensionDictionary().stub(); xd && xd->object) {
            ObjectStub* cx = cloneUnder(xd, id.stub());
            c->extrasMake().extDict = cx;
        }
        // What the object owns goes with it: a dictionary's entries (the
        // fields of a text under its extension dictionary), a field's
        // children.
        if (auto* d = objectCast<Dictionary>(o)) {
            for (auto& [key, eid] : d->entries())
                if (Object* entry = peek(eid); entry && entry->ownerId() == ObjectId(src) && !eid.isErased())
                    cloneUnder(eid.stub(), id.stub());
        } else if (auto* f = objectCast<Field>(o)) {
            for (ObjectStub* child : f->childStubs())
                if (child && child->object && !(child->flags & ObjectStub::kErased)) cloneUnder(child, id.stub());
        }
        return id.stub();
    }

    // Moves a top-level entity of another database whole instead of
    // copying it: the object leaves its stub (kept empty for the map, as a
    // freed source) for a new one under owner, and takes the destination's
    // records for those it names. Only for the classes whose every
    // reference is known here, without extended data, extension
    // dictionary, reactors or kept unknown groups; false, the source as it
    // was, otherwise.
    bool moveRoot(ObjectStub* src, ObjectStub* owner)
    {
        Object* o = src->object;
        auto* block = objectCast<BlockTableRecord>(peek(owner));
        if (!o || !block || !src->db || src->db == dest_ || o->openCount() != 0 ||
            (src->flags & ObjectStub::kErased) || (o->extras() && !o->extras()->empty()))
            return false;
        const ClassInfo* k = o->isA();
        ObjectStub* style = nullptr;  // a text's style, a reference's block
        if (k == Text::desc()) {
            style = static_cast<Text*>(o)->textStyle().stub();
        } else if (k == MText::desc()) {
            style = static_cast<MText*>(o)->textStyle().stub();
        } else if (k == BlockReference::desc()) {
            auto* r = static_cast<BlockReference*>(o);
            if (!r->subStubs().empty() || r->seqendId().isValid() || !r->blockTableRecord().isValid()) return false;
            style = r->blockTableRecord().stub();
        } else if (k != Line::desc() && k != LwPolyline::desc() && k != Circle::desc() && k != Arc::desc() &&
                   k != PointEntity::desc() && k != Ellipse::desc() && k != Spline::desc() && k != Solid::desc() &&
                   k != Face::desc()) {
            return false;
        }
        auto* e = static_cast<Entity*>(o);
        ObjectStub *layer = nullptr, *linetype = nullptr, *other = nullptr;
        auto mapped = [this](ObjectStub* from, ObjectStub*& to) { return !from || (to = translate(from)) != nullptr; };
        if (!mapped(e->layerId().stub(), layer) || !mapped(e->linetypeId().stub(), linetype) ||
            !mapped(style, other))
            return false;
        ObjectStub* was = o->ownerId().stub();
        src->object = nullptr;
        o->setStub(nullptr);
        o->setOwnerStub(nullptr);
        o->setFlag(3, false);
        bool ok = !layer || e->setLayer(ObjectId(layer)) == eOk;
        ok = ok && (!linetype || e->setLinetype(ObjectId(linetype)) == eOk);
        if (ok && other) {
            if (k == Text::desc()) static_cast<Text*>(o)->setTextStyle(ObjectId(other));
            else if (k == MText::desc()) static_cast<MText*>(o)->setTextStyle(ObjectId(other));
            else ok = static_cast<BlockReference*>(o)->setBlockTableRecord(ObjectId(other)) == eOk;
        }
        ObjectId id;
        if (!ok || block->appendEntity(id, e) != eOk) {
            // Back in its place: the copy reads the records it now names
            // as the destination's own.
            src->object = o;
            o->setStub(src);
            o->setOwnerStub(was);
            return false;
        }
        // Kept apart from the map (a node per entity): only a copy that
        // names a moved entity, or a transform, asks for them.
        moved_.emplace_back(src, id.stub());
        e->resolveReferences(dest_);
        return true;
    }

    // Where a moved entity went, or null.
    ObjectStub* movedTo(ObjectStub* src)
    {
        if (sorted_ != moved_.size()) {
            std::sort(moved_.begin(), moved_.end());
            sorted_ = moved_.size();
        }
        auto it = std::lower_bound(moved_.begin(), moved_.end(), std::make_pair(src, static_cast<ObjectStub*>(nullptr)));
        return it != moved_.end() && it->first == src ? it->second : nullptr;
    }

    // A top-level copy whose source is freed once finish() has given its
    // state to it and to its sub-entities.
    void cloneRoot(ObjectStub* src, ObjectStub* owner, bool release)
    {
        cloneUnder(src, owner);
        if (release) roots_.emplace_back(pairs_.size(), src);
    }

    // Second pass: the copies take their sources' state with references
    // translated through the map.
    void finish()
    {
        size_t root = 0;
        // Records met on the way join the list while it is walked.
        for (size_t k = 0; k < pairs_.size(); ++k) {
            for (; root < roots_.size() && roots_[root].first <= k; ++root) release(roots_[root].second);
            ObjectStub* src = pairs_[k].first;
            ObjectStub* dst = pairs_[k].second;
            Object* c = dst->object;
            Object* o = src->object;
            ObjectStub* owner = c->ownerId().stub();
            ObjectStub* xd = c->extras() ? c->extras()->extDict : nullptr;
            DwgFiler f(FilerType::Clone, dest_);
            o->dwgOutFields(&f);
            f.rewind();
            f.mapId = [this](ObjectStub* s) { return translate(s); };
            const int mode = c->openMode(), count = c->openCount();
            c->setOpen(2, 1);
            c->dwgInFields(&f);
            c->setOpen(mode, count);
            c->setFlag(3, false);
            c->setOwnerStub(owner);
            if (c->extras()) c->extras()->extDict = xd;
            if (auto* e = objectCast<Entity>(c)) e->resolveReferences(dest_);
            if (auto* d = objectCast<Dictionary>(c)) {
                // Entries follow their copied objects.
                auto* sd = static_cast<Dictionary*>(o);
                Dictionary fresh;
                (void)fresh;
                for (auto& [key, eid] : d->entries()) d->remove(eid);
                for (auto& [key, eid] : sd->entries()) {
                    ObjectId m;
                    if (map_.compute(eid, m)) d->attachEntry(key, m.stub());
                }
            }
        }
        for (; root < roots_.size(); ++root) release(roots_[root].second);
    }

    ObjectStub* translate(ObjectStub* s)
    {
        if (!s) return s;
        ObjectId m;
        if (map_.compute(ObjectId(s), m)) return m.stub();
        if (s->db == dest_) return s;
        if (!s->object) return moved_.empty() ? nullptr : movedTo(s);
        // A reference into the source database: a record by name, or a copy.
        if (auto* r = objectCast<SymbolTableRecord>(s->object)) return record(s, r);
        // An image's definition goes with it, into the destination's image
        // dictionary (the same name and file: the one already there).
        if (auto* d = objectCast<RasterImageDef>(s->object)) return imageDef(s, d);
        return nullptr;
    }

private:
    // The copy before finish() gives it the source's state: finish() reads
    // all of it again, so a new object of the class does, without a first
    // round through the filer (half the cost of a merge). Proxies keep
    // what the filer does not carry; a polyline's properties go to the end
    // of sequence its append makes.
    static Object* blank(const Object* o)
    {
        if (objectCast<ProxyEntity>(o) || objectCast<ProxyObject>(o) || objectCast<PolylineBase>(o))
            return o->clone();
        const ClassInfo* k = o->isA();
        return k && k->create ? k->create() : nullptr;
    }

    // Frees a source entity, its vertices or attributes and its end of
    // sequence; their stubs stay, empty, for the map.
    void release(ObjectStub* s)
    {
        Object* o = s->object;
        if (!o || s->db == dest_ || o->openCount() != 0) return;
        const std::vector<ObjectStub*> subs = ownedStubs(o);
        for (ObjectStub* v : subs)
            if (v && v->object && v->object->openCount() == 0) {
                delete v->object;
                v->object = nullptr;
            }
        s->object = nullptr;
        delete o;
    }

    ObjectStub* record(ObjectStub* s, SymbolTableRecord* r)
    {
        ObjectId m;
        if (map_.compute(ObjectId(s), m)) return m.stub();
        auto* table = objectCast<SymbolTable>(peek(r->ownerId()));
        if (!table) return nullptr;
        const int kind = table->kind();
        ObjectStub* existing = findRecord(dest_, kind, r->name());
        if (existing && (drc_ == DuplicateRecordCloning::Ignore || kind == kBlockTable)) {
            map_.assign(ObjectId(s), ObjectId(existing));
            return existing;
        }
        std::u16string name = r->name();
        if (existing && drc_ == DuplicateRecordCloning::MangleName) {
            int n = 1;
            while (findRecord(dest_, kind, name + u"$" + widen(std::to_string(n)))) ++n;
            name += u"$" + widen(std::to_string(n));
            existing = nullptr;
        }
        if (existing) {
            // Replace: the record takes the source's state.
            map_.assign(ObjectId(s), ObjectId(existing));
            pairs_.emplace_back(s, existing);
            return existing;
        }
        auto* destTable = objectCast<SymbolTable>(peek(dest_->symbolTableId(kind)));
        auto* c = static_cast<SymbolTableRecord*>(r->clone());
        c->setNameDirect(name);
        ObjectId id;
        if (!destTable || destTable->add(id, c) != eOk) {
            delete c;
            return nullptr;
        }
        map_.assign(ObjectId(s), id);
        pairs_.emplace_back(s, id.stub());
        if (auto* b = objectCast<BlockTableRecord>(r)) {
            auto* cb = static_cast<BlockTableRecord*>(c);
            cb->setOrigin(b->origin());
            cb->setBlockFlags(b->blockFlags());
            for (ObjectStub* e : b->entityStubs())
                if (e->object && !(e->flags & ObjectStub::kErased)) cloneUnder(e, id.stub());
        }
        if (auto* l = objectCast<LayerTableRecord>(r)) translate(l->linetypeObjectId().stub());
        return id.stub();
    }

    ObjectStub* imageDef(ObjectStub* s, RasterImageDef* d)
    {
        std::u16string nom;
        if (auto* source = objectCast<Dictionary>(peek(d->ownerId()))) source->nameAt(ObjectId(s), nom);
        if (nom.empty()) nom = d->sourceFileName();
        if (nom.empty()) return nullptr;
        Dictionary* nod = nullptr;
        if (openObject(nod, dest_->namedObjectsDictionaryId(), OpenMode::Write) != eOk) return nullptr;
        ObjectId dictId;
        if (nod->getAt(u"ACAD_IMAGE_DICT", dictId) != eOk) nod->setAt(u"ACAD_IMAGE_DICT", new Dictionary(), dictId);
        nod->close();
        Dictionary* images = nullptr;
        if (openObject(images, dictId, OpenMode::Write) != eOk) return nullptr;
        std::u16string cle = nom;
        for (int n = 1;; ++n) {
            ObjectId existant;
            if (images->getAt(cle, existant) != eOk) break;
            auto* e = objectCast<RasterImageDef>(peek(existant));
            if (e && sameText(e->sourceFileName(), d->sourceFileName())) {
                images->close();
                map_.assign(ObjectId(s), existant);
                return existant.stub();
            }
            cle = nom + u"_" + widen(std::to_string(n));
        }
        ObjectStub* c = cloneUnder(s, dictId.stub());
        if (c) images->attachEntry(cle, c);
        images->close();
        return c;
    }

    static bool sameText(const std::u16string& a, const std::u16string& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
                   auto bas = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
                   return bas(x) == bas(y);
               });
    }

    // Records an object names (layer, linetype, style, block) made in the
    // destination before the copy reads them by name.
    void prepareRecords(Object* o)
    {
        auto* e = objectCast<Entity>(o);
        if (!e) return;
        translate(e->layerId().stub());
        translate(e->linetypeId().stub());
        if (auto* t = objectCast<Text>(o)) translate(t->textStyle().stub());
        if (auto* t = objectCast<MText>(o)) translate(t->textStyle().stub());
        if (auto* b = objectCast<BlockReference>(o)) translate(b->blockTableRecord().stub());
        if (auto* d = objectCast<Dimension>(o)) {
            translate(d->dimBlockId().stub());
            translate(d->dimensionStyle().stub());
        }
        // The applications its extended data names: a copy whose data
        // names no registered application is no valid drawing.
        if (o->extras() && o->database())
            for (const Group& g : o->extras()->xdata)
                if (g.code == 1001)
                    if (ObjectStub* app = findRecord(o->database(), kRegAppTable, g.s)) translate(app);
    }

    Database* dest_;
    IdMapping& map_;
    DuplicateRecordCloning drc_;
    std::vector<std::pair<ObjectStub*, ObjectStub*>> pairs_;
    std::vector<std::pair<size_t, ObjectStub*>> roots_;  // end of its pairs, source
    std::vector<std::pair<ObjectStub*, ObjectStub*>> moved_;  // source, destination
    size_t sorted_ = 0;  // moved_ is sorted up to here
};

}  // namespace

ErrorStatus Database::deepCloneObjects(const std::vector<ObjectId>& ids, ObjectId owner, IdMapping& map)
{
    if (!owner.isValid() || owner.database() != this) return eInvalidInput;
    for (ObjectId id : ids)
        if (id.database() != this) return eInvalidInput;
    Cloner c(this, map, DuplicateRecordCloning::Ignore);
    for (ObjectId id : ids) c.cloneUnder(id.stub(), owner.stub());
    c.finish();
    records::copyRecords(this, map);
    return eOk;
}

ErrorStatus Database::wblockCloneObjects(const std::vector<ObjectId>& ids, ObjectId owner, IdMapping& map,
                                         DuplicateRecordCloning drc)
{
    Database* dest = owner.database();
    if (!dest || !owner.isValid()) return eInvalidInput;
    for (ObjectId id : ids)
        if (id.database() != this) return eInvalidInput;
    const bool off = !dest->undoRecording();
    Cloner c(dest, map, drc);
    for (ObjectId id : ids) {
        // A symbol-table record joins the destination's table of its kind.
        if (objectCast<SymbolTableRecord>(peek(id.stub())) && dest != this) c.translate(id.stub());
        else c.cloneUnder(id.stub(), owner.stub());
    }
    c.finish();
    records::copyRecords(this, map);
    dest->disableUndoRecording(off);
    return eOk;
}

ErrorStatus Database::insert(ObjectId& blockId, std::u16string_view blockName, Database* source)
{
    blockId = ObjectId();
    if (!source || source == this) return eInvalidInput;
    if (findRecord(this, kBlockTable, blockName)) return eDuplicateKey;
    auto* rec = new BlockTableRecord();
    ErrorStatus es = rec->setName(blockName);
    SymbolTable* t = nullptr;
    if (es == eOk) es = openObject(t, blockTableId(), OpenMode::Write);
    if (es != eOk) {
        delete rec;
        return es;
    }
    es = t->add(blockId, rec);
    t->close();
    if (es != eOk) {
        delete rec;
        return es;
    }
    rec->setOrigin(source->headerPoint("$INSBASE"));
    auto* ms = objectCast<BlockTableRecord>(peek(source->modelSpaceId()));
    if (!ms) return eOk;
    IdMapping map;
    return source->wblockCloneObjects(ms->entityIds(), blockId, map);
}

ErrorStatus Database::insert(const Matrix3d& xform, Database* source, bool preserveSourceDatabase)
{
    if (!source || source == this) return eInvalidInput;
    auto* ms = objectCast<BlockTableRecord>(peek(source->modelSpaceId()));
    if (!ms) return eInvalidInput;
    IdMapping map;
    const std::vector<ObjectId> ids = ms->entityIds();
    std::optional<Cloner> c;
    // Records of entities are copied after all the entities: a source
    // holding some keeps its entities to the end.
    if (preserveSourceDatabase || !records::setNames(source, records::kObjectDataStore).empty() ||
        !records::setNames(source, records::kLinkStore).empty()) {
        ErrorStatus es = source->wblockCloneObjects(ids, modelSpaceId(), map);
        if (es != eOk) return es;
    } else {
        // The same as wblockCloneObjects, each source entity moved over
        // when it can be, else freed as soon as its copy is complete.
        const ObjectId owner = modelSpaceId();
        const bool off = !undoRecording();
        c.emplace(this, map, DuplicateRecordCloning::Ignore);
        for (ObjectId id : ids)
            if (!c->moveRoot(id.stub(), owner.stub()))
                c->cloneRoot(id.stub(), owner.stub(), objectCast<Entity>(peek(id.stub())) != nullptr);
        c->finish();
        records::copyRecords(source, map);
        disableUndoRecording(off);
    }
    if (xform.isIdentity()) return eOk;
    for (ObjectId src : ids) {
        ObjectId dst;
        if (ObjectStub* m = c ? c->movedTo(src.stub()) : nullptr) dst = ObjectId(m);
        else if (!map.compute(src, dst)) continue;
        Entity* e = nullptr;
        if (openObject(e, dst, OpenMode::Write) == eOk) {
            e->transformBy(xform);
            e->close();
        }
    }
    return eOk;
}

ErrorStatus Database::wblock(Database*& out, const std::vector<ObjectId>& ids, const Point3& base)
{
    out = nullptr;
    auto db = std::make_unique<Database>(true);
    IdMapping map;
    ErrorStatus es = wblockCloneObjects(ids, db->modelSpaceId(), map);
    if (es != eOk) return es;
    db->setHeaderPoint("$INSBASE", base);
    out = db.release();
    return eOk;
}

ErrorStatus Database::wblock(Database*& out, ObjectId blockId)
{
    out = nullptr;
    auto* b = objectCast<BlockTableRecord>(peek(blockId));
    if (!b || blockId.database() != this) return eInvalidInput;
    return wblock(out, b->entityIds(), b->origin());
}

}  // namespace cad
