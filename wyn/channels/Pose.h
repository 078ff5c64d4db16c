// Fitting entities onto the vector base: the vertices of a polyline
// snapped onto the base's points, else its lines and arcs, within a
// confusion distance (the insertion point of a block reference onto its
// points only), and vertices inserted where a base vector ends along a
// segment; a segment whose cut pieces run past 1.5 times its length is
// left as it is from there. The command SVCPOSE fits the selected entities
// and writes them back into the drawing.
//   Threads: the host's main thread only (the remembered distance and the
//   moved-vertices counter).
#pragma once

struct _UENT;

// The confusion distance of SVCPOSE (0 before its first run).
extern double pose_distance;
// Vertices moved by more than two base units since the counter was last
// cleared: by the snap, and where a segment's ends are no longer those it
// was read with (a vertex inserted after its start).
extern int pose_deplaces;

// Flags: 1 snap the vertices, 2 fitted segments settled (70 bit 256), 4
// each fitted vertex linked to its base vector (the 8 bytes from code 900),
// 8 every segment fitted and the links cleared first. Every vertex's spare
// byte (the first behind code 900) is cleared. Base: an application or layer, null for the
// current project's integration application. The segments that found no
// base vector (an INSERT: 0 snapped, 1 not); -1 without a record or a
// base; -2 for another entity type.
int vc_pose(void* base, _UENT* entite, int drapeaux, double confusion, double tolerance_z);

// Command SVCPOSE.
void SVCPOSE();
