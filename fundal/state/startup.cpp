// The start and the end of a process that loads the library. There is no
// entry point on this platform: the steps run from the static objects of
// this file, whose order of construction is that of their definitions, and
// which are destroyed in the reverse order.
#include <cstdio>

#include <dlfcn.h>

#include "fundal/console/CMonitors.h"
#include "fundal/console/Tavipad.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/state/startup.h"
#include "platform/sys/messages.h"

// 1. The process's state; its constructor maps and checks both blocks and
//    reads the screen metrics (InitFundal, before the module is known).
//    Aligned so that its 32-bit counters can be used atomically.
alignas(8) fVar vfVar(0);

// 2. The process's own text-window client.
alignas(8) Tavipad Spadl(0);

// 3. The angle constants of the geometry need no start-up code.
// 4. The display monitors.
CMonitors g_Monitors;

unsigned int wm_Tavik = 0;
unsigned int wm_TavikMem = 0;
unsigned int wm_QuorzMouse = 0;
unsigned int wm_TavikPalet = 0;

namespace {

// 5.
void registerMessages()
{
    wm_Tavik = sys::registerWindowMessage("WM_TAVIK");
    wm_TavikMem = sys::registerWindowMessage("WM_TAVIKMEM");
    wm_QuorzMouse = sys::registerWindowMessage("WM_QUORZMOUSE");
    wm_TavikPalet = sys::registerWindowMessage("WM_TAVIKPALET");
}

// The module handle: the library's base address.
void* moduleBase()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&InitFundal), &info) == 0) return nullptr;
    return info.dli_fbase;
}

// 6. The entry point's process attach, then at the end of the process its
// process detach. Thread attach and detach have nothing to do here.
struct ProcessStart {
    ProcessStart()
    {
        try {
            registerMessages();
            fundal::startup::processAttach(moduleBase());
            // The start-up's own messages, now that the windows can be reached.
            fundal::startup::printKeptOutput();
        } catch (...) {
            std::fputs("fundal: start-up failed\n", stderr);
        }
    }
    ~ProcessStart()
    {
        try {
            fundal::startup::processDetach();
        } catch (...) {
        }
    }
};

ProcessStart g_processStart;

}  // namespace
