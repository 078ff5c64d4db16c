// The entity classes of the drawing database, with their DXF names:
// LINE, POINT, CIRCLE, ARC, ELLIPSE, SPLINE, 3DFACE, SOLID, TEXT, ATTDEF,
// ATTRIB, MTEXT, INSERT, POLYLINE (2D, 3D, mesh, polyface) with VERTEX and
// SEQEND, LWPOLYLINE, HATCH, IMAGE, DIMENSION, VIEWPORT, and the BLOCK and
// ENDBLK markers of blocks.
//   OCS classes (CIRCLE, ARC, TEXT, INSERT, POLYLINE 2D, LWPOLYLINE, SOLID,
//   HATCH, dimensions' text) keep their points in the object coordinate
//   system of their normal, as files do; Circle::center and the like give
//   world points.
#pragma once

#include <string>
#include <vector>

#include "platform/cad/Entity.h"

namespace cad {

class CAD_API Line : public Curve {
    CAD_DECLARE_MEMBERS(Line);

public:
    Line() = default;
    Line(const Point3& a, const Point3& b) : start_(a), end_(b) {}
    Point3 startPoint() const { return start_; }
    Point3 endPoint() const { return end_; }
    void setStartPoint(const Point3& p) { assertWriteEnabled(); start_ = p; }
    void setEndPoint(const Point3& p) { assertWriteEnabled(); end_ = p; }
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }
    void setNormal(const Vector3& n) { assertWriteEnabled(); ext_.setNormal(n); }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ErrorStatus getStartParam(double& p) const override { p = 0; return eOk; }
    ErrorStatus getEndParam(double& p) const override { p = start_.distanceTo(end_); return eOk; }
    ErrorStatus getParamAtPoint(const Point3& p, double& param) const override;
    ErrorStatus getDistAtParam(double param, double& dist) const override;
    ErrorStatus getParamAtDist(double dist, double& param) const override;
    ErrorStatus getClosestPointTo(const Point3& given, Point3& closest, bool extend = false) const override;
    ErrorStatus getOffsetCurves(double d, std::vector<Entity*>& curves) const override;
    ErrorStatus getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const override;
    ErrorStatus extend(double newParam) override;
    ErrorStatus extend(bool atStart, const Point3& p) override;
    ErrorStatus getArea(double& area) const override { area = 0; return eOk; }
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

private:
    Point3 start_, end_;
    Extrusion ext_;
};

class CAD_API PointEntity : public Entity {
    CAD_DECLARE_MEMBERS(PointEntity);

public:
    PointEntity() = default;
    explicit PointEntity(const Point3& p) : pos_(p) {}
    Point3 position() const { return pos_; }
    void setPosition(const Point3& p) { assertWriteEnabled(); pos_ = p; }
    double ecsRotation() const { return angle_; }
    void setEcsRotation(double a) { assertWriteEnabled(); angle_ = a; }
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }
    void setNormal(const Vector3& n) { assertWriteEnabled(); ext_.setNormal(n); }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;

private:
    Point3 pos_;
    double angle_ = 0;
    Extrusion ext_;
};

class CAD_API Circle : public Curve {
    CAD_DECLARE_MEMBERS(Circle);

public:
    Circle() = default;
    Circle(const Point3& center, const Vector3& normal, double radius);
    Point3 center() const;  // world
    void setCenter(const Point3& p);
    double radius() const { return radius_; }
    void setRadius(double r) { assertWriteEnabled(); radius_ = r; }
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }
    void setNormal(const Vector3& n);
    bool isClosed() const override { return true; }
    bool isPeriodic() const override { return true; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ErrorStatus getStartParam(double& p) const override { p = 0; return eOk; }
    ErrorStatus getEndParam(double& p) const override { p = 2 * kPi; return eOk; }
    ErrorStatus getParamAtPoint(const Point3& p, double& param) const override;
    ErrorStatus getDistAtParam(double param, double& dist) const override;
    ErrorStatus getParamAtDist(double dist, double& param) const override;
    ErrorStatus getClosestPointTo(const Point3& given, Point3& closest, bool extend = false) const override;
    ErrorStatus getOffsetCurves(double d, std::vector<Entity*>& curves) const override;
    ErrorStatus getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const override;
    ErrorStatus getArea(double& area) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

protected:
    Point3 ocsCenter_;
    double radius_ = 0;
    Extrusion ext_;
};

class CAD_API Arc : public Curve {
    CAD_DECLARE_MEMBERS(Arc);

public:
    Arc() = default;
    Arc(const Point3& center, const Vector3& normal, double radius, double start, double end);
    Point3 center() const;
    void setCenter(const Point3& p);
    double radius() const { return radius_; }
    void setRadius(double r) { assertWriteEnabled(); radius_ = r; }
    double startAngle() const { return start_; }  // in the OCS of the normal
    double endAngle() const { return end_; }
    void setStartAngle(double a) { assertWriteEnabled(); start_ = a; }
    void setEndAngle(double a) { assertWriteEnabled(); end_ = a; }
    double totalAngle() const;
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }
    void setNormal(const Vector3& n);

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    // Parameters are the angles: start angle to start + total angle.
    ErrorStatus getStartParam(double& p) const override { p = start_; return eOk; }
    ErrorStatus getEndParam(double& p) const override { p = start_ + totalAngle(); return eOk; }
    ErrorStatus getParamAtPoint(const Point3& p, double& param) const override;
    ErrorStatus getDistAtParam(double param, double& dist) const override;
    ErrorStatus getParamAtDist(double dist, double& param) const override;
    ErrorStatus getClosestPointTo(const Point3& given, Point3& closest, bool extend = false) const override;
    ErrorStatus getOffsetCurves(double d, std::vector<Entity*>& curves) const override;
    ErrorStatus getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const override;
    ErrorStatus extend(double newParam) override;
    ErrorStatus extend(bool atStart, const Point3& p) override;
    ErrorStatus getArea(double& area) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

