// Stands in for the control library "tavik64.ocx" beside libtavikgen.so in
// the build tree: a server of the class the library registers.
#include <atomic>

#include "platform/com/ServerModule.h"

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

TAVIK_COM_SERVER_MODULE(Controle, g_objects, kClsid, "TAVIK.TavikCtrl.1", "TAVIK.TavikCtrl", "TavikCtrl Control")
