// Internal: a picture of a view as primitives in output coordinates, the
// context that records them, and the walk that draws a drawing into it.
// The SVG writer and the plotter read the same scene.
//   Output coordinates: x right, y up, in the unit of the output (pixels
//   of a picture, millimetres of a sheet); (0, 0) is the lower-left corner.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/cad/Display.h"

namespace cad {

class Entity;
class LinetypeTableRecord;
class Viewport;
struct ViewState;

struct Prim {
    enum Kind : uint8_t { Path, Circle, Loops, Text, Image };
    Kind kind = Path;
    // Path: points with the bulge of the arc to the next; Loops: closed
    // outlines filled together (even-odd); Circle: centre and radius.
    std::vector<Point3> pts;
    std::vector<double> bulges;
    std::vector<size_t> loopStarts;
    bool closed = false, filled = false;
    Point3 center;
    double radius = 0;
    // Text: origin of the baseline, x along it (its length the box width),
    // y up (its length the height, sheared by the slant).
    Point3 origin;
    Vector3 xdir, ydir;
    std::u16string text, font;
    // Image: lower-left corner, width and height vectors, file (Windows).
    std::u16string file;
    int pixelsX = 0, pixelsY = 0;
    // Properties.
    uint32_t rgb = 0;
    double lineweightMm = 0.25;
    std::vector<double> dashes;  // output units: > 0 dash, < 0 gap, 0 dot
    bool highlighted = false;
    int clip = -1;    // index of the clip outline, -1 none
    int group = -1;   // index of the entity group, -1 none
    int layer = 0;    // index into Scene::layers
};

struct SceneGroup {
    std::string handle, type;
    std::u16string layer;
    int layer2 = 0;
};

struct Scene {
    double width = 0, height = 0;  // output extent
    double unitsPerMm = 1;         // output units of one millimetre on paper
    bool lineweights = false;      // draw lineweights (LWDISPLAY, plots)
    bool linetypes = true;         // draw linetypes (off: every curve continuous)
    uint32_t background = 0xFFFFFF;
    std::vector<Prim> prims;
    std::vector<SceneGroup> groups;
    std::vector<std::vector<Point3>> clips;
    std::vector<std::u16string> layers;
    size_t firstTransient = 0;  // prims from here are transient graphics
};

// Maps world coordinates of one space to output coordinates: an affine map
// whose x, y scale uniformly (z dropped).
struct Projection {
    Matrix3d worldToOut;
    double scale = 1;  // output units per drawing unit
    Vector3 viewDir{0, 0, 1};
    int clip = -1;
};

// The projection of a view (centre and height in display coordinates,
// direction, target, twist) into an output box width × height.
Projection viewProjection(const ViewState& view, double width, double height);
// The model space seen through a paper-space viewport, composed with the
// projection of the sheet.
Projection viewportProjection(const Viewport* vp, const Projection& sheet);

// The recording context: entities drawn through it become prims.
class SceneContext : public DrawContext {
public:
    SceneContext(Scene& scene, Database* db, RegenType regen = RegenType::StandardDisplay);
    void setProjection(const Projection& p);
    const Projection& projection() const { return proj_; }
    // Layers frozen in the viewport drawn (by stub).
    void setFrozenLayers(std::vector<ObjectStub*> frozen) { frozen_ = std::move(frozen); }
    void setHighlights(const std::map<ObjectStub*, std::vector<long>>* h) { highlights_ = h; }
    // Draws an entity as the host does (its properties as traits, worldDraw
    // then viewportDraw when asked); within a block, BYBLOCK properties and
    // layer "0" take the reference's.
    void drawEntity(const Entity* e, bool asGroup = true);
    void drawDrawable(const Drawable* d);
    // An outline (output coordinates) that cuts what follows; its index.
    int addClip(std::vector<Point3> outline)
    {
        scene_.clips.push_back(std::move(outline));
        return static_cast<int>(scene_.clips.size()) - 1;
    }
    // Forced properties (the editor's vectors).
    void setOverride(int color, bool dashed);
    void clearOverride() { override_ = false; }