private:
    Point3 ocsCenter_;
    double radius_ = 0, start_ = 0, end_ = 0;
    Extrusion ext_;
};

class CAD_API Ellipse : public Curve {
    CAD_DECLARE_MEMBERS(Ellipse);

public:
    Ellipse() = default;
    // Major axis: vector from the centre to the end of the major axis;
    // parameters in radians (0 to 2π for a whole ellipse).
    Ellipse(const Point3& center, const Vector3& normal, const Vector3& majorAxis,
            double radiusRatio, double startParam = 0, double endParam = 2 * kPi);
    Point3 center() const { return center_; }
    Vector3 majorAxis() const { return major_; }
    Vector3 minorAxis() const;
    double radiusRatio() const { return ratio_; }
    Vector3 normal() const override { return normal_; }
    double startParam() const { return start_; }
    double endParam() const { return end_; }
    void set(const Point3& center, const Vector3& normal, const Vector3& majorAxis,
             double radiusRatio, double startParam, double endParam);
    bool isClosed() const override;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ErrorStatus getStartParam(double& p) const override { p = start_; return eOk; }
    ErrorStatus getEndParam(double& p) const override;
    ErrorStatus getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const override;
    ErrorStatus getArea(double& area) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

private:
    Point3 center_;
    Vector3 normal_{0, 0, 1}, major_{1, 0, 0};
    double ratio_ = 1, start_ = 0, end_ = 2 * kPi;
};

// A NURBS curve: degree, knots, control points (with weights when
// rational), fit points; read, written and evaluated.
class CAD_API Spline : public Curve {
    CAD_DECLARE_MEMBERS(Spline);

public:
    int degree() const { return degree_; }
    int flags() const { return flags_; }  // 1 closed, 2 periodic, 4 rational, 8 planar
    const std::vector<double>& knots() const { return knots_; }
    const std::vector<Point3>& controlPoints() const { return ctrl_; }
    const std::vector<double>& weights() const { return weights_; }
    const std::vector<Point3>& fitPoints() const { return fit_; }
    Vector3 normal() const override { return normal_; }
    // Sets the NURBS data; eInvalidInput when the counts do not agree
    // (knots = control points + degree + 1, weights empty or one each).
    ErrorStatus setNurbsData(int degree, bool rational, bool closed, bool periodic,
                             std::vector<Point3> controlPoints, std::vector<double> knots,
                             std::vector<double> weights);
    void setFitPoints(std::vector<Point3> fit) { assertWriteEnabled(); fit_ = std::move(fit); }
    bool isClosed() const override { return (flags_ & 1) != 0; }
    bool isPeriodic() const override { return (flags_ & 2) != 0; }
    bool isPlanar() const override;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ErrorStatus getStartParam(double& p) const override;
    ErrorStatus getEndParam(double& p) const override;
    ErrorStatus getArea(double& area) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

private:
    Vector3 normal_{0, 0, 0};
    int16_t flags_ = 0, degree_ = 3;
    double knotTol_ = 1e-10, ctrlTol_ = 1e-10, fitTol_ = 1e-10;
    Vector3 startTangent_, endTangent_;
    bool hasTangents_[2] = {false, false};
    std::vector<double> knots_, weights_;
    std::vector<Point3> ctrl_, fit_;
};

// 3DFACE: four corners (the fourth equal to the third for a triangle) and
// invisible-edge flags (bit i: edge i hidden).
class CAD_API Face : public Entity {
    CAD_DECLARE_MEMBERS(Face);

public:
    Face() = default;
    Face(const Point3& a, const Point3& b, const Point3& c, const Point3& d);
    Point3 vertexAt(int i) const { return pts_[i & 3]; }
    void setVertexAt(int i, const Point3& p) { assertWriteEnabled(); pts_[i & 3] = p; }
    bool isEdgeVisibleAt(int i) const { return (edges_ & (1 << (i & 3))) == 0; }
    void setEdgeVisibleAt(int i, bool visible);
    int invisibleEdges() const { return edges_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

private:
    Point3 pts_[4];
    int16_t edges_ = 0;
};

// SOLID: four corners in the OCS (drawn in the order 1, 2, 4, 3).
class CAD_API Solid : public Entity {
    CAD_DECLARE_MEMBERS(Solid);

public:
    Point3 pointAt(int i) const;  // world
    void setPointAt(int i, const Point3& p);
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    void pieces(std::vector<Piece>& out) const override;

private:
    Point3 pts_[4];  // OCS
    Extrusion ext_;
};

// TEXT (and the text part of ATTDEF and ATTRIB). Position and alignment
// point are world points; horizontal mode 0 left, 1 centre, 2 right,
// 3 aligned, 4 middle, 5 fit; vertical mode 0 baseline, 1 bottom, 2 middle,
// 3 top.
class CAD_API Text : public Entity {
    CAD_DECLARE_MEMBERS(Text);

public:
    Point3 position() const;
    void setPosition(const Point3& p);
    Point3 alignmentPoint() const;
    void setAlignmentPoint(const Point3& p);
    bool isDefaultAlignment() const { return halign_ == 0 && valign_ == 0; }
    double height() const { return height_; }
    void setHeight(double h) { assertWriteEnabled(); height_ = h; }
    double widthFactor() const { return width_; }
    void setWidthFactor(double w) { assertWriteEnabled(); width_ = w; }
    double rotation() const { return rotation_; }
    void setRotation(double a) { assertWriteEnabled(); rotation_ = a; }
    double oblique() const { return oblique_; }
    void setOblique(double a) { assertWriteEnabled(); oblique_ = a; }
    const std::u16string& textString() const { return text_; }
    void setTextString(std::u16string_view s) { assertWriteEnabled(); text_ = s; }
    ObjectId textStyle() const { return ObjectId(style_); }
    void setTextStyle(ObjectId id) { assertWriteEnabled(); style_ = id.stub(); }
    std::u16string textStyleName() const;
    int horizontalMode() const { return halign_; }
    void setHorizontalMode(int m) { assertWriteEnabled(); halign_ = static_cast<int16_t>(m); }
    int verticalMode() const { return valign_; }
    void setVerticalMode(int m) { assertWriteEnabled(); valign_ = static_cast<int16_t>(m); }
    bool isMirroredInX() const { return (gen_ & 2) != 0; }
    bool isMirroredInY() const { return (gen_ & 4) != 0; }
    int generationFlags() const { return gen_; }
    void setGenerationFlags(int g) { assertWriteEnabled(); gen_ = static_cast<int16_t>(g); }
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }
    void setNormal(const Vector3& n);
    void resolveReferences(Database* db) override;
    // The text box in the text's own frame (x along the baseline, from the
    // position): its lower-left and upper-right corners, an estimate from
    // the height, width factor and number of characters (0.9 × height ×
    // width per character).
    void textBox(Point3& lowerLeft, Point3& upperRight) const;
    // Corners of the text box in the world.
    void boundingPoints(Point3 corners[4]) const;
    // The position recomputed from the alignment point for a text that is
    // not left-aligned on its baseline (aligned and fit texts keep both
    // points), with the text box of its style in the database given (null:
    // its own): so that the position read back matches what is shown.
    ErrorStatus adjustAlignment(Database* db = nullptr);

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus explode(std::vector<Entity*>& out) const override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;

protected:
    // Groups of the AcDbText part (before the second marker for TEXT).
    bool readTextGroup(const Group& g);
    void writeTextGroups(DxfFiler* f, bool withValign) const;
    Point3 ocsPos_, ocsAlign_;
    double height_ = 0, width_ = 1, rotation_ = 0, oblique_ = 0;
    std::u16string text_;
    ObjectStub* style_ = nullptr;
    Extrusion ext_;
    int16_t halign_ = 0, valign_ = 0, gen_ = 0;
    bool hasAlign_ = false;
};

