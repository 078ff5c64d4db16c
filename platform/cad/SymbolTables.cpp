#include "platform/cad/SymbolTables.h"

#include <algorithm>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"

namespace cad {

const char* tableName(int kind)
{
    static const char* const kNames[] = {"BLOCK_RECORD", "LAYER", "LTYPE", "STYLE", "VIEW",
                                         "UCS", "VPORT", "DIMSTYLE", "APPID"};
    return kind >= 0 && kind < 9 ? kNames[kind] : "";
}

int tableKindOf(std::string_view name)
{
    std::string n(name);
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == "BLOCK") return kBlockTable;
    for (int k = 0; k < 9; ++k)
        if (n == tableName(k)) return k;
    return -1;
}

std::u16string foldName(std::u16string_view name)
{
    std::u16string r(name);
    for (char16_t& c : r) {
        if (c < 256) c = sys::upperCp1252(static_cast<unsigned char>(c)) == static_cast<unsigned char>(c)
                             ? c
                             : static_cast<char16_t>(sys::upperCp1252(static_cast<unsigned char>(c)));
        else if (c >= 0x0100 && c < 0x0180 && (c & 1)) c = static_cast<char16_t>(c - 1);
        else if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) c = static_cast<char16_t>(c - 32);
        else if (c >= 0x0430 && c <= 0x044F) c = static_cast<char16_t>(c - 32);
    }
    return r;
}

bool isValidSymbolName(std::u16string_view name)
{
    if (name.empty() || name.size() > 255) return false;
    for (char16_t c : name)
        if (c < 32 || std::u16string_view(u"<>/\\\":;?*|=`").find(c) != std::u16string_view::npos)
            return false;
    return true;
}

// --- Tables ----------------------------------------------------------------

ErrorStatus SymbolTable::getAt(std::u16string_view name, ObjectId& id, bool getErased) const
{
    id = ObjectId();
    auto it = byName_.find(foldName(name));
    if (it == byName_.end()) return eKeyNotFound;
    if ((it->second->flags & ObjectStub::kErased) && !getErased) return eKeyNotFound;
    id = ObjectId(it->second);
    return eOk;
}

bool SymbolTable::has(std::u16string_view name) const
{
    ObjectId id;
    return getAt(name, id) == eOk;
}

namespace {
// A block name with one '|' inside, between two valid names: the zone
// prefix that a drawing loaded as a zone gives its blocks.
bool zonedBlockName(std::u16string_view n)
{
    const size_t bar = n.find(u'|');
    if (bar == std::u16string_view::npos || bar == 0 || bar + 1 == n.size() ||
        n.find(u'|', bar + 1) != std::u16string_view::npos)
        return false;
    return isValidSymbolName(n.substr(0, bar)) && isValidSymbolName(n.substr(bar + 1)) && n.size() <= 255;
}

// Names a table takes: valid symbol names, and the starred names of the
// anonymous blocks and of the viewport the drawing is seen in ("*Active");
// a block that is not an external reference may also take a zoned name.
bool nameAllowedIn(int kind, std::u16string_view n, const SymbolTableRecord* record)
{
    if (kind == kBlockTable && !n.empty() && n[0] == u'*') return true;
    if (kind == kViewportTable && foldName(n) == u"*ACTIVE") return true;
    if (kind == kBlockTable && zonedBlockName(n)) {
        const auto* b = objectCast<BlockTableRecord>(record);
        return b && !b->isFromExternalReference();
    }
    return isValidSymbolName(n);
}
}  // namespace