    void emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                  bool closed, bool fill) override;
    void emitCircle(const Point3& center, double radius, const Vector3& normal, bool fill) override;
    void emitLoops(const std::vector<std::vector<Point3>>& loops, const Vector3& normal) override;
    void emitText(const Point3& position, const Vector3& normal, const Vector3& direction, double height,
                  double width, double oblique, std::u16string_view text, const std::u16string& font) override;
    void emitImage(const Point3& origin, const Vector3& u, const Vector3& v, const std::u16string& file,
                   int widthPx, int heightPx) override;
    void emitInfinite(const Point3& origin, const Vector3& direction, bool both) override;

private:
    // The properties of a primitive from the traits; false when its layer
    // is not shown. Keeps the linetype drawn and its scale for shapes.
    bool resolve(Prim& p);
    // The shapes and texts of a complex linetype along a path (world
    // points, chords of its arcs) drawn with the primitive's properties.
    void placeComplex(const Prim& base, const std::vector<Point3>& pts, bool closed, const Vector3& normal);
    void add(Prim p);
    Point3 out(const Point3& world) const;
    bool planar(const Vector3& normal) const;
    Scene& scene_;
    Projection proj_;
    std::vector<ObjectStub*> frozen_;
    const std::map<ObjectStub*, std::vector<long>>* highlights_ = nullptr;
    const Entity* current_ = nullptr;
    int group_ = -1;
    bool override_ = false, overrideDashed_ = false;
    int overrideColor_ = 7;
    const LinetypeTableRecord* linetype_ = nullptr;  // of the last primitive resolved
    double ltFactor_ = 1;                             // $LTSCALE times the entity's scale
};

// What the host shows of the current document: the drawing of the current
// view and the transient graphics, in an output box of width × height.
void buildViewScene(Scene& scene, double width, double height);
// A space of a drawing (model space, or a layout's sheet with its
// viewports) through a projection.
void drawSpace(SceneContext& ctx, Database* db, ObjectId space, const Projection& proj);

// Drawing units per millimetre of lineweight are not scaled: a lineweight
// (hundredths of a millimetre, or BYLAYER ...) in millimetres.
double lineweightMm(int lw, Database* db);

// The transient graphics and the editor's vectors of the current document,
// and its highlighted entities.
void drawTransients(SceneContext& ctx);
const std::map<ObjectStub*, std::vector<long>>& highlightsOfView();

// A raster image file (Windows path) as PNG bytes and its size in pixels;
// empty when it cannot be read.
std::string pngOfImage(const std::u16string& file, int& width, int& height);

// Writes a scene as SVG text; unit: of the width and height ("mm" for a
// sheet, "" for pixels).
std::string sceneSvg(const Scene& scene, const char* unit = "");

// The points of a path with its arcs cut into chords (one every 5°), arcs
// lying in the plane of normal.
std::vector<Point3> chords(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                           bool closed);

// The built-in entities' drawing (Entity::worldDraw).
bool drawBuiltin(const Entity* e, DrawContext* ctx);

// A context that keeps what is drawn through it (world coordinates, with
// the traits) and draws it again into another.
class Recording : public DrawContext, public Drawable {
public:
    explicit Recording(Database* db);
    ~Recording() override;
    bool empty() const { return items_.empty(); }
    bool worldDraw(DrawContext* ctx) const override;
    void emitPath(const std::vector<Point3>& pts, const std::vector<double>& bulges, const Vector3& normal,
                  bool closed, bool fill) override;
    void emitCircle(const Point3& center, double radius, const Vector3& normal, bool fill) override;
    void emitLoops(const std::vector<std::vector<Point3>>& loops, const Vector3& normal) override;
    void emitText(const Point3& position, const Vector3& normal, const Vector3& direction, double height,
                  double width, double oblique, std::u16string_view text, const std::u16string& font) override;
    void emitImage(const Point3& origin, const Vector3& u, const Vector3& v, const std::u16string& file,
                   int widthPx, int heightPx) override;
    void emitInfinite(const Point3& origin, const Vector3& direction, bool both) override;

private:
    struct Item;
    std::vector<Item> items_;
};

// A context drawing input point glyphs into the transient graphics of the
// current point: what it draws stays until the next point.
class GlyphContext {
public:
    GlyphContext();
    ~GlyphContext();
    DrawContext* context();
    void keep();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace cad
