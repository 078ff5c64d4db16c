/*
 * Presents drawing objects to plug-ins as linked lists of DXF groups, and reads, changes, creates,
 * erases and walks them in that form. rbToGroups and groupsToRb convert between the ResBuf chain
 * and a GroupList, and a DxfFiler carries the groups into or out of the object. The entry points
 * that plug-ins call clear t_error first, and a failing one leaves its reason there for lastError.
 * Creation can take several calls: a BLOCK stays open until ENDBLK, and a POLYLINE or an INSERT
 * with attributes until SEQEND, with the unfinished pieces held in one shared MakeState. Table and
 * dictionary walks also keep their positions between calls.
 */
#include "platform/cad/EntityList.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {

// The reason for the last failure, kept separately for each thread. Zero after an unsuccessful
// call means that there was simply nothing to return, such as the end of a walk or a symbol that
// is not in its table.
thread_local int t_error = 0;

int fail(int err)
{
    t_error = err;
    return RTERROR;
}

// The counterpart of fail for functions that return a list: null is the failure value, and the
// code tells it from a plain "not found", which returns null with t_error still 0.
ResBuf* failList(int err)
{
    t_error = err;
    return nullptr;
}

// Turns a name into a stub whose object is present, or null. Erased objects are let through on
// purpose: entDel restores them by name and entNext can go on from one, so a caller that must
// refuse them has to test kErased itself.
ObjectStub* stubOf(const AdsName name)
{
    if (!name) return nullptr;
    ObjectId id;
    if (getObjectId(id, name) != eOk) return nullptr;
    return id.stub() && id.stub()->object ? id.stub() : nullptr;
}

// A null stub gives the name {0, 0}, which entNext in turn reads as "start from the beginning".
void nameOf(ObjectStub* s, AdsName out)
{
    if (!s) {
        out[0] = out[1] = 0;
        return;
    }
    getAdsName(out, ObjectId(s));
}

}  // namespace

int lastError() { return t_error; }

// --- Conversions -----------------------------------------------------------

ResBuf* groupsToRb(const GroupList& groups)
{
    // The chain grows at tail, so the groups keep their order, and an empty list gives null. The
    // records are newly made and the chain belongs to the caller.
    ResBuf* head = nullptr;
    ResBuf* tail = nullptr;
    for (const Group& g : groups) {
        ResBuf* rb = nullptr;
        switch (g.kind) {
        case ValueKind::String: rb = newRbString(g.code, g.s); break;
        case ValueKind::Real: rb = rbReal(g.code, g.d[0]); break;
        // A two-dimensional point has no third coordinate of its own, so z is given as 0.
        case ValueKind::Point: rb = rbPoint(g.code, g.d[0], g.d[1], g.dim == 2 ? 0.0 : g.d[2]); break;
        case ValueKind::Int16:
        case ValueKind::Bool: rb = rbShort(g.code, static_cast<int16_t>(g.i)); break;
        case ValueKind::Int32: rb = rbLong(g.code, static_cast<int32_t>(g.i)); break;
        case ValueKind::Int64:
            rb = newRb(g.code);
            rb->resval.rlong64 = g.i;
            break;
        case ValueKind::Binary:
            rb = newRb(g.code);
            // clen is a 16-bit field, so the length is capped at 32767 and the copy below follows
            // clen, not the size of the source.
            rb->resval.rbinary.clen = static_cast<int16_t>(std::min<size_t>(g.b.size(), 32767));
            rb->resval.rbinary.buf = static_cast<char*>(newBuffer(g.b.size()));
            std::memcpy(rb->resval.rbinary.buf, g.b.data(), static_cast<size_t>(rb->resval.rbinary.clen));
            break;
        case ValueKind::ObjectId:
        case ValueKind::EntityName: {
            AdsName n = {0, 0};
            // A null id leaves the name at {0, 0}, which rbToGroups reads back as a null id.
            if (g.id) getAdsName(n, ObjectId(g.id));
            rb = rbName(g.code, n);
            break;
        }
        case ValueKind::None: rb = newRb(g.code); break;
        }
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
    }
    return head;
}

// The value is read from the union member that the group code calls for, so restype must be a DXF
// code that agrees with the member filled in. On failure groups may hold the part read so far, and
// callers discard it.
ErrorStatus rbToGroups(const ResBuf* list, GroupList& groups)
{
    groups.clear();
    for (const ResBuf* rb = list; rb; rb = rb->rbnext) {
        const int code = rb->restype;
        // List brackets and dotted pairs only give the list its shape and carry no value, so a
        // nested list is flattened into a plain run of groups.
        if (code == RTLB || code == RTLE || code == RTDOTE) continue;
        if (code >= 5000) return eInvalidInput;
        Group g;
        g.code = static_cast<int16_t>(code);
        g.kind = groupCodeType(code);
        switch (g.kind) {
        case ValueKind::String:
            g.s = rb->resval.rstring ? std::u16string(rb->resval.rstring) : std::u16string();
            break;
        case ValueKind::Real: g.d[0] = rb->resval.rreal; break;
        case ValueKind::Point:
            g.d[0] = rb->resval.rpoint[0];
            g.d[1] = rb->resval.rpoint[1];
            g.d[2] = rb->resval.rpoint[2];
            break;
        case ValueKind::Int16:
        case ValueKind::Bool: g.i = rb->resval.rint; break;
        case ValueKind::Int32: g.i = rb->resval.rlong; break;
        case ValueKind::Int64: g.i = rb->resval.rlong64; break;
        case ValueKind::Binary:
            if (rb->resval.rbinary.clen < 0) return eInvalidInput;
            if (rb->resval.rbinary.clen > 0 && !rb->resval.rbinary.buf) return eInvalidInput;
            g.b.assign(rb->resval.rbinary.buf ? rb->resval.rbinary.buf : "", static_cast<size_t>(rb->resval.rbinary.clen));
            break;
        case ValueKind::ObjectId:
        case ValueKind::EntityName: {
            // A zero name is a valid null reference. Any other name has to resolve, or the whole
            // list is refused.
            if (rb->resval.rlname[0] == 0) {
                g.id = nullptr;
                break;
            }
            ObjectId id;
            if (getObjectId(id, rb->resval.rlname) != eOk) return eInvalidInput;
            g.id = id.stub();
            break;
        }
        case ValueKind::None:
            // -3 has no value but marks where the extended data begins, so it is kept for parse
            // and setXData. Other codes without a value type are refused.
            if (code != -3) return eInvalidInput;
            break;
        }
        groups.push_back(std::move(g));
    }
    return eOk;
}

// --- Extended data on objects ------------------------------------------------

ResBuf* Object::xData(std::u16string_view app) const
{
    if (!extras() || extras()->xdata.empty()) return nullptr;
    GroupList out;
    bool take = false;
    for (const Group& g : extras()->xdata) {
        // The decision is made at each 1001 group and holds until the next one, so an application
        // is returned whole or not at all. An empty app takes them all; otherwise app is a
        // wildcard pattern.
        if (g.code == 1001) take = app.empty() || wcMatch(g.s, app);
        if (take) out.push_back(g);
    }
    return out.empty() ? nullptr : groupsToRb(out);
}

