// Symbol tables and their records: blocks, layers, linetypes, text styles,
// views, UCS, viewports, dimension styles and registered applications.
//   Names compare without regard to case (Windows-1252 rules for the
//   characters that have them, Unicode case otherwise).
//   Colours are colour indexes 1-255 (a negative layer colour means "off"
//   in files; the API gives isOff separately). Lineweights are hundredths
//   of a millimetre, -1 BYLAYER, -2 BYBLOCK, -3 default.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cad/Object.h"

namespace cad {

// Forward declarations are enough here: both types are used only through pointers until
// SymbolTableRecord is defined below, and Entity stays a pointer throughout this header.
class SymbolTableRecord;
class Entity;

// The values run from 0 without gaps to 8 for kRegAppTable. The enum is unscoped, so a kind passes
// as a plain int and -1 stays free to mean "unknown" in tableKindOf.
enum TableKind : int {
    kBlockTable = 0,
    kLayerTable,
    kLinetypeTable,
    kTextStyleTable,
    kViewTable,
    kUcsTable,
    kViewportTable,
    kDimStyleTable,
    kRegAppTable,
};
// "BLOCK_RECORD", "LAYER", "LTYPE", "STYLE", "VIEW", "UCS", "VPORT",
// "DIMSTYLE", "APPID"; and the kind of such a name (-1 when unknown; "BLOCK"
// is also accepted).
CAD_API const char* tableName(int kind);
CAD_API int tableKindOf(std::string_view name);

// Upper-case form used to compare names.
CAD_API std::u16string foldName(std::u16string_view name);

// One class serves all nine tables, told apart by kind_. It keeps its records twice, as a list and
// as a map by name, so any change to a record's name or membership has to reach both.
class CAD_API SymbolTable : public Object {
    CAD_DECLARE_MEMBERS(SymbolTable);

public:
    // The small classes made by CAD_TABLE pass their own kind up. A plain SymbolTable built
    // without an argument reports itself as a layer table.
    explicit SymbolTable(int kind = kLayerTable) : kind_(kind) {}
    int kind() const { return kind_; }
    // The record of a name; eKeyNotFound when none.
    ErrorStatus getAt(std::u16string_view name, ObjectId& id, bool getErased = false) const;
    bool has(std::u16string_view name) const;
    // Adds a named record (made with new) to the table and the database.
    // eInvalidInput for an empty or invalid name, eDuplicateKey when taken.
    ErrorStatus add(ObjectId& id, SymbolTableRecord* record);
    // For callers that don't need the new id. The status is still the only sign of an empty,
    // invalid or duplicate name, so check it here too.
    ErrorStatus add(SymbolTableRecord* record)
    {
        ObjectId id;
        return add(id, record);
    }
    // Erased records are left out unless asked for, so the result can be shorter than the list the
    // table holds.
    std::vector<ObjectId> recordIds(bool withErased = false) const;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

