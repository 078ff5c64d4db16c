#include "platform/cad/Object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

const ObjectId ObjectId::kNull;

const char* errorText(ErrorStatus es)
{
    switch (es) {
    case eOk: return "eOk";
    case eNotImplementedYet: return "eNotImplementedYet";
    case eNotApplicable: return "eNotApplicable";
    case eInvalidInput: return "eInvalidInput";
    case eNullObjectId: return "eNullObjectId";
    case eWasErased: return "eWasErased";
    case eWasOpenForWrite: return "eWasOpenForWrite";
    case eWasOpenForRead: return "eWasOpenForRead";
    case eWasNotOpenForWrite: return "eWasNotOpenForWrite";
    case eNotThatKindOfClass: return "eNotThatKindOfClass";
    case eKeyNotFound: return "eKeyNotFound";
    case eDuplicateKey: return "eDuplicateKey";
    case eAlreadyInDb: return "eAlreadyInDb";
    case eNotInDatabase: return "eNotInDatabase";
    case eEndOfObject: return "eEndOfObject";
    case eEndOfFile: return "eEndOfFile";
    case eBadDxfSequence: return "eBadDxfSequence";
    case eInvalidDxfCode: return "eInvalidDxfCode";
    case eFileAccessErr: return "eFileAccessErr";
    case eDwgNeedsRecovery: return "eDwgNeedsRecovery";
    case eBadDxfFile: return "eBadDxfFile";
    case eInvalidKey: return "eInvalidKey";
    case eUnknownHandle: return "eUnknownHandle";
    case eCannotBeErasedByCaller: return "eCannotBeErasedByCaller";
    case eObjectToBeDeleted: return "eObjectToBeDeleted";
    case eNotOpenForWrite: return "eNotOpenForWrite";
    case eSelfReference: return "eSelfReference";
    case eInvalidLayer: return "eInvalidLayer";
    case eUndefinedLineType: return "eUndefinedLineType";
    case eDegenerateGeometry: return "eDegenerateGeometry";
    case eInvalidIndex: return "eInvalidIndex";
    case eOutOfMemory: return "eOutOfMemory";
    case eNoDatabase: return "eNoDatabase";
    case eOutOfRange: return "eOutOfRange";
    case eNotApplicableToProxy: return "eNotApplicableToProxy";
    case eRegappIdNotFound: return "eRegappIdNotFound";
    }
    return "?";
}

const char* acadVer(DxfVersion v)
{
    switch (v) {
    case DxfVersion::R12: return "AC1009";
    case DxfVersion::R2000: return "AC1015";
    case DxfVersion::R2004: return "AC1018";
    case DxfVersion::R2007: return "AC1021";
    case DxfVersion::R2010: return "AC1024";
    case DxfVersion::R2013: return "AC1027";
    }
    return "AC1027";
}

// --- Handles and ids -------------------------------------------------------

std::string Handle::text() const
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v_, 16);
    std::string s(buf, r.ptr);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Handle Handle::fromText(std::string_view hex)
{
    if (hex.empty() || hex.size() > 16) return Handle();
    uint64_t v = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return Handle();
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    return Handle(v);
}

Handle Handle::fromText(std::u16string_view hex)
{
    std::string s;
    for (char16_t c : hex) {
        if (c > 127) return Handle();
        s.push_back(static_cast<char>(c));
    }
    return fromText(std::string_view(s));
}

bool ObjectId::isValid() const { return s_ && s_->object; }
bool ObjectId::isErased() const { return s_ && (s_->flags & ObjectStub::kErased); }
Database* ObjectId::database() const { return s_ ? s_->db : nullptr; }
Handle ObjectId::handle() const { return s_ ? Handle(s_->handle) : Handle(); }

// --- Strings ---------------------------------------------------------------

std::string narrow(std::u16string_view s)
{
    std::string r;
    r.reserve(s.size());
    for (char16_t c : s) r.push_back(c < 256 ? static_cast<char>(c) : '?');
    return r;
}

std::u16string widen(std::string_view s)
{
    std::u16string r;
    r.reserve(s.size());
    for (char c : s) r.push_back(static_cast<unsigned char>(c));
    return r;
}

// --- Classes ---------------------------------------------------------------

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, const ClassInfo*> byName;
    std::map<std::string, const ClassInfo*> byDxf;
    std::vector<std::unique_ptr<ClassInfo>> owned;
    bool builtins = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::string upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

void addLocked(Registry& r, const ClassInfo* c)
{
    r.byName[c->name] = c;
    if (!c->dxfName.empty()) r.byDxf[upper(c->dxfName)] = c;
}

void ensureBuiltins()
{
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.builtins) return;
        r.builtins = true;
    }
    registerBuiltinClasses();
}

}  // namespace

void addBuiltinClass(const ClassInfo* c)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    addLocked(r, c);
}