namespace {

// Checks extended data: runs of (1001 app) followed by 1000-1071 groups,
// braces of 1002 balanced.
bool validXdata(const GroupList& x, Database* db)
{
    // Follows the nesting of 1002 braces. For example 1001 "A", 1002 "{", 1070, 1002 "}" goes to 1
    // and back to 0 and is valid, while a "}" that comes first would reach -1 and is refused at
    // once.
    int depth = 0;
    bool inApp = false;
    for (const Group& g : x) {
        if (g.code == 1001) {
            // An application may not begin inside an open brace, so each run has to be balanced by
            // itself and can be replaced without touching its neighbours.
            if (depth) return false;
            // With a null db only the form is checked. setXData uses this to tell a malformed list
            // from an unregistered application.
            if (db && !findRecord(db, kRegAppTable, g.s)) return false;
            inApp = true;
            continue;
        }
        if (!inApp || g.code < 1000 || g.code > 1071 || groupCodeType(g.code) == ValueKind::None) return false;
        if (g.code == 1002) {
            if (g.s == u"{") ++depth;
            else if (g.s == u"}") {
                if (--depth < 0) return false;
            } else return false;
        }
        if (g.code == 1004 && g.b.size() > 127) return false;
        if ((g.code == 1000 || g.code == 1001) && g.s.size() > 255) return false;
    }
    return depth == 0;
}

// Replaces the data of each application of add in x.
void mergeXdata(GroupList& x, const GroupList& add)
{
    // The names are folded, so an application is replaced even when the two lists spell it with
    // different case.
    std::vector<std::u16string> apps;
    for (const Group& g : add)
        if (g.code == 1001) apps.push_back(foldName(g.s));
    GroupList keep;
    bool drop = false;
    // First drops from x the runs of every application named in add. With x holding A and B, an
    // add of A alone leaves B, and an add of A with one 1070 group leaves B followed by the new A.
    for (const Group& g : x) {
        if (g.code == 1001) drop = std::find(apps.begin(), apps.end(), foldName(g.s)) != apps.end();
        if (!drop) keep.push_back(g);
    }
    // Applications given with groups take them; alone, they lose theirs.
    for (size_t k = 0; k < add.size(); ++k) {
        if (add[k].code != 1001) continue;
        size_t e = k + 1;
        while (e < add.size() && add[e].code != 1001) ++e;
        if (e > k + 1) keep.insert(keep.end(), add.begin() + static_cast<long>(k), add.begin() + static_cast<long>(e));
    }
    // x is assigned only at the end, once the new list is complete.
    x = std::move(keep);
}

}  // namespace

// Changes only the applications named in the list; the others keep their data. All checks come
// before assertWriteEnabled, so a refused list leaves the object as it was.
ErrorStatus Object::setXData(const ResBuf* list)
{
    GroupList add;
    if (rbToGroups(list, add) != eOk) return eInvalidInput;
    // The list may begin with the -3 marker, as entGet returns it. Only a leading one is dropped;
    // elsewhere its code is below 1000 and fails the check.
    if (!add.empty() && add.front().code == -3) add.erase(add.begin());
    if (!validXdata(add, nullptr)) return eInvalidInput;
    // The form has already passed, so a failure here can only come from an application missing
    // from the database's table, which deserves its own status.
    if (!validXdata(add, database())) return eRegappIdNotFound;
    GroupList x = extras() ? extras()->xdata : GroupList();
    mergeXdata(x, add);
    assertWriteEnabled();
    extrasMake().xdata = std::move(x);
    return eOk;
}

// --- entget ----------------------------------------------------------------

namespace {

// Builds the list that entGet and the dictionary functions return: -1 (the object's name), 0 (its
// type), 330 (its owner), then the object's groups. Extended data is added only for applications
// that match a string in apps; with null apps there is none.
GroupList listOf(const Object* o, const ResBuf* apps)
{
    DxfFiler f(FilerType::EntityList, o->database());
    o->writeAllGroups(&f);
    GroupList g = std::move(f.groups());
    GroupList out;
    out.reserve(g.size() + 4);
    Group self;
    self.code = -1;
    self.kind = ValueKind::EntityName;
    self.id = o->stub();
    out.push_back(self);
    out.push_back(Group(0, widen(dxfNameOf(o))));
    // The owner first, then the handle, as the platform lists them.
    out.push_back(Group(330, o->ownerId()));
    // x becomes the index of the first 1001 group, where the extended data begins, or the size of
    // g when there is none.
    size_t x = g.size();
    for (size_t k = 0; k < g.size(); ++k)
        if (g[k].code == 1001) {
            x = k;
            break;
        }
    bool ownerDone = false;
    for (size_t k = 0; k < x; ++k) {
        // The owner has already been put in front, so the object's own 330 is left out once, or it
        // would be listed twice. It is looked for among the first eight groups only, since a later
        // 330 may be a reference that belongs to the class.
        if (g[k].code == 330 && !ownerDone && k < 8) {
            // The object's own owner group (outside reactor lists).
            bool inReactors = false;
            // The last 102 group before k decides: an opening "{NAME" means inside a list, a
            // closing "}" means outside. In 5, 102 "{NAME", 330, 102 "}", 330 the first 330 stays
            // and the second is taken as the owner.
            for (size_t j = 0; j < k; ++j)
                if (g[j].code == 102) inReactors = g[j].s.size() > 1 && g[j].s[0] == u'{';
            if (!inReactors) {
                ownerDone = true;
                continue;
            }
        }
        out.push_back(g[k]);
    }
    if (apps && x < g.size()) {
        GroupList xd;
        bool take = false;
        for (size_t k = x; k < g.size(); ++k) {
            if (g[k].code == 1001) {
                take = false;
                for (const ResBuf* a = apps; a; a = a->rbnext)
                    if (rbIsString(a->restype) && a->resval.rstring && wcMatch(g[k].s, a->resval.rstring)) take = true;
            }
            if (take) xd.push_back(g[k]);
        }
        // The -3 marker is written only when some application matched, so a list without extended
        // data has no empty marker at its end.
        if (!xd.empty()) {
            Group sentinel;
            sentinel.code = -3;
            sentinel.kind = ValueKind::None;
            out.push_back(sentinel);
            out.insert(out.end(), xd.begin(), xd.end());
        }
    }
    return out;
}

}  // namespace

// The caller owns the returned chain. An exception thrown anywhere in the body becomes
// kErrInternal with a null result, so none passes to the plug-in; the other functions written with
// a try body work the same way.
ResBuf* entGet(const AdsName ent, const ResBuf* apps)
try {
    t_error = 0;
    ObjectStub* s = stubOf(ent);
    if (!s) return failList(kErrInvalidName);
    return groupsToRb(listOf(s->object, apps));
} catch (...) {
    return failList(kErrInternal);
}

// --- Building objects from lists -------------------------------------------