    // Internal.
    void attach(ObjectStub* record);
    // Expects a name that has already been through foldName; the spelling the user typed may
    // differ from it in case.
    void detachName(std::u16string_view folded);
    void reindex();

private:
    int kind_;
    // Plain pointers: dropping one from this list, or destroying the list, frees no stub.
    std::vector<ObjectStub*> records_;
    // The default hash and comparison are exact, so case-insensitive lookup depends on keys and
    // searched names both being folded first. A lookup needs a std::u16string, not just a view.
    std::unordered_map<std::u16string, ObjectStub*> byName_;
};

// Declares a table class that differs from SymbolTable only in its type and the kind it passes up.
// For example, CAD_TABLE(LayerTable, kLayerTable) gives a class whose kind() returns 1. The macro
// is undefined after the list so that it doesn't leak into files including this header.
#define CAD_TABLE(Cls, Kind)                                \
    class CAD_API Cls : public SymbolTable {                \
        CAD_DECLARE_MEMBERS(Cls);                           \
                                                            \
    public:                                                 \
        Cls() : SymbolTable(Kind) {}                        \
    };
// A new table needs a line here and a value in TableKind; the two lists are in the same order.
CAD_TABLE(BlockTable, kBlockTable)
CAD_TABLE(LayerTable, kLayerTable)
CAD_TABLE(LinetypeTable, kLinetypeTable)
CAD_TABLE(TextStyleTable, kTextStyleTable)
CAD_TABLE(ViewTable, kViewTable)
CAD_TABLE(UcsTable, kUcsTable)
CAD_TABLE(ViewportTable, kViewportTable)
CAD_TABLE(DimStyleTable, kDimStyleTable)
CAD_TABLE(RegAppTable, kRegAppTable)
#undef CAD_TABLE

class CAD_API SymbolTableRecord : public Object {
    CAD_DECLARE_MEMBERS(SymbolTableRecord);

public:
    // Returns a reference to the stored name, so a later rename shows through it. Copy the string
    // to keep the old name.
    const std::u16string& name() const { return name_; }
    // Renames; eDuplicateKey when another record of the table has the name,
    // eInvalidInput for an invalid name.
    ErrorStatus setName(std::u16string_view name);
    int flags70() const { return flags_; }
    // Replaces the whole word, narrowed to 16 bits. To change one bit, start from flags70() as the
    // setters in the derived records do; they also call assertWriteEnabled before coming here.
    void setFlags70(int f) { flags_ = static_cast<int16_t>(f); }
    // Bit 16 is read the same way for every kind of record, while bits 1, 2 and 4 get their
    // meaning from the derived class. Flags of 48 (32 + 16) give true.
    bool isDependent() const { return (flags_ & 16) != 0; }
    // Internal: the name as read, without checks.
    void setNameDirect(std::u16string_view n) { name_ = n; }

    // A concrete record plugs into this pair through readGroup, writeGroups and subclassName
    // below. BlockTableRecord also overrides the pair itself.
    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;

protected:
    // Reads the groups after the record's own subclass marker; false for a
    // group the record does not know.
    virtual bool readGroup(const Group&) { return false; }
    // Writing nothing is a valid default for a record with no groups of its own, as
    // RegAppTableRecord shows.
    virtual void writeGroups(DxfFiler*) const {}
    // Pure virtual, so SymbolTableRecord can't be created by itself and every concrete record must
    // name its marker.
    virtual const char16_t* subclassName() const = 0;

private:
    std::u16string name_;
    // Shared storage for bits whose meaning depends on the record: bit 1 is "frozen" in a layer,
    // "shape file" in a text style and "paper space" in a view.
    int16_t flags_ = 0;
};

// Whether a name may be a symbol-table record name (not empty, at most 255
// characters, none of <>/\":;?*|,=`).
CAD_API bool isValidSymbolName(std::u16string_view name);

// A layer's state lives in two places: frozen, locked and VPDFLT are bits of flags70(), while off
// and plottable are fields of their own. Copying the flags alone therefore doesn't copy the whole
// state.
class CAD_API LayerTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(LayerTableRecord);

public:
    int colorIndex() const { return color_; }
    // Only the magnitude is kept: -5 is stored as 5 and doesn't turn the layer off. Use setIsOff
    // for that.
    void setColorIndex(int c) { assertWriteEnabled(); color_ = static_cast<int16_t>(c < 0 ? -c : c); }
    bool isOff() const { return off_; }
    void setIsOff(bool v) { assertWriteEnabled(); off_ = v; }
    bool isFrozen() const { return (flags70() & 1) != 0; }
    // Changes bit 1 and keeps the others. With flags 5 (frozen and locked), passing false gives 5
    // & ~1 = 4, so the layer stays locked.
    void setIsFrozen(bool v) { assertWriteEnabled(); setFlags70(v ? flags70() | 1 : flags70() & ~1); }
    bool isLocked() const { return (flags70() & 4) != 0; }
    void setIsLocked(bool v) { assertWriteEnabled(); setFlags70(v ? flags70() | 4 : flags70() & ~4); }
    bool VPDFLT() const { return (flags70() & 2) != 0; }  // frozen in new viewports
    void setVPDFLT(bool v) { assertWriteEnabled(); setFlags70(v ? flags70() | 2 : flags70() & ~2); }
    bool isPlottable() const { return plot_; }
    void setIsPlottable(bool v) { assertWriteEnabled(); plot_ = v; }
    ObjectId linetypeObjectId() const { return ObjectId(linetype_); }
    // Stores the stub behind the id, not a linetype name, so the link doesn't depend on how the
    // linetype is called.
    void setLinetypeObjectId(ObjectId id) { assertWriteEnabled(); linetype_ = id.stub(); }
    int lineWeight() const { return lineweight_; }
    // The value isn't checked against the list of usual weights. 25 means 0.25 mm, and the
    // negative values -1 to -3 are stored as they are.
    void setLineWeight(int lw) { assertWriteEnabled(); lineweight_ = static_cast<int16_t>(lw); }
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbLayerTableRecord"; }

private:
    // Null until a linetype is set, so linetypeObjectId() of a new layer is an id built from a
    // null stub.
    ObjectStub* linetype_ = nullptr;
    int16_t color_ = 7;
    int16_t lineweight_ = -3;
    bool off_ = false;
    bool plot_ = true;
};

