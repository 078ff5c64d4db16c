// Commands that edit a selection of the current drawing: visibility
// (SVISI), traceability data removed with a purge (SDTRACE) and coordinates
// rounded (SROUNDPT).
//   Entities that cannot be opened are passed over without a message; Esc
//   at a prompt ends the command and keeps what was done.
//   Threads: the host's main thread only.
#pragma once

void SVISI();
void SDTRACE();
void SROUNDPT();
