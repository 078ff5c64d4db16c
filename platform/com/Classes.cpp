#include "platform/com/Classes.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/Adodb.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"

namespace com {

namespace {

constexpr const char* kClasses = "SOFTWARE\\Classes\\";

using GetClassObject = HResult (*)(const char*, Dispatch**);
using NoArgEntry = HResult (*)();

struct Server {
    void* handle = nullptr;
};

struct Table {
    std::mutex m;
    std::map<std::string, Factory> factories;  // by upper-case class id
    std::map<std::string, Server> servers;     // by host path
    bool builtins = false;
};

Table& table()
{
    static auto* t = new Table;  // objects may be freed after the statics
    return *t;
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

std::string hostReal(const std::string& host)
{
    char buf[PATH_MAX];
    return ::realpath(host.c_str(), buf) ? std::string(buf) : std::string();
}

std::string folderOf(const std::string& host)
{
    const std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? std::string() : host.substr(0, slash);
}

bool within(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

long setDefault(sys::RegKey& k, std::string_view value)
{
    return k.setString("", value);
}

long writeKey(const std::string& path, std::string_view value, std::string_view name = {})
{
    sys::RegKey k;
    long e = sys::RegKey::create(sys::RegRoot::LocalMachine, path, k);
    if (e != sys::kErrorSuccess) return e;
    return name.empty() ? setDefault(k, value) : k.setString(name, value);
}

std::string readKey(const std::string& path, std::string_view name = {})
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, path, k) != sys::kErrorSuccess) return {};
    std::string v;
    k.getString(name, v);
    return v;
}

void ensureBuiltins()
{
    {
        std::lock_guard<std::mutex> lock(table().m);
        if (table().builtins) return;
        table().builtins = true;
    }
    registerAdodbClasses();
}

// The library of a host path, loaded once (the table's lock held).
HResult loadLocked(const std::string& windows, Server*& out)
{
    const std::string host = sys::hostPath(windows);
    const std::string real = hostReal(host);
    if (real.empty()) return CO_E_DLLNOTFOUND;
    if (!suiteFolder(windows)) return E_ACCESSDENIED;
    auto it = table().servers.find(real);
    if (it == table().servers.end()) {
        void* h = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) return CO_E_DLLNOTFOUND;
        it = table().servers.emplace(real, Server{h}).first;
    }
    out = &it->second;
    return S_OK;
}

}  // namespace

std::string modulePath(const void* address)
{
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname) return {};
    const std::string real = hostReal(info.dli_fname);
    return real.empty() ? std::string() : sys::windowsPath(real);
}

bool suiteFolder(std::string_view path)
{
    const std::string real = hostReal(sys::hostPath(path));
    if (real.empty()) return false;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    const std::string exe = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    const std::string own = hostReal(sys::hostPath(modulePath(reinterpret_cast<const void*>(&suiteFolder))));
    return within(real, folderOf(exe)) || within(real, folderOf(own)) || within(real, hostReal(TAVIK_BUILD_DIR));
}

HResult registerClass(const ClassInfo& info)
{
    return registerClass(info, ClassKeys{});
}

HResult registerClass(const ClassInfo& info, const ClassKeys& keys)
{
    if (info.clsid.size() != 38 || info.clsid.front() != '{' || info.clsid.back() != '}' || info.progId.empty())
        return E_INVALIDARG;
    const std::string clsidKey = std::string(kClasses) + "CLSID\\" + info.clsid;
    long e = writeKey(std::string(kClasses) + info.progId, info.typeName);
    if (!e) e = writeKey(std::string(kClasses) + info.progId + "\\CLSID", info.clsid);
    if (!e && !info.versionIndependentProgId.empty()) {
        const std::string vi = std::string(kClasses) + info.versionIndependentProgId;
        e = writeKey(vi, info.typeName);
        if (!e) e = writeKey(vi + "\\CLSID", info.clsid);
        if (!e) e = writeKey(vi + "\\CurVer", info.progId);
    }
    if (!e) {
        sys::RegKey k;
        if (sys::RegKey::open(sys::RegRoot::LocalMachine, clsidKey, k) == sys::kErrorSuccess) {
            sys::RegKey parent;
            sys::RegKey::open(sys::RegRoot::LocalMachine, std::string(kClasses) + "CLSID", parent);
            parent.deleteTree(info.clsid);  // replaced on registration
        }
        e = writeKey(clsidKey, info.typeName);
    }
    if (!e) e = writeKey(clsidKey + "\\ProgID", info.progId);
    if (!e && !info.versionIndependentProgId.empty())
        e = writeKey(clsidKey + "\\VersionIndependentProgID", info.versionIndependentProgId);
    if (!e) e = writeKey(clsidKey + "\\Programmable", "");
    if (!e) {
        const std::string server = info.server.empty() ? modulePath(reinterpret_cast<const void*>(&classIdOf))
                                                       : info.server;
        e = writeKey(clsidKey + "\\InprocServer32", server);
        if (!e) e = writeKey(clsidKey + "\\InprocServer32", info.threading, "ThreadingModel");
    }
    if (!e && !keys.appId.empty()) e = writeKey(clsidKey, keys.appId, "AppID");
    if (!e && keys.control) e = writeKey(clsidKey + "\\Control", "");
    if (!e && !keys.toolboxBitmap.empty()) e = writeKey(clsidKey + "\\ToolboxBitmap32", keys.toolboxBitmap);
    if (!e && !keys.miscStatus.empty()) {
        e = writeKey(clsidKey + "\\MiscStatus", "0");
        if (!e) e = writeKey(clsidKey + "\\MiscStatus\\1", keys.miscStatus);
    }
    if (!e && !keys.version.empty()) e = writeKey(clsidKey + "\\Version", keys.version);
    if (!e && !keys.typeLib.empty()) e = writeKey(clsidKey + "\\TypeLib", keys.typeLib);
    if (e) return static_cast<HResult>(0x80070000u | static_cast<unsigned>(e));
    if (info.factory) {
        std::lock_guard<std::mutex> lock(table().m);
        table().factories[upper(info.clsid)] = info.factory;
    }
    return S_OK;
}

