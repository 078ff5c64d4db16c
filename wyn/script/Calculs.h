// The BASIC functions that compute on entity records (mostly polylines:
// area and length, heights, thickness, direction, vertex forms, tests,
// bearings and distances) and those of the plane frames and of the map
// projections.
//   Conventions of Cadre.h: "key" is an 8-byte entity key at offset 0; a
//   polyline key names a main record of type POLYLINE. A frame key names
//   a live plane frame (repere_plan) and nothing else.
//   Threads: the host's main thread only.
#pragma once

// Area and perimeter (status & 3 == 3: length) as two doubles; the area
// cut to an integer. A bad key is a misuse ("esup").
int ESUP(int statut);
// Repeated points and spikes removed: ent_poly_epure's result.
int EEPURE(int statut);
// The direction reversed (status 2: only when the area is not positive,
// 2 when nothing was to reverse): e_invsens's result; 0 on failure.
int EINVSENS(int statut);
// Heights: 2 the double at 8 everywhere, 3 zero everywhere, else
// interpolated between the doubles at 8 and 16; -12 short, -13 bad key.
int EPOLYZ(int statut);
// Widths from the double at 8: the vertices changed; -1 short, -2 bad key.
int EEPAIS(int statut);
// Status 2 makes 2D, else 3D: the status; -2 bad key, -3 not a polyline.
int EPOL2D3D(int statut);
// Rotated to start at the 32-bit vertex number at 8 (default 1).
int EPOLPERM(int statut);
// Status 1: LINE, ARC, CIRCLE or POLYLINE to a polyline; else a polyline
// to a line or arc; -3 when the type does not fit.
int ECONV(int statut);
// Vertex count; 2 the vertex information, 100 + k the first vertex of
// form k (its key; 0 none); -1 short, -2 bad key.
int ESINFO(int statut);
// The test expression from byte 8 on a record of kind 1 or 2; -6 bad key.
int ETESTE(int statut);
// Bearing (grads from north, clockwise) and distance from one key, two
// vertex keys or two points; the bearing x 10,000 cut toward zero.
int EVGIS(int statut);
// A plane frame made or refilled: the 128-byte frame result, 1; -1
// short, -2 bad key, -3 short for mode 2 or 3.
int REPINIT(int statut);
// The frame keyed freed (-10: every frame): the number freed; -1 short,
// -2 bad key.
int REPDEL(int statut);
// A point (|status| 1) or a record through the frame (negative: back to
// world); -1 bad frame, -2 bad record.
int REPTRAN(int statut);
// The point at 0 from one projection to another ("FROM,TO" from byte 24):
// the point and the scale factor, the status; -1 short or no comma.
int LAMBERT(int statut);
// The extents of the record keyed (48 bytes); with a layer or application
// key at 8: 1 when the extents widened by status / 100 m meet its box,
// else 0; without: the status; -2 bad key, -3 not a layer, -4 no extents.
int EMINMAX(int statut);
// Cut at the first vertex of form |status| (negative: the second part's
// first vertex dropped): the second part's key, the first part's vertex
// count; 0 when no vertex has that form.
int ETALUS(int statut);
// Building outline and courtyards (ent_ebati by mode; EBATIDIV mode 4):
// the keys of the polylines made then 8 zero bytes; ent_ebati's count.
int EBATI(int statut);
int EBATIDIV(int statut);
// Self-touching polylines split where a vertex meets a later one: at most
// 50 keys in 400 bytes, the polyline given first; their number.
int EAUTOINT(int statut);
// Trim or extend the entity keyed on boundaries (keys after it, or a
// boundary list kept by an earlier call): the list's key then the pieces',
// pieces + 1; 1 / -1 for a list given first; -2, -4 bad keys.
int EAJUSTE(int statut);
// The ATTRIB of the INSERT keyed whose tag is the text from byte 8: its
// key, 1; status 2 makes it when missing (2); 0 not found; -2 not an
// insert.
int EAFIND(int statut);