ErrorStatus SymbolTable::add(ObjectId& id, SymbolTableRecord* record)
{
    id = ObjectId();
    if (!record) return eNullObjectId;
    if (!database()) return eNoDatabase;
    if (record->stub()) return eAlreadyInDb;
    // A table holds its own kind of record, which its readers cast to.
    if (!record->isKindOf(findClassByDxfName(tableName(kind_)))) return eNotThatKindOfClass;
    const std::u16string& n = record->name();
    if (!nameAllowedIn(kind_, n, record)) return eInvalidInput;
    if (n.empty()) return eInvalidInput;
    if (has(n)) return eDuplicateKey;
    assertWriteEnabled();
    ErrorStatus es = database()->addObject(id, record, objectId());
    if (es != eOk) return es;
    attach(id.stub());
    if (kind_ == kBlockTable) {
        // A new block gets its BLOCK and ENDBLK entities.
        auto* btr = objectCast<BlockTableRecord>(record);
        if (btr && !btr->blockBeginId().isValid()) {
            auto* b = new BlockBegin();
            auto* e = new BlockEnd();
            ObjectId b1, e1;
            database()->addObject(b1, b, id);
            database()->addObject(e1, e, id);
            btr->setBeginEnd(b1.stub(), e1.stub());
        }
    }
    return eOk;
}

void SymbolTable::attach(ObjectStub* record)
{
    records_.push_back(record);
    // A record without a name (a text style naming a shape file) is kept
    // but cannot be found by name.
    if (auto* r = objectCast<SymbolTableRecord>(peek(record)); r && !r->name().empty())
        byName_[foldName(r->name())] = record;
}

void SymbolTable::detachName(std::u16string_view folded)
{
    byName_.erase(std::u16string(folded));
}

void SymbolTable::reindex()
{
    byName_.clear();
    for (ObjectStub* s : records_)
        if (auto* r = objectCast<SymbolTableRecord>(peek(s)); r && !r->name().empty()) {
            auto key = foldName(r->name());
            auto it = byName_.find(key);
            // A live record wins over an erased one of the same name.
            if (it == byName_.end() || (it->second->flags & ObjectStub::kErased)) byName_[key] = s;
        }
}

std::vector<ObjectId> SymbolTable::recordIds(bool withErased) const
{
    std::vector<ObjectId> r;
    for (ObjectStub* s : records_)
        if (s->object && (withErased || !(s->flags & ObjectStub::kErased))) r.push_back(ObjectId(s));
    return r;
}

ErrorStatus SymbolTable::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbSymbolTable");
    int n = 0;
    for (ObjectStub* s : records_)
        if (s->object && !(s->flags & ObjectStub::kErased)) ++n;
    f->writeInt16(70, n);
    if (kind_ == kDimStyleTable && f->filerType() == FilerType::File) {
        f->writeString(100, u"AcDbDimStyleTable");
        f->writeInt16(71, 1);
    }
    return eOk;
}

ErrorStatus SymbolTable::dxfInFields(DxfFiler* f)
{
    // The table's name (2) is read before its object is made; its count
    // (70) is recomputed when written.
    Object::dxfInFields(f);
    Group g;
    f->enterSubclass(u"AcDbSymbolTable");
    while (f->readItem(g) == eOk)
        if (g.code != 70 && g.code != 2) f->leaveUnread();
    if (f->atSubclassData(u"AcDbDimStyleTable"))
        while (f->readItem(g) == eOk) {
        }
    return eOk;
}

// --- Records ---------------------------------------------------------------

ErrorStatus SymbolTableRecord::setName(std::u16string_view name)
{
    auto* table = objectCast<SymbolTable>(peek(ownerId()));
    const int kind = isKindOf(BlockTableRecord::desc()) ? kBlockTable
                   : isKindOf(ViewportTableRecord::desc()) ? kViewportTable : -1;
    if (!nameAllowedIn(kind, name, this)) return eInvalidInput;
    if (table && stub()) {
        ObjectId other;
        if (table->getAt(name, other) == eOk && other != objectId()) return eDuplicateKey;
        assertWriteEnabled();
        table->detachName(foldName(name_));
        name_ = name;
        table->reindex();
        return eOk;
    }
    assertWriteEnabled();
    name_ = name;
    return eOk;
}