namespace {

// Splits a list into the object's groups and its extended data.
struct Parsed {
    std::u16string type;
    // The object named by group -1: the one entMod changes, and one textBox may take missing
    // groups from. It is null when the list names none.
    ObjectStub* self = nullptr;
    GroupList groups, xdata;
    // Kept apart from xdata being empty: a list may hold -3 with nothing after it.
    bool hasXdata = false;
};

// Everything after -3 goes to xdata, whatever its code, so the extended data must come last in the
// list. The type and the object's own name are taken out of groups, since they are not fields to
// be read by the object.
int parse(const ResBuf* list, Parsed& p)
{
    GroupList g;
    if (rbToGroups(list, g) != eOk) return fail(kErrBadList);
    bool inX = false;
    for (Group& x : g) {
        if (x.code == -3) {
            inX = true;
            p.hasXdata = true;
            continue;
        }
        if (inX) {
            p.xdata.push_back(std::move(x));
            continue;
        }
        if (x.code == -1) {
            p.self = x.id;
            continue;
        }
        if (x.code == 0) {
            p.type = x.s;
            continue;
        }
        if (x.code == -2 || x.code == -4 || x.code < -5) continue;
        p.groups.push_back(std::move(x));
    }
    return RTNORM;
}

// Checks the names a list gives: layer name valid, linetype, text style and
// block existing; colour in range.
int checkNames(Database* db, const GroupList& g, const std::u16string& type)
{
    // type has to be folded already, because it is compared with upper-case names. A layer needs
    // only a valid name, while linetypes, text styles and blocks must exist.
    for (const Group& x : g) {
        switch (x.code) {
        case 8:
            if (!isValidSymbolName(x.s)) return fail(kErrBadValue);
            break;
        case 6:
            if (foldName(x.s) != u"BYLAYER" && foldName(x.s) != u"BYBLOCK" && !findRecord(db, kLinetypeTable, x.s))
                return fail(kErrNotFound);
            break;
        case 7:
            // Only these types are known here to use group 7 as a text style; for others the group
            // passes unchecked. The same holds for group 2, looked up as a block for INSERT alone.
            if ((type == u"TEXT" || type == u"MTEXT" || type == u"ATTDEF" || type == u"ATTRIB") &&
                !findRecord(db, kTextStyleTable, x.s))
                return fail(kErrNotFound);
            break;
        case 2:
            if (type == u"INSERT" && !findRecord(db, kBlockTable, x.s)) return fail(kErrNotFound);
            break;
        case 62:
            // The limits are BYBLOCK (0) and BYLAYER (256), so a negative colour is refused.
            if (x.i < 0 || x.i > 256) return fail(kErrBadValue);
            break;
        default: break;
        }
    }
    return RTNORM;
}

// Finds the class to create for a type name, or null when the type is unknown or its class cannot
// be created.
const ClassInfo* entityClass(const std::u16string& type, const GroupList& g)
{
    const std::string t = narrow(foldName(type));
    // Four classes share the name POLYLINE and the bits of group 70 tell them apart. For example
    // 70 = 9 has neither 64 nor 16 but has 8, so it gives a Polyline3d; without any of these bits,
    // or without group 70, it is a Polyline2d.
    if (t == "POLYLINE") {
        for (const Group& x : g)
            if (x.code == 70) {
                if (x.i & 64) return PolyFaceMesh::desc();
                if (x.i & 16) return PolygonMesh::desc();
                if (x.i & 8) return Polyline3d::desc();
            }
        return Polyline2d::desc();
    }
    const ClassInfo* c = findClassByDxfName(t);
    if (!c || !c->create) return nullptr;
    return c;
}

// Codes that belong to the AcDbEntity part of an entity. merged uses this to decide where a
// property goes that the object did not have before.
bool isCommonCode(int code)
{
    switch (code) {
    case 6: case 8: case 48: case 60: case 62: case 67: case 284: case 347: case 348: case 370: case 390:
    case 420: case 430: case 440:
        return true;
    default:
        return false;
    }
}

// The groups a list replaces in an object's current groups: a list with
// the class's subclass markers is the whole object; a partial list
// replaces the groups of its codes in order.
GroupList merged(const GroupList& current, const GroupList& given)
{
    // A subclass marker other than AcDbEntity makes the list complete: it is used as it stands,
    // and nothing missing from it is filled in from the current groups.
    bool full = false;
    for (const Group& g : given)
        if (g.code == 100 && g.s != u"AcDbEntity") full = true;
    if (full) return given;
    GroupList out = current;
    // Keeps the given groups of one code in their order, so the first replaces the first
    // occurrence, the second the second, and so on. The pointers lead into given, which does not
    // change here.
    std::map<int, std::vector<const Group*>> byCode;
    for (const Group& g : given) byCode[g.code].push_back(&g);
    for (auto& [code, list] : byCode) {
        // used counts the given groups already placed, and last is the index of the latest one;
        // last equal to out.size() means that the code has not been found. When fewer are given
        // than the object has, the remaining current ones stay.
        size_t used = 0;
        size_t last = out.size();
        for (size_t k = 0; k < out.size(); ++k)
            if (out[k].code == code) {
                if (used < list.size()) {
                    out[k] = *list[used++];
                    last = k;
                }
            }
        if (last == out.size() && isCommonCode(code)) {
            // A property of every entity goes with the others, before the
            // class's own groups.
            for (size_t k = 0; k < out.size(); ++k)
                if (out[k].code == 100 && out[k].s == u"AcDbEntity") {
                    // Looks for the end of the AcDbEntity part. With 100 AcDbEntity, 8, 100
                    // AcDbLine, 10, 11 and a given 62, e stops at 2 and last is 1, so the colour
                    // goes in at 2, after the layer and before the line's own groups.
                    size_t e = k + 1;
                    while (e < out.size() && out[e].code != 100) ++e;
                    last = e - 1;
                    break;
                }
        }
        // Groups beyond the current occurrences go in right after the last one. If three points
        // sit at 5, 7 and 9 and four are given, the fourth is inserted at 10; a code with no place
        // of its own goes to the end.
        for (; used < list.size(); ++used) {
            const size_t at = last == out.size() ? out.size() : last + 1;
            out.insert(out.begin() + static_cast<long>(at), *list[used]);
            last = at;
        }
    }
    return out;
}

}  // namespace

