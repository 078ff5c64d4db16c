// The library's entry points: the automation server (its class, its
// registration and its unloading), the module state the host switches to,
// the modal main window, and the empty test entry.
//   The foreground lock time-out of the platform is a machine-wide setting:
//   it is not touched here.
#include <string>

#include "geomesure/com/CGeomesureApp.h"
#include "geomesure/com/CTavikTopo.h"
#include "geomesure/windows/CDialGeometrie.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/CDialRepere.h"
#include "geomesure/windows/Ressources.h"
#include "platform/com/Classes.h"
#include "widgal/mfc/ModuleState.h"

namespace {

bool modele(int id, ui::DialogTemplate& out)
{
    if (id == IDD_GEOMETRIE) out = geometrieTemplate();
    else if (id == IDD_REPERE) out = repereTemplate();
    else out = geomesureTemplate(id);
    return !out.controls.empty() || !out.title.empty();
}

const char* chaine(unsigned id) { return geomesureString(static_cast<int>(id)); }

}  // namespace

com::HResult EnregistreServeur(bool enregistrer)
{
    const std::string module = com::modulePath(reinterpret_cast<const void*>(&EnregistreServeur));
    const std::string clsid = std::string("CLSID\\") + kClsidTavikTopo;
    if (!enregistrer) {
        // The AppID folder itself stays (others share it).
        com::removeClassesKey(std::string("AppID\\") + kAppIdGeomesure);
        com::removeClassesKey("AppID\\GeomesureDLL.DLL");
        const com::HResult h = com::unregisterClass(kClsidTavikTopo);
        if (com::failed(h)) return h;
        com::removeClassesKey(std::string("TypeLib\\") + kLibidGeomesure + "\\1.0");
        com::removeClassesKey(std::string("Interface\\") + kIidTavikTopo);
        return com::S_OK;
    }
    if (com::writeClassesKey(std::string("AppID\\") + kAppIdGeomesure, "GeomesureDLL") ||
        com::writeClassesKey("AppID\\GeomesureDLL.DLL", kAppIdGeomesure, "AppID"))
        return com::E_FAIL;
    const com::HResult h = com::registerClass({kClsidTavikTopo, "GeomesureDLL.TavikTopo.1", "GeomesureDLL.TavikTopo",
                                               "TavikTopo Class", "Apartment", module, nullptr});
    if (com::failed(h)) return h;
    if (com::writeClassesKey(clsid, kAppIdGeomesure, "AppID") ||
        com::writeClassesKey(clsid + "\\TypeLib", kLibidGeomesure))
        return com::SELFREG_E_CLASS;
    const std::string lib = std::string("TypeLib\\") + kLibidGeomesure + "\\1.0";
    if (com::writeClassesKey(lib, "GeomesureDLL") || com::writeClassesKey(lib + "\\0\\win32", module) ||
        com::writeClassesKey(std::string("Interface\\") + kIidTavikTopo, "ITavikTopo") ||
        com::writeClassesKey(std::string("Interface\\") + kIidTavikTopo + "\\TypeLib", kLibidGeomesure))
        return com::SELFREG_E_TYPELIB;
    return com::S_OK;
}

extern "C" {

GEOMESURE_API com::HResult DllRegisterServer() noexcept
try {
    return EnregistreServeur(true);
} catch (...) {
    return com::E_FAIL;
}

GEOMESURE_API com::HResult DllUnregisterServer() noexcept
try {
    return EnregistreServeur(false);
} catch (...) {
    return com::E_FAIL;
}

GEOMESURE_API com::HResult DllGetClassObject(const char* clsid, com::Dispatch** object) noexcept
try {
    if (!clsid || !object) return com::E_POINTER;
    if (std::string_view(clsid) != kClsidTavikTopo) return com::CLASS_E_CLASSNOTAVAILABLE;
    *object = new CTavikTopo;
    return com::S_OK;
} catch (...) {
    return com::E_FAIL;
}

GEOMESURE_API com::HResult DllCanUnloadNow() noexcept
{
    return CTavikTopo::s_Objets.load() > 0 ? com::S_FALSE : com::S_OK;
}

GEOMESURE_API void TestTavikTopo() noexcept {}

}  // extern "C"

GEOMESURE_API const AFX_MODULE_STATE* GeomesureModuleState()
{
    static const AFX_MODULE_STATE etat{"Geomesure", &modele, &chaine, nullptr};
    return &etat;
}

GEOMESURE_API int DialGeomesure()
{
    AFX_MAINTAIN_STATE2 etat(GeomesureModuleState());
    CDialGeomesure w(nullptr);
    w.OpenChtFiles(6);
    return static_cast<int>(w.doModal());
}
