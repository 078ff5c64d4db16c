// Plot settings, plot configurations and plots to files (Plot.h).
#include "platform/cad/Plot.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Field.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Path.h"
#include "platform/cad/Raster.h"
#include "platform/cad/Scene.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/ini.h"

namespace cad {

// --- Configurations ------------------------------------------------------------------

namespace {

// Ends with a backslash because readPlotConfig appends the bare file name directly.
constexpr const char* kPlotters = "C:\\TAVIK_32\\PLOTTERS\\";

// Succeeds when the whole text, apart from spaces around it, is one finite number above zero: "
// 210 " gives 210, while "210mm", "0" and "" fail. It also reads the DPI value, so v is not
// necessarily a length.
bool parseMm(std::string_view s, double& v)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && v > 0 && std::isfinite(v);
}

std::string upper(std::string s)
{
    // The cast to unsigned char keeps accented Windows-1252 letters, which are negative where char
    // is signed, from reaching the conversion as negative codes.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ErrorStatus readPlotConfig(std::u16string_view name, PlotConfig& out)
{
    // Clears what an earlier read left and restores the 300 dpi default. A failure further down
    // can leave out partly filled, so callers must test the status before using it.
    out = {};
    std::string file = sys::fromUtf16(name);
    // The name is appended to kPlotters as it stands, so it must be a bare file name; a separator
    // or a drive colon is refused. An empty name, as from a layout without a device, ends here
    // too.
    if (file.empty() || file.find_first_of("\\/:") != std::string::npos) return eInvalidInput;
    // Any dot counts as an extension: "A4" becomes "A4.PC3", but "A4.v2" is looked up unchanged.
    if (file.find('.') == std::string::npos) file += ".PC3";
    const std::string path = kPlotters + file;
    if (!sys::fileExists(path)) return eFileAccessErr;
    // Keeps the name with its extension. setPlotCfgName stores this form in the layout, and
    // reading it again finds the dot and adds nothing.
    out.name = sys::toUtf16(file);
    out.format = upper(sys::profileValue(path, "PLOTTER", "FORMAT").value_or(""));
    // Folds the short spelling into one, so later code has four formats to tell apart and
    // plotToFile can treat whatever is not PDF, SVG or PNG as TIFF.
    if (out.format == "TIF") out.format = "TIFF";
    if (out.format != "PDF" && out.format != "PNG" && out.format != "TIFF" && out.format != "SVG")
        return eInvalidInput;
    // A missing key keeps the default, but a bad or too large value refuses the whole
    // configuration, even for PDF and SVG, which make no use of it.
    if (auto dpi = sys::profileValue(path, "PLOTTER", "DPI")) {
        double v = 0;
        if (!parseMm(*dpi, v) || v > 4800) return eInvalidInput;
        out.dpi = v;
    }
    for (const std::string& key : sys::profileKeys(path, "MEDIA")) {
        const std::string value = sys::profileValue(path, "MEDIA", key).value_or("");
        // The two sizes are cut off from the right, so the local name may itself hold commas: in
        // "A4, plein bord,210,297" c2 is the comma before 297 and c1 the one before 210, leaving
        // "A4, plein bord". Without a comma both are npos, and the test below stops before any
        // substr.
        const size_t c2 = value.rfind(','), c1 = c2 == std::string::npos ? c2 : value.rfind(',', c2 - 1);
        PlotConfig::Media m;
        // One unreadable paper refuses the whole configuration rather than being skipped.
        if (c1 == std::string::npos || !parseMm(std::string_view(value).substr(c1 + 1, c2 - c1 - 1), m.width) ||
            !parseMm(std::string_view(value).substr(c2 + 1), m.height))
            return eInvalidInput;
        m.canonical = sys::toUtf16(key);
        m.local = sys::toUtf16(value.substr(0, c1));
        out.media.push_back(std::move(m));
    }
    if (out.media.empty()) return eInvalidInput;
    out.defaultMedia = sys::toUtf16(sys::profileValue(path, "PLOTTER", "MEDIA").value_or(""));
    // A default that names no listed paper is replaced by the first one, so after eOk defaultMedia
    // always matches an entry of media. plotToFile relies on this when it uses its paper pointer
    // without a null test.
    const bool known = std::any_of(out.media.begin(), out.media.end(),
                                   [&](const PlotConfig::Media& m) { return m.canonical == out.defaultMedia; });
    if (!known) out.defaultMedia = out.media.front().canonical;
    return eOk;
}

// --- Settings of a layout --------------------------------------------------------------

namespace {

// The platform's defaults of a layout's plot settings.
GroupList defaultPlotGroups()
{
    GroupList g;
    // Reals go in as double and integers as int64_t because realOf and intOf read different
    // members of a group.
    for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141}) g.emplace_back(code, 0.0);
    g.emplace_back(142, 1.0);
    g.emplace_back(143, 1.0);
    // 688 is 512 + 128 + 32 + 16: the kUseStandardScale bit is set and the kCentered bit is not.
    // The same number is the fallback wherever group 70 is read, so change them together.
    g.emplace_back(70, int64_t{688});
    g.emplace_back(72, int64_t{1});
    g.emplace_back(73, int64_t{0});
    g.emplace_back(74, int64_t{5});
    g.emplace_back(7, u"");
    g.emplace_back(75, int64_t{16});
    g.emplace_back(147, 1.0);
    g.emplace_back(148, 0.0);
    g.emplace_back(149, 0.0);
    return g;
}

// Returns the first group with the code, or null. The pointer refers into g and is lost once the
// list grows or is replaced.
const Group* findGroup(const GroupList& g, int code)
{
    for (const Group& x : g)
        if (x.code == code) return &x;
    return nullptr;
}

double realOf(const GroupList& g, int code, double dflt)
{
    const Group* x = findGroup(g, code);
    return x ? x->d[0] : dflt;
}

int intOf(const GroupList& g, int code, int dflt)
{
    const Group* x = findGroup(g, code);
    return x ? static_cast<int>(x->i) : dflt;
}

// Bits of group 70. The setters change one bit and write the others back as they were.
constexpr int kCentered = 4, kUseStandardScale = 16;

// Changes groups of a layout open for write.
template <class Fn>
ErrorStatus editGroups(Layout* layout, Fn&& fn)
{
    // These checks come before fn runs, so the setters built on editGroups need no checks of the
    // layout themselves.
    if (!layout) return eNullObjectId;
    if (!layout->isWriteEnabled()) return eNotOpenForWrite;
    // A layout with no stored settings starts from the full defaults, so the first setter called
    // on it stores a complete set and not just its own group.
    GroupList g = layout->plotSettings().empty() ? defaultPlotGroups() : layout->plotSettings();
    // Replaces the first group with the same code in place, or appends a new one. This is the
    // group findGroup returns, so a value that is set is also the one read back.
    auto set = [&](const Group& v) {
        for (Group& x : g)
            if (x.code == v.code) { x = v; return; }
        g.push_back(v);
    };
    fn(g, set);
    // fn worked on a copy; the layout gets all its changes at once.
    layout->setPlotSettings(std::move(g));
    return eOk;
}

// Standard scales (millimetres on paper for one drawing unit).
double standardScale(int type, double factor)
{
    // Type 20, for example, is 0.1 mm per unit, so a length of 1000 units takes 100 mm on paper.
    static const struct { int type; double scale; } kScales[] = {
        {16, 1}, {17, 0.5}, {18, 0.25}, {19, 0.125}, {20, 0.1}, {21, 1.0 / 16}, {22, 0.05},
        {23, 1.0 / 30}, {24, 0.025}, {25, 0.02}, {26, 0.01}, {27, 2}, {28, 4}, {29, 8},
        {30, 10}, {31, 100}, {32, 1000},
    };
    for (const auto& s : kScales)
        if (s.type == type) return s.scale;
    // A type outside the table takes the caller's factor, or 1 when that is not positive, so the
    // result is always above zero and can serve as a scale.
    return factor > 0 ? factor : 1;
}

}  // namespace

