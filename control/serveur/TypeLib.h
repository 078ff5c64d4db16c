// The type library tavikLib {40ACFEB3-72DE-11D1-90AF-00C06C635909} 1.0,
// "Module de contrôle ActiveX tavik": every interface of the library with
// its members' dispatch ids, argument names and help strings. The objects'
// own type information (com::Object::members) gives the ids and kinds;
// this table gives the rest, and registration names the interfaces and
// the library in the registry.
#pragma once

#include <string>
#include <vector>

#include "control/api.h"

inline constexpr const char* kLibidTavik = "{40ACFEB3-72DE-11D1-90AF-00C06C635909}";
inline constexpr const char* kAideTypeLib = "Module de contrôle ActiveX tavik";

struct MembreType {
    int id;
    const char* nom;
    const char* arguments;  // names separated by ','; "" none
    const char* aide;
};

struct InterfaceType {
    const char* iid;
    const char* nom;
    const char* aide;
    std::vector<MembreType> membres;
};

CONTROL_API const std::vector<InterfaceType>& typeLibrary();
