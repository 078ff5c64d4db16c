// The LISP functions and commands of the transient graphics: clearing,
// lines, circles and texts appended to the drawing target in place of the
// host's volatile drawing, the colour of the on-screen drawing, an entity
// record drawn, and zooms on entities.
//   S_ZOOMSEL saves the general variables and restores them on every exit
//   (LIM, cleared for the zoom, comes back).
//   Threads: the host's main thread only.
#pragma once

int S_REDRAW();
int S_GRCLEAR();
int S_GRDRAW();
int S_GRVECS();
int S_GRCIRCLE();
int S_GRTEXT();
int S_COULEUR();
int S_COULSUIV();
int S_COULS256();
int S_EDRAW();
int S_ZOOMSEL();
int S_ZOOMENT();

// Commands SREDRAW and S_REDRAW; GRCLEAR.
void SREDRAW();
void GRCLEAR();
