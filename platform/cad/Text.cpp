// TEXT, ATTDEF, ATTRIB and MTEXT.
#include <algorithm>
#include <cmath>

#include "platform/cad/Entities.h"
#include "platform/cad/Internal.h"
#include "platform/cad/SymbolTables.h"

namespace cad {

namespace {


// Gives null without a database as well as for an unknown name, so callers keep the name as
// pending when this fails.
ObjectStub* styleByName(Database* db, std::u16string_view name)
{
    return db ? findRecord(db, kTextStyleTable, name) : nullptr;
}

}  // namespace

// --- TEXT ------------------------------------------------------------------

Point3 Text::position() const { return ocsToWorld(ocsPos_, ext_.normal()); }

void Text::setPosition(const Point3& p)
{
    // Points are stored in the object system of the normal, so the world point is converted here
    // and converted back by position().
    assertWriteEnabled();
    ocsPos_ = worldToOcs(p, ext_.normal());
}

Point3 Text::alignmentPoint() const
{
    // Without a stored alignment point the position stands in, so callers such as transformBy can
    // use the result without testing hasAlign_.
    return hasAlign_ ? ocsToWorld(ocsAlign_, ext_.normal()) : position();
}

void Text::setAlignmentPoint(const Point3& p)
{
    assertWriteEnabled();
    ocsAlign_ = worldToOcs(p, ext_.normal());
    // Only the alignment point changes here; the position follows it when adjustAlignment runs.
    hasAlign_ = true;
}

void Text::setNormal(const Vector3& n)
{
    assertWriteEnabled();
    // Both world points are read before the normal changes. The stored coordinates depend on the
    // normal, so reading them afterwards would move the text in space.
    const Point3 p = position(), a = alignmentPoint();
    ext_.setNormal(n);
    ocsPos_ = worldToOcs(p, ext_.normal());
    ocsAlign_ = worldToOcs(a, ext_.normal());
}

// A resolved style wins, then the name still waiting in pendingStyle, then Standard. Text written
// before its style is found therefore keeps the name it was read with.
std::u16string Text::textStyleName() const
{
    if (style_) return recordName(style_);
    if (extras() && !extras()->pendingStyle.empty()) return extras()->pendingStyle;
    return u"Standard";
}

void Text::resolveReferences(Database* db)
{
    // The pending name is cleared only once its record is found, so a failed lookup can be tried
    // again later.
    if (!style_ && extras() && !extras()->pendingStyle.empty()) {
        style_ = styleByName(db, extras()->pendingStyle);
        if (style_) extras()->pendingStyle.clear();
    }
    // Standard is taken only when no name is pending. Taking it for an unknown name would lose
    // that name at the next write.
    if (!style_ && !(extras() && !extras()->pendingStyle.empty())) style_ = styleByName(db, u"Standard");
}

// Handles the groups that TEXT, ATTDEF and ATTRIB share and returns true when it took the group.
// Codes 73 and 74 are refused on purpose: 73 is the vertical mode in TEXT but the field length in
// the attribute classes, which use 74 for the vertical mode.
bool Text::readTextGroup(const Group& g)
{
    switch (g.code) {
    case 39: ext_.setThickness(g.d[0]); return true;
    case 10: ocsPos_ = g.point(); return true;
    case 11: ocsAlign_ = g.point(); hasAlign_ = true; return true;
    case 40: height_ = g.d[0]; return true;
    case 1: text_ = g.s; return true;
    case 50: rotation_ = g.d[0]; return true;
    case 41: width_ = g.d[0]; return true;
    case 51: oblique_ = g.d[0]; return true;
    case 7: {
        Database* db = database();
        style_ = styleByName(db, g.s);
        // A style that cannot be found yet is kept by name, for resolveReferences to look up and
        // textStyleName to report.
        if (!style_) extrasMake().pendingStyle = g.s;
        return true;
    }
    case 71: gen_ = static_cast<int16_t>(g.i); return true;
    case 72: halign_ = static_cast<int16_t>(g.i); return true;
    case 210: ext_.setNormal(g.point()); return true;
    default: return false;
    }
}

void Text::writeTextGroups(DxfFiler* f, bool withValign) const
{
    // Groups equal to their default are left out here and below, so the defaults tested must match
    // those set by resetText: a width factor of 1 is not written and reads back as 1.
    if (ext_.thickness() != 0) f->writeDouble(39, ext_.thickness());
    f->writePoint3d(10, ocsPos_);
    f->writeDouble(40, height_);
    f->writeString(1, text_);
    if (rotation_ != 0) f->writeDouble(50, rotation_);
    if (width_ != 1) f->writeDouble(41, width_);
    if (oblique_ != 0) f->writeDouble(51, oblique_);
    f->writeString(7, textStyleName());
    if (gen_) f->writeInt16(71, gen_);
    if (halign_) f->writeInt16(72, halign_);
    // An aligned text needs its second point even when none was stored, so the position is written
    // in its place. On reading, group 11 sets hasAlign_.
    if (halign_ || valign_) f->writePoint3d(11, hasAlign_ ? ocsAlign_ : ocsPos_);
    const Vector3 n = ext_.normal();
    if (!(n.x == 0 && n.y == 0 && n.z == 1)) f->writeVector3d(210, n);
    (void)withValign;
}

// Puts back the defaults before a read. The writer omits groups at their default, so without this
// an object read a second time would keep old values for the missing groups.
static void resetText(Point3& pos, Point3& align, bool& hasAlign, double& height, double& width, double& rot,
                      double& obl, std::u16string& text, ObjectStub*& style, int16_t& h, int16_t& v, int16_t& gen,
                      Extrusion& ext)
{
    pos = align = {};
    hasAlign = false;
    height = 0;
    width = 1;
    rot = obl = 0;
    text.clear();
    style = nullptr;
    h = v = gen = 0;
    ext = Extrusion();
}

ErrorStatus Text::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbText");
    writeTextGroups(f, true);
    // The subclass marker is written twice for TEXT: the second section holds only the vertical
    // mode, group 73.
    f->writeString(100, u"AcDbText");
    if (valign_) f->writeInt16(73, valign_);
    return eOk;
}