// The dash list and the pattern length are independent fields; neither setter updates the other,
// so change both together when editing a pattern.
class CAD_API LinetypeTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(LinetypeTableRecord);

public:
    struct Dash {
        double length = 0;
        // A set of bits, not a list of choices: 3 (2 + 1) is text with an absolute rotation, and 0
        // is a dash without text or shape.
        int16_t complex = 0;   // 74: 2 text, 4 shape, 1 rotation absolute
        int16_t shapeNumber = 0;
        ObjectStub* style = nullptr;
        double scale = 1, rotation = 0, offsetX = 0, offsetY = 0;
        std::u16string text;
    };
    const std::u16string& comments() const { return comments_; }
    void setComments(std::u16string_view s) { assertWriteEnabled(); comments_ = s; }
    double patternLength() const { return patternLength_; }
    void setPatternLength(double v) { assertWriteEnabled(); patternLength_ = v; }
    int numDashes() const { return static_cast<int>(dashes_.size()); }
    const std::vector<Dash>& dashes() const { return dashes_; }
    // Takes the list by value and moves it in, so passing a temporary or std::move avoids copying
    // each dash and its text. Doing so invalidates references to elements obtained earlier through
    // dashes().
    void setDashes(std::vector<Dash> d) { assertWriteEnabled(); dashes_ = std::move(d); }
    // Any value other than 83 counts as not scaled, including an unexpected one; the setter stores
    // only 83 or 65.
    bool isScaledToFit() const { return alignment_ == 83; }  // 'S'
    void setIsScaledToFit(bool s) { assertWriteEnabled(); alignment_ = s ? 83 : 65; }
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbLinetypeTableRecord"; }

private:
    std::u16string comments_;
    double patternLength_ = 0;
    int16_t alignment_ = 65;  // 'A'
    std::vector<Dash> dashes_;
};

class CAD_API TextStyleTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(TextStyleTableRecord);

public:
    const std::u16string& fileName() const { return font_; }
    void setFileName(std::u16string_view s) { assertWriteEnabled(); font_ = s; }
    const std::u16string& bigFontFileName() const { return bigFont_; }
    void setBigFontFileName(std::u16string_view s) { assertWriteEnabled(); bigFont_ = s; }
    double textSize() const { return height_; }
    void setTextSize(double v) { assertWriteEnabled(); height_ = v; }
    double xScale() const { return width_; }
    void setXScale(double v) { assertWriteEnabled(); width_ = v; }
    double obliquingAngle() const { return oblique_; }
    void setObliquingAngle(double v) { assertWriteEnabled(); oblique_ = v; }
    double priorSize() const { return prior_; }
    void setPriorSize(double v) { assertWriteEnabled(); prior_ = v; }
    // The bits combine: 6 is both backwards and upside down. They are separate from flags70(),
    // which holds the shape-file and vertical bits.
    int flagBits() const { return gen_; }  // 2 backwards, 4 upside down
    void setFlagBits(int v) { assertWriteEnabled(); gen_ = static_cast<int16_t>(v); }
    bool isShapeFile() const { return (flags70() & 1) != 0; }
    void setIsShapeFile(bool v) { assertWriteEnabled(); setFlags70(v ? flags70() | 1 : flags70() & ~1); }
    // Has no matching setter in this class; the bit is changed through setFlags70. Flags of 5 mean
    // both a shape file and vertical.
    bool isVertical() const { return (flags70() & 4) != 0; }
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbTextStyleTableRecord"; }

