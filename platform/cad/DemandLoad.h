// Demand loading on command: a command name that no loaded module defines
// loads the module of the demand-load record (Application.h,
// writeDemandLoad ...) that lists it among its commands, global or local
// name without regard to case, when the record's LOADCTRLS has bit 4 (load
// on command) and the system variable DEMANDLOAD has bit 2; the command
// then runs as typed. Records are looked at in the registry's order; a
// module that does not load, or loads without defining the name, leaves
// the name unknown.
//   Threads: the host's thread.
#pragma once

#include <string_view>

#include "platform/cad/api.h"

namespace cad {

// true when a module was loaded for the name (without its "_", ".", "'"
// and "-" prefixes) and now defines it.
CAD_API bool demandLoadCommand(std::u16string_view name);

}  // namespace cad
