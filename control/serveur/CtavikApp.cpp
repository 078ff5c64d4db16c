// The control library's server: its four classes, their registration and
// the type library's keys, the class objects and the unload decision.
//   Registration writes under the machine's classes root (the platform's
//   self-registration does so): the application id, the scriptable
//   classes' scripts (with the HTML object's control keys), the type
//   library (SELFREG_E_TYPELIB when it cannot be written), then the
//   control and its property page (SELFREG_E_CLASS). No component
//   category is entered: each class answers object safety itself, yes for
//   local pages only.
#include <atomic>
#include <string>

#include "control/facade/CTavikCtrl.h"
#include "control/modele/CModele.h"
#include "control/objets/CHtml.h"
#include "control/objets/CTriTbl.h"
#include "control/serveur/Ressources.h"
#include "control/serveur/TypeLib.h"
#include "platform/com/Classes.h"
#include "platform/sys/encoding.h"

namespace {

constexpr const char* kAppId = "{D96C49B5-76A4-46EF-B7FA-760B5D4C634C}";
// The HTML object as an ATL control: recompose on resize, can't link
// inside, inside-out, activate when visible, set client site first.
constexpr const char* kMiscHtml = "131473";
// The facade control as MFC registers it.
constexpr const char* kMiscCtrl = "132497";

class CtavikPropPage : public com::Object {
public:
    CtavikPropPage() : Object(u"tavikPropPage")
    {
        ++s_Objets;
        property(u"Caption", 1, [](Call&) { return com::Variant::text(TavikModuleState()->LoadString(IDS_TAVIK_PPG_CAPTION)); });
    }
    ~CtavikPropPage() override { --s_Objets; }
    static std::atomic<long> s_Objets;
};
std::atomic<long> CtavikPropPage::s_Objets{0};

std::string module()
{
    return com::modulePath(reinterpret_cast<const void*>(&typeLibrary));
}

com::HResult typeLib(bool inscrire)
{
    const std::string lib = std::string("TypeLib\\") + kLibidTavik;
    if (!inscrire) {
        com::removeClassesKey(lib);
        for (const InterfaceType& i : typeLibrary()) com::removeClassesKey(std::string("Interface\\") + i.iid);
        return com::S_OK;
    }
    const std::string chemin = module();
    const std::string dossier = chemin.substr(0, chemin.rfind('\\') + 1);
    long e = com::writeClassesKey(lib + "\\1.0", kAideTypeLib);
    if (!e) e = com::writeClassesKey(lib + "\\1.0\\0\\win32", chemin);
    if (!e) e = com::writeClassesKey(lib + "\\1.0\\FLAGS", "2");
    if (!e) e = com::writeClassesKey(lib + "\\1.0\\HELPDIR", dossier);
    for (const InterfaceType& i : typeLibrary()) {
        const std::string cle = std::string("Interface\\") + i.iid;
        if (!e) e = com::writeClassesKey(cle, i.nom);
        if (!e) e = com::writeClassesKey(cle + "\\TypeLib", kLibidTavik);
        if (!e) e = com::writeClassesKey(cle + "\\TypeLib", "1.0", "Version");
    }
    return e ? com::SELFREG_E_TYPELIB : com::S_OK;
}

com::HResult inscris()
{
    const std::string chemin = module();
    if (com::writeClassesKey(std::string("AppID\\") + kAppId, "tavik") ||
        com::writeClassesKey("AppID\\tavik.DLL", kAppId, "AppID"))
        return com::E_FAIL;
    com::ClassKeys html;
    html.appId = kAppId;
    html.control = true;
    html.toolboxBitmap = chemin + ", " + std::to_string(IDB_HTML);
    html.miscStatus = kMiscHtml;
    html.version = "1.0";
    html.typeLib = kLibidTavik;
    com::HResult h = com::registerClass({kClsidHtml, "tavik.Html.1", "tavik.Html", "Html Class", "Apartment", chemin,
                                         nullptr},
                                        html);
    if (com::failed(h)) return h;
    com::ClassKeys tri;
    tri.appId = kAppId;
    tri.typeLib = kLibidTavik;
    h = com::registerClass({kClsidTriTbl, "tavik.TriTbl.1", "tavik.TriTbl", "TriTbl Class", "Apartment", chemin,
                            nullptr},
                           tri);
    if (com::failed(h)) return h;
    if (com::failed(typeLib(true))) return com::SELFREG_E_TYPELIB;
    com::ClassKeys ctrl;
    ctrl.control = true;
    ctrl.toolboxBitmap = chemin + ", " + std::to_string(IDB_TAVIK);
    ctrl.miscStatus = kMiscCtrl;
    ctrl.version = "1.0";
    ctrl.typeLib = kLibidTavik;
    if (com::failed(com::registerClass(
            {kClsidTavikCtrl, "TAVIK.tavikCtrl.1", "", TavikModuleState()->LoadString(IDS_TAVIK), "Apartment", chemin,
             nullptr},
            ctrl)))
        return com::SELFREG_E_CLASS;
    if (com::failed(com::registerClass({kClsidTavikPropPage, "TAVIK.tavikPropPage.1", "",
                                        TavikModuleState()->LoadString(IDS_TAVIK_PPG), "Apartment", chemin, nullptr})))
        return com::SELFREG_E_CLASS;
    return com::S_OK;
}

com::HResult desinscris()
{
    com::removeClassesKey(std::string("AppID\\") + kAppId);
    com::removeClassesKey("AppID\\tavik.DLL");
    com::unregisterClass(kClsidHtml);
    com::unregisterClass(kClsidTriTbl);
    if (com::failed(typeLib(false))) return com::SELFREG_E_TYPELIB;
    if (com::failed(com::unregisterClass(kClsidTavikCtrl)) || com::failed(com::unregisterClass(kClsidTavikPropPage)))
        return com::SELFREG_E_CLASS;
    return com::S_OK;
}

}  // namespace

CONTROL_ENTRY com::HResult DllRegisterServer() noexcept
try {
    return inscris();
} catch (...) {
    return com::E_FAIL;
}

CONTROL_ENTRY com::HResult DllUnregisterServer() noexcept
try {
    return desinscris();
} catch (...) {
    return com::E_FAIL;
}

CONTROL_ENTRY com::HResult DllGetClassObject(const char* clsid, com::Dispatch** objet) noexcept
try {
    if (!clsid || !objet) return com::E_POINTER;
    const std::string id = clsid;
    const auto egal = [&](const char* k) { return sys::equalsNoCase(id, k); };
    if (egal(kClsidHtml)) *objet = new CHtml;
    else if (egal(kClsidTriTbl)) *objet = new CTriTbl;
    else if (egal(kClsidTavikCtrl)) *objet = new CTavikCtrl;
    else if (egal(kClsidTavikPropPage)) *objet = new CtavikPropPage;
    else return com::CLASS_E_CLASSNOTAVAILABLE;
    return com::S_OK;
} catch (...) {
    return com::E_OUTOFMEMORY;
}

CONTROL_ENTRY com::HResult DllCanUnloadNow() noexcept
{
    // The threads' templates hold pages and windows whose code is here.
    const long vivants = CHtml::s_Objets.load() + CTriTbl::s_Objets.load() + CTavikCtrl::s_Objets.load() +
                         CtavikPropPage::s_Objets.load() + ModelesVivants();
    return vivants > 0 ? com::S_FALSE : com::S_OK;
}
