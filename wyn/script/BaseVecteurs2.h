// The BASIC functions of the vector base's vectors, point base, boxes,
// selections and contours: vectors read and written by group code,
// walked, copied onto entity records or other vectors, added, deleted and
// printed; the temporary point layers searched by proximity; vectors in a
// box; the selection bit and right/left marks; closed contours around a
// point, the next contour or line of a layer, point and entity inclusion,
// area totals around centroids.
//   Conventions of BaseVecteurs.h (keys, shortcuts 1-4, status codes,
//   units). A vector's kind is its type code (51 point, 52 line, 53 arc,
//   54 three-point face, 55 four-point face; + 10 while marked); a vector
//   key names a vector as long as it lives (see Designation.h).
//   Selection rules: a status of 100 to 110 gives the rule status - 100
//   (0 crossing the filter's contour, 1 inside it, 2-5 the engine's
//   further rules), any other status rule 0.
//   Records handed back (contours, lines, chains, copies) are entity
//   records kept in memory, which the BASIC program frees with EDEL.
//   Threads: the host's main thread only.
#pragma once

// The value of the status's group code (at most 6000) of the vector keyed,
// in its BASIC form: the code; -2 short, -3 a code above 6000 or not a
// vector; no value: as many zero bytes as the code's value takes (1 to
// 199), 0.
int VREAD(int statut);
// The value from byte 8 (the code's size, 256 for texts) written into the
// vector keyed under the status's code: vect_ecrit_code's result; 0 for a
// code above 6000, -2 not a vector.
int VWRITE(int statut);
// The vector keyed deleted: vect_supprime's result; 0 for a short key, a
// status above 6000 or a kind outside 50-59.
int VDEL(int statut);
// From the vector keyed at 8, n = status steps forward (n > 0) or back
// (n < 0) in the layer or application keyed at 0 (an application's
// following or previous layers included); without a vector the first
// (n < 0) or the last vector. The key of the vector reached, |n|; -2
// short, -3 a wrong first key or a second key that is not a vector, 0
// when a step finds no vector.
int VPOS(int statut);
// The vector keyed at 0 copied onto the entity record keyed at 8, or onto
// a new record of the status's kind (1 to 5): a calculation record (4)
// takes the element, any other the entity to draw (linetype TLI, layer
// PLN). Its key; the engine's result; 0 on failure (a record made here
// freed).
int VECOPY(int statut);
// Every group code of the vector keyed appended to the result list:
// their number; 0 for a bad key.
int VLCOPY(int statut);
// The vector keyed printed: vect_dump's result; -2 short, -3 not a vector.
int VIMP(int statut);
// The vector keyed at 0 copied into the layer keyed at 8 (a new slot) or
// onto the vector keyed at 8, boxes widened: the key of the vector
// written, 1; 0 on failure.
int VCOPY(int statut);
// A new empty vector of the status's type (51 to 55) in the layer keyed:
// its key, 1; 0 on failure.
int VADD(int statut);
// One drawing entity per vector of the layer or application keyed (status
// 1: the entities not recorded in their vectors): the number made; -1
// short, -2 a refused key, -3 another record.
int VCEMAKE(int statut);

// The point base (text of at most 30: the two layers' attribute codes)
// made with the application "APTOP_L" over "PTOP_L,PTOP_N": 24 bytes, the
// keys of the application, "PTOP_L" and "PTOP_N"; the status, negated
// when the application existed. Under 2 characters the point base is
// deleted and -1 answered; 0 when it cannot be made.
int PTINIT(int statut);
// A point (x, y, z at 0) with the text from byte 24 added to "PTOP_L"
// (status 1) or "PTOP_N": the new vector's key, the status; 0 under 24
// bytes or without a point base.
int PTCOPY(int statut);
// The point vectors of the layer or application keyed near the point at 8
// (types from byte 32): status 1-4 the mode with z 0, 11-14 and 21-24 the
// mode with z kept (1 any within the tolerance, 2 the nearest, 3 every
// one, 4 all chained as calculation records). The key found (modes 1, 2,
// 4: the chain's head) and the count; 0 nothing; -2 under 24 bytes, -3 a
// wrong key, -4 a mode above 4.
int VPOINT(int statut);
// The vectors of the layer or application keyed lying in a box: two
// corners (six reals from 8), or when the sixth is -1 a centre, half-width
// (0: TOL) and half-height; types from byte 56 for status 4. Status 4: the
// chain of entity records made (its head's key, their number); 1: the
// first vector's key and 1; other: every key in the result list and their
// number (8 zero bytes and 0 when none). -1 under 56 bytes, -2 a wrong
// key.
int VBOITE(int statut);