ErrorStatus Text::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    resetText(ocsPos_, ocsAlign_, hasAlign_, height_, width_, rotation_, oblique_, text_, style_, halign_,
              valign_, gen_, ext_);
    // A name left from an earlier read would be reported by textStyleName and would block the
    // fallback to Standard below.
    if (extras()) extras()->pendingStyle.clear();
    f->enterSubclass(u"AcDbText");
    Group g;
    while (f->readItem(g) == eOk) {
        // Group 73 is accepted in the first section as well as in the second.
        if (g.code == 73) valign_ = static_cast<int16_t>(g.i);
        else if (!readTextGroup(g)) f->leaveUnread();
    }
    if (f->atSubclassData(u"AcDbText"))
        while (f->readItem(g) == eOk) {
            if (g.code == 73) valign_ = static_cast<int16_t>(g.i);
            else f->leaveUnread();
        }
    // Reached with no style and no pending name when the input gave none. The filer's database is
    // preferred, with the entity's own as the fallback.
    if (!style_ && !(extras() && !extras()->pendingStyle.empty()))
        style_ = styleByName(f->database() ? f->database() : database(), u"Standard");
    return eOk;
}

// Computes the box in the text's own frame, with the position as origin and x along the baseline.
// The width is an estimate of 0.9 times height times width factor for each character, with at
// least one character counted: 5 characters of height 2 and factor 1 give 9.
void Text::textBox(Point3& lowerLeft, Point3& upperRight) const
{
    const double w = 0.9 * height_ * width_ * static_cast<double>(std::max<size_t>(text_.size(), 1));
    // Where the baseline starts, from the alignment, in the text's frame.
    double x = 0, y = 0;
    // Horizontal modes 3 and 5 skip this step and start at the position, as does text without an
    // alignment.
    if ((halign_ || valign_) && hasAlign_ && halign_ != 3 && halign_ != 5) {
        // Mode 4 is centred both ways: it counts as horizontal mode 1 here and takes half the
        // height off y below.
        const int h = halign_ == 4 ? 1 : halign_;
        if (h == 1) x = -w / 2;
        else if (h == 2) x = -w;
        if (valign_ == 2 || halign_ == 4) y = -height_ / 2;
        else if (valign_ == 3) y = -height_;
        // The offset from position to alignment point is turned by minus the rotation, which
        // brings it into the text's frame. The corner is then measured from the position although
        // it was derived from the alignment point.
        const double ca = std::cos(rotation_), sa = std::sin(rotation_);
        const double dx = ocsAlign_.x - ocsPos_.x, dy = ocsAlign_.y - ocsPos_.y;
        x += dx * ca + dy * sa;
        y += -dx * sa + dy * ca;
    }
    lowerLeft = {x, y, 0};
    upperRight = {x + w, y + height_, 0};
}

ErrorStatus Text::adjustAlignment(Database*)
{
    assertWriteEnabled();
    // Text without an alignment, and horizontal modes 3 and 5, keep their position unchanged.
    if (!(halign_ || valign_) || !hasAlign_ || halign_ == 3 || halign_ == 5) return eOk;
    // The box from the alignment alone: the position sits at its corner.
    Point3 ll, ur;
    // Setting the position to the alignment point makes the offset in textBox zero, so the corner
    // comes out relative to the alignment point. Leaving the old position there would mix it into
    // the result.
    ocsPos_ = ocsAlign_;
    textBox(ll, ur);
    const double ca = std::cos(rotation_), sa = std::sin(rotation_);
    // The corner is turned by the rotation and added to the alignment point. With alignment (10,
    // 0), horizontal mode 1, vertical mode 0, no rotation and a box 9 wide, the corner is (-4.5,
    // 0) and the position becomes (5.5, 0).
    ocsPos_ = {ocsAlign_.x + ll.x * ca - ll.y * sa, ocsAlign_.y + ll.x * sa + ll.y * ca, ocsAlign_.z};
    return eOk;
}

