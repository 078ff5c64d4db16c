// The LISP functions of the polyline records: dimension, hard vertices,
// straightening, heights, short segments, lengths, straight runs, building
// from points, closing, arcs, thickness, doubling, cutting, cleaning,
// conversion, recovery, reversal, slope cuts, rotation, offsets, vertex
// filtering, widths, arc division and trimming on boundaries. Each checks
// its arguments (conventions of LispCanaux.h) and calls one polyline
// service.
//   Threads: the host's main thread only.
#pragma once

// (S_POLY2D3D handle), (S_POLY3D2D handle): nothing; another type is an
// argument error.
int S_POLY2D3D();
int S_POLY3D2D();
// (S_POLYDUR handle): the vertices made hard.
int S_POLYDUR();
// (S_POLYTSEG handle option): ent_poly_droit's count.
int S_POLYTSEG();
// (S_POLYINTZ handle [zmin [zmax]]): the z values interpolated.
int S_POLYINTZ();
// (S_POLYLGM handle length [option]): short segments removed.
int S_POLYLGM();
// (S_POLYLONG entity): (2D length, 3D length, area) of a copy.
int S_POLYLONG();
// (S_POLYTEND handle tolerance [option [same]]): the count, nil when
// negative; 1 when Escape is down at the end while the plug-in's key
// watcher runs (as for S_ETUBE).
int S_POLYTEND();
// (S_POLYPTL points...): a new POLYLINE record, nil below two points.
int S_POLYPTL();
// (S_POLYCLOS handle): ent_poly_cloture's result, nil for -1.
int S_POLYCLOS();
// (S_POLYTARC handle): 1 when a vertex has a bulge, else 0.
int S_POLYTARC();
// (S_POLYEP handle thickness): the count.
int S_POLYEP();
// (S_POLYDBL handle): the count when 1 or more, else nil.
int S_POLYDBL();
// (S_POLYCOUP handle distance [point] [option]): the piece cut off.
int S_POLYCOUP();
// S_POLYEPUR and S_EEPURE (handle): spikes and repeated points removed.
int S_POLYEPUR();
// (S_POLYLAC handle): T for a converted line, arc, circle or ellipse, 1
// for a polyline, else nil.
int S_POLYLAC();
// (S_POLYRETR handle): the soft vertices dropped.
int S_POLYRETR();
// (S_POLYINV handle): T, or nil.
int S_POLYINV();
// (S_POLYTALU handle form): the piece cut off at the first vertex of the
// form (or 16).
int S_POLYTALU();
// (S_POLYPERM handle first [direction]): T, or nil.
int S_POLYPERM();
// (S_DECALE mode [look-ahead] handle [point] distance [factor]): the
// offset polyline record, or nil.
int S_DECALE();
// (S_ETUBE handle dmin smax tube 3d [linetype]): e_tube's count, nil for
// 0; 1 when Escape is down at the end while the plug-in's key watcher runs.
int S_ETUBE();
// (S_ERLARG entity type-p mode maxi ratio [store]): the width; a drawing
// entity whose width changed is made again (made before the old one is
// erased).
int S_ERLARG();
// (S_EWLARG entity width): 1 when changed, -1 when the new entity could
// not be made (the old one then stays), nil when the width was already so.
int S_EWLARG();
// (S_EDIVARC handle): the polyline record with its arcs as chords, or nil.
int S_EDIVARC();
// (S_AJUSTER boundaries... 0-name record): the pieces, or nil.
int S_AJUSTER();
// (S_AJUSTERC [boundaries...] free record): the same on the kept
// boundary list.
int S_AJUSTERC();