private:
    std::u16string font_ = u"txt", bigFont_;
    // In the DXF format a text height of 0 means that the style doesn't fix the size, so don't
    // treat the default as missing data or divide by it.
    double height_ = 0, width_ = 1, oblique_ = 0, prior_ = 2.5;
    int16_t gen_ = 0;
};

// Holds the block's entities as an ordered list of stubs, along with links to its layout and its
// BLOCK and ENDBLK entities. The block's own bits are in blockFlags_, apart from the flags70()
// every record has.
class CAD_API BlockTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(BlockTableRecord);

public:
    BlockTableRecord();
    ~BlockTableRecord() override;
    // Appends an entity (made with new) to the block and, when the block is
    // in a database, to the database.
    ErrorStatus appendEntity(ObjectId& id, Entity* entity);
    ErrorStatus appendEntity(Entity* entity)
    {
        ObjectId id;
        return appendEntity(id, entity);
    }
    // The entities in drawing-file order (erased ones only when asked).
    std::vector<ObjectId> entityIds(bool withErased = false) const;
    // Counts every stub in the list, erased ones too, so it can exceed entityIds().size().
    size_t entityCount() const { return entities_.size(); }
    // Gives the live list without copying it. Appending or detaching entities while looping over
    // it can invalidate the iterators; loop over entityIds() instead when the block may change.
    const std::vector<ObjectStub*>& entityStubs() const { return entities_; }

    Point3 origin() const { return origin_; }
    void setOrigin(const Point3& p) { assertWriteEnabled(); origin_ = p; }
    const std::u16string& comments() const { return comments_; }
    void setComments(std::u16string_view s) { assertWriteEnabled(); comments_ = s; }
    const std::u16string& pathName() const { return path_; }
    void setPathName(std::u16string_view s) { assertWriteEnabled(); path_ = s; }
    bool isAnonymous() const { return (blockFlags_ & 1) != 0; }
    bool hasAttributeDefinitions() const { return (blockFlags_ & 2) != 0; }
    // Changes bit 2 alone: flags 1 become 3 with true, and go back to 1 with false.
    void setHasAttributeDefinitions(bool v) { blockFlags_ = static_cast<int16_t>(v ? blockFlags_ | 2 : blockFlags_ & ~2); }
    bool isFromExternalReference() const { return (blockFlags_ & 4) != 0; }
    bool isFromOverlayReference() const { return (blockFlags_ & 8) != 0; }
    int blockFlags() const { return blockFlags_; }
    // Overwrites all block bits at once, including anonymous (1) and the reference bits (4 and 8).
    // Combine with blockFlags() to keep them.
    void setBlockFlags(int f) { assertWriteEnabled(); blockFlags_ = static_cast<int16_t>(f); }
    bool isLayout() const;
    ObjectId getLayoutId() const { return ObjectId(layout_); }
    // Sets the link on the block's side only; a layout object that refers back to the block isn't
    // touched here.
    void setLayoutId(ObjectId id) { assertWriteEnabled(); layout_ = id.stub(); }
    int insertUnits() const { return units_; }
    void setInsertUnits(int u) { assertWriteEnabled(); units_ = static_cast<int16_t>(u); }
    // Block reference ids that point at this block (found by a scan).
    std::vector<ObjectId> blockReferenceIds() const;
    // The BLOCK and ENDBLK entities of the block (their handles and layer).
    ObjectId blockBeginId() const { return ObjectId(begin_); }
    ObjectId blockEndId() const { return ObjectId(end_); }
    // The block part of the BLOCK entity (groups of the BLOCKS section).
    const GroupList& beginExtraGroups() const { return beginExtra_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

    // Internal.
    void attachEntity(ObjectStub* s);
    void detachEntity(ObjectStub* s);
    // Replaces both ends together and frees neither of the old stubs.
    void setBeginEnd(ObjectStub* b, ObjectStub* e) { begin_ = b; end_ = e; }
    void setBeginExtra(GroupList g) { beginExtra_ = std::move(g); }
    // Sets capacity, not count, so entityCount() is unchanged. Calling it before a large load
    // avoids repeated reallocation as stubs are added.
    void reserveEntities(size_t n) { entities_.reserve(n); }
    // A non-binding request to give back spare capacity, useful after loading. It may move the
    // array, which invalidates iterators taken from entityStubs().
    void shrinkEntities() { entities_.shrink_to_fit(); }
    void reindexEntities();

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbBlockTableRecord"; }

private:
    // The order matters, since entityIds() reports drawing-file order from it. The pointers are
    // plain, so removing one doesn't free the stub.
    std::vector<ObjectStub*> entities_;
    ObjectStub* layout_ = nullptr;
    ObjectStub* begin_ = nullptr;
    ObjectStub* end_ = nullptr;
    Point3 origin_;
    std::u16string comments_, path_;
    GroupList beginExtra_;
    int16_t blockFlags_ = 0;
    int16_t units_ = 0;
    int16_t explodable_ = 1, scaleUniform_ = 0;
};