// Gives the four corners in world coordinates, in order around the box from the lower left. Each
// is turned about the position in the object plane before the conversion, so the result holds for
// any normal.
void Text::boundingPoints(Point3 c[4]) const
{
    Point3 ll, ur;
    textBox(ll, ur);
    const Vector3 n = ext_.normal();
    const double ca = std::cos(rotation_), sa = std::sin(rotation_);
    const Point3 local[4] = {ll, {ur.x, ll.y, 0}, ur, {ll.x, ur.y, 0}};
    for (int k = 0; k < 4; ++k)
        c[k] = ocsToWorld({ocsPos_.x + local[k].x * ca - local[k].y * sa, ocsPos_.y + local[k].x * sa + local[k].y * ca,
                           ocsPos_.z},
                          n);
}

ErrorStatus Text::getGeomExtents(Extents3d& e) const
{
    Point3 c[4];
    boundingPoints(c);
    // All four corners are added because two opposite ones do not bound a rotated box.
    for (const Point3& p : c) e.add(p);
    return eOk;
}

ErrorStatus Text::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    const Vector3 n = ext_.normal();
    const Vector3 ax = ocsXAxis(n), ay = n.cross(ax);
    // The baseline and up directions are built as world vectors, so that the matrix can act on
    // them and their new lengths give the scales.
    const Vector3 dir = ax * std::cos(rotation_) + ay * std::sin(rotation_);
    const Vector3 up = ax * -std::sin(rotation_) + ay * std::cos(rotation_);
    // Both points are taken in world coordinates before ext_ is replaced, since the stored ones
    // only make sense with the old normal.
    const Point3 p = m.apply(position()), a = m.apply(alignmentPoint());
    const Vector3 tdir = m.applyVector(dir), tup = m.applyVector(up);
    Vector3 tn = m.applyVector(n).normal();
    // A negative value means the transformed baseline, up direction and normal no longer form a
    // right-handed set. Mirroring x turns the baseline (1,0,0) into (-1,0,0) while up and normal
    // stay, giving -1.
    const bool mirrored = tdir.cross(tup).dot(tn) < 0;
    const double scaleH = tup.length(), scaleW = tdir.length();
    // The thickness grows with the length of the transformed normal, which is why that length is
    // taken from the vector before it is normalized.
    ext_.set(ext_.thickness() * m.applyVector(n).length(), tn);
    ocsPos_ = worldToOcs(p, ext_.normal());
    ocsAlign_ = worldToOcs(a, ext_.normal());
    const Vector3 ld = worldToOcsVector(tdir, ext_.normal());
    // The angle is measured again in the new object plane, since the object x axis may have
    // changed together with the normal.
    rotation_ = normalizeAngle(std::atan2(ld.y, ld.x));
    if (scaleH > 0) {
        // The width factor is relative to the height, so it takes only the ratio of the scales.
        // Scaling by 3 along the baseline and 2 upwards multiplies height by 2 and factor by 1.5,
        // and the drawn width by 3. A zero upward scale is skipped to avoid the division.
        width_ *= scaleW / scaleH;
        height_ *= scaleH;
    }
    // The bit is toggled, so a second mirror restores it. In the mirrored x case the rotation
    // becomes half a turn, and the flip brings the up direction back to (0,1,0).
    if (mirrored) gen_ = static_cast<int16_t>(gen_ ^ 4);  // drawn upside down
    return eOk;
}

ErrorStatus Text::explode(std::vector<Entity*>&) const { return eNotApplicable; }

ErrorStatus Text::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(position());
    // The order matters: moveGripPointsAt takes index 0 as the position and index 1 as the
    // alignment point.
    if (halign_ || valign_) pts.push_back(alignmentPoint());
    return eOk;
}

ErrorStatus Text::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    assertWriteEnabled();
    for (int i : idx) {
        if (i == 0) {
            setPosition(position() + off);
            // Aligned text moves as a whole when the position is dragged. In horizontal modes 3
            // and 5 the two points are independent, so the alignment point stays.
            if (hasAlign_ && halign_ != 3 && halign_ != 5) setAlignmentPoint(alignmentPoint() + off);
        } else if (i == 1) {
            setAlignmentPoint(alignmentPoint() + off);
        }
    }
    return eOk;
}

ErrorStatus Text::getOsnapPoints(OsnapMode mode, const Point3&, const Point3&, std::vector<Point3>& pts) const
{
    // Aligned text snaps at its alignment point, since the position is derived from it.
    if (mode == OsnapMode::Insertion) pts.push_back(halign_ || valign_ ? alignmentPoint() : position());
    return eOk;
}

// --- ATTDEF ----------------------------------------------------------------