PlotSettingsValues plotSettingsOf(const Layout* layout)
{
    PlotSettingsValues v;
    // Without a layout the values are those of the struct, which scale to fit; a layout without
    // stored settings gets defaultPlotGroups instead, whose scale type 16 is one to one.
    if (!layout) return v;
    const GroupList g = layout->plotSettings().empty() ? defaultPlotGroups() : layout->plotSettings();
    v.configName = layout->plotConfigurationName();
    // The stored word for no device becomes an empty name, so callers have a single case to test.
    if (v.configName == u"none_device") v.configName.clear();
    v.mediaName = layout->canonicalMediaName();
    v.windowMin = {realOf(g, 48, 0), realOf(g, 49, 0), 0};
    v.windowMax = {realOf(g, 140, 0), realOf(g, 141, 0), 0};
    v.origin = {realOf(g, 46, 0), realOf(g, 47, 0), 0};
    const int flags = intOf(g, 70, 688);
    v.centered = (flags & kCentered) != 0;
    v.standardScale = (flags & kUseStandardScale) != 0;
    // The mask brings any stored number into 0 to 3 quarter turns: 5 reads as 1.
    v.rotation = intOf(g, 73, 0) & 3;
    // Clamped so that the cast yields a declared PlotType: a stored 9 reads as 5, Layout.
    v.type = static_cast<PlotType>(std::clamp(intOf(g, 74, 5), 0, 5));
    v.stdScaleType = intOf(g, 75, 16);
    v.paperUnits = realOf(g, 142, 1);
    v.drawingUnits = realOf(g, 143, 1);
    // Puts a fixed standard scale into the same two fields as a custom one, so a reader divides
    // paperUnits by drawingUnits in both cases: type 20 gives 0.1 / 1. Only the returned values
    // change; the custom scale stays stored in groups 142 and 143. Scale to fit is left out
    // because it depends on the area plotted.
    if (v.standardScale && v.stdScaleType != kScaleToFit) {
        v.paperUnits = standardScale(v.stdScaleType, realOf(g, 147, 1));
        v.drawingUnits = 1;
    }
    return v;
}

