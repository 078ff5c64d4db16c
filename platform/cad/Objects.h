// Non-graphical objects: dictionaries, records of group-code lists
// (xrecords), the draw-order table, layouts, raster image definitions, and
// the proxies that keep objects of classes the host does not know.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cad/Entity.h"
#include "platform/cad/Object.h"

namespace cad {

// A dictionary: names (compared without regard to case) to objects it owns
// (or, for a soft-owner dictionary, objects it points at). Entries keep the
// order they were added in.
class CAD_API Dictionary : public Object {
    CAD_DECLARE_MEMBERS(Dictionary);

public:
    ErrorStatus getAt(std::u16string_view name, ObjectId& id) const;
    bool has(std::u16string_view name) const;
    bool has(ObjectId id) const;
    // Adds an object under a name (a new object joins the database, owned
    // by the dictionary); an existing entry of that name is replaced and its
    // object erased. eInvalidInput for an empty name.
    ErrorStatus setAt(std::u16string_view name, Object* obj, ObjectId& id);
    // Adds an existing object of the database under a name (it becomes
    // owned by the dictionary); eDuplicateKey when the name is taken.
    ErrorStatus setAt(std::u16string_view name, ObjectId id);
    // Removes an entry (the object is not erased); eKeyNotFound when none.
    ErrorStatus remove(std::u16string_view name, ObjectId* removed = nullptr);
    ErrorStatus remove(ObjectId id);
    ErrorStatus nameAt(ObjectId id, std::u16string& name) const;
    ErrorStatus setName(std::u16string_view oldName, std::u16string_view newName);
    size_t numEntries() const { return entries_.size(); }
    std::vector<std::pair<std::u16string, ObjectId>> entries() const;
    bool isHardOwner() const { return hardOwner_; }
    void setHardOwner(bool v) { assertWriteEnabled(); hardOwner_ = v; }
    int mergeStyle() const { return cloning_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

    // Internal: entry without checks (file reading).
    void attachEntry(std::u16string_view name, ObjectStub* s);

private:
    std::vector<std::pair<std::u16string, ObjectStub*>> entries_;
    bool hardOwner_ = false;
    int16_t cloning_ = 1;
};

// XRECORD: a free list of groups.
class CAD_API Xrecord : public Object {
    CAD_DECLARE_MEMBERS(Xrecord);

public:
    // The data as a result-buffer chain (caller frees with relRb); entity
    // names stand for the objects it points at.
    ResBuf* rbChain() const;
    // eInvalidInput for a group code that a record cannot hold (0, 5, 100,
    // 105, 1001-1071).
    ErrorStatus setFromRbChain(const ResBuf* chain);
    const GroupList& data() const { return data_; }
    ErrorStatus setData(GroupList data);
    int mergeStyle() const { return cloning_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    GroupList data_;
    int16_t cloning_ = 1;
};

// The draw-order table of a block (SORTENTSTABLE, in its extension
// dictionary under "ACAD_SORTENTS"): entities are drawn in the order of their
// sort handles; an entity without one is drawn at its own handle.
class CAD_API DrawOrderTable : public Object {
    CAD_DECLARE_MEMBERS(DrawOrderTable);

public:
    ObjectId blockId() const { return ObjectId(block_); }
    void setBlockId(ObjectId id) { assertWriteEnabled(); block_ = id.stub(); }
    // Every entity of the block, first drawn first.
    ErrorStatus getFullDrawOrder(std::vector<ObjectId>& ids) const;
    // The given entities drawn in this order (the first below the others),
    // in the places the set held before.
    ErrorStatus setRelativeDrawOrder(const std::vector<ObjectId>& ids);
    ErrorStatus moveToBottom(const std::vector<ObjectId>& ids);
    ErrorStatus moveToTop(const std::vector<ObjectId>& ids);
    ErrorStatus moveAbove(const std::vector<ObjectId>& ids, ObjectId target);
    ErrorStatus moveBelow(const std::vector<ObjectId>& ids, ObjectId target);
    ErrorStatus setFullDrawOrder(const std::vector<ObjectId>& ids);
    uint64_t sortHandle(ObjectId entity) const;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    // The sort handle of each entity listed, built when first needed and
    // dropped whenever the entries change.
    const std::unordered_map<const ObjectStub*, uint64_t>& index() const;