ErrorStatus AttributeDefinition::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbText");
    writeTextGroups(f, false);
    f->writeString(100, u"AcDbAttributeDefinition");
    // A leading 280 of 0 goes to files only. Other filers get just the lock, when it is not 0,
    // which is why the reader accepts a first 280 that is not 0 as the lock.
    if (f->dxfVersion() >= DxfVersion::R2010 && f->filerType() == FilerType::File) f->writeInt16(280, 0);
    f->writeString(3, prompt_);
    f->writeString(2, tag_);
    f->writeInt16(70, flags_);
    if (fieldLength_) f->writeInt16(73, fieldLength_);
    if (valign_) f->writeInt16(74, valign_);
    if (lockPosition_ && f->dxfVersion() >= DxfVersion::R2010) f->writeInt16(280, lockPosition_);
    return eOk;
}

ErrorStatus AttributeDefinition::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    // The shared text fields are reset first, then the attribute's own, because zero field
    // lengths, vertical modes and locks are not written.
    resetText(ocsPos_, ocsAlign_, hasAlign_, height_, width_, rotation_, oblique_, text_, style_, halign_,
              valign_, gen_, ext_);
    tag_.clear();
    prompt_.clear();
    flags_ = fieldLength_ = lockPosition_ = 0;
    f->enterSubclass(u"AcDbText");
    Group g;
    int n280 = 0;
    // Tried in both sections, after readTextGroup in the first one, so the attribute's groups are
    // accepted even when they come before its own subclass marker.
    auto own = [&](const Group& x) {
        switch (x.code) {
        case 3: prompt_ = x.s; return true;
        case 2: tag_ = x.s; return true;
        case 70: flags_ = static_cast<int16_t>(x.i); return true;
        case 73: fieldLength_ = static_cast<int16_t>(x.i); return true;
        case 74: valign_ = static_cast<int16_t>(x.i); return true;
        case 280:
            // The first 280 is the record's version, a second its lock.
            if (n280++ > 0 || x.i != 0) lockPosition_ = static_cast<int16_t>(x.i);
            return true;
        default: return false;
        }
    };
    while (f->readItem(g) == eOk)
        if (!readTextGroup(g) && !own(g)) f->leaveUnread();
    if (f->atSubclassData(u"AcDbAttributeDefinition"))
        while (f->readItem(g) == eOk)
            if (!own(g)) f->leaveUnread();
    if (!style_ && !(extras() && !extras()->pendingStyle.empty()))
        style_ = styleByName(f->database() ? f->database() : database(), u"Standard");
    return eOk;
}

// --- ATTRIB ----------------------------------------------------------------

ErrorStatus Attribute::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbText");
    writeTextGroups(f, false);
    f->writeString(100, u"AcDbAttribute");
    if (f->dxfVersion() >= DxfVersion::R2010 && f->filerType() == FilerType::File) f->writeInt16(280, 0);
    f->writeString(2, tag_);
    f->writeInt16(70, flags_);
    if (fieldLength_) f->writeInt16(73, fieldLength_);
    if (valign_) f->writeInt16(74, valign_);
    if (lockPosition_ && f->dxfVersion() >= DxfVersion::R2010) f->writeInt16(280, lockPosition_);
    return eOk;
}

ErrorStatus Attribute::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    resetText(ocsPos_, ocsAlign_, hasAlign_, height_, width_, rotation_, oblique_, text_, style_, halign_,
              valign_, gen_, ext_);
    tag_.clear();
    flags_ = fieldLength_ = lockPosition_ = 0;
    f->enterSubclass(u"AcDbText");
    Group g;
    int n280 = 0;
    auto own = [&](const Group& x) {
        switch (x.code) {
        case 2: tag_ = x.s; return true;
        case 70: flags_ = static_cast<int16_t>(x.i); return true;
        case 73: fieldLength_ = static_cast<int16_t>(x.i); return true;
        case 74: valign_ = static_cast<int16_t>(x.i); return true;
        case 280:
            // A first 280 of 0 is skipped as the version. The sequence 0, 1 sets the lock to 1,
            // and a single 280 of 1 does the same.
            if (n280++ > 0 || x.i != 0) lockPosition_ = static_cast<int16_t>(x.i);
            return true;
        default: return false;
        }
    };
    while (f->readItem(g) == eOk)
        if (!readTextGroup(g) && !own(g)) f->leaveUnread();
    if (f->atSubclassData(u"AcDbAttribute"))
        while (f->readItem(g) == eOk)
            if (!own(g)) f->leaveUnread();
    if (!style_ && !(extras() && !extras()->pendingStyle.empty()))
        style_ = styleByName(f->database() ? f->database() : database(), u"Standard");
    return eOk;
}

