// Selection sets of the entity-list interface: ssget and its modes and
// filters, and the functions on sets.
//   Modes (a leading "_" is ignored): "X" every main entity of the drawing;
//   "A" every entity of the current space on a thawed layer; "W" and "C"
//   window and crossing between pt1 and pt2; "WP" and "CP" window and
//   crossing polygons, "F" fence (points in polygon); "L" the last entity;
//   "P" the previous set; "I" the pick-first set; an empty mode with pt1
//   the entity under that point; ":S" single and ":N" nested, and an empty
//   mode without points, ask the interactive selector (the editor installs
//   it; without one they fail with RTCAN).
//   Window, crossing, fence and point modes look at the current space in
//   plan (XY of the world) and skip entities that are invisible, on a layer
//   that is off or frozen, or frozen in the current paper-space viewport.
//   Filters: a list of (code . value) tests, strings with wildcards,
//   relational tests (-4 . "<", "<=", ">", ">=", "=", "!=", "/=", "<>",
//   "&", "&=", "*"; ">,>,*" for points) and the logical groups <AND AND>,
//   <OR OR>, <XOR XOR> and <NOT NOT>; (-3 ("APP")) tests extended data.
//   Flag modes: a mode made of the flags ":S" (single), ":N" (nested),
//   ":E", ":$" (the prompts of setSelectionPrompts), "-M", "+." asks the
//   interactive selector as ":S" and ":N" do.
//   ssNameX of an entity picked by a nested single pick (":N" with ":S")
//   at a point: (1 innermost-entity marker (0 pick view-direction)
//   [origin x-axis y-axis z-axis]), the marker a long, the last four
//   points (the transformation from the innermost entity's block to the
//   world) only when the entity lies inside block references.
//   Results: RTNORM, RTERROR (nothing selected or bad arguments), RTCAN.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

CAD_API int ssGet(std::u16string_view mode, const Point3* pt1, const Point3* pt2,
                  const std::vector<Point3>* points, const ResBuf* filter, AdsName ss);
CAD_API int ssLength(const AdsName ss, int32_t& length);
CAD_API int ssName(const AdsName ss, int32_t index, AdsName ent);
// Every entity of a set as ids, in the set's order (one call for a large
// set); RTERROR for a name that is no set.
CAD_API int ssIds(const AdsName ss, std::vector<ObjectId>& ids);
// Adds ent to ss (a new set when ss is null or zero); result names the set.
CAD_API int ssAdd(const AdsName ent, const AdsName ss, AdsName result);
CAD_API int ssDel(const AdsName ent, const AdsName ss);
CAD_API int ssMemb(const AdsName ent, const AdsName ss);
// How an entity was selected: (method name flag [points]) with method 0
// (no particular way), 1 pick, 2 window, 3 crossing, 4 fence.
CAD_API ResBuf* ssNameX(const AdsName ss, int32_t index);
CAD_API int ssFree(const AdsName ss);
CAD_API bool isSelectionSetName(const AdsName ss);

// Whether an entity passes a filter list.
CAD_API bool ssFilterMatches(ObjectId entity, const ResBuf* filter);

// The prompts that the next selection of mode ":$" shows for adding and
// for removing objects (the platform's ":$" strings); used once.
CAD_API void setSelectionPrompts(std::u16string_view add, std::u16string_view remove);

// The pick-first set (mode "I") and the aperture of point selection.
CAD_API void setPickFirst(const std::vector<ObjectId>& ids);
CAD_API void setPickAperture(double size);
// The interactive selector: fills ids for a mode; returns RTNORM, RTCAN or
// RTERROR.
using InteractiveSelector = std::function<int(std::u16string_view mode, std::vector<ObjectId>& ids)>;
CAD_API void setInteractiveSelector(InteractiveSelector selector);

// The platform's wildcard match (wcmatch): # digit, @ letter, . neither,
// * any run, ? one character, ~ at the start negates, [...] and [~...]
// classes, ` escapes, commas separate patterns; without regard to case.
CAD_API bool wildcardMatch(std::u16string_view text, std::u16string_view pattern);

}  // namespace cad
