#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"

namespace {

constexpr size_t kFolderMax = 99;

void setFolder(char* field, std::string value)
{
    if (value.size() > kFolderMax) value.resize(kFolderMax);
    std::memcpy(field, value.c_str(), value.size() + 1);
}

std::string envValue(const char* name)
{
    return sys::getEnv(name).value_or("");
}

// The folder rule on a copy, with room for the final backslash.
std::string asFolder(std::string path)
{
    char buf[kFolderMax + 2] = {};
    std::strncpy(buf, path.c_str(), kFolderMax);
    directory(buf, 1);
    std::string folder = buf;
    if (folder.size() > kFolderMax) folder = folder.substr(0, kFolderMax - 1) + "\\";
    return folder;
}

}  // namespace

int directory(char* path, int flag)
{
    if (!path || !*path) return 0;
    int n = static_cast<int>(std::strlen(path));
    if (n > 2) {
        int lastSep = -1;
        for (int i = n - 1; i >= 3; --i) {
            if (path[i] == '/') path[i] = '\\';
            if (path[i] == '\\' && lastSep < 0) lastSep = i;
        }
        if (lastSep >= 0 && std::strchr(path + lastSep + 1, '.')) {
            path[lastSep + 1] = 0;
            n = lastSep + 1;
        }
    }
    if (flag) {
        if (path[n - 1] != '\\') {
            path[n++] = '\\';
            path[n] = 0;
        }
    } else if (path[n - 1] == '\\') {
        path[--n] = 0;
    }
    return n;
}

int tavik_32(char* local, char* reference)
{
    const char* dl = pvg ? pvg->DirLocal : "";
    const char* dr = pvg ? pvg->DirRef : "";
    if (local) {
        std::strncpy(local, dl, 259);
        local[259] = 0;
    }
    if (reference) {
        std::strncpy(reference, dr, 259);
        reference[259] = 0;
    }
    return static_cast<int>(std::strlen(dl));
}

int get_env()
{
    if (!pvg) return 0;
    std::string drive = envValue("SystemRoot");
    if (drive.size() < 3 || drive[2] != '\\') drive = "C:\\";
    drive.resize(3);

    char value[kFolderMax + 1];
    std::string local;
    bool programFiles = false;
    if (gets_ini("TAVIK", "INSTALL", "B", "Folder", value, sizeof value) >= 6) {
        local = value;
    } else if (const std::string env = envValue("TAVIK_32"); !env.empty()) {
        local = env;
    } else if (sys::isDirectory(drive + "TAVIK_32\\DLL")) {
        local = drive + "TAVIK_32\\DLL";
    } else {
        std::string program = sys::programPath();
        for (char& c : program)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        const size_t at = program.find("TAVIK_32\\DLL");
        if (at != std::string::npos) {
            local = program.substr(0, at + 9);
        } else {
            std::string base = envValue("ProgramW6432");
            if (base.empty()) base = envValue("ProgramFiles");
            if (base.empty()) base = "C:\\Program Files";
            local = base + "\\TAVIK_32";
            programFiles = true;
        }
    }
    if (local.size() > kFolderMax) local.resize(kFolderMax);
    if (const size_t dll = local.find("\\DLL"); dll != std::string::npos) local.resize(dll);
    setFolder(pvg->DirLocal, asFolder(local));

    std::string ref = pvg->DirLocal;
    if (gets_ini("TAVIK", "GENERAL", "L", "DEFAUT", value, sizeof value) >= 2) ref = value;
    setFolder(pvg->DirRef, asFolder(ref));

    if (!sys::isDirectory(std::string(pvg->DirLocal) + "DLL")) {
        if (!programFiles)
            mprintf("$G$\n *** Répertoire :'%s' Invalide ; Définissez la VARIABLE "
                    "d'ENVIRONNEMENT TAVIK_32=...\\TAVIK_32\\ Correctement",
                    pvg->DirLocal);
        return 0;
    }
    return 1;
}

int DOS::Directory(char* path, int flag)
{
    return directory(path, flag);
}

int DOS::Tavik_32(char* local, char* reference)
{
    return tavik_32(local, reference);
}