// Changes an object by writing out its current groups, merging the given ones into them and
// reading the result back into the same object. The list and its names are checked before the
// object is opened for writing, so a refused list changes nothing.
int entMod(const ResBuf* list)
try {
    t_error = 0;
    Parsed p;
    if (parse(list, p) != RTNORM) return RTERROR;
    if (!p.self || !p.self->object) return fail(kErrInvalidName);
    if (p.self->flags & ObjectStub::kErased) return fail(kErrErased);
    Object* obj = p.self->object;
    Database* db = obj->database();
    // The type may be left out, but if given it has to be the object's own: a list cannot turn one
    // kind of object into another.
    if (!p.type.empty() && foldName(p.type) != foldName(widen(dxfNameOf(obj)))) return fail(kErrBadList);
    if (checkNames(db, p.groups, foldName(widen(dxfNameOf(obj)))) != RTNORM) return RTERROR;
    if (p.hasXdata && !validXdata(p.xdata, db)) return fail(kErrBadValue);
    // The current groups (without the owner, handle and reactors).
    DxfFiler cur(FilerType::EntityList, db);
    obj->writeAllGroups(&cur);
    GroupList now;
    GroupList oldX;
    bool inX = false;
    // Extended data is separated at the first 1001 because it is merged by application, not code
    // by code as merged does.
    for (const Group& g : cur.groups()) {
        if (g.code == 1001) inX = true;
        if (inX) oldX.push_back(g);
        else now.push_back(g);
    }
    // Handle (5), owner (330), lists in braces (102) and 360 cannot be changed this way. The
    // object's current groups still contain them, so the same filter is applied again when the
    // merged list is copied to the filer.
    GroupList given;
    for (const Group& g : p.groups)
        if (g.code != 5 && g.code != 330 && g.code != 102 && g.code != 360) given.push_back(g);
    GroupList next = merged(now, given);
    Object* o = nullptr;
    if (openObject(o, ObjectId(p.self), OpenMode::Write) != eOk) return fail(kErrInternal);
    o->assertWriteEnabled();
    // Saved before the groups are read back, because the codes that hold them have been filtered
    // out and the filer cannot supply them.
    const std::vector<ObjectId> reactors = o->persistentReactors();
    const ObjectId dict = o->extensionDictionary();
    const ObjectId owner = o->ownerId();
    // The object's own part (owner, reactors, dictionary) is kept.
    DxfFiler in(FilerType::EntityList, db);
    for (const Group& g : next)
        if (g.code != 5 && g.code != 330 && g.code != 102 && g.code != 360) in.groups().push_back(g);
    // Without a -3 in the list the old extended data goes back unchanged; with one, only the
    // applications it names are replaced.
    if (p.hasXdata) mergeXdata(oldX, p.xdata);
    for (const Group& g : oldX) in.groups().push_back(g);
    o->readAllGroups(&in);
    // From here on the object's ties to the rest of the database are put back: the owner first,
    // then the reactors and extension dictionary when there were any.
    o->setOwnerStub(owner.stub());
    if (!reactors.empty() || dict.stub()) {
        ObjectExtras& e = o->extrasMake();
        e.persistentReactors.clear();
        for (ObjectId r : reactors) e.persistentReactors.push_back(r.stub());
        e.extDict = dict.stub();
    }
    // The groups hold names, and this ties the names of blocks and styles to their records in db.
    if (auto* e = objectCast<Entity>(o)) e->resolveReferences(db);
    o->close();
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

namespace {

// What entmake is in the middle of.
struct MakeState {
    // The database the unfinished pieces were made for; makeOne drops them when the working
    // database changes.
    Database* db = nullptr;
    Entity* complex = nullptr;  // POLYLINE or INSERT waiting for SEQEND
    // Owned here until ENDBLK takes it. It is in no table yet, so deleting it is enough to abandon
    // the block.
    BlockTableRecord* block = nullptr;  // block waiting for ENDBLK
    // Finished entities of the open block, owned here until ENDBLK appends them. The list has to
    // be cleared after they are handed over, or the next reset would delete objects that belong to
    // the database.
    std::vector<Entity*> blockEntities;
    bool paper = false;

    // Abandons everything unfinished. db and paper are left as they are: makeOne sets the first
    // itself, and the second is set with each new complex entity.
    void reset()
    {
        delete complex;
        complex = nullptr;
        delete block;
        block = nullptr;
        for (Entity* e : blockEntities) delete e;
        blockEntities.clear();
    }
};

// One state for the whole process, shared by entMake and entMakeX, so a sequence may mix calls of
// the two. Unlike t_error it is not kept per thread.
MakeState& makeState()
{
    static MakeState s;
    return s;
}

// Creates an object from the parsed groups without adding it to the database. The caller owns the
// result and has to delete it if it cannot be stored.
Object* build(Database* db, const Parsed& p, const ClassInfo* cls)
{
    Object* o = cls->create();
    DxfFiler f(FilerType::EntityList, db);
    // A new object must not take over the handle, owner or reactors of the object a list was
    // copied from, so a list from entGet can be used to make a copy.
    for (const Group& g : p.groups)
        if (g.code != 5 && g.code != 330 && g.code != 102 && g.code != 360) f.groups().push_back(g);
    for (const Group& g : p.xdata) f.groups().push_back(g);
    o->readAllGroups(&f);
    return o;
}

// Appends to paper space when paper is set, otherwise to the current space. When it fails, the
// callers still own e and delete it.
ErrorStatus appendToSpace(Database* db, Entity* e, bool paper, ObjectId& id)
{
    BlockTableRecord* b = nullptr;
    ErrorStatus es = openObject(b, paper ? db->paperSpaceId() : db->currentSpaceId(), OpenMode::Write);
    if (es != eOk) return es;
    es = b->appendEntity(id, e);
    b->close();
    return es;
}

// The first free number for a *U name: with *U1 and *U2 present it returns 3. A gap left between
// the names is used again.
int anonymousCounter(Database* db)
{
    int n = 1;
    while (findRecord(db, kBlockTable, u"*U" + widen(std::to_string(n)))) ++n;
    return n;
}

// Handles one list of a sequence. The order of the cases matters: blocks first, then table
// records, sub-entities, and last whole entities and other objects. made receives the new object's
// stub, and stays null for pieces that only wait in MakeState.
int makeOne(const ResBuf* list, std::u16string* blockName, ObjectStub** made)
{
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    MakeState& st = makeState();
    if (st.db != db) {
        st.reset();
        st.db = db;
    }
    Parsed p;
    if (parse(list, p) != RTNORM) return RTERROR;
    if (p.type.empty()) return fail(kErrBadList);
    const std::u16string type = foldName(p.type);
    if (checkNames(db, p.groups, type) != RTNORM) return RTERROR;
    if (p.hasXdata && !validXdata(p.xdata, db)) return fail(kErrBadValue);
    bool paper = false;
    for (const Group& g : p.groups)
        if (g.code == 67) paper = g.i != 0;

    // Blocks.
    if (type == u"BLOCK") {
        // Blocks cannot be nested, and a block cannot begin inside a polyline or insert. Both the
        // old and the new sequence are given up, so the caller has to start again from BLOCK.
        if (st.block || st.complex) {
            st.reset();
            return fail(kErrComplex);
        }
        st.block = new BlockTableRecord();
        for (const Group& g : p.groups) {
            if (g.code == 2) st.block->setNameDirect(g.s);
            else if (g.code == 70) st.block->setBlockFlags(static_cast<int>(g.i));
            else if (g.code == 10) st.block->setOrigin(g.point());
            else if (g.code == 1) st.block->setPathName(g.s);
            else if (g.code == 4) st.block->setComments(g.s);
        }
        // An anonymous block gets its real name at ENDBLK, so whatever name it has now is not
        // checked.
        const bool anonymous = (st.block->blockFlags() & 1) || (!st.block->name().empty() && st.block->name()[0] == u'*');
        if (!anonymous && (st.block->name().empty() || !isValidSymbolName(st.block->name()))) {
            st.reset();
            return fail(kErrBadValue);
        }
        return RTNORM;
    }
    if (type == u"ENDBLK") {
        if (!st.block || st.complex) {
            st.reset();
            return fail(kErrComplex);
        }
        BlockTableRecord* b = st.block;
        // The block leaves the state first, because the failure path below deletes b and then
        // calls reset, which would otherwise delete it a second time.
        st.block = nullptr;
        // Flag 1, an empty name or a leading * all mean anonymous. The block always gets a new *U
        // name, so it cannot replace an existing block; blockName tells the caller which one.
        if ((b->blockFlags() & 1) || b->name().empty() || b->name()[0] == u'*') {
            b->setNameDirect(u"*U" + widen(std::to_string(anonymousCounter(db))));
            b->setBlockFlags(b->blockFlags() | 1);
        }
        auto* table = objectCast<SymbolTable>(peek(db->blockTableId()));
        // A block of the same name is replaced.
        ObjectId old;
        if (table->getAt(b->name(), old) == eOk) {
            BlockTableRecord* ob = nullptr;
            if (openObject(ob, old, OpenMode::Write) == eOk) {
                // The existing record is kept and only its contents are exchanged, so its id stays
                // the same for inserts that refer to it.
                for (ObjectId e : ob->entityIds()) {
                    Object* eo = nullptr;
                    if (openObject(eo, e, OpenMode::Write) == eOk) {
                        eo->erase();
                        eo->close();
                    }
                }
                ob->setOrigin(b->origin());
                for (Entity* e : st.blockEntities) ob->appendEntity(e);
                st.blockEntities.clear();
                if (blockName) *blockName = ob->name();
                ob->close();
            }
            // Only the name, origin and entities of b were needed; the record itself never joined
            // the table.
            delete b;
            return RTNORM;
        }
        SymbolTable* t = nullptr;
        if (openObject(t, db->blockTableId(), OpenMode::Write) != eOk) {
            delete b;
            return fail(kErrInternal);
        }
        ObjectId id;
        ErrorStatus es = t->add(id, b);
        t->close();
        if (es != eOk) {
            delete b;
            // The name was refused, so the entities waiting for this block have nowhere to go and
            // are deleted with the rest of the state.
            st.reset();
            return fail(es == eDuplicateKey ? kErrDuplicate : kErrBadValue);
        }
        // The entities are appended only after the record has been accepted, so a failed add
        // leaves none to take back out.
        for (Entity* e : st.blockEntities) {
            b->appendEntity(e);
            if (objectCast<AttributeDefinition>(e)) b->setHasAttributeDefinitions(true);
        }
        st.blockEntities.clear();
        if (blockName) *blockName = b->name();
        if (made) *made = id.stub();
        return RTNORM;
    }

    // Table records.
    const int kind = tableKindOf(narrow(type));
    // Placed before the test for an unfinished polyline or insert, so a layer or style can be made
    // in the middle of a sequence without breaking it.
    if (kind >= 0 && kind != kBlockTable) {
        const ClassInfo* c = findClassByDxfName(narrow(type));
        if (!c || !c->create) return fail(kErrBadList);
        auto* rec = static_cast<SymbolTableRecord*>(build(db, p, c));
        SymbolTable* t = nullptr;
        if (openObject(t, db->symbolTableId(kind), OpenMode::Write) != eOk) {
            delete rec;
            return fail(kErrInternal);
        }
        ObjectId id;
        ErrorStatus es = t->add(id, rec);
        t->close();
        if (es != eOk) {
            // The table has not taken the record, so it is still ours to delete.
            delete rec;
            return fail(es == eDuplicateKey ? kErrDuplicate : kErrBadValue);
        }
        if (made) *made = id.stub();
        return RTNORM;
    }

    // Sub-entities and the end of complex entities.
    if (type == u"VERTEX" || type == u"ATTRIB" || type == u"SEQEND") {
        if (!st.complex) return fail(kErrComplex);
        if (type == u"SEQEND") {
            // The SEQEND list only ends the sequence; none of its groups is used. The polyline or
            // insert now goes to the open block if there is one, and otherwise straight into the
            // space.
            Entity* e = st.complex;
            st.complex = nullptr;
            ObjectId id;
            ErrorStatus es;
            if (st.block) {
                st.blockEntities.push_back(e);
                es = eOk;
            } else {
                // Uses the space remembered from the first list of the sequence; a group 67 in the
                // SEQEND list has no effect.
                es = appendToSpace(db, e, st.paper, id);
            }
            if (es != eOk) {
                delete e;
                return fail(kErrInternal);
            }
            if (made) *made = id.stub();
            return RTNORM;
        }
        if (type == u"VERTEX") {
            auto* pl = objectCast<PolylineBase>(st.complex);
            if (!pl) {
                // A vertex after an insert, or an attribute after a polyline, gives up the whole
                // sequence, including an open block and its entities.
                st.reset();
                return fail(kErrComplex);
            }
            auto* v = static_cast<Vertex*>(build(db, p, Vertex::desc()));
            pl->appendVertex(v);
            return RTNORM;
        }
        auto* br = objectCast<BlockReference>(st.complex);
        if (!br) {
            st.reset();
            return fail(kErrComplex);
        }
        auto* a = static_cast<Attribute*>(build(db, p, Attribute::desc()));
        br->appendAttribute(a);
        return RTNORM;
    }
    if (st.complex) {
        // A new entity before the SEQEND: the complex entity is abandoned.
        delete st.complex;
        // The new entity is refused as well and has to be sent again. An open block stays open,
        // with the entities it already has.
        st.complex = nullptr;
        return fail(kErrComplex);
    }

    const ClassInfo* cls = entityClass(p.type, p.groups);
    if (!cls) return fail(kErrBadList);
    Object* o = build(db, p, cls);
    if (!objectCast<Entity>(o)) {
        // A non-graphical object: made without owner (entmakex).
        ObjectId id;
        if (db->addObject(id, o) != eOk) {
            delete o;
            return fail(kErrInternal);
        }
        if (made) *made = id.stub();
        return RTNORM;
    }
    auto* e = static_cast<Entity*>(o);
    // A dimension without its block gets its picture drawn.
    if (auto* dim = objectCast<Dimension>(e)) dim->addSubclassMarkers();
    if (auto* dim = objectCast<Dimension>(e); dim && dim->dimBlockName().empty()) {
        // Group 11 in the list means that the caller has placed the text, and makeBlock is told
        // so.
        const bool textPlaced = std::any_of(p.groups.begin(), p.groups.end(), [](const Group& g) { return g.code == 11; });
        if (dim->makeBlock(db, textPlaced).isNull()) {
            delete e;
            return fail(kErrBadValue);
        }
    }
    // An insert waits for its attributes only when group 66 is not zero. Polylines always wait,
    // whatever group 66 says.
    bool follows = false;
    for (const Group& g : p.groups)
        if (g.code == 66) follows = g.i != 0;
    if (objectCast<PolylineBase>(e) || (objectCast<BlockReference>(e) && follows)) {
        // Nothing reaches the database before SEQEND, so until then entMakeX returns an empty name
        // for this entity.
        st.complex = e;
        st.paper = paper;
        return RTNORM;
    }
    if (st.block) {
        st.blockEntities.push_back(e);
        return RTNORM;
    }
    ObjectId id;
    if (appendToSpace(db, e, paper, id) != eOk) {
        delete e;
        return fail(kErrInternal);
    }
    if (made) *made = id.stub();
    return RTNORM;
}

}  // namespace

int entMake(const ResBuf* list, std::u16string* blockName)
try {
    t_error = 0;
    return makeOne(list, blockName, nullptr);
} catch (...) {
    return fail(kErrInternal);
}

int entMakeX(const ResBuf* list, AdsName result)
try {
    t_error = 0;
    ObjectStub* s = nullptr;
    const int rc = makeOne(list, nullptr, &s);
    // Set on failure too, so result never keeps an old name: it is {0, 0} unless an object was
    // stored.
    if (result) nameOf(s, result);
    return rc;
} catch (...) {
    return fail(kErrInternal);
}

// Measures a text by building a temporary one from the list; nothing is added to the database.
// When the list names an existing object, that object supplies the groups the list leaves out, so
// a partial list is enough to ask what a change would give.
int textBox(const ResBuf* list, Point3& lowerLeft, Point3& upperRight)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    Parsed p;
    if (parse(list, p) != RTNORM) return RTERROR;
    GroupList groups = p.groups;
    if (p.self && p.self->object) {
        DxfFiler cur(FilerType::EntityList, db);
        p.self->object->writeAllGroups(&cur);
        GroupList now;
        for (const Group& g : cur.groups()) {
            if (g.code == 1001) break;
            now.push_back(g);
        }
        groups = merged(now, p.groups);
        if (p.type.empty()) p.type = widen(dxfNameOf(p.self->object));
    }
    const std::u16string type = p.type.empty() ? u"TEXT" : foldName(p.type);
    const ClassInfo* cls = type == u"TEXT" ? Text::desc() : type == u"ATTDEF" ? AttributeDefinition::desc()
                         : type == u"ATTRIB" ? Attribute::desc() : nullptr;
    if (!cls) return fail(kErrBadList);
    p.groups = std::move(groups);
    p.xdata.clear();
    std::unique_ptr<Text> t(static_cast<Text*>(build(db, p, cls)));
    // Looks in the merged groups, so values that come from an existing object count as given and
    // are not replaced by the defaults below.
    auto given = [&](int code) {
        return std::any_of(p.groups.begin(), p.groups.end(), [&](const Group& g) { return g.code == code; });
    };
    auto* style = objectCast<TextStyleTableRecord>(peek(t->textStyle()));
    if (!given(7)) {
        const std::u16string current = db->headerString("$TEXTSTYLE");
        if (auto* s = objectCast<TextStyleTableRecord>(peek(findRecord(db, kTextStyleTable, current)))) style = s;
    }
    // A style with a fixed height, above 0, decides the height; otherwise it is the drawing's
    // current text size, or 2.5 if the header has none.
    if (!given(40)) t->setHeight(style && style->textSize() > 0 ? style->textSize() : db->headerReal("$TEXTSIZE", 2.5));
    if (!given(41) && style) t->setWidthFactor(style->xScale());
    t->textBox(lowerLeft, upperRight);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

// A toggle: a live object is erased and an erased one is restored, so two calls bring it back.
int entDel(const AdsName ent)
try {
    t_error = 0;
    ObjectStub* s = stubOf(ent);
    if (!s) return fail(kErrInvalidName);
    Object* o = s->object;
    // Vertices, sequence ends and attributes of an insert live and die with their owner, so they
    // are refused. An attribute whose owner is not a block reference can be erased by itself.
    if (objectCast<Vertex>(o) || objectCast<SequenceEnd>(o) ||
        (objectCast<Attribute>(o) && objectCast<BlockReference>(peek(o->ownerId()))))
        return fail(kErrSubEntity);
    // The last argument allows an erased object to be opened, without which nothing could be
    // restored.
    if (openObject(o, ObjectId(s), OpenMode::Write, true) != eOk) return fail(kErrInternal);
    const bool erasing = !o->isErased();
    ErrorStatus es = o->erase(erasing);
    o->close();
    return es == eOk ? RTNORM : fail(kErrInternal);
} catch (...) {
    return fail(kErrInternal);
}

// --- Walking entities ------------------------------------------------------

namespace {

std::vector<ObjectStub*> spaces(Database* db)
{
    std::vector<ObjectStub*> r;
    // Model space is always r[0]. The loop below compares with it because its block is a record of
    // the same table and would otherwise be listed twice.
    r.push_back(db->modelSpaceId().stub());
    // Paper-space layouts in tab order.
    auto* t = objectCast<SymbolTable>(peek(db->blockTableId()));
    if (t)
        for (ObjectId id : t->recordIds()) {
            auto* b = objectCast<BlockTableRecord>(peek(id));
            if (b && b->isLayout() && id.stub() != r[0]) r.push_back(id.stub());
        }
    return r;
}

// Erased entities keep their place in the lists of their block, so every walk has to skip them
// with this test.
bool alive(const ObjectStub* s) { return s && s->object && !(s->flags & ObjectStub::kErased); }

// Returns the vertices of a polyline or the attributes of an insert, and null for anything else.
// seqend is written only when the result is not null; the list stays the object's own.
const std::vector<ObjectStub*>* subsOf(Object* o, ObjectStub** seqend)
{
    if (auto* p = objectCast<PolylineBase>(o)) {
        *seqend = p->seqendId().stub();
        return &p->subStubs();
    }
    if (auto* b = objectCast<BlockReference>(o)) {
        *seqend = b->seqendId().stub();
        return &b->subStubs();
    }
    return nullptr;
}

ObjectStub* firstSub(Object* o)
{
    ObjectStub* se = nullptr;
    const auto* subs = subsOf(o, &se);
    if (!subs) return nullptr;
    for (ObjectStub* s : *subs)
        if (alive(s)) return s;
    return nullptr;  // nothing to walk into (an insert without attributes)
}

// The main entity after s in its block, or in the next space.
ObjectStub* nextMain(Database* db, ObjectStub* s)
{
    auto* b = objectCast<BlockTableRecord>(peek(s->object->ownerId()));
    if (!b) return nullptr;
    const auto& list = b->entityStubs();
    // The index stored in the object avoids a search at each step of a walk. It is only believed
    // if s really stands there; otherwise the list is searched.
    size_t k = s->object->index();
    if (k >= list.size() || list[k] != s) {
        k = static_cast<size_t>(std::find(list.begin(), list.end(), s) - list.begin());
        if (k >= list.size()) return nullptr;
    }
    for (size_t j = k + 1; j < list.size(); ++j)
        if (alive(list[j])) return list[j];
    if (!b->isLayout()) return nullptr;  // the end of a block definition
    // Only layouts get here, so a walk runs from model space through the paper spaces, passing
    // over empty ones, and never enters a block definition by itself.
    auto sp = spaces(db);
    auto it = std::find(sp.begin(), sp.end(), b->stub());
    for (++it; it < sp.end(); ++it) {
        auto* nb = objectCast<BlockTableRecord>(peek(*it));
        if (!nb) continue;
        for (ObjectStub* x : nb->entityStubs())
            if (alive(x)) return x;
    }
    return nullptr;
}

}  // namespace

// Walks main entities and their sub-entities as one sequence. For a polyline with two vertices
// followed by a line the order is polyline, vertex, vertex, SEQEND, line. The starting entity may
// be erased, so a caller can erase while walking.
int entNext(const AdsName ent, AdsName result)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    ObjectStub* found = nullptr;
    if (!ent || ent[0] == 0) {
        for (ObjectStub* sp : spaces(db)) {
            auto* b = objectCast<BlockTableRecord>(peek(sp));
            if (!b) continue;
            for (ObjectStub* x : b->entityStubs())
                if (alive(x)) {
                    found = x;
                    break;
                }
            if (found) break;
        }
    } else {
        ObjectStub* s = stubOf(ent);
        if (!s) return fail(kErrInvalidName);
        Object* o = s->object;
        Object* owner = peek(o->ownerId());
        ObjectStub* se = nullptr;
        const auto* subs = owner ? subsOf(owner, &se) : nullptr;
        // A sub-entity is recognised by its owner being a polyline or insert. For ordinary
        // entities the owner is a block record, subs is null and the walk goes on in that block.
        if (subs && (objectCast<Vertex>(o) || objectCast<Attribute>(o) || objectCast<SequenceEnd>(o))) {
            if (objectCast<SequenceEnd>(o)) {
                found = nextMain(db, owner->stub());
            } else {
                auto it = std::find(subs->begin(), subs->end(), s);
                for (++it; it < subs->end(); ++it)
                    if (alive(*it)) {
                        found = *it;
                        break;
                    }
                // After the last live sub-entity comes the SEQEND if there is a live one;
                // otherwise the walk leaves the owner and goes on with the entity after it.
                if (!found) found = alive(se) ? se : nextMain(db, owner->stub());
            }
        } else {
            found = firstSub(o);
            if (!found) found = nextMain(db, s);
        }
    }
    // The end of the walk is RTERROR with lastError at 0, which tells it from a bad name or a
    // missing database.
    if (!found) {
        t_error = 0;
        return RTERROR;
    }
    nameOf(found, result);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

int entLast(AdsName result)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    ObjectStub* last = db->lastEntity().stub();
    // If the recorded last entity is missing or erased, the live entity with the highest handle is
    // taken instead, since handles grow as objects are made. Entities inside block definitions are
    // not considered.
    if (!alive(last)) {
        last = nullptr;
        for (ObjectStub* sp : spaces(db)) {
            auto* b = objectCast<BlockTableRecord>(peek(sp));
            if (!b) continue;
            for (ObjectStub* x : b->entityStubs())
                if (alive(x) && (!last || x->handle > last->handle)) last = x;
        }
    }
    if (!last) return RTERROR;
    nameOf(last, result);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

int handEnt(std::u16string_view handle, AdsName result)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    const Handle h = Handle::fromText(handle);
    ObjectId id;
    if (h.isNull() || db->getObjectId(id, h) != eOk) return fail(kErrInvalidName);
    nameOf(id.stub(), result);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

int entUpd(const AdsName ent)
{
    t_error = 0;
    return stubOf(ent) ? RTNORM : fail(kErrInvalidName);
}

// --- Tables ----------------------------------------------------------------

namespace {

// BLOCK_RECORD is refused by returning -1, the same as for an unknown name; callers reach the
// blocks through BLOCK.
int kindOfTable(std::u16string_view table)
{
    const std::string t = narrow(foldName(table));
    if (t == "BLOCK_RECORD") return -1;
    return tableKindOf(t);
}

// The short form of a record for tblSearch and tblNext. Handles, owners, subclass markers, lists
// in braces and extended data are left out; entGet with the name from tblObjName gives the full
// list.
GroupList recordList(Database* db, const SymbolTableRecord* r, int kind)
{
    GroupList out;
    out.push_back(Group(0, kind == kBlockTable ? std::u16string(u"BLOCK") : widen(tableName(kind))));
    if (auto* b = kind == kBlockTable ? objectCast<BlockTableRecord>(r) : nullptr) {
        out.push_back(Group(2, b->name()));
        out.push_back(Group(70, int64_t(b->blockFlags())));
        out.push_back(Group(10, b->origin()));
        if (!b->pathName().empty()) out.push_back(Group(1, b->pathName()));
        if (!b->comments().empty()) out.push_back(Group(4, b->comments()));
        // Group -2 names the first live entity, from which entNext can walk the definition. A
        // block without live entities has no such group.
        ObjectStub* first = nullptr;
        for (ObjectStub* s : b->entityStubs())
            if (alive(s)) {
                first = s;
                break;
            }
        Group g;
        g.code = -2;
        g.kind = ValueKind::EntityName;
        g.id = first;
        if (first) out.push_back(g);
        return out;
    }
    DxfFiler f(FilerType::EntityList, db);
    r->writeAllGroups(&f);
    bool inApp = false;
    for (const Group& g : f.groups()) {
        if (g.code == 102) {
            inApp = !g.s.empty() && g.s[0] == u'{';
            continue;
        }
        if (inApp || g.code == 5 || g.code == 105 || g.code == 100 || g.code == 330 || g.code == 360) continue;
        if (g.code >= 1000) break;
        out.push_back(g);
    }
    return out;
}

struct TableCursor {
    Database* db = nullptr;
    // The index in recordIds() to be read next, one for each table kind. The array is indexed by
    // kind directly, so kinds have to stay below its size.
    size_t next[9] = {0};
};

TableCursor& cursors()
{
    static TableCursor c;
    return c;
}

}  // namespace

ResBuf* tblSearch(std::u16string_view table, std::u16string_view symbol, bool setNext)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return failList(kErrNoDatabase);
    const int kind = kindOfTable(table);
    if (kind < 0) return failList(kErrBadValue);
    ObjectStub* s = findRecord(db, kind, symbol);
    // A symbol that does not exist is no error here: the result is null and lastError stays 0.
    // tblObjName reports kErrNotFound in the same case.
    if (!s) return nullptr;
    if (setNext) {
        auto* t = objectCast<SymbolTable>(peek(db->symbolTableId(kind)));
        if (!t) return nullptr;
        auto ids = t->recordIds();
        TableCursor& c = cursors();
        // Positions belong to one database, so on a change all of them go back to 0, not only that
        // of this table.
        if (c.db != db) c = TableCursor{db};
        // Points past the record found: with A, B, C and a search for B, the position becomes 2
        // and the next tblNext returns C.
        for (size_t k = 0; k < ids.size(); ++k)
            if (ids[k].stub() == s) c.next[kind] = k + 1;
    }
    auto* r = objectCast<SymbolTableRecord>(s->object);
    return r ? groupsToRb(recordList(db, r, kind)) : nullptr;
} catch (...) {
    return failList(kErrInternal);
}