ErrorStatus SymbolTableRecord::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbSymbolTableRecord");
    f->writeString(100, subclassName());
    f->writeString(2, name_);
    f->writeInt16(70, flags_);
    writeGroups(f);
    return eOk;
}

ErrorStatus SymbolTableRecord::dxfInFields(DxfFiler* f)
{
    Object::dxfInFields(f);
    f->atSubclassData(u"AcDbSymbolTableRecord");
    f->enterSubclass(subclassName());
    flags_ = 0;
    Group g;
    while (f->readItem(g) == eOk) {
        if (g.code == 2) name_ = g.s;
        else if (g.code == 70) flags_ = static_cast<int16_t>(g.i);
        else if (!readGroup(g)) f->leaveUnread();
    }
    return eOk;
}

bool LayerTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 62:
        off_ = g.i < 0;
        color_ = static_cast<int16_t>(g.i < 0 ? -g.i : g.i);
        return true;
    case 6: {
        Database* db = database();
        linetype_ = db ? findRecord(db, kLinetypeTable, g.s) : nullptr;
        if (!linetype_ && !g.s.empty()) extrasMake().pendingLinetype = g.s;
        return true;
    }
    case 290: plot_ = g.i != 0; return true;
    case 370: lineweight_ = static_cast<int16_t>(g.i); return true;
    default: return false;
    }
}

void LayerTableRecord::writeGroups(DxfFiler* f) const
{
    f->writeInt16(62, off_ ? -color_ : color_);
    std::u16string lt = recordName(linetype_);
    if (lt.empty() && extras()) lt = extras()->pendingLinetype;
    f->writeString(6, lt.empty() ? u"Continuous" : lt);
    if (!plot_) f->writeBool(290, false);
    f->writeInt16(370, lineweight_);
}

bool LinetypeTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 3: comments_ = g.s; return true;
    case 72: alignment_ = static_cast<int16_t>(g.i); return true;
    case 73: dashes_.clear(); dashes_.reserve(static_cast<size_t>(std::clamp<int64_t>(g.i, 0, 64))); return true;
    case 40: patternLength_ = g.d[0]; return true;
    case 49: dashes_.push_back({}); dashes_.back().length = g.d[0]; return true;
    }
    if (dashes_.empty()) return false;
    Dash& d = dashes_.back();
    switch (g.code) {
    case 74: d.complex = static_cast<int16_t>(g.i); return true;
    case 75: d.shapeNumber = static_cast<int16_t>(g.i); return true;
    case 340: d.style = g.id; return true;
    case 46: d.scale = g.d[0]; return true;
    case 50: d.rotation = g.d[0]; return true;
    case 44: d.offsetX = g.d[0]; return true;
    case 45: d.offsetY = g.d[0]; return true;
    case 9: d.text = g.s; return true;
    default: return false;
    }
}

void LinetypeTableRecord::writeGroups(DxfFiler* f) const
{
    f->writeString(3, comments_);
    f->writeInt16(72, alignment_);
    f->writeInt16(73, static_cast<int>(dashes_.size()));
    f->writeDouble(40, patternLength_);
    for (const Dash& d : dashes_) {
        f->writeDouble(49, d.length);
        f->writeInt16(74, d.complex);
        if (d.complex) {
            f->writeInt16(75, d.shapeNumber);
            if (d.style) f->writeObjectId(340, ObjectId(d.style));
            f->writeDouble(46, d.scale);
            f->writeDouble(50, d.rotation);
            f->writeDouble(44, d.offsetX);
            f->writeDouble(45, d.offsetY);
            if (d.complex & 2) f->writeString(9, d.text);
        }
    }
}

bool TextStyleTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 3: font_ = g.s; return true;
    case 4: bigFont_ = g.s; return true;
    case 40: height_ = g.d[0]; return true;
    case 41: width_ = g.d[0]; return true;
    case 50: oblique_ = g.d[0]; return true;
    case 42: prior_ = g.d[0]; return true;
    case 71: gen_ = static_cast<int16_t>(g.i); return true;
    default: return false;
    }
}

