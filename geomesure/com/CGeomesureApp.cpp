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
#include "platform/sys/registry.h"
#include "widgal/mfc/ModuleState.h"

namespace {

constexpr const char* kClasses = "SOFTWARE\\Classes\\";

long ecrit(const std::string& cle, const char* nom, const std::string& valeur)
{
    sys::RegKey k;
    long e = sys::RegKey::create(sys::RegRoot::LocalMachine, kClasses + cle, k);
    if (!e) e = k.setString(nom ? nom : "", valeur);
    return e;
}

void efface(const std::string& cle)
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, "", k) == sys::kErrorSuccess) k.deleteTree(kClasses + cle);
}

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
        efface(std::string("AppID\\") + kAppIdGeomesure);
        efface("AppID\\GeomesureDLL.DLL");
        const com::HResult h = com::unregisterClass(kClsidTavikTopo);
        if (com::failed(h)) return h;
        efface(std::string("TypeLib\\") + kLibidGeomesure + "\\1.0");
        efface(std::string("Interface\\") + kIidTavikTopo);
        return com::S_OK;
    }
    if (ecrit(std::string("AppID\\") + kAppIdGeomesure, nullptr, "GeomesureDLL") ||
        ecrit("AppID\\GeomesureDLL.DLL", "AppID", kAppIdGeomesure))
        return com::E_FAIL;
    const com::HResult h = com::registerClass({kClsidTavikTopo, "GeomesureDLL.TavikTopo.1", "GeomesureDLL.TavikTopo",
                                               "TavikTopo Class", "Apartment", module, nullptr});
    if (com::failed(h)) return h;
    if (ecrit(clsid, "AppID", kAppIdGeomesure) || ecrit(clsid + "\\TypeLib", nullptr, kLibidGeomesure))
        return com::SELFREG_E_CLASS;
    const std::string lib = std::string("TypeLib\\") + kLibidGeomesure + "\\1.0";
    if (ecrit(lib, nullptr, "GeomesureDLL") || ecrit(lib + "\\0\\win32", nullptr, module) ||
        ecrit(std::string("Interface\\") + kIidTavikTopo, nullptr, "ITavikTopo") ||
        ecrit(std::string("Interface\\") + kIidTavikTopo + "\\TypeLib", nullptr, kLibidGeomesure))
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
