// STXTMT: single-line texts turned into multiline texts, one for each, or
// all the selected ones merged into one in reading order (lines from top
// to bottom, texts of a line from left to right, in the frame of the
// texts' rotation). The option string (F merge, M width codes and fill,
// C fill colour, S fill margin) is remembered while the plug-in stays
// loaded, "M3" at load.
//   Texts that cannot be opened are skipped; Esc at a prompt ends with
//   nothing changed. Threads: the host's main thread only.
#pragma once

void STXTMT();