void TextStyleTableRecord::writeGroups(DxfFiler* f) const
{
    f->writeDouble(40, height_);
    f->writeDouble(41, width_);
    f->writeDouble(50, oblique_);
    f->writeInt16(71, gen_);
    f->writeDouble(42, prior_);
    f->writeString(3, font_);
    f->writeString(4, bigFont_);
}

// --- Blocks ----------------------------------------------------------------

BlockTableRecord::BlockTableRecord() = default;
BlockTableRecord::~BlockTableRecord() = default;

bool BlockTableRecord::isLayout() const
{
    return layout_ != nullptr && layout_->object;
}

ErrorStatus BlockTableRecord::appendEntity(ObjectId& id, Entity* entity)
{
    id = ObjectId();
    if (!entity) return eNullObjectId;
    if (!database()) return eNoDatabase;
    if (entity->stub()) return eAlreadyInDb;
    ErrorStatus es = database()->addObject(id, entity, objectId());
    if (es != eOk) return es;
    attachEntity(id.stub());
    if (isLayout()) database()->setLastEntity(id);
    // Sub-entities made before the entity joined the database follow it.
    auto adopt = [&](std::vector<ObjectStub*>& subs, ObjectStub*& seqend) {
        for (ObjectStub*& s : subs) {
            if (s && s->db == nullptr && s->object) {
                Object* o = s->object;
                delete s;
                o->setStub(nullptr);
                ObjectId sid;
                database()->addObject(sid, o, id);
                s = sid.stub();
            }
        }
        if (!seqend) {
            auto* se = new SequenceEnd();
            se->setPropertiesFrom(entity);
            ObjectId sid;
            database()->addObject(sid, se, id);
            seqend = sid.stub();
        }
    };
    if (auto* p = objectCast<PolylineBase>(entity)) {
        ObjectStub* se = p->seqendId().stub();
        adopt(p->subStubs(), se);
        p->setSeqend(se);
    } else if (auto* b = objectCast<BlockReference>(entity); b && !b->subStubs().empty()) {
        ObjectStub* se = b->seqendId().stub();
        adopt(b->subStubs(), se);
        b->setSeqend(se);
    }
    return eOk;
}

void BlockTableRecord::attachEntity(ObjectStub* s)
{
    if (s->object) s->object->setIndex(static_cast<uint32_t>(entities_.size()));
    entities_.push_back(s);
}

void BlockTableRecord::detachEntity(ObjectStub* s)
{
    auto it = std::find(entities_.begin(), entities_.end(), s);
    if (it == entities_.end()) return;
    entities_.erase(it);
    reindexEntities();
}

void BlockTableRecord::reindexEntities()
{
    for (size_t k = 0; k < entities_.size(); ++k)
        if (entities_[k]->object) entities_[k]->object->setIndex(static_cast<uint32_t>(k));
}

std::vector<ObjectId> BlockTableRecord::entityIds(bool withErased) const
{
    std::vector<ObjectId> r;
    r.reserve(entities_.size());
    for (ObjectStub* s : entities_)
        if (s->object && (withErased || !(s->flags & ObjectStub::kErased))) r.push_back(ObjectId(s));
    return r;
}

std::vector<ObjectId> BlockTableRecord::blockReferenceIds() const
{
    std::vector<ObjectId> r;
    Database* db = database();
    if (!db) return r;
    for (ObjectStub* s : db->allStubs())
        if (auto* b = objectCast<BlockReference>(s->object))
            if (b->blockTableRecord().stub() == stub() && !(s->flags & ObjectStub::kErased))
                r.push_back(ObjectId(s));
    return r;
}

