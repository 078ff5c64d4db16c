// The named layouts of a drawing (see Layouts.h).
#include "platform/cad/Layouts.h"

#include <algorithm>
#include <string>

#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

Layout* layoutOf(ObjectId id) { return objectCast<Layout>(peek(id)); }

bool isModel(const Layout* l, Database* db) { return l && l->getBlockTableRecordId() == db->modelSpaceId(); }

std::vector<ObjectId> allLayouts(Database* db)
{
    std::vector<ObjectId> r;
    auto* d = objectCast<Dictionary>(peek(db->layoutDictionaryId()));
    if (!d) return r;
    for (const auto& [name, id] : d->entries())
        if (layoutOf(id) && !id.isErased()) r.push_back(id);
    return r;
}

int lastTab(Database* db)
{
    int t = 0;
    for (ObjectId id : allLayouts(db)) t = std::max(t, layoutOf(id)->getTabOrder());
    return t;
}

// A new empty sheet block, "*Paper_Space<n>" with the first free n.
ErrorStatus newSheetBlock(Database* db, ObjectId& id)
{
    int n = 0;
    while (findRecord(db, kBlockTable, u"*Paper_Space" + widen(std::to_string(n)))) ++n;
    auto* block = new BlockTableRecord();
    block->setNameDirect(u"*Paper_Space" + widen(std::to_string(n)));
    ObjectPtr<SymbolTable> table(db->blockTableId(), OpenMode::Write);
    ErrorStatus es = table ? table->add(id, block) : eNullObjectId;
    if (es != eOk) delete block;
    return es;
}

// The layout named name over the block, settings copied from model (or
// the defaults), after the last tab.
ErrorStatus newLayout(Database* db, std::u16string_view name, ObjectId block, const Layout* model, ObjectId& lid)
{
    auto* l = new Layout();
    if (model) l->copySettingsFrom(*model);
    l->setLayoutName(name);
    l->setTabOrder(lastTab(db) + 1);
    l->setBlockTableRecordId(block);
    ErrorStatus es;
    {
        ObjectPtr<Dictionary> d(db->layoutDictionaryId(), OpenMode::Write);
        es = d ? d->setAt(name, l, lid) : eNullObjectId;
    }
    if (es != eOk) {
        delete l;
        return es;
    }
    ObjectPtr<BlockTableRecord> b(block, OpenMode::Write);
    if (!b) return b.openStatus();
    b->setLayoutId(lid);
    return eOk;
}

ErrorStatus checkNewName(Database* db, std::u16string_view name)
{
    if (trimBlanks(name).empty() || foldName(name) == u"MODEL") return eInvalidInput;
    if (!findLayout(db, name).isNull()) return eDuplicateKey;
    return eOk;
}

std::vector<ObjectId> liveEntities(const BlockTableRecord* b)
{
    std::vector<ObjectId> ids;
    for (ObjectStub* s : b->entityStubs())
        if (s && s->object && !(s->flags & ObjectStub::kErased)) ids.push_back(ObjectId(s));
    return ids;
}

// The active viewport of the new layout: the copy of the old one.
void mapActiveViewport(ObjectId lid, const Layout* model, const IdMapping& map)
{
    ObjectId vp;
    if (!model || model->activeViewportId().isNull() || !map.compute(model->activeViewportId(), vp)) return;
    ObjectPtr<Layout> l(lid, OpenMode::Write);
    if (l) l->setActiveViewportId(vp);
}

ErrorStatus showModel(Database* db)
{
    db->setHeaderInt("$TILEMODE", 1);
    return eOk;
}

}  // namespace

ObjectId findLayout(Database* db, std::u16string_view name)
{
    if (!db) return {};
    const std::u16string key = foldName(name);
    for (ObjectId id : allLayouts(db))
        if (foldName(layoutOf(id)->getLayoutName()) == key) return id;
    return {};
}

