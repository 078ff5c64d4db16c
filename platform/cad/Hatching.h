// Hatch patterns and the evaluation of hatches.
//   Pattern files (.pat, Windows-1252 text): "*NAME, description" starts a
//   pattern; each line after it is one family of parallel lines,
//   "angle, x-origin, y-origin, delta-x, delta-y [, dash, ...]": lines at
//   the angle (degrees) through the origin, repeated delta-y apart across
//   them and shifted delta-x along them at each repetition; each line
//   carries the dashes from its own origin on (> 0 drawn, < 0 a gap, 0 a
//   dot), endlessly repeated. Text after ';' is a comment. A pattern
//   without lines draws nothing (SOLID is the fill itself).
//   The standard library is the file "acad.pat" found along the support
//   folders (Profiles.h); a custom pattern NAME is the pattern of that name
//   in NAME.pat, found the same way (or the file's first pattern when none
//   bears the name). Files are read again when they change.
//   A hatch's lines are its pattern's lines turned by the pattern angle and
//   scaled by the pattern scale (user patterns: one family at the angle,
//   the pattern space apart, a second one across when doubled). They run
//   inside the loops as the hatch style says: 0 normal (every loop flips
//   inside and outside), 1 outer (only the outermost area: the loops
//   inside an island are left out), 2 ignore (islands left out: only the
//   outermost loops count).
//   Failure: eInvalidInput with a line (why) for a file that does not parse.
//   Threads: the host's thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Entities.h"
#include "platform/cad/api.h"

namespace cad {

struct CAD_API HatchPatternDef {
    std::u16string name, description;
    // Unscaled lines: angle in radians, base point, offset between two
    // lines (turned with the line), dashes.
    std::vector<Hatch::PatternLine> lines;
};

// The patterns of a .pat text; why gets "ligne N : ..." on failure.
CAD_API ErrorStatus parsePatterns(std::string_view text, std::vector<HatchPatternDef>& out,
                                  std::string* why = nullptr);
// The patterns of a .pat file (a Windows path).
CAD_API ErrorStatus readPatternFile(std::string_view path, std::vector<HatchPatternDef>& out,
                                    std::string* why = nullptr);
// A pattern of the standard library (case ignored); false when unknown.
CAD_API bool standardPattern(std::u16string_view name, HatchPatternDef& out);
// The names of the standard library, in file order.
CAD_API std::vector<std::u16string> standardPatternNames();
// A custom pattern from its NAME.pat file; false when none.
CAD_API bool customPattern(std::u16string_view name, HatchPatternDef& out);
// A definition's lines turned by angle (radians) and scaled.
CAD_API std::vector<Hatch::PatternLine> scalePattern(const std::vector<Hatch::PatternLine>& lines, double angle,
                                                    double scale);

// The strokes of line families clipped by closed loops (each a polygon in
// a plane's 2D coordinates), the loops kept by the style (0 normal, 1
// outer, 2 ignore). A dot comes as a stroke of both ends equal with dot
// set. A pattern too fine for the loops (more than maxStrokes strokes)
// gives none and false.
CAD_API bool clipPatternLines(const std::vector<Hatch::PatternLine>& lines,
                              const std::vector<std::vector<Point3>>& loops, int style,
                              std::vector<Hatch::Stroke>& out, size_t maxStrokes = 2000000);

}  // namespace cad