bool plotPaperSize(const Layout* layout, double& width, double& height)
{
    const PlotSettingsValues v = plotSettingsOf(layout);
    PlotConfig cfg;
    if (v.configName.empty() || readPlotConfig(v.configName, cfg) != eOk) return false;
    // Only an empty paper name falls back to the device's default. A name the device lacks gives
    // false, whereas plotToFile would then plot on the default paper. On false, width and height
    // are left untouched.
    const std::u16string media = v.mediaName.empty() ? cfg.defaultMedia : v.mediaName;
    for (const auto& m : cfg.media)
        if (m.canonical == media) {
            width = m.width;
            height = m.height;
            return true;
        }
    return false;
}

// Has nothing to do: the methods below that need the device read its settings file anew through
// readPlotConfig.
void PlotSettingsValidator::refreshLists(Layout*) {}

ErrorStatus PlotSettingsValidator::setPlotCfgName(Layout* layout, std::u16string_view config, std::u16string_view media)
{
    if (!layout) return eNullObjectId;
    if (!layout->isWriteEnabled()) return eNotOpenForWrite;
    PlotConfig cfg;
    // The device and the paper are both checked before the first change, so a failed call leaves
    // the layout as it was.
    if (const ErrorStatus es = readPlotConfig(config, cfg); es != eOk) return es;
    auto has = [&](std::u16string_view n) {
        return std::any_of(cfg.media.begin(), cfg.media.end(), [&](const PlotConfig::Media& m) { return m.canonical == n; });
    };
    if (!media.empty() && !has(media)) return eInvalidInput;
    // An explicit paper wins, then the layout's present one if the new device has it, then the
    // device's default. The name stored is therefore one the device lists.
    const std::u16string paper = !media.empty() ? std::u16string(media)
                               : has(layout->canonicalMediaName()) ? layout->canonicalMediaName()
                                                                  : cfg.defaultMedia;
    layout->setPlotConfigurationName(cfg.name);
    layout->setCanonicalMediaName(paper);
    return editGroups(layout, [&](GroupList&, auto& set) { set(Group(72, int64_t{1})); });
}

ErrorStatus PlotSettingsValidator::canonicalMediaNameList(Layout* layout, std::vector<std::u16string>& names)
{
    // Cleared before any check, so a failed call leaves an empty list and not the caller's old
    // names.
    names.clear();
    if (!layout) return eNullObjectId;
    PlotConfig cfg;
    if (const ErrorStatus es = readPlotConfig(plotSettingsOf(layout).configName, cfg); es != eOk) return es;
    for (const auto& m : cfg.media) names.push_back(m.canonical);
    return eOk;
}

std::u16string PlotSettingsValidator::getLocaleMediaName(Layout* layout, std::u16string_view canonical)
{
    PlotConfig cfg;
    // An unknown device and an unknown paper both give an empty name; a caller that must tell them
    // apart can use the status of canonicalMediaNameList.
    if (!layout || readPlotConfig(plotSettingsOf(layout).configName, cfg) != eOk) return {};
    for (const auto& m : cfg.media)
        if (m.canonical == canonical) return m.local;
    return {};
}

ErrorStatus PlotSettingsValidator::setCanonicalMediaName(Layout* layout, std::u16string_view canonical)
{
    std::vector<std::u16string> names;
    // The paper is checked against the device already stored in the layout, so setPlotCfgName has
    // to come first. A null layout is caught here as well, before it is used below.
    if (const ErrorStatus es = canonicalMediaNameList(layout, names); es != eOk) return es;
    if (std::find(names.begin(), names.end(), canonical) == names.end()) return eInvalidInput;
    if (!layout->isWriteEnabled()) return eNotOpenForWrite;
    layout->setCanonicalMediaName(canonical);
    return eOk;
}

ErrorStatus PlotSettingsValidator::setPlotWindowArea(Layout* layout, double xmin, double ymin, double xmax, double ymax)
{
    for (double v : {xmin, ymin, xmax, ymax})
        if (!std::isfinite(v)) return eInvalidInput;
    // Corners may come in any order: (300, 200) and (0, 50) are stored as minimum (0, 50) and
    // maximum (300, 200).
    return editGroups(layout, [&](GroupList&, auto& set) {
        set(Group(48, std::min(xmin, xmax)));
        set(Group(49, std::min(ymin, ymax)));
        set(Group(140, std::max(xmin, xmax)));
        set(Group(141, std::max(ymin, ymax)));
    });
}

