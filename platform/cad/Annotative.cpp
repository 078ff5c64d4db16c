/*
 * Keeps the annotative flag, the drawing's scale list, its current scale and the scales of each
 * entity directly in the drawing's extended data and dictionaries, with no cache beside them.
 * Scales, the CANNOSCALE variable and context records are proxy objects made of raw groups:
 * newRecord builds them and find reads them back by group code. Looking up the current scale goes
 * from the variable's name to the scale list, where a missing entry is made. Adding a scale to an
 * entity checks the scale and the entity's type first, then makes the dictionaries on the way,
 * adds a record pointing at the scale, and sets the flag last.
 */
#include "platform/cad/Annotative.h"

#include <cstdlib>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {
namespace {

// Section name shared by the registration, the reading and the writing of the flag. It is compared
// through foldName on both sides, so the spelling found in a drawing need not match this one
// exactly.
constexpr char16_t kAppli[] = u"AcadAnnotative";

bool registerApp(Database* db)
{
    if (!db) return true;  // outside a database the data are kept as they are
    ObjectPtr<RegAppTable> t(db->regAppTableId(), OpenMode::Write);
    if (!t) return false;
    if (t->has(kAppli)) return true;
    auto* r = new RegAppTableRecord;
    // Until add succeeds the record belongs to this function and is deleted on failure; afterwards
    // the table has it and it is just closed.
    if (r->setName(kAppli) != eOk || t->add(r) != eOk) {
        delete r;
        return false;
    }
    r->close();
    return true;
}

// The entry of a dictionary, made as a new dictionary when missing.
ObjectId subDictionary(ObjectId parent, std::u16string_view name, bool create)
{
    // The parent is opened for write when an entry may have to be added, and for read otherwise,
    // so that a plain lookup asks for no write access.
    ObjectPtr<Dictionary> d(parent, create ? OpenMode::Write : OpenMode::Read);
    if (!d) return {};
    ObjectId id;
    if (d->getAt(name, id) == eOk) {
        // The entry is opened to check that it really is a dictionary. One of another type gives a
        // null id, even with create set, and is not replaced.
        ObjectPtr<Dictionary> child(id, OpenMode::Read);
        return child ? id : ObjectId();
    }
    if (!create) return {};
    auto* n = new Dictionary;
    if (d->setAt(name, n, id) != eOk) {
        delete n;
        return {};
    }
    n->close();
    return id;
}

// The caller owns the record until a setAt succeeds, and must delete it when that fails or close
// it when it works.
ProxyObject* newRecord(const char* dxfName, const char* className, GroupList groups)
{
    auto* p = new ProxyObject;
    ProxyData& data = p->proxyDataForWrite();
    data.dxfName = dxfName;
    data.className = className;
    data.appName = "ObjectDBX Classes";
    data.proxyFlags = 1153;
    data.groups = std::move(groups);
    return p;
}

// Returns the first group with the code, as a pointer into the list: it holds while the list lives
// unchanged. Context records repeat codes 70 and 100, so this suits codes that occur once, such as
// 340.
const Group* find(const GroupList& g, int code)
{
    for (const Group& x : g)
        if (x.code == code) return &x;
    return nullptr;
}

// "1:100" gives paper 1 and drawing 100. Each side must be a number to its last character: "1:2:3"
// fails because strtod stops at the second colon. The two results may have been written even when
// false is returned.
bool parseScale(std::u16string_view name, double& paper, double& drawing)
{
    const size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos) return false;
    std::string a, b;
    for (char16_t c : name.substr(0, colon)) a += static_cast<char>(c);
    for (char16_t c : name.substr(colon + 1)) b += static_cast<char>(c);
    char* end = nullptr;
    paper = std::strtod(a.c_str(), &end);
    if (a.empty() || *end) return false;
    drawing = std::strtod(b.c_str(), &end);
    if (b.empty() || *end) return false;
    return paper > 0 && drawing > 0;
}

// The first cast that succeeds decides, so attributes are settled before Text is tried. Null means
// an entity type that takes no scales here, which addAnnotationScale turns into eNotApplicable.
const char* contextClass(const Entity* e)
{
    if (objectCast<Attribute>(e) || objectCast<AttributeDefinition>(e)) return "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS";
    if (objectCast<Text>(e)) return "ACDB_TEXTOBJECTCONTEXTDATA_CLASS";
    if (objectCast<MText>(e)) return "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS";
    if (objectCast<BlockReference>(e)) return "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS";
    return nullptr;
}

}  // namespace

// A 1001 group opens the section of one application and the next 1001 closes it. Within ours the
// second 1070 is the flag: 1070=1, 1070=0 reads as false, and a section with fewer than two of
// them is false too.
bool isAnnotative(const Object* o)
{
    const GroupList* x = o ? o->xDataGroups() : nullptr;
    if (!x) return false;
    bool in = false;
    int n1070 = 0;
    for (const Group& g : *x) {
        if (g.code == 1001) {
            in = foldName(g.s) == foldName(kAppli);
            continue;
        }
        if (in && g.code == 1070 && ++n1070 == 2) return g.i != 0;
    }
    return false;
}