// Fills this attribute from its definition as if it lay in the block, then moves the result to the
// insertion. A null definition leaves the attribute unchanged.
void Attribute::setAttributeFromBlock(const AttributeDefinition* def, const Matrix3d& xform)
{
    if (!def) return;
    assertWriteEnabled();
    DwgFiler fl(FilerType::Copy, def->database());
    // The text part of the definition, placed by the block transform.
    ext_ = Extrusion();
    // Thickness and normal come first; the points below are expressed in the object system of the
    // same normal.
    ext_.set(def->thickness(), def->normal());
    ocsPos_ = worldToOcs(def->position(), def->normal());
    ocsAlign_ = worldToOcs(def->alignmentPoint(), def->normal());
    // The flag is copied apart from the point, because alignmentPoint() gives the position when
    // the definition has no alignment.
    hasAlign_ = !def->isDefaultAlignment();
    height_ = def->height();
    width_ = def->widthFactor();
    rotation_ = def->rotation();
    oblique_ = def->oblique();
    text_ = def->textString();
    style_ = def->textStyle().stub();
    halign_ = static_cast<int16_t>(def->horizontalMode());
    valign_ = static_cast<int16_t>(def->verticalMode());
    gen_ = static_cast<int16_t>(def->generationFlags());
    tag_ = def->tag();
    // The bit of value 2 is dropped and the others stay: flags of 10 become 8.
    flags_ = static_cast<int16_t>(def->attributeFlags() & ~2);
    fieldLength_ = static_cast<int16_t>(def->fieldLength());
    setPropertiesFrom(def);
    // Must come last, since it rewrites the points, rotation, height, width factor and normal
    // copied above.
    transformBy(xform);
}

// --- MTEXT -----------------------------------------------------------------

Vector3 MText::direction() const
{
    // An explicit direction wins; otherwise the text runs along the x axis that the normal gives.
    if (hasXdir_) return xdir_;
    return ocsXAxis(normal_);
}

double MText::rotation() const
{
    // The angle is measured in the plane of the normal, from its object x axis, and is not stored:
    // it follows any change of direction or normal.
    const Vector3 d = worldToOcsVector(direction(), normal_);
    return normalizeAngle(std::atan2(d.y, d.x));
}

void MText::setRotation(double a)
{
    assertWriteEnabled();
    // The angle is kept as a world vector, so a later change of the normal does not turn this
    // vector with it.
    xdir_ = ocsToWorldVector({std::cos(a), std::sin(a), 0}, normal_);
    hasXdir_ = true;
}

namespace {

// The range [begin, end] of a section "NAME_BEGIN" ... "NAME_END" in the
// "ACAD" block of extended data; false when absent.
bool sectionAcad(const GroupList& x, const char16_t* nom, size_t& debut, size_t& fin)
{
    const std::u16string b = std::u16string(nom) + u"_BEGIN", e = std::u16string(nom) + u"_END";
    bool acad = false;
    for (size_t i = 0; i < x.size(); ++i) {
        // Each 1001 group starts another application's block, so markers of the same name outside
        // the ACAD block are ignored.
        if (x[i].code == 1001) acad = x[i].s == u"ACAD";
        if (!acad || x[i].code != 1000) continue;
        // The caller must start debut at SIZE_MAX: the test debut < i then rejects an end marker
        // that comes before any begin marker. Both indexes name the markers themselves.
        if (x[i].s == b) debut = i;
        else if (x[i].s == e && debut < i) {
            fin = i;
            return true;
        }
    }
    return false;
}

// The value following a 1070 group holding code in the section.
bool valeurColonnes(const Object* o, int code, Group& g)
{
    const GroupList* x = o->xDataGroups();
    size_t debut = SIZE_MAX, fin = 0;
    if (!x || !sectionAcad(*x, u"ACAD_MTEXT_COLUMN_INFO", debut, fin)) return false;
    // The section is a run of pairs, a 1070 key followed by its value, so the scan goes in steps
    // of two. Steps of one could take a value for a key, such as a count of 75 for the key 75.
    for (size_t i = debut + 1; i + 1 < fin; i += 2)
        if ((*x)[i].code == 1070 && (*x)[i].i == code) {
            g = (*x)[i + 1];
            return true;
        }
    return false;
}

void retireSection(GroupList& x, const char16_t* nom)
{
    size_t debut = SIZE_MAX, fin = 0;
    // The 1 added to fin takes the end marker away too. Nothing happens when the section is
    // absent.
    if (sectionAcad(x, nom, debut, fin)) x.erase(x.begin() + static_cast<long>(debut), x.begin() + static_cast<long>(fin) + 1);
}

}  // namespace

// The column settings live only in the extended data, so each getter searches it anew and gives 0
// or false when the key is missing.
int MText::columnType() const
{
    Group g;
    return valeurColonnes(this, 75, g) ? static_cast<int>(g.i) : 0;
}

int MText::columnCount() const
{
    Group g;
    return valeurColonnes(this, 76, g) ? static_cast<int>(g.i) : 0;
}

double MText::columnWidth() const
{
    Group g;
    return valeurColonnes(this, 48, g) ? g.real() : 0;
}

double MText::columnGutter() const
{
    Group g;
    return valeurColonnes(this, 49, g) ? g.real() : 0;
}

bool MText::columnAutoHeight() const
{
    Group g;
    return valeurColonnes(this, 79, g) && g.i != 0;
}