// Leaves the centring bit alone. While that bit is set plotToFile computes the position itself, so
// the origin takes effect only after setPlotCentered(layout, false).
ErrorStatus PlotSettingsValidator::setPlotOrigin(Layout* layout, double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return eInvalidInput;
    return editGroups(layout, [&](GroupList&, auto& set) {
        set(Group(46, x));
        set(Group(47, y));
    });
}

ErrorStatus PlotSettingsValidator::setPlotCentered(Layout* layout, bool centered)
{
    // Only the one bit moves: the default 688 becomes 692 when centring is turned on and 688 again
    // when it is turned off.
    return editGroups(layout, [&](GroupList& g, auto& set) {
        const int flags = intOf(g, 70, 688);
        set(Group(70, int64_t{centered ? flags | kCentered : flags & ~kCentered}));
    });
}

ErrorStatus PlotSettingsValidator::setPlotRotation(Layout* layout, PlotRotation rotation)
{
    const int r = static_cast<int>(rotation);
    // An enum class can hold any int through a cast, so the range is checked before the number is
    // stored.
    if (r < 0 || r > 3) return eInvalidInput;
    return editGroups(layout, [&](GroupList&, auto& set) { set(Group(73, int64_t{r})); });
}

ErrorStatus PlotSettingsValidator::setPlotType(Layout* layout, PlotType type)
{
    const int t = static_cast<int>(type);
    if (t < 0 || t > 5) return eInvalidInput;
    return editGroups(layout, [&](GroupList&, auto& set) { set(Group(74, int64_t{t})); });
}

ErrorStatus PlotSettingsValidator::setStdScaleType(Layout* layout, int type)
{
    if (type < 0 || type > 32) return eInvalidInput;
    // Stores the type, its factor and the flag together: type 18 writes 18 and 0.25 and sets the
    // kUseStandardScale bit. setCustomPrintScale clears that bit, so the later of the two calls
    // decides the scale.
    return editGroups(layout, [&](GroupList& g, auto& set) {
        set(Group(75, int64_t{type}));
        set(Group(147, standardScale(type, 1)));
        set(Group(70, int64_t{intOf(g, 70, 688) | kUseStandardScale}));
    });
}

// Changes the flag only. The standard type and the custom units both stay stored, so switching
// back and forth loses neither.
ErrorStatus PlotSettingsValidator::setUseStandardScale(Layout* layout, bool standard)
{
    return editGroups(layout, [&](GroupList& g, auto& set) {
        const int flags = intOf(g, 70, 688);
        set(Group(70, int64_t{standard ? flags | kUseStandardScale : flags & ~kUseStandardScale}));
    });
}

ErrorStatus PlotSettingsValidator::setCustomPrintScale(Layout* layout, double paperUnits, double drawingUnits)
{
    // Written as !(x > 0) so that NaN, for which every comparison is false, is refused too.
    if (!(paperUnits > 0) || !(drawingUnits > 0) || !std::isfinite(paperUnits) || !std::isfinite(drawingUnits))
        return eInvalidInput;
    return editGroups(layout, [&](GroupList& g, auto& set) {
        set(Group(142, paperUnits));
        set(Group(143, drawingUnits));
        set(Group(70, int64_t{intOf(g, 70, 688) & ~kUseStandardScale}));
    });
}

PlotSettingsValidator* plotSettingsValidator()
{
    // Created at the first call and shared by all callers, who must not delete it. It has no
    // fields, so the settings live in the layouts alone.
    static PlotSettingsValidator v;
    return &v;
}

ObjectId activeLayoutId(Database* db)
{
    if (!db) return {};
    // A drawing without $TILEMODE counts as showing the model.
    const ObjectId space = db->headerInt("$TILEMODE", 1) != 0 ? db->modelSpaceId() : db->paperSpaceId();
    auto* b = objectCast<BlockTableRecord>(peek(space));
    // The layout is reached through the block record of the space; a null id results when the
    // space is no such record, and plotToFile reports that as no active layout.
    return b ? b->getLayoutId() : ObjectId();
}

// --- Plots ---------------------------------------------------------------------------