// Rebuilds the whole list: the sections of other applications are copied in order, ours is left
// out, and a fresh one is appended when the flag is set. Setting it twice thus leaves one section.
ErrorStatus setAnnotative(Object* o, bool on)
{
    if (!o) return eInvalidInput;
    // Registration comes before any change, so a failure leaves the object's data as they were.
    // Clearing the flag needs no registration.
    if (on && !registerApp(o->database())) return eRegappIdNotFound;
    GroupList kept;
    if (const GroupList* x = o->xDataGroups()) {
        bool in = false;
        for (const Group& g : *x) {
            // The state changes before the group is tested, so our own 1001 is dropped with its
            // section and the 1001 that follows is kept.
            if (g.code == 1001) in = foldName(g.s) == foldName(kAppli);
            if (!in) kept.push_back(g);
        }
    }
    if (on) {
        kept.emplace_back(1001, kAppli);
        kept.emplace_back(1000, u"AnnotativeData");
        kept.emplace_back(1002, u"{");
        kept.emplace_back(1070, int64_t{1});
        kept.emplace_back(1070, int64_t{1});
        kept.emplace_back(1002, u"}");
    }
    return o->setXDataGroups(kept);
}

// Scales are matched on the name stored in the object, not on the dictionary key, and the text
// must be identical: "1:100" does not find "1:100.0".
ObjectId annotationScale(Database* db, std::u16string_view name, bool create)
{
    if (!db) return {};
    const ObjectId list = subDictionary(db->namedObjectsDictionaryId(), u"ACAD_SCALELIST", create);
    if (!list) return {};
    size_t count = 0;
    {
        // The inner block ends this read access before the list is opened again for write below.
        ObjectPtr<Dictionary> d(list, OpenMode::Read);
        if (!d) return {};
        for (const auto& [key, id] : d->entries()) {
            ++count;
            if (annotationScaleName(id) == name) return id;
        }
    }
    double paper = 0, drawing = 0;
    // With create set, the list dictionary may already have been made above, even when the name is
    // then refused here.
    if (!create || !parseScale(name, paper, drawing)) return {};
    // Group 290 is 1 when both numbers are equal, as in "1:1" or "2:2", and 0 otherwise.
    ProxyObject* s = newRecord("SCALE", "AcDbScale",
                               {Group(100, u"AcDbScale"), Group(70, int64_t{0}), Group(300, name), Group(140, paper),
                                Group(141, drawing), Group(290, int64_t{paper == drawing ? 1 : 0})});
    ObjectPtr<Dictionary> d(list, OpenMode::Write);
    // The key comes from the number of entries, "A3" for a list of three. Removed entries can
    // leave that key in use, and underscores are then added until it is free.
    std::u16string key = u"A";
    for (char c : std::to_string(count)) key += static_cast<char16_t>(c);
    ObjectId id;
    while (d->has(key)) key += u"_";
    if (d->setAt(key, s, id) != eOk) {
        delete s;
        return {};
    }
    s->close();
    return id;
}

// The object is known by its DXF name. Callers such as addAnnotationScale take the empty result as
// meaning "not a scale".
std::u16string annotationScaleName(ObjectId scale)
{
    ObjectPtr<ProxyObject> p(scale, OpenMode::Read);
    if (!p || p->originalDxfName() != "SCALE") return {};
    const Group* n = find(p->proxyData().groups, 300);
    return n ? n->s : std::u16string();
}

double annotationScaleFactor(ObjectId scale)
{
    ObjectPtr<ProxyObject> p(scale, OpenMode::Read);
    if (!p || p->originalDxfName() != "SCALE") return 0;
    const Group* paper = find(p->proxyData().groups, 140);
    const Group* drawing = find(p->proxyData().groups, 141);
    // Written as !(x > 0) so that a NaN is refused along with zero and negative numbers, before
    // the division.
    if (!paper || !drawing || !(paper->real() > 0) || !(drawing->real() > 0)) return 0;
    return paper->real() / drawing->real();
}

std::u16string currentAnnotationScaleName(Database* db)
{
    const ObjectId vars = db ? subDictionary(db->namedObjectsDictionaryId(), u"AcDbVariableDictionary", false) : ObjectId();
    ObjectId id;
    if (vars) {
        ObjectPtr<Dictionary> d(vars, OpenMode::Read);
        if (d) d->getAt(u"CANNOSCALE", id);
    }
    // Every missing step leaves id null or the proxy unopened, and all of them end in the "1:1"
    // below.
    ObjectPtr<ProxyObject> p(id, OpenMode::Read);
    if (p && p->originalDxfName() == "DICTIONARYVAR")
        if (const Group* v = find(p->proxyData().groups, 1)) return v->s;
    return u"1:1";
}

