// The display of the CAD host: the context through which entities (and the
// plug-ins' custom entities) draw themselves, transient graphics, the
// editor's vectors (grdraw, grvecs), highlighting, redraw and regen, and the
// picture of the current view as SVG.
//   Drawing: the host gives each entity a DrawContext and calls worldDraw;
//   an answer of false asks for viewportDraw with the same context. The
//   built-in entities draw their geometry as the platform does (curves,
//   texts, fills, hatches, block references with their attributes).
//   Geometry is given in world coordinates (after the model transforms
//   pushed by the drawer); the traits in force when a primitive is given
//   are its properties: colour (0 BYBLOCK, 1-255, 256 BYLAYER), layer,
//   linetype (null: BYLAYER), linetype scale, lineweight, fill, selection
//   marker. A primitive on a layer that is off or frozen is not shown.
//   Pictures: the view of the current viewport (model space, or the sheet
//   of a layout with its viewports), SCREENSIZE pixels large, white
//   background (colour 7 is black), entities in draw order, then transient
//   graphics and the editor's vectors. Each entity is a group carrying its
//   handle, DXF name and layer (data-handle, data-type, data-layer);
//   linetypes are stroke dash patterns, lineweights stroke widths when
//   LWDISPLAY is 1, texts are sized to their box (textLength), highlighted
//   entities are dashed (class "surbrillance").
//   Failure: false from the geometry when nothing could be drawn (a null
//   or degenerate argument); the picture functions return RTNORM or
//   RTERROR with a line. Threads: the host's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

class Database;
class Entity;
class LwPolyline;

// Why the host draws (the platform's numbers).
enum class RegenType {
    Invalid = 0,
    StandardDisplay = 2,
    HideOrShadeCommand = 3,
    RenderCommand = 4,
    ForExplode = 5,
    SaveWorldDrawForProxy = 6,
    ForExtents = 7,
};

enum class FillType { Always = 1, Never = 2 };
enum class ArcType { Simple = 0, Sector = 1, Chord = 2 };

// A text style for the geometry's styled text: a record of a drawing or
// values of its own. Text metrics are those of the host's display: each
// character 0.9 × height × x scale wide, the cap height being the height.
class CAD_API TextStyle {
public:
    std::u16string styleName = u"STANDARD", fileName = u"txt", bigFontFileName;
    double textSize = 0, xScale = 1, obliquingAngle = 0;
    bool backward = false, upsideDown = false, vertical = false;
    // Takes the record's figures; false when the drawing has no such style.
    bool loadStyleRec(const Database* db, std::u16string_view name);
    // Box of a text of that height along x: from (0, 0) to (width, height).
    void extents(std::u16string_view text, double height, Point3& min, Point3& max) const;
};

class CAD_API SubEntityTraits {
public:
    void setColor(int colorIndex) { color_ = static_cast<int16_t>(colorIndex); }
    int color() const { return color_; }
    void setLayer(ObjectId layer) { layer_ = layer; }
    ObjectId layerId() const { return layer_; }
    void setLineType(ObjectId linetype) { linetype_ = linetype; }
    ObjectId lineTypeId() const { return linetype_; }
    void setLineTypeScale(double s) { ltscale_ = s; }
    double lineTypeScale() const { return ltscale_; }
    void setLineWeight(int lw) { lineweight_ = static_cast<int16_t>(lw); }
    int lineWeight() const { return lineweight_; }
    void setSelectionMarker(long marker) { marker_ = marker; }
    long selectionMarker() const { return marker_; }
    void setFillType(FillType f) { fill_ = f; }
    FillType fillType() const { return fill_; }
    void setThickness(double t) { thickness_ = t; }
    double thickness() const { return thickness_; }

private:
    ObjectId layer_, linetype_;
    double ltscale_ = 1, thickness_ = 0;
    long marker_ = 0;
    int16_t color_ = 256, lineweight_ = -1;
    FillType fill_ = FillType::Never;
};

class DrawContext;