namespace {

struct Box {
    // Starts inside out so that the first point sets all four sides. A box that never received a
    // point stays invalid.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(const Point3& p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // A single point or a straight line is still valid here; plotToFile tests separately that both
    // sides are longer than zero.
    bool valid() const { return x1 >= x0 && y1 >= y0; }
};

// What a space shows, in the display coordinates of proj.
Box sceneExtents(const Scene& s)
{
    Box b;
    for (const Prim& p : s.prims) {
        for (const Point3& q : p.pts) b.add(q);
        if (p.kind == Prim::Circle) {
            // Two opposite corners of the square around the circle are enough to stretch the box
            // on all four sides.
            b.add({p.center.x - p.radius, p.center.y - p.radius, 0});
            b.add({p.center.x + p.radius, p.center.y + p.radius, 0});
        } else if (p.kind == Prim::Text || p.kind == Prim::Image) {
            // All four corners are needed because xdir and ydir may be turned: the extreme point
            // can be any of them.
            b.add(p.origin);
            b.add(p.origin + p.xdir);
            b.add(p.origin + p.ydir);
            b.add(p.origin + p.xdir + p.ydir);
        }
    }
    return b;
}

// The drawing of a space through a projection into a scene (the sheet).
void drawInto(Scene& scene, Database* db, bool model, const Projection& proj)
{
    SceneContext ctx(scene, db);
    drawSpace(ctx, db, model ? db->modelSpaceId() : db->paperSpaceId(), proj);
}

// Rotation of the sheet: from the turned paper (w × h after the turn) to
// the device's paper (W × H).
Matrix3d sheetTurn(int rotation, double W, double H)
{
    Matrix3d m;
    switch (rotation & 3) {
    // The turn about the origin swings the sheet out of the positive quadrant and the shift brings
    // it back. For W = 210, H = 297 the sheet is drawn 297 wide and 210 high: its corner (297, 0)
    // turns to (0, 297) and lands at (210, 297), and (0, 210) turns to (-210, 0) and lands at (0,
    // 0).
    case 1: return Matrix3d::translation({W, 0, 0}) * Matrix3d::rotation(kPi / 2, kZAxis, kOrigin);
    case 2: return Matrix3d::translation({W, H, 0}) * Matrix3d::rotation(kPi, kZAxis, kOrigin);
    case 3: return Matrix3d::translation({0, H, 0}) * Matrix3d::rotation(3 * kPi / 2, kZAxis, kOrigin);
    default: return m;
    }
}

// --- cairo ---

void pathOf(cairo_t* cr, const Prim& p)
{
    const size_t n = p.pts.size();
    if (!n) return;
    cairo_move_to(cr, p.pts[0].x, p.pts[0].y);
    // A closed path has one more segment, from the last point back to the first, which the % n
    // below provides: four points give four segments closed and three open.
    const size_t segs = p.closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        const Point3& a = p.pts[i];
        const Point3& b = p.pts[(i + 1) % n];
        // The bulge list may be shorter than the points; segments beyond its end are straight.
        const double bulge = i < p.bulges.size() ? p.bulges[i] : 0;
        Point3 c;
        double r, start, sweep;
        if (bulge == 0 || !bulgeArc(a, b, bulge, c, r, start, sweep)) {
            cairo_line_to(cr, b.x, b.y);
            continue;
        }
        // The direction picks the call: cairo_arc adds full turns until the end angle exceeds the
        // start, so a negative sweep passed to it would draw the rest of the circle instead.
        if (sweep > 0) cairo_arc(cr, c.x, c.y, r, start, start + sweep);
        else cairo_arc_negative(cr, c.x, c.y, r, start, start + sweep);
    }
    // Makes cairo join the last segment to the first; without it the ends would only get two line
    // caps.
    if (p.closed) cairo_close_path(cr);
}

void colorOf(cairo_t* cr, uint32_t rgb)
{
    // The colour is 0xRRGGBB with each byte scaled to 0 to 1: 0xFF8000 gives 1, about 0.5 and 0.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

void strokeOf(cairo_t* cr, const Scene& s, const Prim& p, double thinnest)
{
    colorOf(cr, p.rgb);
    // The width is never below thinnest, so a lineweight of zero still shows. A scene without
    // lineweights draws everything at thinnest.
    cairo_set_line_width(cr, std::max(thinnest, s.lineweights ? p.lineweightMm * s.unitsPerMm : thinnest));
    std::vector<double> d;
    // cairo accepts no negative dash lengths, so gaps lose their sign. A zero, meaning a dot,
    // becomes a very short dash that the round caps set in renderScene widen to a dot as broad as
    // the line.
    for (double v : p.dashes) d.push_back(v == 0 ? 0.01 : std::fabs(v));
    const double offset = !p.dashes.empty() && p.dashes[0] < 0 ? std::fabs(p.dashes[0]) : 0;
    cairo_set_dash(cr, d.empty() ? nullptr : d.data(), static_cast<int>(d.size()), offset);
    // Stroking also empties the current path, so the next one starts afresh.
    cairo_stroke(cr);
}

void drawText(cairo_t* cr, const Prim& p)
{
    const double w = std::hypot(p.xdir.x, p.xdir.y), h = std::hypot(p.ydir.x, p.ydir.y);
    // Both lengths are divisors in the matrix below, so text without width or height is dropped
    // here.
    if (w <= 0 || h <= 0 || p.text.empty()) return;
    const std::string utf8 = sys::toUtf8(sys::fromUtf16(p.text));
    cairo_save(cr);
    // Glyph space: x along the baseline, y down the height.
    cairo_matrix_t m;
    // The sheet has y up but cairo lays glyphs out with y down, hence the negated height
    // direction; without it the letters would be mirrored. Dividing by w and h leaves pure
    // directions, so sizes come from the font size and the stretch below.
    cairo_matrix_init(&m, p.xdir.x / w, p.xdir.y / w, -p.ydir.x / h, -p.ydir.y / h, p.origin.x, p.origin.y);
    cairo_transform(cr, &m);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, h / 0.72);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, utf8.c_str(), &ext);
    // Stretches the text along its baseline to fill w exactly, whatever the font's own widths: w =
    // 30 with a measured advance of 24 scales x by 1.25. The measuring must come before the
    // scaling, and a zero advance is skipped to avoid dividing by it.
    if (ext.x_advance > 0) cairo_scale(cr, w / ext.x_advance, 1);
    colorOf(cr, p.rgb);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, utf8.c_str());
    cairo_restore(cr);
}