ResBuf* tblNext(std::u16string_view table, bool rewind)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return failList(kErrNoDatabase);
    const int kind = kindOfTable(table);
    if (kind < 0) return failList(kErrBadValue);
    auto* t = objectCast<SymbolTable>(peek(db->symbolTableId(kind)));
    if (!t) return nullptr;
    TableCursor& c = cursors();
    if (c.db != db) c = TableCursor{db};
    if (rewind) c.next[kind] = 0;
    auto ids = t->recordIds();
    // The platform does not list the BYBLOCK and BYLAYER linetypes, nor
    // the model and paper space blocks.
    while (c.next[kind] < ids.size()) {
        // The position moves on before the record is tested, so skipped records are not met again
        // and the next call starts after the one returned.
        auto* r = objectCast<SymbolTableRecord>(peek(ids[c.next[kind]++]));
        if (!r) continue;
        const std::u16string n = foldName(r->name());
        if (kind == kLinetypeTable && (n == u"BYBLOCK" || n == u"BYLAYER")) continue;
        if (kind == kBlockTable && (n.rfind(u"*MODEL_SPACE", 0) == 0 || n.rfind(u"*PAPER_SPACE", 0) == 0)) continue;
        return groupsToRb(recordList(db, r, kind));
    }
    return nullptr;
} catch (...) {
    return failList(kErrInternal);
}

