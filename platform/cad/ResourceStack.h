// The document manager's resource-handle stack: a plug-in makes its own
// module the one the host takes resources from (its menus' texts, its
// dialogs) while it runs (pushResourceHandle), then puts the previous one
// back (popResourceHandle), on every way out.
//   Threads: the host's thread.
#pragma once

#include "platform/cad/api.h"

namespace cad {

CAD_API void pushResourceHandle(void* module);
// false when the stack is empty.
CAD_API bool popResourceHandle();
// The module on top, null when the stack is empty (the host's own).
CAD_API void* currentResourceHandle();
CAD_API int resourceHandleDepth();

}  // namespace cad
