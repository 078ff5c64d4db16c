// DOS: starting programs and finding the suite's running processes.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "fundal/system/PasIci.h"
#include "fundal/system/services.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

// Programs are started by the process layer of the message bus; until it
// is there nothing starts and the start counts as failed.
int mshell(const char* command, int wait, int flags)
{
    (void)command;
    (void)wait;
    (void)flags;
    return 0;
}

int DOS::Shell(const char* command, int wait)
{
    return mshell(command, wait, 1);
}

namespace {

// A program's name as processes are compared: without ".exe".
std::string sansExe(std::string nom)
{
    if (nom.size() >= 4 && sys::equalsNoCase(nom.substr(nom.size() - 4), ".exe"))
        nom.resize(nom.size() - 4);
    return nom;
}

std::string fichierProc(int pid, const char* quoi)
{
    std::string texte;
    sys::readFile("Z:\\proc\\" + std::to_string(pid) + "\\" + quoi, texte);
    return texte;
}

// The root a process's suite runs under, from its environment.
std::string racine(const std::vector<std::string>& environnement)
{
    std::string root, home;
    for (const std::string& v : environnement) {
        if (v.rfind("TAVIK_ROOT=", 0) == 0) root = v.substr(11);
        else if (v.rfind("HOME=", 0) == 0) home = v.substr(5);
    }
    if (root.empty()) root = (home.empty() ? std::string("/tmp") : home) + "/.local/share/tavik";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::vector<std::string> champsNuls(const std::string& texte)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < texte.size()) {
        size_t j = texte.find('\0', i);
        if (j == std::string::npos) j = texte.size();
        out.push_back(texte.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// A process of the suite: same user (else its environment cannot be read)
// and the same root as this one.
bool processusDeLaSuite(int pid)
{
    static const std::string moi = [] {
        std::vector<std::string> env;
        for (const char* nom : {"TAVIK_ROOT", "HOME"})
            if (const char* v = std::getenv(nom)) env.push_back(std::string(nom) + "=" + v);
        return racine(env);
    }();
    const std::string environ = fichierProc(pid, "environ");
    if (environ.empty()) return false;
    const std::string sienne = racine(champsNuls(environ));
    return sienne == moi || sienne == sys::rootHostPath();
}

// The file name of a process's program, from its first argument.
std::string programme(int pid)
{
    const std::vector<std::string> args = champsNuls(fichierProc(pid, "cmdline"));
    if (args.empty() || args[0].empty()) return {};
    const size_t slash = args[0].rfind('/');
    return sys::fromUtf8(slash == std::string::npos ? args[0] : args[0].substr(slash + 1));
}

std::vector<int> processus()
{
    std::vector<int> pids;
    for (const sys::DirEntry& e : sys::findFiles("Z:\\proc\\*")) {
        if (!e.isDirectory || e.name.find_first_not_of("0123456789") != std::string::npos) continue;
        pids.push_back(std::atoi(e.name.c_str()));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

}  // namespace

int DOS::FindProcess(const char* name, int flags)
{
    if (!name || !*name) return 0;
    const std::string cherche = sansExe(name);
    const int moi = sys::processId();
    int trouve = 0;
    bool renommageDit = false;
    for (const int pid : processus()) {
        const std::string prog = programme(pid);
        if (prog.empty() || !sys::equalsNoCase(sansExe(prog), cherche)) continue;
        if (!processusDeLaSuite(pid)) continue;
        trouve = pid;
        if (!(flags & 1) || pid == moi) break;
        ::kill(pid, SIGKILL);
        if ((flags & 2) && !renommageDit) {
            fundal::pasIci("DOS::FindProcess (renommer le programme)");
            renommageDit = true;
        }
    }
    return trouve;
}