// ATTDEF: a text with a tag, a prompt and flags (1 invisible, 2 constant,
// 4 verify, 8 preset).
class CAD_API AttributeDefinition : public Text {
    CAD_DECLARE_MEMBERS(AttributeDefinition);

public:
    const std::u16string& tag() const { return tag_; }
    void setTag(std::u16string_view s) { assertWriteEnabled(); tag_ = s; }
    const std::u16string& prompt() const { return prompt_; }
    void setPrompt(std::u16string_view s) { assertWriteEnabled(); prompt_ = s; }
    int attributeFlags() const { return flags_; }
    void setAttributeFlags(int f) { assertWriteEnabled(); flags_ = static_cast<int16_t>(f); }
    bool isInvisible() const { return (flags_ & 1) != 0; }
    bool isConstant() const { return (flags_ & 2) != 0; }
    int fieldLength() const { return fieldLength_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    std::u16string tag_, prompt_;
    int16_t flags_ = 0, fieldLength_ = 0, lockPosition_ = 0;
};

// ATTRIB: an attribute of a block reference.
class CAD_API Attribute : public Text {
    CAD_DECLARE_MEMBERS(Attribute);

public:
    const std::u16string& tag() const { return tag_; }
    void setTag(std::u16string_view s) { assertWriteEnabled(); tag_ = s; }
    int attributeFlags() const { return flags_; }
    void setAttributeFlags(int f) { assertWriteEnabled(); flags_ = static_cast<int16_t>(f); }
    bool isInvisible() const { return (flags_ & 1) != 0; }
    void setInvisible(bool v) { assertWriteEnabled(); flags_ = static_cast<int16_t>(v ? flags_ | 1 : flags_ & ~1); }
    int fieldLength() const { return fieldLength_; }
    // Takes the text properties of a definition placed by a block transform.
    void setAttributeFromBlock(const AttributeDefinition* def, const Matrix3d& blockTransform);

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF

private:
    std::u16string tag_;
    int16_t flags_ = 0, fieldLength_ = 0, lockPosition_ = 0;
};

// MTEXT. Attachment 1-9 (top left ... bottom right); contents with the
// platform's format codes; width 0: no wrapping.
class CAD_API MText : public Entity {
    CAD_DECLARE_MEMBERS(MText);

public:
    Point3 location() const { return location_; }
    void setLocation(const Point3& p) { assertWriteEnabled(); location_ = p; }
    Vector3 normal() const override { return normal_; }
    void setNormal(const Vector3& n) { assertWriteEnabled(); normal_ = n; }
    Vector3 direction() const;  // of the text's x axis, world
    void setDirection(const Vector3& d) { assertWriteEnabled(); xdir_ = d; hasXdir_ = true; }
    double rotation() const;    // angle of direction in the OCS
    void setRotation(double a);
    double textHeight() const { return height_; }
    void setTextHeight(double h) { assertWriteEnabled(); height_ = h; }
    double width() const { return width_; }
    void setWidth(double w) { assertWriteEnabled(); width_ = w; }
    double actualHeight() const { return definedHeight_; }
    // The height of the text's frame (group 46; 0 none).
    void setDefinedHeight(double h) { assertWriteEnabled(); definedHeight_ = h; }
    // Columns, kept in the "ACAD" extended data as files before R2018 keep
    // them: type 0 none, 1 static (a count of columns), 2 dynamic (auto
    // height or not); the column width and the gutter between columns.
    int columnType() const;
    int columnCount() const;
    double columnWidth() const;
    double columnGutter() const;
    bool columnAutoHeight() const;
    void setStaticColumns(double width, double gutter, int count);
    void setDynamicColumns(double width, double gutter, bool autoHeight);
    void clearColumns();
    int attachment() const { return attachment_; }
    void setAttachment(int a) { assertWriteEnabled(); attachment_ = static_cast<int16_t>(a); }
    int flowDirection() const { return flow_; }
    const std::u16string& contents() const { return text_; }
    void setContents(std::u16string_view s) { assertWriteEnabled(); text_ = s; }
    // Contents without format codes ("\P" is a line break).
    std::u16string text() const;
    ObjectId textStyle() const { return ObjectId(style_); }
    void setTextStyle(ObjectId id) { assertWriteEnabled(); style_ = id.stub(); }
    int lineSpacingStyle() const { return spacingStyle_; }
    double lineSpacingFactor() const { return spacingFactor_; }
    void setLineSpacing(int style, double factor) { assertWriteEnabled(); spacingStyle_ = static_cast<int16_t>(style); spacingFactor_ = factor; }
    // Background: 0 none, 1 fill, 2 drawing background colour (bits).
    int backgroundFlags() const { return bgFlags_; }
    int backgroundColor() const { return bgColor_; }
    double backgroundScale() const { return bgScale_; }
    void setBackground(int flags, int color, double scale);
    void resolveReferences(Database* db) override;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus explode(std::vector<Entity*>& out) const override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;

private:
    Point3 location_;
    Vector3 normal_{0, 0, 1}, xdir_{1, 0, 0};
    bool hasXdir_ = false;
    double height_ = 2.5, width_ = 0, definedHeight_ = 0, spacingFactor_ = 1, bgScale_ = 1.5;
    std::u16string text_;
    ObjectStub* style_ = nullptr;
    int16_t attachment_ = 1, flow_ = 1, spacingStyle_ = 1, bgFlags_ = 0, bgColor_ = 0;
    int32_t bgTransparency_ = 0;
};

class SequenceEnd;
class Attribute;

// INSERT: a reference to a block, with its attributes (owned, ended by a
// SEQEND) and, for MINSERT, columns and rows.
class CAD_API BlockReference : public Entity {
    CAD_DECLARE_MEMBERS(BlockReference);

public:
    BlockReference() = default;
    BlockReference(const Point3& position, ObjectId blockId);
    ObjectId blockTableRecord() const { return ObjectId(block_); }
    ErrorStatus setBlockTableRecord(ObjectId id);
    std::u16string blockName() const;
    Point3 position() const;  // world
    void setPosition(const Point3& p);
    Vector3 scaleFactors() const { return scale_; }
    void setScaleFactors(const Vector3& s) { assertWriteEnabled(); scale_ = s; }
    double rotation() const { return rotation_; }
    void setRotation(double a) { assertWriteEnabled(); rotation_ = a; }
    Vector3 normal() const override { return normal_; }
    void setNormal(const Vector3& n);
    int columnCount() const { return cols_; }
    int rowCount() const { return rows_; }
    double columnSpacing() const { return colSpacing_; }
    double rowSpacing() const { return rowSpacing_; }
    void setArray(int cols, int rows, double colSpacing, double rowSpacing);
    // Block coordinates to world coordinates.
    Matrix3d blockTransform() const;
    // Attributes: appended with appendAttribute (the reference must be in a
    // database, or the attributes join it with the reference).
    ErrorStatus appendAttribute(ObjectId& id, Attribute* attribute);
    ErrorStatus appendAttribute(Attribute* attribute)
    {
        ObjectId id;
        return appendAttribute(id, attribute);
    }
    std::vector<ObjectId> attributeIds(bool withErased = false) const;
    ObjectId seqendId() const { return ObjectId(seqend_); }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus explode(std::vector<Entity*>& out) const override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ~BlockReference() override;
    void resolveReferences(Database* db) override;
    // Internal.
    std::vector<ObjectStub*>& subStubs() { return attribs_; }
    const std::vector<ObjectStub*>& subStubs() const { return attribs_; }
    void setSeqend(ObjectStub* s) { seqend_ = s; }
    void setPendingBlockName(std::u16string_view n) { pendingName_ = n; }
    const std::u16string& pendingBlockName() const { return pendingName_; }

private:
    ObjectStub* block_ = nullptr;
    std::u16string pendingName_;
    Point3 ocsPos_;
    Vector3 scale_{1, 1, 1}, normal_{0, 0, 1};
    double rotation_ = 0, colSpacing_ = 0, rowSpacing_ = 0;
    int16_t cols_ = 1, rows_ = 1;
    std::vector<ObjectStub*> attribs_;
    ObjectStub* seqend_ = nullptr;
};

class CAD_API SequenceEnd : public Entity {
    CAD_DECLARE_MEMBERS(SequenceEnd);

public:
    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d&) const override { return eNotApplicable; }
};

