// Entities: the common properties of everything drawn, and the protocols the
// editor and the plug-ins call on them (extents, transformation, explosion,
// grips, object snaps, intersections). Curves add parameters, points and
// distances along them, derivatives, closest points, splitting, extension,
// area and offsets.
//   Colours: 0 BYBLOCK, 1-255 an index, 256 BYLAYER. Lineweights: hundredths
//   of a millimetre, -1 BYLAYER, -2 BYBLOCK, -3 default. Points are world
//   coordinates unless a class says otherwise (OCS classes keep their
//   points in the object coordinate system of their normal, as files do).
//   Statuses: eOk, eNotImplementedYet (1) where a class has no such
//   operation, eInvalidInput (3) for a parameter or point off the curve.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Object.h"

namespace cad {

class DrawContext;  // the display context (drawing of entities)

enum class Intersect { OnBothOperands, ExtendThis, ExtendArg, ExtendBoth };

enum class OsnapMode {
    End = 1, Mid = 2, Center = 3, Node = 4, Quad = 5, Intersection = 6, Insertion = 7,
    Perpendicular = 8, Tangent = 9, Near = 10
};

enum class Visibility { Visible = 0, Invisible = 1 };

// Sub-entities: a face, edge or vertex of an entity, named by the path of
// objects from the outermost (block references) to the entity.
enum class SubentType { Null = 0, Face = 1, Edge = 2, Vertex = 3 };
struct SubentId {
    SubentType type = SubentType::Null;
    long index = 0;
};
struct FullSubentPath {
    std::vector<ObjectId> objectIds;
    SubentId subent;
};

// Thickness and normal of planar entities; most entities keep the default
// one shared, a changed one is their own.
class CAD_API Extrusion {
public:
    Extrusion() = default;
    Extrusion(const Extrusion& o);
    Extrusion& operator=(const Extrusion& o);
    ~Extrusion();
    double thickness() const { return p_ ? p_->thickness : 0; }
    Vector3 normal() const { return p_ ? p_->normal : kZAxis; }
    void set(double thickness, const Vector3& normal);
    void setThickness(double t) { set(t, normal()); }
    void setNormal(const Vector3& n) { set(thickness(), n); }
    bool isDefault() const { return !p_; }

private:
    struct Data {
        double thickness;
        Vector3 normal;
    };
    Data* p_ = nullptr;
};

class CAD_API Entity : public Object {
    CAD_DECLARE_MEMBERS(Entity);

public:
    ObjectId blockId() const { return ownerId(); }
    ObjectId layerId() const { return ObjectId(layer_); }
    std::u16string layer() const;
    ErrorStatus setLayer(ObjectId id);
    // By name; a layer missing from the database is made when create is set
    // (eKeyNotFound otherwise). Outside a database only the name is kept
    // until the entity is appended.
    ErrorStatus setLayer(std::u16string_view name, bool create = false);
    ObjectId linetypeId() const { return ObjectId(style_ ? style_->linetype : nullptr); }
    std::u16string linetype() const;  // "BYLAYER" when none is set
    ErrorStatus setLinetype(ObjectId id);
    ErrorStatus setLinetype(std::u16string_view name);
    int colorIndex() const { return color_; }
    ErrorStatus setColorIndex(int c);
    double linetypeScale() const { return style_ ? style_->scale : 1.0; }
    ErrorStatus setLinetypeScale(double s);
    int lineWeight() const { return lineweight_; }
    ErrorStatus setLineWeight(int lw);
    Visibility visibility() const { return (eflags_ & 1) ? Visibility::Invisible : Visibility::Visible; }
    ErrorStatus setVisibility(Visibility v);
    // Layer, linetype, colour, scale, lineweight and visibility of another.
    void setPropertiesFrom(const Entity* other);
    // Colour actually drawn: the layer's for BYLAYER (7 outside a database).
    int effectiveColor() const;
    // Whether it sits in paper space (owner is a paper-space layout block).
    bool isPaperSpace() const;
    // A code of the groups every entity has (AcDbEntity): layer, linetype,
    // colour, linetype scale, visibility, lineweight, true colour,
    // transparency, material, plot style, shadows.
    static bool isCommonGroup(int code);

