// Demand loading on command (DemandLoad.h) and the document manager's
// resource-handle stack (ResourceStack.h).
#include "platform/cad/DemandLoad.h"

#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/ResourceStack.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/registry.h"

namespace cad {

namespace {

// Each is a single bit tested with &, so other bits may be set beside it: a DEMANDLOAD of 3 passes
// (3 & 2 is 2), one of 1 does not.
constexpr std::uint32_t kLoadOnCommand = 4;
constexpr int kDemandLoadOnCommand = 2;

// The record's module when it lists the name among its commands.
bool listsCommand(const sys::RegKey& app, const std::string& name)
{
    sys::RegKey cmds;
    // A record without a Commands key lists no command, so the caller goes on to the next record.
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, app.path() + "\\Commands", cmds) != sys::kErrorSuccess)
        return false;
    std::string global, data;
    std::uint32_t type = 0;
    for (std::uint32_t i = 0; cmds.enumValue(i, global, type, data) == sys::kErrorSuccess; ++i) {
        // The value's name is the global name, its text the local one. local starts empty on each
        // turn and the caller never passes an empty name, so a failed read matches nothing.
        std::string local;
        cmds.getString(global, local);
        if (sys::equalsNoCase(global, name) || sys::equalsNoCase(local, name)) return true;
    }
    return false;
}

std::vector<void*>& resources()
{
    // Holds bare pointers; popping one frees nothing.
    static std::vector<void*> stack;
    return stack;
}

}  // namespace

bool demandLoadCommand(std::u16string_view typed)
{
    // Prefixes go in whatever order and number they come: "'_.LINE" is looked up as "LINE".
    // Prefixes alone leave nothing, which is refused.
    std::u16string bare(typed);
    while (!bare.empty() && (bare[0] == u'_' || bare[0] == u'.' || bare[0] == u'\'' || bare[0] == u'-'))
        bare.erase(0, 1);
    if (bare.empty()) return false;
    int allowed = 0;
    if (!getVarInt(u"DEMANDLOAD", allowed) || !(allowed & kDemandLoadOnCommand)) return false;
    const std::string name = sys::fromUtf16(bare);
    sys::RegKey apps;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, registryProductRootKey() + "\\Applications", apps) !=
        sys::kErrorSuccess)
        return false;
    std::string app;
    for (std::uint32_t i = 0; apps.enumKey(i, app) == sys::kErrorSuccess; ++i) {
        sys::RegKey k;
        std::uint32_t ctrls = 0;
        std::string loader;
        // One failed test skips the record; the walk through its command list comes last, after
        // the cheaper reads.
        if (sys::RegKey::open(sys::RegRoot::LocalMachine, apps.path() + "\\" + app, k) != sys::kErrorSuccess ||
            k.getDword("LOADCTRLS", ctrls) != sys::kErrorSuccess || !(ctrls & kLoadOnCommand) ||
            k.getString("LOADER", loader) != sys::kErrorSuccess || !listsCommand(k, name))
            continue;
        bool loaded = false;
        // A module already loaded is passed over, not loaded again.
        for (const ModuleInfo& m : loadedModules()) loaded = loaded || sys::equalsNoCase(m.path, loader);
        if (loaded || loadModule(loader) != RTNORM) continue;
        CommandInfo ci;
        // A module that loads without defining the command stays loaded, and the search goes on
        // with the next record.
        if (lookupCommand(typed, ci)) return true;
    }
    return false;
}

void pushResourceHandle(void* module) { resources().push_back(module); }

// false means there was nothing to pop.
bool popResourceHandle()
{
    if (resources().empty()) return false;
    resources().pop_back();
    return true;
}

void* currentResourceHandle() { return resources().empty() ? nullptr : resources().back(); }

int resourceHandleDepth() { return static_cast<int>(resources().size()); }

}  // namespace cad
