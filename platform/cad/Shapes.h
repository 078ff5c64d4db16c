// Shapes: the drawings of shape files, which complex linetypes place along
// their lines.
//   A shape file is read in its text form (.shp, Windows-1252) and
//   compiled here: "*number,bytes,NAME" starts a shape, whose given number
//   of definition bytes follow, separated by commas, on one or more
//   lines (a value beginning with 0 is hexadecimal, parentheses group,
//   ';' starts a comment). A byte from 0x10 up is a vector: its high
//   digit the length, its low digit one of 16 directions (0 east, 4
//   north, 8 west, C south; odd ones half a step aside). Below: 0 the end,
//   1 pen down, 2 pen up, 3 and 4 divide and multiply the lengths by the
//   next byte, 5 and 6 push and pop the position, 7 a sub-shape, 8 a
//   displacement (two signed bytes), 9 displacements up to (0,0), 10 an
//   octant arc, 11 a fractional arc, 12 an arc by displacement and bulge,
//   13 such arcs up to (0,0), 14 the next command for vertical text only
//   (skipped here). The pen starts down at (0, 0).
//   A text style that is a shape file names its file ("ltypeshp",
//   "ltypeshp.shx"): the host compiles NAME.shp found along the support
//   folders (Profiles.h), again when it changes.
//   Failure: eInvalidInput with why ("ligne N : ...") for a file that
//   does not compile; shapes drawing out of bounds stop at 10,000 strokes.
//   Threads: the host's thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

struct CAD_API ShapeDef {
    int number = 0;
    std::u16string name;
    std::vector<uint8_t> bytes;
    // What the pen draws, in the shape's units: one polyline a stroke.
    std::vector<std::vector<Point3>> strokes;
};

CAD_API ErrorStatus compileShapes(std::string_view text, std::vector<ShapeDef>& out, std::string* why = nullptr);
// A shape of the shape file a text style names (its file name, with or
// without extension); false when the file or the shape is missing.
CAD_API bool findShape(std::u16string_view styleFile, int number, ShapeDef& out);

}  // namespace cad