// Height and width are stored separately here, so setting one leaves the other alone, unlike in
// ViewportTableRecord.
class CAD_API ViewTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(ViewTableRecord);

public:
    Point3 centerPoint() const { return center_; }  // display coordinates, 2D
    void setCenterPoint(const Point3& p) { assertWriteEnabled(); center_ = p; }
    double height() const { return height_; }
    void setHeight(double v) { assertWriteEnabled(); height_ = v; }
    double width() const { return width_; }
    void setWidth(double v) { assertWriteEnabled(); width_ = v; }
    Vector3 viewDirection() const { return direction_; }
    void setViewDirection(const Vector3& v) { assertWriteEnabled(); direction_ = v; }
    Point3 target() const { return target_; }
    void setTarget(const Point3& p) { assertWriteEnabled(); target_ = p; }
    double lensLength() const { return lens_; }
    void setLensLength(double v) { assertWriteEnabled(); lens_ = v; }
    // The clip distances and the view mode have getters only; there is no setter for them in this
    // class.
    double frontClipDistance() const { return front_; }
    double backClipDistance() const { return back_; }
    double viewTwist() const { return twist_; }
    void setViewTwist(double v) { assertWriteEnabled(); twist_ = v; }
    int viewMode() const { return mode_; }
    bool isPaperspaceView() const { return (flags70() & 1) != 0; }
    void setIsPaperspaceView(bool v) { assertWriteEnabled(); setFlags70(v ? flags70() | 1 : flags70() & ~1); }
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbViewTableRecord"; }

private:
    Point3 center_, target_;
    // Looks along the Z axis by default, which gives a plan view of the XY plane.
    Vector3 direction_{0, 0, 1};
    double height_ = 1, width_ = 1, lens_ = 50, front_ = 0, back_ = 0, twist_ = 0;
    int16_t mode_ = 0, render_ = 0, ucsAssociated_ = 0;
};

// Only the X and Y axes are stored; a caller needing Z takes their cross product. The setters
// neither normalise the vectors nor check that they are perpendicular, so pass unit vectors at
// right angles and change both axes when rotating.
class CAD_API UcsTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(UcsTableRecord);

public:
    Point3 origin() const { return origin_; }
    void setOrigin(const Point3& p) { assertWriteEnabled(); origin_ = p; }
    Vector3 xAxis() const { return x_; }
    void setXAxis(const Vector3& v) { assertWriteEnabled(); x_ = v; }
    Vector3 yAxis() const { return y_; }
    void setYAxis(const Vector3& v) { assertWriteEnabled(); y_ = v; }
    double elevation() const { return elevation_; }
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbUCSTableRecord"; }

private:
    Point3 origin_;
    // The defaults match the world axes, so a new record with a zero origin describes the world
    // coordinate system.
    Vector3 x_{1, 0, 0}, y_{0, 1, 0};
    double elevation_ = 0;
};

// Stores a height and an aspect ratio instead of a width, so width() is always computed from the
// two.
class CAD_API ViewportTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(ViewportTableRecord);