ErrorStatus setCurrentAnnotationScale(Database* db, std::u16string_view name)
{
    if (!db) return eNoDatabase;
    // The scale is found or made first, so a name that is no scale is refused before the variable
    // is touched.
    if (!annotationScale(db, name, true)) return eInvalidInput;
    const ObjectId vars = subDictionary(db->namedObjectsDictionaryId(), u"AcDbVariableDictionary", true);
    ObjectPtr<Dictionary> d(vars, OpenMode::Write);
    if (!d) return eNoDatabase;
    ObjectId id;
    // An existing variable is changed in place and keeps its object id. An entry of another kind
    // falls through to the setAt below, under the same key.
    if (d->getAt(u"CANNOSCALE", id) == eOk) {
        ObjectPtr<ProxyObject> p(id, OpenMode::Write);
        if (p && p->originalDxfName() == "DICTIONARYVAR") {
            for (Group& g : p->proxyDataForWrite().groups)
                if (g.code == 1) g.s = name;
            return eOk;
        }
    }
    ProxyObject* v = newRecord("DICTIONARYVAR", "AcDbDictionaryVar",
                               {Group(100, u"DictionaryVariables"), Group(280, int64_t{0}), Group(1, name)});
    const ErrorStatus es = d->setAt(u"CANNOSCALE", v, id);
    if (es != eOk) {
        delete v;
        return es;
    }
    v->close();
    return eOk;
}

ObjectId currentAnnotationScale(Database* db)
{
    // Asking for the current scale can write to the drawing: a missing list or scale is made,
    // "1:1" included.
    return annotationScale(db, currentAnnotationScaleName(db), true);
}

std::vector<ObjectId> annotationScales(const Entity* e)
{
    std::vector<ObjectId> out;
    if (!e) return out;
    // Both lookups are made without create, so an entity that has no scales comes out unchanged,
    // with an empty result.
    const ObjectId manager = subDictionary(e->extensionDictionary(), u"AcDbContextDataManager", false);
    const ObjectId scales = manager ? subDictionary(manager, u"ACDB_ANNOTATIONSCALES", false) : ObjectId();
    ObjectPtr<Dictionary> d(scales, OpenMode::Read);
    if (!d) return out;
    for (const auto& [key, id] : d->entries()) {
        ObjectPtr<ProxyObject> p(id, OpenMode::Read);
        if (!p) continue;
        if (const Group* s = find(p->proxyData().groups, 340)) out.push_back(s->objectId());
    }
    return out;
}

ErrorStatus addAnnotationScale(Entity* e, ObjectId scale)
{
    if (!e || !e->database()) return eNotInDatabase;
    // Checks the scale, then a repeat, then the entity's type, all before the first change: a
    // refused call leaves no extension dictionary behind. A scale already present returns eOk at
    // once.
    if (annotationScaleName(scale).empty()) return eInvalidInput;
    for (const ObjectId& s : annotationScales(e))
        if (s == scale) return eOk;
    const char* cls = contextClass(e);
    if (!cls) return eNotApplicable;
    if (e->extensionDictionary().isNull()) {
        const ErrorStatus es = e->createExtensionDictionary();
        if (es != eOk) return es;
    }
    const ObjectId manager = subDictionary(e->extensionDictionary(), u"AcDbContextDataManager", true);
    const ObjectId scales = manager ? subDictionary(manager, u"ACDB_ANNOTATIONSCALES", true) : ObjectId();
    ObjectPtr<Dictionary> d(scales, OpenMode::Write);
    if (!d) return eNoDatabase;
    // Group 290 is 1 on the record that goes into an empty dictionary and 0 on those after it.
    GroupList g{Group(100, u"AcDbObjectContextData"), Group(70, int64_t{3}),
                Group(290, int64_t{d->numEntries() == 0 ? 1 : 0}), Group(100, u"AcDbAnnotScaleObjectContextData"),
                Group(340, scale)};
    // The groups of the text's own mode, rotation and points must be added now, since the list is
    // moved into the record below.
    if (auto* t = objectCast<Text>(e)) {
        g.emplace_back(100, u"AcDbTextObjectContextData");
        g.emplace_back(70, int64_t{t->horizontalMode()});
        g.emplace_back(50, t->rotation());
        g.push_back(Group(10, t->position(), 2));
        g.push_back(Group(11, t->alignmentPoint(), 2));
    }
    ProxyObject* c = newRecord(cls, "AcDbObjectContextData", std::move(g));
    // The first record gets the key "*A1", the second "*A2".
    std::u16string key = u"*A";
    for (char ch : std::to_string(d->numEntries() + 1)) key += static_cast<char16_t>(ch);
    ObjectId id;
    const ErrorStatus es = d->setAt(key, c, id);
    if (es != eOk) {
        delete c;
        return es;
    }
    c->close();
    // The flag is set once the record is in place, so a failed setAt does not leave the entity
    // flagged by this call.
    return setAnnotative(e, true);
}

}  // namespace cad