void MText::clearColumns()
{
    assertWriteEnabled();
    if (!xDataGroups()) return;
    // Works on a copy that replaces the whole list at the end.
    GroupList x = *xDataGroups();
    retireSection(x, u"ACAD_MTEXT_COLUMN_INFO");
    retireSection(x, u"ACAD_MTEXT_DEFINED_HEIGHT");
    // An "ACAD" block left empty goes.
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].code == 1001 && x[i].s == u"ACAD" && (i + 1 == x.size() || x[i + 1].code == 1001)) {
            // The erase shifts the elements after it, and the loop ends at once, so no stale index
            // is used.
            x.erase(x.begin() + static_cast<long>(i));
            break;
        }
    setXDataGroups(x);
}

namespace {

void poseColonnes(MText* m, int type, double largeur, double goutiere, int nombre, bool auto_, double hauteur)
{
    // Old sections go first, so setting columns twice does not leave two sections, of which
    // sectionAcad would find the first. The list must be fetched after this call.
    m->clearColumns();
    GroupList x = m->xDataGroups() ? *m->xDataGroups() : GroupList{};
    // Keys and values must stay in pairs, as valeurColonnes steps over them two at a time.
    // Integers follow their key as 1070, reals as 1040.
    GroupList section = {Group(1000, u"ACAD_MTEXT_COLUMN_INFO_BEGIN"),
                         Group(1070, int64_t(75)), Group(1070, int64_t(type)),
                         Group(1070, int64_t(79)), Group(1070, int64_t(auto_ ? 1 : 0)),
                         Group(1070, int64_t(76)), Group(1070, int64_t(nombre)),
                         Group(1070, int64_t(78)), Group(1070, int64_t(0)),
                         Group(1070, int64_t(48)), Group(1040, largeur),
                         Group(1070, int64_t(49)), Group(1040, goutiere),
                         Group(1000, u"ACAD_MTEXT_COLUMN_INFO_END"),
                         Group(1000, u"ACAD_MTEXT_DEFINED_HEIGHT_BEGIN"),
                         Group(1070, int64_t(46)), Group(1040, hauteur),
                         Group(1000, u"ACAD_MTEXT_DEFINED_HEIGHT_END")};
    size_t i = 0;
    while (i < x.size() && !(x[i].code == 1001 && x[i].s == u"ACAD")) ++i;
    if (i == x.size()) {
        x.push_back(Group(1001, u"ACAD"));
        x.insert(x.end(), section.begin(), section.end());
    } else {
        // The new sections go at the end of the ACAD block, before the next 1001 group; placed
        // after it they would belong to another application. For ACAD, one string, OTHER, fin is
        // 2.
        size_t fin = i + 1;
        while (fin < x.size() && x[fin].code != 1001) ++fin;
        x.insert(x.begin() + static_cast<long>(fin), section.begin(), section.end());
    }
    m->setXDataGroups(x);
}

}  // namespace

void MText::setStaticColumns(double width, double gutter, int count)
{
    // Type 1 stores the number of columns, raised to 1 when it is lower. The defined height goes
    // along into its own section.
    poseColonnes(this, 1, width, gutter, count < 1 ? 1 : count, false, definedHeight_);
}

void MText::setDynamicColumns(double width, double gutter, bool autoHeight)
{
    // Type 2 stores a count of 0, so columnCount() gives 0 for these columns.
    poseColonnes(this, 2, width, gutter, 0, autoHeight, definedHeight_);
}

void MText::setBackground(int flags, int color, double scale)
{
    assertWriteEnabled();
    bgFlags_ = static_cast<int16_t>(flags);
    bgColor_ = static_cast<int16_t>(color);
    bgScale_ = scale;
}

void MText::resolveReferences(Database* db)
{
    if (!style_ && extras() && !extras()->pendingStyle.empty()) {
        // Tries again the name that reading could not find. It stays pending while still unknown,
        // and dxfOutFields then writes it unchanged.
        style_ = styleByName(db, extras()->pendingStyle);
        if (style_) extras()->pendingStyle.clear();
    }
}