// The geometry of a context. Points are model coordinates of the
// transforms pushed (world without any).
class CAD_API WorldGeometry {
public:
    explicit WorldGeometry(DrawContext* ctx) : ctx_(ctx) {}
    bool circle(const Point3& center, double radius, const Vector3& normal);
    bool circle(const Point3& p1, const Point3& p2, const Point3& p3);
    // An arc from startVector (from the centre) turning sweep radians
    // counter-clockwise about the normal.
    bool circularArc(const Point3& center, double radius, const Vector3& normal,
                     const Vector3& startVector, double sweep, ArcType type = ArcType::Simple);
    bool circularArc(const Point3& start, const Point3& point, const Point3& end,
                     ArcType type = ArcType::Simple);
    // baseMarker > 0: segment i takes the marker baseMarker + i.
    bool polyline(int n, const Point3* points, const Vector3* normal = nullptr, long baseMarker = -1);
    // A closed outline, filled when the traits' fill is Always.
    bool polygon(int n, const Point3* points);
    // Rows × columns of points: the edges of the grid (filled faces with
    // fill Always).
    bool mesh(int rows, int columns, const Point3* points);
    // faceList: for each face its vertex count then the indexes (a negative
    // count is a hole of the face before).
    bool shell(int nbVertex, const Point3* points, int faceListSize, const int32_t* faceList);
    bool text(const Point3& position, const Vector3& normal, const Vector3& direction, double height,
              double widthFactor, double oblique, std::u16string_view message);
    bool text(const Point3& position, const Vector3& normal, const Vector3& direction,
              std::u16string_view message, bool raw, const TextStyle& style);
    bool xline(const Point3& a, const Point3& b);
    bool ray(const Point3& origin, const Point3& through);
    // Segments of a lightweight polyline (all when numSegs is 0).
    bool pline(const LwPolyline& pl, int fromIndex = 0, int numSegs = 0);
    // An entity (of a database or not) draws itself here.
    bool draw(const Entity* entity);
    bool pushModelTransform(const Matrix3d& m);
    bool popModelTransform();
    Matrix3d modelToWorldTransform() const;

private:
    DrawContext* ctx_;
};

// The display context given to worldDraw and viewportDraw.
class CAD_API DrawContext {
public:
    virtual ~DrawContext();
    RegenType regenType() const { return regen_; }
    bool regenAbort() const { return false; }
    bool isDragging() const { return dragging_; }
    Database* database() const { return db_; }
    SubEntityTraits& subEntityTraits() { return traits_; }
    WorldGeometry& geometry() { return geometry_; }
    WorldGeometry& rawGeometry() { return geometry_; }
    int numberOfIsolines() const { return 4; }
    // The viewport drawn (1 the sheet of a layout, 2 and more its
    // viewports), its view direction and the world-to-display transform.
    int viewportNumber() const { return viewport_; }
    Vector3 viewDir() const { return viewDir_; }
    Matrix3d worldToEye() const { return worldToEye_; }
    // Pixels of one drawing unit at a point, across and up.
    void getNumPixelsInUnitSquare(const Point3& at, double& x, double& y) const;

    // Internal: what the geometry sends, in world coordinates with the
    // traits in force. The base class draws nothing.
    struct Segment {
        Point3 a, b;
        double bulge = 0;  // of the arc a-b in the plane of normal
    };
    virtual void emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges,
                          const Vector3& normal, bool closed, bool fill);
    virtual void emitCircle(const Point3& center, double radius, const Vector3& normal, bool fill);
    virtual void emitLoops(const std::vector<std::vector<Point3>>& loops, const Vector3& normal);
    virtual void emitText(const Point3& position, const Vector3& normal, const Vector3& direction,
                          double height, double width, double oblique, std::u16string_view text,
                          const std::u16string& font);
    virtual void emitImage(const Point3& origin, const Vector3& u, const Vector3& v,
                           const std::u16string& file, int widthPx, int heightPx);
    virtual void emitInfinite(const Point3& origin, const Vector3& direction, bool both);
    std::vector<Matrix3d>& modelStack() { return models_; }
    Matrix3d toWorld() const;
    // Draws an entity with its properties as traits (worldDraw, then
    // viewportDraw when it asks); the traits are restored after.
    virtual void drawChild(const Entity* e);
    // Block references being drawn, innermost last: what BYBLOCK and layer
    // "0" of their entities take.
    struct BlockFrame {
        ObjectId layer, linetype;
        int color = 7, lineweight = -3;
    };
    std::vector<BlockFrame>& blockFrames() { return frames_; }

