// System variables, coordinate systems, views and the status bar of the
// CAD host.
//   System variables: a typed table (16-bit integers RTSHORT, 32-bit
//   RTLONG, reals RTREAL, strings RTSTR, 2D points RTPOINT and 3D points
//   RT3DPOINT) with their defaults. Those a drawing keeps live in its header
//   ($CLAYER ...); the others belong to the session. Some are read-only and
//   computed (ACADVER "19.0s", CMDNAMES, DWGNAME, VIEWCTR ...).
//   setVar refuses, with a line on the command line and RTERROR, an unknown
//   name, a read-only variable, a value of the wrong type and a value out
//   of its range; the variable is then unchanged. Names ignore case.
//   Coordinate systems for trans: 0 world, 1 the current UCS, 2 the display
//   of the current viewport (origin the target, Z the view direction, turned
//   by the view twist), 3 the paper-space display (only with 2), or an
//   entity name or a normal vector for an object system (the platform's
//   arbitrary axis rule).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

// RTNORM with the value in out (a string is owned by out: free it with
// relRb's rules, or call clearValue), RTERROR for an unknown name.
CAD_API int getVar(std::u16string_view name, ResBuf* out);
CAD_API int setVar(std::u16string_view name, const ResBuf* value);
// Frees the string of a value filled by getVar.
CAD_API void clearValue(ResBuf* value);
// Typed shortcuts (false: unknown, refused, or of another type).
CAD_API bool getVarInt(std::u16string_view name, int& v);
CAD_API bool getVarReal(std::u16string_view name, double& v);
CAD_API bool getVarString(std::u16string_view name, std::u16string& v);
CAD_API bool getVarPoint(std::u16string_view name, Point3& v);
CAD_API bool setVarInt(std::u16string_view name, int v);
CAD_API bool setVarReal(std::u16string_view name, double v);
CAD_API bool setVarString(std::u16string_view name, std::u16string_view v);
CAD_API bool setVarPoint(std::u16string_view name, const Point3& v);
// Every name of the table, in order.
CAD_API std::vector<std::u16string> sysVarNames();

// trans: a point (or with disp a vector) from one system to another;
// RTNORM, or RTERROR for a system it does not know.
CAD_API int trans(const Point3& pt, const ResBuf* from, const ResBuf* to, bool disp, Point3& result);
CAD_API int trans(const Point3& pt, int from, int to, bool disp, Point3& result);

// The current UCS: origin and axes in world coordinates.
CAD_API void setUcs(const Point3& origin, const Vector3& xAxis, const Vector3& yAxis);
CAD_API Matrix3d ucsToWorld();

// The current view of the current viewport.
struct CAD_API ViewState {
    Point3 center{0, 0, 0};  // display coordinates
    double height = 1000;
    Vector3 direction{0, 0, 1};  // from the target towards the viewer
    Point3 target{0, 0, 0};
    double twist = 0;
    double lensLength = 50;
};
CAD_API ViewState currentView();
// Sets the view; the one before is kept for ZOOM Previous.
CAD_API void setCurrentView(const ViewState& view);
// Screen size in pixels of the current viewport (SCREENSIZE).
CAD_API void screenSize(double& width, double& height);

// The status bar's progress meter: shown as a bar on the terminal.
CAD_API int setStatusBarProgressMeter(std::u16string_view label, int low, int high);
CAD_API int setStatusBarProgressMeterPos(int pos);
CAD_API void restoreStatusBar();
// What the status bar shows now ("" when nothing).
CAD_API std::u16string statusBarText();

}  // namespace cad
