// Link templates and links, kept as sets of entity records.
#include "platform/cad/LinkTemplates.h"

#include "platform/cad/EntityRecords.h"
#include "platform/cad/Objects.h"

namespace cad {
namespace {

constexpr std::u16string_view kStore = records::kLinkStore;

bool readTemplate(ObjectId s, LinkTemplate& t)
{
    const Xrecord* def = records::definition(s);
    if (!def) return false;
    t = LinkTemplate();
    t.name = records::setName(s);
    for (const Group& g : def->data()) {
        switch (g.code) {
        case 1: t.dataSource = g.s; break;
        case 2: t.catalog = g.s; break;
        case 3: t.schema = g.s; break;
        case 4: t.table = g.s; break;
        case 6: t.keys.emplace_back().column = g.s; break;
        case 90: if (!t.keys.empty()) t.keys.back().dataType = static_cast<int>(g.i); break;
        case 91: if (!t.keys.empty()) t.keys.back().size = static_cast<int>(g.i); break;
        case 92: if (!t.keys.empty()) t.keys.back().flags = static_cast<int>(g.i); break;
        default: break;
        }
    }
    return true;
}

}  // namespace

ErrorStatus addLinkTemplate(Database* db, const LinkTemplate& t)
{
    if (t.table.empty() || t.keys.empty()) return eInvalidInput;
    GroupList def;
    def.emplace_back(1, t.dataSource);
    def.emplace_back(2, t.catalog);
    def.emplace_back(3, t.schema);
    def.emplace_back(4, t.table);
    for (const KeyDescription& k : t.keys) {
        if (k.column.empty()) return eInvalidInput;
        def.emplace_back(6, k.column);
        def.emplace_back(90, int64_t{k.dataType});
        def.emplace_back(91, int64_t{k.size});
        def.emplace_back(92, int64_t{k.flags});
    }
    return records::createSet(db, kStore, t.name, std::move(def));
}

ErrorStatus getLinkTemplate(Database* db, std::u16string_view name, LinkTemplate& t)
{
    const ObjectId s = records::set(db, kStore, name);
    return s && readTemplate(s, t) ? eOk : eKeyNotFound;
}

std::vector<std::u16string> linkTemplateNames(Database* db) { return records::setNames(db, kStore); }

int linkCount(Database* db, std::u16string_view linkTemplate)
{
    const ObjectId s = records::set(db, kStore, linkTemplate);
    return s ? static_cast<int>(records::recordsOf(s, {}, true).size()) : 0;
}

ErrorStatus removeLinkTemplate(Database* db, std::u16string_view name)
{
    const ObjectId s = records::set(db, kStore, name);
    if (!s) return eKeyNotFound;
    if (!records::recordsOf(s, {}, true).empty()) return eNotApplicable;
    return records::eraseSet(s);
}

ErrorStatus addLink(ObjectId entity, std::u16string_view linkTemplate, const std::vector<std::u16string>& keyValues)
{
    if (!records::liveEntity(entity)) return eInvalidInput;
    const ObjectId s = records::set(entity.database(), kStore, linkTemplate);
    LinkTemplate t;
    if (!s || !readTemplate(s, t)) return eKeyNotFound;
    if (keyValues.size() != t.keys.size()) return eInvalidInput;
    GroupList values;
    for (const std::u16string& v : keyValues) values.emplace_back(1, v);
    return records::addRecord(s, entity, values);
}

std::vector<Link> linksOf(ObjectId entity)
{
    std::vector<Link> out;
    if (!records::liveEntity(entity)) return out;
    Database* db = entity.database();
    for (const std::u16string& name : linkTemplateNames(db))
        for (ObjectId rec : records::recordsOf(records::set(db, kStore, name), entity)) {
            Link l;
            l.linkTemplate = name;
            for (const Group& g : records::values(rec)) l.keyValues.push_back(g.s);
            out.push_back(std::move(l));
        }
    return out;
}

int removeLinks(ObjectId entity, std::u16string_view linkTemplate)
{
    if (!records::liveEntity(entity)) return 0;
    Database* db = entity.database();
    int n = 0;
    for (const std::u16string& name : linkTemplateNames(db)) {
        if (!linkTemplate.empty() && !records::sameName(name, linkTemplate)) continue;
        const ObjectId s = records::set(db, kStore, name);
        for (ObjectId rec : records::recordsOf(s, entity))
            if (records::eraseRecord(s, rec) == eOk) ++n;
    }
    return n;
}

}  // namespace cad