void drawImage(cairo_t* cr, const Scene& s, const Prim& p, double thinnest)
{
    RasterPixels px;
    // An image without usable pixels is shown as an outline of its place, so the plot goes on.
    if (!pixelsOfImage(p.file, px) || px.width <= 0 || px.height <= 0) {
        Prim frame = p;
        // The corners go round the edge in order; listed otherwise, the outline would cross
        // itself.
        frame.pts = {p.origin, p.origin + p.xdir, p.origin + p.xdir + p.ydir, p.origin + p.ydir};
        frame.bulges.assign(4, 0.0);
        frame.closed = true;
        pathOf(cr, frame);
        strokeOf(cr, s, frame, thinnest);
        return;
    }
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.width, px.height);
    // cairo requires a flush before its pixels are touched directly and cairo_surface_mark_dirty
    // afterwards, or it may keep using what it held before.
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    // Copied row by row because a cairo row takes stride bytes, which may exceed width * 4, while
    // px.argb has no gaps.
    for (int row = 0; row < px.height; ++row)
        std::memcpy(data + static_cast<size_t>(row) * stride, &px.argb[static_cast<size_t>(row) * px.width],
                    static_cast<size_t>(px.width) * 4);
    cairo_surface_mark_dirty(img);
    cairo_save(cr);
    // Pixel (i, j), j down from the top, to the sheet.
    const Point3 top = p.origin + p.ydir;
    cairo_matrix_t m;
    // One pixel is the image's side divided by its pixel count: 100 pixels across an xdir 50 long
    // are 0.5 each. Pixel row 0 lies at origin + ydir and row height at origin, which turns the
    // top-down rows into the y-up sheet.
    cairo_matrix_init(&m, p.xdir.x / px.width, p.xdir.y / px.width, -p.ydir.x / px.height, -p.ydir.y / px.height,
                      top.x, top.y);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, img, 0, 0);
    // The filter belongs to the source pattern, so it must be set after the source. Nearest keeps
    // enlarged pixels sharp instead of blending them.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, px.width, px.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

// Draws a scene (y up, output units) on a cairo context whose user space
// is already the scene's.
void renderScene(cairo_t* cr, const Scene& s, double thinnest)
{
    colorOf(cr, s.background);
    cairo_rectangle(cr, 0, 0, s.width, s.height);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Prim& p : s.prims) {
        // Each primitive gets its own saved state, so its clip, dashes and fill rule do not reach
        // the next. The clip depends on it most: cairo_clip can only narrow the region, and the
        // restore is what widens it again.
        cairo_save(cr);
        // A negative index means no clip, and an index past the list is likewise drawn unclipped.
        if (p.clip >= 0 && static_cast<size_t>(p.clip) < s.clips.size()) {
            const auto& c = s.clips[static_cast<size_t>(p.clip)];
            for (size_t k = 0; k < c.size(); ++k)
                k ? cairo_line_to(cr, c[k].x, c[k].y) : cairo_move_to(cr, c[k].x, c[k].y);
            cairo_close_path(cr);
            // Clipping consumes the polygon's path, so the primitive below begins with an empty
            // one.
            cairo_clip(cr);
        }
        switch (p.kind) {
        case Prim::Path:
            pathOf(cr, p);
            strokeOf(cr, s, p, thinnest);
            break;
        case Prim::Circle:
            // Begins a separate piece of path; otherwise cairo_arc would join any current point to
            // the start of the circle with a line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, p.center.x, p.center.y, p.radius, 0, 2 * kPi);
            if (p.filled) {
                colorOf(cr, p.rgb);
                cairo_fill(cr);
            } else {
                strokeOf(cr, s, p, thinnest);
            }
            break;
        case Prim::Loops:
            for (size_t l = 0; l < p.loopStarts.size(); ++l) {
                // A loop ends where the next begins, and the last one at the end of the points:
                // starts {0, 4} with 7 points give points 0 to 3 and 4 to 6.
                const size_t from = p.loopStarts[l], to = l + 1 < p.loopStarts.size() ? p.loopStarts[l + 1] : p.pts.size();
                for (size_t k = from; k < to; ++k)
                    k == from ? cairo_move_to(cr, p.pts[k].x, p.pts[k].y) : cairo_line_to(cr, p.pts[k].x, p.pts[k].y);
                cairo_close_path(cr);
            }
            // With even-odd filling a loop inside another becomes a hole whichever way it runs.
            // This needs all loops in one path, so the fill comes after the loop over them.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            colorOf(cr, p.rgb);
            cairo_fill(cr);
            break;
        case Prim::Text:
            drawText(cr, p);
            break;
        case Prim::Image:
            drawImage(cr, s, p, thinnest);
            break;
        }
        cairo_restore(cr);
    }
}

