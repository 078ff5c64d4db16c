// DOS: starting programs and documents, and finding the suite's running
// processes.
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "fundal/system/PasIci.h"
#include "fundal/system/services.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"

namespace {

// How long a program of the suite started without waiting may take to be
// ready, so that its windows can be published (the bus's own patience).
constexpr int kPretMs = 5000;

// A document given after "/x": blanks around it and its quotes dropped (no
// path holds a double quote).
std::string document(const char* texte)
{
    std::string d = texte;
    const size_t debut = d.find_first_not_of(' ');
    const size_t fin = d.find_last_not_of(' ');
    d = debut == std::string::npos ? std::string() : d.substr(debut, fin - debut + 1);
    if (d.size() >= 2 && d.front() == '"' && d.back() == '"') d = d.substr(1, d.size() - 2);
    return d;
}

bool delaSuite(const std::string& commande)
{
    const std::vector<std::string> args = sys::splitCommandLine(commande);
    sys::HostProgram prog;
    std::string pourquoi;
    return !args.empty() && sys::findProgram(args[0], prog, pourquoi) && prog.suite;
}

}  // namespace

int mshell(const char* command, int wait, int flags)
{
    if (!command) return 0;
    if (std::strncmp(command, "/x", 2) == 0) {
        command += 2;
        flags |= 2;
    }
    if (flags & 2) {
        sys::openDocument(document(command));
        return 0;
    }
    const sys::Hwnd devant = sys::getForegroundWindow();
    const int pid = sys::startCommandLine(command, {}, (flags & 4) ? sys::START_DETACHED : 0);
    if (!pid) {
        // No command interpreter stands behind the start here: a command
        // the start refused, it could not run either.
        return (flags & 1) ? -1 : 0;
    }
    if (wait) {
        sys::waitForExit(pid, wait >= 1000 ? wait : -1);
        if (devant && sys::isWindow(devant)) MyForegroundWindow(devant);
        return 1;
    }
    // The windows of its main thread (its id is the process's). A program of
    // the suite makes them as it starts: they are taken once it is ready.
    if (delaSuite(command)) sys::waitForInputIdle(pid, kPretMs);
    for (const sys::Hwnd fenetre : sys::enumThreadWindows(pid))
        if (pvg) pvg->hWndDoc = fenetre;
    return pid;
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

std::string nomDeFichier(const std::string& chemin)
{
    const size_t sep = chemin.find_last_of("\\/");
    return sep == std::string::npos ? chemin : chemin.substr(sep + 1);
}

}  // namespace

int DOS::FindProcess(const char* name, int flags)
{
    if (!name || !*name) return 0;
    // The name, and the file name of the host program that stands for it.
    std::vector<std::string> noms{sansExe(nomDeFichier(name))};
    sys::HostProgram prog;
    std::string pourquoi;
    if (sys::findProgram(name, prog, pourquoi) && !prog.command.empty())
        noms.push_back(sansExe(nomDeFichier(prog.command[0])));
    auto estCherche = [&](const std::string& nom) {
        for (const std::string& n : noms)
            if (sys::equalsNoCase(sansExe(nom), n)) return true;
        return false;
    };
    const int moi = sys::getCurrentProcessId();
    int trouve = 0;
    bool renommageDit = false;
    for (const sys::ProcessEntry& p : sys::listProcesses()) {
        if (!estCherche(p.name) || !sys::suiteProcess(p.pid)) continue;
        trouve = p.pid;
        if (!(flags & 1) || p.pid == moi) break;
        sys::terminateProcess(p.pid, 0);
        if ((flags & 2) && !renommageDit) {
            fundal::pasIci("DOS::FindProcess (renommer le programme)");
            renommageDit = true;
        }
    }
    return trouve;
}
