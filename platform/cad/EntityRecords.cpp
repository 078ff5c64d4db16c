// Sets of records attached to entities (EntityRecords.h).
#include "platform/cad/EntityRecords.h"

#include "platform/cad/Database.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"

namespace cad::records {
namespace {

constexpr std::u16string_view kDefinition = u"*DEFINITION";

char16_t foldChar(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    return c;
}

ObjectId storeOf(Database* db, std::u16string_view store)
{
    auto* nod = db ? objectCast<Dictionary>(peek(db->namedObjectsDictionaryId())) : nullptr;
    ObjectId root;
    if (!nod || nod->getAt(store, root) != eOk || !objectCast<Dictionary>(peek(root))) return {};
    return root;
}

GroupList recordGroups(ObjectId entity, const GroupList& values)
{
    GroupList g;
    g.reserve(values.size() + 1);
    g.emplace_back(330, entity);
    g.insert(g.end(), values.begin(), values.end());
    return g;
}

ObjectId peekRecordEntity(ObjectId record)
{
    auto* x = objectCast<Xrecord>(peek(record));
    return x && !x->data().empty() ? x->data().front().objectId() : ObjectId();
}

}  // namespace

bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (foldChar(a[k]) != foldChar(b[k])) return false;
    return true;
}

bool liveEntity(ObjectId entity)
{
    return entity && entity.isValid() && !entity.isErased() && entity.database() && objectCast<Entity>(peek(entity));
}

ObjectId set(Database* db, std::u16string_view store, std::u16string_view name)
{
    auto* root = objectCast<Dictionary>(peek(storeOf(db, store)));
    ObjectId id;
    if (name.empty() || !root || root->getAt(name, id) != eOk || id.isErased() || !objectCast<Dictionary>(peek(id)))
        return {};
    return id;
}

std::vector<std::u16string> setNames(Database* db, std::u16string_view store)
{
    std::vector<std::u16string> names;
    if (auto* root = objectCast<Dictionary>(peek(storeOf(db, store))))
        for (const auto& [name, id] : root->entries())
            if (!id.isErased() && objectCast<Dictionary>(peek(id))) names.push_back(name);
    return names;
}

std::u16string setName(ObjectId s)
{
    std::u16string name;
    Object* o = peek(s);
    if (auto* root = o ? objectCast<Dictionary>(peek(o->ownerId())) : nullptr) root->nameAt(s, name);
    return name;
}

const Xrecord* definition(ObjectId s)
{
    auto* dict = objectCast<Dictionary>(peek(s));
    ObjectId id;
    if (!dict || dict->getAt(kDefinition, id) != eOk) return nullptr;
    return objectCast<Xrecord>(peek(id));
}

ErrorStatus createSet(Database* db, std::u16string_view store, std::u16string_view name, GroupList def)
{
    if (!db) return eNoDatabase;
    if (name.empty() || name.front() == u'*') return eInvalidInput;
    if (set(db, store, name)) return eDuplicateKey;
    ObjectId rootId = storeOf(db, store);
    if (!rootId) {
        ObjectPtr<Dictionary> nod(db->namedObjectsDictionaryId(), OpenMode::Write);
        if (!nod) return nod.openStatus();
        auto* d = new Dictionary();
        if (const ErrorStatus es = nod->setAt(store, d, rootId); es != eOk) {
            delete d;
            return es;
        }
    }
    ObjectId setId;
    {
        ObjectPtr<Dictionary> root(rootId, OpenMode::Write);
        if (!root) return root.openStatus();
        auto* dict = new Dictionary();
        if (const ErrorStatus es = root->setAt(name, dict, setId); es != eOk) {
            delete dict;
            return es;
        }
    }
    auto* x = new Xrecord();
    if (const ErrorStatus es = x->setData(std::move(def)); es != eOk) {
        delete x;
        eraseSet(setId);
        return es;
    }
    ObjectPtr<Dictionary> dict(setId, OpenMode::Write);
    if (!dict) return dict.openStatus();
    ObjectId defId;
    const ErrorStatus es = dict->setAt(kDefinition, x, defId);
    if (es != eOk) delete x;
    return es;
}

ErrorStatus eraseSet(ObjectId s)
{
    if (!objectCast<Dictionary>(peek(s))) return eKeyNotFound;
    {
        ObjectPtr<Dictionary> dict(s, OpenMode::Write);
        if (!dict) return dict.openStatus();
        for (const auto& [key, id] : dict->entries()) {
            dict->remove(id);
            if (ObjectPtr<Object> o(id, OpenMode::Write); o) o->erase();
        }
    }
    {
        ObjectPtr<Dictionary> root(peek(s)->ownerId(), OpenMode::Write);
        if (root) root->remove(s);
    }
    ObjectPtr<Object> o(s, OpenMode::Write);
    if (!o) return o.openStatus();
    return o->erase();
}

