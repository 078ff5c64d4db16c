// The library's process start and end, inside the library only (startup.cpp
// runs them; the state they keep lives in FundalSeg.cpp).
#pragma once

namespace fundal::startup {

// The library's module handle (its base address); null before the entry
// point has run and after the process detach.
void* moduleHandle();

// The entry point's process attach: remembers the module handle (when not
// null), opens "vb_mutex" when this process has not yet, runs InitFundal and
// synchronises vfVar with the co-product.
void processAttach(void* module);

// The process detach: unmaps both blocks, clears their pointers, closes
// "vb_mutex", forgets the module handle and synchronises vfVar.
void processDetach();

// true when the general block is the shared one, false when the process
// fell back on a block of its own.
bool sharedBlocks();

// Prints the console output kept before the entry point (console.cpp).
void printKeptOutput();

}  // namespace fundal::startup
