// The BASIC functions that edit single entities held as entity records or
// in the drawing: rounding, cutting and inserting vertices, nearest
// points, smoothing, arc fixing, thinning and straightening of polylines,
// widths, offsets and area adjustment of parcels, the stretch points of
// drawing entities, and the line and arc elements of calculation records
// (completion, proximity, intersection).
//   Conventions of Cadre.h and BaseVecteurs.h: keys at the offsets named,
//   reals and points raw doubles in drawing units.
//   Calculation record result (EECCOPY, ECALCUL, ECPROX, EINTERS): the
//   record's key at 0, then its own bytes from its 21st to its end (its
//   16-bit size) at 8, in the record layout of Entites.h: points of codes
//   10-13 at 8 + 30, values 40-44 at 8 + 126, angles 50-51 at 8 + 166. The
//   layout's links are never handed out as addresses: the owner, the
//   element link and a query's first and second elements (bytes 2-9,
//   182-189 and 10-25 of the block) come as zeros.
//   Work record: ECPROX and EINTERS share one calculation record of the
//   module (outside the memory list), cleared at each call; its key is
//   what they hand back. A BASIC program that frees it gets a new one at
//   the next call.
//   Threads: the host's main thread only.
#pragma once

// Every point of the record's chain rounded to |status| decimals: the
// number of values rounded; -1 under 8 bytes, -2 a refused key.
int EROUND(int statut);
// The entity keyed cut (mode: the status) at the distance at 8, or at the
// point at 16 when 40 bytes are given: the key of the piece returned, 1;
// -1 under 16 bytes, -2 a refused key, -10 no result.
int ECOUPE(int statut);
// As ECOUPE with mode 11 (odd status) or 10: a vertex inserted.
int EPTINS(int statut);
// The vertex starting the segment nearest to the point at 16 within the
// distance at 8 (0: 0.0001); status 3: 3D lengths. 56 bytes: that
// vertex's key, the offset, the nearest point, the abscissa within the
// segment and along the entity; 1. -2 under 40 bytes, -3 a refused key,
// -1 nothing within the distance.
int EPTPROX(int statut);
// As EPTPROX along the orientation at 40 (grads, BASIC form).
int EPTPROXG(int statut);
// The POLYLINE record smoothed over status neighbours (a positive real at
// 8: the smoothing value): the engine's result; -1 short, -2 refused, -3
// not a POLYLINE.
int POLYLISS(int statut);
// The superfluous vertices that fix the arcs of the POLYLINE record
// removed (the real at 8 only with exactly 16 bytes, else 0): the count;
// errors as POLYLISS.
int EDELPARC(int statut);
// The aligned vertices within the tolerance at 8 removed (negative: the
// attributes not compared; |status| 3: heights too): the count; 0 under 16
// bytes or for a refused key.
int POLYTEND(int statut);
// Status 0 and above: soft extra vertices made hard; negative: dropped
// (the vertices before smoothing back). The count; 0 for a bad key.
int POLYDUR(int statut);
// The arcs of the main record made straight segments within the sagitta
// at 8: the result record's key, the status; -2 under 16 bytes, -3 not a
// main record, 0 no result.
int EDIVARC(int statut);
// Vertices thinned out (minimum distance at 8, tube width at 16, maximum
// length at 24; negative: the linetype not kept; non-zero: 3D): the
// vertices left; 0 under 32 bytes or not a main record.
int ETUBE(int statut);
// Every vertex width (and with the option its forms) set to 0: the count;
// help of "epzero" short, "NAME Incorrect " and help for another record.
int EPZERO(int statut);
// The width of the POLYLINE record (status digits: see the code) times
// 10000, truncated; -1 under 8 bytes, -3 refused, -2 not a POLYLINE.
int ERLARG(int statut);
// The record's width (group 42) set to status / 10000: 1; -2 short, -3
// refused.
int EWLARG(int statut);
// The main record offset by the distance at 8 (second real at 16, point
// x, y at 24; status: mode + 10 x look-ahead): the offset record's key
// (an empty key when none), the engine's result; -2 under 16 bytes, "NAME
// Incorrect " and -3 for another record.
int DECALE(int statut);
// The closed parcel polyline keyed adjusted to the area at 32 around the
// point at 8 (a layer or application keyed at 40 lends its neighbours):
// 36 bytes, four keys (the adjusted polyline, the new side, the vector
// link, the drawing entity replaced) and a 32-bit code; the code. -1 under
// 40 bytes, for another record ("NAME Incorrect ") or on failure.
int PAJUSTE(int statut);
// The stretch points of the drawing entity of the record keyed: 24 bytes
// each, their number; 0 on failure.
int RSTRETCH(int statut);
// The status's n points from byte 8 given to the drawing entity of the
// record keyed: one stretch point and n >= 2 moves the entity as a whole
// (q0, q1 and q2 frame); else each point i moves stretch point i (a
// dimension's point 2 moves points 2 and 4). n; -2 when the host refuses
// an operation (the entity then left as it was); 0 on bad input.
int WSTRETCH(int statut);
// The entity record keyed (kinds 1, 2, 4) made a calculation record (the
// record keyed at 8 reused) with the tolerance status x 0.0001: the
// calculation record result, the engine's result; help of "eeccopy"
// otherwise.
int EECCOPY(int statut);
// The element of the calculation record keyed completed with mode
// status - 1: the calculation record result, the number of data known
// (-2 a bad record); help of "ecalcul" otherwise.
int ECALCUL(int statut);
// The point of the calculation record keyed nearest to the point at 8,
// within status / 10000: the work record's result, the position code; help
// of "ecprox" otherwise.
int ECPROX(int statut);
// The intersection of the elements keyed at 0 and 8 (calculation records
// or line and arc vectors) within |status| x 0.0001 (negative: their ends
// joined first): the work record's result, the intersection code (-1
// none); -2 under 16 bytes, -3 to -6 a bad first or second element.
int EINTERS(int statut);
// The work record freed (the plug-in's unload).
void b2c_travail_libere();