bool BlockTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 340: layout_ = g.id; return true;
    case 70: units_ = static_cast<int16_t>(g.i); return true;
    case 280: explodable_ = static_cast<int16_t>(g.i); return true;
    case 281: scaleUniform_ = static_cast<int16_t>(g.i); return true;
    case 10: origin_ = g.point(); return true;
    case 71: blockFlags_ = static_cast<int16_t>(g.i); return true;
    case 4: comments_ = g.s; return true;
    case 1: path_ = g.s; return true;
    default: return false;
    }
}

ErrorStatus BlockTableRecord::dxfInFields(DxfFiler* f)
{
    // 70 of a BLOCK_RECORD is its insertion units, not table flags.
    Object::dxfInFields(f);
    f->atSubclassData(u"AcDbSymbolTableRecord");
    f->enterSubclass(u"AcDbBlockTableRecord");
    Group g;
    while (f->readItem(g) == eOk) {
        if (g.code == 2) {
            setNameDirect(g.s);
        } else if (!readGroup(g)) {
            f->leaveUnread();
        }
    }
    return eOk;
}

ErrorStatus BlockTableRecord::dxfOutFields(DxfFiler* f) const
{
    Object::dxfOutFields(f);
    f->writeString(100, u"AcDbSymbolTableRecord");
    f->writeString(100, u"AcDbBlockTableRecord");
    f->writeString(2, name());
    writeGroups(f);
    if (f->filerType() != FilerType::File) {
        // Copies keep what the BLOCK entity carries in files.
        f->writePoint3d(10, origin_);
        f->writeInt16(71, blockFlags_);
        if (!comments_.empty()) f->writeString(4, comments_);
        if (!path_.empty()) f->writeString(1, path_);
    }
    return eOk;
}

void BlockTableRecord::writeGroups(DxfFiler* f) const
{
    // Only the BLOCK_RECORD part: the BLOCK entity carries flags and origin.
    if (layout_) f->writeObjectId(340, ObjectId(layout_));
    if (f->dxfVersion() >= DxfVersion::R2007 || f->filerType() != FilerType::File) {
        f->writeInt16(70, units_);
        f->writeInt16(280, explodable_);
        f->writeInt16(281, scaleUniform_);
    }
}

// --- Views, UCS, viewports --------------------------------------------------

bool ViewTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 40: height_ = g.d[0]; return true;
    case 41: width_ = g.d[0]; return true;
    case 10: center_ = g.point(); return true;
    case 11: direction_ = g.point(); return true;
    case 12: target_ = g.point(); return true;
    case 42: lens_ = g.d[0]; return true;
    case 43: front_ = g.d[0]; return true;
    case 44: back_ = g.d[0]; return true;
    case 50: twist_ = g.d[0]; return true;
    case 71: mode_ = static_cast<int16_t>(g.i); return true;
    case 281: render_ = static_cast<int16_t>(g.i); return true;
    case 72: ucsAssociated_ = static_cast<int16_t>(g.i); return true;
    default: return false;
    }
}

void ViewTableRecord::writeGroups(DxfFiler* f) const
{
    f->writeDouble(40, height_);
    f->writePoint2d(10, center_);
    f->writeDouble(41, width_);
    f->writePoint3d(11, direction_);
    f->writePoint3d(12, target_);
    f->writeDouble(42, lens_);
    f->writeDouble(43, front_);
    f->writeDouble(44, back_);
    f->writeDouble(50, twist_);
    f->writeInt16(71, mode_);
    if (f->dxfVersion() > DxfVersion::R12) {
        f->writeInt16(281, render_);
        f->writeInt16(72, ucsAssociated_);
    }
}

bool UcsTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 10: origin_ = g.point(); return true;
    case 11: x_ = g.point(); return true;
    case 12: y_ = g.point(); return true;
    case 146: elevation_ = g.d[0]; return true;
    default: return false;
    }
}

void UcsTableRecord::writeGroups(DxfFiler* f) const
{
    f->writePoint3d(10, origin_);
    f->writePoint3d(11, x_);
    f->writePoint3d(12, y_);
    if (f->dxfVersion() > DxfVersion::R12) {
        f->writeInt16(79, 0);
        f->writeDouble(146, elevation_);
    }
}