bool ClassInfo::isDerivedFrom(const ClassInfo* other) const
{
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

bool ClassInfo::isEntity() const { return isDerivedFrom(Entity::desc()); }

const ClassInfo* registerClass(std::string_view name, std::string_view parentName,
                               std::string_view dxfName, std::string_view appName, int proxyFlags,
                               Object* (*create)(), int dwgVersion, int maintVersion)
{
    ensureBuiltins();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto p = r.byName.find(std::string(parentName));
    if (p == r.byName.end() || name.empty()) return nullptr;
    auto old = r.byName.find(std::string(name));
    if (old != r.byName.end()) {
        const ClassInfo* c = old->second;
        if (c->custom && c->parent == p->second && c->dxfName == dxfName) return c;
        return nullptr;
    }
    auto c = std::make_unique<ClassInfo>();
    c->name = name;
    c->parent = p->second;
    c->dxfName = dxfName;
    c->appName = appName;
    c->proxyFlags = proxyFlags;
    c->create = create;
    c->dwgVersion = dwgVersion;
    c->maintVersion = maintVersion;
    c->custom = true;
    addLocked(r, c.get());
    r.owned.push_back(std::move(c));
    return r.owned.back().get();
}

bool unregisterClass(std::string_view name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    if (it == r.byName.end() || !it->second->custom) return false;
    const ClassInfo* c = it->second;
    r.byName.erase(it);
    auto d = r.byDxf.find(upper(c->dxfName));
    if (d != r.byDxf.end() && d->second == c) r.byDxf.erase(d);
    // The descriptor stays alive: objects made of it still point at it.
    return true;
}

const ClassInfo* findClass(std::string_view name)
{
    ensureBuiltins();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const ClassInfo* findClassByDxfName(std::string_view dxfName)
{
    ensureBuiltins();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byDxf.find(upper(dxfName));
    return it == r.byDxf.end() ? nullptr : it->second;
}

// --- Groups ----------------------------------------------------------------

Group::Group(int c, std::u16string_view v) : code(static_cast<int16_t>(c)), kind(ValueKind::String), s(v) {}

Group::Group(int c, double v) : code(static_cast<int16_t>(c)), kind(ValueKind::Real) { d[0] = v; }

Group::Group(int c, const Point3& p, uint8_t dims)
    : code(static_cast<int16_t>(c)), kind(ValueKind::Point), dim(dims)
{
    d[0] = p.x;
    d[1] = p.y;
    d[2] = p.z;
}

Group::Group(int c, int64_t v) : code(static_cast<int16_t>(c)), i(v)
{
    kind = groupCodeType(c);
    if (kind != ValueKind::Int16 && kind != ValueKind::Int32 && kind != ValueKind::Int64 &&
        kind != ValueKind::Bool)
        kind = ValueKind::Int32;
}

Group::Group(int c, ObjectId v) : code(static_cast<int16_t>(c)), kind(ValueKind::ObjectId), id(v.stub()) {}

Group Group::binary(int c, std::string_view bytes)
{
    Group g;
    g.code = static_cast<int16_t>(c);
    g.kind = ValueKind::Binary;
    g.b = bytes;
    return g;
}

bool Group::operator==(const Group& o) const
{
    if (code != o.code || kind != o.kind) return false;
    switch (kind) {
    case ValueKind::String: return s == o.s;
    case ValueKind::Real: return d[0] == o.d[0];
    case ValueKind::Point: return d[0] == o.d[0] && d[1] == o.d[1] && d[2] == o.d[2];
    case ValueKind::Binary: return b == o.b;
    case ValueKind::ObjectId:
    case ValueKind::EntityName: return id == o.id;
    case ValueKind::None: return true;
    default: return i == o.i;
    }
}

// --- DXF filer -------------------------------------------------------------

namespace {
constexpr double kRadiansPerDegree = kPi / 180;

size_t shortestLength(double v)
{
    char buf[32];
    return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}
}  // namespace

double dxfRadians(double degrees) { return degrees * kRadiansPerDegree; }

double dxfDegrees(double radians)
{
    const double guess = radians / kRadiansPerDegree;
    if (!std::isfinite(guess)) return guess;
    // Among the few doubles around the quotient that read back to these
    // radians, the one with the shortest text (the nearest on a tie).
    double best = guess;
    size_t bestLength = dxfRadians(guess) == radians ? shortestLength(guess) : SIZE_MAX;
    double lo = guess, hi = guess;
    for (int k = 1; k <= 3; ++k) {
        lo = std::nextafter(lo, -HUGE_VAL);
        hi = std::nextafter(hi, HUGE_VAL);
        for (double c : {lo, hi}) {
            if (dxfRadians(c) != radians) continue;
            const size_t n = shortestLength(c);
            if (n < bestLength) {
                best = c;
                bestLength = n;
            }
        }
    }
    return best;
}

DxfFiler::DxfFiler(FilerType type, Database* db, DxfVersion version)
    : type_(type), db_(db), version_(version)
{
}

void DxfFiler::reset(FilerType type)
{
    type_ = type;
    groups_.clear();
    taken_.clear();
    cursor_ = regionEnd_ = last_ = 0;
    stash_ = nullptr;
    marker_.clear();
}

void DxfFiler::writeGroup(Group g)
{
    if (type_ == FilerType::File && g.kind == ValueKind::Real && isAngleCode(g.code)) g.d[0] = dxfDegrees(g.d[0]);
    if (g.code == 100 && stash_) {
        flushStash(marker_);
        marker_ = g.s;
    } else if (g.code == 100) {
        marker_ = g.s;
    }
    groups_.push_back(std::move(g));
}

void DxfFiler::setStash(const std::vector<StashedGroup>* stash)
{
    stash_ = stash && !stash->empty() ? stash : nullptr;
    stashDone_.assign(stash_ ? stash_->size() : 0, 0);
    marker_.clear();
}

void DxfFiler::flushStash(const std::u16string& marker)
{
    if (!stash_) return;
    for (size_t k = 0; k < stash_->size(); ++k)
        if (!stashDone_[k] && (*stash_)[k].marker == marker) {
            stashDone_[k] = 1;
            groups_.push_back((*stash_)[k].group);
        }
}

void DxfFiler::endWrite()
{
    if (!stash_) return;
    flushStash(marker_);
    for (size_t k = 0; k < stash_->size(); ++k)
        if (!stashDone_[k]) groups_.push_back((*stash_)[k].group);
    stash_ = nullptr;
}

void DxfFiler::writeString(int code, std::u16string_view s) { writeGroup(Group(code, s)); }

void DxfFiler::writeInt16(int code, int v)
{
    Group g(code, static_cast<int64_t>(static_cast<int16_t>(v)));
    g.kind = ValueKind::Int16;
    writeGroup(std::move(g));
}

void DxfFiler::writeInt32(int code, int32_t v)
{
    Group g(code, static_cast<int64_t>(v));
    g.kind = ValueKind::Int32;
    writeGroup(std::move(g));
}

void DxfFiler::writeInt64(int code, int64_t v)
{
    Group g(code, v);
    g.kind = ValueKind::Int64;
    writeGroup(std::move(g));
}

void DxfFiler::writeBool(int code, bool v)
{
    Group g(code, static_cast<int64_t>(v ? 1 : 0));
    g.kind = ValueKind::Bool;
    writeGroup(std::move(g));
}

void DxfFiler::writeDouble(int code, double v, int precision)
{
    Group g(code, v);
    g.precision = static_cast<int8_t>(precision);
    writeGroup(std::move(g));
}

void DxfFiler::writePoint3d(int code, const Point3& p, int precision)
{
    Group g(code, p, 3);
    g.precision = static_cast<int8_t>(precision);
    writeGroup(std::move(g));
}

void DxfFiler::writePoint2d(int code, const Point3& p, int precision)
{
    Group g(code, Point3(p.x, p.y, 0), 2);
    g.precision = static_cast<int8_t>(precision);
    writeGroup(std::move(g));
}

void DxfFiler::writeObjectId(int code, ObjectId id) { writeGroup(Group(code, id)); }

void DxfFiler::writeBinaryChunk(int code, std::string_view bytes) { writeGroup(Group::binary(code, bytes)); }

void DxfFiler::beginRead()
{
    taken_.assign(groups_.size(), 0);
    markers_ = false;
    limit_ = groups_.size();
    for (size_t k = 0; k < groups_.size(); ++k)
        if (groups_[k].code == 101) {
            limit_ = k;
            break;
        }
    regionEnd_ = limit_;
    for (size_t k = 0; k < limit_; ++k)
        if (groups_[k].code == 100) {
            markers_ = true;
            regionEnd_ = k;
            break;
        }
    cursor_ = regionStart_ = 0;
    last_ = 0;
}

ErrorStatus DxfFiler::readItem(Group& out)
{
    while (cursor_ < regionEnd_ && taken_[cursor_]) ++cursor_;
    if (cursor_ >= regionEnd_) return eEndOfObject;
    out = groups_[cursor_];
    if (type_ == FilerType::File && out.kind == ValueKind::Real && isAngleCode(out.code)) out.d[0] = dxfRadians(out.d[0]);
    taken_[cursor_] = 1;
    last_ = cursor_;
    ++cursor_;
    return eOk;
}

void DxfFiler::pushBackItem()
{
    if (last_ < taken_.size()) {
        taken_[last_] = 0;
        cursor_ = last_;
    }
}

void DxfFiler::leaveUnread()
{
    if (last_ < taken_.size()) taken_[last_] = 0;
}

bool DxfFiler::atSubclassData(std::u16string_view marker)
{
    if (!markers_) {
        cursor_ = regionStart_ = 0;
        regionEnd_ = limit_;
        return true;
    }
    for (size_t k = cursor_; k < limit_; ++k) {
        if (groups_[k].code == 100 && !taken_[k] && groups_[k].s == marker) {
            taken_[k] = 1;
            cursor_ = regionStart_ = k + 1;
            regionEnd_ = limit_;
            for (size_t j = k + 1; j < limit_; ++j)
                if (groups_[j].code == 100) {
                    regionEnd_ = j;
                    break;
                }
            return true;
        }
    }
    return false;
}

void DxfFiler::enterSubclass(std::u16string_view marker)
{
    if (atSubclassData(marker)) return;
    // A marker missing from the list (some writers leave it out): its
    // groups are among those the region before left, or follow them up to
    // the next marker not taken.
    regionEnd_ = limit_;
    for (size_t j = cursor_; j < limit_; ++j)
        if (groups_[j].code == 100 && !taken_[j]) {
            regionEnd_ = j;
            break;
        }
    cursor_ = regionStart_;
}

void DxfFiler::takeRest(GroupList& out, bool (*leave)(int code))
{
    for (size_t k = cursor_; k < groups_.size(); ++k)
        if (!taken_[k] && !(leave && leave(groups_[k].code))) {
            out.push_back(groups_[k]);
            Group& g = out.back();
            if (type_ == FilerType::File && g.kind == ValueKind::Real && isAngleCode(g.code)) g.d[0] = dxfRadians(g.d[0]);
            taken_[k] = 1;
        }
    cursor_ = regionEnd_ = groups_.size();
}

bool DxfFiler::atEOF() const
{
    size_t c = cursor_;
    while (c < regionEnd_ && taken_[c]) ++c;
    return c >= regionEnd_;
}

std::vector<StashedGroup> DxfFiler::unread() const
{
    std::vector<StashedGroup> r;
    std::u16string marker;
    for (size_t k = 0; k < groups_.size(); ++k) {
        const Group& g = groups_[k];
        if (g.code == 100 && taken_.size() > k && taken_[k]) {
            marker = g.s;
            continue;
        }
        if (k < taken_.size() && taken_[k]) continue;
        r.push_back({marker, g});
        if (g.code == 100) marker = g.s;
    }
    return r;
}

// --- Binary filer ----------------------------------------------------------

DwgFiler::DwgFiler(FilerType type, Database* db) : type_(type), db_(db) {}

void DwgFiler::writeInt8(int8_t v) { buf_.append(reinterpret_cast<const char*>(&v), 1); }
void DwgFiler::writeInt16(int16_t v) { buf_.append(reinterpret_cast<const char*>(&v), 2); }
void DwgFiler::writeInt32(int32_t v) { buf_.append(reinterpret_cast<const char*>(&v), 4); }
void DwgFiler::writeInt64(int64_t v) { buf_.append(reinterpret_cast<const char*>(&v), 8); }
void DwgFiler::writeDouble(double v) { buf_.append(reinterpret_cast<const char*>(&v), 8); }

void DwgFiler::writePoint2d(const Point3& p)
{
    writeDouble(p.x);
    writeDouble(p.y);
}

void DwgFiler::writePoint3d(const Point3& p)
{
    writeDouble(p.x);
    writeDouble(p.y);
    writeDouble(p.z);
}

void DwgFiler::writeString(std::u16string_view s)
{
    writeInt32(static_cast<int32_t>(s.size()));
    buf_.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

void DwgFiler::writeBytes(const void* data, size_t n)
{
    buf_.append(static_cast<const char*>(data), n);
}

void DwgFiler::writeObjectId(ObjectId id)
{
    ObjectStub* s = id.stub();
    buf_.append(reinterpret_cast<const char*>(&s), sizeof s);
}

void DwgFiler::writeGroups(const GroupList& groups)
{
    writeInt32(static_cast<int32_t>(groups.size()));
    for (const Group& g : groups) {
        writeInt16(g.code);
        writeInt8(static_cast<int8_t>(g.kind));
        writeInt8(g.precision);
        writeInt8(static_cast<int8_t>(g.dim));
        switch (g.kind) {
        case ValueKind::String: writeString(g.s); break;
        case ValueKind::Real: writeDouble(g.d[0]); break;
        case ValueKind::Point: writePoint3d(g.point()); break;
        case ValueKind::Binary:
            writeInt32(static_cast<int32_t>(g.b.size()));
            writeBytes(g.b.data(), g.b.size());
            break;
        case ValueKind::ObjectId:
        case ValueKind::EntityName: writeObjectId(ObjectId(g.id)); break;
        case ValueKind::None: break;
        default: writeInt64(g.i); break;
        }
    }
}

ErrorStatus DwgFiler::take(void* out, size_t n)
{
    if (status_ != eOk) return status_;
    if (buf_.size() - pos_ < n) {
        status_ = eEndOfFile;
        return status_;
    }
    std::memcpy(out, buf_.data() + pos_, n);
    pos_ += n;
    return eOk;
}

ErrorStatus DwgFiler::readInt8(int8_t* v) { return take(v, 1); }
ErrorStatus DwgFiler::readInt16(int16_t* v) { return take(v, 2); }
ErrorStatus DwgFiler::readInt32(int32_t* v) { return take(v, 4); }
ErrorStatus DwgFiler::readInt64(int64_t* v) { return take(v, 8); }
ErrorStatus DwgFiler::readUInt8(uint8_t* v) { return take(v, 1); }
ErrorStatus DwgFiler::readUInt16(uint16_t* v) { return take(v, 2); }
ErrorStatus DwgFiler::readUInt32(uint32_t* v) { return take(v, 4); }
ErrorStatus DwgFiler::readDouble(double* v) { return take(v, 8); }

ErrorStatus DwgFiler::readBool(bool* v)
{
    int8_t b = 0;
    ErrorStatus es = take(&b, 1);
    if (es == eOk) *v = b != 0;
    return es;
}

ErrorStatus DwgFiler::readPoint2d(Point3* p)
{
    double x = 0, y = 0;
    readDouble(&x);
    ErrorStatus es = readDouble(&y);
    if (es == eOk) *p = {x, y, 0};
    return es;
}

ErrorStatus DwgFiler::readPoint3d(Point3* p)
{
    double x = 0, y = 0, z = 0;
    readDouble(&x);
    readDouble(&y);
    ErrorStatus es = readDouble(&z);
    if (es == eOk) *p = {x, y, z};
    return es;
}

ErrorStatus DwgFiler::readString(std::u16string* s)
{
    int32_t n = 0;
    ErrorStatus es = readInt32(&n);
    if (es != eOk) return es;
    if (n < 0 || static_cast<size_t>(n) * 2 > buf_.size() - pos_) return status_ = eEndOfFile;
    s->resize(static_cast<size_t>(n));
    return take(s->data(), static_cast<size_t>(n) * 2);
}

ErrorStatus DwgFiler::readBytes(void* data, size_t n) { return take(data, n); }

ErrorStatus DwgFiler::readObjectId(ObjectId* id)
{
    ObjectStub* s = nullptr;
    ErrorStatus es = take(&s, sizeof s);
    if (es == eOk) *id = ObjectId(mapId ? mapId(s) : s);
    return es;
}

ErrorStatus DwgFiler::readGroups(GroupList* groups)
{
    int32_t n = 0;
    if (readInt32(&n) != eOk || n < 0) return status_ = eEndOfFile;
    groups->clear();
    groups->reserve(static_cast<size_t>(std::min(n, 1 << 20)));
    for (int32_t k = 0; k < n; ++k) {
        Group g;
        int8_t kind = 0, prec = 0, dim = 0;
        readInt16(&g.code);
        readInt8(&kind);
        readInt8(&prec);
        if (readInt8(&dim) != eOk) return status_;
        g.kind = static_cast<ValueKind>(kind);
        g.precision = prec;
        g.dim = static_cast<uint8_t>(dim);
        switch (g.kind) {
        case ValueKind::String: readString(&g.s); break;
        case ValueKind::Real: readDouble(&g.d[0]); break;
        case ValueKind::Point: {
            Point3 p;
            readPoint3d(&p);
            g.d[0] = p.x;
            g.d[1] = p.y;
            g.d[2] = p.z;
            break;
        }
        case ValueKind::Binary: {
            int32_t len = 0;
            if (readInt32(&len) != eOk || len < 0 || static_cast<size_t>(len) > buf_.size() - pos_)
                return status_ = eEndOfFile;
            g.b.resize(static_cast<size_t>(len));
            readBytes(g.b.data(), g.b.size());
            break;
        }
        case ValueKind::ObjectId:
        case ValueKind::EntityName: {
            ObjectId id;
            readObjectId(&id);
            g.id = id.stub();
            break;
        }
        case ValueKind::None: break;
        default: readInt64(&g.i); break;
        }
        if (status_ != eOk) return status_;
        groups->push_back(std::move(g));
    }
    return eOk;
}

// --- Reactors --------------------------------------------------------------

ObjectReactor::~ObjectReactor() = default;
void ObjectReactor::openedForModify(const Object*) {}
void ObjectReactor::modified(const Object*) {}
void ObjectReactor::erased(const Object*, bool) {}
void ObjectReactor::copied(const Object*, const Object*) {}
void ObjectReactor::goodbye(const Object*) {}

// --- Object ----------------------------------------------------------------

namespace {

// Pools of object storage by size class (8-byte steps up to 512 bytes):
// no allocator header per object, and freed blocks serve the next object of
// their size. Everything goes back when the last object goes. Under the
// address sanitizer the ordinary allocator is kept, so that it sees misuse.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPools = false;
#else
constexpr bool kPools = true;
#endif
// A chunk and its allocation header fill one page: chunks this small fit in
// the holes other freed allocations leave, so a long run that frees records
// as it makes objects reuses them instead of growing the process.
constexpr size_t kStep = 8, kMaxPooled = 512, kChunk = 4 * 1024 - 64;

struct Pools {
    std::mutex mutex;
    void* free[kMaxPooled / kStep + 1] = {};
    std::vector<char*> chunks;
    char* cur = nullptr;
    size_t left = 0;
    size_t live = 0;
};

Pools& pools()
{
    static Pools* p = new Pools();  // never destroyed: objects may outlive statics
    return *p;
}

}  // namespace

void* Object::operator new(size_t size)
{
    if (!kPools || size > kMaxPooled) return ::operator new(size);
    const size_t rounded = (size + kStep - 1) / kStep * kStep;
    Pools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    ++p.live;
    void*& head = p.free[rounded / kStep];
    if (head) {
        void* r = head;
        head = *static_cast<void**>(head);
        return r;
    }
    if (p.left < rounded) {
        p.cur = static_cast<char*>(::operator new(kChunk));
        p.chunks.push_back(p.cur);
        p.left = kChunk;
    }
    void* r = p.cur;
    p.cur += rounded;
    p.left -= rounded;
    return r;
}

void Object::operator delete(void* ptr, size_t size)
{
    if (!ptr) return;
    if (!kPools || size > kMaxPooled) {
        ::operator delete(ptr);
        return;
    }
    const size_t rounded = (size + kStep - 1) / kStep * kStep;
    Pools& p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    *static_cast<void**>(ptr) = p.free[rounded / kStep];
    p.free[rounded / kStep] = ptr;
    if (--p.live == 0) {
        for (char* c : p.chunks) ::operator delete(c);
        p.chunks.clear();
        for (void*& f : p.free) f = nullptr;
        p.cur = nullptr;
        p.left = 0;
    }
}

Object::Object() = default;

Object::~Object()
{
    if (extras_)
        for (ObjectReactor* r : std::vector<ObjectReactor*>(extras_->reactors)) r->goodbye(this);
}

ObjectExtras& Object::extrasMake()
{
    if (!extras_) extras_ = std::make_unique<ObjectExtras>();
    return *extras_;
}

Database* Object::database() const { return stub_ ? stub_->db : nullptr; }
Handle Object::handle() const { return stub_ ? Handle(stub_->handle) : Handle(); }
bool Object::isErased() const { return stub_ && (stub_->flags & ObjectStub::kErased); }

ErrorStatus Object::setOwnerId(ObjectId owner)
{
    assertWriteEnabled(false, true);
    owner_ = owner.stub();
    return eOk;
}

ErrorStatus Object::erase(bool erasing)
{
    if (!stub_ || !stub_->db) return eNotInDatabase;
    if (openMode_ != 2) return eNotOpenForWrite;
    if (isErased() == erasing) return erasing ? eWasErased : eOk;
    if (ErrorStatus es = subErase(erasing); es != eOk) return es;
    Database* db = stub_->db;
    if (!(flags_ & 4)) db->recordUndoErase(this, erasing);
    if (erasing) stub_->flags |= ObjectStub::kErased;
    else stub_->flags &= ~ObjectStub::kErased;
    db->notifyErased(this, erasing);
    return eOk;
}

ErrorStatus Object::upgradeOpen()
{
    if (!stub_) return eOk;
    if (openMode_ == 2) return eWasOpenForWrite;
    if (openMode_ == 0) return eNotOpenForWrite;
    if (openCount_ > 1) return eWasOpenForRead;
    openMode_ = 2;
    flags_ = static_cast<uint8_t>(flags_ & ~3);
    return eOk;
}

ErrorStatus Object::downgradeOpen()
{
    if (!stub_) return eOk;
    if (openMode_ != 2) return eWasNotOpenForWrite;
    if (flags_ & 1) {
        flags_ = static_cast<uint8_t>(flags_ & ~1);
        if (stub_->db) stub_->db->notifyModified(this);
    }
    openMode_ = 1;
    return eOk;
}

ErrorStatus Object::close()
{
    if (!stub_ || openMode_ == 0) return eOk;
    subClose();
    if (openCount_ > 1) {
        --openCount_;
        return eOk;
    }
    const bool notify = openMode_ == 2 && (flags_ & 1);
    openMode_ = 0;
    openCount_ = 0;
    flags_ = static_cast<uint8_t>(flags_ & ~7);
    if (notify && stub_->db) stub_->db->notifyModified(this);
    return eOk;
}

void Object::assertWriteEnabled(bool autoUndo, bool recordModified)
{
    if (!stub_ || !stub_->db) return;
    if (autoUndo && !(flags_ & 2)) {
        flags_ |= 2;
        if (!(flags_ & 4)) stub_->db->recordUndoState(this);
        if (extras_)
            for (ObjectReactor* r : std::vector<ObjectReactor*>(extras_->reactors))
                r->openedForModify(this);
    }
    if (recordModified) flags_ |= 1;
}

DwgFiler* Object::undoFiler()
{
    if (!stub_ || !stub_->db) return nullptr;
    return stub_->db->partialUndoFiler(this);
}

ErrorStatus Object::applyPartialUndo(DwgFiler*, const ClassInfo*) { return eNotImplementedYet; }

ErrorStatus Object::subOpen(OpenMode) { return eOk; }
ErrorStatus Object::subClose() { return eOk; }
ErrorStatus Object::subErase(bool) { return eOk; }

void movePlace(Object* from, Object* to, bool xdata, bool extDict)
{
    to->stub_ = from->stub_;
    to->owner_ = from->owner_;
    to->index_ = from->index_;
    to->openMode_ = from->openMode_;
    to->openCount_ = from->openCount_;
    to->flags_ = static_cast<uint8_t>((from->flags_ & ~4) | 1);
    to->stub_->object = to;
    if (from->extras_) {
        ObjectExtras& x = to->extrasMake();
        x.persistentReactors = std::move(from->extras_->persistentReactors);
        from->extras_->persistentReactors.clear();
        if (xdata) x.xdata = std::move(from->extras_->xdata);
        if (extDict) {
            x.extDict = from->extras_->extDict;
            from->extras_->extDict = nullptr;
        }
    }
    from->stub_ = nullptr;
    from->owner_ = nullptr;
    from->openMode_ = 0;
    from->openCount_ = 0;
    from->flags_ = 0;
}

ErrorStatus Object::handOverTo(Object* newObject, bool keepXData, bool keepExtDict)
{
    if (!newObject) return eNullObjectId;
    if (newObject == this) return eSelfReference;
    if (newObject->stub_) return eAlreadyInDb;
    if (!stub_ || !stub_->db) return eNotInDatabase;
    if (openMode_ != 2) return eNotOpenForWrite;
    Database* db = stub_->db;
    const bool undo = !(flags_ & 4) && db->recordUndoHandOver(this, keepXData, keepExtDict);
    movePlace(this, newObject, keepXData, keepExtDict);
    return undo ? eOk : eObjectToBeDeleted;
}

void Object::modified(const Object*) {}
void Object::erased(const Object*, bool) {}

const GroupList* Object::xDataGroups() const
{
    return extras_ && !extras_->xdata.empty() ? &extras_->xdata : nullptr;
}

ErrorStatus Object::setXDataGroups(const GroupList& groups)
{
    assertWriteEnabled();
    if (groups.empty() && !extras_) return eOk;
    extrasMake().xdata = groups;
    return eOk;
}

ObjectId Object::extensionDictionary() const
{
    return ObjectId(extras_ ? extras_->extDict : nullptr);
}

ErrorStatus Object::createExtensionDictionary()
{
    if (!stub_ || !stub_->db) return eNotInDatabase;
    if (extras_ && extras_->extDict && extras_->extDict->object) return eAlreadyInDb;
    assertWriteEnabled();
    auto* d = new Dictionary();
    d->setHardOwner(true);
    ObjectId id;
    ErrorStatus es = stub_->db->addObject(id, d, objectId());
    if (es != eOk) {
        delete d;
        return es;
    }
    extrasMake().extDict = id.stub();
    return eOk;
}

ErrorStatus Object::releaseExtensionDictionary()
{
    if (!extras_ || !extras_->extDict) return eOk;
    Object* d = peek(extras_->extDict);
    if (auto* dict = objectCast<Dictionary>(d); dict && dict->numEntries() > 0) return eInvalidInput;
    assertWriteEnabled();
    if (d) {
        const int mode = d->openMode_;
        d->openMode_ = 2;
        d->erase(true);
        d->openMode_ = static_cast<uint8_t>(mode);
    }
    extras_->extDict = nullptr;
    return eOk;
}

void Object::addReactor(ObjectReactor* r)
{
    auto& v = extrasMake().reactors;
    if (std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}

void Object::removeReactor(ObjectReactor* r)
{
    if (!extras_) return;
    auto& v = extras_->reactors;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}

void Object::addPersistentReactor(ObjectId id)
{
    assertWriteEnabled();
    auto& v = extrasMake().persistentReactors;
    if (std::find(v.begin(), v.end(), id.stub()) == v.end()) v.push_back(id.stub());
}

ErrorStatus Object::removePersistentReactor(ObjectId id)
{
    if (!extras_) return eKeyNotFound;
    auto& v = extras_->persistentReactors;
    auto it = std::find(v.begin(), v.end(), id.stub());
    if (it == v.end()) return eKeyNotFound;
    assertWriteEnabled();
    v.erase(it);
    return eOk;
}

std::vector<ObjectId> Object::persistentReactors() const
{
    std::vector<ObjectId> r;
    if (extras_)
        for (ObjectStub* s : extras_->persistentReactors) r.push_back(ObjectId(s));
    return r;
}

// Object part: handle, reactors, extension dictionary, owner.
ErrorStatus Object::dxfOutFields(DxfFiler* f) const
{
    const bool file = f->filerType() == FilerType::File;
    if (stub_ && stub_->handle)
        f->writeString(isA() == DimStyleTableRecord::desc() && file ? 105 : 5,
                       widen(Handle(stub_->handle).text()));
    if (extras_ && !extras_->persistentReactors.empty()) {
        f->writeString(102, u"{ACAD_REACTORS");
        for (ObjectStub* s : extras_->persistentReactors) f->writeObjectId(330, ObjectId(s));
        f->writeString(102, u"}");
    }
    if (extras_ && extras_->extDict) {
        f->writeString(102, u"{ACAD_XDICTIONARY");
        f->writeObjectId(360, ObjectId(extras_->extDict));
        f->writeString(102, u"}");
    }
    f->writeObjectId(330, ObjectId(owner_));
    return eOk;
}

ErrorStatus Object::dxfInFields(DxfFiler* f)
{
    Group g;
    std::u16string app;
    if (extras_) {
        extras_->persistentReactors.clear();
        extras_->extDict = nullptr;
    }
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 5:
        case 105:
            break;  // the handle is the reader's
        case 102:
            if (g.s.size() > 1 && g.s[0] == u'{') app = g.s.substr(1);
            else if (g.s == u"}") app.clear();
            else f->leaveUnread();
            break;
        case 330:
            if (app == u"ACAD_REACTORS") {
                if (g.id) extrasMake().persistentReactors.push_back(g.id);
            } else if (app.empty()) {
                if (g.id && !owner_) owner_ = g.id;
            } else {
                f->leaveUnread();
            }
            break;
        case 360:
            if (app == u"ACAD_XDICTIONARY") extrasMake().extDict = g.id;
            else f->leaveUnread();
            break;
        default:
            f->leaveUnread();
            break;
        }
    }
    return eOk;
}

ErrorStatus Object::dwgOutFields(DwgFiler* filer) const
{
    DxfFiler df(FilerType::Copy, database());
    Object::dxfOutFields(&df);
    if (extras_) {
        for (const StashedGroup& s : extras_->stash)
            if (s.marker.empty()) df.groups().push_back(s.group);
        for (const Group& g : extras_->xdata) df.groups().push_back(g);
    }
    filer->writeGroups(df.groups());
    return filer->filerStatus();
}

ErrorStatus Object::dwgInFields(DwgFiler* filer)
{
    DxfFiler df(FilerType::Copy, database());
    ErrorStatus es = filer->readGroups(&df.groups());
    if (es != eOk) return es;
    GroupList x;
    auto& g = df.groups();
    for (size_t k = 0; k < g.size(); ++k)
        if (g[k].code >= 1000) {
            x.assign(g.begin() + static_cast<long>(k), g.end());
            g.resize(k);
            break;
        }
    df.beginRead();
    Object::dxfInFields(&df);
    if (!x.empty() || extras_) extrasMake().xdata = std::move(x);
    return eOk;
}

void Object::writeAllGroups(DxfFiler* f) const
{
    f->setStash(extras_ ? &extras_->stash : nullptr);
    dxfOutFields(f);
    f->endWrite();
    if (extras_)
        for (const Group& g : extras_->xdata) f->writeGroup(g);
}

ErrorStatus Object::readAllGroups(DxfFiler* f)
{
    GroupList& g = f->groups();
    GroupList x;
    for (size_t k = 0; k < g.size(); ++k)
        if (g[k].code == 1001) {
            x.assign(g.begin() + static_cast<long>(k), g.end());
            g.resize(k);
            break;
        }
    f->beginRead();
    if (extras_) extras_->stash.clear();
    ErrorStatus es = dxfInFields(f);
    std::vector<StashedGroup> rest = f->unread();
    if (!rest.empty()) extrasMake().stash = std::move(rest);
    if (!x.empty()) extrasMake().xdata = std::move(x);
    else if (extras_) extras_->xdata.clear();
    if (extras_ && extras_->empty() && !extras_->extDict) extras_.reset();
    return es;
}

ErrorStatus Object::dwgOutViaDxf(DwgFiler* filer) const
{
    DxfFiler df(FilerType::Copy, database());
    writeAllGroups(&df);
    filer->writeGroups(df.groups());
    return filer->filerStatus();
}

ErrorStatus Object::dwgInViaDxf(DwgFiler* filer)
{
    DxfFiler df(FilerType::Copy, database());
    ErrorStatus es = filer->readGroups(&df.groups());
    if (es != eOk) return es;
    return readAllGroups(&df);
}

Object* Object::clone() const
{
    const ClassInfo* c = isA();
    if (!c->create) return nullptr;
    Object* o = c->create();
    if (!o) return nullptr;
    DwgFiler f(FilerType::Copy, database());
    dwgOutFields(&f);
    f.rewind();
    o->dwgInFields(&f);
    if (auto* p = objectCast<ProxyEntity>(this)) {
        ProxyData& d = static_cast<ProxyEntity*>(o)->proxyDataForWrite();
        GroupList groups = std::move(d.groups);
        d = p->proxyData();
        d.groups = std::move(groups);
    }
    if (auto* p = objectCast<ProxyObject>(this)) {
        ProxyData& d = static_cast<ProxyObject*>(o)->proxyDataForWrite();
        GroupList groups = std::move(d.groups);
        d = p->proxyData();
        d.groups = std::move(groups);
    }
    o->owner_ = nullptr;
    if (o->extras_) {
        o->extras_->extDict = nullptr;
        o->extras_->persistentReactors.clear();
    }
    return o;
}

ErrorStatus Object::copyFrom(const Object* other)
{
    if (!other || other->isA() != isA()) return eNotThatKindOfClass;
    assertWriteEnabled();
    DwgFiler f(FilerType::Copy, other->database());
    other->dwgOutFields(&f);
    f.rewind();
    ObjectStub* keepOwner = owner_;
    ObjectStub* keepDict = extras_ ? extras_->extDict : nullptr;
    ErrorStatus es = dwgInFields(&f);
    owner_ = keepOwner;
    if (extras_) extras_->extDict = keepDict;
    return es;
}

// --- Opening ---------------------------------------------------------------

ErrorStatus openObject(Object*& obj, ObjectId id, OpenMode mode, bool openErased)
{
    obj = nullptr;
    ObjectStub* s = id.stub();
    if (!s) return eNullObjectId;
    if (!s->object) return eUnknownHandle;
    if ((s->flags & ObjectStub::kErased) && !openErased) return eWasErased;
    Object* o = s->object;
    const int cur = o->openMode();
    switch (mode) {
    case OpenMode::Read:
    case OpenMode::Notify:
        if (cur == 0) o->setOpen(mode == OpenMode::Read ? 1 : 3, 1);
        else o->setOpen(cur, o->openCount() + 1);
        break;
    case OpenMode::Write:
        if (cur == 2) return eWasOpenForWrite;
        if (cur != 0) return eWasOpenForRead;
        o->setOpen(2, 1);
        o->setFlag(3, false);
        break;
    }
    if (ErrorStatus es = o->subOpen(mode); es != eOk) {
        if (o->openCount() > 1) o->setOpen(o->openMode(), o->openCount() - 1);
        else o->setOpen(0, 0);
        return es;
    }
    obj = o;
    return eOk;
}

// --- Entity names ----------------------------------------------------------

namespace {

struct NameTable {
    std::mutex mutex;
    std::vector<ObjectStub*> stubs{nullptr};  // serial 0 is never used
};

NameTable& names()
{
    static NameTable t;
    return t;
}

constexpr int64_t kNameBase = int64_t(1) << 40;

}  // namespace

void forgetNames(const std::vector<ObjectStub*>& stubs)
{
    NameTable& t = names();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (ObjectStub* s : stubs)
        if (s->serial && s->serial < t.stubs.size()) t.stubs[s->serial] = nullptr;
}

ErrorStatus getAdsName(AdsName name, ObjectId id)
{
    name[0] = name[1] = 0;
    ObjectStub* s = id.stub();
    if (!s) return eNullObjectId;
    NameTable& t = names();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!s->serial) {
        if (t.stubs.size() >= 0xFFFFFFFFull) return eOutOfRange;
        s->serial = static_cast<uint32_t>(t.stubs.size());
        t.stubs.push_back(s);
    }
    name[0] = kNameBase + (static_cast<int64_t>(s->serial) << 8) + 0x80;
    name[1] = 0;
    return eOk;
}

bool isEntityName(const AdsName name)
{
    const int64_t w = name[0];
    return w > kNameBase && (w & 0xFF) == 0x80 && ((w - kNameBase) >> 8) <= 0xFFFFFFFFll;
}

ErrorStatus getObjectId(ObjectId& id, const AdsName name)
{
    id = ObjectId();
    if (!isEntityName(name)) return eInvalidInput;
    const uint64_t serial = static_cast<uint64_t>((name[0] - kNameBase) >> 8);
    NameTable& t = names();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (serial == 0 || serial >= t.stubs.size() || !t.stubs[serial]) return eUnknownHandle;
    id = ObjectId(t.stubs[serial]);
    return eOk;
}

}  // namespace cad