public:
    Point3 lowerLeftCorner() const { return lowerLeft_; }
    Point3 upperRightCorner() const { return upperRight_; }
    // Takes both corners in one call and stores them as given, without swapping them if the lower
    // left lies beyond the upper right.
    void setCorners(const Point3& ll, const Point3& ur) { assertWriteEnabled(); lowerLeft_ = ll; upperRight_ = ur; }
    Point3 centerPoint() const { return center_; }
    void setCenterPoint(const Point3& p) { assertWriteEnabled(); center_ = p; }
    double height() const { return height_; }
    // Keeps the aspect ratio, so the width changes in step: with aspect 1.5, going from height 500
    // to 200 takes the width from 750 to 300.
    void setHeight(double v) { assertWriteEnabled(); height_ = v; }
    double width() const { return height_ * aspect_; }
    // Set the height first, because the ratio uses the current one: width 750 at height 500 stores
    // 1.5. A height of zero or less would make the division meaningless, so the ratio falls back
    // to 1 and the given width is not kept.
    void setWidth(double w) { assertWriteEnabled(); aspect_ = height_ > 0 ? w / height_ : 1; }
    double aspectRatio() const { return aspect_; }
    Vector3 viewDirection() const { return direction_; }
    void setViewDirection(const Vector3& v) { assertWriteEnabled(); direction_ = v; }
    Point3 target() const { return target_; }
    void setTarget(const Point3& p) { assertWriteEnabled(); target_ = p; }
    double viewTwist() const { return twist_; }
    void setViewTwist(double v) { assertWriteEnabled(); twist_ = v; }
    double lensLength() const { return lens_; }
    void setLensLength(double v) { assertWriteEnabled(); lens_ = v; }
    Point3 snapBase() const { return snapBase_; }
    Point3 snapIncrements() const { return snap_; }
    void setSnapIncrements(const Point3& p) { assertWriteEnabled(); snap_ = p; }
    Point3 gridIncrements() const { return grid_; }
    void setGridIncrements(const Point3& p) { assertWriteEnabled(); grid_ = p; }
    int circleSides() const { return circleSides_; }
    void setCircleSides(int n) { assertWriteEnabled(); circleSides_ = static_cast<int16_t>(n); }
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbViewportTableRecord"; }

private:
    Point3 lowerLeft_{0, 0, 0}, upperRight_{1, 1, 0}, center_{0, 0, 0}, snapBase_;
    Point3 snap_{10, 10, 0}, grid_{10, 10, 0}, target_;
    Vector3 direction_{0, 0, 1};
    // With these defaults width() is 1000 * 1.0 = 1000, a square view.
    double height_ = 1000, aspect_ = 1.0, lens_ = 50, front_ = 0, back_ = 0, snapAngle_ = 0,
           twist_ = 0;
    int16_t viewMode_ = 0, circleSides_ = 1000, fastZoom_ = 1, ucsIcon_ = 3, snapOn_ = 0,
            gridOn_ = 0, snapStyle_ = 0, isoPair_ = 0;
};

// Dimension styles keep their variables as the groups of the file.
class CAD_API DimStyleTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(DimStyleTableRecord);

public:
    // The value of a dimension variable by its group code (40 DIMSCALE, 41
    // DIMASZ, 140 DIMTXT, 340 DIMTXSTY ...); null when not set.
    const Group* variable(int code) const;
    // Takes a whole group, since its code says which variable it is and its value goes with it.
    void setVariable(const Group& g);
    double dimscale() const;
    double dimtxt() const;
    CAD_DWG_VIA_DXF

protected:
    bool readGroup(const Group& g) override;
    void writeGroups(DxfFiler* f) const override;
    const char16_t* subclassName() const override { return u"AcDbDimStyleTableRecord"; }

private:
    // Keeping groups instead of one field per variable lets variable() tell "not set" (null) from
    // a value that happens to equal a default, so callers must check for null before reading.
    GroupList vars_;
};

// Adds nothing but its marker. It inherits readGroup, which returns false for every group, and
// writeGroups, which writes none, so the name and the flags are all the data it has.
class CAD_API RegAppTableRecord : public SymbolTableRecord {
    CAD_DECLARE_MEMBERS(RegAppTableRecord);

public:
    CAD_DWG_VIA_DXF

protected:
    const char16_t* subclassName() const override { return u"AcDbRegAppTableRecord"; }
};

}  // namespace cad