    ObjectStub* block_ = nullptr;
    std::vector<std::pair<ObjectStub*, uint64_t>> entries_;
    mutable std::unordered_map<const ObjectStub*, uint64_t> index_;
    mutable bool indexed_ = false;
};

// The draw-order table of a block, made when missing with create (the block
// must be in a database). The caller closes it.
CAD_API ErrorStatus getDrawOrderTable(ObjectId blockId, DrawOrderTable*& table, OpenMode mode,
                                      bool create);

// LAYOUT: a tab of the drawing (its block, name, tab order, limits) and its
// plot settings (kept as the file's groups).
class CAD_API Layout : public Object {
    CAD_DECLARE_MEMBERS(Layout);

public:
    const std::u16string& getLayoutName() const { return name_; }
    void setLayoutName(std::u16string_view n) { assertWriteEnabled(); name_ = n; }
    int getTabOrder() const { return tabOrder_; }
    void setTabOrder(int t) { assertWriteEnabled(); tabOrder_ = static_cast<int16_t>(t); }
    ObjectId getBlockTableRecordId() const { return ObjectId(block_); }
    void setBlockTableRecordId(ObjectId id) { assertWriteEnabled(); block_ = id.stub(); }
    Point3 limitsMin() const { return limMin_; }
    Point3 limitsMax() const { return limMax_; }
    void setLimits(const Point3& a, const Point3& b) { assertWriteEnabled(); limMin_ = a; limMax_ = b; }
    Point3 extentsMin() const { return extMin_; }
    Point3 extentsMax() const { return extMax_; }
    ObjectId activeViewportId() const { return ObjectId(viewport_); }
    void setActiveViewportId(ObjectId id) { assertWriteEnabled(); viewport_ = id.stub(); }
    // Plot settings: page setup name (1), plot configuration (2), paper
    // (4), and the rest as groups.
    const std::u16string& plotConfigurationName() const { return device_; }
    void setPlotConfigurationName(std::u16string_view s) { assertWriteEnabled(); device_ = s; }
    const std::u16string& canonicalMediaName() const { return media_; }
    void setCanonicalMediaName(std::u16string_view s) { assertWriteEnabled(); media_ = s; }
    const GroupList& plotSettings() const { return plot_; }
    // Everything but the name, tab, block and viewport of another layout.
    void copySettingsFrom(const Layout& other);
    void setPlotSettings(GroupList g) { assertWriteEnabled(); plot_ = std::move(g); }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    std::u16string name_, pageName_, device_, media_;
    GroupList plot_;
    ObjectStub* block_ = nullptr;
    ObjectStub* viewport_ = nullptr;
    Point3 limMin_, limMax_{420, 297, 0}, insBase_, extMin_{1e20, 1e20, 1e20},
        extMax_{-1e20, -1e20, -1e20}, ucsOrigin_;
    Vector3 ucsX_{1, 0, 0}, ucsY_{0, 1, 0};
    double elevation_ = 0;
    int16_t flags_ = 1, tabOrder_ = 0, orthoType_ = 0;
};

// IMAGEDEF: the file of a raster image and its size.
class CAD_API RasterImageDef : public Object {
    CAD_DECLARE_MEMBERS(RasterImageDef);

public:
    const std::u16string& sourceFileName() const { return file_; }
    void setSourceFileName(std::u16string_view f) { assertWriteEnabled(); file_ = f; }
    Point3 size() const { return size_; }  // pixels
    void setSize(double w, double h) { assertWriteEnabled(); size_ = {w, h, 0}; }
    Point3 resolutionMMPerPixel() const { return pixel_; }
    void setResolutionMMPerPixel(const Point3& p) { assertWriteEnabled(); pixel_ = p; }
    int resolutionUnits() const { return units_; }  // 0 none, 2 cm, 5 inch
    void setResolutionUnits(int u) { assertWriteEnabled(); units_ = static_cast<int16_t>(u); }
    bool isLoaded() const { return loaded_ != 0; }
    // The file as found: a relative name is taken in the drawing's folder.
    std::u16string activeFileName() const;
    // Reads the file's size in pixels and its resolution (PNG and TIFF,
    // through libpng and libtiff): millimetres per pixel and their unit
    // (inch or cm) when the file gives them. eFileAccessErr when the file
    // does not read (the definition is then unloaded and unchanged).
    ErrorStatus load();

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    std::u16string file_;
    Point3 size_, pixel_{1, 1, 0};
    int32_t version_ = 0;
    int16_t loaded_ = 1, units_ = 0;
};

// IMAGEDEF_REACTOR: links an image to its definition.
class CAD_API RasterImageDefReactor : public Object {
    CAD_DECLARE_MEMBERS(RasterImageDefReactor);

public:
    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    int32_t version_ = 2;
};

// Adds an image definition for a file to ACAD_IMAGE_DICT (made when
// missing) under name, and an IMAGE of it to a block with its reactor.
CAD_API ErrorStatus addRasterImage(Database* db, ObjectId blockId, std::u16string_view name,
                                   std::u16string_view file, double widthPx, double heightPx,
                                   const Point3& origin, const Vector3& u, const Vector3& v,
                                   ObjectId& imageId);

// The data of a class the host does not know (a plug-in absent, an entity
// type of a newer version): every group after the common part, kept as it
// was read and written back unchanged, with the original DXF and class
// names.
struct CAD_API ProxyData {
    std::string dxfName, className, appName;
    int proxyFlags = 0;
    bool isEntity = false;
    GroupList groups;
};

class CAD_API ProxyEntity : public Entity {
    CAD_DECLARE_MEMBERS(ProxyEntity);

public:
    const ProxyData& proxyData() const { return data_; }
    ProxyData& proxyDataForWrite() { assertWriteEnabled(); return data_; }
    const std::string& originalDxfName() const { return data_.dxfName; }
    const std::string& originalClassName() const { return data_.className; }
    int proxyFlags() const { return data_.proxyFlags; }
    // Erase is allowed when the class said so (bit 1), and so are
    // transformations (bit 2) and property changes (bit 4 ...).
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGeomExtents(Extents3d& ext) const override;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    ProxyData data_;
};

class CAD_API ProxyObject : public Object {
    CAD_DECLARE_MEMBERS(ProxyObject);

public:
    const ProxyData& proxyData() const { return data_; }
    ProxyData& proxyDataForWrite() { assertWriteEnabled(); return data_; }
    const std::string& originalDxfName() const { return data_.dxfName; }
    const std::string& originalClassName() const { return data_.className; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    ProxyData data_;
};

// The DXF name an object is written under (its class's, or the proxy's).
CAD_API std::string dxfNameOf(const Object* obj);

}  // namespace cad