std::vector<ObjectId> paperLayouts(Database* db)
{
    std::vector<ObjectId> r;
    if (!db) return r;
    for (ObjectId id : allLayouts(db))
        if (!isModel(layoutOf(id), db)) r.push_back(id);
    std::stable_sort(r.begin(), r.end(),
                     [](ObjectId a, ObjectId b) { return layoutOf(a)->getTabOrder() < layoutOf(b)->getTabOrder(); });
    return r;
}

std::u16string currentLayoutName(Database* db)
{
    if (!db || db->headerInt("$TILEMODE", 1) != 0) return u"Model";
    auto* ps = objectCast<BlockTableRecord>(peek(db->paperSpaceId()));
    auto* l = ps ? layoutOf(ps->getLayoutId()) : nullptr;
    return l ? l->getLayoutName() : u"Layout1";
}

ErrorStatus setCurrentLayout(Database* db, std::u16string_view name)
{
    if (!db) return eNoDatabase;
    if (foldName(name) == u"MODEL") return showModel(db);
    const ObjectId lid = findLayout(db, name);
    auto* l = layoutOf(lid);
    if (!l) return eKeyNotFound;
    if (isModel(l, db)) return showModel(db);
    const ObjectId target = l->getBlockTableRecordId(), current = db->paperSpaceId();
    if (target.isNull()) return eKeyNotFound;
    if (target != current && !current.isNull()) {
        // The two sheets trade names: the one shown is "*Paper_Space".
        ObjectPtr<BlockTableRecord> a(current, OpenMode::Write), b(target, OpenMode::Write);
        if (!a || !b) return !a ? a.openStatus() : b.openStatus();
        const std::u16string other = b->name();
        ErrorStatus es = a->setName(u"*Paper_Space_");
        if (es == eOk) es = b->setName(u"*Paper_Space");
        if (es == eOk) es = a->setName(other);
        if (es != eOk) return es;
    }
    db->setHeaderInt("$TILEMODE", 0);
    return eOk;
}

ErrorStatus copyLayout(Database* db, std::u16string_view from, std::u16string_view to)
{
    if (!db) return eNoDatabase;
    auto* model = layoutOf(findLayout(db, from));
    if (!model || isModel(model, db)) return eKeyNotFound;
    if (ErrorStatus es = checkNewName(db, to); es != eOk) return es;
    auto* source = objectCast<BlockTableRecord>(peek(model->getBlockTableRecordId()));
    if (!source) return eKeyNotFound;
    ObjectId bid, lid;
    if (ErrorStatus es = newSheetBlock(db, bid); es != eOk) return es;
    if (ErrorStatus es = newLayout(db, to, bid, model, lid); es != eOk) return es;
    const std::vector<ObjectId> ids = liveEntities(source);
    IdMapping map;
    if (!ids.empty())
        if (ErrorStatus es = db->deepCloneObjects(ids, bid, map); es != eOk) return es;
    mapActiveViewport(lid, model, map);
    return eOk;
}

ErrorStatus importLayout(Database* db, Database* source, std::u16string_view name)
{
    if (!db || !source) return eNoDatabase;
    auto* model = layoutOf(findLayout(source, name));
    if (!model || isModel(model, source)) return eKeyNotFound;
    if (ErrorStatus es = checkNewName(db, model->getLayoutName()); es != eOk) return es;
    auto* sheet = objectCast<BlockTableRecord>(peek(model->getBlockTableRecordId()));
    if (!sheet) return eKeyNotFound;
    ObjectId bid, lid;
    if (ErrorStatus es = newSheetBlock(db, bid); es != eOk) return es;
    if (ErrorStatus es = newLayout(db, model->getLayoutName(), bid, model, lid); es != eOk) return es;
    const std::vector<ObjectId> ids = liveEntities(sheet);
    IdMapping map;
    if (!ids.empty())
        if (ErrorStatus es = source->wblockCloneObjects(ids, bid, map); es != eOk) return es;
    mapActiveViewport(lid, model, map);
    return eOk;
}

}  // namespace cad
