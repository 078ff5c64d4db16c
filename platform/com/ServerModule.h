// The four entry points of a server library of one apartment-threaded class
// (see Classes.h). `Type` is made by DllGetClassObject; `objects` is the
// library's count of live objects, which the class keeps, so that
// DllCanUnloadNow answers S_OK only when none is left.
#pragma once

#include <string_view>

#include "platform/com/Classes.h"
#include "platform/com/Dispatch.h"

#define TAVIK_COM_SERVER_MODULE(Type, objects, clsid, progId, indepProgId, description)                       \
    extern "C" __attribute__((visibility("default"))) com::HResult DllRegisterServer()                       \
    {                                                                                                         \
        return com::registerClass({clsid, progId, indepProgId, description, "Apartment",                     \
                                   com::modulePath(reinterpret_cast<const void*>(&DllRegisterServer)),       \
                                   nullptr});                                                                 \
    }                                                                                                         \
    extern "C" __attribute__((visibility("default"))) com::HResult DllUnregisterServer()                     \
    {                                                                                                         \
        return com::unregisterClass(clsid);                                                                   \
    }                                                                                                         \
    extern "C" __attribute__((visibility("default"))) com::HResult DllGetClassObject(const char* asked,       \
                                                                                     com::Dispatch** object) \
    {                                                                                                         \
        if (std::string_view(asked) != (clsid)) return com::CLASS_E_CLASSNOTAVAILABLE;                        \
        *object = new Type;                                                                                   \
        return com::S_OK;                                                                                     \
    }                                                                                                         \
    extern "C" __attribute__((visibility("default"))) com::HResult DllCanUnloadNow()                         \
    {                                                                                                         \
        return (objects).load() == 0 ? com::S_OK : com::S_FALSE;                                              \
    }