    virtual double thickness() const { return 0; }
    virtual Vector3 normal() const { return kZAxis; }

    // Protocols.
    virtual ErrorStatus getGeomExtents(Extents3d& ext) const;
    virtual ErrorStatus transformBy(const Matrix3d& m);
    // A copy transformed (eOk), by default clone() + transformBy.
    virtual ErrorStatus getTransformedCopy(const Matrix3d& m, Entity*& copy) const;
    // Simpler entities (not in a database) appended to out.
    virtual ErrorStatus explode(std::vector<Entity*>& out) const;
    virtual ErrorStatus getGripPoints(std::vector<Point3>& points) const;
    virtual ErrorStatus moveGripPointsAt(const std::vector<int>& indices, const Vector3& offset);
    virtual ErrorStatus getStretchPoints(std::vector<Point3>& points) const;
    virtual ErrorStatus moveStretchPointsAt(const std::vector<int>& indices, const Vector3& offset);
    // Snap points of a mode near pick (last: the previous point, for
    // perpendicular and tangent).
    virtual ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                                       std::vector<Point3>& points) const;
    // Intersections with another entity in 3D (projected on plane when
    // given: every point then lies on it).
    virtual ErrorStatus intersectWith(const Entity* other, Intersect mode,
                                      std::vector<Point3>& points) const;
    // Draws through the display context; false asks for viewportDraw.
    virtual bool worldDraw(DrawContext* ctx) const;
    virtual void viewportDraw(DrawContext* ctx) const;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    ErrorStatus dwgInFields(DwgFiler* filer) override;
    ErrorStatus dwgOutFields(DwgFiler* filer) const override;

    // Internal: name kept until the entity joins a database.
    void resolvePendingNames(Database* db);
    // Internal: names of blocks and styles read before their records.
    virtual void resolveReferences(Database* db);
    // Curve geometry for intersections: lines and arcs (and sampled curves).
    struct Piece {
        bool arc = false;
        Point3 a, b;            // line ends; for an arc its start and end points
        Point3 center;          // arc in the plane of normal
        Vector3 normal{0, 0, 1};
        double radius = 0, start = 0, end = 0;  // angles in the OCS of normal
        bool full = false;      // whole circle
    };
    virtual void pieces(std::vector<Piece>& out) const;

    // --- The drawing editor's finer protocol. The defaults fall back on
    // the forms above or answer that the entity has no such part.
    // LIST: the host's lines (kind, layer, space, handle); a class prints
    // its own after calling this one.
    virtual void list() const;
    // Snaps near the primitive drawn with the selection marker gsMarker (0:
    // none known); viewXform maps world to display coordinates, its third
    // row being the direction of view.
    // (Names of their own: the forms above are overridden alone.)
    virtual ErrorStatus getOsnapPointsAt(OsnapMode mode, long gsMarker, const Point3& pick, const Point3& last,
                                       const Matrix3d& viewXform, std::vector<Point3>& points) const;
    // Intersections restricted to the parts of both entities drawn with
    // the markers (0: the whole entity); the mode's value may carry more
    // bits for the classes that read them.
    virtual ErrorStatus intersectWithMarkers(const Entity* other, Intersect mode, std::vector<Point3>& points,
                                             long thisMarker, long otherMarker) const;
    // The same seen along the normal of a projection plane.
    virtual ErrorStatus intersectWithProjected(const Entity* other, Intersect mode, const Point3& planeOrigin,
                                               const Vector3& planeNormal, std::vector<Point3>& points,
                                               long thisMarker, long otherMarker) const;
    // Sub-entity paths at a marker (eNotApplicable by default).
    virtual ErrorStatus getSubentPathsAtGsMarker(SubentType type, long gsMarker, const Point3& pick,
                                                 const Matrix3d& viewXform, std::vector<FullSubentPath>& paths) const;
    virtual ErrorStatus getGsMarkersAtSubentPath(const FullSubentPath& path, std::vector<long>& markers) const;
    // A new entity, not in a database, for the sub-entity; null when none.
    virtual Entity* subentPtr(const FullSubentPath& path) const;
    // What a file of an older version holds in place of this entity: a new
    // entity (not in a database, the caller's) or null for the entity
    // itself. Asked by the R12 writer of entities R12 does not know.
    virtual ErrorStatus decomposeForSave(DxfVersion version, Entity*& replacement, ObjectId& replaceId,
                                         bool& exchangeXData) const;

private:
    // The linetype (null: BYLAYER) and its scale, one record shared by the
    // entities that have the same; null for BYLAYER at scale 1 (most of
    // them): a drawing holds millions of entities.
    struct LineStyle {
        ObjectStub* linetype;
        double scale;
    };
    static const LineStyle* lineStyle(ObjectStub* linetype, double scale);
    ObjectStub* linetypeStub() const { return style_ ? style_->linetype : nullptr; }
    void setLineStyle(ObjectStub* linetype, double scale) { style_ = lineStyle(linetype, scale); }