// The selection bit set (VCOUI), cleared (VCNON) on the vectors of the
// layer or application keyed at 0 by the rule of the status against the
// filter keyed at 8 (anything else: none), types from byte 16 (at most
// 100): the count; -2 under 16 bytes, -1 a wrong first key.
int VCOUI(int statut);
int VCNON(int statut);
// VCOUI with extraction: status 10000 and above the first option, then
// 1000 and above the second, the rest the rule; the layer keyed at 16
// receives the extraction. The count; -2 under 24 bytes, -1 a wrong first
// key.
int VCOUIEX(int statut);
// The selection bit inverted on every vector by the status's rule: the
// count; -2 short, -1 a wrong key.
int VCINV(int statut);
// The faces (54) whose slope lies between the reals at 8 and 16 (grads),
// bound characters at 24 and 25 ('[' ']'), selected (a negative status
// clears): the count; -1 under 26 characters, -2 a wrong key.
int VCSELFA(int statut);
// The vectors lying along the guide keyed at 8 within the distance at 16
// selected; status 100 and above also draws each guide vector, the rest
// (0: 15) the side and mode mask. The count; -1 under 24 bytes, -2 and -3
// a wrong first or second key.
int VCSELPOL(int statut);
// The right/left marks set to 0 (VCDG0), the vectors with blank marks
// deleted (EFFDG0) or selected (VCSELDG0), the marks saved (VCDRSAUV) or
// restored (VCDRREST): the engine's result; -2 short, -1 a wrong key.
int VCDG0(int statut);
int EFFDG0(int statut);
int VCSELDG0(int statut);
int VCDRSAUV(int statut);
int VCDRREST(int statut);
// The selected vectors of the layer or application keyed at 0 copied into
// the layer keyed at 8 (none: counted only), deleted from the source with
// status -1: the engine's result; 0 short, -1 a wrong source, -2 a target
// that is neither empty nor a layer.
int VCEXTR(int statut);

// The polyline record keyed (its first sub-record a VERTEX) made a
// temporary contour layer of the current project: its key, the status;
// help of "polyfab" otherwise.
int POLYFAB(int statut);
// The point at 8 against the contour layer keyed: 1 inside, 2 on a vector
// of the contour, -1 outside; help of "pinclus" under 32 bytes or for a
// refused key.
int PINCLUS(int statut);
// Every point of the entity record keyed at 8 against the contour layer
// keyed at 0: three 16-bit counts (tested, inside, on the contour); 1 all
// inside or on it, 2 partly, -1 none, 0 not applicable; help of "einclus"
// otherwise.
int EINCLUS(int statut);
// The closed contour around the point at 8 from the lines and arcs of the
// layer keyed, as a polyline record: its key, the status; 0 none; help of
// "vcontour" under 24 bytes or for a refused key ("NAME Incorrect " in a
// warning box).
int VCONTOUR(int statut);
// Every mark cleared and the walks of VCONTS and VPOLYS restarted:
// vc_raz's result; help of "conts" for a short key, -2 a wrong one.
int VCRAZ(int statut);
// The next closed contour of the layer or application keyed (bit 4 of the
// status: the engine's mode 7, else 5) as a polyline record: its key, the
// status; once every contour is given, one call answers 0, the later ones
// the remaining lines, then -1. -2 short, -3 a wrong key.
int VCONTS(int statut);
// The next line of connected vectors as a polyline record, completed: its
// key; 13 when it closes on itself, else the state of its ends (1 to 3,
// or 10); 0 none. Status bits: 1 stop at forks, 2 without the linetype
// filter, 8 the code-41 filter, 4 the engine's mode 7. -2 short; "NAME
// Incorrect " printed and 0 for a wrong key.
int VPOLYS(int statut);
// For each centroid of the layer keyed at 8 the contour of the layer keyed
// at 0 built and the areas totalled into the linked entities: the total
// (8 bytes) and the total cut to an integer; help of "vcumul" otherwise.
int VCUMUL(int statut);