// VERTEX of a POLYLINE. Kind by its flags: 32 3D polyline vertex, 64 mesh
// vertex, 128 polyface (64 + 128 a polyface vertex, 128 alone a face record
// whose 71-74 give vertex indexes); 1 extra vertex of a fit curve, 8 spline
// vertex, 16 spline frame control point.
class CAD_API Vertex : public Entity {
    CAD_DECLARE_MEMBERS(Vertex);

public:
    Vertex() = default;
    explicit Vertex(const Point3& p, double bulge = 0) : pos_(p), bulge_(bulge) {}
    Point3 position() const { return pos_; }  // OCS of the polyline for 2D ones
    void setPosition(const Point3& p) { assertWriteEnabled(); pos_ = p; }
    double bulge() const { return bulge_; }
    void setBulge(double b) { assertWriteEnabled(); bulge_ = b; }
    double startWidth() const { return startWidth_; }
    double endWidth() const { return endWidth_; }
    void setWidths(double s, double e) { assertWriteEnabled(); startWidth_ = s; endWidth_ = e; }
    int vertexFlags() const { return flags_; }
    void setVertexFlags(int f) { assertWriteEnabled(); flags_ = static_cast<int16_t>(f); }
    double tangent() const { return tangent_; }
    bool isTangentUsed() const { return (flags_ & 2) != 0; }
    int faceIndex(int i) const { return face_[i & 3]; }
    void setFaceIndex(int i, int v) { assertWriteEnabled(); face_[i & 3] = static_cast<int16_t>(v); }
    int vertexId() const { return id_; }
    bool isFaceRecord() const { return (flags_ & 192) == 128; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;

private:
    Point3 pos_;
    double bulge_ = 0, startWidth_ = 0, endWidth_ = 0, tangent_ = 0;
    int16_t flags_ = 0;
    int16_t face_[4] = {0, 0, 0, 0};
    int32_t id_ = 0;
};

// POLYLINE: its vertices (owned, ended by a SEQEND). Flags (70): 1 closed
// (or closed in M), 2 curve fit, 4 spline fit, 8 3D polyline, 16 polygon
// mesh, 32 closed in N, 64 polyface, 128 linetype generation.
class CAD_API PolylineBase : public Curve {
    CAD_DECLARE_MEMBERS(PolylineBase);

public:
    int polylineFlags() const { return flags_; }
    void setPolylineFlags(int f) { assertWriteEnabled(); flags_ = static_cast<int16_t>(f); }
    bool isClosed() const override { return (flags_ & 1) != 0; }
    void setClosed(bool c) { assertWriteEnabled(); flags_ = static_cast<int16_t>(c ? flags_ | 1 : flags_ & ~1); }
    double elevation() const { return elevation_; }
    void setElevation(double z) { assertWriteEnabled(); elevation_ = z; }
    double defaultStartWidth() const { return startWidth_; }
    double defaultEndWidth() const { return endWidth_; }
    void setDefaultWidths(double s, double e) { assertWriteEnabled(); startWidth_ = s; endWidth_ = e; }
    double thickness() const override { return thickness_; }
    void setThickness(double t) { assertWriteEnabled(); thickness_ = t; }
    Vector3 normal() const override { return normal_; }
    void setNormal(const Vector3& n) { assertWriteEnabled(); normal_ = n; }
    int mCount() const { return m_; }
    int nCount() const { return n_; }
    void setMeshCounts(int m, int n) { assertWriteEnabled(); m_ = static_cast<int16_t>(m); n_ = static_cast<int16_t>(n); }
    int curveType() const { return curveType_; }
    // Vertices: appendVertex adds one (the polyline must be in a database,
    // or the vertices join it with the polyline).
    ErrorStatus appendVertex(ObjectId& id, Vertex* v);
    ErrorStatus appendVertex(Vertex* v)
    {
        ObjectId id;
        return appendVertex(id, v);
    }
    std::vector<ObjectId> vertexIds(bool withErased = false) const;
    ObjectId seqendId() const { return ObjectId(seqend_); }
    // The vertices that make the path (fit and spline frame points skipped
    // as the flags say), world coordinates, with their bulges.
    void pathVertices(std::vector<Point3>& pts, std::vector<double>& bulges) const;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus explode(std::vector<Entity*>& out) const override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ErrorStatus getStartParam(double& p) const override { p = 0; return eOk; }
    ErrorStatus getEndParam(double& p) const override;
    ErrorStatus getParamAtPoint(const Point3& p, double& param) const override;
    ErrorStatus getDistAtParam(double param, double& dist) const override;
    ErrorStatus getParamAtDist(double dist, double& param) const override;
    ErrorStatus getClosestPointTo(const Point3& given, Point3& closest, bool extend = false) const override;
    ErrorStatus getOffsetCurves(double d, std::vector<Entity*>& curves) const override;
    ErrorStatus getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const override;
    ErrorStatus getArea(double& area) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

