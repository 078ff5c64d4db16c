// The GPS receiver of the survey library used from the drawing: its
// settings dialog (SGPSPARAM), a zoom on its position (SGPSZOOM,
// transparent), its offset set from a surveyed point (SGPSOFFSET) and one
// averaged reading for LISP (S_POINTGPS: a time in ms as an integer, in
// seconds as a real; the position, or nil).
//   A missing or closed receiver ends each quietly (nil); the receiver
//   prints its own port messages. SGPSOFFSET remembers its measuring time
//   while the plug-in stays loaded (0 at load: the receiver's own).
//   Threads: the host's main thread only.
#pragma once

void SGPSPARAM();
void SGPSZOOM();
void SGPSOFFSET();
int S_POINTGPS();