int tblObjName(std::u16string_view table, std::u16string_view symbol, AdsName result)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    const int kind = kindOfTable(table);
    if (kind < 0) return fail(kErrBadValue);
    ObjectStub* s = findRecord(db, kind, symbol);
    if (!s) return fail(kErrNotFound);
    nameOf(s, result);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

// --- Dictionaries ----------------------------------------------------------

int namedObjDict(AdsName result)
{
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    nameOf(db->namedObjectsDictionaryId().stub(), result);
    return RTNORM;
}

namespace {

// Null for a bad name, an object that is not a dictionary, or an erased dictionary.
Dictionary* dictOf(const AdsName name)
{
    ObjectStub* s = stubOf(name);
    return s && !(s->flags & ObjectStub::kErased) ? objectCast<Dictionary>(s->object) : nullptr;
}

// One position for each dictionary, so several can be walked at the same time, unlike the table
// positions, which are dropped when the database changes.
std::map<ObjectStub*, size_t>& dictCursors()
{
    static std::map<ObjectStub*, size_t> c;
    return c;
}

}  // namespace

ResBuf* dictSearch(const AdsName dict, std::u16string_view key, bool setNext)
try {
    t_error = 0;
    Dictionary* d = dictOf(dict);
    if (!d) return failList(kErrInvalidName);
    ObjectId id;
    if (d->getAt(key, id) != eOk) return nullptr;
    // As in tblSearch, the position goes just past the entry found, so that dictNext continues
    // after it.
    if (setNext) {
        auto e = d->entries();
        for (size_t k = 0; k < e.size(); ++k)
            if (e[k].second == id) dictCursors()[d->stub()] = k + 1;
    }
    return groupsToRb(listOf(peek(id), nullptr));
} catch (...) {
    return failList(kErrInternal);
}

