// Stands in for the control library "tavik64.ocx" beside libtavikgen.so in
// the build tree: a server of the class the library registers.
#include <atomic>

#include "platform/com/Classes.h"
#include "platform/com/Dispatch.h"

namespace {

constexpr const char* kClsid = "{4B1AC0FB-956C-42EB-9048-A5245FA97172}";
std::atomic<long> g_objects{0};

class Controle : public com::Object {
public:
    Controle() : Object(u"TavikCtrl", "{4B1AC0FB-956C-42EB-9048-A5245FA97173}")
    {
        ++g_objects;
        method(u"Version", 1, 0, 0, [](Call&) { return com::Variant(64); });
    }
    ~Controle() override { --g_objects; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) com::HResult DllRegisterServer()
{
    return com::registerClass({kClsid, "TAVIK.TavikCtrl.1", "TAVIK.TavikCtrl", "TavikCtrl Control", "Apartment",
                               com::modulePath(reinterpret_cast<const void*>(&DllRegisterServer)), nullptr});
}

extern "C" __attribute__((visibility("default"))) com::HResult DllUnregisterServer()
{
    return com::unregisterClass(kClsid);
}

extern "C" __attribute__((visibility("default"))) com::HResult DllGetClassObject(const char* clsid,
                                                                                 com::Dispatch** object)
{
    if (std::string_view(clsid) != kClsid) return com::CLASS_E_CLASSNOTAVAILABLE;
    *object = new Controle;
    return com::S_OK;
}

extern "C" __attribute__((visibility("default"))) com::HResult DllCanUnloadNow()
{
    return g_objects.load() == 0 ? com::S_OK : com::S_FALSE;
}