protected:
    DrawContext(Database* db, RegenType regen);
    Database* db_;
    RegenType regen_;
    bool dragging_ = false;
    int viewport_ = 2;
    Vector3 viewDir_{0, 0, 1};
    Matrix3d worldToEye_;
    double pixelSize_ = 1;  // drawing units per pixel
    SubEntityTraits traits_;
    WorldGeometry geometry_{this};
    std::vector<Matrix3d> models_;
    std::vector<BlockFrame> frames_;
};

// Something that draws itself without being an entity (transient graphics).
class CAD_API Drawable {
public:
    virtual ~Drawable();
    virtual bool worldDraw(DrawContext* ctx) const = 0;
    virtual void viewportDraw(DrawContext* ctx) const;
};

// Transient graphics: drawables shown in the views of the current document
// until erased, drawn after the drawing (main) or over everything
// (highlight, top). viewports: the viewport numbers (empty: all).
enum class TransientMode { Main = 0, Sprite = 1, DirectShortTerm = 2, Highlight = 3, DirectTopmost = 4, Contrast = 5 };
CAD_API bool addTransient(const Drawable* d, TransientMode mode, int subMode,
                          const std::vector<int>& viewports = {});
CAD_API bool addTransient(const Entity* e, TransientMode mode, int subMode,
                          const std::vector<int>& viewports = {});
CAD_API bool eraseTransient(const void* drawableOrEntity, const std::vector<int>& viewports = {});
CAD_API bool eraseTransients(TransientMode mode, int subMode, const std::vector<int>& viewports = {});
CAD_API bool updateTransient(const void* drawableOrEntity, const std::vector<int>& viewports = {});
CAD_API size_t transientCount();

// The editor's vectors: lines in display colours that vanish at the next
// redraw. Points in the UCS; colour -1 is the complement of the background;
// highlight draws dashed. grVecs takes (colour from to) triples: RTSHORT
// colour then two points, with an optional 4x4 matrix applied to them
// (rows, UCS to UCS).
CAD_API int grDraw(const Point3& from, const Point3& to, int color, bool highlight);
CAD_API int grVecs(const ResBuf* vectors, const Matrix3d* transform = nullptr);
CAD_API void grClear();
// Redraw: mode 1 redraws (the editor's vectors go), 2 hides an entity, 3
// highlights it, 4 removes the highlight; ent null means the whole view.
CAD_API int redraw(const AdsName ent, int mode);
// Regeneration: the entities are drawn again from the database.
CAD_API int regen();
CAD_API void updateDisplay();
// Highlight of an entity, or of the parts of it whose selection markers
// are given.
CAD_API bool highlight(ObjectId id, bool on, const std::vector<long>& markers = {});
CAD_API bool isHighlighted(ObjectId id);

// The picture of the current view of the current document as SVG text;
// false with no document.
CAD_API bool viewSvg(std::string& svg);
// Writes it to a file (a Windows path, replaced atomically); RTNORM or
// RTERROR with a line.
CAD_API int writeViewSvg(std::string_view path);

// The graphics system's model of a drawing shown in views: a document's
// database has one, through which its views are drawn; another database
// has none (nothing shows it). Linetypes are shown by default; switched
// off, every curve in the pictures of that document's views is drawn
// continuous (plots and previews keep their linetypes).
class CAD_API GsModel {
public:
    void enableLinetypes(bool on) { linetypes_ = on; }
    bool linetypesEnabled() const { return linetypes_; }

private:
    bool linetypes_ = true;
};
// The model of the views of a database; null when no document holds it.
CAD_API GsModel* gsModel(const Database* db);

// Colour of a colour index as 0xRRGGBB (7 and 0 black on the white
// background; 256 is 7).
CAD_API uint32_t colorOfIndex(int colorIndex);

}  // namespace cad