bool ViewportTableRecord::readGroup(const Group& g)
{
    switch (g.code) {
    case 10: lowerLeft_ = g.point(); return true;
    case 11: upperRight_ = g.point(); return true;
    case 12: center_ = g.point(); return true;
    case 13: snapBase_ = g.point(); return true;
    case 14: snap_ = g.point(); return true;
    case 15: grid_ = g.point(); return true;
    case 16: direction_ = g.point(); return true;
    case 17: target_ = g.point(); return true;
    case 40: height_ = g.d[0]; return true;
    case 41: aspect_ = g.d[0]; return true;
    case 42: lens_ = g.d[0]; return true;
    case 43: front_ = g.d[0]; return true;
    case 44: back_ = g.d[0]; return true;
    case 50: snapAngle_ = g.d[0]; return true;
    case 51: twist_ = g.d[0]; return true;
    case 71: viewMode_ = static_cast<int16_t>(g.i); return true;
    case 72: circleSides_ = static_cast<int16_t>(g.i); return true;
    case 73: fastZoom_ = static_cast<int16_t>(g.i); return true;
    case 74: ucsIcon_ = static_cast<int16_t>(g.i); return true;
    case 75: snapOn_ = static_cast<int16_t>(g.i); return true;
    case 76: gridOn_ = static_cast<int16_t>(g.i); return true;
    case 77: snapStyle_ = static_cast<int16_t>(g.i); return true;
    case 78: isoPair_ = static_cast<int16_t>(g.i); return true;
    default: return false;
    }
}

void ViewportTableRecord::writeGroups(DxfFiler* f) const
{
    f->writePoint2d(10, lowerLeft_);
    f->writePoint2d(11, upperRight_);
    f->writePoint2d(12, center_);
    f->writePoint2d(13, snapBase_);
    f->writePoint2d(14, snap_);
    f->writePoint2d(15, grid_);
    f->writePoint3d(16, direction_);
    f->writePoint3d(17, target_);
    f->writeDouble(40, height_);
    f->writeDouble(41, aspect_);
    f->writeDouble(42, lens_);
    f->writeDouble(43, front_);
    f->writeDouble(44, back_);
    f->writeDouble(50, snapAngle_);
    f->writeDouble(51, twist_);
    f->writeInt16(71, viewMode_);
    f->writeInt16(72, circleSides_);
    f->writeInt16(73, fastZoom_);
    f->writeInt16(74, ucsIcon_);
    f->writeInt16(75, snapOn_);
    f->writeInt16(76, gridOn_);
    f->writeInt16(77, snapStyle_);
    f->writeInt16(78, isoPair_);
}

// --- Dimension styles ------------------------------------------------------

const Group* DimStyleTableRecord::variable(int code) const
{
    for (const Group& g : vars_)
        if (g.code == code) return &g;
    return nullptr;
}

void DimStyleTableRecord::setVariable(const Group& v)
{
    assertWriteEnabled();
    for (Group& g : vars_)
        if (g.code == v.code) {
            g = v;
            return;
        }
    vars_.push_back(v);
}

double DimStyleTableRecord::dimscale() const
{
    const Group* g = variable(40);
    return g ? g->d[0] : 1.0;
}

double DimStyleTableRecord::dimtxt() const
{
    const Group* g = variable(140);
    return g ? g->d[0] : 2.5;
}

bool DimStyleTableRecord::readGroup(const Group& g)
{
    vars_.push_back(g);
    return true;
}

void DimStyleTableRecord::writeGroups(DxfFiler* f) const
{
    for (const Group& g : vars_) {
        if (f->dxfVersion() == DxfVersion::R12 && f->filerType() == FilerType::File &&
            (g.kind == ValueKind::ObjectId || g.code >= 270))
            continue;
        f->writeGroup(g);
    }
}

}  // namespace cad