long writeClassesKey(std::string_view key, std::string_view value, std::string_view name)
{
    return writeKey(kClasses + std::string(key), value, name);
}

void removeClassesKey(std::string_view key)
{
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, "", k) == sys::kErrorSuccess)
        k.deleteTree(kClasses + std::string(key));
}

HResult unregisterClass(std::string_view clsidText)
{
    const std::string clsid(clsidText);
    const std::string clsidKey = std::string(kClasses) + "CLSID\\" + clsid;
    sys::RegKey classes;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, std::string(kClasses), classes) == sys::kErrorSuccess) {
        for (const std::string& p : {readKey(clsidKey + "\\ProgID"), readKey(clsidKey + "\\VersionIndependentProgID")})
            if (!p.empty() && sys::equalsNoCase(readKey(std::string(kClasses) + p + "\\CLSID"), clsid))
                classes.deleteTree(p);
        classes.deleteTree("CLSID\\" + clsid);
    }
    std::lock_guard<std::mutex> lock(table().m);
    table().factories.erase(upper(clsid));
    return S_OK;
}

HResult classIdOf(std::string_view name, std::string& clsid)
{
    clsid.clear();
    if (name.size() == 38 && name.front() == '{' && name.back() == '}') {
        clsid = std::string(name);
        return S_OK;
    }
    if (name.empty()) return CO_E_CLASSSTRING;
    std::string prog(name);
    for (int depth = 0; depth < 4; ++depth) {
        const std::string cur = readKey(std::string(kClasses) + prog + "\\CurVer");
        const std::string id = readKey(std::string(kClasses) + (cur.empty() ? prog : cur) + "\\CLSID");
        if (!id.empty()) {
            clsid = id;
            return S_OK;
        }
        if (cur.empty() || cur == prog) break;
        prog = cur;
    }
    return CO_E_CLASSSTRING;
}

HResult createObject(std::string_view name, Ptr<Dispatch>& out)
{
    out.reset();
    ensureBuiltins();
    std::string clsid;
    HResult h = classIdOf(name, clsid);
    if (failed(h)) return REGDB_E_CLASSNOTREG;
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(table().m);
        auto it = table().factories.find(upper(clsid));
        if (it != table().factories.end()) factory = it->second;
    }
    if (factory) {
        out = factory();
        return out ? S_OK : E_OUTOFMEMORY;
    }
    const std::string server = readKey(std::string(kClasses) + "CLSID\\" + clsid + "\\InprocServer32");
    if (server.empty()) return REGDB_E_CLASSNOTREG;
    GetClassObject entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(table().m);
        Server* s = nullptr;
        h = loadLocked(server, s);
        if (failed(h)) return h;
        entry = reinterpret_cast<GetClassObject>(::dlsym(s->handle, "DllGetClassObject"));
    }
    if (!entry) return CO_E_ERRORINDLL;
    Dispatch* object = nullptr;
    h = entry(clsid.c_str(), &object);
    if (failed(h)) return h;
    if (!object) return CLASS_E_CLASSNOTAVAILABLE;
    out = Ptr<Dispatch>::adopt(object);
    return S_OK;
}

Ptr<Dispatch> create(std::string_view name)
{
    Ptr<Dispatch> p;
    const HResult h = createObject(name, p);
    if (failed(h)) throw Error(h, statusText(h) + " (" + std::string(name) + ")");
    return p;
}

HResult loadServer(std::string_view path)
{
    std::lock_guard<std::mutex> lock(table().m);
    Server* s = nullptr;
    return loadLocked(std::string(path), s);
}

HResult runServerEntry(std::string_view path, const char* entryName, HResult* result)
{
    NoArgEntry entry = nullptr;
    {
        std::lock_guard<std::mutex> lock(table().m);
        Server* s = nullptr;
        const HResult h = loadLocked(std::string(path), s);
        if (failed(h)) return h;
        entry = reinterpret_cast<NoArgEntry>(::dlsym(s->handle, entryName));
    }
    if (!entry) return CO_E_ERRORINDLL;
    const HResult r = entry();
    if (result) *result = r;
    return S_OK;
}

bool serverLoaded(std::string_view path)
{
    const std::string real = hostReal(sys::hostPath(path));
    std::lock_guard<std::mutex> lock(table().m);
    return !real.empty() && table().servers.count(real) != 0;
}

int freeUnusedServers()
{
    std::lock_guard<std::mutex> lock(table().m);
    int n = 0;
    for (auto it = table().servers.begin(); it != table().servers.end();) {
        auto canUnload = reinterpret_cast<NoArgEntry>(::dlsym(it->second.handle, "DllCanUnloadNow"));
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(it->second.handle);
            it = table().servers.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

}  // namespace com