    ~PolylineBase() override;
    // Internal.
    std::vector<ObjectStub*>& subStubs() { return vertices_; }
    const std::vector<ObjectStub*>& subStubs() const { return vertices_; }
    void setSeqend(ObjectStub* s) { seqend_ = s; }
    virtual const char16_t* subclassName() const = 0;

private:
    std::vector<ObjectStub*> vertices_;
    ObjectStub* seqend_ = nullptr;
    double elevation_ = 0, startWidth_ = 0, endWidth_ = 0, thickness_ = 0;
    Vector3 normal_{0, 0, 1};
    int16_t flags_ = 0, m_ = 0, n_ = 0, smoothM_ = 0, smoothN_ = 0, curveType_ = 0;
};

#define CAD_POLYLINE(Cls, Marker)                                                   \
    class CAD_API Cls : public PolylineBase {                                       \
        CAD_DECLARE_MEMBERS(Cls);                                                   \
                                                                                    \
    public:                                                                         \
        const char16_t* subclassName() const override { return Marker; }            \
        CAD_DWG_VIA_DXF                                                             \
    };
CAD_POLYLINE(Polyline2d, u"AcDb2dPolyline")
CAD_POLYLINE(Polyline3d, u"AcDb3dPolyline")
CAD_POLYLINE(PolygonMesh, u"AcDbPolygonMesh")
CAD_POLYLINE(PolyFaceMesh, u"AcDbPolyFaceMesh")
#undef CAD_POLYLINE

// LWPOLYLINE: 2D vertices in the OCS with bulges and widths, an elevation,
// closed or not.
class CAD_API LwPolyline : public Curve {
    CAD_DECLARE_MEMBERS(LwPolyline);

public:
    struct Vtx {
        double x = 0, y = 0, startWidth = 0, endWidth = 0, bulge = 0;
    };
    int numVerts() const { return static_cast<int>(v_.size()); }
    const std::vector<Vtx>& vertices() const { return v_; }
    void setVertices(std::vector<Vtx> v) { assertWriteEnabled(); v_ = std::move(v); }
    ErrorStatus addVertexAt(int index, double x, double y, double bulge = 0,
                            double startWidth = 0, double endWidth = 0);
    ErrorStatus removeVertexAt(int index);
    Point3 pointAt(int index) const;  // world
    double bulgeAt(int index) const { return v_[index].bulge; }
    ErrorStatus setBulgeAt(int index, double b);
    ErrorStatus setPointAt(int index, double x, double y);
    bool isClosed() const override { return (flags_ & 1) != 0; }
    void setClosed(bool c) { assertWriteEnabled(); flags_ = static_cast<int16_t>(c ? flags_ | 1 : flags_ & ~1); }
    int lwFlags() const { return flags_; }  // 1 closed, 128 linetype generation
    void setPlinegen(bool on) { assertWriteEnabled(); flags_ = static_cast<int16_t>(on ? flags_ | 128 : flags_ & ~128); }
    double elevation() const { return elevation_; }
    void setElevation(double z) { assertWriteEnabled(); elevation_ = z; }
    double constantWidth() const { return constWidth_; }
    void setConstantWidth(double w) { assertWriteEnabled(); constWidth_ = w; hasConst_ = true; }
    double thickness() const override { return ext_.thickness(); }
    void setThickness(double t) { assertWriteEnabled(); ext_.setThickness(t); }
    Vector3 normal() const override { return ext_.normal(); }
    void setNormal(const Vector3& n) { assertWriteEnabled(); ext_.setNormal(n); }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus explode(std::vector<Entity*>& out) const override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;
    ErrorStatus getOsnapPoints(OsnapMode mode, const Point3& pick, const Point3& last,
                               std::vector<Point3>& pts) const override;
    void pieces(std::vector<Piece>& out) const override;

