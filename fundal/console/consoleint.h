// Internals of the console output shared by its sources.
#pragma once

namespace fundal::console {

// true while the calling thread runs i_mode (which holds the interlock bit
// of value 1 of the shared segment).
bool modeEnCours();

}  // namespace fundal::console
