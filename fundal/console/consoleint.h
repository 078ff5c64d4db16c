// Internals of the console output shared by its sources.
#pragma once

namespace fundal::console {

// true while the calling thread runs i_mode (which holds the interlock bit
// of value 1 of the shared segment).
bool modeEnCours();

// true when mprintf would print a text that does not begin with "$": output
// on and a text window open.
bool sortieOuverte();

}  // namespace fundal::console
