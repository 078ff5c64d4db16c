// The library's entry points (CGeomesureApp.cpp).
//   DllRegisterServer / DllUnregisterServer write and remove the keys of
//   the automation server (AppID, the class "GeomesureDLL.TavikTopo" and
//   its type library) under the machine's classes; DllGetClassObject makes
//   a CTavikTopo for its class id (CLASS_E_CLASSNOTAVAILABLE otherwise);
//   DllCanUnloadNow answers S_FALSE while one of its objects lives.
#pragma once

#include "geomesure/api.h"
#include "platform/com/Dispatch.h"

struct AFX_MODULE_STATE;

extern "C" {
GEOMESURE_API com::HResult DllRegisterServer() noexcept;
GEOMESURE_API com::HResult DllUnregisterServer() noexcept;
GEOMESURE_API com::HResult DllGetClassObject(const char* clsid, com::Dispatch** object) noexcept;
GEOMESURE_API com::HResult DllCanUnloadNow() noexcept;
// Does nothing.
GEOMESURE_API void TestTavikTopo() noexcept;
}

// The state a caller makes current before it uses the library's windows
// (its templates and strings).
GEOMESURE_API const AFX_MODULE_STATE* GeomesureModuleState();
// The main window, modal, over the chantier's files: its result.
GEOMESURE_API int DialGeomesure();