    ObjectStub* layer_ = nullptr;
    const LineStyle* style_ = nullptr;
    int16_t color_ = 256;
    int16_t lineweight_ = -1;
    uint8_t eflags_ = 0;  // 1 invisible
};

class CAD_API Curve : public Entity {
    CAD_DECLARE_MEMBERS(Curve);

public:
    virtual bool isClosed() const { return false; }
    virtual bool isPeriodic() const { return false; }
    virtual bool isPlanar() const { return true; }
    // Origin and normal of the curve's plane.
    virtual ErrorStatus getPlane(Point3& origin, Vector3& normal) const;
    virtual ErrorStatus getStartParam(double& p) const;
    virtual ErrorStatus getEndParam(double& p) const;
    virtual ErrorStatus getStartPoint(Point3& p) const;
    virtual ErrorStatus getEndPoint(Point3& p) const;
    virtual ErrorStatus getPointAtParam(double param, Point3& p) const;
    virtual ErrorStatus getParamAtPoint(const Point3& p, double& param) const;
    virtual ErrorStatus getDistAtParam(double param, double& dist) const;
    virtual ErrorStatus getParamAtDist(double dist, double& param) const;
    virtual ErrorStatus getDistAtPoint(const Point3& p, double& dist) const;
    virtual ErrorStatus getPointAtDist(double dist, Point3& p) const;
    virtual ErrorStatus getFirstDeriv(double param, Vector3& d) const;
    virtual ErrorStatus getFirstDeriv(const Point3& p, Vector3& d) const;
    virtual ErrorStatus getSecondDeriv(double param, Vector3& d) const;
    virtual ErrorStatus getSecondDeriv(const Point3& p, Vector3& d) const;
    // The closest point; with extend, on the curve prolonged past its ends.
    virtual ErrorStatus getClosestPointTo(const Point3& given, Point3& closest,
                                          bool extend = false) const;
    // The closest point looking along direction (projected on the plane
    // normal to it).
    virtual ErrorStatus getClosestPointTo(const Point3& given, const Vector3& direction,
                                          Point3& closest, bool extend = false) const;
    virtual ErrorStatus getOrthoProjectedCurve(const Point3& planeOrigin,
                                               const Vector3& planeNormal, Curve*& projected) const;
    // Offsets (positive: to the right of the direction of travel for open
    // curves in their plane, outside for circles and arcs).
    virtual ErrorStatus getOffsetCurves(double distance, std::vector<Entity*>& curves) const;
    virtual ErrorStatus getSplitCurves(const std::vector<double>& params,
                                       std::vector<Entity*>& curves) const;
    virtual ErrorStatus getSplitCurves(const std::vector<Point3>& points,
                                       std::vector<Entity*>& curves) const;
    virtual ErrorStatus extend(double newParam);
    virtual ErrorStatus extend(bool atStart, const Point3& toPoint);
    // Area enclosed (the closing chord added for an open curve), positive.
    virtual ErrorStatus getArea(double& area) const;

    // Internal evaluation: point and derivatives at a parameter inside the
    // curve's range (extended past it for lines and arcs).
    virtual bool evaluate(double param, Point3& p, Vector3* d1, Vector3* d2) const;
};

}  // namespace cad
