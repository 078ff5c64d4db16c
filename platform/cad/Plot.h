// Plotting of the CAD host: the plot settings of layouts, set through the
// validator as the plug-ins do, and the plot of the active layout to a
// file through a plot configuration.
//   Plot configurations are settings files named like the platform's
//   (".PC3"), kept in C:\TAVIK_32\PLOTTERS\ (an ini file, Windows-1252):
//     [PLOTTER]  FORMAT=PDF, PNG, TIFF or SVG; DPI=dots per inch of PNG and
//                TIFF (300 when absent); MEDIA=the default paper's
//                canonical name (the first of [MEDIA] when absent)
//     [MEDIA]    canonical name=local name,width mm,height mm (portrait)
//   Plot settings live in the layout (the plot settings groups of its DXF
//   record): window area (display coordinates of the current view for the
//   model layout, paper coordinates for a sheet), plot origin and paper in
//   millimetres, centring, rotation in quarter turns counter-clockwise,
//   plot type, standard scale type (0 scale to fit) or a custom scale
//   (millimetres on paper for drawing units) when the standard scale is
//   off.
//   A plot draws what the SVG picture shows (entities, custom entities and
//   images, lineweights in millimetres) on a white sheet with no margin:
//   PDF through cairo (one page of the paper's size), PNG through cairo
//   and libpng, TIFF (RGB, deflate) through libtiff, both with the
//   configuration's resolution, or SVG in millimetres. The file is
//   replaced atomically.
//   Failure: ErrorStatus of the validator (eInvalidInput for a bad value,
//   eNullObjectId without a layout, eFileAccessErr for a configuration
//   that does not read); plotToFile gives RTNORM, or RTERROR with one line
//   saying why. Threads: the host's thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

class Database;
class Document;
class Layout;

enum class PlotType { Display = 0, Extents = 1, Limits = 2, View = 3, Window = 4, Layout = 5 };
enum class PlotRotation { k0degrees = 0, k90degrees = 1, k180degrees = 2, k270degrees = 3 };
enum : int { kScaleToFit = 0, k1_1 = 16 };

// A plot configuration as read from its settings file.
struct CAD_API PlotConfig {
    struct Media {
        std::u16string canonical, local;
        double width = 0, height = 0;  // millimetres, portrait
    };
    std::u16string name;
    std::string format;  // "PDF", "PNG", "TIFF", "SVG"
    double dpi = 300;
    std::vector<Media> media;
    std::u16string defaultMedia;
};
// Reads a configuration by name (".PC3" added when the name has no
// extension); eFileAccessErr when absent or unreadable, eInvalidInput when
// its format is none of the four or it has no paper.
CAD_API ErrorStatus readPlotConfig(std::u16string_view name, PlotConfig& out);

// The plot settings of a layout, as stored.
struct CAD_API PlotSettingsValues {
    std::u16string configName, mediaName;
    Point3 windowMin, windowMax;  // display or paper coordinates
    Point3 origin;                // mm
    bool centered = false, standardScale = true;
    int rotation = 0, stdScaleType = kScaleToFit;
    PlotType type = PlotType::Layout;
    double paperUnits = 1, drawingUnits = 1;  // custom scale
};
CAD_API PlotSettingsValues plotSettingsOf(const Layout* layout);

// The platform's validator: each setter takes a layout open for write.
class CAD_API PlotSettingsValidator {
public:
    // Reads the device's configuration again (nothing is cached).
    void refreshLists(Layout* layout);
    // The device; the paper becomes media when given, else stays when the
    // device has it, else is the device's default.
    ErrorStatus setPlotCfgName(Layout* layout, std::u16string_view config, std::u16string_view media = u"");
    ErrorStatus canonicalMediaNameList(Layout* layout, std::vector<std::u16string>& names);
    // The local name of a paper of the layout's device ("" when none).
    std::u16string getLocaleMediaName(Layout* layout, std::u16string_view canonical);
    ErrorStatus setCanonicalMediaName(Layout* layout, std::u16string_view canonical);
    ErrorStatus setPlotWindowArea(Layout* layout, double xmin, double ymin, double xmax, double ymax);
    ErrorStatus setPlotOrigin(Layout* layout, double x, double y);
    ErrorStatus setPlotCentered(Layout* layout, bool centered);
    ErrorStatus setPlotRotation(Layout* layout, PlotRotation rotation);
    ErrorStatus setPlotType(Layout* layout, PlotType type);
    ErrorStatus setStdScaleType(Layout* layout, int type);
    ErrorStatus setUseStandardScale(Layout* layout, bool standard);
    ErrorStatus setCustomPrintScale(Layout* layout, double paperUnits, double drawingUnits);
};
CAD_API PlotSettingsValidator* plotSettingsValidator();

// The paper size of a layout's settings, millimetres (width, height as
// the device gives them, before rotation); false when the device or paper
// is unknown.
CAD_API bool plotPaperSize(const Layout* layout, double& width, double& height);

// The layout plotted in a drawing: the model's when TILEMODE is 1, else the
// current sheet's.
CAD_API ObjectId activeLayoutId(Database* db);

// Plots the active layout of a document (the current one when null) to a
// file (a Windows path) through a configuration (the layout's own when
// empty); RTNORM or RTERROR with a line.
CAD_API int plotToFile(Document* doc, std::string_view path, std::u16string_view config = u"");

}  // namespace cad