// Strips the formatting codes and gives the plain characters, with a line feed for each paragraph
// or column break. Extents and explode count their lines on this result.
std::u16string MText::text() const
{
    std::u16string r;
    const std::u16string& s = text_;
    for (size_t k = 0; k < s.size(); ++k) {
        const char16_t c = s[k];
        // Bare braces only group formatting and are dropped; escaped ones are kept by the switch
        // below.
        if (c == u'{' || c == u'}') continue;
        // A backslash that ends the text has no code after it and is kept as a character.
        if (c != u'\\' || k + 1 >= s.size()) {
            r.push_back(c);
            continue;
        }
        const char16_t n = s[++k];
        switch (n) {
        case u'P':
        case u'N': r.push_back(u'\n'); break;  // a new paragraph, a new column
        case u'~': r.push_back(u' '); break;
        case u'\\':
        case u'{':
        case u'}': r.push_back(n); break;
        // These switches carry no value, so just the two characters go. Letting them fall to the
        // default would swallow text up to the next semicolon.
        case u'L': case u'l': case u'O': case u'o': case u'K': case u'k': break;
        case u'S': {
            // Stacked text a^b or a/b: shown as a/b.
            while (k + 1 < s.size() && s[k + 1] != u';') {
                const char16_t x = s[++k];
                r.push_back(x == u'^' || x == u'#' ? u'/' : x);
            }
            // Steps onto the closing semicolon, which the outer loop then passes. \S1^2; gives
            // 1/2.
            ++k;
            break;
        }
        // The value is dropped with its code: \H2.5;Big gives Big.
        default:
            // Codes with a value up to ';' (\f \H \W \Q \T \A \C \p ...).
            while (k + 1 < s.size() && s[k + 1] != u';') ++k;
            ++k;
            break;
        }
    }
    return r;
}

ErrorStatus MText::dxfOutFields(DxfFiler* f) const
{
    Entity::dxfOutFields(f);
    f->writeString(100, u"AcDbMText");
    f->writePoint3d(10, location_);
    f->writeDouble(40, height_);
    f->writeDouble(41, width_);
    if (definedHeight_ != 0 && f->dxfVersion() >= DxfVersion::R2007) f->writeDouble(46, definedHeight_);
    f->writeInt16(71, attachment_);
    f->writeInt16(72, flow_);
    // Contents in pieces of 250 characters: 3 for all but the last, 1.
    std::u16string_view rest(text_);
    // 600 characters give two groups 3 of 250 and a group 1 of 100. Exactly 250 go in a single
    // group 1, which is written even for empty text.
    while (rest.size() > 250) {
        f->writeString(3, rest.substr(0, 250));
        rest.remove_prefix(250);
    }
    f->writeString(1, rest);
    std::u16string style = recordName(style_);
    // The pending name is written when there is no record name, then Standard, so an unresolved
    // style survives a write.
    if (style.empty() && extras()) style = extras()->pendingStyle;
    f->writeString(7, style.empty() ? u"Standard" : style);
    if (!(normal_.x == 0 && normal_.y == 0 && normal_.z == 1)) f->writeVector3d(210, normal_);
    if (hasXdir_) f->writeVector3d(11, xdir_);
    f->writeInt16(73, spacingStyle_);
    f->writeDouble(44, spacingFactor_);
    if (bgFlags_ && f->dxfVersion() >= DxfVersion::R2007) {
        f->writeInt32(90, bgFlags_);
        if (bgFlags_ & 1) f->writeInt16(63, bgColor_);
        f->writeDouble(45, bgScale_);
        f->writeInt32(441, bgTransparency_);
    }
    return eOk;
}

ErrorStatus MText::dxfInFields(DxfFiler* f)
{
    Entity::dxfInFields(f);
    f->enterSubclass(u"AcDbMText");
    // Defaults are set before reading because several groups are written only when they differ,
    // such as the normal, the direction and the background.
    location_ = {};
    normal_ = kZAxis;
    xdir_ = kXAxis;
    hasXdir_ = false;
    height_ = 2.5;
    width_ = definedHeight_ = 0;
    spacingFactor_ = 1;
    bgScale_ = 1.5;
    text_.clear();
    style_ = nullptr;
    attachment_ = flow_ = spacingStyle_ = 1;
    bgFlags_ = bgColor_ = 0;
    bgTransparency_ = 0;
    if (extras()) extras()->pendingStyle.clear();
    std::u16string head, last;
    double rotation = 0;
    bool hasRotation = false;
    Group g;
    while (f->readItem(g) == eOk) {
        switch (g.code) {
        case 10: location_ = g.point(); break;
        case 40: height_ = g.d[0]; break;
        case 41: width_ = g.d[0]; break;
        case 46: definedHeight_ = g.d[0]; break;
        case 71: attachment_ = static_cast<int16_t>(g.i); break;
        case 72: flow_ = static_cast<int16_t>(g.i); break;
        // Pieces are gathered in reading order and the final piece kept apart, so the text is
        // joined correctly after the loop wherever group 1 came.
        case 3: head += g.s; break;
        case 1: last = g.s; break;
        case 7: {
            Database* db = f->database() ? f->database() : database();
            style_ = styleByName(db, g.s);
            if (!style_) extrasMake().pendingStyle = g.s;
            break;
        }
        case 210: normal_ = g.point(); break;
        case 11: xdir_ = g.point(); hasXdir_ = true; break;
        case 50: rotation = g.d[0]; hasRotation = true; break;
        case 73: spacingStyle_ = static_cast<int16_t>(g.i); break;
        case 44: spacingFactor_ = g.d[0]; break;
        case 90: bgFlags_ = static_cast<int16_t>(g.i); break;
        case 63: bgColor_ = static_cast<int16_t>(g.i); break;
        case 45: bgScale_ = g.d[0]; break;
        case 441: bgTransparency_ = static_cast<int32_t>(g.i); break;
        default: f->leaveUnread(); break;
        }
    }
    text_ = head + last;
    // The angle is applied after the loop, because it needs the normal and group 210 may come
    // after group 50. An explicit direction, group 11, takes precedence.
    if (hasRotation && !hasXdir_) {
        xdir_ = ocsToWorldVector({std::cos(rotation), std::sin(rotation), 0}, normal_);
        hasXdir_ = true;
    }
    if (!style_ && !(extras() && !extras()->pendingStyle.empty()))
        style_ = styleByName(f->database() ? f->database() : database(), u"Standard");
    return eOk;
}

