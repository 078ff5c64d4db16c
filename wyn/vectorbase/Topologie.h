// Topology of surface drawings made of closed polylines (a linetype
// beginning with S marks a surface outline): the surfaces inside a larger
// one, the edges not shared exactly once on each side drawn as error
// outlines and lines, the holes filled by other entities removed, and the
// heights of vertices touching a second selection.
//   Each function builds a private project from the user's selections,
//   freed on every exit; each sets AID to 3 when it is not 0 and leaves it
//   so. Selections are made with filter texts (ss_get_filtre), visible
//   entities only.
//   Threads: the host's main thread only.
#pragma once

struct Vecteur;

// LISP: (S_SELIN enclosed enclosing) -> the set of the enclosed entities
// whose reference point lies inside a larger enclosing surface, or nil.
int S_SELIN();
// LISP: (S_ERRSURF outline-linetype line-linetype layer [surfaces]) ->
// nothing; error outlines and lines drawn ("*" or "" layer: the style's).
int S_ERRSURF();
// LISP: (S_DELTROUS filling surfaces) -> the set of the filling entities of
// the holes removed, or nil.
int S_DELTROUS();
// LISP: (S_TESTZSOL base polylines rule [tolerance 1.5]) -> the set of the
// polylines changed, or nil. Rule "Z=<height>", "Z=M" the mesh "_FACES" of
// the current project, or the name of a LISP function called with the
// vertex point, the vertex and the polyline.
int S_TESTZSOL();

// Walk function of S_ERRSURF: a line or arc whose ends differ in plan and
// whose two sides are not each used exactly once (mark bits 2 and 4
// reading 2) copied into the layer given; 2 copied, 1 passed.
int vect_faux_copie(Vecteur* v, void* couche);