ResBuf* dictNext(const AdsName dict, bool rewind)
try {
    t_error = 0;
    Dictionary* d = dictOf(dict);
    if (!d) return failList(kErrInvalidName);
    // A dictionary met for the first time gets a position of 0. The position is stored in the map
    // through the reference, so the increment below lasts until the next call.
    size_t& c = dictCursors()[d->stub()];
    if (rewind) c = 0;
    auto e = d->entries();
    // The position stays at the end, so further calls also return null until rewind is set.
    // Entries added at the end in the meantime would still be returned.
    if (c >= e.size()) return nullptr;
    return groupsToRb(listOf(peek(e[c++].second), nullptr));
} catch (...) {
    return failList(kErrInternal);
}

int dictAdd(const AdsName dict, std::u16string_view key, const AdsName obj)
try {
    t_error = 0;
    ObjectStub* ds = stubOf(dict);
    ObjectStub* os = stubOf(obj);
    if (!ds || !objectCast<Dictionary>(ds->object) || !os) return fail(kErrInvalidName);
    // A dictionary entry refers to an object of its own database, so one from another database is
    // refused before the dictionary is opened.
    if (os->db != ds->db) return fail(kErrBadValue);
    Dictionary* d = nullptr;
    if (openObject(d, ObjectId(ds), OpenMode::Write) != eOk) return fail(kErrInternal);
    ErrorStatus es = d->setAt(key, ObjectId(os));
    d->close();
    if (es == eDuplicateKey) return fail(kErrDuplicate);
    if (es != eOk) return fail(kErrBadValue);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

int dictRemove(const AdsName dict, std::u16string_view key)
try {
    t_error = 0;
    ObjectStub* ds = stubOf(dict);
    if (!ds || !objectCast<Dictionary>(ds->object)) return fail(kErrInvalidName);
    Dictionary* d = nullptr;
    if (openObject(d, ObjectId(ds), OpenMode::Write) != eOk) return fail(kErrInternal);
    ObjectId removed;
    ErrorStatus es = d->remove(key, &removed);
    d->close();
    if (es != eOk) return fail(kErrNotFound);
    // The object leaves its owner (it is not erased).
    if (Object* o = peek(removed)) o->setOwnerStub(nullptr);
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

// A new key that is already in use gives kErrDuplicate; any other refusal is reported as
// kErrNotFound.
int dictRename(const AdsName dict, std::u16string_view oldKey, std::u16string_view newKey)
try {
    t_error = 0;
    ObjectStub* ds = stubOf(dict);
    if (!ds || !objectCast<Dictionary>(ds->object)) return fail(kErrInvalidName);
    Dictionary* d = nullptr;
    if (openObject(d, ObjectId(ds), OpenMode::Write) != eOk) return fail(kErrInternal);
    ErrorStatus es = d->setName(oldKey, newKey);
    d->close();
    if (es == eDuplicateKey) return fail(kErrDuplicate);
    return es == eOk ? RTNORM : fail(kErrNotFound);
} catch (...) {
    return fail(kErrInternal);
}

// Registers an application name. setXData, entMod and entMake refuse extended data of an
// unregistered application, so this has to come first. A name already present gives kErrDuplicate,
// which a caller may take as success.
int regApp(std::u16string_view name)
try {
    t_error = 0;
    Database* db = workingDatabase();
    if (!db) return fail(kErrNoDatabase);
    if (!isValidSymbolName(name) || name.size() > 255) return fail(kErrBadValue);
    if (findRecord(db, kRegAppTable, name)) return fail(kErrDuplicate);
    SymbolTable* t = nullptr;
    if (openObject(t, db->regAppTableId(), OpenMode::Write) != eOk) return fail(kErrInternal);
    auto* r = new RegAppTableRecord();
    r->setName(name);
    ErrorStatus es = t->add(r);
    t->close();
    if (es != eOk) {
        delete r;
        return fail(kErrBadValue);
    }
    return RTNORM;
} catch (...) {
    return fail(kErrInternal);
}

}  // namespace cad