    ErrorStatus getStartParam(double& p) const override { p = 0; return eOk; }
    ErrorStatus getEndParam(double& p) const override;
    ErrorStatus getParamAtPoint(const Point3& p, double& param) const override;
    ErrorStatus getDistAtParam(double param, double& dist) const override;
    ErrorStatus getParamAtDist(double dist, double& param) const override;
    ErrorStatus getClosestPointTo(const Point3& given, Point3& closest, bool extend = false) const override;
    ErrorStatus getOffsetCurves(double d, std::vector<Entity*>& curves) const override;
    ErrorStatus getSplitCurves(const std::vector<double>& params, std::vector<Entity*>& curves) const override;
    ErrorStatus extend(bool atStart, const Point3& p) override;
    ErrorStatus getArea(double& area) const override;
    bool evaluate(double t, Point3& p, Vector3* d1, Vector3* d2) const override;

private:
    std::vector<Vtx> v_;
    double elevation_ = 0, constWidth_ = 0;
    Extrusion ext_;  // thickness and normal: most have none
    int16_t flags_ = 0;
    bool hasConst_ = false;
};

// HATCH: loops by polyline or by edges; patterns SOLID, user-defined (1) or
// predefined (1 = predefined, 0 = user, 2 = custom in the file's 76).
class CAD_API Hatch : public Entity {
    CAD_DECLARE_MEMBERS(Hatch);

public:
    struct Edge {
        int type = 1;  // 1 line, 2 circular arc, 3 elliptic arc, 4 spline
        Point3 a, b;   // line ends; arc and ellipse centre in a, ellipse major end in b
        double radius = 0, start = 0, end = 0, ratio = 1;
        bool ccw = true;
        int degree = 3;
        bool rational = false, periodic = false;
        std::vector<double> knots, weights;
        std::vector<Point3> ctrl, fit;
        Point3 startTangent, endTangent;
        bool hasTangents = false;
    };
    struct Loop {
        int type = 1;  // 1 external, 2 polyline, 4 derived, 8 text box, 16 outermost
        // Polyline loops.
        std::vector<Point3> vertices;  // x, y in the OCS
        std::vector<double> bulges;
        bool closed = true;
        // Edge loops.
        std::vector<Edge> edges;
        std::vector<ObjectStub*> sources;
        bool isPolyline() const { return (type & 2) != 0; }
    };
    struct PatternLine {
        double angle = 0;
        Point3 base, offset;
        std::vector<double> dashes;
    };
    const std::u16string& patternName() const { return pattern_; }
    bool isSolidFill() const { return solid_; }
    int patternType() const { return patternType_; }  // 0 user, 1 predefined, 2 custom
    double patternAngle() const { return angle_; }
    double patternScale() const { return scale_; }
    double patternSpace() const { return spacing_; }
    bool patternDouble() const { return double_; }
    bool associative() const { return assoc_; }
    int hatchStyle() const { return style_; }
    double elevation() const { return elevation_; }
    Vector3 normal() const override { return normal_; }
    void setNormal(const Vector3& n) { assertWriteEnabled(); normal_ = n; }
    void setElevation(double z) { assertWriteEnabled(); elevation_ = z; }
    // Pattern (Hatching.h): type 0 user-defined ("_USER"), 1 predefined
    // (the standard library), 2 custom (NAME.pat); "SOLID" fills. The lines
    // are taken at the pattern angle and scale (a user pattern: its angle,
    // space and doubling) now and again by evaluateHatch, so set those
    // first. eInvalidInput, with a line, for a pattern not found: the hatch
    // keeps the name and has no lines.
    ErrorStatus setPattern(int type, std::u16string_view name);
    void setPatternAngle(double a) { assertWriteEnabled(); angle_ = a; }
    void setPatternScale(double s) { assertWriteEnabled(); scale_ = s; }
    void setPatternSpace(double s) { assertWriteEnabled(); spacing_ = s; }
    void setPatternDouble(bool d) { assertWriteEnabled(); double_ = d; }
    void setAssociative(bool a) { assertWriteEnabled(); assoc_ = a; }
    void setHatchStyle(int s) { assertWriteEnabled(); style_ = static_cast<int16_t>(s); }
    const std::vector<PatternLine>& patternLines() const { return lines_; }
    void setPatternLines(std::vector<PatternLine> l) { assertWriteEnabled(); lines_ = std::move(l); }
    int numLoops() const { return static_cast<int>(loops_.size()); }
    const std::vector<Loop>& loops() const { return loops_; }
    void appendLoop(Loop loop) { assertWriteEnabled(); loops_.push_back(std::move(loop)); }
    // A closed polyline loop: 2D points in the OCS with their bulges (a last
    // point repeating the first is dropped). eInvalidInput below 2 points.
    ErrorStatus appendLoop(int type, const std::vector<Point3>& vertices, const std::vector<double>& bulges);
    // A loop of boundary objects of the database, kept as its sources: lines,
    // arcs, circles, ellipses, splines and polylines joined end to end into
    // one closed outline, or one text, attribute or block reference, whose
    // box is the loop. eInvalidInput when they do not close (nothing added),
    // eNullObjectId for an id that does not open.
    ErrorStatus appendLoop(int type, const std::vector<ObjectId>& ids);
    void removeLoopAt(int i);
    // The boundary objects of the loops.
    std::vector<ObjectId> getAssocObjIds() const;
    // Takes the pattern's lines again at the current angle and scale and,
    // when associative, the loops again from their boundary objects.
    ErrorStatus evaluateHatch(bool underEstimateNumLines = false);
    // The pattern inside the loops as the style says, in the OCS at the
    // elevation: a dash from a to b, or a dot at a. eInvalidInput for a
    // pattern far too fine for its area (nothing given).
    struct Stroke {
        Point3 a, b;
        bool dot = false;
    };
    ErrorStatus getHatchLines(std::vector<Stroke>& out) const;
    // The lines drawn: the pattern lines, or those of the user pattern.
    std::vector<PatternLine> effectivePatternLines() const;
    // Associativity: a boundary object that changes brings its loop along
    // (the hatch is a persistent reactor of its boundary objects); one
    // erased leaves the loop as it was and no longer leads it.
    void modified(const Object* obj) override;
    void erased(const Object* obj, bool erasing) override;
    const std::vector<Point3>& seedPoints() const { return seeds_; }
    // Area of the loops (outer minus holes), OCS.
    ErrorStatus getArea(double& area) const;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;

private:
    std::u16string pattern_ = u"SOLID";
    Vector3 normal_{0, 0, 1};
    double elevation_ = 0, angle_ = 0, scale_ = 1, spacing_ = 1, pixelSize_ = 0;
    int16_t patternType_ = 1, style_ = 0;
    bool solid_ = true, assoc_ = false, double_ = false, hasPixel_ = false;
    std::vector<Loop> loops_;
    std::vector<PatternLine> lines_;
    std::vector<Point3> seeds_;
};

// IMAGE: a raster image placed by its origin (lower-left corner of the
// first pixel) and its u and v vectors (one pixel each), with its size in
// pixels and its definition (IMAGEDEF, in the named dictionary ACAD_IMAGE_DICT).
class CAD_API RasterImage : public Entity {
    CAD_DECLARE_MEMBERS(RasterImage);

public:
    Point3 origin() const { return origin_; }
    Vector3 uVector() const { return u_; }
    Vector3 vVector() const { return v_; }
    Point3 imageSize() const { return size_; }  // pixels (x, y)
    void setOrientation(const Point3& origin, const Vector3& u, const Vector3& v);
    // The whole image, as the platform's API gives it: the lower-left
    // corner, u along the bottom edge and v along the left edge, each the
    // full width or height (the per-pixel vectors above times the size).
    // setImageOrientation needs the image size set first; false when the
    // size is zero or u and v are parallel.
    void getOrientation(Point3& origin, Vector3& u, Vector3& v) const;
    bool setImageOrientation(const Point3& origin, const Vector3& u, const Vector3& v);
    // Pixel (i, j), the centre of column i and row j counted from the top,
    // to model coordinates: model = m · (i, j, 0, 1).
    Matrix3d getPixelToModelTransform() const;
    // Display flags (group 70): 1 shown, 8 transparency on.
    void setShow(bool on) { assertWriteEnabled(); display_ = static_cast<int16_t>(on ? display_ | 1 : display_ & ~1); }
    void setTransparent(bool on) { assertWriteEnabled(); display_ = static_cast<int16_t>(on ? display_ | 8 : display_ & ~8); }
    bool isShown() const { return display_ & 1; }
    bool isTransparent() const { return display_ & 8; }
    void setImageSize(double w, double h) { assertWriteEnabled(); size_ = {w, h, 0}; }
    ObjectId imageDefId() const { return ObjectId(def_); }
    void setImageDefId(ObjectId id) { assertWriteEnabled(); def_ = id.stub(); }
    ObjectId reactorId() const { return ObjectId(reactor_); }
    void setReactorId(ObjectId id) { assertWriteEnabled(); reactor_ = id.stub(); }
    int displayFlags() const { return display_; }
    int brightness() const { return brightness_; }
    int contrast() const { return contrast_; }
    int fade() const { return fade_; }
    bool isClipped() const { return clip_ != 0; }
    const std::vector<Point3>& clipBoundary() const { return clipPts_; }
    void setClipBoundary(int type, std::vector<Point3> pts);

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus getGripPoints(std::vector<Point3>& pts) const override;
    ErrorStatus moveGripPointsAt(const std::vector<int>& idx, const Vector3& off) override;

private:
    Point3 origin_, size_;
    Vector3 u_{1, 0, 0}, v_{0, 1, 0};
    ObjectStub* def_ = nullptr;
    ObjectStub* reactor_ = nullptr;
    int16_t display_ = 7, clip_ = 0, brightness_ = 50, contrast_ = 50, fade_ = 0, clipType_ = 1;
    int32_t version_ = 0;
    std::vector<Point3> clipPts_;
};

// DIMENSION: its block (the picture) and the measurement as stored. Type
// (70 & 7): 0 rotated, 1 aligned, 2 angular, 3 diameter, 4 radius,
// 5 three-point angular, 6 ordinate. Points of the subclass are kept by
// group code (13, 14, 15, 16, 40, 50, 52 ...).
class CAD_API Dimension : public Entity {
    CAD_DECLARE_MEMBERS(Dimension);

public:
    ObjectId dimBlockId() const { return ObjectId(block_); }
    std::u16string dimBlockName() const;
    void setDimBlockId(ObjectId id) { assertWriteEnabled(); block_ = id.stub(); }
    ObjectId dimensionStyle() const { return ObjectId(style_); }
    void setDimensionStyle(ObjectId id) { assertWriteEnabled(); style_ = id.stub(); }
    int dimType() const { return type_ & 7; }
    int dimFlags() const { return type_; }
    Point3 definitionPoint() const { return defPoint_; }
    Point3 textPosition() const { return textMid_; }
    double measurement() const { return measurement_; }
    const std::u16string& dimensionText() const { return text_; }
    void setDimensionText(std::u16string_view s) { assertWriteEnabled(); text_ = s; }
    double textRotation() const { return textRotation_; }
    Vector3 normal() const override { return normal_; }
    // A point or value of the subclass part by its code; null when absent.
    const Group* subGroup(int code) const;
    void setSubGroup(const Group& g);
    // Its own scale: the DIMSCALE override of its extended data ("ACAD"
    // "DSTYLE" pairs, as the platform writes them), else its style's, 1
    // without either. Setting it writes the override (the other overrides
    // kept); the block is drawn again by makeBlock.
    double dimscale() const;
    ErrorStatus setDimscale(double v);
    // Fills a new dimension of the given type.
    void set(int type, const Point3& defPoint, const Point3& textMid, double measurement,
             ObjectId blockId);
    // Draws the dimension into a new anonymous block "*D<n>" of db (lines,
    // arcs, arrows and the measured text, sized by its style) and takes it
    // as its block; the measurement too when it has none, and the text's
    // place unless textPlaced. Null when its points make no picture.
    ObjectId makeBlock(Database* db, bool textPlaced);
    // Gives the groups of the subclass part, read from a list without
    // markers, the markers of the dimension's type.
    void addSubclassMarkers();
    void resolveReferences(Database* db) override;

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;
    ErrorStatus explode(std::vector<Entity*>& out) const override;

private:
    ObjectStub* block_ = nullptr;
    ObjectStub* style_ = nullptr;
    std::u16string pendingBlock_, pendingStyle_;
    Point3 defPoint_, textMid_;
    Vector3 normal_{0, 0, 1};
    double measurement_ = 0, textRotation_ = 0, horizDir_ = 0, spacingFactor_ = 1;
    std::u16string text_;
    int16_t type_ = 0, attachment_ = 5, spacingStyle_ = 1, version_ = 0;
    bool hasMeasurement_ = false, hasTextRotation_ = false, hasHorizDir_ = false;
    GroupList sub_;            // the subclass part, groups in order
    std::u16string subMarker_; // its marker
};

// VIEWPORT: a paper-space viewport (its centre and size on paper, its view).
class CAD_API Viewport : public Entity {
    CAD_DECLARE_MEMBERS(Viewport);

public:
    Point3 centerPoint() const { return center_; }
    void setCenterPoint(const Point3& p) { assertWriteEnabled(); center_ = p; }
    double width() const { return width_; }
    double height() const { return height_; }
    void setSize(double w, double h) { assertWriteEnabled(); width_ = w; height_ = h; }
    int number() const { return id_; }
    void setNumber(int n) { assertWriteEnabled(); id_ = static_cast<int16_t>(n); }
    bool isOn() const { return status_ != 0 && !(statusFlags_ & 131072); }
    Point3 viewCenter() const { return viewCenter_; }
    void setViewCenter(const Point3& p) { assertWriteEnabled(); viewCenter_ = p; }
    double viewHeight() const { return viewHeight_; }
    void setViewHeight(double h) { assertWriteEnabled(); viewHeight_ = h; }
    Vector3 viewDirection() const { return direction_; }
    void setViewDirection(const Vector3& v) { assertWriteEnabled(); direction_ = v; }
    Point3 viewTarget() const { return target_; }
    void setViewTarget(const Point3& p) { assertWriteEnabled(); target_ = p; }
    double twistAngle() const { return twist_; }
    void setTwistAngle(double a) { assertWriteEnabled(); twist_ = a; }
    double lensLength() const { return lens_; }
    // Layers frozen in this viewport.
    std::vector<ObjectId> frozenLayers() const;
    bool isLayerFrozenInViewport(ObjectId layer) const;
    void freezeLayersInViewport(const std::vector<ObjectId>& layers);
    void thawLayersInViewport(const std::vector<ObjectId>& layers);
    double customScale() const { return viewHeight_ > 0 ? height_ / viewHeight_ : 1; }
    // Paper units per drawing unit: the view height follows the viewport's.
    void setCustomScale(double k);
    // On and off: the status (68) and the "off" flag (131072) of 90.
    void setOn();
    void setOff();
    // The display lock: flag 16384 of 90.
    bool isLocked() const { return (statusFlags_ & 16384) != 0; }
    void setLocked();
    void setUnlocked();
    int32_t statusFlags() const { return statusFlags_; }

    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
    ErrorStatus getGeomExtents(Extents3d& ext) const override;
    ErrorStatus transformBy(const Matrix3d& m) override;

private:
    Point3 center_, viewCenter_, snapBase_, target_;
    Point3 snap_{10, 10, 0}, grid_{10, 10, 0};
    Vector3 direction_{0, 0, 1};
    double width_ = 0, height_ = 0, viewHeight_ = 1, lens_ = 50, front_ = 0, back_ = 0,
           snapAngle_ = 0, twist_ = 0;
    int16_t status_ = 1, id_ = 2, circleZoom_ = 1000, renderMode_ = 0;
    int32_t statusFlags_ = 32864;
    std::vector<ObjectStub*> frozen_;
};

// BLOCK and ENDBLK: the entities that open and close a block in the file.
class CAD_API BlockBegin : public Entity {
    CAD_DECLARE_MEMBERS(BlockBegin);

public:
    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
};

class CAD_API BlockEnd : public Entity {
    CAD_DECLARE_MEMBERS(BlockEnd);

public:
    ErrorStatus dxfInFields(DxfFiler* filer) override;
    ErrorStatus dxfOutFields(DxfFiler* filer) const override;
    CAD_DWG_VIA_DXF
};

}  // namespace cad