// Receives the PDF from cairo piece by piece; closure is the string in pdfOf that collects it.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// y up in millimetres on a surface of k units per millimetre, height H mm.
void sheetMatrix(cairo_t* cr, double k, double H)
{
    cairo_matrix_t m;
    // Sheet height H maps to device row 0 and height 0 to row k * H, since cairo surfaces count y
    // downwards from the top.
    cairo_matrix_init(&m, k, 0, 0, -k, 0, k * H);
    cairo_set_matrix(cr, &m);
}

std::string pdfOf(const Scene& s)
{
    std::string bytes;
    // PDF sizes are in points, 72 to the inch, so a 210 mm width becomes about 595.3.
    const double k = 72 / 25.4;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendBytes, &bytes, s.width * k, s.height * k);
    cairo_t* cr = cairo_create(surface);
    sheetMatrix(cr, k, s.height);
    renderScene(cr, s, 0.05);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes the remaining output into bytes, so the status is read only after it. An
    // empty string tells plotToFile that the PDF failed.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? bytes : std::string();
}

bool rasterOf(const Scene& s, double dpi, RasterPixels& out)
{
    const double k = dpi / 25.4;
    // At 300 dpi k is about 11.81 pixels per millimetre, so 210 × 297 mm becomes 2480 × 3508
    // pixels.
    const int w = static_cast<int>(std::lround(s.width * k)), h = static_cast<int>(std::lround(s.height * k));
    // The product is taken in double because int can overflow: 210 × 297 mm at 4800 dpi is 39685 ×
    // 56126, above 2.2 billion. The limit is 400 million pixels.
    if (w <= 0 || h <= 0 || static_cast<double>(w) * h > 400e6) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // cairo returns an error surface rather than null, so failure shows only in the status.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    sheetMatrix(cr, k, s.height);
    // Since scene units are millimetres, 1 / k is the width of one pixel, the thinnest line
    // allowed.
    renderScene(cr, s, 1 / k);
    cairo_destroy(cr);
    // Makes sure the drawing has reached the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    out.width = w;
    out.height = h;
    out.xdpi = out.ydpi = dpi;
    out.argb.resize(static_cast<size_t>(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < h; ++row)
        std::memcpy(&out.argb[static_cast<size_t>(row) * w], data + static_cast<size_t>(row) * stride,
                    static_cast<size_t>(w) * 4);
    cairo_surface_destroy(surface);
    return true;
}

// Returns RTERROR so that plotToFile can report and leave in one statement.
int plotFailure(const std::u16string& why)
{
    printText(u"\nTraçage impossible : " + why + u"\n");
    return RTERROR;
}

}  // namespace