ErrorStatus MText::getGeomExtents(Extents3d& e) const
{
    // The box of the lines of text: width (or the longest line) by lines.
    const std::u16string t = text();
    size_t lines = 1, longest = 0, cur = 0;
    for (char16_t c : t) {
        if (c == u'\n') {
            ++lines;
            longest = std::max(longest, cur);
            cur = 0;
        } else {
            ++cur;
        }
    }
    longest = std::max(longest, cur);
    // With no width set, the longest line is estimated at 0.9 of the height for each character.
    const double w = width_ > 0 ? width_ : 0.9 * height_ * static_cast<double>(longest);
    // Without a defined height, the first line counts one text height and each further line adds
    // 1.6675 heights times the spacing factor. Height 2, 3 lines and factor 1 give 8.67.
    const double h = definedHeight_ > 0 ? definedHeight_ : height_ * (1 + 0.667 * static_cast<double>(lines - 1) * spacingFactor_ * 2.5);
    // Attachments 1 to 9 run by rows from the top left. 5 gives column 1 and row 1, so the box is
    // centred on the location; 9 gives column 2 and row 2, so it lies to the left and above.
    const int col = (attachment_ - 1) % 3, row = (attachment_ - 1) / 3;
    const double x0 = -w * col / 2.0, y0 = -h + h * row / 2.0;
    const Vector3 dx = direction().normal(), dy = normal_.cross(dx).normal();
    for (double x : {x0, x0 + w})
        for (double y : {y0 + h, y0})
            e.add(location_ + dx * x + dy * y);
    return eOk;
}

ErrorStatus MText::transformBy(const Matrix3d& m)
{
    assertWriteEnabled();
    // Both directions are taken before any field changes, as they depend on the normal and
    // direction replaced below.
    const Vector3 dx = direction().normal();
    const Vector3 dy = normal_.cross(dx).normal();
    const Vector3 tdx = m.applyVector(dx), tdy = m.applyVector(dy);
    location_ = m.apply(location_);
    const double s = tdy.length();
    // The normal is rebuilt from the transformed directions, so the frame stays right-handed.
    // Mirroring x turns the normal (0,0,1) into (0,0,-1), and no flip flag is needed as in Text.
    normal_ = tdx.cross(tdy).normal();
    xdir_ = tdx.normal();
    // Without the flag, direction() would ignore the new vector and use the axis derived from the
    // normal.
    hasXdir_ = true;
    height_ *= s;
    width_ *= tdx.length();
    definedHeight_ *= s;
    return eOk;
}

ErrorStatus MText::explode(std::vector<Entity*>& out) const
{
    // One TEXT per line, placed under each other at the line spacing.
    const std::u16string t = text();
    // Starting with one line means that empty text still gives one entity, and a final line feed
    // gives a last empty one.
    std::vector<std::u16string> lines(1);
    for (char16_t c : t) {
        if (c == u'\n') lines.emplace_back();
        else lines.back().push_back(c);
    }
    const Vector3 dx = direction().normal(), dy = normal_.cross(dx).normal();
    const double step = height_ * 1.6667 * spacingFactor_;
    for (size_t k = 0; k < lines.size(); ++k) {
        // The new entities are only handed over through out; nothing here keeps or frees them.
        auto* tx = new Text();
        tx->setPropertiesFrom(this);
        // The normal must match this one, since rotation() is measured in its plane.
        tx->setNormal(normal_);
        tx->setTextString(lines[k]);
        tx->setHeight(height_);
        tx->setRotation(rotation());
        tx->setTextStyle(textStyle());
        // The location is above the first line, so the first baseline lies one text height below
        // it and each further one a step lower. Height 3 with factor 1 puts them 3 and 8.0001
        // below.
        tx->setPosition(location_ - dy * (height_ + step * static_cast<double>(k)) + dx * 0.0);
        out.push_back(tx);
    }
    return eOk;
}

ErrorStatus MText::getGripPoints(std::vector<Point3>& pts) const
{
    pts.push_back(location_);
    return eOk;
}

ErrorStatus MText::moveGripPointsAt(const std::vector<int>& idx, const Vector3& off)
{
    // There is a single grip, so the text moves once however many indexes are given, and an empty
    // list changes nothing.
    if (!idx.empty()) {
        assertWriteEnabled();
        location_ += off;
    }
    return eOk;
}

}  // namespace cad
