// Commands that edit a selection of the current drawing: visibility
// (SVISI), zone layers back to their plain layers (SDEZONE), traceability data removed with a purge (SDTRACE) and coordinates
// rounded (SROUNDPT), dimension scale (SDIMSCALE); and the transparent SMOVEZ, which changes the Z of
// picked entities or of the grip point being stretched.
//   Entities that cannot be opened are passed over without a message; Esc
//   at a prompt ends the command and keeps what was done.
//   Threads: the host's main thread only.
#pragma once

void SVISI();
void SDEZONE();
void SDTRACE();
void SROUNDPT();
void SMOVEZ();
void SDIMSCALE();