int plotToFile(Document* doc, std::string_view path, std::u16string_view config)
{
    if (!doc) doc = curDocument();
    Database* db = doc ? doc->database() : nullptr;
    if (!db) return plotFailure(u"aucun dessin");
    // Done before anything is measured or drawn, because both the extents and the sheet show the
    // drawing's contents.
    updateFieldsOn(db, kEvalOnPlot);
    auto* layout = objectCast<Layout>(peek(activeLayoutId(db)));
    if (!layout) return plotFailure(u"aucune présentation active");
    PlotSettingsValues v = plotSettingsOf(layout);
    // A configuration passed in replaces only the device; scale, rotation, area and paper name
    // still come from the layout.
    const std::u16string device = config.empty() ? v.configName : std::u16string(config);
    PlotConfig cfg;
    if (device.empty() || readPlotConfig(device, cfg) != eOk)
        return plotFailure(u"configuration de traçage \"" + device + u"\" illisible");
    // The paper: the layout's when the device has it, else the device's.
    const PlotConfig::Media* paper = nullptr;
    for (const auto& m : cfg.media)
        if (m.canonical == v.mediaName) paper = &m;
    // Runs to effect only when the layout's paper is not on this device. readPlotConfig ensures
    // that the default is in the list, so paper is set after this loop.
    for (const auto& m : cfg.media)
        if (!paper && m.canonical == cfg.defaultMedia) paper = &m;
    const double W = paper->width, H = paper->height;
    // Odd quarter turns swap the sides: a 210 × 297 paper is composed as 297 × 210 and turned back
    // by sheetTurn.
    const bool turned = v.rotation & 1;
    const double w = turned ? H : W, h = turned ? W : H;  // the sheet as drawn

    const bool model = db->headerInt("$TILEMODE", 1) != 0;
    // Display coordinates of the plot: those of the current view in model
    // space, the sheet's (paper coordinates) otherwise.
    const ViewState view = model ? currentView() : ViewState{};
    Projection dcs;
    dcs.worldToOut = viewWorldToDcs(view);
    // A zero direction cannot be normalised, so it falls back to looking along the z axis.
    dcs.viewDir = view.direction.length() > 0 ? view.direction.normal() : kZAxis;

    // The area plotted, in display coordinates.
    Box area;
    switch (v.type) {
    case PlotType::Window:
        // The window is stored in display coordinates already, so it is not passed through dcs as
        // the limits are.
        area.add(v.windowMin);
        area.add(v.windowMax);
        break;
    case PlotType::Extents: {
        // Draws the space once into a scratch scene just to measure it; the real drawing follows
        // when the scale is known.
        Scene probe;
        drawInto(probe, db, model, dcs);
        area = sceneExtents(probe);
        break;
    }
    case PlotType::Display: case PlotType::View: {
        const ViewState cur = model ? currentView() : ViewState{};
        double sw = 0, sh = 0;
        screenSize(sw, sh);
        // The view gives only a height, so the width follows the screen's proportions: height 100
        // on a 1600 × 800 screen is 200 wide. Without a screen size 1.5 is used. A sheet takes a
        // fixed area 297 high about (210, 148.5).
        const double vh = model ? cur.height : 297, vw = vh * (sh > 0 ? sw / sh : 1.5);
        const Point3 c = model ? cur.center : Point3{210, 148.5, 0};
        area.add({c.x - vw / 2, c.y - vh / 2, 0});
        area.add({c.x + vw / 2, c.y + vh / 2, 0});
        break;
    }
    case PlotType::Limits: case PlotType::Layout: {
        const Point3 a = model ? db->headerPoint("$LIMMIN") : db->headerPoint("$PLIMMIN");
        const Point3 b = model ? db->headerPoint("$LIMMAX", {420, 297, 0}) : db->headerPoint("$PLIMMAX", {420, 297, 0});
        // The header's limits are not in display coordinates, so they go through the same
        // transform as the drawing.
        area.add(dcs.worldToOut.apply(a));
        area.add(dcs.worldToOut.apply(b));
        break;
    }
    }
    // Both sides are divisors for the fitted scale below, so an area that is flat in either
    // direction ends the plot here.
    if (!area.valid() || area.x1 - area.x0 <= 0 || area.y1 - area.y0 <= 0)
        return plotFailure(u"zone de traçage vide");
    const double aw = area.x1 - area.x0, ah = area.y1 - area.y0;
    const bool fit = v.standardScale && v.stdScaleType == kScaleToFit;
    // The tighter side decides: an area of 400 × 200 on 210 × 297 allows 0.525 across and 1.485
    // up, so 0.525 is used.
    const double scale = fit ? std::min(w / aw, h / ah) : v.paperUnits / v.drawingUnits;  // mm per unit
    // Where the area's lower-left corner lands on the sheet.
    const Point3 at = v.centered ? Point3{(w - aw * scale) / 2, (h - ah * scale) / 2, 0} : v.origin;

    Scene scene;
    // The scene has the device's own paper size, not w × h, because the turn is already part of
    // the projection.
    scene.width = W;
    scene.height = H;
    scene.unitsPerMm = 1;
    scene.lineweights = true;
    Projection proj;
    proj.scale = scale;
    proj.viewDir = dcs.viewDir;
    // Applied from right to left: world to display, the area's corner to the origin, scaling to
    // millimetres, the move to its place, then the turn. The turn must come last because the
    // placement was worked out on the unturned w × h sheet.
    proj.worldToOut = sheetTurn(v.rotation, W, H) * Matrix3d::translation({at.x, at.y, 0}) *
                      Matrix3d::scaling(scale, kOrigin) * Matrix3d::translation({-area.x0, -area.y0, 0}) *
                      dcs.worldToOut;
    drawInto(scene, db, model, proj);
    scene.firstTransient = scene.prims.size();

    std::string bytes;
    if (cfg.format == "PDF") {
        bytes = pdfOf(scene);
    } else if (cfg.format == "SVG") {
        bytes = sceneSvg(scene, "mm");
    } else {
        RasterPixels px;
        if (!rasterOf(scene, cfg.dpi, px)) return plotFailure(u"image trop grande");
        bytes = cfg.format == "PNG" ? encodePng(px) : encodeTiff(px);
    }
    // Tested before writing, so a failed output leaves an existing file at path as it was.
    if (bytes.empty()) return plotFailure(u"sortie " + sys::toUtf16(cfg.format) + u" non produite");
    if (!sys::replaceFile(path, bytes)) return plotFailure(u"fichier \"" + sys::toUtf16(std::string(path)) + u"\" non écrit");
    return RTNORM;
}

}  // namespace cad
