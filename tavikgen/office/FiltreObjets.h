// The chantier outlines of the office database (GCHTMinMax.OBJECT) kept
// when they touch a box.
//
//   The text: objects, each ended by '}' (the last may end with the text).
//   An object is a header up to its first ';' (for example "C,_TL_,0;"),
//   then points "x,y" (whole numbers), each followed by '!'. The first point
//   is absolute, each next one an offset from the first. A '}' or '!' counts
//   only at position 11 or later of the whole text (the header of a written
//   text always puts it there); a '}' not found, or too early, makes the
//   object run to the end of the text, which is then an object only when
//   more than 10 characters remain.
//   Touching: a point inside the box (bounds included), or a segment from a
//   point to the next crossing the box from below to above (its x range
//   overlaps the box's strictly, its y range strictly holds the box's);
//   when none touches, the closing segment from the first point to the last
//   is tried the same way. A segment crossing only from left to right does
//   not touch.
//   FilterMinMaxObj (text, box xmin ymin xmax ymax or null, keep): the
//   number of objects that touch; with keep, the text becomes those objects
//   alone, each with its '}'. A null box: 1 and the text unchanged.
//   Numbers that cannot be read count as 0; values are clamped to ±1e15.
#pragma once

#include <string>

#include "tavikgen/api.h"

TAVIKGEN_API int FilterMinMaxObj(std::string& objet, const long* boite, int garder);

// The region of four doubles x1, y1, x2, y2 in any corner order as whole
// numbers xmin, ymin, xmax, ymax, each truncated toward zero (values beyond
// ±1e15 clamped there); false for a null box or a value that is not a
// finite number.
TAVIKGEN_API bool BoiteRegion(const double* box, long out[4]);
