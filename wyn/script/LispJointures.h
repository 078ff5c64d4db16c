// The LISP functions that edit drawing entities as a whole: reversing a
// polyline or its pieces, joining lines, arcs and polylines end to end,
// merging adjacent surfaces, selecting inside a polyline, moving an end
// onto a point or a boundary, and adjusting a parcel to an area.
// Conventions of LispCanaux.h.
//   Threads: the host's main thread only.
#pragma once

// (S_RETOURNE handle): the vertex count of the pieces reversed (one piece
// picked when the polyline has break marks); T on a cancelled prompt.
int S_RETOURNE();
// (S_JOIND first entities...): the count joined to the first into one new
// polyline (made before the old entities are erased), or nil. At most
// 1,999 further entities.
int S_JOIND();
// (S_SJOIND first surfaces...): the surfaces merged into the first, 0 when
// none, nil after an error; the forced general variables and TOL put back
// on every path.
int a_sjoind();
// (S_ASELECT polyline types layer linetype block style): the main
// entities inside or across the polyline that pass the filter, or nil.
int S_ASELECT();
// (S_PROLONGE entity point [boundary]): T, 0 for an end segment shorter
// than 0.005, nil for anything but a LINE or POLYLINE.
int S_PROLONGE();
// (S_PAJUSTE handle point area [destination [attributes]]): the adjusted
// polyline record, or nil.
int S_PAJUSTE();
