// The class registry: classes by class id and programmatic name, their
// keys in the registry layer, and the servers that make their objects.
//
//   Registering a class writes its keys under the machine's
//   "SOFTWARE\Classes" (sys::RegRoot::LocalMachine), as the platform's
//   self-registration does:
//     <ProgID>                  type name; CLSID = class id
//     <VersionIndependentProgID> type name; CLSID; CurVer = ProgID
//     CLSID\{id}                type name; ProgID; VersionIndependentProgID;
//                               Programmable; InprocServer32 = the server's
//                               path (Windows form), ThreadingModel
//   Unregistering removes them (a ProgID key is removed only while it still
//   names that class).
//   Creation by ProgID (versioned or not, CurVer followed) or by "{class
//   id}": a class registered in this process with a factory makes the
//   object at once; otherwise its server is loaded from the path the keys
//   give. A server is a library of the suite exporting
//     extern "C" com::HResult DllRegisterServer();
//     extern "C" com::HResult DllUnregisterServer();
//     extern "C" com::HResult DllGetClassObject(const char* clsid, com::Dispatch** object);
//     extern "C" com::HResult DllCanUnloadNow();   // S_OK when none of its objects lives
//   and is loaded only from the suite's program folders (the running
//   program's folder, the folder of the suite's libraries, the build tree);
//   any other path gives E_ACCESSDENIED. A loaded server stays until
//   freeUnusedServers finds it unused.
//   The built-in classes ("ADODB.Connection", "ADODB.Recordset", Adodb.h)
//   are registered, keys included, at the first creation.
// Threads: any; the table is locked. Objects belong to the creating thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/com/Dispatch.h"
#include "platform/com/api.h"

namespace com {

using Factory = std::function<Ptr<Dispatch>()>;

struct ClassInfo {
    std::string clsid;     // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string progId;    // versioned ("tavik.Html.1"), or the only one
    std::string versionIndependentProgId;  // "tavik.Html", or empty
    std::string typeName;  // "Html Class"
    std::string threading = "Apartment";
    std::string server;    // Windows path of the server library; empty: in this process
    Factory factory;       // in this process; null for a server's class
};

// Keys of a class key beyond the usual ones, as the registration scripts
// of controls write them (empty ones are not written):
//   AppID (a value)       the application id
//   Control               an empty subkey: the class is a control
//   ToolboxBitmap32       "<server path>, <bitmap id>"
//   MiscStatus            "0", its subkey "1" = the control's misc status
//   Version               "1.0"
//   TypeLib               the type library's id
struct ClassKeys {
    std::string appId;
    bool control = false;
    std::string toolboxBitmap;
    std::string miscStatus;
    std::string version;
    std::string typeLib;
};

// Writes the keys and, with a factory, enters the class in this process.
COM_API HResult registerClass(const ClassInfo& info);
COM_API HResult registerClass(const ClassInfo& info, const ClassKeys& keys);
// Removes the keys and the process's entry.
COM_API HResult unregisterClass(std::string_view clsid);

// A key below "SOFTWARE\Classes" with one value (the default one when name
// is empty), as a server writes its type library, interfaces and
// application id: 0, or the registry layer's error.
COM_API long writeClassesKey(std::string_view key, std::string_view value, std::string_view name = {});
// Removes a key below "SOFTWARE\Classes" with its subkeys.
COM_API void removeClassesKey(std::string_view key);

// The class id of a ProgID by the keys (CurVer followed); CO_E_CLASSSTRING
// when unknown. A "{...}" text is taken as it is.
COM_API HResult classIdOf(std::string_view progIdOrClsid, std::string& clsid);

// A new object (its first reference in out); REGDB_E_CLASSNOTREG for an
// unknown class, E_ACCESSDENIED for a server outside the suite's folders,
// CO_E_DLLNOTFOUND when the library cannot be loaded, CO_E_ERRORINDLL when
// it lacks the entries.
COM_API HResult createObject(std::string_view progIdOrClsid, Ptr<Dispatch>& out);
// The same for C++ callers; Error on failure.
COM_API Ptr<Dispatch> create(std::string_view progIdOrClsid);

// Servers. loadServer gives the library of a path (Windows form) checked as
// above, loaded once; runEntry calls one of its entries without argument
// (DllRegisterServer ...). Statuses as createObject, and CO_E_ERRORINDLL
// when the entry is missing.
COM_API HResult loadServer(std::string_view path);
COM_API HResult runServerEntry(std::string_view path, const char* entry, HResult* result);
// Whether the path is a loaded server; unloads those that answer S_OK to
// DllCanUnloadNow and that this layer holds no object of.
COM_API bool serverLoaded(std::string_view path);
COM_API int freeUnusedServers();
// Whether a library path (Windows form) lies in the suite's program folders.
COM_API bool suiteFolder(std::string_view path);

// The Windows path of the library that holds an address (a server's own
// path for its DllRegisterServer).
COM_API std::string modulePath(const void* address);

}  // namespace com