std::vector<ObjectId> recordsOf(ObjectId s, ObjectId entity, bool all)
{
    std::vector<ObjectId> out;
    auto* dict = objectCast<Dictionary>(peek(s));
    if (!dict || (!all && !liveEntity(entity))) return out;
    for (const auto& [name, id] : dict->entries()) {
        if (id.isErased()) continue;
        auto* x = objectCast<Xrecord>(peek(id));
        if (!x || x->data().empty() || x->data().front().code != 330) continue;
        const ObjectId e = x->data().front().objectId();
        if (all ? liveEntity(e) : e == entity) out.push_back(id);
    }
    return out;
}

GroupList values(ObjectId record)
{
    auto* x = objectCast<Xrecord>(peek(record));
    if (!x || x->data().empty()) return {};
    return GroupList(x->data().begin() + 1, x->data().end());
}

ErrorStatus addRecord(ObjectId s, ObjectId entity, const GroupList& vals)
{
    if (!liveEntity(entity)) return eInvalidInput;
    ObjectPtr<Dictionary> dict(s, OpenMode::Write);
    if (!dict) return dict.openStatus();
    // Record keys only need to be unique within the set.
    size_t n = dict->numEntries();
    std::u16string key;
    do key = u"R" + widen(std::to_string(n++));
    while (dict->has(key));
    auto* x = new Xrecord();
    ErrorStatus es = x->setData(recordGroups(entity, vals));
    ObjectId id;
    if (es == eOk) es = dict->setAt(key, x, id);
    if (es != eOk) delete x;
    return es;
}

ErrorStatus setValues(ObjectId record, const GroupList& vals)
{
    auto* cur = objectCast<Xrecord>(peek(record));
    if (!cur || cur->data().empty()) return eInvalidInput;
    const ObjectId entity = cur->data().front().objectId();
    ObjectPtr<Xrecord> x(record, OpenMode::Write);
    if (!x) return x.openStatus();
    return x->setData(recordGroups(entity, vals));
}

ErrorStatus eraseRecord(ObjectId s, ObjectId record)
{
    {
        ObjectPtr<Dictionary> dict(s, OpenMode::Write);
        if (!dict) return dict.openStatus();
        if (dict->remove(record) != eOk) return eKeyNotFound;
    }
    ObjectPtr<Object> x(record, OpenMode::Write);
    if (!x) return x.openStatus();
    return x->erase();
}

void copyRecords(Database* source, const IdMapping& map)
{
    Database* dest = map.destDb;
    if (!source || !dest || map.pairs().empty()) return;
    for (std::u16string_view store : {kObjectDataStore, kLinkStore}) {
        for (const std::u16string& name : setNames(source, store)) {
            const ObjectId from = set(source, store, name);
            // Gathered first: within one drawing the copies join the same set.
            std::vector<std::pair<ObjectId, GroupList>> copies;
            for (ObjectId rec : recordsOf(from, {}, true)) {
                ObjectId copy;
                if (map.compute(peekRecordEntity(rec), copy) && liveEntity(copy) && copy.database() == dest)
                    copies.emplace_back(copy, values(rec));
            }
            if (copies.empty()) continue;
            const Xrecord* def = definition(from);
            ObjectId to = set(dest, store, name);
            if (!to) {
                if (createSet(dest, store, name, def ? def->data() : GroupList{}) != eOk) continue;
                to = set(dest, store, name);
            } else if (dest != source) {
                const Xrecord* theirs = definition(to);
                if (!def || !theirs || !(def->data() == theirs->data())) continue;
            }
            for (const auto& [entity, vals] : copies) addRecord(to, entity, vals);
        }
    }
}

bool orphanRecord(const Object* o)
{
    auto* x = objectCast<Xrecord>(o);
    if (!x || x->data().empty() || x->data().front().code != 330) return false;
    const Object* setDict = peek(x->ownerId());
    const Object* storeDict = setDict ? peek(setDict->ownerId()) : nullptr;
    Database* db = o->database();
    if (!objectCast<Dictionary>(setDict) || !storeDict || !db || storeDict->ownerId() != db->namedObjectsDictionaryId())
        return false;
    if (storeOf(db, kObjectDataStore) != storeDict->objectId() && storeOf(db, kLinkStore) != storeDict->objectId())
        return false;
    return !liveEntity(x->data().front().objectId());
}

}  // namespace cad::records
